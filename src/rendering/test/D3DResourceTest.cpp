/*
 * Exercises textures, buffers, effects and shaders of a Direct3D-style layer that runs on OpenGL
 * ES, by drawing with them on a headless device and reading pixels back. The fixture starts the
 * render system, sets a camera that matches the pixels and clears to opaque black; a test then
 * fills a resource, draws it with Show or DrawQuad and compares single pixels. Several tests call
 * RecreateDevice half way to see that live resources come back with their contents. The resources
 * belong to the test bodies, so they are gone before TearDown destroys the render system. In the
 * thread test the main thread has to keep running render calls while its workers wait.
 */
#include "rendering/D3DResource.h"

#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "gui/lib/Geometry.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

// A headless device of 64 x 64 with the GUI camera set up.
class D3DResourceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Several tests look for messages in the log, so the debug ones are let through as well.
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    m_rs.SetBackBufferSize(64, 64);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    // m_wiredRenderSystem has put m_rs into the services; a resource that looked up another render
    // system would be tested against the wrong device.
    ASSERT_EQ(&m_rs, GetServices<D3DResourceServices>()->getRenderSystem());
    m_rs.SetViewPort(CRect(0, 0, 64, 64));
    // With the camera over the centre of a 64 x 64 view, GUI coordinates equal pixel coordinates,
    // so CRect(0, 0, 64, 64) fills the target.
    m_rs.SetCameraPosition(CPoint(32, 32), 64, 64);
    ASSERT_TRUE(m_rs.BeginRender());
    ASSERT_TRUE(m_rs.ClearBuffers(0xFF000000));
  }
  void TearDown() override { m_rs.DestroyRenderSystem(); }

  std::uint32_t Pixel(int x, int y)
  {
    // Gives the pixel as 0xAARRGGBB. A failed read gives 0, whose alpha of 0 cannot be mistaken
    // for the opaque colours most tests expect.
    const auto pixels = m_rs.ReadBackBuffer(x, y, 1, 1);
    return pixels.empty() ? 0u : pixels[0];
  }

  // Draws the texture over the whole target, unchanged.
  void Show(unsigned int view)
  {
    // Without blending the texel lands in the target as it is, alpha included. The white vertex
    // colour leaves it unchanged too.
    m_rs.EnableBlending(false);
    CD3DHelper::DrawQuad(CRect(0, 0, 64, 64), 0xFFFFFFFF, 1, &view, nullptr,
                         GuiShaderMethod::Texture);
  }

  // Loses the device and lets the render system make a new one.
  void RecreateDevice()
  {
    // The injected status is noticed by the next BeginRender, which returns false for that frame
    // but has already built a new device by then, as Created() confirms. The viewport and camera
    // are set again before a second BeginRender, which must succeed. Contents drawn before this
    // call are cleared away, so pixels read afterwards come from new draws.
    m_rs.GetD3DDevice()->InjectStatus(DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_FALSE(m_rs.BeginRender());
    ASSERT_TRUE(m_rs.Created());
    m_rs.SetViewPort(CRect(0, 0, 64, 64));
    m_rs.SetCameraPosition(CPoint(32, 32), 64, 64);
    ASSERT_TRUE(m_rs.BeginRender());
    ASSERT_TRUE(m_rs.ClearBuffers(0xFF000000));
  }

  // 2 x 2 BGRA texels: red, green / blue, white (B, G, R, A bytes).
  static std::vector<unsigned char> Quadrants()
  {
    // Read as a little-endian word, the first texel 0, 0, 255, 255 is 0xFFFF0000, the opaque red
    // that Pixel reports.
    return {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  }

  // The order of the members matters: the log is made first and goes last, so it also catches what
  // the render system writes, and m_wiredRenderSystem takes a reference to m_rs, which must exist
  // before it.
  testsupport::CLogCapture m_log;
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
};

// Each texel covers 32 x 32 pixels, with texel centres at 16 and 48. Pixels 8 and 56 lie outside
// those centres, towards the border, so filtering with clamped edges still gives the pure texel
// there. It is a macro so that a failure names the line of the calling test.
#define EXPECT_QUADRANTS()                                                                         \
  do                                                                                               \
  {                                                                                                \
    EXPECT_EQ(0xFFFF0000u, Pixel(8, 8));                                                           \
    EXPECT_EQ(0xFF00FF00u, Pixel(56, 8));                                                          \
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 56));                                                          \
    EXPECT_EQ(0xFFFFFFFFu, Pixel(56, 56));                                                         \
  } while (0)

