#include "filesystem/protocols/NfsConnection.h"

#include "core/Log.h"
#include "core/SystemClock.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "jobs/CancelScope.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "paths/URL.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

extern "C"
{
// First: the others need its EXTERN.
#include <nfsc/libnfs.h>

#include <nfsc/libnfs-raw-mount.h>
#include <nfsc/libnfs-raw.h>
}

namespace
{

using Clock = std::chrono::steady_clock;

// How often a waiting call looks at its cancel and its time.
constexpr int CallLookMs = 50;
// How much longer than libnfs a call waits: a mount is several requests,
// each with libnfs's time-out.
constexpr std::chrono::seconds CallGrace{2};

// The flag of the innermost CNfsCallCancel on this thread, null outside one. It is kept per thread
// so that cancelling one file's call does not end a call that another thread makes.
thread_local const std::atomic<bool>* t_callCancel = nullptr;

// The client time-out of the shares' settings (seconds).
std::chrono::milliseconds ServerTimeout()
{
  // At least 1 s: with 0, Await's comparison of elapsed time with the time-out would hold for a
  // quick error too, such as a missing file, and mark the server as failing.
  const int seconds = ::GetServices<NetworkShareServices>()->getClientTimeout();
  return std::chrono::seconds(std::max(1, seconds));
}

class DllLibNfs;

// A call under way. The waiter frees it; once the waiter has gone
// (abandoned), the callback does, or the context's end.
struct CPending
{
  // The callbacks receive nothing but this record, so it carries the way back to Forget.
  DllLibNfs* owner = nullptr;
  // Copies the answer out, on success; never after the waiter has gone.
  std::function<void(int status, void* data)> take;
  // Set last in Finish; Await's loop ends on it and only then reads status and error.
  bool done = false;
  // Zero or a count on success, such as the bytes of a read; a negative errno on failure.
  int status = 0;
  std::string error;
  // Set by Abandon. From then on m_abandoned holds the record, and Finish must not pass anything
  // to the former waiter.
  bool abandoned = false;
};

void Finish(CPending* pending, int status, void* data);

void NfsFinished(int status, nfs_context* /*nfs*/, void* data, void* privateData)
{
  Finish(static_cast<CPending*>(privateData), status, data);
}

// Any non-zero status becomes -EIO because Finish takes 0 and above as success: a positive error
// code would send the error text to take, which would read it as an export list.
void RpcFinished(rpc_context* /*rpc*/, int status, void* data, void* privateData)
{
  // RPC status: 0 success, else an error whose data is its text.
  Finish(static_cast<CPending*>(privateData), status == 0 ? 0 : -EIO, data);
}

// libnfs's asynchronous calls, each waited for on the calling thread as
// DllLibNfsInterface says. libnfs calls a context's callbacks from within
// its service, so, with every call under the connection lock, a pending
// call is touched by one thread at a time.
class DllLibNfs : public DllLibNfsInterface
{
public:
  // Frees the records of contexts that were not destroyed through this object; those that were had
  // theirs removed by FreeAbandoned.
  ~DllLibNfs() override
  {
    for (const auto& [key, pending] : m_abandoned)
      delete pending;
  }

