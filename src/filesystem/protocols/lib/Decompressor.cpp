/*
 * Decodes a member's packed stream into a circular window and hands the result to the data path.
 * DoUnpack picks a decoder by format version. The version 29 loop refills its input through
 * ReadInput, turns Huffman or PPM codes into literals and matches, and calls FlushWindow before
 * new output can run into bytes not yet written. FlushWindow applies pending filters on the way
 * out. Init has to allocate the window first, or DoUnpack does nothing. A solid member goes on
 * with the window, tables and distances of the one before, so members must be decoded in order.
 */
#include "filesystem/protocols/lib/Decompressor.h"

#include "core/Log.h"
#include "filesystem/protocols/lib/ArchiveDataIO.h"
#include "filesystem/protocols/lib/DecompressorTables.h"
#include "filesystem/protocols/lib/ErrorState.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace RarPort
{

using namespace tables;

namespace
{

constexpr int INPUT_SIZE = 0x8000;
// PeekBits16 looks up to two bytes past the data, and a damaged stream may
// run a few symbols past it before the next refill test.
constexpr int INPUT_SLACK = 128;
constexpr uint32_t MATCH_SLACK = 260;

} // namespace

Decompressor::Decompressor(ArchiveDataIO& io) : m_io(io)
{
  // With nothrow a failed allocation leaves a null pointer, which Init reports as a memory error.
  m_in.reset(new (std::nothrow) uint8_t[INPUT_SIZE + INPUT_SLACK]());
}

Decompressor::~Decompressor() = default;

void Decompressor::FreeWindow::operator()(uint8_t* window) const
{
  // The window comes from calloc, so it has to go back through free, not delete.
  std::free(window);
}

bool Decompressor::Init()
{
  // Always the full window, also for a data path in memory-sink mode:
  // every position is masked to this allocation.
  if (!m_window)
  {
    // calloc returns zeroed memory, so the window counts as clean and ResetState need not clear it
    // again.
    m_window.reset(static_cast<uint8_t*>(std::calloc(WINDOW_SIZE, 1)));
    m_windowDirty = false;
  }
  if (!m_window || !m_in)
  {
    ErrorState::Current().Record(RAR_MEMORY_ERROR);
    return false;
  }
  ResetState(false);
  return true;
}

// A solid member keeps the window, code tables, old distances and pending filters. Input position,
// error flag and written size start afresh for each member.
void Decompressor::ResetState(bool solid)
{
  if (!solid)
  {
    m_tablesRead = false;
    std::memset(m_oldDistances, 0, sizeof(m_oldDistances));
    m_lastDistance = m_lastLength = 0;
    // Damaged data can point a match at positions not yet written. Clearing makes those read as
    // zeros, not as bytes of an earlier member. An unused window skips the cost.
    if (m_windowDirty)
      std::memset(m_window.get(), 0, WINDOW_SIZE);
    m_windowDirty = false;
    std::memset(m_previousLengths, 0, sizeof(m_previousLengths));
    m_unpackPos = m_flushedPos = 0;
    m_ppmEscape = 2;
    m_blockType = BLOCK_LZ;
    DropFilters();
    m_oldDistancePtr = 0;
    m_currentChannel = 0;
    m_channelDelta = 0;
    m_channels = 1;
    std::memset(m_audioState, 0, sizeof(m_audioState));
    std::memset(m_previousLengths20, 0, sizeof(m_previousLengths20));
  }
  m_inPos = m_inBit = 0;
  m_ppmError = false;
  m_writtenSize = 0;
  m_readTop = m_readBorder = 0;
}

// Moves unread bytes to the front when worthwhile and tops up the buffer. Getting no bytes is not
// a failure, so the last symbols can still be decoded. It fails on a read error, or once the
// position has passed the end of the data.
bool Decompressor::ReadInput()
{
  const int unread = m_readTop - m_inPos;
  if (unread < 0)
    return false;
  // Moving only from the second half on spares a copy at each refill.
  if (m_inPos > INPUT_SIZE / 2)
  {
    if (unread > 0)
      std::memmove(m_in.get(), m_in.get() + m_inPos, static_cast<size_t>(unread));
    m_inPos = 0;
    m_readTop = unread;
  }
  // Whole 16-byte units keep block-cipher decryption aligned.
  const int wanted = (INPUT_SIZE - m_readTop) & ~0xF;
  // With 100 bytes held, the 32668 free ones become a request for 32656.
  const int got = wanted > 0 ? m_io.ReadPacked(m_in.get() + m_readTop, wanted) : 0;
  if (got > 0)
    m_readTop += got;
  // Reads past the data see zeros, not bytes of an earlier refill.
  std::memset(m_in.get() + m_readTop, 0, INPUT_SLACK);
  // The decode loop refills once it is within 30 bytes of the end, so a symbol with its extra bits
  // does not run dry halfway.
  m_readBorder = m_readTop - 30;
  return got != -1;
}

// Builds canonical code tables. decodeLen[n] is the limit, aligned to 16 bits, below which a code
// has at most n bits; decodePos[n] is where symbols of length n start in decodeSymbols. Lengths
// {1, 2, 2} give decodeLen[1] = 0x8000, decodeLen[2] = 0xFFFF (capped from 0x10000), decodePos[1]
// = 0 and decodePos[2] = 1.
void Decompressor::BuildHuffmanTable(const uint8_t* lengths, HuffmanTable& table, int count)
{
  uint32_t lengthCount[16] = {};
  for (int i = 0; i < count; ++i)
    ++lengthCount[lengths[i] & 0x0F];
  // Length 0 marks an unused symbol, which must not take up code space.
  lengthCount[0] = 0;

  table.decodeLen[0] = 0;
  table.decodePos[0] = 0;
  uint32_t upper = 0;
  for (int length = 1; length < 16; ++length)
  {
    upper = 2 * (upper + lengthCount[length]);
    table.decodeLen[length] = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(upper) << (15 - length), 0xFFFF));
    table.decodePos[length] = table.decodePos[length - 1] + lengthCount[length - 1];
  }

  uint32_t next[16];
  std::memcpy(next, table.decodePos, sizeof(next));
  std::memset(table.decodeSymbols, 0, sizeof(table.decodeSymbols));
  for (int symbol = 0; symbol < count; ++symbol)
  {
    const int length = lengths[symbol] & 0x0F;
    if (length != 0 && next[length] < static_cast<uint32_t>(count))
      table.decodeSymbols[next[length]++] = static_cast<uint32_t>(symbol);
  }
  table.maxSymbols = static_cast<uint32_t>(count);

  // The quick table gives what the limit search gives for codes that short.
  constexpr int quick = HuffmanTable::QUICK_BITS;
  // Tries each possible prefix of QUICK_BITS bits. A quickLen of 0 tells DecodeSymbol that the
  // code is longer and has to be searched for.
  for (uint32_t code = 0; code < (1u << quick); ++code)
  {
    const uint32_t bits = code << (16 - quick);
    int length = 1;
    while (length < 15 && bits >= table.decodeLen[length])
      ++length;
    if (length > quick)
    {
      table.quickLen[code] = 0;
      table.quickSymbol[code] = 0;
      continue;
    }
    // With the lengths {1, 2, 2}, bits 0xC000 have length 2, and the index is 1 + ((0xC000 -
    // 0x8000) >> 14) = 2, the third symbol.
    const uint32_t index = table.decodePos[length] +
                           ((bits - table.decodeLen[length - 1]) >> (16 - length));
    table.quickLen[code] = static_cast<uint8_t>(length);
    table.quickSymbol[code] = static_cast<uint16_t>(
        index < table.maxSymbols ? table.decodeSymbols[index] : 0);
  }
}

