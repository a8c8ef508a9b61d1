/*
 * Plays audio files in sequence, each as a StreamInfo that pairs a decoder with an engine stream.
 * Queueing a file decodes its first samples, prebuffers the engine stream and appends the record
 * to m_streams. The player thread feeds the listed streams, asks the owner early for the next item
 * and hands over by crossfade or by linked streams. A finished record waits in m_finishing until
 * the engine has drained it. Both lists change only under the exclusive m_streamsLock, and
 * callbacks raised while feeding are held back until that lock is released. Seeks and forced times
 * are recorded by the caller and applied on the player thread.
 */
#include "player/audioonly/PAPlayer.h"

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAE.h"
#include "audio/engine/IAEStream.h"
#include "audio/streams/AEAudioFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{

// Caps the fade when a file is opened over a playing one: with a setting of 5 s, OpenFile still
// fades for 2000 ms.
constexpr int MaxCrossfadeOnOpenMs = 2000;
constexpr int PrepareLeadMs = 5000;
constexpr unsigned int FastFadeMs = 80;
// Counted from the start of the fade, so the first 80 ms sleep in FadeOutStreams is part of it and
// about 920 ms remain for polling.
constexpr unsigned int FadeWaitLimitMs = 1000;
// Each refusal is a 200 ms wait inside the stream.
constexpr int MaxRefusedAdds = 5;

// Carries its own copy of the item but only a reference to the player, so the player must outlive
// the job. CloseFile waits on m_jobCounter for this reason.
class CQueueNextFileJob : public CJob
{
public:
  CQueueNextFileJob(const CFileItem& file, PAPlayer& player) : m_item(file), m_player(player) {}
  bool DoWork() override { return m_player.QueueNextFileEx(m_item, true, true); }

private:
  CFileItem m_item;
  PAPlayer& m_player;
};

bool IsBitstream(int format)
{
  // Relies on the enum keeping the encoded formats in one unbroken run; a PCM format inserted
  // between these two ends would be taken for a bitstream.
  return format >= AE_FMT_AAC && format <= AE_FMT_LPCM;
}

void SleepMs(unsigned int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int CrossfadeSettingMs()
{
  return CSettings::Get().GetInt(CSettings::SETTING_MUSICPLAYER_CROSSFADE) * 1000;
}

} // namespace

PAPlayer::PAPlayer(IPlayerCallback& callback) : CThread("PAPlayer"), m_callback(callback)
{
  m_jobEvent.Set();
}

PAPlayer::~PAPlayer()
{
  CloseFile();
}

// Frees the record only. The engine stream belongs to the engine and has to be given back with
// FreeStream before this call.
void PAPlayer::DestroyStream(StreamInfo* si)
{
  delete si;
}

int64_t PAPlayer::TrackDuration(const StreamInfo* si)
{
  // An end offset of 0 means the track runs to the end of its file. With a start of 60000 ms and
  // an end of 245000 ms the result is 185000; with no end offset, a 245000 ms file gives the same.
  if (si->m_endOffset)
    return si->m_endOffset - si->m_startOffset;
  ICodec* codec = const_cast<StreamInfo*>(si)->m_decoder.GetCodec();
  return (codec ? codec->m_TotalTime : 0) - si->m_startOffset;
}

void PAPlayer::FadeInStreams()
{
  CScopedSharedLock lock(m_streamsLock);
  for (StreamInfo* si : m_streams)
  {
    if (si->m_stream && !si->m_fadeOutTriggered)
    {
      si->m_stream->Resume();
      si->m_stream->StartFade(0.0f, 1.0f, FastFadeMs);
    }
  }
}

// With close set, the three triggers make ProcessStreamList retire each stream once its fade is
// over, without asking the owner for a next item. Without close, the streams are paused after the
// fade and keep their place. The pause happens only when wait is set too, since the early return
// comes first.
void PAPlayer::FadeOutStreams(bool wait, bool close)
{
  m_streamsLock.LockShared();
  for (StreamInfo* si : m_streams)
  {
    if (si->m_stream)
      si->m_stream->StartFade(1.0f, 0.0f, FastFadeMs);
    if (close)
    {
      si->m_prepareTriggered = true;
      si->m_playNextTriggered = true;
      si->m_fadeOutTriggered = true;
    }
  }
  if (!wait)
  {
    m_streamsLock.UnlockShared();
    return;
  }

  const unsigned int start = VrinThreads::SystemClockMillis();
  // The lock is let go during every sleep: the player thread needs it exclusively to go on feeding
  // the streams while they fade.
  m_streamsLock.UnlockShared();
  if (CThread::GetCurrentThread() == this)
    Sleep(FastFadeMs);
  else
    SleepMs(FastFadeMs);
  m_streamsLock.LockShared();

  IAE* engine = CAEEngineAccess::GetEngine();
  if (engine && !engine->IsSuspended())
  {
    while (VrinThreads::SystemClockMillis() - start < FadeWaitLimitMs)
    {
      const bool fading = std::any_of(m_streams.begin(), m_streams.end(), [](StreamInfo* si) {
        return si->m_stream && si->m_stream->IsFadeRunning();
      });
      if (!fading)
        break;
      m_streamsLock.UnlockShared();
      SleepMs(1);
      m_streamsLock.LockShared();
    }
  }
  if (!close)
  {
    for (StreamInfo* si : m_streams)
    {
      if (si->m_stream)
        si->m_stream->Pause();
    }
  }
  m_streamsLock.UnlockShared();
}

