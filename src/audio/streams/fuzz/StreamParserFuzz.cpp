// Puts arbitrary bytes through the encoded stream parser and the burst
// packer, fed in pieces whose sizes come from the input, and checks that
// every frame handed out fits the parser's buffer and every burst the
// packer's.
//
// Input: the first byte picks the piece size (1 to 256) and whether DTS-HD
// is reduced to its core; the rest is the stream.

#include "audio/streams/AEBurstPacker.h"
#include "audio/streams/AEStreamInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  const size_t chunk = (data[0] & 0x7F) * 2 + 1;
  CAEStreamInfo info;
  info.SetCoreOnly(data[0] & 0x80);
  CAEBurstPacker packer;
  std::vector<uint8_t> frame;
  ++data;
  --size;
  size_t pos = 0;
  // A call that takes nothing must still make progress by handing a frame.
  int idle = 0;
  while (pos < size)
  {
    const unsigned piece = static_cast<unsigned>(std::min(chunk, size - pos));
    const unsigned used = info.AddData(data + pos, piece, frame);
    if (used > piece || frame.size() > CAEStreamInfo::BufferBytes)
      abort();
    pos += used;
    idle = used || !frame.empty() ? 0 : idle + 1;
    if (idle > 2)
      abort();
    if (frame.empty())
      continue;
    packer.PackFrame(info, frame.data(), static_cast<unsigned>(frame.size()));
    if (packer.GetBurstSize() < 0 || packer.GetBurstSize() > MaxBurstBytes)
      abort();
    packer.ClearBurst();
  }
  return 0;
}
