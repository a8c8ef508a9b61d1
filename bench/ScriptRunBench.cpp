// 300 runs of a ten-line script through the invocation manager (a thread,
// a sub-interpreter with the script modules and the start-up text, the
// search path, the run and the end), against the bare C API on one thread
// doing Py_NewInterpreter, the same module initialisers in the same order,
// the same start-up text, PyRun_FileExFlags of the same file and
// Py_EndInterpreter. Both sides pay for an interpreter and its modules.

#include "core/Context.h"
#include "scripting/AddonPythonInvoker.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/ScriptModules.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "testsupport/VfsWiring.h"

#include "BenchMain.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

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

constexpr int Runs = 300;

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

double ours = 0;
double bare = 0;

double RunThroughTheManager(CScriptInvocationManager& manager, const std::string& script)
{
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Runs; ++i)
  {
    const int id = manager.ExecuteAsync(script);
    if (id < 0)
      return -1;
    while (manager.IsRunning(id))
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  manager.ProcessFrame();
  return seconds;
}

// The runtime is the one the engine manager started for the first run.
double RunBare(const std::string& script)
{
  const ScriptModuleTable modules = RegisteredScriptModules();
  const std::string startup = CStartupText().StartupSource();
  const PyGILState_STATE gil = PyGILState_Ensure();
  PyThreadState* main = PyThreadState_Get();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Runs; ++i)
  {
    PyThreadState* state = Py_NewInterpreter();
    if (!state)
      return -1;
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
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PyGILState_Release(gil);
  return seconds;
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
  for (auto _ : state)
  {
    const double a = RunThroughTheManager(manager, script);
    const double b = RunBare(script);
    if (a < 0 || b < 0)
      state.SkipWithError("a run failed to start");
    ours += a;
    bare += b;
  }
  manager.ShutdownAll();
  std::filesystem::remove_all(folder);
  state.counters["manager_over_bare"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_ScriptRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d runs of a ten-line script through the invocation manager: %.3f s, bare C "
                "API %.3f s, %.3f x (goal <= 1.3)\n",
                Runs, ours, bare, bare > 0 ? ours / bare : 0);
  });
}
