#include "platform/win32/PowerManager.h"

#include "commands/AnnouncementManager.h"
#include "core/Environment.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "platform/win32/NullPowerSyscall.h"
#include "platform/win32/PowerManagerServices.h"
#include "platform/win32/Win32PowerSyscall.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/AdvancedSettings.h"
#include "settings/lib/Setting.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// A syscall whose capabilities and answers the test sets; never touches the machine.
class ScriptedSyscall : public CAbstractPowerSyscall
{
public:
  ScriptedSyscall(bool down, bool suspend, bool hibernate, bool reboot)
      : m_down(down), m_suspend(suspend), m_hibernate(hibernate), m_reboot(reboot)
  {}
  bool Powerdown() override { return answer; }
  bool Suspend() override { return answer; }
  bool Hibernate() override { return answer; }
  bool Reboot() override { return answer; }
  bool CanPowerdown() override { return m_down; }
  bool CanSuspend() override { return m_suspend; }
  bool CanHibernate() override { return m_hibernate; }
  bool CanReboot() override { return m_reboot; }
  int BatteryLevel() override { return 0; }
  bool DispatchPowerEvents(IPowerEventsCallback*) override { return false; }

  bool answer = true;

private:
  bool m_down, m_suspend, m_hibernate, m_reboot;
};

// The order in which the power manager reached the other subsystems.
std::vector<std::string> g_calls;

// Records the power manager's announcements as the bus delivers them.
class CAnnouncementRecorder : public ANNOUNCEMENT::IAnnouncer
{
public:
  CAnnouncementRecorder() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CAnnouncementRecorder() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    EXPECT_EQ(ANNOUNCEMENT::System, flag);
    EXPECT_EQ("vrin", sender);
    EXPECT_TRUE(data.isNull());
    g_calls.push_back("announce " + message);
  }
};

// The running window system, full screen or in a window.
class CRunningWindowSystem : public CWinSystemWin32
{
public:
  explicit CRunningWindowSystem(bool fullScreen)
  {
    m_fullScreen = fullScreen;
    RegisterWithDisplaySettings();
  }
};

class PowerManagerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_calls.clear();
    PowerManagerServices s;
    s.openBusyDialog = [] { g_calls.push_back("open busy"); };
    s.closeBusyDialog = [] { g_calls.push_back("close busy"); };
    s.pvrSetWakeupCommand = [] { g_calls.push_back("pvr wakeup"); };
    s.saveFileState = [](bool fg) { g_calls.push_back(fg ? "save fg" : "save bg"); };
    s.stopPlaying = [] { g_calls.push_back("stop playing"); };
    s.stopScreenSaverTimer = [] { g_calls.push_back("stop screensaver timer"); };
    s.startScreenSaverTimer = [] { g_calls.push_back("start screensaver timer"); };
    s.stopIdleTimer = [] { g_calls.push_back("stop idle timer"); };
    s.closeNetworkShares = [] { g_calls.push_back("close shares"); };
    s.resetScreenSaver = [] { g_calls.push_back("reset screensaver"); };
    s.updateLibraries = [] { g_calls.push_back("update libraries"); };
    s.stopShutdownTimer = [] { g_calls.push_back("stop shutdowntimer"); };
    s.suspendAudioEngine = [] { g_calls.push_back("suspend audio"); };
    s.resumeAudioEngine = [] { g_calls.push_back("resume audio"); };
    s.restoreAndRaiseWindow = [] { g_calls.push_back("restore window"); };
    s.refreshWeather = [] { g_calls.push_back("refresh weather"); };
    s.queueToast = [](int type, const std::string&, const std::string& description,
                      unsigned display, bool sound, unsigned message) {
      EXPECT_EQ(2, type);
      EXPECT_EQ("", description);
      EXPECT_EQ(5000u, display);
      EXPECT_TRUE(sound);
      EXPECT_EQ(1000u, message);
      g_calls.push_back("toast");
    };
    m_services.emplace(std::move(s));
    m_announcements.emplace();
    m_windowSystem.emplace(true);
    m_remote.emplace(BuiltinCommandMap{{"lirc.stop", Recorded("builtin LIRC.Stop")},
                                       {"lirc.start", Recorded("builtin LIRC.Start")}});
    CAdvancedSettings::GetInstance().SetStandalone(false);
  }
  void TearDown() override
  {
    m_services.reset();
    m_announcements.reset();
    m_windowSystem.reset();
    m_remote.reset();
    CAdvancedSettings::GetInstance().SetStandalone(false);
    CAdvancedSettings::GetInstance().handleMounting = false;
  }

  // The IR remote's commands, as the remote registers them once it exists.
  static BuiltinCommand Recorded(std::string call)
  {
    return {0, [call](const std::vector<std::string>&) {
              g_calls.push_back(call);
              return 0;
            }};
  }

  std::optional<testsupport::CScopedServices<PowerManagerServices>> m_services;
  std::optional<CAnnouncementRecorder> m_announcements;
  std::optional<CRunningWindowSystem> m_windowSystem;
  std::optional<testsupport::CScopedBuiltins> m_remote;
};

