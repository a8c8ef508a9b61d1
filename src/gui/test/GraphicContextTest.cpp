/*
 * Drives the CGraphicContext singleton against a fake render system and a fake window system, then
 * compares the recorded device calls, window calls and notifications with what each switch,
 * transform or clip should cause. The fixture rebuilds the settings and the display-mode table for
 * each test, plugs the fakes in through scoped services and brings the context back to the desktop
 * mode. Because the context outlives a single test, whatever the fixture does not reset has to be
 * undone by the test that changed it. Two tests also pump the application messenger, which carries
 * mode switches from other threads and the delayed resume of a paused video.
 */
#include "gui/GraphicContext.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "gui/GraphicContextServices.h"
#include "gui/GuiWiring.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/GraphicContextLink.h"
#include "platform/win32/WinSystemWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "rendering/RenderSystemBase.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace MIVO::MESSAGING;

namespace
{

constexpr float kTolerance = 1e-4f;

// Records what the context asks of the device.
class FakeRenderSystem : public CRenderSystemBase
{
public:
  bool InitRenderSystem() override { return true; }
  bool DestroyRenderSystem() override { return true; }
  bool ResetRenderSystem(int, int, bool, float) override { return true; }
  bool BeginRender() override { return true; }
  bool EndRender() override { return true; }
  bool PresentRender(const CDirtyRegionList&) override
  {
    ++presents;
    return true;
  }
  bool ClearBuffers(std::uint32_t) override { return true; }
  bool Reserved9(const void*) override { return false; }
  void SetVSync(bool) override {}
  void SetViewPort(const CRect& viewPort) override { viewPorts.push_back(viewPort); }
  // Reports the viewport set last, or an empty rectangle before the first one, so the fake answers
  // consistently with what it was told.
  void GetViewPort(CRect& viewPort) override
  {
    viewPort = viewPorts.empty() ? CRect() : viewPorts.back();
  }
  void SetScissors(const CRect& rect) override { scissors.push_back(rect); }
  void ResetScissors() override {}
  void CaptureStateBlock() override { ++captures; }
  void ApplyStateBlock() override { ++applies; }
  void SetCameraPosition(const CPoint& camera, int screenWidth, int screenHeight,
                         float stereoFactor) override
  {
    cameras.push_back({camera, screenWidth, screenHeight, stereoFactor});
  }
  void Reserved21(const void*) override {}
  void Reserved22() override {}
  bool Reserved24() override { return true; }
  // A projection that shows it ran: everything moves by (1000, 2000).
  void Project(float& x, float& y, float&) override
  {
    x += 1000.0f;
    y += 2000.0f;
  }

  struct Camera
  {
    CPoint point;
    int width;
    int height;
    float factor;
  };
  // These lists keep the full call history, so back() is the state the device was left in and an
  // unchanged size means that no call was made.
  std::vector<CRect> viewPorts;
  std::vector<CRect> scissors;
  std::vector<Camera> cameras;
  int presents = 0;
  int captures = 0;
  int applies = 0;
};

// A window system whose window calls are only recorded.
class FakeWinSystem : public CWinSystemWin32
{
public:
  // Turns the call into text such as "full 1920x1080". A blanking request adds " blank", so a
  // comparison with the plain text also checks that blanking was not asked for.
  bool SetFullScreen(bool fullScreen, const CDisplayResolution& res, bool blank) override
  {
    calls.push_back((fullScreen ? "full " : "windowed ") + std::to_string(res.width) + "x" +
                    std::to_string(res.height) + (blank ? " blank" : ""));
    return true;
  }
  // The position is part of the text: a resize that passes -1 for left and top reads "resize
  // 1280x720 -1,-1".
  bool ResizeWindow(int width, int height, int left, int top) override
  {
    calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height) + " " +
                    std::to_string(left) + "," + std::to_string(top));
    return true;
  }
  int GetNumScreens() override { return 1; }
  int GetCurrentScreen() override { return 0; }

  std::vector<std::string> calls;
};

// Collects what the service callbacks report. It is replaced as a whole in SetUp, which also
// returns the renderer's resolution to ResInvalid.
struct Observed
{
  std::vector<int> notifications;
  std::vector<std::pair<int, int>> mouse;
  int refreshChanges = 0;
  int latencyUpdates = 0;
  ResolutionIndex rendererResolution = ResInvalid;
};
Observed g_observed;
// Atomic because the messenger's thread check can read it from a worker thread while the main
// thread owns the test.
std::atomic<std::thread::id> g_applicationThread;

// Builds a full-size record for the mode table. The overscan covers the whole mode and the
// subtitle line sits at 96.5 % of the height, cut to an integer: 1080 gives 1042 and 720 gives
// 694.
CDisplayResolution Mode(int width, int height, float rate, unsigned int flags = 0)
{
  CDisplayResolution record(0.0f, width, height,
                            std::to_string(width) + "x" + std::to_string(height));
  record.refreshRate = rate;
  record.flags = flags;
  record.overscan = {0, 0, width, height};
  record.subtitles = static_cast<int>(height * 0.965);
  return record;
}

// Serves the display-mode message on the test's main thread, as the
// application does.
class DisplayModeTarget : public IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(AppMsgMaskApplication); }
  // Completes a switch requested on another thread. It runs inside ProcessMessages on the test's
  // thread, which the messenger takes for the application thread. param1 is the mode index, and
  // param2 is 1 for a forced switch.
  void OnApplicationMessage(AppMessage* message) override
  {
    if (message->dwMessage != AppMsgSetDisplayMode)
      return;
    received.emplace_back(message->param1, message->param2);
    CGraphicContext::GetInstance().SetVideoResolution(message->param1, message->param2 == 1);
  }
  std::vector<std::pair<int, int>> received;
};

class GraphicContextTest : public settingstest::SpecialRootsTest
{
protected:
  // The wiring is done once for the whole suite, after the base class has set itself up; the
  // per-test services are layered on top of it in SetUp.
  static void SetUpTestSuite()
  {
    SpecialRootsTest::SetUpTestSuite();
    WireGui();
  }

  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    g_observed = Observed();
    g_applicationThread = std::this_thread::get_id();

