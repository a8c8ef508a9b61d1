// Live TV as a new user meets it: with File TV installed as shipped
// (disabled) and live TV off, Home's TV and Radio say so on screen and offer
// the back-end's information; there its settings dialog shows all of them,
// and one enable, confirmed once, switches live TV on with it, over a
// folder of .ts files without a lineup. A client's enable and disable do
// the same without a question.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/SettledScreen.h"
#include "testsupport/JsonRpcPort.h"

#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-livetv-first-use";

class LiveTvFirstUseOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg", "python3"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  // The TV channels' names, in number order; empty while live TV does not
  // answer.
  std::vector<std::string> Channels()
  {
    const CVariant reply = Call("PVR.GetChannels", R"({"channelgroupid":"alltv"})");
    std::vector<std::string> channels;
    const CVariant& list = reply["result"]["channels"];
    for (unsigned i = 0; i < list.size(); ++i)
      channels.push_back(list[i]["label"].asString());
    return channels;
  }

  // Up on Home, answering on the JSON-RPC port; under ASSERT_NO_FATAL_FAILURE.
  void StartAtHome(std::optional<CRunning>& program)
  {
    program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  bool LiveTvSetting()
  {
    return Call("Settings.GetSettingValue",
                R"({"setting":"pvrmanager.enabled"})")["result"]["value"]
        .asBoolean();
  }

  // The yes/no question shows the text; button 11 (Yes) or 10 (No) focused.
  void Answer(int button, const char* key)
  {
    for (int i = 0; i < 3 && !Bool("Control.HasFocus(" + std::to_string(button) + ")"); ++i)
      Key(key);
    std::this_thread::sleep_for(500ms);
  }
};

TEST_F(LiveTvFirstUseOnDisplayTest, HomeOffersLiveTvAndOneEnableStartsItOverAFolder)
{
  // Two channel files and nothing else: one names its service, the other
  // (its service description taken out) is named by its file.
  fs::create_directories(m_root / "tv");
  ASSERT_EQ(
      0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                               "testsrc2=s=320x240:r=25:d=20", "-c:v", "mpeg2video", "-metadata",
                               "service_name=Bee TV", "-f", "mpegts", "-y", m_root.Path("tv/b.ts")},
                              "", "", false, 120s));
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "smptebars=s=320x240:r=25:d=20", "-c:v", "mpeg2video", "-f",
                                     "mpegts", "-y", m_root.Path("tv/with-sdt.ts")},
                                    "", "", false, 120s));
  ASSERT_EQ(0, testsupport::RunTool({"python3", "-c",
                                     "import sys\n"
                                     "d=open(sys.argv[1],'rb').read()\n"
                                     "p=[d[i:i+188] for i in range(0,len(d),188)]\n"
                                     "open(sys.argv[2],'wb').write(b''.join(x for x in p if "
                                     "((x[1]&31)<<8|x[2])!=0x11))",
                                     m_root.Path("tv/with-sdt.ts"), m_root.Path("tv/a.ts")}));
  fs::remove(m_root / "tv/with-sdt.ts");

  // As shipped: File TV installed and disabled, live TV off; its folder set.
  ASSERT_NO_FATAL_FAILURE(InstallFileTvDisabled(m_root.Path("tv")));
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
  ASSERT_FALSE(LiveTvSetting());

  // TV says why nothing opens, and No leaves Home as it was.
  ASSERT_TRUE(MoveTo(104));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(LabelIs("Control.GetLabel(9)", "Live TV is switched off: no live TV back-end is "
                                             "enabled. Open File TV to enable it?"))
      << Label("Control.GetLabel(9)");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "tv-offer.png");
  ASSERT_NO_FATAL_FAILURE(Answer(10, "Left"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(Bool("Window.IsActive(home)"));

  // Radio asks the same; Yes opens the back-end's information.
  ASSERT_TRUE(MoveTo(105));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 2, 30s)) << Log();
  ASSERT_NO_FATAL_FAILURE(Answer(11, "Right"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAddonInfo.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(LabelIs("ListItem.Property(Addon.Name)", "File TV"));

  // Its settings: every one of the seven, in a dialog of its own.
  ASSERT_TRUE(MoveTo(9, "Right"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAddonSettings.xml) ------", 1, 30s)) << Log();
  const std::vector<std::string> labels = {"Source folder or address",
                                           "Back-end host",
                                           "Back-end port",
                                           "Serve channels at broadcast speed",
                                           "Time shift while paused (minutes)",
                                           "Demultiplex the channels in the back-end",
                                           "Recordings at the same time"};
  for (size_t i = 0; i < labels.size(); ++i)
  {
    const std::string control = std::to_string(200 + i);
    // A toggle's label carries its state after the caption.
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Label("Control.GetLabel(" + control + ")").rfind(labels[i], 0) == 0; }, 10s))
        << i << ": " << Label("Control.GetLabel(" + control + ")");
    EXPECT_TRUE(Bool("Control.IsVisible(" + control + ")")) << i;
  }
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "settings.png");
  // The folder's description, in the second category.
  Key("Down");
  EXPECT_TRUE(LabelIs("Control.GetLabel(200)",
                      "Each .ts file of the folder is a channel, numbered in name order"))
      << Label("Control.GetLabel(200)");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "settings-folder.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAddonSettings.xml) ------", 1, 30s)) << Log();

  // One enable, confirmed once, and live TV runs with the folder's channels.
  ASSERT_TRUE(MoveTo(7, "Left"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 3, 30s)) << Log();
  EXPECT_TRUE(LabelIs("Control.GetLabel(9)",
                      "Live TV is switched off. Enable File TV and switch live TV on with it?"))
      << Label("Control.GetLabel(9)");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "enable-question.png");
  ASSERT_NO_FATAL_FAILURE(Answer(11, "Right"));
  Key("Return");
  const std::vector<std::string> expected = {"a", "Bee TV"};
  EXPECT_TRUE(testsupport::Eventually([&] { return Channels() == expected; }, 30s))
      << testing::PrintToString(Channels()) << Log();
  EXPECT_TRUE(LiveTvSetting());
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAddonInfo.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(MoveTo(104, "Up"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 60s)) << Log();
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "channels.png");

  // A client disabling the only back-end switches live TV off; enabling it
  // again switches it back on.
  EXPECT_EQ("OK", Call("Addons.SetAddonEnabled",
                       R"({"addonid":"pvr.pemtar.filetv","enabled":false})")["result"]
                      .asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return !LiveTvSetting(); }, 10s));
  EXPECT_TRUE(LogShows("PVRManager - stopping", 1, 30s)) << Log();
  EXPECT_EQ("OK", Call("Addons.SetAddonEnabled",
                       R"({"addonid":"pvr.pemtar.filetv","enabled":true})")["result"]
                      .asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return Channels() == expected; }, 30s))
      << testing::PrintToString(Channels()) << Log();
  EXPECT_TRUE(LiveTvSetting());

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
