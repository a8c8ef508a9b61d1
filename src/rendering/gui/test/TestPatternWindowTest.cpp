/*
 * Draws the test patterns into a 64 by 64 target and checks them at two levels. A recording
 * subclass keeps the vertex lists on their way to the real buffer, so large areas such as 1920 by
 * 1080 can be checked by geometry alone. Smaller areas are checked by reading pixels back. The
 * pixel tests call BeginPattern first, because it clears what an earlier pattern left behind.
 */
#include "rendering/gui/TestPatternWindow.h"

#include "compat/render/GLESDevice.h"
#include "gui/lib/Geometry.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{

// Keeps every vertex list handed to the buffer and opens the window state.
class CRecordingPattern : public CGUIWindowTestPatternDX
{
public:
  using CGUIWindowTestPattern::m_black;
  using CGUIWindowTestPattern::m_blinkFrame;
  using CGUIWindowTestPattern::m_bounceDirectionX;
  using CGUIWindowTestPattern::m_bounceDirectionY;
  using CGUIWindowTestPattern::m_bounceX;
  using CGUIWindowTestPattern::m_bounceY;
  using CGUIWindowTestPattern::m_white;

  // Copies the vertices, since the array belongs to the caller, and then passes them on so that
  // the pattern is really drawn.
  void UpdateVertexBuffer(const GuiVertex* vertices, unsigned int count) override
  {
    lists.emplace_back(vertices, vertices + count);
    CGUIWindowTestPatternDX::UpdateVertexBuffer(vertices, count);
  }

  // Holds one inner list per upload, in call order.
  std::vector<std::vector<GuiVertex>> lists;
};

class TestPatternWindowTest : public ::testing::Test
{
protected:
  void SetUp() override { Open(64, 64); }
  void TearDown() override { m_rs.DestroyRenderSystem(); }

