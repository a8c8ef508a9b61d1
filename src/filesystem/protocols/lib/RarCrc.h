#pragma once

#include <cstddef>
#include <cstdint>

namespace RarPort
{

// The CRC-32 of ZIP and PNG (reflected polynomial 0xEDB88320) as a running
// register: start with 0xFFFFFFFF, invert the final value yourself.
// libdeflate computes it; any thread may call.
uint32_t RarCrc32(uint32_t crc, const void* data, size_t size);

// The 16-bit header checksum: the low half of the inverted CRC-32.
uint16_t HeaderChecksum(const void* data, size_t size);

} // namespace RarPort
