#pragma once

#include "addons/Addon.h"
#include "addons/PluginFramework.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class TiXmlElement;

namespace ADDON
{

// The add-on system's hold on the descriptor framework: its set-up over the
// add-on folders, the look-ups in descriptors that every add-on class uses,
// and the factory that turns descriptors and records into add-on objects.
// Which add-ons are enabled, and the queries over them, are not kept here.
class CAddonMgr
{
public:
  // Makes the object of a kind whose class lives in a higher library.
  using ExtensionCreator = std::function<AddonPtr(const CPluginExtension* ext)>;
  using PropsCreator = std::function<AddonPtr(const AddonProps& props)>;

  // The process-wide manager, over the descriptor indexer.
  static CAddonMgr& GetInstance();

  explicit CAddonMgr(std::unique_ptr<IPluginFramework> framework);
  ~CAddonMgr();
  CAddonMgr(const CAddonMgr&) = delete;
  CAddonMgr& operator=(const CAddonMgr&) = delete;

  // Sets the framework up over the user's, the installation's and the
  // installation's binary add-on folders and scans them. False when the
  // framework cannot start.
  bool Init();
  void DeInit();
  bool IsInitialized() const;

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

private:
  // A context of its own for descriptors read from memory, logging as the
  // manager's does; null without a framework.
  std::unique_ptr<IPluginContext> ScratchContext();
  AddonPtr FromMemory(IPluginContext& context, const TiXmlElement& element);
  std::unique_ptr<IPluginFramework> m_framework;
  mutable std::recursive_mutex m_critSection;
  std::unique_ptr<IPluginContext> m_cpContext;
  bool m_initialized = false;
  std::map<TYPE, std::pair<ExtensionCreator, PropsCreator>> m_creators;
};

} // namespace ADDON
