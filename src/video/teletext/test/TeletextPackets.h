#pragma once

// Teletext broadcast packets built by hand and fed through the teletext
// stream player's page cache, for the decoder's tests.
#include "input/lib/Action.h"
#include "player/TeletextCache.h"
#include "player/videoplayer/DVDTeletextData.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TeletextPackets.h"
#include "video/teletext/TeletextDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace teletexttest
{

using testsupport::teletext::Bytes;
using testsupport::teletext::Encode2418;
using testsupport::teletext::Ham84;
using testsupport::teletext::Odd;
using testsupport::teletext::Reverse;

constexpr int Width = 480; // 12 pixels a column
constexpr int Height = 250; // 10 pixels a row

// A page header: subpage, C5/C6 bits in s4 (boxed), national option control
// nibble (C11-C14).
inline Bytes Header(int page, int subPage = 0, int s4 = 0, int control = 0)
{
  Bytes b = {Ham84[(page >> 8) & 7], Ham84[0]};
  b.insert(b.end(), {Ham84[page & 0x0F], Ham84[(page >> 4) & 0x0F], Ham84[subPage & 0x0F],
                     Ham84[(subPage >> 4) & 7], Ham84[0], Ham84[s4], Ham84[0], Ham84[control]});
  const std::string text = "PEMTAR TEXT 100 Mon 28  12:34:56";
  for (int i = 0; i < 32; ++i)
    b.push_back(Odd(static_cast<uint8_t>(text[i])));
  return b;
}

// A row of raw level 1 bytes (control codes allowed), space padded.
inline Bytes Row(int magazine, int number, const std::string& bytes)
{
  Bytes b = {Ham84[(magazine & 7) | ((number & 1) << 3)], Ham84[number >> 1]};
  std::string padded = bytes;
  padded.resize(40, ' ');
  for (char c : padded)
    b.push_back(Odd(static_cast<uint8_t>(c)));
  return b;
}

constexpr int Triplet(int address, int mode, int data)
{
  return address | mode << 6 | data << 11;
}

// Packet X/26 with the given triplets, the rest terminations.
inline Bytes Packet26(int magazine, int designation, std::vector<int> triplets)
{
  Bytes b = {Ham84[magazine & 7], Ham84[13], Ham84[designation]};
  triplets.resize(13, Triplet(63, 0x1F, 0));
  for (int t : triplets)
  {
    const uint32_t word = Encode2418(t);
    b.insert(b.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                       static_cast<uint8_t>(word >> 16)});
  }
  return b;
}

struct TestPage
{
  int page;
  int subPage = 0;
  std::vector<std::pair<int, std::string>> rows;
  int s4 = 0;
  int control = 0;
  std::vector<Bytes> packets = {};
};

class TeletextPageTest : public ::testing::Test
{
protected:
  void Feed(const std::vector<TestPage>& pages)
  {
    std::vector<Bytes> packets = {};
    for (const TestPage& page : pages)
    {
      packets.push_back(Header(page.page, page.subPage, page.s4, page.control));
      for (const auto& [number, text] : page.rows)
        packets.push_back(Row(page.page >> 8, number, text));
      packets.insert(packets.end(), page.packets.begin(), page.packets.end());
    }
    // Time filling headers close the last page of each magazine.
    for (const TestPage& page : pages)
      packets.push_back(Header((page.page & 0xF00) | 0xFF));
    Bytes pes{0x10};
    for (const Bytes& packet : packets)
    {
      pes.insert(pes.end(), {0x02, 0x2C, 0xE7, 0xE4});
      for (uint8_t b : packet)
        pes.push_back(Reverse(b));
    }
    teletext.DecodePES(pes.data(), static_cast<int>(pes.size()));
  }

