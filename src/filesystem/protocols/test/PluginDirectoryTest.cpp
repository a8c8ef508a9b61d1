#include "filesystem/protocols/PluginDirectory.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "filesystem/test/VfsTestSupport.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GraphicContextLink.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using XFILE::CPluginDirectory;
using Args = std::vector<std::string>;

namespace
{

// A listing runs an add-on of either type, whereas RunScriptWithParams accepts the plug-in type
// alone.
constexpr int TypeScript = 5;
constexpr int TypePlugin = 15;

// A script gets the URL without its options, the handle and the options, in that order. The handle
// is positive for a listing and -1 when the script is merely run. Both at and stoi throw on
// malformed arguments.
int HandleOf(const Args& args)
{
  return std::stoi(args.at(1));
}

CFileItem Item(const std::string& path, bool folder = false)
{
  CFileItem item;
  item.SetPath(path);
  item.m_bIsFolder = folder;
  // The path serves as label too, so a test can tell which item a label came from.
  item.SetLabel(path);
  return item;
}

// A script invocation manager whose "scripts" are functions run on threads
// of their own. A stop request is only recorded: each script decides
// whether it honours it.
class CFakeScripts
{
public:
  // The members besides the thread are atomic because the script's thread and the polling threads
  // use them at the same time.
  struct Script
  {
    std::atomic<bool> done{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<unsigned int> stopRequestedAt{0};
    std::thread thread;
  };
  using Body = std::function<void(const Args& args, Script& self)>;

  struct Call
  {
    std::string scriptPath;
    std::string addonId;
    Args args;
  };

  ~CFakeScripts() { JoinAll(); }

  // Holds the mutex while it waits, and isRunning and stop need the same mutex. Call it only when
  // each script can finish without a further stop request. Joined threads are skipped, so TearDown
  // and the destructor may both call it after a test has done so.
  void JoinAll()
  {
    std::lock_guard lock(m_mutex);
    for (auto& [id, script] : m_scripts)
    {
      if (script->thread.joinable())
        script->thread.join();
    }
  }

  // Returns a copy taken under the lock, so a test can index it while further scripts start.
  std::vector<Call> Calls() const
  {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

  bool AnyStopRequested() const
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [id, script] : m_scripts)
    {
      if (script->stopRequested)
        return true;
    }
    return false;
  }

  // Gives the time for the script with the lowest id that was asked to stop, or 0 if none was; the
  // test using it starts just one script.
  unsigned int StopRequestedAt() const
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [id, script] : m_scripts)
    {
      if (script->stopRequested)
        return script->stopRequestedAt;
    }
    return 0;
  }

  ScriptInvocationServices Table()
  {
    ScriptInvocationServices table;
    table.executeAsync = [this](const std::string& path, const AddonRecordPtr& addon,
                                const Args& args) {
      std::lock_guard lock(m_mutex);
      // Recorded before the check for a body, so a start that fails still appears in Calls.
      m_calls.push_back({path, addon != nullptr ? addon->id : "", args});
      // Without a body the invoker answers -1, which the tests use to play a script that cannot be
      // started.
      if (!body)
        return -1;
      const int id = m_nextId++;
      // Held by pointer because the thread keeps a reference to the Script, whose address must not
      // change when ownership moves into the map.
      auto script = std::make_unique<Script>();
      Script& self = *script;
      // The thread runs its own copies of body and args, so a test can assign the next body while
      // an earlier script is still running.
      script->thread = std::thread([run = body, args, &self] {
        run(args, self);
        // Set after the body returns. From then on isRunning answers false, which is how a listing
        // notices a script that left without ending its directory.
        self.done = true;
      });
      m_scripts[id] = std::move(script);
      return id;
    };
    table.isRunning = [this](int id) {
      std::lock_guard lock(m_mutex);
      const auto found = m_scripts.find(id);
      // An unknown id counts as not running, so nobody waits for a script that was never started.
      return found != m_scripts.end() && !found->second->done;
    };
    table.stop = [this](int id, bool) {
      std::lock_guard lock(m_mutex);
      const auto found = m_scripts.find(id);
      if (found == m_scripts.end())
        return false;
      // The time is stored before the flag, so a thread that sees the flag also sees a valid time.
      found->second->stopRequestedAt = VrinThreads::SystemClockMillis();
      found->second->stopRequested = true;
      return true;
    };
    return table;
  }

  Body body;

private:
  mutable std::mutex m_mutex;
  std::vector<Call> m_calls;
  std::map<int, std::unique_ptr<Script>> m_scripts;
  int m_nextId = 0;
};

