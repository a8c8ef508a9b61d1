// The TV guide in the built program as a user reaches it: from the TV
// channels window the guide key opens the timeline at the current time with
// the back-end's channels as rows and the guide.xml titles in their cells;
// the arrow keys move between programmes and Select on the running
// programme of channel 3 plays that channel full screen; over the playback
// the channels OSD switches to channel 1 and the guide OSD lists its
// programmes with their times, and the info key opens one. The play key
// starts live TV, and the playing item carries the running programme, which
// the info key shows. A programme recorded from the guide offers to delete
// its timer in the guide's menu; a new timer's dialog has its own texts.
// Back from the guide, the timers and the recordings goes to the channels
// they came from; the guide and the channels mark timers and recordings,
// and the recordings show their length.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/SettledScreen.h"
#include "testsupport/JsonRpcPort.h"

#include <ctime>
#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path References = fs::path(PEMTAR_SOURCE_DIR) / "src/application/test/data/tvguide";

// Whether a pixel of the box (left, top, right, bottom in the skin's 1920 x
// 1080) is of the colour: the recording mark's red, or the timer mark's
// accent blue.
bool Red(const Rgb& c)
{
  return c[0] > 170 && c[1] < 150 && c[2] < 150 && c[0] - c[1] > 70;
}
bool Accent(const Rgb& c)
{
  return c[2] > 200 && c[0] < 120 && c[1] > 130 && c[1] < 210;
}
bool AnyIn(const CScreen& screen, const std::array<int, 4>& box, bool (*colour)(const Rgb&))
{
  for (int y = box[1]; y < box[3]; y += 2)
    for (int x = box[0]; x < box[2]; x += 2)
      if (colour(screen.At(x / 1920.0, y / 1080.0)))
        return true;
  return false;
}

const fs::path Shots = "/tmp/shots-tvguide";

// The long date the program writes for a time, as tesseract reads it:
// without white space.
std::string LongDate(std::time_t time)
{
  return LocalTimeText(time, "%A,%-d%B%Y");
}

class LiveTvGuideOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg", "compare", "convert"});
    fs::create_directories(Shots);
  }

  // The channel list by the user's key, then its guide.
  void OpenTheGuide()
  {
    Key("F5");
    ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
    Key("g");
    ASSERT_TRUE(LogShows("------ Window Init (MyPVRGuide.xml) ------", 1, 30s)) << Log();
  }

  // Live TV on, the user's own key to the channel list, and a JSON-RPC port
  // for the labels.
  void TurnOnWithChannelListKey()
  {
    ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/tv.xml",
                           "<keymap><global><keyboard><f5>ActivateWindow(TVChannels)</f5>"
                           "</keyboard></global></keymap>");
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  // Channels 1 to count of a minute of pictures each, and two programmes a
  // channel: "Show n now", two and a half hours running now (it still runs
  // however long the channel files take), and "Show n later", an hour after
  // it; channels 1 and 2 in the group "News" when asked. Under
  // ASSERT_NO_FATAL_FAILURE.
  void WriteChannelsAndShows(int count, bool news)
  {
    fs::create_directories(m_root / "tv");
    const time_t now = std::time(nullptr);
    const time_t start = now - now % 1800 - 3600;
    std::string lineup = "<lineup>";
    std::string guide = "<tv>";
    for (int i = 1; i <= count; ++i)
    {
      const std::string n = std::to_string(i);
      ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c" + n + ".ts"), 60));
      lineup += "<channel id=\"c" + n + "\" name=\"Channel " + n + "\" number=\"" + n +
                "\" file=\"c" + n + ".ts\">" + (news && i <= 2 ? "<group>News</group>" : "") +
                "</channel>";
      guide += "<channel id=\"c" + n + "\"><display-name>Channel " + n +
               "</display-name></channel>";
      guide += "<programme start=\"" + XmltvTime(start) + "\" stop=\"" + XmltvTime(start + 9000) +
               "\" channel=\"c" + n + "\"><title>Show " + n + " now</title></programme>";
      guide += "<programme start=\"" + XmltvTime(start + 9000) + "\" stop=\"" +
               XmltvTime(start + 12600) + "\" channel=\"c" + n + "\"><title>Show " + n +
               " later</title></programme>";
    }
    m_root.Write("tv/lineup.xml", lineup + "</lineup>");
    m_root.Write("tv/guide.xml", guide + "</tv>");
  }

  // The started program shows its channel full screen and answers JSON-RPC.
  void AwaitFullScreen(const CRunning& program)
  {
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }
};

