/*
 * Checks how textures are laid out, filled, decoded, loaded from files and finally drawn. The
 * first fixture wires in a render system that is never opened and offers only its limits, so
 * padding, cutting and software decoding can be tested on the pixels in memory. The second opens a
 * real device on a small target, uploads a texture, draws it over the whole area and reads a pixel
 * back. In both, limits or capabilities must be in place before a texture is filled, because they
 * decide its size and format.
 */
#include "rendering/Texture.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "paths/URL.h"
#include "rendering/D3DResource.h"
#include "rendering/DDSImage.h"
#include "rendering/GUIShaderDX.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/TextureDX.h"
#include "rendering/XImage.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TextureTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A device that is never opened: only its limits are read.
class LimitsRenderSystem : public CRenderSystemDX
{
public:
  // Writes the inherited limits directly, in place of a device start that would find them out.
  void Set(unsigned int caps, int maxTextureSize, int minDXTPitch)
  {
    m_renderCaps = caps;
    m_maxTextureSize = maxTextureSize;
    m_minDXTPitch = minDXTPitch;
  }
};

constexpr unsigned int kAllCaps = RENDER_CAPS_DXT | RENDER_CAPS_NPOT | RENDER_CAPS_DXT_NPOT;

// For formats of four bytes a pixel, and only while the texture has its pixels in memory. The row
// step is the texture's own pitch, so x may also reach into the padding. Copying the bytes avoids
// reading through a misaligned pointer.
uint32_t PixelAt(const CBaseTexture& texture, unsigned int x, unsigned int y)
{
  uint32_t value = 0;
  std::memcpy(&value, texture.GetPixels() + size_t{y} * texture.GetPitch() + x * 4, 4);
  return value;
}

// One DXT1 block of a single 5:6:5 colour.
std::vector<uint8_t> SolidDxt1Block(uint16_t rgb565)
{
  // The first colour goes in low byte first. The index bits are all 0, so each of the sixteen
  // pixels takes that colour and the second one never shows.
  return {static_cast<uint8_t>(rgb565), static_cast<uint8_t>(rgb565 >> 8), 0, 0, 0, 0, 0, 0};
}

using texturetest::EncodePng;
using texturetest::WriteFile;

class TextureTest : public ::testing::Test
{
protected:
  // Once for the whole suite, since the file loads below go through the virtual file system.
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  // Each test starts from a device with no optional capabilities, so sizes go up to powers of two
  // unless the test sets other limits.
  void SetUp() override { m_rs.Set(0, 2048, 0); }

  LimitsRenderSystem m_rs;
  // Refers to m_rs and so has to be declared after it: it is then made later and taken down first.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  testsupport::CTempFolder m_temp{"pemtar-texture"};
};

