/*
 * Buffers one block header and decodes its little-endian fields. Read appends bytes from the
 * source, through the cipher when one is set, and raises m_logical; the getters then move m_pos
 * through that buffer, and HeaderCrc covers the same bytes. Read only appends, so Reset has to
 * come before the next header.
 */
#include "filesystem/protocols/lib/HeaderReader.h"

#include "filesystem/protocols/lib/CipherState.h"
#include "filesystem/protocols/lib/File.h"
#include "filesystem/protocols/lib/RarCrc.h"

#include <algorithm>
#include <cstring>

namespace RarPort
{

void HeaderReader::Reset()
{
  m_data.clear();
  m_logical = 0;
  m_pos = 0;
}

int HeaderReader::Read(int count)
{
  if (m_cipher != nullptr)
  {
    if (count <= 0)
      return 0;
    const size_t want = m_logical + static_cast<size_t>(count);
    if (m_data.size() < want)
    {
      const int64_t left = m_source.Length() - m_source.Position();
      // The shortfall is rounded up to 16: Read(7) on an empty buffer loads 16 bytes, and a
      // Read(9) after it needs no file access.
      int64_t units = static_cast<int64_t>((want - m_data.size() + 15) & ~size_t{15});
      units = std::min(units, std::max<int64_t>(left, 0) & ~int64_t{15});
      if (units > 0)
      {
        const size_t valid = m_data.size();
        m_data.resize(valid + static_cast<size_t>(units));
        const int got = std::max(
            0, m_source.ReadBytes(m_data.data() + valid, static_cast<int>(units)));
        // After a short read, the incomplete last unit is dropped undecrypted.
        const size_t whole = static_cast<size_t>(got) & ~size_t{15};
        m_cipher->DecryptAes(m_data.data() + valid, whole);
        m_data.resize(valid + whole);
      }
    }
    const size_t before = m_logical;
    m_logical = std::min(want, m_data.size());
    return static_cast<int>(m_logical - before);
  }
  // Never more room than the file still holds.
  const int64_t left = m_source.Length() - m_source.Position();
  if (left < count)
    count = static_cast<int>(std::max<int64_t>(left, 0));
  if (count <= 0)
    return 0;
  const size_t valid = m_data.size();
  m_data.resize(valid + static_cast<size_t>(count));
  const int got = std::max(0, m_source.ReadBytes(m_data.data() + valid, count));
  m_data.resize(valid + static_cast<size_t>(got));
  m_logical = m_data.size();
  return got;
}

uint8_t HeaderReader::Get8()
{
  // m_pos advances even past the end, so Position can exceed DataSize; SetPosition back brings the
  // real bytes into reach again.
  return m_pos < m_logical ? m_data[m_pos++] : (m_pos++, 0);
}

uint16_t HeaderReader::Get16()
{
  const uint16_t low = Get8();
  return static_cast<uint16_t>(low | (Get8() << 8));
}

uint32_t HeaderReader::Get32()
{
  const uint32_t low = Get16();
  return low | (static_cast<uint32_t>(Get16()) << 16);
}

size_t HeaderReader::GetBytes(void* data, size_t size)
{
  const size_t available = m_pos < m_logical ? std::min(size, m_logical - m_pos) : 0;
  if (available > 0)
    std::memcpy(data, m_data.data() + m_pos, available);
  if (available < size)
    std::memset(static_cast<uint8_t*>(data) + available, 0, size - available);
  m_pos += size;
  return available;
}

uint32_t HeaderReader::HeaderCrc(bool processedOnly) const
{
  // With nothing past offset 2, the answer is the untouched start value of the register.
  if (m_logical < 3)
    return 0xFFFFFFFF;
  const size_t end = processedOnly ? std::min(m_pos, m_logical) : m_logical;
  if (end <= 2)
    return 0xFFFFFFFF;
  return RarCrc32(0xFFFFFFFF, m_data.data() + 2, end - 2);
}

} // namespace RarPort
