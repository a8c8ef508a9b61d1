#include "player/video/BaseRenderer.h"

#include "gui/GraphicContext.h"
#include "platform/win32/WinSystemWin32.h"
#include "player/video/RenderFlags.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/XvfbVideo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

class CTestRenderer : public CBaseRenderer
{
public:
  bool Supports(ERENDERFEATURE feature) override { return feature == RENDERFEATURE_ROTATION; }
  void SetSource(unsigned int w, unsigned int h, unsigned int flags = 0)
  {
    m_sourceWidth = w;
    m_sourceHeight = h;
    m_flags = flags;
  }
  void SetOrientation(int degrees) { m_renderOrientation = degrees; }
  void SetResolutionIndex(int res) { m_resolution = res; }
  int ResolutionIndex() const { return m_resolution; }
  const CRect& Dest() const { return m_destRect; }
  const CRect& Source() const { return m_sourceRect; }
};

CDisplayResolution Mode(int w, int h, float rate, const std::string& text)
{
  CDisplayResolution info(0.0f, w, h, text);
  info.refreshRate = rate;
  info.overscan = {0, 0, w, h};
  return info;
}

class BaseRendererTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    CDisplaySettings::Get().Clear();
    CDisplaySettings::Get().SetResolutionInfo(ResWindow, Mode(1920, 1080, 60.0f, "window"));
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResWindow, true);
    CGraphicContext::GetInstance().SetCalibrating(true);
    m_savedOverrides = CAdvancedSettings::GetInstance().videoAdjustRefreshOverrides;
  }

  void TearDown() override
  {
    CAdvancedSettings::GetInstance().videoAdjustRefreshOverrides = m_savedOverrides;
    CGraphicContext::GetInstance().SetCalibrating(false);
    CDisplaySettings::Get().Clear();
    LoadedSettingsTest::TearDown();
  }

  // The desktop and further modes of one screen, as the window system lists
  // them.
  void Modes(const std::vector<float>& rates)
  {
    CDisplaySettings& display = CDisplaySettings::Get();
    display.Clear();
    display.SetResolutionInfo(ResWindow, Mode(1920, 1080, 60.0f, "window"));
    display.SetResolutionInfo(ResDesktop, Mode(1920, 1080, rates[0], "desktop"));
    for (std::size_t i = 1; i < rates.size(); ++i)
      display.AddResolutionInfo(Mode(1920, 1080, rates[i], "mode " + std::to_string(i)));
  }

  std::vector<RefreshOverride> m_savedOverrides;
};

} // namespace

