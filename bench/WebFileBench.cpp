// Files from the web server's /vfs, as a media source shares them, against
// nginx serving the same file (a hard link) on loopback, both fetched with
// bare libcurl in the same run, five rounds taken in turn, the median ratio
// of the times printed:
// - a 100 MB file, once a round: goal at most 1.25x nginx's time;
// - a 10 KB file, 500 times a round on one kept-alive connection, as a page
//   fetches its files, the two servers and the bare libmicrohttpd daemon
//   below taken in turn 50 fetches at a time: goal at most 1.3x;
// - the same 500 times, each on a connection of its own (curl's single
//   fetch): a figure without a goal, beside the bare libmicrohttpd daemon with
//   the server's flags serving the file the same way, since a thread of the
//   library's own starts for every connection.
// The difference is the handler look-up, the source check and the response
// path of the web server.

#include "application/ServiceWiring.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "network/web/HTTPVfsHandler.h"
#include "network/web/WebServer.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

// libcurl's handle type has the name of the program's URL class.
#define CURL CURL_HANDLE
#include <curl/curl.h>
#undef CURL

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <microhttpd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchMain.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Rounds = 5;
constexpr int SmallFetches = 500;
// Kept-alive fetches are taken in turn, this many of each server at a time.
constexpr int KeptSlice = 50;
constexpr size_t BigSize = size_t(100) << 20;
constexpr size_t SmallSize = 10 * 1024;

struct CResult
{
  double big = 0.0;
  double smallKept = 0.0;
  double bareKept = 0.0;
  double smallFresh = 0.0;
  double bareFresh = 0.0;
  std::string skipped;
} g_result;

size_t Count(char*, size_t size, size_t count, void* total)
{
  *static_cast<size_t*>(total) += size * count;
  return size * count;
}

// Seconds for `times` fetches of the URL on one handle, on one kept-alive
// connection or each on a new one; -1 when a fetch fell short of `size`
// bytes.
double Fetch(CURL_HANDLE* curl, const std::string& url, size_t size, int times, bool fresh)
{
  size_t received = 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, fresh ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Count);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < times; ++i)
  {
    received = 0;
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 ||
        received != size)
      return -1.0;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for `times` fetches of each URL on kept-alive connections, the
// servers taken in turn in slices so that a burst of load elsewhere falls
// on each alike; -1 for a server whose fetch fell short.
std::vector<double> FetchKeptInTurn(CURL_HANDLE* curl, const std::vector<std::string>& urls,
                                    size_t size, int times)
{
  std::vector<double> seconds(urls.size(), 0.0);
  for (int done = 0; done < times; done += KeptSlice)
  {
    for (size_t i = 0; i < urls.size(); ++i)
    {
      const double slice = Fetch(curl, urls[i], size, std::min(KeptSlice, times - done), false);
      if (slice < 0 || seconds[i] < 0)
        seconds[i] = -1.0;
      else
        seconds[i] += slice;
    }
  }
  return seconds;
}

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The bare library's side: the same daemon flags, every GET answered on the
// request's second call with the file named by the path after "/vfs",
// through the library's own file response.
MHD_Result AnswerBare(void*, MHD_Connection* connection, const char* url, const char*, const char*,
                      const char*, size_t*, void** context)
{
  if (*context == nullptr)
  {
    *context = connection;
    return MHD_YES;
  }
  const int fd = open(url + 4, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return MHD_NO;
  const off_t size = lseek(fd, 0, SEEK_END);
  MHD_Response* response = MHD_create_response_from_fd_at_offset64(static_cast<uint64_t>(size), fd,
                                                                   0);
  const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return result;
}

void WriteFile(const fs::path& path, size_t size)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block(1 << 16, '\0');
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<char>(i * 7 + 3);
  for (size_t left = size; left > 0;)
  {
    const size_t step = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(step));
    left -= step;
  }
}