// Moves the process clock forward for the test, and back at its end.
class CClockOffset
{
public:
  // The offset applies to the whole process; left in place it would shift the clock for later
  // tests.
  ~CClockOffset() { VrinThreads::test::SetSystemClockOffset(0); }
  void Advance(unsigned int ms)
  {
    // The offset is set as a total, not as a step, so the steps are added up here: two calls with
    // 250 leave it at 500.
    m_offset += ms;
    VrinThreads::test::SetSystemClockOffset(m_offset);
  }

private:
  unsigned int m_offset = 0;
};

// Polls with a limit of 20 seconds, so a broken hand-over between threads fails a test instead of
// hanging it. Some conditions also advance the clock, so each poll moves time on.
bool WaitFor(const std::function<bool()>& condition)
{
  return testsupport::Eventually(condition, std::chrono::seconds(20));
}

class PluginDirectoryTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    AddonRecord plugin;
    plugin.id = "plugin.video.x";
    plugin.name = "X Videos";
    plugin.type = TypePlugin;
    plugin.libPath = "/addons/plugin.video.x/main.py";
    m_addons.Add(plugin);
    AddonRecord script;
    script.id = "script.tool";
    script.name = "Tool";
    script.type = TypeScript;
    script.libPath = "/addons/script.tool/run.py";
    m_addons.Add(script);
    // Replaces the whole table, so add-on lookups and settings come from the fake manager.
    m_addonServices.Update([this](AddonServices& table) { table = m_addons.Table(); });
    m_scriptServices.Update([this](ScriptInvocationServices& table) { table = m_scripts.Table(); });
    m_pluginServices.Update([this](PluginDirectoryServices& table) {
      table.installModal = [this](const std::string& id, bool prompt) {
        std::lock_guard lock(m_mutex);
        m_installs.push_back(id + (prompt ? " prompt" : ""));
        // Null unless a test sets it, which stands for an install that brought nothing.
        return m_installable;
      };
      table.getSettingBool = [this](const std::string& key) {
        // Reads the flag on each call, so a test can switch the setting between two listings.
        return key == "filelists.ignorethewhensorting" && m_ignoreThe;
      };
      table.getSettingString = [](const std::string& key) {
        // The row for sort method 23 expects this same string as its first label mask.
        return key == "musicfiles.trackformat" ? std::string("[%N. ]%A - %T") : std::string();
      };
    });
  }

  // Comes before the members are destroyed, so no script thread is left using them.
  void TearDown() override { m_scripts.JoinAll(); }

  // Lists url on this thread.
  bool List(const std::string& url, CFileItemList& items)
  {
    // A new object for each listing, so no progress or cancellation carries over from the one
    // before.
    CPluginDirectory directory;
    return directory.GetDirectory(CURL(url), items);
  }

  std::vector<std::string> Installs()
  {
    std::lock_guard lock(m_mutex);
    return m_installs;
  }

  testsupport::CFakeAddonManager m_addons;
  CFakeScripts m_scripts;
  testsupport::CScopedServices<AddonServices> m_addonServices;
  testsupport::CScopedServices<ScriptInvocationServices> m_scriptServices;
  testsupport::CScopedServices<PluginDirectoryServices> m_pluginServices;
  // Guards m_installs, since the install callback runs on whichever thread is listing.
  std::mutex m_mutex;
  std::vector<std::string> m_installs;
  AddonRecordPtr m_installable;
  bool m_ignoreThe = false;
};

