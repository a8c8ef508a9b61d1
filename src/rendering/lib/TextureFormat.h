#pragma once

#include <cstdint>

// Texture format codes and their memory layout, shared by the textures, the
// image loaders, DDS files and the texture bundles.
enum : unsigned int
{
  FMT_DXT1 = 1,
  FMT_DXT3 = 2,
  FMT_DXT5 = 4,
  FMT_DXT5_YCOCG = 8,
  FMT_DXT_MASK = 15,
  FMT_A8R8G8B8 = 16,
  FMT_A8 = 32,
  FMT_RGB8 = 128,
  FMT_MASK = 0xFFFF,
  FMT_OPAQUE = 0x10000,
};

namespace TextureFormat
{

inline bool IsBlockCompressed(unsigned int format)
{
  return (format & FMT_DXT_MASK) != 0;
}

// Bytes per block (compressed formats) or per pixel.
inline unsigned int BlockSize(unsigned int format)
{
  switch (format)
  {
    case FMT_DXT1:
      return 8;
    case FMT_DXT3:
    case FMT_DXT5:
    case FMT_DXT5_YCOCG:
      return 16;
    case FMT_A8:
      return 1;
    default:
      return 4;
  }
}

// 64-bit so that sizes read from files cannot wrap.
inline uint64_t Pitch(unsigned int format, uint64_t width)
{
  switch (format)
  {
    case FMT_DXT1:
    case FMT_DXT3:
    case FMT_DXT5:
    case FMT_DXT5_YCOCG:
      return ((width + 3) / 4) * BlockSize(format);
    case FMT_A8:
      return width;
    case FMT_RGB8:
      return (width * 3 + 3) & ~uint64_t{3};
    default:
      return width * 4;
  }
}

inline uint64_t Rows(unsigned int format, uint64_t height)
{
  return IsBlockCompressed(format) ? (height + 3) / 4 : height;
}

// The byte size of a picture as a texture takes it with pitch 0.
inline uint64_t ImageSize(unsigned int format, uint64_t width, uint64_t height)
{
  return Pitch(format, width) * Rows(format, height);
}

} // namespace TextureFormat
