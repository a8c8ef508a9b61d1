/*
 * Checks the picture helpers, the format names and the vendor rule of the codec layer without
 * decoding anything. Source builds a small planar picture with patterned bytes, Image a zeroed
 * destination, and SameRows compares the visible bytes of the two after a copy. Row padding
 * differs between the two sides in several tests, so a copy that mixes up strides shows as a
 * mismatch. Pictures from AllocatePicture go back through FreePicture in the test that asked for
 * them.
 */
#include "player/streams/codecs/CodecsWiring.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/RenderBufferImage.h"
#include "settings/ApplicationSettingConditionsServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{

TEST(CodecUtils, SnapFrameDurationTable)
{
  struct Case
  {
    double in;
    double out;
    bool matched;
  };
  // A duration moves to a standard one when it is less than 20 µs away. 41687.5 lies about 20.8
  // from both 41666.7 and 41708.3 and stays as it is; 40020 is exactly 20 from 40000 and stays
  // too, while 40019.999 snaps.
  const Case cases[] = {
      {41710.0, 1e6 * 1001.0 / 24000.0, true},
      {41680.0, 1e6 / 24.0, true},
      {41687.5, 41687.5, false},
      {33350.0, 1e6 * 1001.0 / 30000.0, true},
      {40020.0, 40020.0, false},
      {40019.999, 40000.0, true},
      {16670.0, 1e6 / 60.0, true},
      {100000.0, 100000.0, false},
  };
  for (const auto& c : cases)
  {
    // Starts as the opposite of the expected flag, so a call that does not write it fails in the
    // true and in the false rows.
    bool matched = !c.matched;
    EXPECT_DOUBLE_EQ(CDVDCodecUtils::SnapFrameDuration(c.in, &matched), c.out) << c.in;
    EXPECT_EQ(matched, c.matched) << c.in;
    EXPECT_DOUBLE_EQ(CDVDCodecUtils::SnapFrameDuration(c.in), c.out);
  }
}

TEST(CodecUtils, AllocatePictureOfOddSize)
{
  DecodedPicture* picture = CDVDCodecUtils::AllocatePicture(5, 3);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 5u);
  EXPECT_EQ(picture->height, 3u);
  // The three planes lie back to back in one buffer. Chroma halves both sides and rounds down: 5x3
  // gives 15 luma bytes and 2x1 for each chroma plane, 15 + 2 + 2 = 19 in all.
  EXPECT_EQ(picture->data[1] - picture->data[0], 15);
  EXPECT_EQ(picture->data[2] - picture->data[1], 2);
  EXPECT_EQ(picture->data[3], nullptr);
  EXPECT_EQ(std::vector<int>(picture->lineSize, picture->lineSize + 4),
            (std::vector<int>{5, 2, 2, 0}));
  EXPECT_EQ(picture->flags, 0u);
  EXPECT_EQ(picture->format, 0);
  // The whole buffer is writable (ASan holds it to 19 bytes).
  std::memset(picture->data[0], 0x7f, 19);
  CDVDCodecUtils::FreePicture(picture);
}

// A source picture whose bytes tell their plane, row and column.
struct Source
{
  // picture.data points into these vectors, so they must not be resized later, and a copy of the
  // struct would still point at the buffers of the first.
  std::vector<uint8_t> planes[3];
  DecodedPicture picture{};

  // bpp counts bytes per sample and pad adds bytes behind each row. Chroma width rounds down but
  // chroma height rounds up, so a picture one row high still has one chroma row.
  Source(unsigned width, unsigned height, int bpp, int pad)
  {
    picture.width = width;
    picture.height = height;
    for (int p = 0; p < 3; ++p)
    {
      const int w = static_cast<int>(p ? width / 2 : width) * bpp;
      const int h = static_cast<int>(p ? (height + 1) / 2 : height);
      const int stride = w + pad;
      planes[p].resize(static_cast<size_t>(stride * h));
      // Padding gets the running pattern too, wrapping at 256. Neighbouring bytes differ, so a row
      // copied from a wrong offset is noticed.
      for (size_t i = 0; i < planes[p].size(); ++i)
        planes[p][i] = static_cast<uint8_t>(p * 80 + i);
      picture.data[p] = planes[p].data();
      picture.lineSize[p] = stride;
    }
  }
};

struct Image
{
  std::vector<uint8_t> planes[3];
  RenderBufferImage image;

