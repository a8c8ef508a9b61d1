// The running program's JSON-RPC port (TCP and WebSocket) with its web
// server on: python3 socket and WebSocket clients, notifications posted over
// HTTP, a film started, the quit; other machines let in and announced on a
// private zeroconf link; a browser's page of the web interface and of
// another port.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ZeroconfLink.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace playbacktest;
using apptest::Compact;
using apptest::Hex;
using apptest::Json;

namespace
{

const std::string Scripts = std::string(PEMTAR_SOURCE_DIR) + "/src/application/test/";
const std::string Ping = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})";

// The calls have a fixed order: SetUp picks the ports and gets a settings file written, Configure
// edits that file, and Start launches the process and waits until it listens. Nothing here writes
// settings once the program runs, so Configure has to come before Start.
class JsonRpcTcpOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that function, so it has to
    // be tested here or the rest would run on a half-built fixture.
    if (IsSkipped() || HasFatalFailure())
      return;
    std::string check;
    if (testsupport::RunToolForOutput({"/usr/bin/python3", "-c", "import websocket, websockets"},
                                      check, true) != 0)
      GTEST_SKIP() << "needs python3-websocket and python3-websockets";
    // Configure edits guisettings.xml and doesn't create it, so one short run of the program has
    // to leave that file behind first.
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    m_httpPort = testsupport::FreeLoopbackPort();
    m_port = testsupport::FreeLoopbackPort();
    // The TCP port goes in through this second file, while the web server's port is among the
    // values Configure writes.
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><jsonrpc><tcpport>" + std::to_string(m_port) +
                               "</tcpport></jsonrpc></advancedsettings>");
  }

  // The settings file from the first start with the web server on and the
  // values given.
  void Configure(const std::vector<std::pair<std::string, std::string>>& values = {})
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    std::vector<std::pair<std::string, std::string>> all = {
        {"webserver", "true"},
        {"webserverport", std::to_string(m_httpPort)},
        {"webserverpassword", ""},
        {"esenabled", "true"}};
    // The caller's values are applied after the defaults, so a name given in both ends up with the
    // caller's value.
    all.insert(all.end(), values.begin(), values.end());
    for (const auto& [name, value] : all)
    {
      // The blank or the closing bracket after the name keeps "webserver" from matching
      // "webserverport". The opening tag may carry attributes or not; the search that fails gives
      // npos, the largest size_t, so the smaller of the two is the one that was found.
      const size_t from = settings.find("<" + name + " ");
      const size_t plain = settings.find("<" + name + ">");
      const size_t at = std::min(from, plain);
      // If neither form was found, the search starts at npos and gives npos again, so a missing
      // setting fails the assertion below. That assertion only leaves Configure, which is why the
      // tests wrap the call in ASSERT_NO_FATAL_FAILURE.
      const size_t end = settings.find("</" + name + ">", at);
      ASSERT_NE(std::string::npos, end) << name;
      // The range runs from the opening tag up to the closing tag, which stays. The old value and
      // any attributes of the opening tag are dropped together.
      settings.replace(at, end - at, "<" + name + ">" + value);
    }
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  void Start(const std::vector<std::string>& environment = {})
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    // The extra environment entries go in behind the first two words of the command, so this line
    // depends on how Command begins its list.
    command.insert(command.begin() + 2, environment.begin(), environment.end());
    m_program.emplace(command);
    ASSERT_TRUE(m_program->Started());
    // A started process is not yet a serving one. The two log lines and then the port itself are
    // awaited, so a test may connect as soon as Start returns.
    ASSERT_TRUE(LogShows("JSONRPC Server: Successfully initialized", 1, 60s)) << Log();
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port));
  }

  // A mode of one of the python3 clients against the program's port.
  std::string Run(const std::string& script, const std::vector<std::string>& args) const
  {
    // The scripts take the mode first and the port second, so the port is put in behind args[0]:
    // {"raw", "7b7d"} becomes "raw", the port, "7b7d". An empty list throws at at(0).
    std::vector<std::string> command = {"/usr/bin/python3", Scripts + script, args.at(0),
                                        std::to_string(m_port)};
    command.insert(command.end(), args.begin() + 1, args.end());
    std::string out;
    // A failed script doesn't end the test here; its output is still returned and goes on to the
    // caller's comparisons.
    EXPECT_EQ(0, testsupport::RunToolForOutput(command, out)) << out;
    return out;
  }

  std::string Sockets() const
  {
    // The ss options leave out the header line and keep only listening TCP sockets with numeric
    // addresses. With nothing on the port the text is therefore empty, which is what the zeroconf
    // test waits for after the stop.
    std::string out;
    testsupport::RunToolForOutput({"ss", "-Hltn", "sport", "=", ":" + std::to_string(m_port)}, out,
                                  true);
    return out;
  }

  // A request posted to the web server; its answer.
  CVariant Post(const std::string& body) const
  {
    std::string out;
    testsupport::RunToolForOutput({"curl", "-s", "--max-time", "30", "-H",
                                   "Content-Type: application/json", "-d", body,
                                   "http://127.0.0.1:" + std::to_string(m_httpPort) + "/jsonrpc"},
                                  out, true);
    return Json(out);
  }

  // Empty until Start, because the settings must be on disk before the process is created.
  std::optional<CRunning> m_program;
  int m_httpPort = 0;
  int m_port = 0;
};

} // namespace

