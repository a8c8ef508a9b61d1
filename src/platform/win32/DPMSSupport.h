#pragma once

#include <string>
#include <vector>

// The display power-saving modes the display supports, and switching the
// display into one and back. On the GUI thread.
class CDPMSSupport
{
public:
  enum PowerSavingMode : int
  {
    STANDBY = 0,
    SUSPEND = 1,
    OFF = 2,
    NUM_MODES = 3
  };

  CDPMSSupport();
  virtual ~CDPMSSupport() = default;
  CDPMSSupport(const CDPMSSupport&) = delete;
  CDPMSSupport& operator=(const CDPMSSupport&) = delete;

  bool IsActive() const { return !m_supportedModes.empty(); }
  bool IsModeSupported(PowerSavingMode mode) const;
  const std::vector<PowerSavingMode>& GetSupportedModes() const { return m_supportedModes; }
  static const char* GetModeName(PowerSavingMode mode);

  bool EnablePowerSaving(PowerSavingMode mode);
  bool DisablePowerSaving();

protected:
  // Switches the display; false when the server refused. Displays other
  // than the X server's (and tests) replace them.
  virtual bool SetPowerSaving(PowerSavingMode mode);
  virtual bool ClearPowerSaving();

  std::vector<PowerSavingMode> m_supportedModes;
};
