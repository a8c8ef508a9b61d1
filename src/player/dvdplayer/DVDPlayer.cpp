#include "player/dvdplayer/DVDPlayer.h"

#include "core/LanguageCodes.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "filesystem/util/Util.h"
#include "gui/info/GUIInfoManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/PlayerTime.h"
#include "player/core/DVDMsg.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "settings/MediaSettings.h"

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

bool HasValue(double time)
{
  return time != NOPTS_VALUE;
}

int SourceKind(int source)
{
  return source & SOURCE_KIND_MASK;
}

} // namespace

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

CDVDPlayer::CDVDPlayer(IPlayerCallback& callback) : CThread("DVDPlayer"), m_callback(callback)
{
  CreatePlayers();
}

CDVDPlayer::~CDVDPlayer()
{
  CloseFile();
  DestroyPlayers();
}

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

void CDVDPlayer::SendToStreamPlayer(CDVDMsg* message, int playerNumber)
{
  if (IDVDStreamPlayer* player = StreamPlayerFor(playerNumber))
    player->SendMessage(message, 0);
  else
    message->Release();
}

bool CDVDPlayer::OpenFile(const CFileItem& file, const CPlayerStartOptions& options)
{
  CLog::Log(LOGNOTICE, "DVDPlayer: Opening: %s", CURL::GetRedacted(file.GetPath()).c_str());
  if (m_threadCreated)
    CloseFile();

  m_bAbortRequest = false;
  m_openCancelled = false;
  m_opened = false;
  m_playSpeed = 1000;
  m_clock.SetSpeed(1000);
  m_StateInput = SPlayerState();
  m_offset_pts = 0.0;
  m_CurrentAudio.continuityDts = NOPTS_VALUE;
  m_CurrentVideo.continuityDts = NOPTS_VALUE;

  m_PlayerOptions = options;
  m_item = file;
  m_mimetype = file.GetMimeType();
  m_filename = file.GetPath();

  m_ready.Reset();
  m_threadCreated = true;
  Create();

  // A source that hangs while opening must not hold the user: a cancelled
  // wait closes the player, which aborts the open.
  const int waited = GetServices<DVDPlayerServices>()->waitBusy(m_ready, BusyDialogDelayMs);
  if (waited == 0)
  {
    m_openCancelled = true;
    CloseFile();
    return false;
  }
  if (waited < 0)
    m_ready.Wait();

  // Whether the open succeeded, not whether playback still runs: a short
  // item may already have played out.
  return m_opened && !m_openCancelled;
}

void CDVDPlayer::CloseFile(bool /*reopen*/)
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
  StopThread(true);
  m_threadCreated = false;

  m_hasVideo = false;
  m_hasAudio = false;
  CLog::Log(LOGNOTICE, "DVDPlayer: finished waiting");
}

bool CDVDPlayer::IsPlaying() const
{
  return m_threadCreated && !m_bStop;
}

void CDVDPlayer::OnStartup()
{
  m_CurrentVideo.Clear();
  m_CurrentAudio.Clear();
  m_CurrentSubtitle.Clear();
  m_CurrentTeletext.Clear();
  m_CurrentRadioRDS.Clear();
  m_messenger.Init();
}

