#pragma once

#include <netinet/in.h>
#include <sys/select.h>
#include <vector>

namespace SOCKETS
{

// An IPv4 socket address; a new one is the any-address with port 0.
struct CAddress
{
  CAddress();
  explicit CAddress(const char* dotted, int port = 0);

  sockaddr_in saddr;
  socklen_t size;
};

class CBaseSocket
{
public:
  enum SocketType
  {
    ST_UNKNOWN = 0,
    ST_UDP = 1,
  };

  virtual ~CBaseSocket() = default;

  virtual bool Bind(const CAddress& address, int port, int range = 0) = 0;
  virtual bool Connect(const CAddress& address, int port) = 0;
  virtual void Close() {}
  virtual int GetSocket() const = 0;
  virtual void SetBound(bool bound = true) { m_bound = bound; }
  virtual void SetReady(bool ready = true) { m_ready = ready; }

  bool Ready() const { return m_ready; }
  bool Bound() const { return m_bound; }
  int Port() const { return m_port; }
  SocketType Type() const { return m_type; }

protected:
  explicit CBaseSocket(SocketType type) : m_type(type) {}

  SocketType m_type;
  bool m_ready = false;
  bool m_bound = false;
  int m_port = 0;
};

class CUDPSocket : public CBaseSocket
{
public:
  virtual int SendTo(const CAddress& address, int size, const void* data) = 0;
  // One datagram into buffer; a datagram longer than the buffer is cut to
  // it and reported as -1 with truncated set, never as a full read.
  virtual int Read(CAddress& address, int bufferSize, void* buffer) = 0;
  virtual bool Broadcast(const CAddress& address, int size, const void* data) = 0;

  bool LastReadTruncated() const { return m_truncated; }

protected:
  CUDPSocket() : CBaseSocket(ST_UDP) {}
  bool m_truncated = false;
};

class CPosixUDPSocket : public CUDPSocket
{
public:
  CPosixUDPSocket() = default;
  ~CPosixUDPSocket() override { Close(); }
  CPosixUDPSocket(const CPosixUDPSocket&) = delete;
  CPosixUDPSocket& operator=(const CPosixUDPSocket&) = delete;

  // Tries port to port + range in turn.
  bool Bind(const CAddress& address, int port, int range = 0) override;
  bool Connect(const CAddress&, int) override { return false; }
  void Close() override;
  int GetSocket() const override { return m_socket; }
  int SendTo(const CAddress& address, int size, const void* data) override;
  int Read(CAddress& address, int bufferSize, void* buffer) override;
  bool Broadcast(const CAddress&, int, const void*) override { return false; }

private:
  int m_socket = -1;
  CAddress m_address;
};

// Waits until one of several sockets can be read; holds them by reference.
class CSocketListener
{
public:
  static constexpr size_t MaxHandles = 64;

  void AddSocket(CBaseSocket* socket);
  // Throws 2 when no socket is listed, 1 when the wait fails; a negative
  // time-out waits without limit.
  bool Listen(int timeoutMs);
  void Clear();
  // The next readable socket of the last wait, or null.
  CBaseSocket* GetFirstReadySocket();
  CBaseSocket* GetNextReadySocket();

  size_t SocketCount() const { return m_sockets.size(); }
  size_t HandleCount() const { return m_handles.size(); }

private:
  void RebuildHandles();

  std::vector<CBaseSocket*> m_sockets;
  std::vector<int> m_handles;
  fd_set m_readable{};
  int m_readyCount = 0;
  size_t m_scan = 0;
};

} // namespace SOCKETS
