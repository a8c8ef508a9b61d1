// The RTMP input stream against a private nginx with its RTMP module, fed
// by ffmpeg publishing an FLV in real time, read through the FFmpeg demuxer
// as the player reads it.

#include "core/Variant.h"
#include "items/FileItem.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/streams/inputs/DVDInputStreamRTMP.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using testsupport::CTempFolder;

// Tests that need a server call StartLive themselves; the others aim at a free port where nothing
// listens. Each test therefore has its own nginx and publisher or none.
class RTMPStreamTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
  }

  void SetUp() override
  {
    // Skipping here keeps the test body from running, but TearDown still runs, with m_publisher at
    // -1.
    if (!testsupport::HaveTool("ffmpeg") || !testsupport::HaveTool("nginx"))
      GTEST_SKIP() << "ffmpeg or nginx missing";
  }

  void TearDown() override
  {
    // The publisher is stopped while nginx still runs, since m_nginx is destroyed only later, with
    // the fixture.
    testsupport::StopProcess(m_publisher);
    // The settings are one object for the whole process, so a log level changed by a test would
    // otherwise reach the next one.
    CAdvancedSettings::GetInstance().Initialize();
  }

  // nginx with an RTMP live application on a port of its own, and ffmpeg
  // publishing a 30 s H.264 + AAC FLV to it as "stream" at real speed.
  bool StartLive()
  {
    const std::string flv = m_folder.Path("movie.flv");
    // A key frame every 25 frames is one a second at this rate, so a reader who joins late soon
    // gets a picture it can decode.
    if (testsupport::RunTool({"ffmpeg", "-v",    "error", "-y",
                              "-f",     "lavfi", "-i",    "testsrc=size=64x48:rate=25",
                              "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=44100",
                              "-t",     "30",    "-c:v",  "libx264",
                              "-g",     "25",    "-c:a",  "aac",
                              flv},
                             "", "", false, 120s) != 0)
      return false;
    // The port must be known before nginx starts, because it is written into the configuration,
    // and Url needs it as well.
    m_rtmpPort = testsupport::FreeLoopbackPort();
    m_nginx = std::make_unique<testsupport::CNginxServer>(
        "", false,
        "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
        "rtmp { server { listen 127.0.0.1:" +
            std::to_string(m_rtmpPort) + "; application live { live on; } } }\n");
    // A running process does not mean that the RTMP port is open yet, so the port is tried for up
    // to 10 s. On failure nginx's own error log becomes the test message.
    if (!m_nginx->Running() || !testsupport::AcceptsOn(m_rtmpPort, 10s))
    {
      ADD_FAILURE() << testsupport::ReadFile(m_nginx->Folder() + "error.log");
      return false;
    }
    // The -re option sends the file at its own speed. Without it the 30 s would go out at once and
    // there would be no live stream left to join.
    m_publisher = testsupport::Spawn({"/usr/bin/ffmpeg", "-v", "error", "-re", "-i", flv, "-c",
                                      "copy", "-f", "flv", Url("live/stream")});
    // The publisher needs a moment to connect and start its stream.
    std::this_thread::sleep_for(1500ms);
    // Tells only that the process was started, not that nginx accepted the stream.
    return m_publisher > 0;
  }

  // Gives a usable address only after StartLive has set the port.
  std::string Url(const std::string& path) const
  {
    return "rtmp://127.0.0.1:" + std::to_string(m_rtmpPort) + "/" + path;
  }

  CTempFolder m_folder;
  std::unique_ptr<testsupport::CNginxServer> m_nginx;
  int m_rtmpPort = -1;
  pid_t m_publisher = -1;
};