uint32_t Decompressor::DecodeSymbol(const HuffmanTable& table)
{
  // Codes have at most 15 bits, so the lowest bit is dropped. That also keeps the value below the
  // 0xFFFF cap in decodeLen.
  const uint32_t bits = PeekBits16() & 0xFFFE;
  const uint32_t code = bits >> (16 - HuffmanTable::QUICK_BITS);
  if (table.quickLen[code] != 0)
  {
    SkipBits(table.quickLen[code]);
    return table.quickSymbol[code];
  }
  // The smallest length whose limit lies above the bits.
  int low = HuffmanTable::QUICK_BITS + 1;
  int high = 15;
  while (low < high)
  {
    const int middle = (low + high) / 2;
    if (bits < table.decodeLen[middle])
      high = middle;
    else
      low = middle + 1;
  }
  const int length = low;
  SkipBits(length);
  const uint32_t index = table.decodePos[length] +
                         ((bits - table.decodeLen[length - 1]) >> (16 - length));
  // Damaged tables can yield an index past the end; symbol 0 stands in for it.
  return index < table.maxSymbols ? table.decodeSymbols[index] : 0;
}

void Decompressor::CopyMatch(uint32_t length, uint32_t distance)
{
  uint8_t* window = m_window.get();
  uint32_t dest = m_unpackPos & WINDOW_MASK;
  uint32_t source = (dest - distance) & WINDOW_MASK;
  // Distances near or beyond the window's size wrap, and may put the source
  // just ahead of the destination: memmove copies that as a forward loop.
  const uint32_t apart = (dest - source) & WINDOW_MASK;
  // Here neither range can reach the window's end, so the copy needs no masking. Longer matches,
  // such as PPM ones of up to 287 bytes, take the slow loop.
  if (source < WINDOW_SIZE - MATCH_SLACK && dest < WINDOW_SIZE - MATCH_SLACK &&
      length <= MATCH_SLACK)
  {
    if (apart >= length)
    {
      std::memmove(window + dest, window + source, length);
    }
    else
    {
      // The ranges overlap, and the copy has to reread bytes it has just written: distance 2 and
      // length 5 after "ab" add "ababa".
      for (uint32_t i = 0; i < length; ++i)
        window[dest + i] = window[source + i];
    }
    // Needs no mask: dest is below WINDOW_SIZE - 260 and length is at most 260.
    m_unpackPos = dest + length;
    return;
  }
  for (uint32_t i = 0; i < length; ++i)
  {
    window[dest] = window[source];
    dest = (dest + 1) & WINDOW_MASK;
    source = (source + 1) & WINDOW_MASK;
  }
  m_unpackPos = dest;
}

