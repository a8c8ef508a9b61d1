/*
 * Checks the order, paging, counts, paths and labels of the lists the video database builds from
 * the fixture library. What is expected comes from SQL run on the database file outside m_db, from
 * a whole listing that the test cuts or filters itself, from SortUtils::Sort over the same titles
 * and years, or from fixed values. Range builds the sort requests, Ids turns a list into rows that
 * compare with those of Sql, and Total reads the count stored beside the items. Tests that rewrite
 * titles, folders or file names do so before taking the listings they compare.
 */
#include "VideoLibraryTest.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedGlobalLocale.h"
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
#include <iterator>
#include <locale>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Each test runs on a new object with a database folder of its own, so rows changed by one test do
// not reach another. The base class has opened m_db and loaded the library before a test body
// starts.
class VideoListingsTest : public videodbtest::VideoLibraryTest
{
protected:
  VideoListingsTest() : VideoLibraryTest("pemtar-videodb") {}

  // The ids behind the items' tags, in list order.
  static Rows Ids(const CFileItemList& items)
  {
    // Each id becomes a row of one text column, the shape Sql returns, so a listing and a
    // reference query compare with a plain equality that covers order and length.
    Rows ids;
    for (int i = 0; i < items.Size(); ++i)
      ids.push_back({std::to_string(items.Get(i)->GetVideoInfoTag()->m_iDbId)});
    return ids;
  }
  static int Total(const CFileItemList& items)
  {
    // The fallback of -1 keeps a list without a usable total apart from one that counted no rows.
    return static_cast<int>(items.GetProperty("total").asInteger(-1));
  }
  // Lists the movies, given these titles from the first row on, by title
  // and by year in every way and expects the list sort's order each time.
  void ExpectTitleAndYearOrdersOfListSort(const std::vector<std::string>& titles,
                                          const std::string& context);
};

// Rows from start up to but not including end, counted from 0: 10 and 20 ask for ten rows. An end
// of -1 leaves the listing open. Order and attributes keep their defaults until the caller sets
// them.
SortRequest Range(SortBy by, int start, int end)
{
  SortRequest sorting(by);
  sorting.limitStart = start;
  sorting.limitEnd = end;
  return sorting;
}

// A page without a sort can be cut by the database, as row order is all it needs. A page by title
// must not be: a LIMIT in the statement would cut before the list sort has put the rows in order.
TEST_F(VideoListingsTest, MoviesPageInSqlOrSortAndCutInMemory)
{
  struct Case
  {
    SortRequest sorting;
    // Query whose ids, in its own order, the listing has to give.
    const char* reference;
    // Clause that has to follow the view's name in the logged statement, or null when no LIMIT may
    // appear in the log at all.
    const char* limit;
  };
  // Start 10 and end 20 become offset 10 and count 20 - 10 = 10, while a start of 0 leaves the
  // offset out. The references by c00 sort as SQL text, so they hold only while the fixture's
  // titles fall in the same order as text and in the list sort.
  const Case cases[] = {
      // Paged by the database, the total counted by it.
      {Range(SortByNone, 10, 20), "SELECT idMovie FROM movie_view LIMIT 10,10", " LIMIT 10,10"},
      {Range(SortByNone, 0, 25), "SELECT idMovie FROM movie_view LIMIT 25", " LIMIT 25"},
      // Sorted and cut in memory.
      {Range(SortByTitle, 10, 20), "SELECT idMovie FROM movie_view ORDER BY c00 LIMIT 10,10",
       nullptr},
      {Range(SortByTitle, 0, -1), "SELECT idMovie FROM movie_view ORDER BY c00", nullptr},
      // A start past the rows lists nothing, and still counts them all.
      {Range(SortByTitle, 500, 510), "SELECT 1 WHERE 0", nullptr},
  };
  for (const Case& c : cases)
  {
    // A new capture for each case, or the LIMIT of an earlier case would be found in the search
    // for a later one.
    testsupport::CLogCapture log;
    // The statement is looked for in the log, so debug output has to be on before the listing
    // runs.
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    CFileItemList items;
    EXPECT_TRUE(
        m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), items, c.sorting));
    EXPECT_EQ(Sql(c.reference), Ids(items)) << c.reference;
    // The total is that of all the movies, not of the page: 200 for a page of ten and also for the
    // empty page from 500.
    EXPECT_EQ(200, Total(items)) << c.reference;
    const std::string text = log.Text();
    // The searched text has two spaces before LIMIT, one from each of the joined parts, so this
    // check depends on the exact spelling of the statement.
    if (c.limit != nullptr)
      EXPECT_NE(text.find(std::string("from movie_view ") + c.limit), std::string::npos) << text;
    else
      EXPECT_EQ(text.find(" LIMIT "), std::string::npos) << text;
  }

  // The filter object is empty here; the year in the path's options alone brings the 200 movies
  // down to 10. The option then stays behind the id in each item's path, as the first item shows.
  CFileItemList items;
  ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/?year=1995", CDatabase::Filter(),
                                    items, SortRequest()));
  ASSERT_EQ(10, items.Size());
  const CFileItemPtr first = items.Get(0);
  EXPECT_EQ("videodb://movies/titles/5?year=1995", first->GetPath());
  EXPECT_FALSE(first->m_bIsFolder);
  EXPECT_EQ("Title 1185", first->GetLabel());
  EXPECT_EQ(1, items.Get(2)->GetVideoInfoTag()->m_playCount);

  // A path that is no movie listing and an xsp option holding an empty object are both reported as
  // failures, not as listings without rows.
  EXPECT_FALSE(m_db.GetMoviesByWhere("videodb://", CDatabase::Filter(), items, SortRequest()));
  EXPECT_FALSE(m_db.GetMoviesByWhere("videodb://movies/titles/?xsp=%7B%7D", CDatabase::Filter(),
                                     items, SortRequest()));
}

