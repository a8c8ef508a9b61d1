#pragma once

#include "commands/AnnouncementManager.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "scripting/LanguageInvoker.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct _ts;

// What a script's player object hears of the application's player: the
// callback's name ("OnPlayBackStarted", ...) and up to two numbers.
class IScriptPlayerListener
{
public:
  virtual ~IScriptPlayerListener() = default;
  virtual void OnPlayerEvent(const std::string& callback, int arg1, int arg2) = 0;
};

// What a script's monitor object hears. Each entry hands the event to the
// script's own thread (or runs it at once when the monitor has none).
class IScriptMonitor
{
public:
  virtual ~IScriptMonitor() = default;
  virtual std::string AddonId() const = 0;
  // The interpreter the monitor was made in: a script without an add-on
  // hears only its own stop.
  virtual const void* Interpreter() const { return nullptr; }
  virtual void NotifySettingsChanged() {}
  virtual void NotifyScreensaverActivated() {}
  virtual void NotifyScreensaverDeactivated() {}
  virtual void NotifyDPMSActivated() {}
  virtual void NotifyDPMSDeactivated() {}
  virtual void NotifyScanStarted(const std::string& /*library*/) {}
  virtual void NotifyDatabaseScanStarted(const std::string& /*library*/) {}
  virtual void NotifyScanFinished(const std::string& /*library*/) {}
  virtual void NotifyDatabaseUpdated(const std::string& /*library*/) {}
  virtual void NotifyCleanStarted(const std::string& /*library*/) {}
  virtual void NotifyCleanFinished(const std::string& /*library*/) {}
  virtual void NotifyNotification(const std::string& /*sender*/, const std::string& /*method*/,
                                  const std::string& /*data*/)
  {}
  virtual void NotifyAbortRequested() {}
};

// Listeners with a lock held for a whole fan-out, so a listener may remove
// itself or another one from inside its handler on the same thread: the
// running fan-out then skips the removed ones. One added meanwhile waits for
// the next fan-out.
template<class T>
class CGuardedListeners
{
public:
  void Add(T* listener)
  {
    CScopedLock lock(m_lock);
    m_items.push_back(listener);
  }
  void Remove(T* listener)
  {
    CScopedLock lock(m_lock);
    for (auto it = m_items.begin(); it != m_items.end();)
    {
      if (*it == listener)
      {
        it = m_items.erase(it);
        m_removed = true;
      }
      else
        ++it;
    }
  }
  void Clear()
  {
    CScopedLock lock(m_lock);
    m_items.clear();
    m_removed = true;
  }
  size_t Size() const
  {
    CScopedLock lock(m_lock);
    return m_items.size();
  }
  void ForEach(const std::function<bool(T*)>& wanted, const std::function<void(T*)>& deliver)
  {
    CScopedLock lock(m_lock);
    m_removed = false;
    const std::vector<T*> copy = m_items;
    for (T* item : copy)
    {
      if (m_removed && std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        continue;
      if (!wanted || wanted(item))
        deliver(item);
    }
  }

private:
  mutable CCriticalSection m_lock;
  std::vector<T*> m_items;
  bool m_removed = false;
};

// The one manager of the embedded Python runtime: the invocation handler of
// ".py" scripts, which starts the runtime for the first script and ends it
// again 10 s after the last one, and the fan-out of player, announcement
// and settings events to the scripts' player and monitor objects.
class VNPython : public ILanguageInvocationHandler, public ANNOUNCEMENT::IAnnouncer
{
public:
  // The process-wide manager, created on first use.
  static VNPython& Get();
  // The manager, or null before anything created it; never creates it.
  static VNPython* Existing();

  ~VNPython() override;
  VNPython(const VNPython&) = delete;
  VNPython& operator=(const VNPython&) = delete;

  bool PrepareForScript(ILanguageInvoker* invoker) override;
  void TrackScript(ILanguageInvoker* invoker) override;
  void RelayAbortRequest(ILanguageInvoker* invoker) override;
  void MarkScriptDone(ILanguageInvoker* invoker) override;
  void ReleaseScript(ILanguageInvoker* invoker) override;
  void SignalGlobalEvent() override;
  void DoHousekeeping() override;
  void Shutdown() override;
  std::shared_ptr<ILanguageInvoker> NewInvoker() override;

  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override;
  void OnPlayerEvent(const std::string& callback, int arg1, int arg2);
  void OnAddonSettingsSaved(const std::string& addonId);

  void AddPlayerListener(IScriptPlayerListener* listener) { m_players.Add(listener); }
  void RemovePlayerListener(IScriptPlayerListener* listener) { m_players.Remove(listener); }
  void AddMonitorListener(IScriptMonitor* monitor) { m_monitors.Add(monitor); }
  void RemoveMonitorListener(IScriptMonitor* monitor) { m_monitors.Remove(monitor); }

  // Waits for the event or the global event, at most that long; true when
  // either came.
  bool WaitOnEvent(CEvent& event, unsigned milliseconds);

  bool IsInitialized() const { return m_initialized.load(); }
  // A script thread that could not be waited for at shutdown keeps the
  // runtime: it is never finalised under a thread that still runs Python.
  void KeepRuntime() { m_keepRuntime = true; }
  // Milliseconds on the process clock; tests put their own clock here.
  void SetClock(std::function<unsigned()> clock);

private:
  VNPython();

  bool StartRuntime();
  void StopRuntime();
  unsigned Now() const;

  struct ScriptEntry
  {
    int id = -1;
    bool done = false;
    ILanguageInvoker* invoker = nullptr;
  };

  CCriticalSection m_lock;
  _ts* m_mainThreadState = nullptr;
  std::atomic<bool> m_initialized{false};
  int m_scriptCount = 0;
  unsigned m_endTime = 0;
  std::atomic<bool> m_keepRuntime{false};
  std::function<unsigned()> m_clock;

  // Held for a start or an end of the runtime, never with the GIL wanted
  // under the manager lock.
  std::mutex m_runtimeLock;
  CCriticalSection m_scriptsLock;
  std::vector<ScriptEntry> m_scripts;

  CGuardedListeners<IScriptPlayerListener> m_players;
  CGuardedListeners<IScriptMonitor> m_monitors;
  CEvent m_globalEvent;
};
