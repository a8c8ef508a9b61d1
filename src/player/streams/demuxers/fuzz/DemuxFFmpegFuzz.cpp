// Arbitrary bytes as a container read through an input stream: opening,
// reading to the end and seeking must run clean whatever the bytes say.

#include "player/streams/demuxers/DVDDemuxFFmpeg.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/inputs/DVDInputStream.h"

extern "C"
{
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

// Serves the fuzzer's bytes in place, without a copy, so the data must outlive the stream. The
// position stays within 0 and the size: Read() advances by what is left at most and Seek() refuses
// the rest.
class CMemoryInputStream : public CDVDInputStream
{
public:
  CMemoryInputStream(const uint8_t* data, size_t size)
      : CDVDInputStream(INPUT_TYPE_FILE), m_data(data), m_size(static_cast<int64_t>(size))
  {}

  void Close() override { CDVDInputStream::Close(); }
  int Read(uint8_t* buf, int bufSize) override
  {
    const int64_t n = std::min<int64_t>(bufSize, m_size - m_position);
    if (n <= 0)
      return 0;
    std::memcpy(buf, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return static_cast<int>(n);
  }
  int64_t Seek(int64_t offset, int whence) override
  {
    // This is a question, not a move: the answer must leave the position alone.
    if (whence == SEEK_POSSIBLE)
      return 1;
    const int64_t base = whence == SEEK_CUR ? m_position : whence == SEEK_END ? m_size : 0;
    // The end itself is a valid target. With 10 bytes, SEEK_END with offset 0 gives 10 and the
    // next Read() returns 0; offset 1 is refused and the position stays.
    if (base + offset < 0 || base + offset > m_size)
      return -1;
    m_position = base + offset;
    return m_position;
  }
  bool Pause(double) override { return false; }
  int64_t GetLength() override { return m_size; }
  bool IsEOF() override { return m_position >= m_size; }

private:
  const uint8_t* m_data;
  int64_t m_size;
  int64_t m_position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  av_log_set_level(AV_LOG_QUIET);
  CMemoryInputStream input(data, size);
  input.Open("fuzz.bin", "", false);
  CDVDDemuxFFmpeg demux;
  if (!demux.Open(&input, true, false))
    return 0;
  // The cap bounds the work for one input when packets keep coming.
  for (int i = 0; i < 200; ++i)
  {
    DemuxPacket* packet = demux.Read();
    if (!packet)
      break;
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  for (int id = 0; id < demux.GetNrOfStreams(); ++id)
  {
    std::string text;
    demux.GetStreamCodecName(id, text);
    demux.GetStream(id)->GetStreamInfo(text);
  }
  // The reads above may have reached the end, so this also tries reading on after it.
  demux.SeekTime(0, true, nullptr);
  DemuxPacket* packet = demux.Read();
  CDVDDemuxUtils::FreeDemuxPacket(packet);
  return 0;
}
