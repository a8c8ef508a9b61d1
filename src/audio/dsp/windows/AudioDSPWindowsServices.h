#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ActiveAE
{
class CActiveAEDSPAddon;
}

// What the DSP manager dialog asks of the audio DSP manager and of the
// add-on system. GUI thread, under the GUI lock.
struct AudioDSPWindowsServices
{
  // Waits for: the audio DSP manager.
  // The created DSP add-on with that id. Empty: null, so its modes are
  // not listed.
  CServiceSlot<std::shared_ptr<ActiveAE::CActiveAEDSPAddon>(int addonId)> getAddon;
  // Waits for: the audio DSP manager.
  // The manager's name of the add-on with that id. Empty: "", so its
  // modes are not listed.
  CServiceSlot<std::string(int addonId)> getAddonName;
  // Waits for: the add-on system's add-on strings.
  // The add-on's own string with that id. Empty: "".
  CServiceSlot<std::string(const ActiveAE::CActiveAEDSPAddon& addon, uint32_t id)> getAddonString;
  // Waits for: the audio DSP manager.
  // The mode lists changed in the database: the manager reloads them (and
  // the running chains with them). Empty: nothing reloads.
  CServiceSlot<void(bool noStreams)> triggerModeUpdate;
};