// Plain texts cut from the stream, WebSocket clients of both libraries, and
// upgrade requests written by hand, all against the program's own port.
TEST_F(JsonRpcTcpOnDisplayTest, PlainAndWebSocketClientsAreServed)
{
  ASSERT_NO_FATAL_FAILURE(Configure());
  ASSERT_NO_FATAL_FAILURE(Start());

  const std::string ping2 = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":2})";
  // The comparisons are between texts and not parsed values, so the order of the keys matters: id,
  // jsonrpc, result.
  const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":"pong"})";
  const std::string pong2 = R"({"id":2,"jsonrpc":"2.0","result":"pong"})";
  const struct
  {
    const char* what;
    std::vector<std::string> chunks;
    // The array of all texts the client got back, as one compact JSON text. A batch is answered by
    // a single text that is itself an array, hence the double brackets, while two separate
    // requests give two elements. The brace inside the string ends the cut text too early: one
    // parse error with a null id comes back and nothing for the remaining bytes.
    std::string answers;
  } plain[] = {
      {"one request", {Ping}, "[" + pong + "]"},
      {"two in one segment", {Ping + ping2}, "[" + pong + "," + pong2 + "]"},
      {"split over two sends", {Ping.substr(0, 20), Ping.substr(20)}, "[" + pong + "]"},
      {"bytes before the text", {"\r\nhello " + Ping}, "[" + pong + "]"},
      {"a batch", {"[" + Ping + "," + ping2 + "]"}, "[[" + pong + "," + pong2 + "]]"},
      {"unbalanced brace in a string",
       {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":"}"})"},
       R"([{"error":{"code":-32700,"message":"Parse error."},"id":null,"jsonrpc":"2.0"}])"},
      {"a notification", {R"({"jsonrpc":"2.0","method":"JSONRPC.Ping"})"}, "[]"},
  };
  for (const auto& c : plain)
  {
    SCOPED_TRACE(c.what);
    // Chunks travel as hex, so line ends, quotes and binary bytes pass through the command line
    // unchanged.
    std::vector<std::string> args = {"plain"};
    for (const std::string& chunk : c.chunks)
      args.push_back(Hex(chunk));
    // Announcements of the running program may come between.
    CVariant answers(CVariant::VariantTypeArray);
    // An answer carries "result" or "error" and a notification carries "method", so that member is
    // enough to sort the announcements out. The failure message prints the unfiltered list.
    const CVariant got = Json(Run("JsonRpcTcpClient.py", args));
    for (unsigned i = 0; i < got.size(); ++i)
      if (!got[i].isMember("method"))
        answers.push_back(got[i]);
    EXPECT_EQ(Compact(answers), c.answers) << Compact(got);
  }

  const CVariant ws = Json(Run("JsonRpcTcpClient.py", {"ws"}));
  EXPECT_EQ(ws["subprotocol"].asString(), "org.pemtar.jsonrpc") << Compact(ws);
  EXPECT_EQ(Compact(ws["answer"]), pong);
  // The pairs start with the WebSocket opcode: 10 is a pong, which must return the ping's payload,
  // and 8 is a close, here with status 1000 for a normal closure.
  EXPECT_EQ(Compact(ws["pong"]), R"([10,"xyz"])");
  EXPECT_EQ(Compact(ws["close"]), "[8,1000]");
  // 200 KB each way, the answer in the 64-bit length form, read by a client
  // that checks the framing.
  const CVariant big = Json(Run("JsonRpcTcpClient.py", {"big"}));
  // The size is that of the whole text, envelope included. A frame needs the 64-bit length form
  // once its payload is over 65535 bytes.
  EXPECT_GT(big["size"].asInteger(), 200000) << Compact(big);
  EXPECT_EQ(big["method"].asString(), "Other.data");
  EXPECT_EQ(Compact(big["answer"]), R"({"id":1,"jsonrpc":"2.0","result":"OK"})");

  const std::string key = "x3JJHMbDL1EzLkh9GBhXDw==";
  std::string accept;
  // The expected accept value is worked out by Python and not by the program's own code: the
  // base64 of the SHA-1 of the key followed by the fixed GUID of the WebSocket protocol.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"/usr/bin/python3", "-c",
                    "import base64,hashlib;print(base64.b64encode(hashlib.sha1(b'" + key +
                        "258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest()).decode(),end='')"},
                   accept));
  // Each header in extra must bring its own line end, because the last "\r\n" here is the blank
  // line that closes the request. An empty withKey means the usual key.
  const auto upgrade = [&](const std::string& version, const std::string& extra,
                           const std::string& withKey = "") {
    return "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
           (withKey.empty() ? key : withKey) + "\r\nSec-WebSocket-Version: " + version + "\r\n" +
           extra + "\r\n";
  };
  // Version 8 as its draft writes it: a masked text frame after the upgrade.
  const std::string mask = "\x11\x22\x33\x44";
  // The first byte marks a final text frame. The second holds the mask bit and the length, which
  // fits there only up to 125: Ping has 48 bytes, so it is 0x80 | 48 = 0xB0. A longer request
  // would need an extended length field.
  std::string frame = "\x81" + std::string(1, static_cast<char>(0x80 | Ping.size())) + mask;
  // Each payload byte is XORed with the mask byte at its index modulo 4. The opening brace, 0x7B,
  // goes out as 0x7B ^ 0x11 = 0x6A.
  for (size_t i = 0; i < Ping.size(); ++i)
    frame += static_cast<char>(Ping[i] ^ mask[i % 4]);
  const struct
  {
    const char* what;
    std::vector<std::string> chunks;
    // Texts that must occur somewhere in all the bytes received; their order isn't checked. A
    // refused version is answered with 426 and the versions on offer, and the same connection then
    // still serves plain JSON, so the pong is expected as well.
    std::vector<std::string> present;
    // Texts that must not occur anywhere. Version 8 is sent without a subprotocol, so none may be
    // named in the reply.
    std::vector<std::string> absent;
  } handshakes[] = {
      {"version 8",
       {upgrade("8", ""), frame},
       {"HTTP/1.1 101", "Sec-WebSocket-Accept: " + accept, pong},
       {"Sec-WebSocket-Protocol"}},
      {"version 7 stays plain",
       {upgrade("7", ""), Ping},
       {"HTTP/1.1 426", "Sec-WebSocket-Version: 8, 13", pong},
       {"101"}},
      {"a 23-character key", {upgrade("13", "", key.substr(1))}, {}, {"101"}},
      {"several subprotocols",
       {upgrade("13", "Sec-WebSocket-Protocol: chat , org.pemtar.jsonrpc ,x\r\n")},
       {"HTTP/1.1 101", "Sec-WebSocket-Protocol: org.pemtar.jsonrpc\r\n"},
       {}},
      {"another origin",
       {upgrade("13", "Origin: http://127.0.0.1:" + std::to_string(m_port + 1) + "\r\n")},
       {"HTTP/1.1 403"},
       {"101"}},
      {"the web interface's origin",
       {upgrade("13", "Origin: http://127.0.0.1:" + std::to_string(m_httpPort) + "\r\n")},
       {"HTTP/1.1 101"},
       {}},
      {"longer than a receive",
       {upgrade("13", "X-Padding: " + std::string(1100, 'p') + "\r\n")},
       {"HTTP/1.1 101"},
       {}},
  };
  for (const auto& c : handshakes)
  {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"raw"};
    for (const std::string& chunk : c.chunks)
      args.push_back(Hex(chunk));
    // The script prints what it received as one JSON string, so it is parsed first to get the raw
    // text with its line ends back.
    const std::string out = Json(Run("JsonRpcTcpClient.py", args)).asString();
    for (const std::string& text : c.present)
      EXPECT_NE(out.find(text), std::string::npos) << Hex(text) << "\n" << out;
    for (const std::string& text : c.absent)
      EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
  }
  // The case with the 23-character key expects no text in the reply, so the log is what shows why
  // there was no upgrade.
  EXPECT_TRUE(LogShows("WebSocket [RFC6455]: invalid \"Sec-WebSocket-Key\" received")) << Log();
}

