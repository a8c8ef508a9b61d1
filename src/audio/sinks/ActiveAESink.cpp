/*
 * Runs the thread that feeds the output device. Process takes messages from the control and data
 * ports, or makes a timer message when a wait runs out, and StateMachine offers each one to the
 * current state and then to its parents. Samples go through OutputSamples, which writes them
 * period by period, reports the delay and leaves failures in m_stateError for the state machine.
 * When samples stop coming, faint noise keeps the device fed until the silence timer ends; then
 * the sink idles and is finally closed. The device list behind the query methods is guarded by its
 * own lock.
 */
#include "audio/sinks/ActiveAESink.h"

#include "audio/sinks/AudioSinksServices.h"
#include "audio/sinks/IAESink.h"
#include "audio/streams/AEResampleFactory.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/AEUtil.h"
#include "audio/streams/IAEResample.h"
#include "core/Deadline.h"
#include "core/Event.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace ActiveAE
{

namespace
{

// Indexed by state number, giving the parent's number; -1 ends the walk above TOP. The table has
// to follow the order of the state values.
constexpr int Parents[] = {-1, 0, 0, 2, 2, 2, 2};

enum SwapState
{
  CHECK_SWAP = 0,
  NEED_BYTESWAP = 2,
  SKIP_SWAP = 3,
};

template<class T>
T Payload(const Actor::Message* msg)
{
  // A message without data yields a zero value, such as false or 0.0, instead of reading through
  // null.
  T value{};
  if (msg && msg->data)
    std::memcpy(&value, msg->data, sizeof(T));
  return value;
}

// A SAMPLE and its RETURNSAMPLE carry the buffer's address itself.
AESampleBuffer* SampleOf(const Actor::Message* msg)
{
  void* address = nullptr;
  if (msg && msg->data)
    std::memcpy(&address, msg->data, sizeof(address));
  return static_cast<AESampleBuffer*>(address);
}

void ReturnSample(Actor::Message* msg, AESampleBuffer* samples)
{
  // The buffer goes back to its sender by address; it is neither copied nor freed here.
  void* address = samples;
  msg->Reply(CSinkDataProtocol::RETURNSAMPLE, &address, sizeof(address));
}

} // namespace

CActiveAESink::CActiveAESink(CEvent* inMsgEvent)
    : CThread("AESink"), m_controlPort("SinkControlPort", inMsgEvent, &m_outMsgEvent),
      m_dataPort("SinkDataPort", inMsgEvent, &m_outMsgEvent), m_inMsgEvent(inMsgEvent)
{}

CActiveAESink::~CActiveAESink()
{
  Dispose();
}

void CActiveAESink::Dispose()
{
  // The thread uses the ports, the sink and the silence buffer, so it is stopped before they are
  // purged, closed and deleted. The event wakes it from a wait that may have no end.
  m_bStop = true;
  m_outMsgEvent.Set();
  StopThread(true);
  m_controlPort.Purge();
  m_dataPort.Purge();
  CloseSink(true);
  if (m_sampleOfSilence)
  {
    delete m_sampleOfSilence;
    m_sampleOfSilence = nullptr;
  }
}

void CActiveAESink::CloseSink(bool drain)
{
  if (!m_sink)
    return;
  // Draining lets queued sound play out. Callers pass false after a failure or when the sink has
  // already been idle.
  if (drain)
    m_sink->Drain();
  m_sink->Deinitialize();
  m_sink.reset();
}

void CActiveAESink::SleepOnThread(unsigned int milliseconds)
{
  // Device enumeration may run on a caller's thread, where this object's own Sleep does not apply.
  if (milliseconds > 10 && CThread::GetCurrentThread() == this)
    Sleep(milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool CActiveAESink::WaitForRoom(unsigned int milliseconds)
{
  // True means the wait was cut short, not that there is room. The FLUSH is only looked for here;
  // StateMachine answers it after OutputSamples has returned.
  const auto cut = [this] {
    return m_bStop || m_controlPort.HasOutMessage(CSinkControlProtocol::FLUSH);
  };
  if (CThread::GetCurrentThread() != this)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return cut();
  }
  // Any message wakes the wait; the loop reads the ports before it waits,
  // so what this takes of the event is not missed there.
  CEventGroup wake{&m_StopEvent, &m_outMsgEvent};
  const CDeadline until(milliseconds);
  while (!cut())
  {
    if (until.IsTimePast())
      return false;
    wake.Wait(until.MillisLeft());
  }
  return true;
}

void CActiveAESink::Process()
{
  Actor::Message* msg = nullptr;
  Actor::Protocol* port = nullptr;

  m_state = UNCONFIGURED;
  // Nothing is due without a device: the thread sleeps until it is asked
  // for something, and so in every state whose time-out has no work.
  m_waitTimeout = CDeadline::Infinite;
  m_selfTrigger = false;
  m_appFocused = true;
  if (m_bStop)
    return;

  while (!m_bStop)
  {
    const unsigned int timeout = m_waitTimeout;
    const unsigned int start = VrinThreads::SystemClockMillis();

    if (m_selfTrigger)
    {
      // The message and port of the last round are still set and now meet the new state. IDLE and
      // SUSPENDED use this to play the sample that woke the device.
      m_selfTrigger = false;
      StateMachine(msg->signal, port, msg);
    }
    else if (m_controlPort.ReceiveOutMessage(&msg))
    {
      // The control port is read before the data port, so a FLUSH or CONFIGURE overtakes samples
      // already queued.
      port = &m_controlPort;
      StateMachine(msg->signal, port, msg);
    }
    else if (m_dataPort.ReceiveOutMessage(&msg))
    {
      port = &m_dataPort;
      StateMachine(msg->signal, port, msg);
    }
    else if (m_outMsgEvent.WaitMSec(timeout))
    {
      if (timeout != CDeadline::Infinite && timeout != 0)
      {
        // The event only says that a port may hold something. The time already waited is taken
        // off, so wake-ups do not postpone the timer: 10000 ms woken after 4000 leaves 6000.
        const unsigned int elapsed = VrinThreads::SystemClockMillis() - start;
        m_waitTimeout = elapsed < timeout ? timeout - elapsed : 0;
      }
      continue;
    }
    else
    {
      // An expired wait becomes a message of its own, and the null port is how StateMachine
      // recognizes the timer.
      msg = m_controlPort.GetMessage();
      msg->signal = CSinkControlProtocol::TIMEOUT;
      port = nullptr;
      StateMachine(msg->signal, port, msg);
    }

    // A message that is to run again must outlive this round. If the thread stops in between, the
    // release after the loop takes care of it.
    if (!m_selfTrigger && msg)
    {
      msg->Release();
      msg = nullptr;
    }
  }
  if (msg)
    msg->Release();
}

void CActiveAESink::StateMachine(int signal, Actor::Protocol* port, Actor::Message* msg)
{
  // The state indexes Parents, so a value outside the table must not get further.
  if (m_state < TOP || m_state > SILENCE)
  {
    CLog::Log(LOGERROR, "CActiveAESink::%s - no valid state: %d",
              "ActiveAE::CActiveAESink::StateMachine", m_state.load());
    return;
  }

  const bool control = port == &m_controlPort;
  const bool data = port == &m_dataPort;
  const bool timer = port == nullptr;

  // In the cases below, break passes the message on to the parent and return ends its handling. A
  // SAMPLE in PLAYING, for example, breaks there and is written by CONFIGURED.
  for (int state = m_state; state >= 0; state = Parents[state])
  {
    switch (state)
    {
      case TOP:
        if (control)
        {
          switch (signal)
          {
            case CSinkControlProtocol::CONFIGURE:
            {
              // A CONFIGURE without data opens again with the format and device of the last one.
              if (msg->data)
              {
                const auto config = Payload<SinkConfig>(msg);
                m_requestedFormat = config.format;
                m_stats = config.stats;
                m_device = config.device ? *config.device : std::string();
              }
              // OpenSink reports failure only by setting this flag, so an old error has to be
              // cleared first.
              m_stateError = false;
              m_silenceTimer.Set(0);
              m_streaming = false;
              // Samples still queued were made for the former configuration and go back unplayed
              // before the sink changes.
              ReturnBuffers();
              OpenSink();
              if (m_stateError)
              {
                m_state = UNCONFIGURED;
                msg->Reply(CSinkControlProtocol::ERR);
                return;
              }
              SinkReply reply;
              reply.format = m_sinkFormat;
              // m_sink cannot be null here: OpenSink sets m_stateError when it ends without a
              // sink.
              reply.cacheTotal = static_cast<float>(m_sink->GetCacheTotal());
              reply.latency = static_cast<float>(m_sink->GetLatency());
              reply.hasVolume = m_sink->HasVolume();
              // The sink is open but unfed; if no sample comes within 10 seconds, the timer branch
              // of IDLE closes it.
              m_state = IDLE;
              m_waitTimeout = 10000;
              m_sinkLatency = static_cast<int>(reply.latency * 1000);
              msg->Reply(CSinkControlProtocol::ACC, &reply, sizeof(reply));
              return;
            }
            case CSinkControlProtocol::UNCONFIGURE:
              ReturnBuffers();
              CloseSink(true);
              m_state = UNCONFIGURED;
              msg->Reply(CSinkControlProtocol::ACC);
              return;
            case CSinkControlProtocol::STREAMING:
              // Only UNCONFIGURED lets this signal get here. Without a sink there is no silence to
              // time, so the value is just kept.
              m_streaming = Payload<bool>(msg);
              return;
            case CSinkControlProtocol::APPFOCUSED:
              m_appFocused = Payload<bool>(msg);
              SetSilenceTimer();
              // A zero time-out runs the state's timer branch next, so PLAYING weighs the new
              // silence time at once instead of after its old wait.
              m_waitTimeout = 0;
              return;
            case CSinkControlProtocol::FLUSH:
              // Only buffers waiting in the port are given back; frames the sink has already taken
              // are left to it.
              ReturnBuffers();
              msg->Reply(CSinkControlProtocol::ACC);
              return;
            default:
              break;
          }
        }
        else if (data && signal == CSinkDataProtocol::DRAIN)
        {
          msg->Reply(CSinkDataProtocol::ACC);
          m_state = UNCONFIGURED;
          m_waitTimeout = 0;
          return;
        }
        CLog::Log(LOGWARNING,
                  "CActiveAESink::%s - signal: %d form port: %s not handled for state: %d",
                  "ActiveAE::CActiveAESink::StateMachine", signal,
                  port ? port->portName.c_str() : "timer", m_state.load());
        return;

      case UNCONFIGURED:
        if (timer)
        {
          m_waitTimeout = CDeadline::Infinite;
          return;
        }
        if (data && signal == CSinkDataProtocol::SAMPLE)
        {
          AESampleBuffer* samples = SampleOf(msg);
          const int rate = samples ? samples->pkt->config.sampleRate : 0;
          // Without a device the sample is held for its playing time, so the sender is not let run
          // ahead: 1024 frames at 48000 Hz take 21 ms.
          if (rate > 0 && samples->pkt->nbSamples > 0)
            SleepOnThread(static_cast<unsigned int>(samples->pkt->nbSamples * 1000 / rate));
          ReturnSample(msg, samples);
          m_waitTimeout = 0;
          return;
        }
        break;

      case CONFIGURED:
        if (control && signal == CSinkControlProtocol::STREAMING)
        {
          m_streaming = Payload<bool>(msg);
          SetSilenceTimer();
          // If the new setting allows silence, feeding starts right away through the zero
          // time-out. SUSPENDED handles this signal itself, so a closed sink is not fed.
          if (!m_silenceTimer.IsTimePast())
            m_state = SILENCE;
          m_waitTimeout = 0;
          return;
        }
        if (control && signal == CSinkControlProtocol::VOLUME)
        {
          // Kept even without a sink, because OpenSink applies it to the next one.
          m_volume = Payload<float>(msg);
          if (m_sink)
            m_sink->SetVolume(m_volume);
          return;
        }
        if (data && signal == CSinkDataProtocol::SAMPLE)
        {
          AESampleBuffer* samples = SampleOf(msg);
          const unsigned int delay = OutputSamples(samples);
          // The buffer goes back before the result is looked at, so a failed write does not keep
          // it.
          ReturnSample(msg, samples);
          if (m_stateError)
          {
            // The failed sink is dropped without a drain; the next sample finds SUSPENDED and
            // opens a sink again.
            CloseSink(false);
            m_state = SUSPENDED;
            m_waitTimeout = 0;
          }
          else
          {
            m_state = PLAYING;
            // Waiting half the queued time leaves a margin: with 80 ms in the device, silence is
            // considered after 40 ms, before it runs dry.
            m_waitTimeout = delay / 2;
            // Every sample restarts the silence period, which so counts from the last sound.
            m_silenceTimer.Set(SilenceTimeout());
          }
          return;
        }
        if (data && signal == CSinkDataProtocol::DRAIN)
        {
          if (m_sink)
            m_sink->Drain();
          msg->Reply(CSinkDataProtocol::ACC);
          m_state = IDLE;
          m_waitTimeout = 10000;
          return;
        }
        break;

      case SUSPENDED:
        if (control && signal == CSinkControlProtocol::STREAMING)
        {
          m_streaming = Payload<bool>(msg);
          SetSilenceTimer();
          m_waitTimeout = 0;
          return;
        }
        if (control && signal == CSinkControlProtocol::VOLUME)
        {
          m_volume = Payload<float>(msg);
          return;
        }
        if (data && signal == CSinkDataProtocol::SAMPLE)
        {
          // The sink is opened again and fed silence first; the same message then runs a second
          // time in PLAYING, where CONFIGURED writes the sample and returns it. An error from
          // either call stays in m_stateError and is dealt with in that second pass.
          m_stateError = false;
          OpenSink();
          OutputSamples(m_sampleOfSilence);
          m_state = PLAYING;
          m_waitTimeout = 0;
          m_selfTrigger = true;
          return;
        }
        if (data && signal == CSinkDataProtocol::DRAIN)
        {
          msg->Reply(CSinkDataProtocol::ACC);
          return;
        }
        if (timer)
        {
          m_waitTimeout = CDeadline::Infinite;
          return;
        }
        break;

      case IDLE:
        if (data && signal == CSinkDataProtocol::SAMPLE)
        {
          // One period of silence goes ahead of the sample, which is played when the message runs
          // again.
          OutputSamples(m_sampleOfSilence);
          m_state = PLAYING;
          m_waitTimeout = 0;
          m_selfTrigger = true;
          return;
        }
        if (timer)
        {
          // An idle sink was drained on the way here or has not been fed since it opened, so
          // nothing needs playing out.
          CloseSink(false);
          m_state = SUSPENDED;
          m_waitTimeout = CDeadline::Infinite;
          return;
        }
        break;

      case PLAYING:
        if (timer)
        {
          if (m_silenceTimer.IsTimePast())
          {
            if (m_sink)
              m_sink->Drain();
            m_state = IDLE;
            // Without focus the zero time-out sends IDLE straight to its timer branch, which
            // closes the device at once.
            m_waitTimeout = m_appFocused ? 10000 : 0;
          }
          else
          {
            // The queue is running low and the silence period is not over: the next timer message
            // writes one period of noise.
            m_state = SILENCE;
            m_waitTimeout = 0;
          }
          return;
        }
        break;

      case SILENCE:
        if (timer)
        {
          const unsigned int start = VrinThreads::SystemClockMillis();
          const unsigned int delay = OutputSamples(m_sampleOfSilence);
          m_waitTimeout = 0;
          if (m_stateError)
          {
            CloseSink(false);
            m_state = SUSPENDED;
          }
          else
          {
            // PLAYING and SILENCE alternate, one period a round. The silence timer is not
            // restarted here, so the rounds end when it does.
            m_state = PLAYING;
            m_waitTimeout = SilencePace(delay, VrinThreads::SystemClockMillis() - start);
          }
          return;
        }
        break;

      default:
        break;
    }
  }
}

unsigned int CActiveAESink::SilencePace(unsigned int delayMs, unsigned int elapsedMs) const
{
  // A device that buffers blocks the next write until it has room. One that
  // takes a period at once and holds nothing of it (ALSA's null device, a
  // free-running file) would be fed in a busy loop: give it real time.
  const unsigned int rate = m_sinkFormat.m_sampleRate;
  if (rate == 0 || !m_sampleOfSilence)
    return 0;
  // A period of 960 frames at 48000 Hz is 20 ms. If the write took 3 ms and the device reports no
  // delay, 17 ms remain to wait.
  const unsigned int periodMs = static_cast<unsigned int>(
      static_cast<uint64_t>(m_sampleOfSilence->pkt->nbSamples) * 1000 / rate);
  if (delayMs >= periodMs || elapsedMs >= periodMs)
    return 0;
  return periodMs - elapsedMs;
}

void CActiveAESink::SetSilenceTimer()
{
  // A stream keeps silence going without end, an application out of focus gets none, and otherwise
  // the setting counts in minutes: 1 gives 60000 ms. A negative setting is raised to 0, since it
  // would turn into a huge unsigned time.
  if (m_streaming)
    m_silenceTimeout = CDeadline::Infinite;
  else if (m_appFocused)
    m_silenceTimeout =
        static_cast<unsigned int>(
            std::max(0, CSettings::Get().GetInt(CSettings::SETTING_AUDIOOUTPUT_STREAMSILENCE))) *
        60000;
  else
    m_silenceTimeout = 0;
  m_silenceTimer.Set(SilenceTimeout());
}

unsigned int CActiveAESink::SilenceTimeout() const
{
  // Silence between sounds keeps a device awake; the null sink has none,
  // and feeding it would only wake this thread and its own many times a
  // second at Home. A stream keeps its silence: the clocks run on it.
  if (!m_streaming && m_sink && std::strcmp(m_sink->GetName(), "NULL") == 0)
    return 0;
  return m_silenceTimeout;
}

void CActiveAESink::ReturnBuffers()
{
  Actor::Message* msg = nullptr;
  while (m_dataPort.ReceiveOutMessage(&msg))
  {
    // Only a SAMPLE carries a buffer that must go back; the other messages are just released.
    if (msg->signal == CSinkDataProtocol::SAMPLE)
    {
      AESampleBuffer* samples = SampleOf(msg);
      ReturnSample(msg, samples);
    }
    msg->Release();
  }
}

void CActiveAESink::OpenSink()
{
  // Up to three devices are tried: the requested one, the first usable one in the list, and the
  // NULL sink. The silence buffer and the swap state are then renewed to suit the sink that
  // opened.
  std::string device = m_device;
  std::string driver;
  const bool passthrough = IsRawFormat(m_requestedFormat.m_dataFormat);
  CAESinkFactory::ParseDevice(device, driver);
  // A device without a driver prefix stays with the driver in use, whose name has to be read
  // before CloseSink drops the sink.
  if (driver.empty() && m_sink)
    driver = m_sink->GetName();

  CLog::Log(LOGINFO, "CActiveAESink::OpenSink - initialize sink");
  // The old sink goes first, because an exclusive device must be released before it can be opened
  // again.
  CloseSink(true);

  GetDeviceFriendlyName(device);
  if (!driver.empty())
    device = driver + ":" + device;

  // Each attempt starts from the requested format, not from what an earlier sink made of it.
  m_sinkFormat = m_requestedFormat;
  CLog::Log(LOGDEBUG, "CActiveAESink::OpenSink - trying to open device %s", device.c_str());
  m_sink.reset(CAESinkFactory::Create(device, m_sinkFormat));

  if (!m_sink)
  {
    std::string firstDevice;
    {
      // The lock covers the search alone; opening a device can take long and needs only the copied
      // names.
      CScopedLock lock(m_sinkInfoListLock);
      // ALSA's "null" PCM discards at once, without keeping time: a player
      // timed by it would race through its file. The engine's own null sink
      // keeps time when nothing else plays.
      for (const AESinkInfo& info : m_sinkInfoList)
      {
        for (const CAEDeviceInfo& candidate : info.m_deviceInfoList)
        {
          if (info.m_sinkName == "ALSA" && candidate.m_deviceName == "null")
            continue;
          driver = info.m_sinkName;
          firstDevice = candidate.m_deviceName;
          break;
        }
        if (!firstDevice.empty())
          break;
      }
    }
    if (!firstDevice.empty())
    {
      GetDeviceFriendlyName(firstDevice);
      device = driver + ":" + firstDevice;
      m_sinkFormat = m_requestedFormat;
      CLog::Log(LOGDEBUG, "CActiveAESink::OpenSink - trying to open device %s", device.c_str());
      m_sink.reset(CAESinkFactory::Create(device, m_sinkFormat));
    }
  }

  if (!m_sink)
  {
    device = "NULL:NULL";
    m_sinkFormat = m_requestedFormat;
    CLog::Log(LOGDEBUG, "CActiveAESink::OpenSink - open NULL sink");
    m_sink.reset(CAESinkFactory::Create(device, m_sinkFormat));
  }

  if (!m_sink)
  {
    // Even the NULL sink is refused by the factory when the requested rate is 0 or the layout has
    // no channels.
    CLog::Log(LOGERROR, "CActiveAESink::OpenSink - no sink was returned");
    m_stateError = true;
    return;
  }

  // A new sink knows nothing of volume changes made before it opened.
  m_sink->SetVolume(m_volume);

  if (m_sinkFormat.m_dataFormat == AE_FMT_S16LE)
    m_sinkFormat.m_dataFormat = AE_FMT_S16NE;
  else if (m_sinkFormat.m_dataFormat == AE_FMT_S32LE)
    m_sinkFormat.m_dataFormat = AE_FMT_S32NE;

  CLog::Log(LOGDEBUG, "CActiveAESink::OpenSink - %s Initialized:", m_sink->GetName());
  CLog::Log(LOGDEBUG, "  Output Device : %s", m_deviceFriendlyName.c_str());
  CLog::Log(LOGDEBUG, "  Sample Rate   : %d", static_cast<int>(m_sinkFormat.m_sampleRate));
  CLog::Log(LOGDEBUG, "  Sample Format : %s", FormatName(m_sinkFormat.m_dataFormat));
  CLog::Log(LOGDEBUG, "  Channel Count : %d",
            static_cast<int>(m_sinkFormat.m_channelLayout.Count()));
  CLog::Log(LOGDEBUG, "  Channel Layout: %s", m_sinkFormat.m_channelLayout.ToText().c_str());
  CLog::Log(LOGDEBUG, "  Frames        : %d", static_cast<int>(m_sinkFormat.m_frames));
  CLog::Log(LOGDEBUG, "  Frame Samples : %d", static_cast<int>(m_sinkFormat.m_frameSamples));
  CLog::Log(LOGDEBUG, "  Frame Size    : %d", static_cast<int>(m_sinkFormat.m_frameSize));

  AESampleConfig config;
  config.fmt = CAEUtil::ToFFmpegSampleFormat(m_sinkFormat.m_dataFormat);
  config.channelLayout = CAEUtil::ToFFmpegChannelMask(m_sinkFormat.m_channelLayout);
  config.channels = static_cast<int>(m_sinkFormat.m_channelLayout.Count());
  config.sampleRate = static_cast<int>(m_sinkFormat.m_sampleRate);
  config.bitsPerSample = static_cast<int>(FormatUsedBits(m_sinkFormat.m_dataFormat));
  config.alignShift = FormatAlignShift(m_sinkFormat.m_dataFormat);
  delete m_sampleOfSilence;
  m_sampleOfSilence = new AESampleBuffer;
  // One period in the sink's own format, so a silent write needs no conversion. It is rebuilt at
  // each opening because the format may differ.
  m_sampleOfSilence->pkt = new AEPacket(config, static_cast<int>(m_sinkFormat.m_frames));
  m_sampleOfSilence->pkt->nbSamples = m_sampleOfSilence->pkt->maxNbSamples;
  if (!m_sampleOfSilence->pkt->Valid())
    m_sampleOfSilence->pkt->nbSamples = 0;

  // The noise is PCM and would not be valid pass-through data, so that buffer is left as it was
  // allocated.
  if (!passthrough)
    GenerateNoise();

  // The first buffer after an opening decides about swapping, and the decision holds until the
  // next one.
  m_swapState = CHECK_SWAP;
}

unsigned int CActiveAESink::OutputSamples(AESampleBuffer* samples)
{
  auto report = [this](const AEDelayInfo& status, int frames, int64_t pts, int clockId) {
    GetServices<AudioSinksServices>()->updateSinkDelay(m_stats, status, frames, pts, clockId);
  };
  if (!m_sink || !samples || !samples->pkt->Valid())
  {
    m_stateError = true;
    return 0;
  }

  uint8_t** buffer = samples->pkt->data;
  unsigned int frames = static_cast<unsigned int>(samples->pkt->nbSamples);
  // Stays fixed while frames counts down, so total - frames is the offset of the next unwritten
  // frame.
  const unsigned int total = frames;
  int retry = 0;

  if (m_swapState == CHECK_SWAP)
  {
    const AEDataFormat format = m_sinkFormat.m_dataFormat;
    const bool sinkTakesWords = format == AE_FMT_S16LE || format == AE_FMT_S16NE ||
                                IsRawFormat(format);
    // Bytes are swapped only when pass-through was requested and the sink settled on neither a
    // 16-bit nor a raw format.
    m_swapState = IsRawFormat(m_requestedFormat.m_dataFormat) && !sinkTakesWords ? NEED_BYTESWAP
                                                                                 : SKIP_SWAP;
  }
  if (m_swapState == NEED_BYTESWAP)
  {
    // One 16-bit word per channel and frame. The swap happens in place, so the sender gets the
    // buffer back changed.
    const size_t words = static_cast<size_t>(frames) * samples->pkt->config.channels;
    uint8_t* bytes = buffer[0];
    for (size_t i = 0; i < words; ++i)
      std::swap(bytes[2 * i], bytes[2 * i + 1]);
  }

  AEDelayInfo status;
  const unsigned int period = std::max(1u, m_sinkFormat.m_frames);
  while (frames > 0)
  {
    // At most one period a call: 2048 frames with a period of 960 go out as 960, 960 and 128.
    const unsigned int chunk = std::min(frames, period);
    const unsigned int written = m_sink->AddPackets(buffer, chunk, total - frames);
    if (written == 0)
    {
      // A stop, or a flush the engine waits for, cuts the wait for room
      // short: the samples go back unplayed, but no sink has failed.
      const bool cut = WaitForRoom(period * 500 / std::max(1u, m_sinkFormat.m_sampleRate));
      // The wait is half a period, 10 ms for 960 frames at 48000 Hz. The tries are counted over
      // the whole buffer and not reset by progress; the fifth refusal fails the sink.
      if (cut || ++retry >= 5)
      {
        if (!cut)
        {
          m_stateError = true;
          CLog::Log(LOGERROR, "CActiveAESink::OutputSamples - failed");
        }
        status = AEDelayInfo();
        status.tick = AEPerformanceCounter();
        // The frames left over are still reported, with an empty delay. A buffer without a pool,
        // such as the silence, counts as 0 frames.
        report(status, samples->pool ? static_cast<int>(frames) : 0, 0, 0);
        return 0;
      }
      continue;
    }
    // More than was offered cannot be a number of frames taken, so it is read as the sink's error
    // value.
    if (written > chunk)
    {
      m_stateError = true;
      CLog::Log(LOGERROR, "CActiveAESink::OutputSamples - sink returned error");
      status = AEDelayInfo();
      status.tick = AEPerformanceCounter();
      report(status, samples->pool ? static_cast<int>(chunk) : 0, 0, 0);
      return 0;
    }
    frames -= written;
    m_sink->GetDelay(status);

    // In milliseconds: whole seconds of a packet would stand still.
    int64_t pts = 0;
    if (samples->timestamp != 0 && m_sinkFormat.m_sampleRate)
    {
      // The time in ms at the packet's end, less the sink's latency: timestamp 5000 with 960
      // frames at 48000 Hz, no start offset and 50 ms latency gives 4970. A timestamp of 0 means
      // there is none, and early results are held at 0.
      const int64_t framesAfter = samples->pkt->nbSamples - samples->pkt_start_offset;
      pts = samples->timestamp + framesAfter * 1000 / m_sinkFormat.m_sampleRate - m_sinkLatency;
      pts = std::max<int64_t>(pts, 0);
    }
    report(status, samples->pool ? static_cast<int>(written) : 0, pts, samples->clockId);
  }
  // The delay after the last write in milliseconds, 0.08 s giving 80; the state machine derives
  // its next wait from it.
  return static_cast<unsigned int>(status.delay * 1000);
}

void CActiveAESink::GenerateNoise()
{
  AEPacket& packet = *m_sampleOfSilence->pkt;
  if (!packet.Valid())
    return;
  const int frames = packet.maxNbSamples;
  const size_t count = static_cast<size_t>(frames) * packet.config.channels;
  std::vector<float> noise(count);

  // Values 0 to 32767, as the C library's rand() has on the platform this
  // was first written for; glibc's reaches 2^31-1, which would make R1 and
  // R2 exceed 1 and the noise NaN.
  std::minstd_rand generator(static_cast<unsigned int>(AEPerformanceCounter()));
  std::uniform_int_distribution<int> draw(0, 32767);
  for (float& value : noise)
  {
    double r1 = 0.0;
    double r2 = 0.0;
    // The logarithm of 0 is infinite, so r1 is drawn until it is above 0.
    while (r1 == 0.0)
    {
      r1 = draw(generator) / 32767.0;
      r2 = draw(generator) / 32767.0;
    }
    // The Box-Muller transform makes a normally distributed value of two uniform ones. The factor
    // puts it about 100 dB below full scale, and the smallest r1, 1 / 32767, limits it to about
    // 0.000046.
    value = static_cast<float>(std::sqrt(-2.0 * std::log(r1)) * std::cos(6.2831855 * r2) * 0.00001);
  }

  std::unique_ptr<IAEResample> resampler(CAEResampleFactory::Create());
  const AESampleConfig& config = packet.config;
  // Rate and layout are the same on both sides, so only the sample format changes, from
  // interleaved float to the sink's.
  resampler->Init(config.channelLayout, config.channels, config.sampleRate, config.fmt,
                  config.bitsPerSample, config.alignShift, config.channelLayout, config.channels,
                  config.sampleRate, CAEUtil::ToFFmpegSampleFormat(AE_FMT_FLOAT),
                  static_cast<int>(FormatUsedBits(m_sinkFormat.m_dataFormat)),
                  FormatAlignShift(m_sinkFormat.m_dataFormat), false, false, nullptr,
                  static_cast<AEQuality>(-1), false);
  uint8_t* source[1] = {reinterpret_cast<uint8_t*>(noise.data())};
  resampler->Resample(packet.data, frames, source, frames, 1.0);
}

void CActiveAESink::GetDeviceFriendlyName(const std::string& device)
{
  // Stays in place when no listed name matches. The search goes by device name without the driver,
  // and the break leaves only the inner loop, so a later driver with the same name wins.
  m_deviceFriendlyName = "Device not found";
  CScopedLock lock(m_sinkInfoListLock);
  for (const AESinkInfo& info : m_sinkInfoList)
  {
    for (const CAEDeviceInfo& deviceInfo : info.m_deviceInfoList)
    {
      if (deviceInfo.m_deviceName == device)
      {
        m_deviceFriendlyName = deviceInfo.m_displayName;
        break;
      }
    }
  }
}

void CActiveAESink::EnumerateSinkList(bool force, bool retryWhenEmpty)
{
  CScopedLock lock(m_sinkInfoListLock);
  if (!m_sinkInfoList.empty() && !force)
    return;
  m_sinkInfoList.clear();
  CAESinkFactory::EnumerateEx(m_sinkInfoList);
  // Up to four more tries, 1.5 seconds apart. The lock is held throughout, so other users of the
  // list can wait about 6 seconds.
  for (int retries = 4; retryWhenEmpty && m_sinkInfoList.empty() && retries > 0; --retries)
  {
    CLog::Log(LOGNOTICE, "No Devices found - retry: %d", retries);
    SleepOnThread(1500);
    CAESinkFactory::EnumerateEx(m_sinkInfoList);
  }
  CLog::Log(LOGNOTICE, "Found %lu Lists of Devices",
            static_cast<unsigned long>(m_sinkInfoList.size()));
  PrintSinks();
}

void CActiveAESink::PrintSinks()
{
  // EnumerateSinkList calls this with the lock already held, so the lock has to be one that a
  // thread can take twice.
  CScopedLock lock(m_sinkInfoListLock);
  for (const AESinkInfo& info : m_sinkInfoList)
  {
    CLog::Log(LOGNOTICE, "Enumerated %s devices:", info.m_sinkName.c_str());
    int count = 0;
    for (const CAEDeviceInfo& device : info.m_deviceInfoList)
    {
      CLog::Log(LOGNOTICE, "    Device %d", ++count);
      std::istringstream lines(device.ToText());
      for (std::string line; std::getline(lines, line);)
        CLog::Log(LOGNOTICE, "        %s", line.c_str());
    }
  }
}

std::string CActiveAESink::GetDefaultDevice(bool passthrough)
{
  // Fills the list if it is still empty, before the lock is taken for the search.
  EnumerateSinkList(false);
  CScopedLock lock(m_sinkInfoListLock);
  for (const AESinkInfo& info : m_sinkInfoList)
  {
    for (const CAEDeviceInfo& device : info.m_deviceInfoList)
    {
      if (!passthrough || device.m_deviceType != AE_DEVTYPE_PCM)
        return info.m_sinkName + ":" + device.m_deviceName;
    }
  }
  // Without a driver prefix, this leaves the choice to OpenSink, which keeps the driver in use or
  // falls back to the first listed device.
  return "default";
}

AEDeviceType CActiveAESink::GetDeviceType(const std::string& device)
{
  std::string dev = device;
  std::string driver;
  CAESinkFactory::ParseDevice(dev, driver);
  CScopedLock lock(m_sinkInfoListLock);
  for (const AESinkInfo& info : m_sinkInfoList)
  {
    for (const CAEDeviceInfo& deviceInfo : info.m_deviceInfoList)
    {
      if (deviceInfo.m_deviceName == dev)
        return deviceInfo.m_deviceType;
    }
  }
  // An unknown device counts as plain PCM, so no pass-through is assumed for it.
  return AE_DEVTYPE_PCM;
}

bool CActiveAESink::HasPassthroughDevice()
{
  // Reads the list as it stands and does not enumerate: before the first enumeration the answer is
  // false.
  CScopedLock lock(m_sinkInfoListLock);
  for (const AESinkInfo& info : m_sinkInfoList)
  {
    for (const CAEDeviceInfo& device : info.m_deviceInfoList)
    {
      if (device.m_deviceType != AE_DEVTYPE_PCM)
        return true;
    }
  }
  return false;
}

bool CActiveAESink::SupportsFormat(const std::string& device, AEDataFormat format, int sampleRate)
{
  std::string dev = device;
  std::string driver;
  CAESinkFactory::ParseDevice(dev, driver);
  CScopedLock lock(m_sinkInfoListLock);
  for (const AESinkInfo& info : m_sinkInfoList)
  {
    // The driver has to match as well, so a device string without a known driver prefix supports
    // nothing.
    if (info.m_sinkName != driver)
      continue;
    for (const CAEDeviceInfo& deviceInfo : info.m_deviceInfoList)
    {
      if (deviceInfo.m_deviceName != dev)
        continue;
      const auto& formats = deviceInfo.m_dataFormats;
      const auto& rates = deviceInfo.m_sampleRates;
      // Format and rate are looked up separately, so true does not prove that the device takes the
      // two together.
      return std::find(formats.begin(), formats.end(), format) != formats.end() &&
             std::find(rates.begin(), rates.end(), static_cast<unsigned>(sampleRate)) !=
                 rates.end();
    }
  }
  return false;
}

} // namespace ActiveAE
