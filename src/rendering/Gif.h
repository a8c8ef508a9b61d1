#pragma once

#include "rendering/DecodeBudget.h"
#include "rendering/IImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DllLibGif;
struct GifFileType;

namespace XFILE
{
class CFile;
}

// One composed frame of an animation: the whole canvas after the frame was drawn.
class GifFrame
{
public:
  GifFrame() = default;
  GifFrame(const GifFrame& other);
  virtual ~GifFrame() = default;

  std::vector<uint8_t> m_pImage;
  unsigned int m_delay = 0;
  unsigned int m_imageSize = 0;
  unsigned int m_height = 0;
  unsigned int m_width = 0;
  unsigned int m_top = 0;
  unsigned int m_left = 0;
  // Colours as B, G, R, A bytes.
  std::vector<uint32_t> m_palette;
  unsigned int m_disposal = 0;
};

// GIF pictures through giflib: every frame of an animation composed onto a
// full canvas following its disposal, transparency and delay. As a picture
// loader it hands out the first frame.
class Gif : public IImage
{
public:
  using FramePtr = std::shared_ptr<GifFrame>;

  Gif();
  ~Gif() override;
  Gif(const Gif&) = delete;
  Gif& operator=(const Gif&) = delete;

  bool LoadGif(const std::string& file);

  bool LoadImageFromMemory(unsigned char* buffer, unsigned int bufSize, unsigned int width,
                           unsigned int height) override;
  bool Decode(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int pitch,
              unsigned int format) override;
  bool CreateThumbnailFromSurface(unsigned char* bufferin, unsigned int width, unsigned int height,
                                  unsigned int format, unsigned int pitch,
                                  const std::string& destFile, unsigned char*& bufferout,
                                  unsigned int& bufferoutSize) override;

  bool IsAnimated() const { return m_numFrames > 1; }
  const std::vector<FramePtr>& GetFrames() const { return m_frames; }
  unsigned int GetPitch() const { return m_pitch; }
  unsigned int GetNumLoops() const { return m_loops; }
  unsigned int GetNumFrames() const { return m_numFrames; }
  unsigned int GetWidth() const { return m_width; }
  unsigned int GetHeight() const { return m_height; }

  // Every frame together may take at most this much memory.
  static constexpr uint64_t MemoryLimit = 82944000;

private:
  struct MemoryReader
  {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
  };

  bool Open(GifFileType*& gif, void* source, int (*readFunc)(GifFileType*, uint8_t*, int));
  bool LoadGifMetaData(const std::string& file);
  bool LoadGifMetaData(GifFileType* gif);
  // Builds every frame; false (and logged) when none could be built.
  bool ExtractAll(bool fromMemory);
  void InitTemplateAndColormap();
  int ExtractFrames(unsigned int count);
  bool GcbToFrame(GifFrame& frame, unsigned int imgIdx);
  void ConstructFrame(GifFrame& frame, const uint8_t* src) const;
  bool PrepareTemplate(GifFrame& frame);
  void Release();
  void Close(GifFileType* gif);
  std::string MemOrFile() const;
  void PrettyPrintError(const std::string& messageTemplate, int reason);

  static int ReadFromMemory(GifFileType* gif, uint8_t* buffer, int size);

  std::vector<FramePtr> m_frames;
  unsigned int m_imageSize = 0;
  unsigned int m_pitch = 0;
  unsigned int m_loops = 0;
  unsigned int m_numFrames = 0;
  std::unique_ptr<DllLibGif> m_dll;
  std::string m_filename;
  GifFileType* m_gif = nullptr;
  std::vector<uint32_t> m_globalPalette;
  std::vector<uint8_t> m_pTemplate;
  std::unique_ptr<XFILE::CFile> m_gifFile;
  MemoryReader m_memory;
  std::vector<uint8_t> m_fileData;
  // What giflib will read, from the walk over the file's blocks.
  uint64_t m_rasterBytes = 0;
  uint64_t m_images = 0;
  // Held while the rasters and frames are.
  CDecodeBudget::CShare m_share;
};
