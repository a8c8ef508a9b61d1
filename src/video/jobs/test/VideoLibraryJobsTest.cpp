// The video library jobs: their identity, and the watched marks they write
// into a library the database manager made, read back with the sqlite3 tool.
#include "items/FileItem.h"
#include "profiles/Profile.h"
#include "profiles/ProfilesManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/test/VideoDatabaseFixture.h"
#include "video/jobs/VideoJobsWiring.h"
#include "video/jobs/VideoLibraryCleaningJob.h"
#include "video/jobs/VideoLibraryJobsServices.h"
#include "video/jobs/VideoLibraryMarkWatchedJob.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/jobs/VideoLibraryRefreshingJob.h"
#include "video/jobs/VideoLibraryScanningJob.h"
#include "windows/MediaWindowServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using videodbtest::Rows;

std::shared_ptr<CFileItem> Item(const std::string& path, bool folder = false)
{
  return std::make_shared<CFileItem>(path, folder);
}

// An item whose tag carries a play count, which the mark job weighs against the asked state to
// decide whether there is anything to write.
std::shared_ptr<CFileItem> Played(const std::string& path, int playCount)
{
  auto item = Item(path);
  item->GetVideoInfoTag()->m_playCount = playCount;
  return item;
}

// Compares pairs of jobs against the equality expected of them, then checks the type name and the
// cancel answer of one job of each kind. No job is run, so no database is needed.
TEST(VideoLibraryJobTest, TypeNamesAndEquality)
{
  WireVideo();
  const auto item = Item("/films/a.mkv");
  const auto sameItem = Item("/films/a.mkv");
  // A library item stands for the file its tag names.
  auto libraryItem = Item("videodb://movies/titles/7");
  libraryItem->GetVideoInfoTag()->m_strFileNameAndPath = "/films/a.mkv";

  struct Case
  {
    const char* what;
    std::unique_ptr<CVideoLibraryJob> a;
    std::unique_ptr<CVideoLibraryJob> b;
    bool equal;
  };
  std::vector<Case> cases;
  // Takes ownership of both raw pointers. The cases are pushed one by one because Case holds
  // unique_ptrs, which cannot be copied out of a vector's initializer list.
  const auto add = [&cases](const char* what, CVideoLibraryJob* a, CVideoLibraryJob* b,
                            bool equal) {
    cases.push_back(
        {what, std::unique_ptr<CVideoLibraryJob>(a), std::unique_ptr<CVideoLibraryJob>(b), equal});
  };
  add("scans differing in show-progress", new CVideoLibraryScanningJob("/films/", false, true),
      new CVideoLibraryScanningJob("/films/", false, false), true);
  add("scans differing in scan-all", new CVideoLibraryScanningJob("/films/", false),
      new CVideoLibraryScanningJob("/films/", true), false);
  add("scans of directories differing in case", new CVideoLibraryScanningJob("/Films/"),
      new CVideoLibraryScanningJob("/films/"), false);
  // The same ids in another order still make the same cleaning.
  add("cleanings of the same paths", new CVideoLibraryCleaningJob({1, 2}),
      new CVideoLibraryCleaningJob({2, 1}), true);
  add("cleanings of other paths", new CVideoLibraryCleaningJob({1}),
      new CVideoLibraryCleaningJob({1, 2}), false);
  // Unlike the progress flag of a scan, the dialog flag of a cleaning does count.
  add("cleanings differing in show-dialog", new CVideoLibraryCleaningJob({1}, true),
      new CVideoLibraryCleaningJob({1}, false), false);
  add("marks of the same item", new CVideoLibraryMarkWatchedJob(item, true),
      new CVideoLibraryMarkWatchedJob(sameItem, true), true);
  add("marks of a file and its library item", new CVideoLibraryMarkWatchedJob(libraryItem, true),
      new CVideoLibraryMarkWatchedJob(item, true), true);
  add("marks differing in the mark", new CVideoLibraryMarkWatchedJob(item, true),
      new CVideoLibraryMarkWatchedJob(item, false), false);
  // Every argument but the path differs here, so the path alone decides: a second refresh of a
  // file is the same job even with another title or other flags.
  add("refreshes of the same path", new CVideoLibraryRefreshingJob(item, true, false),
      new CVideoLibraryRefreshingJob(sameItem, false, true, true, "other"), true);
  add("refreshes of other paths", new CVideoLibraryRefreshingJob(item, true, false),
      new CVideoLibraryRefreshingJob(Item("/films/b.mkv"), true, false), false);
  add("a scan and a cleaning", new CVideoLibraryScanningJob(""), new CVideoLibraryCleaningJob(),
      false);
  add("a cleaning and a refresh", new CVideoLibraryCleaningJob(),
      new CVideoLibraryRefreshingJob(item, true, false), false);
  add("a mark and a refresh of one item", new CVideoLibraryMarkWatchedJob(item, true),
      new CVideoLibraryRefreshingJob(item, true, false), false);
  for (const Case& c : cases)
  {
    // Compared both ways round because operator== is a virtual member of the left job: a kind that
    // wrongly accepted another would show up in one direction only.
    EXPECT_EQ(*c.a == c.b.get(), c.equal) << c.what;
    EXPECT_EQ(*c.b == c.a.get(), c.equal) << c.what;
  }

  struct Named
  {
    std::unique_ptr<CVideoLibraryJob> job;
    const char* type;
    bool cancellable;
  };
  // The names are compared exactly, and the mark job's name starts with a C where the other three
  // do not.
  Named named[] = {
      {std::make_unique<CVideoLibraryScanningJob>(""), "VideoLibraryScanningJob", true},
      {std::make_unique<CVideoLibraryCleaningJob>(), "VideoLibraryCleaningJob", false},
      {std::make_unique<CVideoLibraryMarkWatchedJob>(item, true), "CVideoLibraryMarkWatchedJob",
       false},
      {std::make_unique<CVideoLibraryRefreshingJob>(item, true, false), "VideoLibraryRefreshingJob",
       false},
  };
  for (const Named& n : named)
  {
    EXPECT_STREQ(n.job->GetType(), n.type);
    EXPECT_EQ(n.job->IsCancellable(), n.cancellable) << n.type;
    // Only a scan answers a cancel, also when it is not running.
    EXPECT_EQ(n.job->RequestCancel(), n.cancellable) << n.type;
  }
}

