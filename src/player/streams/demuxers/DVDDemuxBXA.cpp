/*
 * Opens a PCM input that begins with a 28-byte BXA header and publishes it as one 16-bit PCM audio
 * stream. Open checks the header, keeps a copy and fills the stream record; BytesPerSecond and
 * GetStreamLength later answer from that copy, and Dispose clears it together with the stream.
 */
#include "player/streams/demuxers/DVDDemuxBXA.h"

#include "player/streams/inputs/DVDInputStream.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int CodecPcmS16le = 0x10000;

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
  // Both run before the checks, so a refused input leaves the demuxer empty, not half tied to the
  // previous one.
  Abort();
  Dispose();

  if (!input || !input->IsStreamType(INPUT_TYPE_FILE))
    return false;
  BXA_FmtHeader header{};
  if (input->Read(reinterpret_cast<uint8_t*>(&header), sizeof(header)) < 1)
    return false;
  if (std::memcmp(header.fourcc, "BXA ", 4) != 0 || header.type != 1)
  {
    // A foreign header is given back: the position returns to byte 0, so another demuxer can read
    // the input from its start.
    input->Seek(0, SEEK_SET);
    return false;
  }

  m_pInput = input;
  m_header = header;
  auto stream = std::make_unique<CDemuxStreamAudioBXA>(this);
  stream->codec = CodecPcmS16le;
  stream->channels = static_cast<int>(header.channels);
  stream->sampleRate = static_cast<int>(header.sampleRate);
  stream->bitsPerSample = static_cast<int>(header.bitsPerSample);
  // The header comes from the network: its product may not fit.
  const double bitRate = static_cast<double>(header.sampleRate) * header.channels *
                         header.bitsPerSample;
  stream->bitRate = bitRate > INT_MAX ? INT_MAX : static_cast<int>(bitRate);
  m_stream = std::move(stream);
  return true;
}

double CDVDDemuxBXA::BytesPerSecond() const
{
  // 44100 Hz, 2 channels and 16 bits give 176400 bytes a second.
  return static_cast<double>(m_header.sampleRate) * m_header.channels * m_header.bitsPerSample / 8;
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

void CDVDDemuxBXA::GetStreamCodecName(int streamId, std::string& name)
{
  if (m_stream && streamId == 0)
    name = "BXA";
}
