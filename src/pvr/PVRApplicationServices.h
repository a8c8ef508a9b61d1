#pragma once

#include "core/ServiceStore.h"

class CFileItem;

// What the PVR manager asks of the application above it.
struct PVRApplicationServices
{
  // Filled by: application (WireApplicationPVR).
  // Main thread only: the application's play-file operation (no restart);
  // true when it reports success. Empty: false, nothing plays.
  CServiceSlot<bool(const CFileItem& item)> playFile{[](const CFileItem&) { return false; }};
  // Filled by: application (WireApplicationPVR).
  // Any thread, no manager lock held: while the application plays a live
  // channel, a copy of the item becomes its current item and the info
  // manager's, on the main thread. Empty: nothing.
  CServiceSlot<void(const CFileItem& item)> setPlayingItem{[](const CFileItem&) {}};
  // Filled by: application (WireApplicationPVR).
  // Any thread, no manager lock held: after a switch inside the running
  // player, a full screen shows the new channel's kind, on the main thread:
  // a radio channel or one of sound alone its own, a picture the video's.
  // Empty: the screen stays as it was.
  CServiceSlot<void()> followSwitchedChannel;
};
