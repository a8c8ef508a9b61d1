#pragma once

#include "core/ServiceStore.h"

#include <cstdint>

namespace PVR
{
class CPVRChannel;
}

// What the programme guide asks of the application and of live playback.
struct EpgServices
{
  // Filled by: application (WireApplicationPVR).
  // Whether the application's player plays anything. Called by the guide's
  // update thread "EPGUpdater" and by callers of CEpgContainer::AbortUpdate,
  // with the container lock held. Empty: false.
  CServiceSlot<bool()> isPlaying{[] { return false; }};
  // Filled by: pvr (WirePVR).
  // Whether the channel is parental-locked now. Any thread, with the
  // broadcast's lock held. Empty: false, since without the parental lock
  // nothing is hidden.
  CServiceSlot<bool(const PVR::CPVRChannel& channel)> isParentalLocked{
      [](const PVR::CPVRChannel&) { return false; }};
  // Filled by: pvr (WirePVR).
  // When this channel plays, the back-end's playback position in Unix
  // seconds (UTC), else 0. Any thread, with no guide lock held. Empty: 0,
  // and the running broadcast follows the wall clock.
  CServiceSlot<int64_t(const PVR::CPVRChannel& channel)> playingTime{
      [](const PVR::CPVRChannel&) { return int64_t{0}; }};
  // Filled by: pvr (WirePVR).
  // A guide was fetched: when it belongs to the channel playing now, the
  // cached playing broadcast is dropped. EPGUpdater thread, no lock held.
  // Empty: nothing.
  CServiceSlot<void(int guideId)> guideUpdated{[](int) {}};
};
