/*
 * Turns BGRA pictures into DDS files and back, using libsquish for the block formats. A header and
 * one pixel buffer are the shared state: Allocate sets both together, Compress fills the buffer,
 * and WriteFile dumps header and buffer as they stand, so the header's linearSize must match the
 * buffer. Create chains these and stores raw pixels when no block format is accurate enough.
 * ReadFile fills the same state from disk, while Decompress works only on its arguments.
 */
#include "rendering/DDSImage.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "rendering/lib/TextureFormat.h"

#include <squish.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// The header is read and written as one raw block, so any padding would shift the pixel data that
// follows it.
static_assert(sizeof(CDDSImage::Header) == 124, "the DDS header is 124 bytes");

namespace
{
constexpr uint32_t kPixelFormatFourCC = 4;
constexpr uint32_t kPixelFormatRGB = 0x40;

// Packs the first character into the lowest byte: "DXT1" gives 0x31545844. The uint8_t casts stop
// a negative char from spreading its sign into the higher bytes.
constexpr uint32_t FourCC(const char* code)
{
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
         uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

// BGRA rows pitch apart as the packed RGBA picture libsquish reads.
std::vector<uint8_t> ToRGBA(unsigned int width, unsigned int height, unsigned int pitch,
                            const uint8_t* pixels)
{
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (unsigned int y = 0; y < height; ++y)
  {
    // Rows are found by pitch, so padding after the last pixel of a row is skipped.
    const uint8_t* in = pixels + static_cast<size_t>(y) * pitch;
    uint8_t* out = &rgba[static_cast<size_t>(y) * width * 4];
    for (unsigned int x = 0; x < width; ++x, in += 4, out += 4)
    {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
    }
  }
  return rgba;
}

// Partial blocks at the edges count as whole ones: 5x4 pixels at 8 bytes a block give 2 * 1 * 8 =
// 16 bytes.
uint32_t BlockBytes(unsigned int width, unsigned int height, uint32_t blockSize)
{
  return ((width + 3) / 4) * ((height + 3) / 4) * blockSize;
}
} // namespace

CDDSImage::CDDSImage()
{
  // A zeroed header has no FourCC flag, so GetFormat gives 0 until a picture is loaded or made.
  memset(&m_desc, 0, sizeof(m_desc));
}

CDDSImage::~CDDSImage() = default;

unsigned int CDDSImage::GetWidth() const
{
  return m_desc.width;
}

unsigned int CDDSImage::GetHeight() const
{
  return m_desc.height;
}

unsigned int CDDSImage::GetSize() const
{
  return m_desc.linearSize;
}

unsigned int CDDSImage::GetFormat() const
{
  if ((m_desc.pixelFormat.flags & kPixelFormatRGB) != 0 ||
      (m_desc.pixelFormat.flags & kPixelFormatFourCC) == 0)
    return 0;
  switch (m_desc.pixelFormat.fourcc)
  {
    case FourCC("DXT1"):
      return FMT_DXT1;
    case FourCC("DXT3"):
      return FMT_DXT3;
    case FourCC("DXT5"):
      return FMT_DXT5;
    // This is the code Create writes for uncompressed pictures, so its fallback files can be read
    // back.
    case FourCC("ARGB"):
      return FMT_A8R8G8B8;
    default:
      return 0;
  }
}

bool CDDSImage::ReadFile(const std::string& path)
{
  XFILE::CFile file;
  if (!file.Open(path))
    return false;
  char magic[4];
  if (file.Read(magic, sizeof(magic)) != static_cast<ssize_t>(sizeof(magic)))
    return false;
  if (file.Read(&m_desc, sizeof(m_desc)) != static_cast<ssize_t>(sizeof(m_desc)))
    return false;
  // Depends on the header just read; 0 means a pixel layout that is not handled here.
  const unsigned int format = GetFormat();
  if (format == 0)
    return false;

  // The header's sizes come from the file: the data must be there in full
  // and hold the whole picture before anything is allocated for it.
  const int64_t length = file.GetLength();
  const uint64_t size = m_desc.linearSize;
  // A negative length skips this bound; the final read must still deliver all the bytes.
  if (length >= 0 && size > static_cast<uint64_t>(length))
    return false;
  if (size < TextureFormat::ImageSize(format, m_desc.width, m_desc.height))
    return false;

  // The size comes from the file, so a failed allocation is reported as false rather than thrown.
  // An empty picture still gets one byte, which keeps m_data non-null for WriteFile.
  m_data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!m_data)
    return false;
  return file.Read(m_data.get(), size) == static_cast<ssize_t>(size);
}

