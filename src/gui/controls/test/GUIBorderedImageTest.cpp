/*
 * Draws a bordered image from control XML and counts coloured pixels to check that the frame
 * follows the scaled picture and not the control's box. The expected rectangle comes from the
 * external convert tool, so the scaling is compared with an independent result. The same geometry
 * is then checked with and without a frame texture.
 */
#include "gui/controls/GUIBorderedImage.h"

#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/test/ControlRenderFixture.h"

#include <sstream>

namespace
{

class GUIBorderedImageTest : public rendertest::PictureRenderTest
{
protected:
  GUIBorderedImageTest() : PictureRenderTest({GuiControlImage, GuiControlBorderedImage}) {}
};

TEST_F(GUIBorderedImageTest, TheFrameHugsThePictureAsDrawn)
{
  using namespace rendertest;
  MakePicture("wide.png", 40, 20, "red");
  MakePicture("frame.png", 4, 4, "blue");
  // ImageMagick fits the picture into the inner 280 x 280 box as "keep" does.
  std::string output;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"convert", "-size", "40x20", "xc:red", "-resize",
                                              "280x280", "-format", "%w %h", "info:"},
                                             output));
  float width = 0, height = 0;
  // A 40 x 20 picture fitted into 280 x 280 becomes 280 x 140. Centred, it covers 110,180 to
  // 390,320, and the frame reaches 10 further on each side.
  std::istringstream(output) >> width >> height;
  const float x1 = 110 + (280 - width) / 2, y1 = 110 + (280 - height) / 2;
  const CRect picture(x1, y1, x1 + width, y1 + height);
  const CRect frame(x1 - 10, y1 - 10, x1 + width + 10, y1 + height + 10);

  const struct
  {
    const char* border;
    int frameArea; // blue pixels expected
  } cases[] = {
      {"<bordertexture>frame.png</bordertexture>", static_cast<int>(frame.Area() - picture.Area())},
      {"", 0}, // a frame size without a frame texture: the picture alone
  };
  for (const auto& test : cases)
  {
    std::unique_ptr<CGUIControl> control = FromXml(
        std::string(R"(<control type="image" id="5"><left>100</left><top>100</top>)") +
        "<width>300</width><height>300</height><texture>wide.png</texture>" + test.border +
        "<bordersize>10</bordersize><aspectratio>keep</aspectratio></control>");
    ASSERT_NE(nullptr, control) << m_log.Text();
    EXPECT_EQ(GuiControlBorderedImage, control->GetControlType());

    std::vector<uint32_t> pixels;
    // The picture is drawn over several frames and only the last one is counted, which gives the
    // textures time to appear.
    for (unsigned int time : {0u, 16u, 32u})
      pixels = Frame(*control, time);
    // One pixel is trimmed from each side so that blended edges don't disturb the exact red count.
    const CRect inside(picture.x1 + 1, picture.y1 + 1, picture.x2 - 1, picture.y2 - 1);
    EXPECT_EQ(static_cast<int>(inside.Area()), Count(pixels, inside, kRed)) << test.border;
    // The frame's area is 300 x 160 less 280 x 140, or 8800 pixels. The tolerance of about one
    // pixel along its perimeter allows for edge rounding.
    EXPECT_NEAR(test.frameArea, Count(pixels, CRect(0, 0, kWidth, kHeight), kBlue),
                2 * (frame.Width() + frame.Height()))
        << test.border;
    // Nothing of the frame in the control's box away from the picture.
    EXPECT_EQ(0, Count(pixels, CRect(100, 100, 400, frame.y1 - 1), kBlue)) << test.border;
    EXPECT_EQ(0, Count(pixels, CRect(100, frame.y2 + 1, 400, 400), kBlue)) << test.border;
    control->FreeResources(true);
  }
}

} // namespace
