// 100,000 seek events raised on a C++ thread through the engine manager to a
// Python Player subclass whose onPlayBackSeek adds to a counter, while the
// script waits in waitForAbort; against plain CPython in the same script: a
// Python thread puts 100,000 tuples into a queue.SimpleQueue and the main
// thread takes each and calls the same method. Both sides move one event a
// call from another thread to the script's thread and make one Python call.

#include "core/Context.h"
#include "core/JsonParser.h"
#include "core/Variant.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "testsupport/VfsWiring.h"

#include "BenchMain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace
{

// Has to equal N in the script text, because RunOnce compares both of the script's counts with
// this number.
constexpr int Events = 100000;

// READY and RESULT are not defined here; RunOnce writes their assignments ahead of this text. The
// plain half has finished and joined its producer before READY is created, so the two halves never
// compete for the interpreter. P is built before READY as well, so a player exists when the first
// event is raised.
constexpr const char* Script = R"(import json, os, queue, threading, time, vrin
N = 100000
class Counting:
    n = 0
    def onPlayBackSeek(self, t, offset):
        self.n += 1
class P(vrin.Player):
    n = 0
    def onPlayBackSeek(self, t, offset):
        self.n += 1
plain = Counting()
q = queue.SimpleQueue()
def produce():
    for i in range(N):
        q.put((i, 1))
start = time.perf_counter()
producer = threading.Thread(target=produce)
producer.start()
for _ in range(N):
    t, offset = q.get()
    plain.onPlayBackSeek(t, offset)
producer.join()
plainTime = time.perf_counter() - start
m = vrin.Monitor()
p = P()
start = time.perf_counter()
open(READY, 'w').close()
while p.n < N and not m.waitForAbort(0.1):
    pass
ourTime = time.perf_counter() - start
json.dump({'plain': plainTime, 'ours': ourTime, 'plainCount': plain.n, 'ourCount': p.n},
          open(RESULT + '.part', 'w'))
os.rename(RESULT + '.part', RESULT)
)";

struct Run
{
  double plain = 0;
  double ours = 0;
  // Stays false when the script could not be started, and when either side's count differs from
  // Events.
  bool counted = false;
};

Run RunOnce(CScriptInvocationManager& manager, const std::filesystem::path& folder, int round)
{
  // The round number gives each run its own files, so a ready file left by an earlier round cannot
  // end the wait below too soon.
  const std::string name = "events" + std::to_string(round);
  const std::string script = (folder / (name + ".py")).string();
  const std::string ready = (folder / (name + ".ready")).string();
  const std::string result = (folder / (name + ".json")).string();
  std::ofstream(script) << "READY = r'" << ready << "'\nRESULT = r'" << result << "'\n" << Script;
  const int id = manager.ExecuteAsync(script);
  Run run;
  if (id < 0)
    return run;
  // The IsRunning test ends the wait for a script that stops before it creates the ready file.
  while (!std::filesystem::exists(ready) && manager.IsRunning(id))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  // The script starts its clock just before creating the ready file, so its time also holds this
  // thread's last sleep of the poll and the start of the raiser.
  std::thread raiser([] {
    for (int i = 0; i < Events; ++i)
      VNPython::Get().OnPlayerEvent("OnPlayBackSeek", i, 1);
  });
  raiser.join();
  while (manager.IsRunning(id))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  manager.ProcessFrame();
  std::ifstream in(result);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  const CVariant out = CJsonParser::Parse(json.data(), json.size());
  run.plain = out["plain"].asDouble();
  run.ours = out["ours"].asDouble();
  run.counted = out["plainCount"].asInteger() == Events && out["ourCount"].asInteger() == Events;
  return run;
}

double ratio = 0;

void BM_SeekEventsToAScript(benchmark::State& state)
{
  static VRIN::Context context;
  testsupport::WireVfs();
  WireBindings();
  CScriptInvocationManager manager;
  manager.AddLanguageHandler(&VNPython::Get(), ".PY");
  char pattern[] = "/tmp/pemtar-script-events-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  double plain = 0;
  double ours = 0;
  int round = 0;
  // The time the library reports covers the whole round, script start included; the ratio uses
  // only the spans the script measured itself.
  for (auto _ : state)
  {
    const Run run = RunOnce(manager, folder, round++);
    if (!run.counted)
      state.SkipWithError("a side missed events");
    // Times are summed and divided once at the end, so longer rounds weigh more: plain 0.1 and 0.3
    // s against ours 0.2 and 0.4 s gives 0.6 / 0.4 = 1.5.
    plain += run.plain;
    ours += run.ours;
  }
  // Scripts are shut down before the folder holding their files is removed.
  manager.ShutdownAll();
  std::filesystem::remove_all(folder);
  ratio = plain > 0 ? ours / plain : 0;
  state.counters["engine_over_plain"] = ratio;
}
BENCHMARK(BM_SeekEventsToAScript)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d seek events into a script's Player subclass: %.3f x a queue.SimpleQueue "
                "hand-over in plain CPython (goal <= 2)\n",
                Events, ratio);
  });
}
