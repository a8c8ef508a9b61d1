// The player's reports (on its threads) and the playback GUI messages they
// become (on the main thread).

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/AnnouncementManager.h"
#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/services/FileUtils.h"
#include "music/MusicInfoTag.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"

namespace
{

constexpr int PlayStateStarted = 2;
constexpr int PlayStateStopped = 3;
constexpr int PlayStateEnded = 4;
// The client's names for the music and the video player.
constexpr int64_t PlayerIdAudio = 0;
constexpr int64_t PlayerIdVideo = 1;

// Splits milliseconds into clock parts: 3725250 gives 1 hour, 2 minutes, 5 seconds and 250
// milliseconds. Division truncates towards zero, so a backward seek offset gives parts that are
// zero or negative: -90500 becomes 0, -1, -30 and -500.
CVariant TimeObject(int64_t ms)
{
  CVariant time(CVariant::VariantTypeObject);
  time["hours"] = static_cast<int64_t>(ms / 3600000);
  time["minutes"] = static_cast<int64_t>((ms / 60000) % 60);
  time["seconds"] = static_cast<int64_t>((ms / 1000) % 60);
  time["milliseconds"] = static_cast<int64_t>(ms % 1000);
  return time;
}

// The player part of the pause, play, speed and seek notifications. The id is the current
// playlist's and may be -1 here; AnnouncePlayer replaces it before the data goes out.
CVariant PlayerData(int speed)
{
  CVariant data(CVariant::VariantTypeObject);
  data["player"]["speed"] = speed;
  data["player"]["playerid"] = PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist();
  return data;
}

// The item part of a player notification: the path and label, the type,
// and for an item of a library its id, as clients look it up again.
CVariant NotificationItem(const CFileItem& item)
{
  CVariant data(CVariant::VariantTypeObject);
  data["file"] = item.GetPath();
  data["label"] = item.GetLabel();
  data["type"] = item.IsVideo() ? "movie" : (item.IsAudio() ? "song" : "unknown");
  if (item.HasVideoInfoTag())
  {
    const CVideoInfoTag& tag = *item.GetVideoInfoTag();
    const std::string& type = tag.m_type.Text();
    // A video tag of one of these three types settles the matter and returns even without an id,
    // so a music tag on the same item cannot turn a music video into a song.
    if (type == "movie" || type == "episode" || type == "musicvideo")
    {
      data["type"] = type;
      if (tag.m_iDbId > 0)
        data["id"] = tag.m_iDbId;
      return data;
    }
  }
  if (item.HasMusicInfoTag() && item.GetMusicInfoTag()->GetDatabaseId() > 0)
  {
    data["type"] = "song";
    data["id"] = item.GetMusicInfoTag()->GetDatabaseId();
  }
  return data;
}

// SendThreadMessage queues instead of dispatching, so a caller may hold m_playStateMutex without
// the handler running inside that lock.
void QueueGuiMessage(int id, int param1 = 0)
{
  CGUIMessage message(id, 0, 0, param1);
  CGUIWindowManager::GetInstance().SendThreadMessage(message);
}

} // namespace

void CApplication::AnnouncePlayer(const std::string& message, const CVariant& data) const
{
  // The item is whatever m_itemCurrentFile holds at this moment, so a stop must be announced
  // before that is emptied, and a start after it is replaced.
  CVariant withItem(data);
  const CFileItem& item = *m_itemCurrentFile;
  withItem["item"] = NotificationItem(item);
  // Outside a playlist the playlist id is -1, which names no player a
  // client could ask about: name the one the item plays in.
  CVariant& player = withItem["player"];
  if (player.isMember("playerid") && player["playerid"].asInteger() < 0)
    player["playerid"] = item.IsAudio() ? PlayerIdAudio : PlayerIdVideo;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Player, "vrin", message,
                                                             withItem);
}

// Records the new state and tells the caller whether to pass the report on: false while a start is
// under way. Callers already hold m_playStateMutex, so this lock relies on the mutex being
// recursive; their own lock keeps the state change, the script call and the queued message
// together.
bool CApplication::LockedCallback(const char* name, int newState)
{
  CScopedLock lock(*m_playStateMutex);
  CLog::Log(LOGDEBUG, "CApplication::%s: play state was %d, starting %d", name, m_ePlayState,
            m_bPlaybackStarting ? 1 : 0);
  m_ePlayState = newState;
  return !m_bPlaybackStarting;
}

