#pragma once

#include "core/ServiceStore.h"
#include "settings/DisplayModes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the display settings ask of the components above them. Called on the
// GUI thread (setting callbacks and option fillers) with no lock of the
// display settings held. Empty means the component is not there yet.
struct DisplaySettingsServices
{
  // Filled by: platform/win32 (WirePlatform).
  // Window system: the interface can be shown in a window. Empty: it cannot,
  // so the windowed mode is replaced by the desktop.
  CServiceSlot<bool()> canDoWindowed;
  // Filled by: platform/win32 (WirePlatform).
  // Window system: enumerates the monitors and their modes again into the
  // table. Empty: the table stays as it is.
  CServiceSlot<void()> updateResolutions;
  // Filled by: platform/win32 (WirePlatform).
  // Window system: the number of monitors. Empty: none.
  CServiceSlot<int()> getNumScreens;
  // Filled by: platform/win32 (WirePlatform).
  // Window system: the distinct modes of a monitor, its desktop first; a
  // record at the given refresh rate is preferred. Empty: none, and the
  // current value is left alone.
  CServiceSlot<std::optional<std::vector<DisplayScreenMode>>(int screen, float refreshRate)>
      screenResolutions;
  // Filled by: platform/win32 (WirePlatform).
  // Window system: the refresh rates of a mode, ascending. Empty: none.
  CServiceSlot<std::vector<DisplayRefreshRate>(int screen, int width, int height,
                                               unsigned int flags)>
      refreshRates;
  // Filled by: platform/win32 (WirePlatform).
  // Window system: the entry of rates (never empty) nearest to the rate of
  // the monitor's desktop. Empty: none, and the current value is left alone.
  CServiceSlot<std::optional<DisplayRefreshRate>(int screen,
                                                 const std::vector<DisplayRefreshRate>& rates)>
      defaultRefreshRate;
  // Filled by: platform/win32 (WirePlatform).
  // Render system: the stereo mode can be shown. Empty: no mode can.
  CServiceSlot<bool(int mode)> supportsStereoMode;
  // Filled by: gui/engine (WireGuiEngine).
  // The stereoscopics manager: the label of a stereo mode.
  CServiceSlot<std::string(int mode)> stereoModeLabel;
  // Filled by: dialogs (WireDialogs).
  // Asks the user to keep a new screen mode with a yes/no dialog that closes by
  // itself after autoCloseMs; true only for "yes" (no, cancel, the time running
  // out or no yes/no dialog: false). Empty: the change is never confirmed.
  CServiceSlot<bool(uint32_t headingId, uint32_t textId, uint32_t autoCloseMs)> confirmModeChange;
};
