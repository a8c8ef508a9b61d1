/*
 * Reads the tree of sections, categories, groups and settings from XML and answers which parts of
 * it are shown at a level. Each Deserialize reads its own attributes first and then its children,
 * which are either updated in place or created, read and only then put into the list. The filtered
 * getters build on each other: a section asks its categories for groups, and these ask their
 * groups for settings, so a branch without a usable setting disappears. Destructors free the tree
 * from the top down.
 */
#include "settings/lib/SettingSection.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingsManager.h"

#include <algorithm>

#include <tinyxml.h>

namespace
{

// A missing and an empty id both come back as null, which callers take as a sign to skip the
// element.
const char* GetIdAttribute(const TiXmlElement* element)
{
  const char* id = element->Attribute("id");
  return id != nullptr && *id != '\0' ? id : nullptr;
}

// Compares ids exactly, unlike the sibling lookup in PlaceNewChild. The first match wins, and null
// means that the child is new.
template<class T>
T* FindById(const std::vector<T*>& list, const std::string& id)
{
  for (T* item : list)
  {
    if (item->GetId() == id)
      return item;
  }
  return nullptr;
}

// A new child goes before or after the sibling its element names ("before"
// wins, matched ignoring case), or at the end when none is named or found.
template<class T>
void PlaceNewChild(std::vector<T*>& list, T* child, const TiXmlElement* element)
{
  // An empty "before" counts as absent, so "after" is then used. With the list a, c and a new b
  // naming "after" a, the iterator moves from a to c and b is inserted there, giving a, b, c.
  const char* before = element->Attribute("before");
  const char* after = element->Attribute("after");
  const bool isBefore = before != nullptr && *before != '\0';
  const char* reference = isBefore ? before : after;
  if (reference == nullptr || *reference == '\0')
  {
    list.push_back(child);
    return;
  }

  auto it = std::find_if(list.begin(), list.end(), [reference](const T* item) {
    return TextUtils::EqualsNoCase(item->GetId(), reference);
  });
  if (it == list.end())
  {
    list.push_back(child);
    return;
  }
  // The search did succeed at this point, so the step goes at most to the end, where insert
  // appends.
  if (!isBefore)
    ++it;
  list.insert(it, child);
}

// Reads every child element `tag` into an existing child of that id or into
// a new one, which is placed on success and dropped on failure.
template<class T>
void DeserializeChildren(const TiXmlNode* node, const char* tag, std::vector<T*>& list,
                         CSettingsManager* settingsManager, const char* warning)
{
  for (const TiXmlElement* element = node->FirstChildElement(tag); element != nullptr;
       element = element->NextSiblingElement(tag))
  {
    const char* id = GetIdAttribute(element);
    if (id == nullptr)
      continue;

    // An id that occurs twice in one document also ends up here: the second element updates the
    // child made by the first.
    T* child = FindById(list, id);
    const bool update = child != nullptr;
    if (!update)
      child = new T(id, settingsManager);

    if (!child->Deserialize(element, update))
    {
      // An existing child stays in the list when its update fails. A new one is not in the list
      // yet, so deleting it is all the cleanup needed.
      CLog::Log(LOGWARNING, warning, id);
      if (!update)
        delete child;
      continue;
    }
    if (!update)
      PlaceNewChild(list, child, element);
  }
}

} // namespace

CSettingGroup::CSettingGroup(const std::string& id, CSettingsManager* settingsManager)
    : ISetting(id, settingsManager)
{}

CSettingGroup::~CSettingGroup()
{
  for (CSetting* setting : m_settings)
    delete setting;
  delete m_control;
}

// Returns false when a control has no type or cannot be created, or when a new setting has no
// type. An unreadable control or setting costs only itself and a warning. Settings placed before a
// failure remain in the group.
bool CSettingGroup::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISetting::Deserialize(node, update))
    return false;

  const TiXmlElement* controlElement = node->FirstChildElement("control");
  if (controlElement != nullptr)
  {
    const char* controlType = controlElement->Attribute("type");
    if (controlType == nullptr || *controlType == '\0')
    {
      CLog::Log(LOGERROR, "CSettingGroup: unable to read control type");
      return false;
    }

    // The previous control goes before the new one is created, so the group has none if creating
    // or reading the new one fails.
    SetControl(nullptr);
    ISettingControl* control = m_settingsManager != nullptr
                                   ? m_settingsManager->CreateControl(controlType)
                                   : nullptr;
    if (control == nullptr)
    {
      CLog::Log(LOGERROR, "CSettingGroup: unable to create new control \"%s\"", controlType);
      return false;
    }

    if (!control->Deserialize(controlElement))
    {
      CLog::Log(LOGWARNING, "CSettingGroup: unable to read control \"%s\"", controlType);
      delete control;
    }
    else
      m_control = control;
  }

  for (const TiXmlElement* settingElement = node->FirstChildElement("setting");
       settingElement != nullptr; settingElement = settingElement->NextSiblingElement("setting"))
  {
    const char* id = GetIdAttribute(settingElement);
    if (id == nullptr)
      continue;

    CSetting* setting = FindById(m_settings, id);
    const bool settingUpdate = setting != nullptr;
    if (!settingUpdate)
    {
      // The type matters only for a new setting; an existing one is updated without a look at this
      // attribute.
      const char* settingType = settingElement->Attribute("type");
      if (settingType == nullptr || *settingType == '\0')
      {
        CLog::Log(LOGERROR, "CSettingGroup: unable to read setting type of \"%s\"", id);
        return false;
      }

      setting = m_settingsManager != nullptr
                    ? m_settingsManager->CreateSetting(settingType, id, m_settingsManager)
                    : nullptr;
      // An unknown type skips just this setting, while a missing type above gives up the whole
      // group.
      if (setting == nullptr)
      {
        CLog::Log(LOGERROR, "CSettingGroup: unknown setting type \"%s\" of \"%s\"", settingType,
                  id);
        CLog::Log(LOGERROR, "CSettingGroup: unable to create new setting \"%s\"", id);
        continue;
      }
    }

    if (!setting->Deserialize(settingElement, settingUpdate))
    {
      CLog::Log(LOGWARNING, "CSettingGroup: unable to read setting \"%s\"", id);
      if (!settingUpdate)
        delete setting;
      continue;
    }
    if (!settingUpdate)
      PlaceNewChild(m_settings, setting, settingElement);
  }

  return true;
}

