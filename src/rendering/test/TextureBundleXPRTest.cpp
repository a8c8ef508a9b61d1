/*
 * Builds legacy XPR bundles in memory and checks how their resources are found, decoded and
 * refused. Small helpers write the words, texture headers and padding of a resource; Bundle packs
 * the resources and puts a sector-aligned index in front. The tests then load them through the
 * bundle reader, or through the slot that chooses between the two bundle kinds. Expected pixels
 * are worked out independently, from the block's index bits or from the storage order of swizzled
 * pixels.
 */
#include "rendering/TextureBundleXPR.h"

#include "rendering/TextureBundle.h"
#include "rendering/TextureBundleTPK.h"
#include "rendering/TextureDX.h"
#include "rendering/lib/TextureFormat.h"
#include "rendering/test/BundleTestFixture.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using bundletest::Lzo;
using bundletest::PixelAt;
using bundletest::Put32;

// Low byte first; each cast keeps just the lowest eight bits.
void Put16(std::string& out, uint16_t v)
{
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}

// Rounds the length up to a multiple of `alignment` with zero bytes: 28 becomes 128, while 128 and
// 0 stay as they are. The alignment must not be 0.
void PadTo(std::string& out, size_t alignment)
{
  out.resize((out.size() + alignment - 1) / alignment * alignment, '\0');
}

// The first header word of the resources that are meant to load. "notatexture.png" carries another
// value in this place and must be refused.
constexpr uint32_t kTexture = 0x40000;

// Sizes are given as powers of two, so only such textures can be described. Code 12 at 4 x 4 gives
// 0xC00 | 2 << 20 | 2 << 24 = 0x02200C00. The fields are not masked: an exponent above 15 would
// spill into the next one.
uint32_t FormatWord(uint32_t code, uint32_t log2Width, uint32_t log2Height)
{
  return code << 8 | log2Width << 20 | log2Height << 24;
}

// Five words, 20 bytes. `offset` counts from the start of the data area, not of the resource.
void PutHeader(std::string& out, uint32_t common, uint32_t offset, uint32_t format,
               uint32_t size = 0)
{
  Put32(out, common);
  Put32(out, offset);
  Put32(out, 0);
  Put32(out, format);
  Put32(out, size);
}

// A still resource: flags, texture header, real size, data area at 128.
std::string Still(uint32_t flags, uint32_t common, uint32_t format, uint16_t width, uint16_t height,
                  const std::string& data)
{
  std::string out;
  Put32(out, flags);
  PutHeader(out, common, 0, format);
  Put16(out, width);
  Put16(out, height);
  // Flags (4), header (20) and the real size (4) take 28 bytes; the rest up to the data area is
  // zero.
  PadTo(out, 128);
  return out + data;
}

std::string Bundle(const std::vector<std::pair<std::string, std::string>>& resources,
                   char version = '2')
{
  // Twelve bytes of file header and 128 for each resource: 116 for the name, then offset, raw size
  // and packed size.
  const uint32_t headerSize = static_cast<uint32_t>(12 + 128 * resources.size());
  std::string header = "XPR";
  header += version;
  Put32(header, 0);
  Put32(header, headerSize);
  std::string body;
  // The index rounded up to whole 512-byte sectors. One resource gives 140, so 512; five give 652,
  // so 1024. Taking one off first keeps an exact 512 from growing to 1024.
  const size_t headerBytes = 512 + (headerSize - 1) / 512 * 512;
  for (const auto& [name, raw] : resources)
  {
    const std::string packed = Lzo(raw);
    std::string entry = name;
    entry.resize(116, '\0');
    header += entry;
    // Written before the packed bytes are appended, while the body's length is still this
    // resource's start.
    Put32(header, static_cast<uint32_t>(headerBytes + body.size()));
    Put32(header, static_cast<uint32_t>(raw.size()));
    Put32(header, static_cast<uint32_t>(packed.size()));
    body += packed;
    // Each resource begins on a sector boundary, so the next offset is a multiple of 512.
    PadTo(body, 512);
  }
  header.resize(headerBytes, '\0');
  return header + body;
}

// One DXT1 block with c0 (black) below c1 (white): the three-colour form.
std::string Dxt1Block()
{
  std::string block;
  Put16(block, 0x0000);
  Put16(block, 0xFFFF);
  // Two bits a pixel, lowest bits leftmost. 0xE4 is 11 10 01 00, so the top row uses indices 0, 1,
  // 2 and 3 in turn. The zero rows take index 0 throughout, and the last row index 3.
  const char rows[4] = {static_cast<char>(0xE4), 0, 0, static_cast<char>(0xFF)};
  block.append(rows, 4);
  return block;
}

