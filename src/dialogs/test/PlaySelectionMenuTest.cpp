// The play-selection menu over real folders, answered in the select dialog
// as a user would.

#include "dialogs/PlaySelectionMenu.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUIBaseContainer.h"
#include "items/FileItem.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

// Fixture that runs the menu over a temporary folder tree: titles holds one file and the folder
// extras, which holds another. Answer installs the script of picks, and headings gains one entry
// for each dialog it answers.
class PlaySelectionTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // The item layouts are empty because Answer finds entries through the container's items, not
    // through drawn text.
    WriteWindow("DialogSelect.xml", R"(<controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="list" id="3"><width>400</width><height>300</height>
          <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>
        <control type="list" id="6"><width>400</width><height>300</height>
          <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>
      </controls>)");
    CGUIWindowManager::GetInstance().Add(m_select = new CGUIDialogSelect());
    m_disc.Write("titles/00001.m2ts", "a");
    m_disc.Write("titles/extras/00100.m2ts", "b");
  }

  // Each opening of the select dialog picks the entry with that label, or
  // goes back when none is left.
  void Answer(std::vector<std::string> picks)
  {
    // The hook keeps its own copy of the picks and shortens it with each opening, hence `mutable`.
    // Calling Answer again replaces the whole script.
    m_frames.onFrame = [this, picks = std::move(picks)](int) mutable {
      // Waits until the opened dialog has been processed once before its heading and list are
      // read.
      if (!m_select->IsDialogRunning() || !m_select->HasProcessed())
        return;
      headings.push_back(Text(*m_select, 1));
      auto* list = dynamic_cast<CGUIBaseContainer*>(m_select->GetControl(6));
      // Without picks left the label is empty and matches no named entry, so the loop falls
      // through to back. A pick that is not in the list ends the same way, so a wrong script
      // closes the dialog instead of leaving it open.
      const std::string pick = picks.empty() ? "" : picks.front();
      if (!picks.empty())
        picks.erase(picks.begin());
      for (std::size_t i = 0; list != nullptr && i < list->GetItems().size(); ++i)
      {
        if (list->GetItems()[i]->GetLabel() != pick)
          continue;
        m_select->SendMessage(GuiMsgItemSelect, 6, static_cast<int>(i));
        CGUIMessage click(GuiMsgClicked, 6, m_select->GetID(), ActionSelectItem);
        m_select->OnMessage(click);
        // Leaves at once: the click may change the list being walked, and going on would also send
        // back.
        return;
      }
      Act(m_select->GetID(), ActionPreviousMenu);
    };
  }

  CGUIDialogSelect* m_select = nullptr;
  testsupport::CTempFolder m_disc{"pemtar-disc"};
  std::vector<std::string> headings;
};

TEST_F(PlaySelectionTest, AResumePointOrAnIndexOutsideBdmvPlaysAtOnce)
{
  struct Case
  {
    const char* name;
    std::string path;
    int offset;
  };
  // This path ends in the same characters as BDMV/index.bdmv, so comparing the end of the string
  // without regard to the folder boundary would take it for a disc.
  m_disc.Write("NOTBDMV/index.bdmv", "");
  const Case cases[] = {
      {"resume point", m_disc.Path("BDMV/index.bdmv"), 750},
      {"index.bdmv outside BDMV", m_disc.Path("NOTBDMV/index.bdmv"), 0},
      {"a plain file", m_disc.Path("titles/00001.m2ts"), 0},
  };
  for (const Case& c : cases)
  {
    CFileItem item(c.path, false);
    item.m_startOffset = c.offset;
    EXPECT_TRUE(CPlaySelectionMenu::ShowPlaySelection(item)) << c.name;
    EXPECT_EQ(c.path, item.GetPath()) << c.name;
    // A modal dialog runs frames while it is open, so a count still at 0 shows that none was
    // opened.
    EXPECT_EQ(0, m_frames.count) << c.name << ": no dialog";
  }
}

TEST_F(PlaySelectionTest, TheMenuWalksIntoFoldersAndReplacesTheItemWithTheChosenTitle)
{
  const std::string original = m_disc.Path("BDMV/index.bdmv");
  CFileItem item(original, false);
  // One pick for each level: the first opening lists titles, the second lists extras.
  Answer({"extras", "00100.m2ts"});
  EXPECT_TRUE(CPlaySelectionMenu::ShowPlaySelection(item, m_disc.Path("titles")));
  EXPECT_EQ(m_disc.Path("titles/extras/00100.m2ts"), item.GetPath());
  // The item now points at the chosen file; the path it came with survives in this property.
  EXPECT_EQ(original, item.GetProperty("original_listitem_url").asString());
  EXPECT_EQ((std::vector<std::string>{"#25006", "#25006"}), headings);
}

TEST_F(PlaySelectionTest, BackAbortsAndAnUnlistableTopLevelPlaysTheItemUnchanged)
{
  struct Case
  {
    const char* name;
    std::string folder;
    bool result;
    std::size_t openings;
  };
  m_disc.Write("empty/.keep", "");
  // Removing the only file leaves an existing folder without entries, as distinct from the missing
  // folder below.
  std::filesystem::remove(m_disc.Path("empty/.keep"));
  // The result tells whether to play: back gives false after one opening, while a folder with
  // nothing to list gives true without any.
  const Case cases[] = {
      {"back", m_disc.Path("titles"), false, 1},
      {"empty folder", m_disc.Path("empty"), true, 0},
      {"missing folder", m_disc.Path("nothing"), true, 0},
  };
  for (const Case& c : cases)
  {
    // The headings add up across cases, and their number is compared with the openings of this
    // case alone.
    headings.clear();
    CFileItem item(m_disc.Path("BDMV/index.bdmv"), false);
    Answer({});
    EXPECT_EQ(c.result, CPlaySelectionMenu::ShowPlaySelection(item, c.folder)) << c.name;
    EXPECT_EQ(m_disc.Path("BDMV/index.bdmv"), item.GetPath()) << c.name;
    EXPECT_EQ(c.openings, headings.size()) << c.name;
  }
}

} // namespace