TEST(BaseRendererMath, RefreshWeight)
{
  struct Case
  {
    float refresh, fps, weight;
  };
  const Case cases[] = {
      {60.0f, 24.0f, 0.16667f}, {50.0f, 25.0f, 0.0f}, {23.976f, 25.0f, 0.04096f},
      {12.0f, 25.0f, 0.52f},    {60.0f, 25.0f, 0.2f}, {47.952f, 23.976f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CBaseRenderer::RefreshWeight(c.refresh, c.fps), c.weight, 1e-4)
        << c.refresh << " " << c.fps;
}

TEST_F(BaseRendererTest, RefreshRateChoice)
{
  CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_ADJUSTREFRESHRATE, 1);
  struct Case
  {
    std::vector<float> rates;
    float fps;
    float chosenRate;
    float weight;
  };
  const Case cases[] = {
      {{60.0f, 50.0f, 23.976f}, 23.976f, 23.976f, 0.0f},
      // 50 Hz first, then the 2:3 cadence finds 60 Hz.
      {{60.0f, 50.0f}, 24.0f, 60.0f, 0.0f},
      {{59.94f, 60.0f}, 25.0f, 60.0f, 0.2f},
      // Nothing near 60: the highest rate.
      {{30.0f, 48.0f, 72.0f}, 25.0f, 72.0f, CBaseRenderer::RefreshWeight(72.0f, 25.0f)},
  };
  for (const Case& c : cases)
  {
    Modes(c.rates);
    CTestRenderer renderer;
    renderer.SetSource(1920, 1080);
    testsupport::CLogCapture log;
    renderer.ChooseBestResolution(c.fps);
    const CDisplayResolution info = CDisplaySettings::Get().GetResolutionInfo(
        renderer.ResolutionIndex());
    EXPECT_FLOAT_EQ(info.refreshRate, c.chosenRate) << c.fps;
    EXPECT_TRUE(log.Has("Display resolution ADJUST : " + info.mode)) << c.fps;
    float weight = 0.0f;
    renderer.SetResolutionIndex(ResDesktop);
    renderer.FindResolutionFromFpsMatch(c.fps, weight);
    EXPECT_NEAR(weight, c.weight, 1e-4) << c.fps;
    EXPECT_EQ(log.Has("60 hertz refreshrate not available, choosing highest"),
              c.chosenRate == 72.0f);
  }

  // An override rule wins before the fallback and the fps match; bounds are
  // inclusive.
  Modes({60.0f, 24.0f, 48.0f});
  CAdvancedSettings::GetInstance().videoAdjustRefreshOverrides = {
      {0.0f, 0.0f, 24.0f, 24.0f, true}, {23.5f, 24.5f, 47.0f, 48.0f, false}};
  CTestRenderer renderer;
  renderer.SetSource(1920, 1080);
  renderer.ChooseBestResolution(23.976f);
  EXPECT_FLOAT_EQ(CDisplaySettings::Get().GetResolutionInfo(renderer.ResolutionIndex()).refreshRate,
                  48.0f);
  // Outside every override: the fallback rule.
  renderer.SetResolutionIndex(ResDesktop);
  renderer.ChooseBestResolution(30.0f);
  EXPECT_FLOAT_EQ(CDisplaySettings::Get().GetResolutionInfo(renderer.ResolutionIndex()).refreshRate,
                  24.0f);

  // Adjustment off: the mode stays, a frame rate of 0 changes nothing.
  CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_ADJUSTREFRESHRATE, 0);
  renderer.SetResolutionIndex(ResDesktop);
  renderer.ChooseBestResolution(23.976f);
  EXPECT_EQ(renderer.ResolutionIndex(), ResDesktop);
}

TEST_F(BaseRendererTest, FrameAspectRatio)
{
  struct Case
  {
    unsigned int w, h, dw, dh;
    float ratio;
  };
  const Case cases[] = {
      {720, 576, 1024, 576, 1.7777777f},
      {720, 576, 720, 576, 1.25f},
      {352, 240, 320, 240, 352.0f / 240 * 0.8888889f},
      {1920, 1080, 1920, 800, 2.4f},
  };
  for (const Case& c : cases)
  {
    CTestRenderer renderer;
    renderer.SetSource(c.w, c.h);
    renderer.CalculateFrameAspectRatio(c.dw, c.dh);
    EXPECT_NEAR(renderer.GetAspectRatio(), c.ratio, 1e-5) << c.w << "x" << c.h;
  }
}

