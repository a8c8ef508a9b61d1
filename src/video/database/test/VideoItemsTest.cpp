// Library items and their ids: movies, episodes, shows, music videos and
// the named values items point to.
#include "VideoDatabaseFixture.h"
#include "testsupport/LogCapture.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using videodbtest::Rows;

class VideoItemsTest : public videodbtest::VideoDatabaseFixture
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

  CVideoDatabase m_db;
};

TEST_F(VideoItemsTest, ItemsAreFoundByTheirFileOrFolder)
{
  const int first = m_db.AddMovie("/films/a/one.mkv");
  const int second = m_db.AddMovie("/films/a/two.mkv");
  ASSERT_GE(first, 1);
  EXPECT_EQ(first, m_db.AddMovie("/films/a/one.mkv"));
  EXPECT_NE(first, second);
  EXPECT_EQ(second, m_db.GetMovieId("/films/a/two.mkv"));
  EXPECT_EQ(first, m_db.GetMovieId("/films/a/"));
  EXPECT_EQ(-1, m_db.GetMovieId("/films/a/three.mkv"));
  EXPECT_EQ(-1, m_db.GetMovieId("/films/b/"));
  EXPECT_TRUE(m_db.HasMovieInfo("/films/a/one.mkv"));
  EXPECT_FALSE(m_db.HasMovieInfo("/films/a/three.mkv"));
  // A new movie dates its file at once.
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM files WHERE dateAdded IS NULL"));

  const int video = m_db.AddMusicVideo("/clips/song.mkv");
  EXPECT_EQ(video, m_db.AddMusicVideo("/clips/song.mkv"));
  EXPECT_EQ(video, m_db.GetMusicVideoId("/clips/song.mkv"));
  EXPECT_TRUE(m_db.HasMusicVideoInfo("/clips/song.mkv"));

  // A show, its folder and a stored season folder below it.
  const int show = m_db.AddTvShow();
  ASSERT_GE(show, 1);
  ASSERT_TRUE(m_db.AddTvShowPath(show, "/tv/Show/", "/tv/"));
  m_db.AddPath("/tv/Show/Season 1/");
  EXPECT_EQ(show, m_db.GetTvShowId("/tv/Show/"));
  EXPECT_EQ(show, m_db.GetTvShowId("/tv/Show/Season 1/"));
  EXPECT_EQ(-1, m_db.GetTvShowId("/tv/Show/Season 2/"));
  EXPECT_TRUE(m_db.HasTvShowInfo("/tv/Show"));
  EXPECT_EQ((Rows{{"/tv/Show/", "NULL", "1"}}),
            Sql("SELECT strPath, idParentPath, dateAdded IS NOT NULL FROM path WHERE "
                "strPath='/tv/Show/'"));
  // The parent given is stored, and the date once taken stays.
  m_db.AddPath("/tv/");
  const int other = m_db.AddTvShow();
  ASSERT_TRUE(m_db.AddTvShowPath(other, "/tv/Other/", "/tv/"));
  EXPECT_EQ((Rows{{std::to_string(m_db.GetPathId("/tv/")), "1"}}),
            Sql("SELECT idParentPath, dateAdded IS NOT NULL FROM path WHERE "
                "strPath='/tv/Other/'"));

  // Two episodes in one file.
  const int e1 = m_db.AddEpisode(show, "/tv/Show/Season 1/double.mkv");
  const int e2 = m_db.AddEpisode(show, "/tv/Show/Season 1/double.mkv");
  ASSERT_NE(e1, e2);
  ASSERT_EQ("", Run("UPDATE episode SET c12='1', c13='1' WHERE idEpisode=" + std::to_string(e1) +
                    "; UPDATE episode SET c12='1', c13='2' WHERE idEpisode=" + std::to_string(e2)));
  struct Hint
  {
    int episode;
    int season;
    int expected;
  };
  const Hint hints[] = {{-1, -1, e1}, {2, -1, e2}, {2, 1, e2}, {2, 3, -1}, {5, -1, -1}};
  for (const Hint& hint : hints)
    EXPECT_EQ(hint.expected,
              m_db.GetEpisodeId("/tv/Show/Season 1/double.mkv", hint.episode, hint.season))
        << hint.episode << " " << hint.season;
  EXPECT_TRUE(m_db.HasEpisodeInfo("/tv/Show/Season 1/double.mkv"));

  // The show's folders: linked ones, and those of its episode files.
  std::vector<std::string> linked;
  ASSERT_TRUE(m_db.GetPathsLinkedToTvShow(show, linked));
  EXPECT_EQ((std::vector<std::string>{"/tv/Show/"}), linked);
  std::set<int> folders;
  ASSERT_TRUE(m_db.GetPathsForTvShow(show, folders));
  EXPECT_EQ((std::set<int>{m_db.GetPathId("/tv/Show/"), m_db.GetPathId("/tv/Show/Season 1/")}),
            folders);
  EXPECT_EQ(-1, m_db.GetEpisodeId("/tv/Show/Season 1/none.mkv"));
}

