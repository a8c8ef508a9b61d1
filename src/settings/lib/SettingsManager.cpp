/*
 * Builds the settings from definition documents, then loads, migrates, hands out and saves their
 * values. The usual order is Initialize for each document, SetInitialized to link parents and
 * dependents, Load, then SetLoaded; Unload and Clear lead back. m_settings indexes by id the
 * settings that the sections own and adds callbacks, children and dependents to each entry.
 * Changes are offered to callbacks first and then spread to dependents. m_critical guards the
 * registries and sections, m_settingsCritical the index and the state flags; functions here that
 * take both take m_critical first.
 */
#include "settings/lib/SettingsManager.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"

#include <utility>

#include <tinyxml.h>

namespace
{

// Only ids of exactly two non-empty parts have a place in the values document.
bool SplitSettingId(const std::string& id, std::string& section, std::string& name)
{
  // "audio.volume" gives the section "audio" and the name "volume", while "audio" and
  // "audio.volume.max" are refused. The output strings are written only on success.
  const std::vector<std::string> parts = TextUtils::Split(id, '.');
  if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
    return false;
  section = parts[0];
  name = parts[1];
  return true;
}

const TiXmlElement* FindValueElement(const TiXmlNode* root, const std::string& section,
                                     const std::string& name)
{
  // Values lie two levels below the root, the section element first and the named element inside
  // it. Only the first section element of that name is searched.
  const TiXmlNode* sectionNode = root->FirstChild(section);
  if (sectionNode == nullptr)
    return nullptr;
  return sectionNode->FirstChildElement(name);
}

std::string GetValueText(const TiXmlElement* element)
{
  // An element without content counts as a stored empty string, not as a missing value; the
  // setting itself decides whether it accepts that.
  const TiXmlNode* child = element->FirstChild();
  return child != nullptr ? child->ValueStr() : std::string();
}

bool IsStoredAsDefault(const TiXmlElement* element)
{
  const char* isDefault = element->Attribute("default");
  return isDefault != nullptr && TextUtils::EqualsNoCase(isDefault, "true");
}

// The parameter is a copy, so the caller's id keeps its spelling.
std::string Lowered(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

} // namespace

CSettingsManager::~CSettingsManager()
{
  // The registered objects may be gone already: they hear nothing of the end.
  m_settingsHandlers.clear();
  m_subSettings.clear();
  m_settingCreators.clear();
  m_settingControlCreators.clear();

  // Still needed to free the sections and their settings. Its loops over handlers and sub-settings
  // now find empty collections.
  Clear();
}

// The manager parameter is ignored: a setting is tied to the manager that creates it. The cast is
// needed because settings take a non-const manager while this method is const. Built-in names are
// tried first, so a creator registered under "boolean" is never asked. Null means that the type is
// unknown or that its creator returned nothing.
CSetting* CSettingsManager::CreateSetting(const std::string& settingType,
                                          const std::string& settingId,
                                          CSettingsManager* /*settingsManager*/) const
{
  auto* self = const_cast<CSettingsManager*>(this);
  if (TextUtils::EqualsNoCase(settingType, "boolean"))
    return new CSettingBool(settingId, self);
  if (TextUtils::EqualsNoCase(settingType, "integer"))
    return new CSettingInt(settingId, self);
  if (TextUtils::EqualsNoCase(settingType, "number"))
    return new CSettingNumber(settingId, self);
  if (TextUtils::EqualsNoCase(settingType, "string"))
    return new CSettingString(settingId, self);
  if (TextUtils::EqualsNoCase(settingType, "action"))
    return new CSettingAction(settingId, self);

  // More than 6 characters means at least one between the brackets, as "list[]" has exactly 6.
  if (settingType.size() > 6 && TextUtils::StartsWith(settingType, "list[") &&
      TextUtils::EndsWith(settingType, "]"))
  {
    // "list[integer]" has 13 characters, so 7 are taken from position 5, which gives "integer".
    // The element definition is created through this same method, which lets registered types be
    // elements too.
    const std::string elementType = settingType.substr(5, settingType.size() - 6);
    CSetting* elementSetting = CreateSetting(elementType, settingId + ".definition", self);
    // The list takes over the element definition. When the element type is unknown, the full name
    // is still looked up among the registered creators below.
    if (elementSetting != nullptr)
      return new CSettingList(settingId, elementSetting, self);
  }

  // Initialize reaches this point through the tree while holding the same lock exclusively, so the
  // lock has to let its owner take it again as shared.
  CScopedSharedLock lock(m_critical);
  auto creator = m_settingCreators.find(settingType);
  if (creator == m_settingCreators.end())
    return nullptr;
  // RegisterSettingType refuses null creators, so the entry can be used without a check.
  return creator->second->CreateSetting(settingType, settingId, self);
}

ISettingControl* CSettingsManager::CreateControl(const std::string& controlType) const
{
  if (controlType.empty())
    return nullptr;

  CScopedSharedLock lock(m_critical);
  auto creator = m_settingControlCreators.find(controlType);
  if (creator == m_settingControlCreators.end() || creator->second == nullptr)
    return nullptr;
  return creator->second->CreateControl(controlType);
}

// May be called once per definition document until SetInitialized: later documents extend or
// update the sections of earlier ones. True means that the root was accepted, even if single
// sections were skipped. Both locks stay exclusive throughout, because the tree being built has no
// locks of its own.
bool CSettingsManager::Initialize(const TiXmlElement* root)
{
  CExclusiveLock lock(m_critical);
  CExclusiveLock settingsLock(m_settingsCritical);
  if (m_initialized || root == nullptr)
    return false;

  if (!TextUtils::EqualsNoCase(root->ValueStr(), "settings"))
  {
    CLog::Log(LOGERROR, "CSettingsManager: error reading settings definition: doesn't contain "
                        "<settings> tag");
    return false;
  }

  for (const TiXmlElement* sectionElement = root->FirstChildElement("section");
       sectionElement != nullptr; sectionElement = sectionElement->NextSiblingElement("section"))
  {
    const char* id = sectionElement->Attribute("id");
    if (id == nullptr || *id == '\0')
      continue;

    CSettingSection* section = nullptr;
    auto known = m_sections.find(id);
    // A section known from an earlier document, or from earlier in this one, is updated in place,
    // so pointers to it and its settings stay valid.
    const bool update = known != m_sections.end();
    if (update)
      section = known->second;
    else
      section = new CSettingSection(id, this);

    if (!section->Deserialize(sectionElement, update))
    {
      CLog::Log(LOGWARNING, "CSettingsManager: unable to read section \"%s\"", id);
      if (!update)
        delete section;
      continue;
    }
    // Updated sections pass through here as well, since they may have gained settings that the
    // index does not have yet.
    AddSection(section);
  }

  return true;
}

// Takes no lock itself; Initialize calls it with both held exclusively. The section is owned by
// the manager from here on and is freed in Clear.
void CSettingsManager::AddSection(CSettingSection* section)
{
  if (section == nullptr)
    return;

  section->CheckRequirements();
  CSettingSection*& stored = m_sections[section->GetId()];
  // A different section under the same id cannot be deleted yet, because the index may still point
  // to its settings. It is parked until Clear, which empties the index first.
  if (stored != nullptr && stored != section)
    m_replacedSections.push_back(stored);
  stored = section;

  for (CSettingCategory* category : section->GetCategories())
  {
    category->CheckRequirements();
    for (CSettingGroup* group : category->GetGroups())
    {
      group->CheckRequirements();
      for (CSetting* setting : group->GetSettings())
      {
        setting->CheckRequirements();
        // The entry may exist already without a setting, made by RegisterCallback. Filling it in
        // place keeps the callbacks gathered there.
        Setting& entry = m_settings[setting->GetId()];
        // The first setting registered under an id is the one that counts.
        if (entry.setting != nullptr)
          continue;
        entry.setting = setting;
        setting->SetCallback(this);
      }
    }
  }
}

// Ends the definition phase: Initialize refuses further documents, and RegisterCallback stops
// making entries for unknown ids. A second call returns at once, so the links are built a single
// time.
void CSettingsManager::SetInitialized()
{
  CExclusiveLock lock(m_settingsCritical);
  if (m_initialized)
    return;
  m_initialized = true;

  // Entries that never got a setting are removed first, since the loop after this one uses each
  // setting pointer unchecked.
  for (auto it = m_settings.begin(); it != m_settings.end();)
  {
    if (it->second.setting == nullptr)
      it = m_settings.erase(it);
    else
      ++it;
  }

  // Turns the links around. A setting names its parent and the settings it depends on, but a
  // change has to travel the other way, so each entry collects its children and those that depend
  // on it. If "a.x" depends on "a.y", the entry of "a.y" gets a record under "a.x".
  for (auto& [id, entry] : m_settings)
  {
    const std::string& parent = entry.setting->GetParent();
    if (!parent.empty())
    {
      auto parentEntry = m_settings.find(parent);
      if (parentEntry != m_settings.end())
        parentEntry->second.children.insert(id);
    }

    for (const CSettingDependency& dependency : entry.setting->GetDependencies())
    {
      for (const std::string& referred : dependency.GetSettings())
      {
        // Parents and references that name an unknown setting are passed over without a message.
        auto referredEntry = m_settings.find(referred);
        if (referredEntry == m_settings.end())
          continue;

        SettingDependencies& list = referredEntry->second.dependencies[id];
        // One record per type is enough, as OnSettingChanged uses only the type. A second one
        // would update the dependent setting twice for one change.
        bool listed = false;
        for (const CSettingDependency& known : list)
        {
          if (known.GetType() == dependency.GetType())
          {
            listed = true;
            break;
          }
        }
        if (!listed)
          list.push_back(dependency);
      }
    }
  }
}

bool CSettingsManager::IsInitialized() const
{
  CScopedSharedLock lock(m_settingsCritical);
  return m_initialized;
}

// Reads the values while m_loaded is still false, so OnSettingChanging accepts them without asking
// the callbacks. SetLoaded is a separate call that the caller makes afterwards; a second Load
// after it is refused until Unload. The updated flag reports that a migration altered a value.
bool CSettingsManager::Load(const TiXmlElement* root, bool& updated, bool triggerEvents,
                            std::map<std::string, CSetting*>* loadedSettings)
{
  updated = false;
  CScopedSharedLock lock(m_critical);
  CExclusiveLock settingsLock(m_settingsCritical);
  if (m_loaded || root == nullptr)
    return false;

  // A handler can stop the load here, before a single value has been touched.
  if (triggerEvents && !OnSettingsLoading())
    return false;

  Deserialize(root, updated, loadedSettings);

  // Without events the sub-settings are skipped too, not just the handlers: only the values of
  // this manager are read.
  if (!triggerEvents)
    return true;

  // A document some part refuses is rejected whole: its values go back to
  // the defaults and no handler applies any of them.
  if (!Load(static_cast<const TiXmlNode*>(root)))
  {
    updated = false;
    for (auto& [id, entry] : m_settings)
    {
      if (entry.setting != nullptr)
        entry.setting->Reset();
    }
    return false;
  }
  OnSettingsLoaded();
  return true;
}

// Settings are read one by one, and a failed one does not stop the rest. The map receives only
// settings for which LoadSetting succeeded, and the result is false only for a null node.
bool CSettingsManager::Deserialize(const TiXmlNode* node, bool& updated,
                                   std::map<std::string, CSetting*>* loadedSettings)
{
  updated = false;
  if (node == nullptr)
    return false;

  // Load already holds this lock exclusively on the same thread, so taking it here relies on the
  // lock being re-entrant.
  CScopedSharedLock lock(m_settingsCritical);
  for (auto& [id, entry] : m_settings)
  {
    if (entry.setting == nullptr)
      continue;

    bool settingUpdated = false;
    if (!LoadSetting(node, entry.setting, settingUpdated))
      continue;
    updated |= settingUpdated;
    if (loadedSettings != nullptr)
      loadedSettings->insert(std::make_pair(id, entry.setting));
  }
  return true;
}

bool CSettingsManager::LoadSetting(const TiXmlNode* node, CSetting* setting, bool& updated)
{
  updated = false;
  // An action has no value, so there is nothing to look for in the document.
  if (node == nullptr || setting == nullptr || setting->GetType() == SettingTypeAction)
    return false;

  const std::string& id = setting->GetId();
  std::string section;
  std::string name;
  if (!SplitSettingId(id, section, name))
  {
    CLog::Log(LOGWARNING, "CSettingsManager: unable to load setting \"%s\"", id.c_str());
    return false;
  }

  const TiXmlElement* element = FindValueElement(node, section, name);
  // Former ids are tried only when the document has nothing under the current one.
  if (element == nullptr)
    return LoadRenamedSetting(node, setting, updated);

  // Noted now and used after the migrations. If 5 was stored as the default and the definitions
  // now say 8, the setting ends at 8; a 5 without the mark stays 5. A migration that altered the
  // value also keeps it from being reset.
  const bool isDefault = IsStoredAsDefault(element);
  if (!setting->FromString(GetValueText(element)))
  {
    CLog::Log(LOGWARNING, "CSettingsManager: unable to read value of setting \"%s\"", id.c_str());
    return false;
  }

  // The set orders renames before changes.
  for (const CSettingUpdate& update : setting->GetUpdates())
  {
    if (UpdateSetting(node, setting, update))
      updated = true;
  }

  // A value stored as the default follows a default changed in the definitions.
  if (!updated && isDefault)
    setting->Reset();

  return true;
}

// Looks for the first rename whose old id is in the document; that one decides whether anything is
// taken over. Returns true only if a migration really changed the setting, so LoadSetting then
// counts it as loaded.
bool CSettingsManager::LoadRenamedSetting(const TiXmlNode* node, CSetting* setting, bool& updated)
{
  updated = false;
  const SettingUpdates updates = setting->GetUpdates();
  for (const CSettingUpdate& rename : updates)
  {
    if (rename.GetType() != SettingUpdateTypeRename)
      continue;

    std::string oldSection;
    std::string oldName;
    if (!SplitSettingId(rename.GetValue(), oldSection, oldName))
      continue;
    const TiXmlElement* oldElement = FindValueElement(node, oldSection, oldName);
    if (oldElement == nullptr)
      continue;

    // The user never changed the old setting: the new one keeps its own default.
    if (IsStoredAsDefault(oldElement))
      return false;

    // The whole set runs, not just the rename that was found, so that a change rule can still
    // convert the value brought over. Renames without an element in the document return false and
    // do no harm to the result.
    for (const CSettingUpdate& update : updates)
    {
      if (UpdateSetting(node, setting, update))
        updated = true;
    }
    return updated;
  }
  return false;
}

// Applies one rule. A rename first copies the old text into the setting; then, for both kinds, the
// callbacks may adjust the result. For a change they receive null for the old id and the old node.
bool CSettingsManager::UpdateSetting(const TiXmlNode* node, CSetting* setting,
                                     const CSettingUpdate& update)
{
  if (node == nullptr || setting == nullptr || update.GetType() == SettingUpdateTypeNone)
    return false;

  bool updated = false;
  const char* oldSettingId = nullptr;
  const TiXmlNode* oldSettingNode = nullptr;
  if (update.GetType() == SettingUpdateTypeRename)
  {
    const std::string& oldId = update.GetValue();
    std::string oldSection;
    std::string oldName;
    if (oldId.empty() || !SplitSettingId(oldId, oldSection, oldName))
      return false;

    const TiXmlElement* oldElement = FindValueElement(node, oldSection, oldName);
    if (oldElement == nullptr)
      return false;

    if (setting->FromString(GetValueText(oldElement)))
      updated = true;
    else
      CLog::Log(LOGWARNING,
                "CSetting: unable to update \"%s\" through automatically renaming from \"%s\"",
                setting->GetId().c_str(), oldId.c_str());

    // Set even when the old text could not be read, so a callback can still convert it from the
    // node. The pointer refers to the string inside the rule and is valid while the rule exists.
    oldSettingId = oldId.c_str();
    oldSettingNode = oldElement;
  }

  if (setting->OnSettingUpdate(setting, oldSettingId, oldSettingNode))
    updated = true;
  return updated;
}

// Asks the handlers, writes the values, lets the sub-settings add theirs and finally reports
// success. Shared locks suffice because saving changes no value, and they keep definitions and
// registrations in place meanwhile.
bool CSettingsManager::Save(TiXmlNode* root) const
{
  CScopedSharedLock lock(m_critical);
  CScopedSharedLock settingsLock(m_settingsCritical);
  if (!m_initialized || root == nullptr)
    return false;

  if (!OnSettingsSaving())
    return false;

  if (!SaveValues(root))
  {
    CLog::Log(LOGERROR, "CSettingsManager: failed to save settings");
    return false;
  }

  // The first sub-setting that fails ends the save: the ones after it are not called, the handlers
  // do not hear of a finished save, and the tree keeps what was written so far.
  for (const ISubSettings* subSettings : m_subSettings)
  {
    if (!subSettings->Save(root))
      return false;
  }

  OnSettingsSaved();
  return true;
}

bool CSettingsManager::SaveValues(TiXmlNode* root) const
{
  return Serialize(root);
}

// Writes one element per setting, grouped below section elements. A setting that cannot be written
// is logged and left out, and the result stays true.
bool CSettingsManager::Serialize(TiXmlNode* parent) const
{
  if (parent == nullptr)
    return false;

  CScopedSharedLock lock(m_settingsCritical);
  for (const auto& [id, entry] : m_settings)
  {
    const CSetting* setting = entry.setting;
    if (setting == nullptr || setting->GetType() == SettingTypeAction)
      continue;

    std::string section;
    std::string name;
    if (!SplitSettingId(id, section, name))
    {
      CLog::Log(LOGWARNING, "CSettingsManager: unable to save setting \"%s\"", id.c_str());
      continue;
    }

    // Settings of one section share its element, so an existing one is looked up before a new one
    // is made.
    TiXmlNode* sectionNode = parent->FirstChild(section);
    if (sectionNode == nullptr)
      sectionNode = parent->InsertEndChild(TiXmlElement(section));
    if (sectionNode == nullptr)
    {
      CLog::Log(LOGWARNING, "CSettingsManager: unable to write <%s> tag", section.c_str());
      continue;
    }

    // InsertEndChild stores a copy of the temporary and returns a pointer to that copy, or null.
    // It always appends, so the tree should not hold these values yet: after a second save into
    // it, loading would find the older element first.
    TiXmlNode* settingNode = sectionNode->InsertEndChild(TiXmlElement(name));
    TiXmlElement* settingElement = settingNode != nullptr ? settingNode->ToElement() : nullptr;
    if (settingElement == nullptr)
    {
      CLog::Log(LOGWARNING, "CSetting: unable to write <%s> tag in <%s>", name.c_str(),
                section.c_str());
      continue;
    }

    // LoadSetting reads this mark back to tell a value that was merely the default from one that
    // was chosen.
    if (setting->IsDefault())
      settingElement->SetAttribute("default", "true");
    settingElement->InsertEndChild(TiXmlText(setting->ToString()));
  }
  return true;
}

// From here on, changes are put to the callbacks, which are left out while the flag is false.
void CSettingsManager::SetLoaded()
{
  CExclusiveLock lock(m_settingsCritical);
  m_loaded = true;
}

bool CSettingsManager::IsLoaded() const
{
  CScopedSharedLock lock(m_settingsCritical);
  return m_loaded;
}

// Puts the values back to their defaults but keeps the definitions and callbacks, so Load can run
// again. Without loaded values it returns early and the handlers hear nothing.
void CSettingsManager::Unload()
{
  {
    CExclusiveLock lock(m_settingsCritical);
    if (!m_loaded)
      return;

    // Cleared first, so that no callback hears of the resets.
    m_loaded = false;
    // Done under the exclusive lock, so readers see the values either before or after all the
    // resets.
    for (auto& [id, entry] : m_settings)
    {
      if (entry.setting != nullptr)
        entry.setting->Reset();
    }
  }

  // The handlers are told outside the settings lock: their fan-out takes the
  // registry lock, which comes first in the lock order.
  OnSettingsUnloaded();
}

// The order matters. Unload still needs the settings, and the index has to be empty before the
// sections are deleted, or GetSetting could hand out a freed pointer. Handlers, creators, fillers
// and conditions stay registered for the next definitions.
void CSettingsManager::Clear()
{
  CExclusiveLock lock(m_critical);
  Unload();

  {
    CExclusiveLock settingsLock(m_settingsCritical);
    m_settings.clear();
  }

  for (auto& [id, section] : m_sections)
    delete section;
  m_sections.clear();
  // These were kept because the index might have pointed to their settings; it is empty now.
  for (CSettingSection* section : m_replacedSections)
    delete section;
  m_replacedSections.clear();

  OnSettingsCleared();
  for (ISubSettings* subSettings : m_subSettings)
    subSettings->Clear();

  // With the flag down, Initialize accepts documents again.
  CExclusiveLock settingsLock(m_settingsCritical);
  m_initialized = false;
}

bool CSettingsManager::Load(const TiXmlNode* settings)
{
  bool ok = true;
  CScopedSharedLock lock(m_critical);
  // The call stands left of the && on purpose: with the operands swapped, sub-settings after the
  // first failure would no longer get the document.
  for (ISubSettings* subSettings : m_subSettings)
    ok = subSettings->Load(settings) && ok;
  return ok;
}

// The creator is stored as a plain pointer and not deleted by the manager, so it must outlive its
// use here. The first registration of a type stays, because insert does not replace an entry; a
// null creator or empty name is ignored.
void CSettingsManager::RegisterSettingType(const std::string& settingType,
                                           ISettingCreator* settingCreator)
{
  if (settingType.empty() || settingCreator == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  m_settingCreators.insert(std::make_pair(settingType, settingCreator));
}

// Follows the same rules as RegisterSettingType: not owned, and the first registration counts.
void CSettingsManager::RegisterSettingControl(const std::string& controlType,
                                              ISettingControlCreator* settingControlCreator)
{
  if (controlType.empty() || settingControlCreator == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  m_settingControlCreators.insert(std::make_pair(controlType, settingControlCreator));
}

void CSettingsManager::RegisterSettingsHandler(ISettingsHandler* settingsHandler)
{
  if (settingsHandler == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  // Checked by hand because the list keeps the order of registration, in which the handlers are
  // also called. A handler entered twice would be told everything twice.
  for (const ISettingsHandler* known : m_settingsHandlers)
  {
    if (known == settingsHandler)
      return;
  }
  m_settingsHandlers.push_back(settingsHandler);
}

// Removes the one entry there can be and leaves the order of the others unchanged. Unknown
// handlers are ignored.
void CSettingsManager::UnregisterSettingsHandler(ISettingsHandler* settingsHandler)
{
  if (settingsHandler == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  for (auto it = m_settingsHandlers.begin(); it != m_settingsHandlers.end(); ++it)
  {
    if (*it == settingsHandler)
    {
      m_settingsHandlers.erase(it);
      return;
    }
  }
}

void CSettingsManager::RegisterSubSettings(ISubSettings* subSettings)
{
  if (subSettings == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  m_subSettings.insert(subSettings);
}

void CSettingsManager::UnregisterSubSettings(ISubSettings* subSettings)
{
  if (subSettings == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  m_subSettings.erase(subSettings);
}

// The function pointer is stored untyped next to a tag for its signature, which has to be compared
// before it is cast back. To replace a filler, unregister the name first, since insert keeps an
// existing one.
void CSettingsManager::RegisterSettingOptionsFiller(const std::string& identifier,
                                                    IntegerSettingOptionsFiller optionsFiller)
{
  if (identifier.empty() || optionsFiller == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  m_optionsFillers.insert(
      std::make_pair(identifier, SettingOptionsFiller(reinterpret_cast<void*>(optionsFiller),
                                                      SettingOptionsFillerTypeInteger)));
}

void CSettingsManager::RegisterSettingOptionsFiller(const std::string& identifier,
                                                    StringSettingOptionsFiller optionsFiller)
{
  if (identifier.empty() || optionsFiller == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  m_optionsFillers.insert(
      std::make_pair(identifier, SettingOptionsFiller(reinterpret_cast<void*>(optionsFiller),
                                                      SettingOptionsFillerTypeString)));
}

void CSettingsManager::UnregisterSettingOptionsFiller(const std::string& identifier)
{
  CExclusiveLock lock(m_critical);
  m_optionsFillers.erase(identifier);
}

// Notes only the name. GetSettingOptionsFiller goes on returning null for it until a filler is
// registered.
void CSettingsManager::RegisterWaitingOptionsFiller(const std::string& identifier)
{
  if (identifier.empty())
    return;
  CExclusiveLock lock(m_critical);
  m_waitingOptionsFillers.insert(identifier);
}

bool CSettingsManager::IsOptionsFillerWaiting(const std::string& identifier) const
{
  CScopedSharedLock lock(m_critical);
  return m_waitingOptionsFillers.count(identifier) != 0;
}

// The caller casts the result back to the function type that fits the setting, the integer one for
// an integer setting and the string one for a string setting. Null means no filler name, no such
// filler or one of the other kind.
void* CSettingsManager::GetSettingOptionsFiller(const CSetting* setting) const
{
  if (setting == nullptr)
    return nullptr;

  std::string fillerName;
  SettingOptionsFillerType fillerType = SettingOptionsFillerTypeNone;
  if (setting->GetType() == SettingTypeInteger)
  {
    fillerName = static_cast<const CSettingInt*>(setting)->GetOptionsFillerName();
    fillerType = SettingOptionsFillerTypeInteger;
  }
  else if (setting->GetType() == SettingTypeString)
  {
    fillerName = static_cast<const CSettingString*>(setting)->GetOptionsFillerName();
    fillerType = SettingOptionsFillerTypeString;
  }
  if (fillerName.empty())
    return nullptr;

  CScopedSharedLock lock(m_critical);
  auto filler = m_optionsFillers.find(fillerName);
  // Without comparing the tag, a string filler named by an integer setting would be called with
  // the wrong signature.
  if (filler == m_optionsFillers.end() || filler->second.second != fillerType)
    return nullptr;
  return filler->second.first;
}

void CSettingsManager::AddCondition(const std::string& condition)
{
  if (condition.empty())
    return;
  CExclusiveLock lock(m_critical);
  m_conditions.AddCondition(condition);
}

void CSettingsManager::AddCondition(const std::string& identifier, ConditionCheckFunction condition,
                                    void* data)
{
  if (identifier.empty() || condition == nullptr)
    return;
  CExclusiveLock lock(m_critical);
  m_conditions.AddCondition(identifier, condition, data);
}

// Ids are lowered to match the lookup in GetSetting, and naming a setting twice has no effect.
// Once the definitions are complete, unknown ids are dropped silently. Callbacks are not owned and
// must be unregistered before they are destroyed.
void CSettingsManager::RegisterCallback(ISettingCallback* callback,
                                        const std::set<std::string>& settingList)
{
  if (callback == nullptr)
    return;

  CExclusiveLock lock(m_settingsCritical);
  for (const std::string& id : settingList)
  {
    const std::string settingId = Lowered(id);
    auto entry = m_settings.find(settingId);
    if (entry != m_settings.end())
    {
      entry->second.callbacks.insert(callback);
      continue;
    }
    // Kept for a setting that a later definition document may still provide.
    if (!m_initialized)
      m_settings[settingId].callbacks.insert(callback);
  }
}

void CSettingsManager::UnregisterCallback(ISettingCallback* callback)
{
  CExclusiveLock lock(m_settingsCritical);
  // The callback is taken out of every entry, whatever ids it was registered with, so the caller
  // need not repeat its list.
  for (auto& [id, entry] : m_settings)
    entry.callbacks.erase(callback);
}

// The lock ends with the call, so the returned pointer is good only until Clear. Ids are looked up
// in lower case, whatever the caller's spelling. An entry that is still waiting for its definition
// yields null as well.
CSetting* CSettingsManager::GetSetting(const std::string& id) const
{
  if (id.empty())
    return nullptr;

  CScopedSharedLock lock(m_settingsCritical);
  auto entry = m_settings.find(Lowered(id));
  if (entry == m_settings.end())
  {
    CLog::Log(LOGDEBUG, "CSettingsManager: requested setting (%s) was not found.", id.c_str());
    return nullptr;
  }
  return entry->second.setting;
}

// The list is a copy, but the sections in it still belong to the manager and go away with Clear.
std::vector<CSettingSection*> CSettingsManager::GetSections() const
{
  CScopedSharedLock lock(m_critical);
  std::vector<CSettingSection*> sections;
  sections.reserve(m_sections.size());
  for (const auto& [id, section] : m_sections)
    sections.push_back(section);
  return sections;
}

CSettingSection* CSettingsManager::GetSection(std::string section) const
{
  if (section.empty())
    return nullptr;

  // Kept for the log message, as the parameter itself is lowered for the lookup.
  const std::string requested = section;
  TextUtils::ToLower(section);
  CScopedSharedLock lock(m_critical);
  auto known = m_sections.find(section);
  if (known == m_sections.end())
  {
    CLog::Log(LOGDEBUG, "CSettingsManager: requested setting section (%s) was not found.",
              requested.c_str());
    return nullptr;
  }
  return known->second;
}

// Returns the settings that depend on this one, not those it depends on, as collected by
// SetInitialized. Unlike GetSetting, it takes the id as it stands; an unknown id gives an empty
// map.
SettingDependencyMap CSettingsManager::GetDependencies(const std::string& id) const
{
  CScopedSharedLock lock(m_settingsCritical);
  auto entry = m_settings.find(id);
  if (entry == m_settings.end())
    return SettingDependencyMap();
  return entry->second.dependencies;
}

SettingDependencyMap CSettingsManager::GetDependencies(const CSetting* setting) const
{
  if (setting == nullptr)
    return SettingDependencyMap();
  return GetDependencies(setting->GetId());
}

// False also stands for an unknown id or another type. The lock covers both the lookup and the
// read, because Clear has to take it exclusively before it can delete the setting in between.
bool CSettingsManager::GetBool(const std::string& id) const
{
  CScopedSharedLock lock(m_settingsCritical);
  const CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeBool)
    return false;
  return static_cast<const CSettingBool*>(setting)->GetValue();
}

// False means that the id is unknown, that the type differs or that the setting refused the value.
bool CSettingsManager::SetBool(const std::string& id, bool value)
{
  CScopedSharedLock lock(m_settingsCritical);
  CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeBool)
    return false;
  return static_cast<CSettingBool*>(setting)->SetValue(value);
}

bool CSettingsManager::ToggleBool(const std::string& id)
{
  CScopedSharedLock lock(m_settingsCritical);
  CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeBool)
    return false;
  return SetBool(id, !static_cast<CSettingBool*>(setting)->GetValue());
}

// An unknown id or another type reads as 0, which cannot be told from a stored 0.
int CSettingsManager::GetInt(const std::string& id) const
{
  CScopedSharedLock lock(m_settingsCritical);
  const CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeInteger)
    return 0;
  return static_cast<const CSettingInt*>(setting)->GetValue();
}

bool CSettingsManager::SetInt(const std::string& id, int value)
{
  CScopedSharedLock lock(m_settingsCritical);
  CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeInteger)
    return false;
  return static_cast<CSettingInt*>(setting)->SetValue(value);
}

// Strict about the type: an integer setting is refused here and not converted.
bool CSettingsManager::SetNumber(const std::string& id, double value)
{
  CScopedSharedLock lock(m_settingsCritical);
  CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeNumber)
    return false;
  return static_cast<CSettingNumber*>(setting)->SetValue(value);
}

std::string CSettingsManager::GetString(const std::string& id) const
{
  CScopedSharedLock lock(m_settingsCritical);
  const CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeString)
    return std::string();
  return static_cast<const CSettingString*>(setting)->GetValue();
}

bool CSettingsManager::SetString(const std::string& id, const std::string& value)
{
  CScopedSharedLock lock(m_settingsCritical);
  CSetting* setting = GetSetting(id);
  if (setting == nullptr || setting->GetType() != SettingTypeString)
    return false;
  return static_cast<CSettingString*>(setting)->SetValue(value);
}

// Takes no lock, so the caller must hold m_settingsCritical. The callbacks are copied out, so that
// registering or unregistering while they run does not disturb the caller's loop. With whileLoaded
// set, it fails as long as no values are loaded.
bool CSettingsManager::GetCallbacks(const CSetting* setting, bool whileLoaded,
                                    CallbackSet& callbacks) const
{
  if (whileLoaded && !m_loaded)
    return false;
  auto entry = m_settings.find(setting->GetId());
  if (entry == m_settings.end())
    return false;
  callbacks = entry->second.callbacks;
  return true;
}

bool CSettingsManager::OnSettingChanging(const CSetting* setting)
{
  if (setting == nullptr)
    return false;

  CallbackSet callbacks;
  {
    CScopedSharedLock lock(m_settingsCritical);
    // Values read while loading or reset while unloading are not proposed.
    if (!m_loaded)
      return true;
    // A setting unknown to the manager cannot be changed.
    if (!GetCallbacks(setting, true, callbacks))
      return false;
  }

  // The first refusal settles it: the remaining callbacks are not asked, and those that had agreed
  // are not told.
  for (ISettingCallback* callback : callbacks)
  {
    if (!callback->OnSettingChanging(setting))
      return false;
  }
  return true;
}

// Runs after the value has changed. The callbacks hear of it first, then the dependent settings
// are brought up to date, so these see the effects of the callbacks.
void CSettingsManager::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;

  CallbackSet callbacks;
  SettingDependencyMap dependencies;
  {
    CScopedSharedLock lock(m_settingsCritical);
    if (!GetCallbacks(setting, true, callbacks))
      return;
    // GetCallbacks has just found this entry under the same lock, so the lookup cannot miss.
    dependencies = m_settings.find(setting->GetId())->second.dependencies;
  }

  for (ISettingCallback* callback : callbacks)
    callback->OnSettingChanged(setting);

  for (const auto& [dependentId, list] : dependencies)
  {
    for (const CSettingDependency& dependency : list)
      UpdateSettingByDependency(dependentId, dependency.GetType());
  }
}

void CSettingsManager::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;

