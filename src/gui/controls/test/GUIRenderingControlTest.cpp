/*
 * Runs a rendering control against a fake add-on renderer and compares what the renderer recorded
 * with GL state, read-back pixels and dirty-region counts. SetUp registers the control creators,
 * because Make builds its controls from XML through the factory. SetUp also records the GUI
 * thread, so that an InitCallback from another thread can be told apart; the GUI thread then has
 * to serve the messenger until that call returns. The control keeps using the renderer it was
 * given, so the tests end that use through FreeResources or by hiding the control.
 */
#include "gui/controls/GUIRenderingControl.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "compat/render/GLES.h"
#include "compat/render/GLESDevice.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/IRenderingCallback.h"
#include "gui/controls/test/ControlRenderFixture.h"

#include <array>
#include <atomic>
#include <thread>

namespace
{

using Box = std::array<int, 4>;

// glGetIntegerv writes as many ints as the name defines, so only names with at most four values,
// such as the viewport and the scissor box, fit the array.
Box GetBox(GLenum name)
{
  Box box{};
  glGetIntegerv(name, box.data());
  return box;
}

// An add-on's renderer: fills its viewport with green through GLES, and
// leaves the viewport, scissor and blend state changed behind it.
class CTestRenderer : public IRenderingCallback
{
public:
  // False makes Create fail only after it has recorded the call and changed the blend state.
  explicit CTestRenderer(bool createOk = true) : m_createOk(createOk) {}

  bool Create(int x, int y, int w, int h, void* device) override
  {
    ++creates;
    rect = {x, y, w, h};
    thread = std::this_thread::get_id();
    auto* gles = static_cast<CGLESDevice*>(device);
    contextCurrent = gles != nullptr && gles->IsCurrentThread();
    handed = device;
    ToggleBlend();
    return m_createOk;
  }
  void Render() override
  {
    ++renders;
    viewport = GetBox(GL_VIEWPORT);
    // glClear ignores the viewport but obeys the scissor. Without this box the green would cover
    // the whole target and the full-screen pixel count would fail.
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, 10, 10);
    ToggleBlend();
  }
  void Stop() override { ++stops; }

  // Flips the state instead of setting it, so the result differs from the state before, whatever
  // that was.
  static void ToggleBlend()
  {
    if (glIsEnabled(GL_BLEND))
      glDisable(GL_BLEND);
    else
      glEnable(GL_BLEND);
  }

  bool m_createOk;
  int creates = 0, renders = 0, stops = 0;
  Box rect{}, viewport{};
  std::thread::id thread;
  bool contextCurrent = false;
  void* handed = nullptr;
};

class CCleanRenderer : public CTestRenderer
{
public:
  bool IsDirty() override { return false; }
};

class GUIRenderingControlTest : public rendertest::ControlRenderTest
{
protected:
  void SetUp() override
  {
    ControlRenderTest::SetUp();
    RegisterGUIControls();
    // Captured by value below, since the lambda is called after SetUp has returned.
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
  }

  void TearDown() override
  {
    CGUIControlFactory::UnregisterCreator(GuiControlRendering);
    ControlRenderTest::TearDown();
  }

  std::unique_ptr<CGUIRenderingControl> Make(int x, int y, int w, int h)
  {
    std::unique_ptr<CGUIControl> control = FromXml(
        "<control type=\"renderaddon\" id=\"9\"><left>" + std::to_string(x) + "</left><top>" +
        std::to_string(y) + "</top><width>" + std::to_string(w) + "</width><height>" +
        std::to_string(h) + "</height></control>");
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. A null
    // control leads to a null result without being dereferenced here.
    EXPECT_NE(nullptr, control) << m_log.Text();
    EXPECT_EQ(GuiControlRendering, control ? control->GetControlType() : 0);
    return std::unique_ptr<CGUIRenderingControl>(
        dynamic_cast<CGUIRenderingControl*>(control.release()));
  }

  // InitCallback from an add-on's thread while this (GUI) thread serves the
  // messenger.
  static bool InitFromAddonThread(CGUIRenderingControl& control, IRenderingCallback& callback)
  {
    // The GUI thread must not go straight to join: the add-on thread may be waiting for a message
    // that this thread has to process, and both would hang. The plain bool created is read after
    // join, which makes the other thread's write visible.
    std::atomic<bool> done{false};
    bool created = false;
    std::thread addon([&] {
      created = control.InitCallback(&callback);
      done = true;
    });
    while (!done)
    {
      MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
      std::this_thread::yield();
    }
    addon.join();
    return created;
  }

