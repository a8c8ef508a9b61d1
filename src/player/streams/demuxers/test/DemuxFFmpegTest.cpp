/*
 * Runs CDVDDemuxFFmpeg over media made once per suite with ffmpeg and mkvmerge, and over local
 * test servers, and checks it against ffprobe or against figures known from how a file was made.
 * Most tests open a path with OpenPath(), read it with ReadAll() and match it with Probe() output
 * cut up by Lines() and Fields(). Tests that choose the stream analysis or abort an open build the
 * input and the demuxer by hand. Static flags set in SetUpTestSuite() decide what is skipped.
 */
#include "filesystem/protocols/SpecialProtocol.h"
#include "player/streams/demuxers/DVDDemuxFFmpeg.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStreamFFmpeg.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/streams/inputs/DVDInputStreamFile.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using testsupport::CTempFolder;

// A copy of the fields under test, so that the real packet can be freed at once and whole runs can
// be compared.
struct Packet
{
  int stream;
  double pts;
  double dts;
  int size;
};

// The demuxer reads through the input by plain pointer. Members are destroyed in reverse order, so
// the input must stay declared first to outlive it.
struct Opened
{
  std::unique_ptr<CDVDInputStream> input;
  std::unique_ptr<CDVDDemux> demux;
};

// Reports failure through null members: no input when none could be created, an input without a
// demuxer when opening either of them failed. Callers therefore check demux before use.
Opened OpenPath(const std::string& path, const std::string& content = "", bool fileinfo = false)
{
  Opened opened;
  opened.input.reset(CDVDInputStreamFactory::CreateInputStream(nullptr, path, content, false));
  if (!opened.input || !opened.input->Open(path.c_str(), content, false))
    return opened;
  opened.demux.reset(CDVDFactoryDemuxer::CreateDemuxer(opened.input.get(), fileinfo));
  return opened;
}

// Looks at the bytes behind the payload, so the packet must have a buffer; ReadAll() calls it for
// non-empty packets only.
bool PaddingIsZero(const DemuxPacket* packet)
{
  for (int i = 0; i < DEMUX_PACKET_PADDING; ++i)
  {
    if (packet->pData[packet->iSize + i] != 0)
      return false;
  }
  return true;
}

// Every packet to the end; empty ones are skipped, the padding checked.
std::vector<Packet> ReadAll(CDVDDemux& demux, size_t limit = 100000)
{
  std::vector<Packet> packets;
  // The limit counts the packets kept, not the reads: empty packets do not use it up.
  while (packets.size() < limit)
  {
    DemuxPacket* packet = demux.Read();
    if (!packet)
      break;
    if (packet->iSize > 0)
    {
      EXPECT_TRUE(PaddingIsZero(packet));
      packets.push_back({packet->iStreamId, packet->pts, packet->dts, packet->iSize});
    }
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  return packets;
}

// Blank lines are dropped because tests take the number of lines as the number of streams or
// packets.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
  {
    if (!line.empty())
      lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line)
{
  std::vector<std::string> fields;
  std::istringstream in(line);
  // An empty field in the middle is kept, one after the last comma is not: "a,,b" gives three
  // fields, "a,b," gives two. Callers check the size before they index.
  for (std::string field; std::getline(in, field, ',');)
    fields.push_back(field);
  return fields;
}

// The exit code is not looked at, so a failed probe shows as output that is too short for the
// caller's checks.
std::string Probe(const std::vector<std::string>& args)
{
  std::vector<std::string> command = {"ffprobe", "-v", "error"};
  command.insert(command.end(), args.begin(), args.end());
  std::string output;
  testsupport::RunToolForOutput(command, output);
  return output;
}

// The player time ffprobe's seconds give: relative to the container's start,
// with up to half a second before it counting as the start.
double Expected(const std::string& seconds, double start)
{
  if (seconds.empty() || seconds == "N/A")
    return NOPTS_VALUE;
  const double t = std::stod(seconds);
  // With a start of 1.4, "1.5" gives 100000 and "1.0" gives 0, as 1.0 + 0.5 is past the start.
  // "0.5" reaches only 1.0, so it keeps its own time, 500000.
  if (t > start)
    return (t - start) * 1e6;
  if (t + 0.5 > start)
    return 0.0;
  return t * 1e6;
}

class DemuxFFmpegTest : public ::testing::Test
{
protected:
  // Wires the services, points the temp path into the suite's folder and makes the media. The temp
  // path has to be set before a file is opened, because opening a Matroska file saves its fonts
  // there.
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
    s_folder = std::make_unique<CTempFolder>("pemtar-demux");
    std::filesystem::create_directories(s_folder->Root() / "temp");
    CSpecialPaths::SetTempPath(s_folder->Folder() + "temp/");
    s_haveTools = testsupport::HaveTool("ffmpeg") && testsupport::HaveTool("ffprobe");
    if (!s_haveTools)
      return;
    auto make = [](std::vector<std::string> args) {
      std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
      command.insert(command.end(), args.begin(), args.end());
      return testsupport::RunTool(command, "", "", false, std::chrono::seconds(120)) == 0;
    };
    // Tests rely on these figures. movie.mp4 runs 60 seconds at 10 frames per second with a key
    // frame at least every 20 frames, so every 2 seconds. two.ts has two programs, whose videos
    // differ in size (96x64 and 32x32) so that a mix-up shows. tone.mkv has sound only. If one
    // command fails, the whole suite skips.
    s_haveTools = make({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000", "-t", "60", "-c:v", "libx264", "-g",
                        "20", "-c:a", "aac", "-metadata:s:a:0", "language=ger",
                        Path("movie.mp4")}) &&
                  make({"-t",          "4",
                        "-f",          "lavfi",
                        "-i",          "testsrc=size=96x64:rate=25",
                        "-t",          "4",
                        "-f",          "lavfi",
                        "-i",          "sine=frequency=440:sample_rate=48000",
                        "-t",          "4",
                        "-f",          "lavfi",
                        "-i",          "testsrc=size=32x32:rate=25",
                        "-t",          "4",
                        "-f",          "lavfi",
                        "-i",          "sine=frequency=220:sample_rate=44100",
                        "-map",        "0",
                        "-map",        "1",
                        "-map",        "2",
                        "-map",        "3",
                        "-c:v",        "mpeg2video",
                        "-c:a",        "mp2",
                        "-program",    "title=one:st=0:st=1",
                        "-program",    "title=two:st=2:st=3",
                        Path("two.ts")}) &&
                  make({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "2",
                        "-ac", "2", Path("tone.wav")}) &&
                  make({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2",
                        Path("tone.flac")}) &&
                  make({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2",
                        "-c:a", "flac", Path("tone.mkv")});
    if (!s_haveTools)
      return;
    testsupport::WriteFile(s_folder->Root() / "subs.srt",
                           "1\n00:00:00,500 --> 00:00:01,500\nhello\n\n"
                           "2\n00:00:02,000 --> 00:00:03,000\nworld\n");
    // The second chapter starts at 1 second, which the chapter test expects back.
    testsupport::WriteFile(s_folder->Root() / "chapters.txt",
                           "CHAPTER01=00:00:00.000\nCHAPTER01NAME=First\n"
                           "CHAPTER02=00:00:01.000\nCHAPTER02NAME=Second\n");
    // Not a real font: the tests only look at whether and where it is saved.
    testsupport::WriteFile(s_folder->Root() / "font.ttf", std::string(64, 'F'));
    // Kept apart from s_haveTools, so that a missing mkvmerge, HEVC or Opus encoder costs only the
    // Matroska checks. mkvmerge adds the chapters and attaches the same font twice, once under a
    // name that climbs out of its folder. It exits with 1 on warnings, which counts as failure
    // here.
    s_haveMkv = testsupport::HaveTool("mkvmerge") &&
                make({"-f",
                      "lavfi",
                      "-i",
                      "testsrc=size=64x48:rate=10",
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=frequency=440:sample_rate=48000",
                      "-i",
                      Path("subs.srt"),
                      "-t",
                      "3",
                      "-map",
                      "0",
                      "-map",
                      "1",
                      "-map",
                      "2",
                      "-c:v",
                      "libx265",
                      "-x265-params",
                      "log-level=none:keyint=5",
                      "-c:a",
                      "libopus",
                      "-c:s",
                      "srt",
                      "-metadata:s:s:0",
                      "language=fre",
                      Path("plain.mkv")}) &&
                testsupport::RunTool({"mkvmerge", "-q", "-o", Path("movie.mkv"), "--chapters",
                                      Path("chapters.txt"), "--attachment-name", "../escaped.ttf",
                                      "--attachment-mime-type", "application/x-truetype-font",
                                      "--attach-file", Path("font.ttf"), "--attachment-name",
                                      "good.ttf", "--attachment-mime-type",
                                      "application/x-truetype-font", "--attach-file",
                                      Path("font.ttf"), Path("plain.mkv")},
                                     "", "", false, std::chrono::seconds(60)) == 0;
  }

  static void TearDownTestSuite() { s_folder.reset(); }

  void SetUp() override
  {
    if (!s_haveTools)
      GTEST_SKIP() << "ffmpeg and ffprobe are needed";
  }

  static std::string Path(const std::string& name) { return s_folder->Path(name); }

  static std::unique_ptr<CTempFolder> s_folder;
  static bool s_haveTools;
  static bool s_haveMkv;
};

