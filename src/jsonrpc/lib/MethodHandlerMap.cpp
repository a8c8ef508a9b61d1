/*
 * Keeps the process-wide table that pairs method names with their handlers. The table is made on
 * first use with the JSONRPC rows bound to CRpcCore, and Register fills the other rows later.
 * Look-ups walk the rows and compare names exactly, letter case included. One mutex guards the
 * rows, so registering and finding may happen on different threads; the handlers themselves are
 * called outside it.
 */
#include "jsonrpc/lib/MethodHandlerMap.h"

#include "jsonrpc/lib/RpcCore.h"

#include <array>
#include <mutex>

namespace JSONRPC
{
namespace
{

// The number of names must equal CMethodHandlerMap::Size. One name too many does not compile, but
// one too few leaves a null pointer at the end, which the Table constructor would then assign to a
// std::string. Change Size together with this list.
constexpr std::array<const char*, CMethodHandlerMap::Size> MethodNames{
    "JSONRPC.Introspect",
    "JSONRPC.Version",
    "JSONRPC.Permission",
    "JSONRPC.Ping",
    "JSONRPC.GetConfiguration",
    "JSONRPC.SetConfiguration",
    "JSONRPC.NotifyAll",
    "Player.GetActivePlayers",
    "Player.GetPlayers",
    "Player.GetProperties",
    "Player.GetItem",
    "Player.PlayPause",
    "Player.Stop",
    "Player.SetSpeed",
    "Player.Seek",
    "Player.Move",
    "Player.Zoom",
    "Player.Rotate",
    "Player.Open",
    "Player.GoTo",
    "Player.SetShuffle",
    "Player.SetRepeat",
    "Player.SetPartymode",
    "Player.SetAudioStream",
    "Player.SetSubtitle",
    "Playlist.GetPlaylists",
    "Playlist.GetProperties",
    "Playlist.GetItems",
    "Playlist.Add",
    "Playlist.Insert",
    "Playlist.Clear",
    "Playlist.Remove",
    "Playlist.Swap",
    "Files.GetSources",
    "Files.GetDirectory",
    "Files.GetFileDetails",
    "Files.PrepareDownload",
    "Files.Download",
    "AudioLibrary.GetArtists",
    "AudioLibrary.GetArtistDetails",
    "AudioLibrary.GetAlbums",
    "AudioLibrary.GetAlbumDetails",
    "AudioLibrary.GetSongs",
    "AudioLibrary.GetSongDetails",
    "AudioLibrary.GetRecentlyAddedAlbums",
    "AudioLibrary.GetRecentlyAddedSongs",
    "AudioLibrary.GetRecentlyPlayedAlbums",
    "AudioLibrary.GetRecentlyPlayedSongs",
    "AudioLibrary.GetGenres",
    "AudioLibrary.SetArtistDetails",
    "AudioLibrary.SetAlbumDetails",
    "AudioLibrary.SetSongDetails",
    "AudioLibrary.Scan",
    "AudioLibrary.Export",
    "AudioLibrary.Clean",
    "VideoLibrary.GetGenres",
    "VideoLibrary.GetMovies",
    "VideoLibrary.GetMovieDetails",
    "VideoLibrary.GetMovieSets",
    "VideoLibrary.GetMovieSetDetails",
    "VideoLibrary.GetTVShows",
    "VideoLibrary.GetTVShowDetails",
    "VideoLibrary.GetSeasons",
    "VideoLibrary.GetSeasonDetails",
    "VideoLibrary.GetEpisodes",
    "VideoLibrary.GetEpisodeDetails",
    "VideoLibrary.GetMusicVideos",
    "VideoLibrary.GetMusicVideoDetails",
    "VideoLibrary.GetRecentlyAddedMovies",
    "VideoLibrary.GetRecentlyAddedEpisodes",
    "VideoLibrary.GetRecentlyAddedMusicVideos",
    "VideoLibrary.SetMovieDetails",
    "VideoLibrary.SetMovieSetDetails",
    "VideoLibrary.SetTVShowDetails",
    "VideoLibrary.SetSeasonDetails",
    "VideoLibrary.SetEpisodeDetails",
    "VideoLibrary.SetMusicVideoDetails",
    "VideoLibrary.RefreshMovie",
    "VideoLibrary.RefreshTVShow",
    "VideoLibrary.RefreshEpisode",
    "VideoLibrary.RefreshMusicVideo",
    "VideoLibrary.RemoveMovie",
    "VideoLibrary.RemoveTVShow",
    "VideoLibrary.RemoveEpisode",
    "VideoLibrary.RemoveMusicVideo",
    "VideoLibrary.Scan",
    "VideoLibrary.Export",
    "VideoLibrary.Clean",
    "Addons.GetAddons",
    "Addons.GetAddonDetails",
    "Addons.SetAddonEnabled",
    "Addons.ExecuteAddon",
    "GUI.GetProperties",
    "GUI.ActivateWindow",
    "GUI.ShowNotification",
    "GUI.SetFullscreen",
    "GUI.SetStereoscopicMode",
    "GUI.GetStereoscopicModes",
    "PVR.GetProperties",
    "PVR.GetChannelGroups",
    "PVR.GetChannelGroupDetails",
    "PVR.GetChannels",
    "PVR.GetChannelDetails",
    "PVR.GetBroadcasts",
    "PVR.GetBroadcastDetails",
    "PVR.GetTimers",
    "PVR.GetTimerDetails",
    "PVR.GetRecordings",
    "PVR.GetRecordingDetails",
    "PVR.Record",
    "PVR.Scan",
    "Profiles.GetProfiles",
    "Profiles.GetCurrentProfile",
    "Profiles.LoadProfile",
    "System.GetProperties",
    "System.EjectOpticalDrive",
    "System.Shutdown",
    "System.Suspend",
    "System.Hibernate",
    "System.Reboot",
    "Input.SendText",
    "Input.ExecuteAction",
    "Input.Left",
    "Input.Right",
    "Input.Down",
    "Input.Up",
    "Input.Select",
    "Input.Back",
    "Input.ContextMenu",
    "Input.Info",
    "Input.Home",
    "Input.ShowCodec",
    "Input.ShowOSD",
    "Application.GetProperties",
    "Application.SetVolume",
    "Application.SetMute",
    "Application.Quit",
    "Favourites.GetFavourites",
    "Favourites.AddFavourite",
    "Textures.GetTextures",
    "Textures.RemoveTexture",
    "Settings.GetSections",
    "Settings.GetCategories",
    "Settings.GetSettings",
    "Settings.GetSettingValue",
    "Settings.SetSettingValue",
    "Settings.ResetSettingValue",
    "VRIN.GetInfoLabels",
    "VRIN.GetInfoBooleans",
};

// The names are set once in the constructor; after that only the handlers change, under the mutex.
struct Table
{
  std::mutex mutex;
  std::array<MethodHandlerEntry, CMethodHandlerMap::Size> rows;

