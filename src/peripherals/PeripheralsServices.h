#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItem;
class CFileItemList;

// What the peripherals ask of the GUI and the application above them.
struct PeripheralsServices
{
  // Filled by: application (WireApplicationPeripherals).
  // On-screen notification of the information kind, shown 5000 ms with
  // sound. Any thread, no peripherals lock held. Empty: nothing shown.
  CServiceSlot<void(const std::string& caption, const std::string& text)> notify;
  // Filled by: application (WireApplicationPeripherals).
  // The select dialog over the peripherals (heading 35000, details shown),
  // opened and waited for on the main thread. The chosen index; -1 when it
  // was cancelled. Empty: -1.
  CServiceSlot<int(const CFileItemList& items, int preselected)> selectPeripheral{
      [](const CFileItemList&, int) { return -1; }};
  // Filled by: application (WireApplicationPeripherals).
  // Opens the settings of the listed peripheral and waits until it closes.
  // Main thread. Empty: nothing opens.
  CServiceSlot<void(const CFileItem& item)> openPeripheralSettings;
  // Filled by: application (WireApplicationPeripherals).
  // A built-in command from a device setting, run as a local one. True when
  // it ran. Thread of the keyboard input. Empty: false.
  CServiceSlot<bool(const std::string& command)> executeAction;
  // Filled by: application (WireApplicationPeripherals).
  // Input manager: switches joystick use on (enumerating the joysticks) or
  // off (releasing them). Thread of the device that changed. Empty: nothing.
  CServiceSlot<void(bool on)> setJoystickUse;
  // Filled by: application (WireApplicationPeripherals).
  // On-screen notification of the error kind, shown 5000 ms with sound. Any
  // thread, no peripherals lock held. Empty: nothing shown.
  CServiceSlot<void(const std::string& caption, const std::string& text)> notifyError;
  // Filled by: application (WireApplicationPeripherals).
  // The application's player: 0 stopped, 1 playing, 2 paused. Any thread.
  // Empty: 0.
  CServiceSlot<int()> playbackState{[] { return 0; }};
  // Filled by: application (WireApplicationPeripherals).
  // Wakes the screensaver and the display, not as a power-key press. Any
  // thread. Empty: nothing.
  CServiceSlot<void()> wakeUpScreenSaver;
  // Filled by: application (WireApplicationPeripherals).
  // A CEC amplifier took the volume: the application unmutes, sets its own
  // volume to full and announces the change. Any thread. Empty: nothing.
  CServiceSlot<void()> handOverVolume;
};
