// The manager's installed set over the three folders: queries by type and
// enabled state, enable and disable mirrored in the Addons database, the
// update blacklist, defaults, updates, observers and the lifecycle hooks.
#include "addons/AddonDatabase.h"
#include "addons/AddonLifecycleServices.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/DescriptorIndexer.h"
#include "addons/test/AddonTestFolders.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "settings/Settings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ADDON;
using addonstest::AllPlatforms;
using addonstest::Descriptor;

namespace
{

using Rows = std::vector<std::vector<std::string>>;
using Ids = std::set<std::string>;

// The order of the list is lost and an id listed twice counts once, so a test that cares about the
// number of entries checks size() on the list itself.
Ids IdsOf(const VECADDONS& addons)
{
  Ids ids;
  for (const AddonPtr& addon : addons)
    ids.insert(addon->ID());
  return ids;
}

// A script that reports itself in use, as a running one does.
class CInUseAddon : public CAddon
{
public:
  using CAddon::CAddon;
  // This answer alone makes script.busy refuse to be disabled in
  // DisablingFollowsWhatMayBeDisabledAndReachesTheDatabase; it lies in the home folder like
  // plugin.one, which may be disabled.
  bool IsInUse() const override { return true; }
};

// Each test gets its own folders, database file and manager. SetUp only lays out the descriptors
// and leaves Init to the test, so that a test can ask questions before it, or put hooks and
// observers in place first.
class AddonMgrStateTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WireAddons();
    // The database has to be up before a test calls Init, which reads the disabled marks from it
    // and writes the first ones.
    CDatabaseManager::GetInstance().Initialize(true);
    // Nine add-ons, five in the user's home folder and four in vrin, which ships with the
    // installation. The expectations below count on this split: pvr.user and pvr.shipped differ
    // only in id and folder, yet only the shipped one starts disabled. An add-on put in here
    // changes the counts and id sets in several tests.
    Add("home", "plugin.one", "vrin.python.pluginsource", "library=\"default.py\"");
    Add("home", "service.one", "vrin.service", "library=\"service.py\"");
    Add("home", "script.busy", "vrin.python.script", "library=\"busy.py\"");
    Add("home", "skin.user", "vrin.gui.skin", "");
    Add("home", "pvr.user", "vrin.pvrclient", "library_linux=\"pvr.so\"");
    Add("vrin", "skin.shipped", "vrin.gui.skin", "");
    Add("vrin", "pvr.shipped", "vrin.pvrclient", "library_linux=\"pvr.so\"");
    Add("vrin", "audiodecoder.shipped", "mivo.audiodecoder", "library_linux=\"dec.so\"");
    Add("vrin", "screensaver.vrin.builtin.dim", "vrin.ui.screensaver", "");
    // Registered before a test can call Init, so that script.busy, the one script here, is handed
    // out as a CInUseAddon.
    m_manager.RegisterAddonCreator(
        ADDON_SCRIPT,
        [](const CPluginExtension* ext) { return std::make_shared<CInUseAddon>(ext); }, nullptr);
  }
  void TearDown() override
  {
    // The manager ends first, while the database it works on is still open.
    m_manager.DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // The attributes are pasted into the extension tag as they stand, so they must already be
  // well-formed XML with their quotes. The version is always 1.0.0, which the updates test
  // compares its offers with.
  void Add(const std::string& root, const std::string& id, const std::string& point,
           const std::string& attributes)
  {
    m_folders.AddAddon(
        root, id,
        Descriptor(id, "<extension point=\"" + point + "\" " + attributes + "/>" + AllPlatforms(),
                   "1.0.0"));
  }
  // Reads the database file by its path and not through the manager, so a test sees what was
  // really stored, not what the manager holds in memory. The file name is spelled out here and in
  // Run, and both must follow if the program's database file gets another name.
  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_databaseFolder.Path("Addons20.db"), sql);
  }
  // Changes the file behind the manager's back. The text may hold several statements, each ended
  // by a semicolon.
  std::string Run(const std::string& sql) const
  {
    return dbtest::Sqlite3(m_databaseFolder.Path("Addons20.db"), sql);
  }
  // Gives a set, so a mark stored twice would not show; the one test that must rule that out
  // counts the rows through Sql.
  Ids Disabled() const
  {
    Ids ids;
    for (const auto& row : Sql("SELECT addonID FROM disabled"))
      ids.insert(row.at(0));
    return ids;
  }
  // Every write to the per-add-on lists fails from now on, as on a file the
  // program may not write (the tests run as root, which file modes do not
  // stop).
  void RefuseWrites() const
  {
    // Makes six triggers, three tables by two events, with names such as refuse_INSERT_disabled.
    // ABORT undoes the statement and hands the writer an error. SQLite keeps triggers in the file,
    // so they bind the manager's connection as well as the one that made them. They fire per row:
    // a DELETE that matches no row still succeeds, so a test needs a stored mark to see a delete
    // refused.
    std::string sql;
    for (const char* table : {"disabled", "blacklist", "system"})
      for (const char* event : {"INSERT", "DELETE"})
        sql += std::string("CREATE TRIGGER refuse_") + event + "_" + table + " BEFORE " + event +
               " ON " + table + " BEGIN SELECT RAISE(ABORT, 'read-only'); END;";
    Run(sql);
  }

  // The order of these members matters. m_databases is built from m_databaseFolder and must come
  // after it, and the manager, declared last, is destroyed first, while the folders still exist.
  addonstest::CAddonFolders m_folders;
  testsupport::CTempFolder m_databaseFolder{"pemtar-addonmgr"};
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  // A manager of its own and not the program's single instance, so no installed set is carried
  // from one test to the next.
  CAddonMgr m_manager{std::make_unique<CDescriptorIndexer>()};
};

