#pragma once

// Record signatures and little-endian field readers of the ZIP format, shared
// by the archive index and the member file. Private to the ZIP classes.

#include <cstddef>
#include <cstdint>

namespace ZipFormat
{

constexpr uint32_t LocalHeaderSignature = 0x04034B50;
constexpr uint32_t SpanningSignature = 0x08074B50;
constexpr uint32_t SplitArchiveSignature = 0x30304B50; // "PK00"
constexpr uint32_t CentralHeaderSignature = 0x02014B50;
constexpr uint32_t EndOfCentralDirSignature = 0x06054B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;

constexpr size_t LocalHeaderSize = 30;
constexpr size_t CentralHeaderSize = 46;
constexpr size_t EndOfCentralDirSize = 22;
// The ZIP64 end-record locator lies right before the end record.
constexpr size_t Zip64LocatorSize = 20;
// A 32-bit field with this value says that the real one is in a ZIP64 record.
constexpr uint32_t Zip64Escape = 0xFFFFFFFF;

constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagDataDescriptor = 0x0008;
constexpr uint16_t FlagStrongEncryption = 0x0040;

constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodDeflated = 8;

// Member names use '/', and some archivers '\\'.
inline bool IsSeparator(char c)
{
  return c == '/' || c == '\\';
}

inline uint16_t Read16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Read32(const uint8_t* p)
{
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

} // namespace ZipFormat
