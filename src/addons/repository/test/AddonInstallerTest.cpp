// The installer over a repository a private nginx serves: dependency trees,
// package files picked by the user, the package cache's bound, the windows'
// broadcasts and the install requests the program's wiring fills.
#include "addons/repository/AddonInstaller.h"

#include "RepositoryFixture.h"
#include "addons/repository/AddonEvents.h"
#include "core/TextUtils.h"
#include "database/test/SqliteTool.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "jobs/services/RssManagerServices.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MessageWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

using namespace ADDON;
using repotest::CRepositoryFixture;
using repotest::Offer;
namespace fs = std::filesystem;

namespace
{

// Each test gets a fresh repository fixture, while the installer, the add-on manager, the window
// manager and the settings are singletons shared by the whole process. Tests that publish offers
// do so before StartRepository and only then ask the installer for anything.
class AddonInstallerTest : public ::testing::Test
{
protected:
  // A fatal assertion in SetUp makes googletest skip the test body, so without a server a test
  // ends here instead of failing on every later step.
  void SetUp() override { ASSERT_TRUE(m_repo.ServerRunning()) << "nginx did not start"; }

  // Rows are read from this file with the sqlite3 tool, which checks what was really stored rather
  // than what the program's own database class reports.
  std::string Database() const { return m_repo.Folders().Root("profile") + "Database/Addons20.db"; }

