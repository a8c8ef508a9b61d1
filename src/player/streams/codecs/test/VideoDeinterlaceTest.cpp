/*
 * Runs one generated picture through the deinterlacer and through ffmpeg's pp filter, and expects
 * identical bytes in all three planes. The same object then goes through a mode change, a larger
 * picture and an unknown mode, so each step starts from the state the previous one left.
 */
#include "player/streams/codecs/DVDCodecUtils.h"
#include "player/streams/codecs/DVDVideoDeinterlace.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's pp filter on the same picture is the oracle: the deinterlacers
// read no quantisers.
TEST(VideoDeinterlace, LinearBlendEqualsFFmpegsPostProcessing)
{
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg"));
  testsupport::CTempFolder folder("pemtar-pp");
  const std::string in = folder.Path("in.yuv");
  const std::string out = folder.Path("out.yuv");
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=96x64:rate=25", "-frames:v", "1", "-f", "rawvideo",
                                  "-pix_fmt", "yuv420p", in},
                                 "", "", false, std::chrono::seconds(30)),
            0);
  // The filter reads the raw file written above, so both sides start from the same bytes and no
  // codec loss blurs the comparison.
  ASSERT_EQ(
      testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-s", "96x64",
                            "-pix_fmt", "yuv420p", "-i", in, "-vf", "pp=lb", "-f", "rawvideo", out},
                           "", "", false, std::chrono::seconds(30)),
      0);
  const std::vector<uint8_t> source = ReadBytes(in);
  const std::vector<uint8_t> expected = ReadBytes(out);
  ASSERT_EQ(source.size(), 96u * 64 * 3 / 2);
  ASSERT_EQ(expected.size(), source.size());

  DecodedPicture* picture = CDVDCodecUtils::AllocatePicture(96, 64);
  // One copy fills all three planes. This relies on AllocatePicture placing them back to back
  // without line padding, as in the raw file: 9216 bytes for 96x64.
  std::memcpy(picture->data[0], source.data(), source.size());
  picture->flags = PICTURE_ALLOCATED | PICTURE_INTERLACED | PICTURE_TOP_FIELD_FIRST;
  picture->pts = 40000.0;
  picture->displayWidth = 96;
  picture->displayHeight = 64;
  picture->frameType = 1;

  CDVDVideoDeinterlace pp("lb");
  pp.SetMode("lb", true);
  ASSERT_TRUE(pp.Process(picture));
  DecodedPicture processed{};
  pp.GetProcessedPicture(&processed);
  EXPECT_EQ(processed.format, RENDER_FMT_YUV420P);
  // Deinterlacing clears only the interlaced flag; the field order and allocation flags pass
  // through.
  EXPECT_EQ(processed.flags, PICTURE_ALLOCATED | PICTURE_TOP_FIELD_FIRST);
  EXPECT_EQ(processed.pts, 40000.0);
  EXPECT_EQ(processed.frameType, 1u);
  // The result lies in another buffer, so the source picture stays usable for the next Process
  // call.
  EXPECT_NE(processed.data[0], picture->data[0]);
  std::vector<uint8_t> ours;
  for (int p = 0; p < 3; ++p)
  {
    // Chroma planes have half the width and height. Rows are packed because lineSize may exceed
    // the width.
    const unsigned w = p ? 48 : 96;
    const unsigned h = p ? 32 : 64;
    for (unsigned y = 0; y < h; ++y)
      ours.insert(ours.end(), processed.data[p] + y * processed.lineSize[p],
                  processed.data[p] + y * processed.lineSize[p] + w);
  }
  EXPECT_EQ(ours, expected);

  // Without deinterlacing the picture stays marked interlaced; the
  // deblocking mode runs on the fixed quantiser.
  pp.SetMode("de", false);
  ASSERT_TRUE(pp.Process(picture));
  pp.GetProcessedPicture(&processed);
  EXPECT_TRUE(processed.flags & PICTURE_INTERLACED);

  // A new size reallocates; an unknown mode fails and shows nothing.
  DecodedPicture* bigger = CDVDCodecUtils::AllocatePicture(128, 96);
  // A flat grey picture is enough, as only the new size is checked.
  std::memset(bigger->data[0], 0x80, 128 * 96 * 3 / 2);
  ASSERT_TRUE(pp.Process(bigger));
  pp.GetProcessedPicture(&processed);
  EXPECT_EQ(processed.width, 128u);
  pp.SetMode("no-such-filter", false);
  EXPECT_FALSE(pp.Process(bigger));

  CDVDCodecUtils::FreePicture(bigger);
  CDVDCodecUtils::FreePicture(picture);
}

} // namespace
