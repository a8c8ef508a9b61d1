/*
 * Draws overlay records through COverlayRenderer onto a test device and checks the pixels that
 * come back. A test first opens a device of the size it needs, since View and Draw work from
 * m_width and m_height, then builds reference-counted records and passes them to Draw, which fills
 * and renders one slot of a new renderer. At picks single pixels from the returned frame. Styled
 * subtitles are instead compared with a frame rendered by ffmpeg, and some checks construct
 * COverlayImageDX directly to see its placement or whether it loaded.
 */
#include "VideoTestSupport.h"
#include "application/lib/MessengerServices.h"
#include "gui/GraphicContext.h"
#include "gui/lib/Geometry.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/video/OverlayImageDX.h"
#include "player/video/OverlayRenderer.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace OVERLAY;

namespace
{

// Overlays drawn by the renderer the render manager uses, over a device
// whose source, destination and view rectangles are all the back buffer.
class OverlayDrawTest : public videotest::VideoRenderTest
{
protected:
  // The test's thread is the main thread: GPU overlays die here.
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
  }

  // The callbacks read the fixture when they are called, so a test may change m_resolution later,
  // but the fixture must outlive the view.
  COverlayRenderer::SView View()
  {
    COverlayRenderer::SView view;
    view.videoRect = [this](CRect& s, CRect& d, CRect& v) {
      s = d = v = CRect(0, 0, static_cast<float>(m_width), static_cast<float>(m_height));
    };
    view.resolution = [this] { return m_resolution; };
    return view;
  }

  // Draws the records as one render buffer slot and reads the frame back.
  std::vector<uint32_t> Draw(const std::vector<CDVDOverlay*>& records, double pts = 0.0)
  {
    // The renderer lives for this call alone, so nothing queued for one frame carries over into
    // the next. The caller keeps its own reference to each record and releases it afterwards. The
    // time is in microseconds, as the styled tests use it.
    COverlayRenderer renderer(View());
    for (CDVDOverlay* record : records)
      renderer.AddOverlay(record, pts, 0);
    renderer.Render(0);
    return ReadBack(m_width, m_height);
  }

  uint32_t At(const std::vector<uint32_t>& frame, int x, int y) const
  {
    // Alpha is masked off, so expected values are written as RRGGBB.
    return frame[static_cast<std::size_t>(y) * m_width + x] & 0xFFFFFF;
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  CDisplayResolution m_resolution{0.0f, 1280, 720};
};

// The caller owns the returned reference. The rows read red, red, green, clear and green, green,
// red, clear, so swapped rows or columns would change the result.
CDVDOverlayImage* PaletteImage(int x, int y)
{
  auto* image = new CDVDOverlayImage();
  image->x = x;
  image->y = y;
  image->width = 4;
  image->height = 2;
  image->linesize = 4;
  image->data = static_cast<uint8_t*>(malloc(8));
  const uint8_t indices[8] = {1, 1, 2, 0, 2, 2, 1, 0};
  std::memcpy(image->data, indices, sizeof(indices));
  image->paletteColors = 3;
  image->palette = static_cast<uint32_t*>(malloc(3 * sizeof(uint32_t)));
  // White with zero alpha: if its colour leaked into the blend, the pixel would show up on the
  // black frame.
  image->palette[0] = 0x00FFFFFF;
  image->palette[1] = 0xFFFF0000;
  image->palette[2] = 0xFF00FF00;
  return image;
}

} // namespace

TEST_F(OverlayDrawTest, ImageOverlaysDrawTheirPixelsWhereTheyArePlaced)
{
  ASSERT_TRUE(OpenDevice(64, 32));
  CDVDOverlayImage* image = PaletteImage(10, 5);
  const std::vector<uint32_t> frame = Draw({image});
  // Released after drawing, because Draw works on the raw pointer.
  image->Release();
  EXPECT_EQ(0xFF0000u, At(frame, 10, 5));
  EXPECT_EQ(0xFF0000u, At(frame, 11, 5));
  EXPECT_EQ(0x00FF00u, At(frame, 12, 5));
  EXPECT_EQ(0u, At(frame, 13, 5)) << "transparent index";
  EXPECT_EQ(0xFF0000u, At(frame, 12, 6));
  // The picture covers columns 10 to 13 and rows 5 and 6; this pixel and the next one lie just
  // outside it.
  EXPECT_EQ(0u, At(frame, 9, 5));
  EXPECT_EQ(0u, At(frame, 10, 7));
}

