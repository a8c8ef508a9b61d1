// The built program's doors seen from outside: curl on the web server,
// python3 on the JSON-RPC TCP port and its WebSocket.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "core/Base64Codec.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/LoopbackListener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace playbacktest;

namespace
{

constexpr const char* WebPassword = "web-Secret-71";
constexpr const char* ProxyPassword = "proxy-Secret-72";

struct CReply
{
  int status = 0;
  std::string body;
};

class RemoteDoorsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"curl", "/usr/bin/python3"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    // The first start writes the user's settings file.
    ASSERT_EQ(
        0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
    m_tcp = testsupport::GiveJsonRpcAFreePort(UserData());
    m_web = testsupport::FreeLoopbackPort();
  }

  void Configure(const std::string& password)
  {
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"webserver", "true"},
                                                         {"webserverport", std::to_string(m_web)},
                                                         {"webserverusername", "vrin"},
                                                         {"webserverpassword", password},
                                                         {"httpproxypassword", ProxyPassword}}));
    m_password = password;
  }

  void Start()
  {
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_tcp)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  // A request to the web server's /jsonrpc: curl's arguments before the
  // address; the status (0: no answer) and the body.
  CReply Http(const std::vector<std::string>& arguments, int port = 0,
              const std::string& query = "") const
  {
    const std::string body = m_root.Path("http-body");
    fs::remove(body);
    std::vector<std::string> command = {"curl", "-s",           "-o",         body,
                                        "-w",   "%{http_code}", "--max-time", "15"};
    if (!m_password.empty())
      command.insert(command.end(), {"-u", "vrin:" + m_password});
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back("http://127.0.0.1:" + std::to_string(port != 0 ? port : m_web) + "/jsonrpc" +
                      query);
    std::string status;
    testsupport::RunToolForOutput(command, status, true);
    return {std::atoi(status.c_str()), fs::exists(body) ? ReadFile(body) : ""};
  }

  // A POST of JSON, the way the program's own pages send a call.
  CVariant Post(const std::string& request, int port = 0) const
  {
    return apptest::Json(Http({"-H", "Content-Type: application/json", "-d", request}, port).body);
  }

  CVariant Tcp(const std::string& request)
  {
    const CVariant replies = apptest::RunJsonRpcClient("calls", m_tcp, {request},
                                                       m_root.Path("tcp.json"));
    return apptest::Json(replies[0u].asString());
  }

  CVariant WebSocket(const std::string& request)
  {
    const CVariant replies = apptest::RunJsonRpcClient("wscalls", m_tcp, {request},
                                                       m_root.Path("ws.json"));
    return apptest::Json(replies["replies"][0u].asString());
  }

  // Whether a ping to the TCP door on the address gets its answer.
  bool TcpAnswersOn(const std::string& address) const
  {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return false;
    const timeval limit{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(m_tcp));
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    std::string heard;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0)
    {
      const std::string ping = apptest::Request("JSONRPC.Ping");
      send(fd, ping.data(), ping.size(), MSG_NOSIGNAL);
      char buffer[512];
      for (ssize_t got = 0; heard.find("pong") == std::string::npos &&
                            (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
        heard.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return heard.find("pong") != std::string::npos;
  }

  // An IPv4 address of the test's network namespace other than loopback;
  // empty when it has none.
  static std::string OutsideAddress()
  {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
      return "";
    std::string found;
    for (const ifaddrs* i = interfaces; i != nullptr && found.empty(); i = i->ifa_next)
    {
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
        continue;
      const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
      if ((ntohl(address.s_addr) >> 24) == 127)
        continue;
      char text[INET_ADDRSTRLEN] = {};
      found = inet_ntop(AF_INET, &address, text, sizeof(text));
    }
    freeifaddrs(interfaces);
    return found;
  }

  static std::string Set(const std::string& setting, const std::string& value)
  {
    return apptest::Request("Settings.SetSettingValue",
                            R"({"setting":")" + setting + R"(","value":)" + value + "}");
  }

  static std::string Query(const std::string& text)
  {
    std::string out;
    for (const unsigned char c : text)
    {
      if (std::isalnum(c))
        out += static_cast<char>(c);
      else
      {
        static const char* hex = "0123456789ABCDEF";
        out += {'%', hex[c >> 4], hex[c & 15]};
      }
    }
    return out;
  }

  std::optional<CRunning> m_program;
  int m_tcp = 0;
  int m_web = 0;
  std::string m_password;
};

} // namespace

