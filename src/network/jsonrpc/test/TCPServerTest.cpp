// The TCP server against peers that misbehave: too many, too long, too
// slow, or coming and going while notifications go out.

#include "network/jsonrpc/TCPServer.h"
#include "commands/AnnouncementManager.h"
#include "core/JsonParser.h"
#include "core/Variant.h"
#include "jsonrpc/lib/RpcCore.h"
#include "network/jsonrpc/WebSocket.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/SilentConnections.h"
#include "testsupport/ThreadSwitches.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace
{

// From a loopback address of its own (all of 127/8 is this machine's).
int Connect(int port, const char* from = nullptr)
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (from != nullptr)
  {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0)
    {
      close(fd);
      return -1;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
  {
    close(fd);
    return -1;
  }
  return fd;
}

// What arrives within the time, or until the peer closes; closed tells which.
std::string Read(int fd, std::chrono::milliseconds limit, bool* closed = nullptr)
{
  std::string data;
  const auto end = std::chrono::steady_clock::now() + limit;
  if (closed != nullptr)
    *closed = false;
  while (std::chrono::steady_clock::now() < end)
  {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 50) <= 0)
      continue;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0)
    {
      if (closed != nullptr)
        *closed = true;
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

const std::string Ping = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":7})";
const std::string Pong = R"({"id":7,"jsonrpc":"2.0","result":"pong"})";

// Whether the text arrives; other bytes (notifications) may come before it.
bool Hears(int fd, const std::string& text)
{
  std::string got;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
    got += Read(fd, 100ms);
  return got.find(text) != std::string::npos;
}

bool Answers(int fd)
{
  if (send(fd, Ping.data(), Ping.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Ping.size()))
    return false;
  return Hears(fd, Pong);
}

std::string UpgradeRequest(int port)
{
  return "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

long ResidentKb()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  return 0;
}

class TCPServerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    m_port = testsupport::FreeLoopbackPort();
    ASSERT_TRUE(JSONRPC::CTCPServer::StartServer(m_port, false));
  }
  void TearDown() override
  {
    JSONRPC::CTCPServer::StopServer(true);
    EXPECT_FALSE(JSONRPC::CTCPServer::IsRunning());
  }

  int m_port = 0;
};

} // namespace

// A text that never ends is cut off at the request bound: the client gets
// the parse error and loses its connection, and the memory comes back.
TEST_F(TCPServerTest, AnEndlessTextIsCutOff)
{
  testsupport::CLogCapture log;
  const int fd = Connect(m_port);
  ASSERT_GE(fd, 0);
  // Measured once the connection's reader is serving it.
  ASSERT_TRUE(Answers(fd));
  const long before = ResidentKb();
  const std::string block(1024 * 1024, 'a');
  ASSERT_EQ(send(fd, "{", 1, MSG_NOSIGNAL), 1);
  size_t sent = 0;
  for (int i = 0; i < 20; ++i)
  {
    const ssize_t n = send(fd, block.data(), block.size(), MSG_NOSIGNAL);
    if (n <= 0)
      break;
    sent += static_cast<size_t>(n);
  }
  bool closed = false;
  const std::string got = Read(fd, 10s, &closed);
  EXPECT_NE(got.find(R"("code":-32700)"), std::string::npos) << got.substr(0, 200);
  EXPECT_TRUE(closed);
  EXPECT_LT(ResidentKb() - before, 8 * 1024) << sent;
  EXPECT_TRUE(log.Has("JSONRPC Server: A request grew past"));
  close(fd);
  const int next = Connect(m_port);
  EXPECT_TRUE(Answers(next));
  close(next);
}

