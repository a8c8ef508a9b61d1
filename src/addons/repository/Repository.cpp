#include "addons/repository/Repository.h"

#include "addons/AddonMgr.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/CurlFile.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/ZipFile.h"
#include "paths/MimeTypes.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <exception>

namespace ADDON
{

namespace
{

// An attribute of a named child ("info@compressed"): the look-up reads
// children and the element's own attributes, not a child's attributes.
std::string ChildAttribute(const CAddonMgr& manager, const CPluginConfigElement* element,
                           const std::string& child, const std::string& attribute)
{
  std::vector<const CPluginConfigElement*> children;
  if (!manager.GetExtElements(element, child, children) || children.empty())
    return "";
  return manager.GetExtValue(children.front(), "@" + attribute);
}

CRepository::DirEntry EntryOf(const CAddonMgr& manager, const CPluginConfigElement* element,
                              const AddonVersion& version)
{
  CRepository::DirEntry dir;
  dir.version = version;
  dir.checksum = manager.GetExtValue(element, "checksum");
  dir.compressed = ChildAttribute(manager, element, "info", "compressed") == "true";
  dir.info = manager.GetExtValue(element, "info");
  dir.datadir = manager.GetExtValue(element, "datadir");
  dir.zipped = ChildAttribute(manager, element, "datadir", "zip") == "true";
  dir.hashes = manager.GetExtValue(element, "hashes") == "true";
  return dir;
}

} // namespace

CRepository::CRepository(const AddonProps& props) : CAddon(props) {}

CRepository::CRepository(const CPluginExtension* ext) : CAddon(ext)
{
  if (ext == nullptr)
    return;
  CAddonMgr& manager = CAddonMgr::GetInstance();
  AddonVersion application("0.0.0");
  AddonPtr self;
  if (manager.GetAddon("vrin.addon", self))
    application = self->Version();

  for (const CPluginConfigElement& child : ext->configuration.children)
  {
    if (child.name != "dir")
      continue;
    const AddonVersion minimum(manager.GetExtValue(&child, "@minversion"));
    if (minimum > application)
      continue;
    m_dirs.push_back(EntryOf(manager, &child, minimum));
  }
  if (!manager.GetExtValue(&ext->configuration, "info").empty())
    m_dirs.push_back(EntryOf(manager, &ext->configuration, AddonVersion("0.0.0")));
}

CRepository::CRepository(const CRepository& other) : CAddon(other), m_dirs(other.m_dirs) {}

CRepository::~CRepository() = default;

AddonPtr CRepository::Clone() const
{
  return std::make_shared<CRepository>(*this);
}

std::string CRepository::FetchFile(const std::string& url, size_t maxSize)
{
  try
  {
    XFILE::CFile file;
    if (!file.Open(url))
      return "";
    std::string content;
    char buffer[1024];
    ssize_t read = 0;
    while ((read = file.Read(buffer, sizeof(buffer))) > 0)
    {
      if (content.size() + static_cast<size_t>(read) > maxSize)
        return "";
      content.append(buffer, static_cast<size_t>(read));
    }
    return read < 0 ? "" : content;
  }
  catch (const std::exception&)
  {
    return "";
  }
}

bool CRepository::FetchIndex(const std::string& url, VECADDONS& addons)
{
  XFILE::CCurlFile http;
  http.SetAcceptEncoding("gzip");
  std::string response;
  if (!http.Open(CURL(url)))
    return false;
  const bool whole = http.ReadAll(response, MaxIndexSize);
  const std::string mime = http.GetMimeType();
  http.Close();
  if (!whole)
    return false;

  if (TextUtils::EqualsNoCase(PathUtils::GetExtension(CURL(url).GetFileName()), ".gz") ||
      CMimeTypes::GetFileTypeFromMime(mime) == CMimeTypes::FileKind::GZip)
  {
    CLog::Log(LOGDEBUG, "CRepository '%s' is gzip. decompressing", CURL::GetRedacted(url).c_str());
    std::string inflated;
    if (!XFILE::CZipFile::InflateGzipText(response, inflated))
      return false;
    response.swap(inflated);
  }

  CVRINTinyXML document;
  if (!document.Parse(response) || document.RootElement() == nullptr)
  {
    CLog::Log(LOGERROR, "CRepository: Failed to parse addons.xml. Malformated.");
    return false;
  }
  if (!CAddonMgr::GetInstance().AddonsFromRepoXML(document.RootElement(), addons))
  {
    CLog::Log(LOGERROR, "CRepository: Failed to parse addons.xml. Malformated.");
    return false;
  }
  return true;
}

bool CRepository::Parse(const DirEntry& dir, VECADDONS& addons)
{
  VECADDONS read;
  if (!FetchIndex(dir.info, read))
    return false;
  for (const AddonPtr& addon : read)
  {
    AddonProps& props = addon->Props();
    const std::string id = addon->ID();
    const std::string version = addon->Version().asString();
    if (dir.zipped)
    {
      props.path = PathUtils::AddFileToFolder(
          dir.datadir, TextUtils::Format("%s/%s-%s.zip", id.c_str(), id.c_str(), version.c_str()));
      if (!props.changelog.empty())
        props.changelog = PathUtils::AddFileToFolder(
            dir.datadir, TextUtils::Format("%s/changelog-%s.txt", id.c_str(), version.c_str()));
    }
    else
    {
      props.path = PathUtils::AddFileToFolder(dir.datadir, id + "/");
      if (!props.changelog.empty())
        props.changelog = PathUtils::AddFileToFolder(dir.datadir, id + "/changelog.txt");
    }
    if (!props.icon.empty())
      props.icon = PathUtils::AddFileToFolder(dir.datadir, id + "/icon.png");
    if (!props.fanart.empty())
      props.fanart = PathUtils::AddFileToFolder(dir.datadir, id + "/fanart.jpg");
    addons.push_back(addon);
  }
  return true;
}

std::string CRepository::GetAddonHash(const AddonPtr& addon) const
{
  if (!addon)
    return "";
  const auto dir = std::find_if(m_dirs.begin(), m_dirs.end(), [&addon](const DirEntry& entry) {
    return !entry.datadir.empty() && PathUtils::IsInPath(addon->Path(), entry.datadir);
  });
  if (dir == m_dirs.end() || !dir->hashes)
    return "";
  // A hash file is one line; anything longer is not one.
  const std::string text = FetchFile(addon->Path() + ".md5", 4096);
  return text.substr(0, text.find_first_of(" \n"));
}

void RegisterRepositoryCreator(CAddonMgr& manager)
{
  manager.RegisterAddonCreator(
      ADDON_REPOSITORY,
      [](const CPluginExtension* ext) { return std::make_shared<CRepository>(ext); },
      [](const AddonProps& props) { return std::make_shared<CRepository>(props); });
}

} // namespace ADDON
