#pragma once

#include "settings/SkinSettings.h"

#include <mutex>
#include <string>
#include <vector>

// One skin's numbered settings, kept as the records "<skin id>.<name>" of
// the "skinsettings" section of the application's settings file and saved
// with it. Numbers are handed out per kind in the order names are first
// asked for and hold for the process. The records stay in the section, so
// this store is never given to CSkinSettings::MigrateSettings. Any thread.
class CSkinSettingsStore : public ISkinSettingsStore
{
public:
  // The store of that skin, one per id for the process.
  static SkinSettingsStorePtr ForSkin(const std::string& id);

  CSkinSettingsStore(std::string id, CSkinSettings& records);

  std::string ID() const override { return m_id; }
  int TranslateString(const std::string& name) override;
  int TranslateBool(const std::string& name) override;
  std::string GetString(int setting) const override;
  bool GetBool(int setting) const override;
  void SetString(int setting, const std::string& value) override;
  void SetBool(int setting, bool value) override;
  // Saves the application's settings file.
  void SaveSettings() override;

private:
  static int Translate(std::vector<std::string>& names, const std::string& name);
  // "<id>.<name>" of the number; "" for an unknown one.
  std::string RecordName(const std::vector<std::string>& names, int setting) const;

  const std::string m_id;
  CSkinSettings& m_records;
  mutable std::mutex m_lock;
  std::vector<std::string> m_strings;
  std::vector<std::string> m_bools;
};
