/*
 * ExecuteScript carries a run from start to end on one thread: it makes a sub-interpreter, sets
 * sys.path and sys.argv, runs the file as "__main__", handles the outcome, waits for the script's
 * other threads and ends the interpreter. StopScript works beside it from another thread: it asks
 * the script to abort, waits, and after a timeout raises SystemExit in the script's threads. The
 * two share m_threadState and m_interpreter under m_lock, and m_users, the count of stoppers still
 * inside the interpreter. The running thread takes the GIL through Enter and gives it back through
 * Leave before it sleeps or waits for stoppers.
 */
#include "scripting/PythonInvoker.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/SystemClock.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "paths/PathUtils.h"
#include "scripting/PythonError.h"
#include "scripting/ScriptModules.h"
#include "scripting/VNPython.h"

#include "scripting/PythonApi.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
constexpr int ToastWindowId = 10107;
constexpr int ScriptModuleAddonType = 32;

// Modules of one interpreter are initialised one interpreter at a time.
CCriticalSection& ModuleInitLock()
{
  static CCriticalSection lock;
  return lock;
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Replaces the first "%s" only: "Error in %s" with "demo" gives "Error in demo". A format without
// the mark comes back unchanged, and the argument is dropped.
std::string FormatOne(const std::string& format, const std::string& argument)
{
  const size_t pos = format.find("%s");
  if (pos == std::string::npos)
    return format;
  return format.substr(0, pos) + argument + format.substr(pos + 2);
}

// Holds the GIL on the calling thread through a thread state of its own in
// that interpreter: the script's own thread state belongs to its thread.
class CForeignThreadState
{
public:
  explicit CForeignThreadState(PyInterpreterState* interpreter)
      : m_state(PyThreadState_New(interpreter))
  {
    // Blocks until the GIL is free, so the caller must not already hold it.
    PyEval_RestoreThread(m_state);
  }
  ~CForeignThreadState()
  {
    // Clearing the state needs the GIL; deleting it as the current one then frees the state and
    // releases the GIL in one step.
    PyThreadState_Clear(m_state);
    PyThreadState_DeleteCurrent();
  }
  CForeignThreadState(const CForeignThreadState&) = delete;
  CForeignThreadState& operator=(const CForeignThreadState&) = delete;

  PyThreadState* State() const { return m_state; }

private:
  PyThreadState* m_state;
};

// Py_EndInterpreter leaves the GIL held with no thread state current: give
// it back through a passing thread state of the main interpreter.
void ReleaseOrphanedGil()
{
  PyThreadState* passing = PyThreadState_New(PyInterpreterState_Main());
  PyThreadState_Swap(passing);
  PyThreadState_Clear(passing);
  PyThreadState_DeleteCurrent();
}

// The script's own thread state, while this thread holds the GIL in it.
thread_local PyThreadState* t_heldState = nullptr;

// Enter and Leave come in pairs around the stretches in which this thread may call Python. They
// keep t_heldState in step with the GIL, so that OnExecutionFailed can tell whether there is one
// to give back.
void Enter(PyThreadState* state)
{
  PyEval_RestoreThread(state);
  t_heldState = state;
}

void Leave()
{
  PyEval_SaveThread();
  t_heldState = nullptr;
}
} // namespace

CPythonInvoker::CPythonInvoker(ILanguageInvocationHandler* handler) : ILanguageInvoker(handler) {}

// Virtual calls made here reach this class's versions, not those of a derived class, which is
// already destroyed by now. With a negative id nothing is stopped or finalised.
CPythonInvoker::~CPythonInvoker()
{
  if (GetId() < 0)
    return;
  if (GetState() < InvokerState::Done)
    CLog::Log(LOGDEBUG, "CPythonInvoker(%d): waiting for python thread \"%s\" to stop", GetId(),
              m_sourceFile.empty() ? "unknown script" : m_sourceFile.c_str());
  StopScript(true);
  PulseGlobalEvent();
  OnExecutionFinalized();
}

// The flag counts as well as the state: a stop requested before the script reaches Running sets
// only the flag.
bool CPythonInvoker::IsStopping() const
{
  CScopedLock lock(m_lock);
  return m_stopRequested || GetState() == InvokerState::Stopping;
}

