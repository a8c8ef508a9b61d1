#pragma once

#include "core/CriticalSection.h"
#include "player/streams/demuxers/DVDDemux.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct AVCodecContext;
class CDVDDemuxFFmpeg;

class CDemuxStreamVideoFFmpeg : public CDemuxStreamVideo
{
public:
  CDemuxStreamVideoFFmpeg(CDVDDemuxFFmpeg* parent, AVStream* stream)
      : m_parent(parent), m_stream(stream)
  {}
  void GetStreamInfo(std::string& info) override;

  CDVDDemuxFFmpeg* m_parent;
  AVStream* m_stream;
};

class CDemuxStreamAudioFFmpeg : public CDemuxStreamAudio
{
public:
  CDemuxStreamAudioFFmpeg(CDVDDemuxFFmpeg* parent, AVStream* stream)
      : m_parent(parent), m_stream(stream)
  {}
  void GetStreamInfo(std::string& info) override;
  void GetStreamName(std::string& name) override { name = m_description; }

  CDVDDemuxFFmpeg* m_parent;
  AVStream* m_stream;
  std::string m_description;
};

class CDemuxStreamSubtitleFFmpeg : public CDemuxStreamSubtitle
{
public:
  CDemuxStreamSubtitleFFmpeg(CDVDDemuxFFmpeg* parent, AVStream* stream)
      : m_parent(parent), m_stream(stream)
  {}
  void GetStreamInfo(std::string& info) override;
  void GetStreamName(std::string& name) override { name = m_description; }

  CDVDDemuxFFmpeg* m_parent;
  AVStream* m_stream;
  std::string m_description;
};

// The general demuxer: FFmpeg reads either through the input stream (an I/O
// context of ours) or, for an FFmpeg input stream, from the URL itself.
class CDVDDemuxFFmpeg : public CDVDDemux
{
public:
  CDVDDemuxFFmpeg();
  ~CDVDDemuxFFmpeg() override;

  bool Open(CDVDInputStream* input, bool streamInfo = true, bool fileinfo = false);
  void Dispose();
  void Reset() override;
  // Any thread: makes the time-out pass, so that a blocking call ends.
  void Abort() override;
  void Flush() override;
  DemuxPacket* Read() override;
  bool SeekTime(int time, bool backwords = false, double* startpts = nullptr) override;
  bool SeekByte(int64_t pos);
  bool SeekChapter(int chapter, double* startpts = nullptr) override;
  int GetChapterCount() override;
  int GetChapter() override;
  void GetChapterName(std::string& name, int chapter = -1) override;
  int64_t GetChapterPos(int chapter = -1) override;
  void SetSpeed(int speed) override;
  int GetStreamLength() override;
  CDemuxStream* GetStream(int streamId) override;
  int GetNrOfStreams() override;
  std::string GetFileName() override;
  void GetStreamCodecName(int streamId, std::string& name) override;

  // The FFmpeg discard level of a stream (tests read what SetSpeed set).
  int GetStreamDiscard(int streamId);

  // For FFmpeg's callbacks.
  bool Aborted();
  int ReadInput(uint8_t* buf, int size);
  int64_t SeekInput(int64_t offset, int whence);

  // A time in seconds as player time from the container's start.
  static double RelativeToStart(double seconds, double startSeconds);

  // The base name under which a font attachment is saved, or "" when the
  // container's name is not a plain file name.
  static std::string FontFileName(const std::string& containerName);

private:
  void SetTimeout(unsigned int ms);
  void ClearTimeout();
  bool OpenNetwork(const char* preset, bool& opened);
  bool OpenThroughInput(const char* preset);
  bool IsProgramChange();
  bool IsVideoReady();
  void CreateStreams(unsigned int program = UINT32_MAX);
  void DisposeStreams();
  CDemuxStream* AddStream(int streamIdx);
  void ParsePacket(AVPacket* pkt);
  void SaveFontAttachment(AVStream* stream);
  double ConvertTimestamp(int64_t pts, int den, int num);
  void UpdateCurrentPTS();
  void ResetPending();

  AVFormatContext* m_pFormatContext = nullptr;
  CDVDInputStream* m_pInput = nullptr;
  CCriticalSection m_critSection;
  std::map<int, CDemuxStream*> m_streams;
  std::vector<std::map<int, CDemuxStream*>::iterator> m_stream_index;
  AVIOContext* m_ioContext = nullptr;
  double m_currentPts;
  // Per stream, its first packet's time and the samples that precede the
  // stream's start (the encoder's delay).
  struct StartTrim
  {
    int64_t pts = 0;
    uint32_t skip = 0;
  };
  std::map<int, StartTrim> m_startTrims;
  bool m_bMatroska = false;
  bool m_bAVI = false;
  int m_speed = 1000;
  unsigned int m_program = UINT32_MAX;
  // Steady-clock milliseconds after which blocking calls give up; 0: never.
  std::atomic<int64_t> m_timeoutAt{0};
  AVPacket* m_pkt = nullptr;
  int m_pktResult = -1;
  bool m_streaminfo = true;
  bool m_checkvideo = false;
  // Decoders opened only to learn a video stream's size and pixel format.
  std::map<int, AVCodecContext*> m_probeDecoders;
};
