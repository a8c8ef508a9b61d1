/*
 * Tests writing, reading, compressing and decompressing DDS pictures, with ImageMagick as an
 * independent judge of the block formats. A small generated picture goes through CDDSImage and the
 * external tool in both directions, and the decoded bytes are compared within a tolerance, since
 * the compression loses detail. Further tests check which format is chosen for a given error
 * limit, and that damaged headers or short data are refused. All pictures are B, G, R, A bytes,
 * and files live in a temporary folder.
 */
#include "rendering/DDSImage.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "rendering/lib/TextureFormat.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Both sides are multiples of 4, so the picture is exactly 4 x 2 = 8 blocks: 64 bytes as DXT1, 128
// as DXT3 or DXT5.
constexpr unsigned int kWidth = 16;
constexpr unsigned int kHeight = 8;

// B, G, R, A rows with smooth colour and, when asked, soft alpha.
std::vector<uint8_t> Picture(bool softAlpha)
{
  std::vector<uint8_t> pixels(kWidth * kHeight * 4);
  for (unsigned int y = 0; y < kHeight; ++y)
    for (unsigned int x = 0; x < kWidth; ++x)
    {
      uint8_t* p = &pixels[(y * kWidth + x) * 4];
      // The factors keep the values within a byte: x * 16 reaches 240, y * 32 reaches 224, 255 - x
      // * 8 falls to 135, and the soft alpha x * 17 runs from 0 to exactly 255.
      p[0] = static_cast<uint8_t>(x * 16);
      p[1] = static_cast<uint8_t>(y * 32);
      p[2] = static_cast<uint8_t>(255 - x * 8);
      p[3] = softAlpha ? static_cast<uint8_t>(x * 17) : 255;
    }
  return pixels;
}

