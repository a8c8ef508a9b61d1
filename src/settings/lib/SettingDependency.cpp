/*
 * Reads and evaluates the conditions under which one setting depends on others. A dependency has a
 * type and a tree of and/or nodes, whose leaves compare a setting's value or ask the manager for a
 * named condition. The tree comes from XML through Deserialize, or from code through And or Or
 * followed by Add. On both ways each node gathers the ids of the settings below it, so that
 * GetSettings can answer from the root without walking the tree.
 */
#include "settings/lib/SettingDependency.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingsManager.h"

#include <tinyxml.h>

// Leaves the target at none, so Check returns false until Deserialize has chosen one.
CSettingDependencyCondition::CSettingDependencyCondition(CSettingsManager* settingsManager)
    : CSettingConditionItem(settingsManager)
{}

CSettingDependencyCondition::CSettingDependencyCondition(const std::string& setting,
                                                         const std::string& value, bool negated,
                                                         CSettingsManager* settingsManager)
    : CSettingConditionItem(settingsManager), m_target(SettingDependencyTargetSetting)
{
  // The id is stored as the name too, because Check refuses a leaf with an empty name whatever its
  // target is.
  m_name = setting;
  m_setting = setting;
  m_value = value;
  m_negated = negated;
}

CSettingDependencyCondition::CSettingDependencyCondition(const std::string& property,
                                                         const std::string& value,
                                                         const std::string& setting, bool negated,
                                                         CSettingsManager* settingsManager)
    : CSettingConditionItem(settingsManager), m_target(SettingDependencyTargetProperty)
{
  m_name = property;
  // May be empty here: Check then passes a null setting to the named condition.
  m_setting = setting;
  m_value = value;
  m_negated = negated;
}

bool CSettingDependencyCondition::Deserialize(const TiXmlNode* node)
{
  if (!CSettingConditionItem::Deserialize(node))
    return false;

  const TiXmlElement* elem = node->ToElement();

  // Without the attribute "on" a leaf tests a setting.
  m_target = SettingDependencyTargetSetting;
  if (const char* target = elem->Attribute("on"))
  {
    if (TextUtils::EqualsNoCase(target, "property"))
      m_target = SettingDependencyTargetProperty;
    else if (!TextUtils::EqualsNoCase(target, "setting"))
    {
      CLog::Log(LOGWARNING, "CSettingDependencyCondition: unknown target \"%s\"", target);
      return false;
    }
  }

  // A property is looked up by name, so the name is required, while the setting is optional. For a
  // setting target it is the other way round.
  if (m_target == SettingDependencyTargetProperty && m_name.empty())
  {
    CLog::Log(LOGWARNING, "CSettingDependencyCondition: missing name for dependency");
    return false;
  }
  if (m_target == SettingDependencyTargetSetting)
  {
    if (m_setting.empty())
    {
      CLog::Log(LOGWARNING, "CSettingDependencyCondition: missing setting for dependency");
      return false;
    }
    // Replaces a name read by the base class, so both ways of creating a setting leaf give the
    // same fields.
    m_name = m_setting;
  }

  m_operator = SettingDependencyOperatorEquals;
  const char* op = elem->Attribute("operator");
  if (op == nullptr)
    return true;

  // The operator word, optionally preceded by "!" for a negation.
  const std::string text = op;
  // Length of the operator word that was recognised; it stays 0 for an unknown word, which the
  // length test below then rejects.
  size_t stem = 0;
  if (TextUtils::EndsWithNoCase(text, "is"))
    stem = 2;
  else if (TextUtils::EndsWithNoCase(text, "contains"))
  {
    m_operator = SettingDependencyOperatorContains;
    stem = 8;
  }

  // At most one character may precede the word, and it must be "!". "!contains" has 9 characters,
  // 8 + 1, and passes as a negation; "this" ends with "is" but has 4, more than 2 + 1, and fails;
  // "equals" has stem 0 and fails as 6 > 1.
  if (text.size() > stem + 1 || (text.size() == stem + 1 && text[0] != '!'))
  {
    CLog::Log(LOGWARNING, "CSettingDependencyCondition: unknown operator \"%s\"", op);
    return false;
  }
  if (text.size() == stem + 1)
    m_negated = true;
  return true;
}

// A condition that cannot be evaluated is false even when it is negated, because those paths
// return before the negation is applied.
bool CSettingDependencyCondition::Check() const
{
  if (m_name.empty() || m_target == SettingDependencyTargetNone ||
      m_operator == SettingDependencyOperatorNone || m_settingsManager == nullptr)
    return false;

  const CSetting* setting = nullptr;
  if (!m_setting.empty())
  {
    setting = m_settingsManager->GetSetting(m_setting);
    if (setting == nullptr)
    {
      CLog::Log(LOGWARNING,
                "CSettingDependencyCondition: unable to check condition on unknown setting \"%s\"",
                m_setting.c_str());
      return false;
    }
  }

  bool result = false;
  if (m_target == SettingDependencyTargetSetting)
  {
    if (setting == nullptr)
      return false;
    // "contains" is a plain, case-sensitive text search in the setting's string form, so the value
    // "1" is also found in "10".
    if (m_operator == SettingDependencyOperatorEquals)
      result = setting->Equals(m_value);
    else
      result = setting->ToString().find(m_value) != std::string::npos;
  }
  else
    result = m_settingsManager->GetConditions().Check(m_name, m_value, setting);

  // Flips the result for a negated leaf: true with negation gives false, false with negation gives
  // true.
  return result != m_negated;
}

