// Home of the default skin at 1920 x 1080 on headless EGL with the overlays
// on: the dim screensaver at 50 %, the mouse pointer and the debug
// information overlay. A whole frame through the window manager against a
// bare GLES program drawing the very same quads and glyphs on the same
// device in the same run (goal: at most 1.2 times the bare frame). The bare
// side replays the draws recorded from one real frame, as the Home frame
// benchmark does.

#include "application/ApplicationPowerHandling.h"
#include "application/ApplicationPowerServices.h"
#include "bench/SkinFrames.h"
#include "gui/engine/GUIDialog.h"
#include "gui/lib/WindowIDs.h"

#include <benchmark/benchmark.h>

namespace
{

// The dim screensaver's own "level" setting, as its add-on would give it.
constexpr const char* HalfDim = "50";

bool OpenOverlays()
{
  CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
  power.ActivateScreenSaver(true);
  if (power.GetDimScreenSaverLevel() != 50.0f)
    return false;
  CAdvancedSettings::GetInstance().logLevel = 2;
  // Headless there is no system cursor, so the pointer opens by hand.
  auto* pointer = CGUIWindowManager::GetInstance().GetWindow<CGUIDialog>(WindowPointer);
  if (pointer == nullptr)
    return false;
  pointer->Open();
  return true;
}

void BM_OverlayFrameVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  WireOnce();
  testsupport::CScopedServices<ApplicationPowerServices> power(
      *CServiceStore<ApplicationPowerServices>::Get());
  power.Update([](ApplicationPowerServices& table) {
    table.findScreensaver = [](const std::string&, std::string& level) {
      level = HalfDim;
      return true;
    };
  });
  const int logLevel = CAdvancedSettings::GetInstance().logLevel;
  CHomeFrames home;
  if (!home.Ok() || !OpenOverlays())
  {
    CAdvancedSettings::GetInstance().logLevel = logLevel;
    state.SkipWithError("Home with its overlays could not be opened");
    return;
  }
  // Textures load and the fades end first.
  for (int frame = 0; frame < 50; ++frame)
    home.Frame(true);
  const CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  if (!manager.IsWindowActive(WindowScreensaverDim) || !manager.IsWindowActive(WindowPointer) ||
      !manager.IsWindowActive(WindowDebugInfo))
  {
    CAdvancedSettings::GetInstance().logLevel = logLevel;
    state.SkipWithError("an overlay did not open");
    return;
  }

  g_hook.shader = home.RenderSystem().GetGUIShader();
  g_hook.recorded.clear();
  g_hook.unreadable = 0;
  g_hook.recording = true;
  home.Frame(true);
  g_hook.recording = false;
  const int unreadable = g_hook.unreadable;
  std::size_t quads = 0;
  std::size_t glyphs = 0;
  for (const RecordedDraw& draw : g_hook.recorded)
    (draw.indexed ? glyphs : quads) += draw.indexed ? draw.vertices.size() / 6 : 1;
  const std::size_t draws = g_hook.recorded.size();
  CBareHome bare(home.RenderSystem(), std::move(g_hook.recorded));
  if (!bare.Ok() || unreadable != 0)
  {
    CAdvancedSettings::GetInstance().logLevel = logLevel;
    state.SkipWithError("the frame's draws could not be recorded");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration homeTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    const auto start = Clock::now();
    home.Frame(true);
    const auto middle = Clock::now();
    bare.Frame();
    const auto end = Clock::now();
    homeTime += middle - start;
    bareTime += end - middle;
  }
  CAdvancedSettings::GetInstance().logLevel = logLevel;
  CApplicationPowerHandling::GetInstance().WakeUpScreenSaverAndDPMS(false);
  state.counters["ratio"] = bareTime.count() ? double(homeTime.count()) / double(bareTime.count())
                                             : 0.0;
  state.counters["overlay_ms"] = std::chrono::duration<double, std::milli>(homeTime).count() /
                                 double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_OverlayFrameVersusBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
