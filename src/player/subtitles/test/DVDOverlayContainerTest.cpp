/*
 * Checks how the container shortens, drops and updates the overlays it holds, and how teletext
 * colour indexes are resolved. Overlays are reference counted: Add takes a reference of its own,
 * and the tests give theirs up or keep it to play the part of a renderer. Add also walks back over
 * earlier entries to set their stop times. Tests that swap functions in the shared service store
 * put the defaults back at the end, because the store outlives them.
 */
#include "player/subtitles/DVDOverlayContainer.h"
#include "player/subtitles/DVDDemuxSPU.h"
#include "player/subtitles/DVDOverlayRenderer.h"
#include "player/subtitles/DVDOverlaySpu.h"
#include "player/subtitles/Overlay.h"
#include "player/subtitles/SubtitlesServices.h"

#include <gtest/gtest.h>

namespace
{

// The new overlay carries one reference, which belongs to the caller. A stop of 0 means that no
// end is known yet.
CDVDOverlay* Make(double start, double stop, bool replace = false, bool forced = false)
{
  auto* o = new CDVDOverlay(OverlayType::None);
  o->startTime = start;
  o->stopTime = stop;
  o->replace = replace;
  o->forced = forced;
  return o;
}

// Adds and hands the container the only reference left.
void AddOwned(CDVDOverlayContainer& c, CDVDOverlay* o)
{
  c.Add(o);
  o->Release();
}

} // namespace

TEST(DVDOverlayContainer, AddCutsOpenAndReplacedOverlaysAtTheNewStart)
{
  CDVDOverlayContainer c;
  CDVDOverlay* closed = Make(0, 500); // has a stop: the walk ends here
  CDVDOverlay* open = Make(1000, 0); // no stop: cut by the next one
  CDVDOverlay* sameStart = Make(3000, 0); // same start as the new one: kept
  CDVDOverlay* replacing = Make(2000, 9000, true);
  // The raw pointers stay usable after this, because the container's reference keeps the overlays
  // alive. Each step cuts only what it finds open: the overlay at 2000 ends the one from 1000, and
  // the one at 3000 shortens the replacing overlay from 9000 to 3000.
  AddOwned(c, closed);
  AddOwned(c, open);
  AddOwned(c, replacing);
  AddOwned(c, sameStart);
  AddOwned(c, Make(3000, 4000));

  EXPECT_EQ(500, closed->stopTime);
  EXPECT_EQ(2000, open->stopTime);
  EXPECT_EQ(3000, replacing->stopTime);
  EXPECT_EQ(0, sameStart->stopTime);

  // A replace overlay that ends before the new start stops the walk.
  CDVDOverlayContainer d;
  CDVDOverlay* before = Make(0, 0);
  CDVDOverlay* early = Make(100, 200, true);
  AddOwned(d, before);
  AddOwned(d, early);
  // The walk stops at 200, since that lies before 300. The first overlay keeps the stop of 100 it
  // got when the replacing one was added.
  AddOwned(d, Make(300, 400));
  EXPECT_EQ(200, early->stopTime);
  EXPECT_EQ(100, before->stopTime);
}

// A forced overlay outlives its own stop time until another forced one has begun; an ordinary
// overlay goes as soon as its stop has passed.
TEST(DVDOverlayContainer, CleanUpKeepsForcedOverlaysUntilANewerForcedOneStarted)
{
  CDVDOverlayContainer c;
  AddOwned(c, Make(0, 100, false, true)); // forced, stop long past
  AddOwned(c, Make(50, 150));
  AddOwned(c, Make(400, 0, false, true)); // the newer forced one
  // At 200 the ordinary overlay, which ended at 150, goes. The forced one that ended at 100 stays,
  // as its successor starts at 400.
  c.CleanUp(200);
  ASSERT_EQ(2u, c.GetSize());
  EXPECT_TRUE(c.Overlays()[0]->forced);

  // A start equal to the current time counts as started, so the old forced overlay goes now. The
  // newer one has no stop and remains.
  c.CleanUp(400);
  ASSERT_EQ(1u, c.GetSize());
  EXPECT_EQ(400, c.Overlays()[0]->startTime);
  EXPECT_FALSE(c.ContainsOverlayType(OverlayType::Spu));
  EXPECT_TRUE(c.ContainsOverlayType(OverlayType::None));
}

TEST(DVDOverlayContainer, RemoveAndClearDropOnlyTheContainersReference)
{
  CDVDOverlayContainer c;
  CDVDOverlay* held = Make(0, 0);
  c.Add(held);
  // One reference is the test's and one the container's.
  EXPECT_EQ(2, held->References());
  c.Remove(0);
  EXPECT_EQ(1, held->References());
  c.Add(held);
  c.Clear();
  EXPECT_EQ(1, held->References());
  EXPECT_EQ(0u, c.GetSize());
  held->Release();
}

