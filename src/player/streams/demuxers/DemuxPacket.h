#pragma once

#include "player/PlayerTime.h"

#include <cstddef>
#include <cstdint>

// Stream ids that are not a demuxer stream.
constexpr int DMX_SPECIALID_NONE = -1;
constexpr int DMX_SPECIALID_STREAMCHANGE = -11;

// Binary add-ons allocate and read this record, so its layout is fixed. The
// 32-bit form is 40 bytes; this is the x86_64 one, with the pointer widened
// and the doubles kept on 8-byte boundaries.
extern "C" struct DemuxPacket
{
  uint8_t* pData;
  int iSize;
  int iStreamId;
  int iGroupId;
  double pts; // µs or NOPTS_VALUE
  double dts;
  double duration; // µs, 0 when unknown
};

static_assert(sizeof(void*) == 8, "the packet layout is declared for 64-bit targets");
static_assert(offsetof(DemuxPacket, pData) == 0);
static_assert(offsetof(DemuxPacket, iSize) == 8);
static_assert(offsetof(DemuxPacket, iStreamId) == 12);
static_assert(offsetof(DemuxPacket, iGroupId) == 16);
static_assert(offsetof(DemuxPacket, pts) == 24);
static_assert(offsetof(DemuxPacket, dts) == 32);
static_assert(offsetof(DemuxPacket, duration) == 40);
static_assert(sizeof(DemuxPacket) == 48);

// Decoders read up to this many bytes past the payload; they are always zero.
constexpr int DEMUX_PACKET_PADDING = 32;
