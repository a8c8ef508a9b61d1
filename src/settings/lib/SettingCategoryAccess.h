#pragma once

#include "settings/lib/SettingConditions.h"

// Leaf of a category's access: an empty value grants access, otherwise the
// named condition is asked with the value "true".
class CSettingCategoryAccessCondition : public CSettingConditionItem
{
public:
  explicit CSettingCategoryAccessCondition(CSettingsManager* settingsManager = nullptr)
      : CSettingConditionItem(settingsManager)
  {}
  ~CSettingCategoryAccessCondition() override = default;

  bool Check() const override;
};

// Without entries access is granted.
class CSettingCategoryAccessConditionCombination : public CSettingConditionCombination
{
public:
  explicit CSettingCategoryAccessConditionCombination(CSettingsManager* settingsManager = nullptr)
      : CSettingConditionCombination(settingsManager)
  {}
  ~CSettingCategoryAccessConditionCombination() override = default;

  bool Check() const override;

  CBooleanLogicOperationPtr NewOperation() override;
  CBooleanLogicValuePtr NewValue() override;
};

class CSettingCategoryAccess : public CSettingCondition
{
public:
  explicit CSettingCategoryAccess(CSettingsManager* settingsManager = nullptr);
  ~CSettingCategoryAccess() override = default;
};
