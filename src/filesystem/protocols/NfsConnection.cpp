#include "filesystem/protocols/NfsConnection.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "paths/URL.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

extern "C"
{
#include <nfsc/libnfs-raw-mount.h>
#include <nfsc/libnfs.h>
}

namespace
{

class DllLibNfs : public DllLibNfsInterface
{
public:
  std::vector<std::string> mount_getexports(const std::string& server) override
  {
    std::vector<std::string> exports;
    exportnode* list = ::mount_getexports(server.c_str());
    for (exportnode* node = list; node != nullptr; node = node->ex_next)
      exports.emplace_back(node->ex_dir);
    if (list != nullptr)
      ::mount_free_export_list(list);
    return exports;
  }
  std::vector<std::string> nfs_find_local_servers() override
  {
    std::vector<std::string> servers;
    nfs_server_list* list = ::nfs_find_local_servers();
    for (nfs_server_list* server = list; server != nullptr; server = server->next)
      servers.emplace_back(server->addr);
    if (list != nullptr)
      ::free_nfs_srvr_list(list);
    return servers;
  }
  nfs_context* nfs_init_context() override { return ::nfs_init_context(); }
  void nfs_destroy_context(nfs_context* context) override { ::nfs_destroy_context(context); }
  uint64_t nfs_get_readmax(nfs_context* context) override { return ::nfs_get_readmax(context); }
  uint64_t nfs_get_writemax(nfs_context* context) override { return ::nfs_get_writemax(context); }
  std::string nfs_get_error(nfs_context* context) override
  {
    const char* error = context != nullptr ? ::nfs_get_error(context) : nullptr;
    return error != nullptr ? error : "";
  }
  int nfs_mount(nfs_context* context, const std::string& server,
                const std::string& exportPath) override
  {
    return ::nfs_mount(context, server.c_str(), exportPath.c_str());
  }
  int nfs_opendir(nfs_context* context, const std::string& path, nfsdir** dir) override
  {
    return ::nfs_opendir(context, path.c_str(), dir);
  }
  bool nfs_readdir(nfs_context* context, nfsdir* dir, NfsDirEntry& entry) override
  {
    const nfsdirent* found = ::nfs_readdir(context, dir);
    if (found == nullptr)
      return false;
    entry.name = found->name != nullptr ? found->name : "";
    entry.type = found->type;
    entry.mode = found->mode;
    entry.size = found->size;
    entry.inode = found->inode;
    entry.atime = found->atime.tv_sec;
    entry.mtime = found->mtime.tv_sec;
    entry.ctime = found->ctime.tv_sec;
    return true;
  }
  void nfs_closedir(nfs_context* context, nfsdir* dir) override { ::nfs_closedir(context, dir); }
  int nfs_stat(nfs_context* context, const std::string& path, struct stat* record) override
  {
    nfs_stat_64 st{};
    const int result = ::nfs_stat64(context, path.c_str(), &st);
    if (result != 0)
      return result;
    *record = {};
    record->st_dev = static_cast<dev_t>(st.nfs_dev);
    record->st_ino = static_cast<ino_t>(st.nfs_ino);
    record->st_mode = static_cast<mode_t>(st.nfs_mode);
    record->st_nlink = static_cast<nlink_t>(st.nfs_nlink);
    record->st_uid = static_cast<uid_t>(st.nfs_uid);
    record->st_gid = static_cast<gid_t>(st.nfs_gid);
    record->st_rdev = static_cast<dev_t>(st.nfs_rdev);
    record->st_size = static_cast<off_t>(st.nfs_size);
    record->st_blksize = static_cast<blksize_t>(st.nfs_blksize);
    record->st_blocks = static_cast<blkcnt_t>(st.nfs_blocks);
    record->st_atime = static_cast<time_t>(st.nfs_atime);
    record->st_mtime = static_cast<time_t>(st.nfs_mtime);
    record->st_ctime = static_cast<time_t>(st.nfs_ctime);
    return 0;
  }
  int nfs_readlink(nfs_context* context, const std::string& path, char* buffer, int size) override
  {
    return ::nfs_readlink(context, path.c_str(), buffer, size);
  }
  int nfs_open(nfs_context* context, const std::string& path, int flags, nfsfh** handle) override
  {
    return ::nfs_open(context, path.c_str(), flags, handle);
  }
  int nfs_creat(nfs_context* context, const std::string& path, int mode, nfsfh** handle) override
  {
    return ::nfs_creat(context, path.c_str(), mode, handle);
  }
  int nfs_close(nfs_context* context, nfsfh* handle) override
  {
    return ::nfs_close(context, handle);
  }
  int nfs_read(nfs_context* context, nfsfh* handle, uint64_t count, void* buffer) override
  {
    return ::nfs_read(context, handle, count, buffer);
  }
  int nfs_write(nfs_context* context, nfsfh* handle, uint64_t count, const void* buffer) override
  {
    return ::nfs_write(context, handle, count, buffer);
  }
  int nfs_lseek(nfs_context* context, nfsfh* handle, int64_t offset, int whence,
                uint64_t* position) override
  {
    return ::nfs_lseek(context, handle, offset, whence, position);
  }
  int nfs_ftruncate(nfs_context* context, nfsfh* handle, uint64_t length) override
  {
    return ::nfs_ftruncate(context, handle, length);
  }
  int nfs_unlink(nfs_context* context, const std::string& path) override
  {
    return ::nfs_unlink(context, path.c_str());
  }
  int nfs_mkdir(nfs_context* context, const std::string& path) override
  {
    return ::nfs_mkdir(context, path.c_str());
  }
  int nfs_rmdir(nfs_context* context, const std::string& path) override
  {
    return ::nfs_rmdir(context, path.c_str());
  }
  int nfs_rename(nfs_context* context, const std::string& oldPath,
                 const std::string& newPath) override
  {
    return ::nfs_rename(context, oldPath.c_str(), newPath.c_str());
  }
};

unsigned int Now()
{
  return VrinThreads::SystemClockMillis();
}

} // namespace

