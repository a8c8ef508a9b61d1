/*
 * Builds a check mark and a radio button in code and checks their geometry, toggling, images,
 * second label and selection condition. Both builders give their control the same parent, position
 * and size, so expected coordinates can be written out as numbers. Input goes straight into
 * OnAction() or OnMouseEvent(); results are read from the control and from m_sent, which collects
 * the messages sent on a click. The on/off word and the condition are brought up to date by
 * Step(), so a test has to step before it reads them.
 */
#include "gui/LocalizeStrings.h"
#include "gui/controls/GUICheckMarkControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/test/ValueControlTest.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

CTextureInfo Texture(const std::string& name)
{
  CTextureInfo info;
  info.filename = name;
  return info;
}

class GUICheckMarkRadioTest : public ValueControlTest
{
protected:
  // The language file is read through the virtual file system.
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  // The 20 by 30 near the end is the size of the mark itself, on which the expected widths and
  // heights are built; the 300 by 40 is only a starting size.
  std::unique_ptr<CGUICheckMarkControl> CheckMark(const std::string& label, uint32_t align)
  {
    auto mark = std::make_unique<CGUICheckMarkControl>(1, 5, 100, 50, 300, 40, Texture("on"),
                                                       Texture("off"), 20, 30, Style(0, align));
    mark->SetLabel(label);
    return mark;
  }

  std::unique_ptr<CGUIRadioButtonControl> Radio(float radioWidth = 0,
                                                const std::string& label2 = "")
  {
    auto radio = std::make_unique<CGUIRadioButtonControl>(
        1, 6, 100, 50, 300, 40, CTextureInfo(), CTextureInfo(), Style(), Texture("on-focus"),
        Texture("on-nofocus"), Texture("off-focus"), Texture("off-nofocus"), Texture("on-disabled"),
        Texture("off-disabled"));
    radio->SetLabel("Radio");
    radio->SetLabel2(label2);
    // A zero width leaves the image at its default size, which the placement test relies on; a
    // non-zero one counts as a size of its own and turns off the on/off word.
    radio->SetRadioDimensions(0, 0, radioWidth, 0);
    return radio;
  }
};

TEST_F(GUICheckMarkRadioTest, TheCheckMarkSizesToItsTextAndPutsTheMarkByAlignment)
{
  const float text = Width(L"Subtitles");
  // The width is mark, text and a gap of 5. Left-aligned text starts at 100 and the mark follows
  // at 100 + text + 5; for the other two alignments the mark comes first and the text starts at
  // 100 + 20 + 5 = 125.
  const struct
  {
    std::string label;
    uint32_t align;
    float width, markX, textX;
  } cases[] = {
      {"Subtitles", 0, 20 + text + 5, 100 + text + 5, 100},
      {"Subtitles", FONT_ALIGN_RIGHT, 20 + text + 5, 100, 125},
      {"Subtitles", FONT_ALIGN_CENTER_X, 20 + text + 5, 100, 125},
      {"", 0, 25, 105, 100},
  };
  for (const auto& c : cases)
  {
    auto mark = CheckMark(c.label, c.align);
    mark->Render();
    EXPECT_FLOAT_EQ(c.width, mark->GetWidth()) << c.label << " " << c.align;
    EXPECT_FLOAT_EQ(30, mark->GetHeight());
    EXPECT_FLOAT_EQ(c.markX, mark->GetCheckMarkNoFocus().GetXPosition()) << c.align;
    EXPECT_FLOAT_EQ(c.textX, mark->GetLabelComponent().GetMaxRect().x1) << c.align;
  }
}

TEST_F(GUICheckMarkRadioTest, ClicksToggleAndTellTheWindow)
{
  // The check mark carries the action id, the radio 0.
  auto mark = CheckMark("Subtitles", 0);
  EXPECT_TRUE(mark->OnAction(CAction(7)));
  EXPECT_TRUE(mark->GetSelected());
  // The point is outside the control, which starts at 100, 50, and the click still counts:
  // OnMouseEvent() does no hit test of its own.
  EXPECT_EQ(EventResultHandled,
            mark->OnMouseEvent(CPoint(1, 1), CPointerEventRecord(ActionMouseLeftClick)));
  EXPECT_FALSE(mark->GetSelected());
  EXPECT_EQ(EventResultUnhandled, mark->OnMouseEvent(CPoint(1, 1), CPointerEventRecord(104)));
  // One message per toggle; the event that was not handled sent none.
  ASSERT_EQ(2u, m_sent.size());
  for (const SentMessage& sent : m_sent)
  {
    EXPECT_EQ(GuiMsgClicked, sent.message);
    EXPECT_EQ(5, sent.sender);
    EXPECT_EQ(1, m_window);
    EXPECT_EQ(7, sent.param1);
  }

  // Both halves share m_sent, so it is emptied before the radio adds its own.
  m_sent.clear();
  auto radio = Radio();
  radio->SetClickActions(Actions("Mute"));
  EXPECT_TRUE(radio->OnAction(CAction(7)));
  EXPECT_TRUE(radio->IsSelected());
  ASSERT_EQ(2u, m_sent.size());
  EXPECT_EQ(GuiMsgClicked, m_sent[0].message);
  EXPECT_EQ(0, m_sent[0].param1);
  EXPECT_EQ("Mute", m_sent[1].command);
  EXPECT_EQ("Radio (*)", radio->GetDescription());
}

