#pragma once

#include "settings/lib/BooleanLogic.h"

#include <map>
#include <set>
#include <string>
#include <utility>

class CSetting;
class CSettingsManager;

// A named condition: (lower-case identifier, value, setting or null, user data).
using ConditionCheckFunction = bool (*)(const std::string& condition, const std::string& value,
                                        const CSetting* setting, void* data);

class ISettingCondition
{
public:
  explicit ISettingCondition(CSettingsManager* settingsManager) : m_settingsManager(settingsManager)
  {}
  virtual ~ISettingCondition() = default;

  virtual bool Check() const = 0;

  CSettingsManager* GetSettingsManager() const { return m_settingsManager; }

protected:
  CSettingsManager* m_settingsManager;
};

// Leaf "condition": checks the named condition through the manager.
class CSettingConditionItem : public CBooleanLogicValue, public ISettingCondition
{
public:
  explicit CSettingConditionItem(CSettingsManager* settingsManager = nullptr)
      : ISettingCondition(settingsManager)
  {}
  ~CSettingConditionItem() override = default;

  // The leaf, then the attributes "name" and "setting" when present.
  bool Deserialize(const TiXmlNode* node) override;
  const char* GetTag() const override { return "condition"; }
  bool Check() const override;

  const std::string& GetName() const { return m_name; }
  const std::string& GetSetting() const { return m_setting; }

protected:
  std::string m_name;
  std::string m_setting;
};

class CSettingConditionCombination : public CBooleanLogicOperation, public ISettingCondition
{
public:
  explicit CSettingConditionCombination(CSettingsManager* settingsManager = nullptr)
      : ISettingCondition(settingsManager)
  {}
  ~CSettingConditionCombination() override = default;

  // Nested nodes first, then leaves; an empty node is false.
  bool Check() const override;

  CBooleanLogicOperationPtr NewOperation() override;
  CBooleanLogicValuePtr NewValue() override;
};

class CSettingCondition : public CBooleanLogic, public ISettingCondition
{
public:
  // The root is created at once: an and-combination.
  explicit CSettingCondition(CSettingsManager* settingsManager = nullptr);
  ~CSettingCondition() override = default;

  bool Check() const override;
};

// The registry of named conditions and plain defines of one settings tree.
// It has no lock: it is filled during start-up and only read afterwards.
class CSettingConditionsManager
{
public:
  CSettingConditionsManager() = default;
  virtual ~CSettingConditionsManager() = default;
  CSettingConditionsManager(const CSettingConditionsManager&) = delete;
  CSettingConditionsManager& operator=(const CSettingConditionsManager&) = delete;

  // A define, tested through the condition "isdefined".
  void AddCondition(std::string condition);
  // The first registration of an identifier stays.
  void AddCondition(std::string identifier, ConditionCheckFunction condition, void* data = nullptr);

  bool Check(std::string condition, const std::string& value = "",
             const CSetting* setting = nullptr) const;

private:
  std::map<std::string, std::pair<ConditionCheckFunction, void*>> m_conditions;
  std::set<std::string> m_defines;
};
