/*
 * Drives a real CAlarmClock with alarms of a few hundredths of a second and checks what comes out:
 * notices through the installed notify service, commands through the application messenger. Both
 * end up in the global receiver, whose mutex guards the two lists against the alarm thread.
 * Commands arrive only when the test thread pumps the messenger, which Commands() and Clear() do,
 * while notices are recorded at once. The tests therefore poll with Eventually for what must
 * happen, and sleep a few alarm periods to show that nothing more does.
 */
#include "jobs/services/AlarmClock.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "jobs/services/AlarmClockServices.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using testsupport::Eventually;

namespace
{

// Compared as a whole, so tests can match entire lists and count equal notices.
struct Notification
{
  int label;
  std::string description;
  bool toast;
  bool operator==(const Notification&) const = default;
};

// The application's side of the messenger, for the commands, and the
// stand-in receiver of the notifications. The test thread stands for the
// GUI thread: it carries out what the alarms posted.
struct Receiver : MIVO::MESSAGING::IMessageTarget
{
  std::mutex mutex;
  std::vector<std::string> commands;
  std::vector<Notification> notifications;

  int GetMessageMask() override { return static_cast<int>(MIVO::MESSAGING::AppMsgMaskApplication); }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (message->dwMessage != MIVO::MESSAGING::AppMsgExecuteBuiltIn)
      return;
    std::lock_guard lock(mutex);
    commands.push_back(message->strParam);
  }

  std::vector<std::string> Commands()
  {
    // Pumped before the lock is taken: delivery calls OnApplicationMessage on this thread, which
    // locks the same non-recursive mutex and would deadlock if it were already held.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    std::lock_guard lock(mutex);
    return commands;
  }
  std::vector<Notification> Notifications()
  {
    std::lock_guard lock(mutex);
    return notifications;
  }
  void Clear()
  {
    // Delivers what is still queued, so that old commands are dropped here and do not turn up in
    // the next check.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    std::lock_guard lock(mutex);
    commands.clear();
    notifications.clear();
  }
};
Receiver g_receiver;

// The formats take minutes and two-digit seconds: 90 seconds reads "in 1:30", and 61 seconds under
// the sleep text "sleep in 1:01".
LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    switch (id)
    {
      case 13210:
        return "in %i:%02i";
      case 20146:
        return "sleep in %i:%02i";
      case 13211:
        return "expired";
      case 13212:
        return "%i:%02i left";
      default:
        // As the binary's own strings, which other suites of it expect.
        return "string " + std::to_string(id);
    }
  };
  return strings;
}

class AlarmClockTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&g_receiver);
    g_receiver.Clear();
    AlarmClockServices services;
    services.notify = [](int label, const std::string& description, bool toast) {
      // Start and Stop notify from the test thread, an expiring alarm from the clock's own, so the
      // push needs the lock.
      std::lock_guard lock(g_receiver.mutex);
      g_receiver.notifications.push_back({label, description, toast});
    };
    CServiceStore<AlarmClockServices>::Install(services);
  }
  // Ends the alarm thread while the services and strings it uses are still installed.
  void TearDown() override { clock.StopThread(true); }

  // Declared ahead of clock, so both service scopes are built before it and destroyed after it.
  testsupport::CScopedServices<LocalizedStringServices> m_strings{Strings()};
  testsupport::CScopedServices<AlarmClockServices> m_services;
  CAlarmClock clock;
};

