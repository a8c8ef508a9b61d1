/*
 * Turns the numbers and names that describe a video stream into bits of the render flags word.
 * Matrix and primaries values go through switches, stereo layout names through constant tables,
 * and no state is kept beyond those tables. An unknown matrix value is settled by the picture
 * size, while the other lookups answer an unknown input with 0 or with the name as given.
 */
#include "player/video/RenderFlags.h"

#include <map>

namespace
{
// FFmpeg's colour-space and primaries numbers (the ISO/IEC 23001-8 codes).
constexpr unsigned int SpaceBt709 = 1;
constexpr unsigned int SpaceFcc = 4;
constexpr unsigned int SpaceBt470Bg = 5;
constexpr unsigned int SpaceSmpte170m = 6;
constexpr unsigned int SpaceSmpte240m = 7;
constexpr unsigned int SpaceBt2020Ncl = 9;
constexpr unsigned int SpaceBt2020Cl = 10;
} // namespace

unsigned int RenderFlagsForMatrix(unsigned int colorMatrix, unsigned int width, unsigned int height)
{
  switch (colorMatrix)
  {
    case SpaceBt709:
      return RenderFlagYuvCoefBt709;
    case SpaceFcc:
    case SpaceBt470Bg:
    case SpaceSmpte170m:
      return RenderFlagYuvCoefBt601;
    case SpaceSmpte240m:
      return RenderFlagYuvCoefSmpte240m;
    case SpaceBt2020Ncl:
    case SpaceBt2020Cl:
      return RenderFlagYuvCoefBt2020;
    default:
      break;
  }
  // Reached for unspecified or unlisted values: 1280x720 gives BT.709 and 720x576 gives BT.601.
  // The limits differ in kind, as a width of exactly 1024 is not yet large but a height of exactly
  // 600 is.
  if (width > 1024 || height >= 600)
    return RenderFlagYuvCoefBt709;
  return RenderFlagYuvCoefBt601;
}

unsigned int RenderFlagsForPrimaries(unsigned int colorPrimaries)
{
  switch (colorPrimaries)
  {
    case 1:
      return RenderFlagColPriBt709;
    case 4:
      return RenderFlagColPriBt470M;
    case 5:
      return RenderFlagColPriBt470Bg;
    case 6:
      return RenderFlagColPriSmpte170m;
    case 7:
      return RenderFlagColPriSmpte240m;
    default:
      return 0;
  }
}

unsigned int RenderFlagsForStereoMode(const std::string& mode)
{
  // Only the video stream player's thread asks; built once and kept.
  static const std::map<std::string, unsigned int> flags = {
      {"mono", 0},
      {"left_right", RenderFlagStereoModeSbs},
      {"right_left", RenderFlagStereoModeSbs | RenderFlagStereoCadenceRightLeft},
      {"top_bottom", RenderFlagStereoModeTab},
      {"bottom_top", RenderFlagStereoModeTab | RenderFlagStereoCadenceRightLeft},
      {"checkerboard_rl", 0},
      {"checkerboard_lr", 0},
      {"row_interleaved_rl", 0},
      {"row_interleaved_lr", 0},
      {"col_interleaved_rl", 0},
      {"col_interleaved_lr", 0},
      {"anaglyph_cyan_red", 0},
      {"anaglyph_green_magenta", 0},
      {"anaglyph_yellow_blue", 0},
      {"block_lr", 0},
      {"block_rl", 0},
  };
  // Names listed with 0 and names not listed give the same result, so a caller cannot tell them
  // apart. right_left gives 0x1000 | 0x8000 = 0x9000.
  const auto it = flags.find(mode);
  return it == flags.end() ? 0u : it->second;
}

std::string InvertedStereoMode(const std::string& mode)
{
  static const std::map<std::string, std::string> inverted = {
      {"left_right", "right_left"},
      {"right_left", "left_right"},
      {"top_bottom", "bottom_top"},
      {"bottom_top", "top_bottom"},
      {"checkerboard_rl", "checkerboard_lr"},
      {"checkerboard_lr", "checkerboard_rl"},
      {"row_interleaved_rl", "row_interleaved_lr"},
      {"row_interleaved_lr", "row_interleaved_rl"},
      {"col_interleaved_rl", "col_interleaved_lr"},
      {"col_interleaved_lr", "col_interleaved_rl"},
  };
  // mono and the anaglyph layouts have no entry and come back unchanged. The pairs are symmetric,
  // so applying this twice returns the first name.
  const auto it = inverted.find(mode);
  return it == inverted.end() ? mode : it->second;
}
