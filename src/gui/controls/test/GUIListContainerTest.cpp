#include "gui/controls/GUIListContainer.h"

#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/SkinActionServices.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

class GUIListContainerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    RegisterGUIControls();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    m_info.Update([this](GUIInfoManagerServices& info) {
      info.setContainerMoving = [this](int, int value) { moves.push_back(value); };
    });
    m_actions.Update([this](SkinActionServices& table) {
      table.sendMessage = [this](CGUIMessage& message, int) {
        const std::shared_ptr<CFileItem> item = message.GetItem();
        commands.push_back(message.GetStringParam() + (item ? " " + item->GetLabel() : ""));
        return true;
      };
    });
  }
  void TearDown() override
  {
    CGUIControlFactory::UnregisterCreator(GuiContainerList);
    CGUIControlFactory::UnregisterCreator(GuiControlListGroup);
  }

  // A vertical list 400 wide, made by the factory, with rows of 40.
  std::unique_ptr<CGUIListContainer> Make(int rows, int count, const std::string& extra = "")
  {
    const std::string xml = "<control type=\"list\" id=\"50\"><width>400</width><height>" +
                            std::to_string(rows * 40) +
                            "</height><itemlayout width=\"400\" height=\"40\"/>"
                            "<focusedlayout width=\"300\" height=\"40\"/>" +
                            extra + "</control>";
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    std::unique_ptr<CGUIControl> control(
        factory.Create(10000, CRect(0, 0, 1920, 1080), document.RootElement()));
    EXPECT_NE(nullptr, control);
    EXPECT_EQ(GuiContainerList, control->GetControlType());
    std::unique_ptr<CGUIListContainer> list(static_cast<CGUIListContainer*>(control.release()));
    for (int i = 0; i < count; ++i)
    {
      auto item = std::make_shared<CGUIListItem>();
      item->SetLabel("item " + std::to_string(i));
      list->AddItem(item);
    }
    list->UpdateLayout();
    EXPECT_EQ(rows, list->GetItemsPerPage());
    return list;
  }

  // Lets the view settle at a later frame.
  static void Settle(CGUIListContainer& list, unsigned int& now)
  {
    CDirtyRegionList dirty;
    now += 1000;
    list.DoProcess(now, dirty);
  }

  std::vector<int> moves;
  std::vector<std::string> commands;
  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScopedServices<GUIInfoManagerServices> m_info;
  testsupport::CScopedServices<SkinActionServices> m_actions;
};

constexpr const char* StaticContent = R"(<defaultcontrol>9</defaultcontrol><content>
  <item id="7"><label>seven</label><onclick>Seven()</onclick></item>
  <item id="9"><label>nine</label><onclick>Nine()</onclick></item>
</content>)";

} // namespace

TEST_F(GUIListContainerTest, WrappingRecordsTheMoveAndWhetherTheViewStillScrolls)
{
  auto list = Make(4, 10);
  EXPECT_EQ(IGUIContainer::VIEW_TYPE_LIST, list->GetType());
  list->SelectItem(9);
  unsigned int now = 0;
  Settle(*list, now);
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(3, list->GetCursor());

  moves.clear();
  EXPECT_TRUE(list->MoveDown(true));
  EXPECT_EQ(0, list->GetSelectedItem());
  EXPECT_EQ(0, list->GetOffset());
  EXPECT_EQ(2, moves.back());

  Settle(*list, now);
  EXPECT_TRUE(list->MoveUp(true));
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(3, list->GetCursor());
  EXPECT_EQ(-2, moves.back());

  auto shortList = Make(4, 3);
  moves.clear();
  shortList->SelectItem(2);
  shortList->MoveDown(true);
  EXPECT_EQ(1, moves.back());
  shortList->MoveUp(true);
  EXPECT_EQ(2, shortList->GetSelectedItem());
  EXPECT_EQ(-1, moves.back());
  EXPECT_FALSE(shortList->HasNextPage());

  auto empty = Make(4, 0);
  EXPECT_FALSE(empty->MoveDown(false));
  EXPECT_TRUE(empty->MoveDown(true));
  EXPECT_TRUE(empty->MoveUp(true));
  EXPECT_EQ(0, empty->GetOffset());
  EXPECT_EQ(0, empty->GetCursor());
}

TEST_F(GUIListContainerTest, PageKeysMoveTheCursorAtTheEnds)
{
  auto list = Make(4, 10);
  list->SetFocus(true);
  EXPECT_TRUE(list->OnAction(CAction(6)));
  EXPECT_EQ(4, list->GetOffset());
  EXPECT_TRUE(list->OnAction(CAction(6)));
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(0, list->GetCursor());
  EXPECT_FALSE(list->HasNextPage());
  EXPECT_TRUE(list->HasPreviousPage());
  list->OnAction(CAction(6));
  EXPECT_EQ(6, list->GetOffset());
  EXPECT_EQ(9, list->GetSelectedItem());

  list->OnAction(CAction(5));
  list->OnAction(CAction(5));
  EXPECT_EQ(0, list->GetOffset());
  EXPECT_EQ(3, list->GetCursor());
  list->OnAction(CAction(5));
  EXPECT_EQ(0, list->GetCursor());
}