TEST_F(AddonMgrStateTest, ShippedPvrClientsAndDecodersStartDisabledTheFirstTimeOnly)
{
  ASSERT_TRUE(m_manager.Init());
  // Of the four shipped add-ons only the PVR client and the decoder start disabled; the skin and
  // the screensaver stay enabled.
  const Ids shipped = {"audiodecoder.shipped", "pvr.shipped"};
  EXPECT_EQ(shipped, Disabled());
  // Rows are compared by position, so the query has to sort them; the sets from Disabled() need no
  // order.
  EXPECT_EQ(Rows({{"audiodecoder.shipped"}, {"pvr.shipped"}}),
            Sql("SELECT addonID FROM system ORDER BY addonID"));
  EXPECT_TRUE(m_manager.IsAddonDisabled("pvr.shipped"));
  EXPECT_FALSE(m_manager.IsAddonDisabled("pvr.user"));

  // The user's enable survives the next start; a row written while the
  // manager was down is read at the next Init; the blacklist is kept.
  ASSERT_TRUE(m_manager.EnableAddon("pvr.shipped"));
  ASSERT_TRUE(m_manager.AddToUpdateBlacklist("skin.user"));
  m_manager.DeInit();
  // After DeInit the manager no longer knows the mark and answers false, though the row is still
  // in the database; the Init below brings it back.
  EXPECT_FALSE(m_manager.IsAddonDisabled("audiodecoder.shipped"));
  Run("INSERT INTO disabled (addonID) VALUES ('plugin.one'); DELETE FROM blacklist;");
  ASSERT_TRUE(m_manager.Init());
  EXPECT_FALSE(m_manager.IsAddonDisabled("pvr.shipped"));
  EXPECT_TRUE(m_manager.IsAddonDisabled("audiodecoder.shipped"));
  EXPECT_TRUE(m_manager.IsAddonDisabled("plugin.one"));
  // The row was deleted while the manager was down, so this answer can only come from memory:
  // DeInit keeps the blacklist, and Init does not replace it with the now empty table. The
  // disabled marks behave the other way round and follow the table.
  EXPECT_TRUE(m_manager.IsBlacklisted("skin.user"));
  // The two marks of the first start, less pvr.shipped, which the user enabled, plus the row
  // written for plugin.one.
  EXPECT_EQ(Ids({"audiodecoder.shipped", "plugin.one"}), Disabled());
}