    // Makes the thread running the test the application thread, so direct calls from a test switch
    // at once while those from a worker have to go through a message.
    m_messenger.Update([](MessengerServices& messenger) {
      messenger.isApplicationThread = [] {
        return std::this_thread::get_id() == g_applicationThread;
      };
    });

    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    // The components must be registered before Initialize, and the link to the settings directory
    // made above must exist by then too.
    SettingsComponents components;
    CDisplaySettings::AddToComponents(components);
    CGraphicContext::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();

    CDisplaySettings& display = CDisplaySettings::Get();
    // Clearing first makes the numbering repeatable: the added records follow the window (15) and
    // the desktop (16), so the order of the calls below fixes the indices 17 to 20 that the tests
    // use as literals.
    display.Clear();
    display.SetResolutionInfo(ResWindow, Mode(1280, 720, 0.0f));
    display.SetResolutionInfo(ResDesktop, Mode(1920, 1080, 60.0f));
    display.AddResolutionInfo(Mode(1280, 720, 59.94f)); // 17
    display.AddResolutionInfo(Mode(1920, 1080, 24.0f, PresentFlagMode3DSbs)); // 18
    display.AddResolutionInfo(Mode(1920, 1080, 24.0f, PresentFlagMode3DTb)); // 19
    // A refresh rate of zero stands for a mode whose rate is not known; the rate test expects the
    // context to report 60 for it.
    display.AddResolutionInfo(Mode(1920, 1080, 0.0f)); // 20

    GraphicContextServices services;
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_render; };
    services.getWinSystem = [this]() -> CWinSystemWin32* { return &m_window; };
    services.refreshRateChanged = [] { ++g_observed.refreshChanges; };
    services.updateDisplayLatency = [] { ++g_observed.latencyUpdates; };
    // The scale is checked on every call, so any test that switches modes also verifies that the
    // mouse area is never scaled.
    services.setMouseResolution = [](int x, int y, float sx, float sy) {
      EXPECT_EQ(sx, 1.0f);
      EXPECT_EQ(sy, 1.0f);
      g_observed.mouse.emplace_back(x, y);
    };
    services.notifyAllWindows = [](int param1) { g_observed.notifications.push_back(param1); };
    services.videoRendererResolution = [] { return g_observed.rendererResolution; };
    m_services.emplace(std::move(services));

    // A known state: desktop, no stereo, no video.
    CGraphicContext& context = Context();
    // The order matters. A stereo mode set for the next frame is only taken over by Flip, so Flip
    // has to come before the forced switch, which then computes its sizes without a stereo split.
    context.SetCalibrating(false);
    context.SetNextStereoMode(RenderStereoModeOff);
    context.Flip({});
    context.SetVideoResolutionInternal(ResDesktop, true);
    context.SetFullScreenVideo(false);
    context.SetScalingResolution(CDisplayResolution(0.0f, 1920, 1080), false);
    // Drops the calls made while reaching this state, so each test sees only its own.
    Forget();
  }

  // Settings are shut down before their components are taken away, and the base class goes last
  // because its SetUp ran first.
  void TearDown() override
  {
    CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    CDisplaySettings::Get().Clear();
    SpecialRootsTest::TearDown();
  }

  static CGraphicContext& Context() { return CGraphicContext::GetInstance(); }

  // Clears the records between steps of a test. The refresh-change, latency, capture and apply
  // counters are left alone, so a test that needs one of them compares it with a value saved
  // earlier.
  void Forget()
  {
    m_render.viewPorts.clear();
    m_render.scissors.clear();
    m_render.cameras.clear();
    m_render.presents = 0;
    m_window.calls.clear();
    g_observed.notifications.clear();
    g_observed.mouse.clear();
  }

  FakeRenderSystem m_render;
  FakeWinSystem m_window;
  // Declared after the two fakes that its callbacks point to. Members are destroyed in reverse
  // order, so the services go before the fakes do.
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_services;
  testsupport::CScopedServices<MessengerServices> m_messenger;
};

TEST_F(GraphicContextTest, ResolutionSwitches)
{
  CGraphicContext& context = Context();
  // The cases form a sequence, each starting from the mode the previous one left. The second row
  // depends on this: a forced switch from window to window resizes, whereas the first row comes
  // from the desktop and calls SetFullScreen.
  struct Case
  {
    ResolutionIndex request;
    ResolutionIndex result;
    const char* windowCall;
    int width;
    int height;
  } cases[] = {
      {ResWindow, ResWindow, "windowed 1280x720", 1280, 720},
      {ResWindow, ResWindow, "resize 1280x720 -1,-1", 1280, 720}, // forced, from the window
      {17, 17, "full 1280x720", 1280, 720},
      {ResAutomatic, ResDesktop, "full 1920x1080", 1920, 1080},
      {3, ResDesktop, "full 1920x1080", 1920, 1080},
      {ResInvalid, ResDesktop, "full 1920x1080", 1920, 1080},
      {21, ResDesktop, "full 1920x1080", 1920, 1080}, // one past the table
      {20, 20, "full 1920x1080", 1920, 1080},
  };
  // Every request here is forced, so a window call is expected even where the resulting mode
  // equals the current one, as in the four rows in a row that end at the desktop.
  for (const auto& c : cases)
  {
    Forget();
    context.SetVideoResolution(c.request, true);
    EXPECT_EQ(context.GetVideoResolution(), c.result) << c.request;
    EXPECT_EQ(context.GetWidth(), c.width) << c.request;
    EXPECT_EQ(context.GetHeight(), c.height) << c.request;
    EXPECT_EQ(context.IsFullScreenRoot(), c.result >= ResDesktop) << c.request;
    EXPECT_EQ(CAdvancedSettings::GetInstance().startFullScreen, c.result >= ResDesktop);
    EXPECT_EQ(m_window.calls, std::vector<std::string>{c.windowCall}) << c.request;
    EXPECT_EQ(g_observed.notifications, std::vector<int>{GuiMsgInvalidate});
    EXPECT_EQ(g_observed.mouse, (std::vector<std::pair<int, int>>{{c.width, c.height}}));
    EXPECT_EQ(context.GetScissors(), CRect(0, 0, c.width, c.height));
    // The whole screen is the viewport and the scissors of the new mode.
    ASSERT_FALSE(m_render.viewPorts.empty());
    EXPECT_EQ(m_render.viewPorts.back(), CRect(0, 0, c.width, c.height));
    EXPECT_EQ(context.GetViewPort(), CRect(0, 0, c.width, c.height));
  }

  // The same mode again, not forced and with the same full-screen state:
  // nothing at all happens.
  Forget();
  // Saved because Forget does not reset this counter.
  const int refreshChanges = g_observed.refreshChanges;
  context.SetVideoResolution(20, false);
  EXPECT_TRUE(m_window.calls.empty());
  EXPECT_TRUE(g_observed.notifications.empty());
  EXPECT_TRUE(m_render.viewPorts.empty());
  EXPECT_EQ(g_observed.refreshChanges, refreshChanges);
  // ...but a full-screen state changed behind its back is put right.
  CAdvancedSettings::GetInstance().startFullScreen = false;
  context.SetVideoResolution(20, false);
  EXPECT_EQ(m_window.calls, std::vector<std::string>{"full 1920x1080"});
  EXPECT_TRUE(CAdvancedSettings::GetInstance().startFullScreen);

  // The 99 shows that the list is replaced, not appended to. The result holds the window, the
  // desktop and the four added modes; the fixed indices below 15 are left out.
  std::vector<ResolutionIndex> allowed{99};
  context.GetAllowedResolutions(allowed);
  EXPECT_EQ(allowed, (std::vector<ResolutionIndex>{15, 16, 17, 18, 19, 20}));
}

