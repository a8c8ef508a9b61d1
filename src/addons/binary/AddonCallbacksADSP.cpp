#include "addons/binary/AddonCallbacksADSP.h"

#include "addons/binary/AddonCallbacks.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAESound.h"
#include "core/Log.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ADDON
{

namespace
{

constexpr const char* Prefix = "ADDON::CAddonCallbacksADSP::";

struct Found
{
  CAddonCallbacksADSP* group = nullptr;
  ActiveAE::CActiveAEDSPAddon* addon = nullptr;
};

Found DSPAddonOf(void* addonData)
{
  auto* root = static_cast<CAddonCallbacks*>(addonData);
  CAddonCallbacksADSP* group = root != nullptr ? root->GetHelperADSP() : nullptr;
  if (group == nullptr)
  {
    CLog::Log(LOGERROR, "Audio DSP - %s - called with a null pointer",
              "ADDON::CAddonCallbacksADSP::GetAudioDSPAddon");
    return {};
  }
  auto* library = dynamic_cast<CAudioDSPAddonDll*>(group->GetAddon());
  return {group, library != nullptr ? library->GetOwner() : nullptr};
}

void Error(const char* what, const char* entry)
{
  CLog::Log(LOGERROR, "Audio DSP - %s%s - %s", Prefix, entry, what);
}

// Inside the folder, after "." and ".." are resolved and links followed.
bool Inside(const std::filesystem::path& file, const std::string& folder)
{
  if (folder.empty())
    return false;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
  if (error || root.empty())
    return false;
  const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return mismatch.first == root.end() ||
         (std::next(mismatch.first) == root.end() && mismatch.first->empty());
}

} // namespace

CAddonCallbacksADSP::CAddonCallbacksADSP(CAddonDllBase* addon)
    : m_callbacks(std::make_unique<CB_ADSPLib>()), m_addon(addon)
{
  std::memset(m_callbacks.get(), 0, sizeof(CB_ADSPLib));
  CB_ADSPLib& table = *m_callbacks;
  table.AddMenuHook = ADSPAddMenuHook;
  table.RemoveMenuHook = ADSPRemoveMenuHook;
  table.RegisterMode = ADSPRegisterMode;
  table.UnregisterMode = ADSPUnregisterMode;
  table.SoundPlay_GetHandle = ADSPSoundPlay_GetHandle;
  table.SoundPlay_ReleaseHandle = ADSPSoundPlay_ReleaseHandle;
  table.SoundPlay_Play = ADSPSoundPlay_Play;
  table.SoundPlay_Stop = ADSPSoundPlay_Stop;
  table.SoundPlay_IsPlaying = ADSPSoundPlay_IsPlaying;
  table.SoundPlay_SetChannel = ADSPSoundPlay_SetChannel;
  table.SoundPlay_GetChannel = ADSPSoundPlay_GetChannel;
  table.SoundPlay_SetVolume = ADSPSoundPlay_SetVolume;
  table.SoundPlay_GetVolume = ADSPSoundPlay_GetVolume;
}

CAddonCallbacksADSP::~CAddonCallbacksADSP()
{
  std::set<IAESound*> left;
  {
    std::lock_guard lock(m_soundsLock);
    left.swap(m_sounds);
  }
  IAE* engine = CAEEngineAccess::GetEngine();
  for (IAESound* sound : left)
  {
    sound->Stop();
    if (engine != nullptr)
      engine->FreeSound(sound);
  }
}

std::string CAddonCallbacksADSP::SoundFile(const std::string& name) const
{
  if (name.empty() || m_addon == nullptr)
    return {};
  const auto translate = [](const std::string& path) {
    return GetServices<PathServices>()->translatePath(path);
  };
  std::string path = name;
  if (name.find("://") == std::string::npos && name.front() != '/')
    path = PathUtils::AddFileToFolder(m_addon->Path(), name);
  path = translate(path);
  if (path.empty() || path.find("://") != std::string::npos)
    return {};
  std::error_code error;
  const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
  if (error)
    return {};
  if (!Inside(file, translate(m_addon->Path())) && !Inside(file, translate(m_addon->Profile())))
    return {};
  return file.string();
}

IAESound* CAddonCallbacksADSP::Sound(void* sound)
{
  std::lock_guard lock(m_soundsLock);
  const auto found = m_sounds.find(static_cast<IAESound*>(sound));
  return found != m_sounds.end() ? *found : nullptr;
}

void CAddonCallbacksADSP::ADSPAddMenuHook(void* addonData, AEDSPMenuHook* hook)
{
  ActiveAE::CActiveAEDSPAddon* addon = DSPAddonOf(addonData).addon;
  if (addon == nullptr || hook == nullptr)
  {
    Error("invalid handler data", "ADSPAddMenuHook");
    return;
  }
  addon->AddMenuHook(*hook);
}

void CAddonCallbacksADSP::ADSPRemoveMenuHook(void* addonData, AEDSPMenuHook* hook)
{
  ActiveAE::CActiveAEDSPAddon* addon = DSPAddonOf(addonData).addon;
  if (addon == nullptr || hook == nullptr)
  {
    Error("invalid handler data", "ADSPRemoveMenuHook");
    return;
  }
  addon->RemoveMenuHook(*hook);
}

void CAddonCallbacksADSP::ADSPRegisterMode(void* addonData, AEDSPModeInfo* mode)
{
  ActiveAE::CActiveAEDSPAddon* addon = DSPAddonOf(addonData).addon;
  if (addon == nullptr || mode == nullptr)
  {
    Error("invalid mode data", "ADSPRegisterMode");
    return;
  }
  // The mode record reads the texts up to their fields' sizes.
  ActiveAE::CActiveAEDSPMode record(*mode, addon->GetID());
  ActiveAE::CActiveAEDSPDatabase database;
  database.Open();
  const int id = record.AddUpdate(database);
  database.Close();
  mode->modeId = id;
  const std::string name = record.AddonModeName();
  if (id < 0)
    CLog::Log(LOGERROR, "Audio DSP - %s - failed to register mode %s of %s adsp-addon",
              "ADDON::CAddonCallbacksADSP::ADSPRegisterMode", name.c_str(),
              addon->Record().Name().c_str());
  else
    CLog::Log(LOGDEBUG, "Audio DSP - %s - successfull registered mode %s of %s adsp-addon",
              "ADDON::CAddonCallbacksADSP::ADSPRegisterMode", name.c_str(),
              addon->Record().Name().c_str());
}

void CAddonCallbacksADSP::ADSPUnregisterMode(void* addonData, AEDSPModeInfo* mode)
{
  ActiveAE::CActiveAEDSPAddon* addon = DSPAddonOf(addonData).addon;
  if (addon == nullptr || mode == nullptr)
  {
    Error("invalid mode data", "ADSPUnregisterMode");
    return;
  }
  ActiveAE::CActiveAEDSPMode record(*mode, addon->GetID());
  ActiveAE::CActiveAEDSPDatabase database;
  database.Open();
  record.Delete(database);
  database.Close();
}

void* CAddonCallbacksADSP::ADSPSoundPlay_GetHandle(void* addonData, const char* filename)
{
  const Found found = DSPAddonOf(addonData);
  if (found.addon == nullptr || filename == nullptr)
  {
    Error("invalid sound play data", "ADSPSoundPlay_GetHandle");
    return nullptr;
  }
  const std::string file = found.group->SoundFile(filename);
  IAE* engine = CAEEngineAccess::GetEngine();
  IAESound* sound = nullptr;
  if (!file.empty() && engine != nullptr)
    sound = engine->MakeSound(file);
  if (sound == nullptr)
  {
    Error("failed to make sound play data", "ADSPSoundPlay_GetHandle");
    return nullptr;
  }
  std::lock_guard lock(found.group->m_soundsLock);
  found.group->m_sounds.insert(sound);
  return sound;
}

void CAddonCallbacksADSP::ADSPSoundPlay_ReleaseHandle(void* addonData, void* sound)
{
  const Found found = DSPAddonOf(addonData);
  IAESound* own = found.addon != nullptr ? found.group->Sound(sound) : nullptr;
  if (own == nullptr)
  {
    Error("invalid sound play data", "ADSPSoundPlay_ReleaseHandle");
    return;
  }
  {
    std::lock_guard lock(found.group->m_soundsLock);
    found.group->m_sounds.erase(own);
  }
  if (IAE* engine = CAEEngineAccess::GetEngine())
    engine->FreeSound(own);
}

IAESound* CAddonCallbacksADSP::OwnSound(void* addonData, void* sound, const char* entry)
{
  const Found found = DSPAddonOf(addonData);
  IAESound* own = found.addon != nullptr ? found.group->Sound(sound) : nullptr;
  if (own == nullptr)
    Error("invalid sound play data", entry);
  return own;
}

void CAddonCallbacksADSP::ADSPSoundPlay_Play(void* addonData, void* sound)
{
  if (IAESound* own = OwnSound(addonData, sound, "ADSPSoundPlay_Play"))
    own->Play();
}

void CAddonCallbacksADSP::ADSPSoundPlay_Stop(void* addonData, void* sound)
{
  if (IAESound* own = OwnSound(addonData, sound, "ADSPSoundPlay_Stop"))
    own->Stop();
}

uint8_t CAddonCallbacksADSP::ADSPSoundPlay_IsPlaying(void* addonData, void* sound)
{
  IAESound* own = OwnSound(addonData, sound, "ADSPSoundPlay_IsPlaying");
  return own != nullptr && own->IsPlaying() ? 1 : 0;
}

void CAddonCallbacksADSP::ADSPSoundPlay_SetChannel(void* addonData, void* sound, int32_t channel)
{
  if (IAESound* own = OwnSound(addonData, sound, "ADSPSoundPlay_SetChannel"))
    own->SetChannel(EngineChannel(channel));
}

int32_t CAddonCallbacksADSP::ADSPSoundPlay_GetChannel(void* addonData, void* sound)
{
  IAESound* own = OwnSound(addonData, sound, "ADSPSoundPlay_GetChannel");
  return own != nullptr ? DSPChannel(own->GetChannel()) : -1;
}

void CAddonCallbacksADSP::ADSPSoundPlay_SetVolume(void* addonData, void* sound, float volume)
{
  if (IAESound* own = OwnSound(addonData, sound, "ADSPSoundPlay_SetVolume"))
    own->SetVolume(volume);
}

float CAddonCallbacksADSP::ADSPSoundPlay_GetVolume(void* addonData, void* sound)
{
  IAESound* own = OwnSound(addonData, sound, "ADSPSoundPlay_GetVolume");
  return own != nullptr ? own->GetVolume() : 0.0f;
}

// Plane n carries engine channel n + 1 (front left up to top back centre).
int CAddonCallbacksADSP::EngineChannel(int dspChannel)
{
  return dspChannel >= AE_DSP_CH_FL && dspChannel <= AE_DSP_CH_TBC ? dspChannel + 1 : -1;
}

int CAddonCallbacksADSP::DSPChannel(int engineChannel)
{
  return engineChannel >= 1 && engineChannel <= AE_DSP_CH_TBC + 1 ? engineChannel - 1 : -1;
}

} // namespace ADDON