// Moves bit i to bit 2 * i, leaving gaps for the other coordinate: 3 (binary 11) becomes 5 (binary
// 101). Handles the low 16 bits of the input.
uint32_t Morton(uint32_t v)
{
  uint32_t r = 0;
  for (int i = 0; i < 16; ++i)
    r |= ((v >> i) & 1) << (2 * i);
  return r;
}

class TextureBundleXPRTest : public bundletest::BundleTestFixture
{
protected:
  TextureBundleXPRTest() : BundleTestFixture("pemtar-xpr") {}

  void WriteBundle(const std::string& content) const
  {
    m_temp.Write("skin/media/Textures.xpr", content);
  }
};

TEST_F(TextureBundleXPRTest, DecodesDxtPalettedAndAnimatedResources)
{
  std::string paletted;
  // Palette entry i is the opaque grey i, and the 256 index bytes after it count up from 0. A
  // decoded pixel's grey therefore tells its position in storage.
  for (uint32_t i = 0; i < 256; ++i)
    Put32(paletted, 0xFF000000u | i * 0x010101u);
  for (uint32_t e = 0; e < 256; ++e)
    paletted += static_cast<char>(e);
  // The paletted texture's pixels follow the palette.
  std::string palettedResource;
  Put32(palettedResource, 1u << 16);
  // The pixels start at 1024 because the palette takes 256 * 4 bytes from the start of the data
  // area.
  PutHeader(palettedResource, kTexture, 1024, FormatWord(11, 4, 4));
  Put16(palettedResource, 16);
  Put16(palettedResource, 16);
  PadTo(palettedResource, 128);
  palettedResource += paletted;

  std::string animation;
  // The low half marks an animation; the high half matches the two texture headers below. Loops
  // and the real size follow, and then each frame has its header and its delay.
  Put32(animation, 2u | 2u << 16);
  Put32(animation, 5);
  Put16(animation, 1);
  Put16(animation, 1);
  PutHeader(animation, kTexture, 0, FormatWord(18, 0, 0));
  Put32(animation, 40);
  // Each frame is a single four-byte pixel, so the second one starts at 4.
  PutHeader(animation, kTexture, 4, FormatWord(18, 0, 0));
  Put32(animation, 90);
  PadTo(animation, 128);
  Put32(animation, 0xFF112233);
  Put32(animation, 0x80445566);

  // The last three entries are broken in one way each: a still with the animation flag, a header
  // that is not a texture's, and an 8 x 8 picture that needs four 8-byte blocks but has one.
  WriteBundle(Bundle(
      {{"Buttons\\Focus.png", Still(1u << 16, kTexture, FormatWord(12, 2, 2), 3, 4, Dxt1Block())},
       {"pal.png", palettedResource},
       {"anim.gif", animation},
       {"animbit.png", Still(2, kTexture, FormatWord(12, 2, 2), 4, 4, Dxt1Block())},
       {"notatexture.png", Still(0, 0x10000, FormatWord(12, 2, 2), 4, 4, Dxt1Block())},
       {"short.png", Still(0, kTexture, FormatWord(12, 3, 3), 8, 8, Dxt1Block())}}));

  CTextureBundleXPR bundle;
  for (const char* name : {"buttons/focus.png", " BUTTONS\\FOCUS.PNG", "Buttons/Focus.png"})
    EXPECT_TRUE(bundle.HasFile(name)) << name;

  CBaseTexture* texture = nullptr;
  int width = 0, height = 0;
  ASSERT_TRUE(bundle.LoadTexture("buttons/focus.png", texture, width, height));
  EXPECT_EQ(width, 3) << "the real size, not the texture's";
  EXPECT_EQ(height, 4);
  ASSERT_NE(dynamic_cast<CDXTexture*>(texture), nullptr) << "a texture the GPU can take";
  ASSERT_EQ(texture->GetWidth(), 4u);
  ASSERT_EQ(texture->GetHeight(), 4u);
  EXPECT_EQ(texture->GetTextureFormat(), FMT_A8R8G8B8) << "decoded here, whatever the device takes";
  EXPECT_TRUE(texture->HasAlpha());
  ASSERT_NE(texture->GetPixels(), nullptr);
  EXPECT_EQ(PixelAt(*texture, 0, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(*texture, 1, 0), 0xFFF8FCF8u) << "5:6:5 widened by a plain shift";
  // Index 2 is halfway between the two colours in this form: 0xF8 / 2 = 0x7C and 0xFC / 2 = 0x7E.
  EXPECT_EQ(PixelAt(*texture, 2, 0), 0xFF7C7E7Cu);
  EXPECT_EQ(PixelAt(*texture, 3, 0), 0x00000000u) << "index 3 is transparent black";
  EXPECT_EQ(PixelAt(*texture, 0, 3), 0x00000000u);
  delete texture;

  ASSERT_TRUE(bundle.LoadTexture("pal.png", texture, width, height));
  ASSERT_EQ(texture->GetWidth(), 16u);
  ASSERT_EQ(texture->GetHeight(), 16u);
  // Storage order interleaves the bits of x and y, so the loader has to put the rows in order. For
  // (9, 6) the spread values are 65 and 20, and 65 + 2 * 20 = 105, which is the grey expected
  // there.
  for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0, 0}, {1, 0}, {0, 1}, {2, 0}, {3, 3}, {15, 15}, {9, 6}})
    EXPECT_EQ(PixelAt(*texture, x, y),
              0xFF000000u | ((Morton(x) + 2 * Morton(y)) & 0xFF) * 0x010101u)
        << x << "," << y;
  delete texture;

  CBaseTexture** textures = nullptr;
  int* delays = nullptr;
  int loops = 0;
  ASSERT_EQ(bundle.LoadAnim("anim.gif", textures, width, height, loops, delays), 2);
  EXPECT_EQ(loops, 5);
  EXPECT_EQ(delays[1], 90);
  EXPECT_EQ(PixelAt(*textures[0], 0, 0), 0xFF112233u);
  EXPECT_EQ(PixelAt(*textures[1], 0, 0), 0x80445566u);
  for (int i = 0; i < 2; ++i)
    delete textures[i];
  delete[] textures;
  delete[] delays;

  for (const char* invalid : {"animbit.png", "notatexture.png", "short.png"})
  {
    testsupport::CLogCapture log;
    EXPECT_FALSE(bundle.LoadTexture(invalid, texture, width, height)) << invalid;
    // Before the first failing load this variable still holds the address of a deleted texture, so
    // the null must come from the load itself.
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(log.Has(std::string("Error loading texture: ") + invalid + ": Invalid data"))
        << invalid;
  }
  EXPECT_EQ(bundle.LoadAnim("pal.png", textures, width, height, loops, delays), 0)
      << "no animation bit";
  EXPECT_EQ(textures, nullptr);

  // The listing gives the name in lower case but keeps the backslash it was stored with, although
  // the folder was asked for with a slash.
  std::vector<std::string> items;
  bundle.GetTexturesFromPath("buttons/", items);
  EXPECT_EQ(items, std::vector<std::string>{"buttons\\focus.png"});
}

