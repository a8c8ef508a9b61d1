#pragma once

#include "core/ServiceStore.h"

class CURL;

// What both protocol factories ask of the network layer. Any thread, no lock
// held. Empty, no host needs waking and the network counts as available, so
// that the protocol implementations decide for themselves.
struct ProtocolFactoryServices
{
  // Waits for: the network layer.
  // Wake-on-access; wakes the URL's host when it is configured for it, false
  // when it could not be woken.
  CServiceSlot<bool(const CURL& url)> wakeUpHost{[](const CURL&) { return true; }};
  // Waits for: the network layer.
  // The network service lists at least one network interface.
  CServiceSlot<bool()> isNetworkAvailable{[] { return true; }};
};
