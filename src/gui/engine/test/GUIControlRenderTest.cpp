/*
 * Draws nested control groups with a real Direct3D render system and compares pixels read back
 * from the back buffer with rectangles computed by hand. The fixture sets up a square screen whose
 * skin units equal pixels, writes small one-colour textures to a temporary folder and connects the
 * render system to the graphic context. The test then builds a window, processes several frames so
 * that animations finish, clears to grey, renders once and probes each control's place. Colour
 * tells the controls apart, so a misplaced one shows up as a wrong colour at a known point.
 */
#include "gui/engine/GUIControlGroup.h"

#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/GuiWiring.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/TextureManager.h"
#include "settings/DisplaySettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TestControl.h"
#include "testsupport/TextureTestFiles.h"
#include "testsupport/VfsWiring.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using testsupport::CTestControl;

namespace
{

constexpr int kSize = 128;
// Colours are written as alpha, red, green, blue from the highest byte down. Grey is the
// background that probes outside a control expect, so no control may use it.
constexpr uint32_t kGrey = 0xFF808080, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kWhite = 0xFFFFFFFF, kYellow = 0xFFFFFF00;

// Controls of a window drawn on a headless 128 x 128 screen, read back.
class GUIControlRenderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireGui();
  }

  void SetUp() override
  {
    // Screen and skin of one size: a skin unit is a pixel.
    CDisplayResolution mode(0.0f, kSize, kSize, "128x128");
    mode.overscan = {0, 0, kSize, kSize};
    // The mode is stored under ResDesktop before the context is switched to that resolution, so
    // the switch finds the 128 x 128 entry.
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext& context = CGraphicContext::GetInstance();
    context.SetVideoResolutionInternal(ResDesktop, true);
    context.SetScalingResolution(CDisplayResolution(0.0f, kSize, kSize), true);

    std::filesystem::create_directories(m_temp.Root() / "media");
    // The texture path is the folder above media, while the files go into media itself. Controls
    // then name just the file, such as red.png.
    CGUITextureManager::GetInstance().SetTexturePath(m_temp.Folder());
    for (const auto& [name, colour] : {std::pair{"red.png", kRed},
                                       {"green.png", kGreen},
                                       {"blue.png", kBlue},
                                       {"white.png", kWhite}})
      ASSERT_TRUE(texturetest::WritePng(m_temp.Folder() + "media/" + name, 4, 4,
                                        std::vector<uint32_t>(16, colour)));

    m_rs.SetBackBufferSize(kSize, kSize);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    GraphicContextServices services;
    // The lambda hands out a member of this fixture, so the services must be withdrawn before the
    // render system is destroyed; TearDown keeps that order.
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    m_contextServices.emplace(std::move(services));
    m_rs.SetViewPort(CRect(0, 0, kSize, kSize));
    m_rs.SetCameraPosition(CPoint(kSize * 0.5f, kSize * 0.5f), kSize, kSize);
    ASSERT_TRUE(m_rs.BeginRender());

    m_infos.Update([](GUIInfoManagerServices& table) {
      // Any condition evaluates to true, whatever its text, which keeps the conditional animations
      // running.
      table.evaluateBool = [](const std::string&, int, const CGUIListItem*) { return true; };
    });
  }

  void TearDown() override
  {
    // Textures are released while the device still exists. The texture manager is a singleton that
    // outlives the fixture, so it must not keep a path into this test's temporary folder.
    CGUITextureManager::GetInstance().Cleanup();
    CGUITextureManager::GetInstance().SetTexturePath("");
    m_contextServices.reset();
    m_rs.DestroyRenderSystem();
  }

  static CTestControl* Control(int id, float x, float y, float width, float height,
                               const std::string& file)
  {
    CTextureInfo texture;
    texture.filename = file;
    return new CTestControl(1, id, x, y, width, height, texture);
  }

  // An animation that runs while its condition holds, which it always does.
  static CAnimation Conditional(const std::string& effect, const CRect& rect)
  {
    // The effect text is pasted into the element as further attributes. The rectangle goes along
    // because a zoom with an automatic centre needs the control's bounds.
    CVRINTinyXML document;
    document.Parse("<animation " + effect +
                   R"( time="10" condition="always">Conditional</animation>)");
    CAnimation animation;
    EXPECT_TRUE(animation.Create(document.RootElement(), rect, 1));
    return animation;
  }

  uint32_t Pixel(int x, int y)
  {
    const auto pixels = m_rs.ReadBackBuffer(x, y, 1, 1);
    // If nothing could be read, the substitute differs from all the colours used here by more than
    // the tolerance, so a failed read fails the probe instead of passing as background.
    return pixels.empty() ? 0xDEADBEEFu : pixels[0];
  }

  // Compares red, green and blue one by one and ignores alpha. A difference of 3 passes and 4
  // fails: 0x80 matches 0x83 but not 0x84.
  static bool Near(uint32_t want, uint32_t got)
  {
    for (int shift : {16, 8, 0})
      if (std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) > 3)
        return false;
    return true;
  }

  // The rectangle (screen pixels) holds the colour just inside its edges,
  // and the background shows just outside them.
  void ExpectRect(const CRect& rect, uint32_t colour, const std::string& what)
  {
    // The right and bottom edges are exclusive, hence the minus one. For (16, 8, 32, 24) the last
    // pixel is (31, 23); the inner probes are (17, 9), (30, 22) and (23, 15), and the outer ones
    // on the left and right are (14, 15) and (33, 15). The pixels right at the edges are left out.
    // A rectangle needs at least two pixels of bare background around it for the outer probes to
    // hold.
    const int x1 = static_cast<int>(rect.x1), y1 = static_cast<int>(rect.y1);
    const int x2 = static_cast<int>(rect.x2) - 1, y2 = static_cast<int>(rect.y2) - 1;
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const struct
    {
      int x, y;
      bool inside;
    } probes[] = {{x1 + 1, y1 + 1, true}, {x2 - 1, y2 - 1, true}, {cx, cy, true},
                  {x1 - 2, cy, false},    {x2 + 2, cy, false},    {cx, y1 - 2, false},
                  {cx, y2 + 2, false}};
    for (const auto& probe : probes)
    {
      const uint32_t got = Pixel(probe.x, probe.y);
      const uint32_t want = probe.inside ? colour : kGrey;
      EXPECT_TRUE(Near(want, got)) << what << " at (" << probe.x << ", " << probe.y << "): want "
                                   << std::hex << want << " got " << got;
    }
  }

  testsupport::CTempFolder m_temp{"pemtar-controlrender"};
  testsupport::CLogCapture m_log;
  // Members are destroyed in reverse order, so the wiring objects declared below go before the
  // render system they refer to.
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
  testsupport::CScopedServices<GUIInfoManagerServices> m_infos;
};

