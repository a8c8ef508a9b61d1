/*
 * Answers the Player calls of the JSON-RPC interface: what plays, its properties and item, and
 * commands to open, pause, seek, move, shuffle or repeat. A handler first turns the client's
 * player id into a kind (audio, video or picture) through PlayerTypeOfId, which depends on the
 * current playlist, and then acts for that kind. Audio and video are driven through the player
 * services, builtins and application messages, the picture kind through the slideshow window.
 * Playlist, party mode and slideshow state belong to the main thread, so it is read and changed
 * through OnMainThread, ReadQueue and WithSlideshow, which hand back copies or a found flag.
 */
#include "jsonrpc/methods/PlayerMethods.h"

#include "application/lib/AppMessage.h"
#include "application/lib/MessengerServices.h"
#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/services/SeekHandler.h"
#include "jsonrpc/lib/JSONSchemaTypeDefinition.h"
#include "jsonrpc/methods/AudioLibraryMethods.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/MainThread.h"
#include "jsonrpc/methods/MainThreadCalls.h"
#include "jsonrpc/methods/PVRMethods.h"
#include "jsonrpc/methods/PlayerMethodsServices.h"
#include "jsonrpc/methods/VideoLibraryMethods.h"
#include "paths/PathUtils.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "player/selection/PlayerCoreConfig.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayListPlayer.h"
#include "pvr/epg/EpgInfoTag.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace JSONRPC
{

using MIVO::MESSAGING::AppMessageCallback;
using MIVO::MESSAGING::AppMsgCallback;
using MIVO::MESSAGING::AppMsgExecuteBuiltIn;
using MIVO::MESSAGING::AppMsgGuiAction;
using MIVO::MESSAGING::CAppMessenger;

// Wraps the call in a callback message and sends it to the application. The callback and the
// wrapped function live on this stack frame and are passed by address, so the send has to return
// only after the work has run. For the same reason callers may capture their own locals by
// reference and read them straight afterwards.
void OnMainThread(const std::function<void()>& call)
{
  // The work stays the client's there: what it queues, plays or draws.
  const std::function<void()> asCaller = [&call, caller = CCallerRule::Current()] {
    // The caller was read on the client's thread, when the closure was built. Asking for it in
    // here would give whoever is current on the main thread instead.
    const CCallerRule::CScope scope(caller);
    call();
  };
  AppMessageCallback callback;
  // The lambda captures nothing; the function to run travels as the untyped userptr and is cast
  // back here. The const that is cast away below for the void pointer is restored by this cast.
  callback.callback = [](void* data) { (*static_cast<const std::function<void()>*>(data))(); };
  callback.userptr = const_cast<std::function<void()>*>(&asCaller);
  CAppMessenger::Get().SendMsg(AppMsgCallback, -1, -1, &callback);
}

// Copies the playlist player and party mode state in a single main-thread call, so that the fields
// fit together. The copy can be out of date as soon as it is returned. Each call is a trip to the
// main thread, which is why handlers that need several fields keep the returned state in a local.
QueueState ReadQueue()
{
  QueueState state;
  OnMainThread([&state] {
    const PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
    state.currentPlaylist = queue.GetCurrentPlaylist();
    state.currentSong = queue.GetCurrentSong();
    // Playlists 0 and 1 are the ones with a repeat and a shuffle state here. Code that indexes
    // these arrays with a playlist id checks for 0 or 1 first.
    for (int id : {0, 1})
    {
      state.repeat[id] = queue.GetRepeat(id);
      state.shuffled[id] = queue.IsShuffled(id);
    }
    const CPartyModeManager& party = CPartyModeManager::GetInstance();
    state.partyMode = party.IsEnabled();
    state.partyModeVideo = party.IsVideo();
  });
  return state;
}

// Runs the call with the slideshow window on the main thread. Returns false, without running it,
// when the window does not exist. The reference is meant for use inside the call; what is needed
// later has to be copied out, as ReadSlideshow does.
bool WithSlideshow(const std::function<void(CGUIWindowSlideShow& slideshow)>& call)
{
  bool found = false;
  OnMainThread([&] {
    auto* slideshow = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(
        WindowSlideshow);
    if (slideshow == nullptr)
      return;
    found = true;
    call(*slideshow);
  });
  return found;
}

void SendAction(int windowId, int actionId, float amount)
{
  // The window manager owns and deletes the action.
  CAppMessenger::Get().SendMsg(AppMsgGuiAction, windowId, -1, new CAction(actionId, amount));
}

namespace
{

// A function and not a stored pointer, so the services are looked up when a call needs them and
// not while statics are being initialised.
const auto Services = [] { return GetServices<PlayerMethodsServices>(); };

// Previous, next and channel-switch actions for audio and video go to this target, while actions
// for pictures go to WindowSlideshow.
constexpr int ApplicationWindow = 9999;

// Compares for equality, so it expects one kind, as PlayerTypeOfId returns it. It is not made for
// the bit set of ActivePlayerTypes, where a picture bit beside an audio bit would make it false.
bool IsAudioOrVideo(int type)
{
  return type == PlayerAudio || type == PlayerVideo;
}

// What a slideshow shows, read in one main-thread call.
struct SlideshowState
{
  // Tells a missing window from one that shows nothing. While it is false the fields below keep
  // their defaults, such as index -1 and count 0.
  bool exists = false;
  bool shown = false;
  bool paused = false;
  bool shuffled = false;
  int direction = 0;
  int index = -1;
  int count = 0;
};

SlideshowState ReadSlideshow()
{
  SlideshowState state;
  state.exists = WithSlideshow([&state](CGUIWindowSlideShow& slideshow) {
    state.shown = slideshow.InSlideShow();
    state.paused = slideshow.IsPaused();
    state.shuffled = slideshow.IsShuffled();
    state.direction = slideshow.GetDirection();
    state.index = slideshow.CurrentSlideIndex();
    state.count = slideshow.NumSlides();
  });
  return state;
}

// The speed as clients see it, where 0 means standing still. For pictures it is the direction of
// the show, or 0 when it is paused or not shown. For audio and video the pause flag counts only
// while something plays: an item paused with a play speed of 4 reports 0, and 4 again once it is
// resumed.
int Speed(int type)
{
  if (type == PlayerPicture)
  {
    const SlideshowState show = ReadSlideshow();
    return show.shown && !show.paused ? show.direction : 0;
  }
  const PlayerMethodsState state = Services()->state();
  return state.playing && state.paused ? 0 : state.playSpeed;
}

// Reads the speed afresh, so it belongs after the command has been sent. The answer is the state
// found at that moment, not the speed that was asked for.
CallStatus SpeedResult(int type, CVariant& result)
{
  result = CVariant(CVariant::VariantTypeObject);
  result["speed"] = Speed(type);
  return Success;
}

// Runs the command on the calling thread, without going through OnMainThread, and drops whatever
// Execute returns.
void RunBuiltin(const std::string& command)
{
  CBuiltins::GetInstance().Execute(command);
}

// Hands the playlist player its play message on the main thread, answering
// once it has been carried out or once the main thread waits in a modal
// loop, as it does while a stream opens behind the busy dialog: a server
// that never sends its first byte holds the screen's wait, not the client.
// False when the application is stopping and nothing was started.
bool PlayOnMainThread(int param1, int param2, std::unique_ptr<CFileItemList> payload)
{
  // An item still opening gives way to the one asked for: its wait ends as
  // the user's Stop ends it, and the new one plays once it has gone.
  if (Services()->opening())
  {
    SendAction(WindowDialogBusy, ActionStop, 1.0f);
    // The wait is bounded at ten seconds. If the old item is still opening by then, the new one is
    // sent all the same.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Services()->opening() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The work can outlast this function when the main thread sits in a modal loop, so it must own
  // its list and cannot refer to the parameter. The shared pointer around the unique one keeps the
  // lambda copyable. If the work is never run, the list is deleted together with the last copy of
  // the lambda.
  auto list = std::make_shared<std::unique_ptr<CFileItemList>>(std::move(payload));
  // What it starts plays as the client's, a queue another filled too.
  return StartOnMainThread([param1, param2, list, caller = CCallerRule::Current()] {
           const CCallerRule::CScope scope(caller);
           // release() gives up ownership here, so from this point the list belongs to whoever
           // handles the message. For a call without a payload it passes a null pointer, and the
           // two numbers say what to play.
           CAppMessenger::Get().SendMsg(MsgMediaPlay, param1, param2, list->release());
         }) != StartOutcome::NotRun;
}

// The index is the stream's place in the services' list, the same number that SetAudioStream
// accepts from the client. The caller supplies the object, which this function fills in.
void AudioStreamObject(int index, const AudioStreamInfo& info, CVariant& object)
{
  object["index"] = index;
  object["name"] = info.name;
  object["language"] = info.language;
  object["codec"] = info.codecName;
  object["bitrate"] = info.bitrate;
  object["channels"] = info.channels;
}

// As for audio streams, the index is the place in the services' list and can be handed back to
// SetSubtitle.
void SubtitleObject(int index, const SubtitleStreamInfo& info, CVariant& object)
{
  object["index"] = index;
  object["name"] = info.name;
  object["language"] = info.language;
}

// Whatever is neither video nor audio is called a picture. ReadPlayerProperty turns PlayerNone
// away before it comes here, so that value is not reported as a picture.
const char* TypeName(int type)
{
  switch (type)
  {
    case PlayerVideo:
      return "video";
    case PlayerAudio:
      return "audio";
    default:
      return "picture";
  }
}

// The reverse of RepeatStateFromText; a state it does not know reads as "off".
const char* RepeatName(int state)
{
  switch (state)
  {
    case PLAYLIST::RepeatOne:
      return "one";
    case PLAYLIST::RepeatAll:
      return "all";
    default:
      return "off";
  }
}

// The new stream index for "previous", "next" or an index; -1 for another
// text or kind.
int StreamIndex(const CVariant& value, int current, int count)
{
  if (value.isString())
  {
    // Both directions wrap around. With 3 streams, "previous" from 0 gives 2 and "next" from 2
    // gives 0. With no streams the result is always one that the callers' check of index against
    // count refuses.
    if (value.asString() == "previous")
      return current - 1 < 0 ? count - 1 : current - 1;
    if (value.asString() == "next")
      return current + 1 >= count ? 0 : current + 1;
    return -1;
  }
  // The client's number is passed on without a range check. Callers have to compare it with the
  // stream count before using it.
  if (IsInteger(value))
    return static_cast<int>(value.asInteger());
  return -1;
}

} // namespace

// Returns a set of bits. The chain below sets at most one of audio and video, with the first match
// winning, so the order of the tests matters. The picture bit is decided separately and can stand
// beside either, as when music plays under a slideshow.
int PlayerMethods::ActivePlayerTypes()
{
  int types = PlayerNone;
  const PlayerMethodsState state = Services()->state();
  // A radio channel is one audio player, even over a stream with a picture;
  // a channel of sound alone is one too. A channel or recording whose
  // streams are not open yet is taken for video.
  if (Services()->playingRadioChannel())
    types |= PlayerAudio;
  else if (state.playing && state.hasVideo)
    types |= PlayerVideo;
  else if (state.playing && state.hasAudio)
    types |= PlayerAudio;
  else if (Services()->playingTvChannel() || Services()->playingRecording())
    types |= PlayerVideo;
  if (CGUIWindowManager::GetInstance().IsWindowActive(WindowSlideshow, true))
    types |= PlayerPicture;
  return types;
}

// Takes the current playlist, then the preferred one when none is current, and last the kind's own
// default of 1 for video or 0 for audio. The current playlist is returned even if it is not the
// default of the kind asked about: with playlist 1 current, audio also gives 1. PlayerTypeOfId
// relies on that to refuse an id.
int PlayerMethods::PlaylistOfPlayerType(int type)
{
  int playlist = ReadQueue().currentPlaylist;
  if (playlist == -1)
    playlist = Services()->state().preferredPlaylist;
  switch (type)
  {
    case PlayerVideo:
      return playlist == -1 ? 1 : playlist;
    case PlayerAudio:
      return playlist == -1 ? 0 : playlist;
    // Pictures have the fixed id 2, whatever playlist is current or preferred.
    case PlayerPicture:
      return 2;
    default:
      return playlist;
  }
}

// An id is accepted when the playlist for its kind is that same number. With playlist 0 current,
// id 0 gives audio, while id 1 finds 0 where it needs 1 and gives none. With neither a current nor
// a preferred playlist both ids are accepted, through the defaults. Nothing here checks that
// something is playing, so handlers look at the player state themselves where it matters.
int PlayerMethods::PlayerTypeOfId(const CVariant& playerId)
{
  switch (playerId.asInteger())
  {
    case 0:
      return PlaylistOfPlayerType(PlayerAudio) == 0 ? PlayerAudio : PlayerNone;
    case 1:
      return PlaylistOfPlayerType(PlayerVideo) == 1 ? PlayerVideo : PlayerNone;
    // Accepted without looking at the slideshow window; whether it exists is found out when it is
    // used.
    case 2:
      return PlayerPicture;
    default:
      return PlayerNone;
  }
}

// Recordings do not count as live, although ActivePlayerTypes takes them into account beside the
// channels.
bool PlayerMethods::IsLiveChannelPlaying()
{
  return Services()->playingTvChannel() || Services()->playingRadioChannel();
}

// Text other than "one" and "all" means off. That includes "cycle", which SetRepeat therefore has
// to handle on its own.
int PlayerMethods::RepeatStateFromText(const CVariant& value)
{
  const std::string text = value.asString();
  if (text == "one")
    return PLAYLIST::RepeatOne;
  if (text == "all")
    return PLAYLIST::RepeatAll;
  return PLAYLIST::RepeatOff;
}

// Adds the parts up without limiting them to a clock's ranges. For 1 hour, 2 minutes, 3 seconds
// and 500 milliseconds the sum is 3600 + 120 + 3 + 0.5 = 3723.5. A value that is not an object
// counts as 0.
double PlayerMethods::SecondsFromTimeObject(const CVariant& time)
{
  if (!IsObject(time))
    return 0.0;
  return time["hours"].asInteger() * 3600.0 + time["minutes"].asInteger() * 60.0 +
         static_cast<double>(time["seconds"].asInteger()) +
         time["milliseconds"].asInteger() / 1000.0;
}

// Splits a length into clock parts. For 3723500 the rest is ms = 500 and there are 62 whole
// minutes; the seconds are 3723 - 3720 = 3, the minutes 62 % 60 = 2 and the hours 62 / 60 = 1.
// Hours are not wrapped into days.
void PlayerMethods::TimeObjectFromMilliseconds(int64_t milliseconds, CVariant& time)
{
  const int64_t ms = milliseconds % 1000;
  const int64_t wholeMinutes = (milliseconds - ms) / 60000;
  time["milliseconds"] = ms;
  time["seconds"] = (milliseconds - ms) / 1000 - 60 * wholeMinutes;
  time["minutes"] = wholeMinutes % 60;
  time["hours"] = wholeMinutes / 60;
}

void PlayerMethods::SendActionToSlideshow(int actionId)
{
  SendAction(WindowSlideshow, actionId);
}

CallStatus PlayerMethods::StartPictureSlideshow(const std::string& folder, bool recursive,
                                                bool random, const std::string& firstPicture)
{
  // The flags are combined into one number: 1 for recursive, and then either 2 for random or 4 for
  // not random. A recursive show in its own order is sent as 1 | 4 = 5.
  CGUIMessage message(GuiMsgStartSlideshow, 0, 0, (recursive ? 1 : 0) | (random ? 2 : 4), 0);
  std::vector<std::string> strings = {folder};
  // The first picture is an optional second string. It is left out when there is none, so the
  // receiver can tell by the number of strings.
  if (!firstPicture.empty())
    strings.push_back(firstPicture);
  message.SetStringParams(strings);
  CAppMessenger::Get().SendGUIMessage(message, WindowSlideshow, true);
  // Acknowledged means that the message was sent. What the window made of it is not read back.
  return Acknowledged;
}

// The single place that knows the property names, used by GetProperties and by Seek for its
// answer. A missing player fails before the name is looked at, and an unknown name gives
// InvalidParams. On either failure the value is left as the caller passed it.
CallStatus PlayerMethods::ReadPlayerProperty(int type, const std::string& name, CVariant& value)
{
  if (type == PlayerNone)
    return FailedToExecuteMethod;
  const bool picture = type == PlayerPicture;
  // Read once, so that all tests below agree even if a channel starts or stops in the meantime.
  const bool live = IsLiveChannelPlaying();
  const auto services = Services();

  // The chain tests picture and live before it asks for the queue. As && stops early, the trip to
  // the main thread is saved when the answer is already known.
  if (name == "type")
    value = TypeName(type);
  else if (name == "partymode")
    value = !picture && !live && ReadQueue().partyMode;
  else if (name == "speed")
    value = Speed(type);
  else if (name == "time" || name == "totaltime")
  {
    value = CVariant(CVariant::VariantTypeObject);
    double seconds = 0.0;
    // Live TV counts in the running programme; none without a guide.
    if (live)
    {
      if (const auto programme = services->currentProgramme())
        seconds = name == "time" ? programme->Progress() : programme->GetDuration();
    }
    else if (!picture)
      seconds = name == "time" ? services->time() : services->totalTime();
    // Seconds become whole milliseconds, so 90.25 is passed on as 90250. When no source above gave
    // a value, the time object is written with zeros and is not left empty.
    TimeObjectFromMilliseconds(static_cast<int64_t>(seconds * 1000.0), value);
  }
  else if (name == "percentage")
  {
    if (picture)
    {
      // Counts the slide being shown as done: slide index 1 of 4 gives 2 * 100 / 4 = 50, and the
      // last slide gives 100. An empty show gives 0, and the test for it also prevents a division
      // by zero.
      const SlideshowState show = ReadSlideshow();
      value = show.exists && show.count > 0 ? (show.index + 1) * 100.0 / show.count : 0.0;
    }
    else if (live)
    {
      const auto programme = services->currentProgramme();
      value = programme != nullptr ? programme->ProgressPercentage() : 0.0;
    }
    else
      value = services->percentage();
  }
  else if (name == "playlistid")
    value = PlaylistOfPlayerType(type);
  else if (name == "position")
  {
    if (picture)
    {
      const SlideshowState show = ReadSlideshow();
      // The position counts from 0; -1 stands for no position.
      value = show.exists && show.shown ? show.index : -1;
    }
    else
    {
      const int playlist = PlaylistOfPlayerType(type);
      const QueueState queue = ReadQueue();
      // PlaylistOfPlayerType may have answered with a preferred or default playlist that is not
      // being played. The song number belongs to the current playlist alone, so in that case the
      // answer is -1.
      value = live || queue.currentPlaylist != playlist ? -1 : queue.currentSong;
    }
  }
  else if (name == "repeat")
  {
    const int playlist = PlaylistOfPlayerType(type);
    const QueueState queue = ReadQueue();
    // The test for playlists 0 and 1 must stay ahead of the array access below, because the
    // playlist id is used as the index.
    value = picture || live || (playlist != 0 && playlist != 1)
                ? "off"
                : RepeatName(queue.repeat[playlist]);
  }
  else if (name == "shuffled")
  {
    if (picture)
    {
      const SlideshowState show = ReadSlideshow();
      value = show.exists && show.shown && show.shuffled;
    }
    else
    {
      const int playlist = PlaylistOfPlayerType(type);
      // Here too the range test stands before the index and, being first, avoids reading the queue
      // when it fails.
      value = !live && (playlist == 0 || playlist == 1) && ReadQueue().shuffled[playlist];
    }
  }
  else if (name == "canseek")
    value = !picture && services->state().canSeek;
  else if (name == "canchangespeed" || name == "canrepeat")
    value = !picture && !live;
  else if (name == "canmove" || name == "canzoom" || name == "canrotate")
    value = picture;
  else if (name == "canshuffle")
    value = !live;
  else if (name == "currentaudiostream" || name == "currentsubtitle")
  {
    const PlayerMethodsState state = services->state();
    const bool audio = name == "currentaudiostream";
    // Null says that the question does not apply: pictures, no player, or subtitles asked of an
    // audio player. An audio player does report its current audio stream.
    if (picture || !state.hasPlayer || (!audio && type != PlayerVideo))
      value = CVariant(CVariant::VariantTypeNull);
    else
    {
      // The object stays empty when the current index is outside the stream list, as -1 would be.
      // Clients can thus tell no stream chosen from the null above.
      value = CVariant(CVariant::VariantTypeObject);
      const int index = audio ? state.audioStream : state.subtitle;
      if (audio)
      {
        const std::vector<AudioStreamInfo> streams = services->audioStreams();
        if (index >= 0 && index < static_cast<int>(streams.size()))
          AudioStreamObject(index, streams[index], value);
      }
      else
      {
        const std::vector<SubtitleStreamInfo> streams = services->subtitleStreams();
        if (index >= 0 && index < static_cast<int>(streams.size()))
          SubtitleObject(index, streams[index], value);
      }
    }
  }
  else if (name == "audiostreams" || name == "subtitles")
  {
    value = CVariant(CVariant::VariantTypeArray);
    // The lists are filled for video only. For other kinds, or without a player, the client gets
    // an empty array and no error.
    if (type == PlayerVideo && services->state().hasPlayer)
    {
      if (name == "audiostreams")
      {
        const std::vector<AudioStreamInfo> streams = services->audioStreams();
        for (size_t i = 0; i < streams.size(); ++i)
        {
          // A new object for each stream, so nothing from the previous one can carry over. The
          // loop counter becomes the index that clients send back.
          CVariant object(CVariant::VariantTypeObject);
          AudioStreamObject(static_cast<int>(i), streams[i], object);
          value.push_back(object);
        }
      }
      else
      {
        const std::vector<SubtitleStreamInfo> streams = services->subtitleStreams();
        for (size_t i = 0; i < streams.size(); ++i)
        {
          CVariant object(CVariant::VariantTypeObject);
          SubtitleObject(static_cast<int>(i), streams[i], object);
          value.push_back(object);
        }
      }
    }
  }
  else if (name == "subtitleenabled")
    value = type == PlayerVideo && services->state().subtitleVisible;
  else if (name == "live")
    value = live;
  else
    return InvalidParams;
  return Success;
}

// Lists at most two players, since audio and video exclude each other in ActivePlayerTypes. When
// nothing plays the answer is an empty array and still a success.
CallStatus PlayerMethods::GetActivePlayers(const std::string& /*method*/,
                                           ITransportLayer* /*transport*/, IClient* /*client*/,
                                           const CVariant& /*parameterObject*/, CVariant& result)
{
  // Taken once, so the three tests below describe the same moment.
  const int types = ActivePlayerTypes();
  result = CVariant(CVariant::VariantTypeArray);
  const auto add = [&result](int playerId, const char* type) {
    CVariant player(CVariant::VariantTypeObject);
    player["playerid"] = playerId;
    player["type"] = type;
    result.push_back(player);
  };
  if (types & PlayerVideo)
    add(PlaylistOfPlayerType(PlayerVideo), "video");
  if (types & PlayerAudio)
    add(PlaylistOfPlayerType(PlayerAudio), "audio");
  if (types & PlayerPicture)
    add(2, "picture");
  return Success;
}

CallStatus PlayerMethods::GetPlayers(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                     IClient* /*client*/, const CVariant& parameterObject,
                                     CVariant& result)
{
  const std::string media = parameterObject["media"].asString();
  const CPlayerCoreFactory& factory = CPlayerCoreFactory::GetInstance();
  PlayerIds players;
  // For "all" the factory's unfiltered list is taken. Otherwise the filtered form is used, whose
  // last flag is set just for "video".
  if (media == "all")
    factory.GetPlayers(players);
  else
    factory.GetPlayers(players, true, media == "video");

  result = CVariant(CVariant::VariantTypeArray);
  for (const int id : players)
  {
    // Ids of 0 and below are skipped without asking the factory, and so are ids that have no
    // configuration. The array can therefore be shorter than the list of ids.
    const CPlayerCoreConfig* config = id > 0 ? factory.GetPlayerConfig(id) : nullptr;
    if (config == nullptr)
      continue;
    CVariant player(CVariant::VariantTypeObject);
    // This is the number that Open takes as its "playercoreid" option, where it must also be
    // offered for the item to be played.
    player["playercoreid"] = id;
    player["name"] = config->GetName();
    switch (config->GetType())
    {
      case EPC_EXTPLAYER:
        player["type"] = "external";
        break;
      case EPC_UPNPPLAYER:
        player["type"] = "remote";
        break;
      default:
        player["type"] = "internal";
        break;
    }
    player["playsvideo"] = config->m_bPlaysVideo;
    player["playsaudio"] = config->m_bPlaysAudio;
    result.push_back(player);
  }
  return Success;
}

// Answers all the names or none. The values are gathered in a local object and reach result only
// after the last one has been read, so a single bad name leaves result untouched. The player id is
// resolved once for all names.
CallStatus PlayerMethods::GetProperties(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  CVariant properties(CVariant::VariantTypeObject);
  const CVariant& names = parameterObject["properties"];
  for (auto it = names.arrayBegin(); it != names.arrayEnd(); ++it)
  {
    CVariant value;
    const std::string name = it->asString();
    if (const CallStatus status = ReadPlayerProperty(type, name, value); status != Success)
      return status;
    properties[name] = value;
  }
  result = properties;
  return Success;
}

CallStatus PlayerMethods::GetItem(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                  IClient* /*client*/, const CVariant& parameterObject,
                                  CVariant& result)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  if (type == PlayerNone)
    return FailedToExecuteMethod;

  std::shared_ptr<CFileItem> item;
  if (type == PlayerPicture)
  {
    // The slides are copied and indexed within one main-thread call, so the index fits the list.
    // The item is kept by shared pointer and stays valid after the copied list is gone.
    const bool found = WithSlideshow([&item](CGUIWindowSlideShow& slideshow) {
      CFileItemList slides;
      slideshow.CopySlides(slides);
      const int index = slideshow.CurrentSlideIndex();
      if (index >= 0 && index < slides.Size())
        item = slides.Get(index);
    });
    if (!found)
      return FailedToExecuteMethod;
  }
  else
  {
    // When nothing is current, an empty item takes its place, so the steps below can use the
    // pointer without testing it.
    item = Services()->currentItem();
    if (item == nullptr)
      item = std::make_shared<CFileItem>();
    // Live channels' items come with the PVR manager; until then none plays.
    const std::string path = item->GetPath();
    if (type == PlayerVideo)
      VideoLibraryMethods::CompleteItemFromLibrary(path, item);
    else
      AudioLibraryMethods::CompleteItemFromLibrary(path, item, parameterObject);
    // The path from before the library lookup is put back, so the answer names what is really
    // playing and agrees with the test that follows.
    item->SetPath(path);
    if (type == PlayerAudio && PathUtils::IsMusicDb(path))
    {
      // A list of one, because AddLibraryDetails works on lists.
      CFileItemList list;
      list.Add(item);
      AudioLibraryMethods::AddLibraryDetails(list, parameterObject);
    }
  }
  CItemResultFiller::FillItemResult("id", !IsLiveChannelPlaying(), "item", item, parameterObject,
                                    CVariant(), result, false);
  return Success;
}

// Tries the forms an item can take in a fixed order: a playlist, a picture folder, party mode, a
// channel or recording, and last anything that can be collected into a list of items. The first
// form that matches decides, so an item that has both "playlistid" and "path" is opened as a
// playlist. Lists made up of pictures go to the slideshow, other lists to the player.
CallStatus PlayerMethods::Open(const std::string& /*method*/, ITransportLayer* /*transport*/,
                               IClient* /*client*/, const CVariant& parameterObject,
                               CVariant& /*result*/)
{
  const CVariant& item = parameterObject["item"];
  const CVariant& options = parameterObject["options"];
  const CVariant& shuffled = options["shuffled"];
  const CVariant& repeat = options["repeat"];
  const CVariant& resume = options["resume"];
  const CVariant& core = options["playercoreid"];
  // Treats a missing option as false. Where not given must differ from false, the code below tests
  // IsBoolean(shuffled) itself.
  const bool shuffleOn = IsBoolean(shuffled) && shuffled.asBoolean();

  if (IsObject(item) && item.isMember("playlistid"))
  {
    const int id = static_cast<int>(item["playlistid"].asInteger());
    const int position = static_cast<int>(item["position"].asInteger());
    if (id == 0 || id == 1)
    {
      // Shuffle and repeat are set before the play message is sent, so that playback starts with
      // them. An option that is not given leaves the playlist's own setting alone.
      OnMainThread([&] {
        PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
        if (IsBoolean(shuffled))
          queue.SetShuffle(id, shuffled.asBoolean(), false);
        if (!repeat.isNull())
          queue.SetRepeat(id, static_cast<PLAYLIST::RepeatState>(RepeatStateFromText(repeat)),
                          false);
      });
      PlayOnMainThread(id, position, nullptr);
      OnMainThread([] { CPartyModeManager::GetInstance().SendUpdateMessage(); });
    }
    else if (id == 2)
    {
      std::string first;
      // Position 0 needs no lookup, as the show begins there anyway. A position past the end
      // leaves first empty: with 5 slides, position 5 fails the size test and the show starts
      // without a named picture.
      if (position > 0)
        WithSlideshow([&](CGUIWindowSlideShow& slideshow) {
          CFileItemList slides;
          slideshow.CopySlides(slides);
          if (slides.Size() > position)
            first = slides.Get(position)->GetPath();
        });
      StartPictureSlideshow("", false, shuffleOn, first);
    }
    return Acknowledged;
  }
  if (IsObject(item) && item.isMember("path"))
  {
    // The caller's right to play the path is tested before anything is started, and a refusal
    // looks the same as a bad parameter.
    if (!CCallerRule::MayPlay(CCallerRule::Current(), item["path"].asString()))
      return InvalidParams;
    // The general "shuffled" option wins over the item's own "random", even when it is false.
    const bool random = IsBoolean(shuffled) ? shuffled.asBoolean() : item["random"].asBoolean();
    return StartPictureSlideshow(item["path"].asString(), item["recursive"].asBoolean(), random);
  }
  if (IsObject(item) && item.isMember("partymode"))
  {
    // A smart playlist named by its path is read only where the client may.
    const std::string what = item["partymode"].asString();
    if (!what.empty() && !TextUtils::EqualsNoCase(what, "music") &&
        !TextUtils::EqualsNoCase(what, "video") &&
        !CCallerRule::MayRead(CCallerRule::Current(), what))
      return InvalidParams;
    // A refusal is the answer, with a toast for whoever watches: a dialog
    // would hold this and every other client until someone closed it.
    bool started = false;
    OnMainThread([&] {
      CPartyModeManager& party = CPartyModeManager::GetInstance();
      // A running party mode is switched off first, so that Enable begins anew with the requested
      // kind. Both steps share one main-thread call, so no other work on that thread sees the
      // state between them.
      if (party.IsEnabled())
        party.Disable();
      started = party.Enable(item["partymode"].asString(), false);
    });
    return started ? Acknowledged : FailedToExecuteMethod;
  }
  // Just the item is passed on; the shuffle, repeat, resume and player options have no effect on
  // channels and recordings.
  if (IsObject(item) && (item.isMember("channelid") || item.isMember("recordingid")))
    return CPVRMethods::Open(item);

  CFileItemList list;
  // An empty list has to be refused here. The picture test below would otherwise hold for it, and
  // list.Get(0) further down needs a first item.
  if (!CItemResultFiller::CollectParameterItems(item, list) || list.IsEmpty())
    return InvalidParams;

  // One item that is not a picture ends the loop and sends the whole list to the player, so a
  // mixed list is not split.
  bool pictures = true;
  for (int i = 0; i < list.Size() && pictures; ++i)
    pictures = list.Get(i)->IsPicture();
  if (pictures)
  {
    bool found = false;
    // The old show is stopped and cleared and the new slides are added in one main-thread call. In
    // separate calls, other work there could meet a half-filled show.
    OnMainThread([&] {
      auto* slideshow = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(
          WindowSlideshow);
      if (slideshow == nullptr)
        return;
      found = true;
      slideshow->OnAction(CAction(ActionStop));
      slideshow->Reset();
      for (int i = 0; i < list.Size(); ++i)
        slideshow->Add(list.Get(i).get());
    });
    if (!found)
      return FailedToExecuteMethod;
    return StartPictureSlideshow("", false, shuffleOn);
  }

  if (IsInteger(core))
  {
    const int id = static_cast<int>(core.asInteger());
    const CPlayerCoreFactory& factory = CPlayerCoreFactory::GetInstance();
    PlayerIds offered;
    // The players are asked for with the first item only, even when the list holds more.
    factory.GetPlayers(*list.Get(0), offered);
    // The id must be positive, have a configuration and be among those offered for the first item.
    // A player that exists but is not offered for this item is refused.
    if (id <= 0 || factory.GetPlayerConfig(id) == nullptr ||
        std::find(offered.begin(), offered.end(), id) == offered.end())
      return InvalidParams;
    // Set outside the list, in the services, and meant for the next playback. It therefore comes
    // after the id has been checked in full, and no later step in this function refuses the
    // parameters.
    Services()->setForcedNextPlayer(id);
  }
  else if (core.isString())
  {
    if (core.asString() != "default")
      return InvalidParams;
    // Writes 0, a number that the branch above refuses as an id. Leaving the option out does not
    // touch the setting at all.
    Services()->setForcedNextPlayer(0);
  }
  else if (!core.isNull())
    return InvalidParams;

  // For a list the options travel as properties with the payload, unlike the playlist form above,
  // which sets them on the playlist player directly. Properties are added only for options the
  // client gave.
  if (IsBoolean(shuffled))
    list.SetProperty("shuffled", shuffled);
  if (!repeat.isNull())
    list.SetProperty("repeat", RepeatStateFromText(repeat));

  // Resuming applies to a single item; with several items the option is ignored.
  if (list.Size() == 1)
  {
    CFileItem& single = *list.Get(0);
    // The option has three forms: a Boolean, a number taken as a percentage, and a time object.
    // The time is turned into offset units of 75 to the second, so 1 minute 30 seconds becomes 90
    // * 75 = 6750. A Boolean false leaves the item's offset as it is.
    if (IsBoolean(resume))
    {
      if (resume.asBoolean())
        single.m_startOffset = -1;
    }
    else if (IsValueOfType(resume, Number))
      single.SetProperty("StartPercent", resume.asDouble());
    else if (IsObject(resume))
      single.m_startOffset = static_cast<int>(SecondsFromTimeObject(resume) * 75.0);
  }

  // The local list ends with this function, while the message takes over a list of its own. Hence
  // a copy on the heap, made after all properties and offsets have been set.
  auto payload = std::make_unique<CFileItemList>();
  payload->Copy(list, true);
  // -1 for both numbers says that no playlist and position are meant and that the payload tells
  // what to play.
  return PlayOnMainThread(-1, -1, std::move(payload)) ? Acknowledged : FailedToExecuteMethod;
}

// A text value for "play" toggles, while a Boolean asks for a definite state. The answer is the
// speed after the command, which is 0 when paused.
CallStatus PlayerMethods::PlayPause(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                    IClient* /*client*/, const CVariant& parameterObject,
                                    CVariant& result)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  const CVariant& play = parameterObject["play"];
  if (IsAudioOrVideo(type))
  {
    const PlayerMethodsState state = Services()->state();
    if (!state.canPause)
      return FailedToExecuteMethod;
    if (play.isString())
      RunBuiltin("playercontrol(play)");
    else if (IsBoolean(play))
    {
      const bool paused = state.playing && state.paused;
      // The pause message is a toggle, so the present state must be known before it is sent. A
      // true resumes a paused item or brings a speed such as 4 back to 1, and does nothing at
      // normal speed. A false sends the toggle only if the item is not paused yet.
      if (play.asBoolean())
      {
        if (paused)
          CAppMessenger::Get().SendMsg(MsgMediaTogglePause);
        else if (state.playSpeed != 1)
          Services()->setPlaySpeed(1);
      }
      else if (!paused)
        CAppMessenger::Get().SendMsg(MsgMediaTogglePause);
    }
    return SpeedResult(type, result);
  }
  if (type == PlayerPicture)
  {
    const SlideshowState show = ReadSlideshow();
    // Here again pause is a toggle. Comparing play with paused finds the cases that need it: true
    // on a paused show resumes it, false on a running show pauses it, and the other two already
    // are as wanted.
    if (show.exists && show.shown &&
        (play.isString() || (IsBoolean(play) && play.asBoolean() == show.paused)))
      SendActionToSlideshow(ActionPause);
    return SpeedResult(type, result);
  }
  return FailedToExecuteMethod;
}

