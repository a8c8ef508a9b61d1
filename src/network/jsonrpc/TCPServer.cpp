#include "network/jsonrpc/TCPServer.h"

#include "core/JsonWriter.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "jsonrpc/lib/JSONRPCTypes.h"
#include "jsonrpc/lib/RpcCore.h"
#include "network/Network.h"
#include "network/jsonrpc/WebSocket.h"
#include "paths/HttpResponseWriter.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <tuple>
#include <unistd.h>

namespace JSONRPC
{

namespace
{

std::mutex& ServerMutex()
{
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<CTCPServer>& Server()
{
  // The bus first, so that it outlives a server still running at exit.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  static std::unique_ptr<CTCPServer> server;
  return server;
}

constexpr size_t ReceiveSize = 1024;

bool Compact()
{
  return CAdvancedSettings::GetInstance().jsonOutputCompact;
}

// The RFCOMM address as the kernel takes it (family, adapter, channel).
struct RfcommAddress
{
  sa_family_t family;
  uint8_t adapter[6];
  uint8_t channel;
};

constexpr int BluetoothFamily = 31;
constexpr int RfcommProtocol = 3;

// A loopback-only server is reached on both loopbacks: bound to "::1" alone
// it would refuse every client that dials 127.0.0.1.
int LoopbackIPv4Socket(int port)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0)
    return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 10) != 0)
  {
    close(fd);
    return -1;
  }
  return fd;
}

// The ports a page that opens a WebSocket here may come from: this server's
// own (the port the connection reached), and the web server's, whose web
// interface is the program's own.
std::vector<int> TrustedOriginPorts(int connection)
{
  std::vector<int> ports;
  sockaddr_storage local{};
  socklen_t size = sizeof(local);
  if (getsockname(connection, reinterpret_cast<sockaddr*>(&local), &size) == 0)
  {
    if (local.ss_family == AF_INET)
      ports.push_back(ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port));
    else if (local.ss_family == AF_INET6)
      ports.push_back(ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port));
  }
  const CSettings& settings = CSettings::Get();
  if (settings.GetBool(CSettings::SETTING_SERVICES_WEBSERVER))
    ports.push_back(settings.GetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT));
  return ports;
}

// The peer's address alone, the same for its IPv4 and IPv4-mapped forms.
std::string PeerAddress(const sockaddr_storage& address)
{
  if (address.ss_family == AF_INET)
  {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    return std::string(reinterpret_cast<const char*>(&v4), sizeof(v4));
  }
  if (address.ss_family != AF_INET6)
    return {};
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&v6))
    return std::string(reinterpret_cast<const char*>(&v6) + 12, 4);
  return std::string(reinterpret_cast<const char*>(&v6), sizeof(v6));
}

// How the first bytes of a connection start: an HTTP request line with a
// method (a token) and a space, a JSON-RPC text with anything else. A page a
// browser shows may send a request here without asking anyone: no HTTP
// request is ever read as a call.
enum class TextStart
{
  Json,
  Http,
  Unknown,
};

constexpr size_t MaxMethodLength = 32;

bool IsTokenChar(char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

TextStart StartOf(const std::string& text)
{
  size_t end = 0;
  while (end < text.size() && IsTokenChar(text[end]))
    ++end;
  if (end == text.size())
    return end <= MaxMethodLength ? TextStart::Unknown : TextStart::Json;
  return end > 0 && text[end] == ' ' ? TextStart::Http : TextStart::Json;
}

// The length of the header that text starts with, 0 while it is not whole.
size_t HeaderLength(const std::string& text)
{
  const size_t crlf = text.find("\r\n\r\n");
  const size_t lf = text.find("\n\n");
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf))
    return crlf + 4;
  return lf != std::string::npos ? lf + 2 : 0;
}

int64_t NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Signal(int eventFd)
{
  if (eventFd < 0)
    return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof(one));
}

void Drain(int eventFd)
{
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t drained = read(eventFd, &count, sizeof(count));
}

int SocketFamily(int fd)
{
  sockaddr_storage address{};
  socklen_t size = sizeof(address);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return AF_UNSPEC;
  return address.ss_family;
}

// What a connection's reader sleeps on: its socket, the stop and its
// client's notifications, registered once. A poll of all three for every
// request set up and took down three waits each time.
class CReaderWait
{
public:
  static constexpr int SocketReady = 1;
  static constexpr int NotificationsReady = 2;
  static constexpr int StopReady = 4;

  CReaderWait(int socket, int stopFd) : m_fd(epoll_create1(EPOLL_CLOEXEC))
  {
    if (!Control(EPOLL_CTL_ADD, socket, SocketReady, EPOLLIN) ||
        (stopFd >= 0 && !Control(EPOLL_CTL_ADD, stopFd, StopReady, EPOLLIN)))
    {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~CReaderWait()
  {
    if (m_fd >= 0)
      close(m_fd);
  }
  CReaderWait(const CReaderWait&) = delete;
  CReaderWait& operator=(const CReaderWait&) = delete;

  bool IsValid() const { return m_fd >= 0; }

  // Whether the client's notifications wake the next wait. Once they have,
  // they wake none until watched again; a new client (a connection that
  // became a WebSocket) brings its own.
  void WatchNotifications(const void* client, int notificationFd, bool watch)
  {
    if (client == m_client && watch == m_watching)
      return;
    const uint32_t events = watch ? EPOLLIN | EPOLLONESHOT : 0;
    if (client != m_client)
    {
      // The old client's descriptor may be closed already; that took it out.
      if (m_notificationFd >= 0)
        epoll_ctl(m_fd, EPOLL_CTL_DEL, m_notificationFd, nullptr);
      m_client = client;
      m_notificationFd = notificationFd;
      m_watching = notificationFd >= 0 &&
                   Control(EPOLL_CTL_ADD, notificationFd, NotificationsReady, events) && watch;
      return;
    }
    m_watching = m_notificationFd >= 0 &&
                 Control(EPOLL_CTL_MOD, m_notificationFd, NotificationsReady, events) && watch;
  }

  // What is ready, 0 at the time-out, -1 on an error (errno tells).
  int Wait(int timeoutMs)
  {
    epoll_event events[3];
    const int count = epoll_wait(m_fd, events, 3, timeoutMs);
    if (count < 0)
      return -1;
    int ready = 0;
    for (int i = 0; i < count; ++i)
      ready |= static_cast<int>(events[i].data.u32);
    if ((ready & NotificationsReady) != 0)
      m_watching = false;
    return ready;
  }

private:
  bool Control(int operation, int fd, int ready, uint32_t events)
  {
    epoll_event event{};
    event.events = events;
    event.data.u32 = static_cast<uint32_t>(ready);
    return epoll_ctl(m_fd, operation, fd, &event) == 0;
  }

  int m_fd;
  const void* m_client = nullptr;
  int m_notificationFd = -1;
  bool m_watching = false;
};

} // namespace

std::string IJSONRPCAnnouncer::AnnouncementToJSON(ANNOUNCEMENT::AnnouncementFlag flag,
                                                  const std::string& sender,
                                                  const std::string& message, const CVariant& data,
                                                  bool compact)
{
  CVariant root;
  root["jsonrpc"] = "2.0";
  root["method"] = std::string(ANNOUNCEMENT::AnnouncementFlagToString(flag)) + "." + message;
  root["params"]["data"] = data;
  root["params"]["sender"] = sender;
  return CJsonWriter::Write(root, compact);
}

// ------------------------------------------------------------------ server --

bool CTCPServer::StartServer(int port, bool allInterfaces)
{
  std::lock_guard<std::mutex> guard(ServerMutex());
  auto& server = Server();
  if (server)
  {
    server->Halt(true);
    server.reset();
  }
  server.reset(new CTCPServer(port, allInterfaces));
  if (!server->Initialize())
  {
    server.reset();
    return false;
  }
  server->Create();
  return true;
}

void CTCPServer::StopServer(bool wait)
{
  std::lock_guard<std::mutex> guard(ServerMutex());
  auto& server = Server();
  if (!server)
    return;
  server->Halt(wait);
  if (wait)
    server.reset();
}

bool CTCPServer::IsRunning()
{
  std::lock_guard<std::mutex> guard(ServerMutex());
  const auto& server = Server();
  return server && !server->m_bStop && !server->WaitForThreadExit(0);
}

CTCPServer::CTCPServer(int port, bool allInterfaces)
    : CThread("TCPServer"), m_stopReadersFd(eventfd(0, EFD_CLOEXEC)), m_port(port),
      m_allInterfaces(allInterfaces), m_wakeFd(eventfd(0, EFD_CLOEXEC))
{}

CTCPServer::~CTCPServer()
{
  Halt(true);
  Deinitialize();
  for (const int fd : {m_wakeFd, m_stopReadersFd})
    if (fd >= 0)
      close(fd);
}

void CTCPServer::Halt(bool wait)
{
  // The flag first: a wake-up seen before it would only send the thread
  // back to a wait without end.
  StopThread(false);
  WakeThread();
  if (wait)
    StopThread(true);
}

void CTCPServer::WakeThread()
{
  Signal(m_wakeFd);
}

int CTCPServer::GetCapabilities()
{
  return Response | Announcing;
}

bool CTCPServer::Initialize()
{
  Deinitialize();
  bool started = InitializeBlue();
  const int fd = CNetwork::CreateTCPServerSocket(m_port, !m_allInterfaces, "JSONRPC");
  if (fd >= 0)
  {
    m_servers.push_back(fd);
    started = true;
    if (!m_allInterfaces && SocketFamily(fd) == AF_INET6)
    {
      const int v4 = LoopbackIPv4Socket(m_port);
      if (v4 >= 0)
        m_servers.push_back(v4);
    }
  }
  if (!started)
    return false;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
  CLog::Log(LOGINFO, "JSONRPC Server: Successfully initialized");
  return true;
}

bool CTCPServer::InitializeBlue()
{
  if (!m_allInterfaces)
    return false;
  const int fd = socket(BluetoothFamily, SOCK_STREAM | SOCK_CLOEXEC, RfcommProtocol);
  if (fd < 0)
  {
    CLog::Log(LOGINFO, "JSONRPC Server: Unable to get bluetooth socket");
    return false;
  }
  RfcommAddress address{};
  address.family = BluetoothFamily;
  address.channel = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
  {
    CLog::Log(LOGINFO, "JSONRPC Server: Unable to bind to bluetooth socket");
    close(fd);
    return false;
  }
  if (listen(fd, 10) != 0)
  {
    CLog::Log(LOGERROR, "JSONRPC Server: Failed to listen to bluetooth port");
    close(fd);
    return false;
  }
  m_servers.push_back(fd);
  return true;
}

void CTCPServer::Deinitialize()
{
  std::vector<std::shared_ptr<CTCPClient>> gone;
  {
    CScopedLock lock(m_connectionsLock);
    gone = m_connections;
  }
  m_stopReaders = true;
  Signal(m_stopReadersFd);
  for (const auto& client : gone)
    client->StopReading();
  JoinReaders(true);
  if (m_stopReadersFd >= 0)
    Drain(m_stopReadersFd);
  m_stopReaders = false;
  {
    CScopedLock lock(m_connectionsLock);
    gone.swap(m_connections);
  }
  for (const auto& client : gone)
    client->Disconnect();
  for (const int fd : m_servers)
    close(fd);
  m_servers.clear();
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
}

void CTCPServer::Drop(const std::shared_ptr<CTCPClient>& client)
{
  CLog::Log(LOGINFO, "JSONRPC Server: Disconnection detected");
  {
    CScopedLock lock(m_connectionsLock);
    const auto found = std::find(m_connections.begin(), m_connections.end(), client);
    if (found != m_connections.end())
      m_connections.erase(found);
  }
  // An announcer may still hold it; it finds the socket gone.
  client->Disconnect();
}

bool CTCPServer::MakeRoom(const CTCPClient& client)
{
  std::shared_ptr<CTCPClient> gone;
  {
    CScopedLock lock(m_connectionsLock);
    const std::string from = PeerAddress(client.m_cliaddr);
    std::vector<std::string> addresses;
    addresses.reserve(m_connections.size());
    std::map<std::string, size_t> places;
    for (const auto& connection : m_connections)
    {
      addresses.push_back(PeerAddress(connection->m_cliaddr));
      ++places[addresses.back()];
    }
    const bool shareFull = places[from] >= MaxClientsPerAddress;
    if (!shareFull && m_connections.size() < MaxClients)
      return true;
    // A full share gives a place of its own; a full table that of the
    // address holding the most. One that never asked goes before one that
    // did, then the idlest.
    const int64_t now = NowMs();
    std::tuple<size_t, bool, int64_t> best{0, false, 0};
    for (size_t i = 0; i < m_connections.size(); ++i)
    {
      const auto& connection = m_connections[i];
      if ((shareFull && addresses[i] != from) || !connection->IsIdle(now))
        continue;
      const std::tuple<size_t, bool, int64_t> rank{places[addresses[i]], !connection->HasAsked(),
                                                   connection->IdleFor(now)};
      if (!gone || rank > best)
      {
        gone = connection;
        best = rank;
      }
    }
    if (!gone)
      return false;
    m_connections.erase(std::find(m_connections.begin(), m_connections.end(), gone));
  }
  CLog::Log(LOGDEBUG, "JSONRPC Server: Let an idle connection go for a new one");
  // Its reader wakes, ends and finds it gone from the table.
  gone->StopReading();
  return true;
}

void CTCPServer::Admit(const std::shared_ptr<CTCPClient>& client)
{
  timeval timeout{SendTimeoutMs / 1000, (SendTimeoutMs % 1000) * 1000};
  setsockopt(client->m_socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  // Each answer is one send: waiting to fill a segment only delays it.
  const int on = 1;
  setsockopt(client->m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  CLog::Log(LOGINFO, "JSONRPC Server: New connection added");
  {
    CScopedLock lock(m_connectionsLock);
    m_connections.push_back(client);
  }
  StartReader(client);
}

void CTCPServer::AdmitWaiting()
{
  const int64_t now = NowMs();
  for (auto it = m_waiting.begin(); it != m_waiting.end();)
  {
    if (MakeRoom(*it->client))
      Admit(it->client);
    else if (now < it->untilMs)
    {
      ++it;
      continue;
    }
    else
      CLog::Log(LOGWARNING, "JSONRPC Server: Refused a connection: no place in the table came "
                            "free while it waited");
    it = m_waiting.erase(it);
  }
}

int CTCPServer::WaitForRoomMs()
{
  // A request that ends from here on finds a look planned past its idle
  // moment and wakes the thread.
  m_roomCheckMs = std::numeric_limits<int64_t>::max();
  const int64_t now = NowMs();
  int64_t due = m_waiting.front().untilMs;
  {
    CScopedLock lock(m_connectionsLock);
    for (const auto& connection : m_connections)
      if (const int64_t idleAt = connection->IdleAt(now); idleAt > 0)
        due = std::min(due, idleAt);
  }
  // Only ever earlier: a request's end may have asked for sooner.
  for (int64_t planned = m_roomCheckMs; due < planned;)
    if (m_roomCheckMs.compare_exchange_weak(planned, due))
      break;
  return static_cast<int>(std::max<int64_t>(1, due - now));
}

void CTCPServer::RoomMayComeAt(int64_t idleAtMs)
{
  for (int64_t planned = m_roomCheckMs; idleAtMs < planned;)
    if (m_roomCheckMs.compare_exchange_weak(planned, idleAtMs))
    {
      WakeThread();
      return;
    }
}

void CTCPServer::WaitAndReinitialize()
{
  if (CThread::GetCurrentThread() == this)
    m_StopEvent.WaitMSec(1000);
  else
    usleep(1000 * 1000);
  Initialize();
}

void CTCPServer::StartReader(const std::shared_ptr<CTCPClient>& client)
{
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread reader([this, client, done] {
    pthread_setname_np(pthread_self(), "TCPClient");
    Serve(client);
    *done = true;
    // To be joined, and its place may be a newcomer's.
    WakeThread();
  });
  m_readers.push_back({std::move(reader), std::move(done)});
}

void CTCPServer::JoinReaders(bool all)
{
  for (auto it = m_readers.begin(); it != m_readers.end();)
  {
    if (!all && !*it->done)
    {
      ++it;
      continue;
    }
    it->thread.join();
    it = m_readers.erase(it);
  }
}

void CTCPServer::Serve(std::shared_ptr<CTCPClient> client)
{
  // A receive that filled the buffer most likely left more behind: the next
  // one is tried at once, and only a receive that finds nothing waits.
  bool morePending = false;
  // Notifications that came are written together a moment later: a scan
  // announces thousands in a row, and one send each would cost more than
  // the scan's own writes.
  // When they go; never while none wait.
  constexpr auto noBatch = std::chrono::steady_clock::time_point::max();
  auto notificationsDue = noBatch;
  CReaderWait wait(client->m_socket, m_stopReadersFd);
  if (!wait.IsValid())
    CLog::Log(LOGERROR, "JSONRPC Server: Could not wait on a new connection (%s), dropping it",
              strerror(errno));
  while (!m_stopReaders && wait.IsValid())
  {
    // A failed send (an announcer's too) marks the client; it goes within
    // a wait.
    if (client->IsClosing())
      break;
    if (!morePending)
    {
      // Nothing is known to wait: what was answered goes out before the wait.
      client->SendHeldAnswers();
      // Only the peer, a notification or the stop wakes an idle client's
      // thread.
      int timeoutMs = m_stopReadersFd >= 0 ? -1 : 1000;
      // Rounded up: a wait cut short would only spin until the batch is due.
      if (notificationsDue != noBatch)
        timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::ceil<std::chrono::milliseconds>(notificationsDue -
                                                            std::chrono::steady_clock::now())
                   .count()));
      // While a batch gathers, its wake-up stays unread.
      wait.WatchNotifications(client.get(), client->NotificationFd(), notificationsDue == noBatch);
      const int ready = wait.Wait(timeoutMs);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready < 0)
        break;
      if ((ready & CReaderWait::NotificationsReady) != 0)
      {
        Drain(client->NotificationFd());
        notificationsDue = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(NotificationBatchMs);
      }
      if (notificationsDue != noBatch && std::chrono::steady_clock::now() >= notificationsDue)
      {
        client->SendNotifications();
        notificationsDue = noBatch;
      }
      if (m_stopReaders || (ready & CReaderWait::SocketReady) == 0)
        continue;
    }
    char buffer[ReceiveSize];
    const ssize_t received = recv(client->m_socket, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    {
      morePending = false;
      continue;
    }
    if (received <= 0 || m_stopReaders)
      break;
    client->Touch();
    morePending = static_cast<size_t>(received) == sizeof(buffer);
    if (!client->IsNew())
    {
      client->Receive(this, buffer, static_cast<int>(received), morePending);
      continue;
    }
    std::string text;
    size_t headerLength = 0;
    switch (client->Open(buffer, static_cast<size_t>(received), text, headerLength))
    {
      case CTCPClient::Opening::Waiting:
        break;
      case CTCPClient::Opening::Json:
        client->Receive(this, text.data(), static_cast<int>(text.size()), morePending);
        break;
      case CTCPClient::Opening::TooLong:
        client->Refuse({});
        break;
      case CTCPClient::Opening::Header:
        Upgrade(client, text, headerLength, morePending);
        break;
    }
  }
  // What was announced last (the quit) goes before the connection.
  client->SendNotifications();
  // At a stop the server disconnects what is left itself.
  if (!m_stopReaders)
    Drop(client);
}

void CTCPServer::Upgrade(std::shared_ptr<CTCPClient>& client, const std::string& text,
                         size_t headerLength, bool moreWaiting)
{
  std::string answer;
  CWebSocket* websocket = CWebSocket::CreateFromHandshake(text.data(), headerLength, answer,
                                                          TrustedOriginPorts(client->m_socket));
  if (websocket == nullptr)
  {
    // An upgrade refused for its version or its page's origin is answered
    // and the connection stays a plain one, as before; no browser's page
    // can send those headers itself. Any other HTTP request is refused.
    if (answer.empty() || answer.compare(0, 12, "HTTP/1.1 400") == 0)
    {
      client->Refuse(answer);
      return;
    }
    client->Send(answer.data(), static_cast<unsigned int>(answer.size()));
    if (text.size() > headerLength)
      client->Receive(this, text.data() + headerLength,
                      static_cast<int>(text.size() - headerLength), moreWaiting);
    else
      client->StayPlain();
    return;
  }
  client->Send(answer.data(), static_cast<unsigned int>(answer.size()));
  auto upgraded = std::make_shared<CWebSocketClient>(websocket, *client);
  bool letGo = false;
  {
    CScopedLock lock(m_connectionsLock);
    const auto found = std::find(m_connections.begin(), m_connections.end(), client);
    if (found != m_connections.end())
      *found = upgraded;
    else
      letGo = true;
  }
  client = upgraded;
  // Its place went to a newcomer while the handshake was answered: the
  // reading side that was shut was the old client's socket, now its own.
  if (letGo)
    client->StopReading();
  // A frame sent right behind the handshake.
  if (text.size() > headerLength)
    client->Receive(this, text.data() + headerLength, static_cast<int>(text.size() - headerLength),
                    moreWaiting);
}

void CTCPServer::Process()
{
  while (!m_bStop)
  {
    JoinReaders(false);
    AdmitWaiting();
    std::vector<pollfd> watched;
    for (const int fd : m_servers)
      watched.push_back({fd, POLLIN, 0});
    // A connection, a reader that ended and the stop wake it: an idle door
    // sleeps, with clients or without.
    if (m_wakeFd >= 0)
      watched.push_back({m_wakeFd, POLLIN, 0});
    int timeoutMs = m_wakeFd >= 0 ? -1 : 1000;
    if (!m_waiting.empty())
      timeoutMs = WaitForRoomMs();
    else
      m_roomCheckMs = 0;

    const int ready = poll(watched.data(), watched.size(), timeoutMs);
    if (ready < 0)
    {
      if (errno == EINTR)
        continue;
      CLog::Log(LOGERROR, "JSONRPC Server: Select failed");
      WaitAndReinitialize();
      continue;
    }
    if (ready == 0)
      continue;

    if (m_wakeFd >= 0 && (watched.back().revents & POLLIN) != 0)
      Drain(m_wakeFd);
    for (size_t s = 0; s < m_servers.size(); ++s)
    {
      if ((watched[s].revents & POLLIN) == 0)
        continue;
      CLog::Log(LOGDEBUG, "JSONRPC Server: New connection detected");
      auto client = std::make_shared<CTCPClient>();
      client->m_socket = accept4(m_servers[s], reinterpret_cast<sockaddr*>(&client->m_cliaddr),
                                 &client->m_addrlen, SOCK_CLOEXEC);
      if (client->m_socket < 0)
      {
        const int error = errno;
        CLog::Log(LOGERROR, "JSONRPC Server: Accept of new connection failed: %d", error);
        if (error == EBADF)
        {
          WaitAndReinitialize();
          break;
        }
        continue;
      }
      // Those that came first find room first.
      if (m_waiting.empty() && MakeRoom(*client))
        Admit(client);
      else if (m_waiting.size() < MaxWaitingClients)
        m_waiting.push_back({client, NowMs() + MaxWaitForRoomMs});
      else
        CLog::Log(LOGWARNING, "JSONRPC Server: Refused a connection: its address or the table "
                              "is full of clients in use, and others wait for room");
    }
  }
  m_waiting.clear();
  Deinitialize();
}

void CTCPServer::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                          const std::string& message, const CVariant& data)
{
  std::vector<std::shared_ptr<CTCPClient>> clients;
  {
    CScopedLock lock(m_connectionsLock);
    clients.reserve(m_connections.size());
    for (const auto& client : m_connections)
      if ((client->GetAnnouncementFlags() & flag) != 0)
        clients.push_back(client);
  }
  if (clients.empty())
    return;
  // One text for every client; each client's own thread writes it.
  const auto text = std::make_shared<const std::string>(
      AnnouncementToJSON(flag, sender, message, data, Compact()));
  for (const auto& client : clients)
    client->QueueNotification(text);
}

// ------------------------------------------------------------------ client --

CTCPServer::CTCPClient::CTCPClient()
    : m_lastActiveMs(NowMs()), m_notificationFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

bool CTCPServer::CTCPClient::IsIdle(int64_t nowMs) const
{
  return !m_asked || (m_inFlight == 0 && !Listens() && IdleFor(nowMs) >= IdleMs);
}

int64_t CTCPServer::CTCPClient::IdleAt(int64_t nowMs) const
{
  if (!m_asked || m_inFlight != 0 || Listens())
    return 0;
  const int64_t idleAt = m_lastActiveMs + IdleMs;
  return idleAt > nowMs ? idleAt : 0;
}

void CTCPServer::CTCPClient::Touch()
{
  m_lastActiveMs = NowMs();
}

CTCPServer::CTCPClient::~CTCPClient()
{
  if (m_socket >= 0)
    close(m_socket);
  if (m_notificationFd >= 0)
    close(m_notificationFd);
}

void CTCPServer::CTCPClient::QueueNotification(const std::shared_ptr<const std::string>& text)
{
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_notificationsLock);
    if (m_failed)
      return;
    if (m_notificationBytes + text->size() > MaxQueuedNotificationBytes)
    {
      CLog::Log(LOGINFO,
                "JSONRPC Server: A client lets %zu bytes of notifications wait, "
                "dropping it",
                m_notificationBytes);
      m_failed = true;
      m_notifications.clear();
      m_notificationBytes = 0;
      wake = true;
    }
    else
    {
      // Only the first of a run wakes the thread: it takes them all at once.
      wake = m_notifications.empty();
      m_notifications.push_back(text);
      m_notificationBytes += text->size();
    }
  }
  if (wake && m_notificationFd >= 0)
  {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_notificationFd, &one, sizeof(one));
  }
}

void CTCPServer::CTCPClient::SendNotifications()
{
  CScopedLock lock(m_critSection);
  TakeNotifications();
  FlushAnswers();
}

void CTCPServer::CTCPClient::TakeNotifications()
{
  std::vector<std::shared_ptr<const std::string>> queued;
  {
    std::lock_guard<std::mutex> lock(m_notificationsLock);
    if (m_notifications.empty())
      return;
    queued.swap(m_notifications);
    m_notificationBytes = 0;
  }
  // As the answers go: framed for a WebSocket, and out with them.
  for (const auto& text : queued)
    QueueAnswer(*text);
}

int CTCPServer::CTCPClient::GetPermissionFlags()
{
  // A connection's caller never changes, and every call asks.
  int flags = m_permissionFlags.load(std::memory_order_relaxed);
  if (flags < 0)
  {
    flags = GrantedPermissions(Caller());
    m_permissionFlags.store(flags, std::memory_order_relaxed);
  }
  return flags;
}

// Not under the client's lock, which its thread holds while it writes: an
// announcer asks for the flags of every client.
int CTCPServer::CTCPClient::GetAnnouncementFlags()
{
  return m_announcementflags;
}

bool CTCPServer::CTCPClient::SetAnnouncementFlags(int flags)
{
  m_announcementflags = flags;
  return true;
}

void CTCPServer::CTCPClient::Send(const char* data, unsigned int size)
{
  CScopedLock lock(m_critSection);
  FlushAnswers();
  SendRaw(data, size);
}

void CTCPServer::CTCPClient::SendRaw(const char* data, size_t size)
{
  if (m_socket < 0 || m_failed)
    return;
  size_t sent = 0;
  do
  {
    const ssize_t n = send(m_socket, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      // A time-out too: a peer that stopped reading loses its connection.
      CLog::Log(LOGINFO, "JSONRPC Server: A client takes no data (%s), dropping it",
                strerror(errno));
      m_failed = true;
      return;
    }
    sent += static_cast<size_t>(n);
  } while (sent < size);
}

void CTCPServer::CTCPClient::FlushAnswers()
{
  if (m_answers.empty())
    return;
  SendRaw(m_answers.data(), m_answers.size());
  // The room stays for the next answers, unless a long one took it.
  if (m_answers.capacity() > MaxHeldAnswers)
    std::string().swap(m_answers);
  else
    m_answers.clear();
}

void CTCPServer::CTCPClient::QueueAnswer(const std::string& answer)
{
  m_answers += answer;
}

void CTCPServer::CTCPClient::PushBuffer(CTCPServer* host, const char* buffer, int length)
{
  m_new = false;
  // The bytes kept of this receive start here; they join the pending text
  // in one piece when a request ends or the receive does.
  int kept = -1;
  for (int i = 0; i < length && !m_failed; ++i)
  {
    const char c = buffer[i];
    if (m_beginChar == 0)
    {
      if (c == '{')
      {
        m_beginBrackets = '{';
        m_endBrackets = '}';
      }
      else if (c == '[')
      {
        m_beginBrackets = '[';
        m_endBrackets = ']';
      }
      else if (m_beginBrackets == 0)
      {
        continue;
      }
    }
    if (kept < 0)
      kept = i;
    if (c == m_beginBrackets)
      ++m_beginChar;
    else if (c == m_endBrackets)
      ++m_endChar;

    if (m_beginChar > 0 && m_beginChar == m_endChar)
    {
      m_buffer.append(buffer + kept, static_cast<size_t>(i + 1 - kept));
      kept = -1;
      m_asked = true;
      ++m_inFlight;
      const std::string answer = CRpcCore::HandleRequest(m_buffer, host, this);
      --m_inFlight;
      Touch();
      if (!Listens())
        host->RoomMayComeAt(m_lastActiveMs + IdleMs);
      {
        // What was announced before the answer was made goes before it.
        CScopedLock lock(m_critSection);
        TakeNotifications();
        QueueAnswer(answer);
      }
      m_beginChar = m_endChar = 0;
      m_beginBrackets = m_endBrackets = 0;
      m_buffer.clear();
    }
    else if (m_buffer.size() + static_cast<size_t>(i + 1 - kept) > CRpcCore::MaxRequestSize)
    {
      // No request is that long; the rest of this one is not read.
      kept = -1;
      CLog::Log(LOGERROR, "JSONRPC Server: A request grew past %zu bytes, dropping its client",
                CRpcCore::MaxRequestSize);
      CVariant reply;
      CRpcCore::BuildResponse(ParseError, CVariant(), CVariant(), reply);
      const std::string answer = CJsonWriter::Write(reply, Compact());
      Send(answer.data(), static_cast<unsigned int>(answer.size()));
      std::string().swap(m_buffer);
      m_failed = true;
    }
  }
  if (kept >= 0)
    m_buffer.append(buffer + kept, static_cast<size_t>(length - kept));
  if (m_holdAnswers == 0)
  {
    CScopedLock lock(m_critSection);
    FlushAnswers();
  }
}

CTCPServer::CTCPClient::Opening CTCPServer::CTCPClient::Open(const char* buffer, size_t length,
                                                             std::string& text,
                                                             size_t& headerLength)
{
  m_opening.append(buffer, length);
  if (!m_http)
  {
    const TextStart start = StartOf(m_opening);
    if (start == TextStart::Unknown)
      return Opening::Waiting;
    if (start == TextStart::Json)
    {
      text.swap(m_opening);
      std::string().swap(m_opening);
      return Opening::Json;
    }
    m_http = true;
  }
  headerLength = HeaderLength(m_opening);
  if (headerLength > MaxHeaderSize || (headerLength == 0 && m_opening.size() > MaxHeaderSize))
  {
    std::string().swap(m_opening);
    return Opening::TooLong;
  }
  if (headerLength == 0)
    return Opening::Waiting;
  text.swap(m_opening);
  std::string().swap(m_opening);
  return Opening::Header;
}

void CTCPServer::CTCPClient::Refuse(const std::string& answer)
{
  CLog::Log(LOGINFO, "JSONRPC Server: Refused an HTTP request that is no WebSocket upgrade");
  if (answer.empty())
  {
    CHttpResponseWriter writer(400);
    writer.AddHeader("Content-Length", "0");
    writer.AddHeader("Connection", "close");
    const char* text = nullptr;
    const size_t size = writer.Create(text);
    Send(text, static_cast<unsigned int>(size));
  }
  else
    Send(answer.data(), static_cast<unsigned int>(answer.size()));
  // Nothing more of it is read; the server lets it go.
  m_failed = true;
}

void CTCPServer::CTCPClient::Disconnect()
{
  CScopedLock lock(m_critSection);
  if (m_socket < 0)
    return;
  shutdown(m_socket, SHUT_RDWR);
  close(m_socket);
  m_socket = -1;
}

void CTCPServer::CTCPClient::Receive(CTCPServer* host, const char* buffer, int length,
                                     bool moreWaiting)
{
  if (!moreWaiting)
  {
    PushBuffer(host, buffer, length);
    return;
  }
  ++m_holdAnswers;
  PushBuffer(host, buffer, length);
  --m_holdAnswers;
  // A peer that sends without end must not make the kept answers grow
  // without end.
  CScopedLock lock(m_critSection);
  if (m_answers.size() >= MaxHeldAnswers)
    FlushAnswers();
}

void CTCPServer::CTCPClient::SendHeldAnswers()
{
  CScopedLock lock(m_critSection);
  FlushAnswers();
}

void CTCPServer::CTCPClient::StopReading()
{
  CScopedLock lock(m_critSection);
  if (m_socket >= 0)
    shutdown(m_socket, SHUT_RD);
}

void CTCPServer::CTCPClient::TakeFrom(CTCPClient& other)
{
  CScopedLock lock(other.m_critSection);
  m_new = other.m_new;
  m_socket = other.m_socket;
  m_cliaddr = other.m_cliaddr;
  m_addrlen = other.m_addrlen;
  m_announcementflags = other.m_announcementflags.load();
  m_beginChar = other.m_beginChar;
  m_endChar = other.m_endChar;
  m_beginBrackets = other.m_beginBrackets;
  m_endBrackets = other.m_endBrackets;
  m_buffer = other.m_buffer;
  other.m_socket = -1;
  // Notifications queued while the handshake was answered are this
  // connection's.
  std::vector<std::shared_ptr<const std::string>> queued;
  {
    std::lock_guard<std::mutex> theirs(other.m_notificationsLock);
    queued.swap(other.m_notifications);
    other.m_notificationBytes = 0;
  }
  for (const auto& text : queued)
    QueueNotification(text);
}

// --------------------------------------------------------- websocket client --

CTCPServer::CWebSocketClient::CWebSocketClient(CWebSocket* websocket, CTCPClient& client)
    : m_websocket(websocket)
{
  TakeFrom(client);
  // The handshake was its request: a page that only listens stays.
  m_asked = true;
}

CTCPServer::CWebSocketClient::~CWebSocketClient() = default;

bool CTCPServer::CWebSocketClient::IsClosing() const
{
  return m_failed || m_websocket->GetState() == WebSocketStateClosed;
}

void CTCPServer::CWebSocketClient::SendFrames(const CWebSocketMessage* message)
{
  for (const CWebSocketFrame* frame : message->GetFrames())
    CTCPClient::Send(frame->GetFrameData(), static_cast<unsigned int>(frame->GetFrameLength()));
}

void CTCPServer::CWebSocketClient::Send(const char* data, unsigned int size)
{
  CScopedLock lock(m_critSection);
  const std::unique_ptr<const CWebSocketMessage> message(
      m_websocket->Send(WebSocketTextFrame, data, size));
  if (message && message->IsComplete())
    SendFrames(message.get());
}

void CTCPServer::CWebSocketClient::QueueAnswer(const std::string& answer)
{
  // An empty answer (to a notification) is an empty frame here. Written in
  // place: a frame object per answer cost two allocations and a copy.
  CWebSocketFrame::AppendUnmasked(m_answers, WebSocketTextFrame, answer.data(),
                                  static_cast<uint32_t>(answer.size()));
}

void CTCPServer::CWebSocketClient::PushBuffer(CTCPServer* host, const char* buffer, int length)
{
  // A frame may straddle two receives: its start waits for the rest, up to
  // the length a message may have.
  m_pending.append(buffer, static_cast<size_t>(length));
  size_t complete = 0;
  while (complete < m_pending.size())
  {
    const uint64_t needed = CWebSocketFrame::NeededLength(m_pending.data() + complete,
                                                          m_pending.size() - complete);
    if (needed > CWebSocket::MaxMessageLength + 14)
    {
      CLog::Log(LOGINFO, "WebSocket: Refused a frame of %llu bytes",
                static_cast<unsigned long long>(needed));
      CScopedLock lock(m_critSection);
      const std::unique_ptr<const CWebSocketFrame> close(m_websocket->Close(WebSocketCloseTooBig));
      if (close)
        CTCPClient::Send(close->GetFrameData(), static_cast<unsigned int>(close->GetFrameLength()));
      m_websocket->Fail();
      m_pending.clear();
      CTCPClient::Disconnect();
      return;
    }
    if (needed == 0 || needed > m_pending.size() - complete)
      break;
    complete += static_cast<size_t>(needed);
  }
  std::string frames = m_pending.substr(0, complete);
  m_pending.erase(0, complete);

  const char* data = frames.data();
  size_t left = frames.size();
  while (left > 0)
  {
    bool send = false;
    std::unique_ptr<const CWebSocketMessage> message;
    {
      CScopedLock lock(m_critSection);
      message.reset(m_websocket->Handle(data, left, send));
    }
    if (!message)
      break;
    if (message->IsComplete() && send)
    {
      CScopedLock lock(m_critSection);
      SendFrames(message.get());
    }
    else if (message->IsComplete())
    {
      // Not under the lock: the request may wait for the main thread, which
      // may be announcing to this very client.
      ++m_holdAnswers;
      for (const CWebSocketFrame* frame : message->GetFrames())
        if (frame->GetApplicationData() != nullptr)
          CTCPClient::PushBuffer(host, frame->GetApplicationData(),
                                 static_cast<int>(frame->GetLength()));
      --m_holdAnswers;
    }
  }
  if (m_holdAnswers == 0)
  {
    CScopedLock lock(m_critSection);
    FlushAnswers();
  }
  if (m_websocket->GetState() == WebSocketStateClosed)
    Disconnect();
}

void CTCPServer::CWebSocketClient::Disconnect()
{
  CScopedLock lock(m_critSection);
  if (m_socket >= 0 && m_websocket->GetState() != WebSocketStateClosed &&
      m_websocket->GetState() != WebSocketStateNotConnected)
  {
    const std::unique_ptr<const CWebSocketFrame> close(m_websocket->Close());
    if (close)
      CTCPClient::Send(close->GetFrameData(), static_cast<unsigned int>(close->GetFrameLength()));
  }
  CTCPClient::Disconnect();
}

} // namespace JSONRPC
