#include "playlists/PlaylistsWiring.h"

#include "filesystem/library/LibraryServices.h"
#include "filesystem/util/SubtitleServices.h"
#include "items/FileItem.h"
#include "playlists/PlaylistLoaderFactory.h"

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
}
