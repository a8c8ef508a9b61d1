// Library items written and removed: links, movie and set details, deletes
// with their announcements, and art, read back with the sqlite3 tool and
// through the readers.
#include "VideoDatabaseFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "items/Field.h"
#include "items/StreamDetails.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoColumn.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/test/FilledTags.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

using videodbtest::Rows;

// One announcement, copied out of the call so that it can be checked after the writer has
// returned.
struct Heard
{
  std::string sender;
  std::string message;
  int flag;
  std::string type;
  long long id;
  // Whether the data had a "transaction" member at all; its value is not kept.
  bool hasTransaction;
};

// Records announcements in the order they arrive, whoever sent them. Tests keep it as a local, so
// it is unregistered at the end of their scope.
class CListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  CListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CListener() override { ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this); }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    heard.push_back({sender, message, static_cast<int>(flag), data["type"].asString(),
                     static_cast<long long>(data["id"].asInteger()), data.isMember("transaction")});
  }
  std::vector<Heard> heard;
};

class VideoWritersTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }
  std::string One(const std::string& sql)
  {
    const Rows rows = Sql(sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }
  // A tag with just a title. The tests use it for shows, episodes and music videos too, as the
  // method called decides what is stored.
  static CVideoInfoTag Movie(const std::string& title)
  {
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    return tag;
  }

  CVideoDatabase m_db;
};

// The parts of this test share the two movies made at the top and count whole tables, so rows left
// behind by one part would disturb a later one.
TEST_F(VideoWritersTest, LinkTablesKeepOneRowPerLink)
{
  const int movie = m_db.AddMovie("/films/a.mkv");
  const int other = m_db.AddMovie("/films/b.mkv");
  // The repeated name must give one link, and the empty one neither a link nor a genre row.
  m_db.AddItemLinks(movie, "movie", "genre", {"Drama", "Drama", ""});
  EXPECT_EQ("1", One("SELECT count(*) FROM genre_link WHERE media_id=" + std::to_string(movie)));
  EXPECT_EQ("0", One("SELECT count(*) FROM genre WHERE name=''"));
  // An update replaces the list, so an empty one takes the movie's genres away.
  m_db.UpdateItemLinks(movie, "movie", "genre", {});
  EXPECT_EQ("0", One("SELECT count(*) FROM genre_link"));

  m_db.AddItemActorLinks(movie, "movie", "director", {"Dee"});
  // People are shared by name: the second movie links to the row made for the first.
  m_db.AddItemActorLinks(other, "movie", "director", {"Dee"});
  EXPECT_EQ("1", One("SELECT count(*) FROM actor WHERE name='Dee'"));
  EXPECT_EQ("2", One("SELECT count(DISTINCT media_id) FROM director_link WHERE actor_id=(SELECT "
                     "actor_id FROM actor WHERE name='Dee')"));

  std::vector<CastEntry> cast(4);
  const char* names[] = {"A", "B", "C", "D"};
  // An order of -1 stands for none given. Such entries are numbered after the highest order in the
  // cast: that is 3, so B becomes 4 and D becomes 5, while A keeps 3 and C keeps 1.
  const int orders[] = {3, -1, 1, -1};
  for (size_t i = 0; i < cast.size(); ++i)
  {
    cast[i].name = names[i];
    cast[i].order = orders[i];
  }
  // The same person twice in one cast: the first entry wins with its role and order, and this one
  // is dropped.
  CastEntry twice;
  twice.name = "A";
  twice.role = "second role";
  cast.push_back(twice);
  cast[0].role = "first role";
  m_db.AddItemCast(movie, "movie", cast);
  EXPECT_EQ((Rows{{"A", "first role", "3"}, {"B", "", "4"}, {"C", "", "1"}, {"D", "", "5"}}),
            Sql("SELECT name, role, cast_order FROM actor_link JOIN actor USING (actor_id) "
                "ORDER BY name"));

  const int tag = m_db.AddTag("seen");
  m_db.AddItemTag(movie, tag, "");
  EXPECT_EQ("0", One("SELECT count(*) FROM tag_link"));
  m_db.AddItemTag(movie, tag, "movie");
  m_db.RemoveItemTags(movie, "");
  m_db.RemoveItemTag(movie, tag, "");
  EXPECT_EQ("1", One("SELECT count(*) FROM tag_link"));

  testsupport::CLogCapture log;
  const int show = m_db.AddTvShow();
  EXPECT_TRUE(m_db.LinkMovieToTvshow(movie, show, false));
  // Linking a pair that is already linked is refused and logged. Unlinking is more lenient: the
  // second removal below finds nothing and still succeeds.
  EXPECT_FALSE(m_db.LinkMovieToTvshow(movie, show, false));
  EXPECT_TRUE(log.Has("CVideoDatabase::LinkMovieToTvshow"));
  EXPECT_TRUE(m_db.IsLinkedToTvshow(movie));
  EXPECT_TRUE(m_db.LinkMovieToTvshow(movie, show, true));
  EXPECT_TRUE(m_db.LinkMovieToTvshow(movie, show, true));
  EXPECT_FALSE(m_db.IsLinkedToTvshow(movie));
}

