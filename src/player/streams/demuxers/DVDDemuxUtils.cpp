/*
 * Allocates and frees demux packets and carries sample trimming between them and FFmpeg packets.
 * Each DemuxPacket is the head of a larger HostPacket, so Trim can reach the counts behind it from
 * the plain pointer.
 */
#include "player/streams/demuxers/DVDDemuxUtils.h"

#include "core/Log.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C"
{
#include <libavcodec/packet.h>
#include <libavutil/intreadwrite.h>
}

namespace
{

// The record add-ons see, first, then what only the host reads.
struct HostPacket
{
  DemuxPacket packet;
  DemuxPacketTrim trim;
};
// Both the casts in Trim and freeing the whole record through its DemuxPacket pointer depend on
// this offset.
static_assert(offsetof(HostPacket, packet) == 0);

} // namespace

DemuxPacket* CDVDDemuxUtils::AllocateDemuxPacket(int payloadSize)
{
  auto* host = static_cast<HostPacket*>(std::calloc(1, sizeof(HostPacket)));
  DemuxPacket* packet = host ? &host->packet : nullptr;
  if (!packet)
  {
    CLog::Log(LOGERROR, "%s - Exception thrown", "CDVDDemuxUtils::AllocateDemuxPacket");
    return nullptr;
  }
  if (payloadSize > 0)
  {
    // The total is rounded up to 16, so 100 bytes would become 112. Only the padding is zeroed;
    // the payload is left for the caller to fill.
    const std::size_t bytes = static_cast<std::size_t>(payloadSize) + DEMUX_PACKET_PADDING;
    // aligned_alloc wants a multiple of the alignment.
    void* data = std::aligned_alloc(16, (bytes + 15) & ~std::size_t{15});
    if (!data)
    {
      CLog::Log(LOGERROR, "%s - Exception thrown", "CDVDDemuxUtils::AllocateDemuxPacket");
      std::free(packet);
      return nullptr;
    }
    packet->pData = static_cast<uint8_t*>(data);
    std::memset(packet->pData + payloadSize, 0, DEMUX_PACKET_PADDING);
  }
  else if (payloadSize < 0)
  {
    std::free(packet);
    return nullptr;
  }
  packet->iStreamId = DMX_SPECIALID_NONE;
  packet->pts = NOPTS_VALUE;
  packet->dts = NOPTS_VALUE;
  return packet;
}

void CDVDDemuxUtils::FreeDemuxPacket(DemuxPacket* packet)
{
  if (!packet)
    return;
  std::free(packet->pData);
  std::free(packet);
}

// Valid only for packets from AllocateDemuxPacket, as any other has no trim record behind it.
DemuxPacketTrim& CDVDDemuxUtils::Trim(DemuxPacket* packet)
{
  return reinterpret_cast<HostPacket*>(packet)->trim;
}

const DemuxPacketTrim& CDVDDemuxUtils::Trim(const DemuxPacket* packet)
{
  return reinterpret_cast<const HostPacket*>(packet)->trim;
}

void CDVDDemuxUtils::AddTrim(AVPacket* packet, const DemuxPacketTrim& trim)
{
  if (trim.skipStart == 0 && trim.skipEnd == 0)
    return;
  // Little-endian start and end counts, then the two reasons (none).
  uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, 10);
  if (side == nullptr)
    return;
  AV_WL32(side, trim.skipStart);
  AV_WL32(side + 4, trim.skipEnd);
}

// Only the two counts are read, so 8 bytes suffice; anything shorter means no trimming.
DemuxPacketTrim CDVDDemuxUtils::TrimOf(const AVPacket* packet)
{
  size_t size = 0;
  const uint8_t* side = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
  if (side == nullptr || size < 8)
    return {};
  return {AV_RL32(side), AV_RL32(side + 4)};
}