TEST_F(D3DResourceTest, TexturesTakeTheirFormatPitchAndTexels)
{
  const std::vector<unsigned char> texels = Quadrants();
  // Pitch 0 means rows of width x 4 bytes; a wider pitch skips the padding.
  std::vector<unsigned char> padded(2 * 12, 0xAB);
  // Two rows of 12 bytes: 8 bytes of texels, then 4 of 0xAB. If the pitch were ignored, the second
  // row would start at byte 8, inside the padding, and the lower quadrants would be wrong.
  std::memcpy(padded.data(), texels.data(), 8);
  std::memcpy(padded.data() + 12, texels.data() + 8, 8);
  const struct
  {
    // DXGI_FORMAT_UNKNOWN is accepted and becomes B8G8R8A8_UNORM, as the check on GetFormat shows.
    DXGI_FORMAT format;
    const unsigned char* pixels;
    unsigned int pitch;
  } cases[] = {
      {DXGI_FORMAT_UNKNOWN, texels.data(), 0},
      {DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), 8},
      {DXGI_FORMAT_B8G8R8A8_UNORM, padded.data(), 12},
  };
  for (const auto& c : cases)
  {
    CD3DTexture texture;
    // Four mip levels are asked for, but the texture is to report one.
    ASSERT_TRUE(texture.Create(2, 2, 4, D3D11_USAGE_DEFAULT, c.format, c.pixels, c.pitch));
    EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, texture.GetFormat());
    EXPECT_EQ(1u, texture.GetMipLevels());
    // The reported pitch is that of the texture, 2 texels x 4 bytes = 8, even where the source
    // rows were 12 bytes apart.
    EXPECT_EQ(8u, texture.GetPitch());
    EXPECT_EQ(unsigned(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET),
              texture.GetBindFlags());
    Show(texture.GetShaderResource());
    EXPECT_QUADRANTS();
  }

  // X8 textures read as opaque whatever their fourth byte.
  std::vector<unsigned char> clear = texels;
  // Bytes 3, 7, 11 and 15 are the fourth bytes of the four texels. Were they taken as alpha, the
  // pixels would read 0x00FF0000 and so on instead of opaque colours.
  for (std::size_t i = 3; i < clear.size(); i += 4)
    clear[i] = 0;
  CD3DTexture opaque;
  ASSERT_TRUE(
      opaque.Create(2, 2, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8X8_UNORM, clear.data(), 0));
  Show(opaque.GetShaderResource());
  EXPECT_QUADRANTS();
}

