/*
 * Draws text through the Direct3D font class into a real back buffer, then checks the pixels read
 * back or the indexed draws that were made. The fixture starts a 1280 x 720 render system, opens a
 * frame cleared to blue and loads a font file through a subclass that notes its draws. Draw queues
 * and flushes one text; Read and Columns look at the result. The back buffer, the caches and the
 * list of draws carry over between the steps of one test, so a step that must not see earlier
 * output clears them or reads another area.
 */
#include "rendering/gui/GUIFontTTFDX.h"

#include "gui/GraphicContextServices.h"
#include "gui/GuiWiring.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/test/GUIFontTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace fonttest;

namespace
{

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Alpha in the top byte, then red, green and blue. White or red text differs from this in the red
// byte and black shadow in the blue byte, which is what the predicates below look at.
constexpr std::uint32_t kBlue = 0xFF0000FF;

// Records the indexed draws before making them.
class CRecordingFontFile : public CGUIFontTTFDX
{
public:
  using CGUIFontTTFDX::CGUIFontTTFDX;
  // The defaulted comparison lets a test compare whole lists, so the order of the draws counts as
  // well as their sizes.
  struct Draw
  {
    unsigned int indices;
    int baseVertex;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> draws;

protected:
  // The call to the base keeps the drawing real, so one text can be checked by its pixels and by
  // its number of draws.
  void DrawQuadGroup(unsigned int indexCount, int baseVertex) override
  {
    draws.push_back({indexCount, baseVertex});
    CGUIFontTTFDX::DrawQuadGroup(indexCount, baseVertex);
  }
};

class FontDrawTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { WireGui(); }

  // A failed ASSERT here skips the test body but not TearDown, which therefore has to cope with
  // members that were not filled.
  void SetUp() override
  {
    RegisterProtocolsOnce();
    SetScreen(kWidth, kHeight);
    m_rs.SetBackBufferSize(kWidth, kHeight);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    GraphicContextServices services;
    // The lambda holds a pointer to this fixture's render system, so the services must be taken
    // away before m_rs goes.
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    m_contextServices.emplace(std::move(services));
    m_rs.SetViewPort(CRect(0, 0, kWidth, kHeight));
    // With the camera over the middle of the screen, (640, 360), GUI coordinates and back buffer
    // pixels agree; the fixed areas in the tests rely on that.
    m_rs.SetCameraPosition(CPoint(kWidth * 0.5f, kHeight * 0.5f), kWidth, kHeight);
    ASSERT_TRUE(m_rs.BeginRender());
    m_rs.ClearBuffers(kBlue);
    // The graphic context is a singleton, so scissors set by another test would otherwise still
    // clip here.
    CGraphicContext::GetInstance().ResetScissors();

    m_file = new CRecordingFontFile("sans24");
    ASSERT_TRUE(m_file->Load(kSans, 24.0f, 1.0f, false));
    m_font = std::make_unique<CGUIFont>("font13", 0, 0xFFFFFFFF, 0, 1.0f, 24.0f, m_file);
  }

  // The fonts go first, while the device their files draw with still exists; the services that
  // point at m_rs follow, and the device is destroyed last.
  void TearDown() override
  {
    m_font.reset();
    m_other.reset();
    CGraphicContext::GetInstance().ResetScissors();
    m_contextServices.reset();
    m_rs.DestroyRenderSystem();
  }

  // One Begin and End pair for one text, so its quads have been drawn on return. A shadow of 0
  // draws none, and a maxWidth of 0 sets no limit.
  void Draw(float x, float y, const std::wstring& text, std::uint32_t color, std::uint32_t shadow,
            std::uint32_t alignment = 0, float maxWidth = 0)
  {
    m_font->Begin();
    m_font->DrawText(x, y, color, shadow, Styled(text), alignment, maxWidth);
    m_font->End();
  }

  struct Area
  {
    int x;
    int y;
    int width;
    int height;
  };

  std::vector<std::uint32_t> Read(const Area& area)
  {
    return m_rs.ReadBackBuffer(area.x, area.y, area.width, area.height);
  }