// A new movie's links, art, file and streams are written without looking for
// rows of its own first; repeated names must still link once, and a file
// known before the movie keeps its id and loses its old streams.
TEST_F(VideoWritersTest, ANewMovieLinksEachValueOnceAndReplacesKnownFileStreams)
{
  // A file row that exists before its movie does, with two streams of which the movie's write must
  // leave none.
  const int known = m_db.AddFile("/films/known/pre.mkv");
  ASSERT_GT(known, 0);
  CStreamDetails before;
  before.AddStream(std::make_unique<CStreamDetailVideo>());
  before.AddStream(std::make_unique<CStreamDetailAudio>());
  m_db.SetStreamDetailsForFileId(before, known);
  ASSERT_EQ("2", One("SELECT count(*) FROM streamdetails"));

  CVideoInfoTag tag = Movie("Twice");
  // Genres are matched without regard to case: four names make two links, and Drama keeps the
  // spelling that came first.
  tag.m_genre = {"Drama", "drama", "Drama", "Crime"};
  tag.m_studio = {"S", "S"};
  tag.EditTags() = {"t", "t"};
  tag.m_director = {"Dee", "Dee"};
  // The same person directs and writes. The two links are in separate tables, so each table must
  // hold one.
  tag.m_writingCredits = {"Dee"};
  std::vector<CastEntry>& cast = tag.EditCastEntries();
  // No order is set, so the entries are numbered from 0: A gets 0, B gets 1, and the second A is
  // dropped with its role.
  cast.resize(3);
  cast[0].name = "A";
  cast[0].role = "first";
  cast[1].name = "B";
  cast[2].name = "A";
  cast[2].role = "second";
  auto video = std::make_unique<CStreamDetailVideo>();
  video->m_strCodec = "h264";
  tag.EditStreamDetails().AddStream(std::move(video));
  // Art types with a dot are not stored, so these three entries make two rows.
  const std::map<std::string, std::string> art{
      {"poster", "p.jpg"}, {"fanart", "f.jpg"}, {"fanart.1", "derived.jpg"}};

  testsupport::CLogCapture log;
  // In turn: a file that is already known, a new file in a new folder, and a new file in the
  // folder that the second pass made known.
  for (const char* path : {"/films/known/pre.mkv", "/films/fresh/new.mkv", "/films/fresh/b.mkv"})
  {
    const int id = m_db.SetDetailsForMovie(path, tag, art);
    ASSERT_GT(id, 0) << path;
    // Written again as an existing movie: nothing doubles.
    ASSERT_EQ(id, m_db.SetDetailsForMovie(path, tag, art)) << path;
    // Fits the link tables and the art table alike, as both name their item by media_type and
    // media_id.
    const std::string movie = " WHERE media_type='movie' AND media_id=" + std::to_string(id);
    EXPECT_EQ(
        (Rows{{"Crime"}, {"Drama"}}),
        Sql("SELECT name FROM genre JOIN genre_link USING (genre_id)" + movie + " ORDER BY name"))
        << path;
    for (const char* table : {"studio_link", "tag_link", "director_link", "writer_link"})
      EXPECT_EQ("1", One(std::string("SELECT count(*) FROM ") + table + movie)) << table;
    EXPECT_EQ((Rows{{"A", "first", "0"}, {"B", "", "1"}}),
              Sql("SELECT name, role, cast_order FROM actor_link JOIN actor USING (actor_id)" +
                  movie + " ORDER BY name"))
        << path;
    EXPECT_EQ((Rows{{"fanart", "f.jpg"}, {"poster", "p.jpg"}}),
              Sql("SELECT type, url FROM art" + movie + " ORDER BY type"))
        << path;
    const std::string file = One("SELECT idFile FROM movie WHERE idMovie=" + std::to_string(id));
    // For pre.mkv this shows that the two old streams were replaced and not added to.
    EXPECT_EQ((Rows{{"0", "h264"}}),
              Sql("SELECT iStreamType, strVideoCodec FROM streamdetails WHERE idFile=" + file))
        << path;
    EXPECT_EQ("1", One("SELECT count(*) FROM files WHERE dateAdded IS NOT NULL AND idFile=" + file))
        << path;
  }
  // A write that ran into a row already there could leave the right rows and still log an error;
  // this rules it out.
  EXPECT_FALSE(log.Has("failed")) << log.Text();
  EXPECT_EQ(std::to_string(known),
            One("SELECT idFile FROM movie JOIN files USING (idFile) WHERE strFileName='pre.mkv'"));
  // Six writes but three files: the second write of each path has to find the row of the first.
  EXPECT_EQ("3", One("SELECT count(*) FROM files"));
  EXPECT_EQ("1", One("SELECT count(*) FROM path WHERE strPath='/films/fresh/'"));

  // Replaced lists keep one row per value too.
  const int first = m_db.GetMovieId("/films/fresh/new.mkv");
  tag.m_genre = {"War", "war", "Drama"};
  tag.m_director = {"Eve", "Eve"};
  // The last argument names the fields to replace. Crime was linked before and must be gone, and
  // the two spellings of War make one link.
  ASSERT_EQ(first, m_db.UpdateDetailsForMovie(first, tag, art, {"genre", "director"}));
  const std::string movie = " WHERE media_type='movie' AND media_id=" + std::to_string(first);
  EXPECT_EQ((Rows{{"Drama"}, {"War"}}), Sql("SELECT name FROM genre JOIN genre_link USING "
                                            "(genre_id)" +
                                            movie + " ORDER BY name"));
  EXPECT_EQ((Rows{{"Eve"}}),
            Sql("SELECT name FROM director_link JOIN actor USING (actor_id)" + movie));
  EXPECT_FALSE(log.Has("failed")) << log.Text();
}

TEST_F(VideoWritersTest, MovieRoundTripsAndStoresEachKindAsItsRule)
{
  CVideoInfoTag tag = videotest::FilledTag();
  // These resets show how each kind of column stores an unset value: the top 250 place as 0, the
  // studios as an empty text and the user rating as NULL.
  tag.m_iTop250 = 0;
  tag.m_studio.clear();
  tag.m_iUserRating = 0;
  tag.EditStreamDetails().Reset();
  const std::map<std::string, std::string> art{{"poster", "p.jpg"}, {"fanart", "f.jpg"}};
  const int id = m_db.SetDetailsForMovie("/films/film.mkv", tag, art);
  ASSERT_GT(id, 0);

  CVideoInfoTag back;
  ASSERT_TRUE(m_db.GetMovieInfo("", back, id));
  EXPECT_EQ(tag.m_strTitle, back.m_strTitle);
  EXPECT_EQ(tag.m_strPlot, back.m_strPlot);
  EXPECT_EQ(tag.m_genre, back.m_genre);
  EXPECT_EQ(tag.m_director, back.m_director);
  EXPECT_EQ(tag.m_writingCredits, back.m_writingCredits);
  EXPECT_EQ(tag.m_country, back.m_country);
  EXPECT_EQ(tag.GetTags(), back.GetTags());
  EXPECT_EQ(tag.m_iYear, back.m_iYear);
  EXPECT_EQ(tag.m_strIMDBNumber, back.m_strIMDBNumber);
  EXPECT_FLOAT_EQ(tag.m_fRating, back.m_fRating);
  EXPECT_EQ("The Films", back.m_strSet);
  ASSERT_EQ(2u, back.GetCastEntries().size());
  EXPECT_EQ("Ann Actor", back.GetCastEntries()[0].name);
  EXPECT_EQ("Lead", back.GetCastEntries()[0].role);

  const std::string where = " FROM movie WHERE idMovie=" + std::to_string(id);
  // c13 top 250 is an integer, c18 studios an empty list, c14 genres a list.
  EXPECT_EQ((Rows{{"0", "", "Drama / Crime", "7.500000", "null"}}),
            Sql("SELECT c13, c18, c14, c05, typeof(userrating)" + where));
  // The movie brought its set into being, and the set got the movie's poster as its own art.
  EXPECT_EQ((Rows{{"p.jpg"}}), Sql("SELECT url FROM art WHERE media_type='set' AND type='poster'"));

  // Ratings outside 1 to 10 are stored as NULL. 11 is one past the end, and 1 and 10 are the ends
  // that still count.
  for (const auto& [rating, stored] :
       std::vector<std::pair<int, const char*>>{{11, ""}, {1, "1"}, {10, "10"}})
  {
    tag.m_iUserRating = rating;
    ASSERT_EQ(id, m_db.SetDetailsForMovie("/films/film.mkv", tag, art));
    EXPECT_EQ(stored, One("SELECT ifnull(userrating,'')" + where)) << rating;
  }
  // Episode columns: c05 first aired (a date), c08 play count (a count).
  CVideoInfoTag unset;
  // Gives the assignments as text without running them. An unset date becomes 1601-01-01 and a
  // play count of 0 becomes NULL. The comma in each searched text marks the end of the value, so
  // "c08=3," would not be found in "c08=30,".
  const std::string columns = m_db.BuildColumnValues(
      unset, static_cast<int>(VideoColumns::Episode.size()), VideoColumns::Episode.data());
  EXPECT_NE(std::string::npos, columns.find("c05='1601-01-01',")) << columns;
  EXPECT_NE(std::string::npos, columns.find("c08=NULL,")) << columns;
  unset.m_playCount = 3;
  EXPECT_NE(std::string::npos,
            m_db.BuildColumnValues(unset, static_cast<int>(VideoColumns::Episode.size()),
                                   VideoColumns::Episode.data())
                .find("c08=3,"));
  const int second = m_db.SetDetailsForMovie("/films/unset.mkv", Movie("Unset"), {});
  // A movie without a set name has NULL in idSet and is not put into some nameless set.
  EXPECT_EQ("", One("SELECT ifnull(idSet,'') FROM movie WHERE idMovie=" + std::to_string(second)));

  // Scraped names reach the database only as quoted text.
  CVideoInfoTag hostile = Movie("x'); DROP TABLE movie;--");
  hostile.m_genre = {"x'); DROP TABLE genre;--"};
  const int third = m_db.SetDetailsForMovie("/films/hostile.mkv", hostile, {});
  ASSERT_GT(third, 0);
  // Has to come back letter for letter: the quote in the title must not end the text in the
  // statement.
  EXPECT_EQ(hostile.m_strTitle,
            One("SELECT c00 FROM movie WHERE idMovie=" + std::to_string(third)));
  EXPECT_EQ(hostile.m_genre[0], One("SELECT name FROM genre WHERE name LIKE 'x%'"));
  // Table and column names are taken from the schema only.
  m_db.AddItemLinks(third, "movie", "genre_link; DROP TABLE movie;--", {"x"});
  // "movie" is a real table but holds no links, so naming it here must not change a movie row.
  m_db.UpdateItemLinks(third, "movie", "movie", {"x"});
  // The reverse case: the link table exists, but the text given for its column is no column name.
  m_db.AddToLinkTable(third, "movie", "genre", 1, "genre_id=1 OR 1");
  EXPECT_FALSE(m_db.SetSingleValue("movie", "c00='x' --", "y", "idMovie", 1));
  EXPECT_FALSE(m_db.SetSingleValue("movie; DROP TABLE movie", "c00", "y"));
  // The three movies stored above under film.mkv, unset.mkv and hostile.mkv; a DROP TABLE that got
  // through would show here.
  EXPECT_EQ("3", One("SELECT count(*) FROM movie"));
  // With a table and columns that exist the same method works, so the refusals above come from the
  // names.
  EXPECT_TRUE(m_db.SetSingleValue("movie", "c01", "plot", "idMovie", 1));
  EXPECT_EQ("plot", One("SELECT c01 FROM movie WHERE idMovie=1"));
}