  // The sizes go in before the render system starts, and the camera sits at the centre, (32, 32)
  // for the default target, so that drawing coordinates equal pixel coordinates. A failed ASSERT
  // here also keeps the test body from running, since SetUp calls this.
  void Open(int width, int height)
  {
    m_rs.SetBackBufferSize(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    m_rs.SetViewPort(CRect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    m_rs.SetCameraPosition(CPoint(width * 0.5f, height * 0.5f), width, height);
    ASSERT_TRUE(m_rs.BeginRender());
    m_rs.EnableBlending(false);
    ASSERT_NE(nullptr, m_rs.GetGUIShader());
  }

  std::uint32_t Pixel(int x, int y)
  {
    const auto pixels = m_rs.ReadBackBuffer(x, y, 1, 1);
    // The fallback for a failed read is a value that no test here expects, so it cannot pass for a
    // cleared pixel, which is 0.
    return pixels.empty() ? 0xDEADBEEFu : pixels[0];
  }

  testsupport::CLogCapture m_log;
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  CRecordingPattern m_pattern;
};

TEST_F(TestPatternWindowTest, GratingsAndCheckersCoverTheAreaInSteps)
{
  // The arguments are top, left, bottom and right, so this area is 1920 wide and 1080 high.
  m_pattern.DrawVerticalLines(0, 0, 1080, 1920);
  m_pattern.DrawHorizontalLines(0, 0, 1080, 1920);
  m_pattern.DrawCheckers(0, 0, 1080, 1920);
  ASSERT_EQ(3u, m_pattern.lists.size());

  const std::vector<GuiVertex>& vertical = m_pattern.lists[0];
  // Lines stand at columns 0, 2, up to and including 1920. That makes 961 lines of two vertices
  // each.
  ASSERT_EQ(961u * 2, vertical.size());
  for (std::size_t i = 0; i < vertical.size(); i += 2)
  {
    EXPECT_EQ(float(i) + 0.5f, vertical[i].x); // on the centre of pixel column i
    EXPECT_EQ(vertical[i].x, vertical[i + 1].x);
    EXPECT_EQ(0.0f, vertical[i].y);
    EXPECT_EQ(1080.0f, vertical[i + 1].y);
  }
  EXPECT_EQ(0.5f, vertical[0].z);
  EXPECT_EQ(1.0f, vertical[0].r);
  EXPECT_EQ(1.0f, vertical[0].a);

  const std::vector<GuiVertex>& horizontal = m_pattern.lists[1];
  // Rows 0 to 1080 in steps of two, both ends included, make 541 lines.
  ASSERT_EQ(541u * 2, horizontal.size());
  EXPECT_EQ(1080.5f, horizontal.back().y);
  EXPECT_EQ(1920.0f, horizontal.back().x);

  const std::vector<GuiVertex>& checkers = m_pattern.lists[2];
  // One vertex per lit cell, 961 in each of the 1081 rows. Index 961 therefore opens the second
  // row, which starts one pixel further right to give the checker offset.
  ASSERT_EQ(1081u * 961u, checkers.size());
  EXPECT_EQ(0.5f, checkers[0].x);
  EXPECT_EQ(2.5f, checkers[1].x);
  EXPECT_EQ(1.5f, checkers[961].x);
  EXPECT_EQ(1.5f, checkers[961].y);
  EXPECT_EQ(1080.5f, checkers.back().y);

  // An area without rows draws nothing.
  m_pattern.DrawCheckers(10, 0, 5, 1920);
  EXPECT_EQ(3u, m_pattern.lists.size());
}

TEST_F(TestPatternWindowTest, DrawnPatternsLightEveryOtherPixel)
{
  struct Case
  {
    // Called through m_pattern, so the uploads still pass the recording override.
    void (CGUIWindowTestPatternDX::*draw)(int, int, int, int);
    // Tells whether a pixel inside the area has to be white. For the checkers, (10, 11) sums to 21
    // and stays dark.
    bool (*lit)(int x, int y);
    const char* name;
  };
  const Case cases[] = {
      {&CGUIWindowTestPatternDX::DrawVerticalLines, [](int x, int) { return x % 2 == 0; },
       "vertical"},
      {&CGUIWindowTestPatternDX::DrawHorizontalLines, [](int, int y) { return y % 2 == 0; },
       "horizontal"},
      {&CGUIWindowTestPatternDX::DrawCheckers, [](int x, int y) { return (x + y) % 2 == 0; },
       "checkers"},
  };
  for (const Case& c : cases)
  {
    // Clears the target, so pixels lit by the previous case cannot count in this one.
    m_pattern.BeginPattern();
    (m_pattern.*c.draw)(8, 8, 56, 56);
    m_pattern.EndPattern();
    const std::vector<std::uint32_t> pixels = m_rs.ReadBackBuffer(0, 0, 64, 64);
    ASSERT_EQ(64u * 64u, pixels.size());
    // The area starts on an even pixel: lit are its even columns, rows or
    // cells, across the screen centre too (line ends left aside).
    int wrong = 0;
    // Stays two pixels inside the area of 8 to 56 and counts the mismatches, so a broken pattern
    // gives one failure instead of hundreds.
    for (int y = 10; y < 54; ++y)
      for (int x = 10; x < 54; ++x)
        wrong += pixels[y * 64 + x] != (c.lit(x, y) ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(0, wrong) << c.name;
    // Outside the area nothing is drawn.
    EXPECT_EQ(0u, pixels[2 * 64 + 2]) << c.name;
    EXPECT_EQ(0u, pixels[62 * 64 + 62]) << c.name;
  }
  // Whatever topology a pattern draws with, the shader has to be left on triangle strips after
  // EndPattern.
  EXPECT_EQ(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, m_rs.GetGUIShader()->GetTopology());
}

TEST_F(TestPatternWindowTest, TheSquareBouncesAtTheAreaEdges)
{
  m_pattern.m_bounceX = 0;
  m_pattern.m_bounceY = 0;
  std::vector<int> turnsX;
  int previous = m_pattern.m_bounceDirectionX;
  // At one pixel per frame the square takes 1820 frames to the right edge and as many back, 3640
  // in all, so 4000 frames show both turns.
  for (int frame = 0; frame < 4000; ++frame)
  {
    m_pattern.DrawBouncingRectangle(0, 0, 1080, 1920);
    // Notes the position at which the direction flipped. The right turn comes at 1920 - 100 =
    // 1820, where the right side of the square meets the edge.
    if (m_pattern.m_bounceDirectionX != previous)
      turnsX.push_back(m_pattern.m_bounceX);
    previous = m_pattern.m_bounceDirectionX;
    // The vertical range is checked on every frame: the whole square, 100 pixels high, has to stay
    // within the area.
    ASSERT_GE(m_pattern.m_bounceY, 0);
    ASSERT_LE(m_pattern.m_bounceY + 100, 1080);
  }
  ASSERT_GE(turnsX.size(), 2u);
  EXPECT_EQ(1820, turnsX[0]);
  EXPECT_EQ(0, turnsX[1]);

  // The square is drawn where it now is, 100 pixels wide.
  m_pattern.BeginPattern();
  // The call moves the square before drawing it: 9 with direction -1 becomes 8, so pixel (8, 8) is
  // lit and (7, 7) is not.
  m_pattern.m_bounceX = 9;
  m_pattern.m_bounceY = 9;
  m_pattern.m_bounceDirectionX = -1;
  m_pattern.m_bounceDirectionY = -1;
  // Half of 255 is 127.5, which is read back as 0x7F in each colour channel.
  m_pattern.m_white = 0.5f;
  m_pattern.DrawBouncingRectangle(0, 0, 200, 200);
  EXPECT_EQ(8, m_pattern.m_bounceX);
  EXPECT_EQ(0xFF7F7F7Fu, Pixel(8, 8));
  // The square reaches from 8 to 108, past the 64 pixel target, so the target's last pixel is
  // covered too.
  EXPECT_EQ(0xFF7F7F7Fu, Pixel(63, 63));
  EXPECT_EQ(0u, Pixel(7, 7));
}

TEST_F(TestPatternWindowTest, ContrastChartBlinksItsCirclesEveryFiftyFrames)
{
  // The counter is advanced first and then decides. Up to 49 the circles show in a shade near
  // their square's, 12 on black or 242 on white. From 50 on they take the square's own colour and
  // vanish, and 99 wraps to 0, where they show again.
  const struct
  {
    int counter; // before the frame
    int after;
    std::uint32_t inBlack, inWhite;
  } cases[] = {
      {0, 1, 0xFF0C0C0C, 0xFFF2F2F2},
      {48, 49, 0xFF0C0C0C, 0xFFF2F2F2},
      {49, 50, 0xFF000000, 0xFFFFFFFF},
      {99, 0, 0xFF0C0C0C, 0xFFF2F2F2},
  };
  for (const auto& c : cases)
  {
    m_pattern.m_blinkFrame = c.counter;
    m_pattern.BeginPattern();
    m_pattern.DrawContrastBrightnessPattern(0, 0, 64, 64);
    EXPECT_EQ(c.after, m_pattern.m_blinkFrame);
    // Quadrants: top-left and bottom-right as cleared, the others white.
    EXPECT_EQ(0u, Pixel(6, 28));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(58, 28));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(6, 36));
    EXPECT_EQ(0u, Pixel(36, 58));
    // Squares and the circles inside them.
    EXPECT_EQ(0xFF000000u, Pixel(42, 10));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(10, 10));
    EXPECT_EQ(c.inBlack, Pixel(48, 16)) << c.counter;
    EXPECT_EQ(c.inWhite, Pixel(16, 16)) << c.counter;
    EXPECT_EQ(c.inBlack, Pixel(16, 48)) << c.counter;
    EXPECT_EQ(c.inWhite, Pixel(48, 48)) << c.counter;
  }
  // The white line along the top-left quadrant's top edge (y = 3.2).
  const std::vector<std::uint32_t> column = m_rs.ReadBackBuffer(10, 0, 1, 8);
  // Looks for a white pixel anywhere in the eight rows, so the test does not depend on which row
  // the line is rasterized to.
  EXPECT_NE(column.end(), std::find(column.begin(), column.end(), 0xFFFFFFFFu));
}