bool CPythonInvoker::OnExecutionInitialized()
{
  m_prepared = true;
  return ILanguageInvoker::OnExecutionInitialized();
}

void CPythonInvoker::OnExecutionFinalized()
{
  // Only a script the engine counted is uncounted: releasing one it never
  // counted would end the runtime under another script that still runs.
  if (m_prepared)
    ILanguageInvoker::OnExecutionFinalized();
}

bool CPythonInvoker::Execute(const std::string& script, const std::vector<std::string>& arguments)
{
  if (script.empty())
    return false;
  // Checked before OnExecutionInitialized, so a missing file leaves m_prepared false and nothing
  // has to be uncounted later.
  if (!XFILE::CFile::Exists(script, true))
  {
    CLog::Log(LOGERROR, "CPythonInvoker(%d): python script \"%s\" does not exist", GetId(),
              CSpecialPaths::TranslatePath(script).c_str());
    return false;
  }
  if (!OnExecutionInitialized())
    return false;
  if (m_handler)
    m_handler->TrackScript(this);
  return ExecuteScript(script, arguments);
}

void CPythonInvoker::AddPath(const std::string& path)
{
  if (path.empty())
    return;
  // Paths are UTF-8 and so is the runtime's file-system encoding: a path
  // that is not valid UTF-8 cannot reach it.
  PyObject* decoded = PyUnicode_DecodeUTF8(path.data(), static_cast<Py_ssize_t>(path.size()),
                                           "strict");
  // The decoded object serves only as the check; the list keeps the path's own bytes.
  if (!decoded)
  {
    PyErr_Clear();
    CLog::Log(LOGERROR, "%s: can't convert UTF-8 path \"%s\" to system encoding",
              "CPythonInvoker::addPath", path.c_str());
    return;
  }
  Py_DECREF(decoded);
  m_pythonPath.push_back(path);
}

// Gathers the library paths of the add-on's script modules, and of the modules those need in turn.
// Dependencies for which no such module is found are passed over.
void CPythonInvoker::CollectModuleDependencyPaths(const AddonRecordPtr& addon,
                                                  std::set<std::string>& paths)
{
  auto* services = GetServices<AddonServices>().get();
  for (const std::string& id : addon->dependencies)
  {
    const AddonRecordPtr dependency = services->getAddon(id, ScriptModuleAddonType, true);
    if (!dependency)
      continue;
    const std::string path = CSpecialPaths::TranslatePath(dependency->libPath);
    // Going deeper only for a new path ends cycles. If module B needs C and C needs B, B and C are
    // inserted once each, and the second visit to B stops there.
    if (paths.insert(path).second)
      CollectModuleDependencyPaths(dependency, paths);
  }
}

// Works on the interpreter of the current thread state, so the caller must hold the GIL in the
// script's interpreter: StopScript does so through a CForeignThreadState, ExecuteScript through
// the script's own state.
void CPythonInvoker::SetAbortRequested()
{
  PyObject* modules = PyImport_GetModuleDict();
  PyObject* vrin = modules ? PyDict_GetItemString(modules, "vrin") : nullptr;
  // Both references are borrowed, so nothing is released here. A script whose interpreter has no
  // "vrin" module ends up in the error branch too.
  if (!vrin || PyObject_SetAttrString(vrin, "abortRequested", Py_True) == -1)
  {
    PyErr_Clear();
    CLog::Log(LOGERROR, "CPythonInvoker(%d, %s): failed to set abortRequested", GetId(),
              m_sourceFile.c_str());
  }
}

void CPythonInvoker::PrepareInterpreter()
{
  // The GIL is given back before the wait for the lock. Otherwise this thread could wait for the
  // lock with the GIL held, while the lock's owner waits for the GIL to finish its modules.
  PyThreadState* state = PyEval_SaveThread();
  {
    CScopedLock lock(ModuleInitLock());
    PyEval_RestoreThread(state);
    for (const auto& [name, init] : ModuleTable())
    {
      if (init)
        init();
      else
        CLog::Log(LOGWARNING, "CPythonInvoker(%d, %s): unable to initialize python module \"%s\"",
                  GetId(), m_sourceFile.c_str(), name.c_str());
    }
  }
  const char* source = StartupSource();
  // Runs after the modules are set up, so the source can import them. A failure is logged and the
  // run goes on.
  if (source && *source && PyRun_SimpleStringFlags(source, nullptr) == -1)
    CLog::Log(LOGFATAL, "CPythonInvoker(%d, %s): initialize error", GetId(), m_sourceFile.c_str());
}

