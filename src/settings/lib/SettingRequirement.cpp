/*
 * Evaluates requirements: a tree of combinations whose leaves ask the manager's conditions whether
 * a value is defined.
 */
#include "settings/lib/SettingRequirement.h"

#include "settings/lib/SettingsManager.h"

bool CSettingRequirementCondition::Check() const
{
  // Without a manager the leaf fails, even when it is negated.
  if (m_settingsManager == nullptr)
    return false;

  const bool found = m_settingsManager->GetConditions().Check("IsDefined", m_value, nullptr);
  // A negated leaf whose value is undefined gives false != true, so it holds.
  return found != m_negated;
}

bool CSettingRequirementConditionCombination::Check() const
{
  if (m_operations.empty() && m_values.empty())
    return true;
  return CSettingConditionCombination::Check();
}

CBooleanLogicOperationPtr CSettingRequirementConditionCombination::NewOperation()
{
  return std::make_shared<CSettingRequirementConditionCombination>(m_settingsManager);
}

CBooleanLogicValuePtr CSettingRequirementConditionCombination::NewValue()
{
  return std::make_shared<CSettingRequirementCondition>(m_settingsManager);
}

CSettingRequirement::CSettingRequirement(CSettingsManager* settingsManager)
    : CSettingCondition(settingsManager)
{
  // The root has to be of this type, because its factories decide that nested nodes and leaves are
  // requirement ones too.
  m_operation = std::make_shared<CSettingRequirementConditionCombination>(settingsManager);
}