TEST_F(VideoWritersTest, SetsPlayCountsAndPartialUpdates)
{
  const std::map<std::string, std::string> art{{"thumb", "first.jpg"}};
  CVideoInfoTag tag = Movie("Copy");
  // The identifier and the year together mark two files as copies of one film.
  tag.m_strIMDBNumber = "tt1";
  tag.m_iYear = 2000;
  tag.m_strSet = "Saga";
  const int played = m_db.SetDetailsForMovie("/films/copy1.mkv", tag, art);
  // The played state is set on the file row from outside, so the next write has to read it from
  // the database.
  Run("UPDATE files SET playCount=3, lastPlayed='2020-01-02 03:04:05' WHERE "
      "strFilename='copy1.mkv'");
  // The new file takes over count and date from the first copy, as its identifier and year are the
  // same.
  const int copy = m_db.SetDetailsForMovie("/films/copy2.mkv", tag, {{"thumb", "second.jpg"}});
  EXPECT_EQ((Rows{{"3", "2020-01-02 03:04:05"}}),
            Sql("SELECT playCount, lastPlayed FROM files WHERE strFilename='copy2.mkv'"));
  // The set took its art from the first movie, and a later member must not replace it.
  EXPECT_EQ("first.jpg", One("SELECT url FROM art WHERE media_type='set'"));
  // In each case one of the two marks is missing, the identifier or the year. Then no copy is
  // matched and the new file stays unplayed.
  for (auto [identifier, year] : std::vector<std::pair<const char*, int>>{{"", 2000}, {"tt1", 0}})
  {
    CVideoInfoTag none = tag;
    none.m_strIMDBNumber = identifier;
    none.m_iYear = year;
    const std::string file = std::string("none") + identifier + std::to_string(year) + ".mkv";
    m_db.SetDetailsForMovie("/films/" + file, none, {});
    EXPECT_EQ("", One("SELECT ifnull(playCount,'') FROM files WHERE strFilename='" + file + "'"));
  }
  EXPECT_EQ(One("SELECT idSet FROM movie WHERE idMovie=" + std::to_string(played)),
            One("SELECT idSet FROM movie WHERE idMovie=" + std::to_string(copy)));

  // Kept as text because the query is run again after each update.
  const std::string setOf = "SELECT ifnull(idSet,'') FROM movie WHERE idMovie=" +
                            std::to_string(copy);
  const std::string stored = One(setOf);
  CVideoInfoTag edit = tag;
  // "set" is not among the fields of the first update, so the stored set must stay although the
  // tag has none. The second update names it, and then the movie leaves its set.
  edit.m_strSet.clear();
  edit.m_genre = {"Western"};
  // A part of the title is enough to find a show: "Some" leads to "Some Show". "Nowhere" finds
  // none, which is logged but does not fail the update.
  edit.EditShowLink() = {"Nowhere", "Some"};
  const int show = m_db.AddTvShow();
  Run("UPDATE tvshow SET c00='Some Show' WHERE idShow=" + std::to_string(show));
  testsupport::CLogCapture log;
  EXPECT_EQ(copy, m_db.UpdateDetailsForMovie(copy, edit, {}, {"genre", "showlink"}));
  EXPECT_EQ(stored, One(setOf));
  EXPECT_TRUE(log.Has("Failed to link movie Copy to show Nowhere"));
  std::vector<int> shows;
  EXPECT_TRUE(m_db.GetLinksToTvShow(copy, shows));
  EXPECT_EQ(std::vector<int>{show}, shows);
  EXPECT_EQ("Western", One("SELECT name FROM genre JOIN genre_link USING (genre_id) WHERE "
                           "media_id=" +
                           std::to_string(copy)));
  EXPECT_EQ(copy, m_db.UpdateDetailsForMovie(copy, edit, {}, {"set"}));
  EXPECT_EQ("", One(setOf));
  // A negative id comes back as it was given, so a caller can't take the result for a fixed error
  // value.
  EXPECT_EQ(-5, m_db.UpdateDetailsForMovie(-5, edit, {}, {"set"}));

  CVideoInfoTag set;
  // A set without a title is refused.
  EXPECT_EQ(-1, m_db.SetDetailsForMovieSet(set, {}));
  set.m_strTitle = "Saga";
  set.m_strPlot = "Long";
  const int idSet = m_db.SetDetailsForMovieSet(set, {{"thumb", "set.jpg"}});
  EXPECT_EQ((Rows{{"Saga", "Long"}}),
            Sql("SELECT strSet, strOverview FROM sets WHERE idSet=" + std::to_string(idSet)));
}

