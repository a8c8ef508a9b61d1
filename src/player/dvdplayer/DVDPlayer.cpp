/*
 * Plays one item on a thread of its own: Process opens the source and a demuxer, picks streams,
 * then reads packets and queues them at the stream players. Control from other threads mostly
 * arrives as messages, which HandleMessages serves between two reads. The player builds its state
 * in m_StateInput; m_State is what the getters show, and it follows as stamps come back through
 * the stream players' queues or by PublishState. Timestamps count a million units a second, shown
 * times are milliseconds, and m_offset_pts holds the jumps taken out of the timestamps. OpenFile
 * waits until the thread signals m_ready; closing aborts the readers before it waits for the
 * thread.
 */
#include "player/dvdplayer/DVDPlayer.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/LanguageCodes.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/FileCache.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/util/Util.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/StreamDetails.h"
#include "jobs/CancelScope.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/PlayerTime.h"
#include "player/core/DVDMsg.h"
#include "player/core/VideoReferenceClock.h"
#include "player/dvdplayer/DVDFileInfo.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxCC.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamBluray.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/streams/inputs/DVDInputStreamNavigator.h"
#include "player/streams/inputs/DVDInputStreamPVRManager.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

// How long OpenFile waits before the busy dialog shows.
constexpr unsigned int BusyDialogDelayMs = 500;

// How long a render call of a closing stream player waits at most.
constexpr unsigned int RenderCallSliceMs = 10;

// To be asked before a timestamp enters a sum: the marker is an ordinary double, and once
// something is added to it the result no longer compares equal to it.
bool HasValue(double time)
{
  return time != NOPTS_VALUE;
}

// A source number carries its kind in the masked bits; the rest tells sources of one kind apart,
// such as two subtitle files. Kinds are compared through this, exact sources without it.
int SourceKind(int source)
{
  return source & SOURCE_KIND_MASK;
}

// The entry of the stream in use, or the invalid entry when none is: a film
// without sound or without a subtitle shown is usual, so the list is not
// asked for an index it cannot have.
SelectableStream EntryInUse(const CSelectionStreams& streams, int kind, int index)
{
  if (index >= 0)
    return streams.Get(kind, index);
  SelectableStream none;
  none.id = -1;
  return none;
}

} // namespace

// Makes the slot empty: id -1 is what the rest of the player tests for "nothing open". Kind and
// player number are left alone, as they say which slot this is and have to survive a change of
// stream.
void ActiveStream::Clear()
{
  id = -1;
  source = 0;
  lastDts = NOPTS_VALUE;
  frameDuration = NOPTS_VALUE;
  reportedDts = NOPTS_VALUE;
  hints.Clear();
  demuxStream = nullptr;
  changeCount = 0;
  initialised = false;
  started = false;
  startPts = NOPTS_VALUE;
  continuityDts = NOPTS_VALUE;
}

// The stream players exist from here on, before there is a file, so a volume or delay set before
// OpenFile already reaches one. Process calls CreatePlayers again, which then finds them there.
CDVDPlayer::CDVDPlayer(IPlayerCallback& callback) : CThread("DVDPlayer"), m_callback(callback)
{
  CreatePlayers();
}

// The thread has to be gone before the stream players are destroyed, since it uses them without a
// lock.
CDVDPlayer::~CDVDPlayer()
{
  CloseFile();
  DestroyPlayers();
}

// Does nothing when the players exist. They are given the clock and the player's own message
// queue, through which their notices (started, state stamps) come back to HandleMessages.
void CDVDPlayer::CreatePlayers()
{
  if (m_playersCreated)
    return;
  GetServices<DVDPlayerServices>()->createStreamPlayers(m_players, m_clock, m_messenger);
  m_playersCreated = true;
}

void CDVDPlayer::DestroyPlayers()
{
  if (!m_playersCreated)
    return;
  m_players.video.reset();
  m_players.audio.reset();
  m_players.subtitle.reset();
  m_players.teletext.reset();
  m_players.radioData.reset();
  m_playersCreated = false;
}

// Null for an unknown number and for a player that does not exist; callers have to test the
// result.
IDVDStreamPlayer* CDVDPlayer::StreamPlayerFor(int playerNumber) const
{
  switch (playerNumber)
  {
    case StreamPlayerNumber::Audio:
      return m_players.audio.get();
    case StreamPlayerNumber::Video:
      return m_players.video.get();
    case StreamPlayerNumber::Subtitle:
      return m_players.subtitle.get();
    case StreamPlayerNumber::Teletext:
      return m_players.teletext.get();
    case StreamPlayerNumber::RadioData:
      return m_players.radioData.get();
    default:
      return nullptr;
  }
}

// Takes over the caller's reference to the message: it goes into the stream player's queue, or is
// released here when there is no such player. The caller must not use the message afterwards
// unless it took a reference of its own first.
void CDVDPlayer::SendToStreamPlayer(CDVDMsg* message, int playerNumber)
{
  if (IDVDStreamPlayer* player = StreamPlayerFor(playerNumber))
    player->SendMessage(message, 0);
  else
    message->Release();
}

// Starts the player's thread and waits until that has either opened the item or given up. The
// opening itself happens in Process; m_opened, m_sourceFailed and m_openCancelled carry the
// outcome back, and m_openFailure tells the caller what kind of failure it was.
bool CDVDPlayer::OpenFile(const CFileItem& file, const CPlayerStartOptions& options)
{
  CLog::Log(LOGNOTICE, "DVDPlayer: Opening: %s", CURL::GetRedacted(file.GetPath()).c_str());
  // Has to come before the resets below: closing sets the abort flag, which the new thread would
  // otherwise find set and end at once.
  if (m_threadCreated)
    CloseFile();

  m_bAbortRequest = false;
  m_openCancelled = false;
  m_openFailure = OpenFailure::Plain;
  m_opened = false;
  m_sourceFailed = false;
  m_playSpeed = 1000;
  m_clock.SetSpeed(1000);
  m_StateInput = SPlayerState();
  // Until the new item is open, nothing of the last one (its length, that
  // it could seek) answers for it: a seek asked meanwhile would go by them.
  PublishState();
  m_caching = CACHING_NONE;
  m_dvd = DiscState();
  m_SpeedState = {};
  m_EdlAutoSkipMarkers = {};
  m_offset_pts = 0.0;
  m_CurrentAudio.continuityDts = NOPTS_VALUE;
  m_CurrentVideo.continuityDts = NOPTS_VALUE;

  m_PlayerOptions = options;
  m_item = file;
  m_mimetype = file.GetMimeType();
  m_filename = file.GetPath();

  // Reset before the thread starts. OnExit of the last item left the event set, which would end
  // the wait at once, and a reset after Create could wipe out the new thread's signal and leave
  // the wait hanging.
  m_ready.Reset();
  m_threadCreated = true;
  Create();

  // A source that hangs while opening must not hold the user: a cancelled
  // wait closes the player, which aborts the open.
  const int waited = GetServices<DVDPlayerServices>()->waitBusy(m_ready, BusyDialogDelayMs);
  // 0 means the user cancelled. A negative result means the wait was not done there, and the plain
  // wait below takes over; otherwise the event has been signalled.
  if (waited == 0)
  {
    m_openCancelled = true;
    m_openFailure = OpenFailure::Cancelled;
    CloseFile();
    return false;
  }
  if (waited < 0)
    m_ready.Wait();
  // The thread has ended its open: a source that failed has said so.
  if (!m_opened && m_sourceFailed)
    m_openFailure = OpenFailure::Told;

  // Whether the open succeeded, not whether playback still runs: a short
  // item may already have played out.
  return m_opened && !m_openCancelled;
}

// Blocks until the thread has ended, however long that takes. CloseFileWithin runs the same three
// steps with a limit.
void CDVDPlayer::CloseFile(bool /*reopen*/)
{
  RequestClose();
  WaitForClose(CEvent::Infinite);
  EndClose();
}

// True when the player is closed. False means the time ran out and the thread is still ending:
// m_threadCreated then stays set, so another call asks and waits again, and OpenFile closes the
// player fully before it starts the next item.
bool CDVDPlayer::CloseFileWithin(unsigned int waitMs)
{
  if (!m_threadCreated)
    return true;
  RequestClose();
  // The stream players' and the source's close can take a while (a stalled
  // source's): the rest is waited for once the thread has said it stopped.
  if (!WaitForClose(waitMs))
  {
    CLog::Log(LOGNOTICE, "DVDPlayer: the close goes on");
    return false;
  }
  EndClose();
  return true;
}

// Asks the thread to end without waiting for it. The abort flag is set before the readers are
// told, so that a read returning early finds it already set and the main loop does not read again.
void CDVDPlayer::RequestClose()
{
  CLog::Log(LOGNOTICE, "CDVDPlayer::CloseFile()");
  m_bAbortRequest = true;

  // Only flags the readers poll: the player thread owns these objects and
  // may be inside a read of them.
  {
    CScopedLock lock(m_readersSection);
    if (CDVDDemux* demuxer = m_pDemuxer.load())
      demuxer->Abort();
    if (CDVDDemux* subtitles = m_pSubtitleDemuxer.load())
      subtitles->Abort();
    if (CDVDInputStream* input = m_pInputStream.load())
      input->Abort();
  }

  CLog::Log(LOGNOTICE, "DVDPlayer: waiting for threads to exit");
  StopThread(false);
}

// Returns whether the thread has ended. On the render thread a plain wait could deadlock: this
// thread would wait for the player thread, that one for its video player, and the video player for
// a render call that nobody runs.
bool CDVDPlayer::WaitForClose(unsigned int waitMs)
{
  // On the render thread the wait keeps running render calls: the player
  // thread joins its stream players, and the video one may be waiting for
  // its first configuration there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // Called again and again with short slices. It turns true either because the thread ended or
  // because the time is up, which is why the last line asks once more, without waiting, which of
  // the two it was. With Infinite the deadline is not looked at.
  const auto done = [&](unsigned int ms) {
    return WaitForThreadExit(ms) ||
           (waitMs != CEvent::Infinite && std::chrono::steady_clock::now() >= deadline);
  };
  CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem();
  // Without a render system, or when ServeCallsUntil does not take the wait, there are no calls to
  // serve here and the thread is simply waited for.
  if (renderSystem == nullptr || !renderSystem->ServeCallsUntil(done, RenderCallSliceMs))
    return WaitForThreadExit(waitMs);
  return WaitForThreadExit(0);
}

// To be called once the thread has ended, since it clears m_threadCreated, which IsPlaying and
// OpenFile take as "there is a thread".
void CDVDPlayer::EndClose()
{
  m_threadCreated = false;
  m_hasVideo = false;
  m_hasAudio = false;
  CLog::Log(LOGNOTICE, "DVDPlayer: finished waiting");
}

// True from the start of the thread, so also while the source is still being opened, until m_bStop
// is set; OnExit does that after the queues have played out.
bool CDVDPlayer::IsPlaying() const
{
  return m_threadCreated && !m_bStop;
}

// Empties the five slots, so that the first OpenStream for each opens its stream player instead of
// comparing with hints of the last item. The message queue opened here is closed again in OnExit.
void CDVDPlayer::OnStartup()
{
  m_CurrentVideo.Clear();
  m_CurrentAudio.Clear();
  m_CurrentSubtitle.Clear();
  m_CurrentTeletext.Clear();
  m_CurrentRadioRDS.Clear();
  m_messenger.Init();
}

// Creates and opens the source and lists the subtitle files that go with it. On false the input,
// if one was created, stays in m_pInputStream and is deleted by OnExit.
bool CDVDPlayer::OpenInputStream()
{
  delete Swap(m_pInputStream, nullptr);
  CLog::Log(LOGNOTICE, "Creating InputStream");

  // The start asked the server for the item's type and it sent nothing:
  // opening the stream would wait as long again for nothing.
  if (m_item.HasProperty(CMimeTypes::UnansweredProperty))
  {
    CLog::Log(LOGERROR, "CDVDPlayer::OpenInputStream - the server of [%s] does not answer",
              CURL::GetRedacted(m_filename).c_str());
    return false;
  }

  // From here on m_filename is the drive's path, and later uses such as the edit list and the
  // subtitle search go by that.
  if (TextUtils::StartsWithNoCase(m_filename, "dvd://") ||
      TextUtils::EqualsNoCase(m_filename, "iso9660://video_ts/video_ts.ifo"))
    m_filename = GetServices<OpticalDriveServices>()->translateDevicePath("");

  CDVDInputStream* input = CDVDInputStreamFactory::CreateInputStream(this, m_filename, m_mimetype,
                                                                     m_item.ContentLookup());
  if (input == nullptr)
  {
    CLog::Log(LOGERROR, "CDVDPlayer::OpenInputStream - unable to create input stream for [%s]",
              CURL::GetRedacted(m_filename).c_str());
    return false;
  }
  // Stored before it is opened: RequestClose reaches the input through this pointer, so an open
  // that hangs can be aborted from another thread.
  Swap(m_pInputStream, input);
  if (!input->Open(m_filename.c_str(), m_mimetype, m_item.ContentLookup()))
  {
    CLog::Log(LOGERROR, "CDVDPlayer::OpenInputStream - error opening [%s]",
              CURL::GetRedacted(m_filename).c_str());
    return false;
  }

  // External subtitles are looked for beside the file and in the item's properties; a DVD or a PVR
  // stream skips both.
  if (!input->IsStreamType(INPUT_TYPE_DVD) && !input->IsStreamType(6) &&
      !input->IsStreamType(INPUT_TYPE_PVRMANAGER))
  {
    std::vector<std::string> filenames;
    CUtil::ScanForExternalSubtitles(m_filename, filenames);
    const std::string first = "subtitle:1";
    if (m_item.HasProperty(first))
    {
      filenames.push_back(m_item.GetProperty(first).asString());
      // The properties are numbered without gaps: the first missing number ends the list, so with
      // 1, 2 and 4 set the fourth is not read.
      for (unsigned int i = 2;; ++i)
      {
        const std::string key = "subtitle:" + std::to_string(i);
        if (!m_item.HasProperty(key))
          break;
        filenames.push_back(m_item.GetProperty(key).asString());
      }
    }
    for (const std::string& name : filenames)
    {
      const std::string extension = PathUtils::GetExtension(name);
      // VobSub subtitles come as a pair of files. The .idx stands for both and is added with its
      // .sub; the partner is passed over when its own turn comes, or the same subtitles would be
      // listed twice. An .idx without a .sub is left out.
      if (extension == ".idx")
      {
        std::string sub;
        if (CUtil::FindSubForIdx(filenames, name, sub))
          AddExternalSubtitle(name, sub);
      }
      else if (!CUtil::HasIdxPartner(filenames, name))
      {
        AddExternalSubtitle(name, "");
      }
    }
  }

  m_clock.Reset();
  return true;
}

// Copies the demuxer's streams into the selection, which other threads can read while the player
// thread changes the demuxer. withInput is true for the film's own demuxer; subtitle and caption
// demuxers are listed without the input. A null demuxer still fills in what the input has to
// offer.
void CDVDPlayer::FillSelection(CDVDDemux* demuxer, bool withInput, const std::string& fileName2)
{
  // For the film's own demuxer the stream details are prepared here as well, on the player's
  // thread. GetStreamDetails then hands out this copy instead of walking the demuxer's streams.
  // They are worked out before the lock is taken, so a reader waits no longer than the copying
  // lasts.
  if (demuxer != nullptr && demuxer == m_pDemuxer.load())
  {
    CStreamDetails details;
    const bool filled = CDVDFileInfo::StreamDetailsFromDemuxer(m_pInputStream.load(), demuxer, {},
                                                               details);
    CScopedLock lock(m_detailsSection);
    m_demuxerDetails = details;
    m_detailsDemuxer = demuxer;
    m_haveDemuxerDetails = filled;
  }
  SelectionInput input;
  CDVDInputStream* stream = m_pInputStream.load();
  if (withInput && stream != nullptr)
  {
    input.type = stream->GetStreamType();
    input.fileName = stream->GetFileName();
  }
  SelectionDemuxer streams;
  if (demuxer != nullptr)
  {
    streams.fileName = demuxer->GetFileName();
    for (int id = 0; id < demuxer->GetNrOfStreams(); ++id)
    {
      CDemuxStream* demuxed = demuxer->GetStream(id);
      // Stream numbers can have holes; a missing one is left out.
      if (demuxed == nullptr)
        continue;
      SelectionDemuxerStream entry;
      entry.type = demuxed->type;
      entry.id = demuxed->id;
      entry.language = demuxed->language;
      entry.flags = demuxed->flags;
      // A navigator's selection leaves the demuxer's own sources as they are.
      entry.source = demuxed->source;
      demuxed->GetStreamName(entry.name);
      demuxer->GetStreamCodecName(demuxed->id, entry.codec);
      if (const auto* audio = dynamic_cast<const CDemuxStreamAudio*>(demuxed))
      {
        entry.channels = audio->channels;
        entry.bitrate = audio->bitRate;
        audio->GetStreamType(entry.description);
      }
      else if (const auto* video = dynamic_cast<const CDemuxStreamVideo*>(demuxed))
      {
        entry.width = video->width;
        entry.height = video->height;
      }
      streams.streams.push_back(entry);
    }
  }
  // The entries go in by pointer because FillFrom can give them their source numbers.
  m_SelectionStreams.FillFrom(withInput ? &input : nullptr, demuxer != nullptr ? &streams : nullptr,
                              fileName2);
  if (demuxer == nullptr)
    return;
  // Writes the sources back to the demuxer's streams. RoutePacket compares a stream's source with
  // the slot's, and ReadPacket takes a source of 0 for a stream not yet listed: without this step
  // it would rebuild the list at every packet.
  for (const SelectionDemuxerStream& entry : streams.streams)
  {
    if (CDemuxStream* demuxed = demuxer->GetStream(entry.id))
      demuxed->source = entry.source;
  }
}

// Replaces the demuxer with one for what the input now delivers and rebuilds the list of streams.
// It runs at the start, when the input moves on to another stream and after a channel switch. The
// caller must have an input open.
bool CDVDPlayer::OpenDemuxStream()
{
  delete Swap(m_pDemuxer, nullptr);
  CLog::Log(LOGNOTICE, "Creating Demuxer");

  CDVDInputStream* input = m_pInputStream.load();
  CDVDDemux* demuxer = nullptr;
  // At most ten tries. A PVR input is simply tried again; other inputs must first offer another
  // stream, and when NextStream returns 0 there is nothing left to try.
  for (int attempt = 0; attempt < 10 && !m_bStop; ++attempt)
  {
    demuxer = CDVDFactoryDemuxer::CreateDemuxer(input);
    if (demuxer != nullptr)
      break;
    if (input->IsStreamType(INPUT_TYPE_PVRMANAGER))
      continue;
    if (input->NextStream() == 0)
      break;
    CLog::Log(LOGDEBUG, "%s - New stream available from input, retry open",
              "CDVDPlayer::OpenDemuxStream");
  }
  if (demuxer == nullptr)
  {
    CLog::Log(LOGERROR, "%s - Error creating demuxer", "CDVDPlayer::OpenDemuxStream");
    return false;
  }
  Swap(m_pDemuxer, demuxer);

  // Just the demuxer's and the navigator's entries are replaced. Subtitle files keep their own
  // source kinds and stay in the list over a change of demuxer.
  m_SelectionStreams.Remove(0, SOURCE_KIND_DEMUX);
  m_SelectionStreams.Remove(0, SOURCE_KIND_NAV);
  FillSelection(demuxer, true);

  const int64_t length = input->GetLength();
  const int64_t lengthMs = demuxer->GetStreamLength();
  // Average bytes per second the film needs: 4,500,000,000 bytes over 5,400,000 ms give 833,333.
  // It is left unset while size or length is unknown, which also avoids dividing by 0.
  if (length > 0 && lengthMs > 0)
    input->SetReadRate(static_cast<unsigned int>(length * 1000 / lengthMs));
  return true;
}