TEST_F(LiveTvGuideOnDisplayTest, TheGuideShowsTheBackEndsProgrammesAndPlaysOne)
{
  // Channels 1 and 2 are also in a group of their own.
  ASSERT_NO_FATAL_FAILURE(WriteChannelsAndShows(3, true));
  ASSERT_NO_FATAL_FAILURE(TurnOnWithChannelListKey());
  const auto label = [&](const std::string& info) { return Label(info); };
  const auto selected = [&](const std::string& title) {
    return testsupport::Eventually([&] { return label("Control.GetLabel(10)") == title; }, 20s);
  };

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  ASSERT_NO_FATAL_FAILURE(OpenTheGuide());

  // The timeline at now: the first channel's running programme selected.
  EXPECT_TRUE(selected("Show 1 now")) << label("Control.GetLabel(10)") << Log();
  EXPECT_EQ("3", label("Container(10).NumItems"));
  EXPECT_EQ("Channel 1", label("Container(10).ListItem.Label"));
  EXPECT_EQ("Channel 3", label("Container(10).ListItem(2).Label"));
  EXPECT_EQ("Timeline", label("Control.GetLabel(29)"));

  // The channel column and the selected row as drawn.
  std::this_thread::sleep_for(1s);
  const fs::path shot = Shots / "guide.png";
  const fs::path column = Shots / "channels.png";
  Capture(m_xvfb.Display(), shot);
  // Above the channels the ruler names the day of its start (the first
  // programme's, an hour and a half at most before now), whole.
  const std::time_t now = std::time(nullptr);
  const std::string date = TextIn(shot, 96, 236, 288, 80);
  EXPECT_TRUE(date == LongDate(now) || date == LongDate(now - 5400)) << date;
  ASSERT_EQ(0, testsupport::RunTool({"convert", shot.string(), "-crop", "196x142+62+210", "+repage",
                                     column.string()}));
  const long differing = DifferingFromReference(column, References / "channels.png");
  EXPECT_GE(differing, 0) << "no reference " << (References / "channels.png");
  EXPECT_LT(differing, 300) << column << " differs from " << (References / "channels.png");

  // The view button steps through now, next and the playing channel's
  // guide, which has nothing while no channel plays, and back.
  const auto view = [&](const std::string& name) {
    return testsupport::Eventually([&] { return label("Control.GetLabel(29)") == name; }, 20s);
  };
  Key("Up");
  Key("Right");
  Key("Return");
  EXPECT_TRUE(view("Now")) << label("Control.GetLabel(29)");
  EXPECT_EQ("3", label("Container(11).NumItems"));
  EXPECT_EQ("Show 1 now", label("Container(11).ListItem.Label"));
  Key("Return");
  EXPECT_TRUE(view("Next")) << label("Control.GetLabel(29)");
  EXPECT_EQ("Show 2 later", label("Container(12).ListItem(1).Label"));
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return label("Container(13).ListItem.Label") == "No information available"; }, 20s))
      << label("Container(13).ListItem.Label");
  EXPECT_EQ("1", label("Container(13).NumItems"));
  EXPECT_EQ("Next", label("Control.GetLabel(29)"));
  Key("Return");
  EXPECT_TRUE(view("Timeline")) << label("Control.GetLabel(29)");
  Key("Down");
  EXPECT_TRUE(selected("Show 1 now")) << label("Control.GetLabel(10)");

  // A digit starts the channel-number entry; 0 only jumps to now.
  Key("2");
  EXPECT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", 1, 30s)) << Log();
  Key("Escape");
  EXPECT_TRUE(LogShows("------ Window Deinit (DialogNumeric.xml) ------", 1, 30s)) << Log();
  Key("0");
  EXPECT_TRUE(selected("Show 1 now")) << label("Control.GetLabel(10)");
  EXPECT_FALSE(LogShows("------ Window Init (DialogNumeric.xml) ------", 2, 2s));

  Key("Right");
  EXPECT_TRUE(selected("Show 1 later")) << label("Control.GetLabel(10)");
  Key("Down");
  EXPECT_TRUE(selected("Show 2 later")) << label("Control.GetLabel(10)");
  Key("Left");
  EXPECT_TRUE(selected("Show 2 now")) << label("Control.GetLabel(10)");
  Key("Down");
  EXPECT_TRUE(selected("Show 3 now")) << label("Control.GetLabel(10)");
  EXPECT_EQ("Channel 3", label("Container(10).ListItem.Label"));

  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return label("Player.Title") == "Channel 3"; }, 30s))
      << label("Player.Title") << " / " << label("VideoPlayer.Title");
  Capture(m_xvfb.Display(), Shots / "playing.png");

  // Over the playback the channels OSD lists the group at the playing
  // channel; the next group shown and left without a switch gives the
  // playing group back; the playing channel chosen switches nothing; then
  // it switches to channel 1.
  const std::string osdInit = "------ Window Init (DialogPVRChannelsOSD.xml) ------";
  const std::string osdDeinit = "------ Window Deinit (DialogPVRChannelsOSD.xml) ------";
  const auto listed = [&](const std::string& entry) {
    return testsupport::Eventually([&] { return label("Control.GetLabel(11)") == entry; }, 20s);
  };
  const auto count = [&](const std::string& items) {
    return testsupport::Eventually([&] { return label("Container(11).NumItems") == items; }, 20s);
  };
  Key("c");
  ASSERT_TRUE(LogShows(osdInit, 1, 30s)) << Log();
  EXPECT_TRUE(listed("Channel 3")) << label("Control.GetLabel(11)");
  EXPECT_TRUE(count("3")) << label("Container(11).NumItems");
  Key("period");
  EXPECT_TRUE(count("2")) << label("Container(11).NumItems");
  Key("Escape");
  ASSERT_TRUE(LogShows(osdDeinit, 1, 30s)) << Log();
  Key("c");
  ASSERT_TRUE(LogShows(osdInit, 2, 30s)) << Log();
  EXPECT_TRUE(count("3")) << label("Container(11).NumItems");
  EXPECT_TRUE(listed("Channel 3")) << label("Control.GetLabel(11)");
  Key("Return");
  ASSERT_TRUE(LogShows(osdDeinit, 2, 30s)) << Log();
  EXPECT_EQ("Channel 3", label("Player.Title"));
  EXPECT_FALSE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 2, 2s));

  Key("c");
  ASSERT_TRUE(LogShows(osdInit, 3, 30s)) << Log();
  EXPECT_TRUE(listed("Channel 3")) << label("Control.GetLabel(11)");
  Key("Up");
  Key("Up");
  EXPECT_TRUE(listed("Channel 1")) << label("Control.GetLabel(11)");
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return label("Player.Title") == "Channel 1"; }, 30s))
      << label("Player.Title");
  EXPECT_TRUE(LogShows(osdDeinit, 3, 30s));

  // The guide OSD lists channel 1's programmes, the running one selected.
  Key("e");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRGuideOSD.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(listed("Show 1 now")) << label("Control.GetLabel(11)");
  EXPECT_EQ("2", label("Container(11).NumItems"));
  Capture(m_xvfb.Display(), Shots / "guide-osd.png");
  Key("Escape");
  EXPECT_TRUE(LogShows("------ Window Deinit (DialogPVRGuideOSD.xml) ------", 1, 30s));

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