// A batch of introspections, the largest answers a client can ask for, is
// answered within bounds: an answer or an error for every call, and an
// answer of a bounded size however many calls it holds.
TEST_F(TCPServerTest, ABatchOfIntrospectionsIsAnsweredWithinBounds)
{
  for (const size_t calls : {300, 3000})
  {
    const int fd = Connect(m_port);
    ASSERT_TRUE(Answers(fd));
    std::string batch = "[";
    for (size_t i = 0; i < calls; ++i)
      batch += (i ? "," : "") + std::string(R"({"jsonrpc":"2.0","method":"JSONRPC.Introspect",)") +
               R"("id":)" + std::to_string(i) + "}";
    batch += "]";
    // What the first introspection builds once is not the batch's.
    const std::string one = R"({"jsonrpc":"2.0","method":"JSONRPC.Introspect","id":"one"})";
    ASSERT_EQ(static_cast<ssize_t>(one.size()), send(fd, one.data(), one.size(), MSG_NOSIGNAL));
    for (std::string first; first.find("\"one\"") == std::string::npos;)
      first += Read(fd, 100ms);
    const long before = ResidentKb();
    ASSERT_EQ(static_cast<ssize_t>(batch.size()),
              send(fd, batch.data(), batch.size(), MSG_NOSIGNAL));
    std::string got;
    CVariant replies;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!replies.isArray() && std::chrono::steady_clock::now() < end)
    {
      got += Read(fd, 200ms);
      if (!got.empty() && got.back() == ']')
        replies = CJsonParser::Parse(got.data(), got.size());
    }
    const long grown = ResidentKb() - before;
    std::printf("%zu introspections in %zu bytes: %zu bytes answered, resident memory +%ld KB\n",
                calls, batch.size(), got.size(), grown);
    ASSERT_EQ(calls, replies.size());
    for (unsigned i = 0; i < calls; ++i)
      ASSERT_TRUE(replies[i].isMember("result") || replies[i].isMember("error")) << i;
    // The resident figure here holds the sanitizer's quarantine of freed
    // blocks too; the program's own is checked where it runs alone.
    EXPECT_LT(got.size(), 2 * JSONRPC::CRpcCore::MaxBatchAnswerBytes);
    close(fd);
  }
}

// Requests sent faster than one receive takes are answered in full and in
// order: when the peer half-closes right after a stream of whole receives,
// and when it sends far more than the answers kept back may hold.
TEST_F(TCPServerTest, PipelinedRequestsAreAllAnsweredInOrder)
{
  struct Case
  {
    int requests;
    size_t padTo; // blanks between texts are skipped; 0 pads nothing
  };
  for (const Case& c : {Case{40, 3 * 1024}, Case{6000, 0}})
  {
    SCOPED_TRACE(c.requests);
    std::string texts;
    std::string expected;
    for (int id = 1; id <= c.requests; ++id)
    {
      texts += R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":)" + std::to_string(id) + "}";
      expected += R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":"pong"})";
    }
    ASSERT_LE(texts.size(), c.padTo == 0 ? texts.size() : c.padTo);
    texts.resize(std::max(texts.size(), c.padTo), ' ');
    const int fd = Connect(m_port);
    ASSERT_GE(fd, 0);
    std::thread sender([&] {
      EXPECT_EQ(static_cast<ssize_t>(texts.size()),
                send(fd, texts.data(), texts.size(), MSG_NOSIGNAL));
      shutdown(fd, SHUT_WR);
    });
    bool closed = false;
    std::string got;
    while (!closed && got.size() < expected.size())
      got += Read(fd, 10s, &closed);
    sender.join();
    EXPECT_EQ(expected, got);
    close(fd);
  }
}

// Whether the server closes the connection (the peer reads its end).
bool ClosedByServer(int fd)
{
  bool closed = false;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!closed && std::chrono::steady_clock::now() < end)
    Read(fd, 100ms, &closed);
  return closed;
}

