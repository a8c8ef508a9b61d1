// Remotes of the built program: a python3 sender speaks the event-server
// datagrams to it on loopback, and the keys, greetings and commands it sends
// reach the GUI as the program's own would. A new port restarts the server
// there; the settings window asks once before turning it off, or moving it,
// under a remote.

#include "application/test/ExportFolders.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/ParentalLock.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"
#include "testsupport/JsonRpcPort.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace playbacktest;

namespace
{

// Sends the messages named on the command line, one after another:
//   helo:<name>:<icon file>  button:<map>:<name>  action:<type>:<text>
//   notification:<caption>:<message>  bye
// A greeting with an icon goes in three datagrams, sent 2, 3, 1.
constexpr const char* Sender = R"(
import socket, struct, sys, time
port = int(sys.argv[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
def send(kind, payload, seq=1, count=1):
    s.sendto(struct.pack(">4sBBHIIHI10s", b"VRIN", 2, 0, kind, seq, count, len(payload), 0,
                         b"\0" * 10) + payload, ("127.0.0.1", port))
for word in sys.argv[2:]:
    parts = word.split(":", 2)
    if parts[0] == "helo":
        icon = open(parts[2], "rb").read()
        payload = parts[1].encode() + b"\0" + bytes([2]) + struct.pack(">HII", 0, 0, 0) + icon
        third = (len(payload) + 2) // 3
        slices = [payload[:third], payload[third:2 * third], payload[2 * third:]]
        for seq in (2, 3, 1):
            send(1, slices[seq - 1], seq, 3)
    elif parts[0] == "button":
        name = parts[1].encode() + b"\0" + parts[2].encode() + b"\0"
        send(3, struct.pack(">HHH", 0, 0x0001 | 0x0002 | 0x0020, 0) + name)
        time.sleep(0.15)
        send(3, struct.pack(">HHH", 0, 0x0001, 0) + name)
    elif parts[0] == "action":
        send(10, bytes([int(parts[1])]) + parts[2].encode() + b"\0")
    elif parts[0] == "notification":
        send(7, parts[1].encode() + b"\0" + parts[2].encode() + b"\0" + bytes([0]))
    elif parts[0] == "bye":
        send(2, b"")
    time.sleep(0.15)
)";

// Presses one button of a greeted remote at a time and prints, a line a
// press, how many milliseconds passed between its datagram and the input
// manager's line for it in the log (-1: none came while it was held).
// Arguments: port, log file, then <name>:<held ms> words, sent two seconds
// apart. The log writes a line that repeats the one before it only as a
// count, later: the presses must alternate.
constexpr const char* Presser = R"(
import socket, struct, sys, time
port, log = int(sys.argv[1]), sys.argv[2]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
def send(flags, name):
    payload = struct.pack(">HHH", 0, flags, 0) + b"KB\0" + name.encode() + b"\0"
    s.sendto(struct.pack(">4sBBHIIHI10s", b"VRIN", 2, 0, 3, 1, 1, len(payload), 0,
                         b"\0" * 10) + payload, ("127.0.0.1", port))
def keys(offset):
    with open(log, "rb") as f:
        f.seek(offset)
        return f.read().count(b"CInputManager::OnKey:")
for word in sys.argv[3:]:
    name, held = word.split(":")
    time.sleep(2)
    with open(log, "rb") as f:
        offset = f.seek(0, 2)
    start = time.monotonic()
    send(0x0001 | 0x0002, name)
    latency = -1
    while time.monotonic() - start < int(held) / 1000:
        if latency < 0 and keys(offset) > 0:
            latency = (time.monotonic() - start) * 1000
        time.sleep(0.001)
    send(0x0001, name)
    print("%d" % latency, flush=True)
)";

class EventServerOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "python3 is not installed";
    m_root.Write("sender.py", Sender);
  }

  // The event port the test's installation gives the program by default.
  int Port()
  {
    const std::string definitions = ReadFile(m_root / "install/system/settings/settings.xml");
    const size_t setting = definitions.find("<setting id=\"services.esport\"");
    const size_t value = definitions.find("<default>", setting);
    if (setting == std::string::npos || value == std::string::npos)
      return 0;
    return std::atoi(definitions.c_str() + value + 9);
  }

  void Send(const std::vector<std::string>& messages)
  {
    std::vector<std::string> command = {"/usr/bin/python3", m_root.Path("sender.py"),
                                        std::to_string(m_port)};
    command.insert(command.end(), messages.begin(), messages.end());
    ASSERT_EQ(0, testsupport::RunTool(command, "", "", false, 60s));
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_rpcPort, {info}, m_root.Path("requests.json"))[0];
  }

  bool Bool(const std::string& condition)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_rpcPort,
        {R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoBooleans","params":{"booleans":[")" +
         condition + "\"]}}"},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString())["result"][condition].asBoolean();
  }

  // Presses the key until the focused control's label starts with the text
  // (a toggle's label ends with its state), at most ten times.
  bool FocusBy(const std::string& key, const std::string& label)
  {
    return apptest::PressUntil(
        m_rpcPort, m_root.Path("requests.json"), [&] { Key(key); },
        [&] { return Label("System.CurrentControl").starts_with(label); });
  }

  // The program on Home, its event server heard and "Sofa remote" greeted.
  void StartGreeted(std::optional<CRunning>& program)
  {
    m_rpcPort = testsupport::GiveJsonRpcAFreePort(UserData());
    ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
    m_port = Port();
    ASSERT_TRUE(LogShows("ES: Starting UDP Event server on 127.0.0.1:" + std::to_string(m_port)))
        << Log();
    ASSERT_EQ(
        0, testsupport::RunTool(
               {"convert", "-size", "16x16", "xc:#2050e0", m_root.Path("icon.png")}, "", "", true));
    ASSERT_NO_FATAL_FAILURE(Send({"helo:Sofa remote:" + m_root.Path("icon.png")}));
    ASSERT_TRUE(LogShows("ES: Incoming connection from Sofa remote", 1, 20s)) << Log();
  }

  int m_port = 0;
  int m_rpcPort = 0;
};