TEST_F(D3DResourceTest, UnsupportedFormatsAndFailedCreationsLeaveNoTexture)
{
  CD3DTexture texture;
  // The log gives the format by its enum number; DXGI_FORMAT_R32G32B32_FLOAT is 6.
  EXPECT_FALSE(texture.Create(4, 4, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_R32G32B32_FLOAT));
  EXPECT_TRUE(m_log.Has("CD3DTexture::Create - unsupported texture format 6"));
  EXPECT_EQ(0u, texture.Get());
  EXPECT_EQ(0u, texture.GetShaderResource());

  // A width of 0 passes the format check and fails at the creation itself, hence the other
  // message.
  EXPECT_FALSE(texture.Create(0, 4, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM));
  EXPECT_TRUE(m_log.Has("CD3DTexture::Create - failed to create texture."));
  // An immutable texture cannot be written later, so Direct3D demands its texels at creation;
  // without them there is nothing to make.
  EXPECT_FALSE(texture.Create(4, 4, 1, D3D11_USAGE_IMMUTABLE, DXGI_FORMAT_B8G8R8A8_UNORM, nullptr));
  EXPECT_EQ(0u, texture.Get());

  // A staging texture has no views.
  ASSERT_TRUE(texture.Create(4, 4, 1, D3D11_USAGE_STAGING, DXGI_FORMAT_B8G8R8A8_UNORM));
  // The texture itself exists here. The getters try to make the view when asked, and on failure
  // return 0 and log it.
  EXPECT_EQ(0u, texture.GetShaderResource());
  EXPECT_TRUE(m_log.Has("CD3DTexture::GetShaderResource - cannot create texture view."));
  EXPECT_EQ(0u, texture.GetRenderTarget());
  EXPECT_TRUE(m_log.Has("CD3DTexture::GetRenderTarget - cannot create texture view."));
}

TEST_F(D3DResourceTest, LockFollowsTheUsage)
{
  // These are the Direct3D 11 rules: a default resource cannot be mapped, a dynamic one can be
  // written but not read by the CPU, and a staging one can be read and written. Lock has to refuse
  // what the usage forbids although OpenGL ES might allow it.
  const struct
  {
    D3D11_USAGE usage;
    D3D11_MAP map;
    bool locks;
  } cases[] = {
      {D3D11_USAGE_DEFAULT, D3D11_MAP_WRITE_DISCARD, false},
      {D3D11_USAGE_DEFAULT, D3D11_MAP_READ, false},
      {D3D11_USAGE_DYNAMIC, D3D11_MAP_WRITE_DISCARD, true},
      {D3D11_USAGE_DYNAMIC, D3D11_MAP_READ, false},
      {D3D11_USAGE_DYNAMIC, D3D11_MAP_READ_WRITE, false},
      {D3D11_USAGE_STAGING, D3D11_MAP_READ, true},
      {D3D11_USAGE_STAGING, D3D11_MAP_READ_WRITE, true},
  };
  for (const auto& c : cases)
  {
    CD3DTexture texture;
    ASSERT_TRUE(texture.Create(4, 4, 1, c.usage, DXGI_FORMAT_B8G8R8A8_UNORM));
    D3D11_MAPPED_SUBRESOURCE mapped;
    EXPECT_EQ(c.locks, texture.Lock(0, &mapped, c.map)) << c.usage << " " << c.map;
    if (c.locks)
    {
      EXPECT_NE(nullptr, mapped.pData);
      // 4 texels x 4 bytes make a row of 16 bytes.
      EXPECT_EQ(16u, mapped.RowPitch);
      texture.Unlock(0);
    }
  }
}

TEST_F(D3DResourceTest, WritesThroughALockReachTheTexture)
{
  CD3DTexture texture;
  ASSERT_TRUE(texture.Create(2, 2, 1, D3D11_USAGE_DYNAMIC, DXGI_FORMAT_B8G8R8A8_UNORM));
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_TRUE(texture.Lock(0, &mapped, D3D11_MAP_WRITE_DISCARD));
  const std::vector<unsigned char> texels = Quadrants();
  // Rows are copied one at a time because RowPitch is the driver's choice and may be larger than
  // the 8 bytes a row holds.
  for (int row = 0; row < 2; ++row)
    std::memcpy(static_cast<unsigned char*>(mapped.pData) + row * mapped.RowPitch,
                texels.data() + row * 8, 8);
  // The texture is unlocked before it is drawn, since what was written through the pointer need
  // not have reached it earlier.
  texture.Unlock(0);
  Show(texture.GetShaderResource());
  EXPECT_QUADRANTS();
}

