#pragma once

// Connections a test opens to a server from an address of its choice and
// leaves silent, whether the server has closed them, and what it answers
// on them when they ask.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

// A TCP connection from the address to the server; -1 when it fails. All
// of 127/8 is this machine's, and so is every address of a link.
inline int ConnectFrom(const std::string& from, const std::string& to, int port)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, to.c_str(), &target.sin_addr);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof(source)) != 0 ||
      connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
  {
    if (fd >= 0)
      close(fd);
    return -1;
  }
  return fd;
}

// The server has closed the connection: its end is there to read at once.
inline bool Closed(int fd)
{
  pollfd watched{fd, POLLIN, 0};
  char byte = 0;
  return poll(&watched, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

// How many of the connections the server keeps.
inline size_t StillOpen(const std::vector<int>& fds)
{
  size_t count = 0;
  for (const int fd : fds)
    count += Closed(fd) ? 0 : 1;
  return count;
}

// One HTTP answer, head and body: up to its Content-Length, or what came
// before the connection ended or 30 s passed without a byte.
inline std::string ReadHttpAnswer(int fd)
{
  const timeval limit{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  std::string heard;
  std::vector<char> buffer(256 * 1024);
  size_t length = std::string::npos;
  size_t head = std::string::npos;
  while (head == std::string::npos || heard.size() < head + length)
  {
    const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
    if (got <= 0)
      break;
    heard.append(buffer.data(), static_cast<size_t>(got));
    if (head == std::string::npos && (head = heard.find("\r\n\r\n")) != std::string::npos)
    {
      head += 4;
      const size_t field = heard.find("Content-Length: ");
      length = field < head ? std::stoul(heard.substr(field + 16)) : 0;
    }
  }
  return heard;
}

// Enough descriptors for a flood of connections.
inline void AllowManyDescriptors()
{
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 1024 && limit.rlim_max >= 1024)
  {
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

} // namespace testsupport
