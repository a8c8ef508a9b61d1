/*
 * Checks the teletext decoder and its page cache with packets built here, from single Hamming
 * codes up to whole pages compared with ffmpeg's output. Header and Row build packets, and Decode
 * wraps them in one PES and hands it to DecodePES on the test's own thread. Entry and RowText then
 * read the cache back. The flush test instead sends messages to an open stream, so there the cache
 * fills in the background and is read under its lock.
 */
#include "player/TeletextCache.h"
#include "player/core/DVDMsg.h"
#include "player/dvdplayer/DemuxStreamHints.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/videoplayer/DVDTeletextData.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TeletextPackets.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using testsupport::teletext::Address;
using testsupport::teletext::Bytes;
using testsupport::teletext::Encode2418;
using testsupport::teletext::Ham84;
using testsupport::teletext::Odd;
using testsupport::teletext::Pes;

// Builds row 0 of a page, whose number is hexadecimal: 0x150 is magazine 1, tens 5, units 0. The
// subcode is sent as two nibbles, so s1 = 3 and s2 = 1 give subpage 0x13. Only three bits of s2
// are used, because the fourth bit of its nibble carries the erase flag.
Bytes Header(int page, int s1, int s2, bool erase = false, int s4 = 0)
{
  Bytes b = Address(page >> 8, 0);
  b.insert(b.end(), {Ham84[page & 0x0F], Ham84[(page >> 4) & 0x0F], Ham84[s1],
                     Ham84[(s2 & 7) | (erase ? 8 : 0)], Ham84[0], Ham84[s4], Ham84[0], Ham84[0]});
  const std::string text = "HEADER LINE             12:34:56";
  for (char c : text)
    b.push_back(Odd(c));
  return b;
}

Bytes Row(int magazine, int number, const std::string& text)
{
  Bytes b = Address(magazine, number);
  std::string padded = text;
  // Every row packet carries exactly 40 characters: shorter text is filled with spaces and longer
  // text is cut.
  padded.resize(40, ' ');
  for (char c : padded)
    b.push_back(Odd(c));
  return b;
}

// Row numbers start at 1, as the header line is stored apart from data; row 2 begins at offset 40.
std::string RowText(const TeletextCachedPage& entry, int row)
{
  return std::string(reinterpret_cast<const char*>(entry.data + (row - 1) * 40), 40);
}

// Each test gets a fresh decoder. The log capture is declared first, so it is built before the
// decoder and destroyed after it.
class TeletextDataTest : public ::testing::Test
{
protected:
  void Decode(const std::vector<Bytes>& packets)
  {
    const Bytes pes = Pes(packets);
    teletext.DecodePES(pes.data(), static_cast<int>(pes.size()));
  }

  TeletextCachedPage* Entry(int page, int subPage)
  {
    return teletext.GetTeletextCache()->Entry(page, subPage);
  }

  testsupport::CLogCapture log;
  CDVDTeletextData teletext;
};

} // namespace

TEST(TeletextHammingTest, Hamming84AllInputs)
{
  for (int byte = 0; byte < 256; ++byte)
  {
    int expected = -1;
    // Valid code words differ in at least four bits, so no byte is within one bit of two of them.
    // That leaves 16 * 9 = 144 bytes that decode and 112 that must give -1.
    for (int data = 0; data < 16; ++data)
      if (__builtin_popcount(byte ^ Ham84[data]) <= 1)
        expected = data;
    ASSERT_EQ(TeletextHamming84(static_cast<uint8_t>(byte)), expected) << byte;
  }
}

TEST(TeletextHammingTest, Hamming2418AllInputs)
{
  for (int data = 0; data < (1 << 18); ++data)
  {
    const uint32_t word = Encode2418(data);
    uint8_t bytes[3] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                        static_cast<uint8_t>(word >> 16)};
    ASSERT_EQ(TeletextHamming2418(bytes), data);
    const uint32_t single = word ^ (1u << (data % 24));
    uint8_t one[3] = {static_cast<uint8_t>(single), static_cast<uint8_t>(single >> 8),
                      static_cast<uint8_t>(single >> 16)};
    ASSERT_EQ(TeletextHamming2418(one), data) << "single error at " << data % 24;
    // Flips a second bit that is never the first one, since the added distance runs from 1 to 23.
    // For data = 25 the first is bit 1 and the second is bit 1 + 1 + 1 = 3.
    const uint32_t twice = single ^ (1u << ((data % 24 + 1 + (data / 24) % 23) % 24));
    uint8_t two[3] = {static_cast<uint8_t>(twice), static_cast<uint8_t>(twice >> 8),
                      static_cast<uint8_t>(twice >> 16)};
    ASSERT_EQ(TeletextHamming2418(two), -1) << data;
  }
}

