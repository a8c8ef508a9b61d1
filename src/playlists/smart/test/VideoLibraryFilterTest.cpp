// Smart playlists carried by videodb:// options ("filter" and "xsp") over a
// filled video library, through the program's wiring.

#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrl.h"
#include "paths/URL.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/test/VideoDatabaseFixture.h"
#include "video/database/test/VideoLibraryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Both playlist texts are raw JSON, so they must pass through CURL::Encode before they go into a
// URL. The rule matches a single movie, so a listing of one item shows that the filter was
// applied.
const std::string MoviesTitled =
    R"({"type":"movies","rules":{"and":[{"field":"title","operator":"is","value":"Title 1037"}]}})";
const std::string EpisodesTitled =
    R"({"type":"episodes","rules":{"and":[{"field":"title","operator":"is","value":"Episode 3"}]}})";

class VideoLibraryFilter : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    // The base fixture is set up first because File(), used below, is inherited from it. TearDown
    // mirrors this and closes the database before the base fixture is taken down.
    VideoDatabaseFixture::SetUp();
    WireSmartPlaylists();
    ASSERT_TRUE(m_db.Open());
    std::string output;
    ASSERT_EQ(0, videodbtest::LoadLibrary(File(), output)) << output;
  }
  void TearDown() override
  {
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }

  CVideoDatabase m_db;
};

TEST_F(VideoLibraryFilter, FilterOptionOfTheListedType)
{
  CFileItemList items;
  // The filter passed in is empty, so any narrowing down to one movie comes from the URL option
  // alone.
  ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/?filter=" + CURL::Encode(MoviesTitled),
                                    CDatabase::Filter(), items, SortRequest()));
  ASSERT_EQ(1, items.Size());
  EXPECT_EQ("Title 1037", items.Get(0)->GetLabel());

  // Another type is refused when the URL is read, and filters nothing.
  CVideoDbUrl episodes;
  // FromString still succeeds for the wrong type: the URL stays usable and only the option is
  // missing from it.
  ASSERT_TRUE(
      episodes.FromString("videodb://movies/titles/?filter=" + CURL::Encode(EpisodesTitled)));
  EXPECT_FALSE(episodes.HasOption("filter"));

  // Movies are accepted for sets, but only filter movies: the set listing
  // drops the option.
  CVideoDbUrl sets;
  ASSERT_TRUE(sets.FromString("videodb://movies/sets/?filter=" + CURL::Encode(MoviesTitled)));
  EXPECT_TRUE(sets.HasOption("filter"));
  CDatabase::Filter filter;
  SortRequest sorting;
  // GetFilter changes the URL it is given. It returns true with an empty where clause, and the
  // option is then gone from both the option list and the text.
  EXPECT_TRUE(m_db.GetFilter(sets, filter, sorting));
  EXPECT_EQ("", filter.where);
  EXPECT_FALSE(sets.HasOption("filter"));
  EXPECT_EQ(std::string::npos, sets.ToString().find("filter"));

  // A filter that does not load fails the listing.
  CVideoDbUrl broken;
  ASSERT_TRUE(broken.FromString("videodb://movies/titles/"));
  CUrlOptions raw;
  // AddOptions puts the text in after parsing, so the malformed JSON is still there when GetFilter
  // tries to load it.
  raw.AddOption("filter", std::string("{broken"));
  broken.AddOptions(raw);
  EXPECT_FALSE(m_db.GetFilter(broken, filter, sorting));
}

TEST_F(VideoLibraryFilter, XspReplacesOnlyWhatItSets)
{
  // An episode playlist filters a show listing.
  const std::string ordered =
      R"({"type":"episodes","limit":5,"order":{"method":"title","direction":"descending"},)"
      R"("rules":{"and":[{"field":"title","operator":"is","value":"Episode 3"}]}})";
  CVideoDbUrl shows;
  ASSERT_TRUE(shows.FromString("videodb://tvshows/titles/?xsp=" + CURL::Encode(ordered)));
  CDatabase::Filter filter;
  SortRequest sorting(SortByYear, SortOrderAscending);
  // The playlist has a limit but no start, so 2 must survive while limitEnd becomes 5.
  sorting.limitStart = 2;
  EXPECT_TRUE(m_db.GetFilter(shows, filter, sorting));
  EXPECT_NE("", filter.where);
  EXPECT_EQ(SortByTitle, sorting.sortBy);
  EXPECT_EQ(SortOrderDescending, sorting.sortOrder);
  EXPECT_EQ(5, sorting.limitEnd);
  EXPECT_EQ(2, sorting.limitStart);

  CVideoDbUrl plain;
  ASSERT_TRUE(plain.FromString("videodb://tvshows/titles/?xsp=" + CURL::Encode(EpisodesTitled)));
  SortRequest kept(SortByYear, SortOrderAscending);
  kept.limitEnd = 7;
  // The assignment inside the argument empties the filter, so the where clause of the first call
  // does not carry over. This playlist sets neither order nor limit, and the caller's year order
  // and 7 stay.
  EXPECT_TRUE(m_db.GetFilter(plain, filter = CDatabase::Filter(), kept));
  EXPECT_EQ(SortByYear, kept.sortBy);
  EXPECT_EQ(SortOrderAscending, kept.sortOrder);
  EXPECT_EQ(7, kept.limitEnd);

  // The playlist's order and limit reach the episode listing.
  CFileItemList items;
  const std::string limited =
      R"({"type":"episodes","limit":3,"order":{"method":"title","direction":"descending"},)"
      R"("rules":{"and":[{"field":"tvshow","operator":"is","value":"Show 2"}]}})";
  ASSERT_TRUE(m_db.GetEpisodesByWhere("videodb://tvshows/titles/2/-1/?xsp=" + CURL::Encode(limited),
                                      CDatabase::Filter(), items, false, SortRequest()));
  ASSERT_EQ(3, items.Size());
  // Titles compare as natural text.
  EXPECT_EQ("Episode 20", items.Get(0)->GetVideoInfoTag()->m_strTitle);
  EXPECT_EQ("Episode 18", items.Get(2)->GetVideoInfoTag()->m_strTitle);
  // The total counts the matches before the limit: 20 episodes match and 3 are returned. In
  // descending natural order these are 20, 19 and 18, whereas plain text order would put "Episode
  // 9" first.
  EXPECT_EQ(20, items.GetProperty("total").asInteger());
}

} // namespace