TEST_F(PluginDirectoryTest, AListingCollectsWhatTheScriptReports)
{
  m_scripts.body = [](const Args& args, CFakeScripts::Script&) {
    const int handle = HandleOf(args);
    const CFileItem first = Item("plugin://plugin.video.x/one", true);
    EXPECT_TRUE(CPluginDirectory::AddItem(handle, &first, 3));
    CFileItemList more;
    more.Add(std::make_shared<CFileItem>(Item("plugin://plugin.video.x/two")));
    more.Add(std::make_shared<CFileItem>(Item("plugin://plugin.video.x/three")));
    EXPECT_TRUE(CPluginDirectory::AddItems(handle, &more, 3));
    // Made after AddItems returned: the listing must still show the old label, which proves that
    // it holds copies.
    more[0]->SetLabel("changed after the call");
    CPluginDirectory::SetContent(handle, "movies");
    // This one property ends up as the list's fanart image and not as a property, while
    // plugincategory stays a property.
    CPluginDirectory::SetProperty(handle, "fanart_image", "special://home/fanart.jpg");
    CPluginDirectory::SetProperty(handle, "plugincategory", "Favourites");
    CPluginDirectory::SetSetting(handle, "quality", "720p");
    EXPECT_EQ(CPluginDirectory::GetSetting(handle, "quality"), "720p");
    // The flags are success, replace listing and cache. Here they give a list that replaces the
    // previous one and is not cached; the second listing passes false and true for the last two
    // and gets IfSlow caching without replacement.
    CPluginDirectory::EndOfDirectory(handle, true, true, false);
  };

  CFileItemList items;
  // Present before the listing starts, to show that reported items are appended and nothing is
  // cleared.
  items.Add(std::make_shared<CFileItem>(Item("kept")));
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("plugin://plugin.video.x/folder/?a=1&b=2", items));

  const std::vector<CFakeScripts::Call> calls = m_scripts.Calls();
  // One listing starts the script exactly once.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].scriptPath, "/addons/plugin.video.x/main.py");
  EXPECT_EQ(calls[0].addonId, "plugin.video.x");
  ASSERT_EQ(calls[0].args.size(), 3u);
  EXPECT_EQ(calls[0].args[0], "plugin://plugin.video.x/folder/");
  EXPECT_GT(HandleOf(calls[0].args), 0);
  EXPECT_EQ(calls[0].args[2], "?a=1&b=2");

  std::vector<std::string> paths;
  for (int i = 0; i < items.Size(); ++i)
    paths.push_back(items[i]->GetPath());
  EXPECT_EQ(paths, (std::vector<std::string>{"kept", "plugin://plugin.video.x/one",
                                             "plugin://plugin.video.x/two",
                                             "plugin://plugin.video.x/three"}));
  EXPECT_EQ(items[2]->GetLabel(), "plugin://plugin.video.x/two") << "items are copied";
  EXPECT_TRUE(items[1]->m_bIsFolder);
  EXPECT_EQ(items.GetPath(), "plugin://plugin.video.x/folder/?a=1&b=2");
  // The label is the name in the add-on record, as the script did not set one.
  EXPECT_EQ(items.GetLabel(), "X Videos");
  EXPECT_EQ(items.GetContent(), "movies");
  EXPECT_EQ(items.GetArt("fanart"), "special://home/fanart.jpg");
  EXPECT_EQ(items.GetProperty("plugincategory").asString(), "Favourites");
  EXPECT_FALSE(items.HasProperty("fanart_image"));
  EXPECT_TRUE(items.GetReplaceListing());
  EXPECT_EQ(items.GetCacheToDisc(), CFileItemList::CacheType::Never);
  EXPECT_EQ(m_addons.Setting("plugin.video.x", "quality"), "720p");

  // A directory that ended without sort methods offers one; the next
  // listing gets a handle of its own.
  const std::vector<ViewSortEntry> sorts = items.GetSortDetails();
  ASSERT_EQ(sorts.size(), 1u);
  EXPECT_EQ(sorts[0].sortDescription, SortDescription(SortByNone, SortOrderAscending));
  EXPECT_EQ(sorts[0].buttonLabel, 552);
  EXPECT_EQ(sorts[0].labelMasks, CItemLabelMasks("%L", "%D", "", ""));

  m_scripts.body = [](const Args& args, CFakeScripts::Script&) {
    CPluginDirectory::EndOfDirectory(HandleOf(args), true, false, true);
  };
  CFileItemList second;
  ASSERT_TRUE(List("plugin://plugin.video.x/", second));
  EXPECT_EQ(second.GetCacheToDisc(), CFileItemList::CacheType::IfSlow);
  EXPECT_FALSE(second.GetReplaceListing());
  // Handles grow from one listing to the next, so a late callback cannot hit the directory of a
  // newer listing by reusing an old number.
  EXPECT_GT(HandleOf(m_scripts.Calls().at(1).args), HandleOf(calls[0].args));
  EXPECT_EQ(m_scripts.Calls().at(1).args[2], "") << "no options, empty third argument";
}

