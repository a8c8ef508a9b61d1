#pragma once

#include "core/CriticalSection.h"
#include "scripting/lib/AddonClass.h"

#include <functional>
#include <memory>

namespace VRINAddon
{

class CLanguageHook;

// Carries one object's events to the thread that is to run them. The object
// detaches it as it begins to die: a call still queued then never runs, and
// one running on another thread is waited for.
class CCallbackHandler
{
public:
  virtual ~CCallbackHandler() = default;
  // Any thread; never waits for the script.
  virtual void QueueCallback(std::function<void()> call) = 0;
  // Runs the call under the handler's lock unless the object detached it.
  void RunIfAttached(const std::function<void()>& call);
  void Detach();
  bool Detached() const;

private:
  mutable CCriticalSection m_lock;
  bool m_detached = false;
};

// The base of the objects that receive the program's events (player,
// monitor). It keeps the language hook it was made under (its methods run
// without a thread hook) and the handler that hook gave it.
class AddonCallback : public AddonClass
{
public:
  AddonCallback();
  ~AddonCallback() override;

  CLanguageHook* Hook() const { return m_hook; }

protected:
  // Hands the call to the handler; without one runs it here and now.
  void DeliverCallback(std::function<void()> call);
  // The most derived destructor calls it first: no event of the object
  // runs after it returns.
  void MarkDying();

private:
  CLanguageHook* m_hook;
  std::shared_ptr<CCallbackHandler> m_handler;
};

} // namespace VRINAddon
