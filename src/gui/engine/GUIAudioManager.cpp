/*
 * Loads a sound skin's sounds.xml into maps from action and window ids to sounds, and plays them
 * when the interface reports an action or a window event. Skin sounds pass through a cache keyed
 * by path that counts its users, so entries naming the same file share one sound. Script sounds
 * live in their own map and are made and freed without the cache. A change of the skin setting
 * re-evaluates the enabled flag and then reloads; loading starts by unloading what was there. The
 * lock must be recursive, since loading calls other methods that take it again.
 */
#include "gui/engine/GUIAudioManager.h"

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAE.h"
#include "audio/engine/IAESound.h"
#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/AddonServices.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

namespace
{

constexpr int AddonResourceUISounds = 24;

// Holds the pointer apart from the static in GetInstance, so GetCreatedInstance can read it
// without constructing a manager. It stays null until the first GetInstance call.
CGUIAudioManager*& CreatedInstance()
{
  static CGUIAudioManager* instance = nullptr;
  return instance;
}

std::string ChildText(const TiXmlNode* node, const char* name)
{
  const TiXmlElement* child = node->FirstChildElement(name);
  if (child == nullptr || child->FirstChild() == nullptr)
    return std::string();
  return child->FirstChild()->ValueStr();
}

} // namespace

CGUIAudioManager::CGUIAudioManager() = default;

CGUIAudioManager::~CGUIAudioManager()
{
  UnloadSounds();
}

CGUIAudioManager& CGUIAudioManager::GetInstance()
{
  static CGUIAudioManager* instance = [] {
    auto* made = new CGUIAudioManager();
    CreatedInstance() = made;
    return made;
  }();
  return *instance;
}

CGUIAudioManager* CGUIAudioManager::GetCreatedInstance()
{
  return CreatedInstance();
}

void CGUIAudioManager::AddToComponents(SettingsComponents& components)
{
  components.guiAudioManager = &GetInstance();
}

// Enable(true) is a request, not a guarantee: with an empty setting it stores false. LoadSoundSkin
// then still drops the old sounds before it returns early.
void CGUIAudioManager::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr || setting->GetId() != CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN)
    return;
  Enable(true);
  LoadSoundSkin();
}

bool CGUIAudioManager::OnSettingUpdate(CSetting*& setting, const char* /*oldSettingId*/,
                                       const TiXmlNode* /*oldSettingNode*/)
{
  if (setting == nullptr)
    return false;
  // The type is checked before the cast because only a string setting has the value read here. Two
  // special values are rewritten: "SKINDEFAULT" becomes the setting's default and "OFF" becomes
  // the empty string, which the rest of the class takes as sounds off.
  if (setting->GetId() == CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN &&
      setting->GetType() == SettingTypeString)
  {
    auto* value = static_cast<CSettingString*>(setting);
    if (value->GetValue() == "SKINDEFAULT")
      value->Reset();
    else if (value->GetValue() == "OFF")
      value->SetValue("");
  }
  return true;
}

std::string CGUIAudioManager::SoundSkinFolder()
{
  CSettings& settings = CSettings::Get();
  const std::string id = settings.GetString(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN);
  if (id.empty())
    return std::string();
  if (GetServices<AddonServices>()->getAddon(id, AddonResourceUISounds, true) == nullptr)
  {
    CLog::Log(LOGNOTICE, "Unknown sounds addon '%s'. Setting default sounds.", id.c_str());
    if (CSetting* setting = settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN))
      setting->Reset();
  }
  // The setting is read again instead of reusing id, because the reset above may have replaced it.
  return PathUtils::AddFileToFolder("resource://",
                                    settings.GetString(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN));
}

bool CGUIAudioManager::LoadSoundSkin()
{
  CScopedLock lock(m_lock);
  UnloadSounds();

  m_strMediaDir = SoundSkinFolder();
  if (m_strMediaDir.empty())
    return true;
  // Enabled before the file is read, so a load that fails below returns false with empty skin maps
  // but leaves the manager enabled.
  Enable(true);

  const std::string file = PathUtils::AddFileToFolder(m_strMediaDir, "sounds.xml");
  CLog::Log(LOGINFO, "Loading %s", file.c_str());
  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    CLog::Log(LOGNOTICE, "%s, Line %d\n%s", file.c_str(), document.ErrorRow(),
              document.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "sounds")
  {
    CLog::Log(LOGNOTICE, "%s Doesn't contain <sounds>", file.c_str());
    return false;
  }

  if (const TiXmlElement* actions = root->FirstChildElement("actions"))
  {
    // NextSibling walks nodes of every kind, not just <action>. A comment between entries has no
    // children, so its name comes back empty, id stays 0 and it is skipped.
    for (const TiXmlNode* entry = actions->FirstChild("action"); entry != nullptr;
         entry = entry->NextSibling())
    {
      int id = 0;
      const std::string name = ChildText(entry, "name");
      if (!name.empty() && !CButtonTranslator::TranslateActionString(name, id))
        id = 0;
      const std::string sound = ChildText(entry, "file");
      // The first entry for an id wins. The duplicate test must come before AcquireSound:
      // otherwise a rejected entry would raise a usage count that no map entry later releases.
      if (id <= 0 || sound.empty() || m_actionSoundMap.count(id) != 0)
        continue;
      if (IAESound* made = AcquireSound(PathUtils::AddFileToFolder(m_strMediaDir, sound)))
        m_actionSoundMap.emplace(id, made);
    }
  }

  if (const TiXmlElement* windows = root->FirstChildElement("windows"))
  {
    for (const TiXmlNode* entry = windows->FirstChild("window"); entry != nullptr;
         entry = entry->NextSibling())
    {
      const std::string name = ChildText(entry, "name");
      const int id = name.empty() ? 0 : CButtonTranslator::TranslateWindow(name);
      if (id <= 0 || m_windowSoundMap.count(id) != 0)
        continue;
      // Either half may be null when its element is missing or its sound can't be made. The pair
      // is stored even so, and a later entry for the same window is then ignored.
      WindowSoundPair pair;
      pair.initSound = LoadChildSound(entry, "activate");
      pair.deInitSound = LoadChildSound(entry, "deactivate");
      m_windowSoundMap.emplace(id, pair);
    }
  }
  return true;
}

