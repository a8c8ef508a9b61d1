// The PVR client demuxer with a fake client behind its service slots that
// hands out packets, stream-info and stream-change markers and stream lists.

#include "filesystem/protocols/PVRServices.h"
#include "player/streams/demuxers/DVDDemuxPVRClient.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/PVRDemuxServices.h"
#include "player/streams/demuxers/PVRStreamProperties.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
}

#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::CTempFolder;

// Stands in for the opened channel. It never delivers data, because the demuxer under test gets
// its packets from the service slots; it only supplies a file name and records in closed whether
// the demuxer shut it.
class CNullInput : public CDVDInputStream
{
public:
  CNullInput() : CDVDInputStream(INPUT_TYPE_PVRMANAGER) { m_strFileName = "pvr://channels/1"; }
  void Close() override
  {
    closed = true;
    CDVDInputStream::Close();
  }
  int Read(uint8_t*, int) override { return -1; }
  int64_t Seek(int64_t, int) override { return -1; }
  bool Pause(double) override { return false; }
  int64_t GetLength() override { return -1; }
  bool IsEOF() override { return true; }
  bool closed = false;
};

// Builds one entry of the client's stream list. Fields not set here stay zero, so a test can tell
// a value the demuxer learned from one the client gave.
PVRStreamProperties::Stream Entry(int codecType, int codec, uint32_t pid = 100)
{
  PVRStreamProperties::Stream entry{};
  entry.physicalId = pid;
  entry.codecType = codecType;
  entry.codecId = static_cast<uint32_t>(codec);
  // Four bytes copy the three letters and the terminator.
  std::memcpy(entry.language, "ger", 4);
  return entry;
}

// Whoever takes the packet out of the queue must free it: ReadOne does so for packets it reads,
// TearDown for those left over. Without bytes the packet has size 0, which is how the markers are
// made.
DemuxPacket* Packet(int streamId, const std::vector<uint8_t>& bytes = {})
{
  DemuxPacket* packet = CDVDDemuxUtils::AllocateDemuxPacket(static_cast<int>(bytes.size()));
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty())
    std::memcpy(packet->pData, bytes.data(), bytes.size());
  packet->iSize = static_cast<int>(bytes.size());
  packet->iStreamId = streamId;
  return packet;
}

// The slots read the fixture's members at the time of each call, so a test steers the demuxer in
// mid-run by changing started, ready, properties or the packet queue.
class DemuxPVRClientTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
  }

  void SetUp() override
  {
    m_pvr.Update([this](PVRServices& s) { s.isStarted = [this] { return started; }; });
    m_client.Update([this](PVRDemuxServices& s) {
      s.playingClientReady = [this] { return ready; };
      s.clientHandlesDemuxing = [] { return true; };
      // Hands out packets first in, first out, and gives up ownership of each. An empty queue
      // answers nullptr, which the demuxer takes as the end of the stream.
      s.demuxRead = [this]() -> DemuxPacket* {
        if (packets.empty())
          return nullptr;
        DemuxPacket* p = packets.front();
        packets.pop_front();
        return p;
      };
      s.getStreamProperties = [this](PVRStreamProperties& p) {
        p = properties;
        return true;
      };
      s.demuxAbort = [this] { ++aborts; };
    });
  }

  void TearDown() override
  {
    for (DemuxPacket* p : packets)
      CDVDDemuxUtils::FreeDemuxPacket(p);
  }

  // Means "use the number of entries". It lies far from the counts the tests pass on purpose, so
  // that even -3 can be given as a real count.
  static constexpr int EntriesCount = INT32_MIN;

  void SetStreams(std::vector<PVRStreamProperties::Stream> entries, int count = EntriesCount)
  {
    std::memset(&properties, 0, sizeof(properties));
    // The reported count may differ from the entries really filled in. With 20 entries and a count
    // of 25 the record claims 25, while the loop below writes 20 and stays inside the array.
    properties.streamCount = count != EntriesCount ? count : static_cast<int>(entries.size());
    for (size_t i = 0; i < entries.size() && i < PVR_STREAM_MAX_STREAMS; ++i)
      properties.stream[i] = entries[i];
  }

  // Reads one packet, which must exist, and returns its stream id.
  int ReadOne(CDVDDemux& demux)
  {
    DemuxPacket* p = demux.Read();
    EXPECT_NE(p, nullptr);
    if (p == nullptr)
      return -1000;
    // An empty packet without a special id becomes -1, and a missing packet becomes -1000 after
    // the failed expectation, so the two cannot be mixed up.
    const int id = p->iSize == 0 && p->iStreamId == DMX_SPECIALID_NONE ? -1 : p->iStreamId;
    CDVDDemuxUtils::FreeDemuxPacket(p);
    return id;
  }

  // Makes the demuxer fetch the stream list again. Call SetStreams first, and call this with an
  // empty queue: the marker goes to the back, so ReadOne would otherwise take an older packet and
  // leave the marker unread.
  void Info(CDVDDemux& demux)
  {
    packets.push_back(Packet(DMX_SPECIALID_STREAMINFO));
    ReadOne(demux);
  }

  bool started = true;
  bool ready = true;
  int aborts = 0;
  std::deque<DemuxPacket*> packets;
  PVRStreamProperties properties{};
  testsupport::CScopedServices<PVRServices> m_pvr;
  testsupport::CScopedServices<PVRDemuxServices> m_client;
  CNullInput m_input;
};

