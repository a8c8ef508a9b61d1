/*
 * Builds each kind of file as bytes or through a library, then puts it at the path the caller
 * names. PNG data is encoded in memory and written in one go, while giflib writes the GIF to disk
 * piece by piece, so its steps must keep the order of the format. A bundle is assembled from
 * entries and frames into one string of little-endian numbers: first all headers, then all pixels,
 * so every offset is worked out before any pixel is appended. The helpers share no state.
 */
#pragma once

// Picture files for the texture tests, made at test time: PNG through the
// project's own encoder, GIF through giflib, texture bundles by hand.

#include "rendering/XImage.h"
#include "rendering/lib/TextureFormat.h"

#include <gif_lib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace texturetest
{

// Replaces whatever the file held. A failed open or write is not reported to the caller.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

// argb: rows of 0xAARRGGBB from the top.
inline std::string EncodePng(unsigned int width, unsigned int height, std::vector<uint32_t> argb)
{
  // The encoder owns the output buffer until ReleaseThumbnailBuffer, so the bytes are copied into
  // the string first. The row pitch is width * 4, as the rows have no padding.
  CXImage encoder("image/png");
  unsigned char* output = nullptr;
  unsigned int size = 0;
  if (!encoder.CreateThumbnailFromSurface(reinterpret_cast<unsigned char*>(argb.data()), width,
                                          height, FMT_A8R8G8B8, width * 4, "picture.png", output,
                                          size) ||
      output == nullptr)
    return "";
  std::string bytes(reinterpret_cast<const char*>(output), size);
  encoder.ReleaseThumbnailBuffer();
  return bytes;
}

inline bool WritePng(const std::string& path, unsigned int width, unsigned int height,
                     const std::vector<uint32_t>& argb)
{
  // The result tells only whether encoding worked; when it did not, the file is still written, but
  // empty.
  const std::string bytes = EncodePng(width, height, argb);
  WriteFile(path, bytes);
  return !bytes.empty();
}

// One solid frame per colour (0xRRGGBB), delays in milliseconds (stored in
// hundredths), the loop count in the NETSCAPE block.
inline bool WriteGif(const std::string& path, int width, int height,
                     const std::vector<uint32_t>& colours, const std::vector<int>& delays,
                     int loops)
{
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr)
    return false;
  // The extension blocks below belong to GIF89, and the version has to be set before the screen
  // descriptor writes the file's header.
  EGifSetGifVersion(gif, true);
  // The palette has eight places, so give at most eight colours, and at least one delay for each
  // colour.
  GifColorType entries[8] = {};
  for (size_t i = 0; i < colours.size() && i < 8; ++i)
    entries[i] = {static_cast<GifByteType>(colours[i] >> 16),
                  static_cast<GifByteType>(colours[i] >> 8), static_cast<GifByteType>(colours[i])};
  ColorMapObject* map = GifMakeMapObject(8, entries);
  bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  const GifByteType netscape[] = "NETSCAPE2.0";
  // The count is stored low byte first: 300 loops (0x012C) become 1, 0x2C, 0x01.
  const GifByteType loop[3] = {1, static_cast<GifByteType>(loops & 0xFF),
                               static_cast<GifByteType>(loops >> 8)};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, netscape) == GIF_OK &&
       EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  for (size_t frame = 0; ok && frame < colours.size(); ++frame)
  {
    // Integer division drops the rest: 125 ms are stored as 12 hundredths.
    const int hundredths = delays[frame] / 10;
    const GifByteType control[4] = {0, static_cast<GifByteType>(hundredths & 0xFF),
                                    static_cast<GifByteType>(hundredths >> 8), 0};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    // Each pixel is the frame's own number, which is also its colour's index in the palette.
    std::vector<GifPixelType> line(static_cast<size_t>(width), static_cast<GifPixelType>(frame));
    for (int y = 0; ok && y < height; ++y)
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  }
  // The close stands left of the && so that it runs after an earlier failure too; it also frees
  // the handle. The map is still ours to free, as giflib keeps its own copy.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  return ok;
}

struct BundleFrame
{
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = FMT_A8R8G8B8;
  std::string pixels; // stored as they are, not packed
  uint32_t duration = 0;
};

struct BundleEntry
{
  std::string path;
  uint32_t loops = 0;
  std::vector<BundleFrame> frames;
};

// Lowest byte first whatever the host's order: 0x11223344 is appended as 44 33 22 11. This is also
// what turns an 0xAARRGGBB value into B, G, R, A in SolidFrame.
inline void Put32(std::string& out, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>(value >> (8 * i));
}

inline void Put64(std::string& out, uint64_t value)
{
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

// Solid frames of 32-bit B, G, R, A pixels.
inline BundleFrame SolidFrame(uint32_t width, uint32_t height, uint32_t argb, uint32_t duration = 0)
{
  BundleFrame frame{width, height, FMT_A8R8G8B8, "", duration};
  for (uint32_t i = 0; i < width * height; ++i)
    Put32(frame.pixels, argb);
  return frame;
}

// Offsets count from the start of the bundle. One entry with two 2x2 frames of 16 bytes has its
// pixels at 9 + 264 + 2 * 40 = 353 and at 369.
inline std::string MakeBundle(const std::vector<BundleEntry>& entries)
{
  std::string out = "TPKF2";
  Put32(out, static_cast<uint32_t>(entries.size()));
  // Five bytes of signature and four of entry count.
  uint64_t offset = 9;
  for (const BundleEntry& entry : entries)
    offset += 264 + 40 * entry.frames.size();
  for (const BundleEntry& entry : entries)
  {
    std::string name = entry.path;
    // Pads the path with zeros to its fixed width; a longer one is cut.
    name.resize(256, '\0');
    out += name;
    Put32(out, entry.loops);
    Put32(out, static_cast<uint32_t>(entry.frames.size()));
    for (const BundleFrame& frame : entry.frames)
    {
      Put32(out, frame.width);
      Put32(out, frame.height);
      Put32(out, frame.format);
      // The size is written twice because the pixels are not packed, so both sizes are equal.
      Put64(out, frame.pixels.size());
      Put64(out, frame.pixels.size());
      Put32(out, frame.duration);
      Put64(out, offset);
      offset += frame.pixels.size();
    }
  }
  // Must walk entries and frames in the same order as the loop that handed out the offsets.
  for (const BundleEntry& entry : entries)
    for (const BundleFrame& frame : entry.frames)
      out += frame.pixels;
  return out;
}

} // namespace texturetest
