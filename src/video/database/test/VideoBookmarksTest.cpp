// Bookmarks of video files, episode bookmarks, stream details and item
// paths by id.
#include "VideoDatabaseFixture.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/StreamDetails.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using videodbtest::Rows;

// Marks share a total of 600 seconds and differ by time and, where a test needs it, by state and
// player. The type stays at its default, since the calls under test take it as an argument or
// imply it.
CBookmark Mark(double time, const std::string& state = std::string(),
               const std::string& player = std::string())
{
  CBookmark bookmark;
  bookmark.timeInSeconds = time;
  bookmark.totalTimeInSeconds = 600;
  bookmark.playerState = state;
  bookmark.player = player;
  return bookmark;
}

// Flattens a list into one string, so that a single comparison checks times, part numbers, count
// and order: marks at 20 and 10 s in parts 2 and 1 give "20.0/2;10.0/1;".
std::string Times(const std::vector<CBookmark>& bookmarks)
{
  std::string text;
  for (const CBookmark& b : bookmarks)
  {
    char entry[64];
    snprintf(entry, sizeof(entry), "%.1f/%d;", b.timeInSeconds, b.part);
    text += entry;
  }
  return text;
}

// Keeps one database open for the length of a test. Many checks read the rows with plain SQL
// beside m_db, so a wrong row cannot hide behind a reader that makes the same mistake.
class VideoBookmarksTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    // Closed before the base class takes its part down, the reverse of the order in SetUp.
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }
  // Changes the database file with the sqlite3 command line tool, outside m_db's own connection,
  // to set columns directly or drop tables. A failed statement is reported with its SQL and
  // output, but the test runs on.
  void Exec(const std::string& sql)
  {
    std::string output;
    EXPECT_EQ(0, testsupport::RunToolForOutput({"sqlite3", "-batch", File(), sql}, output, true))
        << sql << "\n"
        << output;
  }

  CVideoDatabase m_db;
};

TEST_F(VideoBookmarksTest, ResumeAndStandardBookmarksReplaceTheirEquals)
{
  const std::string path = "/films/a/one.mkv";
  m_db.AddBookMarkToFile(path, Mark(10), CBookmark::RESUME);
  // A file has one resume bookmark, so the second takes the place of the first whatever the
  // distance in time.
  m_db.AddBookMarkToFile(path, Mark(20), CBookmark::RESUME);
  EXPECT_EQ((Rows{{"20.0"}}), Sql("SELECT timeInSeconds FROM bookmark WHERE type=1"));
  CBookmark resume;
  ASSERT_TRUE(m_db.GetResumeBookMark(path, resume));
  EXPECT_EQ(20.0, resume.timeInSeconds);

  // 100.4 takes the place of 100.0, being 0.4 s away with the same state. 101.0 is 0.6 s from
  // 100.4 and stays beside it. 100.2 is nearer still but has another state, so it stays too. The
  // list comes back by time, not in the order of storing.
  m_db.AddBookMarkToFile(path, Mark(100.0, "s1"));
  m_db.AddBookMarkToFile(path, Mark(100.4, "s1"));
  m_db.AddBookMarkToFile(path, Mark(100.6 + 0.4, "s1"));
  m_db.AddBookMarkToFile(path, Mark(100.2, "s2"));
  std::vector<CBookmark> marks;
  m_db.GetBookMarksForFile(path, marks);
  EXPECT_EQ("100.2/0;100.4/0;101.0/0;", Times(marks));

  // Only the bookmark whose state and player are exactly those goes.
  m_db.AddBookMarkToFile(path, Mark(300, "a%", "p_"));
  // Read as LIKE patterns, a% and p_ would match ab and pq as well, and both marks lie 0.1 s from
  // the 300.1 asked for. Clearing must take one and leave four: the three from before and this
  // one.
  m_db.AddBookMarkToFile(path, Mark(300.2, "ab", "pq"));
  m_db.ClearBookMarkOfFile(path, Mark(300.1, "a%", "p_"));
  m_db.GetBookMarksForFile(path, marks);
  ASSERT_EQ(4u, marks.size());
  EXPECT_EQ("ab", marks.back().playerState);
  m_db.ClearBookMarkOfFile(path, Mark(300.1, "ab", "pq"));
  m_db.GetBookMarksForFile(path, marks);
  EXPECT_EQ("100.2/0;100.4/0;101.0/0;", Times(marks));

  // An unknown file leaves the list as it was; an appending read adds.
  m_db.GetBookMarksForFile("/films/a/none.mkv", marks);
  EXPECT_EQ(3u, marks.size());
  // The three standard marks are still in the list, and the one resume mark makes four.
  m_db.GetBookMarksForFile(path, marks, CBookmark::RESUME, true);
  EXPECT_EQ(4u, marks.size());
  // The read after this one does not append, so the resume mark added to the list above goes as
  // well and nothing is left.
  m_db.ClearBookMarksOfFile(m_db.GetFileId(path), CBookmark::STANDARD);
  m_db.GetBookMarksForFile(path, marks);
  EXPECT_TRUE(marks.empty());
}

