#include "items/VideoDbUrl.h"
#include "VideoDatabaseFixture.h"
#include "VideoLibraryFixture.h"
#include "items/SortUtils.h"
#include "items/VideoDbUrlServices.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDbPath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using videodbtest::Rows;

// One path and what must be read from it. For an invalid path the other texts are empty, since
// nothing may remain in the URL.
struct ParseCase
{
  const char* path;
  bool valid;
  const char* type;
  const char* itemType;
  const char* options;
};

class VideoDbUrlTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    // The base sets up first, as opening needs its manager and folder; TearDown goes the other way
    // and closes the connection before the base takes them down.
    VideoDatabaseFixture::SetUp();
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }
  // The rows the listing of the URL selects, in key order.
  Rows Listed(const std::string& url, const char* view, const char* key)
  {
    // The same "view.key" text serves as the selected column and as the order, so the result is a
    // sorted list of ids that compares directly with the reference queries.
    CDatabase::Filter filter;
    filter.order = std::string(view) + "." + key;
    CVideoDbUrl dbUrl;
    std::string sql;
    EXPECT_TRUE(
        m_db.BuildSQL(url, "SELECT " + filter.order + " FROM " + view + " ", filter, sql, dbUrl))
        << url;
    // Kept so that a test can look into the statement after the call, or print it when the rows
    // differ.
    m_sql = sql;
    return Sql(sql);
  }

  CVideoDatabase m_db;
  std::string m_sql;
};

TEST_F(VideoDbUrlTest, PathsParseIntoTypesAndOptions)
{
  // The item type says what the path lists: "movies/genres/" lists genres, while
  // "movies/genres/12/" lists movies and turns the 12 into an option. Below a show, season -1 adds
  // no season option and -2 does. The options are expected in alphabetical order, whatever their
  // order in the URL, so "season" comes before "tvshowid".
  const ParseCase cases[] = {
      {"videodb://", false, "", "", ""},
      {"musicdb://movies/", false, "", "", ""},
      {"videodb://unknown/", false, "", "", ""},
      {"videodb://movies/", true, "movies", "movies", ""},
      {"videodb://movies/genres/", true, "movies", "genres", ""},
      {"videodb://movies/genres/12/", true, "movies", "movies", "genreid=12"},
      {"videodb://movies/sets/", true, "movies", "sets", ""},
      {"videodb://movies/titles/", true, "movies", "movies", ""},
      // A movie itself lists nothing.
      {"videodb://movies/titles/7", false, "", "", ""},
      {"videodb://musicvideos/artists/4/", true, "musicvideos", "albums", "artistid=4"},
      {"videodb://musicvideos/genres/2/", true, "musicvideos", "musicvideos", "genreid=2"},
      {"videodb://tvshows/titles/", true, "tvshows", "tvshows", ""},
      {"videodb://tvshows/titles/5/", true, "tvshows", "seasons", "tvshowid=5"},
      {"videodb://tvshows/titles/5/-1/", true, "tvshows", "episodes", "tvshowid=5"},
      {"videodb://tvshows/titles/5/-2/", true, "tvshows", "episodes", "season=-2&tvshowid=5"},
      {"videodb://tvshows/titles/5/2/", true, "tvshows", "episodes", "season=2&tvshowid=5"},
      {"videodb://tvshows/0/", true, "tvshows", "episodes", ""},
      {"videodb://recentlyaddedepisodes/", true, "tvshows", "episodes", ""},
      // The path's id replaces the option of the same name; the rest stays.
      {"videodb://movies/genres/12/?genreid=3&year=1999", true, "movies", "movies",
       "genreid=12&year=1999"},
      // A filter that does not load is refused; the other options stay.
      {"videodb://movies/titles/?filter=%7Bbroken&year=2000", true, "movies", "movies",
       "year=2000"},
  };
  for (const ParseCase& c : cases)
  {
    CVideoDbUrl url;
    EXPECT_EQ(c.valid, url.FromString(c.path)) << c.path;
    EXPECT_EQ(c.valid, url.IsValid()) << c.path;
    EXPECT_EQ(c.type, url.GetType()) << c.path;
    EXPECT_EQ(c.itemType, url.GetItemType()) << c.path;
    EXPECT_EQ(c.options, url.GetOptionsString()) << c.path;
    // Prints the URL and parses it again: the options must survive the trip, with a question mark
    // only if there are some. An invalid URL prints as an empty string.
    if (c.valid)
      EXPECT_EQ(c.options[0] == '\0' ? std::string() : std::string("?") + c.options,
                CURL(url.ToString()).GetOptions())
          << c.path;
    else
      EXPECT_EQ("", url.ToString()) << c.path;
  }
}

