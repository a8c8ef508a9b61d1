#pragma once

#include "addons/AddonType.h"

#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

namespace ADDON
{

// What an installed add-on's addon.xml says: its identity and the
// configuration element of the extension that gives it its type.
struct CAddonDescriptor
{
  std::string id;
  std::string name;
  std::string version;
  int type = 0;
  // The add-on's folder, ending in a separator.
  std::string path;
  // The "extension" element of the type's extension point.
  std::shared_ptr<const TiXmlElement> extension;
};

using AddonDescriptorPtr = std::shared_ptr<const CAddonDescriptor>;

// Finds installed add-ons by id and type. The application reaches skins and
// languages only through this, so that the add-on manager can take over the
// look-ups. Any thread.
class IAddonLookup
{
public:
  virtual ~IAddonLookup() = default;
  // Null when no add-on of that id and type is installed.
  virtual AddonDescriptorPtr GetAddon(const std::string& id, int type) const = 0;
  // Every installed add-on of the type, by id.
  virtual std::vector<AddonDescriptorPtr> GetAddons(int type) const = 0;
};

// The least lookup: the add-on folders as they are on disk, the user's first
// ("special://home/addons/"), then the installation's
// ("special://vrin/addons/"); the first folder that holds an id wins.
class CAddonFolderLookup : public IAddonLookup
{
public:
  CAddonFolderLookup();
  explicit CAddonFolderLookup(std::vector<std::string> folders);

  AddonDescriptorPtr GetAddon(const std::string& id, int type) const override;
  std::vector<AddonDescriptorPtr> GetAddons(int type) const override;

  // The extension point of a type this lookup knows; "" otherwise.
  static std::string ExtensionPoint(int type);
  // Reads <folder>/addon.xml; null when it is missing, is no add-on or has
  // no extension of the type.
  static AddonDescriptorPtr ReadDescriptor(const std::string& folder, int type);
  // An add-on id names one folder: no separators, no "." or "..".
  static bool IsSafeId(const std::string& id);
  // What resource:// may read of a UI-sounds add-on: its sounds.xml and its
  // WAV files, inside its resources folder.
  static bool IsAllowedSoundFile(const std::string& relativePath);

private:
  std::vector<std::string> m_folders;
};

// The process-wide lookup; the folder lookup until another is set.
std::shared_ptr<const IAddonLookup> GetAddonLookup();
void SetAddonLookup(std::shared_ptr<const IAddonLookup> lookup);

} // namespace ADDON