// With fade set, nothing is freed here: the streams stay listed with their triggers set and the
// player thread retires them as their fades end. Without it, both lists are emptied at once. In
// either case no stream is current afterwards, so the next one not yet started can take that role.
void PAPlayer::CloseAllStreams(bool fade)
{
  if (fade)
    FadeOutStreams(false, true);
  // The player thread reads the current stream under the shared lock: it
  // is let go in the same hold that frees the streams.
  CExclusiveLock lock(m_streamsLock);
  if (!fade)
  {
    IAE* engine = CAEEngineAccess::GetEngine();
    for (StreamList* list : {&m_streams, &m_finishing})
    {
      for (StreamInfo* si : *list)
      {
        if (si->m_stream && engine)
          engine->FreeStream(si->m_stream);
        si->m_stream = nullptr;
        DestroyStream(si);
      }
      list->clear();
    }
  }
  m_currentStream = nullptr;
}

bool PAPlayer::OpenFile(const CFileItem& file, const CPlayerStartOptions& /*options*/)
{
  m_defaultCrossfadeMS = CrossfadeSettingMs();

  size_t count;
  {
    CScopedSharedLock lock(m_streamsLock);
    count = m_streams.size();
  }
  // Only a single playing stream with crossfade enabled can be faded into the new file. In the
  // other cases the old streams are closed and the thread stopped first; a paused player skips the
  // fade, as its streams are already silent.
  if (count > 1 || !m_defaultCrossfadeMS || m_isPaused)
  {
    CloseAllStreams(!m_isPaused);
    StopThread();
    m_isPaused = false;
  }

  IAE* engine = CAEEngineAccess::GetEngine();
  // A running engine lets the file be prepared right here, so failure reaches the caller.
  // Otherwise the work goes to a job, and true only means that the job was accepted.
  if (engine && !engine->IsSuspended())
  {
    if (!QueueNextFileEx(file, false, false))
      return false;
  }
  else if (!QueueNextFile(file))
    return false;
  // What the queue said it had no more of came before this file.
  m_isFinished = false;
  m_sourceFailed = false;

  {
    CScopedSharedLock lock(m_streamsLock);
    // Two streams mean the new file joined one that is still playing. Setting the takeover frame
    // to the frames already sent makes the older one start its fade on the next pass, and the
    // prepare trigger keeps it from requesting another item.
    if (m_streams.size() == 2)
    {
      m_upcomingCrossfadeMS = std::min(m_defaultCrossfadeMS, MaxCrossfadeOnOpenMs);
      StreamInfo* older = m_streams.front();
      older->m_playNextAtFrame = older->m_framesSent;
      older->m_prepareTriggered = true;
    }
  }

  // A zero wait only asks whether the thread has ended. A live thread goes on and picks up the new
  // stream from the list; an ended one is created again.
  if (WaitForThreadExit(0))
  {
    m_bStop = false;
    Create();
  }
  m_isPlaying = true;
  m_startEvent.Set();
  return true;
}

// Settles the crossfade before the stream is prepared, because the start volume, the prepare frame
// and the linking in PrepareStream all depend on it. It ends up 0 for CD audio, when nothing is
// playing to fade from, and for consecutive tracks of one album unless the setting asks for fades
// there too.
void PAPlayer::SetCrossfadeForItem(const CFileItem& file)
{
  if (PathUtils::IsCDDA(file.GetPath()))
  {
    m_upcomingCrossfadeMS = 0;
    return;
  }
  m_defaultCrossfadeMS = m_upcomingCrossfadeMS = CrossfadeSettingMs();
  if (!m_upcomingCrossfadeMS)
    return;
  {
    CScopedSharedLock lock(m_streamsLock);
    if (m_streams.empty())
    {
      m_upcomingCrossfadeMS = 0;
      return;
    }
  }
  PlayerMusicTag tag;
  if (!GetServices<AudioOnlyServices>()->musicTag(file, tag))
    return;
  if (CSettings::Get().GetBool(CSettings::SETTING_MUSICPLAYER_CROSSFADEALBUMTRACKS))
    return;
  if (!m_currentHasTag || m_currentTag.album.empty() || m_currentTag.album != tag.album)
    return;
  // The upper 16 bits must agree before the whole numbers are compared, so 0x10003 followed by
  // 0x10004 counts as consecutive, while 0x10003 followed by 0x20004 does not.
  if ((m_currentTag.trackNumber >> 16) != (tag.trackNumber >> 16))
    return;
  if (tag.trackNumber != m_currentTag.trackNumber + 1)
    return;
  m_upcomingCrossfadeMS = 0;
}

