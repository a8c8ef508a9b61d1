/*
 * Makes all calls to libsmbclient on one thread of its own and gives callers a wait they can
 * cancel and that ends in time. A public method turns its URL into a client path, packs the work
 * in a lambda and hands it to Call, often through PathCall or FileCall; Post queues work that
 * nobody waits for. Answers travel in shared objects, because a caller may leave while the work
 * still runs. Contexts, cached servers and the current call's host belong to that thread, while
 * saved credentials and workgroups are under m_lock. Errors are errno values, and Close raises a
 * generation that makes older file handles invalid.
 */
#include "filesystem/protocols/SMBClient.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "jobs/CancelScope.h"
#include "jobs/Job.h"
#include "paths/URL.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <libsmbclient.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace XFILE
{

namespace
{

using Clock = std::chrono::steady_clock;

// The extended attribute through which the library reads and writes a file's DOS attributes.
constexpr const char* DosModeAttribute = "system.dos_attr.mode";
// How often a waiting caller looks at its cancel.
constexpr std::chrono::milliseconds CallLook{50};
// How much longer than the library a caller waits: the work may have
// waited in the queue, and the library's time-out is per request.
constexpr std::chrono::seconds CallGrace{2};
// How long a server must have sent nothing before work of it that a caller
// gave up, or that another server's call has waited as long behind, is cut
// short.
constexpr std::chrono::milliseconds SilenceLimit{1000};

// The library's time-out of a request, from the setting (seconds).
std::chrono::milliseconds ClientTimeout()
{
  // A setting of 0 or below counts as one second, so the library and the waiting callers always
  // get some time.
  const int seconds = ::GetServices<NetworkShareServices>()->getClientTimeout();
  return std::chrono::seconds(std::max(1, seconds));
}

// Cuts text that does not fit and always ends it with a zero: "secret" in a buffer of 5 becomes
// "secr". A null or empty buffer is left alone.
void CopyOut(const std::string& text, char* buffer, int size)
{
  if (buffer == nullptr || size <= 0)
    return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
}

// Building a std::string from a null pointer is undefined, and the library's callbacks hand over
// plain C strings.
std::string Text(const char* text)
{
  return text != nullptr ? text : "";
}

// Hosts, shares and workgroups are compared without regard to case, so keys made of them go
// through here.
std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// Compares plain ASCII ranges, so the locale has no say and every byte of a multi-byte UTF-8
// character gets encoded.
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
    // Where char is signed, a byte such as 0xC3 is negative and would index hex out of its range.
    const auto c = static_cast<unsigned char>(ch);
    if (IsSafeByte(c))
    {
      encoded += ch;
      continue;
    }
    // A space (0x20) becomes "%20", and an "é" in UTF-8 (C3 A9) becomes "%C3%A9".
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
  // A start equal to the size is still valid for substr and gives an empty part, which is skipped.
  // Without a further separator, end is the size and start moves past it, which ends the loop.
  // "Films/../Music//a.mp3" gives "Music" and "a.mp3".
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
      // In "a/../../b" the second ".." finds nothing left to remove. The callers then treat the
      // whole URL as invalid.
      if (parts.empty())
        return false;
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return true;
}

// Turns the library's entry kinds into the client's own. Kinds without a case, links among them,
// come out as Other.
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

// name must not be null.
bool IsDotName(const char* name)
{
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The library may fail without setting errno. Returning that 0 would report a failure as success,
// so it becomes EIO. Call it right after the failed call, before anything else changes errno.
int LastError()
{
  return errno != 0 ? errno : EIO;
}

SMBCCTX* AsContext(void* context)
{
  return static_cast<SMBCCTX*>(context);
}

// The client is stored by EnsureContext. A context without it gives null, which the callbacks
// below check for.
CSMBClient* ClientOf(SMBCCTX* context)
{
  return static_cast<CSMBClient*>(smbc_getOptionUserData(context));
}

// Names a server in m_failedUntil: host "NAS" without a port gives "nas:0". The port is the URL's,
// so "nas:0" and "nas:445" are separate entries.
std::string ServerName(const std::string& host, int port)
{
  return Lower(host) + ":" + std::to_string(port);
}

// The addresses host names, numeric or looked up.
std::vector<sockaddr_storage> AddressesOf(const std::string& host)
{
  std::vector<sockaddr_storage> found;
  addrinfo hints{};
  // One socket type only, or each address would be listed once for every type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // A name that cannot be looked up gives an empty list, and the callers then find no connections.
  // The lookup itself may take a while, so no lock should be held around it.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
    return found;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next)
  {
    sockaddr_storage address{};
    std::memcpy(&address, entry->ai_addr, std::min<size_t>(entry->ai_addrlen, sizeof(address)));
    found.push_back(address);
  }
  freeaddrinfo(list);
  return found;
}

// Compares the address alone; the port is checked by ForEachConnection.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b)
{
  if (a.ss_family != b.ss_family)
    return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  if (a.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
  return false;
}

// In host byte order. Other families, such as local sockets, give -1, which matches no port.
int PortOf(const sockaddr_storage& address)
{
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Calls use for each of the process's connections to the server, from any
// thread: its port (the SMB ports when the URL names none) of its
// addresses.
template<typename Use>
void ForEachConnection(const std::string& host, int port, Use use)
{
  const std::vector<sockaddr_storage> addresses = AddressesOf(host);
  if (addresses.empty())
    return;
  // The connections are found through the process's own table of open descriptors, with no call
  // into the library, which may be blocked on its thread at this moment.
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr)
    return;
  // The descriptor of this very listing is among the entries and has to be skipped.
  const int self = dirfd(fds);
  while (const dirent* entry = readdir(fds))
  {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Drops "." and ".." too, since they are not numbers.
    if (end == entry->d_name || *end != '\0' || fd == self)
      continue;
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    // Fails for files, pipes and sockets that are not connected, which leaves only real
    // connections.
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
      continue;
    const int peerPort = PortOf(peer);
    // With port 0 both 445 and 139 pass; with port 4450 only 4450 does.
    if (port != 0 ? peerPort != port : peerPort != 445 && peerPort != 139)
      continue;
    if (std::any_of(addresses.begin(), addresses.end(),
                    [&](const sockaddr_storage& address) { return SameHost(address, peer); }))
      use(static_cast<int>(fd));
  }
  closedir(fds);
}

// Shuts the connections to the server down: a library call that waits on
// one of them returns at once, as when the server closed it, and the next
// call connects again.
void CutConnections(const std::string& host, int port)
{
  // Shut down and not closed: the descriptor stays the library's, which closes it itself. Closing
  // it here could let its number be reused while the library still works with it.
  ForEachConnection(host, port, [](int fd) { shutdown(fd, SHUT_RDWR); });
}

// How long the server's connections have received nothing (the shortest of
// them); zero without one.
std::chrono::milliseconds SilentFor(const std::string& host, int port)
{
  // Empty until a connection is found, to tell "none" from a connection that has just received
  // data. The kernel counts in milliseconds. Two connections silent for 5000 and 200 ms give 200,
  // so a server that still sends on one of them is not cut off.
  std::optional<uint32_t> silent;
  ForEachConnection(host, port, [&silent](int fd) {
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0)
      silent = std::min(silent.value_or(info.tcpi_last_data_recv), info.tcpi_last_data_recv);
  });
  // Without a connection the result is 0, which is below SilenceLimit, so the callers leave such a
  // server alone.
  return std::chrono::milliseconds(silent.value_or(0));
}

// Answers the library's login question with an empty name and password and leaves the workgroup as
// offered.
void Anonymous(SMBCCTX* /*context*/, const char* /*server*/, const char* /*share*/,
               char* /*workgroup*/, int /*workgroupLength*/, char* userName, int userNameLength,
               char* password, int passwordLength)
{
  CopyOut("", userName, userNameLength);
  CopyOut("", password, passwordLength);
}

// The library calls this on the client's thread in the middle of a call, so FindCredentials can go
// by the host and port of that call.
void Authenticate(SMBCCTX* context, const char* server, const char* share, char* workgroup,
                  int workgroupLength, char* userName, int userNameLength, char* password,
                  int passwordLength)
{
  const CSMBClient* client = ClientOf(context);
  CSMBClient::Credentials found;
  // The library offers "guest" by default; nothing saved means anonymous.
  if (client == nullptr || !client->FindCredentials(Text(server), Text(share), found))
  {
    CopyOut("", userName, userNameLength);
    CopyOut("", password, passwordLength);
    return;
  }
  // Without a saved domain the library's own workgroup stays in the buffer.
  if (!found.domain.empty())
    CopyOut(found.domain, workgroup, workgroupLength);
  CopyOut(found.userName, userName, userNameLength);
  CopyOut(found.password, password, passwordLength);
}

// The library passes no port to the cache functions, so the port comes from the current call.
// Without it, two servers on different ports of one host would share a connection. Share "films"
// on "nas" for user "bob" in "HOME" gives "nas:0/films|HOME|bob" when the URL names no port.
std::string ServerKey(const CSMBClient& client, const char* server, const char* share,
                      const char* workgroup, const char* userName)
{
  return Text(server) + ":" + std::to_string(client.CallPort()) + "/" + Text(share) + "|" +
         Text(workgroup) + "|" + Text(userName);
}

// Puts a new connection into the cache; 0 means it was taken. The list only points to the server,
// which remains the library's.
int AddServer(SMBCCTX* context, SMBCSRV* server, const char* name, const char* share,
              const char* workgroup, const char* userName)
{
  CSMBClient* client = ClientOf(context);
  if (client == nullptr)
    return 1;
  client->Servers().emplace_back(ServerKey(*client, name, share, workgroup, userName), server);
  return 0;
}

// Null tells the library that no connection fits, and it then makes a new one.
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

// Finds the entry by its pointer, as the library gives no key here. Only the list entry goes; 1
// means that there was none.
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
  // The pointers are copied first, because each removal erases from the very list that would be
  // walked.
  for (const auto& entry : client->Servers())
    servers.push_back(entry.second);
  // Becomes 1 when at least one server could not be removed, which tells the library that the
  // cache is not empty.
  int notAll = 0;
  for (void* server : servers)
  {
    if (smbc_getFunctionRemoveUnusedServer(context)(context, static_cast<SMBCSRV*>(server)) != 0)
      notAll = 1;
  }
  return notAll;
}

} // namespace

