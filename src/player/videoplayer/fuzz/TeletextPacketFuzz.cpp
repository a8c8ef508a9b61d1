// Arbitrary bytes as teletext PES payloads: every packet kind must keep to
// the page cache and its buffers.

#include "player/videoplayer/DVDTeletextData.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 16)
    return 0;
  static CDVDTeletextData teletext;
  teletext.ResetTeletextCache();
  // Split at every 0x10 byte that starts a payload, as several packets.
  size_t start = 0;
  for (size_t i = 1; i <= size; ++i)
  {
    if (i == size || (data[i] == 0x10 && i - start > 46))
    {
      teletext.DecodePES(data + start, static_cast<int>(i - start));
      start = i;
    }
  }
  return 0;
}