bool PAPlayer::QueueNextFileEx(const CFileItem& file, bool fadeIn, bool job)
{
  PlayerMusicTag newTag;
  const bool newHasTag = GetServices<AudioOnlyServices>()->musicTag(file, newTag);
  const std::string newUrl = newHasTag && !newTag.url.empty() ? newTag.url : file.GetPath();
  const std::string currentUrl = m_currentHasTag && !m_currentTag.url.empty()
                                     ? m_currentTag.url
                                     : m_currentFile.GetPath();

  // The next item is the adjoining piece of the same file, so the open decoder can simply run on.
  // For example, a current end offset of 13500 and a new start offset of 13500 both stand for
  // 180000 ms. No stream is created; ProcessStream swaps in the new offsets when it reaches the
  // end. A start offset of 0 is excluded because it equals an unset end offset.
  if (m_currentStream && m_currentStream->m_prepareTriggered && newUrl == currentUrl &&
      file.m_startOffset != 0 && file.m_startOffset == m_currentFile.m_endOffset)
  {
    m_continueStream = true;
    m_upcomingCrossfadeMS = 0;
    m_currentFile = file;
    m_currentHasTag = newHasTag;
    m_currentTag = newTag;
    return true;
  }
  m_continueStream = false;

  // Always yields false, so each failure path can return it directly. A direct open asks the owner
  // for another item, while a job reports the item as failed.
  auto fail = [&] {
    if (!job)
    {
      m_callback.OnQueueNextItem();
      return false;
    }
    // Queued while another song plays: that one plays on, and the owner
    // passes over this one (no start, so no play is counted for it).
    const std::string message = CDVDInputStream::SourceFailedMessage(file.GetPath(), 16047);
    CLog::Log(LOGWARNING, "PAPlayer: playback failed: %s", message.c_str());
    GetServices<AudioOnlyServices>()->queueToast(
        GetServices<LocalizedStringServices>()->getLocalizedString(16026), message);
    m_callback.OnQueueNextItemFailed();
    return false;
  };

  auto* si = new StreamInfo();
  // Item offsets count 75ths of a second: 4500 becomes 4500 * 1000 / 75 = 60000 ms. The cast comes
  // first so that the product is formed in 64 bits.
  if (!si->m_decoder.Create(file, static_cast<int64_t>(file.m_startOffset) * 1000 / 75))
  {
    CLog::Log(LOGWARNING, "PAPlayer::QueueNextFileEx - Failed to create the decoder");
    DestroyStream(si);
    return fail();
  }

  si->m_decoder.SetCanPlay(true);
  // The format is only asked for once samples exist, so the file is read until the first ones
  // arrive. A file that ends or fails before that counts as unplayable.
  while (si->m_decoder.GetDataSize() == 0)
  {
    const int status = si->m_decoder.GetStatus();
    if (status == STATUS_ENDED || status == STATUS_NO_FILE || si->m_decoder.ReadSamples() == -1)
    {
      CLog::Log(LOGINFO, "PAPlayer::QueueNextFileEx - Error reading samples");
      DestroyStream(si);
      return fail();
    }
    SleepMs(1);
  }

  SetCrossfadeForItem(file);

  si->m_decoder.GetDataFormat(&si->m_channelInfo, &si->m_sampleRate, &si->m_encodedSampleRate,
                              &si->m_dataFormat);
  si->m_startOffset = static_cast<int64_t>(file.m_startOffset) * 1000 / 75;
  si->m_endOffset = static_cast<int64_t>(file.m_endOffset) * 1000 / 75;
  si->m_path = file.GetPath();
  si->m_bytesPerSample = FormatBits(static_cast<AEDataFormat>(si->m_dataFormat)) / 8;
  si->m_bytesPerFrame = si->m_bytesPerSample * si->m_channelInfo.Count();
  // A stream that will be crossfaded in starts silent, and ProcessStream raises it with a fade
  // from 0 to 1.
  si->m_volume = fadeIn && m_upcomingCrossfadeMS ? 0.0f : 1.0f;

  PlacePrepareFrame(si, PathUtils::IsCDDA(file.GetPath()));

  // An encoded format on either side rules out overlapping the two streams, so the prepared record
  // is dropped. Clearing the trigger and the prepare frame makes the current stream ask for the
  // next item again, but only at its end, where m_waitOnDrain has it drained first. False is
  // returned without a failure callback, since the item itself is not at fault.
  if (m_currentStream &&
      (IsBitstream(m_currentStream->m_dataFormat) || IsBitstream(si->m_dataFormat)))
  {
    m_currentStream->m_prepareTriggered = false;
    m_currentStream->m_waitOnDrain = true;
    m_currentStream->m_prepareNextAtFrame = 0;
    DestroyStream(si);
    return false;
  }

  si->m_prepareTriggered = false;
  si->m_playNextAtFrame = 0;
  si->m_playNextTriggered = false;
  if (!PrepareStream(si))
  {
    CLog::Log(LOGINFO, "PAPlayer::QueueNextFileEx - Error preparing stream");
    DestroyStream(si);
    return fail();
  }

  {
    // The new record becomes visible to the player thread only now, fully prepared. The takeover
    // frame of the current stream is set in the same hold, so no pass sees one without the other.
    CExclusiveLock lock(m_streamsLock);
    m_streams.push_back(si);
    if (m_currentStream)
      PlaceTakeoverFrame(m_currentStream, m_upcomingCrossfadeMS);
    m_currentFile = file;
    m_currentHasTag = newHasTag;
    m_currentTag = newTag;
  }
  return true;
}