TEST_F(TextureTest, AllocateFitsThePictureToWhatTheDeviceSamples)
{
  const struct
  {
    // With no capabilities, sizes go up to powers of two. With NPOT, an uncompressed width goes up
    // to a multiple of 16, so 300 becomes 304 and the height stays. Block formats go up to whole 4
    // x 4 blocks, so 5 x 5 becomes 8 x 8.
    unsigned int caps;
    // A minimum pitch of 64 makes a 4-wide DXT1 texture 36 wide: 28 texels are 7 blocks or 56
    // bytes, still short, and the next step gives 9 blocks or 72 bytes.
    int maxSize, minDXTPitch;
    unsigned int width, height, format;
    // The texture size includes padding and the image size does not. Pitch and rows count storage,
    // so in block formats a row is a row of blocks: 32 x 16 in DXT5 is 8 blocks of 16 bytes, pitch
    // 128, and 4 rows.
    unsigned int textureWidth, textureHeight, imageWidth, imageHeight, pitch, rows;
  } cases[] = {
      {0, 2048, 0, 300, 200, FMT_A8R8G8B8, 512, 256, 300, 200, 2048, 256},
      {RENDER_CAPS_NPOT, 2048, 0, 300, 200, FMT_A8R8G8B8, 304, 200, 300, 200, 1216, 200},
      {RENDER_CAPS_NPOT, 2048, 0, 256, 256, FMT_A8R8G8B8, 256, 256, 256, 256, 1024, 256},
      {kAllCaps, 2048, 16, 5, 5, FMT_DXT1, 8, 8, 5, 5, 16, 2},
      // Without DXT_NPOT the block formats still go to powers of two.
      {RENDER_CAPS_NPOT, 2048, 0, 20, 12, FMT_DXT5, 32, 16, 20, 12, 128, 4},
      // The minimum pitch grows the width a block size at a time: 4, 12, 20, 28, 36.
      {kAllCaps, 2048, 64, 4, 4, FMT_DXT1, 36, 4, 4, 4, 72, 1},
      {RENDER_CAPS_NPOT, 2048, 0, 5, 3, FMT_RGB8, 16, 3, 5, 3, 48, 3},
      {RENDER_CAPS_NPOT, 2048, 0, 7, 2, FMT_A8, 16, 2, 7, 2, 16, 2},
      // Larger than the device takes: cut, and the image size with it.
      {RENDER_CAPS_NPOT, 64, 0, 100, 80, FMT_A8R8G8B8, 64, 64, 64, 64, 256, 64},
      {0, 2048, 0, 0, 0, FMT_A8R8G8B8, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " format " << c.format << " caps " << c.caps);
    // Must come before the constructor, which sizes the texture by these limits.
    m_rs.Set(c.caps, c.maxSize, c.minDXTPitch);
    CDXTexture texture(c.width, c.height, c.format);
    EXPECT_EQ(texture.GetTextureWidth(), c.textureWidth);
    EXPECT_EQ(texture.GetTextureHeight(), c.textureHeight);
    EXPECT_EQ(texture.GetWidth(), c.imageWidth);
    EXPECT_EQ(texture.GetHeight(), c.imageHeight);
    // The original width stays what was asked for, even where the picture is cut: 100 in the row
    // limited to 64.
    EXPECT_EQ(texture.GetOriginalWidth(), c.width);
    EXPECT_EQ(texture.GetPitch(), c.pitch);
    EXPECT_EQ(texture.GetRows(), c.rows);
    // An empty picture has no storage at all, so a caller must expect null there.
    EXPECT_EQ(texture.GetPixels() != nullptr, c.pitch * c.rows != 0);
  }
}

TEST_F(TextureTest, FormatCodesGiveTheirLayoutAndDeviceFormat)
{
  const struct
  {
    unsigned int format;
    // Ten is not a multiple of four, which shows the rounding: 10 texels need 3 blocks, so DXT1
    // gives 3 * 8 = 24 bytes. RGB8 needs 30 bytes and is rounded up to 32. Code 64 gets a
    // four-byte layout but no device format.
    unsigned int blockSize, pitchOf10, rowsOf10;
    DXGI_FORMAT device;
  } cases[] = {
      {FMT_DXT1, 8, 24, 3, DXGI_FORMAT_BC1_UNORM},
      {FMT_DXT3, 16, 48, 3, DXGI_FORMAT_BC2_UNORM},
      {FMT_DXT5, 16, 48, 3, DXGI_FORMAT_BC3_UNORM},
      {FMT_DXT5_YCOCG, 16, 48, 3, DXGI_FORMAT_BC3_UNORM},
      {FMT_A8R8G8B8, 4, 40, 10, DXGI_FORMAT_B8G8R8A8_UNORM},
      {FMT_A8, 1, 10, 10, DXGI_FORMAT_R8_UNORM},
      {FMT_RGB8, 4, 32, 10, DXGI_FORMAT_B8G8R8A8_UNORM},
      {64, 4, 40, 10, DXGI_FORMAT_UNKNOWN},
  };
  for (const auto& c : cases)
  {
    // The size is zero because the layout is asked for through arguments; nothing has to be
    // allocated.
    CDXTexture texture(0, 0, c.format);
    EXPECT_EQ(texture.GetBlockSize(), c.blockSize) << c.format;
    EXPECT_EQ(texture.GetPitch(10), c.pitchOf10) << c.format;
    EXPECT_EQ(texture.GetRows(10), c.rowsOf10) << c.format;
    EXPECT_EQ(texture.GetFormat(), c.device) << c.format;
  }
}