  // Columns (absolute x) holding a pixel the predicate accepts.
  template<typename Predicate>
  std::vector<int> Columns(const Area& area, Predicate accept)
  {
    // Pixels come row by row: the pixel (x, y) of the area is at y * width + x.
    const auto pixels = Read(area);
    std::vector<int> columns;
    // Walking x on the outside gives ascending columns without duplicates, so front() is the
    // leftmost match and back() the rightmost. Local column 12 of an area at 90 is reported as
    // 102.
    for (int x = 0; x < area.width; ++x)
      for (int y = 0; y < area.height; ++y)
        if (accept(pixels[static_cast<std::size_t>(y) * area.width + x]))
        {
          columns.push_back(area.x + x);
          break;
        }
    return columns;
  }

  static bool White(std::uint32_t p)
  {
    return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
  }
  // Black over the blue background brings the blue byte under 40 at about 85% coverage or more, so
  // faint shadow edges do not count.
  static bool Dark(std::uint32_t p) { return ((p >> 16) & 0xFF) < 40 && (p & 0xFF) < 40; }
  // Far looser than White: white at 10% coverage already gives a red byte of about 25, above 0x10,
  // so soft glyph edges count as ink.
  static bool Ink(std::uint32_t p) { return (p & 0xFF) < 0xF0 || ((p >> 16) & 0xFF) > 0x10; }