  // shift shrinks chroma in both directions: 1 halves it, rounding down, and 0 keeps the full
  // size.
  Image(unsigned width, unsigned height, int bpp, int pad, int shift)
  {
    image.width = width;
    image.height = height;
    image.bpp = bpp;
    image.cshift_x = shift;
    image.cshift_y = shift;
    for (int p = 0; p < 3; ++p)
    {
      const int w = static_cast<int>(p ? width >> shift : width) * bpp;
      const int h = static_cast<int>(p ? height >> shift : height);
      image.stride[p] = w + pad;
      planes[p].assign(static_cast<size_t>(image.stride[p] * h), 0);
      image.plane[p] = planes[p].data();
      image.planesize[p] = static_cast<int>(planes[p].size());
    }
  }
};

// Compares the first bytes of each row and steps each side by its own stride, so the padding may
// differ.
bool SameRows(const uint8_t* a, int aStride, const uint8_t* b, int bStride, int bytes, int rows)
{
  for (int y = 0; y < rows; ++y)
  {
    if (std::memcmp(a + y * aStride, b + y * bStride, static_cast<size_t>(bytes)) != 0)
      return false;
  }
  return true;
}

TEST(CodecUtils, CopyPlanarToImageAtImageSize)
{
  struct Case
  {
    int bpp;
    int sourcePad;
    int imagePad;
  };
  // The last case makes the strides differ: a luma row holds 8 * 2 = 16 bytes, at stride 22 in the
  // source and 26 in the image.
  for (const Case c : {Case{1, 0, 0}, Case{1, 16, 0}, Case{2, 0, 0}, Case{2, 6, 10}})
  {
    Source source(8, 6, c.bpp, c.sourcePad);
    Image image(8, 6, c.bpp, c.imagePad, 1);
    ASSERT_TRUE(CDVDCodecUtils::CopyPlanarToImage(&image.image, &source.picture));
    for (int p = 0; p < 3; ++p)
    {
      const int bytes = (p ? 4 : 8) * c.bpp;
      const int rows = p ? 3 : 6;
      EXPECT_TRUE(SameRows(image.image.plane[p], image.image.stride[p], source.picture.data[p],
                           source.picture.lineSize[p], bytes, rows))
          << "bpp " << c.bpp << " plane " << p;
    }
  }
}

TEST(CodecUtils, CopiesRefuseAPictureThatOutgrowsTheImage)
{
  Source big(16, 12, 1, 0);
  Image small(8, 6, 1, 0, 1);
  // A refusal has to come before anything is written; this snapshot shows it for the luma plane.
  const std::vector<uint8_t> before = small.planes[0];
  EXPECT_FALSE(CDVDCodecUtils::CopyNV12ToImage(&small.image, &big.picture));
  EXPECT_FALSE(CDVDCodecUtils::CopyPackedToImage(&small.image, &big.picture));
  EXPECT_EQ(small.planes[0], before);

  // The planar copy reads as much as the image asks: a smaller picture
  // would be read past its end.
  Source tiny(4, 2, 1, 0);
  EXPECT_FALSE(CDVDCodecUtils::CopyPlanarToImage(&small.image, &tiny.picture));

  // An image whose stride cannot hold a row of the picture.
  Image narrow(16, 12, 1, 0, 1);
  narrow.image.stride[0] = 8;
  EXPECT_FALSE(CDVDCodecUtils::CopyNV12ToImage(&narrow.image, &big.picture));

  DecodedPicture* dst = CDVDCodecUtils::AllocatePicture(8, 6);
  EXPECT_FALSE(CDVDCodecUtils::CopyPlanarPicture(dst, &big.picture));
  CDVDCodecUtils::FreePicture(dst);
}

