/*
 * Cuts a compressed AC-3, E-AC-3, DTS or TrueHD byte stream into whole frames and works out the
 * carrier rate and channels for passthrough. AddData collects input in m_buffer and runs the
 * function in m_syncStep: DetectType until a format is recognised, then that format's own Sync
 * function. A step returns how many leading bytes to drop and reports through members: m_synced
 * and m_frameBytes for a frame found, m_needBytes when it has to see more first. AddData gathers
 * the rest of the frame under m_skipBytes, and GetPacket hands it out.
 */
#include "audio/streams/AEStreamInfo.h"

#include "audio/streams/AEBurstPacker.h"
#include "core/Log.h"

#include <algorithm>
#include <cstring>

extern "C"
{
#include <libavutil/crc.h>
}

namespace
{

// In kbit/s, indexed by frmsizecod >> 1: two neighbouring codes share a rate, so codes 0 to 37
// cover the 19 entries.
constexpr unsigned Ac3BitRates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                    192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr unsigned Ac3Rates[] = {48000, 44100, 32000};
// Full-range channels by acmod; the LFE channel is added separately.
constexpr unsigned Ac3Channels[] = {2, 1, 2, 3, 3, 4, 4, 5};
constexpr unsigned Eac3Blocks[] = {1, 2, 3, 6};
constexpr unsigned Eac3HalfRates[] = {24000, 22050, 16000};
constexpr unsigned DtsRates[] = {0,     8000,  16000,  32000, 64000, 128000, 11025, 22050,
                                 44100, 88200, 176400, 12000, 24000, 48000,  96000, 192000};
constexpr unsigned DtsChannels[] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
// Entry i is the number of channels that bit i of a TrueHD channel assignment stands for.
constexpr unsigned TrueHdChannelWeights[] = {2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1};

constexpr uint32_t DtsHdSync = 0x64582025;

uint32_t ReadBE32(const uint8_t* data)
{
  // The cast keeps a first byte of 0x80 or more from being shifted into the sign bit of an int.
  return static_cast<uint32_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3];
}

uint16_t ReadLE16(const uint8_t* data)
{
  return data[0] | data[1] << 8;
}

// The 16-bit and 14-bit sync words, each in both byte orders. It is a cheap test before SyncDTS
// examines the header.
bool IsDtsSync(uint32_t word)
{
  return word == 0x7FFE8001 || word == 0x1FFFE800 || word == 0xFE7F0180 || word == 0xFF1F00E8;
}

// The sync word follows the four bytes that open an access unit, so data needs at least eight
// readable bytes.
bool IsTrueHdMajorSync(const uint8_t* data)
{
  return data[4] == 0xF8 && data[5] == 0x72 && data[6] == 0x6F && data[7] == 0xBA;
}

} // namespace

CAEStreamInfo::CAEStreamInfo() : m_buffer(BufferBytes), m_syncStep(&CAEStreamInfo::DetectType)
{
  av_crc_init(reinterpret_cast<AVCRC*>(m_crcTrueHd), 0, 16, 0x2D, sizeof(m_crcTrueHd));
}