TEST_F(VideoDbUrlTest, ItemPathsKeepTheOptionsBehindTheirPath)
{
  CVideoDbUrl url;
  ASSERT_TRUE(url.FromString("videodb://movies/titles/?year=1999"));
  // The changes below are made to the copy; the last check shows that the URL it came from keeps
  // its path and year.
  CVideoDbUrl copy(url);
  // The id goes behind the path but in front of the question mark, so the options of the listing
  // stay with the item.
  copy.AppendPath("42");
  EXPECT_EQ("videodb://movies/titles/42?year=1999", copy.ToString());
  copy.AddOption("genreid", 3);
  copy.RemoveOption("year");
  EXPECT_EQ("videodb://movies/titles/42?genreid=3", copy.ToString());
  EXPECT_EQ("videodb://movies/titles/?year=1999", url.ToString());
}

TEST_F(VideoDbUrlTest, ChainsAreBoundedAndNumbersDoNotOverflow)
{
  std::string deep = "videodb://tvshows/";
  for (int i = 0; i < 70; ++i)
    deep += "0/";
  VideoDbPathInfo info;
  EXPECT_FALSE(ParseVideoDbPath(deep, info));
  // The path itself is still accepted; the genre is merely left at -1, the value for no id.
  ASSERT_TRUE(ParseVideoDbPath("videodb://movies/genres/99999999999/", info));
  EXPECT_EQ(-1, info.genreId);
  ASSERT_TRUE(ParseVideoDbPath("videodb://movies/titles/3/4/", info));
  // The chain ends at movie 3 and the 4 behind it is dropped, so the node type is that of the
  // movie.
  EXPECT_EQ(7, info.nodeType);
  EXPECT_EQ(3, info.movieId);
  EXPECT_EQ(1, info.contentType);
}

