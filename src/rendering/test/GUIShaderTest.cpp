/*
 * Checks the GUI shader by drawing quads on a headless target and comparing pixels, and by asking
 * it for projected points and clip factors. ShaderTarget owns the render system and gives the
 * tests textures, full-target quads and pixel reads. The tests cover the colour arithmetic of the
 * methods, interleaved stereo output, drawing from a caller's own buffers, exact quad coverage,
 * changes of the transforms and limited colour range. Blending is switched off in Open, so a pixel
 * read back is what the shader put out.
 */
#include "rendering/GUIShaderDX.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/GraphicContextLink.h"
#include "gui/lib/TransformMatrix.h"
#include "rendering/D3DResource.h"
#include "rendering/RenderSystemDX.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A headless target of the given size with the GUI camera at its centre.
class ShaderTarget
{
public:
  // Reports failure by its result, since a fatal gtest assertion would leave just this helper and
  // not the calling test. The steps depend on each other: the size must be set before the render
  // system starts, and drawing needs BeginRender.
  bool Open(int width, int height)
  {
    m_width = width;
    m_height = height;
    m_rs.SetBackBufferSize(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    m_rs.SetWindowedDX(true);
    if (!m_rs.InitRenderSystem())
      return false;
    m_rs.SetViewPort(CRect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    m_rs.SetCameraPosition(CPoint(width * 0.5f, height * 0.5f), width, height);
    if (!m_rs.BeginRender() || !m_rs.ClearBuffers(0xFF000000))
      return false;
    m_rs.EnableBlending(false);
    return m_rs.GetGUIShader() != nullptr;
  }
  ~ShaderTarget() { m_rs.DestroyRenderSystem(); }

  // Valid after Open has returned true, which includes the check that the shader exists.
  CGUIShaderDX& Shader() { return *m_rs.GetGUIShader(); }
  std::uint32_t Pixel(int x, int y)
  {
    const auto pixels = m_rs.ReadBackBuffer(x, y, 1, 1);
    return pixels.empty() ? 0u : pixels[0];
  }
  std::vector<std::uint32_t> Column(int x) { return m_rs.ReadBackBuffer(x, 0, 1, m_height); }

  // A texture of BGRA texels, rows from the top.
  std::unique_ptr<CD3DTexture> Texture(unsigned int width, unsigned int height,
                                       const std::vector<std::uint32_t>& argb)
  {
    auto texture = std::make_unique<CD3DTexture>();
    // A 0xAARRGGBB word lies in little-endian memory as B, G, R, A bytes, just what the format
    // wants. Pitch 0 stands for tight rows.
    if (!texture->Create(width, height, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM,
                         argb.data(), 0))
      return nullptr;
    return texture;
  }

  void FullQuad(std::uint32_t colour, std::vector<unsigned int> views, GuiShaderMethod method)
  {
    // An empty list of views gives a count of 0 and so a quad in the plain vertex colour.
    CD3DHelper::DrawQuad(CRect(0, 0, static_cast<float>(m_width), static_cast<float>(m_height)),
                         colour, static_cast<unsigned int>(views.size()), views.data(), nullptr,
                         method);
  }

  CRenderSystemDX m_rs;

  // Declared after m_rs because it is built from a reference to it.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  int m_width = 0;
  int m_height = 0;
};

class GUIShaderTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_target.Open(64, 64)) << m_log.Text(); }

  testsupport::CLogCapture m_log;
  ShaderTarget m_target;
};

void ExpectArgb(std::uint32_t want, std::uint32_t got, const char* what)
{
  // Compares the four channels one by one, with a tolerance of 2 for rounding in the shader and
  // the target.
  for (int shift : {24, 16, 8, 0})
    EXPECT_NEAR(double((want >> shift) & 0xFF), double((got >> shift) & 0xFF), 2.0)
        << what << ": want " << std::hex << want << " got " << got << " (byte at bit " << std::dec
        << shift << ")";
}

