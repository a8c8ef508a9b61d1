// Guarded calls into a live-TV back-end against bare ones: a million
// "GetChannelsAmount" calls of the test back-end through CPVRClient (ready,
// the TV or radio capability, the exception guard), and as many through
// the same entry of the same loaded library's table, in the same run.
// Goal: at most 1.3.

#include "addons/AddonProps.h"
#include "core/Log.h"
#include "pvr/addons/PVRClient.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

constexpr long Calls = 1'000'000;
double ratio = 0.0;

void BM_GetChannelsAmount(benchmark::State& state)
{
  testsupport::WireVfs();
  CLog::SetLogLevel(-1);

  char folder[] = "/tmp/pemtar-bench-pvr-XXXXXX";
  if (mkdtemp(folder) == nullptr)
  {
    state.SkipWithError("no folder");
    return;
  }
  const std::filesystem::path switches = std::filesystem::path(folder) / "switch";
  std::ofstream(switches) << "channels=5\n";
  setenv("PEMTAR_TEST_PVR_SWITCH", switches.c_str(), 1);

  const std::filesystem::path library(PEMTAR_TEST_PVR_ADDON);
  ADDON::AddonProps props("pvr.bench", ADDON::ADDON_PVRCLIENT, "1.0.0", "1.0.0");
  props.name = "bench";
  props.path = library.parent_path().string();
  props.libname = library.filename().string();
  PVR::CPVRClient client(props);
  if (client.Create(1) != ADDON_STATUS_OK || !client.IsReady())
  {
    state.SkipWithError("the test back-end was not created");
    std::filesystem::remove_all(folder);
    return;
  }
  const auto bare = client.Table()->GetChannelsAmount;

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        long sum = 0;
        for (long i = 0; i < Calls; ++i)
          sum += bare();
        return sum;
      },
      [&] {
        long sum = 0;
        for (long i = 0; i < Calls; ++i)
          sum += client.GetChannelsAmount();
        return sum;
      },
      "guarded/bare");
  client.Destroy();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GetChannelsAmount)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("PVRClientCall: guarded/bare %.2f (goal <= 1.3)\n", ratio); });
}
