/*
 * Builds text boxes from XML through the control factory and checks their paging, smooth
 * scrolling, auto scrolling and auto height. The fixture creates a box with id 30 for window
 * 10000, hands it a text as a label message and lays that text out with UpdateInfo. Time passes
 * when a test calls Frame with a millisecond value of its own, so each animation can be sampled at
 * exact points. What the box sends its window collects in `sent`, while scroll conditions come
 * from the scripted info manager.
 */
#include "gui/controls/GUITextBox.h"

#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Lines of their own: without a font nothing wraps and each is 10 high.
std::string Lines(int count)
{
  std::string text;
  // The break goes in front of every line but the first, so no empty line trails the text and the
  // line count equals `count`. A count of 0 gives an empty string.
  for (int i = 0; i < count; ++i)
    text += (i > 0 ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

class GUITextBoxTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    RegisterGUIControls();
  }
  void TearDown() override { CGUIControlFactory::UnregisterCreator(GuiControlTextBox); }

  std::unique_ptr<CGUITextBox> Make(const std::string& elements, const std::string& text)
  {
    const std::string xml = "<control type=\"textbox\" id=\"30\"><width>300</width>" + elements +
                            "</control>";
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    std::unique_ptr<CGUIControl> control(
        factory.Create(10000, CRect(0, 0, 1920, 1080), document.RootElement()));
    EXPECT_NE(nullptr, control);
    EXPECT_EQ(GuiControlTextBox, control->GetControlType());
    std::unique_ptr<CGUITextBox> box(static_cast<CGUITextBox*>(control.release()));
    // The message is addressed to id 30, the id in the XML above. UpdateInfo then lays the text
    // out, so callers can read line counts, page sizes and an auto height straight away.
    CGUIMessage label(GuiMsgLabelSet, 0, 30);
    label.SetLabel(text);
    box->OnMessage(label);
    box->UpdateInfo();
    return box;
  }

  static void Frame(CGUIControl& control, unsigned int now)
  {
    CDirtyRegionList dirty;
    control.DoProcess(now, dirty);
  }

  // Declared before m_window because that window's handler writes here: members are destroyed in
  // reverse order, so the vector outlives the handler.
  std::vector<CGUIMessage> sent;
  testsupport::CScriptedInfoManager m_info;
  // The boxes' window, 10000.
  testsupport::CMessageWindow m_window{10000, [this](CGUIMessage& message) {
                                         sent.push_back(message);
                                         return true;
                                       }};
};

} // namespace

TEST_F(GUITextBoxTest, PagesAndThePageInfos)
{
  // With 25 lines and 10 to a page there are 3 pages, and the last valid offset is 25 - 10 = 15,
  // which is where a request for 99 ends up. Offset 12 is on page 12 / 10 + 1 = 2. Offset 15 would
  // give 2 by the same sum, but the end of the text counts as the last page, 3.
  const struct
  {
    int lines;
    const char* height;
    unsigned int perPage;
    unsigned int pages;
    int scrollTo;
    unsigned int offset;
    unsigned int page;
    bool hasNext;
    bool hasPrevious;
  } cases[] = {
      {25, "100", 10, 3, 0, 0, 1, true, false},
      {25, "100", 10, 3, 99, 15, 3, false, true},
      {25, "100", 10, 3, 8, 8, 1, true, false},
      {25, "100", 10, 3, 12, 12, 2, true, true},
      {3, "100", 10, 1, 5, 0, 1, false, false},
      {0, "100", 10, 0, 5, 0, 0, false, false},
      // Lower than one line: no page size, and one page for any text.
      {25, "5", 0, 1, 5, 5, 1, false, false},
      // An empty text lays nothing out: the first page size stands.
      {0, "5", 10, 0, 5, 0, 0, false, false},
  };
  for (const auto& c : cases)
  {
    auto box = Make(std::string("<height>") + c.height + "</height><scrolltime>0</scrolltime>",
                    Lines(c.lines));
    EXPECT_EQ(static_cast<size_t>(c.lines), box->GetLineCount());
    EXPECT_EQ(10.0f, box->GetItemHeight());
    EXPECT_EQ(c.perPage, box->GetItemsPerPage());
    box->ScrollToOffset(c.scrollTo);
    EXPECT_EQ(c.offset, box->GetOffset()) << c.lines << " " << c.scrollTo;
    EXPECT_EQ(std::to_string(c.pages), box->GetLabel(374)) << c.lines << " " << c.height;
    EXPECT_EQ(std::to_string(c.page), box->GetLabel(375)) << c.lines << " " << c.scrollTo;
    // Both conditions go by page, not by line: at offset 8 there are lines above, yet the box is
    // still on page 1 and reports no previous page.
    EXPECT_EQ(c.hasNext, box->GetCondition(371, 0)) << c.lines << " " << c.scrollTo;
    EXPECT_EQ(c.hasPrevious, box->GetCondition(372, 0)) << c.lines << " " << c.scrollTo;
    EXPECT_FALSE(box->CanFocus());
  }
}

