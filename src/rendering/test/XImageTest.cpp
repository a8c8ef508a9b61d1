/*
 * Checks CXImage by making pictures, loading them from memory and comparing sizes, orientation,
 * alpha and pixels with known values. Small pictures come from ImageMagick's convert, run in a
 * temporary folder and read back as bytes; huge ones come from the PictureBombs helpers. A loader
 * is used in a fixed order: LoadImageFromMemory with a size limit, then the getters, then Decode
 * into a BGRA buffer the test owns. Thumbnails go the other way, from BGRA pixels to an encoded
 * buffer that is loaded again.
 */
#include "rendering/XImage.h"

#include "rendering/DecodeBudget.h"
#include "rendering/lib/TextureFormat.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PictureBombs.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

class XImageTest : public ::testing::Test
{
protected:
  // A skip raised in SetUp keeps the test body from running, so without convert every test of this
  // fixture is skipped, also those that need no converted picture.
  void SetUp() override
  {
    if (!testsupport::HaveTool("convert"))
      GTEST_SKIP() << "ImageMagick is missing";
  }
  // Runs convert with the given arguments and the output path last; the extension of name chooses
  // the format written. A failing convert is recorded by EXPECT_EQ, which does not stop the test,
  // so the read below still happens.
  std::string Make(const std::vector<std::string>& args, const std::string& name)
  {
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(m_temp.Path(name));
    EXPECT_EQ(testsupport::RunTool(command), 0);
    return testsupport::ReadFile(m_temp.Path(name));
  }
  // Takes a mutable string because the loader wants a non-const pointer. The pointer holds while
  // the string lives and is not resized.
  static unsigned char* Bytes(std::string& data)
  {
    return reinterpret_cast<unsigned char*>(data.data());
  }
  testsupport::CTempFolder m_temp{"pemtar-ximage"};
};

TEST_F(XImageTest, PngWithAlphaDecodesTopDown)
{
  // Top row red and opaque, bottom row blue and half transparent.
  std::string png = Make({"-size", "3x2", "xc:red", "-alpha", "set", "-region", "3x1+0+1", "-fill",
                          "rgba(0,0,255,0.5)", "-draw", "color 0,0 reset", "+region"},
                         "a.png");
  CXImage loader("image/png");
  ASSERT_TRUE(loader.LoadImageFromMemory(Bytes(png), static_cast<unsigned int>(png.size()), 0, 0));
  EXPECT_EQ(loader.Width(), 3u);
  EXPECT_EQ(loader.Height(), 2u);
  EXPECT_TRUE(loader.hasAlpha());
  EXPECT_EQ(loader.originalWidth(), 3u);

  std::vector<uint8_t> pixels(2 * 2 * 4, 0xEE);
  // The buffer is 2 wide and the picture 3, so each row gives its first two pixels, at 8 bytes a
  // row.
  ASSERT_TRUE(loader.Decode(pixels.data(), 2, 2, 8, FMT_A8R8G8B8)) << "the left part of each row";
  // Bytes in the order blue, green, red, alpha: two opaque red pixels, then two blue ones whose
  // alpha 0.5 * 255 = 127.5 is stored as 128. The tolerance of 1 below allows for rounding.
  const std::vector<uint8_t> expected = {0,   0, 255, 255, 0,   0, 255, 255,
                                         255, 0, 0,   128, 255, 0, 0,   128};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(pixels[i], expected[i], 1) << i;
  EXPECT_FALSE(loader.Decode(pixels.data(), 2, 2, 8, FMT_A8R8G8B8))
      << "the picture is released after decoding";
}

TEST_F(XImageTest, LargePicturesAreReducedToTheLimitAndJpegKeepsItsOrientation)
{
  std::string png = Make({"-size", "400x100", "xc:green"}, "wide.png");
  CXImage loader("image/png");
  ASSERT_TRUE(
      loader.LoadImageFromMemory(Bytes(png), static_cast<unsigned int>(png.size()), 100, 100));
  // 400x100 has to fit in 100x100, so both sides are divided by 4 and the shape is kept: 100x25.
  // originalWidth still tells the 400 from before the reduction.
  EXPECT_EQ(loader.Width(), 100u);
  EXPECT_EQ(loader.Height(), 25u);
  EXPECT_EQ(loader.originalWidth(), 400u);
  EXPECT_FALSE(loader.hasAlpha());

  // Skipping here leaves out the JPEG half alone; the PNG checks above have already run.
  if (!testsupport::HaveTool("exiftool"))
    GTEST_SKIP() << "exiftool is missing";
  Make({"-size", "16x8", "xc:gray"}, "r.jpg");
  // With -n the 8 is taken as the tag's number, not as its description. The tool changes the file
  // on disk, so the bytes are read again afterwards and what Make returned is not used.
  ASSERT_EQ(testsupport::RunTool({"exiftool", "-q", "-overwrite_original", "-Orientation=8", "-n",
                                  m_temp.Path("r.jpg")}),
            0);
  std::string jpeg = testsupport::ReadFile(m_temp.Path("r.jpg"));
  // Here the loader gets a path in place of a MIME type, and the load must succeed all the same.
  CXImage fallback("/some/path/r.jpg");
  ASSERT_TRUE(
      fallback.LoadImageFromMemory(Bytes(jpeg), static_cast<unsigned int>(jpeg.size()), 0, 0));
  // Orientation 8 stands for a quarter turn, yet the width stays 16: the loader reports the turn
  // and leaves the size as stored.
  EXPECT_EQ(fallback.Orientation(), 8u);
  EXPECT_EQ(fallback.Width(), 16u);
}