std::vector<CSetting*> CSettingGroup::GetSettings(int level) const
{
  std::vector<CSetting*> settings;
  for (CSetting* setting : m_settings)
  {
    // The level is an upper bound: asking for 2 returns settings of level 0, 1 and 2, provided
    // their requirements are met.
    if (static_cast<int>(setting->GetLevel()) <= level && setting->MeetsRequirements())
      settings.push_back(setting);
  }
  return settings;
}

void CSettingGroup::AddSetting(CSetting* setting)
{
  // Null is dropped here, so the loops over the list can use each pointer unchecked. Ids are not
  // compared, so a duplicate would be appended.
  if (setting != nullptr)
    m_settings.push_back(setting);
}

void CSettingGroup::AddSettings(const std::vector<CSetting*>& settings)
{
  for (CSetting* setting : settings)
    AddSetting(setting);
}

void CSettingGroup::SetControl(ISettingControl* control)
{
  // Passing the current control must change nothing; without this test it would be deleted and
  // then kept as a dangling pointer.
  if (control == m_control)
    return;
  delete m_control;
  m_control = control;
}

CSettingCategory::CSettingCategory(const std::string& id, CSettingsManager* settingsManager)
    : ISetting(id, settingsManager), m_accessCondition(settingsManager)
{}

CSettingCategory::~CSettingCategory()
{
  for (CSettingGroup* group : m_groups)
    delete group;
}

bool CSettingCategory::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISetting::Deserialize(node, update))
    return false;

  // On an update the new access conditions join those already read.
  const TiXmlElement* access = node->FirstChildElement("access");
  // Access conditions come before the groups, so a category that fails here has taken in no groups
  // from this element.
  if (access != nullptr && !m_accessCondition.Deserialize(access))
    return false;

  DeserializeChildren(node, "group", m_groups, m_settingsManager,
                      "CSettingCategory: unable to read group \"%s\"");
  return true;
}

std::vector<CSettingGroup*> CSettingCategory::GetGroups(int level) const
{
  std::vector<CSettingGroup*> groups;
  for (CSettingGroup* group : m_groups)
  {
    // Builds the filtered settings of the group just to see whether one is left, after the cheaper
    // checks have passed.
    if (group->MeetsRequirements() && group->IsVisible() && !group->GetSettings(level).empty())
      groups.push_back(group);
  }
  return groups;
}

void CSettingCategory::AddGroup(CSettingGroup* group)
{
  if (group != nullptr)
    m_groups.push_back(group);
}

void CSettingCategory::AddGroups(const std::vector<CSettingGroup*>& groups)
{
  for (CSettingGroup* group : groups)
    AddGroup(group);
}

CSettingSection::CSettingSection(const std::string& id, CSettingsManager* settingsManager)
    : ISetting(id, settingsManager)
{}

CSettingSection::~CSettingSection()
{
  for (CSettingCategory* category : m_categories)
    delete category;
}

bool CSettingSection::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISetting::Deserialize(node, update))
    return false;

  DeserializeChildren(node, "category", m_categories, m_settingsManager,
                      "CSettingSection: unable to read category \"%s\"");
  return true;
}

std::vector<CSettingCategory*> CSettingSection::GetCategories(int level) const
{
  std::vector<CSettingCategory*> categories;
  for (CSettingCategory* category : m_categories)
  {
    // The call to GetGroups descends to the settings, so a category is listed only if one of its
    // visible groups has a setting to show.
    if (category->MeetsRequirements() && category->IsVisible() &&
        !category->GetGroups(level).empty())
      categories.push_back(category);
  }
  return categories;
}

void CSettingSection::AddCategory(CSettingCategory* category)
{
  if (category != nullptr)
    m_categories.push_back(category);
}

void CSettingSection::AddCategories(const std::vector<CSettingCategory*>& categories)
{
  for (CSettingCategory* category : categories)
    AddCategory(category);
}