void CPythonInvoker::FillMainDict(void* mainDict)
{
  const AddonRecordPtr& addon = GetAddon();
  if (!addon || !mainDict)
    return;
  auto* dict = static_cast<PyObject*>(mainDict);
  PyObject* id = PyUnicode_FromString(addon->id.c_str());
  if (id)
  {
    PyDict_SetItemString(dict, "__vrinaddonid__", id);
    Py_DECREF(id);
  }
  PyObject* version = PyUnicode_FromString(addon->pythonApiVersion.c_str());
  if (version)
  {
    PyDict_SetItemString(dict, "__vrinapiversion__", version);
    Py_DECREF(version);
  }
  // An entry that could not be made is left out; its error must not still be pending when the
  // script starts.
  PyErr_Clear();
  CLog::Log(LOGDEBUG,
            "CPythonInvoker(%d, %s): instantiating addon using automatically obtained id of \"%s\" "
            "dependent on version %s of the vrin.python api",
            GetId(), m_sourceFile.c_str(), addon->id.c_str(), addon->pythonApiVersion.c_str());
}

void CPythonInvoker::OnRunError(const std::string&, const std::string&, const std::string&)
{
  // The graphics lock is taken without the GIL, since a thread that owns that lock may itself be
  // waiting for the GIL. The state is restored at the end because the caller goes on using Python.
  PyThreadState* state = PyEval_SaveThread();
  {
    CGraphicContext* context = CGraphicContext::Created();
    if (context)
    {
      CScopedLock guiLock(*context);
      if (CGUIWindowManager::GetInstance().GetWindow(ToastWindowId))
      {
        std::string caption;
        const AddonRecordPtr& addon = GetAddon();
        // The caption names the add-on if it has a name, then autoexec.py if that is the script,
        // and is otherwise the general text.
        if (addon && !addon->name.empty())
          caption = FormatOne(Localized(2102), addon->name);
        else if (m_sourceFile == CSpecialPaths::TranslatePath("special://profile/autoexec.py"))
          caption = FormatOne(Localized(2102), "autoexec.py");
        else
          caption = Localized(2103);
        CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, caption, Localized(2104),
                                              5000, true, 1000);
      }
    }
  }
  PyEval_RestoreThread(state);
}

void CPythonInvoker::RunScript(const std::string& realFilename, void* mainDictionary)
{
  auto* mainDict = static_cast<PyObject*>(mainDictionary);
  FILE* file = std::fopen(realFilename.c_str(), "rb");
  if (file)
  {
    PyObject* fileName = PyUnicode_DecodeFSDefault(realFilename.c_str());
    if (fileName)
    {
      PyDict_SetItemString(mainDict, "__file__", fileName);
      Py_DECREF(fileName);
    }
    FillMainDict(mainDict);
    // Raised just before the script starts, because StopScript acts on the interpreter only in the
    // Running state.
    RaiseState(InvokerState::Running);
    // One dictionary serves as globals and locals, as for module-level code. The argument 1 makes
    // the runtime close the file. A null result leaves the exception pending, and ExecuteScript
    // reads it from there.
    PyObject* result = PyRun_FileExFlags(file, realFilename.c_str(), Py_file_input, mainDict,
                                         mainDict, 1, nullptr);
    Py_XDECREF(result);
  }
  else
  {
    CLog::Log(LOGERROR, "CPythonInvoker(%d, %s): %s not found!", GetId(), m_sourceFile.c_str(),
              m_sourceFile.c_str());
    // The pending OSError sends a file that cannot be opened down the same error path as a failing
    // script.
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, realFilename.c_str());
  }
}

