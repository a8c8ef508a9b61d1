// 300 runs of a ten-line script through the invocation manager (a script
// thread, a sub-interpreter with the script modules and the start-up text, the
// search path, the run and the end), against the bare C API on one thread
// doing Py_NewInterpreter, the same module initialisers in the same order,
// the same start-up text, PyRun_FileExFlags of the same file and
// Py_EndInterpreter. Both sides pay for an interpreter and its modules.
// The sides alternate in blocks so a change in the machine's load falls on
// both; each side's process CPU time is reported beside its wall time.

#include "core/Context.h"
#include "scripting/AddonPythonInvoker.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/ScriptModules.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "testsupport/VfsWiring.h"

#include "BenchMain.h"
#include "core/Event.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

constexpr int Runs = 300;
constexpr int Blocks = 10;
constexpr int RunsPerBlock = Runs / Blocks;

constexpr const char* Script = R"(import sys, vrin
total = 0
for i in range(200):
    total += i * i
words = [str(i) for i in range(50)]
text = ','.join(words)
table = {w: len(w) for w in words}
if not sys.argv:
    raise SystemExit(1)
vrin.log('total %d, %d words' % (total, len(table)), vrin.LOGDEBUG)
)";

// The start-up text every script's interpreter runs.
class CStartupText : public CAddonPythonInvoker
{
public:
  CStartupText() : CAddonPythonInvoker(nullptr) {}
  using CAddonPythonInvoker::StartupSource;
};

// Wall and process CPU seconds of one side.
struct Spent
{
  double wall = 0;
  double cpu = 0;
};

Spent ours;
Spent bare;

double CpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
}

// The script invoker every run gets, telling its caller when the run is
// over, as a caller that waits for a script would be told.
class CSignallingInvoker : public CAddonPythonInvoker
{
public:
  explicit CSignallingInvoker(CEvent& done) : CAddonPythonInvoker(&VNPython::Get()), m_done(done) {}
  void OnExecutionDone() override
  {
    CAddonPythonInvoker::OnExecutionDone();
    m_done.Set();
  }

private:
  CEvent& m_done;
};

template<class Work>
bool Timed(Spent& spent, Work work)
{
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = work();
  spent.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  spent.cpu += CpuSeconds() - cpu;
  return ok;
}

// `done` outlives every invoker given it.
bool RunThroughTheManager(CScriptInvocationManager& manager, CEvent& done,
                          const std::string& script)
{
  for (int i = 0; i < RunsPerBlock; ++i)
  {
    if (manager.ExecuteAsync(script, std::make_shared<CSignallingInvoker>(done), nullptr, {}) < 0)
      return false;
    done.Wait();
  }
  return true;
}

// The runtime is the one the engine manager started for the first run.
bool RunBare(const ScriptModuleTable& modules, const std::string& startup,
             const std::string& script)
{
  const PyGILState_STATE gil = PyGILState_Ensure();
  PyThreadState* main = PyThreadState_Get();
  for (int i = 0; i < RunsPerBlock; ++i)
  {
    PyThreadState* state = Py_NewInterpreter();
    if (!state)
    {
      PyGILState_Release(gil);
      return false;
    }
    for (const auto& [name, init] : modules)
      if (init)
        init();
    PyRun_SimpleStringFlags(startup.c_str(), nullptr);
    PyObject* mainDict = PyModule_GetDict(PyImport_AddModule("__main__"));
    FILE* file = std::fopen(script.c_str(), "rb");
    if (file)
    {
      PyObject* result = PyRun_FileExFlags(file, script.c_str(), Py_file_input, mainDict, mainDict,
                                           1, nullptr);
      if (!result)
        PyErr_Print();
      Py_XDECREF(result);
    }
    Py_EndInterpreter(state);
    PyThreadState_Swap(main);
  }
  PyGILState_Release(gil);
  return true;
}

void BM_ScriptRuns(benchmark::State& state)
{
  static VRIN::Context context;
  testsupport::WireVfs();
  WireBindings();
  CScriptInvocationManager manager;
  manager.AddLanguageHandler(&VNPython::Get(), ".PY");
  char pattern[] = "/tmp/pemtar-script-runs-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string script = (folder / "ten.py").string();
  std::ofstream(script) << Script;
  // The first run starts the runtime both sides use.
  const int first = manager.ExecuteAsync(script);
  while (manager.IsRunning(first))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const ScriptModuleTable modules = RegisteredScriptModules();
  const std::string startup = CStartupText().StartupSource();
  CEvent done;
  for (auto _ : state)
  {
    for (int block = 0; block < Blocks; ++block)
    {
      if (!Timed(ours, [&] { return RunThroughTheManager(manager, done, script); }) ||
          !Timed(bare, [&] { return RunBare(modules, startup, script); }))
      {
        state.SkipWithError("a run failed to start");
        break;
      }
    }
  }
  manager.ShutdownAll();
  std::filesystem::remove_all(folder);
  state.counters["manager_over_bare"] = bare.wall > 0 ? ours.wall / bare.wall : 0;
  state.counters["cpu_manager_over_bare"] = bare.cpu > 0 ? ours.cpu / bare.cpu : 0;
}
BENCHMARK(BM_ScriptRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d runs of a ten-line script through the invocation manager: %.3f s (CPU %.3f "
                "s), bare C API %.3f s (CPU %.3f s), %.3f x (CPU %.3f x) (goal <= 1.3)\n",
                Runs, ours.wall, ours.cpu, bare.wall, bare.cpu,
                bare.wall > 0 ? ours.wall / bare.wall : 0, bare.cpu > 0 ? ours.cpu / bare.cpu : 0);
  });
}
