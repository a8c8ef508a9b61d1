// The video view states as the factory hands them out after the program's
// wiring: the sort methods, masks, current method, order and view mode of
// each window and library node kind, and what a change leaves in the
// view-mode database and the named states.
#include "application/lib/MessengerServices.h"
#include "database/DatabaseManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "video/windows/VideoViewStatesWiring.h"
#include "windows/GUIViewState.h"
#include "windows/ViewState.h"
#include "windows/ViewStateSettings.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Asks the view state factory for a state per window and listing and compares what it offers with
// expected tables, then checks which changes outlive the state object. Offered sort methods are
// flattened to strings, so one comparison covers their order, button labels, masks and attributes.
// The fixture wires the factory, opens the view-mode database and fixes the settings that the
// tables depend on. Saved changes are checked by asking the factory again, as each state is
// dropped after use.
constexpr int ListView = 0x10000;
// Marks a case whose view mode is not compared.
constexpr int AnyView = -1;

// The offered methods, read through the base the factory's classes share.
class CPeek : public CGUIViewState
{
public:
  // Gives one string per method, in the order offered: sort method, button label, the file's two
  // masks, the folder's two masks, then attributes and order. "29 556 %T|%R|%T|%R a1 o1" is method
  // 29 with label 556, the same masks for files and folders, attributes 1 and order 1.
  static std::vector<std::string> Methods(const CGUIViewState& state)
  {
    // The member is protected, and a derived class may not read it through a plain base reference.
    // Naming it as &CPeek::m_sortMethods is allowed and yields a pointer to a base member, so it
    // works on any state without a cast.
    std::vector<std::string> methods;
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
  // Returns a copy, so the labels stay valid after the state they came from is destroyed.
  static std::vector<int> ButtonLabels(const CGUIViewState& state)
  {
    std::vector<int> labels;
    for (const ViewSortEntry& entry : state.*(&CPeek::m_sortMethods))
      labels.push_back(entry.buttonLabel);
    return labels;
  }
};

class VideoViewStatesTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    // Whatever thread asks is told that it is the application thread.
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    // The folder is made before the database manager starts.
    std::filesystem::create_directories(Path("master/Database"));
    WireWindows();
    WireVideoViewStates();
    CDatabaseManager::GetInstance().Initialize(false);
    // Stops here if the view modes can't be opened, since the test on stored changes reads them
    // back.
    ASSERT_TRUE(CDatabaseManager::GetInstance().CanOpen("ViewModes"));
    // The expected tables count on this: with it on, the title methods carry "a1"; with it off,
    // "a0".
    CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING, true);
    // Mode 0 keeps the method "42 567" in the movie list; the watched-mode test shows that mode 1
    // drops it.
    for (const char* content : {"movies", "tvshows", "musicvideos"})
      CMediaSettings::Get().SetWatchedMode(content, 0);
  }
  void TearDown() override
  {
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  // Asks the factory anew on each call and owns the result. Two calls for the same listing
  // therefore show what was kept outside the state object.
  static std::unique_ptr<CGUIViewState> State(int window, const CFileItemList& items)
  {
    return std::unique_ptr<CGUIViewState>(CGUIViewState::GetViewState(window, items));
  }

  // As a member it outlives TearDown, so the changed table still holds while the databases close.
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

using Methods = std::vector<std::string>;

// The positions matter: the watched-mode test edits the first entry and drops the last, so new
// methods belong between them.
const Methods MovieTitles = {
    "29 556 %T|%R|%T|%R a1 o1",   "16 562 %T|%Y|%T|%Y a0 o1", "17 563 %T|%R|%T|%R a0 o2",
    "18 38018 %T|%r|%T|%r a0 o2", "31 20074 %T|%O|| a0 o1",   "9 180 %T|%D|| a0 o1",
    "40 570 %T|%a|%T|%a a0 o1",   "42 567 %T|%V|%T|%V a0 o2",
};
// Shared by the library window on a plain folder and the files window on the same folder.
const Methods FileMethods = {"1 551 %L|%I|%L| a1 o1", "3 553 %L|%I|%L|%I a0 o2",
                             "2 552 %L|%J|%L|%J a0 o2", "4 561 %L|%I|%L| a0 o1"};

// Builds the episode methods around the label mask s. Episodes("%E. %T") begins with "23 20359 %E.
// %T|%R|| a0 o1". The last entry ignores s and keeps "%T", and only the entries 30 and 2 fill the
// folder masks.
Methods Episodes(const std::string& s)
{
  return {"23 20359 " + s + "|%R|| a0 o1",
          "17 563 " + s + "|%R|| a0 o2",
          "18 38018 " + s + "|%r|| a0 o2",
          "31 20074 " + s + "|%O|| a0 o1",
          "30 20368 " + s + "|%P|" + s + "|%P a0 o1",
          "2 552 " + s + "|%J|" + s + "|%J a0 o2",
          "42 567 " + s + "|%V|| a0 o2",
          "1 551 %T|%R|| a1 o1"};
}

// Each case makes an item list from its path and content, asks for the state of its window and
// compares the lot. Methods are compared in order, so reordering them in a view state fails here
// as surely as removing one.
TEST_F(VideoViewStatesTest, EachListingOffersItsMethods)
{
  struct Case
  {
    int window;
    std::string path;
    bool smart;
    std::string content;
    Methods methods;
    SortBy current;
    SortOrder order;
    int view;
  };
  // Near-identical listings are here for their differences. Season 2 and season -1 of one show
  // differ only in the label mask, while genres and years share sort method 1 but not the button
  // label, 551 against 562.
  const Case cases[] = {
      {WindowVideoLibrary, "videodb://movies/titles/", false, "movies", MovieTitles,
       SortBySortTitle, SortOrderAscending, ListView},
      // A set's movies by year, whatever "videonavtitles" holds.
      {WindowVideoLibrary,
       "videodb://movies/sets/3/",
       false,
       "movies",
       {"16 562 %T|%Y|| a0 o1", "29 556 %T|%R|| a1 o1", "17 563 %T|%R|%T|%R a0 o2",
        "18 38018 %T|%r|%T|%r a0 o2", "31 20074 %T|%O|| a0 o1", "9 180 %T|%D|| a0 o1",
        "40 570 %T|%a|%T|%a a0 o1", "42 567 %T|%V|%T|%V a0 o2"},
       SortByYear,
       SortOrderAscending,
       ListView},
      {WindowVideoLibrary, "videodb://tvshows/titles/5/2/", false, "episodes", Episodes("%E. %T"),
       SortByEpisode, SortOrderAscending, AnyView},
      {WindowVideoLibrary, "videodb://tvshows/titles/5/-1/", false, "episodes", Episodes("%H. %T"),
       SortByEpisode, SortOrderAscending, AnyView},
      {WindowVideoLibrary,
       "videodb://tvshows/titles/",
       false,
       "tvshows",
       {"29 556 %T|%M|%T|%M a1 o1", "25 20360 %L|%M|%L|%M a0 o1", "41 568 %T|%p|%T|%p a0 o2",
        "40 570 %T|%a|%T|%a a0 o1", "16 562 %L|%Y|%L|%Y a0 o1", "18 38018 %T|%r|%T|%r a0 o2"},
       SortBySortTitle,
       SortOrderAscending,
       ListView},
      {WindowVideoLibrary,
       "videodb://movies/genres/",
       false,
       "genres",
       {"1 551 %T|%R|%L| a0 o1"},
       SortByLabel,
       SortOrderAscending,
       ListView},
      {WindowVideoLibrary,
       "videodb://movies/years/",
       false,
       "years",
       {"1 562 %T|%R|%L| a0 o1"},
       SortByLabel,
       SortOrderAscending,
       ListView},
      {WindowVideoLibrary,
       "videodb://movies/tags/",
       false,
       "tags",
       {"1 551 %T||%T| a1 o1"},
       SortByLabel,
       SortOrderAscending,
       ListView},
      {WindowVideoLibrary,
       "videodb://recentlyaddedepisodes/",
       false,
       "episodes",
       {"0 552 %Z - %H. %T|%R|| a0 o0"},
       SortByNone,
       SortOrderNone,
       AnyView},
      {WindowVideoLibrary,
       "videodb://",
       false,
       "",
       {"0 551 %F|%I|%L| a0 o0"},
       SortByNone,
       SortOrderNone,
       ListView},
      {WindowVideoLibrary, "/media/films/", false, "", FileMethods, SortByLabel, SortOrderAscending,
       AnyView},
      // The files window's virtual root.
      {WindowVideoFiles,
       "",
       false,
       "",
       {"1 551 ||| a0 o1", "6 564 ||| a0 o1"},
       SortByLabel,
       SortOrderAscending,
       ListView},
      {WindowVideoFiles, "/media/films/", false, "", FileMethods, SortByLabel, SortOrderAscending,
       AnyView},
      {WindowVideoPlaylist,
       "playlistvideo://",
       false,
       "",
       {"0 551 %L||%L| a0 o0"},
       SortByNone,
       SortOrderNone,
       ListView},
      // Content listings of a smart playlist sort in its own order.
      {WindowVideoLibrary,
       "special://videoplaylists/shows.xsp",
       true,
       "tvshows",
       {"29 556 %T|%M|%T|%M a1 o1", "25 20360 %L|%M|%L|%M a0 o1", "41 568 %T|%p|%T|%p a0 o2",
        "16 562 %T|%Y|%T|%Y a0 o1", "18 38018 %T|%r|%T|%r a0 o2", "22 559 %T|%M|%T|%M a0 o1"},
       SortByPlaylist,
       SortOrderAscending,
       ListView},
  };
  for (const Case& c : cases)
  {
    CFileItemList items(c.path);
    items.SetContent(c.content);
    // Set before the state is made, because the factory is handed the finished list.
    if (c.smart)
      items.SetProperty("library.smartplaylist", true);
    const auto state = State(c.window, items);
    // The checks below don't stop the loop, so a failure needs the path and window to tell which
    // case it belongs to.
    SCOPED_TRACE(c.path + " in " + std::to_string(c.window));
    EXPECT_EQ(CPeek::Methods(*state), c.methods);
    EXPECT_EQ(state->GetSortMethod().sortBy, c.current);
    EXPECT_EQ(state->GetSortOrder(), c.order);
    if (c.view != AnyView)
    {
      EXPECT_EQ(state->GetViewAsControl(), c.view);
    }
    // Holds for every window in the table, the files and playlist windows included.
    EXPECT_EQ(state->GetPlaylist(), 1);
    EXPECT_EQ(state->GetSourceType(), "video");
  }

  CFileItemList queue("playlistvideo://");
  const auto playlist = State(WindowVideoPlaylist, queue);
  EXPECT_TRUE(playlist->HideExtensions());
  EXPECT_TRUE(playlist->HideParentDirItems());
}

// The sort button shows the method's text from the shipped language file;
// a method without one leaves the button blank.
TEST_F(VideoViewStatesTest, SortButtonsHaveEnglishTexts)
{
  const std::pair<const char*, const char*> listings[] = {
      {"videodb://movies/titles/", "movies"},
      {"videodb://tvshows/titles/", "tvshows"},
      {"videodb://tvshows/titles/5/2/", "episodes"},
      {"videodb://musicvideos/titles/", "musicvideos"},
      {"videodb://recentlyaddedmovies/", "movies"},
      {"/media/films/", ""},
  };
  for (const auto& [path, content] : listings)
  {
    CFileItemList items(path);
    items.SetContent(content);
    // Only an empty text fails; the wording itself is not checked.
    for (const int label : CPeek::ButtonLabels(*State(WindowVideoLibrary, items)))
      EXPECT_NE("", testsupport::ShippedEnglish(label)) << path << " " << label;
  }
}

// Two settings, two effects on the same list: watched mode 1 removes the last method, and sorting
// with articles clears the attribute of the first.
TEST_F(VideoViewStatesTest, WatchedModesAndArticlesChangeTheMethods)
{
  CMediaSettings::Get().SetWatchedMode("movies", 1);
  CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING, false);
  CFileItemList items("videodb://movies/titles/");
  items.SetContent("movies");
  // Seven of the eight movie methods remain, without "42 567".
  Methods expected(MovieTitles.begin(), MovieTitles.end() - 1);
  // Only the "a1" becomes "a0"; masks, label and order stay.
  expected[0] = "29 556 %T|%R|%T|%R a0 o1";
  EXPECT_EQ(CPeek::Methods(*State(WindowVideoLibrary, items)), expected);
}