TEST_F(GUIShaderTest, EachMethodDrawsItsOwnBlendOfColourAndTextures)
{
  // Vertex colour (r 0.5, g 0.6, b 1, a 0.8); texture 0 (200, 100, 50, 150);
  // texture 1 (255, 128, 255, 255).
  constexpr std::uint32_t colour = 0xCC8099FF;
  auto first = m_target.Texture(1, 1, {0x96C86432});
  auto second = m_target.Texture(1, 1, {0xFFFF80FF});
  ASSERT_TRUE(first && second);
  const std::vector<unsigned int> views = {first->GetShaderResource(), second->GetShaderResource()};
  // Worked values: Font takes its coverage from the red of texture 0, so alpha is 204 * 200 / 255
  // = 160 (0xA0). TextureBlend multiplies vertex and texel: red 128 * 200 / 255 = 100 (0x64),
  // alpha 204 * 150 / 255 = 120 (0x78). MultiTextureBlend multiplies by texture 1 too, which
  // halves green from 60 to 30. VideoContrastBrightness scales by twice the vertex red and adds
  // vertex green less a half: 200 * 1.004 + 25.5 = 226 (0xE2), with the alpha of the vertex.
  const struct
  {
    GuiShaderMethod method;
    std::uint32_t want;
    const char* what;
  } cases[] = {
      {GuiShaderMethod::Default, 0xCC8099FF, "Default"},
      {GuiShaderMethod::Texture, 0x96C86432, "Texture"},
      {GuiShaderMethod::Font, 0xA08099FF, "Font"},
      {GuiShaderMethod::TextureBlend, 0x78643C32, "TextureBlend"},
      {GuiShaderMethod::MultiTextureBlend, 0x78641E32, "MultiTextureBlend"},
      {GuiShaderMethod::VideoTexture, 0x96C86432, "VideoTexture"},
      {GuiShaderMethod::VideoContrastBrightness, 0xCCE27E4C, "VideoContrastBrightness"},
  };
  for (const auto& c : cases)
  {
    // Both textures are handed over for all methods, so one that samples more than it should shows
    // up as a wrong colour.
    m_target.FullQuad(colour, views, c.method);
    EXPECT_EQ(c.method, m_target.Shader().GetMethod());
    ExpectArgb(c.want, m_target.Pixel(20, 30), c.what);
  }
}

TEST_F(GUIShaderTest, VideoMethodsSampleTheNearestTexel)
{
  auto texture = m_target.Texture(2, 1, {0xFF000000, 0xFFFFFFFF});
  ASSERT_TRUE(texture);
  // x = 24 lies a quarter of a texel left of the boundary: filtered, it is
  // a grey; taken from the nearest texel, black.
  m_target.FullQuad(0xFFFFFFFF, {texture->GetShaderResource()}, GuiShaderMethod::Texture);
  // Texel centres are at 16 and 48, and the centre of pixel 24 is 24.5: (24.5 - 16) / 32 = 0.27 of
  // the way to white, about 68. The bounds are wide, as the test is about filtered or not.
  const std::uint32_t filtered = m_target.Pixel(24, 5) & 0xFF;
  EXPECT_GT(filtered, 20u);
  EXPECT_LT(filtered, 200u);
  for (GuiShaderMethod method :
       {GuiShaderMethod::VideoTexture, GuiShaderMethod::VideoContrastBrightness})
  {
    // Contrast and brightness with red 0.5 and green 0.5 keep the texel.
    m_target.FullQuad(0xFF807F00, {texture->GetShaderResource()}, method);
    // Setting the alpha bits on both sides leaves the colour as the thing compared.
    EXPECT_EQ(0xFF000000u, m_target.Pixel(24, 5) | 0xFF000000u);
    EXPECT_EQ(0xFFFFFFFFu, m_target.Pixel(40, 5) | 0xFF000000u);
  }
}

TEST(GUIShaderStereoTest, InterleavingMethodsKeepEveryOtherRowOrCell)
{
  testsupport::CLogCapture log;
  ShaderTarget target;
  ASSERT_TRUE(target.Open(16, 1080)) << log.Text();
  auto texture = target.Texture(1, 1, {0xFF40C080});
  ASSERT_TRUE(texture);
  const struct
  {
    GuiShaderMethod method;
    bool (*drawn)(int x, int y);
  } cases[] = {
      {GuiShaderMethod::InterlacedEven, [](int, int y) { return y % 2 == 0; }},
      {GuiShaderMethod::InterlacedOdd, [](int, int y) { return y % 2 == 1; }},
      {GuiShaderMethod::CheckerboardEven, [](int x, int y) { return (x + y) % 2 == 0; }},
      {GuiShaderMethod::CheckerboardOdd, [](int x, int y) { return (x + y) % 2 == 1; }},
  };
  for (const auto& c : cases)
  {
    // The vertex colour is fully transparent black, yet drawn pixels must show the texture.
    // Skipped ones are expected to be 0, not the opaque black of the clear, so the method writes
    // them as well, and no clear is needed between cases.
    target.FullQuad(0x00000000, {texture->GetShaderResource()}, c.method);
    // One even and one odd column: the checkerboard has to swap its rows between them, while the
    // interlaced methods give both the same pattern.
    for (int x : {0, 5})
    {
      const std::vector<std::uint32_t> column = target.Column(x);
      ASSERT_EQ(1080u, column.size());
      int wrong = 0;
      for (int y = 0; y < 1080; ++y)
        wrong += column[y] != (c.drawn(x, y) ? 0xFF40C080u : 0u);
      EXPECT_EQ(0, wrong) << "method " << static_cast<int>(c.method) << " column " << x;
    }
  }
}

