// The web server of the built program: started from its settings file,
// switched in the settings window with the keys, and answering curl.

#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

using namespace playbacktest;

namespace
{

class WebServerOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("curl"))
      GTEST_SKIP() << "curl is not installed";
#ifdef PEMTAR_ADDONS_DIR
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "webinterface.default",
                                 m_root / "install/addons/webinterface.default");
#endif
    // A first start writes the settings file the test then edits.
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    m_port = testsupport::FreeLoopbackPort();
  }

  // The web server's settings as the settings file holds them.
  void Configure(bool on, const std::string& user, const std::string& password)
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const auto set = [&settings](const std::string& name, const std::string& value) {
      const size_t from = settings.find("<" + name + " ");
      const size_t plain = settings.find("<" + name + ">");
      const size_t at = std::min(from, plain);
      const size_t end = settings.find("</" + name + ">", at);
      ASSERT_NE(std::string::npos, end) << name;
      settings.replace(at, end - at, "<" + name + ">" + value);
    };
    set("webserver", on ? "true" : "false");
    set("webserverport", std::to_string(m_port));
    set("webserverusername", user);
    set("webserverpassword", password);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  // The status curl reads, 0 when the connection is refused.
  int Status(const std::vector<std::string>& extra = {}) const
  {
    std::vector<std::string> args = {"curl", "-s",           "-o",         "/dev/null",
                                     "-w",   "%{http_code}", "--max-time", "5"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("http://127.0.0.1:" + std::to_string(m_port) + "/");
    std::string out;
    testsupport::RunToolForOutput(args, out, true);
    return std::atoi(out.c_str());
  }

  bool Answers(int status, const std::vector<std::string>& extra = {}) const
  {
    return testsupport::Eventually([&] { return Status(extra) == status; }, 20s);
  }

  // From Home: Settings, Services, Web server, the focus on its toggle.
  void OpenWebServerSettings()
  {
    ASSERT_NO_FATAL_FAILURE(OpenServicesSettings());
    Key("Down");
    Key("Down");
    Key("Right");
  }

  int m_port = 0;
};

} // namespace

// "services.webserver" on: the program serves its web interface, behind the
// credentials of the settings; switched off in the settings window it stops
// listening, switched on again it answers.
TEST_F(WebServerOnDisplayTest, TheSettingsStartAndStopTheServer)
{
  ASSERT_NO_FATAL_FAILURE(Configure(true, "vrin", "secret"));
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();

  EXPECT_TRUE(Answers(401));
  EXPECT_EQ(401, Status({"-u", "vrin:wrong"}));
  EXPECT_EQ(200, Status({"-u", "vrin:secret"}));
  EXPECT_EQ(std::string::npos, Log().find("secret"));

  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 30s)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenWebServerSettings());
  Key("Return");
  ASSERT_TRUE(LogShows("WebServer: Stopped the webserver", 1, 20s)) << Log();
  EXPECT_TRUE(Answers(0));
  Key("Return");
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 2, 20s)) << Log();
  EXPECT_EQ(200, Status({"-u", "vrin:secret"}));
}

// With the server off, the port is typed into its row, replacing the old
// value; switching the server on without a password asks first: "No"
// keeps it off, "Yes" starts it on the port typed.
TEST_F(WebServerOnDisplayTest, ThePortIsSetBeforeTheServerWhichAsksWithoutAPassword)
{
  ASSERT_NO_FATAL_FAILURE(Configure(false, "", ""));
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"webserverport", "8080"}}));
  std::optional<CRunning> program;
  program.emplace(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(2s);

  // The port row under the toggle.
  ASSERT_NO_FATAL_FAILURE(OpenWebServerSettings());
  Key("Down");
  for (const char digit : std::to_string(m_port))
    Key(std::string(1, digit));
  std::this_thread::sleep_for(500ms);
  Capture(m_xvfb.Display(), "/tmp/shots-webserver-port.png");
  Key("Up");

  const std::string question = "------ Window Init (DialogYesNo.xml) ------";
  Key("Return");
  ASSERT_TRUE(LogShows(question, 1, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), "/tmp/shots-webserver-question.png");
  Key("Return"); // "No" has the focus.
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------", 1, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(0, Status());
  EXPECT_EQ(std::string::npos, Log().find("WebServer: Started the webserver"));
  EXPECT_EQ(1u, CountOf(Log(), question));

  Key("Return");
  ASSERT_TRUE(LogShows(question, 2, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 20s)) << Log();
  EXPECT_TRUE(Answers(200));
  EXPECT_EQ(2u, CountOf(Log(), question));
}

// Without a network interface (a namespace of its own) nothing listens, and
// the program says the web server could not start.
TEST_F(WebServerOnDisplayTest, WithoutAnInterfaceNothingStarts)
{
  if (geteuid() != 0 || !testsupport::HaveTool("unshare"))
    GTEST_SKIP() << "needs root and unshare, for a network namespace";
  ASSERT_NO_FATAL_FAILURE(Configure(true, "", ""));
  std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
  command.insert(command.begin(), {"unshare", "-n"});
  std::optional<CRunning> program;
  program.emplace(command);
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("Running the application...", 1, 60s)) << Log();
  EXPECT_TRUE(ShowsAToast(20s));
  EXPECT_EQ(std::string::npos, Log().find("WebServer: Started the webserver"));
}
