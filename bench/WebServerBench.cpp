// The web server's /vfs answer of a 1 MB file of a source, against a bare
// libmicrohttpd program serving the same file with a content reader, with
// the same daemon flags and limits, both loaded by `wrk -t4 -c64 -d10s` in
// the same run. The difference is the handler look-up, the source check
// and the headers.

#include "bench/BenchMain.h"
#include "network/web/HTTPVfsHandler.h"
#include "network/web/WebServer.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Both sides depend on this one size: CSetup writes the file with it, and AnswerBare declares it
// as the length of its response.
constexpr size_t FileSize = 1024 * 1024;

// The benchmarks leave their figures here for the summary in main; 0 stands for no figure, since
// Load returns 0 when wrk fails or prints no rate.
double g_server = 0;
double g_bare = 0;

// Requests per second wrk reports for the URL.
double Load(testsupport::CTempFolder& folder, const std::string& url)
{
  const std::string out = folder.Path("wrk.out");
  if (testsupport::RunTool({"wrk", "-t4", "-c64", "-d10s", url}, "", out, true,
                           std::chrono::seconds(60)) != 0)
    return 0;
  const std::string text = testsupport::ReadFile(out);
  const size_t at = text.find("Requests/sec:");
  // 13 is the length of "Requests/sec:"; atof skips the blanks after it, so "Requests/sec:
  // 5321.40" gives 5321.4.
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 13);
}

// The bare program: open, a content reader over pread, close.
ssize_t ReadBare(void* cls, uint64_t pos, char* buffer, size_t max)
{
  // The descriptor itself travels in the pointer, so a request needs no state of its own on the
  // heap.
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cls));
  const ssize_t read = pread(fd, buffer, max, static_cast<off_t>(pos));
  // The end of the file must not be passed on as 0, which the library takes as no data yet and
  // would ask again.
  return read > 0 ? read : MHD_CONTENT_READER_END_OF_STREAM;
}

void CloseBare(void* cls)
{
  close(static_cast<int>(reinterpret_cast<intptr_t>(cls)));
}

// The file's path comes in through cls and the URL is ignored, so any path gets the same file.
MHD_Result AnswerBare(void* cls, MHD_Connection* connection, const char*, const char*, const char*,
                      const char*, size_t*, void**)
{
  const char* file = static_cast<const char*>(cls);
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return MHD_NO;
  // At 2048 bytes a call, the 1 MB body takes at least 512 calls of ReadBare.
  MHD_Response* response = MHD_create_response_from_callback(
      FileSize, 2048, &ReadBare, reinterpret_cast<void*>(static_cast<intptr_t>(fd)), &CloseBare);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "audio/mpeg");
  const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
  // Gives up only this function's reference; a queued response keeps its own, so CloseBare runs
  // once the library has finished with it.
  MHD_destroy_response(response);
  return result;
}

struct CSetup
{
  // The members are initialised before this body runs, so the folder of data is there for the
  // writes.
  CSetup()
  {
    testsupport::WireVfs();
    // The defaults the program runs with: idle time and connections per peer.
    CAdvancedSettings::GetInstance().Initialize();
    file = data.Write("media/music/song.mp3", std::string(FileSize, 's'));
    const std::string sources = data.Write(
        "sources.xml", "<sources><music><source><name>M</name><path>" + data.Path("media/music") +
                           "/</path></source></music></sources>");
    CMediaSourceSettings::Get().Load(sources);
  }
  testsupport::CTempFolder data{"pemtar-webbench"};
  std::string file;
};

CSetup& Setup()
{
  // Built by whichever benchmark runs first and kept until exit, so either can run alone and the
  // path handed to the bare daemon stays valid.
  static CSetup setup;
  return setup;
}

void BM_ServerVfs(benchmark::State& state)
{
  CSetup& setup = Setup();
  CHTTPVfsHandler vfs;
  // The handler is registered by address, so it is declared before the server and outlives it.
  CWebServer::RegisterRequestHandler(&vfs);
  CWebServer server;
  const int port = testsupport::FreeLoopbackPort();
  if (!server.Start(port, "", ""))
  {
    state.SkipWithError("the web server did not start");
    return;
  }
  for (auto _ : state)
    g_server = Load(setup.data, "http://127.0.0.1:" + std::to_string(port) + "/vfs/" +
                                    CURL::Encode(setup.file));
  server.Stop();
  CWebServer::UnregisterRequestHandler(&vfs);
  state.counters["requests_per_s"] = g_server;
}

void BM_BareLibrary(benchmark::State& state)
{
  CSetup& setup = Setup();
  const int port = testsupport::FreeLoopbackPort();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // The options are variadic and read as unsigned int, hence 512u and the casts. All 64 wrk
  // connections share one peer address, so the per-address limit counts them together.
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG,
      static_cast<uint16_t>(port), nullptr, nullptr, &AnswerBare,
      const_cast<char*>(setup.file.c_str()), MHD_OPTION_CONNECTION_LIMIT, 512u,
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(advanced.webServerIdleTimeout),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(advanced.webServerConnectionsPerIp),
      MHD_OPTION_END);
  if (daemon == nullptr)
  {
    state.SkipWithError("the bare daemon did not start");
    return;
  }
  for (auto _ : state)
    g_bare = Load(setup.data, "http://127.0.0.1:" + std::to_string(port) + "/song.mp3");
  MHD_stop_daemon(daemon);
  state.counters["requests_per_s"] = g_bare;
}

// One iteration is enough, as wrk averages over its own ten seconds; a further one would overwrite
// the figure.
BENCHMARK(BM_ServerVfs)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BareLibrary)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    // Guards the division: without a bare figure nothing is printed. With 9000 against 10000
    // requests/s the ratio is 0.90, so below 1 the web server is the slower.
    if (g_bare > 0)
      std::printf("web server /vfs: %.0f requests/s, bare libmicrohttpd: %.0f requests/s, "
                  "ratio %.2f\n",
                  g_server, g_bare, g_server / g_bare);
  });
}