void PAPlayer::PlacePrepareFrame(StreamInfo* si, bool cdda) const
{
  // A disc reads one track at a time: its next one is opened at the end.
  si->m_prepareNextAtFrame = 0;
  if (cdda)
    return;
  // The next track is opened while this one plays, so that the engine has
  // it ready when this one drains: a track shorter than the lead asks for
  // it at once, else its end would be the first chance and the join a gap.
  const int64_t lead = std::max<int64_t>(0,
                                         TrackDuration(si) - m_defaultCrossfadeMS - PrepareLeadMs);
  // The minimum is 1 because 0 means that no early request is made. A 200000 ms track with a 3000
  // ms crossfade has a lead of 192000 ms, which at 44100 Hz is frame 8467200. A 4000 ms track has
  // a lead of 0 and asks at frame 1.
  si->m_prepareNextAtFrame = std::max(
      1,
      static_cast<int>(static_cast<float>(lead) * static_cast<float>(si->m_sampleRate) / 1000.0f));
}

// Without a crossfade or an end offset the frame is left alone, and the decoder's own end finishes
// the track. At 48000 Hz, a 180000 ms track with a 4000 ms crossfade hands over at frame 8448000.
// A 3000 ms track with a 5000 ms crossfade is too short for the full fade and hands over halfway,
// at frame 72000.
void PAPlayer::PlaceTakeoverFrame(StreamInfo* si, int crossFadeMs)
{
  if (crossFadeMs == 0 && si->m_endOffset == 0)
    return;
  const int64_t duration = TrackDuration(si);
  const float rate = static_cast<float>(si->m_sampleRate) / 1000.0f;
  if (duration >= crossFadeMs)
    si->m_playNextAtFrame = static_cast<int>(static_cast<float>(duration - crossFadeMs) * rate);
  else
    si->m_playNextAtFrame = static_cast<int>(static_cast<float>(duration) / 2.0f * rate);
}

// Creates the engine stream paused and fills it before anything is heard. The source ending during
// the fill is no error: a very short track may never fill the buffer and still counts as ready.
bool PAPlayer::PrepareStream(StreamInfo* si)
{
  if (si->m_stream)
    return true;
  IAE* engine = CAEEngineAccess::GetEngine();
  if (engine)
    si->m_stream = engine->MakeStream(static_cast<AEDataFormat>(si->m_dataFormat), si->m_sampleRate,
                                      si->m_encodedSampleRate, si->m_channelInfo, AESTREAM_PAUSED);
  if (!si->m_stream)
  {
    CLog::Log(LOGDEBUG, "PAPlayer::PrepareStream - Failed to get IAEStream");
    return false;
  }
  si->m_stream->SetVolume(si->m_volume);
  si->m_stream->SetReplayGainFactor(si->m_decoder.GetReplayGain());

  {
    CScopedSharedLock lock(m_streamsLock);
    // With no crossfade the playing stream is told which one follows it. ProcessStream then does
    // not resume a slaved stream itself.
    if (m_currentStream && m_currentStream->m_stream && !m_upcomingCrossfadeMS)
    {
      si->m_isSlaved = true;
      m_currentStream->m_stream->SetFollowStream(si->m_stream);
    }
  }

  while (si->m_stream->IsBuffering())
  {
    const int status = si->m_decoder.GetStatus();
    if (status == STATUS_ENDED || status == STATUS_NO_FILE || si->m_decoder.ReadSamples() == -1)
    {
      CLog::Log(LOGINFO, "PAPlayer::PrepareStream - Stream Finished");
      break;
    }
    if (!QueueData(si))
      break;
    SleepMs(1);
  }
  CLog::Log(LOGINFO, "PAPlayer::PrepareStream - Ready");
  return true;
}

bool PAPlayer::QueueNextFile(const CFileItem& file)
{
  {
    CExclusiveLock lock(m_streamsLock);
    // Counted before the job is added, because a worker may finish it before AddJob returns;
    // counting later could leave the counter above zero for good.
    ++m_jobCounter;
    m_jobEvent.Reset();
  }
  auto* job = new CQueueNextFileJob(file, *this);
  if (CJobManager::GetInstance().AddJob(job, this, JobPriority::Normal) == 0)
  {
    // A stopped manager leaves the job with us and will never report it.
    delete job;
    // Called by hand to take back the count made above, or CloseFile would wait for a job that
    // never ran.
    OnJobComplete(0, false, nullptr);
    return false;
  }
  return true;
}

