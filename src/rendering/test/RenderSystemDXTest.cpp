/*
 * Drives CRenderSystemDX from device creation to destruction and checks it mainly by reading back
 * buffer pixels, along with its log text, return values and getters. Tests on the fixture start
 * with a 1280x720 windowed device, and a frame runs BeginRender, clear or draw, EndRender,
 * PresentRender. The stereo mode reaches the render system through GraphicContextLink, so a test
 * sets FakeContext::Mode() first and then has the buffers rebuilt, mostly with ResetRenderSystem.
 * Device trouble is staged with InjectStatus, whose effect shows at the next BeginRender. The fake
 * mode, the mode requests and the window messages are static data shared between tests, and SetUp
 * clears them.
 */
#include "rendering/RenderSystemDX.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "compat/window/Window.h"
#include "gui/lib/GraphicContextLink.h"
#include "rendering/D3DResource.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/Xvfb.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Colours are packed as 0xAARRGGBB, the layout that Fill takes apart and that Pixel is compared
// with. All four are opaque, so none of them equals the 0 that Pixel gives for an empty read.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kBlack = 0xFF000000;

// The graphic context as the render system sees it through the link.
struct FakeContext
{
  // Returned by reference so that a test can assign to it. The static outlives the test, which is
  // why Install sets it back to 0.
  static int& Mode()
  {
    static int mode = 0;
    return mode;
  }
  static std::vector<int>& Requests()
  {
    static std::vector<int> requests;
    return requests;
  }
  // The lambdas capture nothing and look up the statics when called, so a mode assigned after
  // Install is what the render system gets at its next query. A requested mode is only recorded;
  // Mode() stays as the test left it.
  static void Install(testsupport::CScopedServices<GraphicContextLink>& scope)
  {
    Mode() = 0;
    Requests().clear();
    scope.Update([](GraphicContextLink& link) {
      link.getStereoMode = [] { return Mode(); };
      link.setNextStereoMode = [](int mode) { Requests().push_back(mode); };
    });
  }
};

// Filled by the notifyAllWindows hook that SetUp installs, in the order the messages are sent.
std::vector<int>& Notifications()
{
  static std::vector<int> messages;
  return messages;
}

// Records what the render system tells its registered resources.
class CRecordingResource : public ID3DResource
{
public:
  // Each callback appends its own word, so comparing one string checks which callbacks came, how
  // often and in what order.
  void OnDestroyDevice() override { calls += "destroy;"; }
  void OnCreateDevice() override { calls += "create;"; }
  void OnLostDevice() override { calls += "lost;"; }
  void OnResetDevice() override { calls += "reset;"; }
  std::string calls;
};

// Fills the current viewport with one colour, the way any draw would, so
// that viewport, blend and write-mask state show in the pixels.
class CFiller
{
public:
  // Needs a current GL context, so it can only be built once InitRenderSystem has succeeded. As a
  // local of the test body it is also destroyed before TearDown takes the device away.
  CFiller()
  {
    // Builds one oversized triangle from the vertex number alone, without a vertex buffer: 0 gives
    // (-1,-1), 1 gives (3,-1) and 2 gives (-1,3). That covers the whole clip square, so the area
    // filled is exactly what viewport and scissor let through.
    const char* vs =
        "#version 300 es\n"
        "void main() {\n"
        "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
        "  gl_Position = vec4(p, 0.0, 1.0);\n"
        "}\n";
    const char* fs = "#version 300 es\n"
                     "precision mediump float;\n"
                     "uniform vec4 colour;\n"
                     "out vec4 result;\n"
                     "void main() { result = colour; }\n";
    m_program = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}})
    {
      GLuint shader = glCreateShader(type);
      glShaderSource(shader, 1, &text, nullptr);
      glCompileShader(shader);
      glAttachShader(m_program, shader);
      // Deleting an attached shader only marks it; GL frees it when the program goes, so the
      // destructor has no shaders to look after.
      glDeleteShader(shader);
    }
    glLinkProgram(m_program);
    glGenVertexArrays(1, &m_vao);
  }
  ~CFiller()
  {
    glDeleteProgram(m_program);
    glDeleteVertexArrays(1, &m_vao);
  }
  // Leaves viewport, scissor, blending and write mask alone, because those are what the tests
  // measure. Colour is passed on without multiplying by alpha: 0x80FF0000 becomes (1, 0, 0,
  // 0.502).
  void Fill(std::uint32_t argb)
  {
    // The render system's own program is put back after the draw, so a fill between its calls does
    // not change which shader is bound.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(m_program);
    glUniform4f(glGetUniformLocation(m_program, "colour"), ((argb >> 16) & 0xFF) / 255.0f,
                ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f);
    glBindVertexArray(m_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(static_cast<GLuint>(program));
  }

private:
  GLuint m_program = 0;
  GLuint m_vao = 0;
};

// Member order matters, since members are destroyed in reverse. The service scopes and the log
// come before m_rs and so outlive it, while m_wiredRenderSystem is built from m_rs and has to
// follow it.
class RenderSystemDXTest : public ::testing::Test
{
protected:
  // The fakes and the log level have to be in place before InitRenderSystem, because device
  // creation already writes messages that tests look for.
  void SetUp() override
  {
    FakeContext::Install(m_link);
    Notifications().clear();
    m_services.Update([](RenderSystemServices& services) {
      services.notifyAllWindows = [](int message) { Notifications().push_back(message); };
    });
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    m_rs.SetBackBufferSize(1280, 720);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    ASSERT_TRUE(m_rs.Created());
    // The graphic context sets viewport and camera for each resolution.
    m_rs.SetViewPort(CRect(0, 0, 1280, 720));
    m_rs.SetCameraPosition(CPoint(640, 360), 1280, 720);
  }
  // Runs even if an assertion in SetUp or the test failed, and also after a test that has
  // destroyed the render system itself, so DestroyRenderSystem has to bear a second call.
  void TearDown() override { m_rs.DestroyRenderSystem(); }

  // An empty read, such as one from a right eye target that does not exist, becomes 0. As its
  // alpha is 0 too, it cannot pass for kBlack, which is 0xFF000000.
  std::uint32_t Pixel(int x, int y, bool rightEye = false)
  {
    const auto pixels = m_rs.ReadBackBuffer(x, y, 1, 1, rightEye);
    return pixels.empty() ? 0u : pixels[0];
  }

  testsupport::CScopedServices<RenderSystemServices> m_services;
  testsupport::CScopedServices<GraphicContextLink> m_link;
  testsupport::CLogCapture m_log;
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
};

