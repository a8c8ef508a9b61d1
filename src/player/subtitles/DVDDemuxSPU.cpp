/*
 * Gathers DVD subpicture units from packet pieces and decodes each complete one into an overlay
 * with times, colours, area and pixel runs. AppendPacketData collects bytes in m_data until m_size
 * reaches m_needed, then ParseControl reads the command sequences and hands the overlay to
 * ParseRLE for the pixels. GuessColours fills in colours when the unit brought none. Until it is
 * returned, the overlay belongs to these steps: a failure releases it and yields null. The buffer
 * outlives a unit and is reused for the next.
 */
#include "player/subtitles/DVDDemuxSPU.h"

#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/subtitles/DVDOverlaySpu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Growth step of the unit buffer.
constexpr int BufferStep = 16384;
// A forced unit stays until a later one replaces it: 9 * 2^48 us.
constexpr double ForcedStop = 2533274790395904.0;

int BigEndian16(const uint8_t* p)
{
  return p[0] << 8 | p[1];
}

// Nibble reads over one unit's run-length data; a unit whose field offsets
// point outside it, or whose runs run past its end, reads nothing beyond it.
class CNibbleReader
{
public:
  // Positions count nibbles, not bytes, hence twice the size as the limit.
  CNibbleReader(const uint8_t* data, int size) : m_data(data), m_nibbles(2 * size) {}

  bool Next(int& cursor, int& nibble) const
  {
    // The negative case is real: field offsets have 4 subtracted, so a stored offset of 2 gives a
    // cursor of -4.
    if (cursor < 0 || cursor >= m_nibbles)
      return false;
    const uint8_t byte = m_data[cursor >> 1];
    // The high half of a byte comes first: 0xA5 reads as 0xA at an even cursor and as 5 at the
    // following odd one.
    nibble = (cursor & 1) ? (byte & 0x0F) : (byte >> 4);
    ++cursor;
    return true;
  }

private:
  const uint8_t* m_data;
  int m_nibbles;
};

} // namespace

CDVDDemuxSPU::~CDVDDemuxSPU()
{
  free(m_data);
}

// Makes m_size and m_needed equal, which is the state in which the next piece starts a new unit.
// The buffer stays allocated.
void CDVDDemuxSPU::Reset()
{
  m_size = 0;
  m_needed = 0;
  m_pts = 0.0;
}

CDVDOverlaySpu* CDVDDemuxSPU::AppendPacketData(const uint8_t* data, int size, double pts)
{
  if (!data || size <= 0)
    return nullptr;

  // Pieces must add up to the declared size exactly. With 100 needed and 60 held, a piece of 40
  // completes the unit, while one of 50 drops both itself and what was collected.
  if (m_needed != 0 && m_size < m_needed && size + m_size > m_needed)
  {
    CLog::Log(LOGDEBUG, "CDVDDemuxSPU::AppendPacketData - piece overruns the unit, unit dropped");
    Reset();
    return nullptr;
  }

  // Equal counts mean that no unit is under way, either after Reset or because the last one was
  // completed. Only such a first piece is read for the size in its first two bytes, and only its
  // pts is kept.
  if (m_size == m_needed)
  {
    m_size = 0;
    const int declared = size >= 2 ? BigEndian16(data) : 0;
    if (declared == 0)
    {
      Reset();
      return nullptr;
    }
    m_pts = pts;
    // A first piece longer than its declared size raises the need to its own length, so it
    // completes at once and the copy below stays consistent.
    m_needed = std::max(declared, size);
  }

  if (m_allocated < m_size + size)
  {
    // Rounds up to whole steps: 20000 bytes give 32768.
    const int wanted = (m_size + size + BufferStep - 1) / BufferStep * BufferStep;
    auto* grown = static_cast<uint8_t*>(realloc(m_data, wanted));
    if (!grown)
    {
      // A failed realloc leaves the old block allocated, so it has to be freed here before the
      // pointer is cleared.
      free(m_data);
      m_data = nullptr;
      m_allocated = 0;
      Reset();
      return nullptr;
    }
    m_data = grown;
    m_allocated = wanted;
  }

  memcpy(m_data + m_size, data, size);
  m_size += size;

  // Some streams leave out the final end-of-commands byte.
  if (m_needed - m_size == 1)
  {
    // The earlier growth covered only the bytes received. With 16384 held in a buffer of 16384 and
    // 16385 needed, the added byte has no room until the buffer grows by another step.
    if (m_allocated < m_needed)
    {
      auto* grown = static_cast<uint8_t*>(realloc(m_data, m_allocated + BufferStep));
      if (!grown)
      {
        free(m_data);
        m_data = nullptr;
        m_allocated = 0;
        Reset();
        return nullptr;
      }
      m_data = grown;
      m_allocated += BufferStep;
    }
    m_data[m_size++] = 0xFF;
  }

  if (m_size == m_needed)
    return ParseControl(m_data, m_size);
  return nullptr;
}