TEST_F(VideoBookmarksTest, StacksOfDiscImagesListTheLastMemberFirst)
{
  m_db.AddBookMarkToFile("/discs/d1.iso", Mark(10));
  m_db.AddBookMarkToFile("/discs/d2.iso", Mark(20));
  // The list starts with a mark of its own, so the result also shows that a plain read drops what
  // was there.
  std::vector<CBookmark> marks{Mark(1)};
  m_db.GetBookMarksForFile("stack:///discs/d1.iso , /discs/d2.iso", marks);
  // Parts count from 1 in the order of the stack: d2.iso is part 2 and its mark comes first.
  EXPECT_EQ("20.0/2;10.0/1;", Times(marks));
  // Other stacks are one file of their own.
  const std::string stack = "stack:///films/a-cd1.mkv , /films/a-cd2.mkv";
  // The mark is stored under the whole stack path, so it belongs to no single member and its part
  // stays 0.
  m_db.AddBookMarkToFile(stack, Mark(5));
  m_db.GetBookMarksForFile(stack, marks);
  EXPECT_EQ("5.0/0;", Times(marks));
}

// An episode keeps the id of its bookmark, a row of type 2, in c17, with -1 for none. Two episodes
// share one file here, so the file alone cannot say which of them a bookmark belongs to.
TEST_F(VideoBookmarksTest, EpisodeBookmarksLinkThroughTheEpisodeRow)
{
  const int idShow = m_db.AddTvShow();
  const std::string path = "/tv/Show/double.mkv";
  const int first = m_db.AddEpisode(idShow, path);
  const int second = m_db.AddEpisode(idShow, path);
  // c12 and c13 hold the season and episode numbers, which makes the two rows episodes 1 and 2 of
  // season 1.
  Exec("UPDATE episode SET c12='1', c13='1', c17='-1' WHERE idEpisode=" + std::to_string(first));
  Exec("UPDATE episode SET c12='1', c13='2', c17='-1' WHERE idEpisode=" + std::to_string(second));
  CVideoInfoTag tag;
  tag.m_iDbId = second;
  tag.m_strFileNameAndPath = path;
  tag.SetSeason(1);
  tag.SetEpisode(2);
  m_db.AddBookMarkForEpisode(tag, Mark(1500));
  // Storing again replaces the mark at 1500. One row is left, and c17 of the second episode must
  // name that row, while the first episode stays at -1.
  m_db.AddBookMarkForEpisode(tag, Mark(1600));
  EXPECT_EQ((Rows{{"1600.0"}}), Sql("SELECT timeInSeconds FROM bookmark WHERE type=2"));
  EXPECT_EQ((Rows{{"-1"}, {Sql("SELECT idBookmark FROM bookmark")[0][0]}}),
            Sql("SELECT c17 FROM episode ORDER BY idEpisode"));

  CBookmark found;
  ASSERT_TRUE(m_db.GetBookMarkForEpisode(tag, found));
  EXPECT_EQ(1600.0, found.timeInSeconds);
  EXPECT_EQ(CBookmark::EPISODE, found.type);
  std::vector<CBookmark> marks;
  // Reading by this type fills in the numbers of the episode that links to the mark: season 1,
  // episode 2, and not the other episode of the same file.
  m_db.GetBookMarksForFile(path, marks, CBookmark::EPISODE);
  ASSERT_EQ(1u, marks.size());
  EXPECT_EQ(1, marks[0].season);
  EXPECT_EQ(2, marks[0].episode);

  // Clearing through the file must undo the link as well, or c17 would name a row that is gone.
  m_db.ClearBookMarkOfFile(path, Mark(1600), CBookmark::EPISODE);
  EXPECT_EQ((Rows{{"-1"}, {"-1"}}), Sql("SELECT c17 FROM episode ORDER BY idEpisode"));
  m_db.AddBookMarkForEpisode(tag, Mark(1700));
  // Deleting through the tag keeps the same rule: no bookmark row is left and c17 is back at -1.
  m_db.DeleteBookMarkForEpisode(tag);
  EXPECT_EQ((Rows{{"0", "-1"}}),
            Sql("SELECT (SELECT count(*) FROM bookmark), (SELECT c17 FROM episode WHERE "
                "idEpisode=" +
                std::to_string(second) + ")"));
  EXPECT_FALSE(m_db.GetBookMarkForEpisode(tag, found));

  // A file the library does not hold yet gets its row and the bookmark, and
  // no episode points to it.
  CVideoInfoTag loose = tag;
  // The copy still carries the id of the second episode, but its path belongs to no episode, so
  // that episode's c17 must stay -1.
  loose.m_strFileNameAndPath = "/tv/Show/new.mkv";
  m_db.AddBookMarkForEpisode(loose, Mark(10));
  EXPECT_GE(m_db.GetFileId("/tv/Show/new.mkv"), 0);
  EXPECT_EQ((Rows{{"1", "0"}}), Sql("SELECT (SELECT count(*) FROM bookmark), (SELECT count(*) "
                                    "FROM episode WHERE c17 <> '-1')"));
}

