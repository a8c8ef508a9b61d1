// Zapping in the built program over the shipped File TV back-end, three
// channels of one plain colour and one tone each (green 440 Hz, blue 880 Hz,
// red 1320 Hz), so that the screen's centre and the sink's sound tell them
// apart, red in another picture size and codec than the two before it, and
// a radio channel of sound alone: a switch goes from the old picture
// straight to the new one, with nothing in between (but, for another size,
// the one empty frame of a picture made again) and no ERROR, whether the
// decoders go on or the new channel needs new ones; it names the channel,
// and the client's report changes with the new picture; a burst of presses
// ends on one channel that the picture, the sound and the client's report
// all name; a client's Player.Open of another channel switches the running
// stream; the radio has a screen of its own.

#include "application/test/FileTvOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

class LiveTvZapOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(m_root / "tv");
    // In name order: a green, b blue, c red; each named by its colour.
    for (const auto& [file, colour, name, tone, size, codec] :
         {std::tuple{"a", "lime", "green", 440, "640x360", "mpeg2video"},
          std::tuple{"b", "blue", "blue", 880, "640x360", "mpeg2video"},
          std::tuple{"c", "red", "red", 1320, "480x360", "mpeg4"}})
    {
      ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/" + std::string(file) + ".ts"),
                            std::string("color=c=") + colour + ":s=" + size + ":r=25:d=120", 120,
                            "1500k", tone, name, codec));
    }
    // And a radio channel: a file of sound alone.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "sine=frequency=660:sample_rate=48000:duration=120", "-c:a",
                                       "mp2", "-metadata", "service_name=Wave Radio", "-f",
                                       "mpegts", "-y", m_root.Path("tv/d.ts")},
                                      "", "", false, 120s));
    ASSERT_NO_FATAL_FAILURE(SoundToFile("zap.wav"));
    ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
    m_port = testsupport::FreeLoopbackPort();
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio><jsonrpc><tcpport>" +
                               std::to_string(m_port) + "</tcpport></jsonrpc></advancedsettings>");
  }

  // The program playing the green channel full screen, as a client starts it.
  void PlayGreen(std::optional<CRunning>& program)
  {
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root / "sound"))
      fs::remove(entry.path());
    ASSERT_NO_FATAL_FAILURE(Launch(program));
    const int green = ChannelId("green");
    ASSERT_GT(green, 0) << Log();
    EXPECT_EQ("OK", Call("Player.Open",
                         R"({"item":{"channelid":)" + std::to_string(green) + "}}")["result"]
                        .asString());
    ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 90s)) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return CentreColour() == "lime"; }, 30s))
        << CentreColour();
    std::this_thread::sleep_for(3s);
  }

  // The centre's colours for that long, each change once, in turn.
  std::vector<std::string> ColoursFor(std::chrono::milliseconds span) const
  {
    std::vector<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
    {
      const std::string colour = CentreColour();
      if (seen.empty() || seen.back() != colour)
        seen.push_back(colour);
    }
    return seen;
  }

  // What a client is told plays: the channel's name.
  std::string PlayingLabel()
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {apptest::Request("Player.GetItem", R"({"playerid":1,"properties":["channel"]})")},
        m_root.Path("requests.json"));
    const std::string reply = replies[0u].asString();
    const std::string channel = apptest::Json(reply)["result"]["item"]["channel"].asString();
    return channel.empty() ? reply : channel;
  }
};

TEST_F(LiveTvZapOnDisplayTest, ASwitchGoesFromTheOldPictureStraightToTheNewOne)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(PlayGreen(program));
  const size_t errors = CountOf(Log(), "ERROR");
  // Blue plays on green's decoders; red, of another size and codec, needs
  // new ones and a picture made again at its size, which starts empty.
  for (const auto& [before, after, remade] :
       {std::tuple{"lime", "blue", false}, std::tuple{"blue", "red", true}})
  {
    Key("Page_Up");
    // Nothing between the two: no blend of the old picture into the new.
    std::vector<std::string> seen = ColoursFor(4s);
    EXPECT_EQ(after, seen.back()) << testing::PrintToString(seen);
    if (remade && seen.size() >= 2 && seen[seen.size() - 2] == "other")
      seen.erase(seen.end() - 2);
    EXPECT_TRUE(seen.size() == 1 || (seen.size() == 2 && seen.front() == before))
        << testing::PrintToString(seen);
    EXPECT_TRUE(LabelIs("Player.Title", after)) << Label("Player.Title");
  }
  EXPECT_EQ(errors, CountOf(Log(), "ERROR")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

TEST_F(LiveTvZapOnDisplayTest, QuickPressesEndOnOneChannelThatEverythingNames)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(PlayGreen(program));
  const std::string display = "DISPLAY=" + m_xvfb.Display();
  testsupport::RunTool({"env", display, "xdotool", "windowfocus", "--sync", m_window}, "", "",
                       true);
  std::vector<std::string> burst = {"env", display, "xdotool", "key", "--delay", "100"};
  for (int i = 0; i < 20; ++i)
    burst.push_back("Page_Up");
  testsupport::RunTool(burst, "", "", true, 60s);
  // Twenty steps from green over three channels end two on: red. A busy
  // machine takes the keys and the switch late.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return CentreColour() == "red" && PlayingLabel() == "red" && Label("Player.Title") == "red";
      },
      30s))
      << CentreColour() << " " << PlayingLabel() << " " << Label("Player.Title");
  // And it stays there.
  const std::vector<std::string> after = ColoursFor(3s);
  EXPECT_EQ(std::vector<std::string>{"red"}, after);
  EXPECT_EQ(CountOf(Log(), "PVRManager - PVR::CPVRManager::CloseStream - closing the live stream") +
                1,
            CountOf(Log(), "opening live stream for channel"))
      << Log();
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait(90s)) << Log();
  // The last seconds heard are the red channel's tone.
  const CRecording sound = LongestRecording();
  ASSERT_GT(sound.Seconds(), 4.0);
  EXPECT_NEAR(1320.0, sound.Frequency(sound.Seconds() - 2.0, sound.Seconds() - 0.5), 40.0);
}

