/*
 * Checks how an image control loads, cross-fades, falls back and scales its picture, using small
 * PNG files in a temporary media folder. SetUp points the shared graphics context and texture
 * manager at known values, and TearDown empties the manager again, as it outlives a single test. A
 * test sets a name or info label on an image, then calls Step with rising times; loading and
 * fading move on in those steps, and the checks read the texture or the number of fading pictures.
 * One test takes its expected sizes from ImageMagick.
 */
#include "gui/controls/GUIImage.h"

#include "gui/GraphicContext.h"
#include "gui/GuiWiring.h"
#include "gui/lib/GUIMessage.h"
#include "rendering/gui/TextureManager.h"
#include "settings/DisplaySettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

namespace
{

class GUIImageTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireGui();
  }

  void SetUp() override
  {
    CDisplayResolution mode(0.0f, 1920, 1080, "1920x1080");
    mode.overscan = {0, 0, 1920, 1080};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    // The video mode and the scaling resolution are both 1920x1080, so control coordinates and
    // drawn pixels agree and the sizes below need no conversion.
    CGraphicContext& context = CGraphicContext::GetInstance();
    context.SetVideoResolutionInternal(ResDesktop, true);
    context.SetScalingResolution(CDisplayResolution(0.0f, 1920, 1080), true);

    std::filesystem::create_directories(m_temp.Root() / "media");
    CGUITextureManager::GetInstance().SetTexturePath(m_temp.Folder());
    // Both pictures are 40 by 20, 800 pixels of the same value, so the tests tell them apart by
    // file name and not by colour.
    for (const char* name : {"red.png", "green.png"})
      ASSERT_TRUE(texturetest::WritePng(m_temp.Folder() + "media/" + name, 40, 20,
                                        std::vector<uint32_t>(800, 0xFFFF0000)));
  }

  void TearDown() override
  {
    // Runs while m_temp still exists, since members are destroyed after TearDown.
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
  }

  static void Step(CGUIImage& image, unsigned int time)
  {
    CDirtyRegionList dirty;
    image.UpdateVisibility(nullptr);
    image.DoProcess(time, dirty);
  }

  testsupport::CTempFolder m_temp{"pemtar-guiimage"};
  testsupport::CLogCapture m_log;
};

TEST_F(GUIImageTest, TheFadeLevelRisesFastAndEndsAtFull)
{
  // At half the time a straight line would give 127, but the curve expects 164; the first quarter
  // adds 94 and the last one 39.
  const std::pair<unsigned int, int> levels[] = {{0, 0},     {125, 94},  {250, 164},
                                                 {375, 216}, {499, 254}, {500, 255}};
  for (const auto& [time, level] : levels)
    EXPECT_EQ(level, CGUIImage::FadeLevel(time, 500)) << time;
}

TEST_F(GUIImageTest, ANewNameFadesTheOldPictureOut)
{
  CGUIImage image(1, 2, 0, 0, 100, 50, CTextureInfo());
  image.SetCrossFade(500);
  image.SetFileName("red.png");
  Step(image, 1000);
  ASSERT_TRUE(image.GetTexture().ReadyToRender()) << m_log.Text();
  // The empty name before it fades out at once.
  Step(image, 1600);
  EXPECT_EQ(0u, image.GetFadingCount());
  EXPECT_EQ(255, image.GetTexture().GetAlpha());

  image.SetFileName("green.png");
  EXPECT_EQ(1u, image.GetFadingCount());
  image.SetFileName("green.png");
  EXPECT_EQ(1u, image.GetFadingCount()) << "the same name twice";
  // The last step was at 1600, so 250 ms of the 500 have passed and the level is 164. The step at
  // 2200 is 600 ms after that last one, which ends the fade.
  Step(image, 1850);
  EXPECT_EQ(1u, image.GetFadingCount());
  EXPECT_EQ(CGUIImage::FadeLevel(250, 500), image.GetTexture().GetAlpha());
  Step(image, 2200);
  EXPECT_EQ(0u, image.GetFadingCount());
  EXPECT_EQ(255, image.GetTexture().GetAlpha());

  // A name that is still loading makes no further record.
  image.SetFileName("missing.png");
  image.SetFileName("missing-too.png");
  EXPECT_EQ(1u, image.GetFadingCount());

  // Without a fade the name changes at once and the alpha stays.
  CGUIImage plain(1, 3, 0, 0, 100, 50, CTextureInfo());
  plain.SetFileName("red.png");
  Step(plain, 0);
  plain.SetFileName("green.png");
  EXPECT_EQ(0u, plain.GetFadingCount());
  EXPECT_EQ("green.png", plain.GetFileName());
  EXPECT_EQ(255, plain.GetTexture().GetAlpha());
}

