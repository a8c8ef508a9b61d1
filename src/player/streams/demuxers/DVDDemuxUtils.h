#pragma once

#include "player/streams/demuxers/DemuxPacket.h"

#include <cstdint>

struct AVPacket;

// Samples the decoder drops from the start and the end of a packet's output
// (the encoder's delay and padding, as the container gives them). Kept by
// the host behind the fixed record, which add-ons share.
struct DemuxPacketTrim
{
  uint32_t skipStart = 0;
  uint32_t skipEnd = 0;
};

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
  // The trim of a packet allocated here; none at first.
  static DemuxPacketTrim& Trim(DemuxPacket* packet);
  static const DemuxPacketTrim& Trim(const DemuxPacket* packet);
  // The trim as FFmpeg's decoders take it (their skip-samples side data),
  // so that they drop those samples as for FFmpeg's own demuxer.
  static void AddTrim(AVPacket* packet, const DemuxPacketTrim& trim);
  // The trim FFmpeg's demuxer gave a packet.
  static DemuxPacketTrim TrimOf(const AVPacket* packet);
};
