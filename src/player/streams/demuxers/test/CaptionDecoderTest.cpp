#include "player/streams/demuxers/DecoderCC708.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

uint8_t WithParity(uint8_t byte)
{
  byte &= 0x7F;
  return (__builtin_popcount(byte) & 1) ? byte : static_cast<uint8_t>(byte | 0x80);
}

struct CaptionSink
{
  std::vector<std::pair<int, std::string>> outputs;
  CDecoderCC708* decoder = nullptr;

  static void Callback(int service, void* userData)
  {
    auto* sink = static_cast<CaptionSink*>(userData);
    int length = 0;
    const char* text = sink->decoder->GetText(service, length);
    sink->outputs.emplace_back(service, std::string(text, length));
  }
};

class CaptionDecoderTest : public ::testing::Test
{
protected:
  CaptionDecoderTest() : decoder(&CaptionSink::Callback, &sink) { sink.decoder = &decoder; }

  // Field-1 pairs as triplets.
  void Send608(const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
  {
    std::vector<uint8_t> data;
    for (const auto& [c1, c2] : pairs)
      data.insert(data.end(), {0xFC, WithParity(c1), WithParity(c2)});
    decoder.DecodeCCData(data.data(), static_cast<int>(data.size()));
  }

  // One DTVCC packet: a start triplet, then continuation triplets.
  void SendPacket(const std::vector<uint8_t>& packet)
  {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < packet.size(); i += 2)
    {
      const uint8_t type = i == 0 ? 0xFF : 0xFE;
      data.insert(data.end(), {type, packet[i],
                               static_cast<uint8_t>(i + 1 < packet.size() ? packet[i + 1] : 0)});
    }
    // An invalid continuation processes a complete packet.
    data.insert(data.end(), {0xFA, 0x00, 0x00});
    decoder.DecodeCCData(data.data(), static_cast<int>(data.size()));
  }

  // Wraps a service-1 block into a packet of the right length and sequence.
  void SendService1(const std::vector<uint8_t>& block)
  {
    std::vector<uint8_t> packet{0, static_cast<uint8_t>((1 << 5) | block.size())};
    packet.insert(packet.end(), block.begin(), block.end());
    if (packet.size() % 2)
      packet.push_back(0x00); // padding block
    packet[0] = static_cast<uint8_t>((sequence++ % 4) << 6 | (packet.size() / 2));
    SendPacket(packet);
  }

  std::vector<std::string> Texts(int service) const
  {
    std::vector<std::string> texts;
    for (const auto& [s, text] : sink.outputs)
      if (s == service)
        texts.push_back(text);
    return texts;
  }

  CaptionSink sink;
  CDecoderCC708 decoder;
  int sequence = 0;
};

// DefineWindow 0: hidden, anchor point 0 at (0, 0), 2 rows of 20 columns.
const std::vector<uint8_t> defineWindow0{0x98, 0x00, 0x00, 0x00, 0x01, 0x13, 0x00};

} // namespace

TEST(CaptionTablesTest, ParityAndCharacterTables)
{
  for (int b = 0; b < 256; ++b)
    ASSERT_EQ(CCOddParity(static_cast<uint8_t>(b)), (__builtin_popcount(b) & 1) == 1) << b;
  const std::pair<uint8_t, uint8_t> replaced[] = {
      {0x2A, 0xA1}, {0x5C, 0xA9}, {0x5E, 0xAD}, {0x5F, 0xB3}, {0x60, 0xAA}, {0x7B, 0xA7},
      {0x7C, 0xB7}, {0x7D, 0x91}, {0x7E, 0xB1}, {0x7F, 0xA4}, {0x41, 0x41}, {0x20, 0x20}};
  for (const auto& [code, out] : replaced)
    EXPECT_EQ(CCCharacter(code), out) << int(code);
}

TEST_F(CaptionDecoderTest, PopOnCaptionGivesRowsAndLength)
{
  Send608({{0x14, 0x20}, {0x11, 0x52}, {'H', 'I'}, {0x14, 0x2F}});
  ASSERT_EQ(Texts(0).size(), 1u);
  EXPECT_EQ(Texts(0)[0], std::string("HI\n\n\0", 5));
}

TEST_F(CaptionDecoderTest, RepeatedEndOfCaptionSwapsOnce)
{
  Send608({{0x14, 0x20}, {0x11, 0x52}, {'A', 'B'}, {0x14, 0x2F}, {0x14, 0x2F}});
  ASSERT_EQ(Texts(0).size(), 1u);
  // Load a second caption: had the pair swapped twice, "AB" would now be in
  // the memory being loaded and show again with "CD".
  Send608({{0x14, 0x20}, {0x11, 0x52}, {'C', 'D'}, {0x14, 0x2F}});
  ASSERT_EQ(Texts(0).size(), 2u);
  EXPECT_EQ(Texts(0)[1], std::string("CD\n\n\0", 5));
}