TEST_F(DemuxPVRClientTest, FactoryPicksItWhenTheClientDemuxes)
{
  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(&m_input, false));
  ASSERT_NE(dynamic_cast<CDVDDemuxPVRClient*>(demux.get()), nullptr);
  EXPECT_EQ(demux->GetFileName(), "pvr://channels/1");
  demux.reset();
  // A client that is not ready yields no demuxer at all; the factory does not fall back to another
  // one for this input.
  ready = false;
  EXPECT_EQ(CDVDFactoryDemuxer::CreateDemuxer(&m_input, false), nullptr);
}

TEST_F(DemuxPVRClientTest, StreamListsBecomeStreams)
{
  testsupport::CLogCapture log;
  CDVDDemuxPVRClient demux;
  ASSERT_TRUE(demux.Open(&m_input));
  EXPECT_EQ(demux.GetNrOfStreams(), 0); // until the first stream-info marker

  auto video = Entry(PVR_CODEC_TYPE_VIDEO, AV_CODEC_ID_H264, 101);
  video.width = 720;
  video.height = 576;
  video.fpsRate = 25;
  video.fpsScale = 1;
  auto audio = Entry(PVR_CODEC_TYPE_AUDIO, AV_CODEC_ID_AAC, 102);
  audio.channels = 2;
  audio.sampleRate = 48000;
  auto subtitle = Entry(PVR_CODEC_TYPE_SUBTITLE, AV_CODEC_ID_DVB_SUBTITLE, 103);
  // The low half 0x0001 is stored first, then the high half 0x0002, each with its high byte in
  // front. That gives 00 01 00 02 below, where a plain little-endian copy would give 01 00 02 00.
  subtitle.identifier = 0x00020001;
  SetStreams({video, audio, subtitle});
  Info(demux);
  ASSERT_EQ(demux.GetNrOfStreams(), 3);
  CDemuxStream* v = demux.GetStream(0);
  CDemuxStream* a = demux.GetStream(1);
  ASSERT_EQ(v->type, STREAMTYPE_VIDEO);
  ASSERT_EQ(a->type, STREAMTYPE_AUDIO);
  EXPECT_EQ(static_cast<CDemuxStreamVideo*>(v)->width, 720);
  EXPECT_EQ(static_cast<CDemuxStreamVideo*>(v)->stereoMode, "mono");
  EXPECT_EQ(static_cast<CDemuxStreamAudio*>(a)->sampleRate, 48000);
  // The count is 1 after the first list and 2 after the audio values change below. Since the
  // record stays at the same address, this count is what tells a holder of the pointer about the
  // update.
  EXPECT_EQ(a->changes, 1);
  EXPECT_EQ(a->physicalId, 102);
  EXPECT_EQ(std::string(a->language, 3), "ger");
  CDemuxStream* s = demux.GetStream(2);
  ASSERT_EQ(s->type, STREAMTYPE_SUBTITLE);
  ASSERT_EQ(s->extraSize, 4u);
  EXPECT_EQ(std::vector<uint8_t>(s->extraData, s->extraData + 4),
            (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x02}));
  std::string text;
  v->GetStreamInfo(text);
  EXPECT_EQ(text, "h264");
  demux.GetStreamCodecName(1, text);
  EXPECT_EQ(text, "aac");

  // Same video, new audio values: both kept, audio updated in place.
  audio.channels = 6;
  SetStreams({video, audio});
  Info(demux);
  EXPECT_EQ(demux.GetNrOfStreams(), 2);
  EXPECT_EQ(demux.GetStream(0), v);
  EXPECT_EQ(demux.GetStream(1), a);
  EXPECT_EQ(static_cast<CDemuxStreamAudio*>(a)->channels, 6);
  EXPECT_EQ(a->changes, 2);
  EXPECT_EQ(demux.GetStream(2), nullptr);
  // The log names the stream by its id, 2, and its physical id, 103.
  EXPECT_TRUE(log.Has("RequestStreams(): disposed stream 2:103"));

  // A new width replaces the video record.
  video.width = 1280;
  SetStreams({video, audio});
  Info(demux);
  EXPECT_NE(demux.GetStream(0), v);
  // The record is fetched anew, because a pointer taken before the width changed no longer names
  // the current stream.
  EXPECT_EQ(static_cast<CDemuxStreamVideo*>(demux.GetStream(0))->width, 1280);
}

