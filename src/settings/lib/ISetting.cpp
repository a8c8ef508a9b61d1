/*
 * Reads what all settings nodes share and evaluates their requirement. Deserialize only loads the
 * condition; the stored result changes when CheckRequirements or SetRequirementsMet runs.
 */
#include "settings/lib/ISetting.h"

#include "core/XmlHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <tinyxml.h>

ISetting::ISetting(const std::string& id, CSettingsManager* settingsManager)
    : m_id(id), m_settingsManager(settingsManager), m_requirementCondition(settingsManager)
{}

bool ISetting::Deserialize(const TiXmlNode* node, bool /*update*/)
{
  if (node == nullptr || node->ToElement() == nullptr)
    return false;

  bool visible = true;
  // Read into a local, so m_visible changes only when the call reports success.
  if (XmlHelpers::GetBoolean(node, "visible", visible))
    m_visible = visible;

  // The results are ignored: a missing or rejected number keeps the previous one and does not fail
  // the node.
  DeserializeIdentification(node, "label", m_label);
  DeserializeIdentification(node, "help", m_help);

  const TiXmlElement* requirement = node->FirstChildElement("requirement");
  if (requirement == nullptr)
    return true;
  return m_requirementCondition.Deserialize(requirement);
}

void ISetting::CheckRequirements()
{
  m_meetsRequirements = m_requirementCondition.Check();
}

bool ISetting::DeserializeIdentification(const TiXmlNode* node, const char* attribute, int& value)
{
  const TiXmlElement* elem = node != nullptr ? node->ToElement() : nullptr;
  if (elem == nullptr)
    return false;
  const char* text = elem->Attribute(attribute);
  if (text == nullptr)
    return false;

  // strtol sets errno on overflow but never resets it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || parsed <= 0 || parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}
