#include "filesystem/protocols/lib/RarCrc.h"

#include <array>
#include <cstring>

namespace RarPort
{

namespace
{

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables BuildTables()
{
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i)
  {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t t = 1; t < 8; ++t)
      tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
  return tables;
}

constexpr CrcTables crcTables = BuildTables();

} // namespace

uint32_t RarCrc32(uint32_t crc, const void* data, size_t size)
{
  const auto* p = static_cast<const uint8_t*>(data);
  for (; size > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; --size, ++p)
    crc = crcTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  for (; size >= 8; size -= 8, p += 8)
  {
    uint32_t low = 0;
    uint32_t high = 0;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + 4, 4);
    low ^= crc;
    crc = crcTables[7][low & 0xFF] ^ crcTables[6][(low >> 8) & 0xFF] ^
          crcTables[5][(low >> 16) & 0xFF] ^ crcTables[4][low >> 24] ^ crcTables[3][high & 0xFF] ^
          crcTables[2][(high >> 8) & 0xFF] ^ crcTables[1][(high >> 16) & 0xFF] ^
          crcTables[0][high >> 24];
  }
  for (; size > 0; --size, ++p)
    crc = crcTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint16_t HeaderChecksum(const void* data, size_t size)
{
  return static_cast<uint16_t>(~RarCrc32(0xFFFFFFFFu, data, size) & 0xFFFF);
}

} // namespace RarPort
