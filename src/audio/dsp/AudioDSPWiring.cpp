/*
 * Connects the DSP manager and its stream chains to the rest of the program by putting lambdas
 * into four service stores. Calls that need the manager look it up through Created() when they
 * run, so wiring may come before the manager exists, and without one they return false or do
 * nothing. Once a chain is made, processing and delay calls go straight to the chain pointer and
 * bypass the manager.
 */
#include "audio/dsp/AudioDSPWiring.h"

#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPProcess.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "audio/streams/AudioDSPServices.h"
#include "database/DatabaseServices.h"

#include <memory>

using ActiveAE::CActiveAEDSP;
using ActiveAE::CActiveAEDSPProcess;

namespace
{

// The DSP manager as the add-on manager's callback for DSP add-ons. It
// resolves the manager at each request, so a stopped one is never called.
class CDSPAddonCallback : public ADDON::IAddonMgrCallback
{
public:
  bool RequestRestart(ADDON::AddonPtr addon, bool datachanged) override
  {
    CActiveAEDSP* manager = CActiveAEDSP::Created();
    return manager != nullptr && manager->RequestRestart(AddonRecordOf(addon), datachanged);
  }
  bool RequestRemoval(ADDON::AddonPtr addon) override
  {
    CActiveAEDSP* manager = CActiveAEDSP::Created();
    return manager != nullptr && manager->RequestRemoval(AddonRecordOf(addon));
  }
};

} // namespace

void WireAudioDSP()
{
  CServiceStore<AudioDSPManagerServices>::Update([](AudioDSPManagerServices& services) {
    services.registerWithAddonManager = [](CActiveAEDSP& manager) {
      // Static because the add-on manager is given its address, which must stay valid after this
      // lambda returns; a later registration passes the same object again.
      static CDSPAddonCallback callback;
      ADDON::CAddonMgr::RegisterAddonMgrCallback(ADDON::ADDON_ADSP, &callback);
      ADDON::CAddonMgr::GetInstance().RegisterObserver(&manager);
    };
  });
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
      // CreateDSPs takes matrixEncoding and serviceType before profile, while this slot receives
      // profile first. All three may convert silently as integers, so keep the order when editing
      // either list.
      if (manager == nullptr ||
          !manager->CreateDSPs(streamId, process, input, output, upmix, quality, matrixEncoding,
                               serviceType, profile, wasActive) ||
          process == nullptr)
        return false;
      // Reached only with a non-null chain; on failure chainOutput keeps whatever the caller had
      // in it.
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
      // A null chain gives false, as a failed Process does, so the caller cannot tell the two
      // apart.
      return process != nullptr && process->Process(in, out);
    };
    dsp.dspDelay = [](CActiveAEDSPProcess* process) {
      return process != nullptr ? process->TotalDelay() : 0.0f;
    };
  });
  CServiceStore<AudioDSPManagerServices>::Update([](AudioDSPManagerServices& manager) {
    manager.addonHasSettings = [](const std::string& addonId) {
      ADDON::AddonPtr addon;
      // GetAddon must run first: it fills the pointer that HasSettings is then called on.
      return ADDON::CAddonMgr::GetInstance().GetAddon(addonId, addon) && addon->HasSettings();
    };
  });
}
