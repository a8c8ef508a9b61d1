// Arbitrary bytes as cc_data triplets and as video packets for the caption
// demuxer: screen, window and packet state must stay in bounds.

#include "player/streams/demuxers/DVDDemuxCC.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DecoderCC708.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

void Ignore(int, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > 1 << 16)
    return 0;
  // The decoder prints parity failures; keep the fuzzer's output readable.
  static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;

  CDecoderCC708 decoder(&Ignore, nullptr);
  decoder.DecodeCCData(data + 1, static_cast<int>(size - 1));
  decoder.has708Stream = true;
  decoder.DecodeCCData(data + 1, static_cast<int>(size - 1));

  // The first byte picks the codec; the rest is split into packets.
  CDVDDemuxCC demux((data[0] & 1) ? 27 : 2);
  size_t pos = 1;
  double pts = 0;
  while (pos < size)
  {
    const size_t chunk = std::min<size_t>(size - pos, 1 + data[pos] * 2);
    DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(static_cast<int>(chunk));
    std::memcpy(packet->pData, data + pos, chunk);
    packet->iSize = static_cast<int>(chunk);
    packet->pts = pts;
    pts += (data[pos] & 0x0F) * 1000.0;
    for (DemuxPacket* out = demux.Read(packet); out; out = demux.Read(nullptr))
      CDVDDemuxUtils::FreeDemuxPacket(out);
    CDVDDemuxUtils::FreeDemuxPacket(packet);
    pos += chunk;
  }
  return 0;
}