std::unique_ptr<CTempFolder> DemuxFFmpegTest::s_folder;
bool DemuxFFmpegTest::s_haveTools = false;
bool DemuxFFmpegTest::s_haveMkv = false;

// Opens each file and compares the published streams one by one with ffprobe's, in the same order:
// stream id 0 is the first line, and so on.
TEST_F(DemuxFFmpegTest, StreamRecordsMatchFfprobe)
{
  std::vector<std::string> files = {"movie.mp4", "tone.wav", "tone.flac", "two.ts"};
  if (s_haveMkv)
    files.push_back("movie.mkv");
  for (const std::string& name : files)
  {
    Opened opened = OpenPath(Path(name), "", true);
    ASSERT_TRUE(opened.demux) << name;
    const std::string entries = "stream=codec_type,codec_name,width,height,sample_rate,channels"
                                ":stream_tags=language";
    std::vector<std::string> expected = Lines(
        Probe({"-show_entries", entries, "-of", "csv=p=0", Path(name)}));
    // Of the transport stream only the first program's streams are published.
    if (name == "two.ts")
      expected.resize(2);
    ASSERT_EQ(opened.demux->GetNrOfStreams(), static_cast<int>(expected.size())) << name;
    for (int id = 0; id < opened.demux->GetNrOfStreams(); ++id)
    {
      const CDemuxStream* stream = opened.demux->GetStream(id);
      ASSERT_TRUE(stream);
      EXPECT_EQ(stream->id, id);
      // ffprobe writes fields in its own order, not the order asked for: the codec name comes
      // first and the type second. The two after that are width and height for video, sample rate
      // and channels for sound.
      const std::vector<std::string> f = Fields(expected[static_cast<size_t>(id)]);
      ASSERT_GE(f.size(), 2u) << expected[static_cast<size_t>(id)];
      EXPECT_EQ(f[0], avcodec_get_name(static_cast<AVCodecID>(stream->codec))) << name;
      if (f[1] == "video")
      {
        ASSERT_EQ(stream->type, STREAMTYPE_VIDEO);
        const auto* video = static_cast<const CDemuxStreamVideo*>(stream);
        EXPECT_EQ(std::to_string(video->width), f[2]) << name;
        EXPECT_EQ(std::to_string(video->height), f[3]) << name;
        // The lower bound of 1 keeps a frame rate scale of 0 from dividing by zero.
        EXPECT_EQ(video->fpsRate / std::max(video->fpsScale, 1), name == "two.ts" ? 25 : 10)
            << name;
      }
      else if (f[1] == "audio")
      {
        ASSERT_EQ(stream->type, STREAMTYPE_AUDIO);
        const auto* audio = static_cast<const CDemuxStreamAudio*>(stream);
        EXPECT_EQ(std::to_string(audio->sampleRate), f[2]) << name;
        EXPECT_EQ(std::to_string(audio->channels), f[3]) << name;
      }
      else if (f[1] == "subtitle")
        EXPECT_EQ(stream->type, STREAMTYPE_SUBTITLE);
      else
        EXPECT_EQ(stream->type, STREAMTYPE_NONE) << f[1];
      // An attachment has no size or sound fields, so its language follows the type directly. A
      // line without that field means no language tag, and the record must then hold an empty
      // string.
      const size_t languageAt = f[1] == "attachment" ? 2 : 4;
      EXPECT_EQ(std::string(stream->language), f.size() > languageAt ? f[languageAt] : "") << name;
    }
  }
}

