/*
 * Drives the slider by keys, wheel, clicks and drags and checks its value, its reports and the
 * commands it runs. Clicked messages end up in m_sent and carry a percentage whatever the slider's
 * type, while built-in commands pass through the window manager to m_commands. A slider may also
 * follow a value from the info services, which it reads during a Step. Positions are easy to
 * trace: the bar starts at x 100 and is 200 wide, so 2 pixels are one percent.
 */
#include "gui/controls/GUISliderControl.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/test/ValueControlTest.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace
{

// The built-in commands the sliders send through the window manager.
class CCommands : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgExecute)
      commands.push_back(message.GetStringParam());
    return false;
  }
  std::vector<std::string> commands;
};

class GUISliderControlTest : public ValueControlTest
{
protected:
  void SetUp() override
  {
    ValueControlTest::SetUp();
    CGUIWindowManager::GetInstance().AddMsgTarget(&m_commands);
  }
  // Runs before the fixture's members are destroyed, so m_commands still exists while the manager
  // that was given its address shuts down.
  void TearDown() override { CGUIWindowManager::GetInstance().DeInitialize(); }

  // A bar 200 wide at x 100.
  std::unique_ptr<CGUISliderControl> Slider(int type, const std::string& action = "")
  {
    auto slider = std::make_unique<CGUISliderControl>(1, 13, 100, 50, 200, 20, CTextureInfo(),
                                                      CTextureInfo(), CTextureInfo(), type);
    // The action is set before the first Step, so a slider whose action has an info value shows it
    // as soon as this returns.
    slider->SetAction(action);
    slider->AllocResources();
    Step(*slider);
    return slider;
  }

  // The percentages reported so far, oldest first, since m_sent was last cleared.
  std::vector<int> Clicks() const
  {
    std::vector<int> percents;
    for (const SentMessage& sent : Sent(GuiMsgClicked))
      percents.push_back(sent.param1);
    return percents;
  }

  CCommands m_commands;
};

TEST_F(GUISliderControlTest, KeysAndWheelStepAndReportThePercentage)
{
  auto slider = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE);
  slider->SetPercentage(95);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(slider->OnAction(CAction(2)));
  EXPECT_EQ((std::vector<int>{96, 97, 98}), Clicks());
  EXPECT_EQ(EventResultHandled,
            slider->OnMouseEvent(CPoint(150, 60), CPointerEventRecord(ActionMouseWheelUp)));
  // One wheel event goes from 98 to 100, where a key step would have stopped at 99.
  EXPECT_EQ(100, slider->GetIntValue());
  // The bar covers y 50 to 70, so a wheel event at y 200 is not the slider's.
  EXPECT_EQ(EventResultUnhandled,
            slider->OnMouseEvent(CPoint(150, 200), CPointerEventRecord(ActionMouseWheelUp)));
  EXPECT_EQ("100%", slider->GetDescription());
  EXPECT_FALSE(slider->OnAction(CAction(3))) << "up is not the slider's";
  for (const SentMessage& sent : Sent(GuiMsgClicked))
    EXPECT_EQ(13, sent.sender);
}

TEST_F(GUISliderControlTest, ClicksSetTheValueFromThePosition)
{
  const struct
  {
    int type, start, end;
    float x;
    int expected;
  } cases[] = {
      {CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE, 0, 100, 100, 0},
      {CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE, 0, 100, 300, 100},
      // A quarter of 0..10 is 2.5: 2 after 0.49 is added and truncated.
      {CGUISliderControl::SLIDER_CONTROL_TYPE_INT, 0, 10, 150, 2},
      {CGUISliderControl::SLIDER_CONTROL_TYPE_INT, 0, 10, 300, 10},
  };
  for (const auto& c : cases)
  {
    m_sent.clear();
    auto slider = Slider(c.type);
    slider->SetRange(c.start, c.end);
    EXPECT_EQ(EventResultHandled,
              slider->OnMouseEvent(CPoint(c.x, 60), CPointerEventRecord(ActionMouseLeftClick)));
    EXPECT_EQ(c.expected, slider->GetIntValue()) << c.type << " at " << c.x;
    ASSERT_EQ(1u, Clicks().size());
  }
  auto slider = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_INT);
  slider->SetRange(0, 10);
  slider->OnMouseEvent(CPoint(150, 60), CPointerEventRecord(ActionMouseLeftClick));
  // The report follows the rounded value, not the pointer: x 150 is 25% of the bar, but the value
  // 2 of 0..10 is 20%.
  EXPECT_EQ(20, Clicks().back()) << "the click carries the percentage";
  EXPECT_EQ(EventResultUnhandled,
            slider->OnMouseEvent(CPoint(150, 10), CPointerEventRecord(ActionMouseLeftClick)));
}

TEST_F(GUISliderControlTest, RangeEndsExchangeWhenTheyCross)
{
  auto slider = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_INT);
  slider->SetRange(0, 100);
  slider->SetRangeSelection(true);
  slider->SetIntValue(30, 0);
  slider->SetIntValue(60, 1, true);
  EXPECT_EQ(1, slider->GetCurrentSelector());
  // Moving the upper end from 60 to 20 passes the lower end at 30. The values change places to
  // keep the lower one first, and the selector follows the moved value to index 0.
  slider->SetIntValue(20, 1, true);
  EXPECT_EQ(20, slider->GetIntValue(0));
  EXPECT_EQ(30, slider->GetIntValue(1));
  EXPECT_EQ(0, slider->GetCurrentSelector());
  EXPECT_EQ("[20, 30]", slider->GetDescription());
  EXPECT_TRUE(slider->OnAction(CAction(7)));
  EXPECT_EQ(1, slider->GetCurrentSelector());

  // A click nearer the lower end takes that one.
  slider->OnMouseEvent(CPoint(120, 60), CPointerEventRecord(ActionMouseLeftClick));
  EXPECT_EQ(10, slider->GetIntValue(0));
  EXPECT_EQ(0, slider->GetCurrentSelector());
}

