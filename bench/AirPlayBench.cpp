// 5,000 "/scrub" GETs and 1,000 binary-plist "/play" requests over one
// kept-alive loopback connection to the AirPlay server, against a bare C
// loop in the same process that answers the same requests on its own
// loopback socket: the same CHttpRequestParser parse, libplist's
// plist_from_bin and look-ups of the same keys, the same answer texts.
// The client and its request bytes (made once with plist_to_bin) are shared.

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "items/FileItemList.h"
#include "network/airplay/AirPlayServer.h"
#include "network/airplay/AirPlayServices.h"
#include "paths/HttpRequestParser.h"
#include "testsupport/ServerProcess.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <plist/plist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Scrubs = 5000;
constexpr int Plays = 1000;

double g_ratio = 0;

using namespace MIVO::MESSAGING;

// Frees the play messages the server posts, as the playlist player would.
class CPlayDrain : public IMessageTarget
{
public:
  // Limits delivery to the playlist player's messages, the group that the play message is taken
  // from.
  int GetMessageMask() override { return AppMsgMaskPlaylistPlayer; }
  void OnApplicationMessage(AppMessage* message) override
  {
    // The message carries a raw pointer to the list, and the receiver has to delete it; otherwise
    // each of the play requests would leak one.
    if (message->dwMessage == AppMsgMediaPlay)
      delete static_cast<CFileItemList*>(message->lpVoid);
  }
};

std::string PlayBody()
{
  plist_t dict = plist_new_dict();
  // The dictionary owns the nodes put into it, so the single plist_free at the end releases them
  // all.
  plist_dict_set_item(dict, "Content-Location",
                      plist_new_string("http://127.0.0.1:9/films/a-film-of-some-length.mp4"));
  plist_dict_set_item(dict, "Start-Position", plist_new_real(0.25));
  plist_dict_set_item(dict, "rate", plist_new_real(1.0));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(dict, &bytes, &length);
  // Copied with its explicit length, because a binary plist can contain zero bytes. The buffer was
  // allocated by libplist and is freed here.
  std::string body(bytes, length);
  std::free(bytes);
  plist_free(dict);
  return body;
}

std::vector<std::string> Requests()
{
  std::vector<std::string> requests;
  const std::string scrub = "GET /scrub HTTP/1.1\r\nX-Apple-Session-Id: "
                            "7D7E55E1-0000-4000-8000-00000000A1A1\r\nContent-Length: 0\r\n\r\n";
  const std::string body = PlayBody();
  const std::string play = "POST /play HTTP/1.1\r\nX-Apple-Session-Id: "
                           "7D7E55E1-0000-4000-8000-00000000A1A1\r\nContent-Type: "
                           "application/x-apple-binary-plist\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
  // Every sixth request is a play: i = 5, 11, ... 5999. With 6,000 requests that gives exactly
  // 1,000 plays spread evenly among 5,000 scrubs.
  for (int i = 0; i < Scrubs + Plays; ++i)
    requests.push_back(i % 6 == 5 && i / 6 < Plays ? play : scrub);
  return requests;
}