// Whatever door asks, a password comes back as an empty text and a flag
// that one is set; setting one still works.
TEST_F(RemoteDoorsOnDisplayTest, PasswordsNeverLeaveTheProgram)
{
  ASSERT_NO_FATAL_FAILURE(Configure(WebPassword));
  // An add-on keeps the password typed into its settings in its data folder.
  constexpr const char* AddonPassword = "addon-Secret-74";
  const fs::path addonData = UserData() / "addon_data" / "script.secret";
  fs::create_directories(addonData);
  testsupport::WriteFile(addonData / "settings.xml",
                         std::string("<settings><setting id=\"pass\" value=\"") + AddonPassword +
                             "\" /></settings>");
  ASSERT_NO_FATAL_FAILURE(Start());

  const std::string everything = apptest::Request("Settings.GetSettings", R"({"level":"expert"})");
  const auto value = [](const std::string& setting) {
    return apptest::Request("Settings.GetSettingValue", R"({"setting":")" + setting + "\"}");
  };
  const struct
  {
    const char* door;
    std::function<CVariant(const std::string&)> call;
  } doors[] = {
      {"http", [&](const std::string& request) { return Post(request); }},
      {"tcp", [&](const std::string& request) { return Tcp(request); }},
      {"websocket", [&](const std::string& request) { return WebSocket(request); }},
  };
  for (const auto& door : doors)
  {
    SCOPED_TRACE(door.door);
    for (const char* setting : {"services.webserverpassword", "network.httpproxypassword"})
    {
      const CVariant read = door.call(value(setting));
      EXPECT_EQ("", read["result"]["value"].asString()) << setting;
      EXPECT_TRUE(read["result"]["isset"].asBoolean()) << setting;
    }
    EXPECT_EQ("vrin", door.call(value("services.webserverusername"))["result"]["value"].asString());
    const std::string all = apptest::Compact(door.call(everything));
    EXPECT_NE(std::string::npos, all.find("services.webserverpassword")) << all.substr(0, 300);
    EXPECT_EQ(std::string::npos, all.find(WebPassword));
    EXPECT_EQ(std::string::npos, all.find(ProxyPassword));
    for (const std::string& call :
         {std::string(R"({"jsonrpc":"2.0","id":1,"method":"Files.PrepareDownload","params":)"
                      R"({"path":"special://profile/addon_data/script.secret/settings.xml"}})"),
          std::string(R"({"jsonrpc":"2.0","id":1,"method":"Files.GetDirectory","params":)"
                      R"({"directory":"special://profile/addon_data/script.secret/"}})")})
    {
      const CVariant reply = door.call(call);
      EXPECT_TRUE(reply.isMember("error")) << apptest::Compact(reply);
      EXPECT_EQ(std::string::npos, apptest::Compact(reply).find("settings.xml"));
    }
  }
  // Nor as a file of the web server, with its password or without.
  for (const bool withPassword : {false, true})
  {
    std::vector<std::string> command = {"curl", "-s", "--max-time", "15"};
    if (withPassword)
      command.insert(command.end(), {"-u", std::string("vrin:") + WebPassword});
    command.push_back("http://127.0.0.1:" + std::to_string(m_web) + "/vfs/" +
                      Query("special://profile/addon_data/script.secret/settings.xml"));
    std::string body;
    testsupport::RunToolForOutput(command, body, true);
    EXPECT_EQ(std::string::npos, body.find(AddonPassword)) << withPassword;
  }
  // A page may read settings as a script (JSONP): no secret either.
  const CReply script = Http(
      {}, 0, "?request=" + Query(value("services.webserverpassword")) + "&jsonp=cb");
  EXPECT_EQ(200, script.status);
  EXPECT_EQ(std::string::npos, script.body.find(WebPassword)) << script.body;
  EXPECT_NE(std::string::npos, script.body.find(R"("isset":true)")) << script.body;

  // A new proxy password is taken from a client that proved itself, and kept
  // as secret as the old one.
  EXPECT_EQ(
      -32099,
      Tcp(Set("network.httpproxypassword", "\"proxy-Other-73\""))["error"]["code"].asInteger());
  EXPECT_TRUE(Post(Set("network.httpproxypassword", "\"proxy-Other-73\""))["result"].asBoolean());
  const CVariant changed = Tcp(value("network.httpproxypassword"));
  EXPECT_EQ("", changed["result"]["value"].asString());
  EXPECT_TRUE(changed["result"]["isset"].asBoolean());
  EXPECT_TRUE(Post(Set("network.httpproxypassword", "\"\""))["result"].asBoolean());
  EXPECT_FALSE(Tcp(value("network.httpproxypassword"))["result"]["isset"].asBoolean());
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// The settings that say who may come in are refused over the doors that ask
// for no password; over HTTP with the password they change, and the screen
// says so.
TEST_F(RemoteDoorsOnDisplayTest, TheDoorSettingsChangeOnlyWithThePassword)
{
  ASSERT_NO_FATAL_FAILURE(Configure(WebPassword));
  ASSERT_NO_FATAL_FAILURE(Start());

  const std::string refusals[] = {
      Set("services.webserverpassword", "\"\""),
      Set("services.webserverusername", "\"other\""),
      Set("services.webserver", "false"),
      Set("services.esallinterfaces", "true"),
      Set("services.esenabled", "false"),
      Set("services.useairplaypassword", "false"),
      apptest::Request("Settings.ResetSettingValue", R"({"setting":"services.webserverpassword"})"),
  };
  for (const std::string& request : refusals)
  {
    SCOPED_TRACE(request);
    EXPECT_EQ(-32099, Tcp(request)["error"]["code"].asInteger());
    EXPECT_EQ(-32099, WebSocket(request)["error"]["code"].asInteger());
  }
  EXPECT_TRUE(LogShows("JSONRPC: Settings.SetSettingValue - refused services.webserverpassword, "
                       "asked for by a JSON-RPC client over TCP"))
      << Log();
  // Nothing changed: the web server still wants its password.
  const std::string saved = m_password;
  m_password.clear();
  EXPECT_EQ(401, Http({"-d", apptest::Request("JSONRPC.Ping")}).status);
  m_password = saved;
  EXPECT_EQ("pong", Post(apptest::Request("JSONRPC.Ping"))["result"].asString());
  EXPECT_EQ(0U, CountOf(Log(), "JSONRPC: a client changed"));

  // With the password: changed, logged, and shown on the screen.
  EXPECT_TRUE(Post(Set("services.esallinterfaces", "true"))["result"].asBoolean());
  EXPECT_TRUE(LogShows("JSONRPC: a client changed services.esallinterfaces, which guards remote "
                       "access"))
      << Log();
  EXPECT_TRUE(LogShows("ES: Starting UDP Event server on 0.0.0.0")) << Log();
  EXPECT_TRUE(CaptionReads("Changed by a", 20s)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// Every setting that opens or moves a door, sends the program's traffic or
// a user's credentials elsewhere, names a folder the program writes into or
// the code the web server serves is refused over TCP and WebSocket, changes over HTTP with the
// password, and a proxy a client names never hears the user's proxy credentials; with the settings
// locked on the screen, whatever the lock holds is guarded the same way.
TEST_F(RemoteDoorsOnDisplayTest, TheSettingsThatMoveDoorsOrTrafficChangeOnlyWithThePassword)
{
  ASSERT_NO_FATAL_FAILURE(Configure(WebPassword));
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"httpproxyusername", "proxy-user"}}));
  // The master lock on, the settings locked: the code itself is never asked.
  testsupport::WriteFile(
      UserData() / "profiles.xml",
      "<profiles><lastloaded>0</lastloaded><useloginscreen>false</useloginscreen>"
      "<profile><id>0</id><name>Master user</name><directory>"
      "special://masterprofile/</directory><lockmode>1</lockmode>"
      "<lockcode>-</lockcode><locksettings>1</locksettings></profile>"
      "</profiles>");
  // A proxy of the test's, and the server a film is fetched from.
  int proxyPort = 0;
  int filmPort = 0;
  const int proxy = testsupport::ListenOnLoopback(proxyPort);
  const int film = testsupport::ListenOnLoopback(filmPort);
  ASSERT_GE(proxy, 0);
  ASSERT_GE(film, 0);
  std::atomic<int> proxied{0};
  std::atomic<int> fetched{0};
  std::atomic<bool> done{false};
  std::thread server([&] {
    while (!done)
    {
      pollfd fds[2] = {{proxy, POLLIN, 0}, {film, POLLIN, 0}};
      if (poll(fds, 2, 200) <= 0)
        continue;
      for (int i = 0; i < 2; ++i)
      {
        if ((fds[i].revents & POLLIN) == 0)
          continue;
        const int peer = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
          continue;
        ++(i == 0 ? proxied : fetched);
        const std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(peer);
      }
    }
  });
  ASSERT_NO_FATAL_FAILURE(Start());

  const std::string port = std::to_string(proxyPort);
  const std::vector<std::pair<std::string, std::string>> guarded = {
      {"services.webserverport", "8099"},
      {"services.webskin", "\"webinterface.default\""},
      {"services.upnpserver", "true"},
      {"services.upnprenderer", "true"},
      {"services.upnpcontroller", "true"},
      {"services.airplay", "true"},
      {"services.zeroconf", "false"},
      {"services.esport", "9999"},
      {"services.esportrange", "3"},
      {"network.usehttpproxy", "true"},
      {"network.httpproxytype", "0"},
      {"network.httpproxyserver", "\"127.0.0.1\""},
      {"network.httpproxyport", port},
      {"network.httpproxyusername", "\"someone\""},
      {"debug.screenshotpath", "\"/tmp/\""},
      {"system.playlistspath", "\"/\""},
      {"audiocds.recordingpath", "\"/tmp/\""},
      {"subtitles.custompath", "\"/tmp/\""},
      // Held by the settings lock.
      {"videoplayer.stretch43", "1"},
  };
  for (const auto& [setting, value] : guarded)
  {
    SCOPED_TRACE(setting);
    for (const std::string& request :
         {Set(setting, value),
          apptest::Request("Settings.ResetSettingValue", R"({"setting":")" + setting + R"("})")})
    {
      EXPECT_EQ(-32099, Tcp(request)["error"]["code"].asInteger());
      EXPECT_EQ(-32099, WebSocket(request)["error"]["code"].asInteger());
    }
  }
  EXPECT_TRUE(LogShows("JSONRPC: Settings.SetSettingValue - refused videoplayer.stretch43, asked "
                       "for by a JSON-RPC client over WebSocket"))
      << Log();
  EXPECT_EQ(0U, CountOf(Log(), "JSONRPC: a client changed"));

  // A film fetched over HTTP goes straight to its server; the proxy a
  // client named hears nothing, the user's proxy password least of all.
  const CVariant opened = Tcp(
      apptest::Request("Player.Open", R"({"item":{"file":"http://127.0.0.1:)" +
                                          std::to_string(filmPort) + R"(/film.mkv"}})"));
  EXPECT_TRUE(testsupport::Eventually([&] { return fetched > 0; }, 60s))
      << apptest::Compact(opened) << Log();
  EXPECT_EQ(0, proxied.load());

  // With the password each takes its value (here the one it has, so that
  // nothing moves), and one that changes shows on the screen.
  for (const auto& [setting, value] : guarded)
  {
    SCOPED_TRACE(setting);
    const CVariant current = Post(
        apptest::Request("Settings.GetSettingValue", R"({"setting":")" + setting + R"("})"));
    const CVariant set = Post(Set(setting, apptest::Compact(current["result"]["value"])));
    EXPECT_TRUE(set["result"].asBoolean()) << apptest::Compact(set);
  }
  EXPECT_TRUE(Post(Set("network.httpproxyserver", "\"proxy.invalid\""))["result"].asBoolean());
  EXPECT_TRUE(LogShows("JSONRPC: a client changed network.httpproxyserver")) << Log();
  done = true;
  server.join();
  close(proxy);
  close(film);
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// Letting other systems in, or shutting them out again, moves the running
// TCP door at once: on the namespace's own outside address it answers only
// while they are let in, on loopback always.
TEST_F(RemoteDoorsOnDisplayTest, TheRemoteSwitchMovesTheRunningTcpDoor)
{
  const std::string outside = OutsideAddress();
  ASSERT_FALSE(outside.empty()) << "the test's network has no address but loopback";
  ASSERT_NO_FATAL_FAILURE(Configure(WebPassword));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(TcpAnswersOn("127.0.0.1"));
  EXPECT_FALSE(TcpAnswersOn(outside)) << outside;

  for (const bool open : {true, false})
  {
    SCOPED_TRACE(open ? "let in" : "shut out");
    const CVariant set = Post(Set("services.esallinterfaces", open ? "true" : "false"));
    EXPECT_TRUE(set["result"].asBoolean()) << apptest::Compact(set) << m_program->Stacks();
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return TcpAnswersOn(outside) == open && TcpAnswersOn("127.0.0.1"); }, 60s))
        << outside << Log();
  }
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// A browser's page can make a GET or a form's POST to the program without
// asking first: those only read. A write wants a POST of JSON.
TEST_F(RemoteDoorsOnDisplayTest, OnlyAPostOfJsonWrites)
{
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string mute = apptest::Request("Application.SetMute", R"({"mute":true})");
  const std::string muted = apptest::Request("Application.GetProperties",
                                             R"({"properties":["muted"]})");
  const struct
  {
    const char* what;
    std::vector<std::string> curl;
    std::string query;
    std::string body; // the answer, or what it holds
  } cases[] = {
      {"a GET of a write", {}, "?request=" + Query(mute), R"("code":-32099)"},
      {"JSONP of a write", {}, "?request=" + Query(mute) + "&jsonp=cb", R"("code":-32099)"},
      {"JSONP of a read",
       {},
       "?request=" + Query(muted) + "&jsonp=cb",
       R"(cb({"id":1,"jsonrpc":"2.0","result":{"muted":false}});)"},
      {"a POST with no type", {"-H", "Content-Type:", "-d", mute}, "", R"("code":-32099)"},
      {"a POST of JSON for JSONP",
       {"-H", "Content-Type: application/json", "-d", mute},
       "?jsonp=cb",
       R"("code":-32099)"},
  };
  for (const auto& c : cases)
  {
    const CReply reply = Http(c.curl, 0, c.query);
    EXPECT_EQ(200, reply.status) << c.what;
    EXPECT_NE(std::string::npos, reply.body.find(c.body)) << c.what << ": " << reply.body;
  }
  EXPECT_EQ(415, Http({"-d", mute}).status) << "a form's type";
  EXPECT_FALSE(Post(muted)["result"]["muted"].asBoolean());
  EXPECT_TRUE(Post(mute)["result"].asBoolean());
  EXPECT_TRUE(Post(muted)["result"]["muted"].asBoolean());
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// A page that opens a WebSocket must come from this machine, by its own
// name or address, on the server's port or the web interface's; a name
// rebound to this machine's address is another site, whatever Host says.
TEST_F(RemoteDoorsOnDisplayTest, AWebSocketPageMustBeTheProgramsOwn)
{
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string tcp = std::to_string(m_tcp);
  const std::string web = std::to_string(m_web);
  const struct
  {
    std::string host;
    std::string origin;
    const char* status;
  } cases[] = {
      {"rebound.example:" + tcp, "http://rebound.example:" + tcp, "HTTP/1.1 403"},
      {"rebound.example:" + tcp, "http://rebound.example:" + web, "HTTP/1.1 403"},
      {"127.0.0.1:" + tcp, "http://127.0.0.1.rebound.example:" + tcp, "HTTP/1.1 403"},
      {"rebound.example:" + tcp, "http://127.0.0.1:" + tcp, "HTTP/1.1 101"},
      {"127.0.0.1:" + tcp, "http://localhost:" + web, "HTTP/1.1 101"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.host + " " + c.origin);
    const std::string handshake = "GET /jsonrpc HTTP/1.1\r\nHost: " + c.host +
                                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                  "Sec-WebSocket-Version: 13\r\nOrigin: " +
                                  c.origin + "\r\n\r\n";
    std::string out;
    testsupport::RunToolForOutput(
        {"/usr/bin/python3",
         std::string(PEMTAR_SOURCE_DIR) + "/src/application/test/JsonRpcTcpClient.py", "raw", tcp,
         apptest::Hex(handshake)},
        out);
    EXPECT_EQ(c.status, apptest::Json(out).asString().substr(0, 12)) << out;
  }
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// The web server's port and switch, changed by a request that came through
// it: the request is answered, the server comes back on its new port or
// goes, the program answers on, and the stop signal still ends it.
TEST_F(RemoteDoorsOnDisplayTest, TheWebServerChangedThroughItselfAnswersAndFollows)
{
  ASSERT_NO_FATAL_FAILURE(Configure(WebPassword));
  ASSERT_NO_FATAL_FAILURE(Start());
  const int moved = testsupport::FreeLoopbackPort();
  const CVariant portSet = Post(Set("services.webserverport", std::to_string(moved)));
  EXPECT_TRUE(portSet["result"].asBoolean()) << apptest::Compact(portSet) << m_program->Stacks();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Post(apptest::Request("JSONRPC.Ping"), moved)["result"].asString() == "pong"; },
      60s))
      << Log() << m_program->Stacks();
  EXPECT_EQ(0, Http({"-d", apptest::Request("JSONRPC.Ping")}).status) << "the old port";

  const CVariant off = Post(Set("services.webserver", "false"), moved);
  EXPECT_TRUE(off["result"].asBoolean()) << apptest::Compact(off) << m_program->Stacks();
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Http({"-d", apptest::Request("JSONRPC.Ping")}, moved).status == 0;
      },
      60s))
      << Log();
  EXPECT_TRUE(LogShows("JSONRPC: a client changed services.webserver, which guards")) << Log();
  EXPECT_EQ("pong", Tcp(apptest::Request("JSONRPC.Ping"))["result"].asString())
      << m_program->Stacks();

  ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
  EXPECT_EQ(0, m_program->Wait(90s)) << Log() << m_program->Stacks();
}

