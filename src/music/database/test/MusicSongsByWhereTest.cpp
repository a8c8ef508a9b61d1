// Song listings by musicdb:// path over a library the writers made, read
// back against the same rows through the sqlite3 tool.

#include "MusicDatabaseFixture.h"
#include "MusicLibrary.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/MusicInfoTag.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Lists songs through GetSongsByWhere and GetSongsFullByWhere and checks titles, order, totals,
// numbering and tag contents. SetUp writes a fresh library of 14 songs for each test, and the ids
// kept in m_lib lead to the rows a test changes or asks for. Expected values come from plain
// SELECTs on songview, from literals, or from items built row by row. Each test changes its rows
// before it lists them, so that both sides read the same state.
class MusicSongsByWhereTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    // Must follow the base SetUp, because the writer needs the open database and the folder.
    m_lib = musicdbtest::WriteLibrary(Db(), m_folder.Path("music/"));
  }

  // Keeps the order of the list, so comparing two results also compares their order.
  static std::vector<std::string> Titles(const CFileItemList& items)
  {
    std::vector<std::string> titles;
    for (int i = 0; i < items.Size(); ++i)
      titles.push_back(items.Get(i)->GetMusicInfoTag()->GetTitle());
    return titles;
  }
  // Takes the first column of each row, so the query must select the title first.
  std::vector<std::string> SqlTitles(const std::string& sql)
  {
    std::vector<std::string> titles;
    for (const auto& row : Sql(sql))
      titles.push_back(row[0]);
    return titles;
  }

  musicdbtest::Library m_lib;
};

// The end is exclusive: 2 to 5 gives three songs, the third to the fifth. An end of -1 means no
// upper bound.
SortRequest Window(SortBy by, int start, int end)
{
  SortRequest sorting(by, SortOrderAscending);
  sorting.limitStart = start;
  sorting.limitEnd = end;
  return sorting;
}

TEST_F(MusicSongsByWhereTest, WindowsByQueryOrAfterSorting)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  const int level = CLog::GetLogLevel();
  // The limits looked for below are found in the logged SQL, which needs the debug level.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);

  // Numbers within titles sort by value, so "Blue 10" follows "Blue 9" and not "Blue 1".
  const std::vector<std::string> byTitle = {"Blue 1", "Blue 2", "Blue 3", "Blue 4", "Blue 5",
                                            "Blue 6", "Blue 7", "Blue 8", "Blue 9", "Blue 10",
                                            "Duet",   "Live 1", "Live 2", "Loose"};
  struct Case
  {
    const char* name;
    SortRequest sorting;
    std::vector<std::string> titles;
    // Songs in the whole listing, not in the window; -1 stands for a listing that set no total.
    int total;
    // Text the log must hold after the case; empty means that nothing is looked for.
    const char* logged;
  };
  // Start 10 and end 20 become LIMIT 10,10, which skips ten rows and finds only the last four of
  // 14, while the total stays 14. A window from 0 needs no offset, hence LIMIT 3. The last three
  // windows can hold no song and expect an empty list without a total.
  const Case cases[] = {
      {"all", Window(SortByNone, 0, -1), SqlTitles("SELECT strTitle FROM songview"), 14, ""},
      {"sql window", Window(SortByNone, 10, 20),
       SqlTitles("SELECT strTitle FROM songview LIMIT 10,10"), 14, "LIMIT 10,10"},
      {"first rows", Window(SortByNone, 0, 3), SqlTitles("SELECT strTitle FROM songview LIMIT 3"),
       14, "LIMIT 3"},
      {"sorted window", Window(SortByTitle, 2, 5), {"Blue 3", "Blue 4", "Blue 5"}, 14, ""},
      {"sorted", Window(SortByTitle, 0, -1), byTitle, 14, ""},
      {"ends before it starts", Window(SortByNone, 20, 10), {}, -1, ""},
      {"negative start", Window(SortByNone, -5, 10), {}, -1, ""},
      {"overflowing start", Window(SortByNone, INT_MAX, -1), {}, -1, ""},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    // An impossible window also returns true: it is an empty listing, not a failure.
    ASSERT_TRUE(Db().GetSongsByWhere("musicdb://songs/", CDatabase::Filter(), items, c.sorting))
        << c.name;
    EXPECT_EQ(c.titles, Titles(items)) << c.name;
    // The fallback of -1 tells a total that was never set from a total of 0.
    EXPECT_EQ(c.total, items.GetProperty("total").asInteger(-1)) << c.name;
    // Numbering starts at 1 within the window: the sorted window from 2 to 5 numbers its songs 1,
    // 2, 3 and not 3, 4, 5.
    for (int i = 0; i < items.Size(); ++i)
      EXPECT_EQ(i + 1, items.Get(i)->m_iprogramCount) << c.name;
    // The full count of a query window comes from a count of its own.
    if (*c.logged != '\0')
    {
      EXPECT_TRUE(log.Has(c.logged)) << c.name;
    }
  }
  // Looks over the log of all the cases at once. A start of -5 with an end of 10, passed on
  // unchecked, would show as LIMIT -5,15.
  EXPECT_FALSE(log.Has("LIMIT -")) << log.Text();
  // The log level is shared by the whole process, so the tests that follow need the old one back.
  CLog::SetLogLevel(level);
}

