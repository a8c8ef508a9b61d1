#pragma once

#include "core/ServiceStore.h"

#include "audio/dsp/AudioDSPTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ActiveAE
{
class CActiveAEDSPAddon;
class CActiveAEDSPProcess;
} // namespace ActiveAE

// What the DSP dialogs ask of the audio DSP manager and of the add-on
// system. GUI thread, under the GUI lock.
struct AudioDSPWindowsServices
{
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // The created DSP add-on with that id. Empty: null, so its modes are
  // not listed.
  CServiceSlot<std::shared_ptr<ActiveAE::CActiveAEDSPAddon>(int addonId)> getAddon;
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // The manager's name of the add-on with that id. Empty: "", so its
  // modes are not listed.
  CServiceSlot<std::string(int addonId)> getAddonName;
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // The add-on's own string with that id, in the interface language; ""
  // when it has none. Empty: "".
  CServiceSlot<std::string(const ActiveAE::CActiveAEDSPAddon& addon, uint32_t id)> getAddonString;
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // The mode lists changed in the database: the manager reloads them (and
  // the running chains with them), on a job when async. Empty: nothing
  // reloads.
  CServiceSlot<void(bool async)> triggerModeUpdate;
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // The id of the stream whose chain is active, -1 for none. Empty: -1.
  CServiceSlot<int()> getActiveStreamId{[] { return -1; }};
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // The chain of that stream, shared with the manager. Empty: null.
  CServiceSlot<std::shared_ptr<ActiveAE::CActiveAEDSPProcess>(int streamId)> getProcess;
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // Some ready add-on offers menus of that category. Empty: no.
  CServiceSlot<bool(int category)> haveMenuHooks;
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // Appends the add-on's menus of that category (0 all); false for an
  // unknown add-on or none given. Empty: false.
  CServiceSlot<bool(int addonId, int category, std::vector<AEDSPMenuHook>& hooks)> getMenuHooks;
  // Filled by: audio/dsp/windows (WireAudioDSPWindows).
  // The enabled add-ons by id. Empty: none.
  CServiceSlot<std::map<int, std::shared_ptr<ActiveAE::CActiveAEDSPAddon>>()> getEnabledAddons;
};
