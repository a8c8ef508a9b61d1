/*
 * Runs the video database's text searches on a filled test library and checks how many items come
 * back and which label and path the first hit carries. One test drives the searches through a
 * table of member pointers; the others follow the paths of a few searches while settings and locks
 * change. The grouping setting and the service table are reached through global accessors, so each
 * test sets the grouping before it searches, and services are replaced through a scoped object.
 * The fixture's edits to the library have to be in place before the first search.
 */
#include "VideoLibraryTest.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/LegacyPathTranslation.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using SearchFn = void (CVideoDatabase::*)(const std::string&, CFileItemList&);

// Adds rows that tell a literal match from a wildcard match, and one music video director. They go
// in through the sqlite3 tool, so the base SetUp must have filled the library first.
class VideoSearchTest : public videodbtest::VideoLibraryTest
{
protected:
  VideoSearchTest() : VideoLibraryTest("pemtar-videosearch") {}
  void SetUp() override
  {
    VideoLibraryTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone; without this check the
    // edits below would still run.
    if (HasFatalFailure())
      return;
    // Each literal text gets a decoy. As a LIKE pattern "100%" would also match "1000 ways", and
    // "r_s" would match the "ras" in "harass" as well as the "r_s" in "under_score". The director
    // row serves the "video directors" case.
    ASSERT_EQ("",
              dbtest::Sqlite3(File(), "UPDATE movie SET c01 = 'A 100% true story' WHERE "
                                      "idMovie = 2;"
                                      "UPDATE movie SET c03 = '1000 ways' WHERE idMovie = 3;"
                                      "UPDATE episode SET c01 = 'under_score' WHERE "
                                      "idEpisode = 3;"
                                      "UPDATE episode SET c01 = 'harass' WHERE idEpisode = 4;"
                                      "INSERT INTO director_link VALUES (1, 1, 'musicvideo');"));
  }
};

TEST_F(VideoSearchTest, SearchesFindWhatTheyNameAndAppend)
{
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_GROUPMOVIESETS, false));
  struct Case
  {
    const char* member;
    SearchFn search;
    const char* text;
    // Items the search adds, not counting the one already in the list.
    int count;
    // Label of the first hit. A case without one is checked by its count alone.
    const char* label;
    const char* path;
    bool folder;
  };
  using DB = CVideoDatabase;
  // Counts and ids belong to the library the fixtures fill, so a change there has to be carried
  // into this table.
  const Case cases[] = {
      {"movie genres", &DB::GetMovieGenresByName, "ram", 1, "Drama", "videodb://movies/genres/1/",
       true},
      {"movie genres, all", &DB::GetMovieGenresByName, "", 2, "", "", true},
      {"show genres", &DB::GetTvShowGenresByName, "", 0, "", "", true},
      {"movie actors", &DB::GetMovieActorsByName, "Sta", 1, "Star", "videodb://movies/actors/2/",
       true},
      {"show actors", &DB::GetTvShowsActorsByName, "Star", 0, "", "", true},
      {"artists, all", &DB::GetMusicVideoArtistsByName, "", 4, "", "", true},
      {"artists", &DB::GetMusicVideoArtistsByName, "ist 2", 1, "Artist 2",
       "videodb://musicvideos/artists/102/", true},
      {"video genres", &DB::GetMusicVideoGenresByName, "", 0, "", "", true},
      {"movie directors", &DB::GetMovieDirectorsByName, "O'Neil", 1, "Dir O'Neil",
       "videodb://movies/directors/1/", true},
      {"show directors", &DB::GetTvShowsDirectorsByName, "O'Neil", 0, "", "", true},
      {"video directors", &DB::GetMusicVideoDirectorsByName, "O'N", 1, "Dir O'Neil",
       "videodb://musicvideos/directors/1/", true},
      {"albums", &DB::GetMusicVideoAlbumsByName, "Album 3", 10, "Album 3",
       "videodb://musicvideos/titles/3", false},
      {"by album", &DB::GetMusicVideosByAlbum, "Album 3", 10, "Album 3 - Clip 3", "videodb://3/2/3",
       false},
      {"movies", &DB::GetMoviesByName, "Title 1037", 1, "Title 1037", "videodb://movies/titles/1",
       false},
      {"movies, quote", &DB::GetMoviesByName, "it's", 0, "", "", false},
      {"shows", &DB::GetTvShowsByName, "Show 21", 1, "Show 21", "videodb://tvshows/titles/21/",
       true},
      {"episodes", &DB::GetEpisodesByName, "Episode 20", 20, "Episode 20 (Show 1)",
       "videodb://tvshows/titles/1/2/20", false},
      // More results than one batch of items.
      {"episodes, all", &DB::GetEpisodesByName, "Episode", 400, "Episode 1 (Show 1)",
       "videodb://tvshows/titles/1/0/1", false},
      {"music videos", &DB::GetMusicVideosByName, "Clip 50", 1, "Clip 50", "videodb://3/2/50",
       false},
      // "%" and "_" are the user's characters, not wildcards.
      {"movie plots", &DB::GetMoviesByPlot, "100%", 1, "Title 1074", "videodb://movies/titles/2",
       false},
      {"episode plots", &DB::GetEpisodesByPlot, "r_s", 1, "Episode 3 (Show 1)",
       "videodb://tvshows/titles/1/1/3", false},
      {"no match", &DB::GetMoviesByName, "nothing like this", 0, "", "", false},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    // Has to stay in first place, which shows that a search appends and does not clear the list.
    items.Add(std::make_shared<CFileItem>("kept"));
    (m_db.*c.search)(c.text, items);
    // ASSERT, since Get(1) below needs the item. For "episodes, all" this is 1 + 400 = 401.
    ASSERT_EQ(1 + c.count, items.Size()) << c.member;
    EXPECT_EQ("kept", items.Get(0)->GetLabel()) << c.member;
    if (c.count == 0 || c.label[0] == '\0')
      continue;
    // Index 1 is the first hit, behind the kept item, so a case with many hits also pins their
    // start: of the 20 that "Episode 20" finds, the one of Show 1.
    const CFileItemPtr found = items.Get(1);
    EXPECT_EQ(c.label, found->GetLabel()) << c.member;
    EXPECT_EQ(c.path, found->GetPath()) << c.member;
    EXPECT_EQ(c.folder, found->m_bIsFolder) << c.member;
  }
}

