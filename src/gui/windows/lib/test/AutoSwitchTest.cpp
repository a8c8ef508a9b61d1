#include "gui/windows/lib/AutoSwitch.h"

#include "application/lib/MessengerServices.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/BareWindow.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

using testsupport::CBareWindow;

// A listing as a folder of the given window would show it: the parent entry
// first when shown, then folders, then files; the first thumbs of them carry
// a thumbnail, the first tagged an add-on id.
struct Listing
{
  int folders = 0;
  int files = 0;
  int thumbs = 0;
  int tagged = 0;
  bool folderThumbsOnly = false;
};

void Fill(CFileItemList& list, const Listing& listing, bool parent)
{
  if (parent)
  {
    auto up = std::make_shared<CFileItem>("smb://nas/media/", true);
    up->SetLabel("..");
    up->m_bIsParentFolder = true;
    list.Add(up);
  }
  int thumbs = listing.thumbs;
  int tagged = listing.tagged;
  for (int i = 0; i < listing.folders + listing.files; ++i)
  {
    const bool folder = i < listing.folders;
    const std::string name = folder ? "Season " + std::to_string(i + 1)
                                    : "Episode." + std::to_string(i) + ".mkv";
    auto item = std::make_shared<CFileItem>("smb://nas/media/Show/" + name + (folder ? "/" : ""),
                                            folder);
    item->SetLabel(name);
    if (thumbs > 0 && (folder || !listing.folderThumbsOnly))
    {
      item->SetArt("thumb", "smb://nas/media/Show/" + name + ".jpg");
      --thumbs;
    }
    if (tagged > 0)
    {
      item->SetProperty("Addon.ID", "plugin.video.show");
      --tagged;
    }
    list.Add(item);
  }
}

class AutoSwitchTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
  }
  void TearDown() override
  {
    CGUIWindowManager::GetInstance().DestroyWindows();
    CGUIWindowManager::GetInstance().ClearWindowHistory();
    LoadedSettingsTest::TearDown();
  }
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

TEST_F(AutoSwitchTest, TheActiveWindowChoosesTheRule)
{
  struct Case
  {
    int window;
    bool parentShown;
    Listing listing;
    int view;
  };
  const Case cases[] = {
      // Programs: half with thumbnails, files and folders alike.
      {10001, true, {4, 6, 5}, 0x40000},
      {10001, true, {4, 6, 4}, 0x10000},
      {10001, true, {0, 0, 0}, 0x10000},
      // Pictures: files above a quarter.
      {10002, false, {3, 1, 4}, 0x10000},
      {10002, false, {2, 2, 0}, 0x40000},
      // Elsewhere: the share with metadata.
      {10000, false, {0, 10, 10, 3}, 0x90000},
      {10000, false, {0, 10, 0, 2}, 0x10000},
      {10000, true, {0, 4, 0, 1}, 0x10000},
      {10000, false, {0, 0, 0}, 0x10000},
  };
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  for (int id : {10000, 10001, 10002})
    windows.Add(new CBareWindow(id, ""));
  for (const Case& c : cases)
  {
    windows.ActivateWindow(c.window);
    ASSERT_EQ(windows.GetActiveWindow(), c.window);
    CSettings::Get().SetBool("filelists.showparentdiritems", c.parentShown);
    CFileItemList list;
    Fill(list, c.listing, c.parentShown);
    EXPECT_EQ(CAutoSwitch::GetView(list), c.view)
        << c.window << ": " << c.listing.folders << " folders, " << c.listing.files << " files, "
        << c.listing.thumbs << " thumbs, " << c.listing.tagged << " tagged";
  }
}

// The video and music files windows open as their library windows, so
// their rules are asked directly.
TEST_F(AutoSwitchTest, ThumbnailSharesOfVideoAndMusicFiles)
{
  struct Case
  {
    bool hideParent;
    Listing listing;
    bool thumbShare;
    bool folderThumbShare;
  };
  const Case cases[] = {
      // The parent shown: 11 items count as 10.
      {false, {4, 6, 5}, true, false},          {false, {4, 6, 4}, false, false},
      {true, {7, 3, 10}, true, false},          {true, {8, 2, 4, 0, true}, false, true},
      {true, {8, 2, 3, 0, true}, false, false}, {true, {0, 0, 0}, false, false},
  };
  for (const Case& c : cases)
  {
    CFileItemList list;
    Fill(list, c.listing, !c.hideParent);
    const std::string what = std::to_string(c.listing.folders) + " folders, " +
                             std::to_string(c.listing.files) + " files, " +
                             std::to_string(c.listing.thumbs) + " thumbs";
    EXPECT_EQ(CAutoSwitch::ThumbShare(list, c.hideParent, 50), c.thumbShare) << what;
    EXPECT_EQ(CAutoSwitch::FolderThumbShare(list, c.hideParent, 50), c.folderThumbShare) << what;
  }
}

TEST_F(AutoSwitchTest, TheRulesNoWindowChooses)
{
  CFileItemList folders;
  Fill(folders, {3, 0, 1}, false);
  EXPECT_TRUE(CAutoSwitch::AllFoldersAnyThumb(folders));
  EXPECT_TRUE(CAutoSwitch::FoldersAnyThumb(folders, true));
  CFileItemList mixed;
  Fill(mixed, {0, 2, 1}, true);
  EXPECT_FALSE(CAutoSwitch::AllFoldersAnyThumb(mixed));
  EXPECT_TRUE(CAutoSwitch::FoldersAnyThumb(mixed, true)) << "the parent entry is a folder";
  EXPECT_FALSE(CAutoSwitch::FoldersAnyThumb(mixed, false)) << "allowance for the parent";
}
} // namespace
