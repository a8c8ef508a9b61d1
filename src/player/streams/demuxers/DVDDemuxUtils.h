#pragma once

#include "player/streams/demuxers/DemuxPacket.h"

// Packets are allocated and freed here only, from any thread (binary add-ons
// included), so that every holder frees them the same way.
class CDVDDemuxUtils
{
public:
  // A zeroed packet with no stream and no times; for a size above 0 a
  // 16-byte aligned payload of size + DEMUX_PACKET_PADDING bytes whose
  // padding is zero. `iSize` stays 0: the producer sets it. Null when the
  // payload cannot be allocated.
  static DemuxPacket* AllocateDemuxPacket(int payloadSize);
  static void FreeDemuxPacket(DemuxPacket* packet);
};
