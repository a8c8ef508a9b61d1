/*
 * Draws SPU, image and SSA overlays into small planar YUV pictures and compares the resulting
 * samples with worked values or with the output of ffmpeg. Each test fills a frame, lets the
 * renderer write through a view of its planes and then reads single samples back. The SSA tests
 * write a subtitle file to a temporary folder, load it into a libass track and hand that to an
 * overlay, which keeps its own reference. Luma is treated as full range, so black is 0 and not 16.
 */
#include "player/subtitles/DVDOverlayRenderer.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

// Gives the library's functions C linkage; without it the linker would look for C++ names.
extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{

// A 4:2:0 picture in one buffer, every plane filled with one value.
struct Frame
{
  Frame(int w, int h, uint8_t y = 128, uint8_t u = 128, uint8_t v = 128)
      : w(w), h(h), planes{std::vector<uint8_t>(static_cast<size_t>(w) * h, y),
                           std::vector<uint8_t>(static_cast<size_t>(Cw()) * Ch(), u),
                           std::vector<uint8_t>(static_cast<size_t>(Cw()) * Ch(), v)}
  {}
  // Rounds up, so an odd width still has a chroma sample for its last column: 5 pixels need 3.
  int Cw() const { return (w + 1) / 2; }
  int Ch() const { return (h + 1) / 2; }
  // The result points into this frame's vectors, so the frame must outlive it. The rows are
  // packed, which makes each stride equal to its plane's width.
  DVDOverlayPicture Picture()
  {
    DVDOverlayPicture p;
    for (int i = 0; i < 3; ++i)
    {
      p.plane[i] = planes[i].data();
      p.stride[i] = i == 0 ? w : Cw();
    }
    p.width = w;
    p.height = h;
    return p;
  }
  uint8_t& Y(int x, int y) { return planes[0][static_cast<size_t>(y) * w + x]; }
  // Takes pixel coordinates, not chroma ones: pixel (5, 3) reads column 2 of row 1.
  uint8_t& U(int x, int y) { return planes[1][static_cast<size_t>(y / 2) * Cw() + x / 2]; }
  uint8_t& V(int x, int y) { return planes[2][static_cast<size_t>(y / 2) * Cw() + x / 2]; }

  // The constructor sizes the chroma planes through Cw() and Ch(), which read these members. They
  // must therefore be declared before the planes, as members are initialised in order of
  // declaration.
  int w;
  int h;
  std::vector<uint8_t> planes[3];
};

// A one-line SPU overlay of one run at (x, y).
CDVDOverlaySpu* SpuRun(int x, int y, int width, int alpha, const int yuv[3])
{
  auto* o = new CDVDOverlaySpu();
  o->x = x;
  o->y = y;
  o->width = width;
  o->height = 2;
  // The length sits above the two lowest bits, which hold the colour index: a width of 8 with
  // colour 1 is 33. There is one such run for each of the two rows.
  o->runs[0] = static_cast<uint16_t>(width << 2 | 1);
  o->runs[1] = static_cast<uint16_t>(width << 2 | 1);
  o->runCount = 2;
  o->alpha[1] = alpha;
  std::copy(yuv, yuv + 3, o->color[1]);
  return o;
}

} // namespace

// Cb and Cr differ here, so swapped chroma planes would be noticed. The overlays start on even
// coordinates and cover even sizes, so a chroma sample is either fully covered or not at all.
TEST(DVDOverlayRenderer, SpuAlphaFifteenWritesTheColourAndEightMixesNineSixteenths)
{
  const int colour[3] = {200, 40, 220}; // Y, Cb, Cr
  Frame f(32, 8, 100, 128, 128);
  DVDOverlayPicture p = f.Picture();
  CDVDOverlaySpu* exact = SpuRun(4, 2, 8, 15, colour);
  CDVDOverlaySpu* mixed = SpuRun(16, 4, 8, 8, colour);
  CDVDOverlayRenderer::RenderSpu(p, exact, false);
  CDVDOverlayRenderer::RenderSpu(p, mixed, false);

  EXPECT_EQ(200, f.Y(4, 2));
  EXPECT_EQ(200, f.Y(11, 3));
  EXPECT_EQ(100, f.Y(12, 2));
  EXPECT_EQ(40, f.U(4, 2)) << "Cb belongs in the second plane";
  EXPECT_EQ(220, f.V(4, 2)) << "Cr belongs in the third plane";

  // Alpha 8 weighs the colour by 9 and the background by 7, in sixteenths. For luma that is (1800
  // + 700) >> 4 = 156.
  EXPECT_EQ((200 * 9 + 100 * 7) >> 4, f.Y(16, 4));
  EXPECT_EQ((40 * 9 + 128 * 7) >> 4, f.U(16, 4));
  EXPECT_EQ((220 * 9 + 128 * 7) >> 4, f.V(16, 4));
  EXPECT_EQ(100, f.Y(24, 4));
  exact->Release();
  mixed->Release();
}

