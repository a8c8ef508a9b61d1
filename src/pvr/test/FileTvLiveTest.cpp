// File TV's live streams through the client, on channel files ffmpeg makes:
// paced by the stream's own clock, ended by a short file, time-shifted into
// a file of the profile while paused, and demuxed by the back-end itself,
// a radio channel's RDS frames among its sound.
#include "addons/AddonMgr.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/streams/demuxers/PVRStreamProperties.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/test/PVRListCollector.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FileTvLiveTest : public binarytest::BinaryAddonTest
{
protected:
  void SetUp() override
  {
    BinaryAddonTest::SetUp();
    if (!testsupport::HaveTool("ffmpeg") || !testsupport::HaveTool("ffprobe"))
      GTEST_SKIP() << "ffmpeg is not installed";
    WirePVR();
    m_source = Temp() / "tv";
    fs::create_directories(m_source);
    std::ofstream(m_source / "lineup.xml")
        << "<lineup><channel id=\"c1\" name=\"One\" number=\"1\" file=\"c1.ts\"/>"
           "<channel id=\"c2\" name=\"Two\" number=\"2\" file=\"c2.ts\"/>"
           "<channel id=\"r1\" name=\"Radio\" number=\"3\" file=\"r1.ts\" "
           "radio=\"true\"/></lineup>";
  }

  // An MPEG-2 and MP2 channel file of that many seconds.
  fs::path Channel(const std::string& name, int seconds)
  {
    const fs::path file = m_source / (name + ".ts");
    const std::string d = std::to_string(seconds);
    EXPECT_EQ(0,
              testsupport::RunTool(
                  {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=" + d,
                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + d,
                   "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts", "-y", file.string()},
                  "", "", false, 60s));
    return file;
  }

  // The shipped add-on installed with these settings, created.
  std::shared_ptr<PVR::CPVRClient> Started(const std::map<std::string, std::string>& settings)
  {
    const fs::path folder = fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv";
    fs::copy(PEMTAR_FILETV_DIR, folder, fs::copy_options::recursive);
    fs::create_directories(UserFolder("pvr.pemtar.filetv"));
    std::ofstream out(UserFolder("pvr.pemtar.filetv") / "settings.xml");
    out << "<settings><setting id=\"source\" value=\"" << m_source.string() << "\"/>";
    for (const auto& [id, value] : settings)
      out << "<setting id=\"" << id << "\" value=\"" << value << "\"/>";
    out << "</settings>";
    out.close();
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    EXPECT_TRUE(manager.Init());
    ADDON::AddonPtr addon;
    EXPECT_TRUE(manager.GetAddon("pvr.pemtar.filetv", addon, ADDON::ADDON_PVRCLIENT, false));
    auto client = std::dynamic_pointer_cast<PVR::CPVRClient>(addon);
    EXPECT_EQ(ADDON_STATUS_OK, client->Create(1)) << m_log.TakeText();
    return client;
  }

  std::shared_ptr<PVR::CPVRChannel> ChannelOf(PVR::CPVRClient& client, const std::string& name)
  {
    for (const bool radio : {false, true})
    {
      pvrtest::CListCollector list;
      EXPECT_EQ(PVR_RESULT_OK, client.GetChannels(list, radio));
      for (const PVR_CHANNEL_INFO& channel : list.channels)
        if (PVR::RecordText(channel.strChannelName) == name)
          return std::make_shared<PVR::CPVRChannel>(channel, client.GetID());
    }
    ADD_FAILURE() << name;
    return nullptr;
  }

  // What the stream gives up to its end or the limit; `longest` is the
  // longest that one read took.
  static std::string ReadAll(PVR::CPVRClient& client, size_t limit = SIZE_MAX,
                             std::chrono::steady_clock::duration* longest = nullptr)
  {
    std::string bytes;
    char buffer[64 * 1024];
    for (;;)
    {
      const auto started = std::chrono::steady_clock::now();
      const int got = bytes.size() < limit ? client.ReadStream(buffer, sizeof(buffer)) : 0;
      if (longest != nullptr)
        *longest = std::max(*longest, std::chrono::steady_clock::now() - started);
      if (got <= 0)
        return bytes;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }

  fs::path m_source;
};

std::string FileText(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FileTvLiveTest, AChannelFileIsReadNoFasterThanItsClockAndAShortOneEnds)
{
  const std::string file = FileText(Channel("c1", 5));
  // A file cut inside a packet.
  std::ofstream(m_source / "c2.ts", std::ios::binary) << file.substr(0, 188 * 40 + 100);
  struct Case
  {
    const char* pacing;
    bool paced;
  };
  for (const Case c : {Case{"false", false}, Case{"true", true}})
  {
    auto client = Started({{"pacing", c.pacing}});
    ASSERT_TRUE(client->OpenStream(ChannelOf(*client, "One"))) << m_log.Text();
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    EXPECT_EQ(file, ReadAll(*client, SIZE_MAX, &longest)) << c.pacing;
    const auto took = std::chrono::steady_clock::now() - started;
    // Five seconds of broadcast, the first two of them at once.
    EXPECT_EQ(c.paced, took > 2500ms) << c.pacing;
    EXPECT_LT(took, 10s);
    // A large read waits no more than a moment: a player reading it acts
    // on its keys between reads.
    EXPECT_LT(longest, 250ms) << c.pacing;

    ASSERT_TRUE(client->OpenStream(ChannelOf(*client, "Two")));
    EXPECT_EQ(188u * 40 + 100, ReadAll(*client).size());
    char buffer[188];
    const auto ended = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(0, client->ReadStream(buffer, sizeof(buffer)));
    EXPECT_LT(std::chrono::steady_clock::now() - ended, 1s);
    client->CloseStream();
    client->Destroy();
    ADDON::CAddonMgr::GetInstance().DeInit();
    fs::remove_all(fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv");
  }
}

// Quick switches while the player reads on another thread: each switch ends
// the read that waits for the old channel's time, and once the last one
// returns the stream is that channel's, from its start.
TEST_F(FileTvLiveTest, QuickSwitchesWhileReadingLeaveTheLastChannelFromItsStart)
{
  const std::string one = FileText(Channel("c1", 20));
  Channel("c2", 20);
  auto client = Started({});
  const auto first = ChannelOf(*client, "One");
  const auto second = ChannelOf(*client, "Two");
  ASSERT_TRUE(client->OpenStream(first)) << m_log.Text();

  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char buffer[32 * 1024];
    while (!stop)
      client->ReadStream(buffer, sizeof(buffer));
  });
  // The reader runs ahead of the clock, and waits there.
  std::this_thread::sleep_for(500ms);
  for (int i = 1; i <= 20; ++i)
  {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(client->SwitchChannel(i % 2 == 0 ? first : second)) << i;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << i;
    std::this_thread::sleep_for(20ms);
  }
  stop = true;
  reader.join();
  EXPECT_TRUE(client->SwitchChannel(first));
  EXPECT_EQ(one.substr(0, 188 * 200), ReadAll(*client, 188 * 200).substr(0, 188 * 200));
  client->CloseStream();
}

