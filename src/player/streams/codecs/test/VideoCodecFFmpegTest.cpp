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

struct Reference
{
  std::vector<Frame> frames;
  bool ok = false;
};

std::string Hex(const uint8_t digest[16])
{
  char text[33];
  for (int i = 0; i < 16; ++i)
    std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

// The MD5 of a picture's planes at picture size, as ffmpeg's framemd5 hashes
// the raw frame.
std::string PictureMd5(const DecodedPicture& picture)
{
  const int bytes = picture.format == RENDER_FMT_YUV420P10 || picture.format == RENDER_FMT_YUV420P16
                        ? 2
                        : 1;
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  for (int p = 0; p < 3; ++p)
  {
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

  void Feed(const Packet& packet)
  {
    m_kept.push_back(packet);
    while (m_kept.size() > std::max<unsigned>(m_codec.GetReplayPacketCount(), 1))
      m_kept.pop_front();
    Run(m_codec.Decode(const_cast<uint8_t*>(packet.data.data()),
                       static_cast<int>(packet.data.size()), packet.dts, packet.pts));
  }

  void Drain() { Run(m_codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE)); }

  std::vector<Frame> frames;
  int errors = 0;
  int reopens = 0;

private:
  void Run(int result)
  {
    for (int rounds = 0; rounds < 10000; ++rounds)
    {
      if (result & DECODE_REOPEN)
      {
        ++reopens;
        ASSERT_LT(reopens, 3) << "reopened again and again";
        std::deque<Packet> replay;
        replay.swap(m_kept);
        m_codec.Reopen();
        for (const Packet& packet : replay)
          Feed(packet);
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
    std::vector<std::string> command = {"ffmpeg",   "-v",   "error", "-y",        "-i",
                                        Path(name), "-map", "0:v:0", "-fps_mode", "passthrough"};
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
      frame.pts = std::stod(fields[2]) * tb;
      frame.md5 = fields[5];
      reference.frames.push_back(frame);
    }
    reference.ok = tb > 0.0;
    return reference;
  }

  struct Opened
  {
    std::unique_ptr<CDVDInputStream> input;
    std::unique_ptr<CDVDDemux> demux;
    int stream = -1;
  };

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
        opened.stream = stream->id;
        break;
      }
    }
    return opened;
  }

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
    if (opened.stream < 0)
      return run;
    CDVDStreamHints hints(*opened.demux->GetStream(opened.stream));
    hints.software = software;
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
    run.state = codec.GetDecoderState();
    run.name = codec.GetName();
    return run;
  }

  static void ExpectSameFrames(const Run& run, const Reference& reference, const std::string& what)
  {
    ASSERT_TRUE(reference.ok) << what;
    ASSERT_EQ(run.frames.size(), reference.frames.size()) << what;
    // Times compare from the first picture that has one.
    size_t first = 0;
    while (first < run.frames.size() && run.frames[first].pts == NOPTS_VALUE)
      ++first;
    const double ours0 = first < run.frames.size() ? run.frames[first].pts : 0.0;
    const double theirs0 = first < run.frames.size() ? reference.frames[first].pts : 0.0;
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
      EXPECT_EQ(run.frames[i].md5, reference.frames[i].md5) << what << " picture " << i;
      if (run.frames[i].pts != NOPTS_VALUE)
      {
        EXPECT_NEAR((run.frames[i].pts - ours0) / 1e6, reference.frames[i].pts - theirs0, 0.002)
            << what << " picture " << i;
      }
    }
  }

  static inline std::unique_ptr<CTempFolder> s_folder;
  static inline bool s_haveTools = false;
  static inline std::map<std::string, bool> s_made;
};

const std::vector<std::string> Source = {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25",
                                         "-t", "2"};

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
    if (!Make(c.file, c.args))
    {
      std::printf("skipped %s: this ffmpeg cannot make it\n", c.file);
      continue;
    }
    const Reference reference = FrameMd5(c.file);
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
      EXPECT_EQ(run.state, state) << what;
      EXPECT_EQ(run.reopens, !software && c.negotiates ? 1 : 0) << what;
    }
  }
}

} // namespace
