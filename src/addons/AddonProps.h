#pragma once

#include "addons/AddonType.h"
#include "addons/AddonVersion.h"
#include "core/ISerializable.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace ADDON
{

struct CPluginExtension;
struct CPluginInfo;

// Dependency id -> (minimum version, optional).
using ADDONDEPS = std::map<std::string, std::pair<AddonVersion, bool>>;
using InfoMap = std::map<std::string, std::string>;

// What is known of one add-on: identity, type, versions, texts, locations,
// dependencies.
class AddonProps : public ISerializable
{
public:
  AddonProps(const std::string& id, TYPE type, const std::string& versionStr,
             const std::string& minVersionStr);
  // From the extension that gives the add-on its type.
  explicit AddonProps(const CPluginExtension* ext);
  // From a descriptor without extensions: identity and dependencies only.
  explicit AddonProps(const CPluginInfo* plugin);
  AddonProps(const AddonProps& other) = default;
  AddonProps& operator=(const AddonProps& other) = default;

  void Serialize(CVariant& value) const override;

  std::string id;
  TYPE type = ADDON_UNKNOWN;
  AddonVersion version{"0.0.0"};
  AddonVersion minversion{"0.0.0"};
  std::string name;
  std::string license;
  std::string summary;
  std::string description;
  std::string path;
  std::string libname;
  std::string author;
  std::string source;
  std::string icon;
  std::string disclaimer;
  std::string changelog;
  std::string fanart;
  ADDONDEPS dependencies;
  std::string broken;
  InfoMap extrainfo;
  int stars = 0;

private:
  void BuildDependencies(const CPluginInfo* plugin);
};

// A relative location joined to the add-on's folder; one that is already a
// full path or a URL as it is.
std::string AddonFullPath(const std::string& location, const std::string& folder);

} // namespace ADDON
