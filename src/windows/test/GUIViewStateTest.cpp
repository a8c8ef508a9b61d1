// View states over the program's wiring: the settings read from the shipped
// definitions, the view-mode database the database manager made, and the
// window manager's active window.
#include "windows/GUIViewState.h"
#include "application/lib/MessengerServices.h"
#include "database/DatabaseManager.h"
#include "database/test/SqliteTool.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "testsupport/BareWindow.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "windows/ViewDatabase.h"
#include "windows/ViewState.h"
#include "windows/WindowsServices.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The protected operations the window-specific view states use.
class CTestViewState : public CGUIViewState
{
public:
  explicit CTestViewState(const CFileItemList& items) : CGUIViewState(items) {}
  using CGUIViewState::AddAddonsSource;
  using CGUIViewState::AddLiveTVSources;
  using CGUIViewState::AddPlaylistOrder;
  using CGUIViewState::LoadViewState;
  using CGUIViewState::SaveViewToDb;

  // Reads the protected list of sort entries directly, so a test can see what was stored and not
  // just which entry is current.
  size_t Count() const { return m_sortMethods.size(); }
  // Does no range check; tests compare Count with the expected number before they index.
  const ViewSortEntry& Entry(size_t i) const { return m_sortMethods[i]; }

  // Counts the save requests, so a test can tell which setters ask for a save.
  int saves = 0;

protected:
  // Replaces the write with a count, so objects of this class leave the database alone unless a
  // test calls SaveViewToDb itself.
  void SaveViewState() override { ++saves; }
};

