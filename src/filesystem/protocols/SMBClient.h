#pragma once

#include "core/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

class CURL;

namespace XFILE
{

// One entry of an SMB listing: a workgroup, a server, a share or a folder entry.
struct SMBEntry
{
  enum class Type
  {
    Workgroup,
    Server,
    DiskShare,
    PrinterShare,
    CommsShare,
    IpcShare,
    Folder,
    File,
    Other
  };

  std::string name;
  Type type = Type::Other;
  // Of folder entries only.
  uint64_t size = 0;
  uint16_t attributes = 0;
  time_t modified = 0;
};

// An open file of the client; useless once the shares were closed.
struct SMBFileHandle
{
  void* file = nullptr;
  uint64_t generation = 0;
  // The server it was opened on.
  std::string host;
  int port = 0;
  explicit operator bool() const { return file != nullptr; }
};

// The process's SMB client (libsmbclient, which is not safe to call from
// two threads at once): one thread of the client's alone calls the library,
// with a context for the shares and one for browsing the network. A call
// hands its work to that thread and waits for it, holding no lock: every
// wait is bounded and can be given up. The library gives up a request after
// the client time-out (the samba.clienttimeout setting) and the caller
// stops waiting soon after that (ETIMEDOUT); it stops at once when its job
// is cancelled, its thread's cancel scope ends it (jobs/CancelScope.h) or
// the flag it passes is set (ECANCELED). When the work it gave up is under
// way and its server has sent nothing for a second, the connections to the
// server are cut so that the thread is free for the next call; so are they
// when a call of another server has waited a second behind work whose
// server sent nothing for as long. For a client time-out's length after a
// request of a server timed out or was cut short, its calls fail at once
// (ETIMEDOUT): a hung server costs one wait, not one for each call. Results are 0 (or a
// count) on success, else an error number as libsmbclient reports it
// (EACCES and EPERM for refused logins and access, ENOENT for missing
// files, folders and shares).
//
// Credentials reach a server only through the table that AddConnection
// fills: the server is asked for them on a connection to the host, port and
// share of the call under way, and they are handed out only when they were
// added for exactly that host, port and share (a server's own credentials
// serve its share list, IPC$). Anything else logs in anonymously. Browsing
// the network (Browse) has a context of its own that never logs in.
class CSMBClient
{
public:
  static CSMBClient& Get();

  // Remembers the credentials of a connection to url's share (or server,
  // without a share) and connects: 0 once the connection exists. A refused
  // connection forgets them again.
  int AddConnection(const CURL& url, const std::string& domain, const std::string& userName,
                    const std::string& password);
  // Whether credentials were added for url's share (or server).
  bool HasConnection(const CURL& url) const;
  // Forgets every connection, open file and credential at once; the
  // client's thread frees the contexts once what it runs has returned (which
  // the close cuts short). The next call starts afresh.
  void Close();

  // The entries of a folder, a share or a server (its shares); "." and ".."
  // are left out. A URL without host lists the network's workgroups (as
  // Browse does).
  int List(const CURL& url, std::vector<SMBEntry>& entries);
  // The network's workgroups, or the servers of one (NetBIOS browsing, which
  // the browse masters answer over SMB1 only), anonymously.
  int Browse(const std::string& workgroup, std::vector<SMBEntry>& entries);
  // Whether the last listing of the network named this workgroup.
  bool IsWorkgroup(const std::string& name) const;
  int Stat(const CURL& url, struct stat& st);
  int MakeFolder(const CURL& url);
  int RemoveFolder(const CURL& url);
  int Unlink(const CURL& url);
  // Never replaces an existing file.
  int Rename(const CURL& from, const CURL& to);
  // The DOS attribute bits (read-only 0x01, hidden 0x02, system 0x04, folder 0x10).
  int GetAttributes(const CURL& url, uint16_t& attributes);
  int SetAttributes(const CURL& url, uint16_t attributes);

