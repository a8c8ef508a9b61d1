// Library items read back: the column map, the row readers and the item and
// file getters, on rows written straight into the file by the sqlite3 tool.
#include "ListingsReadAlike.h"
#include "VideoDatabaseFixture.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using videodbtest::Rows;

// The bar goes in only once the text is non-empty, so {"a", "b"} gives "a|b", while an empty list
// and a list of one empty string both give "". The bar has no spaces around it, so a text the
// reader failed to split, such as "W1 | W2", can't pass for the joined "W1|W2".
std::string Joined(const std::vector<std::string>& items)
{
  std::string text;
  for (const std::string& item : items)
    text += (text.empty() ? "" : "|") + item;
  return text;
}

// Each entry ends in a semicolon, the last one too. The text holds both the position in the cast
// list and the stored order number, so one comparison checks the sorting and the values.
std::string CastText(const std::vector<CastEntry>& cast)
{
  std::string text;
  for (const CastEntry& entry : cast)
    text += entry.name + ":" + entry.role + ":" + std::to_string(entry.order) + ";";
  return text;
}

// Tests share one open database and two ways into it: m_db creates the items and hands back their
// ids, and Exec changes the same file from outside through the command line tool. A test therefore
// adds an item first, overwrites its columns by id, and then reads it back through m_db.
class VideoDetailsTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    // The base class has to set up first, as File() and the database come from it. A failed open
    // is fatal here, and googletest then skips the test body but still runs TearDown.
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    // The settings object is a singleton that outlives the test. Putting the separator back here
    // rather than in the test body also covers a test that changed it and then left early on a
    // failed ASSERT.
    CAdvancedSettings::GetInstance().videoItemSeparator = " / ";
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }
  // The SQL goes to the tool as one argument, so it may hold several statements separated by
  // semicolons. A nonzero exit code is a non-fatal failure that shows the statement and the tool's
  // output, and the test carries on after it.
  void Exec(const std::string& sql)
  {
    std::string output;
    EXPECT_EQ(0, testsupport::RunToolForOutput({"sqlite3", "-batch", File(), sql}, output, true))
        << sql << "\n"
        << output;
  }
  // An episode in season 1 of its show, as the views need.
  int Episode(int idShow, const std::string& path)
  {
    const int idEpisode = m_db.AddEpisode(idShow, path);
    // The season takes the show's id as its own, so a show has exactly one season here. OR IGNORE
    // lets later episodes of the same show pass over the row that the first one made.
    Exec("INSERT OR IGNORE INTO seasons (idSeason, idShow, season) VALUES (" +
         std::to_string(idShow) + ", " + std::to_string(idShow) + ", 1)");
    Exec("UPDATE episode SET idSeason=" + std::to_string(idShow) +
         " WHERE idEpisode=" + std::to_string(idEpisode));
    return idEpisode;
  }
  // Sets c00.. of one row to the given texts (NULL for nullptr).
  void SetColumns(const std::string& table, const std::string& key, int id,
                  const std::vector<const char*>& values)
  {
    // A value's position in the list picks its column, so columns past the end of the list keep
    // what they held. The list must not be empty, or the statement has nothing to set. Texts go
    // between single quotes as they are, so they must not contain one themselves.
    std::string sql = "UPDATE " + table + " SET ";
    for (size_t i = 0; i < values.size(); ++i)
    {
      // Column names have two digits: index 3 gives c03 and index 12 gives c12.
      const std::string column = (i < 10 ? "c0" : "c") + std::to_string(i);
      // A null pointer becomes SQL NULL and an empty string becomes '', two different states for
      // the readers.
      sql += std::string(i > 0 ? ", " : "") + column + "=" +
             (values[i] == nullptr ? std::string("NULL") : "'" + std::string(values[i]) + "'");
    }
    Exec(sql + " WHERE " + key + "=" + std::to_string(id));
  }
  int Actor(const std::string& name)
  {
    return m_db.AddActor(name, "<thumb>http://img/" + name + ".jpg</thumb>");
  }
  void LinkActor(int actor, int media, const char* type, const char* role, int order)
  {
    // No column names are given, so the values must stay in the table's own order: actor, media
    // id, media type, role, order. The role is quoted as it is and can't hold an apostrophe.
    Exec("INSERT INTO actor_link VALUES(" + std::to_string(actor) + "," + std::to_string(media) +
         ",'" + type + "','" + role + "'," + std::to_string(order) + ")");
  }

  CVideoDatabase m_db;
};

using Read = std::function<std::string(const CVideoInfoTag&)>;
// One column of an item table: what is written, how to read the field it should reach, and the
// text that field should give. The case's index in its vector is the column number, so inserting
// or moving a case shifts every later one to another column.
struct ColumnCase
{
  // May be null, which SetColumns writes as NULL.
  const char* stored;
  Read read;
  // Compared with a std::string, so unlike the stored text it must not be null.
  const char* expected;
};

// The checks are non-fatal, so one run reports every column that differs, with its index to tell
// which mapping is wrong.
void ExpectColumns(const CVideoInfoTag& tag, const std::vector<ColumnCase>& cases)
{
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].expected, cases[i].read(tag)) << "column c" << i;
}

// Copies only pointers, in column order. They stay valid because the cases point at string
// literals.
std::vector<const char*> Stored(const std::vector<ColumnCase>& cases)
{
  std::vector<const char*> values;
  for (const ColumnCase& c : cases)
    values.push_back(c.stored);
  return values;
}

