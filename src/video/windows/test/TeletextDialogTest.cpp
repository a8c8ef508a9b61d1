// The teletext dialog over a scripted decoder, drawn on a headless screen and
// read back.
#include "dialogs/test/DialogTestFixture.h"
#include "gui/GraphicContextServices.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "rendering/RenderSystemDX.h"
#include "rendering/Texture.h"
#include "settings/DisplaySettings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "video/windows/GUIDialogTeletext.h"
#include "video/windows/ITeletextDecoder.h"
#include "video/windows/VideoWindowsServices.h"
#include "video/windows/test/LoadedSettings.h"
#include "video/windows/test/Toasts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace
{

using dialogtest::DialogTest;

// A page is 40 by 25 pixels here, so a full buffer holds 1000 values.
constexpr int PageWidth = 40;
constexpr int PageHeight = 25;

// What the test sees of the decoder it hands the dialog.
struct DecoderState
{
  std::vector<uint32_t> buffer;
  // Rows of the buffer to skip before the page starts. With 2, the buffer needs 27 rows, or 1080
  // values.
  int offset = 0;
  // The dialog clears this through SetNeedRendering() once it has taken the buffer.
  bool changed = true;
  bool initOk = true;
  int updates = 0;
  int ended = 0;
  std::vector<int> actions;
};

// Keeps everything in the DecoderState it refers to, so the test can change the decoder while it
// runs and read the counts after the dialog has destroyed it.
class CScriptedDecoder : public ITeletextDecoder
{
public:
  explicit CScriptedDecoder(DecoderState& state) : m_state(state) {}
  bool InitDecoder() override { return m_state.initOk; }
  void EndDecoder() override { ++m_state.ended; }
  bool HandleAction(const CAction& action) override
  {
    m_state.actions.push_back(action.GetID());
    // Notes every action but claims only the digits, so "back" is left to the dialog.
    return action.GetID() >= ActionNumber0 && action.GetID() <= ActionNumber9;
  }
  void RenderingUpdate() override { ++m_state.updates; }
  int GetWidth() const override { return PageWidth; }
  int GetHeight() const override { return PageHeight; }
  const uint32_t* GetTextureBuffer() const override
  {
    // data() of an empty vector need not be null, so the missing buffer is stated explicitly.
    return m_state.buffer.empty() ? nullptr : m_state.buffer.data();
  }
  int64_t GetTextureBufferSize() const override
  {
    // Counted in pixels, not in bytes.
    return static_cast<int64_t>(m_state.buffer.size());
  }
  int GetVerticalOffset() const override { return m_state.offset; }
  bool NeedRendering() const override { return m_state.changed; }
  void SetNeedRendering(bool needed) override { m_state.changed = needed; }

private:
  DecoderState& m_state;
};

class TeletextDialogTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    m_settings.Load();
    if (HasFatalFailure())
      return;
    // Screen, back buffer and view port share one size, so a dialog coordinate is also the pixel
    // to read back.
    Screen(320, 180);
    m_rs.SetBackBufferSize(320, 180);
    m_rs.SetWindowedDX(true);
    ASSERT_TRUE(m_rs.InitRenderSystem()) << m_log.Text();
    GraphicContextServices services;
    services.getRenderSystem = [this]() -> CRenderSystemBase* { return &m_rs; };
    m_contextServices.emplace(std::move(services));
    m_rs.SetViewPort(CRect(0, 0, 320, 180));
    m_rs.SetCameraPosition(CPoint(160, 90), 320, 180);

    WriteWindow("DialogKaiToast.xml", videowindowstest::ToastWindow);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_dialog = new CGUIDialogTeletext());
    manager.DeInitialize();
    manager.Initialize();
    m_video.Update([this](VideoWindowsServices& s) {
      s.hasTeletextCache = [this] { return hasCache; };
      // Each opening gets a new decoder over the same state, which is why ended reaches 2 after
      // the dialog was opened twice.
      s.createTeletextDecoder = [this]() -> std::unique_ptr<ITeletextDecoder> {
        return std::make_unique<CScriptedDecoder>(decoder);
      };
    });
    decoder.buffer.assign(PageWidth * PageHeight, 0xFF0000FF);
    // The toast queue is the process's: what tests before this one queued
    // is not this test's to count.
    videowindowstest::TakeToasts(m_frames);
  }

  void TearDown() override
  {
    if (m_dialog != nullptr && m_dialog->IsDialogRunning())
      m_dialog->Close(true);
    DialogTest::TearDown();
    // This table hands out a pointer to m_rs, so it is withdrawn before the render system is
    // destroyed.
    m_contextServices.reset();
    m_rs.DestroyRenderSystem();
    // The display settings are shared by the whole process; the test's screen must not stay behind
    // for later tests.
    CDisplaySettings::Get().Clear();
  }

  static void Screen(int width, int height)
  {
    CDisplayResolution mode(0.0f, width, height, "test");
    mode.overscan = {0, 0, width, height};
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
  }

  void Open()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Open_Internal(false);
  }

  // One frame of the dialog on a black screen.
  void Draw()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    ASSERT_TRUE(m_rs.BeginRender());
    m_rs.ClearBuffers(0xFF000000);
    // Renders the dialog directly and not through the window manager, so each call moves the fade
    // by exactly one step.
    m_dialog->Render();
    m_rs.EndRender();
  }

  // If nothing could be read back, the value returned is far from each colour the tests expect, so
  // the comparison fails.
  uint32_t Pixel(int x, int y)
  {
    const auto pixels = m_rs.ReadBackBuffer(x, y, 1, 1);
    return pixels.empty() ? 0xDEADBEEFu : pixels[0];
  }

  // Compares red, green and blue with a tolerance of 3 each and ignores alpha. A blue of 0x80
  // passes for 0x7F, while 0x84 is 5 away and does not.
  static bool Near(uint32_t want, uint32_t got)
  {
    for (int shift : {16, 8, 0})
      if (std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) > 3)
        return false;
    return true;
  }

  videowindowstest::CLoadedSettings m_settings;
  CRenderSystemDX m_rs;
  testsupport::CScopedD3DRenderSystem m_wiredRenderSystem{m_rs};
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
  testsupport::CScopedServices<VideoWindowsServices> m_video;
  CGUIDialogTeletext* m_dialog = nullptr;
  DecoderState decoder;
  bool hasCache = true;
};