// Returns how many bytes were taken, which can be fewer than size; the caller passes the rest in
// again. A call yields one frame at most, and frame stays empty if none was completed.
unsigned CAEStreamInfo::AddData(const uint8_t* data, unsigned size, std::vector<uint8_t>& frame)
{
  frame.clear();
  if (size == 0)
    return 0;

  // The frame's length is already known, so its remaining bytes are copied without running the
  // sync step again.
  if (m_skipBytes)
  {
    const unsigned copy = std::min({m_skipBytes, size, BufferBytes - m_bufferBytes});
    std::memcpy(m_buffer.data() + m_bufferBytes, data, copy);
    m_bufferBytes += copy;
    m_skipBytes -= copy;
    if (m_skipBytes == 0)
      GetPacket(frame);
    return copy;
  }

  unsigned consumed = 0;
  while (size)
  {
    const unsigned copy = std::min(size, BufferBytes - m_bufferBytes);
    std::memcpy(m_buffer.data() + m_bufferBytes, data, copy);
    m_bufferBytes += copy;
    consumed += copy;
    data += copy;
    size -= copy;

    if (m_needBytes > m_bufferBytes)
    {
      if (m_bufferBytes < BufferBytes)
        continue;
      // A step that wants more than the buffer holds would wait for ever.
      m_needBytes = 0;
      LoseSync();
      Drop(1);
      continue;
    }
    m_needBytes = 0;

    // The step sees the buffer from its first byte; m_needBytes was cleared just before, so a
    // value found afterwards is a new request.
    const unsigned offset = (this->*m_syncStep)(m_buffer.data(), m_bufferBytes);
    if (m_synced || m_needBytes)
    {
      Drop(offset);
      // Once the frame starts at the front of the buffer, what is missing can be counted: a
      // 1792-byte frame with 1000 bytes held leaves 792 for later calls.
      m_skipBytes = m_frameBytes > m_bufferBytes ? m_frameBytes - m_bufferBytes : 0;
      if (m_skipBytes)
        return consumed;
      if (!m_needBytes)
        GetPacket(frame);
      return consumed;
    }

    // Neither a frame nor a request for more came back, so the search starts again for all
    // formats.
    LoseSync();
    if (m_bufferBytes == BufferBytes || offset < m_bufferBytes)
      Drop(offset);
    // Nothing more to take in and nothing dropped: the next call goes on.
    if (copy == 0 && offset == 0)
      Drop(1);
  }
  return consumed;
}

// Removes the whole frame from the buffer but may hand out less: in core-only mode a 2012-byte DTS
// core with a 3000-byte HD part drops 5012 bytes and returns the first 2012.
void CAEStreamInfo::GetPacket(std::vector<uint8_t>& frame)
{
  const unsigned bytes = std::min(m_frameBytes, m_bufferBytes);
  const unsigned handed = m_dataType == AE_STREAM_DTSHD_CORE ? std::min(m_dtsCoreBytes, bytes)
                                                             : bytes;
  frame.assign(m_buffer.begin(), m_buffer.begin() + handed);
  Drop(bytes);
  m_frameBytes = 0;
  m_dtsCoreBytes = 0;
}

void CAEStreamInfo::Drop(unsigned bytes)
{
  bytes = std::min(bytes, m_bufferBytes);
  if (bytes == 0)
    return;
  // Source and target overlap, hence memmove. Moving the rest down keeps the next byte to examine
  // at the front, which the sync steps rely on.
  std::memmove(m_buffer.data(), m_buffer.data() + bytes, m_bufferBytes - bytes);
  m_bufferBytes -= bytes;
}

// Forgets the recognised format but leaves the buffered bytes, which may already hold the start of
// the next frame.
void CAEStreamInfo::LoseSync()
{
  m_syncStep = &CAEStreamInfo::DetectType;
  m_synced = false;
  m_dataType = AE_STREAM_NONE;
  m_burstWriter = nullptr;
  m_framesPerBurst = 1;
  m_frameBytes = 0;
  m_pendingCoreBytes = 0;
}

// Tries each position for a marker of the three families and lets the matching Sync function
// decide. That function scans on from there, so its own skip is added to pos.
unsigned CAEStreamInfo::DetectType(const uint8_t* data, unsigned size)
{
  unsigned pos = 0;
  unsigned candidate = 0;
  // A TrueHD marker reaches up to at[7]. Stopping early also leaves the last bytes in the buffer,
  // where a marker may just be starting.
  for (; size - pos > 8; ++pos)
  {
    const uint8_t* at = data + pos;
    const unsigned left = size - pos;
    if (IsDtsSync(ReadBE32(at)))
    {
      const unsigned skip = SyncDTS(at, left);
      if (m_synced || m_needBytes)
        return pos + skip;
      candidate = pos;
    }
    if (at[0] == 0x0B && at[1] == 0x77)
    {
      const unsigned skip = SyncAC3(at, left);
      if (m_synced || m_needBytes)
        return pos + skip;
      candidate = pos;
    }
    if (IsTrueHdMajorSync(at))
    {
      const unsigned skip = SyncTrueHD(at, left);
      if (m_synced || m_needBytes)
        return pos + skip;
      candidate = pos;
    }
  }
  // A refused marker found past position 0 becomes the new front of the buffer and can be tried
  // again with more data behind it.
  return candidate ? candidate : pos;
}