void BM_WebServerFiles(benchmark::State& state)
{
  testsupport::CTempFolder folder("pemtar-webfilebench");
  testsupport::CNginxServer nginx;
  if (!folder.IsValid() || !nginx.Running())
  {
    g_result.skipped = "no temporary folder or no nginx";
    state.SkipWithError(g_result.skipped.c_str());
    return;
  }
  XFILE::RegisterBuiltinProtocols();
  WireServices();
  CAdvancedSettings::GetInstance().Initialize();
  const fs::path media = folder.Root() / "media";
  fs::create_directories(media);
  WriteFile(media / "big.bin", BigSize);
  WriteFile(media / "small.bin", SmallSize);
  for (const char* name : {"big.bin", "small.bin"})
    fs::create_hard_link(media / name, nginx.Root() / name);
  testsupport::WriteFile(folder.Path("sources.xml"),
                         "<sources><video><source><name>Media</name><path pathversion=\"1\">" +
                             media.string() + "/</path></source></video></sources>");
  if (!CMediaSourceSettings::Get().Load(folder.Path("sources.xml")))
  {
    g_result.skipped = "the sources did not load";
    state.SkipWithError(g_result.skipped.c_str());
    return;
  }

  CHTTPVfsHandler vfs;
  CWebServer::RegisterRequestHandler(&vfs);
  CWebServer server;
  int port = 0;
  for (int attempt = 0; attempt < 5 && !server.IsStarted(); ++attempt)
  {
    port = testsupport::FreeLoopbackPort();
    server.Start(port, "", "");
  }
  const int barePort = testsupport::FreeLoopbackPort();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  MHD_Daemon* bare = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG,
      static_cast<uint16_t>(barePort), nullptr, nullptr, &AnswerBare, nullptr,
      MHD_OPTION_CONNECTION_LIMIT, 512u, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(advanced.webServerIdleTimeout), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      static_cast<unsigned>(advanced.webServerConnectionsPerIp), MHD_OPTION_END);
  if (!server.IsStarted() || bare == nullptr)
  {
    if (bare != nullptr)
      MHD_stop_daemon(bare);
    CWebServer::UnregisterRequestHandler(&vfs);
    g_result.skipped = "the web server or the bare daemon did not start";
    state.SkipWithError(g_result.skipped.c_str());
    return;
  }
  const std::string ours = "http://127.0.0.1:" + std::to_string(port) + "/vfs/";
  const std::string bareSmall = "http://127.0.0.1:" + std::to_string(barePort) + "/vfs" +
                                (media / "small.bin").string();

  CURL_HANDLE* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  std::vector<double> big;
  std::vector<double> kept;
  std::vector<double> bareKept;
  std::vector<double> fresh;
  std::vector<double> bareFresh;
  for (auto _ : state)
  {
    for (int round = 0; round < Rounds; ++round)
    {
      const double nginxBig = Fetch(curl, nginx.Url("big.bin"), BigSize, 1, true);
      const double oursBig = Fetch(curl, ours + (media / "big.bin").string(), BigSize, 1, true);
      const std::vector<double> keptTimes = FetchKeptInTurn(
          curl, {nginx.Url("small.bin"), ours + (media / "small.bin").string(), bareSmall},
          SmallSize, SmallFetches);
      const double nginxKept = keptTimes[0];
      const double oursKept = keptTimes[1];
      const double bareSmallKept = keptTimes[2];
      const double nginxFresh = Fetch(curl, nginx.Url("small.bin"), SmallSize, SmallFetches, true);
      const double oursFresh = Fetch(curl, ours + (media / "small.bin").string(), SmallSize,
                                     SmallFetches, true);
      const double bareSmallFresh = Fetch(curl, bareSmall, SmallSize, SmallFetches, true);
      if (std::min({nginxBig, oursBig, nginxKept, oursKept, nginxFresh, oursFresh, bareSmallFresh,
                    bareSmallKept}) <= 0)
      {
        g_result.skipped = "a fetch fell short";
        state.SkipWithError(g_result.skipped.c_str());
        break;
      }
      big.push_back(oursBig / nginxBig);
      kept.push_back(oursKept / nginxKept);
      bareKept.push_back(bareSmallKept / nginxKept);
      fresh.push_back(oursFresh / nginxFresh);
      bareFresh.push_back(bareSmallFresh / nginxFresh);
      std::fprintf(stderr,
                   "  round %d: 100 MB %.3f s / %.3f s; 10 KB x%d kept alive %.3f s / %.3f s "
                   "(bare library %.3f s), new connections %.3f s / %.3f s (bare library %.3f s)\n",
                   round + 1, oursBig, nginxBig, SmallFetches, oursKept, nginxKept, bareSmallKept,
                   oursFresh, nginxFresh, bareSmallFresh);
    }
  }
  curl_easy_cleanup(curl);
  MHD_stop_daemon(bare);
  server.Stop();
  CWebServer::UnregisterRequestHandler(&vfs);
  CMediaSourceSettings::Get().Clear();
  if (big.size() != Rounds)
    return;
  g_result.big = Median(big);
  g_result.smallKept = Median(kept);
  g_result.bareKept = Median(bareKept);
  g_result.smallFresh = Median(fresh);
  g_result.bareFresh = Median(bareFresh);
  state.counters["big/nginx"] = g_result.big;
  state.counters["small_kept/nginx"] = g_result.smallKept;
  state.counters["bare_kept/nginx"] = g_result.bareKept;
  state.counters["small_fresh/nginx"] = g_result.smallFresh;
  state.counters["bare_fresh/nginx"] = g_result.bareFresh;
}
BENCHMARK(BM_WebServerFiles)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    if (!g_result.skipped.empty())
    {
      std::printf("Web server files: %s\n", g_result.skipped.c_str());
      return;
    }
    std::printf("Web server, 100 MB from /vfs: %.2f x nginx's time (goal <= 1.25)\n", g_result.big);
    std::printf("Web server, 10 KB from /vfs, kept-alive connection: %.2f x nginx's time "
                "(goal <= 1.3; the bare library with the same flags: %.2f x)\n",
                g_result.smallKept, g_result.bareKept);
    std::printf("Web server, 10 KB from /vfs, a connection each: %.2f x nginx's time (the bare "
                "library with the same flags: %.2f x)\n",
                g_result.smallFresh, g_result.bareFresh);
  });
}