TEST_F(VideoSearchTest, ResultPathsOpenTheirItems)
{
  // A movie of a set opens inside the set when sets are grouped.
  for (const bool group : {true, false})
  {
    // The setting changes between two searches on the same open database, so the path has to
    // follow its value at the time of the search. Movie 1 is a member of set 1.
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_GROUPMOVIESETS, group));
    CFileItemList items;
    m_db.GetMoviesByName("Title 1037", items);
    ASSERT_EQ(1, items.Size());
    EXPECT_EQ(group ? "videodb://movies/sets/1/1" : "videodb://movies/titles/1",
              items.Get(0)->GetPath());
  }
  CFileItemList shows;
  m_db.GetTvShowsByName("Show 7", shows);
  ASSERT_EQ(1, shows.Size());
  EXPECT_EQ(7, shows.Get(0)->GetVideoInfoTag()->m_iDbId);

  CFileItemList videos;
  m_db.GetMusicVideosByAlbum("Album 4", videos);
  ASSERT_LT(0, videos.Size());
  EXPECT_EQ("videodb://musicvideos/titles/4",
            CLegacyPathTranslation::TranslateVideoDbPath(videos.Get(0)->GetPath()));
}

// With the library locked, the movies of a locked folder are not found and
// the others open as they do unlocked, inside their set where sets are
// grouped.
TEST_F(VideoSearchTest, LockedLibraryHidesOnlyTheLockedFoldersMovies)
{
  // Movies 2 and 5 are expected to vanish, so the test relies on their files having the same ids.
  ASSERT_EQ("", dbtest::Sqlite3(File(), "INSERT INTO path (idPath, strPath) VALUES (60, "
                                        "'/locked/'); UPDATE files SET idPath = 60 WHERE idFile "
                                        "IN (2, 5);"));
  // Sorting takes the order of the results out of the comparison.
  const auto sortedPaths = [this] {
    CFileItemList items;
    m_db.GetMoviesByName("Title 1", items);
    std::vector<std::string> paths;
    for (int i = 0; i < items.Size(); ++i)
      paths.push_back(items.Get(i)->GetPath());
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  for (const bool group : {true, false})
  {
    SCOPED_TRACE(group ? "sets grouped" : "sets not grouped");
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_GROUPMOVIESETS, group));
    // Taken while unlocked. In the second pass this needs the first pass's services to be gone,
    // which the end of the loop body sees to by destroying the scoped object.
    std::vector<std::string> expected = sortedPaths();
    ASSERT_EQ(200u, expected.size());
    // Movie 2 is in set 1, so its path changes with the grouping; movie 5 keeps its titles path in
    // both passes.
    for (const char* hidden : {group ? "videodb://movies/sets/1/2" : "videodb://movies/titles/2",
                               "videodb://movies/titles/5"})
    {
      const auto at = std::find(expected.begin(), expected.end(), hidden);
      ASSERT_NE(expected.end(), at) << hidden;
      expected.erase(at);
    }
    // Starts from a copy of the services in use, so that what the update does not replace works as
    // before.
    testsupport::CScopedServices<VideoDatabaseServices> videos{
        VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
    videos.Update([](VideoDatabaseServices& table) {
      table.isLibraryLocked = [] { return true; };
      table.isVideoPathUnlocked = [](const std::string& path) { return path != "/locked/"; };
    });
    EXPECT_EQ(expected, sortedPaths());
  }
}

// A lock that changes while a search runs: the rows are read as the query
// that ran made them, never by the other query's columns.
TEST_F(VideoSearchTest, ALockChangingDuringASearchKeepsItsRowsWhole)
{
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_GROUPMOVIESETS, true));
  int asked = 0;
  testsupport::CScopedServices<VideoDatabaseServices> videos{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
  videos.Update([&asked](VideoDatabaseServices& table) {
    // Even calls say locked, odd ones unlocked: the answer flips at every question, also between
    // two questions of one search.
    table.isLibraryLocked = [&asked] { return asked++ % 2 == 0; };
    table.isVideoPathUnlocked = [](const std::string&) { return true; };
  });
  // The counter runs on over both searches. If a search asks once, the first runs locked and the
  // second unlocked; if it asks more often, the lock changes while it runs.
  for (int search = 0; search < 2; ++search)
  {
    CFileItemList items;
    m_db.GetMoviesByName("Title 1037", items);
    ASSERT_EQ(1, items.Size()) << search;
    EXPECT_EQ("videodb://movies/sets/1/1", items.Get(0)->GetPath()) << search;
  }
}

} // namespace
