#pragma once

#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/IAEResample.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace ActiveAE
{

class CActiveAEDSPProcess;

// A stream's processing stage: takes buffers in the stream's format, runs
// them through the stream's DSP chain when one runs, converts them to the
// engine's working format at a variable rate ratio and fills its own
// buffers with the result. Engine thread only.
class CActiveAEBufferPoolResample : public CActiveAEBufferPool
{
public:
  CActiveAEBufferPoolResample(const AEAudioFormat& inputFormat, const AEAudioFormat& outputFormat,
                              AEQuality quality);
  ~CActiveAEBufferPoolResample() override;

  // False when the buffers or the resampler could not be made.
  virtual bool Configure(unsigned totalTime, bool remap, bool upmix, bool normalize, bool useDSP);
  // Whether anything was done; timestamp 0 keeps the buffers' own.
  bool ProcessBuffers(int64_t timestamp = 0);
  void RebuildResampler();
  void RebuildDsp();
  // Seconds of audio the stage holds.
  float QueuedSeconds() const;
  // Seconds a running DSP chain holds back: part of the stream's delay, but
  // no audio waiting to be mixed.
  float ChainDelay() const;
  void Flush();

  bool HasResampler() const { return m_resampler != nullptr; }
  bool HasDspOutputPool() const { return m_dspOutputPool != nullptr; }

  AEAudioFormat m_inputFormat;
  AEAudioFormat m_dspFormat;
  std::deque<AESampleBuffer*> m_inputSamples;
  std::deque<AESampleBuffer*> m_outputSamples;
  AESampleBuffer* m_procSample = nullptr;
  std::unique_ptr<IAEResample> m_resampler;
  AESampleBuffer* m_dspSample = nullptr;
  std::unique_ptr<CActiveAEBufferPool> m_dspOutputPool;
  std::shared_ptr<CActiveAEDSPProcess> m_processor;
  uint8_t* m_planes[AE_CH_MAX] = {};
  bool m_padPackets = false;
  bool m_draining = false;
  bool m_resamplerIdle = true;
  bool m_needsConversion = false;
  bool m_dspActive = false;
  bool m_dspBypass = false;
  bool m_rebuildResampler = false;
  bool m_alwaysResample = false;
  bool m_rebuildDsp = false;
  // Set when the chain failed on a buffer and it was dropped: the engine's
  // count of the stream's buffered time still holds it. The engine clears it.
  bool m_droppedInput = false;
  double m_rateRatio = 1.0;
  AEQuality m_quality;
  bool m_upmixStereo = false;
  bool m_normalizeMix = true;
  bool m_remapToOutput = false;
  int64_t m_lastTimestampMs = 0;
  int m_dspStreamId = -1;
  int m_profile = 0;
  int m_matrixEncoding = 0;
  int m_audioServiceType = 0;

private:
  bool CreateResampler(bool upmix);
  bool StartDsp(bool wasActive);
  void EnsureDspOutputPool();

  unsigned m_totalTime = 0;
};

} // namespace ActiveAE
