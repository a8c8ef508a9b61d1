#include "audio/dsp/windows/AudioDSPWindowsWiring.h"

#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"

using ActiveAE::CActiveAEDSP;

// The dialog only asks while the manager runs; it never creates one.
void WireAudioDSPWindows()
{
  CServiceStore<AudioDSPWindowsServices>::Update([](AudioDSPWindowsServices& table) {
    table.getAddon = [](int addonId) -> std::shared_ptr<ActiveAE::CActiveAEDSPAddon> {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      ActiveAE::AE_DSP_ADDON addon;
      if (manager == nullptr || !manager->GetAudioDSPAddon(addonId, addon))
        return nullptr;
      return addon;
    };
    table.getAddonName = [](int addonId) {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      std::string name;
      if (manager == nullptr || !manager->GetAudioDSPAddonName(addonId, name))
        return std::string();
      return name;
    };
    table.triggerModeUpdate = [](bool noStreams) {
      if (CActiveAEDSP* manager = CActiveAEDSP::Created())
        manager->TriggerModeUpdate(noStreams);
    };
  });
}
