#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the URL record asks of the network layer, built above it. Any thread,
// no lock held.
struct URLServices
{
  // Filled by: network (WireNetwork).
  // Whether a host name is this machine. Empty, and before the network object
  // exists: no host is taken as local.
  CServiceSlot<bool(const std::string& hostName)> isLocalHost;
};
