// Timers and recordings in the built program as a user meets them: the TV
// timers window's first item opens the timer settings dialog, where the
// keys choose the manual repeating type, channel 2, Monday, Wednesday and
// Friday and the times 20:15 to 21:00; confirming stores the rule in the
// File TV back-end, named after its channel, and the window lists it with
// its summary in the region's time format; in the grouped layout the rule
// is a folder that info edits. The TV recordings window lists a
// recording, plays it, and once stopped offers to resume it.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/LoopbackListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <sstream>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-pvrtimers";

// One line of the back-end's timer file, split into its fields.
struct StoredTimer
{
  uint32_t index = 0;
  uint32_t channel = 0;
  std::time_t start = 0;
  std::time_t end = 0;
  int type = 0;
  int state = 0;
  std::string rest;
};

std::vector<StoredTimer> StoredTimers(const std::string& text)
{
  std::vector<StoredTimer> timers;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
  {
    std::istringstream fields(line);
    StoredTimer timer;
    if (!(fields >> timer.index >> timer.channel >> timer.start >> timer.end >> timer.type >>
          timer.state))
      continue;
    std::getline(fields >> std::ws, timer.rest);
    timers.push_back(timer);
  }
  return timers;
}

std::string LocalClock(std::time_t time)
{
  return LocalTimeText(time, "%H:%M");
}

class PVRTimersOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  // Opens the focused row's list and picks the entry that many rows down.
  void Pick(int down, size_t opened)
  {
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------", opened, 20s)) << Log();
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < down; ++i)
      Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogSelect.xml) ------", opened, 20s)) << Log();
  }
  // Opens the focused time button and types the time's four digits.
  void EnterTime(const std::string& digits, size_t opened)
  {
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", opened, 20s)) << Log();
    std::this_thread::sleep_for(300ms);
    for (char digit : digits)
      Key(std::string(1, digit));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogNumeric.xml) ------", opened, 20s)) << Log();
  }

  // File TV on the test's folder with live TV on, a key for the window and
  // JSON-RPC on a port of the test's.
  void Start(const std::string& window)
  {
    ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
    // After the first start, which writes its own.
    m_port = testsupport::FreeLoopbackPort();
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><jsonrpc><tcpport>" + std::to_string(m_port) +
                               "</tcpport></jsonrpc><video><ignoresecondsatstart>0"
                               "</ignoresecondsatstart></video></advancedsettings>");
    testsupport::WriteFile(UserData() / "keymaps/window.xml",
                           "<keymap><global><keyboard><f5>ActivateWindow(" + window +
                               ")</f5></keyboard></global></keymap>");
  }
};

