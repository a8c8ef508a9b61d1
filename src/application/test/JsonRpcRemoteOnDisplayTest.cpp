// The built program driven by a JSON-RPC client as a remote drives it: a
// python3 client on the TCP port switches windows, presses keys, shows
// toasts, sets the volume and quits; each screen is held against the one
// the same keys give through xdotool.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/SettledScreen.h"
#include "core/Variant.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/PulseServer.h"
#include "testsupport/ServerProcess.h"

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-rpcgui";

using apptest::Compact;
using apptest::Json;
using apptest::Request;

// The same share within a box (fractions of the screen).
double DifferenceIn(const CScreen& a, const CScreen& b, double left, double top, double right,
                    double bottom)
{
  size_t differing = 0;
  size_t all = 0;
  for (double y = top; y < bottom; y += 1.0 / std::max(a.height, 1))
    for (double x = left; x < right; x += 1.0 / std::max(a.width, 1))
    {
      const Rgb p = a.At(x, y);
      const Rgb q = b.At(x, y);
      ++all;
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - q[c]) > 48)
        {
          ++differing;
          break;
        }
    }
  return all ? static_cast<double>(differing) / all : 1.0;
}

// The mean brightness of a screen, 0 to 255.
double Brightness(const CScreen& screen)
{
  double sum = 0.0;
  for (const char c : screen.rgb)
    sum += static_cast<unsigned char>(c);
  return screen.rgb.empty() ? 0.0 : sum / screen.rgb.size();
}

class JsonRpcRemoteOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    fs::create_directories(Shots);
  }

  // The replies to the requests, in order, each also kept for the schema
  // check.
  std::vector<CVariant> Calls(const std::vector<std::string>& requests)
  {
    return apptest::CallsKeepingReplies(m_port, requests, m_root.Path("requests.json"), m_replies);
  }
  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    return Calls({Request(method, params)}).front();
  }

  void ExpectRepliesFitTheirSchemas()
  {
    const CVariant introspect = Call("JSONRPC.Introspect");
    m_replies.pop_back();
    apptest::ExpectRepliesFitTheirSchemas(introspect["result"], m_replies, m_root.Path("run.json"));
  }

  bool Listening() const { return apptest::JsonRpcPortListening(m_port); }

  CScreen Settled(const std::string& name)
  {
    return SettledScreen(m_xvfb.Display(), m_root / "settle.png", Shots / (name + ".png"));
  }

  // The screen that a change gives, once it differs from `before` and has
  // settled.
  CScreen ChangedFrom(const CScreen& before, const std::string& name)
  {
    Shows([&](const CScreen& screen) { return Difference(screen, before) > 0.001; }, 10s);
    return Settled(name);
  }

  // The settled screen once it looks like `target`, or the last one seen.
  CScreen Becomes(const CScreen& target, const std::string& name)
  {
    Shows([&](const CScreen& screen) { return Difference(screen, target) < 0.01; }, 20s);
    return Settled(name);
  }

  size_t Inits(const std::string& file) const
  {
    return CountOf(Log(), "------ Window Init (" + file + ") ------");
  }

  int m_port = 0;
  std::vector<CVariant> m_replies;
};

} // namespace

