#pragma once

// The connections of the kit's HTTP servers, private to the kit: its .cpp
// files only.

#include <cstddef>

typedef struct _SoupServer SoupServer;

namespace upnpkit
{

// Bounds the connections one of the kit's HTTP servers holds: libsoup's
// server takes every connection and keeps it for as long as the peer
// does, so one host's silent connections would fill the program's
// descriptors. Every connection counts; a new one past a bound (of its
// address, or of all) takes the place of the oldest that never sent a
// request. One that has asked once is never closed here: its client may
// be sending its next request on it as it is cut. When no connection in
// the way is silent, the new one is closed. libsoup leaves a kept
// connection its client closed open between requests: such a one is
// closed here as the next connection or request comes. Kit thread only.
class CConnectionBounds
{
public:
  static constexpr size_t MaxPerAddress = 16;
  static constexpr size_t MaxConnections = 64;

  // For as long as the server lives.
  static void Attach(SoupServer* server);
};

} // namespace upnpkit
