/*
 * Sizes, turns and encodes BGRA surfaces. CacheTexture and ResizeTexture choose a size, allocate
 * through NewSurface and scale with ScaleImage; CacheTexture may then turn the result and ends in
 * WriteSurface, while ResizeTexture hands back the encoded bytes. CreateGridThumb tiles several
 * files onto one surface, and CThumbnailWriter runs WriteSurface as a job. Surfaces made here are
 * packed, with a pitch of width × 4, which ApplyOrientation relies on.
 */
#include "pictures/lib/Picture.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "pictures/lib/PictureScaling.h"
#include "rendering/IImage.h"
#include "rendering/ImageFactory.h"
#include "rendering/Texture.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{
constexpr unsigned int PixelFormatBGRA = 16;

// Gives a zeroed surface of four bytes a pixel. When the size is refused or memory runs out, ok is
// false and the surface is empty, so callers must test ok before they use data().
std::vector<uint8_t> NewSurface(unsigned int width, unsigned int height, bool& ok)
{
  std::vector<uint8_t> surface;
  ok = CPicture::IsAllowedSize(width, height);
  if (!ok)
    return surface;
  try
  {
    surface.assign(size_t{width} * height * 4, 0);
  }
  catch (const std::bad_alloc&)
  {
    ok = false;
  }
  return surface;
}

unsigned int ImageRes()
{
  return CAdvancedSettings::GetInstance().imageRes;
}

// The encoder's own output, released with it.
bool Encode(const uint8_t* pixels, unsigned int width, unsigned int height, unsigned int pitch,
            const std::string& destination, std::vector<uint8_t>& encoded)
{
  std::unique_ptr<IImage> encoder(ImageFactory::CreateLoader(destination));
  if (!encoder)
    return false;
  unsigned char* output = nullptr;
  unsigned int outputSize = 0;
  const bool ok = encoder->CreateThumbnailFromSurface(const_cast<uint8_t*>(pixels), width, height,
                                                      PixelFormatBGRA, pitch, destination, output,
                                                      outputSize);
  // The bytes belong to the encoder, so they are copied out before ReleaseThumbnailBuffer, which
  // runs after a failure too.
  if (ok && output != nullptr)
    encoded.assign(output, output + outputSize);
  encoder->ReleaseThumbnailBuffer();
  return ok && output != nullptr;
}
} // namespace

bool CPicture::MoveIntoPlace(const std::string& temporary, const std::string& destination)
{
  if (XFILE::CFile::Exists(destination, false))
    XFILE::CFile::Delete(destination);
  if (XFILE::CFile::Rename(temporary, destination))
    return true;
  XFILE::CFile::Delete(temporary);
  return false;
}

bool CPicture::IsAllowedSize(unsigned int width, unsigned int height)
{
  // The product is taken in 64 bits: in 32 bits, 65536 × 65536 would wrap to 0 and pass. The bound
  // is on the area, not on each side, so 32768 × 8192 is still allowed.
  return width != 0 && height != 0 && uint64_t{width} * height * 4 <= MaxSurfaceBytes;
}

// The maxima go in as a box and come out as the largest size in it that keeps the aspect. Full
// width is tried first: 4000 × 3000 in 1280 × 720 would be 960 high, so the height rules and the
// result is 960 × 720. The source height must not be 0. A very thin picture can round to a side of
// 0 (10000 × 1 in 100 × 100), which callers catch by a test or through NewSurface.
void CPicture::FitSize(unsigned int width, unsigned int height, unsigned int& maxWidth,
                       unsigned int& maxHeight)
{
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const auto newHeight = static_cast<unsigned int>(static_cast<float>(maxWidth) / aspect + 0.5f);
  if (newHeight > maxHeight)
    maxWidth = static_cast<unsigned int>(static_cast<float>(maxHeight) * aspect + 0.5f);
  else
    maxHeight = newHeight;
}

// Both pitches are in bytes, so padded rows are fine, and target must already hold targetPitch ×
// targetHeight bytes. The format is the same on both sides; only the size changes.
bool CPicture::ScaleImage(const uint8_t* source, unsigned int sourceWidth,
                          unsigned int sourceHeight, unsigned int sourcePitch, uint8_t* target,
                          unsigned int targetWidth, unsigned int targetHeight,
                          unsigned int targetPitch, int algorithm)
{
  // libswscale picks the processor's SIMD paths itself.
  SwsContext* context = sws_getContext(
      static_cast<int>(sourceWidth), static_cast<int>(sourceHeight), AV_PIX_FMT_BGRA,
      static_cast<int>(targetWidth), static_cast<int>(targetHeight), AV_PIX_FMT_BGRA,
      CPictureScaling::ToSwscaleFlags(algorithm), nullptr, nullptr, nullptr);
  if (context == nullptr)
    return false;
  // BGRA is a packed format, so only the first plane is used; the other entries fill up the arrays
  // libswscale expects.
  const uint8_t* sourcePlanes[] = {source, nullptr, nullptr, nullptr};
  const int sourceStrides[] = {static_cast<int>(sourcePitch), 0, 0, 0};
  uint8_t* targetPlanes[] = {target, nullptr, nullptr, nullptr};
  const int targetStrides[] = {static_cast<int>(targetPitch), 0, 0, 0};
  sws_scale(context, sourcePlanes, sourceStrides, 0, static_cast<int>(sourceHeight), targetPlanes,
            targetStrides);
  sws_freeContext(context);
  return true;
}

