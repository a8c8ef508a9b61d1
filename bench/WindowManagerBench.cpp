// A 1920x1080 frame of a window of N test controls (one GUI texture each)
// through the window manager, against a bare GLES program drawing the same
// quads with the same texture, blend state and fragment program, in the
// same run (goal: at most 1.2 times the bare frame). And an idle frame of
// that window (process, frame move, render, after render): its thread CPU
// time (goal: at most 0.1 ms at N = 300) and whether it drew anything
// (goal: nothing).

#include "application/lib/MessengerServices.h"
#include "bench/BareQuadFrames.h"
#include "bench/ListScrollFrames.h"
#include "core/Log.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/GuiWiring.h"
#include "gui/InfoLabelText.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/TextureManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/SkinSettings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TestControl.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/VfsWiring.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;
constexpr unsigned int kTextureSize = 64;

using bench::Quad;

// Placed in skin units of 1280 x 720; the screen is 1.5 times larger.
std::vector<Quad> MakeQuads(int count)
{
  std::vector<Quad> quads;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < count; ++i)
  {
    const float w = 20.0f + next() % 64;
    const float h = 20.0f + next() % 64;
    const float x = static_cast<float>(next() % (1280 - 90));
    const float y = static_cast<float>(next() % (720 - 90));
    quads.push_back({CRect(x * 1.5f, y * 1.5f, (x + w) * 1.5f, (y + h) * 1.5f),
                     0x80000000u | (next() & 0xFFFFFF)});
  }
  return quads;
}

std::vector<std::uint32_t> MakeTexels()
{
  return bench::MakeTexels(kTextureSize);
}

double ThreadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

// The window manager's path: the home window with its controls, a frame as
// the application runs one.
class CWindowFrames
{
public:
  CWindowFrames(int count, int algorithm) : m_quads(MakeQuads(count))
  {
    m_screen.Wire();
    if (!m_screen.Open("checker.png", MakeTexels()))
      return;

    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = algorithm;
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    auto* window = new CGUIWindow(10000, "");
    window->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
    CTextureInfo texture;
    texture.filename = "checker.png";
    int id = 1;
    for (const Quad& quad : m_quads)
    {
      const CRect& r = quad.rect;
      auto* control = new testsupport::CTestControl(10000, id++, r.x1 / 1.5f, r.y1 / 1.5f,
                                                    r.Width() / 1.5f, r.Height() / 1.5f, texture);
      control->SetColorDiffuse(CInfoColor(quad.colour));
      window->AddControl(control);
    }
    manager.Add(window);
    manager.ActivateWindow(10000);
    m_ok = true;
    // Loads the texture and settles the controls.
    for (int frame = 0; frame < 5; ++frame)
      Frame(true);
  }
  ~CWindowFrames() { m_screen.Close(); }
  bool Ok() const { return m_ok; }

  // Returns whether anything was drawn.
  bool Frame(bool changed)
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    if (changed)
      manager.MarkDirty();
    manager.Process(++m_time);
    manager.FrameMove();
    CRenderSystemDX& rs = m_screen.RenderSystem();
    rs.BeginRender();
    const bool drawn = manager.Render();
    manager.AfterRender();
    rs.EndRender();
    if (drawn)
    {
      rs.PresentRender({});
      rs.GetD3DDevice()->Finish();
    }
    return drawn;
  }

private:
  std::vector<Quad> m_quads;
  listbench::CWindowScreen m_screen{"pemtar-wmbench"};
  unsigned int m_time = 0;
  bool m_ok = false;
};

// The bare path: the same quads, texture, blend state and fragment program.
class CBareFrames : public bench::CBareQuadFrames
{
public:
  explicit CBareFrames(int count) : CBareQuadFrames(MakeQuads(count), kWidth, kHeight, kTextureSize)
  {}
};

// Both paths alternately, so that both see the same machine load; the
// whole screen changes every frame (one pass over the viewport).
void BM_WindowManagerVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  const int count = static_cast<int>(state.range(0));
  CBareFrames bare(count);
  CWindowFrames windows(count, 3);
  if (!bare.Ok() || !windows.Ok())
  {
    state.SkipWithError("a path could not be created");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration windowTime{};
  Clock::duration bareTime{};
  for (auto _ : state)
  {
    const auto start = Clock::now();
    windows.Frame(true);
    const auto middle = Clock::now();
    bare.Frame();
    const auto end = Clock::now();
    windowTime += middle - start;
    bareTime += end - middle;
  }
  state.counters["ratio"] = bareTime.count() ? double(windowTime.count()) / double(bareTime.count())
                                             : 0.0;
  state.counters["window_ms"] = std::chrono::duration<double, std::milli>(windowTime).count() /
                                double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
}
BENCHMARK(BM_WindowManagerVersusBare)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Nothing changes: the frame's four passes and no draw call.
void BM_WindowManagerIdleFrame(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CWindowFrames windows(static_cast<int>(state.range(0)), 3);
  if (!windows.Ok())
  {
    state.SkipWithError("the window could not be created");
    return;
  }
  // What the set-up frames marked ages out first.
  for (int frame = 0; frame < 25; ++frame)
    windows.Frame(false);
  double cpu = 0.0;
  int drawn = 0;
  for (auto _ : state)
  {
    const double start = ThreadCpuMs();
    drawn += windows.Frame(false) ? 1 : 0;
    cpu += ThreadCpuMs() - start;
  }
  state.counters["cpu_ms"] = cpu / double(state.iterations());
  state.counters["frames_drawn"] = drawn;
}
BENCHMARK(BM_WindowManagerIdleFrame)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

