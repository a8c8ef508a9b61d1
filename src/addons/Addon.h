#pragma once

#include "addons/AddonProps.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVRINTinyXML;
class ILocalizedStringTable;
class TiXmlElement;

namespace ADDON
{

class IAddon;
using AddonPtr = std::shared_ptr<IAddon>;
using VECADDONS = std::vector<AddonPtr>;

// One add-on as every library sees it.
class IAddon : public std::enable_shared_from_this<IAddon>
{
public:
  virtual ~IAddon() = default;
  virtual AddonPtr Clone() const = 0;
  virtual TYPE Type() const = 0;
  virtual TYPE FullType() const = 0;
  virtual bool IsType(TYPE type) const = 0;
  virtual AddonProps& Props() = 0;
  virtual AddonProps CopyProps() const = 0;
  virtual const std::string ID() const = 0;
  virtual const std::string Name() const = 0;
  virtual bool Enabled() const = 0;
  virtual bool IsInUse() const = 0;
  virtual const AddonVersion Version() const = 0;
  virtual const AddonVersion MinVersion() const = 0;
  virtual const std::string Summary() const = 0;
  virtual const std::string Description() const = 0;
  virtual const std::string Path() const = 0;
  virtual const std::string Profile() const = 0;
  virtual const std::string LibPath() const = 0;
  virtual const std::string ChangeLog() const = 0;
  virtual const std::string FanArt() const = 0;
  virtual const std::string Author() const = 0;
  virtual const std::string Icon() const = 0;
  virtual int Stars() const = 0;
  virtual const std::string Disclaimer() const = 0;
  virtual const InfoMap& ExtraInfo() const = 0;
  virtual bool HasSettings() = 0;
  virtual void SaveSettings() = 0;
  virtual void UpdateSetting(const std::string& key, const std::string& value) = 0;
  virtual std::string GetSetting(const std::string& key) = 0;
  virtual TiXmlElement* GetSettingsXML() = 0;
  virtual std::string GetString(uint32_t id) = 0;
  virtual const ADDONDEPS& GetDeps() const = 0;
  virtual AddonVersion GetDependencyVersion(const std::string& dependencyID) const = 0;
  virtual bool MeetsVersion(const AddonVersion& version) const = 0;
  virtual bool ReloadSettings() = 0;
  virtual void OnDisabled() = 0;
  virtual void OnEnabled() = 0;
  virtual AddonPtr GetRunningInstance() const = 0;
  virtual void OnPreInstall() = 0;
  virtual void OnPostInstall(bool update, bool modal) = 0;
  virtual void OnPreUnInstall() = 0;
  virtual void OnPostUnInstall() = 0;
  virtual bool CanInstall() = 0;
  virtual bool LoadSettings(bool bForce = false) = 0;
  virtual bool LoadStrings() = 0;
  virtual void ClearStrings() = 0;
  // The id of a setting that must be given a value before the add-on can
  // be enabled; empty when none must.
  virtual std::string MissingSetting() { return {}; }
};

// Each "setting" of a settings definition in order, in its categories (the
// root's own only when it has none), until visit answers false.
void ForEachSetting(const TiXmlElement* root,
                    const std::function<bool(const TiXmlElement& setting)>& visit);

// The caption a setting of the add-on's definition shows (its own string
// when the label is a number); the id itself when it has none.
std::string SettingLabel(IAddon& addon, const std::string& id);

// The base of every add-on class. Its settings (the definition in
// resources/settings.xml, the user's values in its profile folder) are read
// on the first question and kept; its own strings are looked for once. No
// lock: an object's settings change on the GUI thread or on the thread of
// the script that owns it.
class CAddon : public IAddon
{
public:
  explicit CAddon(const CPluginExtension* ext);
  explicit CAddon(const CPluginInfo* plugin);
  explicit CAddon(const AddonProps& props);
  CAddon(const CAddon& other);
  CAddon& operator=(const CAddon&) = delete;
  ~CAddon() override;