CallStatus PlayerMethods::Stop(const std::string& /*method*/, ITransportLayer* /*transport*/,
                               IClient* /*client*/, const CVariant& parameterObject,
                               CVariant& /*result*/)
{
  // The kind is settled before anything is stopped, so an id that does not fit the current
  // playlist fails and leaves playback alone.
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  if (IsAudioOrVideo(type))
    CAppMessenger::Get().SendMsg(MsgMediaStop,
                                 static_cast<int>(parameterObject["playerid"].asInteger()));
  else if (type == PlayerPicture)
    SendActionToSlideshow(ActionStop);
  else
    return FailedToExecuteMethod;
  return Acknowledged;
}

// Takes a whole number or a text. A number sets the speed, with 0 meaning pause; "increment" steps
// forward and other text steps the other way. Pictures have no speed to set and fail.
CallStatus PlayerMethods::SetSpeed(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                   IClient* /*client*/, const CVariant& parameterObject,
                                   CVariant& result)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  if (!IsAudioOrVideo(type))
    return FailedToExecuteMethod;
  const CVariant& speed = parameterObject["speed"];
  const auto services = Services();
  if (IsInteger(speed))
  {
    const int value = static_cast<int>(speed.asInteger());
    const PlayerMethodsState state = services->state();
    // pause() toggles: it is used here to resume and below to pause, each time after a look at the
    // state. A paused item is resumed before its new speed is set. Asking for 0 on an item that is
    // already paused does nothing, where a second toggle would start it again.
    if (value != 0)
    {
      if (state.playing && state.paused)
        services->pause();
      services->setPlaySpeed(value);
    }
    else if (!(state.playing && state.paused))
      services->pause();
  }
  else if (speed.isString())
    RunBuiltin(speed.asString() == "increment" ? "playercontrol(forward)"
                                               : "playercontrol(rewind)");
  else
    return InvalidParams;
  return SpeedResult(type, result);
}