// A client asking what plays is told the new channel as its first picture
// shows, within 100 ms either way.
TEST_F(LiveTvZapOnDisplayTest, TheClientsItemChangesWithTheNewPicture)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(PlayGreen(program));
  std::string out;
  ASSERT_EQ(0,
            testsupport::RunToolForOutput(
                {"/usr/bin/python3",
                 std::string(PEMTAR_SOURCE_DIR) + "/src/application/test/JsonRpcTcpClient.py",
                 "zapped", std::to_string(m_port), m_xvfb.Display(), m_window, "Page_Up", "blue"},
                out))
      << out;
  // Each moment is known to lie between two times; the two lie no more
  // than 100 ms apart.
  const CVariant first = apptest::Json(out);
  ASSERT_TRUE(first.isMember("frame") && first.isMember("item")) << out;
  const auto at = [&](const char* moment, unsigned bound) {
    return first[moment][bound].asDouble();
  };
  EXPECT_LE(std::max({0.0, at("item", 0) - at("frame", 1), at("frame", 0) - at("item", 1)}), 0.1)
      << out;
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// A switch by key names the channel it went to. Then to the radio channel
// by keys (out to Home, its Radio entry, the channel): the radio's own
// screen takes the last picture's place within 2 s and names the channel,
// and one player plays; a client's switch from TV to radio ends the same.
TEST_F(LiveTvZapOnDisplayTest, EachSwitchNamesTheChannelAndRadioHasItsOwnScreen)
{
  const fs::path shots = "/tmp/shots-livetv-zap";
  fs::create_directories(shots);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(PlayGreen(program));
  Key("Page_Up");
  EXPECT_TRUE(ScreenReads("1013x47+133+48", "blue", 5s)) << Log();
  Capture(m_xvfb.Display(), shots / "tv-switch.png");

  const auto radioScreen = [&](size_t times, const char* shot) {
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(LogShows("------ Window Init (MusicVisualisation.xml) ------", times, 30s))
        << Log();
    // The last picture goes, and stays gone.
    EXPECT_TRUE(testsupport::Eventually([&] { return CentreColour() != "blue"; }, 2s));
    EXPECT_LE(std::chrono::steady_clock::now() - asked, 4s);
    const std::vector<std::string> seen = ColoursFor(2s);
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "blue"))
        << testing::PrintToString(seen);
    EXPECT_TRUE(ScreenReads("1067x67+107+387", "WaveRadio", 10s));
    Capture(m_xvfb.Display(), shots / shot);
    const CVariant players = Call("Player.GetActivePlayers", "{}")["result"];
    ASSERT_EQ(1u, players.size()) << players.asString();
    EXPECT_EQ("audio", players[0u]["type"].asString());
  };

  // Out of full screen (the channel plays on), Radio, its channel.
  Key("BackSpace");
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 20s));
  ASSERT_TRUE(MoveTo(105));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(LabelIs("Container(50).ListItem.Label", "Wave Radio")) << Log();
  Key("Return");
  ASSERT_NO_FATAL_FAILURE(radioScreen(1, "radio-by-keys.png"));

  // A client: back to blue full screen, then to the radio.
  const CVariant radio = Call("PVR.GetChannels", R"({"channelgroupid":"allradio"})");
  const int radioId = static_cast<int>(radio["result"]["channels"][0u]["channelid"].asInteger());
  EXPECT_EQ("OK", Call("Player.Open", R"({"item":{"channelid":)" +
                                          std::to_string(ChannelId("blue")) + "}}")["result"]
                      .asString());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 2, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return CentreColour() == "blue"; }, 30s));
  EXPECT_EQ("OK", Call("Player.Open",
                       R"({"item":{"channelid":)" + std::to_string(radioId) + "}}")["result"]
                      .asString());
  ASSERT_NO_FATAL_FAILURE(radioScreen(2, "radio-by-client.png"));

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

TEST_F(LiveTvZapOnDisplayTest, AClientsOpenOfAnotherChannelSwitchesTheStream)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(PlayGreen(program));
  const int blue = ChannelId("blue");
  ASSERT_GT(blue, 0);
  const size_t opened = CountOf(Log(), "opening live stream for channel");
  EXPECT_EQ("OK",
            Call("Player.Open", R"({"item":{"channelid":)" + std::to_string(blue) + "}}")["result"]
                .asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return CentreColour() == "blue"; }, 10s))
      << CentreColour();
  // The client's report follows within the live-TV information's second.
  EXPECT_TRUE(testsupport::Eventually([&] { return PlayingLabel() == "blue"; }, 2s))
      << PlayingLabel();
  // The same stream switched: no second player, no stop.
  EXPECT_EQ(1u, CountOf(Log(), "------ Window Init (VideoFullScreen.xml) ------"));
  EXPECT_EQ(opened + 1, CountOf(Log(), "opening live stream for channel"));
  // The channel that plays already stays as it is.
  EXPECT_EQ("OK",
            Call("Player.Open", R"({"item":{"channelid":)" + std::to_string(blue) + "}}")["result"]
                .asString());
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(opened + 1, CountOf(Log(), "opening live stream for channel"));
  EXPECT_EQ("blue", CentreColour());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