TEST_F(PluginDirectoryTest, SortMethodsFollowTheScriptModuleTable)
{
  struct Row
  {
    int method;
    SortBy sortBy;
    SortAttribute attributes;
    int buttonLabel;
    CItemLabelMasks masks;
  };
  // Each row gives a method number and the entry it must produce. The script passes "%D" as second
  // mask, and most rows keep it, but methods 3, 28 and 42 bring their own and method 6 has empty
  // masks. Method 1 comes twice because a repeated call has to add a second entry.
  const Row rows[] = {
      {0, SortByNone, SortAttributeNone, 552, {"%T", "%D"}},
      {1, SortByLabel, SortAttributeNone, 551, {"%T", "%D"}},
      {3, SortByDate, SortAttributeNone, 552, {"%T", "%J"}},
      {6, SortByDriveType, SortAttributeNone, 564, {"", ""}},
      {7, SortByTrack, SortAttributeNone, 554, {"[%N. ]%T", "%D"}},
      {23, SortByPlaylist, SortAttributeNone, 559, {"[%N. ]%A - %T", "%D"}},
      {28, SortByProductionCode, SortAttributeNone, 20368, {"%H. %T", "%P", "%H. %T", "%P"}},
      {31, SortByTime, SortAttributeNone, 180, {"%T", "%D"}},
      {35, SortByLabel, SortAttributeIgnoreFolders, 551, {"%T", "%D"}},
      {39, SortByNone, SortAttributeNone, 571, {"%T", "%D"}},
      {40, SortByChannel, SortAttributeNone, 19029, {"%T", "%D"}},
      {42, SortByBitrate, SortAttributeNone, 623, {"%T", "%X"}},
      {1, SortByLabel, SortAttributeNone, 551, {"%T", "%D"}},
  };
  // Between them the script asks for methods without a row; they add nothing.
  const int nothing[] = {12, 41, 99, -1, 44};
  m_scripts.body = [&rows, &nothing](const Args& args, CFakeScripts::Script&) {
    const int handle = HandleOf(args);
    for (const Row& row : rows)
    {
      // Each real method is followed by the five without a row, so an entry added by mistake would
      // shift the order as well as the count. Of 78 calls, 13 must leave an entry.
      CPluginDirectory::AddSortMethod(handle, row.method, "%D");
      for (int method : nothing)
        CPluginDirectory::AddSortMethod(handle, method, "%D");
    }
    CPluginDirectory::EndOfDirectory(handle, true, false, true);
  };
  CFileItemList items;
  ASSERT_TRUE(List("plugin://plugin.video.x/", items));
  const std::vector<ViewSortEntry> sorts = items.GetSortDetails();
  ASSERT_EQ(sorts.size(), std::size(rows)) << "duplicates stay, no default is added";
  for (size_t i = 0; i < sorts.size(); ++i)
  {
    // The setting is still off here, so the title-like methods are expected without the article
    // attribute.
    SortDescription expected(rows[i].sortBy, SortOrderAscending);
    expected.sortAttributes = rows[i].attributes;
    EXPECT_EQ(sorts[i].sortDescription, expected) << rows[i].method;
    EXPECT_EQ(sorts[i].buttonLabel, rows[i].buttonLabel) << rows[i].method;
    EXPECT_EQ(sorts[i].labelMasks, rows[i].masks) << rows[i].method;
  }

  // "Ignore the" follows the setting at the time of the call.
  m_ignoreThe = true;
  m_scripts.body = [](const Args& args, CFakeScripts::Script&) {
    // The first five methods follow the setting. The last, 25, does not, which is why the loop
    // below stops at 5 and the sixth entry is checked by itself.
    for (int method : {2, 10, 13, 27, 33, 25})
      CPluginDirectory::AddSortMethod(HandleOf(args), method, "%D");
    CPluginDirectory::EndOfDirectory(HandleOf(args), true, false, true);
  };
  CFileItemList ignoring;
  ASSERT_TRUE(List("plugin://plugin.video.x/", ignoring));
  const std::vector<ViewSortEntry> ignored = ignoring.GetSortDetails();
  ASSERT_EQ(ignored.size(), 6u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(ignored[i].sortDescription.sortAttributes, SortAttributeIgnoreArticle) << i;
  EXPECT_EQ(ignored[5].sortDescription.sortAttributes, SortAttributeNone) << "video title";
}

TEST_F(PluginDirectoryTest, FailuresStillHandOverWhatArrived)
{
  struct Case
  {
    const char* what;
    std::function<void(int handle)> ending;
  };
  // In the first case the listing has to notice that the script is gone; in the second the script
  // reports the failure itself. Either way GetDirectory returns false, yet the item received
  // before that stays in the list.
  const Case cases[] = {
      {"exits without ending its directory", [](int) {}},
      {"ends its directory with failure",
       [](int handle) { CPluginDirectory::EndOfDirectory(handle, false, false, true); }},
  };
  for (const Case& c : cases)
  {
    m_scripts.body = [&c](const Args& args, CFakeScripts::Script&) {
      const CFileItem item = Item("plugin://plugin.video.x/arrived");
      CPluginDirectory::AddItem(HandleOf(args), &item, 1);
      c.ending(HandleOf(args));
    };
    CFileItemList items;
    EXPECT_FALSE(List("plugin://plugin.video.x/", items)) << c.what;
    ASSERT_EQ(items.Size(), 1) << c.what;
    EXPECT_EQ(items[0]->GetPath(), "plugin://plugin.video.x/arrived") << c.what;
  }

  testsupport::CLogCapture log;
  m_scripts.body = nullptr; // the invoker cannot start anything
  CFileItemList items;
  EXPECT_FALSE(List("plugin://plugin.video.x/", items));
  EXPECT_TRUE(log.Has("Unable to run plugin X Videos")) << log.Text();
}

TEST_F(PluginDirectoryTest, ACancelledScriptGetsItsGraceThenTheListingEndsWithoutIt)
{
  // The flags fix the order of the two threads: first item added, cancel issued, second item
  // added, script released. secondResult starts as true so that a false can only come from the
  // call.
  std::atomic<bool> firstAdded{false};
  std::atomic<bool> cancelIssued{false};
  std::atomic<bool> secondAdded{false};
  std::atomic<bool> secondResult{true};
  std::atomic<bool> release{false};
  // The script notices the cancel but never ends, even when asked to stop.
  m_scripts.body = [&](const Args& args, CFakeScripts::Script&) {
    const CFileItem first = Item("plugin://plugin.video.x/first");
    CPluginDirectory::AddItem(HandleOf(args), &first, 2);
    firstAdded = true;
    while (!cancelIssued)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const CFileItem second = Item("plugin://plugin.video.x/second");
    secondResult = CPluginDirectory::AddItem(HandleOf(args), &second, 2);
    secondAdded = true;
    while (!release)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };

  CClockOffset clock;
  CPluginDirectory directory;
  CFileItemList items;
  std::atomic<bool> done{false};
  bool result = true;
  std::thread lister([&] {
    result = directory.GetDirectory(CURL("plugin://plugin.video.x/"), items);
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return firstAdded.load(); }));
  // Taken before the cancel, so the time measured up to the stop request cannot come out shorter
  // than the real grace.
  const unsigned int cancelledAt = VrinThreads::SystemClockMillis();
  // Called from this thread while the other one is still waiting inside GetDirectory.
  directory.CancelDirectory();
  cancelIssued = true;
  ASSERT_TRUE(WaitFor([&] { return secondAdded.load(); }));
  EXPECT_FALSE(secondResult) << "item calls answer false once cancelled";
  // A few polls on an unmoved clock: still within the grace.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(m_scripts.AnyStopRequested());
  EXPECT_FALSE(done);

  const bool ended = WaitFor([&] {
    // Each poll adds 250 ms to the process clock, so the grace and the wait after the stop request
    // run out in moments.
    clock.Advance(250);
    return done.load();
  });
  // Lets the script's thread finish at last. Without it the join in TearDown would wait forever,
  // as this script ignores stop requests.
  release = true;
  lister.join();
  EXPECT_TRUE(ended) << "the listing ends although the script never does";
  EXPECT_FALSE(result);
  EXPECT_TRUE(m_scripts.AnyStopRequested());
  // Unsigned subtraction, which stays correct even if the millisecond counter wraps between the
  // two readings.
  EXPECT_GE(m_scripts.StopRequestedAt() - cancelledAt, CPluginDirectory::CancelGraceMs);
  // The second item counts although its AddItem answered false: the false tells the script to stop
  // working, it does not reject the item.
  EXPECT_EQ(items.Size(), 2) << "what arrived is handed over";
}

