// Plain scripts, not add-ons, waiting in Monitor.waitForAbort in the built
// program: StopScript ends the wait of the script it stops and of no other,
// and quitting ends every wait at once rather than after the stop's time
// limit.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

using namespace playbacktest;

namespace
{

using ScriptStopOnDisplayTest = PlaybackOnDisplayTest;

// Writes `ready` once waiting, then what the wait answered and how long it
// took.
std::string Waiter(const fs::path& ready, const fs::path& result)
{
  return "import time, vrin\n"
         "monitor = vrin.Monitor()\n"
         "open('" +
         ready.string() +
         "', 'w').close()\n"
         "start = time.monotonic()\n"
         "answer = monitor.waitForAbort(60)\n"
         "open('" +
         result.string() + "', 'w').write('%s %.3f' % (answer, time.monotonic() - start))\n";
}

// The longest "script termination took" of the log, in milliseconds; -1
// when there is none.
int LongestTermination(const std::string& log)
{
  const std::string took = "script termination took ";
  int longest = -1;
  for (size_t at = log.find(took); at != std::string::npos; at = log.find(took, at + 1))
    longest = std::max(longest, std::atoi(log.c_str() + at + took.size()));
  return longest;
}

TEST_F(ScriptStopOnDisplayTest, AbortWaitsOfPlainScriptsEndAtTheirStopAndAtQuit)
{
  fs::create_directories(UserData() / "keymaps");
  const fs::path addon = apptest::ScriptAddonOf(m_root / "home", "script.test.waiters");
  for (const char* name : {"first", "second"})
    testsupport::WriteFile(
        addon / (std::string(name) + ".py"),
        Waiter(m_root / (std::string(name) + ".ready"), m_root / (std::string(name) + ".result")));
  testsupport::WriteFile(UserData() / "keymaps/scripts.xml", "<keymap><global><keyboard>"
                                                             "<f5>RunScript(" +
                                                                 (addon / "first.py").string() +
                                                                 ")</f5>"
                                                                 "<f6>RunScript(" +
                                                                 (addon / "second.py").string() +
                                                                 ")</f6>"
                                                                 "<f5 mod=\"ctrl\">StopScript(" +
                                                                 (addon / "first.py").string() +
                                                                 ")</f5>"
                                                                 "</keyboard></global></keymap>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  std::this_thread::sleep_for(2s);
  Key("F5");
  Key("F6");
  for (const char* ready : {"first.ready", "second.ready"})
    ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(m_root / ready); }, 30s))
        << ready << Log();

  // The stop of the first wakes its wait, and only its.
  Key("ctrl+F5");
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(m_root / "first.result"); }, 10s))
      << Log();
  EXPECT_EQ("1 ", ReadFile(m_root / "first.result").substr(0, 2));
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(fs::exists(m_root / "second.result"));

  // Quitting ends the second's wait at once.
  const auto quit = std::chrono::steady_clock::now();
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(60s)) << Log();
  const auto took = std::chrono::steady_clock::now() - quit;
  EXPECT_EQ("1 ", ReadFile(m_root / "second.result").substr(0, 2));
  const std::string log = Log();
  EXPECT_EQ(std::string::npos, log.find("did not stop, leaving it")) << log;
  EXPECT_GE(LongestTermination(log), 0) << log;
  EXPECT_LT(LongestTermination(log), 1000) << log;
  // The whole quit, sanitizers and all.
  EXPECT_LT(took, 5s);
}

} // namespace
