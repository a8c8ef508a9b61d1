#include "rendering/ImageLib.h"

#include "core/TextUtils.h"
#include "rendering/Gif.h"
#include "rendering/JpegIO.h"
#include "rendering/lib/TextureFormat.h"

#include <libexif/exif-data.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

// The decoded picture before it is laid out for the caller.
struct Picture
{
  unsigned int width = 0;
  unsigned int height = 0;
  bool hasAlpha = false;
  int orientation = 0;
  std::vector<uint8_t> bgra;
};

// Pictures beyond this many pixels are not decoded.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

bool DecodePng(const uint8_t* buffer, unsigned int size, Picture& picture)
{
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, buffer, size))
    return false;
  if (image.width == 0 || image.height == 0 || uint64_t{image.width} * image.height > kMaxPixels)
  {
    png_image_free(&image);
    return false;
  }
  picture.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  picture.width = image.width;
  picture.height = image.height;
  picture.bgra.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.bgra.data(), 0, nullptr))
  {
    png_image_free(&image);
    return false;
  }
  return true;
}

bool DecodeWith(IImage& loader, const uint8_t* buffer, unsigned int size, unsigned int maxWidth,
                unsigned int maxHeight, Picture& picture)
{
  if (!loader.LoadImageFromMemory(const_cast<uint8_t*>(buffer), size, maxWidth, maxHeight))
    return false;
  picture.width = loader.Width();
  picture.height = loader.Height();
  if (picture.width == 0 || picture.height == 0 ||
      uint64_t{picture.width} * picture.height > kMaxPixels)
    return false;
  picture.hasAlpha = loader.hasAlpha();
  picture.bgra.resize(size_t{picture.width} * picture.height * 4);
  return loader.Decode(picture.bgra.data(), picture.width, picture.height, picture.width * 4,
                       FMT_A8R8G8B8);
}

int ExifOrientation(const uint8_t* buffer, unsigned int size)
{
  ExifData* data = exif_data_new_from_data(buffer, size);
  if (data == nullptr)
    return 0;
  int orientation = 0;
  ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION);
  if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
      entry->data != nullptr && entry->size >= 2)
  {
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
    orientation = value >= 1 && value <= 8 ? value : 0;
  }
  exif_data_unref(data);
  return orientation;
}