// Tries for about two seconds (200 times 10 ms) in case the server is not listening yet. Returns a
// descriptor the caller must close, or -1.
int Connect(int port)
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int attempt = 0; attempt < 200; ++attempt)
  {
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    {
      const int on = 1;
      // Sends small requests at once; otherwise Nagle's algorithm could hold them back and the
      // waits would swamp the work being measured.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      return fd;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fd);
  return -1;
}

// Sends each request and reads its whole answer; the answers with status 200.
long Drive(int port, const std::vector<std::string>& requests)
{
  const int fd = Connect(port);
  if (fd < 0)
    return 0;
  long answered = 0;
  // Carries bytes over between reads, since one recv may return part of an answer.
  std::string pending;
  char buffer[4096];
  for (const std::string& request : requests)
  {
    // The next request goes out only after the whole answer is in, so nothing is pipelined.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    while (true)
    {
      const size_t head = pending.find("\r\n\r\n");
      if (head != std::string::npos)
      {
        const size_t length = pending.find("Content-Length: ");
        // The header counts only if it lies before the blank line, and 16 is the length of its
        // name with the colon and space. Without it the body is taken as empty.
        const size_t body = length != std::string::npos && length < head
                                ? std::strtoul(pending.c_str() + length + 16, nullptr, 10)
                                : 0;
        // A scrub answer with Content-Length 43 is complete at head + 4 + 43 bytes, where the 4 is
        // the blank line's separator.
        if (pending.size() >= head + 4 + body)
        {
          // The status code starts at offset 9, after "HTTP/1.1 ".
          answered += pending.compare(9, 3, "200") == 0 ? 1 : 0;
          pending.erase(0, head + 4 + body);
          break;
        }
      }
      const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
      if (got <= 0)
      {
        close(fd);
        return answered;
      }
      pending.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  return answered;
}

// The bare loop: one connection, the same parse, plist decode and answers.
void BareServer(int listener, std::atomic<bool>& ready)
{
  ready = true;
  // Serves a single connection and then ends, which lets RunBare join the thread.
  const int fd = accept(listener, nullptr, nullptr);
  if (fd < 0)
    return;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  auto parser = std::make_unique<CHttpRequestParser>();
  char buffer[1024];
  while (true)
  {
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0)
      break;
    // A request may arrive in pieces; the parser keeps what it has and the loop reads on.
    if (parser->AddBytes(buffer, static_cast<size_t>(got)) != CHttpRequestParser::Status::Done)
      continue;
    std::string body;
    if (std::strncmp(parser->GetUri(), "/scrub", 6) == 0)
    {
      char text[128];
      // The same 120 and 30 seconds that the player state in BM_AirPlayRequests gives the real
      // server in milliseconds.
      std::snprintf(text, sizeof(text), "duration: %.6f\r\nposition: %.6f\r\n", 120.0, 30.0);
      body = text;
    }
    else
    {
      plist_t root = nullptr;
      // Root stays null if the body cannot be decoded, hence the check before the look-ups.
      plist_from_bin(parser->GetBody(), parser->GetContentLength(), &root);
      double position = 0.0;
      char* location = nullptr;
      if (root != nullptr && plist_dict_get_size(root) != 0)
      {
        if (plist_t node = plist_dict_get_item(root, "Start-Position"))
          plist_get_real_val(node, &position);
        if (plist_t node = plist_dict_get_item(root, "Content-Location"))
          plist_get_string_val(node, &location);
      }
      // Keeps the compiler from dropping the look-up whose result is not otherwise used.
      benchmark::DoNotOptimize(position);
      std::free(location);
      plist_free(root);
    }
    char head[160];
    // A play answer has an empty body, and its Content-Length of 0 tells the client where the
    // answer ends.
    std::snprintf(head, sizeof(head),
                  "HTTP/1.1 200 OK\nDate: Thu Jan  1 00:00:00 1970\r\nContent-Length: %zu\r\n\r\n",
                  body.size());
    const std::string answer = head + body;
    send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    // Each request gets a fresh parser, so nothing of the last one carries over.
    parser = std::make_unique<CHttpRequestParser>();
  }
  close(fd);
}

long RunBare(const std::vector<std::string>& requests)
{
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  // Port 0 in the zeroed address lets the system pick a free port, and getsockname then reads it
  // back into the address for the client.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
  {
    close(listener);
    return 0;
  }
  std::atomic<bool> ready{false};
  // The socket is already listening here, so the client can connect even before the thread reaches
  // accept.
  std::thread server(BareServer, listener, std::ref(ready));
  const long answered = Drive(ntohs(address.sin_port), requests);
  // Ends because Drive closes its connection, which makes the server's recv return 0. Joining
  // before Drive would wait for ever.
  server.join();
  close(listener);
  return answered;
}

void BM_AirPlayRequests(benchmark::State& state)
{
  // Static because it is registered by address and must outlive this function.
  static CPlayDrain drain;
  CAppMessenger::Get().RegisterReceiver(&drain);
  CServiceStore<AirPlayServices>::Update([](AirPlayServices& airplay) {
    airplay.playerState = [] {
      AirPlayPlayerState playing;
      playing.hasPlayer = playing.playing = true;
      playing.timeMs = 30000;
      playing.totalTimeMs = 120000;
      return playing;
    };
  });
  std::atomic<bool> pumping{true};
  // Stands in for the application's message loop, handling what the server posts about once a
  // millisecond.
  std::thread pump([&pumping] {
    while (pumping)
    {
      CAppMessenger::Get().ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const int port = testsupport::FreeLoopbackPort();
  if (!CAirPlayServer::StartServer(port))
  {
    state.SkipWithError("the AirPlay server did not start");
    // The thread must be joined before returning, since destroying a joinable std::thread
    // terminates the process.
    pumping = false;
    pump.join();
    return;
  }
  const std::vector<std::string> requests = Requests();
  g_ratio = bench::TimeSideBySide(
      state, [&] { return RunBare(requests); }, [&] { return Drive(port, requests); },
      "ours_vs_bare");
  // The server stops first, while the pump still runs, so messages it posts up to then can be
  // handled. Only then does the pump end and the messenger get cleaned up.
  CAirPlayServer::StopServer(true);
  pumping = false;
  pump.join();
  CAppMessenger::Get().Cleanup();
}
BENCHMARK(BM_AirPlayRequests)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("AirPlay requests over one connection: ours / bare = %.2f (goal <= 2.00)\n",
                g_ratio);
  });
}