// Every output pixel is fetched from its place in the old picture. Orientation 0, which needs no
// turn, counts as unknown here, so callers must skip the call for it.
bool CPicture::ApplyOrientation(std::vector<uint8_t>& pixels, unsigned int& width,
                                unsigned int& height, int orientation)
{
  using Pixel = uint32_t;
  const unsigned int w = width;
  const unsigned int h = height;
  if (orientation < 1 || orientation > 7)
  {
    CLog::Log(LOGERROR, "Unknown orientation %i", orientation);
    return false;
  }
  // The index arithmetic below relies on width and height, so a buffer too short for them is
  // refused before any pixel is read.
  if (pixels.size() < size_t{w} * h * 4)
    return false;
  // Pixels move as whole 4-byte units, so channel order does not matter, and memcpy avoids
  // alignment and aliasing trouble on the byte buffer.
  const auto at = [](const std::vector<uint8_t>& buffer, size_t index) {
    Pixel pixel;
    std::memcpy(&pixel, buffer.data() + index * 4, 4);
    return pixel;
  };
  const auto put = [](std::vector<uint8_t>& buffer, size_t index, Pixel pixel) {
    std::memcpy(buffer.data() + index * 4, &pixel, 4);
  };

  // 1 mirrors left to right, 2 turns by 180 degrees, 3 flips top to bottom. The size stays the
  // same, so the result goes back into pixels; reading from a copy keeps already written pixels
  // from being read again.
  if (orientation <= 3)
  {
    std::vector<uint8_t> copy = pixels;
    for (unsigned int r = 0; r < h; ++r)
    {
      for (unsigned int c = 0; c < w; ++c)
      {
        size_t from = 0;
        if (orientation == 1)
          from = size_t{r} * w + (w - 1 - c);
        else if (orientation == 2)
          from = size_t{h - 1 - r} * w + (w - 1 - c);
        else
          from = size_t{h - 1 - r} * w + c;
        put(pixels, size_t{r} * w + c, at(copy, from));
      }
    }
    return true;
  }

  std::vector<uint8_t> turned;
  try
  {
    turned.resize(size_t{w} * h * 4);
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  // The new picture is h wide and w high.
  for (unsigned int r = 0; r < w; ++r)
  {
    for (unsigned int c = 0; c < h; ++c)
    {
      // 4 swaps rows and columns, 5 turns clockwise, 6 mirrors along the other diagonal, 7 turns
      // counter-clockwise. With w = 3, h = 2 and orientation 5, the new top left pixel comes from
      // old row 1, column 0, the bottom left.
      unsigned int oldRow = 0;
      unsigned int oldColumn = 0;
      if (orientation == 4)
      {
        oldRow = c;
        oldColumn = r;
      }
      else if (orientation == 5)
      {
        oldRow = h - 1 - c;
        oldColumn = r;
      }
      else if (orientation == 6)
      {
        oldRow = h - 1 - c;
        oldColumn = w - 1 - r;
      }
      else
      {
        oldRow = c;
        oldColumn = w - 1 - r;
      }
      // Rows are h pixels long in the turned picture and w in the old one.
      put(turned, size_t{r} * h + c, at(pixels, size_t{oldRow} * w + oldColumn));
    }
  }
  // Pixels and sides change together and only at the end, so a failed allocation leaves the
  // caller's picture as it was.
  pixels.swap(turned);
  width = h;
  height = w;
  return true;
}

bool CPicture::EncodeSurface(const uint8_t* pixels, unsigned int width, unsigned int height,
                             unsigned int pitch, const std::string& destination,
                             std::vector<uint8_t>& encoded)
{
  // Emptied first, so a failed encode leaves no bytes of an earlier picture.
  encoded.clear();
  return Encode(pixels, width, height, pitch, destination, encoded);
}

bool CPicture::WriteSurface(const uint8_t* pixels, unsigned int width, unsigned int height,
                            unsigned int pitch, const std::string& destination)
{
  CLog::Log(LOGDEBUG, "cached image '%s' size %dx%d", destination.c_str(), width, height);
  std::vector<uint8_t> encoded;
  // Encoding gets the final name, since the format follows its extension, which the temporary name
  // would hide.
  if (!Encode(pixels, width, height, pitch, destination, encoded))
  {
    CLog::Log(LOGERROR, "Failed to CreateThumbnailFromSurface for %s", destination.c_str());
    return false;
  }
  // Readers never see a half-written cached copy.
  const std::string temporary = destination + ".part";
  XFILE::CFile file;
  if (!file.OpenForWrite(temporary, true))
    return false;
  const ssize_t written = file.Write(encoded.data(), encoded.size());
  file.Close();
  // A short write counts as a failure just like an error, and the destination has not been touched
  // yet.
  if (written < 0 || static_cast<size_t>(written) != encoded.size())
  {
    XFILE::CFile::Delete(temporary);
    return false;
  }
  return MoveIntoPlace(temporary, destination);
}

// destWidth and destHeight go in as limits, where 0 means no limit on that side, and come back as
// the size encoded. imagePath only selects the format; no file is written.
bool CPicture::ResizeTexture(const std::string& imagePath, const uint8_t* pixels,
                             unsigned int width, unsigned int height, unsigned int pitch,
                             unsigned int& destWidth, unsigned int& destHeight,
                             std::vector<uint8_t>& encoded, int algorithm)
{
  encoded.clear();
  if (imagePath.empty() || pixels == nullptr || !IsAllowedSize(width, height))
    return false;
  // Limits are cut to the source size, so a picture is not enlarged. A 0 stays 0 and is filled in
  // below.
  destWidth = std::min(destWidth, width);
  destHeight = std::min(destHeight, height);
  if (destWidth == 0)
  {
    if (destHeight == 0)
    {
      destWidth = width;
      destHeight = height;
    }
    else
      destWidth = static_cast<unsigned int>(static_cast<double>(destHeight) / height * width);
  }
  else if (destHeight == 0)
    destHeight = static_cast<unsigned int>(static_cast<double>(destWidth) / width * height);

  if (destWidth >= width || destHeight >= height)
  {
    destWidth = width;
    destHeight = height;
    return EncodeSurface(pixels, width, height, pitch, imagePath, encoded);
  }

  FitSize(width, height, destWidth, destHeight);
  bool ok = false;
  std::vector<uint8_t> scaled = NewSurface(destWidth, destHeight, ok);
  if (!ok || !ScaleImage(pixels, width, height, pitch, scaled.data(), destWidth, destHeight,
                         destWidth * 4, algorithm))
    return false;
  return EncodeSurface(scaled.data(), destWidth, destHeight, destWidth * 4, imagePath, encoded);
}

// destWidth and destHeight are wishes going in, 0 for the source's own size, and the size of the
// written picture coming out, after any turn.
bool CPicture::CacheTexture(const uint8_t* pixels, unsigned int width, unsigned int height,
                            unsigned int pitch, int orientation, unsigned int& destWidth,
                            unsigned int& destHeight, const std::string& destination, int algorithm)
{
  if (pixels == nullptr || !IsAllowedSize(width, height))
    return false;
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  if (destWidth == 0)
    destWidth = width;
  if (destHeight == 0)
    destHeight = height;
  if (algorithm == CPictureScaling::NoAlgorithm)
    algorithm = settings.imageScalingAlgorithm;

  unsigned int limit = settings.imageRes;
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  // Pictures within one percent of 16:9 and at least fanartRes high get the larger limit. With
  // imageRes 720 and fanartRes 1080, 1920 × 1080 keeps its size, while 1920 × 1200 is held to 720
  // lines.
  if (settings.fanartRes > settings.imageRes && std::fabs(ratio / 1.7777778f - 1.0f) <= 0.01f &&
      height >= settings.fanartRes)
    limit = settings.fanartRes;
  // Multiplying before dividing keeps the integer result exact: 720 × 16 / 9 is 1280, while 16 / 9
  // alone would be 1.
  const unsigned int widthLimit = limit * 16 / 9;
  destHeight = std::min(destHeight, limit);
  destWidth = std::min(destWidth, widthLimit);

  // A picture that fits and needs no turn is written straight from the caller's buffer. A turn
  // needs a packed buffer of our own, so it takes the longer way even at full size.
  if (width <= destWidth && height <= destHeight && orientation == 0)
  {
    destWidth = width;
    destHeight = height;
    return WriteSurface(pixels, width, height, pitch, destination);
  }

  destWidth = std::min(destWidth, width);
  destHeight = std::min(destHeight, height);
  FitSize(width, height, destWidth, destHeight);
  bool ok = false;
  std::vector<uint8_t> scaled = NewSurface(destWidth, destHeight, ok);
  if (!ok || !ScaleImage(pixels, width, height, pitch, scaled.data(), destWidth, destHeight,
                         destWidth * 4, algorithm))
    return false;
  // Turning after scaling moves fewer pixels. It also swaps the two sizes where needed: 960 × 720
  // with orientation 5 is written as 720 × 960.
  if (orientation != 0 && !ApplyOrientation(scaled, destWidth, destHeight, orientation))
    return false;
  return WriteSurface(scaled.data(), destWidth, destHeight, destWidth * 4, destination);
}

bool CPicture::CreateGridThumb(const std::vector<std::string>& files,
                               const std::string& destination)
{
  if (files.empty())
    return false;
  const auto count = static_cast<unsigned int>(files.size());
  // The grid is as near square as the count allows: 5 files give 3 across and (5 + 2) / 3 = 2
  // down. With imageRes 720 the side is 360 and each tile 120 × 180.
  const auto across = static_cast<unsigned int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const unsigned int down = (count + across - 1) / across;
  const unsigned int side = ImageRes() / 2;
  bool ok = false;
  std::vector<uint8_t> thumb = NewSurface(side, side, ok);
  if (!ok)
    return false;
  const unsigned int tileWidth = side / across;
  const unsigned int tileHeight = side / down;
  // A tile loses 2 pixels each way for its margin; a smaller one would leave nothing, or wrap
  // below zero.
  if (tileWidth < 3 || tileHeight < 3)
    return false;

  bool filled = false;
  for (unsigned int i = 0; i < count; ++i)
  {
    const unsigned int column = i % across;
    const unsigned int row = i / across;
    std::unique_ptr<CBaseTexture> texture(
        CBaseTexture::LoadFromFile(files[i], tileWidth - 2, tileHeight - 2));
    // A file that cannot be used leaves its tile transparent; the others keep their places, as
    // these come from the index.
    if (!texture || texture->GetWidth() == 0 || texture->GetHeight() == 0)
      continue;
    unsigned int width = tileWidth - 2;
    unsigned int height = tileHeight - 2;
    FitSize(texture->GetWidth(), texture->GetHeight(), width, height);
    if (width == 0 || height == 0)
      continue;
    std::vector<uint8_t> scaled = NewSurface(width, height, ok);
    if (!ok || !ScaleImage(texture->GetPixels(), texture->GetWidth(), texture->GetHeight(),
                           texture->GetPitch(), scaled.data(), width, height, width * 4,
                           CPictureScaling::NoAlgorithm))
      continue;
    if (texture->GetOrientation() != 0 &&
        !ApplyOrientation(scaled, width, height, texture->GetOrientation()))
      continue;
    // Centres the picture in its tile. A turned picture can be wider than the tile, and the min
    // keeps the unsigned difference from wrapping.
    const unsigned int left = column * tileWidth + (tileWidth - std::min(width, tileWidth)) / 2;
    const unsigned int top = row * tileHeight + (tileHeight - std::min(height, tileHeight)) / 2;
    for (unsigned int y = 0; y < height && top + y < side; ++y)
    {
      // Rows are cut at the right edge of the thumbnail: a turned picture 177 wide at left 240
      // copies 120 pixels when side is 360. The loop condition does the same at the bottom.
      const unsigned int copied = std::min(width, side - left);
      std::memcpy(thumb.data() + (size_t{top + y} * side + left) * 4,
                  scaled.data() + size_t{y} * width * 4, size_t{copied} * 4);
    }
    filled = true;
  }
  // With no picture drawn, no blank thumbnail is written.
  if (!filled)
    return false;
  return WriteSurface(thumb.data(), side, side, side * 4, destination);
}

CThumbnailWriter::CThumbnailWriter(std::vector<uint8_t> pixels, unsigned int width,
                                   unsigned int height, unsigned int stride,
                                   const std::string& destination)
    : m_pixels(std::move(pixels)), m_width(width), m_height(height), m_stride(stride),
      m_destination(destination)
{}

bool CThumbnailWriter::DoWork()
{
  // The last row needs only its pixels, not the full stride: 100 × 50 at stride 512 needs 49 × 512
  // + 400 = 25488 bytes. Height 0 is handled apart, as height - 1 would wrap.
  bool ok = !m_pixels.empty() &&
            m_pixels.size() >=
                size_t{m_stride} * (m_height == 0 ? 0 : m_height - 1) + size_t{m_width} * 4 &&
            CPicture::WriteSurface(m_pixels.data(), m_width, m_height, m_stride, m_destination);
  if (!ok)
    CLog::Log(LOGERROR, "CThumbnailWriter::DoWork unable to write %s", m_destination.c_str());
  // Swapping with an empty vector gives the memory back now, where clear() would keep it for as
  // long as the job lives.
  std::vector<uint8_t>().swap(m_pixels);
  return ok;
}