TEST_F(GraphicContextTest, OtherThreadsSwitchThroughTheApplicationThread)
{
  // Static because the messenger keeps a pointer to the receiver beyond this test; the flag
  // prevents a second registration when the test is repeated in one process.
  static DisplayModeTarget target;
  static bool registered = false;
  if (!registered)
    CAppMessenger::Get().RegisterReceiver(&target);
  registered = true;
  target.received.clear();

  std::atomic<bool> done{false};
  std::thread worker([&] {
    Context().SetVideoResolution(17, true);
    done = true;
  });
  // The messages have to be pumped here before the join, since the switch happens only when this
  // thread handles the message. The number of rounds is bounded, each sleeping at least one
  // millisecond.
  for (int i = 0; i < 10000 && !done; ++i)
  {
    CAppMessenger::Get().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  // One message arrived, carrying index 17 and 1 for the forced flag.
  EXPECT_EQ(target.received, (std::vector<std::pair<int, int>>{{17, 1}}));
  EXPECT_EQ(Context().GetVideoResolution(), 17);
}

TEST_F(GraphicContextTest, StereoLayoutFollowsTheModeFlags)
{
  CGraphicContext& context = Context();
  CSettings& settings = CSettings::Get();

  // Mode 18 carries the side-by-side flag, so the switch itself selects the vertical split, stores
  // it in the settings as 2 and halves the reported width from 1920 to 960.
  context.SetVideoResolution(18, false);
  EXPECT_EQ(context.GetStereoMode(), RenderStereoModeSplitVertical);
  EXPECT_EQ(context.GetNextStereoMode(), RenderStereoModeSplitVertical);
  EXPECT_EQ(settings.GetInt("videoscreen.stereoscopicmode"), 2);
  EXPECT_EQ(context.GetWidth(), 960);
  EXPECT_EQ(context.GetHeight(), 1080);

  // Mode 20 has no stereo flag. Leaving a flagged mode for it turns the split off again, in the
  // settings as well, and the full width returns.
  context.SetVideoResolution(20, false);
  EXPECT_EQ(context.GetStereoMode(), RenderStereoModeOff);
  EXPECT_EQ(settings.GetInt("videoscreen.stereoscopicmode"), 0);
  EXPECT_EQ(context.GetWidth(), 1920);

  // The top-and-bottom flag halves the height instead: 1080 becomes 540.
  context.SetVideoResolution(19, false);
  EXPECT_EQ(context.GetStereoMode(), RenderStereoModeSplitHorizontal);
  EXPECT_EQ(context.GetHeight(), 540);
  context.SetVideoResolution(ResDesktop, false);
  EXPECT_EQ(context.GetStereoMode(), RenderStereoModeOff);

  // A mode chosen for the next frame takes over at the present, with a reset
  // notice for the windows.
  Forget();
  context.SetNextStereoMode(RenderStereoModeSplitHorizontal);
  EXPECT_EQ(context.GetStereoMode(), RenderStereoModeOff);
  context.Flip({});
  EXPECT_EQ(m_render.presents, 1);
  EXPECT_EQ(context.GetStereoMode(), RenderStereoModeSplitHorizontal);
  EXPECT_EQ(context.GetHeight(), 540);
  EXPECT_EQ(g_observed.notifications, (std::vector<int>{GuiMsgInvalidate, GuiMsgRendererReset}));
  Forget();
  // Nothing is pending any more, so this call presents once and sends no notice.
  context.Flip({});
  EXPECT_EQ(m_render.presents, 1);
  EXPECT_TRUE(g_observed.notifications.empty());

  // Leaving a side-by-side record while the mode is top-and-bottom keeps it.
  CDisplaySettings& display = CDisplaySettings::Get();
  // Only the record is changed here; the horizontal split chosen above stays in force. The
  // side-by-side flag of the mode being left does not match it, so the switch to the unflagged
  // mode 17 must not turn it off.
  CDisplayResolution desktop = display.GetResolutionInfo(ResDesktop);
  desktop.flags = PresentFlagMode3DSbs;
  display.SetResolutionInfo(ResDesktop, desktop);
  context.SetVideoResolution(17, false);
  EXPECT_EQ(context.GetStereoMode(), RenderStereoModeSplitHorizontal);
}

TEST_F(GraphicContextTest, StereoAdjustedRecordsWriteBack)
{
  CGraphicContext& context = Context();
  context.SetVideoResolution(18, false); // split vertical
  CDisplaySettings& display = CDisplaySettings::Get();
  // The record is written directly into the table, without a stereo flag. Whether GetResInfo
  // adjusts it depends on the split now in force, not on the record being the current mode.
  CDisplayResolution plain = Mode(1920, 1080, 60.0f);
  plain.overscan = {10, 20, 1900, 1060};
  display.SetResolutionInfo(20, plain);

  // Only horizontal values are halved: the width goes from 1920 to 960, the overscan's left edge
  // from 10 to 5 and its right edge from 1900 to 950. Top and bottom stay, the pixel ratio
  // doubles, and the flag for the split is added.
  const CDisplayResolution half = context.GetResInfo(20);
  EXPECT_EQ(half.width, 960);
  EXPECT_EQ(half.height, 1080);
  EXPECT_FLOAT_EQ(half.pixelRatio, 2.0f);
  EXPECT_EQ(half.flags, unsigned(PresentFlagMode3DSbs));
  EXPECT_EQ(half.overscan, (DisplayOverscan{5, 20, 950, 1060}));
  // SetResInfo must undo exactly what GetResInfo did: 5 and 950 become 10 and 1900, the ratio
  // returns to 1 and the added flag is removed. Otherwise each calibration would shrink the stored
  // record further.
  context.SetResInfo(20, half);
  const CDisplayResolution back = display.GetResolutionInfo(20);
  EXPECT_EQ(back.overscan, plain.overscan) << "a calibration round trip loses nothing";
  EXPECT_FLOAT_EQ(back.pixelRatio, 1.0f);
  EXPECT_EQ(back.flags, 0u);

  // Top and bottom with a gap: the halves leave out the blanking.
  context.SetVideoResolution(19, false);
  CDisplayResolution packed = Mode(1920, 2205, 24.0f, PresentFlagMode3DTb);
  packed.blanking = 45;
  packed.subtitles = 2145;
  display.SetResolutionInfo(19, packed);
  // Each eye gets (2205 - 45) / 2 = 1080 lines, and the subtitle line becomes (2145 - 45) / 2 =
  // 1050.
  const CDisplayResolution eye = context.GetResInfo(19);
  EXPECT_EQ(eye.height, 1080);
  EXPECT_EQ(eye.overscan.bottom, 1080);
  EXPECT_EQ(eye.subtitles, 1050);
  EXPECT_FLOAT_EQ(eye.pixelRatio, 1.0f);
  // The way back doubles and then adds the gap again: 1080 * 2 + 45 = 2205 and 1050 * 2 + 45 =
  // 2145.
  context.SetResInfo(19, eye);
  EXPECT_EQ(display.GetResolutionInfo(19).overscan.bottom, 2205);
  EXPECT_EQ(display.GetResolutionInfo(19).subtitles, 2145);

  // The right eye is drawn into the second half.
  context.SetVideoResolution(18, true);
  // The second half of the 1920-wide mode starts at 960, so x moves from 10 to 970 and y is
  // unchanged. Viewport and scissors move along with it, which keeps the right eye from drawing
  // over the left.
  context.SetStereoView(RenderStereoViewRight);
  const CPoint moved = context.StereoCorrection(CPoint(10, 20));
  EXPECT_FLOAT_EQ(moved.x, 970.0f);
  EXPECT_FLOAT_EQ(moved.y, 20.0f);
  EXPECT_EQ(m_render.GetStereoMode(), RenderStereoModeSplitVertical);
  EXPECT_EQ(m_render.GetStereoView(), RenderStereoViewRight);
  EXPECT_EQ(m_render.viewPorts.back(), CRect(960, 0, 1920, 1080));
  EXPECT_EQ(m_render.scissors.back(), CRect(960, 0, 1920, 1080));
  context.SetStereoView(RenderStereoViewLeft);
  EXPECT_EQ(context.StereoCorrection(CPoint(10, 20)), CPoint(10, 20));
  // SetUp does not reset the view, so it is put back here for the tests that follow.
  context.SetStereoView(RenderStereoViewOff);
}

TEST_F(GraphicContextTest, GuiScalingFollowsOverscanAndSkinZoom)
{
  CGraphicContext& context = Context();
  const CDisplayResolution skin(0.0f, 1280, 720);
  // The zoom resizes the target around the centre of the screen. At 10 the width is 1920 * 1.1 =
  // 2112 and the left edge (1920 - 2112) / 2 = -96; at -20 the width is 1536 and the edge moves in
  // to 192.
  struct Case
  {
    int zoom;
    float x;
    float y;
    float width;
    float height;
  } cases[] = {
      {0, 0, 0, 1920, 1080},
      {10, -96, -54, 2112, 1188},
      {-20, 192, 108, 1536, 864},
  };
  for (const auto& c : cases)
  {
    ASSERT_TRUE(CSettings::Get().SetInt("lookandfeel.skinzoom", c.zoom));
    float scaleX = 0;
    float scaleY = 0;
    TransformMatrix matrix;
    context.GetGUIScaling(skin, scaleX, scaleY, &matrix);
    // The reported scale is skin size over target size, 1280 / 1920 for no zoom, which is the
    // inverse of the factor by which the matrix enlarges the skin.
    EXPECT_NEAR(scaleX, 1280.0f / c.width, kTolerance) << c.zoom;
    EXPECT_NEAR(scaleY, 720.0f / c.height, kTolerance) << c.zoom;
    float x = 0, y = 0, z = 0;
    // The skin's two opposite corners are enough to check both offset and scale: (0, 0) must land
    // on the target's top left and (1280, 720) on its bottom right.
    matrix.TransformPosition(x, y, z);
    EXPECT_NEAR(x, c.x, 1e-2f) << c.zoom;
    EXPECT_NEAR(y, c.y, 1e-2f) << c.zoom;
    x = 1280;
    y = 720;
    matrix.TransformPosition(x, y, z);
    EXPECT_NEAR(x, c.x + c.width, 1e-2f) << c.zoom;
    EXPECT_NEAR(y, c.y + c.height, 1e-2f) << c.zoom;
  }
  // Back to no zoom, so that only the overscan affects the figures below.
  ASSERT_TRUE(CSettings::Get().SetInt("lookandfeel.skinzoom", 0));

  // An overscan moves and shrinks the target.
  CDisplaySettings& display = CDisplaySettings::Get();
  CDisplayResolution desktop = display.GetResolutionInfo(ResDesktop);
  // Leaves a target of 1880 x 1060 at (20, 10). The skin's left edge therefore lands on x = 20 and
  // its bottom on y = 1070, and the pixel ratio is the vertical scale over the horizontal one,
  // about 0.998.
  desktop.overscan = {20, 10, 1900, 1070};
  display.SetResolutionInfo(ResDesktop, desktop);
  context.SetScalingResolution(skin, true);
  EXPECT_NEAR(context.GetGUIScaleX(), 1280.0f / 1880.0f, kTolerance);
  EXPECT_NEAR(context.GetGUIScaleY(), 720.0f / 1060.0f, kTolerance);
  EXPECT_NEAR(context.ScaleFinalXCoord(0, 0), 20.0f, 1e-3f);
  EXPECT_NEAR(context.ScaleFinalYCoord(1280, 720), 1070.0f, 1e-3f);
  EXPECT_NEAR(context.GetScalingPixelRatio(), (720.0f / 1060.0f) / (1280.0f / 1880.0f), kTolerance);

  // Without scaling the skin is drawn 1:1.
  context.SetScalingResolution(skin, false);
  // The overscan is still set at this point, but with scaling off it is ignored and the matrix
  // stays the identity.
  EXPECT_TRUE(context.GetGUIMatrix().identity);
  EXPECT_EQ(context.GetGUIScaleX(), 1.0f);
}

TEST_F(GraphicContextTest, OriginsTransformsAndClipRegions)
{
  CGraphicContext& context = Context();
  context.SetScalingResolution(CDisplayResolution(0.0f, 1920, 1080), false);

  context.SetOrigin(10, 20);
  // Origins add up: 10 + 5 = 15 across and 20 + 5 = 25 down.
  context.SetOrigin(5, 5);
  EXPECT_FLOAT_EQ(context.ScaleFinalXCoord(0, 0), 15.0f);
  EXPECT_FLOAT_EQ(context.ScaleFinalYCoord(0, 0), 25.0f);

  // Clip regions are kept with the origin added, nested ones within the outer.
  EXPECT_TRUE(context.SetClipRegion(0, 0, 100, 50));
  EXPECT_EQ(context.GetClipRegion(), CRect(0, 0, 100, 50));
  // The request spans 80 to 180 by 40 to 140 and is cut by the outer region to 80 to 100 by 40 to
  // 50. GetClipRegion takes the origin off again, so the values read relative to it.
  EXPECT_TRUE(context.SetClipRegion(80, 40, 100, 100));
  EXPECT_EQ(context.GetClipRegion(), CRect(80, 40, 100, 50));
  // A refused region is not put on the stack, so it must not be paired with a RestoreClipRegion.
  EXPECT_FALSE(context.SetClipRegion(200, 0, 10, 10)) << "outside: nothing to draw";
  EXPECT_EQ(context.GetClipRegion(), CRect(80, 40, 100, 50));

  // A quad half inside: the texture coordinates shrink with it.
  CRect vertex(70, 30, 90, 60);
  CRect texture(0, 0, 1, 1);
  CRect diffuse(0, 0, 2, 3);
  // Ten of the quad's 20 units are cut on the left, so the texture starts at 0.5. Of its 30 units
  // in height, ten go at the top and ten at the bottom, leaving 1/3 to 2/3. The diffuse
  // coordinates are cut by the same shares of their own range: 2 * 0.5 = 1 and 3 * 2/3 = 2.
  context.ClipRect(vertex, texture, &diffuse);
  EXPECT_EQ(vertex, CRect(80, 40, 90, 50));
  EXPECT_NEAR(texture.x1, 0.5f, kTolerance);
  EXPECT_NEAR(texture.y1, 1.0f / 3.0f, kTolerance);
  EXPECT_NEAR(texture.x2, 1.0f, kTolerance);
  EXPECT_NEAR(texture.y2, 2.0f / 3.0f, kTolerance);
  EXPECT_NEAR(diffuse.x1, 1.0f, kTolerance);
  EXPECT_NEAR(diffuse.y2, 2.0f, kTolerance);
  // A quad without extent keeps its texture where it was.
  CRect line(70, 45, 70, 45);
  CRect lineTexture(0, 0, 1, 1);
  context.ClipRect(line, lineTexture);
  EXPECT_EQ(lineTexture, CRect(0, 0, 1, 1));

  context.RestoreClipRegion();
  context.RestoreClipRegion();
  context.RestoreClipRegion(); // one too many: nothing
  // With the stack empty the answer is the whole screen, without the origin of (15, 25) taken off.
  EXPECT_EQ(context.GetClipRegion(), CRect(0, 0, 1920, 1080));
  CRect untouched(-5, -5, 5, 5);
  CRect untouchedTexture(0, 0, 1, 1);
  // Without a clip region, ClipRect leaves even a quad that reaches past the screen edge as it is.
  context.ClipRect(untouched, untouchedTexture);
  EXPECT_EQ(untouched, CRect(-5, -5, 5, 5));

  // Group transforms stack on the origins and come off in order.
  TransformMatrix fade;
  fade.SetFader(0.5f);
  // The fader is combined with the origins beneath it: alpha becomes 0.5 while x = 0 still lands
  // on 15.
  const TransformMatrix combined = context.AddTransform(fade);
  EXPECT_FLOAT_EQ(combined.alpha, 0.5f);
  EXPECT_FLOAT_EQ(context.ScaleFinalXCoord(0, 0), 15.0f);
  // SetTransform does not combine with what is beneath it: x = 3 gives 6, with no trace of the
  // origin's 15. It still adds an entry that has to be removed.
  context.SetTransform(TransformMatrix::CreateScaler(2, 2));
  EXPECT_FLOAT_EQ(context.ScaleFinalXCoord(3, 0), 6.0f);
  context.AddGUITransform();
  EXPECT_TRUE(context.GetGUIMatrix().identity);
  // Three removals for the three entries put on above by AddTransform, SetTransform and
  // AddGUITransform.
  context.RemoveTransform();
  context.RemoveTransform();
  context.RemoveTransform();
  EXPECT_FLOAT_EQ(context.GetGUIMatrix().alpha, 1.0f);
  context.RestoreOrigin();
  // The inner origin of (5, 5) is gone and the outer one of (10, 20) applies alone.
  EXPECT_FLOAT_EQ(context.ScaleFinalXCoord(0, 0), 10.0f);
  context.RestoreOrigin();
  context.RestoreOrigin(); // the base origin
  context.RestoreOrigin(); // nothing left: no effect
  EXPECT_TRUE(context.GetGUIMatrix().identity);
}

TEST_F(GraphicContextTest, ViewPortsClipToTheScreen)
{
  CGraphicContext& context = Context();
  context.SetStereoView(RenderStereoViewOff);
  context.SetScalingResolution(CDisplayResolution(0.0f, 1920, 1080), false);
  m_render.viewPorts.clear();

  // The edges are rounded to whole pixels and cut to the screen. In the last row 100.6 becomes
  // 101, 50.5 becomes 51 and the negative corner becomes 0; in the row before it 10 and 10.2 round
  // to the same pixel, so nothing is left.
  struct Case
  {
    CRect request; // x, y, x + width, y + height
    bool accepted;
    CRect viewPort;
  } cases[] = {
      {{-300, 10, -100, 200}, false, {}}, // left of the screen
      {{1900, 10, 2100, 200}, true, {1900, 10, 1920, 200}}, // over the right edge
      {{10, 1080, 100, 1200}, false, {}}, // below
      {{10, 10, 10.2f, 200}, false, {}}, // no whole pixel wide
      {{-10.4f, -10, 100.6f, 50.5f}, true, {0, 0, 101, 51}},
  };
  for (const auto& c : cases)
  {
    const size_t before = m_render.viewPorts.size();
    EXPECT_EQ(
        context.SetViewPort(c.request.x1, c.request.y1, c.request.Width(), c.request.Height()),
        c.accepted)
        << c.request.x1;
    // A refused viewport reaches neither the device nor the stack, so this case must skip the
    // restore below.
    if (!c.accepted)
    {
      EXPECT_EQ(m_render.viewPorts.size(), before);
      continue;
    }
    EXPECT_EQ(context.GetViewPort(), c.viewPort);
    EXPECT_EQ(m_render.viewPorts.back(), c.viewPort);
    context.RestoreViewPort();
    EXPECT_EQ(context.GetViewPort(), CRect(0, 0, 1920, 1080));
  }
  // The last viewport stays.
  const size_t calls = m_render.viewPorts.size();
  context.RestoreViewPort();
  EXPECT_EQ(m_render.viewPorts.size(), calls);
  EXPECT_EQ(context.GetViewPort(), CRect(0, 0, 1920, 1080));

  // A collapsed transform gives no viewport, and no crash.
  context.SetTransform(TransformMatrix::CreateScaler(0, 0));
  EXPECT_FALSE(context.SetViewPort(10, 10, 100, 100));
  context.RemoveTransform();

  // Scissors stay on the screen; the bounding box goes through the projection.
  context.SetScissors(CRect(-50, 100, 5000, 200));
  EXPECT_EQ(context.GetScissors(), CRect(0, 100, 1920, 200));
  EXPECT_EQ(m_render.scissors.back(), CRect(0, 100, 1920, 200));
  // The context resets by setting scissors for the whole screen. The fake's own ResetScissors
  // records nothing, so back() shows that SetScissors was used.
  context.ResetScissors();
  EXPECT_EQ(m_render.scissors.back(), CRect(0, 0, 1920, 1080));
  context.SetOrigin(10, 10);
  // The origin of 10 is added first and the fake projection's shift after it: 0 + 10 + 1000 = 1010
  // across and 0 + 10 + 2000 = 2010 down.
  EXPECT_EQ(context.GenerateAABB(CRect(0, 0, 5, 5)), CRect(1010, 2010, 1015, 2015));
  context.RestoreOrigin();

  context.CaptureStateBlock();
  context.ApplyStateBlock();
  EXPECT_EQ(m_render.captures, 1);
  EXPECT_EQ(m_render.applies, 1);
}

TEST_F(GraphicContextTest, CamerasAndStereoFactors)
{
  CGraphicContext& context = Context();
  ASSERT_TRUE(CSettings::Get().SetInt("lookandfeel.stereostrength", 5));
  context.SetVideoResolution(20, true);
  // A 1280 x 720 skin on the 1920 x 1080 screen.
  context.SetRenderingResolution(CDisplayResolution(0.0f, 1280, 720), true);
  ASSERT_FALSE(m_render.cameras.empty());
  EXPECT_EQ(m_render.cameras.back().point, CPoint(960, 540));
  EXPECT_EQ(m_render.cameras.back().width, 1920);
  EXPECT_EQ(m_render.cameras.back().factor, 0.0f);

  context.SetOrigin(100, 50);
  // Camera positions are given in skin units relative to the origin. The skin is enlarged 1.5
  // times, so (100 + 20) * 1.5 = 180 and (50 + 10) * 1.5 = 90.
  context.SetCameraPosition(CPoint(20, 10)); // skin (120, 60) is screen (180, 90)
  EXPECT_EQ(m_render.cameras.back().point, CPoint(180, 90));
  context.SetStereoFactor(2.0f);
  EXPECT_EQ(m_render.cameras.back().factor, 0.0f) << "no stereo mode: no eye offset";
  context.RestoreStereoFactor();
  context.RestoreCameraPosition();
  EXPECT_EQ(m_render.cameras.back().point, CPoint(960, 540));
  context.RestoreOrigin();
  // Unpaired restores fall back to the screen centre and no depth.
  context.RestoreCameraPosition();
  context.RestoreCameraPosition();
  context.RestoreStereoFactor();
  context.RestoreStereoFactor();
  EXPECT_EQ(m_render.cameras.back().point, CPoint(960, 540));
  EXPECT_EQ(m_render.cameras.back().factor, 0.0f);

  // Side by side: each eye is offset by the strength, scaled to the half.
  context.SetVideoResolution(18, true);
  context.SetRenderingResolution(CDisplayResolution(0.0f, 1280, 720), true);
  struct Case
  {
    RenderStereoView view;
    float factor;
  } cases[] = {{RenderStereoViewLeft, 2.0f * 5}, {RenderStereoViewRight, -2.0f * 5}};
  // The view has to be set before the factor, because its sign depends on the eye: with strength 5
  // the factor of 2 gives 10 for the left eye and -10 for the right. The camera's screen width is
  // that of one half, 960.
  for (const auto& c : cases)
  {
    context.SetStereoView(c.view);
    context.SetStereoFactor(2.0f);
    EXPECT_FLOAT_EQ(m_render.cameras.back().factor, c.factor) << c.view;
    EXPECT_EQ(m_render.cameras.back().width, 960);
    context.RestoreStereoFactor();
    EXPECT_FLOAT_EQ(m_render.cameras.back().factor, 0.0f);
  }
  // The view would otherwise carry over into the next test, as SetUp does not reset it.
  context.SetStereoView(RenderStereoViewOff);
}

TEST_F(GraphicContextTest, RecordDefaultsAndRates)
{
  CGraphicContext& context = Context();
  CDisplaySettings& display = CDisplaySettings::Get();
  // The expected subtitle line is a share of the full picture height, cut to an integer. The 16:9
  // rows use 96.5 %, so 576 gives 555, and the 4:3 rows use 90 %, so 576 gives 518. The 720pTB row
  // counts from 720 and not from its halved 360, which gives 694.
  struct Case
  {
    ResolutionIndex index;
    const char* text;
    int width;
    int height;
    unsigned int flags;
    std::uint32_t ratioBits;
    int subtitles;
  } cases[] = {
      {0, "1080i 16:9", 1920, 1080, 0x03, 0x3F800000, 1042},
      {2, "720pTB 16:9", 1280, 360, 0x16, 0x3F000000, 694},
      {6, "480p 4:3", 720, 480, 0x04, 0x3F695D9E, 432},
      {9, "NTSC 16:9", 720, 480, 0x03, 0x3F9B93BF, 463},
      {10, "PAL 4:3", 720, 576, 0x01, 0x3F8C08C1, 518},
      {11, "PAL 16:9", 720, 576, 0x03, 0x3FBAB657, 555},
  };
  for (const auto& c : cases)
  {
    // The record is filled with wrong values first, including screen 3, so a field that the reset
    // fails to write shows up.
    CDisplayResolution dirty = Mode(5, 5, 1.0f);
    dirty.screen = 3;
    display.SetResolutionInfo(c.index, dirty);
    context.ResetScreenParameters(c.index);
    const CDisplayResolution record = display.GetResolutionInfo(c.index);
    EXPECT_EQ(record.mode, c.text);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.screenWidth, c.width);
    EXPECT_EQ(record.screenHeight, c.height);
    EXPECT_EQ(record.flags, c.flags) << c.text;
    // Compares the bits rather than the value, so a difference in the last place fails too;
    // 0x3F800000 is 1.0 and 0x3F000000 is 0.5.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(record.pixelRatio), c.ratioBits) << c.text;
    EXPECT_EQ(record.subtitles, c.subtitles) << c.text;
    EXPECT_EQ(record.screen, 0);
    EXPECT_EQ(record.overscan, (DisplayOverscan{0, 0, c.width, c.height})) << c.text;
  }

  // The window keeps its size; other modes only get their overscan back.
  CDisplayResolution window = Mode(1000, 600, 0.0f);
  window.pixelRatio = 1.5f;
  window.overscan = {3, 3, 900, 500};
  display.SetResolutionInfo(ResWindow, window);
  context.ResetScreenParameters(ResWindow);
  CDisplayResolution record = display.GetResolutionInfo(ResWindow);
  EXPECT_EQ(record.width, 1000);
  EXPECT_EQ(record.subtitles, 579);
  EXPECT_EQ(record.pixelRatio, 1.0f);
  EXPECT_EQ(record.overscan, (DisplayOverscan{0, 0, 1000, 600}));
  CDisplayResolution mode17 = display.GetResolutionInfo(17);
  mode17.overscan = {1, 2, 3, 4};
  // The reset keeps this ratio for an added mode, whereas the window's 1.5 above goes back to 1.
  mode17.pixelRatio = 1.25f;
  display.SetResolutionInfo(17, mode17);
  context.ResetScreenParameters(17);
  record = display.GetResolutionInfo(17);
  EXPECT_EQ(record.overscan, (DisplayOverscan{0, 0, 1280, 720}));
  EXPECT_EQ(record.pixelRatio, 1.25f);

  // Mode 20 was stored with a rate of zero and is reported as 60; the other two return the rate in
  // their records.
  struct Rate
  {
    ResolutionIndex index;
    float fps;
  } rates[] = {{17, 59.94f}, {20, 60.0f}, {ResDesktop, 60.0f}};
  for (const auto& r : rates)
  {
    context.SetVideoResolution(r.index, true);
    EXPECT_FLOAT_EQ(context.GetFPS(), r.fps) << r.index;
  }
}

