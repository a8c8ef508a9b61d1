#include "settings/lib/SettingAddon.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "settings/lib/SettingAddonServices.h"
#include "settings/lib/SettingControl.h"

#include <tinyxml.h>

CSettingAddon::CSettingAddon(const std::string& id, CSettingsManager* settingsManager)
    : CSettingString(id, settingsManager)
{}

CSettingAddon::CSettingAddon(const std::string& id, const CSettingAddon& setting)
    : CSettingString(id, setting)
{
  const int addonType = setting.GetAddonType();
  CExclusiveLock lock(m_critical);
  m_addonType = addonType;
}

CSetting* CSettingAddon::Clone(const std::string& id) const
{
  return new CSettingAddon(id, *this);
}

bool CSettingAddon::Deserialize(const TiXmlNode* node, bool update)
{
  // As for paths: the string part locks by itself.
  if (!CSettingString::Deserialize(node, update))
    return false;

  const ISettingControl* control = GetControl();
  if (control != nullptr && (!TextUtils::EqualsNoCase(control->GetType(), "button") ||
                             !TextUtils::EqualsNoCase(control->GetFormat(), "addon")))
  {
    CLog::Log(LOGERROR, "CSettingAddon: invalid <control> of \"%s\"", m_id.c_str());
    return false;
  }

  std::string typeText;
  bool typeRead = false;
  int addonType = 0;
  if (const TiXmlElement* constraints = node->FirstChildElement("constraints"))
  {
    const TiXmlElement* typeNode = constraints->FirstChildElement("addontype");
    const TiXmlNode* text = typeNode != nullptr ? typeNode->FirstChild() : nullptr;
    if (text != nullptr && text->Type() == TiXmlNode::TINYXML_TEXT && *text->Value() != '\0')
    {
      typeText = text->Value();
      typeRead = true;
      addonType = TranslateAddonType(typeText);
    }
  }

  // Without the add-on system no type text can be checked: the setting is
  // kept with an unknown type rather than dropped from the definitions.
  const bool canTranslate = GetServices<SettingAddonServices>()->translateAddonType.IsFilled();
  if (addonType == 0 && !update && (canTranslate || !typeRead))
  {
    CLog::Log(LOGERROR, "CSettingAddon: error reading the addontype value \"%s\" of \"%s\"",
              typeText.c_str(), m_id.c_str());
    return false;
  }

  if (typeRead)
  {
    CExclusiveLock lock(m_critical);
    m_addonType = addonType;
  }
  return true;
}

int CSettingAddon::GetAddonType() const
{
  CScopedSharedLock lock(m_critical);
  return m_addonType;
}

void CSettingAddon::SetAddonType(int addonType)
{
  CExclusiveLock lock(m_critical);
  m_addonType = addonType;
}

int CSettingAddon::TranslateAddonType(const std::string& extensionPoint)
{
  return GetServices<SettingAddonServices>()->translateAddonType(extensionPoint);
}