// The stored length becomes the one the tag tells with the streams: the
// file's unless it is at most 60 % of a length set before.
TEST_F(VideoBookmarksTest, StreamDetailsSetTheLengthTheTagTells)
{
  const int idMovie = m_db.AddMovie("/films/a/one.mkv");
  // c11 holds the length in seconds as text, and 5400 is measured for each film. An empty or 0
  // length gives way. 60 % of 6000 is 3600, so 5400 replaces it; 60 % of 9000 is exactly 5400,
  // which is not above the limit, so 9000 stays.
  const char* stored[] = {"", "0", "6000", "9000"};
  for (int i = 0; i < 4; ++i)
  {
    const std::string path = "/films/a/" + std::to_string(i) + ".mkv";
    // The first film is already there as one.mkv, so the loop adds only the other three.
    const int id = i == 0 ? idMovie : m_db.AddMovie(path);
    Exec(std::string("UPDATE movie SET c11='") + stored[i] +
         "' WHERE idMovie=" + std::to_string(id));
  }
  CStreamDetails details;
  // The pointer reaches the stream inside details, so a later change through it changes what the
  // next call stores.
  auto* video = static_cast<CStreamDetailVideo*>(details.NewStream(CStreamDetail::VIDEO));
  video->m_iDuration = 5400;
  video->m_strCodec = "h264";
  details.DetermineBest();
  m_db.SetStreamDetailsForFile(details, "/films/a/one.mkv");
  for (int i = 1; i < 4; ++i)
    m_db.SetStreamDetailsForFile(details, "/films/a/" + std::to_string(i) + ".mkv");
  EXPECT_EQ((Rows{{"5400"}, {"5400"}, {"5400"}, {"9000"}}),
            Sql("SELECT c11 FROM movie ORDER BY idMovie"));
  // Stored again: the rows are replaced, not added.
  m_db.SetStreamDetailsForFile(details, "/films/a/one.mkv");
  EXPECT_EQ((Rows{{"1"}}), Sql("SELECT count(*) FROM streamdetails WHERE idFile=(SELECT "
                               "idFile FROM movie WHERE idMovie=" +
                               std::to_string(idMovie) + ")"));
  // A duration of 0 is no measurement: storing such streams must leave the empty length empty and
  // not write a 0. DetermineBest runs again because the stream has changed.
  video->m_iDuration = 0;
  details.DetermineBest();
  Exec("UPDATE movie SET c11=''");
  m_db.SetStreamDetailsForFile(details, "/films/a/one.mkv");
  EXPECT_EQ((Rows{{""}, {""}, {""}, {""}}), Sql("SELECT c11 FROM movie ORDER BY idMovie"));
}