TEST_F(LiveTvGuideOnDisplayTest, ThePlayKeyStartsLiveTvAndTheItemShowsTheRunningProgramme)
{
  fs::create_directories(m_root / "tv");
  std::string lineup = "<lineup>";
  std::string guide = "<tv>";
  const time_t now = std::time(nullptr);
  for (int i = 1; i <= 2; ++i)
  {
    const std::string n = std::to_string(i);
    ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c" + n + ".ts"), 60));
    lineup += "<channel id=\"c" + n + "\" name=\"Channel " + n + "\" number=\"" + n +
              "\" file=\"c" + n + ".ts\"/>";
    guide += "<programme start=\"" + XmltvTime(now - 1800) + "\" stop=\"" + XmltvTime(now + 7200) +
             "\" channel=\"c" + n + "\"><title>Show " + n + " now</title><desc>Plot " + n +
             "</desc></programme>";
  }
  m_root.Write("tv/lineup.xml", lineup + "</lineup>");
  m_root.Write("tv/guide.xml", guide + "</tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  const std::string second = FileTvChannelPath("c2");
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/tv.xml",
                         "<keymap><global><keyboard><f6>playpvrtv</f6><f7>PlayMedia(&quot;" +
                             second + "&quot;)</f7></keyboard></global></keymap>");
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  const auto label = [&](const std::string& info) { return Label(info); };
  // The playing item as a client reads it.
  const auto item = [&] {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {apptest::Request("Player.GetItem", R"({"playerid":1,"properties":["title","plot"]})")},
        m_root.Path("requests.json"));
    const CVariant tags = apptest::Json(replies[0u].asString())["result"]["item"];
    return tags["title"].asString() + " / " + tags["plot"].asString();
  };

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));

  // Nothing watched yet: the first channel of the group.
  Key("F6");
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return label("Player.Title") == "Channel 1"; }, 30s))
      << label("Player.Title");
  EXPECT_TRUE(testsupport::Eventually([&] { return item() == "Show 1 now / Plot 1"; }, 30s))
      << item();
  // TV plays already: the key starts nothing.
  Key("F6");
  EXPECT_FALSE(LogShows("PVRManager - PVR::CPVRManager::StartPlayback - started playback", 2, 3s));

  // A channel's path through the play command.
  Key("F7");
  EXPECT_TRUE(testsupport::Eventually([&] { return label("Player.Title") == "Channel 2"; }, 30s))
      << label("Player.Title") << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return item() == "Show 2 now / Plot 2"; }, 30s))
      << item();
  Capture(m_xvfb.Display(), Shots / "play-key.png");

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// Over channel 1 full screen the info key shows the programme running now
// with the channel beside it; once it ends, the next one's title.
TEST_F(LiveTvGuideOnDisplayTest, TheInfoKeyShowsTheRunningProgrammeAndTheNextOnceItEnds)
{
  fs::create_directories(m_root / "tv");
  // Longer than the programme left: the channel ends with its file.
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), 150));
  m_root.Write(
      "tv/lineup.xml",
      "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  // The running programme ends while the test watches: long enough for a
  // loaded machine to start the program and play the channel.
  const time_t change = std::time(nullptr) + 75;
  m_root.Write("tv/guide.xml",
               "<tv><programme start=\"" + XmltvTime(change - 3600) + "\" stop=\"" +
                   XmltvTime(change) +
                   "\" channel=\"c1\"><title>Morning Quiz</title></programme>"
                   "<programme start=\"" +
                   XmltvTime(change) + "\" stop=\"" + XmltvTime(change + 3600) +
                   "\" channel=\"c1\"><title>Evening Film</title></programme></tv>");
  const auto label = [&](const std::string& info) { return Label(info); };

  CRunning program(Command({"--debug", FileTvChannelPath("c1")}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(AwaitFullScreen(program));
  ASSERT_LT(std::time(nullptr), change - 15) << "started too late to see the change";
  EXPECT_TRUE(
      testsupport::Eventually([&] { return label("VideoPlayer.Title") == "Morning Quiz"; }, 30s))
      << label("VideoPlayer.Title");

  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogFullScreenInfo.xml) ------", 1, 30s)) << Log();
  EXPECT_EQ("Channel 1", label("Player.Title"));
  std::this_thread::sleep_for(1s);
  const auto title = [&](const std::string& name) {
    const fs::path shot = Shots / (name + ".png");
    const fs::path crop = Shots / (name + "-title.png");
    const CScreen screen = Capture(m_xvfb.Display(), shot);
    // The skin's title line (1520x70 at 200,790 of 1920x1080), scaled.
    const auto x = [&](int v) { return std::to_string(v * screen.width / 1920); };
    const auto y = [&](int v) { return std::to_string(v * screen.height / 1080); };
    EXPECT_EQ(0, testsupport::RunTool({"convert", shot.string(), "-crop",
                                       x(1520) + "x" + y(70) + "+" + x(200) + "+" + y(790),
                                       "+repage", crop.string()}));
    return crop;
  };
  const fs::path now = title("info-now");
  ASSERT_LT(std::time(nullptr), change) << "the shot came after the change";
  // The programme's bar is nearly full (about a minute of its hour is left)
  // and the back-end's signal is full; both bars in the skin's accent.
  EXPECT_EQ("100 %", label("PVR.ActStreamSignal"));
  {
    const CScreen screen = Capture(m_xvfb.Display(), Shots / "info-bars.png");
    const auto accent = [&](int x, int y) {
      const Rgb p = screen.At(x / 1920.0, y / 1080.0);
      return p[2] > 200 && p[0] < 120;
    };
    EXPECT_TRUE(accent(1650, 958)) << "the programme's progress";
    EXPECT_TRUE(accent(900, 991)) << "the signal";
  }

  // The running-programme check brings the next title to the open dialog.
  EXPECT_TRUE(
      testsupport::Eventually([&] { return label("VideoPlayer.Title") == "Evening Film"; }, 150s))
      << label("VideoPlayer.Title") << Log();
  EXPECT_TRUE(Bool("Window.IsActive(fullscreeninfo)"));
  std::this_thread::sleep_for(1s);
  const fs::path next = title("info-next");
  // Only the title line, not the running clock below it.
  EXPECT_GT(DifferingFromReference(next, now), 500) << now << " and " << next;

  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait(90s)) << Log();
}

