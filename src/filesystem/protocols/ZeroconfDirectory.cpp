/*
 * Turns the services the zeroconf browser has found into folder items, and opens one of them as a
 * share. An address with nothing after the scheme lists the found services whose type is in the
 * table; any other address carries an encoded service path, which is first resolved to host and
 * port. The resolved service then gives either one folder item, when its TXT records name an
 * acceptable path, or the listing of its own protocol through CDirectory. The class has no fields:
 * the found services live in the browser behind ZeroconfDirectoryServices.
 */
#include "filesystem/protocols/ZeroconfDirectory.h"

#include "core/Log.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/ZeroconfDirectoryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <exception>
#include <memory>

namespace XFILE
{
namespace
{
// The type is compared whole, trailing dot included: "_smb._tcp" without the dot finds nothing.
struct KnownType
{
  const char* type;
  const char* protocol;
  const char* displayName;
};

constexpr KnownType KnownTypes[] = {
    {"_smb._tcp.", "smb", "SAMBA"},      {"_ftp._tcp.", "ftp", "FTP"},
    {"_webdav._tcp.", "dav", "WebDAV"},  {"_nfs._tcp.", "nfs", "NFS"},
    {"_sftp-ssh._tcp.", "sftp", "SFTP"},
};

const KnownType* Find(const std::string& type)
{
  for (const KnownType& known : KnownTypes)
    if (type == known.type)
      return &known;
  return nullptr;
}

// A "path" record names a folder on the announced server, nothing else: no
// scheme, no host part, no way up.
bool IsSafeSharePath(const std::string& path)
{
  if (path.find("://") != std::string::npos || path.compare(0, 2, "//") == 0 ||
      path.find('\\') != std::string::npos)
    return false;
  // Goes part by part so that only a whole ".." is refused: "a/../b" fails at its second part,
  // while "a..b" passes.
  size_t start = 0;
  while (start <= path.size())
  {
    const size_t end = path.find('/', start);
    const std::string part = path.substr(start, end == std::string::npos ? end : end - start);
    if (part == "..")
      return false;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return true;
}

std::string Record(const ZeroconfServiceRecord& service, const char* key)
{
  const auto it = service.txt.find(key);
  return it != service.txt.end() ? it->second : std::string();
}
} // namespace

CZeroconfDirectory::CZeroconfDirectory()
{
  // Browsing goes on in the background, so a listing made right after the first start can hold
  // fewer services than a later one.
  GetServices<ZeroconfDirectoryServices>()->startBrowsing();
}

CZeroconfDirectory::~CZeroconfDirectory() = default;

std::string CZeroconfDirectory::ProtocolOf(const std::string& type)
{
  const KnownType* known = Find(type);
  return known != nullptr ? known->protocol : "";
}

std::string CZeroconfDirectory::DisplayNameOf(const std::string& type)
{
  const KnownType* known = Find(type);
  return known != nullptr ? known->displayName : type;
}

int CZeroconfDirectory::GetCacheType(const CURL& /*url*/) const
{
  return LISTING_CACHE_NONE;
}

// Puts the user name and password of the records "u" and "p" into url even when it then returns
// false, because GetDirectory lists that same url next and needs the login. True means that one
// folder item was added.
bool CZeroconfDirectory::ItemFromTxtRecords(const ZeroconfServiceRecord& service, CURL& url,
                                            CFileItemList& items)
{
  if (service.txt.empty())
    return false;
  std::string path = Record(service, "path");
  const std::string user = Record(service, "u");
  const std::string password = Record(service, "p");
  if (!user.empty())
    url.SetUserName(user);
  if (!password.empty())
    url.SetPassword(password);
  if (!path.empty() && !IsSafeSharePath(path))
  {
    CLog::Log(LOGWARNING, "CZeroconfDirectory::GetDirectory path record of %s refused",
              service.name.c_str());
    path.clear();
  }
  if (path.empty())
    return false;

  std::string itemPath = url.Get();
  // Leaves one slash at the joint: "/films" goes after a URL without its end slash, "films" after
  // one with it.
  if (path.front() == '/')
    PathUtils::RemoveSlashAtEnd(itemPath);
  else
    PathUtils::AddSlashAtEnd(itemPath);
  std::string folder = path;
  PathUtils::AddSlashAtEnd(folder);
  itemPath += folder;

  std::string label = path;
  PathUtils::RemoveSlashAtEnd(label);
  label = PathUtils::GetFileName(label);
  if (label.empty())
    label = "/";

  auto item = std::make_shared<CFileItem>();
  item->SetPath(itemPath);
  item->m_bIsFolder = true;
  item->SetLabel(label);
  item->SetLabelPreformatted(true);
  item->m_bIsShareOrDrive = true;
  item->FillInDefaultIcon();
  items.Add(item);
  return true;
}

bool CZeroconfDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string text = url.Get();
  try
  {
    std::string rest = text.size() > 11 ? text.substr(11) : std::string();
    PathUtils::RemoveSlashAtEnd(rest);
    const auto services = GetServices<ZeroconfDirectoryServices>();
    if (rest.empty())
    {
      for (const ZeroconfServiceRecord& service : services->foundServices())
      {
        // The browser may also know types added through addServiceType, for which the table has no
        // protocol to open.
        const KnownType* known = Find(service.type);
        if (known == nullptr)
          continue;
        auto item = std::make_shared<CFileItem>();
        item->SetLabel(service.name + " (" + known->displayName + ")");
        item->SetLabelPreformatted(true);
        item->SetPath("zeroconf://" + CURL::Encode(service.path));
        item->m_bIsFolder = true;
        item->FillInDefaultIcon();
        items.Add(item);
      }
      return true;
    }

    ZeroconfServiceRecord service;
    // Waits up to one second. The path is the one encoded into the item's address above; a
    // malformed one throws and ends in the catch below as a failed listing.
    if (!services->resolveService(CURL::Decode(rest), 1.0, service))
    {
      CLog::Log(LOGINFO,
                "CZeroconfDirectory::GetDirectory service ( %s ) could not be resolved in time",
                service.name.c_str());
      return false;
    }
    const KnownType* known = Find(service.type);
    if (known == nullptr)
    {
      CLog::Log(LOGERROR, "CZeroconfDirectory::GetDirectory Unknown service type (%s), skipping; ",
                service.type.c_str());
      return false;
    }
    CURL service_url;
    service_url.SetProtocol(known->protocol);
    service_url.SetHostName(service.ip);
    service_url.SetPort(service.port);
    if (ItemFromTxtRecords(service, service_url, items))
      return true;
    return CDirectory::GetDirectory(service_url, items, "", LIST_ALLOW_PROMPT);
  }
  catch (const std::exception& error)
  {
    CLog::Log(LOGERROR,
              "CZeroconfDirectory::GetDirectory failed getting directory: '%s'. Error: '%s'",
              url.GetRedacted().c_str(), error.what());
    return false;
  }
}

} // namespace XFILE
