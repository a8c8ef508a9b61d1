#pragma once

#include "addons/AddonType.h"
#include "addons/PluginFramework.h"

#include <memory>
#include <string>
#include <vector>

namespace ADDON
{

class IAddon;

// An installed add-on as the descriptor index and the add-on factory give
// it: its identity, the object made of it, and the extension that gives it
// its type.
struct CAddonDescriptor
{
  std::string id;
  std::string name;
  std::string version;
  int type = 0;
  // The add-on's folder, ending in a separator.
  std::string path;
  std::shared_ptr<IAddon> addon;
  // The extension of the type's point; it keeps its add-on's record alive.
  PluginExtensionPtr extension;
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
  // Every installed add-on that has a type, by id, typed by its first
  // extension.
  virtual std::vector<AddonDescriptorPtr> GetAllAddons() const = 0;
};

// The least lookup: the add-on folders as they are on disk, the user's first
// ("special://home/addons/"), then the installation's
// ("special://vrin/addons/", "special://vrinbin/addons/"); the first folder
// that holds an id wins. Each look-up brings its descriptor index up to date
// with the folders, so an add-on written, changed or removed is seen at
// once; an add-on counts only in the folder named after its id.
class CAddonFolderLookup : public IAddonLookup
{
public:
  CAddonFolderLookup();
  explicit CAddonFolderLookup(std::vector<std::string> folders);
  ~CAddonFolderLookup() override;

  AddonDescriptorPtr GetAddon(const std::string& id, int type) const override;
  std::vector<AddonDescriptorPtr> GetAddons(int type) const override;
  std::vector<AddonDescriptorPtr> GetAllAddons() const override;

  // Reads <folder>/addon.xml; null when it is missing, is no add-on, has no
  // extension of the type or the add-on system makes nothing of it.
  static AddonDescriptorPtr ReadDescriptor(const std::string& folder, int type);
  // What resource:// may read of a UI-sounds add-on: its sounds.xml and its
  // WAV files, inside its resources folder.
  static bool IsAllowedSoundFile(const std::string& relativePath);

private:
  class CIndex;
  std::vector<PluginInfoPtr> Indexed() const;

  std::vector<std::string> m_folders;
  std::unique_ptr<CIndex> m_index;
};

// The process-wide lookup; the folder lookup until another is set.
std::shared_ptr<const IAddonLookup> GetAddonLookup();
void SetAddonLookup(std::shared_ptr<const IAddonLookup> lookup);

} // namespace ADDON
