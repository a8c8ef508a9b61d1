/*
 * Allocates and copies raw pictures between decoder and renderer memory, and rounds measured frame
 * durations to standard ones. The copies share one pattern: work out the bytes per row and the
 * rows of each plane, let Fits test them, and only then let CopyPlane write, so a refused copy
 * leaves the destination untouched. Strides may differ between the two sides, as just the visible
 * bytes of a row are moved.
 */
#include "player/streams/codecs/DVDCodecUtils.h"

#include "core/Log.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/codecs/RenderBufferImage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// Copies rows of rowBytes; in one block when both strides equal the row.
void CopyPlane(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rowBytes,
               int rows)
{
  if (rows <= 0 || rowBytes <= 0)
    return;
  // Equal strides alone are not enough: a 1920 byte row in a 2048 byte stride goes row by row, so
  // the padding is neither read nor written.
  if (rowBytes == srcStride && srcStride == dstStride)
  {
    std::memcpy(dst, src, static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
    return;
  }
  for (int y = 0; y < rows; ++y)
  {
    std::memcpy(dst, src, static_cast<size_t>(rowBytes));
    dst += dstStride;
    src += srcStride;
  }
}

// A plane of rows x rowBytes fits a side when each is present and its stride
// holds a row; a known plane size must hold every row too.
bool Fits(const uint8_t* plane, int stride, int rowBytes, int rows, int planeSize = 0)
{
  // An empty plane fits even with a null pointer, which lets a picture of one row pass without
  // chroma.
  if (rows <= 0 || rowBytes <= 0)
    return true;
  if (plane == nullptr || stride < rowBytes)
    return false;
  // The last row needs only its own bytes, not a full stride: 1080 rows of 1920 bytes at stride
  // 2048 need 2048 * 1079 + 1920 = 2211712. The sum is done in long long so that large strides
  // cannot overflow an int. A planeSize of 0 skips this test.
  if (planeSize > 0 &&
      static_cast<long long>(stride) * (rows - 1) + rowBytes > static_cast<long long>(planeSize))
    return false;
  return true;
}

// For copies driven by the picture's size, where the image may be larger. CopyPlanarToImage tests
// the other way round.
bool ImageHolds(const RenderBufferImage* image, const DecodedPicture* src)
{
  return src->width <= image->width && src->height <= image->height;
}

} // namespace

// Makes one buffer for all three planes. For 720x576 luma takes 414720 bytes and each chroma plane
// 360 * 288 = 103680, 622080 in total, with data[1] at offset 414720 and data[2] at 518400. The
// pixels are left uninitialised. Returns null when either allocation fails, and the record is then
// freed again.
DecodedPicture* CDVDCodecUtils::AllocatePicture(int width, int height)
{
  auto* picture = new (std::nothrow) DecodedPicture();
  if (!picture)
    return nullptr;
  std::memset(picture, 0, sizeof(*picture));
  picture->width = static_cast<unsigned>(width);
  picture->height = static_cast<unsigned>(height);
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t chroma = static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2);
  auto* buffer = new (std::nothrow) uint8_t[luma + 2 * chroma];
  if (!buffer)
  {
    CLog::Log(LOGFATAL, "CDVDCodecUtils::AllocatePicture, unable to allocate new video picture, "
                        "out of memory.");
    delete picture;
    return nullptr;
  }
  picture->data[0] = buffer;
  picture->data[1] = buffer + luma;
  picture->data[2] = picture->data[1] + chroma;
  picture->data[3] = nullptr;
  picture->lineSize[0] = width;
  picture->lineSize[1] = width / 2;
  picture->lineSize[2] = width / 2;
  picture->lineSize[3] = 0;
  return picture;
}

void CDVDCodecUtils::FreePicture(DecodedPicture* picture)
{
  if (!picture)
    return;
  // data[0] is the start of the single buffer, so it must still hold the pointer AllocatePicture
  // stored. A picture whose planes belong to a decoder must not come here.
  delete[] picture->data[0];
  delete picture;
}

