// The visualisation's audio path against the work it needs done by hand:
// 20,000 engine blocks of 512 floats through CVisualisation::OnAudioData
// of the test library wanting spectrum data with a sync delay of 2, and the
// same copies into a ring of three buffers with the same 256-point
// CFrequencyAnalyzer and a direct call of the library's audio entry, in
// the same run. Goal: at most 1.3.

#include "addons/AddonProps.h"
#include "addons/binary/kinds/Visualisation.h"
#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "jobs/services/FrequencyAnalyzer.h"
#include "testsupport/VfsWiring.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

constexpr int Blocks = 20'000;
constexpr int BlockFloats = 512;
constexpr int Delay = 2;
double ratio = 0.0;

void BM_Feed(benchmark::State& state)
{
  testsupport::WireVfs();
  CLog::SetLogLevel(-1);

  char folder[] = "/tmp/pemtar-bench-vis-XXXXXX";
  if (mkdtemp(folder) == nullptr)
  {
    state.SkipWithError("no user folder");
    return;
  }
  CSpecialPaths::SetProfilePath(std::string(folder) + "/");
  const std::filesystem::path user = std::filesystem::path(folder) / "addon_data/vis.bench";
  std::filesystem::create_directories(user);
  std::ofstream(user / "switch") << "freq\ndelay " << Delay << "\nquiet\n";

  const std::filesystem::path library(PEMTAR_TEST_VISUALISATION);
  ADDON::AddonProps props("vis.bench", ADDON::ADDON_VISUALIZATION, "1.0.0", "1.0.0");
  props.name = "bench";
  props.path = library.parent_path().string();
  props.libname = library.filename().string();
  ADDON::CVisualisation vis(props);
  if (!vis.Create(0, 0, 64, 64, nullptr))
  {
    state.SkipWithError("the test visualisation was not created");
    std::filesystem::remove_all(folder);
    return;
  }
  // dlopen of the same file shares the image the visualisation created.
  void* handle = dlopen(PEMTAR_TEST_VISUALISATION, RTLD_NOW | RTLD_LOCAL);
  const auto getAddon = handle ? reinterpret_cast<ADDON_GetAddonFn>(dlsym(handle, "get_addon"))
                               : nullptr;
  if (getAddon == nullptr)
  {
    state.SkipWithError("the test visualisation does not load");
    std::filesystem::remove_all(folder);
    return;
  }
  Visualisation table{};
  getAddon(&table);

  std::vector<float> block(BlockFloats);
  for (int i = 0; i < BlockFloats; ++i)
    block[static_cast<size_t>(i)] = static_cast<float>(std::sin(0.05 * i));
  CFrequencyAnalyzer analyzer(256, false);
  std::vector<float> ring[Delay + 1];
  for (auto& buffer : ring)
    buffer.resize(BlockFloats);
  float freq[512] = {};
  // Both sides start with the delay filled, so every block of a round
  // reaches the library.
  long index = Delay;
  for (int b = 0; b < Delay; ++b)
  {
    std::memcpy(ring[b].data(), block.data(), BlockFloats * sizeof(float));
    vis.OnAudioData(block.data(), BlockFloats);
  }

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        long calls = 0;
        for (int b = 0; b < Blocks; ++b, ++index)
        {
          std::memcpy(ring[index % (Delay + 1)].data(), block.data(), BlockFloats * sizeof(float));
          const std::vector<float>& oldest = ring[(index - Delay) % (Delay + 1)];
          analyzer.Calculate(oldest.data(), freq);
          table.AudioData(oldest.data(), BlockFloats, freq, 256);
          ++calls;
        }
        return calls;
      },
      [&] {
        for (int b = 0; b < Blocks; ++b)
          vis.OnAudioData(block.data(), BlockFloats);
        return static_cast<long>(Blocks);
      },
      "feed/plain");
  vis.Stop();
  dlclose(handle);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Feed)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("VisualisationFeed: feed/plain %.2f (goal <= 1.3)\n", ratio); });
}
