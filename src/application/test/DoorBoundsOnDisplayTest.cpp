// The built program's doors against clients that take more than their
// share: web pages posting to the TCP door, phone apps that asked once and
// stay open, batches of the largest answers, and slow connections to the
// web server. Every other client keeps being served, and the program stays
// within a fixed size.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/TcpPing.h"
#include "network/web/HTTPJsonRpcHandler.h"
#include "network/web/WebServer.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/SilentConnections.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace playbacktest;

namespace
{

using apptest::Pongs;

// The program's resident memory in KB, and its threads.
long ResidentKb(pid_t pid)
{
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  return 0;
}

long Threads(pid_t pid)
{
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  return std::distance(fs::directory_iterator(tasks), fs::directory_iterator());
}

bool SendAll(int fd, const std::string& text)
{
  return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// What arrives until the peer closes or the text is seen (within 60 s).
std::string ReadUntil(int fd, const std::string& text = {})
{
  const timeval limit{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  std::string heard;
  char buffer[65536];
  while (text.empty() || heard.find(text) == std::string::npos)
  {
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0)
      break;
    heard.append(buffer, static_cast<size_t>(got));
  }
  return heard;
}

// A batch of `count` introspections with ids 0 to count - 1.
std::string Introspections(size_t count)
{
  std::string batch = "[";
  for (size_t i = 0; i < count; ++i)
    batch += (i ? "," : "") +
             std::string(R"({"jsonrpc":"2.0","method":"JSONRPC.Introspect","id":)") +
             std::to_string(i) + "}";
  return batch + "]";
}

// Every call of the batch has its answer or its error.
void ExpectEachAnswered(const CVariant& replies, size_t count, const std::string& door)
{
  ASSERT_TRUE(replies.isArray()) << door;
  ASSERT_EQ(count, replies.size()) << door;
  for (unsigned i = 0; i < count; ++i)
    ASSERT_TRUE(replies[i].isMember("result") || replies[i].isMember("error")) << door << " " << i;
}

class DoorBoundsOnDisplayTest : public PlaybackOnDisplayTest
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
    std::string check;
    if (testsupport::RunToolForOutput({"/usr/bin/python3", "-c", "import websocket"}, check,
                                      true) != 0)
      GTEST_SKIP() << "needs python3-websocket";
    testsupport::AllowManyDescriptors();
    // The first start writes the user's settings file.
    ASSERT_EQ(
        0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
    m_tcp = testsupport::GiveJsonRpcAFreePort(UserData());
    m_web = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(
        UserData(), {{"webserver", "true"}, {"webserverport", std::to_string(m_web)}}));
    m_videos = m_root.Path("Videos");
    fs::create_directories(m_videos);
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><video><source><name>Videos</name><path pathversion=\"1\">" +
                               m_videos + "/</path></source></video></sources>");
  }

  // Up on Home with both doors open; the sanitizer's quarantine of freed
  // blocks, which the program does not have in its own build, left out of
  // its memory.
  void Start()
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    for (std::string& entry : command)
      if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
        entry += ":quarantine_size_mb=0";
    m_program.emplace(command);
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_tcp)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  void Stop()
  {
    ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
    EXPECT_EQ(0, m_program->Wait(90s)) << Log() << m_program->Stacks();
  }

  // curl on the web server: the status (0: no answer) and the body in out.
  int Http(const std::vector<std::string>& arguments, const std::string& path, std::string& out,
           int seconds = 30) const
  {
    const std::string body = m_root.Path("http-body");
    fs::remove(body);
    std::vector<std::string> command = {
        "curl", "-s", "-o", body, "-w", "%{http_code}", "--max-time", std::to_string(seconds)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back("http://127.0.0.1:" + std::to_string(m_web) + path);
    std::string status;
    testsupport::RunToolForOutput(command, status, true);
    out = fs::exists(body) ? ReadFile(body) : "";
    return std::atoi(status.c_str());
  }

  // A JSON-RPC text posted as the phone's page posts it.
  CVariant Post(const std::string& request, int seconds = 30) const
  {
    const std::string file = m_root.Path("http-request.json");
    testsupport::WriteFile(file, request);
    std::string body;
    Http({"-H", "Content-Type: application/json", "--data-binary", "@" + file}, "/jsonrpc", body,
         seconds);
    return apptest::Json(body);
  }

  CVariant Tcp(const std::string& request)
  {
    const CVariant replies = apptest::RunJsonRpcClient("calls", m_tcp, {request},
                                                       m_root.Path("tcp.json"));
    return apptest::Json(replies[0u].asString());
  }

  std::string WebSocketPing()
  {
    const CVariant page = apptest::RunJsonRpcClient(
        "wscalls", m_tcp, {apptest::Request("JSONRPC.Ping")}, m_root.Path("ws.json"));
    return apptest::Json(page["replies"][0u].asString())["result"].asString();
  }

  int m_tcp = 0;
  int m_web = 0;
  std::string m_videos;
  std::optional<CRunning> m_program;
};