TEST_F(RenderSystemDXTest, CreatesTheDeviceWithItsCapabilities)
{
  CGLESDevice* device = m_rs.GetD3DDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(device, m_rs.GetD3DContext());
  EXPECT_EQ(device, m_rs.GetImmediateContext());
  EXPECT_FALSE(m_rs.GetRenderRenderer().empty());
  // Only the opening of the feature level part is matched, since the level itself depends on the
  // machine. The S3TC checks below likewise compare with what the device reports instead of a
  // fixed answer.
  EXPECT_NE(std::string::npos, m_rs.GetRenderVersionString().find("(FL "));
  EXPECT_LE(m_rs.GetMaxTextureSize(), 8192);
  EXPECT_GE(m_rs.GetMaxTextureSize(), 2048);
  EXPECT_TRUE(m_rs.GetRenderCaps() & RENDER_CAPS_NPOT);
  EXPECT_EQ(device->HasS3TC(), m_rs.SupportsDXT());
  EXPECT_EQ(device->HasS3TC(), m_rs.SupportsNPOT(true));
  EXPECT_TRUE(m_log.Has("CRenderSystemDX::InitRenderSystem - Initializing D3D11 Factory..."));
  EXPECT_TRUE(m_log.Has("CRenderSystemDX::CreateDevice - RENDER_CAPS_NPOT"));
  EXPECT_TRUE(m_log.Has("CRenderSystemDX::CreateWindowSizeDependentResources - (Re)Create window "
                        "size (1280x720) dependent resources."));
  EXPECT_TRUE(m_rs.IsFormatSupported(DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_FORMAT_SUPPORT_TEXTURE2D));
  EXPECT_FALSE(m_rs.IsFormatSupported(DXGI_FORMAT_UNKNOWN, D3D11_FORMAT_SUPPORT_TEXTURE2D));
  EXPECT_EQ(CRect(0, 0, 1280, 720), m_rs.GetBackBufferRect());
  EXPECT_TRUE(m_rs.BlendingEnabled());
  EXPECT_FALSE(m_rs.ScissorsEnabled());

  // The caps mask of the advanced settings takes bits away.
  unsigned int& mask = CAdvancedSettings::GetInstance().restrictCapsMask;
  // The mask has to be set before InitRenderSystem, as the capabilities are worked out while the
  // device is made. A bit set in the mask is a bit removed from GetRenderCaps.
  mask = RENDER_CAPS_NPOT;
  CRenderSystemDX restricted;
  testsupport::CScopedD3DRenderSystem wired(restricted);
  restricted.SetBackBufferSize(64, 64);
  const bool made = restricted.InitRenderSystem();
  // Cleared before the result is asserted: the settings object is shared, and a failed ASSERT_TRUE
  // leaves the test at once, which would carry the mask into later tests.
  mask = 0;
  ASSERT_TRUE(made);
  EXPECT_FALSE(restricted.GetRenderCaps() & RENDER_CAPS_NPOT);
  restricted.DestroyRenderSystem();
  // A second device has lived on this thread, so the fixture's device is made current again before
  // TearDown works on it.
  ASSERT_TRUE(m_rs.GetD3DDevice()->MakeCurrent());
}

// Uses plain TEST because the fixture would create a device. Without one, calls report failure and
// GetViewPort leaves its argument as it was, so a caller must not count on the rectangle being
// filled in.
TEST(RenderSystemDXLifecycleTest, ResetBeforeInitFailsAndNothingRunsWithoutADevice)
{
  CRenderSystemDX rs;
  testsupport::CScopedD3DRenderSystem wired(rs);
  EXPECT_FALSE(rs.ResetRenderSystem(1280, 720, false, 60.0f));
  EXPECT_FALSE(rs.BeginRender());
  EXPECT_FALSE(rs.EndRender());
  EXPECT_FALSE(rs.PresentRender({}));
  EXPECT_FALSE(rs.ClearBuffers(kRed));
  EXPECT_FALSE(rs.IsFormatSupported(DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_FORMAT_SUPPORT_TEXTURE2D));
  CRect untouched(1, 2, 3, 4);
  rs.GetViewPort(untouched);
  EXPECT_EQ(CRect(1, 2, 3, 4), untouched);
  EXPECT_EQ(CRect(), rs.ClipRectToScissorRect(CRect(0, 0, 10, 10)));
  bool ran = false;
  // Accepts both a refused call and one that was run. It fails only if success is reported for a
  // function that never ran; && evaluates left to right, so ran is read after the call.
  EXPECT_FALSE(rs.RunOnRenderThread([&] { ran = true; }) && !ran);
  // Stereo mode is stored even without a device.
  rs.SetStereoMode(RenderStereoModeSplitVertical, RenderStereoViewLeft);
  EXPECT_EQ(RenderStereoModeSplitVertical, rs.GetStereoMode());
  EXPECT_EQ(RenderStereoViewLeft, rs.GetStereoView());
  EXPECT_TRUE(rs.DestroyRenderSystem());
}

TEST_F(RenderSystemDXTest, ClearsTheWholeTargetOrOnlyTheScissoredArea)
{
  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kRed));
  EXPECT_EQ(kRed, Pixel(0, 0));
  EXPECT_EQ(kRed, Pixel(1279, 719));

  // Edges round to the nearest pixel, halves upwards.
  m_rs.SetScissors(CRect(10.5f, 20.25f, 100.5f, 60.0f));
  // With halves going up, 10.5 becomes 11, 20.25 becomes 20 and 100.5 becomes 101. Right and
  // bottom are exclusive, so the cleared pixels are x 11 to 100 and y 20 to 59.
  int l, t, r, b;
  m_rs.GetDeviceScissor(l, t, r, b);
  EXPECT_EQ(11, l);
  EXPECT_EQ(20, t);
  EXPECT_EQ(101, r);
  EXPECT_EQ(60, b);
  ASSERT_TRUE(m_rs.ClearBuffers(kGreen));
  // Two opposite corners and a point inside must be green. Of the red points, four lie one pixel
  // beyond the left, right, top and bottom edges, so an edge off by one in either direction is
  // caught.
  struct
  {
    int x, y;
    std::uint32_t colour;
  } expected[] = {
      {11, 20, kGreen}, {100, 59, kGreen}, {50, 40, kGreen}, {10, 20, kRed},
      {101, 20, kRed},  {11, 19, kRed},    {11, 60, kRed},   {640, 360, kRed},
  };
  for (const auto& e : expected)
    EXPECT_EQ(e.colour, Pixel(e.x, e.y)) << e.x << "," << e.y;
  // A scissored clear leaves blending as it was.
  EXPECT_TRUE(m_rs.BlendingEnabled());

  // A scissor covering the whole buffer clears everything.
  m_rs.SetScissors(CRect(0, 0, 1280, 720));
  ASSERT_TRUE(m_rs.ClearBuffers(kBlue));
  EXPECT_EQ(kBlue, Pixel(0, 0));
  m_rs.ResetScissors();
  EXPECT_FALSE(m_rs.ScissorsEnabled());
  ASSERT_TRUE(m_rs.ClearBuffers(kBlack));
  EXPECT_EQ(kBlack, Pixel(11, 20));
  EXPECT_EQ(kBlack, Pixel(1279, 0));
  EXPECT_TRUE(m_rs.EndRender());
  EXPECT_TRUE(m_rs.PresentRender({}));
}