  static std::size_t DirtyRegions(CGUIControl& control, unsigned int time)
  {
    CDirtyRegionList dirty;
    CScopedLock lock(CGraphicContext::GetInstance());
    control.UpdateVisibility(nullptr);
    control.DoProcess(time, dirty);
    return dirty.size();
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger{
      *GetServices<MIVO::MESSAGING::MessengerServices>()};
};

TEST_F(GUIRenderingControlTest, TheRendererDrawsOnlyInsideTheControl)
{
  using namespace rendertest;
  std::unique_ptr<CGUIRenderingControl> control = Make(300, 200, 400, 250);
  CTestRenderer renderer;
  ASSERT_TRUE(InitFromAddonThread(*control, renderer));
  EXPECT_EQ(std::this_thread::get_id(), renderer.thread) << "created on the GUI thread";
  EXPECT_TRUE(renderer.contextCurrent);
  EXPECT_EQ(static_cast<void*>(m_rs.GetD3DDevice()), renderer.handed);
  EXPECT_EQ((Box{300, 200, 400, 250}), renderer.rect);

  Step(*control, 0);
  CScopedLock lock(CGraphicContext::GetInstance());
  ASSERT_TRUE(m_rs.BeginRender());
  m_rs.ClearBuffers(kBlack);
  // Sampled after BeginRender and ClearBuffers, so that any difference found later comes from
  // DoRender.
  const Box viewport = GetBox(GL_VIEWPORT);
  const Box scissor = GetBox(GL_SCISSOR_BOX);
  const bool scissorOn = glIsEnabled(GL_SCISSOR_TEST);
  const bool blendOn = glIsEnabled(GL_BLEND);
  control->DoRender();
  EXPECT_EQ(1, renderer.renders);
  // GL counts rows from the bottom.
  EXPECT_EQ((Box{300, kHeight - 450, 400, 250}), renderer.viewport);
  EXPECT_EQ(viewport, GetBox(GL_VIEWPORT));
  EXPECT_EQ(scissorOn, static_cast<bool>(glIsEnabled(GL_SCISSOR_TEST)));
  // The box has no effect while the scissor test is off, so it is compared only when the test is
  // on.
  if (scissorOn)
  {
    EXPECT_EQ(scissor, GetBox(GL_SCISSOR_BOX));
  }
  EXPECT_EQ(blendOn, static_cast<bool>(glIsEnabled(GL_BLEND)));

  // Both counts are 400 * 250 = 100000: the first shows that the box is full, the second that no
  // green lies outside it.
  const std::vector<uint32_t> pixels = m_rs.ReadBackBuffer(0, 0, kWidth, kHeight);
  EXPECT_EQ(400 * 250, Count(pixels, CRect(300, 200, 700, 450), kGreen));
  EXPECT_EQ(400 * 250, Count(pixels, CRect(0, 0, kWidth, kHeight), kGreen));

  // renderer is declared after control and so is destroyed first; the control has to let go of it
  // before that.
  control->FreeResources();
  EXPECT_EQ(1, renderer.stops);
  EXPECT_FALSE(control->HasCallback());
}

TEST_F(GUIRenderingControlTest, TheScreenRectangleIsClampedToTheScreen)
{
  // At x -50 a width of 200 ends at 150, so 0 to 150 is left; at y -20 a height of 100 leaves 80.
  // On the other side 1800 + 200 is cut at 1920 and 1000 + 200 at 1080, which leaves 120 by 80.
  const struct
  {
    int x, y, w, h;
    Box handed;
  } cases[] = {
      {100, 200, 300, 150, {100, 200, 300, 150}},
      // Off the left and top: only the part on the screen.
      {-50, -20, 200, 100, {0, 0, 150, 80}},
      {1800, 1000, 200, 200, {1800, 1000, 120, 80}},
  };
  for (const auto& test : cases)
  {
    std::unique_ptr<CGUIRenderingControl> control = Make(test.x, test.y, test.w, test.h);
    CTestRenderer renderer;
    // Called on the GUI thread itself, so nobody has to serve the messenger.
    ASSERT_TRUE(control->InitCallback(&renderer));
    EXPECT_EQ(test.handed, renderer.rect) << test.x << "," << test.y;
    control->FreeResources();
  }
}

TEST_F(GUIRenderingControlTest, FailedHiddenAndDirtyRenderers)
{
  using namespace rendertest;
  std::unique_ptr<CGUIRenderingControl> control = Make(300, 200, 400, 250);
  const bool blendOn = glIsEnabled(GL_BLEND);
  CTestRenderer failing(false);
  EXPECT_FALSE(control->InitCallback(&failing));
  EXPECT_FALSE(control->HasCallback());
  EXPECT_EQ(blendOn, static_cast<bool>(glIsEnabled(GL_BLEND))) << "a failed create leaves no state";
  std::vector<uint32_t> pixels = Frame(*control, 0);
  EXPECT_EQ(0, failing.renders);
  EXPECT_EQ(0, Count(pixels, CRect(0, 0, kWidth, kHeight), kGreen));

  // A later try may succeed; the default IsDirty redraws every frame.
  CTestRenderer renderer;
  ASSERT_TRUE(control->InitCallback(&renderer));
  for (unsigned int time : {16u, 32u, 48u})
    EXPECT_EQ(1u, DirtyRegions(*control, time)) << time;
  CCleanRenderer clean;
  std::unique_ptr<CGUIRenderingControl> still = Make(0, 0, 100, 100);
  ASSERT_TRUE(still->InitCallback(&clean));
  // The result of the first pass is ignored, because a new control may mark itself for its own
  // reasons. The second pass shows the renderer's answer alone.
  DirtyRegions(*still, 0);
  EXPECT_EQ(0u, DirtyRegions(*still, 16));

  // Hiding stops the renderer; showing again does not restart it.
  control->SetVisible(false);
  // The stop is looked for after a pass has seen the control hidden.
  Step(*control, 64);
  EXPECT_EQ(1, renderer.stops);
  EXPECT_FALSE(control->HasCallback());
  control->SetVisible(true);
  pixels = Frame(*control, 80);
  EXPECT_EQ(1, renderer.creates);
  EXPECT_EQ(0, Count(pixels, CRect(0, 0, kWidth, kHeight), kGreen));

  // The point test and CanFocus answer differently: a point inside the box is accepted although
  // the control takes no focus.
  EXPECT_TRUE(control->CanFocusFromPoint(CPoint(310, 210)));
  EXPECT_FALSE(control->CanFocusFromPoint(CPoint(10, 10)));
  EXPECT_FALSE(control->CanFocus());
  still->FreeResources();
}

} // namespace