CDVDOverlaySpu* CDVDDemuxSPU::ParseControl(const uint8_t* unit, int size)
{
  if (size < 4)
  {
    CLog::Log(LOGERROR, "CDVDDemuxSPU::ParseControl - unit of %i bytes has no header", size);
    return nullptr;
  }

  auto* overlay = new CDVDOverlaySpu();
  overlay->startTime = -1.0;

  // Bytes 2 and 3 hold the offset of the first command sequence; the pixel data lies between the
  // header and the commands.
  int pos = BigEndian16(unit + 2);
  bool last = false;
  bool hasArea = false;
  bool truncated = false;
  while (!last && !truncated && pos + 4 <= size)
  {
    const int date = BigEndian16(unit + pos);
    const int next = BigEndian16(unit + pos + 2);
    // A sequence whose next offset points at itself is the last one. The offset serves only for
    // this test: the walk goes on at the byte after the end command, so pos always grows and the
    // loop ends.
    last = next == pos;
    // Dates count steps of 1024/90000 of a second from the unit's pts: a date of 90 is
    // 92160/90000, or 1.024 seconds.
    const double time = date * 1024 * TIME_BASE / 90000 + m_pts;
    int p = pos + 4;
    bool ended = false;
    while (p < size)
    {
      const uint8_t code = unit[p++];
      if (code == 0xFF)
      {
        ended = true;
        break;
      }
      const uint8_t* args = unit + p;
      // A command whose arguments run past the unit ends the parsing.
      auto fits = [&](int count) {
        truncated = truncated || size - p < count;
        return !truncated;
      };
      switch (code)
      {
        case 0x00:
          overlay->startTime = m_pts;
          overlay->stopTime = ForcedStop;
          overlay->forced = true;
          break;
        case 0x01:
          overlay->startTime = time;
          break;
        case 0x02:
          overlay->stopTime = time;
          break;
        case 0x03:
          if (!fits(2))
            break;
          if (m_bHasClut)
          {
            // The entries are stored from the highest down: the bytes 0x32 0x10 give colours 0 to
            // 3 the palette entries 0, 1, 2 and 3.
            const int idx[4] = {args[1] & 0x0F, args[1] >> 4, args[0] & 0x0F, args[0] >> 4};
            for (int i = 0; i < 4; ++i)
              for (int c = 0; c < 3; ++c)
                overlay->color[i][c] = m_clut[idx[i]][c];
            overlay->hasColor = true;
          }
          p += 2;
          break;
        case 0x04:
          if (!fits(2))
            break;
          // An all-zero alpha would hide the whole picture, so it is passed over and hasAlpha is
          // left as it was.
          if (args[0] || args[1])
          {
            overlay->hasAlpha = true;
            overlay->alpha[0] = args[1] & 0x0F;
            overlay->alpha[1] = args[1] >> 4;
            overlay->alpha[2] = args[0] & 0x0F;
            overlay->alpha[3] = args[0] >> 4;
          }
          p += 2;
          break;
        case 0x05:
          if (!fits(6))
            break;
          // Two 12-bit numbers share three bytes, first and last column, both included. The bytes
          // 0x00 0x02 0xCF give 0 and 719, so a width of 720; the rows follow in the same way.
          overlay->x = args[0] << 4 | args[1] >> 4;
          overlay->width = ((args[1] & 0x0F) << 8 | args[2]) - overlay->x + 1;
          overlay->y = args[3] << 4 | args[4] >> 4;
          overlay->height = ((args[4] & 0x0F) << 8 | args[5]) - overlay->y + 1;
          hasArea = true;
          p += 6;
          break;
        case 0x06:
          if (!fits(4))
            break;
          // Offsets count from the start of the unit, but ParseRLE gets the data after the 4-byte
          // header.
          overlay->topFieldOffset = BigEndian16(args) - 4;
          overlay->bottomFieldOffset = BigEndian16(args + 2) - 4;
          p += 4;
          break;
        case 0x07:
          if (!fits(2))
            break;
          // The length counts its own two bytes, so nothing is added for them.
          p += BigEndian16(args);
          break;
        default:
          CLog::Log(LOGERROR, "CDVDDemuxSPU::ParseControl - unknown control code 0x%.2x", code);
          // The argument length of an unknown command is not known either, so the parser cannot
          // step over it and gives up the unit.
          overlay->Release();
          return nullptr;
      }
      if (truncated)
        break;
    }
    if (!ended)
      break;
    pos = p;
  }

  // A last column before the first gives a width below 1: from 100 to 50 is -49. Without an area
  // command the check does not apply.
  if (hasArea && (overlay->width < 1 || overlay->height < 1))
  {
    CLog::Log(LOGERROR, "CDVDDemuxSPU::ParseControl - display area %ix%i at (%i,%i) is inverted",
              overlay->width, overlay->height, overlay->x, overlay->y);
    overlay->Release();
    return nullptr;
  }

  return ParseRLE(overlay, unit + 4, size - 4);
}