// One call on its way to the client's thread and back. Caller and thread share it, and it lives
// until the later of the two lets go, so a caller may leave at any time. Host, port and the
// functions are set before queueing; the state fields below change under mutex.
struct CSMBClient::CRequest
{
  std::string host;
  int port = 0;
  std::function<int(CSMBClient&)> work;
  // Takes back what work achieved when the caller has gone by the time it succeeds. May be empty.
  std::function<void(CSMBClient&)> undo;
  std::mutex mutex;
  std::condition_variable changed;
  // Set under mutex just before the work runs. A request given up earlier is skipped.
  bool started = false;
  Clock::time_point startedAt;
  bool done = false;
  // Nobody waits for the answer any more.
  bool abandoned = false;
  // Nobody ever waited: it runs whatever happens.
  bool posted = false;
  // 0 or an errno value; valid once done is set.
  int result = 0;
};

// The one thread that calls the library, its queue, and the servers whose
// calls fail at once for now.
class CSMBClient::CWorker
{
public:
  // The thread is detached and keeps using this object, so a worker must never be destroyed. It is
  // started in the body, after all members have been made.
  explicit CWorker(CSMBClient& client) : m_client(client)
  {
    std::thread([this] { Run(); }).detach();
  }

  // Queues the request; false (with the error) when its server's calls
  // fail for now.
  bool Queue(const std::shared_ptr<CRequest>& request, int& error)
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Requests without a host, such as browsing and posted work, are never refused.
      if (!request->host.empty())
      {
        const auto failed = m_failedUntil.find(ServerName(request->host, request->port));
        // An entry whose time has passed no longer refuses anything and may stay in the map. With
        // a time-out of 30 seconds, a server marked at second 10 is refused until second 40.
        if (failed != m_failedUntil.end() && Clock::now() < failed->second)
        {
          error = ETIMEDOUT;
          return false;
        }
      }
      m_queue.push_back(request);
    }
    m_wake.notify_one();
    return true;
  }

  // A call waits for the thread: when the work under way is another
  // server's, whose connections have received nothing for a while, that
  // server does not answer, and it is not let hold the other's call.
  void PreemptSilent(const CRequest& waiting)
  {
    // The pointer is copied under the lock, which keeps the request alive. The slow part, looking
    // up addresses and walking descriptors, then runs without the lock, so others can go on
    // queueing.
    std::shared_ptr<CRequest> running;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      running = m_running;
    }
    // The cheap checks come first, since SilentFor looks up the host and reads the descriptor
    // table. Work for the same server as the waiting call is never cut here.
    if (!running || running->host.empty() ||
        ServerName(running->host, running->port) == ServerName(waiting.host, waiting.port) ||
        Clock::now() - running->startedAt < SilenceLimit ||
        SilentFor(running->host, running->port) < SilenceLimit)
      return;
    CLog::Log(LOGWARNING, "CSMBClient: %s:%d sends nothing; its call gives way to %s:%d",
              running->host.c_str(), running->port, waiting.host.c_str(), waiting.port);
    // Marked before the cut, so that a new call for this server is refused at once instead of
    // connecting again and blocking the thread once more.
    MarkFailed(running->host, running->port);
    CutConnections(running->host, running->port);
  }

  // The caller stopped waiting. Work under way on a server that has sent
  // nothing for a while is cut short; a server that answers finishes it
  // (a player's Stop on a share that works costs its next call nothing).
  void GiveUp(CRequest& request)
  {
    bool running = false;
    {
      // Serve reads abandoned under the same lock, either before it starts the work, which it then
      // skips, or after it, when it runs undo.
      std::lock_guard<std::mutex> lock(request.mutex);
      request.abandoned = true;
      running = request.started && !request.done;
    }
    // Work that has not started or has already ended holds no connection that needs cutting.
    if (!running || request.host.empty() || SilentFor(request.host, request.port) < SilenceLimit)
      return;
    CLog::Log(LOGWARNING, "CSMBClient: cutting the connections to %s:%d, whose call was given up",
              request.host.c_str(), request.port);
    MarkFailed(request.host, request.port);
    CutConnections(request.host, request.port);
  }

  // Calls to this server that are queued from now on fail with ETIMEDOUT for one client time-out.
  // Marking it again moves the end further out.
  void MarkFailed(const std::string& host, int port)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failedUntil[ServerName(host, port)] = Clock::now() + ClientTimeout();
  }

  // Forgets the servers whose calls fail for now, and cuts their
  // connections: freeing the contexts closes every connection, and would
  // wait for each of theirs.
  void ForgetFailedServers()
  {
    std::map<std::string, Clock::time_point> failed;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Takes the whole map at once, so that the lock is free again during the cuts below.
      failed.swap(m_failedUntil);
    }
    const auto now = Clock::now();
    for (const auto& [name, until] : failed)
    {
      // The last colon, because an IPv6 host has colons of its own: "fe80::1:445" splits into
      // "fe80::1" and 445.
      const size_t colon = name.rfind(':');
      if (until > now && colon != std::string::npos)
        CutConnections(name.substr(0, colon), std::atoi(name.c_str() + colon + 1));
    }
  }