TEST_F(GUITextBoxTest, APageRequestScrollsSmoothlyAndTellsThePageControl)
{
  auto box = Make("<height>100</height><pagecontrol>60</pagecontrol>", Lines(25));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(GuiMsgLabelReset, sent.back().GetMessage());
  EXPECT_EQ(60, sent.back().GetControlId());
  EXPECT_EQ(10, sent.back().GetParam1());
  EXPECT_EQ(25, sent.back().GetParam2());

  // This frame gives the box its current time, so the scroll requested next is measured from 1000.
  Frame(*box, 1000);
  CGUIMessage page(GuiMsgPageChange, 60, 30, 10);
  EXPECT_TRUE(box->OnMessage(page));
  // The offset is the target and changes at once; the pixel position follows over the next frames.
  EXPECT_EQ(10u, box->GetOffset());
  // 100 pixels in the default 200 ms.
  const struct
  {
    unsigned int time;
    float scroll;
    // The line told to the page control is the pixel position divided by 10 and rounded: 25 pixels
    // report 3, and 95 already report 10.
    int reported;
  } steps[] = {{1050, 25, 3}, {1100, 50, 5}, {1190, 95, 10}, {1250, 100, 10}, {1300, 100, 10}};
  for (const auto& step : steps)
  {
    Frame(*box, step.time);
    EXPECT_EQ(step.scroll, box->GetScrollOffset()) << step.time;
    EXPECT_EQ(GuiMsgItemSelect, sent.back().GetMessage());
    EXPECT_EQ(step.reported, sent.back().GetParam1()) << step.time;
  }
  // Back up, from the old page's position.
  box->ScrollToOffset(0);
  // The last frame was at 1300, so 1400 is halfway through the 200 ms and the box stands at 50 of
  // its 100 pixels.
  Frame(*box, 1400);
  EXPECT_EQ(50.0f, box->GetScrollOffset());
  Frame(*box, 1500);
  EXPECT_EQ(0.0f, box->GetScrollOffset());

  CGUIMessage other(GuiMsgPageChange, 61, 30, 10);
  box->OnMessage(other);
  EXPECT_EQ(0u, box->GetOffset());
}