// A greeted remote runs the commands the caller rule lets a remote run, its
// paths inside the sources: the skin's settings and a library export out
// of the sources are refused with one warning naming the remote, and an
// export into a source through a link in the dated folder's place leaves
// the folder it leads to as it was; its keys, the volume and a window
// within the sources still act.
TEST_F(EventServerOnDisplayTest, AGreetedRemoteRunsOnlyWhatTheRuleLetsARemoteRun)
{
  const fs::path films = m_root / "films";
  const fs::path precious = m_root / "precious";
  fs::create_directories(films);
  fs::create_directories(precious / "inner");
  testsupport::WriteFile(precious / "letter.txt", "dear");
  testsupport::WriteFile(precious / "inner/photo.jpg", "pixels");
  // The export may run over midnight: a link in each date's place.
  for (const std::string& dated : apptest::ExportFolderNames())
    fs::create_directory_symlink(precious, films / dated);
  fs::create_directories(UserData());
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><source><name>Films</name><path pathversion=\"1\">" +
                             films.string() + "/</path></source></video></sources>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartGreeted(program));
  const std::string remote = ", asked for by event-server remote \"Sofa remote\" at 127.0.0.1: ";

  ASSERT_NO_FATAL_FAILURE(Send({"action:1:Skin.SetBool(clientset)",
                                "action:2:ExportLibrary(video,false," + m_root.Path("") + ")",
                                "action:1:ExportLibrary(video,false," + films.string() + "/)"}));
  EXPECT_TRUE(LogShows("WARNING: skin.setbool: refused clientset" + remote +
                           "it runs only for the program's own callers",
                       1, 20s))
      << Log();
  EXPECT_TRUE(LogShows("WARNING: exportlibrary: refused video,false," + m_root.Path("") + remote +
                           m_root.Path("") + " lies outside the media sources",
                       1, 20s))
      << Log();
  EXPECT_TRUE(LogShows("CVideoDatabase::ExportToXML: refused: " + films.string() + "/vrin_videodb_",
                       1, 60s))
      << Log();
  EXPECT_FALSE(Bool("Skin.HasSetting(clientset)"));
  EXPECT_EQ((std::vector<std::string>{"inner", "inner/photo.jpg", "letter.txt"}), [&] {
    std::vector<std::string> held;
    for (const auto& entry : fs::recursive_directory_iterator(precious))
      held.push_back(fs::relative(entry.path(), precious).string());
    std::sort(held.begin(), held.end());
    return held;
  }());
  EXPECT_EQ("dear", ReadFile(precious / "letter.txt"));

  const std::string before = Label("System.CurrentControl");
  ASSERT_NO_FATAL_FAILURE(Send({"button:KB:down"}));
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Label("System.CurrentControl") != before; }, 20s));
  ASSERT_NO_FATAL_FAILURE(
      Send({"action:1:SetVolume(23)", "action:1:ActivateWindow(videos," + films.string() + "/)"}));
  EXPECT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (" + films.string() + "/)", 1, 20s)) << Log();
  const CVariant volume = apptest::Json(
      apptest::RunJsonRpcClient("calls", m_rpcPort,
                                {R"({"jsonrpc":"2.0","id":1,"method":"Application.GetProperties",)"
                                 R"("params":{"properties":["volume"]}})"},
                                m_root.Path("requests.json"))[0u]
          .asString());
  EXPECT_EQ(23, volume["result"]["volume"].asInteger()) << apptest::Compact(volume);
  EXPECT_EQ(2U, CountOf(Log(), remote)) << Log();
  ASSERT_NO_FATAL_FAILURE(Send({"bye"}));
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace

TEST_F(EventServerOnDisplayTest, ARemotesKeysGreetingAndCommandsReachTheGui)
{
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  m_port = Port();
  ASSERT_NE(0, m_port);
  ASSERT_TRUE(
      LogShows("ES: Starting UDP Event server on 127.0.0.1:" + std::to_string(m_port), 1, 60s))
      << Log();
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();

  // A greeting with an icon in three datagrams out of order: its toast
  // shows, and the icon lands whole in the temporary folder.
  ASSERT_EQ(
      0, testsupport::RunTool({"convert", "-size", "64x64", "xc:#2050e0", m_root.Path("icon.png")},
                              "", "", true));
  ASSERT_NO_FATAL_FAILURE(Send({"helo:Sofa remote:" + m_root.Path("icon.png")}));
  ASSERT_TRUE(LogShows("ES: Incoming connection from Sofa remote", 1, 20s)) << Log();
  fs::path written;
  for (const auto& entry : fs::recursive_directory_iterator(m_root.Root()))
    if (entry.path().filename() == "helo.png")
      written = entry.path();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(ReadFile(m_root.Root() / "icon.png"), ReadFile(written));
  EXPECT_TRUE(ShowsAToast(20s));

  // Keyboard names walk Home to the settings as the keys of a keyboard do;
  // a remote's "back" brings Home again.
  std::vector<std::string> keys(8, "button:KB:down");
  keys.push_back("button:KB:return");
  ASSERT_NO_FATAL_FAILURE(Send(keys));
  ASSERT_TRUE(LogShows("------ Window Init (Settings.xml) ------", 1, 20s)) << Log();
  ASSERT_NO_FATAL_FAILURE(Send({"button:R1:back"}));
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 2, 20s)) << Log();

  // A built-in command runs; an action of no known type changes nothing.
  ASSERT_NO_FATAL_FAILURE(
      Send({"action:3:ActivateWindow(settings)", "action:1:ActivateWindow(videos)"}));
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 20s)) << Log();
  EXPECT_TRUE(LogShows("ES: Failed - ActionType: 3 ActionString: ActivateWindow(settings)", 1, 5s));
  EXPECT_EQ(1U, CountOf(Log(), "------ Window Init (Settings.xml) ------"));

  ASSERT_NO_FATAL_FAILURE(Send({"bye"}));
}

