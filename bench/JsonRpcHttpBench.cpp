// JSONRPC.Ping posted by `wrk -t4 -c64 -d10s` (bench/JsonRpcPing.lua) to the
// web server's /jsonrpc handler, against a bare libmicrohttpd program with
// the same daemon flags that collects the same POST and answers it by
// handing the body to the same framework call: the difference is the
// handler look-up, the credentials check, the handler and the response
// path. Second figure: a 640x480 picture of the texture cache fetched as
// /image/...?width=100, against ImageMagick's `convert -resize 100x` of the
// same file, both giving a picture 100 pixels wide.

#include "application/ServiceWiring.h"
#include "bench/BenchMain.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/lib/JSONRPCTypes.h"
#include "jsonrpc/lib/RpcCore.h"
#include "network/web/HTTPImageHandler.h"
#include "network/web/HTTPImageTransformationHandler.h"
#include "network/web/HTTPJsonRpcHandler.h"
#include "network/web/WebServer.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDetails.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <microhttpd.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The three figures are how the benchmarks hand results to main's summary. Zero means the
// benchmark did not run or gave no usable figure.
double g_server = 0;
double g_bare = 0;
double g_imageRatio = 0;
// Fetches and convert runs in one iteration. With the three iterations registered below, each side
// makes 120 pictures.
constexpr int Scalings = 40;

// Runs wrk against the address and reads the rate from its text report. A failed run, an answer
// outside the 2xx range or a report without a rate gives 0.
double Load(testsupport::CTempFolder& folder, const std::string& url)
{
  const std::string out = folder.Path("wrk.out");
  if (testsupport::RunTool({"wrk", "-t4", "-c64", "-d10s", "-s",
                            std::string(PEMTAR_SOURCE_DIR) + "/bench/JsonRpcPing.lua", url},
                           "", out, true, std::chrono::seconds(60)) != 0)
    return 0;
  const std::string text = testsupport::ReadFile(out);
  // wrk counts error answers in its rate as well, so a server that quickly refused the calls would
  // look fast. One such line in the report voids the run.
  if (text.find("Non-2xx") != std::string::npos)
    return 0;
  // The 13 is the length of "Requests/sec:". atof then skips the blanks and stops at the line's
  // end, so "Requests/sec:  51234.56" gives 51234.56.
  const size_t at = text.find("Requests/sec:");
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 13);
}

// The least the framework call needs from a transport. Ping downloads nothing, so both download
// calls just refuse.
class CBareTransport : public JSONRPC::ITransportLayer
{
public:
  bool PrepareDownload(const char*, CVariant&, std::string&) override { return false; }
  bool Download(const char*, CVariant&) override { return false; }
  int GetCapabilities() override { return 5; }
};

// Grants every operation, so the bare side does no credentials work. It holds no state, which
// makes a new one per request cheap.
class CBareClient : public JSONRPC::IClient
{
public:
  int GetPermissionFlags() override { return JSONRPC::OperationPermissionAll; }
  int GetAnnouncementFlags() override { return 0; }
  bool SetAnnouncementFlags(int) override { return false; }
};

// Shared by all connection threads without a lock, which works because the class has no data
// members.
CBareTransport g_transport;

