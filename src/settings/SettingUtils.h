#pragma once

#include "settings/lib/SettingList.h"

#include <vector>

class CVariant;

// List settings as plain values.
class CSettingUtils
{
public:
  CSettingUtils() = delete;

  static std::vector<CVariant> GetList(const CSettingList* settingList);
  // False when a value does not fit the element type or the list refuses it.
  static bool SetList(CSettingList* settingList, const std::vector<CVariant>& value);

  // Elements of other types are skipped; a null list gives no values.
  static std::vector<CVariant> ListToValues(const CSettingList* setting, const SettingList& values);
  // Elements "<list id>.<position>" cloned from the list's element definition.
  static bool ValuesToList(const CSettingList* setting, const std::vector<CVariant>& values,
                           SettingList& newValues);
};
