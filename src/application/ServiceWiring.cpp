// The program's one place of wiring: which subsystem answers each slot of
// the service tables that lower libraries call (core/ServiceStore.h). Tables
// are filled in layer order; a slot not named here keeps its empty behaviour
// until its subsystem exists. Tests install their own tables
// (testsupport/ScopedServices.h).

#include "application/ServiceWiring.h"

#include "application/Application.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "paths/PathServices.h"
#include "settings/AdvancedSettings.h"

#include <mutex>

namespace
{

// ---- Layer 1: paths ----

void WirePaths()
{
  CServiceStore<PathServices>::Update([](PathServices& paths) {
    paths.translatePath = [](const std::string& path) {
      return CSpecialPaths::TranslatePath(path);
    };
    paths.getFirstStackedFile = [](const std::string& path) {
      return XFILE::CStackDirectory::GetFirstStackedFile(path);
    };
    paths.getStackedFiles = [](const std::string& path, std::vector<std::string>& files) {
      return XFILE::CStackDirectory::GetPaths(path, files);
    };
    paths.getPictureExtensions = [] { return CAdvancedSettings::GetInstance().pictureExtensions; };
    paths.getMusicExtensions = [] { return CAdvancedSettings::GetInstance().GetMusicExtensions(); };
    paths.getVideoExtensions = [] { return CAdvancedSettings::GetInstance().videoExtensions; };
    paths.getSubtitleExtensions = [] {
      return CAdvancedSettings::GetInstance().subtitleExtensions;
    };
    paths.getPathSubstitutions = [] { return CAdvancedSettings::GetInstance().pathSubstitutions; };
  });
}

// ---- Layer 2: messenger, list item ----

// ---- Layer 3: items ----

// ---- Layer 4-6: file system, protocols, file system utilities, job services ----

// ---- Layer 7: settings ----

// ---- Layer 8: database ----

// ---- Layer 9: rendering ----

// ---- Layer 10: platform ----

// ---- Layer 11: GUI engine ----

// ---- Layer 12: GUI rendering ----

// ---- Layer 13: application ----

// The database manager opens the databases registered so far: the add-on
// database alone during Create, every one during Initialize.
void WireDatabases()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.openAddonDatabase = [] { CDatabaseManager::GetInstance().Initialize(true); };
    table.openDatabases = [] { CDatabaseManager::GetInstance().Initialize(false); };
  });
}

} // namespace

void WireServices()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WirePaths();
    WireDatabases();
  });
}
