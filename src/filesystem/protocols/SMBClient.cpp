#include "filesystem/protocols/SMBClient.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libsmbclient.h>

namespace XFILE
{

namespace
{

constexpr const char* DosModeAttribute = "system.dos_attr.mode";

SMBCCTX* AsContext(void* context)
{
  return static_cast<SMBCCTX*>(context);
}

CSMBClient* ClientOf(SMBCCTX* context)
{
  return static_cast<CSMBClient*>(smbc_getOptionUserData(context));
}

void CopyOut(const std::string& text, char* buffer, int size)
{
  if (buffer == nullptr || size <= 0)
    return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
}

std::string Text(const char* text)
{
  return text != nullptr ? text : "";
}

void Anonymous(SMBCCTX* /*context*/, const char* /*server*/, const char* /*share*/,
               char* /*workgroup*/, int /*workgroupLength*/, char* userName, int userNameLength,
               char* password, int passwordLength)
{
  CopyOut("", userName, userNameLength);
  CopyOut("", password, passwordLength);
}

void Authenticate(SMBCCTX* context, const char* server, const char* share, char* workgroup,
                  int workgroupLength, char* userName, int userNameLength, char* password,
                  int passwordLength)
{
  const CSMBClient* client = ClientOf(context);
  const CSMBClient::Credentials* found = client != nullptr
                                             ? client->FindCredentials(Text(server), Text(share))
                                             : nullptr;
  // The library offers "guest" by default; nothing saved means anonymous.
  if (found == nullptr)
  {
    CopyOut("", userName, userNameLength);
    CopyOut("", password, passwordLength);
    return;
  }
  if (!found->domain.empty())
    CopyOut(found->domain, workgroup, workgroupLength);
  CopyOut(found->userName, userName, userNameLength);
  CopyOut(found->password, password, passwordLength);
}

std::string ServerKey(const CSMBClient& client, const char* server, const char* share,
                      const char* workgroup, const char* userName)
{
  return Text(server) + ":" + std::to_string(client.CallPort()) + "/" + Text(share) + "|" +
         Text(workgroup) + "|" + Text(userName);
}

int AddServer(SMBCCTX* context, SMBCSRV* server, const char* name, const char* share,
              const char* workgroup, const char* userName)
{
  CSMBClient* client = ClientOf(context);
  if (client == nullptr)
    return 1;
  client->Servers().emplace_back(ServerKey(*client, name, share, workgroup, userName), server);
  return 0;
}

SMBCSRV* GetServer(SMBCCTX* context, const char* name, const char* share, const char* workgroup,
                   const char* userName)
{
  CSMBClient* client = ClientOf(context);
  if (client == nullptr)
    return nullptr;
  const std::string key = ServerKey(*client, name, share, workgroup, userName);
  for (const auto& [cached, server] : client->Servers())
  {
    if (cached == key)
      return static_cast<SMBCSRV*>(server);
  }
  return nullptr;
}

int RemoveServer(SMBCCTX* context, SMBCSRV* server)
{
  CSMBClient* client = ClientOf(context);
  if (client == nullptr)
    return 1;
  auto& servers = client->Servers();
  const auto it = std::find_if(servers.begin(), servers.end(),
                               [server](const auto& entry) { return entry.second == server; });
  if (it == servers.end())
    return 1;
  servers.erase(it);
  return 0;
}

int PurgeServers(SMBCCTX* context)
{
  CSMBClient* client = ClientOf(context);
  if (client == nullptr)
    return 0;
  // Removing a server takes it out of the list through RemoveServer.
  std::vector<void*> servers;
  for (const auto& entry : client->Servers())
    servers.push_back(entry.second);
  int notAll = 0;
  for (void* server : servers)
  {
    if (smbc_getFunctionRemoveUnusedServer(context)(context, static_cast<SMBCSRV*>(server)) != 0)
      notAll = 1;
  }
  return notAll;
}

std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

bool IsSafeByte(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// The library decodes every part of its URLs; '%', '?', '@' and ';' in a
// name would otherwise change what the URL names.
std::string EncodePart(const std::string& text)
{
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char ch : text)
  {
    const auto c = static_cast<unsigned char>(ch);
    if (IsSafeByte(c))
    {
      encoded += ch;
      continue;
    }
    encoded += '%';
    encoded += hex[c >> 4];
    encoded += hex[c & 0x0F];
  }
  return encoded;
}

// The components of url's file name with "." and ".." resolved; false when
// ".." climbs above the server.
bool ResolvedComponents(const CURL& url, std::vector<std::string>& parts)
{
  parts.clear();
  const std::string& name = url.GetFileName();
  size_t start = 0;
  while (start <= name.size())
  {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = name.size();
    std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (part == "..")
    {
      if (parts.empty())
        return false;
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return true;
}

SMBEntry::Type TypeOf(unsigned int type)
{
  switch (type)
  {
    case SMBC_WORKGROUP:
      return SMBEntry::Type::Workgroup;
    case SMBC_SERVER:
      return SMBEntry::Type::Server;
    case SMBC_FILE_SHARE:
      return SMBEntry::Type::DiskShare;
    case SMBC_PRINTER_SHARE:
      return SMBEntry::Type::PrinterShare;
    case SMBC_COMMS_SHARE:
      return SMBEntry::Type::CommsShare;
    case SMBC_IPC_SHARE:
      return SMBEntry::Type::IpcShare;
    case SMBC_DIR:
      return SMBEntry::Type::Folder;
    case SMBC_FILE:
      return SMBEntry::Type::File;
    default:
      return SMBEntry::Type::Other;
  }
}

bool IsDotName(const char* name)
{
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

int LastError()
{
  return errno != 0 ? errno : EIO;
}

} // namespace

// Holds the client's lock for one library call and tells the callbacks which
// host and port the call is for.
class CSMBClient::CCall
{
public:
  CCall(CSMBClient& client, const CURL& url) : m_client(client), m_lock(client.m_lock)
  {
    m_client.m_callHost = url.GetHostName();
    m_client.m_callPort = url.GetPort();
    errno = 0;
  }
  ~CCall()
  {
    m_client.m_callHost.clear();
    m_client.m_callPort = 0;
  }
  CCall(const CCall&) = delete;
  CCall& operator=(const CCall&) = delete;

private:
  CSMBClient& m_client;
  CScopedLock m_lock;
};

CSMBClient& CSMBClient::Get()
{
  // Never destroyed: files of other static objects may still close at exit.
  static CSMBClient* client = new CSMBClient();
  return *client;
}

std::string CSMBClient::ConnectionKey(const std::string& host, int port, const std::string& share)
{
  return Lower(host) + ":" + std::to_string(port) + "/" + Lower(share);
}

std::string CSMBClient::ToClientPath(const CURL& url)
{
  if (url.GetHostName().empty())
    return "";
  std::vector<std::string> parts;
  if (!ResolvedComponents(url, parts))
    return "";
  std::string path = "smb://" + EncodePart(url.GetHostName());
  if (url.HasPort())
    path += ":" + std::to_string(url.GetPort());
  for (const std::string& part : parts)
    path += "/" + EncodePart(part);
  return path;
}

std::string CSMBClient::ResolvedShare(const CURL& url)
{
  std::vector<std::string> parts;
  if (!ResolvedComponents(url, parts) || parts.empty())
    return "";
  return parts.front();
}

const CSMBClient::Credentials* CSMBClient::FindCredentials(const std::string& server,
                                                           const std::string& share) const
{
  if (m_callHost.empty() || !TextUtils::EqualsNoCase(server, m_callHost))
    return nullptr;
  // The share list comes through IPC$, on the server's own credentials.
  const std::string key = ConnectionKey(server, m_callPort,
                                        TextUtils::EqualsNoCase(share, "IPC$") ? "" : share);
  const auto it = m_connections.find(key);
  return it != m_connections.end() ? &it->second : nullptr;
}

bool CSMBClient::EnsureContext()
{
  if (m_context != nullptr)
    return true;
  SMBCCTX* context = smbc_new_context();
  if (context == nullptr)
  {
    CLog::Log(LOGERROR, "CSMBClient: can't create the SMB client context");
    return false;
  }
  smbc_setDebug(context, 0);
  smbc_setOptionDebugToStderr(context, 1);
  smbc_setOptionUserData(context, this);
  // A refused login is an error, never a silent anonymous session.
  smbc_setOptionNoAutoAnonymousLogin(context, 1);
  smbc_setFunctionAuthDataWithContext(context, &Authenticate);
  smbc_setFunctionAddCachedServer(context, &AddServer);
  smbc_setFunctionGetCachedServer(context, &GetServer);
  smbc_setFunctionRemoveCachedServer(context, &RemoveServer);
  smbc_setFunctionPurgeCachedServers(context, &PurgeServers);
  if (smbc_init_context(context) == nullptr)
  {
    CLog::Log(LOGERROR, "CSMBClient: can't initialise the SMB client context (%s)",
              std::strerror(errno));
    smbc_free_context(context, 1);
    return false;
  }
  m_context = context;
  return true;
}

bool CSMBClient::IsCurrent(const SMBFileHandle& handle) const
{
  return handle.file != nullptr && m_context != nullptr && handle.generation == m_generation;
}

int CSMBClient::AddConnection(const CURL& url, const std::string& domain,
                              const std::string& userName, const std::string& password)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  const std::string key = ConnectionKey(url.GetHostName(), url.GetPort(), ResolvedShare(url));

  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  m_connections[key] = Credentials{domain, userName, password};
  // Opening the share (or the server's share list) makes the connection.
  SMBCCTX* context = AsContext(m_context);
  SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, (path + "/").c_str());
  if (dir == nullptr)
  {
    const int error = LastError();
    m_connections.erase(key);
    return error;
  }
  smbc_getFunctionClosedir(context)(context, dir);
  return 0;
}

bool CSMBClient::HasConnection(const CURL& url) const
{
  CScopedLock lock(m_lock);
  return m_connections.count(ConnectionKey(url.GetHostName(), url.GetPort(), ResolvedShare(url))) >
         0;
}

void CSMBClient::Close()
{
  CScopedLock lock(m_lock);
  if (m_context != nullptr)
    smbc_free_context(AsContext(m_context), 1);
  m_context = nullptr;
  if (m_browseContext != nullptr)
    smbc_free_context(AsContext(m_browseContext), 1);
  m_browseContext = nullptr;
  ++m_generation;
  m_connections.clear();
  m_servers.clear();
  m_workgroups.clear();
}

bool CSMBClient::IsWorkgroup(const std::string& name) const
{
  CScopedLock lock(m_lock);
  return m_workgroups.count(Lower(name)) > 0;
}

bool CSMBClient::EnsureBrowseContext()
{
  if (m_browseContext != nullptr)
    return true;
  SMBCCTX* context = smbc_new_context();
  if (context == nullptr)
  {
    CLog::Log(LOGERROR, "CSMBClient: can't create the SMB browsing context");
    return false;
  }
  smbc_setDebug(context, 0);
  smbc_setOptionDebugToStderr(context, 1);
  // Browsing is anonymous: no credentials reach a browse master, and its
  // connections stay out of the credential-keyed cache of the other
  // context.
  smbc_setFunctionAuthDataWithContext(context, &Anonymous);
  if (smbc_init_context(context) == nullptr)
  {
    CLog::Log(LOGERROR, "CSMBClient: can't initialise the SMB browsing context (%s)",
              std::strerror(errno));
    smbc_free_context(context, 1);
    return false;
  }
  m_browseContext = context;
  return true;
}

int CSMBClient::Browse(const std::string& workgroup, std::vector<SMBEntry>& entries)
{
  entries.clear();
  const std::string path = workgroup.empty() ? "smb://" : "smb://" + EncodePart(workgroup) + "/";
  CCall call(*this, CURL(path));
  if (!EnsureBrowseContext())
    return EIO;
  SMBCCTX* context = AsContext(m_browseContext);
  // The browse lists travel only over SMB1 (NetServerEnum2 through the
  // LANMAN pipe): the connections made for them, and only they, may use it.
  // The setting is the library's, for every context: it is put back at once,
  // under the client's lock that every call takes.
  smbc_setOptionProtocols(context, "NT1", "NT1");
  SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, path.c_str());
  int error = dir == nullptr ? LastError() : 0;
  while (dir != nullptr)
  {
    errno = 0;
    const smbc_dirent* dirent = smbc_getFunctionReaddir(context)(context, dir);
    if (dirent == nullptr)
    {
      if (errno != 0 && errno != ENOENT)
        error = errno;
      break;
    }
    SMBEntry entry;
    entry.name = dirent->name;
    entry.type = TypeOf(dirent->smbc_type);
    entries.push_back(std::move(entry));
  }
  if (dir != nullptr)
    smbc_getFunctionClosedir(context)(context, dir);
  smbc_setOptionProtocols(context, "default", "default");
  if (workgroup.empty() && error == 0)
  {
    m_workgroups.clear();
    for (const SMBEntry& entry : entries)
    {
      if (entry.type == SMBEntry::Type::Workgroup)
        m_workgroups.insert(Lower(entry.name));
    }
  }
  return error;
}

int CSMBClient::List(const CURL& url, std::vector<SMBEntry>& entries)
{
  if (url.GetHostName().empty())
    return Browse("", entries);
  entries.clear();
  std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  path += "/";
  // Folders inside a share come with their sizes, attributes and times.
  const bool inShare = !ResolvedShare(url).empty();

  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, path.c_str());
  if (dir == nullptr)
    return LastError();

