#pragma once

#include "core/ServiceStore.h"

class CURL;

// What both protocol factories ask of the network layer and wake-on-access. Any thread, no lock
// held. Empty, no host needs waking and the network counts as available, so
// that the protocol implementations decide for themselves.
struct ProtocolFactoryServices
{
  // Filled by: network/wakeonaccess (WireWakeOnAccess).
  // Wake-on-access; wakes the URL's host when it is configured for it, false
  // when it could not be woken.
  CServiceSlot<bool(const CURL& url)> wakeUpHost{[](const CURL&) { return true; }};
  // Filled by: filesystem (WireFileSystem).
  // The network object lists at least one network interface; true before it
  // exists.
  CServiceSlot<bool()> isNetworkAvailable{[] { return true; }};
};
