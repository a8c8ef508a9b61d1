#pragma once

#include <string>

class TiXmlNode;

enum SettingUpdateType
{
  SettingUpdateTypeNone = 0,
  SettingUpdateTypeRename = 1,
  SettingUpdateTypeChange = 2
};

// How a stored value is migrated to a redefined setting.
class CSettingUpdate
{
public:
  CSettingUpdate() = default;
  virtual ~CSettingUpdate() = default;

  // Ordered by type, then by value byte for byte.
  bool operator<(const CSettingUpdate& rhs) const;

  // Attribute "type" ("rename" with the old id as text, or "change").
  virtual bool Deserialize(const TiXmlNode* node);

  SettingUpdateType GetType() const { return m_type; }
  // For a rename: the id of the old setting.
  const std::string& GetValue() const { return m_value; }

private:
  SettingUpdateType m_type = SettingUpdateTypeNone;
  std::string m_value;
};
