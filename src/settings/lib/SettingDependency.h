#pragma once

#include "settings/lib/SettingConditions.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

enum SettingDependencyType
{
  SettingDependencyTypeNone = 0,
  SettingDependencyTypeEnable = 1,
  SettingDependencyTypeUpdate = 2,
  SettingDependencyTypeVisible = 3
};

enum SettingDependencyOperator
{
  SettingDependencyOperatorNone = 0,
  SettingDependencyOperatorEquals = 1, // "is"
  SettingDependencyOperatorContains = 2 // "contains"
};

enum SettingDependencyTarget
{
  SettingDependencyTargetNone = 0,
  SettingDependencyTargetSetting = 1,
  SettingDependencyTargetProperty = 2
};

// Leaf of a dependency: tests another setting's value, or a named condition.
class CSettingDependencyCondition : public CSettingConditionItem
{
public:
  // Target none, operator "is"; for the expression reader.
  explicit CSettingDependencyCondition(CSettingsManager* settingsManager = nullptr);
  // Target setting: the value of setting `setting` is `value`.
  CSettingDependencyCondition(const std::string& setting, const std::string& value, bool negated,
                              CSettingsManager* settingsManager);
  // Target property: the named condition `property` holds for (value, setting).
  CSettingDependencyCondition(const std::string& property, const std::string& value,
                              const std::string& setting, bool negated,
                              CSettingsManager* settingsManager);
  ~CSettingDependencyCondition() override = default;

  // Adds the attributes "on" and "operator" to the leaf.
  bool Deserialize(const TiXmlNode* node) override;
  bool Check() const override;

  SettingDependencyTarget GetTarget() const { return m_target; }
  SettingDependencyOperator GetOperator() const { return m_operator; }

private:
  SettingDependencyTarget m_target = SettingDependencyTargetNone;
  SettingDependencyOperator m_operator = SettingDependencyOperatorEquals;
};

using CSettingDependencyConditionPtr = std::shared_ptr<CSettingDependencyCondition>;

class CSettingDependencyConditionCombination;
using CSettingDependencyConditionCombinationPtr =
    std::shared_ptr<CSettingDependencyConditionCombination>;

// Also collects the ids of every setting referred to below it.
class CSettingDependencyConditionCombination : public CSettingConditionCombination
{
public:
  explicit CSettingDependencyConditionCombination(
      CSettingsManager* settingsManager = nullptr,
      BooleanLogicOperation op = BooleanLogicOperationAnd);
  ~CSettingDependencyConditionCombination() override = default;

  bool Deserialize(const TiXmlNode* node) override;

  const std::set<std::string>& GetSettings() const { return m_settings; }

  CSettingDependencyConditionCombination& Add(const CSettingDependencyConditionPtr& condition);
  CSettingDependencyConditionCombination&
  Add(const CSettingDependencyConditionCombinationPtr& operation);

  CBooleanLogicOperationPtr NewOperation() override;
  CBooleanLogicValuePtr NewValue() override;

private:
  std::set<std::string> m_settings;
};

// Copies share their expression tree, which is not changed after reading.
class CSettingDependency : public CSettingCondition
{
public:
  explicit CSettingDependency(CSettingsManager* settingsManager = nullptr);
  CSettingDependency(SettingDependencyType type, CSettingsManager* settingsManager = nullptr);
  ~CSettingDependency() override = default;

  // Needs the attribute "type": "enable", "update" or "visible".
  bool Deserialize(const TiXmlNode* node) override;

  SettingDependencyType GetType() const { return m_type; }
  // Ids of every setting the expression refers to.
  std::set<std::string> GetSettings() const;

  // Make the root an and- or or-node and hand it out for building in code.
  CSettingDependencyConditionCombinationPtr And();
  CSettingDependencyConditionCombinationPtr Or();

private:
  CSettingDependencyConditionCombinationPtr GetRoot();

  SettingDependencyType m_type = SettingDependencyTypeNone;
};

using SettingDependencies = std::list<CSettingDependency>;
// Per dependent setting id, the dependencies of that setting on another one.
using SettingDependencyMap = std::map<std::string, SettingDependencies>;
