#pragma once

#include "settings/lib/Setting.h"

#include <memory>
#include <string>
#include <vector>

// Element settings are shared between the values, the defaults and copies
// handed out, and never changed after they were built.
using SettingPtr = std::shared_ptr<CSetting>;
using SettingList = std::vector<SettingPtr>;

// An ordered list of elements of one type (boolean, integer, number or
// string), each a full setting cloned from the element definition; stored as
// one text with the elements joined by the delimiter.
class CSettingList : public CSetting
{
public:
  // The list owns the definition (may be null).
  CSettingList(const std::string& id, CSetting* settingDefinition,
               CSettingsManager* settingsManager = nullptr);
  CSettingList(const std::string& id, CSetting* settingDefinition, int label,
               CSettingsManager* settingsManager = nullptr);
  CSettingList(const std::string& id, const CSettingList& setting);
  ~CSettingList() override;

  CSetting* Clone(const std::string& id) const override;
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  SettingType GetType() const override { return SettingTypeList; }
  bool FromString(const std::string& value) override;
  std::string ToString() const override;
  bool Equals(const std::string& value) const override;
  bool CheckValidity(const std::string& value) const override;
  void Reset() override;

  const CSetting* GetDefinition() const { return m_definition; }
  CSetting* GetDefinition() { return m_definition; }
  SettingType GetElementType() const;
  std::string GetDelimiter() const;
  int GetMinimumItems() const;
  void SetMinimumItems(int minimumItems) { m_minimumItems = minimumItems; }
  int GetMaximumItems() const;
  void SetMaximumItems(int maximumItems) { m_maximumItems = maximumItems; }

  SettingList GetValue() const;
  bool SetValue(const SettingList& values);
  SettingList GetDefault() const;
  void SetDefault(const SettingList& values);

private:
  bool fromString(const std::string& strValue, SettingList& values) const;
  bool fromValues(const std::vector<std::string>& strValues, SettingList& values) const;
  static std::string toString(const SettingList& values, const std::string& delimiter);

  SettingList m_values;
  SettingList m_defaults;
  CSetting* m_definition = nullptr;
  std::string m_delimiter = "|";
  int m_minimumItems = 0;
  int m_maximumItems = -1;
};