private:
  void Run()
  {
    pthread_setname_np(pthread_self(), "SMBClient");
    while (true)
    {
      std::shared_ptr<CRequest> request;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Clears the request just served, so that PreemptSilent finds nothing running while the
        // thread is idle.
        m_running.reset();
        // The condition guards against wake-ups without a request and against a request queued
        // before the wait began.
        m_wake.wait(lock, [this] { return !m_queue.empty(); });
        request = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = request;
      }
      // Runs without m_mutex. The library may block here for seconds, and callers must still be
      // able to queue, give up and cut connections.
      Serve(*request);
    }
  }

  void Serve(CRequest& request)
  {
    {
      std::lock_guard<std::mutex> lock(request.mutex);
      if (request.abandoned && !request.posted)
        return;
      request.started = true;
      request.startedAt = Clock::now();
    }
    // Set only for the time of the work: the login and cache callbacks, which run inside it, read
    // host and port from here. Cleared afterwards, so no credentials are found outside a call.
    m_client.m_callHost = request.host;
    m_client.m_callPort = request.port;
    // A value left by an earlier call could otherwise be reported by LastError as this one's.
    errno = 0;
    const int result = request.work(m_client);
    m_client.m_callHost.clear();
    m_client.m_callPort = 0;
    // After one time-out the next calls to this server need not each wait as long; Queue refuses
    // them for a while.
    if (result == ETIMEDOUT && !request.host.empty())
      MarkFailed(request.host, request.port);
    // Under the request's lock: a caller either takes the answer or has
    // gone, never both.
    bool abandoned = false;
    {
      std::lock_guard<std::mutex> lock(request.mutex);
      abandoned = request.abandoned;
      request.result = result;
      request.done = true;
    }
    request.changed.notify_all();
    // Undo belongs to success only, as failed work has left nothing to take back. It follows
    // directly on this thread, before any other request can change the contexts.
    if (abandoned && result == 0 && request.undo)
      request.undo(m_client);
  }

  CSMBClient& m_client;
  // Guards the queue, the running request and the failed servers. It is not held during library
  // calls or address lookups.
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<CRequest>> m_queue;
  // What the thread is working on; empty while it waits.
  std::shared_ptr<CRequest> m_running;
  // Keyed by ServerName, with the time until which calls are refused.
  std::map<std::string, Clock::time_point> m_failedUntil;
};

