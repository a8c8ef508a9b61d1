// JSONRPC.Ping over TCP and over a WebSocket against a bare socket server
// on loopback that answers the same bytes with the same answer, the same
// client for both, five rounds taken in turn and the median ratio printed:
// - one call at a time, as a remote asks: goal at most 1.3x the bare server;
// - 64 calls in flight at a time, a client that batches: a figure without
//   a goal, where the bare server does almost nothing per call.
// The bare server parses nothing: it counts the request bytes, so what ours
// adds is the cutting of the texts, the request handling and its answers.

#include "jsonrpc/lib/RpcCore.h"
#include "network/jsonrpc/TCPServer.h"
#include "network/jsonrpc/WebSocket.h"
#include "settings/AdvancedSettings.h"

#include "BenchMain.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;

// An odd number, so that the median is a ratio really measured.
constexpr int Rounds = 5;
const std::string Ping = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})";
// Must have the length of the program's real answer to Ping, here 40 bytes, because Exchange
// counts bytes to know when the answers are complete.
const std::string Pong = R"({"id":1,"jsonrpc":"2.0","result":"pong"})";

// Port 0 gives a listening socket on a port the kernel picks; any other number gives a socket
// connected to that port. On failure the socket is closed and -1 returned.
int LoopbackSocket(int port)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (port == 0)
  {
    socklen_t size = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    {
      close(fd);
      return -1;
    }
    return fd;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
  {
    close(fd);
    return -1;
  }
  // Without this, small sends could be held back until earlier ones are acknowledged, and the
  // timing would show that wait and not the server.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return fd;
}

// Asks the kernel for the port, the only way to learn it after binding to port 0.
int PortOf(int fd)
{
  sockaddr_in address{};
  socklen_t size = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// The bare side: each connection, one after the other, gets `answer` for
// every `requestSize` bytes it sends, all the answers one receive completed
// in one send, as ours sends them; with a hand-shake, its head is answered
// with `greeting` first.
class CBareServer
{
public:
  CBareServer(size_t requestSize, std::string answer, std::string greeting)
      : m_requestSize(requestSize), m_answer(std::move(answer)), m_greeting(std::move(greeting)),
        m_listen(LoopbackSocket(0)), m_port(m_listen >= 0 ? PortOf(m_listen) : 0)
  {
    // Started in the constructor's body, when all the members the thread reads are set.
    if (m_listen >= 0)
      m_thread = std::thread([this] { Accept(); });
  }
  ~CBareServer()
  {
    // Shutting the listening socket down wakes the thread out of accept4, which then fails and
    // ends the loop. The socket is closed only after the join, so its number cannot be reused
    // while the thread still holds it.
    if (m_listen >= 0)
      shutdown(m_listen, SHUT_RDWR);
    if (m_thread.joinable())
      m_thread.join();
    if (m_listen >= 0)
      close(m_listen);
  }
  int Port() const { return m_port; }

private:
  // Serves one connection to its end before taking the next. That is enough here, as Exchange
  // opens one connection and closes it before it returns.
  void Accept()
  {
    for (;;)
    {
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        return;
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      Serve(fd);
      close(fd);
    }
  }

  void Serve(int fd)
  {
    std::string buffer(1 << 16, '\0');
    std::string answers;
    size_t partial = 0;
    if (!m_greeting.empty())
    {
      std::string head;
      while (head.find("\r\n\r\n") == std::string::npos)
      {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
          return;
        head.append(buffer.data(), static_cast<size_t>(n));
      }
      // Bytes that came in behind the blank line already belong to the first request, so they are
      // counted. With a head of 150 bytes and 160 received, partial starts at 10.
      partial = head.size() - head.find("\r\n\r\n") - 4;
      if (send(fd, m_greeting.data(), m_greeting.size(), MSG_NOSIGNAL) <= 0)
        return;
    }
    for (;;)
    {
      const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0)
        return;
      partial += static_cast<size_t>(n);
      answers.clear();
      // What is left over is carried to the next receive. With 48-byte requests, 100 bytes add two
      // answers and leave 4.
      for (; partial >= m_requestSize; partial -= m_requestSize)
        answers += m_answer;
      // Nothing is sent while a request is still incomplete. A send that takes fewer bytes than
      // given ends the connection.
      if (!answers.empty() && send(fd, answers.data(), answers.size(), MSG_NOSIGNAL) !=
                                  static_cast<ssize_t>(answers.size()))
        return;
    }
  }

  size_t m_requestSize;
  std::string m_answer;
  std::string m_greeting;
  // Must stay declared before m_port: members are initialised in the order of declaration, and
  // m_port is read from this socket.
  int m_listen;
  int m_port;
  std::thread m_thread;
};