// A film has one length however it is read (its information, a listing, a
// listing whose streams are read afterwards): the stored one, an NFO's
// runtime, unless the file's own is more than 60 % of it.
TEST_F(VideoBookmarksTest, AFilmHasOneLengthHoweverItIsRead)
{
  // 60 % of 97 minutes (5820 s) is 3492, so a measured 60 s is ignored. For 6000 the limit is
  // 3600: 3601 is taken, 3600 itself is not. With 0 stored, the measured 90 counts.
  const struct
  {
    int stored;
    int measured;
    int length;
  } cases[] = {{97 * 60, 60, 97 * 60}, {6000, 3601, 3601}, {6000, 3600, 6000}, {0, 90, 90}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.stored) + " stored, " + std::to_string(c.measured) + " measured");
    // Leaves one film per case, which the size check on the listing relies on. The two cases with
    // 6000 also share a path, so the later one must replace the stream details of the earlier.
    Exec("DELETE FROM movie");
    const std::string film = "/films/length/" + std::to_string(c.stored) + ".mkv";
    const int idMovie = m_db.AddMovie(film);
    Exec("UPDATE movie SET c11='" + std::to_string(c.stored) +
         "' WHERE idMovie=" + std::to_string(idMovie));
    CStreamDetails details;
    auto* video = static_cast<CStreamDetailVideo*>(details.NewStream(CStreamDetail::VIDEO));
    video->m_iDuration = c.measured;
    details.DetermineBest();
    // Runs after c11 is set, since the choice between the two lengths depends on the one already
    // stored.
    m_db.SetStreamDetailsForFile(details, film);

    CVideoInfoTag information;
    ASSERT_TRUE(m_db.GetMovieInfo(film, information));
    EXPECT_EQ(c.length, information.m_duration);
    // The getter is checked beside the field because it could weigh the streams again and give
    // another answer.
    EXPECT_EQ(c.length, information.GetDuration());
    CFileItemList listed;
    ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), listed,
                                      SortRequest()));
    ASSERT_EQ(1, listed.Size());
    CVideoInfoTag& row = *listed.Get(0)->GetVideoInfoTag();
    EXPECT_EQ(c.length, row.GetDuration());
    // The art loader reads a listed film's streams into its tag.
    m_db.GetStreamDetails(row);
    // The measured duration is now in the tag with the streams and must not displace a length that
    // was kept: with 6000 stored and 3600 measured, field and getter both stay at 6000.
    EXPECT_EQ(c.length, row.m_duration);
    EXPECT_EQ(c.length, row.GetDuration());
  }
}

TEST_F(VideoBookmarksTest, AWritersFailureAfterItsStreamDetailsLeavesNoHalfItem)
{
  CStreamDetails details;
  details.NewStream(CStreamDetail::AUDIO);
  m_db.BeginTransaction();
  const int idMovie = m_db.AddMovie("/films/a/one.mkv");
  ASSERT_GE(idMovie, 0);
  // Runs inside the writer's open transaction. If it committed on its own, the film and file rows
  // would outlive the rollback below.
  m_db.SetStreamDetailsForFile(details, "/films/a/one.mkv");
  // Still inside the writer's transaction: the writer fails now.
  m_db.RollbackTransaction();
  EXPECT_EQ((Rows{{"0", "0", "0"}}),
            Sql("SELECT (SELECT count(*) FROM movie), (SELECT count(*) FROM files), (SELECT "
                "count(*) FROM streamdetails)"));
  // And a writer that succeeds keeps everything.
  m_db.BeginTransaction();
  m_db.AddMovie("/films/a/one.mkv");
  m_db.SetStreamDetailsForFile(details, "/films/a/one.mkv");
  // The same steps with a commit show that the zeros above come from the rollback and not from
  // writes that never took place.
  EXPECT_TRUE(m_db.CommitTransaction());
  EXPECT_EQ((Rows{{"1", "1"}}),
            Sql("SELECT (SELECT count(*) FROM movie), (SELECT count(*) FROM streamdetails)"));
}

