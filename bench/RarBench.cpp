// The RAR library against bsdtar on the same archives in the same run: a
// member of 19 MiB in LZ blocks (read_format_rar_multi_lzss_blocks.rar), one
// of 230 MiB in PPMd and LZ blocks (read_format_rar_ppmd_lzss_conversion.rar),
// a member whose blocks pass filters (read_format_rar_filter.rar) and the
// stored multi-volume set, extracted by RarPortExtract into a folder in
// memory (/dev/shm) against "bsdtar -xf" into a folder there too, and
// through the memory sink a reader thread drains against "bsdtar -xOf" to
// /dev/null (their process starts included). bsdtar reads the set from its
// volumes joined into one file, and reports checksum errors of its own on
// the PPMd member while decoding it all. The ratios are bsdtar's time over
// ours: 1.0 is as fast as bsdtar.

#include "filesystem/protocols/lib/RarPort.h"
#include "testsupport/RarStreamReader.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// A PEMTAR_FIXTURES that is set but empty counts as unset. The result is empty when the rar folder
// does not exist, and Ready turns that into a skipped benchmark.
std::string FixtureDir()
{
  const char* env = std::getenv("PEMTAR_FIXTURES");
  const std::string dir = std::string(env != nullptr && *env != 0 ? env : PEMTAR_FIXTURES_DIR) +
                          "/rar";
  return std::filesystem::is_directory(dir) ? dir : "";
}

// For a single-file archive both paths are the same. They differ for a volume set, where the
// library starts from the first volume and bsdtar gets the joined copy. The members should cover
// the whole archive, since bsdtar decodes all of it.
struct Workload
{
  std::string archive; // what the library opens
  std::string joined; // what bsdtar opens
  std::vector<std::string> members; // what the memory sink reads
};

