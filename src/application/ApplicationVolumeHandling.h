#pragma once

#include "settings/lib/ISubSettings.h"

#include <atomic>

// The application's volume level and mute state, kept in the "audio" section
// of the user settings file and announced on every change. The application
// object owns one and registers it as its sub-settings.
class CApplicationVolumeHandling : public ISubSettings
{
public:
  static constexpr float VOLUME_MINIMUM = 0.0f;
  static constexpr float VOLUME_MAXIMUM = 1.0f;

  bool Load(const TiXmlNode* settings) override;
  bool Save(TiXmlNode* settings) const override;
  void Clear() override {}

  void SetVolume(float value, bool isPercentage = true);
  void ApplyVolumeLevel(float level);
  float GetVolumeRatio() const { return m_volumeLevel; }

  void Mute();
  void UnMute();
  void ToggleMute();
  bool IsMuted() const;
  // The flag as loaded and last set, whatever the engine says: start-up
  // hands it to the engine, which begins unmuted.
  bool GetMutedFlag() const { return m_muted; }

private:
  void StoreLevel(float level);
  void VolumeChanged() const;

  // Service threads (JSON-RPC, UPnP, CEC) change these beside the main thread.
  std::atomic<float> m_volumeLevel{VOLUME_MAXIMUM};
  std::atomic<bool> m_muted{false};
};