TEST(TeletextFadeTest, AlphaIsTheFadeInSinglePrecision)
{
  EXPECT_EQ(CGUIDialogTeletext::FadeColour(100), 0xFFFFFFFFu);
  // Half of 255 is 127.5, and the expected alpha 0x7F is 127: the fraction is dropped. The colour
  // itself stays white.
  EXPECT_EQ(CGUIDialogTeletext::FadeColour(50), 0x7FFFFFFFu);
  EXPECT_EQ(CGUIDialogTeletext::FadeColour(0), 0x00FFFFFFu);
}

TEST_F(TeletextDialogTest, WithoutAPageCacheNothingOpens)
{
  hasCache = false;
  Open();
  Frames(2);
  EXPECT_FALSE(m_dialog->IsDialogRunning());
  EXPECT_EQ(decoder.updates, 0);
  // The toast has a caption and no text, hence nothing after the bar.
  EXPECT_EQ(videowindowstest::TakeToasts(m_frames), (std::vector<std::string>{"#23049|"}));
}

TEST_F(TeletextDialogTest, ThePageFadesInAndOutFromWhereItIs)
{
  Open();
  ASSERT_TRUE(m_dialog->IsDialogRunning());
  for (int i = 0; i < 10; ++i)
    Draw();
  // Ten frames at 5 each.
  EXPECT_EQ(CGUIDialogTeletext::GetFade(), 50);
  // Half the page's blue over black.
  EXPECT_TRUE(Near(0xFF00007F, Pixel(160, 90))) << std::hex << Pixel(160, 90);
  for (int i = 0; i < 10; ++i)
    Draw();
  EXPECT_EQ(CGUIDialogTeletext::GetFade(), 100);
  EXPECT_TRUE(Near(0xFF0000FF, Pixel(160, 90))) << std::hex << Pixel(160, 90);

  // "back" while fading in: out from the current opacity, 10 a frame.
  m_dialog->Close(true);
  Open();
  // Seven frames bring the fade to 35. The first frame after "back" then gives 25, and two more
  // give 15 and 5.
  for (int i = 0; i < 7; ++i)
    Draw();
  EXPECT_TRUE(Act(WindowDialogOsdTeletext, ActionPreviousMenu));
  // "back" only starts the fade out; the dialog stays open until the page is gone.
  EXPECT_TRUE(m_dialog->IsDialogRunning());
  Draw();
  EXPECT_EQ(CGUIDialogTeletext::GetFade(), 25);
  Draw();
  Draw();
  EXPECT_EQ(CGUIDialogTeletext::GetFade(), 5);
  Draw();
  // 5 less 10 stops at 0 and does not go below.
  EXPECT_EQ(CGUIDialogTeletext::GetFade(), 0);
  Frames(2);
  EXPECT_FALSE(m_dialog->IsDialogRunning());
  EXPECT_EQ(decoder.ended, 2);
  EXPECT_EQ(m_dialog->GetPageTexture(), nullptr);
}

