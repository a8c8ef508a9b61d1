#include "playlists/smart/SmartPlaylistsWiring.h"

#include "filesystem/FileDirectoryServices.h"
#include "playlists/smart/SmartPlayList.h"

void WireSmartPlaylists()
{
  CServiceStore<FileDirectoryServices>::Update([](FileDirectoryServices& services) {
    services.smartPlaylistName = [](const std::string& path) {
      CSmartPlaylist playlist;
      return playlist.Load(path) ? playlist.GetName() : std::string();
    };
  });
}
