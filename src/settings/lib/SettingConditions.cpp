#include "settings/lib/SettingConditions.h"

#include "core/TextUtils.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingsManager.h"

#include <tinyxml.h>

namespace
{

bool CheckEntry(const IXmlDeserializable* entry, bool& result)
{
  const auto* condition = dynamic_cast<const ISettingCondition*>(entry);
  if (condition == nullptr)
    return false;
  result = condition->Check();
  return true;
}

} // namespace

bool CSettingConditionItem::Deserialize(const TiXmlNode* node)
{
  if (!CBooleanLogicValue::Deserialize(node))
    return false;

  const TiXmlElement* elem = node->ToElement();
  if (const char* name = elem->Attribute("name"))
    m_name = name;
  if (const char* setting = elem->Attribute("setting"))
    m_setting = setting;
  return true;
}

bool CSettingConditionItem::Check() const
{
  if (m_settingsManager == nullptr)
    return false;

  const CSetting* setting = m_setting.empty() ? nullptr : m_settingsManager->GetSetting(m_setting);
  const bool result = m_settingsManager->GetConditions().Check(m_name, m_value, setting);
  return result != m_negated;
}

bool CSettingConditionCombination::Check() const
{
  const bool isAnd = m_operation == BooleanLogicOperationAnd;
  bool result = false;
  for (const auto& operation : m_operations)
  {
    bool entry = false;
    if (!CheckEntry(operation.get(), entry))
      continue;
    if (entry)
      result = true;
    else if (isAnd)
      return false;
  }
  for (const auto& value : m_values)
  {
    bool entry = false;
    if (!CheckEntry(value.get(), entry))
      continue;
    if (entry)
      result = true;
    else if (isAnd)
      return false;
  }
  return result;
}

CBooleanLogicOperationPtr CSettingConditionCombination::NewOperation()
{
  return std::make_shared<CSettingConditionCombination>(m_settingsManager);
}

CBooleanLogicValuePtr CSettingConditionCombination::NewValue()
{
  return std::make_shared<CSettingConditionItem>(m_settingsManager);
}

CSettingCondition::CSettingCondition(CSettingsManager* settingsManager)
    : ISettingCondition(settingsManager)
{
  m_operation = std::make_shared<CSettingConditionCombination>(settingsManager);
}

bool CSettingCondition::Check() const
{
  bool result = false;
  if (!CheckEntry(m_operation.get(), result))
    return false;
  return result;
}

void CSettingConditionsManager::AddCondition(std::string condition)
{
  if (condition.empty())
    return;
  TextUtils::ToLower(condition);
  m_defines.insert(condition);
}

void CSettingConditionsManager::AddCondition(std::string identifier,
                                             ConditionCheckFunction condition, void* data)
{
  if (identifier.empty() || condition == nullptr)
    return;
  TextUtils::ToLower(identifier);
  m_conditions.emplace(identifier, std::make_pair(condition, data));
}

bool CSettingConditionsManager::Check(std::string condition, const std::string& value,
                                      const CSetting* setting) const
{
  if (condition.empty())
    return false;

  TextUtils::ToLower(condition);
  if (condition == "isdefined")
  {
    std::string define = value;
    TextUtils::ToLower(define);
    return m_defines.find(define) != m_defines.end();
  }

  const auto it = m_conditions.find(condition);
  if (it == m_conditions.end())
    return false;
  return it->second.first(condition, value, setting, it->second.second);
}
