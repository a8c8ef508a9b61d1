#include "music/cdrip/Encoder.h"
#include "addons/binary/AddonInterface.h"
#include "music/cdrip/EncoderFFmpeg.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using MUSIC_CDRIP::CEncoder;
using MUSIC_CDRIP::CEncoderFFmpeg;

namespace
{

// An encoder that only keeps the callback record, so that a test writes and
// seeks through it as an encoder would.
class CRecordingEncoder : public IEncoder
{
public:
  // Copies the record, so Write and Seek work after Init has returned. They may not be called
  // before it, as the callbacks are null until then.
  bool Init(AUDIOENC_CALLBACKS* callbacks) override
  {
    m_callbacks = *callbacks;
    return true;
  }
  int Encode(int, uint8_t*) override { return 1; }
  bool Close() override { return true; }

  // Returns what the callback returns, which the tests compare with the number of bytes handed in.
  // The cast drops const because the callback takes a plain pointer.
  int Write(const std::string& bytes)
  {
    return m_callbacks.write(m_callbacks.opaque,
                             reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                             static_cast<int>(bytes.size()));
  }
  int64_t Seek(int64_t position)
  {
    return m_callbacks.seek(m_callbacks.opaque, position, SEEK_SET);
  }

  AUDIOENC_CALLBACKS m_callbacks{};
};

// A pattern that repeats after 23 bytes, so lost or shifted bytes show up in a comparison.
// Different first characters tell two writes apart: 'a' gives a to w, 'A' gives A to W.
std::string Bytes(size_t count, char first)
{
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<char>(first + static_cast<char>(i % 23));
  return bytes;
}

// Holds the temporary folder and the helpers that make input and inspect output. The file system
// is wired once for the whole suite.
class EncoderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  // A file that does not exist counts as 0 bytes, the same as one to which nothing has been
  // written yet; the error code keeps file_size from throwing.
  uintmax_t FileSize(const std::string& path) const
  {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
  }

  // Three seconds of a stereo tone as CD audio and a few bytes more, so
  // that no codec's frame size divides it.
  std::string Tone()
  {
    // 3.0101 seconds at 44100 Hz are about 132745 samples of 4 bytes.
    const std::string raw = m_folder.Path("tone.raw");
    EXPECT_EQ(
        testsupport::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e",
                              "signed-integer", "-t", "raw", raw, "synth", "3.0101", "sine", "440"},
                             "", "", true),
        0);
    return testsupport::ReadFile(raw);
  }

  // Runs ffprobe and returns its "key=value" lines as a map. Stream values and tags share the map,
  // with the "TAG:" prefix taken off the tags.
  std::map<std::string, std::string> Probe(const std::string& file)
  {
    std::string output;
    testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries",
                                   "stream=codec_name,sample_rate,channels,bit_rate:format_tags",
                                   "-of", "default=noprint_wrappers=1", file},
                                  output, true);
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < output.size())
    {
      // A last line without a newline ends at the end of the text: find gives npos, and min brings
      // that down to the size.
      const size_t end = std::min(output.find('\n', start), output.size());
      const std::string line = output.substr(start, end - start);
      const size_t equals = line.find('=');
      if (equals != std::string::npos)
      {
        std::string key = line.substr(0, equals);
        if (key.rfind("TAG:", 0) == 0)
          key = key.substr(4);
        values[key] = line.substr(equals + 1);
      }
      start = end + 1;
    }
    return values;
  }

  // Artist and album artist differ on purpose, so that a mix-up of the two fields fails the test.
  // The values are set before Init.
  static void Tag(IEncoder& fields)
  {
    fields.m_strArtist = "Track Artist";
    fields.m_strAlbumArtist = "Album Artist";
    fields.m_strTitle = "A Title";
    fields.m_strAlbum = "An Album";
    fields.m_strGenre = "Jazz";
    fields.m_strTrack = "3";
  }

  testsupport::CTempFolder m_folder{"pemtar-encoder"};
};

