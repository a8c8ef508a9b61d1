/*
 * Declares the image loader that owns a library handle, the bitmap of the last load and one
 * thumbnail buffer, all tied to the object's lifetime.
 */
#pragma once

#include "rendering/IImage.h"
#include "rendering/ImageLib.h"

#include <string>

// Every picture type without a loader of its own, through the image library.
class CXImage : public IImage
{
public:
  explicit CXImage(const std::string& strMimeType);
  ~CXImage() override;
  // A copy would hold the same library pointers, and both destructors would free them.
  CXImage(const CXImage&) = delete;
  CXImage& operator=(const CXImage&) = delete;

  bool LoadImageFromMemory(unsigned char* buffer, unsigned int bufSize, unsigned int width,
                           unsigned int height) override;
  bool Decode(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int pitch,
              unsigned int format) override;
  bool CreateThumbnailFromSurface(unsigned char* bufferin, unsigned int width, unsigned int height,
                                  unsigned int format, unsigned int pitch,
                                  const std::string& destFile, unsigned char*& bufferout,
                                  unsigned int& bufferoutSize) override;
  void ReleaseThumbnailBuffer() override;

  const std::string& GetMimeType() const { return m_strMimeType; }

private:
  DllImageLib m_dll;
  // Filled by a load and emptied by a successful Decode.
  ImageInfo m_image;
  std::string m_strMimeType;
  // Allocated by the library; callers of CreateThumbnailFromSurface get this same pointer.
  uint8_t* m_thumbnailbuffer = nullptr;
};
