#include "player/streams/demuxers/DVDDemuxBXA.h"

#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/inputs/DVDInputStream.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int CodecPcmS16le = 0x10000;
constexpr int PacketBytes = 4096;

} // namespace

CDVDDemuxBXA::CDVDDemuxBXA() = default;

CDVDDemuxBXA::~CDVDDemuxBXA()
{
  Dispose();
}

void CDVDDemuxBXA::Dispose()
{
  m_stream.reset();
  m_pInput = nullptr;
  m_bytes = 0;
  m_header = {};
}

bool CDVDDemuxBXA::Open(CDVDInputStream* input)
{
  Abort();
  Dispose();

  if (!input || !input->IsStreamType(INPUT_TYPE_FILE))
    return false;
  BXA_FmtHeader header{};
  if (input->Read(reinterpret_cast<uint8_t*>(&header), sizeof(header)) < 1)
    return false;
  if (std::memcmp(header.fourcc, "BXA ", 4) != 0 || header.type != 1)
  {
    input->Seek(0, SEEK_SET);
    return false;
  }

  m_pInput = input;
  m_header = header;
  m_stream = std::make_unique<CDemuxStreamAudioBXA>(this);
  m_stream->codec = CodecPcmS16le;
  m_stream->channels = static_cast<int>(header.channels);
  m_stream->sampleRate = static_cast<int>(header.sampleRate);
  m_stream->bitsPerSample = static_cast<int>(header.bitsPerSample);
  // The header comes from the network: its product may not fit.
  const double bitRate = static_cast<double>(header.sampleRate) * header.channels *
                         header.bitsPerSample;
  m_stream->bitRate = bitRate > INT_MAX ? INT_MAX : static_cast<int>(bitRate);
  return true;
}

void CDVDDemuxBXA::Reset()
{
  CDVDInputStream* input = m_pInput;
  m_stream.reset();
  Open(input);
}

void CDVDDemuxBXA::Abort()
{
  if (m_pInput)
    m_pInput->Abort();
}

DemuxPacket* CDVDDemuxBXA::Read()
{
  if (!m_pInput)
    return nullptr;
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(PacketBytes);
  if (!packet)
  {
    m_pInput->Close();
    return nullptr;
  }
  const int got = m_pInput->Read(packet->pData, PacketBytes);
  if (got <= 0)
  {
    CDVDDemuxUtils::FreeDemuxPacket(packet);
    return nullptr;
  }
  packet->iSize = got;
  packet->iStreamId = 0;

  const double bytesPerSecond = static_cast<double>(m_header.sampleRate) * m_header.channels *
                                m_header.bitsPerSample / 8;
  if (bytesPerSecond >= 1)
  {
    m_bytes += got;
    packet->pts = packet->dts = static_cast<double>(m_bytes) * TIME_BASE / bytesPerSecond;
  }
  return packet;
}

bool CDVDDemuxBXA::SeekTime(int time, bool backwords, double* startpts)
{
  (void)time;
  (void)backwords;
  (void)startpts;
  return false;
}

int CDVDDemuxBXA::GetStreamLength()
{
  return static_cast<int>(static_cast<uint32_t>(m_header.durationMs));
}

CDemuxStream* CDVDDemuxBXA::GetStream(int streamId)
{
  return streamId == 0 ? m_stream.get() : nullptr;
}

int CDVDDemuxBXA::GetNrOfStreams()
{
  return m_stream ? 1 : 0;
}

std::string CDVDDemuxBXA::GetFileName()
{
  return m_pInput ? m_pInput->GetFileName() : "";
}

void CDVDDemuxBXA::GetStreamCodecName(int streamId, std::string& name)
{
  if (m_stream && streamId == 0)
    name = "BXA";
}
