#pragma once

#include "gui/lib/GraphicContextTypes.h"

// One entry of a monitor's mode list: a distinct size and layout, and the
// table record that stands for it.
struct DisplayScreenMode
{
  int screenWidth = 0;
  int screenHeight = 0;
  unsigned int flags = 0;
  ResolutionIndex index = ResInvalid;
};

struct DisplayRefreshRate
{
  float refreshRate = 0.0f;
  ResolutionIndex index = ResInvalid;
};
