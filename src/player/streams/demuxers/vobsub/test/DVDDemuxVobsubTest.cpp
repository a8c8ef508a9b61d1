/*
 * Checks the VobSub demuxer against real files: the suite makes one .idx/.sub pair with command
 * line tools and takes the expected times and sizes from ffprobe. The first test plays that pair
 * through the service slot filled by WireVobsub. Two others write small indexes of their own and
 * point them at the same .sub, so that tracks, times and positions can be chosen freely. The
 * folder and the expected packets are static and shared by all the tests, and a tool that fails
 * makes each test fail in SetUp.
 */
#include "player/streams/demuxers/vobsub/DVDDemuxVobsub.h"
#include "player/PlayerTime.h"
#include "player/core/DVDStreamHints.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/demuxers/vobsub/VobsubWiring.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlayCodecFFmpeg.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int DiscardAll = 48;

// The parts of a packet that the tests compare, copied out because ReadAll frees the packet
// itself.
struct Read
{
  int stream;
  double pts;
  int size;
};

// One packet as ffprobe lists it, with its time already turned into the microseconds of the
// demuxer.
struct PacketTime
{
  double pts;
  int size;
};

// Three DVD subtitles made by spumux from a SubRip file, remuxed into
// Matroska by ffmpeg and taken out by mkvextract as an .idx/.sub pair.
class DVDDemuxVobsubTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
    // Fills the openVobsub slot that two of the tests call.
    WireVobsub();
    // Held by pointer because the folder has to last from here to TearDownTestSuite, across all
    // the tests.
    s_folder = new testsupport::CTempFolder("pemtar-vobsub");
    const std::string dir = s_folder->Folder();
    // The three cues become the three packets that SetUp expects in s_oracle.
    testsupport::WriteFile(dir + "in.srt", "1\n00:00:01,000 --> 00:00:02,500\nHello there\n\n"
                                           "2\n00:00:03,000 --> 00:00:04,000\nSecond line\n\n"
                                           "3\n00:00:05,500 --> 00:00:06,500\nThird\n");
    testsupport::WriteFile(
        dir + "sub.xml",
        "<subpictures format=\"PAL\"><stream><textsub filename=\"" + dir +
            "in.srt\" characterset=\"UTF-8\" fontsize=\"28.0\" "
            "font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" "
            "horizontal-alignment=\"center\" vertical-alignment=\"bottom\" subtitle-fps=\"25\" "
            "movie-fps=\"25\" movie-width=\"720\" movie-height=\"576\"/></stream></subpictures>");
    // The tools run as a chain in which each needs a file made earlier, so the first failure skips
    // the rest and leaves s_ready false. The result is only recorded here; SetUp reports it for
    // each test.
    s_ready = testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "color=black:s=720x576:r=25", "-t", "8", "-target", "pal-dvd",
                                    "-an", dir + "video.mpg"}) == 0 &&
              testsupport::RunTool({"spumux", "-m", "dvd", dir + "sub.xml"}, dir + "video.mpg",
                                   dir + "withsub.mpg", true) == 0 &&
              testsupport::RunTool({"ffmpeg", "-v", "error", "-i", dir + "withsub.mpg", "-map",
                                    "0:s", "-c", "copy", dir + "sub.mkv"}) == 0 &&
              testsupport::RunTool({"mkvextract", dir + "sub.mkv", "tracks", "0:" + dir + "vs.sub"},
                                   "", "", true) == 0 &&
              testsupport::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                    "packet=pts_time,size", "-of", "csv=p=0", dir + "sub.mkv"},
                                   "", dir + "times.csv") == 0;
    std::istringstream times(testsupport::ReadFile(dir + "times.csv"));
    std::string line;
    // ffprobe writes one packet a line as seconds and size. The seconds are rounded to whole
    // milliseconds, the resolution of an index time, and then scaled to microseconds: 5.5 becomes
    // 5500 and then 5500000. A line without a comma is passed over.
    while (std::getline(times, line))
    {
      const size_t comma = line.find(',');
      if (comma != std::string::npos)
        s_oracle.push_back({std::round(std::stod(line.substr(0, comma)) * 1000.0) * 1000.0,
                            std::stoi(line.substr(comma + 1))});
    }
  }

  static void TearDownTestSuite()
  {
    delete s_folder;
    s_folder = nullptr;
  }

  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use s_oracle[0]
    // to s_oracle[2] without checking the size again.
    ASSERT_TRUE(s_ready) << "ffmpeg, spumux, mkvextract and ffprobe make the fixture";
    ASSERT_EQ(3u, s_oracle.size());
  }

  static std::string Dir() { return s_folder->Folder(); }

  // The .sub of the fixture under another index.
  static std::string WriteIndex(const std::string& name, const std::string& text)
  {
    testsupport::WriteFile(Dir() + name, text);
    return Dir() + name;
  }

  static std::vector<Read> ReadAll(CDVDDemux& demux)
  {
    std::vector<Read> reads;
    // Reads until the demuxer returns null. The caller owns each packet, so it is freed once its
    // values are copied.
    while (DemuxPacket* packet = demux.Read())
    {
      reads.push_back({packet->iStreamId, packet->pts, packet->iSize});
      EXPECT_EQ(packet->pts, packet->dts);
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    return reads;
  }

  static testsupport::CTempFolder* s_folder;
  static bool s_ready;
  static std::vector<PacketTime> s_oracle;
};