TEST_F(RenderSystemDXTest, ScissorEdgesRoundHalvesUpwards)
{
  // Negative values tell the rounding rule apart from rounding away from zero: -0.5 gives 0 and
  // -1.5 gives -1, as floor(value + 0.5) does, where the other rule would give -1 and -2. The -1
  // also shows that edges are reported without being clamped to the buffer.
  const struct
  {
    float value;
    int edge;
  } cases[] = {{10.5f, 11}, {10.25f, 10}, {10.75f, 11}, {11.5f, 12},
               {0.0f, 0},   {-0.5f, 0},   {-1.5f, -1},  {719.5f, 720}};
  for (const auto& c : cases)
  {
    m_rs.SetScissors(CRect(c.value, c.value, 800, 800));
    int l, t, r, b;
    m_rs.GetDeviceScissor(l, t, r, b);
    EXPECT_EQ(c.edge, l) << c.value;
    EXPECT_EQ(c.edge, t) << c.value;
  }
}

TEST_F(RenderSystemDXTest, ViewportIsGivenFromTheTopLeft)
{
  CFiller filler;
  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kBlack));
  m_rs.SetViewPort(CRect(100, 50, 300, 150));
  CRect viewPort;
  m_rs.GetViewPort(viewPort);
  EXPECT_EQ(CRect(100, 50, 300, 150), viewPort);
  // With blending off the fill replaces the pixels, so they can be compared exactly.
  m_rs.EnableBlending(false);
  filler.Fill(kGreen);
  // Right and bottom are exclusive, so 299 and 149 are the last column and row filled. If y were
  // handed to GL unturned, the fill would land on rows 570 to 669 from the top, which is why row
  // 620 is probed as well.
  EXPECT_EQ(kGreen, Pixel(100, 50));
  EXPECT_EQ(kGreen, Pixel(299, 149));
  EXPECT_EQ(kBlack, Pixel(99, 50));
  EXPECT_EQ(kBlack, Pixel(100, 49));
  EXPECT_EQ(kBlack, Pixel(300, 149));
  EXPECT_EQ(kBlack, Pixel(299, 150));
  // GL's bottom-left origin must not leak through: the bottom rows stay.
  EXPECT_EQ(kBlack, Pixel(150, 620));

  // The stored viewport comes back after a foreign one.
  glViewport(0, 0, 10, 10);
  m_rs.RestoreViewPort();
  // The foreign viewport covers the bottom left 10x10 pixels, rows 710 to 719 from the top. Had it
  // stayed in force, this fill would have turned (5,715) red and left (200,100) green.
  filler.Fill(kRed);
  EXPECT_EQ(kRed, Pixel(200, 100));
  EXPECT_EQ(kBlack, Pixel(5, 715));
}