TEST_F(EventServerOnDisplayTest, ButtonsActAtOnceOnAStillHome)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartGreeted(program));
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogKaiToast.xml) ------", 1, 30s)) << Log();
  const std::string before = Label("System.CurrentControl");

  // Nothing moves on Home now, so the loop sleeps before each press (two
  // seconds apart): each acts within 50 ms, as a key would, and the first
  // moves the focus. A press held past the repeat delay (750 ms) repeats
  // while it is held.
  m_root.Write("presser.py", Presser);
  const auto press = [&](const std::vector<std::string>& words) {
    std::vector<std::string> command = {"/usr/bin/python3", m_root.Path("presser.py"),
                                        std::to_string(m_port),
                                        m_root.Path("home/.local/share/Mivo/pemtar.log")};
    command.insert(command.end(), words.begin(), words.end());
    EXPECT_EQ(0, testsupport::RunTool(command, "", m_root.Path("presses.txt"), false, 60s));
    std::istringstream lines(ReadFile(m_root / "presses.txt"));
    std::vector<int> latencies;
    for (int latency = 0; lines >> latency;)
      latencies.push_back(latency);
    EXPECT_EQ(words.size(), latencies.size());
    return latencies;
  };
  std::vector<int> latencies = press({"down:300"});
  EXPECT_NE(before, Label("System.CurrentControl"));
  for (const int latency : press({"up:300", "down:300", "up:1500"}))
    latencies.push_back(latency);
  for (size_t i = 0; i < latencies.size(); ++i)
  {
    EXPECT_GE(latencies[i], 0) << "press " << i << " never acted";
    EXPECT_LE(latencies[i], 50) << "press " << i;
  }
  // The held press's line, and the count of its repeats once another line
  // follows.
  Label("System.CurrentControl");
  const std::string pressed = "CInputManager::OnKey: up (0xf080) pressed, action is Up";
  // The line after the press's, once it is whole.
  const auto next = [&] {
    const std::string log = Log();
    const size_t last = log.rfind(pressed);
    const size_t from = last == std::string::npos ? last : log.find('\n', last);
    const size_t to = from == std::string::npos ? from : log.find('\n', from + 1);
    return to == std::string::npos ? std::string() : log.substr(from + 1, to - from - 1);
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return !next().empty(); }, 10s)) << Log();
  const std::string line = next();
  const size_t repeats = line.find("Previous line repeats ");
  ASSERT_NE(std::string::npos, repeats) << line;
  EXPECT_GE(std::atoi(line.c_str() + repeats + 22), 2) << line;
}