bool CDVDPlayer::OpenInputStream()
{
  delete Swap(m_pInputStream, nullptr);
  CLog::Log(LOGNOTICE, "Creating InputStream");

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
  Swap(m_pInputStream, input);
  if (!input->Open(m_filename.c_str(), m_mimetype, m_item.ContentLookup()))
  {
    CLog::Log(LOGERROR, "CDVDPlayer::OpenInputStream - error opening [%s]",
              CURL::GetRedacted(m_filename).c_str());
    return false;
  }

  if (!input->IsStreamType(INPUT_TYPE_DVD) && !input->IsStreamType(6) &&
      !input->IsStreamType(INPUT_TYPE_PVRMANAGER))
  {
    std::vector<std::string> filenames;
    CUtil::ScanForExternalSubtitles(m_filename, filenames);
    const std::string first = "subtitle:1";
    if (m_item.HasProperty(first))
    {
      filenames.push_back(m_item.GetProperty(first).asString());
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

void CDVDPlayer::FillSelection(CDVDDemux* demuxer, bool withInput, const std::string& fileName2)
{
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
      if (demuxed == nullptr)
        continue;
      SelectionDemuxerStream entry;
      entry.type = demuxed->type;
      entry.id = demuxed->id;
      entry.language = demuxed->language;
      entry.flags = demuxed->flags;
      demuxed->GetStreamName(entry.name);
      demuxer->GetStreamCodecName(demuxed->id, entry.codec);
      if (const auto* audio = dynamic_cast<const CDemuxStreamAudio*>(demuxed))
      {
        entry.channels = audio->channels;
        audio->GetStreamType(entry.description);
      }
      streams.streams.push_back(entry);
    }
  }
  m_SelectionStreams.FillFrom(withInput ? &input : nullptr, demuxer != nullptr ? &streams : nullptr,
                              fileName2);
  if (demuxer == nullptr)
    return;
  for (const SelectionDemuxerStream& entry : streams.streams)
  {
    if (CDemuxStream* demuxed = demuxer->GetStream(entry.id))
      demuxed->source = entry.source;
  }
}

bool CDVDPlayer::OpenDemuxStream()
{
  delete Swap(m_pDemuxer, nullptr);
  CLog::Log(LOGNOTICE, "Creating Demuxer");

  CDVDInputStream* input = m_pInputStream.load();
  CDVDDemux* demuxer = nullptr;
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

  m_SelectionStreams.Remove(0, SOURCE_KIND_DEMUX);
  m_SelectionStreams.Remove(0, SOURCE_KIND_NAV);
  FillSelection(demuxer, true);

  const int64_t length = input->GetLength();
  const int64_t lengthMs = demuxer->GetStreamLength();
  if (length > 0 && lengthMs > 0)
    input->SetReadRate(static_cast<unsigned int>(length * 1000 / lengthMs));
  return true;
}

void CDVDPlayer::Process()
{
  if (!OpenInputStream())
  {
    m_bAbortRequest = true;
    return;
  }
  CDVDInputStream* opened = m_pInputStream.load();
  if (auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(opened))
  {
    CLog::Log(LOGNOTICE, "DVDPlayer: playing a file with menu's");
    if (opened->IsStreamType(INPUT_TYPE_DVD))
      m_PlayerOptions.starttime = 0;
    if (!m_PlayerOptions.state.empty())
      menus->SetState(m_PlayerOptions.state);
  }

  if (!OpenDemuxStream())
  {
    m_bAbortRequest = true;
    return;
  }

  CreatePlayers();
  if (m_players.video)
    m_players.video->EnableFullscreen(m_PlayerOptions.fullscreen);

  SelectDefaultStreams(true);

  CDVDDemux* demuxer = m_pDemuxer.load();
  const bool startSet = m_PlayerOptions.starttime > 0 || m_PlayerOptions.startpercent > 0;
  if (startSet && demuxer != nullptr)
  {
    int start = static_cast<int>(m_PlayerOptions.starttime * 1000);
    if (m_PlayerOptions.startpercent > 0)
      start = static_cast<int>(demuxer->GetStreamLength() * m_PlayerOptions.startpercent / 100);
    CLog::Log(LOGDEBUG, "%s - Start position set to last stopped position: %d",
              "CDVDPlayer::Process", start);
    if (start > 0)
    {
      if (demuxer->SeekTime(start, false))
        CLog::Log(LOGDEBUG, "%s - starting demuxer from: %d", "CDVDPlayer::Process", start);
      else
        CLog::Log(LOGDEBUG, "%s - failed to start demuxing from: %d", "CDVDPlayer::Process", start);
    }
  }

  RefreshPlayerState();
  if (!m_PlayerOptions.identify)
    m_callback.OnPlayBackStarted();
  m_opened = !m_bAbortRequest;
  m_ready.Set();

  while (!m_bAbortRequest)
  {
    HandleMessages();
    if (m_bAbortRequest)
      break;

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
      RefreshPlayerState();
    }

    // The working state is rebuilt at most every 200 ms.
    if (m_StateInput.refreshedAt + 200000 < CDVDClock::AbsoluteTime())
      RefreshPlayerState();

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
    if (audioBusy && videoBusy)
      std::this_thread::yield();

    DemuxPacket* packet = nullptr;
    CDemuxStream* stream = nullptr;
    if (!ReadPacket(packet, stream))
    {
      if (packet != nullptr)
      {
        CDVDDemuxUtils::FreeDemuxPacket(packet);
        continue;
      }
      if (m_playSpeed == 0)
        continue;

      CDVDInputStream* input = m_pInputStream.load();
      const int next = input->NextStream();
      if (next == 1)
      {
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
        if (current->initialised)
          SendToStreamPlayer(new CDVDMsg(CDVDMsg::GENERAL_EOF), current->playerNumber);
        current->initialised = false;
      }

      // Seeking back stays possible while the players drain.
      if (AnyPlayerHasData())
      {
        Sleep(100);
        continue;
      }

      if (!input->IsEOF())
        CLog::Log(LOGINFO, "%s - eof reading from demuxer", "CDVDPlayer::Process");
      for (ActiveStream* current : streams)
        current->started = false;
      break;
    }

    if (stream == nullptr)
    {
      if (packet != nullptr)
        CDVDDemuxUtils::FreeDemuxPacket(packet);
      continue;
    }

    ReviewStreamChoice(m_CurrentAudio, stream);
    ReviewStreamChoice(m_CurrentVideo, stream);
    ReviewStreamChoice(m_CurrentSubtitle, stream);
    ReviewStreamChoice(m_CurrentTeletext, stream);
    ReviewStreamChoice(m_CurrentRadioRDS, stream);

    RoutePacket(stream, packet);
  }
}