TEST_F(VideoViewStatesTest, ChangesAreStoredPerPathAndInTheSharedGenreState)
{
  // Points at the live shared state, so later reads through it see the changes without another
  // Get.
  CViewState* genres = CViewStateSettings::GetInstance().Get("videonavgenres");
  ASSERT_NE(genres, nullptr);
  // Studios save 500 and genres 501, so the value read back tells which of the two saves it came
  // from.
  constexpr int Wall = 500;
  {
    // A studio list keeps its change to its own path.
    CFileItemList studios("videodb://movies/studios/");
    // This state is gone at the end of the statement; the read two lines on comes from a new one
    // and finds the change only if it was stored.
    State(WindowVideoLibrary, studios)->SaveViewAsControl(Wall);
    EXPECT_EQ(genres->m_viewMode, ListView);
    EXPECT_EQ(State(WindowVideoLibrary, studios)->GetViewAsControl(), Wall);
  }
  {
    CFileItemList genreList("videodb://movies/genres/");
    const auto state = State(WindowVideoLibrary, genreList);
    // The order is changed before the view is saved, and both are expected in the shared state
    // afterwards.
    state->SetSortOrder(SortOrderDescending);
    state->SaveViewAsControl(Wall + 1);
  }
  EXPECT_EQ(genres->m_viewMode, Wall + 1);
  EXPECT_EQ(genres->m_sortDescription.sortOrder, SortOrderDescending);
  // None of these paths was saved itself, so they follow the shared state. The TV show studios get
  // 501, although the movie studios above keep their own 500.
  for (const char* path : {"videodb://tvshows/studios/", "videodb://movies/countries/",
                           "videodb://musicvideos/albums/", "videodb://movies/tags/"})
  {
    CFileItemList other(path);
    const auto state = State(WindowVideoLibrary, other);
    EXPECT_EQ(state->GetViewAsControl(), Wall + 1) << path;
    EXPECT_EQ(state->GetSortOrder(), SortOrderDescending) << path;
  }

  // A set's movies keep their change for the path, the titles state untouched.
  CViewState* titles = CViewStateSettings::GetInstance().Get("videonavtitles");
  // A copy, not the pointer: compared through the pointer, the state would only be checked against
  // itself.
  const CViewState before = *titles;
  CFileItemList set("videodb://movies/sets/3/");
  // Moves one step along the set's methods, which start with 16 and 29: from the year, current by
  // default, to the sort title.
  State(WindowVideoLibrary, set)->SetNextSortMethod();
  EXPECT_EQ(titles->m_sortDescription.sortBy, before.m_sortDescription.sortBy);
  EXPECT_EQ(State(WindowVideoLibrary, set)->GetSortMethod().sortBy, SortBySortTitle);

  // The database read back after the manager opens it again.
  CDatabaseManager::GetInstance().Deinitialize();
  CDatabaseManager::GetInstance().Initialize(false);
  CFileItemList studios("videodb://movies/studios/");
  EXPECT_EQ(State(WindowVideoLibrary, studios)->GetViewAsControl(), Wall);
  EXPECT_EQ(State(WindowVideoLibrary, set)->GetSortMethod().sortBy, SortBySortTitle);
}

} // namespace