TEST_F(TextureTest, UpdateCopiesRowsAndRepeatsTheEdgeIntoThePadding)
{
  // 300 x 200 with a source pitch wider than the rows: every pixel holds its
  // own coordinates.
  constexpr unsigned int width = 300, height = 200, pitch = width * 4 + 12;
  std::vector<uint8_t> source(size_t{pitch} * height);
  for (unsigned int y = 0; y < height; ++y)
    for (unsigned int x = 0; x < width; ++x)
    {
      // x takes the low 12 bits and y the bits above, so the two cannot overlap below 4096. Pixel
      // (17, 33) holds 0xFF021011.
      const uint32_t value = 0xFF000000u | (y << 12) | x;
      std::memcpy(&source[size_t{y} * pitch + x * 4], &value, 4);
    }

  CDXTexture texture;
  // The source rows are 1212 bytes and the texture's are 2048, so one block copy would skew the
  // picture; the rows have to be copied one at a time.
  texture.Update(width, height, pitch, FMT_A8R8G8B8, source.data(), true);
  ASSERT_EQ(texture.GetTextureWidth(), 512u);
  ASSERT_EQ(texture.GetTextureHeight(), 256u);
  EXPECT_EQ(PixelAt(texture, 17, 33), 0xFF000000u | (33u << 12) | 17u);
  EXPECT_EQ(PixelAt(texture, 299, 5), 0xFF000000u | (5u << 12) | 299u);
  EXPECT_EQ(PixelAt(texture, 511, 5), PixelAt(texture, 299, 5)) << "last column repeated";
  EXPECT_EQ(PixelAt(texture, 40, 255), PixelAt(texture, 40, 199)) << "last row repeated";
  // The corner lies past both edges and so needs both repeats: the last pixel of the last row.
  EXPECT_EQ(PixelAt(texture, 511, 255), PixelAt(texture, 299, 199)) << "corner";

  // Null pixels leave everything as it was.
  texture.Update(4, 4, 0, FMT_A8, nullptr, false);
  EXPECT_EQ(texture.GetTextureFormat(), FMT_A8R8G8B8);
  EXPECT_EQ(texture.GetWidth(), width);
  EXPECT_EQ(PixelAt(texture, 17, 33), 0xFF000000u | (33u << 12) | 17u);

  // A picture larger than the device takes is cut, not scaled.
  m_rs.Set(RENDER_CAPS_NPOT, 128, 0);
  texture.LoadFromMemory(width, height, pitch, FMT_A8R8G8B8, true, source.data());
  EXPECT_EQ(texture.GetWidth(), 128u);
  EXPECT_EQ(texture.GetHeight(), 128u);
  EXPECT_EQ(texture.GetOriginalWidth(), width);
  // Still its own coordinates. Scaling 300 x 200 down would have put a pixel from further right
  // and below here.
  EXPECT_EQ(PixelAt(texture, 127, 127), 0xFF000000u | (127u << 12) | 127u);
}