TEST(CodecUtils, NV12PackedAndPlanarPictureCopies)
{
  Source source(6, 4, 1, 2);
  Image image(6, 4, 1, 4, 1);
  // The constructor gave plane 1 a half-width row, 3 + 4 = 7 bytes. An interleaved row needs 6
  // bytes before its padding, so the plane is made anew with 10 * 2 bytes, and its pointer is set
  // again because assign may move the storage.
  image.image.stride[1] = 6 + 4;
  image.planes[1].assign(static_cast<size_t>(10 * 2), 0);
  image.image.plane[1] = image.planes[1].data();
  image.image.planesize[1] = 20;
  // NV12's second plane is interleaved: full width, half the rows.
  std::vector<uint8_t> uv(static_cast<size_t>(8 * 2));
  std::iota(uv.begin(), uv.end(), 200);
  source.picture.data[1] = uv.data();
  source.picture.lineSize[1] = 8;
  ASSERT_TRUE(CDVDCodecUtils::CopyNV12ToImage(&image.image, &source.picture));
  EXPECT_TRUE(SameRows(image.image.plane[0], 10, source.picture.data[0], 8, 6, 4));
  EXPECT_TRUE(SameRows(image.image.plane[1], 10, uv.data(), 8, 6, 2));

  Source packed(3, 4, 2, 0);
  Image packedImage(3, 4, 2, 0, 0);
  ASSERT_TRUE(CDVDCodecUtils::CopyPackedToImage(&packedImage.image, &packed.picture));
  EXPECT_TRUE(SameRows(packedImage.image.plane[0], 6, packed.picture.data[0], 6, 6, 4));

  // One row high: plane 0 only.
  Source row(8, 1, 1, 0);
  DecodedPicture* dst = CDVDCodecUtils::AllocatePicture(8, 1);
  // Cleared first so that the comparison cannot pass on leftover memory.
  std::memset(dst->data[0], 0, 8);
  ASSERT_TRUE(CDVDCodecUtils::CopyPlanarPicture(dst, &row.picture));
  EXPECT_EQ(std::memcmp(dst->data[0], row.picture.data[0], 8), 0);
  CDVDCodecUtils::FreePicture(dst);

  // The source strides are 9 and 6, the allocated ones 6 and 3, so one block copy per plane would
  // not do.
  Source planar(6, 4, 1, 3);
  dst = CDVDCodecUtils::AllocatePicture(6, 4);
  ASSERT_TRUE(CDVDCodecUtils::CopyPlanarPicture(dst, &planar.picture));
  for (int p = 0; p < 3; ++p)
    EXPECT_TRUE(SameRows(dst->data[p], dst->lineSize[p], planar.picture.data[p],
                         planar.picture.lineSize[p], p ? 3 : 6, p ? 2 : 4));
  CDVDCodecUtils::FreePicture(dst);
}

TEST(CodecUtils, RenderFormatNames)
{
  EXPECT_STREQ(RenderFormatToString(0), "NONE");
  EXPECT_STREQ(RenderFormatToString(RENDER_FMT_YUV420P10), "YV12P10");
  EXPECT_STREQ(RenderFormatToString(RENDER_FMT_YUYV422), "YUY2");
  EXPECT_STREQ(RenderFormatToString(RENDER_FMT_DXVA), "DXVA");
  // 19 still has a name; 20 and -1 lie outside the named values and must come back as the text
  // UNKNOWN.
  EXPECT_STREQ(RenderFormatToString(19), "MMAL");
  EXPECT_STREQ(RenderFormatToString(20), "UNKNOWN");
  EXPECT_STREQ(RenderFormatToString(-1), "UNKNOWN");
}

TEST(CodecUtils, CodecOptionVendorRule)
{
  struct Case
  {
    const char* vendor;
    const char* setting;
    bool visible;
  };
  // NVIDIA hides the VAAPI options and Intel the VDPAU ones, in either letter case.
  const Case cases[] = {
      {"NVIDIA Corporation", "videoplayer.usevdpaumpeg4", true},
      {"NVIDIA Corporation", "videoplayer.usevaapimpeg2", false},
      {"nvidia", "videoplayer.usevaapivc1", false},
      {"Intel Open Source Technology Center", "videoplayer.usevaapimpeg4", true},
      {"Intel", "videoplayer.usevaapivc1", true},
      {"intel", "videoplayer.usevdpaumpeg4", false},
      {"Mesa/X.org", "videoplayer.usevdpaumpeg4", true},
      {"", "videoplayer.usevaapimpeg2", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CDVDVideoCodec::IsCodecOptionAllowed(c.vendor, c.setting), c.visible)
        << c.vendor << " " << c.setting;

  // Through the program's wiring: without a render system, llvmpipe or any
  // other vendor, every option shows.
  WireCodecs();
  EXPECT_TRUE(GetServices<ApplicationSettingConditionsServices>()->isCodecOptionAllowed(
      "videoplayer.usevaapimpeg2"));
}

} // namespace