TEST_F(GUIShaderTest, OwnBuffersDrawIndexedFromABaseVertex)
{
  // Two quads; the indices name the second through a base vertex of 4.
  auto quad = [](float x1, float y1, float x2, float y2, float g) {
    // Corners go round from the top left, which fits the index list 0, 1, 2, 0, 2, 3 for two
    // triangles. Blue stays at its initial 0.
    std::vector<GuiVertex> out(4);
    const float xs[4] = {x1, x2, x2, x1};
    const float ys[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i)
    {
      out[i].x = xs[i];
      out[i].y = ys[i];
      out[i].g = g;
      out[i].a = 1.0f;
    }
    return out;
  };
  std::vector<GuiVertex> vertices = quad(0, 0, 32, 32, 0.0f);
  const std::vector<GuiVertex> second = quad(32, 32, 64, 64, 1.0f);
  vertices.insert(vertices.end(), second.begin(), second.end());
  for (GuiVertex& v : vertices)
    v.r = 1.0f;
  const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  CD3DBuffer vertexBuffer;
  CD3DBuffer indexBuffer;
  ASSERT_TRUE(vertexBuffer.Create(D3D11_BIND_VERTEX_BUFFER, 8, sizeof(GuiVertex),
                                  DXGI_FORMAT_UNKNOWN, D3D11_USAGE_DEFAULT, vertices.data()));
  ASSERT_TRUE(indexBuffer.Create(D3D11_BIND_INDEX_BUFFER, 6, 2, DXGI_FORMAT_UNKNOWN,
                                 D3D11_USAGE_DEFAULT, indices));

  CGUIShaderDX& shader = m_target.Shader();
  shader.Begin(GuiShaderMethod::Default);
  shader.BindVertexBuffer(vertexBuffer.Get(), sizeof(GuiVertex), 0);
  shader.BindIndexBuffer(indexBuffer.Get(), 2, 0);
  shader.SetTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // The base vertex is added to each index, so 0 to 3 name vertices 4 to 7: the lower right quad,
  // red plus green, hence yellow. The upper left must still show the clear colour until the next
  // draw uses base 0.
  shader.DrawIndexed(6, 0, 4);
  EXPECT_EQ(0xFFFFFF00u, m_target.Pixel(40, 40));
  EXPECT_EQ(0xFF000000u, m_target.Pixel(10, 10));
  shader.DrawIndexed(6, 0, 0);
  EXPECT_EQ(0xFFFF0000u, m_target.Pixel(10, 10));

  // The shader's own quad buffer and strip come back.
  shader.RebindVertexBuffer();
  EXPECT_EQ(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, shader.GetTopology());
  // FullQuad works from the shader's own buffer, so it would come out wrong if the caller's
  // vertices or triangle list were still in force.
  m_target.FullQuad(0xFF0000FF, {}, GuiShaderMethod::Default);
  EXPECT_EQ(0xFF0000FFu, m_target.Pixel(10, 50));
}