TEST_F(OverlayDrawTest, HalfTransparentPixelsBlendOnceOverTheVideo)
{
  ASSERT_TRUE(OpenDevice(16, 8));
  // Grey video under a half-transparent white pixel and a half-transparent
  // sub-picture colour.
  ASSERT_TRUE(m_rs->ClearBuffers(0xFF404040));
  CDVDOverlayImage* image = PaletteImage(2, 2);
  image->palette[1] = 0x80FFFFFF;
  auto* spu = new CDVDOverlaySpu();
  spu->x = 8;
  spu->y = 2;
  spu->width = 2;
  spu->height = 1;
  // One word for the whole row: two pixels of index 1.
  spu->runs[spu->runCount++] = 2 << 2 | 1;
  spu->color[1][0] = 235;
  spu->color[1][1] = spu->color[1][2] = 128;
  // 8 on the scale of 15 becomes 8 x 17 = 136 of 255.
  spu->alpha[1] = 8;
  const std::vector<uint32_t> frame = Draw({image, spu});
  image->Release();
  spu->Release();
  // 0x40 + (0xFF - 0x40) x 128/255 and x 136/255.
  for (int shift : {16, 8, 0})
  {
    // The white pixel gives 64 + 191 x 128 / 255, about 160. Applying alpha to its colour twice
    // would give about 96, far outside the tolerance of 2.
    EXPECT_NEAR(0x9F, At(frame, 2, 2) >> shift & 0xFF, 2);
    EXPECT_NEAR(0xA6, At(frame, 8, 2) >> shift & 0xFF, 2);
  }
}

TEST_F(OverlayDrawTest, ImagesWithoutAPaletteAreUploadedOnlyWhenTheirRowsFitTheRecord)
{
  ASSERT_TRUE(OpenDevice(32, 16));
  // The width stays at 3 pixels, or 12 bytes, so a linesize of 16 holds a row with one spare pixel
  // and a linesize of 8 does not.
  auto make = [](int linesize) {
    auto* image = new CDVDOverlayImage();
    image->x = 2;
    image->y = 3;
    image->width = 3;
    image->height = 2;
    image->linesize = linesize;
    image->data = static_cast<uint8_t*>(malloc(static_cast<std::size_t>(linesize) * 2));
    // Opaque blue, B G R A in memory.
    for (int i = 0; i + 3 < linesize * 2; i += 4)
    {
      const uint8_t bgra[4] = {0xFF, 0, 0, 0xFF};
      std::memcpy(image->data + i, bgra, 4);
    }
    return image;
  };
  CDVDOverlayImage* fits = make(16);
  COverlayImageDX good(fits);
  EXPECT_TRUE(good.IsLoaded());
  const std::vector<uint32_t> frame = Draw({fits});
  EXPECT_EQ(0x0000FFu, At(frame, 2, 3));
  EXPECT_EQ(0x0000FFu, At(frame, 4, 4));
  // Column 5 would be the fourth pixel of the row, which is blue in memory but is padding and must
  // not be drawn.
  EXPECT_EQ(0u, At(frame, 5, 4));
  fits->Release();

  // The capture has to exist before the constructor that is expected to log.
  testsupport::CLogCapture log;
  CDVDOverlayImage* shortRows = make(8);
  COverlayImageDX bad(shortRows);
  EXPECT_FALSE(bad.IsLoaded());
  EXPECT_TRUE(log.Has("COverlayImageDX::COverlayImageDX - failed to convert overlay to rgb"));
  shortRows->Release();
}

TEST_F(OverlayDrawTest, ImagesWithASourceSizeArePlacedRelativeToTheScreen)
{
  CDVDOverlayImage* image = PaletteImage(310, 500);
  image->width = 100;
  image->height = 50;
  image->linesize = 100;
  // PaletteImage allocated 8 bytes. The buffer must grow to linesize x height, here 5000, to match
  // the new size before anything converts the record.
  image->data = static_cast<uint8_t*>(realloc(image->data, 100 * 50));
  std::memset(image->data, 1, 100 * 50);
  image->sourceWidth = 720;
  image->sourceHeight = 576;
  COverlayImageDX relative(image);
  EXPECT_EQ(COverlay::PositionRelative, relative.pos);
  EXPECT_EQ(COverlay::AlignScreen, relative.align);
  // A relative position names the centre of the picture: 310 + 100 / 2 = 360 across and 500 + 50 /
  // 2 = 525 down, each divided by the source size.
  EXPECT_FLOAT_EQ(360.0f / 720, relative.x);
  EXPECT_FLOAT_EQ(525.0f / 576, relative.y);
  EXPECT_FLOAT_EQ(100.0f / 720, relative.width);
  EXPECT_FLOAT_EQ(50.0f / 576, relative.height);

  // The source height stays set, so one missing dimension is enough to fall back to plain pixels,
  // where x is the left edge again.
  image->sourceWidth = 0;
  COverlayImageDX absolute(image);
  EXPECT_EQ(COverlay::PositionAbsolute, absolute.pos);
  EXPECT_EQ(COverlay::AlignVideo, absolute.align);
  EXPECT_FLOAT_EQ(310, absolute.x);
  EXPECT_FLOAT_EQ(50, absolute.height);
  image->Release();
}

