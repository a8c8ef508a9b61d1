#pragma once

#include "rendering/IImage.h"

#include <cstdint>

// JPEG pictures through libjpeg: reduced while decoding by DCT scaling to the
// smallest size that still covers the wished one, EXIF orientation, and JPEG
// thumbnails at quality 90.
class CJpegIO : public IImage
{
public:
  CJpegIO() = default;
  ~CJpegIO() override;
  CJpegIO(const CJpegIO&) = delete;
  CJpegIO& operator=(const CJpegIO&) = delete;

  bool LoadImageFromMemory(unsigned char* buffer, unsigned int bufSize, unsigned int width,
                           unsigned int height) override;
  bool Decode(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int pitch,
              unsigned int format) override;
  bool CreateThumbnailFromSurface(unsigned char* bufferin, unsigned int width, unsigned int height,
                                  unsigned int format, unsigned int pitch,
                                  const std::string& destFile, unsigned char*& bufferout,
                                  unsigned int& bufferoutSize) override;
  void ReleaseThumbnailBuffer() override;

  // The orientation entry of an APP1 "Exif" block: 0..8, 0 when absent or invalid.
  static unsigned int GetExifOrientation(const unsigned char* data, unsigned int length);

  // The DCT scale numerator (of 8) that Read chose.
  unsigned int ScaleNumerator() const { return m_scaleNum; }

private:
  bool Read(unsigned char* buffer, unsigned int bufSize, unsigned int minx, unsigned int miny);

  const unsigned char* m_inputBuff = nullptr;
  unsigned int m_inputBuffSize = 0;
  unsigned int m_scaleNum = 8;
  unsigned char* m_thumbnailbuffer = nullptr;
};
