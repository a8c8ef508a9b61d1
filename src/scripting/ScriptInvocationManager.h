#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "scripting/LanguageInvoker.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CScriptInvocationManager;

// One script's run: its invoker, what it runs, and the end of its work on
// the script thread that took it.
class CScriptRun
{
public:
  CScriptRun(std::shared_ptr<ILanguageInvoker> invoker, CScriptInvocationManager* manager,
             int scriptId, AddonRecordPtr addon, std::string script,
             std::vector<std::string> arguments);
  // Stops the script and waits for the end of its run.
  ~CScriptRun();
  CScriptRun(const CScriptRun&) = delete;
  CScriptRun& operator=(const CScriptRun&) = delete;

  const std::shared_ptr<ILanguageInvoker>& GetInvoker() const { return m_invoker; }
  bool IsFinished() const { return m_invoker->GetState() > InvokerState::Stopping; }
  // Stops the script and waits for its run at most that long; false when it
  // still runs.
  bool StopAndWait(unsigned milliseconds);

  // A script thread took the run (Run and Finish follow on it), or could
  // not start.
  void Taken(bool taken) { m_taken = taken; }
  bool HasEnded() { return m_ended.WaitMSec(0); }
  void Run();
  // Tells the invoker and the manager of the end; the run may be deleted
  // once it returns.
  void Finish();

private:
  std::shared_ptr<ILanguageInvoker> m_invoker;
  CScriptInvocationManager* m_manager;
  int m_scriptId;
  AddonRecordPtr m_addon;
  std::string m_script;
  std::vector<std::string> m_arguments;
  std::atomic<bool> m_taken{false};
  CEvent m_ended{true, false};
};

// A thread that runs scripts one after another: a new thread per script
// lands on a core whose caches hold nothing of the runtime. Each run still
// gets an interpreter of its own.
class CScriptThread : public CThread
{
public:
  explicit CScriptThread(CScriptInvocationManager& manager)
      : CThread("LanguageInvoker"), m_manager(manager)
  {}
  ~CScriptThread() override { StopThread(true); }

protected:
  void Process() override;

private:
  friend class CScriptInvocationManager;

  CScriptInvocationManager& m_manager;
  // Guarded by the manager's m_threadsLock.
  CScriptRun* m_next = nullptr;
  CScriptRun* m_current = nullptr;
  bool m_retired = false;
  // Its run did not stop when the manager shut down: it takes no other.
  bool m_abandoned = false;
};

// Runs scripts, each on a script thread of its own while it runs, through the
// invocation handler registered for its file extension. Any thread;
// ProcessFrame and ShutdownAll on the main thread.
class CScriptInvocationManager
{
public:
  static CScriptInvocationManager& GetInstance();
  // The manager, or null before anything created it; never creates it.
  static CScriptInvocationManager* Existing();

  CScriptInvocationManager();
  ~CScriptInvocationManager();
  CScriptInvocationManager(const CScriptInvocationManager&) = delete;
  CScriptInvocationManager& operator=(const CScriptInvocationManager&) = delete;

  // An extension already registered keeps its handler.
  void AddLanguageHandler(ILanguageInvocationHandler* handler, const std::string& extension);
  std::shared_ptr<ILanguageInvoker> InvokerFor(const std::string& script) const;

  // The new script's id, or -1 for an empty path, a missing file or no
  // invoker.
  int ExecuteAsync(const std::string& script, const AddonRecordPtr& addon = nullptr,
                   const std::vector<std::string>& arguments = {});
  int ExecuteAsync(const std::string& script, std::shared_ptr<ILanguageInvoker> invoker,
                   const AddonRecordPtr& addon, const std::vector<std::string>& arguments);

  bool Stop(int scriptId, bool wait = false);
  bool Stop(const std::string& script, bool wait = false);
  void StopAll(bool wait = false);
  bool IsRunning(int scriptId) const;
  bool IsScriptRunning(const std::string& script) const;

  void ProcessFrame();
  // Stops every script; a script thread that does not end within the limit
  // after its stop is left running (logged) so the program can still end.
  void ShutdownAll();
  static constexpr unsigned ShutdownWaitMs = 12000;

  // From a script thread as it ends.
  void OnScriptEnded(int scriptId);

  // Script threads kept waiting for the next run; more end after their run.
  static constexpr size_t IdleThreadsKept = 4;

private:
  friend class CScriptThread;

  // Hands the run to a waiting script thread or a new one. Under m_lock.
  void StartRun(CScriptRun* run);
  // Deletes the script threads that have ended; with `all`, ends the others
  // first, leaving those whose run is in `stuck`.
  void EndThreads(bool all, const std::vector<CScriptRun*>& stuck = {});

  struct ScriptEntry
  {
    std::unique_ptr<CScriptRun> run;
    std::string script;
    bool done = false;
  };

  mutable CCriticalSection m_lock;
  std::map<std::string, ILanguageInvocationHandler*> m_handlers;
  std::map<int, ScriptEntry> m_scripts;
  std::map<std::string, int> m_scriptPaths;
  int m_nextId = 0;

  std::mutex m_threadsLock;
  std::condition_variable m_threadsWake;
  std::vector<std::unique_ptr<CScriptThread>> m_threads;
  std::vector<CScriptThread*> m_idleThreads;
  bool m_closing = false;
};