TEST_F(CaptionDecoderTest, RollUpOutputsAfterEveryPrintablePair)
{
  Send608({{0x14, 0x25}, {0x14, 0x2D}, {'O', 'N'}, {'E', ' '}, {0x14, 0x2D}, {'T', 'W'}});
  const std::vector<std::string> expected{std::string("ON\n\n\0", 5), std::string("ONE\n\n\0", 6),
                                          std::string("ONE\nTW\n\n\0", 9)};
  EXPECT_EQ(Texts(0), expected);
}

TEST_F(CaptionDecoderTest, SpecialCharactersMidRowAndTabs)
{
  // 0x11 0x37 is the eighth special character, 0xB6; a mid-row code writes
  // a blank; a tab offset of 2 moves the cursor.
  Send608(
      {{0x14, 0x25}, {0x11, 0x40}, {'A', 0}, {0x11, 0x37}, {0x11, 0x20}, {0x17, 0x22}, {'*', 0}});
  ASSERT_FALSE(Texts(0).empty());
  EXPECT_EQ(Texts(0).back(), std::string("A\xB6   \xA1\n\n\0", 9));
}

TEST_F(CaptionDecoderTest, BadParityDropsThePair)
{
  testing::internal::CaptureStdout();
  const uint8_t data[] = {0xFC, 0x14, 0x20}; // 0x14 has even parity
  decoder.DecodeCCData(data, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad parity in EIA-608 data (2014)\n");
  Send608({{0x11, 0x52}, {'H', 'I'}, {0x14, 0x2F}});
  // Without resume caption loading, nothing was loaded in pop-on mode.
  EXPECT_TRUE(Texts(0).empty());
}

TEST_F(CaptionDecoderTest, ServiceTextAndRepeatedDefinition)
{
  std::vector<uint8_t> block = defineWindow0;
  block.insert(block.end(), {'H', 'e', 'l', 'l', 'o', 0x89, 0x01});
  SendService1(block);
  ASSERT_FALSE(Texts(1).empty());
  EXPECT_EQ(Texts(1).back(), "Hello\r\n\r\n");

  // The same definition again keeps the text; a toggle shows it again.
  block = defineWindow0;
  block.insert(block.end(), {0x8B, 0x01, 0x8B, 0x01});
  SendService1(block);
  EXPECT_EQ(Texts(1).back(), "Hello\r\n\r\n");

  // Deleting the window clears the screen.
  SendService1({0x8C, 0x01});
  EXPECT_EQ(Texts(1).back(), "\r\n");
}

TEST_F(CaptionDecoderTest, PacketLengthMismatchResetsServices)
{
  std::vector<uint8_t> block = defineWindow0;
  block.insert(block.end(), {'A', 0x89, 0x01});
  SendService1(block);
  ASSERT_EQ(Texts(1).size(), 1u);
  // Header says 4 bytes (size code 2), 6 arrive: every service resets, so the
  // window is gone and text written next shows nowhere.
  SendPacket({static_cast<uint8_t>((sequence++ % 4) << 6 | 2), 0x21, 'B', 0x00, 0x00, 0x00});
  sequence = 0; // the reset forgets the sequence
  SendService1({'C', 0x8B, 0x01});
  ASSERT_EQ(Texts(1).size(), 2u);
  EXPECT_EQ(Texts(1).back(), "\r\n");
}

TEST_F(CaptionDecoderTest, EIA608IgnoredOnce708Exists)
{
  decoder.has708Stream = true;
  Send608({{0x14, 0x20}, {0x11, 0x52}, {'H', 'I'}, {0x14, 0x2F}});
  EXPECT_TRUE(Texts(0).empty());
}

TEST_F(CaptionDecoderTest, OutOfRangeWindowsAndPensStayInBounds)
{
  // 64 columns, 16 rows, then a pen at row 15 column 63 and a long line:
  // characters past the 42-column rows are dropped, not written beyond.
  std::vector<uint8_t> block{0x98, 0x00, 0x00, 0x00, 0x0F, 0x3F, 0x00, 0x92, 0x0F, 0x3F};
  for (int i = 0; i < 10; ++i)
    block.push_back('x');
  block.insert(block.end(), {0x92, 0x0F, 0x28, 'a', 'b', 'c', 'd', 0x89, 0x01});
  SendService1(block);
  ASSERT_FALSE(Texts(1).empty());
  EXPECT_EQ(Texts(1).back(), "ab\r\n\r\n");

  // A window anchored past the screen's 210 columns is not drawn.
  SendService1({0x99, 0x00, 0x00, 0xFA, 0x00, 0x05, 0x00, 'o', 'f', 'f', 0x89, 0x02});
  EXPECT_EQ(Texts(1).back(), "ab\r\n\r\n");

  // A packet longer than the buffer: continuation bytes are dropped and the
  // packet resets when processed.
  std::vector<uint8_t> data{0xFF, 0x00, 0x21};
  for (int i = 0; i < 100; ++i)
    data.insert(data.end(), {0xFE, 'z', 'z'});
  data.insert(data.end(), {0xFF, 0x00, 0x00});
  decoder.DecodeCCData(data.data(), static_cast<int>(data.size()));
}
