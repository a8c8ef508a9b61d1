#pragma once

#include "addons/binary/AddonDll.h"
#include "audio/dsp/AudioDSPTypes.h"

#include <memory>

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

// The audio DSP group of one root: the add-on's menu entries go to its
// wrapper.
class CAddonCallbacksADSP
{
public:
  explicit CAddonCallbacksADSP(CAddonDllBase* addon);

  CB_ADSPLib* GetCallbacks() { return m_callbacks.get(); }
  CAddonDllBase* GetAddon() const { return m_addon; }

  static void ADSPAddMenuHook(void* addonData, AEDSPMenuHook* hook);
  static void ADSPRemoveMenuHook(void* addonData, AEDSPMenuHook* hook);

private:
  std::unique_ptr<CB_ADSPLib> m_callbacks;
  CAddonDllBase* m_addon;
};

} // namespace ADDON