// The front writes the file in large pieces: a write that fills the free
// space goes out with the buffer, a large one after the buffer's bytes in a
// second write, and a seek writes what waits first.
TEST_F(EncoderTest, TheBufferWritesWhatDoesNotFitInAtMostTwoWrites)
{
  constexpr int Full = CEncoder::BufferSize;
  struct Case
  {
    const char* name;
    size_t before;
    size_t write;
    uintmax_t fileAfter;
    int bufferedAfter;
  };
  // Sizes are relative to the buffer size. With 100 bytes waiting, a write of Full - 99 makes Full
  // + 1 in all: Full go to the file and 1 stays. With 1000 waiting, 300000 more leave nothing
  // behind, while 200000 more put Full in the file and keep 201000 - Full.
  const Case cases[] = {
      {"below the free space", 100, 1000, 0, 1100},
      {"exactly the free space", 100, Full - 100, Full, 0},
      {"one byte more", 100, Full - 99, Full, 1},
      {"a full buffer into an empty one", 0, Full, Full, 0},
      {"above 256 KiB with a partly filled buffer", 1000, 300000, 301000, 0},
      {"the rest fits the buffer again", 1000, 200000, Full, 201000 - Full},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new front and recorder for each case, so the buffer starts empty; the file name is reused
    // and Init starts the file over.
    auto recorder = std::make_shared<CRecordingEncoder>();
    CEncoder front(recorder);
    const std::string file = m_folder.Path("buffer.bin");
    ASSERT_TRUE(front.Init(file, 2, 44100, 16));
    const std::string first = Bytes(c.before, 'a');
    const std::string second = Bytes(c.write, 'A');
    if (c.before > 0)
    {
      EXPECT_EQ(recorder->Write(first), static_cast<int>(c.before));
    }
    EXPECT_EQ(recorder->Write(second), static_cast<int>(c.write));
    // Checked before Close, which would write the waiting bytes and hide how they had been split.
    EXPECT_EQ(FileSize(file), c.fileAfter);
    EXPECT_EQ(front.BufferedBytes(), c.bufferedAfter);
    ASSERT_TRUE(front.Close());
    // However the bytes were split, the file must hold both writes whole and in order.
    EXPECT_EQ(testsupport::ReadFile(file), first + second);
  }
}

TEST_F(EncoderTest, ASeekWritesTheBufferedBytesFirst)
{
  auto recorder = std::make_shared<CRecordingEncoder>();
  CEncoder front(recorder);
  const std::string file = m_folder.Path("seek.bin");
  ASSERT_TRUE(front.Init(file, 2, 44100, 16));
  const std::string body = Bytes(100, 'a');
  ASSERT_EQ(recorder->Write(body), 100);
  // Without the write before the seek, the 100 waiting bytes would land after the move and "HEAD"
  // would follow them instead of replacing the first four.
  EXPECT_EQ(recorder->Seek(0), 0);
  EXPECT_EQ(FileSize(file), 100u);
  ASSERT_EQ(recorder->Write("HEAD"), 4);
  ASSERT_TRUE(front.Close());
  EXPECT_EQ(testsupport::ReadFile(file), "HEAD" + body.substr(4));
}

TEST_F(EncoderTest, AFileNameFFmpegDoesNotKnowFailsInit)
{
  testsupport::CLogCapture log;
  CEncoder front(std::make_shared<CEncoderFFmpeg>());
  // The name's ending is what FFmpeg guesses the container from, so an unknown one must fail here,
  // before any audio is encoded. An empty name fails as well.
  EXPECT_FALSE(front.Init(m_folder.Path("track.nosuchformat"), 2, 44100, 16));
  EXPECT_TRUE(log.Has("Unable to guess the output format for the file"));
  EXPECT_FALSE(front.Init("", 2, 44100, 16));
}

