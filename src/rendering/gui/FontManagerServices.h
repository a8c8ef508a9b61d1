#pragma once

#include "core/ServiceStore.h"

#include <string>

class CDisplayResolution;

// What the font manager asks of subsystems built above it. Called on the
// GUI thread while fonts are loaded.
struct FontManagerServices
{
  // Filled by: application (WireApplication).
  // Skin add-on: the path of `file` in the skin folder that suits the current
  // resolution; `resolution` receives that folder's resolution. Empty: "" (no
  // skin, so no "Font.xml" to read).
  CServiceSlot<std::string(const std::string& file, CDisplayResolution* resolution)> getSkinPath;
};