// A player about to switch hurries the stream: the read waiting for the
// clock returns at once and the reads run a second ahead of it; once the
// hurries stop the clock holds again. The bytes are the file's all along.
TEST_F(FileTvLiveTest, AHurriedStreamRunsAheadOfItsClockOnlyWhileHurried)
{
  const std::string file = FileText(Channel("c1", 6));
  struct Case
  {
    size_t hurriedUpTo;
    bool paced;
  };
  // Six seconds of broadcast, the first two at once: paced, the last byte
  // comes four seconds after the first.
  for (const Case c : {Case{SIZE_MAX, false}, Case{file.size() / 2, true}})
  {
    auto client = Started({});
    ASSERT_TRUE(client->OpenStream(ChannelOf(*client, "One"))) << m_log.Text();
    const auto started = std::chrono::steady_clock::now();
    std::atomic<size_t> got{0};
    std::atomic<bool> done{false};
    std::string read;
    std::thread reader([&] {
      char buffer[32 * 1024];
      for (int n; (n = client->ReadStream(buffer, sizeof(buffer))) > 0;)
      {
        read.append(buffer, static_cast<size_t>(n));
        got = read.size();
      }
      done = true;
    });
    while (!done && got < c.hurriedUpTo)
    {
      client->HurryLiveStream();
      std::this_thread::yield();
    }
    reader.join();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(file, read) << c.hurriedUpTo;
    if (c.paced)
    {
      EXPECT_GT(took, 3500ms) << "the stream ran ahead of its clock after the hurries";
    }
    else
    {
      EXPECT_LT(took, 4s) << "a hurried stream still waited for its clock";
    }
    client->CloseStream();
    client->Destroy();
    ADDON::CAddonMgr::GetInstance().DeInit();
    fs::remove_all(fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv");
  }
}

TEST_F(FileTvLiveTest, APauseTimeShiftsIntoAFileOfTheProfileThatGoesOnClose)
{
  const std::string file = FileText(Channel("c1", 8));
  const fs::path buffer = UserFolder("pvr.pemtar.filetv") / "timeshift.ts";
  struct Case
  {
    const char* minutes;
    bool shifts;
  };
  for (const Case c : {Case{"0", false}, Case{"1", true}})
  {
    auto client = Started({{"timeshift", c.minutes}});
    ASSERT_TRUE(client->OpenStream(ChannelOf(*client, "One")));
    EXPECT_TRUE(client->CanPauseStream());
    const std::string before = ReadAll(*client, 64 * 1024);
    EXPECT_FALSE(client->CanSeekStream()) << "live, there is nowhere to seek";
    client->PauseStream(true);
    EXPECT_EQ(c.shifts, client->IsTimeshifting()) << c.minutes;
    EXPECT_EQ(c.shifts, fs::exists(buffer)) << c.minutes;
    std::this_thread::sleep_for(3s);
    if (c.shifts)
    {
      EXPECT_GE(client->GetBufferTimeEnd() - client->GetBufferTimeStart(), 1) << c.minutes;
      EXPECT_GT(fs::file_size(buffer), 0u);
    }
    // By time within the buffer: ahead of live or before it, nothing moves.
    EXPECT_EQ(c.shifts, client->CanSeekStream()) << c.minutes;
    double startPts = -1;
    EXPECT_FALSE(client->SeekTime(60000, true, &startPts)) << c.minutes;
    EXPECT_FALSE(client->SeekTime(0, true, &startPts)) << c.minutes;
    client->PauseStream(false);
    if (c.shifts)
    {
      // Some of the buffer read, then back to its start: the broadcast
      // again from the first whole packet after the pause.
      const std::string ahead = ReadAll(*client, 32 * 1024);
      EXPECT_EQ(file.substr(before.size(), ahead.size()), ahead);
      ASSERT_TRUE(client->SeekTime(1, false, &startPts));
      EXPECT_GT(startPts, 0);
      const size_t packet = 188;
      const size_t from = (before.size() + packet - 1) / packet * packet;
      EXPECT_EQ(file.substr(from), ReadAll(*client)) << c.minutes;
      client->CloseStream();
      EXPECT_FALSE(fs::exists(buffer));
      client->Destroy();
      ADDON::CAddonMgr::GetInstance().DeInit();
      fs::remove_all(fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv");
      continue;
    }
    // The broadcast goes on where it was paused, whichever way it came.
    EXPECT_EQ(file, before + ReadAll(*client)) << c.minutes;
    client->CloseStream();
    EXPECT_FALSE(fs::exists(buffer)) << c.minutes;
    client->Destroy();
    ADDON::CAddonMgr::GetInstance().DeInit();
    fs::remove_all(fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv");
  }
}

TEST_F(FileTvLiveTest, DemuxingTheBackEndGivesTheFilesStreamsAndRisingTimes)
{
  const fs::path file = Channel("c1", 4);
  auto client = Started({{"demux", "true"}, {"pacing", "false"}});
  ASSERT_TRUE(client->GetAddonCapabilities().bHandlesDemuxing);
  ASSERT_TRUE(client->OpenStream(ChannelOf(*client, "One"))) << m_log.Text();
  DemuxPacket* first = client->DemuxRead();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(DMX_SPECIALID_STREAMCHANGE, first->iStreamId);
  CDVDDemuxUtils::FreeDemuxPacket(first);

  PVRStreamProperties properties{};
  ASSERT_EQ(PVR_RESULT_OK, client->GetStreamProperties(&properties));
  // ffprobe's first line for the stream kind, without empty fields.
  const auto probe = [&](const char* kind, const char* entries) {
    std::string out;
    testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-select_streams", kind,
                                   "-show_entries", entries, "-of", "csv=p=0", file.string()},
                                  out, true);
    std::string line = out.substr(0, out.find('\n'));
    while (!line.empty() && line.back() == ',')
      line.pop_back();
    return line + "\n";
  };
  const std::string probed = probe("v:0", "stream=codec_name,width,height,r_frame_rate") +
                             probe("a:0", "stream=codec_name,sample_rate,channels");
  std::string ours;
  for (int i = 0; i < properties.streamCount; ++i)
  {
    const auto& s = properties.stream[i];
    if (s.codecType == PVR_CODEC_TYPE_VIDEO)
      ours += std::string(s.codecId == 2 ? "mpeg2video" : "?") + "," + std::to_string(s.width) +
              "," + std::to_string(s.height) + "," + std::to_string(s.fpsRate) + "/" +
              std::to_string(s.fpsScale) + "\n";
    else
      ours += std::string(s.codecId == 0x15000 ? "mp2" : "?") + "," + std::to_string(s.sampleRate) +
              "," + std::to_string(s.channels) + "\n";
  }
  EXPECT_EQ(probed, ours);

  std::map<int, double> last;
  int packets = 0;
  while (DemuxPacket* packet = client->DemuxRead())
  {
    ++packets;
    if (packet->iStreamId >= 0 && packet->dts != NOPTS_VALUE)
    {
      const auto seen = last.find(packet->iStreamId);
      if (seen != last.end())
      {
        EXPECT_GT(packet->dts, seen->second) << packet->iStreamId;
      }
      last[packet->iStreamId] = packet->dts;
    }
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  EXPECT_GT(packets, 100);
  EXPECT_EQ(2u, last.size());
  client->CloseStream();
}

// Demuxed, a seek by time inside the time-shift buffer drops what the
// demuxer held and goes on from the buffered point at or after the time;
// a step back to a time the player has seen (its packets' time, which
// starts at the stream's first time stamp) goes on from at or before it.
TEST_F(FileTvLiveTest, ASeekByTimeInTheTimeShiftBufferDemuxesFromThere)
{
  Channel("c1", 8);
  auto client = Started({{"demux", "true"}, {"timeshift", "1"}});
  ASSERT_TRUE(client->OpenStream(ChannelOf(*client, "One"))) << m_log.Text();
  // The stream's dts, in microseconds, of the next audio or video packet.
  const auto nextDts = [&] {
    while (DemuxPacket* packet = client->DemuxRead())
    {
      const double dts = packet->iStreamId >= 0 ? packet->dts : NOPTS_VALUE;
      CDVDDemuxUtils::FreeDemuxPacket(packet);
      if (dts != NOPTS_VALUE)
        return dts;
    }
    return static_cast<double>(NOPTS_VALUE);
  };
  const double first = nextDts();
  ASSERT_NE(NOPTS_VALUE, first);
  double at = first;
  while (at != NOPTS_VALUE && at < first + 1e6)
    at = nextDts();
  client->PauseStream(true);
  ASSERT_TRUE(client->IsTimeshifting());
  std::this_thread::sleep_for(3s);
  client->PauseStream(false);
  double ahead = at;
  while (ahead != NOPTS_VALUE && ahead < at + 2.5e6)
    ahead = nextDts();
  ASSERT_NE(NOPTS_VALUE, ahead);

  // Back to half a second before the last packet read, in milliseconds of
  // the packets' time.
  double startPts = -1;
  const double target = ahead - 0.5e6;
  ASSERT_TRUE(client->SeekTime(static_cast<int>(target / 1000), true, &startPts));
  const double stepped = nextDts();
  EXPECT_LE(stepped, target + 0.3e6) << "the step back stops short";
  EXPECT_GE(stepped, target - 1.2e6);
  EXPECT_NEAR(startPts, stepped, 0.5e6);

  // Ahead of what the live side has reached: refused, nothing moves.
  EXPECT_FALSE(client->SeekTime(60000, false, &startPts));
  // Back to the pause: the next packets are from there, not from ahead.
  ASSERT_TRUE(client->SeekTime(1, false, &startPts));
  const double back = nextDts();
  ASSERT_NE(NOPTS_VALUE, back);
  EXPECT_LT(back, ahead - 0.5e6);
  EXPECT_NEAR(startPts, back, 1e6);
  EXPECT_NEAR(at, back, 1.5e6);
  client->CloseStream();
}

// The UECP file's frames, in order.
std::vector<std::string> UecpFrames(const fs::path& path)
{
  const std::string data = FileText(path);
  std::vector<std::string> frames;
  for (size_t at = 0; at + 6 <= data.size();)
  {
    const size_t length = static_cast<unsigned char>(data[at + 4]) << 8 |
                          static_cast<unsigned char>(data[at + 5]);
    frames.push_back(data.substr(at + 6, length));
    at += 6 + length;
  }
  return frames;
}

// RDS packets of one more stream, each when the sound reaches its time; a
// file with a frame too long for the player and a cut-off record gives the
// whole frames only.
TEST_F(FileTvLiveTest, ARadioChannelsRdsFramesComeAsTheirOwnStreamAtTheirTimes)
{
  const fs::path ts = m_source / "r1.ts";
  std::string written;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {std::string(PEMTAR_SOURCE_DIR) + "/tools/make-rds-radio", ts.string(), "15"},
                   written));
  const fs::path uecp = m_source / "r1.uecp";
  const std::vector<std::string> frames = UecpFrames(uecp);
  ASSERT_EQ(6u, frames.size()) << written;

  const auto run = [&](std::vector<std::pair<double, std::string>>& rds, double& start) {
    auto client = Started({{"demux", "true"}, {"pacing", "false"}});
    ASSERT_TRUE(client->OpenStream(ChannelOf(*client, "Radio"))) << m_log.Text();
    CDVDDemuxUtils::FreeDemuxPacket(client->DemuxRead());
    PVRStreamProperties properties{};
    ASSERT_EQ(PVR_RESULT_OK, client->GetStreamProperties(&properties));
    ASSERT_EQ(2, properties.streamCount);
    EXPECT_EQ(PVR_CODEC_TYPE_AUDIO, properties.stream[0].codecType);
    EXPECT_EQ(PVR_CODEC_TYPE_RDS, properties.stream[1].codecType);
    double lastSound = 0;
    start = -1;
    while (DemuxPacket* packet = client->DemuxRead())
    {
      if (packet->iStreamId == 1)
      {
        rds.emplace_back(packet->pts, std::string(reinterpret_cast<char*>(packet->pData),
                                                  static_cast<size_t>(packet->iSize)));
        EXPECT_LE(packet->pts, lastSound + 100000) << "due once the sound reaches it";
      }
      else if (packet->pts != NOPTS_VALUE)
      {
        if (start < 0)
          start = packet->pts;
        lastSound = packet->pts;
        if (!rds.empty())
        {
          EXPECT_GE(packet->pts + 100000, rds.back().first);
        }
      }
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    client->CloseStream();
    ADDON::CAddonMgr::GetInstance().DeInit();
  };

  std::vector<std::pair<double, std::string>> rds;
  double start = 0;
  ASSERT_NO_FATAL_FAILURE(run(rds, start));
  ASSERT_EQ(frames.size(), rds.size());
  const int due[] = {500, 1000, 3000, 5000, 7000, 12000};
  for (size_t i = 0; i < rds.size(); ++i)
  {
    EXPECT_EQ(frames[i], rds[i].second) << i;
    EXPECT_NEAR(due[i] * 1000.0, rds[i].first - start, 100000) << i;
  }

  // Two whole frames around one of 300 bytes, then a record cut short.
  std::string bad;
  const auto record = [&bad](uint32_t at, const std::string& bytes) {
    const unsigned char head[] = {
        static_cast<unsigned char>(at >> 24),          static_cast<unsigned char>(at >> 16),
        static_cast<unsigned char>(at >> 8),           static_cast<unsigned char>(at),
        static_cast<unsigned char>(bytes.size() >> 8), static_cast<unsigned char>(bytes.size())};
    bad.append(reinterpret_cast<const char*>(head), sizeof(head));
    bad += bytes;
  };
  record(100, frames[0]);
  record(200, std::string(300, '\x20'));
  record(300, frames[1]);
  bad += std::string("\x00\x00\x01\x00\x00\x40short", 11);
  fs::remove_all(fs::path(m_folders.Root("home")) / "addons" / "pvr.pemtar.filetv");
  std::ofstream(uecp, std::ios::binary | std::ios::trunc) << bad;
  rds.clear();
  ASSERT_NO_FATAL_FAILURE(run(rds, start));
  ASSERT_EQ(2u, rds.size());
  EXPECT_EQ(frames[0], rds[0].second);
  EXPECT_EQ(frames[1], rds[1].second);
  EXPECT_NE(std::string::npos, m_log.Text().find("UECP frame of 300 bytes skipped"))
      << m_log.Text();
}

} // namespace
