/*
 * Holds the networking that does not depend on how the interfaces are read. The member questions,
 * such as whether a host is local or an address lies on an own subnet, work on GetInterfaceList,
 * which a derived class supplies; IsLocalHost and HasInterfaceForIP go through two virtual tests
 * that it may replace. The static functions open their own sockets and need no object. Subnet
 * questions take addresses in host byte order, PingHost takes network byte order.
 */
#include "network/Network.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using MIVO::MESSAGING::CAppMessenger;

namespace
{
constexpr size_t MacTextLength = 17;
// Six bytes of 0xFF and sixteen copies of a six-byte hardware address: 6 + 16 * 6 = 102.
constexpr size_t MagicPacketSize = 102;
constexpr uint16_t WakeOnLanPort = 9;
constexpr int ServerBacklog = 10;

int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c)
{
  return c == ':' || c == '-';
}

// Closes the descriptor on every way out of a scope.
class CSocketCloser
{
public:
  explicit CSocketCloser(int fd) : m_fd(fd) {}
  ~CSocketCloser()
  {
    if (m_fd >= 0)
      close(m_fd);
  }
  // Not copyable, since two owners would close the same descriptor twice.
  CSocketCloser(const CSocketCloser&) = delete;
  CSocketCloser& operator=(const CSocketCloser&) = delete;
  int Release()
  {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

private:
  int m_fd;
};

// Waits for one descriptor and starts again when a signal interrupts poll. On false, failed tells
// an error from a timeout. True can also mean an error or hang-up on the socket, so the caller
// still has to ask the socket how it went.
bool WaitFor(int fd, short events, unsigned int timeoutMs, bool& failed)
{
  pollfd entry{fd, events, 0};
  int result;
  do
    result = poll(&entry, 1, static_cast<int>(timeoutMs));
  while (result < 0 && errno == EINTR);
  failed = result < 0;
  return result > 0;
}

uint32_t DottedToHost(const std::string& text, bool& valid)
{
  in_addr address{};
  valid = inet_pton(AF_INET, text.c_str(), &address) == 1;
  return valid ? ntohl(address.s_addr) : 0;
}
} // namespace

CNetwork::CNetwork()
{
  CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgNetworkServices, ServicesUp);
}

CNetwork::~CNetwork()
{
  CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgNetworkServices, ServicesDown);
}

bool CNetwork::GetHostName(std::string& hostName)
{
  // The zeroed last byte is not offered to gethostname, which need not terminate a name it cuts.
  char name[129] = {};
  if (gethostname(name, sizeof(name) - 1) != 0)
    return false;
  std::string utf8;
  CCharsetConverter::UnknownToUtf8(std::string(name, strnlen(name, sizeof(name) - 1)), utf8);
  hostName = utf8;
  return true;
}

NetworkInterfacePtr CNetwork::GetFirstConnectedInterface()
{
  for (const auto& iface : GetInterfaceList())
  {
    if (iface && iface->IsConnected())
      return iface;
  }
  return nullptr;
}

// Both outputs are written even when the result is false; a text that does not parse leaves 0 in
// its output.
bool CNetworkInterface::GetIPv4(uint32_t& address, uint32_t& netmask) const
{
  bool addressValid = false;
  bool maskValid = false;
  address = DottedToHost(GetCurrentIPAddress(), addressValid);
  netmask = DottedToHost(GetCurrentNetmask(), maskValid);
  return addressValid && maskValid;
}

bool CNetwork::IsOwnName(const std::string& name)
{
  std::string hostName;
  if (GetHostName(hostName) && TextUtils::EqualsNoCase(name, hostName))
    return true;
  // The list is a temporary that lives until the loop ends, so its interfaces stay valid
  // throughout.
  for (const auto& iface : GetInterfaceList())
  {
    if (iface && iface->GetCurrentIPAddress() == name)
      return true;
  }
  return false;
}

