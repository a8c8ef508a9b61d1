#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the texture manager asks of the skin. Called on the GUI
// thread under the GUI lock.
struct TextureManagerServices
{
  // Filled by: application (WireApplication).
  // The loaded skin's folder; loose files under it that fail to load are
  // errors. Empty, or no skin loaded: "" (nothing is logged for loose files).
  CServiceSlot<std::string()> getSkinPath;
};