TEST_F(PowerManagerTest, NullSyscallOffersEverythingAndDoesNothing)
{
  CNullPowerSyscall null;
  EXPECT_TRUE(null.CanPowerdown() && null.CanSuspend() && null.CanHibernate() && null.CanReboot());
  EXPECT_FALSE(null.Powerdown() || null.Suspend() || null.Hibernate() || null.Reboot());
  EXPECT_EQ(4, null.CountPossibleActions());
  EXPECT_EQ(0, null.BatteryLevel());
  EXPECT_FALSE(null.DispatchPowerEvents(nullptr));

  ScriptedSyscall some(true, false, true, false);
  EXPECT_EQ(2, some.CountPossibleActions());
}

TEST_F(PowerManagerTest, InitializeFallsBackToNullWithoutSystemBus)
{
  const std::string saved = CEnvironment::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  CEnvironment::SetVariable("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pemtar-bus",
                            CEnvironment::AddOrReplace);
  CPowerManager manager;
  manager.Initialize();
  if (saved.empty())
    CEnvironment::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  else
    CEnvironment::SetVariable("DBUS_SYSTEM_BUS_ADDRESS", saved, CEnvironment::AddOrReplace);

  EXPECT_TRUE(manager.CanPowerdown() && manager.CanSuspend() && manager.CanHibernate() &&
              manager.CanReboot());
  EXPECT_FALSE(manager.Powerdown());
  EXPECT_FALSE(manager.Suspend());
  EXPECT_FALSE(manager.Hibernate());
  EXPECT_FALSE(manager.Reboot());
  EXPECT_TRUE(g_calls.empty());
}

// Runs power actions in the test's place; the first one blocks until released.
struct ActionLog
{
  std::mutex mutex;
  std::vector<int> states;
  CEvent gate{true, false};
};
ActionLog* g_actions = nullptr;

bool RecordAction(int state)
{
  {
    std::lock_guard<std::mutex> lock(g_actions->mutex);
    g_actions->states.push_back(state);
  }
  g_actions->gate.Wait();
  return true;
}

std::vector<int> ActionsSoFar()
{
  std::lock_guard<std::mutex> lock(g_actions->mutex);
  return g_actions->states;
}

TEST_F(PowerManagerTest, WorkerReplacesPendingRequestAndRefusesRepeats)
{
  ActionLog log;
  g_actions = &log;
  {
    CWin32PowerSyscall syscall(&RecordAction, CWin32PowerSyscall::Capabilities());
    ASSERT_TRUE(syscall.Powerdown());
    ASSERT_TRUE(testsupport::Eventually([] { return ActionsSoFar().size() == 1; }));
    // The power-off is running: these wait behind it.
    EXPECT_TRUE(syscall.Suspend());
    EXPECT_FALSE(syscall.Suspend());
    EXPECT_TRUE(syscall.Hibernate());
    log.gate.Set();
    EXPECT_TRUE(testsupport::Eventually([] { return ActionsSoFar().size() == 2; }));
    // Back to idle: the same request is accepted again.
    EXPECT_TRUE(testsupport::Eventually([&] { return syscall.Reboot(); }));
    EXPECT_TRUE(testsupport::Eventually([] { return ActionsSoFar().size() == 3; }));
  }
  EXPECT_EQ((std::vector<int>{1, 2, 4}), ActionsSoFar());

  CWin32PowerStateWorker idle(&RecordAction);
  EXPECT_FALSE(idle.QueryStateChange(3)); // never started
  g_actions = nullptr;
}