// Body of the player's thread: open, choose streams, go to the start position, signal OpenFile,
// then read and route packets until the end or an abort. It cleans nothing up itself; closing the
// streams, deleting the readers and telling the application is left to OnExit.
void CDVDPlayer::Process()
{
  // What the thread waits on in the file layer (an open, a read, a cache
  // that fills) ends with the close's abort: nothing below waits for its
  // own time-out while the user waits for the player to go.
  const CCancelScope cancel(m_bAbortRequest, [this] { OnInputWaits(); });
  if (!OpenInputStream())
  {
    // Not given up by the user: the source would not open, and says so.
    m_sourceFailed = !m_bAbortRequest;
    // Set after m_sourceFailed was worked out from it. The other way round a failed open would
    // look like one the user gave up.
    m_bAbortRequest = true;
    return;
  }
  CDVDInputStream* opened = m_pInputStream.load();
  if (auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(opened))
  {
    CLog::Log(LOGNOTICE, "DVDPlayer: playing a file with menu's");
    if (opened->IsStreamType(INPUT_TYPE_DVD))
      m_PlayerOptions.starttime = 0;
    // A stored state puts the navigator back where it was. For a DVD this is the way to resume by
    // position, as its start time has been cleared above.
    if (!m_PlayerOptions.state.empty())
      menus->SetState(m_PlayerOptions.state);
  }

  if (!OpenDemuxStream())
  {
    // With the abort flag set OnExit takes the stopped path. m_opened is still false and OnExit
    // signals m_ready, so the waiting OpenFile returns false.
    m_bAbortRequest = true;
    return;
  }

  CreatePlayers();
  if (m_players.video)
    m_players.video->EnableFullscreen(m_PlayerOptions.fullscreen);

  // Has to precede the edit list, which needs the frame rate and height from the video stream's
  // hints.
  SelectDefaultStreams(true);

  m_Edl.Clear();
  m_EdlAutoSkipMarkers = {};
  // The frame rate is a fraction, 24000 / 1001 for 23.976. Without a video stream or with either
  // half missing no edit list is read.
  if (m_CurrentVideo.id >= 0 && m_CurrentVideo.hints.fpsRate > 0 &&
      m_CurrentVideo.hints.fpsScale > 0)
    m_Edl.ReadEditDecisionLists(m_filename,
                                static_cast<float>(m_CurrentVideo.hints.fpsRate) /
                                    m_CurrentVideo.hints.fpsScale,
                                m_CurrentVideo.hints.height);

  CDVDDemux* demuxer = m_pDemuxer.load();
  const bool startSet = m_PlayerOptions.starttime > 0 || m_PlayerOptions.startpercent > 0;
  if (startSet && demuxer != nullptr)
  {
    // Seconds to milliseconds. A percentage wins over a time: 25 percent of a 5,400,000 ms film
    // starts at 1,350,000 ms.
    int start = static_cast<int>(m_PlayerOptions.starttime * 1000);
    if (m_PlayerOptions.startpercent > 0)
      start = static_cast<int>(demuxer->GetStreamLength() * m_PlayerOptions.startpercent / 100);
    CLog::Log(LOGDEBUG, "%s - Start position set to last stopped position: %d",
              "CDVDPlayer::Process", start);
    if (start > 0)
    {
      // As a seek does: from the key frame before the point, decoded up to
      // it with what lies before dropped, so that picture and sound both
      // start at the point. A key frame after it would skip what the user
      // has not seen.
      double startPts = NOPTS_VALUE;
      if (demuxer->SeekTime(start, true, &startPts))
      {
        CLog::Log(LOGDEBUG, "%s - starting demuxer from: %d", "CDVDPlayer::Process", start);
        // Gives the state a position before the first packet arrives, so the time shown begins at
        // the start point and not at 0. If the demuxer does not say where it landed, the time
        // asked for is used, milliseconds times 1000.
        m_StateInput.lastDts = HasValue(startPts) ? startPts : start * 1000.0;
        // Accurate, so each slot gets the point as its startPts and CheckPlayerInit marks what
        // lies before it to be dropped.
        FlushStreams(false, true, true, startPts);
      }
      else
        CLog::Log(LOGDEBUG, "%s - failed to start demuxing from: %d", "CDVDPlayer::Process", start);
    }
  }

  if (BuffersLiveTV())
    SetCaching(CACHING_LIVE);
  // Refreshed and published before the callback and the signal: whoever goes on after OpenFile
  // finds the length and whether the item can seek.
  RefreshPlayerState(0);
  PublishState();
  if (!m_PlayerOptions.identify)
    m_callback.OnPlayBackStarted();
  // Set before the event, since OpenFile reads it as soon as its wait ends.
  m_opened = !m_bAbortRequest;
  m_ready.Set();
  if (!BuffersLiveTV())
    SetCaching(CACHING_PICK);

  // Messages come first on each pass. The branches below that have nothing to read pause for no
  // more than a tenth of a second and then continue, so that a seek or a stop does not have to
  // wait long.
  while (!m_bAbortRequest)
  {
    HandleMessages();
    if (m_bAbortRequest)
      break;

    // There is no demuxer after the input moved on to another stream or after a channel switch;
    // both delete the old one and leave it to this place to open the next. When the input has
    // nothing more, the item is over.
    if (m_pDemuxer.load() == nullptr)
    {
      CDVDInputStream* input = m_pInputStream.load();
      if (input->NextStream() == 0 || input->IsEOF())
        break;
      if (!OpenDemuxStream())
      {
        m_bAbortRequest = true;
        return;
      }
      // A channel switch brings its streams later, with a stream-change notice.
      int listed = 0;
      for (const int kind : {StreamKind::Audio, StreamKind::Video, StreamKind::Subtitle,
                             StreamKind::Teletext, StreamKind::RadioData})
        listed += m_SelectionStreams.CountOf(kind);
      if (!input->IsStreamType(INPUT_TYPE_PVRMANAGER) || listed > 0)
        SelectDefaultStreams(true);
      if (m_players.video && m_CurrentVideo.id >= 0)
        SendToStreamPlayer(new CDVDMsg(CDVDMsg::VIDEO_KEEP_FRAMES), StreamPlayerNumber::Video);
      if (BuffersLiveTV())
        SetCaching(CACHING_LIVE);
      RefreshPlayerState(0);
    }

    HandlePlaySpeed();
    // Rebuilds the working state at most once in 200 ms; places where something just changed pass
    // 0 and get it done at once.
    RefreshPlayerState(200);

    if (m_players.subtitle)
    {
      double delay = 0.0;
      if (m_players.video)
        delay = m_players.video->GetSubtitleDelay();
      m_players.subtitle->Process(m_clock.PlayingTime() + m_State.timeOffset - delay,
                                  m_State.timeOffset);
    }

    const bool audioFull = m_CurrentAudio.id >= 0 && m_players.audio &&
                           !m_players.audio->AcceptsData();
    const bool videoFull = m_CurrentVideo.id >= 0 && m_players.video &&
                           !m_players.video->AcceptsData();
    // A full queue means the next packet might have no place, and which stream it belongs to is
    // not known before it is read. So nothing is read until both streams in use have room.
    if (audioFull || videoFull)
    {
      // Pausing the demuxer can block its reads; only once the buffers are full.
      if (m_demuxerPausePending && m_pDemuxer.load() != nullptr)
      {
        m_demuxerPausePending = false;
        m_pDemuxer.load()->SetSpeed(0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }

    const bool audioBusy = m_CurrentAudio.id < 0 || !m_players.audio ||
                           m_players.audio->GetLevel() > 50;
    const bool videoBusy = m_CurrentVideo.id < 0 || !m_players.video ||
                           m_players.video->GetLevel() > 50;
    // Both queues are more than half full: nothing is urgent, so the decoding threads get the
    // processor first.
    if (audioBusy && videoBusy)
      std::this_thread::yield();

    DemuxPacket* packet = nullptr;
    CDemuxStream* stream = nullptr;
    // A source that failed is not read again: each new read would wait as
    // long for it once more.
    if (m_sourceFailed || !ReadPacket(packet, stream))
    {
      // A packet together with a false result belongs to a stream the demuxer does not know. It is
      // thrown away and reading goes on; just a missing packet leads to the end-of-data handling
      // below.
      if (packet != nullptr)
      {
        CDVDDemuxUtils::FreeDemuxPacket(packet);
        continue;
      }
      // While paused a read may come back empty without the film being over.
      if (m_playSpeed == 0)
        continue;

      CDVDInputStream* input = m_pInputStream.load();
      // Stays set for this item. From then on neither ReadPacket nor NextStream is called, the
      // queues play out, and OnExit reports the failure.
      if (input->HasReadError() && !m_bAbortRequest)
        m_sourceFailed = true;
      auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(input);
      // Ends a timed still picture once its milliseconds have passed. A stillTime of 0 is a still
      // without an end and is not skipped here. OnAction uses the same test: it sets start 0 and
      // time 1, which makes the still count as over on the next pass.
      if (menus != nullptr && m_dvd.state == DVDSTATE_STILL && m_dvd.stillTime > 0 &&
          VrinThreads::SystemClockMillis() - m_dvd.stillStart >=
              static_cast<unsigned int>(m_dvd.stillTime))
      {
        m_dvd.stillTime = 0;
        m_dvd.stillStart = 0;
        m_dvd.state = DVDSTATE_NORMAL;
        menus->SkipStill();
        continue;
      }
      // 1 is a new stream that needs a new demuxer, 2 means nothing yet but ask again, and other
      // results mean that there is no more.
      const int next = m_sourceFailed ? 0 : input->NextStream();
      if (next == 1)
      {
        // The streams the slots point to go away with their demuxer. The ids and hints stay, so
        // when the next stream turns out to have the same format its stream players carry on
        // without being reopened.
        delete Swap(m_pDemuxer, nullptr);
        m_CurrentAudio.demuxStream = nullptr;
        m_CurrentVideo.demuxStream = nullptr;
        m_CurrentSubtitle.demuxStream = nullptr;
        continue;
      }
      if (next == 2)
      {
        Sleep(100);
        continue;
      }

      ActiveStream* streams[] = {&m_CurrentAudio, &m_CurrentVideo, &m_CurrentSubtitle,
                                 &m_CurrentTeletext, &m_CurrentRadioRDS};
      for (ActiveStream* current : streams)
      {
        // This place is reached again and again while the queues drain. Clearing the flag makes
        // sure a stream player is told of the end just once; a seek back sets the flag again
        // through CheckPlayerInit.
        if (current->initialised)
          SendToStreamPlayer(new CDVDMsg(CDVDMsg::GENERAL_EOF), current->playerNumber);
        current->initialised = false;
      }
      // Nothing more will come to fill a buffer, so a player still buffering would stand forever.
      // This sets the clock running to let the queues play out.
      SetCaching(CACHING_NONE);

      // Seeking back stays possible while the players drain.
      if (AnyPlayerHasData())
      {
        StampDrainingState();
        Sleep(100);
        continue;
      }

      if (!input->IsEOF() && !m_sourceFailed)
        CLog::Log(LOGINFO, "%s - eof reading from demuxer", "CDVDPlayer::Process");
      for (ActiveStream* current : streams)
        current->started = false;
      break;
    }

    // Some packets, such as a change of streams, belong to no stream. ReadPacket has already acted
    // on them and just the packet is left to free.
    if (stream == nullptr)
    {
      if (packet != nullptr)
        CDVDDemuxUtils::FreeDemuxPacket(packet);
      continue;
    }

    // Reviewed before routing: a stream that has just turned up can be opened by its first packet,
    // which RoutePacket then delivers instead of discarding.
    ReviewStreamChoice(m_CurrentAudio, stream);
    ReviewStreamChoice(m_CurrentVideo, stream);
    ReviewStreamChoice(m_CurrentSubtitle, stream);
    ReviewStreamChoice(m_CurrentTeletext, stream);
    ReviewStreamChoice(m_CurrentRadioRDS, stream);

    RoutePacket(stream, packet);
    CheckAutoSceneSkip();
  }
}

void CDVDPlayer::StampDrainingState()
{
  // No packet carries the state to the players any more: without stamps
  // the shown time would stand still while the queues play out, and a
  // rewind would wait for it to move before it seeks again.
  RefreshPlayerState(0);
  if (m_CurrentVideo.started)
    SendToStreamPlayer(new CDVDMsgType<SPlayerState>(CDVDMsg::PLAYER_STATE_STAMP, m_StateInput),
                       m_CurrentVideo.playerNumber);
  if (m_CurrentAudio.started)
    SendToStreamPlayer(new CDVDMsgType<SPlayerState>(CDVDMsg::PLAYER_STATE_STAMP, m_StateInput),
                       m_CurrentAudio.playerNumber);
}

// Asks sound and picture alone: a subtitle or teletext page left in a queue does not keep the film
// open.
bool CDVDPlayer::AnyPlayerHasData() const
{
  return (m_players.audio && m_players.audio->HasData()) ||
         (m_players.video && m_players.video->HasData());
}

// Cleans up on the player's thread, whichever way Process ended. At a natural end the stream
// players may finish what is queued; after an abort they are closed without waiting.
void CDVDPlayer::OnExit()
{
  CLog::Log(LOGNOTICE, "CDVDPlayer::OnExit()");
  SetCaching(CACHING_NONE);
  const bool aborted = m_bAbortRequest;
  if (!aborted)
    CLog::Log(LOGNOTICE, "DVDPlayer: eof, waiting for queues to empty");

  StopStream(m_CurrentAudio, !aborted);
  StopStream(m_CurrentVideo, !aborted);
  StopStream(m_CurrentTeletext, !aborted);
  StopStream(m_CurrentRadioRDS, !aborted);
  StopStream(m_CurrentSubtitle, false);

  // Runs after the slots are closed, as they hold pointers to these demuxers' streams, and the
  // demuxers go before the input they read from.
  delete Swap(m_pDemuxer, nullptr);
  delete Swap(m_pSubtitleDemuxer, nullptr);
  delete Swap(m_pInputStream, nullptr);
  m_pCCDemuxer.reset();
  m_SelectionStreams.Remove(0, 0);

  // After this WaitForPlayerThread returns at once, since no thread is left to answer.
  m_messenger.End();

  // Set before the callbacks, so an application that asks IsPlaying from inside one is told no.
  m_bStop = true;
  if (!m_PlayerOptions.identify)
  {
    // A film whose source failed did not end: it stops there (a playlist
    // does not move on) and says so; so does one whose source never opened.
    if (m_sourceFailed)
      QueueSourceFailedToast(m_opened ? 16046 : 16047);
    // An abort and a failed source are reported as a stop; a film that ran out is reported as
    // ended, upon which a playlist moves on. An item opened just to identify it reports neither.
    if (aborted || m_sourceFailed)
      m_callback.OnPlayBackStopped();
    else
      m_callback.OnPlayBackEnded();
  }
  // Wakes an OpenFile still waiting for an open that failed. After a successful open the event is
  // already set and this changes nothing.
  m_ready.Set();
}

// Lets the caller go on once the messages queued before this one have been handled, or after a
// time-out, so that a seek or speed change has normally taken effect when the calling method
// returns. On the player's own thread it returns at once: that thread would be waiting for itself.
void CDVDPlayer::WaitForPlayerThread()
{
  if (CThread::GetCurrentThread() == this || !m_messenger.IsInited())
    return;
  auto* message = new CDVDMsgGeneralSynchronize(100, 0);
  // Two references: Put hands one to the queue, the other keeps the message alive for the wait and
  // is released after it.
  message->AddRef();
  m_messenger.Put(message, 0);
  message->WaitWithAbort(&m_bStop, SYNC_BY_OWNER);
  message->Release();
}

// Stream choice

void CDVDPlayer::SelectDefaultStreams(bool reset)
{
  // Each kind of stream is handled alike: the entries are tried in order of preference and the
  // first that opens is kept, so an unsupported best choice gives way to the next one. If none
  // opens, whatever was still open is closed. reset asks a sound or picture decoder that keeps its
  // format to start afresh.
  bool opened = false;
  for (const SelectableStream& entry :
       m_SelectionStreams.ListSorted(StreamKind::Video, VideoStreamOrder()))
  {
    if ((opened = OpenStream(m_CurrentVideo, entry.id, entry.source, reset)))
      break;
  }
  if (!opened)
    StopStream(m_CurrentVideo, true);

  opened = false;
  // With video only the list is not tried, and a sound stream still open is stopped just below.
  if (!m_PlayerOptions.videoOnly)
  {
    for (const SelectableStream& entry :
         m_SelectionStreams.ListSorted(StreamKind::Audio, AudioStreamOrder()))
    {
      if ((opened = OpenStream(m_CurrentAudio, entry.id, entry.source, reset)))
        break;
    }
  }
  if (!opened)
    StopStream(m_CurrentAudio, true);

  bool visible = CMediaSettings::Get().GetCurrentVideoSettings().showSubtitles;
  // Needs the audio stream opened above: which subtitles come first, and whether one counts as
  // relevant, depends on the language being heard.
  const SelectableStream audio = EntryInUse(m_SelectionStreams, StreamKind::Audio,
                                            GetAudioStream());
  StopStream(m_CurrentSubtitle, false);
  opened = false;
  for (const SelectableStream& entry :
       m_SelectionStreams.ListSorted(StreamKind::Subtitle, SubtitleStreamOrder(audio.language)))
  {
    if (OpenStream(m_CurrentSubtitle, entry.id, entry.source, true))
    {
      opened = true;
      // Starts from the user's setting. A subtitle that does not suit the audio is opened but kept
      // hidden, so it can be switched on quickly; a forced one that suits is shown even when
      // subtitles are off.
      if (!SubtitleRelevance(audio.language)(entry))
        visible = false;
      else if (entry.flags & StreamFlag::Forced)
        visible = true;
      break;
    }
  }
  if (!opened)
    StopStream(m_CurrentSubtitle, false);
  ShowSubtitles(visible);

  opened = false;
  for (const SelectableStream& entry : m_SelectionStreams.List(StreamKind::Teletext))
  {
    if ((opened = OpenStream(m_CurrentTeletext, entry.id, entry.source, true)))
      break;
  }
  if (!opened)
    StopStream(m_CurrentTeletext, false);

  opened = false;
  for (const SelectableStream& entry : m_SelectionStreams.List(StreamKind::RadioData))
  {
    if ((opened = OpenStream(m_CurrentRadioRDS, entry.id, entry.source, true)))
      break;
  }
  if (!opened)
    StopStream(m_CurrentRadioRDS, false);

  // A stream no longer there is not had: a channel of sound alone after
  // one with pictures has no video, and the screen follows that.
  if (m_CurrentVideo.id < 0)
    m_hasVideo = false;
  if (m_CurrentAudio.id < 0)
    m_hasAudio = false;
}

// Finds the stream and its hints according to the kind of source, hands them to the matching
// stream player and records the result in the slot. The early returns leave the slot as it was. A
// stream its player refuses is marked as disabled at the end, so that it is not tried again and
// again.
bool CDVDPlayer::OpenStream(ActiveStream& current, int id, int source, bool reset)
{
  CLog::Log(LOGNOTICE, "Opening stream: %i source: %i", id, source);
  DemuxStreamHints hints;
  CDemuxStream* stream = nullptr;

  switch (SourceKind(source))
  {
    case SOURCE_KIND_DEMUX_SUB:
    {
      const int index = m_SelectionStreams.FindIndex(current.kind, source, id);
      if (index < 0)
        return false;
      const SelectableStream entry = m_SelectionStreams.Get(current.kind, index);
      CDVDDemux* subtitles = m_pSubtitleDemuxer.load();
      // There is one demuxer for external subtitles at a time. It is kept when the stream chosen
      // lies in the same file and replaced when it lies in another.
      if (subtitles == nullptr || subtitles->GetFileName() != entry.fileName)
      {
        CLog::Log(LOGNOTICE, "Opening Subtitle file: %s",
                  CURL::GetRedacted(entry.fileName).c_str());
        CDVDDemux* opened = GetServices<DVDPlayerServices>()->openVobsub(entry.fileName, source,
                                                                         entry.fileName2);
        if (opened == nullptr)
          return false;
        delete Swap(m_pSubtitleDemuxer, opened);
        subtitles = opened;
      }
      // A subtitle chosen in mid-film has to begin at the picture shown: the video player's time,
      // else the last packet's, else the start. The offset is added because the file still counts
      // in uncorrected times; a pts of 60,000,000 with an offset of 2,000,000 seeks to 62,000 ms.
      double pts = m_players.video ? m_players.video->GetCurrentPts() : NOPTS_VALUE;
      if (!HasValue(pts))
        pts = m_CurrentVideo.lastDts;
      if (!HasValue(pts))
        pts = 0;
      const double at = m_offset_pts + pts;
      if (!subtitles->SeekTime(static_cast<int>(at / 1000), false))
        CLog::Log(LOGDEBUG, "%s - failed to start subtitle demuxing from: %f",
                  "CDVDPlayer::OpenStream", at);
      stream = subtitles->GetStream(id);
      if (stream == nullptr || stream->disabled)
        return false;
      stream->SetDiscard(DiscardNone);
      hints = DemuxStreamHints(*stream, true);
      break;
    }
    case SOURCE_KIND_TEXT_SUB:
    {
      const int index = m_SelectionStreams.FindIndex(current.kind, source, id);
      if (index < 0)
        return false;
      // A text subtitle has no demuxer stream: the stream player gets the file's name, and the
      // video's frame rate goes along because there is no stream to take one from. The stream
      // pointer stays null.
      hints.fileName = m_SelectionStreams.Get(current.kind, index).fileName;
      hints.fpsScale = m_CurrentVideo.hints.fpsScale;
      hints.fpsRate = m_CurrentVideo.hints.fpsRate;
      break;
    }
    case SOURCE_KIND_CAPTIONS:
    {
      stream = m_pCCDemuxer ? m_pCCDemuxer->GetStream(id) : nullptr;
      if (stream == nullptr)
        return false;
      hints = DemuxStreamHints(*stream, true);
      break;
    }
    case SOURCE_KIND_DEMUX:
    {
      CDVDDemux* demuxer = m_pDemuxer.load();
      if (demuxer == nullptr)
        return false;
      stream = demuxer->GetStream(id);
      if (stream == nullptr || stream->disabled)
        return false;
      // RoutePacket discards streams that nothing plays, so one chosen later has to be let through
      // again.
      stream->SetDiscard(DiscardNone);
      hints = DemuxStreamHints(*stream, true);
      CDVDInputStream* input = m_pInputStream.load();
      if (input != nullptr && input->IsStreamType(INPUT_TYPE_DVD))
        hints.fileName = "dvd";
      break;
    }
    default:
      break;
  }

  // A channel switched to lists its streams from the program table before
  // their first packets tell their size and layout. The stream player that
  // plays goes on as it is until then and the first packet's hints decide
  // (CheckHintChange): a channel of the same format keeps the decoders,
  // another one gets new ones before anything of it is decoded.
  const bool awaiting = stream != nullptr && current.id >= 0 && hints.type == current.hints.type &&
                        hints.AwaitsParameters() &&
                        (current.kind == StreamKind::Audio || current.kind == StreamKind::Video);
  // With the hints of the running stream the comparison in OpenStreamPlayer finds no change and
  // leaves the decoder alone.
  if (awaiting)
    hints = current.hints;

  bool opened = false;
  switch (current.kind)
  {
    case StreamKind::Audio:
      opened = OpenAudioStreamPlayer(hints, reset);
      break;
    case StreamKind::Video:
      opened = OpenVideoStreamPlayer(hints, reset);
      break;
    case StreamKind::Subtitle:
      opened = OpenStreamPlayer(current, hints, true);
      break;
    case StreamKind::Teletext:
      if (hints.codec == 94215)
        opened = OpenStreamPlayer(current, hints, true);
      break;
    case StreamKind::RadioData:
      if (hints.type == StreamKind::RadioData)
        opened = OpenStreamPlayer(current, hints, true);
      break;
    default:
      break;
  }

  if (opened)
  {
    current.id = id;
    current.source = source;
    current.hints = hints;
    // Null makes CheckHintChange compare the hints at the first packet, when the size and layout
    // are known. Otherwise the pointer and the change count stored below let it skip that
    // comparison.
    current.demuxStream = awaiting ? nullptr : stream;
    current.started = false;
    current.continuityDts = NOPTS_VALUE;
    if (stream != nullptr)
      current.changeCount = stream->changes;
    CGUIInfoManager::SetAVInfoChanged();
    return true;
  }

  // Refused by the stream player. Disabled, it is passed over by IsPreferredStream, which would
  // otherwise offer it again with each of its packets, and discarding spares the demuxer from
  // delivering it.
  if (stream != nullptr)
  {
    CLog::Log(LOGWARNING, "%s - Unsupported stream %d. Stream disabled.", "CDVDPlayer::OpenStream",
              stream->id);
    stream->disabled = true;
    stream->SetDiscard(DiscardAll);
  }
  CGUIInfoManager::SetAVInfoChanged();
  return false;
}

// Opens the stream player when the slot is empty or the format differs. With the same format it
// resets the decoder if asked to and otherwise leaves the player running. It compares with the
// slot's old hints, so OpenStream must store the new ones after this call, not before.
bool CDVDPlayer::OpenStreamPlayer(ActiveStream& current, const DemuxStreamHints& hints, bool reset)
{
  IDVDStreamPlayer* player = StreamPlayerFor(current.playerNumber);
  if (player == nullptr)
    return false;
  if (current.id < 0 || hints != current.hints)
  {
    if (!player->OpenStream(hints))
      return false;
  }
  else if (reset)
  {
    player->SendMessage(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), 0);
  }
  return true;
}

bool CDVDPlayer::OpenAudioStreamPlayer(DemuxStreamHints& hints, bool reset)
{
  if (!OpenStreamPlayer(m_CurrentAudio, hints, reset))
    return false;
  m_hasAudio = true;
  // Asks the stream player to report that it has begun. The answer arrives as a message of the
  // same type carrying the player's number, and HandleMessages then sets the slot's started flag.
  // The pointer needs no test, as opening would have failed without a player.
  m_players.audio->SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
  return true;
}

bool CDVDPlayer::OpenVideoStreamPlayer(DemuxStreamHints& hints, bool reset)
{
  // Cover art comes as a one-picture video stream.
  if (hints.flags & StreamFlagAttachedPicture)
    return false;
  if (!OpenStreamPlayer(m_CurrentVideo, hints, reset))
    return false;
  m_hasVideo = true;
  m_players.video->SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
  return true;
}

// Closes what the slot plays and empties it; wait is passed on and lets the stream player finish
// its queue. The stream player object stays for the next stream. False when nothing was open.
bool CDVDPlayer::StopStream(ActiveStream& current, bool wait)
{
  if (current.id < 0)
    return false;
  CLog::Log(LOGNOTICE, "Closing stream player %d", current.playerNumber);
  if (IDVDStreamPlayer* player = StreamPlayerFor(current.playerNumber))
    player->CloseStream(wait);
  current.Clear();
  return true;
}

// Called for each slot with the stream of the packet just read. A stream that has vanished is
// closed once its player has run dry, so that what is still queued gets heard or seen. The slot is
// then empty, and the same packet's stream may take its place.
void CDVDPlayer::ReviewStreamChoice(ActiveStream& current, CDemuxStream* stream)
{
  IDVDStreamPlayer* player = StreamPlayerFor(current.playerNumber);
  if (!IsStreamStillValid(current) && (player == nullptr || player->IsStalled()))
    StopStream(current, true);
  if (IsPreferredStream(current, stream))
    OpenStream(current, stream->id, stream->source, true);
}

// Whether the slot's stream still exists in its demuxer, is enabled and is of the same kind. An
// empty slot counts as valid: there is nothing to stop.
bool CDVDPlayer::IsStreamStillValid(const ActiveStream& current)
{
  if (current.id < 0)
    return true;
  CDVDDemux* demuxer = nullptr;
  switch (SourceKind(current.source))
  {
    case SOURCE_KIND_TEXT_SUB:
      return true;
    case SOURCE_KIND_DEMUX:
      demuxer = m_pDemuxer.load();
      if (demuxer == nullptr)
        return m_pInputStream.load() == nullptr;
      break;
    case SOURCE_KIND_DEMUX_SUB:
      demuxer = m_pSubtitleDemuxer.load();
      break;
    case SOURCE_KIND_CAPTIONS:
      demuxer = m_pCCDemuxer.get();
      break;
    default:
      return false;
  }
  if (demuxer == nullptr)
    return false;
  const CDemuxStream* stream = demuxer->GetStream(current.id);
  // The kind is compared as well, because a demuxer can come to use the same id for another sort
  // of stream.
  if (stream == nullptr || stream->disabled || stream->type != current.kind)
    return false;
  // On a DVD the navigator picks the audio and subpicture streams.
  const CDVDInputStream* input = m_pInputStream.load();
  if (SourceKind(current.source) != SOURCE_KIND_DEMUX || input == nullptr ||
      !input->IsStreamType(INPUT_TYPE_DVD))
    return true;
  // When the navigator has moved to another track the old one no longer matches, and
  // ReviewStreamChoice may close it.
  if (current.kind == StreamKind::Audio)
    return stream->physicalId == m_dvd.selectedAudioStream;
  if (current.kind == StreamKind::Subtitle)
    return stream->physicalId == m_dvd.selectedSubpictureStream;
  return true;
}

// Whether the slot should change to this stream. Apart from a DVD the answer is yes just for an
// empty slot, and not for subtitles: a stream being played is not swapped for one that happens to
// turn up.
bool CDVDPlayer::IsPreferredStream(const ActiveStream& current, const CDemuxStream* stream) const
{
  if (m_PlayerOptions.videoOnly && current.kind != StreamKind::Video)
    return false;
  if (stream->disabled)
    return false;
  const CDVDInputStream* input = m_pInputStream.load();
  if (input != nullptr && input->IsStreamType(INPUT_TYPE_DVD))
  {
    // The navigator chooses; the demuxer's streams only follow it.
    const int currentKind = SourceKind(current.source);
    // An empty slot has no source kind yet, so that is let through along with the demuxer's own. A
    // slot holding a subtitle from another file is not taken over by the disc.
    if ((currentKind != SOURCE_KIND_DEMUX && currentKind != SOURCE_KIND_NONE) ||
        SourceKind(stream->source) != SOURCE_KIND_DEMUX || stream->type != current.kind ||
        stream->id == current.id)
      return false;
    if (current.kind == StreamKind::Audio)
      return stream->physicalId == m_dvd.selectedAudioStream;
    if (current.kind == StreamKind::Subtitle)
      return stream->physicalId == m_dvd.selectedSubpictureStream;
    return current.kind == StreamKind::Video && current.id < 0;
  }
  if (stream->source == current.source && stream->id == current.id)
    return false;
  if (stream->type != current.kind)
    return false;
  // A subtitle is never switched to without the user.
  if (current.kind == StreamKind::Subtitle)
    return false;
  return current.id < 0;
}

// Called after the audio stream changed, since forced subtitles go with its language. An ordinary
// subtitle the user is watching is left alone. Otherwise a forced one in the new language is
// opened and shown, and when there is none the old one is closed and subtitles are hidden. True
// when one was opened.
bool CDVDPlayer::PickForcedSubtitle()
{
  const SelectableStream inUse = EntryInUse(m_SelectionStreams, StreamKind::Subtitle,
                                            GetSubtitle());
  if (!(inUse.flags & StreamFlag::Forced) && GetSubtitleVisible())
    return false;
  const SelectableStream audio = EntryInUse(m_SelectionStreams, StreamKind::Audio,
                                            GetAudioStream());
  for (const SelectableStream& entry : m_SelectionStreams.List(StreamKind::Subtitle))
  {
    if ((entry.flags & StreamFlag::Forced) &&
        CLanguageCodes::GetInstance().CompareLanguageCodes(entry.language, audio.language) &&
        OpenStream(m_CurrentSubtitle, entry.id, entry.source, true))
    {
      ShowSubtitles(true);
      return true;
    }
  }
  StopStream(m_CurrentSubtitle, true);
  ShowSubtitles(false);
  return false;
}

// Adds the file to the list of subtitle streams without opening a stream player. Returns the list
// index of its first stream, or -1 if a VobSub pair is incomplete or cannot be opened. The caller
// decides whether to switch to it.
int CDVDPlayer::AddExternalSubtitle(const std::string& fileName, const std::string& partner)
{
  const std::string extension = PathUtils::GetExtension(fileName);
  if (extension == ".idx")
  {
    std::string sub = partner;
    if (sub.empty())
      sub = CUtil::FindVobSubData(fileName);
    if (sub.empty())
      return -1;
    // This demuxer lives just long enough to list the languages it holds; OpenStream opens the
    // file again when one of them is chosen.
    std::unique_ptr<CDVDDemux> vobsub(
        GetServices<DVDPlayerServices>()->openVobsub(fileName, 0, sub));
    if (!vobsub)
      return -1;
    FillSelection(vobsub.get(), false, sub);
    const CUtil::ExternalStreamDetails details = CUtil::GetExternalStreamDetailsFromFilename(
        m_filename, fileName);
    const int source = m_SelectionStreams.SourceFor(SOURCE_KIND_DEMUX_SUB, fileName);
    for (const SelectableStream& entry : m_SelectionStreams.List(StreamKind::Subtitle))
    {
      // One VobSub file can hold several languages, hence a loop over the entries of this source.
      // The file's name fills in a missing name or language, while flags found in the name replace
      // those of the entry.
      if (entry.source != source)
        continue;
      SelectableStream updated = entry;
      if (updated.name.empty())
        updated.name = details.name;
      if (updated.language.empty())
        updated.language = details.language;
      if (details.flags != 0)
        updated.flags = static_cast<int>(details.flags);
      m_SelectionStreams.AddOrReplace(updated);
    }
    return m_SelectionStreams.FindIndex(StreamKind::Subtitle, source, 0);
  }
  if (extension == ".sub")
  {
    // A .sub can be the data half of a VobSub pair or a text subtitle by itself. With an .idx
    // beside it the call starts over from that; without one it is added as text below.
    const std::string idx = CUtil::FindVobSubIndex(fileName);
    if (!idx.empty())
      return AddExternalSubtitle(idx, fileName);
  }

  const CUtil::ExternalStreamDetails details = CUtil::GetExternalStreamDetailsFromFilename(
      m_filename, fileName);
  SelectableStream entry;
  entry.kind = StreamKind::Subtitle;
  entry.source = m_SelectionStreams.SourceFor(SOURCE_KIND_TEXT_SUB, fileName);
  entry.id = 0;
  entry.fileName = fileName;
  entry.name = details.name;
  entry.language = details.language;
  if (details.flags != 0)
    entry.flags = static_cast<int>(details.flags);
  // A text file holds a single stream, so its id is 0 and source and id together identify it.
  m_SelectionStreams.AddOrReplace(entry);
  return m_SelectionStreams.FindIndex(StreamKind::Subtitle, entry.source, 0);
}

// The flag answers GetSubtitleVisible, the video player is what draws. Both are set together,
// while the subtitle stream keeps running when hidden so that it can be shown again without being
// reopened.
void CDVDPlayer::ShowSubtitles(bool visible)
{
  m_subtitlesVisible = visible;
  if (m_players.video)
    m_players.video->EnableSubtitle(visible);
}

// Messages

void CDVDPlayer::FlushStreams(bool queued, bool accurate, bool sync, double pts)
{
  // Makes the stream players start over after a jump. queued lets what is waiting play out first,
  // otherwise it is thrown away; accurate makes pts the point before which packets are dropped;
  // sync makes the slots set up their clock again with the next packets.
  double startPts = NOPTS_VALUE;
  // Packets have the offset taken off as they are read, so the point to compare them with needs
  // the same: 100,000,000 with an offset of 3,000,000 gives 97,000,000.
  if (accurate && HasValue(pts))
    startPts = pts - m_offset_pts;

  ActiveStream* streams[] = {&m_CurrentAudio, &m_CurrentVideo, &m_CurrentSubtitle,
                             &m_CurrentTeletext, &m_CurrentRadioRDS};
  for (ActiveStream* current : streams)
  {
    if (sync && current != &m_CurrentRadioRDS)
      current->initialised = false;
    current->lastDts = NOPTS_VALUE;
    current->reportedDts = NOPTS_VALUE;
    current->startPts = startPts;
  }
  m_CurrentRadioRDS.initialised = false;

  // These messages line up behind the packets already queued, so those are still played before the
  // decoders are reset. The direct flush and the refresh of the state below do not apply here.
  if (queued)
  {
    SendToStreamPlayer(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), StreamPlayerNumber::Audio);
    SendToStreamPlayer(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), StreamPlayerNumber::Video);
    SendToStreamPlayer(new CDVDMsg(CDVDMsg::VIDEO_KEEP_FRAMES), StreamPlayerNumber::Video);
    SendToStreamPlayer(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), StreamPlayerNumber::Subtitle);
    SendToStreamPlayer(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), StreamPlayerNumber::Teletext);
    SendToStreamPlayer(new CDVDMsg(CDVDMsg::GENERAL_RESET_DECODER), StreamPlayerNumber::RadioData);
    SyncStreamPlayers(SYNC_BY_ALL);
    return;
  }

  for (ActiveStream* current : streams)
  {
    if (IDVDStreamPlayer* player = StreamPlayerFor(current->playerNumber))
    {
      // Empties the queue first, then has the decoder drop what it already took in. The purge goes
      // with the higher priority.
      player->FlushMessages();
      player->SendMessage(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 1);
    }
  }
  if (m_playSpeed == 1000 || m_playSpeed == 0)
  {
    // The order matters. Once the players have taken the purge, notices that they had started on
    // the old position are dropped, then buffering asks them for new ones. The started flags are
    // cleared last and are set again as the answers are handled.
    WaitForStreamPlayers();
    m_messenger.Flush(CDVDMsg::PLAYER_STREAM_STARTED);
    SetCaching(CACHING_PICK);
    for (ActiveStream* current : streams)
      current->started = false;
  }

  if (HasValue(pts) && sync)
    m_clock.Discontinuity(pts, CDVDClock::AbsoluteTime());

  // Shows the new position at once. Waiting for a stamp to come through the emptied queues would
  // leave the old time on the screen until the first new packet plays.
  RefreshPlayerState(0);
  PublishState();
}

