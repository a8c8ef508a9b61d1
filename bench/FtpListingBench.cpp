// Listing a 10,000-entry folder of a private vsftpd through
// XFILE::CDirectory (the LIST fetch, the line parser and the items) against a
// bare libcurl LIST fetch of the same folder, in the same run: what parsing
// the lines and building the items cost over the transfer itself.

#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "items/FileItemList.h"
#include "testsupport/FtpTestServers.h"
#include "testsupport/VfsWiring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// The system's CURL (a URL) and libcurl's handle type share a name: libcurl
// is declared in a namespace of its own, its C functions link as ever.
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>
namespace bare
{
#include <curl/curl.h>
}
using namespace bare;

namespace
{

constexpr int Entries = 10000;

using Clock = std::chrono::steady_clock;

size_t Append(char* data, size_t size, size_t count, void* text)
{
  static_cast<std::string*>(text)->append(data, size * count);
  return size * count;
}

// Seconds for one listing; negative when it failed or fell short.
double ThroughCDirectory(const std::string& url)
{
  const Clock::time_point start = Clock::now();
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(url, items, "", XFILE::LIST_BYPASS_CACHE) ||
      items.Size() != Entries)
  {
    std::fprintf(stderr, "CDirectory listed %d entries\n", items.Size());
    return -1.0;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double ThroughLibcurl(bare::CURL* curl, const std::string& url)
{
  const Clock::time_point start = Clock::now();
  std::string text;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
  if (curl_easy_perform(curl) != CURLE_OK || text.empty())
    return -1.0;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ListTenThousandEntriesThroughCDirectoryAgainstLibcurl(benchmark::State& state)
{
  testsupport::WireVfs();
  testsupport::CVsftpdServer server;
  if (!server.Running())
  {
    state.SkipWithError("vsftpd did not start");
    return;
  }
  std::filesystem::create_directories(server.Root() / "many");
  for (int i = 0; i < Entries; ++i)
    testsupport::WriteFile(server.Root() / "many" / ("entry " + std::to_string(i) + ".mp3"),
                           std::string(static_cast<size_t>(i % 100), 'x'));
  const std::string url = server.Url("many/");

  bare::CURL* curl = curl_easy_init();
  // One warm-up of each, so that neither pays for first connections.
  if (!curl || ThroughCDirectory(url) < 0 || ThroughLibcurl(curl, url) < 0)
  {
    state.SkipWithError("a warm-up listing failed");
    if (curl)
      curl_easy_cleanup(curl);
    return;
  }

  std::vector<double> directoryTimes;
  std::vector<double> curlTimes;
  for (auto _ : state)
  {
    const double directory = ThroughCDirectory(url);
    const double bare = ThroughLibcurl(curl, url);
    if (directory < 0 || bare < 0)
    {
      state.SkipWithError(directory < 0 ? "the CDirectory listing failed"
                                        : "the bare libcurl listing failed");
      break;
    }
    directoryTimes.push_back(directory);
    curlTimes.push_back(bare);
  }
  curl_easy_cleanup(curl);
  if (directoryTimes.empty() || directoryTimes.size() != curlTimes.size())
    return;

  // libcurl's easy interface often waits out a whole second of its poll
  // while the data connection has no descriptor yet, in some runs and not in
  // others: the medians of each side leave such stalls out, where a mean
  // would take one for the listing's cost.
  const auto median = [](std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return 1000.0 * times[times.size() / 2];
  };
  const double directoryMs = median(directoryTimes);
  const double curlMs = median(curlTimes);
  state.counters["cdirectory_ms"] = directoryMs;
  state.counters["libcurl_ms"] = curlMs;
  state.counters["cdirectory_over_libcurl"] = directoryMs / curlMs;
  const double directoryBest = 1000.0 *
                               *std::min_element(directoryTimes.begin(), directoryTimes.end());
  const double curlBest = 1000.0 * *std::min_element(curlTimes.begin(), curlTimes.end());
  state.counters["cdirectory_best_ms"] = directoryBest;
  state.counters["libcurl_best_ms"] = curlBest;
  state.counters["best_cdirectory_over_libcurl"] = directoryBest / curlBest;
  std::printf(
      "CDirectory: %.1f ms (LIST, parsing, items), bare libcurl LIST: %.1f ms (medians), "
      "ratio CDirectory/libcurl: %.2f; fastest %.1f and %.1f ms, ratio %.2f (goal <= 1.3)\n",
      directoryMs, curlMs, directoryMs / curlMs, directoryBest, curlBest, directoryBest / curlBest);
}

} // namespace

BENCHMARK(BM_ListTenThousandEntriesThroughCDirectoryAgainstLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
