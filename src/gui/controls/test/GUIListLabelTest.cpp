/*
 * Checks list labels and the row layouts that hold them: where a label puts its box, when it
 * scrolls, what text it shows, and how default rows and clickable pieces are built. The fixture
 * swaps in service tables and a scripted info manager, so a test decides which skin version
 * applies and what an info name yields. Labels are mostly added to a layout's group, and the
 * group's state or a Process call with an item then drives them. Results are read back from the
 * label object or from the group's children, whose order the tests rely on.
 */
#include "gui/controls/GUIListLabel.h"

#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/TextureInfo.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIListGroup.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GUIMultiSelectTextControl.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/controls/test/LabelTestFont.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "items/FileItem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

class GUIListLabelTest : public LabelFontTest
{
protected:
  void SetUp() override
  {
    LabelFontTest::SetUp();
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    UseSkinGuiApi(false);
  }

  // The predicate answers true for the exact string "5.1.0" when older is set, and false for any
  // other version. A control that asks about a different version therefore sees a current skin in
  // both modes. Call this before building a control, as the tests do, because the label's box is
  // already checked straight after construction.
  void UseSkinGuiApi(bool older)
  {
    m_factory.Update([older](GUIControlFactoryServices& table) {
      table.isSkinGuiApiBelow = [older](const std::string& version) {
        return older && version == "5.1.0";
      };
    });
  }

  CTextStyle Style(std::uint32_t align = 0)
  {
    CTextStyle style;
    style.font = m_font.get();
    style.align = align;
    return style;
  }

  // Returns a raw pointer that the caller has to place: a test either wraps it in a unique_ptr or
  // hands it to a group with AddControl. The defaults give a left-aligned box from 0 to 200.
  CGUIListLabel* Label(const std::string& info, int mode = CGUIListLabel::SCROLL_WHEN_FOCUSED,
                       std::uint32_t align = 0, float x = 0, float width = 200)
  {
    return new CGUIListLabel(0, 0, x, 0, width, 30, Style(align), CInfoLabelText(info, "", 0),
                             mode);
  }

  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScopedServices<GUIControlFactoryServices> m_factory;
  testsupport::CScriptedInfoManager m_info;
};

} // namespace

TEST_F(GUIListLabelTest, OlderSkinsGiveTheAnchorOfAnAlignedLabelAsX)
{
  // With an older skin, x is the point the text is aligned to, so the box is moved left from 500:
  // by the full width for right alignment (500 - 200 = 300) and by half of it for centre (500 -
  // 100 = 400). Otherwise x is the left edge as given. Left alignment gives 500 either way.
  struct Case
  {
    bool older;
    std::uint32_t align;
    float x1;
    float x1AtWidth100;
  };
  const Case cases[] = {
      {true, FONT_ALIGN_RIGHT, 300, 400},
      {false, FONT_ALIGN_RIGHT, 500, 500},
      {true, FONT_ALIGN_CENTER_X, 400, 450},
      {false, FONT_ALIGN_CENTER_X, 500, 500},
      {true, 0, 500, 500},
  };
  for (const Case& test : cases)
  {
    UseSkinGuiApi(test.older);
    std::unique_ptr<CGUIListLabel> label(
        Label("Text", CGUIListLabel::SCROLL_NEVER, test.align, 500, 200));
    EXPECT_FLOAT_EQ(test.x1, label->GetLabel().GetMaxRect().x1) << test.older << test.align;
    EXPECT_FLOAT_EQ(200, label->GetLabel().GetMaxRect().Width());
    // A new width has to be applied from the anchor, not from the edge computed earlier. For the
    // older right-aligned case the box goes from 300..500 to 400..500; keeping the old edge would
    // leave x1 at 300.
    label->SetWidth(100);
    EXPECT_FLOAT_EQ(test.x1AtWidth100, label->GetLabel().GetMaxRect().x1)
        << test.older << test.align;
    EXPECT_FLOAT_EQ(100, label->GetLabel().GetMaxRect().Width());
  }
}

