// 50 switches between two profiles with their own databases through
// CProfilesManager::LoadProfile, against the same work done by the landed
// calls directly (the settings unloaded and loaded from the profile's file,
// the database manager initialised, the key maps loaded), in the same run.
// Prints both times per switch and the ratio (goal <= 1.2).

#include "database/DatabaseManager.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "input/ButtonTranslator.h"
#include "profiles/ProfilesManager.h"
#include "profiles/ProfilesWiring.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/database/VideoDatabaseWiring.h"

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace
{
// The count is even, so a run that alternates by i % 2 ends on profile 2, the one SetUp loaded
// last. The next run's first switch, to profile 1, is then a real change.
constexpr int Switches = 50;
namespace fs = std::filesystem;

// Builds a throwaway installation under root, with its program folder, master profile and two
// profile folders, then loads both profiles once. False means a load failed and nothing may be
// timed.
bool SetUp(const testsupport::CTempFolder& root)
{
  std::error_code error;
  fs::create_directories(root / "vrin/system", error);
  fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                               root / "vrin/system/settings", error);
  fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "keymaps", root / "vrin/system/keymaps",
                               error);
  for (const char* folder : {"master/profiles/one", "master/profiles/two"})
    fs::create_directories(root / folder, error);
  CSpecialPaths::SetVrinPath(root.Path("vrin") + "/");
  CSpecialPaths::SetMasterProfilePath(root.Path("master") + "/");
  // The ids follow the order of the entries, and the benchmark passes 1 and 2 to LoadProfile. The
  // directories must match the folders created above, which DirectSwitch is also given.
  root.Write("master/profiles.xml",
             "<profiles><profile><id>0</id><name>Master user</name>"
             "<directory>special://masterprofile/</directory></profile>"
             "<profile><id>1</id><name>One</name><directory>profiles/one/</directory></profile>"
             "<profile><id>2</id><name>Two</name><directory>profiles/two/</directory></profile>"
             "</profiles>");

  testsupport::WireVfs();
  WireProfiles();
  WireVideoDatabase();
  // The settings are handed the profiles manager before they are initialised and loaded.
  SettingsComponents components;
  components.profilesManager = &CProfilesManager::GetInstance();
  CSettings::SetComponents(components);
  CSettings& settings = CSettings::Get();
  // The order matters and the first failure stops the chain: the profile list, then Initialize,
  // then the stored values.
  if (!CProfilesManager::GetInstance().Load() || !settings.Initialize() || !settings.Load())
    return false;
  settings.SetLoaded();
  // Each profile's files and databases exist before anything is timed.
  return CProfilesManager::GetInstance().LoadProfile(1) &&
         CProfilesManager::GetInstance().LoadProfile(2);
}

// What a switch needs of the landed calls, without the manager.
bool DirectSwitch(const std::string& folder)
{
  CSettings& settings = CSettings::Get();
  settings.Unload();
  CSpecialPaths::SetProfilePath(folder);
  if (!settings.Load("special://profile/guisettings.xml"))
    return false;
  settings.SetLoaded();
  CDatabaseManager::GetInstance().Initialize();
  return CButtonTranslator::GetInstance().Load();
}

// Each iteration times 50 switches through the manager and then 50 direct ones. The two durations
// are summed by hand, because the benchmark's own clock covers both halves together.
void BM_ProfileSwitchVersusDirectCalls(benchmark::State& state)
{
  const testsupport::CTempFolder root("pemtar-profileswitch");
  if (!SetUp(root))
  {
    state.SkipWithError("the profiles could not be set up");
    return;
  }
  CProfilesManager& manager = CProfilesManager::GetInstance();
  // Index 0 is profile one, so folders[i % 2] names the same profile as 1 + i % 2 in the manager's
  // half.
  const std::string folders[] = {root.Path("master/profiles/one") + "/",
                                 root.Path("master/profiles/two") + "/"};

  using Clock = std::chrono::steady_clock;
  Clock::duration managerTime{};
  Clock::duration directTime{};
  for (auto _ : state)
  {
    const auto start = Clock::now();
    for (int i = 0; i < Switches; ++i)
    {
      if (!manager.LoadProfile(1 + static_cast<size_t>(i % 2)))
        state.SkipWithError("a switch failed");
    }
    // One reading ends the manager's half and starts the direct one, so no time falls between
    // them.
    const auto middle = Clock::now();
    for (int i = 0; i < Switches; ++i)
    {
      if (!DirectSwitch(folders[i % 2]))
        state.SkipWithError("a direct switch failed");
    }
    const auto end = Clock::now();
    managerTime += middle - start;
    directTime += end - middle;
    // The manager's current profile is where the direct run left it.
    manager.SetCurrentProfileId(2);
  }
  // With 2 iterations this is 100 switches of each kind, so 500 ms in managerTime would be
  // reported as 5 ms a switch.
  const double switches = double(state.iterations()) * Switches;
  // The test avoids a division by zero when nothing was timed.
  state.counters["ratio"] = directTime.count()
                                ? double(managerTime.count()) / double(directTime.count())
                                : 0.0;
  state.counters["manager_ms"] = std::chrono::duration<double, std::milli>(managerTime).count() /
                                 switches;
  state.counters["direct_ms"] = std::chrono::duration<double, std::milli>(directTime).count() /
                                switches;
  CSettings::Get().Uninitialize();
  manager.Clear();
}
BENCHMARK(BM_ProfileSwitchVersusDirectCalls)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