IAESound* CGUIAudioManager::LoadChildSound(const TiXmlNode* window, const std::string& name)
{
  const TiXmlElement* child = window->FirstChildElement(name);
  if (child == nullptr || child->FirstChild() == nullptr)
    return nullptr;
  return AcquireSound(PathUtils::AddFileToFolder(m_strMediaDir, child->FirstChild()->ValueStr()));
}

// Skin sounds are released once per reference, script sounds freed outright. If one window uses
// click.wav for both opening and closing, its usage is 2: the first release leaves 1, the second
// frees it.
void CGUIAudioManager::UnloadSounds()
{
  CScopedLock lock(m_lock);
  for (const auto& [id, pair] : m_windowSoundMap)
  {
    if (pair.initSound != nullptr)
      ReleaseSound(pair.initSound);
    if (pair.deInitSound != nullptr)
      ReleaseSound(pair.deInitSound);
  }
  m_windowSoundMap.clear();
  for (const auto& [path, sound] : m_pythonSoundsMap)
    FreeSound(sound);
  m_pythonSoundsMap.clear();
  for (const auto& [id, sound] : m_actionSoundMap)
    ReleaseSound(sound);
  m_actionSoundMap.clear();
}

void CGUIAudioManager::Enable(bool on)
{
  if (CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN).empty())
    on = false;
  CScopedLock lock(m_lock);
  m_bEnabled = on;
}

bool CGUIAudioManager::IsEnabled() const
{
  CScopedLock lock(m_lock);
  return m_bEnabled;
}

void CGUIAudioManager::PlayActionSound(const CAction& action)
{
  // The lock is held through Play, so a reload on another thread can't free the sound between the
  // lookup and the call.
  CScopedLock lock(m_lock);
  if (!m_bEnabled)
    return;
  const auto found = m_actionSoundMap.find(action.GetID());
  if (found != m_actionSoundMap.end())
    found->second->Play();
}

void CGUIAudioManager::PlayWindowEventSound(int windowId, int event)
{
  CScopedLock lock(m_lock);
  if (!m_bEnabled)
    return;
  const auto found = m_windowSoundMap.find(windowId);
  if (found == m_windowSoundMap.end())
    return;
  IAESound* sound = nullptr;
  if (event == 0)
    sound = found->second.initSound;
  else if (event == 1)
    sound = found->second.deInitSound;
  if (sound != nullptr)
    sound->Play();
}

void CGUIAudioManager::PlayScriptSound(const std::string& path, bool useCached)
{
  CScopedLock lock(m_lock);
  if (!m_bEnabled)
    return;
  const auto found = m_pythonSoundsMap.find(path);
  if (found != m_pythonSoundsMap.end())
  {
    if (useCached)
    {
      found->second->Play();
      return;
    }
    // Without useCached the old sound is freed and its entry erased before a new one is made from
    // the path. If that fails, nothing is stored and the next call tries again.
    FreeSound(found->second);
    m_pythonSoundsMap.erase(found);
  }
  IAESound* sound = MakeSound(path);
  if (sound == nullptr)
    return;
  m_pythonSoundsMap.emplace(path, sound);
  sound->Play();
}

void CGUIAudioManager::StopSounds()
{
  CScopedLock lock(m_lock);
  for (const auto& [id, pair] : m_windowSoundMap)
  {
    if (pair.initSound != nullptr)
      pair.initSound->Stop();
    if (pair.deInitSound != nullptr)
      pair.deInitSound->Stop();
  }
  for (const auto& [path, sound] : m_pythonSoundsMap)
    sound->Stop();
}

IAESound* CGUIAudioManager::AcquireSound(const std::string& path)
{
  CScopedLock lock(m_lock);
  const auto found = m_soundCache.find(path);
  if (found != m_soundCache.end())
  {
    ++found->second.usage;
    return found->second.sound;
  }
  IAESound* sound = MakeSound(path);
  // A failure is not cached, so cached sounds are never null and a later call for the path tries
  // afresh.
  if (sound == nullptr)
    return nullptr;
  m_soundCache.emplace(path, SoundCacheEntry{1, sound});
  return sound;
}

// Finds the entry by pointer, as callers keep no path. A pointer that isn't in the cache, null
// included, changes nothing.
void CGUIAudioManager::ReleaseSound(IAESound* sound)
{
  CScopedLock lock(m_lock);
  for (auto it = m_soundCache.begin(); it != m_soundCache.end(); ++it)
  {
    if (it->second.sound != sound)
      continue;
    if (--it->second.usage == 0)
    {
      FreeSound(sound);
      m_soundCache.erase(it);
    }
    return;
  }
}

int CGUIAudioManager::GetUseCount(const std::string& path) const
{
  CScopedLock lock(m_lock);
  const auto found = m_soundCache.find(path);
  return found != m_soundCache.end() ? found->second.usage : 0;
}

IAESound* CGUIAudioManager::MakeSound(const std::string& path)
{
  IAE* engine = CAEEngineAccess::GetEngine();
  return engine != nullptr ? engine->MakeSound(path) : nullptr;
}

void CGUIAudioManager::FreeSound(IAESound* sound)
{
  if (IAE* engine = CAEEngineAccess::GetEngine())
    engine->FreeSound(sound);
}