TEST_F(TestPatternWindowTest, CirclesAreFansOfTheWholeTurn)
{
  m_pattern.BeginPattern();
  m_pattern.DrawCircle(32, 32, 10);
  ASSERT_EQ(1u, m_pattern.lists.size());
  const std::vector<GuiVertex>& fan = m_pattern.lists[0];
  // 1084 is 1 + 3 * 361, which fits a centre followed by three vertices for each step from 0 to
  // 360 degrees.
  ASSERT_EQ(1084u, fan.size());
  EXPECT_EQ(32.0f, fan[0].x);
  EXPECT_EQ(32.0f, fan[1].x); // the previous rim point of step 0 is the centre
  EXPECT_NEAR(32.0f, fan[2].x, 1e-4);
  // The first rim point lies straight below the centre, at y = 32 + 10, so the turn starts on the
  // y axis and not on the x axis.
  EXPECT_NEAR(42.0f, fan[2].y, 1e-4);
  EXPECT_EQ(fan.front().x, fan.back().x);
  EXPECT_EQ(fan.front().y, fan.back().y);

  EXPECT_EQ(0xFFFFFFFFu, Pixel(32, 32));
  // Seven pixels from the centre is inside the radius of 10, and twelve is outside. Point (42, 42)
  // is the corner of the bounding box, about 14 away, so a drawn square would fail there.
  EXPECT_EQ(0xFFFFFFFFu, Pixel(39, 32));
  EXPECT_EQ(0xFFFFFFFFu, Pixel(32, 25));
  EXPECT_EQ(0u, Pixel(32, 20));
  EXPECT_EQ(0u, Pixel(42, 42));
}

TEST_F(TestPatternWindowTest, BeginClearsTheWholeTargetToTransparent)
{
  ASSERT_TRUE(m_rs.ClearBuffers(0xFF00FF00));
  // The scissor rectangle covers only 8 by 8 pixels. The clear has to ignore it, or (60, 60) would
  // still be green.
  m_rs.SetScissors(CRect(0, 0, 8, 8));
  m_pattern.BeginPattern();
  m_rs.ResetScissors();
  EXPECT_EQ(0u, Pixel(4, 4));
  EXPECT_EQ(0u, Pixel(60, 60));
  // The clear colour of the render system is its own again.
  ASSERT_TRUE(m_rs.ClearBuffers(0xFF0000FF));
  EXPECT_EQ(0xFF0000FFu, Pixel(60, 60));
}

} // namespace