  // Runs while the static in TheTable is being made, so no other thread can reach the rows and no
  // lock is taken. It must not call Register or Find, which would enter TheTable again before the
  // table exists.
  Table()
  {
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i].name = MethodNames[i];
    // Bound by name and not by index, so the list of names can be reordered freely. A name here
    // without a matching row binds nothing and reports nothing, so the spelling must agree with
    // the list above.
    const std::pair<const char*, MethodHandler> own[] = {
        {"JSONRPC.Introspect", &CRpcCore::Introspect},
        {"JSONRPC.Version", &CRpcCore::Version},
        {"JSONRPC.Permission", &CRpcCore::Permission},
        {"JSONRPC.Ping", &CRpcCore::Ping},
        {"JSONRPC.GetConfiguration", &CRpcCore::GetConfiguration},
        {"JSONRPC.SetConfiguration", &CRpcCore::SetConfiguration},
        {"JSONRPC.NotifyAll", &CRpcCore::NotifyAll},
    };
    for (const auto& [name, handler] : own)
    {
      for (MethodHandlerEntry& row : rows)
      {
        if (row.name == name)
          row.method = handler;
      }
    }
  }
};

// A function's static is made by the first caller while other threads wait, so code that registers
// from another file's start-up finds the table ready whatever the order of initialization.
Table& TheTable()
{
  static Table table;
  return table;
}

} // namespace

// A second registration replaces the first, and a null handler empties the row again.
// "Player.Open" finds its row, while "player.open" returns false and changes nothing.
bool CMethodHandlerMap::Register(const std::string& name, MethodHandler handler)
{
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (MethodHandlerEntry& row : table.rows)
  {
    if (row.name == name)
    {
      row.method = handler;
      return true;
    }
  }
  return false;
}

// Expects the spelling of the table, not the lower-case name that CRpcCore gives to handlers. The
// pointer is copied out under the lock, so a later Register does not affect a caller that already
// has it.
MethodHandler CMethodHandlerMap::Find(const std::string& name)
{
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const MethodHandlerEntry& row : table.rows)
  {
    if (row.name == name)
      return row.method;
  }
  return nullptr;
}

// Copies all the rows under the lock, in the order of the name list. The caller can walk the copy
// without locking, but does not see handlers registered afterwards.
std::vector<MethodHandlerEntry> CMethodHandlerMap::Entries()
{
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  return {table.rows.begin(), table.rows.end()};
}

} // namespace JSONRPC
