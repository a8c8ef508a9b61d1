#pragma once

#include "core/BitstreamStats.h"
#include "gui/lib/Geometry.h"
#include "paths/URL.h"

#include <cstdint>
#include <memory>
#include <string>

class CFileItem;
class IDVDPlayer;

namespace PVR
{
class CPVRChannel;
}

namespace XFILE
{
struct CacheStatus;
}

// Type codes are compared by equality; the gaps keep the numbers of the
// kinds that exist stable.
constexpr int INPUT_TYPE_FILE = 1;
constexpr int INPUT_TYPE_DVD = 2;
constexpr int INPUT_TYPE_FFMPEG = 5;
constexpr int INPUT_TYPE_RTMP = 7;
constexpr int INPUT_TYPE_BLURAY = 11;
constexpr int INPUT_TYPE_PVRMANAGER = 12;

// What the seekability query of Seek answers, as whence.
constexpr int SEEK_POSSIBLE = 16;

// The byte source of the player. Owned by the thread that reads it; only
// Abort may come from another thread.
class CDVDInputStream
{
public:
  class IDisplayTime
  {
  public:
    virtual ~IDisplayTime() = default;
    virtual int GetTotalTime() = 0; // ms
    virtual int GetTime() = 0; // ms
  };

  class ISeekTime
  {
  public:
    virtual ~ISeekTime() = default;
    virtual bool SeekTime(int milliseconds) = 0;
  };

  class IChapter
  {
  public:
    virtual ~IChapter() = default;
    virtual int GetChapter() = 0; // from 1
    virtual int GetChapterCount() = 0;
    // -1: the current chapter.
    virtual void GetChapterName(std::string& name, int chapter = -1) = 0;
    // Seconds; -1 or past the count: the current chapter.
    virtual int64_t GetChapterPos(int chapter = -1) = 0;
    virtual bool SeekChapter(int chapter) = 0;
  };

  class IMenus
  {
  public:
    virtual ~IMenus() = default;
    virtual void ActivateButton() = 0;
    virtual void SelectButton(int button) = 0;
    virtual int GetCurrentButton() = 0; // -1 without menu data
    virtual int GetTotalButtons() = 0;
    virtual void OnUp() = 0;
    virtual void OnDown() = 0;
    virtual void OnLeft() = 0;
    virtual void OnRight() = 0;
    virtual void OnMenu() = 0;
    virtual void OnBack() = 0;
    virtual void OnNext() = 0;
    virtual void OnPrevious() = 0;
    virtual bool OnMouseMove(const CPoint& point) = 0;
    virtual bool OnMouseClick(const CPoint& point) = 0;
    virtual bool HasMenu() = 0;
    virtual bool IsInMenu() = 0;
    virtual void SkipStill() = 0;
    virtual double GetTimeStampCorrection() = 0; // µs
    virtual bool GetState(std::string& xmlstate) = 0;
    virtual bool SetState(const std::string& xmlstate) = 0;
  };

  class ISeekable
  {
  public:
    virtual ~ISeekable() = default;
    virtual bool CanSeek() = 0;
    virtual bool CanPause() = 0;
  };

  class IChannel
  {
  public:
    virtual ~IChannel() = default;
    virtual bool NextChannel(bool preview = false) = 0;
    virtual bool PrevChannel(bool preview = false) = 0;
    virtual bool SelectChannelByNumber(unsigned int channel) = 0;
    // That many channels on (negative: back) at once, never stopping at
    // the ones on the way; the default steps one at a time.
    virtual bool StepChannels(int steps);
    virtual bool SelectChannel(const std::shared_ptr<PVR::CPVRChannel>& channel);
    virtual std::shared_ptr<PVR::CPVRChannel> GetSelectedChannel();
    virtual bool UpdateItem(CFileItem& item) = 0;
    virtual bool CanRecord() = 0;
    virtual bool IsRecording() = 0;
    virtual bool Record(bool on) = 0;
    virtual bool CanPause() = 0;
    virtual bool CanSeek() = 0;
  };

  explicit CDVDInputStream(int streamType);
  virtual ~CDVDInputStream();
  CDVDInputStream(const CDVDInputStream&) = delete;
  CDVDInputStream& operator=(const CDVDInputStream&) = delete;

  virtual bool Open(const char* file, const std::string& content, bool contentLookup);
  // Overrides call this body: it empties the file name and resets the item.
  virtual void Close() = 0;
  virtual int Read(uint8_t* buf, int bufSize) = 0;
  // whence 0, 1, 2 as SEEK_SET/CUR/END, or SEEK_POSSIBLE.
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  virtual bool Pause(double time) = 0;
  virtual int64_t GetLength() = 0;
  virtual std::string& GetContent() { return m_content; }
  virtual std::string& GetFileName() { return m_strFileName; }
  virtual CURL& GetURL() { return m_url; }
  // After a read of nothing: 0 end of input, 1 a new stream begins (reopen
  // the demuxer), 2 read again.
  virtual int NextStream() { return 0; }
  virtual void Abort() {}
  virtual int GetBlockSize() { return 0; }
  virtual void ResetScanTimeout(unsigned int timeout) { (void)timeout; }
  virtual void SetReadRate(unsigned int rate) { (void)rate; }
  virtual bool GetCacheStatus(XFILE::CacheStatus* status)
  {
    (void)status;
    return false;
  }
  virtual bool IsEOF() = 0;
  // The last read failed (the source broke off, or sent nothing for longer
  // than its reads wait), as opposed to the end of the input.
  virtual bool HasReadError() const { return false; }
  // The user's message for a file whose source failed (text: a localized
  // string with one %s), naming its server, for a share the share, without
  // credentials.
  static std::string SourceFailedMessage(const std::string& path, uint32_t text);
  virtual BitstreamStats GetBitstreamStats() const { return m_stats; }

  bool IsStreamType(int type) const { return m_streamType == type; }
  int GetStreamType() const { return m_streamType; }
  bool GetContentLookup() const { return m_contentLookup; }
  CFileItem& GetItem() { return *m_item; }

protected:
  const int m_streamType;
  std::string m_strFileName;
  CURL m_url;
  BitstreamStats m_stats;
  std::string m_content;
  std::unique_ptr<CFileItem> m_item;
  bool m_contentLookup = true;
};