bool CNetwork::IsOnOwnSubnet(uint32_t address)
{
  for (const auto& iface : GetInterfaceList())
  {
    uint32_t subnet = 0;
    uint32_t mask = 0;
    if (iface && iface->IsConnected() && iface->GetIPv4(subnet, mask) &&
        (mask & subnet) == (address & mask))
      return true;
  }
  return false;
}

// Compares text and resolves nothing. The fixed loopback forms come first, so they are answered
// without reading the host name or the interface list.
bool CNetwork::IsLocalHost(const std::string& hostName)
{
  if (hostName.empty())
    return false;
  if (TextUtils::StartsWith(hostName, "127.") || hostName == "::1" ||
      TextUtils::EqualsNoCase(hostName, "localhost"))
    return true;
  return IsOwnName(hostName);
}

bool CNetwork::HasInterfaceForIP(uint32_t address)
{
  return IsOnOwnSubnet(address);
}

// An interface counts here even when it is not connected.
bool CNetwork::IsAvailable()
{
  return !GetInterfaceList().empty();
}

// Walks the text with one position, taking one or two hex digits for each of six groups and the
// separator behind them. In "00:1A:..." the second group is 1 * 16 + 10 = 26. The position must
// end exactly at 17, so leftover text is refused. On false, mac may already hold some of the
// groups.
bool CNetwork::ParseMacAddress(const std::string& text, unsigned char mac[6])
{
  if (text.size() != MacTextLength)
    return false;
  size_t pos = 0;
  for (int group = 0; group < 6; ++group)
  {
    if (pos >= MacTextLength)
      return false;
    const int high = HexValue(text[pos]);
    if (high < 0)
      return false;
    ++pos;
    if (pos < MacTextLength && HexValue(text[pos]) >= 0)
    {
      mac[group] = static_cast<unsigned char>(high * 16 + HexValue(text[pos]));
      ++pos;
    }
    else
    {
      // A single digit ends at a separator, consumed with it, or at the end.
      mac[group] = static_cast<unsigned char>(high);
      if (pos < MacTextLength)
      {
        if (!IsSeparator(text[pos]))
          return false;
        ++pos;
      }
    }
    if (pos < MacTextLength && IsSeparator(text[pos]))
      ++pos;
  }
  return pos == MacTextLength;
}

bool CNetwork::WakeOnLan(const std::string& macAddress)
{
  static const char* const function = "CNetwork::WakeOnLan";
  unsigned char mac[6];
  if (!ParseMacAddress(macAddress, mac))
  {
    CLog::Log(LOGERROR, "%s - Invalid hardware address specified (%s)", function,
              macAddress.c_str());
    return false;
  }

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0)
  {
    CLog::Log(LOGERROR, "%s - Unable to create socket (%s)", function, strerror(errno));
    return false;
  }
  CSocketCloser closer(fd);
  const int on = 1;
  // Without SO_BROADCAST the system refuses to send to the broadcast address.
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
  {
    CLog::Log(LOGERROR, "%s - Unable to set socket options (%s)", function, strerror(errno));
    return false;
  }

  unsigned char packet[MagicPacketSize];
  memset(packet, 0xFF, 6);
  // The copies follow the six 0xFF bytes; the last one, copy 15, fills bytes 96 to 101, the end of
  // the packet.
  for (size_t copy = 0; copy < 16; ++copy)
    memcpy(packet + 6 + copy * 6, mac, 6);

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(WakeOnLanPort);
  target.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  if (sendto(fd, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)) !=
      static_cast<ssize_t>(sizeof(packet)))
  {
    CLog::Log(LOGERROR, "%s - Unable to send magic packet (%s)", function, strerror(errno));
    return false;
  }
  CLog::Log(LOGINFO, "%s - Magic packet send to '%s'", function, macAddress.c_str());
  return true;
}

