/*
 * Turns a GIF held in memory into full-canvas frames and copies the first one out on request. A
 * load first walks the raw blocks to add up raster sizes, then lets giflib open and read the data
 * through a memory callback, and finally composes the images in order. The sizes from the walk
 * feed the budget request, so the walk has to come before the metadata step. Composition passes
 * one shared canvas from frame to frame: each frame starts as a copy of it, and the frame's
 * disposal decides what the next one finds there.
 */
#include "rendering/Gif.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "paths/URL.h"
#include "rendering/DllLibGif.h"
#include "rendering/lib/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr unsigned int kDisposeUnspecified = 0;
constexpr unsigned int kDisposeDoNot = 1;
constexpr unsigned int kDisposeBackground = 2;
constexpr unsigned int kDisposePrevious = 3;

// Packs each entry as 0xAARRGGBB with full alpha: red 0x12, green 0x34, blue 0x56 becomes
// 0xFF123456. An empty result means there is no usable map, and ExtractFrames skips a frame on it.
std::vector<uint32_t> ConvertColorTable(const ColorMapObject* map)
{
  std::vector<uint32_t> palette;
  if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0)
    return palette;
  palette.reserve(static_cast<size_t>(map->ColorCount));
  for (int i = 0; i < map->ColorCount; ++i)
  {
    const GifColorType& c = map->Colors[i];
    palette.push_back(0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue);
  }
  return palette;
}

// Returns the position just past the zero-length terminator: for the bytes 02 AA BB 00 read from 0
// that is 4. With truncated data the result can lie beyond size, so callers must compare it before
// they index.
size_t SkipSubBlocks(const uint8_t* data, size_t size, size_t position)
{
  while (position < size)
  {
    const uint8_t length = data[position++];
    if (length == 0)
      break;
    position += length;
  }
  return position;
}

// giflib reads every image's raster at the size its descriptor gives before
// anything can be checked, and keeps the rasters of all images; an image
// beyond the memory limit (never a frame of a canvas within it), or rasters
// that together pass a few times the limit, refuse the file before giflib
// allocates for them. The walk reads the blocks as giflib does; malformed
// structure is left for giflib to report.
bool ImagesWithinLimit(const uint8_t* data, size_t size, uint64_t limit, uint64_t& rasters,
                       uint64_t& images)
{
  rasters = 0;
  images = 0;
  // Signature and screen descriptor take 13 bytes; with fewer there is nothing to walk, and both
  // totals stay zero.
  if (size < 13)
    return true;
  size_t position = 13;
  // The low three bits give the global colour table's size: 7 means 2 << 7 = 256 entries of 3
  // bytes, so the first block is then at 13 + 768 = 781.
  if ((data[10] & 0x80) != 0)
    position += 3 * (size_t{2} << (data[10] & 7));
  while (position < size)
  {
    const uint8_t block = data[position++];
    // 0x3B is the trailer that ends the file, 0x21 starts an extension and 0x2C an image
    // descriptor.
    if (block == 0x3B)
      return true;
    if (block == 0x21)
    {
      // giflib takes the first data block after the label even when it is
      // empty, and only then reads up to the terminator.
      size_t next = position + 1;
      if (next < size)
        next += 1 + data[next];
      position = SkipSubBlocks(data, size, next);
      continue;
    }
    if (block != 0x2C || position + 9 > size)
      return true;
    // Left and top fill the first four bytes of the descriptor; width and height follow, low byte
    // first, so 80 02 is 640.
    const uint64_t width = data[position + 4] | data[position + 5] << 8;
    const uint64_t height = data[position + 6] | data[position + 7] << 8;
    // A raster takes one byte a pixel, while the single-image test below counts the four bytes a
    // pixel of a composed canvas. With a limit of 82944000 one image may have 20736000 pixels, and
    // all rasters together 331776000 bytes.
    rasters += width * height;
    ++images;
    if (width * height * 4 > limit || rasters > 4 * limit)
      return false;
    const uint8_t flags = data[position + 8];
    position += 9;
    if ((flags & 0x80) != 0)
      position += 3 * (size_t{2} << (flags & 7));
    // The extra byte is the LZW minimum code size, which sits between the optional local colour
    // table and the image's data blocks.
    position = SkipSubBlocks(data, size, position + 1);
  }
  return true;
}