TEST_F(GUICheckMarkRadioTest, TheRadioImageFollowsStateFocusAndEnable)
{
  // Focus picks the image only while the control is enabled; disabled, the selection alone
  // decides.
  const struct
  {
    bool selected, focused, enabled;
    std::string image;
  } cases[] = {
      {true, true, true, "on-focus"},       {true, false, true, "on-nofocus"},
      {false, true, true, "off-focus"},     {false, false, true, "off-nofocus"},
      {true, true, false, "on-disabled"},   {true, false, false, "on-disabled"},
      {false, true, false, "off-disabled"}, {false, false, false, "off-disabled"},
  };
  for (const auto& c : cases)
  {
    auto radio = Radio();
    radio->SetSelected(c.selected);
    radio->SetFocus(c.focused);
    radio->SetEnabled(c.enabled);
    EXPECT_EQ(c.image, radio->GetRadioImage().GetFileName())
        << c.selected << c.focused << c.enabled;
  }

  // Without its own offset the image sits 8 pixels inside the right edge,
  // centred vertically.
  auto radio = Radio();
  EXPECT_FLOAT_EQ(100 + 300 - 8 - 16, radio->GetRadioImage().GetXPosition());
  EXPECT_FLOAT_EQ(50 + 12, radio->GetRadioImage().GetYPosition());
  // An offset of its own counts from the control's top left corner: 100 + 10 and 50 + 4.
  radio->SetRadioDimensions(10, 4, 0, 0);
  EXPECT_FLOAT_EQ(110, radio->GetRadioImage().GetXPosition());
  EXPECT_FLOAT_EQ(54, radio->GetRadioImage().GetYPosition());
}

TEST_F(GUICheckMarkRadioTest, TheOnOffWordFillsAnUnusedSecondLabel)
{
  testsupport::CTempFolder folder;
  const auto po = folder.Root() / "strings.po";
  testsupport::WriteFile(po, "msgid \"\"\nmsgstr \"\"\n\n"
                             "msgctxt \"#351\"\nmsgid \"Off\"\nmsgstr \"\"\n\n"
                             "msgctxt \"#16041\"\nmsgid \"On\"\nmsgstr \"\"\n");
  CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
  ASSERT_TRUE(strings.LoadPoFile(po.string(), true));

  auto radio = Radio();
  Step(*radio);
  EXPECT_EQ("Off", radio->GetLabel2());
  radio->OnAction(CAction(7));
  Step(*radio);
  EXPECT_EQ("On", radio->GetLabel2());

  // A size of its own for the image, or a second label, keeps the word out.
  auto sized = Radio(24);
  Step(*sized);
  EXPECT_EQ("", sized->GetLabel2());
  auto labelled = Radio(0, "Mine");
  Step(*labelled);
  EXPECT_EQ("Mine", labelled->GetLabel2());
  // The application strings are shared by the whole process; left loaded, they would reach later
  // tests.
  strings.RemoveAll();
}

TEST_F(GUICheckMarkRadioTest, AConditionOverridesAClickOnTheNextPass)
{
  testsupport::CScriptedInfoManager info;
  info.SetCondition("player.muted", false);
  auto radio = Radio();
  radio->SetToggleSelect("player.muted");
  Step(*radio);
  EXPECT_FALSE(radio->IsSelected());
  // The click flips the selection at once and is reported, but the condition still says false, so
  // the next pass puts it back.
  radio->OnAction(CAction(7));
  EXPECT_TRUE(radio->IsSelected());
  EXPECT_EQ(1u, Sent(GuiMsgClicked).size()) << "the click is still reported";
  Step(*radio);
  EXPECT_FALSE(radio->IsSelected());
  info.SetCondition("player.muted", true);
  Step(*radio);
  EXPECT_TRUE(radio->IsSelected());
}

} // namespace
