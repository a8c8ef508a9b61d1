#include "settings/lib/SettingControl.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/XmlHelpers.h"

#include <cstdlib>
#include <initializer_list>

#include <tinyxml.h>

namespace
{

bool IsOneOf(const std::string& format, std::initializer_list<const char*> formats)
{
  for (const char* candidate : formats)
  {
    if (TextUtils::EqualsNoCase(format, candidate))
      return true;
  }
  return false;
}

std::string Lowered(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// "true" or "false" ignoring case; false for any other text.
bool ParseBoolAttribute(const char* text, bool& value)
{
  if (TextUtils::EqualsNoCase(text, "true"))
  {
    value = true;
    return true;
  }
  if (TextUtils::EqualsNoCase(text, "false"))
  {
    value = false;
    return true;
  }
  return false;
}

// The boolean children leave the field alone when the element or its text is
// missing, and read any unknown word as true.
void ReadBoolean(const TiXmlNode* node, const char* tag, bool& value)
{
  XmlHelpers::GetBoolean(node, tag, value);
}

} // namespace

bool ISettingControl::Deserialize(const TiXmlNode* node, bool /*update*/)
{
  if (node == nullptr)
    return false;
  const TiXmlElement* element = node->ToElement();
  if (element == nullptr)
    return false;

  const char* format = element->Attribute("format");
  if (!SetFormat(format != nullptr ? format : ""))
  {
    CLog::Log(LOGERROR, "ISettingControl: error reading \"format\" attribute of <control>");
    return false;
  }

  const char* delayed = element->Attribute("delayed");
  if (delayed != nullptr && !ParseBoolAttribute(delayed, m_delayed))
  {
    CLog::Log(LOGERROR, "ISettingControl: error reading \"delayed\" attribute of <control>");
    return false;
  }

  return true;
}

bool CSettingControlCheckmark::SetFormat(const std::string& format)
{
  return format.empty() || TextUtils::EqualsNoCase(format, "boolean");
}

bool CSettingControlFormattedRange::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISettingControl::Deserialize(node, update))
    return false;
  if (m_format != "string")
    return true;

  XmlHelpers::GetInt(node, "formatlabel", m_formatLabel);

  // The label of the minimum sits in the constraints of the enclosing setting.
  const TiXmlNode* settingNode = node->Parent();
  const TiXmlElement* constraints = settingNode != nullptr
                                        ? settingNode->FirstChildElement("constraints")
                                        : nullptr;
  const TiXmlElement* minimum = constraints != nullptr ? constraints->FirstChildElement("minimum")
                                                       : nullptr;
  int minimumLabel = -1;
  if (minimum != nullptr && minimum->QueryIntAttribute("label", &minimumLabel) == TIXML_SUCCESS)
    m_minimumLabel = minimumLabel;

  if (m_minimumLabel < 0)
  {
    std::string formatString;
    if (XmlHelpers::GetString(node, "format", formatString) && !formatString.empty())
      m_formatString = formatString;
  }
  return true;
}

bool CSettingControlSpinner::SetFormat(const std::string& format)
{
  if (!IsOneOf(format, {"string", "integer", "number"}))
    return false;
  m_format = Lowered(format);
  return true;
}

bool CSettingControlEdit::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISettingControl::Deserialize(node, update))
    return false;

  ReadBoolean(node, "hidden", m_hidden);
  ReadBoolean(node, "verifynew", m_verifyNewValue);
  XmlHelpers::GetInt(node, "heading", m_heading);
  return true;
}

bool CSettingControlEdit::SetFormat(const std::string& format)
{
  if (!IsOneOf(format, {"string", "integer", "number", "ip", "md5"}))
    return false;
  m_format = Lowered(format);
  return true;
}

bool CSettingControlButton::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISettingControl::Deserialize(node, update))
    return false;

  XmlHelpers::GetInt(node, "heading", m_heading);
  ReadBoolean(node, "hidevalue", m_hideValue);

  if (m_format != "addon")
    return true;

  std::string show;
  if (!XmlHelpers::GetString(node, "show", show) || show.empty())
    return true;

  if (TextUtils::EqualsNoCase(show, "all"))
  {
    m_showInstalledAddons = true;
    m_showInstallableAddons = true;
  }
  else if (TextUtils::EqualsNoCase(show, "installed"))
  {
    m_showInstalledAddons = true;
    m_showInstallableAddons = false;
  }
  else if (TextUtils::EqualsNoCase(show, "installable"))
  {
    m_showInstalledAddons = false;
    m_showInstallableAddons = true;
  }
  else
    CLog::Log(LOGWARNING, "CSettingControlButton: invalid <show>");

  const TiXmlElement* showElement = node->FirstChildElement("show");
  const char* details = showElement->Attribute("details");
  if (details != nullptr && !ParseBoolAttribute(details, m_showAddonDetails))
    CLog::Log(LOGWARNING, "CSettingControlButton: error reading \"details\" attribute of <show>");

  if (!m_showInstallableAddons)
  {
    const char* more = showElement->Attribute("more");
    if (more != nullptr && !ParseBoolAttribute(more, m_showMoreAddons))
      CLog::Log(LOGWARNING, "CSettingControlButton: error reading \"more\" attribute of <show>");
  }
  return true;
}

