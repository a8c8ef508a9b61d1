/*
 * Runs the audio thread of the player: it takes packets and control messages from a queue, decodes
 * them and feeds the output while holding sound and player clock together. Process drives the
 * loop, in which DecodeFrame yields a frame or handles messages, OutputPacket writes the frame,
 * and HandleSyncError measures the remaining error and sets the correction for later frames. Speed
 * changes, flushes and codec changes of a running stream travel through the queue, so that decoder
 * state changes on the audio thread. Closing has to abort the queue and join the thread before the
 * output and codec are torn down.
 */
#include "player/videoplayer/DVDPlayerAudio.h"

#include "audio/engine/AEEngineAccess.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "gui/info/GUIInfoManager.h"
#include "player/PlayerTime.h"
#include "player/core/DVDClock.h"
#include "player/core/VideoReferenceClock.h"
#include "player/dvdplayer/DVDPlayer.h"
#include "player/streams/codecs/DVDAudioCodec.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/videoplayer/DVDFactoryCodec.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <thread>

namespace
{

// Identifies this player to the parent, in the started message and in stamped player states.
constexpr int PlayerAudio = 1;
constexpr int DataLimit = 6291456;
constexpr double TimeLimit = 8.0;
constexpr double MaxSpeedAdjust = 5.0;
// While re-syncing, a window whose errors spread wider (µs) is no measure;
// after this many such windows the average is taken as it is.
constexpr double SettledSpread = 10000.0;
constexpr int MaxUnsettledWindows = 10;

// DecodeFrame's answers.
constexpr int DecodeDrop = 0x01;
constexpr int DecodeError = 0x04;
constexpr int DecodeAbort = 0x08;
constexpr int DecodeTimeout = 0x10;

bool HasValue(double time)
{
  return time != NOPTS_VALUE;
}

const char* SyncName(int type)
{
  switch (type)
  {
    case CDVDPlayerAudio::SyncClock:
      return "clock feedback";
    case CDVDPlayerAudio::SyncSkipDup:
      return "skip/duplicate";
    case CDVDPlayerAudio::SyncResample:
      return "resample";
    default:
      return "invalid";
  }
}

// Zeroes the samples plane by plane. With 1024 frames of 8 bytes in 2 planes, each plane gets 1024
// * 8 / 2 = 4096 zero bytes; zero planes return early, before the division.
void Silence(DecodedAudioFrame& frame)
{
  if (frame.planes == 0)
    return;
  const size_t bytes = static_cast<size_t>(frame.frameCount) * frame.frameSize / frame.planes;
  for (uint32_t i = 0; i < frame.planes && i < 16; ++i)
    std::memset(frame.data[i], 0, bytes);
}

void DeleteCodec(CDVDAudioCodec* codec)
{
  if (codec == nullptr)
    return;
  codec->Dispose();
  delete codec;
}

} // namespace

// Deletes the codec only if nobody took it: HandleMessage clears m_codec when it adopts the codec,
// so a message discarded unhandled still frees it.
CDVDMsgAudioCodecChange::~CDVDMsgAudioCodecChange()
{
  DeleteCodec(m_codec);
}

// Newest entry goes to the front, because Get counts undecoded bytes backwards from the latest
// packet.
void CPTSInputQueue::Add(int64_t bytes, double pts)
{
  CScopedLock lock(m_section);
  m_list.emplace_front(bytes, pts);
}

// Finds the packet that holds the oldest of the given number of undecoded bytes. After adding 1000
// bytes with pts A and 500 with pts B, Get(1200) passes B with 700 left and returns A, while
// Get(500) returns B. More bytes than the list holds gives NOPTS_VALUE and changes nothing.
double CPTSInputQueue::Get(int64_t bytes)
{
  CScopedLock lock(m_section);
  for (auto it = m_list.begin(); it != m_list.end(); ++it)
  {
    if (bytes > it->first)
    {
      bytes -= it->first;
      continue;
    }
    const double pts = it->second;
    // A timestamp is handed out once, but its entry stays because its byte count is still needed
    // by later walks. Older entries are fully decoded and can go.
    it->second = NOPTS_VALUE;
    m_list.erase(std::next(it), m_list.end());
    return pts;
  }
  return NOPTS_VALUE;
}

void CPTSInputQueue::Flush()
{
  CScopedLock lock(m_section);
  m_list.clear();
}

// Drops the reference that HandleMessage took. The data pointer leads into that message's packet,
// so it must be cleared together with it; a second call finds nothing to release.
void CDVDPlayerAudio::SDecodeState::Release()
{
  if (message != nullptr)
    message->Release();
  message = nullptr;
  data = nullptr;
  size = 0;
  dts = NOPTS_VALUE;
}

// Zero extremes are placeholders only: with count at 0, HandleSyncError takes both from the first
// error it adds.
void CDVDPlayerAudio::SErrorWindow::Restart(double periodMs)
{
  sum = 0.0;
  count = 0;
  lowest = 0.0;
  highest = 0.0;
  start = VrinThreads::SystemClockMillis();
  period = periodMs;
}

bool CDVDPlayerAudio::SErrorWindow::Expired() const
{
  return static_cast<double>(VrinThreads::SystemClockMillis()) - start >= period;
}

