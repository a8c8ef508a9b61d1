/*
 * Checks the demuxers for raw PCM, BXA and CDDA, against small files with known byte counts, so
 * that each expected time can be worked out from the byte rate. The BXA tests choose the demuxer
 * through the factory by content type, while the CDDA test opens its demuxer directly. Demuxer and
 * test share one input, so asking the input for its position shows where the demuxer left it. The
 * input is declared before the demuxer and therefore outlives it. The last tests need no file:
 * they check audio labels and the counting of audio streams on records held in memory.
 */
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxBXA.h"
#include "player/streams/demuxers/DVDDemuxCDDA.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/inputs/DVDInputStreamFile.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Returns the header as the raw bytes of the struct, to be put in front of the samples. Fields
// that are not set stay zero.
std::string BxaHeader(uint32_t type, uint32_t channels, uint32_t rate, uint32_t bits,
                      uint64_t durationMs)
{
  BXA_FmtHeader header{};
  std::memcpy(header.fourcc, "BXA ", 4);
  header.type = type;
  header.channels = channels;
  header.sampleRate = rate;
  header.bitsPerSample = bits;
  header.durationMs = durationMs;
  return std::string(reinterpret_cast<const char*>(&header), sizeof(header));
}

class PcmDemuxTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  std::unique_ptr<CDVDInputStreamFile> OpenFile(const std::string& content, const std::string& data)
  {
    const std::string path = m_folder.Write("input.pcm", data);
    auto input = std::make_unique<CDVDInputStreamFile>();
    EXPECT_TRUE(input->Open(path.c_str(), content, false));
    return input;
  }

  testsupport::CTempFolder m_folder;
};

TEST_F(PcmDemuxTest, BxaPacketsCarryTheTimeAtTheirEnd)
{
  // 48000 Hz, 2 channels and 16 bits make 1536000 bits or 192000 bytes a second. The 12388 bytes
  // of samples come out as three packets of 4096 and one of 100.
  auto input = OpenFile("audio/x-vrin-pcm",
                        BxaHeader(1, 2, 48000, 16, 5000) + std::string(3 * 4096 + 100, '\1'));
  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get()));
  ASSERT_TRUE(demux);
  ASSERT_EQ(demux->GetNrOfStreams(), 1);
  const auto* stream = static_cast<const CDemuxStreamAudio*>(demux->GetStream(0));
  EXPECT_EQ(stream->bitRate, 1536000);
  EXPECT_EQ(stream->codec, 0x10000);
  EXPECT_EQ(demux->GetStreamLength(), 5000);
  std::string codec;
  demux->GetStreamCodecName(0, codec);
  EXPECT_EQ(codec, "BXA");
  EXPECT_FALSE(demux->SeekTime(1000));

  // Each time is the count of sample bytes delivered so far, divided by the byte rate, in
  // microseconds. After three packets 12288 / 192000 s gives 64000. The header's own bytes do not
  // count.
  const double expected[] = {4096 * 1e6 / 192000, 8192 * 1e6 / 192000, 64000, 12388 * 1e6 / 192000};
  for (const double pts : expected)
  {
    DemuxPacket* packet = demux->Read();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->iStreamId, 0);
    EXPECT_DOUBLE_EQ(packet->pts, pts);
    EXPECT_DOUBLE_EQ(packet->dts, pts);
    CDVDDemuxUtils::FreeDemuxPacket(packet);
  }
  EXPECT_EQ(demux->Read(), nullptr);
}

TEST_F(PcmDemuxTest, BxaHeaderOutOfAnyRangeStaysBounded)
{
  // The product of the three values is about 7.9e28, too large even for 64 bits. The bit rate must
  // stop at INT_MAX, and the time must stay a tiny number that is not negative.
  auto input = OpenFile("audio/x-vrin-pcm", BxaHeader(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0) +
                                                std::string(4096, '\0'));
  std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get()));
  ASSERT_TRUE(demux);
  EXPECT_EQ(static_cast<const CDemuxStreamAudio*>(demux->GetStream(0))->bitRate, INT_MAX);
  DemuxPacket* packet = demux->Read();
  ASSERT_TRUE(packet);
  EXPECT_GE(packet->pts, 0.0);
  EXPECT_LT(packet->pts, 1.0);
  CDVDDemuxUtils::FreeDemuxPacket(packet);
}

TEST_F(PcmDemuxTest, BxaOfAnotherTypeFailsAtTheStart)
{
  auto input = OpenFile("audio/x-vrin-pcm", BxaHeader(2, 2, 48000, 16, 0) + std::string(64, '\0'));
  // Network PCM that does not open gets no other demuxer.
  EXPECT_EQ(CDVDFactoryDemuxer::CreateDemuxer(input.get()), nullptr);
  // The failed open leaves the input at byte 0, so another reader would find the header whole.
  EXPECT_EQ(input->Seek(0, SEEK_CUR), 0);
}