TEST_F(GUIListLabelTest, ScrollModesAndTheSelectedColourFollowTheRow)
{
  CGUIListItemLayout layout;
  const std::string wide = "A text far too wide for the label it is shown in, by a lot";
  // The order of the modes fixes the order of the children, and so the meaning of the three
  // positions in the expected vectors: with focus, never, always.
  for (const int mode : {CGUIListLabel::SCROLL_WHEN_FOCUSED, CGUIListLabel::SCROLL_NEVER,
                         CGUIListLabel::SCROLL_ALWAYS})
    layout.GetGroup().AddControl(Label(wide, mode));
  // Reads the children afresh at each call, so one lambda serves before and after a state change.
  // The cast holds because nothing but list labels was added to this group.
  const auto scrolling = [&layout] {
    std::vector<bool> result;
    for (const CGUIControl* child : layout.GetGroup().GetChildren())
      result.push_back(static_cast<const CGUIListLabel*>(child)->GetLabel().IsScrolling());
    return result;
  };
  EXPECT_EQ((std::vector<bool>{false, false, true}), scrolling());
  // The row's state reaches the labels through the group. The first label starts to scroll, the
  // other two keep what their mode says, and the text takes the selected colour.
  layout.GetGroup().SetState(true, true);
  EXPECT_EQ((std::vector<bool>{true, false, true}), scrolling());
  auto* first = static_cast<CGUIListLabel*>(layout.GetGroup().GetChildren().front());
  EXPECT_EQ(CGUILabel::COLOR_SELECTED, first->GetLabel().GetColorState());

  // Losing focus stops the marquee of a label that scrolls with its row.
  first->SetFocus(true);
  // Focus is set just before, so this call is a real loss of focus. The label stops scrolling
  // although the row itself has not been given a new state yet.
  first->SetFocus(false);
  EXPECT_EQ((std::vector<bool>{false, false, true}), scrolling());
  layout.GetGroup().SetState(false, false);
  EXPECT_EQ(CGUILabel::COLOR_TEXT, first->GetLabel().GetColorState());
  EXPECT_EQ((std::vector<bool>{false, false, true}), scrolling());
}

TEST_F(GUIListLabelTest, LabelsFollowTheItemAndKeepClearOfEachOther)
{
  const int labelInfo = m_info.AddInfo("ListItem.Label");
  const int label2Info = m_info.AddInfo("ListItem.Label2");
  m_info.SetItemLabel(labelInfo, [](const CFileItem& item) { return item.GetLabel(); });
  m_info.SetItemLabel(label2Info, [](const CFileItem& item) { return item.GetLabel2(); });

  CGUIListItemLayout layout;
  // Both labels get the same box, 0 to 300, with one text starting at the left and the other
  // ending at the right. Drawn at full length the two long texts would run into each other, which
  // is what the comparison of x2 and x1 below rules out.
  auto* left = Label("$INFO[ListItem.Label]", CGUIListLabel::SCROLL_NEVER, 0, 0, 300);
  auto* right = Label("$INFO[ListItem.Label2]", CGUIListLabel::SCROLL_NEVER, FONT_ALIGN_RIGHT, 0,
                      300);
  auto* constant = Label("Fixed");
  layout.GetGroup().AddControl(left);
  layout.GetGroup().AddControl(right);
  layout.GetGroup().AddControl(constant);
  // A text without info names is there before any item has been processed, and it must survive the
  // later passes with an item.
  EXPECT_EQ("Fixed", constant->GetLabel().GetText());

  CFileItem item(std::string("A long left text that runs on"));
  item.SetLabel2("A long right text as well");
  CDirtyRegionList dirty;
  layout.Process(&item, 0, 1000, dirty);
  EXPECT_EQ(item.GetLabel(), left->GetLabel().GetText());
  EXPECT_EQ(item.GetLabel2(), right->GetLabel().GetText());
  EXPECT_LT(left->GetLabel().GetRenderRect().x2, right->GetLabel().GetRenderRect().x1);

  item.SetLabel("Short");
  // The item was changed directly, so the layout is marked invalid before it is processed again,
  // at a later time. The shorter text must then replace the old one.
  layout.SetInvalid();
  layout.Process(&item, 0, 2000, dirty);
  EXPECT_EQ("Short", left->GetLabel().GetText());
  EXPECT_EQ("Fixed", constant->GetLabel().GetText());
}

