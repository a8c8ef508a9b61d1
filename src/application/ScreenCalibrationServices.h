#pragma once

#include "core/ServiceStore.h"

// What the screen calibration window asks of the video render manager.
// GUI thread, under the GUI lock.
struct ScreenCalibrationServices
{
  // Filled by: application (WireApplication).
  // The render manager redraws the paused or playing picture in the
  // calibration just changed (it releases the GUI lock while it waits for
  // its section). Empty: nothing is redrawn.
  CServiceSlot<void()> updateVideoPicture;
};
