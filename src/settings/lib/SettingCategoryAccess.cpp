#include "settings/lib/SettingCategoryAccess.h"

#include "settings/lib/SettingsManager.h"

bool CSettingCategoryAccessCondition::Check() const
{
  if (m_value.empty())
    return true;
  if (m_settingsManager == nullptr)
    return false;

  const bool granted = m_settingsManager->GetConditions().Check(m_value, "true", nullptr);
  return granted != m_negated;
}

bool CSettingCategoryAccessConditionCombination::Check() const
{
  if (m_operations.empty() && m_values.empty())
    return true;
  return CSettingConditionCombination::Check();
}

CBooleanLogicOperationPtr CSettingCategoryAccessConditionCombination::NewOperation()
{
  return std::make_shared<CSettingCategoryAccessConditionCombination>(m_settingsManager);
}

CBooleanLogicValuePtr CSettingCategoryAccessConditionCombination::NewValue()
{
  return std::make_shared<CSettingCategoryAccessCondition>(m_settingsManager);
}

CSettingCategoryAccess::CSettingCategoryAccess(CSettingsManager* settingsManager)
    : CSettingCondition(settingsManager)
{
  m_operation = std::make_shared<CSettingCategoryAccessConditionCombination>(settingsManager);
}
