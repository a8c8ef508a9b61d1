/*
 * Checks the MPEG-2 video codec on streams encoded by ffmpeg, against ffmpeg's own raw frames, on
 * which the suite setup builds one shared clip and its reference. The tests patch or cut copies of
 * the clip at its start codes and push them through Decode, which follows the codec's result flags
 * and gathers pictures, user data and errors. The refusal of early input and the telecine pattern
 * are tested on a codec driven by hand. Each test asserts s_ready first, so without a working
 * ffmpeg they fail instead of being skipped.
 */
#include "player/core/DVDStreamHints.h"
#include "player/streams/codecs/DVDVideoCodecLibMpeg2.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr unsigned Width = 96;
constexpr unsigned Height = 64;
// A 4:2:0 frame has 6144 luma bytes and two chroma planes of 48x32, 1536 bytes each: 9216 in all.
constexpr size_t FrameBytes = Width * Height * 3 / 2;

std::vector<uint8_t> ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Shown
{
  // Rows are packed without line padding, so the bytes line up with the luma part of a raw
  // reference frame.
  std::vector<uint8_t> luma;
  unsigned frameType;
  unsigned flags;
};

struct Output
{
  std::vector<Shown> pictures;
  std::vector<std::string> userData;
  int errors = 0;
};

// Feeds the stream in chunks by the player's protocol; user data and
// pictures are taken as they come.
Output Decode(const std::vector<uint8_t>& stream, bool drop = false)
{
  Output out;
  CDVDVideoCodecLibMpeg2 codec;
  CDVDStreamHints hints;
  CDVDDecoderOptions options;
  EXPECT_TRUE(codec.Open(hints, options));
  codec.SetDropState(drop);
  std::vector<uint8_t> chunk;
  // Chunks of 700 bytes split headers and pictures at arbitrary points, so the codec has to carry
  // its state from one call to the next. The last chunk may be shorter.
  for (size_t at = 0; at < stream.size(); at += 700)
  {
    chunk.assign(stream.begin() + static_cast<long>(at),
                 stream.begin() + static_cast<long>(std::min(stream.size(), at + 700)));
    int result = codec.Decode(chunk.data(), static_cast<int>(chunk.size()), NOPTS_VALUE,
                              static_cast<double>(at));
    // The bound keeps a codec that never asks for data from hanging the test.
    for (int guard = 0; guard < 1000; ++guard)
    {
      // An error ends the work on this chunk: nothing is taken from the failed call, and feeding
      // resumes with the next chunk.
      if (result & DECODE_ERROR)
      {
        ++out.errors;
        break;
      }
      // One result may carry several flags, so each is tested on its own. DECODE_WANTS_DATA comes
      // last, or a picture returned together with it would be lost.
      if (result & DECODE_USERDATA)
      {
        uint8_t* data = nullptr;
        int size = 0;
        EXPECT_TRUE(codec.GetUserData(&data, &size));
        out.userData.emplace_back(reinterpret_cast<char*>(data), static_cast<size_t>(size));
      }
      if (result & DECODE_PICTURE)
      {
        DecodedPicture picture;
        codec.ClearPicture(&picture);
        EXPECT_TRUE(codec.GetPicture(&picture));
        EXPECT_EQ(picture.format, RENDER_FMT_YUV420P);
        EXPECT_EQ(picture.width, Width);
        EXPECT_EQ(picture.height, Height);
        Shown shown{{}, picture.frameType, picture.flags};
        // lineSize may be larger than the width, so each row is copied separately and its padding
        // left behind.
        for (unsigned y = 0; y < picture.height; ++y)
          shown.luma.insert(shown.luma.end(), picture.data[0] + y * picture.lineSize[0],
                            picture.data[0] + y * picture.lineSize[0] + picture.width);
        out.pictures.push_back(std::move(shown));
      }
      if (result & DECODE_WANTS_DATA)
        break;
      // A call without data continues with what the codec still holds of the current chunk.
      result = codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
    }
  }
  return out;
}