CSMBClient& CSMBClient::Get()
{
  // Never destroyed: files of other static objects may still close at exit,
  // and the client's thread may still wait in the library then.
  static CSMBClient* client = new CSMBClient();
  return *client;
}

CSMBClient::CWorker& CSMBClient::Worker()
{
  // Made with the first request, which also starts the thread. It is never destroyed, since that
  // thread runs until the process ends.
  static CWorker* worker = new CWorker(*this);
  return *worker;
}

// Runs work on the client's thread and waits for its errno value. ECANCELED and ETIMEDOUT can also
// mean that the caller gave up while the work goes on, so work and undo must hold everything they
// use by value or shared pointer and never refer to the caller's stack. Not to be called from
// within work: the thread would wait for itself until the deadline.
int CSMBClient::Call(const std::string& host, int port, std::function<int(CSMBClient&)> work,
                     const std::atomic<bool>* cancelled, std::function<void(CSMBClient&)> undo)
{
  // Two ways to cancel: the flag the caller passed, if any, and the job that this thread is
  // running.
  const auto givenUp = [cancelled] {
    return (cancelled != nullptr && cancelled->load()) || CJob::CancelledOnThisThread();
  };
  // A call that is already cancelled never reaches the queue.
  if (givenUp())
    return ECANCELED;
  auto request = std::make_shared<CRequest>();
  request->host = host;
  request->port = port;
  request->work = std::move(work);
  request->undo = std::move(undo);
  int error = 0;
  if (!Worker().Queue(request, error))
    return error;

  const auto queued = Clock::now();
  // Counted from queueing: with a time-out of 30 seconds the caller leaves after 32, even when the
  // work never got its turn.
  const auto deadline = queued + ClientTimeout() + CallGrace;
  std::unique_lock<std::mutex> lock(request->mutex);
  while (!request->done)
  {
    // Looked at on every turn while the request still waits, since the work ahead may fall silent
    // only later.
    if (!request->started && !host.empty() && Clock::now() - queued >= SilenceLimit)
    {
      // The thread needs this lock to start or finish the request, and PreemptSilent may take long
      // over an address lookup.
      lock.unlock();
      Worker().PreemptSilent(*request);
      lock.lock();
    }
    int given = 0;
    if (givenUp())
      given = ECANCELED;
    else if (Clock::now() >= deadline)
      given = ETIMEDOUT;
    if (given != 0)
    {
      // GiveUp locks the same mutex, and a std::mutex must not be locked twice by one thread.
      lock.unlock();
      Worker().GiveUp(*request);
      return given;
    }
    // Woken at once by the answer, but a cancel wakes nobody, hence the short limit of 50 ms.
    request->changed.wait_for(lock, CallLook);
    if (request->done)
      break;
    // Released so that the thread can store its answer while the hook runs.
    lock.unlock();
    CCancelScope::StillWaiting();
    lock.lock();
  }
  return request->result;
}

// Returns at once. The work runs in its turn after everything queued before it, and its errors
// reach nobody. The request names no host, so Queue does not refuse it even while a server is
// marked as failed.
void CSMBClient::Post(std::function<void(CSMBClient&)> work)
{
  auto request = std::make_shared<CRequest>();
  request->work = [work = std::move(work)](CSMBClient& client) {
    work(client);
    return 0;
  };
  request->posted = true;
  int error = 0;
  Worker().Queue(request, error);
}

// Host "NAS" without a port and share "Films" give "nas:0/films". An empty share gives "nas:0/",
// the entry for the server itself.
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

// The share the client path really leads to: "Films/../Music/a.mp3" gives "Music". Taking the
// first component as written would look up the credentials of the wrong share. Empty for the
// server itself and for an invalid URL.
std::string CSMBClient::ResolvedShare(const CURL& url)
{
  std::vector<std::string> parts;
  if (!ResolvedComponents(url, parts) || parts.empty())
    return "";
  return parts.front();
}

bool CSMBClient::FindCredentials(const std::string& server, const std::string& share,
                                 Credentials& found) const
{
  // Only the server of the current call gets credentials; for another name that the library may
  // ask about, nothing is found.
  if (m_callHost.empty() || !TextUtils::EqualsNoCase(server, m_callHost))
    return false;
  // The share list comes through IPC$, on the server's own credentials.
  const std::string key = ConnectionKey(server, m_callPort,
                                        TextUtils::EqualsNoCase(share, "IPC$") ? "" : share);
  CScopedLock lock(m_lock);
  // The key must match exactly: credentials saved for the server alone are not used for one of its
  // shares.
  const auto it = m_connections.find(key);
  if (it == m_connections.end())
    return false;
  found = it->second;
  return true;
}

// Makes the context on first use and keeps it until FreeContexts. Client's thread only. False
// leaves m_context null, so the next call tries again.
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
  // The callbacks set below get back to this client through it.
  smbc_setOptionUserData(context, this);
  // Read when the context is made, so a changed setting reaches the library only after Close. The
  // callers' own wait follows the setting at once.
  smbc_setTimeout(context, static_cast<int>(ClientTimeout().count()));
  // A refused login is an error, never a silent anonymous session.
  smbc_setOptionNoAutoAnonymousLogin(context, 1);
  smbc_setFunctionAuthDataWithContext(context, &Authenticate);
  // These functions keep the library's connections in m_servers under keys that include the port.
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
  // Files opened in this context carry this number, and IsCurrent compares it.
  m_contextGeneration = m_generation;
  return true;
}

// Works like EnsureContext but sets no user data and no cache functions, so the callbacks that go
// through ClientOf never meet this context.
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
  smbc_setTimeout(context, static_cast<int>(ClientTimeout().count()));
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

// Client's thread only. A handle of an earlier generation points to a file that was freed with its
// context and must not reach the library.
bool CSMBClient::IsCurrent(const SMBFileHandle& handle) const
{
  return handle.file != nullptr && m_context != nullptr && handle.generation == m_contextGeneration;
}

void CSMBClient::FreeContexts()
{
  // The 1 makes the library close files and connections that are still in use. Freeing may call
  // the cache functions, so m_servers has to be there until both contexts are gone.
  if (m_context != nullptr)
    smbc_free_context(AsContext(m_context), 1);
  m_context = nullptr;
  if (m_browseContext != nullptr)
    smbc_free_context(AsContext(m_browseContext), 1);
  m_browseContext = nullptr;
  // Entries that are still left would point to servers freed with their context.
  m_servers.clear();
}

// Saves the credentials and proves them by opening the share. They have to be saved first, because
// Authenticate looks them up during that opening.
int CSMBClient::AddConnection(const CURL& url, const std::string& domain,
                              const std::string& userName, const std::string& password)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  const std::string key = ConnectionKey(url.GetHostName(), url.GetPort(), ResolvedShare(url));
  {
    CScopedLock lock(m_lock);
    m_connections[key] = Credentials{domain, userName, password};
  }
  // Opening the share (or the server's share list) makes the connection.
  const int error = Call(url.GetHostName(), url.GetPort(), [path](CSMBClient& client) {
    if (!client.EnsureContext())
      return EIO;
    SMBCCTX* context = AsContext(client.m_context);
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, (path + "/").c_str());
    if (dir == nullptr)
      return LastError();
    smbc_getFunctionClosedir(context)(context, dir);
    return 0;
  });
  if (error != 0)
  {
    CScopedLock lock(m_lock);
    // Credentials that did not work are not kept, so HasConnection does not report them.
    m_connections.erase(key);
  }
  return error;
}

// True when credentials are saved for the share; it does not ask whether a connection is open at
// the moment.
bool CSMBClient::HasConnection(const CURL& url) const
{
  CScopedLock lock(m_lock);
  return m_connections.count(ConnectionKey(url.GetHostName(), url.GetPort(), ResolvedShare(url))) >
         0;
}