TEST_F(DemuxPVRClientTest, OtherKindsAndBadCounts)
{
  testsupport::CLogCapture log;
  CDVDDemuxPVRClient demux;
  ASSERT_TRUE(demux.Open(&m_input));
  // All three entries carry the default pid 100 and still count as three streams: the place in the
  // list decides the id, not the pid.
  SetStreams({Entry(PVR_CODEC_TYPE_DATA, AV_CODEC_ID_DVB_TELETEXT),
              Entry(PVR_CODEC_TYPE_RDS, AV_CODEC_ID_NONE), Entry(PVR_CODEC_TYPE_DATA, 0)});
  Info(demux);
  ASSERT_EQ(demux.GetNrOfStreams(), 3);
  EXPECT_EQ(demux.GetStream(0)->type, STREAMTYPE_TELETEXT);
  EXPECT_EQ(demux.GetStream(1)->type, STREAMTYPE_NONE); // radio data is off
  EXPECT_EQ(demux.GetStream(2)->type, STREAMTYPE_NONE);
  EXPECT_EQ(demux.GetStream(100), nullptr);

  // The add-on's count bounds nothing beyond the record's 20 entries.
  std::vector<PVRStreamProperties::Stream> many(20, Entry(PVR_CODEC_TYPE_DATA, 0));
  SetStreams(many, 25);
  Info(demux);
  EXPECT_EQ(demux.GetNrOfStreams(), 20);
  EXPECT_TRUE(log.Has("the client reports 25 streams, using 20"));
  // A negative count is taken as zero, and the 20 streams from the list before are gone.
  SetStreams(many, -3);
  Info(demux);
  EXPECT_EQ(demux.GetNrOfStreams(), 0);
}

TEST_F(DemuxPVRClientTest, MarkersPacketsAndTheEnd)
{
  CDVDDemuxPVRClient demux;
  ASSERT_TRUE(demux.Open(&m_input));
  SetStreams({Entry(PVR_CODEC_TYPE_DATA, 0)});
  packets.push_back(Packet(DMX_SPECIALID_STREAMCHANGE));
  packets.push_back(Packet(0, {1, 2, 3}));
  // No stream has the id 57. The packet is handed on all the same, with its id unchanged.
  packets.push_back(Packet(57, {4}));
  EXPECT_EQ(ReadOne(demux), DMX_SPECIALID_STREAMCHANGE); // handed on, list rebuilt
  EXPECT_EQ(demux.GetNrOfStreams(), 1);
  EXPECT_EQ(ReadOne(demux), 0);
  EXPECT_EQ(ReadOne(demux), 57);
  EXPECT_FALSE(m_input.closed);
  // The queue is empty now, and the null packet from the client makes the demuxer close its input.
  EXPECT_EQ(demux.Read(), nullptr);
  EXPECT_TRUE(m_input.closed);

  started = false;
  // While PVR is not started, Read gives an empty packet and not nullptr, so the caller does not
  // see an end of stream.
  DemuxPacket* empty = demux.Read();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->iSize, 0);
  CDVDDemuxUtils::FreeDemuxPacket(empty);
  EXPECT_FALSE(demux.SeekTime(1000)); // no client seek behind the slot

  // Earlier steps may have aborted already, so only the difference counts.
  const int before = aborts;
  ASSERT_TRUE(demux.Open(&m_input)); // a second open aborts the first
  EXPECT_EQ(aborts, before + 1);
}

