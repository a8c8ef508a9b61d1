// Cleaning over a library whose rows point at real files in a temporary
// folder, some of them deleted, read back with the sqlite3 tool.
#include "VideoDatabaseFixture.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "jobs/services/FileUtils.h"
#include "jobs/services/FileUtilsServices.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/ScopedServices.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using videodbtest::Rows;

// The object's scope decides what is collected: it joins the announcement manager on construction
// and leaves on destruction. The manager is given a pointer to it, so leaving in the destructor
// keeps it from being called after the test ends.
class CCleanListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  CCleanListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CCleanListener() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // The tests compare the whole list of lines for equality, so announcements of another kind or
    // from another sender are dropped here.
    if (flag != ANNOUNCEMENT::VideoLibrary || sender != "vrin")
      return;
    std::string line = message;
    // A removal carries its details in the variant: type "movie", id 2 and a true transaction flag
    // become "OnRemove movie 2 t". Without the flag the " t" is left off. Other messages are kept
    // as their bare name.
    if (message == "OnRemove")
      line += " " + data["type"].asString() + " " + std::to_string(data["id"].asInteger()) +
              (data["transaction"].asBoolean() ? " t" : "");
    heard.push_back(line);
  }
  std::vector<std::string> heard;
};

// Confirming means keeping the items. With the default of false, a test that sets nothing gives
// the answer that lets them be removed.
class ScriptedYesNo : public IYesNoDialog
{
public:
  void SetHeading(const std::string&) override {}
  void SetLine(int line, const std::string& text) override
  {
    if (line == 0)
      asked.push_back(text);
  }
  void Open() override {}
  bool IsConfirmed() const override { return keep; }

  std::vector<std::string> asked;
  bool keep = false;
};

// Titles and percentages are kept in the order they arrive, so a test can check each step of the
// progress as well as the last one.
class RecordingBar : public IProgressBarHandle
{
public:
  void SetTitle(const std::string& title) override { titles.push_back(title); }
  void SetText(const std::string&) override {}
  void SetPercentage(float percentage) override { percentages.push_back(percentage); }
  void MarkFinished() override {}

  std::vector<std::string> titles;
  std::vector<float> percentages;
};

// Cancelled once the file checks have begun.
class CancellingDialog : public IProgressDialog
{
public:
  void SetHeading(const std::string&) override {}
  void SetText(const std::string&) override {}
  void Open(const std::string&) override { opened = true; }
  void ShowProgressBar(bool) override {}
  void SetPercentage(int value) override { percentage = value; }
  int GetPercentage() const override { return percentage; }
  void Progress() override {}
  // The answer is true from the first call on, so the run stops at whichever point first asks it.
  bool IsCanceled() const override { return true; }
  // Running means opened and not yet closed, as a caller that checks before closing would expect.
  bool IsDialogRunning() const override { return opened && !closed; }
  void Close(bool, int, bool, bool) override { closed = true; }

  int percentage = 0;
  bool opened = false;
  bool closed = false;
};

class VideoCleanTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    // The trailing slash matters: folder and file names are appended straight to this string, here
    // and in the path rows of FillLibrary.
    m_root = m_folder.Path("media") + "/";
    std::filesystem::create_directories(m_root + "films");
    // This folder gets a real file but no entry in the sources below, which is what makes movie 3
    // present on disk yet outside every source.
    std::filesystem::create_directories(m_root + "outside");
    for (const char* name : {"films/here.mkv", "outside/out.mkv"})
      std::ofstream(m_root + name) << "x";
    // "disk" is a source whose drive is not there.
    const std::string sources = m_folder.Path("sources.xml");
    std::ofstream(sources) << "<sources><video>"
                           << "<source><name>Films</name><path>" << m_root
                           << "films/</path></source>"
                           << "<source><name>Disk</name><path>" << m_root << "disk/</path></source>"
                           << "</video></sources>";
    // The sources live in a singleton that outlasts the test, so TearDown has to clear them or the
    // next test would start with these paths.
    ASSERT_TRUE(CMediaSourceSettings::Get().Load(sources));
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    m_db.Close();
    CMediaSourceSettings::Get().Clear();
    VideoDatabaseFixture::TearDown();
  }

  // Movies 1 (present), 2 (deleted), 3 (outside every source), 4 (missing,
  // its parent-path column names no row), 5 and 7 (on the missing disk), 6
  // (its file has no path row); show 1 with episode 1 in a folder gone.
  void FillLibrary()
  {
    const std::string r = m_root;
    // Movie column c23 holds the id of the parent path as text: '99' for movie 4 matches no row.
    // File 6 points at path 77, which does not exist either. Genre 2 hangs on movie 2 alone and
    // the actor on nothing, so both should be left without a user after a clean. Only path 5
    // starts with a hash.
    ASSERT_EQ("", Run("BEGIN;"
                      "INSERT INTO path (idPath, strPath, strContent, strScraper) VALUES "
                      "(1, '" +
                      r +
                      "films/', 'movies', 'scraper.films'),"
                      "(3, '" +
                      r +
                      "disk/', 'movies', 'scraper.films');"
                      "INSERT INTO path (idPath, strPath) VALUES (2, '" +
                      r +
                      "outside/');"
                      "INSERT INTO path (idPath, strPath, strHash) VALUES "
                      "(5, '" +
                      r +
                      "tv/show1/', 'abc');"
                      "INSERT INTO files (idFile, idPath, strFilename) VALUES "
                      "(1, 1, 'here.mkv'), (2, 1, 'gone.mkv'), (3, 2, 'out.mkv'), "
                      "(4, 1, 'lost.mkv'), (5, 3, 'm.mkv'), (6, 77, 'x.mkv'), (7, 3, 'n.mkv'), "
                      "(8, 5, 'e1.mkv');"
                      "INSERT INTO movie (idMovie, idFile, c00, c23) VALUES "
                      "(1, 1, 'Here', '1'), (2, 2, 'Gone', '1'), (3, 3, 'Out', '2'), "
                      "(4, 4, 'Lost', '99'), (5, 5, 'Disk', '3'), (6, 6, 'Pathless', '1'), "
                      "(7, 7, 'Disk too', '3');"
                      "INSERT INTO tvshow (idShow, c00) VALUES (1, 'Show');"
                      "INSERT INTO tvshowlinkpath VALUES (1, 5);"
                      "INSERT INTO episode (idEpisode, idFile, c00, idShow) VALUES (1, 8, 'E1', 1);"
                      "INSERT INTO genre VALUES (1, 'Kept'), (2, 'Orphaned');"
                      "INSERT INTO genre_link VALUES (1, 1, 'movie'), (2, 2, 'movie');"
                      "INSERT INTO actor VALUES (1, 'Nobody', '');"
                      "COMMIT;"));
  }
  // Joins the first column of each row with commas, so rows 1 and 3 give "1,3" and no rows give an
  // empty string. The order is the query's, hence the ORDER BY wherever more than one row is
  // expected.
  std::string Ids(const std::string& sql)
  {
    std::string ids;
    for (const auto& row : Sql(sql))
      ids += (ids.empty() ? "" : ",") + row.at(0);
    return ids;
  }

  std::string m_root;
  CVideoDatabase m_db;
};

TEST_F(VideoCleanTest, SilentRunRemovesWhatIsGoneAndKeepsUnreachableSources)
{
  FillLibrary();
  // Paths 1 to 3 are filled in without a hash; they need one here so that losing it can be told
  // from not having had it.
  ASSERT_EQ("", Run("UPDATE path SET strHash = 'h' || idPath WHERE idPath IN (1, 2, 3)"));
  CCleanListener listener;
  m_db.CleanDatabase(nullptr, {}, false);

  // 2 is gone, 4 has no parent folder row; 3 (outside the sources) and 5, 7
  // (unreachable disk) stay in a silent run; 6 is not selected by its items.
  EXPECT_EQ("1,3,5,6,7", Ids("SELECT idMovie FROM movie ORDER BY idMovie"));
  // File 6 stays with its movie, while file 8 goes with the episode. Path 5 then has no file or
  // show left and goes too.
  EXPECT_EQ("1,3,5,7", Ids("SELECT idFile FROM files ORDER BY idFile"));
  EXPECT_EQ("1,2,3", Ids("SELECT idPath FROM path ORDER BY idPath"));
  // The folder that lost items forgets its hash, so that the same files put
  // back are scanned again; the others keep theirs.
  EXPECT_EQ("1:,2:h2,3:h3", Ids("SELECT idPath || ':' || strHash FROM path ORDER BY idPath"));
  // Episode 1 was the show's only one, so the show is removed after it.
  EXPECT_EQ("", Ids("SELECT idShow FROM tvshow"));
  EXPECT_EQ("", Ids("SELECT idEpisode FROM episode"));
  EXPECT_EQ("Kept", Ids("SELECT name FROM genre"));
  EXPECT_EQ("", Ids("SELECT name FROM actor"));
  // The order is part of the check: movies, then the episode, then its show, each marked as sent
  // within a transaction, and the finish last. Files, paths, genres and actors are removed without
  // a line of their own.
  EXPECT_EQ(
      (std::vector<std::string>{"OnCleanStarted", "OnRemove movie 2 t", "OnRemove movie 4 t",
                                "OnRemove episode 1 t", "OnRemove tvshow 1 t", "OnCleanFinished"}),
      listener.heard);
}