// The movie's row is written last, after its links, art and streams. Refusing that row shows
// whether the earlier ones are undone with it.
TEST_F(VideoWritersTest, AFailingLastStatementLeavesTheOldMovie)
{
  CVideoInfoTag tag = Movie("Old");
  tag.m_genre = {"Drama"};
  const int id = m_db.SetDetailsForMovie("/films/old.mkv", tag, {{"thumb", "old.jpg"}});
  ASSERT_GT(id, 0);
  // ABORT undoes the one statement and leaves the transaction open, so the rows written before it
  // disappear only if the writer rolls back.
  Run("CREATE TRIGGER refuse BEFORE UPDATE ON movie WHEN NEW.c00='New' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END");
  CVideoInfoTag changed = Movie("New");
  // Genre, art and streams all differ from the old movie, so a part that was not undone would show
  // in one of the checks below.
  changed.m_genre = {"Comedy"};
  auto video = std::make_unique<CStreamDetailVideo>();
  video->m_strCodec = "h264";
  changed.EditStreamDetails().AddStream(std::move(video));
  testsupport::CLogCapture log;
  EXPECT_EQ(-1, m_db.SetDetailsForMovie("/films/old.mkv", changed, {{"thumb", "new.jpg"}}, id));
  EXPECT_TRUE(log.Has("CVideoDatabase::SetDetailsForMovie (/films/old.mkv) failed"));
  EXPECT_EQ((Rows{{"Drama"}}), Sql("SELECT name FROM genre JOIN genre_link USING (genre_id)"));
  EXPECT_EQ("old.jpg", One("SELECT url FROM art WHERE media_type='movie'"));
  EXPECT_EQ("0", One("SELECT count(*) FROM streamdetails"));
  // The transaction is closed: a following write commits.
  EXPECT_EQ(id, m_db.SetDetailsForMovie("/films/old.mkv", Movie("Other"), {}, id));
  // The title comes from the write after the failure, read outside m_db, so that write was really
  // committed.
  EXPECT_EQ("Other", One("SELECT c00 FROM movie"));
}

TEST_F(VideoWritersTest, DeletesKeepFileRowsAndAnnounceAfterTheFact)
{
  CListener listener;
  const int movie = m_db.SetDetailsForMovie("/films/a.mkv", Movie("A"), {});
  // The play count belongs to the file row, which outlives the movie: after the delete it is still
  // 2.
  Run("UPDATE files SET playCount=2");
  m_db.DeleteMovie(-1);
  // With true as the second argument the movie keeps its row and nothing is announced.
  m_db.DeleteMovie(movie, true);
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_EQ("1", One("SELECT count(*) FROM movie"));
  m_db.DeleteMovie(movie);
  EXPECT_EQ("0", One("SELECT count(*) FROM movie"));
  EXPECT_EQ("2", One("SELECT playCount FROM files"));
  ASSERT_EQ(1u, listener.heard.size());
  const Heard& heard = listener.heard[0];
  EXPECT_EQ("vrin", heard.sender);
  EXPECT_EQ(16, heard.flag);
  EXPECT_EQ("OnRemove", heard.message);
  EXPECT_EQ("movie", heard.type);
  EXPECT_EQ(movie, heard.id);
  // A single delete carries no transaction member, not even one that says false.
  EXPECT_FALSE(heard.hasTransaction);

  const int orphan = m_db.SetDetailsForMovie("/films/b.mkv", Movie("B"), {});
  // With the file row gone, nothing leads from the movie to its folder any more. It must still be
  // deleted and announced, which makes the second announcement.
  Run("DELETE FROM files WHERE strFilename='b.mkv'");
  m_db.DeleteMovie(orphan);
  EXPECT_EQ("0", One("SELECT count(*) FROM movie"));
  EXPECT_EQ(2u, listener.heard.size());

  // Starts the list anew, so that indexes 0 to 9 are the episodes and 10 is the show.
  listener.heard.clear();
  const int show = m_db.AddTvShow();
  std::vector<int> episodes;
  for (int i = 0; i < 10; ++i)
    episodes.push_back(m_db.AddEpisode(show, "/tv/e" + std::to_string(i) + ".mkv"));
  m_db.DeleteTvShow(show);
  // The show's episodes are deleted and announced before the show itself: 10 + 1 = 11. ASSERT,
  // since the loop below reads by index.
  ASSERT_EQ(11u, listener.heard.size());
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ("episode", listener.heard[i].type);
  EXPECT_EQ("tvshow", listener.heard[10].type);
  EXPECT_EQ(show, listener.heard[10].id);
  EXPECT_EQ("0", One("SELECT count(*) FROM episode"));
  // The films have file rows as well. The pattern counts just e0.mkv to e9.mkv, which have to stay
  // after their episodes are gone.
  EXPECT_EQ("10", One("SELECT count(*) FROM files WHERE strFilename LIKE 'e%'"));

  const int tagged = m_db.AddMovie("/films/c.mkv");
  const int tag = m_db.AddTag("gone");
  m_db.AddItemTag(tagged, tag, "movie");
  // The tag is linked to a movie. With 4 that link stays; with 1 the tag itself goes.
  m_db.DeleteTag(tag, 4);
  EXPECT_EQ("1", One("SELECT count(*) FROM tag_link"));
  m_db.DeleteTag(tag, 1);
  EXPECT_EQ("0", One("SELECT count(*) FROM tag"));

  const std::string setOf = "SELECT ifnull(idSet,'null') FROM movie WHERE idMovie=" +
                            std::to_string(tagged);
  // 0 is stored as it is, while -1 clears the column to NULL.
  m_db.AssignMovieToSet(tagged, 0);
  EXPECT_EQ("0", One(setOf));
  m_db.AssignMovieToSet(tagged, -1);
  EXPECT_EQ("null", One(setOf));
}

TEST_F(VideoWritersTest, ArtAndSeasons)
{
  // A dotted type is dropped here just as it is from the map of art given with a movie.
  m_db.SetArtForItem(1, "movie", "fanart.1", "x.jpg");
  EXPECT_EQ("0", One("SELECT count(*) FROM art"));
  m_db.SetArtForItem(1, "movie", {{"thumb", "db.jpg"}, {"fanart", "f.jpg"}});
  // Counts the updates that reach the table. Reading the url back could not tell a skipped write
  // from one that stored the same text again.
  Run("CREATE TABLE artwrites (n integer); CREATE TRIGGER countArt AFTER UPDATE ON art BEGIN "
      "INSERT INTO artwrites VALUES (1); END");
  // The same url as stored must cause no update. The two calls after it each change the url, so
  // the count ends at 2.
  m_db.SetArtForItem(1, "movie", "thumb", "db.jpg");
  EXPECT_EQ("0", One("SELECT count(*) FROM artwrites"));
  m_db.SetArtForItem(1, "movie", "thumb", "db2.jpg");
  m_db.SetArtForItem(1, "movie", "thumb", "db.jpg");
  EXPECT_EQ("2", One("SELECT count(*) FROM artwrites"));
  // The map comes in with a thumb of its own. Reading adds the types it lacks, so mine.jpg stays
  // and the fanart is filled in, while the call for a single type gives the stored db.jpg.
  std::map<std::string, std::string> art{{"thumb", "mine.jpg"}};
  EXPECT_TRUE(m_db.GetArtForItem(1, "movie", art));
  EXPECT_EQ("mine.jpg", art["thumb"]);
  EXPECT_EQ("f.jpg", art["fanart"]);
  EXPECT_EQ("db.jpg", m_db.GetArtForItem(1, "movie", "thumb"));
  std::map<std::string, std::string> none;
  EXPECT_FALSE(m_db.GetArtForItem(2, "movie", none));
  std::vector<std::string> types;
  EXPECT_TRUE(m_db.GetArtTypes("movie", types));
  EXPECT_EQ(2u, types.size());
  EXPECT_TRUE(m_db.ClearArtForItem(1, "movie", std::set<std::string>{"thumb", "fanart"}));
  EXPECT_EQ("0", One("SELECT count(*) FROM art"));

  // The entry put in beforehand has to go: the map is emptied even for a show that has no seasons.
  std::map<int, int> seasons{{9, 9}};
  EXPECT_TRUE(m_db.GetTvShowSeasons(m_db.AddTvShow(), seasons));
  EXPECT_TRUE(seasons.empty());
}