// A profile switch takes the network services down and up while both doors
// answer requests that wait for the main thread, and the web server one
// whose body is still on its way: the program answers on, the doors come
// back for the new profile, and the stop signal still ends it.
TEST_F(RemoteDoorsOnDisplayTest, AProfileSwitchUnderWaitingRequestsAnswersOn)
{
  ASSERT_NO_FATAL_FAILURE(Configure(WebPassword));
  testsupport::WriteFile(
      UserData() / "profiles.xml",
      "<profiles><lastloaded>0</lastloaded><useloginscreen>false</useloginscreen>"
      "<profile><id>0</id><name>Master user</name><directory>special://masterprofile/"
      "</directory></profile>"
      "<profile><id>1</id><name>Kids</name><directory>profiles/kids/</directory></profile>"
      "</profiles>");
  // The kids have the same doors.
  fs::create_directories(UserData() / "profiles/kids");
  for (const char* file : {"advancedsettings.xml", "guisettings.xml"})
    fs::copy_file(UserData() / file, UserData() / "profiles/kids" / file);
  ASSERT_NO_FATAL_FAILURE(Start());

  const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(held, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(m_web));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, connect(held, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
  const std::string user = std::string("vrin:") + WebPassword;
  const std::string head = "POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                           Base64Codec::Encode(user.data(), static_cast<unsigned>(user.size())) +
                           "\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n{";
  ASSERT_EQ(static_cast<ssize_t>(head.size()), send(held, head.data(), head.size(), MSG_NOSIGNAL));
  ASSERT_TRUE(LogShows("webserver: request received for /jsonrpc", 1, 20s)) << Log();

  // The switch, and behind it a call that waits for the main thread, on one
  // TCP connection; then the same over HTTP while the switch goes on. Each
  // is answered, or cut when the switch outlasts its door's stop, but never
  // left hanging.
  const std::string current = apptest::Request("GUI.GetProperties",
                                               R"({"properties":["currentwindow"]})");
  std::thread tcp([&] {
    apptest::RunJsonRpcClient(
        "calls", m_tcp,
        {apptest::Request("Profiles.LoadProfile", R"({"profile":"Kids"})"), current},
        m_root.Path("switch.json"));
  });
  EXPECT_TRUE(LogShows("Signaling network services to stop", 1, 60s)) << Log();
  Http({"-H", "Content-Type: application/json", "-d", current, "--max-time", "120"});
  close(held);
  tcp.join();

  ASSERT_TRUE(
      LogShows("special://profile/ is mapped to: special://masterprofile/profiles/kids/", 1, 60s))
      << Log() << m_program->Stacks();
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Tcp(apptest::Request("Profiles.GetCurrentProfile"))["result"]["label"].asString() ==
               "Kids";
      },
      60s))
      << Log() << m_program->Stacks();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Post(apptest::Request("JSONRPC.Ping"))["result"].asString() == "pong"; }, 60s))
      << Log() << m_program->Stacks();

  ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
  EXPECT_EQ(0, m_program->Wait(90s)) << Log() << m_program->Stacks();
}

