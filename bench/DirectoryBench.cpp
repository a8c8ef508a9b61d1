// A folder of 20,000 files listed through XFILE::CDirectory (local folder
// class, directory cache, mask and hidden filters, file items) against a bare
// readdir + fstatat loop over the same folder in the same run that keeps the
// same strings (each entry's label and path) with its size and time. The
// ratio is bare time over CDirectory time: 1.0 would mean the front object
// costs nothing beyond the system calls and those strings. The listing with LIST_BYPASS_CACHE shows
// what the deep copy into the directory cache adds.

#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItemList.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int FILES = 20000;

using Clock = std::chrono::steady_clock;

// The movie folder every listing reads; aborts where it cannot be made.
class CMovieFolder
{
public:
  CMovieFolder() : m_path(m_folder.Folder())
  {
    if (!m_folder.IsValid())
      std::abort();
    for (int i = 0; i < FILES; ++i)
    {
      char name[64];
      std::snprintf(name, sizeof(name), "Movie %05d.mkv", i);
      const int fd = open((m_path + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0)
        std::abort();
      close(fd);
    }
  }

  const std::string& Path() const { return m_path; }

private:
  const testsupport::CTempFolder m_folder{"pemtar-dirbench"};
  const std::string m_path;
};

double ThroughCDirectory(const std::string& path, int flags = 0)
{
  const Clock::time_point start = Clock::now();
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(path, items, "", flags) || items.Size() != FILES)
    std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThroughBareLoop(const std::string& path)
{
  const Clock::time_point start = Clock::now();
  DIR* dir = opendir(path.c_str());
  if (!dir)
    std::abort();
  // The strings each item holds: its label, the name, and its path.
  struct Entry
  {
    std::string label;
    std::string path;
    int64_t size;
    time_t modified;
  };
  std::vector<Entry> entries;
  while (const dirent* entry = readdir(dir))
  {
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0)
      continue;
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    std::string full;
    full.reserve(path.size() + name.size());
    full.append(path).append(name);
    entries.push_back({std::move(name), std::move(full), st.st_size, st.st_mtime});
  }
  closedir(dir);
  benchmark::DoNotOptimize(entries.data());
  if (entries.size() != FILES)
    std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_CDirectoryAgainstReaddirStat(benchmark::State& state)
{
  testsupport::WireVfs();
  const CMovieFolder folder;
  // Warm the dentry and inode caches for both.
  ThroughBareLoop(folder.Path());
  ThroughCDirectory(folder.Path());

  double directoryMs = 0;
  double bypassMs = 0;
  double bareMs = 0;
  for (auto _ : state)
  {
    bareMs += ThroughBareLoop(folder.Path());
    directoryMs += ThroughCDirectory(folder.Path());
    bypassMs += ThroughCDirectory(folder.Path(), XFILE::LIST_BYPASS_CACHE);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cdirectory_ms"] = directoryMs / runs;
  state.counters["cdirectory_bypass_cache_ms"] = bypassMs / runs;
  state.counters["readdir_stat_ms"] = bareMs / runs;
  state.counters["bare_over_cdirectory"] = bareMs / directoryMs;
  state.SetItemsProcessed(state.iterations() * FILES * 3);
}
BENCHMARK(BM_CDirectoryAgainstReaddirStat)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