// Gives each test loaded settings, a real view-mode database and two bare windows, with 10025
// active. Derived fixtures build on this set-up and must run it first.
class GUIViewStateTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion leaves only the function it stands in, so the base set-up can fail and
    // still return here. Going on would use settings that were not loaded.
    if (HasFatalFailure())
      return;
    // The test's thread is declared the application thread, so window calls are handled as coming
    // from that thread.
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    // The folder has to exist before the database manager starts, since the database file is
    // placed in it.
    std::filesystem::create_directories(Path("master/Database"));
    WireWindows();
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(CDatabaseManager::GetInstance().CanOpen("ViewModes"));
    // The skin's name is stored with each saved view, so it is fixed here to make the rows
    // predictable.
    CSettings::Get().SetString("lookandfeel.skin", "skin.one");

    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    // The manager receives the windows, and TearDown has it destroy them.
    for (int id : {10000, 10025})
      windows.Add(new testsupport::CBareWindow(id, ""));
    windows.ActivateWindow(10025);
  }
  void TearDown() override
  {
    // Windows and their history go first, then the databases, and the settings last, the reverse
    // of the set-up.
    CGUIWindowManager::GetInstance().DestroyWindows();
    CGUIWindowManager::GetInstance().ClearWindowHistory();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // The tests read this file with a separate SQLite helper, so they check what reached the disk
  // and not what the database class reports.
  std::string Database() const { return Path("master/Database/ViewModes6.db"); }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

const CItemLabelMasks Masks("%F", "%I", "%L", "");

TEST_F(GUIViewStateTest, SortMethodsOrdersAndLabels)
{
  CFileItemList items("/media/");
  CTestViewState state(items);
  // Without any sort method the state still answers: a default description, label 551 and
  // ascending order.
  EXPECT_EQ(SortDescription(), state.GetSortMethod());
  EXPECT_EQ(551, state.GetSortMethodLabel());
  EXPECT_EQ(SortOrderAscending, state.GetSortOrder());
  EXPECT_EQ(SortByNone, state.SetNextSortMethod(1).sortBy) << "an empty list stays at 0";
  EXPECT_EQ(SortByNone, state.SetNextSortMethod(-1).sortBy);

  struct Added
  {
    SortBy sortBy;
    SortOrder given;
    int label;
    SortOrder stored;
  };
  // An order of none is replaced by the method's own default: descending for date and play count,
  // ascending for label and title. SortByNone keeps none. The second date row is dropped with its
  // label and its order, so seven rows leave six entries.
  const Added added[] = {
      {SortByDate, SortOrderNone, 552, SortOrderDescending},
      {SortByLabel, SortOrderNone, 551, SortOrderAscending},
      {SortByDate, SortOrderAscending, 999, SortOrderDescending}, // the first one stays
      {SortBySize, SortOrderAscending, 553, SortOrderAscending},
      {SortByNone, SortOrderNone, 16018, SortOrderNone},
      {SortByPlaycount, SortOrderNone, 567, SortOrderDescending},
      {SortByTitle, SortOrderNone, 556, SortOrderAscending},
  };
  for (const Added& a : added)
    state.AddSortMethod(a.sortBy, a.label, Masks, SortAttributeIgnoreArticle, a.given);
  ASSERT_EQ(6u, state.Count());
  size_t index = 0;
  // The index moves only for rows that were stored; passing over the dropped row keeps table and
  // entries in step.
  for (const Added& a : added)
  {
    if (a.label == 999)
      continue;
    EXPECT_EQ(a.sortBy, state.Entry(index).sortDescription.sortBy) << index;
    EXPECT_EQ(a.stored, state.Entry(index).sortDescription.sortOrder) << index;
    EXPECT_EQ(a.label, state.Entry(index).buttonLabel) << index;
    ++index;
  }
  EXPECT_EQ(SortByDate, state.GetSortMethod().sortBy) << "adding does not move the current";
  EXPECT_EQ(585, state.GetSortOrderLabel());

  // Counting from here leaves out whatever the earlier calls on the empty list did.
  const int savesBefore = state.saves;
  EXPECT_EQ(SortByTitle, state.SetNextSortMethod(-1).sortBy) << "from the first to the last";
  EXPECT_EQ(SortByDate, state.SetNextSortMethod(1).sortBy) << "from the last to the first";
  // The entries are date, label, size, none, play count and title, so two steps from date at
  // position 0 reach size at position 2.
  EXPECT_EQ(SortBySize, state.SetNextSortMethod(2).sortBy);
  EXPECT_EQ(savesBefore + 3, state.saves);

  state.SetSortMethod(SortByNone);
  EXPECT_EQ(SortOrderAscending, state.SetNextSortOrder()) << "none turns ascending";
  EXPECT_EQ(SortOrderDescending, state.SetNextSortOrder());
  // Three method steps and two order steps make five; the direct SetSortMethod between them adds
  // no save.
  EXPECT_EQ(savesBefore + 5, state.saves);

  // An unknown method keeps the current entry, yet the order applies to it.
  state.SetSortMethod(SortByLabel);
  state.SetSortMethod(SortByRandom, SortOrderDescending);
  EXPECT_EQ(SortByLabel, state.GetSortMethod().sortBy);
  EXPECT_EQ(SortOrderDescending, state.GetSortOrder());
  EXPECT_EQ(585, state.GetSortOrderLabel());
  CItemLabelMasks masks;
  // The masks come from the current entry and are written into the caller's object, which starts
  // out empty.
  state.GetSortMethodLabelMasks(masks);
  EXPECT_EQ(Masks, masks);
  EXPECT_EQ(SortAttributeIgnoreArticle, state.GetSortMethod().sortAttributes);
}

TEST_F(GUIViewStateTest, PlaylistOrderFromTheListsProperties)
{
  // A null order or direction means the property is not set on the list at all, which differs from
  // setting it to 0 or false.
  struct Case
  {
    const char* order;
    const char* ascending;
    SortBy sortBy;
    int label;
    SortOrder sortOrder;
  };
  // Order 7 comes back as title and 40 as date added, each with its own label. Without a direction
  // the method's default holds, so date added is descending. Order 0 keeps the playlist label 559
  // and stays ascending although the direction asks for descending.
  const Case cases[] = {
      {nullptr, nullptr, SortByPlaylist, 559, SortOrderAscending},
      {"7", "false", SortByTitle, 556, SortOrderDescending},
      {"7", "true", SortByTitle, 556, SortOrderAscending},
      {"0", "false", SortByNone, 559, SortOrderAscending},
      {"40", nullptr, SortByDateAdded, 570, SortOrderDescending},
  };
  for (const Case& c : cases)
  {
    CFileItemList items("videodb://movies/titles/");
    // The properties are stored as a number and a boolean; the text in the table serves only to
    // allow for null.
    if (c.order != nullptr)
      items.SetProperty("sort.order", CVariant(std::stoi(c.order)));
    if (c.ascending != nullptr)
      items.SetProperty("sort.ascending", CVariant(std::string(c.ascending) == "true"));
    CTestViewState state(items);
    state.AddPlaylistOrder(items, Masks);
    ASSERT_EQ(1u, state.Count()) << c.order;
    EXPECT_EQ(c.sortBy, state.GetSortMethod().sortBy) << c.order;
    EXPECT_EQ(c.sortOrder, state.GetSortOrder()) << c.order;
    EXPECT_EQ(c.label, state.GetSortMethodLabel()) << c.order;
  }
}

TEST_F(GUIViewStateTest, FromItemsTakesTheListsSortsAndThePluginsPlaylist)
{
  // Declared before the service table made from it, so the table is taken down while the manager
  // still exists.
  testsupport::CFakeAddonManager addons;
  testsupport::CScopedServices<AddonServices> table(addons.Table());
  struct Plugin
  {
    const char* id;
    std::set<int> contents;
    bool enabled;
  };
  // The content sets decide the playlist: {1} gives 0, and {1, 4} gives 1, so 4 takes precedence
  // over 1. A plugin with only {3} gives -1, and so does a disabled one even though it offers 4.
  for (const Plugin& p : {Plugin{"plugin.audio", {1}, true},
                          {"plugin.both", {1, 4}, true},
                          {"plugin.exec", {3}, true},
                          {"plugin.off", {4}, false}})
  {
    AddonRecord record;
    record.id = p.id;
    record.type = 15;
    record.isPluginSource = true;
    record.providedContents = p.contents;
    addons.Add(record, p.enabled);
  }
  // Offers the same content 4 as a video plugin but has another type, which shows that the content
  // alone does not earn a playlist.
  AddonRecord script;
  script.id = "script.video";
  script.type = 5;
  script.isPluginSource = true;
  script.providedContents = {4};
  addons.Add(script);

  struct Case
  {
    const char* path;
    int playlist;
  };
  for (const Case& c : {Case{"plugin://plugin.audio/", 0},
                        {"plugin://plugin.both/list/", 1},
                        {"plugin://plugin.exec/", -1},
                        {"plugin://plugin.off/", -1},
                        {"plugin://script.video/", -1},
                        {"plugin://plugin.none/", -1}})
  {
    CFileItemList items(c.path);
    items.AddSortMethod(SortByTitle, 556, Masks);
    items.AddSortMethod(SortByDate, 552, Masks);
    // The repeated title must be ignored. Two entries remain, so two steps from title lead over
    // date back to title.
    items.AddSortMethod(SortByTitle, 999, Masks);
    // The factory hands over a new object that the caller owns, hence the unique pointer.
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10025, items));
    ASSERT_NE(nullptr, dynamic_cast<CGUIViewStateFromItems*>(state.get())) << c.path;
    EXPECT_EQ(c.playlist, state->GetPlaylist()) << c.path;
    EXPECT_EQ(SortByTitle, state->GetSortMethod().sortBy) << c.path;
    // Each path in the table is new to the database, so the default view is expected.
    EXPECT_EQ(0x10000, state->GetViewAsControl());
    EXPECT_EQ(SortByDate, state->SetNextSortMethod().sortBy) << c.path;
    EXPECT_EQ(SortByTitle, state->SetNextSortMethod().sortBy) << "two entries: " << c.path;
  }
}

TEST_F(GUIViewStateTest, RemembersPerFolderWindowAndSkin)
{
  CFileItemList items("library://video/movies/");
  {
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10025, items));
    ASSERT_NE(nullptr, dynamic_cast<CGUIViewStateLibrary*>(state.get()));
    EXPECT_EQ(SortByNone, state->GetSortMethod().sortBy);
    EXPECT_EQ(SortOrderNone, state->GetSortOrder());
    // The state is destroyed right after saving, so the later blocks can get the value only from
    // the database. 0x30032 is 196608 + 50 = 196658, the number in the row below.
    state->SaveViewAsControl(0x30032);
  }
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {"10025", "library://video/movies/", "196658", "0", "0", "skin.one"}}),
            dbtest::Sqlite3Rows(Database(), "SELECT window, path, viewMode, sortMethod, "
                                            "sortOrder, skin FROM view"));

  // Another skin reads the row of any skin; its own row then wins.
  CSettings::Get().SetString("lookandfeel.skin", "skin.two");
  {
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10025, items));
    EXPECT_EQ(0x30032, state->GetViewAsControl());
    // Saved while the second skin is set, this must add a row for that skin and leave the first
    // skin's row as it was.
    state->SaveViewAsControl(0x50033);
  }
  {
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10025, items));
    EXPECT_EQ(0x50033, state->GetViewAsControl());
  }
  CSettings::Get().SetString("lookandfeel.skin", "skin.one");
  {
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10025, items));
    // The first skin still finds its own 0x30032, not the value saved later under the other skin.
    EXPECT_EQ(0x30032, state->GetViewAsControl());
  }
  // Another window has nothing stored for the folder.
  CGUIWindowManager::GetInstance().ActivateWindow(10000);
  {
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10000, items));
    EXPECT_EQ(0x10000, state->GetViewAsControl());
  }

  // The general state remembers nothing.
  CFileItemList plain("/media/");
  {
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10000, plain));
    ASSERT_NE(nullptr, dynamic_cast<CGUIViewStateGeneral*>(state.get()));
    EXPECT_EQ(SortByLabel, state->GetSortMethod().sortBy);
    EXPECT_EQ(551, state->GetSortMethodLabel());
    state->SaveViewAsControl(0x20000);
  }
  // Neither the library state read in this window nor the save on the general state may have left
  // a row for window 10000.
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"0"}}),
            dbtest::Sqlite3Rows(Database(), "SELECT count(*) FROM view WHERE window = 10000"));
}

// A stored automatic mode is resolved for the listing at each load.
TEST_F(GUIViewStateTest, StoredAutomaticModeIsResolvedOnEveryLoad)
{
  CViewDatabase db;
  ASSERT_TRUE(db.Open());
  // The row is written straight to the database, because a view state would not show whether the
  // automatic mode itself had been stored. The path ends in a slash here and has none at the load
  // below; both must mean the same folder.
  ASSERT_TRUE(db.SetViewState("/media/films/", 10025,
                              CViewState(0xb0000, SortByTitle, SortOrderDescending), "skin.one"));
  db.Close();

  CFileItemList plain("/media/films/");
  plain.Add(std::make_shared<CFileItem>("/media/films/a.mkv", false));
  CFileItemList described("/media/films/");
  auto item = std::make_shared<CFileItem>("/media/films/a.mkv", false);
  // This property is the sole difference between the two listings, so it alone accounts for the
  // different views.
  item->SetProperty("Addon.ID", CVariant(std::string("x")));
  described.Add(item);

  struct Case
  {
    const CFileItemList* items;
    int viewMode;
  };
  // The described listing comes again after the plain one. If the resolved mode had replaced the
  // stored one, the third load would give the plain listing's 0x10000.
  for (const Case& c : {Case{&described, 0x90000}, {&plain, 0x10000}, {&described, 0x90000}})
  {
    CTestViewState state(*c.items);
    // The methods are added before loading because a stored sort can select only an entry that
    // exists. Title is second in the list, so finding it current shows that the stored sort was
    // applied.
    state.AddSortMethod(SortByLabel, 551, Masks);
    state.AddSortMethod(SortByTitle, 556, Masks);
    state.LoadViewState("/media/films", 10025);
    EXPECT_EQ(c.viewMode, state.GetViewAsControl());
    EXPECT_EQ(SortByTitle, state.GetSortMethod().sortBy);
    EXPECT_EQ(SortOrderDescending, state.GetSortOrder());
  }
}

// Saving with a settings record copies the view into it and writes the
// settings file.
TEST_F(GUIViewStateTest, SaveCopiesIntoTheSettingsRecord)
{
  CFileItemList items("/media/");
  CTestViewState state(items);
  // This overload takes the attributes before the label. Ascending is given on purpose: the
  // default for date is descending, so the record shows that a given order is kept.
  state.AddSortMethod(SortByDate, SortAttributeIgnoreArticle, 552, Masks, SortOrderAscending);
  state.SetViewAsControl(0x40033);
  CViewState record;
  state.SaveViewToDb("/media/", 10025, &record);
  EXPECT_EQ(0x40033, record.m_viewMode);
  EXPECT_EQ(SortByDate, record.m_sortDescription.sortBy);
  EXPECT_EQ(SortOrderAscending, record.m_sortDescription.sortOrder);
  EXPECT_EQ(SortAttributeIgnoreArticle, record.m_sortDescription.sortAttributes);
  EXPECT_TRUE(std::filesystem::exists(Path("master/guisettings.xml")));
  // The same save must also reach the database: 0x40033 is 262144 + 51 = 262195, and the sort
  // columns hold the values copied into the record.
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"/media/", "262195", "2", "1", "1"}}),
            dbtest::Sqlite3Rows(Database(), "SELECT path, viewMode, sortMethod, sortOrder, "
                                            "sortAttributes FROM view"));
}

TEST_F(GUIViewStateTest, VirtualSourcesAndLiveTv)
{
  testsupport::CFakeAddonManager addons;
  testsupport::CScopedServices<AddonServices> table(addons.Table());
  AddonRecord plugin;
  plugin.id = "plugin.pictures";
  plugin.type = 15;
  plugin.isPluginSource = true;
  plugin.providedContents = {2};
  addons.Add(plugin);

  // A reference to the global setting, so assigning to it changes the setting for all code; the
  // old value is put back after the loop.
  bool& virtualShares = CAdvancedSettings::GetInstance().virtualShares;
  const bool saved = virtualShares;
  CFileItemList items("/");
  for (bool on : {false, true})
  {
    virtualShares = on;
    // Nothing reads this state, but creating it through the factory empties the shared source
    // list, so each pass starts without entries from the pass before.
    std::unique_ptr<CGUIViewState> general(CGUIViewState::GetViewState(10000, items));
    CTestViewState state(items);
    state.AddAddonsSource("image", "Picture add-ons", "DefaultAddonPicture.png");
    state.AddAddonsSource("video", "Video add-ons", "");
    const MediaSourceList sources = state.GetSources();
    // With virtual shares off, nothing is added. With them on, the image source appears because a
    // plugin offers pictures, while the video source has no plugin behind it and is left out.
    ASSERT_EQ(on ? 1u : 0u, sources.size());
    if (on)
    {
      EXPECT_EQ("addons://sources/image/", sources[0].path);
      EXPECT_EQ("Picture add-ons", sources[0].name);
      EXPECT_EQ("", sources[0].thumbnail) << "no such texture";
      EXPECT_EQ(CMediaSource::DriveTypeLocal, sources[0].driveType);
      EXPECT_TRUE(sources[0].ignore);
    }
  }
  virtualShares = saved;

  MediaSourceList* video = CMediaSourceSettings::Get().GetSources("video");
  ASSERT_NE(nullptr, video);
  // The list belongs to the global settings, so a copy is kept. It is put back before the
  // assertions, which may leave the test early.
  const MediaSourceList savedVideo = *video;
  // Just the channel and sap paths count as live television; the plain folder and the recording
  // must be passed over, and the order of the remaining two is kept.
  for (const char* path : {"pvr://channels/tv/all/1.pvr", "/media/films/", "pvr://recordings/a.pvr",
                           "sap://239.0.0.1/"})
  {
    CMediaSource source;
    source.FromNameAndPaths("video", path, {path});
    video->push_back(source);
  }
  // As in the loop above, the factory call is made to empty the shared list; the add-on source of
  // the last pass would otherwise be counted too.
  std::unique_ptr<CGUIViewState> emptied(CGUIViewState::GetViewState(10000, items));
  CTestViewState state(items);
  state.AddLiveTVSources();
  const MediaSourceList live = state.GetSources();
  *video = savedVideo;
  ASSERT_EQ(2u, live.size());
  EXPECT_EQ("pvr://channels/tv/all/1.pvr", live[0].path);
  EXPECT_EQ("pvr://channels/tv/all/1.pvr", live[0].name);
  EXPECT_EQ("sap://239.0.0.1/", live[1].path);
  EXPECT_EQ("", live[0].thumbnail);

  // The next factory call empties the shared list; the copy stays.
  std::unique_ptr<CGUIViewState> next(CGUIViewState::GetViewState(10000, items));
  EXPECT_TRUE(next->GetSources().empty());
  EXPECT_EQ(2u, live.size());
}

TEST_F(GUIViewStateTest, PlaylistDirectoryOnlyWhileItsTypePlays)
{
  int playing = 1;
  testsupport::CScopedServices<WindowsServices> windows;
  // The service reads the local variable by reference, so changing it in the loop changes the
  // reported playlist without wiring the table again.
  windows.Update([&playing](WindowsServices& table) {
    table.getCurrentPlaylist = [&playing] { return playing; };
  });
  CFileItemList items("plugin://plugin.video/");
  items.AddSortMethod(SortByLabel, 551, Masks);
  std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(10025, items));
  // No add-on stands behind this path, so the state's playlist is -1. The rows below therefore
  // match when the playing list is -1 and fail when it is 0.
  ASSERT_EQ(-1, state->GetPlaylist());

  // Set through a static call, so the state created before it sees the directory as well.
  CGUIViewState::SetPlaylistDirectory("/music/playlists/");
  struct Case
  {
    int playing;
    const char* path;
    bool current;
  };
  // A trailing slash is ignored, but case is not, and the right directory does not count while
  // another playlist type plays.
  for (const Case& c : {Case{-1, "/music/playlists", true},
                        {-1, "/music/playlists/", true},
                        {-1, "/Music/playlists/", false},
                        {0, "/music/playlists/", false},
                        {-1, "/music/other/", false}})
  {
    playing = c.playing;
    EXPECT_EQ(c.current, state->IsCurrentPlaylistDirectory(c.path)) << c.playing << c.path;
  }
}

TEST_F(GUIViewStateTest, ListSettingsAndTheRightToChangeSources)
{
  bool canWrite = true;
  testsupport::CScopedServices<WindowsServices> windows;
  windows.Update([&canWrite](WindowsServices& table) {
    table.canWriteSources = [&canWrite] { return canWrite; };
  });
  // The master flag is global, so its value is kept and put back after the rows.
  const bool wasMaster = g_passwordManager.bMasterUser;
  struct Case
  {
    bool canWrite;
    bool master;
    bool shown;
    bool disabled;
  };
  // The buttons are disabled when the setting hides them, or when the user may neither write
  // sources nor is the master. So {false, true, true} leaves them enabled, since the master needs
  // no write permission, and a hidden setting disables them even for a user who may write.
  const Case cases[] = {
      {true, false, true, false}, {true, false, false, true},  {false, true, true, false},
      {false, false, true, true}, {false, false, false, true},
  };
  CFileItemList items("/media/");
  CTestViewState state(items);
  for (const Case& c : cases)
  {
    canWrite = c.canWrite;
    g_passwordManager.bMasterUser = c.master;
    CSettings::Get().SetBool("filelists.showaddsourcebuttons", c.shown);
    EXPECT_EQ(c.disabled, state.DisableAddSourceButtons()) << c.canWrite << c.master << c.shown;
  }
  g_passwordManager.bMasterUser = wasMaster;

  for (bool shown : {false, true})
  {
    CSettings::Get().SetBool("filelists.showextensions", shown);
    CSettings::Get().SetBool("filelists.showparentdiritems", shown);
    // The settings say what is shown and the methods say what is hidden, so each result is the
    // opposite of the setting.
    EXPECT_EQ(!shown, state.HideExtensions());
    EXPECT_EQ(!shown, state.HideParentDirItems());
  }
}

// Each registered class answers its row; an unregistered row is passed over.
class CTaggedViewState : public CGUIViewState
{
public:
  // Keeps the class it was registered for and the window the factory passed, so one type can stand
  // in for every registered class and still tell which row was taken.
  CTaggedViewState(ViewStateClass tag, int window, const CFileItemList& items)
      : CGUIViewState(items), tag(tag), window(window)
  {}
  ViewStateClass tag;
  int window;

protected:
  void SaveViewState() override {}
};

// Drives both registration and removal, so a class absent from this list would get no tagged
// creator and its row would not be tested.
constexpr ViewStateClass AllClasses[] = {
    ViewStateClass::AddonBrowser,        ViewStateClass::MusicDatabase,
    ViewStateClass::MusicSearch,         ViewStateClass::MusicSmartPlaylist,
    ViewStateClass::VideoMusicVideos,    ViewStateClass::VideoTVShows,
    ViewStateClass::VideoEpisodes,       ViewStateClass::VideoMovies,
    ViewStateClass::MusicPlaylist,       ViewStateClass::WindowMusicSongs,
    ViewStateClass::WindowPrograms,      ViewStateClass::EventLog,
    ViewStateClass::WindowVideoFiles,    ViewStateClass::WindowVideoNav,
    ViewStateClass::WindowVideoPlaylist, ViewStateClass::WindowMusicPlaylist,
    ViewStateClass::WindowMusicNav,      ViewStateClass::PVRChannels,
    ViewStateClass::PVRRecordings,       ViewStateClass::PVRGuide,
    ViewStateClass::PVRTimers,           ViewStateClass::PVRSearch,
    ViewStateClass::WindowPictures,
};

class GUIViewStateFactoryTest : public GUIViewStateTest
{
protected:
  void SetUp() override
  {
    GUIViewStateTest::SetUp();
    // The creators are registered after the base set-up, so one wired there cannot take their
    // place. Each captures its class by value because it is called long after the loop has ended.
    for (ViewStateClass each : AllClasses)
      CGUIViewState::RegisterCreator(each, [each](int window, const CFileItemList& items) {
        return new CTaggedViewState(each, window, items);
      });
    m_windows.Update([](WindowsServices& table) {
      // A simple rule for the test: the ending alone makes an item a playlist, which the row with
      // "/music/list.m3u" needs.
      table.isPlaylist = [](const CFileItem& item) { return item.GetPath().ends_with(".m3u"); };
    });
  }
  void TearDown() override
  {
    // The registrations are static and outlast the fixture; a null creator clears each one so that
    // other tests do not get tagged states.
    for (ViewStateClass each : AllClasses)
      CGUIViewState::RegisterCreator(each, nullptr);
    GUIViewStateTest::TearDown();
  }

  // The class the factory chose: a tag, or the name of a class of its own.
  static std::string Chosen(CGUIViewState* state)
  {
    // The tag is looked for first, then the factory's own classes. A null state fails each cast
    // and ends as "?", so it shows up as a mismatch and not as a crash.
    if (auto* tagged = dynamic_cast<CTaggedViewState*>(state))
      return std::to_string(static_cast<int>(tagged->tag));
    if (dynamic_cast<CGUIViewStateFromItems*>(state) != nullptr)
      return "FromItems";
    if (dynamic_cast<CGUIViewStateLibrary*>(state) != nullptr)
      return "Library";
    if (dynamic_cast<CGUIViewStateGeneral*>(state) != nullptr)
      return "General";
    return "?";
  }
  // Writes the class as the same number text that Chosen returns, so tagged and named results can
  // share one string column.
  static std::string Tag(ViewStateClass viewState)
  {
    return std::to_string(static_cast<int>(viewState));
  }

  testsupport::CScopedServices<WindowsServices> m_windows;
};