TEST_F(GUIControlRenderTest, AGroupOfControlsLandsWhereItsPlacementSays)
{
  CGUIControlGroup window(1, 0, 0, 0, kSize, kSize);

  // A group with an origin and a camera.
  const CPoint origin(16, 8);
  auto* group = new CGUIControlGroup(1, 10, origin.x, origin.y, 100, 100);
  // The expected rectangles are worked out from the origin alone: the camera must not shift
  // content that lies flat in the screen plane.
  group->SetCamera(CPoint(40, 40));
  window.AddControl(group);

  const CRect plain(0, 0, 16, 16);
  group->AddControl(Control(11, plain.x1, plain.y1, plain.Width(), plain.Height(), "red.png"));

  const CRect slid(32, 0, 48, 16);
  // Repeats the end point in the animation's text below, so the two have to change together. The
  // same holds for the scale of 0.5 and the zoom's end of 50 percent.
  const CPoint slide(20, 30);
  auto* slider = Control(12, slid.x1, slid.y1, slid.Width(), slid.Height(), "green.png");
  slider->SetAnimations({Conditional(R"(effect="slide" end="20,30")", slid)});
  group->AddControl(slider);

  const CRect zoomed(0, 40, 20, 60);
  const float scale = 0.5f;
  auto* zoomer = Control(13, zoomed.x1, zoomed.y1, zoomed.Width(), zoomed.Height(), "blue.png");
  zoomer->SetAnimations({Conditional(R"(effect="zoom" end="50" center="auto")", zoomed)});
  group->AddControl(zoomer);

  // No texture: only its hit rectangle's colour shows.
  const CRect hit(60, 60, 80, 80);
  auto* marker = Control(14, hit.x1, hit.y1, hit.Width(), hit.Height(), "");
  marker->SetHitRect(hit, kYellow);
  group->AddControl(marker);

  // A second group after the first: nothing of the first's origin remains.
  const CPoint second(0, 90);
  // The white control belongs at (10, 100) on the screen. Had the first group's origin stayed in
  // force, it would land at (26, 108).
  auto* after = new CGUIControlGroup(1, 20, second.x, second.y, 100, 30);
  const CRect last(10, 10, 30, 30);
  after->AddControl(Control(21, last.x1, last.y1, last.Width(), last.Height(), "white.png"));
  window.AddControl(after);

  // The animations start in the first frame and last 10, so the frames at 100 and 200 are well
  // past their end and the controls are drawn in their final place.
  for (unsigned int time : {0u, 100u, 200u})
  {
    CDirtyRegionList dirty;
    window.UpdateVisibility(nullptr);
    window.DoProcess(time, dirty);
  }
  m_rs.ClearBuffers(kGrey);
  window.DoRender();

  const auto at = [](const CPoint& offset, const CRect& rect) {
    return CRect(rect.x1 + offset.x, rect.y1 + offset.y, rect.x2 + offset.x, rect.y2 + offset.y);
  };
  ExpectRect(at(origin, plain), kRed, "plain");
  // Origin and slide add up: (32, 0) plus (16, 8) plus (20, 30) puts the corner at (68, 38).
  ExpectRect(at(origin + slide, slid), kGreen, "slid");
  const CPoint centre((zoomed.x1 + zoomed.x2) / 2, (zoomed.y1 + zoomed.y2) / 2);
  // The zoom keeps the centre (10, 50) and halves the size to 10 x 10, giving (5, 45, 15, 55) in
  // the group and (21, 53, 31, 63) on the screen.
  const CRect shrunk(centre.x - zoomed.Width() * scale / 2, centre.y - zoomed.Height() * scale / 2,
                     centre.x + zoomed.Width() * scale / 2, centre.y + zoomed.Height() * scale / 2);
  ExpectRect(at(origin, shrunk), kBlue, "zoomed");
  ExpectRect(at(origin, hit), kYellow, "hit rectangle");
  ExpectRect(at(second, last), kWhite, "second group");

  // The group's render region covers its children, the zoomed one shrunk.
  EXPECT_EQ(group->GetRenderRegion(), CRect(16, 8, 96, 88));
}

} // namespace
