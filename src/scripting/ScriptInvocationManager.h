#pragma once

#include "core/CriticalSection.h"
#include "core/Thread.h"
#include "scripting/LanguageInvoker.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CScriptInvocationManager;

// The thread one script runs on.
class CLanguageInvokerThread : public CThread
{
public:
  CLanguageInvokerThread(std::shared_ptr<ILanguageInvoker> invoker,
                         CScriptInvocationManager* manager, int scriptId, AddonRecordPtr addon,
                         std::string script, std::vector<std::string> arguments);
  ~CLanguageInvokerThread() override;

  const std::shared_ptr<ILanguageInvoker>& GetInvoker() const { return m_invoker; }
  bool IsFinished() const { return m_invoker->GetState() > InvokerState::Stopping; }
  // Stops the script and waits for its thread at most that long; false when
  // the thread still runs.
  bool StopAndWait(unsigned milliseconds);

protected:
  void OnStartup() override;
  void Process() override;
  void OnExit() override;
  void OnException() override;

private:
  std::shared_ptr<ILanguageInvoker> m_invoker;
  CScriptInvocationManager* m_manager;
  int m_scriptId;
  AddonRecordPtr m_addon;
  std::string m_script;
  std::vector<std::string> m_arguments;
};

// Runs scripts, each on a thread of its own, through the invocation handler
// registered for its file extension. Any thread; ProcessFrame and
// ShutdownAll on the main thread.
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

private:
  struct ScriptEntry
  {
    std::unique_ptr<CLanguageInvokerThread> thread;
    std::string script;
    bool done = false;
  };

  mutable CCriticalSection m_lock;
  std::map<std::string, ILanguageInvocationHandler*> m_handlers;
  std::map<int, ScriptEntry> m_scripts;
  std::map<std::string, int> m_scriptPaths;
  int m_nextId = 0;
};
