#pragma once

#include "audio/streams/AEChannelInfo.h"

#include <cstdint>
#include <string>

// A record of ReplayGain values as a tag carries them; the invalid
// markers are the ones tag readers write for a missing value.
struct ReplayGainRecord
{
  float gain = -1000.0f; // dB
  float peak = -1.0f;
  bool Valid() const { return peak != -1.0f && gain != -1000.0f; }
};

struct ReplayGainInfo
{
  ReplayGainRecord album;
  ReplayGainRecord track;
};

// A whole-file audio decoder: opened on a path, read as PCM blocks.
class ICodec
{
public:
  virtual ~ICodec() = default;

  virtual bool Init(const std::string& file, unsigned int cacheSize) = 0;
  virtual void DeInit() = 0;
  virtual bool CanSeek() { return true; }
  // The time reached, or NOPTS_VALUE when the seek failed.
  virtual int64_t Seek(int64_t timeMs) = 0;
  // -1 end of stream, 0 success, 1 error.
  virtual int ReadPCM(uint8_t* buffer, int size, int* actualSize) = 0;
  virtual bool CanInit() = 0;
  virtual bool SkipNext() { return false; }
  virtual void SetTotalTime(int64_t /*totalTime*/) {}
  virtual bool IsCaching() const { return false; }
  virtual int GetCacheLevel() const { return -1; }
  // The input ended because its source failed, not at its end.
  virtual bool SourceFailed() const { return false; }
  virtual CAEChannelInfo GetChannelInfo();

  int64_t m_TotalTime = 0; // ms
  int m_SampleRate = 0;
  int m_EncodedSampleRate = 0;
  int m_BitsPerSample = 0;
  int m_BitsPerCodedSample = 0;
  int m_DataFormat = -1; // AEDataFormat
  int m_Bitrate = 0;
  std::string m_CodecName;
  ReplayGainInfo m_replayGain;
  int m_Channels = 0;
};
