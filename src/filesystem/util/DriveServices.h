#pragma once

#include "core/ServiceStore.h"

// What the drive icons ask of the media manager; nobody fills them yet. Any
// thread, no lock held. Empty: no disc information is known.
struct DriveServices
{
  // Nobody yet (the media manager will): whether disc information is known
  // for the optical drive.
  CServiceSlot<bool()> hasCdInfo;
  // Nobody yet (the media manager will): whether the first track of the disc
  // in the optical drive is a Video CD.
  CServiceSlot<bool()> isFirstTrackVideoCD;
};