  TeletextSource Source(bool withCache = true, std::string font = PEMTAR_TELETEXT_FONT)
  {
    TeletextSource source;
    source.cache = [this, withCache]() -> TeletextCache* {
      return withCache ? teletext.GetTeletextCache() : nullptr;
    };
    source.loadPage = [this](int page, int sub, uint8_t* buffer) {
      teletext.LoadPage(page, sub, buffer);
    };
    source.pageSize = [] { return std::pair<int, int>{Width, Height}; };
    source.clockMs = [this] { return nowMs; };
    source.fontPath = std::move(font);
    return source;
  }

  // Shows a page as the dialog would: select it, then one frame.
  void Show(CTeletextDecoder& decoder, int page)
  {
    TeletextCache* cache = teletext.GetTeletextCache();
    cache->page = page;
    cache->subPage = cache->subPageTable[page] == 0xFF ? 0 : cache->subPageTable[page];
    cache->pageUpdate = true;
    decoder.RenderPage();
  }

  int Page() { return teletext.GetTeletextCache()->page; }

  void Press(CTeletextDecoder& decoder, int id) { EXPECT_TRUE(decoder.HandleAction(CAction(id))); }

  testsupport::CLogCapture log;
  CDVDTeletextData teletext;
  int64_t nowMs = 0;
};

} // namespace teletexttest

namespace teletexttest
{

inline void AppendTriplets(Bytes& b, std::vector<int> triplets)
{
  triplets.resize(13, Triplet(63, 0x1F, 0));
  for (int t : triplets)
  {
    // A negative entry stands for a triplet with two bit errors.
    const uint32_t word = t < 0 ? Encode2418(0) ^ 0x3 : Encode2418(t);
    b.insert(b.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                       static_cast<uint8_t>(word >> 16)});
  }
}

// A row packet of an object page: its designation, then 13 triplets.
inline Bytes TripletRow(int magazine, int number, std::vector<int> triplets, int designation = 0)
{
  Bytes b = {Ham84[(magazine & 7) | ((number & 1) << 3)], Ham84[number >> 1], Ham84[designation]};
  AppendTriplets(b, std::move(triplets));
  return b;
}

// A row packet of Hamming 8/4 coded nibbles, padded with `fill`.
inline Bytes NibbleRow(int magazine, int number, std::vector<int> nibbles, int fill = 0)
{
  Bytes b = {Ham84[(magazine & 7) | ((number & 1) << 3)], Ham84[number >> 1]};
  nibbles.resize(40, fill);
  for (int n : nibbles)
    b.push_back(Ham84[n & 0x0F]);
  return b;
}

// A row packet of 40 bytes as they are sent.
inline Bytes RawRow(int magazine, int number, Bytes bytes)
{
  Bytes b = {Ham84[(magazine & 7) | ((number & 1) << 3)], Ham84[number >> 1]};
  bytes.resize(40, Ham84[0]);
  b.insert(b.end(), bytes.begin(), bytes.end());
  return b;
}

// Packet X/27/4: compositional links to global objects, objects, global DRCS
// and DRCS, in that order; 0 leaves a link out.
inline Bytes Packet27Links(int magazine, const std::vector<int>& pages)
{
  Bytes b = {Ham84[(magazine & 7) | 8], Ham84[13], Ham84[4]};
  std::vector<int> triplets;
  for (size_t i = 0; i < 4; ++i)
  {
    const int page = i < pages.size() ? pages[i] : 0;
    const int bits = ((page >> 8) ^ magazine) & 7;
    const int valid = page != 0 ? 0x04 : 0;
    triplets.push_back(static_cast<int>(i) | valid | (page & 0x0F) << 4 |
                       ((page >> 4) & 0x0F) << 8 | (bits & 1) << 17);
    triplets.push_back((bits >> 1) << 16);
  }
  triplets.resize(13, 0);
  for (int t : triplets)
  {
    const uint32_t word = Encode2418(t);
    b.insert(b.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                       static_cast<uint8_t>(word >> 16)});
  }
  return b;
}

// An object pointer triplet: two 9-bit triplet numbers.
constexpr int Pointer(int low, int high = 0x1FF)
{
  return low | high << 9;
}

} // namespace teletexttest