  // Uses a bare RPC context, since no export is mounted yet. An empty result stands both for a
  // failure and for a server without exports.
  std::vector<std::string> mount_getexports(const std::string& server) override
  {
    std::vector<std::string> found;
    // Call makes this test for the other requests; this one goes to Await directly and must ask
    // for itself.
    if (FailingNow(server))
      return found;
    rpc_context* rpc = ::rpc_init_context();
    if (rpc == nullptr)
      return found;
    auto* pending = new CPending();
    pending->owner = this;
    // Capturing found by reference holds because Await either runs to the answer or has Abandon
    // clear take before this function returns.
    pending->take = [&found](int, void* data) {
      // libnfs decodes the nodes into its own unaligned arena: copied out.
      exports node = nullptr;
      std::memcpy(&node, data, sizeof(node));
      while (node != nullptr)
      {
        exportnode copy;
        std::memcpy(&copy, static_cast<const void*>(node), sizeof(copy));
        found.emplace_back(copy.ex_dir);
        node = copy.ex_next;
      }
    };
    const int queued = ::mount_getexports_async(rpc, server.c_str(), RpcFinished, pending);
    const int result = Await(
        rpc, pending, queued, server, [rpc] { return ::rpc_get_fd(rpc); },
        [rpc] { return ::rpc_which_events(rpc); },
        [rpc](int revents) { return ::rpc_service(rpc, revents); });
    // Cancels what is left under way: its callback or the clean-up below frees it.
    ::rpc_destroy_context(rpc);
    // Must follow the destruction: until then libnfs still holds the record's address and may call
    // back with it.
    FreeAbandoned(rpc);
    if (result != 0)
      found.clear();
    return found;
  }
  std::vector<std::string> nfs_find_local_servers() override
  {
    std::vector<std::string> servers;
    // The leading :: picks the library's function; without it the name would find this method.
    // This call does not pass through Await, so neither a cancel nor the deadline ends it.
    nfs_server_list* list = ::nfs_find_local_servers();
    for (nfs_server_list* server = list; server != nullptr; server = server->next)
      servers.emplace_back(server->addr);
    if (list != nullptr)
      ::free_nfs_srvr_list(list);
    return servers;
  }
  nfs_context* nfs_init_context() override
  {
    nfs_context* context = ::nfs_init_context();
    // The time-out is fixed when the context is made, while Await reads the setting anew for each
    // call. A changed setting thus reaches libnfs only with the next context.
    if (context != nullptr)
      ::nfs_set_timeout(context, static_cast<int>(ServerTimeout().count()));
    return context;
  }
  void nfs_destroy_context(nfs_context* context) override
  {
    ::nfs_destroy_context(context);
    // The destruction may run callbacks, which take m_mutex in Forget, so it happens before the
    // lock below is taken; std::mutex is not recursive. The map entries go as well, or a new
    // context at the same address would inherit the old one's server and error.
    FreeAbandoned(context);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_servers.erase(context);
    m_errors.erase(context);
  }
  uint64_t nfs_get_readmax(nfs_context* context) override { return ::nfs_get_readmax(context); }
  uint64_t nfs_get_writemax(nfs_context* context) override { return ::nfs_get_writemax(context); }
  std::string nfs_get_error(nfs_context* context) override
  {
    {
      // An error recorded here comes before libnfs's text, which knows nothing of a wait that was
      // given up. Call clears the entry first, so it belongs to the last call on the context.
      std::lock_guard<std::mutex> lock(m_mutex);
      const auto own = m_errors.find(context);
      if (own != m_errors.end())
        return own->second;
    }
    const char* error = context != nullptr ? ::nfs_get_error(context) : nullptr;
    return error != nullptr ? error : "";
  }
  int nfs_mount(nfs_context* context, const std::string& server,
                const std::string& exportPath) override
  {
    {
      // Recorded before Call, which looks the server up here to refuse the mount while that server
      // is failing, and to mark it when it does not answer.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_servers[context] = server;
    }
    return Call(context, [&](CPending& pending) {
      return ::nfs_mount_async(context, server.c_str(), exportPath.c_str(), NfsFinished, &pending);
    });
  }
  int nfs_opendir(nfs_context* context, const std::string& path, nfsdir** dir) override
  {
    return Call(context, [&](CPending& pending) {
      // On failure take does not run and *dir keeps its value, so the caller must go by the
      // result.
      pending.take = [dir](int, void* data) { *dir = static_cast<nfsdir*>(data); };
      return ::nfs_opendir_async(context, path.c_str(), NfsFinished, &pending);
    });
  }
  bool nfs_readdir(nfs_context* context, nfsdir* dir, NfsDirEntry& entry) override
  {
    // The listing came whole with the open: no request.
    const nfsdirent* found = ::nfs_readdir(context, dir);
    if (found == nullptr)
      return false;
    // The entry belongs to the listing, which nfs_closedir frees; the name is copied so that it
    // outlives dir.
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
    const int result = Call(context, [&](CPending& pending) {
      pending.take = [&st](int, void* data) { st = *static_cast<nfs_stat_64*>(data); };
      return ::nfs_stat64_async(context, path.c_str(), NfsFinished, &pending);
    });
    // On failure the caller's record is left untouched; it is cleared and filled only from a
    // complete answer.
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
    // Whole seconds only: the nanosecond parts keep the zero from the clearing above.
    record->st_atime = static_cast<time_t>(st.nfs_atime);
    record->st_mtime = static_cast<time_t>(st.nfs_mtime);
    record->st_ctime = static_cast<time_t>(st.nfs_ctime);
    return 0;
  }
  int nfs_readlink(nfs_context* context, const std::string& path, char* buffer, int size) override
  {
    return Call(context, [&](CPending& pending) {
      // The target is cut to size - 1 characters and terminated. The result is the call's status,
      // not the length, so a cut target is not reported.
      pending.take = [buffer, size](int, void* data) {
        if (size > 0)
          std::snprintf(buffer, static_cast<size_t>(size), "%s", static_cast<const char*>(data));
      };
      return ::nfs_readlink_async(context, path.c_str(), NfsFinished, &pending);
    });
  }
  int nfs_open(nfs_context* context, const std::string& path, int flags, nfsfh** handle) override
  {
    return Call(context, [&](CPending& pending) {
      // The handle is written only on success; a caller that tests the pointer must set it to null
      // beforehand.
      pending.take = [handle](int, void* data) { *handle = static_cast<nfsfh*>(data); };
      return ::nfs_open_async(context, path.c_str(), flags, NfsFinished, &pending);
    });
  }
  int nfs_creat(nfs_context* context, const std::string& path, int mode, nfsfh** handle) override
  {
    return Call(context, [&](CPending& pending) {
      pending.take = [handle](int, void* data) { *handle = static_cast<nfsfh*>(data); };
      return ::nfs_creat_async(context, path.c_str(), mode, NfsFinished, &pending);
    });
  }
  int nfs_close(nfs_context* context, nfsfh* handle) override
  {
    return Call(
        context,
        [&](CPending& pending) {
          return ::nfs_close_async(context, handle, NfsFinished, &pending);
        },
        true);
  }
  int nfs_read(nfs_context* context, nfsfh* handle, uint64_t count, void* buffer) override
  {
    return Call(context, [&](CPending& pending) {
      // status is the number of bytes read, not negative here because Finish runs take only for 0
      // and above. With a count of 32 and 10 bytes left in the file, 10 are copied; the bound by
      // count keeps the copy inside buffer.
      pending.take = [buffer, count](int status, void* data) {
        std::memcpy(buffer, data, std::min<uint64_t>(static_cast<uint64_t>(status), count));
      };
      return ::nfs_read_async(context, handle, count, NfsFinished, &pending);
    });
  }
  int nfs_write(nfs_context* context, nfsfh* handle, uint64_t count, const void* buffer) override
  {
    return Call(context, [&](CPending& pending) {
      return ::nfs_write_async(context, handle, count, buffer, NfsFinished, &pending);
    });
  }
  int nfs_lseek(nfs_context* context, nfsfh* handle, int64_t offset, int whence,
                uint64_t* position) override
  {
    // A seek from the end needs the file's size from the server, so it is refused while that
    // server is failing; the other two are tried regardless.
    return Call(
        context,
        [&](CPending& pending) {
          pending.take = [position](int, void* data) {
            if (position != nullptr)
              *position = *static_cast<uint64_t*>(data);
          };
          return ::nfs_lseek_async(context, handle, offset, whence, NfsFinished, &pending);
        },
        whence != SEEK_END);
  }
  int nfs_ftruncate(nfs_context* context, nfsfh* handle, uint64_t length) override
  {
    return Call(context, [&](CPending& pending) {
      return ::nfs_ftruncate_async(context, handle, length, NfsFinished, &pending);
    });
  }
  int nfs_unlink(nfs_context* context, const std::string& path) override
  {
    return Call(context, [&](CPending& pending) {
      return ::nfs_unlink_async(context, path.c_str(), NfsFinished, &pending);
    });
  }
  int nfs_mkdir(nfs_context* context, const std::string& path) override
  {
    return Call(context, [&](CPending& pending) {
      return ::nfs_mkdir_async(context, path.c_str(), NfsFinished, &pending);
    });
  }
  int nfs_rmdir(nfs_context* context, const std::string& path) override
  {
    return Call(context, [&](CPending& pending) {
      return ::nfs_rmdir_async(context, path.c_str(), NfsFinished, &pending);
    });
  }
  int nfs_rename(nfs_context* context, const std::string& oldPath,
                 const std::string& newPath) override
  {
    return Call(context, [&](CPending& pending) {
      return ::nfs_rename_async(context, oldPath.c_str(), newPath.c_str(), NfsFinished, &pending);
    });
  }