// Writes the bytes one at a time, so the canvas holds B, G, R, A whatever the byte order of the
// machine.
void StorePixel(uint8_t* canvas, size_t offset, uint32_t colour)
{
  canvas[offset] = static_cast<uint8_t>(colour);
  canvas[offset + 1] = static_cast<uint8_t>(colour >> 8);
  canvas[offset + 2] = static_cast<uint8_t>(colour >> 16);
  canvas[offset + 3] = static_cast<uint8_t>(colour >> 24);
}
} // namespace

GifFrame::GifFrame(const GifFrame& other) = default;

// A library that fails to load is only logged here; the load methods then return false because
// they test IsLoaded first.
Gif::Gif() : m_dll(std::make_unique<DllLibGif>()), m_gifFile(std::make_unique<XFILE::CFile>())
{
  if (!m_dll->Load())
    CLog::Log(LOGERROR, "Gif::Gif(): Could not load giflib");
}

Gif::~Gif()
{
  if (m_dll->IsLoaded())
  {
    // Closing calls into giflib, so it has to happen before the library is unloaded.
    Close(m_gif);
    m_dll->Unload();
    Release();
  }
  m_gifFile->Close();
}

std::string Gif::MemOrFile() const
{
  return m_filename.empty() ? std::string("memory file") : CURL::GetRedacted(m_filename);
}

void Gif::PrettyPrintError(const std::string& message, int reason)
{
  // The text can be null for a code giflib doesn't know. The finished line is logged through "%s",
  // so a percent sign in a file name is not read as a format.
  const char* text = m_dll->GifErrorString(reason);
  std::string line = message;
  if (text != nullptr)
    line += std::string(" - ") + text;
  else
    line += " (reason unknown)";
  CLog::Log(LOGERROR, "%s", line.c_str());
}

// giflib's input callback; UserData is the source pointer given to DGifOpen. It hands out what is
// left when more is asked for: with 100 bytes and position 90, a request for 25 returns 10, and
// the next one 0. The position never passes size, so the subtraction cannot wrap.
int Gif::ReadFromMemory(GifFileType* gif, uint8_t* buffer, int size)
{
  MemoryReader* reader = static_cast<MemoryReader*>(gif->UserData);
  if (size <= 0 || reader == nullptr)
    return 0;
  const size_t count = std::min(static_cast<size_t>(size), reader->size - reader->position);
  memcpy(buffer, reader->data + reader->position, count);
  reader->position += count;
  return static_cast<int>(count);
}

// giflib keeps the source pointer and goes on reading through it in DGifSlurp, so source must
// outlive this call; both callers pass the member m_memory for that reason.
bool Gif::Open(GifFileType*& gif, void* source, int (*readFunc)(GifFileType*, uint8_t*, int))
{
  int error = 0;
  gif = m_dll->DGifOpen(source, readFunc, &error);
  if (gif == nullptr)
  {
    PrettyPrintError("Gif::Open(): Could not open file " + MemOrFile(), error);
    return false;
  }
  return true;
}

void Gif::Close(GifFileType* gif)
{
  if (gif == nullptr)
    return;
  int reason = 0;
  // The error comes back through reason rather than gif->Error, since the structure may already be
  // freed. Clearing m_gif afterwards keeps the destructor from closing it a second time.
  if (m_dll->DGifCloseFile(gif, &reason) == GIF_ERROR)
    PrettyPrintError("Gif::~Gif(): closing file " + MemOrFile() + " failed", reason);
  if (gif == m_gif)
    m_gif = nullptr;
}

