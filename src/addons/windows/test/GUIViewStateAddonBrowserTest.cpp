// The addons:// view state as the program registers it: the browser's root
// entries with the add-on manager's state, the sorting of root and other
// listings, and the view stored per path for the browser.
#include "addons/windows/GUIViewStateAddonBrowser.h"

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "addons/windows/AddonWindowsWiring.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "windows/ViewDatabase.h"
#include "windows/ViewState.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Starts settings, databases and the add-on manager on a temporary folder tree, then asks
// CGUIViewState::GetViewState() for a state by window id and item list. The tests compare the
// state's root sources, its sorting with the label masks, and the view it saves, which is read
// back both from CViewDatabase and through a new state. Add-ons are written as descriptors on
// disk, and Restart() makes the manager load them.
class AddonBrowserViewStateTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // Stops when the base SetUp() failed fatally, since its assertion returned from that function
    // only.
    if (HasFatalFailure())
      return;
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) { return testsupport::ShippedEnglish(id); };
    });
    for (const char* folder : {"master/Database", "home/addons", "vrin/addons"})
      std::filesystem::create_directories(Path(folder));
    WireAddons();
    WireWindows();
    WireAddonWindows();
    CDatabaseManager::GetInstance().Initialize(false);
    // Checked here so that an unusable view database shows up at once and not as a missing row in
    // the test that stores a view.
    ASSERT_TRUE(CDatabaseManager::GetInstance().CanOpen("ViewModes"));
    // The skin is part of what a stored view is looked up by: the last test passes the same
    // "skin.one" to the database.
    CSettings::Get().SetString("lookandfeel.skin", "skin.one");
    WriteAddon("vrin", "vrin.addon", addonstest::Descriptor("vrin.addon", "", "2.0.0"));
    // Here DeInit() inside Restart() runs before the first Init() of this fixture; the descriptor
    // written above is in place when Init() follows.
    Restart();
  }
  void TearDown() override
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // Changes the disk only. Callers follow it with Restart(), so that the manager starts with the
  // new descriptor present.
  void WriteAddon(const std::string& root, const std::string& id, const std::string& descriptor)
  {
    std::filesystem::create_directories(Path(root + "/addons/" + id));
    testsupport::WriteFile(Path(root + "/addons/" + id + "/addon.xml"), descriptor);
  }
  // A failed Init() is recorded as a fatal failure but returns from this helper only, so the
  // calling test goes on to its next line.
  void Restart()
  {
    ADDON::CAddonMgr::GetInstance().DeInit();
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  }

  // Joins path and name as "path|name", so one comparison of two vectors covers number, order and
  // both texts of the entries.
  static std::vector<std::string> Paths(const MediaSourceList& sources)
  {
    std::vector<std::string> paths;
    for (const CMediaSource& source : sources)
      paths.push_back(source.path + "|" + source.name);
    return paths;
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
};

TEST_F(AddonBrowserViewStateTest, RootEntriesFollowTheEnabledRepositories)
{
  CFileItemList root("");
  root.m_bIsFolder = true;
  std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(WindowAddonBrowser, root));
  // The cast gives null for a missing state as well as for one of another class, so this one check
  // covers both.
  ASSERT_NE(nullptr, dynamic_cast<CGUIViewStateAddonBrowser*>(state.get()));
  const std::vector<std::string> without = {
      "addons://user/|" + testsupport::ShippedEnglish(24998),
      "addons://install/|" + testsupport::ShippedEnglish(24041),
      "addons://search/|" + testsupport::ShippedEnglish(137),
      "addons://manage/|" + testsupport::ShippedEnglish(24992)};
  EXPECT_EQ(without, Paths(state->GetSources()));

  WriteAddon("home", "repository.test",
             addonstest::Descriptor("repository.test",
                                    "<extension point=\"vrin.addon.repository\" name=\"Test\">"
                                    "<dir><info>http://127.0.0.1:9/addons.xml</info></dir>"
                                    "</extension>" +
                                        std::string(addonstest::AllPlatforms())));
  Restart();
  // The repository entry belongs in second place: user, repos, install, search, manage. The state
  // is not fetched again after the restart, so GetSources() has to follow the manager's present
  // state; a list fixed when the state was created would still have four entries.
  std::vector<std::string> with = without;
  with.insert(with.begin() + 1, "addons://repos/|" + testsupport::ShippedEnglish(24033));
  EXPECT_EQ(with, Paths(state->GetSources()));
  for (const CMediaSource& source : state->GetSources())
    EXPECT_EQ(CMediaSource::DriveTypeLocal, source.driveType) << source.path;
}

