/*
 * Compares two routes for the same scripted captions. Suite setup runs a script and ffmpeg once to
 * make an elementary stream, two transport streams encoded from it and a text list of the caption
 * byte pairs. Expected() feeds the pairs straight to a CDecoderCC708 and stamps its output with a
 * frame counter, while Decode() runs a whole file through both demuxers and turns packet times
 * into frame numbers. Both return a list of Cue, which the test compares directly.
 */
#include "filesystem/protocols/SpecialProtocol.h"
#include "player/streams/demuxers/DVDDemuxCC.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/DecoderCC708.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

extern "C"
{
#include <libavcodec/codec_id.h>
}

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Script-made captions in real MPEG-2 and H.264 streams with B pictures,
// read through the program's own FFmpeg demuxer and the caption demuxer:
// they must come out as the same pairs fed to the decoder in display order.

namespace
{

struct Cue
{
  // A whole number in both routes, as Decode() rounds it, so the exact comparison below is sound.
  double frame; // display frame from the first picture
  std::string text;
  bool operator==(const Cue&) const = default;
};

// gtest prints cues through this when a comparison fails; line feeds and the closing NUL are
// spelled out, since they would not show otherwise.
std::ostream& operator<<(std::ostream& os, const Cue& cue)
{
  std::string shown;
  for (char c : cue.text)
    shown += c == '\n' ? std::string("\\n") : c == '\0' ? std::string("\\0") : std::string(1, c);
  return os << "{" << cue.frame << ", \"" << shown << "\"}";
}

// Collects the decoder's output. The decoder's constructor needs this object's address, so the
// back pointer is set afterwards, and it must be set before data is decoded, because Callback()
// fetches the text through it.
struct Reference
{
  std::vector<Cue> cues;
  CDecoderCC708* decoder = nullptr;
  int frame = 0;

  static void Callback(int service, void* userData)
  {
    auto* self = static_cast<Reference*>(userData);
    int length = 0;
    const char* text = self->decoder->GetText(service, length);
    self->cues.push_back({static_cast<double>(self->frame), std::string(text, length)});
  }
};

class CaptionStreamTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
    s_folder = std::make_unique<testsupport::CTempFolder>("pemtar-captions");
    std::filesystem::create_directories(s_folder->Root() / "temp");
    CSpecialPaths::SetTempPath(s_folder->Folder() + "temp/");
    if (!testsupport::HaveTool("ffmpeg"))
      return;
    const std::string script = std::string(PEMTAR_SOURCE_DIR) + "/tools/make-caption-video";
    const std::string es = s_folder->Path("captions.m2v");
    auto encode = [&](const char* codec, const char* name) {
      // Two B pictures between references make decode order differ from display order, which is
      // what the test is about; -a53cc 1 has the encoder carry the captions over.
      return testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-i", es, "-c:v", codec,
                                   "-threads", "1", "-bf", "2", "-g", "12", "-a53cc", "1", "-f",
                                   "mpegts", s_folder->Path(name)},
                                  "", "", false, std::chrono::seconds(120)) == 0;
    };
    // The order matters: the script writes the elementary stream that both encodes read. The first
    // failure stops the chain and leaves the flag false, so the test skips.
    s_ready = testsupport::RunTool({script, es}) == 0 && encode("mpeg2video", "mpeg2.ts") &&
              encode("libx264", "h264.ts") &&
              testsupport::RunToolForOutput({script, "--pairs"}, s_pairs) == 0;
  }

  static void TearDownTestSuite() { s_folder.reset(); }

  void SetUp() override
  {
    if (!s_ready)
      GTEST_SKIP() << "ffmpeg with libx264 is needed";
  }

  // The decoder's output for the pairs in display order, one frame each.
  static std::vector<Cue> Expected()
  {
    Reference reference;
    CDecoderCC708 decoder(&Reference::Callback, &reference);
    reference.decoder = &decoder;
    std::istringstream lines(s_pairs);
    unsigned int c1 = 0;
    unsigned int c2 = 0;
    while (lines >> std::hex >> c1 >> c2)
    {
      // Odd parity: 0x14 has two ones, so the top bit is set and it becomes 0x94.
      auto parity = [](unsigned int b) {
        b &= 0x7F;
        return static_cast<uint8_t>((__builtin_popcount(b) & 1) ? b : b | 0x80);
      };
      const uint8_t triplet[3] = {0xFC, parity(c1), parity(c2)};
      decoder.DecodeCCData(triplet, 3);
      // Counted after decoding, so output caused by the first pair belongs to frame 0.
      ++reference.frame;
    }
    return reference.cues;
  }

  static std::vector<Cue> Decode(const std::string& name, int codec)
  {
    const std::string path = s_folder->Path(name);
    std::unique_ptr<CDVDInputStream> input(
        CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
    EXPECT_TRUE(input && input->Open(path.c_str(), "", false));
    std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get(), false));
    EXPECT_NE(demux, nullptr);
    std::vector<Cue> cues;
    if (!demux)
      return cues;
    CDVDDemuxCC captions(codec);
    std::vector<std::pair<double, std::string>> timed;
    double first = -1;
    while (DemuxPacket* packet = demux->Read())
    {
      CDemuxStream* stream = demux->GetStream(packet->iStreamId);
      if (packet->iSize > 0 && stream && stream->type == STREAMTYPE_VIDEO)
      {
        // The smallest time, not the first one read: a picture decoded later may be shown earlier.
        // It is final only at the end of the file, so frames are worked out after the loop.
        if (first < 0 || packet->pts < first)
          first = packet->pts;
        // The first call hands over the picture, the calls with null drain what it released.
        for (DemuxPacket* out = captions.Read(packet); out; out = captions.Read(nullptr))
        {
          timed.emplace_back(out->pts,
                             std::string(reinterpret_cast<char*>(out->pData), out->iSize));
          CDVDDemuxUtils::FreeDemuxPacket(out);
        }
      }
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    // Times are in microseconds and a frame lasts 40000: with the first picture at 80000, a
    // caption at 200000 falls on frame 3.
    for (const auto& [pts, text] : timed)
      cues.push_back({std::round((pts - first) / 40000.0), text});
    return cues;
  }

  static std::unique_ptr<testsupport::CTempFolder> s_folder;
  static bool s_ready;
  static std::string s_pairs;
};

std::unique_ptr<testsupport::CTempFolder> CaptionStreamTest::s_folder;
bool CaptionStreamTest::s_ready = false;
std::string CaptionStreamTest::s_pairs;

} // namespace

TEST_F(CaptionStreamTest, CaptionsComeOutInDisplayOrder)
{
  const std::vector<Cue> expected = Expected();
  // Also keeps front() off an empty list and two empty results from passing as equal.
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(expected.front().text, std::string("HELLO POP\n\n\0", 12));
  for (const auto& [name, codec] : {std::pair<const char*, int>{"mpeg2.ts", AV_CODEC_ID_MPEG2VIDEO},
                                    {"h264.ts", AV_CODEC_ID_H264}})
  {
    SCOPED_TRACE(name);
    EXPECT_EQ(Decode(name, codec), expected);
  }
}
