#include "compat/upnp/Connections.h"

#include "compat/upnp/UPnPKit.h"

#include <libsoup/soup.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace upnpkit
{
namespace
{

std::atomic<std::chrono::milliseconds::rep> g_keepAlive{
    CConnectionBounds::DefaultKeepAlive.count()};

struct Connection
{
  // Held, so that a closed socket is still told apart from a new one.
  GSocket* socket = nullptr;
  std::string address;
  // It sent a request once.
  bool asked = false;
  // A request is being read or answered.
  bool busy = false;
  // Shut down here; libsoup has yet to notice.
  bool closing = false;
  // When it came, began asking or ended its last answer (monotonic, us).
  gint64 idleSince = 0;
};

class CTable
{
public:
  CTable() = default;
  CTable(const CTable&) = delete;
  CTable& operator=(const CTable&) = delete;
  ~CTable()
  {
    for (const Connection& connection : m_connections)
      g_object_unref(connection.socket);
  }

  Connection* Find(GSocket* socket)
  {
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [socket](const Connection& c) { return c.socket == socket; });
    return found == m_connections.end() ? nullptr : &*found;
  }

  void Forget(GSocket* socket)
  {
    Release([socket](const Connection& c) { return c.socket == socket; });
  }

  // A connection another part of the kit took over and closed (a file cut
  // short, say) tells no one: its socket reads closed.
  void ForgetClosed()
  {
    // libsoup leaves a kept connection whose client closed it between
    // requests open for good. Its end, and no request before it, is waiting
    // to be read: nothing can come on it any more, and closing it frees its
    // descriptor.
    for (Connection& c : m_connections)
    {
      char byte = 0;
      if (c.asked && !c.busy && !c.closing && !g_socket_is_closed(c.socket) &&
          recv(g_socket_get_fd(c.socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
        g_socket_close(c.socket, nullptr);
    }
    Release([](const Connection& c) { return g_socket_is_closed(c.socket); });
  }

  static void Started(Connection& connection)
  {
    connection.asked = true;
    connection.busy = true;
  }
  static void Ended(Connection& connection)
  {
    connection.busy = false;
    connection.idleSince = g_get_monotonic_time();
  }

  void Admit(GSocket* socket, const std::string& address)
  {
    Connection connection;
    connection.socket = G_SOCKET(g_object_ref(socket));
    connection.address = address;
    connection.idleSince = g_get_monotonic_time();
    m_connections.push_back(std::move(connection));
    for (const std::string* within : {&address, static_cast<const std::string*>(nullptr)})
    {
      const size_t bound = within != nullptr ? CConnectionBounds::MaxPerAddress
                                             : CConnectionBounds::MaxConnections;
      while (Count(within) > bound)
      {
        if (Connection* silent = OldestSilent(socket, within))
        {
          Close(*silent,
                "closed a connection of " + silent->address + " that never asked, for a new one");
          continue;
        }
        if (Connection* idle = LongestIdle(socket, within))
        {
          Close(*idle, "closed a kept connection of " + idle->address +
                           " idle past the keep-alive, for a new one");
          continue;
        }
        Close(*Find(socket), "closed a new connection of " + address +
                                 ": every connection in its way has asked lately or is busy");
        return;
      }
    }
  }

private:
  // Drops the connections that match, and the hold on their sockets. The
  // ones kept stay in their order; a partition, not a removal, so that the
  // tail holds the dropped ones themselves.
  template<typename Match>
  void Release(const Match& match)
  {
    const auto gone = std::stable_partition(m_connections.begin(), m_connections.end(),
                                            [&match](const Connection& c) { return !match(c); });
    for (auto it = gone; it != m_connections.end(); ++it)
      g_object_unref(it->socket);
    m_connections.erase(gone, m_connections.end());
  }

  size_t Count(const std::string* address) const
  {
    return static_cast<size_t>(
        std::count_if(m_connections.begin(), m_connections.end(), [address](const Connection& c) {
          return !c.closing && (address == nullptr || c.address == *address);
        }));
  }

  // The oldest connection (of the address, when one is given) but the new
  // one that has sent nothing; null when every one has asked. Bytes waiting
  // on a socket are a request libsoup has yet to read: that one has asked.
  Connection* OldestSilent(GSocket* newcomer, const std::string* address)
  {
    for (Connection& c : m_connections)
    {
      if (c.asked || c.closing || c.socket == newcomer ||
          (address != nullptr && c.address != *address))
        continue;
      if (g_socket_get_available_bytes(c.socket) > 0)
      {
        c.asked = true;
        c.idleSince = g_get_monotonic_time();
        continue;
      }
      return &c;
    }
    return nullptr;
  }

  // The kept connection (of the address, when one is given) idle the
  // longest, once for the keep-alive time at least: it asked, has no
  // request in flight and none waiting on its socket. Null when there is
  // none.
  Connection* LongestIdle(GSocket* newcomer, const std::string* address)
  {
    const gint64 since = g_get_monotonic_time() - 1000 * CConnectionBounds::KeepAlive().count();
    Connection* idlest = nullptr;
    for (Connection& c : m_connections)
    {
      if (!c.asked || c.busy || c.closing || c.socket == newcomer || c.idleSince > since ||
          (address != nullptr && c.address != *address) ||
          (idlest != nullptr && idlest->idleSince <= c.idleSince))
        continue;
      if (g_socket_get_available_bytes(c.socket) > 0)
      {
        c.idleSince = g_get_monotonic_time();
        continue;
      }
      idlest = &c;
    }
    return idlest;
  }

  static void Close(Connection& connection, const std::string& why)
  {
    connection.closing = true;
    NPT_LogManager::Log("vrin.upnp.kit", NPT_LOG_LEVEL_FINE, why);
    // libsoup sees the end as the peer's and lets the connection go.
    g_socket_shutdown(connection.socket, TRUE, TRUE, nullptr);
  }

  // In the order of arrival.
  std::vector<Connection> m_connections;
};

// What a message's signals reach: the table may go with its server before
// the message does.
struct MessageLink
{
  std::weak_ptr<CTable> table;
  GSocket* socket = nullptr;
};

template<typename Change>
void OnLinked(gpointer data, const Change& change)
{
  const auto* link = static_cast<const MessageLink*>(data);
  if (const std::shared_ptr<CTable> table = link->table.lock())
  {
    if (Connection* connection = table->Find(link->socket))
      change(*table, *connection);
  }
}

void OnGotHeaders(SoupServerMessage*, gpointer data)
{
  OnLinked(data, [](CTable&, Connection& connection) { CTable::Started(connection); });
}

void OnFinished(SoupServerMessage*, gpointer data)
{
  OnLinked(data, [](CTable&, Connection& connection) { CTable::Ended(connection); });
}

void OnDisconnected(SoupServerMessage*, gpointer data)
{
  OnLinked(data, [](CTable& table, Connection& connection) { table.Forget(connection.socket); });
}

// libsoup starts a blank message as it accepts a connection, and again after
// each answer on a kept one.
void OnRequestStarted(SoupServer*, SoupServerMessage* message, gpointer data)
{
  const std::shared_ptr<CTable>& table = *static_cast<std::shared_ptr<CTable>*>(data);
  GSocket* socket = soup_server_message_get_socket(message);
  if (socket == nullptr)
    return;
  auto* link = new MessageLink{table, socket};
  g_object_set_data_full(G_OBJECT(message), "pemtar-connection", link,
                         [](gpointer linked) { delete static_cast<MessageLink*>(linked); });
  g_signal_connect(message, "got-headers", G_CALLBACK(OnGotHeaders), link);
  g_signal_connect(message, "finished", G_CALLBACK(OnFinished), link);
  g_signal_connect(message, "disconnected", G_CALLBACK(OnDisconnected), link);
  table->ForgetClosed();
  if (table->Find(socket) != nullptr)
    return;
  const char* host = soup_server_message_get_remote_host(message);
  table->Admit(socket, host != nullptr ? host : "");
}

} // namespace

void CConnectionBounds::SetKeepAlive(std::chrono::milliseconds keepAlive)
{
  g_keepAlive = keepAlive.count();
}

std::chrono::milliseconds CConnectionBounds::KeepAlive()
{
  return std::chrono::milliseconds(g_keepAlive.load());
}

void CConnectionBounds::Attach(SoupServer* server)
{
  g_signal_connect_data(
      server, "request-started", G_CALLBACK(OnRequestStarted),
      new std::shared_ptr<CTable>(std::make_shared<CTable>()),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<CTable>*>(data); },
      GConnectFlags(0));
}

} // namespace upnpkit