  // A callback of a call whose waiter has gone.
  void Forget(CPending* pending)
  {
    {
      // The callback does not tell the key, so the record is searched for by address. Taking it
      // out of the map before deleting it keeps FreeAbandoned from deleting it a second time.
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto it = m_abandoned.begin(); it != m_abandoned.end(); ++it)
      {
        if (it->second != pending)
          continue;
        m_abandoned.erase(it);
        break;
      }
    }
    delete pending;
  }

private:
  // Starts a call on the context (start answers the asynchronous call's
  // result) and waits for it.
  // mostlyLocal: a call that libnfs mostly answers itself (a close of a
  // file with nothing to write, a seek from the start or the position),
  // made even while its server fails at once: a file that is not closed
  // is never freed.
  int Call(nfs_context* context, const std::function<int(CPending&)>& start,
           bool mostlyLocal = false)
  {
    std::string server;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Otherwise a "cancelled" from an earlier call would hide the text libnfs gives for this
      // one.
      m_errors.erase(context);
      const auto known = m_servers.find(context);
      if (known != m_servers.end())
        server = known->second;
    }
    // Spares a caller the full wait for each of a row of calls to a dead server. A context with no
    // recorded server has an empty name, which never counts as failing.
    if (!mostlyLocal && FailingNow(server))
    {
      SetError(context, "the server does not answer");
      return -ETIMEDOUT;
    }
    auto* pending = new CPending();
    pending->owner = this;
    // start hands the record to libnfs, so from here only Await may decide whether to free it or
    // leave it to a callback.
    const int queued = start(*pending);
    return Await(
        context, pending, queued, server, [context] { return ::nfs_get_fd(context); },
        [context] { return ::nfs_which_events(context); },
        [context](int revents) { return ::nfs_service(context, revents); });
  }

  // Drives the context until the callback has set done: each turn looks at the cancel and the
  // deadline, polls for up to CallLookMs and lets libnfs work. It takes over the record: on return
  // it is deleted or listed in m_abandoned under key. The connection lock must be held, as service
  // may also finish older calls on the same context.
  template<typename Fd, typename Events, typename Service>
  int Await(void* key, CPending* pending, int queued, const std::string& server, Fd fd,
            Events events, Service service)
  {
    if (queued != 0)
    {
      // Never queued: no callback comes.
      delete pending;
      // A positive value would look like success to callers, so it is turned into an error.
      return queued < 0 ? queued : -EIO;
    }
    const auto started = Clock::now();
    const auto timeout = ServerTimeout();
    // With the default setting of 10 s the wait ends after 12 s, which leaves libnfs time to
    // report its own time-out first.
    const auto deadline = started + timeout + CallGrace;
    while (!pending->done)
    {
      int given = 0;
      if (CNfsCallCancel::GivenUp())
        given = -ECANCELED;
      else if (Clock::now() >= deadline)
        given = -ETIMEDOUT;
      if (given != 0)
      {
        // A cancel tells nothing about the server, so only a missed deadline makes its later calls
        // fail at once.
        if (given == -ETIMEDOUT)
          MarkFailing(server);
        SetError(key, given == -ETIMEDOUT ? "the server did not answer in time" : "cancelled");
        Abandon(key, pending);
        return given;
      }
      if (Clock::now() - started >= std::chrono::milliseconds(CallLookMs))
        CCancelScope::StillWaiting();
      // Descriptor and events are asked for on each turn: libnfs may reconnect on a new socket,
      // and it wants to write only while it has something to send.
      pollfd ready{fd(), static_cast<short>(events()), 0};
      int revents = 0;
      // An interrupted poll counts as a turn without events. Another failure is passed on as -1,
      // which has all bits set, the error bits among them.
      if (::poll(&ready, 1, CallLookMs) < 0)
        revents = errno == EINTR ? 0 : -1;
      else
        revents = ready.revents;
      // Service also runs when poll reports nothing, as libnfs checks its time-outs there. If it
      // fails after the callback has set done, the answer still counts.
      if (service(revents) < 0 && !pending->done)
      {
        // A connection refused at once does not mark the server; only a failure that took as long
        // as the time-out does.
        if (Clock::now() - started >= timeout)
          MarkFailing(server);
        SetError(key, "the connection to the server failed");
        Abandon(key, pending);
        return -EIO;
      }
    }
    const int status = pending->status;
    // libnfs's own time-out ended it.
    if (status < 0 && Clock::now() - started >= timeout)
      MarkFailing(server);
    // With no text from the callback nothing is stored, and nfs_get_error falls back to libnfs's
    // own.
    if (status < 0 && !pending->error.empty())
      SetError(key, pending->error);
    delete pending;
    return status;
  }

  // libnfs still knows the record's address, so it cannot be deleted here. take is dropped because
  // it points into the waiter's stack and buffers, which are gone once Await returns. A multimap
  // is needed since one context can have several such calls.
  void Abandon(void* key, CPending* pending)
  {
    pending->take = nullptr;
    pending->abandoned = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abandoned.emplace(key, pending);
  }

  // After the context's end, which may or may not have called them back.
  void FreeAbandoned(void* key)
  {
    // Collected and removed under the lock, then deleted outside it. Records whose callback came
    // during the destruction have already been removed by Forget.
    std::vector<CPending*> left;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const auto [first, last] = m_abandoned.equal_range(key);
      for (auto it = first; it != last; ++it)
        left.push_back(it->second);
      m_abandoned.erase(first, last);
    }
    for (CPending* pending : left)
      delete pending;
  }

  // key may also be an RPC context, whose address serves only to index the map and is not
  // dereferenced.
  void SetError(void* key, const std::string& error)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors[static_cast<nfs_context*>(key)] = error;
  }

  bool FailingNow(const std::string& server)
  {
    if (server.empty())
      return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto failing = m_failingUntil.find(server);
    // An expired entry is left in place and simply no longer matches; the next MarkFailing
    // overwrites it.
    return failing != m_failingUntil.end() && Clock::now() < failing->second;
  }

  void MarkFailing(const std::string& server)
  {
    if (server.empty())
      return;
    // Read before m_mutex is taken, so that the settings' function does not run under it.
    const auto timeout = ServerTimeout();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_failingUntil[server] = Clock::now() + timeout;
    }
    CLog::Log(
        LOGWARNING, "NFS: %s does not answer; its calls fail at once for %lld s", server.c_str(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
  }

  std::mutex m_mutex;
  // The server each context mounted.
  std::map<nfs_context*, std::string> m_servers;
  // By server, not by context: one export's time-out spares the calls on the server's other
  // exports too.
  std::map<std::string, Clock::time_point> m_failingUntil;
  // The last call's error where libnfs's own text does not tell it.
  std::map<nfs_context*, std::string> m_errors;
  std::multimap<void*, CPending*> m_abandoned;
};