TEST_F(JsonRpcRemoteOnDisplayTest, AClientSwitchesWindowsPressesKeysAndQuits)
{
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(Listening()) << Log();
  ASSERT_TRUE(FindWindow());
  const CScreen home = Settled("home");

  // A key from the client moves the focus as the key does.
  EXPECT_EQ("OK", Call("Input.Down")["result"].asString());
  const CScreen clientDown = ChangedFrom(home, "down-by-client");
  EXPECT_EQ("OK", Call("Input.Up")["result"].asString());
  EXPECT_LT(Difference(Becomes(home, "up-by-client"), home), 0.01);
  Key("Down");
  const CScreen keyDown = Becomes(clientDown, "down-by-key");
  EXPECT_LT(Difference(clientDown, keyDown), 0.01);
  Key("Up");
  ChangedFrom(keyDown, "home-again");

  // Each window reached by the client and by the home menu's keys; the
  // window the client reads back is the one on the screen.
  const struct
  {
    const char* window;
    const char* file;
    int id;
    std::vector<std::string> keys; // from Home, videos focused
  } windows[] = {
      {"videos", "MyVideoNav.xml", 10025, {"Return"}},
      {"pictures", "MyPics.xml", 10002, {"Down", "Down", "Return"}},
      {"settings", "Settings.xml", 10004, {"Up", "Up", "Return"}},
  };
  for (const auto& w : windows)
  {
    SCOPED_TRACE(w.window);
    const size_t inits = Inits(w.file);
    EXPECT_EQ("OK",
              Call("GUI.ActivateWindow", std::string(R"({"window":")") + w.window + "\"}")["result"]
                  .asString());
    ASSERT_TRUE(LogShows("------ Window Init (" + std::string(w.file) + ") ------", inits + 1))
        << Log();
    const CScreen byClient = ChangedFrom(home, std::string(w.window) + "-by-client");
    const std::vector<CVariant> read = Calls(
        {Request("GUI.GetProperties", R"({"properties":["currentwindow"]})"),
         Request("VRIN.GetInfoLabels", R"({"labels":["System.CurrentWindow"]})")});
    const CVariant& current = read[0]["result"]["currentwindow"];
    EXPECT_EQ(w.id, current["id"].asInteger()) << Compact(read[0]);
    EXPECT_FALSE(current["label"].asString().empty()) << Compact(read[0]);
    EXPECT_EQ(current["label"].asString(), read[1]["result"]["System.CurrentWindow"].asString())
        << Compact(read[1]);

    // Home again through the client; then the same window by the keys.
    EXPECT_EQ("OK", Call("Input.Home")["result"].asString());
    EXPECT_LT(Difference(Becomes(home, "home-by-client"), home), 0.01);
    for (const std::string& key : w.keys)
      Key(key);
    ASSERT_TRUE(LogShows("------ Window Init (" + std::string(w.file) + ") ------", inits + 2))
        << Log();
    EXPECT_LT(Difference(Becomes(byClient, std::string(w.window) + "-by-key"), byClient), 0.01);
    if (std::string(w.window) == "videos")
    {
      // "pagedown" pages the list as the key does.
      const CScreen top = Settled("videos-top");
      EXPECT_EQ("OK", Call("Input.ExecuteAction", R"({"action":"pagedown"})")["result"].asString());
      const CScreen paged = ChangedFrom(top, "videos-pagedown-by-client");
      Key("Prior");
      EXPECT_LT(Difference(Becomes(top, "videos-pageup-by-key"), top), 0.01);
      Key("Next");
      EXPECT_LT(Difference(Becomes(paged, "videos-pagedown-by-key"), paged), 0.01);
    }
    // Back on Home, the menu focus put back where the keys found it.
    Key("Escape");
    Settled("back-home");
    for (const std::string& key : w.keys)
      if (key != "Return")
        Key(key == "Down" ? "Up" : "Down");
    EXPECT_LT(Difference(Settled("home-reset"), home), 0.01);
  }

  // Refused by the parameter check, before a handler runs.
  const std::vector<CVariant> refused = Calls({
      Request("GUI.ActivateWindow", R"({"window":"nosuchwindow"})"),
      Request("Input.ExecuteAction", R"({"action":"nosuchaction"})"),
      Request("Application.SetVolume", R"({"volume":150})"),
      Request("GUI.SetStereoscopicMode", R"({"mode":"bogus"})"),
  });
  for (const CVariant& reply : refused)
    EXPECT_EQ(-32602, reply["error"]["code"].asInteger()) << Compact(reply);
  EXPECT_EQ("OK", Call("Input.ExecuteAction", R"({"action":"noop"})")["result"].asString());

  // Toasts of each kind, and one whose image is no picture: shown at once,
  // gone after their two seconds.
  m_root.Write("notapicture.png", "this is text, not a picture");
  Capture(m_xvfb.Display(), m_root / "plain.png");
  const std::string picture = m_root.Path("icon.png");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=c=yellow:s=64x64", "-frames:v", "1", "-y", picture},
                                    "", "", false, 60s));
  for (const std::string& image : std::vector<std::string>{"info", "warning", "error", picture,
                                                           m_root.Path("notapicture.png")})
  {
    SCOPED_TRACE(image);
    // The clock beside the toasts turns each minute: no toast may straddle
    // a turn, or the screen after it never matches the one before.
    while (std::time(nullptr) % 60 >= 40)
      std::this_thread::sleep_for(1s);
    const CScreen before = Settled("before-toast");
    EXPECT_EQ("OK", Call("GUI.ShowNotification",
                         R"({"title":"Hello","message":"From a client","displaytime":2000,)"
                         R"("image":")" +
                             image + "\"}")["result"]
                        .asString());
    // The toasts stand under the clock and the date, beside the headers.
    const auto toastPart = [&](const CScreen& screen) {
      return DifferenceIn(screen, before, 0.6, 0.17, 1.0, 0.35);
    };
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          const CScreen shown = Capture(
              m_xvfb.Display(), Shots / ("toast-" + fs::path(image).stem().string() + ".png"));
          return toastPart(shown) > 0.005;
        },
        20s));
    // Its two seconds and the closing fade; a loaded machine draws late.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return toastPart(Capture(m_xvfb.Display(), m_root / "gone.png")) < 0.005; }, 20s));
  }

  // Name and version as the program prints them; volume and mute.
  std::string printed;
  ASSERT_EQ(0, testsupport::RunToolForOutput(Command({"--version"}), printed));
  const std::string version = printed.substr(0, printed.find(' '));
  const std::string revision = printed.substr(
      printed.find("Git:") + 4, printed.find(' ', printed.find("Git:")) - printed.find("Git:") - 4);
  const CVariant properties = Call("Application.GetProperties",
                                   R"({"properties":["name","version"]})");
  EXPECT_EQ("Pemtar", properties["result"]["name"].asString());
  EXPECT_EQ(version, properties["result"]["version"]["major"].asString() + "." +
                         properties["result"]["version"]["minor"].asString());
  EXPECT_EQ(revision, properties["result"]["version"]["revision"].asString());

  const size_t bars = Inits("DialogVolumeBar.xml");
  EXPECT_EQ(50, Call("Application.SetVolume", R"({"volume":50})")["result"].asInteger());
  ASSERT_TRUE(LogShows("------ Window Init (DialogVolumeBar.xml) ------", bars + 1)) << Log();
  std::this_thread::sleep_for(500ms);
  Capture(m_xvfb.Display(), Shots / "volume-bar-50.png");
  EXPECT_EQ(
      R"({"muted":false,"volume":50})",
      Compact(Call("Application.GetProperties", R"({"properties":["volume","muted"]})")["result"]));
  EXPECT_EQ(0, Call("Application.SetVolume", R"({"volume":0})")["result"].asInteger());
  EXPECT_EQ(0, Call("Application.GetProperties", R"({"properties":["volume"]})")["result"]["volume"]
                   .asInteger());
  EXPECT_EQ(100, Call("Application.SetVolume", R"({"volume":100})")["result"].asInteger());
  EXPECT_LT(Call("Application.SetVolume", R"({"volume":"decrement"})")["result"].asInteger(), 100);
  const std::vector<CVariant> mutes = Calls({
      Request("Application.SetMute", R"({"mute":true})"),
      Request("Application.SetMute", R"({"mute":true})"),
      Request("Application.SetMute", R"({"mute":"toggle"})"),
  });
  EXPECT_TRUE(mutes[0]["result"].asBoolean()) << Compact(mutes[0]);
  EXPECT_TRUE(mutes[1]["result"].asBoolean()) << Compact(mutes[1]);
  EXPECT_FALSE(mutes[2]["result"].asBoolean()) << Compact(mutes[2]);

  const CVariant booleans = Call(
      "VRIN.GetInfoBooleans",
      R"x({"booleans":["Player.HasVideo","Window.IsActive(home)","System.CanShutdown"]})x");
  EXPECT_FALSE(booleans["result"]["Player.HasVideo"].asBoolean()) << Compact(booleans);
  EXPECT_TRUE(booleans["result"]["Window.IsActive(home)"].asBoolean()) << Compact(booleans);
  EXPECT_TRUE(booleans["result"].isMember("System.CanShutdown")) << Compact(booleans);
  // Booleans where the description declares strings: out of the schema check.
  m_replies.pop_back();

  // Stereo modes the GLES render system can show, and one chosen.
  const CVariant modes = Call("GUI.GetStereoscopicModes");
  std::vector<std::string> names;
  const CVariant& list = modes["result"]["stereoscopicmodes"];
  for (auto it = list.arrayBegin(); it != list.arrayEnd(); ++it)
    names.push_back((*it)["mode"].asString());
  EXPECT_EQ(
      (std::vector<std::string>{"off", "split_horizontal", "split_vertical", "anaglyph_cyan_red",
                                "anaglyph_green_magenta", "anaglyph_yellow_blue", "row_interleaved",
                                "checkerboard", "monoscopic"}),
      names)
      << Compact(modes);
  EXPECT_EQ("OK",
            Call("GUI.SetStereoscopicMode", R"({"mode":"split_vertical"})")["result"].asString());
  EXPECT_EQ("split_vertical",
            Call("GUI.GetProperties",
                 R"({"properties":["stereoscopicmode"]})")["result"]["stereoscopicmode"]["mode"]
                .asString());
  Settled("split-vertical");
  EXPECT_EQ("OK", Call("GUI.SetStereoscopicMode", R"({"mode":"off"})")["result"].asString());
  ExpectRepliesFitTheirSchemas();

  // A client that proved nothing does not stop the program; the user does.
  EXPECT_EQ(-32099, Call("Application.Quit")["error"]["code"].asInteger());
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(std::optional<int>(0), program->Wait(60s)) << Log();
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Saving settings")) << log;
  EXPECT_NE(std::string::npos, log.find("stop all")) << log;
}

