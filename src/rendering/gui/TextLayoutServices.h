#pragma once

#include "core/ServiceStore.h"
#include "rendering/gui/HexColor.h"

#include <cstdint>
#include <string>

// What the text layout asks of subsystems built above it. Called where a
// label's text is laid out (the GUI thread).
struct TextLayoutServices
{
  // Colour manager: the value of a colour text (a skin colour name or
  // hexadecimal ARGB, after leading '=' and blanks). Nobody yet: the colour
  // manager. Empty: hexadecimal values only.
  CServiceSlot<std::uint32_t(const std::string& text)> getColor{&HexColorValue};
};