TEST_F(GUIShaderTest, QuadsCoverTheirAreaAndNothingElse)
{
  // An upright rectangle on fractional edges and a trapezoid: every pixel
  // whose centre lies inside is drawn, no other (no centre is on an edge).
  const struct
  {
    CPoint corners[4];
    const char* what;
  } cases[] = {
      {{CPoint(10.25f, 20.25f), CPoint(30.75f, 20.25f), CPoint(30.75f, 40.75f),
        CPoint(10.25f, 40.75f)},
       "rectangle"},
      {{CPoint(8, 8), CPoint(56, 8), CPoint(48, 56), CPoint(16, 56)}, "trapezoid"},
  };
  // A point is inside if the cross product with all four edges is not negative. That holds for
  // corners running clockwise on screen, with y pointing down; the other direction would turn the
  // test round.
  const auto inside = [](const CPoint(&c)[4], float x, float y) {
    for (int i = 0; i < 4; ++i)
    {
      const CPoint& a = c[i];
      const CPoint& b = c[(i + 1) % 4];
      if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0.0f)
        return false;
    }
    return true;
  };
  for (const auto& c : cases)
  {
    // The target is cleared for each shape, or pixels of the rectangle would count as errors of
    // the trapezoid.
    ASSERT_TRUE(m_target.m_rs.ClearBuffers(0xFF000000));
    CD3DHelper::DrawQuad(c.corners, 0xFFFFFFFF, 0, nullptr, nullptr, GuiShaderMethod::Default);
    // For the rectangle, centre 10.5 is past the edge at 10.25 and 30.5 is before 30.75, so
    // columns 10 to 30 are filled, and rows 20 to 40 likewise.
    int wrong = 0;
    for (int x = 0; x < 64; ++x)
    {
      const std::vector<std::uint32_t> column = m_target.Column(x);
      ASSERT_EQ(64u, column.size());
      for (int y = 0; y < 64; ++y)
        wrong += column[y] != (inside(c.corners, x + 0.5f, y + 0.5f) ? 0xFFFFFFFFu : 0xFF000000u);
    }
    EXPECT_EQ(0, wrong) << c.what;
  }
}

TEST_F(GUIShaderTest, ProjectionFollowsEachChangeOfTheTransforms)
{
  CRenderSystemDX& rs = m_target.m_rs;
  CGUIShaderDX& shader = m_target.Shader();
  // The view may be larger than the 64 x 64 target, because nothing is drawn and the test looks
  // just at projected coordinates.
  rs.SetViewPort(CRect(0, 0, 1280, 720));
  rs.SetCameraPosition(CPoint(640, 360), 1280, 720);
  const GuiMatrix view = shader.GetView();
  const auto project = [&shader] {
    float x = 100, y = 50, z = 0;
    shader.Project(x, y, z);
    return CPoint(x, y);
  };
  // The cases build on one another and must stay in this order. The world moves (100, 50) to (110,
  // 70), the changed view adds 5 to x, resetting the world leaves (105, 50), and setting the
  // camera replaces the view and so removes the last 5.
  const struct
  {
    std::function<void()> change;
    CPoint want;
    const char* what;
  } cases[] = {
      {[] {}, CPoint(100, 50), "as set up"},
      {[&] { shader.SetWorld(GuiMatrix::Translation(10, 20, 0)); }, CPoint(110, 70), "world"},
      {[&] { shader.SetView(GuiMatrix::Translation(5, 0, 0) * view); }, CPoint(115, 70), "view"},
      {[&] { shader.SetWorld(GuiMatrix()); }, CPoint(105, 50), "world back"},
      {[&] { rs.SetCameraPosition(CPoint(640, 360), 1280, 720); }, CPoint(100, 50), "camera"},
  };
  for (const auto& c : cases)
  {
    c.change();
    const CPoint got = project();
    EXPECT_NEAR(c.want.x, got.x, 1e-3) << c.what;
    EXPECT_NEAR(c.want.y, got.y, 1e-3) << c.what;
  }
}

// The function given to the link below captures nothing, so the transform reaches it through this
// static pointer. A reference is returned so that the test can change it.
const TransformMatrix*& LinkedTransform()
{
  static const TransformMatrix* transform = nullptr;
  return transform;
}

