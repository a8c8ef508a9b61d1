#include "audio/sinks/AESinkNULL.h"

#include "core/Log.h"

#include <algorithm>
#include <chrono>
#include <sched.h>
#include <thread>

CAESinkNULL::CAESinkNULL() : CThread("AESinkNull") {}

CAESinkNULL::~CAESinkNULL()
{
  m_bStop = true;
  m_wake.Set();
  StopThread(true);
}

bool CAESinkNULL::Initialize(AEAudioFormat& format, std::string& /*device*/)
{
  format.m_dataFormat = IsRawFormat(format.m_dataFormat) ? AE_FMT_S16NE : AE_FMT_FLOAT;
  const unsigned channels = format.m_channelLayout.Count();
  format.m_frames = (format.m_sampleRate / 1000) * 250;
  // Samples per period, as every other sink reports them.
  format.m_frameSamples = format.m_frames * channels;
  format.m_frameSize = channels * FormatBits(format.m_dataFormat) / 8;

  m_format = format;
  m_frameBytes = FormatBits(format.m_dataFormat) * channels / 8;
  m_bufferSize = m_frameBytes * format.m_sampleRate / 2;
  const double bytesPerSecond = static_cast<double>(m_frameBytes) * format.m_sampleRate;
  m_secondsPerByte = bytesPerSecond > 0 ? 1.0 / bytesPerSecond : 0.0;
  m_bufferLevel = 0;
  m_stepEnd = 0;

  m_draining = false;
  m_wake.Reset();
  m_inited.Reset();
  Create();
  if (!m_inited.WaitMSec(100))
  {
    while (!m_inited.WaitMSec(1))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void CAESinkNULL::Deinitialize()
{
  m_bStop = true;
  m_wake.Set();
  StopThread(true);
}

double CAESinkNULL::GetCacheTotal()
{
  return m_bufferSize * m_secondsPerByte;
}

unsigned int CAESinkNULL::AddPackets(uint8_t** /*data*/, unsigned int frames,
                                     unsigned int /*offset*/)
{
  if (m_frameBytes == 0)
    return 0;
  const unsigned int level = m_bufferLevel.load();
  const unsigned int room = (m_bufferSize - std::min(level, m_bufferSize)) / m_frameBytes;
  const unsigned int taken = std::min(frames, room);
  if (taken)
  {
    m_bufferLevel += taken * m_frameBytes;
    m_wake.Set();
  }
  return taken;
}

void CAESinkNULL::GetDelay(AEDelayInfo& status)
{
  // The step taken off the counter is still playing until its end.
  const auto playing = std::chrono::steady_clock::time_point(
                           std::chrono::steady_clock::duration(m_stepEnd.load())) -
                       std::chrono::steady_clock::now();
  const double delay = m_bufferLevel.load() * m_secondsPerByte +
                       std::max(0.0, std::chrono::duration<double>(playing).count());
  status.delay = delay;
  status.maxCorrection = delay;
  status.tick = AEPerformanceCounter();
}

void CAESinkNULL::Drain()
{
  // Empty at once, so that the delay says so; the thread only ever takes
  // off what is still there.
  m_bufferLevel = 0;
  m_stepEnd = 0;
  m_draining = true;
  m_wake.Set();
}

void CAESinkNULL::Process()
{
  using Clock = std::chrono::steady_clock;
  CLog::Log(LOGDEBUG, "CAESinkNULL::Process");
  m_inited.Set();
  sched_yield();
  SetPriority(THREAD_PRIORITY_ABOVE_NORMAL);
  // The steps follow each other on one time line, as a device plays them:
  // sleeping each step's playing time in whole milliseconds, late wake-ups
  // aside, would let the data go faster than real time.
  Clock::time_point due;
  bool playing = false;
  while (!m_bStop)
  {
    if (m_draining.exchange(false))
    {
      m_bufferLevel = 0;
      m_stepEnd = 0;
    }

    unsigned int level = m_bufferLevel.load();
    if (level)
    {
      const unsigned int chunk = std::min(level, 65536u);
      // One read-modify-write against the adds and the drain of the sink
      // thread, never below empty.
      unsigned int current = m_bufferLevel.load();
      while (!m_bufferLevel.compare_exchange_weak(current, current > chunk ? current - chunk : 0))
      {}
      const Clock::time_point now = Clock::now();
      // After a stall longer than the queue a device would have run dry.
      if (!playing || now - due > std::chrono::milliseconds(500))
        due = now;
      playing = true;
      due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
          static_cast<double>(chunk / m_frameBytes) / std::max(1u, m_format.m_sampleRate)));
      m_stepEnd = due.time_since_epoch().count();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
      if (ms > 10)
        Sleep(static_cast<unsigned int>(ms));
      if (!m_bStop && !m_draining)
        std::this_thread::sleep_until(due);
    }
    // Nothing to play: asleep until data, a drain or the stop wakes it.
    if (m_bufferLevel.load() == 0 && !m_bStop && !m_draining)
    {
      playing = false;
      m_wake.Wait();
    }
  }
  SetPriority(THREAD_PRIORITY_NORMAL);
}
