// Live TV in the built program as its line-up and store change under it,
// over the shipped File TV back-end: a stored TV channel the lineup makes
// radio (and TV again) is the same stored channel, listed under its kind; a
// folder's file of sound without pictures is a radio channel, and an empty
// Radio window says where radio channels come from; a TV store that cannot
// be opened keeps live TV trying, says why on screen, answers clients an
// error, and live TV comes once the store can be; a client's enable of the
// back-end with nobody at the screen gives its channels.

#include "application/test/FileTvOnDisplay.h"
#include "database/test/SqliteTool.h"
#include "testsupport/JsonRpcPort.h"

#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

class LiveTvLineupOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(m_root / "tv");
  }

  bool ChannelsAre(const std::string& group, const std::vector<std::string>& names)
  {
    return testsupport::Eventually([&] { return Channels(group) == names; }, 30s);
  }

  std::string Sql(const std::string& query)
  {
    return dbtest::Sqlite3((UserData() / "Database/TV29.db").string(), query);
  }

  // Up with live TV and the JSON-RPC port; under ASSERT_NO_FATAL_FAILURE.
  void Start(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  void Quit(std::optional<CRunning>& program)
  {
    Key("ctrl+q");
    EXPECT_EQ(0, program->Wait(90s)) << Log();
    program.reset();
  }
};

TEST_F(LiveTvLineupOnDisplayTest, AChannelMadeRadioStaysTheSameStoredChannel)
{
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/one.ts"), 30));
  const auto lineup = [&](const std::string& second) {
    m_root.Write("tv/lineup.xml", "<lineup><channel id=\"c1\" name=\"One\" number=\"1\" "
                                  "file=\"one.ts\"/>" +
                                      second + "</lineup>");
  };
  lineup("<channel id=\"c2\" name=\"Two\" number=\"2\" file=\"one.ts\"><group>Both</group>"
         "</channel>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));
  ASSERT_TRUE(ChannelsAre("alltv", {"One", "Two"})) << Log();
  const std::string stored = Sql("SELECT idChannel FROM channels WHERE sChannelName = 'Two'");
  ASSERT_FALSE(stored.empty());
  ASSERT_NO_FATAL_FAILURE(Quit(program));

  // Radio, renamed and renumbered: listed under radio, out of the TV
  // window, and the same row of the store.
  lineup("<channel id=\"c2\" name=\"Two FM\" number=\"7\" radio=\"true\" file=\"one.ts\"/>");
  ASSERT_NO_FATAL_FAILURE(Start(program));
  EXPECT_TRUE(ChannelsAre("allradio", {"Two FM"}))
      << testing::PrintToString(Channels("allradio")) << Log();
  EXPECT_TRUE(ChannelsAre("alltv", {"One"})) << testing::PrintToString(Channels("alltv"));
  EXPECT_EQ(stored, Sql("SELECT idChannel FROM channels WHERE sChannelName = 'Two FM'"));
  EXPECT_EQ("2\x1e", Sql("SELECT COUNT(*) FROM channels"));
  Call("GUI.ActivateWindow", R"({"window":"tvchannels"})");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(LabelIs("Container(50).NumItems", "1")) << Label("Container(50).NumItems");
  EXPECT_EQ("One", Label("Container(50).ListItem.Label"));
  ASSERT_NO_FATAL_FAILURE(Quit(program));

  // And back to TV, the same row once more.
  lineup("<channel id=\"c2\" name=\"Two\" number=\"2\" file=\"one.ts\"/>");
  ASSERT_NO_FATAL_FAILURE(Start(program));
  EXPECT_TRUE(ChannelsAre("alltv", {"One", "Two"})) << testing::PrintToString(Channels("alltv"));
  EXPECT_TRUE(ChannelsAre("allradio", {}));
  EXPECT_EQ(stored, Sql("SELECT idChannel FROM channels WHERE sChannelName = 'Two'"));
  ASSERT_NO_FATAL_FAILURE(Quit(program));
  const std::string log = ReadFile(m_root / "home/.local/share/Mivo/pemtar.old.log") + Log();
  EXPECT_EQ(std::string::npos, log.find("constraint")) << log;
  EXPECT_EQ(std::string::npos, Log().find("failed to load PVR data")) << Log();
}

TEST_F(LiveTvLineupOnDisplayTest, AFileOfSoundAloneIsARadioChannel)
{
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/a.ts"), "testsrc2=s=320x240:r=25:d=20", 20, "800k", 440,
                        "Vision"));
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());

  // No radio channel yet: the Radio window says so, and where they come from.
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));
  ASSERT_TRUE(ChannelsAre("alltv", {"Vision"})) << Log();
  Call("GUI.ActivateWindow", R"({"window":"radiochannels"})");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(40)"); }, 20s));
  EXPECT_EQ("There are no radio channels. File TV serves a .ts file of sound without pictures "
            "as a radio channel, and a lineup.xml channel marked radio=\"true\".",
            Label("Control.GetLabel(40)"));
  ASSERT_NO_FATAL_FAILURE(Quit(program));

  // A file of sound alone is radio; the file with pictures stays TV.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=660:sample_rate=48000:duration=20", "-c:a",
                                     "mp2", "-metadata", "service_name=Wave Radio", "-f", "mpegts",
                                     "-y", m_root.Path("tv/b.ts")},
                                    "", "", false, 120s));
  ASSERT_NO_FATAL_FAILURE(Start(program));
  EXPECT_TRUE(ChannelsAre("allradio", {"Wave Radio"}))
      << testing::PrintToString(Channels("allradio")) << Log();
  EXPECT_TRUE(ChannelsAre("alltv", {"Vision"})) << testing::PrintToString(Channels("alltv"));
  Call("GUI.ActivateWindow", R"({"window":"radiochannels"})");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(LabelIs("Container(50).ListItem.Label", "Wave Radio"));
  EXPECT_FALSE(Bool("Control.IsVisible(40)"));
  ASSERT_NO_FATAL_FAILURE(Quit(program));
}