bool CPythonInvoker::ExecuteScript(const std::string& script,
                                   const std::vector<std::string>& arguments)
{
  m_sourceFile = script;
  m_argv = arguments;
  const int id = GetId();
  const char* name = m_sourceFile.c_str();
  CLog::Log(LOGDEBUG, "CPythonInvoker(%d, %s): start processing", id, name);

  // Making an interpreter needs the GIL, and this thread has no state of its own yet, so it
  // borrows one in the main interpreter.
  PyThreadState* passing = PyThreadState_New(PyInterpreterState_Main());
  PyEval_RestoreThread(passing);
  PyThreadState* state = Py_NewInterpreter();
  if (!state)
  {
    PyThreadState_Clear(passing);
    PyThreadState_DeleteCurrent();
    CLog::Log(LOGERROR, "CPythonInvoker(%d, %s): FAILED to get thread state!", id, name);
    return false;
  }
  // The new interpreter's state is current by now, so the borrowed one is deleted without touching
  // the GIL, which this thread keeps.
  PyThreadState_Clear(passing);
  PyThreadState_Delete(passing);
  t_heldState = state;
  PyInterpreterState* interpreter = PyThreadState_GetInterpreter(state);

  PrepareInterpreter();
  RaiseState(InvokerState::Initialized);

  const std::string realFilename = CSpecialPaths::TranslatePath(m_sourceFile);
  if (realFilename == m_sourceFile)
    CLog::Log(LOGDEBUG, "CPythonInvoker(%d, %s): the source file to load is \"%s\"", id, name,
              name);
  else
    CLog::Log(LOGDEBUG, "CPythonInvoker(%d, %s): the source file to load is \"%s\" (\"%s\")", id,
              name, name, realFilename.c_str());

  std::string scriptDir = PathUtils::GetDirectory(realFilename);
  PathUtils::RemoveSlashAtEnd(scriptDir);
  // Import takes the first match in the path, so the order matters: the script's own directory,
  // then the add-on modules, then the interpreter's own entries.
  AddPath(scriptDir);

  auto* addons = GetServices<AddonServices>().get();
  if (GetAddon())
  {
    // The set drops duplicates and hands the paths over in sorted order, not in the order of the
    // dependencies.
    std::set<std::string> paths;
    CollectModuleDependencyPaths(GetAddon(), paths);
    for (const std::string& path : paths)
      AddPath(path);
  }
  else
  {
    CLog::Log(LOGWARNING,
              "CPythonInvoker(%d): Script invoked without an addon. Adding all addon modules "
              "installed to python path as fallback. This behaviour will be removed in future "
              "version.",
              id);
    AddonRecords modules;
    if (addons->getAddons(ScriptModuleAddonType, modules, true))
      for (const AddonRecordPtr& module : modules)
        AddPath(CSpecialPaths::TranslatePath(module->libPath));
  }

  // The interpreter's own entries follow; all of them are str in 3.x.
  PyObject* sysPath = PySys_GetObject("path");
  std::vector<std::string> ownEntries;
  if (sysPath && PyList_Check(sysPath))
  {
    // The list and its entries are borrowed. Their text is copied here, as sys.path is replaced
    // further down; empty entries are dropped.
    for (Py_ssize_t i = 0; i < PyList_Size(sysPath); ++i)
    {
      PyObject* entry = PyList_GetItem(sysPath, i);
      if (!PyUnicode_Check(entry))
        continue;
      const char* text = PyUnicode_AsUTF8(entry);
      if (text && *text)
        ownEntries.emplace_back(text);
      else
        PyErr_Clear();
    }
  }
  m_pythonPath.insert(m_pythonPath.end(), ownEntries.begin(), ownEntries.end());

  // An empty argument vector is the one empty argument a bare interpreter has.
  PyObject* argv = PyList_New(0);
  if (m_argv.empty())
    m_argv.emplace_back();
  for (const std::string& argument : m_argv)
  {
    PyObject* text = PyUnicode_DecodeFSDefault(argument.c_str());
    if (text)
    {
      PyList_Append(argv, text);
      Py_DECREF(text);
    }
  }
  // The sys module takes its own reference, so the local one is released afterwards; the path list
  // below is handled the same way.
  PySys_SetObject("argv", argv);
  Py_DECREF(argv);

  std::string joined;
  PyObject* pathList = PyList_New(0);
  for (const std::string& path : m_pythonPath)
  {
    // The joined text is for the log only: "/a" and "/b" give "/a:/b". The runtime gets the list.
    joined += (joined.empty() ? "" : ":") + path;
    PyObject* text = PyUnicode_DecodeFSDefault(path.c_str());
    if (text)
    {
      PyList_Append(pathList, text);
      Py_DECREF(text);
    }
  }
  CLog::Log(LOGDEBUG, "CPythonInvoker(%d, %s): setting the Python path to %s", id, name,
            joined.c_str());
  PySys_SetObject("path", pathList);
  Py_DECREF(pathList);
  // Drops errors from entries that could not be decoded or added, so they are not taken for the
  // script's.
  PyErr_Clear();

  CLog::Log(LOGDEBUG, "CPythonInvoker(%d, %s): entering source directory %s", id, name,
            scriptDir.c_str());
  // The module and its dictionary are borrowed from the interpreter and stay valid until it ends.
  PyObject* mainModule = PyImport_AddModule("__main__");
  PyObject* mainDict = mainModule ? PyModule_GetDict(mainModule) : nullptr;

  Leave();
  bool stopping = false;
  {
    // From here on StopScript can find the interpreter. A stop requested earlier is read under the
    // same lock, and the script is then not run, though the steps after it still are.
    CScopedLock lock(m_lock);
    m_threadState = state;
    m_interpreter = interpreter;
    m_runningInterpreter = interpreter;
    stopping = m_stopRequested;
  }
  Enter(state);

  bool failed = false;
  if (!stopping)
  {
    try
    {
      RunScript(realFilename, mainDict);
    }
    catch (const VrinCommons::Exception& e)
    {
      RaiseState(InvokerState::Failed);
      e.LogThrowMessage();
      failed = true;
    }
    catch (...)
    {
      RaiseState(InvokerState::Failed);
      CLog::Log(LOGERROR, "CPythonInvoker(%d, %s): failure in script", id, name);
      failed = true;
    }
  }

  InvokerState finalState = InvokerState::Done;
  bool exited = false;
  // A C++ exception leaves no Python error behind, so the failed flag is tested as well.
  if (!failed && !PyErr_Occurred())
  {
    CLog::Log(LOGINFO, "CPythonInvoker(%d, %s): script successfully run", id, name);
    OnRunSucceeded();
  }
  else if (PyErr_ExceptionMatches(PyExc_SystemExit))
  {
    // A script that calls sys.exit() comes here whatever its exit code, so even sys.exit(0) ends
    // in the Failed state.
    PyErr_Clear();
    CLog::Log(LOGINFO, "CPythonInvoker(%d, %s): script aborted", id, name);
    finalState = InvokerState::Failed;
    exited = true;
    OnRunAborted();
  }
  else
  {
    finalState = InvokerState::Failed;
    std::string type;
    std::string value;
    std::string traceback;
    // After a C++ exception the log already has its message, and OnRunError gets three empty
    // texts.
    if (!failed)
    {
      if (ParseScriptError(type, value, traceback))
        PythonBindings::PythonToCppException(type, value, traceback).LogThrowMessage();
      else
        PythonBindings::PythonToCppException().LogThrowMessage();
    }
    PyErr_Clear();
    OnRunError(type, value, traceback);
  }

  // Tells threads the script has left running that it is over, so those that watch the flag can
  // end.
  SetAbortRequested();

  // The script's own threads end before its interpreter does.
  bool abandoned = false;
  unsigned long lastReported = 0;
  unsigned killedAt = 0;
  // Each round looks for a thread state other than this run's own and leaves the loop when there
  // is none. A stopper's CForeignThreadState is in that list as well while it exists.
  for (;;)
  {
    PyThreadState* other = nullptr;
    for (PyThreadState* each = PyInterpreterState_ThreadHead(interpreter); each;
         each = PyThreadState_Next(each))
      if (each != state)
      {
        other = each;
        break;
      }
    if (!other)
      break;
    // Logs a thread once while it stays the one found, not on each round.
    if (other->thread_id != lastReported)
    {
      CLog::Log(LOGINFO, "CPythonInvoker(%d, %s): waiting on thread %llu", id, name,
                static_cast<unsigned long long>(other->thread_id));
      lastReported = other->thread_id;
    }
    bool killed = false;
    {
      CScopedLock lock(m_lock);
      killed = m_killed;
    }
    if (killed)
    {
      // Zero means the clock has not started, so the lowest bit is set to keep the value non-zero.
      // At 2000 ms it becomes 2001; the next round comes about 100 ms later, at 2100, and gives
      // 99. The interpreter is given up once the difference is above 5000.
      if (!killedAt)
        killedAt = VrinThreads::SystemClockMillis() | 1;
      else if (VrinThreads::SystemClockMillis() - killedAt > ThreadWaitAfterKillMs)
      {
        CLog::Log(LOGERROR,
                  "CPythonInvoker(%d, %s): thread %llu did not end after SystemExit, leaving "
                  "its interpreter running",
                  id, name, static_cast<unsigned long long>(other->thread_id));
        abandoned = true;
        break;
      }
    }
    // The other threads need the GIL to reach their end, so it is released for the length of the
    // sleep.
    Leave();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Enter(state);
  }

  // The order counts. The GIL goes first, because a stopper inside the interpreter needs it to
  // finish. Clearing the pointers under m_lock keeps new stoppers out, and the wait then covers
  // those already counted in m_users. Only after that may the interpreter end.
  Leave();
  m_stoppedEvent.Set();
  {
    CScopedLock lock(m_lock);
    m_threadState = nullptr;
    m_interpreter = nullptr;
    m_runningInterpreter = nullptr;
  }
  WaitForInterpreterUsers();

  if (abandoned)
  {
    // Ending it under a running thread would crash; finalising the runtime
    // under it too.
    if (auto* engine = dynamic_cast<VNPython*>(m_handler))
      engine->KeepRuntime();
  }
  else
  {
    Enter(state);
    // Read now because the interpreter is gone by the time the second ScriptObjectsLeft call needs
    // its id.
    const long long interpreterId = PyInterpreterState_GetID(interpreter);
    bool stopped = false;
    {
      CScopedLock lock(m_lock);
      stopped = m_stopRequested;
    }
    // Instances caught in cycles still hold their objects: collect them
    // while their interpreter can still run their finalisers.
    if (!stopped && !exited && !ScriptObjectsLeft(interpreterId, false, 1).empty() &&
        PyRun_SimpleStringFlags("import gc\ngc.collect(2)\n", nullptr) == -1)
      CLog::Log(LOGERROR,
                "CPythonInvoker(%d, %s): failed to run the gc to clean up after running prior to "
                "shutting down the Interpreter",
                id, name);
    // Both calls come before the end of the interpreter, while Python code and objects can still
    // be used.
    OnInterpreterEnding();
    RunInterpreterCleanups();
    Py_EndInterpreter(state);
    // The state was freed with its interpreter; left set, it would make OnExecutionFailed release
    // a GIL this thread no longer holds.
    t_heldState = nullptr;
    ReleaseOrphanedGil();
    // What is left was never released by its instance: it stays allocated,
    // as releasing it now could reach into the gone interpreter.
    const std::vector<std::string> left = ScriptObjectsLeft(interpreterId, true);
    if (!left.empty())
    {
      std::string names;
      for (const std::string& each : left)
        names += (names.empty() ? "" : ",") + each;
      CLog::Log(LOGWARNING,
                "CPythonInvoker(%d, %s): the python script \"%s\" has left several classes in "
                "memory that we couldn't clean up. The classes include: %s",
                id, name, name, names.c_str());
    }
  }
  // The final state is raised last, so it is not seen before the interpreter has ended or been
  // given up.
  RaiseState(finalState);
  return true;
}

