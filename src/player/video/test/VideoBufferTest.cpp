/*
 * Checks the textures that YUVBuffer creates for each pixel format and takes them through one
 * cycle: StartDecode maps the planes for writing, Clear fills them with black, and StartRender
 * unmaps them for drawing. Plane memory can be read only between StartDecode and StartRender, so
 * the byte checks sit there.
 */
#include "player/video/VideoBuffer.h"

#include "VideoTestSupport.h"
#include "player/streams/codecs/DVDVideoCodec.h"

#include <gtest/gtest.h>

using videotest::VideoRenderTest;

class VideoBufferTest : public VideoRenderTest
{};

TEST_F(VideoBufferTest, PlaneLayoutsAndBlack)
{
  ASSERT_TRUE(OpenDevice(64, 32));
  struct Plane
  {
    unsigned int w, h;
    DXGI_FORMAT format;
  };
  struct Case
  {
    int format;
    unsigned int w, h;
    std::vector<Plane> planes;
    std::vector<std::uint8_t> firstBytes; // of each plane after Clear
  };
  // Chroma sizes round down: 721x481 gives 360x240. In the packed 4:2:2 formats one four-byte
  // texel holds two pixels, so 720 becomes 360. Their first byte is chroma for UYVY, 0x80 when
  // neutral, and luma for YUYV, 0 for black.
  const Case cases[] = {
      // The chroma planes are sampled from one texture of U, V pairs.
      {RENDER_FMT_YUV420P,
       1920,
       1080,
       {{1920, 1080, DXGI_FORMAT_R8_UNORM},
        {960, 540, DXGI_FORMAT_R8G8_UNORM},
        {960, 540, DXGI_FORMAT_R8G8_UNORM}},
       {0, 128, 128}},
      {RENDER_FMT_YUV420P,
       721,
       481,
       {{721, 481, DXGI_FORMAT_R8_UNORM},
        {360, 240, DXGI_FORMAT_R8G8_UNORM},
        {360, 240, DXGI_FORMAT_R8G8_UNORM}},
       {0, 128, 128}},
      {RENDER_FMT_YUV420P10,
       64,
       32,
       {{64, 32, DXGI_FORMAT_R16_UNORM},
        {32, 16, DXGI_FORMAT_R16_UNORM},
        {32, 16, DXGI_FORMAT_R16_UNORM}},
       {0, 0x00, 0x00}}, // words of 512 (checked below)
      {RENDER_FMT_NV12,
       64,
       32,
       {{64, 32, DXGI_FORMAT_R8_UNORM}, {32, 16, DXGI_FORMAT_R8G8_UNORM}},
       {0, 128}},
      {RENDER_FMT_UYVY422, 720, 576, {{360, 576, DXGI_FORMAT_B8G8R8A8_UNORM}}, {0x80}},
      {RENDER_FMT_YUYV422, 720, 576, {{360, 576, DXGI_FORMAT_B8G8R8A8_UNORM}}, {0x00}},
  };
  for (const Case& c : cases)
  {
    YUVBuffer buffer;
    ASSERT_TRUE(buffer.Create(c.format, c.w, c.h, true)) << c.format;
    ASSERT_EQ(buffer.GetActivePlanes(), c.planes.size()) << c.format;
    buffer.StartDecode();
    buffer.StartDecode(); // maps once
    EXPECT_FALSE(buffer.IsReadyToRender());
    buffer.Clear();
    for (std::size_t p = 0; p < c.planes.size(); ++p)
    {
      const CD3DTexture& texture = buffer.PlaneTexture(static_cast<unsigned int>(p));
      EXPECT_EQ(texture.GetWidth(), c.planes[p].w) << c.format << " plane " << p;
      EXPECT_EQ(texture.GetHeight(), c.planes[p].h) << c.format << " plane " << p;
      EXPECT_EQ(texture.GetFormat(), c.planes[p].format) << c.format << " plane " << p;
      ASSERT_NE(buffer.planes[p].rect.pData, nullptr);
      EXPECT_EQ(static_cast<const std::uint8_t*>(buffer.planes[p].rect.pData)[0], c.firstBytes[p])
          << c.format << " plane " << p;
      // Neutral 10-bit chroma is 512, or 0x0200. Its low byte comes first in memory and is 0, so
      // the byte check alone could not tell it from an empty plane.
      if (c.format == RENDER_FMT_YUV420P10 && p > 0)
      {
        std::uint16_t word = 0;
        std::memcpy(&word, buffer.planes[p].rect.pData, 2);
        EXPECT_EQ(word, 512) << "plane " << p;
      }
    }
    RenderBufferImage image;
    buffer.FillImage(image);
    // Counts bytes per sample, and a 10-bit sample takes a 16-bit word.
    EXPECT_EQ(image.bpp, c.format == RENDER_FMT_YUV420P10 ? 2 : 1);
    buffer.StartRender();
    EXPECT_TRUE(buffer.IsReadyToRender());
    EXPECT_EQ(buffer.planes[0].rect.pData, nullptr);
    buffer.StartRender(); // nothing to unmap
  }

  // A refused format must leave no active planes behind, or later calls would work on textures
  // that were never made.
  YUVBuffer vdpau;
  EXPECT_FALSE(vdpau.Create(RENDER_FMT_VDPAU, 64, 32, true));
  EXPECT_EQ(vdpau.GetActivePlanes(), 0u);

  // Software buffers are staging textures the converter reads back.
  YUVBuffer staging;
  ASSERT_TRUE(staging.Create(RENDER_FMT_YUV420P, 64, 32, false));
  EXPECT_EQ(staging.planes[0].texture.GetUsage(), D3D11_USAGE_STAGING);
}
