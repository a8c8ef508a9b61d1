/*
 * Tests screensaver add-ons fetched by id from TopWindowsServices, both as a binary library and as
 * a .py script. The library test drives one add-on from Create to Destroy, then reads what the
 * library wrote to got.txt. The script tests look at the script manager, the log and the alarm
 * that delays the stop. They share process-wide singletons: the handler registered for .py stays,
 * so the test that needs no invoker skips itself when one is already there, and no stop alarm is
 * left pending.
 */
#include "addons/binary/kinds/ScreenSaver.h"

#include "addons/binary/kinds/test/KindsFixture.h"
#include "core/Util.h"
#include "gui/GraphicContext.h"
#include "jobs/services/AlarmClock.h"
#include "scripting/LanguageInvoker.h"
#include "scripting/ScriptInvocationManager.h"
#include "testsupport/Eventually.h"
#include "windows/TopWindowsServices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using ADDON::CScreenSaver;

class ScreenSaverTest : public kindstest::KindsTest
{};

// The window's add-on, as the wiring hands it: created with the whole
// screen, started, drawn, stopped and destroyed, the library gone after.
TEST_F(ScreenSaverTest, BinaryScreensaverCoversTheScreenAndGoesWithDestroy)
{
  // Besides copying the library, this creates the user folder. The library opens got.txt there in
  // append mode and would write nothing if the folder were missing.
  InstallKind("screensaver.test", PEMTAR_TEST_SCREENSAVER, "vrin.ui.screensaver");
  auto addon = GetServices<TopWindowsServices>()->getScreensaverAddon("screensaver.test");
  ASSERT_NE(nullptr, addon);
  ASSERT_TRUE(addon->Create());
  ASSERT_TRUE(addon->IsLibraryLoaded());
  addon->Start();
  // Two frames are drawn, but the library logs only the first one after a start, so a single
  // render line is expected below.
  addon->Render();
  addon->Render();
  addon->Stop();
  addon->Destroy();
  EXPECT_FALSE(addon->IsLibraryLoaded());

  const CGraphicContext& context = CGraphicContext::GetInstance();
  const std::vector<std::string> got = Lines(UserFolder("screensaver.test") / "got.txt");
  // One line each for props, start, render and stop. This has to be an ASSERT, because got[0] and
  // begin() + 1 below need the lines to exist.
  ASSERT_EQ(4u, got.size());
  // A find result of 0 means the line begins with this text, e.g. "props 0 0 1280 720 " for a
  // 1280x720 context. The pixel ratio that follows is not checked.
  EXPECT_EQ(0u, got[0].find("props 0 0 " + std::to_string(context.GetWidth()) + " " +
                            std::to_string(context.GetHeight()) + " "))
      << got[0];
  // Name, add-on path and profile path are joined by "|". The add-on path comes without a trailing
  // slash, the profile path with one.
  EXPECT_NE(std::string::npos,
            got[0].find("screensaver.test|" + m_folders.Root("home") + "addons/screensaver.test|" +
                        m_folders.Root("profile") + "addon_data/screensaver.test/"))
      << got[0];
  EXPECT_EQ((std::vector<std::string>{"start", "render", "stop"}),
            std::vector<std::string>(got.begin() + 1, got.end()));
  EXPECT_TRUE(m_log.Has("ADDON: Dll Destroyed - screensaver.test"));
}

TEST_F(ScreenSaverTest, UnknownOrBuiltInIdsGiveNoAddon)
{
  for (const char* id : {"", "screensaver.missing"})
    EXPECT_EQ(nullptr, GetServices<TopWindowsServices>()->getScreensaverAddon(id)) << id;
}

// The stop command's one parameter is the path, whatever it holds.
TEST(ScreenSaverStopCommand, QuotesThePathForTheCommandParser)
{
  // The paths hold a comma, parentheses, quotes, a backslash and a blank, which a command parser
  // could take for syntax.
  for (const std::string path :
       {"/addons/a/default.py", "/addons/a,b/x).py", "/addons/\"q\"/s\\t.py", "/x (1)/y.py"})
  {
    std::string function;
    std::vector<std::string> parameters;
    // A round trip through the program's own parser: "/addons/a,b/x).py" must come back as one
    // parameter, not cut at the comma or the parenthesis.
    CUtil::SplitExecFunction(CScreenSaver::StopCommand(path), function, parameters);
    EXPECT_EQ("StopScript", function);
    EXPECT_EQ(std::vector<std::string>{path}, parameters) << path;
  }
}