TEST(DVDOverlayRenderer, SpuHighlightColoursOnlyTheButtonsColumnsAndRows)
{
  const int normal[3] = {50, 128, 128};
  Frame f(32, 8, 0);
  DVDOverlayPicture p = f.Picture();
  CDVDOverlaySpu* o = SpuRun(0, 0, 20, 15, normal);
  // Both ends belong to the highlight: columns 5 to 9 change, columns 4 and 10 do not.
  o->highlightXStart = 5;
  o->highlightXEnd = 9;
  o->highlightYStart = 1;
  o->highlightYEnd = 1;
  o->highlightAlpha[1] = 15;
  o->highlightColor[1][0] = 250;
  o->highlightColor[1][1] = o->highlightColor[1][2] = 128;

  CDVDOverlayRenderer::RenderSpu(p, o, true);
  EXPECT_EQ(50, f.Y(6, 0)) << "row outside the highlight";
  EXPECT_EQ(50, f.Y(4, 1));
  EXPECT_EQ(250, f.Y(5, 1));
  EXPECT_EQ(250, f.Y(9, 1));
  EXPECT_EQ(50, f.Y(10, 1));

  Frame g(32, 8, 0);
  DVDOverlayPicture q = g.Picture();
  // The same overlay drawn without the flag shows the normal colour where the highlight was, so
  // the highlight values alone have no effect.
  CDVDOverlayRenderer::RenderSpu(q, o, false);
  EXPECT_EQ(50, g.Y(6, 1));
  o->Release();
}

TEST(DVDOverlayRenderer, ImageLargerThanItsRoomMovesUpAndLeft)
{
  CDVDOverlayImage image;
  image.width = 10;
  image.height = 6;
  image.x = 28; // would end at 38 in a 32 wide picture
  image.y = 5; // would end at 11 in an 8 high one
  image.linesize = 10;
  image.data = static_cast<uint8_t*>(calloc(60, 1));
  image.data[0] = 1; // top left
  // Index 59 is row 5, column 9. After the move to (22, 2) it lands on the picture's last pixel,
  // (31, 7).
  image.data[59] = 1; // bottom right
  image.paletteColors = 2;
  image.palette = static_cast<uint32_t*>(malloc(2 * sizeof(uint32_t)));
  // Index 0 is fully transparent, so pixels between the two corners keep the picture's 0.
  image.palette[0] = 0x00000000;
  image.palette[1] = 0xFFFFFFFF;

  Frame f(32, 8, 0);
  DVDOverlayPicture p = f.Picture();
  CDVDOverlayRenderer::RenderImage(p, &image);
  // White's luma truncates to 254.
  EXPECT_EQ(254, f.Y(22, 2)) << "left = 32 - 10, top = 8 - 6";
  EXPECT_EQ(254, f.Y(31, 7));
  EXPECT_EQ(0, f.Y(23, 2));
}

TEST(DVDOverlayRenderer, AnImagesBadPaletteIndexesLogOnce)
{
  testsupport::CLogCapture log;
  CDVDOverlayImage image;
  image.width = image.linesize = 16;
  image.height = 4;
  image.data = static_cast<uint8_t*>(malloc(64));
  // All 64 pixels use index 7 of a palette with one entry. They are skipped and reported together,
  // not once per pixel.
  memset(image.data, 7, 64);
  image.paletteColors = 1;
  image.palette = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  image.palette[0] = 0xFFFFFFFF;
  Frame f(16, 4, 0);
  DVDOverlayPicture p = f.Picture();
  CDVDOverlayRenderer::RenderImage(p, &image);
  EXPECT_EQ(1u, log.Count("CDVDOverlayRenderer::Render - out of range color index 7"));
  EXPECT_EQ(0, f.Y(0, 0));
}