// Handles AC-3 and E-AC-3, which share a sync word and are told apart by bsid. In an E-AC-3 stream
// an AC-3 frame may be the core of the dependent frame after it; the two are then handed out as
// one.
unsigned CAEStreamInfo::SyncAC3(const uint8_t* data, unsigned size)
{
  // The held AC-3 core stays in front of the dependent frame that follows.
  if (m_pendingCoreBytes)
  {
    if (m_pendingCoreBytes + 8 > size)
    {
      m_needBytes = m_pendingCoreBytes + 8;
      return 0;
    }
    data += m_pendingCoreBytes;
    size -= m_pendingCoreBytes;
  }

  if (size <= 7 && m_synced)
  {
    // The next header is still arriving.
    m_needBytes = size + 8;
    return 0;
  }
  if (size <= 7)
  {
    CLog::Log(LOGINFO, "CAEStreamInfo::SyncAC3 - AC3 sync lost");
    m_synced = false;
    m_pendingCoreBytes = 0;
    return 0;
  }

  unsigned skip = 0;
  for (; size - skip > 7; ++skip, ++data)
  {
    if (data[0] != 0x0B || data[1] != 0x77)
      continue;

    const unsigned bsid = data[5] >> 3;
    const unsigned acmod = data[6] >> 5;
    // Finds the LFE flag, which sits behind optional two-bit fields that depend on acmod. It is
    // bit 4 for acmod 1, bit 2 for acmod 2 and, with two such fields, bit 0 for acmod 7.
    int lfeBit = 4;
    if ((acmod & 1) && acmod != 1)
      lfeBit -= 2;
    if (acmod & 4)
      lfeBit -= 2;
    if (acmod == 2)
      lfeBit -= 2;
    const unsigned lfe = (data[6] >> lfeBit) & 1;
    if (bsid > 17)
      continue;

    // Up to 10 the header is read as AC-3; 11 to 17 go on to the E-AC-3 layout below.
    if (bsid <= 10)
    {
      const unsigned fscod = data[4] >> 6;
      const unsigned frmsizecod = data[4] & 0x3F;
      if (fscod == 3 || frmsizecod > 37)
        continue;
      const unsigned rate = Ac3BitRates[frmsizecod >> 1];
      // Frame length in 16-bit words. At 448 kbit/s that is 896 words (1792 bytes) for 48000 Hz,
      // 1344 for 32000 Hz, and 975 or 976 for 44100 Hz, where the low bit of frmsizecod adds the
      // odd word.
      unsigned words = 0;
      switch (fscod)
      {
        case 0:
          words = 2 * rate;
          break;
        case 1:
          words = 320 * rate / 147 + (frmsizecod & 1);
          break;
        default:
          words = 3 * rate;
          break;
      }
      m_frameBytes = 2 * words;
      m_sampleRate = Ac3Rates[fscod];

      if (m_dataType == AE_STREAM_EAC3 && skip == 0)
      {
        // Remembers the core's length and reports a frame of 0 bytes, so GetPacket drops nothing
        // and the core waits in the buffer for the next call.
        m_pendingCoreBytes = m_frameBytes;
        m_frameBytes = 0;
        return 0;
      }
      // Already in step: length and rate were refreshed above, and the checksum is left to the
      // first detection.
      if (m_dataType == AE_STREAM_AC3 && skip == 0)
        return 0;

      const unsigned held = size - skip;
      // With the whole frame held the checksum covers all of it after the sync word, otherwise the
      // first five eighths: for 896 words that is 112 + 448 - 1 = 559 words. If even those are not
      // there yet, the header alone decides.
      const unsigned crcWords = held >= m_frameBytes ? words - 1 : words / 8 + words / 2 - 1;
      if (2 + crcWords * 2 <= held &&
          av_crc(av_crc_get_table(AV_CRC_16_ANSI), 0, data + 2, crcWords * 2) != 0)
        continue;

      m_synced = true;
      m_iecRate = m_sampleRate;
      m_iecChannels = 2;
      m_iecLayout = CAEChannelInfo::PassthroughLayout2();
      m_syncStep = &CAEStreamInfo::SyncAC3;
      m_dataType = AE_STREAM_AC3;
      m_burstWriter = WriteAc3Burst;
      m_channels = Ac3Channels[acmod] + lfe;
      m_framesPerBurst = 1;
      CLog::Log(LOGINFO, "CAEStreamInfo::SyncAC3 - AC3 stream detected (%d channels, %dHz)",
                m_channels, m_sampleRate);
      return skip;
    }

    const unsigned strmtyp = data[2] >> 6;
    if (strmtyp == 3)
      continue;
    // The field stores the length in words less one, so the largest frame is 2048 words or 4096
    // bytes.
    const unsigned frmsiz = ((data[2] & 7) << 8 | data[3]) + 1;
    const unsigned fscod = data[4] >> 6;
    const unsigned numblkscod = (data[4] >> 4) & 3;
    unsigned blocks = 0;
    unsigned rate = 0;
    // Code 3 selects the halved sample rates. The block-count bits then pick the rate, and the
    // frame has six blocks.
    if (fscod == 3)
    {
      if (numblkscod == 3)
        continue;
      blocks = 6;
      rate = Eac3HalfRates[numblkscod];
    }
    else
    {
      blocks = Eac3Blocks[numblkscod];
      rate = Ac3Rates[fscod];
    }
    // Only a dependent frame, strmtyp 1, takes the held core along: a 1792-byte core and a
    // 1024-byte dependent frame make one frame of 2816 bytes.
    const unsigned core = strmtyp == 1 ? m_pendingCoreBytes : 0;
    // A frame with its core that outgrows the buffer could never be whole.
    if (2 * frmsiz + core > BufferBytes)
      continue;
    m_sampleRate = rate;
    m_frameBytes = 2 * frmsiz + core;
    // A burst covers six blocks, so frames of two blocks go three to a burst.
    m_framesPerBurst = 6 / blocks;
    m_pendingCoreBytes = 0;
    m_iecRate = 4 * rate;

    if (m_dataType == AE_STREAM_EAC3 && m_synced && skip == 0)
      return 0;

    m_synced = true;
    m_iecChannels = 2;
    m_iecLayout = CAEChannelInfo::PassthroughLayout2();
    // A fixed count, not read from the header.
    m_channels = 8;
    m_syncStep = &CAEStreamInfo::SyncAC3;
    m_dataType = AE_STREAM_EAC3;
    m_burstWriter = WriteEac3Burst;
    CLog::Log(LOGINFO, "CAEStreamInfo::SyncAC3 - E-AC3 stream detected (%d channels, %dHz)",
              m_channels, m_sampleRate);
    return skip;
  }

  CLog::Log(LOGINFO, "CAEStreamInfo::SyncAC3 - AC3 sync lost");
  m_synced = false;
  m_pendingCoreBytes = 0;
  return skip;
}