TEST_F(RenderSystemDXTest, BlendingUsesSeparateAlphaFactors)
{
  CFiller filler;
  ASSERT_TRUE(m_rs.BeginRender());
  // Destination: blue at alpha 0.5.
  ASSERT_TRUE(m_rs.ClearBuffers(0x800000FF));
  m_rs.EnableBlending(true);
  EXPECT_TRUE(m_rs.BlendingEnabled());
  filler.Fill(0x80FF0000); // red at alpha 0.5
  // 0x80 is 128/255, about 0.502. Red comes to 255 * 0.502 = 128, blue to 255 * 0.498 = 127, and
  // alpha to 128 + 128 * 0.498 = 192. Using the source alpha factor for alpha as well would give
  // about 128 there.
  const std::uint32_t blended = Pixel(10, 10);
  // Allows a difference of 2 for rounding in the blend unit. The 2 is added on either side instead
  // of subtracted, because the values are unsigned and a small one would wrap.
  auto near = [](unsigned int value, unsigned int want) {
    return value + 2 >= want && value <= want + 2;
  };
  // rgb: src * a + dst * (1 - a); alpha: src * 1 + dst * (1 - a).
  EXPECT_TRUE(near((blended >> 16) & 0xFF, 128)) << std::hex << blended;
  EXPECT_TRUE(near(blended & 0xFF, 127)) << std::hex << blended;
  EXPECT_TRUE(near(blended >> 24, 192)) << std::hex << blended;

  m_rs.EnableBlending(false);
  EXPECT_FALSE(m_rs.BlendingEnabled());
  filler.Fill(0x80FF0000);
  EXPECT_EQ(0x80FF0000u, Pixel(10, 10));

  // The state block puts back what the flags say after foreign GL state.
  glEnable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  m_rs.SetScissors(CRect(0, 0, 20, 20));
  glDisable(GL_SCISSOR_TEST);
  // At this point GL contradicts the flags both ways: blending is on though it was switched off
  // through the render system, and the scissor test is off though SetScissors asked for it. Both
  // have to be corrected from the stored flags.
  m_rs.ApplyStateBlock();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(RenderSystemDXTest, AnaglyphModesMaskTheColourChannels)
{
  CFiller filler;
  // Mask bit 1 is red, 2 is green and 4 is blue. The two eyes of a mode share out the channels
  // without overlap, so left and right add up to 7, as in 1 + 6.
  const struct
  {
    RenderStereoMode mode;
    unsigned int left, right;
  } cases[] = {
      {RenderStereoModeAnaglyphCyanRed, 1, 6},
      {RenderStereoModeAnaglyphGreenMagenta, 2, 5},
      {RenderStereoModeAnaglyphYellowBlue, 3, 4},
  };
  ASSERT_TRUE(m_rs.BeginRender());
  for (const auto& c : cases)
  {
    m_rs.SetStereoMode(c.mode, RenderStereoViewLeft);
    EXPECT_EQ(c.left, m_rs.BlendWriteMask());
    // A left-eye clear clears all channels.
    ASSERT_TRUE(m_rs.ClearBuffers(kBlack));
    // From the second mode on, the target is still white from the round before. Black here
    // therefore shows that the clear was not limited by the write mask set for the left eye.
    EXPECT_EQ(kBlack, Pixel(5, 5));
    m_rs.EnableBlending(false);
    filler.Fill(0xFFFFFFFF);
    // A white fill leaves just the channels the mask lets through: mask 3 gives 0xFFFFFF00. Alpha
    // is FF either way, since the clear and the fill both bring FF.
    const std::uint32_t expectLeft = 0xFF000000 | ((c.left & 1) ? 0xFF0000u : 0u) |
                                     ((c.left & 2) ? 0xFF00u : 0u) | ((c.left & 4) ? 0xFFu : 0u);
    EXPECT_EQ(expectLeft, Pixel(5, 5)) << c.mode;

    m_rs.SetStereoMode(c.mode, RenderStereoViewRight);
    EXPECT_EQ(c.right, m_rs.BlendWriteMask());
    // The right eye has no target of its own: its clear does nothing.
    EXPECT_TRUE(m_rs.ClearBuffers(kBlack));
    EXPECT_EQ(expectLeft, Pixel(5, 5));
    filler.Fill(0xFFFFFFFF);
    // The right eye's fill adds the missing channels and must leave the left eye's alone, so
    // 0xFFFF0000 with mask 6 ends as white.
    EXPECT_EQ(0xFFFFFFFFu, Pixel(5, 5)) << c.mode;
  }
  m_rs.SetStereoMode(RenderStereoModeOff, RenderStereoViewOff);
  EXPECT_EQ(15u, m_rs.BlendWriteMask());
  // Blending was last switched off inside the loop, so changing the stereo mode must not switch it
  // on again.
  EXPECT_FALSE(m_rs.BlendingEnabled());
}

TEST_F(RenderSystemDXTest, SupportsEveryStereoModeButHardwareStereo)
{
  // Valid modes run from 0 to 9. The loop goes past both ends, so -1, 10 and 11 have to be refused
  // as well.
  for (int mode = -1; mode <= 11; ++mode)
  {
    const bool expected = mode >= 0 && mode <= 9 && mode != RenderStereoModeHardwareBased;
    EXPECT_EQ(expected, m_rs.SupportsStereo(static_cast<RenderStereoMode>(mode))) << mode;
  }
}

TEST_F(RenderSystemDXTest, InterleavedModesDrawTheRightEyeIntoItsOwnTarget)
{
  for (RenderStereoMode mode : {RenderStereoModeRowInterleaved, RenderStereoModeCheckerboard})
  {
    // Has to come before the reset, because the right eye's target is made with the other size
    // dependent resources and only if the context reports an interleaved mode.
    FakeContext::Mode() = mode;
    ASSERT_TRUE(m_rs.ResetRenderSystem(1280, 720, false, 60.0f));
    ASSERT_NE(0u, m_rs.GetRightEyeRenderTarget()) << m_log.Text();
    ASSERT_NE(0u, m_rs.GetRightEyeShaderResource());

    ASSERT_TRUE(m_rs.BeginRender());
    m_rs.SetStereoMode(mode, RenderStereoViewLeft);
    ASSERT_TRUE(m_rs.ClearBuffers(kRed));
    m_rs.SetStereoMode(mode, RenderStereoViewRight);
    ASSERT_TRUE(m_rs.ClearBuffers(kGreen));
    // Read after both clears: if the eyes shared one target, the later green would have replaced
    // the red.
    EXPECT_EQ(kRed, Pixel(7, 7));
    EXPECT_EQ(kGreen, Pixel(7, 7, true));
    // Scissors apply to the right eye's target too.
    m_rs.SetScissors(CRect(0, 0, 4, 4));
    ASSERT_TRUE(m_rs.ClearBuffers(kBlue));
    m_rs.ResetScissors();
    // The 4x4 scissor ends before pixel 4, so (3,3) turns blue and (4,4) stays green. The left eye
    // is still red at (3,3), so the clear went to the right eye only.
    EXPECT_EQ(kBlue, Pixel(3, 3, true));
    EXPECT_EQ(kGreen, Pixel(4, 4, true));
    EXPECT_EQ(kRed, Pixel(3, 3));
    m_rs.SetStereoMode(mode, RenderStereoViewOff);
    EXPECT_TRUE(m_rs.EndRender());
    EXPECT_TRUE(m_rs.PresentRender({}));
  }

  // Leaving the interleaved modes frees the right eye.
  FakeContext::Mode() = RenderStereoModeOff;
  m_rs.SetStereoMode(RenderStereoModeOff, RenderStereoViewOff);
  // Frees the right eye's target without a reset, as the mode is no longer an interleaved one. A
  // right eye read then returns no pixels at all.
  m_rs.CheckInterlasedStereoView();
  EXPECT_EQ(0u, m_rs.GetRightEyeRenderTarget());
  EXPECT_TRUE(m_rs.ReadBackBuffer(0, 0, 1, 1, true).empty());
}

TEST_F(RenderSystemDXTest, HardwareStereoFallsBackToMonoAndAsksForSplitHorizontal)
{
  FakeContext::Mode() = RenderStereoModeHardwareBased;
  ASSERT_TRUE(m_rs.CreateWindowSizeDependentResources());
  EXPECT_TRUE(m_log.Has("CRenderSystemDX::CreateWindowSizeDependentResources - Destroying "
                        "swapchain in order to switch to stereoscopic 3D."));
  EXPECT_TRUE(m_log.Has("CRenderSystemDX::CreateWindowSizeDependentResources - Creating stereo "
                        "swap chain failed with error: "));
  EXPECT_TRUE(m_log.Has("CRenderSystemDX::CreateWindowSizeDependentResources - Fallback to "
                        "monoscopic mode."));
  // Exactly one request is expected. The fake does not act on it and still reports hardware
  // stereo, so the frame below has to work in mono before the context has followed.
  ASSERT_EQ(1u, FakeContext::Requests().size());
  EXPECT_EQ(RenderStereoModeSplitHorizontal, FakeContext::Requests()[0]);
  ASSERT_TRUE(m_rs.BeginRender());
  EXPECT_TRUE(m_rs.ClearBuffers(kGreen));
  EXPECT_EQ(kGreen, Pixel(0, 0));
}

TEST_F(RenderSystemDXTest, FollowsResolutionChangesAndFullScreenSwitches)
{
  ASSERT_TRUE(m_rs.ResetRenderSystem(1920, 1080, false, 60.0f));
  EXPECT_EQ(1920u, m_rs.GetD3DDevice()->BackBufferWidth());
  EXPECT_EQ(1080u, m_rs.GetD3DDevice()->BackBufferHeight());
  CRect viewPort;
  // No SetViewPort call comes before this: the reset itself puts the viewport over the whole new
  // buffer.
  m_rs.GetViewPort(viewPort);
  EXPECT_EQ(CRect(0, 0, 1920, 1080), viewPort);
  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kBlue));
  EXPECT_EQ(kBlue, Pixel(1919, 1079));
  EXPECT_TRUE(m_rs.EndRender());
  EXPECT_TRUE(m_rs.PresentRender({}));
  EXPECT_EQ(1u, m_rs.GetMaximumFrameLatency());

  // Windowed presentation keeps the swap chain windowed.
  int output = -1;
  // Full screen is asked for here, but SetWindowedDX(true) from SetUp still holds and wins, so the
  // frame latency also stays at 1 instead of the 2 of exclusive full screen.
  ASSERT_TRUE(m_rs.ResetRenderSystem(1920, 1080, true, 0.0f));
  EXPECT_FALSE(m_rs.GetD3DDevice()->GetFullscreenState(output));
  EXPECT_EQ(1u, m_rs.GetMaximumFrameLatency());

  // The requested rate is cut to whole hertz, so 59.94 asks for 59/1, while the stored refresh
  // rate stays 59.94. A rate of 0 asks for 0/0. Hardware stereo overrides the rate passed in: 60
  // becomes 24000/1001, about 23.976, and that is stored too.
  struct
  {
    float refresh;
    int stereo;
    unsigned int numerator, denominator;
    float storedRefresh;
  } cases[] = {
      {0.0f, RenderStereoModeOff, 0, 0, 0.0f},
      {50.0f, RenderStereoModeOff, 50, 1, 50.0f},
      {59.94f, RenderStereoModeOff, 59, 1, 59.94f},
      {60.0f, RenderStereoModeHardwareBased, 24000, 1001, 24000.0f / 1001.0f},
  };
  // From here on a full screen reset takes the swap chain itself to full screen. The flag has to
  // change before the reset that is meant to use it.
  m_rs.SetWindowedDX(false);
  for (const auto& c : cases)
  {
    FakeContext::Mode() = c.stereo;
    ASSERT_TRUE(m_rs.ResetRenderSystem(1920, 1080, true, c.refresh));
    EXPECT_TRUE(m_rs.GetD3DDevice()->GetFullscreenState(output));
    EXPECT_EQ(0, output);
    const DXGI_MODE_DESC& asked = m_rs.GetRequestedOutputMode();
    EXPECT_EQ(1920u, asked.Width);
    EXPECT_EQ(c.numerator, asked.RefreshNumerator) << c.refresh;
    EXPECT_EQ(c.denominator, asked.RefreshDenominator) << c.refresh;
    EXPECT_FALSE(asked.Interlaced);
    EXPECT_FLOAT_EQ(c.storedRefresh, m_rs.GetRefreshRate());
    EXPECT_EQ(2u, m_rs.GetMaximumFrameLatency());
  }
  // The output switched to the 50 Hz and 23.976 Hz modes and logged it.
  EXPECT_TRUE(
      m_log.Has("CRenderSystemDX::SetFullScreenInternal - Switching mode to 1920x1080@50.000."));
  EXPECT_TRUE(
      m_log.Has("CRenderSystemDX::SetFullScreenInternal - Switching mode to 1920x1080@23.976."));
  EXPECT_EQ(24000u, m_rs.GetD3DDevice()->TargetMode().RefreshNumerator);

  // Back to windowed presentation.
  FakeContext::Mode() = RenderStereoModeOff;
  m_rs.SetWindowedDX(true);
  ASSERT_TRUE(m_rs.ResetRenderSystem(1280, 720, false, 60.0f));
  EXPECT_FALSE(m_rs.GetD3DDevice()->GetFullscreenState(output));
  EXPECT_TRUE(
      m_log.Has("CRenderSystemDX::SetFullScreenInternal - Switching swap chain to windowed mode."));
  EXPECT_EQ(1280u, m_rs.GetD3DDevice()->BackBufferWidth());
}