CDVDPlayerAudio::CDVDPlayerAudio(CDVDClock* clock, CDVDMessageQueue& parent, IAE* (*engine)())
    : CThread("DVDPlayerAudio"), m_clock(clock), m_parent(parent),
      m_dvdAudio(m_outputAbort, engine != nullptr ? engine : &CAEEngineAccess::GetEngine),
      m_infoPts(NOPTS_VALUE)
{
  m_messageQueue.SetDataLimit(DataLimit);
  m_messageQueue.SetTimeLimit(TimeLimit);
  m_hints.Clear();
  m_error.Restart(100);
}

// The thread must be stopped before the packet and codec go, since it uses both. After CloseStream
// the codec is already null and the delete does nothing.
CDVDPlayerAudio::~CDVDPlayerAudio()
{
  m_outputAbort = true;
  StopThread();
  m_decode.Release();
  DeleteCodec(m_codec);
}

bool CDVDPlayerAudio::OpenStream(const DemuxStreamHints& demuxHints)
{
  CDVDStreamHints hints;
  demuxHints.FillCommon(hints);
  hints.channels = demuxHints.channels;
  hints.sampleRate = demuxHints.sampleRate;
  hints.bitRate = demuxHints.bitRate;
  hints.blockAlign = demuxHints.blockAlign;
  hints.bitsPerSample = demuxHints.bitsPerSample;
  return OpenStream(hints);
}

bool CDVDPlayerAudio::OpenStream(const CDVDStreamHints& source)
{
  // The factory takes its hints by non-const reference, so it works on a copy and the caller's
  // hints stay as they were.
  CDVDStreamHints hints(source);
  CLog::Log(LOGNOTICE, "Finding audio codec for: %i", hints.codec);
  CDVDAudioCodec* codec = CDVDFactoryCodec::CreateAudioCodec(hints);
  if (codec == nullptr)
  {
    CLog::Log(LOGERROR, "Unsupported audio codec");
    return false;
  }

  // An initialised queue means that the audio thread exists, so the codec is handed over by
  // message and swapped there. Otherwise the state is set up directly, and the thread is created
  // last, when codec and queue are ready.
  if (m_messageQueue.IsInited())
  {
    m_messageQueue.Put(new CDVDMsgAudioCodecChange(hints, codec), 0);
  }
  else
  {
    OpenStreamInternal(hints, codec);
    m_messageQueue.Init();
    CLog::Log(LOGNOTICE, "Creating audio thread");
    Create();
  }
  return true;
}

// Adopts the codec and resets all sync state. It runs on the opening thread before the audio
// thread exists, and later on the audio thread through GENERAL_CODEC_CHANGE.
void CDVDPlayerAudio::OpenStreamInternal(const CDVDStreamHints& hints, CDVDAudioCodec* codec)
{
  // Guards against deleting the very codec that is about to be stored.
  if (m_codec != codec)
    DeleteCodec(m_codec);
  m_codec = codec;
  m_hints.Assign(hints);

  // What the codec reports about the encoded stream overrides the container's hints; zero or less
  // leaves the hint in place.
  if (m_codec->GetEncodedChannels() > 0)
    m_hints.channels = m_codec->GetEncodedChannels();
  if (m_codec->GetEncodedSampleRate() > 0)
    m_hints.sampleRate = m_codec->GetEncodedSampleRate();
  m_channels = m_hints.channels;
  // If the hints say 24000 and the codec reports 48000, the choice between passthrough and
  // decoding was made for the wrong rate and is made again.
  if (hints.sampleRate != m_hints.sampleRate)
    SwitchCodecIfNeeded();

  m_audioClock = 0.0;
  m_started = false;
  m_syncType = SyncClock;
  m_stalled = m_messageQueue.CountOfType(CDVDMsg::DEMUXER_DATA) == 0;

  m_requestedSync = CSettings::Get().GetBool(CSettings::SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK)
                        ? SyncResample
                        : SyncClock;
  // Makes the next SetSyncType log its choice for the new stream.
  m_previousSync = -1;
  m_averageError = 0.0;
  m_error.Restart(100);
  m_unsettledWindows = 0;
  m_integral = 0.0;
  m_skippedLast = false;
  m_resyncing = true;
  m_fromStart = true;
  m_silence = false;
  m_maxSpeedAdjust = MaxSpeedAdjust;

  CGUIInfoManager::SetAVInfoChanged();
}

// Creates a second codec from the updated hints and keeps it only if its passthrough answer
// differs from the current one's. Otherwise the current codec stays with its decoding state. True
// tells DecodeFrame that the bytes just consumed have to go to the new codec.
bool CDVDPlayerAudio::SwitchCodecIfNeeded()
{
  CLog::Log(LOGDEBUG, "CDVDPlayerAudio: Sample rate changed, checking for passthrough");
  CDVDAudioCodec* codec = CDVDFactoryCodec::CreateAudioCodec(m_hints);
  if (codec == nullptr)
    return false;
  if (m_codec != nullptr && codec->NeedPassthrough() == m_codec->NeedPassthrough())
  {
    DeleteCodec(codec);
    return false;
  }
  DeleteCodec(m_codec);
  m_codec = codec;
  return true;
}

