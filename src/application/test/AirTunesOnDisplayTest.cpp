// AirTunes in the built program: "services.airplay" on in its settings
// file, a python3 RAOP sender on loopback streams a 1 kHz sine with its
// title; the program plays it into its file sink and shows the title as the
// current song. The receiver's record is read on a private DNS-SD link.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ZeroconfLink.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace playbacktest;

namespace
{

// The sender's remote-control service: each GET as "<path> <Active-Remote>".
constexpr const char* DacpServer = R"(
import http.server, sys
out = open(sys.argv[2], "a", buffering=1)
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        out.write("%s %s\n" % (self.path, self.headers.get("Active-Remote")))
        self.send_response(204)
        self.end_headers()
    def log_message(self, *args):
        pass
http.server.HTTPServer(("0.0.0.0", int(sys.argv[1])), Handler).serve_forever()
)";

class AirTunesOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("/usr/bin/python3"))
      GTEST_SKIP() << "python3 is not installed";
    if (testsupport::RunTool({"/usr/bin/python3", "-c", "import cryptography"}, "", "", true) != 0)
      GTEST_SKIP() << "python3-cryptography is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    m_tunesPort = testsupport::FreeLoopbackPort();
    m_jsonPort = testsupport::FreeLoopbackPort();
    const int airPlayPort = testsupport::FreeLoopbackPort();
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio><airplayport>" +
                               std::to_string(airPlayPort) + "</airplayport><airtunesport>" +
                               std::to_string(m_tunesPort) + "</airtunesport><jsonrpc><tcpport>" +
                               std::to_string(m_jsonPort) +
                               "</tcpport></jsonrpc></advancedsettings>");
    ASSERT_NO_FATAL_FAILURE(Set("airplay", "true"));
  }

  // One value of the settings file changed.
  void Set(const std::string& name, const std::string& value)
  {
    SetUserSettings(UserData(), {{name, value}});
  }

  // Zeroconf on and the program's command on the link's system bus; under
  // ASSERT_NO_FATAL_FAILURE.
  void CommandOnTheLink(std::vector<std::string>& command)
  {
    ASSERT_NO_FATAL_FAILURE(Set("zeroconf", "true"));
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_NE(nullptr, bus);
    command = Command({"--debug"}, m_xvfb.Display());
    command.insert(command.begin() + 2, std::string("DBUS_SYSTEM_BUS_ADDRESS=") + bus);
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_jsonPort, {info}, m_root.Path("requests.json"))[0];
  }

  std::vector<std::string> Sender(const std::vector<std::string>& args) const
  {
    std::vector<std::string> command = {
        "/usr/bin/python3",
        std::string(PEMTAR_SOURCE_DIR) + "/src/network/airplay/test/RaopSender.py",
        std::to_string(m_tunesPort), (UserData() / "airtunes.key").string()};
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

  int m_tunesPort = 0;
  int m_jsonPort = 0;
};

} // namespace

TEST_F(AirTunesOnDisplayTest, ASenderIsHeardThroughTheSinkWithItsTitle)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(LogShows("AIRTUNES: Successfully initialized", 1, 30s)) << Log();
  struct stat key
  {};
  ASSERT_EQ(0, stat((UserData() / "airtunes.key").c_str(), &key));
  EXPECT_EQ(0600U, key.st_mode & 0777);

  std::string output;
  std::thread sender([&] {
    testsupport::RunTool(
        Sender({"6", "--title", "Sine Song", "--artist", "Tone Band", "--hold", "1"}), "",
        m_root.Path("sender.out"), false, 60s);
  });
  std::string title;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        title = Label("MusicPlayer.Title");
        return title == "Sine Song";
      },
      20s))
      << title << "\n"
      << Log();
  EXPECT_EQ("Tone Band", Label("MusicPlayer.Artist"));
  sender.join();
  output = ReadFile(m_root / "sender.out");
  EXPECT_NE(std::string::npos, output.find("SETUP 200")) << output;
  EXPECT_NE(std::string::npos, output.find("TEARDOWN 200")) << output;

  // The stream's end stops the player: Home again, and the sink recorded
  // the tone.
  EXPECT_TRUE(LogShows("AIRTUNES: AirPlay not running - stopping player", 1, 30s)) << Log();
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
  const CRecording recording = LongestRecording();
  ASSERT_GT(recording.Seconds(), 3.0) << Log();
  const double onset = recording.Onset();
  EXPECT_NEAR(1000.0, recording.Frequency(onset + 1.0, onset + 3.0), 5.0);
}