// A NotifyAll posted over HTTP and a film started over HTTP reach the plain
// and the WebSocket client, not the one with every flag off; the quit
// reaches a WebSocket client before its close.
TEST_F(JsonRpcTcpOnDisplayTest, NotificationsReachTheClientsThatWantThem)
{
  const std::string film = ColourFilm("film.mkv", {"red"}, 6);
  ASSERT_NO_FATAL_FAILURE(Configure());
  ASSERT_NO_FATAL_FAILURE(Start());

  const CVariant out = Json(
      Run("JsonRpcTcpPeers.py", {"notified", std::to_string(m_httpPort), film}));
  EXPECT_EQ(Compact(out["notify"]), R"({"id":1,"jsonrpc":"2.0","result":"OK"})") << Compact(out);
  // The whole list is compared, so a second copy or any other notification in it would fail. For
  // the film only one method is looked for, as its playback may announce more.
  const std::string hello =
      R"([{"jsonrpc":"2.0","method":"Other.hello","params":{"data":{"n":1},"sender":"http"}}])";
  EXPECT_EQ(Compact(out["hello"]["plain"]), hello) << Compact(out);
  EXPECT_EQ(Compact(out["hello"]["ws"]), hello) << Compact(out);
  EXPECT_EQ(Compact(out["opened"]["result"]), R"("OK")") << Compact(out);
  for (const char* client : {"plain", "ws"})
    EXPECT_NE(Compact(out["heard"][client]).find("\"Player.OnPlay\""), std::string::npos)
        << client << " " << Compact(out["heard"]);
  EXPECT_EQ(Compact(out["heard"]["silent"]), "[]");

  std::string heard;
  // A file that appears once the client is connected, so the signal isn't sent before there is
  // anyone to hear the quit.
  const std::string ready = m_root.Path("held");
  // The tool call blocks until the script ends, so it needs its own thread while this one stops
  // the program. That thread writes heard, which may be read only after the join.
  std::thread client([&] {
    testsupport::RunToolForOutput({"/usr/bin/python3", Scripts + "JsonRpcTcpPeers.py", "wshold",
                                   std::to_string(m_port), "60", ready},
                                  heard);
  });
  const bool held = testsupport::Eventually([&] { return fs::exists(ready); }, 30s);
  // The join has to come before the assertion: ASSERT_TRUE returns from the test, and destroying a
  // thread that is still joinable ends the whole process. It also makes heard readable for the
  // message.
  if (!held)
    client.join();
  ASSERT_TRUE(held) << heard;
  ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
  client.join();
  // No exit code within the time counts as -1 and so fails like a wrong one.
  EXPECT_EQ(0, m_program->Wait(60s).value_or(-1)) << Log();
  const CVariant got = Json(heard);
  EXPECT_NE(Compact(got["texts"]).find("\"System.OnQuit\""), std::string::npos) << heard;
  EXPECT_EQ(got["close"].asInteger(), 1000) << heard;
}