// Over channel 1 the guide OSD draws each programme's times beside its
// title and the info key opens the entry's details; a new timer's dialog
// has its heading and calls its switch what it is.
TEST_F(LiveTvGuideOnDisplayTest, TheGuideOsdAndTheTimerDialogDrawTheirOwnTexts)
{
  fs::create_directories(m_root / "tv");
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), 60));
  const time_t now = std::time(nullptr);
  const time_t start = now - now % 1800 - 3600;
  m_root.Write(
      "tv/lineup.xml",
      "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/></lineup>");
  m_root.Write("tv/guide.xml",
               "<tv><programme start=\"" + XmltvTime(start) + "\" stop=\"" +
                   XmltvTime(start + 9000) +
                   "\" channel=\"c1\"><title>Morning Quiz</title><desc>Six rounds</desc>"
                   "</programme><programme start=\"" +
                   XmltvTime(start + 9000) + "\" stop=\"" + XmltvTime(start + 12600) +
                   "\" channel=\"c1\"><title>Evening Film</title></programme></tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/tv.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(TVTimers)</f5>"
                         "</keyboard></global></keymap>");
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  const auto label = [&](const std::string& info) { return Label(info); };

  CRunning program(Command({"--debug", FileTvChannelPath("c1")}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(AwaitFullScreen(program));
  // The guide is read once the channel plays.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return label("VideoPlayer.Title") == "Morning Quiz"; }, 60s))
      << label("VideoPlayer.Title");

  Key("e");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRGuideOSD.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(
      testsupport::Eventually([&] { return label("Control.GetLabel(11)") == "Morning Quiz"; }, 20s))
      << label("Control.GetLabel(11)");
  const std::string times = label("Container(11).ListItem.Property(time)");
  EXPECT_NE(std::string::npos, times.find(" - ")) << times;
  std::string shown;
  const auto drawn = [&](const std::string& name, const std::string& text, int left, int top,
                         int width, int height, bool onAccent = false) {
    std::string squeezed = text;
    std::erase_if(squeezed, [](unsigned char c) { return std::isspace(c) != 0; });
    return testsupport::Eventually(
        [&] {
          const fs::path shot = Shots / (name + ".png");
          Capture(m_xvfb.Display(), shot);
          shown = TextIn(shot, left, top, width, height, onAccent);
          return shown.find(squeezed) != std::string::npos;
        },
        20s);
  };
  // The focused first row of the OSD's list (852x76 at 120,192).
  EXPECT_TRUE(drawn("guide-osd-times", "Morning Quiz", 120, 192, 852, 76, true)) << shown;
  EXPECT_TRUE(drawn("guide-osd-times", times, 120, 192, 852, 76, true)) << shown;

  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRInfo.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return label("ListItem.Property(title)") == "Morning Quiz"; }, 20s))
      << label("ListItem.Property(title)");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRInfo.xml) ------", 1, 30s)) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRGuideOSD.xml) ------", 1, 30s)) << Log();

  // The timers window's first entry adds a timer.
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRTimers.xml) ------", 1, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPVRTimerSettings.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(
      testsupport::Eventually([&] { return label("Control.GetLabel(2)") == "New timer"; }, 20s))
      << label("Control.GetLabel(2)");
  // The heading (1504x64 at 208,114) and the rows (1072x640 at 640,200).
  EXPECT_TRUE(drawn("timer-heading", "New timer", 208, 114, 1504, 64)) << shown;
  EXPECT_TRUE(drawn("timer-rows", "Enabled", 640, 200, 1072, 300)) << shown;
  EXPECT_EQ(std::string::npos, shown.find("Installed")) << shown;
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPVRTimerSettings.xml) ------", 1, 30s))
      << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait(90s)) << Log();
}

