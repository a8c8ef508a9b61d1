// The page controls against the lists that name them, through a window:
// the list tells its range and offset, a user move of the page control
// goes back to the window as a page-change broadcast and the list follows.
#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GUIScrollBar.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

class GUIPageControlTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    RegisterGUIControls();
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
    // What the controls send their window reaches it.
    CGUIWindowManager::GetInstance().Add(&m_window);
  }
  void TearDown() override { CGUIWindowManager::GetInstance().Remove(m_window.GetID()); }

  CGUIControl* Add(const std::string& xml)
  {
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    CGUIControl* control = factory.Create(m_window.GetID(), CRect(0, 0, 1280, 720),
                                          document.RootElement());
    EXPECT_NE(nullptr, control) << xml;
    m_window.AddControl(control);
    control->AllocResources();
    return control;
  }

  // A list of 100 rows, ten to a page, that names its page control.
  CGUIListContainer* List(int id, int pageControl)
  {
    auto* list = static_cast<CGUIListContainer*>(
        Add("<control type=\"list\" id=\"" + std::to_string(id) +
            "\"><width>400</width><height>400</height><pagecontrol>" + std::to_string(pageControl) +
            "</pagecontrol><itemlayout width=\"400\" height=\"40\"/>"
            "<focusedlayout width=\"400\" height=\"40\"/></control>"));
    CGUIMessage reset(GuiMsgLabelReset, 1, id);
    list->OnMessage(reset);
    for (int i = 0; i < 100; ++i)
    {
      auto item = std::make_shared<CGUIListItem>();
      item->SetLabel("row " + std::to_string(i));
      list->AddItem(item);
    }
    list->UpdateLayout(true);
    return list;
  }

  void Frame()
  {
    CDirtyRegionList dirty;
    m_now += 1000;
    m_window.DoProcess(m_now, dirty);
  }

  // The items free their layouts through the services: the window goes first.
  testsupport::CScopedServices<GUIListItemServices> m_items;
  CGUIWindow m_window{10000, ""};
  unsigned int m_now = 0;
};

TEST_F(GUIPageControlTest, AScrollBarAndAPageSpinMoveTheirLists)
{
  auto* bar = static_cast<CGUIScrollBar*>(
      Add("<control type=\"scrollbar\" id=\"60\"><width>20</width><height>400</height></control>"));
  auto* spin = static_cast<CGUISpinControl*>(
      Add("<control type=\"spincontrol\" id=\"61\"><subtype>page</subtype></control>"));
  CGUIListContainer* barList = List(50, 60);
  CGUIListContainer* spinList = List(51, 61);
  Frame();
  EXPECT_EQ(10, bar->GetPageSize());
  EXPECT_EQ(100, bar->GetNumItems());
  EXPECT_EQ(100, spin->GetMaximum());

  // The lists move: their page controls follow.
  barList->SelectItem(55);
  spinList->SelectItem(35);
  Frame();
  EXPECT_EQ(barList->GetOffset(), bar->GetOffset());
  EXPECT_EQ(spinList->GetOffset(), spin->GetCurrentItem());

  // The page controls move: each list follows its own, and only its own.
  const int spinListOffset = spinList->GetOffset();
  ASSERT_TRUE(bar->SetFromPosition(CPoint(10, 200)));
  Frame();
  EXPECT_EQ(45, barList->GetOffset());
  EXPECT_EQ(spinListOffset, spinList->GetOffset());

  spin->ChangePage(1);
  Frame();
  EXPECT_EQ(spinListOffset + 10, spinList->GetOffset());
  EXPECT_EQ(45, barList->GetOffset());
  EXPECT_EQ(45, bar->GetOffset());
}

} // namespace
