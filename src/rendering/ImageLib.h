#pragma once

#include <cstdint>

// The program's own picture library behind CXImage: PNG through libpng, JPEG
// and GIF through the program's loaders, EXIF through libexif, every other
// picture FFmpeg reads (BMP, TIFF, TGA, PCX, WebP, ...) through its image
// decoders. Pictures are reduced to fit the size asked for as they are
// decoded (PNG row by row, FFmpeg's pictures while they are converted), and
// what a decoder holds beside that is taken from CDecodeBudget first.

struct ExifInfo
{
  // The EXIF orientation 1..8, 0 when the picture has none.
  int Orientation = 0;
};

// What a decode leaves behind until ReleaseImage.
struct ImageInfo
{
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int originalwidth = 0;
  unsigned int originalheight = 0;
  ExifInfo exifInfo;
  // 24-bit rows of B, G, R, bottom row first, each (width × 3 + 3) rounded
  // down to a multiple of 4 bytes.
  uint8_t* texture = nullptr;
  // Owned by the library.
  void* hBitmap = nullptr;
  // width bytes a row, bottom row first; null without alpha.
  uint8_t* alpha = nullptr;
};

// The library's entry points. It is linked into the program, so loading
// always succeeds.
class DllImageLib
{
public:
  bool Load() { return true; }
  void Unload() {}
  bool IsLoaded() const { return true; }

  void ReleaseImage(ImageInfo* info);
  // type: the format's short name ("png", "jpeg"...) or a path, a hint
  // only: the content decides, and the hint only for a format without a
  // signature (TGA). maxWidth, maxHeight: 0 for no limit.
  bool LoadImageFromMemory(const uint8_t* buffer, unsigned int size, const char* type,
                           unsigned int maxWidth, unsigned int maxHeight, ImageInfo* info);
  // Encodes B, G, R, A rows as PNG when file ends in ".png", else as JPEG.
  // The output is freed with FreeMemory.
  bool CreateThumbnailFromSurface2(const uint8_t* pixels, unsigned int width, unsigned int height,
                                   unsigned int pitch, const char* file, uint8_t*& output,
                                   unsigned int& outputSize);
  void FreeMemory(void* memory);
};
