#pragma once

#include <cstdint>
#include <string>

class CDVDInputStream;
struct DemuxPacket;

enum StreamType
{
  STREAMTYPE_NONE = 0,
  STREAMTYPE_AUDIO,
  STREAMTYPE_VIDEO,
  STREAMTYPE_DATA,
  STREAMTYPE_SUBTITLE,
  STREAMTYPE_TELETEXT,
  STREAMTYPE_RADIO_RDS,
};

// Who supplied a stream record; the player adds its own values above this.
constexpr int SOURCE_FROM_DEMUXER = 256;

// FFmpeg's values for "no profile" and "discard nothing", kept here so
// that no header needs FFmpeg's.
constexpr int ProfileNone = -99;
constexpr int DiscardNone = -16;

// A stream as a demuxer publishes it. Owned by its demuxer; valid until the
// demuxer disposes of its streams, which a packet with id -11 announces.
class CDemuxStream
{
public:
  CDemuxStream() = default;
  virtual ~CDemuxStream();
  CDemuxStream(const CDemuxStream&) = delete;
  CDemuxStream& operator=(const CDemuxStream&) = delete;

  virtual void GetStreamInfo(std::string& info) { info.clear(); }
  virtual void GetStreamName(std::string& name) { name.clear(); }
  virtual void SetDiscard(int discard) { (void)discard; }
  virtual int GetDiscard() { return DiscardNone; }

  int id = 0;
  int physicalId = 0;
  int codec = 0; // AVCodecID
  uint32_t codecTag = 0;
  int profile = ProfileNone;
  int level = ProfileNone;
  int type = STREAMTYPE_NONE;
  int source = 0;
  void* demuxerData = nullptr;
  uint8_t* extraData = nullptr; // new[]
  unsigned int extraSize = 0;
  char language[4] = {};
  bool disabled = false;
  int changes = 0;
  int flags = 0; // disposition bits
};

class CDemuxStreamAudio : public CDemuxStream
{
public:
  CDemuxStreamAudio() { type = STREAMTYPE_AUDIO; }
  // The label shown to the user: a codec word, then a channel word.
  void GetStreamType(std::string& text) const;

  int channels = 0;
  int sampleRate = 0;
  int blockAlign = 0;
  int bitRate = 0;
  int bitsPerSample = 0;
};

class CDemuxStreamVideo : public CDemuxStream
{
public:
  CDemuxStreamVideo() { type = STREAMTYPE_VIDEO; }

  int fpsScale = 0; // rate/scale; 0/0 when absent
  int fpsRate = 0;
  int baseFpsScale = 0;
  int baseFpsRate = 0;
  int height = 0;
  int width = 0;
  float aspect = 0.0f;
  bool variableFrameRate = false;
  bool ptsInvalid = false;
  bool forcedAspect = false;
  int orientation = 0; // degrees
  int bitsPerPixel = 0;
  std::string stereoMode;
};

class CDemuxStreamSubtitle : public CDemuxStream
{
public:
  CDemuxStreamSubtitle() { type = STREAMTYPE_SUBTITLE; }
};

class CDemuxStreamTeletext : public CDemuxStream
{
public:
  CDemuxStreamTeletext() { type = STREAMTYPE_TELETEXT; }
  void GetStreamInfo(std::string& info) override { info = "Teletext Data Stream"; }
};

class CDemuxStreamRadioRDS : public CDemuxStream
{
public:
  CDemuxStreamRadioRDS() { type = STREAMTYPE_RADIO_RDS; }
  void GetStreamInfo(std::string& info) override { info = "Radio Data Stream (RDS)"; }
};

// Turns an input stream into streams and timed packets. Used by the player
// thread; Abort may come from another.
class CDVDDemux
{
public:
  CDVDDemux() = default;
  virtual ~CDVDDemux() = default;
  CDVDDemux(const CDVDDemux&) = delete;
  CDVDDemux& operator=(const CDVDDemux&) = delete;

  virtual void Reset() = 0;
  virtual void Abort() = 0;
  virtual void Flush() = 0;
  // A packet the caller frees with CDVDDemuxUtils::FreeDemuxPacket; an
  // empty one (no payload) means "read again"; null the end or a failure.
  virtual DemuxPacket* Read() = 0;
  // startpts receives the start in µs; may be null.
  virtual bool SeekTime(int time, bool backwords = false, double* startpts = nullptr) = 0;
  virtual bool SeekChapter(int chapter, double* startpts = nullptr)
  {
    (void)chapter;
    (void)startpts;
    return false;
  }
  virtual int GetChapterCount() { return 0; }
  virtual int GetChapter() { return 0; }
  virtual void GetChapterName(std::string& name, int chapter = -1)
  {
    (void)name;
    (void)chapter;
  }
  virtual int64_t GetChapterPos(int chapter = -1)
  {
    (void)chapter;
    return 0;
  }
  virtual void SetSpeed(int speed) = 0;
  virtual int GetStreamLength() = 0; // ms
  virtual CDemuxStream* GetStream(int streamId) = 0;
  virtual int GetNrOfStreams() = 0;
  virtual std::string GetFileName() = 0;
  virtual void GetStreamCodecName(int streamId, std::string& name)
  {
    (void)streamId;
    (void)name;
  }

  int GetNrOfAudioStreams();
  int GetNrOfVideoStreams();
  // The n-th audio stream by id order, from 0.
  CDemuxStreamAudio* GetStreamFromAudioId(int audioIndex);
};
