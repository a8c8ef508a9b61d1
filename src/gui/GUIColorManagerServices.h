#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the colour table asks of the add-on system. Called on the GUI thread
// while a skin loads, under the GUI lock.
struct GUIColorManagerServices
{
  // Filled by: application (WireApplication).
  // The loaded skin's folder. Empty: "" (no skin, so only the program's own
  // colours load).
  CServiceSlot<std::string()> getSkinPath;
};
