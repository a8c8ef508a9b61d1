/*
 * Fills the AudioDSPWindowsServices table with small functions that forward to the audio DSP
 * manager. Those that need the manager ask CActiveAEDSP::Created() at each call and keep no
 * pointer, so a manager that starts or stops after the wiring is noticed. Without one they return
 * null, false, -1 or something empty, or do nothing.
 */
#include "audio/dsp/windows/AudioDSPWindowsWiring.h"

#include "addons/AddonMgr.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"

using ActiveAE::CActiveAEDSP;

// The dialog only asks while the manager runs; it never creates one.
void WireAudioDSPWindows()
{
  CServiceStore<AudioDSPWindowsServices>::Update([](AudioDSPWindowsServices& table) {
    // The return type is spelled out because the two returns, nullptr and addon, have different
    // types and none could be deduced.
    table.getAddon = [](int addonId) -> std::shared_ptr<ActiveAE::CActiveAEDSPAddon> {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      ActiveAE::AE_DSP_ADDON addon;
      if (manager == nullptr || !manager->GetAudioDSPAddon(addonId, addon))
        return nullptr;
      return addon;
    };
    // An unknown add-on gives an empty name, which CreateModeItem() takes as a reason to skip the
    // mode.
    table.getAddonName = [](int addonId) {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      std::string name;
      if (manager == nullptr || !manager->GetAudioDSPAddonName(addonId, name))
        return std::string();
      return name;
    };
    // Needs no DSP manager: the text comes from the general add-on manager, looked up by the
    // add-on's own id.
    table.getAddonString = [](const ActiveAE::CActiveAEDSPAddon& addon, uint32_t id) {
      return ADDON::CAddonMgr::GetInstance().GetString(addon.Record().ID(), id);
    };
    table.triggerModeUpdate = [](bool noStreams) {
      if (CActiveAEDSP* manager = CActiveAEDSP::Created())
        manager->TriggerModeUpdate(noStreams);
    };
    table.getActiveStreamId = [] {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      return manager != nullptr ? manager->GetActiveStreamId() : -1;
    };
    table.getProcess = [](int streamId) -> std::shared_ptr<ActiveAE::CActiveAEDSPProcess> {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      return manager != nullptr ? manager->GetDSPProcess(streamId) : nullptr;
    };
    table.haveMenuHooks = [](int category) {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      return manager != nullptr && manager->HaveMenuHooks(category);
    };
    table.getMenuHooks = [](int addonId, int category, std::vector<AEDSPMenuHook>& hooks) {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      return manager != nullptr && manager->GetMenuHooks(addonId, category, hooks);
    };
    table.getEnabledAddons = [] {
      ActiveAE::AE_DSP_ADDONMAP addons;
      if (CActiveAEDSP* manager = CActiveAEDSP::Created())
        manager->GetEnabledAudioDSPAddons(addons);
      return addons;
    };
  });
}
