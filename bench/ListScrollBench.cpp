// The list scrolled in a plain window, against the bare program (goal: at
// most 1.3 times the bare frame).

#include "bench/ListScrollFrames.h"

namespace
{

using namespace listbench;

void BM_ListScrollVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CListFrames list(10000, 50, "pemtar-listbench",
                   [](CGUIListContainer& list, CGUIWindowManager& manager) {
                     for (int i = 0; i < kItems; ++i)
                       list.AddItem(std::make_shared<CFileItem>(BenchItem(i)));
                     auto* window = new CGUIWindow(10000, "");
                     window->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
                     window->AddControl(&list);
                     manager.Add(window);
                     manager.ActivateWindow(10000);
                   });
  RunVersusBare(state, list);
}
BENCHMARK(BM_ListScrollVersusBare)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace
