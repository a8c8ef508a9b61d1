// 10,000 DialogProgress.update(percent, line) calls from a script with the
// progress box open: the bindings' conversions, the released interpreter
// lock, the GUI lock and the box's own setters; against C++ giving the same
// box the same percentages and line through the same setters 10,000 times
// in the same process. The difference is what a script's call costs on top
// of the box's work. Goal: at most 2.

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Context.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "testsupport/VfsWiring.h"

#include "BenchMain.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The script repeats this count as a literal in its range, and the nanosecond figures divide by
// it, so the two must change together.
constexpr int Updates = 10000;
// The same text as in the script's update call, so both sides set an equal line.
constexpr const char* Line = "Working through the list";

// The script times its own loop: the box is open before and after it.
constexpr const char* Script = R"(import time, vringui
p = vringui.DialogProgress()
p.create('Measured')
begin = time.perf_counter()
for i in range(10000):
    p.update(i % 101, 'Working through the list')
spent = time.perf_counter() - begin
p.close()
open(RESULT, 'w').write(repr(spent))
)";

// Processes application messages on the calling thread until done() holds. The condition is tested
// first, so one that is already true returns true without processing anything; false means the
// limit passed while it was still unmet.
template<class Done>
bool Serve(Done done, std::chrono::seconds limit = std::chrono::seconds(60))
{
  const auto deadline = Clock::now() + limit;
  while (!done())
  {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    if (Clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

double ratio = 0;
// The clock handed to VNPython. It stands still during the rounds and moves once, in the teardown.
std::atomic<unsigned> fakeNow{9000000};

void BM_ProgressUpdatesFromAScript(benchmark::State& state)
{
  static VRIN::Context context;
  testsupport::WireVfs();
  WireBindings();
  CLog::SetLogLevel(-1);
  const std::thread::id gui = std::this_thread::get_id();
  // The id is captured by value because the function stored in the table can be called after this
  // one has returned.
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [gui](MIVO::MESSAGING::MessengerServices& table) {
        table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
      });
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  manager.Add(new CGUIWindow(WindowHome, ""));
  manager.ActivateWindow(WindowHome);
  auto* dialog = new CGUIDialogProgress();
  manager.Add(dialog);
  CScriptInvocationManager scripts;
  scripts.AddLanguageHandler(&VNPython::Get(), ".PY");
  VNPython::Get().SetClock([] { return fakeNow.load(); });
  char pattern[] = "/tmp/pemtar-bench-scriptprogress-XXXXXX";
  const fs::path folder = mkdtemp(pattern);

  double scriptSeconds = 0;
  Clock::duration plainTime{};
  int round = 0;
  for (auto _ : state)
  {
    const std::string name = "progress" + std::to_string(round++);
    const fs::path result = folder / (name + ".txt");
    const std::string script = (folder / (name + ".py")).string();
    std::ofstream(script) << "RESULT = r'" << result.string() << "'\n" << Script;
    const int id = scripts.ExecuteAsync(script);
    // This thread is the one registered as the application thread, so it has to keep processing
    // messages while the script runs instead of just sleeping. A negative id skips the wait.
    if (id < 0 || !Serve([&] { return !scripts.IsRunning(id); }))
    {
      state.SkipWithError("the script did not finish");
      break;
    }
    std::ifstream in(result);
    // A missing or empty result file leaves this at 0, which the check below takes as a failed
    // round.
    double spent = 0;
    in >> spent;
    if (spent <= 0)
    {
      state.SkipWithError("the script measured nothing");
      break;
    }
    // Added only after both checks, so a failed round adds to neither side's sum.
    scriptSeconds += spent;

    // The same box, open, given the same values by the program itself.
    dialog->Open();
    // Open and Close stay outside the timed span, just as create and close lie outside the
    // script's own.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < Updates; ++i)
    {
      // Cycles through 0 to 100 as the script does: i = 100 gives 100, i = 101 gives 0 again.
      dialog->SetPercentage(i % 101);
      dialog->ShowProgressBar(true);
      dialog->SetLine(0, CVariant(Line));
    }
    plainTime += Clock::now() - start;
    dialog->Close(true);
    manager.FrameMove();
  }
  scripts.ShutdownAll();
  scripts.ProcessFrame();
  // The clock is moved after the scripts have ended and before the housekeeping, which then finds
  // time passed without a real wait.
  fakeNow += 10001;
  VNPython::Get().DoHousekeeping();
  manager.Delete(WindowDialogProgress);
  manager.Delete(WindowHome);
  manager.FrameMove();
  manager.DeInitialize();
  fs::remove_all(folder);
  ratio = scriptSeconds / std::chrono::duration<double>(plainTime).count();
  state.counters["script_over_native"] = ratio;
  // The 3.0 is the iteration count registered below and must follow it. Three rounds make 30,000
  // updates, so 0.06 s in total would show as 2,000 ns a call.
  state.counters["script_ns"] = scriptSeconds * 1e9 / (3.0 * Updates);
  state.counters["native_ns"] = std::chrono::duration<double>(plainTime).count() * 1e9 /
                                (3.0 * Updates);
}
BENCHMARK(BM_ProgressUpdatesFromAScript)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  // The summary reads the ratio from namespace scope, where the benchmark left it, since the
  // lambda captures nothing.
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d progress updates from a script: %.2f x the program's own calls on the same "
                "box (goal <= 2)\n",
                Updates, ratio);
  });
}