// A sorted page, read by its sort columns first, is the same slice of the
// same items as the whole sorted listing, ties and filters included.
TEST_F(VideoListingsTest, SortedPagesAreSlicesOfTheWholeSortedListing)
{
  // One line for each item from start to before end, where an end of 0 or less means the end of
  // the list. Path, label and play count together show a row in the wrong place as well as a row
  // filled from the wrong data.
  const auto paths = [](const CFileItemList& items, int start, int end) {
    std::vector<std::string> listed;
    for (int i = std::max(start, 0); i < items.Size() && (end <= 0 || i < end); ++i)
      listed.push_back(items.Get(i)->GetPath() + " " + items.Get(i)->GetLabel() + " " +
                       std::to_string(items.Get(i)->GetVideoInfoTag()->m_playCount));
    return listed;
  };
  CDatabase::Filter showOne;
  showOne.where = "idShow = 1";
  struct Listing
  {
    bool episodes;
    const char* base;
    // Bound to temporaries in the braces below, which live as long as the array because it is
    // initialised as an aggregate. With a constructor taking the filter by reference they would be
    // gone after the initialisation.
    const CDatabase::Filter& filter;
  };
  const Listing listings[] = {
      {false, "videodb://movies/titles/", CDatabase::Filter()},
      {false, "videodb://movies/genres/1/", CDatabase::Filter()},
      {true, "videodb://tvshows/titles/", showOne},
  };
  // With 200 movies, 190 to 250 runs over the end and gives ten rows, and 195 to 200 stops exactly
  // at it. Show 1 has 20 episodes, so there a start of 37 lies past the end and both sides have to
  // be empty.
  const std::pair<int, int> ranges[] = {{0, 50},    {37, 61}, {5, 6},  {190, 250},
                                        {195, 200}, {0, 1},   {37, -1}};
  for (const Listing& listing : listings)
  {
    // Years and ratings may repeat among the rows, so these keys also test that a page breaks ties
    // as the whole listing does.
    for (SortBy by : {SortByTitle, SortByYear, SortByRating, SortByDateAdded, SortBySortTitle})
    {
      for (SortOrder order : {SortOrderAscending, SortOrderDescending})
      {
        // The whole listing and its pages go through this one function, so that they differ in
        // their range and nothing else.
        const auto list = [&](SortRequest sorting, CFileItemList& items) {
          sorting.sortOrder = order;
          sorting.sortAttributes = SortAttributeIgnoreArticle;
          return listing.episodes
                     ? m_db.GetEpisodesByWhere(listing.base, listing.filter, items, false, sorting)
                     : m_db.GetMoviesByWhere(listing.base, listing.filter, items, sorting);
        };
        CFileItemList whole;
        ASSERT_TRUE(list(Range(by, 0, -1), whole));
        // With one row or none, nearly any order would pass the comparisons below.
        ASSERT_GT(whole.Size(), 1) << listing.base;
        for (const auto& [start, end] : ranges)
        {
          CFileItemList page;
          ASSERT_TRUE(list(Range(by, start, end), page));
          // The whole list is cut by the range, but the page already holds only its own rows and
          // is read from 0 to its end.
          EXPECT_EQ(paths(whole, start, end), paths(page, 0, -1))
              << listing.base << " by " << by << " order " << order << " " << start << ".." << end;
          // The total is compared for pages that begin inside the listing, and must then be the
          // size of the whole, however short the page.
          if (start < whole.Size())
          {
            EXPECT_EQ(whole.Size(), Total(page)) << listing.base << " by " << by;
          }
        }
      }
    }
  }
}

