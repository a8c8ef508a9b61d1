#pragma once

#include "addons/AddonType.h"
#include "addons/PluginFramework.h"

#include <memory>
#include <string>
#include <vector>

namespace ADDON
{

class IAddon;
class CSkinInfo;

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
// languages only through this. Any thread.
class IAddonLookup
{
public:
  virtual ~IAddonLookup() = default;
  // Null when no add-on of that id and type (0: any, typed by its first
  // extension) is installed (with enabledOnly, installed and enabled).
  virtual AddonDescriptorPtr GetAddon(const std::string& id, int type, bool enabledOnly) const = 0;
  // Every installed add-on of the type whose enabled state is the flag.
  virtual std::vector<AddonDescriptorPtr> GetAddons(int type, bool enabled) const = 0;
  // Every installed add-on that has a type and whose enabled state is the
  // flag, typed by its first extension.
  virtual std::vector<AddonDescriptorPtr> GetAllAddons(bool enabled) const = 0;
};

class CAddonMgr;

// The add-on manager's answers as descriptors: its index of the folders as
// the last scan found them, with its enabled state. An add-on counts only in
// the folder named after its id.
class CAddonManagerLookup : public IAddonLookup
{
public:
  // The process-wide manager; empty until it is initialised.
  CAddonManagerLookup();
  // A manager of its own over these folders, scanned once now (tests).
  explicit CAddonManagerLookup(std::vector<std::string> folders);
  ~CAddonManagerLookup() override;

  AddonDescriptorPtr GetAddon(const std::string& id, int type, bool enabledOnly) const override;
  std::vector<AddonDescriptorPtr> GetAddons(int type, bool enabled) const override;
  std::vector<AddonDescriptorPtr> GetAllAddons(bool enabled) const override;

  // Reads <folder>/addon.xml; null when it is missing, is no add-on, has no
  // extension of the type or the add-on system makes nothing of it.
  static AddonDescriptorPtr ReadDescriptor(const std::string& folder, int type);
  // What resource:// may read of a UI-sounds add-on: its sounds.xml and its
  // WAV files, inside its resources folder.
  static bool IsAllowedSoundFile(const std::string& relativePath);

private:
  CAddonMgr& Manager() const;
  std::shared_ptr<IAddon> Own(const std::shared_ptr<IAddon>& addon) const;

  std::unique_ptr<CAddonMgr> m_own;
};

// The skin object of an installed skin: the one the factory made, else one
// made of its extension, else (a descriptor without one) a skin of that
// folder without resolutions. Its path keeps the descriptor's separator.
std::shared_ptr<CSkinInfo> SkinFromDescriptor(const CAddonDescriptor& descriptor);

// The process-wide lookup; the manager's until another is set.
std::shared_ptr<const IAddonLookup> GetAddonLookup();
void SetAddonLookup(std::shared_ptr<const IAddonLookup> lookup);

} // namespace ADDON
