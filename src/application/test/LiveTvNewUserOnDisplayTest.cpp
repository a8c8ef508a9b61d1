// Live TV as a new user meets it in the built program over the
// shipped File TV back-end from a fresh profile, with the shipped key map's
// keys: the folder browser offers no OK on its top list (a drive never
// opened is no choice) and Right lands on what takes the focus; an empty TV
// window and a toast say why it is empty and where the folder is chosen,
// neither over the other; a path typed over the one filled in replaces it,
// the root as any other; the folder changed through
// "c" and "Add-on settings" in the add-on browser brings its channels, which
// play; only the focused control looks focused in the channel list and the
// guide; a channel of sound alone reached by channel up or by a client's
// switch takes the picture away and is one audio player, and the picture
// comes back with the next channel; an instant recording is marked on its
// channel at once, the menu's entries and the guide's titles read whole;
// switches and stops on a PulseAudio sink log no ERROR.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/SettledScreen.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/PulseServer.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-livetv-new-user";

class LiveTvNewUserOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "ffmpeg"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
    fs::create_directories(m_root / "tv");
  }

  bool Focused(int control, std::chrono::milliseconds limit = 20s)
  {
    return testsupport::Eventually(
        [&] { return Bool("Control.HasFocus(" + std::to_string(control) + ")"); }, limit);
  }

  // Down through the focused list until its focused item is the label.
  bool DownTo(const std::string& label, const std::string& info = "Container.ListItem.Label")
  {
    return apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Key("Down"); },
        [&] { return Label(info) == label; }, 12);
  }

  // Typed into the on-screen keyboard opened that many times, which then
  // closes with Return; under ASSERT_NO_FATAL_FAILURE.
  void Type(const std::string& text, size_t opened)
  {
    ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------", opened, 30s)) << Log();
    ASSERT_TRUE(Focused(100));
    testsupport::RunTool(
        {"env", "DISPLAY=" + m_xvfb.Display(), "xdotool", "type", "--delay", "30", text}, "", "",
        true, 60s);
    Key("Return");
  }

  // Up on Home with File TV installed and off, then by the keys: TV, yes,
  // and the folder in File TV's settings, which opens the browser on its
  // top list; under ASSERT_NO_FATAL_FAILURE.
  void OpenTheFolderBrowser(std::optional<CRunning>& program)
  {
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    ASSERT_TRUE(MoveTo(104));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 30s)) << Log();
    Key("Right");
    ASSERT_TRUE(Focused(11));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogAddonSettings.xml) ------", 1, 30s)) << Log();
    ASSERT_TRUE(Focused(200));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------", 1, 30s)) << Log();
    ASSERT_TRUE(Focused(450));
  }

  // TV "Green" and "Blue" (1 and 2, a tone each), radio "Wave" and "Tide"
  // (1 and 2, sound alone), two minutes each; under ASSERT_NO_FATAL_FAILURE.
  void WriteTwoTvAndTwoRadioChannels()
  {
    ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/a.ts"), "color=c=lime:s=640x360:r=25:d=120", 120, "1500k",
                          440, "Green"));
    ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/b.ts"), "color=c=blue:s=640x360:r=25:d=120", 120, "1500k",
                          880, "Blue"));
    for (const auto& [file, tone] : {std::pair{"c.ts", "660"}, {"d.ts", "990"}})
    {
      ASSERT_EQ(0,
                testsupport::RunTool(
                    {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                     std::string("sine=frequency=") + tone + ":sample_rate=48000:duration=120",
                     "-c:a", "mp2", "-f", "mpegts", "-y", m_root.Path(std::string("tv/") + file)},
                    "", "", false, 120s));
    }
    m_root.Write("tv/lineup.xml",
                 "<lineup><channel id=\"green\" name=\"Green\" number=\"1\" file=\"a.ts\"/>"
                 "<channel id=\"blue\" name=\"Blue\" number=\"2\" file=\"b.ts\"/>"
                 "<channel id=\"wave\" name=\"Wave\" number=\"1\" file=\"c.ts\" radio=\"true\"/>"
                 "<channel id=\"tide\" name=\"Tide\" number=\"2\" file=\"d.ts\" radio=\"true\"/>"
                 "</lineup>");
  }

  std::string FolderSetting()
  {
    const fs::path settings = UserData() / "addon_data/pvr.pemtar.filetv/settings.xml";
    const std::string text = fs::exists(settings) ? ReadFile(settings) : "";
    const size_t at = text.find("id=\"source\" value=\"");
    if (at == std::string::npos)
      return "";
    const size_t from = at + 19;
    return text.substr(from, text.find('"', from) - from);
  }

  int AccentIn(const std::string& box)
  {
    return AccentPixels(Capture(m_xvfb.Display(), m_root / "focus.png"), box, 2);
  }

  // The text of the screen's row drawn in the accent (the focused entry),
  // read on its colour.
  std::string FocusedRowReads(const fs::path& shot)
  {
    const CScreen screen = Capture(m_xvfb.Display(), shot);
    // A filled row, not the accent's letters of a title.
    int left = screen.width, top = screen.height, right = -1, bottom = -1;
    for (int y = 0; y < screen.height; y += 2)
    {
      std::vector<int> xs;
      for (int x = 0; x < screen.width; x += 2)
      {
        const Rgb p = screen.At((x + 0.5) / screen.width, (y + 0.5) / screen.height);
        if (p[2] > 200 && p[0] < 120 && p[1] > 120 && p[1] < 210)
          xs.push_back(x);
      }
      if (xs.size() < 100)
        continue;
      left = std::min(left, xs.front());
      right = std::max(right, xs.back());
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    if (right < 0)
      return "";
    const auto skin = [&](int v, int size, int full) { return v * full / size; };
    return TextIn(shot, skin(left, screen.width, 1920), skin(top, screen.height, 1080),
                  skin(right - left, screen.width, 1920), skin(bottom - top, screen.height, 1080),
                  true);
  }

  // In the guide's first row (1280x720), the pixels from the red mark's
  // right edge to the first light pixel of the title after it; -1 without
  // a mark.
  int MarkToTitle()
  {
    const CScreen screen = Capture(m_xvfb.Display(), m_root / "mark.png");
    const auto at = [&](int x, int y) {
      return screen.At((x + 0.5) / screen.width, (y + 0.5) / screen.height);
    };
    int mark = -1;
    for (int x = 256; x < 1216; ++x)
      for (int y = 220; y < 250; ++y)
      {
        const Rgb p = at(x, y);
        if (p[0] > 180 && p[1] < 120 && p[2] < 120)
          mark = x;
      }
    if (mark < 0)
      return -1;
    // The title's text is bright and grey; the mark's smoothed edge over a
    // focused (light blue) cell is bright too, but coloured.
    for (int x = mark + 1; x < mark + 60; ++x)
      for (int y = 220; y < 250; ++y)
      {
        const Rgb p = at(x, y);
        const int low = std::min({p[0], p[1], p[2]});
        const int high = std::max({p[0], p[1], p[2]});
        if (low > 130 && high - low < 50)
          return x - mark;
      }
    return 60;
  }

  std::vector<std::string> ActivePlayers()
  {
    const CVariant players = Call("Player.GetActivePlayers")["result"];
    std::vector<std::string> types;
    for (unsigned i = 0; i < players.size(); ++i)
      types.push_back(players[i]["type"].asString());
    return types;
  }
};

