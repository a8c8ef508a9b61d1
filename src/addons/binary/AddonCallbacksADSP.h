#pragma once

#include "addons/binary/AddonDll.h"
#include "audio/dsp/AudioDSPTypes.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

class IAESound;

namespace ActiveAE
{
class CActiveAEDSPAddon;
}

namespace ADDON
{

// A DSP add-on's library as the loader drives it, with the DSP wrapper its
// callbacks reach.
class CAudioDSPAddonDll
    : public CAddonDll<DllAddon<AudioDSP, AE_DSP_PROPERTIES>, AudioDSP, AE_DSP_PROPERTIES>
{
public:
  using CAddonDll::CAddonDll;

  ActiveAE::CActiveAEDSPAddon* GetOwner() const { return m_owner; }
  void SetOwner(ActiveAE::CActiveAEDSPAddon* owner) { m_owner = owner; }

private:
  ActiveAE::CActiveAEDSPAddon* m_owner = nullptr;
};

// The audio DSP group of one root: menu entries go to the add-on's wrapper,
// modes to the "ADSP" database, sounds to the engine's interface sounds.
// The group keeps the sounds it made and frees what the add-on left when it
// goes, so an unloaded library leaves nothing playing; a sound it did not
// make is refused.
class CAddonCallbacksADSP
{
public:
  explicit CAddonCallbacksADSP(CAddonDllBase* addon);
  ~CAddonCallbacksADSP();
  CAddonCallbacksADSP(const CAddonCallbacksADSP&) = delete;
  CAddonCallbacksADSP& operator=(const CAddonCallbacksADSP&) = delete;

  CB_ADSPLib* GetCallbacks() { return m_callbacks.get(); }
  CAddonDllBase* GetAddon() const { return m_addon; }

  // Resolves a sound file the add-on names: special paths are translated and
  // a relative name lies in the add-on's folder; only files inside its own
  // folder or its user data folder are offered. Empty when refused.
  std::string SoundFile(const std::string& name) const;

  static void ADSPAddMenuHook(void* addonData, AEDSPMenuHook* hook);
  static void ADSPRemoveMenuHook(void* addonData, AEDSPMenuHook* hook);
  static void ADSPRegisterMode(void* addonData, AEDSPModeInfo* mode);
  static void ADSPUnregisterMode(void* addonData, AEDSPModeInfo* mode);
  static void* ADSPSoundPlay_GetHandle(void* addonData, const char* filename);
  static void ADSPSoundPlay_ReleaseHandle(void* addonData, void* sound);
  static void ADSPSoundPlay_Play(void* addonData, void* sound);
  static void ADSPSoundPlay_Stop(void* addonData, void* sound);
  static uint8_t ADSPSoundPlay_IsPlaying(void* addonData, void* sound);
  static void ADSPSoundPlay_SetChannel(void* addonData, void* sound, int32_t channel);
  static int32_t ADSPSoundPlay_GetChannel(void* addonData, void* sound);
  static void ADSPSoundPlay_SetVolume(void* addonData, void* sound, float volume);
  static float ADSPSoundPlay_GetVolume(void* addonData, void* sound);

  // The engine channel of a DSP plane index, and back; -1 (none) outside
  // the 18 planes that carry a channel.
  static int EngineChannel(int dspChannel);
  static int DSPChannel(int engineChannel);

private:
  IAESound* Sound(void* sound);
  static IAESound* OwnSound(void* addonData, void* sound, const char* entry);

  std::unique_ptr<CB_ADSPLib> m_callbacks;
  CAddonDllBase* m_addon;
  std::mutex m_soundsLock;
  std::set<IAESound*> m_sounds;
};

} // namespace ADDON
