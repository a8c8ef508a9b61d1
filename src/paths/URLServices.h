#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the URL record asks of the network layer, built above it. Any thread,
// no lock held.
struct URLServices
{
  // Waits for: the network layer.
  // Whether a host name is this machine. Empty: no host is taken as local.
  CServiceSlot<bool(const std::string& hostName)> isLocalHost;
};