TEST_F(GUIListLabelTest, TheFactoryMakesListLabelsInsideLayouts)
{
  RegisterGUIControls();
  struct Case
  {
    const char* scroll;
    int mode;
  };
  // Leaving the element out is a third state and not the same as false: without it the label
  // scrolls with focus, while false and true give never and always.
  const Case cases[] = {{"", CGUIListLabel::SCROLL_WHEN_FOCUSED},
                        {"<scroll>false</scroll>", CGUIListLabel::SCROLL_NEVER},
                        {"<scroll>true</scroll>", CGUIListLabel::SCROLL_ALWAYS}};
  for (const Case& test : cases)
  {
    CVRINTinyXML document;
    document.Parse(std::string(R"(<itemlayout width="400" height="40"><control type="label">)") +
                   test.scroll + "<label>$INFO[ListItem.Label]</label></control></itemlayout>");
    CGUIListItemLayout layout;
    layout.LoadLayout(document.RootElement(), 10000, false);
    // Asserted rather than expected, because front() on an empty list is undefined. The type check
    // below guards the static_cast in the same way.
    ASSERT_EQ(1u, layout.GetGroup().GetChildren().size()) << test.scroll;
    const CGUIControl* child = layout.GetGroup().GetChildren().front();
    ASSERT_EQ(GuiControlListLabel, child->GetControlType());
    EXPECT_EQ(test.mode, static_cast<const CGUIListLabel*>(child)->GetScrollMode());
  }
  CGUIControlFactory::UnregisterCreator(GuiControlListLabel);
}

TEST_F(GUIListLabelTest, ADefaultLayoutHoldsRowIconAndTwoLabels)
{
  for (const bool older : {false, true})
  {
    UseSkinGuiApi(older);
    CTextStyle first = Style();
    first.offsetX = 4;
    first.offsetY = 2;
    CTextStyle second = Style(FONT_ALIGN_RIGHT);
    CTextureInfo row;
    row.filename = "row.png";
    CTextureInfo focus;
    focus.filename = "focus.png";
    for (const bool focused : {false, true})
    {
      CGUIListItemLayout layout;
      layout.CreateDefaultListLayout(600, 40, focused, first, second, row, focus, 38, 32, 32, "",
                                     "");
      EXPECT_EQ(focused, layout.IsFocusedLayout());
      EXPECT_FLOAT_EQ(600, layout.GetWidth());
      const auto& children = layout.GetGroup().GetChildren();
      // The focused layout has one more image in front of the icon. Its children are two images,
      // icon, label, second label; the unfocused one has a single image first. That is why the
      // icon sits at index 2 or 1 and the labels follow directly after it.
      ASSERT_EQ(focused ? 5u : 4u, children.size());
      const size_t icon = focused ? 2 : 1;
      EXPECT_EQ(GuiControlImage, children[0]->GetControlType());
      // The row image takes the texture height passed in, 38, and not the layout's height of 40.
      EXPECT_FLOAT_EQ(38, children[0]->GetHeight());
      EXPECT_FLOAT_EQ(8, children[icon]->GetXPosition());
      EXPECT_FLOAT_EQ(32, children[icon]->GetWidth());
      const auto* label = static_cast<const CGUIListLabel*>(children[icon + 1]);
      const auto* label2 = static_cast<const CGUIListLabel*>(children[icon + 2]);
      EXPECT_FLOAT_EQ(46, label->GetLabel().GetMaxRect().x1);
      // The first label spans 600 - 46 - 18 = 536, from 46 to 582. The 2 below is the offsetY of
      // the first style.
      EXPECT_FLOAT_EQ(600 - 46 - 18, label->GetLabel().GetMaxRect().Width());
      EXPECT_FLOAT_EQ(2, label->GetLabel().GetMaxRect().y1);
      // The second label ends 16 before the row's end on any skin.
      EXPECT_FLOAT_EQ(584, label2->GetLabel().GetMaxRect().x2) << older;
      // With its right end at 584 and a width of 532, the second label starts at 52, so the two
      // boxes overlap over most of the row. Testing x2 for both skin modes shows that the older
      // anchor rule does not shift it.
      EXPECT_FLOAT_EQ(584 - 32 - 20, label2->GetLabel().GetMaxRect().Width());
    }
  }

  // Items per page are computed from the size: only sane sizes are taken.
  CGUIListItemLayout unsized;
  // NaN and 1e30 stand for two kinds of unusable size, and both must come out as 1. NaN equals
  // nothing, itself included, so the checks below would fail if it were passed through.
  unsized.CreateDefaultListLayout(std::nanf(""), 1e30f, false, Style(), Style(), CTextureInfo(),
                                  CTextureInfo(), 0, 0, 0, "", "");
  EXPECT_FLOAT_EQ(1, unsized.GetWidth());
  EXPECT_FLOAT_EQ(1, unsized.GetHeight());
}

