/*
 * Registers the music library with services that other modules call through, so that they can
 * create it, parse its paths or fetch a song without including its classes.
 */
#include "music/database/MusicDatabaseWiring.h"

#include "database/DatabaseServices.h"
#include "items/MusicDbUrlServices.h"
#include "music/Song.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDbPath.h"
#include "music/tags/LibrarySongServices.h"

#include <memory>

void WireMusicDatabase()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createMusicDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CMusicDatabase>();
    };
  });
  CServiceStore<MusicDbUrlServices>::Update([](MusicDbUrlServices& urls) {
    urls.parsePath = [](const std::string& path, MusicDbPathInfo& info) {
      return ParseMusicDbPath(path, info);
    };
  });
  CServiceStore<LibrarySongServices>::Update([](LibrarySongServices& songs) {
    // Each call opens a connection of its own and closes it again. False stands both for a library
    // that cannot be opened and for a song that is not found.
    songs.getSong = [](int idSong, CSong& song) {
      CMusicDatabase db;
      if (!db.Open())
        return false;
      const bool found = db.GetSong(idSong, song);
      db.Close();
      return found;
    };
  });
  XFILE::CMusicDatabaseDirectory::Register();
}
