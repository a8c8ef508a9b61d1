// Loading a 1 MiB M3U (about 15,000 "#EXTINF" entries) and a 1 MiB PLS
// through the playlist format classes (the file system, charset checks,
// path resolution, a file item per entry) against a bare std::getline loop
// over the same file building the same (path, title, duration) records.
// Prints each throughput and the time ratio to the bare loop (goal: <= 2).
// Run: build/<release folder>/bench/bench_PlaylistLoad --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true

#include "playlists/PlayList.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlayListPLS.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include "ThroughputReporter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Generates one M3U and one PLS file in a temporary folder, then times parsing each with a plain
// loop and with the playlist class. Both files are written once, before the benchmarks run, and
// all four benchmarks read them from disk in every iteration. Throughput is worked out from the
// file size, and main asks the reporter for the ratios once the runs are over. Entries are added
// only while they fit, so neither file exceeds this size.
constexpr size_t TargetSize = PLAYLIST::CPlayList::MaxFileSize - 256;

struct Record
{
  std::string path;
  std::string title;
  int duration = 0;
};

// The moduli spread entries over repeating folders while the number keeps each path distinct: 100
// gives "Artist 3/Album 9/100.mp3".
std::string EntryPath(int i)
{
  return "Artist " + std::to_string(i % 97) + "/Album " + std::to_string(i % 13) + "/" +
         std::to_string(i) + ".mp3";
}

const std::string& Folder()
{
  // Static, so the folder lasts until the program exits and every caller shares it. File names are
  // appended to the path directly, so it has to end in a slash.
  static const testsupport::CTempFolder folder("pemtar-playlistbench");
  static const std::string path = folder.Folder();
  return path;
}

std::string MakeFile(const char* name, bool pls)
{
  std::string text = pls ? "[playlist]\n" : "#EXTM3U\n";
  int i = 0;
  while (true)
  {
    const std::string n = std::to_string(i + 1);
    // Titles and PLS keys count from 1, paths from 0, and durations run from 100 to 399. The first
    // M3U entry is "#EXTINF:100,Title 1" followed by "Artist 0/Album 0/0.mp3"; the first PLS entry
    // has File1, Title1 and Length1=100.
    std::string entry = pls ? "File" + n + "=" + EntryPath(i) + "\nTitle" + n + "=Title " + n +
                                  "\nLength" + n + "=" + std::to_string(100 + i % 300) + "\n"
                            : "#EXTINF:" + std::to_string(100 + i % 300) + ",Title " + n + "\n" +
                                  EntryPath(i) + "\n";
    if (text.size() + entry.size() > TargetSize)
      break;
    text += entry;
    ++i;
  }
  const std::string path = Folder() + name;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // anyone measures or reads it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

const std::string& M3UPath()
{
  static const std::string path = MakeFile("list.m3u", false);
  return path;
}

const std::string& PLSPath()
{
  static const std::string path = MakeFile("list.pls", true);
  return path;
}

size_t FileSize(const std::string& path)
{
  // Opening at the end makes the first read position equal to the size in bytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<size_t>(in.tellg());
}

void BM_M3UPlain(benchmark::State& state)
{
  const std::string& path = M3UPath();
  const std::string base = Folder();
  for (auto _ : state)
  {
    std::ifstream in(path, std::ios::binary);
    std::vector<Record> records;
    // Carries title and duration from an "#EXTINF" line to the path line after it, which completes
    // the record.
    Record next;
    std::string line;
    while (std::getline(in, line))
    {
      // This test must come before the general '#' test below, which would otherwise drop these
      // lines as comments.
      if (line.rfind("#EXTINF:", 0) == 0)
      {
        const size_t comma = line.find(',');
        // The offset 8 is the length of "#EXTINF:", and atoi stops at the comma, so
        // "#EXTINF:100,Title 1" gives 100.
        next.duration = std::atoi(line.c_str() + 8);
        next.title = line.substr(comma + 1);
        continue;
      }
      if (line.empty() || line[0] == '#')
        continue;
      next.path = base + line;
      records.push_back(std::move(next));
      // The move copies the duration and leaves the strings unspecified, so without this reset a
      // path with no "#EXTINF" line would inherit old values.
      next = Record();
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize(path)));
}
BENCHMARK(BM_M3UPlain)->Unit(benchmark::kMillisecond);

void BM_M3UFormat(benchmark::State& state)
{
  const std::string& path = M3UPath();
  for (auto _ : state)
  {
    PLAYLIST::CPlayListM3U list;
    // An empty list counts as a failure too, so a load that yields nothing is not reported as a
    // fast one.
    if (!list.Load(path) || list.size() == 0)
      state.SkipWithError("M3U not loaded");
    benchmark::DoNotOptimize(list.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize(path)));
}
BENCHMARK(BM_M3UFormat)->Unit(benchmark::kMillisecond);

void BM_PLSPlain(benchmark::State& state)
{
  const std::string& path = PLSPath();
  const std::string base = Folder();
  for (auto _ : state)
  {
    std::ifstream in(path, std::ios::binary);
    std::vector<Record> records;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
    {
      const size_t equals = line.find('=');
      if (equals == std::string::npos)
        continue;
      const char* key = line.c_str();
      const bool file = line.rfind("File", 0) == 0;
      const bool title = line.rfind("Title", 0) == 0;
      const bool length = line.rfind("Length", 0) == 0;
      if (!file && !title && !length)
        continue;
      // The offsets are the lengths of "File", "Title" and "Length", and atoi stops at '=', so
      // "Title12=x" gives 12. A missing number gives 0, which is skipped because n - 1 below would
      // wrap round.
      const size_t n = static_cast<size_t>(std::atoi(key + (file ? 4 : title ? 5 : 6)));
      if (n == 0)
        continue;
      // The number in the key picks the record, so the three keys of an entry may come in any
      // order. If File3 came first, it would make three records, the first two still empty.
      if (records.size() < n)
        records.resize(n);
      Record& record = records[n - 1];
      const std::string value = line.substr(equals + 1);
      if (file)
        record.path = base + value;
      else if (title)
        record.title = value;
      else
        record.duration = std::atoi(value.c_str());
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize(path)));
}
BENCHMARK(BM_PLSPlain)->Unit(benchmark::kMillisecond);

void BM_PLSFormat(benchmark::State& state)
{
  const std::string& path = PLSPath();
  for (auto _ : state)
  {
    PLAYLIST::CPlayListPLS list;
    if (!list.Load(path) || list.size() == 0)
      state.SkipWithError("PLS not loaded");
    benchmark::DoNotOptimize(list.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize(path)));
}
BENCHMARK(BM_PLSFormat)->Unit(benchmark::kMillisecond);

void PrintRatio(const CThroughputReporter& reporter, const char* what, const std::string& ours,
                const std::string& raw)
{
  double ratio = 0;
  // Prints nothing when the reporter has no ratio to give, for instance when a filter left one of
  // the pair out.
  if (reporter.Ratio(raw, ours, ratio))
    std::printf("  %s: time of the format class / bare getline loop = %.2f\n", what, ratio);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  testsupport::WireVfs();
  // Writing both files here keeps their creation out of the first timed benchmark that uses them.
  M3UPath();
  PLSPath();
  CThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintThroughputs(FileSize(M3UPath()), 16);
  // These strings must match the registered function names, or the reporter cannot find the
  // results.
  PrintRatio(reporter, "M3U", "BM_M3UFormat", "BM_M3UPlain");
  PrintRatio(reporter, "PLS", "BM_PLSFormat", "BM_PLSPlain");
  benchmark::Shutdown();
  return 0;
}
