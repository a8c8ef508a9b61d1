#pragma once

#include "core/CriticalSection.h"
#include "settings/lib/ISubSettings.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class TiXmlElement;
class TiXmlNode;

// The skin add-on's numbered settings, as far as the skin settings use them;
// the program's store is CSkinSettingsStore.
class ISkinSettingsStore
{
public:
  virtual ~ISkinSettingsStore() = default;

  // The skin add-on's id.
  virtual std::string ID() const = 0;
  // The number of the setting of that name (ignoring case), created when the
  // skin has none; below 0 when none could be made.
  virtual int TranslateString(const std::string& name) = 0;
  virtual int TranslateBool(const std::string& name) = 0;
  virtual std::string GetString(int setting) const = 0;
  virtual bool GetBool(int setting) const = 0;
  // An unknown number logs and changes nothing.
  virtual void SetString(int setting, const std::string& value) = 0;
  virtual void SetBool(int setting, bool value) = 0;
  // Writes the skin's own settings.
  virtual void SaveSettings() = 0;
};

using SkinSettingsStorePtr = std::shared_ptr<ISkinSettingsStore>;

// One record of the "skinsettings" section: a string or a boolean value under
// a name that begins with the id of the skin it belongs to.
class CSkinSettingRecord
{
public:
  virtual ~CSkinSettingRecord() = default;

  virtual std::string GetType() const = 0;
  // The name from "id", or from "name" when "id" is missing or empty; the
  // value from the element's first child.
  virtual bool Deserialize(const TiXmlElement* element);
  // Appends <setting id=".." type="..">value</setting>; false for a null parent.
  bool Serialize(TiXmlElement* parent) const;

  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }

protected:
  virtual std::string ValueText() const = 0;
  // Further attributes of the written element.
  virtual void Describe(TiXmlElement&) const {}

  std::string m_name;
};

class CSkinSettingStringRecord : public CSkinSettingRecord
{
public:
  std::string GetType() const override { return "string"; }
  // A text written with "literal" gets the layout's marks back before the
  // brackets it names.
  bool Deserialize(const TiXmlElement* element) override;

  std::string value;

protected:
  std::string ValueText() const override { return value; }
  // The file holds the text without the layout's marks (they never leave
  // the program), so "literal" numbers the brackets they stood before.
  void Describe(TiXmlElement& setting) const override;
};

class CSkinSettingBoolRecord : public CSkinSettingRecord
{
public:
  std::string GetType() const override { return "bool"; }
  bool Deserialize(const TiXmlElement* element) override;

  bool value = false;

protected:
  std::string ValueText() const override { return value ? "true" : "false"; }
};

using CSkinSettingRecordPtr = std::shared_ptr<CSkinSettingRecord>;

// Keeps the "skinsettings" section of the application's settings file: the
// program's store reads and writes a skin's records in place; a store that
// keeps its settings elsewhere takes its records over (MigrateSettings).
class CSkinSettings : public ISubSettings
{
public:
  static CSkinSettings& GetInstance();

  ~CSkinSettings() override = default;
  CSkinSettings(const CSkinSettings&) = delete;
  CSkinSettings& operator=(const CSkinSettings&) = delete;

  bool Load(const TiXmlNode* settings) override;
  bool Save(TiXmlNode* settings) const override;
  void Clear() override;

  // Moves the records of that skin into it, then saves the skin's settings
  // and the application's settings when something moved.
  void MigrateSettings(const SkinSettingsStorePtr& skin);

  // The number of the current skin's setting of that name (made when the
  // skin has none); -1 without a skin.
  int TranslateString(const std::string& name);
  int TranslateBool(const std::string& name);

  // The current skin's numbered settings; empty or false without a skin.
  std::string GetString(int setting) const;
  bool GetBool(int setting) const;
  void SetBool(int setting, bool value);

  // The skin the application has loaded; installed by the application's
  // wiring (WireApplication).
  void SetCurrentSkinGetter(std::function<SkinSettingsStorePtr()> getter);
  // Saves the application's settings after a migration.
  void SetSettingsSaver(std::function<bool()> saver);

  // The records read and not yet migrated.
  std::set<CSkinSettingRecordPtr> GetRecords() const;

  // The value of the record of that name (ignoring case); empty or false
  // when there is none.
  std::string GetRecordString(const std::string& name) const;
  bool GetRecordBool(const std::string& name) const;
  // Sets every record of that name and type, adding one when there is none.
  void SetRecordString(const std::string& name, const std::string& value);
  void SetRecordBool(const std::string& name, bool value);
  // Saves the application's settings, which hold the records; false
  // before the settings can be saved.
  bool SaveApplicationSettings() const;

  // The skin the application has loaded; null without one.
  SkinSettingsStorePtr CurrentSkin() const;

protected:
  CSkinSettings();

private:
  mutable CCriticalSection m_critical;
  std::set<CSkinSettingRecordPtr> m_settings;

  mutable std::mutex m_hookLock;
  std::function<SkinSettingsStorePtr()> m_currentSkin;
  std::function<bool()> m_saveSettings;
};
