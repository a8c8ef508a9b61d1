#pragma once

#include <cstdint>
#include <string>

// An encoded-picture loader: LoadImageFromMemory reads the header and picks
// the decoded size, Decode writes the pixels. One object serves one picture
// and one thread at a time.
class IImage
{
public:
  virtual ~IImage() = default;

  // width, height: the largest size wanted, 0 for no wish.
  virtual bool LoadImageFromMemory(unsigned char* buffer, unsigned int bufSize, unsigned int width,
                                   unsigned int height) = 0;
  // Writes at most width × height pixels, rows pitch bytes apart.
  virtual bool Decode(unsigned char* pixels, unsigned int width, unsigned int height,
                      unsigned int pitch, unsigned int format) = 0;
  virtual bool CreateThumbnailFromSurface(unsigned char* bufferin, unsigned int width,
                                          unsigned int height, unsigned int format,
                                          unsigned int pitch, const std::string& destFile,
                                          unsigned char*& bufferout,
                                          unsigned int& bufferoutSize) = 0;
  virtual void ReleaseThumbnailBuffer() {}

  unsigned int Width() const { return m_width; }
  unsigned int Height() const { return m_height; }
  unsigned int originalWidth() const { return m_originalWidth; }
  unsigned int originalHeight() const { return m_originalHeight; }
  // The EXIF orientation 1..8, 0 when unknown.
  unsigned int Orientation() const { return m_orientation; }
  bool hasAlpha() const { return m_hasAlpha; }

protected:
  unsigned int m_width = 0;
  unsigned int m_height = 0;
  unsigned int m_originalWidth = 0;
  unsigned int m_originalHeight = 0;
  unsigned int m_orientation = 0;
  bool m_hasAlpha = false;
};