// A collation of single characters unlike their code points: letters, then
// digits, then the rest, with '-' and '_' alike; or, when `splitsDigits`,
// code point order with 'x' between '5' and '6'.
class CTestCollate : public std::collate<wchar_t>
{
public:
  explicit CTestCollate(bool splitsDigits) : m_splitsDigits(splitsDigits) {}

protected:
  // Called through the facet's public compare. The first pair of characters with different weights
  // decides; the sign of the result is all that counts. Strings that differ only in '-' and '_'
  // give 0 though they are not the same text, so "a-b" and "a_b" have to be ordered as a tie.
  int do_compare(const wchar_t* left, const wchar_t* leftEnd, const wchar_t* right,
                 const wchar_t* rightEnd) const override
  {
    for (; left != leftEnd && right != rightEnd; ++left, ++right)
    {
      const int a = Weight(*left);
      const int b = Weight(*right);
      if (a != b)
        return a < b ? -1 : 1;
    }
    // One string is used up without a difference, so the longer one comes later: "ab" after "a".
    // Two strings used up together are equal.
    return left != leftEnd ? 1 : (right != rightEnd ? -1 : 0);
  }

private:
  int Weight(wchar_t c) const
  {
    // Doubling the codes leaves odd numbers free: '5' is 106, '6' is 108, and 'x' takes 107
    // between them without sharing a weight with any other character.
    if (m_splitsDigits)
      return c == L'x' ? 2 * L'5' + 1 : 2 * static_cast<int>(c);
    // Folded before the weights are taken, so both characters end as 2000 + 45 = 2045.
    if (c == L'_')
      c = L'-';
    // Lower-case a to z alone count as letters here. 'a' weighs 97, '9' weighs 1057, and 'A' falls
    // among the rest with 2065.
    if (c >= L'a' && c <= L'z')
      return c;
    return (c >= L'0' && c <= L'9' ? 1000 : 2000) + static_cast<int>(c);
  }

  bool m_splitsDigits;
};

// The title and year orders of a listing, whole or paged, are the list
// sort's over the same titles and years in row order: articles, case,
// digits, accents, empty and equal titles included. ASCII titles are ordered by their natural-order
// codes, any other by the text compare.
TEST_F(VideoListingsTest, TitleAndYearOrdersAreTheListSortsOrders)
{
  // Each table is written over the first movies of the same database, so a shorter table leaves
  // titles of the one before it in the later rows. The literals are split after a hex escape
  // because the next letter, c or b, is a hex digit and would be read as part of it.
  const std::vector<std::vector<std::string>> tables = {
      {"The Zebra", "the apple", "An Owl", "A", "Film 10", "Film 9", "film 9",
       "\xc3\x89"
       "clair",
       "eclair", "Zulu", "", "Twin", "Twin", "10 Things", "2 Fast"},
      // ASCII only: numbers with leading zeros and of 15 digits, digits
      // against letters and punctuation, prefixes, control characters.
      {"Film 007",
       "Film 7",
       "film 07",
       "Film 10",
       "Film 9a",
       "Film 9 a",
       "Film9",
       "a1b",
       "ab",
       "a-b",
       "a_b",
       "a b",
       "a.b",
       "a~b",
       "A",
       "a",
       "x",
       "x1",
       "x 1",
       "1x",
       "!x",
       "~x",
       "[x]",
       "999999999999999",
       "000000000000001",
       "100000000000000",
       "The 2nd",
       "the 10th",
       "a\tb",
       "a\x01"
       "b",
       "",
       "Twin",
       "Twin",
       "99 Luftballons"},
      // Longer numbers than the compare reads as one.
      {"123456789012345678", "123456789012345679", "1000000000000000", "0000000000000001",
       "12345678901234567890123"},
  };
  // All three are built before the loop changes the global locale, so the test facets are added to
  // the same base. A locale owns the facet it is given and deletes it with its last copy, which is
  // why the plain new needs no delete.
  const std::locale locales[] = {
      std::locale(),
      std::locale(std::locale(), new CTestCollate(false)),
      std::locale(std::locale(), new CTestCollate(true)),
  };
  for (size_t l = 0; l < std::size(locales); ++l)
  {
    // Set around both the database's listing and the expected sort, since the two can agree only
    // if they collate by the same locale.
    const testsupport::CScopedGlobalLocale global(locales[l]);
    for (const std::vector<std::string>& titles : tables)
      ExpectTitleAndYearOrdersOfListSort(titles, "locale " + std::to_string(l));
  }
}

