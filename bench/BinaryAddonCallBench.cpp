// Guarded calls into a native add-on against bare ones: ten million
// "ADDON_GetStatus" calls of the C test add-on through CAddonDll::GetStatus
// (the state test and the failure guard), and as many through the pointer
// dlsym returned for the same library, in the same run. Goal: at most 1.2.

#include "addons/AddonProps.h"
#include "addons/binary/AddonDll.h"
#include "core/Log.h"
#include "testsupport/VfsWiring.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

using Addon = ADDON::CAddonDll<ADDON::DllAddon<ScreenSaver, SCR_PROPS>, ScreenSaver, SCR_PROPS>;

constexpr long Calls = 10'000'000;
double ratio = 0.0;

ADDON::AddonProps Props()
{
  const std::filesystem::path library(PEMTAR_TEST_BINARY_ADDON);
  ADDON::AddonProps props("screensaver.bench", ADDON::ADDON_SCREENSAVER, "1.0.0", "1.0.0");
  props.name = "bench";
  props.path = library.parent_path().string();
  props.libname = library.filename().string();
  return props;
}

void BM_GetStatus(benchmark::State& state)
{
  testsupport::WireVfs();
  CLog::SetLogLevel(-1);

  void* handle = dlopen(PEMTAR_TEST_BINARY_ADDON, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
  {
    state.SkipWithError("the test add-on does not load");
    return;
  }
  const auto bare = reinterpret_cast<ADDON_GetStatusFn>(dlsym(handle, "ADDON_GetStatus"));

  // A user folder of its own, without switches: the add-on answers 0.
  char folder[] = "/tmp/pemtar-bench-addon-XXXXXX";
  if (mkdtemp(folder) == nullptr)
  {
    state.SkipWithError("no user folder");
    dlclose(handle);
    return;
  }
  const std::string profile = folder;
  SCR_PROPS record{};
  record.name = "bench";
  record.profile = profile.c_str();
  Addon addon(Props());
  addon.SetProps(&record);
  if (addon.Create() != ADDON_STATUS_OK)
  {
    state.SkipWithError("the test add-on was not created");
    dlclose(handle);
    return;
  }
  // dlopen of the same file shares the image: both sides ask the add-on
  // created above.

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        long ok = 0;
        for (long i = 0; i < Calls; ++i)
          ok += bare() == ADDON_STATUS_OK ? 1 : 0;
        return ok;
      },
      [&] {
        long ok = 0;
        for (long i = 0; i < Calls; ++i)
          ok += addon.GetStatus() == ADDON_STATUS_OK ? 1 : 0;
        return ok;
      },
      "guarded/bare");
  addon.Destroy();
  dlclose(handle);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GetStatus)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("BinaryAddonCall: guarded/bare %.2f (goal <= 1.2)\n", ratio); });
}