bool CDVDPlayer::AnyPlayerHasData() const
{
  return (m_players.audio && m_players.audio->HasData()) ||
         (m_players.video && m_players.video->HasData());
}

void CDVDPlayer::OnExit()
{
  CLog::Log(LOGNOTICE, "CDVDPlayer::OnExit()");
  const bool aborted = m_bAbortRequest;
  if (!aborted)
    CLog::Log(LOGNOTICE, "DVDPlayer: eof, waiting for queues to empty");

  StopStream(m_CurrentAudio, !aborted);
  StopStream(m_CurrentVideo, !aborted);
  StopStream(m_CurrentTeletext, !aborted);
  StopStream(m_CurrentRadioRDS, !aborted);
  StopStream(m_CurrentSubtitle, false);

  delete Swap(m_pDemuxer, nullptr);
  delete Swap(m_pSubtitleDemuxer, nullptr);
  delete Swap(m_pInputStream, nullptr);
  m_SelectionStreams.Remove(0, 0);

  m_messenger.End();

  m_bStop = true;
  if (!m_PlayerOptions.identify)
  {
    if (aborted)
      m_callback.OnPlayBackStopped();
    else
      m_callback.OnPlayBackEnded();
  }
  m_ready.Set();
}

void CDVDPlayer::WaitForPlayerThread()
{
  if (CThread::GetCurrentThread() == this || !m_messenger.IsInited())
    return;
  auto* message = new CDVDMsgGeneralSynchronize(100, 0);
  message->AddRef();
  m_messenger.Put(message, 0);
  message->WaitWithAbort(&m_bStop, SYNC_BY_OWNER);
  message->Release();
}

// Stream choice

void CDVDPlayer::SelectDefaultStreams(bool reset)
{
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
  const SelectableStream audio = m_SelectionStreams.Get(StreamKind::Audio, GetAudioStream());
  StopStream(m_CurrentSubtitle, false);
  opened = false;
  for (const SelectableStream& entry :
       m_SelectionStreams.ListSorted(StreamKind::Subtitle, SubtitleStreamOrder(audio.language)))
  {
    if (OpenStream(m_CurrentSubtitle, entry.id, entry.source, true))
    {
      opened = true;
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
}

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
      hints.fileName = m_SelectionStreams.Get(current.kind, index).fileName;
      hints.fpsScale = m_CurrentVideo.hints.fpsScale;
      hints.fpsRate = m_CurrentVideo.hints.fpsRate;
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
    current.demuxStream = stream;
    current.started = false;
    current.continuityDts = NOPTS_VALUE;
    if (stream != nullptr)
      current.changeCount = stream->changes;
    CGUIInfoManager::SetAVInfoChanged();
    return true;
  }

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

void CDVDPlayer::ReviewStreamChoice(ActiveStream& current, CDemuxStream* stream)
{
  IDVDStreamPlayer* player = StreamPlayerFor(current.playerNumber);
  if (!IsStreamStillValid(current) && (player == nullptr || player->IsStalled()))
    StopStream(current, true);
  if (IsPreferredStream(current, stream))
    OpenStream(current, stream->id, stream->source, true);
}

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
    default:
      return false;
  }
  if (demuxer == nullptr)
    return false;
  const CDemuxStream* stream = demuxer->GetStream(current.id);
  return stream != nullptr && !stream->disabled && stream->type == current.kind;
}

