/*
 * Reads raw PCM from the input in blocks of up to PacketBytes and stamps them from the running
 * count in m_bytes, while derived classes supply Open and the byte rate.
 */
#include "player/streams/demuxers/DVDDemuxRawPCM.h"

#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/inputs/DVDInputStream.h"

void CDVDDemuxRawPCM::Reset()
{
  CDVDInputStream* input = m_pInput;
  m_stream.reset();
  Open(input);
}

void CDVDDemuxRawPCM::Abort()
{
  if (m_pInput)
    m_pInput->Abort();
}

// Needs a non-zero rate, which Read checks first. At 176400 bytes per second, 88200 bytes give
// half of TIME_BASE.
double CDVDDemuxRawPCM::TimeOfBytes(int64_t bytes) const
{
  return static_cast<double>(bytes) * TIME_BASE / BytesPerSecond();
}

DemuxPacket* CDVDDemuxRawPCM::Read()
{
  if (!m_pInput || !m_stream)
    return nullptr;
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(PacketBytes);
  if (!packet)
  {
    m_pInput->Close();
    return nullptr;
  }
  const int got = m_pInput->Read(packet->pData, PacketBytes);
  // End of input and a read error both end here, and the unused packet must be freed.
  if (got <= 0)
  {
    CDVDDemuxUtils::FreeDemuxPacket(packet);
    return nullptr;
  }
  packet->iSize = got;
  packet->iStreamId = 0;
  if (BytesPerSecond() >= 1)
  {
    m_bytes += got;
    packet->pts = packet->dts = TimeOfBytes(m_bytes);
  }
  return packet;
}

CDemuxStream* CDVDDemuxRawPCM::GetStream(int streamId)
{
  return streamId == 0 ? m_stream.get() : nullptr;
}

int CDVDDemuxRawPCM::GetNrOfStreams()
{
  return m_stream ? 1 : 0;
}

std::string CDVDDemuxRawPCM::GetFileName()
{
  return m_pInput ? m_pInput->GetFileName() : "";
}
