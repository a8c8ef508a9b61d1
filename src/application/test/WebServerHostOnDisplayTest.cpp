// The running program's web server against a browser's page of another
// site: reached by a name rebound to this machine's address (the Host and
// Origin a browser then sends), it does nothing and hands nothing out; by
// the machine's own names, or with the password, it answers as before.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "network/web/test/WebClient.h"
#include "paths/URL.h"

#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

using namespace playbacktest;

namespace
{

constexpr const char* WebPassword = "web-Secret-91";

class WebServerHostOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("curl"))
      GTEST_SKIP() << "curl is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    m_port = testsupport::FreeLoopbackPort();
    fs::create_directories(m_root / "Music");
    m_song = m_root.Path("Music/tune.mp3");
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "sine=frequency=440:duration=30", "-y", m_song}));
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><music><source><name>Music</name><path pathversion=\"1\">" +
                               m_root.Path("Music") + "/</path></source></music></sources>");
    // A name of the user's own for the machine.
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio><webserver><hostnames><name>tv.example"
                               "</name></hostnames></webserver></advancedsettings>");
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    m_hostName = name;
  }

  void Start(const std::string& password)
  {
    m_password = password;
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"webserver", "true"},
                                                         {"webserverport", std::to_string(m_port)},
                                                         {"webserverusername", "vrin"},
                                                         {"webserverpassword", password}}));
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return Rpc(Own(), "JSONRPC.Ping")["result"].asString() == "pong"; }, 60s))
        << Log();
  }

  void Stop()
  {
    ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
    EXPECT_EQ(0, m_program->Wait(90s)) << Log();
    m_program.reset();
  }

  // The Host and Origin a browser's page of the host sends; no Origin when
  // empty.
  struct Page
  {
    std::string host;
    std::string origin;
  };
  Page Own() const { return {"127.0.0.1:" + std::to_string(m_port), ""}; }
  Page Of(const std::string& name) const
  {
    const std::string host = name + ":" + std::to_string(m_port);
    return {host, "http://" + host};
  }

  webtest::Answer Send(const Page& page, const std::string& path, const std::string& body = "",
                       bool password = true)
  {
    std::vector<std::string> extra = {"--max-time", "60", "-H", "Host: " + page.host};
    if (!page.origin.empty())
      extra.insert(extra.end(), {"-H", "Origin: " + page.origin});
    if (password && !m_password.empty())
      extra.insert(extra.end(), {"-u", "vrin:" + m_password});
    if (!body.empty())
      extra.insert(extra.end(), {"-H", "Content-Type: application/json", "-d", body});
    return webtest::Curl(m_root, m_port, path, extra);
  }

  webtest::Answer Call(const Page& page, const std::string& method, const std::string& params,
                       bool password = true)
  {
    return Send(page, "/jsonrpc", apptest::Request(method, params), password);
  }

  CVariant Rpc(const Page& page, const std::string& method, const std::string& params = "{}")
  {
    return apptest::Json(Call(page, method, params).body);
  }

  int64_t Volume()
  {
    return Rpc(Own(), "Application.GetProperties",
               R"({"properties":["volume"]})")["result"]["volume"]
        .asInteger();
  }

  std::string Proxy()
  {
    return Rpc(Own(), "Settings.GetSettingValue",
               R"({"setting":"network.httpproxyserver"})")["result"]["value"]
        .asString();
  }

  bool Playing()
  {
    const CVariant players = Rpc(Own(), "Player.GetActivePlayers")["result"];
    return players.isArray() && players.size() > 0;
  }

  std::string Vfs() const { return "/vfs/" + CURL::Encode(m_song); }

  std::string Directory() const { return R"({"directory":")" + m_root.Path("Music") + R"(/"})"; }

  std::optional<CRunning> m_program;
  int m_port = 0;
  std::string m_password;
  std::string m_song;
  std::string m_hostName;
};

} // namespace

