#include "application/AddonLookup.h"

#include "addons/Addon.h"
#include "addons/AddonMgr.h"
#include "addons/DescriptorIndexer.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"

#include <filesystem>
#include <mutex>

namespace ADDON
{

namespace
{

std::mutex g_lookupLock;
std::shared_ptr<const IAddonLookup> g_lookup;

// The add-on manager's index reports what is wrong with a descriptor as the
// program starts; the look-ups read the same files again, so theirs are
// debugging lines.
void LogIndex(int /*severity*/, const std::string& message, const std::string& pluginId)
{
  if (pluginId.empty())
    CLog::Log(LOGDEBUG, "CAddonFolderLookup: %s", message.c_str());
  else
    CLog::Log(LOGDEBUG, "CAddonFolderLookup: %s: %s", pluginId.c_str(), message.c_str());
}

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
  for (const CPluginExtension& extension : plugin.extensions)
  {
    if (!IsMetadataPoint(extension.extPointId))
      return &extension;
  }
  return nullptr;
}

// The object the add-on factory makes of the extension; null when it makes
// none (no such extension, not for this platform, no library here, ...).
AddonDescriptorPtr Describe(const PluginInfoPtr& plugin, int type)
{
  if (plugin == nullptr)
    return nullptr;
  const CPluginExtension* extension = ExtensionOfType(*plugin, type);
  if (extension == nullptr)
    return nullptr;
  AddonPtr addon = CAddonMgr::GetInstance().GetAddonFromDescriptor(plugin.get(),
                                                                   extension->extPointId);
  if (addon == nullptr)
    return nullptr;
  auto descriptor = std::make_shared<CAddonDescriptor>();
  descriptor->id = addon->ID();
  descriptor->name = addon->Name();
  descriptor->version = addon->Version().asString();
  descriptor->type = addon->Type();
  descriptor->path = addon->Path();
  if (!descriptor->path.empty() && descriptor->path.back() != '/')
    descriptor->path += '/';
  descriptor->addon = std::move(addon);
  descriptor->extension = PluginExtensionPtr(plugin, extension);
  return descriptor;
}

// The folder's name is the id the add-on is installed under.
bool IsInstalledUnderItsId(const CPluginInfo& plugin)
{
  return std::filesystem::path(plugin.pluginPath).filename() == plugin.identifier;
}

} // namespace

// One descriptor index over the lookup's folders, kept up to date by a scan
// at each look-up; the scan reads only descriptors that changed on disk.
class CAddonFolderLookup::CIndex
{
public:
  std::vector<PluginInfoPtr> Scan(const std::vector<std::string>& collections)
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The special folders may point elsewhere now: index those instead.
    if (m_context == nullptr || collections != m_collections)
    {
      m_context.reset();
      int status = PluginOk;
      if (m_framework.Init() == PluginOk)
        m_context = m_framework.CreateContext(status);
      if (m_context == nullptr)
        return {};
      for (const std::string& collection : collections)
        m_context->RegisterPluginCollection(collection);
      m_context->RegisterLogger(&LogIndex, PluginLogError);
      m_collections = collections;
    }
    m_context->ScanPlugins(0);
    int status = PluginOk;
    return m_context->GetPluginsInfo(status);
  }

private:
  std::mutex m_lock;
  CDescriptorIndexer m_framework;
  std::unique_ptr<IPluginContext> m_context;
  std::vector<std::string> m_collections;
};

CAddonFolderLookup::CAddonFolderLookup()
    : CAddonFolderLookup(std::vector<std::string>{
          "special://home/addons/", "special://vrin/addons/", "special://vrinbin/addons/"})
{}

CAddonFolderLookup::CAddonFolderLookup(std::vector<std::string> folders)
    : m_folders(std::move(folders)), m_index(std::make_unique<CIndex>())
{}

CAddonFolderLookup::~CAddonFolderLookup() = default;

std::vector<PluginInfoPtr> CAddonFolderLookup::Indexed() const
{
  std::vector<std::string> collections;
  for (const std::string& folder : m_folders)
  {
    // A root without a value (no home folder) holds no add-on.
    const std::string real = CSpecialPaths::TranslatePath(folder);
    if (!real.empty())
      collections.push_back(real);
  }
  std::vector<PluginInfoPtr> installed;
  for (PluginInfoPtr& plugin : m_index->Scan(collections))
  {
    if (IsInstalledUnderItsId(*plugin))
      installed.push_back(std::move(plugin));
  }
  return installed;
}

bool CAddonFolderLookup::IsAllowedSoundFile(const std::string& relativePath)
{
  for (const std::string& segment : TextUtils::Split(relativePath, "/"))
  {
    if (segment == ".." || segment.find('\\') != std::string::npos)
      return false;
  }
  return TextUtils::EqualsNoCase(relativePath, "sounds.xml") ||
         TextUtils::EndsWithNoCase(relativePath, ".wav");
}

AddonDescriptorPtr CAddonFolderLookup::ReadDescriptor(const std::string& folder, int type)
{
  CDescriptorIndexer framework;
  int status = framework.Init();
  const std::unique_ptr<IPluginContext> context = framework.CreateContext(status);
  if (context == nullptr)
    return nullptr;
  context->RegisterLogger(&LogIndex, PluginLogError);
  std::string real = CSpecialPaths::TranslatePath(folder);
  while (real.size() > 1 && real.back() == '/')
    real.pop_back();
  return Describe(context->LoadPluginDescriptor(real, status), type);
}

AddonDescriptorPtr CAddonFolderLookup::GetAddon(const std::string& id, int type) const
{
  if (type == ADDON_UNKNOWN || !CDescriptorIndexer::IsSafeId(id))
    return nullptr;
  for (const PluginInfoPtr& plugin : Indexed())
  {
    if (plugin->identifier == id)
      return Describe(plugin, type);
  }
  return nullptr;
}

std::vector<AddonDescriptorPtr> CAddonFolderLookup::GetAddons(int type) const
{
  std::vector<AddonDescriptorPtr> result;
  if (type == ADDON_UNKNOWN)
    return result;
  for (const PluginInfoPtr& plugin : Indexed())
  {
    if (AddonDescriptorPtr found = Describe(plugin, type))
      result.push_back(std::move(found));
  }
  return result;
}

std::vector<AddonDescriptorPtr> CAddonFolderLookup::GetAllAddons() const
{
  std::vector<AddonDescriptorPtr> result;
  for (const PluginInfoPtr& plugin : Indexed())
  {
    if (AddonDescriptorPtr found = Describe(plugin, ADDON_UNKNOWN))
      result.push_back(std::move(found));
  }
  return result;
}

std::shared_ptr<const IAddonLookup> GetAddonLookup()
{
  std::lock_guard<std::mutex> lock(g_lookupLock);
  if (g_lookup == nullptr)
    g_lookup = std::make_shared<CAddonFolderLookup>();
  return g_lookup;
}

void SetAddonLookup(std::shared_ptr<const IAddonLookup> lookup)
{
  std::lock_guard<std::mutex> lock(g_lookupLock);
  g_lookup = std::move(lookup);
}

} // namespace ADDON