TEST_F(D3DResourceTest, TexturesAndBuffersKeepTheirContentsThroughADeviceRecreation)
{
  const std::vector<unsigned char> texels = Quadrants();
  // The resources differ in how their contents arose: texels given to a default and to a dynamic
  // texture, a clear done by the device, and a staging buffer. The drawn one is the hardest, as no
  // CPU copy of its pixels was ever handed in; they must be read back before the old device goes.
  CD3DTexture uploaded;
  ASSERT_TRUE(
      uploaded.Create(2, 2, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), 0));
  CD3DTexture dynamic;
  ASSERT_TRUE(
      dynamic.Create(2, 2, 1, D3D11_USAGE_DYNAMIC, DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), 0));
  // Contents drawn by the device itself, not uploaded: a glyph cache drawn
  // into a render target.
  CD3DTexture drawn;
  ASSERT_TRUE(drawn.Create(64, 64, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM));
  // The render target is a framebuffer name, so it can be bound directly.
  const unsigned int target = drawn.GetRenderTarget();
  ASSERT_NE(0u, target);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, 64, 64);
  // glClear respects the scissor rectangle, so an enabled one could leave part of the texture
  // unfilled.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The raw GL calls went past the render system, so its framebuffer and viewport are put back by
  // hand; otherwise later draws would land in the texture.
  glBindFramebuffer(GL_FRAMEBUFFER, m_rs.GetRenderTarget());
  m_rs.RestoreViewPort();

  const std::uint32_t word = 0x12345678;
  CD3DBuffer buffer;
  ASSERT_TRUE(buffer.Create(D3D11_BIND_VERTEX_BUFFER, 1, 4, DXGI_FORMAT_UNKNOWN,
                            D3D11_USAGE_STAGING, &word));

  CD3DTexture released;
  ASSERT_TRUE(
      released.Create(2, 2, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), 0));
  // A released texture must not be brought back by the recreation; its name is still 0 afterwards.
  released.Release();

  RecreateDevice();

  for (CD3DTexture* texture : {&uploaded, &dynamic})
  {
    ASSERT_NE(0u, texture->Get());
    // The copy saved for the recreation is dropped once the texture is restored, so it does not
    // hold memory twice.
    EXPECT_FALSE(texture->HasSavedData());
    Show(texture->GetShaderResource());
    EXPECT_QUADRANTS();
  }
  Show(drawn.GetShaderResource());
  // Clearing to red 1, green 0, blue 1, alpha 1 gives 0xFFFF00FF.
  EXPECT_EQ(0xFFFF00FFu, Pixel(10, 10));
  EXPECT_EQ(0u, released.Get());

  ASSERT_NE(0u, buffer.Get());
  D3D11_MAPPED_SUBRESOURCE mapped;
  // The buffer was made with staging usage, which lets the CPU map it for reading and compare the
  // word.
  ASSERT_TRUE(buffer.Map(D3D11_MAP_READ, &mapped));
  EXPECT_EQ(0, std::memcmp(&word, mapped.pData, 4));
  buffer.Unmap();
}

