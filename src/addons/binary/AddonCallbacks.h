#pragma once

#include "addons/binary/AddonInterface.h"

#include <memory>

namespace ADDON
{

class CAddonDllBase;
class CAddonCallbacksAddon;
class CAddonCallbacksADSP;
class CAddonCallbacksAudioEngine;
class CAddonCallbacksCodec;

// The root of the callback tables one created add-on receives: the
// binaries' folder, the handle (this object) and the registration pairs of
// the groups. The add-on library, audio engine, codec and audio DSP groups
// are made here; the GUI and live-TV groups come from above. No lock: an
// add-on registers its groups while it is created and releases them before
// it is destroyed.
class CAddonCallbacks
{
public:
  explicit CAddonCallbacks(CAddonDllBase* addon);
  ~CAddonCallbacks();
  CAddonCallbacks(const CAddonCallbacks&) = delete;
  CAddonCallbacks& operator=(const CAddonCallbacks&) = delete;

  AddonCB* GetCallbacks() { return m_pRootTable.get(); }
  CAddonDllBase* GetAddon() const { return m_pAddon; }
  CAddonCallbacksAddon* GetHelperAddon() const { return m_pAddonGroup.get(); }
  CAddonCallbacksADSP* GetHelperADSP() const { return m_pADSPGroup.get(); }
  CAddonCallbacksAudioEngine* GetHelperAudioEngine() const { return m_pAudioEngineGroup.get(); }

  static CB_AddOnLib* AddOnLib_RegisterMe(void* addonData);
  static void AddOnLib_UnRegisterMe(void* addonData);
  static void* AudioEngineLib_RegisterMe(void* addonData);
  static void AudioEngineLib_UnRegisterMe(void* addonData);
  static void* CODECLib_RegisterMe(void* addonData);
  static void CODECLib_UnRegisterMe(void* addonData);
  static void* GUILib_RegisterMe(void* addonData);
  static void GUILib_UnRegisterMe(void* addonData);
  static void* PVRLib_RegisterMe(void* addonData);
  static void PVRLib_UnRegisterMe(void* addonData);
  static void* ADSPLib_RegisterMe(void* addonData);
  static void ADSPLib_UnRegisterMe(void* addonData);

private:
  std::unique_ptr<AddonCB> m_pRootTable;
  CAddonDllBase* m_pAddon;
  std::unique_ptr<CAddonCallbacksAddon> m_pAddonGroup;
  std::unique_ptr<CAddonCallbacksADSP> m_pADSPGroup;
  std::unique_ptr<CAddonCallbacksAudioEngine> m_pAudioEngineGroup;
  std::unique_ptr<CAddonCallbacksCodec> m_pCodecGroup;
};

} // namespace ADDON