// The picture types without a loader of their own decode through FFmpeg's
// image decoders with the colours ImageMagick reads from the same file.
TEST_F(XImageTest, OtherTypesDecodeWithTheirColoursAndOrientation)
{
  // Four colours in a row over a grey row, so that order and flips show.
  const std::vector<std::string> draw = {
      "-size",     "4x2",   "xc:gray50",       "-fill",     "red",      "-draw", "point 0,0",
      "-fill",     "lime",  "-draw",           "point 1,0", "-fill",    "blue",  "-draw",
      "point 2,0", "-fill", "rgb(200,150,50)", "-draw",     "point 3,0"};
  struct Case
  {
    const char* file;
    std::vector<std::string> options;
    const char* type;
  };
  // The options follow the drawing arguments, so they act on the finished picture. q.tga stores
  // its top row first, unlike p.tga, and is named by path, so both row orders and both ways of
  // naming the type are covered.
  const Case cases[] = {
      {"p.bmp", {"-type", "TrueColor"}, "image/bmp"},
      {"p.tiff", {}, "image/tiff"},
      {"p.tga", {}, "image/tga"},
      {"q.tga", {"-orient", "TopLeft"}, "/some/folder/q.tga"},
      {"p.pcx", {"-type", "TrueColor"}, "image/x-pcx"},
      {"p.webp", {"-define", "webp:lossless=true"}, "image/webp"},
      {"p.ppm", {}, "image/x-portable-pixmap"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = draw;
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string encoded = Make(args, c.file);
    // ImageMagick keeps a TGA's rows as stored, bottom row first unless its
    // origin says otherwise; as shown, they are turned upright.
    std::string expected;
    // Raw 8-bit BGRA on standard output, the layout Decode writes, so 4 * 2 * 4 = 32 bytes can be
    // compared one by one.
    ASSERT_EQ(
        testsupport::RunToolForOutput(
            {"convert", m_temp.Path(c.file), "-auto-orient", "-depth", "8", "bgra:-"}, expected),
        0);
    CXImage loader(c.type);
    ASSERT_TRUE(loader.LoadImageFromMemory(Bytes(encoded),
                                           static_cast<unsigned int>(encoded.size()), 0, 0));
    ASSERT_EQ(loader.Width(), 4u);
    ASSERT_EQ(loader.Height(), 2u);
    EXPECT_FALSE(loader.hasAlpha());
    std::vector<uint8_t> pixels(4 * 2 * 4, 0);
    ASSERT_TRUE(loader.Decode(pixels.data(), 4, 2, 16, FMT_A8R8G8B8));
    ASSERT_EQ(expected.size(), pixels.size());
    // The cast matters where char is signed: 0xFF would otherwise compare as -1, not 255.
    for (size_t i = 0; i < pixels.size(); ++i)
      EXPECT_NEAR(pixels[i], static_cast<uint8_t>(expected[i]), 8) << "byte " << i;
  }

  // Alpha that is used, and a TIFF's orientation tag.
  std::string tga = Make({"-size", "2x2", "xc:rgba(0,0,255,0.5)"}, "alpha.tga");
  CXImage alpha("image/tga");
  ASSERT_TRUE(alpha.LoadImageFromMemory(Bytes(tga), static_cast<unsigned int>(tga.size()), 0, 0));
  EXPECT_TRUE(alpha.hasAlpha());
  std::string tiff = Make({"-size", "6x3", "xc:red", "-orient", "RightTop"}, "turned.tiff");
  CXImage turned("image/tiff");
  ASSERT_TRUE(
      turned.LoadImageFromMemory(Bytes(tiff), static_cast<unsigned int>(tiff.size()), 0, 0));
  // RightTop is orientation 6, also a quarter turn, and again the width of the 6x3 picture is not
  // swapped.
  EXPECT_EQ(turned.Orientation(), 6u);
  EXPECT_EQ(turned.Width(), 6u);

  // What is neither a picture nor a TGA by name is refused, also when the
  // bytes would pass for a sound.
  testsupport::CLogCapture log;
  for (const char* type : {"image/tga", "image/bmp"})
  {
    std::string junk(64, '\xFF');
    junk.replace(0, 3, "ID3");
    CXImage refused(type);
    EXPECT_FALSE(
        refused.LoadImageFromMemory(Bytes(junk), static_cast<unsigned int>(junk.size()), 0, 0))
        << type;
  }
}

// A few bytes that ask for a huge picture: decoded at the size wished for,
// the decoder's own picture within what decodes may hold, or refused.
TEST_F(XImageTest, PixelBombsAreReducedAsTheyDecodeOrRefused)
{
  struct Case
  {
    const char* name;
    std::string file;
    unsigned int width;
    std::array<int, 3> bgr; // none when refused
  };
  // No colour byte is negative, so this value cannot be mistaken for a real colour and also marks
  // the cases that must be refused.
  const std::array<int, 3> none = {-1, -1, -1};
  const Case cases[] = {
      // One byte a pixel in the decoder: 256 MB.
      {"run-length bmp", testsupport::RunLengthBmp(16000, 16000, {255, 0, 0}), 16000, {0, 0, 255}},
      // Row by row.
      {"png", testsupport::OneColourPng(16000, 16000, {0, 255, 0}, false), 16000, {0, 255, 0}},
      // Whole at four bytes a pixel: 977 MB.
      {"interlaced png", testsupport::OneColourPng(16000, 16000, {0, 255, 0}, true), 0, none},
      {"webp", testsupport::OneColourWebp(8000, 8000, {255, 0, 0, 255}), 8000, {255, 0, 0}},
      {"large webp", testsupport::OneColourWebp(15000, 15000, {255, 0, 0, 255}), 0, none},
      // The strip is inflated beside the picture: twice 256 MB.
      {"deflated tiff", testsupport::DeflatedGreyTiff(16000, 16000), 0, none},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::CLogCapture log;
    // A copy, since the case is const and Bytes needs a mutable string.
    std::string file = c.file;
    CXImage loader("image/unknown");
    const bool loaded = loader.LoadImageFromMemory(Bytes(file),
                                                   static_cast<unsigned int>(file.size()), 64, 64);
    // Checked before the result is looked at: whether the load succeeded or was refused, nothing
    // may stay counted in the budget, even while the loader still exists.
    EXPECT_EQ(CDecodeBudget::Held(), 0u);
    ASSERT_EQ(loaded, c.bgr != none) << log.Text();
    if (!loaded)
    {
      EXPECT_TRUE(log.Has("picture needs")) << log.Text();
      continue;
    }
    EXPECT_EQ(loader.Width(), 64u);
    EXPECT_EQ(loader.Height(), 64u);
    EXPECT_EQ(loader.originalWidth(), c.width);
    std::vector<uint8_t> pixels(64 * 64 * 4, 0);
    ASSERT_TRUE(loader.Decode(pixels.data(), 64, 64, 64 * 4, FMT_A8R8G8B8));
    // Samples the first pixel, the one at row 32, column 32, at byte (32 * 64 + 32) * 4 = 8320,
    // and the last, at 16384 - 4 = 16380. Alpha is not compared.
    for (const size_t at : {size_t{0}, size_t{(32 * 64 + 32) * 4}, pixels.size() - 4})
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pixels[at + i], c.bgr[i], 2) << at;
  }
}

