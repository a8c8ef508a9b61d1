// The 2.0 format: Huffman-coded LZ with transmitted tables and a
// multimedia mode that predicts audio bytes per channel.

#include "filesystem/protocols/lib/ArchiveDataIO.h"
#include "filesystem/protocols/lib/Decompressor.h"
#include "filesystem/protocols/lib/DecompressorTables.h"

#include <cstdlib>
#include <cstring>

namespace RarPort
{

using namespace tables;

namespace
{

// Decodes a 2.0 stream symbol by symbol, either as LZ from the main, distance and repeat tables or
// as audio with one table per channel. A marker symbol in either mode leads to ReadTables20, which
// may switch the mode and codes the new lengths relative to the previous ones. Matches go through
// CopyMatch20, which records their distances for later reuse, while audio bytes go through
// DecodeAudio20, which adapts its prediction as it runs. Tables, distances and audio state must
// survive between solid members, because a solid member does not begin by reading tables.
constexpr uint32_t FLUSH_SLACK = 270;
constexpr int MAIN20 = 298;
constexpr int DIST20 = 48;
constexpr int REP20 = 28;
constexpr int BITLENGTH20 = 19;
constexpr int AUDIO20 = 257;

} // namespace

void Decompressor::CopyMatch20(uint32_t length, uint32_t distance)
{
  // Repeated matches are recorded too, so the ring may hold the same distance several times.
  m_oldDistances[m_oldDistancePtr++ & 3] = distance;
  m_lastDistance = distance;
  m_lastLength = length;
  destSize -= length;
  uint8_t* window = m_window.get();
  uint32_t dest = m_unpackPos & WINDOW_MASK;
  uint32_t source = (dest - distance) & WINDOW_MASK;
  for (uint32_t i = 0; i < length; ++i)
  {
    window[dest] = window[source];
    dest = (dest + 1) & WINDOW_MASK;
    source = (source + 1) & WINDOW_MASK;
  }
  m_unpackPos = dest;
}

bool Decompressor::ReadTables20()
{
  if (m_inPos > m_readTop - 25 && !ReadInput())
    return false;
  const uint32_t bits = PeekBits16();
  m_audioBlock = (bits & 0x8000) != 0;
  // The second bit set means the lengths below are changes to the previous tables; clear means
  // they start from zero.
  if ((bits & 0x4000) == 0)
    std::memset(m_previousLengths20, 0, sizeof(m_previousLengths20));
  SkipBits(2);
  int size = MAIN20 + DIST20 + REP20;
  if (m_audioBlock)
  {
    m_channels = static_cast<int>((bits >> 12) & 3) + 1;
    // The channel in turn carries over to the new block unless that block has fewer channels.
    if (m_currentChannel >= m_channels)
      m_currentChannel = 0;
    SkipBits(2);
    size = AUDIO20 * m_channels;
  }

  uint8_t bitLengths[BITLENGTH20];
  for (uint8_t& length : bitLengths)
    length = static_cast<uint8_t>(GetBits(4));
  BuildHuffmanTable(bitLengths, m_bitLengthTable, BITLENGTH20);

  uint8_t lengths[sizeof(m_previousLengths20)] = {};
  for (int i = 0; i < size;)
  {
    if (m_inPos > m_readTop - 5 && !ReadInput())
      return false;
    const uint32_t code = DecodeSymbol(m_bitLengthTable);
    if (code < 16)
    {
      // A change modulo 16: a previous length of 14 and code 3 give 1.
      lengths[i] = static_cast<uint8_t>((code + m_previousLengths20[i]) & 0x0F);
      ++i;
      continue;
    }
    uint32_t count = 0;
    uint8_t value = 0;
    if (code == 16)
    {
      count = GetBits(2) + 3;
      // Code 16 repeats the preceding length 3 to 6 times, or zero at the very start. Code 17
      // writes 3 to 10 zeros and the last code 11 to 138.
      value = i > 0 ? lengths[i - 1] : 0;
    }
    else if (code == 17)
    {
      count = GetBits(3) + 3;
    }
    else
    {
      count = GetBits(7) + 11;
    }
    // A run that goes past the table is cut off at its end.
    for (; count > 0 && i < size; --count)
      lengths[i++] = value;
  }
  // The input ended inside the lengths, so the decoding tables are left as they were.
  if (m_inPos > m_readTop)
    return true;
  if (m_audioBlock)
  {
    for (int channel = 0; channel < m_channels; ++channel)
      BuildHuffmanTable(lengths + AUDIO20 * channel, m_audioTables[channel], AUDIO20);
  }
  else
  {
    BuildHuffmanTable(lengths, m_mainTable, MAIN20);
    BuildHuffmanTable(lengths + MAIN20, m_distTable, DIST20);
    BuildHuffmanTable(lengths + MAIN20 + DIST20, m_repTable, REP20);
  }
  // Copies the whole array, so entries past this block's size become zero for the next change.
  std::memcpy(m_previousLengths20, lengths, sizeof(m_previousLengths20));
  return true;
}

// Called after the member's last byte. New tables placed there belong to the next solid member,
// which would otherwise go on with the old ones.
void Decompressor::ReadTrailingTables20()
{
  if (m_readTop < m_inPos + 5)
    return;
  if (m_audioBlock)
  {
    if (DecodeSymbol(m_audioTables[m_currentChannel]) == 256)
      ReadTables20();
    return;
  }
  if (DecodeSymbol(m_mainTable) == 269)
    ReadTables20();
}

// Predicts the byte from the channel's last byte and five weighted deltas, then subtracts the
// transmitted error.
uint8_t Decompressor::DecodeAudio20(int delta)
{
  AudioState& v = m_audioState[m_currentChannel];
  ++v.byteCount;
  // The order matters: the older differences shift down first, and d2 needs d1 from before it is
  // replaced.
  v.d4 = v.d3;
  v.d3 = v.d2;
  v.d2 = v.lastDelta - v.d1;
  v.d1 = v.lastDelta;
  // Wrapping 32-bit arithmetic; only bits 3..10 of the sum are kept.
  const uint32_t sum = 8u * static_cast<uint32_t>(v.lastByte) + static_cast<uint32_t>(v.k1 * v.d1) +
                       static_cast<uint32_t>(v.k2 * v.d2) + static_cast<uint32_t>(v.k3 * v.d3) +
                       static_cast<uint32_t>(v.k4 * v.d4) +
                       static_cast<uint32_t>(v.k5 * m_channelDelta);
  const uint32_t predicted = (sum >> 3) & 0xFF;
  const uint32_t value = predicted - static_cast<uint32_t>(delta);
  const int d = static_cast<int8_t>(static_cast<uint8_t>(delta)) * 8;
  // The error as it stands, then with each of the five inputs subtracted and added. The sums show
  // which weight, moved one step, would have predicted better. The error is times 8 because the
  // prediction sum is.
  const int terms[11] = {d,        d - v.d1,           d + v.d1,          d - v.d2,
                         d + v.d2, d - v.d3,           d + v.d3,          d - v.d4,
                         d + v.d4, d - m_channelDelta, d + m_channelDelta};
  for (int i = 0; i < 11; ++i)
    v.dif[i] += static_cast<uint32_t>(std::abs(terms[i]));
  // m_channelDelta is shared, so the next channel is predicted partly from this one's change.
  v.lastDelta = m_channelDelta = static_cast<int8_t>(
      static_cast<uint8_t>(value - static_cast<uint32_t>(v.lastByte)));
  // May be negative, which does no harm: predicted 10 and error 20 store -10, which counts as 246
  // in the next masked sum.
  v.lastByte = static_cast<int>(value);

  // Every 32 bytes the candidate with the smallest total wins and the totals restart. On a tie the
  // lower index wins, so the weights stay put if index 0 shares the minimum.
  if ((v.byteCount & 0x1F) == 0)
  {
    uint32_t minDif = v.dif[0];
    int numMin = 0;
    v.dif[0] = 0;
    for (int i = 1; i < 11; ++i)
    {
      if (v.dif[i] < minDif)
      {
        minDif = v.dif[i];
        numMin = i;
      }
      v.dif[i] = 0;
    }
    int* weights[5] = {&v.k1, &v.k2, &v.k3, &v.k4, &v.k5};
    if (numMin > 0)
    {
      // Candidates 1 and 2 belong to k1, 3 and 4 to k2, and so on; odd ones lower the weight, even
      // ones raise it. Weights stay within -17 to 16.
      int& k = *weights[(numMin - 1) / 2];
      if (numMin % 2 == 1)
        k -= k >= -16;
      else
        k += k < 16;
    }
  }
  return static_cast<uint8_t>(value & 0xFF);
}

void Decompressor::DecodeV20(bool solid)
{
  ResetState(solid);
  m_windowDirty = true;
  m_memberSize = destSize;
  if (!ReadInput() || (!solid && !ReadTables20()))
  {
    FinishStream();
    return;
  }
  // As in DecodeV15, kept one low so that the loop ends after the last byte.
  --destSize;
  uint8_t* window = m_window.get();
  while (destSize >= 0)
  {
    if (m_io.stopRequested)
      return;
    m_unpackPos &= WINDOW_MASK;
    if (m_inPos > m_readTop - 30 && !ReadInput())
      break;
    if (((m_flushedPos - m_unpackPos) & WINDOW_MASK) < FLUSH_SLACK && m_flushedPos != m_unpackPos)
      FlushProduced();
    if (m_audioBlock)
    {
      const uint32_t symbol = DecodeSymbol(m_audioTables[m_currentChannel]);
      if (symbol == 256)
      {
        if (!ReadTables20())
          break;
        continue;
      }
      window[m_unpackPos++] = DecodeAudio20(static_cast<int>(symbol));
      if (++m_currentChannel == m_channels)
        m_currentChannel = 0;
      --destSize;
      continue;
    }
    const uint32_t symbol = DecodeSymbol(m_mainTable);
    if (symbol < 256)
    {
      window[m_unpackPos++] = static_cast<uint8_t>(symbol);
      --destSize;
      continue;
    }
    if (symbol == 256)
    {
      CopyMatch20(m_lastLength, m_lastDistance);
      continue;
    }
    if (symbol < 261)
    {
      // Symbol 257 takes the newest distance and 260 the oldest.
      const uint32_t distance = m_oldDistances[(m_oldDistancePtr - (symbol - 256)) & 3];
      const uint32_t k = DecodeSymbol(m_repTable);
      uint32_t length = LENGTH_BASE[k] + 2u;
      if (LENGTH_BITS[k] != 0)
        length += GetBits(LENGTH_BITS[k]);
      // Far distances lengthen the match, since the coder's shortest matches are not used there;
      // 0x2000 adds 2 in all.
      if (distance >= 0x101)
      {
        ++length;
        if (distance >= 0x2000)
        {
          ++length;
          if (distance >= 0x40000)
            ++length;
        }
      }
      CopyMatch20(length, distance);
      continue;
    }
    if (symbol < 269)
    {
      const uint32_t j = symbol - 261;
      // Length 2 is implied; these eight symbols carry only a near distance.
      CopyMatch20(2, SHORT_BASE[j] + 1u + GetBits(SHORT_BITS[j]));
      continue;
    }
    if (symbol == 269)
    {
      if (!ReadTables20())
        break;
      continue;
    }
    const uint32_t k = symbol - 270;
    uint32_t length = LENGTH_BASE[k] + 3u;
    if (LENGTH_BITS[k] != 0)
      length += GetBits(LENGTH_BITS[k]);
    const uint32_t slot = DecodeSymbol(m_distTable);
    uint32_t distance = distanceSlots.base[slot] + 1;
    if (distanceSlots.bits[slot] != 0)
      distance += GetBits(distanceSlots.bits[slot]);
    // The base here is 3, and the first bonus starts only at 0x2000, unlike for a reused distance.
    if (distance >= 0x2000)
    {
      ++length;
      if (distance >= 0x40000)
        ++length;
    }
    CopyMatch20(length, distance);
  }
  ReadTrailingTables20();
  FlushProduced();
  FinishStream();
}

} // namespace RarPort