void CApplication::OnPlayBackStarted()
{
  CScopedLock lock(*m_playStateMutex);
  if (!LockedCallback("OnPlayBackStarted", PlayStateStarted))
    return;
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackStarted", 0, 0);
  QueueGuiMessage(GuiMsgPlaybackStarted);
}

void CApplication::OnQueueNextItem()
{
  CScopedLock lock(*m_playStateMutex);
  if (!LockedCallback("OnQueueNextItem", m_ePlayState))
  {
    // Held back during a start, the request leaves this flag as its trace. Its state argument was
    // the present one, so m_ePlayState shows nothing of it.
    m_queueNextWhileStarting = true;
    return;
  }
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnQueueNextItem", 0, 0);
  QueueGuiMessage(GuiMsgQueueNextItem);
}

void CApplication::OnQueueNextItemFailed()
{
  // Param 1: the queued item failed, rather than asking for one.
  QueueGuiMessage(GuiMsgQueueNextItem, 1);
}

void CApplication::OnPlayBackEnded()
{
  CScopedLock lock(*m_playStateMutex);
  if (!LockedCallback("OnPlayBackEnded", PlayStateEnded))
    return;
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackEnded", 0, 0);
  CVariant data(CVariant::VariantTypeObject);
  data["end"] = true;
  // Announced before the message is queued: its handler empties m_itemCurrentFile, after which the
  // notification would name no item. The "end" flag tells a natural end from a stop, which sends
  // false.
  AnnouncePlayer("OnStop", data);
  QueueGuiMessage(GuiMsgPlaybackEnded);
}

void CApplication::OnPlayBackStopped()
{
  CScopedLock lock(*m_playStateMutex);
  if (!LockedCallback("OnPlayBackStopped", PlayStateStopped))
    return;
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackStopped", 0, 0);
  CVariant data(CVariant::VariantTypeObject);
  data["end"] = false;
  AnnouncePlayer("OnStop", data);
  QueueGuiMessage(GuiMsgPlaybackStopped);
}

void CApplication::OnPlayBackPaused()
{
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackPaused", 0, 0);
  // Pause and resume leave m_ePlayState alone and queue no GUI message; scripts and clients are
  // told directly, with speed 0 for paused and 1 for playing.
  AnnouncePlayer("OnPause", PlayerData(0));
}

void CApplication::OnPlayBackResumed()
{
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackResumed", 0, 0);
  AnnouncePlayer("OnPlay", PlayerData(1));
}

void CApplication::OnPlayBackSpeedChanged(int speed)
{
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackSpeedChanged", speed, 0);
  AnnouncePlayer("OnSpeedChanged", PlayerData(speed));
}

void CApplication::OnPlayBackSeek(int time, int seekOffset)
{
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackSeek", time, seekOffset);
  CVariant data = PlayerData(m_pPlayer->m_playSpeed);
  data["player"]["time"] = TimeObject(time);
  data["player"]["seekoffset"] = TimeObject(seekOffset);
  AnnouncePlayer("OnSeek", data);
  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
    info->SetDisplayAfterSeek(2500, seekOffset);
}

void CApplication::OnPlayBackSeekChapter(int chapter)
{
  GetServices<ApplicationServices>()->notifyScriptPlayers("OnPlayBackSeekChapter", chapter, 0);
}