TEST_F(GraphicContextTest, FullScreenToggleAndVideo)
{
  CGraphicContext& context = Context();
  testsupport::CScopedServices<DisplaySettingsServices> display;
  display.Update(
      [](DisplaySettingsServices& services) { services.canDoWindowed = [] { return true; }; });
  // Setting the current resolution in the display settings also switches the context, which the
  // next check confirms.
  CDisplaySettings::Get().SetCurrentResolution(ResWindow, true);
  EXPECT_EQ(context.GetVideoResolution(), ResWindow);

  // From the window to the desktop of the window's screen, and back; the
  // switch itself runs through the stored screen mode.
  EXPECT_TRUE(context.ToggleFullScreenRoot());
  EXPECT_EQ(context.GetVideoResolution(), ResDesktop);
  EXPECT_EQ(CSettings::Get().GetString("videoscreen.screenmode"), "DESKTOP");
  EXPECT_FALSE(context.ToggleFullScreen());
  EXPECT_EQ(context.GetVideoResolution(), ResWindow);
  EXPECT_EQ(CSettings::Get().GetString("videoscreen.screenmode"), "WINDOW");

  // Full-screen video in a window stays in the window.
  context.SetFullScreenVideo(true);
  EXPECT_EQ(context.GetVideoResolution(), ResWindow);
  // While video is full screen, the view window covers the whole mode; afterwards it is empty
  // again.
  EXPECT_TRUE(context.GetViewWindow() == CRect(0, 0, 1280, 720));
  context.SetFullScreenVideo(false);
  EXPECT_TRUE(context.GetViewWindow().IsEmpty());

  // On a full screen it takes the renderer's choice; without a renderer the
  // desktop.
  context.SetVideoResolution(ResDesktop, true);
  // The renderer's choice is read when full-screen video starts. Leaving it returns to the desktop
  // and not to mode 17.
  g_observed.rendererResolution = 17;
  context.SetFullScreenVideo(true);
  EXPECT_EQ(context.GetVideoResolution(), 17);
  context.SetFullScreenVideo(false);
  EXPECT_EQ(context.GetVideoResolution(), ResDesktop);
  // Emptying the service stands for having no renderer, so the switch must work without calling
  // it.
  m_services->Update(
      [](GraphicContextServices& services) { services.videoRendererResolution.Reset(); });
  context.SetFullScreenVideo(true);
  EXPECT_EQ(context.GetVideoResolution(), ResDesktop);
  context.SetFullScreenVideo(false);

  // "videoscreen.fakefullscreen" re-applies a full-screen mode.
  Forget();
  // The present value is inverted so that the setting really changes whatever its default is. The
  // mode stays the same, yet one window call is expected.
  ASSERT_TRUE(CSettings::Get().SetBool("videoscreen.fakefullscreen",
                                       !CSettings::Get().GetBool("videoscreen.fakefullscreen")));
  EXPECT_EQ(m_window.calls, std::vector<std::string>{"full 1920x1080"});
}

} // namespace

