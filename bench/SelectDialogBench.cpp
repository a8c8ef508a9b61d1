// The select dialog with 10,000 entries at 1920x1080, opened over a window
// and scrolled one row per frame, against the bare program drawing the same
// frames' quads (goal: at most 1.3 times the bare frame).

#include "bench/ListScrollFrames.h"
#include "dialogs/GUIDialogSelect.h"
#include "gui/lib/WindowIDs.h"

namespace
{

using namespace listbench;

// The select dialog with its simple list built here rather than read from a
// window file, so that both paths draw the same font.
class CBenchSelect : public CGUIDialogSelect
{
public:
  void TakeList(CGUIListContainer* list)
  {
    AddControl(list);
    m_isLoaded = true;
    OnWindowLoaded();
  }
};

void BM_SelectDialogVersusBare(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  CListFrames list(WindowDialogSelect, 3, "pemtar-selectbench",
                   [](CGUIListContainer& list, CGUIWindowManager& manager) {
                     auto* dialog = new CBenchSelect();
                     dialog->TakeList(&list);
                     dialog->Reset();
                     for (int i = 0; i < kItems; ++i)
                       dialog->Add(BenchItem(i));
                     auto* window = new CGUIWindow(10000, "");
                     window->SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
                     manager.Add(window);
                     manager.Add(dialog);
                     manager.ActivateWindow(10000);
                     CScopedLock lock(CGraphicContext::GetInstance());
                     dialog->Open_Internal(false, "");
                   });
  RunVersusBare(state, list);
}
BENCHMARK(BM_SelectDialogVersusBare)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace
