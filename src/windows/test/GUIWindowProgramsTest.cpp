// The programs window from the default skin's window file, over program
// sources of a folder made at test time and the add-ons of a fake add-on
// manager, with the view-mode database the database manager makes.
#include "windows/GUIWindowPrograms.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "database/DatabaseManager.h"
#include "filesystem/addons/AddonsDirectory.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "gui/GuiWiring.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "playlists/PlaylistPlayerServices.h"
#include "rendering/gui/FontManagerServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "testsupport/BareWindow.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "windows/GUIViewState.h"
#include "windows/ViewState.h"
#include "windows/ViewStateSettings.h"
#include "windows/WindowsWiring.h"
#include "windows/test/WindowSkinServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The path ends in a slash, so a window file name can be appended to it directly.
const std::string SkinWindows = std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/";

// Using-declarations make the window's inherited members callable from the tests. The two
// accessors hand out references to the live list and view control, so a change made through them
// changes the window under test and not a copy.
class CProgramsAccess : public CGUIWindowPrograms
{
public:
  using CGUIWindowPrograms::GetContextButtons;
  using CGUIWindowPrograms::GetStartFolder;
  using CGUIWindowPrograms::OnClick;
  using CGUIWindowPrograms::Update;

  CFileItemList& Listing() { return *m_vecItems; }
  CGUIViewControl& View() { return m_viewControl; }
};

class GUIWindowProgramsTest : public testsupport::LoadedSettingsTest
{
protected:
  // GoogleTest calls only the most derived static suite set-up, so the base one has to be called
  // by hand. It runs first, before the GUI and window services are wired on top.
  static void SetUpTestSuite()
  {
    LoadedSettingsTest::SetUpTestSuite();
    WireGui();
    WireWindows();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be asked for here or the rest would run on a half-made fixture.
    if (HasFatalFailure())
      return;
    m_windowSkin.Install([](const std::string& file) { return SkinWindows + file; });
    ASSERT_TRUE(m_windowSkin.Includes().LoadFile(SkinWindows + "Includes.xml"));
    // Playback is replaced by a recorder: each requested path lands in played and nothing starts.
    // An empty vector therefore proves that the window asked for no playback.
    m_playback.Update([this](PlaylistPlayerServices& table) {
      table.playFile = [this](const CFileItem& item, bool) {
        played.push_back(item.GetPath());
        return 1;
      };
    });

    // The window's default view is process-wide; the next test finds it as it was.
    m_programsDefault = *CViewStateSettings::GetInstance().Get("programs");
    // The folder has to exist before the database manager starts, as the view-mode database file
    // is made in it. AChosenViewComesBack later reads that file directly.
    std::filesystem::create_directories(Path("master/Database"));
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(CDatabaseManager::GetInstance().CanOpen("ViewModes"));

    // The set covers each listing case: a file in a subfolder, one directly in the source, one
    // with an extension the window leaves out, and a second source.
    for (const char* file :
         {"Games/Arcade/pong.xbe", "Games/tetris.xbe", "Games/notes.txt", "Tools/edit.cut"})
    {
      // An ofstream does not create missing folders, it just fails to open. For
      // "Games/Arcade/pong.xbe" this makes both Games and Arcade first.
      std::filesystem::create_directories(std::filesystem::path(Path(file)).parent_path());
      std::ofstream(Path(file)) << "#!/bin/sh\n";
    }
    // Games is added before Tools, and StartFolders relies on that order when it takes the front
    // source. The paths end in a slash, which is also the form the start folder and listing path
    // are compared in.
    for (const char* name : {"Games", "Tools"})
    {
      CMediaSource source;
      source.name = name;
      source.path = Path(name) + "/";
      ASSERT_TRUE(CMediaSourceSettings::Get().AddShare("programs", source));
    }

    // The home window is active before each test body starts, so the programs window is always
    // entered by a real activation. The fixture keeps a plain pointer to its window and never
    // deletes it itself.
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    m_window = new CProgramsAccess();
    manager.Add(m_window);
    manager.Add(new testsupport::CBareWindow(WindowHome, ""));
    manager.ActivateWindow(WindowHome);
  }

  // The manager, the sources and the databases are process-wide, so each is emptied for the next
  // test. Windows go first, while the sources and databases they may use are still there.
  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
    CMediaSourceSettings::Get().Clear();
    CDatabaseManager::GetInstance().Deinitialize();
    *CViewStateSettings::GetInstance().Get("programs") = m_programsDefault;
    LoadedSettingsTest::TearDown();
  }

  void Open(const std::string& folder)
  {
    CGUIWindowManager::GetInstance().ActivateWindow(WindowPrograms,
                                                    std::vector<std::string>{folder});
  }

  // Keeps the button ids in menu order and drops the labels, so the expectations check the order
  // of the entries as well as their presence.
  std::vector<unsigned int> Buttons(int index)
  {
    CContextMenuButtons buttons;
    m_window->GetContextButtons(index, buttons);
    std::vector<unsigned int> ids;
    for (const auto& [id, label] : buttons)
      ids.push_back(id);
    return ids;
  }

  // Returns the first row with this label, or -1 if there is none. With Games open the rows are
  // "..", "Arcade" and "tetris.xbe", so "tetris.xbe" gives 2.
  int IndexOf(const std::string& label) const
  {
    for (int i = 0; i < m_window->Listing().Size(); ++i)
      if (m_window->Listing().Get(i)->GetLabel() == label)
        return i;
    return -1;
  }

  testsupport::CScopedServices<PlaylistPlayerServices> m_playback;
  CWindowSkinServices m_windowSkin;
  CViewState m_programsDefault;
  CProgramsAccess* m_window = nullptr;
  std::vector<std::string> played;
};

TEST_F(GUIWindowProgramsTest, StartFolders)
{
  struct Case
  {
    std::string folder;
    std::string start;
  };
  // Covers fixed names, a source found by its name, the root, and a path that matches nothing and
  // comes back unchanged. "Addons" and "plugins" lead to the same place.
  const Case cases[] = {
      {"Addons", "addons://sources/executable/"},
      {"plugins", "addons://sources/executable/"},
      {"androidapps", "androidapp://sources/apps/"},
      {"Games", Path("Games") + "/"},
      {"$root", ""},
      {"/elsewhere/", "/elsewhere/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.start, m_window->GetStartFolder(c.folder)) << c.folder;

  // A locked source whose code is not given opens the root.
  testsupport::CScopedServices<GUIPasswordServices> password;
  // Only profile index 0 exists, and it has a lock of its own. Any other index returns false.
  password.Update([](GUIPasswordServices& table) {
    table.getProfile = [](int index, ProfileLocks& locks, std::string& lastLogin) {
      locks = ProfileLocks();
      locks.lockMode = 1;
      locks.lockCode = "1234";
      lastLogin = "-";
      return index == 0;
    };
  });
  // The front source is Games. The table above resolved the same name to its path while it was
  // unlocked, so the lock is the only thing that differs in the last check.
  CMediaSourceSettings::Get().GetSources("programs")->front().hasLock =
      CMediaSource::LockStateLocked;
  CMediaSourceSettings::Get().GetSources("programs")->front().lockMode = 1;
  CMediaSourceSettings::Get().GetSources("programs")->front().lockCode = "1234";
  EXPECT_EQ("", m_window->GetStartFolder("Games"));
}

TEST_F(GUIWindowProgramsTest, BrowsesSourcesAndPlaysNothingButDiscs)
{
  Open("Games");
  ASSERT_TRUE(m_window->IsActive());
  EXPECT_EQ(Path("Games") + "/", m_window->Listing().GetPath());
  std::vector<std::string> labels;
  for (int i = 0; i < m_window->Listing().Size(); ++i)
    labels.push_back(m_window->Listing().Get(i)->GetLabel());
  // "notes.txt" is left out by its extension, and "pong.xbe" is absent because it lies one level
  // down in Arcade.
  EXPECT_EQ((std::vector<std::string>{"..", "Arcade", "tetris.xbe"}), labels)
      << "only the window's extensions";

  // A file of a program source is not played by this window; action 79 on
  // it is handled all the same.
  EXPECT_FALSE(m_window->OnClick(IndexOf("tetris.xbe")));
  // The click message names the list and the action but no row, so the row has to be selected
  // before it is sent.
  m_window->View().SetSelectedItem(IndexOf("tetris.xbe"));
  CGUIMessage play(GuiMsgClicked, m_window->GetViewContainerID(), WindowPrograms, ActionPlay);
  EXPECT_TRUE(m_window->OnMessage(play));
  EXPECT_TRUE(played.empty());

  // Context menus: none past the end; in a folder "go to root" always, and
  // the media window's favourites entry.
  EXPECT_TRUE(Buttons(m_window->Listing().Size()).empty());
  EXPECT_EQ((std::vector<unsigned int>{8, 6}), Buttons(IndexOf("tetris.xbe")));
  // The property on the item clears the whole menu: the same row gave 8 and 6 one line earlier and
  // now gives nothing.
  m_window->Listing().Get(IndexOf("tetris.xbe"))->SetProperty("pluginreplacecontextitems", true);
  EXPECT_TRUE(Buttons(IndexOf("tetris.xbe")).empty());

  // The item goes straight into the live list, so no plugin has to exist or run. It is appended
  // last, hence the index Size() - 1, and its two extra entries come ahead of the usual 8 and 6.
  auto plugin = std::make_shared<CFileItem>("plugin://plugin.program.demo/", true);
  m_window->Listing().Add(plugin);
  EXPECT_EQ((std::vector<unsigned int>{48, 69, 8, 6}), Buttons(m_window->Listing().Size() - 1));
}

// A folder's folder.jpg and a file's .tbn become their thumbs in the
// background once the listing shows; ".." gets none.
TEST_F(GUIWindowProgramsTest, ListedItemsGetTheirLocalThumbs)
{
  // The images are written before the window opens so that they are there when the loader looks.
  // Their content is no real picture, as only the thumb's path is compared.
  std::ofstream(Path("Games/Arcade/folder.jpg")) << "jpg";
  std::ofstream(Path("Games/tetris.tbn")) << "jpg";
  Open("Games");
  ASSERT_TRUE(m_window->IsActive());
  const auto thumb = [this](const std::string& label) {
    return m_window->Listing().Get(IndexOf(label))->GetArt("thumb");
  };
  // Loading runs beside the test, so the condition is polled until both thumbs are set. The lambda
  // looks the row up afresh on each try.
  EXPECT_TRUE(testsupport::Eventually([&] {
    return thumb("Arcade") == Path("Games/Arcade/folder.jpg") &&
           thumb("tetris.xbe") == Path("Games/tetris.tbn");
  })) << thumb("Arcade")
      << " / " << thumb("tetris.xbe");
  // Checked only after the other two have their thumbs. Earlier, an empty value could simply mean
  // that loading had not got that far.
  EXPECT_EQ("", thumb(".."));
}

TEST_F(GUIWindowProgramsTest, AddonVersionsAreSecondLabels)
{
  testsupport::CFakeAddonManager addons;
  testsupport::CScopedServices<AddonServices> table(addons.Table());
  // Stands in for the add-on database, which gives the items their details.
  testsupport::CScopedServices<AddonsDirectoryServices> details;
  details.Update([](AddonsDirectoryServices& services) {
    // Carries the version from the record to the item property, from which the window makes the
    // second label. "2.4.1" takes this route to the check below.
    services.setItemProperties = [](const AddonRecord& addon, CFileItem& item) {
      item.SetProperty("Addon.Version", addon.version);
    };
  });
  XFILE::CAddonsDirectory::Register();
  AddonRecord program;
  program.id = "plugin.program.demo";
  program.name = "Demo";
  program.type = 15;
  program.version = "2.4.1";
  program.isPluginSource = true;
  program.providedContents = {3};
  // The add-on has to be known before the window opens, since opening is what fetches the listing.
  addons.Add(program);

  Open("Addons");
  // rfind with position 0 matches only at the start, so this is a prefix test that allows anything
  // to follow in the path.
  ASSERT_EQ(0u, m_window->Listing().GetPath().rfind("addons://sources/executable", 0))
      << m_window->Listing().GetPath();
  const int demo = IndexOf("Demo");
  // Fatal, because a missing row would pass -1 to the list in the lines below.
  ASSERT_GE(demo, 0);
  EXPECT_EQ("2.4.1", m_window->Listing().Get(demo)->GetLabel2());
  EXPECT_TRUE(m_window->Listing().Get(demo)->IsLabelPreformatted());
  EXPECT_EQ((std::vector<unsigned int>{48, 69, 8, 6}), Buttons(demo));
}

TEST_F(GUIWindowProgramsTest, AChosenViewComesBack)
{
  Open("Games");
  ASSERT_TRUE(m_window->IsActive());
  CGUIMessage change(GuiMsgChangeViewMode, WindowPrograms, 0, 52);
  EXPECT_TRUE(m_window->OnMessage(change));
  EXPECT_EQ(52, m_window->GetViewContainerID());

  // The choice is also the window's default, so a folder without a view of
  // its own opens in it; a folder's own view comes back.
  CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  Open("Tools");
  EXPECT_EQ(52, m_window->GetViewContainerID());
  // This gives Tools view 50 and makes 50 the window's default too. When Games then opens in 52,
  // that can only come from its own stored view and not from the default.
  CGUIMessage back(GuiMsgChangeViewMode, WindowPrograms, 0, 50);
  EXPECT_TRUE(m_window->OnMessage(back));
  CGUIWindowManager::GetInstance().ActivateWindow(WindowHome);
  Open("Games");
  EXPECT_EQ(52, m_window->GetViewContainerID());

  std::string rows;
  // Reads the database with the command-line tool, independent of the window's own code. The mask
  // keeps the low 16 bits of viewMode, which hold the view id, so anything stored above them does
  // not affect the comparison.
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"sqlite3", Path("master/Database/ViewModes6.db"),
                    "SELECT window, path, viewMode & 65535 FROM view WHERE window = 10001"},
                   rows));
  EXPECT_EQ("10001|" + Path("Games") + "/|52\n10001|" + Path("Tools") + "/|50\n", rows);
}

} // namespace