// Accepts DTS in 16-bit or 14-bit words and either byte order, and includes a DTS-HD substream
// that follows the core in the frame length.
unsigned CAEStreamInfo::SyncDTS(const uint8_t* data, unsigned size)
{
  if (size < 13)
  {
    // The scan below needs more than 13 bytes, so 14 is the least that lets it look at a header.
    if (m_needBytes < 13)
      m_needBytes = 14;
    return 0;
  }

  unsigned skip = 0;
  for (; size - skip > 13; ++skip, ++data)
  {
    bool littleEndian = false;
    unsigned bits = 16;
    switch (ReadBE32(data))
    {
      case 0x7FFE8001:
        break;
      case 0xFE7F0180:
        littleEndian = true;
        break;
      case 0x1FFFE800:
        // The 14-bit sync word is checked together with the bits that follow it, which makes
        // chance matches rarer.
        if (data[4] != 0x07 || (data[5] & 0xF0) != 0xF0)
          continue;
        bits = 14;
        break;
      case 0xFF1F00E8:
        if (data[5] != 0x07 || (data[4] & 0xF0) != 0xF0)
          continue;
        littleEndian = true;
        bits = 14;
        break;
      default:
        continue;
    }

    // Reads header bytes in big-endian order: i ^ 1 swaps the two bytes of a 16-bit word, so for
    // little-endian data b(4) reads data[5].
    const auto b = [data, littleEndian](unsigned i) -> unsigned {
      return data[littleEndian ? i ^ 1 : i];
    };
    unsigned nblks, fsize, amode, sfreq, lff;
    // Both branches extract the same fields. In 14-bit words the top two bits of each word carry
    // no data, which shifts the positions and splits the fields differently.
    if (bits == 16)
    {
      nblks = (b(4) & 1) << 6 | b(5) >> 2;
      fsize = (b(5) & 3) << 12 | b(6) << 4 | b(7) >> 4;
      amode = (b(7) & 15) << 2 | b(8) >> 6;
      sfreq = (b(8) >> 2) & 15;
      lff = (b(10) >> 1) & 3;
    }
    else
    {
      nblks = (b(5) & 7) << 4 | ((b(6) >> 2) & 15);
      fsize = (b(6) & 3) << 12 | b(7) << 4 | ((b(8) >> 2) & 15);
      amode = (b(8) & 3) << 4 | b(9) >> 4;
      sfreq = b(9) & 15;
      lff = (b(12) >> 3) & 3;
    }
    const unsigned blocks = nblks + 1;
    // The header stores the length less one: low bits 0 in b(5), then 0x7D and 0xB0, give 0x7DB =
    // 2011 and so 2012 bytes.
    unsigned frameBytes = fsize + 1;
    if (sfreq == 0 || frameBytes < 96 || frameBytes > 16384)
      continue;

    AEStreamType type;
    // A block is 32 samples per channel, so 16 blocks make a 512-sample frame. Other lengths than
    // these three are refused.
    switch (blocks * 32)
    {
      case 512:
        type = AE_STREAM_DTS_512;
        break;
      case 1024:
        type = AE_STREAM_DTS_1024;
        break;
      case 2048:
        type = AE_STREAM_DTS_2048;
        break;
      default:
        continue;
    }
    // Converts payload bytes to bytes in the stream, where 14 take up 16: 2016 becomes 2304.
    if (bits == 14)
      frameBytes = frameBytes / 14 * 16;

    // Ten bytes past the core are needed to read the header of a possible HD substream. With
    // m_frameBytes at 0 AddData just waits and does not hand out the core by itself.
    if (size - skip < frameBytes + 10)
    {
      m_needBytes = frameBytes + 10;
      m_frameBytes = 0;
      return skip;
    }

    unsigned coreBytes = 0;
    const uint8_t* hd = data + frameBytes;
    if (ReadBE32(hd) == DtsHdSync)
    {
      unsigned hdBytes;
      // This bit selects the wide header, whose size field has 20 bits instead of 16. Both store
      // the size less one.
      if (hd[5] & 0x20)
        hdBytes = ((((hd[6] & 1) << 16 | hd[7] << 8 | hd[8]) << 3) | hd[9] >> 5) + 1;
      else
        hdBytes = ((((hd[6] & 31) << 8 | hd[7]) << 3) | hd[8] >> 5) + 1;
      // A substream that outgrows the buffer could never be whole.
      if (frameBytes + hdBytes > BufferBytes)
        continue;
      // Even in core-only mode the HD bytes count towards the frame, so that GetPacket can drop
      // them along with it.
      type = m_coreOnly ? AE_STREAM_DTSHD_CORE : AE_STREAM_DTSHD;
      coreBytes = frameBytes;
      frameBytes += hdBytes;
    }
    m_frameBytes = frameBytes;
    m_dtsCoreBytes = coreBytes;

    const unsigned rate = DtsRates[sfreq];
    // An unchanged stream needs just the new lengths; any difference in type, rate or block count
    // sets everything up again.
    if (m_synced && skip == 0 && m_dataType == type && m_sampleRate == rate &&
        m_dtsBlocks == blocks)
      return 0;

    m_synced = true;
    m_dataType = type;
    m_dataIsLE = littleEndian;
    m_sampleRate = rate;
    m_dtsBlocks = blocks;
    m_syncStep = &CAEStreamInfo::SyncDTS;
    m_framesPerBurst = 1;
    m_burstWriter = nullptr;
    if (amode < std::size(DtsChannels))
      m_channels = DtsChannels[amode];
    else
    {
      // User-defined arrangements have no channel count of their own.
      if (!m_loggedUserAmode)
        CLog::Log(LOGINFO,
                  "CAEStreamInfo::SyncDTS - user-defined channel arrangement %u, taken as 2 "
                  "channels",
                  amode);
      m_loggedUserAmode = true;
      m_channels = 2;
    }
    if (lff)
      ++m_channels;

    if (type == AE_STREAM_DTSHD)
    {
      m_iecRate = 192000;
      m_iecChannels = 8;
      m_iecLayout = CAEChannelInfo::PassthroughLayout8();
      m_channels += 2;
    }
    else
    {
      m_iecRate = rate;
      m_iecChannels = 2;
      m_iecLayout = CAEChannelInfo::PassthroughLayout2();
    }
    // For 16 blocks at 48000 Hz plain DTS gives 1 * 512 = 512 frames; DTS-HD, carried with 8
    // channels at 192000 Hz, gives 4 * 512 * 4 = 8192.
    m_dtsPeriodFrames = static_cast<unsigned>(static_cast<uint64_t>(m_iecChannels / 2) * blocks *
                                              32 * m_iecRate / rate);
    const char* name = type == AE_STREAM_DTSHD        ? "dtsHD"
                       : type == AE_STREAM_DTSHD_CORE ? "dtsHD (core)"
                                                      : "dts";
    CLog::Log(LOGINFO,
              "CAEStreamInfo::SyncDTS - %s stream detected (%d channels, %dHz, %dbit %s, period: "
              "%u)",
              name, m_channels, m_sampleRate, bits, littleEndian ? "LE" : "BE", m_dtsPeriodFrames);
    return skip;
  }

  CLog::Log(LOGINFO, "CAEStreamInfo::SyncDTS - DTS sync lost");
  m_synced = false;
  return skip;
}