// Runs mark jobs against a library on disk. m_db is the test's own connection, used to prepare
// rows, while the results are read back through Sql. A failed Open in SetUp keeps the test body
// from running, but TearDown still runs.
class MarkWatchedTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    WireVideoJobs();
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    // Closed before the base fixture takes down what it set up.
    m_db.Close();
    // A profile a test added would decide the next test's rights.
    CProfilesManager::GetInstance().Clear();
    VideoDatabaseFixture::TearDown();
  }

  // A short clip made by ffmpeg.
  std::string Clip(const std::string& relative)
  {
    const std::string path = m_folder.Path("media/" + relative);
    // ffmpeg does not create missing folders, so one such as "show/season 1" has to be there
    // first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Five frames a second for 0.2 seconds gives a single frame. EXPECT is used because a fatal
    // assertion cannot stand in a function that returns a value.
    EXPECT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "testsrc=size=32x32:rate=5:duration=0.2", "-y", path}),
              0);
    return path;
  }

  // As the media windows ask for it, through the queue.
  void Mark(const CFileItem& item, bool watched)
  {
    GetServices<MediaWindowServices>()->markAsWatched(item, watched);
    // The queue works on its own, so the rows may be read only once it has drained. A timeout here
    // leaves Mark but not the calling test, which goes on to its own checks.
    ASSERT_TRUE(testsupport::Eventually(
        [] { return !CVideoLibraryQueue::GetInstance().HasPendingWork(); }));
  }

  // One row for each entry in files, sorted by full path. The folder's own entry reads as the bare
  // folder path and so sorts before the files below it. A null play count reads as 0, so "0" does
  // not tell an unwatched file from one never marked.
  Rows PlayCounts()
  {
    return Sql("SELECT strPath || strFilename, IFNULL(playCount, 0) FROM files JOIN path "
               "USING (idPath) ORDER BY 1");
  }

  CVideoDatabase m_db;
};