TEST_F(D3DResourceTest, AGlyphTextureKeepsItsRegionsThroughGrowthAndRecreation)
{
  // Glyph coverage: one channel, written in boxes, copied into a taller
  // texture as it grows.
  CD3DTexture small;
  ASSERT_TRUE(small.Create(8, 4, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_R8_UNORM));
  // Rows are 10 bytes apart, but the box takes just the first 4 of each: 10 to 40, then 50, 60,
  // 70, 200. With a wrong pitch the second row would begin with zeros.
  const unsigned char glyph[2 * 10] = {10, 20, 30, 40,  0, 0, 0, 0, 0, 0,
                                       50, 60, 70, 200, 0, 0, 0, 0, 0, 0};
  // The order is left, top, front, right, bottom, back, with right and bottom exclusive: columns 2
  // to 5 and rows 1 to 2.
  const D3D11_BOX box{2, 1, 0, 6, 3, 1};
  ASSERT_TRUE(small.UpdateSubresource(&box, glyph, 10));
  // The right edge of 9 lies past the width of 8. The whole update is refused, not cut to fit.
  const D3D11_BOX outside{6, 1, 0, 9, 3, 1};
  EXPECT_FALSE(small.UpdateSubresource(&outside, glyph, 10));

  CD3DTexture grown;
  ASSERT_TRUE(grown.Create(8, 8, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_R8_UNORM));
  const D3D11_BOX rows{0, 0, 0, 8, 4, 1};
  ASSERT_TRUE(grown.CopySubresourceRegion(0, 0, small, &rows));
  // Four rows placed at row 6 would end at 10, past the height of 8, so the copy must fail and
  // leave the target as it was.
  EXPECT_FALSE(grown.CopySubresourceRegion(0, 6, small, &rows));

  RecreateDevice();
  // The font method puts the coverage into the alpha channel.
  const unsigned int view = grown.GetShaderResource();
  m_rs.EnableBlending(false);
  // One pixel per texel, so that each pixel samples its texel's centre.
  CD3DHelper::DrawQuad(CRect(0, 0, 8, 8), 0xFFFFFFFF, 1, &view, nullptr, GuiShaderMethod::Font);
  // The first four are the corners of the written box. The next three lie just outside it, and (2,
  // 5) is below the rows that were copied, where a new texture must read 0.
  const struct
  {
    int texelX, texelY;
    std::uint32_t alpha;
  } texels[] = {{2, 1, 10}, {5, 1, 40}, {2, 2, 50}, {5, 2, 200},
                {1, 1, 0},  {6, 2, 0},  {2, 3, 0},  {2, 5, 0}};
  for (const auto& t : texels)
    EXPECT_EQ(t.alpha, Pixel(t.texelX, t.texelY) >> 24) << t.texelX << "," << t.texelY;
}

TEST_F(D3DResourceTest, OddWidthPlanesWrittenThroughALockReachTheTextureEachTime)
{
  // A video plane: one channel, rows of an odd width packed tight, written
  // anew for each picture.
  CD3DTexture plane;
  // Width 5 is deliberate ground for alignment errors: OpenGL assumes rows aligned to 4 bytes
  // unless told otherwise and would then step 8 bytes per row instead of 5.
  ASSERT_TRUE(plane.Create(5, 3, 1, D3D11_USAGE_DYNAMIC, DXGI_FORMAT_R8_UNORM));
  // The second round writes other values, so a view still showing the first picture would fail.
  // Texel (x, y) holds base + y * 5 + x; the last one, (4, 2), is 24 and then 114.
  for (const unsigned char base : {10, 100})
  {
    D3D11_MAPPED_SUBRESOURCE mapped;
    ASSERT_TRUE(plane.Lock(0, &mapped, D3D11_MAP_WRITE_DISCARD));
    // The loop below writes 15 bytes in one run, which is right only while rows have no padding.
    ASSERT_EQ(5u, mapped.RowPitch);
    auto* texels = static_cast<unsigned char*>(mapped.pData);
    for (int i = 0; i < 15; ++i)
      texels[i] = static_cast<unsigned char>(base + i);
    plane.Unlock(0);

    const unsigned int view = plane.GetShaderResource();
    m_rs.EnableBlending(false);
    CD3DHelper::DrawQuad(CRect(0, 0, 5, 3), 0xFFFFFFFF, 1, &view, nullptr, GuiShaderMethod::Font);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(static_cast<std::uint32_t>(base + y * 5 + x), Pixel(x, y) >> 24)
            << int{base} << " at " << x << "," << y;
  }
}

