/*
 * Answers lookups by fetching add-on objects and records from a manager, dropping those whose
 * folder is not named after their id, and passing the rest through one function that picks the
 * extension and fills a descriptor. Reading a single folder skips the manager's index and that
 * name check, but still uses the process-wide factory to make the object. The lookup the program
 * shares sits in one pointer behind a lock and is made on first request.
 */
#include "application/AddonLookup.h"

#include "addons/Addon.h"
#include "addons/AddonMgr.h"
#include "addons/DescriptorIndexer.h"
#include "addons/kinds/SkinInfo.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"

#include <filesystem>
#include <mutex>

namespace ADDON
{

namespace
{

// Guards only the pointer below. Callers leave with their own reference, so a replaced lookup
// lives until the last of them lets go.
std::mutex g_lookupLock;
std::shared_ptr<const IAddonLookup> g_lookup;

// The add-on manager's index reports what is wrong with a descriptor as the
// program starts; a descriptor read again here logs at debugging level.
void LogIndex(int /*severity*/, const std::string& message, const std::string& pluginId)
{
  if (pluginId.empty())
    CLog::Log(LOGDEBUG, "CAddonManagerLookup: %s", message.c_str());
  else
    CLog::Log(LOGDEBUG, "CAddonManagerLookup: %s: %s", pluginId.c_str(), message.c_str());
}

// A metadata point describes an add-on without giving it a type, so the search for a first
// extension must pass over it.
bool IsMetadataPoint(const std::string& point)
{
  return point == "vrin.addon.metadata" || point == "mivo.addon.metadata";
}

// The extension of the type's point; for no type, the first one that is
// not the metadata.
const CPluginExtension* ExtensionOfType(const CPluginInfo& plugin, int type)
{
  if (type != ADDON_UNKNOWN)
    return CAddonMgr::GetExtension(&plugin, TranslateType(static_cast<TYPE>(type)));
  // Order in the record decides: metadata followed by two other extensions yields the first of
  // those two. The result points into the record and is valid only as long as it.
  for (const CPluginExtension& extension : plugin.extensions)
  {
    if (!IsMetadataPoint(extension.extPointId))
      return &extension;
  }
  return nullptr;
}

// The add-on with the extension that gives it the type; null without one.
// Without an object, the one the add-on factory makes of the extension
// (none when it makes none: not for this platform, no library here, ...).
AddonDescriptorPtr Describe(const PluginInfoPtr& plugin, int type, AddonPtr addon = nullptr)
{
  if (plugin == nullptr)
    return nullptr;
  const CPluginExtension* extension = ExtensionOfType(*plugin, type);
  if (extension == nullptr)
    return nullptr;
  if (addon == nullptr)
    addon = CAddonMgr::GetInstance().GetAddonFromDescriptor(plugin.get(), extension->extPointId);
  if (addon == nullptr)
    return nullptr;
  auto descriptor = std::make_shared<CAddonDescriptor>();
  descriptor->id = addon->ID();
  descriptor->name = addon->Name();
  descriptor->version = addon->Version().asString();
  // Taken from the object, not the argument, so a lookup for ADDON_UNKNOWN still reports a real
  // type.
  descriptor->type = addon->Type();
  descriptor->path = addon->Path();
  // "/a/skin.x" becomes "/a/skin.x/". An empty path stays empty, or it would turn into the root
  // folder.
  if (!descriptor->path.empty() && descriptor->path.back() != '/')
    descriptor->path += '/';
  // Moved last, since the fields above are read through this pointer.
  descriptor->addon = std::move(addon);
  descriptor->extension = PluginExtensionPtr(plugin, extension);
  return descriptor;
}

// The folder's name is the id the add-on is installed under.
bool IsInstalledUnderItsId(const CPluginInfo& plugin)
{
  // The whole last component must match: "/addons/skin.x" holds skin.x, "/addons/skin.x-old" does
  // not. A path ending in a separator has an empty filename and would fail.
  return std::filesystem::path(plugin.pluginPath).filename() == plugin.identifier;
}

} // namespace

CAddonManagerLookup::CAddonManagerLookup() = default;

CAddonManagerLookup::CAddonManagerLookup(std::vector<std::string> folders)
    : m_own(std::make_unique<CAddonMgr>(std::make_unique<CDescriptorIndexer>(), std::move(folders)))
{
  m_own->Init();
}

// Defined here because the header only forward-declares CAddonMgr, and the unique_ptr needs the
// complete type to delete it.
CAddonManagerLookup::~CAddonManagerLookup() = default;

CAddonMgr& CAddonManagerLookup::Manager() const
{
  return m_own ? *m_own : CAddonMgr::GetInstance();
}

// Null tells Describe to ask the process-wide factory for the object.
AddonPtr CAddonManagerLookup::Own(const AddonPtr& addon) const
{
  // A manager of its own has none of the kinds' creators: the program's
  // factory makes the object again, as the program would have.
  return m_own ? nullptr : addon;
}

bool CAddonManagerLookup::IsAllowedSoundFile(const std::string& relativePath)
{
  for (const std::string& segment : TextUtils::Split(relativePath, "/"))
  {
    // Whole segments are compared, so "a..b.wav" passes. The split knows only "/", so "..\x.wav"
    // would arrive as one segment; hence no backslash is accepted.
    if (segment == ".." || segment.find('\\') != std::string::npos)
      return false;
  }
  // The sound list must be the entire path, while a WAV may lie deeper: "sub/click.WAV" passes,
  // "sub/sounds.xml" does not.
  return TextUtils::EqualsNoCase(relativePath, "sounds.xml") ||
         TextUtils::EndsWithNoCase(relativePath, ".wav");
}

AddonDescriptorPtr CAddonManagerLookup::ReadDescriptor(const std::string& folder, int type)
{
  CDescriptorIndexer framework;
  int status = framework.Init();
  const std::unique_ptr<IPluginContext> context = framework.CreateContext(status);
  if (context == nullptr)
    return nullptr;
  // Registered before the load so that the load's messages reach LogIndex.
  context->RegisterLogger(&LogIndex, PluginLogError);
  std::string real = CSpecialPaths::TranslatePath(folder);
  // "/a/b//" becomes "/a/b"; the size test keeps a lone "/" from becoming empty.
  while (real.size() > 1 && real.back() == '/')
    real.pop_back();
  return Describe(context->LoadPluginDescriptor(real, status), type);
}

AddonDescriptorPtr CAddonManagerLookup::GetAddon(const std::string& id, int type,
                                                 bool enabledOnly) const
{
  if (!CDescriptorIndexer::IsSafeId(id))
    return nullptr;
  CAddonMgr& manager = Manager();
  AddonPtr addon;
  if (!manager.GetAddon(id, addon, static_cast<TYPE>(type), enabledOnly))
    return nullptr;
  const PluginInfoPtr plugin = manager.GetPluginInfo(id);
  // Record and object come from separate calls, so the record needs its own null check.
  return plugin != nullptr && IsInstalledUnderItsId(*plugin) ? Describe(plugin, type, Own(addon))
                                                             : nullptr;
}

std::vector<AddonDescriptorPtr> CAddonManagerLookup::GetAddons(int type, bool enabled) const
{
  std::vector<AddonDescriptorPtr> result;
  // No type yields an empty list here; GetAllAddons serves that case.
  if (type == ADDON_UNKNOWN)
    return result;
  CAddonMgr& manager = Manager();
  VECADDONS addons;
  manager.GetAddons(static_cast<TYPE>(type), addons, enabled);
  for (const AddonPtr& addon : addons)
  {
    const PluginInfoPtr plugin = manager.GetPluginInfo(addon->ID());
    if (plugin == nullptr || !IsInstalledUnderItsId(*plugin))
      continue;
    // Add-ons that Describe cannot complete are left out, so callers get no null entries.
    if (AddonDescriptorPtr found = Describe(plugin, type, Own(addon)))
      result.push_back(std::move(found));
  }
  return result;
}

std::vector<AddonDescriptorPtr> CAddonManagerLookup::GetAllAddons(bool enabled) const
{
  std::vector<AddonDescriptorPtr> result;
  CAddonMgr& manager = Manager();
  VECADDONS addons;
  manager.GetAllAddons(addons, enabled);
  for (const AddonPtr& addon : addons)
  {
    const PluginInfoPtr plugin = manager.GetPluginInfo(addon->ID());
    if (plugin == nullptr || !IsInstalledUnderItsId(*plugin))
      continue;
    // ADDON_UNKNOWN selects the first extension that is not metadata; an add-on with nothing else
    // is dropped.
    if (AddonDescriptorPtr found = Describe(plugin, ADDON_UNKNOWN, Own(addon)))
      result.push_back(std::move(found));
  }
  return result;
}

std::shared_ptr<CSkinInfo> SkinFromDescriptor(const CAddonDescriptor& descriptor)
{
  std::shared_ptr<CSkinInfo> skin;
  // Cloned because the path is overwritten below, and the descriptor's object may be shared with
  // other holders.
  if (const auto made = std::dynamic_pointer_cast<CSkinInfo>(descriptor.addon))
    skin = std::dynamic_pointer_cast<CSkinInfo>(made->Clone());
  else if (descriptor.extension != nullptr)
    skin = std::make_shared<CSkinInfo>(descriptor.extension.get());
  else
  {
    AddonProps props(descriptor.id, ADDON_SKIN,
                     descriptor.version.empty() ? "0.0.0" : descriptor.version, "0.0.0");
    props.name = descriptor.name;
    skin = std::make_shared<CSkinInfo>(props, CSkinInfo::DefaultResolution());
  }
  // Set on whichever branch made the skin, replacing the path it came with.
  skin->Props().path = descriptor.path;
  return skin;
}

std::shared_ptr<const IAddonLookup> GetAddonLookup()
{
  std::lock_guard<std::mutex> lock(g_lookupLock);
  // Also runs after SetAddonLookup was given null, which thus restores the manager's lookup.
  if (g_lookup == nullptr)
    g_lookup = std::make_shared<CAddonManagerLookup>();
  return g_lookup;
}

void SetAddonLookup(std::shared_ptr<const IAddonLookup> lookup)
{
  std::lock_guard<std::mutex> lock(g_lookupLock);
  // If this drops the last reference, the old lookup is destroyed with the lock held, so its
  // destructor must not call GetAddonLookup.
  g_lookup = std::move(lookup);
}

} // namespace ADDON
