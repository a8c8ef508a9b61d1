#pragma once

// The connections of the kit's HTTP servers, private to the kit: its .cpp
// files only.

#include <chrono>
#include <cstddef>

typedef struct _SoupServer SoupServer;

namespace upnpkit
{

// Bounds the connections one of the kit's HTTP servers holds: libsoup's
// server takes every connection and keeps it for as long as the peer
// does, so one host's silent connections would fill the program's
// descriptors. Every connection counts; a new one past a bound (of its
// address, or of all) takes the place of the oldest that never sent a
// request, else of the kept one idle the longest once it has idled the
// keep-alive time. A kept connection idle for less is not closed: its
// client may be sending its next request on it as it is cut; nor is one
// with a request in flight or waiting. When nothing in the way may go,
// the new one is closed. libsoup leaves a kept connection its client
// closed open between requests: such a one is closed here as the next
// connection or request comes. Kit thread only, but for the keep-alive.
class CConnectionBounds
{
public:
  static constexpr size_t MaxPerAddress = 16;
  static constexpr size_t MaxConnections = 64;
  // Well above any client's polling period (the program's own player asks
  // its renderer about once a second).
  static constexpr std::chrono::milliseconds DefaultKeepAlive = std::chrono::seconds(60);

  // For as long as the server lives.
  static void Attach(SoupServer* server);

  // Any thread; every server reads it as a connection comes.
  static void SetKeepAlive(std::chrono::milliseconds keepAlive);
  static std::chrono::milliseconds KeepAlive();
};

} // namespace upnpkit