// From Home with the keys: TV, yes, the folder. The browser's top list has
// no OK, Right lands on "Type a path"; an empty folder typed there leaves
// the TV window empty, which says why, as a toast does. Then from Home,
// Add-ons, File TV, "c", Add-on settings, the folder: a whole path typed
// over the folder filled in is saved as typed, OK is focused next, its two
// channels follow within 20 s and play, and the back-end's host shown is the
// new folder.
TEST_F(LiveTvNewUserOnDisplayTest, TheFolderIsChosenSeenAndAChangedFolderBringsItsChannels)
{
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/a.ts"), "color=c=lime:s=320x240:r=25:d=60", 60, "800k", 440,
                        "Alpha"));
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/b.ts"), "color=c=blue:s=320x240:r=25:d=60", 60, "800k", 880,
                        "Beta"));
  const std::time_t now = std::time(nullptr);
  m_root.Write("tv/guide.xml", "<tv><programme start=\"" + XmltvTime(now - 600) + "\" stop=\"" +
                                   XmltvTime(now + 1800) +
                                   "\" channel=\"a\"><title>Morning Quiz</title></programme></tv>");
  m_root.Write("empty/notes.txt", "no channels here");
  ASSERT_NO_FATAL_FAILURE(InstallFileTvDisabled());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(OpenTheFolderBrowser(program));

  // The top list holds drives never opened: no OK for them, and Right
  // lands on the path typed instead.
  EXPECT_TRUE(testsupport::Eventually([&] { return !Bool("Control.IsEnabled(413)"); }, 10s));
  Key("Right");
  EXPECT_TRUE(Focused(417)) << Label("System.CurrentControl");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "browser-top.png");
  Key("Return");
  ASSERT_NO_FATAL_FAILURE(Type(m_root.Path("empty"), 1));
  ASSERT_TRUE(LogShows("------ Window Deinit (FileBrowser.xml) ------", 1, 30s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return FolderSetting().empty(); }, 1s));
  ASSERT_TRUE(Focused(10));
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return FolderSetting() == m_root.Path("empty"); }, 20s))
      << FolderSetting();

  // Live TV over it: a toast says why nothing is served (read in its white
  // alone: the window's text shows through its panel), the TV window why it
  // is empty and where the folder is chosen.
  EXPECT_TRUE(
      DescriptionReads("hasneitheralineup.xmlnor.tsfiles", 30s, ToastPlace::BesideHeaders, true))
      << Log();
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(41)"); }, 30s));
  EXPECT_EQ("There are no TV channels. File TV serves each .ts file of its folder as a channel, "
            "or the channels of a lineup.xml there, and its folder holds neither. Choose another "
            "folder in File TV's settings: on Home, Add-ons, My add-ons, PVR clients, File TV.",
            Label("Control.GetLabel(41)"));
  EXPECT_TRUE(ScreenReads("1152x100+64+250", "FileTV'ssettings:onHome,Add-ons,Myadd-ons", 20s, 6));
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "tv-empty.png");

  EXPECT_TRUE(LabelIs("PVR.BackendHost", m_root.Path("empty"), 20s)) << Label("PVR.BackendHost");

  // As the window says: Home, Add-ons, My add-ons, PVR clients, File TV;
  // "c" and "Add-on settings" open its settings.
  for (int i = 0; i < 5 && !Bool("Window.IsActive(home)"); ++i)
  {
    Key("BackSpace");
    testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 5s);
  }
  ASSERT_TRUE(Bool("Window.IsActive(home)"));
  ASSERT_TRUE(MoveTo(106));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  for (const char* entry : {"My add-ons", "PVR clients"})
  {
    ASSERT_TRUE(DownTo(entry)) << entry << ": " << Label("Container.ListItem.Label");
    Key("Return");
    ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  }
  ASSERT_TRUE(DownTo("File TV")) << Label("Container.ListItem.Label");
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(apptest::PressUntil(
      m_port, m_root.Path("requests.json"), [&] { Key("Down"); },
      [&] { return Label("System.CurrentControl") == "Add-on settings"; }))
      << Label("System.CurrentControl");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAddonSettings.xml) ------", 2, 30s)) << Log();
  // It opens on the first setting, the folder: Return edits it.
  ASSERT_TRUE(Focused(200)) << Label("System.CurrentControl");
  Key("Return");

  // The browser opens in the folder set: OK takes it, and below OK a path
  // is typed over it.
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------", 2, 30s)) << Log();
  ASSERT_TRUE(Focused(450));
  EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsEnabled(413)"); }, 10s));
  Key("Right");
  EXPECT_TRUE(Focused(413)) << Label("System.CurrentControl");
  Key("Down");
  ASSERT_TRUE(Focused(417)) << Label("System.CurrentControl");
  Key("Return");
  // The keyboard opens empty, the folder shown named in its heading only:
  // no white text past the field's first letters.
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------", 2, 30s)) << Log();
  EXPECT_TRUE(ScreenReads("1067x37+107+160", "EnterthepathorURL:/", 20s));
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        return !screen.WhiteIn(220.0 / 1920, 308.0 / 1080, 1760.0 / 1920, 356.0 / 1080);
      },
      10s));
  ASSERT_NO_FATAL_FAILURE(Type(m_root.Path("tv"), 2));
  ASSERT_TRUE(LogShows("------ Window Deinit (FileBrowser.xml) ------", 2, 30s)) << Log();
  // The folder chosen, OK is next, as on first use.
  ASSERT_TRUE(Focused(10)) << Label("System.CurrentControl");
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return FolderSetting() == m_root.Path("tv"); }, 20s))
      << FolderSetting();

  // The channels follow, and play.
  const std::vector<std::string> expected = {"Alpha", "Beta"};
  EXPECT_TRUE(testsupport::Eventually([&] { return Channels() == expected; }, 20s))
      << testing::PrintToString(Channels()) << Log();
  // And their guide.
  const std::string guide = R"({"channelid":)" + std::to_string(ChannelId("Alpha")) +
                            R"(,"properties":["title"]})";
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        const CVariant broadcasts = Call("PVR.GetBroadcasts", guide)["result"]["broadcasts"];
        return broadcasts.size() == 1 && broadcasts[0u]["title"].asString() == "Morning Quiz";
      },
      30s))
      << apptest::Compact(Call("PVR.GetBroadcasts", guide)) << Log();
  // The back-end's host is the new folder, and so the information page says.
  EXPECT_TRUE(LabelIs("PVR.BackendHost", m_root.Path("tv"), 20s)) << Label("PVR.BackendHost");
  Call("GUI.ActivateWindow", R"({"window":"systeminfo"})");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsSystemInfo.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(MoveTo(99)) << Label("System.CurrentControl");
  EXPECT_TRUE(LabelIs("Control.GetLabel(6)", "Host: " + m_root.Path("tv"), 20s))
      << Label("Control.GetLabel(6)");
  for (int i = 0; i < 8 && !Bool("Window.IsActive(home)"); ++i)
  {
    Key("BackSpace");
    testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 5s);
  }
  ASSERT_TRUE(MoveTo(104, "Up"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 2, 30s)) << Log();
  ASSERT_TRUE(LabelIs("Container(50).ListItem.Label", "Alpha", 30s))
      << Label("Container(50).ListItem.Label");
  EXPECT_FALSE(Bool("Control.IsVisible(41)"));
  Key("Return");
  EXPECT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return CentreColour() == "lime"; }, 30s))
      << CentreColour();
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "playing.png");

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// The channel list and the guide with the focus show its look, on one
// control only; up on the row of buttons, only the button does.
TEST_F(LiveTvNewUserOnDisplayTest, OnlyTheFocusedControlLooksFocused)
{
  const std::time_t now = std::time(nullptr);
  std::string lineup = "<lineup>";
  std::string guide = "<tv>";
  for (const char* id : {"c1", "c2"})
  {
    ASSERT_EQ(0, MpegTsVideo(m_root.Path(std::string("tv/") + id + ".ts"), 10));
    lineup += std::string("<channel id=\"") + id + "\" name=\"" + id + "\" file=\"" + id +
              ".ts\"/>";
    guide += "<programme start=\"" + XmltvTime(now - 1800) + "\" stop=\"" + XmltvTime(now + 3600) +
             "\" channel=\"" + id + "\"><title>Show " + id + "</title></programme>";
  }
  m_root.Write("tv/lineup.xml", lineup + "</lineup>");
  m_root.Write("tv/guide.xml", guide + "</tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));

  // The channels' list, then the guide's timeline, each with the focus and
  // then without it.
  // In the guide the focused programme's channel cell shows no focus look:
  // the programme has it.
  struct Case
  {
    const char* window;
    const char* skin;
    int view;
    const char* box;
    const char* quiet;
  };
  for (const Case& c : {Case{"tvchannels", "MyPVRChannels.xml", 50, "1152x557+64+120", nullptr},
                        Case{"tvguide", "MyPVRGuide.xml", 10, "1152x504+64+173", "188x504+64+173"}})
  {
    Call("GUI.ActivateWindow", std::string(R"({"window":")") + c.window + "\"}");
    ASSERT_TRUE(LogShows(std::string("------ Window Init (") + c.skin + ") ------", 1, 30s))
        << Log();
    ASSERT_TRUE(LabelIs("Container(" + std::to_string(c.view) + ").NumItems", "2", 30s))
        << c.window;
    ASSERT_TRUE(Focused(c.view)) << c.window;
    EXPECT_TRUE(testsupport::Eventually([&] { return AccentIn(c.box) > 200; }, 10s))
        << c.window << ": " << AccentIn(c.box);
    if (c.quiet != nullptr)
    {
      EXPECT_EQ(0, AccentIn(c.quiet)) << c.window << ": two things look focused";
    }
    SettledScreen(m_xvfb.Display(), m_root / "scratch.png",
                  Shots / (std::string(c.window) + "-focused.png"));
    Key("Up");
    ASSERT_TRUE(Focused(28)) << c.window << ": " << Label("System.CurrentControl");
    EXPECT_TRUE(testsupport::Eventually([&] { return AccentIn(c.box) == 0; }, 10s))
        << c.window << ": the list still looks focused, " << AccentIn(c.box);
    EXPECT_GT(AccentIn("340x40+64+71"), 200) << c.window << ": the button does not";
    SettledScreen(m_xvfb.Display(), m_root / "scratch.png",
                  Shots / (std::string(c.window) + "-buttons.png"));
  }
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// A channel of sound alone among the TV channels: reached by channel up,
// the picture is gone within a second for its own screen, the programme
// of the channel before is not timed on it, and one audio player plays;
// channel down brings the picture back as one video player. A client's
// switch to it ends the same.
TEST_F(LiveTvNewUserOnDisplayTest, AChannelOfSoundAloneTakesThePictureAwayHoweverItIsReached)
{
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/a.ts"), "color=c=lime:s=640x360:r=25:d=120", 120, "1500k",
                        440, "Green"));
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=660:sample_rate=48000:duration=120", "-c:a",
                                     "mp2", "-f", "mpegts", "-y", m_root.Path("tv/b.ts")},
                                    "", "", false, 120s));
  const std::time_t now = std::time(nullptr);
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"green\" name=\"Green\" number=\"1\" "
                                "file=\"a.ts\"/><channel id=\"wave\" name=\"Wave\" "
                                "number=\"2\" file=\"b.ts\"/></lineup>");
  m_root.Write("tv/guide.xml", "<tv><programme start=\"" + XmltvTime(now - 600) + "\" stop=\"" +
                                   XmltvTime(now + 1200) +
                                   "\" channel=\"green\"><title>Lawn</title></programme></tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  const int green = ChannelId("Green");
  const int wave = ChannelId("Wave");
  ASSERT_GT(green, 0) << Log();
  ASSERT_GT(wave, 0) << Log();
  // Green's programme runs half an hour: its length is not the sound's.
  const std::string programme = "30:00";

  const auto playGreen = [&](size_t fullScreens) {
    ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", fullScreens, 60s))
        << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return CentreColour() == "lime"; }, 30s))
        << CentreColour();
    ASSERT_TRUE(LabelIs("Player.Duration", programme, 30s)) << Label("Player.Duration");
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return ActivePlayers() == std::vector<std::string>{"video"}; }, 10s))
        << testing::PrintToString(ActivePlayers());
  };
  const auto soundAlone = [&](size_t screens, const std::function<void()>& reach) {
    const auto asked = std::chrono::steady_clock::now();
    reach();
    ASSERT_TRUE(testsupport::Eventually([&] { return CentreColour() != "lime"; }, 30s));
    EXPECT_LE(std::chrono::steady_clock::now() - asked, 1s) << "the picture stayed";
    ASSERT_TRUE(LogShows("------ Window Init (MusicVisualisation.xml) ------", screens, 30s))
        << Log();
    // And it stays gone, with nothing of the programme before timed.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < until)
    {
      EXPECT_NE("lime", CentreColour());
      EXPECT_NE(programme, Label("Player.Duration"));
    }
    EXPECT_TRUE(LabelIs("Player.Title", "Wave", 10s)) << Label("Player.Title");
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return ActivePlayers() == std::vector<std::string>{"audio"}; }, 10s))
        << testing::PrintToString(ActivePlayers());
  };

  EXPECT_EQ("OK",
            Call("Player.Open", R"({"item":{"channelid":)" + std::to_string(green) + "}}")["result"]
                .asString());
  ASSERT_NO_FATAL_FAILURE(playGreen(1));
  ASSERT_NO_FATAL_FAILURE(soundAlone(1, [&] { Key("Page_Up"); }));
  Capture(m_xvfb.Display(), Shots / "sound-by-channel-up.png");
  Key("Page_Down");
  ASSERT_NO_FATAL_FAILURE(playGreen(2));
  ASSERT_NO_FATAL_FAILURE(soundAlone(2, [&] {
    EXPECT_EQ("OK", Call("Player.Open",
                         R"({"item":{"channelid":)" + std::to_string(wave) + "}}")["result"]
                        .asString());
  }));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// Seconds of a time label ("mm:ss" or "h:mm:ss"); -1 for any other text.