TEST_F(XImageTest, FailuresAndThumbnails)
{
  testsupport::CLogCapture log;
  std::string junk = "not a picture at all";
  CXImage loader("image/bmp");
  EXPECT_FALSE(
      loader.LoadImageFromMemory(Bytes(junk), static_cast<unsigned int>(junk.size()), 0, 0));
  EXPECT_TRUE(log.Has("Texture manager unable to load image from memory"));
  std::vector<uint8_t> pixels(16);
  // After a failed load there is no picture, so Decode has to answer false.
  EXPECT_FALSE(loader.Decode(pixels.data(), 2, 2, 8, FMT_A8R8G8B8));

  // Opaque red, half transparent green, opaque blue and fully transparent white; the mixed alpha
  // lets the PNG and JPEG results differ.
  std::vector<uint8_t> bgra = {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 255, 255, 255, 255, 0};
  for (const char* file : {"thumb.png", "thumb.jpg"})
  {
    CXImage encoder("image/png");
    unsigned char* output = nullptr;
    unsigned int size = 0;
    ASSERT_TRUE(
        encoder.CreateThumbnailFromSurface(bgra.data(), 2, 2, FMT_A8R8G8B8, 8, file, output, size))
        << file;
    ASSERT_NE(output, nullptr);
    // The type says PNG for the JPEG thumbnail too, so loading must not depend on the type being
    // right.
    CXImage decoder("image/png");
    ASSERT_TRUE(decoder.LoadImageFromMemory(output, size, 0, 0)) << file;
    EXPECT_EQ(decoder.Width(), 2u);
    // The PNG keeps its alpha and the JPEG, which cannot store any, comes back without.
    EXPECT_EQ(decoder.hasAlpha(), std::string(file) == "thumb.png") << file;
    // Released last, because the decoder has read from output, which belongs to the encoder.
    encoder.ReleaseThumbnailBuffer();
  }
  unsigned char* output = nullptr;
  unsigned int size = 0;
  EXPECT_FALSE(
      CXImage("image/png")
          .CreateThumbnailFromSurface(nullptr, 2, 2, FMT_A8R8G8B8, 8, "x.png", output, size));
}

} // namespace
