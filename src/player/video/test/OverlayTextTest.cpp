/*
 * Checks how text subtitle records turn into GUI markup and how that text is laid out and drawn.
 * The first test calls the static conversions and needs no screen. The fixture's tests build a
 * record with TextRecord, measure it with Height, draw it with Draw and look in the returned
 * pixels with Rows, where whatever is not the grey background counts as text. The font and
 * alignment settings are shared state, so a test sets them before it measures or draws. Tests that
 * draw must open the device first.
 */
#include "player/video/OverlayText.h"
#include "VideoTestSupport.h"
#include "application/lib/MessengerServices.h"
#include "gui/GraphicContext.h"
#include "gui/lib/Geometry.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/video/OverlayRenderer.h"
#include "player/video/RenderManager.h"
#include "player/video/VideoRenderServices.h"
#include "rendering/gui/GUIFontManager.h"
#include "rendering/gui/GuiRenderingWiring.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace OVERLAY;

namespace
{

// The caller owns the returned reference and gives it back with Release, not delete. An element is
// added for each string, in order.
CDVDOverlayText* TextRecord(const std::vector<std::string>& elements)
{
  auto* record = new CDVDOverlayText();
  for (const std::string& text : elements)
    record->AddElement(new CDVDOverlayText::CElementText(text));
  return record;
}

} // namespace

TEST(OverlayText, ElementsAndMarkupBecomeGuiMarkup)
{
  struct Case
  {
    // Each string becomes its own element, and neighbouring elements are joined by [CR].
    std::vector<std::string> elements;
    // Trailing line breaks are dropped, underline tags vanish, and a closing tag is recognised
    // without its '>'. So "bold</b under</u" turns "</b" into "[/B]", loses "</u" and leaves
    // "bold[/B] under".
    const char* expected;
  } cases[] = {
      {{"Hello", "World"}, "Hello[CR]World"},
      {{"line\n\n"}, "line"},
      {{"<i>a</i><b>b</b>"}, "[I]a[/I][B]b[/B]"},
      {{"<u>u</u>"}, "u"},
      {{"a&nbsp;b<p>c<P>"}, "abc"},
      {{"open</i"}, "open[/I]"},
      {{"bold</b under</u"}, "bold[/B] under"},
      {{"one\\Ntwo\\nthree<br>four\r\\r"}, "one[CR]two[CR]three[CR]four"},
      // Only the listed spellings are translated.
      {{"<I>x</I><B>"}, "<I>x</I><B>"},
  };
  for (const Case& c : cases)
  {
    CDVDOverlayText* record = TextRecord(c.elements);
    EXPECT_EQ(c.expected, COverlayText::BuildText(record)) << c.elements[0];
    record->Release();
  }
  // Colours are opaque 0xAARRGGBB words picked by index: 0 is yellow, 7 light grey, and 8 gives
  // white.
  EXPECT_EQ(0xFFFFFF00u, COverlayText::SubtitleColor(0));
  EXPECT_EQ(0xFFC0C0C0u, COverlayText::SubtitleColor(7));
  EXPECT_EQ(0xFFFFFFFFu, COverlayText::SubtitleColor(8));
}

namespace
{

// RGB without alpha. A middle grey lets both the white glyphs and their darker border stand out
// from the background.
constexpr uint32_t Grey = 0x808080;

// Text drawn with the program's own font wiring on a 1280x720 screen whose
// GUI is full-screen video, over a grey frame.
class OverlayTextDrawTest : public videotest::VideoRenderTest
{
protected:
  void SetUp() override
  {
    VideoRenderTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop
    // by itself before it uses what was not set up.
    if (HasFatalFailure())
      return;
    // Whichever thread asks is told that it is the application's, so work meant for that thread
    // need not be handed over.
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    WireGuiRendering();
    // One font file is copied under several names. The outlines are therefore identical, and a
    // difference between the cases can come only from the name or the folder.
    const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::create_directories(Path("home/media/Fonts"));
    std::filesystem::copy_file(sans, Path("home/media/Fonts/DejaVuSans.ttf"));
    std::filesystem::copy_file(sans, Path("home/media/Fonts/Upper.TTF"));
    std::filesystem::copy_file(sans, Path("home/media/Fonts/DejaVuSans.otf"));
    // This name exists in the vrin tree but not under home, so finding it proves the fallback from
    // one folder to the other.
    std::filesystem::create_directories(Path("vrin/media/Fonts"));
    std::filesystem::copy_file(sans, Path("vrin/media/Fonts/Shipped.ttf"));
    ASSERT_TRUE(CSettings::Get().SetString("subtitles.font", "DejaVuSans.ttf"));

    CDisplayResolution mode(0.0f, 1280, 720, "1280x720");
    // The overscan bottom is 720 while the subtitle line is 700. Keeping them apart makes the two
    // values distinguishable in the drawn rows.
    mode.overscan = {0, 0, 1280, 720};
    mode.subtitles = 700;
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext& context = CGraphicContext::GetInstance();
    context.SetVideoResolutionInternal(ResDesktop, true);
    // The scaling size equals the screen size, so a layout unit is one pixel and a text's height
    // can be compared with pixel rows.
    context.SetScalingResolution(CDisplayResolution(0.0f, 1280, 720), true);
    context.SetFullScreenVideo(true);
  }

