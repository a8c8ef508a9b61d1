// The JSON-RPC handlers of the methods library, one row a method, bound
// by name to the method table. A namespace adds its rows here.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationVolumeHandling.h"
#include "application/ApplicationWiring.h"
#include "core/ServiceStore.h"
#include "gui/GraphicContext.h"
#include "gui/info/GUIInfoManager.h"
#include "items/FileItem.h"
#include "jsonrpc/lib/MethodHandlerMap.h"
#include "jsonrpc/methods/AddonsMethods.h"
#include "jsonrpc/methods/ApplicationMethods.h"
#include "jsonrpc/methods/AudioLibraryMethods.h"
#include "jsonrpc/methods/FavouritesMethods.h"
#include "jsonrpc/methods/FilesMethods.h"
#include "jsonrpc/methods/GUIMethods.h"
#include "jsonrpc/methods/InputMethods.h"
#include "jsonrpc/methods/PVRMethods.h"
#include "jsonrpc/methods/PlayerMethods.h"
#include "jsonrpc/methods/PlayerMethodsServices.h"
#include "jsonrpc/methods/PlaylistMethods.h"
#include "jsonrpc/methods/ProfilesMethods.h"
#include "jsonrpc/methods/RemoteControlServices.h"
#include "jsonrpc/methods/SettingsMethods.h"
#include "jsonrpc/methods/SystemMethods.h"
#include "jsonrpc/methods/TexturesMethods.h"
#include "jsonrpc/methods/VRINMethods.h"
#include "jsonrpc/methods/VideoLibraryMethods.h"
#include "music/MusicInfoTag.h"
#include "platform/win32/PowerManager.h"
#include "video/VideoInfoTag.h"

#include <optional>
#include <utility>