// The argument is pasted in as text, so it can be a plain field or a chain such as
// GetPictureURL().m_xml. The lambdas capture nothing and return by value, which lets them all fit
// the Read type.
#define TEXT(member) [](const CVideoInfoTag& t) { return t.member; }
// std::to_string prints a floating point number with six decimals, which is why ratings are
// expected as "7.500000" and not "7.5".
#define NUMBER(member) [](const CVideoInfoTag& t) { return std::to_string(t.member); }
#define LIST(member) [](const CVideoInfoTag& t) { return Joined(t.member); }
#define DATE(member) [](const CVideoInfoTag& t) { return t.member.GetAsDBDate(); }

TEST_F(VideoDetailsTest, EveryMappedColumnReachesItsField)
{
  // A separator other than the default shows that the readers take it from the settings. With " /
  // " still in force, "W1 | W2" would stay one item and the list cases would fail.
  CAdvancedSettings::GetInstance().videoItemSeparator = " | ";
  // The cases run from c00 to c23 without a gap. The values differ from field to field wherever
  // the type allows, so two swapped columns show up as two failures.
  const std::vector<ColumnCase> movie{
      {"Title", TEXT(m_strTitle), "Title"},
      {"A plot longer than a short text", TEXT(m_strPlot), "A plot longer than a short text"},
      {"Outline", TEXT(m_strPlotOutline), "Outline"},
      {"Tagline", TEXT(m_strTagLine), "Tagline"},
      {"1234", TEXT(m_strVotes), "1234"},
      {"7.500000", NUMBER(m_fRating), "7.500000"},
      {"W1 | W2", LIST(m_writingCredits), "W1|W2"},
      {"1999", NUMBER(m_iYear), "1999"},
      {"<thumb>a.jpg</thumb>", TEXT(GetPictureURL().m_xml), "<thumb>a.jpg</thumb>"},
      {"tt01", TEXT(m_strIMDBNumber), "tt01"},
      {"Sort", TEXT(m_strSortTitle), "Sort"},
      {"5400", NUMBER(m_duration), "5400"},
      {"PG", TEXT(m_strMPAARating), "PG"},
      {"42", NUMBER(m_iTop250), "42"},
      {"Drama | War", LIST(m_genre), "Drama|War"},
      {"D1", LIST(m_director), "D1"},
      {"Original", TEXT(m_strOriginalTitle), "Original"},
      {"second", TEXT(GetPictureURL().m_title), "second"},
      {"S1 | S2", LIST(m_studio), "S1|S2"},
      {"trailer.mkv", TEXT(m_strTrailer), "trailer.mkv"},
      {"<fanart/>", TEXT(m_fanart.m_xml), "<fanart/>"},
      {"", LIST(m_country), ""},
      {"/films/a/", TEXT(m_basePath), "/films/a/"},
      {"17", NUMBER(m_parentPathID), "17"},
  };
  const int idMovie = m_db.AddMovie("/films/a/one.mkv");
  SetColumns("movie", "idMovie", idMovie, Stored(movie));
  CVideoInfoTag tag;
  // An empty path with an id looks the film up by id; the episode and clip further down are looked
  // up by path instead.
  ASSERT_TRUE(m_db.GetMovieInfo("", tag, idMovie));
  ExpectColumns(tag, movie);
  EXPECT_EQ(idMovie, tag.m_iDbId);
  EXPECT_EQ("movie", tag.m_type);
  EXPECT_EQ("/films/a/one.mkv", tag.m_strFileNameAndPath);
  EXPECT_EQ("/films/a/", tag.m_strPath);
  // A listing moves the texts out of the rows it frees: the same fields.
  CFileItemList listed;
  // The default filter lists every film. Only one exists, and the fatal size check below guards
  // the access to item 0.
  ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), listed,
                                    SortRequest()));
  ASSERT_EQ(1, listed.Size());
  ExpectColumns(*listed.Get(0)->GetVideoInfoTag(), movie);
  // A listed film outside any set holds nothing the tag keeps out of line.
  EXPECT_FALSE(listed.Get(0)->GetVideoInfoTag()->HasRareBlock());
  EXPECT_FALSE(listed.Get(0)->GetVideoInfoTag()->HasSeriesBlock());
  EXPECT_EQ("/films/a/one.mkv", listed.Get(0)->GetVideoInfoTag()->m_strFileNameAndPath);
  EXPECT_EQ("/films/a/", listed.Get(0)->GetVideoInfoTag()->m_strPath);

  const std::vector<ColumnCase> show{
      {"Show", TEXT(m_strTitle), "Show"},
      {"Plot", TEXT(m_strPlot), "Plot"},
      {"Ended", TEXT(GetStatus()), "Ended"},
      {"99", TEXT(m_strVotes), "99"},
      {"8.250000", NUMBER(m_fRating), "8.250000"},
      {"2011-03-04", DATE(GetPremiered()), "2011-03-04"},
      {"<thumb>s.jpg</thumb>", TEXT(GetPictureURL().m_xml), "<thumb>s.jpg</thumb>"},
      {"second", TEXT(GetPictureURL().m_title), "second"},
      {"Comedy | Crime", LIST(m_genre), "Comedy|Crime"},
      {"Original", TEXT(m_strOriginalTitle), "Original"},
      {"<episodeguide/>", TEXT(GetEpisodeGuide()), "<episodeguide/>"},
      {"<fanart/>", TEXT(m_fanart.m_xml), "<fanart/>"},
      {"tvdb1", TEXT(m_strIMDBNumber), "tvdb1"},
      {"TV-14", TEXT(m_strMPAARating), "TV-14"},
      {"HBO", LIST(m_studio), "HBO"},
      {"Sort", TEXT(m_strSortTitle), "Sort"},
  };
  const int idShow = m_db.AddTvShow();
  // The show needs a path before it is read: m_basePath is expected to be this folder although
  // none of the show's columns holds it.
  ASSERT_TRUE(m_db.AddTvShowPath(idShow, "/tv/Show/", "/tv/"));
  SetColumns("tvshow", "idShow", idShow, Stored(show));
  ASSERT_TRUE(m_db.GetTvShowInfo("", tag, idShow));
  ExpectColumns(tag, show);
  EXPECT_EQ("tvshow", tag.m_type);
  // No column stores the year. It comes from the premiere date in c05, 2011-03-04.
  EXPECT_EQ(2011, tag.m_iYear);
  EXPECT_EQ("Show", tag.GetShowTitle());
  EXPECT_EQ("/tv/Show/", tag.m_basePath);

  // The NULL in c08 must read as a play count of 0. Season and episode number sit in c12 and c13,
  // and the season matches the season 1 row that Episode() adds.
  const std::vector<ColumnCase> episode{
      {"Pilot", TEXT(m_strTitle), "Pilot"},
      {"Plot", TEXT(m_strPlot), "Plot"},
      {"12", TEXT(m_strVotes), "12"},
      {"6.000000", NUMBER(m_fRating), "6.000000"},
      {"W1 | W2", LIST(m_writingCredits), "W1|W2"},
      {"2011-03-05", DATE(GetFirstAired()), "2011-03-05"},
      {"<thumb>e.jpg</thumb>", TEXT(GetPictureURL().m_xml), "<thumb>e.jpg</thumb>"},
      {"second", TEXT(GetPictureURL().m_title), "second"},
      {nullptr, NUMBER(m_playCount), "0"},
      {"3000", NUMBER(m_duration), "3000"},
      {"D1 | D2", LIST(m_director), "D1|D2"},
      {"P01", TEXT(GetProductionCode()), "P01"},
      {"1", NUMBER(GetSeason()), "1"},
      {"2", NUMBER(GetEpisode()), "2"},
      {"Original", TEXT(m_strOriginalTitle), "Original"},
      {"0", NUMBER(GetSpecialSortSeason()), "0"},
      {"5", NUMBER(GetSpecialSortEpisode()), "5"},
      {"-1", NUMBER(GetBookmarkId()), "-1"},
      {"/tv/Show/", TEXT(m_basePath), "/tv/Show/"},
      {"8", NUMBER(m_parentPathID), "8"},
      {"uid-1", TEXT(GetUniqueId()), "uid-1"},
  };
  // Episode() must come before SetColumns, since it makes the row that is then filled and ties it
  // to the season.
  const int idEpisode = Episode(idShow, "/tv/Show/s01e02.mkv");
  SetColumns("episode", "idEpisode", idEpisode, Stored(episode));
  ASSERT_TRUE(m_db.GetEpisodeInfo("/tv/Show/s01e02.mkv", tag));
  ExpectColumns(tag, episode);
  EXPECT_EQ("episode", tag.m_type);
  EXPECT_EQ(idShow, tag.GetShowId());
  EXPECT_EQ("Show", tag.GetShowTitle());
  // The episode has no column for the age rating; "TV-14" is the value written to the show's c13.
  EXPECT_EQ("TV-14", tag.m_strMPAARating);
  listed.Clear();
  ASSERT_TRUE(m_db.GetEpisodesByWhere("videodb://tvshows/titles/", CDatabase::Filter(), listed,
                                      false, SortRequest()));
  ASSERT_EQ(1, listed.Size());
  ExpectColumns(*listed.Get(0)->GetVideoInfoTag(), episode);
  EXPECT_EQ("/tv/Show/s01e02.mkv", listed.Get(0)->GetVideoInfoTag()->m_strFileNameAndPath);
  EXPECT_EQ("Show", listed.Get(0)->GetVideoInfoTag()->GetShowTitle());
  listed.Clear();
  ASSERT_TRUE(m_db.GetTvShowsByWhere("videodb://tvshows/titles/", CDatabase::Filter(), listed,
                                     SortRequest()));
  ASSERT_EQ(1, listed.Size());
  ExpectColumns(*listed.Get(0)->GetVideoInfoTag(), show);
  EXPECT_EQ("/tv/Show/", listed.Get(0)->GetVideoInfoTag()->m_strPath);

  // c03 is the one column here whose stored text and expected value differ: 4 is written, but the
  // clip's file has not been played, so 0 is read.
  const std::vector<ColumnCase> clip{
      {"Song", TEXT(m_strTitle), "Song"},
      {"<thumb>m.jpg</thumb>", TEXT(GetPictureURL().m_xml), "<thumb>m.jpg</thumb>"},
      {"second", TEXT(GetPictureURL().m_title), "second"},
      // The file's play count stands for the column's.
      {"4", NUMBER(m_playCount), "0"},
      {"240", NUMBER(m_duration), "240"},
      {"D1", LIST(m_director), "D1"},
      {"Label", LIST(m_studio), "Label"},
      {"2001", NUMBER(m_iYear), "2001"},
      {"Plot", TEXT(m_strPlot), "Plot"},
      {"Album", TEXT(GetAlbum()), "Album"},
      {"A1 | A2", LIST(GetArtist()), "A1|A2"},
      {"Pop", LIST(m_genre), "Pop"},
      {"3", NUMBER(GetTrack()), "3"},
      {"/clips/", TEXT(m_basePath), "/clips/"},
      {"2", NUMBER(m_parentPathID), "2"},
  };
  const int idClip = m_db.AddMusicVideo("/clips/song.mkv");
  SetColumns("musicvideo", "idMVideo", idClip, Stored(clip));
  ASSERT_TRUE(m_db.GetMusicVideoInfo("/clips/song.mkv", tag));
  ExpectColumns(tag, clip);
  EXPECT_EQ("musicvideo", tag.m_type);
  EXPECT_EQ(idClip, tag.m_iDbId);
  listed.Clear();
  ASSERT_TRUE(m_db.GetMusicVideosByWhere("videodb://musicvideos/titles/", CDatabase::Filter(),
                                         listed, SortRequest()));
  ASSERT_EQ(1, listed.Size());
  ExpectColumns(*listed.Get(0)->GetVideoInfoTag(), clip);
  EXPECT_EQ("/clips/song.mkv", listed.Get(0)->GetVideoInfoTag()->m_strFileNameAndPath);

  // The default separator splits the same texts at " / " only.
  CAdvancedSettings::GetInstance().videoItemSeparator = " / ";
  // No WHERE is needed, as the library holds a single film. The genre text has one " / " and one "
  // | ", and just the first splits it, giving "Drama" and "War | Peace".
  Exec("UPDATE movie SET c14='Drama / War | Peace'");
  ASSERT_TRUE(m_db.GetMovieInfo("/films/a/one.mkv", tag));
  EXPECT_EQ("Drama|War | Peace", Joined(tag.m_genre));
}