TEST_F(JsonRpcRemoteOnDisplayTest, FullScreenVideoSwitchedByAClient)
{
  const std::string film = ColourFilm("clip.mkv", {"red"}, 10);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  ASSERT_TRUE(Listening()) << Log();
  ASSERT_TRUE(CentreIs("red"));

  const std::vector<CVariant> playing = Calls({
      Request("VRIN.GetInfoLabels", R"({"labels":["System.CurrentWindow","System.Time",)"
                                    R"("Player.Title"]})"),
      Request("GUI.GetProperties", R"({"properties":["fullscreen"]})"),
  });
  const CVariant& labels = playing[0]["result"];
  EXPECT_FALSE(labels["System.CurrentWindow"].asString().empty()) << Compact(playing[0]);
  EXPECT_NE(std::string::npos, labels["System.Time"].asString().find(':')) << Compact(playing[0]);
  EXPECT_NE(std::string::npos, labels["Player.Title"].asString().find("clip"))
      << Compact(playing[0]);
  EXPECT_TRUE(playing[1]["result"]["fullscreen"].asBoolean()) << Compact(playing[1]);
  const CVariant video = Call("VRIN.GetInfoBooleans", R"({"booleans":["Player.HasVideo"]})");
  EXPECT_TRUE(video["result"]["Player.HasVideo"].asBoolean()) << Compact(video);
  m_replies.pop_back();

  // The result is the state after the switch; true while full screen sends
  // nothing.
  EXPECT_FALSE(Call("GUI.SetFullscreen", R"({"fullscreen":"toggle"})")["result"].asBoolean());
  EXPECT_TRUE(
      Shows([](const CScreen& screen) { return ColourOf(screen.At(0.5, 0.4)) != "red"; }, 10s));
  Capture(m_xvfb.Display(), Shots / "fullscreen-off.png");
  EXPECT_TRUE(Call("GUI.SetFullscreen", R"({"fullscreen":true})")["result"].asBoolean());
  EXPECT_TRUE(CentreIs("red"));
  Capture(m_xvfb.Display(), Shots / "fullscreen-on.png");
  const size_t inits = CountOf(Log(), "------ Window Init (VideoFullScreen.xml) ------");
  EXPECT_TRUE(Call("GUI.SetFullscreen", R"({"fullscreen":true})")["result"].asBoolean());
  EXPECT_EQ(inits, CountOf(Log(), "------ Window Init (VideoFullScreen.xml) ------"));
  ExpectRepliesFitTheirSchemas();

  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(std::optional<int>(0), program->Wait(60s)) << Log();
}