// Passes on no more than destSize bytes but counts them all. With destSize 100, 90 written and 30
// offered, 10 go out and m_writtenSize becomes 120, which tells the decode loop that the member is
// complete.
void Decompressor::WriteClipped(const uint8_t* data, uint32_t size)
{
  if (m_writtenSize < destSize)
  {
    const int64_t write = std::min<int64_t>(size, destSize - m_writtenSize);
    m_io.WriteUnpacked(data, static_cast<int>(write));
  }
  m_writtenSize += size;
}

void Decompressor::WriteWindowArea(uint32_t from, uint32_t to)
{
  // The area wraps and goes out in two pieces. Equal bounds mean an empty area, not a full window.
  if (to < from)
  {
    WriteClipped(m_window.get() + from, WINDOW_SIZE - from);
    WriteClipped(m_window.get(), to);
    return;
  }
  WriteClipped(m_window.get() + from, to - from);
}

// Writes what was decoded since the last flush. Plain stretches go out directly, while a filter's
// block is copied to the machine's memory and its output written instead. The window keeps the
// unfiltered bytes, which later matches refer to.
void Decompressor::FlushWindow()
{
  m_unpackPos &= WINDOW_MASK;
  uint32_t start = m_flushedPos;
  uint32_t size = (m_unpackPos - start) & WINDOW_MASK;
  for (size_t i = 0; i < m_pending.size(); ++i)
  {
    FilterRecord* record = m_pending[i].get();
    if (record == nullptr)
      continue;
    // The block belongs to a later pass through the window. Clearing the flag makes the record due
    // at the next flush.
    if (record->nextWindow)
    {
      record->nextWindow = false;
      continue;
    }
    const uint32_t blockStart = record->blockStart;
    const uint32_t blockLength = record->blockLength;
    if (((blockStart - start) & WINDOW_MASK) >= size)
      continue;
    if (start != blockStart)
    {
      WriteWindowArea(start, blockStart);
      start = blockStart;
      size = (m_unpackPos - start) & WINDOW_MASK;
    }
    if (blockLength > size)
    {
      // Not all there yet: the rest waits for the next flush.
      for (size_t j = i; j < m_pending.size(); ++j)
        if (m_pending[j])
          m_pending[j]->nextWindow = false;
      // Stays at the block's start, so the next flush can see the block whole.
      m_flushedPos = start;
      return;
    }
    const uint32_t blockEnd = (blockStart + blockLength) & WINDOW_MASK;
    uint8_t* memory = m_machine.Memory();
    const uint32_t copy = std::min<uint32_t>(blockLength, FilterMachine::MEMORY_SIZE);
    // A block may wrap around the window's end and is then gathered in two copies.
    const uint32_t first = std::min<uint32_t>(copy, WINDOW_SIZE - blockStart);
    std::memcpy(memory, m_window.get() + blockStart, first);
    if (first < copy)
      std::memcpy(memory + first, m_window.get(), copy - first);
    RunFilter(*record);
    const uint8_t* output = m_machine.Output();
    uint32_t outputSize = m_machine.OutputSize();
    m_pending[i].reset();
    // Filters can be chained on one block: a record with the same start, whose length equals the
    // last output size, runs on that output and not on the window.
    while (i + 1 < m_pending.size())
    {
      FilterRecord* next = m_pending[i + 1].get();
      if (next == nullptr || next->blockStart != blockStart || next->blockLength != outputSize ||
          next->nextWindow)
        break;
      std::memmove(memory, output, outputSize);
      RunFilter(*next);
      output = m_machine.Output();
      outputSize = m_machine.OutputSize();
      m_pending[++i].reset();
    }
    m_io.WriteUnpacked(output, static_cast<int>(outputSize));
    // Output size and block length can differ: this counts bytes produced, while start moves on by
    // window bytes.
    m_writtenSize += outputSize;
    start = blockEnd;
    size = (m_unpackPos - start) & WINDOW_MASK;
  }
  WriteWindowArea(start, m_unpackPos);
  m_flushedPos = m_unpackPos;
}

