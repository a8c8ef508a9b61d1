#pragma once

#include <array>
#include <cstdint>
#include <ostream>

using UniqueIdBytes = std::array<uint8_t, 16>;

// Sixteen random bytes in RFC 4122 byte order (version 4, random form).
// All zero if the generator wrote nothing, never left-over memory.
UniqueIdBytes NewUniqueIdBytes();

// Writes 8-4-4-4-12 lowercase hexadecimal digits. Leaves the stream in
// hexadecimal mode with fill "0".
std::ostream& WriteUniqueId(std::ostream& out, const UniqueIdBytes& bytes);