// Packets cut by ffmpeg from real streams: the parsers learn what the
// add-on left out.
TEST_F(DemuxPVRClientTest, ParsersLearnFromRealPackets)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg missing";
  CTempFolder folder;
  // In Annex B form the SPS and PPS lie in the byte stream itself, between start codes. That is
  // where the extra data expected below comes from.
  ASSERT_EQ(
      testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=64x48:rate=25", "-t", "1", "-c:v", "libx264", "-bsf:v",
                            "h264_mp4toannexb", "-f", "h264", folder.Path("v.h264")}),
      0);
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100", "-t", "1", "-ac", "1",
                                  "-c:a", "aac", "-f", "adts", folder.Path("a.aac")}),
            0);
  const std::string h264 = testsupport::ReadFile(folder / "v.h264");
  const std::string aac = testsupport::ReadFile(folder / "a.aac");
  ASSERT_GT(h264.size(), 1000u);
  // An ADTS header has at least 7 bytes, so reading bytes 3 to 5 stays in range.
  ASSERT_GT(aac.size(), 7u);
  // The first ADTS frame, by the length in its header.
  const auto* adts = reinterpret_cast<const uint8_t*>(aac.data());
  // The length has 13 bits: two from byte 3, eight from byte 4 and three from byte 5. For 0x40,
  // 0x2E, 0x7F that is 0 + 368 + 3 = 371 bytes, header included, so the frame is copied from the
  // start of the header.
  const size_t frame = ((adts[3] & 0x03u) << 11) | (adts[4] << 3) | (adts[5] >> 5);
  ASSERT_LE(frame, aac.size());

  testsupport::CLogCapture log;
  CDVDDemuxPVRClient demux;
  ASSERT_TRUE(demux.Open(&m_input));
  // Neither entry has a size, channels or extra data, so what is checked as non-zero below must
  // come from the packets.
  SetStreams({Entry(PVR_CODEC_TYPE_VIDEO, AV_CODEC_ID_H264),
              Entry(PVR_CODEC_TYPE_AUDIO, AV_CODEC_ID_AAC)});
  Info(demux);
  packets.push_back(Packet(0, std::vector<uint8_t>(h264.begin(), h264.end())));
  packets.push_back(Packet(1, std::vector<uint8_t>(adts, adts + frame)));
  EXPECT_EQ(ReadOne(demux), 0);
  EXPECT_EQ(ReadOne(demux), 1);

  auto* video = static_cast<CDemuxStreamVideo*>(demux.GetStream(0));
  EXPECT_GT(video->extraSize, 0u) << log.Text(); // SPS and PPS
  EXPECT_EQ(video->width, 64);
  EXPECT_EQ(video->height, 48);
  EXPECT_NE(video->profile, ProfileNone);
  // FFmpeg's AAC parser leaves the context's format alone: the add-on's
  // values stay, and parsing a real frame does no harm.
  auto* audio = static_cast<CDemuxStreamAudio*>(demux.GetStream(1));
  EXPECT_EQ(audio->channels, 0);
  EXPECT_FALSE(log.Has("parser returned error"));

  // Known extra data: the next packet is handed on without parsing.
  const int changes = video->changes;
  // A false width serves as a probe. If the packet were parsed again, the width would return to 64
  // and the change count would rise.
  video->width = 1;
  packets.push_back(Packet(0, std::vector<uint8_t>(h264.begin(), h264.end())));
  EXPECT_EQ(ReadOne(demux), 0);
  EXPECT_EQ(video->width, 1);
  EXPECT_EQ(video->changes, changes);
}

} // namespace