bool CDVDPlayer::IsPreferredStream(const ActiveStream& current, const CDemuxStream* stream) const
{
  if (m_PlayerOptions.videoOnly && current.kind != StreamKind::Video)
    return false;
  if (stream->disabled)
    return false;
  if (stream->source == current.source && stream->id == current.id)
    return false;
  if (stream->type != current.kind)
    return false;
  // A subtitle is never switched to without the user.
  if (current.kind == StreamKind::Subtitle)
    return false;
  return current.id < 0;
}

bool CDVDPlayer::PickForcedSubtitle()
{
  const SelectableStream inUse = m_SelectionStreams.Get(StreamKind::Subtitle, GetSubtitle());
  if (!(inUse.flags & StreamFlag::Forced) && GetSubtitleVisible())
    return false;
  const SelectableStream audio = m_SelectionStreams.Get(StreamKind::Audio, GetAudioStream());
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
  m_SelectionStreams.AddOrReplace(entry);
  return m_SelectionStreams.FindIndex(StreamKind::Subtitle, entry.source, 0);
}

void CDVDPlayer::ShowSubtitles(bool visible)
{
  m_subtitlesVisible = visible;
  if (m_players.video)
    m_players.video->EnableSubtitle(visible);
}

// Messages

void CDVDPlayer::FlushStreams()
{
  ActiveStream* streams[] = {&m_CurrentAudio, &m_CurrentVideo, &m_CurrentSubtitle,
                             &m_CurrentTeletext, &m_CurrentRadioRDS};
  for (ActiveStream* current : streams)
  {
    if (IDVDStreamPlayer* player = StreamPlayerFor(current->playerNumber))
    {
      if (current->id >= 0)
      {
        player->FlushMessages();
        player->SendMessage(new CDVDMsg(CDVDMsg::GENERAL_PURGE), 1);
      }
    }
    current->initialised = false;
    current->lastDts = NOPTS_VALUE;
    current->reportedDts = NOPTS_VALUE;
  }
}