// The record on a private DNS-SD link: "<MAC>@<device name>" with the
// receiver's port and its TXT entries, "pw=false" with no password.
TEST_F(AirTunesOnDisplayTest, TheReceiverIsAnnouncedByItsRecord)
{
  testsupport::CZeroconfLink link;
  if (!link.Running())
    GTEST_SKIP() << link.Error();
  std::vector<std::string> command;
  ASSERT_NO_FATAL_FAILURE(CommandOnTheLink(command));
  std::optional<CRunning> program;
  program.emplace(command);
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  std::string browse;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        browse = link.Browse("_raop._tcp");
        return browse.find("=;") != std::string::npos;
      },
      30s))
      << browse;
  // The name is twelve hex digits of the MAC address, an at sign (escaped
  // by avahi-browse) and the device name.
  const size_t at = browse.find("\\064");
  ASSERT_NE(std::string::npos, at) << browse;
  const size_t start = browse.rfind(';', at) + 1;
  const std::string mac = browse.substr(start, at - start);
  EXPECT_EQ(12U, mac.size()) << browse;
  EXPECT_EQ(std::string::npos, mac.find_first_not_of("0123456789ABCDEF")) << browse;
  EXPECT_NE(std::string::npos, browse.find(";" + std::to_string(m_tunesPort) + ";")) << browse;
  for (const char* entry : {"\"pw=false\"", "\"txtvers=1\"", "\"et=0,1\"", "\"am=Mivo,1\"",
                            "\"sr=44100\"", "\"md=0,1,2\""})
    EXPECT_NE(std::string::npos, browse.find(entry)) << entry << "\n" << browse;
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// The sender names its DACP service; pausing in the program sends "pause"
// to that service with the stream's Active-Remote. The program, the sender
// and the service share the link's network, where the service's address is.
TEST_F(AirTunesOnDisplayTest, PausingInTheProgramTellsTheSender)
{
  testsupport::CZeroconfLink link;
  if (!link.Running())
    GTEST_SKIP() << link.Error();
  std::vector<std::string> command;
  ASSERT_NO_FATAL_FAILURE(CommandOnTheLink(command));

  m_root.Write("dacp.py", DacpServer);
  const int dacpPort = testsupport::FreeLoopbackPort();
  testsupport::CServerProcess dacp;
  ASSERT_TRUE(
      dacp.Spawn({"/usr/bin/nsenter", "--net=" + link.NetNamespace(), "/usr/bin/python3",
                  m_root.Path("dacp.py"), std::to_string(dacpPort), m_root.Path("dacp.out")},
                 m_root.Path("dacp.log")));
  const std::string dacpId = "A1B2C3D4E5F60718";
  link.Publish({"iTunes_Ctrl_" + dacpId, "_dacp._tcp", std::to_string(dacpPort)});

  command.insert(command.begin(), {"nsenter", "--net=" + link.NetNamespace()});
  std::optional<CRunning> program;
  program.emplace(command);
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("AIRTUNES: Successfully initialized", 1, 60s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();

  std::thread sender([&] {
    link.RunInLink(Sender({"8", "--title", "Remote Song", "--dacp-id", dacpId, "--active-remote",
                           "1986535575", "--hold", "4"}));
  });
  EXPECT_TRUE(LogShows("AIRTUNES: the sender's remote control is at", 1, 20s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::string heard;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        Key("space");
        heard = ReadFile(m_root / "dacp.out");
        return heard.find("/ctrl-int/1/pause 1986535575") != std::string::npos;
      },
      10s))
      << heard << Log();
  // The volume keys go to the sender too, by the receiver's action thread.
  for (const auto& [key, command] : std::vector<std::pair<std::string, std::string>>{
           {"F10", "/ctrl-int/1/volumeup 1986535575"}, {"F9", "/ctrl-int/1/volumedown 1986535575"}})
  {
    Key(key);
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          heard = ReadFile(m_root / "dacp.out");
          return heard.find(command) != std::string::npos;
        },
        10s))
        << key << "\n"
        << heard;
  }
  sender.join();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}

