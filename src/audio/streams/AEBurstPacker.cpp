/*
 * Wraps encoded audio frames in fixed-size bursts: an eight-byte preamble, the payload in swapped
 * byte order, then zeros. The free writers are stateless and build one burst per call, while the
 * packer gathers or assembles codec units across calls and then hands them to those writers. Each
 * path of the packer ends in the same m_burst and m_burstSize, so a finished burst has to be taken
 * before further frames are packed, or the next one overwrites it. Calls that merely gather leave
 * m_burstSize as it was.
 */
#include "audio/streams/AEBurstPacker.h"

#include "audio/streams/AEStreamInfo.h"
#include "core/Log.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr uint16_t SyncWord1 = 0xF872;
constexpr uint16_t SyncWord2 = 0x4E1F;

constexpr int TypeAc3 = 1;
constexpr int TypeDts512 = 11;
constexpr int TypeDts1024 = 12;
constexpr int TypeDts2048 = 13;
constexpr int TypeDtsHd = 17;
constexpr int TypeEac3 = 21;
constexpr int TypeTrueHd = 22;

// The gather buffer equals the payload room of one burst, 24576 - 8 = 24568 bytes, so whatever was
// gathered passes the size check in WriteBurst. The room is even, so rounding up an odd total
// still fits.
constexpr unsigned Eac3GatherBytes = Eac3BurstBytes - BurstPreambleBytes;
constexpr unsigned DtsHdHeaderBytes = 12;
constexpr unsigned MatUnitSlot = 2560;
constexpr unsigned MatMiddleOffset = 30708;
// The end code takes the last 16 bytes of the MAT frame: 61408 + 16 = 61424.
constexpr unsigned MatEndOffset = 61408;

constexpr uint8_t MatStartCode[20] = {0x07, 0x9E, 0x00, 0x03, 0x84, 0x01, 0x01, 0x01, 0x80, 0x00,
                                      0x56, 0xA5, 0x3B, 0xF4, 0x81, 0x83, 0x49, 0x80, 0x77, 0xE0};
constexpr uint8_t MatMiddleCode[12] = {0xC3, 0xC1, 0x42, 0x49, 0x3B, 0xFA,
                                       0x82, 0x83, 0x49, 0x80, 0x77, 0xE0};
constexpr uint8_t MatEndCode[16] = {0xC3, 0xC2, 0xC0, 0xC4, 0, 0, 0,    0,
                                    0,    0,    0,    0,    0, 0, 0x97, 0x11};

void Put16(uint8_t* out, uint16_t value)
{
  // Low byte first whatever the machine's order, so 0xF872 is stored as 72 F8.
  out[0] = value & 0xFF;
  out[1] = value >> 8;
}

void WritePreamble(uint8_t* out, uint16_t pc, uint16_t pd)
{
  Put16(out, SyncWord1);
  Put16(out + 2, SyncWord2);
  Put16(out + 4, pc);
  Put16(out + 6, pd);
}

// Codec frames are big-endian words; a lone last byte becomes the high byte
// of a word whose low byte is 0.
void SwapWords(const uint8_t* in, unsigned size, uint8_t* out)
{
  unsigned i = 0;
  for (; i + 1 < size; i += 2)
  {
    // Both input bytes are read before either is overwritten, because in and out may be the same
    // buffer.
    const uint8_t first = in[i];
    out[i] = in[i + 1];
    out[i + 1] = first;
  }
  if (i < size)
  {
    const uint8_t last = in[i];
    out[i] = 0;
    out[i + 1] = last;
  }
}

// Preamble, swapped payload from byte 8, zeros up to the burst size.
int WriteBurst(const uint8_t* frame, unsigned size, uint8_t* out, uint16_t pc, uint16_t pd,
               int burstSize)
{
  // An odd frame occupies one byte more after swapping, and the room check and the zero fill must
  // both count it: 1001 bytes take 1002.
  const unsigned payload = size + (size & 1);
  if (payload > static_cast<unsigned>(burstSize - BurstPreambleBytes))
    return 0;
  WritePreamble(out, pc, pd);
  // A null frame makes source and destination the same address. The preamble written just before
  // ends at byte 7, so it does not touch that data.
  SwapWords(frame ? frame : out + BurstPreambleBytes, size, out + BurstPreambleBytes);
  std::memset(out + BurstPreambleBytes + payload, 0, burstSize - BurstPreambleBytes - payload);
  return burstSize;
}

int DtsHdPeriodCode(unsigned periodFrames)
{
  switch (periodFrames)
  {
    case 512:
      return 0;
    case 1024:
      return 1;
    case 2048:
      return 2;
    case 4096:
      return 3;
    case 8192:
      return 4;
    case 16384:
      return 5;
    default:
      return -1;
  }
}

