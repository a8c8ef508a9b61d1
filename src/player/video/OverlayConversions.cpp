/*
 * Turns subtitle and menu bitmaps into plain pixel memory ready for a texture, without touching
 * the graphics device. Palette images and sub-pictures become 32-bit words through PackARGB, while
 * libass bitmaps stay at one byte a texel and carry their colour in the quads. The converters
 * share no state, and the caller owns what they return. A null pointer or empty optional means
 * there are no pixels to read, so callers test for it first.
 */
#include "player/video/OverlayConversions.h"

#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"

#include <algorithm>
#include <ass/ass.h>
#include <cmath>
#include <cstring>
#include <new>

namespace OVERLAY
{

// Premultiplying truncates: alpha 128 and red 200 give 128 * 200 / 255 = 100. The channels are
// widened to 32 bits before the shifts, since an alpha of 128 or more would otherwise reach the
// sign bit of an int.
uint32_t PackARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b, bool premultiply)
{
  if (premultiply)
  {
    r = static_cast<uint8_t>(a * r / 255);
    g = static_cast<uint8_t>(a * g / 255);
    b = static_cast<uint8_t>(a * b / 255);
  }
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
         static_cast<uint32_t>(g) << 8 | b;
}

namespace
{

// The bounds are tested before the cast because converting an out-of-range double to a byte is
// undefined. In between it rounds to nearest: 254.9 becomes 255.
uint8_t ClampColour(double value)
{
  if (value > 255.0)
    return 255;
  if (value < 0.0)
    return 0;
  return static_cast<uint8_t>(std::floor(value + 0.5));
}

// The trailing parentheses zero the words, so pixels that are never written stay fully
// transparent. Failure gives null instead of an exception, and the product is formed in size_t so
// that it cannot overflow an int.
std::unique_ptr<uint32_t[]> AllocatePixels(int width, int height)
{
  if (width <= 0 || height <= 0)
    return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[count]());
}

} // namespace

// Luma 16 maps to 0 and 235 to 1.164 * 219 = 254.9, rounded to 255; both chroma values are centred
// on 128. Alpha is clamped to 0..15 and multiplied by 17, so 15 becomes exactly 255 and 8 becomes
// 136.
uint32_t ConvertSpuColor(const int color[3], int alpha, bool premultiply)
{
  const double y = 1.164 * (color[0] - 16);
  const double cb = color[1] - 128;
  const double cr = color[2] - 128;
  const uint8_t r = ClampColour(y + 1.596 * cr);
  const uint8_t g = ClampColour(y - 0.391 * cb - 0.813 * cr);
  const uint8_t b = ClampColour(y + 2.018 * cb);
  const uint8_t a = static_cast<uint8_t>(std::clamp(alpha, 0, 15) * 17);
  return PackARGB(a, r, g, b, premultiply);
}

std::unique_ptr<uint32_t[]> ConvertPaletteImage(const CDVDOverlayImage* image, bool premultiply)
{
  // One index byte a pixel: each row must lie inside the record's
  // linesize x height bytes.
  if (image->data == nullptr || image->width > image->linesize)
    return nullptr;
  std::unique_ptr<uint32_t[]> pixels = AllocatePixels(image->width, image->height);
  if (!pixels)
    return nullptr;

  // Colours are packed once per palette entry instead of once per pixel. The table has all 256
  // slots zeroed, so an index beyond the palette, such as 200 with 16 colours, gives a clear pixel
  // and not a read out of bounds.
  uint32_t table[256] = {};
  const int colours = std::min(image->paletteColors, 256);
  for (int i = 0; image->palette && i < colours; ++i)
  {
    const uint32_t c = image->palette[i];
    table[i] = PackARGB(static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                        static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), premultiply);
  }
  uint32_t* out = pixels.get();
  for (int row = 0; row < image->height; ++row)
  {
    // Input rows start linesize bytes apart and may have padding, while the output is packed
    // tightly at width words a row.
    const uint8_t* in = image->data + static_cast<std::size_t>(row) * image->linesize;
    for (int col = 0; col < image->width; ++col)
      *out++ = table[in[col]];
  }
  return pixels;
}