TEST_F(TextureTest, BlockCompressedPicturesAreDecodedWhenTheDeviceCannotSampleThem)
{
  const std::vector<uint8_t> red = SolidDxt1Block(0xF800);
  std::vector<uint8_t> twoBlocks = red;
  const std::vector<uint8_t> blue = SolidDxt1Block(0x001F);
  // Red first, then blue, so a wrong block shows up as a wrong colour.
  twoBlocks.insert(twoBlocks.end(), blue.begin(), blue.end());

  m_rs.Set(RENDER_CAPS_NPOT, 2048, 0);
  CDXTexture decoded;
  decoded.Update(4, 4, 0, FMT_DXT1, red.data(), false);
  EXPECT_EQ(decoded.GetTextureFormat(), FMT_A8R8G8B8);
  // Once decoded, the picture follows the uncompressed rule, and a width of 4 goes up to 16. The
  // padding is then filled from the decoded pixels.
  EXPECT_EQ(decoded.GetTextureWidth(), 16u);
  EXPECT_EQ(PixelAt(decoded, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(decoded, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(decoded, 15, 3), 0xFFFF0000u) << "padding";

  // An 8 x 4 picture on a device that takes 4 texels: the kept columns come
  // from the first block only.
  m_rs.Set(RENDER_CAPS_NPOT, 4, 0);
  CDXTexture cut;
  cut.Update(8, 4, 0, FMT_DXT1, twoBlocks.data(), false);
  EXPECT_EQ(cut.GetWidth(), 4u);
  EXPECT_EQ(PixelAt(cut, 3, 0), 0xFFFF0000u);

  m_rs.Set(kAllCaps, 2048, 0);
  CDXTexture kept;
  kept.Update(8, 4, 0, FMT_DXT1, twoBlocks.data(), false);
  EXPECT_EQ(kept.GetTextureFormat(), FMT_DXT1);
  // Two blocks of 8 bytes in one row. The comparison below reads 16 bytes in one go, so it depends
  // on this pitch.
  ASSERT_EQ(kept.GetPitch(), 16u);
  EXPECT_EQ(0, std::memcmp(kept.GetPixels(), twoBlocks.data(), 16));
}

TEST_F(TextureTest, PalettedPicturesLookUpEachIndex)
{
  // Entries that are not listed are zero. Index 9 therefore gives transparent black, which would
  // be seen if the unused bytes at the end of each index row were taken for pixels.
  const uint32_t palette[256] = {0xFF102030, 0x80405060, 0x00000000};
  const uint8_t indices[] = {0, 1, 9, 9, // pitch 4, two pixels used
                             1, 0, 9, 9};
  CDXTexture texture;
  // Both the indices and the palette are required; either one missing is reported by the return
  // value.
  EXPECT_FALSE(texture.LoadPaletted(2, 2, 4, FMT_A8, nullptr, palette));
  EXPECT_FALSE(texture.LoadPaletted(2, 2, 4, FMT_A8, indices, nullptr));
  ASSERT_TRUE(texture.LoadPaletted(2, 2, 4, FMT_A8, indices, palette));
  EXPECT_EQ(texture.GetTextureFormat(), FMT_A8R8G8B8);
  EXPECT_EQ(PixelAt(texture, 0, 0), 0xFF102030u);
  EXPECT_EQ(PixelAt(texture, 1, 0), 0x80405060u);
  EXPECT_EQ(PixelAt(texture, 0, 1), 0x80405060u);
  EXPECT_EQ(PixelAt(texture, 1, 1), 0xFF102030u);
  // The padding repeats the last real pixel of the row. It does not look up the 9 stored next to
  // it.
  EXPECT_EQ(PixelAt(texture, 2, 1), 0xFF102030u) << "padding";
}

TEST_F(TextureTest, LoadFromFilePicksTheReaderByPathAndFormat)
{
  testsupport::CLogCapture log;
  m_rs.Set(RENDER_CAPS_NPOT, 2048, 0);
  const std::vector<uint32_t> argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                      0x80FFFFFF, 0xFF000000, 0xFF123456};
  const std::string png = EncodePng(3, 2, argb);
  ASSERT_FALSE(png.empty());
  WriteFile(m_temp.Path("picture.png"), png);
  // A PNG behind a wrong extension: the first loader refuses it, the
  // fallback reads it.
  WriteFile(m_temp.Path("picture.jpg"), png);

  for (const char* name : {"picture.png", "picture.jpg"})
  {
    std::unique_ptr<CBaseTexture> texture(CBaseTexture::LoadFromFile(m_temp.Path(name)));
    ASSERT_NE(texture, nullptr) << name << log.Text();
    EXPECT_EQ(texture->GetWidth(), 3u) << name;
    EXPECT_EQ(texture->GetHeight(), 2u) << name;
    // Three pixels go up to 16, so the read at x = 9 further down lands in the padding.
    EXPECT_EQ(texture->GetTextureWidth(), 16u) << name;
    EXPECT_EQ(PixelAt(*texture, 1, 0), 0xFF00FF00u) << name;
    EXPECT_EQ(PixelAt(*texture, 2, 1), 0xFF123456u) << name;
    EXPECT_EQ(PixelAt(*texture, 9, 1), 0xFF123456u) << name;
  }

  // The function takes a pointer to changeable bytes, hence the const_cast on the string's data.
  std::unique_ptr<CBaseTexture> inMemory(CBaseTexture::LoadFromFileInMemory(
      reinterpret_cast<unsigned char*>(const_cast<char*>(png.data())), png.size(), "image/png"));
  ASSERT_NE(inMemory, nullptr);
  EXPECT_EQ(PixelAt(*inMemory, 0, 1), 0x80FFFFFFu);
  EXPECT_TRUE(inMemory->HasAlpha());
  EXPECT_EQ(CBaseTexture::LoadFromFileInMemory(nullptr, 10, "image/png"), nullptr);

  // DDS by its extension, whatever its case.
  std::vector<uint32_t> square(16, 0xFF336699);
  CDDSImage dds;
  // Sixteen bytes a row for four pixels. The file is written under a lower-case extension and only
  // then renamed.
  ASSERT_TRUE(dds.Create(m_temp.Path("square.dds"), 4, 4, 16,
                         reinterpret_cast<const uint8_t*>(square.data()), 0));
  std::filesystem::rename(m_temp.Path("square.dds"), m_temp.Path("square.DDS"));
  std::unique_ptr<CBaseTexture> fromDds(CBaseTexture::LoadFromFile(m_temp.Path("square.DDS")));
  ASSERT_NE(fromDds, nullptr);
  EXPECT_EQ(fromDds->GetWidth(), 4u);
  EXPECT_EQ(PixelAt(*fromDds, 2, 2), 0xFF336699u);

  log.TakeText();
  // The log level is shared by the whole program, so it is raised just for the two failing loads
  // and set back straight after them.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  WriteFile(m_temp.Path("junk.png"), "not a picture");
  EXPECT_EQ(CBaseTexture::LoadFromFile(m_temp.Path("junk.png")), nullptr);
  EXPECT_EQ(CBaseTexture::LoadFromFile(m_temp.Path("missing.png")), nullptr);
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  // One message for the file, even though more than one reader may have tried it. A file that does
  // not exist is not named in the log at all.
  EXPECT_EQ(log.Count("CBaseTexture::LoadFromFileInternal - Load of " + m_temp.Path("junk.png") +
                      " failed."),
            1u);
  EXPECT_FALSE(log.Has("missing.png"));
}

TEST_F(TextureTest, APrefetchedPictureLoadsAsAPlainLoadWould)
{
  // 48 wide: rows the device samples as they are, unless it pads to a
  // power of two.
  std::vector<uint32_t> argb(48 * 30);
  // The multiplier scatters the colours so that neighbours differ, and a shifted row or column
  // cannot compare equal by chance.
  for (size_t i = 0; i < argb.size(); ++i)
    argb[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  // One half-transparent pixel in an otherwise opaque picture, so that the alpha flag has to be
  // right as well.
  argb[7] = 0x80FFFFFF;
  ASSERT_TRUE(texturetest::WritePng(m_temp.Path("wide.png"), 48, 30, argb));
  // 48 * 30 = 1440 pixels of zero. The same size as the other picture, so a mix-up would show only
  // in the pixels.
  ASSERT_TRUE(texturetest::WritePng(m_temp.Path("other.png"), 48, 30, std::vector<uint32_t>(1440)));

  // The order matters: the sizes and the pitch are compared first, and && stops at a difference,
  // so the memory comparison runs only on pictures of the same shape.
  const auto same = [](const CBaseTexture& a, const CBaseTexture& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetTextureWidth() == b.GetTextureWidth() &&
           a.GetTextureHeight() == b.GetTextureHeight() &&
           a.GetOriginalWidth() == b.GetOriginalWidth() && a.HasAlpha() == b.HasAlpha() &&
           a.GetPitch() == b.GetPitch() &&
           std::memcmp(a.GetPixels(), b.GetPixels(), size_t{a.GetPitch()} * a.GetRows()) == 0;
  };
  // The device's limits are known only at the load; a picture larger than
  // they allow is reduced by the load itself.
  const struct
  {
    // The three devices take the 48 x 30 picture as it is, padded to a power of two (64 x 32), and
    // reduced because 48 is over the limit of 32.
    unsigned int caps;
    int maxSize;
  } devices[] = {{RENDER_CAPS_NPOT, 2048}, {0, 2048}, {RENDER_CAPS_NPOT, 32}};
  for (const auto& device : devices)
  {
    SCOPED_TRACE(testing::Message() << "caps " << device.caps << " max " << device.maxSize);
    m_rs.Set(device.caps, device.maxSize, 0);
    const std::string path = m_temp.Path("wide.png");
    // The reference copy, loaded under the same limits but before anything was prefetched.
    std::unique_ptr<CBaseTexture> plain(CBaseTexture::LoadFromFile(path));
    ASSERT_NE(plain, nullptr);
    CBaseTexture::Prefetch(path);
    // Another picture in between is loaded from its own file.
    std::unique_ptr<CBaseTexture> other(CBaseTexture::LoadFromFile(m_temp.Path("other.png")));
    ASSERT_NE(other, nullptr);
    // Zero comes from the other file, so the waiting prefetched picture was not handed out for the
    // wrong path.
    EXPECT_EQ(PixelAt(*other, 0, 0), 0u);
    std::unique_ptr<CBaseTexture> prefetched(CBaseTexture::LoadFromFile(path));
    ASSERT_NE(prefetched, nullptr);
    EXPECT_TRUE(same(*plain, *prefetched));
    // Taken once: the next load reads the file again.
    std::unique_ptr<CBaseTexture> again(CBaseTexture::LoadFromFile(path));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(same(*plain, *again));
  }

  // A picture that cannot be decoded ahead fails its load as before, and a
  // dropped one leaves the next load to the file.
  m_rs.Set(RENDER_CAPS_NPOT, 2048, 0);
  CBaseTexture::Prefetch(m_temp.Path("missing.png"));
  EXPECT_EQ(CBaseTexture::LoadFromFile(m_temp.Path("missing.png")), nullptr);
  CBaseTexture::Prefetch(m_temp.Path("wide.png"));
  CBaseTexture::DropPrefetched();
  // The good file is overwritten after the drop. Had the decoded copy survived, this load would
  // succeed; null proves that the file was read.
  texturetest::WriteFile(m_temp.Path("wide.png"), "not a picture any more");
  EXPECT_EQ(CBaseTexture::LoadFromFile(m_temp.Path("wide.png")), nullptr);
}

// A texture named by a resource:// URL is read from the resource add-on's
// folder, and only what the resource allows.
TEST_F(TextureTest, ResourceUrlsReadTheResourceFolder)
{
  m_rs.Set(RENDER_CAPS_NPOT, 2048, 0);
  const std::string png = EncodePng(3, 2, std::vector<uint32_t>(6, 0xFF123456));
  ASSERT_FALSE(png.empty());
  std::filesystem::create_directories(m_temp.Path("resource.images.weather"));
  WriteFile(m_temp.Path("resource.images.weather/sun.png"), png);
  // A readable picture next to the resource folder, so the climbing URL below is refused by rule
  // and not for want of a file.
  WriteFile(m_temp.Path("outside.png"), png);
  testsupport::CFakeAddonManager manager;
  AddonRecord images;
  images.id = "resource.images.weather";
  images.type = 22;
  images.isResource = true;
  // The folder is given with its closing slash.
  images.path = m_temp.Path("resource.images.weather") + "/";
  manager.Add(images);
  // Declared after the manager whose table it installs, so it is taken down before the manager
  // goes.
  testsupport::CScopedServices<AddonServices> addons(manager.Table());

  std::unique_ptr<CBaseTexture> texture(
      CBaseTexture::LoadFromFile("resource://resource.images.weather/sun.png"));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 3u);
  for (const char* url :
       {"resource://resource.images.weather/../outside.png", "resource://unknown/sun.png"})
    EXPECT_EQ(CBaseTexture::LoadFromFile(url), nullptr) << url;
}

// Lowest byte first: 0x11223344 is written as 44 33 22 11.
void Put32(std::string& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>(v >> (8 * i));
}

TEST_F(TextureTest, BundleEntriesLoadWithoutADecoder)
{
  // One stored (unpacked) 2 x 1 opaque frame.
  std::string pixels;
  Put32(pixels, 0xFF112233);
  Put32(pixels, 0xFF445566);
  std::string bundle = "TPKF2";
  // One entry. Its 256-byte name is followed by the loop count 0 and the frame count 1, then by
  // the frame's width 2, height 1 and format.
  Put32(bundle, 1);
  std::string name = "icons/dot.png";
  name.resize(256, '\0');
  bundle += name;
  Put32(bundle, 0);
  Put32(bundle, 1);
  Put32(bundle, 2);
  Put32(bundle, 1);
  Put32(bundle, FMT_A8R8G8B8 | FMT_OPAQUE);
  // The stored and the unpacked size, 64 bits each with an empty high half. They are equal because
  // the frame is not packed.
  for (uint64_t v : {uint64_t{pixels.size()}, uint64_t{pixels.size()}})
  {
    Put32(bundle, static_cast<uint32_t>(v));
    Put32(bundle, 0);
  }
  Put32(bundle, 0);
  // The pixels follow directly after mark and count (9), the entry (264) and one frame row (40),
  // at 313. The high half of the offset comes next.
  Put32(bundle, 9 + 264 + 40);
  Put32(bundle, 0);
  bundle += pixels;
  WriteFile(m_temp.Path("Textures.tpk"), bundle);

  // The bundle's own path is encoded so that its slashes do not mix with the one before the entry
  // name. The entry is asked for in mixed case although it is stored in lower case.
  const std::string url = "tpk://" + CURL::Encode(m_temp.Path("Textures.tpk")) + "/Icons/Dot.png";
  std::unique_ptr<CBaseTexture> texture(CBaseTexture::LoadFromFile(url));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 2u);
  EXPECT_FALSE(texture->HasAlpha());
  EXPECT_EQ(PixelAt(*texture, 1, 0), 0xFF445566u);
  EXPECT_EQ(CBaseTexture::LoadFromFile("tpk://" + CURL::Encode(m_temp.Path("Textures.tpk")) +
                                       "/none.png"),
            nullptr);
}