unsigned MatUnitOffset(unsigned unit)
{
  // Offsets are within the MAT frame, which starts at byte 8 of the burst; subtracting the
  // preamble puts unit n at burst byte n * 2560. Units 0 and 12 are pushed back behind a code. The
  // middle code fills 30708 to 30719, past the regular start of unit 12 at 30712, so that unit
  // begins at 30720.
  if (unit == 0)
    return sizeof(MatStartCode);
  if (unit == 12)
    return MatMiddleOffset + sizeof(MatMiddleCode);
  return unit * MatUnitSlot - BurstPreambleBytes;
}

} // namespace

int WriteAc3Burst(const uint8_t* frame, unsigned size, uint8_t* out)
{
  const uint8_t* bytes = frame ? frame : out + BurstPreambleBytes;
  // Taken from the frame before WriteBurst swaps it, since an in-place swap would move byte 5 to
  // position 4. Frames too short to have that byte use 0.
  const uint16_t bsmod = size > 5 ? (bytes[5] & 7) : 0;
  // The length field counts bits here, so 1792 bytes give 14336. The largest payload that fits,
  // 6136 bytes, gives 49088 and stays within 16 bits.
  return WriteBurst(frame, size, out, TypeAc3 | (bsmod << 8), size * 8, Ac3BurstBytes);
}

int WriteEac3Burst(const uint8_t* frame, unsigned size, uint8_t* out)
{
  // Unlike AC-3, the length field is in bytes.
  return WriteBurst(frame, size, out, TypeEac3, size, Eac3BurstBytes);
}

int WriteTrueHdBurst(const uint8_t* mat, unsigned size, uint8_t* out)
{
  // Nothing is written to out in this case, yet the full burst size is returned; the caller's
  // buffer contents stand as they are.
  if (size == 0)
    return TrueHdBurstBytes;
  return WriteBurst(mat, size, out, TypeTrueHd, MatFrameBytes, TrueHdBurstBytes);
}

int WriteDtsHdBurst(const uint8_t* payload, unsigned size, uint8_t* out, unsigned periodFrames)
{
  const int code = DtsHdPeriodCode(periodFrames);
  if (code < 0)
    return 0;
  // Rounds size + 8 up to a multiple of 16 and takes the 8 off again, so preamble plus stated
  // length end on a 16-byte boundary. A size of 2000 gives 2023, masked to 2016, and a length of
  // 2008.
  const uint16_t pd = ((size + 23) & 0xFFF0) - 8;
  return WriteBurst(payload, size, out, TypeDtsHd | (code << 8), pd, periodFrames * 4);
}

int WriteDtsBurst(const uint8_t* frame, unsigned size, uint8_t* out, bool littleEndian,
                  int burstSize, int dataType)
{
  unsigned offset = 0;
  // A frame exactly as large as the burst leaves no room for a preamble and goes out bare from
  // byte 0. Any other frame starts at byte 8 and may be at most burstSize - 8 bytes.
  if (size != static_cast<unsigned>(burstSize))
  {
    if (size > static_cast<unsigned>(burstSize - BurstPreambleBytes))
      return 0;
    offset = BurstPreambleBytes;
  }
  // Byte-swapping rounds up, so an odd frame needs a spare byte.
  const unsigned payload = littleEndian ? size : size + (size & 1);
  if (offset + payload > static_cast<unsigned>(burstSize))
    return 0;
  const uint8_t* bytes = frame ? frame : out + BurstPreambleBytes;
  // Little-endian input already has the output byte order. memmove is needed because a null frame
  // lies in out itself, where source and destination coincide or overlap.
  if (littleEndian)
    std::memmove(out + offset, bytes, size);
  else
    SwapWords(bytes, size, out + offset);
  if (offset)
    WritePreamble(out, dataType, size * 8);
  std::memset(out + offset + payload, 0, burstSize - offset - payload);
  return burstSize;
}

CAEBurstPacker::CAEBurstPacker() : m_burst(MaxBurstBytes) {}

void CAEBurstPacker::PackFrame(const CAEStreamInfo& info, const uint8_t* frame, unsigned size)
{
  switch (info.GetDataType())
  {
    case AE_STREAM_TRUEHD:
      PackTrueHd(frame, size);
      break;
    case AE_STREAM_DTSHD:
      PackDtsHd(frame, size, info.GetDTSPeriodFrames());
      break;
    case AE_STREAM_EAC3:
      PackEac3(frame, size, info.GetFramesPerBurst());
      break;
    case AE_STREAM_DTS_512:
    case AE_STREAM_DTSHD_CORE:
      m_burstSize = WriteDtsBurst(frame, size, m_burst.data(), info.IsLittleEndian(), 2048,
                                  TypeDts512);
      break;
    case AE_STREAM_DTS_1024:
      m_burstSize = WriteDtsBurst(frame, size, m_burst.data(), info.IsLittleEndian(), 4096,
                                  TypeDts1024);
      break;
    case AE_STREAM_DTS_2048:
      m_burstSize = WriteDtsBurst(frame, size, m_burst.data(), info.IsLittleEndian(), 8192,
                                  TypeDts2048);
      break;
    default:
      // Other types use the writer carried by the stream info; without one, the frame is ignored
      // and m_burstSize stays unchanged.
      if (info.GetBurstWriter())
        m_burstSize = info.GetBurstWriter()(frame, size, m_burst.data());
      break;
  }
}

