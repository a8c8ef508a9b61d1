/*
 * Checks how COverlayRenderer stacks, places, converts and caches overlays, mainly with probes
 * that store the state they are given instead of drawing. RecordWith plants a probe as the cached
 * overlay of a record, so Render takes its usual path and ends at the probe. The renderer asks
 * View's callbacks for the fixture's rectangles and resolution, so a test can change them between
 * calls. Records and overlays are reference counted, and the last test follows on which thread an
 * overlay is destroyed when its final reference goes.
 */
#include "player/video/OverlayRenderer.h"
#include "application/lib/MessengerServices.h"
#include "gui/GraphicContext.h"
#include "gui/lib/DirtyRegion.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/Resolution.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitlesLibass.h"
#include "player/video/OverlayImageDX.h"
#include "player/video/OverlayText.h"
#include "player/video/RenderManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace OVERLAY;

namespace
{

// Records where it was asked to draw.
class CProbeOverlay : public COverlay
{
public:
  // Probes that share one vector reveal the order in which they were drawn. The vector is borrowed
  // and may be null.
  CProbeOverlay(EType kind, float h, std::vector<CProbeOverlay*>* drawn = nullptr) : m_drawn(drawn)
  {
    type = kind;
    height = h;
  }
  void Render(OverlayRenderState& state) override
  {
    // Copied, so the state of the latest draw can be read after Render returns.
    m_state = state;
    ++m_renders;
    if (m_drawn)
      m_drawn->push_back(this);
  }
  void PrepareRender() override { ++m_prepared; }

  OverlayRenderState m_state;
  int m_renders = 0;
  int m_prepared = 0;
  std::vector<CProbeOverlay*>* m_drawn;
};

// A record whose renderable overlay is already made, as after a first draw.
CDVDOverlay* RecordWith(COverlay* overlay)
{
  auto* record = new CDVDOverlayText();
  // The record takes over the caller's reference: tests do not release an overlay they pass in
  // here.
  record->SetRenderOverlay(overlay);
  return record;
}

class OverlayRendererTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // before going on.
    if (HasFatalFailure())
      return;
    // With the top overscan of 20 below, the subtitle line falls at 1000 - 20 = 980.
    m_res.subtitles = 1000;
    m_res.overscan = {0, 20, 1920, 1060};
    m_res.height = 1080;
  }

  COverlayRenderer::SView View()
  {
    COverlayRenderer::SView view;
    view.videoRect = [this](CRect& s, CRect& d, CRect& v) {
      s = m_source;
      d = m_dest;
      v = m_view;
    };
    view.resolution = [this] { return m_res; };
    return view;
  }

  CRect m_source{0, 0, 720, 576};
  // 1350 x 1080 is the source enlarged by 1.875 both ways. The left edge at 240 differs from that
  // of the view, which tells video alignment from screen alignment.
  CRect m_dest{240, 0, 1590, 1080};
  CRect m_view{0, 0, 1920, 1080};
  CDisplayResolution m_res{0.0f, 1920, 1080};
};

// Makes RenderOverlay callable from a test, so one overlay can be placed without a record or a
// slot.
class CExposedRenderer : public COverlayRenderer
{
public:
  using COverlayRenderer::COverlayRenderer;
  using COverlayRenderer::RenderOverlay;
};

} // namespace

TEST_F(OverlayRendererTest, TextLinesStackTowardsTheAnchor)
{
  CProbeOverlay first(COverlay::TypeText, 10), second(COverlay::TypeText, 20),
      third(COverlay::TypeText, 30), picture(COverlay::TypeTexture, 5);
  const std::vector<COverlay*> lines = {&first, &second, &third};
  // The second argument is the subtitles.align value. Here the offset starts at the total height,
  // 60, and each text line subtracts its own: 50, 30, 0, applied upwards. Values 3 and 4 add up
  // the heights of the lines before instead. In the last case the total is 45, so the texts get 45
  // - 10 = 35 and 35 - 30 = 5.
  EXPECT_EQ((std::vector<float>{-50, -30, 0}), COverlayRenderer::StackAdjustments(lines, 1));
  EXPECT_EQ((std::vector<float>{0, 10, 30}), COverlayRenderer::StackAdjustments(lines, 4));
  EXPECT_EQ((std::vector<float>{0, 10, 30}), COverlayRenderer::StackAdjustments(lines, 3));
  // A picture moves nothing itself, but its height is part of the total.
  EXPECT_EQ((std::vector<float>{-35, 0, -5}),
            COverlayRenderer::StackAdjustments({&first, &picture, &third}, 2));
}