void CDVDPlayer::HandleMessages()
{
  CDVDMsg* message = nullptr;
  while (m_messenger.Get(&message, 0) == MSGQ_SUCCESS)
  {
    const bool lastSeek = m_messenger.CountOfType(CDVDMsg::PLAYER_SEEK_TIME) == 0 &&
                          m_messenger.CountOfType(CDVDMsg::PLAYER_SEEK_TO_CHAPTER) == 0;
    if (message->IsType(CDVDMsg::PLAYER_SEEK_TIME))
    {
      if (lastSeek && m_State.seekable)
      {
        auto* seek = static_cast<CDVDMsgPlayerSeek*>(message);
        int time = seek->GetTime();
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
          m_StateInput.lastDts = (m_StateInput.timeSource == 0 && !HasValue(start)) ? time * 1000.0
                                                                                    : start;
          FlushStreams();
        }
        else
        {
          CLog::Log(LOGWARNING, "error while seeking");
        }
      }
    }
    else if (message->IsType(CDVDMsg::PLAYER_SEEK_TO_CHAPTER))
    {
      CDVDDemux* demuxer = m_pDemuxer.load();
      double start = NOPTS_VALUE;
      const int chapter = static_cast<CDVDMsgPlayerSeekChapter*>(message)->GetChapter();
      if (lastSeek && demuxer != nullptr && demuxer->SeekChapter(chapter, &start))
      {
        FlushStreams();
        m_callback.OnPlayBackSeekChapter(chapter);
      }
    }
    else if (message->IsType(CDVDMsg::DEMUXER_RESTART))
    {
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
      if (entry.source != 0 && SourceKind(entry.source) != SOURCE_KIND_NAV)
      {
        StopStream(m_CurrentAudio, false);
        OpenStream(m_CurrentAudio, entry.id, entry.source, true);
        PickForcedSubtitle();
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
      FlushStreams();
    }
    else if (message->IsType(CDVDMsg::PLAYER_SETSPEED))
    {
      const int speed = *static_cast<CDVDMsgInt*>(message);
      const int old = m_playSpeed;
      {
        // The shown time must not jump when the speed changes.
        CScopedLock lock(m_StateSection);
        if (m_State.refreshedAt > 0)
        {
          const double now = CDVDClock::AbsoluteTime();
          double elapsed = (old / 1000) * (now - m_State.refreshedAt) * 1000 / TIME_BASE;
          elapsed = std::clamp(std::trunc(elapsed), -1000.0, 1000.0);
          m_State.playTime += elapsed;
          m_State.refreshedAt = now;
        }
      }
      if (speed != 0 && old != 0 && speed != old)
        m_callback.OnPlayBackSpeedChanged(speed / 1000);
      if (speed == 1000 && old != 1000 && old != 0)
      {
        // Leaving fast forward or rewind: go on from the picture shown.
        CDVDMsgPlayerSeek::CMode mode;
        mode.time = static_cast<int>((m_clock.PlayingTime() + m_State.timeOffset) * 1000 /
                                     TIME_BASE);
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
      m_playSpeed = speed;
      m_clock.SetSpeed(speed);
      if (m_players.audio)
        m_players.audio->SetSpeed(speed);
      if (m_players.video)
        m_players.video->SetSpeed(speed);
      if (CDVDDemux* demuxer = m_pDemuxer.load())
      {
        m_demuxerPausePending = speed == 0;
        if (speed != 0)
          demuxer->SetSpeed(speed);
      }
    }
    else if (message->IsType(CDVDMsg::PLAYER_RESTORE_STATE))
    {
      auto* menus = dynamic_cast<CDVDInputStream::IMenus*>(m_pInputStream.load());
      if (menus != nullptr)
        menus->SetState(static_cast<CDVDMsgPlayerSetState*>(message)->GetState());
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
    }
    else if (message->IsType(CDVDMsg::PLAYER_STATE_STAMP))
    {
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
  packet = nullptr;
  stream = nullptr;
  auto applyOffset = [this](DemuxPacket* p) {
    if (HasValue(p->dts))
      p->dts -= m_offset_pts;
    if (HasValue(p->pts))
      p->pts -= m_offset_pts;
  };

  CDVDDemux* subtitles = m_pSubtitleDemuxer.load();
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

  if (packet->iStreamId == DMX_SPECIALID_STREAMCHANGE)
  {
    m_SelectionStreams.Remove(0, SOURCE_KIND_DEMUX);
    FillSelection(demuxer, true);
    SelectDefaultStreams(false);
    if (m_CurrentVideo.id < 0)
      m_hasVideo = false;
    if (m_CurrentAudio.id < 0)
      m_hasAudio = false;
    return true;
  }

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

void CDVDPlayer::RoutePacket(CDemuxStream* stream, DemuxPacket* packet)
{
  ActiveStream* streams[] = {&m_CurrentAudio, &m_CurrentVideo, &m_CurrentSubtitle,
                             &m_CurrentTeletext, &m_CurrentRadioRDS};
  for (ActiveStream* current : streams)
  {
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

void CDVDPlayer::FeedPacket(ActiveStream& current, CDemuxStream* stream, DemuxPacket* packet)
{
  CheckHintChange(current, stream);
  // The 4-byte end of a still sequence carries no time of its own.
  const bool stillEnd = current.kind == StreamKind::Video && packet->iSize == 4;
  if (!stillEnd)
    TrackPacketTimes(current, packet);
  current.initialised = true;
  SendToStreamPlayer(new CDVDMsgDemuxerPacket(packet, false), current.playerNumber);
}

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

void CDVDPlayer::TrackPacketTimes(ActiveStream& current, const DemuxPacket* packet)
{
  double dts = packet->dts;
  if (!HasValue(dts))
    dts = packet->pts;
  if (!HasValue(dts))
    dts = current.lastDts;

  if (packet->duration > 0)
    current.frameDuration = packet->duration;
  else if (HasValue(dts) && HasValue(current.lastDts) && HasValue(current.frameDuration))
    current.frameDuration = (9 * current.frameDuration + (dts - current.lastDts)) / 10;
  current.lastDts = dts;

  if (!HasValue(current.reportedDts) || std::abs(current.reportedDts - dts) > 200000)
  {
    current.reportedDts = dts;
    if (current.initialised)
    {
      RefreshPlayerState();
      SendToStreamPlayer(new CDVDMsgType<SPlayerState>(CDVDMsg::PLAYER_STATE_STAMP, m_StateInput),
                         current.playerNumber);
    }
    else
    {
      PublishState();
    }
  }
}

void CDVDPlayer::RefreshPlayerState()
{
  CDVDDemux* demuxer = m_pDemuxer.load();
  CDVDInputStream* input = m_pInputStream.load();
  m_StateInput.refreshedAt = CDVDClock::AbsoluteTime();
  m_StateInput.totalTime = demuxer != nullptr ? demuxer->GetStreamLength() : 0;
  m_StateInput.seekable = demuxer != nullptr;
  m_StateInput.pausable = true;
  if (auto* seekable = dynamic_cast<CDVDInputStream::ISeekable*>(input))
  {
    m_StateInput.seekable = seekable->CanSeek();
    m_StateInput.pausable = seekable->CanPause();
  }
  double dts = m_CurrentVideo.lastDts;
  if (!HasValue(dts))
    dts = m_CurrentAudio.lastDts;
  if (HasValue(dts))
    m_StateInput.playTime = dts / 1000;

  CScopedLock lock(m_StateSection);
  // Once a stream player reports, its stamped times are the ones shown.
  if (m_CurrentAudio.started || m_CurrentVideo.started)
  {
    m_State.refreshedAt = m_StateInput.refreshedAt;
    m_State.totalTime = m_StateInput.totalTime;
    m_State.seekable = m_StateInput.seekable;
    m_State.pausable = m_StateInput.pausable;
  }
  else
  {
    m_State = m_StateInput;
  }
}

void CDVDPlayer::PublishState()
{
  CScopedLock lock(m_StateSection);
  m_State = m_StateInput;
}

// Player interface

void CDVDPlayer::Pause()
{
  SetSpeed(m_playSpeed == 0 ? 1 : 0);
}

bool CDVDPlayer::IsPaused() const
{
  return m_playSpeed == 0;
}

bool CDVDPlayer::CanSeek()
{
  CScopedLock lock(m_StateSection);
  return m_State.seekable;
}

void CDVDPlayer::Seek(bool /*forward*/, bool /*largeStep*/, bool /*chapterOverride*/)
{
  // The step sizes come with the seek settings; until then no step seek.
}

void CDVDPlayer::SeekTime(int64_t ms)
{
  CDVDMsgPlayerSeek::CMode mode;
  mode.time = static_cast<int>(ms);
  mode.backward = ms < GetTime();
  m_messenger.Put(new CDVDMsgPlayerSeek(mode), 0);
  WaitForPlayerThread();
}

int CDVDPlayer::SeekChapter(int chapter)
{
  m_messenger.Put(new CDVDMsgPlayerSeekChapter(chapter), 0);
  WaitForPlayerThread();
  return 0;
}

int64_t CDVDPlayer::GetTime()
{
  CScopedLock lock(m_StateSection);
  return static_cast<int64_t>(m_State.playTime);
}

int64_t CDVDPlayer::GetTotalTime()
{
  CScopedLock lock(m_StateSection);
  return static_cast<int64_t>(m_State.totalTime);
}

void CDVDPlayer::SetSpeed(int speed)
{
  m_messenger.Put(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, speed * 1000), 1);
  WaitForPlayerThread();
}

void CDVDPlayer::GetAudioInfo(std::string& info)
{
  info = "";
}

void CDVDPlayer::GetVideoInfo(std::string& info)
{
  info = "";
}

void CDVDPlayer::GetGeneralInfo(std::string& info)
{
  info = "";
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

bool CDVDPlayer::IsCaching() const
{
  return false;
}

int CDVDPlayer::GetSubtitleCount()
{
  return m_SelectionStreams.CountOf(StreamKind::Subtitle);
}

int CDVDPlayer::GetSubtitle()
{
  if (m_CurrentSubtitle.id < 0)
    return -1;
  return m_SelectionStreams.FindIndex(StreamKind::Subtitle, m_CurrentSubtitle.source,
                                      m_CurrentSubtitle.id);
}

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

int CDVDPlayer::OnDVDNavResult(void* /*data*/, int /*message*/)
{
  return 1;
}
