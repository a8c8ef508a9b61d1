/*
 * Checks CJpegIO from loading and scaling through decoding to thumbnail encoding, with
 * ImageMagick, djpeg, cjpeg and exiftool supplying pictures or reference pixels.
 * LoadImageFromMemory comes first in each decode: it reads the header and fixes the scaled size,
 * which the caller then uses to size the buffer for Decode. The source pictures are made once in a
 * folder shared by the suite, so a test that needs to alter one works on a copy. EXIF parsing is
 * also tested directly on hand-built blocks.
 */
#include "rendering/JpegIO.h"

#include "rendering/RenderSystemDX.h"
#include "rendering/lib/TextureFormat.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// A device that is never opened: only its texture limit is read.
class LimitsRenderSystem : public CRenderSystemDX
{
public:
  explicit LimitsRenderSystem(int maxTextureSize) { m_maxTextureSize = maxTextureSize; }
};

// Pixels of a binary PPM ("P6 w h 255" then R, G, B rows).
bool ReadPpm(const std::string& bytes, unsigned int& width, unsigned int& height,
             std::string& pixels)
{
  unsigned int maxValue = 0;
  int consumed = 0;
  // %n stores how many characters were read without adding to the return value, so a full match
  // returns 3. Only a maximum of 255 is accepted, because the callers treat a sample as one byte.
  if (sscanf(bytes.c_str(), "P6 %u %u %u%n", &width, &height, &maxValue, &consumed) != 3 ||
      maxValue != 255)
    return false;
  // Exactly one whitespace byte separates the header from the pixels, hence the + 1. Skipping more
  // could swallow pixel bytes that happen to look like whitespace.
  pixels = bytes.substr(static_cast<size_t>(consumed) + 1);
  return pixels.size() == size_t{width} * height * 3;
}

class JpegIOTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The folder is created even without ImageMagick; it then stays empty, and SetUp skips each
    // test before it could look for a picture.
    s_temp = std::make_unique<testsupport::CTempFolder>("pemtar-jpeg");
    if (!testsupport::HaveTool("convert"))
      return;
    // One large photograph-like picture and a few small ones, made once.
    testsupport::RunTool({"convert", "-size", "4000x3000", "gradient:#ff2000-#0040ff", "-swirl",
                          "90", "-quality", "85", s_temp->Path("big.jpg")});
    testsupport::RunTool({"convert", "-size", "1920x1080", "xc:gray", s_temp->Path("hd.jpg")});
    testsupport::RunTool(
        {"convert", "-size", "64x48", "gradient:red-blue", s_temp->Path("small.jpg")});
  }
  // Ends the folder with the suite instead of leaving it to static destruction at program exit.
  static void TearDownTestSuite() { s_temp.reset(); }

  void SetUp() override
  {
    if (!testsupport::HaveTool("convert"))
      GTEST_SKIP() << "ImageMagick is missing";
  }

  static std::string Read(const std::string& name)
  {
    return testsupport::ReadFile(s_temp->Path(name));
  }
  // The loader takes a pointer to non-const bytes, so the string passed in must be modifiable and
  // must outlive the pointer.
  static unsigned char* Bytes(std::string& data)
  {
    return reinterpret_cast<unsigned char*>(data.data());
  }

  static std::unique_ptr<testsupport::CTempFolder> s_temp;
};

std::unique_ptr<testsupport::CTempFolder> JpegIOTest::s_temp;

