#include "core/Environment.h"
#include "platform/win32/Win32PowerSyscall.h"
#include "platform/win32/Win32Util.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

namespace
{

// A stand-in login manager on a private bus: it answers the capability
// questions as configured and records the actions instead of doing them.
class FakeLoginManager
{
public:
  bool Start(const std::string& address)
  {
    if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, address.c_str()) < 0 ||
        sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0)
      return false;
    if (sd_bus_add_object_vtable(m_bus, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", Vtable(), this) < 0)
      return false;
    if (sd_bus_request_name(m_bus, "org.freedesktop.login1", 0) < 0)
      return false;
    m_thread = std::thread([this] {
      while (!m_stop)
      {
        // sd-bus connections are not thread-safe; emitting takes the same lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        const int r = sd_bus_process(m_bus, nullptr);
        if (r < 0)
          break;
        if (r == 0)
          sd_bus_wait(m_bus, 20000);
      }
    });
    return true;
  }

  ~FakeLoginManager()
  {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
    sd_bus_flush_close_unref(m_bus);
  }

  bool EmitPrepareForSleep(bool sleeping)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return sd_bus_emit_signal(m_bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                              "PrepareForSleep", "b", sleeping ? 1 : 0) >= 0;
  }

  std::vector<std::string> Actions()
  {
    std::lock_guard<std::mutex> lock(m_actionsMutex);
    return m_actions;
  }

private:
  static int Can(sd_bus_message* m, void*, sd_bus_error*)
  {
    const std::string member = sd_bus_message_get_member(m);
    const char* answer = member == "CanPowerOff"    ? "yes"
                         : member == "CanSuspend"   ? "challenge"
                         : member == "CanHibernate" ? "no"
                                                    : "na";
    return sd_bus_reply_method_return(m, "s", answer);
  }

  static int Act(sd_bus_message* m, void* userdata, sd_bus_error* error)
  {
    auto* self = static_cast<FakeLoginManager*>(userdata);
    int interactive = -1;
    if (sd_bus_message_read(m, "b", &interactive) < 0)
      return -EINVAL;
    const std::string member = sd_bus_message_get_member(m);
    {
      std::lock_guard<std::mutex> lock(self->m_actionsMutex);
      self->m_actions.push_back(member + (interactive ? " interactive" : ""));
    }
    if (member == "Hibernate")
      return sd_bus_error_set(error, "org.freedesktop.login1.SleepVerbNotSupported", "no swap");
    return sd_bus_reply_method_return(m, "");
  }

  static const sd_bus_vtable* Vtable()
  {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("CanPowerOff", "", "s", &FakeLoginManager::Can, 0),
        SD_BUS_METHOD("CanSuspend", "", "s", &FakeLoginManager::Can, 0),
        SD_BUS_METHOD("CanHibernate", "", "s", &FakeLoginManager::Can, 0),
        SD_BUS_METHOD("CanReboot", "", "s", &FakeLoginManager::Can, 0),
        SD_BUS_METHOD("PowerOff", "b", "", &FakeLoginManager::Act, 0),
        SD_BUS_METHOD("Suspend", "b", "", &FakeLoginManager::Act, 0),
        SD_BUS_METHOD("Hibernate", "b", "", &FakeLoginManager::Act, 0),
        SD_BUS_METHOD("Reboot", "b", "", &FakeLoginManager::Act, 0),
        SD_BUS_VTABLE_END,
    };
    return table;
  }

  sd_bus* m_bus = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex; // the bus connection
  std::mutex m_actionsMutex;
  std::vector<std::string> m_actions;
};

// A private message bus that the code under test takes for the system bus.
class PrivateBusTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!testsupport::HaveTool("dbus-daemon"))
      GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(m_dir.IsValid());
    m_address = "unix:path=" + m_dir.Path("bus");
    const std::string pidFile = m_dir.Path("pid");
    ASSERT_EQ(0, testsupport::RunTool({"dbus-daemon", "--session", "--fork", "--nopidfile",
                                       "--address=" + m_address, "--print-pid=1"},
                                      "", pidFile));
    m_daemon = std::stoi(testsupport::ReadFile(pidFile));
    m_saved = CEnvironment::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    CEnvironment::SetVariable("DBUS_SYSTEM_BUS_ADDRESS", m_address, CEnvironment::AddOrReplace);
  }

  void TearDown() override
  {
    if (m_daemon > 0)
      kill(m_daemon, SIGTERM);
    if (m_saved.empty())
      CEnvironment::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
      CEnvironment::SetVariable("DBUS_SYSTEM_BUS_ADDRESS", m_saved, CEnvironment::AddOrReplace);
  }

  testsupport::CTempFolder m_dir;
  std::string m_address;
  std::string m_saved;
  pid_t m_daemon = 0;
};

TEST_F(PrivateBusTest, LoginManagerAnswersCapabilitiesAndTakesRequests)
{
  FakeLoginManager logind;
  ASSERT_TRUE(logind.Start(m_address));

  std::unique_ptr<CWin32PowerSyscall> syscall = CWin32PowerSyscall::Create();
  ASSERT_NE(nullptr, syscall);
  EXPECT_TRUE(syscall->CanPowerdown());
  EXPECT_TRUE(syscall->CanSuspend()); // allowed after authentication
  EXPECT_FALSE(syscall->CanHibernate());
  EXPECT_FALSE(syscall->CanReboot());
  EXPECT_EQ(2, syscall->CountPossibleActions());

  EXPECT_TRUE(syscall->Suspend());
  EXPECT_TRUE(testsupport::Eventually([&] { return logind.Actions().size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"Suspend"}, logind.Actions());

  EXPECT_FALSE(CWIN32Util::PerformPowerAction(2)); // refused by the manager
  EXPECT_FALSE(CWIN32Util::PerformPowerAction(7)); // not a power action: never asked
  EXPECT_EQ((std::vector<std::string>{"Suspend", "Hibernate"}), logind.Actions());
}

class SleepEvents : public IPowerEventsCallback
{
public:
  void OnSleep() override { events.push_back("sleep"); }
  void OnWake() override { events.push_back("wake"); }
  void OnLowBattery() override { events.push_back("low"); }
  std::vector<std::string> events;
};

TEST_F(PrivateBusTest, SleepSignalsBecomePowerEvents)
{
  FakeLoginManager logind;
  ASSERT_TRUE(logind.Start(m_address));
  std::unique_ptr<CWin32PowerSyscall> syscall = CWin32PowerSyscall::Create();
  ASSERT_NE(nullptr, syscall);

  SleepEvents callback;
  EXPECT_FALSE(syscall->DispatchPowerEvents(&callback));
  ASSERT_TRUE(logind.EmitPrepareForSleep(true));
  EXPECT_TRUE(testsupport::Eventually([&] { return syscall->DispatchPowerEvents(&callback); }));
  ASSERT_TRUE(logind.EmitPrepareForSleep(false));
  EXPECT_TRUE(testsupport::Eventually([&] { return syscall->DispatchPowerEvents(&callback); }));
  EXPECT_FALSE(syscall->DispatchPowerEvents(&callback));
  EXPECT_EQ((std::vector<std::string>{"sleep", "wake"}), callback.events);
}

} // namespace
