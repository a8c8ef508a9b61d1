/*
 * Declares the requirement variant of the condition tree. CSettingRequirement installs a
 * combination as its root, the combination creates further combinations and leaves of this family,
 * and each leaf answers through the settings manager passed down to it.
 */
#pragma once

#include "settings/lib/SettingConditions.h"

// Leaf of a requirement: whether its value is a registered define.
class CSettingRequirementCondition : public CSettingConditionItem
{
public:
  explicit CSettingRequirementCondition(CSettingsManager* settingsManager = nullptr)
      : CSettingConditionItem(settingsManager)
  {}
  ~CSettingRequirementCondition() override = default;

  bool Check() const override;
};

// Without entries a requirement holds.
class CSettingRequirementConditionCombination : public CSettingConditionCombination
{
public:
  explicit CSettingRequirementConditionCombination(CSettingsManager* settingsManager = nullptr)
      : CSettingConditionCombination(settingsManager)
  {}
  ~CSettingRequirementConditionCombination() override = default;

  bool Check() const override;

  // Both factories hand on this node's manager; a leaf created without one could not look up its
  // value.
  CBooleanLogicOperationPtr NewOperation() override;
  CBooleanLogicValuePtr NewValue() override;
};

class CSettingRequirement : public CSettingCondition
{
public:
  explicit CSettingRequirement(CSettingsManager* settingsManager = nullptr);
  ~CSettingRequirement() override = default;
};