// Rewrites titles and years, lists the movies once in row order, and then compares 2 sort keys by
// 2 attributes by 2 orders by 6 ranges, 48 listings in all. The changes stay in the database for
// the next call. A failed assertion ends this call only, and the caller goes on with its next
// table.
void VideoListingsTest::ExpectTitleAndYearOrdersOfListSort(const std::vector<std::string>& titles,
                                                           const std::string& context)
{
  // The first title goes to movie 1, and the counter ends one past the last movie given a title.
  int id = 1;
  for (const std::string& title : titles)
    ASSERT_TRUE(m_db.ExecuteQuery(
        m_db.PrepareSQL("UPDATE movie SET c00 = '%s' WHERE idMovie = %i", title.c_str(), id++)));
  // The movie after the table gets no title at all, to be ordered beside the empty string: movie
  // 16 for the table of 15 titles.
  ASSERT_TRUE(
      m_db.ExecuteQuery(m_db.PrepareSQL("UPDATE movie SET c00 = NULL WHERE idMovie = %i", id)));
  // Few years, so that the titles break many ties; a year unknown, another
  // before the rest.
  ASSERT_TRUE(m_db.ExecuteQuery("UPDATE movie SET c07 = 1990 + idMovie % 3"));
  // These two come after the update of all the years, which would otherwise overwrite them. The
  // formula gives movie 1 the year 1991, movie 2 1992 and movie 3 1990 before movie 2 loses its
  // year again.
  ASSERT_TRUE(m_db.ExecuteQuery("UPDATE movie SET c07 = NULL WHERE idMovie = 2"));
  ASSERT_TRUE(m_db.ExecuteQuery("UPDATE movie SET c07 = 0 WHERE idMovie = 4"));

  // Without a sort the movies come in row order, and the position in this list serves as the row
  // number for the expected sort.
  CFileItemList unsorted;
  ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), unsorted,
                                    SortRequest()));
  const std::pair<int, int> ranges[] = {{0, -1}, {0, 20}, {3, 9}, {190, 250}, {0, 1}, {37, -1}};
  for (const SortBy by : {SortByTitle, SortByYear})
  {
    for (const SortAttribute attributes : {SortAttributeNone, SortAttributeIgnoreArticle})
    {
      for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
      {
        for (const auto& [start, end] : ranges)
        {
          // Built anew for each range, because the sort reorders and cuts the results in place.
          DatabaseResults expected;
          for (int i = 0; i < unsorted.Size(); ++i)
          {
            const CVideoInfoTag& tag = *unsorted.Get(i)->GetVideoInfoTag();
            SortItem item;
            // The row number travels through the sort with its entry and leads back to the movie
            // afterwards; titles could not, as some of them are equal.
            item[FieldRow] = CVariant(static_cast<uint64_t>(i));
            item[FieldTitle] = tag.m_strTitle;
            item[FieldLabel] = tag.m_strTitle;
            item[FieldYear] = tag.m_iYear;
            expected.push_back(std::move(item));
          }
          // This call takes the end before the start, the reverse of Range.
          SortUtils::Sort(by, order, attributes, expected, end, start);
          Rows wanted;
          for (const SortItem& item : expected)
            wanted.push_back(
                {std::to_string(unsorted.Get(static_cast<int>(item.at(FieldRow).asInteger()))
                                    ->GetVideoInfoTag()
                                    ->m_iDbId)});

          SortRequest sorting = Range(by, start, end);
          sorting.sortOrder = order;
          sorting.sortAttributes = attributes;
          CFileItemList listed;
          ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), listed,
                                            sorting));
          EXPECT_EQ(wanted, Ids(listed))
              << context << ", table of " << titles.front() << ", by " << by << ", attributes "
              << attributes << " order " << order << " " << start << ".." << end;
        }
      }
    }
  }
}

