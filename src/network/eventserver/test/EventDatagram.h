/*
 * Builds remote-control datagrams byte by byte for the tests: a 32-byte header with its numbers
 * high byte first, then a payload put together with the same Put helpers. Datagram checks nothing
 * it is given, so a test can also write headers that the parser must refuse.
 */
#pragma once

// Datagrams of the remote-control protocol as a sender writes them.

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace estest
{

struct Header
{
  uint16_t type = 3;
  uint32_t sequence = 1;
  uint32_t count = 1;
  uint32_t token = 0;
  uint8_t major = 2;
  uint8_t minor = 0;
};

inline void Put16(std::vector<uint8_t>& out, uint16_t value)
{
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value)
{
  // The highest byte goes first: 0x01020304 is written as 1, 2, 3, 4.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void PutText(std::vector<uint8_t>& out, const std::string& text)
{
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// The header, then the payload; the size field says the payload's length.
inline std::vector<uint8_t> Datagram(const Header& header, const std::vector<uint8_t>& payload)
{
  std::vector<uint8_t> out = {'V', 'R', 'I', 'N', header.major, header.minor};
  Put16(out, header.type);
  Put32(out, header.sequence);
  Put32(out, header.count);
  Put16(out, static_cast<uint16_t>(payload.size()));
  Put32(out, header.token);
  // The fields above take 4 + 2 + 2 + 4 + 4 + 2 + 4 = 22 bytes; ten zeros fill the header up to
  // 32, where the payload starts.
  out.resize(32, 0);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline std::vector<uint8_t> Button(uint16_t code, uint16_t flags, uint16_t amount,
                                   const std::string& map, const std::string& name = "")
{
  std::vector<uint8_t> payload;
  Put16(payload, code);
  Put16(payload, flags);
  Put16(payload, amount);
  PutText(payload, map);
  // An empty name is left out altogether, not written as a lone NUL.
  if (!name.empty())
    PutText(payload, name);
  return payload;
}

inline sockaddr_in From(const char* dotted, uint16_t port = 40000)
{
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, dotted, &address.sin_addr);
  return address;
}

} // namespace estest
