/*
 * Checks which decoder the static methods of CDVDFactoryCodec hand back for given stream hints,
 * and what happens to a decoder that does not open. OpenCodec is driven with a recording stub,
 * while CreateVideoCodec and CreateOverlayCodec build real decoders that are told apart by
 * GetName. For video, the order of attempts can't be read from the returned object, so it is read
 * from the captured log. The tests therefore depend on the exact wording of the factory's log
 * lines.
 */
#include "player/videoplayer/DVDFactoryCodec.h"

#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDVideoCodec.h"
#include "player/subtitles/DVDOverlayCodec.h"
#include "player/video/RenderInfo.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <libavcodec/codec_id.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

// These follow FFmpeg's codec numbering, the same ids the subtitle test puts into hints.codec by
// name.
constexpr int CodecMpeg2 = 2;
constexpr int CodecH264 = 27;

// Remembers the options it was opened with; opens or refuses as told.
class CRecordingCodec : public CDVDVideoCodec
{
public:
  enum class Answer
  {
    Open,
    Refuse,
    Throw,
  };
  // Both references must outlive the codec: the test reads them after OpenCodec may already have
  // destroyed it.
  CRecordingCodec(Answer answer, bool& disposed, CDVDDecoderOptions& seen)
      : m_answer(answer), m_disposed(disposed), m_seen(seen)
  {}
  bool Open(const CDVDStreamHints&, CDVDDecoderOptions& options) override
  {
    // Copied before the answer is acted on, so the options can be checked for a refusing and a
    // throwing decoder too.
    m_seen = options;
    if (m_answer == Answer::Throw)
      throw std::runtime_error("broken");
    return m_answer == Answer::Open;
  }
  // Only sets the flag and does not free the object; deleting is left to the owner.
  void Dispose() override { m_disposed = true; }
  int Decode(uint8_t*, int, double, double) override { return DECODE_WANTS_DATA; }
  void Reset() override {}
  bool GetPicture(DecodedPicture*) override { return false; }
  void SetDropState(bool) override {}
  const char* GetName() override { return "recording"; }

private:
  Answer m_answer;
  bool& m_disposed;
  CDVDDecoderOptions& m_seen;
};

} // namespace

TEST(DVDFactoryCodecTest, OpenCodecKeepsAnOpenedDecoderAndDestroysARefusedOne)
{
  CDVDStreamHints hints;
  CDVDDecoderOptions options;
  options.formats = {RENDER_FMT_NV12};
  for (auto answer : {CRecordingCodec::Answer::Open, CRecordingCodec::Answer::Refuse,
                      CRecordingCodec::Answer::Throw})
  {
    // Made anew on each pass, so a line logged for one answer can't satisfy the check of the next.
    testsupport::CLogCapture log;
    bool disposed = false;
    CDVDDecoderOptions seen;
    // The new codec is handed over here: it comes back to the caller if it opened, otherwise the
    // result is null and the test has nothing to delete.
    CDVDVideoCodec* codec = CDVDFactoryCodec::OpenCodec(new CRecordingCodec(answer, disposed, seen),
                                                        hints, options);
    EXPECT_EQ(seen.formats, options.formats);
    EXPECT_TRUE(log.Has("FactoryCodec - Video: recording - Opening"));
    if (answer == CRecordingCodec::Answer::Open)
    {
      ASSERT_NE(codec, nullptr);
      EXPECT_TRUE(log.Has("FactoryCodec - Video: recording - Opened"));
      delete codec;
    }
    else
    {
      EXPECT_EQ(codec, nullptr);
      // A refusal is logged with the decoder's name, an exception without it.
      EXPECT_TRUE(log.Has(answer == CRecordingCodec::Answer::Refuse
                              ? "FactoryCodec - Video: recording - Failed"
                              : "FactoryCodec - Video: Failed with exception"));
      // A throwing decoder is destroyed too (the sanitizer sees a leak).
      EXPECT_TRUE(disposed);
    }
  }
}