// Runs inside libnfs's service or the context's destruction, so it may finish a call other than
// the one now being waited for.
void Finish(CPending* pending, int status, void* data)
{
  if (pending->abandoned)
  {
    pending->owner->Forget(pending);
    return;
  }
  pending->status = status;
  // The meaning of data depends on status: the answer from 0 up, the error's text below. An
  // operation without an answer to copy, such as a write, leaves take empty.
  if (status >= 0 && pending->take)
    pending->take(status, data);
  else if (status < 0 && data != nullptr)
    pending->error = static_cast<const char*>(data);
  pending->done = true;
}

// Differences of these values stay right across the unsigned wrap: with 32 bits, from 4294967290
// to 10 is 16 ms.
unsigned int Now()
{
  return VrinThreads::SystemClockMillis();
}

} // namespace

std::unique_ptr<DllLibNfsInterface> CreateDllLibNfs()
{
  return std::make_unique<DllLibNfs>();
}

// Keeps a pointer to the flag, which must outlive this object. The previous flag is remembered so
// that scopes can nest; they must end on the same thread in reverse order.
CNfsCallCancel::CNfsCallCancel(const std::atomic<bool>& cancelled) : m_previous(t_callCancel)
{
  t_callCancel = &cancelled;
}

CNfsCallCancel::~CNfsCallCancel()
{
  t_callCancel = m_previous;
}