  CallbackSet callbacks;
  {
    CScopedSharedLock lock(m_settingsCritical);
    if (!GetCallbacks(setting, true, callbacks))
      return;
  }

  for (ISettingCallback* callback : callbacks)
    callback->OnSettingAction(setting);
}

bool CSettingsManager::OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                                       const TiXmlNode* oldSettingNode)
{
  if (setting == nullptr)
    return false;

  CallbackSet callbacks;
  {
    CScopedSharedLock lock(m_settingsCritical);
    // Migrations run while loading, before the values count as loaded.
    if (!GetCallbacks(setting, false, callbacks))
      return false;
  }

  bool updated = false;
  // Every callback gets its turn, even after one has reported an update, since each may migrate a
  // different part.
  for (ISettingCallback* callback : callbacks)
  {
    if (callback->OnSettingUpdate(setting, oldSettingId, oldSettingNode))
      updated = true;
  }
  return updated;
}

// Tells the setting's own callbacks and then, for "enabled" and "visible", its children, whose
// state may follow the parent's. Through UpdateSettingByDependency this repeats for each child, so
// it reaches grandchildren as well.
void CSettingsManager::OnSettingPropertyChanged(const CSetting* setting, const char* propertyName)
{
  if (setting == nullptr || propertyName == nullptr)
    return;

  CallbackSet callbacks;
  std::set<std::string> children;
  {
    CScopedSharedLock lock(m_settingsCritical);
    if (!GetCallbacks(setting, true, callbacks))
      return;
    children = m_settings.find(setting->GetId())->second.children;
  }

  for (ISettingCallback* callback : callbacks)
    callback->OnSettingPropertyChanged(setting, propertyName);

  SettingDependencyType childUpdate = SettingDependencyTypeNone;
  if (TextUtils::EqualsNoCase(propertyName, "enabled"))
    childUpdate = SettingDependencyTypeEnable;
  else if (TextUtils::EqualsNoCase(propertyName, "visible"))
    childUpdate = SettingDependencyTypeVisible;
  // Other properties concern the setting alone and stop here.
  if (childUpdate == SettingDependencyTypeNone)
    return;

  for (const std::string& child : children)
    UpdateSettingByDependency(child, childUpdate);
}