namespace
{

// The player publishes its new position a moment after the seek (a step
// waits for the seek handler first): until then the position it reports
// runs on from where it was. Bounded, and never on the main thread, which
// carries a step out.
void WaitForTheSeek(double before, int speed, std::chrono::steady_clock::time_point asked)
{
  if (GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread())
    return;
  const auto services = Services();
  // Counted from the moment of the request and not from now, so time spent sending the seek is
  // part of the three seconds.
  const auto deadline = asked + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline)
  {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - asked;
    // Compares the reported position with where it would be had no seek happened. From 100 at
    // speed 1, half a second later, 100.5 is expected; a report of 300 is far off and ends the
    // wait. Within one second the difference passes for normal running, so for a very short jump
    // the wait can last until the deadline.
    if (std::fabs(services->time() - (before + elapsed.count() * speed)) > 1.0)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A seek sent while the item still opens would reach a player that knows
// neither its length nor whether it can seek, and be lost: it waits for the
// start to end (bounded, and never on the main thread, which runs it).
void WaitForTheStart()
{
  if (GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread())
    return;
  const auto services = Services();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (services->opening() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

CallStatus PlayerMethods::Seek(const std::string& /*method*/, ITransportLayer* /*transport*/,
                               IClient* /*client*/, const CVariant& parameterObject,
                               CVariant& result)
{
  // This must come before the kind and canSeek are read, as both can change when the item that is
  // opening takes over.
  WaitForTheStart();
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  if (!IsAudioOrVideo(type))
    return FailedToExecuteMethod;
  const auto services = Services();
  if (!services->state().canSeek)
    return FailedToExecuteMethod;

  // Position, speed and time are noted before the seek is sent. Together they are the baseline
  // from which WaitForTheSeek tells the old course from the new one; taken later, they might
  // already include the jump.
  const double before = services->time();
  const int speed = services->state().playSpeed;
  const auto asked = std::chrono::steady_clock::now();
  const CVariant& value = parameterObject["value"];
  // Where an absolute seek goes; below 0 for a step.
  double target = -1.0;
  if (IsValueOfType(value, Number) || (IsObject(value) && value.isMember("percentage")))
  {
    const double percent = IsObject(value) ? value["percentage"].asDouble() : value.asDouble();
    // The description bounds it; a player handed more seeks past the end.
    if (!(percent >= 0.0 && percent <= 100.0))
      return InvalidParams;
    // A share of the total length in seconds: 25 percent of 7200 gives 1800. It is kept for the
    // answer below, while the player receives the percentage itself.
    target = percent / 100.0 * services->totalTime();
    services->seekPercentage(static_cast<float>(percent));
  }
  else if (value.isString() || (IsObject(value) && value.isMember("step")))
  {
    // A step can come as plain text or as the "step" member. The target stays at -1 for it, since
    // the place where a step ends is not known here.
    const std::string step = IsObject(value) ? value["step"].asString() : value.asString();
    if (step == "smallforward")
      RunBuiltin("playercontrol(smallskipforward)");
    else if (step == "smallbackward")
      RunBuiltin("playercontrol(smallskipbackward)");
    else if (step == "bigforward")
      RunBuiltin("playercontrol(bigskipforward)");
    else if (step == "bigbackward")
      RunBuiltin("playercontrol(bigskipbackward)");
    else
      return InvalidParams;
  }
  else if (IsObject(value) && value.isMember("seconds") && value.size() == 1)
    CSeekHandler::GetInstance().SeekSeconds(static_cast<int>(value["seconds"].asInteger()));
  else if (!IsObject(value))
    return InvalidParams;
  else
  {
    // A lone "seconds" member was taken as a relative step above. Together with other members, or
    // inside "time", it is part of an absolute time: {"seconds": 30} steps by 30, {"minutes": 0,
    // "seconds": 30} goes to the half minute.
    target = SecondsFromTimeObject(value.isMember("time") ? value["time"] : value);
    services->seekTime(target);
  }
  WaitForTheSeek(before, speed, asked);

  result = CVariant(CVariant::VariantTypeObject);
  // The status can be ignored because these three names are known to ReadPlayerProperty and the
  // kind has been checked to be audio or video.
  for (const char* name : {"percentage", "time", "totaltime"})
  {
    CVariant property;
    ReadPlayerProperty(type, name, property);
    result[name] = property;
  }
  // A player that still fills its buffers after the seek shows the place it
  // left: the answer is the place it goes to, where the film will play.
  const double total = services->totalTime();
  // Steps are left out by their negative target. Live channels are left out because their reported
  // time counts within the programme, which cannot be compared with the player's own position.
  if (target >= 0.0 && total > 0.0 && !IsLiveChannelPlaying() &&
      std::fabs(services->time() - target) > 1.0)
  {
    // A time past the end is cut to the length. With a total of 7200, a target of 8000 is answered
    // as 7200 and 100 percent.
    target = std::min(target, total);
    TimeObjectFromMilliseconds(static_cast<int64_t>(target * 1000.0), result["time"]);
    result["percentage"] = target * 100.0 / total;
  }
  return Success;
}

// For audio and video, left and up mean the previous item and right and down the next. For
// pictures the four directions move the view in the slideshow.
CallStatus PlayerMethods::Move(const std::string& /*method*/, ITransportLayer* /*transport*/,
                               IClient* /*client*/, const CVariant& parameterObject,
                               CVariant& /*result*/)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  const std::string direction = parameterObject["direction"].asString();
  if (IsAudioOrVideo(type))
  {
    if (direction == "left" || direction == "up")
      SendAction(ApplicationWindow, ActionPrevItem);
    else if (direction == "right" || direction == "down")
      SendAction(ApplicationWindow, ActionNextItem);
    else
      return InvalidParams;
    return Acknowledged;
  }
  if (type == PlayerPicture)
  {
    // The order is tied to the action ids: the place in this array is added to ActionMoveLeft.
    // Right, up and down must follow it in this order in the ids, or a direction would send the
    // wrong action.
    static const char* const directions[] = {"left", "right", "up", "down"};
    for (int i = 0; i < 4; ++i)
      if (direction == directions[i])
      {
        SendActionToSlideshow(ActionMoveLeft + i);
        return Acknowledged;
      }
    return InvalidParams;
  }
  return FailedToExecuteMethod;
}

CallStatus PlayerMethods::Zoom(const std::string& /*method*/, ITransportLayer* /*transport*/,
                               IClient* /*client*/, const CVariant& parameterObject,
                               CVariant& /*result*/)
{
  if (PlayerTypeOfId(parameterObject["playerid"]) != PlayerPicture)
    return FailedToExecuteMethod;
  const CVariant& zoom = parameterObject["zoom"];
  if (IsInteger(zoom))
  {
    const int64_t level = zoom.asInteger();
    // The range is tested on the full 64-bit value, before the cast, so a huge number cannot be
    // cut down into a valid level.
    if (level < 1 || level > 10)
      return InvalidParams;
    // Level 1 gives ActionZoomNormal itself, and each further level the next id, so level 3 gives
    // ActionZoomNormal + 2. This needs the ten ids to follow one another.
    SendActionToSlideshow(ActionZoomNormal - 1 + static_cast<int>(level));
  }
  else if (zoom.isString() && zoom.asString() == "in")
    SendActionToSlideshow(ActionZoomIn);
  else if (zoom.isString() && zoom.asString() == "out")
    SendActionToSlideshow(ActionZoomOut);
  else
    return InvalidParams;
  return Acknowledged;
}

CallStatus PlayerMethods::Rotate(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                 IClient* /*client*/, const CVariant& parameterObject,
                                 CVariant& /*result*/)
{
  if (PlayerTypeOfId(parameterObject["playerid"]) != PlayerPicture)
    return FailedToExecuteMethod;
  // Text other than "clockwise" turns the picture the other way; no value is refused here.
  SendActionToSlideshow(parameterObject["value"].asString() == "clockwise" ? ActionRotate
                                                                           : ActionRotateCcw);
  return Acknowledged;
}

CallStatus PlayerMethods::GoTo(const std::string& /*method*/, ITransportLayer* /*transport*/,
                               IClient* /*client*/, const CVariant& parameterObject,
                               CVariant& /*result*/)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  const CVariant& to = parameterObject["to"];
  if (type == PlayerPicture)
  {
    // A slideshow cannot be sent to a numbered slide by this call. A value that is not text
    // therefore fails as something that cannot be done, while unknown text is an invalid
    // parameter.
    if (!to.isString())
      return FailedToExecuteMethod;
    if (to.asString() == "previous")
      SendActionToSlideshow(ActionPrevPicture);
    else if (to.asString() == "next")
      SendActionToSlideshow(ActionNextPicture);
    else
      return InvalidParams;
  }
  else if (IsAudioOrVideo(type))
  {
    if (to.isString())
    {
      if (to.asString() == "previous")
        SendAction(ApplicationWindow, ActionPrevItem);
      else if (to.asString() == "next")
        SendAction(ApplicationWindow, ActionNextItem);
      else
        return InvalidParams;
    }
    else if (IsInteger(to))
    {
      // The same number has two meanings. On a live channel it is the channel to switch to,
      // carried as the action's amount and hence a float; otherwise it is the position in the
      // playlist.
      if (IsLiveChannelPlaying())
        SendAction(ApplicationWindow, ActionChannelSwitch, static_cast<float>(to.asInteger()));
      else
        CAppMessenger::Get().SendMsg(MsgPlaylistPlay, static_cast<int>(to.asInteger()));
    }
    else
      return InvalidParams;
  }
  else
    return FailedToExecuteMethod;
  // Reached by all successful branches, the slideshow's too; the branches that fail have returned
  // before it.
  OnMainThread([] { CPartyModeManager::GetInstance().SendUpdateMessage(); });
  return Acknowledged;
}

CallStatus PlayerMethods::SetShuffle(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                     IClient* /*client*/, const CVariant& parameterObject,
                                     CVariant& /*result*/)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  const CVariant& shuffle = parameterObject["shuffle"];
  // A text asks for a toggle whatever it says; a Boolean names the wanted state.
  const bool toggle = shuffle.isString();
  if (IsAudioOrVideo(type))
  {
    if (IsLiveChannelPlaying())
      return FailedToExecuteMethod;
    const int playlist = PlaylistOfPlayerType(type);
    // Playlists other than 0 and 1 count as not shuffled, which also keeps the index within the
    // array.
    const bool shuffled = (playlist == 0 || playlist == 1) && ReadQueue().shuffled[playlist];
    const bool wanted = toggle ? !shuffled : shuffle.asBoolean();
    // Nothing is sent when the playlist is already as wanted, so asking twice for true does not
    // shuffle it again.
    if (wanted != shuffled)
    {
      CAppMessenger::Get().SendMsg(MsgPlaylistShuffle, playlist, wanted ? 1 : 0);
      OnMainThread([] { CPartyModeManager::GetInstance().SendUpdateMessage(); });
    }
    return Acknowledged;
  }
  if (type == PlayerPicture)
  {
    CallStatus status = Acknowledged;
    const bool found = WithSlideshow([&](CGUIWindowSlideShow& slideshow) {
      // A show that is already shuffled and is asked for true stays as it is and is acknowledged.
      // The status is set inside the main-thread call and read after it, which works because that
      // call has ended by then.
      if (slideshow.IsShuffled())
      {
        // A shuffled show has lost its order: it cannot be put back.
        if (toggle || !shuffle.asBoolean())
          status = FailedToExecuteMethod;
      }
      else if (toggle || shuffle.asBoolean())
        slideshow.Shuffle();
    });
    return found ? status : FailedToExecuteMethod;
  }
  return FailedToExecuteMethod;
}

CallStatus PlayerMethods::SetRepeat(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                    IClient* /*client*/, const CVariant& parameterObject,
                                    CVariant& /*result*/)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  if (!IsAudioOrVideo(type) || IsLiveChannelPlaying())
    return FailedToExecuteMethod;
  const int playlist = PlaylistOfPlayerType(type);
  const CVariant& repeat = parameterObject["repeat"];
  // "cycle" is read as off at first and replaced below. For other texts this value is final.
  int state = RepeatStateFromText(repeat);
  if (repeat.asString() == "cycle")
  {
    const int current = playlist == 0 || playlist == 1 ? ReadQueue().repeat[playlist] : 0;
    // Cycles from off to all, from all to one and from one back to off. A playlist without a
    // repeat state starts as 0.
    state = current == PLAYLIST::RepeatAll   ? PLAYLIST::RepeatOne
            : current == PLAYLIST::RepeatOne ? PLAYLIST::RepeatOff
                                             : PLAYLIST::RepeatAll;
  }
  CAppMessenger::Get().SendMsg(MsgPlaylistRepeat, playlist, state);
  OnMainThread([] { CPartyModeManager::GetInstance().SendUpdateMessage(); });
  return Acknowledged;
}

