// A script's window with 200 labels over Home at 1920 x 1080 on headless
// EGL: each label's setLabel called 50 times (10,000 messages posted by the
// script's thread) and then one frame drawn, against C++ posting the same
// 10,000 label messages to the same window and controls through the window
// manager's thread-message queue and drawing one frame, in the same run.
// The frames and messages are the same; the difference is the bindings and
// the control object per call. Goal: at most 1.5.

#include "bench/BenchMain.h"
#include "bench/ScriptWindowRounds.h"
#include "gui/lib/GUIMessage.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

constexpr int Labels = 200;
constexpr int Rounds = 50;
constexpr int Window = 13000;

// Waits for GO, times its calls, writes the time and waits for END.
constexpr const char* Script = R"(import os, time, traceback, vringui
try:
    w = vringui.Window()
    labels = [vringui.ControlLabel(20 + (i % 10) * 120, 20 + (i // 10) * 34, 110, 30, 'start')
              for i in range(200)]
    w.addControls(labels)
    w.show()
    open(READY, 'w').close()
    while not os.path.exists(GO):
        time.sleep(0.001)
    start = time.thread_time()
    for r in range(50):
        for i, label in enumerate(labels):
            label.setLabel('label %d %d' % (i, r))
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

void BM_ScriptLabels(benchmark::State& state)
{
  ratio = bench::ScriptAgainstPlain(
      state, "scriptcontrols", Script, Window, [](CGUIWindowManager& manager) {
        char label[32];
        for (int r = 0; r < Rounds; ++r)
          for (int i = 0; i < Labels; ++i)
          {
            CGUIMessage message(GuiMsgLabelSet, Window, 3001 + i);
            std::snprintf(label, sizeof(label), "label %d %d", i, Rounds + r);
            message.SetLabel(label);
            manager.SendThreadMessage(message, Window);
          }
      });
  state.counters["script_over_native"] = ratio;
}
BENCHMARK(BM_ScriptLabels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d label messages from a script's controls and one frame: %.2f x the same "
                "messages posted from C++ (goal <= 1.5)\n",
                Labels * Rounds, ratio);
  });
}