int SecondsOf(const std::string& label)
{
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t from = 0;
  while (count < 3)
  {
    const size_t colon = label.find(':', from);
    const std::string part = label.substr(from, colon - from);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
      return -1;
    parts[count++] = std::stoi(part);
    if (colon == std::string::npos)
      break;
    from = colon + 1;
  }
  if (count < 2)
    return -1;
  return count == 2 ? parts[0] * 60 + parts[1] : (parts[0] * 60 + parts[1]) * 60 + parts[2];
}

// The full-screen times after a switch are the guide's programme from the
// first picture (or sound) of the channel, never the stream's buffer:
// channel up between TV channels, the radio channel opened from its list by
// a new player and channel up to the next radio channel, each told within
// 2 s of the key and every reading meanwhile of the old or the new
// programme; the radio keeps its one screen.
TEST_F(LiveTvNewUserOnDisplayTest, TheTimesAreTheProgrammesFromAChannelsFirstFrame)
{
  ASSERT_NO_FATAL_FAILURE(WriteTwoTvAndTwoRadioChannels());
  const std::time_t now = std::time(nullptr);
  // Each channel's programme began at another time and runs another length.
  struct Programme
  {
    const char* channel;
    std::time_t start;
    int length;
  };
  const Programme green{"green", now - 494, 1800};
  const Programme blue{"blue", now - 1222, 2700};
  const Programme wave{"wave", now - 301, 1200};
  const Programme tide{"tide", now - 2000, 3000};
  std::string guide = "<tv>";
  for (const Programme& p : {green, blue, wave, tide})
    guide += "<programme start=\"" + XmltvTime(p.start) + "\" stop=\"" +
             XmltvTime(p.start + p.length) + "\" channel=\"" + p.channel + "\"><title>Show " +
             p.channel + "</title></programme>";
  m_root.Write("tv/guide.xml", guide + "</tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));

  const std::vector<std::string> infos = {"VideoPlayer.Time", "VideoPlayer.Duration", "Player.Time",
                                          "Player.Duration", "Player.Title"};
  // Whether the labels read are the programme's: its length, and the time
  // since it began within a few seconds of the wall clock.
  const auto tells = [](const std::vector<std::string>& read, const Programme& p) {
    const int elapsed = static_cast<int>(std::time(nullptr) - p.start);
    for (size_t time : {0u, 2u})
      if (SecondsOf(read[time + 1]) != p.length || std::abs(SecondsOf(read[time]) - elapsed) > 4)
        return false;
    return true;
  };
  // After the key: told within 2 s, and no reading of anything but the two
  // programmes on the way.
  const auto switched = [&](const Programme& before, const Programme& after, const char* name,
                            const std::function<void()>& key) {
    const auto asked = std::chrono::steady_clock::now();
    key();
    std::vector<std::string> read;
    bool told = false;
    while (std::chrono::steady_clock::now() - asked < 6s)
    {
      read = apptest::InfoLabels(m_port, infos, m_root.Path("requests.json"));
      if (read[4] == name && tells(read, after))
      {
        told = true;
        break;
      }
      if (read[1].empty() || read[3].empty())
        continue; // no player yet, or one that knows no length yet
      EXPECT_TRUE(tells(read, before) || tells(read, after)) << testing::PrintToString(read);
    }
    ASSERT_TRUE(told) << name << ": " << testing::PrintToString(read);
    EXPECT_LE(std::chrono::steady_clock::now() - asked, 2s) << name;
    // And it stays told.
    for (int i = 0; i < 5; ++i)
    {
      read = apptest::InfoLabels(m_port, infos, m_root.Path("requests.json"));
      EXPECT_TRUE(tells(read, after)) << name << ": " << testing::PrintToString(read);
    }
  };

  EXPECT_EQ("OK", Call("Player.Open", R"({"item":{"channelid":)" +
                                          std::to_string(ChannelId("Green")) + "}}")["result"]
                      .asString());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return CentreColour() == "lime"; }, 30s));
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return tells(apptest::InfoLabels(m_port, infos, m_root.Path("requests.json")), green);
      },
      20s));
  ASSERT_NO_FATAL_FAILURE(switched(green, blue, "Blue", [&] { Key("Page_Up"); }));
  EXPECT_EQ("blue", CentreColour());

  // Stopped, then the radio channel from its list: a new player.
  Key("x");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Player.HasMedia"); }, 20s));
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 20s));
  ASSERT_TRUE(MoveTo(105));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(LabelIs("Container(50).NumItems", "2", 30s)) << Log();
  ASSERT_TRUE(DownTo("Wave", "Container(50).ListItem.Label"))
      << Label("Container(50).ListItem.Label");
  const Programme none{"", now, -1};
  ASSERT_NO_FATAL_FAILURE(switched(none, wave, "Wave", [&] { Key("Return"); }));
  ASSERT_TRUE(LogShows("------ Window Init (MusicVisualisation.xml) ------", 1, 30s)) << Log();
  // Channel up on the radio's screen: the same screen tells the next one.
  ASSERT_NO_FATAL_FAILURE(switched(wave, tide, "Tide", [&] { Key("Page_Up"); }));
  EXPECT_TRUE(Bool("Window.IsActive(visualisation)"));
  EXPECT_EQ(1u, CountOf(Log(), "------ Window Init (MusicVisualisation.xml) ------"));
  EXPECT_EQ(0u, CountOf(Log(), " ERROR: ")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// On a PulseAudio sink of the test's own, as a desktop has it, with the
// shipped interface sounds: channel up and down, settled and in quick
// turns, TV and radio, each reached by the keys from Home, and stops of
// each; none of them logs an ERROR.
TEST_F(LiveTvNewUserOnDisplayTest, SwitchesAndStopsOnPulseAudioLogNoError)
{
  testsupport::CPulseServer server;
  if (!server.IsRunning())
    GTEST_SKIP() << "no private PulseAudio server (tools/install-deps)";
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "resource.uisounds.pemtar",
                               m_root / "install/addons/resource.uisounds.pemtar");
  ASSERT_NO_FATAL_FAILURE(WriteTwoTvAndTwoRadioChannels());
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 30s));

  // The channel named full screen, and its sound started since the key, as
  // one watching waits for before the next.
  const char* const soundStarted = "CDVDPlayer::HandleMessages - player started 1";
  // Quick turns may end where a switch still starting stood, so the sound
  // counted is any since the turns began (since the key by default).
  const auto switched = [&](const std::string& key, const std::string& title,
                            std::optional<size_t> since = std::nullopt) {
    const size_t starts = since ? *since : CountOf(Log(), soundStarted);
    Key(key);
    ASSERT_TRUE(LabelIs("Player.Title", title, 30s)) << Label("Player.Title") << "\n" << Log();
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return Bool("Window.IsActive(fullscreenvideo) | Window.IsActive(visualisation)"); },
        30s));
    ASSERT_TRUE(LogShows(soundStarted, starts + 1, 30s)) << Log();
  };
  for (const auto& [entry, window, first, second] :
       {std::tuple{104, 1, "Green", "Blue"}, std::tuple{105, 2, "Wave", "Tide"}})
  {
    ASSERT_TRUE(MoveTo(entry, entry == 104 ? "Up" : "Down"));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", window, 30s)) << Log();
    ASSERT_TRUE(LabelIs("Container(50).ListItem.Label", first, 30s))
        << Label("Container(50).ListItem.Label");
    ASSERT_NO_FATAL_FAILURE(switched("Return", first));
    // Settled switches, then quick turns that meet a switch still starting.
    ASSERT_NO_FATAL_FAILURE(switched("Page_Up", second));
    ASSERT_NO_FATAL_FAILURE(switched("Page_Down", first));
    const size_t beforeTurns = CountOf(Log(), soundStarted);
    for (int i = 0; i < 3; ++i)
    {
      Key("Page_Up");
      Key("Page_Down");
    }
    ASSERT_NO_FATAL_FAILURE(switched("Page_Up", second, beforeTurns));
    // Stopped as it starts the next channel; back to Home.
    Key("Page_Up");
    Key("x");
    ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Player.HasMedia"); }, 20s)) << Log();
    for (int i = 0; i < 5 && !Bool("Window.IsActive(home)"); ++i)
    {
      Key("BackSpace");
      testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 5s);
    }
    ASSERT_TRUE(Bool("Window.IsActive(home)"));
  }
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
  EXPECT_EQ(0u, CountOf(Log(), " ERROR: ")) << Log();
}