namespace
{

// Counts live objects, so a test can see both that a render overlay was not duplicated and that it
// was freed.
struct CountedRender : OVERLAY::COverlay
{
  static inline int alive = 0;
  CountedRender() { ++alive; }
  ~CountedRender() override { --alive; }
};

struct NavigatorFake
{
  int checks = 0;
  std::vector<CDVDOverlaySpu*> highlighted;
};

} // namespace

TEST(DVDOverlayContainer, UpdateOverlayInfoWritesTheHighlightIntoAPrivateCopy)
{
  NavigatorFake nav;
  // The callbacks hold a reference to a local variable, so they must leave the store before this
  // test returns.
  CServiceStore<SubtitlesServices>::Update([&nav](SubtitlesServices& s) {
    s.checkButton = [&nav](CDVDInputStreamNavigator*) { ++nav.checks; };
    s.buttonHighlight = [&nav](CDVDInputStreamNavigator*, CDVDDemuxSPU*, CDVDOverlaySpu* o, int) {
      nav.highlighted.push_back(o);
      // Leaves a mark by which the checks below can tell the written overlay from the untouched
      // one.
      o->highlightAlpha[1] = 15;
      return true;
    };
  });

  CDVDOverlayContainer c;
  auto* shared = new CDVDOverlaySpu();
  shared->forced = true;
  shared->SetRenderOverlay(new CountedRender());
  auto* own = new CDVDOverlaySpu();
  own->forced = true;
  auto* notForced = new CDVDOverlaySpu();
  // With two references the container may not write into this overlay, while the next one has a
  // single reference and can be changed in place.
  c.Add(shared); // the renderer keeps its reference
  c.Add(own);
  own->Release();
  c.Add(notForced);
  notForced->Release();

  CDVDDemuxSPU demuxer;
  c.UpdateOverlayInfo(nullptr, &demuxer, 1);

  // The button is checked once for the call, not once per overlay.
  EXPECT_EQ(1, nav.checks);
  ASSERT_EQ(2u, nav.highlighted.size());
  EXPECT_NE(shared, nav.highlighted[0]);
  EXPECT_EQ(own, nav.highlighted[1]);
  EXPECT_EQ(nav.highlighted[0], c.Overlays()[0]);
  // The copy belongs to the container alone, which in exchange gave up its reference to the shared
  // overlay.
  EXPECT_EQ(1, c.Overlays()[0]->References());
  // The renderer's overlay is untouched; the copy drops its render overlay.
  EXPECT_EQ(1, shared->References());
  EXPECT_EQ(0, shared->highlightAlpha[1]);
  EXPECT_EQ(15, static_cast<CDVDOverlaySpu*>(c.Overlays()[0])->highlightAlpha[1]);
  EXPECT_EQ(nullptr, c.Overlays()[0]->renderOverlay);
  EXPECT_NE(nullptr, shared->renderOverlay);
  EXPECT_EQ(1, CountedRender::alive);
  shared->Release();
  c.Clear();
  EXPECT_EQ(0, CountedRender::alive);
  CServiceStore<SubtitlesServices>::Install(SubtitlesServices());
}

TEST(DVDOverlayRenderer, TeletextColoursFixedAndFromTheDecoderTables)
{
  // Low indexes are fixed and need no decoder. Index 8 comes from a lookup, which gives 0 until a
  // palette function is installed.
  EXPECT_EQ(0xFF000000u, CDVDOverlayRenderer::TeletextColour(0));
  EXPECT_EQ(0xFFFC1414u, CDVDOverlayRenderer::TeletextColour(1));
  EXPECT_EQ(0xFFFCFCFCu, CDVDOverlayRenderer::TeletextColour(7));
  EXPECT_EQ(0u, CDVDOverlayRenderer::TeletextColour(35));
  EXPECT_EQ(0u, CDVDOverlayRenderer::TeletextColour(8)); // no decoder yet

  CServiceStore<SubtitlesServices>::Update([](SubtitlesServices& s) {
    // Fills four channels in the order alpha, red, green, blue: FF, 12, 34, 56 become 0xFF123456.
    // A false return makes the colour 0, as for index 35.
    s.teletextPalette = [](int index, uint16_t(&argb)[4]) {
      if (index != 8)
        return false;
      argb[0] = 0xFF;
      argb[1] = 0x12;
      argb[2] = 0x34;
      argb[3] = 0x56;
      return true;
    };
  });
  EXPECT_EQ(0xFF123456u, CDVDOverlayRenderer::TeletextColour(8));
  EXPECT_EQ(0u, CDVDOverlayRenderer::TeletextColour(35));
  CServiceStore<SubtitlesServices>::Install(SubtitlesServices());
}
