#pragma once

#include "core/ServiceStore.h"

// What the drive icons ask of the media manager. Any thread, no lock held.
// Empty: no disc information is known.
struct DriveServices
{
  // Media manager: whether disc information is known for the optical drive.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<bool()> hasCdInfo;
  // Media manager: whether the first track of the disc in the optical drive
  // is a Video CD.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<bool()> isFirstTrackVideoCD;
};
