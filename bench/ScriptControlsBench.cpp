// A script's window with 200 labels over Home at 1920 x 1080 on headless
// EGL: each label's setLabel called 50 times (10,000 messages posted by the
// script's thread) and then one frame drawn, against C++ posting the same
// 10,000 label messages to the same window and controls through the window
// manager's thread-message queue and drawing one frame, in the same run.
// The frames and messages are the same; the difference is the bindings and
// the control object per call. Goal: at most 1.5.

#include "bench/BenchMain.h"
#include "bench/SkinFrames.h"
#include "gui/lib/GUIMessage.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

// CPU time of the calling thread: both sides' posting threads and the frame
// thread, unmoved by the other builds and tests the machine runs.
double ThreadSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1.0e9;
}
std::atomic<unsigned> fakeNow{9000000};

template<class Done>
bool Serve(CHomeFrames& frames, Done done, std::chrono::seconds limit = std::chrono::seconds(60))
{
  const auto deadline = Clock::now() + limit;
  while (!done())
  {
    // The script's controls reach its window through the window queue.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages();
    frames.Frame(false);
    if (Clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void BM_ScriptLabels(benchmark::State& state)
{
  WireOnce();
  CLog::SetLogLevel(-1);
  CHomeFrames frames;
  if (!frames.Ok())
  {
    state.SkipWithError("Home did not open on the headless render system");
    return;
  }
  CScriptInvocationManager scripts;
  scripts.AddLanguageHandler(&VNPython::Get(), ".PY");
  VNPython::Get().SetClock([] { return fakeNow.load(); });
  char pattern[] = "/tmp/pemtar-bench-scriptcontrols-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();

  double ourTime = 0;
  double plainTime = 0;
  int round = 0;
  for (auto _ : state)
  {
    const std::string name = "labels" + std::to_string(round++);
    const fs::path ready = folder / (name + ".ready");
    const fs::path go = folder / (name + ".go");
    const fs::path result = folder / (name + ".txt");
    const fs::path end = folder / (name + ".end");
    const std::string script = (folder / (name + ".py")).string();
    std::ofstream(script) << "READY = r'" << ready.string() << "'\nGO = r'" << go.string()
                          << "'\nRESULT = r'" << result.string() << "'\nEND = r'" << end.string()
                          << "'\n"
                          << Script;
    const int id = scripts.ExecuteAsync(script);
    if (id < 0 ||
        !Serve(frames, [&] { return fs::exists(ready) && manager.GetActiveWindow() == Window; }))
    {
      std::ifstream error(result.string() + ".err");
      const std::string why((std::istreambuf_iterator<char>(error)), {});
      state.SkipWithError(("the script's window did not show " + why).c_str());
      break;
    }
    frames.Frame(true);

    // The script posts while this thread only waits; its messages are
    // delivered by the frame after.
    std::ofstream(go.string()).close();
    while (!fs::exists(result))
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    double spent = 0;
    std::ifstream(result.string()) >> spent;
    double start = ThreadSeconds();
    frames.Frame(false);
    ourTime += spent + ThreadSeconds() - start;

    start = ThreadSeconds();
    char label[32];
    for (int r = 0; r < Rounds; ++r)
      for (int i = 0; i < Labels; ++i)
      {
        CGUIMessage message(GuiMsgLabelSet, Window, 3001 + i);
        std::snprintf(label, sizeof(label), "label %d %d", i, Rounds + r);
        message.SetLabel(label);
        manager.SendThreadMessage(message, Window);
      }
    frames.Frame(false);
    plainTime += ThreadSeconds() - start;

    std::ofstream(end.string()).close();
    Serve(frames, [&] { return !scripts.IsRunning(id); });
  }
  scripts.ShutdownAll();
  scripts.ProcessFrame();
  fakeNow += 10001;
  VNPython::Get().DoHousekeeping();
  fs::remove_all(folder);
  ratio = ourTime / plainTime;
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