std::unique_ptr<DllLibNfsInterface> CreateDllLibNfs()
{
  return std::make_unique<DllLibNfs>();
}

CNfsConnection::CNfsConnection() : m_pLibNfs(CreateDllLibNfs()) {}

CNfsConnection::~CNfsConnection()
{
  CloseAll();
}

CNfsConnection& CNfsConnection::Get()
{
  static CNfsConnection connection;
  return connection;
}

void CNfsConnection::SetLibrary(std::unique_ptr<DllLibNfsInterface> library)
{
  CScopedLock lock(*this);
  CloseAll();
  m_pLibNfs = std::move(library);
  m_exportList.clear();
  m_OpenConnections = 0;
  m_IdleTimeout = 0;
}

bool CNfsConnection::HandleDyLoad()
{
  // libnfs is linked, not loaded.
  return m_pLibNfs != nullptr;
}

void CNfsConnection::ResolveHost(const CURL& url)
{
  const std::string& host = url.GetHostName();
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1)
  {
    m_resolvedHostName = host;
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
  {
    m_resolvedHostName = host;
    return;
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof(text));
  freeaddrinfo(found);
  m_resolvedHostName = text;
}

void CNfsConnection::ResetState()
{
  m_exportPath.clear();
  m_hostName.clear();
  m_writeChunkSize = 0;
  m_readChunkSize = 0;
  m_pNfsContext = nullptr;
}

std::vector<std::string> CNfsConnection::ListExports()
{
  std::vector<std::string> exports;
  if (!HandleDyLoad())
    return exports;
  exports = m_pLibNfs->mount_getexports(m_resolvedHostName);
  // Descending, so that /srv/media is tried before /srv.
  std::sort(exports.begin(), exports.end());
  std::reverse(exports.begin(), exports.end());
  return exports;
}

bool CNfsConnection::SplitExportAndPath(const CURL& url, std::string& exportPath,
                                        std::string& relativePath)
{
  if (m_exportList.empty() || url.GetHostName() != m_hostName)
    m_exportList = ListExports();
  if (m_exportList.empty())
    return false;

  std::string path = url.GetFileName();
  if (path.empty() || path[0] != '/')
    path.insert(0, "/");
  for (const std::string& candidate : m_exportList)
  {
    if (path.compare(0, candidate.size(), candidate) != 0)
      continue;
    if (path.size() == candidate.size())
    {
      exportPath = candidate;
      relativePath = "//";
      return true;
    }
    if (candidate == "/")
    {
      exportPath = candidate;
      relativePath = "//" + path.substr(1);
      return true;
    }
    if (path[candidate.size()] == '/')
    {
      exportPath = candidate;
      relativePath = "//" + path.substr(candidate.size() + 1);
      return true;
    }
  }
  return false;
}