// One address holds a share of the table: past it, its oldest connection
// that never asked goes for the new one, one that asked stays, and another
// address still comes in. A full table lets the oldest silent connection
// go first; once every connection has asked, a newcomer waits until one is
// idle, and the idlest of the address holding the most places goes.
TEST_F(TCPServerTest, EachAddressHoldsAShareOfTheTable)
{
  using JSONRPC::CTCPServer;
  testsupport::CLogCapture log;
  std::vector<int> all;
  const auto connect = [&](const char* from) {
    all.push_back(Connect(m_port, from));
    EXPECT_GE(all.back(), 0) << from;
    return all.back();
  };
  const int asked = connect("127.0.0.1");
  ASSERT_TRUE(Answers(asked));
  std::vector<int> silent;
  for (size_t i = 0; i < CTCPServer::MaxClientsPerAddress + 4; ++i)
    silent.push_back(connect("127.0.0.1"));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return log.Count("JSONRPC Server: New connection added") == all.size(); }));
  // One asked and the newest silent ones fill the share.
  for (size_t i = 0; i < 5; ++i)
    EXPECT_TRUE(ClosedByServer(silent[i])) << i;
  EXPECT_TRUE(Answers(asked));
  EXPECT_TRUE(Answers(silent.back()));
  EXPECT_TRUE(Answers(connect("127.0.0.2")));

  // 16 from 127.0.0.1, of which 14 silent, and one from 127.0.0.2: the
  // table is filled with clients that ask.
  std::vector<int> third;
  for (int host = 3; all.size() - 5 < CTCPServer::MaxClients; ++host)
  {
    const std::string from = "127.0.0." + std::to_string(host);
    for (size_t i = 0;
         i < CTCPServer::MaxClientsPerAddress && all.size() - 5 < CTCPServer::MaxClients; ++i)
    {
      ASSERT_TRUE(Answers(connect(from.c_str()))) << from;
      if (host == 3)
        third.push_back(all.back());
    }
  }
  EXPECT_TRUE(Answers(connect("127.0.0.200")));
  EXPECT_TRUE(ClosedByServer(silent[5]));
  for (size_t i = 6; i + 1 < silent.size(); ++i)
    ASSERT_TRUE(Answers(silent[i])) << i;
  ASSERT_TRUE(Answers(asked));
  // Every place is held by a client that asked: the newcomer waits until
  // one has been idle a while. 127.0.0.3's first asked before any other of
  // the addresses holding a full share.
  EXPECT_TRUE(Answers(connect("127.0.0.201")));
  EXPECT_TRUE(ClosedByServer(third.front()));
  for (size_t i = 1; i < third.size(); ++i)
    EXPECT_FALSE(testsupport::Closed(third[i])) << i;
  EXPECT_TRUE(Answers(asked));
  for (const int fd : all)
    close(fd);
}

// An HTTP request is never read as a call, however its header comes: it
// is answered 400 and closed, and the call in its body is not run. A
// WebSocket upgrade split the same way is served.
TEST_F(TCPServerTest, AnHttpRequestThatIsNoUpgradeIsRefused)
{
  const int listener = Connect(m_port);
  ASSERT_TRUE(Answers(listener));
  const std::string posted = R"({"jsonrpc":"2.0","method":"JSONRPC.NotifyAll","id":1,)"
                             R"("params":{"sender":"page","message":"posted"}})";
  const std::string host = "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
  const std::string body = "Content-Type: text/plain\r\nContent-Length: " +
                           std::to_string(posted.size()) + "\r\n\r\n";
  const std::string longUrl = "POST /?" + std::string(1500, 'a') + " HTTP/1.1\r\n" + host + body;
  const std::string shortUrl = "POST / HTTP/1.1\r\n" + host + body;
  const struct
  {
    const char* name;
    std::vector<std::string> writes;
  } cases[] = {
      {"one write", {longUrl + posted}},
      {"two writes", {longUrl, posted}},
      {"a short URL", {shortUrl, posted}},
      {"the method split", {"PO", shortUrl.substr(2) + posted}},
      {"lower case, no body", {"get / HTTP/1.1\r\n" + host + "\r\n"}},
      {"a header past the bound",
       {"POST /?" + std::string(JSONRPC::CTCPServer::CTCPClient::MaxHeaderSize + 100, 'a'),
        " HTTP/1.1\r\n\r\n" + posted}},
  };
  for (const auto& c : cases)
  {
    const int fd = Connect(m_port);
    ASSERT_GE(fd, 0) << c.name;
    for (const std::string& write : c.writes)
    {
      ASSERT_EQ(static_cast<ssize_t>(write.size()),
                send(fd, write.data(), write.size(), MSG_NOSIGNAL))
          << c.name;
      // Apart, so that the server reads them apart.
      std::this_thread::sleep_for(50ms);
    }
    bool closed = false;
    const std::string got = Read(fd, 10s, &closed);
    EXPECT_EQ(0u, got.rfind("HTTP/1.1 400", 0)) << c.name << ": " << got.substr(0, 200);
    EXPECT_TRUE(closed) << c.name;
    close(fd);
  }
  // Only a call of a plain client is run: the listener hears it, and
  // heard none of the posted ones before it.
  const int plain = Connect(m_port);
  const std::string control = R"({"jsonrpc":"2.0","method":"JSONRPC.NotifyAll","id":2,)"
                              R"("params":{"sender":"client","message":"control"}})";
  ASSERT_EQ(static_cast<ssize_t>(control.size()),
            send(plain, control.data(), control.size(), MSG_NOSIGNAL));
  std::string heard;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (heard.find("control") == std::string::npos && std::chrono::steady_clock::now() < end)
    heard += Read(listener, 100ms);
  EXPECT_NE(std::string::npos, heard.find("Other.control")) << heard;
  EXPECT_EQ(std::string::npos, heard.find("posted")) << heard;

  // The handshake in two writes.
  const int socket = Connect(m_port);
  const std::string upgrade = UpgradeRequest(m_port);
  for (const std::string& write : {upgrade.substr(0, 20), upgrade.substr(20)})
  {
    ASSERT_EQ(static_cast<ssize_t>(write.size()),
              send(socket, write.data(), write.size(), MSG_NOSIGNAL));
    std::this_thread::sleep_for(50ms);
  }
  const std::string answer = Read(socket, 2s);
  EXPECT_EQ(0u, answer.rfind("HTTP/1.1 101", 0)) << answer;
  for (const int fd : {listener, plain, socket})
    close(fd);
}