TEST_F(BaseRendererTest, DestinationRectangles)
{
  struct Case
  {
    int errorInAspect;
    float zoom, shift;
    CRect dest;
  };
  const Case cases[] = {
      {0, 1.0f, 0.0f, CRect(240, 0, 1680, 1080)},
      {10, 1.0f, 0.0f, CRect(168, 0, 1752, 1080)},
      {0, 0.5f, 0.0f, CRect(600, 270, 1320, 810)},
      // Shifted down by the shift times the free space above.
      {0, 0.5f, 0.5f, CRect(600, 405, 1320, 945)},
  };
  for (const Case& c : cases)
  {
    CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_ERRORINASPECT, c.errorInAspect);
    CTestRenderer renderer;
    renderer.SetSource(1440, 1080);
    renderer.CalcNormalDisplayRect(0, 0, 1920, 1080, 4.0f / 3.0f, c.zoom, c.shift);
    EXPECT_EQ(renderer.Dest(), c.dest) << c.errorInAspect << " " << c.zoom << " " << c.shift;
  }
  CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_ERRORINASPECT, 0);

  // A picture taller than the view, shift 2: down by (picture + view) / 2;
  // the part outside the view is cropped from the source.
  CTestRenderer tall;
  tall.SetSource(1920, 1080);
  tall.ManageRenderArea();
  tall.CalcNormalDisplayRect(0, 0, 1920, 1080, 16.0f / 9.0f, 1.5f, 2.0f);
  EXPECT_EQ(tall.Dest().y1, 1080.0f);
  CTestRenderer zoomed;
  zoomed.SetSource(1920, 1080);
  zoomed.ManageRenderArea();
  // Outside full-screen video and calibration the picture is clipped to the view.
  CGraphicContext::GetInstance().SetCalibrating(false);
  zoomed.CalcNormalDisplayRect(0, 0, 1920, 1080, 16.0f / 9.0f, 2.0f, 0.0f);
  EXPECT_EQ(zoomed.Dest(), CRect(0, 0, 1920, 1080));
  EXPECT_EQ(zoomed.Source(), CRect(480, 270, 1440, 810));
  CGraphicContext::GetInstance().SetCalibrating(true);

  // An empty view: an empty destination.
  CTestRenderer empty;
  empty.CalcNormalDisplayRect(0, 0, 0, 1080, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(empty.Dest(), CRect(0, 0, 0, 0));
}

TEST_F(BaseRendererTest, RotationAndStereoHalves)
{
  CTestRenderer renderer;
  renderer.SetSource(1920, 1080);
  renderer.CalculateFrameAspectRatio(1920, 1080);
  renderer.SetOrientation(90);
  renderer.ManageRenderArea();
  const CPoint* corners = renderer.GetRotatedDestCoords();
  // 1080 / (16/9) = 607.5: 607 wide, centred in the 1920 x 1080 view.
  EXPECT_EQ(corners[0].x, 960.0f + 303);
  EXPECT_EQ(corners[0].y, 0.0f);
  EXPECT_EQ(corners[3].x, 960.0f - 303);
  EXPECT_EQ(corners[3].y, 0.0f);

  renderer.SetOrientation(180);
  renderer.ManageRenderArea();
  EXPECT_EQ(corners[0].x, 1920.0f);
  EXPECT_EQ(corners[0].y, 1080.0f);

  struct Case
  {
    unsigned int flags;
    RenderStereoView view;
    CRect source;
  };
  const Case cases[] = {
      {RenderFlagStereoModeSbs, RenderStereoViewLeft, CRect(0, 0, 960, 1080)},
      {RenderFlagStereoModeSbs, RenderStereoViewRight, CRect(960, 0, 1920, 1080)},
      {RenderFlagStereoModeSbs | RenderFlagStereoCadenceRightLeft, RenderStereoViewLeft,
       CRect(960, 0, 1920, 1080)},
      {RenderFlagStereoModeTab, RenderStereoViewLeft, CRect(0, 0, 1920, 540)},
      {RenderFlagStereoModeTab, RenderStereoViewRight, CRect(0, 540, 1920, 1080)},
      {RenderFlagStereoModeTab, RenderStereoViewOff, CRect(0, 0, 1920, 1080)},
  };
  for (const Case& c : cases)
  {
    CTestRenderer stereo;
    stereo.SetSource(1920, 1080, c.flags);
    stereo.CalculateFrameAspectRatio(1920, 1080);
    CGraphicContext::GetInstance().SetStereoView(c.view);
    stereo.ManageRenderArea();
    CGraphicContext::GetInstance().SetStereoView(RenderStereoViewOff);
    EXPECT_EQ(stereo.Source(), c.source) << c.flags << " " << c.view;
  }
}