namespace
{

// Receives what is posted for the playlist player.
class PlayerTarget : public IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(AppMsgMaskPlaylistPlayer); }
  void OnApplicationMessage(AppMessage* message) override
  {
    received.push_back(message->dwMessage);
  }
  std::vector<uint32_t> received;
};

// The defaults describe a video that is running and not paused, so assigning a fresh Playback also
// sets the pause count back to zero.
struct Playback
{
  bool playing = true;
  bool paused = false;
  int pauses = 0;
};
Playback g_playback;

TEST_F(GraphicContextTest, RefreshRateChangesHoldTheVideoForAWhile)
{
  static PlayerTarget target;
  // Static for the same reason as the display-mode receiver: the messenger holds the pointer after
  // the test has ended.
  static bool registered = false;
  if (!registered)
    CAppMessenger::Get().RegisterReceiver(&target);
  registered = true;
  target.received.clear();
  CAppMessenger::Get().Cleanup();

  m_services->Update([](GraphicContextServices& services) {
    services.isPlayingVideo = [] { return g_playback.playing; };
    services.isPausedPlayback = [] { return g_playback.paused; };
    services.pausePlayback = [] { ++g_playback.pauses; };
  });
  ASSERT_TRUE(CSettings::Get().SetInt("videoplayer.pauseafterrefreshchange", 1));
  ASSERT_TRUE(CSettings::Get().SetInt("videoplayer.adjustrefreshrate", 2));

  // A pause is expected only when a running, unpaused video meets a switch to or from one of the
  // added modes. Going from the window to the desktop is a mode change as well but holds nothing.
  struct Case
  {
    const char* name;
    ResolutionIndex from;
    ResolutionIndex to;
    bool playing;
    bool paused;
    int pauses;
  } cases[] = {
      {"desktop to a mode", ResDesktop, 17, true, false, 1},
      {"mode to the window", 17, ResWindow, true, false, 1},
      {"window to desktop", ResWindow, ResDesktop, true, false, 0},
      {"nothing playing", ResDesktop, 17, false, false, 0},
      {"already paused", 17, ResDesktop, true, true, 0},
  };
  for (const auto& c : cases)
  {
    // Playback is off while the starting mode is set, so that switch neither pauses nor posts a
    // resume of its own. The counter is cleared only after it.
    g_playback.playing = false;
    Context().SetVideoResolution(c.from, true);
    g_playback = Playback();
    g_playback.playing = c.playing;
    g_playback.paused = c.paused;
    Context().SetVideoResolution(c.to, true);
    EXPECT_EQ(g_playback.pauses, c.pauses) << c.name;
  }

  // Each pause is followed by a resume after the delay (100 ms here).
  for (int i = 0; i < 5000 && target.received.size() < 2; ++i)
  {
    CAppMessenger::Get().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(target.received, (std::vector<uint32_t>{AppMsgMediaUnpause, AppMsgMediaUnpause}));

  // Without the refresh-rate adjustment nothing is held.
  ASSERT_TRUE(CSettings::Get().SetInt("videoplayer.adjustrefreshrate", 0));
  // The video is running and unpaused again, and the context is on the desktop, so only the
  // changed setting can keep this switch from pausing.
  g_playback = Playback();
  Context().SetVideoResolution(20, true);
  EXPECT_EQ(g_playback.pauses, 0);
}

} // namespace