// The user is asked once per unreachable source and media type; keeping
// spares every item under it.
TEST_F(VideoCleanTest, AskedSourcesKeepOrLoseTheirItems)
{
  struct Case
  {
    bool keep;
    const char* movies;
  };
  // Movies 3, 5 and 7 hang on the answer. Movie 1 is on disk and movie 6 has no path row, so those
  // two stay either way; 2 and 4 go either way.
  for (const Case& c : {Case{true, "1,3,5,6,7"}, Case{false, "1,6"}})
  {
    SCOPED_TRACE(c.keep);
    // Both rounds use the same database and FillLibrary inserts fixed ids, so the rows of the
    // first round must be gone before the second.
    ASSERT_EQ("", Run("DELETE FROM movie; DELETE FROM files; DELETE FROM path; DELETE FROM "
                      "tvshow; DELETE FROM tvshowlinkpath; DELETE FROM episode; DELETE FROM "
                      "genre; DELETE FROM genre_link; DELETE FROM actor;"));
    FillLibrary();
    ScriptedYesNo dialog;
    dialog.keep = c.keep;
    FileUtilsServices files;
    // The service hands out a pointer to the local dialog. The dialog is declared before the
    // scoped services and therefore destroyed after them.
    files.getYesNoDialog = [&dialog]() -> IYesNoDialog* { return &dialog; };
    testsupport::CScopedServices<FileUtilsServices> scoped(files);

    m_db.CleanDatabase(nullptr, {}, true);
    // Movies 5 and 7 lie on the same disk source, so one answer covers both: three movies in
    // doubt, but two questions.
    EXPECT_EQ(c.movies, Ids("SELECT idMovie FROM movie ORDER BY idMovie"));
    // Once for the folder outside the sources, once for the disk.
    EXPECT_EQ(2u, dialog.asked.size());
    // Removed sources take their folders along.
    EXPECT_EQ(c.keep ? "1,2,3" : "1", Ids("SELECT idPath FROM path ORDER BY idPath"));
  }
}

TEST_F(VideoCleanTest, WithoutTheQuestionUnreachableSourcesAreKept)
{
  FillLibrary();
  // The last argument asks for an interactive run, but this test installs no yes/no dialog. The
  // same movies stay as in the silent run.
  m_db.CleanDatabase(nullptr, {}, true);
  EXPECT_EQ("1,3,5,6,7", Ids("SELECT idMovie FROM movie ORDER BY idMovie"));
}

TEST_F(VideoCleanTest, EmptyFilesTableOnlyAnnouncesTheStart)
{
  CCleanListener listener;
  m_db.CleanDatabase(nullptr, {}, false);
  // With no files there is nothing to check and the run ends early, without the finishing
  // announcement.
  EXPECT_EQ((std::vector<std::string>{"OnCleanStarted"}), listener.heard);
  // The connection is not left inside a transaction.
  FillLibrary();
  EXPECT_EQ("1", m_db.GetSingleValue("SELECT count(*) FROM tvshow"));
}

TEST_F(VideoCleanTest, FailureRollsEverythingBack)
{
  FillLibrary();
  // Movie and file ids are taken before the run, so the later comparison shows that the deletes
  // were undone and not merely skipped for some rows.
  const Rows before = Sql("SELECT idMovie, idFile FROM movie ORDER BY idMovie");
  // The last statements fail once the deletes have run.
  ASSERT_EQ("", Run("DROP TABLE studio_link;"));
  CCleanListener listener;
  m_db.CleanDatabase(nullptr, {}, false);
  EXPECT_EQ(before, Sql("SELECT idMovie, idFile FROM movie ORDER BY idMovie"));
  EXPECT_EQ("1,2,3,4,5,6,7,8", Ids("SELECT idFile FROM files ORDER BY idFile"));
  EXPECT_EQ("1", Ids("SELECT count(*) FROM tvshow"));
  // The finish is announced after a failure too, but no removal is: the rolled back movies are
  // still in the library.
  EXPECT_EQ((std::vector<std::string>{"OnCleanStarted", "OnCleanFinished"}), listener.heard);
}

