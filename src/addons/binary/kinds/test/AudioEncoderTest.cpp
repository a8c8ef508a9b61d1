/*
 * Tests audio encoder add-ons by driving them as a ripper would: Create, Init with a callback
 * record, Encode block by block, then Close. COutput is the file behind those callbacks and has to
 * outlive the encoding. Environment variables make the test library fail in chosen ways, and its
 * call log, read by Calls, shows which entries were reached and in what order. The last test
 * installs a library that throws instead.
 */
#include "addons/binary/kinds/AudioEncoder.h"

#include "addons/binary/kinds/test/KindsFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using ADDON::CAudioEncoder;

// The ripper's side of the callback record: a file written and sought.
struct COutput
{
  explicit COutput(const std::filesystem::path& path) : file(std::fopen(path.c_str(), "wb")) {}
  ~COutput()
  {
    if (file)
      std::fclose(file);
  }
  // The record carries this object's address as opaque, so the object must stay in place and alive
  // while an encoder uses it. The lambdas capture nothing, which lets them serve as plain function
  // pointers.
  AUDIOENC_CALLBACKS Callbacks()
  {
    AUDIOENC_CALLBACKS callbacks{};
    callbacks.opaque = this;
    // With an element size of 1, fwrite's result is the number of bytes written.
    callbacks.write = [](void* opaque, uint8_t* data, int length) {
      return static_cast<int>(
          std::fwrite(data, 1, static_cast<size_t>(length), static_cast<COutput*>(opaque)->file));
    };
    // Answers with the new position, where fseek itself would give 0, and with -1 when the seek
    // fails.
    callbacks.seek = [](void* opaque, int64_t position, int whence) -> int64_t {
      FILE* f = static_cast<COutput*>(opaque)->file;
      return std::fseek(f, static_cast<long>(position), whence) == 0 ? std::ftell(f) : -1;
    };
    return callbacks;
  }
  FILE* file;
};

class AudioEncoderTest : public kindstest::KindsTest
{
protected:
  void SetUp() override
  {
    KindsTest::SetUp();
    m_calls = Temp() / "encoder-calls.txt";
    setenv("PEMTAR_TEST_ENCODER_LOG", m_calls.c_str(), 1);
    InstallKind("audioencoder.test", PEMTAR_TEST_AUDIOENCODER, "vrin.audioencoder",
                "extension=\".wav\"");
  }
  void TearDown() override
  {
    // Set by single tests to choose a failure. Clearing it here also covers a test that an ASSERT
    // ended early.
    unsetenv("PEMTAR_TEST_ENCODER");
    unsetenv("PEMTAR_TEST_ENCODER_LOG");
    KindsTest::TearDown();
  }

  // Null when no copy could be had, so callers check the result. The status is tested with EXPECT
  // because ASSERT can't be used in a function that returns a value.
  std::shared_ptr<CAudioEncoder> Created()
  {
    auto encoder = Copy<CAudioEncoder>("audioencoder.test");
    if (encoder)
    {
      EXPECT_EQ(ADDON_STATUS_OK, encoder->Create());
    }
    return encoder;
  }

  std::vector<std::string> Calls() const { return Lines(m_calls); }

  std::filesystem::path m_calls;
};

// Gives the command's standard output, empty if it can't be started. The exit status is not looked
// at, so a failed command shows up as text missing from the result.
std::string Output(const std::string& command)
{
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
    output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Encoded as the ripper drives it: tags and format first, then blocks of
// CD audio; ffprobe reads back the format, length and tags.
TEST_F(AudioEncoderTest, EncodesPcmIntoTheFileWithItsTags)
{
  const std::filesystem::path pcm = Temp() / "tone.raw";
  // Makes the input with ffmpeg: three seconds of stereo 16-bit sound at 44100 Hz, which is 3 *
  // 44100 * 4 = 529200 bytes.
  ASSERT_EQ(0, std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=3 "
                            "-ac 2 -ar 44100 -f s16le " +
                            pcm.string())
                               .c_str()));
  auto encoder = Created();
  ASSERT_NE(nullptr, encoder);
  EXPECT_EQ(".wav", encoder->Extension());
  encoder->m_strTitle = "Sweep";
  encoder->m_strArtist = "Oscillator";
  encoder->m_strAlbum = "Tones";
  encoder->m_strGenre = "Test";
  encoder->m_strYear = "2026";
  encoder->m_strTrack = "3";
  encoder->m_strComment = "Ripped with pemtar";
  encoder->m_iInChannels = 2;
  encoder->m_iInSampleRate = 44100;
  encoder->m_iInBitsPerSample = 16;

  const std::filesystem::path wav = Temp() / "tone.wav";
  {
    // The inner block ends before ffprobe runs, so that the destructor has closed the file and
    // flushed its last bytes.
    COutput output(wav);
    AUDIOENC_CALLBACKS callbacks = output.Callbacks();
    ASSERT_TRUE(encoder->Init(&callbacks));
    std::string data = binarytest::ReadText(pcm);
    ASSERT_EQ(3u * 44100 * 4, data.size());
    // 4704 bytes are two CD sectors of 2352. The data makes 112 such blocks and a last one of
    // 2352, so a short block is tested too.
    for (size_t at = 0; at < data.size(); at += 4704)
    {
      const int bytes = static_cast<int>(std::min<size_t>(4704, data.size() - at));
      // Encode answers with the number of bytes it took, here the whole block.
      EXPECT_EQ(bytes, encoder->Encode(bytes, reinterpret_cast<uint8_t*>(&data[at])));
    }
    EXPECT_TRUE(encoder->Close());
    EXPECT_FALSE(encoder->HasContext());
  }
  const std::string probe = Output(
      "ffprobe -v error -show_entries "
      "stream=sample_rate,channels:format=duration:format_tags=title,artist,album,genre,"
      "date,track,comment -of default=noprint_wrappers=1 " +
      wav.string());
  for (const char* expected :
       {"sample_rate=44100", "channels=2", "duration=3.000000", "TAG:title=Sweep",
        "TAG:artist=Oscillator", "TAG:album=Tones", "TAG:genre=Test", "TAG:date=2026",
        "TAG:track=3", "TAG:comment=Ripped with pemtar"})
    EXPECT_NE(std::string::npos, probe.find(expected)) << expected << " in\n" << probe;
  // "free" follows a finish that succeeded, which is why HasContext is false after Close.
  EXPECT_EQ(std::vector<std::string>({"addon-create", "create", "start", "finish", "free"}),
            Calls());
}

