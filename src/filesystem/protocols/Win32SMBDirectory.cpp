#include "filesystem/protocols/Win32SMBDirectory.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/SMBClient.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace XFILE
{

namespace
{

constexpr const char* ConnectFunction = "XFILE::CWin32SMBDirectory::ConnectAndAuthenticate";
constexpr const char* ResourcesFunction = "localGetNetworkResources";
constexpr uint16_t DosHidden = 0x02;
constexpr uint16_t DosSystem = 0x04;
constexpr int ConnectAttempts = 3;

std::string WithSlash(std::string text)
{
  if (text.empty() || text.back() != '/')
    text += '/';
  return text;
}

CFileItemPtr FolderItem(const std::string& prefix, const std::string& name)
{
  auto item = std::make_shared<CFileItem>(name);
  item->m_bIsFolder = true;
  item->SetPath(prefix + name + "/");
  return item;
}

// Only disk shares; administrative ones (a final '$') come hidden.
bool localGetShares(const CURL& server, const std::string& prefix, CFileItemList& items, int& error)
{
  std::vector<SMBEntry> entries;
  error = CSMBClient::Get().List(server, entries);
  if (error != 0)
    return false;
  CFileItemList shares;
  for (const SMBEntry& entry : entries)
  {
    if (entry.type != SMBEntry::Type::DiskShare)
      continue;
    if (entry.name.empty())
      return false;
    CFileItemPtr item = FolderItem(prefix, entry.name);
    if (entry.name.back() == '$')
      item->SetProperty("file:hidden", true);
    shares.Add(item);
  }
  items.Append(shares);
  return true;
}

// The network's workgroups, or a workgroup's servers (and whatever server a
// browse master lists beside them). Each opens as smb://NAME/: libsmbclient
// tells a workgroup from a server by its NetBIOS name. False when nothing of
// the kind answered.
bool localGetNetworkResources(const std::string& workgroup, CFileItemList& items)
{
  std::vector<SMBEntry> entries;
  const int error = CSMBClient::Get().Browse(workgroup, entries);
  if (error != 0)
  {
    if (workgroup.empty())
      CLog::LogFunction(LOGNOTICE, ResourcesFunction,
                        "Can't open network enumeration for network root. Error: %d", error);
    else
      CLog::LogFunction(LOGNOTICE, ResourcesFunction,
                        "Can't open network enumeration for \"%s\". Error: %d", workgroup.c_str(),
                        error);
    return false;
  }
  CFileItemList found;
  for (const SMBEntry& entry : entries)
  {
    if (entry.type != SMBEntry::Type::Workgroup && entry.type != SMBEntry::Type::Server)
      continue;
    if (entry.name.empty())
    {
      CLog::LogFunction(LOGERROR, ResourcesFunction, "Skipping server with empty remote name");
      continue;
    }
    found.Add(FolderItem("smb://", entry.name));
  }
  // A server answers a browse with its shares: it is no workgroup.
  if (!workgroup.empty() && found.IsEmpty())
    return false;
  items.Append(found);
  return true;
}

std::string Description(const CURL& url)
{
  std::string text;
  if (!url.GetUserName().empty())
  {
    text = "with username \"" + url.GetUserName();
    if (!url.GetDomain().empty())
      text += "@" + url.GetDomain();
    text += "\"";
  }
  else
  {
    text = "without username";
  }
  text += url.GetPassWord().empty() ? " and without password" : " and with password";
  return text;
}

std::string RemoteName(const CURL& url)
{
  std::string name = "\\\\" + url.GetHostName();
  const std::string share = CSMBClient::ResolvedShare(url);
  if (!share.empty())
    name += "\\" + share;
  return name;
}

bool IsLoginError(int error)
{
  return error == EACCES || error == EPERM;
}

bool IsAdministrativeOrHidden(const SMBEntry& entry)
{
  return (entry.attributes & (DosHidden | DosSystem)) != 0 || entry.name[0] == '.';
}

// The URL's resolved components: the share is the first, a folder inside it
// has more.
size_t Depth(const CURL& url)
{
  size_t depth = 0;
  const std::string path = CSMBClient::ToClientPath(url);
  if (path.empty())
    return 0;
  // "smb://host[:port]" then one "/" per component.
  for (size_t i = std::string("smb://").size(); i < path.size(); ++i)
  {
    if (path[i] == '/')
      ++depth;
  }
  return depth;
}

bool HasLabel(const CFileItemList& list, const std::string& label)
{
  for (int i = 0; i < list.Size(); ++i)
  {
    if (list[i]->GetLabel() == label)
      return true;
  }
  return false;
}

std::string LastComponent(const CURL& url)
{
  const std::string path = CSMBClient::ToClientPath(url);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : CURL::Decode(path.substr(slash + 1));
}

} // namespace

CWin32SMBDirectory::~CWin32SMBDirectory() = default;

bool CWin32SMBDirectory::MayNeedLogin(int error)
{
  switch (error)
  {
    case ENOENT: // the file or the share is not there
    case ENODEV:
    case EHOSTUNREACH: // the server is not there
    case EHOSTDOWN:
    case ECONNREFUSED:
    case ENETUNREACH: // no network
    case ENETDOWN:
    case ETIMEDOUT: // the server does not answer
    case ECANCELED: // the caller stopped waiting
      return false;
    default:
      return true;
  }
}

bool CWin32SMBDirectory::ConnectAndAuthenticate(CURL& url, bool allowPromptForCredential)
{
  if (url.GetHostName().empty())
    return false;

  if (url.GetUserName().empty() && url.GetPassWord().empty())
  {
    const auto services = ::GetServices<NetworkShareServices>();
    if (!services->authenticateURL(url))
    {
      // The server's own credentials, when none were saved for the share.
      CURL server(url);
      server.SetFileName("");
      if (services->authenticateURL(server))
      {
        url.SetUserName(server.GetUserName());
        url.SetPassword(server.GetPassWord());
      }
    }
  }

  const std::string remote = RemoteName(url);
  const std::string description = Description(url);
  int error = 0;
  for (int attempt = 0; attempt < ConnectAttempts; ++attempt)
  {
    error = CSMBClient::Get().AddConnection(url, url.GetDomain(), url.GetUserName(),
                                            url.GetPassWord());
    if (error == 0)
    {
      CLog::LogFunction(LOGDEBUG, ConnectFunction, "Connected to \"%s\" %s", remote.c_str(),
                        description.c_str());
      return true;
    }
    if (IsLoginError(error))
    {
      if (error == EACCES)
        CLog::LogFunction(LOGERROR, ConnectFunction, "Doesn't have permissions to access \"%s\" %s",
                          remote.c_str(), description.c_str());
      else
        CLog::LogFunction(LOGERROR, ConnectFunction,
                          "Username/password combination was not accepted by \"%s\" when trying "
                          "to connect %s",
                          remote.c_str(), description.c_str());
      if (allowPromptForCredential)
      {
        // The prompt needs the user's name, never the refused password.
        CURL prompt(url);
        prompt.SetPassword("");
        RequireAuthentication(prompt);
      }
      return false;
    }
    if (!MayNeedLogin(error))
    {
      CLog::LogFunction(LOGERROR, ConnectFunction, "Can't find \"%s\"", remote.c_str());
      return false;
    }
    if (error == EBUSY)
      CLog::LogFunction(LOGNOTICE, ConnectFunction, "Network is busy for \"%s\"", remote.c_str());
  }
  CLog::LogFunction(LOGWARNING, ConnectFunction, "Can't connect to \"%s\" %s. Error code: %d",
                    remote.c_str(), description.c_str(), error);
  return false;
}

bool CWin32SMBDirectory::ConnectCopy(const CURL& url, bool allowPrompt)
{
  CURL copy(url);
  return ConnectAndAuthenticate(copy, allowPrompt);
}

bool CWin32SMBDirectory::GetNetworkResources(const CURL& url, CFileItemList& items)
{
  if (url.GetHostName().empty())
  {
    // Without a browse master answering, the network shows no workgroups.
    if (!localGetNetworkResources("", items))
      items.Clear();
    return true;
  }
  // A workgroup has no port and no login of its own.
  const bool mayBeWorkgroup = !url.HasPort() && url.GetUserName().empty() &&
                              url.GetPassWord().empty();
  if (mayBeWorkgroup && CSMBClient::Get().IsWorkgroup(url.GetHostName()))
    return localGetNetworkResources(url.GetHostName(), items);
  int error = 0;
  if (localGetShares(url, WithSlash(url.Get()), items, error))
    return true;
  // A workgroup not met in the network's listing (a saved source): a server
  // that refused the login is asked for one instead.
  return mayBeWorkgroup && !IsLoginError(error) &&
         localGetNetworkResources(url.GetHostName(), items);
}

bool CWin32SMBDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  items.Clear();
  const bool allowPrompt = (m_flags & LIST_ALLOW_PROMPT) != 0;

  if (CSMBClient::ResolvedShare(url).empty())
  {
    if (GetNetworkResources(url, items))
      return true;
    if (!ConnectCopy(url, allowPrompt))
      return false;
    // Listed again under the URL as given: the connection holds the
    // credentials, the item paths need not.
    items.Clear();
    return GetNetworkResources(url, items);
  }

  if (url.GetHostName().empty() || CSMBClient::ToClientPath(url).empty())
    return false;

  std::vector<SMBEntry> entries;
  int error = CSMBClient::Get().List(url, entries);
  if (error != 0)
  {
    if (!MayNeedLogin(error))
      return false;
    if (ConnectCopy(url, allowPrompt))
      error = CSMBClient::Get().List(url, entries);
  }
  if (error != 0)
  {
    if (IsLoginError(error))
    {
      // The connection's own record names the user; keep it.
      if (allowPrompt && m_requirements->isNull())
      {
        CURL prompt(url);
        prompt.SetPassword("");
        RequireAuthentication(prompt);
      }
      return false;
    }
    if (error == ENOENT)
      return TestExists(url, false);
    return false;
  }

  const std::string base = WithSlash(url.Get());
  for (const SMBEntry& entry : entries)
  {
    if (entry.name.empty())
      continue;
    auto item = std::make_shared<CFileItem>(entry.name);
    item->m_bIsFolder = entry.type == SMBEntry::Type::Folder;
    item->SetPath(base + entry.name + (item->m_bIsFolder ? "/" : ""));
    if (IsAdministrativeOrHidden(entry))
      item->SetProperty("file:hidden", true);
    struct tm local;
    const time_t modified = entry.modified;
    if (localtime_r(&modified, &local) != nullptr)
      item->m_dateTime = local;
    if (!item->m_bIsFolder)
      item->m_dwSize = static_cast<int64_t>(entry.size);
    items.Add(item);
  }
  return true;
}

