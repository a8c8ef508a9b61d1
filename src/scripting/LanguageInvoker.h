#pragma once

#include "filesystem/protocols/AddonServices.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ILanguageInvoker;

// A language's side of running scripts: it starts its runtime for them,
// hears of their start, abort and end, and makes their invokers.
class ILanguageInvocationHandler
{
public:
  virtual ~ILanguageInvocationHandler() = default;

  virtual bool Start() { return true; }
  virtual void DoHousekeeping() {}
  virtual void SignalGlobalEvent() {}
  virtual void Shutdown() {}
  virtual bool PrepareForScript(ILanguageInvoker* /*invoker*/) { return true; }
  virtual void TrackScript(ILanguageInvoker* /*invoker*/) {}
  virtual void RelayAbortRequest(ILanguageInvoker* /*invoker*/) {}
  virtual void MarkScriptDone(ILanguageInvoker* /*invoker*/) {}
  virtual void ReleaseScript(ILanguageInvoker* /*invoker*/) {}
  virtual std::shared_ptr<ILanguageInvoker> NewInvoker() = 0;
};

enum class InvokerState : int
{
  NotStarted = 0,
  Initialized = 1,
  Running = 2,
  Stopping = 3,
  Done = 4,
  Failed = 5,
};

// Runs one script once, on the thread that calls Execute. Stop may come from
// any thread.
class ILanguageInvoker
{
public:
  explicit ILanguageInvoker(ILanguageInvocationHandler* handler) : m_handler(handler) {}
  virtual ~ILanguageInvoker() = default;
  ILanguageInvoker(const ILanguageInvoker&) = delete;
  ILanguageInvoker& operator=(const ILanguageInvoker&) = delete;

  virtual bool Execute(const std::string& script, const std::vector<std::string>& arguments);
  virtual bool Stop(bool abort) { return StopScript(abort); }
  virtual bool IsStopping() const { return GetState() == InvokerState::Stopping; }

  int GetId() const { return m_id; }
  void SetId(int id) { m_id = id; }
  const AddonRecordPtr& GetAddon() const { return m_addon; }
  void SetAddon(const AddonRecordPtr& addon) { m_addon = addon; }
  InvokerState GetState() const { return m_state.load(); }

  // Called by the invoker thread when its work ended, normally or by an
  // exception it caught, and when that thread failed.
  virtual void OnExecutionDone();
  virtual void OnExecutionFailed();
  virtual void OnExecutionFinalized();

protected:
  virtual bool ExecuteScript(const std::string& script,
                             const std::vector<std::string>& arguments) = 0;
  virtual bool StopScript(bool abort) = 0;
  virtual void PulseGlobalEvent();
  virtual bool OnExecutionInitialized();
  virtual void OnAbortRequested();

  // The state only rises: a lower value is never stored over a higher one.
  void RaiseState(InvokerState state);

  ILanguageInvocationHandler* m_handler = nullptr;

private:
  AddonRecordPtr m_addon;
  std::atomic<int> m_id{-1};
  std::atomic<InvokerState> m_state{InvokerState::NotStarted};
};
