/*
 * Decodes generated clips with the FFmpeg video codec and compares the result picture by picture
 * with what the ffmpeg tool makes of the same file. Make encodes a clip into a temporary folder,
 * FrameMd5 has the tool list the hash and time of each picture, and DecodeFile sends the clip
 * through the program's own input stream, demuxer and codec. CPlayerLoop drives the codec,
 * including the reopen and replay after a failed hardware negotiation, and ExpectSameFrames
 * compares the two lists. The clips and their folder are shared by the fixture's tests.
 */
#include "filesystem/protocols/SpecialProtocol.h"
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/CodecServices.h"
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoCodecFFmpeg.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/md5.h>
#include <libavutil/pixfmt.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using testsupport::CTempFolder;

// Holds a picture from either side. FrameMd5 fills just pts and md5, so the other fields mean
// something for our own decoder alone.
struct Frame
{
  double pts = NOPTS_VALUE; // seconds for ffmpeg's, µs for ours
  std::string md5;
  unsigned flags = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned displayWidth = 0;
  unsigned displayHeight = 0;
  int format = 0;
  double repeat = 0.0;
};

// ok stays false when the tool failed or its output named no time base; frames must not be trusted
// as a reference then.
struct Reference
{
  std::vector<Frame> frames;
  bool ok = false;
};

std::string Hex(const uint8_t digest[16])
{
  // 32 hex digits and a terminator. Each snprintf writes two digits and a null, which the next
  // round overwrites.
  char text[33];
  for (int i = 0; i < 16; ++i)
    std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

// The MD5 of a picture's planes at picture size, as ffmpeg's framemd5 hashes
// the raw frame.
std::string PictureMd5(const DecodedPicture& picture)
{
  // Bytes per sample: the 10 and 16 bit formats store each sample in two bytes, so their rows are
  // twice as long.
  const int bytes = picture.format == RENDER_FMT_YUV420P10 || picture.format == RENDER_FMT_YUV420P16
                        ? 2
                        : 1;
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  for (int p = 0; p < 3; ++p)
  {
    // Chroma rounds up, so a picture 5 wide has 3 chroma columns. Rows are hashed one at a time
    // because lineSize may include padding, which must stay out of the hash.
    const unsigned w = p ? (picture.width + 1) / 2 : picture.width;
    const unsigned h = p ? (picture.height + 1) / 2 : picture.height;
    for (unsigned y = 0; y < h; ++y)
      av_md5_update(md5, picture.data[p] + static_cast<size_t>(y) * picture.lineSize[p],
                    w * static_cast<unsigned>(bytes));
  }
  uint8_t digest[16];
  av_md5_final(md5, digest);
  av_free(md5);
  return Hex(digest);
}

// Owns a copy of the bytes, since the demuxer's packet is freed long before a replay may need
// them. ReadVideo fills the fields by position, so dts has to stay ahead of pts.
struct Packet
{
  std::vector<uint8_t> data;
  double dts;
  double pts;
};

// Feeds packets by the video stream player's protocol and keeps what comes
// out. Packets kept for replay are fed again after a reopen.
class CPlayerLoop
{
public:
  explicit CPlayerLoop(CDVDVideoCodec& codec) : m_codec(codec) {}

  // The packet is kept before it is decoded: if this very call asks for a reopen, the packet has
  // to be among those replayed.
  void Feed(const Packet& packet)
  {
    m_kept.push_back(packet);
    // Drops the oldest packets beyond the codec's replay count but holds at least one, even when
    // that count is 0.
    while (m_kept.size() > std::max<unsigned>(m_codec.GetReplayPacketCount(), 1))
      m_kept.pop_front();
    Run(m_codec.Decode(const_cast<uint8_t*>(packet.data.data()),
                       static_cast<int>(packet.data.size()), packet.dts, packet.pts));
  }

  // A call without data makes the decoder hand out the pictures it still holds back.
  void Drain() { Run(m_codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE)); }

  std::vector<Frame> frames;
  int errors = 0;
  int reopens = 0;

private:
  // Follows one Decode result until the decoder wants data, with a reopen handled before an error
  // and an error before a picture. A result may carry a picture and the wish for data together, so
  // the picture is taken first.
  void Run(int result)
  {
    // The limit turns a decoder that keeps answering without asking for data into a failed test
    // instead of a hang.
    for (int rounds = 0; rounds < 10000; ++rounds)
    {
      if (result & DECODE_REOPEN)
      {
        ++reopens;
        ASSERT_LT(reopens, 3) << "reopened again and again";
        // Feed appends to m_kept, so looping over m_kept itself would change it underfoot. After
        // the swap it is empty and fills again during the replay, ready for another reopen.
        std::deque<Packet> replay;
        replay.swap(m_kept);
        m_codec.Reopen();
        for (const Packet& packet : replay)
          Feed(packet);
        // Each replayed packet went through its own Run inside Feed, so nothing of the old result
        // is left to handle.
        return;
      }
      if (result & DECODE_ERROR)
      {
        ++errors;
        return;
      }
      if (result & DECODE_PICTURE)
      {
        DecodedPicture picture;
        m_codec.ClearPicture(&picture);
        ASSERT_TRUE(m_codec.GetPicture(&picture));
        Frame frame;
        frame.pts = picture.pts;
        // Hashed right away: the frame keeps no pointer into the decoder's buffers, which later
        // calls may reuse.
        frame.md5 = PictureMd5(picture);
        frame.flags = picture.flags;
        frame.width = picture.width;
        frame.height = picture.height;
        frame.displayWidth = picture.displayWidth;
        frame.displayHeight = picture.displayHeight;
        frame.format = picture.format;
        frame.repeat = picture.repeatPicture;
        frames.push_back(frame);
      }
      if (result & DECODE_WANTS_DATA)
        return;
      // There was no wish for data yet, so the decoder is asked for more output without a new
      // packet.
      result = m_codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
    }
    FAIL() << "the decoder never asked for data";
  }

  CDVDVideoCodec& m_codec;
  std::deque<Packet> m_kept;
};

