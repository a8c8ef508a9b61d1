/*
 * Drives the libass wrapper with small SSA scripts and checks its events and the images it draws.
 * A track comes about in two ways: LoadHeader followed by AddChunk for packets from a container,
 * or CreateTrack for a whole file held in memory. RenderImage then draws the frame for a time in
 * microseconds. The wrapper is reference counted and shared with the overlays made from it, so the
 * tests also check how long it lives.
 */
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/subtitles/DVDOverlay.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <algorithm>
#include <ass/ass.h>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Header for packets that carry no times of their own: the event format has ReadOrder but neither
// Start nor End, since AddChunk takes the times beside the text. The tests that need a whole file
// cut it off at [Events] and add a section with time columns.
const std::string Header = "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
                           "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                           "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                           "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                           "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                           "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,"
                           "&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n"
                           "[Events]\nFormat: ReadOrder, Layer, Style, Name, MarginL, MarginR, "
                           "MarginV, Effect, Text\n";

// Points into the string itself, so the string must outlive the result and stay unchanged while it
// is in use.
const uint8_t* Bytes(const std::string& s)
{
  return reinterpret_cast<const uint8_t*>(s.data());
}

class DVDSubtitlesLibassTest : public testsupport::LoadedSettingsTest
{};

} // namespace

TEST_F(DVDSubtitlesLibassTest, ChunksNeedAHeaderAndTimesBecomeWholeMilliseconds)
{
  testsupport::CLogCapture log;
  auto* libass = new CDVDSubtitlesLibass();
  const std::string chunk = "0,0,Default,,0,0,0,,Hello";
  // Before a header is loaded, a chunk is refused with a message and leaves no event behind.
  EXPECT_FALSE(libass->AddChunk(Bytes(chunk), static_cast<int>(chunk.size()), 0, 1000000));
  EXPECT_TRUE(log.Has("CDVDSubtitlesLibass: No SSA header found."));
  EXPECT_EQ(0, libass->GetEventCount());

  ASSERT_TRUE(libass->LoadHeader(Bytes(Header), static_cast<int>(Header.size())));
  // The last argument is a duration, not an end time. Fractions of a millisecond are cut off, not
  // rounded: 2000999 us becomes 2000 ms.
  ASSERT_TRUE(libass->AddChunk(Bytes(chunk), static_cast<int>(chunk.size()), 2000999.0, 500000.0));
  ASSERT_EQ(1, libass->GetEventCount());
  EXPECT_EQ(2000, libass->GetEvents()[0].Start);
  EXPECT_EQ(500, libass->GetEvents()[0].Duration);

  // Shown over [2000, 2500) ms: 2,499,999 us is still 2499 ms.
  int changes = 0;
  EXPECT_NE(nullptr, libass->RenderImage(384, 288, 384, 288, false, &changes, 2499999.0, 0));
  EXPECT_EQ(nullptr, libass->RenderImage(384, 288, 384, 288, false, &changes, 2500000.0, 0));
  EXPECT_EQ(nullptr, libass->RenderImage(384, 288, 384, 288, false, &changes, 1999999.0, 0));

  // Every overlay holds the renderer: it lives until the last one goes.
  auto* overlay = new CDVDOverlaySSA(libass);
  EXPECT_TRUE(overlay->replace);
  CDVDOverlay* copy = overlay->Clone();
  EXPECT_NE(overlay, copy);
  EXPECT_EQ(1, copy->References());
  // This gives up the creator's reference; the overlay and its copy still hold one apiece. Once
  // the overlay is gone too, the copy alone keeps libass valid for the GetEventCount call, and
  // after the copy's Release the pointer must not be used any more.
  libass->Release();
  overlay->Release();
  EXPECT_EQ(1, libass->GetEventCount());
  copy->Release();
}