TEST_F(EventServerOnDisplayTest, ANewPortRestartsTheServerAndTurningItOffAsks)
{
  m_rpcPort = testsupport::GiveJsonRpcAFreePort(UserData());
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/services.xml",
                         "<keymap><global><keyboard><f12>ActivateWindow(servicesettings)</f12>"
                         "<f11>RunScript(" +
                             m_root.Path("home/port.py") + ")</f11></keyboard></global></keymap>");
  const fs::path shots = "/tmp/shots-eventserver";
  fs::create_directories(shots);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(LogShows("ES: Starting UDP Event server on 127.0.0.1:" + std::to_string(Port())))
      << Log();

  // The port setting restarts the server on the new port, which serves. It
  // moves a door: no client without the password changes it, the user's
  // own script (run by a key of the user's) does.
  m_port = testsupport::FreeLoopbackPort();
  const std::string request = apptest::Request("Settings.SetSettingValue",
                                               R"({"setting":"services.esport","value":)" +
                                                   std::to_string(m_port) + "}");
  const CVariant refused = apptest::RunJsonRpcClient("calls", m_rpcPort, {request},
                                                     m_root.Path("requests.json"));
  EXPECT_EQ(-32099, apptest::Json(refused[0u].asString())["error"]["code"].asInteger());
  const fs::path answer = m_root / "port.answer";
  testsupport::WriteFile(m_root / "home/port.py", "import vrin\nopen(r'" + answer.string() +
                                                      "', 'w').write(vrin.executeJSONRPC(r\"\"\"" +
                                                      request + "\"\"\"))\n");
  Key("F11");
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(answer); }, 30s)) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return apptest::Json(ReadFile(answer))["result"].asBoolean(); }, 10s))
      << ReadFile(answer);
  ASSERT_TRUE(LogShows("ES: UDP Event server stopped")) << Log();
  ASSERT_TRUE(LogShows("ES: Starting UDP Event server on 127.0.0.1:" + std::to_string(m_port)))
      << Log();
  ASSERT_EQ(
      0, testsupport::RunTool({"convert", "-size", "16x16", "xc:#2050e0", m_root.Path("icon.png")},
                              "", "", true));
  ASSERT_NO_FATAL_FAILURE(Send({"helo:Sofa remote:" + m_root.Path("icon.png")}));
  ASSERT_TRUE(LogShows("ES: Incoming connection from Sofa remote", 1, 20s)) << Log();

  // With the remote connected, the switch asks first: "No" keeps the server.
  Key("F12");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
  ASSERT_TRUE(FocusBy("Down", "Remote control")) << Label("System.CurrentControl");
  Key("Right");
  ASSERT_TRUE(FocusBy("Down", "Allow remote control from applications"))
      << Label("System.CurrentControl");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  for (int i = 0; i < 2 && !Bool("Control.HasFocus(10)"); ++i)
    Key("Left");
  std::this_thread::sleep_for(500ms);
  Capture(m_xvfb.Display(), shots / "turn-off-asks.png");
  Key("Return");
  ASSERT_TRUE(LogShows("ES: Not stopping event server")) << Log();
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------")) << Log();
  std::this_thread::sleep_for(500ms);
  Capture(m_xvfb.Display(), shots / "kept.png");
  const CVariant value = apptest::RunJsonRpcClient(
      "calls", m_rpcPort,
      {apptest::Request("Settings.GetSettingValue", R"({"setting":"services.esenabled"})")},
      m_root.Path("requests.json"));
  EXPECT_EQ(true, apptest::Json(value[0u].asString())["result"]["value"].asBoolean())
      << value[0u].asString();
  EXPECT_EQ(1U, CountOf(Log(), "ES: UDP Event server stopped"));

  // So does the switch of other systems, once: the undo of the "No" finds
  // the server as it was and asks nothing more.
  ASSERT_TRUE(FocusBy("Down", "Allow control from other systems"))
      << Label("System.CurrentControl");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 2)) << Log();
  for (int i = 0; i < 2 && !Bool("Control.HasFocus(10)"); ++i)
    Key("Left");
  Key("Return");
  ASSERT_TRUE(LogShows("ES: Not stopping event server", 2)) << Log();
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------", 2)) << Log();
  // Two passes of the main loop later no question has come back.
  EXPECT_FALSE(Bool("Window.IsVisible(yesnodialog)"));
  EXPECT_FALSE(Bool("Window.IsVisible(yesnodialog)"));
  EXPECT_EQ(2U, CountOf(Log(), "------ Window Init (DialogYesNo.xml) ------")) << Log();
  EXPECT_EQ(2U, CountOf(Log(), "ES: Not stopping event server")) << Log();
  EXPECT_EQ(1U, CountOf(Log(), "ES: UDP Event server stopped"));
  const CVariant others = apptest::RunJsonRpcClient(
      "calls", m_rpcPort,
      {apptest::Request("Settings.GetSettingValue", R"({"setting":"services.esallinterfaces"})")},
      m_root.Path("requests.json"));
  EXPECT_EQ(false, apptest::Json(others[0u].asString())["result"]["value"].asBoolean())
      << others[0u].asString();
  ASSERT_TRUE(FocusBy("Up", "Allow remote control from applications"))
      << Label("System.CurrentControl");

  // "Yes" stops it and the JSON-RPC server with it.
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 3)) << Log();
  for (int i = 0; i < 2 && !Bool("Control.HasFocus(11)"); ++i)
    Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("ES: Stopping event server with confirmation")) << Log();
  EXPECT_TRUE(LogShows("ES: UDP Event server stopped", 2)) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        std::string out;
        return testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import socket;socket.create_connection(('127.0.0.1'," +
                        std::to_string(m_rpcPort) + "),timeout=1)"},
                   out, true) != 0;
      },
      20s));
}

