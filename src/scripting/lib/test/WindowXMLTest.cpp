#include "scripting/lib/WindowXML.h"

#include <gtest/gtest.h>

namespace
{

using VRINAddon::vringui::ResolutionFromName;

TEST(WindowXMLTest, FallBackResolutionNamesIgnoreCase)
{
  const struct
  {
    const char* name;
    bool known;
    int width;
    int height;
    float pixelRatio;
  } cases[] = {
      {"pal", true, 720, 576, 720.0f / 576 / (4.0f / 3)},
      {"PAL16x9", true, 720, 576, 720.0f / 576 / (16.0f / 9)},
      {"Pal16X9", true, 720, 576, 720.0f / 576 / (16.0f / 9)},
      {"ntsc", true, 720, 480, 720.0f / 480 / (4.0f / 3)},
      {"NTSC16x9", true, 720, 480, 720.0f / 480 / (16.0f / 9)},
      {"720P", true, 1280, 720, 1.0f},
      {"1080i", true, 1920, 1080, 1.0f},
      // Any other name leaves the record as it was.
      {"4k", false, 1280, 720, 1.0f},
      {"", false, 1280, 720, 1.0f},
  };
  for (const auto& each : cases)
  {
    CDisplayResolution resolution(0.0f, 1280, 720);
    EXPECT_EQ(each.known, ResolutionFromName(each.name, resolution)) << each.name;
    EXPECT_EQ(each.width, resolution.width) << each.name;
    EXPECT_EQ(each.height, resolution.height) << each.name;
    EXPECT_FLOAT_EQ(each.pixelRatio, resolution.pixelRatio) << each.name;
  }
}

} // namespace
