// The program's one place of wiring: which subsystem answers each slot of
// the service tables that lower libraries call (core/ServiceStore.h). Tables
// are filled in layer order; a slot not named here keeps its empty behaviour
// until its subsystem exists. Tests install their own tables
// (testsupport/ScopedServices.h).

#include "application/ServiceWiring.h"

#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/StackDirectory.h"
#include "paths/PathServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettingsServices.h"

#include <mutex>
#include <optional>
#include <vector>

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

void WireDisplaySettings()
{
  // The window system answers from InitWindowSystem until it is destroyed.
  CServiceStore<DisplaySettingsServices>::Update([](DisplaySettingsServices& display) {
    display.canDoWindowed = [] {
      CWinSystemWin32* system = CWinSystemWin32::Registered();
      return system != nullptr && system->CanDoWindowed();
    };
    display.updateResolutions = [] {
      if (CWinSystemWin32* system = CWinSystemWin32::Registered())
        system->UpdateResolutions();
    };
    display.getNumScreens = [] {
      CWinSystemWin32* system = CWinSystemWin32::Registered();
      return system != nullptr ? system->GetNumScreens() : 0;
    };
    display.screenResolutions = [](int screen, float refreshRate) {
      std::optional<std::vector<DisplayScreenMode>> modes;
      if (CWinSystemWin32::Registered() != nullptr)
        modes = CWinSystemBase::ScreenResolutions(screen, refreshRate);
      return modes;
    };
    display.refreshRates = [](int screen, int width, int height, unsigned int flags) {
      if (CWinSystemWin32::Registered() == nullptr)
        return std::vector<DisplayRefreshRate>();
      return CWinSystemBase::RefreshRates(screen, width, height, flags);
    };
    display.defaultRefreshRate = [](int screen, const std::vector<DisplayRefreshRate>& rates) {
      std::optional<DisplayRefreshRate> rate;
      if (CWinSystemWin32::Registered() != nullptr)
        rate = CWinSystemBase::DefaultRefreshRate(screen, rates);
      return rate;
    };
  });
}

void WireSettings()
{
  WireDisplaySettings();
}

// ---- Layer 8: rendering ----

// ---- Layer 9: platform ----

// ---- Layer 10: GUI engine ----

// ---- Layer 11: GUI rendering ----

// ---- Layer 12: application ----

} // namespace

void WireServices()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WirePaths();
    WireSettings();
  });
}
