/*
 * Drives the mover and resize controls through key steps, analog moves, pointer drags and select,
 * and checks location, size, texture alpha and the messages sent. Controls are built from XML
 * through the factory. Step gives a control the current time, and the key handlers that follow
 * measure their pauses by it, so each timed press needs its Step first. A window with id 10000
 * records what the controls send, in order.
 */
#include "gui/controls/GUIMoverControl.h"

#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIResizeControl.h"
#include "gui/controls/test/ControlRenderFixture.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "testsupport/MessageWindow.h"

#include <algorithm>

namespace
{

// The defaulted comparison lets a test compare the whole list of messages at once, which also
// catches extra messages and a wrong order.
struct SentMessage
{
  int message, sender, control, param1, param2, window;
  bool operator==(const SentMessage&) const = default;
};

class GUIMoverControlTest : public rendertest::ControlRenderTest
{
protected:
  void SetUp() override
  {
    ControlRenderTest::SetUp();
    RegisterGUIControls();
  }

  // The creators are removed before the base class takes its own part down, the reverse of the
  // order in SetUp.
  void TearDown() override
  {
    for (int type : {GuiControlMover, GuiControlResize})
      CGUIControlFactory::UnregisterCreator(type);
    ControlRenderTest::TearDown();
  }

  // Builds a control with id 4 at 100,100 and a size of 50 by 40. The result is null if the
  // factory made nothing or a different type, so callers assert on it before use.
  template<class Control>
  std::unique_ptr<Control> Make(const char* type)
  {
    std::unique_ptr<CGUIControl> control = FromXml(
        std::string("<control type=\"") + type +
        "\" id=\"4\"><left>100</left><top>100</top><width>50</width>"
        "<height>40</height></control>");
    EXPECT_NE(nullptr, control) << type;
    return std::unique_ptr<Control>(dynamic_cast<Control*>(control.release()));
  }