// The wake-up command is a text the program runs at the quit: no client
// sets it, over any door, with the web server's password or without; the
// user's own does run. The three switches that make a run due are the
// user's already.
TEST_F(RemoteDoorsOnDisplayTest, NoClientSetsTheCommandTheProgramRuns)
{
  const fs::path ran = m_root.Path("wakeup-ran");
  const std::string command = Set("pvrpowermanagement.setwakeupcmd",
                                  "\"touch " + ran.string() + " #\"");
  // Live TV on, over File TV with one channel.
  fs::create_directories(m_root / "tv");
  m_root.Write("tv/lineup.xml", "<lineup><channel id=\"c1\" name=\"One\" number=\"1\"/></lineup>");
  ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                       Command({"--test", m_root.Path("none.mkv")}),
                                       m_root.Path("tv")));
  ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  ASSERT_NO_FATAL_FAILURE(SetGroupSetting(UserData(), "pvrpowermanagement", "enabled", "true"));
  // The daily wake-up half a day away: within the back-end's idle time the
  // quit would ask first.
  const std::time_t later = std::time(nullptr) + 12 * 3600;
  std::tm local{};
  localtime_r(&later, &local);
  char wakeup[16];
  std::strftime(wakeup, sizeof(wakeup), "%H:%M:%S", &local);
  ASSERT_NO_FATAL_FAILURE(
      SetUserSettings(UserData(), {{"dailywakeup", "true"}, {"dailywakeuptime", wakeup}}));
  for (const std::string& password : {std::string(), std::string(WebPassword)})
  {
    SCOPED_TRACE(password.empty() ? "no password" : "the password");
    ASSERT_NO_FATAL_FAILURE(Configure(password));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(-32099, Post(command)["error"]["code"].asInteger());
    if (password.empty())
    {
      EXPECT_EQ(-32099, Tcp(command)["error"]["code"].asInteger());
      EXPECT_EQ(-32099, WebSocket(command)["error"]["code"].asInteger());
    }
    EXPECT_EQ(password.empty() ? 3u : 1u,
              CountOf(Log(), "refused pvrpowermanagement.setwakeupcmd, asked for by"))
        << Log();
    EXPECT_TRUE(LogShows("the program runs its text as a command; it changes only on the screen"))
        << Log();
    Key("ctrl+q");
    ASSERT_EQ(0, m_program->Wait(90s)) << Log();
    EXPECT_FALSE(fs::exists(ran));
  }
  // The user's own command runs at the quit.
  ASSERT_NO_FATAL_FAILURE(
      SetUserSettings(UserData(), {{"setwakeupcmd", "touch " + ran.string() + " #"}}));
  ASSERT_NO_FATAL_FAILURE(Start());
  Key("ctrl+q");
  ASSERT_EQ(0, m_program->Wait(90s)) << Log();
  EXPECT_TRUE(fs::exists(ran)) << Log();
}