TEST_F(VideoWritersTest, ShowsSeasonsEpisodesAndMusicVideos)
{
  CVideoInfoTag show = videotest::FilledTag();
  // Without an identifier, the matches that follow have to work by folder, or by title and date.
  show.m_strIMDBNumber = "";
  // The spaces around the name are trimmed before it is stored, so the row reads "First".
  show.EditNamedSeasons() = {{1, "  First  "}};
  show.m_iUserRating = 10;
  // Each pair is a folder of the show and the folder above it.
  const std::vector<std::pair<std::string, std::string>> folders{{"/tv/show/", "/tv/"}};
  // Season 2 is mentioned in the season art alone, and that is enough to give it a row.
  const int idShow = m_db.SetDetailsForTvShow(folders, show, {{"poster", "s.jpg"}},
                                              {{2, {{"poster", "s2.jpg"}}}});
  ASSERT_GT(idShow, 0);
  // One row from each source: -1 is added for the show as such, 1 comes from the named season and
  // 2 from the season art.
  EXPECT_EQ((Rows{{"-1", ""}, {"1", "First"}, {"2", ""}}),
            Sql("SELECT season, name FROM seasons ORDER BY season"));
  EXPECT_EQ("10", One("SELECT userrating FROM tvshow"));
  CVideoInfoTag back;
  ASSERT_TRUE(m_db.GetTvShowInfo("", back, idShow));
  EXPECT_EQ(show.m_strTitle, back.m_strTitle);
  EXPECT_EQ(show.m_genre, back.m_genre);
  EXPECT_EQ(show.GetPremiered().GetAsDBDate(), back.GetPremiered().GetAsDBDate());
  // The same folder, or a matching title and premiere date, name the same show.
  EXPECT_EQ(idShow, m_db.SetDetailsForTvShow(folders, show, {}, {}));
  // A folder not seen before: this time title and premiere date have to find the show.
  EXPECT_EQ(idShow, m_db.SetDetailsForTvShow({{"/tv/other/", "/tv/"}}, show, {}, {}));
  EXPECT_EQ(idShow, m_db.GetMatchingTvShow(show));
  CVideoInfoTag byId = Movie("Different");
  // Now the show has an identifier, which has to find it although the titles differ.
  Run("UPDATE tvshow SET c12='tt9'");
  byId.m_strIMDBNumber = "tt9";
  EXPECT_EQ(idShow, m_db.GetMatchingTvShow(byId));
  EXPECT_EQ("1", One("SELECT count(*) FROM tvshow"));

  CVideoInfoTag season;
  // Season -2 is refused, and so is a valid season with a show id of -1. Season -1 is allowed, as
  // the calls further down show.
  season.SetSeason(-2);
  EXPECT_EQ(-1, m_db.SetDetailsForSeason(season, {}, idShow));
  season.SetSeason(1);
  EXPECT_EQ(-1, m_db.SetDetailsForSeason(season, {}, -1));
  // The tag brings no name for the season, so the stored "First" must stay.
  EXPECT_EQ(m_db.GetSeasonId(idShow, 1), m_db.SetDetailsForSeason(season, {}, idShow));
  EXPECT_EQ("First", One("SELECT name FROM seasons WHERE season=1"));
  season.SetSeason(-1);
  // The sort title is what ends up as the season's name.
  season.m_strSortTitle = "All";
  EXPECT_EQ(m_db.GetSeasonId(idShow, -1), m_db.SetDetailsForSeason(season, {}, idShow));
  EXPECT_EQ("All", One("SELECT name FROM seasons WHERE season=-1"));

  CVideoInfoTag episode = Movie("Pilot");
  episode.SetSeason(1);
  episode.SetEpisode(1);
  episode.m_director = {"Dee"};
  const int first = m_db.SetDetailsForEpisode("/tv/show/e1.mkv", episode, {}, idShow);
  ASSERT_GT(first, 0);
  Run("UPDATE files SET playCount=4 WHERE strFilename='e1.mkv'");
  // An id of 0 adds an episode here, unlike for music videos at the end of this test. The new file
  // holds the same episode as e1.mkv, so it takes over the play count of 4.
  const int copy = m_db.SetDetailsForEpisode("/tv/show/e1b.mkv", episode, {}, idShow, 0);
  EXPECT_NE(first, copy);
  EXPECT_EQ("4", One("SELECT playCount FROM files WHERE strFilename='e1b.mkv'"));
  // Both episodes have to share the season row that was there before them.
  EXPECT_EQ(One("SELECT idSeason FROM seasons WHERE season=1"),
            One("SELECT idSeason FROM episode WHERE idEpisode=" + std::to_string(copy)));
  // Without a valid episode number no copy is matched, so this file stays unplayed.
  episode.SetEpisode(-1);
  m_db.SetDetailsForEpisode("/tv/show/e1c.mkv", episode, {}, idShow);
  EXPECT_EQ("", One("SELECT ifnull(playCount,'') FROM files WHERE strFilename='e1c.mkv'"));

  CVideoInfoTag video = Movie("Song");
  video.EditArtist() = {"Singer"};
  const int idVideo = m_db.SetDetailsForMusicVideo("/mv/song.mkv", video, {});
  // An id of 0 is valid for a music video, hence GE where the movie and show ids are checked with
  // GT.
  ASSERT_GE(idVideo, 0);
  EXPECT_EQ("Singer", One("SELECT name FROM actor JOIN actor_link USING (actor_id) WHERE "
                          "media_type='musicvideo'"));
  video.m_strTitle = "Renamed";
  // SetDetailsForItem has no path argument, so the path travels in the tag.
  video.m_strFileNameAndPath = "/mv/song.mkv";
  EXPECT_EQ(idVideo, m_db.SetDetailsForItem(idVideo, "musicvideo", video, {}));
  EXPECT_EQ("Renamed", One("SELECT c00 FROM musicvideo"));
  // A music video id of 0 counts as stored: nothing is added.
  EXPECT_EQ(0, m_db.SetDetailsForMusicVideo("/mv/other.mkv", video, {}, 0));
  EXPECT_EQ("1", One("SELECT count(*) FROM musicvideo"));
  EXPECT_EQ(-1, m_db.SetDetailsForItem(idVideo, "", video, {}));
  // "song" is no media type the method knows. The call must write nothing, which the unchanged
  // title shows.
  EXPECT_EQ(-1, m_db.SetDetailsForItem(idVideo, "song", video, {}));
  EXPECT_EQ("Renamed", One("SELECT c00 FROM musicvideo"));
}

