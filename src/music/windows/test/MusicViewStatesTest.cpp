// The music view states as the factory hands them out after the program's
// wiring: which class a listing gets, and the methods, current method, order
// and view mode of each musicdb:// node kind with the settings and named
// states that change them.
#include "application/lib/MessengerServices.h"
#include "database/DatabaseManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/windows/GUIViewStateMusic.h"
#include "music/windows/MusicViewStatesWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "windows/GUIViewState.h"
#include "windows/ViewState.h"
#include "windows/ViewStateSettings.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace
{

// Seeds settings and three named view states, asks the view state factory for a state per listing,
// and compares the result with literal expectations. The fixture stores a descending order and a
// distinct view under each name, so a test can tell which name a listing took its values from and
// where it kept built-in ones. CPeek flattens a state's sort methods into text rows, and Current
// adjusts one expected row for the stored order. Named states and settings sit in singletons, so
// within a test the order of changes and checks matters.
constexpr int ListView = 0x10000;
constexpr int StoredView = 0x30000;

using Methods = std::vector<std::string>;

// The rows with the stored descending order on the current one.
Methods Current(Methods methods, size_t current)
{
  // This works because CPeek::Of ends a row with a one-digit sort order: "7 556 %T - %A|%D|| a1
  // o1" becomes "... a1 o2", where o1 is ascending and o2 descending. The vector is taken by
  // value, so the caller's rows stay as they were. The index must be valid, as it is not checked.
  std::string& row = methods[current];
  row.replace(row.size() - 1, 1, "2");
  return methods;
}

class CPeek : public CGUIViewState
{
public:
  // Gives one row per sort method, in the order the state holds them: sort key, button label, the
  // four label masks split by "|" (file, second file, folder, second folder), then "a" with the
  // attributes and "o" with the order. In "8 554 [%N. ]%T|%D|| a0 o1" both folder masks are empty.
  static Methods Of(const CGUIViewState& state)
  {
    Methods methods;
    // The member is protected, so it can't be read directly through a CGUIViewState reference.
    // Naming it through CPeek is allowed, and the resulting member pointer belongs to the base
    // class, so it applies to a state of any derived class without a cast.
    for (const ViewSortEntry& entry : state.*(&CPeek::m_sortMethods))
    {
      const SortDescription& sort = entry.sortDescription;
      const CItemLabelMasks& m = entry.labelMasks;
      methods.push_back(std::to_string(sort.sortBy) + " " + std::to_string(entry.buttonLabel) +
                        " " + m.m_strLabelFile + "|" + m.m_strLabel2File + "|" +
                        m.m_strLabelFolder + "|" + m.m_strLabel2Folder + " a" +
                        std::to_string(sort.sortAttributes) + " o" +
                        std::to_string(sort.sortOrder));
    }
    return methods;
  }
};

class MusicViewStatesTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base set-up returns from that function alone, so the failure has to
    // be asked for here before the rest builds on it.
    if (HasFatalFailure())
      return;
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    // The folder is made before the database manager initializes further down; the assertion on
    // "ViewModes" then ends the set-up if the view database can't be opened.
    std::filesystem::create_directories(Path("master/Database"));
    CAdvancedSettings::GetInstance().Initialize();
    WireWindows();
    WireMusic();
    WireMusicDatabase();
    WireVideoDatabase();
    WireMusicViewStates();
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(CDatabaseManager::GetInstance().CanOpen("ViewModes"));
    CSettings& settings = CSettings::Get();
    // With this on, the title, album and artist rows are expected with a1. The test of formats and
    // articles turns it off and expects a0.
    settings.SetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING, true);
    settings.SetString(CSettings::SETTING_MUSICFILES_TRACKFORMAT, "[%N. ]%T");
    settings.SetString(CSettings::SETTING_MUSICFILES_LIBRARYTRACKFORMAT, "");
    CAdvancedSettings::GetInstance().musicLibraryAlbumFormat = "";
    // What the user chose before: songs by title descending, artists by date
    // added descending, albums by year; each with a view of its own.
    Store("musicnavsongs", SortByTitle, SortOrderDescending, StoredView);
    Store("musicnavartists", SortByDateAdded, SortOrderDescending, StoredView + 1);
    Store("musicnavalbums", SortByYear, SortOrderDescending, StoredView + 2);
  }
  void TearDown() override
  {
    // The database manager goes down before the base fixture takes its own set-up apart.
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // Writes straight into the shared named state, so states the factory makes afterwards pick the
  // values up. An unknown name is a fatal failure, which ends this helper but not its caller.
  static void Store(const char* name, SortBy sortBy, SortOrder order, int view)
  {
    CViewState* state = CViewStateSettings::GetInstance().Get(name);
    ASSERT_NE(state, nullptr) << name;
    state->m_sortDescription.sortBy = sortBy;
    state->m_sortDescription.sortOrder = order;
    state->m_viewMode = view;
  }

  static std::unique_ptr<CGUIViewState> State(int window, const CFileItemList& items)
  {
    // The factory hands back a raw pointer, and wrapping it makes the test its owner. A null
    // result passes through, so callers assert before they dereference.
    return std::unique_ptr<CGUIViewState>(CGUIViewState::GetViewState(window, items));
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

TEST_F(MusicViewStatesTest, TheFactoryPicksTheMusicClassOfEachListing)
{
  struct Case
  {
    int window;
    std::string path;
    std::string content;
    // A type_index can be stored by value and compared, which a type_info can't, since it is not
    // copyable.
    std::type_index type;
  };
  const Case cases[] = {
      {WindowMusicLibrary, "musicdb://artists/", "", typeid(CGUIViewStateMusicDatabase)},
      // The listing decides before the window does.
      {WindowMusicFiles, "musicdb://albums/", "", typeid(CGUIViewStateMusicDatabase)},
      {WindowMusicLibrary, "musicsearch://abb/", "", typeid(CGUIViewStateMusicSearch)},
      {WindowMusicLibrary, "special://profile/playlists/music/mix.xsp", "songs",
       typeid(CGUIViewStateMusicSmartPlaylist)},
      {WindowMusicLibrary, "/music/mix.m3u", "", typeid(CGUIViewStateMusicPlaylist)},
      {WindowMusicLibrary, "special://musicplaylists/", "", typeid(CGUIViewStateWindowMusicSongs)},
      {WindowMusicPlaylist, "playlistmusic://", "", typeid(CGUIViewStateWindowMusicPlaylist)},
      {WindowMusicFiles, "/music/", "", typeid(CGUIViewStateWindowMusicSongs)},
      {WindowMusicPlaylistEditor, "/music/", "", typeid(CGUIViewStateWindowMusicSongs)},
      {WindowMusicLibrary, "/music/", "", typeid(CGUIViewStateWindowMusicNav)},
      {WindowMusicLibrary, "", "", typeid(CGUIViewStateWindowMusicNav)},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    items.SetPath(c.path);
    items.SetContent(c.content);
    const auto state = State(c.window, items);
    ASSERT_NE(state, nullptr) << c.path;
    // Applied to the dereferenced pointer, typeid gives the dynamic class. The match is therefore
    // exact: a class derived from the expected one would fail.
    EXPECT_EQ(std::type_index(typeid(*state)), c.type)
        << c.window << " " << c.path << ": " << typeid(*state).name();
    EXPECT_EQ(state->GetPlaylist(), 0) << c.path;
  }
}

TEST_F(MusicViewStatesTest, DatabaseNodesSortAndLabelByTheirKind)
{
  const std::string track = "[%N. ]%T";
  // The song rows before a stored order is applied. The rating row (17) and the play count row
  // (42) already start at o2, so in an expected list o2 alone does not mark the current method.
  const Methods songs = {"8 554 " + track + "|%D|| a0 o1", "7 556 %T - %A|%D|| a1 o1",
                         "12 558 %B - %T - %A|%D|| a1 o1", "10 557 %A - %T|%D|| a1 o1",
                         "11 578 %A - %T|%Y|| a1 o1",      "1 551 " + track + "|%D|| a1 o1",
                         "9 180 %T - %A|%D|| a0 o1",       "17 563 %T - %A|%R|| a0 o2",
                         "16 562 %T - %A|%Y|| a0 o1",      "40 570 %T - %A|%a|| a0 o1",
                         "42 567 %T - %A|%V|| a0 o2"};
  struct Case
  {
    std::string path;
    Methods methods;
    SortBy current;
    SortOrder order;
    int view;
  };
  // The albums row shows how the columns combine: the stored year sort is current and turns its
  // row to o2, while the row with key 42 is o2 by itself. Top-100 songs take the view of
  // "musicnavsongs" but not its descending order.
  const Case cases[] = {
      {"musicdb://", {"0 551 %F||%L| a0 o0"}, SortByNone, SortOrderNone, ListView},
      {"musicdb://genres/", {"14 515 %F||%G| a0 o1"}, SortByGenre, SortOrderAscending, ListView},
      {"musicdb://years/", {"1 562 %F||%Y| a0 o1"}, SortByLabel, SortOrderAscending, ListView},
      // Artists always open on the artist sort; only order and view are
      // the stored ones.
      {"musicdb://artists/",
       {"10 557 %F||%A| a1 o2", "40 570 %F||%A|%a a1 o1"},
       SortByArtist,
       SortOrderDescending,
       StoredView + 1},
      // No album format set: "%B".
      {"musicdb://albums/",
       {"12 558 %F||%B|%A a1 o1", "10 557 %F||%B|%A a1 o1", "11 578 %F||%B|%A / %Y a1 o1",
        "16 562 %F||%B|%Y a0 o2", "40 570 %F||%B|%a a1 o1", "42 567 %F||%B|%V a0 o2"},
       SortByYear,
       SortOrderDescending,
       StoredView + 2},
      {"musicdb://songs/", Current(songs, 1), SortByTitle, SortOrderDescending, StoredView},
      // The "all" entry of an artist reads album by album; the stored order
      // still applies.
      {"musicdb://artists/1/-1/", Current(songs, 2), SortByAlbum, SortOrderDescending, StoredView},
      // Songs of a recently played album take the album view.
      {"musicdb://recentlyplayedalbums/-1/",
       {"41 568 " + track + "|%p|| a0 o2"},
       SortByLastPlayed,
       SortOrderDescending,
       StoredView + 2},
      {"musicdb://top100/songs/",
       {"0 576 %T - %A|%V|| a0 o0"},
       SortByNone,
       SortOrderNone,
       StoredView},
      {"musicdb://top100/albums/", {"0 551 %F||%B|%V a0 o0"}, SortByNone, SortOrderNone, ListView},
      {"musicdb://nosuchnode/", {}, SortByNone, SortOrderAscending, 0},
  };
  for (const Case& c : cases)
  {
    CFileItemList items(c.path);
    const auto state = State(WindowMusicLibrary, items);
    ASSERT_NE(state, nullptr) << c.path;
    EXPECT_EQ(CPeek::Of(*state), c.methods) << c.path;
    // A state without methods has no current one to ask for, so the SortByNone of the unknown node
    // is a filler that is not compared. Its order and view still are.
    if (!c.methods.empty())
    {
      EXPECT_EQ(state->GetSortMethod().sortBy, c.current) << c.path;
    }
    EXPECT_EQ(state->GetSortOrder(), c.order) << c.path;
    EXPECT_EQ(state->GetViewAsControl(), c.view) << c.path;
  }
}

TEST_F(MusicViewStatesTest, FormatsAndArticlesComeFromTheSettings)
{
  CSettings& settings = CSettings::Get();
  // These values replace the ones from set-up and are in place before the states below are made.
  settings.SetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING, false);
  settings.SetString(CSettings::SETTING_MUSICFILES_LIBRARYTRACKFORMAT, "%T (lib)");
  CAdvancedSettings::GetInstance().musicLibraryAlbumFormat = "%B [%Y]";

  const auto songs = State(WindowMusicLibrary, CFileItemList("musicdb://songs/"));
  ASSERT_NE(songs, nullptr);
  const Methods methods = CPeek::Of(*songs);
  // The rows are indexed without a range check below, so a short list has to stop the test here.
  ASSERT_GE(methods.size(), 2u);
  EXPECT_EQ(methods[0], "8 554 %T (lib)|%D|| a0 o1");
  // Without the article setting no entry ignores "the".
  EXPECT_EQ(methods[1], "7 556 %T - %A|%D|| a0 o2");

  const auto albums = State(WindowMusicLibrary, CFileItemList("musicdb://albums/"));
  ASSERT_NE(albums, nullptr);
  // The album format lands in the second folder mask. The row stays at o1 because the stored
  // descending order belongs to the year method, not to this one.
  EXPECT_EQ(CPeek::Of(*albums)[0], "12 558 %F||%B [%Y]|%A a0 o1");

  // Files listings keep the plain track format.
  const auto files = State(WindowMusicFiles, CFileItemList("/music/"));
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(CPeek::Of(*files)[0], "1 551 [%N. ]%T|%D|%L| a0 o1");
}

TEST_F(MusicViewStatesTest, LibraryListingsOpenAscendingAndSaveWhereTheirKindSays)
{
  // A file listing of the library window: the songs' view, ascending
  // whatever order "musicnavsongs" holds.
  const auto files = State(WindowMusicLibrary, CFileItemList("/music/rock/"));
  ASSERT_NE(files, nullptr);
  // The stored title sort is not taken over either: the current method is the label.
  EXPECT_EQ(files->GetSortMethod().sortBy, SortByLabel);
  EXPECT_EQ(files->GetSortOrder(), SortOrderAscending);
  EXPECT_EQ(files->GetViewAsControl(), StoredView);

  // Top-100 songs save to the view database only; songs also to their
  // named state.
  const CViewState* named = CViewStateSettings::GetInstance().Get("musicnavsongs");
  // This pointer leads to the shared state itself, so the checks below see what a save wrote. The
  // top-100 block has to come first, because the block after it overwrites the stored view.
  ASSERT_NE(named, nullptr);
  {
    CFileItemList items("musicdb://top100/songs/");
    const auto top = State(WindowMusicLibrary, items);
    ASSERT_NE(top, nullptr);
    top->SaveViewAsControl(ListView + 7);
    EXPECT_EQ(named->m_viewMode, StoredView);
    // A second state for the same path reads the saved view back. Without a save this path opens
    // with StoredView, as the node test expects, so ListView + 7 can come only from what was
    // saved.
    EXPECT_EQ(State(WindowMusicLibrary, items)->GetViewAsControl(), ListView + 7);
  }
  {
    CFileItemList items("musicdb://songs/");
    const auto all = State(WindowMusicLibrary, items);
    ASSERT_NE(all, nullptr);
    all->SaveViewAsControl(ListView + 8);
    EXPECT_EQ(named->m_viewMode, ListView + 8);
  }
}

TEST_F(MusicViewStatesTest, QueueByDefaultStopsPlayingOn)
{
  CSettings& settings = CSettings::Get();
  settings.SetBool(CSettings::SETTING_MUSICPLAYER_AUTOPLAYNEXTITEM, true);
  const auto state = State(WindowMusicLibrary, CFileItemList("musicdb://songs/"));
  ASSERT_NE(state, nullptr);
  settings.SetBool(CSettings::SETTING_MUSICPLAYER_QUEUEBYDEFAULT, false);
  // The setting is changed after the state was made and the answer follows, so it is read at the
  // time of the call and not kept from construction.
  EXPECT_TRUE(state->AutoPlayNextItem());
  settings.SetBool(CSettings::SETTING_MUSICPLAYER_QUEUEBYDEFAULT, true);
  EXPECT_FALSE(state->AutoPlayNextItem());
  const auto nowPlaying = State(WindowMusicPlaylist, CFileItemList("playlistmusic://"));
  ASSERT_NE(nowPlaying, nullptr);
  settings.SetBool(CSettings::SETTING_MUSICPLAYER_QUEUEBYDEFAULT, false);
  // The playlist window's state refuses even with queueing off and auto-play on, the pair that
  // made the library state agree above.
  EXPECT_FALSE(nowPlaying->AutoPlayNextItem());
}

} // namespace
