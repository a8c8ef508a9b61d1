// The HTTP client against plain libcurl and the curl tool, on a private nginx
// on loopback, each pair in the same run:
// - a 1 GiB file read through CFile (the file cache over the libcurl file) in
//   blocks of 128 KiB, against a bare libcurl transfer writing to /dev/null
//   and against `curl -o /dev/null`;
// - a seek and a 4 KiB read inside the cached range and outside it, against
//   a bare ranged request of 4 KiB on a kept connection;
// - a 10,000-entry autoindex listing through the HTTP index folder, against
//   a bare libcurl fetch of the page.
// The file is sparse, so the disk stays out of the server's side.

#include "filesystem/File.h"
#include "filesystem/FileCache.h"
#include "filesystem/HTTPDirectory.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>
// libcurl's handle type has the name of the program's URL class.
#define CURL CURL_HANDLE
#include <curl/curl.h>
#undef CURL

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int64_t FileSize = int64_t(1) << 30;
constexpr size_t BlockSize = 128 * 1024;
constexpr size_t SeekRead = 4096;
constexpr int ListingEntries = 10000;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One nginx for the binary, serving the big file and the large folder.
class CServer
{
public:
  CServer()
  {
    if (!m_nginx.Running())
      return;
    const std::string big = (m_nginx.Root() / "big.bin").string();
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, FileSize) != 0)
      return;
    close(fd);
    const std::filesystem::path list = m_nginx.Root() / "list";
    std::filesystem::create_directories(list);
    for (int i = 0; i < ListingEntries; ++i)
    {
      char name[64];
      std::snprintf(name, sizeof(name), "Movie %05d.mkv", i);
      const int entry = open((list / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (entry < 0)
        return;
      close(entry);
    }
    m_ready = true;
  }

  bool Ready() const { return m_ready; }
  std::string Url(const std::string& path) const { return m_nginx.Url(path); }

private:
  testsupport::CNginxServer m_nginx;
  bool m_ready = false;
};

CServer& TheServer()
{
  static CServer server;
  return server;
}

// The program's file layer as it runs, with its temporary folder (where
// libcurl keeps its cookies) in a scratch folder.
void Wire()
{
  static const testsupport::CTempFolder temp("pemtar-curlbench");
  static const bool wired = [] {
    testsupport::WireVfs();
    CSpecialPaths::SetTempPath(temp.Folder());
    curl_global_init(CURL_GLOBAL_ALL);
    return true;
  }();
  (void)wired;
}

size_t ToDevNull(char* data, size_t size, size_t count, void* fd)
{
  const ssize_t written = write(*static_cast<int*>(fd), data, size * count);
  return written < 0 ? 0 : static_cast<size_t>(written);
}

size_t ToString(char* data, size_t size, size_t count, void* out)
{
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Seconds for the whole file; negative when it fell short.
double ThroughCFile(const std::string& url, char* buffer)
{
  const Clock::time_point start = Clock::now();
  XFILE::CFile file;
  if (!file.Open(url))
    return -1.0;
  int64_t total = 0;
  ssize_t n = 0;
  while ((n = file.Read(buffer, BlockSize)) > 0)
    total += n;
  file.Close();
  const double seconds = SecondsSince(start);
  return total == FileSize ? seconds : -1.0;
}

double ThroughBareCurl(const std::string& url)
{
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  CURL_HANDLE* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToDevNull);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &devNull);
  const Clock::time_point start = Clock::now();
  const CURLcode code = curl_easy_perform(h);
  const double seconds = SecondsSince(start);
  curl_off_t total = 0;
  curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &total);
  curl_easy_cleanup(h);
  close(devNull);
  return code == CURLE_OK && total == FileSize ? seconds : -1.0;
}