TEST_F(OverlayRendererTest, RenderDrawsTheSlotsRecordsInOrderOnceEachAndStacksThem)
{
  // A bottom-anchored setting, so earlier lines are pushed up by the height of later ones.
  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", 1));
  std::vector<CProbeOverlay*> drawn;
  auto* top = new CProbeOverlay(COverlay::TypeText, 40, &drawn);
  auto* bottom = new CProbeOverlay(COverlay::TypeText, 30, &drawn);
  for (CProbeOverlay* p : {top, bottom})
  {
    p->align = COverlay::AlignScreen;
    // Absolute screen placement passes y through unscaled, which leaves the stacking offset as the
    // sole difference between the two.
    p->pos = COverlay::PositionAbsolute;
    p->x = 100;
    p->y = 900;
  }
  CDVDOverlay* a = RecordWith(top);
  CDVDOverlay* b = RecordWith(bottom);
  COverlayRenderer renderer(View());
  renderer.AddOverlay(a, 0.0, 2);
  renderer.AddOverlay(b, 0.0, 2);
  // The renderer holds its own references to the records, so they stay drawable after these
  // releases.
  a->Release();
  b->Release();
  EXPECT_TRUE(renderer.HasOverlay(2));
  EXPECT_FALSE(renderer.HasOverlay(1));

  // A slot without records draws nothing, and rendering it must not touch slot 2.
  renderer.Render(1);
  EXPECT_TRUE(drawn.empty());
  renderer.Render(2);
  ASSERT_EQ((std::vector<CProbeOverlay*>{top, bottom}), drawn);
  EXPECT_FLOAT_EQ(900 - 30, top->m_state.y);
  EXPECT_FLOAT_EQ(900, bottom->m_state.y);
  EXPECT_EQ(1, top->m_prepared);

  // The records keep their overlays across frames.
  renderer.Render(2);
  EXPECT_EQ(2, top->m_renders);
  // The probes are not read after this point, since dropping the records may destroy them.
  renderer.Release(2);
  EXPECT_FALSE(renderer.HasOverlay(2));
}

TEST_F(OverlayRendererTest, PlacementFollowsAlignmentAndPosition)
{
  struct Case
  {
    const char* name;
    COverlay::EAlign align;
    COverlay::EPosition pos;
    float x, y, w, h;
    // In the order x, y, width, height. For the absolute video case, 72 x 1.875 = 135 is added to
    // the left edge at 240, and 144 x 1.875 = 270 is the width.
    OverlayRenderState expected;
  } cases[] = {
      {"screen, relative",
       COverlay::AlignScreen,
       COverlay::PositionRelative,
       0.5f,
       1.0f,
       0.1f,
       0.2f,
       {960, 1080, 192, 216}},
      {"screen, absolute",
       COverlay::AlignScreen,
       COverlay::PositionAbsolute,
       10,
       20,
       30,
       40,
       {10, 20, 30, 40}},
      // Source pixels scaled by 1350/720 and 1080/576 from the destination's corner.
      {"video, absolute",
       COverlay::AlignVideo,
       COverlay::PositionAbsolute,
       72,
       57.6f,
       144,
       57.6f,
       {240 + 135, 108, 270, 108}},
      {"video, relative",
       COverlay::AlignVideo,
       COverlay::PositionRelative,
       0.5f,
       1.0f,
       0,
       0,
       {240 + 675, 1080, 0, 0}},
      // Half the view across, the subtitle line less the top overscan down.
      {"subtitle line",
       COverlay::AlignSubtitle,
       COverlay::PositionRelative,
       0,
       0,
       0,
       0,
       {960, 980, 0, 0}},
  };
  CExposedRenderer renderer(View());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Any kind would do, since the stacking offset is passed to RenderOverlay directly.
    CProbeOverlay probe(COverlay::TypeTexture, c.h);
    probe.align = c.align;
    probe.pos = c.pos;
    probe.x = c.x;
    probe.y = c.y;
    probe.width = c.w;
    renderer.RenderOverlay(&probe, 0.0f);
    EXPECT_NEAR(c.expected.x, probe.m_state.x, 1e-3);
    EXPECT_NEAR(c.expected.y, probe.m_state.y, 1e-3);
    EXPECT_NEAR(c.expected.width, probe.m_state.width, 1e-3);
    EXPECT_NEAR(c.expected.height, probe.m_state.height, 1e-3);
  }

  // The view's corner moves screen-aligned overlays.
  m_view = CRect(100, 50, 1820, 1030);
  CProbeOverlay probe(COverlay::TypeTexture, 0);
  probe.pos = COverlay::PositionAbsolute;
  probe.x = 10;
  probe.y = 20;
  renderer.RenderOverlay(&probe, -7.0f);
  EXPECT_FLOAT_EQ(110, probe.m_state.x);
  // 50 for the view's top edge, 20 for the overlay and -7 for stacking.
  EXPECT_FLOAT_EQ(63, probe.m_state.y) << "with the stacking adjustment";
}