// A digit in full-screen TV opens the channel number with the focus on
// Done (what Return does) and switches by itself after the pause; TV left
// playing behind the windows is named on Home, channel and programme.
TEST_F(LiveTvNewUserOnDisplayTest, ADigitSwitchesByItselfAndTvBehindTheWindowsIsNamed)
{
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/a.ts"), "color=c=lime:s=640x360:r=25:d=120", 120, "1500k",
                        440, "Green"));
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/b.ts"), "color=c=blue:s=640x360:r=25:d=120", 120, "1500k",
                        880, "Blue"));
  const std::time_t now = std::time(nullptr);
  m_root.Write("tv/lineup.xml",
               "<lineup><channel id=\"green\" name=\"Green\" number=\"1\" file=\"a.ts\"/>"
               "<channel id=\"blue\" name=\"Blue\" number=\"2\" file=\"b.ts\"/></lineup>");
  m_root.Write("tv/guide.xml", "<tv><programme start=\"" + XmltvTime(now - 600) + "\" stop=\"" +
                                   XmltvTime(now + 1200) +
                                   "\" channel=\"blue\"><title>Sea Life</title></programme></tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  EXPECT_EQ("OK", Call("Player.Open", R"({"item":{"channelid":)" +
                                          std::to_string(ChannelId("Green")) + "}}")["result"]
                      .asString());
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return CentreColour() == "lime"; }, 30s));

  Key("2");
  ASSERT_TRUE(LogShows("------ Window Init (DialogNumeric.xml) ------", 1, 20s)) << Log();
  EXPECT_TRUE(Focused(21)) << Label("System.CurrentControl");
  // No other key: the entry's pause ends it and the channel switches.
  EXPECT_TRUE(LogShows("------ Window Deinit (DialogNumeric.xml) ------", 1, 20s)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return CentreColour() == "blue"; }, 20s))
      << CentreColour();
  EXPECT_TRUE(LabelIs("Player.Title", "Blue", 10s)) << Label("Player.Title");

  Key("BackSpace");
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 20s));
  EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(70)"); }, 10s));
  EXPECT_TRUE(LabelIs("Control.GetLabel(701)", "Blue", 10s)) << Label("Control.GetLabel(701)");
  EXPECT_TRUE(LabelIs("Control.GetLabel(702)", "Sea Life", 10s)) << Label("Control.GetLabel(702)");
  SettledScreen(m_xvfb.Display(), m_root / "scratch.png", Shots / "tv-behind-home.png");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// A channel recorded from its menu in the channel list is marked within