void PAPlayer::OnJobComplete(unsigned int /*jobID*/, bool /*success*/, CJob* /*job*/)
{
  CExclusiveLock lock(m_streamsLock);
  if (m_jobCounter > 0)
    --m_jobCounter;
  // The event is set only when the last job is done, so several queued jobs are waited for
  // together.
  if (m_jobCounter == 0)
    m_jobEvent.Set();
}

void PAPlayer::OnNothingToQueueNotify()
{
  m_isFinished = true;
}

// Frees the streams, ends the thread and then waits for queued jobs, which still refer to this
// player. A paused player skips the fade. The wait wakes at least every 100 ms, so that a job
// manager stopped in the meantime is noticed.
void PAPlayer::CloseFile(bool reopen)
{
  IAE* engine = CAEEngineAccess::GetEngine();
  if (reopen && engine)
    engine->KeepConfiguration(3000);
  if (!m_isPaused)
    FadeOutStreams(true, true);
  CloseAllStreams(false);
  StopThread();
  for (;;)
  {
    {
      CScopedSharedLock lock(m_streamsLock);
      if (m_jobCounter == 0)
        break;
    }
    // A stopped manager dropped our queued jobs without reporting them.
    if (CJobManager::GetInstance().IsStopped())
      break;
    m_jobEvent.WaitMSec(100);
  }
}

void PAPlayer::Process()
{
  if (!m_startEvent.WaitMSec(100))
  {
    CLog::Log(LOGDEBUG, "PAPlayer::Process - Failed to receive start event");
    return;
  }
  CLog::Log(LOGDEBUG, "PAPlayer::Process - Playback started");

  while (m_isPlaying && !m_bStop)
  {
    // The flag is taken and cleared in one step, so a change made during the callback is reported
    // on the next round instead of being lost.
    if (m_signalSpeedChange.exchange(false))
      m_callback.OnPlayBackSpeedChanged(m_playbackSpeed);

    double freeBufferTime = 0.0;
    ProcessStreams(freeBufferTime);
    // Less than 10 ms of room means the engine is well filled, so the loop rests. A buffering
    // stream reports 1.0 and is fed again without a pause.
    if (freeBufferTime < 0.01)
      Sleep(10);

    {
      CScopedSharedLock lock(m_streamsLock);
      // Both requests are consumed even if no stream is current, so an old value cannot later be
      // applied to another track. -1 stands for no request.
      const int64_t forcedTime = m_newForcedPlayerTime.exchange(-1);
      const int64_t forcedTotal = m_newForcedTotalTime.exchange(-1);
      if (m_currentStream && m_currentStream->m_sampleRate)
      {
        StreamInfo* si = m_currentStream;
        const double delay = si->m_stream ? si->m_stream->GetDelay() : 0.0;
        if (forcedTime != -1)
          si->m_framesSent = static_cast<int>(forcedTime / 1000 * si->m_sampleRate +
                                              delay * si->m_sampleRate);
        if (forcedTotal != -1 && si->m_decoder.GetCodec())
        {
          si->m_decoder.GetCodec()->m_TotalTime = forcedTotal;
          RefreshPlayerInfo();
        }
        // What is heard lags behind what was sent: 480000 frames at 48000 Hz with a delay of 0.2 s
        // give 9800 ms.
        m_playerGUIData.time = static_cast<int64_t>(
            (static_cast<double>(si->m_framesSent) / si->m_sampleRate - delay) * 1000.0);
      }
    }
  }

  if (m_sourceFailed)
  {
    const std::string message = CDVDInputStream::SourceFailedMessage(m_failedPath, 16046);
    CLog::Log(LOGWARNING, "PAPlayer: playback failed: %s", message.c_str());
    GetServices<AudioOnlyServices>()->queueToast(
        GetServices<LocalizedStringServices>()->getLocalizedString(16026), message);
    m_callback.OnPlayBackStopped();
  }
  else if (m_isFinished && !m_bStop)
    m_callback.OnPlayBackEnded();
  else
    m_callback.OnPlayBackStopped();
}

bool PAPlayer::ProcessStreams(double& freeBufferTime)
{
  {
    CScopedSharedLock lock(m_streamsLock);
    // Playback ends only when the owner has nothing more and the engine has played out the last
    // retired stream. The 1.0 keeps Process from sleeping before it leaves its loop.
    if (m_isFinished && m_streams.empty() && m_finishing.empty())
    {
      m_isPlaying = false;
      freeBufferTime = 1.0;
      return false;
    }
  }
  {
    CExclusiveLock lock(m_streamsLock);
    IAE* engine = CAEEngineAccess::GetEngine();
    for (auto it = m_finishing.begin(); it != m_finishing.end();)
    {
      StreamInfo* si = *it;
      if (si->m_stream && !si->m_stream->IsDrained())
      {
        ++it;
        continue;
      }
      it = m_finishing.erase(it);
      if (si->m_stream && engine)
        engine->FreeStream(si->m_stream);
      si->m_stream = nullptr;
      DestroyStream(si);
      CLog::Log(LOGDEBUG, "PAPlayer::ProcessStreams - Stream Freed");
    }
  }

  // The callbacks of the pass are made once the lock is released: the
  // owner's answer (queueing the next file) takes it again.
  m_pendingCallbacks.clear();
  {
    CExclusiveLock lock(m_streamsLock);
    ProcessStreamList(freeBufferTime);
  }
  for (auto callback : m_pendingCallbacks)
    (m_callback.*callback)();
  return true;
}

