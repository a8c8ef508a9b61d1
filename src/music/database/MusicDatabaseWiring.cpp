#include "music/database/MusicDatabaseWiring.h"

#include "database/DatabaseServices.h"
#include "music/database/MusicDatabase.h"

#include <memory>

void WireMusicDatabase()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createMusicDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CMusicDatabase>();
    };
  });
}