TEST(TeletextCacheTest, HexDigitsBackwards)
{
  const struct
  {
    unsigned int value;
    const char* text;
  } cases[] = {{0, "....0"}, {0x1FE, "..1FE"}, {0xABCD, ".ABCD"}, {7, "....7"}};
  for (const auto& c : cases)
  {
    char buffer[6] = ".....";
    // The pointer names the place of the last digit and writing moves left from there, so the
    // caller needs room in front. Zero still writes one digit, and places without a digit keep
    // their dots.
    WriteHexDigitsBackwards(buffer + 4, c.value);
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST_F(TeletextDataTest, HeadersSubpagesAndRows)
{
  // Page 0x1FF becomes the current page of magazine 1 but is never cached, which makes it a handy
  // way to end another page of that magazine.
  Decode({Header(0x1FF, 0, 0), Row(1, 1, "FILLER")});
  EXPECT_EQ(teletext.GetTeletextCache()->currentPage[1], 0x1FF);
  EXPECT_EQ(teletext.GetTeletextCache()->cachedPages, 0);

  Decode({Header(0x150, 3, 1), Row(1, 2, "SUB 13 ROW 2")});
  ASSERT_NE(Entry(0x150, 0x13), nullptr);
  EXPECT_EQ(teletext.GetTeletextCache()->subPageTable[0x150], 0x13);
  // Page 0x150 is not the shown page, so its rows are checked only after the next header of the
  // magazine has ended it.
  Decode({Header(0x1FF, 0, 0)});
  EXPECT_EQ(RowText(*Entry(0x150, 0x13), 2).substr(0, 12), "SUB 13 ROW 2");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Entry(0x150, 0x13)->header), 11), "HEADER LINE");

  // A damaged subcode: the rows that follow go nowhere.
  Bytes damaged = Header(0x160, 1, 0);
  // Index 4 is the s1 nibble, after two address bytes and the units and tens of the page.
  damaged[4] = Ham84[1] ^ 0x03; // two bits off: no longer correctable
  Decode({damaged, Row(1, 3, "LOST")});
  EXPECT_EQ(teletext.GetTeletextCache()->currentSubPage[1], -1);
  // Still only page 0x150 with subpage 0x13: neither the damaged header nor its row added an
  // entry.
  EXPECT_EQ(teletext.GetTeletextCache()->cachedPages, 1);

  // C4 blanks what was stored before new rows come.
  Decode({Header(0x150, 3, 1, true), Row(1, 5, "AFTER ERASE")});
  Decode({Header(0x1FF, 0, 0)});
  // Row 2 was not sent again, so only the erase flag can have blanked it.
  EXPECT_EQ(RowText(*Entry(0x150, 0x13), 2), std::string(40, ' '));
  EXPECT_EQ(RowText(*Entry(0x150, 0x13), 5).substr(0, 11), "AFTER ERASE");

  uint8_t buffer[TeletextPageDataSize];
  teletext.LoadPage(0x150, 0x13, buffer);
  // LoadPage fills a flat buffer with the same layout as data, so row 5 starts at 4 * 40 = 160.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 4 * 40, 11), "AFTER ERASE");
  teletext.LoadPage(0x777, 0, buffer);
  EXPECT_TRUE(log.Has("CDVDTeletextData: trying to load a not allocated page!!"));
}

TEST_F(TeletextDataTest, ShownPageFollowsItsRows)
{
  // Page 0x100 is the one shown from the start, so no page has to be selected first.
  Decode({Header(0x100, 2, 0), Row(1, 1, "LIVE")});
  TeletextCache* cache = teletext.GetTeletextCache();
  EXPECT_TRUE(cache->pageUpdate);
  EXPECT_EQ(cache->subPage, 2);
  EXPECT_EQ(RowText(*Entry(0x100, 2), 1).substr(0, 4), "LIVE") << "saved as each row arrives";
  // With the lock set, a later subpage of the shown page must not replace the one on display.
  cache->subPageLocked = true;
  Decode({Header(0x100, 3, 0)});
  EXPECT_EQ(cache->subPage, 2);
}