TEST_F(GUITextBoxTest, AutoScrollWaitsStepsAndFadesBackToTheTop)
{
  m_info.SetCondition("Scroll.Allowed", true);
  auto box = Make("<height>100</height><autoscroll delay=\"300\" time=\"100\" "
                  "repeat=\"500\">Scroll.Allowed</autoscroll>",
                  Lines(13));
  unsigned int now = 1000;
  Frame(*box, now);
  // The wait, then a line every 100 ms until line 3 tops the page.
  const struct
  {
    unsigned int time;
    unsigned int offset;
    // Moving one line takes 10 pixels in 100 ms, so 50 ms into the first step the position is 5.
    // The frame at 1450 finds that step finished and leaves it at 10; the next step shows at 1500.
    // With 13 lines and 10 to a page, offset 3 is the end.
    float scroll;
  } steps[] = {{1300, 0, 0},  {1350, 1, 5},  {1400, 1, 10}, {1450, 1, 10}, {1500, 2, 15},
               {1550, 2, 20}, {1600, 2, 20}, {1650, 3, 25}, {1800, 3, 30}};
  for (const auto& step : steps)
  {
    Frame(*box, step.time);
    EXPECT_EQ(step.offset, box->GetOffset()) << step.time;
    EXPECT_EQ(step.scroll, box->GetScrollOffset()) << step.time;
  }
  // At the end the fade starts: 500 ms of delay, 1000 of fading.
  for (now = 1850; now < 3400; now += 50)
  {
    Frame(*box, now);
    ASSERT_EQ(3u, box->GetOffset()) << now;
  }
  // Accepts the return to the top on any frame from 3400 to 3550 and stops there, leaving `now`
  // one frame further on for the checks below.
  for (; now < 3600 && box->GetOffset() != 0; now += 50)
    Frame(*box, now);
  EXPECT_EQ(0u, box->GetOffset());
  EXPECT_EQ(0.0f, box->GetScrollOffset());

  // A false condition holds the wait at its start.
  m_info.SetCondition("Scroll.Allowed", false);
  for (unsigned int end = now + 1000; now < end; now += 50)
    Frame(*box, now);
  EXPECT_EQ(0u, box->GetOffset());
  m_info.SetCondition("Scroll.Allowed", true);
  for (unsigned int end = now + 400; now < end; now += 50)
    Frame(*box, now);
  EXPECT_EQ(1u, box->GetOffset());

  // Hidden, it starts again from the top.
  box->SetVisible(false);
  // The reset is checked after a frame has been processed with the box hidden.
  Frame(*box, now);
  EXPECT_EQ(0u, box->GetOffset());
  EXPECT_EQ(0.0f, box->GetScrollOffset());

  // A text shorter than a page never scrolls.
  auto shortBox = Make("<height>100</height><autoscroll delay=\"0\" time=\"100\"/>", Lines(5));
  for (now = 1000; now < 3000; now += 50)
    Frame(*shortBox, now);
  EXPECT_EQ(0u, shortBox->GetOffset());
}

TEST_F(GUITextBoxTest, AutoHeightFollowsTheTextBetweenItsBounds)
{
  const struct
  {
    int lines;
    float height;
    unsigned int perPage;
  } cases[] = {{3, 100, 10}, {20, 200, 20}, {50, 400, 40}};
  for (const auto& c : cases)
  {
    auto box = Make("<height min=\"100\" max=\"400\">auto</height>", Lines(c.lines));
    EXPECT_EQ(c.height, box->GetHeight()) << c.lines;
    EXPECT_EQ(c.perPage, box->GetItemsPerPage()) << c.lines;
  }
  auto fixed = Make("<height>250</height>", Lines(3));
  EXPECT_EQ(250.0f, fixed->GetHeight());
  EXPECT_EQ(Lines(3), fixed->GetDescription());

  // A new text starts at the top; the same text changes nothing.
  auto box = Make("<height>100</height><scrolltime>0</scrolltime>", Lines(30));
  box->ScrollToOffset(12);
  box->UpdateInfo();
  EXPECT_EQ(12u, box->GetOffset());
  CGUIMessage label(GuiMsgLabelSet, 0, 30);
  label.SetLabel(Lines(31));
  box->OnMessage(label);
  // The new label resets the offset before UpdateInfo has run; the new line count is read after
  // it.
  EXPECT_EQ(0u, box->GetOffset());
  box->UpdateInfo();
  EXPECT_EQ(31u, box->GetLineCount());

  // The copy gets no label message of its own, so its 31 lines come from the text that Clone
  // carried over.
  std::unique_ptr<CGUITextBox> copy(box->Clone());
  copy->UpdateInfo();
  EXPECT_EQ(31u, copy->GetLineCount());
  EXPECT_EQ(0u, copy->GetOffset());
}