  AddonPtr Clone() const override;
  TYPE Type() const override { return m_props.type; }
  TYPE FullType() const override { return Type(); }
  bool IsType(TYPE type) const override { return type == m_props.type; }
  AddonProps& Props() override { return m_props; }
  AddonProps CopyProps() const override { return m_props; }
  const std::string ID() const override { return m_props.id; }
  const std::string Name() const override { return m_props.name; }
  bool Enabled() const override { return true; }
  bool IsInUse() const override { return false; }
  const AddonVersion Version() const override { return m_props.version; }
  const AddonVersion MinVersion() const override { return m_props.minversion; }
  const std::string Summary() const override { return m_props.summary; }
  const std::string Description() const override { return m_props.description; }
  const std::string Path() const override { return m_props.path; }
  const std::string Profile() const override { return m_profilePath; }
  const std::string LibPath() const override;
  const std::string ChangeLog() const override { return m_props.changelog; }
  const std::string FanArt() const override { return m_props.fanart; }
  const std::string Author() const override { return m_props.author; }
  const std::string Icon() const override;
  int Stars() const override { return m_props.stars; }
  const std::string Disclaimer() const override { return m_props.disclaimer; }
  const InfoMap& ExtraInfo() const override { return m_props.extrainfo; }
  bool HasSettings() override;
  // Writes the user's values, then has the running objects of this id
  // reload theirs. Nothing without values.
  void SaveSettings() override;
  void UpdateSetting(const std::string& key, const std::string& value) override;
  // "" when the add-on has no settings or no value for the key.
  std::string GetSetting(const std::string& key) override;
  TiXmlElement* GetSettingsXML() override;
  // "" for a number without a text.
  std::string GetString(uint32_t id) override;
  const ADDONDEPS& GetDeps() const override { return m_props.dependencies; }
  AddonVersion GetDependencyVersion(const std::string& dependencyID) const override;
  bool MeetsVersion(const AddonVersion& version) const override;
  bool ReloadSettings() override;
  void OnDisabled() override {}
  void OnEnabled() override {}
  AddonPtr GetRunningInstance() const override { return nullptr; }
  void OnPreInstall() override {}
  void OnPostInstall(bool /*update*/, bool /*modal*/) override {}
  void OnPreUnInstall() override {}
  void OnPostUnInstall() override {}
  bool CanInstall() override { return true; }
  // A definition that does not parse is logged and never read again by
  // this object; one with another root is tried again on the next call.
  bool LoadSettings(bool bForce = false) override;
  bool LoadStrings() override;
  void ClearStrings() override;

  virtual bool HasUserSettings();

  // Whether the add-on may have a settings definition, and whether loading
  // its strings was tried: what construction decided.
  bool MayHaveSettings() const { return m_hasSettings; }
  bool CheckedStrings() const { return m_checkedStrings; }
  const std::string& UserSettingsPath() const { return m_userSettingsPath; }

protected:
  // The library or script file: the descriptor's, else the type's default.
  virtual std::string BuildLibName(const CPluginExtension* ext = nullptr) const;

  // The user's values, over the defaults; false with no file (the defaults
  // stay).
  virtual bool LoadUserSettings();
  virtual bool SettingsLoaded() const { return !m_settings.empty(); }
  // "default" values with loadDefaults (the map cleared first), else the
  // user's "value"s over what is there; true when any was set.
  virtual bool SettingsFromXML(const CVRINTinyXML& doc, bool loadDefaults = false);
  // Builds the user file into doc and writes it to the user settings path.
  virtual void SettingsToXML(CVRINTinyXML& doc) const;

  std::unique_ptr<CVRINTinyXML> m_addonXmlDoc;
  std::string m_strLibName;
  bool m_settingsLoaded = false;
  bool m_userSettingsLoaded = false;

private:
  // The add-on data folder and the user file in it; both empty for an id
  // that is no plain folder name, so nothing is written for it.
  void BuildProfilePath();

  AddonProps m_props;
  std::string m_userSettingsPath;
  bool m_hasStrings = false;
  bool m_checkedStrings = false;
  bool m_hasSettings = false;
  std::string m_profilePath;
  std::shared_ptr<const ILocalizedStringTable> m_strings;
  std::map<std::string, std::string> m_settings;
};

// A visualisation library.
class CAddonLibrary : public CAddon
{
public:
  explicit CAddonLibrary(const CPluginExtension* ext);
  explicit CAddonLibrary(const AddonProps& props);
  AddonPtr Clone() const override;

  bool IsVisualizationLibrary() const { return m_isVisualizationLibrary; }

private:
  bool m_isVisualizationLibrary = false;
};

} // namespace ADDON