TEST_F(JsonRpcRemoteOnDisplayTest, ANewProfilesNameTypedByAClient)
{
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(Listening()) << Log();
  ASSERT_TRUE(FindWindow());

  // Profiles, then "Add profile..." below the master user.
  EXPECT_EQ("OK", Call("GUI.ActivateWindow", R"({"window":"profiles"})")["result"].asString());
  ASSERT_TRUE(LogShows("------ Window Init (SettingsProfile.xml) ------")) << Log();
  Settled("profiles");
  Call("Input.Down");
  Call("Input.Select");
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------")) << Log();
  const CScreen empty = Settled("keyboard-empty");

  // Not done: the text fills the edit line and the keyboard stays.
  EXPECT_EQ("OK",
            Call("Input.SendText", R"({"text":"Guest room","done":false})")["result"].asString());
  const CScreen filled = ChangedFrom(empty, "keyboard-filled");
  EXPECT_GT(DifferenceIn(filled, empty, 0.04, 0.28, 0.46, 0.33), 0.01);

  // Done: the keyboard closes with the text as the profile's name.
  EXPECT_EQ("OK",
            Call("Input.SendText", R"({"text":"Guest room","done":true})")["result"].asString());
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return !Call("VRIN.GetInfoBooleans",
                     R"x({"booleans":["Window.IsActive(10103)"]})x")["result"]
                                                                    ["Window.IsActive(10103)"]
                                                                        .asBoolean();
      },
      10s));
  m_replies.pop_back();
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------")) << Log();
  // The folder chooser keeps the folder made from the name; the profile's
  // dialog and the offers to copy the master's files are left as they are.
  for (int i = 0; i < 4 && !LogShows("------ Window Init (ProfileSettings.xml) ------", 1, 2s); ++i)
    Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Init (ProfileSettings.xml) ------")) << Log();
  Settled("profile-settings");
  const fs::path profiles = UserData() / "profiles.xml";
  for (int i = 0; i < 6 && ReadFile(profiles).find("Guest room") == std::string::npos; ++i)
  {
    Key("Escape");
    std::this_thread::sleep_for(1500ms);
  }
  EXPECT_NE(std::string::npos, ReadFile(profiles).find("<name>Guest room</name>"))
      << ReadFile(profiles);
  ExpectRepliesFitTheirSchemas();
}

