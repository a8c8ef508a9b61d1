// The add-on browser's GetDirectory of a repository's plug-ins: 2,000 offered
// add-ons in the add-on database (a tenth in foreign languages, one in
// twenty broken), both filters on and the install progress put on every
// item; against CDirectory::GetDirectory of the same addons:// path on the
// same database in the same run, through the program's wiring. The listing
// and its items are the same; the difference is the window's filtering,
// view state and item updates (goal: at most 1.3 times the listing).

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/windows/GUIWindowAddonBrowser.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseServices.h"
#include "filesystem/Directory.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/TempFolder.h"

#include "BenchMain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace
{

// Together with IsForeign and IsBroken this fixes what the listings must hold: 2,000 add-ons from
// the directory and 1,700 from the window.
constexpr int Offered = 2000;
// Pairs of listings timed in one pass of the benchmark loop; the per-listing figures divide by it.
constexpr int Listings = 5;
constexpr const char* Repository = "repository.bench";
// The host must be the same id as Repository, because the offers are stored under that id.
constexpr const char* Path = "addons://repository.bench/vrin.python.pluginsource/";

// True for 3, 13, 23 and so on: 200 of the 2,000.
bool IsForeign(int i)
{
  return i % 10 == 3;
}

// True for 7, 27, 47 and so on: 100 of the 2,000. Such a number ends in 7 and a foreign one in 3,
// so no add-on is both and the two filters take out separate items.
bool IsBroken(int i)
{
  return i % 20 == 7;
}

// The window with its listing step open to the benchmark.
class CBenchAddonBrowser : public CGUIWindowAddonBrowser
{
public:
  using CGUIWindowAddonBrowser::GetDirectory;
};

// The special roots, the shipped settings with both filters on, the
// repository installed in the user's add-on folder and its offers in the
// add-on database.
struct CFixture
{
  // Declared first, so it is destroyed last, after the destructor's body has shut down the
  // managers that use files inside it.
  testsupport::CTempFolder folder{"pemtar-addonbrowserbench"};
  // Set by the constructor's last step. An early return leaves it false, and the benchmark then
  // skips itself.
  bool ok = false;

  CFixture()
  {
    // vrin/system has to exist before the settings link is made in it. No settings folder is
    // created there, since the link takes that name.
    for (const char* dir :
         {"vrin/system", "vrin/addons", "master", "profile", "home/addons", "temp", "db"})
      std::filesystem::create_directories(folder.Path(dir));
    XFILE::RegisterBuiltinProtocols();
    WireServices();
    XFILE::CAddonsDirectory::Register();
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("master") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetHomePath(folder.Path("home") + "/");
    CSpecialPaths::SetTempPath(folder.Path("temp") + "/");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              folder.Path("vrin/system/settings"));
    CSettings::SetComponents({});
    if (!CSettings::Get().Initialize())
      return;
    CSettings::Get().SetLoaded();
    CAdvancedSettings::GetInstance().Initialize();
    CSettings::Get().SetBool(CSettings::SETTING_GENERAL_ADDONFOREIGNFILTER, true);
    CSettings::Get().SetBool(CSettings::SETTING_GENERAL_ADDONBROKENFILTER, true);

    const std::string databases = folder.Path("db") + "/";
    // The function holds its own copy of the path, as it stays in the service store after this
    // constructor has returned. It is installed before the database manager starts.
    CServiceStore<DatabaseServices>::Update([databases](DatabaseServices& services) {
      services.getDatabaseFolder = [databases] { return databases; };
    });
    CDatabaseManager::GetInstance().Initialize(true);

    // The repository's descriptor has to be on disk before the add-on manager's Init below, so
    // that the repository counts as installed.
    std::filesystem::create_directories(folder.Path("home/addons/") + Repository);
    testsupport::WriteFile(
        folder.Path("home/addons/") + Repository + "/addon.xml",
        std::string("<addon id=\"") + Repository +
            "\" name=\"Bench repository\" version=\"1.0.0\" provider-name=\"Bench\">"
            "<extension point=\"vrin.addon.repository\"><dir><info>http://127.0.0.1/addons.xml"
            "</info><checksum>http://127.0.0.1/addons.xml.md5</checksum><datadir>"
            "http://127.0.0.1/data</datadir></dir></extension>"
            "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
            "</addon>");
    if (!ADDON::CAddonMgr::GetInstance().Init())
      return;

    ADDON::VECADDONS offers;
    for (int i = 0; i < Offered; ++i)
    {
      const std::string n = std::to_string(i);
      ADDON::AddonProps props("plugin.video.bench" + n, ADDON::ADDON_PLUGIN, "1.0." + n, "1.0.0");
      props.name = "Bench plug-in " + n;
      props.summary = "What plug-in " + n + " plays";
      props.description = "A longer description of what plug-in " + n + " does";
      props.author = "Author " + n;
      props.path = "http://127.0.0.1/plugin.video.bench" + n + ".zip";
      props.icon = "icon.png";
      // Add-on 3 gets "fr de" and add-on 4 gets "en"; this entry is what makes an offer foreign.
      props.extrainfo = {{"language", IsForeign(i) ? "fr de" : "en"}, {"provides", "video"}};
      props.dependencies = {{"vrin.python", {ADDON::AddonVersion("2.1.0"), false}}};
      offers.push_back(ADDON::CAddonMgr::GetInstance().AddonFromProps(props));
    }
    CAddonDatabase database;
    // Zero or less counts as a failed store. The broken marks come afterwards and are set by
    // add-on id, the first on plugin.video.bench7.
    if (!database.Open() ||
        database.AddRepository(Repository, offers, "sum", ADDON::AddonVersion("1.0.0")) <= 0)
      return;
    for (int i = 0; i < Offered; ++i)
    {
      if (IsBroken(i) &&
          !database.SetBrokenReason("plugin.video.bench" + std::to_string(i), "It does not start"))
        return;
    }
    ok = true;
  }

  ~CFixture()
  {
    // The managers stop in the reverse of the order in which the constructor starts them. This
    // also runs after an early return there, because the object is complete by then.
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    CSettings::Get().Uninitialize();
  }
};