TEST_F(VideoItemsTest, NamedValuesAreFoundByName)
{
  const int drama = m_db.AddToTable("genre", "genre_id", "name", "Drama");
  EXPECT_EQ(drama, m_db.AddToTable("genre", "genre_id", "name", "dRAMA"));
  // "_" and "%" in a name are letters, not wildcards.
  const int ab = m_db.AddToTable("genre", "genre_id", "name", "a_b");
  EXPECT_NE(ab, m_db.AddToTable("genre", "genre_id", "name", "axb"));
  EXPECT_NE(m_db.AddTag("100%"), m_db.AddTag("100 films"));

  // Names are kept to 255 bytes, cut between characters.
  const std::string ascii(300, 'n');
  const int longName = m_db.AddToTable("studio", "studio_id", "name", ascii);
  EXPECT_EQ(longName, m_db.AddToTable("studio", "studio_id", "name", ascii.substr(0, 255)));
  const std::string accented = std::string(254, 'e') + "\xC3\xA9" + "tail";
  m_db.AddToTable("studio", "studio_id", "name", accented);
  EXPECT_EQ((Rows{{"255"}, {"254"}}), Sql("SELECT length(CAST(name AS BLOB)) FROM studio ORDER "
                                          "BY studio_id"));

  // Sets keep their first overview.
  const int set = m_db.AddSet("Saga", "First");
  EXPECT_EQ(set, m_db.AddSet("saga", "Second"));
  EXPECT_EQ((Rows{{"Saga", "First"}}), Sql("SELECT strSet, strOverview FROM sets"));

  // Actors: trimmed, art URLs replaced only by a non-empty text, the thumb
  // stored as art.
  const int actor = m_db.AddActor("  Jane O'Neil ", "<thumb>a</thumb>", "/thumbs/jane.jpg");
  EXPECT_EQ(actor, m_db.AddActor("Jane O'Neil", ""));
  EXPECT_EQ((Rows{{"Jane O'Neil", "<thumb>a</thumb>"}}), Sql("SELECT name, art_urls FROM actor"));
  EXPECT_EQ(actor, m_db.AddActor("jane o'neil", "<thumb>b</thumb>", "/thumbs/jane2.jpg"));
  EXPECT_EQ((Rows{{"<thumb>b</thumb>"}}), Sql("SELECT art_urls FROM actor"));
  EXPECT_EQ((Rows{{std::to_string(actor), "actor", "thumb", "/thumbs/jane2.jpg"}}),
            Sql("SELECT media_id, media_type, type, url FROM art"));

  // Empty names ask nothing.
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOGDEBUG);
  EXPECT_EQ(-1, m_db.AddSet(""));
  EXPECT_EQ(-1, m_db.AddTag(""));
  EXPECT_EQ(std::string::npos, log.Text().find("sets"));
}