bool CWin32SMBDirectory::Create(const CURL& url)
{
  return RealCreate(url, true);
}

bool CWin32SMBDirectory::RealCreate(const CURL& url, bool tryToConnect)
{
  // The share itself cannot be made here.
  if (url.GetHostName().empty() || Depth(url) < 2)
    return false;

  const int error = CSMBClient::Get().MakeFolder(url);
  if (error == 0)
  {
    const std::string name = LastComponent(url);
    if (!name.empty() && name[0] == '.')
    {
      uint16_t attributes = 0;
      if (CSMBClient::Get().GetAttributes(url, attributes) != 0 ||
          ((attributes & DosHidden) == 0 &&
           CSMBClient::Get().SetAttributes(url, attributes | DosHidden) != 0))
        CLog::LogFunction(LOGWARNING, "XFILE::CWin32SMBDirectory::RealCreate",
                          "Can't set hidden attribute for newly created directory \"%s\"",
                          url.GetRedacted().c_str());
    }
    return true;
  }
  if (error == EEXIST)
    return TestExists(url, false);
  if (tryToConnect && MayNeedLogin(error) && ConnectCopy(url, false))
    return RealCreate(url, false);
  return false;
}

bool CWin32SMBDirectory::Exists(const CURL& url)
{
  return TestExists(url, true);
}