TEST_F(RenderSystemDXTest, AFailedRebuildDoesNotBlockLaterFrames)
{
  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kRed));
  // A size no texture can have: the buffers cannot be remade.
  EXPECT_TRUE(m_rs.ResetRenderSystem(1 << 20, 720, false, 60.0f));
  // The reset above returns true although the resize failed, so the failure can only be seen in
  // the log. The rebuilding flag must be down again all the same, or later frames would be held
  // back.
  EXPECT_TRUE(m_log.Has(
      "CRenderSystemDX::CreateWindowSizeDependentResources - Failed to resize buffers ("));
  EXPECT_FALSE(m_rs.IsRebuilding());
  // The old buffers are still drawn and shown.
  EXPECT_TRUE(m_rs.ClearBuffers(kGreen));
  EXPECT_EQ(kGreen, Pixel(0, 0));
  EXPECT_TRUE(m_rs.PresentRender({}));
  // And a size that fits is taken.
  ASSERT_TRUE(m_rs.ResetRenderSystem(640, 360, false, 60.0f));
  EXPECT_EQ(640u, m_rs.GetD3DDevice()->BackBufferWidth());
  ASSERT_TRUE(m_rs.BeginRender());
  EXPECT_TRUE(m_rs.ClearBuffers(kBlue));
  EXPECT_EQ(kBlue, Pixel(639, 359));
  EXPECT_TRUE(m_rs.PresentRender({}));
}

TEST_F(RenderSystemDXTest, AFailedSwapChainComesBackWithTheNextSize)
{
  // Switching into hardware stereo makes a new swap chain, at a size that
  // cannot be had.
  FakeContext::Mode() = RenderStereoModeHardwareBased;
  EXPECT_TRUE(m_rs.ResetRenderSystem(1 << 20, 720, false, 60.0f));
  EXPECT_TRUE(m_log.Has("CRenderSystemDX::CreateWindowSizeDependentResources - Creating swap chain "
                        "failed with error: "));
  // Unlike a failed resize, this leaves no swap chain to go on with, so the system counts as not
  // created and refuses frames. Another ResetRenderSystem is enough to recover; InitRenderSystem
  // is not called again.
  EXPECT_FALSE(m_rs.Created());
  EXPECT_FALSE(m_rs.IsRebuilding());
  EXPECT_FALSE(m_rs.BeginRender());

  FakeContext::Mode() = RenderStereoModeOff;
  ASSERT_TRUE(m_rs.ResetRenderSystem(800, 600, false, 60.0f));
  EXPECT_TRUE(m_rs.Created());
  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kGreen));
  EXPECT_EQ(kGreen, Pixel(799, 599));
  EXPECT_TRUE(m_rs.PresentRender({}));
}

