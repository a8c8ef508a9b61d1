#pragma once

#include "core/ServiceStore.h"

// What the feed listing asks of the settings built above it. Called on the
// listing's thread (often a background listing job), no lock held.
struct RSSDirectoryServices
{
  // Settings "network.bandwidth": the bit-rate limit for choosing among an
  // item's links. Empty: 0, no limit.
  // Filled by: settings (WireSettings).
  CServiceSlot<int()> getBandwidth;
};
