/*
 * Checks that subtitles keep their times, text and shape on the way through the player's parsers,
 * demuxer, decoders and libass renderer. The suite setup writes one SubRip file and has ffmpeg
 * convert it. Probe then gives the times to expect, while ParseFile, for whole text files, and
 * DecodeStream, for demuxed streams, give the player's result; the render test drives a parser by
 * hand. Compared times are doubles in microseconds. The folder and its fixtures are static and
 * shared by the tests, which need ffmpeg, ffprobe and spumux installed.
 */
#include "core/TextUtils.h"
#include "player/PlayerTime.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/demuxers/DVDDemuxFFmpeg.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayCodec.h"
#include "player/subtitles/DVDSubtitleParser.h"
#include "player/subtitles/DVDSubtitleParserFactory.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/videoplayer/DVDFactoryCodec.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// What one parsed overlay held, copied out so that it outlives the overlay. Both times are in
// microseconds, and markup is the upper-case text that Markup builds.
struct Cue
{
  double start;
  double stop;
  std::string markup;
};

// One line of ffprobe's packet list, with times in whole microseconds and the size in bytes. A
// duration of 0 can also mean that ffprobe did not know it.
struct ProbedPacket
{
  double pts;
  double duration;
  int size;
};

// Writes seconds as a SubRip time by rounding once to whole milliseconds and splitting that
// integer, so no field can round up on its own. Cue 15 starts at 2495.5 s, which is 2495500 ms and
// gives 00:41:35,500.
std::string SrtTime(double seconds)
{
  const long ms = std::lround(seconds * 1000);
  char text[32];
  std::snprintf(text, sizeof(text), "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// One SubRip file of 20 styled cues, the last five past 40 minutes, turned
// by ffmpeg into ASS and into timed text in an MP4; ffprobe's packet times
// are what every reader must give.
class SubtitleStreamsTest : public testsupport::LoadedSettingsTest
{
protected:
  // The order matters: File needs s_folder, and both conversions read the in.srt written just
  // before them.
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    CFFmpegRegistration::Register();
    s_folder = new testsupport::CTempFolder("pemtar-substreams");
    std::string srt;
    for (int i = 0; i < 20; ++i)
    {
      // Cues start 3 s apart and last 2.25 s, so 0.75 s stays empty between neighbours. Cue 14
      // starts at 42.5 s and cue 15, with the 2450 s jump, at 2495.5 s.
      const double start = i * 3.0 + (i >= 15 ? 2450.0 : 0.0) + 0.5;
      srt += std::to_string(i + 1) + "\n" + SrtTime(start) + " --> " + SrtTime(start + 2.25) +
             "\n" +
             (i % 2 == 0 ? "Cue " + std::to_string(i) + " <b>bold</b>"
                         : "<i>it</i> <font color=\"#ff0000\">red</font>") +
             "\n\n";
    }
    testsupport::WriteFile(File("in.srt"), srt);
    // The MP4 is made only if the ASS conversion succeeded. The result is kept rather than
    // asserted here, and SetUp then fails each test that lacks its fixtures.
    s_ready = testsupport::RunTool(
                  {"ffmpeg", "-v", "error", "-i", File("in.srt"), File("out.ass")}) == 0 &&
              testsupport::RunTool({"ffmpeg", "-v", "error", "-i", File("in.srt"), "-c:s",
                                    "mov_text", File("mov.mp4")}) == 0;
  }

  static void TearDownTestSuite()
  {
    delete s_folder;
    s_folder = nullptr;
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    ASSERT_TRUE(s_ready) << "ffmpeg makes the fixtures";
  }

  // Joins without adding a separator, so Folder() has to end in one. It dereferences s_folder and
  // therefore works only between suite setup and teardown.
  static std::string File(const std::string& name) { return s_folder->Folder() + name; }

  // Runs ffprobe on a file of the suite folder and reads back the CSV it wrote next to it. The
  // name is relative to the folder, whereas ParseFile and DecodeStream take the full path from
  // File.
  static std::vector<ProbedPacket> Probe(const std::string& file)
  {
    const std::string out = File(file + ".csv");
    // A fatal ASSERT needs a function that returns void, so a failed run is only recorded here and
    // the callers' size checks stop the test.
    EXPECT_EQ(0, testsupport::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                       "packet=pts_time,duration_time,size", "-of", "csv=p=0",
                                       File(file)},
                                      "", out));
    std::vector<ProbedPacket> packets;
    std::istringstream lines(testsupport::ReadFile(out));
    std::string line;
    while (std::getline(lines, line))
    {
      // A field ffprobe does not know is "N/A": no duration.
      const std::vector<std::string> fields = TextUtils::Split(line, ',');
      // Lines with too few fields and packets without a time are left out, so the indexes count
      // only the timed packets.
      if (fields.size() < 3 || fields[0] == "N/A")
        continue;
      const double duration = fields[1] == "N/A" ? 0.0 : std::stod(fields[1]);
      // Multiplying the parsed decimal by 1e6 can leave a tiny fraction. Rounding removes it, so
      // "2495.500000" becomes exactly 2495500000 and the tests can use EXPECT_EQ on doubles.
      packets.push_back({std::round(std::stod(fields[0]) * 1e6), std::round(duration * 1e6),
                         std::stoi(fields[2])});
    }
    return packets;
  }

  // Runs a file through the parser the factory picks for it and collects the cues until Parse
  // returns null. The hints matter for formats that count frames, which need a frame rate; the
  // other callers leave them at their defaults.
  static std::vector<Cue> ParseFile(const std::string& file, CDVDStreamHints hints = {})
  {
    std::unique_ptr<CDVDSubtitleParser> parser(CDVDSubtitleParserFactory::CreateParser(file));
    std::vector<Cue> cues;
    if (!parser || !parser->Open(hints))
    {
      ADD_FAILURE() << "cannot parse " << file;
      return cues;
    }
    parser->Reset();
    while (CDVDOverlay* overlay = parser->Parse(0.0))
    {
      // The times and text are copied before Release, because the overlay may be gone after it.
      cues.push_back({overlay->startTime, overlay->stopTime, Markup(overlay)});
      overlay->Release();
    }
    return cues;
  }

  // Joins the text elements of an overlay and upper-cases the result, so the letter case of the
  // tags does not matter to the comparison. An overlay that is not text gives an empty string;
  // that check also makes the cast below valid.
  static std::string Markup(const CDVDOverlay* overlay)
  {
    std::string all;
    if (!overlay->IsOverlayType(OverlayType::Text))
      return all;
    for (const CDVDOverlayText::CElement* e = static_cast<const CDVDOverlayText*>(overlay)->head;
         e != nullptr; e = e->next)
      if (e->elementType == CDVDOverlayText::ELEMENT_TYPE_TEXT)
        all += static_cast<const CDVDOverlayText::CElementText*>(e)->text;
    TextUtils::ToUpper(all);
    return all;
  }

  // Debian's mov_text encoder writes every style record in the default colour.
  static std::string WithoutColour(std::string markup)
  {
    // Works on the upper-case output of Markup and expects at most one coloured span: "[I]IT[/I]
    // [COLOR FFFF0000]RED[/COLOR]" becomes "[I]IT[/I] RED".
    TextUtils::Replace(markup, "[/COLOR]", "");
    const size_t open = markup.find("[COLOR ");
    if (open != std::string::npos)
      markup.erase(open, markup.find(']', open) - open + 1);
    return markup;
  }

  // Every overlay the codec factory's decoder makes of the file's subtitle stream.
  static std::vector<CDVDOverlay*> DecodeStream(const std::string& file, std::string& decoder)
  {
    // The caller owns one reference to each overlay and must Release it. If a step below fails,
    // the list comes back empty and the caller's size check reports it.
    std::vector<CDVDOverlay*> overlays;
    std::unique_ptr<CDVDInputStream> input(
        CDVDInputStreamFactory::CreateInputStream(nullptr, file, "", false));
    if (!input || !input->Open(file.c_str(), "", false))
      return overlays;
    // Declared after input so that it is destroyed first, since it reads from that stream.
    CDVDDemuxFFmpeg demux;
    if (!demux.Open(input.get(), true, false))
      return overlays;
    // With several subtitle streams the last one is taken; the fixtures have a single one.
    int subtitle = -1;
    for (int i = 0; i < demux.GetNrOfStreams(); ++i)
      if (demux.GetStream(i)->type == STREAMTYPE_SUBTITLE)
        subtitle = i;
    if (subtitle < 0)
      return overlays;
    CDVDStreamHints hints(*demux.GetStream(subtitle));
    std::unique_ptr<CDVDOverlayCodec> codec(CDVDFactoryCodec::CreateOverlayCodec(hints));
    if (!codec)
      return overlays;
    decoder = codec->GetName();
    while (DemuxPacket* packet = demux.Read())
    {
      // One packet can yield several overlays, so the codec is drained before the next packet is
      // decoded.
      if (packet->iStreamId == subtitle && codec->Decode(packet) == OverlayDecodeOverlay)
        while (CDVDOverlay* overlay = codec->GetOverlay())
          overlays.push_back(overlay);
      // Packets of other streams come through the same loop and have to be freed too.
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    return overlays;
  }

  static testsupport::CTempFolder* s_folder;
  static bool s_ready;
};

