#pragma once

#include "core/ServiceStore.h"

// What the screen calibration window asks of the video render manager.
// GUI thread, under the GUI lock.
struct ScreenCalibrationServices
{
  // Waits for: the video render manager.
  // Redraws the paused or playing picture in the calibration just changed.
  // Empty: nothing to redraw.
  CServiceSlot<void()> updateVideoPicture;
};