TEST_F(AddonMgrStateTest, QueriesAnswerByTypeAndEnabledState)
{
  VECADDONS none;
  AddonPtr addon;
  EXPECT_FALSE(m_manager.GetAddons(ADDON_SKIN, none, true)) << "before Init";
  EXPECT_FALSE(m_manager.GetAddon("skin.user", addon));
  ASSERT_TRUE(m_manager.Init());

  struct Case
  {
    TYPE type;
    bool enabled;
    // An empty set also means that GetAddons and HasAddons are expected to answer false.
    Ids ids;
  } cases[] = {
      {ADDON_SKIN, true, {"skin.shipped", "skin.user"}},
      {ADDON_SKIN, false, {}},
      {ADDON_PVRCLIENT, true, {"pvr.user"}},
      {ADDON_PVRCLIENT, false, {"pvr.shipped"}},
      {ADDON_AUDIODECODER, false, {"audiodecoder.shipped"}},
      {ADDON_SCREENSAVER, true, {"screensaver.vrin.builtin.dim"}},
      {ADDON_REPOSITORY, true, {}},
  };
  for (const Case& c : cases)
  {
    // A fresh list for each case, because GetAddons appends: add-ons left from the case before
    // would turn the answer for an empty result to true.
    VECADDONS found;
    EXPECT_EQ(!c.ids.empty(), m_manager.GetAddons(c.type, found, c.enabled)) << c.type;
    EXPECT_EQ(c.ids, IdsOf(found)) << c.type << " " << c.enabled;
    EXPECT_EQ(!c.ids.empty(), m_manager.HasAddons(c.type, c.enabled));
  }

  // Appends: a second call that finds nothing still answers true.
  VECADDONS collected;
  ASSERT_TRUE(m_manager.GetAddons(ADDON_SKIN, collected, true));
  EXPECT_TRUE(m_manager.GetAddons(ADDON_SKIN, collected, false));
  EXPECT_EQ(2u, collected.size());

  VECADDONS all;
  ASSERT_TRUE(m_manager.GetAllAddons(all, false));
  EXPECT_EQ(Ids({"audiodecoder.shipped", "pvr.shipped"}), IdsOf(all));
  all.clear();
  ASSERT_TRUE(m_manager.GetAllAddons(all, true));
  // The nine add-ons of SetUp less the two that were disabled at the first start.
  EXPECT_EQ(7u, all.size());

  // A disabled add-on answers false with enabledOnly, but is handed out.
  EXPECT_FALSE(m_manager.GetAddon("pvr.shipped", addon, ADDON_UNKNOWN, true));
  ASSERT_NE(nullptr, addon);
  EXPECT_EQ("pvr.shipped", addon->ID());
  EXPECT_TRUE(m_manager.GetAddon("pvr.shipped", addon, ADDON_PVRCLIENT, false));
  // A type that does not match fails the look-up even though the id is installed and disabled ones
  // are allowed.
  EXPECT_FALSE(m_manager.GetAddon("pvr.shipped", addon, ADDON_SKIN, false));
  EXPECT_FALSE(m_manager.GetAddon("no.such", addon));
  EXPECT_TRUE(m_manager.IsAddonInstalled("pvr.shipped"));
  EXPECT_FALSE(m_manager.IsAddonInstalled("no.such"));
  EXPECT_EQ("", m_manager.GetString("no.such", 30000));

  AddonProps offered("plugin.new", ADDON_PLUGIN, "1.0.0", "1.0.0");
  // An offer may be installed when its id is not installed yet and it is not marked broken. The
  // next checks break one condition at a time: a text in broken, then skin.user, which is already
  // there, then no add-on at all.
  EXPECT_TRUE(m_manager.CanAddonBeInstalled(m_manager.AddonFromProps(offered)));
  offered.broken = "DEPSNOTMET";
  EXPECT_FALSE(m_manager.CanAddonBeInstalled(m_manager.AddonFromProps(offered)));
  ASSERT_TRUE(m_manager.GetAddon("skin.user", addon));
  EXPECT_FALSE(m_manager.CanAddonBeInstalled(addon));
  EXPECT_FALSE(m_manager.CanAddonBeInstalled(nullptr));
}