void Decompressor::FinishStream()
{
  // The streaming reader gets the last buffer and, with it, the verdict.
  if (!m_io.Streaming())
    return;
  // Checked before the last buffer is handed over, so the verdict is ready when the reader gets
  // it.
  m_io.CheckMember();
  m_io.HandOverBuffer();
}

void Decompressor::DoUnpack(int version, bool solid)
{
  if (!m_window || !m_in)
    return;
  if (version == 29)
  {
    DecodeV29(solid);
    return;
  }
  if (version <= 15)
  {
    DecodeV15(solid);
    return;
  }
  if (version == 20 || version == 26)
  {
    DecodeV20(solid);
    return;
  }
  // No decoder takes this version. The stream is still finished, so a streaming reader gets its
  // last buffer.
  FinishStream();
}

// Stop leaves at once without writing the rest, Flush writes what is still in the window, and Done
// means that enough has been written already.
void Decompressor::DecodeV29(bool solid)
{
  const End end = DecodeV29Blocks(solid);
  if (end == End::Stop)
    return;
  if (end == End::Flush)
    FlushWindow();
  FinishStream();
}

Decompressor::End Decompressor::DecodeV29Blocks(bool solid)
{
  ResetState(solid);
  // Set before the first byte is decoded, so a member cut short still gets the window cleared for
  // the next non-solid one.
  m_windowDirty = true;
  if (!ReadInput())
    return End::Flush;
  // Tables left by the previous solid member stay in use unless its end block called for new ones.
  if (!m_tablesRead && !ReadTables29())
    return End::Flush;

  uint8_t* window = m_window.get();
  while (!m_io.stopRequested)
  {
    m_unpackPos &= WINDOW_MASK;
    if (m_inPos > m_readBorder && !ReadInput())
      break;
    // Fewer than 260 bytes remain before the write position reaches unwritten data: m_flushedPos
    // 1000 and m_unpackPos 800 leave 200, so flush. Equal positions mean that nothing is waiting.
    if (((m_flushedPos - m_unpackPos) & WINDOW_MASK) < MATCH_SLACK && m_flushedPos != m_unpackPos)
    {
      FlushWindow();
      if (m_writtenSize > destSize)
        return End::Done;
      if (m_io.stopRequested)
        break;
    }
    if (m_blockType == BLOCK_PPM)
    {
      bool leave = false;
      if (!DecodePpm(leave) || leave)
        break;
      continue;
    }

    // Symbols below 256 are literals, 256 ends a block, 257 brings a filter, 258 repeats the last
    // match, 259 to 262 reuse an old distance, 263 to 270 are two-byte matches, and from 271 on a
    // new length and distance follow.
    const uint32_t symbol = DecodeSymbol(m_mainTable);
    if (symbol < 256)
    {
      window[m_unpackPos++] = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol >= 271)
    {
      const uint32_t k = symbol - 271;
      uint32_t length = LENGTH_BASE[k] + 3u;
      if (LENGTH_BITS[k] != 0)
        length += GetBits(LENGTH_BITS[k]);
      const uint32_t slot = DecodeSymbol(m_distTable);
      uint32_t distance = distanceSlots.base[slot] + 1;
      const int bits = distanceSlots.bits[slot];
      if (bits > 0)
      {
        // For these slots the low four bits of the distance have a Huffman table of their own, and
        // the bits above are read raw. With 6 extra bits, 2 are raw and shifted up by 4.
        if (slot > 9)
        {
          if (bits > 4)
            distance += GetBits(bits - 4) << 4;
          if (m_lowDistanceRepeat > 0)
          {
            --m_lowDistanceRepeat;
            distance += m_prevLowDistance;
          }
          else
          {
            const uint32_t low = DecodeSymbol(m_lowDistTable);
            // Value 16 reuses the previous low bits for this distance and the next 15.
            if (low == 16)
            {
              m_lowDistanceRepeat = 15;
              distance += m_prevLowDistance;
            }
            else
            {
              distance += low;
              m_prevLowDistance = low;
            }
          }
        }
        else
        {
          distance += GetBits(bits);
        }
      }
      // Far matches are longer than coded: a length of 3 becomes 4 from distance 0x2000 on and 5
      // from 0x40000 on.
      if (distance >= 0x2000)
      {
        ++length;
        if (distance >= 0x40000)
          ++length;
      }
      m_oldDistances[3] = m_oldDistances[2];
      m_oldDistances[2] = m_oldDistances[1];
      m_oldDistances[1] = m_oldDistances[0];
      m_oldDistances[0] = distance;
      m_lastDistance = distance;
      m_lastLength = length;
      CopyMatch(length, distance);
      continue;
    }
    if (symbol == 256)
    {
      if (!ReadBlockEnd())
        break;
      continue;
    }
    if (symbol == 257)
    {
      if (!ReadFilterRecord())
        break;
      continue;
    }
    if (symbol == 258)
    {
      // A zero length means there has been no match to repeat yet.
      if (m_lastLength != 0)
        CopyMatch(m_lastLength, m_lastDistance);
      continue;
    }
    if (symbol < 263)
    {
      const uint32_t i = symbol - 259;
      const uint32_t distance = m_oldDistances[i];
      // Moves the chosen distance to the front: picking index 2 of {a, b, c, d} leaves {c, a, b,
      // d}.
      for (uint32_t k = i; k > 0; --k)
        m_oldDistances[k] = m_oldDistances[k - 1];
      m_oldDistances[0] = distance;
      const uint32_t k = DecodeSymbol(m_repTable);
      uint32_t length = LENGTH_BASE[k] + 2u;
      if (LENGTH_BITS[k] != 0)
        length += GetBits(LENGTH_BITS[k]);
      m_lastDistance = distance;
      m_lastLength = length;
      CopyMatch(length, distance);
      continue;
    }
    const uint32_t j = symbol - 263;
    const uint32_t distance = SHORT_BASE[j] + 1u + GetBits(SHORT_BITS[j]);
    m_oldDistances[3] = m_oldDistances[2];
    m_oldDistances[2] = m_oldDistances[1];
    m_oldDistances[1] = m_oldDistances[0];
    m_oldDistances[0] = distance;
    m_lastDistance = distance;
    m_lastLength = 2;
    CopyMatch(2, distance);
  }
  return m_io.stopRequested ? End::Stop : End::Flush;
}