TEST_F(JsonRpcRemoteOnDisplayTest, AKeyFromAClientFirstWakesTheScreensaver)
{
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(Listening()) << Log();
  const auto focused = [&] {
    return Call("GUI.GetProperties",
                R"({"properties":["currentcontrol"]})")["result"]["currentcontrol"]["label"]
        .asString();
  };
  // The client's keys, each waited for as it moves the focus.
  const auto moveTo = [&](const std::string& method, const std::string& label) {
    return apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Call(method); },
        [&] { return focused() == label; });
  };
  // The screensaver's own preview, in its settings: the idle time is
  // counted in whole minutes.
  EXPECT_EQ("OK",
            Call("GUI.ActivateWindow", R"({"window":"appearancesettings"})")["result"].asString());
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
  ASSERT_TRUE(moveTo("Input.Down", "Screensaver")) << focused();
  EXPECT_EQ("OK", Call("Input.Right")["result"].asString());
  const std::string preview = "Preview the screensaver";
  ASSERT_TRUE(moveTo("Input.Down", preview)) << focused();
  const CScreen settings = Settled("screensaver-settings");
  const int window = Call("GUI.GetProperties",
                          R"({"properties":["currentwindow"]})")["result"]["currentwindow"]["id"]
                         .asInteger();
  const auto screensaverShows = [&](const std::string& name) {
    EXPECT_EQ("OK", Call("Input.Select")["result"].asString());
    const bool shown = Shows(
        [&](const CScreen& screen) { return Brightness(screen) < Brightness(settings) * 0.6; },
        60s);
    Capture(m_xvfb.Display(), Shots / (name + ".png"));
    return shown;
  };

  // The first press only wakes the screen; the second moves the focus.
  ASSERT_TRUE(screensaverShows("screensaver-shown")) << Log();
  EXPECT_EQ("OK", Call("Input.Down")["result"].asString());
  EXPECT_TRUE(
      Shows([&](const CScreen& screen) { return Difference(screen, settings) < 0.01; }, 30s));
  EXPECT_EQ(preview, focused());
  EXPECT_EQ("OK", Call("Input.Down")["result"].asString());
  EXPECT_TRUE(testsupport::Eventually([&] { return focused() != preview; }, 30s));

  // Home while it runs wakes the screen and leaves the window as it was.
  ASSERT_TRUE(moveTo("Input.Up", preview)) << focused();
  ASSERT_TRUE(screensaverShows("screensaver-over-settings")) << Log();
  EXPECT_EQ("OK", Call("Input.Home")["result"].asString());
  EXPECT_TRUE(
      Shows([&](const CScreen& screen) { return Difference(screen, settings) < 0.01; }, 30s));
  EXPECT_EQ(window, Call("GUI.GetProperties",
                         R"({"properties":["currentwindow"]})")["result"]["currentwindow"]["id"]
                        .asInteger());
  ExpectRepliesFitTheirSchemas();
}

