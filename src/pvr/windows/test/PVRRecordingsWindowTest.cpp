// The recordings window after the program's wiring: what a recording, a
// trashed recording and a folder offer, and that deleting or emptying the
// trash does nothing without a yes.
#include "gui/windows/lib/ContextMenuManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/windows/GUIWindowPVRRecordings.h"
#include "pvr/windows/test/PVRWindowTestFixture.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Lists items without loading them from a back-end and opens the protected menu and delete calls
// to the tests.
class CRecordingsProbe : public PVR::CGUIWindowPVRRecordings
{
public:
  CRecordingsProbe() : CGUIWindowPVRRecordings(false) {}
  // The old contents are cleared first, so a case does not see the items of the one before. The
  // path is set as well, since the trash is a folder of its own.
  void List(const std::string& path, const std::vector<std::shared_ptr<CFileItem>>& items)
  {
    m_vecItems->Clear();
    m_vecItems->SetPath(path);
    for (const auto& item : items)
      m_vecItems->Add(item);
  }
  // A set is enough here: the tests ask whether a button is present, not where it stands.
  std::set<unsigned int> Buttons(int index)
  {
    CContextMenuButtons buttons;
    GetContextButtons(index, buttons);
    std::set<unsigned int> ids;
    for (const auto& button : buttons)
      ids.insert(button.first);
    return ids;
  }
  using CGUIWindowPVRRecordings::ConfirmAndDelete;
  using CGUIWindowPVRRecordings::ConfirmEmptyTrash;
  int Listed() const { return m_vecItems->Size(); }
};

class PVRRecordingsWindowTest : public pvrwindowtest::CWiredPVRWindowsTest
{
protected:
  static std::shared_ptr<CFileItem> Recording(const char* id, bool deleted, int playCount = 0)
  {
    PVR_RECORDING_INFO info{};
    std::strncpy(info.strRecordingId, id, sizeof(info.strRecordingId) - 1);
    std::strncpy(info.strTitle, id, sizeof(info.strTitle) - 1);
    info.bIsDeleted = deleted;
    info.iPlayCount = playCount;
    auto item = std::make_shared<CFileItem>(id);
    item->SetPath(std::string(deleted ? "pvr://recordings/deleted/" : "pvr://recordings/active/") +
                  id + ".pvr");
    item->SetPVRRecordingInfoTag(std::make_shared<PVR::CPVRRecording>(info, 1));
    return item;
  }

  CRecordingsProbe m_window;
};

TEST_F(PVRRecordingsWindowTest, ATrashedRecordingOffersOnlyWhatTheTrashAllows)
{
  // These are the buttons for playing and for the watched state, which no recording in the trash
  // may offer.
  const std::set<unsigned int> playing = {40, 44, 56, 57, 2, 88};
  // A button in neither set is not checked, so each row names just what matters for its case.
  struct Case
  {
    const char* what;
    std::string path;
    std::vector<std::shared_ptr<CFileItem>> items;
    std::set<unsigned int> offered;
    std::set<unsigned int> withheld;
  };
  auto folder = std::make_shared<CFileItem>("pvr://recordings/active/News/", true);
  // A play count of 2 swaps button 56 for 57, while a folder offers both. Button 106 appears in
  // the trash once there are two recordings and is withheld when there is one.
  const Case cases[] = {
      {"an unwatched recording without a position",
       "pvr://recordings/active/",
       {Recording("a", false)},
       {48, 88, 40, 56, 2, 3},
       {57, 44, 105, 106}},
      {"a watched recording", "pvr://recordings/active/", {Recording("a", false, 2)}, {57}, {56}},
      {"a folder", "pvr://recordings/active/", {folder}, {56, 57, 3}, {48, 2, 40}},
      {"the only recording in the trash",
       "pvr://recordings/deleted/",
       {Recording("a", true)},
       {48, 105, 3},
       {106, 40, 44, 56, 57, 2, 88}},
      {"one of two in the trash",
       "pvr://recordings/deleted/",
       {Recording("a", true), Recording("b", true)},
       {48, 105, 3, 106},
       playing},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.what);
    m_window.List(test.path, test.items);
    const auto buttons = m_window.Buttons(0);
    for (unsigned int id : test.offered)
      EXPECT_TRUE(buttons.count(id)) << id;
    for (unsigned int id : test.withheld)
      EXPECT_FALSE(buttons.count(id)) << id;
  }
  // The last case left two items in the list, so 7 lies past its end and must give an empty menu.
  EXPECT_TRUE(m_window.Buttons(7).empty());
}

TEST_F(PVRRecordingsWindowTest, WithoutAYesNothingIsDeleted)
{
  // No yes/no dialog is registered: nothing is asked and nothing goes.
  m_window.List("pvr://recordings/deleted/", {Recording("a", true), Recording("b", true)});
  // The recording passed in is a separate object with the same id as a listed one. The temporary
  // pointer keeps it alive until the call is over.
  EXPECT_FALSE(m_window.ConfirmAndDelete(*Recording("a", true)));
  EXPECT_FALSE(m_window.ConfirmEmptyTrash(*Recording("a", true)));
  // Both entries remain in the list after the two refused calls.
  EXPECT_EQ(2, m_window.Listed());
}

} // namespace