// Await asks this on each turn, so a wait ends about CallLookMs after a cancel, either of the
// current scope or of the job on this thread.
bool CNfsCallCancel::GivenUp()
{
  return (t_callCancel != nullptr && t_callCancel->load()) || CJob::CancelledOnThisThread();
}

namespace
{

// Keep-alives wait for their servers: they are sent off the main thread,
// and a quit's cancel ends them.
class CNfsKeepAliveJob : public CJob
{
public:
  explicit CNfsKeepAliveJob(std::vector<std::pair<std::string, nfsfh*>> due) : m_due(std::move(due))
  {}
  bool DoWork() override
  {
    CNfsConnection::Get().SendKeepAlives(m_due);
    return true;
  }
  const char* GetType() const override { return "nfskeepalive"; }

private:
  // The keys are copies, but the handles are borrowed and may be closed before the job runs;
  // SendKeepAlive checks each against the armed ones.
  std::vector<std::pair<std::string, nfsfh*>> m_due;
};

} // namespace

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

// The old library must destroy its own contexts, so CloseAll comes before the swap. CloseAll takes
// the connection lock again, which relies on it being recursive. Contexts still held by files
// survive CloseAll, so none should be held here.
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

// Sets m_resolvedHostName to an IPv4 address in text form: a numeric host is taken as it is, a
// name gives the first address found. When the look-up fails the name itself is kept, and the
// following request fails or succeeds with it.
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

