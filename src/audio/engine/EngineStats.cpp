/*
 * Keeps the running account of samples between the engine and the sink, from which delays, cache
 * times and drain progress are worked out. AddSamples raises the buffered count when a mix is
 * handed over, and UpdateSinkDelay lowers it as the sink reports what it wrote. Two running
 * totals, added and out, let a caller take a mark and later ask whether the sink has passed it.
 * Clock ids keep reports from before a discontinuity out of the playing position.
 */
#include "audio/engine/EngineStats.h"

#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPoolResample.h"
#include "core/Log.h"

#include <algorithm>

namespace ActiveAE
{

CEngineStats::CEngineStats()
{
  Reset(44100);
}

void CEngineStats::Reset(unsigned sinkRate)
{
  CScopedLock lock(m_lock);
  m_sinkDelay.delay = 0.0;
  m_sinkDelay.maxCorrection = 0.0;
  m_sinkDelay.tick = AEPerformanceCounter();
  m_sinkSampleRate = sinkRate;
  m_bufferedSamples = 0;
  // The added total is not zeroed, so marks taken earlier still compare correctly. Raising the out
  // total to meet it counts everything forgotten here as out, and nobody waits for samples that
  // will not be written.
  m_outSamples = m_addedSamples;
  m_suspended = false;
  m_hasDSP = false;
  m_playingPts = 0;
  m_clockId = 0;
}

void CEngineStats::UpdateSinkDelay(const AEDelayInfo& info, int samples, int64_t pts, int clockId)
{
  CScopedLock lock(m_lock);
  m_sinkDelay = info;
  // A report from another clock clears the position instead of showing a time from before the
  // discontinuity.
  m_playingPts = clockId == m_clockId ? pts : 0;
  // Capped at what was added: with 1000 added and 900 out, a report of 200 gives 1000, so later
  // samples are not counted as out too early.
  if (samples > 0)
    m_outSamples = std::min(m_addedSamples, m_outSamples + static_cast<uint64_t>(samples));
  // Subtracting more than is held would make the count negative, and with it the delays, so such a
  // report leaves it alone.
  if (samples > m_bufferedSamples)
  {
    CLog::Log(LOGERROR, "CEngineStats::UpdateSinkDelay - inconsistency in buffer time");
    return;
  }
  m_bufferedSamples -= samples;
}

void CEngineStats::AddSamples(int samples, const std::list<AEStreamTimes*>& streams)
{
  CScopedLock lock(m_lock);
  m_bufferedSamples += samples;
  if (samples > 0)
    m_addedSamples += static_cast<uint64_t>(samples);
  for (AEStreamTimes* stream : streams)
  {
    // The time is counted afresh from the stage and the queue and replaces the old value, so what
    // AddData added in between does not pile up.
    double seconds = stream->processingBuffers ? stream->processingBuffers->QueuedSeconds() : 0.0;
    for (const AESampleBuffer* buffer : stream->processingSamples)
    {
      if (buffer->pkt->config.sampleRate > 0)
        seconds += static_cast<double>(buffer->pkt->nbSamples) / buffer->pkt->config.sampleRate;
    }
    stream->bufferedTime = static_cast<float>(seconds);
    stream->chainDelay = stream->processingBuffers ? stream->processingBuffers->ChainDelay() : 0.0f;
  }
}

void CEngineStats::GetDelay(AEDelayInfo& info)
{
  CScopedLock lock(m_lock);
  info = m_sinkDelay;
  if (m_sinkSampleRate)
    info.delay += static_cast<double>(m_bufferedSamples) / m_sinkSampleRate;
}

void CEngineStats::GetStreamDelay(AEDelayInfo& info, const AEStreamTimes* stream)
{
  CScopedLock lock(m_lock);
  info = m_sinkDelay;
  if (m_sinkSampleRate)
    info.delay += static_cast<double>(m_bufferedSamples) / m_sinkSampleRate;
  info.delay += m_sinkLatency;
  // Source time shrinks or grows with the ratio: 0.3 s buffered plus 0.1 s in the chain at ratio
  // 1.25 adds 0.32 s. A ratio of 0 is skipped to avoid the division.
  if (stream && stream->resampleRatio != 0.0)
    info.delay += (stream->bufferedTime + stream->chainDelay) / stream->resampleRatio;
}

float CEngineStats::GetCacheTime(const AEStreamTimes* stream)
{
  CScopedLock lock(m_lock);
  // GetWaterLevel takes the same lock again, so this relies on the lock being one its holder can
  // re-enter.
  return (stream ? stream->bufferedTime : 0.0f) + GetWaterLevel();
}

float CEngineStats::GetCacheTotal()
{
  CScopedLock lock(m_lock);
  return m_sinkCacheTotal;
}

float CEngineStats::GetWaterLevel()
{
  CScopedLock lock(m_lock);
  if (!m_sinkSampleRate)
    return 0.0f;
  return static_cast<float>(m_bufferedSamples) / static_cast<float>(m_sinkSampleRate);
}

uint64_t CEngineStats::AddedMark()
{
  CScopedLock lock(m_lock);
  return m_addedSamples;
}

bool CEngineStats::IsOut(uint64_t mark)
{
  CScopedLock lock(m_lock);
  return m_outSamples >= mark;
}

int64_t CEngineStats::GetPlayingPts()
{
  CScopedLock lock(m_lock);
  // 0 stands for no known position, as after a reset or a new clock.
  if (m_playingPts == 0)
    return 0;
  double elapsed = 0.0;
  if (m_sinkDelay.tick)
    elapsed = static_cast<double>(AEPerformanceCounter() - m_sinkDelay.tick) /
              AEPerformanceFrequency;
  const double delay = m_sinkDelay.delay - std::min(elapsed, m_sinkDelay.maxCorrection);
  const int64_t pts = m_playingPts + static_cast<int64_t>(delay * 1000);
  return pts < 0 ? 0 : pts;
}

void CEngineStats::SetSuspended(bool state)
{
  CScopedLock lock(m_lock);
  m_suspended = state;
}

bool CEngineStats::IsSuspended()
{
  CScopedLock lock(m_lock);
  return m_suspended;
}

void CEngineStats::SetDSP(bool state)
{
  CScopedLock lock(m_lock);
  m_hasDSP = state;
}

bool CEngineStats::HasDSP()
{
  CScopedLock lock(m_lock);
  return m_hasDSP;
}

void CEngineStats::SetSinkFormat(const AEAudioFormat& format)
{
  CScopedLock lock(m_lock);
  m_sinkFormat = format;
}

AEAudioFormat CEngineStats::GetSinkFormat()
{
  CScopedLock lock(m_lock);
  return m_sinkFormat;
}

void CEngineStats::SetSinkCacheTotal(float seconds)
{
  CScopedLock lock(m_lock);
  m_sinkCacheTotal = seconds;
}

void CEngineStats::SetSinkLatency(float seconds)
{
  CScopedLock lock(m_lock);
  m_sinkLatency = seconds;
}

void CEngineStats::ResetPlaying()
{
  CScopedLock lock(m_lock);
  m_playingPts = 0;
  m_clockId = 0;
}

int CEngineStats::NewClockId()
{
  CScopedLock lock(m_lock);
  ++m_clockId;
  // The old position belongs to the previous clock, so it is dropped until a report with the new
  // id arrives.
  m_playingPts = 0;
  return m_clockId;
}

int CEngineStats::GetClockId()
{
  CScopedLock lock(m_lock);
  return m_clockId;
}

} // namespace ActiveAE