int CNfsConnection::getContextForExport(const std::string& key)
{
  if (!HandleDyLoad())
    return 0;
  // Open files of other exports keep their keep-alive: their entries name
  // their own contexts.
  ResetState();

  int result = 0;
  m_pNfsContext = LookUpContext(key, false);
  if (m_pNfsContext != nullptr)
  {
    CLog::Log(LOGDEBUG, "NFS: Using cached context.");
    result = 2;
  }
  else
  {
    CLog::Log(LOGDEBUG, "NFS: Context for %s not open - get a new context.", key.c_str());
    m_pNfsContext = m_pLibNfs->nfs_init_context();
    if (m_pNfsContext == nullptr)
    {
      CLog::Log(LOGERROR, "NFS: Error initcontext in getContextForExport.");
    }
    else
    {
      CScopedLock lock(openContextLock);
      m_openContextMap[key] = ContextEntry{m_pNfsContext, Now(), 0};
      result = 1;
    }
  }
  m_lastAccessedTime = Now();
  return result;
}

nfs_context* CNfsConnection::LookUpContext(const std::string& key, bool keep)
{
  CScopedLock lock(openContextLock);
  const auto it = m_openContextMap.find(key);
  if (it == m_openContextMap.end())
    return nullptr;
  const unsigned int now = Now();
  const unsigned int elapsed = now - it->second.lastAccess;
  // A context that a file or listing holds stays, however long it waited.
  if (elapsed < ContextTimeoutMs || keep || it->second.holders > 0)
  {
    if (!keep)
      CLog::Log(LOGDEBUG, "NFS: Refreshing context for %s, old: %lld, new: %lld", key.c_str(),
                static_cast<long long>(it->second.lastAccess), static_cast<long long>(now));
    it->second.lastAccess = now;
    return it->second.context;
  }
  CLog::Log(LOGDEBUG, "NFS: Old context timed out - destroying it");
  m_pLibNfs->nfs_destroy_context(it->second.context);
  m_openContextMap.erase(it);
  return nullptr;
}

void CNfsConnection::DestroyContext(const std::string& key)
{
  CScopedLock lock(openContextLock);
  const auto it = m_openContextMap.find(key);
  if (it == m_openContextMap.end() || it->second.holders > 0)
    return;
  m_pLibNfs->nfs_destroy_context(it->second.context);
  m_openContextMap.erase(it);
}

void CNfsConnection::HoldContext(nfs_context* context)
{
  CScopedLock lock(openContextLock);
  for (auto& [key, entry] : m_openContextMap)
  {
    if (entry.context == context)
      ++entry.holders;
  }
}

void CNfsConnection::ReleaseContext(nfs_context* context)
{
  CScopedLock lock(openContextLock);
  for (auto& [key, entry] : m_openContextMap)
  {
    if (entry.context == context && entry.holders > 0)
      --entry.holders;
  }
}

bool CNfsConnection::Connect(const CURL& url, std::string& relativePath)
{
  CScopedLock lock(*this);
  if (url.GetHostName().empty())
    return false;
  ResolveHost(url);
  std::string exportPath;
  const bool ok = SplitExportAndPath(url, exportPath, relativePath);
  if (!ok)
    return false;
  const bool otherExport = exportPath != m_exportPath || url.GetHostName() != m_hostName;
  if (!otherExport && Now() - m_lastAccessedTime <= ContextTimeoutMs && m_pNfsContext != nullptr)
    return true;

  const std::string key = url.GetHostName() + exportPath;
  const int code = getContextForExport(key);
  if (code == 0)
    return false;
  if (code == 1)
  {
    const int result = m_pLibNfs->nfs_mount(m_pNfsContext, m_resolvedHostName, exportPath);
    if (result != 0)
    {
      CLog::Log(LOGERROR, "NFS: Failed to mount nfs share: %s (%s)\n", exportPath.c_str(),
                m_pLibNfs->nfs_get_error(m_pNfsContext).c_str());
      DestroyContext(key);
      m_pNfsContext = nullptr;
      return false;
    }
    CLog::Log(LOGDEBUG, "NFS: Connected to server %s and export %s\n", url.GetHostName().c_str(),
              exportPath.c_str());
  }
  m_exportPath = exportPath;
  m_hostName = url.GetHostName();
  m_readChunkSize = m_pLibNfs->nfs_get_readmax(m_pNfsContext);
  m_writeChunkSize = m_pLibNfs->nfs_get_writemax(m_pNfsContext);
  if (code == 1)
    CLog::Log(LOGDEBUG, "NFS: chunks: r/w %i/%i\n", static_cast<int>(m_readChunkSize),
              static_cast<int>(m_writeChunkSize));
  return true;
}

void CNfsConnection::AddActiveConnection()
{
  CScopedLock lock(*this);
  ++m_OpenConnections;
}

void CNfsConnection::AddIdleConnection()
{
  CScopedLock lock(*this);
  if (m_OpenConnections > 0)
    --m_OpenConnections;
  m_IdleTimeout = IdleTimeoutPasses;
}