  testsupport::CLogCapture m_log;
  CRenderSystemDX m_rs;
  // Declared after m_rs, so it is destroyed before the render system it refers to.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
  // For looking into the file; m_font is handed it in SetUp and releases it, so it must not be
  // used after m_font.reset().
  CRecordingFontFile* m_file = nullptr;
  std::unique_ptr<CGUIFont> m_font;
  std::unique_ptr<CGUIFont> m_other;
};

TEST_F(FontDrawTest, TextShowsInItsColourWithItsShadow)
{
  Draw(100, 100, L"HHHH", 0xFFFFFFFF, 0xFF000000);
  EXPECT_TRUE(m_rs.ScissorsCanEffectClipping());
  const Area area{90, 90, 120, 50};
  EXPECT_FALSE(Columns(area, White).empty());
  // The text covers most of its shadow. What stays dark is the strip the white strokes leave free,
  // and its last column is the shadow's right edge.
  const auto shadow = Columns(area, Dark);
  ASSERT_FALSE(shadow.empty());
  // The shadow lies one pixel right of the text.
  EXPECT_EQ(Columns(area, White).back() + 1, shadow.back());

  Draw(100, 200, L"HHHH", 0xFFFF0000, 0);
  const auto red = Columns(Area{90, 190, 120, 50}, [](std::uint32_t p) {
    return ((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 60;
  });
  EXPECT_FALSE(red.empty());
}

TEST_F(FontDrawTest, AlignmentAndClippingPlaceTheInk)
{
  const float width = m_font->GetTextWidth(Styled(L"HHHHHHHH"));

  Draw(300, 100, L"HHHHHHHH", 0xFFFFFFFF, 0, 0, 40);
  // The area runs to column 579, well past the limit at 300 + 40, so ink that escaped the clipping
  // would be found.
  const auto clipped = Columns(Area{280, 90, 300, 50}, Ink);
  ASSERT_FALSE(clipped.empty());
  EXPECT_LE(clipped.back(), 340);

  Draw(900, 200, L"HHHHHHHH", 0xFFFFFFFF, 0, TEXT_ALIGN_RIGHT);
  const auto right = Columns(Area{700, 190, 300, 50}, Ink);
  ASSERT_FALSE(right.empty());
  EXPECT_LE(right.back(), 901);
  // Right-aligned text ends at x, so it starts one text width before 900. The slack covers the gap
  // between the pen position and the H's first stroke, and rounding.
  EXPECT_NEAR(900 - width, right.front(), 4);

  Draw(640, 300, L"HHHHHHHH", 0xFFFFFFFF, 0, TEXT_ALIGN_CENTER_X);
  const auto centred = Columns(Area{440, 290, 400, 50}, Ink);
  ASSERT_FALSE(centred.empty());
  EXPECT_NEAR(640, (centred.front() + centred.back()) / 2.0, 3);

  // Truncated text ends in dots inside the width.
  Draw(300, 400, L"HHHHHHHHHHHH", 0xFFFFFFFF, 0, TEXT_ALIGN_TRUNCATED, 100);
  const auto truncated = Columns(Area{280, 390, 300, 50}, Ink);
  ASSERT_FALSE(truncated.empty());
  EXPECT_LE(truncated.back(), 401);
}

TEST_F(FontDrawTest, LongRunsDrawInGroupsOfTwoThousandGlyphs)
{
  using Draw = CRecordingFontFile::Draw;
  // 4500 glyphs at 6 indices and 4 vertices: two groups of 2000 glyphs give 12000 indices each,
  // and the last 500 give 3000. The base vertex moves on by 2000 * 4 = 8000 a group, so the same
  // indices serve all groups.
  const std::vector<Draw> groups{{12000, 0}, {12000, 8000}, {3000, 16000}};
  const StyledText text = Styled(std::wstring(4500, L'.'));
  CGraphicContext& context = CGraphicContext::GetInstance();

  // A cached run (scissors clip), then loose vertices (a rotation keeps the
  // scissors from clipping).
  for (const bool rotated : {false, true})
  {
    TransformMatrix rotation;
    rotation.SetZRotation(rotated ? 0.1f : 0.0f, 0, 0);
    context.AddTransform(rotation);
    m_file->draws.clear();
    m_font->Begin();
    // Confirms that the pass takes the path it is meant for; otherwise both passes could go the
    // same way and still match.
    EXPECT_EQ(!rotated, m_rs.ScissorsCanEffectClipping());
    m_file->QueueText(0, 50, {0xFFFFFFFF}, text, 0, 0, false);
    m_font->End();
    context.RemoveTransform();
    EXPECT_EQ(groups, m_file->draws) << rotated;
  }
}

TEST_F(FontDrawTest, RunsOutsideTheScissorsAreSkipped)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.SetScissors(CRect(0, 0, 200, 200));
  int before[4];
  m_rs.GetDeviceScissor(before[0], before[1], before[2], before[3]);
  m_file->draws.clear();
  // The box spans 500 to 600 in x, wholly outside the 200 x 200 scissors, so not even an empty
  // draw may be made and the device scissor must be left as it was.
  Draw(500, 500, L"HH", 0xFFFFFFFF, 0, 0, 100);
  EXPECT_TRUE(m_file->draws.empty());
  int after[4];
  m_rs.GetDeviceScissor(after[0], after[1], after[2], after[3]);
  EXPECT_EQ(std::vector<int>(before, before + 4), std::vector<int>(after, after + 4));

  // The counterpart inside the scissors shows that the empty list above came from the position of
  // the text.
  Draw(50, 50, L"HH", 0xFFFFFFFF, 0, 0, 100);
  EXPECT_FALSE(m_file->draws.empty());
}

TEST_F(FontDrawTest, GrowingTheGlyphTextureKeepsTheGlyphs)
{
  const Area area{95, 95, 40, 40};
  // Plain, then with a shadow: a shadow and its text drawn together keep
  // their own copy, which must follow the grown texture too.
  const struct
  {
    std::uint32_t shadow;
    // The passes use separate ranges, 0x100 to 0x2FF and 0x300 to 0x4FF. Characters cached by the
    // first pass would not make the texture grow in the second.
    wchar_t from;
  } cases[] = {{0, 0x100}, {0xFF000000, 0x300}};
  for (const auto& c : cases)
  {
    m_rs.ClearBuffers(kBlue);
    Draw(100, 100, L"A", 0xFFFFFFFF, c.shadow);
    const auto first = Read(area);
    const unsigned int height = m_file->GetTextureHeight();

    for (wchar_t ch = c.from; ch < c.from + 0x200; ++ch)
      m_file->GetCharacter(ch);
    // Without growth the comparison of pixels below would prove nothing.
    ASSERT_GT(m_file->GetTextureHeight(), height);
    ASSERT_NE(nullptr, m_file->GetDeviceGlyphTexture());
    EXPECT_EQ(m_file->GetTextureHeight(), m_file->GetDeviceGlyphTexture()->GetHeight());

    m_rs.ClearBuffers(kBlue);
    Draw(100, 100, L"A", 0xFFFFFFFF, c.shadow);
    EXPECT_EQ(first, Read(area)) << c.shadow;
  }
}

TEST_F(FontDrawTest, TheSharedIndexBufferComesBackAfterAFontFileGoes)
{
  auto* other = new CGUIFontTTFDX("serif20");
  ASSERT_TRUE(other->Load(kSerif, 20.0f, 1.0f, false));
  m_other = std::make_unique<CGUIFont>("serif", 0, 0xFFFFFFFF, 0, 1.0f, 20.0f, other);
  Draw(100, 100, L"x", 0xFFFFFFFF, 0);
  EXPECT_TRUE(CGUIFontTTFDX::HasQuadIndexBuffer());
  // Destroying this font releases its file, and the shared index buffer goes with it although
  // m_file is still alive. The next draw through m_file has to build the buffer again.
  m_other.reset();
  EXPECT_FALSE(CGUIFontTTFDX::HasQuadIndexBuffer());
  m_file->draws.clear();
  Draw(100, 100, L"x", 0xFFFFFFFF, 0);
  EXPECT_TRUE(CGUIFontTTFDX::HasQuadIndexBuffer());
  EXPECT_FALSE(m_file->draws.empty());
}

TEST_F(FontDrawTest, AMovedLabelReusesItsBufferWithATranslation)
{
  Draw(100, 100, L"Label", 0xFFFFFFFF, 0);
  ASSERT_EQ(1u, m_file->GetCachedRunBuffers());
  const auto at100 = Columns(Area{90, 90, 200, 50}, Ink);
  ASSERT_FALSE(at100.empty());

  m_rs.ClearBuffers(kBlue);
  Draw(150, 100, L"Label", 0xFFFFFFFF, 0);
  // A move by 50 whole pixels finds the same cached run, so neither the buffers nor the relative
  // cache grow.
  EXPECT_EQ(1u, m_file->GetCachedRunBuffers());
  EXPECT_EQ(1u, m_file->GetRelativeCache().Size());
  const auto at150 = Columns(Area{90, 90, 200, 50}, Ink);
  ASSERT_EQ(at100.size(), at150.size());
  EXPECT_EQ(at100.front() + 50, at150.front());

  // Half a pixel is not a whole-pixel move: the run is built again.
  Draw(150.5f, 100, L"Label", 0xFFFFFFFF, 0);
  EXPECT_EQ(2u, m_file->GetCachedRunBuffers());
}

TEST_F(FontDrawTest, AShadowAndItsTextDrawAtOnceAsTheyDrewApart)
{
  const Area area{90, 90, 260, 50};
  // The second place moves both cached runs.
  for (const float x : {100.0f, 160.0f})
  {
    m_rs.ClearBuffers(kBlue);
    // The reference picture: the shadow drawn by hand, one pixel right and down, with the text
    // over it.
    Draw(x + 1, 101, L"Shadow", 0xFF000000, 0);
    Draw(x, 100, L"Shadow", 0xFFFFFFFF, 0);
    const auto apart = Read(area);
    m_rs.ClearBuffers(kBlue);
    m_file->draws.clear();
    Draw(x, 100, L"Shadow", 0xFFFFFFFF, 0xFF000000);
    EXPECT_EQ(1u, m_file->draws.size()) << x;
    EXPECT_EQ(apart, Read(area)) << x;
  }
  // Still the two runs drawn apart, shadow and text: neither the second place nor the joint draw
  // adds a buffer.
  EXPECT_EQ(2u, m_file->GetCachedRunBuffers());
}

} // namespace