namespace
{

// The script resolution is passed in so that it can match the picture, which makes font sizes and
// positions count in pixels. The style text starts at the font size. The stream closes on return,
// so the file is complete when a caller reads it.
std::string WriteAss(const testsupport::CTempFolder& folder, const std::string& name, int w, int h,
                     const std::string& style, const std::vector<std::string>& lines)
{
  const std::string path = (folder.Root() / name).string();
  std::ofstream out(path);
  out << "[Script Info]\nScriptType: v4.00+\nPlayResX: " << w << "\nPlayResY: " << h
      << "\nWrapStyle: 0\nScaledBorderAndShadow: yes\n\n[V4+ Styles]\n"
         "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
         "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
         "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      << "Style: Default,DejaVu Sans," << style << "\n\n[Events]\n"
      << "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  for (const std::string& line : lines)
    out << "Dialogue: 0,0:00:00.00,0:00:05.00,Default,,0,0,0,," << line << "\n";
  return path;
}

// A file that cannot be opened gives an empty string, so callers check the size or the track made
// from it.
std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A track read from a whole file, as the SSA file parser makes it.
CDVDSubtitlesLibass* TrackOf(const std::string& path)
{
  // The caller gets the one reference and has to release it, usually right after an overlay has
  // taken its own.
  auto* libass = new CDVDSubtitlesLibass();
  const std::string text = ReadAll(path);
  EXPECT_TRUE(libass->CreateTrack(text.data(), static_cast<int>(text.size())));
  return libass;
}

// Planar 4:2:0 to packed RGB, the YUV side in full or limited range.
std::vector<uint8_t> ToRgb(Frame& f, bool fullRange)
{
  SwsContext* sws = sws_getContext(f.w, f.h, AV_PIX_FMT_YUV420P, f.w, f.h, AV_PIX_FMT_RGB24,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
  // The RGB side is full range whatever the YUV side is. The last three values are neutral:
  // brightness 0, and contrast and saturation of 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(sws, coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
  std::vector<uint8_t> rgb(static_cast<size_t>(f.w) * f.h * 3);
  const uint8_t* src[3] = {f.planes[0].data(), f.planes[1].data(), f.planes[2].data()};
  const int srcStride[3] = {f.w, f.Cw(), f.Cw()};
  uint8_t* dst[1] = {rgb.data()};
  const int dstStride[1] = {f.w * 3};
  sws_scale(sws, src, srcStride, 0, f.h, dst, dstStride);
  sws_freeContext(sws);
  return rgb;
}

// The inverse of ToRgb, with the same matrix and the ranges in swapped places. A frame must be
// converted back with the flag it was made with, or its brightness shifts.
Frame FromRgb(const std::vector<uint8_t>& rgb, int w, int h, bool fullRange)
{
  Frame f(w, h);
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P, SWS_POINT,
                                   nullptr, nullptr, nullptr);
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(sws, coefficients, 1, coefficients, fullRange, 0, 1 << 16, 1 << 16);
  const uint8_t* src[1] = {rgb.data()};
  const int srcStride[1] = {w * 3};
  uint8_t* dst[3] = {f.planes[0].data(), f.planes[1].data(), f.planes[2].data()};
  const int dstStride[3] = {w, f.Cw(), f.Cw()};
  sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
  sws_freeContext(sws);
  return f;
}

class DVDOverlayRendererSsa : public testsupport::LoadedSettingsTest
{
protected:
  testsupport::CTempFolder m_folder{"pemtar-ssa"};
};

} // namespace

