#pragma once

#include "core/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CURL;
struct nfs_context;
struct nfsfh;
struct nfsdir;
struct stat;

// One folder entry as libnfs reads it; type is the NFS version 3 file type
// (1 file, 2 folder, 4 character device, 5 symbolic link, 7 pipe), times are
// seconds.
struct NfsDirEntry
{
  std::string name;
  uint32_t type = 0;
  uint32_t mode = 0;
  uint64_t size = 0;
  uint64_t inode = 0;
  int64_t atime = 0;
  int64_t mtime = 0;
  int64_t ctime = 0;
};

// The synchronous libnfs calls that NFS makes. DllLibNfs forwards them to
// libnfs; the tests put a fake server in its place. Answers are libnfs's:
// 0 or a count on success, minus an error number on failure. DllLibNfs
// bounds every call by the share client time-out (libnfs's own time-out of
// a request, and a wait of its own a little longer) and ends it when the
// calling thread's job is cancelled, its cancel scope ends it or a
// CNfsCallCancel of the thread is set (-ECANCELED). A server whose call
// ran out of time gets -ETIMEDOUT at once for a time-out's length: a hung
// server costs one wait, not one for each call.
class DllLibNfsInterface
{
public:
  virtual ~DllLibNfsInterface() = default;
  // The exports of the server (an IPv4 address), in the server's order.
  virtual std::vector<std::string> mount_getexports(const std::string& server) = 0;
  // Broadcasts on the local network; the addresses of the servers that answered.
  virtual std::vector<std::string> nfs_find_local_servers() = 0;
  virtual nfs_context* nfs_init_context() = 0;
  virtual void nfs_destroy_context(nfs_context* context) = 0;
  virtual uint64_t nfs_get_readmax(nfs_context* context) = 0;
  virtual uint64_t nfs_get_writemax(nfs_context* context) = 0;
  virtual std::string nfs_get_error(nfs_context* context) = 0;
  virtual int nfs_mount(nfs_context* context, const std::string& server,
                        const std::string& exportPath) = 0;
  virtual int nfs_opendir(nfs_context* context, const std::string& path, nfsdir** dir) = 0;
  // False at the end of the folder.
  virtual bool nfs_readdir(nfs_context* context, nfsdir* dir, NfsDirEntry& entry) = 0;
  virtual void nfs_closedir(nfs_context* context, nfsdir* dir) = 0;
  virtual int nfs_stat(nfs_context* context, const std::string& path, struct stat* record) = 0;
  virtual int nfs_readlink(nfs_context* context, const std::string& path, char* buffer,
                           int size) = 0;
  virtual int nfs_open(nfs_context* context, const std::string& path, int flags,
                       nfsfh** handle) = 0;
  virtual int nfs_creat(nfs_context* context, const std::string& path, int mode,
                        nfsfh** handle) = 0;
  virtual int nfs_close(nfs_context* context, nfsfh* handle) = 0;
  virtual int nfs_read(nfs_context* context, nfsfh* handle, uint64_t count, void* buffer) = 0;
  virtual int nfs_write(nfs_context* context, nfsfh* handle, uint64_t count,
                        const void* buffer) = 0;
  virtual int nfs_lseek(nfs_context* context, nfsfh* handle, int64_t offset, int whence,
                        uint64_t* position) = 0;
  virtual int nfs_ftruncate(nfs_context* context, nfsfh* handle, uint64_t length) = 0;
  virtual int nfs_unlink(nfs_context* context, const std::string& path) = 0;
  virtual int nfs_mkdir(nfs_context* context, const std::string& path) = 0;
  virtual int nfs_rmdir(nfs_context* context, const std::string& path) = 0;
  virtual int nfs_rename(nfs_context* context, const std::string& oldPath,
                         const std::string& newPath) = 0;
};

// libnfs itself.
std::unique_ptr<DllLibNfsInterface> CreateDllLibNfs();

// While it lives, the libnfs calls of the thread that made it also end
// when the flag is set (from any thread): a file's IoCancelRead.
class CNfsCallCancel
{
public:
  explicit CNfsCallCancel(const std::atomic<bool>& cancelled);
  ~CNfsCallCancel();
  CNfsCallCancel(const CNfsCallCancel&) = delete;
  CNfsCallCancel& operator=(const CNfsCallCancel&) = delete;

  // Whether the calling thread's calls are to end now.
  static bool GivenUp();

private:
  const std::atomic<bool>* m_previous;
};

// The process's NFS state: the mounted context in use, the contexts of
// other exports (dropped after 6 minutes without use, never while a file
// or listing still uses them), the keep-alive of open files, and the
// closing of everything once NFS has been idle. It is itself the
// connection lock, which serialises every libnfs call and is held while a
// server answers (at most the client time-out): the main thread never
// waits for it. The keep-alive map and the context map have their own
// locks, taken inside it in that order and never held across a call.
class CNfsConnection : public CCriticalSection
{
public:
  // Passes of the housekeeping pass (about 500 ms each).
  static constexpr int IdleTimeoutPasses = 180;
  static constexpr uint64_t KeepAlivePasses = 360;
  static constexpr unsigned int ContextTimeoutMs = 360000;

  CNfsConnection();
  ~CNfsConnection();

  static CNfsConnection& Get();

  // Closes everything and works on library from now on (the tests' fake).
  void SetLibrary(std::unique_ptr<DllLibNfsInterface> library);
  DllLibNfsInterface& Library() { return *m_pLibNfs; }

  bool HandleDyLoad();
  // Makes the current context serve url's export; path is the path inside
  // it, starting with "//".
  bool Connect(const CURL& url, std::string& relativePath);
  bool SplitExportAndPath(const CURL& url, std::string& exportPath, std::string& relativePath);
  std::vector<std::string> ListExports();

  nfs_context* GetNfsContext() const { return m_pNfsContext; }
  uint64_t GetMaxReadChunkSize() const { return m_readChunkSize; }
  uint64_t GetMaxWriteChunkSize() const { return m_writeChunkSize; }
  const std::string& GetResolvedHostName() const { return m_resolvedHostName; }
  const std::string& GetConnectedExport() const { return m_exportPath; }
  std::string ContextKey() const { return m_hostName + m_exportPath; }

  // A file's handle or a listing holds the context: it is not destroyed
  // while held.
  void HoldContext(nfs_context* context);
  void ReleaseContext(nfs_context* context);

  // NFS file and directory objects; the last one going starts the idle countdown.
  void AddActiveConnection();
  void AddIdleConnection();

  // The main thread's slow pass: counts the idle time and the keep-alives,
  // never waiting for a call under way; due keep-alives are sent by a job.
  void CheckIdle();
  void ArmKeepAlive(const std::string& key, nfsfh* handle);
  void DisarmKeepAlive(nfsfh* handle);
  void CloseAll();
  // CloseAll unless a call is under way (false then): for the main thread.
  bool CloseAllUnlessBusy();
  // Sends the keep-alives of the handles still armed (a job's thread).
  void SendKeepAlives(const std::vector<std::pair<std::string, nfsfh*>>& due);
  // Whether a keep-alive job is queued or running.
  bool SendingKeepAlives() const { return m_keepAliveQueued; }

  int StatOutsideExport(const CURL& url, struct stat* record);

private:
  struct ContextEntry
  {
    nfs_context* context = nullptr;
    unsigned int lastAccess = 0;
    int holders = 0;
  };
  struct KeepAliveEntry
  {
    std::string key;
    uint64_t countdown = 0;
  };

  // 0 failed, 1 new context, 2 cached context.
  int getContextForExport(const std::string& key);
  nfs_context* LookUpContext(const std::string& key, bool keep);
  void DestroyContext(const std::string& key);
  void SendKeepAlive(const std::string& key, nfsfh* handle);
  void ResetState();
  void ResolveHost(const CURL& url);

  nfs_context* m_pNfsContext = nullptr;
  std::string m_exportPath;
  std::string m_hostName;
  std::string m_resolvedHostName;
  uint64_t m_readChunkSize = 0;
  uint64_t m_writeChunkSize = 0;
  int m_OpenConnections = 0;
  int m_IdleTimeout = 0;
  std::map<nfsfh*, KeepAliveEntry> m_KeepAliveTimeouts;
  std::map<std::string, ContextEntry> m_openContextMap;
  unsigned int m_lastAccessedTime = 0;
  std::unique_ptr<DllLibNfsInterface> m_pLibNfs;
  std::vector<std::string> m_exportList;
  // A keep-alive job is queued or running.
  std::atomic<bool> m_keepAliveQueued{false};
  CCriticalSection keepAliveLock;
  CCriticalSection openContextLock;
};
