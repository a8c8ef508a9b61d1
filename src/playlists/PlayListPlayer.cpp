/*
 * Holds the music and video queues and decides which entry plays next. Commands arrive as direct
 * calls, actions or application messages and end in Play(index, playPrevious), which opens the
 * entry and, on failure, moves on through PlayNext or PlayPrevious until something plays or a
 * limit is reached. m_iCurrentPlayList and m_iCurrentSong name the current entry, and the methods
 * that reorder a queue adjust the index so that it follows its item. There is no lock, so calls
 * belong on one thread. A queue has to be selected with SetCurrentPlaylist before Play can do
 * anything.
 */
#include "playlists/PlayListPlayer.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cassert>
#include <thread>
#include <vector>

namespace PLAYLIST
{

namespace
{

using namespace MIVO::MESSAGING;

// The numbers are offsets on the mask that GetMessageMask returns, so they must stay within the
// range of that mask and match what senders use.
constexpr uint32_t MsgPlaylistPlayerPlay = AppMsgMaskPlaylistPlayer + 0x00;
constexpr uint32_t MsgPlaylistPlayerNext = AppMsgMaskPlaylistPlayer + 0x01;
constexpr uint32_t MsgPlaylistPlayerPrevious = AppMsgMaskPlaylistPlayer + 0x02;
constexpr uint32_t MsgPlaylistPlayerAdd = AppMsgMaskPlaylistPlayer + 0x03;
constexpr uint32_t MsgPlaylistPlayerClear = AppMsgMaskPlaylistPlayer + 0x04;
constexpr uint32_t MsgPlaylistPlayerShuffle = AppMsgMaskPlaylistPlayer + 0x05;
constexpr uint32_t MsgPlaylistPlayerGetItems = AppMsgMaskPlaylistPlayer + 0x06;
constexpr uint32_t MsgPlaylistPlayerPlayById = AppMsgMaskPlaylistPlayer + 0x07;
constexpr uint32_t MsgPlaylistPlayerInsert = AppMsgMaskPlaylistPlayer + 0x08;
constexpr uint32_t MsgPlaylistPlayerRemove = AppMsgMaskPlaylistPlayer + 0x09;
constexpr uint32_t MsgPlaylistPlayerSwap = AppMsgMaskPlaylistPlayer + 0x0A;
constexpr uint32_t MsgPlaylistPlayerRepeat = AppMsgMaskPlaylistPlayer + 0x0B;
constexpr uint32_t MsgMediaPlay = AppMsgMaskPlaylistPlayer + 0x0C;
constexpr uint32_t MsgMediaStop = AppMsgMaskPlaylistPlayer + 0x0D;
constexpr uint32_t MsgMediaTogglePause = AppMsgMaskPlaylistPlayer + 0x0E;
constexpr uint32_t MsgMediaRestart = AppMsgMaskPlaylistPlayer + 0x0F;
constexpr uint32_t MsgMediaUnpause = AppMsgMaskPlaylistPlayer + 0x10;
constexpr uint32_t MsgMediaPauseIfPlaying = AppMsgMaskPlaylistPlayer + 0x11;

// Nested playlist files are expanded this deep; a loop of playlists naming
// each other ends here.
constexpr int MaxExpansions = 5;

constexpr int ToastHeading = 559;
constexpr unsigned int ToastDisplayMs = 5000;
constexpr unsigned int ToastMessageMs = 1000;

auto Services()
{
  return GetServices<PlaylistPlayerServices>();
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// The player keeps no lock: a call from any other thread than the one that
// used it first (the main thread, from the command line on) is a fault of
// the caller, which should have gone through the messenger.
void AssertGuiThread()
{
  // Set by the first call and kept from then on. In a build with NDEBUG the assert vanishes, which
  // leaves the variable unused.
  [[maybe_unused]] static const std::thread::id owner = std::this_thread::get_id();
  assert(std::this_thread::get_id() == owner &&
         "the playlist player is used on the GUI thread only");
}

// Also guards m_repeatState, which is indexed by these ids; call it before using an id as an
// index.
bool IsQueueId(int id)
{
  return id == PlaylistMusic || id == PlaylistVideo;
}

bool PartyModeOn()
{
  return CPartyModeManager::GetInstance().IsEnabled();
}

} // namespace

CPlayListPlayer& CPlayListPlayer::GetInstance()
{
  static CPlayListPlayer player;
  return player;
}

CPlayListPlayer::CPlayListPlayer()
    : m_PlaylistMusic(std::make_unique<CPlayList>(PlaylistMusic)),
      m_PlaylistVideo(std::make_unique<CPlayList>(PlaylistVideo)),
      m_PlaylistEmpty(std::make_unique<CPlayList>(PlaylistNone))
{}

CPlayListPlayer::~CPlayListPlayer() = default;

bool CPlayListPlayer::OnMessage(CGUIMessage& message)
{
  // An updated item is offered to both queues, as either may hold it.
  if (message.GetMessage() == GuiMsgNotifyAll)
  {
    if (message.GetParam1() == GuiMsgUpdateItem && message.GetItem())
    {
      m_PlaylistMusic->UpdateItem(message.GetItem().get());
      m_PlaylistVideo->UpdateItem(message.GetItem().get());
    }
    return false;
  }
  if (message.GetMessage() == GuiMsgPlaybackStopped)
  {
    // Play clears m_bPlaybackStarted while it opens an entry, so a stop reported for the previous
    // entry in that time does not end the queue.
    if (m_iCurrentPlayList != PlaylistNone && m_bPlaybackStarted)
      StopQueue();
    return true;
  }
  return false;
}

int CPlayListPlayer::GetMessageMask()
{
  return static_cast<int>(AppMsgMaskPlaylistPlayer);
}

// Ownership of the payload depends on the message. Add, Insert and Swap delete it and MediaPlay
// takes it over, while GetItems and PlayById write their result into an object that stays with the
// sender.
void CPlayListPlayer::OnApplicationMessage(AppMessage* message)
{
  if (message == nullptr)
    return;
  const int param1 = message->param1;
  const int param2 = message->param2;
  void* payload = message->lpVoid;
  switch (message->dwMessage)
  {
    case MsgPlaylistPlayerPlay:
      // -1 stands for no particular entry and starts at the first one.
      if (param1 == -1)
        Play();
      else
        Play(param1, false);
      break;
    case MsgPlaylistPlayerNext:
      PlayNext(1, false);
      break;
    case MsgPlaylistPlayerPrevious:
      PlayPrevious();
      break;
    case MsgPlaylistPlayerAdd:
      if (auto* list = static_cast<CFileItemList*>(payload))
      {
        Add(param1, *list);
        delete list;
      }
      break;
    case MsgPlaylistPlayerClear:
      ClearPlaylist(param1);
      break;
    case MsgPlaylistPlayerShuffle:
      SetShuffle(param1, param2 > 0, false);
      break;
    case MsgPlaylistPlayerGetItems:
      if (auto* list = static_cast<CFileItemList*>(payload))
      {
        // A copy, so that the scratch list's clearing and later edits of the
        // queue never reach the caller's items; handed over under one lock of
        // the list rather than one a copy.
        const CPlayList& playlist = PeekPlaylist(param1);
        std::vector<std::shared_ptr<CFileItem>> copies;
        copies.reserve(static_cast<size_t>(playlist.size()));
        for (int i = 0; i < playlist.size(); ++i)
          copies.push_back(std::make_shared<CFileItem>(*playlist[i]));
        list->AddItems(copies);
      }
      break;
    case MsgPlaylistPlayerPlayById:
      if (param1 == -1)
      {
        Play();
        break;
      }
      {
        // The sender may pass a bool to learn whether playback started.
        const bool played = PlayByDatabaseId(param1);
        if (payload != nullptr)
          *static_cast<bool*>(payload) = played;
      }
      break;
    case MsgPlaylistPlayerInsert:
      if (auto* list = static_cast<CFileItemList*>(payload))
      {
        Insert(param1, *list, param2);
        delete list;
      }
      break;
    case MsgPlaylistPlayerRemove:
      if (param1 != -1)
        Remove(param1, param2);
      break;
    case MsgPlaylistPlayerSwap:
      if (auto* positions = static_cast<std::vector<int>*>(payload))
      {
        // Exactly two positions are needed; any other count is ignored, but the vector is freed
        // all the same.
        if (positions->size() == 2)
          Swap(param1, (*positions)[0], (*positions)[1]);
        delete positions;
      }
      break;
    case MsgPlaylistPlayerRepeat:
      SetRepeat(param1, static_cast<RepeatState>(param2), false);
      break;
    case MsgMediaPlay:
      MediaPlay(param1, param2, payload);
      break;
    case MsgMediaStop:
      MediaStop(param1);
      break;
    case MsgMediaTogglePause:
      if (Services()->hasPlayer())
        WakeAndToggle();
      break;
    case MsgMediaRestart:
      Services()->restartPlaying();
      break;
    case MsgMediaUnpause:
      // The service offers a toggle, so the state is checked first; otherwise an unpause would
      // pause a running player. MsgMediaPauseIfPlaying does the reverse check.
      if (Services()->isPlaying() && Services()->isPaused())
        WakeAndToggle();
      break;
    case MsgMediaPauseIfPlaying:
      if (Services()->isPlaying() && !Services()->isPaused())
        WakeAndToggle();
      break;
    default:
      break;
  }
}

void CPlayListPlayer::WakeAndToggle()
{
  Services()->wakeScreenSaver();
  Services()->togglePause();
}

// Handles three requests: a payload with param2 of 0 is a single item, another payload is a list
// of items, and without a payload param1 names a queue and param2 the entry to start.
void CPlayListPlayer::MediaPlay(int param1, int param2, void* payload)
{
  const auto services = Services();
  if (payload != nullptr && param2 == 0)
  {
    // The message hands over ownership, so the item is freed when this block ends.
    std::unique_ptr<CFileItem> item(static_cast<CFileItem*>(payload));
    services->playFile(*item, param1 != 0);
    return;
  }
  const int active = services->getActiveWindow();
  // A full-screen window is left before the new playback starts.
  if (active == WindowSlideshow || active == WindowFullScreenVideo || active == WindowVisualisation)
    services->previousWindow();
  services->wakeScreenSaver();

  if (payload != nullptr)
  {
    // Owned from here on, so the early returns below free the list too.
    std::unique_ptr<CFileItemList> list(static_cast<CFileItemList*>(payload));
    if (list->IsEmpty())
      return;
    // One video item is enough to send the whole list to the video queue.
    int target = PlaylistMusic;
    for (int i = 0; i < list->Size(); ++i)
    {
      if (list->Get(i)->IsVideo())
      {
        target = PlaylistVideo;
        break;
      }
    }
    ClearPlaylist(target);
    SetCurrentPlaylist(target);
    // A single media item is played directly without being queued. A single playlist file goes
    // through the queue, where Play expands it.
    if (list->Size() == 1 && !CPlaylistLoaderFactory::IsPlaylist(*list->Get(0)))
    {
      services->playMedia(*list->Get(0), target);
      return;
    }
    // Shuffle and repeat are set before the items are added, because Add reshuffles a queue that
    // is already shuffled. A missing property, or one of another type, leaves the present setting
    // alone.
    const CVariant shuffled = list->GetProperty("shuffled");
    if (shuffled.type() == CVariant::VariantTypeBoolean)
      SetShuffle(target, shuffled.asBoolean(), false);
    const CVariant repeat = list->GetProperty("repeat");
    if (repeat.type() == CVariant::VariantTypeInteger)
      SetRepeat(target, static_cast<RepeatState>(repeat.asInteger()), false);
    Add(target, *list);
    Play(param1, false);
    return;
  }
  if (!IsQueueId(param1))
    return;
  if (m_iCurrentPlayList != param1)
    SetCurrentPlaylist(param1);
  // Goes back through OnApplicationMessage, where a param2 of -1 means the first entry and any
  // other value is the index.
  CAppMessenger::Get().SendMsg(MsgPlaylistPlayerPlay, param2, -1);
}

void CPlayListPlayer::MediaStop(int param1)
{
  const auto services = Services();
  const int active = services->getActiveWindow();
  // An id that is none of the three kinds stands for all of them.
  const bool all = param1 != PlaylistMusic && param1 != PlaylistVideo && param1 != PlaylistPicture;
  // A window is left just when it shows the kind being stopped: stopping music does not close
  // full-screen video. The player itself is stopped below whatever the id.
  const bool leave = ((all || param1 == PlaylistMusic) && active == WindowVisualisation) ||
                     ((all || param1 == PlaylistVideo) && active == WindowFullScreenVideo) ||
                     ((all || param1 == PlaylistPicture) && active == WindowSlideshow);
  if (leave)
    services->previousWindow();
  services->wakeScreenSaver();
  if (services->isPlaying())
    services->stopPlaying();
}

CPlayList& CPlayListPlayer::GetPlaylist(int id)
{
  if (id == PlaylistMusic)
    return *m_PlaylistMusic;
  if (id == PlaylistVideo)
    return *m_PlaylistVideo;
  // An unknown id gets a shared spare list instead of an error. It is emptied on each such call,
  // so whatever a caller added to it earlier does not show up again.
  m_PlaylistEmpty->Clear();
  return *m_PlaylistEmpty;
}

// The const counterpart of GetPlaylist, which cannot empty the spare list.
const CPlayList& CPlayListPlayer::PeekPlaylist(int id) const
{
  if (id == PlaylistMusic)
    return *m_PlaylistMusic;
  if (id == PlaylistVideo)
    return *m_PlaylistVideo;
  return *m_PlaylistEmpty;
}

void CPlayListPlayer::SetCurrentPlaylist(int id)
{
  AssertGuiThread();
  if (id == m_iCurrentPlayList)
    return;
  // Party mode ends when another queue is selected; selecting the present one again returns above
  // and leaves it on.
  CPartyModeManager::GetInstance().Disable();
  m_iCurrentPlayList = id;
  m_bPlayedFirstFile = false;
}

void CPlayListPlayer::SetCurrentSong(int index)
{
  // An index past the end is ignored and the old one stays. Negative values pass, and -1 means no
  // current entry.
  if (index < PeekPlaylist(m_iCurrentPlayList).size())
    m_iCurrentSong = index;
}

// Forgets the position but neither empties a queue nor deselects it. StopQueue does the latter
// after calling this.
void CPlayListPlayer::Reset()
{
  m_iCurrentSong = -1;
  m_bPlayedFirstFile = false;
  m_bPlaybackStarted = false;
  SendPlaylistChanged();
}

void CPlayListPlayer::ClearPlaylist(int id)
{
  AssertGuiThread();
  // The queue no longer matches the playlist file it was loaded from once it is emptied.
  Services()->forgetPlaylistFile();
  GetPlaylist(id).Clear();
  SendPlaylistChanged();
}

void CPlayListPlayer::Clear()
{
  m_PlaylistMusic->Clear();
  m_PlaylistVideo->Clear();
  m_PlaylistEmpty->Clear();
}

void CPlayListPlayer::SendPlaylistChanged() const
{
  CGUIMessage message(GuiMsgPlaylistChanged, 0, 0);
  Services()->sendMessage(message);
}

void CPlayListPlayer::QueuePlaylistStopped() const
{
  Services()->sendThreadMessage(
      CGUIMessage(GuiMsgPlaylistplayerStopped, 0, 0, m_iCurrentPlayList, m_iCurrentSong));
}

void CPlayListPlayer::StopQueue()
{
  // The message carries the current queue and index, so it must be made before Reset sets the
  // index to -1 and before the queue is deselected.
  QueuePlaylistStopped();
  Reset();
  m_iCurrentPlayList = PlaylistNone;
}

void CPlayListPlayer::ShowToast(const std::string& text) const
{
  Services()->queueInfoToast(Localized(ToastHeading), text, ToastDisplayMs, true, ToastMessageMs);
}

bool CPlayListPlayer::IsPlayingAudio() const
{
  const auto services = Services();
  // Video files usually have sound as well, so audio counts only when there is no video.
  return services->isPlaying() && !services->hasVideo() && services->hasAudio();
}

bool CPlayListPlayer::IsPlayingVideo() const
{
  const auto services = Services();
  return services->isPlaying() && services->hasVideo();
}

// Computes the index without changing anything. The result can lie outside the queue, which
// callers must check; PlayNext treats that as the end.
int CPlayListPlayer::GetNextSong(int offset) const
{
  if (m_iCurrentPlayList == PlaylistNone)
    return -1;
  const CPlayList& playlist = PeekPlaylist(m_iCurrentPlayList);
  if (playlist.size() <= 0)
    return -1;
  // Party mode comes before the repeat settings, and its index is not wrapped.
  if (m_iCurrentPlayList == PlaylistMusic && PartyModeOn())
    return m_iCurrentSong + offset;
  if (IsQueueId(m_iCurrentPlayList) && m_repeatState[m_iCurrentPlayList] == RepeatOne)
    return m_iCurrentSong;
  int song = m_iCurrentSong + offset;
  // With 5 entries, current index 4 and offset 1, 5 % 5 wraps to 0. Without repeat-all the result
  // stays 5, past the end.
  if (song >= playlist.size() && IsRepeatAll(m_iCurrentPlayList))
    song %= playlist.size();
  return song;
}

// Unlike the overload with an offset, this one can end the queue: a repeated entry marked
// unplayable stops it and gives -1.
int CPlayListPlayer::GetNextSong()
{
  if (m_iCurrentPlayList == PlaylistNone)
    return -1;
  const CPlayList& playlist = GetPlaylist(m_iCurrentPlayList);
  if (playlist.size() <= 0)
    return -1;
  if (m_iCurrentPlayList == PlaylistMusic && PartyModeOn())
    return m_iCurrentSong + 1;
  if (IsQueueId(m_iCurrentPlayList) && m_repeatState[m_iCurrentPlayList] == RepeatOne)
    return StopIfStuckOnRepeatOne() ? -1 : m_iCurrentSong;
  int song = m_iCurrentSong + 1;
  if (song >= playlist.size() && IsRepeatAll(m_iCurrentPlayList))
    song = 0;
  return song;
}

bool CPlayListPlayer::StopIfStuckOnRepeatOne()
{
  if (!IsQueueId(m_iCurrentPlayList) || m_repeatState[m_iCurrentPlayList] != RepeatOne)
    return false;
  const CPlayList& playlist = PeekPlaylist(m_iCurrentPlayList);
  // The range check comes first because the index may be -1 or point past a queue that has since
  // become shorter.
  if (m_iCurrentSong < 0 || m_iCurrentSong >= playlist.size() ||
      !playlist[m_iCurrentSong]->GetProperty("unplayable").asBoolean())
    return false;
  // Logged before StopQueue, which resets the index used here.
  CLog::Log(LOGERROR, "Playlist Player: RepeatOne stuck on unplayable item: %i, path [%s]",
            m_iCurrentSong, CURL::GetRedacted(playlist[m_iCurrentSong]->GetPath()).c_str());
  StopQueue();
  return true;
}

bool CPlayListPlayer::PlayNext(int offset, bool autoPlay)
{
  AssertGuiThread();
  // Repeat-one would open the same failing entry again and again.
  if (StopIfStuckOnRepeatOne())
    return false;
  const int song = GetNextSong(offset);
  const CPlayList& playlist = PeekPlaylist(m_iCurrentPlayList);
  // Even a valid index is not tried when no playable entry is left, since Play would just fail its
  // way through the queue.
  if (song >= 0 && song < playlist.size() && playlist.GetPlayable() > 0)
    return Play(song, false);
  // The notice is for a request by the user; when the queue runs out by itself, it ends silently.
  if (!autoPlay)
    ShowToast(Localized(34201));
  StopQueue();
  return false;
}

bool CPlayListPlayer::PlayPrevious()
{
  AssertGuiThread();
  if (m_iCurrentPlayList == PlaylistNone || StopIfStuckOnRepeatOne())
    return false;
  const CPlayList& playlist = GetPlaylist(m_iCurrentPlayList);
  const bool repeatOne = IsQueueId(m_iCurrentPlayList) &&
                         m_repeatState[m_iCurrentPlayList] == RepeatOne;
  // Repeat-one stays on the present entry. From index 0 the step gives -1, which repeat-all turns
  // into the last entry.
  int song = repeatOne ? m_iCurrentSong : m_iCurrentSong - 1;
  if (song < 0 && IsRepeatAll(m_iCurrentPlayList))
    song = playlist.size() - 1;
  // Going back past the start shows a notice and leaves the queue selected, whereas PlayNext ends
  // it when it passes the end.
  if (song < 0 || playlist.size() <= 0)
  {
    ShowToast(Localized(34202));
    return false;
  }
  // The true makes a failing entry continue backwards rather than return to the one just left.
  return Play(song, true);
}

// Starts the selected queue at its first entry; false when none is selected or it is empty.
bool CPlayListPlayer::Play()
{
  if (m_iCurrentPlayList == PlaylistNone)
    return false;
  if (PeekPlaylist(m_iCurrentPlayList).size() <= 0)
    return false;
  return Play(0, false);
}

bool CPlayListPlayer::Play(int index, bool playPrevious)
{
  AssertGuiThread();
  if (m_iCurrentPlayList == PlaylistNone)
    return false;
  CPlayList& playlist = GetPlaylist(m_iCurrentPlayList);
  if (playlist.size() <= 0)
    return false;
  // An index outside the queue plays the nearest end. The check for an empty queue above is
  // required, as clamp needs an upper bound not below 0.
  index = std::clamp(index, 0, playlist.size() - 1);
  for (int level = 0; level < MaxExpansions && playlist.ExpandEntry(index); ++level)
  {}

  // Set before the attempt, because after a failure PlayNext and PlayPrevious count from the entry
  // that failed.
  m_iCurrentSong = index;
  // A shared pointer of its own keeps the item alive even if the queue changes during playFile.
  const std::shared_ptr<CFileItem> item = playlist[index];
  // ReShuffle looks at this mark to decide whether the whole queue may still be mixed.
  playlist.SetPlayed(true);
  m_bPlaybackStarted = false;

  // Taken before the open, so the time a failing open needs counts towards the timeout.
  const unsigned int attempt = VrinThreads::SystemClockMillis();
  const int result = Services()->playFile(*item, false);
  // This result ends the attempt without marking the entry unplayable and without moving to
  // another one.
  if (result == -1)
    return false;
  if (result != 0)
  {
    // The -1 serves for one open; a later Play of the same item starts with 0.
    if (item->m_startOffset == -1)
      item->m_startOffset = 0;
    // The failure limits concern failures in a row, so a success begins the count anew.
    m_iFailedSongs = 0;
    m_failedSongsStart = 0;
    m_bPlayedFirstFile = true;
    m_bPlaybackStarted = true;
    return true;
  }

  CLog::Log(LOGERROR, "Playlist Player: skipping unplayable item: %i, path [%s]", m_iCurrentSong,
            CURL::GetRedacted(item->GetPath()).c_str());
  playlist.MarkUnplayable(m_iCurrentSong);
  // The first failure of a run fixes the start time for the timeout.
  if (m_iFailedSongs == 0)
    m_failedSongsStart = attempt;
  ++m_iFailedSongs;

  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const int retries = advanced.playlistRetries;
  const int timeout = advanced.playlistTimeout;
  // With retries at 3 the third failure in a row aborts, and with 0 the first does. A negative
  // value sets no limit.
  const bool tooMany = retries >= 0 && m_iFailedSongs >= retries;
  // The setting is in seconds and the clock in milliseconds; 0 switches the timeout off.
  const bool tooLong = timeout != 0 && VrinThreads::SystemClockMillis() - m_failedSongsStart >=
                                           static_cast<unsigned int>(timeout) * 1000u;
  if (tooMany || tooLong)
  {
    CLog::Log(LOGDEBUG, "Playlist Player: one or more items failed to play... aborting playback");
    Services()->showOkDialog(16026, 16027);
    // The order matters: the message needs the index that Reset discards, and emptying the queue
    // needs the id that is dropped after it. StopQueue, by contrast, leaves the entries in place.
    QueuePlaylistStopped();
    Reset();
    GetPlaylist(m_iCurrentPlayList).Clear();
    m_iCurrentPlayList = PlaylistNone;
    m_iFailedSongs = 0;
    m_failedSongsStart = 0;
    return false;
  }
  // Calls back into Play through the neighbouring entry. The chain ends with a success, one of the
  // limits above, no playable entry, or the end of the queue; with repeat-one,
  // StopIfStuckOnRepeatOne ends it.
  if (playlist.GetPlayable() > 0)
    return playPrevious ? PlayPrevious() : PlayNext(1, false);

  CLog::Log(LOGDEBUG, "Playlist Player: no more playable items... aborting playback");
  StopQueue();
  return false;
}

// Plays the first entry with this database id. If none matches, the queue starts at its first
// entry instead of failing.
bool CPlayListPlayer::PlayByDatabaseId(int songId)
{
  if (m_iCurrentPlayList == PlaylistNone)
    return false;
  const CPlayList& playlist = PeekPlaylist(m_iCurrentPlayList);
  const auto services = Services();
  for (int i = 0; i < playlist.size(); ++i)
  {
    if (services->getSongDatabaseId(*playlist[i]) == songId)
      return Play(i, false);
  }
  return Play();
}

// With no queue selected the size is 0, so this is true as well, and OnAction then leaves the
// action unhandled.
bool CPlayListPlayer::IsSingleEntryWithoutRepeat() const
{
  if (PeekPlaylist(m_iCurrentPlayList).size() > 1)
    return false;
  if (!IsQueueId(m_iCurrentPlayList))
    return true;
  return m_repeatState[m_iCurrentPlayList] == RepeatOff;
}

bool CPlayListPlayer::OnAction(const CAction& action)
{
  // For a lone entry without repeat there is nowhere to go, so the action is reported as unhandled
  // and others can use it.
  if (action.GetID() == ActionPrevItem && !IsSingleEntryWithoutRepeat())
  {
    PlayPrevious();
    return true;
  }
  if (action.GetID() == ActionNextItem && !IsSingleEntryWithoutRepeat())
  {
    PlayNext(1, false);
    return true;
  }
  return false;
}

void CPlayListPlayer::SetShuffle(int id, bool on, bool notify)
{
  AssertGuiThread();
  // Party mode keeps its own order, so shuffling the music queue is refused while it is on.
  if (!IsQueueId(id) || (id == PlaylistMusic && PartyModeOn()))
    return;
  if (on != IsShuffled(id))
  {
    CPlayList& playlist = GetPlaylist(id);
    // The order number stays with the item while its position changes. If the current entry has
    // order 7 and lands at index 5, the search below sets m_iCurrentSong to 5.
    const int order = m_iCurrentSong >= 0 && m_iCurrentSong < playlist.size()
                          ? playlist[m_iCurrentSong]->m_playlistOrder
                          : -1;
    if (on)
      playlist.Shuffle(0);
    else
      playlist.Unshuffle();
    if (notify)
      ShowToast(
          TextUtils::Format("%s: %s", Localized(191).c_str(), Localized(on ? 593 : 591).c_str()));
    if (order >= 0)
    {
      const int index = playlist.FindByOrder(order);
      if (index >= 0)
        m_iCurrentSong = index;
    }
  }
  // Announced even when nothing changed, with the state read back from the queue rather than the
  // one requested.
  AnnouncePropertyChanged(id, "shuffled", CVariant(IsShuffled(id)));
}

bool CPlayListPlayer::IsShuffled(int id) const
{
  if (id == PlaylistVideo)
    return m_PlaylistVideo->IsShuffled();
  // During party mode the music queue reports itself as not shuffled, whatever its own flag says.
  if (id == PlaylistMusic && !PartyModeOn())
    return m_PlaylistMusic->IsShuffled();
  return false;
}

void CPlayListPlayer::ReShuffle(int id, int position)
{
  if (!IsQueueId(id))
    return;
  CPlayList& playlist = GetPlaylist(id);
  // Nothing of this queue has been heard yet, so all of it can be mixed.
  if (!playlist.WasPlayed())
  {
    playlist.Shuffle(0);
    return;
  }
  if (id == m_iCurrentPlayList)
  {
    // The current entry and the one after it keep their places: with index 3 the shuffle starts at
    // 5. When the player is not playing this queue's kind, the order is left alone.
    if ((id == PlaylistMusic && IsPlayingAudio()) || (id == PlaylistVideo && IsPlayingVideo()))
      playlist.Shuffle(m_iCurrentSong + 2);
    return;
  }
  // The Add and Insert methods pass the size before their change, which protects the entries up to
  // there.
  playlist.Shuffle(position);
}

void CPlayListPlayer::SetRepeat(int id, RepeatState state, bool notify)
{
  AssertGuiThread();
  if (!IsQueueId(id))
    return;
  // Party mode forces repeat off for music. This comes before the comparison, so the notice and
  // the announcement tell what really applies.
  if (id == PlaylistMusic && PartyModeOn())
    state = RepeatOff;
  if (state != m_repeatState[id] && notify)
  {
    const uint32_t text = state == RepeatOff ? 595 : state == RepeatOne ? 596 : 597;
    ShowToast(Localized(text));
  }
  m_repeatState[id] = state;
  const char* value = state == RepeatOne ? "one" : state == RepeatAll ? "all" : "off";
  AnnouncePropertyChanged(id, "repeat", CVariant(value));
}

RepeatState CPlayListPlayer::GetRepeat(int id) const
{
  // An id without a queue reads as not repeating, so the array is never indexed with it.
  return IsQueueId(id) ? m_repeatState[id] : RepeatOff;
}

bool CPlayListPlayer::IsRepeatAll(int id) const
{
  return IsQueueId(id) && m_repeatState[id] == RepeatAll;
}

void CPlayListPlayer::Add(int id, const CPlayList& playlist)
{
  if (!IsQueueId(id))
    return;
  CPlayList& list = GetPlaylist(id);
  // The size before adding is the index of the first new entry, which ReShuffle needs. The other
  // overloads of Add work the same way.
  const int size = list.size();
  list.Add(playlist);
  if (list.IsShuffled())
    ReShuffle(id, size);
}

void CPlayListPlayer::Add(int id, const std::shared_ptr<CFileItem>& item)
{
  if (!IsQueueId(id))
    return;
  CPlayList& list = GetPlaylist(id);
  const int size = list.size();
  list.Add(item);
  if (list.IsShuffled())
    ReShuffle(id, size);
}

void CPlayListPlayer::Add(int id, const CFileItemList& items)
{
  if (!IsQueueId(id))
    return;
  CPlayList& list = GetPlaylist(id);
  const int size = list.size();
  list.Add(items);
  if (list.IsShuffled())
    ReShuffle(id, size);
}

void CPlayListPlayer::Insert(int id, const CFileItemList& items, int index)
{
  if (!IsQueueId(id))
    return;
  CPlayList& list = GetPlaylist(id);
  const int size = list.size();
  list.Insert(items, index);
  // In a shuffled queue the requested position loses its meaning, so the entries are mixed in and
  // the index is not shifted.
  if (list.IsShuffled())
  {
    ReShuffle(id, size);
    return;
  }
  // The current entry follows its item; an append (negative or past the
  // end) moves nothing in front of it.
  const bool inFront = index >= 0 && index < size && index <= m_iCurrentSong;
  // Moves by the real growth of the queue rather than the number of items passed. With index 4,
  // three entries inserted at 2 make it 7.
  if (id == m_iCurrentPlayList && inFront)
    m_iCurrentSong += list.size() - size;
}

void CPlayListPlayer::Remove(int id, int position)
{
  if (!IsQueueId(id))
    return;
  CPlayList& list = GetPlaylist(id);
  const int size = list.size();
  list.Remove(position);
  const bool valid = position >= 0 && position < size;
  // This also applies when the current entry itself is removed: index 3 becomes 2, so the next
  // step lands on 3, where the following entry now is.
  if (id == m_iCurrentPlayList && valid && m_iCurrentSong >= position)
    --m_iCurrentSong;
  SendPlaylistChanged();
}

void CPlayListPlayer::Swap(int id, int position1, int position2)
{
  if (!IsQueueId(id))
    return;
  // The index changes only if the queue reports that the swap took place.
  if (position1 >= 0 && GetPlaylist(id).Swap(position1, position2) && id == m_iCurrentPlayList)
  {
    if (m_iCurrentSong == position1)
      m_iCurrentSong = position2;
    else if (m_iCurrentSong == position2)
      m_iCurrentSong = position1;
  }
  SendPlaylistChanged();
}

void CPlayListPlayer::AnnouncePropertyChanged(int id, const std::string& property,
                                              const CVariant& value) const
{
  if (property.empty() || value.isNull())
    return;
  // Changes are announced just for the queue whose kind is playing; for an idle queue the new
  // setting applies without an announcement.
  if (id == PlaylistVideo && !IsPlayingVideo())
    return;
  if (id == PlaylistMusic && !IsPlayingAudio())
    return;
  CVariant data;
  data["player"]["playerid"] = static_cast<int64_t>(id);
  data["property"][property] = value;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Player, "vrin",
                                                             "OnPropertyChanged", data);
}

} // namespace PLAYLIST