class EventOrder : public IPowerEventsCallback
{
public:
  void OnSleep() override { g_calls.push_back("sleep"); }
  void OnWake() override { g_calls.push_back("wake"); }
  void OnLowBattery() override { g_calls.push_back("low"); }
};

TEST_F(PowerManagerTest, SuspendIsDispatchedBeforeResumeOnePerCall)
{
  CWin32PowerSyscall syscall(nullptr, CWin32PowerSyscall::Capabilities());
  EventOrder callback;
  CWin32PowerSyscall::SetOnSuspend();
  CWin32PowerSyscall::SetOnResume();
  EXPECT_TRUE(CWin32PowerSyscall::IsSuspending());
  EXPECT_TRUE(syscall.DispatchPowerEvents(&callback));
  EXPECT_FALSE(CWin32PowerSyscall::IsSuspending());
  EXPECT_TRUE(syscall.DispatchPowerEvents(&callback));
  EXPECT_FALSE(syscall.DispatchPowerEvents(&callback));
  EXPECT_EQ((std::vector<std::string>{"sleep", "wake"}), g_calls);
}

TEST_F(PowerManagerTest, BatteryLevelReadsTheFirstBattery)
{
  struct Case
  {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int expected;
  };
  const Case cases[] = {
      {"mains and battery",
       {{"AC/type", "Mains\n"},
        {"AC/online", "1\n"},
        {"BAT0/type", "Battery\n"},
        {"BAT0/capacity", "57\n"}},
       57},
      {"unreadable level", {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "unknown\n"}}, 0},
      {"out of range", {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "255\n"}}, 0},
      {"no battery", {{"AC/type", "Mains\n"}}, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::CTempFolder folder;
    for (const auto& [file, content] : c.files)
      folder.Write(file, content);
    CWin32PowerSyscall syscall(nullptr, CWin32PowerSyscall::Capabilities(), folder.Root().string());
    EXPECT_EQ(c.expected, syscall.BatteryLevel());
  }
  CWin32PowerSyscall missing(nullptr, CWin32PowerSyscall::Capabilities(), "/nonexistent/power");
  EXPECT_EQ(0, missing.BatteryLevel());
}

TEST_F(PowerManagerTest, ShutdownDefaultFitsTheMachine)
{
  struct Case
  {
    int definitionDefault;
    bool standAlone;
    bool down, suspend, hibernate;
    int expected;
  };
  const Case cases[] = {
      {1, false, true, true, true, 1},    {1, false, false, true, true, 3},
      {1, false, false, false, true, 2},  {1, false, false, false, false, 0},
      {2, false, true, true, false, 3},   {2, false, true, false, false, 1},
      {2, false, false, false, false, 0}, {3, false, true, false, true, 2},
      {3, false, true, false, false, 1},  {3, false, false, false, false, 0},
      {0, true, true, true, true, 1},     {5, true, false, false, false, 1},
      {0, false, true, true, true, 0},    {5, false, true, true, true, 5},
      {4, true, false, false, false, 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message()
                 << "default " << c.definitionDefault << " standalone " << c.standAlone << " caps "
                 << c.down << c.suspend << c.hibernate);
    CAdvancedSettings::GetInstance().SetStandalone(c.standAlone);
    CPowerManager manager(std::make_unique<ScriptedSyscall>(c.down, c.suspend, c.hibernate, true));
    CSettingInt setting("powermanagement.shutdownstate", 0, c.definitionDefault, 0, 1, 6);
    manager.AdjustShutdownDefault(setting);
    EXPECT_EQ(c.expected, setting.GetDefault());
    EXPECT_EQ(c.expected, setting.GetValue());
  }

  // A stored user value is kept; only the default moves.
  CAdvancedSettings::GetInstance().SetStandalone(false);
  CPowerManager manager(std::make_unique<ScriptedSyscall>(false, true, false, true));
  CSettingInt setting("powermanagement.shutdownstate", 0, 1, 0, 1, 6);
  ASSERT_TRUE(setting.SetValue(2));
  manager.AdjustShutdownDefault(setting);
  EXPECT_EQ(3, setting.GetDefault());
  EXPECT_EQ(2, setting.GetValue());
}

