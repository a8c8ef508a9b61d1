// JSONRPC.Ping over one TCP connection and over one WebSocket, 64 requests
// in flight at a time, against handing the same texts to the request path
// in a loop: the framework's work is the same on both sides, the rest is
// the cutting of texts, the framing and the sockets.

#include "jsonrpc/lib/RpcCore.h"
#include "network/jsonrpc/TCPServer.h"
#include "network/jsonrpc/WebSocket.h"
#include "settings/AdvancedSettings.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace
{

constexpr int InFlight = 64;
// 100,000 rounded up to whole batches.
constexpr int Requests = (100000 + InFlight - 1) / InFlight * InFlight;
const std::string Ping = R"({"jsonrpc":"2.0","method":"JSONRPC.Ping","id":1})";
const std::string Pong = R"({"id":1,"jsonrpc":"2.0","result":"pong"})";

class CNoTransport : public JSONRPC::ITransportLayer
{
public:
  bool PrepareDownload(const char*, CVariant&, std::string&) override { return false; }
  bool Download(const char*, CVariant&) override { return false; }
  int GetCapabilities() override { return JSONRPC::Response; }
};

class CNoClient : public JSONRPC::IClient
{
public:
  int GetPermissionFlags() override { return JSONRPC::OperationPermissionAll; }
  int GetAnnouncementFlags() override { return 0; }
  bool SetAnnouncementFlags(int) override { return false; }
};

struct Server
{
  int port = 0;
  Server()
  {
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    port = ntohs(address.sin_port);
    JSONRPC::CTCPServer::StartServer(port, false);
  }
  ~Server() { JSONRPC::CTCPServer::StopServer(true); }
};

Server& TheServer()
{
  static Server server;
  return server;
}

int Connect()
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(TheServer().port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
  {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends the batches and reads until the expected bytes came back.
long Exchange(int fd, const std::string& batch, size_t answerBytes)
{
  long answered = 0;
  std::string buffer(1 << 16, '\0');
  for (int done = 0; done < Requests; done += InFlight)
  {
    if (send(fd, batch.data(), batch.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(batch.size()))
      return -1;
    size_t got = 0;
    while (got < answerBytes)
    {
      const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0)
        return -1;
      got += static_cast<size_t>(n);
    }
    answered += InFlight;
  }
  return answered;
}

long Plain()
{
  CNoTransport transport;
  CNoClient client;
  long answered = 0;
  for (int i = 0; i < Requests; ++i)
    answered += JSONRPC::CRpcCore::HandleRequest(Ping, &transport, &client) == Pong ? 1 : 0;
  return answered;
}

long OverTcp()
{
  const int fd = Connect();
  std::string batch;
  for (int i = 0; i < InFlight; ++i)
    batch += Ping;
  const long answered = Exchange(fd, batch, Pong.size() * InFlight);
  close(fd);
  return answered;
}

long OverWebSocket()
{
  const int fd = Connect();
  const std::string upgrade = "GET /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                              "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="
                              "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL);
  char head[512];
  if (recv(fd, head, sizeof(head), 0) <= 0)
    return -1;
  const CWebSocketFrame frame(WebSocketTextFrame, Ping.data(), static_cast<uint32_t>(Ping.size()),
                              true, true, 0x12345678);
  std::string batch;
  for (int i = 0; i < InFlight; ++i)
    batch.append(frame.GetFrameData(), frame.GetFrameLength());
  const long answered = Exchange(fd, batch, (Pong.size() + 2) * InFlight);
  close(fd);
  return answered;
}

double g_tcp = 0;
double g_websocket = 0;

void BM_Tcp(benchmark::State& state)
{
  TheServer();
  g_tcp = bench::TimeSideBySide(state, Plain, OverTcp, "tcp/plain");
}
BENCHMARK(BM_Tcp)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WebSocket(benchmark::State& state)
{
  TheServer();
  g_websocket = bench::TimeSideBySide(state, Plain, OverWebSocket, "websocket/plain");
}
BENCHMARK(BM_WebSocket)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("JSON-RPC ping over TCP: %.2fx, over WebSocket: %.2fx the request path alone\n",
                g_tcp, g_websocket);
  });
}