// Returns when both stream players have reached the message, when the thread is told to stop, or
// after a time-out. Subtitle, teletext and radio data are not waited for.
void CDVDPlayer::WaitForStreamPlayers()
{
  auto* message = new CDVDMsgGeneralSynchronize(1000, 0);
  // Each queue gets a reference of its own. With both players in place there are four, one of
  // which is given up before the wait; the last, released after it, keeps the message alive while
  // this thread waits on it.
  message->AddRef();
  if (m_players.audio)
  {
    message->AddRef();
    m_players.audio->SendMessage(message, 1);
  }
  if (m_players.video)
  {
    message->AddRef();
    m_players.video->SendMessage(message, 1);
  }
  message->Release();
  message->WaitWithAbort(&m_bStop, SYNC_BY_OWNER);
  message->Release();
}

// Puts one shared message at the end of the queues of sound and picture, if they are in use, and
// does not wait for it. sources names the players that have to meet at it.
void CDVDPlayer::SyncStreamPlayers(unsigned int sources)
{
  auto* message = new CDVDMsgGeneralSynchronize(10000, sources);
  if (m_CurrentAudio.id >= 0 && m_players.audio)
  {
    message->AddRef();
    m_players.audio->SendMessage(message, 0);
  }
  if (m_CurrentVideo.id >= 0 && m_players.video)
  {
    message->AddRef();
    m_players.video->SendMessage(message, 0);
  }
  message->Release();
}

