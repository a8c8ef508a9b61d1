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
#include "gui/GraphicContextServices.h"
#include "paths/PathServices.h"
#include "platform/win32/Win32UtilServices.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "rendering/D3DResourceServices.h"
#include "settings/AdvancedSettings.h"

#include <mutex>

namespace
{

// ---- paths ----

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

// ---- messenger, list item ----

// ---- items ----

// ---- file system, protocols, file system utilities, job services ----

// ---- settings ----

// ---- database ----

// The database manager opens the databases registered so far: the add-on
// database alone during Create, every one during Initialize.
void WireDatabases()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.openAddonDatabase = [] { CDatabaseManager::GetInstance().Initialize(true); };
    table.openDatabases = [] { CDatabaseManager::GetInstance().Initialize(false); };
  });
}

// ---- rendering ----

void WireRendering()
{
  CServiceStore<D3DResourceServices>::Update([](D3DResourceServices& d3d) {
    d3d.getRenderSystem = []() -> CRenderSystemDX* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
  });
}

// ---- platform ----

void WirePlatform()
{
  CServiceStore<WinEventsServices>::Update([](WinEventsServices& events) {
    events.getRenderGUI = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      return app == nullptr || app->m_renderGUI.load();
    };
    events.setRenderGUI = [](bool render) {
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->SetRenderGUI(render);
    };
    events.setAppFocused = [](bool focused) {
      if (CApplication* app = CApplication::GetCreatedInstance())
        app->m_AppFocused = focused;
    };
  });
  CServiceStore<Win32UtilServices>::Update([](Win32UtilServices& util) {
    util.usePlatformDirectories = [] {
      const CApplication* app = CApplication::GetCreatedInstance();
      return app == nullptr || app->UsePlatformDirectories();
    };
  });
}

// ---- graphic context ----

void WireGui()
{
  CServiceStore<GraphicContextServices>::Update([](GraphicContextServices& context) {
    context.getRenderSystem = []() -> CRenderSystemBase* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
    context.getWinSystem = []() -> CWinSystemWin32* {
      return CWinSystemWin32DX::GetCreatedInstance();
    };
  });
}

// ---- GUI rendering ----

// ---- application ----

} // namespace

void WireServices()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WirePaths();
    WireDatabases();
    WireRendering();
    WirePlatform();
    WireGui();
  });
}