double ThroughCurlTool(const std::string& url)
{
  const Clock::time_point start = Clock::now();
  const int code = testsupport::RunTool({"curl", "-s", "-f", "-o", "/dev/null", url}, "", "", false,
                                        std::chrono::minutes(5));
  const double seconds = SecondsSince(start);
  return code == 0 ? seconds : -1.0;
}

void BM_OneGiBFromNginx(benchmark::State& state)
{
  Wire();
  if (!TheServer().Ready())
  {
    state.SkipWithError("nginx did not start");
    return;
  }
  testsupport::CScopedFileCache cache;
  const std::string url = TheServer().Url("big.bin");
  std::vector<char> buffer(BlockSize);
  // The new file's pages come into the server's page cache on the first read:
  // whichever side went first would pay for that alone.
  if (ThroughBareCurl(url) < 0 || ThroughCFile(url, buffer.data()) < 0)
  {
    state.SkipWithError("a warm-up transfer fell short");
    return;
  }

  double ours = 0;
  double bare = 0;
  double tool = 0;
  for (auto _ : state)
  {
    const double a = ThroughCFile(url, buffer.data());
    const double b = ThroughBareCurl(url);
    const double c = ThroughCurlTool(url);
    if (a < 0 || b < 0 || c < 0)
    {
      state.SkipWithError("a transfer fell short");
      return;
    }
    ours += a;
    bare += b;
    tool += c;
  }
  const double mebibytes = static_cast<double>(FileSize) / (1024.0 * 1024.0) *
                           static_cast<double>(state.iterations());
  const double oursRate = mebibytes / ours;
  const double bareRate = mebibytes / bare;
  const double toolRate = mebibytes / tool;
  state.counters["cfile_MiB_per_s"] = oursRate;
  state.counters["libcurl_MiB_per_s"] = bareRate;
  state.counters["curl_tool_MiB_per_s"] = toolRate;
  state.counters["cfile_over_libcurl"] = oursRate / bareRate;
  std::printf("1 GiB over HTTP: CFile with the file cache %.0f MiB/s, bare libcurl %.0f MiB/s, "
              "curl -o /dev/null %.0f MiB/s; ratio to libcurl %.3f (goal >= 0.9), to curl %.3f\n",
              oursRate, bareRate, toolRate, oursRate / bareRate, oursRate / toolRate);
}
BENCHMARK(BM_OneGiBFromNginx)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Microseconds for a seek and a read of SeekRead bytes, averaged over positions.
double SeekAndRead(XFILE::CFile& file, const std::vector<int64_t>& positions, char* buffer)
{
  const Clock::time_point start = Clock::now();
  for (const int64_t at : positions)
  {
    if (file.Seek(at, SEEK_SET) != at)
      return -1.0;
    size_t done = 0;
    while (done < SeekRead)
    {
      const ssize_t n = file.Read(buffer + done, SeekRead - done);
      if (n <= 0)
        return -1.0;
      done += static_cast<size_t>(n);
    }
  }
  return SecondsSince(start) * 1e6 / static_cast<double>(positions.size());
}

// A new connection for every request where fresh, as a seek that abandons a
// transfer needs one.
double BareRangedRequests(const std::string& url, const std::vector<int64_t>& positions, bool fresh)
{
  std::string body;
  CURL_HANDLE* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToString);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
  bool ok = true;
  const Clock::time_point start = Clock::now();
  for (const int64_t at : positions)
  {
    body.clear();
    const std::string range = std::to_string(at) + "-" + std::to_string(at + SeekRead - 1);
    curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
    ok = ok && curl_easy_perform(h) == CURLE_OK && body.size() == SeekRead;
  }
  const double micros = SecondsSince(start) * 1e6 / static_cast<double>(positions.size());
  curl_easy_cleanup(h);
  return ok ? micros : -1.0;
}

