/*
 * Checks the Gif loader against two kinds of input: an animation made with command-line tools,
 * whose frames are compared with ImageMagick's coalesced output, and small GIFs assembled byte by
 * byte. The byte helpers chain by concatenation: a screen first, then control blocks and images,
 * then a ';' as trailer. The fixture wires the VFS once before its tests and writes such strings
 * into a temporary folder for LoadGif, while LoadImageFromMemory takes the bytes directly.
 * Refusals show in the return value and often in the captured log text as well.
 */
#include "rendering/Gif.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "rendering/lib/TextureFormat.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// GIF stores its 16-bit fields low byte first, so 1920 (0x0780) is appended as 0x80 0x07.
void Put16(std::string& out, uint16_t v)
{
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// A GIF with a screen of its own size and a global table of four colours:
// black, red, green, blue.
std::string Screen(uint16_t width, uint16_t height)
{
  std::string out = "GIF89a";
  Put16(out, width);
  Put16(out, height);
  // Bit 7 announces the global table and the low three bits hold its size as a power: 2^(1+1) = 4
  // entries.
  out += static_cast<char>(0x81); // global table of 4 entries
  out += '\0';
  out += '\0';
  // The explicit length of 12, three bytes for each of the four colours, is needed because the
  // literal holds zero bytes and would otherwise end at the first one.
  out += std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
  return out;
}

// A graphic control extension, which applies to the image that follows it, so it has to be
// appended before that image. The delay is in hundredths of a second; the loader reports
// milliseconds, so 5 comes back as 50.
std::string ControlBlock(uint8_t disposal, uint16_t delay)
{
  std::string out = "\x21\xF9\x04";
  // The disposal method sits in bits 2 to 4, so method 7 gives 0x1C. Bit 0 stays clear, which
  // means no transparent colour.
  out += static_cast<char>(disposal << 2);
  Put16(out, delay);
  // The transparent index, without effect while its flag is clear, and the terminator that ends
  // the extension.
  out += std::string("\x00\x00", 2);
  return out;
}

// One image: 1 x 1 of colour 1, or 2 x 1 of the indices 5 and 1.
std::string Image(uint16_t left, uint16_t top, bool twoPixels = false)
{
  std::string out = "\x2C";
  Put16(out, left);
  Put16(out, top);
  Put16(out, twoPixels ? 2 : 1);
  Put16(out, 1);
  // No local colour table and no interlacing, so the indices refer to the table that Screen wrote.
  out += '\0';
  // LZW codes are packed from the lowest bit up. With a minimum size of 3 the codes take 4 bits,
  // clear is 8 and end is 9: 0x58 0x91 reads as 8, 5, 1, 9. With a minimum size of 2 they take 3
  // bits, clear is 4 and end is 5: 0x4C 0x01 reads as 4, 1, 5.
  if (twoPixels)
    out += std::string("\x03\x02\x58\x91\x00", 5); // codes: clear, 5, 1, end
  else
    out += std::string("\x02\x02\x4C\x01\x00", 5); // codes: clear, 1, end
  return out;
}

class GifTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }
  std::string Write(const std::string& name, const std::string& content)
  {
    return m_temp.Write(name, content);
  }
  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // seen by the next.
  testsupport::CTempFolder m_temp{"pemtar-gif"};
};