// Does not wait for the contexts to be freed. The generation rises before that work is posted, so
// FileCall refuses old handles from this moment on.
void CSMBClient::Close()
{
  {
    CScopedLock lock(m_lock);
    m_connections.clear();
    m_workgroups.clear();
  }
  // Open files are of the old contexts from now on.
  ++m_generation;
  // Runs on the caller's thread, because the client's own may be stuck in a call to one of these
  // servers and could not reach the posted work.
  Worker().ForgetFailedServers();
  Post([](CSMBClient& client) { client.FreeContexts(); });
}

// Knows only the names from the latest successful Browse of the whole network; before that the
// answer is false.
bool CSMBClient::IsWorkgroup(const std::string& name) const
{
  CScopedLock lock(m_lock);
  return m_workgroups.count(Lower(name)) > 0;
}

int CSMBClient::Browse(const std::string& workgroup, std::vector<SMBEntry>& entries)
{
  entries.clear();
  const std::string path = workgroup.empty() ? "smb://" : "smb://" + EncodePart(workgroup) + "/";
  auto found = std::make_shared<std::vector<SMBEntry>>();
  // No host is named, so a slow search is not marked as a failed server and never has connections
  // cut.
  const int error = Call("", 0, [path, found](CSMBClient& client) {
    if (!client.EnsureBrowseContext())
      return EIO;
    SMBCCTX* context = AsContext(client.m_browseContext);
    // The browse lists travel only over SMB1 (NetServerEnum2 through the
    // LANMAN pipe): the connections made for them, and only they, may use
    // it. The setting is the library's, for every context: it is put back
    // at once, on the one thread that calls the library.
    smbc_setOptionProtocols(context, "NT1", "NT1");
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, path.c_str());
    int result = dir == nullptr ? LastError() : 0;
    while (dir != nullptr)
    {
      // A null entry means the end or an error, and only errno tells which; ENOENT counts as the
      // end. A value from an earlier call must therefore not remain.
      errno = 0;
      const smbc_dirent* dirent = smbc_getFunctionReaddir(context)(context, dir);
      if (dirent == nullptr)
      {
        if (errno != 0 && errno != ENOENT)
          result = errno;
        break;
      }
      SMBEntry entry;
      entry.name = dirent->name;
      entry.type = TypeOf(dirent->smbc_type);
      found->push_back(std::move(entry));
    }
    if (dir != nullptr)
      smbc_getFunctionClosedir(context)(context, dir);
    // Also reached when the opening failed. No return may come between the two settings, or later
    // connections of the other context would be limited to SMB1.
    smbc_setOptionProtocols(context, "default", "default");
    return result;
  });
  if (error != 0)
    return error;
  entries = std::move(*found);
  // The servers of a single workgroup say nothing about the other workgroups, so only the full
  // list replaces the set.
  if (workgroup.empty())
  {
    CScopedLock lock(m_lock);
    m_workgroups.clear();
    for (const SMBEntry& entry : entries)
    {
      if (entry.type == SMBEntry::Type::Workgroup)
        m_workgroups.insert(Lower(entry.name));
    }
  }
  return 0;
}

int CSMBClient::List(const CURL& url, std::vector<SMBEntry>& entries)
{
  // A URL without a host stands for the network as a whole.
  if (url.GetHostName().empty())
    return Browse("", entries);
  entries.clear();
  std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  path += "/";
  // Folders inside a share come with their sizes, attributes and times.
  const bool inShare = !ResolvedShare(url).empty();

  // Filled on the client's thread and shared, as the caller may have left by then. It is moved
  // into entries only after success, so an error never delivers half a listing.
  auto found = std::make_shared<std::vector<SMBEntry>>();
  const int error = Call(
      url.GetHostName(), url.GetPort(), [path, inShare, found](CSMBClient& client) {
        if (!client.EnsureContext())
          return EIO;
        SMBCCTX* context = AsContext(client.m_context);
        SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, path.c_str());
        if (dir == nullptr)
          return LastError();
        while (true)
        {
          // Reset before each read, so that after the last one errno tells the end from a broken
          // connection.
          errno = 0;
          SMBEntry entry;
          if (inShare)
          {
            // Gives size, attributes and time with each name, which saves a separate request per
            // file. The list of shares has none of these and is read with the plain call below.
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
          found->push_back(std::move(entry));
        }
        // The end of a listing leaves errno alone; a broken connection does not.
        const int result = errno != 0 && errno != ENOENT ? errno : 0;
        // The result was taken from errno before this call, which may change it.
        smbc_getFunctionClosedir(context)(context, dir);
        return result;
      });
  if (error == 0)
    entries = std::move(*found);
  return error;
}

// A call of one path of url's server: op gets the context and the client's
// form of the path.
template<typename Operation>
int CSMBClient::PathCall(const CURL& url, Operation op)
{
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  // Path and op are captured by value, because the work may run after this method has returned.
  return Call(url.GetHostName(), url.GetPort(), [path, op](CSMBClient& client) {
    if (!client.EnsureContext())
      return EIO;
    return op(AsContext(client.m_context), path);
  });
}