// The Matroska sound starts with a packet at 0: a time like any other.
TEST_F(DemuxFFmpegTest, PacketTimesMatchFfprobeFromTheContainerStart)
{
  std::vector<std::string> files = {"movie.mp4", "tone.mkv"};
  if (s_haveMkv)
    files.push_back("movie.mkv");
  for (const std::string& name : files)
  {
    Opened opened = OpenPath(Path(name));
    ASSERT_TRUE(opened.demux) << name;
    const bool matroska = name.ends_with(".mkv");
    // at() throws when ffprobe gave nothing, which fails the test instead of comparing with a
    // made-up start.
    const double start = std::stod(
        Lines(Probe({"-show_entries", "format=start_time", "-of", "csv=p=0", Path(name)})).at(0));
    const std::vector<std::string> expected = Lines(
        Probe({"-show_entries", "packet=stream_index,pts,dts,pts_time,dts_time,size", "-of",
               "csv=p=0", Path(name)}));
    const std::vector<Packet> packets = ReadAll(*opened.demux);
    // ReadAll() leaves out empty packets, so the counts must agree exactly; the loop below also
    // needs this to index both lists.
    ASSERT_EQ(packets.size(), expected.size()) << name;
    for (size_t i = 0; i < packets.size(); ++i)
    {
      const std::vector<std::string> f = Fields(expected[i]);
      ASSERT_GE(f.size(), 6u) << expected[i];
      EXPECT_EQ(std::to_string(packets[i].stream), f[0]);
      // Matroska video without a codec tag keeps no decoding times.
      const bool noDts = matroska &&
                         opened.demux->GetStream(packets[i].stream)->type == STREAMTYPE_VIDEO;
      // ffprobe's order again: stream, raw pts, pts in seconds, raw dts, dts in seconds, size.
      // Hence 2 and 4 for the times and 5 for the size.
      const double pts = Expected(f[2], start);
      const double dts = noDts ? NOPTS_VALUE : Expected(f[4], start);
      // ffprobe prints seconds to six decimals, so rounding can cost a microsecond or so. A
      // missing time is NOPTS_VALUE on both sides and matches exactly.
      EXPECT_NEAR(packets[i].pts, pts, 2.0) << name << " packet " << i;
      EXPECT_NEAR(packets[i].dts, dts, 2.0) << name << " packet " << i;
      EXPECT_EQ(std::to_string(packets[i].size), f[5]);
    }
  }
  Opened movie = OpenPath(Path("movie.mp4"));
  ASSERT_TRUE(movie.demux);
  EXPECT_EQ(movie.demux->GetStreamLength(), 60000);
}

TEST_F(DemuxFFmpegTest, ResetStartsOverAndNamesTheCodecs)
{
  Opened opened = OpenPath(Path("movie.mp4"));
  ASSERT_TRUE(opened.demux);
  const std::vector<Packet> first = ReadAll(*opened.demux, 30);
  // Moves the reader well past the first 30 packets; without this, Reset() would have little to
  // undo.
  ReadAll(*opened.demux, 300);
  opened.demux->Reset();
  const std::vector<Packet> again = ReadAll(*opened.demux, 30);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i)
  {
    EXPECT_EQ(again[i].stream, first[i].stream) << i;
    EXPECT_EQ(again[i].pts, first[i].pts) << i;
  }

  struct Case
  {
    int id;
    const char* codec;
    const char* info;
  };
  // The video's name is the tag stored in the MP4, not FFmpeg's name for the codec. The longer
  // info text is only searched for the codec's name, as the rest of it may vary.
  const Case cases[] = {{0, "avc1", "h264"}, {1, "aac", "aac"}};
  for (const Case& c : cases)
  {
    std::string codec;
    opened.demux->GetStreamCodecName(c.id, codec);
    EXPECT_EQ(codec, c.codec);
    std::string info;
    opened.demux->GetStream(c.id)->GetStreamInfo(info);
    EXPECT_NE(info.find(c.info), std::string::npos) << info;
  }
}

TEST_F(DemuxFFmpegTest, SeekTimeLandsOnTheKeyFrameBefore)
{
  Opened opened = OpenPath(Path("movie.mp4"));
  ASSERT_TRUE(opened.demux);
  double start = 0;
  // Takes milliseconds and gives the start back in microseconds: 30000 becomes 30000000.
  ASSERT_TRUE(opened.demux->SeekTime(30000, true, &start));
  EXPECT_DOUBLE_EQ(start, 30000000.0);
  // Sound packets may come first after the seek, so several packets are tried and the first video
  // packet decides. Its time is copied before the packet is freed.
  for (int i = 0; i < 50; ++i)
  {
    DemuxPacket* packet = opened.demux->Read();
    ASSERT_TRUE(packet);
    const bool video = opened.demux->GetStream(packet->iStreamId) &&
                       opened.demux->GetStream(packet->iStreamId)->type == STREAMTYPE_VIDEO;
    const double pts = packet->pts;
    CDVDDemuxUtils::FreeDemuxPacket(packet);
    if (!video)
      continue;
    // Key frames are at most 2 seconds apart, so the one at or before 30 seconds lies between 28
    // and 30. The 1 is slack for rounding.
    EXPECT_LE(pts, 30000000.0 + 1);
    EXPECT_GE(pts, 28000000.0 - 1);
    return;
  }
  FAIL() << "no video packet after the seek";
}