TEST_F(VideoWritersTest, AFailingEpisodeOrShowWriteLeavesTheOldItem)
{
  const int idShow = m_db.SetDetailsForTvShow({{"/tv/show/", "/tv/"}}, Movie("Show"), {}, {});
  CVideoInfoTag episode = Movie("Old");
  episode.SetSeason(1);
  episode.SetEpisode(1);
  episode.m_director = {"Dee"};
  const int id = m_db.SetDetailsForEpisode("/tv/show/e1.mkv", episode, {{"thumb", "old.jpg"}},
                                           idShow);
  ASSERT_GT(id, 0);
  Run("CREATE TRIGGER refuse BEFORE UPDATE ON episode WHEN NEW.c00='New' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END");
  CVideoInfoTag changed = episode;
  changed.m_strTitle = "New";
  changed.m_director = {"Eve"};
  // Moving the episode to season 2 makes the writer add a season row, which must vanish with the
  // rest.
  changed.SetSeason(2);
  auto video = std::make_unique<CStreamDetailVideo>();
  video->m_strCodec = "h264";
  changed.EditStreamDetails().AddStream(std::move(video));
  testsupport::CLogCapture log;
  EXPECT_EQ(-1, m_db.SetDetailsForEpisode("/tv/show/e1.mkv", changed, {{"thumb", "new.jpg"}},
                                          idShow, id));
  EXPECT_TRUE(log.Has("CVideoDatabase::SetDetailsForEpisode (/tv/show/e1.mkv) failed"));
  EXPECT_EQ((Rows{{"Dee"}}), Sql("SELECT name FROM actor JOIN director_link USING (actor_id)"));
  EXPECT_EQ("old.jpg", One("SELECT url FROM art WHERE media_type='episode'"));
  EXPECT_EQ("0", One("SELECT count(*) FROM streamdetails"));
  EXPECT_EQ("0", One("SELECT count(*) FROM seasons WHERE season=2"));

  // Here the show's own row is refused. The genre belongs to the same call and must leave no link
  // behind.
  Run("CREATE TRIGGER refuseShow BEFORE UPDATE ON tvshow WHEN NEW.c00='Broken' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END");
  CVideoInfoTag broken = Movie("Broken");
  broken.m_genre = {"Lost"};
  EXPECT_FALSE(m_db.UpdateDetailsForTvShow(idShow, broken, {}, {}));
  EXPECT_EQ("Show", One("SELECT c00 FROM tvshow"));
  EXPECT_EQ("0", One("SELECT count(*) FROM genre_link"));
  // Nothing is left open behind the failed writer.
  EXPECT_TRUE(m_db.UpdateDetailsForTvShow(idShow, Movie("Fine"), {}, {}));
  EXPECT_EQ("Fine", One("SELECT c00 FROM tvshow"));

  // A statement that throws midway is caught and rolled back.
  Run("CREATE TRIGGER refuseSeason BEFORE UPDATE ON seasons WHEN NEW.name='Bad' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END");
  CVideoInfoTag badSeason = Movie("Later");
  // The trigger fires on an update of the season's name, so a row for season 3 is there by then.
  // The rollback has to remove it and bring back the show's old title.
  badSeason.EditNamedSeasons() = {{3, "Bad"}};
  EXPECT_FALSE(m_db.UpdateDetailsForTvShow(idShow, badSeason, {}, {}));
  EXPECT_TRUE(log.Has("CVideoDatabase::UpdateDetailsForTvShow (Later) failed"));
  EXPECT_EQ("Fine", One("SELECT c00 FROM tvshow"));
  EXPECT_EQ("0", One("SELECT count(*) FROM seasons WHERE season=3"));
  // The show is found by its folder and takes the new title, which would not be visible from
  // outside if the failed call had left a transaction open.
  EXPECT_EQ(idShow, m_db.SetDetailsForTvShow({{"/tv/show/", "/tv/"}}, Movie("After"), {}, {}));
  EXPECT_EQ("After", One("SELECT c00 FROM tvshow"));
}

TEST_F(VideoWritersTest, SingleValuesRatingsAndLibraryFlags)
{
  // The lambda below holds references to this map and to the counter. Both are declared before
  // services, so they outlive the table that uses them.
  std::map<int, bool> flags;
  int flagCalls = 0;
  testsupport::CScopedServices<VideoDatabaseServices> services;
  services.Update([&](VideoDatabaseServices& table) {
    table.setLibraryFlag = [&](int flag, bool value) {
      flags[flag] = value;
      ++flagCalls;
    };
  });
  // Ids run from 1 in an empty table, so 12 names the last movie added here.
  for (int i = 1; i <= 12; ++i)
    m_db.AddMovie("/films/m" + std::to_string(i) + ".mkv");
  // Kind, item id, column number and value: 9 is written to c09. The quote in the value has to be
  // stored as text.
  EXPECT_TRUE(m_db.SetSingleValue(1, 12, 9, "tt'12"));
  // Asks for any movie with a c09, so it also shows that no other row was touched.
  EXPECT_EQ((Rows{{"12", "tt'12"}}), Sql("SELECT idMovie, c09 FROM movie WHERE c09 IS NOT NULL"));
  // The form that takes a field looks up the column itself: for kind 1 the title is in c00.
  EXPECT_TRUE(m_db.SetSingleValue(1, 3, FieldTitle, "Third"));
  EXPECT_EQ("Third", One("SELECT c00 FROM movie WHERE idMovie=3"));
  // 0 and 5 are no kinds this method takes, so it has to refuse them with a column number and with
  // a field alike.
  for (int kind : {0, 5})
  {
    EXPECT_FALSE(m_db.SetSingleValue(kind, 12, 9, "x")) << kind;
    EXPECT_FALSE(m_db.SetSingleValue(kind, 12, FieldTitle, "x")) << kind;
  }
  EXPECT_FALSE(m_db.SetSingleValue("", "c00", "x"));
  EXPECT_FALSE(m_db.SetSingleValue(1, 12, FieldNone, "x"));
  // Fields of named columns are no generic column to write.
  EXPECT_FALSE(m_db.SetSingleValue(1, 3, FieldId, "x"));
  EXPECT_FALSE(m_db.SetSingleValue(1, 3, FieldUserRating, "5"));
  EXPECT_EQ("Third", One("SELECT c00 FROM movie WHERE idMovie=3"));

  EXPECT_TRUE(m_db.SetVideoUserRating(12, 7, "movie"));
  EXPECT_EQ("7", One("SELECT userrating FROM movie WHERE idMovie=12"));
  // There is no season 12, yet the call succeeds: an update that meets no row is no failure. The
  // movie with the same id must keep its 7.
  EXPECT_TRUE(m_db.SetVideoUserRating(12, 3, "season"));
  EXPECT_FALSE(m_db.SetVideoUserRating(12, 3, ""));
  EXPECT_EQ("7", One("SELECT userrating FROM movie WHERE idMovie=12"));

  // Starts again from zero, so that just the commit below is counted.
  flagCalls = 0;
  m_db.BeginTransaction();
  EXPECT_TRUE(m_db.CommitTransaction());
  // The map reads false for a flag that was not set as well, so this count is what shows that 4
  // and 5 were written.
  EXPECT_EQ(3, flagCalls);
  EXPECT_TRUE(flags[2]);
  EXPECT_FALSE(flags[4]);
  EXPECT_FALSE(flags[5]);
  flagCalls = 0;
  m_db.BeginTransaction();
  // The second begin is nested in the first. Rolling the inner one back spoils the whole, so the
  // commit fails and no library flag is set.
  m_db.BeginTransaction();
  m_db.RollbackTransaction();
  EXPECT_FALSE(m_db.CommitTransaction());
  EXPECT_EQ(0, flagCalls);
}