// The sound itself on a PulseAudio null sink: softer at half volume than at
// full, silent when muted.
TEST_F(JsonRpcRemoteOnDisplayTest, VolumeAndMuteFromAClientAreHeard)
{
  if (!testsupport::HaveTool("parec"))
    GTEST_SKIP() << "parec is not installed";
  testsupport::CPulseServer server;
  if (!server.IsRunning())
    GTEST_SKIP() << "no private PulseAudio server (tools/install-deps)";
  ASSERT_NO_FATAL_FAILURE(SoundTo("PULSE:pemtar_null"));
  const std::string film = ColourFilm("tone.mkv", {"blue"}, 20);

  const std::string raw = m_root.Path("monitor.raw");
  std::vector<double> marks; // seconds since the recording began
  {
    testsupport::CPulseRecorder recorder(raw);
    ASSERT_TRUE(recorder.Running());
    const auto begin = std::chrono::steady_clock::now();
    const auto mark = [&] {
      marks.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    };
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(Start(program, film));
    ASSERT_TRUE(Listening()) << Log();
    EXPECT_EQ(100, Call("Application.SetVolume", R"({"volume":100})")["result"].asInteger());
    mark();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(50, Call("Application.SetVolume", R"({"volume":50})")["result"].asInteger());
    mark();
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(Call("Application.SetMute", R"({"mute":true})")["result"].asBoolean());
    mark();
    std::this_thread::sleep_for(3s);
    mark();
    ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
    EXPECT_EQ(std::optional<int>(0), program->Wait(60s)) << Log();
  }

  const std::string bytes = ReadFile(raw);
  std::vector<float> left(bytes.size() / 8);
  for (size_t i = 0; i < left.size(); ++i)
    std::memcpy(&left[i], bytes.data() + i * 8, 4);
  // The level of each stretch, leaving the sink's latency at either end.
  const auto level = [&](double from, double to) {
    const size_t first = static_cast<size_t>((from + 0.7) * 48000);
    const size_t last = std::min(left.size(), static_cast<size_t>((to - 0.3) * 48000));
    double sum = 0.0;
    for (size_t i = first; i < last; ++i)
      sum += static_cast<double>(left[i]) * left[i];
    return last > first ? std::sqrt(sum / (last - first)) : -1.0;
  };
  ASSERT_EQ(4u, marks.size());
  const double full = level(marks[0], marks[1]);
  const double half = level(marks[1], marks[2]);
  const double muted = level(marks[2], marks[3]);
  std::printf("levels: full %.4f, half %.4f, muted %.6f\n", full, half, muted);
  // The film's mono tone (RMS 0.088) lands on each channel of the stereo
  // sink a few dB down, by how much depends on the sound server's remixing:
  // the floor says only that full volume is plainly heard.
  EXPECT_GT(full, 0.03);
  EXPECT_LT(half, full * 0.8);
  EXPECT_GT(half, 0.0005);
  EXPECT_LT(muted, 0.0005);
}
