#include "application/AddonLookup.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace ADDON
{

namespace
{

std::mutex g_lookupLock;
std::shared_ptr<const IAddonLookup> g_lookup;

std::string Attribute(const TiXmlElement* element, const char* name)
{
  const char* value = element->Attribute(name);
  return value != nullptr ? value : "";
}

std::string WithSlash(std::string folder)
{
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

} // namespace

CAddonFolderLookup::CAddonFolderLookup()
    : m_folders{"special://home/addons/", "special://vrin/addons/"}
{}

CAddonFolderLookup::CAddonFolderLookup(std::vector<std::string> folders)
    : m_folders(std::move(folders))
{}

std::string CAddonFolderLookup::ExtensionPoint(int type)
{
  switch (type)
  {
    case ADDON_SKIN:
      return "vrin.gui.skin";
    case ADDON_SCRAPER_ALBUMS:
      return "vrin.metadata.scraper.albums";
    case ADDON_SCRAPER_ARTISTS:
      return "vrin.metadata.scraper.artists";
    case ADDON_SCRAPER_MOVIES:
      return "vrin.metadata.scraper.movies";
    case ADDON_SCRAPER_MUSICVIDEOS:
      return "vrin.metadata.scraper.musicvideos";
    case ADDON_SCRAPER_TVSHOWS:
      return "vrin.metadata.scraper.tvshows";
    case ADDON_RESOURCE_LANGUAGE:
      return "mivo.resource.language";
    case ADDON_RESOURCE_UISOUNDS:
      return "mivo.resource.uisounds";
    default:
      return "";
  }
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

bool CAddonFolderLookup::IsSafeId(const std::string& id)
{
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         id.find('\\') == std::string::npos && id.find('\0') == std::string::npos;
}

AddonDescriptorPtr CAddonFolderLookup::ReadDescriptor(const std::string& folder, int type)
{
  const std::string point = ExtensionPoint(type);
  if (point.empty())
    return nullptr;
  const std::string file = PathUtils::AddFileToFolder(folder, "addon.xml");
  if (!std::filesystem::exists(CSpecialPaths::TranslatePath(file)))
    return nullptr;
  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    CLog::Log(LOGERROR, "ADDONS: unable to load %s, Line %d\n%s", file.c_str(),
              document.ErrorRow() + 1, document.ErrorDesc());
    return nullptr;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "addon")
    return nullptr;

  for (const TiXmlElement* extension = root->FirstChildElement("extension"); extension != nullptr;
       extension = extension->NextSiblingElement("extension"))
  {
    if (Attribute(extension, "point") != point)
      continue;
    auto descriptor = std::make_shared<CAddonDescriptor>();
    descriptor->id = Attribute(root, "id");
    descriptor->name = Attribute(root, "name");
    descriptor->version = Attribute(root, "version");
    descriptor->type = type;
    descriptor->path = WithSlash(folder);
    descriptor->extension.reset(static_cast<TiXmlElement*>(extension->Clone()));
    if (!IsSafeId(descriptor->id))
      return nullptr;
    return descriptor;
  }
  return nullptr;
}

AddonDescriptorPtr CAddonFolderLookup::GetAddon(const std::string& id, int type) const
{
  if (!IsSafeId(id))
    return nullptr;
  for (const std::string& folder : m_folders)
  {
    AddonDescriptorPtr found = ReadDescriptor(PathUtils::AddFileToFolder(folder, id), type);
    // The folder's name is the id the add-on is installed under.
    if (found != nullptr && found->id == id)
      return found;
  }
  return nullptr;
}

std::vector<AddonDescriptorPtr> CAddonFolderLookup::GetAddons(int type) const
{
  std::map<std::string, AddonDescriptorPtr> byId;
  for (const std::string& folder : m_folders)
  {
    std::error_code error;
    const std::string real = CSpecialPaths::TranslatePath(folder);
    for (const auto& entry : std::filesystem::directory_iterator(real, error))
    {
      const std::string id = entry.path().filename().string();
      if (byId.count(id) != 0 || !entry.is_directory(error))
        continue;
      AddonDescriptorPtr found = ReadDescriptor(PathUtils::AddFileToFolder(folder, id), type);
      if (found != nullptr && found->id == id)
        byId[id] = found;
    }
  }
  std::vector<AddonDescriptorPtr> result;
  for (auto& [id, addon] : byId)
    result.push_back(addon);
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