TEST_F(MusicSongsByWhereTest, CallersLimitAndConditions)
{
  CDatabase::Filter limited;
  // The caller's own limit wins over the window. Rows one and two are expected; the window from 1
  // to 5 applied on top of them would leave only the second.
  limited.limit = "2";
  CFileItemList items;
  ASSERT_TRUE(Db().GetSongsByWhere("musicdb://songs/", limited, items, Window(SortByNone, 1, 5)));
  EXPECT_EQ(SqlTitles("SELECT strTitle FROM songview LIMIT 2"), Titles(items));

  struct Case
  {
    std::string path;
    std::string where;
    // Gets an ORDER BY appended, so it must end where one may follow. Empty means that no song is
    // expected.
    std::string sql;
  };
  const Case cases[] = {
      {"musicdb://albums/" + std::to_string(m_lib.red) + "/", "",
       "SELECT strTitle FROM songview WHERE idAlbum = " + std::to_string(m_lib.red)},
      // A condition on albums joins them, and each song stays one item.
      {"musicdb://songs/", "albumview.strAlbum = 'Blue'",
       "SELECT strTitle FROM songview WHERE strAlbum = 'Blue'"},
      {"musicdb://songs/?artist=Singer", "",
       "SELECT strTitle FROM songview WHERE strArtists LIKE 'Singer%'"},
      {"musicdb://songs/?artist=" + CURL::Encode("x') OR 1=1 --"), "", ""},
  };
  for (const Case& c : cases)
  {
    CDatabase::Filter filter;
    filter.where = c.where;
    CFileItemList found;
    ASSERT_TRUE(Db().GetSongsByWhere(c.path, filter, found, Window(SortByTitle, 0, -1))) << c.path;
    // The encoded artist holds a quote that has to stay part of the name. No artist is called
    // that, so the list is empty; if the quote ended the SQL string, the 1=1 behind it would match
    // every song.
    std::vector<std::string> expected = c.sql.empty() ? std::vector<std::string>()
                                                      : SqlTitles(c.sql + " ORDER BY idSong");
    std::vector<std::string> titles = Titles(found);
    // The listing comes by title and the query by idSong, so both are sorted the same way first.
    // Duplicates survive sorting, so a song doubled by the join with albums would still show as a
    // difference.
    std::sort(expected.begin(), expected.end());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(expected, titles) << c.path;
  }

  CFileItemList none;
  // A path that names no songs is a failure, unlike an empty result, and so is an xsp option that
  // holds only an opening brace.
  EXPECT_FALSE(Db().GetSongsByWhere("musicdb://", CDatabase::Filter(), none, SortRequest()));
  EXPECT_FALSE(
      Db().GetSongsByWhere("musicdb://songs/?xsp=%7b", CDatabase::Filter(), none, SortRequest()));
}