  // Members are constructed in the order of declaration, so the fixture is complete before the
  // installer is fetched here.
  CRepositoryFixture m_repo;
  CAddonInstaller& m_installer = CAddonInstaller::GetInstance();
};

// Nothing is installed here: only VerifyDependencies is asked, and on failure it must name the
// dependency that stopped it together with the version that was required.
TEST_F(AddonInstallerTest, DependencyTrees)
{
  // Each of the two needs the other. The tree is expected to count as met, so the walk has to
  // notice that it has come back to an add-on it is already checking, or it would not end.
  m_repo.Publish(Offer{"plugin.cycle.a", "1.0.0", {{"script.cycle.b", "1.0.0"}}});
  m_repo.Publish(Offer{"script.cycle.b", "1.0.0", {{"plugin.cycle.a", "1.0.0"}}});
  // The same absent script is asked for with and without the optional mark: with it the tree is
  // met, without it plugin.needs.absent fails.
  m_repo.Publish(Offer{"plugin.optional", "1.0.0", {{"script.absent", "1.0.0;optional"}}});
  m_repo.Publish(Offer{"plugin.needs.absent", "1.0.0", {{"script.absent", "1.0.0"}}});
  // The reported version is the one asked for, 3.0.0, and not the 2.0.0 on offer.
  m_repo.Publish(Offer{"plugin.needs.newer", "1.0.0", {{"script.old", "3.0.0"}}});
  m_repo.Publish(Offer{"script.old", "2.0.0"});
  // The failure lies two levels down, and the pair must name script.absent, where the tree breaks,
  // rather than the direct dependency script.deep.
  m_repo.Publish(Offer{"plugin.needs.deep", "1.0.0", {{"script.deep", "1.0.0"}}});
  m_repo.Publish(Offer{"script.deep", "1.0.0", {{"script.absent", "1.0.0"}}});
  m_repo.Publish(Offer{"plugin.needs.disabled", "1.0.0", {{"script.disabled", "1.0.0"}}});
  m_repo.Folders().AddAddon("home", "script.disabled",
                            repotest::DescriptorOf(Offer{"script.disabled"}));
  // Being optional excuses a missing add-on, not an installed one that is too old: the home copy
  // is below 5.0.0, so this tree fails.
  m_repo.Publish(Offer{"plugin.optional.old", "1.0.0", {{"script.installed", "5.0.0;optional"}}});
  m_repo.Folders().AddAddon("home", "script.installed",
                            repotest::DescriptorOf(Offer{"script.installed"}));
  ASSERT_TRUE(m_repo.StartRepository());
  // The installed script is not too old for plugin.needs.disabled, so it is the disabling that
  // makes that case fail.
  ASSERT_TRUE(CAddonMgr::GetInstance().DisableAddon("script.disabled"));

  struct Case
  {
    const char* id;
    bool met;
    // Stays a pair of empty strings for trees that are met, which also checks that success leaves
    // the caller's pair untouched.
    std::pair<std::string, std::string> failed;
  } cases[] = {
      {"plugin.cycle.a", true, {}},
      {"plugin.optional", true, {}},
      {"plugin.needs.absent", false, {"script.absent", "1.0.0"}},
      {"plugin.needs.newer", false, {"script.old", "3.0.0"}},
      {"plugin.needs.deep", false, {"script.absent", "1.0.0"}},
      {"plugin.needs.disabled", false, {"script.disabled", "1.0.0"}},
      {"plugin.optional.old", false, {"script.installed", "5.0.0"}},
  };
  for (const Case& c : cases)
  {
    AddonPtr addon;
    std::string hash;
    // The add-on under test is the repository's offer, not an installed copy. The hash is filled
    // along with it and not needed here.
    ASSERT_TRUE(m_repo.Offered(c.id, addon, hash)) << c.id;
    std::pair<std::string, std::string> failed;
    EXPECT_EQ(c.met, m_installer.VerifyDependencies(addon, failed)) << c.id;
    EXPECT_EQ(c.failed, failed) << c.id;
  }
  // No add-on means no dependencies to miss, so null counts as met.
  EXPECT_TRUE(m_installer.VerifyDependencies(nullptr));
}

// An archive is accepted when it holds exactly one top folder, with a descriptor in it, named
// after the add-on's id. The refused cases each break one part of that.
TEST_F(AddonInstallerTest, PackageFilesPickedByTheUser)
{
  ASSERT_TRUE(m_repo.StartRepository());
  const fs::path good = m_repo.WriteAddonFolder(Offer{"plugin.local.zip"});
  // Used twice: as the surplus second folder, and under the name plugin.renamed as a root that
  // differs from the id in its descriptor.
  const fs::path other = m_repo.WriteAddonFolder(Offer{"plugin.local.other"});
  const fs::path descriptorless = m_repo.Served("descriptorless");
  testsupport::WriteFile(descriptorless / "default.py", "#");
  struct Case
  {
    const char* name;
    // Each entry reads kind, name inside the archive, source, separated by bars. For a tree the
    // source is a folder on disk, for text it is the content itself.
    std::vector<std::string> members;
    bool installed;
  } cases[] = {
      {"single folder", {"tree|plugin.local.zip|" + good.string()}, true},
      {"two folders",
       {"tree|plugin.local.zip|" + good.string(), "tree|plugin.local.other|" + other.string()},
       false},
      {"a file", {"text|addon.xml|" + testsupport::ReadFile(good / "addon.xml")}, false},
      {"nothing", {}, false},
      {"no descriptor", {"tree|plugin.local.zip|" + descriptorless.string()}, false},
      {"root not its id", {"tree|plugin.renamed|" + other.string()}, false},
  };
  testsupport::CTempFolder picked("pemtar-picked");
  int n = 0;
  for (const Case& c : cases)
  {
    // A new name for each case, package0.zip, package1.zip and so on, keeps one case from meeting
    // the archive of another.
    const std::string zip = picked.Path("package" + std::to_string(n++) + ".zip");
    ASSERT_TRUE(repotest::Zip(zip, c.members)) << c.name;
    testsupport::CLogCapture log;
    // The result is compared before the wait, so a bad archive has to be refused by the call
    // itself and not by a job that fails later.
    EXPECT_EQ(c.installed, m_installer.InstallFromArchive(zip)) << c.name;
    ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());
    EXPECT_EQ(c.installed, m_repo.IsInstalled("plugin.local.zip")) << c.name;
    EXPECT_FALSE(m_repo.IsInstalled("plugin.renamed")) << c.name;
    EXPECT_FALSE(m_repo.IsInstalled("plugin.local.other")) << c.name;
    // Compared in both directions: a refusal must log the error event, and a successful install
    // must not.
    EXPECT_EQ(!c.installed, log.Has("Event (error): " + Localized(24045) + ": ")) << c.name;
    if (c.installed)
    {
      EXPECT_TRUE(fs::exists(m_repo.InstalledFolder("plugin.local.zip") + "/default.py"));
      // A package of the user's own is neither cached nor recorded.
      EXPECT_TRUE(dbtest::Sqlite3Rows(Database(), "SELECT * FROM package").empty());
      // The later cases expect plugin.local.zip not to be installed, so its folder goes and a new
      // scan makes the manager forget it.
      fs::remove_all(m_repo.InstalledFolder("plugin.local.zip"));
      CAddonMgr::GetInstance().FindAddons();
    }
  }
}