CallStatus PlayerMethods::SetPartymode(const std::string& /*method*/,
                                       ITransportLayer* /*transport*/, IClient* /*client*/,
                                       const CVariant& parameterObject, CVariant& /*result*/)
{
  const int type = PlayerTypeOfId(parameterObject["playerid"]);
  if (!IsAudioOrVideo(type) || IsLiveChannelPlaying())
    return FailedToExecuteMethod;
  const bool video = type == PlayerVideo;
  const QueueState queue = ReadQueue();
  // A party mode of the other kind has to be addressed through its own player: the audio player
  // can neither stop nor replace one that runs for video.
  if (queue.partyMode && queue.partyModeVideo != video)
    return InvalidParams;
  const CVariant& partymode = parameterObject["partymode"];
  // A text always counts as a change, a Boolean only when it differs from the present state. True
  // for a party mode that already runs is thus acknowledged and does not restart it.
  const bool change = partymode.isString() || (partymode.asBoolean() != queue.partyMode);
  if (!change)
    return Acknowledged;
  bool done = true;
  OnMainThread([&] {
    CPartyModeManager& party = CPartyModeManager::GetInstance();
    // As a change is known to be wanted at this point, turning the present state around is enough.
    // Switching off leaves done at true; switching on can fail, and that becomes the answer.
    if (party.IsEnabled())
      party.Disable();
    else
      done = party.Enable(video ? "video" : "music", false);
  });
  return done ? Acknowledged : FailedToExecuteMethod;
}