// Songs cut from one file take their gain from the sheet stored for it,
// read once for the whole listing.
TEST_F(MusicSongsByWhereTest, CueTracksTakeTheirGainFromTheStoredSheet)
{
  // The sheet has entries for tracks 2 and 3 only. INDEX counts minutes, seconds and frames, so
  // 16:40:00 is 1000 seconds into the file.
  Db().AddCuesheet(m_lib.root + "X/Red/live.flac", "FILE \"live.flac\" WAVE\n"
                                                   "  TRACK 02 AUDIO\n"
                                                   "    REM REPLAYGAIN_TRACK_GAIN -2.00 dB\n"
                                                   "    REM REPLAYGAIN_TRACK_PEAK 0.5\n"
                                                   "    INDEX 01 00:00:00\n"
                                                   "  TRACK 03 AUDIO\n"
                                                   "    REM REPLAYGAIN_TRACK_GAIN -6.25 dB\n"
                                                   "    REM REPLAYGAIN_TRACK_PEAK 0.75\n"
                                                   "    INDEX 01 16:40:00\n");
  // Counted after the sheet is stored, so that a path row added for the sheet is not blamed on the
  // listing.
  const std::string paths = Run("SELECT count(*) FROM path");
  CFileItemList items;
  ASSERT_TRUE(Db().GetSongsByWhere("musicdb://albums/" + std::to_string(m_lib.red) + "/",
                                   CDatabase::Filter(), items, SortRequest(SortByTrack)));
  // Stops here on a wrong size, since the positions 0 to 2 are read below.
  ASSERT_EQ(3, items.Size());
  const auto gain = [&items](int i) {
    return items.Get(i)->GetMusicInfoTag()->GetReplayGain().Get(ReplayGain::Track);
  };
  // Sorting by track puts the song without a sheet entry first; it must have no gain at all,
  // rather than a gain of 0.
  EXPECT_FALSE(gain(0).Valid());
  EXPECT_FLOAT_EQ(-2.0f, gain(1).gain);
  EXPECT_FLOAT_EQ(-6.25f, gain(2).gain);
  // A listing writes nothing.
  EXPECT_EQ(paths, Run("SELECT count(*) FROM path"));
}

// Full songs carry every credit: a duet one item with both artists, a song
// without artist rows one empty credit; a window counts songs.
TEST_F(MusicSongsByWhereTest, FullSongsCarryEveryCredit)
{
  // Leaves this song without artist rows; a join that dropped such songs would give 13 items.
  ASSERT_TRUE(Db().DeleteSongArtists(m_lib.looseSong));
  CFileItemList items;
  ASSERT_TRUE(Db().GetSongsFullByWhere("musicdb://songs/", CDatabase::Filter(), items,
                                       SortRequest(SortByTitle)));
  EXPECT_EQ(14, items.Size());
  // Songs are counted here, not joined rows: the duet has two artist rows but adds one.
  EXPECT_EQ(14, items.GetProperty("total").asInteger());
  // Returns a sorted copy of the credits. An unknown title gives "missing", which cannot be taken
  // for the one empty credit.
  const auto credits = [&items](const std::string& title) {
    for (int i = 0; i < items.Size(); ++i)
    {
      const auto& tag = *items.Get(i)->GetMusicInfoTag();
      // The rows come in the engine's order, not the credits'.
      if (tag.GetTitle() == title)
      {
        std::vector<std::string> names = tag.GetArtist();
        std::sort(names.begin(), names.end());
        return names;
      }
    }
    return std::vector<std::string>{"missing"};
  };
  EXPECT_EQ((std::vector<std::string>{"Guest", "Singer"}), credits("Duet"));
  EXPECT_EQ((std::vector<std::string>{""}), credits("Loose"));
  for (int i = 0; i < items.Size(); ++i)
    EXPECT_EQ(i + 1, items.Get(i)->m_iprogramCount);

  // The red album's three songs hold four artist rows; a window of two
  // songs gives two items with all their credits. A window counts the
  // whole with the listing's own count, without and with a condition, and
  // logs no error.
  struct Window
  {
    std::string base;
    int total;
  };
  const Window windows[] = {
      {"musicdb://albums/" + std::to_string(m_lib.red) + "/", 3},
      {"musicdb://songs/", 14},
  };
  for (const Window& w : windows)
  {
    SCOPED_TRACE(w.base);
    // A new capture for each path, so an error is reported under the path that caused it.
    testsupport::CLogCapture log;
    SortRequest window;
    window.limitStart = 0;
    // The limit has to count songs: two joined rows could both belong to the duet and give one
    // item.
    window.limitEnd = 2;
    CFileItemList page;
    ASSERT_TRUE(Db().GetSongsFullByWhere(w.base, CDatabase::Filter(), page, window));
    EXPECT_EQ(2, page.Size());
    // For the red album this is 3: neither the four artist rows nor the two songs of the window.
    EXPECT_EQ(w.total, page.GetProperty("total").asInteger());
    EXPECT_FALSE(log.Has(" ERROR: ")) << log.Text();
  }
}