TEST_F(AddonMgrStateTest, DisablingFollowsWhatMayBeDisabledAndReachesTheDatabase)
{
  ASSERT_TRUE(m_manager.Init());
  struct Case
  {
    const char* id;
    // One answer serves for three calls: whether the add-on may be disabled, whether disabling
    // succeeds and whether it is disabled afterwards. That works only for ids that start enabled
    // or unknown. pvr.shipped starts disabled, so it is tried separately after the loop.
    bool allowed;
  } cases[] = {
      {"", false},
      {"no.such", false},
      {"script.busy", false}, // in use
      {"skin.shipped", false}, // ships with the installation
      {"screensaver.vrin.builtin.dim", false},
      {"skin.user", true},
      {"plugin.one", true},
      {"pvr.user", true},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.allowed, m_manager.CanAddonBeDisabled(c.id)) << c.id;
    EXPECT_EQ(c.allowed, m_manager.DisableAddon(c.id)) << c.id;
    EXPECT_EQ(c.allowed, m_manager.IsAddonDisabled(c.id)) << c.id;
  }
  // The two marks of the first start and the three ids the table allows; the refused ones left no
  // row behind.
  EXPECT_EQ(Ids({"audiodecoder.shipped", "plugin.one", "pvr.shipped", "pvr.user", "skin.user"}),
            Disabled());
  // A shipped PVR client was disabled at the first start; it could be again.
  ASSERT_TRUE(m_manager.EnableAddon("pvr.shipped"));
  EXPECT_TRUE(m_manager.CanAddonBeDisabled("pvr.shipped"));
  EXPECT_TRUE(m_manager.DisableAddon("pvr.shipped"));
}

TEST_F(AddonMgrStateTest, EnableAndDisableKeepTheSetAndTheDatabaseInStep)
{
  // Declared before the hooks, whose function keeps a reference to it, so that it is destroyed
  // after them.
  std::vector<std::pair<std::string, int>> events;
  testsupport::CScopedServices<AddonLifecycleServices> hooks;
  hooks.Update([&events](AddonLifecycleServices& table) {
    table.addManagementEvent = [&events](const AddonPtr& addon, int text) {
      events.emplace_back(addon->ID(), text);
    };
  });
  ASSERT_TRUE(m_manager.Init());

  EXPECT_TRUE(m_manager.DisableAddon("plugin.one"));
  // Asking again for a state the add-on already has succeeds but changes nothing. The four calls
  // on plugin.one therefore leave two events, one for the disable and one for the enable.
  EXPECT_TRUE(m_manager.DisableAddon("plugin.one"));
  EXPECT_TRUE(Disabled().count("plugin.one"));
  EXPECT_TRUE(m_manager.EnableAddon("plugin.one"));
  EXPECT_TRUE(m_manager.EnableAddon("plugin.one"));
  EXPECT_FALSE(Disabled().count("plugin.one"));
  EXPECT_EQ(
      (std::vector<std::pair<std::string, int>>{{"plugin.one", 24141}, {"plugin.one", 24064}}),
      events);

  // A mark the database holds without the set: the disable succeeds and
  // brings the set in step.
  Run("INSERT INTO disabled (addonID) VALUES ('skin.user')");
  EXPECT_TRUE(m_manager.DisableAddon("skin.user"));
  EXPECT_TRUE(m_manager.IsAddonDisabled("skin.user"));
  // The row put in by hand is still the only one: the disable added no second mark beside it.
  EXPECT_EQ(1u, Sql("SELECT addonID FROM disabled WHERE addonID = 'skin.user'").size());

  // With the database refusing writes, nothing changes in memory either.
  RefuseWrites();
  // Cleared so that the check for no events covers the refused calls alone.
  events.clear();
  // Each refused call would have to change a row: a mark to insert for plugin.one, a stored mark
  // to delete for pvr.shipped, and a blacklist entry to insert. A call that found its work already
  // done would not reach the triggers and would prove nothing.
  EXPECT_FALSE(m_manager.DisableAddon("plugin.one"));
  EXPECT_FALSE(m_manager.IsAddonDisabled("plugin.one"));
  EXPECT_FALSE(m_manager.EnableAddon("pvr.shipped"));
  EXPECT_TRUE(m_manager.IsAddonDisabled("pvr.shipped"));
  EXPECT_FALSE(m_manager.AddToUpdateBlacklist("plugin.one"));
  EXPECT_FALSE(m_manager.IsBlacklisted("plugin.one"));
  EXPECT_TRUE(events.empty());
  // The same marks as before the refusals: the two of the first start and the one for skin.user.
  // plugin.one had been enabled again by then.
  EXPECT_EQ(Ids({"audiodecoder.shipped", "pvr.shipped", "skin.user"}), Disabled());
}

