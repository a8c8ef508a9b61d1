// A stereo mode set through the stereoscopics manager reaches the graphic
// context, takes effect at the next present, and the frame after it shows
// the window in the mode's layout on a headless GLES screen.

#include "gui/engine/StereoscopicsManager.h"

#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "input/lib/Action.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/TextureManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/TextureTestFiles.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Half the 1280 x 720 skin size in each direction, and divisible so that halves and quarters fall
// on whole pixels.
constexpr int kWidth = 640, kHeight = 360;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Drawn in the left view only, so that the frame tells the eyes apart.
class CLeftEyeMarker : public windowtest::CTypedControl
{
public:
  using CTypedControl::CTypedControl;
  // Without this override a clone would lose the eye check and show up in both views.
  CLeftEyeMarker* Clone() const override { return new CLeftEyeMarker(*this); }
  void Render() override
  {
    // Tests for "not right" rather than "left", so the marker also appears when stereo is off and
    // the single view belongs to neither eye.
    if (CGraphicContext::GetInstance().GetStereoView() != RenderStereoViewRight)
      CTypedControl::Render();
  }
};

// Fixture that draws real windows through a real render system into a 640 x 360 back buffer. The
// order in SetUp matters: settings first, then the resolution, the render system, and last the
// graphic context that uses them.
class StereoscopicsReadBackTest : public windowtest::WindowTest
{
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    // Control 1 is red, 2 blue and 3 the marker.
    CGUIControlFactory::RegisterCreator(GuiControlImage, [](const auto& values) -> CGUIControl* {
      CTextureInfo texture;
      texture.filename = values.id == 1 ? "red.png" : values.id == 2 ? "blue.png" : "green.png";
      if (values.id == 3)
        return new CLeftEyeMarker(values, GuiControlImage, texture);
      return new windowtest::CTypedControl(values, GuiControlImage, texture);
    });
    std::filesystem::create_directories(m_folder.Root() / "media");
    // Each texture is one flat colour, so stretching it to any size cannot change the pixel values
    // the test compares.
    for (const auto& [name, colour] :
         {std::pair{"red.png", kRed}, {"green.png", kGreen}, {"blue.png", kBlue}})
      ASSERT_TRUE(texturetest::WritePng(m_folder.Folder() + "media/" + name, 4, 4,
                                        std::vector<uint32_t>(16, colour)));
    CGUITextureManager::GetInstance().SetTexturePath(m_folder.Folder());

    const std::filesystem::path root = m_folder.Root() / "profile";
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp"})
      std::filesystem::create_directories(root / dir);
    CSpecialPaths::SetVrinPath((root / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((root / "master").string() + "/");
    CSpecialPaths::SetProfilePath((root / "profile").string() + "/");
    CSpecialPaths::SetHomePath((root / "home").string() + "/");
    CSpecialPaths::SetTempPath((root / "temp").string() + "/");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              root / "vrin/system/settings");
    SettingsComponents components;
    components.stereoscopicsManager = &CStereoscopicsManager::GetInstance();
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    CStereoscopicsManager::GetInstance().ResetUserChoices();

    CDisplayResolution mode(0.0f, kWidth, kHeight, "640x360");
    // The overscan covers the full screen, so the window is not shrunk or shifted and pixel
    // positions can be calculated.
    mode.overscan = {0, 0, kWidth, kHeight};
    // The desktop entry has to be filled in before SetVideoResolutionInternal below selects it.
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    GraphicContextServices services;
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    // Held in an optional because the table can only be wired once the render system is up, and
    // TearDown must remove it before that system is destroyed.
    m_context.emplace(std::move(services));
    CGraphicContext& context = CGraphicContext::GetInstance();
    context.SetNextStereoMode(RenderStereoModeOff);
    context.SetVideoResolutionInternal(ResDesktop, true);
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 0;
  }

