/*
 * Checks the audio decoder against short files that ffmpeg makes once for the suite. A test
 * creates a decoder, calls ReadSamples to fill its ring and move its status on, and takes samples
 * with GetDataSize and GetData; the result is compared with ffmpeg's own decoding or with known
 * samples. The order of calls matters, because reading advances the status and even asking for the
 * data size can end it. The last two tests check the choice of codec for a stream and the replay
 * gain arithmetic, which need no media file.
 */
#include "player/audioonly/AudioDecoder.h"

#include "audio/streams/AEAudioFormat.h"
#include "filesystem/protocols/PipeFile.h"
#include "filesystem/protocols/PipesManager.h"
#include "items/FileItem.h"
#include "paths/URL.h"
#include "player/audioonly/CodecFactory.h"
#include "player/audioonly/DVDPlayerCodec.h"
#include "player/audioonly/test/AudioTestSupport.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace
{

using audioonlytest::CMediaFolder;

class AudioDecoderTest : public audioonlytest::AudioOnlyTest
{
protected:
  static void SetUpTestSuite()
  {
    AudioOnlyTest::SetUpTestSuite();
    // Without ffmpeg the files stay unmade; the base SetUp then skips each test before s_made is
    // looked at.
    if (!testsupport::HaveTool("ffmpeg"))
      return;
    s_media = std::make_unique<CMediaFolder>();
    const std::vector<std::string> sine = {
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-ac", "2"};
    // ffmpeg applies options that follow the input to the output, so the extra arguments have to
    // come after the sine source.
    auto with = [&](std::vector<std::string> extra) {
      std::vector<std::string> args = sine;
      args.insert(args.end(), extra.begin(), extra.end());
      return args;
    };
    // The chain stops at the first file that fails, leaving s_made false. The lengths matter to
    // the tests: 3 s outlasts the two-second ring, and 750 frames stay below one output block.
    s_made = s_media->Make("tone.flac", with({"-t", "3", "-sample_fmt", "s16"})) &&
             s_media->Make("tone.m4a", with({"-t", "2", "-c:a", "aac"})) &&
             s_media->Make("short.wav", with({"-af", "atrim=end_sample=750", "-c:a", "pcm_s16le"}));
  }

  static void TearDownTestSuite() { s_media.reset(); }

  void SetUp() override
  {
    AudioOnlyTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only. Without this
    // check a machine lacking ffmpeg would fail on s_made instead of skipping.
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(s_made);
  }

  // Reads until the decoder reaches the status or gives up.
  static void ReadUntil(CAudioDecoder& decoder, int status)
  {
    // Relies on the status values growing in the order queuing, queued, playing, ending, ended.
    // The bound turns a decoder that makes no progress into a failed expectation instead of a
    // hang.
    for (int i = 0; i < 100000 && decoder.GetStatus() < status; ++i)
    {
      if (decoder.ReadSamples() == -1)
        break;
    }
  }

  // Every sample as the player would take it, to the end, as raw bytes.
  static std::vector<uint8_t> Drain(CAudioDecoder& decoder)
  {
    std::vector<uint8_t> out;
    // GetDataSize counts single samples over all channels, so a 16-bit stream needs 2 bytes for
    // each one when the data is copied.
    const unsigned int bytes = static_cast<unsigned int>(decoder.GetCodec()->m_BitsPerSample / 8);
    for (int i = 0; i < 1000000; ++i)
    {
      const int read = decoder.ReadSamples();
      const unsigned int n = decoder.GetDataSize();
      if (n)
      {
        const auto* data = static_cast<const uint8_t*>(decoder.GetData(n));
        out.insert(out.end(), data, data + n * bytes);
      }
      // Tested after the copy, since the call that reaches the end can still report samples;
      // leaving earlier would cut off the tail.
      if (read == -1 || decoder.GetStatus() == STATUS_ENDED)
        break;
    }
    return out;
  }

  static inline std::unique_ptr<CMediaFolder> s_media;
  static inline bool s_made = false;
};

TEST_F(AudioDecoderTest, RingHoldsTwoSecondsAndQueuesPastNinetyPercent)
{
  CAudioDecoder decoder;
  ASSERT_TRUE(decoder.Create(CFileItem(s_media->Path("tone.flac"), false), 0));
  EXPECT_EQ(decoder.GetStatus(), STATUS_QUEUING);
  // Two seconds of 44100 frames at 4 bytes for a stereo 16-bit frame make 352800 bytes. The 3 s
  // tone needs 529200, so the ring fills before the file ends.
  EXPECT_EQ(decoder.RingSize(), 2u * 44100 * 4);
  EXPECT_EQ(decoder.GetDataSize(), 0u) << "nothing is handed out while queuing";

  ReadUntil(decoder, STATUS_QUEUED);
  ASSERT_EQ(decoder.GetStatus(), STATUS_QUEUED);
  EXPECT_TRUE(m_log.Has("AudioDecoder: File is queued"));
  EXPECT_EQ(decoder.GetDataSize(), CAudioDecoder::OutputSamples);

  // This read shows that a filled ring alone does not start playing; the same call after
  // SetCanPlay does.
  decoder.ReadSamples();
  EXPECT_EQ(decoder.GetStatus(), STATUS_QUEUED) << "not playing without the can-play flag";
  decoder.SetCanPlay(true);
  decoder.ReadSamples();
  EXPECT_EQ(decoder.GetStatus(), STATUS_PLAYING);
}

TEST_F(AudioDecoderTest, SixteenBitFlacComesOutAsFfmpegDecodesIt)
{
  CAudioDecoder decoder;
  ASSERT_TRUE(decoder.Create(CFileItem(s_media->Path("tone.flac"), false), 0));
  CAEChannelInfo layout;
  unsigned int rate = 0;
  int format = -1;
  // Outputs the caller does not want are passed as null.
  decoder.GetDataFormat(&layout, &rate, nullptr, &format);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(layout.Count(), 2u);
  ASSERT_EQ(format, AE_FMT_S16NE);
  EXPECT_EQ(decoder.GetCodec()->m_TotalTime, 3000);
  EXPECT_TRUE(decoder.GetCodec()->CanSeek());

  // The 16-bit samples, read as float words two at a time, compared raw.
  const std::vector<uint8_t> raw = Drain(decoder);
  std::vector<int16_t> got(raw.size() / 2);
  // Copying the bytes avoids reading them through a pointer of another type, which C++ does not
  // allow in general.
  std::memcpy(got.data(), raw.data(), got.size() * sizeof(int16_t));
  const std::vector<float> want = s_media->Decode("tone.flac");
  // Checked before the loop, which indexes both vectors by the size of one. Both should hold 3 x
  // 44100 x 2 = 264600 samples.
  ASSERT_EQ(got.size(), want.size()) << "every sample, the last ones too";
  // The odd stride lands on left and right samples in turn, so swapped channels would show. The
  // tolerance is one 16-bit step.
  for (size_t i = 0; i < want.size(); i += 997)
    ASSERT_NEAR(got[i] / 32768.0, want[i], 1.0 / 32768) << "sample " << i;
}

TEST_F(AudioDecoderTest, PlanarFloatBecomesInterleavedFloat)
{
  CAudioDecoder decoder;
  ASSERT_TRUE(decoder.Create(CFileItem(s_media->Path("tone.m4a"), false), 0));
  int format = -1;
  decoder.GetDataFormat(nullptr, nullptr, nullptr, &format);
  EXPECT_EQ(format, AE_FMT_FLOAT);
  EXPECT_EQ(decoder.GetCodec()->m_BitsPerSample, 32);

  const std::vector<uint8_t> raw = Drain(decoder);
  std::vector<float> got(raw.size() / sizeof(float));
  std::memcpy(got.data(), raw.data(), got.size() * sizeof(float));
  const std::vector<float> want = s_media->Decode("tone.m4a");
  ASSERT_FALSE(want.empty());
  // Both decoders start at the same packet; the channels of each frame match.
  size_t compared = 0;
  // The lengths of the two AAC decodings are not required to match, so the loop stops at the
  // shorter one. An odd stride again visits both channels.
  for (size_t i = 4096; i + 1 < std::min(got.size(), want.size()); i += 1001)
  {
    ASSERT_NEAR(got[i], want[i], 1e-4) << "sample " << i;
    ++compared;
  }
  // Guards against a loop that compared nothing because the decoder gave too little.
  EXPECT_GT(compared, 10u);

  // The output block holds 3840 float samples and no more.
  CAudioDecoder second;
  ASSERT_TRUE(second.Create(CFileItem(s_media->Path("tone.m4a"), false), 0));
  ReadUntil(second, STATUS_QUEUED);
  // One sample more than the block holds is refused with null, even though the queued ring has far
  // more: over 90 percent of 705600 bytes, against 15360 for a full block.
  EXPECT_EQ(second.GetData(CAudioDecoder::OutputSamples + 1), nullptr);
  EXPECT_TRUE(m_log.Has("More data was requested then we have space to buffer"));
  EXPECT_NE(second.GetData(CAudioDecoder::OutputSamples), nullptr);
  // The log covers both requests, so neither may have been taken for a ring running short.
  EXPECT_FALSE(m_log.Has("requested than we have to give"));
}

TEST_F(AudioDecoderTest, EndingBecomesEndedWithTheRestStillReported)
{
  CAudioDecoder decoder;
  ASSERT_TRUE(decoder.Create(CFileItem(s_media->Path("short.wav"), false), 0));
  ReadUntil(decoder, STATUS_ENDING);
  ASSERT_EQ(decoder.GetStatus(), STATUS_ENDING);
  // 750 stereo 16-bit frames: 3000 bytes, below one output block.
  EXPECT_EQ(decoder.GetDataSize(), 1500u);
  // The size query above caused this change: it reported the last 1500 samples and moved the
  // status from ending to ended. Swapping the two checks would fail.
  EXPECT_EQ(decoder.GetStatus(), STATUS_ENDED);
  // After the end the answer is 1 rather than -1, which is why Drain also looks at the status.
  EXPECT_EQ(decoder.ReadSamples(), 1);
}

// Network PCM through a pipe, which cannot rewind after the codec's probe:
// the samples go on in order, at most the probed packet (4096 bytes) lost.
TEST_F(AudioDecoderTest, PcmFromAPipeComesOutWhole)
{
  std::string stream = "BXA ";
  // Writes the low byte first whatever the host's byte order: 44100 is 0xAC44 and goes out as 44
  // AC 00 00.
  const auto put = [&stream](uint32_t value) {
    for (int i = 0; i < 4; ++i)
      stream += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  for (uint32_t value : {1u, 2u, 44100u, 16u, 0u, 0u})
    put(value);
  std::vector<int16_t> samples(44100 * 2);
  // The values run from -10000 to 9999 and repeat only after 20000 samples. A loss of up to 4096
  // bytes, 2048 samples, therefore cannot line up with the pattern by chance.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  stream.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);

  XFILE::CPipeFile writer;
  const std::string name = XFILE::PipesManager::GetInstance().MakeUniqueName();
  ASSERT_TRUE(writer.OpenForWrite(CURL(name), false));
  writer.SetOpenThreshold(300);
  // The whole stream is written and marked as ended before the decoder opens the pipe, so one
  // thread can play both sides without waiting on itself.
  ASSERT_EQ(static_cast<ssize_t>(stream.size()), writer.Write(stream.data(), stream.size()));
  writer.SetEndOfData();

  CFileItem item(name, false);
  item.SetMimeType("audio/x-vrin-pcm");
  CAudioDecoder decoder;
  ASSERT_TRUE(decoder.Create(item, 0));
  const std::vector<uint8_t> raw = Drain(decoder);
  writer.Close();
  const size_t written = samples.size() * 2;
  // Has to hold before the comparison below, where written - raw.size() is unsigned and would wrap
  // if more came out than went in.
  ASSERT_LE(raw.size(), written);
  ASSERT_GE(raw.size(), written - 4096);
  // Whatever was lost must be missing from the front, so the output is compared with the tail of
  // the input. With 4096 bytes lost, the comparison starts at byte 4096.
  EXPECT_EQ(0,
            std::memcmp(raw.data(),
                        reinterpret_cast<const uint8_t*>(samples.data()) + (written - raw.size()),
                        raw.size()));
}

TEST_F(AudioDecoderTest, FileThatIsNoAudioFailsToCreate)
{
  const std::string path = s_media->Path("noise.mp3");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // decoder opens the file.
  std::ofstream(path) << std::string(4096, 'x');
  CAudioDecoder decoder;
  EXPECT_FALSE(decoder.Create(CFileItem(path, false), 0));
  EXPECT_EQ(decoder.GetStatus(), STATUS_NO_FILE);
  EXPECT_TRUE(m_log.Has("CAudioDecoder: Unable to Init Codec while loading file"));
}

TEST_F(AudioDecoderTest, ShoutUrlsOpenOverHttpAsMp3)
{
  // No MIME type is given, so the content type must follow from the shout scheme.
  auto codec = CreateAudioCodecForStream("shout://127.0.0.1:1/radio", "", 0);
  auto* player = dynamic_cast<DVDPlayerCodec*>(codec.get());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetContentType(), "audio/mp3");
  // The open is expected to fail on this local port; the test needs just the path that was tried.
  EXPECT_FALSE(player->Init("shout://127.0.0.1:1/radio", 0));
  EXPECT_EQ(player->GetOpenedPath(), "http://127.0.0.1:1/radio");

  auto flac = CreateAudioCodecForStream("/music/a.flac", "Audio/FLAC", 0);
  ASSERT_NE(dynamic_cast<DVDPlayerCodec*>(flac.get()), nullptr);
  // The content type comes back in lower case although it was given as Audio/FLAC.
  EXPECT_EQ(static_cast<DVDPlayerCodec*>(flac.get())->GetContentType(), "audio/flac");
}

TEST(ReplayGainTest, FactorFollowsTheSettingsAndRecords)
{
  struct Case
  {
    int type;
    ReplayGainRecord album, track;
    bool avoidClipping;
    float factor;
  };
  const ReplayGainRecord none;
  const ReplayGainRecord minusSix{-6.0f, 0.5f};
  const ReplayGainRecord minusSixHot{-6.0f, 2.5f};
  const ReplayGainRecord albumGain{3.0f, 0.2f};
  // Type 0 ignores the records, type 1 prefers the album and type 2 the track, and each falls back
  // to the other when its own is missing. A gain of -6 dB is 10^(-6/20) = 0.501187. With a peak of
  // 2.5 that would reach 1.25, so avoiding clipping lowers the factor to 1 / 2.5 = 0.4.
  const Case cases[] = {
      {0, albumGain, minusSix, true, 1.0f},
      {1, none, minusSix, false, 0.501187f},
      {1, none, minusSixHot, true, 0.4f},
      {1, none, minusSixHot, false, 0.501187f},
      {2, none, none, true, 1.0f},
      {2, albumGain, minusSix, false, 0.501187f},
      {1, albumGain, minusSix, false, 1.412538f},
      {2, albumGain, none, false, 1.412538f},
  };
  for (const Case& c : cases)
  {
    ReplayGainInfo info{c.album, c.track};
    ReplayGainSettings settings;
    settings.iType = c.type;
    // At 89 the pre-amplification adds nothing, so the expected factors follow from the records
    // alone.
    settings.iPreAmp = 89;
    settings.iNoGainPreAmp = 89;
    settings.bAvoidClipping = c.avoidClipping;
    EXPECT_NEAR(CAudioDecoder::ReplayGainFactor(info, settings), c.factor, 1e-5)
        << "type " << c.type;
  }
  ReplayGainSettings plain;
  plain.iType = 2;
  EXPECT_EQ(CAudioDecoder::ReplayGainFactor({}, plain), 1.0f) << "exactly one, not near it";
}

} // namespace