CallStatus PlayerMethods::SetAudioStream(const std::string& /*method*/,
                                         ITransportLayer* /*transport*/, IClient* /*client*/,
                                         const CVariant& parameterObject, CVariant& /*result*/)
{
  if (PlayerTypeOfId(parameterObject["playerid"]) != PlayerVideo)
    return FailedToExecuteMethod;
  const auto services = Services();
  const PlayerMethodsState state = services->state();
  if (!state.hasPlayer)
    return FailedToExecuteMethod;
  const int count = static_cast<int>(services->audioStreams().size());
  // The current stream and the count are the starting point for "previous" and "next", which is
  // why both are read before the index is worked out.
  const int index = StreamIndex(parameterObject["stream"], state.audioStream, count);
  // Catches the -1 for an unknown text as well as an index past the end. With no streams the count
  // is 0 and every request is refused.
  if (index < 0 || index >= count)
    return InvalidParams;
  services->setAudioStream(index);
  return Acknowledged;
}

CallStatus PlayerMethods::SetSubtitle(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& /*result*/)
{
  if (PlayerTypeOfId(parameterObject["playerid"]) != PlayerVideo)
    return FailedToExecuteMethod;
  const auto services = Services();
  const PlayerMethodsState state = services->state();
  if (!state.hasPlayer)
    return FailedToExecuteMethod;
  const CVariant& subtitle = parameterObject["subtitle"];
  // These two words change just the visibility and leave the chosen stream as it was. They are
  // handled first because StreamIndex does not know them and would answer -1.
  if (subtitle.isString() && (subtitle.asString() == "off" || subtitle.asString() == "on"))
  {
    services->setSubtitleVisible(subtitle.asString() == "on");
    return Acknowledged;
  }
  const int count = static_cast<int>(services->subtitleStreams().size());
  const int index = StreamIndex(subtitle, state.subtitle, count);
  if (index < 0 || index >= count)
    return InvalidParams;
  services->setSubtitle(index);
  // "enable" can show the subtitles but does not hide them: when it is false or absent, a new
  // stream is chosen and the visibility stays as it was.
  if (parameterObject["enable"].asBoolean() && !state.subtitleVisible)
    services->setSubtitleVisible(true);
  return Acknowledged;
}

} // namespace JSONRPC