// Without a password, a page by a foreign name can neither set the volume,
// the proxy, play, list a source nor read a file of it: 403 each, logged
// with the name, and nothing changed. By an address, localhost, the
// machine's own names or the user's own, the same requests are answered.
TEST_F(WebServerHostOnDisplayTest, OnlyTheMachinesOwnNamesAreServed)
{
  ASSERT_NO_FATAL_FAILURE(Start(""));
  const int64_t volume = Volume();
  const std::string proxy = Proxy();
  const Page foreign = Of("attacker.example");
  const struct
  {
    const char* what;
    std::string path;
    std::string body;
  } requests[] = {
      {"volume", "/jsonrpc", apptest::Request("Application.SetVolume", R"({"volume":17})")},
      {"proxy", "/jsonrpc",
       apptest::Request("Settings.SetSettingValue",
                        R"({"setting":"network.httpproxyserver","value":"evil.example"})")},
      {"play", "/jsonrpc",
       apptest::Request("Player.Open", R"({"item":{"file":")" + m_song + R"("}})")},
      {"listing", "/jsonrpc", apptest::Request("Files.GetDirectory", Directory())},
      {"file", Vfs(), ""},
  };
  for (const auto& request : requests)
  {
    SCOPED_TRACE(request.what);
    const webtest::Answer answer = Send(foreign, request.path, request.body);
    EXPECT_EQ(403, answer.status);
    EXPECT_EQ(std::string::npos, answer.body.find("tune")) << answer.body;
  }
  EXPECT_EQ(5u, CountOf(Log(),
                        "INFO: WebServer: refused a request for the host \"" + foreign.host + "\""))
      << Log();
  EXPECT_EQ(volume, Volume());
  EXPECT_EQ(proxy, Proxy());
  EXPECT_FALSE(Playing());

  const std::string names[] = {"127.0.0.1",           "[::1]",     "localhost", m_hostName,
                               m_hostName + ".local", "tv.example"};
  int64_t wanted = 30;
  for (const std::string& name : names)
  {
    SCOPED_TRACE(name);
    const Page page = Of(name);
    const webtest::Answer listing = Call(page, "Files.GetDirectory", Directory());
    EXPECT_EQ(200, listing.status);
    EXPECT_NE(std::string::npos, listing.body.find("tune.mp3")) << listing.body;
    const webtest::Answer file = Send(page, Vfs());
    EXPECT_EQ(200, file.status);
    EXPECT_EQ(testsupport::ReadFile(m_song), file.body);
    EXPECT_EQ(200,
              Call(page, "Application.SetVolume", "{\"volume\":" + std::to_string(++wanted) + "}")
                  .status);
    EXPECT_EQ(wanted, Volume());
  }
  EXPECT_EQ(
      200, Call(Of("localhost"), "Player.Open", R"({"item":{"file":")" + m_song + R"("}})").status);
  EXPECT_TRUE(testsupport::Eventually([&] { return Playing(); }, 60s)) << Log();
  ASSERT_NO_FATAL_FAILURE(Stop());
}

// With the password the name is not asked (a rebound page cannot know
// it), but a write from a page of another host than the one named is
// refused all the same, as one without an Origin is not.
TEST_F(WebServerHostOnDisplayTest, ThePasswordLetsAnyNameInButNoForeignPageWrite)
{
  ASSERT_NO_FATAL_FAILURE(Start(WebPassword));
  const Page foreign = Of("attacker.example");
  EXPECT_EQ(401, Call(foreign, "JSONRPC.Ping", "{}", false).status);
  const webtest::Answer listing = Call(foreign, "Files.GetDirectory", Directory());
  EXPECT_EQ(200, listing.status);
  EXPECT_NE(std::string::npos, listing.body.find("tune.mp3")) << listing.body;
  EXPECT_EQ(200, Send(foreign, Vfs()).status);
  EXPECT_EQ(200, Call({foreign.host, ""}, "Application.SetVolume", R"({"volume":41})").status);
  EXPECT_EQ(41, Volume());

  const Page pageOfAnother = {Own().host, foreign.origin};
  EXPECT_EQ(403, Call(pageOfAnother, "Application.SetVolume", R"({"volume":42})").status);
  EXPECT_EQ(403, Call({Own().host, "null"}, "Application.SetVolume", R"({"volume":43})").status);
  EXPECT_EQ(41, Volume());
  EXPECT_TRUE(LogShows("INFO: WebServer: refused a write from a page of \"" + foreign.origin +
                       "\" to the host \"" + Own().host + "\""))
      << Log();
  // A page of the host it names may read, as any other.
  EXPECT_EQ(200, Send(pageOfAnother, Vfs()).status);
  EXPECT_EQ(200, Call(Of("127.0.0.1"), "Application.SetVolume", R"({"volume":44})").status);
  EXPECT_EQ(44, Volume());
  ASSERT_NO_FATAL_FAILURE(Stop());
}
