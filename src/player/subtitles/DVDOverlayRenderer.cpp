/*
 * Blends three kinds of overlay straight into the planes of a 4:2:0 picture. RenderSpu walks run
 * words and fills pieces of rows, RenderImage looks up palette colours pixel by pixel, and
 * RenderSsa blends the coverage bitmaps that libass returns. Palette and libass colours are RGB
 * and go through ToYuv first, while subpicture colours are already Y, Cb, Cr. Since one chroma
 * sample serves four pixels, each path has its own way of not blending it once per pixel.
 */
#include "player/subtitles/DVDOverlayRenderer.h"

#include "core/Log.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/subtitles/SubtitlesServices.h"

#include <algorithm>
#include <ass/ass.h>
#include <vector>

namespace
{

struct Yuv
{
  int y;
  int cb;
  int cr;
};

// Full-range conversion: luma covers 0 to 255 and chroma is centred on 127.5, so the clamped
// results fit a byte. Pure red (255, 0, 0) gives y 76, cb 84 and cr 255.
Yuv ToYuv(int red, int green, int blue)
{
  const double r = red / 255.0;
  const double g = green / 255.0;
  const double b = blue / 255.0;
  Yuv out;
  out.y = static_cast<int>(std::clamp(0.299 * r + 0.587 * g + 0.114 * b, 0.0, 1.0) * 255);
  out.cr = static_cast<int>(std::clamp(0.5 * r - 0.419 * g - 0.081 * b, -0.5, 0.5) * 255 + 127.5);
  out.cb = static_cast<int>(std::clamp(-0.169 * r - 0.331 * g + 0.5 * b, -0.5, 0.5) * 255 + 127.5);
  return out;
}

// One piece of a run on one row: [x, x + count) with a colour and alpha.
void FillSpuPiece(DVDOverlayPicture& p, int row, int x, int count, const int colour[3], int alpha)
{
  if (alpha == 0 || count <= 0 || row < 0 || row >= p.height)
    return;
  // Clipping moves only the piece's ends; RenderSpu advances by the full run length, so later runs
  // keep their place.
  const int from = std::max(x, 0);
  const int to = std::min(x + count, p.width);
  if (from >= to)
    return;

  uint8_t* luma = p.plane[0] + static_cast<ptrdiff_t>(row) * p.stride[0];
  // Two rows share a chroma row; only the even one writes it, or it would be blended twice.
  const bool chromaRow = (row & 1) == 0;
  uint8_t* cb = p.plane[1] + static_cast<ptrdiff_t>(row / 2) * p.stride[1];
  uint8_t* cr = p.plane[2] + static_cast<ptrdiff_t>(row / 2) * p.stride[2];
  const int chromaWidth = (p.width + 1) / 2;
  if (alpha == 15)
  {
    // At alpha 15 the mix below would give exactly the new value, so the run can be filled without
    // reading the picture.
    std::fill(luma + from, luma + to, static_cast<uint8_t>(colour[0]));
    if (!chromaRow)
      return;
    const int c0 = from / 2;
    const int c1 = std::min(c0 + (to - from) / 2, chromaWidth);
    std::fill(cb + c0, cb + c1, static_cast<uint8_t>(colour[1]));
    std::fill(cr + c0, cr + c1, static_cast<uint8_t>(colour[2]));
    return;
  }
  auto mix = [alpha](uint8_t& sample, int value) {
    // The weights alpha + 1 and 15 - alpha add up to 16, hence the shift by 4. With alpha 7, value
    // 200 over sample 100 gives (1600 + 800) >> 4 = 150.
    sample = static_cast<uint8_t>((value * (alpha + 1) + sample * (15 - alpha)) >> 4);
  };
  for (int i = from; i < to; ++i)
    mix(luma[i], colour[0]);
  if (!chromaRow)
    return;
  const int c1 = std::min(to / 2, chromaWidth);
  for (int i = from / 2; i < c1; ++i)
  {
    mix(cb[i], colour[1]);
    mix(cr[i], colour[2]);
  }
}

} // namespace