// A person's name matches as a LIKE of the whole name does: ASCII case
// folded, "%", "_" and "!" literal, other characters as they are, and of
// several spellings the first in byte order wins. A name stored in Latin-1
// matches by the characters SQLite decodes it to.
TEST_F(VideoItemsTest, ActorsAreFoundByTheirNameInAnyAsciiCase)
{
  ASSERT_EQ("",
            Run("INSERT INTO actor VALUES (1, 'Jane Doe', ''), (2, 'JANE DOE', ''), (3, "
                "'a_b', ''), (4, 'axb', ''), (5, '100%', ''), (6, '100 films', ''), (7, "
                "'Wow!', ''), (8, 'Zo\xC3\xAB Kravitz', ''), (9, 'ZO\xC3\x8B KRAVITZ', ''), (10, "
                "CAST(x'50656EE96C6F7065' AS TEXT), ''), (11, CAST(x'4FB44E65696C' AS TEXT), "
                "'')"));
  constexpr int New = 0;
  const struct
  {
    const char* name;
    int id;
  } cases[] = {
      {"jane doe", 2},
      {"Jane Doe", 2},
      {"a_b", 3},
      {"A_B", 3},
      {"axb", 4},
      {"a%b", New},
      {"100%", 5},
      {"100_", New},
      {"wow!", 7},
      {"Wow", New},
      {"zo\xC3\xAB kravitz", 8},
      {"ZO\xC3\xAB KRAVITZ", 8},
      {"ZO\xC3\x8B KRAVITZ", 9},
      {"zo\xC3\x8B kravitz", 9},
      {"Zo\xC3\xAB Kravit", New},
      {"Pen\xE8lope", 10},
      {"pen\xEF\xBF\xBDlope", 10},
      {"o\xC2\xB4neil", 11},
  };
  for (const auto& c : cases)
  {
    const int id = m_db.AddActor(c.name, "");
    if (c.id == New)
      EXPECT_GT(id, 11) << c.name;
    else
      EXPECT_EQ(c.id, id) << c.name;
  }
}

TEST_F(VideoItemsTest, FailuresGiveTheirValueAndOneLine)
{
  CVideoDatabase closed;
  EXPECT_EQ(-1, closed.AddMovie("/a/b.mkv"));
  EXPECT_EQ(-1, closed.GetEpisodeId("/a/b.mkv"));
  EXPECT_EQ(-1, closed.AddTvShow());
  EXPECT_FALSE(closed.HasMovieInfo("/a/b.mkv"));
  EXPECT_EQ(-1, closed.AddToTable("genre", "genre_id", "name", "x"));
  EXPECT_EQ(-1, closed.AddActor("x", ""));

  m_db.AddFile("/a/b.mkv");
  ASSERT_EQ("", Run("DROP TABLE movie; DROP TABLE genre; DROP TABLE actor; DROP TABLE sets; "
                    "DROP TABLE episode"));
  testsupport::CLogCapture log;
  EXPECT_EQ(-1, m_db.GetMovieId("/a/b.mkv"));
  EXPECT_EQ(-1, m_db.AddMovie("/a/c.mkv"));
  EXPECT_EQ(-1, m_db.GetEpisodeId("/a/b.mkv"));
  EXPECT_EQ(-1, m_db.AddToTable("genre", "genre_id", "name", "Drama"));
  EXPECT_EQ(-1, m_db.AddSet("Saga"));
  EXPECT_EQ(-1, m_db.AddActor("Jane", ""));
  for (const char* line :
       {"CVideoDatabase::GetMovieId (/a/b.mkv) failed",
        "CVideoDatabase::AddMovie (/a/c.mkv) failed",
        "CVideoDatabase::GetEpisodeId (/a/b.mkv) failed",
        "CVideoDatabase::AddToTable (Drama) failed", "CVideoDatabase::AddSet (Saga) failed",
        "CVideoDatabase::AddActor (Jane) failed"})
    EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
  // The file row of the failed movie stays.
  EXPECT_EQ((Rows{{"2"}}), Sql("SELECT count(*) FROM files"));
}

} // namespace