TEST_F(GUIImageTest, AFailedPictureFallsBackOnce)
{
  CGUIImage image(1, 2, 0, 0, 100, 50, CTextureInfo());
  image.SetInfo(CInfoLabelText("missing.png", "green.png"));
  Step(image, 0);
  Step(image, 20);
  EXPECT_EQ("green.png", image.GetFileName());
  EXPECT_TRUE(image.GetTexture().ReadyToRender());

  // A fallback that is the name itself is not taken again and again.
  CGUIImage same(1, 3, 0, 0, 100, 50, CTextureInfo());
  same.SetInfo(CInfoLabelText("missing.png", "missing.png"));
  for (unsigned int time : {0u, 20u, 40u})
    Step(same, time);
  EXPECT_EQ("missing.png", same.GetFileName());
  EXPECT_EQ(CGUITextureBase::LoadFailed, same.GetTexture().GetAllocState());

  // A large picture without its manager fails and shows the fallback,
  // through a fade of 1 ms.
  CTextureInfo large;
  large.useLarge = true;
  CGUIImage big(1, 4, 0, 0, 100, 50, large);
  big.SetInfo(CInfoLabelText("/pictures/photo.jpg", "red.png"));
  big.SetCrossFade(0);
  Step(big, 0);
  Step(big, 20);
  EXPECT_EQ("red.png", big.GetFileName());
}

TEST_F(GUIImageTest, FileNameMessages)
{
  CGUIImage image(1, 2, 0, 0, 100, 50, CTextureInfo());
  image.SetInfo(CInfoLabelText("red.png"));
  Step(image, 0);
  // The messages name control 99 while the image's id is 2, and it still takes them. The answer to
  // the last one comes back in the message's own label.
  CGUIMessage refresh(GuiMsgRefreshThumbs, 0, 99);
  EXPECT_TRUE(image.OnMessage(refresh));
  EXPECT_EQ("red.png", image.GetFileName()) << "a constant picture stays";

  CGUIMessage set(GuiMsgSetFilename, 0, 99);
  set.SetLabel("green.png");
  EXPECT_TRUE(image.OnMessage(set));
  CGUIMessage get(GuiMsgGetFilename, 0, 99);
  EXPECT_TRUE(image.OnMessage(get));
  EXPECT_EQ("green.png", get.GetLabel());
}

TEST_F(GUIImageTest, AspectModesGiveTheGeometryOfImageMagickResizes)
{
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "ImageMagick is missing";
  // For the 40 by 20 picture in a 100 by 100 box the factors are 2.5 and 5. Stretch uses both and
  // gives 100x100, scale takes the larger and gives 200x100, keep takes the smaller and gives
  // 100x50, and centre stays at 40x20.
  const struct
  {
    int ratio;
    const char* geometry; // empty: the picture's own size
  } modes[] = {{CTextureAspect::AspectStretch, "100x100!"},
               {CTextureAspect::AspectScale, "100x100^"},
               {CTextureAspect::AspectKeep, "100x100"},
               {CTextureAspect::AspectCentre, ""}};
  for (const auto& mode : modes)
  {
    std::vector<std::string> command = {"convert", "-size", "40x20", "xc:red"};
    if (*mode.geometry)
      command.insert(command.end(), {"-resize", mode.geometry});
    command.insert(command.end(), {"-format", "%w %h", "info:"});
    std::string output;
    ASSERT_EQ(0, testsupport::RunToolForOutput(command, output));
    float width = 0, height = 0;
    std::istringstream(output) >> width >> height;

    CGUIImage image(1, 2, 10, 10, 100, 100, CTextureInfo());
    CTextureAspect aspect;
    aspect.ratio = mode.ratio;
    image.SetAspectRatio(aspect);
    image.SetInfo(CInfoLabelText("red.png"));
    Step(image, 0);
    // The rectangle is not cut to the box: in scale mode it is 200 wide and runs from -40 to 160
    // around the centre at 60, which is half way between 10 and 110.
    const CRect& drawn = image.GetTexture().GetRenderRect();
    EXPECT_NEAR(width, drawn.Width(), 1.0f) << mode.ratio;
    EXPECT_NEAR(height, drawn.Height(), 1.0f) << mode.ratio;
    // Centred in the box.
    EXPECT_NEAR(60, (drawn.x1 + drawn.x2) / 2, 0.01f) << mode.ratio;
    EXPECT_NEAR(60, (drawn.y1 + drawn.y2) / 2, 0.01f) << mode.ratio;
  }
}

} // namespace
