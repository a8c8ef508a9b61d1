// An idle frame's info work: 100 controls carry a visible condition (control
// focus, window property, skin setting) and an info label; each frame resets
// the info manager's cache and every control reads its condition and label
// again. Against reading the same values straight from the window table,
// which is the least any frame must do. Budget: 0.1 ms thread CPU time.

#include "core/ServiceStore.h"
#include "gui/GUIInfoBool.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/InfoLabelText.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "settings/SkinSettings.h"

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Times two passes over the same 100 controls in each iteration: one through the info manager's
// conditions and labels, one through plain map lookups. The parsed objects reach the manager
// through the installed GUIInfoManagerServices, and the manager's window queries are answered from
// Scene through GUIInfoWindowServices. Both service tables and the skin getter are process-wide,
// so the benchmark saves the tables, installs its own before parsing, and puts the old ones back
// at the end. Parsing happens once, outside the timed part.
constexpr int Controls = 100;
constexpr int Window = 10000;

// CPU time of the calling thread alone, so time spent preempted or asleep does not count towards a
// frame.
double ThreadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Answers are constants whatever the id: each string setting reads "blue" and each bool setting
// reads true. The translate calls therefore need not hand out distinct ids.
class SkinStore : public ISkinSettingsStore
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

// Both maps are filled for every control index up front, so the operator[] lookups in the service
// callbacks and in the plain pass find existing entries for these controls instead of inserting
// empty ones.
struct Scene
{
  std::map<int, std::string> labels;
  std::map<std::string, std::string> properties;
  int focused = 3;

  Scene()
  {
    for (int i = 0; i < Controls; ++i)
    {
      labels[i] = "Label " + std::to_string(i);
      properties["key" + std::to_string(i)] = "value " + std::to_string(i);
    }
  }
};

void BM_InfoFrame(benchmark::State& state)
{
  Scene scene;
  CGUIInfoManager manager([] { return 0u; });
  auto store = std::make_shared<SkinStore>();
  // The getter holds its own shared_ptr, so the store lives at least until the getter is replaced
  // at the end.
  CSkinSettings::GetInstance().SetCurrentSkinGetter([store] { return store; });

  GUIInfoWindowServices windows;
  windows.controlHasFocus = [&scene](int, int control) { return control == scene.focused; };
  windows.controlLabel = [&scene](int, int control, int) { return scene.labels[control]; };
  windows.windowProperty = [&scene](int, const std::string& key) { return scene.properties[key]; };
  // The installed callbacks capture the local scene and manager by reference, so the previous
  // table must be back before this function returns.
  const auto savedWindows = CServiceStore<GUIInfoWindowServices>::Get();
  CServiceStore<GUIInfoWindowServices>::Install(windows);
  GUIInfoManagerServices info;
  info.registerCondition = [&manager](const std::string& text, int context) {
    return manager.Register(text, context);
  };
  info.getLabel = [&manager](int id, int context, std::string* fallback) {
    return manager.GetLabel(id, context, fallback);
  };
  info.getImage = [&manager](int id, int context, std::string* fallback) {
    return manager.GetImage(id, context, fallback);
  };
  info.translateSingleString = [&manager](const std::string& text, bool& dependent) {
    return manager.TranslateSingleString(text, dependent);
  };
  const auto savedInfo = CServiceStore<GUIInfoManagerServices>::Get();
  CServiceStore<GUIInfoManagerServices>::Install(info);

  std::vector<CGUIInfoBool> conditions(Controls);
  std::vector<CInfoLabelText> labels(Controls);
  for (int i = 0; i < Controls; ++i)
  {
    const std::string n = std::to_string(i);
    // Three kinds of control take turns: 34 use focus and control labels (0, 3, ... 99), 33 use
    // window properties and 33 use skin settings.
    switch (i % 3)
    {
      case 0:
        // One half holds whatever the focus is: for control 3, which has it, the first; for
        // control 6 the negated one.
        conditions[i].Parse("Control.HasFocus(" + n + ") | !Control.HasFocus(" + n + ")", Window);
        labels[i].Parse("$INFO[Control.GetLabel(" + n + ")]", Window);
        break;
      case 1:
        conditions[i].Parse("!String.IsEmpty(Window.Property(key" + n + "))", Window);
        labels[i].Parse("$INFO[Window.Property(key" + n + ")] items", Window);
        break;
      default:
        conditions[i].Parse("Skin.HasSetting(show" + n + ") + Skin.String(colour,blue)", Window);
        labels[i].Parse("$INFO[Skin.String(colour)]", Window);
        break;
    }
  }

  double infoMs = 0;
  double plainMs = 0;
  std::size_t frames = 0;
  for (auto _ : state)
  {
    const double start = ThreadCpuMs();
    manager.ResetCache();
    int shown = 0;
    for (int i = 0; i < Controls; ++i)
    {
      conditions[i].Update();
      shown += conditions[i] ? 1 : 0;
      benchmark::DoNotOptimize(labels[i].GetLabel(Window));
    }
    const double middle = ThreadCpuMs();
    for (int i = 0; i < Controls; ++i)
    {
      const std::string n = std::to_string(i);
      // Skin controls read a property here as well: i = 5 looks up "key5". Building the key text
      // is part of the plain time, for every control.
      benchmark::DoNotOptimize(i % 3 == 0 ? scene.labels[i] : scene.properties["key" + n]);
    }
    const double end = ThreadCpuMs();
    // Keeps the sum of visible controls alive, so the compiler cannot drop the condition reads; it
    // sits after the last clock reading and costs neither side.
    benchmark::DoNotOptimize(shown);
    infoMs += middle - start;
    plainMs += end - middle;
    ++frames;
  }
  state.counters["info_ms_per_frame"] = infoMs / static_cast<double>(frames);
  state.counters["plain_ms_per_frame"] = plainMs / static_cast<double>(frames);
  state.counters["ratio"] = plainMs > 0 ? infoMs / plainMs : 0;
  state.counters["budget_ms"] = 0.1;

  // Restored while scene and manager still exist, so no callback is left pointing at dead locals.
  CServiceStore<GUIInfoManagerServices>::Exchange(savedInfo);
  CServiceStore<GUIInfoWindowServices>::Exchange(savedWindows);
  CSkinSettings::GetInstance().SetCurrentSkinGetter(nullptr);
}
BENCHMARK(BM_InfoFrame);

} // namespace
