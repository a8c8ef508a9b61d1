#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A DDS file holding one texture, DXT1/3/5-compressed or 32-bit ARGB; also
// the software DXT decoder of textures on devices without DXT support.
class CDDSImage
{
public:
  CDDSImage();
  ~CDDSImage();
  CDDSImage(const CDDSImage&) = delete;
  CDDSImage& operator=(const CDDSImage&) = delete;

  bool ReadFile(const std::string& path);
  bool WriteFile(const std::string& path) const;
  // Picks the cheapest DXT format whose error stays below maxMSE, else ARGB.
  // pixels: A8R8G8B8 rows pitch bytes apart.
  bool Create(const std::string& path, unsigned int width, unsigned int height, unsigned int pitch,
              const uint8_t* pixels, double maxMSE);
  bool Compress(unsigned int width, unsigned int height, unsigned int pitch, const uint8_t* pixels,
                double maxMSE);
  // destination: rows of 32-bit B, G, R, A pixels pitch bytes apart.
  static bool Decompress(uint8_t* destination, unsigned int width, unsigned int height,
                         unsigned int pitch, const uint8_t* blocks, unsigned int format);

  unsigned int GetFormat() const;
  unsigned int GetWidth() const;
  unsigned int GetHeight() const;
  const uint8_t* GetData() const { return m_data.get(); }
  // Byte length of the data, as the header's linear size gives it.
  unsigned int GetSize() const;

  struct PixelFormat
  {
    uint32_t size;
    uint32_t flags;
    uint32_t fourcc;
    uint32_t rgbBitCount;
    uint32_t rMask;
    uint32_t gMask;
    uint32_t bMask;
    uint32_t aMask;
  };
  struct Header
  {
    uint32_t size;
    uint32_t flags;
    uint32_t height;
    uint32_t width;
    uint32_t linearSize;
    uint32_t depth;
    uint32_t mipmapCount;
    uint32_t reserved[11];
    PixelFormat pixelFormat;
    uint32_t caps;
    uint32_t caps2;
    uint32_t caps3;
    uint32_t caps4;
    uint32_t reserved2;
  };

private:
  void Allocate(unsigned int width, unsigned int height, const char* fourcc, uint32_t size);

  Header m_desc;
  std::unique_ptr<uint8_t[]> m_data;
};
