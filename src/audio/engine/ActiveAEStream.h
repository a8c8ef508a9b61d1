/*
 * Declares the stream object that a client and the engine thread work on together. Buffers travel
 * to the client through m_streamPort and return filled by the same way, with m_inMsgEvent waking a
 * waiting client. The plain flags and the free count are shared under m_streamLock, and the
 * client's gain and ratio values are atomics. The times inherited from AEStreamTimes are what the
 * statistics read.
 */
#pragma once

#include "audio/engine/EngineStats.h"
#include "audio/engine/IAEStream.h"
#include "audio/streams/AEPeakLimiter.h"
#include "core/CriticalSection.h"
#include "core/Event.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ActiveAE
{

class CActiveAE;
class CActiveAEBufferPool;
class CActiveAEDataProtocol;
class IAEResample;
struct AEPacket;
struct AESampleBuffer;

// One client's stream: the client thread fills the buffers the engine lends
// it; the engine thread owns the pools and the mixing state below.
class CActiveAEStream : public IAEStream, public AEStreamTimes
{
public:
  CActiveAEStream(const AEAudioFormat& format, CActiveAE* engine);
  // Defined in the source file, because the unique_ptr members point to types that are only
  // declared here and deleting them needs the full types.
  ~CActiveAEStream() override;
  // Messages and engine calls identify the stream by its address, so a copy would be a stream the
  // engine does not know.
  CActiveAEStream(const CActiveAEStream&) = delete;
  CActiveAEStream& operator=(const CActiveAEStream&) = delete;

  unsigned int GetSpace() override;
  unsigned int AddData(const uint8_t* const* data, unsigned int offset, unsigned int frames,
                       double pts = 0.0) override;
  void AbortAddData() override;
  double GetDelay() override;
  int64_t GetPlayingMs() override;
  bool IsBuffering() override;
  double GetCacheTime() override;
  double GetCacheTotal() override;
  void Pause() override;
  void Resume() override;
  void Drain(bool wait) override;
  bool IsDraining() override;
  bool IsDrained() override;
  void Flush() override;
  float GetVolume() override;
  void SetVolume(float volume) override;
  float GetReplayGainFactor() override;
  void SetReplayGainFactor(float factor) override;
  float GetAmplification() override;
  void SetAmplification(float amplify) override;
  void SetCodecInfo(int profile, int matrixEncoding, int audioServiceType) override;
  unsigned int GetFrameSize() const override;
  unsigned int GetChannelCount() const override;
  unsigned int GetSampleRate() const override;
  unsigned int GetEncodedSampleRate() const override;
  AEDataFormat GetDataFormat() const override;
  double GetResampleRatio() override;
  bool SetResampleRatio(double ratio) override;
  void RegisterAudioCallback(unsigned int) override {}
  void UnRegisterAudioCallback() override {}
  void StartFade(float from, float target, unsigned int time) override;
  bool IsFadeRunning() override;
  void SetFollowStream(IAEStream* stream) override;
  void Discontinuity() override;
  bool IsDspActive() override;

  // Engine thread, once the input pool exists.
  void InitRemapper();
  // Swaps the current buffer's packet for its reordered twin; does nothing while a remapper, spare
  // packet or buffer is lacking.
  void RemapBuffer();

  AEAudioFormat m_format;
  std::atomic<float> m_streamVolume{1.0f};
  std::atomic<float> m_streamRgain{1.0f};
  std::atomic<float> m_streamAmplify{1.0f};
  std::atomic<double> m_streamResampleRatio{1.0};
  // Bytes in one full buffer, fixed at construction; GetSpace multiplies it by the free buffers.
  unsigned int m_streamSpace = 0;
  bool m_streamDraining = false;
  bool m_streamDrained = false;
  bool m_streamFading = false;
  // Drops by one when the client takes a buffer from the port, not when it fills it.
  int m_streamFreeBuffers = 0;
  bool m_streamIsBuffering = false;
  bool m_streamIsFlushed = false;
  bool m_bypassDSP = false;
  CActiveAEStream* m_streamSlave = nullptr;
  CCriticalSection m_streamLock;
  std::vector<uint8_t> m_leftoverBuffer;
  int m_leftoverBytes = 0;
  // Borrowed from the engine and never deleted here. Null between posting one buffer and receiving
  // the next.
  AESampleBuffer* m_currentBuffer = nullptr;
  // The spare packet for reordering. It changes places with the buffer's own packet on each remap,
  // so no pointer to it should be kept.
  std::unique_ptr<AEPacket> m_remapBuffer;
  std::unique_ptr<IAEResample> m_remapper;
  // Stamped on buffers along with their pts; Discontinuity replaces it.
  int m_clockId = 0;
  std::unique_ptr<CActiveAEBufferPool> m_inputBuffers;
  std::unique_ptr<CActiveAEDataProtocol> m_streamPort;
  CEvent m_inMsgEvent;
  // Set from another thread to end a waiting AddData, which clears it on reading.
  std::atomic<bool> m_addAborted{false};
  // Has to be set before the first AddData, which locks through it untested.
  CCriticalSection* m_statsLock = nullptr;

  // Engine thread only.
  bool m_drain = false;
  // Drained out of its stage: done once the sink has written the mix that
  // holds its last samples (the engine's sample mark).
  bool m_drainLeaving = false;
  uint64_t m_drainMark = 0;
  bool m_paused = false;
  bool m_started = false;
  bool m_forceResampler = false;
  CAEPeakLimiter m_limiter;
  float m_mixRate = 0.0f;
  float m_volume = 1.0f;
  float m_rgain = 1.0f;
  float m_amplify = 1.0f;
  int m_fadingSamples = 0;
  float m_fadingBase = 0.0f;
  float m_fadingTarget = 0.0f;
  unsigned int m_fadingTime = 0;
  int m_profile = 0;
  int m_matrixEncoding = 0;
  int m_audioServiceType = 0;

private:
  void PostCurrentBuffer();

  CActiveAE* m_engine;
};

} // namespace ActiveAE
