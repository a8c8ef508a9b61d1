#pragma once

#include "settings/lib/Setting.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CSettingControlSlider;
class CVariant;

namespace ActiveAE
{

class CActiveAEDSPMode;
class CActiveAEDSPProcess;

// The audio processing of the stream that plays, over the OSD: stream type
// and master mode of its DSP chain, volume, amplification and delay, the
// add-ons' menus for their modes and a page of processing information. The
// main category is a menu; its buttons open the other categories and Back
// returns to it. Every change goes at once to the chain, the player and
// the current audio settings. GUI thread, under the GUI lock.
class CGUIDialogAudioDSPSettings : public CGUIDialogSettingsManualBase
{
public:
  CGUIDialogAudioDSPSettings();
  ~CGUIDialogAudioDSPSettings() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;
  void FrameMove() override;

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

  static void FillMasterModeOptions(const CSetting* setting, IntegerSettingOptions& list,
                                    int& current, void* data);
  static std::string FormatVolumeAsDecibel(const CSettingControlSlider* control,
                                           const CVariant& value, const CVariant& minimum,
                                           const CVariant& step, const CVariant& maximum);
  static std::string FormatDelay(const CSettingControlSlider* control, const CVariant& value,
                                 const CVariant& minimum, const CVariant& step,
                                 const CVariant& maximum);

protected:
  struct ModeInfoEntry
  {
    std::string label;
    int menuHookIndex = -1;
    std::string cpuUsage;
  };
  struct MenuHookEntry
  {
    int addonId = -1;
    int hookId = 0;
    uint32_t labelId = 0;
    int category = 0;
    uint32_t modeNumber = 0;
    bool needsPlayback = false;
  };

  bool CanResetSettings() const override { return false; }
  void OnInitWindow() override;
  void Save() override;
  void PrepareView() override;
  void InitializeSettings() override;
  std::string GetSettingLabelText(const CSetting* setting) const override;

  void ShowSubMenu(const std::string& categoryId);
  bool RunMenuHook(int index);
  bool HasActiveMenuHooks(int category);
  void AddMenuHookButtons(CSettingGroup* group, int category);
  bool PlayerSupportsAudioCapability(int capability) const;
  int FindCategoryIndex(const std::string& categoryId) const;

  int m_streamId = -1;
  std::shared_ptr<CActiveAEDSPProcess> m_process;
  int m_streamType = 0;
  int m_baseType = 0;
  int m_modeId = -1;
  std::vector<std::shared_ptr<CActiveAEDSPMode>> m_activeModes;
  std::vector<ModeInfoEntry> m_modeInfos;
  std::array<std::vector<std::shared_ptr<CActiveAEDSPMode>>, 8> m_masterModes;
  std::map<std::string, int> m_menuPositions;
  std::vector<int> m_categoryHistory;
  std::vector<MenuHookEntry> m_menuHooks;
  std::vector<std::pair<std::string, int>> m_modeOptions;
  bool m_showCpuUsage = false;
  std::vector<int> m_audioCaps;
  int m_headingLabel = 15028;
  std::string m_inputChannels;
  std::string m_inputChannelNames;
  std::string m_inputSampleRate;
  std::string m_outputChannels;
  std::string m_outputChannelNames;
  std::string m_outputSampleRate;
  std::string m_cpuUsage;
  float m_volume = 1.0f;

private:
  // Set while the window opens: a close then would be undone by the rest
  // of the opening, so it waits for its end.
  bool m_opening = false;

  // The manager's current chain: the dialog's own while the same stream is
  // processed, the new one after a switch; false (and the dialog closed)
  // when no stream is processed any more.
  bool RefreshProcess(bool& changed);
  void SetHeading(int label);
  void FocusStoredControl(const std::string& categoryId);
  std::string CurrentCategoryId() const;
  bool InitializeInfoPage();
};

} // namespace ActiveAE
