/*
 * Hooks the video database into the shared service stores: a factory that makes a new
 * CVideoDatabase on each call, a parser for its paths, and the directory's registration.
 * WireVideoDatabase has to run before other code asks for these.
 */
#include "video/database/VideoDatabaseWiring.h"

#include "database/DatabaseServices.h"
#include "items/VideoDbUrlServices.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDbPath.h"

#include <memory>

void WireVideoDatabase()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createVideoDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CVideoDatabase>();
    };
  });
  CServiceStore<VideoDbUrlServices>::Update([](VideoDbUrlServices& urls) {
    urls.parsePath = [](const std::string& path, VideoDbPathInfo& info) {
      return ParseVideoDbPath(path, info);
    };
  });
  XFILE::CVideoDatabaseDirectory::Register();
}