// Peak signal-to-noise ratio in decibels, from the mean squared error. The tests' limit of 40 dB
// means a mean squared error of about 6.5, since 65025 / 6.5 is roughly 10^4. Equal input would
// divide by zero, so it yields 99.
double Psnr(const uint8_t* a, const uint8_t* b, size_t n)
{
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i)
  {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  if (sum == 0.0)
    return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// Returns the offset of the start code 00 00 01 followed by the given byte, at or after from. With
// no match it returns bytes.size(), which callers use both as the loop end and as a copy limit.
size_t Find(const std::vector<uint8_t>& bytes, uint8_t code, size_t from)
{
  for (size_t i = from; i + 3 < bytes.size(); ++i)
  {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code)
      return i;
  }
  return bytes.size();
}

class VideoCodecLibMpeg2Test : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    s_folder = std::make_unique<testsupport::CTempFolder>("pemtar-libmpeg2");
    if (!testsupport::HaveTool("ffmpeg"))
      return;
    const std::string es = s_folder->Path("video.m2v");
    const std::string yuv = s_folder->Path("video.yuv");
    s_ready = testsupport::RunTool({"ffmpeg", "-v",    "error", "-y",
                                    "-f",     "lavfi", "-i",    "testsrc2=size=96x64:rate=25",
                                    "-t",     "2",     "-c:v",  "mpeg2video",
                                    "-bf",    "2",     "-g",    "12",
                                    "-q:v",   "3",     "-f",    "mpeg2video",
                                    es},
                                   "", "", false, std::chrono::seconds(60)) == 0 &&
              testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-i", es, "-f", "rawvideo",
                                    "-pix_fmt", "yuv420p", yuv},
                                   "", "", false, std::chrono::seconds(60)) == 0;
    if (!s_ready)
      return;
    s_stream = ReadBytes(es);
    s_reference = ReadBytes(yuv);
    // The sequence end flushes the last picture out of libmpeg2.
    s_stream.insert(s_stream.end(), {0, 0, 1, 0xb7});
  }
  static void TearDownTestSuite() { s_folder.reset(); }

  static inline std::unique_ptr<testsupport::CTempFolder> s_folder;
  static inline bool s_ready = false;
  static inline std::vector<uint8_t> s_stream;
  static inline std::vector<uint8_t> s_reference;
};

TEST_F(VideoCodecLibMpeg2Test, PicturesAreCloseToFFmpegsAndUserDataComesOut)
{
  ASSERT_TRUE(s_ready);
  // Closed-caption-like user data behind every GOP header.
  std::vector<uint8_t> stream;
  const std::vector<uint8_t> userData = {0, 0, 1, 0xb2, 'C', 'C', '0', '1'};
  size_t gops = 0;
  for (size_t at = 0; at < s_stream.size();)
  {
    const size_t gop = Find(s_stream, 0xb8, at);
    // A GOP header takes 8 bytes, four of start code and four of payload, so the user data lands
    // right behind it. Once no GOP is left, the minimum clamps to the stream's end, the tail is
    // copied and the loop finishes.
    const size_t end = std::min(s_stream.size(), gop + 8);
    stream.insert(stream.end(), s_stream.begin() + static_cast<long>(at),
                  s_stream.begin() + static_cast<long>(end));
    if (gop < s_stream.size())
    {
      stream.insert(stream.end(), userData.begin(), userData.end());
      ++gops;
    }
    at = end;
  }
  ASSERT_GT(gops, 1u);

  const Output out = Decode(stream);
  EXPECT_EQ(out.errors, 0);
  const size_t frames = s_reference.size() / FrameBytes;
  ASSERT_EQ(frames, 50u);
  // One picture may be missing, but only at the end: a gap earlier would shift the later ones
  // against the reference and fail the comparison below.
  ASSERT_GE(out.pictures.size(), frames - 1);
  ASSERT_LE(out.pictures.size(), frames);
  EXPECT_EQ(out.pictures[0].frameType, 1u);
  for (size_t i = 0; i < out.pictures.size(); ++i)
  {
    const double psnr = Psnr(out.pictures[i].luma.data(), s_reference.data() + i * FrameBytes,
                             Width * Height);
    EXPECT_GT(psnr, 40.0) << "picture " << i;
    EXPECT_FALSE(out.pictures[i].flags & PICTURE_INTERLACED) << i;
  }
  // One entry per GOP header, holding just the payload without the four start code bytes.
  ASSERT_EQ(out.userData.size(), gops);
  for (const std::string& data : out.userData)
    EXPECT_EQ(data, "CC01");
}

