// Arbitrary bytes as one MP4 timed-text sample: the text length, the
// modifier boxes and the style records must be read within the sample.

#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayCodecTX3G.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static CDVDOverlayCodecTX3G codec;
  static const bool opened = [] {
    CDVDStreamHints hints;
    hints.codec = 94213;
    CDVDDecoderOptions options;
    return codec.Open(hints, options);
  }();
  if (!opened)
    return 0;
  std::vector<uint8_t> copy(data, data + size); // exact size for the sanitizer
  DemuxPacket packet{};
  packet.pData = copy.data();
  packet.iSize = static_cast<int>(copy.size());
  packet.pts = 1000000.0;
  packet.dts = packet.pts;
  packet.duration = 500000.0;
  if (codec.Decode(&packet) == OverlayDecodeOverlay)
  {
    while (CDVDOverlay* overlay = codec.GetOverlay())
      overlay->Release();
  }
  return 0;
}