// A listing reads a file's name and stored dates in place, a getter from a
// row it keeps: both give the same paths and dates, long names, stacks and
// malformed dates included.
TEST_F(VideoDetailsTest, FilesAndDatesReadAlikeByGettersAndListings)
{
  const int idShow = m_db.AddTvShow();
  ASSERT_TRUE(m_db.AddTvShowPath(idShow, "/tv/Show/", "/tv/"));
  SetColumns("tvshow", "idShow", idShow, {"Show"});
  // The two date inputs are SQL literals that carry their own quotes, so a case can also pass a
  // bare NULL. The expected dates are plain text, with "" for a date that must be invalid.
  struct Case
  {
    const char* kind;
    const char* file;
    const char* lastPlayed;
    const char* dateAdded;
    const char* expectedLastPlayed;
    const char* expectedDateAdded;
  };
  // The third film has two kinds of bad date: one lacks the leading zeros, the other is plain text
  // longer than a date. Both must come out invalid rather than half parsed.
  const Case cases[] = {
      {"movie", "/films/A Film With A Rather Long Name (2010)/The.Film.2010.1080p.mkv",
       "'2020-01-02 03:04:05'", "'2019-05-06 07:08:09'", "2020-01-02 03:04:05",
       "2019-05-06 07:08:09"},
      {"movie", "stack:///films/b/part one.mkv , /films/b/part two.mkv", "NULL",
       "'2019-05-06 07:08:09'", "", "2019-05-06 07:08:09"},
      {"movie", "/films/c/short.mkv", "'2020-1-2 3:04:05'", "'not a date at all, longer'", "", ""},
      {"episode", "/tv/Show/Show.S01E01.A.Long.Episode.Name.720p.mkv", "'2021-02-03 04:05:06'",
       "'2021-01-01 00:00:00'", "2021-02-03 04:05:06", "2021-01-01 00:00:00"},
      {"musicvideo", "/clips/An Artist - A Song With A Long Title.mkv", "'2022-03-04 05:06:07'",
       "NULL", "2022-03-04 05:06:07", ""},
  };
  // Maps an invalid date to "", so that NULL and malformed dates can be compared as text like the
  // others.
  const auto dateText = [](const CDateTime& date) {
    return date.IsValid() ? date.GetAsDBDateTime() : std::string();
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::string kind = c.kind;
    int id = -1;
    if (kind == "movie")
      id = m_db.AddMovie(c.file);
    else if (kind == "episode")
      id = Episode(idShow, c.file);
    else
      id = m_db.AddMusicVideo(c.file);
    ASSERT_GT(id, 0);
    // The file row is found as the one with the highest id, since the item was added just before.
    // Adding another file between the two steps would put the dates on the wrong row.
    Exec("UPDATE files SET lastPlayed=" + std::string(c.lastPlayed) + ", dateAdded=" + c.dateAdded +
         " WHERE idFile=(SELECT MAX(idFile) FROM files)");

    CVideoInfoTag got;
    CFileItemList listed;
    // Items from earlier rounds stay in the library, so each listing is narrowed to the new id.
    // Without the filter the second film would already list two items and fail the size check.
    CDatabase::Filter filter;
    if (kind == "movie")
    {
      ASSERT_TRUE(m_db.GetMovieInfo("", got, id));
      filter.where = "idMovie = " + std::to_string(id);
      ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/", filter, listed, SortRequest()));
    }
    else if (kind == "episode")
    {
      ASSERT_TRUE(m_db.GetEpisodeInfo("", got, id));
      filter.where = "idEpisode = " + std::to_string(id);
      ASSERT_TRUE(m_db.GetEpisodesByWhere("videodb://tvshows/titles/", filter, listed, false,
                                          SortRequest()));
    }
    else
    {
      ASSERT_TRUE(m_db.GetMusicVideoInfo("", got, id));
      filter.where = "idMVideo = " + std::to_string(id);
      ASSERT_TRUE(m_db.GetMusicVideosByWhere("videodb://musicvideos/titles/", filter, listed,
                                             SortRequest()));
    }
    ASSERT_EQ(1, listed.Size());
    const CVideoInfoTag& inList = *listed.Get(0)->GetVideoInfoTag();
    // Both tags go through the same checks, so getter and listing are each held to the expected
    // values and not merely to each other.
    const CVideoInfoTag* const read[] = {&got, &inList};
    for (const CVideoInfoTag* tag : read)
    {
      EXPECT_EQ(c.file, tag->m_strFileNameAndPath);
      EXPECT_EQ(c.expectedLastPlayed, dateText(tag->m_lastPlayed));
      EXPECT_EQ(c.expectedDateAdded, dateText(tag->m_dateAdded));
    }
  }
}