testsupport::CTempFolder* DVDDemuxVobsubTest::s_folder = nullptr;
bool DVDDemuxVobsubTest::s_ready = false;
std::vector<PacketTime> DVDDemuxVobsubTest::s_oracle;

bool operator==(const Read& a, const Read& b)
{
  // Comparing doubles exactly works here because the expected times are whole microseconds, which
  // a double of this size holds without error.
  return a.stream == b.stream && a.pts == b.pts && a.size == b.size;
}

// Lets the test library print the entries when two lists differ. It has to stand in the namespace
// of Read to be found by argument lookup.
std::ostream& operator<<(std::ostream& out, const Read& r)
{
  return out << "{" << r.stream << ", " << r.pts << ", " << r.size << "}";
}

} // namespace

TEST_F(DVDDemuxVobsubTest, EachPictureComesAtItsIndexTimeAndDecodes)
{
  // The 7 has no meaning beyond coming back as stream->source below.
  std::unique_ptr<CDVDDemux> demux(
      GetServices<DVDPlayerServices>()->openVobsub(Dir() + "vs.idx", 7, ""));
  ASSERT_TRUE(demux);
  EXPECT_EQ(Dir() + "vs.idx", demux->GetFileName());
  ASSERT_EQ(1, demux->GetNrOfStreams());
  CDemuxStream* stream = demux->GetStream(0);
  EXPECT_EQ(0x17000, stream->codec);
  EXPECT_EQ(STREAMTYPE_SUBTITLE, stream->type);
  // Two letters of "und"; the third then hides the index.
  EXPECT_STREQ("un", stream->language);
  EXPECT_EQ(-1, stream->physicalId);
  EXPECT_EQ(7, stream->source);

  CDVDStreamHints hints(*stream);
  CDVDOverlayCodecFFmpeg codec;
  CDVDDecoderOptions options;
  // The decoder is set up from nothing but the hints of the demuxer's stream, so decoding also
  // shows that the stream describes itself well enough.
  ASSERT_TRUE(codec.Open(hints, options));
  for (const PacketTime& want : s_oracle)
  {
    DemuxPacket* packet = demux->Read();
    ASSERT_NE(nullptr, packet);
    EXPECT_EQ(0, packet->iStreamId);
    EXPECT_EQ(want.pts, packet->pts);
    EXPECT_EQ(want.size, packet->iSize);

    // A picture spumux placed at the bottom of the PAL frame.
    ASSERT_EQ(OverlayDecodeOverlay, codec.Decode(packet));
    CDVDOverlay* overlay = codec.GetOverlay();
    ASSERT_NE(nullptr, overlay);
    ASSERT_TRUE(overlay->IsOverlayType(OverlayType::Image));
    const auto* image = static_cast<CDVDOverlayImage*>(overlay);
    EXPECT_EQ(want.pts, image->startTime);
    EXPECT_GT(image->stopTime, image->startTime);
    EXPECT_GT(image->y, 576 / 2);
    EXPECT_LE(image->y + image->height, 576);
    EXPECT_LE(image->x + image->width, 720);
    EXPECT_GT(image->width, 0);
    EXPECT_EQ(4, image->paletteColors);
    overlay->Release();
    // A decoded overlay is handed out once; a second call gives null until another packet is
    // decoded.
    EXPECT_EQ(nullptr, codec.GetOverlay());
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  EXPECT_EQ(nullptr, demux->Read());
}

TEST_F(DVDDemuxVobsubTest, IndexLinesGiveTracksTimesAndPositions)
{
  // Mixes good lines with ones that must be passed over: a timestamp before the first id, one with
  // letters in its seconds, and a delay that is no time. The line "id: de" ends in a carriage
  // return, which must not reach the language, and the id without an index number gives physicalId
  // -1.
  const std::string index = WriteIndex(
      "lines.idx", "# VobSub index file, v7\n\nsize: 720x576\npalette: 000000, ffffff\n"
                   "langidx: 0\ntimestamp: 00:00:00:500, filepos: 000000000\n"
                   "id: en, index: 3\ntimestamp: 00:00:01:000, filepos: 000000000\n"
                   "timestamp: 00:00:xx:000, filepos: 000000800\ndelay: soon\n"
                   "delay: -0:0:1:500\ntimestamp: 00:01:02:003, filepos: 000000800\n"
                   "id: de\r\ntimestamp: 00:00:03:200, filepos: 000001000\nscale: 100%, 100%\n");
  CDVDDemuxVobsub demux;
  ASSERT_TRUE(demux.Open(index, 2, Dir() + "vs.sub"));
  ASSERT_EQ(2, demux.GetNrOfStreams());
  EXPECT_EQ(3, demux.GetStream(0)->physicalId);
  EXPECT_STREQ("en", demux.GetStream(0)->language);
  EXPECT_EQ(-1, demux.GetStream(1)->physicalId);
  EXPECT_STREQ("de", demux.GetStream(1)->language);
  // Only the size, palette and scale lines are kept for the decoder, in file order, though scale
  // comes after the tracks. Both streams get the same text, with a terminating zero that accounts
  // for the extra byte.
  const std::string extra = "size: 720x576\npalette: 000000, ffffff\nscale: 100%, 100%\n";
  for (int i = 0; i < 2; ++i)
  {
    CDemuxStream* stream = demux.GetStream(i);
    ASSERT_EQ(extra.size() + 1, stream->extraSize);
    EXPECT_EQ(extra + '\0',
              std::string(reinterpret_cast<char*>(stream->extraData), stream->extraSize));
  }

  // The delay moves what follows it; hexadecimal positions pick the picture.
  EXPECT_EQ(std::vector<Read>({{0, 1000000, s_oracle[0].size},
                               {1, 1700000, s_oracle[2].size},
                               {0, 60503000, s_oracle[1].size}}),
            ReadAll(demux));
}

TEST_F(DVDDemuxVobsubTest, SeekingRereadsEachTracksCurrentPicture)
{
  const std::string index = WriteIndex(
      "two.idx", "id: en, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n"
                 "timestamp: 00:00:05:000, filepos: 000000800\n"
                 "timestamp: 00:00:12:000, filepos: 000001000\n"
                 "timestamp: 00:00:20:000, filepos: 000000000\n"
                 "id: fr, index: 1\ntimestamp: 00:00:02:000, filepos: 000001000\n"
                 "timestamp: 00:00:11:000, filepos: 000000800\n");
  CDVDDemuxVobsub demux;
  ASSERT_TRUE(demux.Open(index, 0, Dir() + "vs.sub"));
  // By time the entries are 1, 2, 5, 11, 12 and 20 s. The first one at or after 10 s is at 11 s;
  // from there the demuxer goes back until both tracks have a picture, at 5 s for track 0 and at 2
  // s for track 1. Five entries are left from 2 s on.
  ASSERT_TRUE(demux.SeekTime(10000));
  std::vector<Read> reads = ReadAll(demux);
  ASSERT_EQ(5u, reads.size());
  EXPECT_EQ(1, reads[0].stream);
  EXPECT_EQ(2000000.0, reads[0].pts);
  EXPECT_EQ(5000000.0, reads[1].pts);
  EXPECT_EQ(11000000.0, reads[2].pts);

  // Stepping back stops at the first entry.
  ASSERT_TRUE(demux.SeekTime(1500));
  // At 1.5 s only track 0 has an earlier picture, so the search for one of track 1 ends at the
  // beginning and all six are read.
  EXPECT_EQ(6u, ReadAll(demux).size());

  // A discarded track is skipped; the other plays on.
  demux.GetStream(1)->SetDiscard(DiscardAll);
  ASSERT_TRUE(demux.SeekTime(0));
  reads = ReadAll(demux);
  // The four entries of track 0 remain out of six.
  ASSERT_EQ(4u, reads.size());
  for (const Read& read : reads)
    EXPECT_EQ(0, read.stream);
}

TEST_F(DVDDemuxVobsubTest, AMissingHalfFailsTheOpen)
{
  CDVDDemuxVobsub missingIndex;
  EXPECT_FALSE(missingIndex.Open(Dir() + "none.idx", 0, Dir() + "vs.sub"));
  // This index exists but has no lonely.sub beside it, so the open fails at the second half, and
  // the service slot turns that failure into null.
  const std::string lonely = WriteIndex("lonely.idx", "id: en, index: 0\n");
  CDVDDemuxVobsub missingSub;
  EXPECT_FALSE(missingSub.Open(lonely, 0, ""));
  EXPECT_EQ(nullptr, GetServices<DVDPlayerServices>()->openVobsub(lonely, 0, ""));
}