// Turning the password on while the receiver runs asks the next sender for
// it at once; turning AirPlay off stops the receiver.
TEST_F(AirTunesOnDisplayTest, APasswordTurnedOnGuardsTheNextStream)
{
  if (!testsupport::HaveTool("curl"))
    GTEST_SKIP() << "curl is not installed";
  // AirPlay's password changes only for a client that gave the web server's.
  const int webPort = testsupport::FreeLoopbackPort();
  SetUserSettings(UserData(), {{"webserver", "true"},
                               {"webserverport", std::to_string(webPort)},
                               {"webserverusername", "vrin"},
                               {"webserverpassword", "web-7"}});
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(LogShows("AIRTUNES: Successfully initialized", 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 30s)) << Log();
  const auto set = [&](const std::string& setting, const std::string& value) {
    std::string reply;
    testsupport::RunToolForOutput(
        {"curl", "-s", "--max-time", "15", "-u", "vrin:web-7", "-H",
         "Content-Type: application/json", "-d",
         R"({"jsonrpc":"2.0","id":1,"method":"Settings.SetSettingValue","params":{"setting":")" +
             setting + R"(","value":)" + value + "}}",
         "http://127.0.0.1:" + std::to_string(webPort) + "/jsonrpc"},
        reply, true);
    return apptest::Json(reply)["result"].asBoolean();
  };
  ASSERT_TRUE(set("services.airplaypassword", "\"Sofa-7-secret\""));
  ASSERT_TRUE(set("services.useairplaypassword", "true"));
  EXPECT_TRUE(LogShows("AIRTUNES: Successfully initialized", 3, 30s)) << Log();

  std::string output;
  EXPECT_NE(0, testsupport::RunToolForOutput(Sender({"1"}), output)) << output;
  EXPECT_NE(std::string::npos, output.find("ANNOUNCE 401")) << output;
  EXPECT_EQ(0, testsupport::RunToolForOutput(Sender({"1", "--password", "Sofa-7-secret"}), output))
      << output;
  EXPECT_NE(std::string::npos, output.find("SETUP 200")) << output;

  // Switched off, nobody listens any more.
  ASSERT_TRUE(set("services.airplay", "false"));
  EXPECT_NE(
      0, testsupport::RunToolForOutput(Sender({"1", "--password", "Sofa-7-secret"}), output, true))
      << output;
  EXPECT_EQ(std::string::npos, output.find("OPTIONS")) << output;
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("Sofa-7-secret"));
}

// Without the shairplay library the program runs on with AirTunes off and
// says so once. The library is hidden in a private mount namespace.
TEST_F(AirTunesOnDisplayTest, WithoutTheLibraryAirTunesIsOffAndSaidOnce)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, for a private mount namespace";
  const std::string library = fs::canonical("/usr/lib/x86_64-linux-gnu/libshairplay.so.0");
  std::string script = "mount --bind /dev/null " + library + " && exec";
  for (const std::string& word : Command({"--debug"}, m_xvfb.Display()))
    script += " '" + word + "'";
  std::optional<CRunning> program;
  program.emplace(std::vector<std::string>{"unshare", "--mount", "--propagation", "private",
                                           "/bin/sh", "-c", script});
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  EXPECT_TRUE(LogShows("Failed to start AirTunes Server", 1, 10s)) << Log();
  const std::string log = Log();
  EXPECT_EQ(1U, CountOf(log, "the shairplay library is not installed, AirTunes is off")) << log;
  EXPECT_EQ(0U, CountOf(log, "AIRTUNES: Successfully initialized")) << log;
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
}