TEST_F(D3DResourceTest, BlockCompressedTexturesAreSavedAsBlockRows)
{
  if (!m_rs.IsFormatSupported(DXGI_FORMAT_BC1_UNORM, D3D11_FORMAT_SUPPORT_TEXTURE2D))
    GTEST_SKIP() << "no S3TC on this driver";
  // Every block: colour 0 pure red (RGB 565), all indices 0.
  std::vector<unsigned char> blocks(64 * 64 * 8, 0);
  for (std::size_t i = 0; i < blocks.size(); i += 8)
  {
    // A BC1 block is 8 bytes for 4 x 4 texels and starts with colour 0 in little-endian order:
    // bytes 0x00, 0xF8 make 0xF800, the five red bits set. Index 0 picks that colour for all 16
    // texels.
    blocks[i] = 0x00;
    blocks[i + 1] = 0xF8;
  }
  CD3DTexture texture;
  ASSERT_TRUE(
      texture.Create(256, 256, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_BC1_UNORM, blocks.data(), 512));
  texture.SaveTexture();
  // Pitch and size count blocks, not texels: 256 / 4 = 64 blocks x 8 bytes = 512 per block row,
  // and 64 such rows.
  EXPECT_EQ(512u, texture.GetSavedPitch());
  EXPECT_EQ(64u * 512u, texture.GetSavedSize());

  RecreateDevice();
  EXPECT_FALSE(texture.HasSavedData());
  Show(texture.GetShaderResource());
  EXPECT_EQ(0xFFFF0000u, Pixel(32, 32));
}

TEST_F(D3DResourceTest, ABufferMapsAsItsUsageAllows)
{
  const struct
  {
    D3D11_USAGE usage;
    D3D11_MAP map;
    bool maps;
  } cases[] = {
      {D3D11_USAGE_DEFAULT, D3D11_MAP_WRITE_DISCARD, false},
      {D3D11_USAGE_DYNAMIC, D3D11_MAP_WRITE_DISCARD, true},
      {D3D11_USAGE_DYNAMIC, D3D11_MAP_READ, false},
      {D3D11_USAGE_STAGING, D3D11_MAP_READ, true},
  };
  for (const auto& c : cases)
  {
    CD3DBuffer buffer;
    ASSERT_TRUE(
        buffer.Create(D3D11_BIND_VERTEX_BUFFER, 3, 0, DXGI_FORMAT_R32G32B32A32_FLOAT, c.usage));
    // The stride was passed as 0, so it comes from the format: four floats are 16 bytes, and three
    // elements make 48.
    EXPECT_EQ(16u, buffer.GetStride());
    EXPECT_EQ(48u, buffer.GetByteWidth());
    D3D11_MAPPED_SUBRESOURCE mapped;
    EXPECT_EQ(c.maps, buffer.Map(c.map, &mapped)) << c.usage << " " << c.map;
    // This also runs after a refused Map, so Unmap has to accept a buffer that is not mapped.
    buffer.Unmap();
  }
  CD3DBuffer empty;
  // A buffer of no elements is refused and leaves no name behind.
  EXPECT_FALSE(
      empty.Create(D3D11_BIND_VERTEX_BUFFER, 0, 4, DXGI_FORMAT_UNKNOWN, D3D11_USAGE_DEFAULT));
  EXPECT_EQ(0u, empty.Get());
}

