#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "scripting/LanguageInvoker.h"
#include "scripting/ScriptModules.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct _is;
struct _ts;

// Runs one Python script file once, in a sub-interpreter of its own, on the
// thread that calls Execute; Stop asks it to end from any other thread.
class CPythonInvoker : public ILanguageInvoker
{
public:
  explicit CPythonInvoker(ILanguageInvocationHandler* handler);
  ~CPythonInvoker() override;

  bool Execute(const std::string& script, const std::vector<std::string>& arguments) override;
  bool IsStopping() const override;
  // The script's interpreter while it runs (a PyInterpreterState*), else
  // null.
  const void* Interpreter() const;
  void OnExecutionFailed() override;
  void OnExecutionFinalized() override;

  // How long a run still waits for the script's own threads once the stop
  // protocol has raised SystemExit in them; then it gives the interpreter up
  // rather than hang (the runtime is then kept for good).
  static constexpr unsigned ThreadWaitAfterKillMs = 5000;
  static constexpr unsigned StopTimeoutMs = 5000;

protected:
  bool ExecuteScript(const std::string& script, const std::vector<std::string>& arguments) override;
  bool StopScript(bool abort) override;
  bool OnExecutionInitialized() override;

  virtual ScriptModuleTable ModuleTable() const { return {}; }
  virtual const char* StartupSource() const { return nullptr; }
  virtual void PrepareInterpreter();
  // The dictionary of "__main__" (a PyObject*).
  virtual void FillMainDict(void* mainDict);
  // Runs the script in its prepared interpreter (GIL held); a Python error
  // left set is the run's error. The base runs the file as "__main__" and
  // raises the state to Running first.
  virtual void RunScript(const std::string& realFilename, void* mainDict);
  virtual void OnInterpreterEnding() {}
  virtual void OnRunSucceeded() {}
  virtual void OnRunAborted() {}
  virtual void OnRunError(const std::string& type, const std::string& value,
                          const std::string& traceback);

  const std::string& ScriptPath() const { return m_sourceFile; }

private:
  void AddPath(const std::string& path);
  void CollectModuleDependencyPaths(const AddonRecordPtr& addon, std::set<std::string>& paths);
  void SetAbortRequested();
  // Gives up the stopper's hold on the interpreter.
  void LeaveInterpreterUse();
  void WaitForInterpreterUsers();

  std::string m_sourceFile;
  std::vector<std::string> m_argv;
  std::vector<std::string> m_pythonPath;

  // Guards the thread state, the interpreter and stop requested.
  mutable CCriticalSection m_lock;
  _ts* m_threadState = nullptr;
  _is* m_interpreter = nullptr;
  // The same, read without the lock by the stopper, which holds the
  // interpreter when it asks.
  std::atomic<const void*> m_runningInterpreter{nullptr};
  bool m_stopRequested = false;
  bool m_killed = false;
  bool m_prepared = false;
  CEvent m_stoppedEvent;

  // Stopping threads inside the interpreter: it must not end under them.
  std::mutex m_usersLock;
  std::condition_variable m_usersGone;
  int m_users = 0;
};