TEST_F(BaseRendererTest, ViewModes)
{
  struct Case
  {
    int mode;
    float zoom, pixelRatio;
    bool nonLinear;
  };
  // A 4:3 picture on a 16:9 mode with square pixels.
  const float s = (16.0f / 9.0f) / (4.0f / 3.0f);
  const Case cases[] = {
      {ViewModeNormal, 1.0f, 1.0f, false},
      {ViewModeZoom, (1920.0f / (4.0f / 3.0f)) / 1080.0f, 1.0f, false},
      {ViewModeStretch4x3, 1.0f, 1.0f, false},
      {ViewModeWideZoom, std::pow(s, 1.0f / 3.0f), std::pow(s, 2.0f / 3.0f), true},
      {ViewModeStretch16x9, 1.0f, s, false},
      {ViewModeOriginal, 1080.0f / 1080.0f, 1.0f, false},
      {ViewModeStretch16x9Nonlin, 1.0f, 1.0f, false},
      {8, 1.0f, 1.0f, false},
      {-1, 1.0f, 1.0f, false},
  };
  CDisplaySettings::Get().SetResolutionInfo(ResDesktop, Mode(1920, 1080, 60.0f, "desktop"));
  for (const Case& c : cases)
  {
    CTestRenderer renderer;
    renderer.SetSource(1440, 1080);
    renderer.CalculateFrameAspectRatio(1440, 1080);
    renderer.SetViewMode(c.mode);
    const CDisplaySettings& display = CDisplaySettings::Get();
    EXPECT_NEAR(display.GetZoomAmount(), c.zoom, 1e-4) << c.mode;
    EXPECT_NEAR(display.GetPixelRatio(), c.pixelRatio, 1e-4) << c.mode;
    EXPECT_EQ(display.IsNonLinearStretched(), c.nonLinear) << c.mode;
    const CVideoSettings video = CMediaSettings::Get().GetCurrentVideoSettings();
    EXPECT_EQ(video.viewMode, c.mode < 0 || c.mode > 7 ? 0 : c.mode);
    EXPECT_FLOAT_EQ(video.zoomAmount, display.GetZoomAmount());
  }
}

// The modes as the window system lists them from a real X server.
class BaseRendererXvfbTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    ASSERT_TRUE(s_video.Start());
    testsupport::CXvfbVideo::AddMode("1920x1080_50",
                                     {"148.5", "1920", "2448", "2492", "2640", "1080", "1084",
                                      "1089", "1125", "+hsync", "+vsync"});
    testsupport::CXvfbVideo::AddMode("1920x1080_24",
                                     {"74.25", "1920", "2558", "2602", "2750", "1080", "1084",
                                      "1089", "1125", "+hsync", "+vsync"});
  }
  static void TearDownTestSuite() { s_video.Stop(); }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
    CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_ADJUSTREFRESHRATE, 1);
  }

  void TearDown() override
  {
    m_system.reset();
    CDisplaySettings::Get().Clear();
    LoadedSettingsTest::TearDown();
  }

  static testsupport::CXvfbVideo s_video;
  std::unique_ptr<CWinSystemWin32> m_system;
};

testsupport::CXvfbVideo BaseRendererXvfbTest::s_video;

TEST_F(BaseRendererXvfbTest, RefreshRateFromTheServersModes)
{
  struct Case
  {
    float fps;
    int rate;
  };
  // 25 and 50 fps: the 50 Hz mode; 23.976: the 24 Hz one.
  for (const Case c : {Case{25.0f, 50}, Case{23.976f, 24}, Case{50.0f, 50}})
  {
    CTestRenderer renderer;
    renderer.SetSource(1920, 1080);
    renderer.ChooseBestResolution(c.fps);
    const CDisplayResolution info = CDisplaySettings::Get().GetResolutionInfo(
        renderer.ResolutionIndex());
    EXPECT_EQ(std::lround(info.refreshRate), c.rate) << c.fps << " " << info.mode;
    EXPECT_EQ(info.screenWidth, 1920);
  }
}