// Area-averaging reduction; pictures are only ever made smaller.
void Reduce(Picture& picture, unsigned int maxWidth, unsigned int maxHeight)
{
  if (maxWidth == 0 && maxHeight == 0)
    return;
  const double sx = maxWidth != 0 ? double(maxWidth) / picture.width : 1.0;
  const double sy = maxHeight != 0 ? double(maxHeight) / picture.height : 1.0;
  const double scale = std::min(sx, sy);
  if (scale >= 1.0)
    return;
  const unsigned int width = std::max(1u, static_cast<unsigned int>(picture.width * scale + 0.5));
  const unsigned int height = std::max(1u, static_cast<unsigned int>(picture.height * scale + 0.5));
  std::vector<uint8_t> out(size_t{width} * height * 4);
  for (unsigned int y = 0; y < height; ++y)
  {
    const unsigned int y0 = static_cast<unsigned int>(uint64_t{y} * picture.height / height);
    const unsigned int y1 = std::max(
        y0 + 1, static_cast<unsigned int>(uint64_t{y + 1} * picture.height / height));
    for (unsigned int x = 0; x < width; ++x)
    {
      const unsigned int x0 = static_cast<unsigned int>(uint64_t{x} * picture.width / width);
      const unsigned int x1 = std::max(
          x0 + 1, static_cast<unsigned int>(uint64_t{x + 1} * picture.width / width));
      uint64_t sum[4] = {0, 0, 0, 0};
      for (unsigned int v = y0; v < y1; ++v)
      {
        const uint8_t* p = &picture.bgra[(size_t{v} * picture.width + x0) * 4];
        for (unsigned int u = x0; u < x1; ++u, p += 4)
          for (int c = 0; c < 4; ++c)
            sum[c] += p[c];
      }
      const uint64_t count = uint64_t{y1 - y0} * (x1 - x0);
      uint8_t* q = &out[(size_t{y} * width + x) * 4];
      for (int c = 0; c < 4; ++c)
        q[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  picture.width = width;
  picture.height = height;
  picture.bgra.swap(out);
}

struct Owned
{
  std::vector<uint8_t> texture;
  std::vector<uint8_t> alpha;
};

} // namespace

bool DllImageLib::LoadImageFromMemory(const uint8_t* buffer, unsigned int size, const char*,
                                      unsigned int maxWidth, unsigned int maxHeight,
                                      ImageInfo* info)
{
  if (buffer == nullptr || size == 0 || info == nullptr)
    return false;
  Picture picture;
  try
  {
    if (size >= 8 && png_sig_cmp(buffer, 0, 8) == 0)
    {
      if (!DecodePng(buffer, size, picture))
        return false;
    }
    else if (size >= 3 && buffer[0] == 0xFF && buffer[1] == 0xD8 && buffer[2] == 0xFF)
    {
      // Without a limit the picture is wanted whole, not at the GUI's default size.
      CJpegIO jpeg;
      if (!DecodeWith(jpeg, buffer, size, maxWidth != 0 ? maxWidth : UINT_MAX,
                      maxHeight != 0 ? maxHeight : UINT_MAX, picture))
        return false;
      picture.orientation = ExifOrientation(buffer, size);
    }
    else if (size >= 6 && memcmp(buffer, "GIF8", 4) == 0)
    {
      Gif gif;
      if (!DecodeWith(gif, buffer, size, std::max(maxWidth, 1u), std::max(maxHeight, 1u), picture))
        return false;
    }
    else
      return false;

    info->originalwidth = picture.width;
    info->originalheight = picture.height;
    Reduce(picture, maxWidth, maxHeight);

    auto* owned = new Owned;
    const size_t pitch = (size_t{picture.width} * 3 + 3) & ~size_t{3};
    owned->texture.resize(pitch * picture.height);
    if (picture.hasAlpha)
      owned->alpha.resize(size_t{picture.width} * picture.height);
    for (unsigned int y = 0; y < picture.height; ++y)
    {
      const unsigned int flipped = picture.height - 1 - y;
      const uint8_t* in = &picture.bgra[size_t{y} * picture.width * 4];
      uint8_t* out = &owned->texture[flipped * pitch];
      for (unsigned int x = 0; x < picture.width; ++x, in += 4, out += 3)
      {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        if (picture.hasAlpha)
          owned->alpha[size_t{flipped} * picture.width + x] = in[3];
      }
    }
    info->width = picture.width;
    info->height = picture.height;
    info->exifInfo.Orientation = picture.orientation;
    info->hBitmap = owned;
    info->texture = owned->texture.data();
    info->alpha = picture.hasAlpha ? owned->alpha.data() : nullptr;
    return true;
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
}

void DllImageLib::ReleaseImage(ImageInfo* info)
{
  if (info == nullptr)
    return;
  delete static_cast<Owned*>(info->hBitmap);
  info->hBitmap = nullptr;
  info->texture = nullptr;
  info->alpha = nullptr;
}

bool DllImageLib::CreateThumbnailFromSurface2(const uint8_t* pixels, unsigned int width,
                                              unsigned int height, unsigned int pitch,
                                              const char* file, uint8_t*& output,
                                              unsigned int& outputSize)
{
  output = nullptr;
  outputSize = 0;
  if (pixels == nullptr || width == 0 || height == 0 || pitch < width * 4)
    return false;

  if (file != nullptr && TextUtils::EndsWithNoCase(std::string(file), ".png"))
  {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels,
                                   static_cast<png_int_32>(pitch), nullptr))
      return false;
    uint8_t* memory = static_cast<uint8_t*>(malloc(size));
    if (memory == nullptr)
      return false;
    if (!png_image_write_to_memory(&image, memory, &size, 0, pixels, static_cast<png_int_32>(pitch),
                                   nullptr))
    {
      free(memory);
      return false;
    }
    output = memory;
    outputSize = static_cast<unsigned int>(size);
    return true;
  }

  CJpegIO jpeg;
  unsigned char* encoded = nullptr;
  unsigned int encodedSize = 0;
  if (!jpeg.CreateThumbnailFromSurface(const_cast<uint8_t*>(pixels), width, height, FMT_A8R8G8B8,
                                       pitch, file != nullptr ? file : "", encoded, encodedSize))
    return false;
  uint8_t* memory = static_cast<uint8_t*>(malloc(std::max(encodedSize, 1u)));
  if (memory == nullptr)
    return false;
  memcpy(memory, encoded, encodedSize);
  output = memory;
  outputSize = encodedSize;
  return true;
}

void DllImageLib::FreeMemory(void* memory)
{
  free(memory);
}
