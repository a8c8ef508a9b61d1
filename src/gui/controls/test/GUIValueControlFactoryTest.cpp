/*
 * Checks that the control factory turns XML into the right value controls and that type-specific
 * elements take effect. Make parses a snippet and returns the control, which the tests then drive
 * through actions and messages to see the settings at work.
 */
#include "core/VRINTinyXML.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIScrollBar.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/GUIToggleButtonControl.h"
#include "gui/controls/test/ValueControlTest.h"
#include "gui/engine/GUIControlFactory.h"
#include "input/lib/Action.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

class GUIValueControlFactoryTest : public ValueControlTest
{
protected:
  void SetUp() override
  {
    // The base fixture is set up first, then the creators are registered that Make's factory
    // needs.
    ValueControlTest::SetUp();
    RegisterGUIControls();
  }

  static std::unique_ptr<CGUIControl> Make(const std::string& xml)
  {
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    return std::unique_ptr<CGUIControl>(
        factory.Create(1, CRect(0, 0, 1280, 720), document.RootElement()));
  }
};

TEST_F(GUIValueControlFactoryTest, EachValueControlTypeIsMadeFromItsWord)
{
  // The type values are written as plain numbers, so renumbering a control type fails here even if
  // the factory stays consistent with itself.
  const std::pair<const char*, int> types[] = {
      {"checkmark", 2},    {"radiobutton", 10},   {"togglebutton", 18}, {"selectbutton", 12},
      {"spincontrol", 15}, {"spincontrolex", 16}, {"scrollbar", 28},    {"slider", 13},
      {"sliderex", 14},    {"progress", 9},
  };
  for (const auto& [word, type] : types)
  {
    auto control = Make(std::string("<control type=\"") + word + "\" id=\"7\"/>");
    ASSERT_NE(nullptr, control) << word;
    EXPECT_EQ(type, control->GetControlType()) << word;
    EXPECT_EQ(7, control->GetID()) << word;
  }
}

TEST_F(GUIValueControlFactoryTest, TheElementsReachTheControls)
{
  auto toggle = Make("<control type=\"togglebutton\" id=\"7\"><label>Play</label>"
                     "<altlabel>Pause</altlabel><altclick>Alternate</altclick></control>");
  auto* button = static_cast<CGUIToggleButtonControl*>(toggle.get());
  button->OnAction(CAction(7));
  EXPECT_EQ("Pause", button->GetDescription());
  // The first click selected the toggle; this second one deselects it, which is the click that
  // runs the altclick command.
  button->OnAction(CAction(7));
  ASSERT_FALSE(Sent(GuiMsgExecute).empty());
  EXPECT_EQ("Alternate", Sent(GuiMsgExecute).back().command);

  auto page = Make("<control type=\"spincontrol\" id=\"7\"><subtype>page</subtype>"
                   "<showonepage>false</showonepage></control>");
  // The parameters are the page size and the item count. Ten items on a page of ten make a single
  // page, and showonepage false then hides the control.
  CGUIMessage fits(GuiMsgLabelReset, 50, 7, 10, 10);
  page->OnMessage(fits);
  EXPECT_FALSE(page->IsVisible());

  auto floats = Make("<control type=\"spincontrol\" id=\"7\"><subtype>float</subtype>"
                     "<range>0.5,2,0.5</range></control>");
  auto* spin = static_cast<CGUISpinControl*>(floats.get());
  EXPECT_FLOAT_EQ(0.5f, spin->GetFloatValue());
  // MoveDown raises the value by one interval, from 0.5 to 1.0. The upper end of 2 is reported by
  // GetMaximum as 20.
  spin->MoveDown(false);
  EXPECT_FLOAT_EQ(1.0f, spin->GetFloatValue());
  EXPECT_EQ(20, spin->GetMaximum());

  auto horizontal = Make("<control type=\"scrollbar\" id=\"7\"><width>400</width>"
                         "<height>20</height><orientation>horizontal</orientation></control>");
  auto* bar = static_cast<CGUIScrollBar*>(horizontal.get());
  EXPECT_TRUE(bar->OnAction(CAction(2))) << "right moves a horizontal bar";
  // One action brings the offset to 10, though the XML sets no page size.
  EXPECT_EQ(10, bar->GetOffset());
}

} // namespace