void CAEBurstPacker::PackTrueHd(const uint8_t* unit, unsigned size)
{
  if (m_mat.empty())
    m_mat.resize(MatFrameBytes);
  if (m_matUnits == 0)
  {
    // Clears the previous frame's units, since a shorter unit would otherwise be followed by the
    // tail of an older one. The codes are wiped too and must be copied in again.
    std::fill(m_mat.begin(), m_mat.end(), 0);
    std::memcpy(m_mat.data(), MatStartCode, sizeof(MatStartCode));
    std::memcpy(m_mat.data() + MatMiddleOffset, MatMiddleCode, sizeof(MatMiddleCode));
    std::memcpy(m_mat.data() + MatEndOffset, MatEndCode, sizeof(MatEndCode));
  }
  // A unit beyond its slot would overwrite its neighbour or the codes; its
  // slot stays empty so the following units keep their places.
  const unsigned offset = MatUnitOffset(m_matUnits);
  // Units 11 and 23 end at a code instead of at the next unit. Unit 11 starts at 28152 and must
  // stop at 30708, which leaves it 2556 bytes.
  const unsigned end = m_matUnits == 11   ? MatMiddleOffset
                       : m_matUnits == 23 ? MatEndOffset
                                          : MatUnitOffset(m_matUnits + 1);
  if (size > MatUnitSlot || offset + size > end)
    CLog::Log(LOGWARNING, "CAEBurstPacker::PackFrame - TrueHD unit of %u bytes dropped", size);
  else
    std::memcpy(m_mat.data() + offset, unit, size);
  // Dropped units count as well, so the 24th call completes the frame whatever happened to the
  // earlier ones.
  if (++m_matUnits == 24)
  {
    m_matUnits = 0;
    m_burstSize = WriteTrueHdBurst(m_mat.data(), MatFrameBytes, m_burst.data());
  }
}

void CAEBurstPacker::PackDtsHd(const uint8_t* frame, unsigned size, unsigned periodFrames)
{
  const unsigned payload = size + DtsHdHeaderBytes;
  // The size must fit the two-byte field in the header, and the burst must fit m_burst. A period
  // of 8192 frames needs 32768 bytes and passes; 16384 would need 65536, above the 61440
  // available.
  if (periodFrames * 4 > m_burst.size() || payload > periodFrames * 4 - BurstPreambleBytes ||
      size > 0xFFFF)
  {
    CLog::Log(LOGWARNING,
              "CAEBurstPacker::PackFrame - DTS-HD frame of %u bytes does not fit a period of %u "
              "frames, dropped",
              size, periodFrames);
    return;
  }
  // The buffer grows but does not shrink, and the fixed header bytes are set just when it is
  // reallocated. Stale bytes behind a shorter frame are harmless because payload, not the vector's
  // size, is passed on.
  if (m_dtsHd.size() < payload)
  {
    m_dtsHd.assign(payload, 0);
    m_dtsHd[0] = 0x01;
    m_dtsHd[8] = 0xFE;
    m_dtsHd[9] = 0xFE;
  }
  // The frame size goes in high byte first, as WriteDtsHdBurst will swap the header together with
  // the data.
  m_dtsHd[10] = size >> 8;
  m_dtsHd[11] = size & 0xFF;
  std::memcpy(m_dtsHd.data() + DtsHdHeaderBytes, frame, size);
  m_burstSize = WriteDtsHdBurst(m_dtsHd.data(), payload, m_burst.data(), periodFrames);
}

void CAEBurstPacker::PackEac3(const uint8_t* frame, unsigned size, unsigned framesPerBurst)
{
  if (framesPerBurst != m_eac3FramesPerBurst)
  {
    m_eac3Bytes = 0;
    m_eac3FramesPerBurst = framesPerBurst;
  }
  // One frame per burst needs no gathering and goes straight to the writer.
  if (framesPerBurst <= 1)
  {
    m_burstSize = WriteEac3Burst(frame, size, m_burst.data());
    return;
  }
  if (m_eac3.empty())
    m_eac3.resize(Eac3GatherBytes);
  const bool fits = m_eac3Bytes + size <= Eac3GatherBytes;
  if (fits)
  {
    std::memcpy(m_eac3.data() + m_eac3Bytes, frame, size);
    m_eac3Bytes += size;
    ++m_eac3Frames;
  }
  if (m_eac3Frames >= framesPerBurst || !fits)
  {
    m_burstSize = WriteEac3Burst(m_eac3.data(), m_eac3Bytes, m_burst.data());
    m_eac3Bytes = 0;
    m_eac3Frames = 0;
  }
}
