// The filter records of the 2.9 format: read from the LZ or the PPM stream,
// kept until the window holds their block, run by the filter machine.

#include "filesystem/protocols/lib/Decompressor.h"
#include "filesystem/protocols/lib/ErrorState.h"

#include <algorithm>
#include <cstring>

namespace RarPort
{

namespace
{

// Records and programs are bounded by the input they come from, but each
// costs memory; real streams use a handful.
constexpr size_t MAX_FILTERS = 8192;
// A record may announce up to 0xFFFF bytes. They are all taken from the stream, so that decoding
// resumes at the right place, but only this many are parsed.
constexpr size_t MAX_RECORD = 0x8000;

// Stores the value low byte first: 0x12345678 becomes 78 56 34 12. The vector must already reach
// at + 4.
void Put32(std::vector<uint8_t>& data, size_t at, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    data[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// The first three lists run in parallel and share one index. Pending records hold such an index,
// so they have to go as well.
void Decompressor::DropFilters()
{
  m_filters.clear();
  m_filterLengths.clear();
  m_filterExecCounts.clear();
  m_pending.clear();
  m_lastFilter = 0;
}

bool Decompressor::ReadFilterRecord()
{
  const uint32_t first = GetBits(8);
  // The low three bits give lengths 1 to 6 directly. 7 means one more byte plus 7, and 8 means a
  // full 16-bit length: first 0x06 followed by 0x10 gives 23.
  uint32_t length = (first & 7) + 1;
  if (length == 7)
    length = GetBits(8) + 7;
  else if (length == 8)
    length = GetBits(16);
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i)
  {
    // A failed refill is fatal only before the last byte, which may be the end of the input.
    if (m_inPos >= m_readTop - 1 && !ReadInput() && i < length - 1)
      return false;
    bytes[i] = static_cast<uint8_t>(GetBits(8));
  }
  return AddFilter(first, bytes.data(), bytes.size());
}

// Reads the same layout as ReadFilterRecord, but through the PPM model; -1 at any point abandons
// the record.
bool Decompressor::ReadFilterRecordPpm()
{
  const int first = m_ppm.DecodeByte();
  if (first == -1)
    return false;
  uint32_t length = (static_cast<uint32_t>(first) & 7) + 1;
  if (length == 7)
  {
    const int next = m_ppm.DecodeByte();
    if (next == -1)
      return false;
    length = static_cast<uint32_t>(next) + 7;
  }
  else if (length == 8)
  {
    const int high = m_ppm.DecodeByte();
    if (high == -1)
      return false;
    const int low = m_ppm.DecodeByte();
    if (low == -1)
      return false;
    length = static_cast<uint32_t>(high) * 256 + static_cast<uint32_t>(low);
  }
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i)
  {
    const int byte = m_ppm.DecodeByte();
    if (byte == -1)
      return false;
    bytes[i] = static_cast<uint8_t>(byte);
  }
  return AddFilter(static_cast<uint32_t>(first), bytes.data(), bytes.size());
}

bool Decompressor::AddFilter(uint32_t first, const uint8_t* bytes, size_t length)
{
  if (!m_machine.Init())
  {
    ErrorState::Current().Record(RAR_MEMORY_ERROR);
    return false;
  }
  BitInput in(bytes, std::min(length, MAX_RECORD));

  size_t filter = m_lastFilter;
  // Without this bit the record reuses the last filter. Number 0 clears all filters and defines a
  // new first one; other numbers count from 1.
  if ((first & 0x80) != 0)
  {
    const uint32_t number = in.ReadNumber();
    if (number == 0)
    {
      DropFilters();
      filter = 0;
    }
    else
    {
      filter = number - 1;
    }
  }
  // An index equal to the count defines a new filter. With two filters stored, number 3 adds one
  // and number 4 is refused.
  if (filter > m_filters.size() || filter > m_filterLengths.size())
    return false;
  const bool newFilter = filter == m_filters.size();
  if (newFilter && m_filters.size() >= MAX_FILTERS)
    return false;
  m_lastFilter = filter;

  auto record = std::make_unique<FilterRecord>();
  record->filter = filter;
  // The start is an offset from the current write position.
  uint32_t blockStart = in.ReadNumber();
  if ((first & 0x40) != 0)
    blockStart += 258;
  record->blockStart = (blockStart + m_unpackPos) & WINDOW_MASK;
  // Without its own length, a record takes the one its filter last used.
  record->blockLength = (first & 0x20) != 0 ? in.ReadNumber()
                        : newFilter         ? 0
                                            : m_filterLengths[filter];
  // True when the block starts at or beyond the first unwritten byte, counted onwards from the
  // write position round the window. With flushed 0x1000 and write position 0x3FFF00 the gap is
  // 0x1100, so offset 0x2000 lands on 0x1F00, where older bytes still wait to be written.
  record->nextWindow = m_flushedPos != m_unpackPos &&
                       ((m_flushedPos - m_unpackPos) & WINDOW_MASK) <= blockStart;

  uint32_t* registers = record->initRegisters;
  registers[3] = FilterMachine::GLOBAL_ADDRESS;
  registers[4] = record->blockLength;
  if ((first & 0x10) != 0)
  {
    const uint32_t mask = in.GetBits(7);
    for (int i = 0; i < 7; ++i)
      if ((mask & (1u << i)) != 0)
        registers[i] = in.ReadNumber();
  }

  // Held locally until the record has been parsed, so a failure on the way leaves no half-added
  // filter.
  std::unique_ptr<FilterProgram> program;
  if (newFilter)
  {
    const uint32_t size = in.ReadNumber();
    if (size == 0 || size >= 0x10000)
      return false;
    std::vector<uint8_t> code(size);
    for (uint32_t i = 0; i < size; ++i)
      code[i] = static_cast<uint8_t>(in.GetBits(8));
    program = std::make_unique<FilterProgram>();
    FilterMachine::Prepare(code.data(), code.size(), *program);
  }
  // 0 on the first use, one more on each reuse.
  const uint32_t execCount = newFilter ? 0 : m_filterExecCounts[filter] + 1;
  record->execCount = execCount;
  // Set after the mask, so the count replaces any value the stream gave for register 5.
  registers[5] = execCount;

  std::vector<uint8_t>& global = record->globalData;
  // The fixed part starts with the seven registers, followed by the block length at 0x1C and the
  // run count at 0x2C. RunFilter fills in 0x24 and 0x28.
  global.assign(FilterMachine::FIXED_GLOBAL_SIZE, 0);
  for (int i = 0; i < 7; ++i)
    Put32(global, static_cast<size_t>(i) * 4, registers[i]);
  Put32(global, 0x1C, record->blockLength);
  Put32(global, 0x2C, execCount);
  if ((first & 0x08) != 0)
  {
    const uint32_t dataSize = in.ReadNumber();
    if (dataSize >= 0x10000)
      return false;
    // Only the machine's global area is ever copied in.
    const uint32_t kept = std::min<uint32_t>(dataSize, FilterMachine::GLOBAL_SIZE -
                                                           FilterMachine::FIXED_GLOBAL_SIZE);
    global.resize(FilterMachine::FIXED_GLOBAL_SIZE + kept);
    for (uint32_t i = 0; i < dataSize; ++i)
    {
      const auto byte = static_cast<uint8_t>(in.GetBits(8));
      if (i < kept)
        global[FilterMachine::FIXED_GLOBAL_SIZE + i] = byte;
    }
  }

  // The record is whole: only now does it change the filter state.
  if (newFilter)
  {
    m_filters.push_back(std::move(program));
    m_filterLengths.push_back(0);
    m_filterExecCounts.push_back(0);
  }
  m_filterExecCounts[filter] = execCount;
  m_filterLengths[filter] = record->blockLength;
  const std::vector<uint8_t>& staticData = m_filters[filter]->staticData;
  if (!staticData.empty() && staticData.size() < FilterMachine::GLOBAL_SIZE)
    record->staticData = staticData;

  // Drops emptied slots first, keeping the order of the rest, so the limit counts only records
  // still waiting.
  auto live = std::remove_if(m_pending.begin(), m_pending.end(),
                             [](const std::unique_ptr<FilterRecord>& r) { return !r; });
  m_pending.erase(live, m_pending.end());
  if (m_pending.size() >= MAX_FILTERS)
    return false;
  m_pending.push_back(std::move(record));
  return true;
}

void Decompressor::RunFilter(FilterRecord& record)
{
  // The output position is known only when the filter runs, so it is filled in here: the low half
  // in register 6 and at 0x24, the high half at 0x28. A total of 0x100000010 gives 0x10 and 1.
  const uint32_t written = static_cast<uint32_t>(m_writtenSize & 0xFFFFFFFF);
  record.initRegisters[6] = written;
  if (record.globalData.size() >= FilterMachine::FIXED_GLOBAL_SIZE)
  {
    Put32(record.globalData, 0x24, written);
    Put32(record.globalData, 0x28,
          static_cast<uint32_t>(static_cast<uint64_t>(m_writtenSize) >> 32));
  }
  // The index is valid because DropFilters discards pending records together with the filters.
  FilterProgram& program = *m_filters[record.filter];
  m_machine.Execute(program.commands, record.initRegisters, record.globalData, record.staticData);
}

} // namespace RarPort
