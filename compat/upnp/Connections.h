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
// descriptors. A new connection past a bound (of its address, or of all)
// takes the place of an idle one: first the oldest that never sent a
// request, then the one idle longest; a request being read or answered
// is never cut. When every connection is busy the new one is closed.
// Kit thread only.
class CConnectionBounds
{
public:
  static constexpr size_t MaxPerAddress = 16;
  static constexpr size_t MaxConnections = 64;

  // For as long as the server lives.
  static void Attach(SoupServer* server);
};

} // namespace upnpkit
