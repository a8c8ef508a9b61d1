#pragma once

#include "settings/lib/SettingConditions.h"

#include <map>
#include <set>
#include <string>

// The names the settings definitions may use for facts about the running
// application: plain defines and named checks.
class CApplicationSettingConditions
{
public:
  CApplicationSettingConditions() = delete;

  // Fills both collections once; later calls change nothing.
  // "isstandalone" and "has_ae_quality_levels" are decided here, from the
  // ApplicationSettingConditionsServices installed then.
  static void Initialize();

  static const std::set<std::string>& GetSimpleConditions();
  static const std::map<std::string, ConditionCheckFunction>& GetComplexConditions();

private:
  static std::set<std::string> m_simpleConditions;
  static std::map<std::string, ConditionCheckFunction> m_complexConditions;
};