// A command runs only for a remote that said HELO, and code only as an
// enabled add-on named by its id: a script's path is refused, whoever
// sends it, while a remote's keys move the focus before any greeting.
TEST_F(EventServerOnDisplayTest, CommandsRunOnlyForAGreetedRemoteAndCodeOnlyAsAnAddon)
{
  m_rpcPort = testsupport::GiveJsonRpcAFreePort(UserData());
  const fs::path ran = m_root / "ran";
  fs::create_directories(ran);
  const fs::path addon = apptest::ScriptAddonOf(m_root / "home", "script.test.marker");
  testsupport::WriteFile(addon / "default.py", "import sys\nopen(r'" + (ran / "addon").string() +
                                                   "', 'a').write(repr(sys.argv[1:]) + '\\n')\n");
  const std::string stranger = m_root.Path("stranger.py");
  testsupport::WriteFile(stranger, "open(r'" + (ran / "stranger").string() + "', 'w')\n");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  m_port = Port();
  ASSERT_TRUE(LogShows("ES: Starting UDP Event server on 127.0.0.1:" + std::to_string(m_port)))
      << Log();

  // Before any HELO: keys act, commands of either type are refused.
  const std::string before = Label("System.CurrentControl");
  ASSERT_NO_FATAL_FAILURE(Send({"button:KB:down", "action:1:RunScript(script.test.marker,early)",
                                "action:2:RunScript(script.test.marker,button)",
                                "action:1:RunScript(" + stranger + ")"}));
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Label("System.CurrentControl") != before; }, 20s));
  ASSERT_TRUE(LogShows("it has not said HELO", 3)) << Log();
  EXPECT_EQ(1U, CountOf(Log(), "ES: Refused the command RunScript(" + stranger +
                                   ") from 127.0.0.1: it has not said HELO"));

  // Greeted: the add-on runs by its id, the file never, with one warning
  // that names the remote.
  ASSERT_EQ(
      0, testsupport::RunTool({"convert", "-size", "16x16", "xc:#2050e0", m_root.Path("icon.png")},
                              "", "", true));
  ASSERT_NO_FATAL_FAILURE(
      Send({"helo:Sofa remote:" + m_root.Path("icon.png"), "action:1:RunScript(" + stranger + ")",
            "action:1:RunScript(" + (addon / "default.py").string() + ",path)",
            "action:1:RunScript(script.test.marker,greeted)"}));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return fs::exists(ran / "addon") && ReadFile(ran / "addon") == "['greeted']\n"; }, 30s))
      << Log();
  EXPECT_FALSE(fs::exists(ran / "stranger"));
  EXPECT_EQ(1U, CountOf(Log(), "runscript: refused " + stranger +
                                   ", asked for by event-server remote \"Sofa remote\" at "
                                   "127.0.0.1: only an enabled add-on runs, named by its id"))
      << Log();
  EXPECT_EQ(2U, CountOf(Log(), "asked for by event-server remote")) << Log();
  ASSERT_NO_FATAL_FAILURE(Send({"bye"}));
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A greeted remote's commands open what stands alone and nothing else:
// never a dialog that only answers whoever waits on it, nor a window on a
// folder outside the sources, whichever action type carries the command;
// each refusal names the remote, and after its Back the screen is Home
// with no dialog on it.
TEST_F(EventServerOnDisplayTest, AGreetedRemoteOpensOnlyWhatStandsAlone)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartGreeted(program));

  const struct
  {
    const char* action;
    const char* refusal;
    const char* opens;
  } cases[] = {
      {"action:1:ActivateWindow(progressdialog)",
       "ActivateWindow: progressdialog does not open on its own", nullptr},
      {"action:2:ActivateWindow(busydialog)", "ActivateWindow: busydialog does not open on its own",
       nullptr},
      {"action:1:ReplaceWindow(10100)", "ReplaceWindow: 10100 does not open on its own", nullptr},
      {"action:1:ActivateWindow(videos,/etc/)",
       "ActivateWindow: videos does not open on /etc/: it lies outside the media sources", nullptr},
      {"action:1:ActivateWindow(favourites)", nullptr, "Window.IsActive(favourites)"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.action);
    ASSERT_NO_FATAL_FAILURE(Send({c.action}));
    if (c.refusal != nullptr)
      EXPECT_TRUE(LogShows(std::string("WARNING: ") + c.refusal +
                               ", asked for by event-server remote \"Sofa remote\" at 127.0.0.1",
                           1, 20s))
          << Log();
    else
      EXPECT_TRUE(testsupport::Eventually([&] { return Bool(c.opens); }, 20s)) << Log();
    ASSERT_NO_FATAL_FAILURE(Send({"button:R1:back"}));
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Bool("Window.IsActive(home)") && !Bool("System.HasModalDialog"); }, 20s))
        << Label("System.CurrentWindow") << Log();
  }
  ASSERT_NO_FATAL_FAILURE(Send({"bye"}));
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(0, program->Wait()) << Log();
}