TEST(DVDFactoryCodecTest, MenusTryLibmpeg2FirstAndOtherStreamsGoToFFmpeg)
{
  // The last two rows each change one condition of the first, showing that libmpeg2 needs both
  // MPEG-2 and stills.
  const struct
  {
    int codec;
    bool stills;
    bool triesLibmpeg2;
  } cases[] = {
      {CodecMpeg2, true, true},
      {CodecMpeg2, false, false},
      {CodecH264, true, false},
  };
  for (const auto& c : cases)
  {
    testsupport::CLogCapture log;
    CDVDStreamHints hints;
    hints.codec = c.codec;
    hints.stills = c.stills;
    hints.width = 720;
    hints.height = 576;
    // A renderer that lists no formats: the decoders get YV12 alone.
    std::unique_ptr<CDVDVideoCodec> codec(
        CDVDFactoryCodec::CreateVideoCodec(hints, CRendererCaps()));
    ASSERT_NE(codec, nullptr);
    // Taken once into a string, because several searches run over the same text.
    const std::string text = log.TakeText();
    // Matches the whole list, so a build with other hardware decoders needs another expectation
    // here.
    EXPECT_NE(text.find("CDVDFactoryCodec: compiled in hardware support: AMCodec:no MediaCodec:no "
                        "DXVA:yes iMXVPU:no MMAL:no"),
              std::string::npos);
    // Compares two truth values, so an unexpected libmpeg2 attempt fails just as a missing one
    // does.
    EXPECT_EQ(text.find("FactoryCodec - Video: libmpeg2 - Opening") != std::string::npos,
              c.triesLibmpeg2);
    if (c.triesLibmpeg2)
    {
      EXPECT_STREQ(codec->GetName(), "libmpeg2");
      // Once libmpeg2 has opened, FFmpeg must not have been tried at all.
      EXPECT_EQ(text.find("FactoryCodec - Video: ff-"), std::string::npos);
    }
    else
    {
      // The FFmpeg decoder takes its codec's name once it is open.
      EXPECT_NE(text.find("FactoryCodec - Video: ff-"), std::string::npos);
    }
    codec->Dispose();
  }
}

namespace
{

// Adds nothing to its base but a suite name of its own: GoogleTest does not let TEST and TEST_F
// share one.
class DVDFactoryOverlayCodecTest : public testsupport::LoadedSettingsTest
{};

} // namespace

TEST_F(DVDFactoryOverlayCodecTest, EachSubtitleCodecGetsItsDecoder)
{
  const std::string header = "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, "
                             "End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  struct Case
  {
    int codec;
    bool withHeader;
    // Null means that the factory must return no decoder for this codec.
    const char* name;
  };
  const Case cases[] = {
      {AV_CODEC_ID_TEXT, false, "Text Subtitle Decoder"},
      {AV_CODEC_ID_SUBRIP, false, "Text Subtitle Decoder"},
      {AV_CODEC_ID_SRT, false, "Text Subtitle Decoder"},
      {AV_CODEC_ID_ASS, true, "SSA Subtitle Decoder"},
      {AV_CODEC_ID_SSA, true, "SSA Subtitle Decoder"},
      // Without a header libass has no track: the events still show as text.
      {AV_CODEC_ID_SSA, false, "Text Subtitle Decoder"},
      {AV_CODEC_ID_MOV_TEXT, false, "TX3G Subtitle Decoder"},
      {AV_CODEC_ID_DVD_SUBTITLE, false, "FFmpeg Subtitle Decoder"},
      {AV_CODEC_ID_DVB_SUBTITLE, false, "FFmpeg Subtitle Decoder"},
      {AV_CODEC_ID_HDMV_PGS_SUBTITLE, false, "FFmpeg Subtitle Decoder"},
      {0x7FFF0000, false, nullptr},
  };
  for (const Case& c : cases)
  {
    CDVDStreamHints hints;
    hints.codec = c.codec;
    if (c.withHeader)
    {
      // The size counts the text alone, without a terminating zero, and the array holds exactly
      // that many bytes.
      hints.extraSize = static_cast<unsigned int>(header.size());
      hints.extraData = new unsigned char[header.size()];
      std::copy(header.begin(), header.end(), hints.extraData);
    }
    std::unique_ptr<CDVDOverlayCodec> codec(CDVDFactoryCodec::CreateOverlayCodec(hints));
    if (c.name == nullptr)
    {
      EXPECT_FALSE(codec) << c.codec;
      continue;
    }
    // Must be an ASSERT, since the next line dereferences the decoder; a failure here also ends
    // the remaining cases.
    ASSERT_TRUE(codec) << c.codec;
    EXPECT_STREQ(c.name, codec->GetName()) << c.codec;
  }
}