TEST_F(GUIViewStateFactoryTest, RowsInOrder)
{
  using V = ViewStateClass;
  struct Case
  {
    int window;
    const char* path;
    const char* content;
    bool sortDetails;
    bool libraryFolder;
    std::string chosen;
  };
  // The rows show what goes first. An add-on source path wins over the list's own sort methods,
  // and those win over the window. Content such as "albums" counts on a upnp path but not in a
  // plain folder, which falls to the window's class. The later rows share the path "/media/", so
  // the window alone decides, and 10000 has no class and ends in the general state.
  const Case cases[] = {
      {10000, "addons://sources/video/", "", true, false, Tag(V::AddonBrowser)},
      {10025, "/media/", "", true, false, "FromItems"},
      {10025, "musicdb://artists/", "", false, false, Tag(V::MusicDatabase)},
      {10025, "musicsearch://abba/", "", false, false, Tag(V::MusicSearch)},
      {10025, "special://profile/playlists/music/a.xsp", "songs", false, false,
       Tag(V::MusicSmartPlaylist)},
      {10025, "/media/smart/", "albums", false, false, Tag(V::WindowVideoNav)},
      {10025, "upnp://server/1/", "albums", false, false, Tag(V::MusicSmartPlaylist)},
      {10025, "library://music/", "mixed", false, true, Tag(V::MusicSmartPlaylist)},
      {10025, "library://video/mv/", "musicvideos", false, true, Tag(V::VideoMusicVideos)},
      {10025, "library://video/tv/", "tvshows", false, true, Tag(V::VideoTVShows)},
      {10025, "library://video/ep/", "episodes", false, true, Tag(V::VideoEpisodes)},
      {10025, "library://video/mo/", "movies", false, true, Tag(V::VideoMovies)},
      {10025, "library://music/artists/", "artists", false, true, "Library"},
      {10025, "/media/a.xsp", "artists", false, false, Tag(V::WindowVideoNav)},
      {10025, "/media/Movies", "movies", false, false, Tag(V::WindowVideoNav)},
      {10025, "library://video/", "", false, false, "Library"},
      {10025, "/music/list.m3u", "", false, false, Tag(V::MusicPlaylist)},
      {10025, "special://musicplaylists/", "", false, false, Tag(V::WindowMusicSongs)},
      {10025, "androidapp://sources/apps/", "", false, false, Tag(V::WindowPrograms)},
      {10025, "activities://", "", false, false, Tag(V::EventLog)},
      {10024, "/media/", "", false, false, Tag(V::WindowVideoFiles)},
      {10025, "/media/", "", false, false, Tag(V::WindowVideoNav)},
      {10028, "/media/", "", false, false, Tag(V::WindowVideoPlaylist)},
      {10500, "/media/", "", false, false, Tag(V::WindowMusicPlaylist)},
      {10501, "/media/", "", false, false, Tag(V::WindowMusicSongs)},
      {10503, "/media/", "", false, false, Tag(V::WindowMusicSongs)},
      {10502, "/media/", "", false, false, Tag(V::WindowMusicNav)},
      {10615, "/media/", "", false, false, Tag(V::PVRChannels)},
      {10620, "/media/", "", false, false, Tag(V::PVRChannels)},
      {10616, "/media/", "", false, false, Tag(V::PVRRecordings)},
      {10621, "/media/", "", false, false, Tag(V::PVRRecordings)},
      {10617, "/media/", "", false, false, Tag(V::PVRGuide)},
      {10622, "/media/", "", false, false, Tag(V::PVRGuide)},
      {10618, "/media/", "", false, false, Tag(V::PVRTimers)},
      {10623, "/media/", "", false, false, Tag(V::PVRTimers)},
      {10619, "/media/", "", false, false, Tag(V::PVRSearch)},
      {10624, "/media/", "", false, false, Tag(V::PVRSearch)},
      {10002, "/media/", "", false, false, Tag(V::WindowPictures)},
      {10001, "/media/", "", false, false, Tag(V::WindowPrograms)},
      {10040, "/media/", "", false, false, Tag(V::AddonBrowser)},
      {10050, "/media/", "", false, false, Tag(V::EventLog)},
      {10000, "/media/", "", false, false, "General"},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    items.SetPath(c.path);
    items.SetContent(c.content);
    // One sort method is enough to make the list count as bringing its own sorting.
    if (c.sortDetails)
      items.AddSortMethod(SortByLabel, 551, Masks);
    // Marks the list as a library folder. The content alone does not do it: "/media/Movies" has
    // the content "movies" but no mark, and gets the window's class.
    if (c.libraryFolder)
      items.SetProperty("library.filter", CVariant(true));
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(c.window, items));
    EXPECT_EQ(c.chosen, Chosen(state.get())) << c.window << " " << c.path << " " << c.content;
    if (auto* tagged = dynamic_cast<CTaggedViewState*>(state.get()))
    {
      // The window asked for must reach the creator unchanged; states of the factory's own classes
      // do not record it.
      EXPECT_EQ(c.window, tagged->window) << c.path;
    }
  }
}

TEST_F(GUIViewStateFactoryTest, ActiveWindowAndRowsWithoutTheirLibrary)
{
  CFileItemList items("/media/");
  // Window 0 stands for the active window, which the set-up made 10025, so both the chosen class
  // and the passed id must be that window's.
  std::unique_ptr<CGUIViewState> active(CGUIViewState::GetViewState(0, items));
  auto* tagged = dynamic_cast<CTaggedViewState*>(active.get());
  ASSERT_NE(nullptr, tagged);
  EXPECT_EQ(ViewStateClass::WindowVideoNav, tagged->tag);
  EXPECT_EQ(10025, tagged->window);

  // Without the music and video libraries their rows are passed over.
  for (ViewStateClass each : {ViewStateClass::MusicDatabase, ViewStateClass::WindowVideoNav,
                              ViewStateClass::AddonBrowser})
    CGUIViewState::RegisterCreator(each, nullptr);
  struct Case
  {
    int window;
    const char* path;
    bool sortDetails;
    std::string chosen;
  };
  // Passing over a row means trying the next, not giving up: the music path reaches the window's
  // row, finds that empty too and ends in the general state. The add-on path falls to the list's
  // sort methods when it has some, and otherwise, in 10040, to the general state.
  for (const Case& c : {Case{10025, "musicdb://artists/", false, "General"},
                        {10025, "/media/", false, "General"},
                        {10000, "addons://sources/video/", true, "FromItems"},
                        {10040, "addons://sources/video/", false, "General"}})
  {
    CFileItemList list(c.path);
    if (c.sortDetails)
      list.AddSortMethod(SortByLabel, 551, Masks);
    std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(c.window, list));
    EXPECT_EQ(c.chosen, Chosen(state.get())) << c.path;
  }
}

} // namespace