void CSettingsManager::UpdateSettingByDependency(const std::string& settingId,
                                                 SettingDependencyType dependencyType)
{
  CSetting* setting = GetSetting(settingId);
  if (setting == nullptr)
    return;

  // For enable and visible nothing is computed here; the change is merely announced, and listeners
  // ask the setting for its new state. An update refills the option list, which only integer and
  // string settings with dynamic options have.
  switch (dependencyType)
  {
    case SettingDependencyTypeEnable:
      OnSettingPropertyChanged(setting, "enabled");
      break;
    case SettingDependencyTypeVisible:
      OnSettingPropertyChanged(setting, "visible");
      break;
    case SettingDependencyTypeUpdate:
      if (setting->GetType() == SettingTypeInteger)
      {
        auto* intSetting = static_cast<CSettingInt*>(setting);
        if (intSetting->GetOptionsType() == SettingOptionsTypeDynamic)
          intSetting->UpdateDynamicOptions();
      }
      else if (setting->GetType() == SettingTypeString)
      {
        auto* stringSetting = static_cast<CSettingString*>(setting);
        if (stringSetting->GetOptionsType() == SettingOptionsTypeDynamic)
          stringSetting->UpdateDynamicOptions();
      }
      break;
    default:
      break;
  }
}

// Handlers are asked in order of registration, and the first one that refuses ends the load; those
// before it get no notice of that.
bool CSettingsManager::OnSettingsLoading()
{
  CScopedSharedLock lock(m_critical);
  for (ISettingsHandler* handler : m_settingsHandlers)
  {
    if (!handler->OnSettingsLoading())
      return false;
  }
  return true;
}

