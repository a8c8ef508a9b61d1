// Live TV's times in the built program: the info dialog's time line and
// JSON-RPC's player properties over a File TV channel, with a guide and
// without one.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "testsupport/JsonRpcPort.h"

#include <ctime>
#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

// Red for 35 s, then lime for 10 s and blue: where in the broadcast a
// picture comes from shows on the screen.
int ColourChannel(const std::string& file)
{
  const std::string size = ":s=640x360:r=25:d=";
  return MpegTsOf(file,
                  "color=red" + size + "35[a];color=lime" + size + "10[b];color=blue" + size +
                      "40[c];[a][b][c]concat=n=3",
                  85, "800k");
}

class LiveTvTimeOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override { SetUpFileTv({"sqlite3", "ffmpeg"}); }

  // Channel 1 of that many seconds of test pictures; live TV on with a
  // JSON-RPC port.
  void WriteChannel(int seconds)
  {
    fs::create_directories(m_root / "tv");
    ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), seconds));
    m_root.Write(
        "tv/lineup.xml",
        "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/></lineup>");
    ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  // Under ASSERT_NO_FATAL_FAILURE.
  void PlayChannel(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug", FileTvChannelPath("c1")}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  // Paused and resumed, then played into the lime part, a step back goes
  // 30 s back into the time-shift buffer when the guide gives the
  // programme's length; without a guide the player knows no length, so it
  // cannot seek and stays where it is.
  void StepBackInTheBuffer(bool guide)
  {
    fs::create_directories(m_root / "tv");
    ASSERT_EQ(0, ColourChannel(m_root.Path("tv/c1.ts")));
    m_root.Write(
        "tv/lineup.xml",
        "<lineup><channel id=\"c1\" name=\"Channel 1\" number=\"1\" file=\"c1.ts\"/></lineup>");
    if (guide)
    {
      const time_t now = std::time(nullptr);
      m_root.Write("tv/guide.xml", "<tv><programme start=\"" + XmltvTime(now - 600) + "\" stop=\"" +
                                       XmltvTime(now + 3000) +
                                       "\" channel=\"c1\"><title>Colours</title></programme></tv>");
    }
    ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
    testsupport::WriteFile(UserData() / "addon_data/pvr.pemtar.filetv/settings.xml",
                           "<settings><setting id=\"source\" value=\"" + m_root.Path("tv") +
                               "\"/><setting id=\"demux\" value=\"true\"/></settings>");
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(PlayChannel(program));
    const auto centre = [](const std::string& colour) {
      return [colour](const CScreen& screen) { return ColourOf(screen.At(0.5, 0.5)) == colour; };
    };
    ASSERT_TRUE(Shows(centre("red"), 30s)) << Log();
    const std::string shots = std::string("/tmp/shots-tvtime/") + (guide ? "guide" : "noguide");
    fs::create_directories(shots);

    // The pause starts the back-end's time-shift buffer.
    Key("space");
    const fs::path shift = UserData() / "addon_data/pvr.pemtar.filetv/timeshift.ts";
    ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(shift); }, 10s)) << Log();
    std::this_thread::sleep_for(3s);
    Key("space");
    ASSERT_TRUE(Shows(centre("lime"), 60s)) << Log();
    Capture(m_xvfb.Display(), shots + "/before-step-back.png");
    Key("Left");
    if (guide)
    {
      EXPECT_TRUE(Shows(centre("red"), 15s)) << Log();
      Capture(m_xvfb.Display(), shots + "/after-step-back.png");
    }
    else
    {
      std::this_thread::sleep_for(5s);
      Capture(m_xvfb.Display(), shots + "/after-step-back.png");
      EXPECT_FALSE(Shows(centre("red"), 3s)) << Log();
    }
    // JSON-RPC counts in the running programme, ten minutes in as the guide
    // has it, whatever the buffer plays; nothing without a guide.
    const auto seconds = [](const CVariant& time) {
      return time["hours"].asInteger() * 3600 + time["minutes"].asInteger() * 60 +
             time["seconds"].asInteger();
    };
    CVariant live;
    testsupport::Eventually(
        [&] {
          live = Properties();
          return seconds(live["totaltime"]) > 0;
        },
        guide ? 30s : 3s);
    EXPECT_EQ(guide, live["canseek"].asBoolean()) << apptest::Compact(live);
    EXPECT_EQ(guide ? 3600 : 0, seconds(live["totaltime"])) << apptest::Compact(live);
    if (guide)
    {
      EXPECT_GE(seconds(live["time"]), 600) << apptest::Compact(live);
      EXPECT_LT(seconds(live["time"]), 900) << apptest::Compact(live);
      EXPECT_GT(live["percentage"].asDouble(), 16.0) << apptest::Compact(live);
    }
    else
    {
      EXPECT_EQ(0, seconds(live["time"])) << apptest::Compact(live);
    }
    Key("ctrl+q");
    EXPECT_EQ(0, program->Wait(90s)) << Log();
  }

  // The live player's times and seek ability over JSON-RPC, by the id the
  // program gives its active player.
  CVariant Properties()
  {
    const CVariant active = apptest::Json(
        apptest::RunJsonRpcClient("calls", m_port, {apptest::Request("Player.GetActivePlayers")},
                                  m_root.Path("requests.json"))[0u]
            .asString());
    const std::string id = std::to_string(active["result"][0u]["playerid"].asInteger());
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {apptest::Request("Player.GetProperties",
                          R"({"playerid":)" + id +
                              R"(,"properties":["canseek","time","totaltime","percentage"]})")},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString())["result"];
  }
};