// Back from the guide, the timers and the recordings opened from the TV
// channels goes to the channels, not to Home.
TEST_F(LiveTvGuideOnDisplayTest, BackFromTheGuideTimersAndRecordingsGoesToTheChannels)
{
  ASSERT_NO_FATAL_FAILURE(WriteChannelsAndShows(2, false));
  ASSERT_NO_FATAL_FAILURE(TurnOnWithChannelListKey());
  const auto backToChannels = [&](int times) {
    Key("Escape");
    EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(tvchannels)"); }, 20s))
        << Log();
    EXPECT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", times, 30s)) << Log();
    EXPECT_FALSE(Bool("Window.IsActive(home)"));
  };

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  ASSERT_NO_FATAL_FAILURE(OpenTheGuide());
  ASSERT_NO_FATAL_FAILURE(backToChannels(2));
  // The timers button, and back.
  Key("Up");
  ASSERT_TRUE(MoveTo(32, "Right"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRTimers.xml) ------", 1, 30s)) << Log();
  ASSERT_NO_FATAL_FAILURE(backToChannels(3));
  // The recordings button, and back.
  Key("Up");
  ASSERT_TRUE(MoveTo(33, "Right"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRRecordings.xml) ------", 1, 30s)) << Log();
  ASSERT_NO_FATAL_FAILURE(backToChannels(4));
  // From the channels Back leads home, where they were opened from.
  Key("Escape");
  EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 20s));

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// Channel 1 records now and a programme of channel 2 gets a timer by the
// record key: the guide and the channel list mark both as drawn (the
// recording red, the timer in the accent colour), and the recordings window
// shows a recording's length.
TEST_F(LiveTvGuideOnDisplayTest, TheListsMarkTimersAndRecordingsAndShowTheirLength)
{
  fs::create_directories(m_root / "tv/recordings");
  const time_t now = std::time(nullptr);
  ASSERT_NO_FATAL_FAILURE(WriteChannelsAndShows(2, false));
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/recordings/news.ts"), 10));
  m_root.Write("tv/recordings/news.xml",
               "<recording><title>Evening News</title><channel>Channel 1</channel>"
               "<start>20270105100000 +0000</start><duration>2730</duration><playcount>0"
               "</playcount><lastposition>0</lastposition></recording>");
  ASSERT_NO_FATAL_FAILURE(TurnOnWithChannelListKey());
  // Channel 1 records since a minute ago: index, channel, start, end, type,
  // state, title.
  testsupport::WriteFile(UserData() / "addon_data/pvr.pemtar.filetv/timers.txt",
                         "1 " + std::to_string(FileTvChannelUid("c1")) + " " +
                             std::to_string(now - 60) + " " + std::to_string(now + 3600) +
                             " 1 1 Show 1 now\n");
  const auto label = [&](const std::string& info) { return Label(info); };

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("PVR.IsRecording"); }, 60s)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenTheGuide());
  ASSERT_TRUE(
      testsupport::Eventually([&] { return label("Control.GetLabel(10)") == "Show 1 now"; }, 20s))
      << Log();
  Key("Down");
  Key("Right");
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return label("Control.GetLabel(10)") == "Show 2 later"; }, 20s));
  const fs::path timers = UserData() / "addon_data/pvr.pemtar.filetv/timers.txt";
  Key("r");
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return ReadFile(timers).find("Show 2 later") != std::string::npos; }, 30s))
      << Log();
  // The focus on the first row: its running programme red, the second
  // row's timer in the accent colour.
  Key("Up");
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        return AnyIn(screen, {384, 336, 1824, 366}, Red) &&
               AnyIn(screen, {384, 406, 1824, 436}, Accent);
      },
      30s))
      << "no marks in the guide" << Log();
  Capture(m_xvfb.Display(), Shots / "marks-guide.png");

  // The channels, each with its mark.
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 2, 30s)) << Log();
  const std::string first = "Container(50).ListItemAbsolute(0).Property(";
  const std::string second = "Container(50).ListItemAbsolute(1).Property(";
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return label(first + "isrecording)") == "true" && label(second + "hastimer)") == "true";
      },
      30s))
      << label(first + "isrecording)") << "/" << label(second + "hastimer)");
  EXPECT_EQ("", label(second + "isrecording)"));
  EXPECT_EQ("", label(first + "hastimer)"));
  // The first row's recording mark as drawn: red beside its number.
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        return AnyIn(screen, {220, 204, 248, 232}, Red);
      },
      20s))
      << "no red mark";
  Capture(m_xvfb.Display(), Shots / "marks-channels.png");

  // The recordings, with their length.
  Key("Up");
  ASSERT_TRUE(MoveTo(33, "Right"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRRecordings.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return label("Container(50).ListItem.Label") == "Evening News"; }, 30s))
      << label("Container(50).ListItem.Label");
  EXPECT_EQ("46 min", label("Container(50).ListItem.Property(duration)"));
  Capture(m_xvfb.Display(), Shots / "recordings.png");

  // Quitting while channel 1 records asks first.
  Key("ctrl+q");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 20s)) << Log();
  ASSERT_TRUE(MoveTo(11, "Right"));
  Key("Return");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