TEST_F(AddonBrowserViewStateTest, RootIsUnsortedAndListingsGoByLabelWithFoldersAmongThem)
{
  CFileItemList root("");
  root.m_bIsFolder = true;
  CFileItemList listing("addons://repos/");
  listing.m_bIsFolder = true;
  struct Case
  {
    const CFileItemList* items;
    int window;
    SortBy sortBy;
    SortAttribute attributes;
    CItemLabelMasks masks;
  };
  const Case cases[] = {
      {&root, WindowAddonBrowser, SortByNone, SortAttributeNone,
       CItemLabelMasks("%F", "", "%L", "")},
      {&listing, WindowAddonBrowser, SortByLabel, SortAttributeIgnoreFolders,
       CItemLabelMasks("%L", "%I", "%L", "")},
      // addons:// listings look the same in any window.
      {&listing, WindowPrograms, SortByLabel, SortAttributeIgnoreFolders,
       CItemLabelMasks("%L", "%I", "%L", "")},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(c.window, *c.items));
    ASSERT_NE(nullptr, dynamic_cast<CGUIViewStateAddonBrowser*>(state.get())) << c.window;
    // With a single sort method, the checks below cover the whole choice a listing offers.
    EXPECT_EQ(1, state->GetSortMethodCount());
    EXPECT_EQ(c.sortBy, state->GetSortMethod().sortBy);
    EXPECT_EQ(c.attributes, state->GetSortMethod().sortAttributes);
    EXPECT_EQ(SortOrderAscending, state->GetSortOrder());
    // The label id is the same for the root, although its method is SortByNone.
    EXPECT_EQ(551, state->GetSortMethodLabel());
    CItemLabelMasks masks;
    state->GetSortMethodLabelMasks(masks);
    EXPECT_EQ(c.masks, masks) << c.items->GetPath();
    EXPECT_EQ("", state->GetExtensions());
  }
}

TEST_F(AddonBrowserViewStateTest, ViewIsStoredPerPathForTheBrowser)
{
  CFileItemList listing("addons://user/");
  listing.m_bIsFolder = true;
  {
    // The inner block destroys this state before the database is opened, so what is read
    // afterwards cannot come from the object that was changed.
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(WindowAddonBrowser, listing));
    // The order is set before the save, because the row read below must hold both the view mode
    // and the descending order.
    state->SetSortOrder(SortOrderDescending);
    state->SaveViewAsControl(0x90000);
  }
  CViewDatabase db;
  ASSERT_TRUE(db.Open());
  CViewState stored;
  // The row is found by path, window and skin together; a different value in one of them would ask
  // for another view.
  ASSERT_TRUE(db.GetViewState("addons://user/", WindowAddonBrowser, stored, "skin.one"));
  EXPECT_EQ(0x90000, stored.m_viewMode);
  EXPECT_EQ(SortOrderDescending, stored.m_sortDescription.sortOrder);
  db.Close();

  // Read back over the defaults; another path keeps them.
  std::unique_ptr<CGUIViewState> again(CGUIViewState::GetViewState(WindowAddonBrowser, listing));
  EXPECT_EQ(0x90000, again->GetViewAsControl());
  EXPECT_EQ(SortOrderDescending, again->GetSortOrder());
  CFileItemList other("addons://repos/");
  other.m_bIsFolder = true;
  std::unique_ptr<CGUIViewState> fresh(CGUIViewState::GetViewState(WindowAddonBrowser, other));
  EXPECT_EQ(SortOrderAscending, fresh->GetSortOrder());
}

} // namespace
