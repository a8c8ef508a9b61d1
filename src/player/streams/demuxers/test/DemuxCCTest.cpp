/*
 * Feeds hand-built MPEG-2 and H.264 pictures with captions to CDVDDemuxCC and checks the text,
 * times and stream ids that come out. Field1() and Service1Packet() turn caption bytes into
 * triplets, and Mpeg2Picture() and H264Picture() wrap these into a picture. Feed() passes the
 * picture on, drains the demuxer and appends to the fixture's output list, which grows over a
 * whole test. Times are small made-up numbers, so display order can be read off the calls.
 */
#include "player/streams/demuxers/DVDDemuxCC.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"

extern "C"
{
#include <libavcodec/codec_id.h>
}

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<uint8_t>;

// Odd parity in the top bit: 'A' (0x41) has two ones and becomes 0xC1, 'C' (0x43) has three and
// stays.
uint8_t WithParity(uint8_t byte)
{
  byte &= 0x7F;
  return (__builtin_popcount(byte) & 1) ? byte : static_cast<uint8_t>(byte | 0x80);
}

Bytes Field1(const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
{
  Bytes data;
  for (const auto& [c1, c2] : pairs)
    data.insert(data.end(), {0xFC, WithParity(c1), WithParity(c2)});
  return data;
}

// A DTVCC packet of one service-1 block, as triplets.
Bytes Service1Packet(int sequence, const Bytes& block)
{
  // The block header holds the service number in its top three bits and the size in the lower
  // five, so a block may have at most 31 bytes. The first byte is filled in below, once the padded
  // length is known.
  Bytes packet{0, static_cast<uint8_t>((1 << 5) | block.size())};
  packet.insert(packet.end(), block.begin(), block.end());
  if (packet.size() % 2)
    packet.push_back(0x00);
  // Sequence number in the top two bits, length in byte pairs below. A 5-byte block makes 7 bytes,
  // padded to 8, so with sequence 1 the header is 0x44.
  packet[0] = static_cast<uint8_t>((sequence % 4) << 6 | (packet.size() / 2));
  Bytes data;
  for (size_t i = 0; i < packet.size(); i += 2)
    data.insert(data.end(), {static_cast<uint8_t>(i == 0 ? 0xFF : 0xFE), packet[i], packet[i + 1]});
  // A triplet with its valid bit clear ends the packet, so that the decoder processes it now.
  data.insert(data.end(), {0xFA, 0x00, 0x00});
  return data;
}

// MPEG-2: a picture header of the type, then A/53 user data.
Bytes Mpeg2Picture(int type, const Bytes& cc)
{
  // The picture type lies in bits 3 to 5 of the second byte after the start code: 1 is I, 2 is P,
  // 3 is B, so a P picture gives 0x10.
  Bytes data{0x00, 0x00, 0x01, 0x00, 0x00, static_cast<uint8_t>(type << 3), 0xFF, 0xF8};
  if (!cc.empty())
  {
    // The triplet count shares its byte with flags and has five bits, so cc may hold at most 31
    // triplets.
    data.insert(data.end(), {0x00, 0x00, 0x01, 0xB2, 'G', 'A', '9', '4', 0x03,
                             static_cast<uint8_t>(0x40 | (cc.size() / 3)), 0xFF});
    data.insert(data.end(), cc.begin(), cc.end());
    data.push_back(0xFF);
  }
  return data;
}

// H.264: an SEI with A/53 captions, then a slice of the type (0 P, 1 B, 2 I).
Bytes H264Picture(int sliceType, const Bytes& cc)
{
  Bytes data;
  if (!cc.empty())
  {
    data.insert(data.end(), {0x00, 0x00, 0x01, 0x06, 0x04, static_cast<uint8_t>(cc.size() + 10),
                             0xB5, 0x00, 0x31, 'G', 'A', '9', '4', 0x03,
                             static_cast<uint8_t>(0x40 | (cc.size() / 3)), 0xFF});
    data.insert(data.end(), cc.begin(), cc.end());
    data.insert(data.end(), {0xFF, 0x80});
  }
  // first_mb_in_slice 0 ("1"), then slice_type: 0 "1", 1 "010", 2 "011".
  const uint8_t header = sliceType == 0 ? 0xC0 : sliceType == 1 ? 0xA0 : 0xB0;
  // 0x41 is a non-IDR slice whatever the type, so only slice_type tells the pictures apart.
  data.insert(data.end(), {0x00, 0x00, 0x01, 0x41, header, 0x80, 0x80, 0x80});
  return data;
}

struct Output
{
  int stream;
  double pts;
  std::string text;
  bool operator==(const Output&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Output& o)
{
  return os << "{" << o.stream << ", " << o.pts << ", \"" << o.text << "\"}";
}

// The closing NUL is part of the packet's text, so it is added as a counted string; a plain
// literal would end before it.
std::string Text608(const std::string& row)
{
  return row + "\n\n" + std::string(1, '\0');
}

class DemuxCCTest : public ::testing::Test
{
protected:
  // The payload size has to be set by hand, as a new packet has iSize 0. Output text is copied
  // before its packet is freed, and the picture itself is freed only once the demuxer is drained.
  void Feed(CDVDDemuxCC& demux, const Bytes& bytes, double pts)
  {
    DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(static_cast<int>(bytes.size()));
    std::memcpy(packet->pData, bytes.data(), bytes.size());
    packet->iSize = static_cast<int>(bytes.size());
    packet->pts = pts;
    for (DemuxPacket* out = demux.Read(packet); out; out = demux.Read(nullptr))
    {
      outputs.push_back(
          {out->iStreamId, out->pts, std::string(reinterpret_cast<char*>(out->pData), out->iSize)});
      CDVDDemuxUtils::FreeDemuxPacket(out);
    }
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }

  std::vector<Output> outputs;
};

} // namespace

TEST(DemuxCCCodecTest, CodecIdsAreFFmpegs)
{
  // The demuxer keeps FFmpeg's ids as numbers; they must stay FFmpeg's.
  static_assert(AV_CODEC_ID_MPEG2VIDEO == 2);
  static_assert(AV_CODEC_ID_H264 == 27);
  static_assert(AV_CODEC_ID_TEXT == 0x17002);
}

TEST_F(DemuxCCTest, Mpeg2CaptionsFollowDisplayOrder)
{
  CDVDDemuxCC demux(AV_CODEC_ID_MPEG2VIDEO);
  // Decode order I P I B B P; the B pictures show before the I picture
  // decoded ahead of them.
  Feed(demux, Mpeg2Picture(1, Field1({{0x14, 0x25}})), 0);
  Feed(demux, Mpeg2Picture(2, Field1({{'A', 0}})), 10);
  Feed(demux, Mpeg2Picture(1, Field1({{'D', 0}})), 13);
  EXPECT_EQ(outputs, (std::vector<Output>{{0, 10, Text608("A")}}));
  Feed(demux, Mpeg2Picture(3, Field1({{'B', 0}})), 11);
  Feed(demux, Mpeg2Picture(3, Field1({{'C', 0}})), 12);
  EXPECT_EQ(outputs.size(), 1u) << "B pictures decode nothing";
  // This P picture releases what was held, sorted by time: 11, 12, then 13. Its own "E" is now
  // held in turn and therefore missing from the expected list.
  Feed(demux, Mpeg2Picture(2, Field1({{'E', 0}})), 16);
  const std::vector<Output> expected{{0, 10, Text608("A")},
                                     {0, 11, Text608("AB")},
                                     {0, 12, Text608("ABC")},
                                     {0, 13, Text608("ABCD")}};
  EXPECT_EQ(outputs, expected);
  ASSERT_EQ(demux.GetNrOfStreams(), 1);
  CDemuxStream* stream = demux.GetStream(0);
  EXPECT_EQ(stream->type, STREAMTYPE_SUBTITLE);
  EXPECT_EQ(stream->codec, AV_CODEC_ID_TEXT);
  EXPECT_STREQ(stream->language, "cc");
  EXPECT_EQ(stream->physicalId, 0);
}

TEST_F(DemuxCCTest, H264SeiHoldingRules)
{
  CDVDDemuxCC demux(AV_CODEC_ID_H264);
  Feed(demux, H264Picture(2, Field1({{0x14, 0x25}})), 0);
  Feed(demux, H264Picture(0, Field1({{'A', 0}})), 3);
  EXPECT_TRUE(outputs.empty()) << "a P slice keeps its caption for the next packet";
  // Each text repeats the row so far, so a wrong order would show in the text as well as in the
  // times: "B", "BC", "BCA".
  Feed(demux, H264Picture(1, Field1({{'B', 0}})), 1);
  Feed(demux, H264Picture(1, Field1({{'C', 0}})), 2);
  EXPECT_TRUE(outputs.empty()) << "B slices produce nothing";
  Feed(demux, H264Picture(0, Field1({{'D', 0}})), 6);
  const std::vector<Output> expected{
      {0, 1, Text608("B")}, {0, 2, Text608("BC")}, {0, 3, Text608("BCA")}};
  EXPECT_EQ(outputs, expected);
}

TEST_F(DemuxCCTest, PacketsWithoutTimeOrRoomGiveNothing)
{
  CDVDDemuxCC demux(AV_CODEC_ID_MPEG2VIDEO);
  // The roll-up command comes without a time and is dropped with its packet.
  Feed(demux, Mpeg2Picture(1, Field1({{0x14, 0x25}})), NOPTS_VALUE);
  Feed(demux, {0x00, 0x00, 0x01}, 1);
  // A count larger than the bytes that follow.
  Bytes truncated = Mpeg2Picture(1, Field1({{'A', 0}}));
  truncated[9] = 0x40 | 20;
  Feed(demux, truncated, 2);
  // A reference picture without captions would bring out whatever had been held until now.
  Feed(demux, Mpeg2Picture(2, {}), 3);
  EXPECT_TRUE(outputs.empty());
  EXPECT_EQ(demux.GetNrOfStreams(), 0);
}

TEST_F(DemuxCCTest, Service708ReplacesEIA608WithStableIds)
{
  CDVDDemuxCC demux(AV_CODEC_ID_MPEG2VIDEO);
  Feed(demux, Mpeg2Picture(1, Field1({{0x14, 0x25}, {'A', 0}})), 0);
  // Hidden window 0, "X", shown.
  const Bytes window{0x98, 0x00, 0x00, 0x00, 0x01, 0x13, 0x00, 'X', 0x89, 0x01};
  Feed(demux, Mpeg2Picture(2, Service1Packet(0, window)), 1);
  // Toggling twice leaves the window visible. "XY" proves that the window and its text lived on
  // from the packet before, which needs the sequence to go from 0 to 1.
  Feed(demux, Mpeg2Picture(2, Service1Packet(1, {'Y', 0x8B, 0x01, 0x8B, 0x01})), 2);
  // Field-1 pairs no longer count once a 708 service has been seen, so "B" gives no output.
  Feed(demux, Mpeg2Picture(2, Field1({{'B', 0}})), 3);
  Feed(demux, Mpeg2Picture(2, {}), 4);
  const std::vector<Output> expected{
      {0, 0, Text608("A")}, {1, 1, "X\r\n\r\n"}, {1, 2, "XY\r\n\r\n"}};
  EXPECT_EQ(outputs, expected);
  ASSERT_EQ(demux.GetNrOfStreams(), 2);
  // Packet stream ids stay the positions of their records.
  EXPECT_EQ(demux.GetStream(1)->id, 1);
  EXPECT_EQ(demux.GetStream(1)->physicalId, 1);
  EXPECT_EQ(demux.GetStream(0)->physicalId, 0);
}

TEST_F(DemuxCCTest, DvdCaptionsTakeFieldOneEntries)
{
  CDVDDemuxCC demux(AV_CODEC_ID_MPEG2VIDEO);
  // The top bit of h says that field 1 comes first; the low bits count the three-byte entries,
  // here 3 and then 2.
  auto dvd = [](uint8_t h, const Bytes& entries) {
    Bytes data{0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8, h};
    data.insert(data.end(), entries.begin(), entries.end());
    data.insert(data.end(), {0x00, 0x00, 0x00});
    return data;
  };
  // h = 0x03: one full pair and an incomplete one, field 1 second: only the
  // full pair's second entry counts.
  Feed(demux,
       dvd(0x03, {0xFF, WithParity(0x14), WithParity(0x25), 0xFF, WithParity(0x14),
                  WithParity(0x25), 0xFF, 'Z', 'Z', 0x00, 0x00, 0x00, 0, 0, 0, 0, 0}),
       0);
  // h = 0x82: one pair, field 1 first.
  Feed(demux, dvd(0x82, {0xFF, WithParity('Q'), 0x80, 0xFF, WithParity('W'), 0x80}), 1);
  // Brings out what is still held. "Q" shows because the first packet switched to roll-up; "W"
  // belongs to field 2 and "ZZ" to the incomplete pair.
  Feed(demux, Mpeg2Picture(2, {}), 2);
  EXPECT_EQ(outputs, (std::vector<Output>{{0, 1, Text608("Q")}}));
}
