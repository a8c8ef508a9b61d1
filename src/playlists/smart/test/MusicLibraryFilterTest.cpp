// Smart playlists carried by musicdb:// options ("xsp" and "filter") over a
// library the writers made, through the program's wiring.

#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/database/test/MusicDatabaseFixture.h"
#include "music/database/test/MusicLibrary.h"
#include "paths/URL.h"
#include "playlists/smart/SmartPlaylistsWiring.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string BlueOnes =
    R"({"type":"songs","rules":{"and":[{"field":"title","operator":"startswith","value":"Blue 1"}]},)"
    R"("order":{"method":"title","direction":"descending"},"limit":5})";
const std::string PlainSongs =
    R"({"type":"songs","rules":{"and":[{"field":"title","operator":"is","value":"Duet"}]}})";
const std::string AlbumsGroup =
    R"({"type":"songs","group":{"type":"albums"},)"
    R"("rules":{"and":[{"field":"album","operator":"is","value":"Red"}]}})";

class MusicLibraryFilter : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    WireSmartPlaylists();
    m_lib = musicdbtest::WriteLibrary(Db(), m_folder.Path("music/"));
  }

  // GetFilter of the URL built from the path; the where part it made.
  bool Filter(const std::string& path, std::string& where, SortRequest& sorting, CMusicDbUrl& url)
  {
    EXPECT_TRUE(url.FromString(path)) << path;
    CDatabase::Filter filter;
    const bool ok = Db().GetFilter(url, filter, sorting);
    where = filter.where;
    return ok;
  }
  musicdbtest::Rows Titles(const std::string& where)
  {
    return Sql("SELECT strTitle FROM songview WHERE " + where + " ORDER BY strTitle");
  }

  musicdbtest::Library m_lib;
};

TEST_F(MusicLibraryFilter, XspOfTheListedTypeSetsSortAndLimit)
{
  {
    // The settings are not loaded here: articles count.
    const bool ignoreArticles = false;
    std::string where;
    SortRequest sorting;
    CMusicDbUrl url;
    ASSERT_TRUE(Filter("musicdb://songs/?xsp=" + CURL::Encode(BlueOnes), where, sorting, url));
    // The prefix Blue 1 also takes in Blue 10. Titles() sorts by name itself and sets no limit, so
    // the playlist's descending order and its limit of 5 show only in the sort request below.
    EXPECT_EQ((musicdbtest::Rows{{"Blue 1"}, {"Blue 10"}}), Titles(where));
    EXPECT_EQ(5, sorting.limitEnd);
    EXPECT_EQ(SortByTitle, sorting.sortBy);
    EXPECT_EQ(SortOrderDescending, sorting.sortOrder);
    EXPECT_EQ(ignoreArticles ? SortAttributeIgnoreArticle : SortAttributeNone,
              sorting.sortAttributes);
  }
}

TEST_F(MusicLibraryFilter, XspAppliesByTypeOrUnmixedGroup)
{
  struct Case
  {
    const char* path;
    const std::string* xsp;
    bool applies;
  };
  // A songs playlist leaves an album listing alone unless it groups by albums, while a song
  // listing takes it directly. The paths already hold an option, so the test adds xsp with an
  // ampersand.
  const Case cases[] = {
      {"musicdb://albums/?show_singles=1", &PlainSongs, false},
      {"musicdb://albums/?show_singles=1", &AlbumsGroup, true},
      {"musicdb://songs/?singles=0", &PlainSongs, true},
  };
  for (const Case& c : cases)
  {
    std::string where;
    SortRequest sorting;
    CMusicDbUrl url;
    ASSERT_TRUE(Filter(std::string(c.path) + "&xsp=" + CURL::Encode(*c.xsp), where, sorting, url))
        << c.path;
    // The same path without the playlist gives the baseline: a condition that differs from it is
    // the sign that the playlist took part.
    std::string without;
    SortRequest untouched;
    CMusicDbUrl plain;
    ASSERT_TRUE(Filter(c.path, without, untouched, plain));
    EXPECT_EQ(c.applies, where != without) << c.path << " " << *c.xsp;
    // Without an order of its own the playlist still says ascending.
    EXPECT_EQ(c.applies ? SortOrderAscending : SortRequest().sortOrder, sorting.sortOrder);
    EXPECT_EQ(-1, sorting.limitEnd);
  }
}

TEST_F(MusicLibraryFilter, FilterOptionOfTheListedType)
{
  std::string where;
  SortRequest sorting;
  CMusicDbUrl songs;
  ASSERT_TRUE(Filter("musicdb://songs/?filter=" + CURL::Encode(PlainSongs), where, sorting, songs));
  EXPECT_EQ((musicdbtest::Rows{{"Duet"}}), Titles(where));
  // Unlike xsp, this option leaves the request at its defaults, without even an ascending order.
  EXPECT_EQ(SortRequest(), sorting);

  // Another type is refused when the URL is read and filters nothing.
  CMusicDbUrl albums;
  ASSERT_TRUE(
      Filter("musicdb://albums/?filter=" + CURL::Encode(PlainSongs), where, sorting, albums));
  EXPECT_FALSE(albums.HasOption("filter"));
  EXPECT_EQ("albumview.strReleaseType = 'album'", where);
}

TEST_F(MusicLibraryFilter, BrokenPlaylistTextFailsTheListing)
{
  // Two texts cut short, one nested 100000 arrays deep, and one well-formed object whose name
  // alone takes 300 KiB. For each the URL itself still reads; it is GetFilter that answers false.
  const std::string cases[] = {
      "{",
      "[1,2",
      std::string(100000, '['),
      R"({"type":"songs","name":")" + std::string(300 * 1024, 'a') + R"("})",
  };
  for (const std::string& xsp : cases)
  {
    std::string where;
    SortRequest sorting;
    CMusicDbUrl url;
    EXPECT_FALSE(Filter("musicdb://songs/?xsp=" + CURL::Encode(xsp), where, sorting, url))
        << xsp.substr(0, 20);
  }
}

} // namespace
