// The content dialog at 1920x1080 over 200 installed movie scrapers: each
// iteration opens it again, lists the scrapers (every one cloned, the
// default looked up, its settings file checked) and draws the first frame;
// against the bare program drawing the same frames' 200 labelled rows from
// a plain vector in the same run (goal: at most 1.3 times the bare frame).

#include "bench/ListScrollFrames.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "settings/windows/GUIDialogContentSettings.h"
#include "testsupport/FakeAddonManager.h"

#include <string>

namespace
{

using namespace listbench;

constexpr int Scrapers = 200;
constexpr int RecordedFrames = 60;

// The dialog with its scraper list built here rather than read from a
// window file, so that both paths draw the same font.
class CBenchContent : public CGUIDialogContentSettings
{
public:
  void TakeList(CGUIListContainer* list)
  {
    AddControl(list);
    m_isLoaded = true;
    OnWindowLoaded();
  }

  // Opened as Show opens it, then switched to movies, as the spinner does.
  void Reopen()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    if (IsDialogRunning())
      Close_Internal(true);
    Open_Internal(false, "");
    CGUIMessage click(GuiMsgClicked, ControlContentType, GetID(), 0);
    OnMessage(click);
  }
};

void BM_ContentSettingsVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  testsupport::CFakeAddonManager addons;
  for (int i = 0; i < Scrapers; ++i)
  {
    AddonRecord record;
    char id[64];
    std::snprintf(id, sizeof(id), "metadata.bench.%03d", i);
    record.id = id;
    record.name = "Movie scraper " + std::to_string(i);
    record.type = 11;
    addons.Add(record);
  }
  testsupport::CScopedServices<AddonServices> table;
  table.Update([&addons](AddonServices& services) { services = addons.Table(); });

  CBenchContent* dialog = nullptr;
  CListFrames list(WindowDialogContentSettings, CGUIDialogContentSettings::ControlScraperList,
                   "pemtar-contentbench",
                   [&dialog](CGUIListContainer& list, CGUIWindowManager& manager) {
                     dialog = new CBenchContent();
                     dialog->TakeList(&list);
                     auto* window = new CGUIWindow(10000, "");
                     window->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
                     manager.Add(window);
                     manager.Add(dialog);
                     manager.ActivateWindow(10000);
                     dialog->Reopen();
                   });
  if (!list.Ok() || dialog == nullptr)
  {
    state.SkipWithError("the dialog could not be set up");
    return;
  }

  std::vector<FrameQuads> frames;
  for (int frame = 0; frame < RecordedFrames; ++frame)
    frames.push_back(list.Record());
  state.counters["rows_per_frame"] = static_cast<double>(frames.front().rows.size());
  CBareFrames bare(std::move(frames));
  if (!bare.Ok())
  {
    state.SkipWithError("the bare program could not be set up");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration dialogTime{};
  Clock::duration bareTime{};
  std::size_t index = 0;
  for (auto _ : state)
  {
    const auto start = Clock::now();
    dialog->Reopen();
    list.Step();
    const auto middle = Clock::now();
    bare.Frame(index++);
    const auto end = Clock::now();
    dialogTime += middle - start;
    bareTime += end - middle;
  }
  state.counters["ratio"] = bareTime.count() ? double(dialogTime.count()) / double(bareTime.count())
                                             : 0.0;
  state.counters["dialog_ms"] = std::chrono::duration<double, std::milli>(dialogTime).count() /
                                double(state.iterations());
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() /
                              double(state.iterations());
}
BENCHMARK(BM_ContentSettingsVersusBare)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
