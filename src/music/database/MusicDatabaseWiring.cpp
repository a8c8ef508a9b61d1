#include "music/database/MusicDatabaseWiring.h"

#include "database/DatabaseServices.h"
#include "items/MusicDbUrlServices.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/database/MusicDbPath.h"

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
  XFILE::CMusicDatabaseDirectory::Register();
}
