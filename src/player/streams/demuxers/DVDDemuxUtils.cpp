#include "player/streams/demuxers/DVDDemuxUtils.h"

#include "core/Log.h"

#include <cstdlib>
#include <cstring>
#include <new>

DemuxPacket* CDVDDemuxUtils::AllocateDemuxPacket(int payloadSize)
{
  auto* packet = static_cast<DemuxPacket*>(std::calloc(1, sizeof(DemuxPacket)));
  if (!packet)
  {
    CLog::Log(LOGERROR, "%s - Exception thrown", "CDVDDemuxUtils::AllocateDemuxPacket");
    return nullptr;
  }
  if (payloadSize > 0)
  {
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