void BM_SeekLatencyAgainstARangedRequest(benchmark::State& state)
{
  Wire();
  if (!TheServer().Ready())
  {
    state.SkipWithError("nginx did not start");
    return;
  }
  testsupport::CScopedFileCache cache;
  const std::string url = TheServer().Url("big.bin");
  std::vector<char> buffer(1 << 20);
  std::mt19937_64 random(7);
  constexpr int Seeks = 200;

  double inside = 0;
  double outside = 0;
  double bare = 0;
  double fresh = 0;
  for (auto _ : state)
  {
    XFILE::CFile file;
    if (!file.Open(url))
    {
      state.SkipWithError("open failed");
      return;
    }
    // 1 MiB read, and the read-ahead given time to fill: seeks behind and
    // ahead of the reader inside what the ring holds.
    if (file.Read(buffer.data(), buffer.size()) <= 0)
    {
      state.SkipWithError("read failed");
      return;
    }
    XFILE::CacheStatus status;
    const Clock::time_point filling = Clock::now();
    while (file.IoControl(XFILE::IoCacheStatus, &status) == 0 && status.forward < (3 << 20) &&
           SecondsSince(filling) < 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<int64_t> near;
    for (int i = 0; i < Seeks; ++i)
      near.push_back(std::uniform_int_distribution<int64_t>(0, 3 << 20)(random));
    std::vector<int64_t> far;
    for (int i = 0; i < Seeks; ++i)
      far.push_back(std::uniform_int_distribution<int64_t>(64 << 20, FileSize - 65536)(random));
    const double b = SeekAndRead(file, near, buffer.data());
    // Far apart: each its own restart of the source.
    const double a = SeekAndRead(file, far, buffer.data());
    file.Close();
    const double c = BareRangedRequests(url, far, false);
    const double d = BareRangedRequests(url, far, true);
    if (a < 0 || b < 0 || c < 0 || d < 0)
    {
      state.SkipWithError("a seek or read failed");
      return;
    }
    outside += a;
    inside += b;
    bare += c;
    fresh += d;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["inside_us"] = inside / runs;
  state.counters["outside_us"] = outside / runs;
  state.counters["ranged_request_us"] = bare / runs;
  state.counters["fresh_ranged_request_us"] = fresh / runs;
  std::printf("seek and read 4 KiB: inside the cached range %.1f us, outside %.1f us; bare ranged "
              "request %.1f us on a kept connection, %.1f us on a new one; outside over them "
              "%.2f and %.2f, inside over the kept one %.3f\n",
              inside / runs, outside / runs, bare / runs, fresh / runs, outside / bare,
              outside / fresh, inside / bare);
}
BENCHMARK(BM_SeekLatencyAgainstARangedRequest)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TenThousandEntryListing(benchmark::State& state)
{
  Wire();
  if (!TheServer().Ready())
  {
    state.SkipWithError("nginx did not start");
    return;
  }
  const std::string url = TheServer().Url("list/");
  double ours = 0;
  double bare = 0;
  for (auto _ : state)
  {
    Clock::time_point start = Clock::now();
    CFileItemList items;
    XFILE::CHTTPDirectory folder;
    if (!folder.GetDirectory(CURL(url), items) || items.Size() != ListingEntries)
    {
      state.SkipWithError("the listing fell short");
      return;
    }
    ours += SecondsSince(start);

    std::string page;
    CURL_HANDLE* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToString);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &page);
    start = Clock::now();
    const CURLcode code = curl_easy_perform(h);
    bare += SecondsSince(start);
    curl_easy_cleanup(h);
    if (code != CURLE_OK || page.empty())
    {
      state.SkipWithError("the bare fetch failed");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["listing_ms"] = ours * 1e3 / runs;
  state.counters["fetch_ms"] = bare * 1e3 / runs;
  std::printf("10,000-entry autoindex: the HTTP folder %.1f ms, bare libcurl fetch %.1f ms, "
              "ratio of the fetch to the listing %.3f\n",
              ours * 1e3 / runs, bare * 1e3 / runs, bare / ours);
}
BENCHMARK(BM_TenThousandEntryListing)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