bool CSettingControlButton::SetFormat(const std::string& format)
{
  if (!IsOneOf(format, {"path", "addon", "action", "infolabel"}))
    return false;
  m_format = Lowered(format);
  return true;
}

bool CSettingControlList::Deserialize(const TiXmlNode* node, bool update)
{
  if (!CSettingControlFormattedRange::Deserialize(node, update))
    return false;

  XmlHelpers::GetInt(node, "heading", m_heading);
  ReadBoolean(node, "multiselect", m_multiselect);
  ReadBoolean(node, "hidevalue", m_hideValue);
  return true;
}

bool CSettingControlList::SetFormat(const std::string& format)
{
  if (!IsOneOf(format, {"string", "integer"}))
    return false;
  m_format = Lowered(format);
  return true;
}

bool CSettingControlSlider::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISettingControl::Deserialize(node, update))
    return false;

  XmlHelpers::GetInt(node, "heading", m_heading);
  ReadBoolean(node, "popup", m_popup);
  XmlHelpers::GetInt(node, "formatlabel", m_formatLabel);
  if (m_formatLabel < 0)
  {
    std::string formatString;
    if (XmlHelpers::GetString(node, "format", formatString) && !formatString.empty())
      m_formatString = formatString;
  }
  return true;
}

bool CSettingControlSlider::SetFormat(const std::string& format)
{
  if (TextUtils::EqualsNoCase(format, "percentage"))
    m_formatString = "%i %%";
  else if (TextUtils::EqualsNoCase(format, "integer"))
    m_formatString = "%d";
  else if (TextUtils::EqualsNoCase(format, "number"))
    m_formatString = "%.1f";
  else
    return false;

  m_format = Lowered(format);
  return true;
}

bool CSettingControlRange::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISettingControl::Deserialize(node, update))
    return false;

  const TiXmlElement* formatLabel = node->FirstChildElement("formatlabel");
  if (formatLabel == nullptr)
    return true;

  XmlHelpers::GetInt(node, "formatlabel", m_formatLabel);
  if (m_formatLabel < 0)
    return false;

  const char* value = formatLabel->Attribute("value");
  if (value == nullptr)
    return true;

  if (TextUtils::IsInteger(value))
  {
    // Automatic base, as the stored definitions always had it: "010" is 8.
    m_valueFormatLabel = static_cast<int>(std::strtol(value, nullptr, 0));
    return true;
  }

  m_valueFormat = value;
  if (!m_valueFormat.empty())
    m_valueFormatLabel = -1;
  return true;
}

bool CSettingControlRange::SetFormat(const std::string& format)
{
  if (TextUtils::EqualsNoCase(format, "percentage"))
    m_valueFormat = "%i %%";
  else if (TextUtils::EqualsNoCase(format, "integer"))
    m_valueFormat = "%d";
  else if (TextUtils::EqualsNoCase(format, "number"))
    m_valueFormat = "%.1f";
  else if (TextUtils::EqualsNoCase(format, "date") || TextUtils::EqualsNoCase(format, "time"))
    m_valueFormat.clear();
  else
    return false;

  m_format = Lowered(format);
  return true;
}

bool CSettingControlTitle::Deserialize(const TiXmlNode* node, bool update)
{
  if (!ISettingControl::Deserialize(node, update))
    return false;

  std::string separatorPosition;
  if (XmlHelpers::GetString(node, "separatorposition", separatorPosition))
  {
    if (TextUtils::EqualsNoCase(separatorPosition, "top") ||
        TextUtils::EqualsNoCase(separatorPosition, "bottom"))
      m_separatorBelowLabel = TextUtils::EqualsNoCase(separatorPosition, "bottom");
    else
      CLog::Log(LOGWARNING, "CSettingControlTitle: error reading \"value\" attribute of <%s>",
                "separatorposition");
  }

  ReadBoolean(node, "hideseparator", m_separatorHidden);
  return true;
}
