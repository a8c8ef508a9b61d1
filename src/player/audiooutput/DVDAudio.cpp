#include "player/audiooutput/DVDAudio.h"

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAEStream.h"
#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/audiooutput/DecodedAudioFrame.h"
#include "player/core/DVDClock.h"
#include "settings/MediaSettings.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{

// Stream options: bit 2 always, the engine's forced resampling on request.
constexpr unsigned BaseStreamOptions = 4;
// Without a stream the audible pts is guessed this far behind the frame.
constexpr double DefaultDelay = 0.3;
// The engine allows its output this long to open (a PulseAudio server's
// idle sink takes seconds to wake), and takes nothing of a stream meanwhile.
constexpr double OutputOpenSeconds = 5.0;
constexpr int DrainLimitMs = 2000;
constexpr int DrainPollMs = 5;

} // namespace

CDVDAudio::CDVDAudio(const std::atomic<bool>& stop) : CDVDAudio(stop, &CAEEngineAccess::GetEngine)
{}

CDVDAudio::CDVDAudio(const std::atomic<bool>& stop, IAE* (*engine)())
    : m_playingPts(NOPTS_VALUE), m_stop(stop), m_engine(engine)
{}

CDVDAudio::~CDVDAudio()
{
  FreeStream();
}

void CDVDAudio::FreeStream()
{
  if (!m_stream)
    return;
  CScopedLock life(m_streamLife);
  if (IAE* engine = m_engine())
    engine->FreeStream(m_stream);
  m_stream = nullptr;
}

void CDVDAudio::AbortAdd()
{
  CScopedLock life(m_streamLife);
  if (m_stream)
    m_stream->AbortAddData();
}

bool CDVDAudio::Create(const DecodedAudioFrame& frame, int codecId, bool needResampling)
{
  CLog::Log(LOGNOTICE, "Creating audio stream (codec id: %i, channels: %i, sample rate: %i, %s)",
            codecId, static_cast<int>(frame.channelCount), static_cast<int>(frame.sampleRate),
            frame.passthrough ? "pass-through" : "no pass-through");

  {
    CScopedLock lock(m_section);
    unsigned options = BaseStreamOptions;
    if (needResampling && !frame.passthrough)
      options |= AESTREAM_FORCE_RESAMPLE;

    // A format change arrives here with the old stream still open: the engine
    // would go on mixing a stream nobody feeds.
    FreeStream();
    IAE* engine = m_engine();
    if (!engine)
      return false;
    IAEStream* stream = engine->MakeStream(static_cast<AEDataFormat>(frame.dataFormat),
                                           frame.sampleRate, frame.encodedSampleRate,
                                           frame.channelLayout, options);
    {
      CScopedLock life(m_streamLife);
      m_stream = stream;
    }
    if (!m_stream)
      return false;

    m_sampleRate = static_cast<int32_t>(frame.sampleRate);
    m_bitsPerSample = static_cast<int32_t>(frame.bitsPerSample);
    m_passthrough = frame.passthrough;
    m_channelLayout = frame.channelLayout;
    m_awaitingOutput = true;
    const double bytesPerSecond = static_cast<double>(m_channelLayout.Count()) * m_sampleRate *
                                  m_bitsPerSample / 8;
    m_secondsPerByte = bytesPerSecond > 0 ? 1.0 / bytesPerSecond : 0.0;

    if (m_stream->IsDspActive())
      m_stream->SetCodecInfo(frame.profile, frame.matrixEncoding, frame.audioServiceType);
  }

  const float db = CMediaSettings::Get().GetCurrentVideoSettings().volumeAmplification;
  SetGainMillibels(static_cast<int32_t>(db * 100));
  return true;
}

void CDVDAudio::Destroy()
{
  CScopedLock lock(m_section);
  FreeStream();
  m_sampleRate = 0;
  m_bitsPerSample = 0;
  m_passthrough = false;
  m_playingPts = NOPTS_VALUE;
}

