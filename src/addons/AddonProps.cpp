#include "addons/AddonProps.h"

#include "addons/AddonMgr.h"
#include "addons/PluginFramework.h"
#include "core/Variant.h"
#include "paths/PathUtils.h"

namespace ADDON
{

std::string AddonFullPath(const std::string& location, const std::string& folder)
{
  const bool full = (!location.empty() && location[0] == '/') ||
                    location.find("://") != std::string::npos ||
                    (location.size() >= 2 && location[1] == ':') ||
                    location.compare(0, 2, "\\\\") == 0;
  return full ? location : PathUtils::AddFileToFolder(folder, location);
}

AddonProps::AddonProps(const std::string& id, TYPE type, const std::string& versionStr,
                       const std::string& minVersionStr)
    : id(id), type(type), version(versionStr), minversion(minVersionStr)
{}

AddonProps::AddonProps(const CPluginInfo* plugin)
{
  if (plugin == nullptr)
    return;
  id = plugin->identifier;
  version = AddonVersion(plugin->version);
  minversion = AddonVersion(plugin->abiBcVersion);
  name = plugin->name;
  path = plugin->pluginPath;
  author = plugin->providerName;
  BuildDependencies(plugin);
}

AddonProps::AddonProps(const CPluginExtension* ext)
    : AddonProps(ext != nullptr ? ext->plugin : nullptr)
{
  if (ext == nullptr || ext->plugin == nullptr)
    return;
  type = TranslateType(ext->extPointId);
  icon = "icon.png";
  fanart = PathUtils::AddFileToFolder(path, "fanart.jpg");
  changelog = PathUtils::AddFileToFolder(path, "changelog.txt");

  const CAddonMgr& manager = CAddonMgr::GetInstance();
  const CPluginExtension* metadata = CAddonMgr::GetExtension(ext->plugin, "vrin.addon.metadata");
  if (metadata == nullptr)
    metadata = CAddonMgr::GetExtension(ext->plugin, "mivo.addon.metadata");
  if (metadata == nullptr)
    return;
  const CPluginConfigElement* config = &metadata->configuration;
  summary = manager.GetTranslatedString(config, "summary");
  description = manager.GetTranslatedString(config, "description");
  disclaimer = manager.GetTranslatedString(config, "disclaimer");
  license = manager.GetExtValue(config, "license");
  const std::string language = manager.GetExtValue(config, "language");
  if (!language.empty())
    extrainfo.insert(std::make_pair("language", language));
  broken = manager.GetExtValue(config, "broken");
  // Exactly "true": other spellings leave the defaults.
  if (manager.GetExtValue(config, "nofanart") == "true")
    fanart.clear();
  if (manager.GetExtValue(config, "noicon") == "true")
    icon.clear();
  if (manager.GetExtValue(config, "nochangelog") == "true")
    changelog.clear();
}

void AddonProps::BuildDependencies(const CPluginInfo* plugin)
{
  for (const CPluginImport& import : plugin->imports)
    dependencies.emplace(import.pluginId,
                         std::make_pair(AddonVersion(import.version), import.optional));
}

void AddonProps::Serialize(CVariant& value) const
{
  value["addonid"] = id;
  value["type"] = TranslateType(type, false);
  value["version"] = version.asString();
  value["minversion"] = minversion.asString();
  value["name"] = name;
  value["license"] = license;
  value["summary"] = summary;
  value["description"] = description;
  value["path"] = path;
  value["libname"] = libname;
  value["author"] = author;
  value["source"] = source;
  value["icon"] = AddonFullPath(icon, path);
  value["thumbnail"] = value["icon"];
  value["disclaimer"] = disclaimer;
  value["changelog"] = changelog;
  value["fanart"] = AddonFullPath(fanart, path);
  value["dependencies"] = CVariant(CVariant::VariantTypeArray);
  for (const auto& dependency : dependencies)
  {
    CVariant entry(CVariant::VariantTypeObject);
    entry["addonid"] = dependency.first;
    entry["version"] = dependency.second.first.asString();
    entry["optional"] = dependency.second.second;
    value["dependencies"].push_back(entry);
  }
  if (broken.empty())
    value["broken"] = false;
  else
    value["broken"] = broken;
  value["extrainfo"] = CVariant(CVariant::VariantTypeArray);
  for (const auto& info : extrainfo)
  {
    CVariant entry(CVariant::VariantTypeObject);
    entry["key"] = info.first;
    entry["value"] = info.second;
    value["extrainfo"].push_back(entry);
  }
  value["rating"] = stars;
}

} // namespace ADDON
