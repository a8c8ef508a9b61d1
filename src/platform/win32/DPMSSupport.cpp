/*
 * Asks at construction whether the display can save power, then switches it between levels through
 * compatwindow. EnablePowerSaving checks the mode before it calls the virtual SetPowerSaving, and
 * DisablePowerSaving goes straight to the virtual ClearPowerSaving, so a subclass replaces the
 * switching and keeps the checks.
 */
#include "platform/win32/DPMSSupport.h"

#include "compat/window/Dpms.h"
#include "core/Log.h"

#include <algorithm>

namespace
{
// Indexed by PowerSavingMode, so the order must follow the enum.
const char* const ModeNames[] = {"STANDBY", "SUSPEND", "OFF"};
}

CDPMSSupport::CDPMSSupport()
{
  if (compatwindow::DpmsCapable())
    m_supportedModes = {STANDBY, SUSPEND, OFF};
  std::string names;
  for (const PowerSavingMode mode : m_supportedModes)
    names += std::string(" ") + ModeNames[mode];
  CLog::Log(LOGDEBUG, "DPMS: supported power-saving modes:%s", names.c_str());
}

bool CDPMSSupport::IsModeSupported(PowerSavingMode mode) const
{
  return std::find(m_supportedModes.begin(), m_supportedModes.end(), mode) !=
         m_supportedModes.end();
}

const char* CDPMSSupport::GetModeName(PowerSavingMode mode)
{
  return mode >= STANDBY && mode < NUM_MODES ? ModeNames[mode] : "";
}

bool CDPMSSupport::EnablePowerSaving(PowerSavingMode mode)
{
  // The range test comes first because the messages below index ModeNames with the mode.
  if (mode < STANDBY || mode >= NUM_MODES)
  {
    CLog::Log(LOGERROR, "Invalid power-saving mode %d", static_cast<int>(mode));
    return false;
  }
  if (!IsModeSupported(mode))
  {
    CLog::Log(LOGERROR, "DPMS: power-saving mode %s is not supported", ModeNames[mode]);
    return false;
  }
  if (!SetPowerSaving(mode))
    return false;
  CLog::Log(LOGINFO, "DPMS: enabled power-saving mode %s", ModeNames[mode]);
  return true;
}

bool CDPMSSupport::DisablePowerSaving()
{
  return ClearPowerSaving();
}

bool CDPMSSupport::SetPowerSaving(PowerSavingMode mode)
{
  // The X levels follow "on" in the same order.
  return compatwindow::DpmsForceLevel(static_cast<compatwindow::DpmsLevel>(mode + 1));
}

bool CDPMSSupport::ClearPowerSaving()
{
  return compatwindow::DpmsForceLevel(compatwindow::DpmsLevel::On);
}