TEST_F(DVDSubtitlesLibassTest, OperationsWithoutATrackFailWithTheirMessages)
{
  testsupport::CLogCapture log;
  CDVDSubtitlesLibass* libass = new CDVDSubtitlesLibass();
  int changes = 0;
  // Without a track the calls return null or zero and leave their messages in the log, and the
  // object stays usable: CreateTrack succeeds on it further down.
  EXPECT_EQ(nullptr, libass->RenderImage(64, 64, 64, 64, false, &changes, 0, 0));
  EXPECT_EQ(nullptr, libass->GetEvents());
  EXPECT_EQ(0, libass->GetEventCount());
  EXPECT_TRUE(log.Has("CDVDSubtitlesLibass: CDVDSubtitlesLibass::RenderImage - Missing ASS "
                      "structs(m_track or m_renderer)"));
  EXPECT_TRUE(log.Has(
      "CDVDSubtitlesLibass: CDVDSubtitlesLibass::GetEvents -  Missing ASS structs(m_track)"));
  // CreateTrack is given styles and events together, so no LoadHeader comes before it.
  const std::string file = Header.substr(0, Header.find("[Events]")) +
                           "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                           "MarginV, Effect, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,"
                           "0,,Hi\n";
  EXPECT_TRUE(libass->CreateTrack(file.data(), static_cast<int>(file.size())));
  EXPECT_EQ(1, libass->GetEventCount());
  libass->Release();
}

namespace
{

// The lowest row any image of the frame reaches, -1 for none.
int LowestRow(const ass_image* image)
{
  // The last row of an image is dst_y + h - 1: one at row 10 with a height of 5 ends at row 14.
  // Empty images are passed over, since they draw nothing and their position would distort the
  // result.
  int lowest = -1;
  for (; image; image = image->next)
    if (image->w > 0 && image->h > 0)
      lowest = std::max(lowest, image->dst_y + image->h - 1);
  return lowest;
}

const std::string Bottom = Header.substr(0, Header.find("[Events]")) +
                           "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                           "MarginV, Effect, Text\nDialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,"
                           "0,,Bottom line\n";

} // namespace

TEST_F(DVDSubtitlesLibassTest, AWiderFrameThanTheVideoGetsEvenTopAndBottomMargins)
{
  auto* libass = new CDVDSubtitlesLibass();
  ASSERT_TRUE(libass->CreateTrack(Bottom.data(), static_cast<int>(Bottom.size())));
  int changes = 0;
  // libass owns the image list and may reuse it for the next frame, so each frame is measured
  // before another is drawn.
  const int full = LowestRow(libass->RenderImage(1920, 1080, 1920, 1080, false, &changes, 0, 0));
  // (1080 - 800) / 2 = 140 above and below: the text ends above the lower bar.
  const int boxed = LowestRow(libass->RenderImage(1920, 1080, 1920, 800, false, &changes, 0, 0));
  EXPECT_GT(full, 1000);
  EXPECT_LE(boxed, 1080 - 140);
  // The lower bar begins at row 940. The style keeps a margin of 10 in 288 units, about 28 of the
  // 800 video rows, so the text ends somewhat above the bar; 60 rows leave room for the shape of
  // the font.
  EXPECT_GT(boxed, 1080 - 140 - 60);
  libass->Release();
}

TEST_F(DVDSubtitlesLibassTest, OverriddenFontsSkipTheSystemFontLookup)
{
  int changes = 0;
  for (const bool overrideFonts : {false, true})
  {
    SCOPED_TRACE(overrideFonts);
    ASSERT_TRUE(
        CSettings::Get().SetBool(CSettings::SETTING_SUBTITLES_OVERRIDEASSFONTS, overrideFonts));
    // The object is made anew in each pass, after the setting has been changed, so no font choice
    // of the first pass can reach the second.
    auto* libass = new CDVDSubtitlesLibass();
    ASSERT_TRUE(libass->CreateTrack(Bottom.data(), static_cast<int>(Bottom.size())));
    // No default font file lies in this test's fonts folders: with the
    // lookup off, nothing can be drawn.
    EXPECT_EQ(!overrideFonts,
              libass->RenderImage(640, 360, 640, 360, false, &changes, 0, 0) != nullptr);
    libass->Release();
  }
}