namespace
{

// Gives null while no application object exists. The player belongs to the application, so callers
// fetch the pointer anew on each call and do not keep it.
CApplicationPlayer* AppPlayer()
{
  CApplication* application = CApplication::GetCreatedInstance();
  return application ? &application->GetAppPlayer() : nullptr;
}

// The playing item, with the tag the info manager loaded for it when the
// application's own copy has none. Under the GUI lock, under which the info
// manager writes its copy.
std::shared_ptr<CFileItem> PlayingItem()
{
  const CApplication* application = CApplication::GetCreatedInstance();
  if (!application)
    return nullptr;
  // The lock is optional because the graphic context may not exist yet. Once taken it is held
  // until the function returns, so the application's item and the info manager's copy are both
  // read under it.
  std::optional<CScopedLock> lock;
  if (CGraphicContext* context = CGraphicContext::Created())
    lock.emplace(*context);
  // A new item built from the application's one: the tags and label filled in below change this
  // copy, and the caller may keep it after the lock is gone.
  auto item = std::make_shared<CFileItem>(application->CurrentFileItem());
  CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance();
  if (info == nullptr)
    return item;
  const CFileItem& shown = info->GetCurrentItem();
  // The two may name different files, for instance while one of them has moved on to the next
  // item. Tags are borrowed only when the paths agree, otherwise the item would carry another
  // file's details.
  if (shown.GetPath() != item->GetPath())
    return item;
  // Remembered before the tags are written, so the label the item came with can be put back if it
  // is empty afterwards.
  const std::string label = item->GetLabel();
  // Borrows the video tag only when the item's own is missing or empty and the shown one has
  // content, so a filled tag is never overwritten. The assignment also runs for an item without a
  // tag and therefore needs the non-const getter to supply one.
  if ((!item->HasVideoInfoTag() || item->GetVideoInfoTag()->IsEmpty()) && shown.HasVideoInfoTag() &&
      !shown.GetVideoInfoTag()->IsEmpty())
    *item->GetVideoInfoTag() = *shown.GetVideoInfoTag();
  // The same rule for music, except that Loaded decides whether a tag counts as filled, where the
  // video side asks IsEmpty.
  if ((!item->HasMusicInfoTag() || !item->GetMusicInfoTag()->Loaded()) && shown.HasMusicInfoTag() &&
      shown.GetMusicInfoTag()->Loaded())
    *item->GetMusicInfoTag() = *shown.GetMusicInfoTag();
  // A label still present stays. If it is empty, the remembered one comes first and the info
  // manager's is the last resort: an item that began without a label gets the shown label.
  if (item->GetLabel().empty())
    item->SetLabel(label.empty() ? shown.GetLabel() : label);
  return item;
}

// Fills the slots through which the player handlers reach the application. Every lambda looks the
// application up when it is called and captures nothing, so wiring can happen before the
// application exists. Without one, queries give defaults and commands do nothing.
void WirePlayerMethods()
{
  using JSONRPC::PlayerMethodsServices;
  using JSONRPC::PlayerMethodsState;
  CServiceStore<PlayerMethodsServices>::Update([](PlayerMethodsServices& player) {
    // Collects the playback state in one struct. The values are read one after another with no
    // lock taken here, so a change of playback in between can leave fields from two moments.
    player.state = [] {
      PlayerMethodsState state;
      CApplicationPlayer* app = AppPlayer();
      // The untouched struct is the answer for "no application", so the defaults in
      // PlayerMethodsState have to describe an idle player.
      if (!app)
        return state;
      state.hasPlayer = app->HasPlayer();
      state.playing = app->IsPlaying();
      state.paused = app->IsPausedPlayback();
      state.hasVideo = app->HasVideo();
      state.hasAudio = app->HasAudio();
      state.canPause = app->CanPause();
      state.canSeek = app->CanSeek();
      state.subtitleVisible = app->GetSubtitleVisible();
      state.playSpeed = app->m_playSpeed;
      state.preferredPlaylist = app->GetPreferredPlaylist();
      // Index 0 is a real stream, so -1 stands for "none" when there is no player. This relies on
      // hasPlayer having been set above.
      state.audioStream = state.hasPlayer ? app->GetAudioStream() : -1;
      state.subtitle = state.hasPlayer ? app->GetSubtitle() : -1;
      return state;
    };
    player.audioStreams = [] {
      std::vector<AudioStreamInfo> streams;
      // A null player fails the loop condition at once and gives an empty list. The place in the
      // list equals the stream index: with two streams, i runs over 0 and 1, and those are the
      // numbers setAudioStream passes on.
      CApplicationPlayer* app = AppPlayer();
      // The count again after each stream: one that appears meanwhile is listed.
      for (int i = 0; app && i < app->GetAudioStreamCount(); ++i)
        app->GetAudioStreamInfo(i, streams.emplace_back());
      return streams;
    };
    player.subtitleStreams = [] {
      std::vector<SubtitleStreamInfo> streams;
      CApplicationPlayer* app = AppPlayer();
      // emplace_back adds an empty entry and returns a reference to it, which the player fills in
      // place. The reference is used only within that call, so the vector may move its entries on
      // the next round.
      for (int i = 0; app && i < app->GetSubtitleCount(); ++i)
        app->GetSubtitleStreamInfo(i, streams.emplace_back());
      return streams;
    };
    player.time = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      // Without an application both the time and the total below are 0.0, so a caller that divides
      // one by the other has to check the total first.
      return application ? application->GetTime() : 0.0;
    };
    player.totalTime = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      return application ? application->GetTotalTime() : 0.0;
    };
    player.percentage = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      // The cast makes the result a double like its neighbours, whatever type the application
      // reports.
      return application ? static_cast<double>(application->GetPercentage()) : 0.0;
    };
    // Returns null when there is no application; the handler must check the pointer before using
    // the item.
    player.currentItem = [] { return PlayingItem(); };
    player.opening = [] {
      const CApplication* application = CApplication::GetCreatedInstance();
      // Reports a start that is still under way, a condition the state struct above does not
      // contain.
      return application != nullptr && application->IsPlaybackStarting();
    };
    // Both seeks go to the application object and not to its player, unlike pause and the stream
    // selection below. They return nothing, so a seek dropped for want of an application is not
    // reported to the caller.
    player.seekPercentage = [](float percent) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SeekPercentage(percent);
    };
    player.seekTime = [](double seconds) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SeekTime(seconds);
    };
    player.pause = [] {
      if (CApplicationPlayer* app = AppPlayer())
        app->Pause();
    };
    // Takes the application and not just AppPlayer, because the player wants the mute state along
    // with the speed and that is kept by the volume handling.
    player.setPlaySpeed = [](int speed) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppPlayer().SetPlaySpeed(speed, application->GetAppVolume().IsMuted());
    };
    // The index is handed on without a range check here, so the handler or the player has to deal
    // with one that does not exist.
    player.setAudioStream = [](int index) {
      if (CApplicationPlayer* app = AppPlayer())
        app->SetAudioStream(index);
    };
    player.setSubtitle = [](int index) {
      if (CApplicationPlayer* app = AppPlayer())
        app->SetSubtitle(index);
    };
    // Visibility is separate from the choice of stream: setSubtitle selects a subtitle and this
    // one shows or hides it, so a handler that wants both must call both.
    player.setSubtitleVisible = [](bool visible) {
      if (CApplicationPlayer* app = AppPlayer())
        app->SetSubtitleVisible(visible);
    };
    // Stored on the application for the next file to open; the player that is running now is not
    // touched here.
    player.setForcedNextPlayer = [](int core) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SetForcedNextPlayer(core);
    };
  });
}