class VideoCodecFFmpegTest : public testsupport::LoadedSettingsTest
{
protected:
  // Runs once for the whole suite. Without the ffmpeg tool s_haveTools stays false and Make then
  // refuses each clip.
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
    s_folder = std::make_unique<CTempFolder>("pemtar-videocodec");
    s_haveTools = testsupport::HaveTool("ffmpeg");
  }
  static void TearDownTestSuite() { s_folder.reset(); }

  static std::string Path(const std::string& name) { return s_folder->Path(name); }

  // Made once per suite; false when this ffmpeg cannot make it.
  static bool Make(const std::string& name, std::vector<std::string> args)
  {
    if (!s_haveTools)
      return false;
    // The name alone is the key: a second call with other arguments gets the first clip. Failures
    // are remembered too, so an encoder that is absent is not tried again.
    auto found = s_made.find(name);
    if (found != s_made.end())
      return found->second;
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(Path(name));
    const bool ok = testsupport::RunTool(command, "", "", false, std::chrono::seconds(120)) == 0;
    s_made[name] = ok;
    return ok;
  }

  // ffmpeg's own decode of the first video stream, one line per frame.
  static Reference FrameMd5(const std::string& name, std::vector<std::string> filters = {})
  {
    Reference reference;
    // passthrough keeps the tool from repeating or dropping pictures to even out the rate, which
    // would break the comparison by position.
    std::vector<std::string> command = {"ffmpeg",   "-v",   "error", "-y",        "-i",
                                        Path(name), "-map", "0:v:0", "-fps_mode", "passthrough"};
    // The extra arguments stand between input and output, so they act on the decoded pictures.
    command.insert(command.end(), filters.begin(), filters.end());
    const std::string out = Path(name + ".framemd5");
    command.insert(command.end(), {"-f", "framemd5", out});
    if (testsupport::RunTool(command, "", "", false, std::chrono::seconds(120)) != 0)
      return reference;
    std::ifstream in(out);
    double tb = 0.0;
    for (std::string line; std::getline(in, line);)
    {
      int num = 0;
      int den = 0;
      // The header gives the time base, for example "#tb 0: 1/25"; the times in the lines below it
      // count in that unit.
      if (std::sscanf(line.c_str(), "#tb 0: %d/%d", &num, &den) == 2)
        tb = static_cast<double>(num) / den;
      if (line.empty() || line[0] == '#')
        continue;
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, ',');)
        fields.push_back(field.substr(field.find_first_not_of(' ')));
      if (fields.size() < 6)
        continue;
      Frame frame;
      // Field 2 is the presentation time and field 5 the hash. With a time base of 1/25 a time of
      // 3 becomes 0.12 seconds.
      frame.pts = std::stod(fields[2]) * tb;
      frame.md5 = fields[5];
      reference.frames.push_back(frame);
    }
    reference.ok = tb > 0.0;
    return reference;
  }

  struct Opened
  {
    // The demuxer reads from the input. Members are destroyed in reverse order, so the demuxer
    // goes first and input must stay declared before it.
    std::unique_ptr<CDVDInputStream> input;
    std::unique_ptr<CDVDDemux> demux;
    int stream = -1;
  };

  // On a failure the result comes back with stream still at -1, which callers check before they
  // touch demux.
  static Opened OpenFile(const std::string& name)
  {
    Opened opened;
    const std::string path = Path(name);
    opened.input.reset(CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
    if (!opened.input || !opened.input->Open(path.c_str(), "", false))
      return opened;
    opened.demux.reset(CDVDFactoryDemuxer::CreateDemuxer(opened.input.get(), false));
    if (!opened.demux)
      return opened;
    for (int i = 0; i < opened.demux->GetNrOfStreams(); ++i)
    {
      CDemuxStream* stream = opened.demux->GetStream(i);
      if (stream && stream->type == STREAMTYPE_VIDEO)
      {
        // Stores the stream's id rather than the loop index, because packets are matched by
        // iStreamId.
        opened.stream = stream->id;
        break;
      }
    }
    return opened;
  }

  // Reads to the end of the file, so a second call on the same Opened would not yield the clip
  // again. Empty packets and those of other streams are freed without being kept.
  static std::vector<Packet> ReadVideo(Opened& opened)
  {
    std::vector<Packet> packets;
    while (DemuxPacket* packet = opened.demux->Read())
    {
      if (packet->iSize > 0 && packet->iStreamId == opened.stream)
        packets.push_back({std::vector<uint8_t>(packet->pData, packet->pData + packet->iSize),
                           packet->dts, packet->pts});
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    return packets;
  }

  // The formats the pretended renderer takes. 4:2:2 and 4:4:4 are absent, so such clips have to
  // arrive converted.
  static CDVDDecoderOptions RendererFormats()
  {
    CDVDDecoderOptions options;
    options.formats = {RENDER_FMT_YUV420P, RENDER_FMT_YUV420P10, RENDER_FMT_NV12};
    return options;
  }

  struct Run
  {
    std::vector<Frame> frames;
    int errors = 0;
    int reopens = 0;
    int state = 0;
    std::string name;
    bool opened = false;
  };

  // Demuxes and decodes the whole file; before decoding, setup may adjust
  // the hints and the decoder.
  static Run DecodeFile(const std::string& name, bool software,
                        const std::function<void(CDVDVideoCodecFFmpeg&)>& setup = {},
                        const std::function<void(CDVDStreamHints&)>& adjust = {})
  {
    Run run;
    Opened opened = OpenFile(name);
    // Early returns leave run.opened false, and the tests assert on that field before they look at
    // the frames.
    if (opened.stream < 0)
      return run;
    CDVDStreamHints hints(*opened.demux->GetStream(opened.stream));
    hints.software = software;
    // adjust must run before Open, which reads the hints; setup needs an open codec and runs
    // before the first packet.
    if (adjust)
      adjust(hints);
    CDVDDecoderOptions options = RendererFormats();
    CDVDVideoCodecFFmpeg codec;
    run.opened = codec.Open(hints, options);
    if (!run.opened)
      return run;
    if (setup)
      setup(codec);
    CPlayerLoop loop(codec);
    for (const Packet& packet : ReadVideo(opened))
      loop.Feed(packet);
    loop.Drain();
    run.frames = loop.frames;
    run.errors = loop.errors;
    run.reopens = loop.reopens;
    // Read after the last packet, so it shows where a negotiation and reopen ended, not the state
    // Open chose.
    run.state = codec.GetDecoderState();
    run.name = codec.GetName();
    return run;
  }

  static void ExpectSameFrames(const Run& run, const Reference& reference, const std::string& what)
  {
    ASSERT_TRUE(reference.ok) << what;
    // Both lists are indexed together below, so a different length has to end the check here.
    ASSERT_EQ(run.frames.size(), reference.frames.size()) << what;
    // Times compare from the first picture that has one.
    size_t first = 0;
    // The decoder may give the first pictures no time. The same index is then used as the starting
    // point on both sides.
    while (first < run.frames.size() && run.frames[first].pts == NOPTS_VALUE)
      ++first;
    const double ours0 = first < run.frames.size() ? run.frames[first].pts : 0.0;
    const double theirs0 = first < run.frames.size() ? reference.frames[first].pts : 0.0;
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
      EXPECT_EQ(run.frames[i].md5, reference.frames[i].md5) << what << " picture " << i;
      if (run.frames[i].pts != NOPTS_VALUE)
      {
        // Ours are microseconds and the tool's are seconds, and a container may start at an
        // offset, so distances from the starting picture are compared. 1440000 after 1400000 is
        // 0.04 s and must match 0.04 within 2 ms.
        EXPECT_NEAR((run.frames[i].pts - ours0) / 1e6, reference.frames[i].pts - theirs0, 0.002)
            << what << " picture " << i;
      }
    }
  }

  static inline std::unique_ptr<CTempFolder> s_folder;
  static inline bool s_haveTools = false;
  static inline std::map<std::string, bool> s_made;
};