TEST_F(GUIShaderTest, ClipTransformFollowsTheGuiTransformAndCamera)
{
  CRenderSystemDX& rs = m_target.m_rs;
  rs.SetViewPort(CRect(0, 0, 1280, 720));
  rs.SetCameraPosition(CPoint(640, 360), 1280, 720);
  float x = 100, y = 50, z = 0;
  m_target.Shader().Project(x, y, z);
  EXPECT_NEAR(100.0f, x, 1e-3);
  EXPECT_NEAR(50.0f, y, 1e-3);
  EXPECT_EQ(0.0f, z);

  testsupport::CScopedServices<GraphicContextLink> link;

  // The scaling applies first and the translation after it: x becomes 2x + 30 and y becomes 3y +
  // 40. In the other order the offsets would be 60 and 120.
  TransformMatrix scaled = TransformMatrix::CreateTranslation(30, 40) *
                           TransformMatrix::CreateScaler(2, 3);
  TransformMatrix rotated;
  const float angle = 0.3f;
  rotated.m[0][0] = std::cos(angle);
  rotated.m[0][1] = -std::sin(angle);
  rotated.m[1][0] = std::sin(angle);
  rotated.m[1][1] = std::cos(angle);
  // The elements were written directly, so the flag has to be cleared by hand; left set, it would
  // claim that the matrix does nothing.
  rotated.identity = false;
  const struct
  {
    const TransformMatrix* transform;
    bool possible;
    // Clipping by a scissor rectangle needs edges that stay upright, so a rotation rules it out,
    // and the factors and offsets are then 0.
    float xScale, xOffset, yScale, yOffset;
  } cases[] = {
      {nullptr, true, 1, 0, 1, 0},
      {&scaled, true, 2, 30, 3, 40},
      {&rotated, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases)
  {
    // No transform: no graphic context to ask.
    LinkedTransform() = c.transform;
    link.Update([&c](GraphicContextLink& table) {
      if (c.transform != nullptr)
        table.getFinalTransform = [] { return LinkedTransform(); };
      else
        table.getFinalTransform.Reset();
    });
    // Two different methods in a row, so whatever was set before, at least one of the calls is a
    // real change of method.
    m_target.Shader().Begin(GuiShaderMethod::Texture);
    m_target.Shader().Begin(GuiShaderMethod::Default);
    CGUIShaderDX& shader = m_target.Shader();
    // The shader and the render system must give the same answer, as callers may ask either.
    EXPECT_EQ(c.possible, shader.HardwareClipIsPossible());
    EXPECT_EQ(c.possible, rs.ScissorsCanEffectClipping());
    EXPECT_NEAR(c.xScale, shader.GetClipXFactor(), 1e-4);
    EXPECT_NEAR(c.xOffset, shader.GetClipXOffset(), 1e-3);
    EXPECT_NEAR(c.yScale, shader.GetClipYFactor(), 1e-4);
    EXPECT_NEAR(c.yOffset, shader.GetClipYOffset(), 1e-3);
  }
  // The pointer outlives the test, while the matrices it named are locals.
  LinkedTransform() = nullptr;
}

// Limited-range output, read from the settings on every upload.
class GUIShaderRangeTest : public testsupport::LoadedSettingsTest
{};

TEST_F(GUIShaderRangeTest, LimitedRangeMapsWhiteTo235AndBlackTo16)
{
  ShaderTarget target;
  ASSERT_TRUE(target.Open(32, 32));
  auto white = target.Texture(1, 1, {0xFFFFFFFF});
  ASSERT_TRUE(white);
  const unsigned int view = white->GetShaderResource();
  // Limited range maps v to 16 + v * 219 / 255, so 255 becomes 235 (0xEB) and 0 becomes 16 (0x10).
  // Alpha keeps its full range.
  const struct
  {
    bool limited;
    std::uint32_t colour;
    GuiShaderMethod method;
    std::uint32_t want;
  } cases[] = {
      {false, 0xFFFFFFFF, GuiShaderMethod::Default, 0xFFFFFFFF},
      {true, 0xFFFFFFFF, GuiShaderMethod::Default, 0xFFEBEBEB},
      {true, 0xFF000000, GuiShaderMethod::Default, 0xFF101010},
      {false, 0xFF000000, GuiShaderMethod::Default, 0xFF000000},
      {true, 0xFFFFFFFF, GuiShaderMethod::TextureBlend, 0xFFEBEBEB},
      // The plain texture method is never adjusted.
      {true, 0xFFFFFFFF, GuiShaderMethod::Texture, 0xFFFFFFFF},
      {false, 0xFFFFFFFF, GuiShaderMethod::TextureBlend, 0xFFFFFFFF},
  };
  for (const auto& c : cases)
  {
    ASSERT_TRUE(CSettings::Get().SetBool("videoscreen.limitedrange", c.limited));
    // The camera marks the matrices for upload, which reads the setting.
    target.m_rs.SetCameraPosition(CPoint(16, 16), 32, 32);
    // The texture is white, so TextureBlend gives the vertex colour, and a difference from the
    // input comes from the range alone.
    target.FullQuad(c.colour, {view}, c.method);
    ExpectArgb(c.want, target.Pixel(3, 3), c.limited ? "limited" : "full");
  }
}

} // namespace
