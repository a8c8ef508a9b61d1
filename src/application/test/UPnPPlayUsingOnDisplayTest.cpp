// The built program playing on other renderers: with its media server and
// controller on, "Play using..." in the Videos window lists gmediarender and
// a second program with its renderer on (its own home, installation and
// display), and sends the film to the second one. The position comes back
// from the renderer; stopping asks whether the renderer stops too, and "No"
// leaves it playing. Both programs and gmediarender run in a network
// namespace of the test thread's own (loopback and upnp0, 192.0.2.30,
// multicast on); a python3 SOAP client reads the renderer's state.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/UPnPLink.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/SoapScript.h"
#include "testsupport/Xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <set>
#include <string>

using namespace playbacktest;

namespace
{
constexpr const char* AVTransport = "urn:schemas-upnp-org:service:AVTransport:1";
constexpr const char* SecondName = "Second Pemtar";
constexpr const char* GmediarenderName = "Test Renderer";

std::string Listed(const std::set<std::string>& names)
{
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

class UPnPPlayUsingOnDisplayTest : public apptest::CUPnPLinkTest
{
protected:
  void SetUp() override
  {
    CUPnPLinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (access("/usr/bin/gmediarender", X_OK) != 0)
      GTEST_SKIP() << "gmediarender is not installed";
    ASSERT_NO_FATAL_FAILURE(SwitchOnByDefault({"services.upnpserver", "services.upnpcontroller"}));
    if (IsSkipped())
      return;
    ASSERT_NO_FATAL_FAILURE(MakeSecondInstallation());
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    fs::create_directories(m_root / "run-b");
    fs::permissions(m_root / "run-b", fs::perms::owner_all, fs::perm_options::replace);
    EnterLink();
  }

  void TearDown() override
  {
    if (m_gmediarender > 0)
    {
      kill(m_gmediarender, SIGTERM);
      waitpid(m_gmediarender, nullptr, 0);
    }
    CUPnPLinkTest::TearDown();
  }

  // The first program's installation with the renderer on instead, under
  // its own device name.
  void MakeSecondInstallation()
  {
    const fs::path install = m_root / "install";
    const fs::path second = m_root / "install-b";
    fs::create_directories(second / "system");
    for (const fs::directory_entry& entry : fs::directory_iterator(install))
      if (entry.path().filename() != "system")
        fs::create_symlink(fs::canonical(entry.path()), second / entry.path().filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(install / "system"))
      if (entry.path().filename() != "settings")
        fs::create_symlink(fs::canonical(entry.path()),
                           second / "system" / entry.path().filename());
    fs::copy(install / "system/settings", second / "system/settings", fs::copy_options::recursive);
    const fs::path definitions = second / "system/settings/settings.xml";
    std::string text = testsupport::ReadFile(definitions);
    const auto setDefault = [&](const std::string& id, const std::string& from,
                                const std::string& to) {
      const size_t setting = text.find("<setting id=\"" + id + "\"");
      const size_t at = text.find("<default>" + from + "</default>", setting);
      ASSERT_NE(std::string::npos, at) << id;
      text.replace(at, from.size() + 19, "<default>" + to + "</default>");
    };
    ASSERT_NO_FATAL_FAILURE(setDefault("services.upnprenderer", "false", "true"));
    ASSERT_NO_FATAL_FAILURE(setDefault("services.devicename", "Pemtar", SecondName));
    testsupport::WriteFile(definitions, text);
  }

  fs::path SecondUserData() const { return m_root / "home-b/.local/share/Mivo/userdata"; }
  std::string SecondLog() const { return ReadFile(m_root / "home-b/.local/share/Mivo/pemtar.log"); }

  // The second program on its own display, home, runtime folder and
  // installation.
  std::vector<std::string> SecondCommand(const std::string& display) const
  {
    std::vector<std::string> command = Command({"--debug"}, display);
    for (std::string& word : command)
    {
      if (word.starts_with("HOME="))
        word = "HOME=" + m_root.Path("home-b");
      else if (word.starts_with("XDG_RUNTIME_DIR="))
        word = "XDG_RUNTIME_DIR=" + m_root.Path("run-b");
      else if (word.starts_with("MIVO_HOME="))
        word = "MIVO_HOME=" + m_root.Path("install-b");
    }
    return command;
  }

  void StartGmediarender()
  {
    const std::vector<std::string> args = {"/usr/bin/gmediarender",
                                           "-f",
                                           GmediarenderName,
                                           "-u",
                                           "5a1e2c3d-0000-4000-8000-00000000c208",
                                           "-I",
                                           "upnp0",
                                           "--gstout-audiosink=fakesink",
                                           "--gstout-videosink=fakesink",
                                           "--logfile=" + m_root.Path("gmediarender.log")};
    m_gmediarender = apptest::SpawnLogged(args, m_root.Path("gmediarender.out"));
    ASSERT_GT(m_gmediarender, 0);
  }

  CVariant Call(int port, const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", port, {apptest::Request(method, params)}, m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
  }

  std::string Label(const std::string& info)
  {
    return Call(m_port, "VRIN.GetInfoLabels", R"({"labels":[")" + info + "\"]}")["result"][info]
        .asString();
  }

  bool Bool(const std::string& condition)
  {
    return Call(m_port, "VRIN.GetInfoBooleans",
                R"({"booleans":[")" + condition + "\"]}")["result"][condition]
        .asBoolean();
  }

  // Moves the focus (at most steps times) until it rests on the control
  // of that label, then selects it.
  bool Choose(const std::string& label, int steps = 12, const std::string& move = "Input.Down")
  {
    for (int i = 0; i <= steps; ++i)
    {
      if (Label("System.CurrentControl") == label)
      {
        Call(m_port, "Input.Select");
        return true;
      }
      Call(m_port, move);
    }
    return false;
  }