TEST_F(PVRTimersOnDisplayTest, AManualRepeatingTimerIsMadeInTheDialogAndListed)
{
  fs::create_directories(m_root / "tv");
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\"/>"
                                "<channel id=\"c2\" name=\"Channel 2\" number=\"2\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(Start("TVTimers"));
  // A region with 12-hour times: the dialog and the summary follow it.
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t country = settings.find("<country");
  ASSERT_NE(std::string::npos, country) << settings;
  settings.replace(country, settings.find("</country>", country) + 10 - country,
                   "<country>USA</country>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));

  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRTimers.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(LabelIs("Container.NumItems", "1", 30s)) << Log();
  EXPECT_EQ("Add timer...", Label("Container.ListItem.Label"));

  // The add-timer item opens the dialog on the type row.
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRTimerSettings.xml) ------", 1, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  // Types for a new timer without a guide entry: "Once", "Weekdays".
  ASSERT_NO_FATAL_FAILURE(Pick(1, 1));
  // Active, name, then the channel: channel 2 is the second.
  Key("Down");
  Key("Down");
  Key("Down");
  ASSERT_NO_FATAL_FAILURE(Pick(1, 2));
  // Every day is chosen: Tuesday, Thursday, Saturday and Sunday go, then OK.
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------", 3, 20s)) << Log();
  std::this_thread::sleep_for(500ms);
  for (const char* key : {"Down", "Return", "Down", "Down", "Return", "Down", "Down", "Return",
                          "Down", "Return", "Down", "Return"})
  {
    Key(key);
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogSelect.xml) ------", 3, 20s)) << Log();
  Key("Down");
  ASSERT_NO_FATAL_FAILURE(EnterTime("2015", 1));
  Key("Down");
  ASSERT_NO_FATAL_FAILURE(EnterTime("2100", 2));
  Capture(m_xvfb.Display(), Shots / "dialog.png");
  ASSERT_TRUE(MoveTo(28)) << Log();
  Key("Return");

  const fs::path file = UserData() / "addon_data/pvr.pemtar.filetv/timers.txt";
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, 20s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return StoredTimers(ReadFile(file)).size() > 1; }, 20s))
      << ReadFile(file);
  const std::vector<StoredTimer> stored = StoredTimers(ReadFile(file));
  EXPECT_EQ(FileTvChannelUid("c2"), stored[0].channel);
  EXPECT_EQ(3, stored[0].type);
  EXPECT_EQ("20:15", LocalClock(stored[0].start));
  EXPECT_EQ("21:00", LocalClock(stored[0].end));
  EXPECT_EQ("weekdays=21 Channel 2", stored[0].rest);
  // The back-end schedules the rule's Mondays, Wednesdays and Fridays of
  // the week ahead (today's only while it is still to come).
  ASSERT_GE(stored.size(), 3u) << ReadFile(file);
  ASSERT_LE(stored.size(), 4u) << ReadFile(file);
  for (size_t i = 1; i < stored.size(); ++i)
  {
    EXPECT_EQ(5, stored[i].type) << i;
    EXPECT_EQ("parent=" + std::to_string(stored[0].index) + " Channel 2", stored[i].rest);
    EXPECT_EQ("20:15", LocalClock(stored[i].start)) << i;
    EXPECT_EQ("21:00", LocalClock(stored[i].end)) << i;
    std::tm day{};
    localtime_r(&stored[i].start, &day);
    EXPECT_TRUE(day.tm_wday == 1 || day.tm_wday == 3 || day.tm_wday == 5) << day.tm_wday;
  }

  // Read back from the back-end, the rule and its showings are listed
  // after the add item.
  ASSERT_TRUE(LabelIs("Container.NumItems", std::to_string(stored.size() + 1), 30s)) << Log();
  EXPECT_EQ("Channel 2", Label("Container.ListItemAbsolute(1).Label"));
  // The summary the timer record makes: the rule's days and times, each
  // showing's date.
  std::vector<std::string> summaries;
  for (size_t i = 1; i <= stored.size(); ++i)
    summaries.push_back(
        Label("Container.ListItemAbsolute(" + std::to_string(i) + ").Property(summary)"));
  EXPECT_EQ(1, std::count(summaries.begin(), summaries.end(), "Mo-We-Fr from 8:15 PM to 9:00 PM"))
      << ::testing::PrintToString(summaries);
  // Each showing's: "MM/DD/YYYY from ...", one date, US style.
  const auto dated = [](const std::string& text) {
    return text.size() > 10 && text[2] == '/' && text[5] == '/' &&
           text.substr(10) == " from 8:15 PM to 9:00 PM";
  };
  EXPECT_EQ(static_cast<long>(stored.size()) - 1,
            std::count_if(summaries.begin(), summaries.end(), dated))
      << ::testing::PrintToString(summaries);
  Capture(m_xvfb.Display(), Shots / "timers.png");

  // The grouped layout shows the rule as a folder; info on it edits the
  // rule, and cancelling the dialog leaves the back-end's file alone.
  const std::string before = ReadFile(file);
  ASSERT_TRUE(MoveTo(28, "Up")) << Log();
  ASSERT_TRUE(MoveTo(8, "Right")) << Log();
  Key("Return");
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Bool("Container.ListItemAbsolute(1).IsFolder"); }, 20s))
      << Label("Container.FolderPath");
  EXPECT_EQ("Channel 2", Label("Container.ListItemAbsolute(1).Label"));
  ASSERT_TRUE(MoveTo(50)) << Log();
  Key("Down");
  ASSERT_TRUE(LabelIs("Container.ListItem.Label", "Channel 2"));
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRTimerSettings.xml) ------", 2, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRTimerSettings.xml) ------", 2, 20s))
      << Log();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(before, ReadFile(file));

  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(90s)) << Log();
}

TEST_F(PVRTimersOnDisplayTest, ARecordingIsListedPlayedAndOffersToResume)
{
  ASSERT_NO_FATAL_FAILURE(WriteNewsRecording(m_root, 60, 0));
  ASSERT_NO_FATAL_FAILURE(Start("TVRecordings"));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRRecordings.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(LabelIs("Container.ListItem.Label", "Evening News", 30s))
      << Label("Container.NumItems") << Log();
  EXPECT_EQ("Channel 1", Label("Container.ListItem.Property(channel)"));
  Capture(m_xvfb.Display(), Shots / "recordings.png");

  // Without a position it plays at once, without asking.
  Key("Return");
  ASSERT_TRUE(LogShows("playback has started on recording", 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 30s)) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "------ Window Init (DialogContextMenu.xml) ------"));
  std::this_thread::sleep_for(8s);
  Key("x");
  const fs::path sidecar = m_root / "tv/recordings/news.xml";
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(sidecar).find("<lastposition>0<") == std::string::npos; }, 20s))
      << ReadFile(sidecar) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRRecordings.xml) ------", 2, 30s)) << Log();

  // Now it asks: resume (first) or from the start; resuming plays again.
  std::this_thread::sleep_for(1s);
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 1, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), Shots / "resume.png");
  Key("Return");
  ASSERT_TRUE(LogShows("playback has started on recording", 2, 30s)) << Log();
  Key("x");
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
