#pragma once

// A ping on a raw connection to the program's TCP door.

#include "application/test/JsonRpcClientRun.h"

#include <string>
#include <sys/socket.h>
#include <sys/time.h>

namespace apptest
{

// Whether a ping on the connection gets its answer (within 30 s).
inline bool Pongs(int fd)
{
  const timeval limit{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  const std::string ping = Request("JSONRPC.Ping");
  if (send(fd, ping.data(), ping.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ping.size()))
    return false;
  std::string heard;
  char buffer[512];
  for (ssize_t got = 0;
       heard.find("pong") == std::string::npos && (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
    heard.append(buffer, static_cast<size_t>(got));
  return heard.find("pong") != std::string::npos;
}

} // namespace apptest
