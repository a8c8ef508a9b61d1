// Arbitrary bytes as the pieces of DVD subpicture units: joining, control
// parsing and run decoding must stay inside what they were given, and every
// overlay that comes out must be drawable.
// Byte 0 picks the piece size; the rest is the stream.

#include "player/subtitles/DVDDemuxSPU.h"
#include "player/subtitles/DVDOverlayRenderer.h"
#include "player/subtitles/DVDOverlaySpu.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  const size_t piece = 1 + data[0] * 8;
  CDVDDemuxSPU demux;
  demux.m_bHasClut = (data[1] & 1) != 0;
  std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(720 * 576),
                                    std::vector<uint8_t>(360 * 288),
                                    std::vector<uint8_t>(360 * 288)};
  DVDOverlayPicture picture;
  for (int i = 0; i < 3; ++i)
  {
    picture.plane[i] = planes[i].data();
    picture.stride[i] = i == 0 ? 720 : 360;
  }
  picture.width = 720;
  picture.height = 576;

  for (size_t at = 2; at < size; at += piece)
  {
    const size_t length = std::min(piece, size - at);
    std::vector<uint8_t> copy(data + at, data + at + length); // exact size for the sanitizer
    CDVDOverlaySpu* overlay = demux.AppendPacketData(copy.data(), static_cast<int>(copy.size()),
                                                     0.0);
    if (!overlay)
      continue;
    CDVDOverlayRenderer::RenderSpu(picture, overlay, overlay->forced);
    overlay->Release();
  }
  return 0;
}