TEST_F(VideoWritersTest, AnnouncementsAndPathHashes)
{
  CListener listener;
  // True as the third argument adds the "transaction" member; the two calls after it send their
  // data without one.
  m_db.AnnounceRemove("episode", 4, true);
  m_db.AnnounceRemove("movie", 5);
  m_db.AnnounceUpdate("tvshow", 6);
  ASSERT_EQ(3u, listener.heard.size());
  EXPECT_TRUE(listener.heard[0].hasTransaction);
  EXPECT_FALSE(listener.heard[1].hasTransaction);
  EXPECT_EQ("OnUpdate", listener.heard[2].message);
  EXPECT_FALSE(listener.heard[2].hasTransaction);
  for (const Heard& heard : listener.heard)
  {
    EXPECT_EQ("vrin", heard.sender);
    EXPECT_EQ(16, heard.flag);
  }

  // A movie named by its folder, below a source scanned that way from its root.
  // The add-on system is not built: the test stands in for its answer.
  testsupport::CScopedServices<VideoDatabaseServices> services;
  services.Update([](VideoDatabaseServices& table) {
    table.isScraperEnabled = [](const std::string& id) { return id == "metadata.test"; };
  });
  // The path row has to exist for the UPDATE below to change it.
  m_db.AddPath("/films/");
  Run("UPDATE path SET strContent='movies', strScraper='metadata.test', useFolderNames=1, "
      "scanRecursive=2147483647 WHERE strPath='/films/'");
  const int movie = m_db.SetDetailsForMovie("/films/Film (2001)/film.mkv", Movie("Film"), {});
  // The hashes are set after the movie is stored, so it must be the delete that empties them.
  m_db.SetPathHash("/films/", "root");
  m_db.SetPathHash("/films/Film (2001)/", "folder");
  // The movie is named by its folder, so the delete has to reach from that folder up to the source
  // above it, and both hashes are emptied.
  m_db.DeleteMovie(movie);
  EXPECT_EQ((Rows{{"/films/", ""}, {"/films/Film (2001)/", ""}}),
            Sql("SELECT strPath, ifnull(strHash,'') FROM path ORDER BY strPath"));
}

// Cuts column assignments into one string each, so that a failed comparison points at the column.
// A comma inside a value does not cut, since it must be followed by "c", two digits and "=":
// "c00='a,b',c01=3," gives "c00='a,b'" and "c01=3,". The last character looked at may be the
// string's end, where a const string gives a null character.
std::vector<std::string> Split(const std::string& assignments)
{
  std::vector<std::string> parts;
  size_t start = 0;
  // Assignments begin with "cNN=": split before each.
  for (size_t i = 1; i + 3 < assignments.size(); ++i)
    if (assignments.compare(i, 2, ",c") == 0 && std::isdigit(assignments[i + 2]) &&
        std::isdigit(assignments[i + 3]) && assignments[i + 4] == '=')
    {
      // The comma at the cut goes into neither part.
      parts.push_back(assignments.substr(start, i - start));
      start = i + 1;
    }
  // What follows the last cut, with its trailing comma; text without a cut comes back whole.
  parts.push_back(assignments.substr(start));
  return parts;
}

// Folds the cast into one string in list order, such as "A:first:0;B::1;", so that names, roles,
// orders and their sequence are compared at once.
std::string CastOf(const CVideoInfoTag& tag)
{
  std::string text;
  for (const CastEntry& entry : tag.GetCastEntries())
    text += entry.name + ":" + entry.role + ":" + std::to_string(entry.order) + ";";
  return text;
}

TEST_F(VideoWritersTest, EveryColumnOfEachKindReadsBackAsWritten)
{
  CVideoInfoTag filled = videotest::FilledTag();
  // The readers take the measured length and the file's play count.
  filled.m_duration = filled.GetStreamDetails().GetVideoDuration(0);
  // Kept aside for the second write of the episode. The tags start with 0 because the files
  // written here have not been played.
  const int playCount = filled.m_playCount;
  filled.m_playCount = 0;
  // Turns both tags into the text that would be stored and compares that, so each generic column
  // of the kind is covered without being named. The cast and the user rating are not part of that
  // text and are compared apart.
  const auto same = [this](const CVideoInfoTag& written, const CVideoInfoTag& back, int count,
                           const VideoColumn* columns, const char* kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Split(m_db.BuildColumnValues(written, count, columns)),
              Split(m_db.BuildColumnValues(back, count, columns)));
    EXPECT_EQ(CastOf(written), CastOf(back));
    EXPECT_EQ(written.m_iUserRating, back.m_iUserRating);
  };

  CVideoInfoTag movie = filled;
  // No show is stored yet, so a show link would have nothing to lead to.
  movie.EditShowLink().clear();
  const int idMovie = m_db.SetDetailsForMovie(movie.m_strFileNameAndPath, movie, {});
  CVideoInfoTag movieBack;
  ASSERT_TRUE(m_db.GetMovieInfo("", movieBack, idMovie));
  same(movie, movieBack, static_cast<int>(VideoColumns::Movie.size()), VideoColumns::Movie.data(),
       "movie");
  EXPECT_EQ(movie.m_strSet, movieBack.m_strSet);
  EXPECT_EQ(movie.GetTags(), movieBack.GetTags());

  CVideoInfoTag show = filled;
  show.EditCastEntries().resize(1);
  // Stored before the episode, which needs the show's id.
  const int idShow = m_db.SetDetailsForTvShow({{"/tv/show/", "/tv/"}}, show, {}, {});
  CVideoInfoTag showBack;
  ASSERT_TRUE(m_db.GetTvShowInfo("", showBack, idShow));
  same(show, showBack, static_cast<int>(VideoColumns::TvShow.size()), VideoColumns::TvShow.data(),
       "tvshow");

  CVideoInfoTag episode = filled;
  episode.m_iFileId = -1;
  const int idEpisode = m_db.SetDetailsForEpisode("/tv/show/e.mkv", episode, {}, idShow);
  CVideoInfoTag episodeBack;
  ASSERT_TRUE(m_db.GetEpisodeInfo("", episodeBack, idEpisode));
  same(episode, episodeBack, static_cast<int>(VideoColumns::Episode.size()),
       VideoColumns::Episode.data(), "episode");
  // The first write stored the episode with a count of 0. This one reaches the same row by its id
  // and has to put the tag's count into c08.
  episode.m_playCount = playCount;
  m_db.SetDetailsForEpisode("/tv/show/e.mkv", episode, {}, idShow, idEpisode);
  EXPECT_EQ("2", One("SELECT c08 FROM episode"));

  CVideoInfoTag video = filled;
  // A music video's artists are kept in the actor links, where the other kinds keep their cast.
  // The cast is emptied here, and the artists are compared at the end.
  video.EditCastEntries().clear();
  const int idVideo = m_db.SetDetailsForMusicVideo("/mv/v.mkv", video, {});
  CVideoInfoTag videoBack;
  ASSERT_TRUE(m_db.GetMusicVideoInfo("", videoBack, idVideo));
  same(video, videoBack, static_cast<int>(VideoColumns::MusicVideo.size()),
       VideoColumns::MusicVideo.data(), "musicvideo");
  EXPECT_EQ(video.GetArtist(), videoBack.GetArtist());
}

} // namespace

