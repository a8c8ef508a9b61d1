// A script's window with one list over Home at 1920 x 1080 on headless
// EGL: 10,000 ListItems made and handed to the list with one addItems, then
// one frame drawn, against C++ filling a CFileItemList with the same
// 10,000 items, binding it to the same GUI list with the bind message and
// drawing one frame, in the same run. The list and the frame are the same;
// the difference is the ListItem objects and the bindings. Goal: at most 1.5.
// One round of both sides is run first and not counted.

#include "bench/BenchMain.h"
#include "bench/ScriptWindowRounds.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItemList.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

constexpr int Items = 10000;
constexpr int Window = 13000;
// Both sides' first round takes the process's first 10,000 items' worth of
// fresh pages (each side's thread faults them in); the counted rounds start
// from a heap both sides have used once.
constexpr int WarmUpRounds = 1;
// A round is a few milliseconds of each side, moved by the machine's other
// work: the figure is taken over enough of them to hold still.
constexpr int CountedRounds = 9;

// Waits for GO, times its calls, writes the time and waits for END.
constexpr const char* Script = R"(import os, time, traceback, vringui
try:
    w = vringui.Window()
    entries = vringui.ControlList(20, 20, 1200, 660)
    w.addControl(entries)
    w.show()
    open(READY, 'w').close()
    while not os.path.exists(GO):
        time.sleep(0.001)
    start = time.thread_time()
    entries.addItems([vringui.ListItem('entry %d' % i) for i in range(10000)])
    spent = time.thread_time() - start
    open(RESULT + '.tmp', 'w').write(repr(spent))
    os.rename(RESULT + '.tmp', RESULT)
    while not os.path.exists(END):
        time.sleep(0.001)
    w.close()
    del w
except Exception:
    open(RESULT + '.err', 'w').write(traceback.format_exc())
)";

double ratio = 0;

void BM_ScriptList(benchmark::State& state)
{
  ratio = bench::ScriptAgainstPlain(
      state, "scriptlist", Script, Window,
      [](CGUIWindowManager& manager) {
        auto list = std::make_shared<CFileItemList>();
        char label[32];
        for (int i = 0; i < Items; ++i)
        {
          std::snprintf(label, sizeof(label), "entry %d", i);
          auto item = std::make_shared<CFileItem>();
          item->SetLabel(label);
          list->Add(std::move(item));
        }
        CGUIMessage message(GuiMsgLabelBind, Window, 3001, 0, 0, list);
        message.SetPointer(list.get());
        manager.SendThreadMessage(message, Window);
      },
      WarmUpRounds);
  state.counters["script_over_native"] = ratio;
}
BENCHMARK(BM_ScriptList)->Unit(benchmark::kMillisecond)->Iterations(WarmUpRounds + CountedRounds);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d ListItems added by a script's list and one frame: %.2f x the same items "
                "bound from C++ (goal <= 1.5)\n",
                Items, ratio);
  });
}