  // The labels of the open context menu's buttons, in order, read at once.
  std::vector<std::string> MenuButtons()
  {
    std::string labels;
    for (int id = 1001; id <= 1016; ++id)
      labels += std::string(labels.empty() ? "" : ",") + "\"Control.GetLabel(" +
                std::to_string(id) + ")\"";
    const CVariant result = Call(m_port, "VRIN.GetInfoLabels", "{\"labels\":[" + labels + "]}");
    std::vector<std::string> buttons;
    for (int id = 1001; id <= 1016; ++id)
    {
      const std::string label =
          result["result"]["Control.GetLabel(" + std::to_string(id) + ")"].asString();
      if (!label.empty())
        buttons.push_back(label);
    }
    return buttons;
  }

  // Selects the open menu's button of that label; false when it has none.
  bool ChooseInMenu(const std::string& label)
  {
    const std::vector<std::string> buttons = MenuButtons();
    return std::find(buttons.begin(), buttons.end(), label) != buttons.end() &&
           Choose(label, static_cast<int>(buttons.size()));
  }

  bool MenuOpened(size_t& menus)
  {
    if (!LogShows("------ Window Init (DialogContextMenu.xml) ------", ++menus, 10s))
      return false;
    std::this_thread::sleep_for(500ms);
    return true;
  }

  // The second program's renderer, through its saved port.
  std::map<std::string, std::string> Renderer(const std::string& action) const
  {
    const std::string file = testsupport::ReadFile(SecondUserData() / "upnpserver.xml");
    const size_t at = file.find("<PortRenderer>");
    const std::string url = "http://" + std::string(LinkAddress) + ":" +
                            std::to_string(
                                at == std::string::npos ? 0 : std::atoi(file.c_str() + at + 14)) +
                            "/AVTransport/control";
    return testsupport::ReadSoapStatus(
               testsupport::RunSoap(url, AVTransport, action, {"InstanceID=0"}))
        .args;
  }

  int m_port = 0;
  pid_t m_gmediarender = -1;
};
} // namespace

TEST_F(UPnPPlayUsingOnDisplayTest, PlayUsingSendsTheFilmToTheOtherProgram)
{
  fs::create_directories(m_root / "video");
  const std::string film = m_root.Path("video/Clip.mp4");
  ASSERT_EQ(
      0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=320x240:rate=25:duration=120", "-c:v", "mpeg4", film},
                              "", "", false, 120s));
  ASSERT_NO_FATAL_FAILURE(StartGmediarender());
  testsupport::CXvfb secondDisplay;
  ASSERT_TRUE(secondDisplay.Running());
  CRunning second(SecondCommand(secondDisplay.Display()));
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return SecondLog().find("------ Window Init (Home.xml) ------") != std::string::npos; },
      60s))
      << SecondLog();

  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><source><name>Films</name><path>" + m_root.Path("video") +
                             "/</path></source></video></sources>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Call(m_port, "GUI.ActivateWindow",
       R"({"window":"videos","parameters":[")" + m_root.Path("video") + "/\"]}");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        if (Label("ListItem.Label").starts_with("Clip"))
          return true;
        Call(m_port, "Input.Down");
        return false;
      },
      60s))
      << Log();

  // "Play using..." lists both renderers once they were found. Each try
  // is a handful of calls; a renderer that says byebye as it starts is
  // missing for a moment, so the menu is asked for again.
  ASSERT_TRUE(LogShows(std::string("created player ") + GmediarenderName, 1, 120s)) << Log();
  ASSERT_TRUE(LogShows(std::string("created player ") + SecondName, 1, 120s)) << Log();
  size_t menus = 0;
  std::set<std::string> players;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        Call(m_port, "Input.ContextMenu");
        if (!MenuOpened(menus))
          return false;
        if (!ChooseInMenu("Play using..."))
        {
          Call(m_port, "Input.Back");
          return false;
        }
        if (!MenuOpened(menus))
          return false;
        const std::vector<std::string> buttons = MenuButtons();
        players = std::set<std::string>(buttons.begin(), buttons.end());
        if (players.count(GmediarenderName) == 1 && ChooseInMenu(SecondName))
          return true;
        Call(m_port, "Input.Back");
        return false;
      },
      180s))
      << "players: " << Listed(players) << "\n"
      << Log();

  EXPECT_EQ(players.count(SecondName), 1u);
  // The renderer plays the film the first program serves.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Renderer("GetTransportInfo")["CurrentTransportState"] == "PLAYING"; }, 60s))
      << SecondLog();
  EXPECT_NE(Renderer("GetMediaInfo")["CurrentURI"].find("Clip.mp4"), std::string::npos);
  // The first program shows the renderer's position.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        const std::string time = Label("Player.Time");
        return time.size() >= 5 && time.substr(time.size() - 5) >= "00:03";
      },
      60s))
      << Label("Player.Time") << Log();
  Capture(m_xvfb.Display(), m_root / "upnp-play-using.png");

  // Stopping asks; "No" leaves the renderer playing.
  Call(m_port, "Input.ExecuteAction", R"({"action":"stop"})");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 30s)) << Log();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Label("Control.GetLabel(1)"), "Playing on another device");
  Capture(m_xvfb.Display(), m_root / "upnp-stop-question.png");
  ASSERT_TRUE(Choose("No", 3, "Input.Right")) << Label("System.CurrentControl");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Player.HasMedia"); }, 30s)) << Log();
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Renderer("GetTransportInfo")["CurrentTransportState"], "PLAYING");
  Capture(secondDisplay.Display(), m_root / "upnp-still-playing.png");
}
