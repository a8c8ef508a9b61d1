/*
 * Checks a button's automatic width, focus pulse, click sequence and message handling. Clicks
 * leave by two routes, a message to the parent window and the execution of actions through a
 * replaced service, and the fixture records both in one list so that their order can be compared.
 * Buttons are built with a test font and put through one process pass before a test sees them;
 * later changes to labels or focus need another pass before their drawn result is read.
 */
#include "gui/controls/GUIButtonControl.h"

#include "gui/SkinActionServices.h"
#include "gui/controls/test/LabelTestFont.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// One recorded message from either route. Those caught by the window carry 1 as the control and an
// empty command, whatever the message itself held.
struct Sent
{
  int message, sender, control;
  std::string command;
};

class GUIButtonControlTest : public LabelFontTest
{
protected:
  void SetUp() override
  {
    LabelFontTest::SetUp();
    m_actions.Update([this](SkinActionServices& table) {
      table.sendMessage = [this](CGUIMessage& message, int) {
        m_sent.push_back({message.GetMessage(), message.GetSenderId(), message.GetControlId(),
                          message.GetStringParam()});
        return true;
      };
    });
  }

  CTextStyle Style(float offsetX = 0)
  {
    CTextStyle style;
    // The style holds a plain pointer, so the fixture's font has to outlive the buttons that use
    // it.
    style.font = m_font.get();
    style.offsetX = offsetX;
    return style;
  }

  // A width of 0 together with a minimum asks for automatic width. The closing pass at time 0
  // works out the layout, so the width can be read straight away.
  std::unique_ptr<CGUIButtonControl> Button(float width, float minWidth, const std::string& label,
                                            const std::string& label2 = "", float offsetX = 0)
  {
    auto button = std::make_unique<CGUIButtonControl>(1, 5, 0, 0, width, 40, CTextureInfo(),
                                                      CTextureInfo(), Style(offsetX));
    button->SetMinWidth(minWidth);
    button->SetLabel(label);
    button->SetLabel2(label2);
    Step(*button, 0);
    return button;
  }

  static void Step(CGUIControl& control, unsigned int time)
  {
    CDirtyRegionList dirty;
    control.DoProcess(time, dirty);
  }

  static CSkinActionList Actions(const std::string& command)
  {
    CSkinActionList actions;
    actions.Append("", command);
    return actions;
  }

  std::vector<Sent> m_sent;
  // Runs inside the window's handling of a message, after it has been recorded, so a test can
  // change or delete the button in the middle of a click.
  std::function<void()> m_onClicked;
  // The buttons' window, 1.
  testsupport::CMessageWindow m_window{
      1, [this](CGUIMessage& message) {
        m_sent.push_back({message.GetMessage(), message.GetSenderId(), 1, ""});
        if (m_onClicked)
          m_onClicked();
        return true;
      }};
  testsupport::CScopedServices<SkinActionServices> m_actions;
};

TEST_F(GUIButtonControlTest, TheWidthFollowsTheTextBetweenItsLimits)
{
  const float ab = Width(L"ab");
  const float wide = Width(L"A much longer button text");
  const struct
  {
    float width, minWidth;
    std::string label, label2;
    float offsetX, expected;
  } cases[] = {
      {300, 0, "A much longer button text", "", 0, 300},
      // "auto" without a maximum grows without limit, never below the minimum.
      {0, 1, "A much longer button text", "", 0, wide},
      {0, 100, "ab", "", 0, 100},
      {0, 1, "ab", "ab", 5, ab + 10 + ab + 10 + 10},
      // A minimum above the maximum: the maximum for wide text only.
      {50, 100, "A much longer button text", "", 0, 50},
      {50, 100, "ab", "", 0, 100},
  };
  for (const auto& c : cases)
  {
    auto button = Button(c.width, c.minWidth, c.label, c.label2, c.offsetX);
    EXPECT_FLOAT_EQ(c.expected, button->GetWidth()) << c.label << " / " << c.label2;
  }
}

