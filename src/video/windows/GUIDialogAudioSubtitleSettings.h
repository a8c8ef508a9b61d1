#pragma once

#include "settings/lib/Setting.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <string>
#include <vector>

class CSettingControlSlider;
class CVariant;

// Audio and subtitle settings of the playing item, over the OSD. Every
// change goes at once to the player and the current video settings;
// "audio.makedefault" makes them the default for all media.
class CGUIDialogAudioSubtitleSettings : public CGUIDialogSettingsManualBase
{
public:
  CGUIDialogAudioSubtitleSettings();
  ~CGUIDialogAudioSubtitleSettings() override;

  void FrameMove() override;

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

  // Also used by the player controller's sliders.
  static std::string FormatDelay(float value, float interval);
  static std::string FormatDecibel(float value);

  static bool SupportsFeature(const std::vector<int>& caps, int feature);

  static std::string SettingFormatterDelay(const CSettingControlSlider* control,
                                           const CVariant& value, const CVariant& minimum,
                                           const CVariant& step, const CVariant& maximum);
  static std::string SettingFormatterPercentAsDecibel(const CSettingControlSlider* control,
                                                      const CVariant& value,
                                                      const CVariant& minimum, const CVariant& step,
                                                      const CVariant& maximum);

  static void AudioStreamsOptionFiller(const CSetting* setting, IntegerSettingOptions& list,
                                       int& current, void* data);
  static void SubtitleStreamsOptionFiller(const CSetting* setting, IntegerSettingOptions& list,
                                          int& current, void* data);

protected:
  bool CanResetSettings() const override { return false; }
  void Save() override;
  void PrepareView() override;
  void InitializeSettings() override;

private:
  bool SupportsAudioFeature(int feature) const;
  bool SupportsSubtitleFeature(int feature) const;
  void BrowseForSubtitle();

  float m_volume = 1.0f;
  int m_audioStream = 0;
  bool m_passthrough = false;
  int m_subtitleStream = 0;
  bool m_subtitleVisible = false;
  bool m_dspEnabled = false;
  std::vector<int> m_audioCaps;
  std::vector<int> m_subtitleCaps;
};

// Makes the current video settings the default for all media, behind the
// settings lock and a yes/no question; per-file settings are erased.
void SaveVideoSettingsAsDefault();