bool CWin32SMBDirectory::TestExists(const CURL& url, bool tryToConnect)
{
  if (url.GetHostName().empty())
    return true;

  const size_t depth = Depth(url);
  if (depth >= 2)
  {
    struct stat st;
    const int error = CSMBClient::Get().Stat(url, st);
    if (error == 0)
      return S_ISDIR(st.st_mode);
    if (tryToConnect && MayNeedLogin(error) && ConnectCopy(url, false))
      return TestExists(url, false);
    return false;
  }

  if (depth == 1)
  {
    // Only disk shares open as folders.
    struct stat st;
    if (CSMBClient::Get().Stat(url, st) == 0)
      return S_ISDIR(st.st_mode);
  }

  CFileItemList list;
  if (depth == 1)
  {
    CURL server(url);
    server.SetFileName("");
    if (GetNetworkResources(server, list))
      return HasLabel(list, CSMBClient::ResolvedShare(url));
    if (tryToConnect && ConnectCopy(url, false))
      return TestExists(url, false);
    return false;
  }

  CURL network(url);
  network.SetHostName("");
  network.SetPort(0);
  if (GetNetworkResources(network, list) && HasLabel(list, url.GetHostName()))
    return true;
  // Without network browsing a server shows itself by its share list.
  CFileItemList shares;
  return GetNetworkResources(url, shares);
}

bool CWin32SMBDirectory::Remove(const CURL& url)
{
  if (CSMBClient::ToClientPath(url).empty())
    return false;
  const int error = CSMBClient::Get().RemoveFolder(url);
  if (error == 0)
    return true;
  if (!MayNeedLogin(error))
    return false;
  if (ConnectCopy(url, false) && CSMBClient::Get().RemoveFolder(url) == 0)
    return true;
  return !TestExists(url, false);
}

} // namespace XFILE
