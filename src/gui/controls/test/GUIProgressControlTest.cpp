/*
 * Checks the layout and the value handling of the progress control, using PNG files of known size
 * loaded through the texture manager. Screen and scaling resolution are both 1280x720, so the
 * expected positions follow from the image and control sizes alone. A test builds a control with
 * Progress, sets its value directly, by message or by info, runs Step where layout or info has to
 * be processed, and then reads the getters.
 */
#include "gui/controls/GUIProgressControl.h"

#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GuiWiring.h"
#include "gui/lib/GUIMessage.h"
#include "rendering/gui/TextureManager.h"
#include "settings/DisplaySettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/VfsWiring.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

namespace
{

CTextureInfo Named(const std::string& name)
{
  CTextureInfo info;
  info.filename = name;
  return info;
}

class GUIProgressControlTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireGui();
  }

  void SetUp() override
  {
    CDisplayResolution mode(0.0f, 1280, 720, "1280x720");
    mode.overscan = {0, 0, 1280, 720};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(0.0f, 1280, 720), true);
    std::filesystem::create_directories(m_temp.Root() / "media");
    // The path is the folder above media, while the images are written into media itself.
    CGUITextureManager::GetInstance().SetTexturePath(m_temp.Folder());
    // At 20 pixels high the images are half the height of the 40 pixel controls, which gives the
    // caps their scale of 2.
    const struct
    {
      const char* name;
      int width, height;
    } images[] = {{"bg.png", 200, 20}, {"mid.png", 200, 20}, {"cap.png", 10, 20}};
    for (const auto& image : images)
      ASSERT_TRUE(
          texturetest::WritePng(m_temp.Folder() + "media/" + image.name, image.width, image.height,
                                std::vector<uint32_t>(image.width * image.height, 0xFFFFFFFF)));
  }

  // The texture manager is a singleton and outlives the test, so its textures and path are dropped
  // here.
  void TearDown() override
  {
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
  }

  // Window 1, control 30, at (100, 50); the messages and the info context in the tests use these
  // ids. Without caps both ends get an empty texture. Resources are allocated here, so the control
  // is ready for Step.
  std::unique_ptr<CGUIProgressControl> Progress(float width, float height, bool caps, bool reveal)
  {
    auto progress = std::make_unique<CGUIProgressControl>(
        1, 30, 100, 50, width, height, Named("bg.png"), caps ? Named("cap.png") : CTextureInfo(),
        Named("mid.png"), caps ? Named("cap.png") : CTextureInfo(), CTextureInfo(), reveal);
    progress->AllocResources();
    return progress;
  }

  static void Step(CGUIControl& control)
  {
    CDirtyRegionList dirty;
    control.UpdateVisibility();
    control.DoProcess(0, dirty);
    // Checks after Step see the state left by this second pass, 16 ms on.
    control.DoProcess(16, dirty);
  }

  testsupport::CTempFolder m_temp{"pemtar-progress"};
};

TEST_F(GUIProgressControlTest, TheMiddleGrowsOrIsRevealed)
{
  const struct
  {
    // Columns that do not apply hold 0. The right cap's position is compared only in rows with
    // caps.
    bool caps, reveal;
    float percent, midX, midWidth, clipWidth, rightX;
    bool drawn;
  } cases[] = {
      {false, false, 25, 100, 100, 0, 0, true},
      {false, true, 25, 100, 400, 100, 0, true},
      // Nothing at all is drawn at 0 % in reveal mode.
      {false, true, 0, 100, 400, 0, 0, false},
      // Caps of 10 image pixels, scaled by 2: 360 left for the middle.
      {true, false, 50, 120, 180, 0, 300, true},
      {true, true, 50, 120, 360, 180, 300, true},
  };
  // At 25 % of 400 the stretched middle is 100 wide with no clip, while the revealed one stays 400
  // wide behind a clip of 100. With caps each end takes 20, so the middle starts at 100 + 20 =
  // 120. Half of 360 is 180, which puts the right cap at 120 + 180 = 300 in both modes: when
  // revealing, it follows the clip and not the full middle.
  for (const auto& c : cases)
  {
    auto progress = Progress(400, 40, c.caps, c.reveal);
    progress->SetPercentage(c.percent);
    Step(*progress);
    const char* name = c.reveal ? "reveal" : "stretch";
    EXPECT_FLOAT_EQ(c.midX, progress->GetMid().GetXPosition()) << name << c.percent;
    EXPECT_FLOAT_EQ(c.midWidth, progress->GetMid().GetWidth()) << name << c.percent;
    EXPECT_FLOAT_EQ(c.clipWidth, progress->GetMidClip().Width()) << name << c.percent;
    EXPECT_EQ(c.drawn, progress->DrawsMid()) << name << c.percent;
    if (c.caps)
    {
      EXPECT_FLOAT_EQ(c.rightX, progress->GetRight().GetXPosition()) << name;
    }
  }
}

TEST_F(GUIProgressControlTest, ThePercentageIsKeptInRange)
{
  auto progress = Progress(400, 40, false, false);
  const std::pair<int, float> messages[] = {{150, 100}, {-5, 0}, {42, 42}};
  for (const auto& [sent, shown] : messages)
  {
    CGUIMessage select(GuiMsgItemSelect, 1, 30, sent);
    EXPECT_TRUE(progress->OnMessage(select));
    EXPECT_FLOAT_EQ(shown, progress->GetPercentage()) << sent;
  }
  // The last value sent, as text without decimals.
  EXPECT_EQ("42", progress->GetDescription());
  EXPECT_FALSE(progress->CanFocus());
}

TEST_F(GUIProgressControlTest, AnInfoDrivesItUnlessDisabled)
{
  // Declared before the services and the control, so it outlives the lambda that refers to it.
  int value = 64;
  testsupport::CScopedServices<GUIInfoManagerServices> info;
  info.Update([&value](GUIInfoManagerServices& table) {
    table.getInt = [&value](int& out, int id, int context, const CGUIListItem*) {
      out = value;
      // Answers only for info 22 in context 1, the window id given to the control, so a wrong
      // context would leave the value unset.
      return id == 22 && context == 1;
    };
  });
  auto progress = Progress(400, 40, false, false);
  progress->SetInfo(22);
  Step(*progress);
  EXPECT_FLOAT_EQ(64, progress->GetPercentage());
  value = 250;
  Step(*progress);
  // Values from an info are limited too: 250 shows as 100.
  EXPECT_FLOAT_EQ(100, progress->GetPercentage());
  value = 10;
  // Disabled, the control keeps its last 100 and does not take the 10 now on offer.
  progress->SetEnabled(false);
  Step(*progress);
  EXPECT_FLOAT_EQ(100, progress->GetPercentage());
}

// A width and height of 0 are replaced by the 200x20 of bg.png, read here after a Step.
TEST_F(GUIProgressControlTest, NoSizeTakesTheBackgroundImagesSize)
{
  auto progress = Progress(0, 0, false, false);
  Step(*progress);
  EXPECT_FLOAT_EQ(200, progress->GetWidth());
  EXPECT_FLOAT_EQ(20, progress->GetHeight());
}

} // namespace
