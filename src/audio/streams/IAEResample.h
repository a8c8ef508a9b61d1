#pragma once

#include <cstdint>

class CAEChannelInfo;

// Processing-quality levels the engine offers; the resampler maps each to
// its filter settings.
enum AEQuality : int32_t
{
  AE_QUALITY_MEDIUM = 20,
  AE_QUALITY_HIGH = 30,
  AE_QUALITY_BEST = 50
};

namespace ActiveAE
{

// One conversion of PCM audio: rate, format, channel count and order,
// up-mix, and small rate corrections. Formats are FFmpeg sample-format
// numbers, layouts FFmpeg channel masks (0: the default for the count);
// bits and shift are the used bits and alignment shift of the engine's
// format.
class IAEResample
{
public:
  virtual const char* Name() = 0;
  virtual ~IAEResample() = default;
  virtual bool Init(uint64_t dstChanLayout, int dstChannels, int dstRate, int dstFmt, int dstBits,
                    int dstAlignShift, uint64_t srcChanLayout, int srcChannels, int srcRate,
                    int srcFmt, int srcBits, int srcAlignShift, bool upmix, bool normalize,
                    const CAEChannelInfo* remapLayout, AEQuality quality, bool forceResample) = 0;
  // Frames written, -1 on failure. Without source planes the resampler
  // gives out what it holds.
  virtual int Resample(uint8_t** dstBuffer, int dstSamples, uint8_t** srcBuffer, int srcSamples,
                       double ratio) = 0;
  virtual int64_t PendingDelay(int64_t timeBase) = 0;
  virtual int BufferedOutputFrames() = 0;
  virtual bool NeedsInput(int frames) = 0;
  virtual int OutputFramesFor(int srcFrames, int dstRate, int srcRate) = 0;
  virtual int InputBytes(int frames) = 0;
  virtual int OutputBytes(int frames) = 0;
};

} // namespace ActiveAE
