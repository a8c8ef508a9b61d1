#pragma once

#include "jobs/Job.h"

#include <cstdint>
#include <string>
#include <vector>

// Turns 32-bit B, G, R, A surfaces into picture files: scaling, turning by
// orientation (the EXIF orientation minus 1), the advanced settings' size
// limits, and JPEG or PNG encoding chosen by the destination's extension.
// Reentrant: every call works on its arguments only.
class CPicture
{
public:
  // Pictures whose pixel buffer would exceed this are refused before any
  // allocation: sizes come from files and URLs.
  static constexpr uint64_t MaxSurfaceBytes = uint64_t{16384} * 16384 * 4;

  static void FitSize(unsigned int width, unsigned int height, unsigned int& maxWidth,
                      unsigned int& maxHeight);
  static bool ScaleImage(const uint8_t* source, unsigned int sourceWidth, unsigned int sourceHeight,
                         unsigned int sourcePitch, uint8_t* target, unsigned int targetWidth,
                         unsigned int targetHeight, unsigned int targetPitch, int algorithm);
  // pixels is a packed buffer of width × height pixels; the turns that swap
  // the sides replace it.
  static bool ApplyOrientation(std::vector<uint8_t>& pixels, unsigned int& width,
                               unsigned int& height, int orientation);
  static bool EncodeSurface(const uint8_t* pixels, unsigned int width, unsigned int height,
                            unsigned int pitch, const std::string& destination,
                            std::vector<uint8_t>& encoded);
  // Written to a temporary name beside the destination and renamed, so a
  // failed write leaves no half file.
  static bool WriteSurface(const uint8_t* pixels, unsigned int width, unsigned int height,
                           unsigned int pitch, const std::string& destination);
  static bool ResizeTexture(const std::string& imagePath, const uint8_t* pixels, unsigned int width,
                            unsigned int height, unsigned int pitch, unsigned int& destWidth,
                            unsigned int& destHeight, std::vector<uint8_t>& encoded, int algorithm);
  static bool CacheTexture(const uint8_t* pixels, unsigned int width, unsigned int height,
                           unsigned int pitch, int orientation, unsigned int& destWidth,
                           unsigned int& destHeight, const std::string& destination, int algorithm);
  static bool CreateGridThumb(const std::vector<std::string>& files,
                              const std::string& destination);

  // Renames a finished temporary file over the destination (which the file
  // layer's rename would not replace); the temporary is gone either way.
  static bool MoveIntoPlace(const std::string& temporary, const std::string& destination);

  // Whether a surface of this size fits the bound above.
  static bool IsAllowedSize(unsigned int width, unsigned int height);
};

// Writes one surface to a file on a job worker (screenshots).
class CThumbnailWriter : public CJob
{
public:
  CThumbnailWriter(std::vector<uint8_t> pixels, unsigned int width, unsigned int height,
                   unsigned int stride, const std::string& destination);

  bool DoWork() override;

private:
  std::vector<uint8_t> m_pixels;
  unsigned int m_width;
  unsigned int m_height;
  unsigned int m_stride;
  std::string m_destination;
};
