#include "player/streams/demuxers/DVDDemuxCDDA.h"

#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/inputs/DVDInputStream.h"

#include <cstdio>

namespace
{

constexpr int CodecPcmS16le = 0x10000;
constexpr int PacketBytes = 4096;

} // namespace

CDVDDemuxCDDA::CDVDDemuxCDDA() = default;

CDVDDemuxCDDA::~CDVDDemuxCDDA()
{
  Dispose();
}

void CDVDDemuxCDDA::Dispose()
{
  m_stream.reset();
  m_pInput = nullptr;
  m_bytes = 0;
}

bool CDVDDemuxCDDA::Open(CDVDInputStream* input)
{
  Abort();
  Dispose();

  if (!input || !input->IsStreamType(INPUT_TYPE_FILE))
    return false;

  m_pInput = input;
  m_stream = std::make_unique<CDemuxStreamAudioCDDA>(this);
  m_stream->codec = CodecPcmS16le;
  m_stream->sampleRate = 44100;
  m_stream->channels = 2;
  m_stream->bitsPerSample = 16;
  m_stream->bitRate = 1411200;
  return true;
}

void CDVDDemuxCDDA::Reset()
{
  CDVDInputStream* input = m_pInput;
  m_stream.reset();
  Open(input);
}

void CDVDDemuxCDDA::Abort()
{
  if (m_pInput)
    m_pInput->Abort();
}

DemuxPacket* CDVDDemuxCDDA::Read()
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
  if (got <= 0)
  {
    CDVDDemuxUtils::FreeDemuxPacket(packet);
    return nullptr;
  }
  packet->iSize = got;
  packet->iStreamId = 0;

  const int64_t bytesPerSecond = m_stream->bitRate / 8;
  if (bytesPerSecond >= 1)
  {
    m_bytes += got;
    packet->pts = packet->dts = static_cast<double>(m_bytes) * TIME_BASE /
                                static_cast<double>(bytesPerSecond);
  }
  return packet;
}

bool CDVDDemuxCDDA::SeekTime(int time, bool backwords, double* startpts)
{
  (void)backwords;
  if (!m_pInput || !m_stream)
    return false;
  const int64_t bytesPerSecond = m_stream->bitRate / 8;
  const int64_t block = m_stream->bitsPerSample / 8 * m_stream->channels;
  int64_t position = bytesPerSecond * (time < 0 ? 0 : time) / 1000;
  if (block > 0)
    position -= position % block;

  // A seek to the start lands on byte 0, which is a success like any other
  // position the input reaches.
  const int64_t reached = m_pInput->Seek(position, SEEK_SET);
  if (reached < 0)
    return false;
  m_bytes = reached;
  if (startpts && bytesPerSecond >= 1)
    *startpts = static_cast<double>(m_bytes) * TIME_BASE / static_cast<double>(bytesPerSecond);
  return true;
}

int CDVDDemuxCDDA::GetStreamLength()
{
  if (!m_pInput || !m_stream)
    return 0;
  const int64_t bytesPerSecond = m_stream->bitRate / 8;
  return static_cast<int>(m_pInput->GetLength() * 1000 / bytesPerSecond);
}

CDemuxStream* CDVDDemuxCDDA::GetStream(int streamId)
{
  return streamId == 0 ? m_stream.get() : nullptr;
}

int CDVDDemuxCDDA::GetNrOfStreams()
{
  return m_stream ? 1 : 0;
}

std::string CDVDDemuxCDDA::GetFileName()
{
  return m_pInput ? m_pInput->GetFileName() : "";
}

void CDVDDemuxCDDA::GetStreamCodecName(int streamId, std::string& name)
{
  if (m_stream && streamId == 0)
    name = "pcm";
}