// What the GUI, Input, Application and VRIN handlers ask of the application
// object and the power manager.
void WireRemoteControl()
{
  // Like the player services, the volume and full-screen slots look the application up on each
  // call and fall back to 0 or false without one. The power slots ask their singletons directly.
  CServiceStore<RemoteControlServices>::Update([](RemoteControlServices& remote) {
    remote.getVolume = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      // This hands out the ratio, while setVolume below passes its value on marked as a
      // percentage. A value read here is not meant to be written back unconverted.
      return application != nullptr ? application->GetAppVolume().GetVolumeRatio() : 0.0f;
    };
    remote.setVolume = [](float percent) {
      // The flag true tells SetVolume that the number is a percentage.
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppVolume().SetVolume(percent, true);
    };
    remote.isMuted = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppVolume().IsMuted();
    };
    remote.isFullScreen = [] {
      const CApplication* application = CApplication::Created();
      return application != nullptr && application->IsFullScreen();
    };
    // The screensaver timer is reset first and the wake-up follows. The result is that of the
    // wake-up alone, so the caller learns whether this call had anything to wake.
    remote.wakeScreensaver = [] {
      CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
      power.ResetScreenSaver();
      return power.WakeUpScreenSaverAndDPMS(false);
    };
    // Only restarts the idle count and wakes nothing; wakeScreensaver above is the slot for a
    // screen that is already dimmed or off.
    remote.resetIdleTimer = [] { CApplicationPowerHandling::GetInstance().ResetIdleTimer(); };
    // The four queries ask the power manager at the moment of the call and keep no copy, so a
    // handler sees the present ability of the system.
    remote.canShutdown = [] { return CPowerManager::GetInstance().CanPowerdown(); };
    remote.canSuspend = [] { return CPowerManager::GetInstance().CanSuspend(); };
    remote.canHibernate = [] { return CPowerManager::GetInstance().CanHibernate(); };
    remote.canReboot = [] { return CPowerManager::GetInstance().CanReboot(); };
  });
}

// Settings, System, Profiles and Textures: the settings tree and values,
// power and the tray, the user profiles, the texture cache.
void RegisterSettingsAndSystemMethods()
{
  using namespace JSONRPC;
  // Each row pairs the public method name with its handler, and the name must match the method
  // table letter for letter. The array is needed only for the loop below; the names are string
  // literals, so their text outlives it.
  const std::pair<const char*, MethodHandler> rows[] = {
      {"Settings.GetSections", &SettingsMethods::GetSections},
      {"Settings.GetCategories", &SettingsMethods::GetCategories},
      {"Settings.GetSettings", &SettingsMethods::GetSettings},
      {"Settings.GetSettingValue", &SettingsMethods::GetSettingValue},
      {"Settings.SetSettingValue", &SettingsMethods::SetSettingValue},
      {"Settings.ResetSettingValue", &SettingsMethods::ResetSettingValue},
      {"System.GetProperties", &SystemMethods::GetProperties},
      {"System.EjectOpticalDrive", &SystemMethods::EjectOpticalDrive},
      {"System.Shutdown", &SystemMethods::Shutdown},
      {"System.Suspend", &SystemMethods::Suspend},
      {"System.Hibernate", &SystemMethods::Hibernate},
      {"System.Reboot", &SystemMethods::Reboot},
      {"Profiles.GetProfiles", &ProfilesMethods::GetProfiles},
      {"Profiles.GetCurrentProfile", &ProfilesMethods::GetCurrentProfile},
      {"Profiles.LoadProfile", &ProfilesMethods::LoadProfile},
      {"Textures.GetTextures", &TexturesMethods::GetTextures},
      {"Textures.RemoveTexture", &TexturesMethods::RemoveTexture},
  };
  for (const auto& [name, handler] : rows)
    CMethodHandlerMap::Register(name, handler);
}

} // namespace

