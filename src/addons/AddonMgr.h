#pragma once

#include "addons/Addon.h"
#include "addons/PluginFramework.h"
#include "core/Observer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CAddonDatabase;
class TiXmlElement;

namespace ADDON
{

// What a subsystem that runs add-on instances (audio DSP, PVR) is asked
// when one of its add-ons must restart or go.
class IAddonMgrCallback
{
public:
  virtual ~IAddonMgrCallback() = default;
  virtual bool RequestRestart(AddonPtr addon, bool datachanged) = 0;
  virtual bool RequestRemoval(AddonPtr addon) = 0;
};

// The process-wide registry of add-ons: the descriptor framework over the
// add-on folders, the queries over what is installed and enabled, the
// disabled set and the update blacklist mirrored in the "Addons" database,
// the factory that turns descriptors and records into add-on objects.
// Observers hear AddonsChanged when the installed set changed, always after
// the lock is released.
class CAddonMgr : public Observable
{
public:
  static constexpr int AddonsChanged = 2;

  // Makes the object of a kind whose class lives in a higher library.
  using ExtensionCreator = std::function<AddonPtr(const CPluginExtension* ext)>;
  using PropsCreator = std::function<AddonPtr(const AddonProps& props)>;

  // The process-wide manager, over the descriptor indexer.
  static CAddonMgr& GetInstance();

  explicit CAddonMgr(std::unique_ptr<IPluginFramework> framework);
  // Over other folders than the three (real or special paths), in order.
  CAddonMgr(std::unique_ptr<IPluginFramework> framework, std::vector<std::string> folders);
  ~CAddonMgr();
  CAddonMgr(const CAddonMgr&) = delete;
  CAddonMgr& operator=(const CAddonMgr&) = delete;

  // Sets the framework up over the user's, the installation's and the
  // installation's binary add-on folders, scans them and reads the disabled
  // and blacklisted ids of the current profile's database; PVR clients and
  // audio decoders that ship start disabled the first time they are seen.
  // False when the framework cannot start.
  bool Init();
  // Forgets the index, closes the database and empties the disabled set;
  // the update blacklist and the settings-reload list stay.
  void DeInit();
  bool IsInitialized() const;
  // Counts up with every change of any manager's installed or enabled set,
  // so that a cache of an answer knows when to ask again.
  static unsigned Changes();

  // Rescans the folders; observers are told afterwards.
  void FindAddons();
  // Forgets the add-on until a scan finds it again.
  void UnregisterAddon(const std::string& id);

  // ---- queries ----
  // Appended to addons (not cleared); true when addons is not empty after.
  bool GetAddons(TYPE type, VECADDONS& addons, bool enabled = true);
  bool GetAllAddons(VECADDONS& addons, bool enabled = true);
  bool HasAddons(TYPE type, bool enabled = true);
  // With enabledOnly, a disabled add-on answers false but is left in addon.
  bool GetAddon(const std::string& id, AddonPtr& addon, TYPE type = ADDON_UNKNOWN,
                bool enabledOnly = true);
  bool IsAddonInstalled(const std::string& id);
  bool CanAddonBeInstalled(const AddonPtr& addon);
  bool GetDefault(TYPE type, AddonPtr& addon);
  bool SetDefault(TYPE type, const std::string& addonId);
  std::string GetString(const std::string& id, uint32_t number);
  // The enabled add-ons a repository offers a newer version of.
  VECADDONS GetAvailableUpdates();
  bool HasAvailableUpdates();

  // ---- enabled state ----
  bool IsAddonDisabled(const std::string& id);
  bool CanAddonBeDisabled(const std::string& id);
  // True when the add-on is in that state already. The database changes
  // first, then the set; a refused write changes neither. The layers above
  // are told after the lock is released.
  bool DisableAddon(const std::string& id);
  bool EnableAddon(const std::string& id);
  void OnPostUnInstall(const std::string& id);

  // ---- update blacklist ----
  bool IsBlacklisted(const std::string& id) const;
  bool AddToUpdateBlacklist(const std::string& id);
  bool RemoveFromUpdateBlacklist(const std::string& id);