TEST_F(GUIButtonControlTest, TheFocusedTexturePulses)
{
  auto button = Button(100, 0, "ab");
  button->SetPulseOnSelect(true);
  button->SetFocus(true);
  Step(*button, 10);
  // The first focused pass already lowers the alpha by 2 from 255. The passes below then have to
  // reach both ends of the swing, 192 and 255.
  EXPECT_EQ(253, button->GetFocusTexture().GetAlpha());
  EXPECT_TRUE(button->GetFocusTexture().IsVisible());
  EXPECT_FALSE(button->GetNoFocusTexture().IsVisible());
  std::vector<int> alphas;
  for (int pass = 1; pass < 128; ++pass)
  {
    Step(*button, 10 + pass);
    alphas.push_back(button->GetFocusTexture().GetAlpha());
  }
  EXPECT_EQ(192, *std::min_element(alphas.begin(), alphas.end()));
  EXPECT_EQ(255, *std::max_element(alphas.begin(), alphas.end()));

  auto steady = Button(100, 0, "ab");
  steady->SetPulseOnSelect(false);
  // Without the pulse, the focus texture keeps the button's own alpha on every pass.
  steady->SetAlpha(200);
  steady->SetFocus(true);
  for (int pass = 0; pass < 10; ++pass)
    Step(*steady, pass);
  EXPECT_EQ(200, steady->GetFocusTexture().GetAlpha());
}

TEST_F(GUIButtonControlTest, SelectTellsTheWindowThenRunsTheClickActions)
{
  auto button = Button(100, 0, "ab");
  button->SetClickActions(Actions("ActivateWindow(home)"));
  EXPECT_TRUE(button->OnAction(CAction(7)));
  // The window is told first and the command follows, so the window can react before any action
  // runs.
  ASSERT_EQ(2u, m_sent.size());
  EXPECT_EQ(GuiMsgClicked, m_sent[0].message);
  EXPECT_EQ(5, m_sent[0].sender);
  EXPECT_EQ(1, m_sent[0].control);
  EXPECT_EQ(GuiMsgExecute, m_sent[1].message);
  EXPECT_EQ("ActivateWindow(home)", m_sent[1].command);

  // A pointer's left click is a select; other pointer events are not ours.
  m_sent.clear();
  EXPECT_EQ(EventResultHandled,
            button->OnMouseEvent(CPoint(1, 1), CPointerEventRecord(ActionMouseLeftClick)));
  EXPECT_EQ(2u, m_sent.size());
  EXPECT_EQ(EventResultUnhandled, button->OnMouseEvent(CPoint(1, 1), CPointerEventRecord(101)));

  // The window rewrites the actions, then closes and deletes the button.
  m_sent.clear();
  // Released from the smart pointer because the callback deletes the button itself; keeping
  // ownership would delete it twice.
  CGUIButtonControl* doomed = button.release();
  m_onClicked = [&] {
    doomed->SetClickActions(Actions("Rewritten"));
    delete doomed;
    doomed = nullptr;
  };
  doomed->OnClick();
  ASSERT_EQ(2u, m_sent.size());
  // The original command still runs although it was replaced and the button deleted during the
  // click. OnClick therefore has to work from its own copy of the actions and must not touch the
  // button once the window has been told.
  EXPECT_EQ("ActivateWindow(home)", m_sent[1].command);
  EXPECT_EQ(nullptr, doomed);
}

TEST_F(GUIButtonControlTest, SelectionAndLabelMessages)
{
  auto button = Button(300, 0, "ab");
  CGUIMessage select(GuiMsgSetSelected, 1, 5);
  EXPECT_TRUE(button->OnMessage(select));
  CGUIMessage query(GuiMsgIsSelected, 1, 5);
  EXPECT_TRUE(button->OnMessage(query));
  EXPECT_EQ(1, query.GetParam1());
  // A pass clears the invalidation left by the first selection; without it the check after the
  // repeated message would prove nothing.
  Step(*button, 10);
  ASSERT_FALSE(button->IsInvalidated());
  EXPECT_TRUE(button->OnMessage(select));
  EXPECT_FALSE(button->IsInvalidated()) << "already selected";

  CGUIMessage label2(GuiMsgLabel2Set, 1, 5);
  label2.SetLabel("right");
  EXPECT_TRUE(button->OnMessage(label2));
  Step(*button, 20);
  EXPECT_EQ("right", button->GetLabel2());
  // The label's rectangle is only up to date after the pass above. With no side offset its right
  // edge meets the button's, at 300.
  const CRect& right = button->GetLabel2Component().GetRenderRect();
  EXPECT_FLOAT_EQ(300, right.x2);
  EXPECT_EQ(FONT_ALIGN_RIGHT | FONT_TRUNCATED, button->GetLabel2Component().GetStyle().align);
}

} // namespace