// Rows left out of a title-sorted listing (a locked folder's movies, shows
// without episodes) leave the others in the order of the whole listing.
TEST_F(VideoListingsTest, RowsLeftOutKeepTheTitleOrderOfTheRest)
{
  // The remainders scatter the titles against the ids and repeat: ids 1 and 102 both give "Film
  // 37", so ties are tested too. The shows' titles are scattered but stay distinct, as ids 1 to 21
  // leave different remainders by 23.
  ASSERT_TRUE(m_db.ExecuteQuery("UPDATE movie SET c00 = 'Film ' || ((idMovie * 37) % 101)"));
  ASSERT_TRUE(m_db.ExecuteQuery("UPDATE tvshow SET c00 = 'Show ' || ((idShow * 7) % 23)"));
  // A third of the movies in a folder of their own, the one locked below.
  const std::string locked = "/media/locked/";
  // The folder's row has to exist before the files are moved, as the update below looks up its id.
  ASSERT_TRUE(m_db.ExecuteQuery(
      m_db.PrepareSQL("INSERT INTO path (strPath) VALUES ('%s')", locked.c_str())));
  // PrepareSQL formats its text, so the remainder sign is doubled here; the updates above go to
  // ExecuteQuery directly and write it once.
  ASSERT_TRUE(m_db.ExecuteQuery(m_db.PrepareSQL(
      "UPDATE files SET idPath = (SELECT idPath FROM path WHERE strPath = '%s') WHERE idFile IN "
      "(SELECT idFile FROM movie WHERE idMovie %% 3 = 0)",
      locked.c_str())));
  const auto paths = [](const CFileItemList& items) {
    std::vector<std::string> listed;
    for (int i = 0; i < items.Size(); ++i)
      listed.push_back(items.Get(i)->GetPath());
    return listed;
  };
  // Starts from a copy of the table in use, so that the updates below change the two lock
  // functions and leave the other services as they are.
  testsupport::CScopedServices<VideoDatabaseServices> videos{
      VideoDatabaseServices(*CServiceStore<VideoDatabaseServices>::Get())};
  for (const SortOrder order : {SortOrderAscending, SortOrderDescending})
  {
    SortRequest sorting(SortByTitle);
    sorting.sortOrder = order;

    CFileItemList movies;
    ASSERT_TRUE(
        m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), movies, sorting));
    // What a listing with the folder locked should give: the whole listing with the locked movies
    // struck out and nothing moved.
    std::vector<std::string> unlocked;
    for (int i = 0; i < movies.Size(); ++i)
    {
      if (movies.Get(i)->GetVideoInfoTag()->m_strPath != locked)
        unlocked.push_back(movies.Get(i)->GetPath());
    }
    // Both checks are needed for the comparison to mean something: some movies have to remain and
    // some have to be left out.
    ASSERT_FALSE(unlocked.empty());
    ASSERT_LT(unlocked.size(), static_cast<size_t>(movies.Size()));
    // The folder is captured by value, so the stored function keeps its own copy of the path.
    videos.Update([locked](VideoDatabaseServices& table) {
      table.isLibraryLocked = [] { return true; };
      table.isVideoPathUnlocked = [locked](const std::string& path) { return path != locked; };
    });
    CFileItemList shown;
    ASSERT_TRUE(
        m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), shown, sorting));
    // Cleared before the next pass of the loop, whose first listing has to contain the locked
    // movies again.
    videos.Update([](VideoDatabaseServices& table) {
      table.isLibraryLocked = {};
      table.isVideoPathUnlocked = {};
    });
    EXPECT_EQ(unlocked, paths(shown)) << "order " << order;

    // Listed first with the empty shows included, to give the order from which the expected list
    // is picked.
    CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWEMPTYTVSHOWS, true);
    CFileItemList shows;
    ASSERT_TRUE(
        m_db.GetTvShowsByWhere("videodb://tvshows/titles/", CDatabase::Filter(), shows, sorting));
    std::vector<std::string> withEpisodes;
    for (int i = 0; i < shows.Size(); ++i)
    {
      if (shows.Get(i)->GetVideoInfoTag()->GetEpisode() > 0)
        withEpisodes.push_back(shows.Get(i)->GetPath());
    }
    // At least one show must be without episodes, or hiding them would change nothing.
    ASSERT_LT(withEpisodes.size(), static_cast<size_t>(shows.Size()));
    CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWEMPTYTVSHOWS, false);
    CFileItemList nonEmpty;
    ASSERT_TRUE(m_db.GetTvShowsByWhere("videodb://tvshows/titles/", CDatabase::Filter(), nonEmpty,
                                       sorting));
    EXPECT_EQ(withEpisodes, paths(nonEmpty)) << "order " << order;
  }
}