// Serves the queue until it is empty, without waiting for more. It runs on the player's thread,
// which is why the branches may replace streams and the demuxer freely. Each message is released
// at the end of its pass, so a branch must not leave the loop body early or keep the pointer.
void CDVDPlayer::HandleMessages()
{
  CDVDMsg* message = nullptr;
  while (m_messenger.Get(&message, 0) == MSGQ_SUCCESS)
  {
    // The message at hand is already out of the queue, so the counts tell whether a newer seek is
    // waiting. When a held key queues several, the older ones are passed over and just the last is
    // carried out.
    const bool lastSeek = m_messenger.CountOfType(CDVDMsg::PLAYER_SEEK_TIME) == 0 &&
                          m_messenger.CountOfType(CDVDMsg::PLAYER_SEEK_TO_CHAPTER) == 0;
    if (message->IsType(CDVDMsg::PLAYER_SEEK_TIME))
    {
      if (lastSeek && m_State.seekable)
      {
        auto* seek = static_cast<CDVDMsgPlayerSeek*>(message);
        // Seeks the player makes for itself (catching up, skipping a cut, changing the audio
        // stream) are marked as trick play: they show no seek display and do not start buffering
        // here.
        if (!seek->GetTrickPlay())
        {
          ShowSeekInfo(100000);
          if (seek->GetFlush())
            SetCaching(CACHING_PICK);
        }
        int time = seek->GetTime();
        // The time comes from what the user sees, which leaves out the cuts. With a cut of 60,000
        // ms before it a shown 100,000 stands for 160,000 in the file.
        if (seek->GetRestore())
          time = static_cast<int>(m_Edl.AddCutTime(time));
        // Without time seeking of its own the input leaves the demuxer to seek in its own
        // timestamps. When the shown time came from the input, it differs from those by the
        // state's offset, which is exchanged for the demuxer's here. With the demuxer's own time
        // both offsets agree and nothing is added.
        if (dynamic_cast<CDVDInputStream::ISeekTime*>(m_pInputStream.load()) == nullptr)
          time += static_cast<int>((m_offset_pts - m_State.timeOffset) * 1000 / TIME_BASE);
        CLog::Log(LOGDEBUG, "demuxer seek to: %d", time);
        double start = NOPTS_VALUE;
        CDVDDemux* demuxer = m_pDemuxer.load();
        if (demuxer != nullptr && demuxer->SeekTime(time, seek->GetBackward(), &start))
        {
          CLog::Log(LOGDEBUG, "demuxer seek to: %d, success", time);
          if (CDVDDemux* subtitles = m_pSubtitleDemuxer.load())
          {
            if (!subtitles->SeekTime(time, seek->GetBackward()))
              CLog::Log(LOGDEBUG, "failed to seek subtitle demuxer: %d, success", time);
          }
          // Stands as the position until a packet brings a newer one. If the demuxer does not tell
          // where it landed, the time asked for is taken, but just when the time comes from the
          // demuxer itself; a display time of the input counts differently.
          m_StateInput.lastDts = (m_StateInput.timeSource == 0 && !HasValue(start)) ? time * 1000.0
                                                                                    : start;
          FlushStreams(!seek->GetFlush(), seek->GetAccurate(), seek->GetSync(), start);
        }
        else
        {
          CLog::Log(LOGWARNING, "error while seeking");
        }
        if (!seek->GetTrickPlay())
          ShowSeekInfo(2500);
        CDVDInputStream* input = m_pInputStream.load();
        // Remembered for the navigator's hop event, which follows a seek: OnDVDNavResult then
        // skips the purge that has just been done here.
        if (input != nullptr && input->IsStreamType(INPUT_TYPE_DVD))
          m_dvd.state = DVDSTATE_SEEK;
      }
    }
    else if (message->IsType(CDVDMsg::PLAYER_SEEK_TO_CHAPTER))
    {
      if (lastSeek)
      {
        ShowSeekInfo(100000);
        SetCaching(CACHING_PICK);
        const int64_t before = GetTime();
        double start = NOPTS_VALUE;
        int offset = 0;
        CDVDDemux* demuxer = m_pDemuxer.load();
        const int chapter = static_cast<CDVDMsgPlayerSeekChapter*>(message)->GetChapter();
        if (demuxer != nullptr && demuxer->SeekChapter(chapter, &start))
        {
          FlushStreams(false, true, true, start);
          // How far the jump went in milliseconds, for the seek display. The time before has to be
          // read ahead of the flush, which moves the clock.
          offset = static_cast<int>(start * 1000 / TIME_BASE - before);
          m_callback.OnPlayBackSeekChapter(chapter);
        }
        ShowSeekInfo(2500, offset);
      }
    }
    else if (message->IsType(CDVDMsg::DEMUXER_RESTART))
    {
      // A reset can replace the demuxer's streams, so the old pointers are dropped first. The next
      // packets compare their hints anew.
      m_CurrentAudio.demuxStream = nullptr;
      m_CurrentVideo.demuxStream = nullptr;
      m_CurrentSubtitle.demuxStream = nullptr;
      if (CDVDDemux* demuxer = m_pDemuxer.load())
        demuxer->Reset();
      if (CDVDDemux* subtitles = m_pSubtitleDemuxer.load())
        subtitles->Reset();
    }
    else if (message->IsType(CDVDMsg::PLAYER_AUDIO_STREAM))
    {
      const int index = static_cast<CDVDMsgPlayerSetAudioStream*>(message)->GetStreamId();
      const SelectableStream entry = m_SelectionStreams.Get(StreamKind::Audio, index);
      // An index that is not in the list gives a source of 0. An entry that belongs to the
      // navigator is not opened here either.
      if (entry.source != 0 && SourceKind(entry.source) != SOURCE_KIND_NAV)
      {
        StopStream(m_CurrentAudio, false);
        OpenStream(m_CurrentAudio, entry.id, entry.source, true);
        PickForcedSubtitle();
        // The packets already read hold nothing of the new track, which was being discarded.
        // Seeking to the present position reads them again with it, so the sound begins where the
        // picture is and not a queue's length later. restore is set because GetTime leaves out the
        // cuts.
        CDVDMsgPlayerSeek::CMode mode;
        mode.time = static_cast<int>(GetTime());
        mode.backward = true;
        mode.flush = true;
        mode.accurate = true;
        mode.restore = true;
        mode.trickplay = true;
        mode.sync = true;
        m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
      }
    }
    else if (message->IsType(CDVDMsg::PLAYER_SUBTITLE_STREAM))
    {
      const int index = static_cast<CDVDMsgPlayerSetSubtitleStream*>(message)->GetStreamId();
      const SelectableStream entry = m_SelectionStreams.Get(StreamKind::Subtitle, index);
      if (entry.source != 0 && SourceKind(entry.source) != SOURCE_KIND_NAV)
      {
        StopStream(m_CurrentSubtitle, false);
        OpenStream(m_CurrentSubtitle, entry.id, entry.source, true);
      }
    }
    else if (message->IsType(CDVDMsg::PLAYER_SUBTITLE_VISIBLE))
    {
      ShowSubtitles(*static_cast<CDVDMsgBool*>(message));
    }
    else if (message->IsType(CDVDMsg::GENERAL_PURGE))
    {
      FlushStreams(false, true, true, NOPTS_VALUE);
    }
    else if (message->IsType(CDVDMsg::PLAYER_SETSPEED))
    {
      const int speed = *static_cast<CDVDMsgInt*>(message);
      const int old = m_playSpeed;
      {
        // The shown time must not jump when the speed changes.
        CScopedLock lock(m_StateSection);
        // Brings the position up to date with the old speed before the new one applies, because
        // GetTime reckons on from refreshedAt with the speed of the moment. At double speed 0.3
        // seconds since the last refresh add 600 ms; the step is held to one second either way.
        if (m_State.refreshedAt > 0)
        {
          const double now = CDVDClock::AbsoluteTime();
          double elapsed = (old / 1000) * (now - m_State.refreshedAt) * 1000 / TIME_BASE;
          elapsed = std::clamp(std::trunc(elapsed), -1000.0, 1000.0);
          m_State.playTime += elapsed;
          m_State.refreshedAt = now;
        }
      }
      // Told for a change between two running speeds. Pause and resume have callbacks of their
      // own.
      if (speed != 0 && old != 0 && speed != old)
        m_callback.OnPlayBackSpeedChanged(speed / 1000);
      if (speed == 1000 && old != 1000 && old != 0)
      {
        // Leaving fast forward or rewind: go on from the picture shown.
        CDVDMsgPlayerSeek::CMode mode;
        mode.time = static_cast<int>((m_clock.PlayingTime() + m_State.timeOffset) * 1000 /
                                     TIME_BASE);
        // The picture's own time is preferred; the clock's reading serves while no picture time is
        // known. Queued packets belong to the old speed, so the seek flushes them.
        if (m_State.displayTime != 0)
          mode.time = static_cast<int>(m_State.displayTime);
        mode.backward = old < 0;
        mode.flush = true;
        mode.accurate = false;
        mode.restore = false;
        mode.trickplay = true;
        mode.sync = true;
        m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
      }
      CDVDInputStream* input = m_pInputStream.load();
      if (input != nullptr && input->IsStreamType(INPUT_TYPE_PVRMANAGER) && speed != old)
        CDVDInputStreamPVRManager::PauseStream(speed == 0);
      m_playSpeed = speed;
      // Set directly: a speed change ends any buffering without its side effects.
      m_caching = CACHING_NONE;
      m_clock.SetSpeed(speed);
      if (m_players.audio)
        m_players.audio->SetSpeed(speed);
      if (m_players.video)
        m_players.video->SetSpeed(speed);
      if (CDVDDemux* demuxer = m_pDemuxer.load())
      {
        // A pause is merely noted here. Process passes it to the demuxer once a queue is full, so
        // that the buffers can still fill; a running speed is handed over at once.
        m_demuxerPausePending = speed == 0;
        if (speed != 0)
          demuxer->SetSpeed(speed);
      }
    }
    else if (message->IsType(CDVDMsg::PLAYER_RESTORE_STATE))
    {
      ShowSeekInfo(100000);
      SetCaching(CACHING_PICK);
      auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(m_pInputStream.load());
      if (menus != nullptr &&
          menus->SetState(static_cast<CDVDMsgPlayerSetState*>(message)->GetState()))
      {
        m_dvd.state = DVDSTATE_NORMAL;
        m_dvd.stillTime = 0;
        m_dvd.stillStart = 0;
      }
      ShowSeekInfo(2500);
    }
    else if (message->IsType(CDVDMsg::GENERAL_ACTION))
    {
      OnAction(static_cast<CDVDMsgAction*>(message)->m_value);
    }
    else if (message->IsType(CDVDMsg::PLAYER_CHANNEL_UP) ||
             message->IsType(CDVDMsg::PLAYER_CHANNEL_DOWN) ||
             message->IsType(CDVDMsg::PLAYER_CHANNEL_PREVIEW_UP) ||
             message->IsType(CDVDMsg::PLAYER_CHANNEL_PREVIEW_DOWN) ||
             message->IsType(CDVDMsg::PLAYER_CHANNEL_NUMBER) ||
             message->IsType(CDVDMsg::PLAYER_CHANNEL_SWITCH))
    {
      SwitchChannel(*message);
    }
    else if (message->IsType(CDVDMsg::PLAYER_RECORD))
    {
      if (auto* channel = dynamic_cast<CDVDInputStream::IChannel*>(m_pInputStream.load()))
        channel->Record(*static_cast<CDVDMsgBool*>(message));
    }
    else if (message->IsType(CDVDMsg::PLAYER_STREAM_STARTED))
    {
      const int player = *static_cast<CDVDMsgInt*>(message);
      if (player == StreamPlayerNumber::Audio)
        m_CurrentAudio.started = true;
      else if (player == StreamPlayerNumber::Video)
        m_CurrentVideo.started = true;
      CLog::Log(LOGDEBUG, "CDVDPlayer::HandleMessages - player started %d", player);
      // The switch counts as done when the new channel's picture starts, or its sound if it has no
      // video. The flag makes the report go out once per switch.
      if (m_switchedChannelPending &&
          (player == StreamPlayerNumber::Video ||
           (player == StreamPlayerNumber::Audio && m_CurrentVideo.id < 0)))
      {
        m_switchedChannelPending = false;
        GetServices<DVDPlayerServices>()->switchedChannelShows();
      }
    }
    else if (message->IsType(CDVDMsg::PLAYER_STATE_STAMP))
    {
      // A stamp has travelled through a stream player's queue along with the packets, so it tells
      // what is being shown and not what has just been read. While the picture runs its stamps
      // alone count; the sound's take over when there is no running picture. Taking both would
      // make the time jump between the two.
      const SPlayerState& stamped = static_cast<CDVDMsgType<SPlayerState>*>(message)->m_value;
      CScopedLock lock(m_StateSection);
      if (m_CurrentVideo.started && m_players.video && !m_players.video->IsEOS())
      {
        if (stamped.reportingPlayer == StreamPlayerNumber::Video)
          m_State = stamped;
      }
      else if (m_CurrentAudio.started)
      {
        if (stamped.reportingPlayer == StreamPlayerNumber::Audio)
          m_State = stamped;
      }
    }
    else if (message->IsType(CDVDMsg::SUBTITLE_OPEN_FILE))
    {
      const std::string& file = static_cast<CDVDMsgString*>(message)->m_value;
      // A subtitle added by the user is chosen and made visible straight away, unlike the files
      // found when the item was opened.
      const int index = AddExternalSubtitle(file, "");
      if (index >= 0)
      {
        const SelectableStream entry = m_SelectionStreams.Get(StreamKind::Subtitle, index);
        StopStream(m_CurrentSubtitle, false);
        OpenStream(m_CurrentSubtitle, entry.id, entry.source, true);
        ShowSubtitles(true);
      }
    }
    else if (message->IsType(CDVDMsg::GENERAL_SYNCHRONIZE))
    {
      // Releasing is this thread's answer: waiting here too would mark the
      // same owner bit as the caller, and both would sit out the time-out.
      CLog::Log(LOGDEBUG, "CDVDPlayer - CDVDMsg::GENERAL_SYNCHRONIZE");
    }
    message->Release();
  }
}

// Reading and routing

bool CDVDPlayer::ReadPacket(DemuxPacket*& packet, CDemuxStream*& stream)
{
  // Four outcomes: true with a stream is a packet to route; true without one is a packet that
  // needs nothing further; false with a packet means its stream is unknown and the caller frees
  // it; false without a packet means there was nothing to read.
  packet = nullptr;
  stream = nullptr;
  auto applyOffset = [this](DemuxPacket* p) {
    if (HasValue(p->dts))
      p->dts -= m_offset_pts;
    if (HasValue(p->pts))
      p->pts -= m_offset_pts;
  };

  CDVDDemux* subtitles = m_pSubtitleDemuxer.load();
  // External subtitles are read first, but just while their player has room, so a full subtitle
  // queue does not hold up the film.
  if (subtitles != nullptr && m_players.subtitle && m_players.subtitle->AcceptsData())
  {
    packet = subtitles->Read();
    if (packet != nullptr)
    {
      applyOffset(packet);
      if (packet->iStreamId < 0)
        return true;
      stream = subtitles->GetStream(packet->iStreamId);
      if (stream == nullptr)
      {
        CLog::Log(LOGERROR, "%s - Error demux packet doesn't belong to a valid stream",
                  "CDVDPlayer::ReadPacket");
        return false;
      }
      // A source of 0 marks a stream that has appeared since the list was made. The file's entries
      // are removed and listed again, which also gives the stream its source.
      if (stream->source == 0)
      {
        const SelectableStream entry = m_SelectionStreams.Get(StreamKind::Subtitle, GetSubtitle());
        m_SelectionStreams.Remove(0, entry.source);
        FillSelection(subtitles, false, entry.fileName2);
      }
      return true;
    }
  }

  CDVDDemux* demuxer = m_pDemuxer.load();
  if (demuxer == nullptr)
    return false;
  packet = demuxer->Read();
  if (packet == nullptr)
    return false;

  // The demuxer's streams have changed, for example with a new programme. The list is rebuilt and
  // the defaults are chosen without a reset, so sound or picture of an unchanged format plays on.
  // stream stays null and Process frees the packet.
  if (packet->iStreamId == DMX_SPECIALID_STREAMCHANGE)
  {
    m_SelectionStreams.Remove(0, SOURCE_KIND_DEMUX);
    FillSelection(demuxer, true);
    SelectDefaultStreams(false);
    return true;
  }

  // Takes out the jumps CheckContinuity has found so far, so the rest of the player sees
  // timestamps that run on. Missing times stay missing.
  applyOffset(packet);
  if (packet->iStreamId < 0)
    return true;
  stream = demuxer->GetStream(packet->iStreamId);
  if (stream == nullptr)
  {
    CLog::Log(LOGERROR, "%s - Error demux packet doesn't belong to a valid stream",
              "CDVDPlayer::ReadPacket");
    return false;
  }
  if (stream->source == 0)
  {
    m_SelectionStreams.Remove(0, SOURCE_KIND_DEMUX);
    FillSelection(demuxer, true);
  }
  return true;
}

// Takes over the packet: it goes to the slot that plays its stream or is freed here.
void CDVDPlayer::RoutePacket(CDemuxStream* stream, DemuxPacket* packet)
{
  ActiveStream* streams[] = {&m_CurrentAudio, &m_CurrentVideo, &m_CurrentSubtitle,
                             &m_CurrentTeletext, &m_CurrentRadioRDS};
  for (ActiveStream* current : streams)
  {
    // The id alone does not identify a stream, since a subtitle file may use the same id as the
    // film. The source tells them apart.
    if (current->id == packet->iStreamId && current->source == stream->source &&
        current->kind == stream->type)
    {
      FeedPacket(*current, stream, packet);
      return;
    }
  }
  // Nothing plays it: let the demuxer skip it from now on.
  stream->SetDiscard(DiscardAll);
  CDVDDemuxUtils::FreeDemuxPacket(packet);
}

void CDVDPlayer::ProcessCaptions(CDemuxStream* video, DemuxPacket* packet)
{
  // FFmpeg's MPEG-2 and H.264 ids: the pictures that carry A/53 captions.
  if (video->codec != 2 && video->codec != 27)
    return;
  if (!CSettings::Get().GetBool(CSettings::SETTING_SUBTITLES_PARSECAPTIONS))
    return;
  // The caption demuxer lives on from picture to picture, because a caption can be spread over
  // several. The video packet stays the caller's; the first read gets it, the following ones take
  // out what else it yielded.
  if (!m_pCCDemuxer)
    m_pCCDemuxer = std::make_unique<CDVDDemuxCC>(video->codec);
  for (DemuxPacket* caption = m_pCCDemuxer->Read(packet); caption != nullptr;
       caption = m_pCCDemuxer->Read(nullptr))
  {
    CDemuxStream* stream = m_pCCDemuxer->GetStream(caption->iStreamId);
    if (stream == nullptr)
    {
      CDVDDemuxUtils::FreeDemuxPacket(caption);
      continue;
    }
    // A service seen for the first time becomes a subtitle stream to choose.
    if (stream->source == 0)
      FillSelection(m_pCCDemuxer.get(), false);
    // Comes back through FeedPacket, but as a subtitle: captions are looked for in video packets,
    // so this does not recurse further.
    RoutePacket(stream, caption);
  }
}

// Takes one packet through the checks before it is queued. The order counts: captions need the
// packet while it is still owned here; a changed format must reopen the decoder before the packet
// reaches it; and timestamps have to be corrected before they are recorded as the slot's position.
void CDVDPlayer::FeedPacket(ActiveStream& current, CDemuxStream* stream, DemuxPacket* packet)
{
  if (current.kind == StreamKind::Video)
    ProcessCaptions(stream, packet);
  CheckHintChange(current, stream);
  const bool audioOrVideo = current.kind == StreamKind::Audio || current.kind == StreamKind::Video;
  // The 4-byte end of a still sequence carries no time of its own.
  const bool stillEnd = current.kind == StreamKind::Video && packet->iSize == 4;
  if (audioOrVideo)
    CheckStallBuffering(current);
  if (audioOrVideo && !stillEnd)
    CheckContinuity(current, packet);
  if (!stillEnd)
    TrackPacketTimes(current, packet);
  // A cut is asked for first, as CheckPlayerInit may change the slot's state. That call stands on
  // the left of the next line so that it runs in either case. A packet to drop is still sent,
  // marked as such, because later pictures may need it to be decoded.
  const bool inCut = IsInEdlCut(current);
  const bool drop = CheckPlayerInit(current) || inCut;
  if (current.kind == StreamKind::Audio && !inCut && HasValue(current.lastDts))
  {
    const auto at = static_cast<int>((current.lastDts + m_offset_pts) * 1000 / TIME_BASE);
    EdlCut cut;
    // Sends a message at the edges of a muted stretch, not for each packet within it; the marker
    // remembers that the sound is off.
    const bool covered = m_Edl.FindCut(at, &cut);
    if (covered && cut.action == EdlAction::MUTE && !m_EdlAutoSkipMarkers.mute)
    {
      SendToStreamPlayer(new CDVDMsgBool(CDVDMsg::AUDIO_SILENCE, true), current.playerNumber);
      m_EdlAutoSkipMarkers.mute = true;
    }
    else if (!covered && m_EdlAutoSkipMarkers.mute)
    {
      SendToStreamPlayer(new CDVDMsgBool(CDVDMsg::AUDIO_SILENCE, false), current.playerNumber);
      m_EdlAutoSkipMarkers.mute = false;
    }
  }
  // From here on the packet belongs to the message and must not be touched.
  SendToStreamPlayer(new CDVDMsgDemuxerPacket(packet, drop), current.playerNumber);

  // The navigator reports a menu's button before the sub-picture that draws
  // it arrives: a new menu picture takes the current button at once.
  CDVDInputStream* input = m_pInputStream.load();
  if (current.playerNumber == StreamPlayerNumber::Subtitle && m_players.subtitle &&
      input != nullptr && input->IsStreamType(INPUT_TYPE_DVD))
  {
    auto* navigator = static_cast<CDVDInputStreamNavigator*>(input);
    if (navigator->IsInMenu())
      m_players.subtitle->UpdateOverlayInfo(navigator, ButtonStateNormal);
  }
}

// Reopens the slot when its stream's format has changed. Comparing the pointer and the change
// count is cheap and settles most packets; the full hints are built when one of them differs, or
// when the pointer was cleared because the demuxer or its streams changed. The new count is stored
// even if nothing needed reopening.
void CDVDPlayer::CheckHintChange(ActiveStream& current, CDemuxStream* stream)
{
  if (stream == current.demuxStream && stream->changes == current.changeCount)
    return;
  const DemuxStreamHints hints(*stream, true);
  if (hints != current.hints)
    OpenStream(current, stream->id, stream->source, true);
  current.demuxStream = stream;
  current.changeCount = stream->changes;
}

// Records how far the slot has been read. A packet without dts goes by its pts, and one without
// either leaves the position where it was.
void CDVDPlayer::TrackPacketTimes(ActiveStream& current, const DemuxPacket* packet)
{
  double dts = packet->dts;
  if (!HasValue(dts))
    dts = packet->pts;
  if (!HasValue(dts))
    dts = current.lastDts;

  // The packet's own duration is best. Otherwise the distance between packets is averaged in at
  // one tenth, so a single odd gap moves it little: 40,000 with a gap of 50,000 becomes 41,000.
  if (packet->duration > 0)
    current.frameDuration = packet->duration;
  else if (HasValue(dts) && HasValue(current.lastDts) && HasValue(current.frameDuration))
    current.frameDuration = (9 * current.frameDuration + (dts - current.lastDts)) / 10;
  current.lastDts = dts;

  // Five times a second of film the state is sent along. Once the slot is initialised it goes
  // through the queue and arrives when this packet's turn has come; before that nothing is being
  // played, and what is known is published at once.
  if (!HasValue(current.reportedDts) || std::abs(current.reportedDts - dts) > 200000)
  {
    current.reportedDts = dts;
    if (current.initialised)
    {
      RefreshPlayerState(0);
      SendToStreamPlayer(new CDVDMsgType<SPlayerState>(CDVDMsg::PLAYER_STATE_STAMP, m_StateInput),
                         current.playerNumber);
    }
    else
    {
      PublishState();
    }
  }
}