// Both add-ons start at 1.0.0 with 2.0.0 on offer, so the blacklist is the only difference between
// them.
TEST_F(AddonInstallerTest, OutdatedAddonsAreUpdated)
{
  for (const char* id : {"plugin.outdated", "plugin.held"})
  {
    m_repo.Folders().AddAddon("home", id, repotest::DescriptorOf(Offer{id}));
    m_repo.Publish(Offer{id, "2.0.0"});
  }
  ASSERT_TRUE(m_repo.StartRepository());
  // Must come before the first update, which would otherwise take plugin.held to 2.0.0 as well.
  ASSERT_TRUE(CAddonMgr::GetInstance().AddToUpdateBlacklist("plugin.held"));
  // An add-on that can't be fetched gives an empty string, which equals none of the expected
  // versions and so shows up as a plain mismatch.
  const auto version = [](const std::string& id) {
    AddonPtr addon;
    return CAddonMgr::GetInstance().GetAddon(id, addon) ? addon->Version().asString() : "";
  };
  struct Case
  {
    bool includeBlacklisted;
    const char* outdated;
    const char* held;
  } cases[] = {{false, "2.0.0", "1.0.0"}, {true, "2.0.0", "2.0.0"}};
  // The order of the cases matters: the second continues from the state the first left. Run first,
  // it would update plugin.held and the other case could no longer find 1.0.0.
  for (const Case& c : cases)
  {
    m_installer.UpdateOutdatedAddons(c.includeBlacklisted);
    ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());
    EXPECT_EQ(c.outdated, version("plugin.outdated")) << c.includeBlacklisted;
    EXPECT_EQ(c.held, version("plugin.held")) << c.includeBlacklisted;
  }
}

