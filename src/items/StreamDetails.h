#pragma once

#include "core/IArchivable.h"
#include "core/ISerializable.h"

#include <memory>
#include <string>
#include <vector>

class CStreamDetails;

// The technical details of one stream of a media file. Archived and
// serialised by its holder, which writes the type in front.
class CStreamDetail : public IArchivable, public ISerializable
{
public:
  enum StreamType : int
  {
    VIDEO = 0,
    AUDIO = 1,
    SUBTITLE = 2,
  };

  void Archive(CArchive&) override {}
  void Serialize(CVariant&) const override {}
  // Whether `other` is the better stream and should replace this one.
  virtual bool IsWorseThan(const CStreamDetail&) const { return true; }

  const StreamType m_eType;
  // The holder, set when the stream is added; not owned.
  CStreamDetails* m_pParent = nullptr;

protected:
  explicit CStreamDetail(StreamType type) : m_eType(type) {}
  CStreamDetail(const CStreamDetail&) = default;
  CStreamDetail& operator=(const CStreamDetail&) = delete;
};

class CStreamDetailVideo final : public CStreamDetail
{
public:
  CStreamDetailVideo() : CStreamDetail(VIDEO) {}
  void Archive(CArchive& ar) override;
  void Serialize(CVariant& value) const override;
  // The larger picture wins.
  bool IsWorseThan(const CStreamDetail& other) const override;

  int m_iWidth = 0;
  int m_iHeight = 0;
  float m_fAspect = 0.0f;
  int m_iDuration = 0; // seconds
  std::string m_strCodec;
  std::string m_strStereoMode; // empty: not stereoscopic or not known
};

class CStreamDetailAudio final : public CStreamDetail
{
public:
  CStreamDetailAudio() : CStreamDetail(AUDIO) {}
  void Archive(CArchive& ar) override;
  void Serialize(CVariant& value) const override;
  // More channels win, then the codec's rank.
  bool IsWorseThan(const CStreamDetail& other) const override;

  int m_iChannels = -1; // -1: not known
  std::string m_strCodec;
  std::string m_strLanguage;
};

class CStreamDetailSubtitle final : public CStreamDetail
{
public:
  CStreamDetailSubtitle() : CStreamDetail(SUBTITLE) {}
  void Archive(CArchive& ar) override;
  void Serialize(CVariant& value) const override;
  // A labelled stream beats an unlabelled one, and the preferred subtitle
  // language (StreamDetailsServices) beats any other.
  bool IsWorseThan(const CStreamDetail& other) const override;

  std::string m_strLanguage;
};

// The streams of one media file in the order they were added, and the best
// one of each kind, which is what a single value such as "the video codec
// of this file" means. A plain value: its owner guards it.
class CStreamDetails : public IArchivable, public ISerializable
{
public:
  CStreamDetails() = default;
  // Deep copies; the best streams are chosen again.
  CStreamDetails(const CStreamDetails& other);
  CStreamDetails& operator=(const CStreamDetails& other);
  ~CStreamDetails() override = default;

  // The same number of streams of each kind, equal pair by pair; the stereo
  // mode does not count and aspects may differ by 0.025.
  bool operator==(const CStreamDetails& other) const;

  // An empty stream of type 0, 1 or 2, added and kept by the holder; null for
  // any other type.
  CStreamDetail* NewStream(CStreamDetail::StreamType type);
  // Takes the stream over. The best streams are left for DetermineBest.
  void AddStream(std::unique_ptr<CStreamDetail> item);
  void Reset();
  // Walks the streams in order; on equal merit the earlier stays best.
  void DetermineBest();

  int GetVideoStreamCount() const;
  int GetAudioStreamCount() const;
  int GetSubtitleStreamCount() const;

  // idx 0 is the best stream of the type; otherwise the idx-th of that type
  // counted from 1 (a negative idx gives the first). Null when there is none.
  const CStreamDetail* GetNthStream(CStreamDetail::StreamType type, int idx) const;

  // The readers take idx as GetNthStream does and answer the default of the
  // field for a stream that does not exist.
  std::string GetVideoCodec(int idx = 0) const;
  float GetVideoAspect(int idx = 0) const;
  int GetVideoWidth(int idx = 0) const;
  int GetVideoHeight(int idx = 0) const;
  int GetVideoDuration(int idx = 0) const;
  std::string GetStereoMode(int idx = 0) const;
  std::string GetAudioCodec(int idx = 0) const;
  std::string GetAudioLanguage(int idx = 0) const;
  int GetAudioChannels(int idx = 0) const;
  std::string GetSubtitleLanguage(int idx = 0) const;

  // The count, then per stream its type and record. A load that fails part
  // of the way leaves no streams.
  void Archive(CArchive& ar) override;
  // "video", "audio" and "subtitle" arrays, empty ones included.
  void Serialize(CVariant& value) const override;

  // "480", "576", "540", "720", "1080", "4K" or "" by the picture size.
  static std::string DescribeResolution(int iWidth, int iHeight);
  // "1.33" to "2.76" by the nearest common ratio; "" for 0.
  static std::string DescribeAspect(float fAspect);

private:
  int CountOf(CStreamDetail::StreamType type) const;
  template<class Detail>
  const Detail* Nth(CStreamDetail::StreamType type, int idx) const
  {
    return static_cast<const Detail*>(GetNthStream(type, idx));
  }

  std::vector<std::unique_ptr<CStreamDetail>> m_vecItems;
  const CStreamDetailVideo* m_pBestVideo = nullptr;
  const CStreamDetailAudio* m_pBestAudio = nullptr;
  const CStreamDetailSubtitle* m_pBestSubtitle = nullptr;
};