  int error = 0;
  while (true)
  {
    errno = 0;
    SMBEntry entry;
    if (inShare)
    {
      const libsmb_file_info* info = smbc_getFunctionReaddirPlus(context)(context, dir);
      if (info == nullptr)
        break;
      if (info->name == nullptr || IsDotName(info->name))
        continue;
      entry.name = info->name;
      entry.attributes = info->attrs;
      entry.type = (info->attrs & SMBC_DOS_MODE_DIRECTORY) != 0 ? SMBEntry::Type::Folder
                                                                : SMBEntry::Type::File;
      entry.size = info->size;
      entry.modified = info->mtime_ts.tv_sec;
    }
    else
    {
      const smbc_dirent* dirent = smbc_getFunctionReaddir(context)(context, dir);
      if (dirent == nullptr)
        break;
      if (IsDotName(dirent->name))
        continue;
      entry.name = dirent->name;
      entry.type = TypeOf(dirent->smbc_type);
    }
    entries.push_back(std::move(entry));
  }
  // The end of a listing leaves errno alone; a broken connection does not.
  if (errno != 0 && errno != ENOENT)
    error = errno;
  smbc_getFunctionClosedir(context)(context, dir);
  return error;
}

int CSMBClient::Stat(const CURL& url, struct stat& st)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  std::memset(&st, 0, sizeof(st));
  return smbc_getFunctionStat(context)(context, path.c_str(), &st) == 0 ? 0 : LastError();
}