bool CDDSImage::WriteFile(const std::string& path) const
{
  // Checked before opening, so an object without pixels does not touch the target path.
  if (!m_data)
    return false;
  XFILE::CFile file;
  if (!file.OpenForWrite(path, true))
    return false;
  if (file.Write("DDS ", 4) != 4)
    return false;
  if (file.Write(&m_desc, sizeof(m_desc)) != static_cast<ssize_t>(sizeof(m_desc)))
    return false;
  return file.Write(m_data.get(), m_desc.linearSize) == static_cast<ssize_t>(m_desc.linearSize);
}

// Replaces both header and buffer, dropping earlier pixels. The buffer is zero-filled, and size is
// recorded as linearSize, the byte count WriteFile later uses.
void CDDSImage::Allocate(unsigned int width, unsigned int height, const char* fourcc, uint32_t size)
{
  memset(&m_desc, 0, sizeof(m_desc));
  m_desc.size = sizeof(m_desc);
  m_desc.flags = 0x81007;
  m_desc.height = height;
  m_desc.width = width;
  m_desc.linearSize = size;
  m_desc.pixelFormat.size = sizeof(PixelFormat);
  m_desc.pixelFormat.flags = kPixelFormatFourCC;
  m_desc.pixelFormat.fourcc = FourCC(fourcc);
  m_desc.caps = 0x1000;
  m_data.reset(new uint8_t[size == 0 ? 1 : size]());
}

bool CDDSImage::Create(const std::string& path, unsigned int width, unsigned int height,
                       unsigned int pitch, const uint8_t* pixels, double maxMSE)
{
  if (pixels == nullptr)
    return false;
  if (!Compress(width, height, pitch, pixels, maxMSE))
  {
    // Allocate discards whatever the failed compression left behind. The pixels are kept in BGRA
    // order, without the swap used for libsquish.
    Allocate(width, height, "ARGB", width * height * 4);
    // A pitch shorter than a full row limits the copy; the rest of that row stays zero.
    const size_t rowBytes = std::min<size_t>(size_t{width} * 4, pitch);
    for (unsigned int y = 0; y < height; ++y)
      memcpy(m_data.get() + static_cast<size_t>(y) * width * 4,
             pixels + static_cast<size_t>(y) * pitch, rowBytes);
  }
  return WriteFile(path);
}