std::unique_ptr<uint32_t[]> ConvertSpuImage(const CDVDOverlaySpu* spu, int& minX, int& maxX,
                                            int& minY, int& maxY, bool premultiply)
{
  const int width = spu->width;
  const int height = spu->height;
  std::unique_ptr<uint32_t[]> pixels = AllocatePixels(width, height);
  if (!pixels)
    return nullptr;

  uint32_t normal[4];
  uint32_t highlight[4];
  for (int i = 0; i < 4; ++i)
  {
    normal[i] = ConvertSpuColor(spu->color[i], spu->alpha[i], premultiply);
    highlight[i] = ConvertSpuColor(spu->highlightColor[i], spu->highlightAlpha[i], premultiply);
  }

  // Inclusive bounds; a sub-picture that is not forced has no button.
  int buttonX1 = 0, buttonX2 = -1, buttonY1 = 0, buttonY2 = -1;
  if (spu->forced)
  {
    // The highlight is given in the same coordinates as the sub-picture's position, so subtracting
    // x and y makes it relative to the bitmap.
    buttonX1 = spu->highlightXStart - spu->x;
    buttonX2 = spu->highlightXEnd - spu->x;
    buttonY1 = spu->highlightYStart - spu->y;
    buttonY2 = spu->highlightYEnd - spu->y;
  }

  // The box starts inverted, minimum at the far edge and maximum at 0, so the first visible run
  // sets it and an untouched box can be recognised at the end.
  minX = width;
  maxX = 0;
  minY = height;
  maxY = 0;
  auto fill = [&](int row, int from, int to, uint32_t colour) {
    if (from >= to)
      return;
    uint32_t* line = pixels.get() + static_cast<std::size_t>(row) * width;
    std::fill(line + from, line + to, colour);
    // A transparent run is still written but must not widen the box of visible pixels.
    if ((colour >> 24) == 0)
      return;
    minX = std::min(minX, from);
    maxX = std::max(maxX, to);
    minY = std::min(minY, row);
    maxY = std::max(maxY, row + 1);
  };

  // The runs come from a disc or a file: a run never passes the row's end,
  // the words end at the stored count, and what they leave stays clear.
  const int words = std::clamp(spu->runCount, 0, CDVDOverlaySpu::RunWords);
  int word = 0;
  for (int row = 0; row < height && word < words; ++row)
  {
    const bool buttonRow = row >= buttonY1 && row <= buttonY2;
    int x = 0;
    while (x < width && word < words)
    {
      // The upper bits hold the length and the lowest two the colour index: 42 is 10 pixels of
      // colour 2. A run cut at the row's end loses its remainder; the next word starts the next
      // row.
      const int length = std::min(spu->runs[word] >> 2, width - x);
      const int index = spu->runs[word] & 3;
      ++word;
      const int end = x + length;
      if (!buttonRow)
      {
        fill(row, x, end, normal[index]);
      }
      else
      {
        // Splits the run into up to three parts. With button columns 50 to 99, a run over 40 to
        // 120 gives 40-50 normal, 50-100 highlighted and 100-120 normal; the clamps make parts
        // outside the run empty, which fill skips.
        const int litFrom = std::clamp(buttonX1, x, end);
        const int litTo = std::clamp(buttonX2 + 1, litFrom, end);
        fill(row, x, litFrom, normal[index]);
        fill(row, litFrom, litTo, highlight[index]);
        fill(row, litTo, end, normal[index]);
      }
      x = end;
    }
  }

  // Nothing visible: a single clear pixel at the origin keeps the box non-empty and inside the
  // bitmap.
  if (minX >= maxX || minY >= maxY)
  {
    minX = minY = 0;
    maxX = maxY = 1;
  }
  return pixels;
}

std::optional<SLibassAtlas> BuildLibassAtlas(const ass_image* images, int maxTextureSize)
{
  // The low byte of a libass colour is transparency, so 0xFF is invisible. All three passes use
  // this same test, which keeps the quads in step with the images.
  auto used = [](const ass_image* image) {
    return image->w > 0 && image->h > 0 && (image->color & 0xFF) != 0xFF;
  };

  long long sum = 0;
  for (const ass_image* image = images; image; image = image->next)
    if (used(image))
      sum += image->w + 1;
  if (sum == 0)
    return std::nullopt;

  SLibassAtlas atlas;
  // Widths 30 and 50 need 31 + 51 = 82 columns, each with a spare one. If the limit is 64, the
  // second bitmap no longer fits beside the first and starts a new row.
  atlas.width = static_cast<int>(maxTextureSize > 0 ? std::min<long long>(sum, maxTextureSize)
                                                    : sum);
  int cursorX = 0, cursorY = 0, rowHeight = 0;
  for (const ass_image* image = images; image; image = image->next)
  {
    if (!used(image))
      continue;
    if (image->w + cursorX >= atlas.width)
    {
      cursorY += rowHeight + 1;
      rowHeight = 0;
      cursorX = 0;
    }
    SAtlasQuad quad;
    quad.atlasX = cursorX;
    quad.atlasY = cursorY;
    quad.red = static_cast<uint8_t>(image->color >> 24);
    quad.green = static_cast<uint8_t>(image->color >> 16);
    quad.blue = static_cast<uint8_t>(image->color >> 8);
    quad.alpha = static_cast<uint8_t>(255 - (image->color & 0xFF));
    quad.destX = image->dst_x;
    quad.destY = image->dst_y;
    quad.width = image->w;
    quad.height = image->h;
    atlas.quads.push_back(quad);
    rowHeight = std::max(rowHeight, image->h);
    cursorX += image->w + 1;
  }
  atlas.height = cursorY + rowHeight + 1;

  atlas.texels.assign(static_cast<std::size_t>(atlas.width) * atlas.height, 0);
  // Counts only used images, in list order, so that q finds the quad the previous pass stored for
  // the same bitmap.
  std::size_t q = 0;
  for (const ass_image* image = images; image; image = image->next)
  {
    if (!used(image))
      continue;
    const SAtlasQuad& quad = atlas.quads[q++];
    // A bitmap wider than the largest texture is cut at the atlas's edge.
    const int copyWidth = std::min(quad.width, atlas.width - quad.atlasX);
    if (copyWidth <= 0)
      continue;
    for (int row = 0; row < quad.height; ++row)
      std::memcpy(
          &atlas.texels[static_cast<std::size_t>(quad.atlasY + row) * atlas.width + quad.atlasX],
          image->bitmap + static_cast<std::ptrdiff_t>(row) * image->stride, copyWidth);
  }
  return atlas;
}

} // namespace OVERLAY