// The encoder's delay and padding that FFmpeg gives a stream's packets go
// with them to the decoder, the start's again after a seek back to it.
TEST_F(DemuxFFmpegTest, PacketsCarryTheirStartAndEndTrim)
{
  for (const char* codec : {"libopus", "libmp3lame"})
  {
    SCOPED_TRACE(codec);
    // The fourth letter tells the encoders apart, 'o' in libopus and 'm' in libmp3lame, and picks
    // the file's extension.
    const std::string song = Path(std::string("trim.") + (codec[3] == 'o' ? "opus" : "mp3"));
    ASSERT_EQ(0,
              testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "sine=sample_rate=48000:duration=1.01", "-c:a", codec, song}));
    // Totals over all packets. ffprobe prints these lines only for packets that carry trim data;
    // 13 and 16 are the lengths of the two prefixes.
    uint32_t start = 0;
    uint32_t end = 0;
    for (const std::string& line : Lines(Probe({"-show_packets", song})))
    {
      if (line.starts_with("skip_samples="))
        start += static_cast<uint32_t>(std::stoul(line.substr(13)));
      else if (line.starts_with("discard_padding="))
        end += static_cast<uint32_t>(std::stoul(line.substr(16)));
    }
    // Without trim in the file, zero would equal zero below and the test would prove nothing.
    ASSERT_GT(start, 0u);
    ASSERT_GT(end, 0u);

    Opened opened = OpenPath(song);
    ASSERT_TRUE(opened.demux);
    // Uses up one packet. At the end of the file the packet is null: the trim is then all zero,
    // and freeing null does nothing.
    const auto firstTrim = [&] {
      DemuxPacket* packet = opened.demux->Read();
      const DemuxPacketTrim trim = packet ? CDVDDemuxUtils::Trim(packet) : DemuxPacketTrim{};
      CDVDDemuxUtils::FreeDemuxPacket(packet);
      return trim.skipStart;
    };
    EXPECT_EQ(start, firstTrim());
    uint32_t ends = 0;
    while (DemuxPacket* packet = opened.demux->Read())
    {
      // The first packet carries the whole start trim; a value on a later one would cut samples
      // out of the middle of the song.
      EXPECT_EQ(0u, CDVDDemuxUtils::Trim(packet).skipStart);
      ends += CDVDDemuxUtils::Trim(packet).skipEnd;
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    EXPECT_EQ(end, ends);
    ASSERT_TRUE(opened.demux->SeekTime(0, true));
    EXPECT_EQ(start, firstTrim());
  }
}

// A forward seek past the last key frame of a film with long groups lands
// on the key frame before it rather than at the end: a step forward six
// seconds before the end must not end the film.
TEST_F(DemuxFFmpegTest, ForwardSeekPastTheLastKeyFrameKeepsTheFilmGoing)
{
  const std::string film = Path("long-groups.mkv");
  // 20 seconds at 25 frames are 500 frames. A fixed group of 250, with scene cuts turned off, puts
  // key frames at 0 and 10 seconds and nowhere else.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=64x48:rate=25:duration=20", "-c:v", "libx264",
                                     "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", film},
                                    "", "", false, std::chrono::seconds(60)));
  Opened opened = OpenPath(film);
  ASSERT_TRUE(opened.demux);
  // No key frame follows 14 seconds, so a strictly forward seek has nowhere to land. The result
  // must be the one at 10 seconds, 10000000 microseconds.
  ASSERT_TRUE(opened.demux->SeekTime(14000, false));
  const std::vector<Packet> packets = ReadAll(*opened.demux);
  ASSERT_FALSE(packets.empty()) << "the seek ended the film";
  EXPECT_NEAR(packets.front().pts, 10000000.0, 200000.0);
  double last = 0;
  for (const Packet& packet : packets)
    last = std::max(last, packet.pts);
  // Frame 499 is the last and starts at 499 / 25 = 19.96 seconds, so reading went on to the real
  // end. The highest time is taken because B pictures make the last packet an unreliable guide.
  EXPECT_NEAR(last, 19960000.0, 200000.0);
}

TEST_F(DemuxFFmpegTest, ByteSeekAndSpeedDiscardLevels)
{
  Opened opened = OpenPath(Path("two.ts"));
  ASSERT_TRUE(opened.demux);
  auto* demux = static_cast<CDVDDemuxFFmpeg*>(opened.demux.get());
  // The middle of the file need not be a packet boundary; the demuxer has to find its way back
  // into the stream and deliver a packet.
  ASSERT_TRUE(demux->SeekByte(opened.input->GetLength() / 2));
  DemuxPacket* packet = demux->Read();
  ASSERT_TRUE(packet);
  CDVDDemuxUtils::FreeDemuxPacket(packet);

  struct Case
  {
    int speed;
    int discard;
  };
  // 0 and 1000 keep every frame, 3000 drops only bidirectional frames, and 8000 and the reverse
  // speed keep key frames alone. Returning to NONE at the end checks that the level is lifted
  // again, and the loop expects it on every stream, sound included.
  const Case cases[] = {{8000, AVDISCARD_NONKEY},
                        {3000, AVDISCARD_BIDIR},
                        {-2000, AVDISCARD_NONKEY},
                        {0, AVDISCARD_NONE},
                        {1000, AVDISCARD_NONE}};
  for (const Case& c : cases)
  {
    demux->SetSpeed(c.speed);
    for (int id = 0; id < demux->GetNrOfStreams(); ++id)
      EXPECT_EQ(demux->GetStreamDiscard(id), c.discard) << c.speed;
  }
}

