#include "video/database/VideoDatabaseWiring.h"

#include "database/DatabaseServices.h"
#include "video/database/VideoDatabase.h"

#include <memory>

void WireVideoDatabase()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createVideoDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CVideoDatabase>();
    };
  });
}
