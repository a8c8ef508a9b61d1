/*
 * Moves an idle shutdown through simulated minutes and checks which actions a fake login manager
 * receives. The fixture swaps two service tables, so that the test's thread counts as the
 * application thread and the scan state is a plain flag. Each table row gets its own bus and login
 * manager; the power manager is initialised after both are up and once more after the bus is gone.
 * Time moves only through At, which sets the clock, runs a slow pass and then delivers the posted
 * messages.
 */
#include "application/Application.h"
#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationPowerServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "platform/win32/PowerManager.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeLoginManager.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace MIVO::MESSAGING;

namespace
{

constexpr unsigned int Minute = 60000;

// From the idle stopwatch to the login manager: the idle shutdown posts its
// message, the application turns the configured state into a power request
// and the power manager sends it over the (private) system bus.
class IdleShutdownTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
  }

  void SetUp() override
  {
    if (!testsupport::HaveTool("dbus-daemon"))
      GTEST_SKIP() << "dbus-daemon is not installed";
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base only returns from the base's SetUp, so it has to be asked for
    // here.
    if (HasFatalFailure())
      return;
    // Taken outside the lambda: inside it, get_id gives whichever thread is asking.
    const std::thread::id main = std::this_thread::get_id();
    m_messenger.Update([main](MessengerServices& table) {
      table.isApplicationThread = [main] { return std::this_thread::get_id() == main; };
    });
    m_power.Update([this](ApplicationPowerServices& table) {
      table.isMusicScanning = [this] { return m_scanning; };
    });
    CAppMessenger::Get().RegisterReceiver(&CApplication::GetInstance());
  }

  void TearDown() override
  {
    CAppMessenger::Get().Cleanup();
    CAppMessenger::Get().RegisterReceiver(&CApplication::GetInstance());
    LoadedSettingsTest::TearDown();
  }

  // One slow pass at that time, then the main loop's message step.
  void At(CApplicationPowerHandling& idle, unsigned int ms)
  {
    // The clock comes first because the pass reads it, and messages last because the pass only
    // posts the shutdown.
    m_now = ms;
    idle.ProcessSlow();
    CAppMessenger::Get().ProcessMessages();
  }

  unsigned int m_now = 1000;
  bool m_scanning = false;
  testsupport::CScopedServices<MessengerServices> m_messenger;
  // The music library's scan is the test's.
  testsupport::CScopedServices<ApplicationPowerServices> m_power;
};

TEST_F(IdleShutdownTest, TheConfiguredStateReachesTheLoginManager)
{
  enum class Hold
  {
    None,
    LibraryScan,
    InhibitMessage
  };
  struct Case
  {
    const char* name;
    int state;
    Hold hold;
    const char* canHibernate;
    std::string action;
  };
  const Case cases[] = {
      {"suspend", 3, Hold::None, "no", "Suspend"},
      {"hibernate", 2, Hold::None, "yes", "Hibernate"},
      {"a library scan holds it", 3, Hold::LibraryScan, "no", "Suspend"},
      {"the inhibit message holds it", 3, Hold::InhibitMessage, "no", "Suspend"},
  };
  // No more than that many requests arrive while the worker has time to send.
  const auto settled = [](testsupport::CFakeLoginManager& logind, size_t count) {
    // True when the wait runs out: with a count of 0 the first action ends it early and gives
    // false, with 1 the second does.
    return !testsupport::Eventually([&] { return logind.Actions().size() > count; },
                                    std::chrono::milliseconds(300));
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::CPrivateSystemBus bus;
    ASSERT_TRUE(bus.Start());
    testsupport::CFakeLoginManager logind;
    // Set before the power manager initialises, so the answer is there whenever it asks.
    logind.answers["CanHibernate"] = c.canHibernate;
    ASSERT_TRUE(logind.Start(bus.Address()));
    CPowerManager::GetInstance().Initialize();

    ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNTIME, 30));
    ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNSTATE, c.state));
    CSettings::Get().SetString("screensaver.mode", "");
    m_now = 1000;
    CApplicationPowerHandling idle{[this] { return m_now; }};
    idle.ResetScreenSaver();

    unsigned int quietFrom = 1000;
    if (c.hold != Hold::None)
    {
      m_scanning = c.hold == Hold::LibraryScan;
      if (c.hold == Hold::InhibitMessage)
      {
        CAppMessenger::Get().PostMsg(AppMsgIdleShutdownInhibit, 1);
        CAppMessenger::Get().ProcessMessages();
      }
      // Both passes lie beyond the 30 minutes, so either would send a request if the hold did not
      // work.
      At(idle, 1000 + 31 * Minute);
      At(idle, 1000 + 45 * Minute);
      EXPECT_TRUE(settled(logind, 0)) << "held while inhibited";
      // The last pass still under the hold; idle time counts from here. 46 + 29 = 75 minutes must
      // stay quiet, 46 + 31 = 77 must send.
      quietFrom = 1000 + 46 * Minute;
      At(idle, quietFrom);
      m_scanning = false;
      if (c.hold == Hold::InhibitMessage)
      {
        CAppMessenger::Get().PostMsg(AppMsgIdleShutdownInhibit, 0);
        CAppMessenger::Get().ProcessMessages();
      }
      At(idle, quietFrom + 29 * Minute);
      EXPECT_TRUE(settled(logind, 0)) << "the 30 minutes count from the release";
    }

    At(idle, quietFrom + 31 * Minute);
    EXPECT_TRUE(testsupport::Eventually([&] { return !logind.Actions().empty(); }));
    // Once only: the stopwatch stopped when the message went out.
    At(idle, quietFrom + 62 * Minute);
    // The pass at 62 is 31 minutes after the one that sent, so a stopwatch still running would
    // show up here as a second action.
    EXPECT_TRUE(settled(logind, 1));
    EXPECT_EQ(logind.Actions(), std::vector<std::string>{c.action});

    // No bus is reachable for the tests after this one.
    bus.StopDaemon();
    CPowerManager::GetInstance().Initialize();
  }
}

} // namespace