TEST_F(D3DResourceTest, EffectsCompileWithTheirDefinesAndBindTextures)
{
  // One source serves both stages, told apart by VERTEX_SHADER and PIXEL_SHADER. It has no version
  // line, yet uses GLSL ES 3.00 features, so the effect must add one. Vertex numbers 0, 1 and 2
  // give (-1, -1), (3, -1) and (-1, 3), a triangle that covers the whole target without a vertex
  // buffer. The sample at (0.25, 0.25) is the centre of the red texel; if a define got lost, the
  // result would be blue.
  const std::string source = R"(
#ifdef VERTEX_SHADER
void main()
{
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef PIXEL_SHADER
precision mediump float;
uniform sampler2D picture;
out vec4 colour;
void main()
{
#if defined(A) && B == 1
  colour = texture(picture, vec2(0.25, 0.25));
#else
  colour = vec4(0.0, 0.0, 1.0, 1.0);
#endif
}
#endif
)";
  const std::vector<unsigned char> texels = Quadrants();
  CD3DTexture texture;
  ASSERT_TRUE(
      texture.Create(2, 2, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), 0));

  CD3DEffect effect;
  const CD3DEffect::DefinesMap defines{{"A", ""}, {"B", "1"}};
  ASSERT_TRUE(effect.Create(source, &defines)) << m_log.Text();
  EXPECT_TRUE(effect.SetTexture("picture", texture));
  // A name that the program has no sampler for is reported as false.
  EXPECT_FALSE(effect.SetTexture("nothing", texture));
  effect.Apply();
  glDrawArrays(GL_TRIANGLES, 0, 3);
  EXPECT_EQ(0xFFFF0000u, Pixel(5, 5));

  // The effect comes back with the new device, defines and all.
  RecreateDevice();
  ASSERT_NE(0u, effect.Get());
  ASSERT_TRUE(texture.Get());
  // The texture is bound anew, because the recreated program does not have to remember earlier
  // bindings.
  EXPECT_TRUE(effect.SetTexture("picture", texture));
  effect.Apply();
  glDrawArrays(GL_TRIANGLES, 0, 3);
  EXPECT_EQ(0xFFFF0000u, Pixel(5, 5));

  CD3DEffect broken;
  EXPECT_FALSE(broken.Create("this is not a shader", nullptr));
  EXPECT_TRUE(m_log.Has("CD3DEffect::CreateEffect(): "));
  EXPECT_EQ(0u, broken.Get());
  EXPECT_FALSE(broken.SetTexture("picture", texture));
}