// A WebSocket the test holds open, listening for notifications.
int OpenListener(int port)
{
  const int fd = testsupport::ConnectFrom("127.0.0.50", "127.0.0.1", port);
  if (fd < 0 || !SendAll(fd, "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n\r\n"))
    return -1;
  return ReadUntil(fd, "\r\n\r\n").rfind("HTTP/1.1 101", 0) == 0 ? fd : -1;
}

} // namespace

// A page's POST to the TCP door, however its header comes, is answered 400
// and closed, and the call in its body does not run; a plain client and a
// WebSocket page are served as before.
TEST_F(DoorBoundsOnDisplayTest, AnHttpRequestToTheTcpDoorIsNeverACall)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto volume = [&] {
    return Tcp(apptest::Request("Application.GetProperties",
                                R"({"properties":["volume"]})"))["result"]["volume"]
        .asInteger();
  };
  const int64_t before = volume();
  const std::string call = apptest::Request(
      "Application.SetVolume", R"({"volume":)" + std::to_string(before == 37 ? 38 : 37) + "}");
  const std::string host = "Host: 127.0.0.1:" + std::to_string(m_tcp) + "\r\n";
  const std::string header = "Content-Type: text/plain;charset=UTF-8\r\nOrigin: "
                             "http://evil.example:8000\r\nContent-Length: " +
                             std::to_string(call.size()) + "\r\n\r\n";
  const std::string longUrl = "POST /?" + std::string(1500, 'a') + " HTTP/1.1\r\n" + host + header;
  const std::string shortUrl = "POST / HTTP/1.1\r\n" + host + header;
  const struct
  {
    const char* name;
    std::vector<std::string> writes;
  } cases[] = {
      {"one write", {longUrl + call}},
      {"two writes", {longUrl, call}},
      {"a short URL", {shortUrl, call}},
  };
  for (const auto& c : cases)
  {
    const int fd = testsupport::ConnectFrom("127.0.0.1", "127.0.0.1", m_tcp);
    ASSERT_GE(fd, 0) << c.name;
    for (const std::string& write : c.writes)
    {
      ASSERT_TRUE(SendAll(fd, write)) << c.name;
      // Apart, as a browser sends a header and its body.
      std::this_thread::sleep_for(100ms);
    }
    const std::string answer = ReadUntil(fd);
    EXPECT_EQ(0u, answer.rfind("HTTP/1.1 400", 0)) << c.name << ": " << answer.substr(0, 200);
    EXPECT_TRUE(testsupport::Closed(fd)) << c.name;
    close(fd);
  }
  EXPECT_EQ(before, volume()) << Log();
  EXPECT_EQ("pong", WebSocketPing()) << Log();
  Stop();
}

// Ten addresses with 16 connections each that asked once and went silent,
// as phone apps left open do: a newcomer from any address, a WebSocket
// page and the phone's page are answered, and a listener stays.
TEST_F(DoorBoundsOnDisplayTest, ClientsThatAskedOnceLockNobodyOut)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  const int listener = OpenListener(m_tcp);
  ASSERT_GE(listener, 0) << Log();

  std::vector<int> asked;
  size_t answered = 0;
  for (int host = 10; host < 20; ++host)
    for (int i = 0; i < 16; ++i)
    {
      asked.push_back(
          testsupport::ConnectFrom("127.0.0." + std::to_string(host), "127.0.0.1", m_tcp));
      answered += asked.back() >= 0 && Pongs(asked.back()) ? 1 : 0;
    }
  const size_t open = testsupport::StillOpen(asked);
  std::printf("160 clients that asked once: %zu answered, %zu still open\n", answered, open);
  EXPECT_EQ(160u, answered) << Log();

  const auto timed = [](const char* who, const std::function<bool()>& ping) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ping()) << who;
    std::printf("%s answered in %lld ms\n", who,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
  };
  for (const char* from : {"127.0.0.1", "127.0.0.10", "127.0.0.99"})
  {
    asked.push_back(testsupport::ConnectFrom(from, "127.0.0.1", m_tcp));
    timed(from, [&] { return Pongs(asked.back()); });
  }
  // The python page's own start-up is in its figure.
  timed("a WebSocket page", [&] { return WebSocketPing() == "pong"; });
  timed("the phone's page",
        [&] { return Post(apptest::Request("JSONRPC.Ping"))["result"].asString() == "pong"; });

  // The listener was kept through it all and hears a change.
  EXPECT_FALSE(testsupport::Closed(listener));
  EXPECT_EQ(
      41, Tcp(apptest::Request("Application.SetVolume", R"({"volume":41})"))["result"].asInteger());
  EXPECT_NE(std::string::npos,
            ReadUntil(listener, "Application.OnVolumeChanged").find("Application.OnVolumeChanged"))
      << Log();

  for (const int fd : asked)
    close(fd);
  close(listener);
  Stop();
}

