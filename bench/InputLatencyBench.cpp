// A key press from SDL's queue to the action handler: SDL_PushEvent, the
// window procedure's pump, the input manager, the keyboard state and the
// shipped key maps, against SDL_PushEvent and SDL_PollEvent of the same
// events in the same run. The offscreen video driver needs no display.

#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/DisplaySettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <SDL.h>
#include <chrono>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

namespace
{
// Pushes batches of synthetic Down-key events and times how long two consumers take to empty them:
// the window's message pump, which ends in the action handler, and a bare SDL_PollEvent loop. The
// pump hands window events to Forward, which passes them to the input manager; actions come back
// through the onAction service and are counted in g_actions. Key maps, services and window must
// all be set up before the first batch. Both timings include the pushing itself.
constexpr int BATCH = 256;
int g_actions = 0;

bool Forward(WinEvent& event)
{
  return CInputManager::GetInstance().OnEvent(event);
}

// Even n presses and odd n releases, so a batch of 256 holds 128 of each. BATCH must stay even:
// the batch then ends on a release and no key remains held for the next one.
void PushKeys(Uint32 windowId)
{
  for (int n = 0; n < BATCH; ++n)
  {
    SDL_Event event{};
    event.type = (n % 2 == 0) ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = event.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_DOWN;
    event.key.keysym.sym = SDLK_DOWN;
    SDL_PushEvent(&event);
  }
}

void BM_KeyToActionAgainstSDLQueue(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  // SDL reads this variable when its video part starts, so it must be set before the window system
  // is initialised.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Measured at the normal log level, where the per-key debug lines cost
  // nothing.
  CLog::SetLogLevel(0);
  testsupport::WireVfs();
  testsupport::CTempFolder root("pemtar-bench-input");
  std::filesystem::create_directories(root / "vrin/system");
  // The link makes the source tree's key maps appear under the temporary root; its parent folder
  // must exist first, and the special paths below point at that root.
  std::filesystem::create_directory_symlink(
      std::filesystem::path(PEMTAR_SOURCE_DIR) / "data/keymaps", root / "vrin/system/keymaps");
  CSpecialPaths::SetVrinPath(root.Path("vrin") + "/");
  CSpecialPaths::SetMasterProfilePath(root.Path("vrin") + "/");
  CSpecialPaths::SetProfilePath(root.Path("vrin") + "/");
  if (!CButtonTranslator::GetInstance().Load())
  {
    state.SkipWithError("the shipped key maps did not load");
    return;
  }

  InputManagerServices services;
  services.onAction = [](const CAction& action) {
    // Only actions with a non-zero id count, so a key that maps to nothing does not raise the
    // total.
    g_actions += action.GetID() != 0;
    return true;
  };
  testsupport::CScopedServices<InputManagerServices> scope(services);

  auto system = std::make_unique<CWinSystemWin32>();
  CDisplayResolution res = CDisplaySettings::Get().GetResolutionInfo(ResWindow);
  res.width = 320;
  res.height = 200;
  if (!system->InitWindowSystem() || !system->CreateNewWindow("pemtar-bench", false, res, &Forward))
  {
    state.SkipWithError("no window");
    return;
  }
  const Uint32 windowId = SDL_GetWindowID(CWinEventsWin32::GetMainWindow());
  // Takes out what creating the window queued, so the first timed batch does not pay for it.
  CWinEventsWin32::Get().PumpMessages();

  Clock::duration pathTime{};
  Clock::duration plainTime{};
  // The library may call this function several times while it settles on an iteration count, and
  // the global would carry over between calls.
  g_actions = 0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    PushKeys(windowId);
    CWinEventsWin32::Get().PumpMessages();
    const Clock::time_point middle = Clock::now();
    PushKeys(windowId);
    SDL_Event event;
    int polled = 0;
    while (SDL_PollEvent(&event) == 1)
      polled += event.type == SDL_KEYDOWN;
    benchmark::DoNotOptimize(polled);
    const Clock::time_point end = Clock::now();
    pathTime += middle - start;
    plainTime += end - middle;
  }

  // Presses and releases both count as keys here, while actions are divided by presses only: 10
  // iterations give 2560 keys and 1280 presses, so 1280 actions report 1.0.
  const double keys = static_cast<double>(state.iterations()) * BATCH;
  const double pathNs = std::chrono::duration<double, std::nano>(pathTime).count() / keys;
  const double plainNs = std::chrono::duration<double, std::nano>(plainTime).count() / keys;
  state.counters["input_path_ns"] = pathNs;
  state.counters["sdl_queue_ns"] = plainNs;
  state.counters["path_over_sdl"] = pathNs / plainNs;
  state.counters["actions_per_key_down"] = g_actions / (keys / 2);
  // The window goes while the key maps and the action service are still in place, in case closing
  // it sends events through Forward.
  system.reset();
  CButtonTranslator::GetInstance().Clear();
}
BENCHMARK(BM_KeyToActionAgainstSDLQueue);

} // namespace