TEST_F(AlarmClockTest, StartAnnouncesAndReplacingCancelsTheOldAlarm)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  clock.Start("Timer1", 90, "", false);
  clock.Start("timer1", 120, "Quit", true);
  clock.Start("ShutdownTimer", 61, "", false);
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);

  // The two middle entries come from the second Start. It first cancels the running timer1, with a
  // toast although the new alarm is silent, then announces its own 120 seconds without one.
  const std::vector<Notification> expected = {{13208, "in 1:30", true},
                                              {13208, "1:29 left", true},
                                              {13208, "in 2:00", false},
                                              {20144, "sleep in 1:01", true}};
  // The cancel reports the truncated time left, which may already be 1:29.
  auto got = g_receiver.Notifications();
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got[1].description.starts_with("1:") && got[1].description.ends_with(" left"))
      << got[1].description;
  // Once its shape is checked, the variable text is set to the expected one, so the whole lists
  // can be compared.
  got[1].description = "1:29 left";
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(log.Has("started alarm with name: timer1"));
  EXPECT_TRUE(log.Has("started alarm with name: shutdowntimer"));

  // Names are stored in lower case. Start and Stop fold the name they are given, HasAlarm does
  // not, so "Timer1" is not found.
  EXPECT_TRUE(clock.HasAlarm("timer1"));
  EXPECT_FALSE(clock.HasAlarm("Timer1"));
  const double remaining = clock.GetRemaining("timer1");
  EXPECT_GT(remaining, 100);
  EXPECT_LE(remaining, 120);
  EXPECT_EQ(clock.GetRemaining("nothing"), 0);

  // Cancelled early: the time left, and the command does not run.
  g_receiver.Clear();
  clock.Stop("TIMER1", true);
  // An unknown name is ignored without a notice, which is why just one is expected below.
  clock.Stop("nothing");
  EXPECT_FALSE(clock.HasAlarm("timer1"));
  ASSERT_EQ(g_receiver.Notifications().size(), 1u);
  EXPECT_EQ(g_receiver.Notifications()[0].label, 13208);
  // A silent Stop still notifies; only the toast flag is off.
  EXPECT_FALSE(g_receiver.Notifications()[0].toast);
  EXPECT_TRUE(g_receiver.Commands().empty());
}

TEST_F(AlarmClockTest, ExpiredAlarmRunsItsCommandOrTellsTheUser)
{
  clock.Start("withcommand", 0.05f, "PlayerControl(Stop)", true);
  clock.Start("plain", 0.05f, "", true);

  // The alarm leaves the table before its command or notice goes out, and
  // under load either alarm may expire before the other one has started.
  const auto expiredNotices = [] {
    const auto notifications = g_receiver.Notifications();
    return std::count(notifications.begin(), notifications.end(),
                      Notification{13208, "expired", true});
  };
  ASSERT_TRUE(Eventually([&] {
    return !clock.HasAlarm("withcommand") && !clock.HasAlarm("plain") &&
           !g_receiver.Commands().empty() && expiredNotices() > 0;
  }));
  // Three times the 50 ms delay: an alarm that wrongly stayed active would have fired again by now
  // and spoiled the exact counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(g_receiver.Commands(), std::vector<std::string>{"PlayerControl(Stop)"});
  EXPECT_EQ(expiredNotices(), 1);
}

// Cancelled while due, it fires a last time and still ends.
TEST_F(AlarmClockTest, LoopingAlarmFiresUntilCancelled)
{
  clock.Start("loop", 0.03f, "Again", true, true);
  ASSERT_TRUE(Eventually([] { return g_receiver.Commands().size() >= 3; }));
  EXPECT_TRUE(clock.HasAlarm("loop"));

  clock.Stop("loop");
  EXPECT_FALSE(clock.HasAlarm("loop"));
  // Counted after Stop, because cancelling a due alarm may add one last command.
  const size_t fired = g_receiver.Commands().size();
  for (const std::string& command : g_receiver.Commands())
    EXPECT_EQ(command, "Again");
  // Five periods of 30 ms, enough for a loop that survived the cancel to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(g_receiver.Commands().size(), fired);

  // With the thread held, the cancel surely meets a due alarm.
  clock.Start("loop", 0.01f, "Last", true, true);
  clock.StopThread(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The loop may have fired before its thread was stopped. Clearing leaves just the command that
  // Stop itself sends for the overdue alarm.
  g_receiver.Clear();
  clock.Stop("loop");
  EXPECT_EQ(g_receiver.Commands(), std::vector<std::string>{"Last"});
  EXPECT_FALSE(clock.HasAlarm("loop"));
}

TEST_F(AlarmClockTest, AlarmsExpiringTogetherAllFire)
{
  // All four fall due at nearly the same moment, so several entries may have to leave the table in
  // one pass without any being skipped.
  const char* const names[] = {"a", "b", "c", "d"};
  for (const char* name : names)
    clock.Start(name, 0.01f, std::string("Run") + name, true);

  ASSERT_TRUE(Eventually([] { return g_receiver.Commands().size() == 4; }));
  auto commands = g_receiver.Commands();
  // The order in which they fire is not part of the contract, so the commands are sorted before
  // comparing.
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(commands, (std::vector<std::string>{"Runa", "Runb", "Runc", "Rund"}));
  for (const char* name : names)
    EXPECT_FALSE(clock.HasAlarm(name));
}

} // namespace
