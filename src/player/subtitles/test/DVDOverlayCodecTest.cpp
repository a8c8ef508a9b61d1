/*
 * Feeds hand-built packets to the subtitle decoders and checks the overlays, times and markup that
 * come back. Small byte builders assemble tx3g samples and Blu-ray segments, a fixture opens a
 * decoder with given extra data, and the tests then follow one cycle: Decode a packet, take the
 * result with GetOverlay, inspect it, Release it. GetOverlay passes a reference to the caller, and
 * asking again without a new decode gives null. Times are in microseconds, with NOPTS_VALUE
 * standing for a missing one.
 */
#include "player/subtitles/DVDOverlayCodec.h"
#include "player/PlayerTime.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayCodecFFmpeg.h"
#include "player/subtitles/DVDOverlayCodecSSA.h"
#include "player/subtitles/DVDOverlayCodecTX3G.h"
#include "player/subtitles/DVDOverlayCodecText.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/subtitles/test/SubtitleText.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <ass/ass.h>
#include <cstring>
#include <gtest/gtest.h>
#include <libavcodec/codec_id.h>
#include <memory>
#include <string>
#include <vector>

using subtitletest::Elements;

namespace
{

// Frees through the same utility class that allocates the packet, so a test that leaves early on a
// failed ASSERT still gives its packet back.
struct PacketDeleter
{
  void operator()(DemuxPacket* packet) const { CDVDDemuxUtils::FreeDemuxPacket(packet); }
};
using Packet = std::unique_ptr<DemuxPacket, PacketDeleter>;

// The payload is copied in, so the string may be a temporary. Duration and dts default to
// NOPTS_VALUE; a case that depends on them has to pass them.
Packet MakePacket(const std::string& data, double pts, double duration = NOPTS_VALUE,
                  double dts = NOPTS_VALUE)
{
  Packet packet(CDVDDemuxUtils::AllocateDemuxPacket(static_cast<int>(data.size())));
  std::memcpy(packet->pData, data.data(), data.size());
  packet->iSize = static_cast<int>(data.size());
  packet->pts = pts;
  packet->dts = dts;
  packet->duration = duration;
  return packet;
}

// High byte first: 1920 is 0x0780 and gives 07 80. Bits above the low sixteen are lost, so values
// must lie in 0..65535. Zero bytes survive because the string is built from a list of characters,
// not from a C string.
std::string Be16(int v)
{
  return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// Splits the value into halves and leaves the byte order to Be16: 0xFFFF0000 gives FF FF 00 00.
std::string Be32(uint32_t v)
{
  return Be16(static_cast<int>(v >> 16)) + Be16(static_cast<int>(v & 0xFFFF));
}

// Twelve bytes with no separator, so a change of length here would shift the records that follow
// in the same box. The end index is exclusive: 0 to 1 styles just the first character. Face 1
// comes out as bold and face 2 as italic.
std::string StyleRecord(int start, int end, int face, uint32_t color)
{
  return Be16(start) + Be16(end) + Be16(1) + static_cast<char>(face) + '\x12' + Be32(color);
}

// The size field counts itself and the type as well as the body. One record makes a body of 2 + 12
// = 14 bytes, so the box states 22.
std::string StyleBox(const std::vector<std::string>& records)
{
  std::string body = Be16(static_cast<int>(records.size()));
  for (const std::string& r : records)
    body += r;
  return Be32(static_cast<uint32_t>(8 + body.size())) + "styl" + body;
}

// The length covers the text bytes alone; the boxes follow uncounted. "Hi" therefore starts with
// 00 02 whatever comes after it.
std::string Sample(const std::string& text, const std::string& boxes = "")
{
  return Be16(static_cast<int>(text.size())) + text + boxes;
}

class DVDOverlayCodecTest : public testsupport::LoadedSettingsTest
{
protected:
  // Gives null when Open refuses the id, which lets a test assert the refusal itself. The extra
  // data is a local copy that dies on return, so a codec that needs it later must take its own
  // during Open.
  template<typename Codec>
  std::unique_ptr<Codec> OpenCodec(int codecId, const std::string& extra = "")
  {
    auto codec = std::make_unique<Codec>();
    CDVDStreamHints hints;
    hints.codec = codecId;
    std::vector<unsigned char> copy(extra.begin(), extra.end());
    hints.extraData = copy.empty() ? nullptr : copy.data();
    hints.extraSize = static_cast<unsigned int>(copy.size());
    CDVDDecoderOptions options;
    const bool opened = codec->Open(hints, options);
    // The copy is ours, not the hints'.
    hints.extraData = nullptr;
    hints.extraSize = 0;
    if (!opened)
      return nullptr;
    return codec;
  }

  // Decodes one sample; the markup of what it yields, or "" with the result.
  static std::pair<int, std::string> Tx3g(CDVDOverlayCodecTX3G& codec, const std::string& sample)
  {
    Packet packet = MakePacket(sample, 1000000.0, 500000.0);
    const int result = codec.Decode(packet.get());
    std::string markup;
    if (result == OverlayDecodeOverlay)
    {
      CDVDOverlay* overlay = codec.GetOverlay();
      const std::vector<std::string> elements = Elements(overlay);
      EXPECT_EQ(1u, elements.size());
      // The size check above does not stop the function, so an empty list has to be caught here
      // before front() is called on it.
      markup = elements.empty() ? "" : elements.front();
      EXPECT_EQ(nullptr, codec.GetOverlay());
      overlay->Release();
    }
    return {result, markup};
  }
};

} // namespace

// Checks how a packet's timestamps turn a relative start and stop into absolute ones, including
// which timestamp wins and when the overlay is left open-ended.
TEST(DVDOverlayCodec, TimesBecomeAbsoluteFromThePacket)
{
  struct Case
  {
    double start, stop, pts, dts, duration, offset;
    double wantStart, wantStop;
    bool wantReplace;
  };
  // In the third row pts is missing, so dts 3000000 plus the offset 40000 gives 3040000, and the
  // duration 700000 puts the stop at 3740000. With neither a span nor a positive duration the stop
  // stays 0 and replace becomes true, which leaves the end to whatever overlay comes next.
  const Case cases[] = {
      // A relative span keeps its length from the packet's pts.
      {0, 2000000, 10000000, NOPTS_VALUE, NOPTS_VALUE, 0, 10000000, 12000000, false},
      {0, 0, 5000000, NOPTS_VALUE, 700000, 0, 5000000, 5700000, false},
      {0, 0, NOPTS_VALUE, 3000000, 700000, 40000, 3040000, 3740000, false},
      {250000, 0, NOPTS_VALUE, NOPTS_VALUE, NOPTS_VALUE, 0, 250000, 0, true},
      {0, 0, 5000000, NOPTS_VALUE, 0, 0, 5000000, 0, true},
  };
  for (const Case& c : cases)
  {
    Packet packet = MakePacket("x", c.pts, c.duration, c.dts);
    double start = c.start;
    double stop = c.stop;
    bool replace = false;
    CDVDOverlayCodec::MakeTimesAbsolute(start, stop, packet.get(), replace, c.offset);
    EXPECT_EQ(c.wantStart, start);
    EXPECT_EQ(c.wantStop, stop);
    EXPECT_EQ(c.wantReplace, replace);
  }
  double start = 1;
  double stop = 2;
  bool replace = false;
  // Without a packet there is nothing to count from, so both times must come back as they went in.
  CDVDOverlayCodec::MakeTimesAbsolute(start, stop, nullptr, replace);
  EXPECT_EQ(1, start);
  EXPECT_EQ(2, stop);
}

TEST_F(DVDOverlayCodecTest, TextDecoderSkipsBraceBlocksAndConvertsTags)
{
  EXPECT_FALSE(OpenCodec<CDVDOverlayCodecText>(94213));
  auto ssa = OpenCodec<CDVDOverlayCodecText>(AV_CODEC_ID_SSA);
  ASSERT_TRUE(ssa);
  testsupport::CLogCapture log;
  // Eight comma-separated fields come before the text, and none of them may leak into the output.
  // The brace block is dropped from the text but leaves a log line.
  Packet packet = MakePacket("0,0,Default,,0,0,0,,{\\i1}Hello", 4000000.0, 1000000.0);
  ASSERT_EQ(OverlayDecodeOverlay, ssa->Decode(packet.get()));
  CDVDOverlay* overlay = ssa->GetOverlay();
  EXPECT_EQ(std::vector<std::string>({"Hello"}), Elements(overlay));
  EXPECT_EQ(4000000.0, overlay->startTime);
  EXPECT_EQ(5000000.0, overlay->stopTime);
  EXPECT_TRUE(log.Has("CDVDOverlayCodecText::Decode - Skipped formatting tag \\i1"));
  overlay->Release();
  EXPECT_EQ(nullptr, ssa->GetOverlay());

  auto subrip = OpenCodec<CDVDOverlayCodecText>(AV_CODEC_ID_SUBRIP);
  ASSERT_TRUE(subrip);
  // The closed block splits the text into two elements and the tag becomes bracket markup. The
  // brace that is not closed takes the rest of the text with it, so "open" appears nowhere.
  packet = MakePacket("Hello {note} <b>world</b> {open", 0.0, 1000000.0);
  ASSERT_EQ(OverlayDecodeOverlay, subrip->Decode(packet.get()));
  overlay = subrip->GetOverlay();
  EXPECT_EQ(std::vector<std::string>({"Hello", "[B]world[/B]"}), Elements(overlay));
  EXPECT_TRUE(log.Has("Skipped formatting tag note"));
  overlay->Release();
  EXPECT_EQ(OverlayDecodeError, subrip->Decode(nullptr));
}

TEST_F(DVDOverlayCodecTest, Tx3gSamplesGiveStyledText)
{
  EXPECT_FALSE(OpenCodec<CDVDOverlayCodecTX3G>(AV_CODEC_ID_TEXT));
  // Index 0 of the colour table: a style in that colour adds no colour markup.
  CSettings::Get().SetInt(CSettings::SETTING_SUBTITLES_COLOR, 0);
  // One codec decodes the whole table below, so styles or errors left over from one sample would
  // show up in the next.
  auto codec = OpenCodec<CDVDOverlayCodecTX3G>(94213);
  ASSERT_TRUE(codec);
  const uint32_t red = 0xFFFF0000;
  const uint32_t yellow = 0xFFFFFF00;
  struct Case
  {
    std::string sample;
    int result;
    std::string markup;
  };
  // An end index of 99 is cut to the text, and unstyled text keeps no trailing newline. Boxes of
  // other types are skipped by their size, and a box size of 1 ends the parsing but keeps the
  // text. Errors come from lengths that do not add up: one byte where two are needed, 5 promised
  // with 2 present, 2 stray bytes where a box header should be, a record of 4 bytes instead of 12,
  // or a box of 99 bytes running past the sample.
  const Case cases[] = {
      {Sample("Hi", StyleBox({StyleRecord(0, 2, 1, yellow)})), OverlayDecodeOverlay, "[B]Hi[/B]"},
      {Sample("Hi", StyleBox({StyleRecord(0, 99, 2, yellow)})), OverlayDecodeOverlay, "[I]Hi[/I]"},
      {Sample("it red", StyleBox({StyleRecord(0, 2, 2, yellow), StyleRecord(3, 6, 0, red)})),
       OverlayDecodeOverlay, "[I]it[/I] [COLOR ffff0000]red[/COLOR]"},
      // Indices count characters, not bytes.
      {Sample("\xC3\xA9t\xC3\xA9", StyleBox({StyleRecord(1, 2, 1, yellow)})), OverlayDecodeOverlay,
       "\xC3\xA9[B]t[/B]\xC3\xA9"},
      {Sample("Hi\n"), OverlayDecodeOverlay, "Hi"},
      {Sample("Hi",
              StyleBox({StyleRecord(0, 2, 1, yellow)}) + Be32(12) + "hlit" + Be16(0) + Be16(1)),
       OverlayDecodeOverlay, "[B]Hi[/B]"},
      {Sample("Hi", Be32(12) + "hclr" + Be32(0) + StyleBox({StyleRecord(0, 1, 1, yellow)})),
       OverlayDecodeOverlay, "[B]H[/B]i"},
      {Sample("Hi", Be32(1) + "styl"), OverlayDecodeOverlay, "Hi"},
      {Sample("Hi", Be32(24) + "uuid" + std::string(16, '\0')), OverlayDecodeOverlay, "Hi"},
      {Sample(""), OverlayDecodeBuffer, ""},
      {"\x01", OverlayDecodeError, ""},
      {Be16(5) + "Hi", OverlayDecodeError, ""},
      {Sample("Hi", std::string(2, '\0')), OverlayDecodeError, ""},
      {Sample("Hi", Be32(14) + "styl" + Be16(1) + std::string(4, '\0')), OverlayDecodeError, ""},
      {Sample("Hi", Be32(99) + "hlit" + Be32(0)), OverlayDecodeError, ""},
  };
  for (const Case& c : cases)
  {
    const auto [result, markup] = Tx3g(*codec, c.sample);
    EXPECT_EQ(c.result, result) << c.markup;
    EXPECT_EQ(c.markup, markup);
  }
}

// Follows one codec through several packets: the events gather in a single libass track, and the
// overlay handed out stays linked to the codec, which may still move its stop time.
TEST_F(DVDOverlayCodecTest, SsaPacketsFeedOneTrackAndShareTheirOverlay)
{
  const std::string header = "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, "
                             "Fontname, Fontsize\nStyle: Default,DejaVu Sans,20\n\n[Events]\n"
                             "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                             "Effect, Text\n";
  EXPECT_FALSE(OpenCodec<CDVDOverlayCodecSSA>(AV_CODEC_ID_TEXT, header));
  auto codec = OpenCodec<CDVDOverlayCodecSSA>(AV_CODEC_ID_ASS, header);
  ASSERT_TRUE(codec);

  // The overlay starts at the packet's pts and stops at the latest event end, 41 min 1.25 s =
  // 2461250000. That is above 2147483647, so a 32-bit signed count of microseconds would overflow.
  Packet packet = MakePacket("Dialogue: 0,0:00:01.50,0:00:03.00,Default,,0,0,0,,Hi\r\n"
                             "Dialogue: 1,0:41:00.00,0:41:01.25,Default,,0,0,0,,Late",
                             1500000.0);
  ASSERT_EQ(OverlayDecodeOverlay, codec->Decode(packet.get()));
  CDVDOverlay* overlay = codec->GetOverlay();
  ASSERT_NE(nullptr, overlay);
  EXPECT_EQ(nullptr, codec->GetOverlay());
  ASSERT_TRUE(overlay->IsOverlayType(OverlayType::Ssa));
  EXPECT_EQ(1500000.0, overlay->startTime);
  // Past 35 minutes the centiseconds still fit.
  EXPECT_EQ(2461250000.0, overlay->stopTime);
  // Borrowed from the overlay, so it may be used only while the overlay is held.
  CDVDSubtitlesLibass* libass = static_cast<CDVDOverlaySSA*>(overlay)->libass;
  ASSERT_EQ(2, libass->GetEventCount());
  // Refers into the track's event array, which libass may reallocate as events are added. The
  // checks on it therefore come before the next Decode.
  const ass_event& first = libass->GetEvents()[0];
  // libass counts in milliseconds: 1.50 s is 1500, and 3.00 - 1.50 s gives the same duration.
  EXPECT_EQ(1500, first.Start);
  EXPECT_EQ(1500, first.Duration);
  EXPECT_EQ(0, first.ReadOrder);
  EXPECT_STREQ("Hi", first.Text);
  EXPECT_EQ(2460000, libass->GetEvents()[1].Start);
  EXPECT_EQ(1, libass->GetEvents()[1].ReadOrder);

  // A packet with the same start only stretches the overlay.
  packet = MakePacket("1,0,Default,,0,0,0,,More", 1500000.0, 2461500000.0 - 1500000.0);
  // No new overlay is announced. The object already held by the test changes instead, to 1500000 +
  // 2460000000 = 2461500000.
  EXPECT_EQ(0, codec->Decode(packet.get()));
  EXPECT_EQ(2461500000.0, overlay->stopTime);
  EXPECT_EQ(nullptr, codec->GetOverlay());

  // Its own end would be 10000000, far before the end of the events already in the track.
  packet = MakePacket("2,0,Default,,0,0,0,,Next", 9000000.0, 1000000.0);
  EXPECT_EQ(OverlayDecodeOverlay, codec->Decode(packet.get()));
  CDVDOverlay* next = codec->GetOverlay();
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(9000000.0, next->startTime);
  // The new overlay lasts as long as the one it follows would have.
  EXPECT_EQ(2461500000.0, next->stopTime);
  next->Release();
  overlay->Release();

  EXPECT_EQ(OverlayDecodeError, codec->Decode(nullptr));
  codec->Reset();
  packet = MakePacket("0,0,Default,,0,0,0,,Again", 1000000.0, 1000000.0);
  EXPECT_EQ(OverlayDecodeOverlay, codec->Decode(packet.get()));
  overlay = codec->GetOverlay();
  ASSERT_NE(nullptr, overlay);
  // A count of 1 shows that Reset dropped the earlier events and the codec went on with a fresh
  // track.
  EXPECT_EQ(1, static_cast<CDVDOverlaySSA*>(overlay)->libass->GetEventCount());
  overlay->Release();
}

namespace
{

// A type byte, a 16-bit length and the body. The length leaves out these three leading bytes, so
// an empty body gives a length of 0.
std::string Segment(int type, const std::string& body)
{
  return static_cast<char>(type) + Be16(static_cast<int>(body.size())) + body;
}

// A Blu-ray presentation of 1920x1080 showing one 4x2 object of palette
// entry 1 at (100, 900); no objects clears the screen.
std::string Presentation(bool withObject)
{
  // Both forms share this front part, which stops just before the object count. The empty form
  // adds a zero there; the other adds 1 and then the object's ids and position.
  std::string pcs = Be16(1920) + Be16(1080) + '\x10' + Be16(0) + '\x80' + '\0' + '\0';
  if (!withObject)
    return Segment(0x16, pcs + '\0');
  pcs += std::string("\x01", 1) + Be16(0) + '\0' + '\0' + Be16(100) + Be16(900);
  const std::string wds = std::string("\x01\x00", 2) + Be16(100) + Be16(900) + Be16(4) + Be16(2);
  const std::string pds = std::string("\x00\x00", 2) + "\x01\xEB\x80\x80\xFF";
  // Two rows of four pixels, each closed by a pair of zeros. The explicit length 12 is needed
  // because a plain literal would end at the first zero.
  const std::string rle = std::string("\x01\x01\x01\x01\x00\x00\x01\x01\x01\x01\x00\x00", 12);
  // The length stored in the object also covers its width and height fields, hence the 4 on top of
  // the 12 bytes of pixels.
  const std::string ods = Be16(0) + '\0' + '\xC0' + '\0' + Be16(static_cast<int>(rle.size()) + 4) +
                          Be16(4) + Be16(2) + rle;
  return Segment(0x16, pcs) + Segment(0x17, wds) + Segment(0x14, pds) + Segment(0x15, ods);
}

} // namespace

TEST_F(DVDOverlayCodecTest, PgsPicturesAreShownAtTheirOwnTimeAndClearedByAnEmptyOne)
{
  auto codec = OpenCodec<CDVDOverlayCodecFFmpeg>(94214);
  ASSERT_TRUE(codec);
  EXPECT_STREQ("FFmpeg Subtitle Decoder", codec->GetName());

  // The composition carries a time 40 ms after the packet that ends it.
  Packet composition = MakePacket(Presentation(true), 1040000.0);
  // The picture is held back until the end segment arrives, so this packet yields no overlay yet.
  EXPECT_EQ(OverlayDecodeBuffer, codec->Decode(composition.get()));
  Packet end = MakePacket(Segment(0x80, ""), 1000000.0);
  ASSERT_EQ(OverlayDecodeOverlay, codec->Decode(end.get()));
  CDVDOverlay* overlay = codec->GetOverlay();
  ASSERT_NE(nullptr, overlay);
  ASSERT_TRUE(overlay->IsOverlayType(OverlayType::Image));
  const auto* image = static_cast<CDVDOverlayImage*>(overlay);
  // The time comes from the composition's packet, not from the later packet stamped 1000000.
  EXPECT_EQ(1040000.0, image->startTime);
  EXPECT_TRUE(image->replace);
  EXPECT_EQ(100, image->x);
  EXPECT_EQ(900, image->y);
  EXPECT_EQ(4, image->width);
  EXPECT_EQ(2, image->height);
  EXPECT_EQ(1920, image->sourceWidth);
  EXPECT_EQ(1080, image->sourceHeight);
  ASSERT_GT(image->paletteColors, 1);
  // All 4 x 2 = 8 pixels hold index 1 and lie next to each other, so the rows carry no padding.
  EXPECT_EQ(std::vector<uint8_t>(8, 1), std::vector<uint8_t>(image->data, image->data + 8));
  overlay->Release();
  EXPECT_EQ(nullptr, codec->GetOverlay());

  Packet clear = MakePacket(Presentation(false) + Segment(0x80, ""), 5000000.0);
  ASSERT_EQ(OverlayDecodeOverlay, codec->Decode(clear.get()));
  overlay = codec->GetOverlay();
  ASSERT_NE(nullptr, overlay);
  // A screen clear is an overlay with nothing to draw: replace is set and its start marks where
  // earlier pictures end.
  EXPECT_TRUE(overlay->IsOverlayType(OverlayType::None));
  EXPECT_EQ(5000000.0, overlay->startTime);
  EXPECT_EQ(0.0, overlay->stopTime);
  EXPECT_TRUE(overlay->replace);
  overlay->Release();
  EXPECT_EQ(nullptr, codec->GetOverlay());
  EXPECT_EQ(OverlayDecodeError, codec->Decode(nullptr));
}
