// Reading every member of a deflated ZIP archive of 200 MiB of text through
// zip:// against libarchive reading the same members in process, in the same
// run. The members are of 4 MiB, which are inflated as they are read rather
// than copied to the temporary folder first. The ratio is libarchive's time
// over ours: 1.0 is as fast as libarchive.

#include "ArchiveBaseline.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ZipManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr size_t MemberSize = 4 * 1024 * 1024;
constexpr int MemberCount = 50;

double Milliseconds(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Words and numbers, as text compresses: about a third of its size.
void WriteText(const std::string& path, uint32_t seed)
{
  static const char* const words[] = {"archive ", "member ", "folder ", "deflate ",
                                      "stored ",  "seek\n",  "byte ",   "zip "};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(MemberSize + 16);
  while (text.size() < MemberSize)
  {
    text += words[random() % 8];
    text += std::to_string(random() % 1000000);
  }
  text.resize(MemberSize);
  std::ofstream(path, std::ios::binary) << text;
}

struct Archive
{
  testsupport::CTempFolder folder{"pemtar-zipbench"};
  std::string path;
  std::vector<std::string> members;
};

// Made once for the run, in a folder removed at exit.
const Archive& TheArchive()
{
  static Archive made;
  static const bool ready = [] {
    std::vector<std::string> command = {"env", "-C", made.folder.Path("in"),
                                        "zip", "-q", made.folder.Path("bench.zip")};
    for (int i = 0; i < MemberCount; ++i)
    {
      const std::string name = "member" + std::to_string(i) + ".txt";
      made.folder.Write("in/" + name, "");
      WriteText(made.folder.Path("in/" + name), static_cast<uint32_t>(i));
      command.push_back(name);
      made.members.push_back(name);
    }
    if (testsupport::RunTool(command, "", "", false, std::chrono::minutes(5)) != 0)
      return false;
    made.path = made.folder.Path("bench.zip");
    return true;
  }();
  (void)ready;
  return made;
}

double ThroughZipProtocol(const Archive& archive, int64_t& bytes)
{
  static std::vector<char> buffer(1 << 18);
  bytes = 0;
  const auto start = Clock::now();
  for (const std::string& member : archive.members)
  {
    XFILE::CFile file;
    if (!file.Open(PathUtils::CreateArchivePath("zip", CURL(archive.path), member, "")))
    {
      std::fprintf(stderr, "cannot open %s\n", member.c_str());
      continue;
    }
    ssize_t got = 0;
    while ((got = file.Read(buffer.data(), buffer.size())) > 0)
      bytes += got;
  }
  return Milliseconds(start);
}

double ThroughLibarchive(const Archive& archive, int64_t& bytes)
{
  const auto start = Clock::now();
  bytes = bench::ReadWithLibarchive(archive.path, archive.members);
  return Milliseconds(start);
}

void BM_ReadEveryMember(benchmark::State& state)
{
  testsupport::WireVfs();
  const Archive& archive = TheArchive();
  if (archive.path.empty())
  {
    state.SkipWithError("zip could not make the archive");
    return;
  }
  int64_t bytes = 0;
  int64_t plainBytes = 0;
  ThroughZipProtocol(archive, bytes);
  ThroughLibarchive(archive, plainBytes);

  double oursMs = 0;
  double plainMs = 0;
  for (auto _ : state)
  {
    plainMs += ThroughLibarchive(archive, plainBytes);
    oursMs += ThroughZipProtocol(archive, bytes);
  }
  if (plainBytes != bytes)
    state.SkipWithError("libarchive and zip:// read different amounts");
  const double runs = static_cast<double>(state.iterations());
  state.counters["zip_ms"] = oursMs / runs;
  state.counters["libarchive_ms"] = plainMs / runs;
  state.SetBytesProcessed(state.iterations() * bytes);
  std::printf("%d members, %.1f MB unpacked from a %.1f MB archive: zip:// %.1f ms, "
              "libarchive %.1f ms; ratio libarchive/zip:// %.3f (goal: at least 0.8)\n",
              MemberCount, static_cast<double>(bytes) / 1e6,
              static_cast<double>(std::filesystem::file_size(archive.path)) / 1e6, oursMs / runs,
              plainMs / runs, plainMs / oursMs);
}
BENCHMARK(BM_ReadEveryMember)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