  // flags as for open(2).
  int Open(const CURL& url, int flags, SMBFileHandle& handle);
  // The calls on an open file stop waiting when *cancelled is set (from any
  // thread), as for a cancelled job.
  // Bytes read (0 at the end), or minus the error number.
  ssize_t Read(const SMBFileHandle& handle, void* buffer, size_t size,
               const std::atomic<bool>* cancelled = nullptr);
  ssize_t Write(const SMBFileHandle& handle, const void* buffer, size_t size,
                const std::atomic<bool>* cancelled = nullptr);
  // The new position, or minus the error number.
  int64_t Seek(const SMBFileHandle& handle, int64_t offset, int whence,
               const std::atomic<bool>* cancelled = nullptr);
  int FileStat(const SMBFileHandle& handle, struct stat& st,
               const std::atomic<bool>* cancelled = nullptr);
  int Truncate(const SMBFileHandle& handle, int64_t size,
               const std::atomic<bool>* cancelled = nullptr);
  // Returns at once: the server's thread closes the file when it gets to it.
  void CloseFile(SMBFileHandle& handle);

  // The client's form of url, without credentials: "smb://host[:port]/" and
  // the file name with separators collapsed, "." and ".." resolved (never
  // above the server) and no final separator, percent-encoded. Empty without
  // a host, or for a file name that climbs above the server.
  static std::string ToClientPath(const CURL& url);
  // The share of url's file name after that resolution.
  static std::string ResolvedShare(const CURL& url);

  // For the contexts' callbacks, on the client's thread.
  struct Credentials
  {
    std::string domain;
    std::string userName;
    std::string password;
  };
  // Whether credentials were added for that share of the call's host and
  // port (a server's own for IPC$), copied into found.
  bool FindCredentials(const std::string& server, const std::string& share,
                       Credentials& found) const;
  const std::string& CallHost() const { return m_callHost; }
  int CallPort() const { return m_callPort; }
  // The context's server connections, keyed by host, port, share, workgroup
  // and user: libsmbclient's own cache leaves the port out, and would hand a
  // connection to one port's server to a URL of another.
  std::vector<std::pair<std::string, void*>>& Servers() { return m_servers; }

private:
  CSMBClient() = default;
  ~CSMBClient() = default;

  class CWorker;
  struct CRequest;

  CWorker& Worker();
  // Runs work (the contexts, answering 0 or an error number) on the client's
  // thread for a call on host and port, and waits as the class comment
  // says; undo runs there after a work that succeeded when its caller had
  // stopped waiting.
  int Call(const std::string& host, int port, std::function<int(CSMBClient&)> work,
           const std::atomic<bool>* cancelled = nullptr,
           std::function<void(CSMBClient&)> undo = {});
  // Hands work to the client's thread without waiting for it.
  void Post(std::function<void(CSMBClient&)> work);
  // A call of url's server on its path in the client's form: op(context,
  // path), answering 0 or an error number.
  template<typename Operation>
  int PathCall(const CURL& url, Operation op);
  // A call on an open file: op(context, file), only while the file belongs
  // to the context.
  template<typename Operation>
  int FileCall(const SMBFileHandle& handle, const std::atomic<bool>* cancelled, Operation op);

  // The client's thread only, from here on.
  bool EnsureContext();
  bool EnsureBrowseContext();
  bool IsCurrent(const SMBFileHandle& handle) const;
  static std::string ConnectionKey(const std::string& host, int port, const std::string& share);
  void FreeContexts();

  // Guards the tables below, never held while a call waits; the callbacks
  // take it on the client's thread.
  mutable CCriticalSection m_lock;
  std::map<std::string, Credentials> m_connections;
  // Lower case.
  std::set<std::string> m_workgroups;
  std::atomic<uint64_t> m_generation{1};

  void* m_context = nullptr;
  // Browsing's own, without the credentials and the server cache of the
  // other.
  void* m_browseContext = nullptr;
  // The host and port of the call under way, for the credential and server
  // cache callbacks.
  std::string m_callHost;
  int m_callPort = 0;
  std::vector<std::pair<std::string, void*>> m_servers;
  // The generation the contexts were made in.
  uint64_t m_contextGeneration = 0;
};

} // namespace XFILE