void CDVDPlayerAudio::CloseStream(bool waitForBuffers)
{
  bool drain = false;
  IAE* engine = CAEEngineAccess::GetEngine();
  // Waiting makes sense only while the sound is moving: paused, or with the engine missing or
  // suspended, the buffers are discarded instead.
  if (waitForBuffers && m_speed > 0 && engine != nullptr && !engine->IsSuspended())
  {
    m_messageQueue.WaitUntilEmpty();
    drain = true;
  }

  // The abort makes a thread waiting in the queue return, which StopThread relies on. Only after
  // the join may this thread touch the output, the packet and the codec.
  m_outputAbort = true;
  m_messageQueue.Abort();
  CLog::Log(LOGNOTICE, "Waiting for audio thread to exit");
  StopThread();

  CLog::Log(LOGNOTICE, "Closing audio device");
  if (drain)
    m_dvdAudio.Finish();
  else
    m_dvdAudio.Flush();
  m_dvdAudio.Destroy();
  m_messageQueue.End();

  CLog::Log(LOGNOTICE, "Deleting audio codec");
  m_decode.Release();
  DeleteCodec(m_codec);
  m_codec = nullptr;
}

void CDVDPlayerAudio::SendMessage(CDVDMsg* message, int priority)
{
  m_messageQueue.Put(message, priority);
}

void CDVDPlayerAudio::SetSpeed(int speed)
{
  // With a live queue the change is made on the audio thread, which also has to pause or resume
  // the output; before that there is no output to adjust and the value is simply stored.
  if (m_messageQueue.IsInited())
    m_messageQueue.Put(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, speed), 1);
  else
    m_speed = speed;
}

void CDVDPlayerAudio::Flush()
{
  // Raised first so that DecodeFrame drops the rest of its current packet. The purge message then
  // resets codec, output and timestamps on the audio thread.
  m_outputAbort = true;
  m_messageQueue.Flush(CDVDMsg::DEMUXER_DATA);
  m_messageQueue.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 1);
}