void CSettingsManager::OnSettingsLoaded()
{
  CScopedSharedLock lock(m_critical);
  for (ISettingsHandler* handler : m_settingsHandlers)
    handler->OnSettingsLoaded();
}

// Works like OnSettingsLoading: one refusal is enough to keep Save from writing anything.
bool CSettingsManager::OnSettingsSaving() const
{
  CScopedSharedLock lock(m_critical);
  for (const ISettingsHandler* handler : m_settingsHandlers)
  {
    if (!handler->OnSettingsSaving())
      return false;
  }
  return true;
}

void CSettingsManager::OnSettingsSaved() const
{
  CScopedSharedLock lock(m_critical);
  for (const ISettingsHandler* handler : m_settingsHandlers)
    handler->OnSettingsSaved();
}

// Called by Unload after the resets, so a handler that reads a setting now gets its default.
void CSettingsManager::OnSettingsUnloaded()
{
  CScopedSharedLock lock(m_critical);
  for (ISettingsHandler* handler : m_settingsHandlers)
    handler->OnSettingsUnloaded();
}

// The settings and sections are already deleted when handlers hear this, so they must drop
// pointers they kept without following them.
void CSettingsManager::OnSettingsCleared()
{
  CScopedSharedLock lock(m_critical);
  for (ISettingsHandler* handler : m_settingsHandlers)
    handler->OnSettingsCleared();
}
