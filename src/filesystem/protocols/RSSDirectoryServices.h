#pragma once

#include "core/ServiceStore.h"

#include <cstddef>

// What the feed listing asks of the settings built above it. Called on the
// listing's thread (often a background listing job), no lock held.
struct RSSDirectoryServices
{
  // Settings "network.bandwidth": the bit-rate limit for choosing among an
  // item's links. Empty: 0, no limit.
  // Filled by: settings (WireSettings).
  CServiceSlot<int()> getBandwidth;

  // Advanced setting "network/maxfeedsize": the most bytes read of a feed; a
  // larger one is not listed. Empty: its default, 64 MiB.
  // Filled by: settings (WireSettings).
  CServiceSlot<size_t()> getMaxFeedSize{[] { return DefaultMaxFeedSize; }};

  // Feeds carry item lists: beyond this an answer is broken or hostile.
  static constexpr size_t DefaultMaxFeedSize = 64 * 1024 * 1024;
};