TEST_F(RenderSystemDXTest, ALostDeviceIsCreatedAgainAndResourcesAreTold)
{
  CRecordingResource first;
  CRecordingResource second;
  m_rs.RegisterResource(&first);
  m_rs.RegisterResource(&second);

  for (HRESULT status : {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET})
  {
    first.calls.clear();
    second.calls.clear();
    // The lists are emptied for each status so that each recreation is judged alone. The log keeps
    // growing, but the two statuses have different names, so one round cannot satisfy the other's
    // check.
    Notifications().clear();
    m_rs.GetD3DDevice()->InjectStatus(status);
    // The call that finds the device lost also creates the new one, yet it returns false: that
    // frame is given up and the next BeginRender succeeds.
    EXPECT_FALSE(m_rs.BeginRender());
    EXPECT_TRUE(m_log.Has(status == DXGI_ERROR_DEVICE_REMOVED ? "DXGI_ERROR_DEVICE_REMOVED"
                                                              : "DXGI_ERROR_DEVICE_RESET"));
    // Resources first drop what belongs to the old device, then create it anew, then hear of the
    // reset. OnLostDevice takes no part in this sequence.
    EXPECT_EQ("destroy;create;reset;", first.calls);
    EXPECT_EQ(first.calls, second.calls);
    EXPECT_EQ((std::vector<int>{35, 36}), Notifications());
    EXPECT_TRUE(m_rs.Created());
    EXPECT_FALSE(m_rs.NeedsRecreation());
    // The new device draws.
    ASSERT_TRUE(m_rs.BeginRender());
    ASSERT_TRUE(m_rs.ClearBuffers(kGreen));
    EXPECT_EQ(kGreen, Pixel(1279, 719));
    EXPECT_TRUE(m_rs.PresentRender({}));
  }

  // Unregistered resources hear nothing more.
  m_rs.UnregisterResource(&first);
  // Removing a resource that is no longer registered must do nothing, and must not disturb the one
  // that still is.
  m_rs.UnregisterResource(&first);
  second.calls.clear();
  first.calls.clear();
  m_rs.GetD3DDevice()->InjectStatus(DXGI_ERROR_DEVICE_REMOVED);
  EXPECT_FALSE(m_rs.BeginRender());
  EXPECT_EQ("", first.calls);
  EXPECT_EQ("destroy;create;reset;", second.calls);
  // The render system holds plain pointers, and TearDown runs after this local is gone, so it has
  // to be unregistered before the test ends.
  m_rs.UnregisterResource(&second);
}

TEST_F(RenderSystemDXTest, TextureContentsSurviveADeviceRecreation)
{
  std::vector<std::uint32_t> texels(16 * 16, 0xFF00FF00);
  for (int i = 0; i < 16; ++i)
    texels[i] = 0xFFFF0000; // top row red, in BGRA memory order
  CD3DTexture texture;
  ASSERT_TRUE(texture.Create(16, 16, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM,
                             texels.data(), 16 * 4));
  // Comes after the texture was filled, so the pixels drawn below have to come from a texture made
  // again on the new device.
  m_rs.GetD3DDevice()->InjectStatus(DXGI_ERROR_DEVICE_REMOVED);
  EXPECT_FALSE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.Created());
  // DXGI_PRESENT_TEST asks for the status without showing a frame.
  EXPECT_EQ(S_OK, m_rs.GetD3DDevice()->Present(0, DXGI_PRESENT_TEST));

  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kBlack));
  m_rs.EnableBlending(false);
  // Fetched only now, because a view obtained before the recreation would belong to the old
  // device.
  const unsigned int view = texture.GetShaderResource();
  ASSERT_NE(0u, view);
  CD3DHelper::DrawQuad(CRect(0, 0, 16, 16), 0xFFFFFFFF, 1, &view, nullptr,
                       GuiShaderMethod::Texture);
  // The quad is drawn at one texel per pixel. Red in row 0 and green from row 1 to 15 show that
  // the contents came back and the right way up, and row 16 lies just below the quad.
  EXPECT_EQ(kRed, Pixel(8, 0));
  EXPECT_EQ(kGreen, Pixel(8, 1));
  EXPECT_EQ(kGreen, Pixel(8, 15));
  EXPECT_EQ(kBlack, Pixel(8, 16));
  texture.Release();
}

TEST_F(RenderSystemDXTest, AnInvalidCallRebuildsTheTargetsAndTheFrameGoesOn)
{
  m_rs.GetD3DDevice()->InjectStatus(DXGI_ERROR_INVALID_CALL);
  // Unlike a removed device, this status costs no frame: the targets are rebuilt within the call,
  // which still returns true.
  EXPECT_TRUE(m_rs.BeginRender());
  EXPECT_TRUE(m_log.Has("DXGI_ERROR_INVALID_CALL"));
  EXPECT_EQ(S_OK, m_rs.DeviceStatus());
  EXPECT_TRUE(m_rs.ClearBuffers(kGreen));
  EXPECT_TRUE(m_rs.EndRender());
  EXPECT_TRUE(m_rs.PresentRender({}));
  m_rs.GetD3DDevice()->InjectStatus(S_OK);
  EXPECT_EQ(kGreen, Pixel(0, 0));
}

TEST(RenderSystemDXErrorTextTest, NamesTheErrorInHexadecimal)
{
  // The code is printed without leading zeros, so 0x087A0001 starts with 87A0001 and S_OK with a
  // single 0. A code without a known name still gets its number and the bracketed part.
  const struct
  {
    HRESULT hr;
    const char* start;
  } cases[] = {
      {S_OK, "0 - S_OK ("},
      {DXGI_ERROR_DEVICE_REMOVED, "887A0005 - DXGI_ERROR_DEVICE_REMOVED ("},
      {DXGI_ERROR_INVALID_CALL, "887A0001 - DXGI_ERROR_INVALID_CALL ("},
      {DXGI_STATUS_OCCLUDED, "87A0001 - DXGI_STATUS_OCCLUDED ("},
      {static_cast<HRESULT>(0x80001234u), "80001234 - "},
  };
  for (const auto& c : cases)
  {
    const std::string text = CRenderSystemDX::FormatErrorText(c.hr);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(0u, text.rfind(c.start, 0)) << text;
    EXPECT_EQ(')', text.back()) << text;
  }
}

