#pragma once

#include "audio/streams/AEAudioFormat.h"
#include "core/CriticalSection.h"

#include <cstdint>
#include <deque>
#include <list>

namespace ActiveAE
{

class CActiveAEBufferPoolResample;
struct AESampleBuffer;

// The part of a client stream the statistics read and keep: its processing
// stage and queue belong to the engine thread; the buffered time is
// guarded by the statistics lock.
struct AEStreamTimes
{
  CActiveAEBufferPoolResample* processingBuffers = nullptr;
  std::deque<AESampleBuffer*> processingSamples;
  float bufferedTime = 0.0f;
  // The stage's DSP chain delay: counted in the stream's delay only, so
  // that a long one does not stop the stream being fed.
  float chainDelay = 0.0f;
  double resampleRatio = 1.0;
};

// The one record the engine thread, the sink thread and the client threads
// share: every operation holds its lock for its whole run.
class CEngineStats
{
public:
  CEngineStats();

  void Reset(unsigned sinkRate);
  void UpdateSinkDelay(const AEDelayInfo& info, int samples, int64_t pts, int clockId);
  void AddSamples(int samples, const std::list<AEStreamTimes*>& streams);
  void GetDelay(AEDelayInfo& info);
  void GetStreamDelay(AEDelayInfo& info, const AEStreamTimes* stream);
  float GetCacheTime(const AEStreamTimes* stream);
  float GetCacheTotal();
  float GetWaterLevel();
  // Marks in the run of samples handed to the sink: a sample is out once the
  // sink has written it, or a reset forgot it.
  uint64_t AddedMark();
  bool IsOut(uint64_t mark);
  int64_t GetPlayingPts();
  void SetSuspended(bool state);
  bool IsSuspended();
  void SetDSP(bool state);
  bool HasDSP();
  void SetSinkFormat(const AEAudioFormat& format);
  AEAudioFormat GetSinkFormat();
  void SetSinkCacheTotal(float seconds);
  void SetSinkLatency(float seconds);
  // A new stream starts with no playing position and the first clock.
  void ResetPlaying();
  int NewClockId();
  int GetClockId();

  CCriticalSection& GetLock() { return m_lock; }

private:
  int64_t m_playingPts = 0;
  int m_clockId = 0;
  float m_sinkCacheTotal = 0.0f;
  float m_sinkLatency = 0.0f;
  int m_bufferedSamples = 0;
  uint64_t m_addedSamples = 0;
  uint64_t m_outSamples = 0;
  unsigned m_sinkSampleRate = 0;
  AEDelayInfo m_sinkDelay;
  bool m_suspended = false;
  bool m_hasDSP = false;
  AEAudioFormat m_sinkFormat;
  CCriticalSection m_lock;
};

} // namespace ActiveAE