// Packets until every stream spans `seconds` of pts, or the deadline.
std::map<int, std::pair<double, double>> ReadSpan(CDVDDemux& demux, double seconds, bool& rising)
{
  // Maps each stream id to its first and its highest pts.
  std::map<int, std::pair<double, double>> spans;
  // Cleared when a pts falls more than 1e6, one second, below the highest of its stream so far.
  // After 3000000 a pts of 2100000 still passes, and 1900000 does not.
  rising = true;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  auto enough = [&] {
    // The loop below finds nothing wrong with an empty map, so without this check reading would
    // end before the first packet, or after one stream alone was long enough.
    if (spans.size() < 2)
      return false;
    for (const auto& [id, span] : spans)
      if (span.second - span.first < seconds * 1e6)
        return false;
    return true;
  };
  // The deadline is looked at between reads and does not interrupt a Read that blocks.
  while (!enough() && std::chrono::steady_clock::now() < deadline)
  {
    DemuxPacket* packet = demux.Read();
    if (packet == nullptr)
      break;
    if (packet->iSize > 0 && packet->pts != NOPTS_VALUE)
    {
      auto found = spans.find(packet->iStreamId);
      if (found == spans.end())
        spans[packet->iStreamId] = {packet->pts, packet->pts};
      else
      {
        // Video may come in decode order; audio must rise strictly.
        if (packet->pts < found->second.second - 1e6)
          rising = false;
        // Keeping the highest pts and not the latest stops reordered video frames from shrinking
        // the span.
        found->second.second = std::max(found->second.second, packet->pts);
      }
    }
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  // The spans may be shorter than asked for if the stream ended or time ran out, so the caller has
  // to check them.
  return spans;
}

TEST_F(RTMPStreamTest, LiveStreamPlaysThroughTheDemuxer)
{
  ASSERT_TRUE(StartLive());
  // The blank separates the address from the option. The option makes the input a live one, which
  // turns off seeking and pausing.
  const std::string url = Url("live/stream") + " live=1";
  std::unique_ptr<CDVDInputStream> input(
      CDVDInputStreamFactory::CreateInputStream(nullptr, url, "", false));
  ASSERT_TRUE(input);
  ASSERT_EQ(input->GetStreamType(), INPUT_TYPE_RTMP);
  ASSERT_TRUE(input->Open(url.c_str(), "", false));
  EXPECT_EQ(input->GetContent(), "video/x-flv");
  EXPECT_FALSE(input->IsEOF());
  auto* seekable = dynamic_cast<CDVDInputStream::ISeekable*>(input.get());
  ASSERT_NE(seekable, nullptr);
  EXPECT_FALSE(seekable->CanSeek());
  EXPECT_FALSE(seekable->CanPause());
  // SEEK_POSSIBLE only asks whether seeking works, and 0 means no; a real seek fails with -1.
  EXPECT_EQ(input->Seek(0, SEEK_POSSIBLE), 0);
  EXPECT_EQ(input->Seek(0, SEEK_SET), -1);
  EXPECT_EQ(input->GetLength(), -1);

  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get(), false));
  ASSERT_TRUE(demux);
  EXPECT_EQ(demux->GetNrOfStreams(), 2);
  bool rising = false;
  const auto spans = ReadSpan(*demux, 5.0, rising);
  ASSERT_EQ(spans.size(), 2u);
  for (const auto& [id, span] : spans)
    EXPECT_GE(span.second - span.first, 5e6) << "stream " << id;
  EXPECT_TRUE(rising);

  // The demuxer reads from the input, so it has to go before the input is closed.
  demux.reset();
  input->Close();
  EXPECT_TRUE(input->IsEOF());
}

TEST_F(RTMPStreamTest, ItemPropertiesBecomeLibraryOptions)
{
  ASSERT_TRUE(StartLive());
  // The URL names no stream: only the "PlayPath" property says which.
  const std::string url = Url("live");
  CDVDInputStreamRTMP input;
  // The property has to be set before Open, which passes it to the library.
  input.GetItem().SetProperty("PlayPath", CVariant("stream"));
  ASSERT_TRUE(input.Open(url.c_str(), "", false));
  uint8_t buffer[4096];
  int total = 0;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (total < 20000 && std::chrono::steady_clock::now() < deadline)
  {
    const int read = input.Read(buffer, sizeof(buffer));
    // A read of 0 bytes is no failure here; the loop tries again until the deadline.
    ASSERT_GE(read, 0);
    // The signature can be checked only at the very start, and only if the first read with data
    // brings three bytes or more.
    if (total == 0 && read >= 3)
    {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "FLV");
    }
    total += read;
  }
  EXPECT_GE(total, 20000);
  // Not a live URL: seeking and pausing stay on.
  EXPECT_TRUE(input.CanSeek());
  EXPECT_TRUE(input.CanPause());
}