CDVDOverlaySpu* CDVDDemuxSPU::ParseRLE(CDVDOverlaySpu* overlay, const uint8_t* rle, int rleSize)
{
  const CNibbleReader reader(rle, rleSize);
  const int width = overlay->width;
  const int height = overlay->height;
  // The picture is interlaced: even lines are read from the top field and odd ones from the
  // bottom, each with its own cursor.
  int cursor[2] = {2 * overlay->topFieldOffset, 2 * overlay->bottomFieldOffset};
  int usage[4] = {};
  int lastColoured = -1;
  bool failed = false;

  for (int y = 0; y < height && !failed; ++y)
  {
    int& at = cursor[y & 1];
    int x = 0;
    while (x < width)
    {
      int value = 0;
      int nibble = 0;
      int nibbles = 1;
      bool read = reader.Next(at, value);
      // Codes take one to four nibbles, and a value below 4, 16 or 64 asks for another. A first
      // nibble 0xB stands alone: length 2, colour 3. The nibbles 1 and 2 make 0x12, length 4 and
      // colour 2.
      for (int bound = 4; read && nibbles < 4 && value < bound; bound <<= 2, ++nibbles)
      {
        read = reader.Next(at, nibble);
        value = value << 4 | nibble;
      }
      if (!read)
      {
        CLog::Log(LOGERROR, "ParseRLE: run-length data ends inside line %i", y);
        failed = true;
        break;
      }

      int length = value >> 2;
      const int index = value & 3;
      // A four-nibble code with length 0 fills the rest of the line: 0x0002 at column 20 of 720
      // becomes a run of 700 in colour 2.
      if (nibbles == 4 && value < 4)
        length = width - x;
      else if (nibbles == 4 && value < 256)
        CLog::Log(LOGERROR, "ParseRLE: unknown RLE code 0x%.4x", value);

      if (static_cast<int64_t>(y) * width + x + length > static_cast<int64_t>(width) * height)
      {
        CLog::Log(LOGERROR, "ParseRLE: out of bounds, %i at (%i,%i) is out of %ix%i", length, x, y,
                  width, height);
        failed = true;
        break;
      }

      usage[index] += length;
      if (overlay->alpha[index] != 0)
      {
        usage[index] += length;
        lastColoured = index;
      }

      if (overlay->runCount >= CDVDOverlaySpu::RunWords)
      {
        CLog::Log(LOGERROR, "ParseRLE: Overrunning our data range.  Need %li bytes",
                  static_cast<long>(overlay->runCount) * 2);
        failed = true;
        break;
      }
      // Stored with fill-to-end lengths already worked out. The 12-bit area limits a line to 4096
      // pixels, so the length shifted by 2 fits into 16 bits.
      overlay->runs[overlay->runCount++] = static_cast<uint16_t>(length << 2 | index);
      x += length;
    }
    if (failed)
      break;
    // A run can pass the end of its line and still lie within the total area, which the check
    // above lets through.
    if (x > width)
    {
      CLog::Log(LOGERROR, "ParseRLE: i_x overflowed, %i > %i", x, width);
      failed = true;
      break;
    }
    // Each line starts on a whole byte, so an odd cursor such as 7 moves on to 8.
    at = (at + 1) & ~1;
  }

  if (failed)
  {
    overlay->Release();
    return nullptr;
  }

  // Forced units skip the fallbacks below and keep whatever colours and alpha they brought.
  if (overlay->forced)
    return overlay;

  if (!overlay->hasColor)
  {
    CLog::Log(LOGINFO, "%s - no color palette found, using default", "CDVDDemuxSPU::ParseRLE");
    // Must come before the alpha is reset, because the guess looks at which colours the unit
    // itself made visible.
    GuessColours(lastColoured, usage, overlay);
  }

  bool visible = false;
  // A colour counts only if it is both opaque to some degree and used by a run.
  for (int i = 0; i < 4; ++i)
    visible = visible || overlay->alpha[i] * usage[i] > 0;
  if (overlay->hasAlpha && visible)
    return overlay;

  if (!overlay->hasAlpha)
    CLog::Log(LOGINFO, "%s - ignoring blank alpha palette, using default",
              "CDVDDemuxSPU::ParseRLE");
  else
    CLog::Log(LOGINFO, "%s - no  matching color and alpha found, resetting alpha",
              "CDVDDemuxSPU::ParseRLE");
  // Colour 0 becomes transparent and the other three opaque.
  overlay->alpha[0] = 0;
  overlay->alpha[1] = 15;
  overlay->alpha[2] = 15;
  overlay->alpha[3] = 15;
  return overlay;
}