  void TearDown() override
  {
    // The font manager and the graphic context are singletons that outlive the fixture, so fonts
    // and full-screen state are undone here before the next test.
    GUIFontManager::GetInstance().Clear();
    CGraphicContext::GetInstance().SetFullScreenVideo(false);
    VideoRenderTest::TearDown();
  }

  COverlayRenderer::SView View()
  {
    COverlayRenderer::SView view;
    // Source, destination and view are the same full-screen rectangle, so no video scaling or
    // offset enters the expected positions.
    view.videoRect = [](CRect& s, CRect& d, CRect& v) { s = d = v = CRect(0, 0, 1280, 720); };
    view.resolution = [] { return CGraphicContext::GetInstance().GetResInfo(); };
    return view;
  }

  std::vector<uint32_t> Draw(const std::vector<CDVDOverlay*>& records)
  {
    // Grey has no alpha, so it is added here. Clearing the full frame also removes the text of an
    // earlier Draw in the same test.
    EXPECT_TRUE(m_rs->ClearBuffers(0xFF000000 | Grey));
    COverlayRenderer renderer(View());
    for (CDVDOverlay* record : records)
      renderer.AddOverlay(record, 0.0, 0);
    // Renders the same index 0 that the records were added under. The callers still hold their own
    // references and release them after Draw.
    renderer.Render(0);
    return ReadBack(1280, 720);
  }

  // Height of a record's text as laid out.
  static float Height(CDVDOverlayText* record)
  {
    // The height is read after PrepareRender and depends on the settings in force at this moment.
    COverlayText text(record);
    text.PrepareRender();
    return text.height;
  }

  // First and last rows holding anything but the background; -1 when none.
  static std::pair<int, int> Rows(const std::vector<uint32_t>& frame, int from = 0, int to = 720)
  {
    // Scans from "from" up to but not including "to", and the rows returned count from the top of
    // the whole frame. With ink in rows 690 to 712, a scan of 660 to 720 gives {690, 712}.
    int first = -1, last = -1;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < 1280; ++x)
        if ((frame[static_cast<std::size_t>(y) * 1280 + x] & 0xFFFFFF) != Grey)
        {
          if (first < 0)
            first = y;
          last = y;
          // Leaves the column loop alone: one differing pixel is enough to count the row, and the
          // next row still has to be scanned.
          break;
        }
    return {first, last};
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<VideoRenderServices> m_video;
};

} // namespace

TEST_F(OverlayTextDrawTest, OnlyTrueTypeFontNamesGiveALayout)
{
  struct Case
  {
    const char* font;
    bool layout;
    // Whether the load failure message is expected. It is false even for the refused .otf name,
    // which gives no layout without logging that message.
    bool logged;
  } cases[] = {
      {"DejaVuSans.ttf", true, false},
      {"Upper.TTF", true, false},
      // Not in the user's fonts: the shipped ones.
      {"Shipped.ttf", true, false},
      {"DejaVuSans.otf", false, false},
      // Neither it nor Arial: the program's own DejaVu Sans.
      {"missing.ttf", true, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.font);
    // Subtitle fonts stay registered after a text is gone, so without clearing them a case could
    // pass on the font loaded for the one before.
    GUIFontManager::GetInstance().Clear();
    ASSERT_TRUE(CSettings::Get().SetString("subtitles.font", c.font));
    // Capturing starts before the text is constructed, so that messages logged while its font
    // loads are seen.
    testsupport::CLogCapture log;
    CDVDOverlayText* record = TextRecord({"Hello"});
    COverlayText text(record);
    // The text is used after this reference is dropped, so it must not rely on the caller keeping
    // the record alive.
    record->Release();
    EXPECT_EQ(c.layout, text.HasLayout());
    EXPECT_EQ(
        c.logged,
        log.Has("CGUIWindowFullScreen::OnMessage(WINDOW_INIT) - Unable to load subtitle font"));
    // Also called when there is no layout; the height must then not rise above zero.
    text.PrepareRender();
    EXPECT_EQ(c.layout, text.height > 0.0f);
  }
}

