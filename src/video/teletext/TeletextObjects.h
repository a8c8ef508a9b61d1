#pragma once

// The triplets of cached teletext page records and the enhancement data a
// page decode gathers under the cache's lock. Private to the decoder.

#include "player/TeletextCache.h"
#include "video/teletext/TeletextDecoder.h"

#include <cstdint>

// The triplet-carrying parts of one cached page record: triplets 0 to 272
// are packets 3 to 23 of the raw rows, 273 to 298 packets 24 and 25, 299 to
// 506 the X/26 packets; each row packet's triplets follow its first byte.
struct TeletextTriplets
{
  static constexpr int Last = 506;

  uint8_t rows[TeletextPageDataSize] = {};
  bool haveRows24And25 = false;
  uint8_t rows24And25[2 * TeletextRowSize] = {};
  bool packet26Present[16] = {};
  uint8_t packet26[16][39] = {};

  bool HavePacket26() const;
  // The 18-bit triplet (address bits 0-5, mode 6-10, data 11-17), or -1 on a
  // decoding error, a missing packet or a number past the record.
  int Read(int number) const;
  // A pointer triplet of the object pointer packets 1 to 4, or -1.
  int ReadPointer(int packet, int triplet) const;
};

struct CTeletextDecoder::Enhancements
{
  int page = 0;
  bool haveDefaults = false;
  uint16_t colours[16] = {};
  uint8_t defaultCharset = 0;
  uint8_t secondCharset = 0;
  int screenColour = 0;
  int rowColour = 0;
  bool blackSubstitution = false;
  int remapping = 0;
  // The X/27/4 compositional links: global objects, objects, global DRCS,
  // DRCS; 0 where the link is missing or not valid.
  int linkPages[4] = {};
  TeletextTriplets triplets;
};
