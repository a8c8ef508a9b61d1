/*
 * Checks the pure functions that map a video's colour matrix, primaries and stereo mode name to
 * render flags, and the one that swaps a stereo mode's eye order.
 */
#include "player/video/RenderFlags.h"

#include <gtest/gtest.h>

TEST(RenderFlags, MatrixBySpaceAndSize)
{
  struct Case
  {
    // Where the matrix number does not decide, the size does: above 1024 wide or 576 high gives
    // BT.709, otherwise BT.601. So 1024x600 passes by height and 1025x100 by width, while 1024x576
    // stays BT.601.
    unsigned int space, width, height, expected;
  };
  const Case cases[] = {
      {1, 720, 576, RenderFlagYuvCoefBt709},
      {4, 1920, 1080, RenderFlagYuvCoefBt601},
      {5, 1920, 1080, RenderFlagYuvCoefBt601},
      {6, 1920, 1080, RenderFlagYuvCoefBt601},
      {7, 720, 480, RenderFlagYuvCoefSmpte240m},
      // Unspecified, RGB and reserved follow the size rule.
      {2, 1280, 720, RenderFlagYuvCoefBt709},
      {2, 1024, 576, RenderFlagYuvCoefBt601},
      {2, 1024, 600, RenderFlagYuvCoefBt709},
      {0, 1025, 100, RenderFlagYuvCoefBt709},
      {0, 640, 480, RenderFlagYuvCoefBt601},
      {3, 640, 480, RenderFlagYuvCoefBt601},
      // Wide gamut pictures keep their own matrix, whatever the size.
      {9, 3840, 2160, RenderFlagYuvCoefBt2020},
      {10, 640, 360, RenderFlagYuvCoefBt2020},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RenderFlagsForMatrix(c.space, c.width, c.height), c.expected)
        << c.space << " " << c.width << "x" << c.height;
}

TEST(RenderFlags, Primaries)
{
  // Indexed by the primaries number. A 0 means that no flag is set, as for 2 and for 8 and 9.
  const unsigned int expected[] = {0, 0x20, 0, 0, 0x40, 0x60, 0x80, 0xA0, 0, 0};
  for (unsigned int p = 0; p < std::size(expected); ++p)
    EXPECT_EQ(RenderFlagsForPrimaries(p), expected[p]) << p;
}

TEST(RenderFlags, StereoModeNames)
{
  struct Case
  {
    const char* name;
    // Right-first and bottom-first layouts add 0x8000 to the flag of their pair: right_left is
    // 0x8000 + 0x1000 = 0x9000.
    unsigned int flags;
    // Names without a listed counterpart, including the empty one and other letter case, come back
    // unchanged.
    const char* inverted;
  };
  const Case cases[] = {
      {"mono", 0, "mono"},
      {"left_right", 0x1000, "right_left"},
      {"right_left", 0x9000, "left_right"},
      {"top_bottom", 0x2000, "bottom_top"},
      {"bottom_top", 0xA000, "top_bottom"},
      {"checkerboard_rl", 0, "checkerboard_lr"},
      {"row_interleaved_lr", 0, "row_interleaved_rl"},
      {"col_interleaved_rl", 0, "col_interleaved_lr"},
      {"anaglyph_cyan_red", 0, "anaglyph_cyan_red"},
      {"block_lr", 0, "block_lr"},
      {"block_rl", 0, "block_rl"},
      {"Left_Right", 0, "Left_Right"},
      {"", 0, ""},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(RenderFlagsForStereoMode(c.name), c.flags) << c.name;
    EXPECT_EQ(InvertedStereoMode(c.name), c.inverted) << c.name;
  }
}
