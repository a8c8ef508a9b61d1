// A list under a finger: a pan scrolls it, and a fast release keeps it
// moving through the inertial pan handler until it slows to a stop.
#include "core/FrameClock.h"
#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "input/lib/Action.h"
#include "input/manager/InertialPanHandler.h"
#include "input/manager/InputManagerServices.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

// The window manager's messages reach the test's window, as they would the
// active window.
class CToWindow : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    return window != nullptr && message.GetMessage() == GuiMsgGestureNotify &&
           window->OnMessage(message);
  }
  CGUIWindow* window = nullptr;
};

CToWindow& Forwarder()
{
  static CToWindow forwarder;
  static const bool added = [] {
    CGUIWindowManager::GetInstance().AddMsgTarget(&forwarder);
    return true;
  }();
  (void)added;
  return forwarder;
}

class InertialListScrollTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    RegisterGUIControls();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    // What the list sends its window reaches it.
    CGUIWindowManager::GetInstance().Add(&m_window);
    m_input.Update([this](InputManagerServices& input) {
      input.onAction = [this](const CAction& action) { return Act(action); };
    });
    Forwarder().window = &m_window;

    CVRINTinyXML document;
    document.Parse("<control type=\"list\" id=\"50\"><width>400</width><height>400</height>"
                   "<itemlayout width=\"400\" height=\"40\"/>"
                   "<focusedlayout width=\"400\" height=\"40\"/></control>");
    CGUIControlFactory factory;
    m_list = static_cast<CGUIListContainer*>(
        factory.Create(m_window.GetID(), CRect(0, 0, 1280, 720), document.RootElement()));
    ASSERT_NE(m_list, nullptr);
    m_window.AddControl(m_list);
    m_list->AllocResources();
    for (int i = 0; i < 100; ++i)
    {
      auto item = std::make_shared<CGUIListItem>();
      item->SetLabel("row " + std::to_string(i));
      m_list->AddItem(item);
    }
    m_list->UpdateLayout(true);
    m_clock = CFrameClock::GetFrameTime() + 1000;
    Frame();
  }
  void TearDown() override
  {
    Forwarder().window = nullptr;
    CGUIWindowManager::GetInstance().Remove(m_window.GetID());
  }

  // The application's action path: the handler first, then the window.
  bool Act(const CAction& action)
  {
    if (m_inertia.ConsumeAction(action))
      return true;
    return m_window.OnAction(action);
  }

  void Frame()
  {
    m_clock += 16;
    CFrameClock::AdvanceFrameClock(true, true, 0.0f, m_clock);
    m_inertia.Step(0.016f);
    CDirtyRegionList dirty;
    m_window.DoProcess(m_clock, dirty);
  }

  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScopedServices<InputManagerServices> m_input;
  CGUIWindow m_window{10000, ""};
  CGUIListContainer* m_list = nullptr;
  CInertialPanHandler m_inertia;
  unsigned int m_clock = 0;
};

TEST_F(InertialListScrollTest, APanScrollsAndAFastReleaseKeepsItMoving)
{
  // The list answers the gesture query as a vertical list.
  int answer = 0;
  CGUIMessage query(GuiMsgGestureNotify, 0, 0, 200, 200, &answer);
  ASSERT_TRUE(m_window.OnMessage(query));
  EXPECT_EQ(answer, 4);

  // Three rows' worth of finger movement upwards.
  Act(CAction(ActionGestureBegin, 0u, 200.0f, 300.0f, 0.0f, 0.0f));
  Act(CAction(ActionGesturePan, 0u, 200.0f, 180.0f, 0.0f, -120.0f));
  Frame();
  EXPECT_EQ(m_list->GetOffset(), 3);

  // Let go at 2000 px/s: the handler takes the release and the list goes on.
  EXPECT_TRUE(Act(CAction(ActionGestureEnd, 0u, 0.0f, -2000.0f, 200.0f, 180.0f)));
  EXPECT_TRUE(m_inertia.IsActive());
  int last = m_list->GetOffset();
  for (int frame = 0; frame < 120 && m_inertia.IsActive(); ++frame)
  {
    Frame();
    EXPECT_GE(m_list->GetOffset(), last) << "it never turns back";
    last = m_list->GetOffset();
  }
  EXPECT_FALSE(m_inertia.IsActive());
  // Half the release speed, braked to a stop over a second: about 500 px.
  EXPECT_GT(m_list->GetOffset(), 3 + 8);
  EXPECT_LT(m_list->GetOffset(), 3 + 20);
}

TEST_F(InertialListScrollTest, AClickStopsTheScrollAndIsSwallowed)
{
  Act(CAction(ActionGestureBegin, 0u, 200.0f, 300.0f, 0.0f, 0.0f));
  EXPECT_TRUE(Act(CAction(ActionGestureEnd, 0u, 0.0f, -2000.0f, 200.0f, 180.0f)));
  Frame();
  Frame();
  const int offset = m_list->GetOffset();
  const int selected = m_list->GetSelectedItem();
  EXPECT_TRUE(Act(CAction(ActionMouseLeftClick, 0u, 200.0f, 200.0f, 0.0f, 0.0f)));
  for (int frame = 0; frame < 30; ++frame)
    Frame();
  EXPECT_FALSE(m_inertia.IsActive());
  EXPECT_LE(m_list->GetOffset(), offset + 1);
  EXPECT_EQ(m_list->GetSelectedItem(), selected) << "the click never reached the list";
}

} // namespace
