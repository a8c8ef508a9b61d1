// 10,000 actions given by the GUI thread to a script's window: the
// interceptor, the Action object, the hand-over to the script's thread and
// doModal running a Python onAction that counts; against the same 10,000
// actions to a native CGUIWindow whose OnAction takes the interpreter lock
// on the GUI thread and calls the same Python method with
// PyObject_CallMethod. Both sides end in one Python call per action; the
// difference is the queue, the Action object and the thread hop. Goal: at
// most 2.

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Context.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "scripting/ScriptInvocationManager.h"
#include "scripting/VNPython.h"
#include "scripting/bindings/BindingsWiring.h"
#include "testsupport/VfsWiring.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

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

constexpr int Actions = 10000;
constexpr int NativeId = 13090;

constexpr const char* Counter = R"(class Counting:
    n = 0
    def onAction(self, action):
        self.n += 1
)";

// The script's side: the same counting method on a window subclass, which
// closes itself at the last action.
constexpr const char* Script = R"(import vringui
N = 10000
class Counting(vringui.Window):
    n = 0
    def onAction(self, action):
        self.n += 1
        if self.n == N:
            self.close()
w = Counting()
open(READY, 'w').close()
w.doModal()
open(RESULT, 'w').write(str(w.n))
)";

// A native window that calls the Python method itself, on the GUI thread.
class CNativeWindow : public CGUIWindow
{
public:
  CNativeWindow(PyObject* counter) : CGUIWindow(NativeId, ""), m_counter(counter) {}
  bool OnAction(const CAction& action) override
  {
    const bool handled = CGUIWindow::OnAction(action);
    const PyGILState_STATE state = PyGILState_Ensure();
    PyObject* result = PyObject_CallMethod(m_counter, "onAction", "(i)", action.GetID());
    Py_XDECREF(result);
    PyErr_Clear();
    PyGILState_Release(state);
    return handled;
  }

private:
  PyObject* m_counter;
};

// Serves the script's show and close while waiting for the condition.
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
std::atomic<unsigned> fakeNow{9000000};

void BM_ActionsToAScriptWindow(benchmark::State& state)
{
  static VRIN::Context context;
  testsupport::WireVfs();
  WireBindings();
  CLog::SetLogLevel(-1);
  const std::thread::id gui = std::this_thread::get_id();
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [gui](MIVO::MESSAGING::MessengerServices& table) {
        table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
      });
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  // The window the script's window returns to.
  manager.Add(new CGUIWindow(WindowHome, ""));
  manager.ActivateWindow(WindowHome);
  CScriptInvocationManager scripts;
  scripts.AddLanguageHandler(&VNPython::Get(), ".PY");
  // The runtime ends at the housekeeping after the last script.
  VNPython::Get().SetClock([] { return fakeNow.load(); });
  char pattern[] = "/tmp/pemtar-bench-scriptwindow-XXXXXX";
  const fs::path folder = mkdtemp(pattern);

  Clock::duration plainTime{};
  Clock::duration ourTime{};
  int round = 0;
  for (auto _ : state)
  {
    const std::string name = "window" + std::to_string(round++);
    const fs::path ready = folder / (name + ".ready");
    const fs::path result = folder / (name + ".txt");
    const std::string script = (folder / (name + ".py")).string();
    std::ofstream(script) << "READY = r'" << ready.string() << "'\nRESULT = r'" << result.string()
                          << "'\n"
                          << Script;
    const int id = scripts.ExecuteAsync(script);
    if (id < 0 || !Serve([&] { return manager.GetActiveWindow() == 13000; }))
    {
      state.SkipWithError("the script's window did not show");
      break;
    }

    const Clock::time_point start = Clock::now();
    for (int i = 0; i < Actions; ++i)
      manager.OnAction(CAction(ActionMoveUp, 1.0f));
    Serve([&] { return manager.GetActiveWindow() != 13000; });
    ourTime += Clock::now() - start;
    Serve([&] { return !scripts.IsRunning(id); });
    std::ifstream in(result);
    int counted = 0;
    in >> counted;

    // The runtime is up now: the native window's object lives in its main
    // interpreter.
    PyObject* counter = nullptr;
    {
      const PyGILState_STATE gil = PyGILState_Ensure();
      PyObject* globals = PyDict_New();
      PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
      PyObject* ran = PyRun_String(Counter, Py_file_input, globals, globals);
      Py_XDECREF(ran);
      PyObject* type = PyDict_GetItemString(globals, "Counting");
      counter = type ? PyObject_CallNoArgs(type) : nullptr;
      Py_DECREF(globals);
      PyErr_Clear();
      PyGILState_Release(gil);
    }
    auto* native = new CNativeWindow(counter);
    manager.Add(native);
    manager.ActivateWindow(NativeId);
    const Clock::time_point nativeStart = Clock::now();
    for (int i = 0; i < Actions; ++i)
      manager.OnAction(CAction(ActionMoveUp, 1.0f));
    plainTime += Clock::now() - nativeStart;
    long nativeCount = 0;
    {
      const PyGILState_STATE gil = PyGILState_Ensure();
      if (PyObject* n = counter ? PyObject_GetAttrString(counter, "n") : nullptr)
      {
        nativeCount = PyLong_AsLong(n);
        Py_DECREF(n);
      }
      Py_XDECREF(counter);
      PyErr_Clear();
      PyGILState_Release(gil);
    }
    manager.ActivateWindow(WindowHome);
    manager.Delete(NativeId);
    manager.FrameMove();
    if (counted != Actions || nativeCount != Actions)
      state.SkipWithError("a side missed actions");
  }
  scripts.ShutdownAll();
  scripts.ProcessFrame();
  fakeNow += 10001;
  VNPython::Get().DoHousekeeping();
  manager.Delete(WindowHome);
  manager.FrameMove();
  manager.DeInitialize();
  fs::remove_all(folder);
  ratio = std::chrono::duration<double>(ourTime).count() /
          std::chrono::duration<double>(plainTime).count();
  state.counters["script_over_native"] = ratio;
}
BENCHMARK(BM_ActionsToAScriptWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("%d actions into a script's window: %.2f x a native window calling the same "
                "Python method (goal <= 2)\n",
                Actions, ratio);
  });
}