// Burns the same subtitle into the same picture twice, once with this renderer and once with
// ffmpeg's filter, and compares the two in RGB, where the different YUV ranges no longer matter.
TEST_F(DVDOverlayRendererSsa, MatchesTheSubtitlesFilterOnTheSameFrame)
{
  const int w = 640;
  const int h = 360;
  const std::string ass = WriteAss(
      m_folder, "two.ass", w, h,
      "36,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,"
      "20,1",
      {"Two lines of styled text\\N{\\c&H00FFFF&}in yellow below"});

  // One RGB picture, a full-range copy for us and a limited-range one for the filter.
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      // Red runs from 40 to 189 and green from 60 to 179, so neither reaches black or white. Both
      // the text and its outline then stand out from the background.
      uint8_t* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      px[0] = static_cast<uint8_t>(40 + x * 150 / w);
      px[1] = static_cast<uint8_t>(60 + y * 120 / h);
      px[2] = 90;
    }
  Frame ours = FromRgb(rgb, w, h, true);
  Frame theirs = FromRgb(rgb, w, h, false);
  const std::string in = (m_folder.Root() / "in.yuv").string();
  const std::string out = (m_folder.Root() / "out.yuv").string();
  {
    // The inner block closes the stream, so the whole frame is on disk before ffmpeg reads it.
    std::ofstream raw(in, std::ios::binary);
    for (const auto& plane : theirs.planes)
      raw.write(reinterpret_cast<const char*>(plane.data()),
                static_cast<std::streamsize>(plane.size()));
  }
  // Raw video has no header, so pixel format and size have to be given ahead of the input.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-s",
                                     std::to_string(w) + "x" + std::to_string(h),
                                     "-i",
                                     in,
                                     "-vf",
                                     "subtitles=" + ass,
                                     "-frames:v",
                                     "1",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-y",
                                     out}));
  const std::string filtered = ReadAll(out);
  // Planar 4:2:0 takes one and a half bytes per pixel, here 345600. The copy below relies on this
  // size.
  ASSERT_EQ(static_cast<size_t>(w) * h * 3 / 2, filtered.size());
  size_t at = 0;
  for (auto& plane : theirs.planes)
  {
    memcpy(plane.data(), filtered.data() + at, plane.size());
    at += plane.size();
  }

  CDVDSubtitlesLibass* libass = TrackOf(ass);
  auto* overlay = new CDVDOverlaySSA(libass);
  libass->Release();
  DVDOverlayPicture p = ours.Picture();
  // One second lies inside the 0 to 5 s of the line. The filter draws its frame at time 0, but the
  // text does not move, so both show the same.
  CDVDOverlayRenderer::RenderSsa(p, overlay, 1.0 * 1000000);
  overlay->Release();

  const std::vector<uint8_t> a = ToRgb(ours, true);
  const std::vector<uint8_t> b = ToRgb(theirs, false);
  // Covered: where the filter changed the picture.
  size_t covered = 0;
  size_t close = 0;
  double total = 0;
  for (size_t i = 0; i < rgb.size(); i += 3)
  {
    int changed = 0;
    for (int c = 0; c < 3; ++c)
      changed = std::max(changed, std::abs(b[i + c] - rgb[i + c]));
    // Small differences come from converting to YUV and back; pixels below 24 count as untouched
    // by the text.
    if (changed < 24)
      continue;
    ++covered;
    int worst = 0;
    for (int c = 0; c < 3; ++c)
    {
      const int d = std::abs(a[i + c] - b[i + c]);
      worst = std::max(worst, d);
      total += d;
    }
    // Adds 1 when even the pixel's worst channel is within 24 of the filter's.
    close += worst <= 24;
  }

  // Guards the two ratios below, which would mean little if hardly any text were drawn.
  ASSERT_GT(covered, 2000u) << "the text shows";
  // The filter feeds libass event by event through FFmpeg's own subtitle
  // decoder, which moves some glyph edges by a fraction of a pixel.
  EXPECT_LT(total / (3.0 * covered), 5.0);
  EXPECT_GT(static_cast<double>(close) / covered, 0.9);
}