// With no invoker for ".py" a script screensaver does not start, and it is
// not loaded as a library either: one line in the log, no status report.
TEST_F(ScreenSaverTest, ScriptWithoutAnInvokerDoesNotStart)
{
  // The stand-in runtime below stays registered for the process.
  if (CScriptInvocationManager* scripts = CScriptInvocationManager::Existing();
      scripts != nullptr && scripts->InvokerFor("a.py") != nullptr)
    GTEST_SKIP() << "a script runtime was registered by an earlier test";
  // InstallKind does not fit here: it copies a library file and names it in library_linux, while a
  // script is named in the plain library attribute.
  const auto folder = m_folders.AddAddon(
      "home", "screensaver.script",
      addonstest::Descriptor("screensaver.script",
                             "<extension point=\"vrin.ui.screensaver\" library=\"default.py\"/>" +
                                 std::string(addonstest::AllPlatforms())));
  testsupport::WriteFile(std::filesystem::path(folder) / "default.py", "pass\n");
  // Descriptor and script are written before Init, so that it can find the add-on.
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  auto addon = GetServices<TopWindowsServices>()->getScreensaverAddon("screensaver.script");
  ASSERT_NE(nullptr, addon);
  EXPECT_FALSE(addon->Create());
  EXPECT_FALSE(addon->IsLibraryLoaded());
  // Exactly one, so a repeated message fails the test as well as a missing one.
  EXPECT_EQ(1u, m_log.Count("screensaver screensaver.script: no invoker runs"));
  EXPECT_FALSE(m_log.Has("Can't load Dll"));
  EXPECT_FALSE(m_log.Has("Could not locate"));
  // Its window closing puts off the stop of a script that may run.
  addon->Destroy();
  EXPECT_TRUE(CAlarmClock::GetInstance().HasAlarm(CScreenSaver::StopAlarm));
  // The alarm service outlives this test, so the pending stop is removed before it can fire during
  // another one.
  CAlarmClock::GetInstance().Stop(CScreenSaver::StopAlarm, true);
}

// A stand-in for the Python runtime: each script runs until stopped, and
// every start and stop is counted.
class CWaitingInvoker : public ILanguageInvoker
{
public:
  explicit CWaitingInvoker(ILanguageInvocationHandler* handler) : ILanguageInvoker(handler) {}
  // Static because the handler makes the invokers and the test never holds one; atomic because
  // scripts may run on another thread. They are not reset, so a test compares with a value taken
  // beforehand.
  static inline std::atomic<int> started{0};
  static inline std::atomic<int> stopped{0};

protected:
  bool ExecuteScript(const std::string&, const std::vector<std::string>&) override
  {
    ++started;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a stop that comes before the wait: m_stop is then already true and the
    // script returns at once.
    m_wake.wait(lock, [&] { return m_stop; });
    return true;
  }
  bool StopScript(bool) override
  {
    ++stopped;
    // The flag changes under the mutex, so the wake-up cannot fall between the script's check of
    // m_stop and its sleep.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
    return true;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
};

class CWaitingHandler : public ILanguageInvocationHandler
{
public:
  // Each invoker has its own m_stop, so a script stopped earlier does not end a later one.
  std::shared_ptr<ILanguageInvoker> NewInvoker() override
  {
    return std::make_shared<CWaitingInvoker>(this);
  }
};

// With an invoker the script runs on its own; closing puts its stop off by
// 15 seconds, and a screensaver back before then keeps the script that runs.
TEST_F(ScreenSaverTest, ScriptRunsUntilItsPutOffStop)
{
  // Static, because the manager is given a pointer to the handler and is not told to drop it when
  // the test ends.
  static CWaitingHandler handler;
  CScriptInvocationManager& scripts = CScriptInvocationManager::GetInstance();
  scripts.AddLanguageHandler(&handler, ".py");
  const auto folder = m_folders.AddAddon(
      "home", "screensaver.script",
      addonstest::Descriptor("screensaver.script",
                             "<extension point=\"vrin.ui.screensaver\" library=\"default.py\"/>" +
                                 std::string(addonstest::AllPlatforms())));
  const std::string script = (std::filesystem::path(folder) / "default.py").string();
  testsupport::WriteFile(script, "pass\n");
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  const int startedBefore = CWaitingInvoker::started;

  auto first = GetServices<TopWindowsServices>()->getScreensaverAddon("screensaver.script");
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->Create());
  EXPECT_FALSE(first->IsLibraryLoaded());
  // The start may happen on another thread, so it is polled for. The manager must list the script
  // and ExecuteScript must have been entered.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return scripts.IsScriptRunning(script) && CWaitingInvoker::started > startedBefore; }));
  first->Destroy();
  CAlarmClock& alarms = CAlarmClock::GetInstance();
  ASSERT_TRUE(alarms.HasAlarm(CScreenSaver::StopAlarm));
  // The tolerance of one second allows for the time between Destroy and this query.
  EXPECT_NEAR(CScreenSaver::StopDelaySeconds, alarms.GetRemaining(CScreenSaver::StopAlarm), 1.0);

  // A second object is fetched, so the running script must be recognised without help from the
  // first one.
  auto again = GetServices<TopWindowsServices>()->getScreensaverAddon("screensaver.script");
  ASSERT_NE(nullptr, again);
  EXPECT_TRUE(again->Create());
  EXPECT_FALSE(alarms.HasAlarm(CScreenSaver::StopAlarm));
  EXPECT_TRUE(scripts.IsScriptRunning(script));
  // Still one start: the second Create took over the running script and only removed the alarm.
  EXPECT_EQ(startedBefore + 1, CWaitingInvoker::started);
  EXPECT_FALSE(m_log.Has("Can't load Dll"));

  // The script blocks until it is told to stop, so it must be ended here or it would go on after
  // the test.
  EXPECT_TRUE(scripts.Stop(script, true));
  EXPECT_TRUE(testsupport::Eventually([&] { return !scripts.IsScriptRunning(script); }));
  EXPECT_EQ(1, CWaitingInvoker::stopped);
}

} // namespace