CSettingDependencyConditionCombination::CSettingDependencyConditionCombination(
    CSettingsManager* settingsManager, BooleanLogicOperation op)
    : CSettingConditionCombination(settingsManager)
{
  m_operation = op;
}

// The ids are collected even if the base class reports a failure; its result is returned
// unchanged.
bool CSettingDependencyConditionCombination::Deserialize(const TiXmlNode* node)
{
  // Leaves present before this call were already counted when they were added, so only the new
  // ones are visited.
  const size_t firstValue = m_values.size();
  const bool result = CSettingConditionCombination::Deserialize(node);

  for (const auto& operation : m_operations)
  {
    // The base class stores its children by their general type; the cast gets back to the node
    // that carries the ids.
    const auto* combination = dynamic_cast<const CSettingDependencyConditionCombination*>(
        operation.get());
    if (combination != nullptr)
      m_settings.insert(combination->m_settings.begin(), combination->m_settings.end());
  }
  for (size_t i = firstValue; i < m_values.size(); ++i)
  {
    const auto* condition = dynamic_cast<const CSettingDependencyCondition*>(m_values[i].get());
    if (condition != nullptr && !condition->GetSetting().empty())
      m_settings.insert(condition->GetSetting());
  }
  return result;
}

// Ignores null and returns the node itself, so calls can be chained.
CSettingDependencyConditionCombination&
CSettingDependencyConditionCombination::Add(const CSettingDependencyConditionPtr& condition)
{
  if (condition == nullptr)
    return *this;
  m_values.push_back(condition);
  if (!condition->GetSetting().empty())
    m_settings.insert(condition->GetSetting());
  return *this;
}

CSettingDependencyConditionCombination& CSettingDependencyConditionCombination::Add(
    const CSettingDependencyConditionCombinationPtr& operation)
{
  if (operation == nullptr)
    return *this;
  m_operations.push_back(operation);
  // The ids are copied at this moment. Fill a nested node before adding it: a condition added to
  // it later is evaluated, but its setting id does not reach this node.
  m_settings.insert(operation->m_settings.begin(), operation->m_settings.end());
  return *this;
}

// Together with NewValue this makes the reader build nodes of the types defined here. With other
// types the casts in Deserialize would fail and the ids would be missing.
CBooleanLogicOperationPtr CSettingDependencyConditionCombination::NewOperation()
{
  return std::make_shared<CSettingDependencyConditionCombination>(m_settingsManager);
}

CBooleanLogicValuePtr CSettingDependencyConditionCombination::NewValue()
{
  return std::make_shared<CSettingDependencyCondition>(m_settingsManager);
}

CSettingDependency::CSettingDependency(CSettingsManager* settingsManager)
    : CSettingDependency(SettingDependencyTypeNone, settingsManager)
{}

CSettingDependency::CSettingDependency(SettingDependencyType type,
                                       CSettingsManager* settingsManager)
    : CSettingCondition(settingsManager), m_type(type)
{
  // The root must be of this type from the start, since GetSettings reports an empty set for a
  // root of another type.
  m_operation = std::make_shared<CSettingDependencyConditionCombination>(settingsManager);
}

bool CSettingDependency::Deserialize(const TiXmlNode* node)
{
  if (node == nullptr)
    return false;
  const TiXmlElement* elem = node->ToElement();
  if (elem == nullptr)
    return false;

  const char* type = elem->Attribute("type");
  // Reset first, so a failed second read does not leave the former type in place.
  m_type = SettingDependencyTypeNone;
  if (type != nullptr)
  {
    if (TextUtils::EqualsNoCase(type, "enable"))
      m_type = SettingDependencyTypeEnable;
    else if (TextUtils::EqualsNoCase(type, "update"))
      m_type = SettingDependencyTypeUpdate;
    else if (TextUtils::EqualsNoCase(type, "visible"))
      m_type = SettingDependencyTypeVisible;
  }
  if (m_type == SettingDependencyTypeNone)
  {
    CLog::Log(LOGWARNING, "CSettingDependency: missing or unknown dependency type definition");
    return false;
  }

  return CSettingCondition::Deserialize(node);
}

std::set<std::string> CSettingDependency::GetSettings() const
{
  const auto* root = dynamic_cast<const CSettingDependencyConditionCombination*>(m_operation.get());
  if (root == nullptr)
    return {};
  return root->GetSettings();
}

// Creates a new and-node if the root is missing or of another type, which drops the expression
// held until then.
CSettingDependencyConditionCombinationPtr CSettingDependency::GetRoot()
{
  auto root = std::dynamic_pointer_cast<CSettingDependencyConditionCombination>(m_operation);
  if (root == nullptr)
  {
    root = std::make_shared<CSettingDependencyConditionCombination>(m_settingsManager);
    m_operation = root;
  }
  return root;
}

// Changes the operation of the existing root and keeps its conditions, so calling Or after And
// turns the same node into an or-node. Copies of the dependency share that root and see the
// change.
CSettingDependencyConditionCombinationPtr CSettingDependency::And()
{
  auto root = GetRoot();
  root->SetOperation(BooleanLogicOperationAnd);
  return root;
}

CSettingDependencyConditionCombinationPtr CSettingDependency::Or()
{
  auto root = GetRoot();
  root->SetOperation(BooleanLogicOperationOr);
  return root;
}