int CSMBClient::MakeFolder(const CURL& url)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  return smbc_getFunctionMkdir(context)(context, path.c_str(), 0777) == 0 ? 0 : LastError();
}

int CSMBClient::RemoveFolder(const CURL& url)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  return smbc_getFunctionRmdir(context)(context, path.c_str()) == 0 ? 0 : LastError();
}

int CSMBClient::Unlink(const CURL& url)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  return smbc_getFunctionUnlink(context)(context, path.c_str()) == 0 ? 0 : LastError();
}

int CSMBClient::Rename(const CURL& from, const CURL& to)
{
  const std::string fromPath = ToClientPath(from);
  const std::string toPath = ToClientPath(to);
  if (fromPath.empty() || toPath.empty())
    return EINVAL;
  // One context moves files only within a server.
  if (!TextUtils::EqualsNoCase(from.GetHostName(), to.GetHostName()) ||
      from.GetPort() != to.GetPort())
    return EXDEV;
  CCall call(*this, from);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  // The library replaces an existing target; a rename here never does.
  struct stat st;
  if (smbc_getFunctionStat(context)(context, toPath.c_str(), &st) == 0)
    return EEXIST;
  errno = 0;
  return smbc_getFunctionRename(context)(context, fromPath.c_str(), context, toPath.c_str()) == 0
             ? 0
             : LastError();
}