// Two seconds at 25 pictures per second, so a clip without further filters has 50 pictures of
// 96x64.
const std::vector<std::string> Source = {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25",
                                         "-t", "2"};

// The tail follows the input arguments, so its options apply to the encoded output; Make adds the
// file name after it.
std::vector<std::string> With(std::vector<std::string> tail)
{
  std::vector<std::string> args = Source;
  args.insert(args.end(), tail.begin(), tail.end());
  return args;
}

TEST_F(VideoCodecFFmpegTest, EveryPictureEqualsFFmpegsOwnDecode)
{
  struct Case
  {
    const char* file;
    std::vector<std::string> args;
    int format;
    // False for a codec that does not go through format negotiation here and therefore stays in
    // its first state without a reopen.
    bool negotiates = true;
  };
  const std::vector<Case> cases = {
      {"h264.mp4", With({"-c:v", "libx264", "-bf", "3", "-g", "12", "-pix_fmt", "yuv420p"}),
       RENDER_FMT_YUV420P},
      {"hevc.mkv",
       With({"-c:v", "libx265", "-x265-params", "log-level=none:keyint=10:bframes=2", "-pix_fmt",
             "yuv420p"}),
       RENDER_FMT_YUV420P},
      {"hevc10.mkv",
       With({"-c:v", "libx265", "-x265-params", "log-level=none:keyint=10", "-pix_fmt",
             "yuv420p10le"}),
       RENDER_FMT_YUV420P10},
      {"mpeg2.ts", With({"-c:v", "mpeg2video", "-bf", "2", "-g", "12"}), RENDER_FMT_YUV420P},
      {"mpeg4.avi", With({"-c:v", "mpeg4", "-bf", "1", "-g", "12"}), RENDER_FMT_YUV420P},
      {"vp9.webm", With({"-c:v", "libvpx-vp9", "-deadline", "realtime", "-g", "12"}),
       RENDER_FMT_YUV420P},
      {"av1.mkv", With({"-c:v", "libaom-av1", "-cpu-used", "8", "-g", "12", "-row-mt", "1"}),
       RENDER_FMT_YUV420P, false},
  };
  for (const auto& c : cases)
  {
    // Some builds of ffmpeg have no encoder for every format; such a clip is reported and passed
    // over.
    if (!Make(c.file, c.args))
    {
      std::printf("skipped %s: this ffmpeg cannot make it\n", c.file);
      continue;
    }
    const Reference reference = FrameMd5(c.file);
    // One reference serves both runs, since the pictures must be the same however the decoder was
    // started.
    for (bool software : {true, false})
    {
      const std::string what = std::string(c.file) + (software ? " software" : " default");
      const Run run = DecodeFile(c.file, software);
      ASSERT_TRUE(run.opened) << what;
      EXPECT_EQ(run.errors, 0) << what;
      ExpectSameFrames(run, reference, what);
      if (!run.frames.empty())
      {
        EXPECT_EQ(run.frames[0].format, c.format) << what;
        EXPECT_EQ(run.frames[0].width, 96u) << what;
        EXPECT_EQ(run.frames[0].height, 64u) << what;
      }
      EXPECT_EQ(run.name.rfind("ff-", 0), 0u) << what;

      // With "videoplayer.usedxva2" on, a codec that negotiates formats
      // finds no hardware decoder once and reopens with frame threads.
      const int state = software       ? DECODER_STATE_SOFTWARE
                        : c.negotiates ? DECODER_STATE_FRAME_THREADS
                                       : DECODER_STATE_HARDWARE;
      // The AV1 clip keeps the hardware state although nothing decoded it in hardware: that state
      // changes when a negotiation fails, and none took place.
      EXPECT_EQ(run.state, state) << what;
      // The replay after the reopen must neither lose nor double a picture, which the comparison
      // by position above has already checked.
      EXPECT_EQ(run.reopens, !software && c.negotiates ? 1 : 0) << what;
    }
  }
}