// Trimming must take a package's file and its database row together, and only as many as the bound
// requires.
TEST_F(AddonInstallerTest, PackageCacheStaysWithinItsBound)
{
  const std::string folder = m_repo.Package("");
  constexpr int64_t k = 1024;
  struct File
  {
    std::string name;
    int64_t size;
    // Cases that don't test age share this date, so only dates given explicitly make one package
    // older than another.
    const char* date = "2026-01-01 00:00";
  };
  // Worked totals against a bound of 1024 * k: 512 + 512 is exactly at it and stays. 300 + 500 +
  // 300 + 300 = 1400 loses the 500, and at 900 trimming stops, with three packages of one add-on
  // left. In the last case 2400 drops to 1800, still above, yet each add-on is down to one package
  // and keeps it.
  struct Case
  {
    const char* name;
    std::vector<File> files;
    std::set<std::string> kept;
  } cases[] = {
      {"below",
       {{"a-1.0.0.zip", 400 * k}, {"b-1.0.0.zip", 400 * k}},
       {"a-1.0.0.zip", "b-1.0.0.zip"}},
      {"at", {{"a-1.0.0.zip", 512 * k}, {"b-1.0.0.zip", 512 * k}}, {"a-1.0.0.zip", "b-1.0.0.zip"}},
      {"above: the largest beyond two go first",
       {{"a-1.0.0.zip", 300 * k},
        {"a-1.1.0.zip", 500 * k},
        {"a-1.2.0.zip", 300 * k},
        {"a-1.3.0.zip", 300 * k}},
       {"a-1.0.0.zip", "a-1.2.0.zip", "a-1.3.0.zip"}},
      {"above: second packages, the oldest first",
       {{"a-1.0.0.zip", 300 * k, "2025-06-01 00:00"},
        {"a-1.1.0.zip", 300 * k},
        {"c-1.0.0.zip", 500 * k, "2025-01-01 00:00"},
        {"c-1.1.0.zip", 300 * k}},
       {"a-1.0.0.zip", "a-1.1.0.zip", "c-1.1.0.zip"}},
      {"above: a single package stays",
       {{"a-1.0.0.zip", 600 * k}, {"a-1.1.0.zip", 600 * k}, {"b-1.0.0.zip", 1200 * k}},
       {"a-1.1.0.zip", "b-1.0.0.zip"}},
  };
  // One unit of this setting is 1024 * k bytes, as the case that lies exactly at the bound shows.
  CAdvancedSettings::GetInstance().packageFolderSize = 1;
  for (const Case& c : cases)
  {
    // With an error code the removal reports failure without throwing. Each case then begins with
    // an empty folder.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    {
      // The inner block destroys this object before TrimPackageCache runs, so the test does not
      // hold its own database open during the trimming.
      CAddonDatabase database;
      ASSERT_TRUE(database.Open());
      for (const File& file : c.files)
      {
        const std::string path = folder + file.name;
        // truncate gives the file its length without writing any content. It also sets the
        // modification time, so touch has to come second.
        ASSERT_EQ(0, testsupport::RunTool({"truncate", "-s", std::to_string(file.size), path}));
        ASSERT_EQ(0, testsupport::RunTool({"touch", "-d", file.date, path}));
        // The first letter of the file name serves as the add-on id, so a-1.0.0.zip and
        // a-1.1.0.zip are two packages of add-on "a".
        database.AddPackage(file.name.substr(0, 1), CAddonInstallJob::PackageFolder + file.name,
                            "HASH");
      }
    }
    m_installer.TrimPackageCache();
    std::set<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder))
      kept.insert(entry.path().filename().string());
    EXPECT_EQ(c.kept, kept) << c.name;
    std::set<std::string> rows;
    // Rows hold the path under PackageFolder; cutting after the last slash makes them comparable
    // with the bare names found on disk.
    for (const auto& row : dbtest::Sqlite3Rows(Database(), "SELECT filename FROM package"))
      rows.insert(row[0].substr(row[0].rfind('/') + 1));
    EXPECT_EQ(c.kept, rows) << c.name;
    CAddonDatabase database;
    ASSERT_TRUE(database.Open());
    // Emptying the folder does not touch the database, so the rows of the packages that were kept
    // are removed here, before they can count in the next case.
    for (const File& file : c.files)
      database.RemovePackage(CAddonInstallJob::PackageFolder + file.name);
  }
}

TEST_F(AddonInstallerTest, WindowsHearOfProgressAndEnds)
{
  m_repo.Publish(Offer{"plugin.broadcast"});
  ASSERT_TRUE(m_repo.StartRepository());
  // Guards heard, which the window's callback fills and the test reads and clears.
  std::mutex lock;
  std::vector<std::pair<int, std::string>> heard;
  testsupport::CMessageWindow window(14999, [&](CGUIMessage& message) {
    // Other messages are ignored. What is kept is the kind of update and the add-on it names, with
    // an empty string when it names none.
    if (message.GetMessage() == GuiMsgNotifyAll)
    {
      std::lock_guard<std::mutex> guard(lock);
      heard.emplace_back(message.GetParam1(),
                         message.GetStringParam().empty() ? "" : message.GetStringParam());
    }
    return true;
  });
  // What earlier installs sent is not this one's.
  CGUIWindowManager::GetInstance().DispatchThreadMessages();
  {
    std::lock_guard<std::mutex> guard(lock);
    heard.clear();
  }
  ASSERT_TRUE(m_installer.InstallLatest("plugin.broadcast"));
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        // Dispatching comes before the lock is taken: the callback locks the same mutex, which is
        // not recursive, so dispatching while holding it would hang.
        CGUIWindowManager::GetInstance().DispatchThreadMessages();
        std::lock_guard<std::mutex> guard(lock);
        return std::find(heard.begin(), heard.end(), std::make_pair(GuiMsgUpdate, std::string())) !=
               heard.end();
      },
      std::chrono::seconds(120)));
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_NE(heard.end(),
            std::find(heard.begin(), heard.end(),
                      std::make_pair(GuiMsgUpdateItem, std::string("plugin.broadcast"))));
  // The general update closes the install; a progress message for the item after it would make
  // this fail.
  EXPECT_EQ(std::make_pair(GuiMsgUpdate, std::string()), heard.back());
  EXPECT_TRUE(m_repo.IsInstalled("plugin.broadcast"));
}