int32_t CDVDAudio::AddPacketsRenderer(const DecodedAudioFrame& frame)
{
  CScopedLock lock(m_section);
  SetAudiblePts(frame.pts);
  if (!m_stream)
    return 0;

  // The time the queued and the new audio take to play, and a second more;
  // while the engine may still be opening its output, that as well.
  const double timeout = CDVDClock::AbsoluteTime() +
                         (m_stream->GetDelay() +
                          frame.frameCount * frame.frameSize * m_secondsPerByte +
                          (m_awaitingOutput ? OutputOpenSeconds : 0.0)) *
                             TIME_BASE +
                         TIME_BASE;

  unsigned offset = 0;
  unsigned left = frame.frameCount;
  while (true)
  {
    const unsigned taken = m_stream->AddData(frame.data, offset, left, 0.0);
    offset += taken;
    left -= taken;
    if (left == 0)
      break;
    if (taken == 0 && CDVDClock::AbsoluteTime() > timeout)
    {
      CLog::Log(LOGERROR, "CDVDAudio::AddPacketsRenderer - timeout adding data to renderer");
      break;
    }
    {
      CScopedExit unlocked(m_section);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_stop.load())
      break;
  }
  // The delay read before the add holds only while the engine plays on: at
  // its start, or when its sink opens late, the add waits and nothing plays
  // meanwhile. The end of what was taken is heard after the delay now.
  const unsigned taken = frame.frameCount - left;
  if (taken > 0 && frame.frameCount > 0)
  {
    m_awaitingOutput = false;
    m_playingPts = frame.pts + frame.duration * taken / frame.frameCount -
                   m_stream->GetDelay() * TIME_BASE;
    m_timeOfPts = CDVDClock::AbsoluteTime();
  }
  return static_cast<int32_t>(taken);
}

void CDVDAudio::Finish()
{
  CScopedLock lock(m_section);
  if (m_stream)
    m_stream->Drain(true);
}

bool CDVDAudio::FinishUnlessStopped()
{
  CScopedLock lock(m_section);
  if (!m_stream)
    return true;
  m_stream->Drain(false);
  // As long as the engine's own drain waits at most.
  for (int waited = 0; waited < DrainLimitMs; waited += DrainPollMs)
  {
    if (m_stream == nullptr || m_stream->IsDrained())
      return true;
    if (m_stop.load())
      return false;
    CScopedExit unlocked(m_section);
    std::this_thread::sleep_for(std::chrono::milliseconds(DrainPollMs));
  }
  return true;
}

void CDVDAudio::Pause()
{
  CScopedLock lock(m_section);
  if (m_stream)
    m_stream->Pause();
  m_playingPts = NOPTS_VALUE;
}

void CDVDAudio::Resume()
{
  CScopedLock lock(m_section);
  if (!m_stream)
    return;
  m_stream->Resume();
  // A pause long enough lets the engine close its output.
  m_awaitingOutput = true;
}

void CDVDAudio::Flush()
{
  CScopedLock lock(m_section);
  if (m_stream)
    m_stream->Flush();
  m_playingPts = NOPTS_VALUE;
}

bool CDVDAudio::MatchesFormat(const DecodedAudioFrame& frame)
{
  CScopedLock lock(m_section);
  return m_stream && frame.passthrough == m_passthrough &&
         static_cast<int32_t>(frame.sampleRate) == m_sampleRate &&
         static_cast<int32_t>(frame.bitsPerSample) == m_bitsPerSample &&
         frame.channelLayout == m_channelLayout;
}

void CDVDAudio::SetGainMillibels(int32_t millibels)
{
  CScopedLock lock(m_section);
  if (m_stream)
    m_stream->SetAmplification(static_cast<float>(std::pow(10.0, millibels / 2000.0)));
}

void CDVDAudio::SetVolume(float volume)
{
  CScopedLock lock(m_section);
  if (m_stream)
    m_stream->SetVolume(volume);
}

float CDVDAudio::VolumeFactor()
{
  CScopedLock lock(m_section);
  return m_stream ? m_stream->GetVolume() : 1.0f;
}

void CDVDAudio::SetPlaybackRatio(double ratio)
{
  CScopedLock lock(m_section);
  if (m_stream)
    m_stream->SetResampleRatio(ratio);
}

double CDVDAudio::BufferedSeconds()
{
  CScopedLock lock(m_section);
  return m_stream ? m_stream->GetCacheTime() : 0.0;
}

void CDVDAudio::SetAudiblePts(double pts)
{
  CScopedLock lock(m_section);
  const double delay = m_stream ? m_stream->GetDelay() : DefaultDelay;
  m_playingPts = pts - delay * TIME_BASE;
  m_timeOfPts = CDVDClock::AbsoluteTime();
}

double CDVDAudio::AudiblePts()
{
  CScopedLock lock(m_section);
  if (m_playingPts == NOPTS_VALUE)
    return 0.0;
  const double now = CDVDClock::AbsoluteTime();
  // No more counts as played than was still buffered.
  const double played = std::min(now - m_timeOfPts, BufferedSeconds() * TIME_BASE);
  m_playingPts += played;
  m_timeOfPts = now;
  return m_playingPts;
}

bool CDVDAudio::HasAudiblePts()
{
  CScopedLock lock(m_section);
  return m_playingPts != NOPTS_VALUE;
}