TEST_F(PluginDirectoryTest, AnApplicationStopEndsTheWait)
{
  std::atomic<bool> stopping{false};
  m_pluginServices.Update([&stopping](PluginDirectoryServices& table) {
    table.isApplicationStopping = [&stopping] { return stopping.load(); };
  });
  m_scripts.body = [&stopping](const Args& args, CFakeScripts::Script& self) {
    const CFileItem item = Item("plugin://plugin.video.x/a");
    CPluginDirectory::AddItem(HandleOf(args), &item, 1);
    // Raised after the item was added, so one item is certain to be there when the wait ends.
    stopping = true;
    // The script leaves only when asked to stop, so the listing has to pass the application's stop
    // on to it.
    while (!self.stopRequested)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  CFileItemList items;
  EXPECT_FALSE(List("plugin://plugin.video.x/", items));
  EXPECT_TRUE(m_scripts.AnyStopRequested());
  EXPECT_EQ(items.Size(), 1);
}

TEST_F(PluginDirectoryTest, CallbacksAfterTheEndFindNoHandle)
{
  // Keeps the script alive past EndOfDirectory until the listing has returned, so its last calls
  // surely come too late.
  std::atomic<bool> listed{false};
  std::atomic<bool> lateResult{true};
  // Differs from the empty answer expected for a dead handle, so a call that did nothing would be
  // noticed.
  std::string lateSetting = "unset";
  m_scripts.body = [&](const Args& args, CFakeScripts::Script&) {
    const int handle = HandleOf(args);
    CPluginDirectory::EndOfDirectory(handle, true, false, true);
    while (!listed)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const CFileItem item = Item("plugin://plugin.video.x/late");
    lateResult = CPluginDirectory::AddItem(handle, &item, 1);
    CPluginDirectory::SetContent(handle, "late");
    lateSetting = CPluginDirectory::GetSetting(handle, "quality");
  };
  testsupport::CLogCapture log;
  CFileItemList items;
  ASSERT_TRUE(List("plugin://plugin.video.x/", items));
  const int handle = HandleOf(m_scripts.Calls().at(0).args);
  listed = true;
  // lateSetting is a plain string written by the script's thread, so it may be read only after the
  // join.
  m_scripts.JoinAll();
  EXPECT_FALSE(lateResult);
  EXPECT_EQ(lateSetting, "");
  EXPECT_TRUE(log.Has("Attempt to use invalid handle " + std::to_string(handle))) << log.Text();
  EXPECT_TRUE(items.IsEmpty());
  EXPECT_EQ(items.GetContent(), "");
}

TEST_F(PluginDirectoryTest, ProgressCountsReceivedItemsAgainstTheAnnouncedTotal)
{
  std::atomic<bool> added{false};
  std::atomic<bool> measured{false};
  m_scripts.body = [&](const Args& args, CFakeScripts::Script&) {
    const CFileItem item = Item("plugin://plugin.video.x/a");
    // 30 items against an announced total of 20 give 30 / 20 * 100 = 150 percent.
    for (int i = 0; i < 30; ++i)
      CPluginDirectory::AddItem(HandleOf(args), &item, 20);
    added = true;
    // Holds the directory open until the progress has been read, so the value is taken in the
    // middle of a listing.
    while (!measured)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CPluginDirectory::EndOfDirectory(HandleOf(args), true, false, true);
  };
  CPluginDirectory directory;
  EXPECT_EQ(directory.GetProgress(), 0.0f);
  CFileItemList items;
  std::thread lister([&] { directory.GetDirectory(CURL("plugin://plugin.video.x/"), items); });
  ASSERT_TRUE(WaitFor([&] { return added.load(); }));
  EXPECT_FLOAT_EQ(directory.GetProgress(), 150.0f) << "not capped";
  measured = true;
  lister.join();
  EXPECT_EQ(items.Size(), 30);
}

TEST_F(PluginDirectoryTest, ResolveTurnsTheItemIntoThePlayableOne)
{
  m_scripts.body = [](const Args& args, CFakeScripts::Script&) {
    CFileItem resolved = Item("http://media.example/a.mp4");
    resolved.SetMimeType("video/mp4");
    resolved.SetLabel("Resolved title");
    resolved.SetArt("thumb", "http://media.example/a.jpg");
    CPluginDirectory::SetResolvedUrl(HandleOf(args), true, &resolved);
  };
  struct Case
  {
    const char* original; // nullptr: the item has none yet
    const char* expected;
  };
  // The original URL is the first plugin path of a chain. An item without one gets the path it had
  // before resolving; an item that already has one keeps it.
  const Case cases[] = {
      {nullptr, "plugin://plugin.video.x/play?id=7"},
      {"plugin://plugin.video.x/first", "plugin://plugin.video.x/first"},
  };
  for (const Case& c : cases)
  {
    CFileItem item = Item("plugin://plugin.video.x/play?id=7");
    // The resolved item has no second label, so this one must survive although the first label is
    // replaced.
    item.SetLabel2("second label");
    if (c.original != nullptr)
      item.SetProperty("original_listitem_url", CVariant(c.original));
    ASSERT_TRUE(CPluginDirectory::ResolveItem(item.GetPath(), item));
    EXPECT_EQ(item.GetPath(), "http://media.example/a.mp4");
    EXPECT_EQ(item.GetMimeType(), "video/mp4");
    EXPECT_EQ(item.GetLabel(), "Resolved title");
    EXPECT_EQ(item.GetLabel2(), "second label") << "an empty label does not replace";
    EXPECT_EQ(item.GetArt("thumb"), "http://media.example/a.jpg");
    EXPECT_EQ(item.GetProperty("original_listitem_url").asString(), c.expected);
  }

  // The script supplies an item but reports failure. That item must be ignored: path and
  // properties of the caller's item stay as they were.
  m_scripts.body = [](const Args& args, CFakeScripts::Script&) {
    const CFileItem resolved = Item("http://media.example/b.mp4");
    CPluginDirectory::SetResolvedUrl(HandleOf(args), false, &resolved);
  };
  CFileItem item = Item("plugin://plugin.video.x/play?id=8");
  EXPECT_FALSE(CPluginDirectory::ResolveItem(item.GetPath(), item));
  EXPECT_EQ(item.GetPath(), "plugin://plugin.video.x/play?id=8");
  EXPECT_FALSE(item.HasProperty("original_listitem_url"));
}

// The progress dialog of a slow resolve, closed through the messenger.
class CFakeProgressDialog : public XFILE::IPluginProgressDialog
{
public:
  bool IsActive() const override { return active; }
  void SetHeading(const CVariant& heading) override { this->heading = heading.asString(); }
  void SetLine(int line, const CVariant& text) override
  {
    // A line can be text or a string number. The number is kept as digits, so 10214 is stored as
    // "10214".
    lines[line] = text.isString() ? text.asString() : std::to_string(text.asInteger());
  }
  void ShowProgressBar(bool show) override { progressBar = show; }
  // Opening is counted, not remembered as active, so a resolve that opened the dialog again on
  // each poll would show up.
  void Open() override { ++opened; }
  void Progress() override { ++steps; }
  bool IsCanceled() const override { return cancelled; }
  void* GetWindow() override { return &window; }

  std::atomic<bool> active{false};
  std::atomic<bool> cancelled{false};
  std::string heading;
  std::map<int, std::string> lines;
  // Starts as true, so the false expected later proves that the resolve switched the bar off.
  bool progressBar = true;
  std::atomic<int> opened{0};
  // The test waits for the first step before it reads heading and lines, which the resolving
  // thread fills in.
  std::atomic<int> steps{0};
  // Only its address matters: the close message has to carry it as payload.
  int window = 0;
};

class CWindowCloses : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskWindowManager; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    // Copies the fields instead of keeping the message pointer, since the test looks at them after
    // dispatch is over.
    received.push_back({message->dwMessage, message->param1, message->param2, message->lpVoid});
  }
  struct Received
  {
    uint32_t id;
    int param1;
    int param2;
    void* payload;
  };
  std::vector<Received> received;
};