// Only forgets the current context; m_openContextMap still owns it and destroys it later.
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
  // A longer path sorts after its own prefix, so reversing puts the deeper export first. Otherwise
  // a file in /srv/media would be matched to /srv.
  std::reverse(exports.begin(), exports.end());
  return exports;
}

// Picks the first export that is a whole-component prefix of the path. With exports /srv/media and
// /srv, /srv/media/films/a.mkv gives /srv/media and //films/a.mkv. /srv/media2/x also begins with
// /srv/media, but the next character is 2, not a slash, so it goes on to /srv and gives
// //media2/x. Both outputs are left unset when it returns false.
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
    // The root export ends in the slash itself, so the separator test below would look one
    // character too far: for /films it would find f.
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

// Returns 0 when there is no context, 1 for a new one that the caller must still mount, and 2 for
// a cached one that is mounted already.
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
      // Entered before the mount, so a caller whose mount fails must remove it with
      // DestroyContext, or the next look-up would return an unmounted context as ready.
      m_openContextMap[key] = ContextEntry{m_pNfsContext, Now(), 0};
      result = 1;
    }
  }
  m_lastAccessedTime = Now();
  return result;
}

// Returns the cached context and renews its age, or null. With keep it does not destroy anything;
// without it, a context that is too old and has no holders is destroyed here, and the caller makes
// a new one.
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
  // A held context stays, because open handles and listings still use it.
  if (it == m_openContextMap.end() || it->second.holders > 0)
    return;
  m_pLibNfs->nfs_destroy_context(it->second.context);
  m_openContextMap.erase(it);
}