TEST_F(RTMPStreamTest, RefusedConnectionFailsAndTheLibraryLogs)
{
  testsupport::CLogCapture log;
  // Level 0 becomes library level 3, as RTMPLogLevelTest shows, and that still lets the library's
  // error lines through.
  CAdvancedSettings::GetInstance().logLevel = 0;
  const int port = testsupport::FreeLoopbackPort();
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/x";
  CDVDInputStreamRTMP input;
  EXPECT_FALSE(input.Open(url.c_str(), "", false));
  EXPECT_TRUE(input.IsEOF());
  uint8_t byte = 0;
  EXPECT_LE(input.Read(&byte, 1), 0);
  // librtmp's own error line, at the error level.
  const std::string text = log.Text();
  EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
  EXPECT_NE(text.find("failed to connect socket"), std::string::npos) << text;
  EXPECT_NE(text.find("Using external libRTMP"), std::string::npos) << text;
}

TEST_F(RTMPStreamTest, LiveFlagNeedsABlankAndPauseToggles)
{
  testsupport::CLogCapture log;
  const int port = testsupport::FreeLoopbackPort();
  const std::string base = "rtmp://127.0.0.1:" + std::to_string(port) + "/live";
  struct Case
  {
    std::string url;
    bool seekable;
  };
  // In the first URL a slash stands before live=1, so it is part of the path and the input stays
  // seekable. In the last one the blank is there, but the option is not the live flag.
  for (const Case& c : {Case{base + "/live=1", true}, Case{base + "/x live=true", false},
                        Case{base + "/x live=1", false}, Case{base + "/x swfVfy=1", true}})
  {
    SCOPED_TRACE(c.url);
    CDVDInputStreamRTMP input;
    input.Open(c.url.c_str(), "", false); // nothing listens: only the flags matter
    EXPECT_EQ(input.CanSeek(), c.seekable);
    EXPECT_EQ(input.CanPause(), c.seekable);
  }

  CDVDInputStreamRTMP input;
  EXPECT_TRUE(input.Pause(0));
  // The same argument gives the opposite result: each call toggles the state, and the log shows
  // TRUE first and then FALSE. Neither call needs a connection.
  EXPECT_TRUE(input.Pause(0));
  const std::string text = log.Text();
  const size_t on = text.find("RTMP Pause TRUE requested");
  const size_t off = text.find("RTMP Pause FALSE requested");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(on, off);
  EXPECT_FALSE(input.SeekTime(1000)); // not connected
}

TEST(RTMPLogLevelTest, FollowsTheApplicationLogLevel)
{
  auto& settings = CAdvancedSettings::GetInstance();
  struct Case
  {
    int logLevel;
    bool extraRtmp;
    int expected;
  };
  // Without the extra flag the level follows logLevel: -1 gives 0, 0 gives 3, and both 1 and 2
  // give 4. With it the result is 5 even at -1.
  for (const Case& c : {Case{0, false, 3}, Case{1, false, 4}, Case{2, false, 4}, Case{-1, false, 0},
                        Case{1, true, 5}, Case{-1, true, 5}})
  {
    settings.logLevel = c.logLevel;
    settings.extraLogEnabled = c.extraRtmp;
    settings.extraLogLevels = c.extraRtmp ? 0x100 : 0x200;
    EXPECT_EQ(CDVDInputStreamRTMP::LibraryLogLevel(), c.expected) << c.logLevel << c.extraRtmp;
  }
  // Extra logging is on, but without the bit 0x100, so the level falls back to the one for
  // logLevel 1.
  settings.extraLogEnabled = true;
  settings.extraLogLevels = 0x200; // another component only
  settings.logLevel = 1;
  EXPECT_EQ(CDVDInputStreamRTMP::LibraryLogLevel(), 4);
  // This test has no fixture to restore the shared settings, so it does so itself.
  settings.Initialize();
}

} // namespace