// Runs each renderer on a grey picture with pure red. If a renderer mixed up the chroma planes, U
// would rise and V would fall.
TEST_F(DVDOverlayRendererSsa, PureRedRaisesVAndLowersUWithEveryRenderer)
{
  struct Result
  {
    int u;
    int v;
  };
  // Starts from neutral grey, so a renderer that draws nothing yields 128 for both values and
  // fails the limits.
  auto strongest = [](Frame& f) {
    // The chroma sample furthest from grey.
    Result r{128, 128};
    for (size_t i = 0; i < f.planes[1].size(); ++i)
      if (std::abs(f.planes[2][i] - 128) > std::abs(r.v - 128))
        r = {f.planes[1][i], f.planes[2][i]};
    return r;
  };

  std::vector<std::pair<std::string, std::function<void(DVDOverlayPicture&)>>> renderers = {
      {"spu",
       [](DVDOverlayPicture& p) {
         const int red[3] = {76, 84, 255}; // Y, Cb, Cr of pure red
         CDVDOverlaySpu* o = SpuRun(8, 8, 16, 15, red);
         CDVDOverlayRenderer::RenderSpu(p, o, false);
         o->Release();
       }},
      {"image",
       [](DVDOverlayPicture& p) {
         CDVDOverlayImage image;
         image.width = image.linesize = 16;
         image.height = 8;
         image.x = image.y = 8;
         image.data = static_cast<uint8_t*>(malloc(128));
         memset(image.data, 0, 128);
         image.paletteColors = 1;
         image.palette = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
         // Opaque red as alpha, red, green, blue. All pixels use this single entry.
         image.palette[0] = 0xFFFF0000;
         CDVDOverlayRenderer::RenderImage(p, &image);
       }},
      {"ssa",
       [this](DVDOverlayPicture& p) {
         // ASS colours run alpha, blue, green, red with 00 as opaque, so &H000000FF is solid red.
         // Alignment 7 makes the position the text's top left corner.
         const std::string ass = WriteAss(
             m_folder, "red.ass", p.width, p.height,
             "40,&H000000FF,&H000000FF,&H000000FF,&H00000000,0,0,0,0,100,100,0,0,1,0,0,7,0,0,0,1",
             {"{\\pos(4,4)}RED"});
         CDVDSubtitlesLibass* libass = TrackOf(ass);
         auto* overlay = new CDVDOverlaySSA(libass);
         libass->Release();
         CDVDOverlayRenderer::RenderSsa(p, overlay, 500000);
         overlay->Release();
       }},
  };
  for (auto& [name, render] : renderers)
  {
    SCOPED_TRACE(name);
    // A fresh frame for each renderer, so nothing drawn before can satisfy the checks.
    Frame f(96, 64);
    DVDOverlayPicture p = f.Picture();
    render(p);
    const Result r = strongest(f);
    EXPECT_GT(r.v, 200);
    EXPECT_LT(r.u, 110);
  }
}

// Soft glyph edges give the four pixels under a chroma sample different opacities. Blending once
// per pixel would darken that sample up to four times; it has to be blended once, by their mean.
TEST_F(DVDOverlayRendererSsa, EachChromaSampleTakesTheMeanOpacityOfItsPixelsOnce)
{
  // Black over white luma: a pixel's opacity is 255 minus its new luma.
  const std::string ass = WriteAss(
      m_folder, "soft.ass", 128, 64,
      "40,&H00000000,&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,7,0,0,0,1",
      {"{\\pos(8,8)\\blur4}Soft"});
  CDVDSubtitlesLibass* libass = TrackOf(ass);
  auto* overlay = new CDVDOverlaySSA(libass);
  libass->Release();
  // Chroma starts at 255 because black's own chroma is neutral: on a grey background the blend
  // would change nothing that could be measured.
  Frame f(128, 64, 255, 255, 255);
  DVDOverlayPicture p = f.Picture();
  CDVDOverlayRenderer::RenderSsa(p, overlay, 500000);
  overlay->Release();

  int partial = 0;
  int wrong = 0;
  for (int cy = 0; cy < f.Ch(); ++cy)
    for (int cx = 0; cx < f.Cw(); ++cx)
    {
      int sum = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          sum += 255 - f.Y(2 * cx + dx, 2 * cy + dy);
      // Opacities of 0, 0, 100 and 200 have a mean of 75, so the sample should become (127 * 75 +
      // 255 * 180) / 255 = 217.
      const int mean = sum / 4;
      const int want = (127 * mean + 255 * (255 - mean)) / 255;
      partial += mean > 0 && mean < 255;
      // A difference of 1 is allowed for rounding.
      wrong += std::abs(f.U(2 * cx, 2 * cy) - want) > 1 || std::abs(f.V(2 * cx, 2 * cy) - want) > 1;
    }
  // Without enough partly covered samples the check on wrong ones would pass without having tested
  // the mean.
  EXPECT_GT(partial, 50) << "the blur gives soft edges";
  EXPECT_EQ(0, wrong);
}