TEST_F(OverlayTextDrawTest, TextSitsCentredOnTheScreensBottomInsideItsBorder)
{
  ASSERT_TRUE(OpenDevice(1280, 720));
  // Alignment 2 anchors the text at the bottom of the screen; the later tests use 3 for the top.
  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", 2));
  CDVDOverlayText* record = TextRecord({"Hello Wide World"});
  const float height = Height(record);
  const std::vector<uint32_t> frame = Draw({record});
  record->Release();

  const auto [first, last] = Rows(frame);
  // Rows gives -1 for an empty frame, which would index before the start of the pixels below.
  ASSERT_GE(first, 0) << "something was drawn";
  EXPECT_GE(first, 720 - height - 1);
  EXPECT_LT(last, 720);
  int left = 1280, right = 0, whites = 0;
  for (int y = first; y <= last; ++y)
  {
    const uint32_t* row = &frame[static_cast<std::size_t>(y) * 1280];
    int l = -1, r = -1;
    for (int x = 0; x < 1280; ++x)
    {
      const uint32_t c = row[x] & 0xFFFFFF;
      // The comparison adds 1 for each fully white pixel, which is glyph fill rather than border.
      whites += c == 0xFFFFFF;
      if (c != Grey)
      {
        if (l < 0)
          l = x;
        r = x;
      }
    }
    // A row without text has no edges to check and must not pull left down to -1.
    if (l < 0)
      continue;
    // The border font lies around the glyphs: each row ends darker than
    // the background, and its white starts only inside.
    EXPECT_LT(row[l] & 0xFF, 0x80u) << "row " << y;
    EXPECT_LT(row[r] & 0xFF, 0x80u) << "row " << y;
    for (int x = l; x <= r; ++x)
      if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
      {
        EXPECT_GT(x, l) << "row " << y;
        break;
      }
    left = std::min(left, l);
    right = std::max(right, r);
  }
  EXPECT_GT(whites, 200);
  // With ink from column 500 to 781 the middle is 640.5, well inside the tolerance of 4.
  EXPECT_NEAR(640, (left + right) / 2.0, 4.0) << "centred on the anchor";
}

TEST_F(OverlayTextDrawTest, LinesStackByTheirMeasuredHeights)
{
  ASSERT_TRUE(OpenDevice(1280, 720));
  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", 2));
  CDVDOverlayText* upper = TextRecord({"First"});
  CDVDOverlayText* lower = TextRecord({"Second", "and third"});
  const float h1 = Height(upper);
  const float h2 = Height(lower);
  // Guards the rest of the test: the split below means something only if the second record really
  // takes two lines.
  ASSERT_GT(h2, h1 * 1.5f) << "two lines";
  const std::vector<uint32_t> frame = Draw({upper, lower});
  upper->Release();
  lower->Release();

  // The record added last sits at the bottom. With heights 30 and 60 the split is row 660, and the
  // stack may start no higher than row 629, one row being left for rounding.
  const int split = static_cast<int>(720 - h2);
  const auto [top, bottom] = Rows(frame);
  EXPECT_GE(top, static_cast<int>(720 - h1 - h2) - 1);
  EXPECT_LT(bottom, 720);
  EXPECT_GE(Rows(frame, 0, split).first, 0) << "the first line above the second";
  EXPECT_GE(Rows(frame, split, 720).first, 0);

  // Top of the video: the text hangs down from the top.
  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", 3));
  CDVDOverlayText* hanging = TextRecord({"Hanging"});
  const float h = Height(hanging);
  const std::vector<uint32_t> topFrame = Draw({hanging});
  hanging->Release();
  const auto [hangTop, hangBottom] = Rows(topFrame);
  EXPECT_GE(hangTop, 0);
  EXPECT_LE(hangBottom, h + 1);
}

TEST_F(OverlayTextDrawTest, TextTallerThanTheScreenKeepsItsBottomOnTheOverscan)
{
  ASSERT_TRUE(OpenDevice(1280, 720));
  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", 3));
  std::vector<std::string> lines(40, "line");
  // The last line has the same letters as the single line drawn below, so the lowest inked rows of
  // the two frames can be compared.
  lines.back() = "last";
  CDVDOverlayText* tall = TextRecord(lines);
  // Without this height the text would fit on the screen and its top anchor would hold.
  ASSERT_GT(Height(tall), 720.0f);
  const std::vector<uint32_t> frame = Draw({tall});
  tall->Release();

  CDVDOverlayText* one = TextRecord({"last"});
  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", 2));
  const std::vector<uint32_t> single = Draw({one});
  one->Release();
  // Top-anchored, yet placed at bottom overscan less its height: its last
  // line ends where a single bottom line does.
  EXPECT_NEAR(Rows(single).second, Rows(frame).second, 1);
  // If the text were 900 high it would start at 720 - 900 = -180, so the first visible row is
  // already inside it.
  EXPECT_EQ(0, Rows(frame).first) << "the rest runs off the top";
}

TEST_F(OverlayTextDrawTest, TheRenderManagersUnInitUnloadsTheSubtitleFonts)
{
  CDVDOverlayText* record = TextRecord({"Hello"});
  {
    // Constructing the text is what loads the two fonts. The inner scope destroys it before they
    // are looked up.
    COverlayText text(record);
    ASSERT_TRUE(text.HasLayout());
  }
  record->Release();
  GUIFontManager& fonts = GUIFontManager::GetInstance();
  // The fonts outlive the text that loaded them, so their absence further down is the work of
  // UnInit.
  ASSERT_NE(nullptr, fonts.GetFont("__subtitle__", false));
  ASSERT_NE(nullptr, fonts.GetFont("__subtitleborder__", false));

  CVRINRenderManager manager;
  manager.UnInit();
  EXPECT_EQ(nullptr, fonts.GetFont("__subtitle__", false));
  EXPECT_EQ(nullptr, fonts.GetFont("__subtitleborder__", false));
}