void CNfsConnection::CheckIdle()
{
  {
    CScopedLock lock(*this);
    if (m_pNfsContext == nullptr)
      return;
    if (m_OpenConnections == 0)
    {
      if (m_IdleTimeout > 0)
        --m_IdleTimeout;
      if (m_IdleTimeout == 0)
      {
        CLog::Log(LOGNOTICE, "NFS is idle. Closing the remaining connections.");
        CloseAll();
        return;
      }
    }
  }

  // Sent after the keep-alive lock is given up: a file closing holds the
  // connection lock and then takes the keep-alive lock.
  std::vector<std::pair<std::string, nfsfh*>> due;
  {
    CScopedLock lock(keepAliveLock);
    for (auto& [handle, entry] : m_KeepAliveTimeouts)
    {
      if (entry.countdown > 0)
        --entry.countdown;
      if (entry.countdown == 0)
        due.emplace_back(entry.key, handle);
    }
  }
  for (const auto& [key, handle] : due)
    SendKeepAlive(key, handle);
}

void CNfsConnection::ArmKeepAlive(const std::string& key, nfsfh* handle)
{
  CScopedLock lock(keepAliveLock);
  LookUpContext(key, true);
  m_KeepAliveTimeouts[handle] = KeepAliveEntry{key, KeepAlivePasses};
}

void CNfsConnection::DisarmKeepAlive(nfsfh* handle)
{
  CScopedLock lock(keepAliveLock);
  m_KeepAliveTimeouts.erase(handle);
}

void CNfsConnection::SendKeepAlive(const std::string& key, nfsfh* handle)
{
  // Under the connection lock, which a closing file holds while it disarms:
  // a file that closed since the pass collected it is neither read nor armed again.
  CScopedLock lock(*this);
  {
    CScopedLock keepAlive(keepAliveLock);
    if (m_KeepAliveTimeouts.find(handle) == m_KeepAliveTimeouts.end())
      return;
  }
  ArmKeepAlive(key, handle);
  nfs_context* context = LookUpContext(key, true);
  if (context == nullptr)
    context = m_pNfsContext;
  if (context == nullptr)
    return;
  CLog::Log(LOGNOTICE, "NFS: sending keep alive after %i s.",
            static_cast<int>(KeepAlivePasses / 2));
  uint64_t offset = 0;
  char scratch[32];
  m_pLibNfs->nfs_lseek(context, handle, 0, SEEK_CUR, &offset);
  m_pLibNfs->nfs_read(context, handle, sizeof(scratch), scratch);
  m_pLibNfs->nfs_lseek(context, handle, static_cast<int64_t>(offset), SEEK_SET, nullptr);
}

void CNfsConnection::CloseAll()
{
  CScopedLock lock(*this);
  if (m_pLibNfs != nullptr)
  {
    CScopedLock keepAlive(keepAliveLock);
    CScopedLock contexts(openContextLock);
    // Contexts that files still read on stay until those close.
    for (auto it = m_openContextMap.begin(); it != m_openContextMap.end();)
    {
      if (it->second.holders > 0)
      {
        ++it;
        continue;
      }
      std::erase_if(m_KeepAliveTimeouts,
                    [&](const auto& entry) { return entry.second.key == it->first; });
      m_pLibNfs->nfs_destroy_context(it->second.context);
      it = m_openContextMap.erase(it);
    }
  }
  ResetState();
  m_exportList.clear();
  m_lastAccessedTime = 0;
}

int CNfsConnection::StatOutsideExport(const CURL& url, struct stat* record)
{
  CScopedLock lock(*this);
  if (!HandleDyLoad())
  {
    CLog::Log(LOGERROR, "NFS: Error loading libnfs (%s).", "CNfsConnection::HandleDyLoad");
    return -1;
  }
  ResolveHost(url);
  std::string exportPath;
  std::string relativePath;
  if (!SplitExportAndPath(url, exportPath, relativePath))
    return -1;
  nfs_context* temporary = m_pLibNfs->nfs_init_context();
  if (temporary == nullptr)
    return -1;
  int result = m_pLibNfs->nfs_mount(temporary, m_resolvedHostName, exportPath);
  if (result != 0)
    CLog::Log(LOGERROR, "NFS: Failed to mount nfs share: %s (%s)\n", exportPath.c_str(),
              m_pLibNfs->nfs_get_error(temporary).c_str());
  else
    result = m_pLibNfs->nfs_stat(temporary, relativePath, record);
  m_pLibNfs->nfs_destroy_context(temporary);
  CLog::Log(LOGDEBUG, "NFS: Connected to server %s and export %s in tmpContext\n",
            url.GetHostName().c_str(), exportPath.c_str());
  return result;
}