// Runs with the lock held exclusively. It picks the current stream, feeds each one, raises the
// prepare and takeover steps by frames sent, and retires at most one stream per pass.
void PAPlayer::ProcessStreamList(double& freeBufferTime)
{
  for (auto it = m_streams.begin(); it != m_streams.end(); ++it)
  {
    StreamInfo* si = *it;
    if (!m_currentStream && !si->m_started)
    {
      m_currentStream = si;
      RefreshPlayerInfo();
    }

    bool finished = false;
    // After the takeover a stream is fed only while its fade lasts; without a crossfade it is
    // retired on the next pass.
    if (si->m_playNextTriggered && si->m_stream && !si->m_stream->IsFadeRunning())
      finished = true;
    else if (!ProcessStream(si, freeBufferTime))
      finished = true;

    if (!finished)
    {
      if (!si->m_started)
        continue;
      if (si->m_prepareNextAtFrame > 0 && !si->m_prepareTriggered &&
          si->m_framesSent >= si->m_prepareNextAtFrame)
      {
        si->m_prepareTriggered = true;
        m_pendingCallbacks.push_back(&IPlayerCallback::OnQueueNextItem);
      }
      if (si->m_playNextAtFrame > 0 && !si->m_playNextTriggered && !m_continueStream &&
          si->m_framesSent >= si->m_playNextAtFrame)
      {
        if (!si->m_prepareTriggered)
        {
          si->m_prepareTriggered = true;
          m_pendingCallbacks.push_back(&IPlayerCallback::OnQueueNextItem);
        }
        if (!m_isFinished)
        {
          if (m_upcomingCrossfadeMS)
          {
            si->m_stream->StartFade(1.0f, 0.0f, static_cast<unsigned int>(m_upcomingCrossfadeMS));
            si->m_fadeOutTriggered = true;
          }
          // With no current stream, the next one in the list is picked up later in this same loop,
          // so both play during the crossfade. If the owner has nothing more, the stream stays
          // current until it is retired.
          m_currentStream = nullptr;
        }
        si->m_playNextTriggered = true;
      }
      continue;
    }

    // A song whose source failed did not end: the play stops there (a
    // playlist does not move on to wait on the source again) and says so.
    if (si->m_decoder.SourceFailed() && !m_bStop)
    {
      m_failedPath = si->m_path;
      m_sourceFailed = true;
      m_isPlaying = false;
      si->m_prepareTriggered = true;
    }
    if (!si->m_prepareTriggered)
    {
      if (si->m_waitOnDrain && si->m_stream)
      {
        si->m_stream->Drain(true);
        si->m_waitOnDrain = false;
      }
      si->m_prepareTriggered = true;
      m_pendingCallbacks.push_back(&IPlayerCallback::OnQueueNextItem);
    }
    // The iterator now points behind the removed entry, so the loop has to end here: its increment
    // would skip a stream or run past the end of the list.
    it = m_streams.erase(it);
    if (si == m_currentStream)
    {
      m_currentStream = it != m_streams.end() ? *it : nullptr;
      if (m_currentStream)
        RefreshPlayerInfo();
    }
    si->m_decoder.Destroy();
    if (si->m_stream)
      si->m_stream->Drain(false);
    m_finishing.push_back(si);
    break;
  }
}

