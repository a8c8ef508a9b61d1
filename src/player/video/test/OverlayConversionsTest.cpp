/*
 * Builds small overlay pictures in memory and checks the pixels, boxes and atlas quads that the
 * conversion functions compute from them. MakeSpu packs lists of runs into a sub-picture, Convert
 * hands it to ConvertSpuImage and collects the bounds in an SBox, and Image makes one node of a
 * libass list. Several tests take their expected colours from ConvertSpuColor itself, so they rest
 * on the first test, which pins that function to literal values.
 */
#include "player/video/OverlayConversions.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"

#include <ass/ass.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace OVERLAY;

namespace
{

struct SRun
{
  int length;
  int index;
};

// A sub-picture of the given size whose rows are the given runs.
std::unique_ptr<CDVDOverlaySpu> MakeSpu(int width, int height,
                                        std::initializer_list<std::vector<SRun>> rows)
{
  auto spu = std::make_unique<CDVDOverlaySpu>();
  spu->width = width;
  spu->height = height;
  // A position away from zero keeps screen and picture coordinates apart: button edges include it,
  // the box of visible pixels does not.
  spu->x = 100;
  spu->y = 200;
  // A run is one 16-bit word with the index in the low two bits and the length above them, so {3,
  // 1} is stored as 3 x 4 + 1 = 13. Rows are joined without a marker, so their lengths must add up
  // to the width unless a test wants malformed data.
  for (const auto& row : rows)
    for (const SRun& run : row)
      spu->runs[spu->runCount++] = static_cast<uint16_t>(run.length << 2 | run.index);
  // Index 0 clear, 1 white, 2 grey, 3 black; highlights in other colours.
  const int colours[4][3] = {{16, 128, 128}, {235, 128, 128}, {126, 128, 128}, {16, 128, 128}};
  const int lit[4][3] = {{16, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
  for (int i = 0; i < 4; ++i)
  {
    std::memcpy(spu->color[i], colours[i], sizeof(colours[i]));
    std::memcpy(spu->highlightColor[i], lit[i], sizeof(lit[i]));
    // Indices 0 and 3 share one colour and differ in alpha alone, on the 0 to 15 scale of
    // sub-pictures.
    spu->alpha[i] = i == 0 ? 0 : 15;
    spu->highlightAlpha[i] = i == 0 ? 0 : 15;
  }
  return spu;
}

// The node borrows both the bitmap and the next node, so they must outlive it. Stride equals the
// width, so the bitmap needs w x h bytes. The low byte of the colour is transparency: 0 is opaque
// and 0xFF invisible.
ass_image Image(int w, int h, uint8_t* bitmap, uint32_t color, int x, int y, ass_image* next)
{
  ass_image image{};
  image.w = w;
  image.h = h;
  image.stride = w;
  image.bitmap = bitmap;
  image.color = color;
  image.dst_x = x;
  image.dst_y = y;
  image.next = next;
  return image;
}

struct SBox
{
  // The maxima are one past the last visible pixel, so max minus min is the size.
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The result is null when the picture is refused, which the malformed-run test relies on.
std::unique_ptr<uint32_t[]> Convert(const CDVDOverlaySpu& spu, SBox& box)
{
  return ConvertSpuImage(&spu, box.minX, box.maxX, box.minY, box.maxY);
}

} // namespace

TEST(OverlayConversions, SpuColoursFollowTheMatrixClampAndPremultiply)
{
  struct Case
  {
    int ycbcr[3];
    // Four-bit alpha widens by 17, so 8 becomes 136 or 0x88. Premultiplied red is then 254 x 136 /
    // 255, about 135, which is the 0x87 in the fourth case.
    int alpha;
    bool premultiply;
    uint32_t expected;
  } cases[] = {
      {{235, 128, 128}, 15, false, 0xFFFFFFFF},
      {{16, 128, 128}, 15, false, 0xFF000000},
      // Red clamps green and blue below 0 and rounds red half up.
      {{81, 90, 240}, 15, false, 0xFFFE0000},
      {{81, 90, 240}, 8, true, 0x88870000},
      {{235, 128, 128}, 0, true, 0x00000000},
      {{235, 128, 128}, 0, false, 0x00FFFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ConvertSpuColor(c.ycbcr, c.alpha, c.premultiply))
        << c.ycbcr[0] << "," << c.ycbcr[1] << "," << c.ycbcr[2] << " alpha " << c.alpha;
  // 128 x 128 / 255 is about 64, hence 0x40 in each colour byte while alpha stays 0x80.
  EXPECT_EQ(0x80404040u, PackARGB(0x80, 0x80, 0x80, 0x80, true));
  EXPECT_EQ(0x80808080u, PackARGB(0x80, 0x80, 0x80, 0x80, false));
}

TEST(OverlayConversions, PaletteImagesMapIndicesThroughAZeroedTable)
{
  CDVDOverlayImage image;
  image.width = 3;
  image.height = 2;
  image.linesize = 4;
  image.data = static_cast<uint8_t*>(malloc(8));
  // Each row has three pixels and one padding byte, 99, which must not reach the output. Indices 7
  // and 200 lie beyond the two palette colours and must give a clear pixel instead of a read past
  // the palette.
  const uint8_t indices[8] = {0, 1, 7, 99, 1, 0, 200, 99};
  std::memcpy(image.data, indices, sizeof(indices));
  image.paletteColors = 2;
  image.palette = static_cast<uint32_t*>(malloc(2 * sizeof(uint32_t)));
  image.palette[0] = 0xFF102030;
  image.palette[1] = 0x80FFFFFF; // premultiplied: 0x80808080

  std::unique_ptr<uint32_t[]> pixels = ConvertPaletteImage(&image, true);
  ASSERT_TRUE(pixels);
  // Output rows are packed at the width of 3, so the second row starts at element 3 and not at 4.
  const uint32_t expected[6] = {0xFF102030, 0x80808080, 0, 0x80808080, 0xFF102030, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(expected[i], pixels[i]) << "pixel " << i;

  // Rows that would reach past the record's linesize x height bytes.
  image.linesize = 2;
  // The second row would start at byte 2 and need 3 bytes, ending at 5, while the record now
  // claims 2 x 2 = 4.
  EXPECT_FALSE(ConvertPaletteImage(&image, true));
}

TEST(OverlayConversions, SpuRunsGiveThePictureAndTheBoxOfItsVisiblePixels)
{
  // Row 1 shows columns 2 to 4 and row 2 shows column 1, so the box must join both rows: columns 1
  // up to 5, rows 1 up to 3.
  auto spu = MakeSpu(8, 3, {{{8, 0}}, {{2, 0}, {3, 1}, {3, 0}}, {{1, 0}, {1, 2}, {6, 0}}});
  SBox box;
  std::unique_ptr<uint32_t[]> pixels = Convert(*spu, box);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(0u, pixels[0]);
  EXPECT_EQ(0xFFFFFFFFu, pixels[8 + 2]) << "alpha 15 is opaque";
  EXPECT_EQ(0xFFFFFFFFu, pixels[8 + 4]);
  EXPECT_EQ(0u, pixels[8 + 5]);
  EXPECT_EQ(ConvertSpuColor(spu->color[2], 15, true), pixels[16 + 1]);
  EXPECT_EQ(1, box.minX);
  EXPECT_EQ(5, box.maxX);
  EXPECT_EQ(1, box.minY);
  EXPECT_EQ(3, box.maxY);

  // The box still holds the bounds of the previous picture, so this also shows that all four are
  // written again.
  auto clear = MakeSpu(4, 2, {{{4, 0}}, {{4, 0}}});
  ASSERT_TRUE(Convert(*clear, box));
  EXPECT_EQ(0, box.minX);
  EXPECT_EQ(1, box.maxX);
  EXPECT_EQ(0, box.minY);
  EXPECT_EQ(1, box.maxY) << "an all-transparent picture is one texel";
}

TEST(OverlayConversions, OnlyAForcedSpuLightsItsButtonAndSplitsRunsAtItsEdges)
{
  // The first run covers columns 0 to 5 and the button starts at 3, so one run has to come out in
  // two colours.
  auto spu = MakeSpu(8, 2, {{{6, 2}, {2, 1}}, {{8, 2}}});
  // Button columns 3..5 of row 0, in screen coordinates.
  spu->highlightXStart = spu->x + 3;
  // Button ends are inclusive, unlike the maxima of the box: column 5 is still lit.
  spu->highlightXEnd = spu->x + 5;
  spu->highlightYStart = spu->y;
  spu->highlightYEnd = spu->y;
  const uint32_t normal2 = ConvertSpuColor(spu->color[2], 15, true);
  const uint32_t lit2 = ConvertSpuColor(spu->highlightColor[2], 15, true);
  const uint32_t normal1 = ConvertSpuColor(spu->color[1], 15, true);
  // If both colours converted to the same value, the comparisons below could not tell a lit pixel
  // from a normal one.
  ASSERT_NE(normal2, lit2);

  SBox box;
  std::unique_ptr<uint32_t[]> plain = Convert(*spu, box);
  ASSERT_TRUE(plain);
  for (int x = 0; x < 6; ++x)
    EXPECT_EQ(normal2, plain[x]) << "not forced, column " << x;

  spu->forced = true;
  std::unique_ptr<uint32_t[]> forced = Convert(*spu, box);
  const uint32_t row0[8] = {normal2, normal2, normal2, lit2, lit2, lit2, normal1, normal1};
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(row0[x], forced[x]) << "column " << x;
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(normal2, forced[8 + x]) << "row 1 is outside the button, column " << x;

  // A button at the picture's origin stays dark when not forced.
  auto origin = MakeSpu(2, 1, {{{2, 1}}});
  origin->highlightXStart = origin->x;
  origin->highlightXEnd = origin->x;
  origin->highlightYStart = origin->y;
  origin->highlightYEnd = origin->y;
  std::unique_ptr<uint32_t[]> dark = Convert(*origin, box);
  EXPECT_EQ(normal1, dark[0]);
}

TEST(OverlayConversions, MalformedSpuRunsStayInsideThePicture)
{
  // A run longer than its row, then the words end a row early.
  auto spu = MakeSpu(4, 3, {{{60, 1}}, {{2, 2}}});
  SBox box;
  std::unique_ptr<uint32_t[]> pixels = Convert(*spu, box);
  ASSERT_TRUE(pixels);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(0xFFFFFFFFu, pixels[x]) << "clipped run, column " << x;
  EXPECT_EQ(ConvertSpuColor(spu->color[2], 15, true), pixels[4]);
  for (int i = 6; i < 12; ++i)
    EXPECT_EQ(0u, pixels[i]) << "no data left, pixel " << i;
  EXPECT_EQ(4, box.maxX);
  EXPECT_EQ(2, box.maxY);

  // A count beyond the stored words reads no further than the words.
  spu->runCount = CDVDOverlaySpu::RunWords + 1000;
  EXPECT_TRUE(Convert(*spu, box));
  spu->width = 0;
  EXPECT_FALSE(Convert(*spu, box));
}

TEST(OverlayConversions, LibassAtlasSkipsInvisibleImagesAndWrapsRowsOneTexelApart)
{
  std::vector<uint8_t> bitmapA(10 * 5, 0x11), bitmapD(8 * 7, 0x22);
  bitmapA[0] = 0xA0;
  bitmapD[8 * 6 + 7] = 0xD7;
  // The list is built from its tail because each node needs the address of the next. Its order is
  // a, hidden, empty, d, so the two skipped nodes sit between the visible ones.
  ass_image d = Image(8, 7, bitmapD.data(), 0x00FF0040, 30, 40, nullptr);
  ass_image empty = Image(0, 7, bitmapD.data(), 0x11223300, 0, 0, &d);
  ass_image hidden = Image(8, 7, bitmapD.data(), 0x112233FF, 0, 0, &empty);
  ass_image a = Image(10, 5, bitmapA.data(), 0x10203000, 1, 2, &hidden);

  // Wide enough for one row: both one texel apart.
  std::optional<SLibassAtlas> wide = BuildLibassAtlas(&a, 4096);
  ASSERT_TRUE(wide);
  // 10 + 1 + 8 + 1 texels: the gap follows the last image too, as it does in the height of 7 + 1.
  EXPECT_EQ(20, wide->width);
  ASSERT_EQ(2u, wide->quads.size());
  EXPECT_EQ(11, wide->quads[1].atlasX);
  EXPECT_EQ(0, wide->quads[1].atlasY);
  EXPECT_EQ(8, wide->height);

  // At most 15 texels wide: the second image starts a new row.
  std::optional<SLibassAtlas> atlas = BuildLibassAtlas(&a, 15);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(15, atlas->width);
  EXPECT_EQ(5 + 1 + 7 + 1, atlas->height);
  const SAtlasQuad& qa = atlas->quads[0];
  const SAtlasQuad& qd = atlas->quads[1];
  EXPECT_EQ(0, qa.atlasX);
  EXPECT_EQ(0, qa.atlasY);
  EXPECT_EQ(0, qd.atlasX);
  EXPECT_EQ(6, qd.atlasY);
  EXPECT_EQ(0x10, qa.red);
  EXPECT_EQ(0x20, qa.green);
  EXPECT_EQ(0x30, qa.blue);
  EXPECT_EQ(255, qa.alpha);
  // Quad alpha is the inverse of the libass transparency: 255 - 0x40 = 0xBF.
  EXPECT_EQ(0xBF, qd.alpha);
  EXPECT_EQ(30, qd.destX);
  EXPECT_EQ(40, qd.destY);
  EXPECT_EQ(0xA0, atlas->texels[0]);
  EXPECT_EQ(0x11, atlas->texels[9]);
  EXPECT_EQ(0, atlas->texels[10]) << "the gap between images";
  EXPECT_EQ(0, atlas->texels[5 * 15]) << "the gap between rows";
  // The last byte of the second bitmap, at its row 6 and column 7, lands in atlas row 6 + 6.
  EXPECT_EQ(0xD7, atlas->texels[(6 + 6) * 15 + 7]);

  ass_image lastEmpty = Image(5, 0, bitmapD.data(), 0x11223300, 0, 0, nullptr);
  ass_image onlyHidden = Image(8, 7, bitmapD.data(), 0x112233FF, 0, 0, &lastEmpty);
  EXPECT_FALSE(BuildLibassAtlas(&onlyHidden, 4096)) << "nothing visible, nothing built";

  // A bitmap wider than the largest texture is cut at the atlas's edge.
  std::vector<uint8_t> wideBitmap(20 * 2);
  for (std::size_t i = 0; i < wideBitmap.size(); ++i)
    wideBitmap[i] = static_cast<uint8_t>(i);
  ass_image tooWide = Image(20, 2, wideBitmap.data(), 0x11223300, 0, 0, nullptr);
  std::optional<SLibassAtlas> cut = BuildLibassAtlas(&tooWide, 15);
  ASSERT_TRUE(cut);
  EXPECT_EQ(15, cut->width);
  ASSERT_EQ(static_cast<std::size_t>(cut->width) * cut->height, cut->texels.size());
  const SAtlasQuad& q = cut->quads[0];
  // Source rows still advance by the full stride of 20 although 15 texels are copied, so column 14
  // of row 1 holds 20 + 14 = 34.
  EXPECT_EQ(34, cut->texels[static_cast<std::size_t>(q.atlasY + 1) * 15 + 14]);
}