// Connects without blocking, waits up to timeoutMs for the outcome and, with readabilityCheck,
// waits up to timeoutMs again for the peer to send something. Failures of the local calls are
// collected in error and logged once at the end; a timeout or a refusal just gives false.
bool CNetwork::PingHost(uint32_t address, uint16_t port, unsigned int timeoutMs,
                        bool readabilityCheck)
{
  const char* error = nullptr;
  int lastError = 0;
  bool reached = false;
  {
    // The inner scope closes the socket before the log call. errno is saved where a call fails,
    // because close and later calls may overwrite it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    CSocketCloser closer(fd);
    if (fd < 0)
    {
      lastError = errno;
      error = "invalid socket";
    }
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
    {
      lastError = errno;
      error = "set non-blocking option failed";
    }
    else
    {
      sockaddr_in target{};
      target.sin_family = AF_INET;
      target.sin_port = htons(port);
      // Copied as it is, since the caller passes network byte order; the port still needs htons.
      target.sin_addr.s_addr = address;
      bool connected = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0;
      if (!connected)
      {
        bool failed = false;
        // EINPROGRESS is the normal answer of a non-blocking connect and means the outcome comes
        // later.
        if (errno != EINPROGRESS)
        {
          lastError = errno;
          // A refused or unreachable peer is an answer, not a fault.
          if (errno != ECONNREFUSED && errno != ENETUNREACH && errno != EHOSTUNREACH)
            error = "unexpected connect fail";
        }
        else if (!WaitFor(fd, POLLOUT, timeoutMs, failed))
        {
          lastError = errno;
          if (failed)
            error = "select fail";
        }
        else
        {
          // Writable says that the attempt has ended, not that it succeeded. SO_ERROR holds the
          // outcome: 0 is connected, while ECONNREFUSED, for one, leaves connected false without
          // an error to log.
          int pending = 0;
          socklen_t length = sizeof(pending);
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
          {
            lastError = errno;
            error = "getsockopt fail";
          }
          else
            connected = pending == 0;
        }
      }
      if (connected && !readabilityCheck)
        reached = true;
      else if (connected)
      {
        bool failed = false;
        if (WaitFor(fd, POLLIN, timeoutMs, failed))
        {
          char buffer[32];
          const ssize_t received = recv(fd, buffer, sizeof(buffer), 0);
          // 0 means that the peer closed without sending a byte, which counts as not reached but
          // not as a fault.
          if (received > 0)
            reached = true;
          else if (received < 0)
          {
            lastError = errno;
            error = "recv fail";
          }
        }
        else if (failed)
        {
          lastError = errno;
          error = "recv fail";
        }
      }
    }
  }
  if (error != nullptr)
  {
    char dotted[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, dotted, sizeof(dotted));
    CLog::Log(LOGERROR, "%s(%s:%d) - %s (%s)", "CNetwork::PingHost", dotted, port, error,
              strerror(lastError));
  }
  return reached;
}

// Tries an IPv6 socket first and falls back to IPv4 when that can't be created or bound. The
// caller owns the returned descriptor and must close it; each failing way out has closed it
// already.
int CNetwork::CreateTCPServerSocket(int port, bool bindLocal, const char* callerName)
{
  const int on = 1;
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd >= 0)
  {
    const int off = 0;
    // Has to be set before bind. When it fails the socket is still used, for IPv6 clients.
    if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0)
      CLog::Log(LOGWARNING, "%s Server: Only IPv6 supported (%s)", callerName, strerror(errno));
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    address.sin6_addr = bindLocal ? in6addr_loopback : in6addr_any;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
      close(fd);
      // -1 sends control into the IPv4 branch below.
      fd = -1;
      CLog::Log(LOGDEBUG, "%s Server: Failed to bind ipv6 serversocket, trying ipv4", callerName);
    }
  }
  if (fd < 0)
  {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
    {
      CLog::Log(LOGERROR, "%s Server: Failed to create serversocket", callerName);
      return -1;
    }
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(bindLocal ? INADDR_LOOPBACK : INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
      close(fd);
      CLog::Log(LOGERROR, "%s Server: Failed to bind ipv4 serversocket", callerName);
      return -1;
    }
  }
  if (listen(fd, ServerBacklog) != 0)
  {
    close(fd);
    CLog::Log(LOGERROR, "%s Server: Failed to set listen", callerName);
    return -1;
  }
  return fd;
}