// Tries DXT1 first, at half the size of the others, then DXT3 and DXT5. On false the buffer still
// holds a rejected attempt, which the caller must replace or ignore.
bool CDDSImage::Compress(unsigned int width, unsigned int height, unsigned int pitch,
                         const uint8_t* pixels, double maxMSE)
{
  if (pixels == nullptr)
    return false;
  const std::vector<uint8_t> rgba = ToRGBA(width, height, pitch, pixels);
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int rgbaPitch = w * 4;
  double colourMSE = 0;
  double alphaMSE = 0;

  Allocate(width, height, "DXT1", BlockBytes(width, height, 8));
  squish::CompressImage(rgba.data(), w, h, rgbaPitch, m_data.get(), squish::kDxt1);
  squish::ComputeMSE(rgba.data(), w, h, rgbaPitch, m_data.get(), squish::kDxt1, colourMSE,
                     alphaMSE);
  // A maxMSE of 0 means no limit and always takes DXT1. Otherwise both errors must be strictly
  // below it: with a limit of 5, errors of 4.2 and 0 pass, but 5 and 0 do not.
  if (maxMSE == 0 || (colourMSE < maxMSE && alphaMSE < maxMSE))
  {
    CLog::Log(LOGDEBUG, "%s - using %s (min error is: %2.2f:%2.2f)", "CDDSImage::Compress", "DXT1",
              colourMSE, alphaMSE);
    return true;
  }

  // The larger formats differ in how they store alpha, so they are tried only if DXT1 lost some.
  if (alphaMSE > 0)
  {
    Allocate(width, height, "DXT3", BlockBytes(width, height, 16));
    squish::CompressImage(rgba.data(), w, h, rgbaPitch, m_data.get(), squish::kDxt3);
    squish::ComputeMSE(rgba.data(), w, h, rgbaPitch, m_data.get(), squish::kDxt3, colourMSE,
                       alphaMSE);
    if (colourMSE < maxMSE)
    {
      // DXT5 goes into its own buffer because the DXT3 result in m_data may still win.
      std::unique_ptr<uint8_t[]> dxt5(new uint8_t[m_desc.linearSize]);
      double colourMSE5 = 0;
      double alphaMSE5 = 0;
      squish::CompressImage(rgba.data(), w, h, rgbaPitch, dxt5.get(), squish::kDxt5);
      squish::ComputeMSE(rgba.data(), w, h, rgbaPitch, dxt5.get(), squish::kDxt5, colourMSE5,
                         alphaMSE5);
      // DXT3 must be strictly better; on equal alpha errors DXT5 is considered instead.
      if (alphaMSE < maxMSE && alphaMSE < alphaMSE5)
      {
        CLog::Log(LOGDEBUG, "%s - using %s (min error is: %2.2f:%2.2f)", "CDDSImage::Compress",
                  "DXT3", colourMSE, alphaMSE);
        return true;
      }
      colourMSE = colourMSE5;
      alphaMSE = alphaMSE5;
      if (alphaMSE5 < maxMSE)
      {
        // Both formats use 16 bytes a block, so linearSize stays right and only the FourCC has to
        // change.
        m_data = std::move(dxt5);
        m_desc.pixelFormat.fourcc = FourCC("DXT5");
        CLog::Log(LOGDEBUG, "%s - using %s (min error is: %2.2f:%2.2f)", "CDDSImage::Compress",
                  "DXT5", colourMSE, alphaMSE);
        return true;
      }
    }
  }
  // The errors logged are those of the last format judged.
  CLog::Log(LOGDEBUG, "%s - no format suitable (min error is: %2.2f:%2.2f)", "CDDSImage::Compress",
            colourMSE, alphaMSE);
  return false;
}

// The destination needs pitch bytes for each row, with pitch at least width * 4.
bool CDDSImage::Decompress(uint8_t* destination, unsigned int width, unsigned int height,
                           unsigned int pitch, const uint8_t* blocks, unsigned int format)
{
  if (destination == nullptr || blocks == nullptr || !TextureFormat::IsBlockCompressed(format))
    return false;
  int flags = 0;
  switch (format)
  {
    case FMT_DXT1:
      flags = squish::kDxt1;
      break;
    case FMT_DXT3:
      flags = squish::kDxt3;
      break;
    case FMT_DXT5:
      flags = squish::kDxt5;
      break;
    default:
      return true;
  }
  squish::DecompressImage(destination, static_cast<int>(width), static_cast<int>(height),
                          static_cast<int>(pitch), blocks, flags);
  // libsquish writes RGBA; swapping the first and third bytes gives the BGRA order that Create and
  // Compress take.
  for (unsigned int y = 0; y < height; ++y)
  {
    uint8_t* p = destination + static_cast<size_t>(y) * pitch;
    for (unsigned int x = 0; x < width; ++x, p += 4)
      std::swap(p[0], p[2]);
  }
  return true;
}