TEST_F(VideoCodecLibMpeg2Test, NothingBeforeTheFirstIPictureAndDroppedBPictures)
{
  ASSERT_TRUE(s_ready);
  // The sequence header, then the stream from its second picture (a P).
  const size_t firstGop = Find(s_stream, 0xb8, 0);
  // Picture start codes end in 0x00. The search for the second one begins 4 bytes on, or it would
  // find the first again.
  const size_t firstPicture = Find(s_stream, 0x00, firstGop);
  const size_t secondPicture = Find(s_stream, 0x00, firstPicture + 4);
  ASSERT_LT(secondPicture, s_stream.size());
  std::vector<uint8_t> cut(s_stream.begin(), s_stream.begin() + static_cast<long>(firstGop));
  cut.insert(cut.end(), s_stream.begin() + static_cast<long>(secondPicture), s_stream.end());
  const Output fromP = Decode(cut);
  ASSERT_FALSE(fromP.pictures.empty());
  EXPECT_EQ(fromP.pictures[0].frameType, 1u);
  EXPECT_LT(fromP.pictures.size(), 50u);

  // B pictures are skipped and come out marked dropped: only I and P
  // pictures are shown.
  const Output dropped = Decode(s_stream, true);
  ASSERT_FALSE(dropped.pictures.empty());
  size_t shown = 0;
  for (const Shown& picture : dropped.pictures)
  {
    const bool isDropped = picture.flags & PICTURE_DROPPED;
    EXPECT_EQ(isDropped, picture.frameType == 3u);
    shown += isDropped ? 0 : 1;
  }
  EXPECT_GT(shown, 10u);
  EXPECT_LT(shown, 30u);

  // Data fed while libmpeg2 still holds some is refused.
  CDVDVideoCodecLibMpeg2 codec;
  CDVDStreamHints hints;
  CDVDDecoderOptions options;
  ASSERT_TRUE(codec.Open(hints, options));
  std::vector<uint8_t> all = s_stream;
  // The whole stream goes in at once, so the codec stops at a picture with most of the input still
  // unread. New data at that point must return DECODE_ERROR and no other flag.
  int result = codec.Decode(all.data(), static_cast<int>(all.size()), NOPTS_VALUE, NOPTS_VALUE);
  ASSERT_TRUE(result & DECODE_PICTURE);
  EXPECT_EQ(codec.Decode(all.data(), 16, NOPTS_VALUE, NOPTS_VALUE), DECODE_ERROR);
  EXPECT_STREQ(codec.GetName(), "libmpeg2");
}

TEST_F(VideoCodecLibMpeg2Test, ARefusedSequenceDecodesNothingUntilTheNextGoodOne)
{
  ASSERT_TRUE(s_ready);
  const Output alone = Decode(s_stream);
  ASSERT_GT(alone.pictures.size(), 40u);

  // The same stream marked 4:4:4 in every sequence extension: libmpeg2 would
  // write chroma planes twice the size of the 4:2:0 ones it holds.
  std::vector<uint8_t> fourFourFour = s_stream;
  int marked = 0;
  for (size_t at = Find(fourFourFour, 0xb5, 0); at + 5 < fourFourFour.size();
       at = Find(fourFourFour, 0xb5, at + 4))
  {
    if ((fourFourFour[at + 4] >> 4) != 1) // sequence extension
      continue;
    // The low half of this byte holds progressive_sequence, the two chroma_format bits and one
    // size bit. The mask 0x06 covers the chroma bits, turning 01 (4:2:0) into 11 (4:4:4).
    fourFourFour[at + 5] |= 0x06; // chroma_format 3
    ++marked;
  }
  ASSERT_GT(marked, 0);

  // Good, refused, good: the third part shows whether the codec recovers from the second.
  std::vector<uint8_t> stream = s_stream;
  stream.insert(stream.end(), fourFourFour.begin(), fourFourFour.end());
  stream.insert(stream.end(), s_stream.begin(), s_stream.end());
  const Output out = Decode(stream);
  // Each of its sequence headers is refused anew: the decoder does not go
  // on with pictures of a sequence it refused.
  EXPECT_EQ(out.errors, marked);
  // The refused part shows nothing; the good stream after it decodes again.
  EXPECT_LE(out.pictures.size(), 2 * alone.pictures.size());
  // Up to two pictures may be lost around the seams.
  EXPECT_GE(out.pictures.size(), 2 * alone.pictures.size() - 2);
  const Shown& last = out.pictures.back();
  EXPECT_GT(Psnr(last.luma.data(), alone.pictures.back().luma.data(), Width * Height), 40.0);
}

