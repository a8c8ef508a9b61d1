/*
 * Adds two constraints for the folder browser, a writable flag and a list of sources, to the
 * string setting. Deserialize lets the string part read first, then checks the control and takes
 * over the constraints; SetValue filters the value before the string part stores it. The two added
 * fields are read and written under m_critical, and the sources are handed out as a copy, so no
 * caller holds a reference into the guarded state.
 */
#include "settings/lib/SettingPath.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/XmlHelpers.h"
#include "settings/lib/SettingControl.h"

#include <utility>

#include <tinyxml.h>

CSettingPath::CSettingPath(const std::string& id, CSettingsManager* settingsManager)
    : CSettingString(id, settingsManager)
{}

CSettingPath::CSettingPath(const std::string& id, const CSettingPath& setting)
    : CSettingString(id, setting)
{
  bool writable = true;
  std::vector<std::string> sources;
  {
    // The values go through locals so that the source's lock is released before this object's own
    // is taken; the constructor never holds both.
    CScopedSharedLock lock(setting.m_critical);
    writable = setting.m_writable;
    sources = setting.m_sources;
  }
  CExclusiveLock lock(m_critical);
  m_writable = writable;
  m_sources = std::move(sources);
}

CSetting* CSettingPath::Clone(const std::string& id) const
{
  return new CSettingPath(id, *this);
}

bool CSettingPath::Deserialize(const TiXmlNode* node, bool update)
{
  // The string part takes the lock itself and may call the manager, so the
  // lock is held only for this class's own fields.
  if (!CSettingString::Deserialize(node, update))
    return false;

  const ISettingControl* control = GetControl();
  // A setting without a control passes; a control that is present must match in both type and
  // format.
  if (control != nullptr && (!TextUtils::EqualsNoCase(control->GetType(), "button") ||
                             !TextUtils::EqualsNoCase(control->GetFormat(), "path")))
  {
    CLog::Log(LOGERROR, "CSettingPath: invalid <control> of \"%s\"", m_id.c_str());
    return false;
  }

  const TiXmlElement* constraints = node->FirstChildElement("constraints");
  if (constraints == nullptr)
    return true;

  bool writable = Writable();
  const bool hasWritable = constraints->FirstChild("writable") != nullptr;
  if (hasWritable)
    XmlHelpers::GetBoolean(constraints, "writable", writable);

  const TiXmlElement* sourcesNode = constraints->FirstChildElement("sources");
  std::vector<std::string> sources;
  if (sourcesNode != nullptr)
  {
    for (const TiXmlElement* source = sourcesNode->FirstChildElement("source"); source != nullptr;
         source = source->NextSiblingElement("source"))
    {
      const TiXmlNode* text = source->FirstChild();
      // A source element that is empty or does not begin with text is skipped and does not fail
      // the setting.
      if (text == nullptr || text->Type() != TiXmlNode::TINYXML_TEXT || *text->Value() == '\0')
        continue;
      sources.emplace_back(text->Value());
    }
  }

  CExclusiveLock lock(m_critical);
  // An absent element leaves its field as it was, so an update can change one alone. A present
  // sources element replaces the whole list, and an empty one clears it.
  if (hasWritable)
    m_writable = writable;
  if (sourcesNode != nullptr)
    m_sources = std::move(sources);
  return true;
}

bool CSettingPath::SetValue(const std::string& value)
{
  if (TextUtils::EqualsNoCase(value, "select folder") ||
      TextUtils::EqualsNoCase(value, "select writable folder"))
    return CSettingString::SetValue("");
  return CSettingString::SetValue(value);
}

bool CSettingPath::Writable() const
{
  CScopedSharedLock lock(m_critical);
  return m_writable;
}

void CSettingPath::SetWritable(bool writable)
{
  CExclusiveLock lock(m_critical);
  m_writable = writable;
}

std::vector<std::string> CSettingPath::GetSources() const
{
  CScopedSharedLock lock(m_critical);
  return m_sources;
}

void CSettingPath::SetSources(const std::vector<std::string>& sources)
{
  CExclusiveLock lock(m_critical);
  m_sources = sources;
}