struct COurServer
{
  int port = 0;
  COurServer()
  {
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    // The kernel picks a free port, and the socket is closed again so that the program's server
    // can bind to the same number.
    const int fd = LoopbackSocket(0);
    port = PortOf(fd);
    close(fd);
    JSONRPC::CTCPServer::StartServer(port, false);
  }
  ~COurServer() { JSONRPC::CTCPServer::StopServer(true); }
};

// Started on the first call and shared by both benchmarks. The server is stopped when the program
// ends.
COurServer& Ours()
{
  static COurServer server;
  return server;
}

// What a protocol sends and gets back, and how a connection starts.
struct CProtocol
{
  std::string request;
  std::string answer;
  bool upgrade = false;
};

CProtocol Tcp()
{
  return {Ping, Pong, false};
}

CProtocol WebSocket()
{
  // The WebSocket standard asks for masked frames from a client and unmasked ones from a server,
  // so the two are built with different flags. The bytes are copied into strings because the
  // frames are local, and their sizes include the frame heads.
  const CWebSocketFrame request(WebSocketTextFrame, Ping.data(), static_cast<uint32_t>(Ping.size()),
                                true, true, 0x12345678);
  const CWebSocketFrame answer(WebSocketTextFrame, Pong.data(), static_cast<uint32_t>(Pong.size()),
                               true, false, 0);
  return {std::string(request.GetFrameData(), request.GetFrameLength()),
          std::string(answer.GetFrameData(), answer.GetFrameLength()), true};
}