TEST_F(AddonMgrStateTest, TheUpdateBlacklistIsMirroredInTheDatabase)
{
  ASSERT_TRUE(m_manager.Init());
  // Queries the file anew at each call, so the same expression can be used before and after a
  // change.
  const auto stored = [this] { return Sql("SELECT addonID FROM blacklist ORDER BY addonID"); };
  EXPECT_FALSE(m_manager.IsBlacklisted("plugin.one"));
  EXPECT_TRUE(m_manager.AddToUpdateBlacklist("plugin.one"));
  // Adding an id twice and removing it twice both succeed. The table holds one row after the two
  // additions and none after the two removals.
  EXPECT_TRUE(m_manager.AddToUpdateBlacklist("plugin.one"));
  EXPECT_TRUE(m_manager.IsBlacklisted("plugin.one"));
  EXPECT_EQ(Rows({{"plugin.one"}}), stored());
  EXPECT_TRUE(m_manager.RemoveFromUpdateBlacklist("plugin.one"));
  EXPECT_TRUE(m_manager.RemoveFromUpdateBlacklist("plugin.one"));
  EXPECT_FALSE(m_manager.IsBlacklisted("plugin.one"));
  EXPECT_EQ(Rows(), stored());
  // Forgotten in memory after an uninstall, as the disabled mark is.
  ASSERT_TRUE(m_manager.AddToUpdateBlacklist("skin.user"));
  ASSERT_TRUE(m_manager.DisableAddon("skin.user"));
  // The test calls the hook itself. What is checked is the manager's own memory, not the rows in
  // the database.
  m_manager.OnPostUnInstall("skin.user");
  EXPECT_FALSE(m_manager.IsBlacklisted("skin.user"));
  EXPECT_FALSE(m_manager.IsAddonDisabled("skin.user"));
}

TEST_F(AddonMgrStateTest, UpdatesAreTheEnabledAddonsARepositoryOffersNewer)
{
  ASSERT_TRUE(m_manager.Init());
  {
    // The block closes the test's own connection before the manager is asked for updates.
    CAddonDatabase database;
    ASSERT_TRUE(database.Open());
    VECADDONS offers;
    // Each offer is held against an installed 1.0.0. plugin.one at 1.2.0 is newer and counts,
    // skin.user at 1.0.0 is equal, and pvr.shipped at 9.0.0 is newer but disabled.
    for (const auto& [id, type, version] : {std::tuple{"plugin.one", ADDON_PLUGIN, "1.2.0"},
                                            std::tuple{"skin.user", ADDON_SKIN, "1.0.0"},
                                            std::tuple{"pvr.shipped", ADDON_PVRCLIENT, "9.0.0"}})
      offers.push_back(m_manager.AddonFromProps(AddonProps(id, type, version, "1.0.0")));
    ASSERT_GT(database.AddRepository("repo.one", offers, "sum", AddonVersion("1.0.0")), 0);
  }
  // The disabled PVR client and the same version of the skin are no update.
  EXPECT_EQ(Ids({"plugin.one"}), IdsOf(m_manager.GetAvailableUpdates()));
  EXPECT_TRUE(m_manager.HasAvailableUpdates());
  ASSERT_TRUE(m_manager.AddToUpdateBlacklist("plugin.one"));
  // The blacklist does not filter this list: plugin.one is still reported after it was added.
  EXPECT_EQ(Ids({"plugin.one"}), IdsOf(m_manager.GetAvailableUpdates()));
}