// A listing read row by row, texts still the engine's, gives the items of a
// listing whose rows are kept, in the list sort's title order.
TEST_F(VideoDetailsTest, ListingsReadAlikeAsReadOrKept)
{
  videodbtest::FillListingLibrary(m_db);
  videodbtest::ExpectListingsReadAlike(m_db);
}

TEST_F(VideoDetailsTest, RowReadersFollowTheirRules)
{
  // Absent rows give empty tags; a narrow row fails before any field.
  EXPECT_TRUE(m_db.GetDetailsForMovie(nullptr).IsEmpty());
  EXPECT_TRUE(m_db.GetDetailsForTvShow(nullptr).IsEmpty());
  EXPECT_TRUE(m_db.GetDetailsForEpisode(nullptr).IsEmpty());
  EXPECT_TRUE(m_db.GetDetailsForMusicVideo(nullptr).IsEmpty());
  // Thirty-three fields are too few for the film, episode and music video readers but enough for
  // the show reader. The value "x" is no number either, so the show reader must also get through
  // numeric fields that hold text.
  const dbiplus::Row narrow(33, dbiplus::FieldValue("x"));
  EXPECT_THROW(m_db.GetDetailsForMovie(&narrow), std::out_of_range);
  EXPECT_THROW(m_db.GetDetailsForEpisode(&narrow), std::out_of_range);
  EXPECT_THROW(m_db.GetDetailsForMusicVideo(&narrow), std::out_of_range);
  EXPECT_NO_THROW(m_db.GetDetailsForTvShow(&narrow));

  // A show of five episodes, three watched; its genre stands for theirs.
  const int idShow = m_db.AddTvShow();
  ASSERT_TRUE(m_db.AddTvShowPath(idShow, "/tv/Show/", "/tv/"));
  // Nine values reach c08, the genre, and leave it as an empty string. The empty c05 is the
  // premiere date, hence the year of 0 expected below.
  SetColumns("tvshow", "idShow", idShow, {"Show", "", "", "", "", "", "", "", ""});
  int idEpisode = -1;
  for (int e = 1; e <= 5; ++e)
  {
    const std::string path = "/tv/Show/e" + std::to_string(e) + ".mkv";
    idEpisode = Episode(idShow, path);
    // Fourteen values are needed to reach the season in c12 and the episode number in c13. The
    // temporary string behind c_str() lives until this call ends, so the list must be built inside
    // the call; kept in a variable, its last pointer would dangle.
    SetColumns("episode", "idEpisode", idEpisode,
               {"Ep", "", "", "", "", "", "", "", "", "", "", "", "1", std::to_string(e).c_str()});
    if (e <= 3)
      Exec("UPDATE files SET playCount=1 WHERE strFilename='e" + std::to_string(e) + ".mkv'");
  }
  // After the loop idEpisode is the fifth episode. Its own c08 gets a text that must not turn up
  // as its genre.
  Exec("UPDATE episode SET c08='Own genre' WHERE idEpisode=" + std::to_string(idEpisode));
  CFileItem item;
  CVideoInfoTag tag;
  // The id of -1 leaves the path to find the show. The item passed last receives the episode
  // counts as properties.
  ASSERT_TRUE(m_db.GetTvShowInfo("/tv/Show/", tag, -1, &item));
  // Three of five episodes watched does not make the show watched, so its play count stays 0.
  EXPECT_EQ(0, tag.m_playCount);
  EXPECT_EQ(0, tag.m_iYear);
  EXPECT_EQ(5, item.GetProperty("totalepisodes").asInteger());
  EXPECT_EQ(5, item.GetProperty("numepisodes").asInteger());
  EXPECT_EQ(1, item.GetProperty("totalseasons").asInteger());
  EXPECT_EQ(3, item.GetProperty("watchedepisodes").asInteger());
  EXPECT_EQ(2, item.GetProperty("unwatchedepisodes").asInteger());
  // Every file now has a play count of 2, yet the show's is expected to be 1: it says that all
  // episodes are watched and does not add up their plays.
  Exec("UPDATE files SET playCount=2");
  ASSERT_TRUE(m_db.GetTvShowInfo("", tag, idShow));
  EXPECT_EQ(1, tag.m_playCount);

  ASSERT_TRUE(m_db.GetEpisodeInfo("", tag, idEpisode));
  // The show's genre is still an empty string at this point, and the episode's own text is not
  // used in its place.
  EXPECT_TRUE(tag.m_genre.empty());
  Exec("UPDATE tvshow SET c08='Crime / Drama'");
  ASSERT_TRUE(m_db.GetEpisodeInfo("", tag, idEpisode));
  EXPECT_EQ("Crime|Drama", Joined(tag.m_genre));

  // One actor in show and episode: listed once, with the episode's role.
  const int both = Actor("Both");
  const int guest = Actor("Guest");
  const int lead = Actor("Lead");
  LinkActor(both, idEpisode, "episode", "Guest role", 2);
  LinkActor(guest, idEpisode, "episode", "Visitor", 1);
  LinkActor(both, idShow, "tvshow", "Regular", 0);
  LinkActor(lead, idShow, "tvshow", "Hero", 1);
  ASSERT_TRUE(m_db.GetEpisodeInfo("", tag, idEpisode));
  // The episode's cast comes first, by order number: Guest with 1, then Both with 2. The show's
  // cast follows without names already listed, so "Regular" is dropped despite its order of 0 and
  // only Lead is added.
  EXPECT_EQ("Guest:Visitor:1;Both:Guest role:2;Lead:Hero:1;", CastText(tag.GetCastEntries()));

  // The views keep whole seconds of a resume point, GetResumePoint all of it.
  CBookmark resume;
  // The fractions tell cutting from rounding: 12.7 must become 12 in the view, where rounding
  // would give 13.
  resume.timeInSeconds = 12.7;
  resume.totalTimeInSeconds = 30.5;
  m_db.AddBookMarkToFile(tag.m_strFileNameAndPath, resume, CBookmark::RESUME);
  ASSERT_TRUE(m_db.GetEpisodeInfo("", tag, idEpisode));
  EXPECT_EQ(12.0, tag.GetResumePoint().timeInSeconds);
  EXPECT_EQ(30.0, tag.GetResumePoint().totalTimeInSeconds);
  EXPECT_EQ(CBookmark::RESUME, tag.GetResumePoint().type);
  // This reads the point again into the same tag and replaces the whole seconds with the exact
  // values.
  ASSERT_TRUE(m_db.GetResumePoint(tag));
  EXPECT_DOUBLE_EQ(12.7, tag.GetResumePoint().timeInSeconds);
  EXPECT_DOUBLE_EQ(30.5, tag.GetResumePoint().totalTimeInSeconds);
}