TEST_F(VideoDbUrlTest, FiltersSelectWhatTheHandWrittenQueriesSelect)
{
  std::string output;
  ASSERT_EQ(0, videodbtest::LoadLibrary(File(), output)) << output;
  struct Case
  {
    const char* url;
    const char* view;
    const char* key;
    const char* reference;
  };
  // Each reference query reads the tables directly and so does not depend on the code that builds
  // filters. Season 2 of show 5 also takes episodes with c12 '0' whose c15 is '0' or '2', while
  // season 0 takes just those with c12 '0'. A year given with a show is tested against the show's
  // premiere: show 3 has 2003, so that year lists all its episodes and 2004 lists none. References
  // ending in "WHERE 0" mark the cases that must find nothing.
  const Case cases[] = {
      {"videodb://movies/genres/2/", "movie_view", "idMovie",
       "SELECT media_id FROM genre_link WHERE genre_id=2 AND media_type='movie' ORDER BY 1"},
      {"videodb://movies/titles/?director=Dir%20O'Neil", "movie_view", "idMovie",
       "SELECT idMovie FROM movie WHERE idMovie % 10 = 0 ORDER BY 1"},
      {"videodb://movies/titles/?year=1992&setid=1", "movie_view", "idMovie",
       "SELECT idMovie FROM movie WHERE c07='1992' AND idSet=1 ORDER BY 1"},
      {"videodb://movies/titles/?set=Sag_", "movie_view", "idMovie",
       "SELECT idMovie FROM movie WHERE idSet=1 ORDER BY 1"},
      {"videodb://tvshows/titles/5/2/", "episode_view", "idEpisode",
       "SELECT idEpisode FROM episode WHERE idShow=5 AND (c12='2' OR (c12='0' AND c15 IN "
       "('0','2'))) ORDER BY 1"},
      {"videodb://tvshows/titles/5/0/", "episode_view", "idEpisode",
       "SELECT idEpisode FROM episode WHERE idShow=5 AND c12='0' ORDER BY 1"},
      {"videodb://tvshows/titles/3/-1/?year=2003", "episode_view", "idEpisode",
       "SELECT idEpisode FROM episode WHERE idShow=3 ORDER BY 1"},
      {"videodb://tvshows/titles/3/-1/?year=2004", "episode_view", "idEpisode",
       "SELECT idEpisode FROM episode WHERE 0"},
      {"videodb://tvshows/titles/?year=2007", "tvshow_view", "idShow",
       "SELECT idShow FROM tvshow WHERE idShow=7"},
      {"videodb://musicvideos/titles/?artistid=101", "musicvideo_view", "idMVideo",
       "SELECT idMVideo FROM musicvideo WHERE idMVideo % 4 = 1 ORDER BY 1"},
      {"videodb://musicvideos/titles/?albumid=3", "musicvideo_view", "idMVideo",
       "SELECT idMVideo FROM musicvideo WHERE c09='Album 3' ORDER BY 1"},
      // Outside text stays a value: an id that is no number names no genre,
      // a name stays inside its quotes.
      {"videodb://movies/titles/?genreid=2%20OR%201=1", "movie_view", "idMovie",
       "SELECT 1 WHERE 0"},
      {"videodb://movies/titles/?actor=x'%20OR%20'1'='1", "movie_view", "idMovie",
       "SELECT 1 WHERE 0"},
  };
  for (const Case& c : cases)
  {
    const Rows listed = Listed(c.url, c.view, c.key);
    EXPECT_EQ(Sql(c.reference), listed) << c.url << "\n" << m_sql;
    // Comparing rows alone would also pass if both sides were empty by accident. This makes every
    // other reference find at least one row.
    EXPECT_EQ(std::string(c.reference).ends_with("WHERE 0"), listed.empty()) << c.url;
  }
  // The show condition is written once, with the year.
  Listed("videodb://tvshows/titles/3/-1/?year=2003", "episode_view", "idEpisode");
  // The first and the last place found are the same, so the condition does not occur twice. The
  // next check proves that it occurs at all.
  EXPECT_EQ(m_sql.find("episode_view.idShow = 3"), m_sql.rfind("episode_view.idShow = 3"));
  EXPECT_NE(m_sql.find("episode_view.idShow = 3 and episode_view.premiered like '%2003%'"),
            std::string::npos);
  // The director's name joins its link table and the people.
  Listed("videodb://movies/titles/?director=Dir%20O'Neil", "movie_view", "idMovie");
  EXPECT_NE(m_sql.find("JOIN director_link ON director_link.media_id=movie_view.idMovie"),
            std::string::npos);
  EXPECT_NE(m_sql.find("JOIN actor ON actor.actor_id=director_link.actor_id"), std::string::npos);
}

TEST_F(VideoDbUrlTest, FilterRefusals)
{
  CVideoDbUrl albums;
  ASSERT_TRUE(albums.FromString("videodb://musicvideos/albums/?artist=Artist%201"));
  CDatabase::Filter filter;
  SortRequest sorting;
  EXPECT_TRUE(m_db.GetFilter(albums, filter, sorting));
  // For albums no join is added although the condition names the actor table, so the statement
  // that takes this filter has to bring that table in itself.
  EXPECT_EQ("", filter.join);
  EXPECT_EQ("actor.name LIKE 'Artist 1'", filter.where);

  CVideoDbUrl invalid;
  EXPECT_FALSE(invalid.FromString("videodb://"));
  // The filter still holds the condition from the albums; what counts for a refused URL is the
  // return value.
  EXPECT_FALSE(m_db.GetFilter(invalid, filter, sorting));
  // Without a smart-playlist reader an "xsp" option cannot be applied, so
  // the listing fails rather than list everything.
  CVideoDbUrl xsp;
  // The option is an encoded "{}". The URL accepts it, so the refusal has to come from GetFilter.
  ASSERT_TRUE(xsp.FromString("videodb://movies/titles/?xsp=%7B%7D"));
  EXPECT_FALSE(m_db.GetFilter(xsp, filter, sorting));
}

} // namespace