// Connects the JSON-RPC side with the application in one call: first the services the handlers
// read, then the handlers themselves. The order means that a method which can be reached by name
// already finds its slots filled.
void WireJsonRpcMethods()
{
  using namespace JSONRPC;
  WireRemoteControl();
  WirePlayerMethods();
  // One row binds one method, so a new method of these namespaces needs a row here. The four
  // VideoLibrary removals for movies, shows, episodes and music videos share RemoveVideo, which
  // has to find the kind of item from what it is called with. Every PVR row wraps its handler in
  // SayingWhyNotStarted; the wrapper takes the handler as a template argument, so each row gets
  // its own function that fits the same column. A new PVR row should be wrapped likewise to answer
  // like its neighbours.
  const std::pair<const char*, MethodHandler> rows[] = {
      {"Files.GetSources", &FilesMethods::GetSources},
      {"Files.GetDirectory", &FilesMethods::GetDirectory},
      {"Files.GetFileDetails", &FilesMethods::GetFileDetails},
      {"Files.PrepareDownload", &FilesMethods::PrepareDownload},
      {"Files.Download", &FilesMethods::Download},
      {"Favourites.GetFavourites", &FavouritesMethods::GetFavourites},
      {"Favourites.AddFavourite", &FavouritesMethods::AddFavourite},
      // The screen and the remote: GUI, Input, Application, VRIN.
      {"GUI.GetProperties", &GUIMethods::GetProperties},
      {"GUI.ActivateWindow", &GUIMethods::ActivateWindow},
      {"GUI.ShowNotification", &GUIMethods::ShowNotification},
      {"GUI.SetFullscreen", &GUIMethods::SetFullscreen},
      {"GUI.SetStereoscopicMode", &GUIMethods::SetStereoscopicMode},
      {"GUI.GetStereoscopicModes", &GUIMethods::GetStereoscopicModes},
      {"Input.SendText", &InputMethods::SendText},
      {"Input.ExecuteAction", &InputMethods::ExecuteAction},
      {"Input.Left", &InputMethods::Left},
      {"Input.Right", &InputMethods::Right},
      {"Input.Down", &InputMethods::Down},
      {"Input.Up", &InputMethods::Up},
      {"Input.Select", &InputMethods::Select},
      {"Input.Back", &InputMethods::Back},
      {"Input.ContextMenu", &InputMethods::ContextMenu},
      {"Input.Info", &InputMethods::Info},
      {"Input.Home", &InputMethods::Home},
      {"Input.ShowCodec", &InputMethods::ShowCodec},
      {"Input.ShowOSD", &InputMethods::ShowOSD},
      {"Application.GetProperties", &ApplicationMethods::GetProperties},
      {"Application.SetVolume", &ApplicationMethods::SetVolume},
      {"Application.SetMute", &ApplicationMethods::SetMute},
      {"Application.Quit", &ApplicationMethods::Quit},
      {"VRIN.GetInfoLabels", &CVRINMethods::GetInfoLabels},
      {"VRIN.GetInfoBooleans", &CVRINMethods::GetInfoBooleans},
      // Player and Playlist.
      {"Player.GetActivePlayers", &PlayerMethods::GetActivePlayers},
      {"Player.GetPlayers", &PlayerMethods::GetPlayers},
      {"Player.GetProperties", &PlayerMethods::GetProperties},
      {"Player.GetItem", &PlayerMethods::GetItem},
      {"Player.Open", &PlayerMethods::Open},
      {"Player.PlayPause", &PlayerMethods::PlayPause},
      {"Player.Stop", &PlayerMethods::Stop},
      {"Player.SetSpeed", &PlayerMethods::SetSpeed},
      {"Player.Seek", &PlayerMethods::Seek},
      {"Player.Move", &PlayerMethods::Move},
      {"Player.Zoom", &PlayerMethods::Zoom},
      {"Player.Rotate", &PlayerMethods::Rotate},
      {"Player.GoTo", &PlayerMethods::GoTo},
      {"Player.SetShuffle", &PlayerMethods::SetShuffle},
      {"Player.SetRepeat", &PlayerMethods::SetRepeat},
      {"Player.SetPartymode", &PlayerMethods::SetPartymode},
      {"Player.SetAudioStream", &PlayerMethods::SetAudioStream},
      {"Player.SetSubtitle", &PlayerMethods::SetSubtitle},
      {"Playlist.GetPlaylists", &PlaylistMethods::GetPlaylists},
      {"Playlist.GetProperties", &PlaylistMethods::GetProperties},
      {"Playlist.GetItems", &PlaylistMethods::GetItems},
      {"Playlist.Add", &PlaylistMethods::Add},
      {"Playlist.Insert", &PlaylistMethods::Insert},
      {"Playlist.Remove", &PlaylistMethods::Remove},
      {"Playlist.Clear", &PlaylistMethods::Clear},
      {"Playlist.Swap", &PlaylistMethods::Swap},
      // AudioLibrary: the music database's records, edits and jobs.
      {"AudioLibrary.GetArtists", &AudioLibraryMethods::GetArtists},
      {"AudioLibrary.GetArtistDetails", &AudioLibraryMethods::GetArtistDetails},
      {"AudioLibrary.GetAlbums", &AudioLibraryMethods::GetAlbums},
      {"AudioLibrary.GetAlbumDetails", &AudioLibraryMethods::GetAlbumDetails},
      {"AudioLibrary.GetSongs", &AudioLibraryMethods::GetSongs},
      {"AudioLibrary.GetSongDetails", &AudioLibraryMethods::GetSongDetails},
      {"AudioLibrary.GetRecentlyAddedAlbums", &AudioLibraryMethods::GetRecentlyAddedAlbums},
      {"AudioLibrary.GetRecentlyAddedSongs", &AudioLibraryMethods::GetRecentlyAddedSongs},
      {"AudioLibrary.GetRecentlyPlayedAlbums", &AudioLibraryMethods::GetRecentlyPlayedAlbums},
      {"AudioLibrary.GetRecentlyPlayedSongs", &AudioLibraryMethods::GetRecentlyPlayedSongs},
      {"AudioLibrary.GetGenres", &AudioLibraryMethods::GetGenres},
      {"AudioLibrary.SetArtistDetails", &AudioLibraryMethods::SetArtistDetails},
      {"AudioLibrary.SetAlbumDetails", &AudioLibraryMethods::SetAlbumDetails},
      {"AudioLibrary.SetSongDetails", &AudioLibraryMethods::SetSongDetails},
      {"AudioLibrary.Scan", &AudioLibraryMethods::Scan},
      {"AudioLibrary.Export", &AudioLibraryMethods::Export},
      {"AudioLibrary.Clean", &AudioLibraryMethods::Clean},
      // VideoLibrary: the video database's items, edits and jobs.
      {"VideoLibrary.GetMovies", &VideoLibraryMethods::GetMovies},
      {"VideoLibrary.GetMovieDetails", &VideoLibraryMethods::GetMovieDetails},
      {"VideoLibrary.GetMovieSets", &VideoLibraryMethods::GetMovieSets},
      {"VideoLibrary.GetMovieSetDetails", &VideoLibraryMethods::GetMovieSetDetails},
      {"VideoLibrary.GetTVShows", &VideoLibraryMethods::GetTVShows},
      {"VideoLibrary.GetTVShowDetails", &VideoLibraryMethods::GetTVShowDetails},
      {"VideoLibrary.GetSeasons", &VideoLibraryMethods::GetSeasons},
      {"VideoLibrary.GetSeasonDetails", &VideoLibraryMethods::GetSeasonDetails},
      {"VideoLibrary.GetEpisodes", &VideoLibraryMethods::GetEpisodes},
      {"VideoLibrary.GetEpisodeDetails", &VideoLibraryMethods::GetEpisodeDetails},
      {"VideoLibrary.GetMusicVideos", &VideoLibraryMethods::GetMusicVideos},
      {"VideoLibrary.GetMusicVideoDetails", &VideoLibraryMethods::GetMusicVideoDetails},
      {"VideoLibrary.GetRecentlyAddedMovies", &VideoLibraryMethods::GetRecentlyAddedMovies},
      {"VideoLibrary.GetRecentlyAddedEpisodes", &VideoLibraryMethods::GetRecentlyAddedEpisodes},
      {"VideoLibrary.GetRecentlyAddedMusicVideos",
       &VideoLibraryMethods::GetRecentlyAddedMusicVideos},
      {"VideoLibrary.GetGenres", &VideoLibraryMethods::GetGenres},
      {"VideoLibrary.SetMovieDetails", &VideoLibraryMethods::SetMovieDetails},
      {"VideoLibrary.SetMovieSetDetails", &VideoLibraryMethods::SetMovieSetDetails},
      {"VideoLibrary.SetTVShowDetails", &VideoLibraryMethods::SetTVShowDetails},
      {"VideoLibrary.SetSeasonDetails", &VideoLibraryMethods::SetSeasonDetails},
      {"VideoLibrary.SetEpisodeDetails", &VideoLibraryMethods::SetEpisodeDetails},
      {"VideoLibrary.SetMusicVideoDetails", &VideoLibraryMethods::SetMusicVideoDetails},
      {"VideoLibrary.RefreshMovie", &VideoLibraryMethods::RefreshMovie},
      {"VideoLibrary.RefreshTVShow", &VideoLibraryMethods::RefreshTVShow},
      {"VideoLibrary.RefreshEpisode", &VideoLibraryMethods::RefreshEpisode},
      {"VideoLibrary.RefreshMusicVideo", &VideoLibraryMethods::RefreshMusicVideo},
      {"VideoLibrary.RemoveMovie", &VideoLibraryMethods::RemoveVideo},
      {"VideoLibrary.RemoveTVShow", &VideoLibraryMethods::RemoveVideo},
      {"VideoLibrary.RemoveEpisode", &VideoLibraryMethods::RemoveVideo},
      {"VideoLibrary.RemoveMusicVideo", &VideoLibraryMethods::RemoveVideo},
      {"VideoLibrary.Scan", &VideoLibraryMethods::Scan},
      {"VideoLibrary.Export", &VideoLibraryMethods::Export},
      {"VideoLibrary.Clean", &VideoLibraryMethods::Clean},
      // Addons and PVR: the add-on manager and live TV.
      {"Addons.GetAddons", &AddonsMethods::GetAddons},
      {"Addons.GetAddonDetails", &AddonsMethods::GetAddonDetails},
      {"Addons.SetAddonEnabled", &AddonsMethods::SetAddonEnabled},
      {"Addons.ExecuteAddon", &AddonsMethods::ExecuteAddon},
      {"PVR.GetProperties", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetProperties>},
      {"PVR.GetChannelGroups", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetChannelGroups>},
      {"PVR.GetChannelGroupDetails",
       &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetChannelGroupDetails>},
      {"PVR.GetChannels", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetChannels>},
      {"PVR.GetChannelDetails", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetChannelDetails>},
      {"PVR.GetBroadcasts", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetBroadcasts>},
      {"PVR.GetBroadcastDetails",
       &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetBroadcastDetails>},
      {"PVR.GetTimers", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetTimers>},
      {"PVR.GetTimerDetails", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetTimerDetails>},
      {"PVR.GetRecordings", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetRecordings>},
      {"PVR.GetRecordingDetails",
       &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::GetRecordingDetails>},
      {"PVR.Record", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::Record>},
      {"PVR.Scan", &CPVRMethods::SayingWhyNotStarted<&CPVRMethods::Scan>},
  };
  // Registration goes row by row in table order, and the names in this table are all different, so
  // no row here replaces another.
  for (const auto& [name, handler] : rows)
    CMethodHandlerMap::Register(name, handler);
  // The settings, system, profile and texture methods sit in a table of their own; without this
  // call their names would have no handler bound from here.
  RegisterSettingsAndSystemMethods();
}