testsupport::CTempFolder* SubtitleStreamsTest::s_folder = nullptr;
bool SubtitleStreamsTest::s_ready = false;

} // namespace

TEST_F(SubtitleStreamsTest, EveryReaderTimesTheCuesAsFfprobeDoes)
{
  const std::vector<ProbedPacket> srtTimes = Probe("in.srt");
  ASSERT_EQ(20u, srtTimes.size());
  const std::vector<Cue> subrip = ParseFile(File("in.srt"));
  ASSERT_EQ(20u, subrip.size());
  for (size_t i = 0; i < subrip.size(); ++i)
  {
    // Exact equality holds because the cue times are whole milliseconds and Probe rounds its
    // values.
    EXPECT_EQ(srtTimes[i].pts, subrip[i].start) << i;
    EXPECT_EQ(srtTimes[i].pts + srtTimes[i].duration, subrip[i].stop) << i;
  }
  // The last cue starts at 19 * 3 + 2450 + 0.5 = 2507.5 s, past the 2400 s checked here, so a
  // reader that lost precision or range on late times would show up.
  EXPECT_GT(subrip.back().start, 40 * 60 * TIME_BASE);
  EXPECT_EQ("CUE 0 [B]BOLD[/B]", subrip[0].markup);
  // The colour of the font tag, ff0000, comes out with an opaque alpha of FF in front.
  EXPECT_EQ("[I]IT[/I] [COLOR FFFF0000]RED[/COLOR]", subrip[1].markup);

  const std::vector<ProbedPacket> assTimes = Probe("out.ass");
  const std::vector<Cue> ass = ParseFile(File("out.ass"));
  ASSERT_EQ(assTimes.size(), ass.size());
  for (size_t i = 0; i < ass.size(); ++i)
  {
    EXPECT_EQ(assTimes[i].pts, ass[i].start) << i;
    EXPECT_EQ(assTimes[i].pts + assTimes[i].duration, ass[i].stop) << i;
  }

  // MicroDVD counts frames; at 25 frames a second every time is within one.
  std::string microdvd;
  // One frame lasts 40000 microseconds. Cue 0 runs from 500000 to 2750000, which is 12.5 to 68.75
  // frames and is written as {13}{69}; frame 13 reads back as 520000, well inside the tolerance of
  // one frame.
  for (size_t i = 0; i < srtTimes.size(); ++i)
    microdvd += "{" + std::to_string(std::lround(srtTimes[i].pts / 40000.0)) + "}{" +
                std::to_string(std::lround((srtTimes[i].pts + srtTimes[i].duration) / 40000.0)) +
                "}Cue|line\n";
  testsupport::WriteFile(File("frames.sub"), microdvd);
  CDVDStreamHints pal;
  pal.fpsRate = 25;
  pal.fpsScale = 1;
  const std::vector<Cue> frames = ParseFile(File("frames.sub"), pal);
  ASSERT_EQ(20u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i)
  {
    EXPECT_NEAR(srtTimes[i].pts, frames[i].start, 40000.0) << i;
    EXPECT_NEAR(srtTimes[i].pts + srtTimes[i].duration, frames[i].stop, 40000.0) << i;
  }

  // Timed text in an MP4: ffmpeg fills the gaps with empty samples, which
  // show nothing.
  std::vector<ProbedPacket> movTimes;
  // A timed text sample starts with a two-byte text length, so a sample of two bytes carries no
  // text and must not count as a cue.
  for (const ProbedPacket& packet : Probe("mov.mp4"))
    if (packet.size > 2)
      movTimes.push_back(packet);
  std::string decoder;
  std::vector<CDVDOverlay*> overlays = DecodeStream(File("mov.mp4"), decoder);
  EXPECT_EQ("TX3G Subtitle Decoder", decoder);
  ASSERT_EQ(movTimes.size(), overlays.size());
  ASSERT_EQ(20u, overlays.size());
  for (size_t i = 0; i < overlays.size(); ++i)
  {
    EXPECT_EQ(movTimes[i].pts, overlays[i]->startTime) << i;
    EXPECT_EQ(movTimes[i].pts + movTimes[i].duration, overlays[i]->stopTime) << i;
    // Both lists hold the same 20 cues in the same order, so the SubRip markup serves as the
    // expected text once its colour is removed.
    EXPECT_EQ(WithoutColour(subrip[i].markup), Markup(overlays[i])) << i;
    overlays[i]->Release();
  }
}

