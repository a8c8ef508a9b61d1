#pragma once

#include "core/ServiceStore.h"
#include "rendering/gui/HexColor.h"

#include <cstdint>
#include <string>

class CDisplayResolution;

// What the font manager asks of subsystems built above it. Called on the
// GUI thread while fonts are loaded.
struct FontManagerServices
{
  // Skin add-on: the path of `file` in the skin folder that suits the
  // current resolution; `resolution` receives that folder's resolution.
  // Nobody yet: the skin. Empty: "" (no skin, so no "Font.xml" to read).
  CServiceSlot<std::string(const std::string& file, CDisplayResolution* resolution)> getSkinPath;
  // Colour manager: the value of a colour text (a skin colour name or
  // hexadecimal ARGB). Nobody yet: the colour manager. Empty: hexadecimal
  // values only.
  CServiceSlot<std::uint32_t(const std::string& text)> getColor{&HexColorValue};
};
