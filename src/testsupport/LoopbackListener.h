#pragma once

// A TCP socket listening on 127.0.0.1 (or another address of 127/8) at a
// port the kernel picks, for the stand-in servers of the tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport
{

// The listening socket, or -1 (port left 0) when none could be made.
inline int ListenOnLoopback(int& port, const char* on = "127.0.0.1")
{
  port = 0;
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0)
    return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, on, &address.sin_addr);
  socklen_t length = sizeof(address);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 8) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
  {
    close(s);
    return -1;
  }
  port = ntohs(address.sin_port);
  return s;
}

// A port nobody listens on at this moment; 0 when none could be had.
inline int FreeLoopbackPort()
{
  int port = 0;
  const int s = ListenOnLoopback(port);
  if (s < 0)
    return 0;
  close(s);
  return port;
}

} // namespace testsupport