void CDVDOverlayRenderer::RenderSpu(DVDOverlayPicture& picture, const CDVDOverlaySpu* o,
                                    bool highlight)
{
  // Runs on across the lines: nothing marks where a line starts, so its run lengths must add up to
  // the width or the following lines shift. A word of 41 is a run of 10 pixels in colour 1. The
  // check against runCount ends the drawing when the words run out.
  int word = 0;
  for (int line = 0; line < o->height; ++line)
  {
    const int row = o->y + line;
    const bool lit = highlight && row >= o->highlightYStart && row <= o->highlightYEnd;
    int x = o->x;
    const int end = o->x + o->width;
    while (x < end && word < o->runCount)
    {
      const int length = o->runs[word] >> 2;
      const int index = o->runs[word] & 3;
      ++word;
      if (!lit)
      {
        FillSpuPiece(picture, row, x, length, o->color[index], o->alpha[index]);
        x += length;
        continue;
      }
      // Left of the highlight, inside it (inclusive bounds), right of it.
      const int runEnd = x + length;
      // The clamps keep x <= hlFrom <= hlTo <= runEnd, so the three pieces cover the run exactly
      // once. A run from 100 to 150 with highlight 120 to 129 splits into 20, 10 and 20 pixels;
      // empty pieces are ignored by FillSpuPiece.
      const int hlFrom = std::clamp(o->highlightXStart, x, runEnd);
      const int hlTo = std::clamp(o->highlightXEnd + 1, hlFrom, runEnd);
      FillSpuPiece(picture, row, x, hlFrom - x, o->color[index], o->alpha[index]);
      FillSpuPiece(picture, row, hlFrom, hlTo - hlFrom, o->highlightColor[index],
                   o->highlightAlpha[index]);
      FillSpuPiece(picture, row, hlTo, runEnd - hlTo, o->color[index], o->alpha[index]);
      x = runEnd;
    }
  }
}

