#pragma once

#include "core/ServiceStore.h"

// What the drive icons ask of the media manager. Any thread, no lock held.
// Empty: no disc information is known.
struct DriveServices
{
  // Filled by: platform/win32 (WirePlatform).
  // Media manager: whether disc information is known for the optical drive.
  CServiceSlot<bool()> hasCdInfo;
  // Filled by: platform/win32 (WirePlatform).
  // Media manager: whether the first track of the disc in the optical drive
  // is a Video CD.
  CServiceSlot<bool()> isFirstTrackVideoCD;
};
