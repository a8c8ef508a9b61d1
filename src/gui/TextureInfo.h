#pragma once

#include "gui/InfoColor.h"
#include "gui/lib/Geometry.h"

#include <string>

class TiXmlElement;

// How a control describes its image.
class CTextureInfo
{
public:
  // Reads a texture element of the skin: "border" (one number for all four
  // sides, or four), "flipx"/"flipy", "diffuse", "colordiffuse",
  // "background" and the file name as text, "-" meaning none. False for no
  // element.
  bool Read(const TiXmlElement* element);

  bool useLarge = false;
  // Left, top, right, bottom widths: texture pixels on the texture, GUI
  // units on the box.
  CRect border;
  // Bits 0-1: 0 none, 1 mirror left-right, 2 both ways, 3 top-bottom; bit 2
  // swaps the axes.
  int orientation = 0;
  std::string diffuse;
  // 0 when the skin gives none.
  CInfoColor diffuseColor;
  std::string filename;
};
