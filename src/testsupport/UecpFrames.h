#pragma once

// UECP frames as a radio data stream carries them, built by hand for tests
// and benchmarks: message elements framed with their CRC and byte stuffing.

#include "player/videoplayer/DVDRadioRDSData.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport::uecp
{

using Bytes = std::vector<uint8_t>;

// A UECP frame around message elements, with its CRC and byte stuffing.
inline Bytes Frame(const Bytes& elements)
{
  Bytes body{0x00, 0x00, 0x00, static_cast<uint8_t>(elements.size())};
  body.insert(body.end(), elements.begin(), elements.end());
  const uint16_t crc = UECPCrc(body.data(), static_cast<int>(body.size()));
  body.push_back(static_cast<uint8_t>(crc >> 8));
  body.push_back(static_cast<uint8_t>(crc & 0xFF));
  Bytes frame{0xFE};
  for (uint8_t b : body)
  {
    if (b >= 0xFD)
      frame.insert(frame.end(), {0xFD, static_cast<uint8_t>(b - 0xFD)});
    else
      frame.push_back(b);
  }
  frame.push_back(0xFF);
  return frame;
}

inline Bytes Text(uint8_t mec, const std::string& text)
{
  Bytes element{mec, 0x00, 0x00};
  element.insert(element.end(), text.begin(), text.end());
  return element;
}

inline Bytes RadioText(const std::string& text)
{
  Bytes element{0x0A, 0x00, 0x00, static_cast<uint8_t>(text.size() + 1), 0x00};
  element.insert(element.end(), text.begin(), text.end());
  return element;
}

// An RT+ element: toggle, running, then (type, start, length marker) twice.
inline Bytes RTPlus(bool toggle, bool running, int t1, int s1, int l1, int t2, int s2, int l2)
{
  return {0x46,
          0x08,
          0x4B,
          0xD7,
          0x00,
          static_cast<uint8_t>((toggle ? 0x10 : 0) | (running ? 0x08 : 0) | (t1 >> 3)),
          static_cast<uint8_t>((t1 & 7) << 5 | s1 >> 1),
          static_cast<uint8_t>((s1 & 1) << 7 | l1 << 1 | t2 >> 5),
          static_cast<uint8_t>((t2 & 0x1F) << 3 | s2 >> 3),
          static_cast<uint8_t>((s2 & 7) << 5 | l2)};
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

} // namespace testsupport::uecp
