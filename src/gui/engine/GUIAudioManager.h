#pragma once

#include "core/CriticalSection.h"
#include "settings/lib/ISettingCallback.h"

#include <map>
#include <string>

class CAction;
class IAESound;
class TiXmlNode;
struct SettingsComponents;

// The interface's short sounds: one per action, one when a window opens or
// closes, and sounds scripts ask for by file, from the sound skin the
// setting "lookandfeel.soundskin" names. Any thread: one recursive lock
// guards everything; the engine plays the sounds on its own threads.
class CGUIAudioManager : public ISettingCallback
{
public:
  CGUIAudioManager();
  ~CGUIAudioManager() override;
  CGUIAudioManager(const CGUIAudioManager&) = delete;
  CGUIAudioManager& operator=(const CGUIAudioManager&) = delete;

  // The process-wide manager, made on first use and never destroyed; the
  // other form never makes it.
  static CGUIAudioManager& GetInstance();
  static CGUIAudioManager* GetCreatedInstance();
  static void AddToComponents(SettingsComponents& components);

  void OnSettingChanged(const CSetting* setting) override;
  bool OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                       const TiXmlNode* oldSettingNode) override;

  // False when sounds.xml could not be read; sounds then stay silent.
  bool LoadSoundSkin();
  void UnloadSounds();
  void Enable(bool on);
  bool IsEnabled() const;

  void PlayActionSound(const CAction& action);
  // event 0: the window opens; 1: it closes.
  void PlayWindowEventSound(int windowId, int event);
  void PlayScriptSound(const std::string& path, bool useCached = true);
  // The window and script sounds; action sounds play on to their end.
  void StopSounds();

  IAESound* AcquireSound(const std::string& path);
  void ReleaseSound(IAESound* sound);
  // How many entries hold the sound of that path; 0 when none is loaded.
  int GetUseCount(const std::string& path) const;

  // "resource://" and the sound skin's id; "" when sounds are off.
  static std::string SoundSkinFolder();

private:
  struct SoundCacheEntry
  {
    int usage = 0;
    IAESound* sound = nullptr;
  };
  struct WindowSoundPair
  {
    IAESound* initSound = nullptr;
    IAESound* deInitSound = nullptr;
  };

  IAESound* LoadChildSound(const TiXmlNode* window, const std::string& name);
  static IAESound* MakeSound(const std::string& path);
  static void FreeSound(IAESound* sound);

  mutable CCriticalSection m_lock;
  std::map<std::string, SoundCacheEntry> m_soundCache;
  std::map<int, IAESound*> m_actionSoundMap;
  std::map<int, WindowSoundPair> m_windowSoundMap;
  // Script sounds are owned by the script map alone, never shared with the
  // skin's entries, so reloading one frees nothing the skin still plays.
  std::map<std::string, IAESound*> m_pythonSoundsMap;
  std::string m_strMediaDir;
  bool m_bEnabled = false;
};