// A wanted listing is given each row's folder and file as its item's tag
// holds them, and makes items of the rows it takes only.
TEST_F(VideoListingsTest, WantedRowsAreToldByTheirFolderAndFile)
{
  using Kind = CVideoDatabase::ItemKind;
  // With empty shows included, the rows offered and the items made can be compared one to one for
  // shows as well.
  CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWEMPTYTVSHOWS, true);
  struct Case
  {
    Kind kind;
    const char* basePath;
  };
  const Case cases[] = {
      {Kind::Movies, "videodb://movies/titles/"},
      {Kind::TvShows, "videodb://tvshows/titles/"},
      {Kind::Episodes, "videodb://tvshows/titles/"},
      {Kind::MusicVideos, "videodb://musicvideos/titles/"},
  };
  using Paths = std::vector<std::pair<std::string, std::string>>;
  for (const Case& c : cases)
  {
    // Shows and episodes use the same base path, so the kind is added to tell their failures
    // apart.
    SCOPED_TRACE(c.basePath + std::to_string(static_cast<int>(c.kind)));
    CFileItemList all;
    Paths given;
    // Takes every row and notes what it was offered, so that the list holds an item for each call.
    ASSERT_TRUE(
        m_db.GetWantedItemsByWhere(c.kind, c.basePath, CDatabase::Filter(), all,
                                   [&given](const std::string& path, const std::string& file) {
                                     given.emplace_back(path, file);
                                     return true;
                                   }));
    Paths tags;
    for (int i = 0; i < all.Size(); ++i)
    {
      const CVideoInfoTag& tag = *all.Get(i)->GetVideoInfoTag();
      tags.emplace_back(tag.m_strPath, tag.m_strFileNameAndPath);
    }
    // Three rows at least, so that the row wanted below has one before it and one after it that
    // must be refused.
    ASSERT_GT(tags.size(), 2u);
    EXPECT_EQ(tags, given);

    const auto wanted = tags[1];
    CFileItemList one;
    ASSERT_TRUE(
        m_db.GetWantedItemsByWhere(c.kind, c.basePath, CDatabase::Filter(), one,
                                   [&](const std::string& rowPath, const std::string& rowFile) {
                                     return rowPath == wanted.first && rowFile == wanted.second;
                                   }));
    // Exactly one item, which also requires that no two rows of a kind share both folder and file.
    ASSERT_EQ(1, one.Size());
    EXPECT_EQ(all.Get(1)->GetPath(), one.Get(0)->GetPath());
  }
}

// Rows added at the same time need the id as a second key, or their order and the cut at the limit
// would be left to chance.
TEST_F(VideoListingsTest, RecentlyAddedNewestFirstWithTiesByHigherId)
{
  CFileItemList movies;
  // No count is given, and the reference query shows that 25 rows are then expected; the episodes
  // below ask for 3.
  ASSERT_TRUE(m_db.GetRecentlyAddedMoviesNav("videodb://recentlyaddedmovies/", movies));
  EXPECT_EQ(Sql("SELECT idMovie FROM movie_view ORDER BY dateAdded DESC, idMovie DESC LIMIT 25"),
            Ids(movies));
  CFileItemList episodes;
  ASSERT_TRUE(m_db.GetRecentlyAddedEpisodesNav("videodb://recentlyaddedepisodes/", episodes, 3));
  EXPECT_EQ(
      Sql("SELECT idEpisode FROM episode_view ORDER BY dateAdded DESC, idEpisode DESC LIMIT 3"),
      Ids(episodes));
  CFileItemList videos;
  ASSERT_TRUE(m_db.GetRecentlyAddedMusicVideosNav("videodb://recentlyaddedmusicvideos/", videos));
  // The library has 50 music videos, so 25 is the cut and clip 50 the newest.
  EXPECT_EQ(25, videos.Size());
  EXPECT_EQ("videodb://recentlyaddedmusicvideos/50", videos.Get(0)->GetPath());
}

TEST_F(VideoListingsTest, ShowsWithoutEpisodesFollowTheSetting)
{
  for (const bool show : {false, true})
  {
    CSettings::Get().SetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWEMPTYTVSHOWS, show);
    CFileItemList items;
    ASSERT_TRUE(m_db.GetTvShowsByWhere("videodb://tvshows/titles/", CDatabase::Filter(), items,
                                       SortRequest()));
    // One of the 21 shows has no episodes. Hiding it shortens the list to 20, but the total stays
    // at 21.
    EXPECT_EQ(show ? 21 : 20, items.Size());
    EXPECT_EQ(21, Total(items));
    EXPECT_EQ("videodb://tvshows/titles/1/", items.Get(0)->GetPath());
    EXPECT_TRUE(items.Get(0)->m_bIsFolder);
  }
}