TEST_F(PcmDemuxTest, CddaSeeksWholeSampleFrames)
{
  // Three seconds of CD audio: 44100 frames a second at 4 bytes each, or 176400 bytes a second.
  auto input = OpenFile("", std::string(44100 * 4 * 3, '\0'));
  CDVDDemuxCDDA demux;
  ASSERT_TRUE(demux.Open(input.get()));
  EXPECT_EQ(demux.GetStreamLength(), 3000);
  struct Case
  {
    int ms;
    int64_t byte;
  };
  // 10 ms is 441 frames, hence byte 1764, a multiple of 4. Landing between frames would swap
  // channels or halves of samples. A negative time goes to the start.
  const Case cases[] = {{1000, 176400}, {10, 1764}, {0, 0}, {-5, 0}};
  for (const Case& c : cases)
  {
    double start = -1;
    // Seeking to the start succeeds like any other seek.
    EXPECT_TRUE(demux.SeekTime(c.ms, false, &start)) << c.ms;
    EXPECT_EQ(input->Seek(0, SEEK_CUR), c.byte) << c.ms;
    // The start time is reported from the byte actually reached; byte 1764 gives 10000
    // microseconds.
    EXPECT_DOUBLE_EQ(start, static_cast<double>(c.byte) * 1e6 / 176400) << c.ms;
  }
  ASSERT_TRUE(demux.SeekTime(1000));
  DemuxPacket* packet = demux.Read();
  ASSERT_TRUE(packet);
  // As with BXA, the time is that of the packet's end: one second plus 4096 bytes.
  EXPECT_DOUBLE_EQ(packet->pts, (176400 + 4096) * 1e6 / 176400);
  CDVDDemuxUtils::FreeDemuxPacket(packet);
}

TEST(DemuxRecordTest, AudioLabelsAndAudioIds)
{
  struct Case
  {
    int codec;
    int profile;
    int channels;
    const char* label;
  };
  // For codec 0x15004 the profile picks the name. A channel count without a name of its own is
  // printed as a number, as in "4-chs", and a count of zero leaves the label ending in a blank.
  const Case cases[] = {
      {0x15004, 60, 8, "DTS-HD MA 7.1"}, {0x15004, 50, 6, "DTS-HD HRA 5.1"},
      {0x15004, 0, 2, "DTS Stereo"},     {0x15002, 0, 2, "Stereo"},
      {0x15003, 0, 4, "AC3  4-chs"},     {0x15000, 0, 1, "MP2 Mono"},
      {0x1502D, 0, 0, "Dolby TrueHD "},
  };
  for (const Case& c : cases)
  {
    CDemuxStreamAudio audio;
    audio.codec = c.codec;
    audio.profile = c.profile;
    audio.channels = c.channels;
    std::string label;
    audio.GetStreamType(label);
    EXPECT_EQ(label, c.label);
  }
}

// Streams given by type, ids in order.
class CListedDemux : public CDVDDemux
{
public:
  explicit CListedDemux(std::initializer_list<int> types)
  {
    for (const int type : types)
    {
      // Both arms become a pointer to the base type, but audio entries keep a real audio record
      // behind it, so a cast to the audio type is valid.
      auto stream = type == STREAMTYPE_AUDIO ? std::make_unique<CDemuxStreamAudio>()
                                             : std::make_unique<CDemuxStream>();
      stream->type = type;
      // Taken before the record is added, so the id equals its index, which GetStream relies on.
      stream->id = static_cast<int>(m_streams.size());
      m_streams.push_back(std::move(stream));
    }
  }
  void Reset() override {}
  void Abort() override {}
  void Flush() override {}
  DemuxPacket* Read() override { return nullptr; }
  bool SeekTime(int, bool, double*) override { return false; }
  void SetSpeed(int) override {}
  int GetStreamLength() override { return 0; }
  CDemuxStream* GetStream(int id) override
  {
    return id >= 0 && id < GetNrOfStreams() ? m_streams[static_cast<size_t>(id)].get() : nullptr;
  }
  int GetNrOfStreams() override { return static_cast<int>(m_streams.size()); }
  std::string GetFileName() override { return ""; }

private:
  std::vector<std::unique_ptr<CDemuxStream>> m_streams;
};

TEST(DemuxRecordTest, AudioStreamsAreCountedInIdOrder)
{
  CListedDemux demux({STREAMTYPE_VIDEO, STREAMTYPE_AUDIO, STREAMTYPE_SUBTITLE, STREAMTYPE_AUDIO});
  EXPECT_EQ(demux.GetNrOfAudioStreams(), 2);
  EXPECT_EQ(demux.GetNrOfVideoStreams(), 1);
  ASSERT_TRUE(demux.GetStreamFromAudioId(1));
  // Audio ids count audio streams only: of the streams 0 to 3, audio id 1 is the second audio
  // stream, with id 3. An id past the last one gives nullptr.
  EXPECT_EQ(demux.GetStreamFromAudioId(1)->id, 3);
  EXPECT_EQ(demux.GetStreamFromAudioId(0)->id, 1);
  EXPECT_EQ(demux.GetStreamFromAudioId(2), nullptr);
}

} // namespace