// FLAC decodes to the PCM that went in, the last partial frame padded with
// silence: every byte is encoded, nothing else is.
TEST_F(EncoderTest, TheLastPartialFrameIsPaddedWithSilence)
{
  ASSERT_TRUE(testsupport::HaveTool("sox") && testsupport::HaveTool("ffmpeg"));
  std::string pcm = Tone();
  ASSERT_GT(pcm.size(), 100000u);
  const std::string file = m_folder.Path("tone.flac");
  {
    CEncoder front(std::make_shared<CEncoderFFmpeg>());
    ASSERT_TRUE(front.Init(file, 2, 44100, 16));
    // Odd block sizes: frames fill across blocks.
    for (size_t at = 0; at < pcm.size(); at += 1000)
    {
      // A copy, because Encode takes a pointer to bytes it may change. The last block is shorter
      // than 1000 bytes.
      std::string block = pcm.substr(at, 1000);
      ASSERT_EQ(
          front.Encode(static_cast<int>(block.size()), reinterpret_cast<uint8_t*>(block.data())),
          1);
    }
    ASSERT_TRUE(front.Close());
  }
  const std::string decoded = m_folder.Path("decoded.raw");
  ASSERT_EQ(testsupport::RunTool(
                {"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "s16le", decoded}, "", "", true),
            0);
  const std::string out = testsupport::ReadFile(decoded);
  ASSERT_GE(out.size(), pcm.size());
  // 4608 samples of 4 bytes. If frames have that size, the tone's 132745 or so samples need 29
  // frames, which hold 133632, and the rest is silence.
  EXPECT_LT(out.size() - pcm.size(), 4608u * 4u) << "at most one frame of padding";
  EXPECT_EQ(out.substr(0, pcm.size()), pcm);
  EXPECT_EQ(out.substr(pcm.size()), std::string(out.size() - pcm.size(), '\0'));
}

// The built-in encoders: the codec of the container, CD format, the bit
// rate asked for and the track's tags, artist and album artist each in
// its own field.
TEST_F(EncoderTest, TheBuiltInEncodersWriteTheCodecRateAndTags)
{
  ASSERT_TRUE(testsupport::HaveTool("sox") && testsupport::HaveTool("ffprobe"));
  std::string pcm = Tone();
  struct Case
  {
    const char* extension;
    const char* codec;
    // FFmpeg's MP4 muxer names itself as the tool.
    bool ownEncoderTag;
  };
  // The map's value for a missing key is an empty string, so a tag that was not written fails its
  // comparison below.
  for (const Case& c : {Case{".m4a", "aac", false}, Case{".wma", "wmav2", true}})
  {
    SCOPED_TRACE(c.extension);
    const std::string file = m_folder.Path(std::string("track") + c.extension);
    auto ffmpeg = std::make_shared<CEncoderFFmpeg>();
    // Choice 1 of the bit-rate setting.
    ffmpeg->SetBitRate(1 * 32000 + 128000);
    CEncoder front(ffmpeg);
    // The tags go in before Init, which is given the file and the format.
    Tag(front.Fields());
    ASSERT_TRUE(front.Init(file, 2, 44100, 16));
    ASSERT_EQ(front.Encode(static_cast<int>(pcm.size()), reinterpret_cast<uint8_t*>(pcm.data())),
              1);
    ASSERT_TRUE(front.Close());

    auto probe = Probe(file);
    EXPECT_EQ(probe["codec_name"], c.codec);
    EXPECT_EQ(probe["sample_rate"], "44100");
    EXPECT_EQ(probe["channels"], "2");
    const double bitRate = std::atof(probe["bit_rate"].c_str());
    // 1 * 32000 + 128000 is 160000. The codecs do not hit a rate exactly, so 128000 to 192000
    // passes.
    EXPECT_NEAR(bitRate, 160000.0, 160000.0 * 0.2);
    EXPECT_EQ(probe["album"], "An Album");
    EXPECT_EQ(probe["title"], "A Title");
    EXPECT_EQ(probe["track"], "3");
    EXPECT_EQ(probe["genre"], "Jazz");
    EXPECT_EQ(probe["artist"], "Track Artist");
    EXPECT_EQ(probe["album_artist"], "Album Artist");
    if (c.ownEncoderTag)
    {
      EXPECT_NE(probe["encoder"].find("FFmpeg Encoder"), std::string::npos) << probe["encoder"];
    }
  }
}

} // namespace