TEST_F(DemuxFFmpegTest, MatroskaChaptersAndFontAttachments)
{
  if (!s_haveMkv)
    GTEST_SKIP() << "mkvmerge and the HEVC and Opus encoders are needed";
  Opened opened = OpenPath(Path("movie.mkv"));
  ASSERT_TRUE(opened.demux);
  CDVDDemux& demux = *opened.demux;
  EXPECT_EQ(demux.GetChapterCount(), 2);
  std::string name;
  demux.GetChapterName(name, 2);
  EXPECT_EQ(name, "Second");
  // Chapters count from 1 and the position is in seconds, as written in chapters.txt.
  EXPECT_EQ(demux.GetChapterPos(2), 1);

  // The safe name is saved, the one that climbs out of the folder is not.
  EXPECT_TRUE(std::filesystem::exists(Path("temp/fonts/good.ttf")));
  // Opening alone has already saved the attachments; no packet has been read so far.
  EXPECT_FALSE(std::filesystem::exists(Path("temp/escaped.ttf")));
  EXPECT_FALSE(std::filesystem::exists(Path("temp/fonts/../escaped.ttf")));

  // Video without a codec tag loses its dts in this container.
  bool sawVideo = false;
  for (const Packet& p : ReadAll(demux, 20))
  {
    if (demux.GetStream(p.stream)->type != STREAMTYPE_VIDEO)
      continue;
    sawVideo = true;
    EXPECT_EQ(p.dts, NOPTS_VALUE);
  }
  // Without this, a run of 20 packets with no video among them would pass unchecked.
  EXPECT_TRUE(sawVideo);

  // The seek lands on the key frame before the chapter; reading on reaches it.
  ASSERT_TRUE(demux.SeekChapter(2));
  ReadAll(demux, 60);
  EXPECT_EQ(demux.GetChapter(), 2);
}

TEST_F(DemuxFFmpegTest, TimesCountFromTheContainerStart)
{
  struct Case
  {
    double seconds;
    double start;
    double expected;
  };
  // The same rule that Expected() applies to ffprobe's times. 9.8 + 0.5 is past 10, so it counts
  // as the start; 9.3 + 0.5 is only 9.8, so 9.3 stays as it is.
  const Case cases[] = {
      {10.5, 10.0, 500000.0},
      // Up to half a second early is the start; earlier keeps its own time.
      {9.8, 10.0, 0.0},
      {9.3, 10.0, 9300000.0},
      {-0.2, 0.0, 0.0},
      {3.0, 0.0, 3000000.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CDVDDemuxFFmpeg::RelativeToStart(c.seconds, c.start), c.expected, 0.01)
        << c.seconds << " from " << c.start;
}

TEST_F(DemuxFFmpegTest, DtsInWavOpensAsDts)
{
  const CTempFolder folder;
  const std::string dts = folder.Path("tone.dts");
  // FFmpeg marks its DTS encoder as experimental and refuses to use it without -strict -2.
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100", "-t", "1", "-ac", "2",
                                  "-c:a", "dca", "-strict", "-2", dts}),
            0);
  const std::string payload = testsupport::ReadFile(dts);
  ASSERT_FALSE(payload.empty());
  // A CD-style wav: the header says PCM, the data is DTS.
  auto le = [](uint32_t value, int bytes) {
    // Lowest byte first, as RIFF stores numbers: 16 in four bytes is 10 00 00 00.
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
  };
  // 36 is what stands between the RIFF size field and the payload: 4 for "WAVE", 24 for the format
  // chunk and 8 for the data chunk's header. The format is plain PCM, two channels of 16 bits, so
  // 4 bytes per frame and 44100 * 4 = 176400 per second.
  const std::string wav = "RIFF" + le(36 + static_cast<uint32_t>(payload.size()), 4) + "WAVE" +
                          "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) + le(176400, 4) +
                          le(4, 2) + le(16, 2) + "data" +
                          le(static_cast<uint32_t>(payload.size()), 4) + payload;
  const std::string path = folder.Write("dts.wav", wav);

  Opened opened = OpenPath(path);
  ASSERT_TRUE(opened.demux);
  ASSERT_EQ(opened.demux->GetNrOfStreams(), 1);
  // Going by the header alone would give a PCM codec; the demuxer has to look at the data.
  EXPECT_EQ(opened.demux->GetStream(0)->codec, AV_CODEC_ID_DTS);
}

