#pragma once

#include "rendering/lib/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CURL;
class IImage;

// One decoded picture in a pixel buffer laid out as the device samples it
// (sizes padded to what the device takes, padding filled with the picture's
// edge), plus the GPU texture it is uploaded into (the derived class).
// Not locked: one thread at a time; the GPU operations belong to the render
// thread.
class CBaseTexture
{
public:
  CBaseTexture(unsigned int width = 0, unsigned int height = 0, unsigned int format = 0);
  virtual ~CBaseTexture();
  CBaseTexture(const CBaseTexture&) = delete;
  CBaseTexture& operator=(const CBaseTexture&) = delete;

  virtual void CreateTextureObject() = 0;
  virtual void DestroyTextureObject() = 0;
  virtual void LoadToGPU() = 0;
  virtual void BindToUnit(unsigned int unit) = 0;

  // A new texture holding the picture, or null. The caller owns it.
  static CBaseTexture* LoadFromFile(const std::string& path, unsigned int idealWidth = 0,
                                    unsigned int idealHeight = 0, bool requirePixels = false,
                                    const std::string& mimeType = "");
  static CBaseTexture* LoadFromFileInMemory(unsigned char* buffer, size_t size,
                                            const std::string& mimeType,
                                            unsigned int idealWidth = 0,
                                            unsigned int idealHeight = 0);

  // Starts reading and decoding the picture at path on a thread of its own,
  // before a device exists (the start-up splash decodes while the window
  // opens). The next LoadFromFile of the same path takes the result, waiting
  // for it if need be, when it is what that load would decode; otherwise the
  // load decodes as usual. One picture at a time: a second call replaces the
  // first. DropPrefetched frees a result nothing took.
  static void Prefetch(const std::string& path);
  static void DropPrefetched();

  // pitch 0: the format's own pitch for the width.
  bool LoadFromMemory(unsigned int width, unsigned int height, unsigned int pitch,
                      unsigned int format, bool hasAlpha, const unsigned char* pixels);
  // indices: one byte per pixel, rows pitch bytes apart; palette: 256
  // entries 0xAARRGGBB.
  bool LoadPaletted(unsigned int width, unsigned int height, unsigned int pitch,
                    unsigned int format, const unsigned char* indices, const uint32_t* palette);

  // The buffer's contents are undefined afterwards.
  void Allocate(unsigned int width, unsigned int height, unsigned int format);
  // The upload always happens later, in LoadToGPU.
  void Update(unsigned int width, unsigned int height, unsigned int pitch, unsigned int format,
              const unsigned char* pixels, bool loadToGPU);
  void ClampToEdge();

  unsigned int GetPitch() const { return GetPitch(m_textureWidth); }
  unsigned int GetPitch(unsigned int width) const;
  unsigned int GetRows() const { return GetRows(m_textureHeight); }
  unsigned int GetRows(unsigned int height) const;
  unsigned int GetBlockSize() const;

  unsigned char* GetPixels() const { return m_pixels.get(); }
  // For a texture whose texels are written on the device alone.
  void FreePixels()
  {
    m_pixels.reset();
    m_deviceOrder.reset();
    m_opaqueWhite = false;
  }
  unsigned int GetWidth() const { return m_imageWidth; }
  unsigned int GetHeight() const { return m_imageHeight; }
  unsigned int GetTextureWidth() const { return m_textureWidth; }
  unsigned int GetTextureHeight() const { return m_textureHeight; }
  unsigned int GetOriginalWidth() const { return m_originalWidth; }
  unsigned int GetOriginalHeight() const { return m_originalHeight; }
  // The format code (FMT_*).
  unsigned int GetTextureFormat() const { return m_format; }
  int GetOrientation() const { return m_orientation; }
  void SetOrientation(int orientation) { m_orientation = orientation; }
  bool HasAlpha() const { return m_hasAlpha; }
  void SetAlpha(bool hasAlpha) { m_hasAlpha = hasAlpha; }
  bool IsLoadedToGPU() const { return m_loadedToGPU; }
  // Every texel of the last upload was opaque white: drawn tinted, the
  // texture adds nothing to the colour.
  bool IsOpaqueWhite() const { return m_opaqueWhite; }

protected:
  bool LoadFromFileInternal(const std::string& path, unsigned int maxWidth, unsigned int maxHeight,
                            bool requirePixels, const std::string& mimeType);
  bool LoadFromFileInMem(unsigned char* buffer, size_t size, const std::string& mimeType,
                         unsigned int maxWidth, unsigned int maxHeight);
  bool LoadIImage(IImage* loader, unsigned char* buffer, unsigned int size, unsigned int width,
                  unsigned int height);

  unsigned int m_imageWidth = 0;
  unsigned int m_imageHeight = 0;
  unsigned int m_textureWidth = 0;
  unsigned int m_textureHeight = 0;
  unsigned int m_originalWidth = 0;
  unsigned int m_originalHeight = 0;
  std::unique_ptr<unsigned char[]> m_pixels;
  // The same texels in the byte order the device takes (red first), made by
  // a decode ahead (Prefetch) off the thread that uploads them; null when
  // there is no such copy. Dropped with the pixels.
  std::unique_ptr<unsigned char[]> m_deviceOrder;
  bool m_loadedToGPU = false;
  unsigned int m_format = 0;
  int m_orientation = 0;
  bool m_hasAlpha = true;
  bool m_opaqueWhite = false;

private:
  bool LoadFromBundle(const CURL& url);
  bool LoadPrefetched(const std::string& path, unsigned int maxWidth, unsigned int maxHeight);
  // Allocate without the buffer: sizes and format only.
  void Shape(unsigned int width, unsigned int height, unsigned int format);
  void DecodeBlocks(unsigned int width, unsigned int height, unsigned int format,
                    const unsigned char* blocks);
};