// Draws a texture over a headless 16 x 16 target and reads one pixel back.
class TextureUploadTest : public ::testing::Test
{
protected:
  // Closes the device while the rest of the fixture still exists, and gives the shared settings
  // their old mask back for the tests that follow.
  void TearDown() override
  {
    m_rs.DestroyRenderSystem();
    CAdvancedSettings::GetInstance().restrictCapsMask = m_savedMask;
  }

  // restrictCaps: device capabilities to take away, as the advanced setting does.
  void Open(unsigned int restrictCaps)
  {
    // Open may be called more than once in a test, so an earlier device goes first.
    m_rs.DestroyRenderSystem();
    // Set before the device starts, so that the new device comes up without these capabilities.
    CAdvancedSettings::GetInstance().restrictCapsMask = restrictCaps;
    m_rs.SetBackBufferSize(16, 16);
    m_rs.SetWindowedDX(true);
    // A failed assertion leaves only this function. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or they would draw without a device.
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    m_rs.SetViewPort(CRect(0, 0, 16, 16));
    m_rs.SetCameraPosition(CPoint(8, 8), 16, 16);
    ASSERT_TRUE(m_rs.BeginRender());
    // With blending on, the colour read back could be mixed with what the target held before.
    m_rs.EnableBlending(false);
  }

