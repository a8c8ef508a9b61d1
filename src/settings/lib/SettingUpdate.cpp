/*
 * Reads one migration rule from XML and orders such rules, so that a sorted set of them runs
 * renames before changes.
 */
#include "settings/lib/SettingUpdate.h"

#include "core/Log.h"
#include "core/TextUtils.h"

#include <tinyxml.h>

bool CSettingUpdate::operator<(const CSettingUpdate& rhs) const
{
  // The order rests on the numbers of the enum: rename is 1 and change is 2.
  if (m_type != rhs.m_type)
    return m_type < rhs.m_type;
  return m_value < rhs.m_value;
}

bool CSettingUpdate::Deserialize(const TiXmlNode* node)
{
  const TiXmlElement* elem = node != nullptr ? node->ToElement() : nullptr;
  if (elem == nullptr)
    return false;

  const char* type = elem->Attribute("type");
  if (type != nullptr && TextUtils::EqualsNoCase(type, "change"))
    m_type = SettingUpdateTypeChange;
  else if (type != nullptr && TextUtils::EqualsNoCase(type, "rename"))
    m_type = SettingUpdateTypeRename;
  else
  {
    CLog::Log(LOGWARNING, "CSettingUpdate: missing or unknown update type definition");
    return false;
  }

  // A change carries no old id, so its text is not read and m_value stays as it was.
  if (m_type != SettingUpdateTypeRename)
    return true;

  // The old id must be the first child; an element or comment before it makes the rule invalid.
  const TiXmlNode* text = elem->FirstChild();
  if (text == nullptr || text->Type() != TiXmlNode::TINYXML_TEXT)
  {
    CLog::Log(LOGWARNING,
              "CSettingUpdate: missing or invalid setting id for rename update definition");
    return false;
  }
  m_value = text->ValueStr();
  return true;
}