TEST_F(AddonMgrStateTest, DefaultsReadAndWriteTheTypesSetting)
{
  // The settings need the program's own definitions, so those are linked in under the test's
  // installation folder before Initialize looks for them.
  std::filesystem::create_directories(m_folders.Root("vrin") + "system");
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            m_folders.Root("vrin") + "system/settings");
  ASSERT_TRUE(CSettings::Get().Initialize());
  ASSERT_TRUE(m_manager.Init());
  struct Case
  {
    TYPE type;
    // Whether SetDefault stores the id. For a type that has a key but does not write, the setting
    // must keep its earlier value; for a null key only the answer is checked.
    bool writes;
    const char* key;
  } cases[] = {
      {ADDON_SCREENSAVER, true, "screensaver.mode"},
      {ADDON_SKIN, true, "lookandfeel.skin"},
      {ADDON_RESOURCE_UISOUNDS, true, "lookandfeel.soundskin"},
      {ADDON_WEB_INTERFACE, false, "services.webskin"},
      {ADDON_PLUGIN, false, nullptr},
      {ADDON_PVRCLIENT, false, nullptr},
  };
  for (const Case& c : cases)
  {
    const std::string before = c.key ? CSettings::Get().GetString(c.key) : "";
    // The same id is given for every type, since SetDefault does not check that it names an add-on
    // of that type: a skin's id is accepted for the screensaver.
    EXPECT_EQ(c.writes, m_manager.SetDefault(c.type, "skin.user")) << c.type;
    if (c.key)
    {
      EXPECT_EQ(c.writes ? "skin.user" : before, CSettings::Get().GetString(c.key)) << c.key;
    }
  }
  AddonPtr addon;
  // The loop left skin.user in this setting, so it needs a real screensaver before it is read
  // back.
  ASSERT_TRUE(m_manager.SetDefault(ADDON_SCREENSAVER, "screensaver.vrin.builtin.dim"));
  EXPECT_TRUE(m_manager.GetDefault(ADDON_SCREENSAVER, addon));
  EXPECT_EQ("screensaver.vrin.builtin.dim", addon->ID());
  // The skin's setting is written but never read back here.
  EXPECT_FALSE(m_manager.GetDefault(ADDON_SKIN, addon));
  EXPECT_FALSE(m_manager.GetDefault(ADDON_RESOURCE_UISOUNDS, addon));
  EXPECT_FALSE(m_manager.GetDefault(ADDON_PLUGIN, addon));
  // The settings are one object for the whole process, so they are closed here for the tests that
  // follow.
  CSettings::Get().Uninitialize();
}

