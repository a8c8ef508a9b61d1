#pragma once

#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/AudioDSPTypes.h"
#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "core/Thread.h"
#include "filesystem/protocols/AddonServices.h"
#include "settings/lib/ISettingCallback.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AEAudioFormat;

namespace ActiveAE
{

class CActiveAEDSPAddon;
class CActiveAEDSPProcess;
using CActiveAEDSPProcessPtr = std::shared_ptr<CActiveAEDSPProcess>;
using AE_DSP_ADDONMAP = std::map<int, AE_DSP_ADDON>;

// The process-wide manager of the audio DSP add-ons: registers them in the
// DSP database, creates and destroys them, keeps the mode lists of the five
// stages and makes the per-stream chains for the engine. Lock order: the
// control lock, then the update lock, then a chain's query lock, then a
// mode's lock. The add-on manager's own lock may be taken under the update
// lock, never the other way round.
class CActiveAEDSP : public ISettingCallback, public Observer, private CThread
{
public:
  static constexpr int MaxProcesses = 8;
  // Observable message of the add-on manager: its installed set changed.
  static constexpr int AddonsChangedMessage = 2;

  static CActiveAEDSP& GetInstance();
  // The manager once GetInstance made it, else null; for the wiring, which
  // creates nothing.
  static CActiveAEDSP* Created();
  ~CActiveAEDSP() override;

  void Activate(bool async = false);
  void Deactivate();
  bool IsActive() const { return m_isActive; }
  void TriggerModeUpdate(bool async = true);
  void ResetDatabase();

  bool UpdateAddons();
  bool UpdateAndInitialiseAudioDSPAddons();
  int RegisterAudioDSPAddon(const AddonRecordPtr& addon);
  bool StopAudioDSPAddon(const AddonRecordPtr& addon, bool restart);
  // The add-on manager's callbacks for DSP add-ons.
  bool RequestRestart(const AddonRecordPtr& addon, bool datachanged);
  bool RequestRemoval(const AddonRecordPtr& addon);
  void Notify(const Observable& observable, const ObservableMessage msg) override;
  void OnSettingAction(const CSetting* setting) override;
  void ScheduleAddonUpdate(const std::string& addonId);

  // Stream chains, on the engine thread.
  bool CreateDSPs(int& streamId, CActiveAEDSPProcessPtr& process, const AEAudioFormat& input,
                  const AEAudioFormat& output, bool upmix, int quality, int matrixEncoding,
                  int audioServiceType, int profile, bool wasActive = false);
  void DestroyDSPs(int streamId);
  CActiveAEDSPProcessPtr GetDSPProcess(int streamId);
  int GetActiveStreamId();
  bool IsProcessing() const { return m_isActive && m_usedProcessesCnt > 0; }
  int LoadCurrentAudioSettings();

  // Modes and add-ons, for the chains and the dialogs.
  AE_DSP_MODELIST GetAvailableModes(int modeType);
  int FindAudioDSPAddonId(const AddonRecordPtr& addon);
  bool HasAudioDSPAddon(const std::string& addonId);
  bool GetAudioDSPAddon(int addonId, AE_DSP_ADDON& addon);
  bool GetAudioDSPAddon(const std::string& addonId, AE_DSP_ADDON& addon);
  bool GetAudioDSPAddonName(int addonId, std::string& name);
  bool IsReadyAudioDSPAddon(const AddonRecordPtr& addon);
  int EnabledAudioDSPAddonAmount();
  int GetEnabledAudioDSPAddons(AE_DSP_ADDONMAP& addons);
  bool HaveMenuHooks(int category);
  bool GetMenuHooks(int addonId, int category, std::vector<AEDSPMenuHook>& hooks);

  // The "adsp" GUI infos.
  bool TranslateBoolInfo(int infoId);
  bool TranslateCharInfo(int infoId, std::string& text);

private:
  CActiveAEDSP();
  void Process() override;
  void ResetState();
  void ShowDialog(int heading, int line0, int line1, int line2);
  void ShowEnableAddonsNotice();
  bool IsDisabled(const std::string& addonId);

  std::atomic<bool> m_isActive{false};
  std::atomic<bool> m_threadStarted{false};
  std::vector<AddonRecordPtr> m_knownAddons;
  AE_DSP_ADDONMAP m_addonMap;
  bool m_noAddonsNoticeShown = false;
  CActiveAEDSPDatabase m_database;
  CCriticalSection m_critSection;
  CCriticalSection m_critUpdateSection;
  unsigned int m_usedProcessesCnt = 0;
  std::array<CActiveAEDSPProcessPtr, MaxProcesses> m_usedProcesses;
  int m_activeProcessId = -1;
  std::array<AE_DSP_MODELIST, AE_DSP_MODE_TYPE_MAX> m_modes;
  std::vector<std::string> m_scheduledUpdates;
};

} // namespace ActiveAE
