/*
 * Turns a script's playback calls into messages for the application and its playlist player, and
 * the player's events into callbacks queued for the script. Play requests follow one order: give
 * up the interpreter lock through a guard, set the windowed flag where the call has one, force the
 * core, select the playlist if one is involved, then send. Queries skip the messages and read the
 * application's state through a table of service slots. The object's own state is the forced core
 * and the playlist id, which a play from a playlist replaces and later calls reuse.
 */
#include "scripting/lib/Player.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayListPlayer.h"
#include "scripting/lib/InfoTagMusic.h"
#include "scripting/lib/InfoTagRadioRDS.h"
#include "scripting/lib/InfoTagVideo.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/ListItem.h"
#include "scripting/lib/PlayList.h"
#include "scripting/lib/ScriptPlayerServices.h"
#include "settings/MediaSettings.h"
#include "video/VideoInfoTag.h"

#include <cstdarg>
#include <memory>

namespace VRINAddon::vrin
{
namespace
{
using namespace MIVO::MESSAGING;

constexpr uint32_t MsgPlaylistPlay = AppMsgMaskPlaylistPlayer + 0x00;
constexpr uint32_t MsgPlaylistNext = AppMsgMaskPlaylistPlayer + 0x01;
constexpr uint32_t MsgPlaylistPrevious = AppMsgMaskPlaylistPlayer + 0x02;
constexpr uint32_t MsgMediaPlay = AppMsgMaskPlaylistPlayer + 0x0C;
constexpr uint32_t MsgMediaStop = AppMsgMaskPlaylistPlayer + 0x0D;
constexpr uint32_t MsgMediaTogglePause = AppMsgMaskPlaylistPlayer + 0x0E;

// Returns a bare pointer into the service store. The methods here use it at once within one
// expression and do not keep it.
const ScriptPlayerServices* Services()
{
  return GetServices<ScriptPlayerServices>().get();
}

// Each call asks the application again, so two calls may disagree. A method that weighs several
// fields together keeps one copy.
ScriptPlayerState State()
{
  return Services()->state();
}

// The language wins over the name: {"eng", "Commentary"} gives "eng", and {"", "Commentary"} gives
// "Commentary". There is one entry per stream in the same order, so an index into the result is
// also the stream's index.
std::vector<std::string> Names(const std::vector<ScriptStreamName>& streams)
{
  std::vector<std::string> names;
  names.reserve(streams.size());
  for (const ScriptStreamName& stream : streams)
    names.push_back(stream.language.empty() ? stream.name : stream.language);
  return names;
}

void Windowed(bool windowed)
{
  CMediaSettings::Get().SetMediaStartWindowed(windowed);
}
} // namespace

PlayerException::PlayerException(const char* format, ...)
    : VrinCommons::Exception("PlayerException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

// Cores 1 to 3 are kept and other values become 0, so 4 and -1 both end as 0. Without a language
// hook the object is not registered as a listener and can still send requests.
Player::Player(int playerCore) : m_playerCore(playerCore >= 1 && playerCore <= 3 ? playerCore : 0)
{
  if (CLanguageHook* hook = Hook())
  {
    CBlockingCallGuard guard(hook);
    hook->AddPlayerListener(this);
  }
}

Player::~Player()
{
  // The mark is set before the removal below, which can wait, so it already holds while a running
  // fan-out finishes.
  MarkDying();
  if (CLanguageHook* hook = Hook())
  {
    // Waits for a fan-out delivering to this player on a player thread.
    CBlockingCallGuard guard(hook);
    hook->RemovePlayerListener(this);
  }
}

// Written even when the core is 0, which replaces a choice left by another object. It applies to
// the next play request only, so it is repeated before each one.
void Player::ForceCore()
{
  Services()->setForcedNextPlayer(m_playerCore);
}

void Player::SelectPlaylist()
{
  // The playlist player and party mode belong to the application's thread;
  // callers hold a blocking-call guard while it does this.
  struct CSelect
  {
    int id;
  } request{m_playlistId};
  // The call and its request live on this stack frame. The message is therefore sent and not
  // posted: the callback must have run before the frame goes.
  AppMessageCallback call;
  call.callback = [](void* data) {
    const int id = static_cast<CSelect*>(data)->id;
    PLAYLIST::CPlayListPlayer& playlists = PLAYLIST::CPlayListPlayer::GetInstance();
    // If the playlist is already current nothing is touched: party mode stays on and the
    // played-first-file mark is kept.
    if (playlists.GetCurrentPlaylist() == id)
      return;
    CPartyModeManager& partyMode = CPartyModeManager::GetInstance();
    if (partyMode.IsEnabled())
      partyMode.Disable();
    playlists.SetCurrentPlaylist(id);
    playlists.ClearPlayedFirstFile();
  };
  call.userptr = &request;
  CAppMessenger::Get().SendMsg(AppMsgCallback, -1, -1, &call);
}

// The start position has no effect on a path, and the list item has none on a playlist. An item
// holding neither kind throws.
void Player::play(PlayItem item, const vringui::ListItem* listitem, bool windowed, int startpos)
{
  switch (item.Which())
  {
    case PlayItem::Kind::First:
      PlayPathOrUrl(item.Former(), listitem, windowed);
      return;
    case PlayItem::Kind::Second:
      PlayFromPlayList(item.Later(), windowed, startpos);
      return;
    case PlayItem::Kind::None:
      break;
  }
  throw WrongTypeException("Access of VRINAddon::Alternative as incorrect type");
}

void Player::PlayPathOrUrl(const std::string& item, const vringui::ListItem* listitem,
                           bool windowed)
{
  if (item.empty())
  {
    PlayCurrentEntry(windowed);
    return;
  }
  CBlockingCallGuard guard(Hook());
  Windowed(windowed);
  ForceCore();
  if (listitem && listitem->item)
  {
    // The list item's details, with the path asked for.
    auto* copy = new CFileItem(*listitem->item);
    // The path is set on the copy, so the script's own list item keeps its path.
    copy->SetPath(item);
    // Posted, not sent: the call returns without waiting for playback, and the heap object travels
    // with the message and is not deleted here.
    CAppMessenger::Get().PostMsg(MsgMediaPlay, 0, 0, copy);
    return;
  }
  auto* list = new CFileItemList;
  list->Add(std::make_shared<CFileItem>(item, false));
  CAppMessenger::Get().PostMsg(MsgMediaPlay, -1, -1, list);
}

// The playlist's id is stored in the object, so a later play with an empty item or a playselected
// works on this playlist too.
void Player::PlayFromPlayList(const PlayList* playlist, bool windowed, int startpos)
{
  if (!playlist)
  {
    PlayCurrentEntry(windowed);
    return;
  }
  CBlockingCallGuard guard(Hook());
  Windowed(windowed);
  ForceCore();
  m_playlistId = playlist->getPlayListId();
  SelectPlaylist();
  // With -1 the playlist's current entry is left alone and the message carries -1; with 4 the
  // current entry becomes 4 and the message carries 4.
  if (startpos >= 0)
    PLAYLIST::CPlayListPlayer::GetInstance().SetCurrentSong(startpos);
  CAppMessenger::Get().SendMsg(MsgPlaylistPlay, startpos);
}

void Player::PlayCurrentEntry(bool windowed)
{
  CBlockingCallGuard guard(Hook());
  Windowed(windowed);
  ForceCore();
  // Must come before the current song is read below, since that index is the one of the playlist
  // just selected.
  SelectPlaylist();
  CAppMessenger::Get().SendMsg(MsgPlaylistPlay,
                               PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentSong());
}

void Player::stop()
{
  CBlockingCallGuard guard(Hook());
  CAppMessenger::Get().SendMsg(MsgMediaStop);
}

// A toggle: a second call resumes playback.
void Player::pause()
{
  CBlockingCallGuard guard(Hook());
  CAppMessenger::Get().SendMsg(MsgMediaTogglePause);
}

// Steps through whichever playlist the playlist player has current. The object's own playlist id
// is not selected first, unlike in playselected.
void Player::playnext()
{
  CBlockingCallGuard guard(Hook());
  ForceCore();
  CAppMessenger::Get().SendMsg(MsgPlaylistNext);
}

void Player::playprevious()
{
  CBlockingCallGuard guard(Hook());
  ForceCore();
  CAppMessenger::Get().SendMsg(MsgPlaylistPrevious);
}

void Player::playselected(int selected)
{
  CBlockingCallGuard guard(Hook());
  ForceCore();
  SelectPlaylist();
  PLAYLIST::CPlayListPlayer& playlists = PLAYLIST::CPlayListPlayer::GetInstance();
  int size = 0;
  // Only the music and video playlists are asked for a size. For another id the size stays 0, so
  // -1 is the one index the check below accepts. With 3 entries it accepts -1 to 2; an index of 3
  // leaves the current song alone but is still sent.
  if (m_playlistId == PLAYLIST::PlaylistMusic || m_playlistId == PLAYLIST::PlaylistVideo)
    size = playlists.GetPlaylist(m_playlistId).size();
  // An index outside the list is left to the playlist player, which
  // answers it as no current item: it never reaches into the list here.
  if (selected >= -1 && selected < size)
    playlists.SetCurrentSong(selected);
  CAppMessenger::Get().SendMsg(MsgPlaylistPlay, selected);
}

bool Player::isPlaying()
{
  return State().playing;
}

bool Player::isPlayingAudio()
{
  return State().playingAudio;
}

bool Player::isPlayingVideo()
{
  return State().playingVideo;
}

bool Player::isPlayingRDS()
{
  return State().playingRDS;
}

std::string Player::getPlayingFile()
{
  // One copy serves both the check and the path, so they belong to the same moment.
  const ScriptPlayerState state = State();
  if (!state.playing)
    throw PlayerException("VRIN is not playing any file");
  return state.playingFile;
}

double Player::getTime()
{
  // Throwing keeps "nothing plays" apart from 0, which is a real position at the start of an item.
  if (!State().playing)
    throw PlayerException("VRIN is not playing any media file");
  return Services()->time();
}

double Player::getTotalTime()
{
  if (!State().playing)
    throw PlayerException("VRIN is not playing any media file");
  return Services()->totalTime();
}

void Player::seekTime(double seconds)
{
  if (!State().playing)
    throw PlayerException("VRIN is not playing any media file");
  Services()->seekTime(seconds);
}

// Without a player, or with a null file name, the call does nothing and raises no error.
void Player::setSubtitles(const char* subtitleFile)
{
  if (State().hasPlayer && subtitleFile)
    Services()->addSubtitle(subtitleFile);
}

void Player::showSubtitles(bool visible)
{
  if (State().hasPlayer)
    Services()->setSubtitleVisible(visible);
}

void Player::disableSubtitles()
{
  CLog::Log(LOGWARNING, "'vrin.Player().disableSubtitles()' is deprecated and will be removed in "
                        "future releases, please use 'vrin.Player().showSubtitles(false)' "
                        "instead");
  if (State().hasPlayer)
    Services()->setSubtitleVisible(false);
}

std::string Player::getSubtitles()
{
  if (!State().hasPlayer)
    return "";
  const int current = Services()->currentSubtitle();
  const std::vector<std::string> names = Names(Services()->subtitleStreams());
  // The index and the list come from separate calls, so the index is checked against this list. No
  // current stream (-1) gives an empty text, as does index 2 with two names.
  if (current < 0 || current >= static_cast<int>(names.size()))
    return "";
  return names[current];
}

std::vector<std::string> Player::getAvailableSubtitleStreams()
{
  if (!State().hasPlayer)
    return {};
  return Names(Services()->subtitleStreams());
}

void Player::setSubtitleStream(int stream)
{
  if (!State().hasPlayer)
    return;
  const int count = static_cast<int>(Services()->subtitleStreams().size());
  if (stream < 0 || stream >= count)
    return;
  // Choosing a stream also shows subtitles, even if they were hidden before. An index out of range
  // returns above and changes neither.
  Services()->setSubtitle(stream);
  Services()->setSubtitleVisible(true);
}

std::vector<std::string> Player::getAvailableAudioStreams()
{
  if (!State().hasPlayer)
    return {};
  return Names(Services()->audioStreams());
}

void Player::setAudioStream(int stream)
{
  if (!State().hasPlayer)
    return;
  const int count = static_cast<int>(Services()->audioStreams().size());
  if (stream >= 0 && stream < count)
    Services()->setAudioStream(stream);
}

InfoTagVideo* Player::getVideoInfoTag()
{
  if (!State().playingVideo)
    throw PlayerException("VRIN is not playing any videofile");
  CVideoInfoTag tag;
  bool copied = false;
  {
    // The tag is copied with the interpreter lock released, because the copy takes the GUI lock.
    // The block ends the guard before the script object is created. A playing item without a tag
    // gives an empty object, not an error.
    CBlockingCallGuard guard(Hook());
    copied = Services()->playingVideoTag(tag);
  }
  if (copied)
    return new InfoTagVideo(tag);
  return new InfoTagVideo();
}

InfoTagMusic* Player::getMusicInfoTag()
{
  const ScriptPlayerState state = State();
  // Video takes precedence: when both flags are set this throws, and the caller has to ask for the
  // video tag.
  if (state.playingVideo || !state.playingAudio)
    throw PlayerException("VRIN is not playing any music file");
  MUSIC_INFO::CMusicInfoTag tag;
  bool copied = false;
  {
    CBlockingCallGuard guard(Hook());
    copied = Services()->playingMusicTag(tag);
  }
  if (copied)
    return new InfoTagMusic(tag);
  return new InfoTagMusic();
}

InfoTagRadioRDS* Player::getRadioRDSInfoTag()
{
  const ScriptPlayerState state = State();
  // Tests whether the item has video at all, not whether video is playing. No tag is copied here,
  // so no guard is needed.
  if (state.hasVideo || !state.playing || !state.hasRDS)
    throw PlayerException("VRIN is not playing any music file with RDS");
  return new InfoTagRadioRDS();
}

// This and the event methods below do no script work themselves. Each wraps the matching
// overridable method in a callback and hands it to DeliverCallback.
void Player::OnPlayBackEnded()
{
  DeliverCallback([this] { onPlayBackEnded(); });
}

void Player::OnPlayBackStarted()
{
  DeliverCallback([this] { onPlayBackStarted(); });
}

void Player::OnPlayBackPaused()
{
  DeliverCallback([this] { onPlayBackPaused(); });
}

void Player::OnPlayBackResumed()
{
  DeliverCallback([this] { onPlayBackResumed(); });
}

void Player::OnPlayBackStopped()
{
  DeliverCallback([this] { onPlayBackStopped(); });
}

void Player::OnQueueNextItem()
{
  DeliverCallback([this] { onQueueNextItem(); });
}

void Player::OnPlayBackSeek(int time, int offset)
{
  // The values are captured by copy, so the delayed call reports this seek even if another follows
  // before it runs.
  DeliverCallback([this, time, offset] { onPlayBackSeek(time, offset); });
}

void Player::OnPlayBackSeekChapter(int chapter)
{
  DeliverCallback([this, chapter] { onPlayBackSeekChapter(chapter); });
}

void Player::OnPlayBackSpeedChanged(int speed)
{
  DeliverCallback([this, speed] { onPlayBackSpeedChanged(speed); });
}

} // namespace VRINAddon::vrin