// Expects an open file and the totals that ImagesWithinLimit left in m_rasterBytes and m_images.
// Sizes, loop count and frame count are set here, before any frame is built.
bool Gif::LoadGifMetaData(GifFileType* gif)
{
  if (!m_dll->IsLoaded() || gif == nullptr)
    return false;

  // The screen size is known once the file is open: a canvas (or the raster
  // giflib would read) beyond the memory limit is refused before any of it is
  // allocated.
  const uint64_t screenBytes = uint64_t(gif->SWidth > 0 ? gif->SWidth : 0) *
                               uint64_t(gif->SHeight > 0 ? gif->SHeight : 0) * 4;
  if (screenBytes > MemoryLimit)
  {
    CLog::Log(LOGERROR, "Gif::LoadGif(): Image too large: %dx%d. File %s", gif->SWidth,
              gif->SHeight, MemOrFile().c_str());
    return false;
  }

  // giflib keeps every raster, the frames are built on a template canvas.
  const uint64_t frames = std::min(m_images * screenBytes, MemoryLimit);
  // Asks for the rasters, one template canvas and the frame canvases together. A 100 x 50 GIF with
  // three full-size images needs 15000 + 20000 + 60000 = 95000 bytes. Without a share the load
  // ends before DGifSlurp allocates the rasters.
  m_share = CDecodeBudget::Take(m_rasterBytes + screenBytes + frames,
                                static_cast<uint64_t>(std::max(gif->SWidth, 0)),
                                static_cast<uint64_t>(std::max(gif->SHeight, 0)));
  if (!m_share)
    return false;

  if (m_dll->DGifSlurp(gif) == GIF_ERROR)
  {
    PrettyPrintError("Gif::LoadGif(): Could not read file " + MemOrFile(), gif->Error);
    return false;
  }

  m_height = static_cast<unsigned int>(gif->SHeight);
  m_width = static_cast<unsigned int>(gif->SWidth);
  // Beyond rejecting an empty picture, this keeps m_imageSize above zero for the division further
  // down.
  if (m_height == 0 || m_width == 0)
  {
    CLog::Log(LOGERROR, "Gif::LoadGif(): Zero sized image. File %s", MemOrFile().c_str());
    return false;
  }

  m_numFrames = gif->ImageCount > 0 ? static_cast<unsigned int>(gif->ImageCount) : 0;
  if (m_numFrames == 0)
  {
    CLog::Log(LOGERROR, "Gif::LoadGif(): No images found in file %s", MemOrFile().c_str());
    return false;
  }

  // The loop count is looked for only when the first image's first extension is an application
  // block. The first continuation block after it holds the count in bytes 1 and 2, low byte first:
  // 01 05 00 gives 5. In other cases m_loops keeps its value.
  const SavedImage& first = gif->SavedImages[0];
  if (first.ExtensionBlockCount > 1 && first.ExtensionBlocks != nullptr &&
      first.ExtensionBlocks[0].Function == APPLICATION_EXT_FUNC_CODE)
  {
    for (int i = 1; i < first.ExtensionBlockCount; ++i)
    {
      const ExtensionBlock& block = first.ExtensionBlocks[i];
      if (block.Function != CONTINUE_EXT_FUNC_CODE)
        continue;
      if (block.ByteCount >= 3 && block.Bytes != nullptr)
        m_loops = static_cast<unsigned int>(block.Bytes[1] | block.Bytes[2] << 8);
      break;
    }
  }

  // Neither product can overflow, because the screen size was checked against MemoryLimit above.
  m_pitch = m_width * 4;
  m_imageSize = m_pitch * m_height;
  // Computed in 64 bits, as many frames can pass 32. A 1920 x 1080 canvas takes 8294400 bytes, so
  // an animation of 25 frames is cut to 82944000 / 8294400 = 10.
  const uint64_t total = uint64_t{m_numFrames} * m_imageSize;
  if (total > MemoryLimit)
  {
    m_numFrames = std::max<unsigned int>(1, static_cast<unsigned int>(MemoryLimit / m_imageSize));
    CLog::Log(LOGERROR,
              "Gif::LoadGif(): Memory consumption too high: %lu bytes. Restricting animation to "
              "%u. File %s",
              static_cast<unsigned long>(total), m_numFrames, MemOrFile().c_str());
  }
  return true;
}