// Seconds for `calls` calls, `inFlight` at a time, on one connection; -1
// when the answers fell short.
double Exchange(int port, const CProtocol& protocol, int calls, int inFlight)
{
  const int fd = LoopbackSocket(port);
  if (fd < 0)
    return -1.0;
  // The hand-shake is over before the clock starts, so only calls are timed.
  if (protocol.upgrade)
  {
    const std::string upgrade =
        "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13"
        "\r\n\r\n";
    char head[512];
    if (send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL) <= 0 ||
        recv(fd, head, sizeof(head), 0) <= 0)
    {
      close(fd);
      return -1.0;
    }
  }
  // The requests are joined once beforehand, so a whole batch goes out in one send and building it
  // is not timed.
  std::string batch;
  for (int i = 0; i < inFlight; ++i)
    batch += protocol.request;
  // For 64 plain pings this is 64 times 40, or 2,560 bytes.
  const size_t answerBytes = protocol.answer.size() * static_cast<size_t>(inFlight);
  std::string buffer(1 << 16, '\0');
  const Clock::time_point start = Clock::now();
  // The calls should be a multiple of the batch, since whole batches are sent: 100,000 calls in
  // batches of 64 would really send 100,032.
  for (int done = 0; done < calls; done += inFlight)
  {
    if (send(fd, batch.data(), batch.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(batch.size()))
      break;
    size_t got = 0;
    // Answers may arrive in pieces or several together, so bytes are summed over receives. The
    // next batch waits for the last byte of this one, which is what limits the calls in flight.
    while (got < answerBytes)
    {
      const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0)
        break;
      got += static_cast<size_t>(n);
    }
    // Too many bytes fail as well as too few, so an answer of unexpected length is not taken for a
    // good run.
    if (got != answerBytes)
    {
      close(fd);
      return -1.0;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(fd);
  return seconds;
}

// Takes a copy, so the caller's order is kept. It needs at least one value; five ratios 1.1, 1.4,
// 1.2, 1.6 and 1.0 give the one at index 2 after sorting, 1.2.
double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ratios of our time to the bare server's, so 1.3 means 30 per cent slower. They stay 0 until
// Measure has finished.
struct CFigure
{
  double oneAtATime = 0.0;
  double inFlight = 0.0;
};
CFigure g_tcp;
CFigure g_websocket;

void Measure(benchmark::State& state, const CProtocol& protocol, const char* name, CFigure& figure)
{
  const int port = Ours().port;
  // An empty greeting makes the bare server skip the hand-shake and count bytes from the start, as
  // plain TCP needs.
  CBareServer bare(protocol.request.size(), protocol.answer,
                   protocol.upgrade ? "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                      "Connection: Upgrade\r\n\r\n"
                                    : "");
  constexpr int Calls = 20000;
  constexpr int Batch = 64;
  // Rounded up to whole batches: 100,063 / 64 is 1,563, and times 64 that is 100,032 calls. The
  // time per call printed below is then divided by the number really sent.
  constexpr int BatchedCalls = (100000 + Batch - 1) / Batch * Batch;
  std::vector<double> single;
  std::vector<double> batched;
  for (auto _ : state)
  {
    for (int round = 0; round < Rounds; ++round)
    {
      // The two servers take turns within a round, and each ratio uses times from the same round,
      // so a machine that slows down over the run affects both sides alike.
      const double bareSingle = Exchange(bare.Port(), protocol, Calls, 1);
      const double oursSingle = Exchange(port, protocol, Calls, 1);
      const double bareBatched = Exchange(bare.Port(), protocol, BatchedCalls, Batch);
      const double oursBatched = Exchange(port, protocol, BatchedCalls, Batch);
      // One test catches the -1 of any of the four runs and keeps the divisions below off zero.
      if (std::min({bareSingle, oursSingle, bareBatched, oursBatched}) <= 0)
      {
        state.SkipWithError("the answers fell short");
        return;
      }
      single.push_back(oursSingle / bareSingle);
      batched.push_back(oursBatched / bareBatched);
      // Progress goes to stderr, apart from the summary on stdout. Seconds become microseconds a
      // call: 0.5 s for 20,000 calls is 25 us.
      std::fprintf(stderr,
                   "  %s round %d: one at a time %.2f us / %.2f us a call; %d in flight %.3f us "
                   "/ %.3f us a call\n",
                   name, round + 1, 1e6 * oursSingle / Calls, 1e6 * bareSingle / Calls, Batch,
                   1e6 * oursBatched / BatchedCalls, 1e6 * bareBatched / BatchedCalls);
    }
  }
  figure.oneAtATime = Median(single);
  figure.inFlight = Median(batched);
  state.counters["one_at_a_time/bare"] = figure.oneAtATime;
  state.counters["in_flight/bare"] = figure.inFlight;
}

void BM_Tcp(benchmark::State& state)
{
  Measure(state, Tcp(), "tcp", g_tcp);
}
// One iteration is enough, because Measure repeats its own rounds and takes the median of them.
BENCHMARK(BM_Tcp)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WebSocket(benchmark::State& state)
{
  Measure(state, WebSocket(), "websocket", g_websocket);
}
BENCHMARK(BM_WebSocket)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("JSON-RPC ping against a bare server, medians of %d rounds: over TCP %.2fx one at "
                "a time (goal 1.3x), %.2fx 64 in flight; over a WebSocket %.2fx and %.2fx\n",
                Rounds, g_tcp.oneAtATime, g_tcp.inFlight, g_websocket.oneAtATime,
                g_websocket.inFlight);
  });
}