TEST_F(RenderSystemDXTest, OccludedFramesBeginButAreNotPresented)
{
  m_rs.GetD3DDevice()->InjectStatus(DXGI_STATUS_OCCLUDED);
  for (int frame = 0; frame < 3; ++frame)
  {
    EXPECT_TRUE(m_rs.BeginRender());
    EXPECT_FALSE(m_rs.EndRender());
    EXPECT_FALSE(m_rs.PresentRender({}));
  }
  // The status is met in three frames but logged once, so a window that stays covered does not
  // fill the log.
  EXPECT_EQ(1u, m_log.Count("DXGI_STATUS_OCCLUDED"));
  m_rs.GetD3DDevice()->InjectStatus(S_OK);
  EXPECT_TRUE(m_rs.BeginRender());
  EXPECT_TRUE(m_rs.EndRender());
  EXPECT_TRUE(m_rs.PresentRender({}));
}

TEST_F(RenderSystemDXTest, CallsFromOtherThreadsRunOnTheRenderThread)
{
  EXPECT_TRUE(m_rs.IsRenderThread());
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  std::uint32_t seen = 0;
  // The frame begins before the call is queued: BeginRender runs waiting calls.
  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kBlue));
  std::thread worker([&] {
    EXPECT_FALSE(m_rs.IsRenderThread());
    // Holds the worker until the render thread has run the function. The read of the pixel has to
    // happen there, because the GL context is current on that thread only.
    EXPECT_TRUE(m_rs.RunOnRenderThread([&] {
      ranOn = std::this_thread::get_id();
      seen = Pixel(0, 0);
    }));
    done = true;
  });
  // The render thread has to keep serving calls here. Joining straight away would deadlock, with
  // the worker waiting for its call and this thread waiting for the worker.
  while (!done)
  {
    m_rs.ProcessRenderThreadCalls();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(std::this_thread::get_id(), ranOn);
  EXPECT_EQ(kBlue, seen);

  // A call still waiting when the device goes is answered, not run.
  std::atomic<bool> started{false};
  bool ran = false;
  bool answered = true;
  std::thread late([&] {
    started = true;
    answered = m_rs.RunOnRenderThread([&] { ran = true; });
  });
  while (!started)
    std::this_thread::yield();
  // The started flag only tells that the thread is running, not that its call is queued, so the
  // pause gives it time to get there.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Has to come before the join: nothing serves the queue any more, and it is the destruction that
  // releases the waiting call with false.
  m_rs.DestroyRenderSystem();
  late.join();
  EXPECT_FALSE(answered);
  EXPECT_FALSE(ran);
}

TEST_F(RenderSystemDXTest, CameraAndProjectionMapGuiPointsOntoTheirPixels)
{
  ASSERT_NE(nullptr, m_rs.GetGUIShader());
  // The stereo value shifts x by that many pixels and leaves y alone: 100 with 10 gives 110, and
  // 640 with -4 gives 636.
  const struct
  {
    CPoint camera;
    float stereo;
    float x, y, wantX, wantY;
  } cases[] = {
      {{640, 360}, 0.0f, 100, 50, 100, 50},
      {{640, 360}, 0.0f, 0, 0, 0, 0},
      {{640, 360}, 0.0f, 1280, 720, 1280, 720},
      {{640, 360}, 10.0f, 100, 50, 110, 50},
      {{640, 360}, -4.0f, 640, 360, 636, 360},
      // A point at depth 0 under an off-centre camera stays where it is.
      {{200, 100}, 0.0f, 100, 50, 100, 50},
  };
  for (const auto& c : cases)
  {
    m_rs.SetCameraPosition(c.camera, 1280, 720, c.stereo);
    float x = c.x, y = c.y, z = 0.0f;
    m_rs.Project(x, y, z);
    EXPECT_NEAR(c.wantX, x, 1e-3) << c.x << "," << c.y << " stereo " << c.stereo;
    EXPECT_NEAR(c.wantY, y, 1e-3) << c.x << "," << c.y << " stereo " << c.stereo;
    EXPECT_EQ(0.0f, z);
  }
  // Depth moves a point towards the camera's vanishing point.
  m_rs.SetCameraPosition(CPoint(640, 360), 1280, 720, 0.0f);
  // Only x lies off the camera's axis, so x must move towards 640 without reaching it, while y is
  // already at 360 and must stay there.
  float x = 1000, y = 360, z = 360;
  m_rs.Project(x, y, z);
  EXPECT_GT(x, 640.0f);
  EXPECT_LT(x, 1000.0f);
  EXPECT_NEAR(360.0f, y, 1e-3);

  // With the plain GUI transform, scissor clipping is exact.
  m_rs.GetGUIShader()->UpdateClipTransform();
  EXPECT_TRUE(m_rs.ScissorsCanEffectClipping());
  // With a centred camera and no stereo shift, GUI units are pixels, so the rectangle has to come
  // back unchanged.
  const CRect clipped = m_rs.ClipRectToScissorRect(CRect(10, 20, 300, 400));
  EXPECT_NEAR(10.0f, clipped.x1, 1e-3);
  EXPECT_NEAR(20.0f, clipped.y1, 1e-3);
  EXPECT_NEAR(300.0f, clipped.x2, 1e-3);
  EXPECT_NEAR(400.0f, clipped.y2, 1e-3);
}