// A batch of writers is one transaction: none of it is read elsewhere before
// its commit and all of it after. A writer that fails midway is undone alone,
// and what waits for the commit runs once others can read the rows.
TEST_F(VideoWritersTest, ABatchCommitsWholeWithoutTheWriterThatFailed)
{
  // The movie's row is written after its file's: the writer fails midway.
  ASSERT_EQ(Run("CREATE TRIGGER refuseNew BEFORE INSERT ON movie WHEN NEW.c00='Broken' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                "CREATE TRIGGER refuseSet BEFORE UPDATE ON movie WHEN NEW.c00='Broken' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            "");
  const std::map<std::string, std::string> art{{"thumb", ""}};
  ASSERT_TRUE(m_db.BeginWriteBatch());
  // The refused second begin must leave the first batch open, as the writes below go into it.
  EXPECT_FALSE(m_db.BeginWriteBatch()) << "one batch at a time";
  EXPECT_GT(m_db.SetDetailsForMovie("/films/a.mkv", Movie("First"), art), 0);
  // The result is negative but the batch goes on: just the rows of this writer are undone.
  EXPECT_LT(m_db.SetDetailsForMovie("/films/b.mkv", Movie("Broken"), art), 0);
  EXPECT_GT(m_db.SetDetailsForMovie("/films/c.mkv", Movie("Third"), art), 0);
  std::vector<Rows> seen;
  // The action reads from outside the connection. Run before the commit it would record no movies,
  // so what it sees tells when it ran.
  m_db.AfterCommit([&] { seen.push_back(Sql("SELECT c00 FROM movie ORDER BY c00")); });
  EXPECT_TRUE(seen.empty());
  // Two movies are written by now, but an outside reader must not see them before the commit.
  EXPECT_EQ(Sql("SELECT count(*) FROM movie"), (Rows{{"0"}}));

  EXPECT_TRUE(m_db.CommitWriteBatch());
  // A single entry, so the action ran once, and it saw both movies.
  EXPECT_EQ(seen, (std::vector<Rows>{Rows{{"First"}, {"Third"}}}));
  // The file row of b.mkv was written before its movie was refused, and it has to be gone as well.
  EXPECT_EQ(Sql("SELECT strFilename FROM files ORDER BY strFilename"),
            (Rows{{"a.mkv"}, {"c.mkv"}}));
  EXPECT_FALSE(m_db.CommitWriteBatch()) << "no batch is open";
  // If this action were held back, seen would still have its entry from the first batch.
  m_db.AfterCommit([&] { seen.clear(); });
  EXPECT_TRUE(seen.empty()) << "without a batch the action runs at once";
}

// The engine undoes a transaction on its own on a full disk or an I/O
// error: what waited for the lost rows is dropped, and the writers after it
// go on in a batch of their own.
TEST_F(VideoWritersTest, ABatchTheEngineUndidDropsWhatWaitedForItAndGoesOn)
{
  const std::map<std::string, std::string> art{{"thumb", ""}};
  ASSERT_TRUE(m_db.BeginWriteBatch());
  EXPECT_GT(m_db.SetDetailsForMovie("/films/lost.mkv", Movie("Lost"), art), 0);
  bool lostTold = false;
  bool keptTold = false;
  m_db.AfterCommit([&] { lostTold = true; });
  // Ends the transaction without going through the batch's own methods, so the database object has
  // to notice the loss by itself.
  ASSERT_TRUE(m_db.ExecuteQuery("ROLLBACK"));
  // This writer has to start the batch anew. Otherwise the commit below would have no batch to
  // close and would return false.
  EXPECT_GT(m_db.SetDetailsForMovie("/films/kept.mkv", Movie("Kept"), art), 0);
  m_db.AfterCommit([&] { keptTold = true; });
  EXPECT_TRUE(m_db.CommitWriteBatch());
  // The row this action waited for is lost, so it must not run with the later commit either.
  EXPECT_FALSE(lostTold);
  EXPECT_TRUE(keptTold);
  EXPECT_EQ(Sql("SELECT c00 FROM movie"), (Rows{{"Kept"}}));
}

// A process that dies in the middle of a batch, its pages already in the
// file, leaves the library as the last commit left it.
TEST_F(VideoWritersTest, ABatchCutOffByACrashLeavesNoPartOfIt)
{
  const std::map<std::string, std::string> art{{"thumb", ""}};
  ASSERT_TRUE(m_db.BeginWriteBatch());
  // Committed before the fork: this is the state that the crash has to leave behind.
  EXPECT_GT(m_db.SetDetailsForMovie("/films/kept.mkv", Movie("Kept"), art), 0);
  ASSERT_TRUE(m_db.CommitWriteBatch());

  // The child plays the process that dies. The parent writes nothing more and looks at what is
  // left of the file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    // A page cache too small for the batch sends its pages to the file
    // before the commit, as a long batch's may go.
    m_db.ExecuteQuery("PRAGMA cache_size=2");
    // Another exit code tells the parent that no batch was begun, in which case the checks below
    // would prove nothing.
    if (!m_db.BeginWriteBatch())
      _exit(1);
    // Forty movies have to change more pages than the small cache holds, so that some reach the
    // file early.
    for (int i = 0; i < 40; ++i)
      m_db.SetDetailsForMovie("/films/lost" + std::to_string(i) + ".mkv", Movie("Lost"), art);
    // _exit skips destructors and the test framework's own ending, so the batch is neither
    // committed nor rolled back, as in a crash.
    _exit(0);
  }
  int status = 0;
  // The child has to be gone before the file is looked at, as its open batch still holds locks
  // until then.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::error_code error;
  // Has to come before the first Sql call: the next reader of the database finds the journal left
  // behind, plays it back and clears it away.
  EXPECT_GT(std::filesystem::file_size(File() + "-journal", error), 0u)
      << "the batch had reached the file";

  // The first read after the crash, and so the one that restores the old pages. The two queries
  // below then look at the restored rows.
  EXPECT_EQ(Sql("PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Sql("SELECT c00 FROM movie"), (Rows{{"Kept"}}));
  // One file row, that of kept.mkv: the files of the lost movies have to be gone with them.
  EXPECT_EQ(Sql("SELECT count(*) FROM files"), (Rows{{"1"}}));
}