TEST_F(TextureBundleXPRTest, HeaderChecks)
{
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 5; ++i)
    many.emplace_back("n" + std::to_string(i),
                      Still(0, kTexture, FormatWord(12, 2, 2), 4, 4, Dxt1Block()));
  struct Case
  {
    // Version 1 is refused while 2 and 9 open. Five resources need 652 bytes of index: whole, this
    // opens, but cut to 600 bytes the file ends inside its own index. The four-byte file stops
    // before the header size.
    const char* what;
    std::string content;
    bool opens;
  } cases[] = {
      {"version 1", Bundle({{"a", "x"}}, '1'), false},
      {"version 2", Bundle({{"a", "x"}}, '2'), true},
      {"version 9", Bundle({{"a", "x"}}, '9'), true},
      {"index beyond the first sector", Bundle(many), true},
      {"short file", std::string("XPR2", 4), false},
      {"index larger than the file", Bundle(many).substr(0, 600), false},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    WriteBundle(c.content);
    CTextureBundleXPR bundle;
    EXPECT_EQ(bundle.OpenBundle(), c.opens) << c.what;
    // The message must appear for each refusal and for no success.
    EXPECT_EQ(log.Has("Unable to load file"), !c.opens) << c.what;
  }
  WriteBundle(Bundle(many));
  CTextureBundleXPR bundle;
  // The fifth entry starts at 12 + 4 * 128 = 524, past the first 512 bytes, so it is found only if
  // the whole index was read.
  EXPECT_TRUE(bundle.HasFile("n4"));
}

TEST_F(TextureBundleXPRTest, LegacyBundleServesTheSlotAlone)
{
  WriteBundle(Bundle({{"a.png", Still(0, kTexture, FormatWord(12, 2, 2), 4, 4, Dxt1Block())}}));
  CTextureBundle slot;
  ASSERT_TRUE(slot.HasFile("A.png"));
  CBaseTexture* texture = nullptr;
  int width = 0, height = 0;
  ASSERT_TRUE(slot.LoadTexture("a.png", texture, width, height));
  EXPECT_EQ(PixelAt(*texture, 1, 0), 0xFFF8FCF8u);
  delete texture;
  // A current-kind bundle appearing later is not asked until Cleanup.
  m_temp.Write("skin/media/Textures.tpk", std::string("TPKF2\0\0\0\0", 9));
  // The new file holds a valid mark and no entries. The slot has already settled on the legacy
  // reader and must go on using it.
  EXPECT_TRUE(slot.HasFile("a.png"));
  slot.Cleanup();
  EXPECT_TRUE(slot.HasFile("a.png")) << "both are probed again; only the legacy one has it";
}

} // namespace