  void TearDown() override
  {
    WindowTest::TearDown();
    CGraphicContext& context = CGraphicContext::GetInstance();
    // Setting the next mode is not enough, as it takes effect at a present. The Flip makes off
    // current while the render system still exists, so that no stereo mode leaks into the next
    // test.
    context.SetNextStereoMode(RenderStereoModeOff);
    context.Flip({});
    // Textures are released while the render system that holds them is still alive.
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_context.reset();
    m_rs.DestroyRenderSystem();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    CDisplaySettings::Get().Clear();
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = m_algorithm;
  }

  // One frame as the application draws it: both views when a stereo mode
  // is in force, then the present that may switch to the next mode. True
  // when the first view drew anything.
  bool Frame(unsigned int time)
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CGraphicContext& context = CGraphicContext::GetInstance();
    CScopedLock lock(context);
    manager.Process(time);
    manager.FrameMove();
    EXPECT_TRUE(m_rs.BeginRender());
    // Read once for the whole frame, because the Flip at the end may change it. A newly set mode
    // therefore shows in the frame after this one.
    const RenderStereoMode stereo = context.GetStereoMode();
    bool drawn = false;
    if (stereo == RenderStereoModeOff)
    {
      drawn = manager.Render();
    }
    else
    {
      context.SetStereoView(RenderStereoViewLeft);
      drawn = manager.Render();
      // Monoscopic draws the left view alone.
      if (stereo != RenderStereoModeMonoscopic)
      {
        context.SetStereoView(RenderStereoViewRight);
        manager.Render();
      }
      // Back to no particular eye before the frame is finished, so that later drawing is not taken
      // for the right view.
      context.SetStereoView(RenderStereoViewOff);
    }
    manager.AfterRender();
    m_rs.EndRender();
    context.Flip({});
    return drawn;
  }

  CRenderSystemDX m_rs;
  // Refers to m_rs, so it must be declared after it and is destroyed before it.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_context;
  // Initialized when the fixture is constructed, before SetUp overwrites the setting, so TearDown
  // can restore the original value.
  const int m_algorithm = CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions;
};

// Where a screen pixel comes from: which eye, and where in that eye's view.
struct ViewPixel
{
  bool rightEye;
  int x, y, width, height;
};

// The test's own model of each layout, to be compared with the real frame. Left and top belong to
// the left eye, as do even rows and even squares.
ViewPixel Locate(RenderStereoMode mode, int x, int y)
{
  switch (mode)
  {
    case RenderStereoModeSplitVertical:
      // Each eye gets a half-width view. Pixel (400, 100) belongs to the right eye, at x = 400 %
      // 320 = 80 of a view 320 wide.
      return {x >= kWidth / 2, x % (kWidth / 2), y, kWidth / 2, kHeight};
    case RenderStereoModeSplitHorizontal:
      // The same split by height: row 200 is the right eye's row 200 % 180 = 20.
      return {y >= kHeight / 2, x, y % (kHeight / 2), kWidth, kHeight / 2};
    case RenderStereoModeRowInterleaved:
      // Both eyes are drawn at full size and only every other row of each is kept, so the
      // coordinates stay as they are.
      return {y % 2 == 1, x, y, kWidth, kHeight};
    case RenderStereoModeCheckerboard:
      // Pixel (3, 2) has the odd sum 5 and comes from the right eye; its neighbours in the row and
      // column come from the left.
      return {(x + y) % 2 == 1, x, y, kWidth, kHeight};
    default:
      return {false, x, y, kWidth, kHeight};
  }
}