void CDVDDemuxSPU::GuessColours(int lastColoured, const int usage[4], CDVDOverlaySpu* overlay)
{
  static constexpr int White[3] = {255, 128, 128};
  static constexpr int Black[3] = {0, 128, 128};
  static constexpr int Grey[3] = {128, 128, 128};
  auto set = [overlay](int index, const int(&colour)[3]) {
    std::copy(colour, colour + 3, overlay->color[index]);
  };

  int visible = 0;
  int only = -1;
  for (int i = 0; i < 4; ++i)
    if (overlay->alpha[i] > 0)
    {
      ++visible;
      only = i;
    }
  if (visible == 0)
    return;
  // With a single visible colour there is nothing to set it against, so it becomes white and the
  // rest stay as they are.
  if (visible == 1)
  {
    set(only, White);
    return;
  }
  if (lastColoured < 0)
    return;

  // The last visible colour drawn becomes black; of the first two others in use, the more frequent
  // becomes white and the other grey. With counts of 0, 500, 300 and 200 and colour 3 drawn last,
  // 3 is black, 1 white and 2 grey. On a tie the lower index gets white.
  int counts[4] = {usage[0], usage[1], usage[2], usage[3]};
  set(lastColoured, Black);
  counts[lastColoured] = 0;

  int first = 0;
  while (first < 4 && counts[first] == 0)
    ++first;
  if (first == 4)
    return;
  int second = first + 1;
  while (second < 4 && counts[second] == 0)
    ++second;
  if (second == 4)
  {
    set(first, White);
    return;
  }
  const bool firstWins = counts[first] >= counts[second];
  set(firstWins ? first : second, White);
  set(firstWins ? second : first, Grey);
}