TEST_F(VideoDetailsTest, ListedFilmsMakePictureAndResumeBlocksOnlyWhenTheyHaveThem)
{
  const int bare = m_db.AddMovie("/films/a/bare.mkv");
  const int held = m_db.AddMovie("/films/a/held.mkv");
  // This film gets a title and nothing else, neither a picture in c08 nor a bookmark, so its tag
  // should need neither block.
  Exec("UPDATE movie SET c00='Bare' WHERE idMovie=" + std::to_string(bare));
  Exec("UPDATE movie SET c00='Held', c08='<thumb>h.jpg</thumb>' WHERE idMovie=" +
       std::to_string(held));
  CBookmark resume;
  resume.timeInSeconds = 40;
  resume.totalTimeInSeconds = 90;
  m_db.AddBookMarkToFile("/films/a/held.mkv", resume, CBookmark::RESUME);

  CFileItemList listed;
  ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), listed,
                                    SortRequest()));
  ASSERT_EQ(2, listed.Size());
  for (int i = 0; i < listed.Size(); ++i)
  {
    const CVideoInfoTag& tag = *listed.Get(i)->GetVideoInfoTag();
    SCOPED_TRACE(tag.m_strTitle);
    // The films are told apart by id, so the test does not depend on the order of the listing.
    const bool isHeld = tag.m_iDbId == held;
    // The same flag is the expected value for both blocks. The getters below are called on the
    // bare film too and must give empty or zero values without a block behind them.
    EXPECT_EQ(isHeld, tag.HasPictureURLBlock());
    EXPECT_EQ(isHeld, tag.HasResumePointBlock());
    EXPECT_EQ(isHeld ? "<thumb>h.jpg</thumb>" : "", tag.GetPictureURL().m_xml);
    EXPECT_EQ(isHeld ? 40.0 : 0.0, tag.GetResumePoint().timeInSeconds);
    EXPECT_EQ(isHeld ? 90.0 : 0.0, tag.GetResumePoint().totalTimeInSeconds);
    // Holds for both films: a tag without a resume block also reports the RESUME type.
    EXPECT_EQ(CBookmark::RESUME, tag.GetResumePoint().type);
  }
}