// Builds the working state from demuxer, input, edit list and queues. It fills a copy and stores
// that at the end; m_State, which the getters show, is not changed here. Later sources overwrite
// earlier ones, so the order decides whose time counts.
void CDVDPlayer::RefreshPlayerState(int interval)
{
  const double now = CDVDClock::AbsoluteTime();
  // The interval is in milliseconds and the clock in millionths of a second, so 200 holds a
  // refresh off for 200,000. With 0 it goes through.
  if (m_StateInput.refreshedAt != 0 && m_StateInput.refreshedAt + interval * 1000.0 > now)
    return;

  SPlayerState state = m_StateInput;
  // A stream that decodes up to the point of an accurate seek or a resume
  // reads packets from the key frame before it: until it reaches the point
  // it has played none of them, and the point is where playback stands.
  const auto position = [](const ActiveStream& current) {
    return current.id >= 0 && !current.initialised && HasValue(current.startPts) ? current.startPts
                                                                                 : current.lastDts;
  };
  // The picture's position comes first, then the sound's, then the points where the two are to
  // start.
  double lastDts = position(m_CurrentVideo);
  if (!HasValue(lastDts))
    lastDts = position(m_CurrentAudio);
  if (!HasValue(lastDts))
    lastDts = m_CurrentVideo.startPts;
  if (!HasValue(lastDts))
    lastDts = m_CurrentAudio.startPts;
  // Right after a seek no stream has a time yet: the seek's own target
  // stands until one has, or the time would read 0 (and a rewind take
  // itself to be at the start).
  if (HasValue(lastDts))
    state.lastDts = lastDts;

  CDVDDemux* demuxer = m_pDemuxer.load();
  CDVDInputStream* input = m_pInputStream.load();
  if (demuxer != nullptr)
  {
    state.currentChapter = IsInMenu() ? 0 : demuxer->GetChapter();
    state.chapterList.clear();
    for (int chapter = 1; chapter <= demuxer->GetChapterCount(); ++chapter)
    {
      std::string name;
      demuxer->GetChapterName(name, chapter);
      // The demuxer counts chapter starts in seconds.
      state.chapterList.emplace_back(name, demuxer->GetChapterPos(chapter) * 1000);
    }
    // Milliseconds in the file: a dts of 90,500,000 with no offset gives 90,500.
    state.playTime = HasValue(state.lastDts)
                         ? std::trunc((m_offset_pts + state.lastDts) * 1000 / TIME_BASE)
                         : 0;
    state.totalTime = demuxer->GetStreamLength();
    state.timeSource = 0;
  }

  state.pausable = true;
  state.seekable = true;

  if (input != nullptr)
  {
    if (auto* channel = dynamic_cast<CDVDInputStream::IChannel*>(input))
    {
      state.recordable = channel->CanRecord();
      state.recordingActive = channel->IsRecording();
    }
    if (auto* display = dynamic_cast<CDVDInputStream::IDisplayTime*>(input))
    {
      // An input that knows its own time is believed over the demuxer. timeSource remembers who
      // gave the time: 0 the demuxer, 1 the input, 2 a still picture.
      if (display->GetTotalTime() > 0)
      {
        state.playTime = display->GetTime();
        state.totalTime = display->GetTotalTime();
        state.timeSource = 1;
      }
    }
    if (auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(input))
    {
      if (!menus->GetState(state.navigatorState))
        state.navigatorState.clear();
      // During a still no packets arrive, so the time counts up from the moment it began.
      if (m_dvd.state == DVDSTATE_STILL)
      {
        state.playTime = static_cast<double>(VrinThreads::SystemClockMillis() - m_dvd.stillStart);
        state.totalTime = m_dvd.stillTime;
        state.timeSource = 2;
      }
    }
    if (auto* seekable = dynamic_cast<CDVDInputStream::ISeekable*>(input))
    {
      state.seekable = seekable->CanSeek();
      state.pausable = seekable->CanPause();
    }
  }

  // Time and length are both shown without the cuts: an hour with 300,000 ms cut out reads
  // 3,300,000 ms. Seeks marked restore add the cuts back.
  if (m_Edl.HasCut())
  {
    state.playTime = static_cast<double>(
        m_Edl.SubtractCutTime(static_cast<int>(std::llround(state.playTime))));
    state.totalTime = static_cast<double>(
        m_Edl.SubtractCutTime(static_cast<int>(std::llround(state.totalTime))));
  }

  // Packets are read ahead of the picture, so the picture's own pts is the better answer to what
  // is on the screen. It is used when the time comes from the demuxer, as the other sources count
  // on another scale.
  state.displayTime = state.playTime;
  if (m_CurrentVideo.id >= 0 && state.timeSource == 0 && m_players.video)
  {
    const double pts = m_players.video->GetCurrentPts();
    if (HasValue(pts))
      state.displayTime = std::trunc((m_offset_pts + pts) * 1000 / TIME_BASE);
  }

  // Without a length there is nothing to seek in, whatever the input said above.
  if (state.totalTime <= 0)
    state.seekable = false;

  // What has to be added to a timestamp to get the shown time. With the input's time at 600,000 ms
  // and the last dts at 20,000,000 it is 580,000,000.
  if (state.timeSource == 0)
    state.timeOffset = m_offset_pts;
  else if (HasValue(state.lastDts))
    state.timeOffset = state.playTime * 1000 - state.lastDts;

  if (m_CurrentAudio.id < 0 || demuxer == nullptr)
    state.audioDescription.clear();
  else if (const auto* audio = dynamic_cast<const CDemuxStreamAudio*>(
               demuxer->GetStream(m_CurrentAudio.id)))
    audio->GetStreamType(state.audioDescription);
  if (m_CurrentVideo.id < 0 || demuxer == nullptr)
    state.videoDescription.clear();
  else if (CDemuxStream* video = demuxer->GetStream(m_CurrentVideo.id);
           video != nullptr && video->type == StreamKind::Video)
    video->GetStreamInfo(state.videoDescription);

  const double queued = QueueTimeMs();
  double level = 0.0;
  double delay = 0.0;
  double offset = 0.0;
  // The cache's own figures are used where the input has a cache and a known size. Otherwise the
  // queues stand in, 8 seconds counting as full: 4,000 ms queued read as half.
  if (EstimateCacheTimes(level, delay, offset))
  {
    state.cacheEta = std::max(0.0, delay);
    state.cacheFill = std::clamp(level, 0.0, 1.0);
    state.cacheAhead = offset;
  }
  else
  {
    state.cacheEta = 0.0;
    state.cacheFill = std::min(1.0, queued / 8000.0);
    state.cacheAhead = state.totalTime != 0 ? queued / state.totalTime : 0.0;
  }
  XFILE::CacheStatus status;
  if (input == nullptr || !input->GetCacheStatus(&status))
  {
    state.cachedBytes = 0;
  }
  else
  {
    state.cachedBytes = status.forward;
    if (state.totalTime != 0)
      state.cachedBytes += input->GetLength() * static_cast<int64_t>(queued / state.totalTime);
  }

  // The choice depends on which streams are open, so it is looked at again with each refresh.
  ChooseClockMaster();

  state.refreshedAt = CDVDClock::AbsoluteTime();
  // Taken just for the store: m_StateInput is written on the player's thread, but some getters
  // read it from others.
  CScopedLock lock(m_StateSection);
  m_StateInput = state;
}

// Shows the working state without sending it through a queue. Used where no packet would bring it
// soon or at all: at the open, after a flush and when buffering begins.
void CDVDPlayer::PublishState()
{
  CScopedLock lock(m_StateSection);
  m_State = m_StateInput;
}

// Caching and synchronisation

double CDVDPlayer::QueueTimeMs() const
{
  // The fuller of the two queues counts, so a level of 50 percent gives 4,000 ms.
  int level = 0;
  if (m_players.audio)
    level = std::max(level, m_players.audio->GetLevel());
  if (m_players.video)
    level = std::max(level, m_players.video->GetLevel());
  // A full queue counts as 8 seconds.
  return level * 8000.0 / 100.0;
}

void CDVDPlayer::SetCaching(int state)
{
  // Leaves the choice to this method: filling up the cache where its state can be estimated,
  // otherwise waiting for the streams to start. It is settled before the comparison below, so
  // asking again in the same state changes nothing.
  if (state == CACHING_PICK)
  {
    double level = 0.0;
    double delay = 0.0;
    double offset = 0.0;
    state = EstimateCacheTimes(level, delay, offset) ? CACHING_FILL : CACHING_START;
  }
  const int old = m_caching;
  if (old == state)
    return;
  CLog::Log(LOGDEBUG, "CDVDPlayer::SetCaching - caching state %d", state);

  CDVDInputStream* input = m_pInputStream.load();
  // The buffering states hold the clock and both players still and ask each player to report when
  // it has started. HandlePlaySpeed waits for those answers before it lets playback resume.
  if (state == CACHING_FILL || state == CACHING_LIVE || state == CACHING_START)
  {
    m_clock.SetSpeed(0);
    if (m_players.audio)
    {
      m_players.audio->SetSpeed(0);
      m_players.audio->SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
    }
    if (m_players.video)
    {
      m_players.video->SetSpeed(0);
      m_players.video->SendMessage(new CDVDMsg(CDVDMsg::PLAYER_STREAM_STARTED), 1);
    }
    // The setting is in seconds, the input takes milliseconds. It is set back to 0 when playback
    // runs again.
    if (state == CACHING_LIVE && input != nullptr)
      input->ResetScanTimeout(static_cast<unsigned int>(CSettings::Get().GetInt(
                                  CSettings::SETTING_PVRPLAYBACK_SCANTIME)) *
                              1000);
  }
  // Resuming sets the clock and the players going. The step from there to none changes no speed,
  // since they are running already; from another state none has to start them itself.
  if (state == CACHING_RESUME || (state == CACHING_NONE && old != CACHING_RESUME))
  {
    m_clock.SetSpeed(m_playSpeed);
    if (m_players.audio)
      m_players.audio->SetSpeed(m_playSpeed);
    if (m_players.video)
      m_players.video->SetSpeed(m_playSpeed);
    if (input != nullptr)
      input->ResetScanTimeout(0);
  }
  m_caching = state;
  m_clock.SetDriftCorrection(0);
}

// Judges whether the cache holds enough to play to the end without stopping. level is the share of
// what is needed, at 1 or above enough and below 0 hopeless; delay is the time still to wait in
// millionths of a second; offset is the part of the file held ahead. False when there is no cache
// or the size is unknown, and the outputs must then not be used.
bool CDVDPlayer::EstimateCacheTimes(double& level, double& delay, double& offset)
{
  CDVDInputStream* input = m_pInputStream.load();
  CDVDDemux* demuxer = m_pDemuxer.load();
  if (input == nullptr || demuxer == nullptr)
    return false;
  XFILE::CacheStatus status;
  if (!input->GetCacheStatus(&status))
    return false;

  const int64_t length = input->GetLength();
  const int64_t remain = length - input->Seek(0, SEEK_CUR);
  if (status.forward < 0 || length <= 0 || remain < 0)
    return false;

  // Playing time per byte, averaged over the file: 5,000,000 ms in 1,000,000,000 bytes make 5
  // millionths of a second. It turns the queued time into bytes, so that 4,000 ms count as
  // 800,000.
  const double usPerByte = demuxer->GetStreamLength() * 1000000.0 / 1000.0 / length;
  const double queued = usPerByte > 0 ? 1000.0 * QueueTimeMs() / usPerByte : 0.0;
  const double cached = static_cast<double>(status.forward);

  delay = 0.0;
  level = 0.0;
  offset = (cached + queued) / length;
  // All that is left is in the cache: nothing more to wait for, whatever the
  // rate (which falls to 0 once the source is read to its end).
  if (cached >= remain)
  {
    level = 1.0;
    return true;
  }
  // No rate has been measured yet: the level stays 0, which keeps a filling cache waiting.
  if (status.currate == 0)
    return true;

  // The measured rate taken 10 % low.
  const double cacheUsPerByte = 1.1 * 1000000.0 / status.currate;
  // An example with 500,000,000 bytes to go at 5 per byte and a source needing 10 per byte:
  // playing takes 2,500 seconds, in which half of it arrives, so 250,000,000 have to be there
  // first. With 100,000,000 cached and nothing queued the level is 0.4 and the delay 1,500
  // seconds.
  const double playLeft = usPerByte * (remain + queued);
  const double cacheLeft = cacheUsPerByte * (remain - cached);
  const double cacheNeed = std::max(0.0, remain - playLeft / cacheUsPerByte);
  delay = cacheLeft - playLeft;

  // The cache can take no more and the source is still slower than required, so waiting longer
  // would not help. The negative level makes HandlePlaySpeed warn the user and start anyway.
  if (status.full && status.currate < status.maxrate)
  {
    CLog::Log(LOGDEBUG, "Readrate %u is too low with %u required", status.currate, status.maxrate);
    level = -1.0;
  }
  else if (cacheNeed + queued <= 0)
  {
    // Nothing left to read and nothing queued: the cache holds all there is.
    level = 1.0;
  }
  else
  {
    level = (cached + queued) / (cacheNeed + queued);
  }
  return true;
}

// Runs on each pass of the main loop. First it moves buffering on from state to state, then it
// watches normal playback for stalls, and at other speeds it seeks when the picture falls too far
// behind the clock.
void CDVDPlayer::HandlePlaySpeed()
{
  const bool inMenu = IsInMenu();
  int caching = m_caching;
  const bool audioInUse = m_CurrentAudio.id >= 0 && m_players.audio;
  const bool videoInUse = m_CurrentVideo.id >= 0 && m_players.video;

  // A menu waits for the user, so it is not held back by buffering.
  if (inMenu && caching != CACHING_NONE)
  {
    caching = CACHING_NONE;
  }
  else
  {
    // The tests follow one another on a local copy, so several steps can be taken in one pass and
    // just the last is carried out. Filling ends when the cache is good enough or cannot get
    // better; where it cannot be estimated, a full queue ends it.
    if (caching == CACHING_FILL)
    {
      double level = 0.0;
      double delay = 0.0;
      double offset = 0.0;
      if (EstimateCacheTimes(level, delay, offset))
      {
        if (level < 0.0)
        {
          QueueToast(21454, 21455);
          caching = CACHING_START;
        }
        else if (level >= 1.0)
        {
          caching = CACHING_START;
        }
      }
      else if ((audioInUse && !m_players.audio->AcceptsData()) ||
               (videoInUse && !m_players.video->AcceptsData()))
      {
        caching = CACHING_START;
      }
    }

    if (caching == CACHING_START)
    {
      // A stream that is not in use is not waited for. The started flags come from the players'
      // answers to SetCaching.
      if ((!videoInUse || m_CurrentVideo.started) && (!audioInUse || m_CurrentAudio.started))
        caching = CACHING_RESUME;
      // One stream gets no data while the other's queue is full.
      if (audioInUse && videoInUse &&
          ((!m_players.audio->AcceptsData() && !m_CurrentVideo.started) ||
           (!m_players.video->AcceptsData() && !m_CurrentAudio.started)))
        caching = CACHING_NONE;
    }

    if (caching == CACHING_LIVE)
    {
      CDVDDemux* demuxer = m_pDemuxer.load();
      const bool gotAudio = demuxer != nullptr && demuxer->GetNrOfAudioStreams() > 0;
      const bool gotVideo = demuxer != nullptr && demuxer->GetNrOfVideoStreams() > 0;
      const int audioLevel = m_players.audio ? m_players.audio->GetLevel() : 0;
      const int videoLevel = m_players.video ? m_players.video->GetLevel() : 0;
      const auto& settings = CAdvancedSettings::GetInstance();
      const bool audioOk = audioLevel > settings.iPVRMinAudioCacheLevel;
      const bool videoOk = videoLevel > settings.iPVRMinVideoCacheLevel;
      const bool full = (m_players.audio && !m_players.audio->AcceptsData()) ||
                        (m_players.video && !m_players.video->AcceptsData());
      // Each kind of stream the demuxer has must be above its minimum level. A full queue ends the
      // wait as well, because the reading loop stops then and the other level could not rise any
      // more.
      if (((gotAudio || gotVideo) && (!gotAudio || audioOk) && (!gotVideo || videoOk)) || full)
      {
        CLog::Log(LOGDEBUG, "set caching from pvr to done. audio (%d) = %d. video (%d) = %d",
                  audioOk, audioLevel, videoOk, videoLevel);
        caching = CACHING_NONE;
      }
      else
      {
        // A stream that reported its start while the buffer is still filling is held at speed 0
        // until it is done.
        if (m_CurrentAudio.started && m_players.audio)
          m_players.audio->SetSpeed(0);
        if (m_CurrentVideo.started && m_players.video)
          m_players.video->SetSpeed(0);
      }
    }

    if (caching == CACHING_RESUME)
    {
      // Buffering is over when neither player is stalled any longer.
      if ((!videoInUse || !m_players.video->IsStalled()) &&
          (!audioInUse || !m_players.audio->IsStalled()))
        caching = CACHING_NONE;
    }
  }

  if (caching != m_caching)
    SetCaching(caching);

  const int speed = m_playSpeed;
  if (speed == 1000 && !IsCaching() && !inMenu)
  {
    // Only a stall while playing calls for a re-sync: while the streams still
    // start (states 3 and 4) the sound has simply not arrived yet, and each
    // restart flushed the picture back to its next key frame. Nor while the
    // picture still decodes up to the point of a seek or a resume: the sound
    // waits for it there, and a restart would play from where it had got to.
    const bool pictureStarting = videoInUse && !m_CurrentVideo.initialised &&
                                 HasValue(m_CurrentVideo.startPts);
    if (m_caching == CACHING_NONE && audioInUse && m_CurrentAudio.initialised && !pictureStarting &&
        m_players.audio->IsStalled() && m_players.audio->GetLevel() == 0)
    {
      CLog::Log(LOGDEBUG, "CDVDPlayer::HandlePlaySpeed - audio stream stalled, triggering re-sync");
      RestartStreamStartup();
    }
    // Live sound cannot be read faster than it is broadcast. When its queue falls below 5 a
    // correction of -0.01 is set, and it stays until the level is above 20; the gap keeps it from
    // being switched on and off all the time. -1.0 stands for no change.
    if (BuffersLiveTV() && audioInUse)
    {
      double adjust = -1.0;
      const int level = m_players.audio->GetLevel();
      if (m_clock.DriftCorrection() == 0 && level < 5)
        adjust = -0.01;
      if (m_clock.DriftCorrection() < 0 && level > 20)
        adjust = 0.0;
      if (adjust != -1.0)
      {
        m_clock.SetDriftCorrection(adjust);
        CLog::Log(LOGDEBUG, "CDVDPlayer::HandlePlaySpeed set clock adjust: %f", adjust);
      }
    }
  }

  if (speed == 1000 || speed == 0)
    return;
  // A menu is run at normal speed, so fast forward or rewind ends when one is reached.
  if (inMenu)
  {
    ApplySpeed(1000);
    return;
  }
  // A negative speed may rewind from the end, where video has played out.
  if (!(videoInUse && m_CurrentVideo.started && m_CurrentVideo.initialised) && speed > 0)
    return;
  if (!videoInUse)
    return;

  const int64_t time = GetTime();
  // Nothing to judge until the time has moved. Without this the same moment would ask for a seek
  // on one pass after another.
  if (time == m_SpeedState.lastPlayTime)
    return;
  const double pts = m_players.video->GetCurrentPts();
  if (!HasValue(pts))
    return;
  double lastDts = NOPTS_VALUE;
  double timeOffset = 0.0;
  {
    CScopedLock lock(m_StateSection);
    lastDts = m_State.lastDts;
    timeOffset = m_State.timeOffset;
  }
  if (pts == m_SpeedState.lastVideoPts && !(m_SpeedState.lastVideoPts <= lastDts && speed < 0))
    return;

  m_SpeedState.lastVideoPts = pts;
  m_SpeedState.lastPlayTime = time;
  m_SpeedState.lastAbsoluteTime = CDVDClock::AbsoluteTime();

  // How far the clock is ahead of the picture in the direction of play, so the sign turns when
  // rewinding. Going forward it is divided by the speed, by 8 at most: at 4 times normal a gap of
  // 6,000,000 counts as 1,500,000 and leads to a seek, one of 3,000,000 counts as 750,000 and does
  // not.
  double error = (m_clock.PlayingTime() - m_SpeedState.lastVideoPts) * (speed < 0 ? -1 : 1);
  if (speed > 1000)
    error /= std::min(speed / 1000, 8);

  if (error > 1000000)
  {
    const int clockMs = static_cast<int>(m_clock.PlayingTime() / 1000);
    // No further catch-up seek until the clock has moved by more than a second since the last, so
    // that the picture gets a chance to follow.
    if (std::abs(clockMs - m_SpeedState.lastSeekTime) > 1000)
    {
      CLog::Log(LOGDEBUG, "CDVDPlayer::Process - Seeking to catch up");
      m_SpeedState.lastSeekTime = clockMs;
      CDVDMsgPlayerSeek::CMode mode;
      // A second ahead in the direction of play: behind the clock when
      // rewinding, or the seek lands where the picture already was.
      const double ahead = speed < 0 ? -1000000.0 : 1000000.0;
      mode.time = static_cast<int>((m_clock.PlayingTime() + timeOffset + ahead) / 1000);
      mode.backward = speed < 0;
      mode.flush = true;
      mode.accurate = false;
      mode.restore = false;
      mode.trickplay = true;
      // The clock keeps running and the picture is brought to it; syncing would set the clock back
      // to the picture instead.
      mode.sync = false;
      m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
    }
  }
}