bool CApplication::OnPlaybackMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgFullscreen:
      SwitchToFullScreen();
      return true;
    case GuiMsgPlaybackStarted:
      OnPlaybackStartedMessage();
      return true;
    case GuiMsgPlaybackEnded:
      // A stack plays its parts in turn. With three parts the position goes 0, 1, 2; when the part
      // at 2 ends, 3 < 3 fails and the whole item counts as ended. Until then the clean-up below
      // is skipped, so the stack survives between parts. A stop skips this test and ends the whole
      // stack.
      if (TextUtils::StartsWithNoCase(m_itemCurrentFile->GetPath(), "stack://") &&
          m_currentStackPosition + 1 < m_currentStack->Size())
      {
        ++m_currentStackPosition;
        PlayFile(*m_currentStack->Get(m_currentStackPosition), true);
        return true;
      }
      OnPlaybackEndedOrStopped(GuiMsgPlaybackEnded);
      return true;
    case GuiMsgPlaybackStopped:
    case GuiMsgPlaylistplayerStopped:
      OnPlaybackEndedOrStopped(message.GetMessage());
      return true;
    case GuiMsgPlaybackPaused:
    case GuiMsgPlaylistplayerStarted:
      return true;
    case GuiMsgQueueNextItem:
      if (message.GetParam1() == 1)
        OnQueueNextItemFailedMessage();
      else
        OnQueueNextItemMessage();
      return true;
    default:
      return false;
  }
}

void CApplication::OnPlaybackStartedMessage()
{
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  const int current = queue.GetCurrentPlaylist();
  const PLAYLIST::CPlayList playlist = queue.GetPlaylist(current == PLAYLIST::PlaylistMusic ||
                                                                 current == PLAYLIST::PlaylistVideo
                                                             ? current
                                                             : PLAYLIST::PlaylistNone);
  // Zero or more means that OnQueueNextItemMessage handed the player a follow-on item, and this
  // start is taken as that item's. The queue and the current item still name the previous one and
  // are moved on here.
  if (m_nextPlaylistItem >= 0)
  {
    if (m_nextPlaylistItem >= playlist.size())
      return;
    const std::shared_ptr<CFileItem> entry = playlist[m_nextPlaylistItem];
    // Built before SetCurrentSong, so the upper 16 bits hold the song that was current and the
    // lower 16 the new one: moving from song 2 to 3 gives 131075.
    CGUIMessage started(GuiMsgPlaylistplayerStarted, 0, 0, current,
                        (queue.GetCurrentSong() << 16) | (m_nextPlaylistItem & 0xFFFF), entry);
    CGUIWindowManager::GetInstance().SendThreadMessage(started);
    queue.SetCurrentSong(m_nextPlaylistItem);
    *m_itemCurrentFile = *entry;
  }
  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
  {
    // A song shows its cover while it plays: the library's, the folder's or
    // the one its file carries.
    CFileItem current(*m_itemCurrentFile);
    // Tags and art are loaded into the copy, so m_itemCurrentFile stays as it was.
    if (current.IsAudio() && !current.HasVideoInfoTag() && !current.HasArt("thumb"))
    {
      current.LoadMusicTag();
      CMusicThumbLoader loader;
      loader.LoadItem(&current);
    }
    info->SetCurrentItem(current);
  }
  if (CPartyModeManager::GetInstance().IsEnabled())
    GetServices<ApplicationServices>()->partyModeSongChanged();
  AnnouncePlayer("OnPlay", PlayerData(1));
}