void CDVDOverlayRenderer::RenderImage(DVDOverlayPicture& picture, const CDVDOverlayImage* o)
{
  if (!o->data || !o->palette || o->paletteColors <= 0)
    return;

  std::vector<Yuv> colours(o->paletteColors);
  std::vector<int> alphas(o->paletteColors);
  for (int i = 0; i < o->paletteColors; ++i)
  {
    const uint32_t c = o->palette[i];
    colours[i] = ToYuv(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
    alphas[i] = c >> 24 & 0xFF;
  }

  // An overlay reaching over the edge is moved inside rather than cut: 100 rows at y 1050 in a
  // 1080-row picture start at 980. One larger than the picture starts at 0 and is cut by the loop
  // conditions.
  const int top = std::max(0, std::min(o->y, picture.height - o->height));
  const int left = std::max(0, std::min(o->x, picture.width - o->width));
  auto blend = [](uint8_t& sample, int w, int value) {
    // The caller passes alpha + 1 as w, so alpha 255 gives weight 256 and replaces the sample
    // completely.
    sample = static_cast<uint8_t>((sample * (256 - w) + w * value) >> 8);
  };
  bool warned = false;
  for (int l = 0; l < o->height && top + l < picture.height; ++l)
  {
    const uint8_t* source = o->data + static_cast<ptrdiff_t>(l) * o->linesize;
    uint8_t* luma = picture.plane[0] + static_cast<ptrdiff_t>(top + l) * picture.stride[0];
    uint8_t* cb = picture.plane[1] + static_cast<ptrdiff_t>((top + l) / 2) * picture.stride[1];
    uint8_t* cr = picture.plane[2] + static_cast<ptrdiff_t>((top + l) / 2) * picture.stride[2];
    for (int i = 0; i < o->width && left + i < picture.width; ++i)
    {
      const unsigned index = source[i];
      if (index >= static_cast<unsigned>(o->paletteColors))
      {
        // One line an overlay: a broken bitmap would otherwise flood the log.
        if (!warned)
          CLog::Log(LOGWARNING, "%s - out of range color index %u", "CDVDOverlayRenderer::Render",
                    index);
        warned = true;
        continue;
      }
      const int a = alphas[index];
      if (a == 0)
        continue;
      const int w = a + 1;
      blend(luma[left + i], w, colours[index].y);
      // One pixel of each 2x2 block of the overlay carries the chroma, so a chroma sample is
      // blended at most once.
      if ((l & 1) == 0 && (i & 1) == 0)
      {
        blend(cb[(left + i) / 2], w, colours[index].cb);
        blend(cr[(left + i) / 2], w, colours[index].cr);
      }
    }
  }
}

void CDVDOverlayRenderer::RenderSsa(DVDOverlayPicture& picture, CDVDOverlaySSA* overlay, double pts)
{
  if (!overlay || !overlay->libass)
    return;
  int changes = 0;
  const ASS_Image* images = overlay->libass->RenderImage(
      picture.width, picture.height, picture.width, picture.height, false, &changes, pts, 0.0);
  const int offset = CServiceStore<SubtitlesServices>::Get()->stereoscopicSubtitleOffset();

  const int chromaWidth = (picture.width + 1) / 2;
  const int chromaHeight = (picture.height + 1) / 2;
  std::vector<int> coverage;
  for (const ASS_Image* image = images; image; image = image->next)
  {
    // The low byte of a libass colour is transparency, not alpha: 0 is opaque and 255 invisible.
    // Red, green and blue sit above it.
    const int transparency = image->color & 0xFF;
    if (transparency == 255 || image->w <= 0 || image->h <= 0)
      continue;
    const Yuv c = ToYuv(image->color >> 24 & 0xFF, image->color >> 16 & 0xFF,
                        image->color >> 8 & 0xFF);
    const int top = std::max(0, std::min(image->dst_y, picture.height - image->h));
    // The stereoscopic shift is added before the clamp, so it cannot push the bitmap out of the
    // picture.
    const int left = std::max(0, std::min(image->dst_x + offset, picture.width - image->w));
    const int rows = std::min(image->h, picture.height - top);
    const int cols = std::min(image->w, picture.width - left);
    if (rows <= 0 || cols <= 0)
      continue;

    // Each chroma sample is blended once, with the summed opacity of the
    // pixels it covers (averaged below), so soft edges keep their weight.
    const int c0x = left / 2;
    const int c0y = top / 2;
    // Rounded up so that a half-covered last column counts: pixels 3 to 6 touch chroma columns 1
    // to 3, so c0x is 1 and cw is 3.
    const int cw = std::min((left + cols + 1) / 2, chromaWidth) - c0x;
    const int ch = std::min((top + rows + 1) / 2, chromaHeight) - c0y;
    coverage.assign(static_cast<size_t>(cw) * ch, 0);

    for (int r = 0; r < rows; ++r)
    {
      const uint8_t* bitmap = image->bitmap + static_cast<ptrdiff_t>(r) * image->stride;
      uint8_t* luma = picture.plane[0] + static_cast<ptrdiff_t>(top + r) * picture.stride[0];
      int* sums = coverage.data() + static_cast<ptrdiff_t>((top + r) / 2 - c0y) * cw;
      for (int i = 0; i < cols; ++i)
      {
        // The colour's opacity scaled by the glyph's coverage: transparency 55 and coverage 128
        // give 200 * 128 / 255 = 100.
        const int opacity = (255 - transparency) * bitmap[i] / 255;
        if (opacity == 0)
          continue;
        uint8_t& y = luma[left + i];
        y = static_cast<uint8_t>((c.y * opacity + y * (255 - opacity)) / 255);
        sums[(left + i) / 2 - c0x] += opacity;
      }
    }
    // A second pass, because a chroma row gets its sums from two luma rows and is complete only
    // after both.
    for (int r = 0; r < ch; ++r)
    {
      uint8_t* cb = picture.plane[1] + static_cast<ptrdiff_t>(c0y + r) * picture.stride[1];
      uint8_t* cr = picture.plane[2] + static_cast<ptrdiff_t>(c0y + r) * picture.stride[2];
      const int* sums = coverage.data() + static_cast<ptrdiff_t>(r) * cw;
      for (int i = 0; i < cw; ++i)
      {
        // Average over the four pixels of the block: a single covered pixel of opacity 200 gives
        // 50, and four of 255 give 255.
        const int opacity = sums[i] / 4;
        if (opacity == 0)
          continue;
        uint8_t& u = cb[c0x + i];
        uint8_t& v = cr[c0x + i];
        u = static_cast<uint8_t>((c.cb * opacity + u * (255 - opacity)) / 255);
        v = static_cast<uint8_t>((c.cr * opacity + v * (255 - opacity)) / 255);
      }
    }
  }
}

// Indices 0 to 7 come from the fixed table and 35 is 0, fully transparent; others are asked of the
// palette service, and 0 is returned if it has none. The four parts are packed with alpha on top,
// so FF, 10, 20, 30 becomes 0xFF102030.
uint32_t CDVDOverlayRenderer::TeletextColour(int index)
{
  static constexpr uint32_t Fixed[8] = {0xFF000000, 0xFFFC1414, 0xFF24FC24, 0xFFFCC024,
                                        0xFF0000FC, 0xFFB000FC, 0xFF00FCFC, 0xFFFCFCFC};
  if (index >= 0 && index < 8)
    return Fixed[index];
  if (index == 35)
    return 0;
  uint16_t argb[4] = {};
  if (!CServiceStore<SubtitlesServices>::Get()->teletextPalette(index, argb))
    return 0;
  return (((static_cast<uint32_t>(argb[0]) << 8 | argb[1]) << 8 | argb[2]) << 8) | argb[3];
}