int CSMBClient::Stat(const CURL& url, struct stat& st)
{
  // After a failure the caller finds zeros and not what was there before.
  std::memset(&st, 0, sizeof(st));
  auto found = std::make_shared<struct stat>();
  const int error = PathCall(url, [found](SMBCCTX* context, const std::string& path) {
    std::memset(found.get(), 0, sizeof(struct stat));
    return smbc_getFunctionStat(context)(context, path.c_str(), found.get()) == 0 ? 0 : LastError();
  });
  if (error == 0)
    st = *found;
  return error;
}

int CSMBClient::MakeFolder(const CURL& url)
{
  return PathCall(url, [](SMBCCTX* context, const std::string& path) {
    return smbc_getFunctionMkdir(context)(context, path.c_str(), 0777) == 0 ? 0 : LastError();
  });
}

int CSMBClient::RemoveFolder(const CURL& url)
{
  return PathCall(url, [](SMBCCTX* context, const std::string& path) {
    return smbc_getFunctionRmdir(context)(context, path.c_str()) == 0 ? 0 : LastError();
  });
}

int CSMBClient::Unlink(const CURL& url)
{
  return PathCall(url, [](SMBCCTX* context, const std::string& path) {
    return smbc_getFunctionUnlink(context)(context, path.c_str()) == 0 ? 0 : LastError();
  });
}

// EINVAL for an unusable path, EXDEV when host or port differ, EEXIST when the target is already
// there. The check for the target and the rename run in one request, so no other call of this
// client comes between them.
int CSMBClient::Rename(const CURL& from, const CURL& to)
{
  const std::string toPath = ToClientPath(to);
  if (toPath.empty())
    return EINVAL;
  // One context moves files only within a server.
  if (!TextUtils::EqualsNoCase(from.GetHostName(), to.GetHostName()) ||
      from.GetPort() != to.GetPort())
    return EXDEV;
  return PathCall(from, [toPath](SMBCCTX* context, const std::string& fromPath) {
    // The library replaces an existing target; a rename here never does.
    struct stat st;
    if (smbc_getFunctionStat(context)(context, toPath.c_str(), &st) == 0)
      return EEXIST;
    // When the target is free, the stat above has failed and left its error in errno. Without the
    // reset, LastError could report that one for the rename.
    errno = 0;
    return smbc_getFunctionRename(context)(context, fromPath.c_str(), context, toPath.c_str()) == 0
               ? 0
               : LastError();
  });
}

int CSMBClient::GetAttributes(const CURL& url, uint16_t& attributes)
{
  auto mode = std::make_shared<uint16_t>(0);
  const int error = PathCall(url, [mode](SMBCCTX* context, const std::string& path) {
    // Zero-filled and one byte longer than what the library may fill, so the text is always
    // terminated.
    char value[64] = {};
    if (smbc_getFunctionGetxattr(context)(context, path.c_str(), DosModeAttribute, value,
                                          sizeof(value) - 1) < 0)
      return LastError();
    char* end = nullptr;
    // Base 0 accepts "0x21" as well as "33"; both give 33.
    const unsigned long parsed = std::strtoul(value, &end, 0);
    // No digit was read, so the answer is not a number and must not pass for attributes of 0.
    if (end == value)
      return EIO;
    *mode = static_cast<uint16_t>(parsed);
    return 0;
  });
  if (error == 0)
    attributes = *mode;
  return error;
}

int CSMBClient::SetAttributes(const CURL& url, uint16_t attributes)
{
  return PathCall(url, [attributes](SMBCCTX* context, const std::string& path) {
    char value[16];
    // Attributes 0x21 are sent as the text "0x21". The longest value, "0xffff", fits the buffer
    // easily.
    std::snprintf(value, sizeof(value), "0x%x", static_cast<unsigned int>(attributes));
    return smbc_getFunctionSetxattr(context)(context, path.c_str(), DosModeAttribute, value,
                                             std::strlen(value), 0) == 0
               ? 0
               : LastError();
  });
}

// On success handle carries the file, the generation of its context, and host and port. The last
// two let later calls on the file find the right server for credentials and time-outs. On failure
// handle is empty.
int CSMBClient::Open(const CURL& url, int flags, SMBFileHandle& handle)
{
  handle = SMBFileHandle();
  const std::string path = ToClientPath(url);
  if (path.empty())
    return EINVAL;
  struct Opened
  {
    // Null until the opening succeeds.
    SMBCFILE* file = nullptr;
    uint64_t generation = 0;
  };
  auto opened = std::make_shared<Opened>();
  const int error = Call(
      url.GetHostName(), url.GetPort(),
      [path, flags, opened](CSMBClient& client) {
        if (!client.EnsureContext())
          return EIO;
        SMBCCTX* context = AsContext(client.m_context);
        opened->file = smbc_getFunctionOpen(context)(context, path.c_str(), flags, 0666);
        opened->generation = client.m_contextGeneration;
        return opened->file != nullptr ? 0 : LastError();
      },
      nullptr,
      // Opened for a caller that has gone: nobody would close it.
      [opened](CSMBClient& client) {
        // Runs directly after the opening on the same thread, so the context is still the one the
        // file belongs to.
        SMBCCTX* context = AsContext(client.m_context);
        smbc_getFunctionClose(context)(context, opened->file);
      });
  if (error != 0)
    return error;
  handle.file = opened->file;
  handle.generation = opened->generation;
  handle.host = url.GetHostName();
  handle.port = url.GetPort();
  return 0;
}