// 300 introspections in one request over TCP and over HTTP, and ten times
// as many: an answer or an error for each, within a fixed growth of the
// program; a client's batch of 20 is answered whole.
TEST_F(DoorBoundsOnDisplayTest, ABatchOfIntrospectionsCostsABoundedAnswer)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  // What the first introspection builds once belongs to no batch.
  ASSERT_TRUE(Tcp(apptest::Request("JSONRPC.Introspect")).isMember("result")) << Log();
  ASSERT_TRUE(Post(apptest::Request("JSONRPC.Introspect")).isMember("result")) << Log();
  const long start = ResidentKb(m_program->Pid());
  for (const size_t count : {300, 3000})
  {
    const std::string batch = Introspections(count);
    const long before = ResidentKb(m_program->Pid());
    const int fd = testsupport::ConnectFrom("127.0.0.1", "127.0.0.1", m_tcp);
    ASSERT_TRUE(SendAll(fd, batch));
    std::string text;
    CVariant replies;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!replies.isArray() && std::chrono::steady_clock::now() < end)
    {
      text += ReadUntil(fd, "]");
      replies = apptest::Json(text);
    }
    close(fd);
    const long overTcp = ResidentKb(m_program->Pid());
    ExpectEachAnswered(replies, count, "tcp");
    testsupport::WriteFile(m_root.Path("batch.json"), batch);
    std::string body;
    const int status = Http(
        {"-H", "Content-Type: application/json", "--data-binary", "@" + m_root.Path("batch.json")},
        "/jsonrpc", body, 120);
    const long after = ResidentKb(m_program->Pid());
    // A body past what the web server reads for a call is refused unread.
    if (batch.size() > CHTTPJsonRpcHandler::MaxPostSize)
      EXPECT_EQ(413, status);
    else
      ExpectEachAnswered(apptest::Json(body), count, "http");
    std::printf("%zu introspections (%zu bytes): %zu bytes answered over TCP, %zu (status %d) "
                "over HTTP; resident %ld KB, +%ld KB over TCP, +%ld KB over HTTP\n",
                count, batch.size(), text.size(), body.size(), status, before, overTcp - before,
                after - overTcp);
    EXPECT_LE(overTcp - before, 100 * 1024);
    EXPECT_LE(after - overTcp, 100 * 1024);
  }
  EXPECT_LE(ResidentKb(m_program->Pid()) - start, 100 * 1024);

  std::string normal = "[";
  for (int i = 0; i < 20; ++i)
    normal += (i ? "," : "") + std::string(R"({"jsonrpc":"2.0","method":"JSONRPC.Version","id":)") +
              std::to_string(i) + "}";
  normal += "]";
  for (const CVariant& whole : {Post(normal), Tcp(normal)})
  {
    ASSERT_EQ(20u, whole.size()) << Log();
    for (unsigned i = 0; i < 20; ++i)
      EXPECT_EQ(6, whole[i]["result"]["version"]["major"].asInteger()) << i;
  }
  Stop();
}

// 600 connections from 600 addresses, each with one byte of a header: a
// new client's Ping is answered, the program's threads stay within a fixed
// bound, and a large download beside them completes.
TEST_F(DoorBoundsOnDisplayTest, SlowConnectionsLockNobodyOutOfTheWebServer)
{
  const std::string big(64 * 1024 * 1024, 'v');
  testsupport::WriteFile(m_videos + "/big.mkv", big);
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ("pong", Post(apptest::Request("JSONRPC.Ping"))["result"].asString()) << Log();
  const long idleThreads = Threads(m_program->Pid());

  std::vector<int> slow;
  for (int i = 0; i < 600; ++i)
  {
    const std::string from = "127.0." + std::to_string(10 + i / 250) + "." +
                             std::to_string(1 + i % 250);
    slow.push_back(testsupport::ConnectFrom(from, "127.0.0.1", m_web));
    ASSERT_GE(slow.back(), 0) << from;
    ASSERT_TRUE(SendAll(slow.back(), "P")) << from;
  }
  const auto start = std::chrono::steady_clock::now();
  const CVariant ping = Post(apptest::Request("JSONRPC.Ping"), 10);
  const auto answeredIn = std::chrono::steady_clock::now() - start;
  EXPECT_EQ("pong", ping["result"].asString()) << Log();

  const CVariant prepared = Post(
      apptest::Request("Files.PrepareDownload", R"({"path":")" + m_videos + R"(/big.mkv"})"));
  const std::string path = "/" + prepared["result"]["details"]["path"].asString();
  std::string body;
  EXPECT_EQ(200, Http({}, path, body, 120)) << apptest::Compact(prepared) << Log();
  EXPECT_EQ(big.size(), body.size());
  const long busyThreads = Threads(m_program->Pid());
  std::printf("600 slow connections: Ping in %lld ms, %zu of them open; threads %ld before, %ld "
              "beside them\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(answeredIn).count()),
              testsupport::StillOpen(slow), idleThreads, busyThreads);
  EXPECT_LE(busyThreads, idleThreads + 8);
  // Their headers are overdue within seconds: all of them closed.
  EXPECT_TRUE(testsupport::Eventually([&] { return testsupport::StillOpen(slow) == 0; }, 60s))
      << testsupport::StillOpen(slow);
  for (const int fd : slow)
    close(fd);
  Stop();
}