// Called while the file layer waits, so the main loop is stuck inside a read and cannot notice by
// itself that the queues ran dry. Starts buffering in its place, but just at normal speed, outside
// menus and when nothing is left to play.
void CDVDPlayer::OnInputWaits()
{
  if (m_caching != CACHING_NONE || m_playSpeed != 1000 || IsInMenu() || m_bAbortRequest)
    return;
  const bool audioInUse = m_CurrentAudio.id >= 0 && m_players.audio;
  const bool videoInUse = m_CurrentVideo.id >= 0 && m_players.video;
  if (!audioInUse && !videoInUse)
    return;
  // While the queues still hold what came, the film plays on.
  if ((audioInUse && m_players.audio->GetLevel() > 0) ||
      (videoInUse && m_players.video->GetLevel() > 0))
    return;
  CLog::Log(LOGDEBUG, "CDVDPlayer::OnInputWaits - the source sends nothing, buffering");
  SetCaching(CACHING_FILL);
  // The stream players' stamps wait in the player's queue, which a thread
  // inside a read does not serve: the time given is the picture's own.
  RefreshPlayerState(0);
  // The reading position is ahead of the picture, which stands still now, so the time shown is set
  // to what is on the screen.
  if (videoInUse && m_CurrentVideo.started)
    m_StateInput.playTime = m_StateInput.displayTime;
  PublishState();
}

// Called before a sound or picture packet is queued. When that slot's player has run dry at normal
// speed, buffering starts. Live TV and files are handled differently: a file waits for its cache,
// a live stream for its queues.
bool CDVDPlayer::CheckStallBuffering(ActiveStream& current)
{
  if (IsCaching() || m_playSpeed != 1000 || IsInMenu())
    return false;
  const bool stalled =
      (current.kind == StreamKind::Audio && m_players.audio && m_players.audio->IsStalled()) ||
      (current.kind == StreamKind::Video && m_players.video && m_players.video->IsStalled());
  if (!stalled)
    return false;

  const int audioLevel = m_players.audio ? m_players.audio->GetLevel() : 0;
  const int videoLevel = m_players.video ? m_players.video->GetLevel() : 0;
  if (!BuffersLiveTV())
  {
    // One stream running dry is no reason to buffer.
    if (audioLevel > 50 || videoLevel > 50)
      return false;
    // A stream that was already playing waits for the cache to fill; one that has not begun yet
    // just waits for the start.
    SetCaching(current.initialised ? CACHING_FILL : CACHING_START);
    return true;
  }

  const int level = current.kind == StreamKind::Audio ? audioLevel : videoLevel;
  // Live, one empty queue is enough. The streams are started over, so that what arrives next sets
  // the clock afresh instead of being late against the old one.
  if (current.started && level == 0)
  {
    CLog::Log(LOGDEBUG, "%s stream stalled. start buffering",
              current.kind == StreamKind::Audio ? "audio" : "video");
    SetCaching(CACHING_LIVE);
    RestartStreamStartup();
  }
  return true;
}

// Empties the queues and has the slots go through CheckPlayerInit again with the next packets. The
// start points are cleared, so none of those packets is dropped on the way to an old seek target.
// Radio data is left as it is.
void CDVDPlayer::RestartStreamStartup()
{
  ActiveStream* streams[] = {&m_CurrentAudio, &m_CurrentVideo, &m_CurrentSubtitle,
                             &m_CurrentTeletext};
  for (ActiveStream* current : streams)
  {
    current->initialised = false;
    current->startPts = NOPTS_VALUE;
    if (IDVDStreamPlayer* player = StreamPlayerFor(current->playerNumber))
      player->FlushMessages();
  }
  WaitForStreamPlayers();
}

// Decides when a slot begins to play after an open, a seek or a restart. True means the packet
// lies before the start point and is to be decoded but not shown. With the first packet that
// counts, the stream player is told to set itself, and perhaps the clock, to that time.
bool CDVDPlayer::CheckPlayerInit(ActiveStream& current)
{
  if (current.initialised)
    return false;

  if (HasValue(current.startPts))
  {
    // Without a time it cannot be told whether the point is reached, so the packet counts as
    // before it.
    if (!HasValue(current.lastDts))
    {
      CLog::Log(LOGDEBUG, "%s - dropping packet type:%d dts:%f to get to start point at %f",
                "CDVDPlayer::CheckPlayerInit", current.playerNumber, current.lastDts,
                current.startPts);
      return true;
    }
    // Decoding more than 20 seconds unseen would take too long. With the point at 100,000,000 and
    // the packet at 70,000,000, all slots that have a start point are moved to 70,000,000 and play
    // from there.
    if (current.startPts - current.lastDts > 20000000)
    {
      CLog::Log(LOGDEBUG, "%s - too far to decode before finishing seek",
                "CDVDPlayer::CheckPlayerInit");
      const double moved = current.lastDts;
      ActiveStream* streams[] = {&m_CurrentAudio, &m_CurrentVideo, &m_CurrentSubtitle,
                                 &m_CurrentTeletext, &m_CurrentRadioRDS};
      for (ActiveStream* other : streams)
      {
        if (HasValue(other->startPts))
          other->startPts = moved;
      }
    }
    if (current.lastDts < current.startPts)
    {
      CLog::Log(LOGDEBUG, "%s - dropping packet type:%d dts:%f to get to start point at %f",
                "CDVDPlayer::CheckPlayerInit", current.playerNumber, current.lastDts,
                current.startPts);
      return true;
    }
  }

  if (!HasValue(current.lastDts))
    return false;

  current.initialised = true;
  // Now the time at which the slot really began, no longer the one asked for. The delay below
  // compares these.
  current.startPts = current.lastDts;

  bool setClock = false;
  bool standIn = false;
  if (m_playSpeed == 1000)
  {
    const int master = m_clock.MasterMode();
    if (current.kind == StreamKind::Audio)
      setClock = master == CLOCK_BY_AUDIO || master == CLOCK_BY_AUDIO_REFCLOCK ||
                 !m_CurrentVideo.initialised;
    else if (current.kind == StreamKind::Video)
      setClock = master == CLOCK_BY_VIDEO || !m_CurrentAudio.initialised;
    // The picture sets the clock only until the sound that masters it
    // does: the two threads may take their messages in either order, and
    // a picture's set landing second put the clock behind the sound.
    standIn = setClock && current.kind == StreamKind::Video && master != CLOCK_BY_VIDEO;
    if (standIn)
      m_clock.AwaitMaster();
  }
  else
  {
    // Rewinding, the clock runs back on its own: the key frame a catch-up
    // seek lands on lies a second or more behind it, and taking the clock
    // there would rewind faster than asked at every seek.
    setClock = current.kind == StreamKind::Video && m_playSpeed >= 0;
  }

  double start = current.startPts;
  // The stream that begins later has to wait for the earlier one: sound from 10,000,000 and
  // picture from 10,500,000 give the picture a delay of 500,000. Over two seconds the gap is taken
  // for a mistake in the timestamps and not waited out.
  if (m_CurrentAudio.initialised && HasValue(m_CurrentAudio.startPts))
    start = std::min(start, m_CurrentAudio.startPts);
  if (m_CurrentVideo.initialised && HasValue(m_CurrentVideo.startPts))
    start = std::min(start, m_CurrentVideo.startPts);
  const double delay = current.startPts - start;
  if (delay > 0 && setClock)
  {
    if (delay > 2000000)
      CLog::Log(LOGWARNING, "CDVDPlayer::CheckPlayerInit(%d) - Ignoring too large delay of %f",
                current.playerNumber, delay);
    else
      SendToStreamPlayer(new CDVDMsgDouble(CDVDMsg::GENERAL_DELAY, delay), current.playerNumber);
  }

  // Sent before FeedPacket queues the packet, so the stream player knows its time base when the
  // packet arrives.
  SendToStreamPlayer(new CDVDMsgGeneralResync(current.lastDts, setClock, standIn),
                     current.playerNumber);
  return false;
}

// Finds jumps in the timestamps and moves them into m_offset_pts, so that playback runs on without
// a gap or a step back. Needs the slot's last position from TrackPacketTimes and so has to run
// before this packet is recorded there.
void CDVDPlayer::CheckContinuity(ActiveStream& current, DemuxPacket* packet)
{
  if (m_playSpeed < 0 || !HasValue(packet->dts) || !HasValue(current.lastDts))
    return;

  // The range reached by sound and picture together. A stream that merely lags behind the other is
  // measured against it and not taken for a jump.
  double minDts = NOPTS_VALUE;
  double maxDts = NOPTS_VALUE;
  for (const ActiveStream* stream : {&m_CurrentAudio, &m_CurrentVideo})
  {
    if (!HasValue(stream->lastDts))
      continue;
    const double end = HasValue(stream->frameDuration) ? stream->lastDts + stream->frameDuration
                                                       : stream->lastDts;
    for (const double value : {stream->lastDts, end})
    {
      minDts = HasValue(minDts) ? std::min(minDts, value) : value;
      maxDts = HasValue(maxDts) ? std::max(maxDts, value) : value;
    }
  }
  if (!HasValue(minDts) || !HasValue(maxDts))
    return;

  const double end = HasValue(current.frameDuration) ? current.lastDts + current.frameDuration
                                                     : current.lastDts;
  double correction = 0.0;
  if (packet->dts > maxDts + 1000000)
  {
    CLog::Log(LOGDEBUG,
              "CDVDPlayer::CheckContinuity - resync forward :%d, prev:%f, curr:%f, diff:%f",
              current.kind, current.lastDts, packet->dts, packet->dts - maxDts);
    // More than a second ahead of both streams. With the furthest at 50,000,000 a packet at
    // 80,000,000 gets a correction of 30,000,000 and ends up at 50,000,000.
    correction = packet->dts - maxDts;
  }
  if (packet->dts + 500000 < end)
  {
    CLog::Log(LOGDEBUG,
              "CDVDPlayer::CheckContinuity - resync backward :%d, prev:%f, curr:%f, diff:%f",
              current.kind, current.lastDts, packet->dts, packet->dts - current.lastDts);
    // More than half a second before the end of this slot's last packet. A last dts of 50,000,000
    // lasting 40,000 and a packet at 10,000,000 give -40,040,000, and the packet moves to
    // 50,040,000, right behind the last.
    correction = packet->dts - end;
  }
  else if (packet->dts < current.lastDts)
  {
    CLog::Log(LOGDEBUG, "CDVDPlayer::CheckContinuity - wrapback :%d, prev:%f, curr:%f, diff:%f",
              current.kind, current.lastDts, packet->dts, packet->dts - current.lastDts);
  }

  if (correction != 0.0)
  {
    const double other = current.kind == StreamKind::Audio ? m_CurrentVideo.continuityDts
                                                           : m_CurrentAudio.continuityDts;
    // The offset applies to both streams, so one stream's jump is not believed by itself. It is
    // when there is no second stream, when this one has no earlier time to compare, or when the
    // other one's last packet lies within a second of the new time.
    if (m_CurrentAudio.id == -1 || m_CurrentVideo.id == -1 || !HasValue(current.continuityDts) ||
        (HasValue(other) && std::abs(packet->dts - other) < 1000000))
    {
      // ReadPacket takes the new offset off the packets from now on; this one was read before and
      // is corrected by hand.
      m_offset_pts += correction;
      if (HasValue(packet->dts))
        packet->dts -= correction;
      if (HasValue(packet->pts))
        packet->pts -= correction;
    }
    else
    {
      // Not yet confirmed by the other stream.
      packet->dts = NOPTS_VALUE;
      packet->pts = NOPTS_VALUE;
    }
  }
  current.continuityDts = packet->dts;
}

// While playing, the player thread changes the speed itself, in HandleMessages, where the clock
// and the demuxer follow. The stream players are told directly as well, so they need not wait for
// a read to end. Without a running thread the value is simply stored.
void CDVDPlayer::ApplySpeed(int speed)
{
  if (IsPlaying())
    m_messenger.Put(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, speed), 0);
  else
    m_playSpeed = speed;
  if (m_players.audio)
    m_players.audio->SetSpeed(speed);
  if (m_players.video)
    m_players.video->SetSpeed(speed);
  WaitForPlayerThread();
}

// Sound leads when there is any, as a gap in it is noticed sooner than a late picture; if the
// display's refresh rate is known and there is video too, the reference clock variant is used. A
// picture alone leads itself, and with neither stream the clock runs free.
void CDVDPlayer::ChooseClockMaster()
{
  int master = CLOCK_FREE;
  if (m_CurrentAudio.id >= 0)
  {
    CVideoReferenceClock* reference = CVideoReferenceClock::GetCreated();
    master = m_CurrentVideo.id >= 0 && reference != nullptr && reference->RefreshRate() > 0
                 ? CLOCK_BY_AUDIO_REFCLOCK
                 : CLOCK_BY_AUDIO;
  }
  else if (m_CurrentVideo.id >= 0)
  {
    master = CLOCK_BY_VIDEO;
  }
  if (master == m_clock.MasterMode())
    return;
  // Sound and picture meet at a common point in their queues before the lead passes to the sound.
  if (master == CLOCK_BY_AUDIO || master == CLOCK_BY_AUDIO_REFCLOCK)
    SyncStreamPlayers(SYNC_BY_AUDIO);
  m_clock.SetMasterMode(master);
}

// Live TV is buffered by queue level instead of through a cache. A recording comes through the
// same kind of input but counts as a file, and the user's advanced setting can turn this off
// altogether.
bool CDVDPlayer::BuffersLiveTV()
{
  CDVDInputStream* input = m_pInputStream.load();
  return input != nullptr && input->IsStreamType(INPUT_TYPE_PVRMANAGER) &&
         !GetServices<DVDPlayerServices>()->isPlayingRecording() &&
         CAdvancedSettings::GetInstance().bPVRCacheInDvdPlayer;
}

// Callers pass a long time before they seek and 2500 ms afterwards, so the display stays up
// however long the seek takes and then goes away by itself.
void CDVDPlayer::ShowSeekInfo(unsigned int timeout, int offset)
{
  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
    info->SetDisplayAfterSeek(timeout, offset);
}

void CDVDPlayer::QueueToast(uint32_t title, uint32_t text)
{
  const auto strings = GetServices<LocalizedStringServices>();
  GetServices<DVDPlayerServices>()->queueToast(strings->getLocalizedString(title),
                                               strings->getLocalizedString(text));
}

void CDVDPlayer::QueueSourceFailedToast(uint32_t text)
{
  const std::string message = CDVDInputStream::SourceFailedMessage(m_filename, text);
  CLog::Log(LOGWARNING, "CDVDPlayer: playback failed: %s", message.c_str());
  const auto strings = GetServices<LocalizedStringServices>();
  GetServices<DVDPlayerServices>()->queueToast(strings->getLocalizedString(16026), message);
}

// Player interface

bool CDVDPlayer::IsInEdlCut(const ActiveStream& current) const
{
  // Before the slot is initialised nothing counts as being in a cut, so that a start inside one
  // can still set the clock. The offset is added to get back to the file's time, in which the cuts
  // are given.
  if (!m_Edl.HasCut() || !HasValue(current.lastDts) || !current.initialised)
    return false;
  EdlCut cut;
  return m_Edl.FindCut(static_cast<int>((current.lastDts + m_offset_pts) * 1000 / TIME_BASE),
                       &cut) &&
         cut.action == EdlAction::CUT;
}

// Jumps over a cut or a commercial break once playback reaches it. Both slots must be running, so
// a film without sound or without picture is not skipped in here.
void CDVDPlayer::CheckAutoSceneSkip()
{
  if (!m_Edl.HasCut() || m_CurrentAudio.id < 0 || m_CurrentVideo.id < 0 ||
      !m_CurrentAudio.initialised || !m_CurrentVideo.initialised ||
      !HasValue(m_CurrentAudio.lastDts) || !HasValue(m_CurrentVideo.lastDts))
    return;
  // The stream that is further behind decides: the jump comes when both have reached the cut.
  const double dts = std::min(m_CurrentAudio.lastDts, m_CurrentVideo.lastDts);
  const auto clock = static_cast<int>((m_offset_pts + dts) * 1000 / TIME_BASE);
  EdlCut cut;
  if (!m_Edl.FindCut(clock, &cut))
    return;

  CDVDMsgPlayerSeek::CMode mode;
  mode.backward = true;
  // Not flushed, so that what was read before the cut still plays and the film joins up without a
  // gap. The packets inside the cut are dropped by FeedPacket.
  mode.flush = false;
  mode.accurate = true;
  mode.restore = false;
  mode.trickplay = true;
  mode.sync = true;
  auto& markers = m_EdlAutoSkipMarkers;
  // After the seek is queued, packets from inside the cut may still arrive. The remembered target
  // keeps each of them from asking for the same jump again.
  if (cut.action == EdlAction::CUT && markers.lastCutTime != cut.start &&
      markers.lastCutTime != cut.end)
  {
    CLog::Log(LOGDEBUG, "%s - Clock in EDL cut [%s - %s]: %s. Automatically skipping over.",
              "CDVDPlayer::CheckAutoSceneSkip", CEdl::FormatTime(cut.start).c_str(),
              CEdl::FormatTime(cut.end).c_str(), CEdl::FormatTime(clock).c_str());
    mode.time = static_cast<int>(m_playSpeed < 0 ? cut.start : cut.end);
    m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
    markers.lastCutTime = mode.time;
  }
  else if (cut.action == EdlAction::COMM_BREAK && m_playSpeed >= 0 &&
           markers.commBreakEnd < cut.start)
  {
    CLog::Log(LOGDEBUG,
              "%s - Clock in commercial break [%s - %s]: %s. Automatically skipping to end of "
              "commercial break (only done once per break)",
              "CDVDPlayer::CheckAutoSceneSkip", CEdl::FormatTime(cut.start).c_str(),
              CEdl::FormatTime(cut.end).c_str(), CEdl::FormatTime(clock).c_str());
    // One millisecond past the end, so that the new position is not found inside the same break.
    // The markers let Seek take the user back to its beginning.
    mode.time = static_cast<int>(cut.end + 1);
    m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
    markers.commBreakStart = cut.start;
    markers.commBreakEnd = cut.end;
    markers.seekToStart = true;
  }
}

bool CDVDPlayer::SeekScene(bool forward)
{
  if (!m_Edl.HasSceneMarker())
    return false;
  int time = static_cast<int>(GetTime());
  // Going back starts the search five seconds earlier, so that pressing the key twice gets past
  // the marker just reached: at 62,000 with a marker at 60,000 the search begins at 57,000.
  if (!forward && time > 5000)
    time -= 5000;
  int marker = 0;
  if (!m_Edl.FindSceneMarker(forward, time, &marker))
    return false;
  CDVDMsgPlayerSeek::CMode mode;
  mode.time = static_cast<int>(marker);
  mode.backward = !forward;
  mode.flush = true;
  mode.accurate = false;
  mode.restore = false;
  mode.trickplay = false;
  mode.sync = true;
  m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
  WaitForPlayerThread();
  return true;
}

bool CDVDPlayer::CanPause()
{
  CScopedLock lock(m_StateSection);
  return m_State.pausable;
}

void CDVDPlayer::Pause()
{
  {
    // Held for the question alone. ApplySpeed below waits for the player's thread, which needs the
    // same section to change the speed.
    CScopedLock lock(m_StateSection);
    if (!m_State.pausable)
      return;
  }
  // Three cases: a paused film goes on, a buffering one stops buffering and plays what it has, and
  // a playing one is paused.
  if (m_playSpeed == 0)
  {
    ApplySpeed(1000);
    m_callback.OnPlayBackResumed();
  }
  else if (IsCaching())
  {
    // A pause while buffering starts playback at once.
    SetCaching(CACHING_NONE);
  }
  else
  {
    ApplySpeed(0);
    m_callback.OnPlayBackPaused();
  }
}

// Buffering counts as paused, as the picture stands still in both cases.
bool CDVDPlayer::IsPaused() const
{
  return m_playSpeed == 0 || IsCaching();
}

// Waiting for the streams to start and resuming are not counted: these states are short and
// playback is about to run.
bool CDVDPlayer::IsCaching() const
{
  const int caching = m_caching;
  return caching == CACHING_FILL || caching == CACHING_LIVE;
}

bool CDVDPlayer::CanSeek()
{
  CScopedLock lock(m_StateSection);
  return m_State.seekable;
}