// Starts, seeks and feeds one stream; false means it is over and should be retired. A prepared
// stream that is not yet current is only topped up.
bool PAPlayer::ProcessStream(StreamInfo* si, double& freeBufferTime)
{
  if (si == m_currentStream && !si->m_started)
  {
    si->m_started = true;
    if (si->m_stream && !si->m_isSlaved)
      si->m_stream->Resume();
    if (si->m_stream)
      si->m_stream->StartFade(0.0f, 1.0f, static_cast<unsigned int>(m_upcomingCrossfadeMS));
    m_pendingCallbacks.push_back(&IPlayerCallback::OnPlayBackStarted);
  }

  if (!si->m_started && si->m_stream && si->m_stream->GetSpace() == 0)
    return true;

  if (!si->m_playNextTriggered &&
      ((m_playbackSpeed != 1 && si->m_framesSent >= si->m_seekNextAtFrame) ||
       si->m_seekFrame != -1))
  {
    int64_t time;
    const int rate = static_cast<int>(si->m_sampleRate);
    if (si->m_seekFrame != -1)
    {
      time = static_cast<int64_t>(si->m_seekFrame) * 1000 / rate;
      // The seek frame counts from the start of the file, m_framesSent from the start of the
      // track. For a track starting at 60000 ms, a seek to 10000 ms at 48000 Hz has seek frame
      // 3360000, so the decoder goes to 70000 ms and 480000 frames count as sent.
      si->m_framesSent = static_cast<int>(si->m_seekFrame - si->m_startOffset * rate / 1000);
      si->m_seekFrame = -1;
      m_playerGUIData.time = time;
      si->m_seekNextAtFrame = 0;
    }
    else
    {
      // Other speeds play short pieces with jumps between them. At speed 4 and 44100 Hz the
      // position jumps 132300 frames, then 22050 frames play before the next jump. A negative
      // speed jumps backwards, and reaching the track start returns to normal speed.
      si->m_framesSent += rate * (m_playbackSpeed - 1);
      si->m_seekNextAtFrame = si->m_framesSent + rate / 2;
      time = static_cast<int64_t>(si->m_framesSent) * 1000 / rate + si->m_startOffset;
    }
    if (time < si->m_startOffset || si->m_framesSent < 0)
    {
      time = si->m_startOffset;
      si->m_framesSent = 0;
      si->m_seekNextAtFrame = 0;
      SetSpeed(1);
    }
    si->m_decoder.Seek(time);
  }

  // "Ended" comes while the ring still holds the last samples (less than a
  // block); the track is over only when they were handed on too.
  const int status = si->m_decoder.GetStatus();
  const bool drained = status == STATUS_ENDED && si->m_decoder.GetDataSize() == 0;
  if (drained || status == STATUS_NO_FILE ||
      (status != STATUS_ENDED && si->m_decoder.ReadSamples() == -1) ||
      (si->m_endOffset && si->m_framesSent / static_cast<int>(si->m_sampleRate) >=
                              (si->m_endOffset - si->m_startOffset) / 1000))
  {
    // The adjoining piece of the same file follows, so the decoder is not touched. Only the
    // offsets, frame count and triggers start afresh, and the owner is told of a new start.
    if (si == m_currentStream && m_continueStream)
    {
      si->m_startOffset = static_cast<int64_t>(m_currentFile.m_startOffset) * 1000 / 75;
      si->m_endOffset = static_cast<int64_t>(m_currentFile.m_endOffset) * 1000 / 75;
      si->m_framesSent = 0;
      PlacePrepareFrame(si, false);
      si->m_prepareTriggered = false;
      si->m_playNextAtFrame = 0;
      si->m_playNextTriggered = false;
      si->m_seekNextAtFrame = 0;
      PlaceTakeoverFrame(si, m_upcomingCrossfadeMS);
      RefreshPlayerInfo();
      m_pendingCallbacks.push_back(&IPlayerCallback::OnPlayBackStarted);
      m_continueStream = false;
    }
    else
    {
      CLog::Log(LOGINFO, "PAPlayer::ProcessStream - Stream Finished");
      return false;
    }
  }

  if (!QueueData(si))
    return false;

  if (si->m_started && si->m_stream)
  {
    if (si->m_stream->IsBuffering())
      freeBufferTime = 1.0;
    else
      freeBufferTime = std::max(freeBufferTime, static_cast<double>(si->m_stream->GetSpace()) /
                                                    si->m_bytesPerSample / si->m_sampleRate);
  }
  return true;
}

// Moves as much as both the stream's room and the decoder's store allow. Having nothing to move is
// success; false is kept for a missing stream or a decoder that yields no data.
bool PAPlayer::QueueData(StreamInfo* si)
{
  if (!si->m_stream)
    return false;
  const unsigned int channels = std::max(1u, si->m_channelInfo.Count());
  unsigned int samples = std::min(si->m_stream->GetSpace() / si->m_bytesPerSample,
                                  si->m_decoder.GetDataSize());
  // Samples are counted over all channels, so an incomplete frame is left for later: room for 1025
  // stereo samples moves 1024, which is 512 frames.
  samples -= samples % channels;
  if (!samples)
    return true;
  void* data = si->m_decoder.GetData(samples);
  if (!data)
  {
    CLog::Log(LOGERROR, "PAPlayer::QueueData - Failed to get data from the decoder");
    return false;
  }
  // The samples have left the decoder: what the stream does not take at once
  // is offered again, or it would be missing from the track.
  const uint8_t* planes[1] = {static_cast<const uint8_t*>(data)};
  const unsigned int frames = samples / channels;
  unsigned int added = 0;
  for (int refused = 0; added < frames && refused < MaxRefusedAdds;)
  {
    const unsigned int taken = si->m_stream->AddData(planes, added, frames - added, 0.0);
    added += taken;
    // Progress resets the count, so only refusals in a row give up. If 300 of 512 frames are
    // taken, the next call offers 212 from offset 300.
    refused = taken ? 0 : refused + 1;
  }
  if (added < frames)
    CLog::Log(LOGERROR, "PAPlayer::QueueData - the stream refused %u frames", frames - added);
  // Only frames the stream accepted are counted, since the position and the takeover points are
  // derived from this number.
  si->m_framesSent += static_cast<int>(added);
  ICodec* codec = si->m_decoder.GetCodec();
  m_playerGUIData.cacheLevel = codec ? codec->GetCacheLevel() : 0;
  return true;
}