int CSMBClient::GetAttributes(const CURL& url, uint16_t& attributes)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  char value[64] = {};
  if (smbc_getFunctionGetxattr(context)(context, path.c_str(), DosModeAttribute, value,
                                        sizeof(value) - 1) < 0)
    return LastError();
  char* end = nullptr;
  const unsigned long mode = std::strtoul(value, &end, 0);
  if (end == value)
    return EIO;
  attributes = static_cast<uint16_t>(mode);
  return 0;
}

int CSMBClient::SetAttributes(const CURL& url, uint16_t attributes)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  char value[16];
  std::snprintf(value, sizeof(value), "0x%x", static_cast<unsigned int>(attributes));
  return smbc_getFunctionSetxattr(context)(context, path.c_str(), DosModeAttribute, value,
                                           std::strlen(value), 0) == 0
             ? 0
             : LastError();
}

int CSMBClient::Open(const CURL& url, int flags, SMBFileHandle& handle)
{
  handle = SMBFileHandle();
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  CCall call(*this, url);
  if (!EnsureContext())
    return EIO;
  SMBCCTX* context = AsContext(m_context);
  SMBCFILE* file = smbc_getFunctionOpen(context)(context, path.c_str(), flags, 0666);
  if (file == nullptr)
    return LastError();
  handle.file = file;
  handle.generation = m_generation;
  return 0;
}