TEST_F(VideoBookmarksTest, FilePathsById)
{
  const int idMovie = m_db.AddMovie("/films/a/one.mkv");
  const int idShow = m_db.AddTvShow();
  // A show is asked for by its folder, not by a file, so it needs this path before the lookup can
  // give one.
  ASSERT_TRUE(m_db.AddTvShowPath(idShow, "/tv/Show/", "/tv/"));
  const int idEpisode = m_db.AddEpisode(idShow, "/tv/Show/e1.mkv");
  // A stack must come back as the whole stack path, not as its first member.
  const int idClip = m_db.AddMusicVideo("stack:///clips/a.mkv , /clips/b.mkv");
  struct Case
  {
    int id;
    int content;
    std::string path;
  };
  for (const Case& c : std::vector<Case>{{idMovie, 1, "/films/a/one.mkv"},
                                         {idShow, 2, "/tv/Show/"},
                                         {idClip, 3, "stack:///clips/a.mkv , /clips/b.mkv"},
                                         {idEpisode, 4, "/tv/Show/e1.mkv"}})
  {
    // Set anew for each case, so a lookup that writes nothing cannot pass with the path of the
    // case before.
    std::string path = "unchanged";
    m_db.GetFilePathById(c.id, path, c.content);
    EXPECT_EQ(c.path, path) << c.content;
  }
  testsupport::CLogCapture log;
  std::string path = "unchanged";
  // The id is a real one, but content 5 is none of the four kinds above (movie, show, music video,
  // episode), so the call fails and leaves the path alone.
  m_db.GetFilePathById(idMovie, path, 5);
  EXPECT_EQ("unchanged", path);
  EXPECT_TRUE(log.Has("CVideoDatabase::GetFilePathById failed"));
}