TEST_F(VideoListingsTest, EpisodePathsAndLabels)
{
  CDatabase::Filter filter;
  filter.where = "idShow = 1";
  struct Case
  {
    const char* base;
    // When set, the show and season ids go between the base path and the episode's id; otherwise
    // the id follows the base directly.
    bool withShowPath;
    const char* secondPath;
  };
  // Episode 2 of the show is the second special (season 0, id 2).
  const Case cases[] = {
      {"videodb://tvshows/titles/", true, "videodb://tvshows/titles/1/0/2"},
      {"videodb://tvshows/titles/", false, "videodb://tvshows/titles/2"},
      // The path's ids stay behind the item's path as options.
      {"videodb://tvshows/titles/1/-1/", true, "videodb://tvshows/titles/1/-1/2?tvshowid=1"},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    ASSERT_TRUE(m_db.GetEpisodesByWhere(c.base, filter, items, c.withShowPath, SortRequest()));
    ASSERT_EQ(20, items.Size()) << c.base;
    EXPECT_EQ(c.secondPath, items.Get(1)->GetPath()) << c.base;
  }
  CFileItemList items;
  ASSERT_TRUE(
      m_db.GetEpisodesByWhere("videodb://tvshows/titles/", filter, items, false, SortRequest()));
  // A special is labelled with S and its number, any other episode with season and number: "2x12"
  // is episode 12 of season 2.
  EXPECT_EQ("S01. Episode 1", items.Get(0)->GetLabel());
  EXPECT_EQ("2x12. Episode 12", items.Get(11)->GetLabel());
  EXPECT_EQ(2011, items.Get(11)->GetVideoInfoTag()->m_iYear);
  EXPECT_EQ(2011, items.Get(11)->m_dateTime.GetYear());
}

// In these calls -1 leaves a filter out, so each listing below is narrowed by the ids that differ
// from it.
TEST_F(VideoListingsTest, FrontEndsById)
{
  CFileItemList movies;
  // Genre 0 is no genre for movies, but a genre for shows.
  ASSERT_TRUE(m_db.GetMoviesNav("videodb://movies/titles/", movies, 0, -1, -1, -1, -1, -1, -1, -1,
                                SortRequest()));
  EXPECT_EQ(200, movies.Size());
  EXPECT_EQ("videodb://movies/titles/1", movies.Get(0)->GetPath());
  // Typed by the file the library item stands for, not by its videodb:// path.
  EXPECT_EQ("video/x-matroska", movies.Get(0)->GetMimeType());
  EXPECT_EQ("/films/movie1.mkv", movies.Get(0)->GetVideoInfoTag()->m_strFileNameAndPath);
  CFileItemList shows;
  ASSERT_TRUE(
      m_db.GetTvShowsNav("videodb://tvshows/titles/", shows, 0, -1, -1, -1, -1, -1, SortRequest()));
  EXPECT_EQ(0, shows.Size());
  CFileItemList comedies;
  ASSERT_TRUE(m_db.GetMoviesNav("videodb://movies/titles/", comedies, 2, -1, -1, -1, -1, -1, -1, -1,
                                SortRequest()));
  EXPECT_EQ(
      Sql("SELECT media_id FROM genre_link WHERE genre_id=2 AND media_type='movie' ORDER BY 1"),
      Ids(comedies));
  EXPECT_EQ("videodb://movies/titles/5?genreid=2", comedies.Get(0)->GetPath());

  // Links movie 5 to show 2 directly in the file; empty output means that the statement ran
  // without an error.
  ASSERT_EQ("", dbtest::Sqlite3(File(), "INSERT INTO movielinktvshow VALUES (5, 2)"));
  CFileItemList episodes;
  ASSERT_TRUE(m_db.GetEpisodesNav("videodb://tvshows/titles/2/-1/", episodes, -1, -1, -1, -1, 2, -1,
                                  SortRequest()));
  // The 20 episodes of show 2 and after them, at index 20, the linked movie under its movie path.
  ASSERT_EQ(21, episodes.Size());
  EXPECT_EQ("videodb://movies/titles/5", episodes.Get(20)->GetPath());
  CFileItemList season;
  ASSERT_TRUE(m_db.GetEpisodesNav("videodb://tvshows/titles/2/1/", season, -1, -1, -1, -1, 2, 1,
                                  SortRequest()));
  // Season 1 also takes in specials, with c12 of 0, whose c15 is 0 or 1. The linked movie is not
  // part of a single season's listing.
  EXPECT_EQ(Sql("SELECT idEpisode FROM episode WHERE idShow=2 AND (c12='1' OR (c12='0' AND c15 "
                "IN ('0','1'))) ORDER BY 1"),
            Ids(season));

  CFileItemList videos;
  ASSERT_TRUE(m_db.GetMusicVideosNav("videodb://musicvideos/titles/", videos, -1, -1, 101, -1, -1,
                                     -1, -1, SortRequest()));
  EXPECT_EQ(Sql("SELECT idMVideo FROM musicvideo WHERE idMVideo % 4 = 1 ORDER BY 1"), Ids(videos));

  // Given content beforehand, so that a refused call can be seen to leave both the content and the
  // items alone.
  CFileItemList untouched;
  untouched.SetContent("files");
  EXPECT_FALSE(
      m_db.GetSortedVideos("movies", "videodb://movies/titles/", SortRequest(), untouched));
  EXPECT_EQ("files", untouched.GetContent());
  EXPECT_EQ(0, untouched.Size());
  CFileItemList sorted;
  EXPECT_TRUE(m_db.GetSortedVideos("musicvideo", "videodb://musicvideos/titles/",
                                   Range(SortByTitle, 0, 3), sorted));
  EXPECT_EQ("musicvideos", sorted.GetContent());
  // Titles compare as natural text: "Clip 2" before "Clip 10".
  EXPECT_EQ((Rows{{"1"}, {"2"}, {"3"}}), Ids(sorted));
}

