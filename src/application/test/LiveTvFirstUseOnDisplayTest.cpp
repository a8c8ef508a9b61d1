// Live TV as a new user meets it: with File TV installed as shipped
// (disabled) and live TV off, Home's TV and Radio say so on screen and offer
// to enable it; one question, the back-end's settings at once when it has
// none (its folder typed in the browser), and the user lands in the channels
// window: Home to a playing channel in twelve keys. From the back-end's
// information its settings dialog shows all of them, and one enable,
// confirmed once, switches live TV on with it, over a folder of .ts files
// without a lineup. A client's enable and disable do the same without a
// question; a client's enable of a back-end without its settings is refused
// with the setting's name.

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
  ASSERT_NO_FATAL_FAILURE(OpenWebServerWithPassword());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
  ASSERT_FALSE(LiveTvSetting());

  // TV says why nothing opens, and No leaves Home as it was.
  ASSERT_TRUE(MoveTo(104));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(LabelIs("Control.GetLabel(9)",
                      "Live TV is switched off: no live TV back-end is enabled. Enable File TV "
                      "and switch live TV on with it?"))
      << Label("Control.GetLabel(9)");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "tv-offer.png");
  ASSERT_NO_FATAL_FAILURE(Answer(10, "Left"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(Bool("Window.IsActive(home)"));
  EXPECT_FALSE(LiveTvSetting());

  // The back-end's information, from the list of back-ends.
  Call("GUI.ActivateWindow",
       R"({"window":"addonbrowser","parameters":["addons://disabled/vrin.pvrclient"]})");
  ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------", 1, 30s)) << Log();
  for (int i = 0; i < 5 && !LabelIs("Container.ListItem.Label", "File TV", 5s); ++i)
    Key("Down");
  ASSERT_EQ("File TV", Label("Container.ListItem.Label"));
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
  // The folder's description, in the second category: left from the
  // first setting to the categories, and down.
  Key("Left");
  Key("Down");
  EXPECT_TRUE(LabelIs("Control.GetLabel(200)",
                      "Each .ts file of the folder is a channel, numbered in name order"))
      << Label("Control.GetLabel(200)");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "settings-folder.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAddonSettings.xml) ------", 1, 30s)) << Log();

  // One enable, confirmed once, and live TV runs with the folder's
  // channels, which the user lands on.
  ASSERT_TRUE(MoveTo(7, "Left"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 2, 30s)) << Log();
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
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(LabelIs("Container(50).NumItems", "2")) << Label("Container(50).NumItems");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "channels.png");

  // A client disabling the only back-end switches live TV off; enabling it
  // again switches it back on.
  EXPECT_EQ("OK", CallWithPassword("Addons.SetAddonEnabled",
                                   R"({"addonid":"pvr.pemtar.filetv","enabled":false})")["result"]
                      .asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return !LiveTvSetting(); }, 10s));
  EXPECT_TRUE(LogShows("PVRManager - stopping", 1, 30s)) << Log();
  EXPECT_EQ("OK", CallWithPassword("Addons.SetAddonEnabled",
                                   R"({"addonid":"pvr.pemtar.filetv","enabled":true})")["result"]
                      .asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return Channels() == expected; }, 30s))
      << testing::PrintToString(Channels()) << Log();
  EXPECT_TRUE(LiveTvSetting());

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// A fresh profile, File TV as shipped and nothing set: a client's enable is
// refused with the setting it lacks; the keys, counted, go from Home to a
// playing channel with the folder typed.
TEST_F(LiveTvFirstUseOnDisplayTest, FromHomeToAPlayingChannelInTwelveKeys)
{
  fs::create_directories(m_root / "tv");
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/a.ts"), "testsrc2=s=320x240:r=25:d=60", 60, "800k", 440,
                        "Alpha"));
  ASSERT_NO_FATAL_FAILURE(InstallFileTvDisabled());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  ASSERT_NO_FATAL_FAILURE(OpenWebServerWithPassword());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartAtHome(program));

  const CVariant refused = CallWithPassword("Addons.SetAddonEnabled",
                                            R"({"addonid":"pvr.pemtar.filetv","enabled":true})");
  EXPECT_EQ("File TV needs its setting \"Source folder or address\" set before it can be "
            "enabled",
            refused["error"]["data"]["message"].asString())
      << refused.asString();
  EXPECT_FALSE(LiveTvSetting());
  EXPECT_FALSE(
      Call("Addons.GetAddonDetails",
           R"({"addonid":"pvr.pemtar.filetv","properties":["enabled"]})")["result"]["addon"]
                                                                         ["enabled"]
                                                                             .asBoolean());

  int presses = 0;
  const auto press = [&](const std::string& key) {
    ++presses;
    Key(key);
  };
  const auto focused = [&](int control) {
    return testsupport::Eventually(
        [&] { return Bool("Control.HasFocus(" + std::to_string(control) + ")"); }, 20s);
  };
  ASSERT_TRUE(focused(101));
  for (const int next : {102, 103, 104})
  {
    press("Down");
    ASSERT_TRUE(focused(next));
  }
  press("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 30s)) << Log();
  press("Right");
  ASSERT_TRUE(focused(11));
  press("Return");
  // Its settings at once, at the folder it cannot do without.
  ASSERT_TRUE(LogShows("------ Window Init (DialogAddonSettings.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(focused(200));
  press("Return");
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------", 1, 30s)) << Log();
  press("Up");
  ASSERT_TRUE(focused(417));
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "type-a-path.png");
  press("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(focused(100));
  testsupport::RunTool(
      {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "30", m_root.Path("tv")},
      "", "", true, 60s);
  press("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (FileBrowser.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(focused(10));
  press("Return");
  // The typed folder is the setting kept.
  const fs::path settings = UserData() / "addon_data/pvr.pemtar.filetv/settings.xml";
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return fs::exists(settings) &&
               ReadFile(settings).find("value=\"" + m_root.Path("tv") + "\"") != std::string::npos;
      },
      20s))
      << (fs::exists(settings) ? ReadFile(settings) : "no settings");
  // Enabled, live TV on, and the channels window with the folder's channel.
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(LabelIs("Container(50).ListItem.Label", "Alpha", 60s))
      << Label("Container(50).ListItem.Label") << Log();
  EXPECT_TRUE(LiveTvSetting());
  EXPECT_TRUE(focused(50)) << Label("System.CurrentControl") << "|"
                           << Label("System.CurrentWindow");
  // The wait for live TV's start may still be fading out over the list, and
  // a key pressed meanwhile is the fading dialog's.
  const size_t waits = CountOf(Log(), "------ Window Init (DialogProgress.xml) ------");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogProgress.xml) ------", waits, 30s)) << Log();
  press("Return");
  EXPECT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Bool("PVR.IsPlayingTv"); }, 30s));
  EXPECT_LE(presses, 12);
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "playing.png");

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
