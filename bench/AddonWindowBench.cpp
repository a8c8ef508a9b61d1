// An add-on's list filled through the GUI group against the same list
// filled by the program: the C test library makes 10,000 items with
// ListItem_Create and adds each with Window_AddItem to its own window, and
// the program makes 10,000 file items and adds them to the same window's
// list itself, in the same run. The difference is the C boundary, the
// handle checks and the ownership look-ups. Goal: at most 1.3.

#include "addons/AddonProps.h"
#include "addons/binary/AddonDll.h"
#include "addons/binary/gui/BinaryAddonsGUIWiring.h"
#include "addons/binary/gui/GUIAddonWindow.h"
#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "testsupport/VfsWiring.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "BenchMain.h"
#include "SideBySide.h"

namespace
{

namespace fs = std::filesystem;
using Addon = ADDON::CAddonDll<ADDON::DllAddon<ScreenSaver, SCR_PROPS>, ScreenSaver, SCR_PROPS>;

constexpr int Items = 10'000;
double ratio = 0.0;

void BM_FillList(benchmark::State& state)
{
  testsupport::WireVfs();
  WireBinaryAddonsGUI();
  CLog::SetLogLevel(-1);

  char made[] = "/tmp/pemtar-bench-addonwindow-XXXXXX";
  if (mkdtemp(made) == nullptr)
  {
    state.SkipWithError("no folder");
    return;
  }
  const fs::path folder = made;
  const fs::path skin = folder / "addon/resources/skins/Default/720p";
  fs::create_directories(skin);
  fs::create_directories(folder / "profile");
  std::ofstream(skin / "AddonWindow.xml") << "<window><controls/></window>";
  const fs::path library(PEMTAR_TEST_GUI_ADDON);
  fs::copy_file(library, folder / "addon" / library.filename());

  // This thread is the GUI thread: the window opens at once.
  const std::thread::id gui = std::this_thread::get_id();
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [gui](MIVO::MESSAGING::MessengerServices& table) {
        table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
      });
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  ADDON::AddonProps props("addon.bench", ADDON::ADDON_SCREENSAVER, "1.0.0", "1.0.0");
  props.name = "bench";
  props.path = (folder / "addon").string();
  props.libname = library.filename().string();
  const std::string profile = (folder / "profile").string();
  SCR_PROPS record{};
  record.name = "bench";
  record.profile = profile.c_str();
  Addon addon(props);
  addon.SetProps(&record);
  void* handle = nullptr;
  if (addon.Create() != ADDON_STATUS_OK ||
      (handle = dlopen((folder / "addon" / library.filename()).c_str(), RTLD_NOW | RTLD_NOLOAD)) ==
          nullptr)
  {
    state.SkipWithError("the add-on was not created");
    fs::remove_all(folder);
    return;
  }
  auto* window = manager.GetWindow<ADDON::CGUIAddonWindow>(WindowAddonStart);
  using Fill = int (*)(int);
  const auto fill = reinterpret_cast<Fill>(dlsym(handle, "gui_addon_fill"));
  if (window == nullptr || fill == nullptr)
  {
    state.SkipWithError("no window or no fill export");
    addon.Destroy();
    fs::remove_all(folder);
    return;
  }

  ratio = bench::TimeSideBySide(
      state,
      [&] {
        CScopedLock lock(CGraphicContext::GetInstance());
        window->ClearList();
        for (int i = 0; i < Items; ++i)
          window->AddItem(std::make_shared<CFileItem>("Item " + std::to_string(i)), -1);
        return window->GetListSize();
      },
      [&] { return fill(Items); }, "add-on/program");
  dlclose(handle);
  addon.Destroy();
  manager.DeInitialize();
  fs::remove_all(folder);
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(
      argc, argv, [] { std::printf("AddonWindow: add-on/program %.2f (goal <= 1.3)\n", ratio); });
}