bool Decompressor::ReadTables29()
{
  if (m_inPos > m_readTop - 25 && !ReadInput())
    return false;
  // Tables start on a byte boundary: at bit 3 this skips 5 bits, at bit 0 none.
  SkipBits((8 - m_inBit) & 7);
  const uint32_t bits = PeekBits16();
  if ((bits & 0x8000) != 0)
  {
    m_blockType = BLOCK_PPM;
    return m_ppm.ReadBlockHeader(*this, m_ppmEscape, PpmMemoryCap());
  }
  m_blockType = BLOCK_LZ;
  m_prevLowDistance = 0;
  m_lowDistanceRepeat = 0;
  // Code lengths are stored as differences from the previous tables. With this bit clear they
  // count from zero.
  if ((bits & 0x4000) == 0)
    std::memset(m_previousLengths, 0, sizeof(m_previousLengths));
  SkipBits(2);

  uint8_t bitLengths[20];
  for (int i = 0; i < 20;)
  {
    const uint32_t length = GetBits(4);
    if (length != 15)
    {
      bitLengths[i++] = static_cast<uint8_t>(length);
      continue;
    }
    // 15 is an escape: a following 0 means a real length of 15, and any other n means n + 2 zeros,
    // so 15, 3 stands for five.
    const uint32_t zeros = GetBits(4);
    if (zeros == 0)
    {
      bitLengths[i++] = 15;
      continue;
    }
    for (uint32_t n = zeros + 2; n > 0 && i < 20; --n)
      bitLengths[i++] = 0;
  }
  BuildHuffmanTable(bitLengths, m_bitLengthTable, 20);

  // Holds the lengths of four tables in a row: 299 + 60 + 17 + 28 = 404.
  uint8_t lengths[404];
  for (int i = 0; i < 404;)
  {
    if (m_inPos > m_readTop - 5 && !ReadInput())
      return false;
    const uint32_t code = DecodeSymbol(m_bitLengthTable);
    if (code < 16)
    {
      // The sum wraps at 16: a previous length of 14 and code 3 give 1.
      lengths[i] = static_cast<uint8_t>((code + m_previousLengths[i]) & 0x0F);
      ++i;
    }
    else if (code < 18)
    {
      // Code 16 repeats the last length 3 to 10 times, code 17 repeats it 11 to 138 times. Codes
      // 18 and 19 do the same with zeros.
      uint32_t count = code == 16 ? GetBits(3) + 3 : GetBits(7) + 11;
      // A run at the very start has nothing to repeat: zeros.
      const uint8_t previous = i > 0 ? lengths[i - 1] : 0;
      for (; count > 0 && i < 404; --count)
        lengths[i++] = previous;
    }
    else
    {
      uint32_t count = code == 18 ? GetBits(3) + 3 : GetBits(7) + 11;
      for (; count > 0 && i < 404; --count)
        lengths[i++] = 0;
    }
  }
  m_tablesRead = true;
  // The lengths came partly from the zeros behind the data, so no tables are built from them.
  if (m_inPos > m_readTop)
    return false;
  BuildHuffmanTable(lengths, m_mainTable, 299);
  BuildHuffmanTable(lengths + 299, m_distTable, 60);
  BuildHuffmanTable(lengths + 359, m_lowDistTable, 17);
  BuildHuffmanTable(lengths + 376, m_repTable, 28);
  std::memcpy(m_previousLengths, lengths, sizeof(m_previousLengths));
  return true;
}