// A step forward or back by key. In turn it may become a single frame, a chapter, a step in time
// or percent, or a jump within a commercial break, and a target outside the file goes to the stack
// first.
void CDVDPlayer::Seek(bool forward, bool largeStep, bool chapterOverride)
{
  // While paused, a small step forward shows the next picture, if the video player can do so.
  if (m_playSpeed == 0 && forward && !largeStep && m_players.video && m_players.video->StepFrame())
    return;
  {
    CScopedLock lock(m_StateSection);
    if (!m_State.seekable)
      return;
  }

  if (largeStep && chapterOverride && GetChapter() > 0 && GetChapterCount() > 1)
  {
    if (!forward)
    {
      SeekChapter(GetChapter() - 1);
      return;
    }
    if (GetChapter() < GetChapterCount())
    {
      SeekChapter(GetChapter() + 1);
      return;
    }
  }

  const auto& settings = CAdvancedSettings::GetInstance();
  int64_t target = 0;
  // Steps in seconds are used for films longer than twice the big step: with 600 seconds that is
  // above 1,200,000 ms. Shorter ones move by percent, where such a step would run past the end.
  if (settings.videoUseTimeSeeking && GetTotalTime() > 2000LL * settings.videoTimeSeekForwardBig)
  {
    int step = 0;
    if (largeStep)
      step = forward ? settings.videoTimeSeekForwardBig : settings.videoTimeSeekBackwardBig;
    else
      step = forward ? settings.videoTimeSeekForward : settings.videoTimeSeekBackward;
    // The backward settings are added like the others, so they have to be negative.
    target = static_cast<int64_t>(step) * 1000 + GetTime();
  }
  else
  {
    int percent = 0;
    if (largeStep)
      percent = forward ? settings.videoPercentSeekForwardBig
                        : settings.videoPercentSeekBackwardBig;
    else
      percent = forward ? settings.videoPercentSeekForward : settings.videoPercentSeekBackward;
    // At 40 percent of 6,000,000 ms a step of 2 percent leads to 2,520,000.
    target = static_cast<int64_t>(static_cast<float>(GetTotalTime()) *
                                  (GetPercentage() + static_cast<float>(percent)) / 100.0f);
  }

  bool restore = true;
  if (m_Edl.HasCut())
  {
    const auto clock = static_cast<int64_t>(m_clock.PlayingTime() * 1000 / TIME_BASE);
    auto& markers = m_EdlAutoSkipMarkers;
    // A big step back within ten seconds of an automatic skip is taken as a wish to see the break
    // after all. The target is in the file's own time, so restore is cleared and no cuts are
    // added.
    if (!forward && largeStep && markers.seekToStart && markers.commBreakEnd <= clock &&
        clock <= markers.commBreakEnd + 10000)
    {
      CLog::Log(LOGDEBUG,
                "%s - Seeking back to start of commercial break [%s - %s] as large backwards skip "
                "activated within 10 seconds of the automatic commercial skip (only done once per "
                "break).",
                "CDVDPlayer::Seek", CEdl::FormatTime(markers.commBreakStart).c_str(),
                CEdl::FormatTime(markers.commBreakEnd).c_str());
      target = markers.commBreakStart;
      restore = false;
      markers.seekToStart = false;
    }
    else if (forward && largeStep && markers.commBreakStart <= clock &&
             clock <= markers.commBreakEnd)
    {
      CLog::Log(LOGDEBUG,
                "%s - Seeking to end of previously skipped commercial break [%s - %s] as big "
                "forwards skip activated within the break.",
                "CDVDPlayer::Seek", CEdl::FormatTime(markers.commBreakStart).c_str(),
                CEdl::FormatTime(markers.commBreakEnd).c_str());
      target = markers.commBreakEnd;
      restore = false;
    }
  }

  const int64_t now = GetTime();
  // In a film made of several files the target may lie in the part before or after. The stack is
  // given the distance in seconds and returns false when it has no such part.
  if (target > GetTotalTime() || target < 0)
  {
    // The application may replace this player during the call: nothing of
    // it is touched once the stack took the seek.
    if (GetServices<DVDPlayerServices>()->seekStack((target - now) * 0.001))
      return;
  }

  CDVDMsgPlayerSeek::CMode mode;
  mode.time = static_cast<int>(target);
  mode.backward = !forward;
  mode.flush = true;
  mode.accurate = false;
  mode.restore = restore;
  mode.trickplay = false;
  mode.sync = true;
  m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
  WaitForPlayerThread();
  if (target < 0)
    target = 0;
  m_callback.OnPlayBackSeek(static_cast<int>(target), static_cast<int>(target - now));
}

// Ignored while the length is unknown, as a share of nothing would send the film to its start.
void CDVDPlayer::SeekPercentage(float percent)
{
  double total = 0.0;
  {
    CScopedLock lock(m_StateSection);
    total = m_State.totalTime;
  }
  if (total == 0)
    return;
  SeekTime(static_cast<int64_t>(static_cast<float>(total) * percent / 100.0f));
}

float CDVDPlayer::GetPercentage()
{
  double total = 0.0;
  {
    CScopedLock lock(m_StateSection);
    total = m_State.totalTime;
  }
  if (total == 0)
    return 0.0f;
  return static_cast<float>(GetTime() * 100 / total);
}

// Read from the working state and not from the shown one: the cache is a matter of what has been
// read, while the shown state lags behind by the length of the queues.
float CDVDPlayer::GetCachePercentage()
{
  CScopedLock lock(m_StateSection);
  return static_cast<float>(m_StateInput.cacheAhead * 100);
}

int CDVDPlayer::GetCacheLevel() const
{
  CScopedLock lock(m_StateSection);
  return static_cast<int>(m_StateInput.cacheFill * 100);
}

int CDVDPlayer::GetChapterCount()
{
  CScopedLock lock(m_StateSection);
  return static_cast<int>(m_State.chapterList.size());
}

int CDVDPlayer::GetChapter()
{
  CScopedLock lock(m_StateSection);
  return m_State.currentChapter;
}

// -1 asks for the chapter being played. Chapters count from 1 and the list from 0. An unknown
// number leaves the name as it was.
void CDVDPlayer::GetChapterName(std::string& name, int chapter)
{
  CScopedLock lock(m_StateSection);
  if (chapter == -1)
    chapter = m_State.currentChapter;
  if (chapter >= 1 && chapter <= static_cast<int>(m_State.chapterList.size()))
    name = m_State.chapterList[chapter - 1].first;
}

int64_t CDVDPlayer::GetChapterPos(int chapter)
{
  CScopedLock lock(m_StateSection);
  if (chapter >= 1 && chapter <= static_cast<int>(m_State.chapterList.size()))
    return m_State.chapterList[chapter - 1].second;
  return -1;
}

// Ignored when the item has no chapters or the number is beyond the last; a negative one becomes
// 0. The result is 0 in each case and says nothing about success.
int CDVDPlayer::SeekChapter(int chapter)
{
  if (GetChapter() <= 0)
    return 0;
  if (chapter < 0)
    chapter = 0;
  if (chapter > GetChapterCount())
    return 0;
  m_messenger.Put(new CDVDMsgPlayerSeekChapter(chapter), 0);
  WaitForPlayerThread();
  return 0;
}

// Goes to the exact time: from the key frame before it, with what lies between decoded but not
// shown. ms is shown time, so the cuts are added back. The callback gets the target and the
// distance moved.
void CDVDPlayer::SeekTime(int64_t ms)
{
  const int64_t now = GetTime();
  CDVDMsgPlayerSeek::CMode mode;
  mode.time = static_cast<int>(ms);
  mode.backward = true;
  mode.flush = true;
  mode.accurate = true;
  mode.restore = true;
  mode.trickplay = false;
  mode.sync = true;
  m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
  WaitForPlayerThread();
  m_callback.OnPlayBackSeek(static_cast<int>(ms), static_cast<int>(ms - now));
}

// Unlike SeekTime it may land on a key frame near the target, searched for in the direction of the
// step. That is quicker, as nothing has to be decoded unseen.
bool CDVDPlayer::SeekTimeRelative(int64_t ms)
{
  const int64_t target = GetTime() + ms;
  CDVDMsgPlayerSeek::CMode mode;
  mode.time = static_cast<int>(target);
  mode.backward = ms < 0;
  mode.flush = true;
  mode.accurate = false;
  mode.restore = true;
  mode.trickplay = false;
  mode.sync = true;
  m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
  WaitForPlayerThread();
  m_callback.OnPlayBackSeek(static_cast<int>(target), static_cast<int>(ms));
  return true;
}

// The state is refreshed just now and then, so the time since is added at the present speed to let
// the display run smoothly: 90,000 refreshed 0.15 seconds ago reads 90,150. The addition is held
// to 0.2 seconds either way, so a state that is no longer refreshed does not run away.
int64_t CDVDPlayer::GetTime()
{
  CScopedLock lock(m_StateSection);
  double elapsed = 0.0;
  // A buffering player's clock stands, and its picture with it.
  if (m_State.refreshedAt > 0 && !IsCaching())
  {
    elapsed = (m_playSpeed / 1000) * (CDVDClock::AbsoluteTime() - m_State.refreshedAt);
    elapsed = std::clamp(elapsed, -200000.0, 200000.0);
  }
  return std::llround(m_State.playTime + elapsed * 1000 / TIME_BASE);
}

int64_t CDVDPlayer::GetDisplayTime()
{
  CScopedLock lock(m_StateSection);
  double elapsed = 0.0;
  if (m_State.refreshedAt > 0)
  {
    elapsed = (m_playSpeed / 1000) * (CDVDClock::AbsoluteTime() - m_State.refreshedAt);
    // The addition does not go below 0 here, so when rewinding the time follows the pictures
    // themselves.
    elapsed = std::clamp(elapsed, 0.0, 200000.0);
  }
  return std::max<int64_t>(0, std::llround(m_State.displayTime + elapsed * 1000 / TIME_BASE));
}

int64_t CDVDPlayer::GetTotalTime()
{
  CScopedLock lock(m_StateSection);
  return std::llround(m_State.totalTime);
}

// Takes a factor such as 1, 2 or -4; inside the player speeds are thousandths, with 1000 as normal
// and 0 as paused. Rewinding is not possible in a menu.
void CDVDPlayer::SetSpeed(int speed)
{
  if (speed < 0 && IsInMenu())
    return;
  ApplySpeed(speed * 1000);
}

// Two lines for the debug display: D is what the demuxer says of the stream, P what the stream
// player says.
void CDVDPlayer::GetAudioInfo(std::string& info)
{
  {
    CScopedLock lock(m_StateSection);
    info = TextUtils::Format("D(%s)", m_StateInput.audioDescription.c_str());
  }
  if (m_players.audio)
    info += TextUtils::Format("\nP(%s)", m_players.audio->GetPlayerInfo().c_str());
}

TeletextCache* CDVDPlayer::GetTeletextCache()
{
  if (!m_players.teletext || m_CurrentTeletext.id < 0)
    return nullptr;
  return m_players.teletext->GetTeletextCache();
}

void CDVDPlayer::LoadPage(int page, int subPage, unsigned char* buffer)
{
  if (m_players.teletext)
    m_players.teletext->LoadPage(page, subPage, buffer);
}

// Empty without an open radio data stream, so that text of an earlier station is not shown.
std::string CDVDPlayer::GetRadioText(unsigned int line)
{
  if (!m_players.radioData || m_CurrentRadioRDS.id < 0)
    return "";
  return m_players.radioData->GetRadioText(line);
}

void CDVDPlayer::GetVideoInfo(std::string& info)
{
  {
    CScopedLock lock(m_StateSection);
    info = TextUtils::Format("D(%s)", m_StateInput.videoDescription.c_str());
  }
  if (m_players.video)
    info += TextUtils::Format("\nP(%s)", m_players.video->GetPlayerInfo().c_str());
}

void CDVDPlayer::GetGeneralInfo(std::string& info)
{
  if (m_bStop)
    return;
  const double videoDelay = m_players.video ? m_players.video->GetDelay() : 0.0;
  const double ad = videoDelay / TIME_BASE - GetServices<DVDPlayerServices>()->displayLatency();
  double av = 0.0;
  const double audioPts = m_players.audio ? m_players.audio->GetCurrentPts() : NOPTS_VALUE;
  const double videoPts = m_players.video ? m_players.video->GetCurrentPts() : NOPTS_VALUE;
  // The distance between sound and picture in seconds. It stays 0 until both have a time, since
  // the marker for none would give a huge number.
  if (HasValue(audioPts) && HasValue(videoPts))
    av = (audioPts - videoPts) / TIME_BASE;
  const std::string edl = ", edl:" + m_Edl.Describe();

  std::string cache;
  {
    CScopedLock lock(m_StateSection);
    if (m_StateInput.cachedBytes >= 0)
    {
      cache = TextUtils::Format(" forward:%s %2.0f%%",
                                TextUtils::SizeToString(m_StateInput.cachedBytes).c_str(),
                                m_StateInput.cacheFill * 100);
      // The time to wait is of interest just while the film stands still to fill its cache.
      if (m_playSpeed == 0 || m_caching == CACHING_FILL)
        cache += TextUtils::Format(" %d sec", static_cast<int>(m_StateInput.cacheEta / TIME_BASE));
    }
  }
  info = TextUtils::Format("C( ad:% 6.3f, a/v:% 6.3f%s, dcpu:%2i%% acpu:%2i%% vcpu:%2i%%%s )", ad,
                           av, edl.c_str(), static_cast<int>(GetRelativeUsage() * 100), 0, 0,
                           cache.c_str());
}

void CDVDPlayer::SetMute(bool on)
{
  if (m_players.audio)
    m_players.audio->SetMute(on);
}

void CDVDPlayer::SetVolume(float level)
{
  if (m_players.audio)
    m_players.audio->SetVolume(level);
}

void CDVDPlayer::SetVolumeAmplification(int amplification)
{
  if (m_players.audio)
    m_players.audio->SetVolumeAmplification(static_cast<float>(amplification));
}

bool CDVDPlayer::CanRecord()
{
  CScopedLock lock(m_StateSection);
  return m_State.recordable;
}

bool CDVDPlayer::IsRecording()
{
  CScopedLock lock(m_StateSection);
  return m_State.recordingActive;
}

// True means that the request was queued, not that the recording has begun.
bool CDVDPlayer::Record(bool on)
{
  CDVDInputStream* input = m_pInputStream.load();
  if (input == nullptr || !(input->IsStreamType(6) || input->IsStreamType(INPUT_TYPE_PVRMANAGER)))
    return false;
  m_messenger.Put(new CDVDMsgBool(CDVDMsg::PLAYER_RECORD, on), 0);
  return true;
}

// From seconds to the clock's units: 0.1 becomes 100,000.
void CDVDPlayer::SetAVDelay(float seconds)
{
  if (m_players.video)
    m_players.video->SetDelay(seconds * TIME_BASE);
}

float CDVDPlayer::GetAVDelay()
{
  return m_players.video ? static_cast<float>(m_players.video->GetDelay() / TIME_BASE) : 0.0f;
}

void CDVDPlayer::SetSubTitleDelay(float seconds)
{
  // A positive user delay shows subtitles later.
  if (m_players.video)
    m_players.video->SetSubtitleDelay(-seconds * TIME_BASE);
}

float CDVDPlayer::GetSubTitleDelay()
{
  return m_players.video ? static_cast<float>(-m_players.video->GetSubtitleDelay() / TIME_BASE)
                         : 0.0f;
}

// The lock is held over both the look-up and the call, as in RequestClose, because this is asked
// from outside the player's thread.
int CDVDPlayer::GetSourceBitrate()
{
  CScopedLock lock(m_readersSection);
  CDVDInputStream* input = m_pInputStream.load();
  return input != nullptr ? static_cast<int>(input->GetBitstreamStats().CurrentRate()) : 0;
}

int CDVDPlayer::GetSubtitleCount()
{
  return m_SelectionStreams.CountOf(StreamKind::Subtitle);
}

// The position in the list of subtitle streams, which is what SetSubtitle takes; it is not the
// stream's id. -1 when none is open.
int CDVDPlayer::GetSubtitle()
{
  if (m_CurrentSubtitle.id < 0)
    return -1;
  return m_SelectionStreams.FindIndex(StreamKind::Subtitle, m_CurrentSubtitle.source,
                                      m_CurrentSubtitle.id);
}

// Queued without waiting, as changing a subtitle does not move the playback position.
// SetAudioStream waits, because its change includes a seek.
void CDVDPlayer::SetSubtitle(int index)
{
  m_messenger.Put(new CDVDMsgPlayerSetSubtitleStream(index), 0);
}

bool CDVDPlayer::GetSubtitleVisible()
{
  return m_subtitlesVisible;
}

void CDVDPlayer::SetSubtitleVisible(bool visible)
{
  m_messenger.Put(new CDVDMsgBool(CDVDMsg::PLAYER_SUBTITLE_VISIBLE, visible), 0);
}

void CDVDPlayer::AddSubtitle(const std::string& path)
{
  m_messenger.Put(new CDVDMsgString(CDVDMsg::SUBTITLE_OPEN_FILE, path), 0);
}

int CDVDPlayer::GetAudioStreamCount()
{
  return m_SelectionStreams.CountOf(StreamKind::Audio);
}

int CDVDPlayer::GetAudioStream()
{
  if (m_CurrentAudio.id < 0)
    return -1;
  return m_SelectionStreams.FindIndex(StreamKind::Audio, m_CurrentAudio.source, m_CurrentAudio.id);
}

void CDVDPlayer::SetAudioStream(int index)
{
  m_messenger.Put(new CDVDMsgPlayerSetAudioStream(index), 0);
  WaitForPlayerThread();
}

// An index outside the list leaves info untouched.
void CDVDPlayer::GetSubtitleStreamInfo(int index, SubtitleStreamInfo& info)
{
  if (index < 0 || index >= GetSubtitleCount())
    return;
  const SelectableStream entry = m_SelectionStreams.Get(StreamKind::Subtitle, index);
  if (!entry.name.empty())
    info.name = entry.name;
  if (entry.kind == StreamKind::None)
    info.name += "(Invalid)";
  info.language = entry.language;
}

void CDVDPlayer::GetAudioStreamInfo(int index, AudioStreamInfo& info)
{
  if (index == -1)
    index = GetAudioStream();
  if (index < 0 || index >= GetAudioStreamCount())
    return;

  // From the selection's copy: the player's thread may replace the
  // demuxer's streams inside a read at any moment (a program change).
  const SelectableStream entry = m_SelectionStreams.Get(StreamKind::Audio, index);
  // For the stream being played the stream player knows what it really decodes. The others have
  // just what the demuxer said when the list was made.
  if (index == GetAudioStream() && m_players.audio)
  {
    info.bitrate = m_players.audio->GetAudioBitrate();
    info.channels = m_players.audio->GetAudioChannels();
  }
  else if (entry.kind != StreamKind::None)
  {
    info.bitrate = entry.bitrate;
    info.channels = entry.channels;
  }
  if (!entry.language.empty())
    info.language = entry.language;
  if (!entry.name.empty())
    info.name = entry.name;
  if (entry.kind == StreamKind::None)
    info.name += " (Invalid)";
  info.codecName = entry.codec;
}

// The list gives codec and size, the video player what depends on showing the picture: aspect,
// rectangles, bitrate and stereo mode. Without a video player info stays as it was.
void CDVDPlayer::GetVideoStreamInfo(VideoStreamInfo& info)
{
  if (!m_players.video)
    return;
  info.bitrate = m_players.video->GetVideoBitrate();
  // From the selection's copy, as the audio's: the player's thread may
  // replace the demuxer's streams inside a read (a live stream's change).
  if (m_CurrentVideo.id >= 0)
  {
    const int index = m_SelectionStreams.FindIndex(StreamKind::Video, m_CurrentVideo.source,
                                                   m_CurrentVideo.id);
    if (index >= 0)
    {
      const SelectableStream entry = m_SelectionStreams.Get(StreamKind::Video, index);
      info.codecName = entry.codec;
      info.width = entry.width;
      info.height = entry.height;
    }
  }
  info.aspectRatio = m_players.video->GetAspectRatio();
  CRect view;
  m_players.video->GetVideoRect(info.sourceRect, info.destRect, view);
  info.stereoMode = m_players.video->GetStereoMode();
  if (info.stereoMode == "mono")
    info.stereoMode.clear();
}

// Puts together the details of what is playing from copies: the demuxer's streams as FillSelection
// stored them, the external subtitles from the selection, and length and aspect from the player.
// Returns false when there is no demuxer or nothing was found.
bool CDVDPlayer::GetStreamDetails(CStreamDetails& details)
{
  CScopedLock lock(m_readersSection);
  CDVDDemux* demuxer = m_pDemuxer.load();
  if (demuxer == nullptr)
    return false;
  // The external subtitles: those from files other than the one played.
  std::vector<CStreamDetailSubtitle> external;
  for (const SelectableStream& entry : m_SelectionStreams.List(StreamKind::Subtitle))
  {
    if (entry.fileName == m_filename)
      continue;
    CStreamDetailSubtitle subtitle;
    subtitle.m_strLanguage = entry.language;
    external.push_back(subtitle);
  }
  bool filled = false;
  details.Reset();
  {
    CScopedLock detailsLock(m_detailsSection);
    // The stored details may be those of an earlier demuxer while a new one is being set up. They
    // are used if they belong to the present one.
    if (m_detailsDemuxer == demuxer)
    {
      details = m_demuxerDetails;
      filled = m_haveDemuxerDetails;
    }
  }
  for (const CStreamDetailSubtitle& subtitle : external)
  {
    auto detail = std::make_unique<CStreamDetailSubtitle>();
    detail->m_strLanguage = subtitle.m_strLanguage;
    details.AddStream(std::move(detail));
  }
  if (!external.empty())
  {
    details.DetermineBest();
    filled = true;
  }
  if (filled && details.GetVideoStreamCount() > 0)
  {
    // For the first video stream the player's values are better than the file's: the aspect really
    // shown and the length in whole seconds. Either one replaces the stored value when it is above
    // 0.
    auto* video = const_cast<CStreamDetailVideo*>(
        static_cast<const CStreamDetailVideo*>(details.GetNthStream(CStreamDetail::VIDEO, 1)));
    if (m_players.video && m_players.video->GetAspectRatio() > 0)
      video->m_fAspect = m_players.video->GetAspectRatio();
    const int64_t total = GetTotalTime() / 1000;
    if (total > 0)
      video->m_iDuration = static_cast<int>(total);
  }
  return filled;
}