TEST_F(PluginDirectoryTest, ASlowResolveShowsTheProgressDialogWhichCanCancel)
{
  // The messenger is given this object's address, so the object has to outlive the test. The
  // static flag below registers it once, even if the test is repeated in the same process.
  static CWindowCloses closes;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&closes);
    return true;
  }();
  ASSERT_TRUE(registered);
  // Delivers whatever earlier tests left in the queue, so that the count of one message at the end
  // belongs to this resolve.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  closes.received.clear();

  CFakeProgressDialog dialog;
  m_pluginServices.Update([&dialog](PluginDirectoryServices& table) {
    table.getProgressDialog = [&dialog]() -> XFILE::IPluginProgressDialog* { return &dialog; };
  });
  m_scripts.body = [](const Args&, CFakeScripts::Script& self) {
    while (!self.stopRequested)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };

  CClockOffset clock;
  std::atomic<bool> done{false};
  bool result = true;
  CFileItem item = Item("plugin://plugin.video.x/play");
  std::thread resolver([&] {
    result = CPluginDirectory::ResolveItem(item.GetPath(), item);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(dialog.opened, 0) << "quick scripts show nothing";
  // Jumps just past the delay in one step, without waiting for it in real time.
  clock.Advance(CPluginDirectory::ProgressDialogDelayMs + 1);
  ASSERT_TRUE(WaitFor([&] { return dialog.steps > 0; }));
  EXPECT_EQ(dialog.opened, 1);
  EXPECT_EQ(dialog.heading, "X Videos");
  EXPECT_EQ(dialog.lines, (std::map<int, std::string>{{0, "10214"}, {1, ""}, {2, ""}}));
  EXPECT_FALSE(dialog.progressBar);

  // Plays the user pressing cancel. The script ends only on a stop request, so the resolve must
  // turn the cancel into one after the grace, which the advancing clock shortens.
  dialog.cancelled = true;
  EXPECT_TRUE(WaitFor([&] {
    clock.Advance(250);
    return done.load();
  }));
  resolver.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(m_scripts.AnyStopRequested());
  EXPECT_EQ(item.GetPath(), "plugin://plugin.video.x/play");

  // The resolving thread only queued the close of the dialog; it is delivered here, on the thread
  // that processes messages.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  ASSERT_EQ(closes.received.size(), 1u);
  EXPECT_EQ(closes.received[0].id, 0x8000004u);
  EXPECT_EQ(closes.received[0].param1, -1);
  EXPECT_EQ(closes.received[0].param2, 0);
  EXPECT_EQ(closes.received[0].payload, &dialog.window);
}

TEST_F(PluginDirectoryTest, TheMainThreadKeepsTheGuiAliveWhileItWaits)
{
  CGraphicContext& gui = CGraphicContext::GetInstance();
  testsupport::CScopedServices<GraphicContextLink> link;
  link.Update([](GraphicContextLink& table) {
    table.guiLock = []() -> CCriticalSection* { return CGraphicContext::Created(); };
  });
  std::atomic<int> passes{0};
  std::vector<unsigned int> heldDuringPasses;
  m_pluginServices.Update([&](PluginDirectoryServices& table) {
    // The fixture's thread plays the main thread. The script's thread has another id and is not
    // taken for it.
    const std::thread::id main = std::this_thread::get_id();
    table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    table.processRenderLoop = [&] {
      // Exit gives up all levels of the GUI lock and returns how many there were, and Restore
      // takes them back. Used as a pair, they measure the depth held during a pass and leave it
      // unchanged.
      const unsigned int held = gui.Exit();
      gui.Restore(held);
      heldDuringPasses.push_back(held);
      ++passes;
    };
  });
  std::atomic<bool> tookGuiLock{false};
  m_scripts.body = [&](const Args& args, CFakeScripts::Script&) {
    // A script that touches the GUI from its thread.
    WaitFor([&] { return passes >= 2; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Succeeds only if the main thread lets go of the lock between passes. The deadline makes a
    // lock that is never released end in a failed test and not in a deadlock.
    while (!gui.TryLock())
    {
      if (std::chrono::steady_clock::now() > end)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tookGuiLock = true;
    const CFileItem item = Item("plugin://plugin.video.x/a");
    // Reports an item while holding the GUI lock, so AddItem must not depend on the main thread
    // having it.
    CPluginDirectory::AddItem(HandleOf(args), &item, 1);
    gui.Unlock();
    CPluginDirectory::EndOfDirectory(HandleOf(args), true, false, true);
  };

  CFileItemList items;
  {
    // Two nested levels, because giving up just one of them would still keep the script out.
    CScopedLock outer(gui);
    CScopedLock inner(gui);
    EXPECT_TRUE(List("plugin://plugin.video.x/", items));
    const unsigned int held = gui.Exit();
    gui.Restore(held);
    EXPECT_EQ(held, 2u) << "every level is taken back";
  }
  EXPECT_TRUE(tookGuiLock);
  EXPECT_EQ(items.Size(), 1);
  ASSERT_GE(heldDuringPasses.size(), 2u);
  // The lock has to be back at full depth for each pass, since rendering runs as if the wait had
  // never released it.
  for (unsigned int held : heldDuringPasses)
    EXPECT_EQ(held, 2u);
}

TEST_F(PluginDirectoryTest, AddOnsAreFoundOrOfferedForInstall)
{
  m_scripts.body = [](const Args& args, CFakeScripts::Script&) {
    // A script that is merely run gets the handle -1 and has no directory to end.
    if (HandleOf(args) > 0)
      CPluginDirectory::EndOfDirectory(HandleOf(args), true, false, true);
  };

  // A listing also runs an add-on of another type; running with parameters
  // takes plug-ins only.
  CFileItemList items;
  EXPECT_TRUE(List("plugin://script.tool/", items));
  EXPECT_EQ(m_scripts.Calls().back().scriptPath, "/addons/script.tool/run.py");
  EXPECT_TRUE(Installs().empty());

  testsupport::CLogCapture log;
  // The add-on exists but has the wrong type. It is treated like a missing one, so an install is
  // offered and the run fails.
  EXPECT_FALSE(CPluginDirectory::RunScriptWithParams("plugin://script.tool/"));
  EXPECT_EQ(Installs(), std::vector<std::string>{"script.tool prompt"});
  EXPECT_TRUE(log.Has("Unable to find plugin script.tool"));

  EXPECT_FALSE(List("plugin://plugin.missing/", items));
  EXPECT_EQ(Installs().back(), "plugin.missing prompt") << "never without asking the user";
  EXPECT_TRUE(log.Has("Unable to find plugin plugin.missing"));

  const size_t calls = m_scripts.Calls().size();
  ASSERT_TRUE(CPluginDirectory::RunScriptWithParams("plugin://plugin.video.x/run?x=1"));
  ASSERT_EQ(m_scripts.Calls().size(), calls + 1);
  // A plain run passes the same three arguments as a listing, with -1 in place of a handle.
  EXPECT_EQ(m_scripts.Calls().back().args, (Args{"plugin://plugin.video.x/run", "-1", "?x=1"}));

  // What the installer brings in runs at once.
  AddonRecord installed;
  installed.id = "plugin.audio.new";
  installed.name = "New";
  installed.type = TypePlugin;
  installed.libPath = "/addons/plugin.audio.new/main.py";
  // From here on the install callback returns this record, and the run goes on with it straight
  // away instead of failing.
  m_installable = std::make_shared<const AddonRecord>(installed);
  EXPECT_TRUE(CPluginDirectory::RunScriptWithParams("plugin://plugin.audio.new/"));
  EXPECT_EQ(m_scripts.Calls().back().scriptPath, "/addons/plugin.audio.new/main.py");

  const size_t installs = Installs().size();
  // A second capture, so the messages already logged in this test do not count against the search
  // below.
  testsupport::CLogCapture quiet;
  EXPECT_FALSE(CPluginDirectory::RunScriptWithParams("plugin:///run"));
  EXPECT_EQ(Installs().size(), installs) << "no host, no install prompt";
  EXPECT_EQ(quiet.Text().find("plugin"), std::string::npos) << "and nothing logged";

  // The add-on is found this time, but its script cannot be started, so the failure names the
  // add-on and no install is involved.
  m_scripts.body = nullptr;
  EXPECT_FALSE(CPluginDirectory::RunScriptWithParams("plugin://plugin.video.x/"));
  EXPECT_TRUE(quiet.Has("Unable to run plugin X Videos"));
}

} // namespace
