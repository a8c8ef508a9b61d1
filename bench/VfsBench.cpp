// Reading a 1 GiB file through XFILE::CFile against `cat FILE > /dev/null`
// of the same file: the cost of the front object and the local-file
// implementation over plain read calls. Both read in blocks of 128 KiB,
// cat's own block size. The file is sparse, so the disk stays out of it.

#include "bench/WholeReads.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

extern char** environ;

namespace
{

constexpr int64_t FileSize = int64_t(1) << 30;
constexpr size_t BlockSize = 128 * 1024;

using Clock = std::chrono::steady_clock;

// Seconds for one whole read; negative when the read fell short.
double ThroughCFile(const std::string& path, char* buffer)
{
  return bench::TimedWholeRead(path, 0, buffer, BlockSize, FileSize);
}

double ThroughCat(const std::string& path)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "cat";
  std::string argument = path;
  char* argv[] = {program.data(), argument.data(), nullptr};

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1.0;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ReadOneGiBThroughCFileAgainstCat(benchmark::State& state)
{
  testsupport::WireVfs();
  const bench::CSparseFile file(FileSize, "pemtar-vfsbench");
  if (file.Path().empty())
  {
    state.SkipWithError("cannot create the sparse file in /tmp");
    return;
  }
  // Page-aligned, as cat's own buffer is.
  void* block = nullptr;
  if (posix_memalign(&block, 4096, BlockSize) != 0)
  {
    state.SkipWithError("out of memory");
    return;
  }
  const std::unique_ptr<void, decltype(&std::free)> owner(block, &std::free);
  char* const buffer = static_cast<char*>(block);

  // One warm-up of each, so that neither pays for first touches.
  if (ThroughCFile(file.Path(), buffer) < 0 || ThroughCat(file.Path()) < 0)
  {
    state.SkipWithError("a warm-up read failed");
    return;
  }

  double cfileSeconds = 0;
  double catSeconds = 0;
  for (auto _ : state)
  {
    const double cfile = ThroughCFile(file.Path(), buffer);
    const double cat = ThroughCat(file.Path());
    if (cfile < 0 || cat < 0)
    {
      state.SkipWithError("a read failed");
      return;
    }
    cfileSeconds += cfile;
    catSeconds += cat;
  }

  const double runs = static_cast<double>(state.iterations());
  const double mebibytes = static_cast<double>(FileSize) / (1024.0 * 1024.0);
  const double cfileRate = mebibytes * runs / cfileSeconds;
  const double catRate = mebibytes * runs / catSeconds;
  state.counters["cfile_MiB_per_s"] = cfileRate;
  state.counters["cat_MiB_per_s"] = catRate;
  state.counters["cfile_over_cat"] = cfileRate / catRate;
  state.SetBytesProcessed(state.iterations() * FileSize * 2);
  std::printf("CFile: %.0f MiB/s, cat: %.0f MiB/s, ratio CFile/cat: %.3f (goal >= 0.9)\n",
              cfileRate, catRate, cfileRate / catRate);
}
BENCHMARK(BM_ReadOneGiBThroughCFileAgainstCat)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