TEST_F(PowerManagerTest, ShutdownChoicesFollowCapabilitiesAndStandAlone)
{
  struct Case
  {
    bool down, suspend, hibernate, standAlone;
    std::vector<int> values;
  };
  const Case cases[] = {
      {true, true, true, false, {1, 2, 3, 0, 5}},
      {false, true, false, false, {3, 0, 5}},
      {true, true, true, true, {1, 2, 3}},
      {false, false, false, true, {}},
  };
  for (const Case& c : cases)
  {
    CAdvancedSettings::GetInstance().SetStandalone(c.standAlone);
    CPowerManager manager(std::make_unique<ScriptedSyscall>(c.down, c.suspend, c.hibernate, true));
    IntegerSettingOptions list;
    int current = 0;
    CPowerManager::SettingOptionsShutdownStatesFiller(nullptr, list, current, &manager);
    std::vector<int> values;
    for (const auto& option : list)
      values.push_back(option.second);
    EXPECT_EQ(c.values, values);
  }
}

TEST_F(PowerManagerTest, RequestsOpenBusyDialogOnlyWhenAccepted)
{
  auto* syscall = new ScriptedSyscall(true, true, true, true);
  CPowerManager manager{std::unique_ptr<IPowerSyscall>(syscall)};
  EXPECT_TRUE(manager.Powerdown());
  EXPECT_TRUE(manager.Reboot());
  EXPECT_EQ((std::vector<std::string>{"open busy", "announce OnRestart", "open busy"}), g_calls);

  g_calls.clear();
  syscall->answer = false;
  EXPECT_FALSE(manager.Powerdown());
  EXPECT_FALSE(manager.Reboot());
  EXPECT_FALSE(manager.Suspend());
  EXPECT_TRUE(g_calls.empty());

  CPowerManager cannot(std::make_unique<ScriptedSyscall>(false, false, false, false));
  EXPECT_FALSE(cannot.Powerdown());
  EXPECT_FALSE(cannot.Reboot());
  EXPECT_FALSE(cannot.Suspend());
  EXPECT_FALSE(cannot.Hibernate());
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PowerManagerTest, SleepWakeAndLowBatteryRunTheirStepsInOrder)
{
  CPowerManager manager(std::make_unique<CNullPowerSyscall>());
  manager.OnSleep();
  EXPECT_EQ(
      (std::vector<std::string>{"announce OnSleep", "open busy", "builtin LIRC.Stop", "pvr wakeup",
                                "save fg", "stop playing", "stop screensaver timer",
                                "stop idle timer", "close shares", "suspend audio"}),
      g_calls);
  g_calls.clear();
  manager.OnWake();
  EXPECT_EQ((std::vector<std::string>{"start screensaver timer", "stop shutdowntimer", "close busy",
                                      "restore window", "reset screensaver", "builtin LIRC.Start",
                                      "resume audio", "update libraries", "refresh weather",
                                      "announce OnWake"}),
            g_calls);
  // A window that does not show full screen is left as it is.
  m_windowSystem.emplace(false);
  g_calls.clear();
  manager.OnWake();
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "restore window"), 0);
  g_calls.clear();
  manager.OnLowBattery();
  EXPECT_EQ((std::vector<std::string>{"toast", "announce OnLowBattery"}), g_calls);

  // Without the other subsystems nothing is reached and nothing breaks; a
  // remote command not registered yet is only noted.
  testsupport::CScopedServices<PowerManagerServices> none;
  m_announcements.reset();
  m_remote.reset();
  g_calls.clear();
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  manager.OnSleep();
  manager.OnWake();
  manager.OnLowBattery();
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(log.Has("LIRC.Stop: no such command yet"));
  EXPECT_TRUE(log.Has("LIRC.Start: no such command yet"));
}

} // namespace