  // Uploads the texture if needed and stretches it over the whole target with a white tint, so any
  // pixel shows the texture's colour. The one at (2, 2) is read.
  uint32_t DrawnColour(CDXTexture& texture)
  {
    texture.LoadToGPU();
    const unsigned int view = texture.GetShaderResource();
    CD3DHelper::DrawQuad(CRect(0, 0, 16, 16), 0xFFFFFFFF, 1, &view, nullptr,
                         GuiShaderMethod::Texture);
    const auto pixels = m_rs.ReadBackBuffer(2, 2, 1, 1);
    // An empty read-back gives a colour that none of the tests expect, so it fails the comparison
    // instead of reading past the end.
    return pixels.empty() ? 0xDEADBEEFu : pixels[0];
  }

  testsupport::CLogCapture m_log;
  // Taken when the fixture is constructed, before Open can change the mask.
  unsigned int m_savedMask = CAdvancedSettings::GetInstance().restrictCapsMask;
  CRenderSystemDX m_rs;
  // Holds a reference to the render system above and so must follow it.
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
};

TEST_F(TextureUploadTest, UploadsEachFormatAndDropsThePixels)
{
  ASSERT_NO_FATAL_FAILURE(Open(0));
  std::vector<uint32_t> argb(16 * 16, 0xFF2080C0);
  CDXTexture bgra;
  bgra.LoadFromMemory(16, 16, 0, FMT_A8R8G8B8, true, reinterpret_cast<uint8_t*>(argb.data()));
  EXPECT_EQ(DrawnColour(bgra), 0xFF2080C0u);
  EXPECT_TRUE(bgra.IsLoadedToGPU());
  // The copy in memory is released once the device has its own. Code that wants to read pixels has
  // to do so before the upload.
  EXPECT_EQ(bgra.GetPixels(), nullptr);
  const unsigned int name = bgra.GetTextureObject().Get();
  bgra.LoadToGPU();
  EXPECT_EQ(bgra.GetTextureObject().Get(), name) << "the second upload does nothing";

  // Refilled with another size: the texture is made again, mappable, at that size.
  std::vector<uint32_t> small(4, 0xFF40C020);
  bgra.LoadFromMemory(2, 2, 0, FMT_A8R8G8B8, true, reinterpret_cast<uint8_t*>(small.data()));
  EXPECT_EQ(DrawnColour(bgra), 0xFF40C020u);
  EXPECT_EQ(bgra.GetTextureObject().GetUsage(), D3D11_USAGE_DYNAMIC);
  // The 2 x 2 picture is padded to 16 across, which is the size the device texture gets.
  EXPECT_EQ(bgra.GetTextureObject().GetWidth(), 16u);
  // Refilled at the same size: written into the same texture.
  small.assign(4, 0xFF6010A0);
  // Noted before the refill, to show that the same size leads to writing into the existing texture
  // and not to a new one.
  const unsigned int refilled = bgra.GetTextureObject().Get();
  bgra.LoadFromMemory(2, 2, 0, FMT_A8R8G8B8, true, reinterpret_cast<uint8_t*>(small.data()));
  EXPECT_EQ(DrawnColour(bgra), 0xFF6010A0u);
  EXPECT_EQ(bgra.GetTextureObject().Get(), refilled);

  std::vector<uint8_t> rgb;
  // Three bytes a pixel in the order red, green, blue, so a row is 48 bytes. The drawn colour
  // shows that they were reordered and given full alpha.
  for (int i = 0; i < 16 * 16; ++i)
    rgb.insert(rgb.end(), {0x10, 0x90, 0xE0});
  CDXTexture fromRgb;
  fromRgb.LoadFromMemory(16, 16, 48, FMT_RGB8, false, rgb.data());
  EXPECT_EQ(DrawnColour(fromRgb), 0xFF1090E0u);
}

