/*
 * Runs the power code against a fake login manager on a private bus, so no request reaches the
 * real machine. Each test starts the bus, then the manager on its address, and creates the power
 * object last. Requests travel to the manager, which records them; its sleep signals travel back
 * and come out through DispatchPowerEvents. Delivery takes time, hence the waiting.
 */
#include "platform/win32/Win32PowerSyscall.h"
#include "platform/win32/Win32Util.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeLoginManager.h"
#include "testsupport/ToolRunner.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using testsupport::CFakeLoginManager;

class PrivateBusTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!testsupport::HaveTool("dbus-daemon"))
      GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(m_bus.Start());
    m_address = m_bus.Address();
  }

  testsupport::CPrivateSystemBus m_bus;
  std::string m_address;
};

TEST_F(PrivateBusTest, LoginManagerAnswersCapabilitiesAndTakesRequests)
{
  CFakeLoginManager logind;
  ASSERT_TRUE(logind.Start(m_address));

  std::unique_ptr<CWin32PowerSyscall> syscall = CWin32PowerSyscall::Create();
  ASSERT_NE(nullptr, syscall);
  EXPECT_TRUE(syscall->CanPowerdown());
  EXPECT_TRUE(syscall->CanSuspend()); // allowed after authentication
  EXPECT_FALSE(syscall->CanHibernate());
  EXPECT_FALSE(syscall->CanReboot());
  // Power-down and suspend are the two actions allowed above.
  EXPECT_EQ(2, syscall->CountPossibleActions());

  EXPECT_TRUE(syscall->Suspend());
  EXPECT_TRUE(testsupport::Eventually([&] { return logind.Actions().size() == 1; }));
  EXPECT_EQ(std::vector<std::string>{"Suspend"}, logind.Actions());

  // Action 2 arrives as "Hibernate" and is recorded although it is refused; action 7 adds no
  // entry.
  EXPECT_FALSE(CWIN32Util::PerformPowerAction(2)); // refused by the manager
  EXPECT_FALSE(CWIN32Util::PerformPowerAction(7)); // not a power action: never asked
  EXPECT_EQ((std::vector<std::string>{"Suspend", "Hibernate"}), logind.Actions());
}

// Records callbacks in order of arrival, so a swapped or repeated event shows up.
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
  CFakeLoginManager logind;
  ASSERT_TRUE(logind.Start(m_address));
  std::unique_ptr<CWin32PowerSyscall> syscall = CWin32PowerSyscall::Create();
  ASSERT_NE(nullptr, syscall);

  SleepEvents callback;
  EXPECT_FALSE(syscall->DispatchPowerEvents(&callback));
  ASSERT_TRUE(logind.EmitPrepareForSleep(true));
  // The call returns true once it has delivered an event, so it is repeated until the signal
  // arrives.
  EXPECT_TRUE(testsupport::Eventually([&] { return syscall->DispatchPowerEvents(&callback); }));
  ASSERT_TRUE(logind.EmitPrepareForSleep(false));
  EXPECT_TRUE(testsupport::Eventually([&] { return syscall->DispatchPowerEvents(&callback); }));
  // Both signals have been used up, so nothing is delivered twice.
  EXPECT_FALSE(syscall->DispatchPowerEvents(&callback));
  EXPECT_EQ((std::vector<std::string>{"sleep", "wake"}), callback.events);
}

} // namespace
