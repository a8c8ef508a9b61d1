/*
 * Decodes pictures through the image library and copies them out as 32-bit pixels. A load leaves
 * the library's bitmap in m_image; Decode copies it once and gives it back, so each Decode needs a
 * load before it. If the library did not load in the constructor, nothing throws: loading,
 * decoding and thumbnail calls just return false.
 */
#include "rendering/XImage.h"

#include "core/Log.h"

#include <algorithm>

CXImage::CXImage(const std::string& strMimeType) : m_strMimeType(strMimeType)
{
  m_dll.Load();
}

CXImage::~CXImage()
{
  if (!m_dll.IsLoaded())
    return;
  // Both blocks belong to the library, so they go back to it before it is unloaded.
  m_dll.FreeMemory(m_thumbnailbuffer);
  m_dll.ReleaseImage(&m_image);
  m_dll.Unload();
}

bool CXImage::LoadImageFromMemory(unsigned char* buffer, unsigned int bufSize, unsigned int width,
                                  unsigned int height)
{
  if (!m_dll.IsLoaded())
    return false;
  m_dll.ReleaseImage(&m_image);
  // Forgets the old sizes and pointers, so that a failed load does not leave the previous picture
  // for Decode.
  m_image = ImageInfo();
  // The part after the slash is the type hint: "image/jpeg" gives "jpeg", and a string without a
  // slash gives an empty hint.
  const size_t slash = m_strMimeType.find('/');
  const std::string type = slash == std::string::npos ? std::string()
                                                      : m_strMimeType.substr(slash + 1);
  if (!m_dll.LoadImageFromMemory(buffer, bufSize, type.c_str(), width, height, &m_image))
  {
    CLog::Log(LOGERROR, "Texture manager unable to load image from memory");
    return false;
  }
  m_hasAlpha = m_image.alpha != nullptr;
  m_width = m_image.width;
  m_height = m_image.height;
  m_orientation = static_cast<unsigned int>(m_image.exifInfo.Orientation);
  m_originalWidth = m_image.originalwidth;
  m_originalHeight = m_image.originalheight;
  return true;
}

bool CXImage::Decode(unsigned char* pixels, unsigned int width, unsigned int height,
                     unsigned int pitch, unsigned int)
{
  if (m_image.width == 0 || m_image.height == 0 || !m_dll.IsLoaded() || pixels == nullptr ||
      m_image.texture == nullptr)
    return false;
  // Only the overlap of target and picture is copied; target pixels outside it keep their
  // contents.
  const unsigned int columns = std::min(width, m_image.width);
  const unsigned int rows = std::min(height, m_image.height);
  // Source rows hold three bytes per pixel, padded to a multiple of four: 5 pixels take 15 bytes
  // and a pitch of 16.
  const size_t sourcePitch = (size_t{m_image.width} * 3 + 3) & ~size_t{3};
  for (unsigned int r = 0; r < rows; ++r)
  {
    // The source is stored bottom row first: with a height of 4, output row 0 reads source row 3.
    const size_t sourceRow = m_image.height - 1 - r;
    const uint8_t* in = m_image.texture + sourceRow * sourcePitch;
    uint8_t* out = pixels + static_cast<size_t>(r) * pitch;
    for (unsigned int x = 0; x < columns; ++x, in += 3, out += 4)
    {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 0xFF;
    }
    if (m_image.alpha == nullptr)
      continue;
    // The alpha plane has one byte per pixel and no row padding, so its pitch is the plain width.
    const uint8_t* alpha = m_image.alpha + sourceRow * m_image.width;
    out = pixels + static_cast<size_t>(r) * pitch;
    for (unsigned int x = 0; x < columns; ++x, out += 4)
      out[3] = alpha[x];
  }
  m_dll.ReleaseImage(&m_image);
  m_image = ImageInfo();
  return true;
}

bool CXImage::CreateThumbnailFromSurface(unsigned char* bufferin, unsigned int width,
                                         unsigned int height, unsigned int, unsigned int pitch,
                                         const std::string& destFile, unsigned char*& bufferout,
                                         unsigned int& bufferoutSize)
{
  if (bufferin == nullptr || !m_dll.IsLoaded())
    return false;
  ReleaseThumbnailBuffer();
  const bool ok = m_dll.CreateThumbnailFromSurface2(
      bufferin, width, height, pitch, destFile.c_str(), m_thumbnailbuffer, bufferoutSize);
  // The caller only borrows this buffer: the next thumbnail, ReleaseThumbnailBuffer or the
  // destructor frees it.
  bufferout = m_thumbnailbuffer;
  return ok;
}

void CXImage::ReleaseThumbnailBuffer()
{
  if (!m_dll.IsLoaded())
    return;
  m_dll.FreeMemory(m_thumbnailbuffer);
  // Keeps the destructor from freeing the same buffer again.
  m_thumbnailbuffer = nullptr;
}