// An idle door sleeps with a page's WebSocket open, listening, and a plain
// client beside it: neither the server's thread nor a client's wakes while
// nothing comes. A call and a notification are still served as they come,
// and the stop ends every client's thread.
TEST_F(TCPServerTest, AnIdleDoorSleepsUntilSomethingComes)
{
  const int page = Connect(m_port);
  const std::string upgrade = UpgradeRequest(m_port);
  ASSERT_EQ(static_cast<ssize_t>(upgrade.size()),
            send(page, upgrade.data(), upgrade.size(), MSG_NOSIGNAL));
  ASSERT_TRUE(Hears(page, "HTTP/1.1 101"));
  const int plain = Connect(m_port);
  ASSERT_TRUE(Answers(plain));

  const auto doorSwitches = [](bool& asleep) {
    bool server = false;
    bool clients = false;
    const long switches = testsupport::ThreadSwitches("TCPServer", &server) +
                          testsupport::ThreadSwitches("TCPClient", &clients);
    asleep = server && clients;
    return switches;
  };
  bool asleep = false;
  ASSERT_TRUE(testsupport::Eventually([&] {
    doorSwitches(asleep);
    return asleep;
  }));
  const long before = doorSwitches(asleep);
  std::this_thread::sleep_for(3s);
  EXPECT_LE(doorSwitches(asleep) - before, 1);

  const CWebSocketFrame call(WebSocketTextFrame, Ping.data(), static_cast<uint32_t>(Ping.size()),
                             true, true, 0x3d21fa37);
  ASSERT_EQ(static_cast<ssize_t>(call.GetFrameLength()),
            send(page, call.GetFrameData(), call.GetFrameLength(), MSG_NOSIGNAL));
  EXPECT_TRUE(Hears(page, Pong));
  // The second comes after the first one's batch went out: it wakes the
  // listener again.
  for (const std::string message : {"woken", "again"})
  {
    const std::string notify = R"({"jsonrpc":"2.0","method":"JSONRPC.NotifyAll","id":2,)"
                               R"("params":{"sender":"client","message":")" +
                               message + R"("}})";
    ASSERT_EQ(static_cast<ssize_t>(notify.size()),
              send(plain, notify.data(), notify.size(), MSG_NOSIGNAL));
    EXPECT_TRUE(Hears(page, "Other." + message));
  }

  JSONRPC::CTCPServer::StopServer(true);
  EXPECT_EQ(-1, testsupport::ThreadSwitches("TCPClient"));
  close(page);
  close(plain);
}

// A client that reads nothing holds up neither the announcer nor the
// others: the announcer only queues (it is done before a send could have
// timed out once), and the client is dropped.
TEST_F(TCPServerTest, AStalledReaderIsDropped)
{
  const int stalled = Connect(m_port);
  const int other = Connect(m_port);
  ASSERT_TRUE(Answers(other));
  int small = 4096;
  setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  CVariant data(std::string(64 * 1024, 'n'));
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration announcing{};
  std::thread announcer([&] {
    for (int i = 0; i < 400; ++i)
      ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Other, "test", "big",
                                                                 data);
    announcing = std::chrono::steady_clock::now() - start;
  });
  // The other client keeps being answered meanwhile (it reads its share).
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done)
      Read(other, 100ms);
  });
  announcer.join();
  done = true;
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_LT(announcing, std::chrono::milliseconds(JSONRPC::CTCPServer::SendTimeoutMs));
  EXPECT_TRUE(Answers(other));
  close(stalled);
  close(other);
}