TEST_F(GUIListContainerTest, SelectingBelowTheViewMakesTheItemTheLastRow)
{
  auto list = Make(4, 10);
  list->SelectItem(7);
  EXPECT_EQ(3, list->GetCursor());
  EXPECT_EQ(4, list->GetOffset());
  list->SelectItem(1);
  EXPECT_EQ(0, list->GetCursor());
  EXPECT_EQ(1, list->GetOffset());
  list->SelectItem(2);
  EXPECT_EQ(1, list->GetCursor());
  list->SelectItem(10);
  EXPECT_EQ(2, list->GetSelectedItem());
}

TEST_F(GUIListContainerTest, AnalogScrollStepsEveryPointFourOfSquaredAmount)
{
  auto list = Make(4, 10);
  list->SetFocus(true);
  const CAction half(112, 0.5f);
  EXPECT_FALSE(list->OnAction(half));
  EXPECT_EQ(0, list->GetSelectedItem());
  EXPECT_TRUE(list->OnAction(half));
  EXPECT_EQ(1, list->GetCursor());
  // 0.1 is left over: the next half makes 0.35, short of a step.
  EXPECT_FALSE(list->OnAction(half));
}

TEST_F(GUIListContainerTest, APointFindsItsRowInsideTheLayout)
{
  auto list = Make(4, 3);
  CPoint itemPoint;
  // Row 0 is the focused row, 300 wide.
  EXPECT_EQ(0, list->GetCursorFromPoint(CPoint(100, 20), &itemPoint));
  EXPECT_EQ(-1, list->GetCursorFromPoint(CPoint(350, 20)));
  EXPECT_EQ(2, list->GetCursorFromPoint(CPoint(350, 90), &itemPoint));
  EXPECT_EQ(10.0f, itemPoint.y);
  // Below the last item there is no row.
  EXPECT_EQ(-1, list->GetCursorFromPoint(CPoint(100, 130)));
  EXPECT_FALSE(list->SelectItemFromPoint(CPoint(100, 130)));
  EXPECT_TRUE(list->SelectItemFromPoint(CPoint(100, 50)));
  EXPECT_EQ(1, list->GetSelectedItem());

  CGUIMessage reset(GuiMsgLabelReset, 0, 50);
  list->OnMessage(reset);
  EXPECT_EQ(0, list->GetCursor());
}

TEST_F(GUIListContainerTest, ACloneSharesTheItemsButNotTheLayouts)
{
  auto list = Make(4, 10);
  list->SelectItem(5);
  std::unique_ptr<CGUIListContainer> copy(list->Clone());
  EXPECT_EQ(list->GetItems(), copy->GetItems());
  EXPECT_EQ(5, copy->GetSelectedItem());
  unsigned int now = 0;
  Settle(*copy, now);
  EXPECT_NE(nullptr, copy->GetItems()[5]->GetFocusedLayout());
  list.reset();
  Settle(*copy, now);
}

TEST_F(GUIListContainerTest, BindResetAndSelectMessages)
{
  auto list = Make(4, 0);
  CFileItemList files;
  for (const char* label : {"Apple", "Banana", "Berry", "Beet", "Cherry", "Date"})
    files.Add(std::make_shared<CFileItem>(std::string(label)));
  CGUIMessage bind(GuiMsgLabelBind, 0, 50, 5, 0, &files);
  EXPECT_TRUE(list->OnMessage(bind));
  ASSERT_EQ(6u, list->GetItems().size());
  EXPECT_EQ(files.Get(0), list->GetItems()[0]);
  EXPECT_EQ(5, list->GetSelectedItem());
  EXPECT_EQ(2, list->GetOffset());

  CGUIMessage selected(GuiMsgItemSelected, 0, 50);
  EXPECT_TRUE(list->OnMessage(selected));
  EXPECT_EQ(5, selected.GetParam1());
  CGUIMessage select(GuiMsgItemSelect, 0, 50, 1);
  EXPECT_TRUE(list->OnMessage(select));
  EXPECT_EQ(1, list->GetSelectedItem());
  CGUIMessage move(GuiMsgMoveOffset, 0, 50, 2);
  EXPECT_TRUE(list->OnMessage(move));
  EXPECT_EQ(3, list->GetSelectedItem());

  CGUIMessage reset(GuiMsgLabelReset, 0, 50);
  EXPECT_TRUE(list->OnMessage(reset));
  EXPECT_TRUE(list->GetItems().empty());
  EXPECT_EQ(0, list->GetOffset());
}

TEST_F(GUIListContainerTest, StaticContentFillsTheListAndItsClicksRunTheSkinsActionsFirst)
{
  auto list = Make(4, 0, StaticContent);
  list->AllocResources();
  ASSERT_EQ(2u, list->GetItems().size());
  EXPECT_EQ(1, list->GetSelectedItem());
  // The provider alone fills the list.
  CFileItemList files;
  files.Add(std::make_shared<CFileItem>(std::string("bound")));
  CGUIMessage bind(GuiMsgLabelBind, 0, 50, 0, 0, &files);
  list->OnMessage(bind);
  EXPECT_EQ(2u, list->GetItems().size());

  EXPECT_TRUE(list->OnClick(7)); // "select"
  auto skinned = Make(4, 0, std::string(StaticContent) + "<onclick>Skin()</onclick>");
  skinned->AllocResources();
  EXPECT_TRUE(skinned->OnClick(7));
  EXPECT_EQ((std::vector<std::string>{"Nine() nine", "Skin() nine"}), commands);
  list->FreeResources(true);
  skinned->FreeResources(true);
}
