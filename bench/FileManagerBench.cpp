// The file manager's two heavy paths against the plain tools in the same run:
// a folder of 2,000 files (200 MB) copied from one pane to the other by a
// file operation job on the window's own queue, against `cp -r` of the same
// folder (goal: at most 1.2 times); and the folder size of a 20,000-file tree
// against a bare nftw() adding st_size (goal: at most 2 times).

#include "bench/BenchMain.h"
#include "core/Log.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "jobs/services/FileOperationJob.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "windows/GUIWindowFileManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ftw.h>
#include <string>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times two jobs through CGUIWindowFileManager, each next to a plain counterpart on the same data.
// Both benchmarks build their files in a temporary folder, add up the seconds of either side over
// three iterations and store the quotient in a global, which main prints after the run. The count
// below is tied to the literal file-1999.bin in CopyThroughQueue, so the two must change together.
constexpr int CopyFiles = 2000;
constexpr size_t CopyFileBytes = 100 * 1024;
constexpr int TreeFolders = 200;
constexpr int TreeFilesPerFolder = 100;

// Set at the end of each benchmark; a benchmark that did not run leaves its ratio at 0.0.
double g_copyRatio = 0.0;
double g_sizeRatio = 0.0;

double Seconds(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names run from file-0000.bin to file-1999.bin, all with the same 102,400 bytes, 204,800,000 in
// total.
void MakeCopySource(const std::string& folder)
{
  const std::string bytes(CopyFileBytes, 'p');
  fs::create_directories(folder);
  for (int i = 0; i < CopyFiles; ++i)
  {
    char name[32];
    std::snprintf(name, sizeof(name), "/file-%04d.bin", i);
    std::ofstream(folder + name, std::ios::binary) << bytes;
  }
}

// Clears the target before the clock starts, so that each run copies into an empty folder.
// Building the job and queueing it are part of the measured time.
double CopyThroughQueue(CGUIWindowFileManager& window, const std::string& source,
                        const std::string& target)
{
  fs::remove_all(target);
  fs::create_directories(target);
  CFileItemList items;
  auto folder = std::make_shared<CFileItem>(source + "/", true);
  folder->Select(true);
  items.Add(folder);
  const auto start = Clock::now();
  window.AddJob(
      new CFileOperationJob(CFileOperationJob::Copy, items, target + "/", true, 16201, 16202));
  // A count of zero may also mean that the job has not begun, so the highest-numbered file must
  // exist too.
  while (CJobManager::GetInstance().IsProcessing("filemanager") > 0 ||
         !fs::exists(target + "/src/file-1999.bin"))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  // The job may have started between the two checks above, and that file's existence does not mean
  // its copy is complete, so the queue must be idle once more.
  while (CJobManager::GetInstance().IsProcessing("filemanager") > 0)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  return Seconds(start);
}

// The target exists beforehand, so cp creates target/src, the same layout as the job's. The time
// includes starting the process.
double CopyWithCp(const std::string& source, const std::string& target)
{
  fs::remove_all(target);
  fs::create_directories(target);
  const auto start = Clock::now();
  std::string out;
  // A failed cp would give a time for a partial copy and spoil the ratio, so the program stops.
  if (testsupport::RunToolForOutput({"cp", "-r", source, target + "/"}, out) != 0)
    std::abort();
  return Seconds(start);
}

void BM_CopyPaneVersusCp(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  testsupport::WireVfs();
  testsupport::CTempFolder folder{"pemtar-filemanagerbench-copy"};
  const std::string source = folder.Folder() + "src";
  MakeCopySource(source);
  CGUIWindowFileManager window;
  double ours = 0.0;
  double plain = 0.0;
  // The benchmark's own milliseconds cover both copies and the clearing of the targets; only the
  // ratio counter compares the two sides.
  for (auto _ : state)
  {
    ours += CopyThroughQueue(window, source, folder.Folder() + "ours");
    plain += CopyWithCp(source, folder.Folder() + "plain");
  }
  g_copyRatio = ours / plain;
  state.counters["ratio"] = g_copyRatio;
}
BENCHMARK(BM_CopyPaneVersusCp)->Unit(benchmark::kMillisecond)->Iterations(3);

// nftw() passes no user pointer to its callback, so the sum has to be a global, set to zero before
// each walk.
int64_t g_nftwTotal = 0;

int AddSize(const char*, const struct stat* info, int type, FTW*)
{
  // Folders have an st_size of their own, which must not count. Returning 0 lets the walk go on.
  if (type == FTW_F)
    g_nftwTotal += info->st_size;
  return 0;
}

void BM_FolderSizeVersusNftw(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  testsupport::WireVfs();
  testsupport::CTempFolder folder{"pemtar-filemanagerbench-tree"};
  const std::string root = folder.Folder() + "tree";
  for (int d = 0; d < TreeFolders; ++d)
  {
    const std::string sub = root + "/folder-" + std::to_string(d);
    fs::create_directories(sub);
    // File f holds f bytes, from 0 to 99: 4,950 bytes a folder and 990,000 in the whole tree.
    for (int f = 0; f < TreeFilesPerFolder; ++f)
      std::ofstream(sub + "/f" + std::to_string(f)) << std::string(static_cast<size_t>(f), 'x');
  }
  CGUIWindowFileManager window;
  double ours = 0.0;
  double plain = 0.0;
  for (auto _ : state)
  {
    auto start = Clock::now();
    const int64_t size = window.FolderSize(root, nullptr);
    ours += Seconds(start);
    start = Clock::now();
    g_nftwTotal = 0;
    // At most 32 folders are held open at once, and FTW_PHYS keeps the walk from following
    // symbolic links.
    nftw(root.c_str(), AddSize, 32, FTW_PHYS);
    plain += Seconds(start);
    // Equal totals show that both sides counted the same bytes; a walk that broke off early would
    // show up here as well.
    if (size != g_nftwTotal)
      state.SkipWithError("the sizes differ");
  }
  g_sizeRatio = ours / plain;
  state.counters["ratio"] = g_sizeRatio;
}
BENCHMARK(BM_FolderSizeVersusNftw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("file manager copy / cp -r: %.2f (goal <= 1.2); folder size / nftw: %.2f "
                "(goal <= 2.0)\n",
                g_copyRatio, g_sizeRatio);
  });
}
