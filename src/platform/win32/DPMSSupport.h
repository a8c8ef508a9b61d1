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

  bool IsActive() const { return !m_supportedModes.empty(); }
  bool IsModeSupported(PowerSavingMode mode) const;
  const std::vector<PowerSavingMode>& GetSupportedModes() const { return m_supportedModes; }
  static const char* GetModeName(PowerSavingMode mode);

  bool EnablePowerSaving(PowerSavingMode mode);
  bool DisablePowerSaving();

private:
  std::vector<PowerSavingMode> m_supportedModes;
};