void CDVDPlayerAudio::WaitForBuffers()
{
  m_messageQueue.WaitUntilEmpty();
  const double cache = m_dvdAudio.BufferedSeconds();
  if (cache <= 0.5)
    return;
  // Leaves about half a second in the output: 0.8 seconds buffered means a sleep of 300 ms.
  const auto ms = static_cast<unsigned>((cache - 0.5) * 1000);
  if (ms > 10 && CThread::GetCurrentThread() == this)
    Sleep(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CDVDPlayerAudio::SetVolume(float volume)
{
  m_dvdAudio.SetVolume(volume);
}

void CDVDPlayerAudio::SetVolumeAmplification(float amplification)
{
  m_dvdAudio.SetGainMillibels(static_cast<int32_t>(amplification));
}

// Returns the copy from the last UpdatePlayerInfo, so it is as old as the audio loop's latest
// pass.
double CDVDPlayerAudio::GetCurrentPts() const
{
  CScopedLock lock(m_infoSection);
  return m_infoPts;
}

bool CDVDPlayerAudio::IsPassthrough() const
{
  CScopedLock lock(m_infoSection);
  return m_infoPassthrough;
}

std::string CDVDPlayerAudio::GetPlayerInfo() const
{
  CScopedLock lock(m_infoSection);
  return m_infoText;
}

void CDVDPlayerAudio::OnStartup()
{
  m_decode.Release();
}

void CDVDPlayerAudio::OnExit()
{
  CLog::Log(LOGNOTICE, "thread end: CDVDPlayerAudio::OnExit()");
}

// Passthrough data cannot be resampled, so it falls back to skip/duplicate. Clock feedback is used
// exactly when audio is the clock's master: requesting SyncClock under CLOCK_FREE gives
// SyncSkipDup, while CLOCK_BY_AUDIO gives SyncClock even if resampling was requested.
int CDVDPlayerAudio::ChooseSyncType(int requested, bool passthrough, int clockMaster)
{
  int type = requested;
  if (passthrough && type == SyncResample)
    type = SyncSkipDup;
  if (clockMaster == CLOCK_BY_AUDIO)
    type = SyncClock;
  else if (type == SyncClock)
    type = SyncSkipDup;
  return type;
}

void CDVDPlayerAudio::SetSyncType(bool passthrough)
{
  const bool resample = m_requestedSync == SyncResample && !passthrough;
  int master = CLOCK_FREE;
  // Without a clock the master stays CLOCK_FREE, so a request for clock feedback turns into
  // skip/duplicate.
  if (m_clock != nullptr)
  {
    m_clock->SetMaxDriftCorrection(resample ? m_maxSpeedAdjust : 0.0);
    master = m_clock->MasterMode();
  }
  const int type = ChooseSyncType(m_requestedSync, passthrough, master);
  m_syncType = type;
  if (type != m_previousSync)
  {
    CLog::Log(LOGDEBUG, "CDVDPlayerAudio:: synctype set to %i: %s", type, SyncName(type));
    m_previousSync = type;
  }
}

void CDVDPlayerAudio::Process()
{
  CLog::Log(LOGNOTICE, "running thread: CDVDPlayerAudio::Process()");
  DecodedAudioFrame frame;
  m_bitstreamStats.Begin();

  while (!m_bStop)
  {
    int result = DecodeFrame(frame);
    // At any other speed a started stream is decoded but not played. The first frame before the
    // start is still put out, because the start is only reported after an output. The answers are
    // bits, so this one can join an error, timeout or abort, which are tested first.
    if (m_speed != 1000 && m_started)
      result |= DecodeDrop;

    UpdatePlayerInfo();

    if (result & DecodeError)
    {
      CLog::Log(LOGDEBUG, "CDVDPlayerAudio::Process - Decode Error");
      continue;
    }
    if (result & DecodeTimeout)
    {
      if (m_speed == 1000 && !m_stalled)
      {
        // Dry after the end: the close drains the stream, and this thread
        // stays free to answer the close's synchronise at once. A close or
        // a seek that ends this drain drains or flushes the rest itself.
        if (!m_ended && m_dvdAudio.FinishUnlessStopped())
          m_dvdAudio.Flush();
        m_stalled = true;
      }
      continue;
    }
    if (result & DecodeAbort)
    {
      CLog::Log(LOGDEBUG, "CDVDPlayerAudio::Process - Abort received, exiting thread");
      break;
    }
    // DecodeFrame also returns without a frame when the thread is being stopped.
    if (frame.frameCount == 0)
      continue;

    if (!m_dvdAudio.MatchesFormat(frame))
    {
      // The old output plays out what it holds before it is replaced, except when paused, where
      // nothing would drain.
      if (m_speed != 0)
        m_dvdAudio.Finish();
      m_dvdAudio.Destroy();
      // A failure is only logged and the loop goes on; the format is compared again with the next
      // frame.
      if (!m_dvdAudio.Create(frame, m_hints.codec, m_syncType == SyncResample))
        CLog::Log(LOGERROR, "%s - failed to create audio renderer", "CDVDPlayerAudio::Process");
      m_hints.channels = static_cast<int>(frame.passthrough ? frame.encodedChannelCount
                                                            : frame.channelCount);
      m_channels = m_hints.channels;
      CGUIInfoManager::SetAVInfoChanged();
    }

    // While re-syncing only the filler is silent (see OutputPacket): a frame
    // that goes out on time keeps its sound, else the engine's whole start-up
    // buffer, filled within the first error window, would be lost.
    if (m_silence)
      Silence(frame);

    bool output = false;
    if (result & DecodeDrop)
    {
      // DecodeFrame has already advanced m_audioClock by this frame, so the reported position
      // moves past the dropped sound.
      m_dvdAudio.SetAudiblePts(m_audioClock);
    }
    else
    {
      SetSyncType(frame.passthrough);
      output = OutputPacket(frame);
      // The stall ends only when the output holds sound and the queue has some reserve; until then
      // DecodeFrame waits with its long timeout instead of polling.
      if (m_stalled && m_dvdAudio.BufferedSeconds() > 0.0 && m_messageQueue.FillLevel() > 5)
        m_stalled = false;
    }

    if (!m_started && output)
    {
      // Reported once per start: a purge or decoder reset clears the flag, and the next output
      // reports again.
      m_started = true;
      m_parent.Put(new CDVDMsgInt(CDVDMsg::PLAYER_STREAM_STARTED, PlayerAudio), 0);
      m_error.Restart(100);
    }

    m_dvdAudio.AudiblePts();
    if (m_speed == 1000 && output)
      HandleSyncError(frame.duration);
  }
}

// Returns with one frame or with a flag. The rest of the packet stays in m_decode between calls,
// so a packet holding several frames is used up over several calls, and a new message is fetched
// only when it is empty.
int CDVDPlayerAudio::DecodeFrame(DecodedAudioFrame& frame)
{
  frame.frameCount = 0;
  // Allows one codec check per call, so that re-decoding the same bytes cannot repeat without end.
  bool checkedRate = false;

  while (!m_bStop)
  {
    // A flush drops what is left of the packet.
    if (m_outputAbort)
      m_decode.Release();
    while (m_decode.size > 0)
    {
      if (m_codec == nullptr)
        return DecodeError;

      // Bytes inside the codec plus the rest of the packet are what is not yet decoded, so the
      // timestamp found belongs to the data that comes out next. Without one, the clock runs on by
      // frame durations.
      const double pts = m_ptsInput.Get(m_codec->GetBufferSize() + m_decode.size);
      if (HasValue(pts))
        m_audioClock = pts;

      const int used = m_codec->Decode(m_decode.data, m_decode.size);
      // A count outside the packet would move the data pointer out of its buffer, so it is treated
      // like an error: packet dropped, codec reset.
      if (used < 0 || used > m_decode.size)
      {
        CLog::Log(LOGERROR,
                  "CDVDPlayerAudio::DecodeFrame - Decode Error. Skipping audio packet (%d)", used);
        m_decode.Release();
        m_codec->Reset();
        return DecodeError;
      }

      m_bitstreamStats.AddBytes(static_cast<unsigned>(used));
      m_decode.data += used;
      m_decode.size -= used;

      m_codec->GetData(frame);
      // Input may be consumed without giving a frame yet; the loop then goes on with the remaining
      // bytes or the next message.
      if (frame.frameCount == 0)
        continue;

      // The clock still stands at the start of this frame here; the duration is added further
      // down.
      if (!HasValue(frame.pts))
        frame.pts = m_audioClock;

      if (frame.encodedSampleRate != 0 &&
          static_cast<int>(frame.encodedSampleRate) != m_hints.sampleRate)
      {
        m_hints.sampleRate = static_cast<int>(frame.encodedSampleRate);
        if (!checkedRate)
        {
          checkedRate = true;
          if (SwitchCodecIfNeeded())
          {
            // The new decoder decodes these bytes again.
            m_decode.data -= used;
            m_decode.size += used;
            frame.frameCount = 0;
            continue;
          }
        }
      }

      // From here the clock marks the end of the frame: 1024 samples at 48000 Hz add about 21333
      // µs. A packet marked for dropping has also been decoded by now, which keeps codec and clock
      // in step.
      m_audioClock += frame.duration;
      return m_decode.message != nullptr && m_decode.message->GetPacketDrop() ? DecodeDrop : 0;
    }

    m_decode.Release();
    if (m_messageQueue.ReceivedAbortRequest())
      return DecodeAbort;

    const double cache = m_dvdAudio.BufferedSeconds();
    // Waits as long as the buffered sound lasts plus 100 ms, so 0.5 seconds buffered gives 600 ms.
    unsigned timeout = 100 + static_cast<unsigned>(static_cast<int>(cache * 1000));
    // At normal speed an empty queue is running dry at once; while stalled
    // there is nothing to drain, and an instant answer would spin.
    if (m_speed == 1000 && !m_stalled)
      timeout = 0;

    // Priority 1 leaves packets queued at 0 waiting and takes only control messages, as when a
    // started stream is paused. Packets are taken before the start, at normal speed, in reverse,
    // and in fast forward once the clock has passed the audio position.
    int priority = 1;
    const int speed = m_speed;
    if (!m_started || speed == 1000 || speed < 0)
      priority = 0;
    else if (speed > 1000 && m_clock != nullptr && m_clock->PlayingTime(true) > m_audioClock)
      priority = 0;

    CDVDMsg* message = nullptr;
    const int ret = m_messageQueue.Get(&message, timeout, priority);
    if (ret == MSGQ_EXPIRED)
      return DecodeTimeout;
    if (ret < 0)
      return DecodeAbort;
    // Ends the abort raised by Flush as soon as another message arrives, unless the thread is
    // stopping.
    m_outputAbort = m_bStop.load();

    HandleMessage(message);
    // Gives up the reference from the queue. A handler that keeps, requeues or forwards a message
    // has to take its own with AddRef.
    message->Release();
  }
  return 0;
}

// Runs on the audio thread, called by DecodeFrame once the previous packet has been released.
void CDVDPlayerAudio::HandleMessage(CDVDMsg* message)
{
  switch (message->GetMessageType())
  {
    case CDVDMsg::DEMUXER_DATA:
    {
      auto* packet = static_cast<CDVDMsgDemuxerPacket*>(message);
      m_decode.Release();
      m_ended = false;
      DemuxPacket* data = packet->GetPacket();
      if (data == nullptr)
        break;
      // Keeps the packet alive after DecodeFrame releases the message, because m_decode.data
      // points into it.
      m_decode.message = static_cast<CDVDMsgDemuxerPacket*>(message->AddRef());
      m_decode.data = data->pData;
      m_decode.size = data->iSize;
      m_decode.dts = data->dts;
      // Added even without a timestamp, since Get needs the byte count of every packet.
      m_ptsInput.Add(data->iSize, data->dts);
      if (m_codec != nullptr)
      {
        const DemuxPacketTrim& trim = CDVDDemuxUtils::Trim(data);
        m_codec->TrimNextPacket(trim.skipStart, trim.skipEnd);
      }
      break;
    }
    case CDVDMsg::GENERAL_SYNCHRONIZE:
      // If the other participants have not arrived, the message goes back into the queue and this
      // thread can handle others in between.
      if (static_cast<CDVDMsgGeneralSynchronize*>(message)->Look(100, SYNC_BY_AUDIO))
        CLog::Log(LOGDEBUG, "CDVDPlayerAudio - CDVDMsg::GENERAL_SYNCHRONIZE");
      else
        m_messageQueue.Put(message->AddRef(), 1);
      break;
    case CDVDMsg::GENERAL_RESYNC:
    {
      auto* resync = static_cast<CDVDMsgGeneralResync*>(message);
      CLog::Log(LOGDEBUG, "CDVDPlayerAudio - CDVDMsg::GENERAL_RESYNC(%f, %d)", resync->m_timestamp,
                resync->m_clock ? 1 : 0);
      if (HasValue(resync->m_timestamp))
        m_audioClock = resync->m_timestamp;
      // Timestamps from before the resync must not overwrite the clock that was just set.
      m_ptsInput.Flush();
      m_dvdAudio.SetAudiblePts(m_audioClock);
      // When set, the next OutputPacket starts the player clock from its frame instead of
      // correcting towards it.
      m_takeClock = resync->m_clock;
      m_resyncing = true;
      m_error.Restart(100);
      break;
    }
    // Unlike a purge, this leaves the output's sound and the pending timestamps alone.
    case CDVDMsg::GENERAL_RESET_DECODER:
      if (m_codec != nullptr)
        m_codec->Reset();
      m_decode.Release();
      m_started = false;
      m_ended = false;
      break;
    case CDVDMsg::GENERAL_PURGE:
      m_dvdAudio.Flush();
      m_ptsInput.Flush();
      m_resyncing = true;
      m_stalled = true;
      m_started = false;
      m_ended = false;
      // After a purge, late sound is skipped again; holding the clock back for it is reserved for
      // a freshly opened stream.
      m_fromStart = false;
      if (m_codec != nullptr)
        m_codec->Reset();
      m_decode.Release();
      break;
    case CDVDMsg::PLAYER_STREAM_STARTED:
      if (m_started)
        m_parent.Put(new CDVDMsgInt(CDVDMsg::PLAYER_STREAM_STARTED, PlayerAudio), 0);
      break;
    case CDVDMsg::PLAYER_STATE_STAMP:
    {
      auto& state = static_cast<CDVDMsgType<CDVDPlayer::SPlayerState>*>(message)->m_value;
      double absolute = CDVDClock::AbsoluteTime(true);
      double clock = 0.0;
      if (m_clock != nullptr)
        clock = m_clock->PlayingTime(absolute, true);
      state.refreshedAt = absolute;
      // The cast cuts to whole milliseconds: a clock of 2.5 seconds with an offset of 0.5 seconds
      // is reported as 3000.
      state.playTime = state.displayTime = static_cast<double>(
          static_cast<int>((clock + state.timeOffset) * 1000.0 / TIME_BASE));
      state.reportingPlayer = PlayerAudio;
      m_parent.Put(message->AddRef(), 0);
      break;
    }
    case CDVDMsg::GENERAL_EOF:
      CLog::Log(LOGDEBUG, "CDVDPlayerAudio - CDVDMsg::GENERAL_EOF");
      // The next dry queue is then expected, and Process does not drain the output for it.
      m_ended = true;
      break;
    case CDVDMsg::GENERAL_DELAY:
      if (m_speed != 0)
      {
        const double delay = *static_cast<CDVDMsgDouble*>(message);
        CLog::Log(LOGDEBUG, "CDVDPlayerAudio - CDVDMsg::GENERAL_DELAY(%f)", delay);
        // The delay scales with speed: two seconds last two at 1000 and one at 2000. Speed 0 is
        // excluded above because of this division. Sleeping in short steps lets a stop request end
        // the wait.
        const double until = CDVDClock::AbsoluteTime(true) + delay * 1000.0 / std::abs(m_speed);
        while (!m_bStop && CDVDClock::AbsoluteTime(true) < until)
          Sleep(1);
      }
      break;
    case CDVDMsg::PLAYER_SETSPEED:
    {
      const int speed = *static_cast<CDVDMsgInt*>(message);
      // Caching holds a started stream at 0 again on every pass: only a
      // change of speed flushes, else the start's first frame, already in
      // the output, is thrown away with the position it is heard at.
      if (speed == m_speed)
        break;
      if (speed != 1000)
      {
        m_dvdAudio.Flush();
        m_dvdAudio.Pause();
        m_speed = speed;
      }
      else
      {
        m_dvdAudio.Resume();
        // Sound and clock may have drifted apart while not playing normally, so normal speed
        // begins with a new sync.
        m_resyncing = true;
        m_error.Restart(100);
        m_speed = speed;
      }
      break;
    }
    case CDVDMsg::AUDIO_SILENCE:
      m_silence = *static_cast<CDVDMsgBool*>(message);
      CLog::Log(LOGDEBUG, "CDVDPlayerAudio - CDVDMsg::AUDIO_SILENCE(%f, %d)", m_audioClock,
                m_silence ? 1 : 0);
      break;
    case CDVDMsg::GENERAL_CODEC_CHANGE:
    {
      auto* change = static_cast<CDVDMsgAudioCodecChange*>(message);
      CDVDAudioCodec* codec = change->m_codec;
      // Ownership passes to the player; left in place, the message's destructor would delete the
      // codec now in use.
      change->m_codec = nullptr;
      OpenStreamInternal(change->m_hints, codec);
      break;
    }
    default:
      break;
  }
}

// Turns the error (heard position minus clock) into a correction. Sound ahead by more than 10 ms
// gets filler, sound behind by more than 32 ms is skipped, and between the two the frame goes out
// unchanged.
CDVDPlayerAudio::SResyncPlan CDVDPlayerAudio::PlanResync(double error,
                                                         const DecodedAudioFrame& frame)
{
  SResyncPlan plan;
  if (error > 10000)
  {
    double duration = frame.duration;
    plan.pieceFrames = frame.frameCount;
    if (duration > 32000 && frame.sampleRate != 0)
    {
      // Long frames are split for finer filler: 64 ms at 48000 Hz becomes pieces of 1536 samples,
      // 32 ms each.
      plan.pieceFrames = static_cast<unsigned>(frame.sampleRate * 0.032);
      duration = plan.pieceFrames * TIME_BASE / frame.sampleRate;
    }
    // Rounded down and capped at 100 ms of filler per frame. With 21333 µs pieces, an error of
    // 60000 gives 2 and 300000 gives 4; zero pieces leaves the frame as it is.
    plan.pieces = duration > 0 ? static_cast<int>(std::min(error, 100000.0) / duration) : 0;
  }
  else if (error < -32000)
  {
    plan.skip = true;
  }
  return plan;
}

// Says how often to write the frame: 0, 1 or 2 times. The average is corrected by the duration
// dropped or added, so one measurement does not trigger it endlessly. For 32000 µs frames the
// limit is 21333: an average of 25000 duplicates once and becomes -7000.
int CDVDPlayerAudio::SkipDuplicateCount(double& averageError, double duration, bool& skippedLast)
{
  const double limit = std::max(duration * 2.0 / 3.0, 10000.0);
  if (averageError < -limit)
  {
    // Late sound loses at most every second frame: the first call sets the flag and plays, the
    // next clears it and drops.
    skippedLast = !skippedLast;
    if (skippedLast)
      return 1;
    averageError += duration;
    return 0;
  }
  if (averageError > limit)
  {
    averageError -= duration;
    return 2;
  }
  return 1;
}

// Controller for the resampler, with a proportional and an accumulated part around the reference
// speed. An average of 20000 µs at speed 1 gives 1.0 + 0.02 / 10 + 0.02 / 200 = 1.0021, starting
// from an empty integral.
double CDVDPlayerAudio::NextResampleRatio(double averageError, double& integral,
                                          double referenceSpeed)
{
  const double error = averageError / TIME_BASE;
  // Beyond one second the accumulated part is discarded; within 5 ms it is held, so small noise
  // does not wind it up.
  if (std::fabs(averageError) > 1000000)
    integral = 0.0;
  else if (std::fabs(averageError) > 5000)
    integral += error / 200.0;

  double proportional = 0.0;
  if (error != 0.0)
  {
    // Divides large errors by less: 0.1 seconds and more by 2, 0.005 seconds and less by 40.
    const double q = std::clamp(0.2 / std::fabs(error), 2.0, 40.0);
    proportional = error / q;
  }
  return 1.0 / referenceSpeed + proportional + integral;
}

// Returns true even for a skipped frame, so Process still marks the stream as started and measures
// the error afterwards.
bool CDVDPlayerAudio::OutputPacket(DecodedAudioFrame& frame)
{
  if (m_resyncing)
  {
    double absolute = 0.0;
    const double clock = m_clock != nullptr ? m_clock->PlayingTime(absolute, true) : 0.0;
    const double error = m_dvdAudio.AudiblePts() - clock;
    // Re-syncing works with filler and skips, so any earlier resampling correction is taken back
    // first.
    m_dvdAudio.SetPlaybackRatio(1.0);

    const SResyncPlan plan = PlanResync(error, frame);
    if (m_takeClock && m_clock != nullptr)
    {
      // The clock starts where this frame is heard: with the output's own
      // delay now that its stream exists, after whatever it still holds.
      m_takeClock = false;
      m_dvdAudio.SetAudiblePts(frame.pts);
      m_clock->MasterDiscontinuity(m_dvdAudio.AudiblePts(), CDVDClock::AbsoluteTime(true));
      m_dvdAudio.AddPacketsRenderer(frame);
    }
    else if (plan.skip && m_fromStart && m_syncType == SyncClock && m_clock != nullptr &&
             m_dvdAudio.HasAudiblePts())
    {
      // Nothing of the stream has settled yet: its sound is late only by
      // the output's start (a sink opened for it, a server waking up). The
      // clock waits for the sound instead of a skip cutting it off.
      m_clock->Discontinuity(m_dvdAudio.AudiblePts(), CDVDClock::AbsoluteTime(true));
      m_dvdAudio.AddPacketsRenderer(frame);
    }
    else if (plan.pieces > 0)
    {
      // Silent filler of the frame's format ahead of it; the frame itself
      // keeps its sound.
      DecodedAudioFrame filler = frame;
      filler.frameCount = plan.pieceFrames;
      filler.duration = frame.sampleRate != 0 ? plan.pieceFrames * TIME_BASE / frame.sampleRate
                                              : frame.duration;
      const uint32_t planes = std::clamp(frame.planes, 1u, 16u);
      const size_t planeBytes = static_cast<size_t>(plan.pieceFrames) * frame.frameSize / planes;
      // The filler's plane pointers lead into this member buffer, so it gets its final size before
      // they are set. 1536 frames of 8 bytes in 2 planes need 6144 bytes each.
      m_filler.assign(planeBytes * planes, 0);
      for (uint32_t i = 0; i < planes; ++i)
        filler.data[i] = m_filler.data() + i * planeBytes;
      CLog::Log(LOGNOTICE, "CDVDPlayerAudio::OutputPacket duplicate %d packets of duration %d",
                plan.pieces, static_cast<int>(filler.duration / 1000));
      for (int i = 0; i < plan.pieces; ++i)
        m_dvdAudio.AddPacketsRenderer(filler);
      m_dvdAudio.AddPacketsRenderer(frame);
    }
    else if (plan.skip)
    {
      // The position moves to the skipped frame although nothing is written, so the next error is
      // measured from there.
      m_dvdAudio.SetAudiblePts(frame.pts);
      CLog::Log(LOGNOTICE, "CDVDPlayerAudio::OutputPacket skipping a packets of duration %d",
                static_cast<int>(frame.duration / 1000));
    }
    else
    {
      m_dvdAudio.AddPacketsRenderer(frame);
    }
    return true;
  }

  switch (m_syncType)
  {
    case SyncSkipDup:
    {
      const int count = SkipDuplicateCount(m_averageError, frame.duration, m_skippedLast);
      if (count == 0)
        CLog::Log(LOGDEBUG, "CDVDPlayerAudio:: Dropping packet of %d ms",
                  static_cast<int>(frame.duration / 1000));
      else if (count == 2)
        CLog::Log(LOGDEBUG, "CDVDPlayerAudio:: Duplicating packet of %d ms",
                  static_cast<int>(frame.duration / 1000));
      for (int i = 0; i < count; ++i)
        m_dvdAudio.AddPacketsRenderer(frame);
      break;
    }
    case SyncResample:
      m_dvdAudio.SetPlaybackRatio(m_resampleRatio);
      m_dvdAudio.AddPacketsRenderer(frame);
      break;
    default:
      m_dvdAudio.AddPacketsRenderer(frame);
      break;
  }
  return true;
}

// Gathers the error of each frame over a window, then acts on the average: a large one starts a
// re-sync, a small one ends it, and what remains corrects the clock or the resampling ratio.
// Skip/duplicate has no step here, because OutputPacket reads m_averageError itself.
void CDVDPlayerAudio::HandleSyncError(double duration)
{
  double absolute = 0.0;
  const double clock = m_clock != nullptr ? m_clock->PlayingTime(absolute, true) : 0.0;
  const double error = m_dvdAudio.AudiblePts() - clock;

  // Both thresholds grow with long frames: 21 ms frames give 100000 and 50000, 80 ms frames give
  // 120000 and 80000.
  double t1 = std::max(100000.0, 1.5 * duration);
  const double t2 = std::max(50000.0, duration);

  // A single error this large restarts the window instead of entering the average, leaving
  // OutputPacket to correct further.
  if (m_resyncing && std::fabs(error) > t1)
  {
    m_error.Restart(100);
    m_integral = 0.0;
    m_resampleRatio = 0.0;
    return;
  }
  // Resampling corrects gradually, so it may carry twice the average error before a re-sync.
  if (m_syncType == SyncResample)
    t1 *= 2;

  m_error.lowest = m_error.count == 0 ? error : std::min(m_error.lowest, error);
  m_error.highest = m_error.count == 0 ? error : std::max(m_error.highest, error);
  m_error.sum += error;
  m_error.count += 1;
  const double window = m_resyncing ? 100.0 : 2000.0;
  if (!m_error.Expired())
    return;

  m_averageError = m_error.count != 0 ? m_error.sum / m_error.count : 0.0;
  // Must be read before Restart clears the extremes, as must the average above.
  const double spread = m_error.highest - m_error.lowest;
  m_error.Restart(window);

  if (std::fabs(m_averageError) > t1)
  {
    m_resyncing = true;
    m_error.Restart(100);
    m_integral = 0.0;
    m_resampleRatio = 0.0;
    CLog::Log(LOGDEBUG, "CDVDPlayerAudio::HandleSyncError - average error %f above threshold of %f",
              m_averageError, t1);
    return;
  }
  // While the output starts, the error moves as the engine and its sink
  // fill and as the re-sync inserts or skips: an average across such a move
  // describes neither side of it, and the re-sync would end on an error
  // that then stands until the next window. Such a window is measured again.
  if (m_resyncing && spread > SettledSpread && m_unsettledWindows < MaxUnsettledWindows)
  {
    ++m_unsettledWindows;
    CLog::Log(LOGDEBUG, "CDVDPlayerAudio::HandleSyncError - error moved by %f within the window",
              spread);
    return;
  }
  if (m_resyncing && std::fabs(m_averageError) < t2)
  {
    m_unsettledWindows = 0;
    m_resyncing = false;
    m_fromStart = false;
    // The first window after a re-sync is shorter than the usual 2000 ms, so a remaining error is
    // corrected sooner.
    m_error.Restart(1000);
    m_integral = 0.0;
    CLog::Log(LOGDEBUG, "CDVDPlayerAudio::HandleSyncError - average error %f below threshold of %f",
              m_averageError, t2);
  }

  if (m_syncType == SyncClock && m_clock != nullptr)
  {
    double adjust = m_averageError;
    double limit = 9999.999;
    double interval = 0.0;
    CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated();
    if (reference != nullptr && reference->RefreshRate(&interval) > 0 && interval > 0)
    {
      // The clock moves by whole display frames, rounded towards zero: with a 20 ms interval,
      // 47000 becomes 40000, -47000 becomes -40000 and 15000 becomes 0.
      const double step = interval * TIME_BASE;
      adjust = m_averageError > 0 ? std::floor(m_averageError / step) * step
                                  : std::ceil(m_averageError / step) * step;
      limit = step - 0.001;
    }
    m_clock->Reconcile(clock + adjust, absolute, limit, "CDVDPlayerAudio::HandleSyncError2");
  }
  else if (m_syncType == SyncResample)
  {
    CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated();
    // Without a reference clock, or with a speed that is not positive, 1.0 is used, since the
    // ratio divides by it.
    const double speed = reference != nullptr ? reference->SpeedFactor() : 1.0;
    m_resampleRatio = NextResampleRatio(m_averageError, m_integral, speed > 0 ? speed : 1.0);
  }
}

std::string CDVDPlayerAudio::FormatInfo(int level, double cacheSeconds, int bitrate, int syncType,
                                        double resampleRatio, float attenuation)
{
  std::ostringstream text;
  // Adds the output's buffer to the queue's level: level 50 with 2 seconds buffered gives 75. The
  // cap of 99 keeps it to two digits.
  const int fill = std::min(99, level + static_cast<int>(std::floor(cacheSeconds * 12.5 + 0.5)));
  text << "aq:" << std::setw(2) << fill << "%";
  text << std::fixed << std::setprecision(2) << ", Kb/s:" << bitrate / 1024.0;
  if (syncType == SyncResample)
    text << std::setprecision(5) << ", rr:" << 1.0 / resampleRatio;
  // A factor of 1.0 prints as 0.0 dB and 0.5 as -6.0 dB.
  text << std::setprecision(1) << ", att:" << 20.0 * std::log10(attenuation) << " dB";
  return text.str();
}

void CDVDPlayerAudio::UpdatePlayerInfo()
{
  m_bitstreamStats.UpdateRate();
  m_bitrate = m_bitstreamStats.CurrentRate();
  const std::string text = FormatInfo(m_messageQueue.FillLevel(), m_dvdAudio.BufferedSeconds(),
                                      GetAudioBitrate(), m_syncType, m_resampleRatio,
                                      m_dvdAudio.VolumeFactor());
  const double pts = m_dvdAudio.AudiblePts();
  const bool passthrough = m_codec != nullptr && m_codec->NeedPassthrough();
  // Everything is gathered before locking, so readers on other threads wait only for three
  // assignments.
  CScopedLock lock(m_infoSection);
  m_infoText = text;
  m_infoPts = pts;
  m_infoPassthrough = passthrough;
}