// What ImageMagick decodes from a DDS file, as B, G, R, A.
bool DecodeWithImageMagick(const std::string& dds, const std::string& raw,
                           std::vector<uint8_t>& out)
{
  // The bgra: prefix makes the tool write bare bytes in the order that Picture uses, so buffers
  // can be compared directly.
  if (testsupport::RunTool({"convert", dds, "-depth", "8", "bgra:" + raw}) != 0)
    return false;
  const std::string bytes = testsupport::ReadFile(raw);
  out.assign(bytes.begin(), bytes.end());
  return true;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  // 256 is more than two bytes can differ, so buffers of unequal size fail whatever bound the
  // caller sets.
  if (a.size() != b.size())
    return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

class DDSImageTest : public ::testing::Test
{
protected:
  // ReadFile and Create go through the virtual file system, which has to be wired before the first
  // test of the suite.
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  testsupport::CTempFolder m_temp{"pemtar-dds"};
};

TEST_F(DDSImageTest, FilesWeWriteAndImageMagickWritesDecodeAlike)
{
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "ImageMagick is missing";
  const std::vector<uint8_t> opaque = Picture(false);

  // Ours, read by ImageMagick.
  CDDSImage written;
  // The last argument is the greatest error allowed; 0 means no limit, which leads to DXT1.
  ASSERT_TRUE(
      written.Create(m_temp.Path("ours.dds"), kWidth, kHeight, kWidth * 4, opaque.data(), 0));
  CDDSImage ours;
  ASSERT_TRUE(ours.ReadFile(m_temp.Path("ours.dds")));
  ASSERT_EQ(ours.GetFormat(), FMT_DXT1);
  std::vector<uint8_t> decoded(kWidth * kHeight * 4);
  ASSERT_TRUE(
      CDDSImage::Decompress(decoded.data(), kWidth, kHeight, kWidth * 4, ours.GetData(), FMT_DXT1));
  std::vector<uint8_t> magick;
  ASSERT_TRUE(DecodeWithImageMagick(m_temp.Path("ours.dds"), m_temp.Path("ours.raw"), magick));
  // Two correct decoders may round the interpolated colours differently by 1. The comparison with
  // the source is looser, because DXT1 itself changes the colours.
  EXPECT_LE(MaxDifference(decoded, magick), 1);
  EXPECT_LE(MaxDifference(decoded, opaque), 40) << "still the picture";

  // ImageMagick's, read here.
  const std::vector<uint8_t> soft = Picture(true);
  testsupport::WriteFile(m_temp.Path("in.raw"), std::string(soft.begin(), soft.end()));
  for (const char* compression : {"dxt1", "dxt3", "dxt5"})
  {
    const std::string dds = m_temp.Path(std::string(compression) + ".dds");
    // Raw input has no header, so size and depth must be given, and 16x8 has to stay equal to
    // kWidth and kHeight. No mipmaps are written, so the file holds the one picture.
    ASSERT_EQ(testsupport::RunTool({"convert", "-size", "16x8", "-depth", "8",
                                    "bgra:" + m_temp.Path("in.raw"), "-define",
                                    std::string("dds:compression=") + compression, "-define",
                                    "dds:mipmaps=0", dds}),
              0);
    CDDSImage theirs;
    ASSERT_TRUE(theirs.ReadFile(dds)) << compression;
    EXPECT_EQ(theirs.GetWidth(), kWidth);
    // The format is taken from the file rather than from the option, as the tool may pick another
    // block format than the one asked for.
    const unsigned int format = theirs.GetFormat();
    ASSERT_TRUE(TextureFormat::IsBlockCompressed(format)) << compression;
    ASSERT_TRUE(CDDSImage::Decompress(decoded.data(), kWidth, kHeight, kWidth * 4, theirs.GetData(),
                                      format));
    ASSERT_TRUE(DecodeWithImageMagick(dds, m_temp.Path("theirs.raw"), magick));
    EXPECT_LE(MaxDifference(decoded, magick), 1) << compression;
  }
}

TEST_F(DDSImageTest, CompressionPicksTheCheapestFormatWithinTheError)
{
  const std::vector<uint8_t> opaque = Picture(false);
  const std::vector<uint8_t> soft = Picture(true);
  CDDSImage image;
  ASSERT_TRUE(image.Compress(kWidth, kHeight, kWidth * 4, soft.data(), 0));
  EXPECT_EQ(image.GetFormat(), FMT_DXT1) << "no limit: DXT1";

  // With a limit of 1000 DXT1 no longer passes for the soft alpha, so a format with 16-byte blocks
  // must be chosen: 4 x 2 x 16 = 128 bytes.
  ASSERT_TRUE(image.Compress(kWidth, kHeight, kWidth * 4, soft.data(), 1000));
  EXPECT_TRUE(image.GetFormat() == FMT_DXT3 || image.GetFormat() == FMT_DXT5)
      << "soft alpha needs an alpha block";
  EXPECT_EQ(image.GetSize(), (kWidth / 4) * (kHeight / 4) * 16);

  EXPECT_FALSE(image.Compress(kWidth, kHeight, kWidth * 4, opaque.data(), 0.0001))
      << "too strict for any DXT";
  // Compress just reports that no DXT format meets the limit, whereas Create falls back to
  // uncompressed A8R8G8B8, which returns the source byte for byte.
  ASSERT_TRUE(
      image.Create(m_temp.Path("argb.dds"), kWidth, kHeight, kWidth * 4, opaque.data(), 0.0001));
  CDDSImage argb;
  ASSERT_TRUE(argb.ReadFile(m_temp.Path("argb.dds")));
  ASSERT_EQ(argb.GetFormat(), FMT_A8R8G8B8);
  EXPECT_EQ(std::memcmp(argb.GetData(), opaque.data(), opaque.size()), 0);

  const uint8_t one[4] = {1, 2, 3, 255};
  // A single pixel still takes a whole 4 x 4 block, 8 bytes in DXT1.
  ASSERT_TRUE(image.Compress(1, 1, 4, one, 0));
  EXPECT_EQ(image.GetSize(), 8u);
  EXPECT_FALSE(image.Create(m_temp.Path("none.dds"), 1, 1, 4, nullptr, 0));
}

TEST_F(DDSImageTest, ReadingChecksTheHeaderAndTheData)
{
  const std::vector<uint8_t> opaque = Picture(false);
  CDDSImage image;
  ASSERT_TRUE(image.Create(m_temp.Path("good.dds"), kWidth, kHeight, kWidth * 4, opaque.data(), 0));
  const std::string good = testsupport::ReadFile(m_temp.Path("good.dds"));
  // Magic, header and 8 blocks of 8 bytes. The offsets patched below count on this layout.
  ASSERT_EQ(good.size(), 4u + 124u + 64u);

  // Offsets count from the start of the file, hence the 4 added for the magic in front of each
  // header offset.
  auto patched = [&good](size_t offset, uint32_t value) {
    std::string copy = good;
    memcpy(&copy[offset], &value, 4);
    return copy;
  };
  // Each case changes one thing in a good file. The picture needs 64 bytes, so a linear size of 32
  // is too small, and 0x7FFFFFFF is more than the file holds. The first four bytes are not
  // checked, so any will do.
  struct Case
  {
    const char* what;
    std::string content;
    bool reads;
  } cases[] = {
      {"as written", good, true},
      {"any first four bytes", "XXXX" + good.substr(4), true},
      {"RGB pixel format bit", patched(4 + 76, 0x44), false},
      {"no four-character code", patched(4 + 76, 0), false},
      {"unknown code", patched(4 + 80, 0x31545844 + 1), false},
      {"data cut short", good.substr(0, good.size() - 1), false},
      {"linear size below the picture", patched(4 + 16, 32), false},
      {"linear size beyond the file", patched(4 + 16, 0x7FFFFFFF), false},
      {"header cut short", good.substr(0, 100), false},
  };
  for (const Case& c : cases)
  {
    testsupport::WriteFile(m_temp.Path("case.dds"), c.content);
    // A new object for each case, so that nothing read from an earlier file can make a bad one
    // look good.
    CDDSImage read;
    EXPECT_EQ(read.ReadFile(m_temp.Path("case.dds")), c.reads) << c.what;
  }
  EXPECT_FALSE(CDDSImage().ReadFile(m_temp.Path("missing.dds")));
  uint8_t out[64];
  // Missing data and a format that is not block compressed are both refused.
  EXPECT_FALSE(CDDSImage::Decompress(out, 4, 4, 16, nullptr, FMT_DXT1));
  EXPECT_FALSE(CDDSImage::Decompress(out, 4, 4, 16, out, FMT_A8R8G8B8));
}

} // namespace