  std::vector<SentMessage> m_sent;
  // The window 10000 the controls are made for.
  testsupport::CMessageWindow m_window{
      10000, [this](CGUIMessage& message) {
        m_sent.push_back({message.GetMessage(), message.GetSenderId(), message.GetControlId(),
                          message.GetParam1(), message.GetParam2(), 10000});
        return true;
      }};
};

TEST_F(GUIMoverControlTest, RepeatedStepsAccelerate)
{
  std::unique_ptr<CGUIMoverControl> mover = Make<CGUIMoverControl>("mover");
  ASSERT_NE(nullptr, mover);
  EXPECT_EQ(GuiControlMover, mover->GetControlType());
  mover->SetLimits(0, 0, 1000, 1000);
  mover->SetLocation(100, 100, false);

  // Eleven presses 100 ms apart.
  const int expected[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3};
  unsigned int time = 1000;
  for (int step : expected)
  {
    Step(*mover, time += 100);
    const int before = mover->GetXLocation();
    mover->OnRight();
    EXPECT_EQ(step, mover->GetXLocation() - before) << time;
  }
  EXPECT_FLOAT_EQ(100 + 18, mover->GetXPosition()) << "the control moves with its location";

  // A pause of more than 500 ms, or a turn, starts again at 1.
  Step(*mover, time += 501);
  int before = mover->GetXLocation();
  mover->OnRight();
  EXPECT_EQ(1, mover->GetXLocation() - before);
  // Six quick presses bring the speed above 2 again, so the step of 1 for OnDown can come only
  // from the change of direction.
  for (int i = 0; i < 6; ++i)
  {
    Step(*mover, time += 100);
    mover->OnRight();
  }
  before = mover->GetYLocation();
  mover->OnDown();
  EXPECT_EQ(1, mover->GetYLocation() - before);
}

TEST_F(GUIMoverControlTest, MovesStayWithinTheLimits)
{
  std::unique_ptr<CGUIMoverControl> mover = Make<CGUIMoverControl>("mover");
  ASSERT_NE(nullptr, mover);
  mover->SetLimits(10, 20, 200, 300);
  mover->SetLocation(200, 20, false);
  Step(*mover, 0);

  // Each row starts where the one before it ended, so the order matters. The analog move counts
  // double, with y reversed: 200 - 20 = 180 and 20 + 40 = 60. Drag amounts lose their fraction:
  // -5.5 and 7.5 move by -5 and 7, to 175 and 67. The large drag is then held at the limits 10 and
  // 300.
  const struct
  {
    const char* what;
    std::function<void()> move;
    int x, y;
  } moves[] = {
      {"right at the right limit", [&] { mover->OnRight(); }, 200, 20},
      {"up at the top limit", [&] { mover->OnUp(); }, 200, 20},
      {"analog: a positive second amount moves up",
       [&] { mover->OnAction(CAction(ActionAnalogMove, -10.0f, -20.0f, "")); }, 180, 60},
      {"drag start",
       [&] { mover->OnMouseEvent({}, CPointerEventRecord(ActionMouseDrag, 0, 0, -5.5f, 7.5f, 1)); },
       175, 67},
      {"drag",
       [&] { mover->OnMouseEvent({}, CPointerEventRecord(ActionMouseDrag, 0, 0, -500, 500, 2)); },
       10, 300},
      {"drag end",
       [&] { mover->OnMouseEvent({}, CPointerEventRecord(ActionMouseDrag, 0, 0, 3, 0, 3)); }, 13,
       300},
  };
  for (const auto& move : moves)
  {
    move.move();
    EXPECT_EQ(move.x, mover->GetXLocation()) << move.what;
    EXPECT_EQ(move.y, mover->GetYLocation()) << move.what;
  }
  // The drag holds the pointer from its start to its end; other pointer
  // events are not the mover's.
  EXPECT_EQ((std::vector<SentMessage>{{GuiMsgExclusiveMouse, 4, 10000, 0, 0, 10000},
                                      {GuiMsgExclusiveMouse, 0, 10000, 0, 0, 10000}}),
            m_sent);
  EXPECT_EQ(EventResultUnhandled,
            mover->OnMouseEvent({}, CPointerEventRecord(ActionMouseLeftClick)));
}

TEST_F(GUIMoverControlTest, ResizeKeepsItsSizeWithinTheLimits)
{
  std::unique_ptr<CGUIResizeControl> resize = Make<CGUIResizeControl>("resize");
  ASSERT_NE(nullptr, resize);
  EXPECT_EQ(GuiControlResize, resize->GetControlType());
  // For this control the limits are sizes: width from 45 to 60 and height from 30 to 50.
  resize->SetLimits(45, 30, 60, 50);
  unsigned int time = 0;
  // Steps of the unrounded speed: 1, 1.2, 1.4 ...
  const float widths[] = {51, 52.2f, 53.6f, 55.2f, 57, 59, 60, 60};
  for (float width : widths)
  {
    Step(*resize, time += 100);
    resize->OnRight();
    EXPECT_FLOAT_EQ(width, resize->GetWidth());
  }
  for (int i = 0; i < 20; ++i)
  {
    Step(*resize, time += 100);
    resize->OnLeft();
  }
  EXPECT_FLOAT_EQ(45, resize->GetWidth()) << "no narrower than x1";
  // Analog amounts count double here too: the width grows by 2 to 47, and the height shrinks by 4,
  // from 40 to 36.
  resize->OnAction(CAction(ActionAnalogMove, 1.0f, 2.0f, ""));
  EXPECT_FLOAT_EQ(47, resize->GetWidth());
  EXPECT_FLOAT_EQ(36, resize->GetHeight());
  resize->OnMouseEvent({}, CPointerEventRecord(ActionMouseDrag, 0, 0, 100, -100, 2));
  EXPECT_FLOAT_EQ(60, resize->GetWidth());
  EXPECT_FLOAT_EQ(30, resize->GetHeight());
}

TEST_F(GUIMoverControlTest, FocusPulsesAndSelectClicks)
{
  std::unique_ptr<CGUIMoverControl> mover = Make<CGUIMoverControl>("mover");
  std::unique_ptr<CGUIResizeControl> resize = Make<CGUIResizeControl>("resize");
  ASSERT_TRUE(mover && resize);
  Step(*mover, 0);
  EXPECT_EQ(255, mover->GetFocusTexture().GetAlpha());
  EXPECT_TRUE(mover->GetNoFocusTexture().IsVisible());
  EXPECT_FALSE(mover->GetFocusTexture().IsVisible());

  mover->SetFocus(true);
  std::vector<int> alphas;
  // The 256 steps cover two pulses of 128 each, which is why the first half must equal the second.
  // Both textures get the same alpha, between 192 and 255, though just one of them is visible.
  for (unsigned int frame = 0; frame < 256; ++frame)
  {
    Step(*mover, 16 * frame);
    alphas.push_back(mover->GetFocusTexture().GetAlpha());
    EXPECT_EQ(alphas.back(), mover->GetNoFocusTexture().GetAlpha());
  }
  EXPECT_EQ(192, *std::min_element(alphas.begin(), alphas.end()));
  EXPECT_EQ(255, *std::max_element(alphas.begin(), alphas.end()));
  EXPECT_TRUE(std::equal(alphas.begin(), alphas.begin() + 128, alphas.begin() + 128));
  EXPECT_TRUE(mover->GetFocusTexture().IsVisible());
  EXPECT_FALSE(mover->GetNoFocusTexture().IsVisible());

  EXPECT_TRUE(mover->OnAction(CAction(ActionSelectItem, 1.0f, 0.0f, "")));
  EXPECT_TRUE(resize->OnAction(CAction(ActionSelectItem, 1.0f, 0.0f, "")));
  // Both controls were made with id 4, so their two click messages look the same.
  EXPECT_EQ((std::vector<SentMessage>{{GuiMsgClicked, 4, 10000, 0, 0, 10000},
                                      {GuiMsgClicked, 4, 10000, 0, 0, 10000}}),
            m_sent);
}

} // namespace
