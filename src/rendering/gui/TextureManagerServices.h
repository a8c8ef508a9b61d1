#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the texture manager asks of the add-on system. Called on the GUI
// thread under the GUI lock.
struct TextureManagerServices
{
  // Waits for: the skin add-on.
  // Skin add-on: the loaded skin's folder; loose files under it that fail to
  // load are errors. Empty: "" (no skin, nothing is logged for loose files).
  CServiceSlot<std::string()> getSkinPath;
};