TEST_F(LiveTvTimeOnDisplayTest, AStepBackGoesBackInTheTimeShiftBufferWithAGuide)
{
  StepBackInTheBuffer(true);
}

TEST_F(LiveTvTimeOnDisplayTest, WithoutAGuideAStepBackStaysLive)
{
  StepBackInTheBuffer(false);
}

// The info dialog's time line across a programme change: the running
// programme's elapsed time over its length, then the next one's from 0.
TEST_F(LiveTvTimeOnDisplayTest, TheTimeLineCountsTheNextProgrammeOnceItBegins)
{
  ASSERT_NO_FATAL_FAILURE(WriteChannel(150));
  // Long enough for a loaded machine to start the program and play.
  const time_t change = std::time(nullptr) + 50;
  m_root.Write("tv/guide.xml",
               "<tv><programme start=\"" + XmltvTime(change - 3600) + "\" stop=\"" +
                   XmltvTime(change) +
                   "\" channel=\"c1\"><title>Morning Quiz</title></programme>"
                   "<programme start=\"" +
                   XmltvTime(change) + "\" stop=\"" + XmltvTime(change + 3600) +
                   "\" channel=\"c1\"><title>Evening Film</title></programme></tv>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(PlayChannel(program));
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogFullScreenInfo.xml) ------", 1, 30s)) << Log();
  ASSERT_LT(std::time(nullptr), change - 8) << "started too late to see the change";
  std::string lines;
  while (std::time(nullptr) < change + 12)
  {
    const time_t at = std::time(nullptr) - change;
    const auto labels = apptest::InfoLabels(m_port, {"Player.Time", "Player.Duration"},
                                            m_root.Path("requests.json"));
    lines += std::to_string(at) + " " + labels[0] + " / " + labels[1] + "\n";
    if (at >= -6)
    {
      EXPECT_EQ("01:00:00", labels[1]) << lines;
    }
    // The picture lags the broadcast by what the player holds.
    if (at >= -6 && at <= -3)
    {
      EXPECT_GE(labels[0], "00:59:45") << lines;
    }
    if (at >= 6)
    {
      EXPECT_LE(labels[0], "00:00:12") << lines;
    }
    std::this_thread::sleep_for(500ms);
  }
  Capture(m_xvfb.Display(), "/tmp/shots-tvtime/info-next-programme.png");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