TEST(VideoCodecFFmpegSizes, CroppingAndDisplaySizes)
{
  // The second size wins when it is smaller by a little: 1080 and 1079 are 8 and 9 below 1088 and
  // are taken, 1078 is 10 below and is not. A larger size or 0 leaves the first one standing.
  EXPECT_EQ(CDVDVideoCodecFFmpeg::CroppedSize(1088, 1080), 1080u);
  EXPECT_EQ(CDVDVideoCodecFFmpeg::CroppedSize(1088, 1078), 1088u);
  EXPECT_EQ(CDVDVideoCodecFFmpeg::CroppedSize(1088, 1079), 1079u);
  EXPECT_EQ(CDVDVideoCodecFFmpeg::CroppedSize(1080, 1088), 1080u);
  EXPECT_EQ(CDVDVideoCodecFFmpeg::CroppedSize(1088, 0), 1088u);

  struct Case
  {
    unsigned width, height;
    int num, den;
    unsigned displayWidth, displayHeight;
  };
  // The width is scaled by num/den unless it would grow past the picture: 720 * 8 / 9 = 640. For
  // 1440x1080 at 4:3 it would be 1920, so the width stays and the height becomes 1080 * 3 / 4 =
  // 810, lowered to 808. A ratio of 0 leaves the size alone.
  const Case cases[] = {
      {720, 480, 8, 9, 640, 480},   {1440, 1080, 4, 3, 1440, 808},  {720, 576, 0, 1, 720, 576},
      {720, 576, 16, 11, 720, 396}, {1920, 1080, 1, 1, 1920, 1080},
  };
  for (const auto& c : cases)
  {
    unsigned w = 0;
    unsigned h = 0;
    CDVDVideoCodecFFmpeg::DisplaySize(c.width, c.height, c.num, c.den, w, h);
    EXPECT_EQ(w, c.displayWidth) << c.width << "x" << c.height << " " << c.num << "/" << c.den;
    EXPECT_EQ(h, c.displayHeight) << c.width << "x" << c.height << " " << c.num << "/" << c.den;
  }
}