TEST_F(OverlayRendererTest, StereoDepthIsZeroForMonoAndNegatedForTheRightEye)
{
  ASSERT_TRUE(CSettings::Get().SetInt("subtitles.stereoscopicdepth", 6));
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
    table.isApplicationThread = [] { return true; };
  });
  CGraphicContext& context = CGraphicContext::GetInstance();
  // A new stereo mode takes effect at the next flip.
  auto setMode = [&context](RenderStereoMode mode) {
    context.SetNextStereoMode(mode);
    context.Flip(CDirtyRegionList());
  };
  COverlayRenderer renderer(View());
  struct Case
  {
    RenderStereoMode mode;
    RenderStereoView view;
    // The setting of 6 counts only in a mode with separate eyes; the right eye gets the opposite
    // sign so the text is shifted in opposite directions.
    int depth;
  } cases[] = {
      {RenderStereoModeOff, RenderStereoViewLeft, 0},
      {RenderStereoModeMonoscopic, RenderStereoViewLeft, 0},
      {RenderStereoModeSplitVertical, RenderStereoViewLeft, 6},
      {RenderStereoModeSplitVertical, RenderStereoViewRight, -6},
  };
  for (const Case& c : cases)
  {
    setMode(c.mode);
    // Set after the flip, so the eye is chosen once the new mode is in force.
    context.SetStereoView(c.view);
    EXPECT_EQ(c.depth, renderer.GetSubtitleStereoDepth()) << "mode " << c.mode;
  }
  // The graphic context is a singleton, so a mode left on would reach later tests.
  setMode(RenderStereoModeOff);
}

TEST_F(OverlayRendererTest, RecordsConvertOnceAndTextTakesItsAnchorFromTheSetting)
{
  struct Case
  {
    // The value of the subtitles.align setting, which decides both the anchor and the relative
    // position.
    int align;
    COverlay::EAlign anchor;
    float x, y;
  } cases[] = {
      {0, COverlay::AlignSubtitle, 0, 0},
      {1, COverlay::AlignVideo, 0.5f, 1},
      {2, COverlay::AlignScreen, 0.5f, 1},
      {3, COverlay::AlignVideo, 0.5f, 0},
  };
  COverlayRenderer renderer(View());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.align);
    ASSERT_TRUE(CSettings::Get().SetInt("subtitles.align", c.align));
    // A new record for each case: a used one would return its cached overlay with the anchor of
    // the earlier setting.
    auto* record = new CDVDOverlayText();
    record->AddElement(new CDVDOverlayText::CElementText("Hello"));
    COverlay* first = renderer.Convert(record, 0.0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(COverlay::TypeText, first->type);
    EXPECT_EQ(COverlay::PositionRelative, first->pos);
    EXPECT_EQ(c.anchor, first->align);
    EXPECT_FLOAT_EQ(c.x, first->x);
    EXPECT_FLOAT_EQ(c.y, first->y);
    // Convert hands out a reference on each call, even for a cached overlay, which is why the same
    // object is released twice below.
    COverlay* second = renderer.Convert(record, 0.0);
    EXPECT_EQ(first, second) << "the record's cached overlay";
    EXPECT_EQ(first, record->renderOverlay);
    first->Release();
    second->Release();
    record->Release();
  }
  // Kinds without a renderable form.
  auto* group = new CDVDOverlayGroup();
  EXPECT_EQ(nullptr, renderer.Convert(group, 0.0));
  group->Release();
}

