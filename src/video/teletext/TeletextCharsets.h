#pragma once

#include <cstdint>

// The teletext character sets as code points, and the shapes of the smooth
// mosaic and line drawing set. Subsets are the decoder's numbering: 0 plain
// Latin, 1 to 13 the Latin national options, 14 to 16 Cyrillic 1 to 3, 17
// Greek, 18 Hebrew, 19 Arabic.
namespace TeletextCharsets
{

constexpr int SubsetCyrillic1 = 14;
constexpr int SubsetCyrillic3 = 16;
constexpr int SubsetGreek = 17;
constexpr int SubsetHebrew = 18;
constexpr int SubsetArabic = 19;
constexpr int SubsetCount = 20;

// The G0 character of a subset for codes 0x20 to 0x7F; 0 outside.
char32_t G0(int subset, uint8_t code);
// The G2 supplementary character of the subset's script for codes 0x20 to
// 0x7F; 0 outside or where the set holds nothing.
char32_t G2(int subset, uint8_t code);
// The G2 mark a diacritic (1 to 15) stands for on a page of the subset.
char32_t DiacriticMark(int subset, int mark);

// The G3 codes drawn with the font (circles and arrows); 0 for the others.
char32_t G3FontCodePoint(uint8_t code);
// Shape program operations.
enum ShapeOp : uint8_t
{
  ShapeEnd = 0,
  ShapeHLine = 1, // y
  ShapeVLine = 2, // x
  ShapeRect = 3, // x y w h
  ShapeArea = 4, // x0 y0 w0 x1 y1 w1
  ShapeClearArea = 5, // as ShapeArea, in the background
  ShapeInverse = 6, // first byte only
  ShapeDraw = 7, // code
  ShapeMirror = 10,
  ShapeFlip = 11,
};

// Fills mask (width x height, one byte a pixel, 1 = foreground) with the
// shape of a G3 code; false when the code has no shape.
bool DrawG3Shape(uint8_t code, int width, int height, uint8_t* mask);

} // namespace TeletextCharsets