TEST_F(VideoBookmarksTest, FailuresAreLoggedAndGiveTheirValues)
{
  const std::string path = "/films/a/one.mkv";
  const int idMovie = m_db.AddMovie(path);
  m_db.Close();
  // Only tables the calls depend on are dropped. The movie and files tables stay, so GetFileId
  // still answers below and the failures come from the queries under test. m_db is closed
  // meanwhile and opened again on the damaged file.
  Exec("DROP TABLE bookmark; DROP TABLE streamdetails; DROP TABLE actor_link; DROP TABLE "
       "tag_link");
  ASSERT_TRUE(m_db.Open());
  testsupport::CLogCapture log;
  std::vector<CBookmark> marks{Mark(1)};
  m_db.GetBookMarksForFile(path, marks);
  m_db.AddBookMarkToFile(path, Mark(1));
  m_db.ClearBookMarkOfFile(path, Mark(1));
  m_db.ClearBookMarksOfFile(m_db.GetFileId(path));
  CVideoInfoTag tag;
  tag.m_iDbId = idMovie;
  CBookmark found;
  EXPECT_FALSE(m_db.GetBookMarkForEpisode(tag, found));
  m_db.DeleteBookMarkForEpisode(tag);
  CStreamDetails details;
  // Gives the store something to write into the missing table.
  details.NewStream(CStreamDetail::AUDIO);
  m_db.SetStreamDetailsForFile(details, path);
  // GetStreamDetails goes by the file id and names it in its message; the resume point below is
  // logged by path. The tag gets each of them just before it is needed.
  tag.m_iFileId = m_db.GetFileId(path);
  EXPECT_FALSE(m_db.GetStreamDetails(tag));
  tag.m_strFileNameAndPath = path;
  EXPECT_FALSE(m_db.GetResumePoint(tag));
  EXPECT_FALSE(m_db.GetFileInfo(path, tag));
  EXPECT_FALSE(m_db.GetMovieInfo(path, tag));
  // The results of the next three calls are not checked; their log lines alone show the failure.
  std::vector<CVideoInfoTag> episodes;
  m_db.GetEpisodesByFile(path, episodes);
  std::vector<CastEntry> cast;
  m_db.GetCast(idMovie, "movie", cast);
  std::vector<std::string> tags;
  m_db.GetTags(idMovie, "movie", tags);
  const std::string id = std::to_string(idMovie);
  // Looked up while the database is open, since some of the messages name the file by id instead
  // of by path.
  const std::string file = std::to_string(m_db.GetFileId(path));
  // A braced list in a range for needs one type throughout, hence the std::string around the entry
  // that would be a bare literal.
  for (const std::string& line : {"CVideoDatabase::GetBookMarksForFile (" + path + ") failed",
                                  "CVideoDatabase::AddBookMarkToFile (" + path + ") failed",
                                  "CVideoDatabase::ClearBookMarkOfFile (" + path + ") failed",
                                  "CVideoDatabase::ClearBookMarksOfFile (" + file + ") failed",
                                  std::string("CVideoDatabase::GetBookMarkForEpisode failed"),
                                  "CVideoDatabase::DeleteBookMarkForEpisode (" + id + ") failed",
                                  "CVideoDatabase::SetStreamDetailsForFileId (" + file + ") failed",
                                  "CVideoDatabase::GetStreamDetails(" + file + ") failed",
                                  "CVideoDatabase::GetResumePoint (" + path + ") failed",
                                  "CVideoDatabase::GetFileInfo (" + path + ") failed",
                                  "CVideoDatabase::GetMovieInfo (" + path + ") failed",
                                  "CVideoDatabase::GetEpisodesByFile (" + path + ") failed",
                                  "CVideoDatabase::GetCast(" + id + ",movie) failed",
                                  "CVideoDatabase::GetTags(" + id + ",movie) failed"})
    EXPECT_TRUE(log.Has(line)) << line;
  // Cleared before the failing query.
  EXPECT_TRUE(marks.empty());

  // Closed: the failure values at once, and nothing logged.
  m_db.Close();
  // A copy of the log after the failures above: one more line from the calls on the closed
  // database would make the last comparison differ.
  const std::string before = log.Text();
  EXPECT_FALSE(m_db.GetMovieInfo(path, tag, idMovie));
  EXPECT_FALSE(m_db.GetFileInfo(path, tag));
  EXPECT_FALSE(m_db.GetResumeBookMark(path, found));
  EXPECT_EQ(before, log.Text());
}

} // namespace

namespace
{

// One line per stream of ffprobe's JSON: kind, codec, width, height,
// aspect, whole seconds, channels, language.
constexpr const char* ProbeLines = R"(
import json, sys
for s in json.load(open(sys.argv[1]))["streams"]:
    tags = s.get("tags", {})
    dur = s.get("duration") or tags.get("DURATION", "0").split(":")
    if isinstance(dur, list):
        dur = int(dur[0]) * 3600 + int(dur[1]) * 60 + float(dur[2])
    num, den = (s.get("display_aspect_ratio") or "0:1").split(":")
    print(s["codec_type"], s["codec_name"], s.get("width", 0), s.get("height", 0),
          "%.3f" % (float(num) / float(den)), int(float(dur)), s.get("channels", 0),
          tags.get("language", ""))
)";

} // namespace