TEST_F(VideoDetailsTest, StreamDetailsAndResumePointsOfStacks)
{
  const int idFile = m_db.AddFile("/films/a/one.mkv");
  // Type 1 is read back as an audio stream. The NULL channel count must come out as -1, meaning
  // unknown, and not as 0.
  Exec("INSERT INTO streamdetails (idFile, iStreamType, strAudioCodec, iAudioChannels) "
       "VALUES (" +
       std::to_string(idFile) + ", 1, 'ac3', NULL)");
  // A row with a type the reader does not know; it must be passed over without adding a stream.
  Exec("INSERT INTO streamdetails (idFile, iStreamType) VALUES (" + std::to_string(idFile) +
       ", 7)");
  // A file without stream rows leaves a tag without its out-of-line block.
  CVideoInfoTag bare;
  bare.m_iFileId = m_db.AddFile("/films/a/two.mkv");
  EXPECT_FALSE(m_db.GetStreamDetails(bare));
  EXPECT_FALSE(bare.HasRareBlock());
  CVideoInfoTag tag;
  tag.m_iFileId = idFile;
  ASSERT_TRUE(m_db.GetStreamDetails(tag));
  EXPECT_EQ(1, tag.GetStreamDetails().GetAudioStreamCount());
  // Streams are counted from 1 here. The stream's parent has to be the details object inside this
  // tag; a pointer to some other object would no longer match the tag that owns the stream.
  EXPECT_EQ(&tag.GetStreamDetails(),
            tag.GetStreamDetails().GetNthStream(CStreamDetail::AUDIO, 1)->m_pParent);
  EXPECT_EQ(-1, tag.GetStreamDetails().GetAudioChannels());
  EXPECT_EQ(0, tag.GetStreamDetails().GetVideoStreamCount());

  // An unknown file id neither reads nor clears what the tag holds.
  tag.m_iFileId = -1;
  EXPECT_FALSE(m_db.GetStreamDetails(tag));
  EXPECT_EQ(1, tag.GetStreamDetails().GetAudioStreamCount());
  // Only rows of unknown types: no stream.
  Exec("DELETE FROM streamdetails WHERE iStreamType=1");
  // The valid id goes back in first, so that the false result comes from the remaining type 7 row
  // and not from the unknown id.
  tag.m_iFileId = idFile;
  EXPECT_FALSE(m_db.GetStreamDetails(tag));

  // A stack of disc images resumes in its last member that has a point.
  const std::string stack = "stack:///discs/d1.iso , /discs/d2.iso , /discs/d3.iso";
  // A fresh tag, so that no streams or ids from the first half carry over.
  tag = CVideoInfoTag();
  tag.m_iFileId = m_db.AddFile(stack);
  tag.m_strFileNameAndPath = stack;
  EXPECT_FALSE(m_db.GetResumePoint(tag));
  CBookmark second;
  second.timeInSeconds = 50;
  second.totalTimeInSeconds = 100;
  m_db.AddBookMarkToFile("/discs/d2.iso", second, CBookmark::RESUME);
  // A copy of the second point that differs only in its time, so 70 against 50 shows which member
  // was chosen.
  CBookmark third = second;
  third.timeInSeconds = 70;
  m_db.AddBookMarkToFile("/discs/d3.iso", third, CBookmark::RESUME);
  ASSERT_TRUE(m_db.GetResumePoint(tag));
  // Parts count from 1, so d3.iso is part 3.
  EXPECT_EQ(3, tag.GetResumePoint().part);
  EXPECT_EQ(70.0, tag.GetResumePoint().timeInSeconds);
}