void PAPlayer::Pause()
{
  if (m_isPaused)
  {
    m_isPaused = false;
    FadeInStreams();
    m_callback.OnPlayBackResumed();
  }
  else
  {
    m_isPaused = true;
    FadeOutStreams(true, false);
    m_callback.OnPlayBackPaused();
  }
}

void PAPlayer::SetSpeed(int speed)
{
  m_playbackSpeed = speed;
  m_signalSpeedChange = true;
}

bool PAPlayer::CanSeek()
{
  return m_playerGUIData.canSeek;
}

// Only records the target, relative to the track start; the decoder is moved by the player thread
// in ProcessStream. Fast play returns to normal speed first.
void PAPlayer::SeekTime(int64_t ms)
{
  if (!CanSeek())
    return;
  CScopedSharedLock lock(m_streamsLock);
  if (!m_currentStream)
    return;
  const int64_t old = GetTime();
  if (m_playbackSpeed != 1)
    SetSpeed(1);
  m_currentStream->m_seekFrame = static_cast<int>(
      static_cast<float>(m_currentStream->m_startOffset + ms) *
      static_cast<float>(m_currentStream->m_sampleRate) / 1000.0f);
  m_callback.OnPlayBackSeek(static_cast<int>(ms), static_cast<int>(ms - old));
}

void PAPlayer::Seek(bool forward, bool largeStep, bool /*chapterOverride*/)
{
  if (!CanSeek())
    return;
  const CAdvancedSettings& a = CAdvancedSettings::GetInstance();
  int64_t target;
  // Fixed time steps are used only when the track is longer than twice the big forward step: with
  // 60 s that is above 120000 ms. Shorter tracks move by percent, so 25 percent plus 10 in a
  // 100000 ms track leads to 35000 ms. Steps are added in both directions, so backward ones have
  // to be negative.
  if (a.audioUseTimeSeeking && GetTotalTime() > 2000LL * a.audioTimeSeekForwardBig)
  {
    const int step = largeStep ? (forward ? a.audioTimeSeekForwardBig : a.audioTimeSeekBackwardBig)
                               : (forward ? a.audioTimeSeekForward : a.audioTimeSeekBackward);
    target = GetTime() + static_cast<int64_t>(step) * 1000;
  }
  else
  {
    const int percent = largeStep
                            ? (forward ? a.audioPercentSeekForwardBig
                                       : a.audioPercentSeekBackwardBig)
                            : (forward ? a.audioPercentSeekForward : a.audioPercentSeekBackward);
    target = static_cast<int64_t>(static_cast<float>(GetTotalTime()) *
                                  (GetPercentage() + static_cast<float>(percent)) / 100.0f);
  }
  SeekTime(target);
}

void PAPlayer::SeekPercentage(float percent)
{
  percent = std::clamp(percent, 0.0f, 100.0f);
  SeekTime(static_cast<int64_t>(static_cast<float>(GetTotalTime()) * percent * 0.01f));
}

float PAPlayer::GetPercentage()
{
  const int64_t total = GetTotalTime();
  if (total <= 0)
    return 0.0f;
  return static_cast<float>(GetTime()) * 100.0f / static_cast<float>(total);
}

int64_t PAPlayer::GetTime()
{
  return m_playerGUIData.time;
}

int64_t PAPlayer::GetTotalTime()
{
  return m_playerGUIData.totalTime;
}

void PAPlayer::SetTime(int64_t ms)
{
  // Picked up by Process on its next round, which alone converts it into a frame count.
  m_newForcedPlayerTime = ms;
}

void PAPlayer::SetTotalTime(int64_t ms)
{
  m_newForcedTotalTime = ms;
}

int PAPlayer::GetCacheLevel() const
{
  return m_playerGUIData.cacheLevel;
}

// Copies the current stream's details into the snapshot that the getters read. Without a codec,
// the fields after the early return keep their last values.
void PAPlayer::RefreshPlayerInfo()
{
  CScopedSharedLock lock(m_streamsLock);
  if (!m_currentStream)
    return;
  StreamInfo* si = m_currentStream;
  ICodec* codec = si->m_decoder.GetCodec();
  m_playerGUIData.sampleRate = static_cast<int>(si->m_sampleRate);
  m_playerGUIData.channels = static_cast<int>(si->m_channelInfo.Count());
  m_playerGUIData.canSeek = codec && codec->CanSeek();
  if (!codec)
    return;
  m_playerGUIData.bitrate = codec->m_Bitrate;
  m_playerGUIData.codecName = codec->m_CodecName.substr(0, 20);
  m_playerGUIData.cacheLevel = codec->GetCacheLevel();
  m_playerGUIData.bitsPerSample = codec->m_BitsPerCodedSample
                                      ? codec->m_BitsPerCodedSample
                                      : static_cast<int>(si->m_bytesPerSample * 8);
  // Times shown count from the track's own start: an end of 245000 ms and a start of 60000 ms give
  // 185000.
  m_playerGUIData.totalTime = (si->m_endOffset ? si->m_endOffset : codec->m_TotalTime) -
                              si->m_startOffset;
}