int Kept()
{
  // The conditional binds more loosely than ||, so an add-on counts when it is neither foreign nor
  // broken: 2,000 - 200 - 100 = 1,700.
  int kept = 0;
  for (int i = 0; i < Offered; ++i)
    kept += IsForeign(i) || IsBroken(i) ? 0 : 1;
  return kept;
}

// The add-ons among the items: the window may put the parent folder first.
int AddonItems(const CFileItemList& items)
{
  int count = 0;
  for (int i = 0; i < items.Size(); ++i)
    count += items[i]->GetProperty("Addon.ID").empty() ? 0 : 1;
  return count;
}

// Handed from the benchmark to the summary in main; it stays 0 if the benchmark is skipped.
double g_ratio = 0;

void BM_BrowserGetDirectoryVersusListing(benchmark::State& state)
{
  // Logging goes off before the fixture is built, so that log output adds to neither of the two
  // times.
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  const CFixture fixture;
  if (!fixture.ok)
  {
    state.SkipWithError("the repository could not be set up");
    return;
  }
  // GetDirectory is made public by the using-declaration and not overridden, so the timed code is
  // the window's own.
  CBenchAddonBrowser window;
  {
    // One untimed listing of each kind proves that the filters work before their cost is measured:
    // 2,000 add-ons listed and 1,700 shown. It also keeps first-time work of either path out of
    // the sums.
    CFileItemList listed;
    CFileItemList shown;
    if (!XFILE::CDirectory::GetDirectory(Path, listed, "", 0) || AddonItems(listed) != Offered ||
        !window.GetDirectory(Path, shown) || AddonItems(shown) != Kept())
    {
      state.SkipWithError("the listings are not the repository's");
      return;
    }
    state.counters["listed"] = AddonItems(listed);
    state.counters["shown"] = AddonItems(shown);
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration windowTime{};
  Clock::duration listingTime{};
  for (auto _ : state)
  {
    // Alternated, so that both see the same machine load.
    for (int i = 0; i < Listings; ++i)
    {
      // Fresh lists for each pair, so neither call meets items left by an earlier one. They are
      // freed after the last clock reading, outside both sums.
      CFileItemList listed;
      CFileItemList shown;
      const auto start = Clock::now();
      XFILE::CDirectory::GetDirectory(Path, listed, "", 0);
      // One reading ends the listing and starts the window's turn, so nothing between the two goes
      // uncounted.
      const auto middle = Clock::now();
      window.GetDirectory(Path, shown);
      const auto end = Clock::now();
      listingTime += middle - start;
      windowTime += end - middle;
      benchmark::DoNotOptimize(listed.Size() + shown.Size());
    }
  }
  // A quotient of the summed times, so the clock's unit cancels out and a slow single listing
  // weighs no more than its length.
  g_ratio = double(windowTime.count()) / double(listingTime.count());
  state.counters["ratio"] = g_ratio;
  // 3 iterations of 5 pairs make 15 listings of each kind; a windowTime of 1,500 ms would give
  // window_ms = 100.
  const double listings = double(state.iterations()) * Listings;
  state.counters["window_ms"] = std::chrono::duration<double, std::milli>(windowTime).count() /
                                listings;
  state.counters["listing_ms"] = std::chrono::duration<double, std::milli>(listingTime).count() /
                                 listings;
}
BENCHMARK(BM_BrowserGetDirectoryVersusListing)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  // The lambda captures nothing and reads g_ratio when it is called, not when it is passed in.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("The browser's GetDirectory of %d offered add-ons: %.2f x the listing "
                "(goal <= 1.3)\n",
                Offered, g_ratio);
  });
}