TEST_F(DemuxFFmpegTest, FontNamesAreBaseNamesOnly)
{
  struct Case
  {
    const char* name;
    const char* saved;
  };
  // An empty result means that the name is refused. Both kinds of slash, the colon, control
  // characters and the dot names are refused outright; nothing is cut down to a usable rest, so
  // "a/b.ttf" does not become "b.ttf".
  const Case cases[] = {{"good.ttf", "good.ttf"},
                        {"../x", ""},
                        {"a/b.ttf", ""},
                        {"a\\b.ttf", ""},
                        {"", ""},
                        {"..", ""},
                        {".", ""},
                        {"bad\x01.ttf", ""},
                        {"c:font.ttf", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(CDVDDemuxFFmpeg::FontFileName(c.name), c.saved) << c.name;
}

TEST_F(DemuxFFmpegTest, TransportStreamWaitsForItsVideoBeforeHandingOutPackets)
{
  // With and without the stream analysis (live streams skip it).
  for (const bool streamInfo : {true, false})
  {
    // Built by hand because OpenPath() cannot turn the analysis off. The input comes first so that
    // it outlives the demuxer that reads from it.
    CDVDInputStreamFile input;
    ASSERT_TRUE(input.Open(Path("two.ts").c_str(), "", false));
    CDVDDemuxFFmpeg demux;
    ASSERT_TRUE(demux.Open(&input, streamInfo, false));
    bool sawData = false;
    bool sawChange = false;
    int empty = 0;
    // Runs until the first real data. The bound stops a demuxer that would hand out empty packets
    // forever, and a null packet fails at once, since it would mean the end came before any data.
    for (int i = 0; i < 2000 && !sawData; ++i)
    {
      DemuxPacket* packet = demux.Read();
      ASSERT_TRUE(packet);
      // Special packets use ids that are no stream's index, so they are told apart here and must
      // not reach GetStream().
      sawChange |= packet->iStreamId == DMX_SPECIALID_STREAMCHANGE;
      empty += packet->iSize == 0 ? 1 : 0;
      if (packet->iStreamId >= 0 && packet->iSize > 0)
      {
        sawData = true;
        // Only the first program's two streams are published.
        EXPECT_EQ(demux.GetNrOfStreams(), 2);
        const CDemuxStreamVideo* video = nullptr;
        for (int id = 0; id < demux.GetNrOfStreams(); ++id)
        {
          if (demux.GetStream(id)->type == STREAMTYPE_VIDEO)
            video = static_cast<const CDemuxStreamVideo*>(demux.GetStream(id));
        }
        // By the first data packet the video's size has to be known. 96x64 is the first program's;
        // 32x32 would mean that the second one was picked.
        ASSERT_TRUE(video);
        EXPECT_EQ(video->width, 96);
        EXPECT_EQ(video->height, 64);
      }
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    EXPECT_TRUE(sawData) << streamInfo;
    // The empty packets are the waiting itself: the demuxer returns them while it has nothing to
    // publish, so that the caller does not take the pause for the end.
    EXPECT_GT(empty, 0) << streamInfo;
    // Without the analysis the program is found while reading, and the
    // player is told to read the stream list again.
    EXPECT_EQ(sawChange, !streamInfo);
  }
}

// The length a transport stream grows to while it is read counts in the
// packets' own time, so the time played never runs past it; read live,
// without the analysis, the container has no start time to count from.
TEST_F(DemuxFFmpegTest, ATransportStreamsLengthCountsAsItsPacketsDo)
{
  for (const bool streamInfo : {true, false})
  {
    CDVDInputStreamFile input;
    ASSERT_TRUE(input.Open(Path("two.ts").c_str(), "", false));
    CDVDDemuxFFmpeg demux;
    ASSERT_TRUE(demux.Open(&input, streamInfo, false));
    // The highest decoding time over all streams. Sound and video are interleaved, so the last
    // packet read need not hold it, and packets without a time must not lower it.
    double last = NOPTS_VALUE;
    while (DemuxPacket* packet = demux.Read())
    {
      if (packet->iStreamId >= 0 && packet->dts != NOPTS_VALUE &&
          (last == NOPTS_VALUE || packet->dts > last))
        last = packet->dts;
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    ASSERT_NE(NOPTS_VALUE, last) << streamInfo;
    // Microseconds to milliseconds: a last dts of 3960000 must give a length within 100 of 3960.
    // The length is asked for after the last read, when it has grown to its final value.
    EXPECT_NEAR(last / 1000, demux.GetStreamLength(), 100) << streamInfo;
  }
}

// A recording's teletext pages may all come in its first second, before
// the first picture tells the demuxer the video's size: they are kept.
TEST_F(DemuxFFmpegTest, TransportStreamKeepsTeletextWhileWaitingForItsVideo)
{
  const std::string pages = Path("pages.ts");
  const std::string recording = Path("recording.ts");
  ASSERT_EQ(
      0, testsupport::RunTool({std::string(PEMTAR_SOURCE_DIR) + "/tools/make-teletext-ts", pages}));
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "color=gray:s=720x576:d=4",
                                     "-i",     pages,   "-map",  "0:v",
                                     "-map",   "1:s",   "-c:v",  "mpeg2video",
                                     "-c:s",   "copy",  "-f",    "mpegts",
                                     recording},
                                    "", "", false, std::chrono::seconds(120)));
  // One line per subtitle packet, so the number of lines is the number of packets that must
  // arrive.
  const size_t expected = Lines(Probe({"-select_streams", "s", "-show_entries", "packet=size",
                                       "-of", "csv=p=0", recording}))
                              .size();
  ASSERT_GT(expected, 0u);

  CDVDInputStreamFile input;
  ASSERT_TRUE(input.Open(recording.c_str(), "", false));
  CDVDDemuxFFmpeg demux;
  ASSERT_TRUE(demux.Open(&input, true, false));
  // Counts every teletext packet to the end of the file. If those that come before the first
  // picture were thrown away, the total would fall short of ffprobe's.
  size_t teletext = 0;
  for (const Packet& packet : ReadAll(demux))
  {
    const CDemuxStream* stream = demux.GetStream(packet.stream);
    ASSERT_TRUE(stream);
    teletext += stream->codec == AV_CODEC_ID_DVB_TELETEXT ? 1 : 0;
  }
  EXPECT_EQ(teletext, expected);
}

TEST_F(DemuxFFmpegTest, BrokenFilesDoNotOpen)
{
  std::string movie = testsupport::ReadFile(Path("movie.mp4"));
  const CTempFolder folder;
  std::string random(4096, '\0');
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes on every
  // run, the first being 0x6C. A failure can therefore be repeated.
  unsigned int seed = 7;
  for (char& c : random)
    c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  // ffmpeg writes an MP4's index at the end unless told otherwise, so the first 200 bytes do not
  // describe a single stream.
  const std::string files[] = {folder.Write("empty.mp4", ""), folder.Write("random.bin", random),
                               folder.Write("truncated.mp4", movie.substr(0, 200))};
  for (const std::string& path : files)
  {
    Opened opened = OpenPath(path);
    // Only says that a stream class was found for the path; the refusal shows as the missing
    // demuxer.
    ASSERT_TRUE(opened.input) << path;
    EXPECT_FALSE(opened.demux) << path;
  }
}

TEST_F(DemuxFFmpegTest, ServedFileDemuxesAsTheLocalOne)
{
  testsupport::CNginxServer nginx;
  if (!nginx.Running())
    GTEST_SKIP() << "nginx not available";
  std::filesystem::copy_file(Path("movie.mp4"), nginx.Root() / "movie.mp4");
  // Declared before the opened files, so it is destroyed after them and stays available while they
  // are read.
  testsupport::CScopedFileCache cache;

  Opened local = OpenPath(Path("movie.mp4"));
  Opened served = OpenPath(nginx.Url("movie.mp4"));
  ASSERT_TRUE(local.demux);
  ASSERT_TRUE(served.demux);
  const std::vector<Packet> a = ReadAll(*local.demux);
  const std::vector<Packet> b = ReadAll(*served.demux);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
  {
    EXPECT_EQ(a[i].stream, b[i].stream);
    // Equal to the last bit, not just near: the same bytes go through the same arithmetic.
    EXPECT_EQ(a[i].pts, b[i].pts);
    EXPECT_EQ(a[i].dts, b[i].dts);
    EXPECT_EQ(a[i].size, b[i].size);
  }
}

// A playlist from a server must not make the player read the user's own files. Two playlists
// differ only in where their one segment lies, on the server or on the local disk.
TEST_F(DemuxFFmpegTest, ServedPlaylistMayNotNameALocalFile)
{
  testsupport::CNginxServer nginx;
  if (!nginx.Running())
    GTEST_SKIP() << "nginx not available";
  std::filesystem::copy_file(Path("two.ts"), nginx.Root() / "seg.ts");
  const std::string segment = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n";
  testsupport::WriteFile(nginx.Root() / "remote.m3u8",
                         segment + nginx.Url("seg.ts") + "\n#EXT-X-ENDLIST\n");
  testsupport::WriteFile(nginx.Root() / "local.m3u8",
                         segment + "file://" + Path("two.ts") + "\n#EXT-X-ENDLIST\n");

  // The control case: it shows that the server, the playlist form and the segment all work, so
  // that the other playlist can fail only because of its file address.
  Opened remote = OpenPath(nginx.Url("remote.m3u8"));
  ASSERT_TRUE(remote.input);
  EXPECT_EQ(remote.input->GetStreamType(), INPUT_TYPE_FFMPEG);
  ASSERT_TRUE(remote.demux);
  EXPECT_FALSE(ReadAll(*remote.demux, 50).empty());

  Opened local = OpenPath(nginx.Url("local.m3u8"));
  // The refusal may come at opening or later, at the first segment. Either is fine as long as no
  // data packet gets through.
  if (local.demux)
  {
    EXPECT_TRUE(ReadAll(*local.demux, 50).empty());
  }
}

TEST_F(DemuxFFmpegTest, TlsPeersAreVerified)
{
  // The test CA is not among the system's, so its server is not trusted.
  testsupport::CNginxServer nginx("", true);
  if (!nginx.Running() || nginx.TlsPort() <= 0)
    GTEST_SKIP() << "nginx with TLS not available";
  std::filesystem::copy_file(Path("two.ts"), nginx.Root() / "seg.ts");
  testsupport::WriteFile(nginx.Root() / "live.m3u8",
                         "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nseg.ts\n#EXT-X-ENDLIST\n");

  // The server itself answers to a client that trusts the test CA.
  ASSERT_EQ(testsupport::RunTool({"ffprobe", "-v", "error", "-tls_verify", "1", "-ca_file",
                                  nginx.CaFile(), nginx.TlsUrl("live.m3u8")}),
            0);
  // The input opens without connecting, so the refused certificate shows only when the demuxer
  // opens. The ffprobe run above rules out a broken server as the reason.
  Opened tls = OpenPath(nginx.TlsUrl("live.m3u8"));
  ASSERT_TRUE(tls.input);
  EXPECT_EQ(tls.input->GetStreamType(), INPUT_TYPE_FFMPEG);
  EXPECT_FALSE(tls.demux);
}

TEST_F(DemuxFFmpegTest, HlsPlaysTheVariantOfTheHighestBandwidth)
{
  testsupport::CNginxServer nginx;
  if (!nginx.Running())
    GTEST_SKIP() << "nginx not available";
  const std::filesystem::path hls = nginx.Root() / "hls";
  std::filesystem::create_directories(hls);
  // Variant 0 is 64x48 at 400 kbit/s and variant 1 is 32x24 at 100 kbit/s. The different widths
  // tell at the end which one was really played.
  ASSERT_EQ(testsupport::RunTool({"ffmpeg",
                                  "-v",
                                  "error",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc=size=64x48:rate=10",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc=size=32x24:rate=10",
                                  "-t",
                                  "2",
                                  "-map",
                                  "0:v",
                                  "-map",
                                  "1:v",
                                  "-c:v",
                                  "mpeg2video",
                                  "-b:v:0",
                                  "400k",
                                  "-b:v:1",
                                  "100k",
                                  "-f",
                                  "hls",
                                  "-hls_time",
                                  "1",
                                  "-hls_playlist_type",
                                  "vod",
                                  "-master_pl_name",
                                  "master.m3u8",
                                  "-var_stream_map",
                                  "v:0 v:1",
                                  "-hls_segment_filename",
                                  (hls / "v%v_%03d.ts").string(),
                                  (hls / "v%v.m3u8").string()}),
            0);

  // "network.bandwidth" 0 is no limit: the variant of the highest bandwidth
  // the master names.
  std::string best;
  // Below every real bandwidth, so the first variant is taken whatever its value.
  long long most = -1;
  std::istringstream lines(testsupport::ReadFile(hls / "master.m3u8"));
  for (std::string line; std::getline(lines, line);)
  {
    const size_t at = line.find("BANDWIDTH=");
    if (line.rfind("#EXT-X-STREAM-INF:", 0) != 0 || at == std::string::npos)
      continue;
    const long long bandwidth = std::atoll(line.c_str() + at + 10);
    std::string uri;
    // In a master playlist the address is the line after its #EXT-X-STREAM-INF line, so it is read
    // here and the outer loop does not see it. The 10 above is the length of "BANDWIDTH=".
    std::getline(lines, uri);
    if (bandwidth > most)
    {
      most = bandwidth;
      best = uri;
    }
  }
  ASSERT_FALSE(best.empty());
  Opened opened = OpenPath(nginx.Url("hls/master.m3u8"));
  ASSERT_TRUE(opened.demux);
  // The input must end up naming the chosen variant's playlist and no longer the master.
  EXPECT_EQ(opened.input->GetFileName(), nginx.Url("hls/" + best));
  const std::vector<Packet> packets = ReadAll(*opened.demux);
  EXPECT_FALSE(packets.empty());
  ASSERT_GE(opened.demux->GetNrOfStreams(), 1);
  const auto* video = static_cast<const CDemuxStreamVideo*>(opened.demux->GetStream(0));
  ASSERT_EQ(video->type, STREAMTYPE_VIDEO);
  EXPECT_EQ(video->width, 64) << "the 400 kbit/s variant";
}

TEST_F(DemuxFFmpegTest, AbortEndsAnOpenThatWaitsForTheServer)
{
  const CTempFolder folder;
  // The server accepts connections and never answers. It keeps each socket in a list, because
  // Python would otherwise close it and the client would stop waiting by itself. Port 0 lets the
  // system pick a free one, which the script prints.
  const std::string script = folder.Write("silent.py", R"(import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print("PORT", s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
)");
  testsupport::CPythonServer server(script);
  ASSERT_TRUE(server.Running());

  const std::string url = server.Url("live.m3u8");
  // The player aborts the input stream or the demuxer, from its own thread.
  for (const bool viaDemuxer : {false, true})
  {
    CDVDInputStreamFFmpeg input;
    // Succeeds although the server is silent: this input does not connect yet, and the wait
    // happens inside the demuxer's Open().
    ASSERT_TRUE(input.Open(url.c_str(), "", false));
    CDVDDemuxFFmpeg demux;
    const auto begin = std::chrono::steady_clock::now();
    std::thread aborter([&input, &demux, viaDemuxer] {
      // Leaves Open() time to reach its wait, so that the abort interrupts it and does not come
      // before it.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (viaDemuxer)
        demux.Abort();
      else
        input.Abort();
    });
    EXPECT_FALSE(demux.Open(&input, true, false));
    // The thread holds references to input and demux, so it must end before they go out of scope;
    // destroying a thread that was not joined would also end the program.
    aborter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << viaDemuxer;
  }
}

TEST_F(DemuxFFmpegTest, UrlOptionsBecomeRequestHeadersWithoutLineBreaks)
{
  const CTempFolder folder;
  const std::string seen = folder.Path("request.txt");
  // Each request's headers are added to the file before the 404 goes out, so they are complete by
  // the time Open() has failed.
  const std::string script = folder.Write("record.py", R"(import http.server, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[1], "a") as out:
            out.write(str(self.headers))
        self.send_error(404)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
)");
  testsupport::CPythonServer server(script, {seen});
  ASSERT_TRUE(server.Running());

  // Options follow the '|' and are URL-encoded. %0D%0A decodes to a line break, which in a request
  // would start a header of its own, "Injected: yes".
  const std::string url = server.Url("live.m3u8") +
                          "|User-Agent=a&Referer=b&X-Evil=1%0D%0AInjected:%20yes";
  CDVDInputStreamFFmpeg input;
  ASSERT_TRUE(input.Open(url.c_str(), "", false));
  CDVDDemuxFFmpeg demux;
  EXPECT_FALSE(demux.Open(&input, true, false));
  const std::string request = testsupport::ReadFile(seen);
  EXPECT_NE(request.find("User-Agent: a\n"), std::string::npos) << request;
  EXPECT_NE(request.find("Referer: b\n"), std::string::npos) << request;
  // The option with the line break must vanish as a whole: neither the part after the break nor
  // the name before it may be sent.
  EXPECT_EQ(request.find("Injected"), std::string::npos) << request;
  EXPECT_EQ(request.find("X-Evil"), std::string::npos) << request;
}

// L16 is bare big-endian samples with no header, so the rate and the channel count can come only
// from the content type.
TEST_F(DemuxFFmpegTest, L16ContentTakesItsParametersFromTheServer)
{
  testsupport::CNginxServer nginx(
      "location /l16/ { default_type \"audio/L16;rate=48000;channels=1\"; }");
  if (!nginx.Running())
    GTEST_SKIP() << "nginx not available";
  std::filesystem::create_directories(nginx.Root() / "l16");
  // 96000 bytes are 48000 samples of 2 bytes, one second of mono silence.
  testsupport::WriteFile(nginx.Root() / "l16" / "pcm", std::string(96000, '\0'));

  Opened opened = OpenPath(nginx.Url("l16/pcm"), "audio/L16;rate=48000;channels=1");
  ASSERT_TRUE(opened.demux);
  ASSERT_EQ(opened.demux->GetNrOfStreams(), 1);
  const auto* audio = static_cast<const CDemuxStreamAudio*>(opened.demux->GetStream(0));
  ASSERT_EQ(audio->type, STREAMTYPE_AUDIO);
  EXPECT_EQ(audio->codec, AV_CODEC_ID_PCM_S16BE);
  EXPECT_EQ(audio->sampleRate, 48000);
  EXPECT_EQ(audio->channels, 1);
}

} // namespace