// A call on an open file: op gets the context and the file, on the client's
// thread, and only while the file belongs to the context.
template<typename Operation>
int CSMBClient::FileCall(const SMBFileHandle& handle, const std::atomic<bool>* cancelled,
                         Operation op)
{
  // An early answer that spares the queue. The check is repeated on the client's thread, because
  // Close may come in between.
  if (!handle || handle.generation != m_generation)
    return EBADF;
  return Call(
      handle.host, handle.port,
      [handle, op](CSMBClient& client) {
        if (!client.IsCurrent(handle))
          return EBADF;
        return op(AsContext(client.m_context), static_cast<SMBCFILE*>(handle.file));
      },
      cancelled);
}

// Returns the bytes read, 0 at the end of the file, or a negative errno value, such as -ECANCELED
// after a cancel. With 1000 bytes left, a request for 65536 returns 1000.
ssize_t CSMBClient::Read(const SMBFileHandle& handle, void* buffer, size_t size,
                         const std::atomic<bool>* cancelled)
{
  // The thread reads into a buffer of its own: a caller that stops waiting
  // takes its buffer along.
  auto data = std::make_shared<std::vector<char>>(size);
  auto count = std::make_shared<ssize_t>(0);
  const int error = FileCall(handle, cancelled, [data, count](SMBCCTX* context, SMBCFILE* file) {
    *count = smbc_getFunctionRead(context)(context, file, data->data(), data->size());
    return *count >= 0 ? 0 : LastError();
  });
  if (error != 0)
    return -error;
  // Copies only what was read; the rest of the caller's buffer stays as it was.
  std::memcpy(buffer, data->data(), static_cast<size_t>(*count));
  return *count;
}

// The data is copied first, so the caller's buffer is free again as soon as this returns. After
// -ECANCELED or -ETIMEDOUT the write may still reach the server. The count can be less than size.
ssize_t CSMBClient::Write(const SMBFileHandle& handle, const void* buffer, size_t size,
                          const std::atomic<bool>* cancelled)
{
  auto data = std::make_shared<std::vector<char>>(static_cast<const char*>(buffer),
                                                  static_cast<const char*>(buffer) + size);
  auto count = std::make_shared<ssize_t>(0);
  const int error = FileCall(handle, cancelled, [data, count](SMBCCTX* context, SMBCFILE* file) {
    *count = smbc_getFunctionWrite(context)(context, file, data->data(), data->size());
    return *count >= 0 ? 0 : LastError();
  });
  return error != 0 ? -error : *count;
}

// Returns the new position from the start of the file, or a negative errno value.
int64_t CSMBClient::Seek(const SMBFileHandle& handle, int64_t offset, int whence,
                         const std::atomic<bool>* cancelled)
{
  auto position = std::make_shared<off_t>(0);
  const int error = FileCall(
      handle, cancelled, [offset, whence, position](SMBCCTX* context, SMBCFILE* file) {
        *position = smbc_getFunctionLseek(context)(context, file, offset, whence);
        return *position >= 0 ? 0 : LastError();
      });
  return error != 0 ? -static_cast<int64_t>(error) : static_cast<int64_t>(*position);
}

// Asks about the open file itself and not its path; st is all zeros after a failure.
int CSMBClient::FileStat(const SMBFileHandle& handle, struct stat& st,
                         const std::atomic<bool>* cancelled)
{
  std::memset(&st, 0, sizeof(st));
  auto found = std::make_shared<struct stat>();
  const int error = FileCall(handle, cancelled, [found](SMBCCTX* context, SMBCFILE* file) {
    std::memset(found.get(), 0, sizeof(struct stat));
    return smbc_getFunctionFstat(context)(context, file, found.get()) == 0 ? 0 : LastError();
  });
  if (error == 0)
    st = *found;
  return error;
}

int CSMBClient::Truncate(const SMBFileHandle& handle, int64_t size,
                         const std::atomic<bool>* cancelled)
{
  return FileCall(handle, cancelled, [size](SMBCCTX* context, SMBCFILE* file) {
    return smbc_getFunctionFtruncate(context)(context, file, size) == 0 ? 0 : LastError();
  });
}

// Returns without waiting, so an error in closing is not reported. The queue keeps its order, so
// calls on the file that were queued earlier are served before it is closed. The handle is emptied
// at once, which makes a second close do nothing.
void CSMBClient::CloseFile(SMBFileHandle& handle)
{
  if (handle && handle.generation == m_generation)
  {
    Post([handle](CSMBClient& client) {
      // A file of contexts freed since was closed with them.
      if (client.IsCurrent(handle))
        smbc_getFunctionClose(AsContext(client.m_context))(AsContext(client.m_context),
                                                           static_cast<SMBCFILE*>(handle.file));
    });
  }
  handle = SMBFileHandle();
}

} // namespace XFILE
