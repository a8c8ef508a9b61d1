// A script's window over Home measured against the same work done in C++,
// both in thread CPU time, unmoved by the other builds and tests the machine
// runs. Each round the script (given READY, GO, RESULT and END paths) shows
// its window, waits for GO, does its part, writes the seconds it spent and
// waits for END; one frame then delivers what it posted. The C++ side does
// the same work on this thread before one frame of its own.

#pragma once

#include "bench/SkinFrames.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace bench
{

inline double ThreadSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1.0e9;
}

// Frames drawn, with the window queue served, until done or the limit.
template<class Done>
bool Serve(CHomeFrames& frames, Done done, std::chrono::seconds limit = std::chrono::seconds(60))
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done())
  {
    // The script's controls reach its window through the window queue.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages();
    frames.Frame(false);
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The script side over the plain side, 0 when the window never showed.
// `plain` does the C++ side's work (its frame is drawn here). The first
// `warmUpRounds` rounds run in full on both sides but are not counted, so
// neither side's figure holds the process's first use of that much memory.
template<class Plain>
double ScriptAgainstPlain(benchmark::State& state, const std::string& name, const char* script,
                          int window, Plain plain, int warmUpRounds = 0)
{
  namespace fs = std::filesystem;
  static std::atomic<unsigned> fakeNow{9000000};
  WireOnce();
  CLog::SetLogLevel(-1);
  CHomeFrames frames;
  if (!frames.Ok())
  {
    state.SkipWithError("Home did not open on the headless render system");
    return 0;
  }
  CScriptInvocationManager scripts;
  scripts.AddLanguageHandler(&VNPython::Get(), ".PY");
  VNPython::Get().SetClock([] { return fakeNow.load(); });
  std::string pattern = "/tmp/pemtar-bench-" + name + "-XXXXXX";
  const fs::path folder = mkdtemp(pattern.data());
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();

  double ourTime = 0;
  double plainTime = 0;
  int round = 0;
  for (auto _ : state)
  {
    const bool counted = round >= warmUpRounds;
    const std::string base = name + std::to_string(round++);
    const fs::path ready = folder / (base + ".ready");
    const fs::path go = folder / (base + ".go");
    const fs::path result = folder / (base + ".txt");
    const fs::path end = folder / (base + ".end");
    const std::string file = (folder / (base + ".py")).string();
    std::ofstream(file) << "READY = r'" << ready.string() << "'\nGO = r'" << go.string()
                        << "'\nRESULT = r'" << result.string() << "'\nEND = r'" << end.string()
                        << "'\n"
                        << script;
    const int id = scripts.ExecuteAsync(file);
    if (id < 0 ||
        !Serve(frames, [&] { return fs::exists(ready) && manager.GetActiveWindow() == window; }))
    {
      std::ifstream error(result.string() + ".err");
      const std::string why((std::istreambuf_iterator<char>(error)), {});
      state.SkipWithError(("the script's window did not show " + why).c_str());
      break;
    }
    frames.Frame(true);

    // The script works while this thread only waits; what it posted is
    // delivered by the frame after.
    std::ofstream(go.string()).close();
    while (!fs::exists(result))
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    double spent = 0;
    std::ifstream(result.string()) >> spent;
    double start = ThreadSeconds();
    frames.Frame(false);
    if (counted)
      ourTime += spent + ThreadSeconds() - start;

    start = ThreadSeconds();
    plain(manager);
    frames.Frame(false);
    if (counted)
      plainTime += ThreadSeconds() - start;

    std::ofstream(end.string()).close();
    Serve(frames, [&] { return !scripts.IsRunning(id); });
  }
  scripts.ShutdownAll();
  scripts.ProcessFrame();
  fakeNow += 10001;
  VNPython::Get().DoHousekeeping();
  fs::remove_all(folder);
  return plainTime > 0 ? ourTime / plainTime : 0;
}

} // namespace bench