TEST_F(D3DResourceTest, ShadersLogWhyTheyCannotBeMade)
{
  const D3D11_INPUT_ELEMENT_DESC layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
  const char* bad = "#version 300 es\nvoid main() { undefined(); }\n";
  // Empty code is turned down in Create before any compiling; code that calls an undeclared
  // function gets as far as CreateInternal.
  const struct
  {
    const char* code;
    const char* log;
  } vertexCases[] = {
      {"", "CD3DVertexShader::Create - Failed to load the vertex shader."},
      {bad, "CD3DVertexShader::CreateInternal - Failed to Create the vertex shader."},
  };
  for (const auto& c : vertexCases)
  {
    CD3DVertexShader shader;
    EXPECT_FALSE(shader.Create(c.code, std::strlen(c.code), layout, 1));
    EXPECT_TRUE(m_log.Has(c.log)) << c.log;
    EXPECT_FALSE(shader.IsInited());
    EXPECT_EQ(0u, shader.Get());
  }
  const char* good = "#version 300 es\nlayout(location = 0) in vec3 p;\nvoid main() { gl_Position "
                     "= vec4(p, 1.0); }\n";
  // The shader itself compiles, but a block-compressed format cannot describe a vertex attribute,
  // so the layout fails and Create as a whole reports false.
  const D3D11_INPUT_ELEMENT_DESC badLayout[] = {
      {"POSITION", 0, DXGI_FORMAT_BC1_UNORM, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
  CD3DVertexShader noLayout;
  EXPECT_FALSE(noLayout.Create(good, std::strlen(good), badLayout, 1));
  EXPECT_TRUE(m_log.Has("CD3DVertexShader::CreateInternal - Failed to create the input layout."));

  const struct
  {
    const char* code;
    const char* log;
  } pixelCases[] = {
      {"", "CD3DPixelShader::Create - "},
      {bad, "CD3DPixelShader::CreateInternal - Failed to Create the pixel shader."},
  };
  for (const auto& c : pixelCases)
  {
    CD3DPixelShader shader;
    EXPECT_FALSE(shader.Create(c.code, std::strlen(c.code)));
    EXPECT_TRUE(m_log.Has(c.log)) << c.log;
    EXPECT_EQ(0u, shader.Get());
  }

  CD3DVertexShader shader;
  ASSERT_TRUE(shader.Create(good, std::strlen(good), layout, 1));
  EXPECT_TRUE(m_log.Has("CD3DVertexShader::CreateInternal - Create the vertex shader."));
  EXPECT_TRUE(m_log.Has("CD3DVertexShader::CreateInternal - create the input layout."));
  RecreateDevice();
  // Both the shader and its input layout have to exist again on the new device without another
  // call to Create.
  EXPECT_TRUE(shader.IsInited());
  EXPECT_NE(0u, shader.Get());
  EXPECT_NE(0u, shader.GetInputLayout());
}

TEST_F(D3DResourceTest, HelperQuadsArePlainWithoutViewsWhateverTheMethod)
{
  const std::vector<unsigned char> texels = Quadrants();
  CD3DTexture texture;
  ASSERT_TRUE(
      texture.Create(2, 2, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(), 0));
  const unsigned int view = texture.GetShaderResource();
  m_rs.EnableBlending(false);
  for (GuiShaderMethod method :
       {GuiShaderMethod::Texture, GuiShaderMethod::Font, GuiShaderMethod::InterlacedOdd})
  {
    // A count of 0 with a valid pointer, and below a count of 1 with a null pointer, both mean
    // that there is no texture. The quad then takes the plain vertex colour instead of sampling
    // whatever was bound before.
    CD3DHelper::DrawQuad(CRect(0, 0, 64, 64), 0xFF808000, 0, &view, nullptr, method);
    EXPECT_EQ(0xFF808000u, Pixel(1, 1));
    CD3DHelper::DrawQuad(CRect(0, 0, 64, 64), 0xFF000080, 1, nullptr, nullptr, method);
    EXPECT_EQ(0xFF000080u, Pixel(40, 40));
  }
  // Corners go round the quad; the coordinates pick a part of the texture.
  const CPoint corners[4] = {CPoint(0, 0), CPoint(64, 0), CPoint(64, 64), CPoint(0, 64)};
  // The lower right texel has its centre at 0.75, so coordinates from there to 1.0 give pure white
  // over the whole quad.
  const CRect lowerRight(0.75f, 0.75f, 1.0f, 1.0f);
  CD3DHelper::DrawQuad(corners, 0xFFFFFFFF, 1, &view, &lowerRight, GuiShaderMethod::Texture);
  EXPECT_EQ(0xFFFFFFFFu, Pixel(2, 2));
  EXPECT_EQ(0xFFFFFFFFu, Pixel(60, 60));
}

TEST_F(D3DResourceTest, WorkerThreadsMakeAndFreeResourcesThroughTheRenderThread)
{
  const std::vector<unsigned char> texels = Quadrants();
  std::atomic<bool> done{false};
  bool made = false;
  unsigned int view = 0;
  CD3DTexture* texture = nullptr;
  // The worker has no GL context of its own, so its calls are carried out by the thread that made
  // the device, while the worker waits.
  std::thread worker([&] {
    texture = new CD3DTexture();
    made = texture->Create(2, 2, 1, D3D11_USAGE_DEFAULT, DXGI_FORMAT_B8G8R8A8_UNORM, texels.data(),
                           0);
    view = texture->GetShaderResource();
    done = true;
  });
  // Joining at once would hang: the worker waits for calls that this thread runs in
  // ProcessRenderThreadCalls. The loop ends when the worker sets done, its last step, and join
  // then returns promptly.
  while (!done)
  {
    m_rs.ProcessRenderThreadCalls();
    std::this_thread::yield();
  }
  worker.join();
  ASSERT_TRUE(made);
  Show(view);
  EXPECT_QUADRANTS();

  // The flag is reset before the second thread starts; otherwise the loop below would end at once
  // and the join could block.
  done = false;
  std::thread deleter([&] {
    delete texture;
    done = true;
  });
  while (!done)
  {
    m_rs.ProcessRenderThreadCalls();
    std::this_thread::yield();
  }
  deleter.join();
  // The view is a texture name, so GL itself can tell that deleting the object on another thread
  // freed it.
  EXPECT_EQ(GL_FALSE, glIsTexture(view));
}

} // namespace
