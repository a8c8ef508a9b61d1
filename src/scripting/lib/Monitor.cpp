#include "scripting/lib/Monitor.h"

#include "core/SystemClock.h"
#include "scripting/lib/LanguageHook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VRINAddon::vrin
{

int AbortWaitMillis(double timeout)
{
  const double millis = std::ceil(timeout * 1000.0);
  if (!(millis > 0.0))
    return 0;
  // Truncated to 32 bits as the clock's arithmetic is.
  if (millis >= 4294967296.0)
    return static_cast<int32_t>(static_cast<uint32_t>(std::fmod(millis, 4294967296.0)));
  return static_cast<int32_t>(static_cast<uint32_t>(millis));
}

Monitor::Monitor()
{
  if (CLanguageHook* hook = Hook())
  {
    m_addonId = hook->ScriptAddonId();
    hook->AddMonitorListener(this);
  }
}

Monitor::~Monitor()
{
  MarkDying();
  if (CLanguageHook* hook = Hook())
  {
    // The fan-out may be delivering to this monitor on another thread.
    CBlockingCallGuard guard(hook);
    hook->RemoveMonitorListener(this);
  }
}

void Monitor::NotifySettingsChanged()
{
  DeliverCallback([this] { onSettingsChanged(); });
}

void Monitor::NotifyScreensaverActivated()
{
  DeliverCallback([this] { onScreensaverActivated(); });
}

void Monitor::NotifyScreensaverDeactivated()
{
  DeliverCallback([this] { onScreensaverDeactivated(); });
}

void Monitor::NotifyDPMSActivated()
{
  DeliverCallback([this] { onDPMSActivated(); });
}

void Monitor::NotifyDPMSDeactivated()
{
  DeliverCallback([this] { onDPMSDeactivated(); });
}

void Monitor::NotifyScanStarted(const std::string& library)
{
  DeliverCallback([this, library] { onScanStarted(library); });
}

void Monitor::NotifyScanFinished(const std::string& library)
{
  DeliverCallback([this, library] { onScanFinished(library); });
}

void Monitor::NotifyDatabaseScanStarted(const std::string& database)
{
  DeliverCallback([this, database] { onDatabaseScanStarted(database); });
}

void Monitor::NotifyDatabaseUpdated(const std::string& database)
{
  DeliverCallback([this, database] { onDatabaseUpdated(database); });
}

void Monitor::NotifyCleanStarted(const std::string& library)
{
  DeliverCallback([this, library] { onCleanStarted(library); });
}

void Monitor::NotifyCleanFinished(const std::string& library)
{
  DeliverCallback([this, library] { onCleanFinished(library); });
}

void Monitor::NotifyNotification(const std::string& sender, const std::string& method,
                                 const std::string& data)
{
  DeliverCallback([this, sender, method, data] { onNotification(sender, method, data); });
}

void Monitor::NotifyAbortRequested()
{
  m_abortEvent.Set();
  DeliverCallback([this] { onAbortRequested(); });
}

bool Monitor::waitForAbort(double timeout)
{
  const int millis = AbortWaitMillis(timeout);
  const unsigned start = VrinThreads::SystemClockMillis();
  for (;;)
  {
    unsigned slice = 100;
    if (millis > 0)
    {
      const unsigned elapsed = VrinThreads::SystemClockMillis() - start;
      if (elapsed >= static_cast<unsigned>(millis))
        return false;
      slice = std::min(slice, static_cast<unsigned>(millis) - elapsed);
    }
    CLanguageHook* hook = Hook();
    if (hook ? hook->WaitOnEvent(m_abortEvent, slice) : m_abortEvent.WaitMSec(slice))
      return true;
    if (hook)
      hook->RunPendingCalls();
  }
}

bool Monitor::abortRequested()
{
  return m_abortEvent.Signaled();
}

} // namespace VRINAddon::vrin