TEST_F(VideoCodecFFmpegTest, FilterTextsAndAcceptedFormats)
{
  CDVDStreamHints hints;
  hints.codec = AV_CODEC_ID_H264;
  hints.type = STREAMTYPE_VIDEO;
  hints.orientation = 90;
  hints.software = true;
  CDVDDecoderOptions options;
  options.formats = {RENDER_FMT_YUV420P, RENDER_FMT_NV12, RENDER_FMT_YUYV422};
  CDVDVideoCodecFFmpeg codec;
  ASSERT_TRUE(codec.Open(hints, options));
  // Accepted formats follow the order of the renderer's list, and YUV420P brings its full-range
  // twin YUVJ420P along.
  EXPECT_EQ(codec.GetAcceptedFormats(),
            (std::vector<int>{AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_NONE,
                              AV_PIX_FMT_YUYV422, AV_PIX_FMT_NONE}));

  struct Case
  {
    int orientation;
    unsigned flags;
    const char* filters;
    unsigned result;
  };
  // Bit 0x40 picks a rotation from the orientation, and 45 degrees has no filter text though the
  // bit is still returned. With 0x41 the text holds just the deinterlacer, while both bits come
  // back. 0x31 differs from 0x41 in the yadif mode.
  const Case cases[] = {
      {90, 0x41, "yadif=1:-1", 0x41},
      {90, 0x40, "transpose=1", 0x40},
      {180, 0x40, "vflip,hflip", 0x40},
      {270, 0x40, "transpose=2", 0x40},
      {45, 0x40, "", 0x40},
      {0, 0x31, "yadif=0:-1:1", 0x31},
      {0, 0x0f, "yadif=1:-1", 0x01},
      {0, 0x00, "", 0x00},
      {90, 0x02, "", 0x02},
  };
  for (const auto& c : cases)
  {
    // The orientation is a hint read by Open, so each row closes the codec and opens it again. No
    // packet is decoded, so the requested text is what gets checked.
    hints.orientation = c.orientation;
    codec.Dispose();
    ASSERT_TRUE(codec.Open(hints, options));
    EXPECT_EQ(codec.SetFilters(c.flags), c.result) << c.flags;
    EXPECT_EQ(codec.GetFiltersNext(), c.filters) << c.orientation << " " << c.flags;
  }
  EXPECT_STREQ(codec.GetName(), "ff-h264");

  // Both variables start at values other than the expected ones, so GetCodecStats has to write
  // them. Before the first picture it reports no time and -1 drops.
  double pts = 0.0;
  int dropped = 0;
  EXPECT_TRUE(codec.GetCodecStats(pts, dropped));
  EXPECT_EQ(dropped, -1);
  EXPECT_EQ(pts, NOPTS_VALUE);

  // Not open: every call answers an error.
  codec.Dispose();
  EXPECT_EQ(codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE), DECODE_ERROR);
  // Disposing a codec that is already closed must be allowed.
  codec.Dispose();

  hints.codec = 0x7fff0; // no decoder for it
  EXPECT_FALSE(codec.Open(hints, options));
}