// A client that floods the others with notifications holds up no other
// client: while a peer that reads nothing lets them pile up (until the
// server drops that peer), another client is answered at once.
TEST_F(TCPServerTest, ASlowRequestHoldsUpNoOtherClient)
{
  const int stalled = Connect(m_port);
  int small = 4096;
  setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  const int slow = Connect(m_port);
  const int quick = Connect(m_port);
  const auto readUntil = [](int fd, const std::string& text) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
      got += Read(fd, 20ms);
    return got.find(text) != std::string::npos;
  };
  // Neither hears the notifications; only the stalled peer would.
  const std::string quiet = R"({"jsonrpc":"2.0","method":"JSONRPC.SetConfiguration","id":1,)"
                            R"("params":{"notifications":{"Other":false}}})";
  for (const int fd : {slow, quick})
  {
    ASSERT_EQ(static_cast<ssize_t>(quiet.size()), send(fd, quiet.data(), quiet.size(), 0));
    ASSERT_TRUE(readUntil(fd, R"("id":1)"));
  }

  // Far more than the stalled peer's buffers take: a request soon waits
  // on it.
  const std::string notify = R"({"jsonrpc":"2.0","method":"JSONRPC.NotifyAll","id":2,)"
                             R"("params":{"sender":"test","message":"big","data":")" +
                             std::string(512 * 1024, 'n') + R"("}})";
  testsupport::CLogCapture log;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread flood([&] {
    for (int i = 0; i < 40; ++i)
      if (send(slow, notify.data(), notify.size(), MSG_NOSIGNAL) < 0)
        break;
    done = true;
  });
  std::thread drain([&] {
    while (!done)
      Read(slow, 100ms);
  });
  auto longest = std::chrono::steady_clock::duration::zero();
  while (!done && std::chrono::steady_clock::now() - start < 60s)
  {
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(Answers(quick));
    longest = std::max(longest, std::chrono::steady_clock::now() - asked);
    std::this_thread::sleep_for(100ms);
  }
  flood.join();
  drain.join();
  EXPECT_LT(longest, 1s);
  // The peer that took nothing is dropped.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return log.Has("JSONRPC Server: A client takes no data") ||
               log.Has("bytes of notifications wait, dropping it");
      },
      20s));
  close(stalled);
  close(slow);
  close(quick);
}

// Clients come and go while another thread announces: the announcer never
// meets a client the server thread is removing or replacing.
TEST_F(TCPServerTest, ClientsComeAndGoWhileAnnouncing)
{
  const std::string upgrade = "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                              "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="
                              "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  std::atomic<bool> done{false};
  std::thread announcer([&] {
    CVariant data;
    data["n"] = 1;
    while (!done)
      ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Player, "test",
                                                                 "OnPlay", data);
  });
  std::vector<std::thread> peers;
  for (int t = 0; t < 4; ++t)
    peers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i)
      {
        const int fd = Connect(m_port);
        if (fd < 0)
          continue;
        // Some become WebSocket clients: the server replaces them in its list.
        if ((i + t) % 3 == 0)
          send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL);
        else if ((i + t) % 3 == 1)
          send(fd, Ping.data(), Ping.size(), MSG_NOSIGNAL);
        Read(fd, std::chrono::milliseconds(5 * (i % 3)));
        close(fd);
      }
    });
  for (auto& peer : peers)
    peer.join();
  const int fd = Connect(m_port);
  const std::string notification = Read(fd, 2s);
  done = true;
  announcer.join();
  EXPECT_NE(notification.find("Player.OnPlay"), std::string::npos);
  EXPECT_TRUE(Answers(fd));
  close(fd);
}

// Other machines too: the socket is on the any-address, and without a
// Bluetooth stack TCP serves as before.
TEST_F(TCPServerTest, AllInterfacesWithoutBluetooth)
{
  testsupport::CLogCapture log;
  const int port = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(JSONRPC::CTCPServer::StartServer(port, true));
  const int probe = socket(31, SOCK_STREAM, 3);
  if (probe < 0)
  {
    EXPECT_TRUE(log.Has("INFO: JSONRPC Server: Unable to get bluetooth socket")) << log.Text();
  }
  else
  {
    close(probe);
  }
  std::string sockets;
  testsupport::RunToolForOutput({"ss", "-Hltn", "sport", "=", ":" + std::to_string(port)}, sockets);
  EXPECT_NE(sockets.find("*:" + std::to_string(port)), std::string::npos) << sockets;
  EXPECT_EQ(sockets.find("127.0.0.1:"), std::string::npos) << sockets;
  const int fd = Connect(port);
  EXPECT_TRUE(Answers(fd));
  close(fd);
}
