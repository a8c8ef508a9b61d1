#pragma once

#include "core/Event.h"
#include "scripting/lib/AddonCallback.h"

#include <string>

namespace VRINAddon::vrin
{

// The milliseconds waitForAbort waits for a timeout in seconds: rounded up,
// truncated to 32 bits; 0 or less waits without limit.
int AbortWaitMillis(double timeout);

// What a script learns of the program while it runs: that it is to end,
// and the settings, screensaver, energy-saving, library and notification
// events, each run on the script's own thread by the on... operations a
// script's subclass overrides.
class Monitor : public AddonCallback
{
public:
  Monitor();
  ~Monitor() override;

  virtual void onSettingsChanged() {}
  virtual void onScreensaverActivated() {}
  virtual void onScreensaverDeactivated() {}
  virtual void onDPMSActivated() {}
  virtual void onDPMSDeactivated() {}
  virtual void onScanStarted(const std::string& /*library*/) {}
  virtual void onScanFinished(const std::string& /*library*/) {}
  virtual void onDatabaseScanStarted(const std::string& /*database*/) {}
  virtual void onDatabaseUpdated(const std::string& /*database*/) {}
  virtual void onCleanStarted(const std::string& /*library*/) {}
  virtual void onCleanFinished(const std::string& /*library*/) {}
  virtual void onAbortRequested() {}
  virtual void onNotification(const std::string& /*sender*/, const std::string& /*method*/,
                              const std::string& /*data*/)
  {}

  // Any thread.
  void NotifySettingsChanged();
  void NotifyScreensaverActivated();
  void NotifyScreensaverDeactivated();
  void NotifyDPMSActivated();
  void NotifyDPMSDeactivated();
  void NotifyScanStarted(const std::string& library);
  void NotifyScanFinished(const std::string& library);
  void NotifyDatabaseScanStarted(const std::string& database);
  void NotifyDatabaseUpdated(const std::string& database);
  void NotifyCleanStarted(const std::string& library);
  void NotifyCleanFinished(const std::string& library);
  void NotifyNotification(const std::string& sender, const std::string& method,
                          const std::string& data);
  // Sets the abort event for good before the call is handed on.
  void NotifyAbortRequested();

  // Waits in slices of at most 100 ms, running the script's queued calls
  // between them; true once abort was asked for.
  bool waitForAbort(double timeout = -1);
  bool abortRequested();

  const std::string& AddonId() const { return m_addonId; }

private:
  std::string m_addonId;
  CEvent m_abortEvent{true};
};

} // namespace VRINAddon::vrin