// Undoes one count taken in StopScript; the last user out wakes the run waiting in
// WaitForInterpreterUsers.
void CPythonInvoker::LeaveInterpreterUse()
{
  std::lock_guard<std::mutex> lock(m_usersLock);
  if (--m_users == 0)
    m_usersGone.notify_all();
}

void CPythonInvoker::WaitForInterpreterUsers()
{
  std::unique_lock<std::mutex> lock(m_usersLock);
  m_usersGone.wait(lock, [this] { return m_users == 0; });
}

const void* CPythonInvoker::Interpreter() const
{
  return m_runningInterpreter;
}

// Returns false if the script is not in the Running state, which includes a second call while it
// is Stopping. Returning true does not prove that the script has ended: after SystemExit is raised
// the method does not wait again.
bool CPythonInvoker::StopScript(bool /*abort*/)
{
  PyInterpreterState* interpreter = nullptr;
  {
    CScopedLock lock(m_lock);
    // Set before the state is tested, so a request that comes too early is still found by
    // ExecuteScript before it starts the script.
    m_stopRequested = true;
    if (GetState() != InvokerState::Running)
      return false;
    RaiseState(InvokerState::Stopping);
    if (m_threadState)
    {
      // Counted under m_lock, the lock under which the run clears its pointers. The run therefore
      // either sees this user and waits, or has already cleared them and the stopper stays out.
      interpreter = m_interpreter;
      std::lock_guard<std::mutex> users(m_usersLock);
      ++m_users;
    }
  }
  if (!interpreter)
    return true;
  const int id = GetId();
  const char* name = m_sourceFile.c_str();
  {
    // The inner scope removes the borrowed thread state before LeaveInterpreterUse lets the run
    // end the interpreter.
    CForeignThreadState hold(interpreter);
    // Every script's abort waits end at its stop, not only an add-on's.
    OnAbortRequested();
    SetAbortRequested();
  }
  LeaveInterpreterUse();

  const unsigned start = VrinThreads::SystemClockMillis();
  bool stopped = false;
  auto* messenger = GetServices<MIVO::MESSAGING::MessengerServices>().get();
  // Waits in steps of 15 ms so that messages can be served in between. The result is kept: after
  // the timeout it is false and the code below goes on to SystemExit.
  while (!(stopped = m_stoppedEvent.WaitMSec(15)))
  {
    if (VrinThreads::SystemClockMillis() - start >= StopTimeoutMs)
    {
      CLog::Log(LOGERROR,
                "CPythonInvoker(%d, %s): script didn't stop in %d seconds - let's kill it", id,
                name, static_cast<int>(StopTimeoutMs / 1000));
      break;
    }
    // The script may wait for the main thread: keep serving it.
    if (messenger->isApplicationThread())
    {
      CGraphicContext* context = CGraphicContext::Created();
      if (context)
      {
        CScopedExit unlocked(*context);
        MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
      }
      else
        MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    }
  }
  if (stopped)
  {
    CLog::Log(LOGDEBUG, "CPythonInvoker(%d, %s): script termination took %dms", id, name,
              static_cast<int>(VrinThreads::SystemClockMillis() - start));
    return true;
  }

  // Only a script that did not end in time gets SystemExit in its threads.
  {
    CScopedLock lock(m_lock);
    // Looked up again, since the run may have ended after the timeout; the pointer from the first
    // phase could then be stale.
    interpreter = m_threadState ? m_interpreter : nullptr;
    if (interpreter)
    {
      // Starts the run's own limit: its wait loop counts ThreadWaitAfterKillMs from the first
      // round that sees this flag.
      m_killed = true;
      std::lock_guard<std::mutex> users(m_usersLock);
      ++m_users;
    }
  }
  if (interpreter)
  {
    {
      CForeignThreadState hold(interpreter);
      // The exception is only marked for each thread and is raised when that thread next runs
      // Python code, so one blocked in a C call gets it after the call returns. The stopper's own
      // state is skipped.
      for (PyThreadState* each = PyInterpreterState_ThreadHead(interpreter); each;
           each = PyThreadState_Next(each))
        if (each != hold.State())
          PyThreadState_SetAsyncExc(each->thread_id, PyExc_SystemExit);
      PulseGlobalEvent();
    }
    LeaveInterpreterUse();
  }
  return true;
}

void CPythonInvoker::OnExecutionFailed()
{
  // The failure may have come with or without the GIL held. If this thread holds it, keeping it
  // would block every other Python thread.
  if (t_heldState)
    Leave();
  RaiseState(InvokerState::Failed);
  CLog::Log(LOGERROR, "CPythonInvoker(%d, %s): abnormally terminating python thread", GetId(),
            m_sourceFile.c_str());
  CScopedLock lock(m_lock);
  // StopScript tests this pointer before it uses the interpreter, so clearing it keeps later
  // stoppers out.
  m_threadState = nullptr;
  if (m_handler)
    m_handler->MarkScriptDone(this);
}
