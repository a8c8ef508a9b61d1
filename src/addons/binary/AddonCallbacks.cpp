#include "addons/binary/AddonCallbacks.h"

#include "addons/binary/AddonCallbacksADSP.h"
#include "addons/binary/AddonCallbacksAddon.h"
#include "addons/binary/AddonCallbacksAudioEngine.h"
#include "addons/binary/AddonCallbacksCodec.h"
#include "addons/binary/AddonCallbacksPVRRegistry.h"
#include "addons/binary/AddonDll.h"
#include "addons/binary/BinaryAddonServices.h"
#include "core/Log.h"
#include "paths/PathServices.h"

#include <cstdlib>
#include <cstring>

namespace ADDON
{

namespace
{

CAddonCallbacks* Root(void* addonData, const char* function)
{
  if (addonData == nullptr)
    CLog::Log(LOGERROR, "CAddonCallbacks - %s - called with a null pointer", function);
  return static_cast<CAddonCallbacks*>(addonData);
}

} // namespace

CAddonCallbacks::CAddonCallbacks(CAddonDllBase* addon)
    : m_pRootTable(std::make_unique<AddonCB>()), m_pAddon(addon)
{
  std::memset(m_pRootTable.get(), 0, sizeof(AddonCB));
  const std::string binaries = GetServices<PathServices>()->translatePath(
      "special://vrinbin/addons");
  m_pRootTable->libBasePath = strdup(binaries.c_str());
  m_pRootTable->addonData = this;
  m_pRootTable->AddOnLib_RegisterMe = AddOnLib_RegisterMe;
  m_pRootTable->AddOnLib_UnRegisterMe = AddOnLib_UnRegisterMe;
  m_pRootTable->AudioEngineLib_RegisterMe = AudioEngineLib_RegisterMe;
  m_pRootTable->AudioEngineLib_UnRegisterMe = AudioEngineLib_UnRegisterMe;
  m_pRootTable->CODECLib_RegisterMe = CODECLib_RegisterMe;
  m_pRootTable->CODECLib_UnRegisterMe = CODECLib_UnRegisterMe;
  m_pRootTable->GUILib_RegisterMe = GUILib_RegisterMe;
  m_pRootTable->GUILib_UnRegisterMe = GUILib_UnRegisterMe;
  m_pRootTable->PVRLib_RegisterMe = PVRLib_RegisterMe;
  m_pRootTable->PVRLib_UnRegisterMe = PVRLib_UnRegisterMe;
  m_pRootTable->ADSPLib_RegisterMe = ADSPLib_RegisterMe;
  m_pRootTable->ADSPLib_UnRegisterMe = ADSPLib_UnRegisterMe;
}

CAddonCallbacks::~CAddonCallbacks()
{
  CAddonCallbacksPVRRegistry::Release(this);
  GetServices<BinaryAddonServices>()->unregisterGUILib(this);
  m_pADSPGroup.reset();
  m_pAudioEngineGroup.reset();
  m_pCodecGroup.reset();
  m_pAddonGroup.reset();
  std::free(const_cast<char*>(m_pRootTable->libBasePath));
}

CB_AddOnLib* CAddonCallbacks::AddOnLib_RegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::AddOnLib_RegisterMe");
  if (root == nullptr)
    return nullptr;
  // A second registration replaces the first group; its table goes with it.
  root->m_pAddonGroup = std::make_unique<CAddonCallbacksAddon>(root->m_pAddon);
  return root->m_pAddonGroup->GetCallbacks();
}

void CAddonCallbacks::AddOnLib_UnRegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::AddOnLib_UnRegisterMe");
  if (root != nullptr)
    root->m_pAddonGroup.reset();
}

// The GUI group lives above the windows and is reached through the
// services; the audio DSP group's entries find their wrapper through the DSP
// add-on's library. A second registration replaces a group.
void* CAddonCallbacks::AudioEngineLib_RegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::AudioEngineLib_RegisterMe");
  if (root == nullptr)
    return nullptr;
  root->m_pAudioEngineGroup = std::make_unique<CAddonCallbacksAudioEngine>(root->m_pAddon);
  return root->m_pAudioEngineGroup->GetCallbacks();
}

void CAddonCallbacks::AudioEngineLib_UnRegisterMe(void* addonData)
{
  if (CAddonCallbacks* root = Root(addonData,
                                   "ADDON::CAddonCallbacks::AudioEngineLib_UnRegisterMe"))
    root->m_pAudioEngineGroup.reset();
}

void* CAddonCallbacks::CODECLib_RegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::CODECLib_RegisterMe");
  if (root == nullptr)
    return nullptr;
  root->m_pCodecGroup = std::make_unique<CAddonCallbacksCodec>();
  return root->m_pCodecGroup->GetCallbacks();
}

void CAddonCallbacks::CODECLib_UnRegisterMe(void* addonData)
{
  if (CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::CODECLib_UnRegisterMe"))
    root->m_pCodecGroup.reset();
}

void* CAddonCallbacks::GUILib_RegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::GUILib_RegisterMe");
  return root != nullptr ? GetServices<BinaryAddonServices>()->registerGUILib(root) : nullptr;
}

void CAddonCallbacks::GUILib_UnRegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::GUILib_UnRegisterMe");
  if (root != nullptr)
    GetServices<BinaryAddonServices>()->unregisterGUILib(root);
}

void* CAddonCallbacks::PVRLib_RegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::PVRLib_RegisterMe");
  return root != nullptr ? CAddonCallbacksPVRRegistry::Make(root) : nullptr;
}

void CAddonCallbacks::PVRLib_UnRegisterMe(void* addonData)
{
  if (CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::PVRLib_UnRegisterMe"))
    CAddonCallbacksPVRRegistry::Release(root);
}

void* CAddonCallbacks::ADSPLib_RegisterMe(void* addonData)
{
  CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::ADSPLib_RegisterMe");
  if (root == nullptr)
    return nullptr;
  root->m_pADSPGroup = std::make_unique<CAddonCallbacksADSP>(root->m_pAddon);
  return root->m_pADSPGroup->GetCallbacks();
}

void CAddonCallbacks::ADSPLib_UnRegisterMe(void* addonData)
{
  if (CAddonCallbacks* root = Root(addonData, "ADDON::CAddonCallbacks::ADSPLib_UnRegisterMe"))
    root->m_pADSPGroup.reset();
}

} // namespace ADDON
