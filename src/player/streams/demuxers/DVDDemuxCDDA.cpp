/*
 * Serves a CD track as one fixed stream of 44.1 kHz stereo 16-bit PCM. Open fills in the format
 * without reading from the input; seeking, timing and length are all worked out from the stream's
 * bit rate of 176400 bytes a second.
 */
#include "player/streams/demuxers/DVDDemuxCDDA.h"

#include "player/streams/inputs/DVDInputStream.h"

#include <cstdio>

namespace
{

constexpr int CodecPcmS16le = 0x10000;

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
  auto stream = std::make_unique<CDemuxStreamAudioCDDA>(this);
  stream->codec = CodecPcmS16le;
  stream->sampleRate = 44100;
  stream->channels = 2;
  stream->bitsPerSample = 16;
  stream->bitRate = 1411200;
  m_stream = std::move(stream);
  return true;
}

double CDVDDemuxCDDA::BytesPerSecond() const
{
  return m_stream ? m_stream->bitRate / 8 : 0.0;
}

bool CDVDDemuxCDDA::SeekTime(int time, bool backwords, double* startpts)
{
  (void)backwords;
  if (!m_pInput || !m_stream)
    return false;
  // 5 ms is byte 882 at 176400 bytes a second; rounding down to the 4-byte frame gives 880. A
  // position inside a frame would swap the channels or split a sample.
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
  // The byte count drives the packet times, so it follows the position the input reports, not the
  // one asked for.
  m_bytes = reached;
  if (startpts && bytesPerSecond >= 1)
    *startpts = TimeOfBytes(m_bytes);
  return true;
}

int CDVDDemuxCDDA::GetStreamLength()
{
  if (!m_pInput || !m_stream)
    return 0;
  const int64_t bytesPerSecond = m_stream->bitRate / 8;
  // Multiplied before the division to keep milliseconds: 10584000 bytes give 60000 ms.
  return static_cast<int>(m_pInput->GetLength() * 1000 / bytesPerSecond);
}

void CDVDDemuxCDDA::GetStreamCodecName(int streamId, std::string& name)
{
  if (m_stream && streamId == 0)
    name = "pcm";
}