TEST_F(LiveTvGuideOnDisplayTest, ARecordedProgrammeOffersToDeleteItsTimer)
{
  fs::create_directories(m_root / "tv");
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), 60));
  const time_t now = std::time(nullptr);
  const time_t start = now - now % 1800 - 3600;
  m_root.Write(
      "tv/lineup.xml",
      "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/></lineup>");
  m_root.Write("tv/guide.xml",
               "<tv><channel id=\"c1\"><display-name>Channel 1</display-name></channel>"
               "<programme start=\"" +
                   XmltvTime(start) + "\" stop=\"" + XmltvTime(start + 9000) +
                   "\" channel=\"c1\"><title>Show now</title></programme>"
                   "<programme start=\"" +
                   XmltvTime(start + 9000) + "\" stop=\"" + XmltvTime(start + 12600) +
                   "\" channel=\"c1\"><title>Show later</title></programme></tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnWithChannelListKey());
  const auto label = [&](const std::string& info) { return Label(info); };
  const fs::path timers = UserData() / "addon_data/pvr.pemtar.filetv/timers.txt";
  const auto timed = [&] {
    return fs::exists(timers) && ReadFile(timers).find("Show later") != std::string::npos;
  };

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  ASSERT_NO_FATAL_FAILURE(OpenTheGuide());
  ASSERT_TRUE(
      testsupport::Eventually([&] { return label("Control.GetLabel(10)") == "Show now"; }, 20s))
      << Log();
  Key("Right");
  ASSERT_TRUE(
      testsupport::Eventually([&] { return label("Control.GetLabel(10)") == "Show later"; }, 20s));

  // The record key hands a timer to the back-end; once it is back, the
  // broadcast's menu offers to delete it, and that empties the file.
  Key("r");
  ASSERT_TRUE(testsupport::Eventually(timed, 30s)) << Log();
  std::this_thread::sleep_for(2s);
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 1, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  for (int i = 0; i < 12 && label("System.CurrentControl") != "Delete timer"; ++i)
    Key("Down");
  ASSERT_EQ("Delete timer", label("System.CurrentControl")) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  for (int i = 0; i < 2 && label("System.CurrentControl") != "Yes"; ++i)
    Key("Right");
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return !timed(); }, 30s)) << ReadFile(timers) << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