void CApplication::OnPlaybackEndedOrStopped(int message)
{
  const auto services = GetServices<ApplicationServices>();
  // A song that played to its end reached every percentage, though the slow
  // pass, twice a second, may not have seen the last of a short one.
  const float audioMinimum = CAdvancedSettings::GetInstance().audioPlayCountMinimumPercent;
  // A minimum of 0 or above 100 switches this off. A progress item that names something else is
  // left alone, so that another item is not marked as played.
  if (message == GuiMsgPlaybackEnded && audioMinimum > 0.0f && audioMinimum <= 100.0f &&
      m_itemCurrentFile->IsAudio() && !m_itemCurrentFile->GetPath().empty() &&
      (m_progressItem->GetPath().empty() ||
       m_progressItem->GetPath() == m_itemCurrentFile->GetPath()))
  {
    if (m_progressItem->GetPath().empty())
      *m_progressItem = *m_itemCurrentFile;
    m_progressPlayed = true;
  }
  if (message == GuiMsgPlaybackEnded && m_progressPlayed &&
      CAdvancedSettings::GetInstance().videoIgnorePercentAtEnd > 0)
    m_progressTime = -1.0;
  // The stop and end save the progress of what played, once: a second stop
  // message, the slow pass and the next start find nothing left to count.
  SaveFileState();
  *m_progressItem = CFileItem();
  m_progressTag.reset();

  *m_itemCurrentFile = CFileItem();
  if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
    info->ResetCurrentItem();
  // The old item's state is cleared before PlayNext below, which may start another; cleared later,
  // it could wipe what that start has set up.
  m_currentStack->Clear();

  // Only a natural end moves the queue on. A stop, whether from the player or the playlist player,
  // closes the player and sets the wrapper's speed back to 1, so that the next item does not
  // inherit fast forward.
  if (message == GuiMsgPlaybackEnded)
    PLAYLIST::CPlayListPlayer::GetInstance().PlayNext(1, true);
  else
  {
    m_forcedNextPlayer = 0;
    m_pPlayer->ClosePlayer();
    m_pPlayer->m_playSpeed = 1;
  }

  // This and the checks below ask the player after PlayNext has had its chance: if the next item
  // already plays, GUI sounds are not switched back on, and a following video keeps its window.
  if (!m_pPlayer->IsPlaying())
    CGUIAudioManager::GetInstance().Enable(true);

  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (!m_pPlayer->IsPlayingVideo())
  {
    if (windows.GetActiveWindow() == WindowFullScreenVideo)
      windows.PreviousWindow();
    else
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      CGraphicContext::GetInstance().SetFullScreenVideo(false);
    }
  }
  if (!m_pPlayer->IsPlayingAudio() &&
      PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentPlaylist() == PLAYLIST::PlaylistNone &&
      windows.GetActiveWindow() == WindowVisualisation)
  {
    CSettings::Get().Save();
    CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
    // ResetScreenSaver leaves the screensaver timer alone while a screensaver or display power
    // saving is active, so the wake-up has to follow.
    power.ResetScreenSaver();
    power.WakeUpScreenSaverAndDPMS();
    windows.PreviousWindow();
  }

  if (m_bTestMode)
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgQuit);
}

void CApplication::OnQueueNextItemMessage()
{
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  const int index = queue.GetNextSong();
  const PLAYLIST::CPlayList& playlist = queue.GetPlaylist(queue.GetCurrentPlaylist());
  if (index < 0 || index >= playlist.size())
  {
    m_pPlayer->OnNothingToQueueNotify();
    return;
  }
  const CFileItem entry(*playlist[index]);
  // Gapless only within one kind of media; an item of a locked source
  // goes the way of PlayFile, which holds it to whoever asked for it.
  if ((!entry.IsVideo() && m_pPlayer->IsPlayingVideo()) ||
      ((!entry.IsAudio() || entry.IsVideo()) && m_pPlayer->IsPlayingAudio()) ||
      CFileUtils::IsInLockedSource(entry.GetPath()))
  {
    // Nothing is queued, so the current item runs to its end and OnPlaybackEndedOrStopped goes on
    // through PlayNext. A video that follows a song takes this way.
    m_pPlayer->OnNothingToQueueNotify();
    return;
  }
  // An accepted item is only noted: the queue moves on when the player reports its start. A
  // declined one becomes the current song at once, so that the next search counts from it instead
  // of offering it again.
  if (m_pPlayer->QueueNextFile(entry))
    m_nextPlaylistItem = index;
  else
    queue.SetCurrentSong(index);
}

void CApplication::OnQueueNextItemFailedMessage()
{
  // The failed item is passed over as the playlist player passes over one
  // that would not play; what plays stays the current item, so the end of
  // it counts for it alone.
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  // Taken and cleared first, so that a later start is not mistaken for this item's and
  // OnQueueNextItemMessage can set a fresh index.
  const int failed = m_nextPlaylistItem;
  m_nextPlaylistItem = -1;
  PLAYLIST::CPlayList& playlist = queue.GetPlaylist(queue.GetCurrentPlaylist());
  // The playlist may have changed since the item was queued, hence the range check. With song 4
  // playing and 5 failed, 5 is marked and made current, and the search goes on from there while
  // m_itemCurrentFile still names song 4.
  if (failed >= 0 && failed < playlist.size())
  {
    playlist.MarkUnplayable(failed);
    queue.SetCurrentSong(failed);
  }
  OnQueueNextItemMessage();
}