TEST_F(VideoListingsTest, IdsAndItemsOfAFolder)
{
  std::vector<std::pair<int, int>> ids;
  EXPECT_EQ(50, m_db.GetMusicVideoIDs("", ids));
  ASSERT_EQ(50u, ids.size());
  // Each id comes as the second of a pair; the first is 2 for the music videos.
  EXPECT_EQ(2, ids[0].first);
  EXPECT_EQ(2, m_db.GetMusicVideoIDs("c09 = 'Album 1'", ids) / 5);

  CFileItemList items;
  // An item already in the list has to survive a call that finds nothing.
  items.Add(std::make_shared<CFileItem>("/elsewhere/x.mkv", false));
  EXPECT_FALSE(m_db.GetItemsInPath("movies", "/nowhere/", items));
  EXPECT_EQ(1, items.Size());
  CFileItemList films;
  EXPECT_TRUE(m_db.GetItemsInPath("movies", "/films/", films));
  EXPECT_EQ(200, films.Size());
  EXPECT_EQ("/films/movie1.mkv", films.Get(0)->GetPath());
  CFileItemList episodes;
  EXPECT_TRUE(m_db.GetItemsInPath("episodes", "/tv/show3/", episodes));
  EXPECT_EQ(20, episodes.Size());
}

// Files of one extension share their icon and MIME type within a listing;
// each item still ends as one made alone from the same tag.
TEST_F(VideoListingsTest, ItemsDecoratedAsAloneWhateverTheirExtension)
{
  // Most extensions come at least twice, so that a later file meets what was kept for an earlier
  // one. The rest are the awkward names: other case, no extension, a trailing dot, text after a
  // '|', and a stack of two files.
  const char* const names[] = {
      "a.mkv",  "b.MKV",  "c.mkv",   "d.m3u",    "e.m3u",
      "f.mp3",  "g.mp3",  "h.jpg",   "i.jpg",    "noext",
      "noext2", "j.strm", "k.strm",  "l.m3u8",   "m.m3u8",
      "n.",     "o.mkv.", "p.Mkv|x", "q.mkv|ua", "stack://r.mkv , s.avi",
  };
  int id = 0;
  for (const char* name : names)
  {
    // Counted up before use, so the first name goes to the file of movie 1 and the last, the
    // twentieth, to movie 20.
    ++id;
    ASSERT_TRUE(m_db.ExecuteQuery(
        m_db.PrepareSQL("UPDATE files SET strFilename = '%s' WHERE idFile = (SELECT idFile FROM "
                        "movie WHERE idMovie = %i)",
                        name, id)));
  }
  CFileItemList items;
  ASSERT_TRUE(
      m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), items, SortRequest()));
  int checked = 0;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItem& item = *items.Get(i);
    // The other movies keep the fixture's file names and are not compared.
    if (item.GetVideoInfoTag()->m_iDbId > id)
      continue;
    // Made outside any listing from the same tag, so it cannot have taken its icon or type from
    // another file.
    CFileItem alone;
    alone.SetFromVideoInfoTag(*item.GetVideoInfoTag());
    const std::string& file = item.GetVideoInfoTag()->m_strFileNameAndPath;
    EXPECT_EQ(alone.GetIconImage(), item.GetIconImage()) << file;
    EXPECT_EQ(alone.GetMimeType(), item.GetMimeType()) << file;
    ++checked;
  }
  // Without this count the test would pass even if the renamed movies were missing from the list.
  EXPECT_EQ(id, checked);
}

} // namespace