// The file's bytes stay in m_fileData because m_memory, and through it giflib, only points at
// them.
bool Gif::LoadGifMetaData(const std::string& file)
{
  if (!m_dll->IsLoaded())
    return false;
  m_gifFile->Close();
  if (!m_gifFile->Open(file))
    return false;
  // Read whole so that the images can be bounded before giflib reads them.
  const int64_t length = m_gifFile->GetLength();
  if (length <= 0 || static_cast<uint64_t>(length) > UINT32_MAX)
    return false;
  try
  {
    m_fileData.resize(static_cast<size_t>(length));
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  // A short read fails the load, so the walk never sees bytes that were not filled from the file.
  if (m_gifFile->Read(m_fileData.data(), m_fileData.size()) !=
      static_cast<ssize_t>(m_fileData.size()))
    return false;
  m_gifFile->Close();
  if (!ImagesWithinLimit(m_fileData.data(), m_fileData.size(), MemoryLimit, m_rasterBytes,
                         m_images))
  {
    CLog::Log(LOGERROR, "Gif::LoadGif(): Image too large. File %s", MemOrFile().c_str());
    return false;
  }
  m_memory = MemoryReader{m_fileData.data(), m_fileData.size(), 0};
  if (!Open(m_gif, &m_memory, ReadFromMemory))
    return false;
  return LoadGifMetaData(m_gif);
}

// Needs m_imageSize from LoadGifMetaData. The all-zero template is a fully transparent canvas,
// which is what the first frame is drawn on.
void Gif::InitTemplateAndColormap()
{
  m_pTemplate.assign(m_imageSize, 0);
  m_globalPalette = m_gif != nullptr ? ConvertColorTable(m_gif->SColorMap)
                                     : std::vector<uint32_t>();
}

bool Gif::ExtractAll(bool fromMemory)
{
  int extracted = 0;
  try
  {
    InitTemplateAndColormap();
    extracted = ExtractFrames(m_numFrames);
  }
  catch (const std::bad_alloc& e)
  {
    if (fromMemory)
      CLog::Log(LOGERROR,
                "Gif::LoadImageFromMemory(): Out of memory while extracting gif frames - %s",
                e.what());
    else
      CLog::Log(LOGERROR, "Gif::Load(): Out of memory while reading file %s - %s",
                MemOrFile().c_str(), e.what());
    // Drops the frames built so far, so a load that ran out of memory leaves no partial animation
    // behind.
    Release();
    return false;
  }
  // A picture without a single frame that could be built is no picture.
  if (extracted <= 0)
  {
    CLog::Log(LOGDEBUG, "Gif::LoadGif(): Could not extract any frame. File %s",
              MemOrFile().c_str());
    return false;
  }
  if (static_cast<unsigned int>(extracted) < m_numFrames)
  {
    CLog::Log(LOGDEBUG, "Gif::LoadGif(): Could only extract %d/%d frames. File %s", extracted,
              m_numFrames, MemOrFile().c_str());
    // Skipped images lower the count, so that m_numFrames matches the number of entries in
    // m_frames.
    m_numFrames = static_cast<unsigned int>(extracted);
  }
  return true;
}

bool Gif::LoadGif(const std::string& file)
{
  m_filename = file;
  if (!LoadGifMetaData(m_filename))
    return false;
  return ExtractAll(false);
}

bool Gif::LoadImageFromMemory(unsigned char* buffer, unsigned int bufSize, unsigned int width,
                              unsigned int height)
{
  // The wished size only has to be non-zero; the picture keeps its canvas size and is not scaled.
  // The buffer is not copied and must stay valid during the call.
  if (!m_dll->IsLoaded() || buffer == nullptr || bufSize == 0 || width == 0 || height == 0)
    return false;
  if (!ImagesWithinLimit(buffer, bufSize, MemoryLimit, m_rasterBytes, m_images))
  {
    CLog::Log(LOGERROR, "Gif::LoadGif(): Image too large. File %s", MemOrFile().c_str());
    return false;
  }
  m_memory = MemoryReader{buffer, bufSize, 0};
  if (!Open(m_gif, &m_memory, ReadFromMemory))
    return false;
  if (!LoadGifMetaData(m_gif))
    return false;
  m_originalWidth = m_width;
  m_originalHeight = m_height;
  return ExtractAll(true);
}

// Returns the number of frames built, or -1 without an open file or a template. A skipped image
// leaves the template as it was, so the next one is drawn on the last good canvas.
int Gif::ExtractFrames(unsigned int count)
{
  if (m_gif == nullptr)
    return -1;
  if (m_pTemplate.empty())
  {
    CLog::Log(LOGDEBUG, "Gif::ExtractFrames(): No frame template available");
    return -1;
  }

  int extracted = 0;
  for (unsigned int i = 0; i < count && i < static_cast<unsigned int>(m_gif->ImageCount); ++i)
  {
    const SavedImage& image = m_gif->SavedImages[i];
    auto frame = std::make_shared<GifFrame>();
    const GifImageDesc& desc = image.ImageDesc;
    frame->m_left = static_cast<unsigned int>(std::max(desc.Left, 0));
    frame->m_top = static_cast<unsigned int>(std::max(desc.Top, 0));
    frame->m_width = static_cast<unsigned int>(std::max(desc.Width, 0));
    frame->m_height = static_cast<unsigned int>(std::max(desc.Height, 0));

    // The signed values are tested because the frame's own copies are already clamped to zero. The
    // sums are 64-bit so they cannot wrap: on a canvas 100 wide, left 60 and width 50 reach 110,
    // and the image is skipped. ConstructFrame relies on this check and tests no bounds itself.
    const bool valid = desc.Left >= 0 && desc.Top >= 0 && frame->m_width != 0 &&
                       frame->m_height != 0 &&
                       uint64_t{frame->m_top} + frame->m_height <= m_height &&
                       uint64_t{frame->m_left} + frame->m_width <= m_width &&
                       image.RasterBits != nullptr;
    if (!valid)
    {
      CLog::Log(LOGDEBUG,
                "Gif::ExtractFrames(): Illegal frame dimensions: width: %d, height: %d, left: %d, "
                "top: %d instead of (%d,%d), skip it",
                desc.Width, desc.Height, desc.Left, desc.Top, m_width, m_height);
      continue;
    }

    // A local colour map takes precedence over the global one. Either way the frame gets its own
    // copy, since GcbToFrame changes an entry that later frames may need opaque.
    if (image.ImageDesc.ColorMap != nullptr)
      frame->m_palette = ConvertColorTable(image.ImageDesc.ColorMap);
    else if (!m_globalPalette.empty())
      frame->m_palette = m_globalPalette;
    if (frame->m_palette.empty())
    {
      CLog::Log(LOGDEBUG, "Gif::ExtractFrames(): No color map found for frame %d, skip it", i);
      continue;
    }

    // Has to run before ConstructFrame, which tells from the palette's alpha which pixels to leave
    // undrawn.
    if (!GcbToFrame(*frame, i))
    {
      CLog::Log(LOGDEBUG,
                "Gif::ExtractFrames(): Corrupted Graphics Control Block for frame %d, skip it", i);
      continue;
    }

    frame->m_pImage = m_pTemplate;
    frame->m_imageSize = m_imageSize;
    ConstructFrame(*frame, image.RasterBits);

    // Has to run before the frame is added, because PrepareTemplate takes an empty m_frames as the
    // sign of the first frame.
    if (!PrepareTemplate(*frame))
    {
      CLog::Log(LOGDEBUG,
                "Gif::ExtractFrames(): Could not prepare template after frame %d, skip it", i);
      continue;
    }
    m_frames.push_back(frame);
    ++extracted;
  }
  return extracted;
}

// Needs the frame's palette in place, as transparency is recorded there. Returns false only when a
// control block exists but cannot be read.
bool Gif::GcbToFrame(GifFrame& frame, unsigned int imgIdx)
{
  frame.m_delay = 0;
  frame.m_disposal = 0;
  if (m_gif->ImageCount <= 0)
    return true;
  // giflib reports a frame without a control block as an error; such a frame
  // simply has no delay, disposal or transparency.
  bool hasControlBlock = false;
  const SavedImage& image = m_gif->SavedImages[imgIdx];
  for (int i = 0; i < image.ExtensionBlockCount; ++i)
    hasControlBlock |= image.ExtensionBlocks[i].Function == GRAPHICS_EXT_FUNC_CODE;
  if (!hasControlBlock)
    return true;
  GraphicsControlBlock block;
  if (m_dll->DGifSavedExtensionToGCB(m_gif, static_cast<int>(imgIdx), &block) == GIF_ERROR)
  {
    PrettyPrintError("Gif::GcbToFrame(): Could not read GraphicsControlBlock of frame " +
                         std::to_string(imgIdx) + " in file " + MemOrFile(),
                     m_gif->Error);
    return false;
  }
  // GIF delays count hundredths of a second; times ten gives milliseconds, so 7 becomes 70.
  frame.m_delay = static_cast<unsigned int>(block.DelayTime) * 10;
  frame.m_disposal = static_cast<unsigned int>(block.DisposalMode);
  // giflib gives -1 when no colour is transparent, and an index beyond the palette is ignored.
  // Clearing the alpha turns 0xFF123456 into 0x00123456.
  if (block.TransparentColor >= 0 &&
      static_cast<size_t>(block.TransparentColor) < frame.m_palette.size())
    frame.m_palette[static_cast<size_t>(block.TransparentColor)] &= 0x00FFFFFFu;
  return true;
}

// The frame's image already holds the previous canvas, so a transparent pixel simply lets the old
// one show. Source rows are as wide as the frame, canvas rows as wide as the screen: with a pitch
// of 40, top 2 and left 3, source pixel (1,0) goes to 2 * 40 + 4 * 4 = 96.
void Gif::ConstructFrame(GifFrame& frame, const uint8_t* src) const
{
  for (unsigned int y = 0; y < frame.m_height; ++y)
  {
    const size_t row = (static_cast<size_t>(frame.m_top) + y) * m_pitch;
    for (unsigned int x = 0; x < frame.m_width; ++x)
    {
      const uint8_t index = src[static_cast<size_t>(y) * frame.m_width + x];
      // A palette may have fewer than 256 entries, so a raster byte can point past its end.
      if (index >= frame.m_palette.size())
      {
        CLog::Log(LOGDEBUG,
                  "Gif::ConstructFrame(): Pixel (%d,%d) has no valid palette entry, skip it", x, y);
        continue;
      }
      const uint32_t colour = frame.m_palette[index];
      if ((colour >> 24) != 0)
        StorePixel(frame.m_pImage.data(), row + (static_cast<size_t>(frame.m_left) + x) * 4,
                   colour);
    }
  }
}

// Leaves in m_pTemplate the canvas that the next frame starts from.
bool Gif::PrepareTemplate(GifFrame& frame)
{
  switch (frame.m_disposal)
  {
    case kDisposeUnspecified:
    case kDisposeDoNot:
      m_pTemplate = frame.m_pImage;
      return true;
    // The template still lacks this frame's pixels, but those lie only inside its rectangle.
    // Zeroing the alpha there is therefore enough, and the frame's image need not be copied.
    case kDisposeBackground:
      for (unsigned int y = 0; y < frame.m_height; ++y)
      {
        const size_t row = (static_cast<size_t>(frame.m_top) + y) * m_pitch;
        for (unsigned int x = 0; x < frame.m_width; ++x)
          m_pTemplate[row + (static_cast<size_t>(frame.m_left) + x) * 4 + 3] = 0;
      }
      return true;
    // The first frame built has only the blank canvas before it, so its own image is kept instead.
    case kDisposePrevious:
      // The template still is the canvas from before this frame, which is
      // what the next frame starts from.
      if (m_frames.empty())
        m_pTemplate = frame.m_pImage;
      return true;
    // Other values are handled like an unspecified disposal, and the frame's field is changed to
    // match.
    default:
      CLog::Log(LOGDEBUG,
                "Gif::PrepareTemplate(): Unknown disposal method: %d. Using DISPOSAL_UNSPECIFIED, "
                "the animation might be wrong now.",
                frame.m_disposal);
      frame.m_disposal = kDisposeUnspecified;
      m_pTemplate = frame.m_pImage;
      return true;
  }
}

// Copies the first frame without scaling and cuts off what does not fit. The row length is bounded
// by pitch alone, so a pitch of 300 takes 75 pixels of each row.
bool Gif::Decode(unsigned char* pixels, unsigned int, unsigned int height, unsigned int pitch,
                 unsigned int format)
{
  if (m_width == 0 || m_height == 0 || !m_dll->IsLoaded() || m_gif == nullptr || pixels == nullptr)
    return false;
  if (format != FMT_A8R8G8B8 || m_numFrames == 0 || m_frames.empty() ||
      m_frames[0]->m_pImage.empty())
    return false;
  const uint8_t* image = m_frames[0]->m_pImage.data();
  const unsigned int rows = std::min(m_height, height);
  const unsigned int bytes = std::min(m_pitch, pitch);
  // With equal pitch and full height the rows lie back to back in both buffers, so one copy does.
  if (pitch == m_pitch && rows == m_height)
  {
    memcpy(pixels, image, m_imageSize);
    return true;
  }
  for (unsigned int y = 0; y < rows; ++y)
    memcpy(pixels + static_cast<size_t>(y) * pitch, image + static_cast<size_t>(y) * m_pitch,
           bytes);
  return true;
}

bool Gif::CreateThumbnailFromSurface(unsigned char*, unsigned int, unsigned int, unsigned int,
                                     unsigned int, const std::string&, unsigned char*&,
                                     unsigned int&)
{
  CLog::Log(LOGERROR, "Gif::CreateThumbnailFromSurface(): Not implemented. Something went wrong, "
                      "we don't store thumbnails as gifs!");
  return false;
}

// Only the canvases and the global palette go; the sizes and the open giflib handle stay. Frames
// that a caller still shares live on through their shared_ptr.
void Gif::Release()
{
  m_pTemplate.clear();
  m_globalPalette.clear();
  m_frames.clear();
}
