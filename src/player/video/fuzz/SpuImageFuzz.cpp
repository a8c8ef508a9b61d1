// Arbitrary bytes as a DVD sub-picture record, as a disc or a VobSub file
// can make one: size, position, button, colours and run words. Conversion
// must stay inside the picture and the stored words, and its box inside the
// picture.
// Bytes 0..1 width, 2..3 height (each at most 1023), 4 flags, 5..12 the
// button corners, 13..20 alphas; the rest is run words.

#include "player/subtitles/DVDOverlaySpu.h"
#include "player/video/OverlayConversions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr size_t header = 21;
  if (size < header)
    return 0;
  auto spu = std::make_unique<CDVDOverlaySpu>();
  spu->width = (data[0] | data[1] << 8) & 0x3FF;
  spu->height = (data[2] | data[3] << 8) & 0x3FF;
  spu->forced = (data[4] & 1) != 0;
  spu->x = data[4] >> 1;
  spu->y = data[4] >> 2;
  spu->highlightXStart = data[5] | data[6] << 8;
  spu->highlightXEnd = data[7] | data[8] << 8;
  spu->highlightYStart = data[9] | data[10] << 8;
  spu->highlightYEnd = data[11] | data[12] << 8;
  for (int i = 0; i < 4; ++i)
  {
    spu->alpha[i] = data[13 + i] & 0x1F;
    spu->highlightAlpha[i] = data[17 + i] & 0x1F;
    for (int c = 0; c < 3; ++c)
    {
      spu->color[i][c] = data[13 + i] * (c + 1) & 0xFF;
      spu->highlightColor[i][c] = data[17 + i] * (c + 2) & 0xFF;
    }
  }
  const size_t words = std::min((size - header) / 2, static_cast<size_t>(CDVDOverlaySpu::RunWords));
  std::memcpy(spu->runs, data + header, words * 2);
  // The count may claim more than was stored.
  spu->runCount = static_cast<int>(words) + (data[4] & 2 ? 100 : 0);

  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::unique_ptr<uint32_t[]> pixels = OVERLAY::ConvertSpuImage(spu.get(), minX, maxX, minY, maxY);
  if (!pixels)
    return 0;
  if (minX < 0 || minY < 0 || minX >= maxX || minY >= maxY || maxX > spu->width ||
      maxY > spu->height)
    abort();
  // The whole picture is initialised memory.
  uint32_t sum = 0;
  for (size_t i = 0; i < static_cast<size_t>(spu->width) * spu->height; ++i)
    sum += pixels[i];
  static volatile uint32_t sink;
  sink = sum;
  return 0;
}
