#pragma once

#include <memory>
#include <string>

class CEvent;
class IPlayerCallback;

namespace VRINAddon
{

class CCallbackHandler;
namespace vrin
{
class Monitor;
}

// What a blocking API call asks of the language that called it: to let go
// of its interpreter lock while it waits, to take it back, and to run the
// calls queued for the script meanwhile.
class CLanguageHook
{
public:
  virtual ~CLanguageHook() = default;
  virtual void DelayedCallOpen() = 0;
  virtual void DelayedCallClose() = 0;
  virtual void RunPendingCalls() {}
  // The id of the add-on whose script runs, "" for a script without one.
  // Asked with the interpreter lock held.
  virtual std::string ScriptAddonId() const { return {}; }
  // The handler that carries events raised on the program's threads to this
  // script's own thread; null runs them at once on the raising thread.
  virtual std::shared_ptr<CCallbackHandler> NewCallbackHandler() { return nullptr; }
  // Player and monitor objects hear the program's events between these.
  virtual void AddPlayerListener(IPlayerCallback* /*player*/) {}
  virtual void RemovePlayerListener(IPlayerCallback* /*player*/) {}
  virtual void AddMonitorListener(vrin::Monitor* /*monitor*/) {}
  virtual void RemoveMonitorListener(vrin::Monitor* /*monitor*/) {}
  // Waits at most that long, with the interpreter lock released, for the
  // event; a language may end the wait early when a call is queued for the
  // script. True when the event is set.
  virtual bool WaitOnEvent(CEvent& event, unsigned milliseconds);
  // The script was asked to end (interpreter lock held): a wait of its own
  // is to return, as the language only sees the request in its own code.
  virtual bool IsAbortRequested() { return false; }
};

// The hook of the script the calling thread runs, installed by the bindings
// around each module function; null outside one.
void SetThreadHook(CLanguageHook* hook);
CLanguageHook* ThreadHook();

// Installs a hook on the thread for a scope, also when the scope throws.
class CScopedThreadHook
{
public:
  explicit CScopedThreadHook(CLanguageHook* hook);
  ~CScopedThreadHook();
  CScopedThreadHook(const CScopedThreadHook&) = delete;
  CScopedThreadHook& operator=(const CScopedThreadHook&) = delete;

private:
  CLanguageHook* m_previous;
};

// Lets other scripts run while the calling thread waits: the thread's hook
// releases its interpreter lock for the guard's life.
class CBlockingCallGuard
{
public:
  CBlockingCallGuard();
  // On the hook an object kept from its construction (methods run without
  // a thread hook); null does nothing.
  explicit CBlockingCallGuard(CLanguageHook* hook);
  ~CBlockingCallGuard();
  CBlockingCallGuard(const CBlockingCallGuard&) = delete;
  CBlockingCallGuard& operator=(const CBlockingCallGuard&) = delete;

private:
  CLanguageHook* m_hook;
};

} // namespace VRINAddon
