// The context menu opened modally on the GUI thread over a window with a
// focused button, answered by the frame hook as a user would.

#include "dialogs/GUIDialogContextMenu.h"
#include "core/TextUtils.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuServices.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

class ContextMenuTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogContextMenu.xml", R"(<coordinates><left>0</left><top>0</top></coordinates>
      <controls>
        <control type="image" id="999"><width>300</width><height>420</height></control>
        <control type="grouplist" id="996"><left>10</left><top>10</top><width>280</width>
          <height>400</height><orientation>vertical</orientation><itemgap>0</itemgap>
          <control type="button" id="1000"><width>280</width><height>40</height></control>
        </control>
      </controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_menu = new CGUIDialogContextMenu());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
  }

  // A home window whose only button, at (x, y), has the focus.
  void OpenHomeWithButtonAt(float x, float y)
  {
    WriteWindow("Home.xml", R"(<defaultcontrol>5</defaultcontrol><controls>
        <control type="button" id="5"><width>60</width><height>40</height></control></controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    if (manager.GetActiveWindow() != WindowHome)
      manager.ActivateWindow(WindowHome);
    manager.GetWindow(WindowHome)->GetControl(5)->SetPosition(x, y);
  }

  // Shows the menu; `user` runs on its second frame and must close it.
  int Run(const CContextMenuButtons& buttons, const std::function<void()>& user)
  {
    int frame = 0;
    m_frames.onFrame = [&](int) {
      if (++frame == 2)
        user();
      ASSERT_LT(frame, 50) << "the menu did not close";
    };
    const int choice = CGUIDialogContextMenu::ShowAndGetChoice(buttons);
    m_frames.onFrame = nullptr;
    return choice;
  }

  static CContextMenuButtons Buttons(int count)
  {
    CContextMenuButtons buttons;
    for (int i = 0; i < count; ++i)
      buttons.Add(static_cast<unsigned int>(50 + i), TextUtils::Format("entry %d", i));
    return buttons;
  }

  CGUIDialogContextMenu* m_menu = nullptr;
};

TEST(ContextMenuButtonsTest, TheFirstEntryOfAnIdWinsAndIdsAreLocalized)
{
  testsupport::CScopedServices<LocalizedStringServices> strings{testsupport::NumberedStrings("#")};
  CContextMenuButtons buttons;
  buttons.Add(3, "first");
  buttons.Add(4, 118);
  buttons.Add(3, "second");
  buttons.Add(4, 119);
  ASSERT_EQ(2u, buttons.size());
  EXPECT_EQ("first", buttons[0].second);
  EXPECT_EQ(4u, buttons[1].first);
  EXPECT_EQ("#118", buttons[1].second);
}

TEST_F(ContextMenuTest, ButtonsFollowTheEntriesAndAClickAnswersItsId)
{
  OpenHomeWithButtonAt(300, 300);
  std::vector<std::string> labels;
  int focused = 0;
  bool templateVisible = true;
  const int choice = Run(Buttons(3), [&] {
    for (int id = 1001; id <= 1004; ++id)
      labels.push_back(Text(*m_menu, id));
    focused = m_menu->GetFocusedControlID();
    templateVisible = m_menu->GetControl(1000)->IsVisible();
    Click(WindowDialogContextMenu, 1002);
  });
  EXPECT_EQ(51, choice);
  EXPECT_EQ((std::vector<std::string>{"entry 0", "entry 1", "entry 2", "<none>"}), labels);
  EXPECT_EQ(1001, focused);
  EXPECT_FALSE(templateVisible);
  // Every opening starts from the template alone.
  EXPECT_EQ(nullptr, m_menu->GetControl(1001));
}

TEST_F(ContextMenuTest, ClosingWithoutAButtonAnswersNone)
{
  OpenHomeWithButtonAt(300, 300);
  for (int action : {ActionContextMenu, ActionSwitchPlayer, ActionNavBack})
  {
    bool handled = false;
    const int choice = Run(Buttons(2), [&] { handled = Act(WindowDialogContextMenu, action); });
    EXPECT_EQ(-1, choice) << action;
    EXPECT_TRUE(handled) << action;
  }
  // A click on something that is not a menu button closes it too.
  EXPECT_EQ(-1, Run(Buttons(2), [] { Click(WindowDialogContextMenu, 999); }));
  EXPECT_EQ(-1, CGUIDialogContextMenu::ShowAndGetChoice(CContextMenuButtons()));
}

TEST_F(ContextMenuTest, TheBackgroundKeepsTheSkinsGapUpToTheListsHeight)
{
  OpenHomeWithButtonAt(300, 300);
  for (const auto& [count, height] : {std::pair{3, 140.0f}, std::pair{13, 420.0f}})
  {
    float background = 0.0f;
    Run(Buttons(count), [&] {
      background = m_menu->GetControl(999)->GetHeight();
      Act(WindowDialogContextMenu, ActionNavBack);
    });
    EXPECT_FLOAT_EQ(height, background) << count;
  }
}

TEST_F(ContextMenuTest, TheMenuCentresOnTheFocusAndStaysInsideTheScreen)
{
  struct Case
  {
    float buttonX, buttonY;
    float menuX, menuY;
  };
  // Menu 300 x 140 over a 60 x 40 button; screen 1280 x 720.
  const Case cases[] = {
      {300, 300, 180, 250},
      {1200, 680, 980, 580},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    OpenHomeWithButtonAt(c.buttonX, c.buttonY);
    float x = -1.0f, y = -1.0f;
    Run(Buttons(3), [&] {
      x = m_menu->GetXPosition();
      y = m_menu->GetYPosition();
      Act(WindowDialogContextMenu, ActionNavBack);
    });
    EXPECT_FLOAT_EQ(c.menuX, x) << c.buttonX;
    EXPECT_FLOAT_EQ(c.menuY, y) << c.buttonY;
  }
}

TEST_F(ContextMenuTest, ThePicturesSwitchOffersTheOtherMediaWindows)
{
  OpenHomeWithButtonAt(300, 300);
  std::vector<std::string> labels;
  m_frames.onFrame = [&](int) {
    if (!m_menu->IsDialogRunning() || !labels.empty())
      return;
    for (int id = 1001; id <= 1004; ++id)
      labels.push_back(Text(*m_menu, id));
    Act(WindowDialogContextMenu, ActionNavBack);
  };
  CGUIDialogContextMenu::SwitchMedia("pictures", "");
  m_frames.onFrame = nullptr;
  EXPECT_EQ((std::vector<std::string>{"#2", "#3", "#7", "<none>"}), labels);
  EXPECT_EQ(WindowHome, CGUIWindowManager::GetInstance().GetActiveWindow());
}

TEST_F(ContextMenuTest, TheContextMenuManagersMenuIsShownThroughTheWiring)
{
  OpenHomeWithButtonAt(300, 300);
  CContextMenuButtons buttons;
  buttons.Add(120, "from an add-on");
  int choice = 0;
  m_frames.onFrame = [&](int) {
    if (m_menu->IsDialogRunning())
      Click(WindowDialogContextMenu, 1001);
  };
  choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  m_frames.onFrame = nullptr;
  EXPECT_EQ(120, choice);
}

} // namespace