TEST_F(VideoCodecLibMpeg2Test, TelecineSetsTheFilmFlag)
{
  ASSERT_TRUE(s_ready);
  const std::string es = s_folder->Path("interlaced.m2v");
  // Without B pictures, coded order equals display order, so fields marked on every other coded
  // picture also alternate in the output. The ildct flag makes the sequence interlaced, which the
  // pulldown flags need.
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v",     "error", "-y",
                                  "-f",     "lavfi",  "-i",    "testsrc2=size=96x64:rate=24",
                                  "-t",     "1",      "-c:v",  "mpeg2video",
                                  "-flags", "+ildct", "-bf",   "0",
                                  "-g",     "12",     "-f",    "mpeg2video",
                                  es},
                                 "", "", false, std::chrono::seconds(60)),
            0);
  // Pulled down as telecine does: progressive frames in an interlaced
  // sequence, every other one repeating its first field.
  std::vector<uint8_t> stream = ReadBytes(es);
  int picture = 0;
  // Bytes up to at + 8 are patched, so the bound keeps the last extension within the stream.
  for (size_t at = Find(stream, 0xb5, 0); at + 8 < stream.size(); at = Find(stream, 0xb5, at + 4))
  {
    if ((stream[at + 4] >> 4) != 8) // picture coding extension
      continue;
    // In 4:2:0 this bit has to match progressive_frame, and repeat_first_field is allowed only on
    // progressive frames here, so all three are set together.
    stream[at + 7] |= 0x01; // chroma_420_type
    stream[at + 8] |= 0x80; // progressive_frame
    if (picture++ % 2 == 1)
      stream[at + 7] |= 0x02; // repeat_first_field
    else
      stream[at + 7] &= ~0x02;
  }
  ASSERT_GT(picture, 16);
  stream.insert(stream.end(), {0, 0, 1, 0xb7});

  CDVDVideoCodecLibMpeg2 codec;
  CDVDStreamHints hints;
  CDVDDecoderOptions options;
  ASSERT_TRUE(codec.Open(hints, options));
  std::vector<double> repeats;
  std::vector<bool> film;
  int result = codec.Decode(stream.data(), static_cast<int>(stream.size()), NOPTS_VALUE,
                            NOPTS_VALUE);
  for (int guard = 0; guard < 1000 && !(result & (DECODE_WANTS_DATA | DECODE_ERROR)); ++guard)
  {
    if (result & DECODE_PICTURE)
    {
      DecodedPicture shown;
      ASSERT_TRUE(codec.GetPicture(&shown));
      repeats.push_back(shown.repeatPicture);
      // Read straight after GetPicture, so that film[i] describes the same picture as repeats[i].
      film.push_back(codec.IsFilm());
      if (codec.IsFilm())
      {
        EXPECT_FALSE(shown.flags & PICTURE_INTERLACED);
      }
    }
    result = codec.Decode(nullptr, 0, NOPTS_VALUE, NOPTS_VALUE);
  }
  ASSERT_GT(repeats.size(), 16u);
  // Eight pictures make the pattern; from then on it is film, and a third
  // of a field's worth is spread over each picture instead.
  for (size_t i = 0; i < repeats.size(); ++i)
  {
    EXPECT_EQ(film[i], i >= 7) << i;
    // One repeated field is half a frame, so the values alternate between 0.0 and 0.5 at first. As
    // film, each picture gets the mean, 0.25, and two pictures still add up to 0.5. These
    // fractions are exact in binary, so plain equality works.
    const double expected = i >= 7 ? 0.25 : i % 2 == 1 ? 0.5 : 0.0;
    EXPECT_EQ(repeats[i], expected) << i;
  }
}

} // namespace
