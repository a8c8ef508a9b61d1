#pragma once

#include "gui/InfoColor.h"

#include <cstdint>
#include <string>

class CGUIFont;

// The text style of a labelled control, as the skin gives it.
class CTextStyle
{
public:
  CInfoColor textColor;
  CInfoColor shadowColor;
  CInfoColor selectedColor;
  CInfoColor disabledColor;
  CInfoColor focusedColor;
  CInfoColor invalidColor;
  // Horizontal left 0, right 1, centre 2, justified 16; vertical centre 4;
  // truncated 8 (set with a text width).
  uint32_t align = 0;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float width = 0.0f;
  // Degrees, the skin's angle negated.
  float angle = 0.0f;
  // The font manager's; not owned.
  CGUIFont* font = nullptr;
  int scrollSpeed = 60;
  std::string scrollSuffix = " | ";
};