TEST_F(StereoscopicsReadBackTest, TheNextPresentShowsTheModesLayout)
{
  // Skin units are 1280 x 720: the window's left half red, its right half
  // blue, and a green marker in the left half that only the left eye sees.
  WriteWindow("Home.xml", R"(<controls>
      <control type="image" id="1"><left>0</left><top>0</top><width>640</width><height>720</height></control>
      <control type="image" id="2"><left>640</left><top>0</top><width>640</width><height>720</height></control>
      <control type="image" id="3"><left>160</left><top>180</top><width>320</width><height>360</height></control>
    </controls>)");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  manager.Add(new CGUIWindow(10000, "Home.xml"));
  manager.ActivateWindow(10000);

  // Off comes last, which also shows that the screen returns from stereo to one plain view.
  const struct
  {
    const char* parameter;
    RenderStereoMode mode;
  } cases[] = {
      {"split_vertical", RenderStereoModeSplitVertical},
      {"over_under", RenderStereoModeSplitHorizontal},
      {"interlaced", RenderStereoModeRowInterleaved},
      {"checkerboard", RenderStereoModeCheckerboard},
      {"monoscopic", RenderStereoModeMonoscopic},
      {"off", RenderStereoModeOff},
  };
  unsigned int time = 0;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.parameter);
    // Goes the way a typed command does, through the parser and the action, so aliases such as
    // "over_under" are covered as well.
    CStereoscopicsManager::GetInstance().OnAction(
        CStereoscopicsManager::ConvertActionCommandToAction("SetStereoMode", c.parameter));
    EXPECT_EQ(CSettings::Get().GetInt("videoscreen.stereoscopicmode"), c.mode);
    CGraphicContext& context = CGraphicContext::GetInstance();
    EXPECT_EQ(context.GetNextStereoMode(), c.mode);
    // This frame is still drawn in the previous mode; its present makes the switch. The second
    // Frame below is the first one in the new layout.
    Frame(time++);
    ASSERT_EQ(context.GetStereoMode(), c.mode) << "switched at the present";
    // The window system's part of the switch, which a headless screen lacks.
    ASSERT_TRUE(m_rs.ResetRenderSystem(kWidth, kHeight, false, 60.0f));
    Frame(time++);

    const std::vector<uint32_t> pixels = m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
    // Fatal, because the loop indexes the buffer for the full screen size.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
      {
        const ViewPixel view = Locate(c.mode, x, y);
        // Edges may round either way.
        const auto near = [](int value, int size) {
          for (int edge : {0, size / 4, size / 2, 3 * size / 4, size})
            if (std::abs(value - edge) < 2)
              return true;
          return false;
        };
        if (near(view.x * 2, view.width) || near(view.y, view.height))
          continue;
        // The marker spans 1/8 to 3/8 of the width and 1/4 to 3/4 of the height. Multiplying
        // instead of dividing keeps the integers exact: in a 640 x 360 view it covers x 81 to 239
        // and y 91 to 269.
        const bool marker = !view.rightEye && view.x * 8 > view.width &&
                            view.x * 8 < 3 * view.width && view.y * 4 > view.height &&
                            view.y * 4 < 3 * view.height;
        const uint32_t want = marker ? kGreen : view.x * 2 < view.width ? kRed : kBlue;
        // Alpha is forced to opaque, so only the colour is compared.
        const uint32_t got = pixels[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u;
        // Counts every wrong pixel but describes the first alone, since a wrong layout could
        // produce thousands.
        if (got != want && wrong++ == 0)
          ADD_FAILURE() << "first at (" << x << ", " << y << "): want " << std::hex << want
                        << " got " << got;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Only what is marked dirty is drawn: a mode change on an idle screen must
// mark the frame, or it would wait for something else to redraw.
TEST_F(StereoscopicsReadBackTest, AModeChangeIsDrawnOnAnIdleScreen)
{
  // No window, so that nothing but the change itself marks the screen.
  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 3;
  CGUIWindowManager::GetInstance().Initialize();
  unsigned int time = 0;
  // The first frames may still draw what start-up marked, so they are used up before the idle
  // check.
  for (int i = 0; i < 5; ++i)
    Frame(time += 1000);
  // Fatal, because if the screen drew anyway, the check after the mode change would prove nothing.
  ASSERT_FALSE(Frame(time += 1000)) << "the screen is idle";

  CStereoscopicsManager::GetInstance().OnAction(
      CStereoscopicsManager::ConvertActionCommandToAction("SetStereoMode", "split_vertical"));
  // The result comes from the rendering before the Flip, so the mark has to be there before the
  // mode switches, not because of the switch.
  EXPECT_TRUE(Frame(time += 1000)) << "the change marked the frame";
  EXPECT_EQ(CGraphicContext::GetInstance().GetStereoMode(), RenderStereoModeSplitVertical);
}

} // namespace