// Both services reach the installer through an installModal function, which returns the record of
// what it installed, or null when it installed nothing.
TEST_F(AddonInstallerTest, InstallRequestsOfThePluginFoldersAndFeeds)
{
  // Its dependency installs in a nested modal job that leaves the dialog's
  // heading alone.
  m_repo.Publish(Offer{"plugin.requested", "1.0.0", {{"script.requested.dep", "1.0.0"}}});
  m_repo.Publish(Offer{"script.requested.dep"});
  m_repo.Publish(Offer{"script.rss.editor"});
  m_repo.Folders().AddAddon("home", "plugin.present",
                            repotest::DescriptorOf(Offer{"plugin.present"}));
  // A newer version is on offer, so a request for the installed add-on could be mistaken for an
  // update. The version check after the loop shows that it is not.
  m_repo.Publish(Offer{"plugin.present", "2.0.0"});
  ASSERT_TRUE(m_repo.StartRepository());

  using Request = std::function<AddonRecordPtr(const std::string&, bool)>;
  const Request plugins = [](const std::string& id, bool prompt) {
    return GetServices<PluginDirectoryServices>()->installModal(id, prompt);
  };
  const Request feeds = [](const std::string& id, bool prompt) {
    return GetServices<RssManagerServices>()->installModal(id, prompt);
  };
  struct Case
  {
    const char* name;
    Request request;
    std::string id;
    // True asks the user first, false installs straight away.
    bool prompt;
    bool installed;
  } cases[] = {
      // No dialog to say yes: nothing is installed.
      {"asked without an answer", plugins, "plugin.requested", true, false},
      {"installed already", plugins, "plugin.present", false, false},
      {"offered by no repository", plugins, "plugin.unknown", false, false},
      {"plug-in folder", plugins, "plugin.requested", false, true},
      {"feed editor", feeds, "script.rss.editor", false, true},
  };
  // Lives across the whole loop, because the headings and counts checked at the end cover all the
  // cases together.
  repotest::CScopedProgressDialog progress;
  // plugin.requested is asked for twice: the unanswered prompt must leave it uninstalled, so that
  // the later request without a prompt still has something to install.
  for (const Case& c : cases)
  {
    const AddonRecordPtr record = c.request(c.id, c.prompt);
    EXPECT_EQ(c.installed, record != nullptr) << c.name;
    if (record != nullptr)
    {
      EXPECT_EQ(c.id, record->id);
      EXPECT_TRUE(m_repo.IsInstalled(c.id));
      EXPECT_TRUE(fs::exists(m_repo.InstalledFolder(c.id) + "/addon.xml"));
    }
  }
  AddonPtr present;
  ASSERT_TRUE(CAddonMgr::GetInstance().GetAddon("plugin.present", present));
  EXPECT_EQ("1.0.0", present->Version().asString());
  const std::vector<std::string> shown = progress.dialog.Shown();
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(),
                                   "heading:" + TextUtils::Format(Localized(24057).c_str(),
                                                                  "plugin.requested")));
  EXPECT_TRUE(m_repo.IsInstalled("script.requested.dep"));
  EXPECT_EQ(shown.end(), std::find(shown.begin(), shown.end(),
                                   "heading:" + TextUtils::Format(Localized(24057).c_str(),
                                                                  "script.requested.dep")));
  // The two modal installs each open the dialog once and close it once:
  // the dependency's job leaves it to the job that lent it.
  EXPECT_EQ(2, progress.dialog.opens.load());
  EXPECT_EQ(2, progress.dialog.closes.load());
}

} // namespace