TEST_F(JpegIOTest, LargePictureDecodesAtTheDctScaleLikeDjpeg)
{
  if (!testsupport::HaveTool("djpeg"))
    GTEST_SKIP() << "djpeg is missing";
  std::string jpeg = Read("big.jpg");
  ASSERT_FALSE(jpeg.empty());
  CJpegIO loader;
  ASSERT_TRUE(
      loader.LoadImageFromMemory(Bytes(jpeg), static_cast<unsigned int>(jpeg.size()), 1280, 720));
  // Scales are eighths of the full size. For 4000 x 3000, 2/8 gives 1000 x 750, which is narrower
  // than the wished 1280, so 3/8 with 1500 x 1125 is the first that covers it.
  EXPECT_EQ(loader.ScaleNumerator(), 3u);
  ASSERT_EQ(loader.Width(), 1500u);
  ASSERT_EQ(loader.Height(), 1125u);

  std::string expected;
  unsigned int width = 0, height = 0;
  // djpeg decodes the same file at the same scale, so its output can serve as an exact reference.
  ASSERT_EQ(testsupport::RunTool({"djpeg", "-scale", "3/8", "-ppm", "-outfile",
                                  s_temp->Path("big.ppm"), s_temp->Path("big.jpg")}),
            0);
  ASSERT_TRUE(ReadPpm(Read("big.ppm"), width, height, expected));
  ASSERT_EQ(width, 1500u);

  std::string rgb(expected.size(), '\0');
  ASSERT_TRUE(loader.Decode(Bytes(rgb), 1500, 1125, 1500 * 3, FMT_RGB8));
  EXPECT_TRUE(rgb == expected) << "pixel for pixel";

  std::vector<unsigned char> argb(1500 * 1125 * 4);
  ASSERT_TRUE(loader.Decode(argb.data(), 1500, 1125, 1500 * 4, FMT_A8R8G8B8));
  size_t mismatches = 0;
  // In memory A8R8G8B8 is blue, green, red, alpha, so byte 0 is held against the third PPM byte
  // and byte 2 against the first. Mismatches are counted so that a fault gives one failure, not up
  // to 1,687,500.
  for (size_t i = 0; i < 1500 * 1125; ++i)
  {
    mismatches += argb[i * 4] != static_cast<unsigned char>(expected[i * 3 + 2]) ||
                  argb[i * 4 + 2] != static_cast<unsigned char>(expected[i * 3]) ||
                  argb[i * 4 + 3] != 0xFF;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(JpegIOTest, ScaleIsTheSmallestThatCoversTheWishWithinTheTextureLimit)
{
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // The settings object is shared by the whole process, so the two values are saved here and put
  // back after the table. Fixed values keep the rows with a 0 x 0 wish independent of the
  // configured defaults.
  const unsigned int savedImage = advanced.imageRes;
  const unsigned int savedFanart = advanced.fanartRes;
  advanced.imageRes = 720;
  advanced.fanartRes = 1080;
  // The limit wins over the wish: in the first row 4/8 gives 2000 x 1500 and 5/8 would be 2500
  // wide. The floor is 1/8, so a limit of 256 still yields 500 x 375. The last row drops from 1920
  // to 4/8 because 5/8 would be 1200, above 1024.
  struct Case
  {
    const char* file;
    unsigned int wishWidth, wishHeight;
    int maxTexture; // 0: no render system
    unsigned int width, height;
  } cases[] = {
      {"big.jpg", 2048, 2048, 2048, 2000, 1500}, // 5/8 would pass the limit
      {"big.jpg", 8000, 8000, 0, 2000, 1500}, // 2048 without one
      {"big.jpg", 0, 0, 4096, 1500, 1125}, // default: 1280 x 720
      {"big.jpg", 100, 100, 256, 500, 375}, // too large even at 1/8
      {"big.jpg", 8000, 8000, 8192, 4000, 3000}, // wish beyond the picture
      {"hd.jpg", 0, 0, 2048, 1920, 1080}, // fan-art size: at full size
      {"hd.jpg", 0, 0, 1024, 960, 540},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<LimitsRenderSystem> renderSystem;
    // Declared after renderSystem so that it is destroyed first: the wiring refers to that object
    // and must end before the object does.
    std::optional<testsupport::CScopedD3DRenderSystem> wired;
    if (c.maxTexture != 0)
    {
      renderSystem = std::make_unique<LimitsRenderSystem>(c.maxTexture);
      wired.emplace(*renderSystem);
    }
    std::string jpeg = Read(c.file);
    CJpegIO loader;
    ASSERT_TRUE(loader.LoadImageFromMemory(Bytes(jpeg), static_cast<unsigned int>(jpeg.size()),
                                           c.wishWidth, c.wishHeight));
    EXPECT_EQ(loader.Width(), c.width) << c.file << " " << c.wishWidth << " max " << c.maxTexture;
    EXPECT_EQ(loader.Height(), c.height) << c.file << " " << c.wishWidth << " max " << c.maxTexture;
    EXPECT_EQ(loader.originalWidth(), 0u);
  }
  advanced.imageRes = savedImage;
  advanced.fanartRes = savedFanart;
}

TEST_F(JpegIOTest, ExifOrientationOfTheFirstApp1Marker)
{
  if (!testsupport::HaveTool("exiftool"))
    GTEST_SKIP() << "exiftool is missing";
  // Works on a copy, because small.jpg is shared with the other tests.
  ASSERT_EQ(testsupport::RunTool({"cp", s_temp->Path("small.jpg"), s_temp->Path("rotated.jpg")}),
            0);
  ASSERT_EQ(testsupport::RunTool({"exiftool", "-q", "-overwrite_original", "-Orientation=6", "-n",
                                  s_temp->Path("rotated.jpg")}),
            0);
  std::string jpeg = Read("rotated.jpg");
  CJpegIO loader;
  ASSERT_TRUE(
      loader.LoadImageFromMemory(Bytes(jpeg), static_cast<unsigned int>(jpeg.size()), 0, 0));
  EXPECT_EQ(loader.Orientation(), 6u);

  // An XMP block ahead of the EXIF one hides it.
  const std::string xmp = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + "<x/>";
  // An APP1 segment: the marker, then a length with the high byte first that counts its own two
  // bytes but not the marker. The 33 bytes of payload give 35, stored as 0x00 0x23.
  std::string segment = "\xFF\xE1";
  segment += static_cast<char>((xmp.size() + 2) >> 8);
  segment += static_cast<char>((xmp.size() + 2) & 0xFF);
  segment += xmp;
  // The first two bytes are the start-of-image marker, which has to stay in front; the new segment
  // goes right behind it and so ahead of the EXIF one.
  std::string withXmp = jpeg.substr(0, 2) + segment + jpeg.substr(2);
  CJpegIO second;
  ASSERT_TRUE(
      second.LoadImageFromMemory(Bytes(withXmp), static_cast<unsigned int>(withXmp.size()), 0, 0));
  // 0 means no orientation was found. The EXIF segment is still in the file, but only the first
  // APP1 is looked at.
  EXPECT_EQ(second.Orientation(), 0u);
}

TEST_F(JpegIOTest, ExifBlocksAreReadWithinTheirBounds)
{
  // Builds an EXIF block of 28 bytes: 6 of signature, 8 of TIFF header, a 2-byte entry count and
  // one 12-byte entry. The directory offset counts from the TIFF header, not from the start of the
  // block, so 8 points right behind that header.
  auto block = [](bool motorola, uint16_t tag, uint16_t value, uint32_t ifdOffset = 8,
                  uint16_t entries = 1) {
    std::string b = std::string("Exif\0\0", 6);
    auto put16 = [&](uint16_t v) {
      b += static_cast<char>(motorola ? v >> 8 : v & 0xFF);
      b += static_cast<char>(motorola ? v & 0xFF : v >> 8);
    };
    // Both the order of the halves and the bytes within them follow the byte order: 8 becomes 00
    // 00 00 08 for "MM" and 08 00 00 00 for "II".
    auto put32 = [&](uint32_t v) {
      put16(static_cast<uint16_t>(motorola ? v >> 16 : v & 0xFFFF));
      put16(static_cast<uint16_t>(motorola ? v & 0xFFFF : v >> 16));
    };
    b += motorola ? "MM" : "II";
    put16(42);
    put32(ifdOffset);
    put16(entries);
    put16(tag);
    // Type 3 is a 16-bit value and the count is 1, so the value lies in the first two bytes of the
    // 4-byte value field and the other two are padding.
    put16(3);
    put32(1);
    put16(value);
    put16(0);
    return b;
  };
  // Several rows hold a value that would pass if the reader cut it down: 0x0106 has the valid 6 in
  // its low byte, and offset 0x10008 has the correct 8 in its low 16 bits. The shortened block
  // ends 6 bytes into its 12-byte entry, before the value. The row with 5000 entries uses another
  // tag, so the search goes on past the single real entry and must stop at the end of the data.
  struct Case
  {
    const char* what;
    std::string data;
    unsigned int orientation;
  } cases[] = {
      {"little-endian", block(false, 0x0112, 3), 3},
      {"big-endian", block(true, 0x0112, 8), 8},
      {"another tag only", block(false, 0x0100, 3), 0},
      {"value above 8", block(false, 0x0112, 9), 0},
      {"value with a high byte", block(false, 0x0112, 0x0106), 0},
      {"directory past the end", block(false, 0x0112, 3, 4000), 0},
      {"directory offset above 16 bits", block(false, 0x0112, 3, 0x10008), 0},
      {"more entries than bytes", block(false, 0x0100, 3, 8, 5000), 0},
      {"entry cut short", block(false, 0x0112, 3).substr(0, 6 + 8 + 2 + 6), 0},
      {"not exif", "Exig" + block(false, 0x0112, 3).substr(4), 0},
      {"bad byte order", std::string("Exif\0\0IM", 8) + block(false, 0x0112, 3).substr(8), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CJpegIO::GetExifOrientation(reinterpret_cast<const unsigned char*>(c.data.data()),
                                          static_cast<unsigned int>(c.data.size())),
              c.orientation)
        << c.what;
  EXPECT_EQ(CJpegIO::GetExifOrientation(nullptr, 0), 0u);
}

TEST_F(JpegIOTest, DecodeKeepsToTheDestination)
{
  std::string jpeg = Read("small.jpg");
  CJpegIO loader;
  ASSERT_TRUE(
      loader.LoadImageFromMemory(Bytes(jpeg), static_cast<unsigned int>(jpeg.size()), 64, 48));
  ASSERT_EQ(loader.Width(), 64u);
  std::vector<unsigned char> full(64 * 48 * 3);
  ASSERT_TRUE(loader.Decode(full.data(), 64, 48, 64 * 3, FMT_RGB8));

  // A narrower destination gets only its own columns, whichever format.
  std::vector<unsigned char> narrow(10 * 48 * 3);
  ASSERT_TRUE(loader.Decode(narrow.data(), 10, 48, 10 * 3, FMT_RGB8));
  // Ten pixels of 3 bytes make 30 bytes a row, against 192 in the full picture. Matching row by
  // row shows that the surplus columns are dropped and do not spill into the next row.
  for (unsigned int y = 0; y < 48; ++y)
    ASSERT_EQ(memcmp(&narrow[y * 30], &full[y * 64 * 3], 30), 0) << y;
  std::vector<unsigned char> narrowArgb(10 * 48 * 4);
  ASSERT_TRUE(loader.Decode(narrowArgb.data(), 10, 48, 40, FMT_A8R8G8B8));
  // The first ARGB byte is blue, which is the third byte of the RGB pixel.
  EXPECT_EQ(narrowArgb[0], full[2]);
  EXPECT_EQ(narrowArgb[3], 0xFF);

  testsupport::CLogCapture log;
  EXPECT_FALSE(loader.Decode(full.data(), 64, 48, 64, FMT_A8));
  EXPECT_TRUE(log.Has("JpegIO: Incorrect output format specified"));

  std::string big = Read("big.jpg");
  // Half the file keeps the header intact, so loading still succeeds and the missing data shows up
  // only during Decode, which must still return true.
  std::string cut = big.substr(0, big.size() / 2);
  CJpegIO truncated;
  ASSERT_TRUE(
      truncated.LoadImageFromMemory(Bytes(cut), static_cast<unsigned int>(cut.size()), 500, 375));
  ASSERT_EQ(truncated.Width(), 500u);
  std::vector<unsigned char> rows(500 * 375 * 3);
  EXPECT_TRUE(truncated.Decode(rows.data(), 500, 375, 500 * 3, FMT_RGB8))
      << "ended by the supplied end marker";

  // A start-of-image marker and an APP0 marker whose length is then read from the letters "ga",
  // 0x6761 = 26465, far beyond the 11 bytes given.
  std::string garbage = "\xFF\xD8\xFF\xE0garbage";
  CJpegIO broken;
  EXPECT_FALSE(
      broken.LoadImageFromMemory(Bytes(garbage), static_cast<unsigned int>(garbage.size()), 0, 0));
  EXPECT_TRUE(log.Has("JpegIO: Error "));
  // The library's message with its values filled in.
  std::string png = "\x89PNG\r\n\x1a\n";
  EXPECT_FALSE(
      CJpegIO().LoadImageFromMemory(Bytes(png), static_cast<unsigned int>(png.size()), 0, 0));
  EXPECT_TRUE(log.Has("Not a JPEG file: starts with 0x89 0x50")) << log.Text();
  // A null pointer with a length and a valid pointer with length zero are each refused.
  EXPECT_FALSE(CJpegIO().LoadImageFromMemory(nullptr, 10, 0, 0));
  EXPECT_FALSE(CJpegIO().LoadImageFromMemory(Bytes(jpeg), 0, 0, 0));
}

// A picture in several scans keeps every coefficient of the whole picture
// while it decodes, whatever the scale: one whose coefficients would not fit
// in what decodes may hold is refused before they are allocated, and the
// same picture in one scan decodes.
TEST_F(JpegIOTest, AProgressivePictureTooLargeToHoldIsRefused)
{
  if (!testsupport::HaveTool("cjpeg"))
    GTEST_SKIP() << "cjpeg is missing";
  // 12000 x 12000 of black in colour, its colours at half the size each
  // way: 432 MB of coefficients.
  const std::string header = "P6\n12000 12000\n255\n";
  const std::string ppm = s_temp->Path("black.ppm");
  testsupport::WriteFile(ppm, header);
  // Growing the file fills it with zero bytes, which are black pixels, so the test never has to
  // hold the 432,000,000 bytes of samples itself.
  std::filesystem::resize_file(ppm, header.size() + uint64_t{12000} * 12000 * 3);
  for (const bool progressive : {true, false})
  {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::string file = s_temp->Path(progressive ? "scans.jpg" : "baseline.jpg");
    std::vector<std::string> command = {"cjpeg", "-outfile", file, ppm};
    // The option goes in right behind the program name, ahead of the file arguments.
    if (progressive)
      command.insert(command.begin() + 1, "-progressive");
    ASSERT_EQ(testsupport::RunTool(command), 0);
    std::string jpeg = testsupport::ReadFile(file);
    testsupport::CLogCapture log;
    CJpegIO loader;
    // Loading succeeds for both files, since the refusal belongs to Decode. The wish of 64 x 64
    // selects 1/8, so the output is small and only the coefficients differ in cost.
    ASSERT_TRUE(
        loader.LoadImageFromMemory(Bytes(jpeg), static_cast<unsigned int>(jpeg.size()), 64, 64));
    ASSERT_EQ(loader.Width(), 1500u) << "an eighth";
    std::vector<unsigned char> rows(1500 * 1500 * 3);
    // The baseline run shows that the picture's dimensions alone are no reason to refuse it.
    EXPECT_EQ(loader.Decode(rows.data(), 1500, 1500, 1500 * 3, FMT_RGB8), !progressive);
    EXPECT_EQ(log.Has("a 12000 x 12000 picture needs"), progressive) << log.Text();
  }
}

TEST_F(JpegIOTest, ThumbnailsAreJpegsThatDecodeBack)
{
  const unsigned int width = 2, height = 2;
  // Red and green above blue and white, in the byte order blue, green, red, alpha; a row is 8
  // bytes, which is the pitch passed below.
  std::vector<unsigned char> argb = {0,   0, 255, 255, 0,   255, 0,   255,
                                     255, 0, 0,   255, 255, 255, 255, 255};
  CJpegIO encoder;
  unsigned char* output = nullptr;
  unsigned int size = 0;
  ASSERT_TRUE(encoder.CreateThumbnailFromSurface(argb.data(), width, height, FMT_A8R8G8B8, 8,
                                                 "x.jpg", output, size));
  ASSERT_NE(output, nullptr);
  EXPECT_GT(size, 4u) << "grew past its first 4 bytes";
  // 0xFF 0xD8 is the start-of-image marker that opens a JPEG.
  EXPECT_EQ(output[0], 0xFF);
  EXPECT_EQ(output[1], 0xD8);

  CJpegIO decoder;
  ASSERT_TRUE(decoder.LoadImageFromMemory(output, size, 2, 2));
  EXPECT_EQ(decoder.Width(), 2u);
  std::vector<unsigned char> back(16);
  ASSERT_TRUE(decoder.Decode(back.data(), 2, 2, 8, FMT_A8R8G8B8));
  // Index 12 is the blue byte of the last pixel. JPEG is lossy and the sharp colours next to it
  // bleed in, so the check asks only for more than 150 and not for 255.
  EXPECT_GT(back[15 - 3], 150) << "the white corner stays light";

  testsupport::CLogCapture log;
  EXPECT_FALSE(
      encoder.CreateThumbnailFromSurface(argb.data(), width, height, FMT_A8, 8, "", output, size));
  EXPECT_TRUE(log.Has("JpegIO::CreateThumbnailFromSurface Unsupported format"));
  EXPECT_FALSE(encoder.CreateThumbnailFromSurface(nullptr, width, height, FMT_A8R8G8B8, 8, "",
                                                  output, size));
  EXPECT_TRUE(log.Has("JpegIO::CreateThumbnailFromSurface no buffer"));
}

} // namespace