TEST_F(TeletextDataTest, FlushAndResetEmptyTheCacheAndPauseHoldsPackets)
{
  DemuxStreamHints hints;
  hints.codec = 0x17006;
  EXPECT_FALSE(teletext.OpenStream(hints));
  hints.codec = 0x17007;
  ASSERT_TRUE(teletext.OpenStream(hints));
  // Copies the bytes into a demuxer packet and wraps it in a message. Nothing here frees either,
  // as they are handed over with SendMessage.
  auto packet = [](const Bytes& bytes) {
    DemuxPacket* p = CDVDDemuxUtils::AllocateDemuxPacket(static_cast<int>(bytes.size()));
    std::memcpy(p->pData, bytes.data(), bytes.size());
    p->iSize = static_cast<int>(bytes.size());
    return new CDVDMsgDemuxerPacket(p);
  };
  TeletextCache* cache = teletext.GetTeletextCache();
  // Reads the count under the lock because the open stream may be changing the cache at the same
  // time.
  auto cached = [&] {
    CScopedLock lock(cache->lock);
    return cache->cachedPages;
  };
  // Both messages must have the same effect: no cached pages, no current page and 0x100 shown
  // again.
  for (CDVDMsg::Message reset : {CDVDMsg::GENERAL_PURGE, CDVDMsg::GENERAL_RESET_DECODER})
  {
    teletext.SendMessage(packet(Pes({Header(0x123, 0, 0)})), 0);
    ASSERT_TRUE(testsupport::Eventually([&] { return cached() == 1; }));
    {
      // The inner block releases the lock before the reset is sent, so the decoder can take it.
      // Choosing page 0x123 makes the return to 0x100 visible.
      CScopedLock lock(cache->lock);
      cache->page = 0x123;
    }
    teletext.SendMessage(new CDVDMsg(reset), 0);
    ASSERT_TRUE(testsupport::Eventually([&] { return cached() == 0; }));
    CScopedLock lock(cache->lock);
    EXPECT_EQ(cache->page, 0x100);
    EXPECT_EQ(cache->currentPage[1], -1);
  }

  teletext.SendMessage(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, 0), 1);
  // Sent while the speed is 0. The wait below succeeds only if the packet survives the pause and
  // is decoded after the speed returns to 1000.
  teletext.SendMessage(packet(Pes({Header(0x124, 0, 0)})), 0);
  teletext.SendMessage(new CDVDMsgInt(CDVDMsg::PLAYER_SETSPEED, 1000), 1);
  ASSERT_TRUE(testsupport::Eventually([&] { return cached() == 1; }));
  teletext.CloseStream(false);
  EXPECT_EQ(cached(), 0);
}

// The pages of a script-made stream, fed to our cache PES by PES,
// against FFmpeg's own teletext decoder (libzvbi) in text mode.
TEST_F(TeletextDataTest, PagesEqualFFmpegsTeletextDecoder)
{
  testsupport::CTempFolder folder("pemtar-teletext");
  const std::string ts = (folder / "pages.ts").string();
  ASSERT_EQ(testsupport::RunTool({std::string(PEMTAR_SOURCE_DIR) + "/tools/make-teletext-ts", ts}),
            0);
  std::string srt;
  ASSERT_EQ(testsupport::RunToolForOutput({"ffmpeg", "-hide_banner", "-loglevel", "error",
                                           "-txt_format", "text", "-txt_page", "*", "-i", ts,
                                           "-map", "0:s", "-c:s", "srt", "-f", "srt", "-"},
                                          srt),
            0);
  // Blocks of the SRT: number, times, text lines.
  std::vector<std::vector<std::string>> expected;
  std::istringstream lines(srt);
  std::string line;
  std::vector<std::string> block;
  while (std::getline(lines, line))
  {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
    {
      // A block needs a number, a time line and at least one line of text, so the empty blocks
      // left by repeated blank lines are dropped.
      if (block.size() > 2)
        expected.emplace_back(block.begin() + 2, block.end());
      block.clear();
      continue;
    }
    block.push_back(line);
  }
  // The last block may end with the output instead of a blank line.
  if (block.size() > 2)
    expected.emplace_back(block.begin() + 2, block.end());
  ASSERT_EQ(expected.size(), 3u) << srt;

  // The PES payloads, taken from the transport stream by hand.
  for (const Bytes& pes : testsupport::teletext::TransportStreamPayloads(ts))
    teletext.DecodePES(pes.data(), static_cast<int>(pes.size()));

  // Page and subpage in the order in which ffmpeg prints them, so entry i belongs to expected[i].
  const std::pair<int, int> pages[] = {{0x100, 0}, {0x150, 1}, {0x150, 2}};
  for (size_t i = 0; i < 3; ++i)
  {
    TeletextCachedPage* entry = Entry(pages[i].first, pages[i].second);
    ASSERT_NE(entry, nullptr) << i;
    std::vector<std::string> rows;
    for (int row = 1; row <= 23; ++row)
    {
      std::string text = RowText(*entry, row);
      // On a blank row the search finds nothing, and npos + 1 wraps to 0, which erases the whole
      // text. The next statement then sees an empty string, and the row is skipped like the blank
      // lines missing from the SRT.
      text.erase(text.find_last_not_of(' ') + 1);
      text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                     : text.find_first_not_of(' '));
      if (!text.empty())
        rows.push_back(text);
    }
    EXPECT_EQ(rows, expected[i]) << i;
  }
}