double Milliseconds(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The old output is deleted before the clock starts, so each run extracts into a folder that does
// not exist yet and the deletion is not timed. A result other than 1 is reported on stderr, and
// the time is returned all the same.
double ThroughExtract(const Workload& work, const std::string& out)
{
  std::filesystem::remove_all(out);
  const auto start = Clock::now();
  if (RarPortExtract(work.archive.c_str(), out.c_str(), nullptr, nullptr, nullptr, nullptr,
                     nullptr) != 1)
    std::fprintf(stderr, "RarPortExtract failed on %s\n", work.archive.c_str());
  return Milliseconds(start);
}

// The count restarts at zero, so bytes holds the size of one pass and not a sum over the runs.
// Opening each member is part of the time.
double ThroughMemorySink(const Workload& work, int64_t& bytes)
{
  const auto start = Clock::now();
  bytes = 0;
  // 256 KiB (1 << 18), static so that it does not sit on the stack.
  static char buffer[1 << 18];
  for (const std::string& member : work.members)
  {
    testsupport::CRarStreamReader reader;
    if (!reader.Open(work.archive, member))
      std::fprintf(stderr, "cannot stream %s\n", member.c_str());
    ssize_t got = 0;
    // Both the end of the member (0) and an error (negative) end the loop.
    while ((got = reader.Read(buffer, sizeof(buffer))) > 0)
      bytes += got;
  }
  return Milliseconds(start);
}

double ThroughBsdtar(const Workload& work)
{
  const auto start = Clock::now();
  testsupport::RunTool({"bsdtar", "-xOf", work.joined}, "", "", true);
  return Milliseconds(start);
}

// Unlike ThroughExtract, this creates the folder first, because bsdtar's -C changes into a folder
// that must already exist. Neither the deletion nor the creation is timed.
double ThroughBsdtarExtract(const Workload& work, const std::string& out)
{
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const auto start = Clock::now();
  testsupport::RunTool({"bsdtar", "-xf", work.joined, "-C", out}, "", "", true);
  return Milliseconds(start);
}

// Runs the four paths in turn within each iteration, so a change in the machine's load tends to
// touch them all, and reports the average of each.
void Compare(benchmark::State& state, const Workload& work, const char* label)
{
  testsupport::CTempFolder shm("pemtar-rarbench");
  // The process id keeps two runs at the same time out of each other's output. Without /dev/shm
  // the output goes into the temporary folder instead.
  const std::string out = std::filesystem::is_directory("/dev/shm")
                              ? "/dev/shm/pemtar-rarbench-" + std::to_string(getpid())
                              : shm.Path("out");
  int64_t bytes = 0;
  // One untimed round of every path, so that the first measured iteration does not pay alone for
  // reading the archive from disk.
  ThroughExtract(work, out);
  ThroughMemorySink(work, bytes);
  ThroughBsdtar(work);
  const std::string bsdtarOut = out + "-bsdtar";
  ThroughBsdtarExtract(work, bsdtarOut);

  double extractMs = 0;
  double sinkMs = 0;
  double bsdtarMs = 0;
  double bsdtarExtractMs = 0;
  for (auto _ : state)
  {
    bsdtarMs += ThroughBsdtar(work);
    bsdtarExtractMs += ThroughBsdtarExtract(work, bsdtarOut);
    extractMs += ThroughExtract(work, out);
    sinkMs += ThroughMemorySink(work, bytes);
  }
  // Folders under /dev/shm lie outside the temporary folder and would keep their memory after the
  // run, so they are removed by hand.
  std::filesystem::remove_all(out);
  std::filesystem::remove_all(bsdtarOut);
  const double runs = static_cast<double>(state.iterations());
  state.counters["extract_ms"] = extractMs / runs;
  state.counters["sink_ms"] = sinkMs / runs;
  state.counters["bsdtar_ms"] = bsdtarMs / runs;
  state.counters["bsdtar_extract_ms"] = bsdtarExtractMs / runs;
  // This rate is over the whole iteration, all four paths together. The speed of a single path is
  // in its counter.
  state.SetBytesProcessed(state.iterations() * bytes);
  // The ratios divide sums over the same number of runs: 300 ms for bsdtar against 200 ms for the
  // library prints 1.5, the library being faster.
  std::printf("%s (%.1f MB): RarPortExtract %.1f ms, bsdtar -xf %.1f ms, memory sink %.1f ms, "
              "bsdtar -xOf %.1f ms; ratio bsdtar/extract %.3f, bsdtar/sink %.3f\n",
              label, static_cast<double>(bytes) / 1e6, extractMs / runs, bsdtarExtractMs / runs,
              sinkMs / runs, bsdtarMs / runs, bsdtarExtractMs / extractMs, bsdtarMs / sinkMs);
}

// Call this before touching an archive, and return when it gives false, as the error is already
// recorded in state. The file system is wired only once both checks pass.
bool Ready(benchmark::State& state, const std::string& dir)
{
  if (dir.empty())
  {
    state.SkipWithError("RAR fixtures not found: set PEMTAR_FIXTURES");
    return false;
  }
  if (!testsupport::HaveTool("bsdtar"))
  {
    state.SkipWithError("bsdtar not installed: run tools/install-deps");
    return false;
  }
  testsupport::WireVfs();
  return true;
}

void BM_RarLzMemberAgainstBsdtar(benchmark::State& state)
{
  const std::string dir = FixtureDir();
  if (!Ready(state, dir))
    return;
  const std::string archive = dir + "/read_format_rar_multi_lzss_blocks.rar";
  Compare(state, {archive, archive, {"multi_lzss_blocks_test.txt"}}, "LZ member");
}
// Real time is needed because bsdtar works in a child process, whose CPU time this process's clock
// does not count. With a fixed iteration count the function is not called again to estimate one,
// so Compare's untimed round is not repeated for that.
BENCHMARK(BM_RarLzMemberAgainstBsdtar)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RarPpmdMemberAgainstBsdtar(benchmark::State& state)
{
  const std::string dir = FixtureDir();
  if (!Ready(state, dir))
    return;
  const std::string archive = dir + "/read_format_rar_ppmd_lzss_conversion.rar";
  Compare(state, {archive, archive, {"ppmd_lzss_conversion_test.txt"}}, "PPMd and LZ member");
}
BENCHMARK(BM_RarPpmdMemberAgainstBsdtar)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RarFilteredMemberAgainstBsdtar(benchmark::State& state)
{
  const std::string dir = FixtureDir();
  if (!Ready(state, dir))
    return;
  const std::string archive = dir + "/read_format_rar_filter.rar";
  Compare(state, {archive, archive, {"bsdcat.exe"}}, "filtered member");
}
BENCHMARK(BM_RarFilteredMemberAgainstBsdtar)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The ten volumes are joined in memory in their numeric order and written out as one file for
// bsdtar, while the library gets the first volume in the fixture folder.
void BM_RarStoredVolumesAgainstBsdtar(benchmark::State& state)
{
  const std::string dir = FixtureDir();
  if (!Ready(state, dir))
    return;
  testsupport::CTempFolder temp("pemtar-rarbench");
  std::string joined;
  for (int part = 1; part <= 10; ++part)
  {
    // The longest name takes 46 characters and its terminator, so it fits.
    char name[64];
    std::snprintf(name, sizeof(name), "/rar_multivolume_uncompressed_files.part%02d.rar", part);
    joined += testsupport::ReadFile(dir + name);
  }
  // The joined file lives in temp, which therefore has to outlast the call to Compare.
  const Workload work{
      dir + "/rar_multivolume_uncompressed_files.part01.rar",
      temp.Write("joined.rar", joined),
      {"testdir/LibarchiveAddingTest2.html", "testdir/testsubdir/LibarchiveAddingTest2.html",
       "LibarchiveAddingTest2.html", "testdir/LibarchiveAddingTest.html",
       "testdir/testsubdir/LibarchiveAddingTest.html", "LibarchiveAddingTest.html"}};
  Compare(state, work, "stored volume set");
}
BENCHMARK(BM_RarStoredVolumesAgainstBsdtar)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
