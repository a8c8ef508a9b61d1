/*
 * Lets code in lower layers reach the playlist code through slots instead of its headers. The
 * subtitle and library slots both ask the loader factory about an item, and the media settings
 * slots pass repeat and shuffle changes on to the player. The player is looked up on each call,
 * not while the wiring runs.
 */
#include "playlists/PlaylistsWiring.h"

#include "filesystem/library/LibraryServices.h"
#include "filesystem/util/SubtitleServices.h"
#include "items/FileItem.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/MediaSettingsServices.h"

void WirePlaylists()
{
  CServiceStore<SubtitleServices>::Update([](SubtitleServices& subtitles) {
    subtitles.isPlaylist = [](const CFileItem& item) {
      return PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item);
    };
  });
  CServiceStore<LibraryServices>::Update([](LibraryServices& library) {
    library.isPlaylist = [](const CFileItem& item) {
      return PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item);
    };
  });
  // The play queue lives for the whole process.
  CServiceStore<MediaSettingsServices>::Update([](MediaSettingsServices& media) {
    // The slot carries the repeat mode as a plain int, so the caller has to pass the value of a
    // RepeatState.
    media.setPlaylistRepeat = [](int playlist, int repeat) {
      PLAYLIST::CPlayListPlayer::GetInstance().SetRepeat(
          playlist, static_cast<PLAYLIST::RepeatState>(repeat));
    };
    media.setPlaylistShuffle = [](int playlist, bool shuffle) {
      PLAYLIST::CPlayListPlayer::GetInstance().SetShuffle(playlist, shuffle);
    };
  });
}
