// A script's window with one list over Home at 1920 x 1080 on headless
// EGL: 10,000 ListItems made and handed to the list with one addItems, then
// one frame drawn, against C++ filling a CFileItemList with the same
// 10,000 items, binding it to the same GUI list with the bind message and
// drawing one frame, in the same run. The list and the frame are the same;
// the difference is the ListItem objects and the bindings. Goal: at most 1.5.

#include "bench/BenchMain.h"
#include "bench/SkinFrames.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItemList.h"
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

constexpr int Items = 10000;
constexpr int Window = 13000;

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

// CPU time of the calling thread: both sides' filling threads and the frame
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
    MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages();
    frames.Frame(false);
    if (Clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void BM_ScriptList(benchmark::State& state)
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
  char pattern[] = "/tmp/pemtar-bench-scriptlist-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();

  double ourTime = 0;
  double plainTime = 0;
  int round = 0;
  for (auto _ : state)
  {
    const std::string name = "list" + std::to_string(round++);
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

    // The script fills its list while this thread only waits; the bind is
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
BENCHMARK(BM_ScriptList)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d ListItems added by a script's list and one frame: %.2f x the same items "
                "bound from C++ (goal <= 1.5)\n",
                Items, ratio);
  });
}