// The store is made unreadable after the first start made it: each load
// fails, live TV keeps trying and, from the third failure on, says why;
// once the store may be made anew, live TV comes.
TEST_F(LiveTvLineupOnDisplayTest, AStoreThatCannotBeOpenedKeepsLiveTvTryingAndSaysWhy)
{
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/one.ts"), 30));
  m_root.Write("tv/lineup.xml",
               "<lineup><channel id=\"c1\" name=\"One\" number=\"1\" file=\"one.ts\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  const fs::path store = UserData() / "Database/TV29.db";
  fs::remove(store);
  testsupport::WriteFile(store, std::string(8192, 'x'));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));
  const std::string failed = "PVRManager - PVR::CPVRManager::Process - failed to load PVR data, "
                             "retrying";
  ASSERT_TRUE(LogShows(failed, 3, 90s)) << Log();
  EXPECT_TRUE(LogShows("live TV could not start: The TV database cannot be opened.", 1, 20s))
      << Log();
  EXPECT_TRUE(LogShows("------ Window Init (DialogKaiToast.xml) ------", 1, 20s)) << Log();
  // A client is answered that live TV cannot serve, and the TV window says
  // why while it waits.
  const CVariant reply = Call("PVR.GetChannels", R"({"channelgroupid":"alltv"})");
  EXPECT_EQ(-32100, reply["error"]["code"].asInteger()) << reply.asString();
  EXPECT_EQ("Live TV could not start: The TV database cannot be opened.",
            reply["error"]["data"]["message"].asString());
  EXPECT_FALSE(reply.isMember("result")) << reply.asString();
  // Answered as the window waits, not once live TV came.
  EXPECT_EQ("OK", Call("GUI.ActivateWindow", R"({"window":"tvchannels"})")["result"].asString());
  ASSERT_TRUE(LogShows("------ Window Init (DialogProgress.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(
      LabelIs("Control.GetLabel(2)", "Live TV could not start: The TV database cannot be opened."))
      << Label("Control.GetLabel(2)");

  fs::remove(store);
  EXPECT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 120s))
      << Log();
  EXPECT_TRUE(ChannelsAre("alltv", {"One"})) << Log();
  EXPECT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(LabelIs("Container(50).ListItem.Label", "One"));
  ASSERT_NO_FATAL_FAILURE(Quit(program));
}

// Live TV on and no back-end enabled: the program tells, and goes on; a
// client's enable of File TV, with no key pressed, brings its channels.
TEST_F(LiveTvLineupOnDisplayTest, AClientsEnableWithNobodyAtTheScreenBringsTheChannels)
{
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/one.ts"), 30));
  m_root.Write("tv/lineup.xml",
               "<lineup><channel id=\"c1\" name=\"One\" number=\"1\" file=\"one.ts\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(InstallFileTvDisabled(m_root.Path("tv")));
  ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  ASSERT_NO_FATAL_FAILURE(OpenWebServerWithPassword());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));
  // Told, and the back-ends listed; nobody answers anything.
  ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------", 1, 60s)) << Log();
  EXPECT_EQ("OK", CallWithPassword("Addons.SetAddonEnabled",
                                   R"({"addonid":"pvr.pemtar.filetv","enabled":true})")["result"]
                      .asString());
  EXPECT_TRUE(ChannelsAre("alltv", {"One"})) << Log();
  EXPECT_FALSE(Bool("Window.IsActive(okdialog)"));
  ASSERT_NO_FATAL_FAILURE(Quit(program));
}

} // namespace
