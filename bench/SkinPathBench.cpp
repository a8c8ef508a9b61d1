// 100,000 GetSkinPath calls for the window files of the shipped skin, half
// of them names the skin does not have, against the same number of plain
// joins of the skin's folder, its resolution folder and the name with an
// Exists through the directory cache: the look-up the skin cannot avoid.
// Prints the time ratio.
// Run: build/bench/bench/bench_SkinPath --benchmark_repetitions=5
//        --benchmark_report_aggregates_only=true

#include "addons/AddonType.h"
#include "addons/kinds/AddonKindsWiring.h"
#include "addons/kinds/SkinInfo.h"
#include "application/AddonLookup.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/PathUtils.h"
#include "testsupport/VfsWiring.h"

#include "ThroughputReporter.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int Calls = 100000;

struct CFixture
{
  CFixture()
  {
    WireAddonKinds();
    const auto descriptor = ADDON::CAddonManagerLookup::ReadDescriptor(
        std::string(PEMTAR_ADDONS_DIR) + "/skin.pemtar", ADDON::ADDON_SKIN);
    if (descriptor == nullptr)
      return;
    skin = ADDON::SkinFromDescriptor(*descriptor);
    skin->Start();
    folder = skin->GetResolutions().front().mode;
    for (const auto& entry : std::filesystem::directory_iterator(
             CSpecialPaths::TranslatePath(PathUtils::AddFileToFolder(skin->Path(), folder))))
    {
      if (entry.path().extension() != ".xml")
        continue;
      names.push_back(entry.path().filename().string());
      names.push_back("Missing" + entry.path().filename().string());
    }
  }

  std::shared_ptr<ADDON::CSkinInfo> skin;
  std::string folder;
  std::vector<std::string> names;
};

const CFixture& Fixture()
{
  static const CFixture fixture;
  return fixture;
}

void BM_JoinAndExists(benchmark::State& state)
{
  const CFixture& fixture = Fixture();
  if (fixture.skin == nullptr || fixture.names.empty())
  {
    state.SkipWithError("the shipped skin is missing");
    return;
  }
  const std::string path = fixture.skin->Path();
  for (auto _ : state)
  {
    size_t found = 0;
    for (int i = 0; i < Calls; ++i)
    {
      const std::string file = PathUtils::AddFileToFolder(
          PathUtils::AddFileToFolder(path, fixture.folder),
          fixture.names[i % fixture.names.size()]);
      found += XFILE::CFile::Exists(file) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  // One "byte" a call, so the reporter's ratio is the ratio of times.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Calls);
}
BENCHMARK(BM_JoinAndExists)->Unit(benchmark::kMillisecond);

void BM_GetSkinPath(benchmark::State& state)
{
  const CFixture& fixture = Fixture();
  if (fixture.skin == nullptr || fixture.names.empty())
  {
    state.SkipWithError("the shipped skin is missing");
    return;
  }
  for (auto _ : state)
  {
    size_t length = 0;
    for (int i = 0; i < Calls; ++i)
      length += fixture.skin->GetSkinPath(fixture.names[i % fixture.names.size()]).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Calls);
}
BENCHMARK(BM_GetSkinPath)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  testsupport::WireVfs();
  Fixture();
  CThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ratio = 0;
  if (reporter.Ratio("BM_JoinAndExists", "BM_GetSkinPath", ratio))
    std::printf("  %d skin paths: time of GetSkinPath / join and Exists = %.2f\n", Calls, ratio);
  benchmark::Shutdown();
  return 0;
}