TEST_F(VideoDetailsTest, ItemGettersByIdAndPath)
{
  // The capture has to exist before the getters run, because the last check looks for a message
  // logged during the test.
  testsupport::CLogCapture log;
  const int idMovie = m_db.AddMovie("/films/a/one.mkv");
  SetColumns("movie", "idMovie", idMovie, {"One"});
  CVideoInfoTag tag;
  EXPECT_TRUE(m_db.GetMovieInfo("/films/a/one.mkv", tag));
  EXPECT_EQ("One", tag.m_strTitle);
  EXPECT_TRUE(m_db.GetMovieInfo("", tag, idMovie));

  // A path the library does not know: false, and the tag stays.
  EXPECT_FALSE(m_db.GetMovieInfo("/films/b/none.mkv", tag));
  EXPECT_FALSE(m_db.GetEpisodeInfo("/films/b/none.mkv", tag));
  EXPECT_FALSE(m_db.GetMusicVideoInfo("/films/b/none.mkv", tag));
  EXPECT_FALSE(m_db.GetTvShowInfo("/films/b/", tag));
  EXPECT_EQ("One", tag.m_strTitle);
  // An id without a row empties the tag.
  EXPECT_FALSE(m_db.GetMovieInfo("", tag, idMovie + 100));
  EXPECT_TRUE(tag.IsEmpty());
  tag.m_strTitle = "kept";
  EXPECT_FALSE(m_db.GetTvShowInfo("", tag, 500));
  EXPECT_TRUE(tag.IsEmpty());

  // A view narrower than the reader: the getter logs its own failure and
  // leaves the caller's tag as it was.
  tag.m_strTitle = "kept";
  // The database is closed while the tool replaces the view and reopened afterwards, so the read
  // below works on the new definition.
  m_db.Close();
  // Three columns are left, enough to find the film by its id but far fewer than the row reader
  // requires.
  Exec("DROP VIEW movie_view; CREATE VIEW movie_view AS SELECT idMovie, idFile, c00 FROM movie");
  ASSERT_TRUE(m_db.Open());
  EXPECT_FALSE(m_db.GetMovieInfo("", tag, idMovie));
  EXPECT_EQ("kept", tag.m_strTitle);
  // The parentheses in the message are empty because the getter was called with an empty path.
  EXPECT_TRUE(log.Has("CVideoDatabase::GetMovieInfo () failed"));
}

TEST_F(VideoDetailsTest, FileInfoCompletesWhatTheTagLacks)
{
  const std::string path = "/films/a/one.mkv";
  const int idFile = m_db.AddFile(path);
  // The file just added is the only row, so no WHERE is needed.
  Exec("UPDATE files SET playCount=2, lastPlayed='2020-01-02 03:04:05', "
       "dateAdded='2019-05-06 07:08:09'");
  Exec("INSERT INTO bookmark (idFile, timeInSeconds, totalTimeInSeconds, type) VALUES (" +
       std::to_string(idFile) + ", 125.7, 300.9, 1)");
  CVideoInfoTag tag;
  ASSERT_TRUE(m_db.GetFileInfo(path, tag));
  EXPECT_EQ(idFile, tag.m_iFileId);
  EXPECT_EQ(path, tag.m_strFileNameAndPath);
  EXPECT_EQ(2, tag.m_playCount);
  EXPECT_EQ("2020-01-02 03:04:05", tag.m_lastPlayed.GetAsDBDateTime());
  // The file view also cuts to whole seconds: 125.7 reads as 125 and 300.9 as 300.
  EXPECT_EQ(125.0, tag.GetResumePoint().timeInSeconds);
  EXPECT_EQ(300.0, tag.GetResumePoint().totalTimeInSeconds);

  // This tag already has a play count, a last played date and a resume point, all different from
  // the file's. These must survive, while the date added, which it lacks, is filled in from the
  // file.
  CVideoInfoTag own;
  own.m_playCount = 5;
  own.m_lastPlayed.SetFromDBDateTime("2024-01-01 00:00:00");
  own.EditResumePoint().timeInSeconds = 10;
  own.EditResumePoint().totalTimeInSeconds = 20;
  ASSERT_TRUE(m_db.GetFileInfo(path, own));
  EXPECT_EQ(5, own.m_playCount);
  EXPECT_EQ("2024-01-01 00:00:00", own.m_lastPlayed.GetAsDBDateTime());
  EXPECT_EQ("2019-05-06 07:08:09", own.m_dateAdded.GetAsDBDateTime());
  EXPECT_EQ(10.0, own.GetResumePoint().timeInSeconds);
  EXPECT_FALSE(m_db.GetFileInfo("/films/a/other.mkv", own));

  // Any kind of item by its path, else the file alone.
  const int idClip = m_db.AddMusicVideo("/clips/song.mkv");
  Exec("UPDATE musicvideo SET c00='Song' WHERE idMVideo=" + std::to_string(idClip));
  CVideoInfoTag loaded;
  ASSERT_TRUE(m_db.LoadItemInfo("/clips/song.mkv", loaded));
  EXPECT_EQ("musicvideo", loaded.m_type);
  CVideoInfoTag file;
  ASSERT_TRUE(m_db.LoadItemInfo(path, file));
  EXPECT_EQ(idFile, file.m_iFileId);
  // This path was added as a file only, so no library item matches it. The call still succeeds
  // with the file's data, and the type stays empty.
  EXPECT_EQ("", file.m_type);
  EXPECT_FALSE(m_db.LoadItemInfo("/films/a/other.mkv", loaded));
}