// With other machines let in the socket is on the any-address, TCP serves
// without a Bluetooth stack, and zeroconf announces the port until the
// program stops.
TEST_F(JsonRpcTcpOnDisplayTest, OtherMachinesAndTheZeroconfRecord)
{
  testsupport::CZeroconfLink link;
  if (!link.Running())
    GTEST_SKIP() << link.Error();
  ASSERT_NO_FATAL_FAILURE(Configure({{"esallinterfaces", "true"}, {"zeroconf", "true"}}));
  // The program gets the bus address from this process's environment. The variable has to be set
  // at this point, since a null pointer can't be appended to a string.
  ASSERT_NO_FATAL_FAILURE(
      Start({std::string("DBUS_SYSTEM_BUS_ADDRESS=") + std::getenv("DBUS_SYSTEM_BUS_ADDRESS")}));

  const std::string port = std::to_string(m_port);
  const std::string sockets = Sockets();
  EXPECT_TRUE(sockets.find("*:" + port) != std::string::npos ||
              sockets.find("0.0.0.0:" + port) != std::string::npos)
      << sockets;
  EXPECT_EQ(sockets.find("127.0.0.1:" + port), std::string::npos) << sockets;
  // The test tries to open the same kind of socket itself. Only where the system refuses it must
  // the log tell of the missing Bluetooth socket; where it is granted, nothing is checked about
  // it. TCP has to answer in both cases.
  const int probe = socket(31, SOCK_STREAM, 3);
  if (probe < 0)
  {
    EXPECT_NE(Log().find("INFO: JSONRPC Server: Unable to get bluetooth socket"), std::string::npos)
        << Log();
  }
  else
  {
    close(probe);
  }
  const CVariant answered = apptest::RunJsonRpcClient("calls", m_port, {Ping},
                                                      m_root / "calls.json");
  EXPECT_EQ(Compact(Json(answered[0].asString())), R"({"id":1,"jsonrpc":"2.0","result":"pong"})");

  const auto announced = [&] {
    const std::string browse = link.Browse("_vrin-jsonrpc._tcp");
    // Lines starting with "=;" are the entries looked at. From the second one on, at points to the
    // line break before the entry, so the end is searched from at + 1 or the line would come out
    // empty.
    for (size_t at = browse.find("=;"); at != std::string::npos; at = browse.find("\n=;", at + 1))
    {
      const std::string line = browse.substr(at, browse.find('\n', at + 1) - at);
      // The semicolons on both sides make the port a whole field, so 8080 doesn't match an entry
      // for 18080.
      if (line.find(";_vrin-jsonrpc._tcp;") != std::string::npos &&
          line.find(";" + port + ";") != std::string::npos)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(testsupport::Eventually(announced, 30s)) << link.Browse("_vrin-jsonrpc._tcp");
  EXPECT_NE(
      Log().find("ZeroconfMDNS: identifier: servers.jsonrpc-tcp type: _vrin-jsonrpc._tcp name:"),
      std::string::npos)
      << Log();

  ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
  EXPECT_EQ(0, m_program->Wait(60s).value_or(-1)) << Log();
  // The same check is now polled for the opposite result, because the record may go a while after
  // the process does.
  EXPECT_TRUE(testsupport::Eventually([&] { return !announced(); }, 30s))
      << link.Browse("_vrin-jsonrpc._tcp");
  EXPECT_TRUE(testsupport::Eventually([&] { return Sockets().empty(); }, 30s)) << Sockets();
  EXPECT_NE(Log().find("ZeroconfMDNS: Removed service servers.jsonrpc-tcp"), std::string::npos);
}

// A browser's page of the program's web interface opens a WebSocket to the
// port and shows the notification it hears; the same page from another
// port is refused.
TEST_F(JsonRpcTcpOnDisplayTest, ABrowserPageOfTheWebInterfaceHearsNotifications)
{
  if (!testsupport::HaveTool("chromium"))
    GTEST_SKIP() << "chromium is not installed";
  const fs::path page = fs::path(PEMTAR_TEST_DATA) / "webinterface.wstest";
  // The second web server hands out this same directory, so the two pages differ in their origin
  // and not in their content.
  fs::create_directory_symlink(page, m_root / "install/addons/webinterface.wstest");
  ASSERT_NO_FATAL_FAILURE(Configure());
  ASSERT_NO_FATAL_FAILURE(Start());
  const int otherPort = testsupport::FreeLoopbackPort();
  CRunning other({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                  page.string(), std::to_string(otherPort)});
  // The server needs a moment to bind its port. With -f curl also fails on an HTTP error, so
  // success means the page is really served.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return testsupport::RunTool({"curl", "-sf", "-o", "/dev/null",
                                     "http://127.0.0.1:" + std::to_string(otherPort) + "/"},
                                    "", "", true) == 0;
      },
      20s));

  // Loads the page from one web server and gives back its final DOM and the number of green pixels
  // in a screenshot. The page learns the JSON-RPC port from its query string, so both origins aim
  // at the same socket.
  const auto browse = [&](int webPort, const std::string& name) {
    // Each call has a profile of its own, so nothing the browser stores for one page reaches the
    // other.
    const std::string profile = m_root.Path("chromium-" + name);
    fs::create_directory(profile);
    const std::string url = "http://127.0.0.1:" + std::to_string(webPort) +
                            (webPort == m_httpPort ? "/addons/webinterface.wstest/" : "/") +
                            "?port=" + std::to_string(m_port);
    std::vector<std::string> args = {"chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + profile,
                                     "--window-size=640,240",
                                     "--virtual-time-budget=10000"};
    // Chromium doesn't start as root with its sandbox on.
    if (geteuid() == 0)
      args.push_back("--no-sandbox");
    const std::string dom = m_root.Path(name + ".html");
    const std::string shot = m_root.Path(name + ".png");
    const auto load = [&](const std::string& what) {
      std::vector<std::string> run = args;
      run.push_back(what);
      run.push_back(url);
      // The DOM is printed to standard output, which therefore goes to the file; the screenshot
      // option writes its own file.
      EXPECT_EQ(0, testsupport::RunTool(run, "", what == "--dump-dom" ? dom : "", true,
                                        std::chrono::seconds(120)));
    };
    // The browser's virtual time may run out before a loaded machine has
    // answered the socket: the page is loaded again until it has settled.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
      load("--dump-dom");
      const std::string page = ReadFile(dom);
      // Both texts are states on the way. If the page is still in one after ten loads the loop
      // just ends, and the caller's check of the DOM fails.
      if (page.find(">waiting<") == std::string::npos && page.find(">open<") == std::string::npos)
        break;
    }
    std::string green;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
      // The screenshot is a new load of the page and may again come too early. A picture without
      // green is therefore retaken, but only for the program's own page, since the other one is
      // expected to have none.
      load("--screenshot=" + shot);
      green.clear();
      // Everything not close to pure green is painted black and the green white, so the mean
      // brightness is the share of green pixels. In a 640 by 240 picture of 153600 pixels a mean
      // of 0.01 gives 1536. Empty output counts as 0.
      testsupport::RunToolForOutput({"convert", shot, "-alpha", "off", "-fuzz", "10%", "-fill",
                                     "black", "+opaque", "#00ff00", "-fill", "white", "-opaque",
                                     "#00ff00", "-format", "%[fx:round(mean*w*h)]", "info:"},
                                    green, true);
      if (webPort != m_httpPort || std::atoi(green.c_str()) > 0)
        break;
    }
    return std::make_pair(ReadFile(dom), std::atoi(green.c_str()));
  };

  const auto [ours, oursGreen] = browse(m_httpPort, "ours");
  EXPECT_NE(ours.find(">Other.fromthepage hello</p>"), std::string::npos) << ours;
  // The threshold asks for an area of green, not a few stray pixels.
  EXPECT_GT(oursGreen, 1000);
  const auto [theirs, theirsGreen] = browse(otherPort, "theirs");
  EXPECT_NE(theirs.find("<p id=\"state\">refused</p>"), std::string::npos) << theirs;
  EXPECT_EQ(theirsGreen, 0);
  // The log line shows that the server turned this origin down, and that the page didn't merely
  // fail to connect.
  EXPECT_TRUE(LogShows("WebSocket [RFC6455]: refused the origin \"http://127.0.0.1:" +
                       std::to_string(otherPort) + "\""))
      << Log();
}
