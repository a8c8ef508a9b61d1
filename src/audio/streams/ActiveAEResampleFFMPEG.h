/*
 * Declares the resampler that owns one swresample context and keeps the parameters of its latest
 * Init for the later conversion and size calls. Init has to succeed before Resample is used, and a
 * further Init replaces the context.
 */
#pragma once

#include "audio/streams/AEChannelInfo.h"
#include "audio/streams/IAEResample.h"

#include <cstdint>

struct SwrContext;

namespace ActiveAE
{

// The resampler over FFmpeg's swresample, with the program's quality
// presets, its remap and stereo up-mix matrices and the placing of 24-bit
// samples.
class CActiveAEResampleFFMPEG : public IAEResample
{
public:
  CActiveAEResampleFFMPEG();
  ~CActiveAEResampleFFMPEG() override;
  // The context is a raw owning pointer, so a copy would free it twice.
  CActiveAEResampleFFMPEG(const CActiveAEResampleFFMPEG&) = delete;
  CActiveAEResampleFFMPEG& operator=(const CActiveAEResampleFFMPEG&) = delete;

  const char* Name() override { return "ActiveAEResampleFFMPEG"; }
  bool Init(uint64_t dstChanLayout, int dstChannels, int dstRate, int dstFmt, int dstBits,
            int dstAlignShift, uint64_t srcChanLayout, int srcChannels, int srcRate, int srcFmt,
            int srcBits, int srcAlignShift, bool upmix, bool normalize,
            const CAEChannelInfo* remapLayout, AEQuality quality, bool forceResample) override;
  int Resample(uint8_t** dstBuffer, int dstSamples, uint8_t** srcBuffer, int srcSamples,
               double ratio) override;
  int64_t PendingDelay(int64_t timeBase) override;
  int BufferedOutputFrames() override;
  bool NeedsInput(int frames) override;
  int OutputFramesFor(int srcFrames, int dstRate, int srcRate) override;
  int InputBytes(int frames) override;
  int OutputBytes(int frames) override;

protected:
  // Init returns false while this is false.
  bool m_loaded = true;

private:
  // Holds the mask in effect after Init, which may differ from the one passed in; 0 when the
  // layout has none.
  uint64_t m_srcChanLayout = 0;
  uint64_t m_dstChanLayout = 0;
  int m_srcRate = 0;
  int m_dstRate = 0;
  int m_srcChannels = 0;
  int m_dstChannels = 0;
  int m_srcFmt = 0;
  int m_dstFmt = 0;
  int m_srcBits = 0;
  int m_dstBits = 0;
  int m_srcAlignShift = 0;
  int m_dstAlignShift = 0;
  SwrContext* m_pContext = nullptr;
  // Indexed [output][input]; Init clears it before filling it.
  double m_rematrix[AE_CH_MAX][AE_CH_MAX] = {};
};

} // namespace ActiveAE
