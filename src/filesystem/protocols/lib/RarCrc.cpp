#include "filesystem/protocols/lib/RarCrc.h"

#include <libdeflate.h>

#include <algorithm>

namespace RarPort
{

uint32_t RarCrc32(uint32_t crc, const void* data, size_t size)
{
  // libdeflate's CRC is the same one, inverted on the way in and out.
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t value = ~crc;
  while (size > 0)
  {
    const size_t piece = std::min<size_t>(size, 1u << 30);
    value = libdeflate_crc32(value, p, piece);
    p += piece;
    size -= piece;
  }
  return ~static_cast<uint32_t>(value);
}

uint16_t HeaderChecksum(const void* data, size_t size)
{
  return static_cast<uint16_t>(~RarCrc32(0xFFFFFFFFu, data, size) & 0xFFFF);
}

} // namespace RarPort