// Follows a real file all the way: ffmpeg makes a clip, ffprobe describes it, and the database
// must give the same streams back. It needs both tools, the libx264 encoder and Python at
// /usr/bin/python3.
TEST_F(VideoBookmarksTest, StreamDetailsReadBackAsTheFileHasThem)
{
  const std::string video = m_folder.Path("clip.mkv");
  const std::string subtitles = m_folder.Path("clip.srt");
  testsupport::WriteFile(subtitles, "1\n00:00:00,000 --> 00:00:01,000\nSalut\n");
  std::string output;
  // The silent audio source has no end of its own, so -t 3 is what stops the encoding. Audio and
  // subtitles get different languages, so that a mix-up between them shows.
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ffmpeg",
                                              "-v",
                                              "error",
                                              "-y",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=1280x720:rate=25:duration=3",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "anullsrc=channel_layout=5.1:sample_rate=48000",
                                              "-i",
                                              subtitles,
                                              "-map",
                                              "0:v",
                                              "-map",
                                              "1:a",
                                              "-map",
                                              "2:s",
                                              "-t",
                                              "3",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "ultrafast",
                                              "-c:a",
                                              "aac",
                                              "-c:s",
                                              "srt",
                                              "-metadata:s:a:0",
                                              "language=eng",
                                              "-metadata:s:s:0",
                                              "language=fre",
                                              video},
                                             output, true))
      << output;
  std::string json;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"ffprobe", "-v", "error", "-show_streams", "-of", "json", video}, json));
  const std::string script = m_folder.Path("probe.py");
  testsupport::WriteFile(script, ProbeLines);
  const std::string jsonFile = m_folder.Path("probe.json");
  // The script opens its argument as a file, so the JSON has to be written out first.
  testsupport::WriteFile(jsonFile, json);
  std::string lines;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"/usr/bin/python3", script, jsonFile}, lines, true))
      << lines;

  // The probe's streams as the player would report them.
  CStreamDetails probed;
  std::istringstream in(lines);
  std::string kind, codec, language;
  int width = 0, height = 0, seconds = 0, channels = 0;
  float aspect = 0;
  // The script prints these seven fields for each stream, with 0 where it has none, so the reads
  // stay in step with the lines. The clip's video line starts "video h264 1280 720 1.778 3 0".
  while (in >> kind >> codec >> width >> height >> aspect >> seconds >> channels)
  {
    // The language can be empty, and >> would then take the first word of the next line. The rest
    // of the line is read instead and its leading blank removed; if it is all blanks,
    // find_first_not_of gives npos and everything is erased.
    std::getline(in, language);
    language.erase(0, language.find_first_not_of(' '));
    if (kind == "video")
    {
      auto* v = static_cast<CStreamDetailVideo*>(probed.NewStream(CStreamDetail::VIDEO));
      v->m_strCodec = codec;
      v->m_iWidth = width;
      v->m_iHeight = height;
      v->m_fAspect = aspect;
      v->m_iDuration = seconds;
    }
    else if (kind == "audio")
    {
      auto* a = static_cast<CStreamDetailAudio*>(probed.NewStream(CStreamDetail::AUDIO));
      a->m_strCodec = codec;
      a->m_iChannels = channels;
      a->m_strLanguage = language;
    }
    else if (kind == "subtitle")
    {
      static_cast<CStreamDetailSubtitle*>(probed.NewStream(CStreamDetail::SUBTITLE))
          ->m_strLanguage = language;
    }
  }
  probed.DetermineBest();
  // Checked before the database is used, so a clip or probe that came out differently stops the
  // test here and shows the script's lines.
  ASSERT_EQ(1, probed.GetVideoStreamCount()) << lines;
  ASSERT_EQ(1, probed.GetAudioStreamCount()) << lines;
  ASSERT_EQ(1, probed.GetSubtitleStreamCount()) << lines;

  const int idMovie = m_db.AddMovie(video);
  // An empty length lets the measured 3 seconds count, which the last check expects.
  Exec("UPDATE movie SET c11='' WHERE idMovie=" + std::to_string(idMovie));
  m_db.SetStreamDetailsForFile(probed, video);
  CVideoInfoTag tag;
  ASSERT_TRUE(m_db.GetMovieInfo(video, tag));
  // Compares the whole set with what was stored. The checks after it use the values the clip was
  // made with, so a misread probe, which would be equal on both sides here, is still noticed.
  EXPECT_TRUE(tag.GetStreamDetails() == probed);
  EXPECT_EQ("h264", tag.GetStreamDetails().GetVideoCodec());
  EXPECT_EQ(1280, tag.GetStreamDetails().GetVideoWidth());
  EXPECT_EQ(720, tag.GetStreamDetails().GetVideoHeight());
  // The 5.1 layout is five channels and one for low frequencies, six in all.
  EXPECT_EQ(6, tag.GetStreamDetails().GetAudioChannels());
  EXPECT_EQ("eng", tag.GetStreamDetails().GetAudioLanguage());
  EXPECT_EQ("fre", tag.GetStreamDetails().GetSubtitleLanguage());
  EXPECT_EQ(3, tag.m_duration);
}