// libmicrohttpd calls this several times for one request: first with an empty context, then once
// for each piece of the body, and last with an upload size of 0. The context carries the body
// string from call to call, and only the last call answers.
MHD_Result AnswerBare(void*, MHD_Connection* connection, const char*, const char*, const char*,
                      const char* upload, size_t* uploadSize, void** context)
{
  auto* body = static_cast<std::string*>(*context);
  // At the first call only the request's head has arrived. Returning without a queued response
  // tells the library to go on and read the body.
  if (body == nullptr)
  {
    *context = new std::string;
    return MHD_YES;
  }
  if (*uploadSize != 0)
  {
    // The size is set to 0 after the append to say that the whole piece was taken. Bytes left in
    // the count would be handed over again.
    body->append(upload, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  CBareClient client;
  const std::string answer = JSONRPC::CRpcCore::HandleRequest(*body, &g_transport, &client);
  // The library sends the response after this function has returned, when the local answer string
  // is gone, so it must make its own copy.
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.size(), const_cast<char*>(answer.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
  // Gives up this function's reference only. The queued response holds its own until it has been
  // sent.
  MHD_destroy_response(response);
  return result;
}

// Frees the body that AnswerBare allocated. The library also calls this for requests that were
// broken off, so the string is deleted here and not where the answer is queued.
void Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
{
  delete static_cast<std::string*>(*context);
  *context = nullptr;
}

// What the benchmarks share. The folder is a member with an initialiser, so it exists before the
// constructor's body runs.
struct CSetup
{
  CSetup()
  {
    CAdvancedSettings::GetInstance().Initialize();
    JSONRPC::CRpcCore::Initialize();
  }
  testsupport::CTempFolder data{"pemtar-rpchttpbench"};
};

// Built on the first call, whichever benchmark the command line selects, and kept until the
// program ends. Later calls get the same folder and do not initialise again.
CSetup& Setup()
{
  static CSetup setup;
  return setup;
}

void BM_ServerJsonRpc(benchmark::State& state)
{
  CSetup& setup = Setup();
  // Declared before the server, so it outlives it. It is a local object registered by address, so
  // it is taken off the list again after the server has stopped.
  CHTTPJsonRpcHandler handler;
  CWebServer::RegisterRequestHandler(&handler);
  CWebServer server;
  const int port = testsupport::FreeLoopbackPort();
  if (!server.Start(port, "", ""))
  {
    state.SkipWithError("the web server did not start");
    return;
  }
  // One pass only, by the registration below, since wrk itself already averages over ten seconds.
  for (auto _ : state)
    g_server = Load(setup.data, "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc");
  server.Stop();
  CWebServer::UnregisterRequestHandler(&handler);
  state.counters["requests_per_s"] = g_server;
}

void BM_BareLibrary(benchmark::State& state)
{
  CSetup& setup = Setup();
  const int port = testsupport::FreeLoopbackPort();
  // Setup must have run before these settings are read. The idle timeout and the per-address limit
  // come from them, and all 64 wrk connections count against that limit because they share the
  // loopback address.
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // Each connection gets a thread of its own, so AnswerBare runs on many threads at once. The
  // limit of 512 leaves ample room for wrk's 64.
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG,
      static_cast<uint16_t>(port), nullptr, nullptr, &AnswerBare, nullptr,
      MHD_OPTION_CONNECTION_LIMIT, 512u, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(advanced.webServerIdleTimeout), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      static_cast<unsigned>(advanced.webServerConnectionsPerIp), MHD_OPTION_NOTIFY_COMPLETED,
      &Completed, nullptr, MHD_OPTION_END);
  if (daemon == nullptr)
  {
    state.SkipWithError("the bare daemon did not start");
    return;
  }
  for (auto _ : state)
    g_bare = Load(setup.data, "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc");
  MHD_stop_daemon(daemon);
  state.counters["requests_per_s"] = g_bare;
}

// One GET on a connection of its own; the body of a 200 answer, else empty.
std::string Get(int port, const std::string& path)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
  {
    // "Connection: close" makes the server end the connection after the answer. The loop below can
    // then read until recv returns 0 and needs no Content-Length.
    const std::string request = "GET " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[65536];
    ssize_t got = 0;
    while ((got = recv(fd, buffer, sizeof(buffer), 0)) > 0)
      answer.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  // The blank line ends the head, and the body starts 4 bytes after its position. "HTTP/1.1 200"
  // is 12 characters long; an empty answer fails that comparison and gives an empty body.
  const size_t head = answer.find("\r\n\r\n");
  if (answer.compare(0, 12, "HTTP/1.1 200") != 0 || head == std::string::npos)
    return "";
  return answer.substr(head + 4);
}

// The width of a picture, as ImageMagick reads it.
std::string WidthOf(testsupport::CTempFolder& folder, const std::string& bytes)
{
  const std::string file = folder.Path("scaled.bin");
  testsupport::WriteFile(file, bytes);
  std::string width;
  testsupport::RunToolForOutput({"identify", "-format", "%w", file}, width, true);
  return width;
}

void BM_ScaledImage(benchmark::State& state)
{
  CSetup& setup = Setup();
  XFILE::RegisterBuiltinProtocols();
  WireServices();
  CSpecialPaths::SetMasterProfilePath(setup.data.Folder());
  // The folders are made before the database and the texture cache are initialised further down.
  std::filesystem::create_directories(setup.data.Path("Database"));
  std::filesystem::create_directories(setup.data.Path("Thumbnails"));
  const std::string picture = setup.data.Path("art.png");
  // ffmpeg draws its own test pattern, so the bench needs no picture file to be supplied.
  if (testsupport::RunTool({"ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=640x480", "-frames:v", "1", picture}) != 0)
  {
    state.SkipWithError("ffmpeg made no picture");
    return;
  }
  CDatabaseManager::GetInstance().Initialize(false);
  CTextureCache::GetInstance().Initialize();
  const std::string address = CImageUrlUtils::GetWrappedImageURL(picture);
  CTextureDetails details;
  // Caching the picture before the clock starts keeps the first load out of the figures.
  if (!CTextureCache::GetInstance().CacheImage(address, details))
  {
    state.SkipWithError("the picture was not cached");
    return;
  }
  CHTTPImageTransformationHandler transformation;
  CHTTPImageHandler image;
  CWebServer::RegisterRequestHandler(&transformation);
  CWebServer::RegisterRequestHandler(&image);
  CWebServer server;
  const int port = testsupport::FreeLoopbackPort();
  if (!server.Start(port, "", ""))
  {
    state.SkipWithError("the web server did not start");
    return;
  }
  // The picture's address is encoded as one part of the path. The query is added afterwards, so
  // that "?width=100" stays a query and does not become part of the address.
  const std::string path = "/image/" + CURL::Encode(address) + "?width=100";
  std::string body;
  const std::string out = setup.data.Path("convert.png");

  using Clock = std::chrono::steady_clock;
  // Times are summed over all iterations and divided once at the end, so a slow iteration weighs
  // by its length.
  Clock::duration ours{};
  Clock::duration plain{};
  for (auto _ : state)
  {
    const auto start = Clock::now();
    for (int i = 0; i < Scalings; ++i)
    {
      // Every fetch opens a new connection, and that cost is in our time, just as the start of a
      // process is in convert's. The last body is kept for the width check.
      body = Get(port, path);
      if (body.empty())
      {
        state.SkipWithError("the scaled picture was not served");
        break;
      }
    }
    const auto middle = Clock::now();
    for (int i = 0; i < Scalings; ++i)
      testsupport::RunTool({"convert", picture, "-resize", "100x", out});
    const auto end = Clock::now();
    ours += middle - start;
    plain += end - middle;
  }
  // Checked after the timing, on the last picture of each side. "100x" fixes the width and keeps
  // the proportions, so 640x480 becomes 100x75.
  if (WidthOf(setup.data, body) != "100" ||
      WidthOf(setup.data, testsupport::ReadFile(out)) != "100")
    state.SkipWithError("a side made no picture 100 pixels wide");
  g_imageRatio = std::chrono::duration<double>(ours).count() /
                 std::chrono::duration<double>(plain).count();
  state.counters["ratio"] = g_imageRatio;
  // The server stops before its handlers are unregistered, and the cache is shut down before the
  // database.
  server.Stop();
  CWebServer::UnregisterRequestHandler(&image);
  CWebServer::UnregisterRequestHandler(&transformation);
  CTextureCache::GetInstance().Deinitialize();
  CDatabaseManager::GetInstance().Deinitialize();
}

BENCHMARK(BM_ServerJsonRpc)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BareLibrary)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ScaledImage)->Iterations(3)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    // A filter on the command line can leave a benchmark out. The test drops its line then and
    // also keeps the division off zero.
    if (g_bare > 0)
      std::printf("web server /jsonrpc: %.0f requests/s, bare libmicrohttpd: %.0f requests/s, "
                  "ratio %.2f (goal >= 0.8)\n",
                  g_server, g_bare, g_server / g_bare);
    if (g_imageRatio > 0)
      std::printf(
          "/image/?width=100 with a warm cache: %.3fx convert -resize 100x (goal <= 1.5x)\n",
          g_imageRatio);
  });
}