// An unsorted listing makes each song as its row is read, a sorted one from
// the kept rows: both give the songs the row reader makes of stored rows,
// for rows with NULLs, empty texts, numbers stored as text, dates, a blob,
// a compilation and several artists; full songs with all their credits.
TEST_F(MusicSongsByWhereTest, SongsReadAsTheyComeEqualSongsOfStoredRows)
{
  const auto song = [this](size_t i) { return std::to_string(m_lib.blueSongs.at(i)); };
  Run("UPDATE song SET comment = NULL, mood = NULL, strMusicBrainzTrackID = NULL, lastplayed = "
      "NULL, dateAdded = NULL, strGenres = NULL, strArtists = NULL WHERE idSong = " +
      song(0));
  Run("UPDATE song SET comment = '', mood = '', strTitle = '', strGenres = '' WHERE idSong = " +
      song(1));
  // SQLite keeps text that is no number as text even in a numeric column. Reading it as a number
  // takes the leading digits: '7 of 9' gives 7, '19x9' gives 19 and '10abc' gives 10, while 200.5
  // is cut to 200.
  Run("UPDATE song SET iTrack = '7 of 9', iYear = '19x9', iDuration = 200.5, iTimesPlayed = "
      "'3 times', iStartOffset = '10abc', rating = '4' WHERE idSong = " +
      song(2));
  Run("UPDATE song SET lastplayed = '2020-01-02 03:04:05', dateAdded = '2021-03-04' WHERE "
      "idSong = " +
      song(3));
  // The bytes are h, i, zero and A; the comment read back ends at the zero byte, as "hi".
  Run("UPDATE song SET comment = X'68690041' WHERE idSong = " + song(4));
  // Set on the album but read through its songs, so it reaches all three songs of the red album.
  Run("UPDATE album SET bCompilation = 1, strReleaseType = 'single' WHERE idAlbum = " +
      std::to_string(m_lib.red));

  const std::string base = "musicdb://songs/";
  CMusicDbUrl url;
  ASSERT_TRUE(url.FromString(base));
  // Keyed by song id, so listings in any order can be compared with it.
  std::map<int, CFileItemPtr> stored;
  for (const dbiplus::Row& row : Db().Select("SELECT songview.* FROM songview"))
  {
    auto item = std::make_shared<CFileItem>();
    CMusicDatabase::GetFileItemFromRow(row, *item, url);
    stored[item->GetMusicInfoTag()->GetDatabaseId()] = item;
  }
  ASSERT_EQ(stored.size(), 14u);

  // Holds stored by reference, so it compares with whatever the map contains at the time of the
  // call. A failed ASSERT leaves only this lambda, and the test goes on.
  const auto expectSame = [&stored](const CFileItemList& items, const char* listing) {
    ASSERT_EQ(static_cast<size_t>(items.Size()), stored.size()) << listing;
    for (int i = 0; i < items.Size(); ++i)
    {
      const CFileItem& item = *items.Get(i);
      const auto& tag = *item.GetMusicInfoTag();
      SCOPED_TRACE(std::string(listing) + ", song " + std::to_string(tag.GetDatabaseId()));
      const auto want = stored.find(tag.GetDatabaseId());
      ASSERT_NE(want, stored.end());
      const CFileItem& other = *want->second;
      const auto& otherTag = *other.GetMusicInfoTag();
      CVariant got;
      CVariant expected;
      // Compares the whole tag as one value; the checks after it name the single field that
      // differs.
      tag.Serialize(got);
      otherTag.Serialize(expected);
      EXPECT_TRUE(got == expected) << tag.GetTitle();
      EXPECT_EQ(item.GetLabel(), other.GetLabel());
      EXPECT_EQ(item.GetPath(), other.GetPath());
      EXPECT_EQ(tag.GetURL(), otherTag.GetURL());
      EXPECT_EQ(tag.GetType(), otherTag.GetType());
      EXPECT_EQ(item.m_startOffset, other.m_startOffset);
      EXPECT_EQ(item.m_endOffset, other.m_endOffset);
      EXPECT_EQ(item.GetProperty("item_start"), other.GetProperty("item_start"));
      EXPECT_EQ(tag.GetLastPlayed().GetAsDBDateTime(), otherTag.GetLastPlayed().GetAsDBDateTime());
      EXPECT_EQ(tag.GetDateAdded().GetAsDBDateTime(), otherTag.GetDateAdded().GetAsDBDateTime());
      EXPECT_EQ(i + 1, item.m_iprogramCount);
    }
  };
  CFileItemList asRead;
  // A default SortRequest asks for no order, which takes the path that makes songs as rows are
  // read.
  ASSERT_TRUE(Db().GetSongsByWhere(base, CDatabase::Filter(), asRead, SortRequest()));
  expectSame(asRead, "as read");
  EXPECT_EQ(14, asRead.GetProperty("total").asInteger());
  CFileItemList sorted;
  ASSERT_TRUE(Db().GetSongsByWhere(base, CDatabase::Filter(), sorted, SortRequest(SortByTitle)));
  expectSame(sorted, "sorted");

  // Full songs: each credit of a song's rows on its one item.
  CFileItemList fullSorted;
  ASSERT_TRUE(
      Db().GetSongsFullByWhere(base, CDatabase::Filter(), fullSorted, SortRequest(SortByTitle)));
  // From here on the map holds the sorted full songs, so this must come after the last comparison
  // with the plain ones.
  stored.clear();
  for (int i = 0; i < fullSorted.Size(); ++i)
    stored[fullSorted.Get(i)->GetMusicInfoTag()->GetDatabaseId()] = fullSorted.Get(i);
  CFileItemList fullAsRead;
  ASSERT_TRUE(Db().GetSongsFullByWhere(base, CDatabase::Filter(), fullAsRead, SortRequest()));
  expectSame(fullAsRead, "full as read");
  for (int i = 0; i < fullAsRead.Size(); ++i)
  {
    const CFileItem& item = *fullAsRead.Get(i);
    // Not covered by expectSame, so the artist ids are compared here.
    EXPECT_EQ(item.GetProperty("artistid"),
              stored.at(item.GetMusicInfoTag()->GetDatabaseId())->GetProperty("artistid"));
  }
  EXPECT_EQ(fullAsRead.GetProperty("total"), fullSorted.GetProperty("total"));
  EXPECT_EQ(2u, stored.at(m_lib.duet)->GetMusicInfoTag()->GetArtist().size());

  // The values themselves, so that both reading them wrong would show.
  const auto& odd = *stored.at(m_lib.blueSongs[2])->GetMusicInfoTag();
  // The map now holds the sorted full songs, already found equal to those made as read, so
  // checking one side covers both.
  EXPECT_EQ(7, odd.GetTrackNumber());
  EXPECT_EQ(19, odd.GetYear());
  EXPECT_EQ(200, odd.GetDuration());
  EXPECT_EQ(3, odd.GetPlayCount());
  EXPECT_EQ(10, stored.at(m_lib.blueSongs[2])->m_startOffset);
  EXPECT_EQ("hi", stored.at(m_lib.blueSongs[4])->GetMusicInfoTag()->GetComment());
  EXPECT_EQ("2020-01-02 03:04:05",
            stored.at(m_lib.blueSongs[3])->GetMusicInfoTag()->GetLastPlayed().GetAsDBDateTime());
  // The flag was set on the red album, and the duet is one of its songs.
  EXPECT_TRUE(stored.at(m_lib.duet)->GetMusicInfoTag()->GetCompilation());
}

} // namespace