// Searches by address, since a holder knows its context and not the key. A context outside the map
// is ignored. Each call needs one ReleaseContext, or the context is never timed out.
void CNfsConnection::HoldContext(nfs_context* context)
{
  CScopedLock lock(openContextLock);
  for (auto& [key, entry] : m_openContextMap)
  {
    if (entry.context == context)
      ++entry.holders;
  }
}

// Does not destroy the context at zero; a later LookUpContext or CloseAll does that.
void CNfsConnection::ReleaseContext(nfs_context* context)
{
  CScopedLock lock(openContextLock);
  for (auto& [key, entry] : m_openContextMap)
  {
    if (entry.context == context && entry.holders > 0)
      --entry.holders;
  }
}

// The caller should keep the connection lock until it has used m_pNfsContext or taken a hold on
// it, as another thread's Connect may switch to another export.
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
  // The quick way out does not renew m_lastAccessedTime, so even a steadily used context goes
  // through LookUpContext again once ContextTimeoutMs has passed.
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
      // The error text is read above before this destroys the context it belongs to. m_pNfsContext
      // is cleared because it would point to freed memory.
      DestroyContext(key);
      m_pNfsContext = nullptr;
      return false;
    }
    CLog::Log(LOGDEBUG, "NFS: Connected to server %s and export %s\n", url.GetHostName().c_str(),
              exportPath.c_str());
  }
  m_exportPath = exportPath;
  m_hostName = url.GetHostName();
  // Set for a cached context too, since getContextForExport has reset both sizes.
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
  // Each closed user restarts the idle count, so the connections close only after
  // IdleTimeoutPasses passes with none open.
  m_IdleTimeout = IdleTimeoutPasses;
}

void CNfsConnection::CheckIdle()
{
  {
    // A call under way holds the lock while its server answers: this pass
    // does not wait for it, the idle count goes on at the next one.
    std::unique_lock<CCriticalSection> lock(*this, std::try_to_lock);
    if (lock.owns_lock())
    {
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
  }

  // Collected under keepAliveLock and sent by a job, so this pass does not wait for a server. An
  // entry stays at zero until it is armed again, so one that is not sent now is collected at the
  // next pass.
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
  // The order matters: an empty list must not set the flag, as no job would then clear it. When
  // the flag was already set, an earlier job is still under way and this pass adds none.
  if (due.empty() || m_keepAliveQueued.exchange(true))
    return;
  if (CJobManager::GetInstance().AddJob(new CNfsKeepAliveJob(std::move(due)), nullptr) == 0)
    m_keepAliveQueued = false;
}

void CNfsConnection::SendKeepAlives(const std::vector<std::pair<std::string, nfsfh*>>& due)
{
  for (const auto& [key, handle] : due)
  {
    // The connection lock is taken per handle, not for the whole list, so other calls can come
    // between. After a break the flag below is still cleared.
    if (CJob::CancelledOnThisThread())
      break;
    SendKeepAlive(key, handle);
  }
  m_keepAliveQueued = false;
}

// Arming an armed handle restarts its count. The look-up with keep is there for its side effect:
// it renews the context's age.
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
    // Released before the reads, so that CheckIdle, which waits for this lock, is not held up by
    // the server.
    CScopedLock keepAlive(keepAliveLock);
    if (m_KeepAliveTimeouts.find(handle) == m_KeepAliveTimeouts.end())
      return;
  }
  // Armed before the requests, so a server that fails them is tried again after KeepAlivePasses
  // and not at the very next pass.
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
      // A context left in the map can still be found by a later Connect to the same export, which
      // then uses it without a new mount.
      if (it->second.holders > 0)
      {
        ++it;
        continue;
      }
      // The handles of this context end with it; an entry left behind would have a later
      // keep-alive read through a dead handle.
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

// For callers that must not wait for a server. False means another thread holds the connection and
// nothing was closed.
bool CNfsConnection::CloseAllUnlessBusy()
{
  std::unique_lock<CCriticalSection> lock(*this, std::try_to_lock);
  if (!lock.owns_lock())
    return false;
  CloseAll();
  return true;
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
  // A context of its own, outside m_openContextMap, leaves the current export and its context as
  // they are. It costs a mount per call and must be destroyed here on both outcomes.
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
