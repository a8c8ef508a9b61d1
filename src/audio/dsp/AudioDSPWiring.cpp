#include "audio/dsp/AudioDSPWiring.h"

#include "addons/AddonLinks.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/streams/AudioDSPServices.h"
#include "database/DatabaseServices.h"

#include <memory>

using ActiveAE::CActiveAEDSP;
using ActiveAE::CActiveAEDSPProcess;

void WireAudioDSP()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createADSPDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<ActiveAE::CActiveAEDSPDatabase>();
    };
  });
  CServiceStore<AudioDSPServices>::Update([](AudioDSPServices& dsp) {
    dsp.createDSPs = [](int& streamId, std::shared_ptr<CActiveAEDSPProcess>& process,
                        const AEAudioFormat& input, const AEAudioFormat& output, bool upmix,
                        AEQuality quality, int profile, int matrixEncoding, int serviceType,
                        bool wasActive, AEAudioFormat& chainOutput) {
      CActiveAEDSP* manager = CActiveAEDSP::Created();
      if (manager == nullptr ||
          !manager->CreateDSPs(streamId, process, input, output, upmix, quality, matrixEncoding,
                               serviceType, profile, wasActive) ||
          process == nullptr)
        return false;
      chainOutput.m_channelLayout = process->OutputChannelLayout();
      chainOutput.m_sampleRate = process->OutputSampleRate();
      chainOutput.m_dataFormat = process->OutputDataFormat();
      chainOutput.m_frames = process->OutputFrames();
      return true;
    };
    dsp.destroyDSPs = [](int streamId) {
      if (CActiveAEDSP* manager = CActiveAEDSP::Created())
        manager->DestroyDSPs(streamId);
    };
    dsp.processDSPs = [](CActiveAEDSPProcess* process, const ActiveAE::AESampleBuffer* in,
                         ActiveAE::AESampleBuffer* out) {
      return process != nullptr && process->Process(in, out);
    };
    dsp.dspDelay = [](CActiveAEDSPProcess* process) {
      return process != nullptr ? process->TotalDelay() : 0.0f;
    };
  });
  CServiceStore<AudioDSPManagerServices>::Update([](AudioDSPManagerServices& manager) {
    manager.addonHasSettings = [](const std::string& addonId) {
      ADDON::AddonPtr addon;
      return ADDON::GetEnabledAddon(addonId, addon) && addon->HasSettings();
    };
  });
}