// Only a unit with a major sync can start the stream, as it carries the format and the substream
// count. Units between major syncs are accepted by a parity check that depends on that count.
unsigned CAEStreamInfo::SyncTrueHD(const uint8_t* data, unsigned size)
{
  unsigned skip = 0;
  for (; skip < size; ++skip, ++data)
  {
    const unsigned left = size - skip;
    if (left < 8)
    {
      if (!m_synced)
        return size;
      m_needBytes = 8;
      return skip;
    }

    // The low 12 bits give the unit's length in 16-bit words: 0x1F4 is 500 words or 1000 bytes.
    const unsigned unitBytes = ((data[0] & 15) << 8 | data[1]) * 2;

    if (IsTrueHdMajorSync(data))
    {
      // Waiting for the rest of the major sync keeps a byte-wise feed in step.
      if (left < 32)
      {
        m_needBytes = 32;
        return skip;
      }
      const unsigned rateCode = data[8] >> 4;
      if (rateCode == 15)
        continue;
      // Offset of the two closing check words: 28, or further on if an extension is present. A
      // value of 2 in the top half of data[30] gives 2 * 2 + 30 = 34.
      const unsigned block = (data[29] & 1) ? (data[30] >> 4) * 2 + 30 : 28;
      if (left < block + 4)
      {
        m_needBytes = block + 4;
        return skip;
      }
      // The checksum leaves out the sync unit's first four bytes. It is combined with the first
      // closing word and must equal the second, hence the wait for block + 4 bytes.
      const uint16_t crc = av_crc(reinterpret_cast<const AVCRC*>(m_crcTrueHd), 0, data + 4,
                                  block - 4) ^
                           ReadLE16(data + block);
      if (crc != ReadLE16(data + block + 2))
        continue;

      // Bit 3 selects the 44100 Hz family and the low three bits double the rate: code 2 is 192000
      // Hz, code 9 is 88200 Hz.
      m_sampleRate = ((rateCode & 8) ? 44100u : 48000u) << (rateCode & 7);
      m_trueHdSubstreams = data[20] >> 4;
      // The larger channel assignment is preferred; if it is empty, the smaller one counts. An
      // assignment of 0x0F adds the weights 2 + 1 + 1 + 2 for six channels.
      unsigned assignment = (data[10] & 31) << 8 | data[11];
      if (assignment == 0)
        assignment = data[9] << 1 | data[10] >> 7;
      m_channels = 0;
      for (unsigned bit = 0; bit < std::size(TrueHdChannelWeights); ++bit)
        if (assignment & (1u << bit))
          m_channels += TrueHdChannelWeights[bit];
      m_iecRate = (m_sampleRate == 48000 || m_sampleRate == 96000 || m_sampleRate == 192000)
                      ? 192000
                      : 176400;
      if (!m_synced)
        CLog::Log(LOGINFO, "CAEStreamInfo::SyncTrueHD - TrueHD stream detected (%d channels, %dHz)",
                  m_channels, m_sampleRate);
      m_synced = true;
      m_frameBytes = unitBytes;
      m_dataType = AE_STREAM_TRUEHD;
      m_iecChannels = 8;
      m_iecLayout = CAEChannelInfo::PassthroughLayout8();
      m_syncStep = &CAEStreamInfo::SyncTrueHD;
      m_burstWriter = WriteTrueHdBurst;
      m_framesPerBurst = 1;
      return skip;
    }

    if (!m_synced)
      continue;

    // Four bytes open the unit and each substream entry takes two or four, so four substreams can
    // need 20 bytes.
    if (left < 4 + 4 * m_trueHdSubstreams)
    {
      m_needBytes = 4 + 4 * m_trueHdSubstreams;
      return skip;
    }
    // XORs the opening bytes and all substream entries together; the two halves of the result must
    // combine to 0xF. The top bit of an entry says that two more bytes belong to it.
    uint8_t check = data[0] ^ data[1] ^ data[2] ^ data[3];
    unsigned pos = 4;
    for (unsigned i = 0; i < m_trueHdSubstreams; ++i)
    {
      const bool extra = data[pos] & 0x80;
      check ^= data[pos] ^ data[pos + 1];
      pos += 2;
      if (extra)
      {
        check ^= data[pos] ^ data[pos + 1];
        pos += 2;
      }
    }
    if ((((check >> 4) ^ check) & 0xF) == 0xF && unitBytes)
    {
      m_frameBytes = unitBytes;
      return skip;
    }
    // After a failed check the loop goes on byte by byte, now accepting nothing but a major sync.
    m_synced = false;
    CLog::Log(LOGINFO, "CAEStreamInfo::SyncTrueHD - Sync Lost");
  }
  m_synced = false;
  return skip;
}