TEST_F(SubtitleStreamsTest, DemuxedTextStreamsGetTheTextAndSsaDecoders)
{
  // The codec the demuxer reports picks the decoder: SubRip text, styled ASS.
  const struct
  {
    const char* file;
    const char* decoder;
  } cases[] = {{"in.srt", "Text Subtitle Decoder"}, {"out.ass", "SSA Subtitle Decoder"}};
  const std::vector<ProbedPacket> times = Probe("in.srt");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    std::string decoder;
    std::vector<CDVDOverlay*> overlays = DecodeStream(File(c.file), decoder);
    EXPECT_EQ(c.decoder, decoder);
    ASSERT_EQ(times.size(), overlays.size());
    for (size_t i = 0; i < overlays.size(); ++i)
    {
      // ASS stores times in hundredths of a second, so a start may differ from the SubRip one by
      // up to 10000 microseconds.
      EXPECT_NEAR(times[i].pts, overlays[i]->startTime, 10000.0) << i;
      overlays[i]->Release();
    }
  }
}

TEST_F(SubtitleStreamsTest, BitmapStreamsGiveImagesAndClearingOverlays)
{
  // DVD pictures spumux draws from a SubRip file, remuxed by ffmpeg, and the
  // same pictures as DVB subtitles.
  testsupport::WriteFile(File("short.srt"), "1\n00:00:01,000 --> 00:00:02,500\nHello there\n\n"
                                            "2\n00:00:03,000 --> 00:00:04,000\nSecond line\n\n"
                                            "3\n00:00:05,500 --> 00:00:06,500\nThird\n");
  testsupport::WriteFile(
      File("spu.xml"),
      "<subpictures format=\"PAL\"><stream><textsub filename=\"" + File("short.srt") +
          "\" characterset=\"UTF-8\" fontsize=\"28.0\" "
          "font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" "
          "horizontal-alignment=\"center\" vertical-alignment=\"bottom\" subtitle-fps=\"25\" "
          "movie-fps=\"25\" movie-width=\"720\" movie-height=\"576\"/></stream></subpictures>");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=black:s=720x576:r=25", "-t", "8", "-target", "pal-dvd",
                                     "-an", File("video.mpg")}));
  ASSERT_EQ(0, testsupport::RunTool({"spumux", "-m", "dvd", File("spu.xml")}, File("video.mpg"),
                                    File("spu.mpg"), true));
  // Copying keeps the DVD bitmaps as spumux drew them and leaves the video out.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-i", File("spu.mpg"), "-map", "0:s",
                                     "-c", "copy", File("dvdsub.mkv")}));
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-i", File("spu.mpg"), "-map", "0:s",
                                     "-c:s", "dvbsub", File("dvb.ts")}));

  std::string decoder;
  const std::vector<ProbedPacket> dvdTimes = Probe("dvdsub.mkv");
  std::vector<CDVDOverlay*> dvd = DecodeStream(File("dvdsub.mkv"), decoder);
  EXPECT_EQ("FFmpeg Subtitle Decoder", decoder);
  ASSERT_EQ(3u, dvdTimes.size());
  ASSERT_EQ(3u, dvd.size());
  for (size_t i = 0; i < dvd.size(); ++i)
  {
    ASSERT_TRUE(dvd[i]->IsOverlayType(OverlayType::Image));
    const auto* image = static_cast<const CDVDOverlayImage*>(dvd[i]);
    EXPECT_EQ(dvdTimes[i].pts, image->startTime) << i;
    // Shown as long as the SubRip cue said.
    EXPECT_NEAR(i == 0 ? 1500000.0 : 1000000.0, image->stopTime - image->startTime, 40000.0) << i;
    EXPECT_TRUE(image->replace);
    // The cues are bottom-aligned, so each picture has to lie in the lower half of the 576 lines
    // and end inside the frame.
    EXPECT_GT(image->y, 576 / 2);
    EXPECT_LE(image->y + image->height, 576);
    // Rows are packed at one byte, a palette index, for each pixel.
    EXPECT_EQ(image->width, image->linesize);
    EXPECT_GT(image->paletteColors, 0);
    dvd[i]->Release();
  }

  // Every DVB subtitle ends with an empty one, which clears what shows; the
  // stream gives no frame size, so the bitmaps are placed in a PAL frame.
  const std::vector<ProbedPacket> dvbTimes = Probe("dvb.ts");
  std::vector<CDVDOverlay*> dvb = DecodeStream(File("dvb.ts"), decoder);
  // Three cues give six packets: a picture at each even index and the overlay that clears it at
  // the odd index after it.
  ASSERT_EQ(6u, dvbTimes.size());
  ASSERT_EQ(6u, dvb.size());
  const double first = dvb[0]->startTime;
  for (size_t i = 0; i < dvb.size(); ++i)
  {
    // Times are compared relative to the first subtitle, so a constant offset between the player's
    // clock and ffprobe's does not matter.
    EXPECT_NEAR(dvbTimes[i].pts - dvbTimes[0].pts, dvb[i]->startTime - first, 1.0) << i;
    EXPECT_TRUE(dvb[i]->replace);
    if (i % 2 == 1)
    {
      EXPECT_TRUE(dvb[i]->IsOverlayType(OverlayType::None)) << i;
      // A clearing overlay has nothing to show and so carries no end time.
      EXPECT_EQ(0.0, dvb[i]->stopTime);
    }
    else
    {
      ASSERT_TRUE(dvb[i]->IsOverlayType(OverlayType::Image)) << i;
      const auto* image = static_cast<const CDVDOverlayImage*>(dvb[i]);
      EXPECT_EQ(720, image->sourceWidth);
      EXPECT_EQ(576, image->sourceHeight);
      EXPECT_GT(image->y, 576 / 2);
    }
    dvb[i]->Release();
  }
}

