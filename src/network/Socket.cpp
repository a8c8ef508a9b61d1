#include "network/Socket.h"

#include "core/Log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace SOCKETS
{

CAddress::CAddress() : saddr{}, size(sizeof(sockaddr_in))
{
  saddr.sin_family = AF_INET;
  saddr.sin_addr.s_addr = htonl(INADDR_ANY);
}

CAddress::CAddress(const char* dotted, int port) : CAddress()
{
  inet_pton(AF_INET, dotted, &saddr.sin_addr);
  saddr.sin_port = htons(static_cast<uint16_t>(port));
}

bool CPosixUDPSocket::Bind(const CAddress& address, int port, int range)
{
  Close();
  m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (m_socket < 0)
  {
    CLog::Log(LOGERROR, "UDP: Could not create socket %d", errno);
    CLog::Log(LOGERROR, "UDP: %s", strerror(errno));
    return false;
  }
  const int on = 1;
  if (setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
  {
    CLog::Log(LOGWARNING, "UDP: Could not enable the address reuse options");
    CLog::Log(LOGWARNING, "UDP: %s", strerror(errno));
  }

  m_address = address;
  m_port = port;
  for (int candidate = port; candidate <= port + range; ++candidate)
  {
    m_port = candidate;
    m_address.saddr.sin_port = htons(static_cast<uint16_t>(candidate));
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&m_address.saddr), m_address.size) == 0)
    {
      CLog::Log(LOGNOTICE, "UDP: Listening on port %d", candidate);
      SetBound(true);
      SetReady(true);
      return true;
    }
    CLog::Log(LOGWARNING, "UDP: Error binding socket on port %d", candidate);
    CLog::Log(LOGWARNING, "UDP: %s", strerror(errno));
  }
  CLog::Log(LOGERROR, "UDP: No suitable port found");
  Close();
  return false;
}

void CPosixUDPSocket::Close()
{
  if (m_socket >= 0)
    close(m_socket);
  m_socket = -1;
  SetBound(false);
  SetReady(false);
}

int CPosixUDPSocket::SendTo(const CAddress& address, int size, const void* data)
{
  if (size < 0)
    return -1;
  return static_cast<int>(sendto(m_socket, data, static_cast<size_t>(size), 0,
                                 reinterpret_cast<const sockaddr*>(&address.saddr), address.size));
}

int CPosixUDPSocket::Read(CAddress& address, int bufferSize, void* buffer)
{
  m_truncated = false;
  if (bufferSize < 0 || (bufferSize > 0 && buffer == nullptr))
    return -1;
  address.size = sizeof(address.saddr);
  // MSG_TRUNC gives the datagram's real length, so a cut one is told apart.
  const ssize_t length = recvfrom(m_socket, buffer, static_cast<size_t>(bufferSize), MSG_TRUNC,
                                  reinterpret_cast<sockaddr*>(&address.saddr), &address.size);
  if (length > bufferSize)
  {
    m_truncated = true;
    return -1;
  }
  return static_cast<int>(length);
}

void CSocketListener::AddSocket(CBaseSocket* socket)
{
  if (socket == nullptr || !socket->Ready())
    return;
  m_sockets.push_back(socket);
  const int handle = socket->GetSocket();
  if (std::find(m_handles.begin(), m_handles.end(), handle) == m_handles.end() &&
      m_handles.size() < MaxHandles)
    m_handles.push_back(handle);
}

void CSocketListener::RebuildHandles()
{
  m_handles.clear();
  for (CBaseSocket* socket : m_sockets)
  {
    const int handle = socket->GetSocket();
    if (std::find(m_handles.begin(), m_handles.end(), handle) == m_handles.end() &&
        m_handles.size() < MaxHandles)
      m_handles.push_back(handle);
  }
}

bool CSocketListener::Listen(int timeoutMs)
{
  if (m_sockets.empty())
  {
    CLog::Log(LOGERROR, "SOCK: No sockets to listen for");
    throw 2;
  }
  m_readyCount = 0;
  m_scan = 0;
  RebuildHandles();
  FD_ZERO(&m_readable);
  int highest = -1;
  for (int handle : m_handles)
  {
    // select cannot watch a descriptor past its set.
    if (handle < 0 || handle >= FD_SETSIZE)
      continue;
    FD_SET(handle, &m_readable);
    highest = std::max(highest, handle);
  }
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int result = select(highest + 1, &m_readable, nullptr, nullptr,
                            timeoutMs < 0 ? nullptr : &wait);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "SOCK: Error selecting socket(s)");
    Clear();
    throw 1;
  }
  m_readyCount = result;
  return result > 0;
}

void CSocketListener::Clear()
{
  m_sockets.clear();
  m_handles.clear();
  FD_ZERO(&m_readable);
  m_readyCount = 0;
  m_scan = 0;
}

CBaseSocket* CSocketListener::GetFirstReadySocket()
{
  m_scan = 0;
  return GetNextReadySocket();
}

CBaseSocket* CSocketListener::GetNextReadySocket()
{
  if (m_readyCount <= 0)
    return nullptr;
  while (m_scan < m_sockets.size())
  {
    CBaseSocket* socket = m_sockets[m_scan++];
    const int handle = socket->GetSocket();
    if (handle >= 0 && handle < FD_SETSIZE && FD_ISSET(handle, &m_readable))
      return socket;
  }
  return nullptr;
}

} // namespace SOCKETS