TEST_F(RenderSystemDXTest, QuadsThroughTheGuiShaderLandOnTheirPixels)
{
  ASSERT_TRUE(m_rs.BeginRender());
  ASSERT_TRUE(m_rs.ClearBuffers(kBlack));
  m_rs.EnableBlending(true);
  CD3DHelper::DrawQuad(CRect(100, 50, 200, 80), 0x80FFFFFF, 0, nullptr, nullptr,
                       GuiShaderMethod::Default);
  // White at alpha 0x80 over black gives 255 * 128 / 255 = 128. The opposite corner (199,79) must
  // match this pixel, while the neighbours just outside each edge stay black.
  const std::uint32_t inside = Pixel(100, 50);
  EXPECT_NEAR(128.0, double((inside >> 16) & 0xFF), 2.0);
  EXPECT_EQ(kBlack, Pixel(99, 50));
  EXPECT_EQ(kBlack, Pixel(100, 49));
  EXPECT_EQ(kBlack, Pixel(200, 79));
  EXPECT_EQ(kBlack, Pixel(199, 80));
  EXPECT_EQ(inside, Pixel(199, 79));

  // A scissor rectangle cuts the quad.
  m_rs.EnableBlending(false);
  m_rs.SetScissors(CRect(0, 0, 150, 720));
  CD3DHelper::DrawQuad(CRect(100, 200, 200, 230), kGreen, 0, nullptr, nullptr,
                       GuiShaderMethod::Default);
  m_rs.ResetScissors();
  EXPECT_EQ(kGreen, Pixel(149, 200));
  EXPECT_EQ(kBlack, Pixel(150, 200));
}

TEST_F(RenderSystemDXTest, InterleavedModesComposeTheRightEyeAtPresent)
{
  // Each eye is cleared to one colour, so a pixel tells which eye it came from. The function gives
  // the pattern: odd rows for the right eye, or pixels whose x + y is odd.
  const struct
  {
    RenderStereoMode mode;
    bool (*right)(int x, int y);
  } cases[] = {
      {RenderStereoModeRowInterleaved, [](int, int y) { return (y & 1) == 1; }},
      {RenderStereoModeCheckerboard, [](int x, int y) { return ((x + y) & 1) == 1; }},
  };
  for (const auto& c : cases)
  {
    FakeContext::Mode() = c.mode;
    ASSERT_TRUE(m_rs.ResetRenderSystem(1280, 720, false, 60.0f));
    ASSERT_TRUE(m_rs.BeginRender());
    m_rs.SetStereoMode(c.mode, RenderStereoViewLeft);
    ASSERT_TRUE(m_rs.ClearBuffers(kRed));
    m_rs.SetStereoMode(c.mode, RenderStereoViewRight);
    ASSERT_TRUE(m_rs.ClearBuffers(kGreen));
    m_rs.SetStereoMode(c.mode, RenderStereoViewOff);
    ASSERT_TRUE(m_rs.EndRender());
    ASSERT_TRUE(m_rs.PresentRender({}));
    // The eyes are merged by PresentRender, so the pattern can be read only after it. The pixels
    // come row by row from the top, which makes (x, y) entry y * 8 + x.
    const auto pixels = m_rs.ReadBackBuffer(0, 0, 8, 8);
    ASSERT_EQ(64u, pixels.size());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(c.right(x, y) ? kGreen : kRed, pixels[y * 8 + x])
            << "mode " << c.mode << " at " << x << "," << y;
    // The bottom rows too: the composition is not upside down.
    const auto bottom = m_rs.ReadBackBuffer(0, 718, 1, 2);
    // At x = 0 both patterns want red in row 718 and green in row 719. A flip would map row y to
    // 719 - y, turning even rows into odd ones, so the two colours would change places.
    EXPECT_EQ(c.right(0, 718) ? kGreen : kRed, bottom[0]);
    EXPECT_EQ(c.right(0, 719) ? kGreen : kRed, bottom[1]);
  }
}

TEST(RenderSystemDXWindowTest, OpensOnAnSDLWindowUnderXvfb)
{
  testsupport::CXvfb xvfb;
  if (!xvfb.Running())
    GTEST_SKIP() << "Xvfb did not start";
  // The display has to be made known before InitVideo, which connects to it.
  xvfb.Export();
  ASSERT_TRUE(compatwindow::InitVideo());
  HWND window = compatwindow::CreateWindow("render system", 0, 0, 640, 360, false);
  ASSERT_NE(nullptr, window);
  compatwindow::ShowWindow(window);
  {
    // The inner block makes sure the render system and its wiring are gone before the window they
    // draw on is destroyed and the video layer is shut down.
    CRenderSystemDX rs;
    testsupport::CScopedD3DRenderSystem wired(rs);
    rs.SetWindow(window, window);
    rs.SetBackBufferSize(640, 360);
    rs.SetWindowedDX(true);
    ASSERT_TRUE(rs.InitRenderSystem());
    EXPECT_FALSE(rs.GetD3DDevice()->IsHeadless());
    rs.SetViewPort(CRect(0, 0, 640, 360));
    ASSERT_TRUE(rs.BeginRender());
    ASSERT_TRUE(rs.ClearBuffers(kRed));
    rs.SetScissors(CRect(0, 0, 32, 16));
    ASSERT_TRUE(rs.ClearBuffers(kGreen));
    rs.ResetScissors();
    EXPECT_TRUE(rs.EndRender());
    EXPECT_TRUE(rs.PresentRender({}));
    const auto pixels = rs.ReadBackBuffer(0, 0, 640, 360);
    ASSERT_EQ(640u * 360u, pixels.size());
    EXPECT_EQ(kGreen, pixels[0]);
    // Entry 15 * 640 + 31 is pixel (31,15), the last one inside the 32x16 scissor, and entry 16 *
    // 640 is (0,16), the first row below it. This also shows that the window's buffer is read from
    // the top.
    EXPECT_EQ(kGreen, pixels[15 * 640 + 31]);
    EXPECT_EQ(kRed, pixels[16 * 640]);

    // The window grows: the back buffer follows the reset.
    compatwindow::SetWindowRect(window, {0, 0, 800, 450});
    ASSERT_TRUE(rs.ResetRenderSystem(800, 450, false, 60.0f));
    EXPECT_EQ(800u, rs.GetD3DDevice()->BackBufferWidth());
    ASSERT_TRUE(rs.BeginRender());
    ASSERT_TRUE(rs.ClearBuffers(kBlue));
    EXPECT_TRUE(rs.PresentRender({}));
    EXPECT_EQ(kBlue, rs.ReadBackBuffer(799, 449, 1, 1)[0]);

    // A hidden window is occluded: frames begin, nothing is presented.
    compatwindow::HideWindow(window);
    EXPECT_TRUE(rs.BeginRender());
    EXPECT_FALSE(rs.EndRender());
    EXPECT_FALSE(rs.PresentRender({}));
    compatwindow::ShowWindow(window);
    // Showing the window again is enough to end the occlusion; no reset is needed before frames
    // are presented.
    EXPECT_TRUE(rs.BeginRender());
    EXPECT_TRUE(rs.PresentRender({}));
    rs.DestroyRenderSystem();
  }
  compatwindow::DestroyWindow(window);
  compatwindow::QuitVideo();
}

} // namespace