bool CDVDCodecUtils::CopyPlanarPicture(DecodedPicture* dst, const DecodedPicture* src)
{
  const int w = static_cast<int>(src->width);
  const int h = static_cast<int>(src->height);
  const int cw = w / 2;
  // A picture of a single row has no chroma row, so its chroma planes are neither tested nor
  // copied.
  const int ch = h > 1 ? h / 2 : 0;
  if (src->width > dst->width || src->height > dst->height ||
      !Fits(dst->data[0], dst->lineSize[0], w, h) ||
      !Fits(dst->data[1], dst->lineSize[1], cw, ch) ||
      !Fits(dst->data[2], dst->lineSize[2], cw, ch))
    return false;
  CopyPlane(dst->data[0], dst->lineSize[0], src->data[0], src->lineSize[0], w, h);
  if (h <= 1)
    return true;
  for (int p = 1; p < 3; ++p)
    CopyPlane(dst->data[p], dst->lineSize[p], src->data[p], src->lineSize[p], cw, ch);
  return true;
}

bool CDVDCodecUtils::CopyPlanarToImage(RenderBufferImage* dst, const DecodedPicture* src)
{
  // bpp scales samples to bytes. With bpp 2, width 1920 and cshift_x 1, a luma row is 3840 bytes
  // and a chroma row 960 * 2 = 1920.
  const int bpp = dst->bpp;
  const int rows[3] = {static_cast<int>(dst->height),
                       static_cast<int>(dst->height >> dst->cshift_y),
                       static_cast<int>(dst->height >> dst->cshift_y)};
  const int bytes[3] = {static_cast<int>(dst->width) * bpp,
                        static_cast<int>(dst->width >> dst->cshift_x) * bpp,
                        static_cast<int>(dst->width >> dst->cshift_x) * bpp};
  // The image's size drives the copy: the picture must hold as much.
  if (src->width < dst->width || src->height < dst->height)
    return false;
  // All three planes are tested before the first is written, so the image never ends up with
  // planes of two different pictures.
  for (int p = 0; p < 3; ++p)
  {
    if (!Fits(dst->plane[p], dst->stride[p], bytes[p], rows[p], dst->planesize[p]) ||
        !Fits(src->data[p], src->lineSize[p], bytes[p], rows[p]))
      return false;
  }
  for (int p = 0; p < 3; ++p)
    CopyPlane(dst->plane[p], dst->stride[p], src->data[p], src->lineSize[p], bytes[p], rows[p]);
  return true;
}

bool CDVDCodecUtils::CopyNV12ToImage(RenderBufferImage* dst, const DecodedPicture* src)
{
  const int w = static_cast<int>(src->width);
  const int h = static_cast<int>(src->height);
  // Chroma is one plane of interleaved pairs: w / 2 pairs of two bytes make a row of w bytes
  // again, over half the rows.
  if (!ImageHolds(dst, src) || !Fits(dst->plane[0], dst->stride[0], w, h, dst->planesize[0]) ||
      !Fits(dst->plane[1], dst->stride[1], w, h / 2, dst->planesize[1]) ||
      !Fits(src->data[0], src->lineSize[0], w, h) ||
      !Fits(src->data[1], src->lineSize[1], w, h / 2))
    return false;
  CopyPlane(dst->plane[0], dst->stride[0], src->data[0], src->lineSize[0], w, h);
  CopyPlane(dst->plane[1], dst->stride[1], src->data[1], src->lineSize[1], w, h / 2);
  return true;
}

bool CDVDCodecUtils::CopyPackedToImage(RenderBufferImage* dst, const DecodedPicture* src)
{
  // Packed 4:2:2 stores two bytes per pixel in one plane, so 1920 pixels need 3840 bytes.
  const int bytes = 2 * static_cast<int>(src->width);
  const int h = static_cast<int>(src->height);
  if (!ImageHolds(dst, src) || !Fits(dst->plane[0], dst->stride[0], bytes, h, dst->planesize[0]) ||
      !Fits(src->data[0], src->lineSize[0], bytes, h))
    return false;
  CopyPlane(dst->plane[0], dst->stride[0], src->data[0], src->lineSize[0], bytes, h);
  return true;
}

double CDVDCodecUtils::SnapFrameDuration(double duration, bool* matched)
{
  static const double Rates[] = {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0,
                                 60000.0 / 1001.0, 60.0};
  double best = 1000000.0;
  double chosen = 0.0;
  bool found = false;
  for (double rate : Rates)
  {
    const double standard = 1000000.0 / rate;
    const double distance = std::fabs(duration - standard);
    // The windows of close rates overlap, so the nearest match has to win: 16680 is 13.3 from 60
    // fps (16666.7) and 3.3 from 59.94 fps (16683.3), and becomes 16683.3. A duration with no
    // match is returned unchanged.
    if (distance < 20.0 && distance < best)
    {
      chosen = standard;
      best = distance;
      found = true;
    }
  }
  if (matched)
    *matched = found;
  return found ? chosen : duration;
}