TEST_F(SubtitleStreamsTest, AssEventsRenderWithinTheirTimes)
{
  std::unique_ptr<CDVDSubtitleParser> parser(
      CDVDSubtitleParserFactory::CreateParser(File("out.ass")));
  ASSERT_TRUE(parser);
  CDVDStreamHints hints;
  ASSERT_TRUE(parser->Open(hints));
  parser->Reset();
  CDVDOverlay* first = parser->Parse(0.0);
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(first->IsOverlayType(OverlayType::Ssa));
  // Borrowed from the overlay, which is why first is released only after the last RenderImage
  // call.
  CDVDSubtitlesLibass* libass = static_cast<CDVDOverlaySSA*>(first)->libass;
  int changes = 0;
  // The first cue shows from 0.5 s to 2.75 s, the next from 3.5 s.
  EXPECT_EQ(nullptr, libass->RenderImage(720, 576, 720, 576, false, &changes, 400000.0, 0));
  EXPECT_NE(nullptr, libass->RenderImage(720, 576, 720, 576, false, &changes, 1000000.0, 0));
  EXPECT_EQ(nullptr, libass->RenderImage(720, 576, 720, 576, false, &changes, 3000000.0, 0));
  // Cue 18 shows from 2504.5 to 2506.75 s, so 2505 s falls inside it. Parse was called only once,
  // so this also shows that the renderer holds the events of the whole file.
  EXPECT_NE(nullptr, libass->RenderImage(720, 576, 720, 576, false, &changes, 2505000000.0, 0));
  first->Release();
}