TEST_F(VideoCleanTest, ProgressBarGetsAFractionPerFile)
{
  FillLibrary();
  RecordingBar bar;
  // Passing a bar turns the interactive flag into a run with progress but no questions, so movies
  // 3, 5 and 7 are kept.
  m_db.CleanDatabase(&bar, {}, true);
  // Seven files with a path row; the bar never asks anything.
  ASSERT_EQ(7u, bar.percentages.size());
  // The fraction counts the files already handled, from 0: 0, then 100/7 or about 14.3, up to
  // 600/7 or about 85.7. The value 100 is not sent.
  for (size_t row = 0; row < bar.percentages.size(); ++row)
    EXPECT_FLOAT_EQ(static_cast<float>(row) * 100.0f / 7.0f, bar.percentages[row]);
  EXPECT_EQ(2u, bar.titles.size());
  EXPECT_EQ("1,3,5,6,7", Ids("SELECT idMovie FROM movie ORDER BY idMovie"));
}

TEST_F(VideoCleanTest, CancelledDialogChangesNothing)
{
  FillLibrary();
  CancellingDialog dialog;
  ProgressJobServices progress;
  progress.getProgressDialog = [&dialog]() -> IProgressDialog* { return &dialog; };
  testsupport::CScopedServices<ProgressJobServices> scoped(progress);
  CCleanListener listener;
  m_db.CleanDatabase(nullptr, {}, true);
  // Opened and closed are checked separately, because a cancelled run must still take its dialog
  // off the screen.
  EXPECT_TRUE(dialog.opened);
  EXPECT_TRUE(dialog.closed);
  EXPECT_EQ("1,2,3,4,5,6,7,8", Ids("SELECT idFile FROM files ORDER BY idFile"));
  // A cancelled run ends with the same two announcements as a failed one.
  EXPECT_EQ((std::vector<std::string>{"OnCleanStarted", "OnCleanFinished"}), listener.heard);
  // The connection is free for the next writer.
  EXPECT_EQ("", Run("DELETE FROM actor;"));
  EXPECT_EQ("", Ids("SELECT name FROM actor"));
}

// A stack stays while any of its parts is on disk, an archive member
// stands or falls with its archive.
TEST_F(VideoCleanTest, StacksStayWhileAPartIsLeftAndArchivesAreCheckedByTheirArchive)
{
  const std::string films = m_root + "films/";
  // Only these two exist on disk. The other names used below, gone1.mkv, gone2.mkv and lost.zip,
  // are deliberately not created.
  for (const char* name : {"s1.mkv", "pack.zip"})
    std::ofstream(films + name) << "x";
  std::string encoded;
  for (const char c : films)
    encoded += c == '/' ? std::string("%2f") : std::string(1, c);
  // Each part is a full path, and the parts are separated by a comma with a space on both sides.
  const auto stack = [&films](const char* first, const char* second) {
    return "stack://" + films + first + " , " + films + second;
  };
  // File 1 has its first part on disk and file 2 its second, so looking at one position only would
  // lose one of them. File 3 names a member of pack.zip, which holds just an "x": the archive's
  // existence decides, not its contents. File 4's archive and both parts of file 5 are gone.
  ASSERT_EQ("",
            Run("INSERT INTO path (idPath, strPath, strContent, strScraper) VALUES (1, '" + films +
                "', 'movies', 'scraper.films');"
                "INSERT INTO files (idFile, idPath, strFilename) VALUES "
                "(1, 1, '" +
                stack("s1.mkv", "gone2.mkv") +
                "'), "
                "(2, 1, '" +
                stack("gone1.mkv", "s1.mkv") +
                "'), "
                "(3, 1, 'zip://" +
                encoded +
                "pack.zip/inner.mkv'), "
                "(4, 1, 'zip://" +
                encoded +
                "lost.zip/inner.mkv'), "
                "(5, 1, '" +
                stack("gone1.mkv", "gone2.mkv") +
                "');"
                "INSERT INTO movie (idMovie, idFile, c00, c23) VALUES "
                "(1, 1, 'A', '1'), (2, 2, 'B', '1'), (3, 3, 'C', '1'), (4, 4, 'D', '1'), "
                "(5, 5, 'E', '1');"));
  m_db.CleanDatabase(nullptr, {}, false);
  EXPECT_EQ("1,2,3", Ids("SELECT idMovie FROM movie ORDER BY idMovie"));
  EXPECT_EQ("1,2,3", Ids("SELECT idFile FROM files ORDER BY idFile"));
}

} // namespace