TEST_F(OverlayRendererTest, StyledSubtitlesReuseTheirQuadsWhileLibassReportsNoChange)
{
  const std::string script = "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n"
                             "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour\n"
                             "Style: Default,DejaVu Sans,24,&H00FFFFFF\n\n"
                             "[Events]\nFormat: Layer, Start, End, Style, Text\n"
                             "Dialogue: 0,0:00:01.00,0:00:03.00,Default,First\n"
                             "Dialogue: 0,0:00:04.00,0:00:06.00,Default,Second\n";
  auto* libass = new CDVDSubtitlesLibass();
  ASSERT_TRUE(libass->CreateTrack(script.c_str(), static_cast<int>(script.size())));
  auto* record = new CDVDOverlaySSA(libass);
  libass->Release();
  COverlayRenderer renderer(View());

  // 1.5 s and 1.6 s both fall in the first line, which does not move or fade, so libass reports no
  // change. 4.5 s falls in the second line and needs new quads.
  COverlay* a = renderer.Convert(record, 1.5e6);
  ASSERT_NE(nullptr, a);
  COverlay* same = renderer.Convert(record, 1.6e6);
  EXPECT_EQ(a, same);
  COverlay* next = renderer.Convert(record, 4.5e6);
  // The reference to the old overlay is still held here, so its address cannot be reused and the
  // comparison is meaningful.
  EXPECT_NE(a, next);
  EXPECT_EQ(next, record->renderOverlay) << "the cache moves to the new quads";
  // Relative to the video's top-left corner: the frame is the whole view.
  EXPECT_FLOAT_EQ(1920.0f / 1350.0f, next->width);
  // The view is 570 wider than the video rectangle, so half of that, 285, lies to the left: about
  // -0.21 of the video's width.
  EXPECT_FLOAT_EQ((1350.0f - 1920.0f) * 0.5f / 1350.0f, next->x);
  EXPECT_EQ(COverlay::AlignVideo, next->align);
  for (COverlay* o : {a, same, next})
    o->Release();
  record->Release();
}

TEST(OverlayRenderer, FixedSubtitleLineGivesTheLinePositionFromTheBottom)
{
  // The result is a percentage measured from the bottom: 648 of 720 is 90 percent down, which
  // leaves 10.
  EXPECT_EQ(10, COverlayRenderer::FixedLinePosition(648, 0, 720));
  // The second argument is taken off the line first: 20 - 20 = 0 is the very top, so 100.
  EXPECT_EQ(100, COverlayRenderer::FixedLinePosition(20, 20, 720));
  // A height of zero gives 0 instead of a division by zero.
  EXPECT_EQ(0, COverlayRenderer::FixedLinePosition(648, 0, 0));
}

namespace
{

class CMainThreadProbe : public COverlayMainThread
{
public:
  ~CMainThreadProbe() override { destroyedOn = std::this_thread::get_id(); }
  // Static because it is read after the object is gone. A default id stands for no thread, so
  // resetting it before a check shows whether the destructor has run.
  static inline std::thread::id destroyedOn;
};

} // namespace

TEST_F(OverlayRendererTest, AnOverlayReleasedLastOnADecoderThreadDiesAtTheNextMainThreadRender)
{
  const std::thread::id mainThread = std::this_thread::get_id();
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  messenger.Update([mainThread](MIVO::MESSAGING::MessengerServices& table) {
    // Compares real thread ids, so the answer differs between the decoder thread and the test's
    // own thread.
    table.isApplicationThread = [mainThread] { return std::this_thread::get_id() == mainThread; };
  });
  CMainThreadProbe::destroyedOn = {};
  auto* probe = new CMainThreadProbe();
  CDVDOverlay* record = RecordWith(probe);
  // The record holds the one reference to the probe, so releasing the record here drops the
  // probe's last reference off the main thread.
  std::thread decoder([record] { record->Release(); });
  // Joining first makes the read of destroyedOn below free of a race with the decoder thread.
  decoder.join();
  EXPECT_EQ(std::thread::id(), CMainThreadProbe::destroyedOn) << "not on the decoder thread";

  // Rendering on the main thread is what destroys overlays left waiting by other threads; the
  // probe was never added to this renderer or its slot.
  CVRINRenderManager::Get().GetOverlayRenderer().Render(0);
  EXPECT_EQ(mainThread, CMainThreadProbe::destroyedOn);

  // On the main thread the last release deletes at once.
  CMainThreadProbe::destroyedOn = {};
  (new CMainThreadProbe())->Release();
  // No render comes between the release and this check, so the destructor must have run inside
  // Release.
  EXPECT_EQ(mainThread, CMainThreadProbe::destroyedOn);
}