// A picture decoded ahead is uploaded from the copy made in the device's
// order: it draws as a plain load does, and the texture refilled later
// draws what it was given, not that copy.
TEST_F(TextureUploadTest, APrefetchedPictureDrawsAsAPlainLoadDoes)
{
  // This fixture does not wire the virtual file system itself, and the load below needs it.
  testsupport::WireVfs();
  ASSERT_NO_FATAL_FAILURE(Open(0));
  const testsupport::CTempFolder temp("pemtar-texture-upload");
  const std::string path = temp.Path("splash.png");
  ASSERT_TRUE(texturetest::WritePng(path, 16, 16, std::vector<uint32_t>(16 * 16, 0xFF2080C0)));
  CBaseTexture::Prefetch(path);
  std::unique_ptr<CBaseTexture> texture(CBaseTexture::LoadFromFile(path));
  ASSERT_NE(texture, nullptr);
  auto& prefetched = static_cast<CDXTexture&>(*texture);
  EXPECT_EQ(DrawnColour(prefetched), 0xFF2080C0u);
  EXPECT_EQ(prefetched.GetPixels(), nullptr);

  // Another colour at the same size: if the copy from the prefetch were kept, the old colour would
  // be drawn again.
  std::vector<uint32_t> argb(16 * 16, 0xFF40C020);
  prefetched.LoadFromMemory(16, 16, 0, FMT_A8R8G8B8, true, reinterpret_cast<uint8_t*>(argb.data()));
  EXPECT_EQ(DrawnColour(prefetched), 0xFF40C020u);
}

