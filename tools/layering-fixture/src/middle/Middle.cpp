#include "base/Base.h"
#include "hidden/Hidden.h"

#include <vector>

#include <libudev.h>
#include <tinyxml.h>

int MiddleValue()
{
  return HiddenValue();
}

// A message id of its own, outside the one home of GUI message ids.
constexpr int GuiMsgLocal = 1999;
