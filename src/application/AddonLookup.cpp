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
#include <sys/stat.h>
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

// The addon.xml files as last parsed. One resource file opened asks for its
// add-on several times, each type of a look-up reads the file again, and
// the files seldom change: a file is parsed again only when its identity,
// size or times on disk differ from those it was parsed with.
struct CParsedFile
{
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  std::shared_ptr<const CVRINTinyXML> document;

  bool Matches(const struct stat& info) const
  {
    return device == info.st_dev && inode == info.st_ino && size == info.st_size &&
           modified.tv_sec == info.st_mtim.tv_sec && modified.tv_nsec == info.st_mtim.tv_nsec &&
           changed.tv_sec == info.st_ctim.tv_sec && changed.tv_nsec == info.st_ctim.tv_nsec;
  }
};

// Enough for every add-on of a large installation; past it the cache starts over.
constexpr size_t MaxParsedFiles = 512;

std::mutex g_parsedLock;
std::map<std::string, CParsedFile> g_parsed;

std::shared_ptr<const CVRINTinyXML> ParsedFile(const std::string& file, const std::string& real,
                                               const struct stat& info)
{
  {
    std::lock_guard<std::mutex> lock(g_parsedLock);
    const auto found = g_parsed.find(real);
    if (found != g_parsed.end() && found->second.Matches(info))
      return found->second.document;
  }
  auto document = std::make_shared<CVRINTinyXML>();
  if (!document->LoadFile(file))
  {
    CLog::Log(LOGERROR, "ADDONS: unable to load %s, Line %d\n%s", file.c_str(),
              document->ErrorRow() + 1, document->ErrorDesc());
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_parsedLock);
  if (g_parsed.size() >= MaxParsedFiles)
    g_parsed.clear();
  // Changed while it was read: the next look-up sees other times and reads it again.
  g_parsed[real] = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim, document};
  return document;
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
    case ADDON_SCREENSAVER:
      return "vrin.ui.screensaver";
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
  const std::string real = CSpecialPaths::TranslatePath(file);
  struct stat info;
  if (::stat(real.c_str(), &info) != 0)
    return nullptr;
  const std::shared_ptr<const CVRINTinyXML> document = ParsedFile(file, real, info);
  if (document == nullptr)
    return nullptr;
  const TiXmlElement* root = document->RootElement();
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