  // ---- settings reload ----
  void RegisterSettingsReload(const AddonPtr& addon);
  void UnregisterSettingsReload(const AddonPtr& addon);
  // The first registered add-on of that id reloads its settings; false when
  // none is registered.
  bool ReloadSettings(const std::string& id);

  // ---- callback registry (process-wide, no lock) ----
  static void RegisterAddonMgrCallback(TYPE type, IAddonMgrCallback* callback);
  static void UnregisterAddonMgrCallback(TYPE type);
  static IAddonMgrCallback* GetCallbackForType(TYPE type);

  // The kinds made above this library register here at start-up; a type
  // without a creator is made as a plain add-on.
  void RegisterAddonCreator(TYPE type, ExtensionCreator fromExtension, PropsCreator fromProps);

  // ---- descriptor access ----
  static const CPluginExtension* GetExtension(const CPluginInfo* plugin,
                                              const std::string& extPoint);
  std::string GetExtValue(const CPluginConfigElement* base, const std::string& path) const;
  bool GetExtValues(const CPluginConfigElement* base, const std::string& path,
                    std::vector<std::string>& result) const;
  bool GetExtElements(const CPluginConfigElement* base, const std::string& path,
                      std::vector<const CPluginConfigElement*>& result) const;
  // The tag's text in the user's language, else the English one.
  std::string GetTranslatedString(const CPluginConfigElement* base, const std::string& tag) const;
  // The library file of a binary add-on for this platform.
  std::string GetPlatformLibraryName(const CPluginConfigElement* base) const;
  bool PlatformSupportsAddon(const CPluginInfo* plugin) const;

  // ---- factory and descriptor loading ----
  AddonPtr Factory(const CPluginExtension* ext);
  AddonPtr AddonFromProps(const AddonProps& props);
  // Creates the folders a descriptor's "settings" element asks for.
  bool CheckUserDirs(const CPluginConfigElement* settings);
  AddonPtr GetAddonFromDescriptor(const CPluginInfo* plugin, const std::string& extPoint);
  bool LoadAddonDescription(const std::string& path, AddonPtr& addon);
  bool AddonsFromRepoXML(const TiXmlElement* root, VECADDONS& addons);
  bool LoadAddonDescriptionFromMemory(const TiXmlElement* root, AddonPtr& addon);

  // The descriptors the last scan found.
  std::vector<PluginInfoPtr> GetIndexedPlugins();
  // The descriptor of an installed add-on; null for an unknown id.
  PluginInfoPtr GetPluginInfo(const std::string& id);

private:
  bool InitLocked();
  void FindAddonsLocked();
  bool GetAddonLocked(const std::string& id, AddonPtr& addon, TYPE type, bool enabledOnly);
  bool CanAddonBeDisabledLocked(const std::string& id);
  // A context of its own for descriptors read from memory, logging as the
  // manager's does; null without a framework.
  std::unique_ptr<IPluginContext> ScratchContext();
  AddonPtr FromMemory(IPluginContext& context, const TiXmlElement& element);
  std::unique_ptr<IPluginFramework> m_framework;
  std::vector<std::string> m_folders;
  mutable std::recursive_mutex m_critSection;
  std::unique_ptr<IPluginContext> m_cpContext;
  bool m_initialized = false;
  std::map<TYPE, std::pair<ExtensionCreator, PropsCreator>> m_creators;
  std::set<std::string> m_disabled;
  std::set<std::string> m_updateBlacklist;
  std::vector<AddonPtr> m_settingsReload;
  std::unique_ptr<CAddonDatabase> m_database;
};

// What the installed set tells the layers above when an add-on is enabled,
// disabled, installed or removed. Called without the manager's lock.
void OnEnabled(const std::string& id);
void OnDisabled(const std::string& id);
void OnPreInstall(const AddonPtr& addon);
void OnPostInstall(const AddonPtr& addon, bool update, bool modal);
void OnPreUnInstall(const AddonPtr& addon);

} // namespace ADDON