// five seconds, and again after the recording was stopped; the menus'
// entries read whole; a timer's mark in the guide leaves the title whole.
TEST_F(LiveTvNewUserOnDisplayTest, AnInstantRecordingIsMarkedAtOnceAndTheTextsReadWhole)
{
  const std::time_t now = std::time(nullptr);
  ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), 20));
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"c1\" name=\"Channel One\" number=\"1\" "
                                "file=\"c1.ts\"/></lineup>");
  m_root.Write("tv/guide.xml",
               "<tv><programme start=\"" + XmltvTime(now - 600) + "\" stop=\"" +
                   XmltvTime(now + 1200) +
                   "\" channel=\"c1\"><title>Morning Quiz</title></programme><programme start=\"" +
                   XmltvTime(now + 1200) + "\" stop=\"" + XmltvTime(now + 4800) +
                   "\" channel=\"c1\"><title>Weather Watch</title></programme></tv>");
  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  Call("GUI.ActivateWindow", R"({"window":"tvchannels"})");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(LabelIs("Container(50).ListItem.Label", "Channel One", 30s))
      << Label("Container(50).ListItem.Label");
  ASSERT_TRUE(LabelIs("Container(50).ListItem.Property(nowtitle)", "Morning Quiz", 60s));

  const auto menu = [&](const std::string& entry, size_t opened) {
    Key("c");
    ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", opened, 30s))
        << Log();
    if (opened == 1)
    {
      // The first entry has the focus as the menu opens: it reads whole in
      // every shot, never cut or scrolled.
      ASSERT_TRUE(testsupport::Eventually(
          [&] { return FocusedRowReads(Shots / "menu-first.png") == "Programmeinformation"; },
          10s));
      for (int i = 0; i < 6; ++i)
      {
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ("Programmeinformation", FocusedRowReads(Shots / "menu-first.png")) << i;
      }
    }
    std::vector<std::string> seen;
    ASSERT_TRUE(apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Key("Down"); },
        [&] {
          seen.push_back(Label("System.CurrentControl"));
          return seen.back() == entry;
        }))
        << testing::PrintToString(seen);
    // Each entry whole: the first one too, which has the focus as the menu
    // opens, so never scrolls.
    if (opened == 1)
    {
      EXPECT_TRUE(ScreenReads("800x400+240+200", "ProgrammeinformationFindsimilar", 10s, 6));
      EXPECT_TRUE(ScreenReads("800x400+240+200", "Addtofavourites", 10s, 6));
    }
    Capture(m_xvfb.Display(), Shots / ("menu-" + std::to_string(opened) + ".png"));
    Key("Return");
  };
  const auto marked = [&](bool recording) {
    return testsupport::Eventually(
        [&] {
          return Bool("String.IsEmpty(Container(50).ListItem.Property(isrecording))") != recording;
        },
        5s);
  };
  ASSERT_NO_FATAL_FAILURE(menu("Record", 1));
  EXPECT_TRUE(marked(true));
  ASSERT_NO_FATAL_FAILURE(menu("Stop recording", 2));
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(MoveTo(11, "Right"));
  Key("Return");
  EXPECT_TRUE(marked(false));
  ASSERT_NO_FATAL_FAILURE(menu("Record", 3));
  EXPECT_TRUE(marked(true));
  Capture(m_xvfb.Display(), Shots / "recording-marked.png");

  Call("GUI.ActivateWindow", R"({"window":"tvguide"})");
  ASSERT_TRUE(LogShows("------ Window Init (MyPVRGuide.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(Focused(10));
  // The recording's mark in the running programme's cell stands clear of
  // its title.
  EXPECT_TRUE(testsupport::Eventually([&] { return MarkToTitle() >= 4; }, 30s)) << MarkToTitle();
  Capture(m_xvfb.Display(), Shots / "guide-marked.png");

  // The quit asks about the recording: quit anyway.
  Key("ctrl+q");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 2, 30s)) << Log();
  ASSERT_TRUE(MoveTo(11, "Right"));
  Key("Return");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// The root typed as the folder is taken as any folder typed: the browser
