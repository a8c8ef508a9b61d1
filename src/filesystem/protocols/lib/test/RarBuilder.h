/*
 * Builds archives as byte strings from the bottom up: the Put functions write little-endian
 * numbers, Block wraps a body in a checksummed header, FileBlock lays out a member's fields and
 * appends its data, and Archive joins marker, main block, members and end block. A case changes a
 * Stored before passing it on, or joins the pieces itself when it needs an odd order or a cut
 * block.
 */
#pragma once

// Small RAR archives built in the test: stored members with the header
// fields a case needs, checksums right unless a case breaks them.

#include "filesystem/protocols/lib/RarCrc.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rartest
{

inline void Put16(std::string& out, uint32_t value)
{
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void Put32(std::string& out, uint32_t value)
{
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A block: checksum, type, flags, size, then body; data follows the header.
inline std::string Block(uint8_t type, uint16_t flags, const std::string& body,
                         bool breakChecksum = false)
{
  std::string header;
  header.push_back(static_cast<char>(type));
  Put16(header, flags);
  // The 7 bytes are checksum 2, type 1, flags 2 and size 2, so an empty body gives a size of 7.
  Put16(header, static_cast<uint32_t>(body.size() + 7));
  header += body;
  // Covers everything from the type to the end of the body, but neither the checksum itself nor
  // the data that follows.
  uint16_t crc = RarPort::HeaderChecksum(header.data(), header.size());
  if (breakChecksum)
    crc ^= 0x5A5A;
  std::string block;
  Put16(block, crc);
  return block + header;
}

inline const std::string& Marker()
{
  // The explicit length keeps the final zero byte, which a plain literal would lose.
  static const std::string marker("Rar!\x1A\x07\x00", 7);
  return marker;
}

inline std::string MainBlock(uint16_t flags = 0)
{
  return Block(0x73, flags, std::string(6, '\0'));
}

inline std::string EndBlock(uint16_t flags = 0)
{
  return Block(0x7B, flags, "");
}

struct Stored
{
  Stored(std::string memberName, std::string memberData)
      : name(std::move(memberName)), data(std::move(memberData))
  {}

  std::string name;
  std::string data;
  uint16_t flags = 0;
  uint8_t host = 3;
  uint32_t attributes = 0x81A4;
  // Overrides of the header fields.
  bool crcOfData = true;
  uint32_t crc = 0;
  // When false, packSize and unpSize are both taken from the fields, so a case that changes one
  // must set the other too.
  bool sizeOfData = true;
  uint32_t packSize = 0;
  uint32_t unpSize = 0;
  uint32_t highPack = 0;
  uint32_t highUnp = 0;
  std::string nameField; // raw name field, when not empty
  bool breakChecksum = false;
};

inline std::string FileBlock(const Stored& member, uint8_t type = 0x74)
{
  std::string body;
  const uint32_t size = static_cast<uint32_t>(member.data.size());
  Put32(body, member.sizeOfData ? size : member.packSize);
  Put32(body, member.sizeOfData ? size : member.unpSize);
  body.push_back(static_cast<char>(member.host));
  Put32(body,
        member.crcOfData ? ~RarPort::RarCrc32(0xFFFFFFFF, member.data.data(), size) : member.crc);
  // A DOS date and time: 1980 + 31 = 2011, month 6, day 26, at midnight.
  Put32(body, (31u << 25) | (6u << 21) | (26u << 16));
  body.push_back(static_cast<char>(20));
  body.push_back(static_cast<char>(0x30));
  const std::string& name = member.nameField.empty() ? member.name : member.nameField;
  Put16(body, static_cast<uint32_t>(name.size()));
  Put32(body, member.attributes);
  // The high halves sit between attributes and name, and are ignored unless the flag is set.
  if ((member.flags & 0x0100) != 0)
  {
    Put32(body, member.highPack);
    Put32(body, member.highUnp);
  }
  body += name;
  return Block(type, static_cast<uint16_t>(member.flags | 0x8000), body, member.breakChecksum) +
         member.data;
}

inline std::string Archive(const std::vector<Stored>& members, uint16_t mainFlags = 0,
                           bool withEnd = true)
{
  std::string archive = Marker() + MainBlock(mainFlags);
  for (const Stored& member : members)
    archive += FileBlock(member);
  if (withEnd)
    archive += EndBlock();
  return archive;
}

// Deterministic bytes that do not compress.
inline std::string Noise(size_t size, uint32_t seed = 1)
{
  std::string out(size, '\0');
  uint32_t x = seed;
  for (char& c : out)
  {
    x = x * 1103515245u + 12345u;
    // Takes the top byte because the low bits of such a generator repeat after short periods.
    c = static_cast<char>(x >> 24);
  }
  return out;
}

} // namespace rartest