// Observers and lifecycle hooks may call the manager back from another
// thread: they run after the lock is released, so none of these waits.
TEST_F(AddonMgrStateTest, ObserversAndHooksCallBackFromAnotherThread)
{
  // The watchdog: a call that never returns fails the test instead of
  // hanging it (its thread is left behind).
  const auto elsewhere = [](std::function<bool()> call) {
    // The promise is shared because the thread may outlive this call: after a timeout the late
    // set_value still needs it. A future from std::async would not do, since its destructor waits
    // for the thread. done.get() is reached only when the result is ready, so it cannot block; a
    // timeout gives false.
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> done = result->get_future();
    std::thread([result, call = std::move(call)] { result->set_value(call()); }).detach();
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready && done.get();
  };

  // Notify holds up the notifying thread until another thread has had its answer from the manager.
  // If the manager still held its lock here, that query would wait for it, and after ten seconds
  // false would be recorded.
  class CObserver : public Observer
  {
  public:
    CObserver(CAddonMgr& manager, std::function<bool(std::function<bool()>)> elsewhere)
        : m_manager(manager), m_elsewhere(std::move(elsewhere))
    {}
    void Notify(const Observable&, const ObservableMessage msg) override
    {
      messages.push_back(static_cast<int>(msg));
      answered.push_back(m_elsewhere([this] { return m_manager.HasAddons(ADDON_SKIN); }));
    }
    std::vector<int> messages;
    std::vector<bool> answered;

  private:
    CAddonMgr& m_manager;
    // Passed in, because a local class cannot use the local variables of the function around it.
    std::function<bool(std::function<bool()>)> m_elsewhere;
  } observer(m_manager, elsewhere);
  m_manager.RegisterObserver(&observer);

  ASSERT_TRUE(m_manager.Init());
  m_manager.FindAddons();
  m_manager.UnregisterAddon("plugin.one");
  // Three messages for the three calls above, and each found the manager ready to answer.
  EXPECT_EQ((std::vector<int>{2, 2, 2}), observer.messages);
  EXPECT_EQ((std::vector<bool>{true, true, true}), observer.answered);
  EXPECT_FALSE(m_manager.IsAddonInstalled("plugin.one"));
  // The observer lives on this test's stack while m_manager belongs to the fixture and lives
  // longer, so it has to be taken out here.
  m_manager.UnregisterObserver(&observer);

  std::vector<bool> steps;
  testsupport::CScopedServices<AddonLifecycleServices> hooks;
  hooks.Update([&](AddonLifecycleServices& table) {
    // Runs in the middle of DisableAddon("service.one") and has other threads disable, enable and
    // query meanwhile. Disabling skin.user does not lead back here, as it is no service, so
    // exactly four steps are recorded.
    table.stopService = [&](const AddonPtr& service) {
      steps.push_back(service->ID() == "service.one");
      steps.push_back(elsewhere([this] { return m_manager.DisableAddon("skin.user"); }));
      steps.push_back(elsewhere([this] { return m_manager.EnableAddon("skin.user"); }));
      steps.push_back(elsewhere([this] { return m_manager.IsAddonInstalled("pvr.user"); }));
    };
    // Records whether the service is still marked disabled when it is told to start; the expected
    // false means that the mark is gone before the hook runs.
    table.startService = [&](const AddonPtr& service) {
      steps.push_back(
          elsewhere([this, service] { return m_manager.IsAddonDisabled(service->ID()); }));
    };
  });
  ASSERT_TRUE(m_manager.DisableAddon("service.one"));
  EXPECT_EQ((std::vector<bool>{true, true, true, true}), steps);
  EXPECT_FALSE(m_manager.IsAddonDisabled("skin.user"));
  steps.clear();
  ASSERT_TRUE(m_manager.EnableAddon("service.one"));
  EXPECT_EQ((std::vector<bool>{false}), steps);
}

TEST_F(AddonMgrStateTest, SettingsReloadReachesTheFirstRegisteredAddonOfTheId)
{
  class CReloading : public CAddon
  {
  public:
    // The count is kept by the test and only referred to, so it can be read without going through
    // the object.
    CReloading(const AddonProps& props, int& reloads) : CAddon(props), m_reloads(reloads) {}
    bool ReloadSettings() override
    {
      ++m_reloads;
      return true;
    }

  private:
    int& m_reloads;
  };
  int first = 0;
  int second = 0;
  const AddonProps props("script.a", ADDON_SCRIPT, "1.0.0", "1.0.0");
  const AddonPtr a = std::make_shared<CReloading>(props, first);
  const AddonPtr b = std::make_shared<CReloading>(props, second);
  EXPECT_FALSE(m_manager.ReloadSettings("script.a"));
  m_manager.RegisterSettingsReload(a);
  m_manager.RegisterSettingsReload(b);
  EXPECT_TRUE(m_manager.ReloadSettings("script.a"));
  EXPECT_EQ(1, first);
  EXPECT_EQ(0, second);
  EXPECT_FALSE(m_manager.ReloadSettings("script.b"));
  // By the object, not by the id.
  m_manager.UnregisterSettingsReload(a->Clone());
  // The clone has the same id but is another object, so the call before this one removed nothing.
  // Matching by id would have dropped a there and b here, and the next reload would find no one;
  // instead it reaches b and second becomes 1.
  m_manager.UnregisterSettingsReload(a);
  EXPECT_TRUE(m_manager.ReloadSettings("script.a"));
  EXPECT_EQ(1, second);
  m_manager.UnregisterSettingsReload(b);
  EXPECT_FALSE(m_manager.ReloadSettings("script.a"));
}