ssize_t CSMBClient::Read(const SMBFileHandle& handle, void* buffer, size_t size)
{
  CScopedLock lock(m_lock);
  if (!IsCurrent(handle))
    return -EBADF;
  SMBCCTX* context = AsContext(m_context);
  errno = 0;
  const ssize_t read = smbc_getFunctionRead(context)(context, static_cast<SMBCFILE*>(handle.file),
                                                     buffer, size);
  return read >= 0 ? read : -LastError();
}

ssize_t CSMBClient::Write(const SMBFileHandle& handle, const void* buffer, size_t size)
{
  CScopedLock lock(m_lock);
  if (!IsCurrent(handle))
    return -EBADF;
  SMBCCTX* context = AsContext(m_context);
  errno = 0;
  const ssize_t written = smbc_getFunctionWrite(context)(
      context, static_cast<SMBCFILE*>(handle.file), buffer, size);
  return written >= 0 ? written : -LastError();
}

int64_t CSMBClient::Seek(const SMBFileHandle& handle, int64_t offset, int whence)
{
  CScopedLock lock(m_lock);
  if (!IsCurrent(handle))
    return -EBADF;
  SMBCCTX* context = AsContext(m_context);
  errno = 0;
  const off_t position = smbc_getFunctionLseek(context)(
      context, static_cast<SMBCFILE*>(handle.file), offset, whence);
  return position >= 0 ? static_cast<int64_t>(position) : -static_cast<int64_t>(LastError());
}

int CSMBClient::FileStat(const SMBFileHandle& handle, struct stat& st)
{
  CScopedLock lock(m_lock);
  if (!IsCurrent(handle))
    return EBADF;
  SMBCCTX* context = AsContext(m_context);
  std::memset(&st, 0, sizeof(st));
  errno = 0;
  return smbc_getFunctionFstat(context)(context, static_cast<SMBCFILE*>(handle.file), &st) == 0
             ? 0
             : LastError();
}

int CSMBClient::Truncate(const SMBFileHandle& handle, int64_t size)
{
  CScopedLock lock(m_lock);
  if (!IsCurrent(handle))
    return EBADF;
  SMBCCTX* context = AsContext(m_context);
  errno = 0;
  return smbc_getFunctionFtruncate(context)(context, static_cast<SMBCFILE*>(handle.file), size) == 0
             ? 0
             : LastError();
}

void CSMBClient::CloseFile(SMBFileHandle& handle)
{
  CScopedLock lock(m_lock);
  if (IsCurrent(handle))
  {
    SMBCCTX* context = AsContext(m_context);
    smbc_getFunctionClose(context)(context, static_cast<SMBCFILE*>(handle.file));
  }
  handle = SMBFileHandle();
}

} // namespace XFILE
