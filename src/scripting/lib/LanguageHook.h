#pragma once

#include <string>

namespace VRINAddon
{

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
  ~CBlockingCallGuard();
  CBlockingCallGuard(const CBlockingCallGuard&) = delete;
  CBlockingCallGuard& operator=(const CBlockingCallGuard&) = delete;

private:
  CLanguageHook* m_hook;
};

} // namespace VRINAddon