TEST_F(GifTest, AnimationGivesTheFramesOfCoalesce)
{
  for (const char* tool : {"convert", "gifsicle"})
  {
    if (!testsupport::HaveTool(tool))
      GTEST_SKIP() << tool << " is missing";
  }
  // The second picture gets one transparent corner pixel, so the comparison also covers a frame
  // that lets the canvas below show through.
  const std::vector<std::vector<std::string>> makers = {
      {"convert", "-size", "8x8", "xc:red", m_temp.Path("f0.gif")},
      {"convert", "-size", "4x4", "xc:blue", "-alpha", "set", "-region", "1x1+0+0", "-alpha",
       "transparent", "+region", m_temp.Path("f1.gif")},
      {"convert", "-size", "3x3", "xc:lime", m_temp.Path("f2.gif")},
      {"convert", "-size", "2x2", "xc:yellow", m_temp.Path("f3.gif")},
  };
  for (const auto& args : makers)
    ASSERT_EQ(testsupport::RunTool(args), 0);
  // Do not dispose, restore to background, restore to previous, none.
  ASSERT_EQ(testsupport::RunTool({"gifsicle",
                                  "--no-warnings",
                                  "--loopcount=5",
                                  "--delay",
                                  "5",
                                  "--disposal",
                                  "none",
                                  m_temp.Path("f0.gif"),
                                  "--delay",
                                  "7",
                                  "--disposal",
                                  "background",
                                  "-p",
                                  "2,2",
                                  m_temp.Path("f1.gif"),
                                  "--disposal",
                                  "previous",
                                  "-p",
                                  "1,1",
                                  m_temp.Path("f2.gif"),
                                  "--disposal",
                                  "none",
                                  "-p",
                                  "4,4",
                                  m_temp.Path("f3.gif"),
                                  "-o",
                                  m_temp.Path("anim.gif")}),
            0);
  // Coalescing turns the partial frames into full 8 x 8 canvases, which is the form the loader is
  // expected to deliver. The bgra output matches the byte order of m_pImage, so pixels can be
  // compared with memcmp.
  ASSERT_EQ(testsupport::RunTool({"convert", m_temp.Path("anim.gif"), "-coalesce", "-depth", "8",
                                  "bgra:" + m_temp.Path("frames.raw")}),
            0);
  const std::string expected = testsupport::ReadFile(m_temp.Path("frames.raw"));
  // Four frames of 8 x 8 pixels at 4 bytes, 256 bytes a frame. The loops below index by these
  // numbers, so a different size has to stop the test here.
  ASSERT_EQ(expected.size(), 4u * 8 * 8 * 4);

  Gif gif;
  ASSERT_TRUE(gif.LoadGif(m_temp.Path("anim.gif")));
  EXPECT_EQ(gif.GetWidth(), 8u);
  EXPECT_EQ(gif.GetNumLoops(), 5u);
  ASSERT_EQ(gif.GetNumFrames(), 4u);
  // The second --delay stays in force for the frames after it, so 7 hundredths, or 70 ms, applies
  // to the last three.
  const unsigned int delays[] = {50, 70, 70, 70};
  for (size_t f = 0; f < 4; ++f)
  {
    const GifFrame& frame = *gif.GetFrames()[f];
    EXPECT_EQ(frame.m_delay, delays[f]) << f;
    for (size_t p = 0; p < 64; ++p)
    {
      const uint8_t* ours = &frame.m_pImage[p * 4];
      const uint8_t* theirs = reinterpret_cast<const uint8_t*>(&expected[f * 256 + p * 4]);
      // Transparency must agree for each pixel, but colour is compared only where the pixel is
      // visible, since the colour bytes under zero alpha carry no meaning.
      ASSERT_EQ(ours[3] == 0, theirs[3] == 0) << "frame " << f << " pixel " << p;
      if (ours[3] != 0)
      {
        ASSERT_EQ(memcmp(ours, theirs, 4), 0) << "frame " << f << " pixel " << p;
      }
    }
  }

  // As a picture loader: the first frame.
  std::string bytes = testsupport::ReadFile(m_temp.Path("anim.gif"));
  Gif picture;
  ASSERT_TRUE(picture.LoadImageFromMemory(reinterpret_cast<unsigned char*>(bytes.data()),
                                          static_cast<unsigned int>(bytes.size()), 1, 1));
  EXPECT_EQ(picture.originalWidth(), 8u);
  std::vector<uint8_t> pixels(4 * 4 * 4);
  ASSERT_TRUE(picture.Decode(pixels.data(), 4, 4, 16, FMT_A8R8G8B8))
      << "into a smaller destination";
  // One row of the 4 x 4 destination is 16 bytes, so this compares its top row with the first four
  // pixels of the first coalesced frame.
  EXPECT_EQ(memcmp(pixels.data(), expected.data(), 16), 0);
  EXPECT_FALSE(picture.Decode(pixels.data(), 4, 4, 16, FMT_A8));
}

