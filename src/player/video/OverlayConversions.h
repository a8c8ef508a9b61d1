#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CDVDOverlayImage;
class CDVDOverlaySpu;
struct ass_image;

// Pixel conversions of the texture-based overlays. Colours are 32-bit ARGB
// words, so that their bytes in memory are B, G, R, A.
namespace OVERLAY
{

uint32_t PackARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b, bool premultiply);
// Y, Cb, Cr and a 4-bit alpha.
uint32_t ConvertSpuColor(const int color[3], int alpha, bool premultiply);

// width x height words, or null when the record cannot be read as it claims.
std::unique_ptr<uint32_t[]> ConvertPaletteImage(const CDVDOverlayImage* image, bool premultiply);

// The whole sub-picture, width x height words, and the box of its visible
// pixels (max exclusive); null when it has no pixels or no memory for them.
std::unique_ptr<uint32_t[]> ConvertSpuImage(const CDVDOverlaySpu* spu, int& minX, int& maxX,
                                            int& minY, int& maxY, bool premultiply = true);

// Where one libass bitmap went in the atlas and how it is drawn.
struct SAtlasQuad
{
  int atlasX = 0;
  int atlasY = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
  int destX = 0;
  int destY = 0;
  int width = 0;
  int height = 0;
};

// One byte a texel, rows `width` bytes apart.
struct SLibassAtlas
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> texels;
  std::vector<SAtlasQuad> quads;
};

// Nothing when no image is visible.
std::optional<SLibassAtlas> BuildLibassAtlas(const ass_image* images, int maxTextureSize);

} // namespace OVERLAY