TEST_F(VideoDetailsTest, MusicVideosByArtistAndShowDetailsCleared)
{
  const int first = m_db.AddMusicVideo("/clips/one.mkv");
  const int second = m_db.AddMusicVideo("/clips/two.mkv");
  // Eleven values are needed to reach c10, the artist text, which the list below uses as its
  // label.
  SetColumns("musicvideo", "idMVideo", first, {"One", "", "", "", "", "", "", "", "", "", "A / B"});
  SetColumns("musicvideo", "idMVideo", second, {"Two", "", "", "", "", "", "", "", "", "", "B"});
  const int a = Actor("A");
  const int b = Actor("B");
  // Three links are made: A to the first clip, and B to both. The columns are named here, so role
  // and order can be left out.
  Exec("INSERT INTO actor_link (actor_id, media_id, media_type) VALUES (" + std::to_string(a) +
       "," + std::to_string(first) + ",'musicvideo'), (" + std::to_string(b) + "," +
       std::to_string(first) + ",'musicvideo'), (" + std::to_string(b) + "," +
       std::to_string(second) + ",'musicvideo')");
  CFileItemList items;
  // An empty artist name lists one item per link and not per clip, so the first clip appears
  // twice, once for A and once for B.
  m_db.GetMusicVideosByArtist("", items);
  std::vector<std::string> listed;
  for (int i = 0; i < items.Size(); ++i)
    listed.push_back(items[i]->GetPath() + "=" + items[i]->GetLabel());
  // Sorted because the order of the items is not part of this check.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ("/clips/one.mkv=A / B|/clips/one.mkv=A / B|/clips/two.mkv=B", Joined(listed));
  m_db.GetMusicVideosByArtist("A", items);
  // The list still held three items before this call, so a size of 1 also shows that it was
  // emptied first.
  ASSERT_EQ(1, items.Size());
  EXPECT_EQ("/clips/one.mkv", items[0]->GetPath());

  const int idShow = m_db.AddTvShow();
  SetColumns("tvshow", "idShow", idShow, {"Show", "Plot"});
  const std::string show = std::to_string(idShow);
  Exec("INSERT INTO tag (tag_id, name) VALUES (1, 'fav'); INSERT INTO tag_link VALUES (1, " + show +
       ", 'tvshow'); INSERT INTO genre_link VALUES (1, " + show +
       ", 'tvshow'); INSERT INTO studio_link VALUES (1, " + show + ", 'tvshow')");
  LinkActor(a, idShow, "tvshow", "Role", 0);
  // A failing statement stops the sequence there.
  Exec("DROP TABLE director_link");
  m_db.DeleteDetailsForTvShow(idShow);
  // Genre and actor links are gone, so they are cleared before the directors; the studio link is
  // still there, so it comes later. Actor links are counted for shows only, because those of the
  // clips remain.
  EXPECT_EQ((Rows{{"0", "0", "1", "1"}}),
            Sql("SELECT (SELECT count(*) FROM genre_link), (SELECT count(*) FROM actor_link "
                "WHERE media_type='tvshow'), (SELECT count(*) FROM studio_link), (SELECT "
                "count(*) FROM tag_link)"));
  Exec("CREATE TABLE director_link(actor_id INTEGER, media_id INTEGER, media_type TEXT)");
  // With the table back, the same call runs to its end: the studio link goes and the title becomes
  // NULL. The tag link is still there, so clearing a show's details does not touch its tags.
  m_db.DeleteDetailsForTvShow(idShow);
  EXPECT_EQ((Rows{{"0", "1", "NULL"}}),
            Sql("SELECT (SELECT count(*) FROM studio_link), (SELECT count(*) FROM tag_link), "
                "(SELECT c00 FROM tvshow)"));
}

} // namespace

namespace
{

TEST_F(VideoDetailsTest, PersonListsFindActorsAndDirectors)
{
  // One list is passed to all three calls while the library is empty, so any item added by any of
  // them would show in the size.
  CFileItemList items;
  m_db.GetMoviesByActor("Ann", items);
  m_db.GetTvShowsByActor("Ann", items);
  m_db.GetEpisodesByActor("Ann", items);
  EXPECT_EQ(0, items.Size());

  const int acted = m_db.AddMovie("/films/a/one.mkv");
  const int directed = m_db.AddMovie("/films/a/two.mkv");
  m_db.AddMovie("/films/a/three.mkv");
  // The apostrophe checks that the name is escaped both when it is stored and when it is looked
  // up. The links use the actor's id, so the name never passes through Exec.
  const int ann = Actor("Ann's");
  LinkActor(ann, acted, "movie", "Lead", 0);
  Exec("INSERT INTO director_link VALUES (" + std::to_string(ann) + ", " +
       std::to_string(directed) + ", 'movie')");
  m_db.GetMoviesByActor("Ann's", items);
  std::set<std::string> paths;
  for (int i = 0; i < items.Size(); ++i)
    paths.insert(items.Get(i)->GetPath());
  // Acting and directing both count as a match, and the third film, linked to nobody, must be
  // absent. The paths are library paths ending in the film's id, not file names. A set leaves
  // order out of the comparison and would also hide duplicates.
  EXPECT_EQ((std::set<std::string>{"videodb://movies/titles/" + std::to_string(acted),
                                   "videodb://movies/titles/" + std::to_string(directed)}),
            paths);
}

} // namespace
