#include "addons/binary/AddonCallbacksADSP.h"

#include "addons/binary/AddonCallbacks.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "core/Log.h"

#include <cstring>

namespace ADDON
{

namespace
{

ActiveAE::CActiveAEDSPAddon* DSPAddonOf(void* addonData)
{
  auto* root = static_cast<CAddonCallbacks*>(addonData);
  CAddonCallbacksADSP* group = root != nullptr ? root->GetHelperADSP() : nullptr;
  if (group == nullptr)
  {
    CLog::Log(LOGERROR, "Audio DSP - %s - called with a null pointer",
              "ADDON::CAddonCallbacksADSP::GetAudioDSPAddon");
    return nullptr;
  }
  auto* library = dynamic_cast<CAudioDSPAddonDll*>(group->GetAddon());
  return library != nullptr ? library->GetOwner() : nullptr;
}

} // namespace

CAddonCallbacksADSP::CAddonCallbacksADSP(CAddonDllBase* addon)
    : m_callbacks(std::make_unique<CB_ADSPLib>()), m_addon(addon)
{
  std::memset(m_callbacks.get(), 0, sizeof(CB_ADSPLib));
  m_callbacks->AddMenuHook = ADSPAddMenuHook;
  m_callbacks->RemoveMenuHook = ADSPRemoveMenuHook;
}

void CAddonCallbacksADSP::ADSPAddMenuHook(void* addonData, AEDSPMenuHook* hook)
{
  ActiveAE::CActiveAEDSPAddon* addon = DSPAddonOf(addonData);
  if (addon == nullptr || hook == nullptr)
  {
    CLog::Log(LOGERROR, "Audio DSP - %s - invalid handler data",
              "ADDON::CAddonCallbacksADSP::ADSPAddMenuHook");
    return;
  }
  addon->AddMenuHook(*hook);
}

void CAddonCallbacksADSP::ADSPRemoveMenuHook(void* addonData, AEDSPMenuHook* hook)
{
  ActiveAE::CActiveAEDSPAddon* addon = DSPAddonOf(addonData);
  if (addon == nullptr || hook == nullptr)
  {
    CLog::Log(LOGERROR, "Audio DSP - %s - invalid handler data",
              "ADDON::CAddonCallbacksADSP::ADSPRemoveMenuHook");
    return;
  }
  addon->RemoveMenuHook(*hook);
}

} // namespace ADDON