size_t Decompressor::PpmMemoryCap() const
{
  if (!memberEndsStream || destSize < 0)
    return 0;
  // Each byte decoded takes at most one byte of the model's text area (an
  // eighth of the heap) and well below this many bytes of its units, so a
  // heap of this size never runs out where a larger one would not.
  constexpr int64_t PER_BYTE = 12 << 10;
  constexpr int64_t BASE = 2 << 20;
  constexpr int64_t LARGEST = int64_t{256} << 20;
  // Returns a bound for small members only: 1000 bytes give 2097152 + 12288000 = 14385152, while
  // 21674 bytes or more give 0. Dividing the limit avoids overflow when destSize is huge.
  if (destSize >= (LARGEST - BASE) / PER_BYTE)
    return 0;
  return static_cast<size_t>(BASE + destSize * PER_BYTE);
}

// Decodes one literal or one escape sequence per call. False means that decoding cannot go on,
// while leave reports the end of the data; the caller stops on either.
bool Decompressor::DecodePpm(bool& leave)
{
  uint8_t* window = m_window.get();
  const int c = m_ppm.DecodeByte();
  if (c == -1)
  {
    m_ppmError = true;
    return false;
  }
  if (c != m_ppmEscape)
  {
    window[m_unpackPos++] = static_cast<uint8_t>(c);
    return true;
  }
  const int next = m_ppm.DecodeByte();
  switch (next)
  {
    case 0:
      // The new block may be PPM again or switch to Huffman codes, as ReadTables29 sets
      // m_blockType.
      return ReadTables29();
    case 2:
    case -1:
      leave = true;
      return true;
    case 3:
      return ReadFilterRecordPpm();
    case 4:
    {
      uint32_t distance = 0;
      for (int i = 0; i < 3; ++i)
      {
        const int byte = m_ppm.DecodeByte();
        if (byte == -1)
          return false;
        // The distance comes high byte first: bytes 0, 1, 0 and a length byte of 5 copy 37 bytes
        // from 258 back.
        distance = (distance << 8) | static_cast<uint32_t>(byte);
      }
      const int length = m_ppm.DecodeByte();
      if (length == -1)
        return false;
      CopyMatch(static_cast<uint32_t>(length) + 32, distance + 2);
      return true;
    }
    case 5:
    {
      const int length = m_ppm.DecodeByte();
      if (length == -1)
        return false;
      // Distance 1 repeats the last byte written, 4 to 259 times.
      CopyMatch(static_cast<uint32_t>(length) + 4, 1);
      return true;
    }
    default:
      // After any other value the escape byte itself is the literal, and the second value is
      // dropped.
      window[m_unpackPos++] = static_cast<uint8_t>(c);
      return true;
  }
}

// A leading 1 bit means new tables within the same member. 01 ends the member and has the next one
// read new tables; 00 ends it and keeps the current ones. False ends the decode loop.
bool Decompressor::ReadBlockEnd()
{
  const uint32_t bits = PeekBits16();
  bool newFile = false;
  bool newTables = false;
  if ((bits & 0x8000) != 0)
  {
    newTables = true;
    SkipBits(1);
  }
  else
  {
    newFile = true;
    newTables = (bits & 0x4000) != 0;
    SkipBits(2);
  }
  // Lasts beyond this member: DecodeV29Blocks looks at it when a solid member follows.
  m_tablesRead = !newTables;
  if (newFile)
    return false;
  return newTables ? ReadTables29() : true;
}

} // namespace RarPort