TEST_F(MarkWatchedTest, AFolderIsMarkedWithEveryFileBelowIt)
{
  const std::string one = Clip("show/one.mkv");
  // One level deeper than the first file, with a space in the folder and an apostrophe in the
  // name, which would break an SQL statement that pasted the name in unescaped.
  const std::string two = Clip("show/season 1/two's.mkv");
  const std::string folder = m_folder.Path("media/show/");
  // A resume point and a chapter mark of the first file.
  CBookmark resume;
  // Half way through the 0.2 second clip.
  resume.timeInSeconds = 0.1;
  resume.totalTimeInSeconds = 0.2;
  m_db.AddBookMarkToFile(one, resume, CBookmark::RESUME);
  CBookmark chapter = resume;
  m_db.AddBookMarkToFile(one, chapter, CBookmark::STANDARD);
  // Both rows must exist before the mark; otherwise the single row expected afterwards would not
  // show that one was removed and the other kept.
  ASSERT_EQ((Rows{{"0"}, {"1"}}), Sql("SELECT type FROM bookmark ORDER BY type"));

  Mark(CFileItem(folder, true), true);
  EXPECT_EQ((Rows{{folder, "1"}, {one, "1"}, {two, "1"}}), PlayCounts());
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT type FROM bookmark"));

  Mark(CFileItem(folder, true), false);
  EXPECT_EQ((Rows{{folder, "0"}, {one, "0"}, {two, "0"}}), PlayCounts());
  // Unwatched leaves the bookmarks as they are.
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT type FROM bookmark"));
}

TEST_F(MarkWatchedTest, ItemsAlreadyInTheStateAreLeftAlone)
{
  const std::string clip = Clip("a.mkv");
  struct Case
  {
    int playCount;
    bool watched;
    bool written;
  };
  // A count of 1 already is watched, and 0 and -1 both are unwatched, so the first three cases
  // write nothing. Marking 0 as watched or 2 as unwatched changes the state and writes.
  const Case cases[] = {
      {1, true, false}, {0, false, false}, {-1, false, false}, {0, true, true}, {2, false, true}};
  for (const Case& c : cases)
  {
    // With the table emptied, a write shows as exactly one row and a skipped one as none.
    ASSERT_TRUE(Run("DELETE FROM files").empty());
    CVideoLibraryMarkWatchedJob job(Played(clip, c.playCount), c.watched);
    // Having nothing to write is a success, unlike the refused write of a profile without the
    // right, where DoWork gives false.
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(PlayCounts().size(), c.written ? 1u : 0u)
        << c.playCount << (c.watched ? " watched" : " unwatched");
  }
}

TEST_F(MarkWatchedTest, AProfileWithoutTheWriteRightChangesNothing)
{
  CProfile reader("special://masterprofile/", "Reader", 0);
  reader.setWriteDatabases(false);
  CProfilesManager::GetInstance().AddProfile(reader);
  // Makes sure the added profile is the current one, since the rights checked are those of the
  // current profile.
  ASSERT_FALSE(CProfilesManager::GetInstance().GetCurrentProfile().canWriteDatabases());

  CVideoLibraryMarkWatchedJob job(Item(Clip("a.mkv")), true);
  EXPECT_FALSE(job.DoWork());
  EXPECT_TRUE(PlayCounts().empty());
}

TEST_F(MarkWatchedTest, AUpnpItemTheServerMarksStaysOutOfTheLibrary)
{
  std::vector<std::string> asked;
  bool serverMarks = true;
  // Declared after asked and serverMarks, so it is destroyed before the variables its hook refers
  // to.
  testsupport::CScopedServices<VideoLibraryJobsServices> upnp;
  upnp.Update([&](VideoLibraryJobsServices& services) {
    services.setUpnpWatchedState = [&](const CFileItem& item, bool watched) {
      asked.push_back(item.GetPath() + (watched ? " watched" : " unwatched"));
      return serverMarks;
    };
  });
  const std::string path = "upnp://server-uuid/item/7";
  struct Case
  {
    bool serverMarks;
    size_t rows;
  };
  // The order matters, as the rows are not cleared in between: the first case must leave none, and
  // the second adds the one that is counted. Run the other way round, that row would still be
  // there when none is expected.
  for (const Case& c : {Case{true, 0}, Case{false, 1}})
  {
    serverMarks = c.serverMarks;
    asked.clear();
    CVideoLibraryMarkWatchedJob job(Item(path), true);
    EXPECT_TRUE(job.DoWork());
    // The server is asked exactly once in both cases; only when it declines does the mark go into
    // the library.
    EXPECT_EQ((std::vector<std::string>{path + " watched"}), asked);
    EXPECT_EQ(Sql("SELECT idFile FROM files WHERE playCount > 0").size(), c.rows)
        << (c.serverMarks ? "marked by the server" : "the server failed");
  }
}

TEST(VideoLibraryJobDatabaseTest, AJobWhoseDatabaseDoesNotOpenFails)
{
  // No database manager and no folder: nothing opens.
  CVideoLibraryMarkWatchedJob job(Item("/films/a.mkv"), true);
  EXPECT_FALSE(job.DoWork());
}

} // namespace
