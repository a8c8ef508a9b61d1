/*
 * Implements a setting whose value is an ordered list of element settings, all of the type given
 * by a definition setting. Text is split at the delimiter and each piece is read into a clone of
 * the definition; ToString joins the elements again. FromString and Reset both end in SetValue,
 * which checks and stores the list under the exclusive lock and calls CommitChange after releasing
 * it. Methods here let go of m_critical before calling another one that locks it, and changes
 * should keep to that.
 */
#include "settings/lib/SettingList.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/XmlHelpers.h"

#include <tinyxml.h>

namespace
{

// Makes independent copies under the same ids. Null elements and those that cannot be cloned are
// left out, so the result can be shorter than the input.
SettingList CloneElements(const SettingList& elements)
{
  SettingList clones;
  clones.reserve(elements.size());
  for (const auto& element : elements)
  {
    CSetting* clone = element != nullptr ? element->Clone(element->GetId()) : nullptr;
    if (clone != nullptr)
      clones.emplace_back(clone);
  }
  return clones;
}

} // namespace

// Takes ownership of the definition, which the destructor deletes; the caller must not delete it
// or give it to a second list.
CSettingList::CSettingList(const std::string& id, CSetting* settingDefinition,
                           CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_definition(settingDefinition)
{}

CSettingList::CSettingList(const std::string& id, CSetting* settingDefinition, int label,
                           CSettingsManager* settingsManager)
    : CSetting(id, settingsManager), m_definition(settingDefinition)
{
  SetLabel(label);
}

CSettingList::CSettingList(const std::string& id, const CSettingList& setting)
    : CSetting(id, setting)
{
  CScopedSharedLock lock(setting.m_critical);
  m_values = CloneElements(setting.m_values);
  m_defaults = CloneElements(setting.m_defaults);
  // Each list needs a definition of its own because each one deletes its own.
  if (setting.m_definition != nullptr)
    m_definition = setting.m_definition->Clone(id + ".definition");
  m_delimiter = setting.m_delimiter;
  m_minimumItems = setting.m_minimumItems;
  m_maximumItems = setting.m_maximumItems;
}

CSettingList::~CSettingList()
{
  delete m_definition;
}

CSetting* CSettingList::Clone(const std::string& id) const
{
  // Without a definition no element could ever be read, so such a list is not cloned.
  if (m_definition == nullptr)
    return nullptr;
  return new CSettingList(id, *this);
}

bool CSettingList::Deserialize(const TiXmlNode* node, bool update)
{
  if (m_definition == nullptr || !CSetting::Deserialize(node, update))
    return false;

  // The element type takes its constraints from the list's own element.
  if (!m_definition->Deserialize(node, true))
  {
    CLog::Log(LOGWARNING, "CSettingList: unable to read type of list setting of %s", m_id.c_str());
    return false;
  }

  if (const TiXmlElement* constraints = node->FirstChildElement("constraints"))
  {
    CExclusiveLock lock(m_critical);
    std::string delimiter;
    // An empty delimiter is ignored and the previous one stays.
    if (XmlHelpers::GetString(constraints, "delimiter", delimiter) && !delimiter.empty())
      m_delimiter = delimiter;

    if (XmlHelpers::GetInt(constraints, "minimumitems", m_minimumItems) && m_minimumItems < 0)
      m_minimumItems = 0;

    if (XmlHelpers::GetInt(constraints, "maximumitems", m_maximumItems))
    {
      // Needs the minimum to be read first. With minimum 2, a maximum of 1 is refused, while 0 or
      // -4 passes and is stored as -1, meaning no limit.
      if (m_maximumItems > 0 && m_maximumItems < m_minimumItems)
      {
        CLog::Log(LOGWARNING, "CSettingList: invalid <minimum> (%d) and/or <maximum> (%d) of %s",
                  m_minimumItems, m_maximumItems, m_id.c_str());
        return false;
      }
      if (m_maximumItems <= 0)
        m_maximumItems = -1;
    }
  }

  std::string defaultText;
  if (!XmlHelpers::GetString(node, "default", defaultText))
    return true;

  // Parsed after the constraints, so the default has to satisfy the delimiter and limits just
  // read.
  SettingList defaults;
  if (!fromString(defaultText, defaults))
  {
    CLog::Log(LOGWARNING, "CSettingList: invalid <default> definition \"%s\" of %s",
              defaultText.c_str(), m_id.c_str());
    return false;
  }
  {
    CExclusiveLock lock(m_critical);
    m_defaults = defaults;
  }
  // Makes the new default the current value; an element without <default> returns earlier and
  // leaves the value alone.
  Reset();
  return true;
}

SettingType CSettingList::GetElementType() const
{
  CScopedSharedLock lock(m_critical);
  return m_definition != nullptr ? m_definition->GetType() : SettingTypeNone;
}

std::string CSettingList::GetDelimiter() const
{
  CScopedSharedLock lock(m_critical);
  return m_delimiter;
}

int CSettingList::GetMinimumItems() const
{
  CScopedSharedLock lock(m_critical);
  return m_minimumItems;
}

int CSettingList::GetMaximumItems() const
{
  CScopedSharedLock lock(m_critical);
  return m_maximumItems;
}

bool CSettingList::FromString(const std::string& value)
{
  SettingList values;
  if (!fromString(value, values))
    return false;
  return SetValue(values);
}

std::string CSettingList::ToString() const
{
  CScopedSharedLock lock(m_critical);
  return toString(m_values, m_delimiter);
}

// Parses the text first, so a text that breaks the limits or the element type equals nothing.
// Order counts, as elements are compared in pairs.
bool CSettingList::Equals(const std::string& value) const
{
  SettingList values;
  if (!fromString(value, values))
    return false;

  CScopedSharedLock lock(m_critical);
  if (values.size() != m_values.size())
    return false;
  for (size_t i = 0; i < values.size(); ++i)
  {
    // Needs no null test: SetValue refuses null elements and CloneElements drops them.
    if (!m_values[i]->Equals(values[i]->ToString()))
      return false;
  }
  return true;
}

bool CSettingList::CheckValidity(const std::string& value) const
{
  SettingList values;
  return fromString(value, values);
}

void CSettingList::Reset()
{
  SettingList values;
  {
    CScopedSharedLock lock(m_critical);
    // Cloned so that the value and the defaults do not share element objects. The shared lock ends
    // before SetValue takes the exclusive one.
    values = CloneElements(m_defaults);
  }
  SetValue(values);
}

// The returned list is a copy, but it points to the same element objects as the setting. To change
// the value, pass new elements to SetValue.
SettingList CSettingList::GetValue() const
{
  CScopedSharedLock lock(m_critical);
  return m_values;
}

bool CSettingList::SetValue(const SettingList& values)
{
  // Fetched before the exclusive lock, because GetElementType locks the same section.
  const SettingType elementType = GetElementType();
  SettingList oldValues;
  uint64_t version = 0;
  {
    CExclusiveLock lock(m_critical);
    const int count = static_cast<int>(values.size());
    // With minimum 1 and maximum 3, lists of 0 or 4 elements are refused; a maximum of -1 skips
    // the upper test.
    if (count < m_minimumItems || (m_maximumItems > 0 && count > m_maximumItems))
      return false;

    for (const auto& value : values)
    {
      if (value == nullptr || value->GetType() != elementType)
        return false;
    }

    bool equal = values.size() == m_values.size();
    for (size_t i = 0; equal && i < values.size(); ++i)
      equal = values[i]->Equals(m_values[i]->ToString());
    // An unchanged value counts as success, but raises no version and does not reach CommitChange.
    if (equal)
      return true;

    oldValues = m_values;
    m_values = values;
    // Taken while the lock is held, so the number passed on belongs to exactly this change.
    version = ++m_version;
  }
  // The first function puts the old list back, the second tells whether the value matches the
  // default, judged by the joined texts. Neither takes the lock itself.
  return CommitChange(
      version, [this, &oldValues] { m_values = oldValues; },
      [this] { return toString(m_values, m_delimiter) == toString(m_defaults, m_delimiter); });
}

SettingList CSettingList::GetDefault() const
{
  CScopedSharedLock lock(m_critical);
  return m_defaults;
}

void CSettingList::SetDefault(const SettingList& values)
{
  CExclusiveLock lock(m_critical);
  m_defaults = values;
  // While the value has not been changed it follows the default, as clones, so that the two lists
  // stay separate.
  if (!m_changed)
  {
    m_values = CloneElements(m_defaults);
    ++m_version;
  }
}

bool CSettingList::fromString(const std::string& strValue, SettingList& values) const
{
  return fromValues(TextUtils::Split(strValue, GetDelimiter()), values);
}

bool CSettingList::fromValues(const std::vector<std::string>& strValues, SettingList& values) const
{
  // Limits are copied so that the lock is not held while the elements are cloned and parsed.
  int minimumItems = 0;
  int maximumItems = -1;
  {
    CScopedSharedLock lock(m_critical);
    if (m_definition == nullptr)
      return false;
    minimumItems = m_minimumItems;
    maximumItems = m_maximumItems;
  }

  const int count = static_cast<int>(strValues.size());
  if (count < minimumItems || (maximumItems >= 1 && count > maximumItems))
    return false;

  SettingList elements;
  elements.reserve(strValues.size());
  int index = 0;
  for (const auto& strValue : strValues)
  {
    // Elements are numbered from 0: the list "a.b" gets "a.b.0", "a.b.1" and so on.
    SettingPtr element(m_definition->Clone(TextUtils::Format("%s.%d", m_id.c_str(), index++)));
    if (element == nullptr)
      return false;
    // Elements report nothing: only the list as a whole is watched.
    element->SetCallback(nullptr);
    // FromString takes a text equal to the definition's value unchecked.
    if (!element->CheckValidity(strValue) || !element->FromString(strValue))
      return false;
    elements.push_back(std::move(element));
  }
  // Assigned only when every piece was accepted, so after a failure the caller's list is as it
  // was.
  values = std::move(elements);
  return true;
}

// A null element becomes an empty text, which keeps the positions of the others.
std::string CSettingList::toString(const SettingList& values, const std::string& delimiter)
{
  std::vector<std::string> strValues;
  strValues.reserve(values.size());
  for (const auto& value : values)
    strValues.push_back(value != nullptr ? value->ToString() : "");
  return TextUtils::Join(strValues, delimiter);
}