TEST_F(TextureUploadTest, BlockCompressedTexturesUseTheDeviceOrTheSoftwareDecoder)
{
  const std::vector<uint8_t> red = SolidDxt1Block(0xF800);
  std::vector<uint8_t> blocks;
  // A 16 x 16 picture is 4 x 4 blocks, sixteen in all.
  for (int i = 0; i < 16; ++i)
    blocks.insert(blocks.end(), red.begin(), red.end());
  // First with whatever the device offers, then with block compression taken away, so the same
  // data goes through the device and through the decoder.
  for (unsigned int restrict : {0u, unsigned{RENDER_CAPS_DXT | RENDER_CAPS_DXT_NPOT}})
  {
    ASSERT_NO_FATAL_FAILURE(Open(restrict));
    // Local to the loop body, so the texture is gone before the next Open destroys the device it
    // was uploaded to.
    CDXTexture dxt;
    dxt.LoadFromMemory(16, 16, 0, FMT_DXT1, true, blocks.data());
    // The expected format is taken from the device, because even the unrestricted one may lack
    // block compression. The drawn colour must be the same either way.
    EXPECT_EQ(dxt.GetTextureFormat(), m_rs.SupportsDXT() ? FMT_DXT1 : FMT_A8R8G8B8) << restrict;
    EXPECT_EQ(DrawnColour(dxt), 0xFFFF0000u) << restrict;
    if (restrict != 0)
    {
      EXPECT_FALSE(m_rs.SupportsDXT());
    }
  }
}

} // namespace