TEST_F(AddonMgrStateTest, TheCallbackRegistryHoldsOnePerType)
{
  class CCallback : public IAddonMgrCallback
  {
  public:
    bool RequestRestart(AddonPtr, bool) override { return true; }
    bool RequestRemoval(AddonPtr) override { return true; }
  } first, second;
  EXPECT_EQ(nullptr, CAddonMgr::GetCallbackForType(ADDON_PVRCLIENT));
  // Registering null leaves the type without a callback.
  CAddonMgr::RegisterAddonMgrCallback(ADDON_PVRCLIENT, nullptr);
  EXPECT_EQ(nullptr, CAddonMgr::GetCallbackForType(ADDON_PVRCLIENT));
  CAddonMgr::RegisterAddonMgrCallback(ADDON_PVRCLIENT, &first);
  // The later registration for a type replaces the earlier one. The same callback may serve two
  // types, as first does below for another type.
  CAddonMgr::RegisterAddonMgrCallback(ADDON_PVRCLIENT, &second);
  CAddonMgr::RegisterAddonMgrCallback(ADDON_ADSP, &first);
  EXPECT_EQ(&second, CAddonMgr::GetCallbackForType(ADDON_PVRCLIENT));
  EXPECT_EQ(&first, CAddonMgr::GetCallbackForType(ADDON_ADSP));
  // The registry is static and outlives the test, while the callbacks are on its stack, so both
  // types must be released before the end.
  CAddonMgr::UnregisterAddonMgrCallback(ADDON_PVRCLIENT);
  CAddonMgr::UnregisterAddonMgrCallback(ADDON_ADSP);
  EXPECT_EQ(nullptr, CAddonMgr::GetCallbackForType(ADDON_PVRCLIENT));
  EXPECT_EQ(nullptr, CAddonMgr::GetCallbackForType(ADDON_ADSP));
}

// Unregisters as it ends, as the PVR clients do.
class CDetachingCallback : public IAddonMgrCallback
{
public:
  ~CDetachingCallback() override
  {
    // Releases the type only while this object holds it; otherwise it would throw out a callback
    // that had taken its place.
    if (CAddonMgr::GetCallbackForType(ADDON_PVRCLIENT) == this)
      CAddonMgr::UnregisterAddonMgrCallback(ADDON_PVRCLIENT);
  }
  bool RequestRestart(AddonPtr, bool) override { return true; }
  bool RequestRemoval(AddonPtr) override { return true; }
};

TEST(AddonMgrCallbackLifeTest, ASubsystemEndingAtExitStillReachesTheRegistry)
{
  // A fresh process, where nothing has used the registry yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Static objects end in the reverse order of their construction. The callback is made first, so
  // its destructor calls the registry after objects made at the registry's first use have ended,
  // and the registry must still answer then. std::exit runs those destructors, and a crash in one
  // would spoil the exit code of 0 expected here.
  EXPECT_EXIT(
      {
        // Made before the registry's first use, so ended after it at exit,
        // as a static manager's clients are.
        static CDetachingCallback callback;
        CAddonMgr::RegisterAddonMgrCallback(ADDON_PVRCLIENT, &callback);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
