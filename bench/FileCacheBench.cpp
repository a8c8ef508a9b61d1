// Reading a 1 GiB file through XFILE::CFile with FILE_OPEN_CACHED, once with
// the memory ring and once with the temporary-file strategy, against a bare
// read() loop over the same file in the same run. Both read in blocks of
// 128 KiB. The file is sparse, so the disk stays out of the source side.
//
// Each strategy also runs against the least its own store costs, done bare:
// read() into a ring of the cache's size (the bytes must land in memory the
// size of the ring, which no core's cache holds), and read(), write() and
// read() again through a file in the temporary folder.

#include "bench/WholeReads.h"
#include "filesystem/File.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace
{

constexpr int64_t FileSize = int64_t(1) << 30;
constexpr size_t BlockSize = 128 * 1024;
// The most the cache's thread reads from its source at once.
constexpr size_t ThreadReadSize = 4 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

// Seconds for one whole read; negative when it fell short.
double ThroughCache(const std::string& path, char* buffer)
{
  return bench::TimedWholeRead(path, XFILE::FILE_OPEN_CACHED, buffer, BlockSize, FileSize);
}

double ThroughRead(const std::string& path, char* buffer)
{
  const Clock::time_point start = Clock::now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return -1.0;
  int64_t total = 0;
  for (;;)
  {
    const ssize_t n = read(fd, buffer, BlockSize);
    if (n <= 0)
      break;
    total += n;
  }
  close(fd);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return total == FileSize ? seconds : -1.0;
}

// The bytes arrive in a ring of the cache's size, in the thread's largest reads.
double IntoRing(const std::string& path, char* ring, size_t ringSize)
{
  const Clock::time_point start = Clock::now();
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return -1.0;
  int64_t total = 0;
  size_t at = 0;
  for (;;)
  {
    const size_t step = std::min(ThreadReadSize, ringSize - at);
    const ssize_t n = read(fd, ring + at, step);
    if (n <= 0)
      break;
    total += n;
    at = (at + static_cast<size_t>(n)) % ringSize;
  }
  close(fd);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return total == FileSize ? seconds : -1.0;
}

// Every block written to a new file in the folder and read back from it.
double ThroughTemporaryFile(const std::string& path, const std::string& folder, char* buffer)
{
  const Clock::time_point start = Clock::now();
  const std::string store = folder + "/bare.cache";
  const int fd = open(path.c_str(), O_RDONLY);
  const int out = open(store.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  int64_t total = 0;
  while (fd >= 0 && out >= 0)
  {
    const ssize_t n = read(fd, buffer, BlockSize);
    if (n <= 0 || pwrite(out, buffer, static_cast<size_t>(n), total) != n ||
        pread(out, buffer, static_cast<size_t>(n), total) != n)
      break;
    total += n;
  }
  if (fd >= 0)
    close(fd);
  if (out >= 0)
    close(out);
  unlink(store.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return total == FileSize ? seconds : -1.0;
}

void RunAgainstRead(benchmark::State& state, uint32_t memoryBytes, const char* name)
{
  testsupport::WireVfs();
  const testsupport::CTempFolder temp("pemtar-cachebench");
  CSpecialPaths::SetTempPath(temp.Folder());
  const testsupport::CScopedFileCache cache(memoryBytes);
  const bench::CSparseFile file(FileSize, "pemtar-cachebench");
  if (file.Path().empty() || !temp.IsValid())
  {
    state.SkipWithError("cannot create the files in /tmp");
    return;
  }
  void* block = nullptr;
  if (posix_memalign(&block, 4096, BlockSize) != 0)
  {
    state.SkipWithError("out of memory");
    return;
  }
  const std::unique_ptr<void, decltype(&std::free)> owner(block, &std::free);
  char* const buffer = static_cast<char*>(block);
  // Page-aligned as the cache's ring is: copies to an unaligned target run
  // at a fraction of the speed on some processors.
  void* ringBlock = nullptr;
  if (memoryBytes > 0 && posix_memalign(&ringBlock, 4096, memoryBytes) != 0)
  {
    state.SkipWithError("out of memory");
    return;
  }
  const std::unique_ptr<void, decltype(&std::free)> ringOwner(ringBlock, &std::free);
  char* const ring = static_cast<char*>(ringBlock);
  // The bare form of the strategy's own store.
  const auto store = [&] {
    return memoryBytes > 0 ? IntoRing(file.Path(), ring, memoryBytes)
                           : ThroughTemporaryFile(file.Path(), temp.Folder(), buffer);
  };

  if (ThroughCache(file.Path(), buffer) < 0 || ThroughRead(file.Path(), buffer) < 0)
  {
    state.SkipWithError("a warm-up read failed");
    return;
  }

  double cacheSeconds = 0;
  double readSeconds = 0;
  double storeSeconds = 0;
  for (auto _ : state)
  {
    const double cached = ThroughCache(file.Path(), buffer);
    const double bare = ThroughRead(file.Path(), buffer);
    const double stored = store();
    if (cached < 0 || bare < 0 || stored < 0)
    {
      state.SkipWithError("a read failed");
      return;
    }
    cacheSeconds += cached;
    readSeconds += bare;
    storeSeconds += stored;
  }

  const double runs = static_cast<double>(state.iterations());
  const double mebibytes = static_cast<double>(FileSize) / (1024.0 * 1024.0);
  const double cacheRate = mebibytes * runs / cacheSeconds;
  const double readRate = mebibytes * runs / readSeconds;
  const double storeRate = mebibytes * runs / storeSeconds;
  state.counters["cache_MiB_per_s"] = cacheRate;
  state.counters["read_MiB_per_s"] = readRate;
  state.counters["store_MiB_per_s"] = storeRate;
  state.counters["cache_over_read"] = cacheRate / readRate;
  state.counters["cache_over_store"] = cacheRate / storeRate;
  std::printf("%s: file cache %.0f MiB/s, read() %.0f MiB/s, ratio %.3f (goal >= 0.9)\n", name,
              cacheRate, readRate, cacheRate / readRate);
  std::printf("%s: the store done bare (%s) %.0f MiB/s, ratio to it %.3f, its own to read() %.3f\n",
              name, memoryBytes > 0 ? "read() into the ring" : "read(), write(), read() of a file",
              storeRate, cacheRate / storeRate, storeRate / readRate);
}

void BM_OneGiBThroughTheRingAgainstRead(benchmark::State& state)
{
  RunAgainstRead(state, 20971520, "ring");
}
BENCHMARK(BM_OneGiBThroughTheRingAgainstRead)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OneGiBThroughTheTemporaryFileAgainstRead(benchmark::State& state)
{
  RunAgainstRead(state, 0, "temporary file");
}
BENCHMARK(BM_OneGiBThroughTheTemporaryFileAgainstRead)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