// closes on the keyboard's Return with the focus on OK, and OK saves it.
// The toast that says why the root serves nothing and the empty TV
// window's explanation are then both readable at once, neither over the
// other.
TEST_F(LiveTvNewUserOnDisplayTest, TheRootTypedIsTakenInOneStepAndItsToastHidesNoText)
{
  ASSERT_NO_FATAL_FAILURE(InstallFileTvDisabled());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(OpenTheFolderBrowser(program));
  Key("Right");
  ASSERT_TRUE(Focused(417)) << Label("System.CurrentControl");
  Key("Return");
  ASSERT_NO_FATAL_FAILURE(Type("/", 1));
  ASSERT_TRUE(LogShows("------ Window Deinit (FileBrowser.xml) ------", 1, 30s)) << Log();
  ASSERT_TRUE(Focused(10)) << Label("System.CurrentControl");
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return FolderSetting() == "/"; }, 20s))
      << FolderSetting();

  ASSERT_TRUE(LogShows("------ Window Init (MyPVRChannels.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Control.IsVisible(41)"); }, 30s));
  ASSERT_TRUE(ShowsAToast(30s));
  // Shots in a burst while the toast stays, read after: the toast's lines,
  // and the window's text with the two lines whose right ends ran under it.
  std::vector<fs::path> shots;
  for (int i = 0; i < 6; ++i)
  {
    shots.push_back(m_root / ("both" + std::to_string(i) + ".png"));
    Capture(m_xvfb.Display(), shots.back());
    std::this_thread::sleep_for(300ms);
  }
  std::string toast, window;
  const bool both = std::any_of(shots.begin(), shots.end(), [&](const fs::path& shot) {
    toast = TextIn(shot, 1320, 248, 540, 120);
    window = TextIn(shot, 96, 260, 1728, 380);
    return toast.find("hasneitheralineup.xmlnor.tsfiles") != std::string::npos &&
           window.find("itsfolderasachannel,orthe") != std::string::npos &&
           window.find("FileTV'ssettings:onHome,") != std::string::npos;
  });
  EXPECT_TRUE(both) << "toast: " << toast << "\nwindow: " << window;
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

} // namespace
