#pragma once

#include "settings/lib/Setting.h"

#include <string>
#include <vector>

// A string setting holding a folder path, with the constraints of the folder
// browser that picks it.
class CSettingPath : public CSettingString
{
public:
  CSettingPath(const std::string& id, CSettingsManager* settingsManager = nullptr);
  CSettingPath(const std::string& id, const CSettingPath& setting);
  ~CSettingPath() override = default;

  CSetting* Clone(const std::string& id) const override;
  // Also insists on a "button" control of format "path" and reads
  // <constraints> <writable> and <sources>.
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  // The placeholders "select folder" and "select writable folder" of the
  // browse button are stored as the empty value.
  bool SetValue(const std::string& value) override;

  bool Writable() const;
  void SetWritable(bool writable);
  std::vector<std::string> GetSources() const;
  void SetSources(const std::vector<std::string>& sources);

private:
  bool m_writable = true;
  std::vector<std::string> m_sources;
};