TEST_F(GifTest, DamagedFramesAreSkippedAndAGifWithoutFramesFails)
{
  // A frame that reaches past the screen is dropped as a whole, not clipped: the 2 x 1 image at
  // (1,1) would need column 2 of a screen that has columns 0 and 1. The load succeeds as long as
  // one frame is left.
  struct Case
  {
    const char* what;
    std::string gif;
    bool loads;
    unsigned int frames;
    const char* message;
  } cases[] = {
      {"frame outside the screen", Screen(2, 2) + Image(5, 0) + ";", false, 0,
       "Could not extract any frame"},
      {"one of two frames outside", Screen(2, 2) + Image(0, 0) + Image(1, 1, true) + ";", true, 1,
       "Could only extract 1/2 frames"},
      {"unknown disposal", Screen(2, 2) + ControlBlock(7, 5) + Image(0, 0) + ";", true, 1,
       "Unknown disposal method: 7"},
      {"zero-sized screen", Screen(0, 2) + Image(0, 0) + ";", false, 0, "Zero sized image"},
      {"no images", Screen(2, 2) + ";", false, 0, "Could not read file"},
      {"not a gif", "GIF89a", false, 0, "Could not open file"},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    // Set to debug so that a message logged at a low severity can still reach the capture.
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    Gif gif;
    EXPECT_EQ(gif.LoadGif(Write("case.gif", c.gif)), c.loads) << c.what;
    if (c.loads)
    {
      EXPECT_EQ(gif.GetNumFrames(), c.frames) << c.what;
    }
    EXPECT_TRUE(log.Has(c.message)) << c.what << "\n" << log.Text();
  }

  Gif gif;
  ASSERT_TRUE(
      gif.LoadGif(Write("delay.gif", Screen(2, 2) + ControlBlock(7, 5) + Image(0, 0) + ";")));
  // An unknown disposal method costs neither the frame nor its delay: 7 is stored as 0, and 5
  // hundredths still become 50 ms.
  EXPECT_EQ(gif.GetFrames()[0]->m_delay, 50u);
  EXPECT_EQ(gif.GetFrames()[0]->m_disposal, 0u);
}

TEST_F(GifTest, PixelsWithoutAPaletteEntryKeepTheCanvas)
{
  Gif gif;
  ASSERT_TRUE(gif.LoadGif(Write("p.gif", Screen(2, 1) + Image(0, 0, true) + ";")));
  // Two pixels of 4 bytes in the order blue, green, red, alpha. Offset 3 is the alpha of the first
  // pixel, and 4 + 2 is the red of the second.
  const std::vector<uint8_t>& canvas = gif.GetFrames()[0]->m_pImage;
  ASSERT_EQ(canvas.size(), 8u);
  EXPECT_EQ(canvas[3], 0) << "index 5 of 4 colours leaves the pixel as it was";
  EXPECT_EQ(canvas[4 + 2], 0xFF) << "its neighbour is red, in its place";
  EXPECT_EQ(canvas[4 + 3], 0xFF);
}