TEST_F(VideoCodecFFmpegTest, RepeatedTimesAndPicturesBeforeTheFirstKeyFrame)
{
  ASSERT_TRUE(
      Make("h264.mp4", With({"-c:v", "libx264", "-bf", "3", "-g", "12", "-pix_fmt", "yuv420p"})));
  ASSERT_TRUE(Make("mpeg2.ts", With({"-c:v", "mpeg2video", "-bf", "2", "-g", "12"})));

  // Every packet with the same time: FFmpeg repeats it, the decoder answers
  // no time and half a frame less.
  {
    Opened opened = OpenFile("h264.mp4");
    ASSERT_GE(opened.stream, 0);
    CDVDStreamHints hints(*opened.demux->GetStream(opened.stream));
    // Software decoding avoids the reopen, so each packet is decoded just once.
    hints.software = true;
    CDVDDecoderOptions options = RendererFormats();
    CDVDVideoCodecFFmpeg codec;
    ASSERT_TRUE(codec.Open(hints, options));
    CPlayerLoop loop(codec);
    for (Packet packet : ReadVideo(opened))
    {
      packet.pts = 1000000.0;
      packet.dts = 1000000.0;
      loop.Feed(packet);
    }
    loop.Drain();
    // The picture after a repeat has a time to compare again.
    ASSERT_EQ(loop.frames.size(), 50u);
    for (size_t i = 0; i < loop.frames.size(); ++i)
    {
      // Picture 0 keeps the time, picture 1 repeats it and gets none, and picture 2 then has no
      // earlier time to match and keeps it again. So the odd pictures are the repeats, each with
      // -0.5.
      const bool repeat = i % 2 == 1;
      EXPECT_EQ(loop.frames[i].pts, repeat ? NOPTS_VALUE : 1000000.0) << i;
      EXPECT_EQ(loop.frames[i].repeat, repeat ? -0.5 : 0.0) << i;
    }
  }

  // MPEG-2 from the middle of a group: pictures until the key frame are
  // marked dropped; H.264 counts as started with any picture.
  for (const char* file : {"mpeg2.ts", "h264.mp4"})
  {
    const Reference reference = FrameMd5(file);
    Opened opened = OpenFile(file);
    ASSERT_GE(opened.stream, 0);
    CDVDStreamHints hints(*opened.demux->GetStream(opened.stream));
    CDVDDecoderOptions options = RendererFormats();
    CDVDVideoCodecFFmpeg codec;
    ASSERT_TRUE(codec.Open(hints, options));
    CPlayerLoop loop(codec);
    const std::vector<Packet> packets = ReadVideo(opened);
    ASSERT_GT(packets.size(), 30u);
    for (size_t i = 0; i < 20; ++i)
      loop.Feed(packets[i]);
    // Reset mid-stream and go on from a packet inside the next group.
    codec.Reset();
    // Marks where the pictures after the reset begin; the earlier ones are not examined.
    const size_t before = loop.frames.size();
    // Groups are at most 12 pictures long, so a key picture still lies ahead of packet 17 in the
    // 50.
    for (size_t i = 17; i < packets.size(); ++i)
      loop.Feed(packets[i]);
    loop.Drain();
    ASSERT_GT(loop.frames.size(), before);
    const bool h264 = std::string(file) == "h264.mp4";
    // Set by the first picture that has a time and is not marked dropped. From then on a dropped
    // mark is an error.
    bool keySeen = false;
    for (size_t i = before; i < loop.frames.size(); ++i)
    {
      const Frame& frame = loop.frames[i];
      const bool dropped = frame.flags & PICTURE_DROPPED;
      // Whatever is shown is the picture ffmpeg decodes at that time: no
      // stale picture from before the reset.
      if (!dropped && frame.pts != NOPTS_VALUE)
      {
        keySeen = true;
        bool found = false;
        // Time and hash must match in the same reference picture. Absolute times are compared
        // here, within 2000 µs, without removing a starting offset.
        for (const Frame& theirs : reference.frames)
          found |= std::fabs(theirs.pts * 1e6 - frame.pts) < 2000.0 && theirs.md5 == frame.md5;
        EXPECT_TRUE(found) << file << " picture at " << frame.pts;
      }
      if (h264 || keySeen)
      {
        EXPECT_FALSE(dropped) << file << " " << i;
      }
    }
    // Fails when each picture was dropped or had no time, a case in which the loop above would
    // have checked nothing.
    EXPECT_TRUE(keySeen) << file;
  }
}