TEST_F(OverlayDrawTest, StyledSubtitlesMatchFfmpegsAssFilter)
{
  // The same size appears in the script's PlayRes and in the ffmpeg source, so both renderers lay
  // the text out at the same scale.
  constexpr unsigned int width = 1280, height = 720;
  ASSERT_TRUE(OpenDevice(width, height));
  const std::string script =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\nWrapStyle: 0\n\n"
      "[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "Style: Default,DejaVu Sans,48,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,"
      "100,0,0,1,3,2,2,20,20,30,1\n"
      "Style: Sign,DejaVu Serif,40,&H0000FFFF,&H000000FF,&H00400000,&H00000000,-1,-1,0,0,100,"
      "100,0,0,1,2,0,7,20,20,20,1\n\n"
      "[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:00.00,0:00:05.00,Default,,0,0,0,,Bottom line, outlined\n"
      "Dialogue: 0,0:00:00.00,0:00:05.00,Sign,,0,0,0,,{\\pos(200,120)}A positioned sign\n"
      "Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,,{\\an8\\k50}Ka{\\k50}ra{\\k100}oke "
      "{\\k100}line\n";
  testsupport::CTempFolder folder("pemtar-ass");
  const std::string ass = folder.Path("s.ass");
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before ffmpeg opens it.
  std::ofstream(ass, std::ios::binary) << script;
  const std::string out = folder.Path("ref.rgb");
  // setpts moves the first frame to 1.75 s, so the filter draws the moment that Draw is given
  // below. That is 0.75 s into the karaoke line, inside its second half-second syllable, so sung
  // and unsung colours both show.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f",
                                     "lavfi", "-i", "color=black:s=1280x720:r=25", "-vf",
                                     "setpts=PTS+1.75/TB,ass=" + ass, "-frames:v", "1", "-pix_fmt",
                                     "rgb24", "-f", "rawvideo", out},
                                    "", "", true, std::chrono::seconds(60)));
  const std::vector<uint8_t> reference = videotest::ReadBytes(out);
  // Three bytes per pixel; a short file must stop the test before the frames are compared.
  ASSERT_EQ(static_cast<std::size_t>(width) * height * 3, reference.size());

  auto* libass = new CDVDSubtitlesLibass();
  ASSERT_TRUE(libass->CreateTrack(script.c_str(), static_cast<int>(script.size())));
  auto* record = new CDVDOverlaySSA(libass);
  // The record holds its own reference, so the track stays usable until the record is released.
  libass->Release();
  const std::vector<uint32_t> frame = Draw({record}, 1.75e6);
  record->Release();

  const videotest::Difference difference = videotest::Compare(frame, reference);
  // A signal-to-noise limit leaves room for small blending and rounding differences between the
  // two renderers.
  EXPECT_GT(difference.psnr, 35.0) << "mean " << difference.mean << " max " << difference.max;
  // Something was drawn: the reference is not all black.
  int lit = 0;
  // Two black frames would match perfectly, so the reference must also hold bright samples.
  for (uint8_t v : reference)
    lit += v > 128;
  EXPECT_GT(lit, 1000);
}

TEST_F(OverlayDrawTest, ManualAlignmentWithFixedAssPutsStyledLinesOnTheSubtitleLine)
{
  ASSERT_TRUE(OpenDevice(1280, 720));
  const std::string script =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, Alignment, MarginV\n"
      "Style: Default,DejaVu Sans,40,&H00FFFFFF,2,0\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Text\n"
      "Dialogue: 0,0:00:00.00,0:00:05.00,Default,Bottom\n";
  // Draws the line at 1 s and scans from the bottom row up; returns -1 for a black frame. It uses
  // EXPECT because the ASSERT macros return without a value, which a function returning int does
  // not allow.
  auto lowestLitRow = [this, &script] {
    // The back buffer is shared by both calls, so text left from the first would be found by the
    // second scan.
    EXPECT_TRUE(m_rs->ClearBuffers(0xFF000000));
    auto* libass = new CDVDSubtitlesLibass();
    EXPECT_TRUE(libass->CreateTrack(script.c_str(), static_cast<int>(script.size())));
    auto* record = new CDVDOverlaySSA(libass);
    libass->Release();
    const std::vector<uint32_t> frame = Draw({record}, 1.0e6);
    record->Release();
    for (int y = static_cast<int>(m_height) - 1; y >= 0; --y)
      for (int x = 0; x < static_cast<int>(m_width); ++x)
        if (At(frame, x, y) != 0)
          return y;
    return -1;
  };
  // 720 - 648 = 72 rows above the bottom, the shift expected at the end.
  m_resolution.subtitles = 648;
  m_resolution.overscan = {0, 0, 1280, 720};

  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", 0));
  const int free = lowestLitRow();
  CAdvancedSettings::GetInstance().videoAssFixedWorks = true;
  const int fixed = lowestLitRow();
  // Put back before the next assertion, which could leave the test early with the global setting
  // still on.
  CAdvancedSettings::GetInstance().videoAssFixedWorks = false;
  // Rules out the -1 of a frame without text, which would make the comparison meaningless.
  ASSERT_GT(free, 0);
  // Line position 10: a tenth of the frame above the bottom.
  EXPECT_NEAR(free - 72, fixed, 3);
}