TEST_F(GifTest, SizesAreBoundedBeforeAnythingIsAllocated)
{
  testsupport::CLogCapture log;
  // The header claims 65535 x 65535 pixels, about 17 GB at 4 bytes each, while the file itself is
  // only a few dozen bytes long.
  std::string huge = Screen(65535, 65535) + Image(0, 0) + ";";
  Gif gif;
  EXPECT_FALSE(gif.LoadGif(Write("huge.gif", huge)));
  EXPECT_TRUE(log.Has("Image too large"));
  // A huge image inside a small screen: its raster is never read.
  std::string bigFrame = Screen(2, 2) + "\x2C" + std::string(4, '\0') + "\xFF\xFF\xFF\xFF" +
                         std::string(1, '\0') + std::string("\x02\x02\x4C\x01\x00;", 6);
  // The four 0xFF bytes are the width and height in the image descriptor, 65535 each, so checking
  // the 2 x 2 screen alone would let this one through. File and memory loading must both refuse
  // it.
  Gif frameTooLarge;
  EXPECT_FALSE(frameTooLarge.LoadGif(Write("bigframe.gif", bigFrame)));
  Gif memory;
  EXPECT_FALSE(memory.LoadImageFromMemory(reinterpret_cast<unsigned char*>(bigFrame.data()),
                                          static_cast<unsigned int>(bigFrame.size()), 1, 1));
  EXPECT_FALSE(memory.LoadImageFromMemory(reinterpret_cast<unsigned char*>(huge.data()),
                                          static_cast<unsigned int>(huge.size()), 1, 1));

  // Twenty full-HD frames would take 165,888,000 bytes: ten are kept.
  std::string animation = Screen(1920, 1080);
  // The images are 1 x 1, yet each kept frame counts as a full canvas of 1920 * 1080 * 4 =
  // 8,294,400 bytes; twenty of them give the total in the log message.
  for (int i = 0; i < 20; ++i)
    animation += Image(static_cast<uint16_t>(i), 0);
  animation += ";";
  Gif limited;
  ASSERT_TRUE(limited.LoadGif(Write("hd.gif", animation)));
  EXPECT_EQ(limited.GetNumFrames(), 10u);
  EXPECT_EQ(limited.GetFrames().size(), 10u);
  EXPECT_TRUE(
      log.Has("Memory consumption too high: 165888000 bytes. Restricting animation to 10."));

  EXPECT_FALSE(Gif().LoadImageFromMemory(nullptr, 10, 1, 1));
  EXPECT_FALSE(Gif().LoadGif(m_temp.Path("missing.gif")));
  // Thumbnails are refused for this format, and the log line tells this refusal from other
  // failures.
  unsigned char* out = nullptr;
  unsigned int size = 0;
  EXPECT_FALSE(Gif().CreateThumbnailFromSurface(nullptr, 1, 1, FMT_A8R8G8B8, 4, "", out, size));
  EXPECT_TRUE(log.Has("we don't store thumbnails as gifs!"));
}

TEST_F(GifTest, RastersGiflibWouldKeepAreBoundedAsItReadsTheBlocks)
{
  const std::string bigFrame = std::string("\x2C") + std::string(4, '\0') + "\xFF\xFF\xFF\xFF" +
                               std::string(1, '\0') + std::string("\x02\x02\x4C\x01\x00", 5);
  // The size bytes are low byte first: 0x0FA0 = 4000 and 0x0BB8 = 3000, so one image claims
  // 12,000,000 pixels and thirty claim 360,000,000. The raster data behind each claim is still
  // only a few bytes.
  const std::string frame4000x3000 = std::string("\x2C") + std::string(4, '\0') +
                                     "\xA0\x0F\xB8\x0B" + std::string(1, '\0') +
                                     std::string("\x02\x02\x4C\x01\x00", 5);
  std::string many = Screen(2, 2);
  for (int i = 0; i < 30; ++i)
    many += frame4000x3000;
  struct Case
  {
    // In the first case the extension has two zero length bytes. A scan of the blocks that took
    // the first zero as the end would be one byte out of step with giflib and could miss the huge
    // image behind it.
    const char* what;
    std::string gif;
  } cases[] = {
      // giflib reads one more length byte after an empty first data block.
      {"huge image behind an extension with an empty first block",
       Screen(2, 2) + std::string("\x21\xFF\x00\x00", 4) + bigFrame + ";"},
      {"images each within the limit, together far beyond it", many + ";"},
  };
  for (Case& c : cases)
  {
    testsupport::CLogCapture log;
    Gif gif;
    EXPECT_FALSE(gif.LoadImageFromMemory(reinterpret_cast<unsigned char*>(c.gif.data()),
                                         static_cast<unsigned int>(c.gif.size()), 1, 1))
        << c.what;
    EXPECT_TRUE(log.Has("Image too large")) << c.what << "\n" << log.Text();
  }
}

} // namespace
