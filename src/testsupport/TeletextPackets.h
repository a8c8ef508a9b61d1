#pragma once

// Teletext as it is broadcast, built by hand for tests: Hamming-coded
// addresses and numbers, odd-parity text, packets framed into a PES payload
// as the teletext stream player receives them, and the teletext PES
// payloads of a transport stream file.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport::teletext
{

using Bytes = std::vector<uint8_t>;

// Hamming 8/4 code words of 0..15.
constexpr uint8_t Ham84[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                               0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// Seven data bits with odd parity.
inline uint8_t Odd(uint8_t c)
{
  const uint8_t b = c & 0x7F;
  return (__builtin_popcount(b) & 1) ? b : static_cast<uint8_t>(b | 0x80);
}

// Bits in transmission order: the stream carries each byte reversed.
inline uint8_t Reverse(uint8_t b)
{
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i))
      r |= static_cast<uint8_t>(0x80 >> i);
  return r;
}

// The Hamming 24/18 word of 18 data bits.
inline uint32_t Encode2418(int data)
{
  uint32_t word = 0;
  int bit = 0;
  for (int p = 3; p <= 23; ++p)
  {
    if ((p & (p - 1)) == 0)
      continue;
    word |= static_cast<uint32_t>((data >> bit++) & 1) << (p - 1);
  }
  for (int check = 0; check < 5; ++check)
  {
    int parity = 0;
    for (int p = 1; p <= 23; ++p)
      if ((p & (1 << check)) && p != (1 << check))
        parity ^= (word >> (p - 1)) & 1;
    if (!parity)
      word |= 1u << ((1 << check) - 1);
  }
  if (!(__builtin_popcount(word) & 1))
    word |= 1u << 23;
  return word;
}

// A packet's magazine and row address.
inline Bytes Address(int magazine, int packet)
{
  return {Ham84[(magazine & 7) | ((packet & 1) << 3)], Ham84[packet >> 1]};
}

// Packets of 42 bytes as one PES payload of EBU teletext data units.
inline Bytes Pes(const std::vector<Bytes>& packets)
{
  Bytes pes{0x10};
  for (const Bytes& packet : packets)
  {
    pes.insert(pes.end(), {0x02, 0x2C, 0xE7, 0xE4});
    for (uint8_t b : packet)
      pes.push_back(Reverse(b));
  }
  return pes;
}

// The PES payloads of PID 0x100 in a transport stream file, each header
// skipped.
inline std::vector<Bytes> TransportStreamPayloads(const std::string& ts)
{
  std::ifstream file(ts, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<Bytes> payloads;
  Bytes payload;
  for (size_t pos = 0; pos + 188 <= bytes.size(); pos += 188)
  {
    const uint8_t* p = bytes.data() + pos;
    if (((p[1] & 0x1F) << 8 | p[2]) != 0x100)
      continue;
    int offset = 4;
    if (p[3] & 0x20)
      offset += 1 + p[4];
    if (p[1] & 0x40)
    {
      if (!payload.empty())
        payloads.push_back(payload);
      payload.clear();
      offset += 9 + p[offset + 8];
    }
    payload.insert(payload.end(), p + offset, p + 188);
  }
  if (!payload.empty())
    payloads.push_back(payload);
  return payloads;
}

} // namespace testsupport::teletext