TEST_F(AudioEncoderTest, CallsWaitForTheLibraryAndItsContext)
{
  COutput output(Temp() / "out.wav");
  AUDIOENC_CALLBACKS callbacks = output.Callbacks();
  uint8_t block[4] = {};

  // Never created: nothing reaches the library.
  auto idle = Copy<CAudioEncoder>("audioencoder.test");
  ASSERT_NE(nullptr, idle);
  // Without Create, each call gives its failure value, false or 0, and the log stays empty.
  EXPECT_FALSE(idle->Init(&callbacks));
  EXPECT_EQ(0, idle->Encode(4, block));
  EXPECT_FALSE(idle->Close());
  EXPECT_TRUE(Calls().empty());

  // No context from create.
  setenv("PEMTAR_TEST_ENCODER", "nocontext", 1);
  auto none = Created();
  ASSERT_NE(nullptr, none);
  EXPECT_FALSE(none->Init(&callbacks));
  EXPECT_EQ(0, none->Encode(4, block));
  EXPECT_FALSE(none->Close());
  EXPECT_EQ(std::vector<std::string>({"addon-create", "create"}), Calls());
}

TEST_F(AudioEncoderTest, AFailedFinishKeepsTheContextForAnotherClose)
{
  // Makes the library's finish report failure, so Close returns false and can be called again.
  setenv("PEMTAR_TEST_ENCODER", "failfinish", 1);
  auto encoder = Created();
  ASSERT_NE(nullptr, encoder);
  encoder->m_iInChannels = 2;
  encoder->m_iInSampleRate = 44100;
  encoder->m_iInBitsPerSample = 16;
  COutput output(Temp() / "out.wav");
  AUDIOENC_CALLBACKS callbacks = output.Callbacks();
  ASSERT_TRUE(encoder->Init(&callbacks));
  EXPECT_FALSE(encoder->Close());
  EXPECT_TRUE(encoder->HasContext());
  EXPECT_FALSE(encoder->Close());
  // Two finishes and no "free": the context was kept both times. The log is read while the encoder
  // still lives, so nothing done at its destruction is in it.
  EXPECT_EQ(std::vector<std::string>({"addon-create", "create", "start", "finish", "finish"}),
            Calls());
}

// A library that throws is caught as every kind's is: logged once with the
// failed call, unloaded, and the call answers as a failed one.
TEST_F(AudioEncoderTest, AThrowingLibraryIsUnloadedAndTheCallFails)
{
  struct Case
  {
    const char* kind;
    const char* call;
  };
  // Pairs the entry that throws with the call named in the log.
  for (const Case c : {Case{"encoder-create", "m_pStruct->Start (CAudioEncoder::Init)"},
                       Case{"encoder-encode", "m_pStruct->Encode (CAudioEncoder::Encode)"},
                       Case{"encoder-finish", "m_pStruct->Finish (CAudioEncoder::Close)"}})
  {
    SCOPED_TRACE(c.kind);
    // Set before the add-on is installed and created, so that the library finds its kind. Each
    // round uses the same id again.
    setenv("PEMTAR_TEST_THROWING_KIND", c.kind, 1);
    InstallKind("audioencoder.throws", PEMTAR_TEST_THROWING, "vrin.audioencoder");
    auto encoder = Copy<CAudioEncoder>("audioencoder.throws");
    ASSERT_NE(nullptr, encoder);
    ASSERT_EQ(ADDON_STATUS_OK, encoder->Create());
    COutput output(Temp() / "out.wav");
    AUDIOENC_CALLBACKS callbacks = output.Callbacks();
    uint8_t block[4] = {};
    // All three calls are made whatever came before, so those after the throw meet an unloaded
    // library. When Encode throws, for example, Init gave true, Encode gives 0 and Close false.
    const bool init = encoder->Init(&callbacks);
    const int encoded = encoder->Encode(4, block);
    const bool closed = encoder->Close();
    EXPECT_EQ(std::string(c.kind) != "encoder-create", init);
    // Only when the throw waits until finish does the block of 4 bytes get through.
    EXPECT_EQ(std::string(c.kind) == "encoder-finish" ? 4 : 0, encoded);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(encoder->IsInitialized());
    EXPECT_FALSE(encoder->IsDllLoaded());
    EXPECT_EQ(1u, m_log.Count(std::string("during ") + c.call));
    unsetenv("PEMTAR_TEST_THROWING_KIND");
  }
}

} // namespace