// Disc menus and actions

bool CDVDPlayer::IsInMenu() const
{
  // A still picture counts as a menu even without buttons: it stands and waits, so buffering and
  // rewinding are kept away from it in the same way.
  auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(m_pInputStream.load());
  if (menus == nullptr)
    return false;
  return m_dvd.state == DVDSTATE_STILL || menus->IsInMenu();
}

bool CDVDPlayer::HasMenu() const
{
  auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(m_pInputStream.load());
  return menus != nullptr && menus->HasMenu();
}

std::string CDVDPlayer::GetPlayerState()
{
  CScopedLock lock(m_StateSection);
  return m_State.navigatorState;
}

bool CDVDPlayer::SetPlayerState(const std::string& state)
{
  m_messenger.Put(new CDVDMsgPlayerSetState(state), 0);
  return true;
}

// Handles keys and the mouse for disc menus, channels and chapters. It may be called from another
// thread; what acts on the menus is then queued and comes back here on the player's thread. True
// means the action was used up, which for a queued one is said before it has been carried out.
bool CDVDPlayer::OnAction(const CAction& action)
{
  const bool onPlayerThread = CThread::GetCurrentThread() == this;
  // Everything that touches the navigator runs on the player thread.
  auto repost = [&] {
    m_messenger.Put(new CDVDMsgAction(CDVDMsg::GENERAL_ACTION, action), 0);
    return true;
  };

  CDVDInputStream* input = m_pInputStream.load();
  if (auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(input))
  {
    const int id = action.GetID();
    if (m_dvd.state == DVDSTATE_STILL && m_dvd.stillTime != 0 && menus->GetTotalButtons() == 0 &&
        (id == ActionMoveRight || id == ActionMoveUp || id == ActionSelectItem ||
         id == ActionNextItem))
    {
      if (!onPlayerThread)
        return repost();
      CLog::Log(LOGDEBUG, "%s - User asked to exit stillframe", "CDVDPlayer::OnAction");
      // Makes the still look as if it had long run out. The main loop then skips it the same way
      // as one whose time is up.
      m_dvd.stillStart = 0;
      m_dvd.stillTime = 1;
      return true;
    }

    if (id == ActionShowVideoMenu)
    {
      if (!onPlayerThread)
        return repost();
      CLog::Log(LOGDEBUG, " - go to menu");
      menus->OnMenu();
      // A menu cannot be used while paused, so playback goes on.
      if (m_playSpeed == 0)
      {
        ApplySpeed(1000);
        m_callback.OnPlayBackResumed();
      }
      MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(
          CGUIMessage(GuiMsgVideoMenuStarted, 0, 0), WindowInvalid);
      return true;
    }

    if (menus->IsInMenu())
    {
      // Two switches on the same key: the first moves the action to the player's thread, the
      // second carries it out there. The mouse is missing from the first because a click beside
      // the picture can be answered at once.
      switch (id)
      {
        case ActionMoveLeft:
        case ActionMoveRight:
        case ActionMoveUp:
        case ActionMoveDown:
        case ActionSelectItem:
        case ActionPreviousMenu:
        case ActionNavBack:
        case ActionNextItem:
        case ActionPrevItem:
          if (!onPlayerThread)
            return repost();
          break;
        default:
          if (id >= ActionNumber0 && id <= ActionNumber9 && !onPlayerThread)
            return repost();
          break;
      }
      switch (id)
      {
        case ActionMoveLeft:
          CLog::Log(LOGDEBUG, " - move left");
          menus->OnLeft();
          return true;
        case ActionMoveRight:
          CLog::Log(LOGDEBUG, " - move right");
          menus->OnRight();
          return true;
        case ActionMoveUp:
          CLog::Log(LOGDEBUG, " - move up");
          menus->OnUp();
          return true;
        case ActionMoveDown:
          CLog::Log(LOGDEBUG, " - move down");
          menus->OnDown();
          return true;
        case ActionSelectItem:
          CLog::Log(LOGDEBUG, " - button select");
          // The button's pressed look has to be set before it is activated, since that may leave
          // the menu.
          if (m_players.subtitle && input->IsStreamType(INPUT_TYPE_DVD))
            m_players.subtitle->UpdateOverlayInfo(static_cast<CDVDInputStreamNavigator*>(input),
                                                  ButtonStateActivated);
          menus->ActivateButton();
          return true;
        case ActionPreviousMenu:
        case ActionNavBack:
          CLog::Log(LOGDEBUG, " - menu back");
          menus->OnBack();
          return true;
        case ActionNextItem:
          CLog::Log(LOGDEBUG, " - pushed next in menu, stream will decide");
          menus->OnNext();
          ShowSeekInfo(2500);
          return true;
        case ActionPrevItem:
          CLog::Log(LOGDEBUG, " - pushed prev in menu, stream will decide");
          menus->OnPrevious();
          ShowSeekInfo(2500);
          return true;
        case ActionMouseLeftClick:
        case ActionMouseMove:
        {
          if (!m_players.video)
            return false;
          CRect source;
          CRect dest;
          CRect view;
          m_players.video->GetVideoRect(source, dest, view);
          const float x = action.GetAmount(0);
          const float y = action.GetAmount(1);
          // Before the first picture the rectangle is empty: nothing to hit.
          if (dest.Width() <= 0 || dest.Height() <= 0 || x < dest.x1 || x > dest.x2 ||
              y < dest.y1 || y > dest.y2)
            return false;
          if (!onPlayerThread)
            return repost();
          // From the screen to the picture's own pixels: with a picture 720 wide shown 1440 wide,
          // a point 360 from its left edge lies at 180.
          const CPoint point(source.x1 + (source.Width() / dest.Width()) * (x - dest.x1),
                             source.y1 + (source.Height() / dest.Height()) * (y - dest.y1));
          if (id == ActionMouseMove)
            return menus->OnMouseMove(point);
          if (menus->OnMouseClick(point))
            return true;
          // The receiver owns the action.
          MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgGuiAction,
                                                        WindowInvalid, -1,
                                                        new CAction(ActionShowOsd, 1.0f));
          return false;
        }
        default:
          if (id >= ActionNumber0 && id <= ActionNumber9)
          {
            CLog::Log(LOGDEBUG, " - button pressed %d", id - ActionNumber0);
            menus->SelectButton(id - ActionNumber0);
            return true;
          }
          return false;
      }
    }
  }

  if (dynamic_cast<CDVDInputStream::IChannel*>(input) != nullptr)
  {
    const int id = action.GetID();
    const bool up = id == ActionMoveUp || id == ActionNextItem || id == ActionChannelUp;
    const bool down = id == ActionMoveDown || id == ActionPrevItem || id == ActionChannelDown;
    if (up || down)
    {
      // With confirmation switched on, up and down just preview the neighbouring channel in the
      // channel info. The channel keys and next and previous switch without asking.
      const bool confirm = (id == ActionMoveUp || id == ActionMoveDown) &&
                           CSettings::Get().GetBool(
                               CSettings::SETTING_PVRPLAYBACK_CONFIRMCHANNELSWITCH);
      if (confirm)
      {
        m_messenger.Put(new CDVDMsg(up ? CDVDMsg::PLAYER_CHANNEL_PREVIEW_UP
                                       : CDVDMsg::PLAYER_CHANNEL_PREVIEW_DOWN),
                        0);
      }
      else
      {
        QueueChannelSwitch(
            new CDVDMsg(up ? CDVDMsg::PLAYER_CHANNEL_UP : CDVDMsg::PLAYER_CHANNEL_DOWN));
        if (CSettings::Get().GetInt(CSettings::SETTING_PVRPLAYBACK_CHANNELENTRYTIMEOUT) == 0)
          ShowSeekInfo(2500);
      }
      ShowChannelInfo();
      return true;
    }
    if (id == ActionChannelSwitch)
    {
      QueueChannelSwitch(
          new CDVDMsgInt(CDVDMsg::PLAYER_CHANNEL_NUMBER, static_cast<int>(action.GetAmount(0))));
      ShowSeekInfo(2500);
      ShowChannelInfo();
      return true;
    }
  }

  // With no menu or channel to serve, next and previous move by chapter. On the last chapter next
  // is not used up here, so the caller can do something else with it.
  if (action.GetID() == ActionNextItem && GetChapter() >= 1 && GetChapter() < GetChapterCount())
  {
    m_messenger.Put(new CDVDMsgPlayerSeekChapter(GetChapter() + 1), 0);
    ShowSeekInfo(2500);
    return true;
  }
  if (action.GetID() == ActionPrevItem && GetChapter() >= 1)
  {
    m_messenger.Put(new CDVDMsgPlayerSeekChapter(GetChapter() - 1), 0);
    ShowSeekInfo(2500);
    return true;
  }
  return false;
}

bool CDVDPlayer::SwitchChannel(const std::shared_ptr<PVR::CPVRChannel>& channel)
{
  // The services may refuse the channel, and then nothing is queued. True means the switch is on
  // its way, not that the channel plays.
  if (!GetServices<DVDPlayerServices>()->previewChannelSwitch(channel))
    return false;
  // The player's state is refreshed on its own thread, with the switch.
  QueueChannelSwitch(new CDVDMsgChannel(CDVDMsg::PLAYER_CHANNEL_SWITCH, channel));
  return true;
}

void CDVDPlayer::QueueChannelSwitch(CDVDMsg* message)
{
  m_messenger.Put(message, 0);
  // The player's thread takes messages between reads; a live read waits
  // for the broadcast's time, and would hold the switch up to a frame.
  GetServices<InputStreamServices>()->hurryLiveStream();
}

// The input switches (or reopens) its stream; the new channel's streams
// come through a new demuxer, the decoders start over. A preview changes
// only what the channel info shows.
void CDVDPlayer::SwitchChannel(CDVDMsg& message)
{
  auto* channel = dynamic_cast<CDVDInputStream::IChannel*>(m_pInputStream.load());
  if (channel == nullptr)
    return;
  bool switched = false;
  if (message.IsType(CDVDMsg::PLAYER_CHANNEL_UP) || message.IsType(CDVDMsg::PLAYER_CHANNEL_DOWN))
  {
    // Presses that came meanwhile make one switch: stepping through every
    // channel on the way would keep the screen behind the keys for seconds.
    // Counted as they are dropped: a press queued between a count and the
    // drop would be lost.
    int steps = message.IsType(CDVDMsg::PLAYER_CHANNEL_UP) ? 1 : -1;
    // One key up with three more and one down waiting makes 3 channels in a single switch. If the
    // presses cancel out, the present channel simply stays.
    steps += m_messenger.Flush(CDVDMsg::PLAYER_CHANNEL_UP);
    steps -= m_messenger.Flush(CDVDMsg::PLAYER_CHANNEL_DOWN);
    if (steps == 0)
      return;
    switched = channel->StepChannels(steps);
  }
  else if (message.IsType(CDVDMsg::PLAYER_CHANNEL_PREVIEW_UP))
    channel->NextChannel(true);
  else if (message.IsType(CDVDMsg::PLAYER_CHANNEL_PREVIEW_DOWN))
    channel->PrevChannel(true);
  else if (message.IsType(CDVDMsg::PLAYER_CHANNEL_SWITCH))
  {
    // Only the last of several switches queued is carried out.
    if (m_messenger.CountOfType(CDVDMsg::PLAYER_CHANNEL_SWITCH) > 0)
      return;
    switched = channel->SelectChannel(static_cast<CDVDMsgChannel&>(message).m_value);
  }
  else
  {
    // Of several numbers entered in a row just the last counts; an older one gives way to the one
    // still waiting.
    if (m_messenger.CountOfType(CDVDMsg::PLAYER_CHANNEL_NUMBER) > 0)
      return;
    switched = channel->SelectChannelByNumber(
        static_cast<unsigned int>(static_cast<int>(static_cast<CDVDMsgInt&>(message))));
  }
  // Covers previews as well as a failed switch: the old demuxer keeps running in both cases.
  if (!switched)
    return;
  CLog::Log(LOGDEBUG, "CDVDPlayer::SwitchChannel - switched, reopening the demuxer");
  m_switchedChannelPending = true;
  // The old channel's queued packets are dropped, not played out: waiting
  // behind them would hold the new channel's first picture for seconds.
  FlushStreams(false, true, true, NOPTS_VALUE);
  // The slots' pointers are cleared before their demuxer is deleted. The main loop then finds no
  // demuxer and opens one for the new channel.
  m_CurrentAudio.demuxStream = nullptr;
  m_CurrentVideo.demuxStream = nullptr;
  m_CurrentSubtitle.demuxStream = nullptr;
  delete Swap(m_pDemuxer, nullptr);
}

// A setting of 0 turns the channel info off.
void CDVDPlayer::ShowChannelInfo()
{
  const int seconds = CSettings::Get().GetInt(CSettings::SETTING_PVRMENU_DISPLAYCHANNELINFO);
  if (seconds >= 1)
    GetServices<DVDPlayerServices>()->showChannelInfo(seconds);
}

// Receives the events of a disc's navigator, for Blu-ray in the first part and for DVD in the
// second. Track choices are noted in m_dvd; the streams follow when the next packets are reviewed.
// For a DVD the result tells the navigator how to go on.
int CDVDPlayer::OnDVDNavResult(void* data, int message)
{
  CDVDInputStream* input = m_pInputStream.load();
  if (input == nullptr)
    return 0;
  if (input->IsStreamType(INPUT_TYPE_BLURAY))
  {
    const int value = data != nullptr ? *static_cast<int*>(data) : 0;
    switch (message)
    {
      case BD_EVENT_OVERLAY:
        if (data != nullptr && m_players.overlays)
          GetServices<DVDPlayerServices>()->addOverlay(*m_players.overlays,
                                                       *static_cast<BlurayOverlayGroup*>(data));
        break;
      case BD_EVENT_MENU_PURGE:
        m_messenger.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 0);
        break;
      case BD_EVENT_AUDIO_STREAM:
        m_dvd.selectedAudioStream = value;
        break;
      case BD_EVENT_PG_STREAM:
        m_dvd.selectedSubpictureStream = value;
        break;
      case BD_EVENT_PG_SHOW:
        if (m_players.video)
          m_players.video->EnableSubtitle(value != 0);
        break;
      case BD_EVENT_STILL:
        EnterStill(value);
        break;
      case BD_EVENT_READ_ERROR:
        m_dvd.state = DVDSTATE_NORMAL;
        CLog::Log(LOGDEBUG, "CDVDPlayer::OnDVDNavResult - libbluray read error (DVDSTATE_NORMAL)");
        QueueToast(25008, 25009);
        break;
      default:
        break;
    }
    return 0;
  }

  if (!input->IsStreamType(INPUT_TYPE_DVD))
    return 0;

  switch (message)
  {
    case DVDNAV_EVENT_STILL_FRAME:
    {
      // Seconds, with 255 for a still without an end, which is stored as 0: 10 becomes 10,000 ms.
      // Without data it counts as endless.
      const int length = data != nullptr ? *static_cast<int*>(data) : 255;
      if (m_dvd.state != DVDSTATE_STILL)
        EnterStill(length < 255 ? length * 1000 : 0, length);
      return NAVRESULT_HOLD;
    }
    case DVDNAV_EVENT_SPU_CHANGE:
    {
      const int physical = data != nullptr ? *static_cast<int*>(data) : -1;
      // The 0x80 bit says that the stream is chosen but hidden: 0x82 selects stream 2 and shows
      // nothing. The bit is taken off before the number is kept, since it is compared with the
      // streams' physical ids.
      ShowSubtitles(physical >= 0 && !(physical & 0x80));
      m_dvd.selectedSubpictureStream = physical < 0 ? -1 : physical & ~0x80;
      m_CurrentSubtitle.demuxStream = nullptr;
      return NAVRESULT_NOP;
    }
    case DVDNAV_EVENT_AUDIO_CHANGE:
    {
      const auto* change = static_cast<const DVDNavAudioChange*>(data);
      const int logical = change != nullptr ? change->logical : -1;
      const int physical = change != nullptr ? change->physical : -1;
      // Without a logical stream there is no sound to choose, whatever the physical number says.
      m_dvd.selectedAudioStream = logical >= 0 ? physical : -1;
      m_CurrentAudio.demuxStream = nullptr;
      return NAVRESULT_NOP;
    }
    case DVDNAV_EVENT_VTS_CHANGE:
      CLog::Log(LOGDEBUG, "DVDNAV_VTS_CHANGE");
      if (m_players.overlays)
        GetServices<DVDPlayerServices>()->clearOverlays(*m_players.overlays);
      // Another title set brings its own streams, so the navigator's entries are listed anew.
      // Overlays of the old one have just been cleared.
      m_SelectionStreams.Remove(0, SOURCE_KIND_NAV);
      FillSelection(m_pDemuxer.load(), true);
      return NAVRESULT_HOLD;
    case DVDNAV_EVENT_CELL_CHANGE:
      CLog::Log(LOGDEBUG, "DVDNAV_CELL_CHANGE");
      // A new cell ends a still picture, so the main loop stops counting its time.
      m_dvd.state = DVDSTATE_NORMAL;
      if (m_players.video && m_players.video->IsInited())
        SendToStreamPlayer(new CDVDMsg(CDVDMsg::VIDEO_KEEP_FRAMES), StreamPlayerNumber::Video);
      return NAVRESULT_NOP;
    case DVDNAV_EVENT_NAV_PACKET:
      // Sets the time by the navigator's position, which has just moved.
      RefreshPlayerState(0);
      return NAVRESULT_NOP;
    case DVDNAV_EVENT_STOP:
      CLog::Log(LOGDEBUG, "DVDNAV_STOP");
      m_dvd.state = DVDSTATE_NORMAL;
      QueueToast(16026, 16029);
      return NAVRESULT_NOP;
    case DVDNAV_EVENT_HIGHLIGHT:
    {
      auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(input);
      CLog::Log(LOGDEBUG, "DVDNAV_HIGHLIGHT: Highlight button %d\n",
                menus != nullptr ? menus->GetCurrentButton() : -1);
      if (m_players.subtitle)
        m_players.subtitle->UpdateOverlayInfo(static_cast<CDVDInputStreamNavigator*>(input),
                                              ButtonStateNormal);
      return NAVRESULT_NOP;
    }
    case DVDNAV_EVENT_SPU_CLUT_CHANGE:
      if (data != nullptr && m_players.subtitle)
        m_players.subtitle->SendMessage(
            new CDVDMsgSubtitleClutChange(static_cast<const uint8_t*>(data)), 0);
      return NAVRESULT_NOP;
    case DVDNAV_EVENT_HOP_CHANNEL:
      CLog::Log(LOGDEBUG, "DVDNAV_HOP_CHANNEL");
      // Right after a seek the purge was done already.
      if (m_dvd.state == DVDSTATE_SEEK)
        m_dvd.state = DVDSTATE_NORMAL;
      else
        m_messenger.Put(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 0);
      return NAVRESULT_ERROR;
    default:
      return NAVRESULT_NOP;
  }
}

// Notes when a still picture began and how long it lasts; 0 means until the user or the disc goes
// on. The main loop ends it. A second event for the same still is ignored, or its time would start
// over again and again.
void CDVDPlayer::EnterStill(int stillMs, int logLength)
{
  if (m_dvd.state == DVDSTATE_STILL)
    return;
  m_dvd.stillTime = stillMs;
  m_dvd.stillStart = VrinThreads::SystemClockMillis();
  int delay = 0;
  if (m_CurrentVideo.id >= 0 && m_players.video && m_dvd.stillTime > 0)
  {
    // The picture is still on its way through the video player when the event arrives, so that
    // time is added: a still of 5,000 ms with a delay of 300 lasts 5,300. Values of ten seconds
    // and more are not believed, and an endless still is not changed.
    delay = static_cast<int>(m_players.video->GetOutputDelay() / 1000.0);
    if (delay >= 1 && delay <= 9999)
      m_dvd.stillTime += delay;
    else
      delay = 0;
  }
  m_dvd.state = DVDSTATE_STILL;
  CLog::Log(LOGDEBUG, "DVDNAV_STILL_FRAME - waiting %i sec, with delay of %d sec",
            logLength >= 0 ? logLength : stillMs, delay / 1000);
}
