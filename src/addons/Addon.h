#pragma once

#include "addons/AddonProps.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
};

// The base of every add-on class. Its settings and its own strings are not
// read yet: it reports none.
class CAddon : public IAddon
{
public:
  explicit CAddon(const CPluginExtension* ext);
  explicit CAddon(const CPluginInfo* plugin);
  explicit CAddon(const AddonProps& props);
  CAddon(const CAddon& other);
  ~CAddon() override = default;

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
  bool HasSettings() override { return false; }
  void SaveSettings() override {}
  void UpdateSetting(const std::string& /*key*/, const std::string& /*value*/) override {}
  std::string GetSetting(const std::string& /*key*/) override { return ""; }
  TiXmlElement* GetSettingsXML() override { return nullptr; }
  std::string GetString(uint32_t /*id*/) override { return ""; }
  const ADDONDEPS& GetDeps() const override { return m_props.dependencies; }
  AddonVersion GetDependencyVersion(const std::string& dependencyID) const override;
  bool MeetsVersion(const AddonVersion& version) const override;
  bool ReloadSettings() override { return false; }
  void OnDisabled() override {}
  void OnEnabled() override {}
  AddonPtr GetRunningInstance() const override { return nullptr; }
  void OnPreInstall() override {}
  void OnPostInstall(bool /*update*/, bool /*modal*/) override {}
  void OnPreUnInstall() override {}
  void OnPostUnInstall() override {}
  bool CanInstall() override { return true; }
  bool LoadSettings(bool /*bForce*/ = false) override { return false; }
  bool LoadStrings() override { return false; }
  void ClearStrings() override {}

  virtual bool HasUserSettings() { return false; }

  // Whether the add-on may have a settings definition, and whether loading
  // its strings was tried: what construction decided.
  bool MayHaveSettings() const { return m_hasSettings; }
  bool CheckedStrings() const { return m_checkedStrings; }
  const std::string& UserSettingsPath() const { return m_userSettingsPath; }

protected:
  // The library or script file: the descriptor's, else the type's default.
  virtual std::string BuildLibName(const CPluginExtension* ext = nullptr) const;

  std::string m_strLibName;
  bool m_settingsLoaded = false;
  bool m_userSettingsLoaded = false;

private:
  void BuildProfilePath();

  AddonProps m_props;
  std::string m_userSettingsPath;
  bool m_hasStrings = false;
  bool m_checkedStrings = false;
  bool m_hasSettings = false;
  std::string m_profilePath;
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