TEST_F(GUIListLabelTest, AListForScriptsHasDefaultLayoutsAndWholeRows)
{
  // Both the condition and its negation are scripted, since the two row images of the focused
  // layout depend on opposite answers. The 60 is the id of the list built below. With focus on the
  // list the first image is hidden and the second is shown.
  m_info.SetCondition("control.hasfocus(60)", true);
  m_info.SetCondition("!control.hasfocus(60)", false);
  CTextureInfo row;
  row.filename = "row.png";
  CTextureInfo focus;
  focus.filename = "focus.png";
  struct Case
  {
    float textureHeight;
    float spacing;
    float height;
    float wholeRows;
  };
  // A row of no sane height counts as 1.
  const Case cases[] = {{38, 2, 500, 480}, {0, 0, 10.5f, 10}};
  for (const Case& test : cases)
  {
    const CGUIListContainer list(10000, 60, 0, 0, 600, test.height, Style(), Style(), row, focus,
                                 test.textureHeight, 32, 32, test.spacing);
    EXPECT_EQ(GuiContainerList, list.GetControlType());
    EXPECT_FLOAT_EQ(test.wholeRows, list.GetHeight()) << test.height;
  }

  CGUIListContainer list(10000, 60, 0, 0, 600, 500, Style(), Style(FONT_ALIGN_RIGHT), row, focus,
                         38, 32, 32, 2);
  auto item = std::make_shared<CFileItem>(std::string("one"));
  list.AddItem(item);
  list.UpdateLayout();
  EXPECT_EQ(12, list.GetItemsPerPage());
  CDirtyRegionList dirty;
  list.DoProcess(1000, dirty);
  // The single item is also the focused row, so after processing it carries a focused layout with
  // the five children described in the test above.
  CGUIListItemLayout* focused = item->GetFocusedLayout();
  ASSERT_NE(nullptr, focused);
  const auto& children = focused->GetGroup().GetChildren();
  ASSERT_EQ(5u, children.size());
  EXPECT_FALSE(children[0]->IsVisible());
  EXPECT_TRUE(children[1]->IsVisible());
}

TEST_F(GUIListLabelTest, SubItemsAreTheClickablePiecesOfAMultiSelectText)
{
  CGUIListItemLayout plain;
  plain.GetGroup().AddControl(Label("Only a label"));
  // Sub-items count from 1, and 0 means that none is focused. A layout without clickable text
  // stays at 0 and refuses to move, which leaves the key to the caller.
  EXPECT_EQ(0, plain.GetFocusedSubItem());
  EXPECT_FALSE(plain.MoveRight());

  CGUIListItemLayout layout;
  // The text sits one group deeper than the layout's own group, so these checks also cover the
  // search through nested groups.
  auto* nested = new CGUIListGroup(0, 0, 0, 0, 600, 40);
  // Id 0 would be its own navigation target, which wraps the selection.
  auto* text = new CGUIMultiSelectTextControl(0, 5, 0, 0, 600, 30, CTextureInfo(), CTextureInfo(),
                                              Style(), CInfoLabelText());
  text->UpdateText("Pick [ONCLICK A]one[/ONCLICK] or [ONCLICK B]two[/ONCLICK]");
  ASSERT_EQ(2u, text->GetNumSelectable());
  nested->AddControl(text);
  layout.GetGroup().AddControl(Label("Label"));
  layout.GetGroup().AddControl(nested);

  layout.SetFocusedSubItem(2);
  EXPECT_TRUE(text->HasFocus());
  EXPECT_EQ(2, layout.GetFocusedSubItem());
  EXPECT_TRUE(layout.MoveLeft());
  EXPECT_EQ(1, layout.GetFocusedSubItem());
  // At the first piece a move to the left is refused and the selection stays at 1, as the step
  // back to 2 with a single MoveRight confirms.
  EXPECT_FALSE(layout.MoveLeft());
  EXPECT_TRUE(layout.MoveRight());
  EXPECT_EQ(2, layout.GetFocusedSubItem());

  // Item 0 is the plain piece "Pick ", so its length plus 2 is a point just inside "one".
  const float one = text->GetItems()[0].m_length + 2;
  layout.SelectSubItemFromPoint(CPoint(one, 10));
  EXPECT_EQ(1, layout.GetFocusedSubItem());
  EXPECT_TRUE(text->HasFocus());
  // This point lies beyond both clickable pieces, so the text gives up its focus instead of
  // keeping the last selection.
  layout.SelectSubItemFromPoint(CPoint(590, 10));
  EXPECT_FALSE(text->HasFocus());
  layout.SetFocusedSubItem(0);
  EXPECT_FALSE(text->HasFocus());
}