// A client that proved nothing holds what a remote needs and changes only a
// remote's own settings; one with the web server's password may do what
// the user at the screen may, but for the settings the definitions keep for
// the screen (the command, the locks). Every shipped setting is asked for
// its own value, so nothing moves.
TEST_F(RemoteDoorsOnDisplayTest, EachDoorHoldsWhatItsProofGrants)
{
  // An add-on of the user's for the add-ons' state.
  const fs::path addon = m_root / "home/.local/share/Mivo/addons/script.grant";
  fs::create_directories(addon);
  testsupport::WriteFile(addon / "addon.xml",
                         "<addon id=\"script.grant\" version=\"1.0.0\" name=\"Grant\" "
                         "provider-name=\"Tester\"><extension point=\"vrin.python.script\" "
                         "library=\"main.py\"/><extension point=\"vrin.addon.metadata\">"
                         "<platform>all</platform><summary>S</summary></extension></addon>");
  testsupport::WriteFile(addon / "main.py", "");
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string permission = apptest::Request("JSONRPC.Permission");
  const std::set<std::string> remote = {"ReadData",     "ControlPlayback", "ControlNotify",
                                        "UpdateData",   "Navigate",        "ControlGUI",
                                        "ExecuteAddon", "ControlPVR"};
  const auto held = [](const CVariant& reply) {
    std::set<std::string> names;
    for (auto it = reply["result"].memberBegin(); it != reply["result"].memberEnd(); ++it)
      if (it->second.asBoolean())
        names.insert(it->first);
    return names;
  };
  EXPECT_EQ(remote, held(Tcp(permission)));
  EXPECT_EQ(remote, held(WebSocket(permission)));
  EXPECT_EQ(remote, held(Post(permission)));
  for (const std::string& request :
       {apptest::Request("Addons.SetAddonEnabled", R"({"addonid":"script.grant","enabled":false})"),
        apptest::Request("VideoLibrary.Export", R"({"options":{"path":"/tmp/"}})"),
        apptest::Request("System.Reboot"), apptest::Request("Application.Quit"),
        apptest::Request("Textures.RemoveTexture", R"({"textureid":1})")})
  {
    EXPECT_EQ(-32099, Tcp(request)["error"]["code"].asInteger()) << request;
    EXPECT_EQ(-32099, Post(request)["error"]["code"].asInteger()) << request;
  }
  EXPECT_TRUE(LogShows("JSONRPC: Addons.SetAddonEnabled - refused, asked for by a JSON-RPC "
                       "client over TCP"))
      << Log();
  EXPECT_EQ(1u, CountOf(Log(), "JSONRPC: Application.Quit - refused, asked for by a JSON-RPC "
                               "client over HTTP"))
      << Log();
  Key("ctrl+q");
  ASSERT_EQ(0, m_program->Wait(90s)) << Log();

  ASSERT_NO_FATAL_FAILURE(Configure(WebPassword));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(13u, held(Post(permission)).size());
  EXPECT_EQ(remote, held(Tcp(permission)));
  // The sweep: the request of each setting that has a value a client sees.
  const CVariant all = Post(apptest::Request("Settings.GetSettings", R"({"level":"expert"})"));
  std::vector<std::string> ids;
  std::vector<std::string> requests;
  for (auto it = all["result"]["settings"].arrayBegin(); it != all["result"]["settings"].arrayEnd();
       ++it)
  {
    const CVariant& setting = *it;
    if (setting["type"].asString() == "action" || setting["control"]["hidden"].asBoolean() ||
        setting["control"]["format"].asString() == "md5")
      continue;
    ids.push_back(setting["id"].asString());
    requests.push_back(Set(ids.back(), apptest::Compact(setting["value"])));
  }
  ASSERT_GT(ids.size(), 200u);
  const std::set<std::string> remoteSettings = {"services.esinitialdelay",
                                                "services.escontinuousdelay"};
  const std::set<std::string> onScreen = {"pvrpowermanagement.setwakeupcmd",
                                          "masterlock.startuplock", "masterlock.maxretries",
                                          "pvrparental.enabled", "pvrparental.duration"};
  const CVariant overTcp = apptest::RunJsonRpcClient("calls", m_tcp, requests,
                                                     m_root.Path("sweep.json"));
  size_t changed = 0;
  for (size_t i = 0; i < ids.size(); ++i)
  {
    SCOPED_TRACE(ids[i]);
    const CVariant tcp = apptest::Json(overTcp[static_cast<unsigned>(i)].asString());
    if (remoteSettings.count(ids[i]) != 0)
    {
      EXPECT_TRUE(tcp["result"].asBoolean()) << apptest::Compact(tcp);
      ++changed;
    }
    else
      EXPECT_EQ(-32099, tcp["error"]["code"].asInteger()) << apptest::Compact(tcp);
    const CVariant http = Post(requests[i]);
    if (onScreen.count(ids[i]) != 0)
      EXPECT_EQ(-32099, http["error"]["code"].asInteger()) << apptest::Compact(http);
    else
      EXPECT_TRUE(http["result"].asBoolean()) << apptest::Compact(http);
  }
  EXPECT_EQ(remoteSettings.size(), changed);
  for (const std::string& id : onScreen)
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;

  // An add-on setting takes only an add-on of its own kind, whoever asks.
  const std::string weather = Set("weather.addon", "\"pvr.pemtar.filetv\"");
  EXPECT_EQ(-32099, Tcp(weather)["error"]["code"].asInteger());
  const CVariant wrongKind = Post(weather);
  EXPECT_EQ(-32602, wrongKind["error"]["code"].asInteger()) << apptest::Compact(wrongKind);
  EXPECT_NE(std::string::npos, apptest::Compact(wrongKind).find("an installed add-on of its kind"));
  EXPECT_NE("pvr.pemtar.filetv",
            Post(apptest::Request("Settings.GetSettingValue",
                                  R"({"setting":"weather.addon"})"))["result"]["value"]
                .asString());
  // With the password the add-ons' state changes.
  for (const char* enabled : {"false", "true"})
  {
    const CVariant reply = Post(
        apptest::Request("Addons.SetAddonEnabled",
                         std::string(R"({"addonid":"script.grant","enabled":)") + enabled + "}"));
    EXPECT_EQ("OK", reply["result"].asString()) << apptest::Compact(reply);
  }
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}