TEST_F(VideoCodecFFmpegTest, FilterGraphEqualsFFmpegsFilters)
{
  struct Case
  {
    const char* file;
    std::vector<std::string> args;
    std::vector<std::string> reference;
    unsigned filters;
    unsigned width;
    unsigned height;
  };
  // yadif=1:-1 gives one picture per field, so the interlaced clip yields more pictures than it
  // has frames. The rotated clip needs no reference filter because the tool turns pictures by the
  // display matrix itself, which swaps 96x64 to 64x96. The last two request no filter and test the
  // conversion to 4:2:0.
  const std::vector<Case> cases = {
      {"interlaced.ts",
       With({"-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "1", "-g", "12"}),
       {"-vf", "yadif=1:-1"},
       FILTER_YADIF,
       96,
       64},
      // The tag reaches the container's display matrix only on a copy.
      {"rotated.mp4",
       {"-i", Path("h264.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90"},
       {},
       FILTER_ROTATE,
       64,
       96},
      {"h422.mkv",
       With({"-c:v", "libx264", "-pix_fmt", "yuv422p", "-g", "12"}),
       {"-pix_fmt", "yuv420p"},
       0,
       96,
       64},
      {"h444.mkv",
       With({"-c:v", "libx264", "-pix_fmt", "yuv444p", "-g", "12"}),
       {"-pix_fmt", "yuv420p"},
       0,
       96,
       64},
  };
  // Has to exist before the loop, because rotated.mp4 is copied from it.
  ASSERT_TRUE(
      Make("h264.mp4", With({"-c:v", "libx264", "-bf", "3", "-g", "12", "-pix_fmt", "yuv420p"})));
  for (const auto& c : cases)
  {
    ASSERT_TRUE(Make(c.file, c.args)) << c.file;
    const Reference reference = FrameMd5(c.file, c.reference);
    // The filters are set before the first packet and software is off, so a request must survive
    // the reopen that a failed negotiation causes.
    const Run run = DecodeFile(c.file, false,
                               [&](CDVDVideoCodecFFmpeg& codec) { codec.SetFilters(c.filters); });
    ASSERT_TRUE(run.opened) << c.file;
    EXPECT_EQ(run.errors, 0) << c.file;
    ExpectSameFrames(run, reference, c.file);
    ASSERT_FALSE(run.frames.empty());
    EXPECT_EQ(run.frames[0].format, RENDER_FMT_YUV420P) << c.file;
    EXPECT_EQ(run.frames[0].width, c.width) << c.file;
    EXPECT_EQ(run.frames[0].height, c.height) << c.file;
  }
}

TEST_F(VideoCodecFFmpegTest, AFilterThatFailsLetsThePictureThroughUnfiltered)
{
  // yadif takes no picture narrower than three columns.
  ASSERT_TRUE(Make("tiny.mkv", {"-f", "lavfi", "-i", "testsrc2=size=2x2:rate=25", "-t", "1", "-c:v",
                                "libx264", "-g", "12"}));
  // Made without a filter on purpose: the pictures have to arrive unchanged, and the failing
  // filter may not count as a decoding error.
  const Reference reference = FrameMd5("tiny.mkv");
  const Run run = DecodeFile("tiny.mkv", true,
                             [](CDVDVideoCodecFFmpeg& codec) { codec.SetFilters(FILTER_YADIF); });
  ASSERT_TRUE(run.opened);
  EXPECT_EQ(run.errors, 0);
  ExpectSameFrames(run, reference, "tiny.mkv");
}

TEST_F(VideoCodecFFmpegTest, DamagedPacketsReportErrorsAndDecodingGoesOn)
{
  ASSERT_TRUE(
      Make("h264.mp4", With({"-c:v", "libx264", "-bf", "3", "-g", "12", "-pix_fmt", "yuv420p"})));
  ASSERT_TRUE(Make("mpeg2.ts", With({"-c:v", "mpeg2video", "-bf", "2", "-g", "12"})));
  for (const char* file : {"h264.mp4", "mpeg2.ts"})
  {
    for (bool software : {true, false})
    {
      Opened opened = OpenFile(file);
      ASSERT_GE(opened.stream, 0);
      CDVDStreamHints hints(*opened.demux->GetStream(opened.stream));
      hints.software = software;
      CDVDDecoderOptions options = RendererFormats();
      CDVDVideoCodecFFmpeg codec;
      ASSERT_TRUE(codec.Open(hints, options));
      CPlayerLoop loop(codec);
      std::vector<Packet> packets = ReadVideo(opened);
      // A fixed seed gives the same damage in each run, so a failure can be repeated.
      uint32_t seed = 12345;
      for (size_t i = 0; i < packets.size(); ++i)
      {
        // Works on a copy and leaves the packets read from the file as they are.
        Packet packet = packets[i];
        // Every third packet from the tenth on: its start overwritten and
        // bits flipped throughout.
        if (i >= 10 && i % 3 == 0)
        {
          // Writes 0xff, 0xfe and so on down to 0xf8; the limit covers packets shorter than 8
          // bytes.
          for (size_t b = 0; b < std::min<size_t>(8, packet.data.size()); ++b)
            packet.data[b] = static_cast<uint8_t>(0xff - b);
          for (size_t b = 0; b < packet.data.size(); b += 7)
          {
            // A linear congruential step with unsigned wraparound. The bit to flip comes from the
            // upper half, because the low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            packet.data[b] ^= static_cast<uint8_t>(1u << ((seed >> 16) % 8));
          }
        }
        loop.Feed(packet);
      }
      loop.Drain();
      const std::string what = std::string(file) + (software ? " software" : " default");
      // H.264 refuses the broken units; MPEG-2 conceals them.
      if (std::string(file) == "h264.mp4")
      {
        EXPECT_GT(loop.errors, 0) << what;
      }
      // Pictures keep coming well past the first damage (0.4 s).
      double first = 1e300;
      double last = -1e300;
      for (const Frame& frame : loop.frames)
      {
        if (frame.pts == NOPTS_VALUE)
          continue;
        first = std::min(first, frame.pts);
        last = std::max(last, frame.pts);
      }
      // The first damaged packet has index 12, about half a second in. A span above one second
      // therefore needs pictures from after it.
      EXPECT_GT(last - first, 1.0e6) << what;
    }
  }
}

} // namespace