TEST_F(TeletextDialogTest, ThePageIsUploadedOnlyWhenItChanged)
{
  // Two green rows above the page, which the offset skips, and then 25 rows of blue.
  decoder.buffer.assign(PageWidth * (PageHeight + 2), 0xFF00FF00);
  decoder.offset = 2;
  std::fill(decoder.buffer.begin() + 2 * PageWidth, decoder.buffer.end(), 0xFF0000FF);
  Open();
  Draw();
  EXPECT_FALSE(decoder.changed);
  // With the frame before, twenty frames at 5 each, so the page is fully opaque.
  for (int i = 0; i < 19; ++i)
    Draw();
  // The rows from the offset on, not the ones above it.
  const auto centre = [this] { return Pixel(160, 90); };
  EXPECT_TRUE(Near(0xFF0000FF, centre())) << std::hex << centre();

  // A buffer changed without the flag is not taken.
  std::fill(decoder.buffer.begin(), decoder.buffer.end(), 0xFFFF0000);
  Draw();
  EXPECT_TRUE(Near(0xFF0000FF, centre())) << std::hex << centre();

  // Nor one too small for the page below its offset.
  decoder.buffer.resize(PageWidth * PageHeight);
  decoder.changed = true;
  Draw();
  EXPECT_TRUE(Near(0xFF0000FF, centre())) << std::hex << centre();
  // The flag stays set for the refused buffer, so a later frame tries again.
  EXPECT_TRUE(decoder.changed);

  decoder.offset = 0;
  Draw();
  EXPECT_TRUE(Near(0xFFFF0000, centre())) << std::hex << centre();
  // One update per frame: 1, 19, and the three single ones after that.
  EXPECT_EQ(decoder.updates, 23);

  // Page keys go to the decoder.
  EXPECT_TRUE(Act(WindowDialogOsdTeletext, ActionNumber0 + 1));
  EXPECT_EQ(decoder.actions, (std::vector<int>{ActionNumber0 + 1}));
}

TEST_F(TeletextDialogTest, TheScaledPageKeepsFourByThree)
{
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOPLAYER_TELETEXTSCALE, true));
  Open();
  // At a height of 180, four by three is 240 wide. The remaining 80 of the 320 are split into 40
  // on each side.
  EXPECT_EQ(m_dialog->GetPageRect(), CRect(40, 0, 280, 180));
  for (int i = 0; i < 20; ++i)
    Draw();
  // x = 20 lies in the left bar, which stays black; x = 60 is inside the page.
  EXPECT_TRUE(Near(0xFF000000, Pixel(20, 90))) << std::hex << Pixel(20, 90);
  EXPECT_TRUE(Near(0xFF0000FF, Pixel(60, 90))) << std::hex << Pixel(60, 90);

  // The screen changes to 5:4: the invalidate broadcast sets it again.
  Screen(1280, 1024);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage invalidate(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
    CGUIWindowManager::GetInstance().SendMessage(invalidate);
  }
  // Now the width is the limit: 1280 wide gives a height of 960, and the remaining 64 of 1024
  // leave 32 above and below.
  EXPECT_EQ(m_dialog->GetPageRect(), CRect(0, 32, 1280, 992));
}

TEST_F(TeletextDialogTest, ADecoderThatFailsClosesTheDialog)
{
  // The decoder is created but its InitDecoder() fails, which the dialog must log before it
  // closes.
  decoder.initOk = false;
  Open();
  Frames(2);
  EXPECT_FALSE(m_dialog->IsDialogRunning());
  EXPECT_TRUE(m_log.Has("CGUIDialogTeletext::OnInitWindow: failed to init teletext decoder"));
}

} // namespace