TEST_F(GUISliderControlTest, FloatStepsReachTheEndAndEmptyRangesStayAtTheStart)
{
  auto slider = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT);
  slider->SetFloatRange(0.0f, 1.0f);
  slider->SetInterval(0.1f);
  for (int i = 0; i < 10; ++i)
    slider->Move(1);
  // Ten additions of 0.1f do not sum to exactly 1 in float, yet the comparison is exact, so the
  // slider has to land on the end itself. The way back to 0 asks for the same.
  EXPECT_EQ(1.0f, slider->GetFloatValue());
  EXPECT_EQ(100, Clicks().back());
  for (int i = 0; i < 10; ++i)
    slider->Move(-1);
  EXPECT_EQ(0.0f, slider->GetFloatValue());
  // A new range also resets the values: the first goes to the start and the second to the end.
  slider->SetRange(2, 5);
  EXPECT_EQ(2.0f, slider->GetFloatValue(0));
  EXPECT_EQ(5.0f, slider->GetFloatValue(1));

  m_sent.clear();
  auto empty = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_INT);
  // Start and end are equal, so a share of the range would mean dividing by zero. The proportion
  // is 0 instead, and the nib stays at the bar's start although the click was at 75%.
  empty->SetRange(5, 5);
  empty->OnMouseEvent(CPoint(250, 60), CPointerEventRecord(ActionMouseLeftClick));
  EXPECT_EQ(0.0f, empty->GetProportion());
  EXPECT_EQ(std::vector<int>{0}, Clicks());
  Step(*empty);
  EXPECT_FLOAT_EQ(100, empty->GetNib().GetXPosition());

  auto text = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_INT);
  text->SetTextValue("Auto");
  EXPECT_EQ("Auto", text->GetDescription());
}

TEST_F(GUISliderControlTest, VolumeRunsOnEveryDragStepAndSeekWhenTheDragEnds)
{
  // The drag passes 25, 50 and 75 percent and the click after it sets 100. Volume sends a command
  // at all four; seek skips the two steps before the drag ends. The capital in "Volume" shows that
  // case does not matter, as the next test uses "volume".
  const struct
  {
    std::string action;
    std::vector<std::string> commands;
  } cases[] = {
      {"Volume",
       {"SetVolume(25.000000)", "SetVolume(50.000000)", "SetVolume(75.000000)",
        "SetVolume(100.000000)"}},
      {"seek",
       {"PlayerControl(SeekPercentage(75.000000))", "PlayerControl(SeekPercentage(100.000000))"}},
      // No such action: the slider only reports.
      {"brightness", {}},
  };
  for (const auto& c : cases)
  {
    m_commands.commands.clear();
    m_sent.clear();
    auto slider = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE, c.action);
    const struct
    {
      float x;
      unsigned int state;
    } drag[] = {{150, 1}, {200, 2}, {250, 3}};
    for (const auto& step : drag)
      slider->OnMouseEvent(CPoint(step.x, 60),
                           CPointerEventRecord(ActionMouseDrag, step.x, 60, 0, 0, step.state));
    EXPECT_FALSE(slider->IsDragging());
    slider->OnMouseEvent(CPoint(300, 60), CPointerEventRecord(ActionMouseLeftClick));
    EXPECT_EQ(c.commands, m_commands.commands) << c.action;
    // The reports are the same for all three actions; only the commands differ.
    EXPECT_EQ((std::vector<int>{25, 50, 75, 100}), Clicks()) << c.action;
    const std::vector<SentMessage> captures = Sent(GuiMsgExclusiveMouse);
    // Control 13 takes the mouse when the drag starts, and sender 0 releases it at the end. The
    // later click captures nothing.
    ASSERT_EQ(2u, captures.size());
    EXPECT_EQ(13, captures[0].sender);
    EXPECT_EQ(0, captures[1].sender);
  }
}

TEST_F(GUISliderControlTest, TheActionsInfoIsFollowedExceptWhileSeeking)
{
  // Declared before info because the lambda holds it by reference and must not outlive it. The
  // volume slider ends at 70 and so reads id 32; the seek slider ends at 40 and reads id 22.
  std::map<int, int> values = {{22, 40}, {32, 70}, {500, 10}};
  testsupport::CScopedServices<GUIInfoManagerServices> info;
  info.Update([&values](GUIInfoManagerServices& table) {
    table.getInt = [&values](int& value, int id, int, const CGUIListItem*) {
      const auto found = values.find(id);
      if (found == values.end())
        return false;
      // value is written just for known ids; for others it stays as it was and false is returned.
      value = found->second;
      return true;
    };
  });
  auto volume = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE, "volume");
  EXPECT_EQ(70, volume->GetIntValue());
  auto seek = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE, "seek");
  EXPECT_EQ(40, seek->GetIntValue());
  // x 280 is (280 - 100) / 200 = 90%. The drag is left open, so the next Step would bring back 40
  // if it still read the info.
  seek->OnMouseEvent(CPoint(280, 60), CPointerEventRecord(ActionMouseDrag, 280, 60, 0, 0, 1));
  Step(*seek);
  EXPECT_EQ(90, seek->GetIntValue()) << "the player's position is not read back mid-drag";
  // Without an action the slider follows the id given to SetInfo.
  auto plain = Slider(CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE);
  plain->SetInfo(500);
  Step(*plain);
  EXPECT_EQ(10, plain->GetIntValue());
}

} // namespace