class CBenchSkin : public ISkinSettingsStore
{
public:
  std::string ID() const override { return "skin.bench"; }
  int TranslateString(const std::string&) override { return 1; }
  int TranslateBool(const std::string&) override { return 0; }
  std::string GetString(int) const override { return "blue"; }
  bool GetBool(int) const override { return true; }
  void SetString(int, const std::string&) override {}
  void SetBool(int, bool) override {}
  void SaveSettings() override {}
};

// The idle frame again, with 100 of the controls visible by a condition
// (control focus, window property, skin setting) through the info manager
// and 100 info labels read as label controls read them each frame; the
// frame ends with the info manager's cache reset, as the main loop's does.
void BM_WindowManagerIdleFrameWithInfo(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CGUIInfoManager info([] { return 0u; });
  GUIInfoManagerServices infoTable;
  infoTable.registerCondition = [&info](const std::string& text, int context) {
    return info.Register(text, context);
  };
  infoTable.getLabel = [&info](int id, int context, std::string* fallback) {
    return info.GetLabel(id, context, fallback);
  };
  infoTable.translateSingleString = [&info](const std::string& text, bool& dependent) {
    return info.TranslateSingleString(text, dependent);
  };
  testsupport::CScopedServices<GUIInfoManagerServices> infoServices(infoTable);
  GUIInfoWindowServices windowTable;
  const auto control = [](int id) -> CGUIControl* {
    CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(10000);
    return window != nullptr ? window->GetControl(id) : nullptr;
  };
  windowTable.controlHasFocus = [control](int, int id) {
    const CGUIControl* found = control(id);
    return found != nullptr && found->HasFocus();
  };
  windowTable.windowProperty = [](int, const std::string& key) {
    CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(10000);
    return window != nullptr ? window->GetProperty(key).asString() : std::string();
  };
  testsupport::CScopedServices<GUIInfoWindowServices> windowServices(windowTable);
  auto skin = std::make_shared<CBenchSkin>();
  CSkinSettings::GetInstance().SetCurrentSkinGetter([skin] { return skin; });

  CWindowFrames windows(static_cast<int>(state.range(0)), 3);
  if (!windows.Ok())
  {
    state.SkipWithError("the window could not be created");
    CSkinSettings::GetInstance().SetCurrentSkinGetter(nullptr);
    return;
  }
  CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(10000);
  std::vector<CInfoLabelText> labels(100);
  for (int i = 0; i < 100; ++i)
  {
    const std::string n = std::to_string(i + 1);
    window->SetProperty("key" + n, "value " + n);
    const char* conditions[] = {"!Control.HasFocus(", "!String.IsEmpty(Window.Property(key",
                                "Skin.HasSetting(show"};
    const char* closing[] = {")", "))", ")"};
    window->GetControl(i + 1)->SetVisibleCondition(conditions[i % 3] + n + closing[i % 3]);
    labels[i].Parse(i % 2 == 0 ? "$INFO[Window.Property(key" + n + ")] items"
                               : "$INFO[Skin.String(colour)]",
                    10000);
  }
  for (int frame = 0; frame < 25; ++frame)
  {
    windows.Frame(false);
    info.ResetCache();
  }
  double cpu = 0.0;
  int drawn = 0;
  for (auto _ : state)
  {
    const double start = ThreadCpuMs();
    drawn += windows.Frame(false) ? 1 : 0;
    for (const CInfoLabelText& label : labels)
      benchmark::DoNotOptimize(label.GetLabel(10000));
    info.ResetCache();
    cpu += ThreadCpuMs() - start;
  }
  state.counters["cpu_ms"] = cpu / double(state.iterations());
  state.counters["frames_drawn"] = drawn;
  CSkinSettings::GetInstance().SetCurrentSkinGetter(nullptr);
}
BENCHMARK(BM_WindowManagerIdleFrameWithInfo)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