// With the master lock on, a greeted remote's PlayMedia of a locked
// source's film, or of a playlist or stream file that names it, is refused
// with one WARNING naming the remote, while the film of the open source
// beside it plays.
TEST_F(EventServerOnDisplayTest, ALockedSourcesFilmPlaysForNoRemote)
{
  const auto [kids, parents] = apptest::WriteKidsAndParents(
      m_root.Root(), UserData(),
      [&](const std::string& colour) { return ColourFilm(colour + ".mkv", {colour}, 3); });
  apptest::WriteMasterLock(UserData());
  apptest::CKidsAndParentsMovies movies;
  ASSERT_TRUE(apptest::AddKidsAndParentsToLibrary(UserData(), {kids, parents}, movies));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartGreeted(program));

  // Named by its file, or by its library item.
  const std::string film = parents + "Film.mkv";
  const std::string remote = "asked for by event-server remote \"Sofa remote\" at 127.0.0.1";
  ASSERT_NO_FATAL_FAILURE(
      Send({"action:1:PlayMedia(" + film + ")",
            "action:1:PlayMedia(videodb://movies/titles/" + std::to_string(movies.locked) + ")"}));
  EXPECT_TRUE(LogShows("WARNING: playmedia: refused " + film + ", " + remote + ": " + film +
                           " lies in a locked source",
                       1, 20s))
      << Log();
  EXPECT_TRUE(
      LogShows("WARNING: refused " + film + ", " + remote + ": it lies in a locked source", 1, 20s))
      << Log();
  // A playlist or a stream file of the open source that names it, too.
  m_root.Write("media/kids/leak.m3u", film + "\n");
  m_root.Write("media/kids/leak.strm", film + "\n");
  ASSERT_NO_FATAL_FAILURE(Send(
      {"action:1:PlayMedia(" + kids + "leak.m3u)", "action:1:PlayMedia(" + kids + "leak.strm)"}));
  EXPECT_TRUE(
      LogShows("WARNING: refused " + film + ", " + remote + ": it lies in a locked source", 3, 20s))
      << Log();
  EXPECT_FALSE(Bool("Player.HasMedia"));
  ASSERT_NO_FATAL_FAILURE(Send({"action:1:PlayMedia(" + kids + "Cartoon.mkv)"}));
  EXPECT_TRUE(testsupport::Eventually([&] { return Bool("Player.HasVideo"); }, 30s)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("Opening: " + parents)) << Log();
  ASSERT_NO_FATAL_FAILURE(Send({"bye"}));
  ASSERT_EQ(0, kill(program->Pid(), SIGTERM));
  EXPECT_EQ(0, program->Wait()) << Log();
}
