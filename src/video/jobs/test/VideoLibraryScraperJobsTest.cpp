// The jobs that ask the scrapers: refreshing one item and scanning a source,
// into a library the database manager made, with a stand-in for the scraper
// add-on answering the scraper requests.
#include "items/FileItem.h"
#include "items/ScraperUrl.h"
#include "jobs/JobManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/test/VideoDatabaseFixture.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/jobs/VideoLibraryRefreshingJob.h"
#include "video/jobs/test/StandInScraper.h"
#include "video/scanner/VideoScraperServices.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using videodbtest::Rows;

class ScraperJobsTest : public videodbtest::VideoDatabaseFixture
{
protected:
  void SetUp() override
  {
    VideoDatabaseFixture::SetUp();
    m_database.Update([](VideoDatabaseServices& database) {
      database.isScraperEnabled = [](const std::string& id) { return id == "metadata.test"; };
    });
    // A local copy lets the function stored in the services share ownership of the scraper instead
    // of capturing the fixture.
    auto scraper = m_scraper;
    m_scrapers.Update([scraper](VideoScraperServices& scrapers) {
      scrapers.scraperFor = [scraper](const PathScraper&) { return scraper; };
      scrapers.scraperContent = [](const ADDON::CScraper& s) {
        return static_cast<int>(s.content);
      };
      scrapers.scraperName = [](const ADDON::CScraper&) { return std::string("Test scraper"); };
      scrapers.findMovie = [](ADDON::CScraper& s, XFILE::CCurlFile&, const std::string& title,
                              bool) {
        {
          std::lock_guard<std::mutex> guard(s.lock);
          s.searches.push_back(title);
        }
        // Called after the lock is released, so a test that blocks in here does not hold up a
        // thread reading the searches.
        if (s.onSearch)
          s.onSearch();
        ScraperSearchResult result;
        result.failed = s.fails;
        for (const std::string& match : s.matches)
        {
          CScraperUrl url;
          url.m_title = match;
          url.ParseString("<url>http://127.0.0.1:1/" + match + "</url>");
          result.matches.push_back(url);
        }
        return result;
      };
      scrapers.getVideoDetails = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl& url,
                                    bool, CVideoInfoTag& details) {
        details.m_strTitle = url.m_title;
        return true;
      };
    });
    ASSERT_TRUE(m_db.Open());
    m_films = m_folder.Path("films") + "/";
    std::filesystem::create_directories(m_films);
    PathScraper assignment;
    assignment.addonId = "metadata.test";
    assignment.content = ScraperContentMovies;
    m_db.SetScraperForPath(m_films, std::make_shared<PathScraper>(assignment), ScanSettings());
  }
  void TearDown() override
  {
    // The fixture's own connection closes before the base class tears down, the reverse of SetUp.
    m_db.Close();
    VideoDatabaseFixture::TearDown();
  }

  // Writes a one-byte file into the films folder, so that the item names a file that exists. A
  // second call with the same name overwrites the file and returns a new item.
  std::shared_ptr<CFileItem> File(const std::string& name)
  {
    std::ofstream(m_films + name) << "x";
    return std::make_shared<CFileItem>(m_films + name, false);
  }

  testsupport::CScopedServices<VideoDatabaseServices> m_database;
  testsupport::CScopedServices<VideoScraperServices> m_scrapers;
  std::shared_ptr<ADDON::CScraper> m_scraper = std::make_shared<ADDON::CScraper>();
  CVideoDatabase m_db;
  std::string m_films;
};

TEST_F(ScraperJobsTest, ABackgroundRefreshTakesTheFirstMatchAndReloadsTheTag)
{
  m_scraper->matches = {"Second Coming", "Other Coming"};
  const auto item = File("second.coming.mkv");
  CVideoLibraryRefreshingJob job(item, true, false);
  EXPECT_TRUE(job.DoWork());
  // One search, under the file's name.
  ASSERT_EQ(m_scraper->searches.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // search text may carry more after the name.
  EXPECT_EQ(m_scraper->searches[0].rfind("second.coming", 0), 0u);
  EXPECT_EQ((Rows{{"Second Coming"}}), Sql("SELECT c00 FROM movie"));
  ASSERT_TRUE(item->HasVideoInfoTag());
  EXPECT_EQ(item->GetVideoInfoTag()->m_strTitle, "Second Coming");
  EXPECT_GT(item->GetVideoInfoTag()->m_iDbId, 0);

  // A title given by the caller is searched instead.
  CVideoLibraryRefreshingJob again(item, true, false, false, "Other");
  EXPECT_TRUE(again.DoWork());
  EXPECT_EQ(m_scraper->searches.back(), "Other");
  EXPECT_EQ((Rows{{"Second Coming"}}), Sql("SELECT c00 FROM movie"));
}

TEST_F(ScraperJobsTest, AFailedOrEmptySearchStillCountsAsDone)
{
  struct Case
  {
    const char* what;
    bool fails;
    std::vector<std::string> matches;
  };
  // The first case sets the result's failed flag, the second returns an unfailed result without
  // matches. Both must leave the movie table empty and DoWork true.
  const Case cases[] = {{"scraper error", true, {}}, {"nothing found", false, {}}};
  for (const Case& c : cases)
  {
    m_scraper->fails = c.fails;
    m_scraper->matches = c.matches;
    CVideoLibraryRefreshingJob job(File("lost.mkv"), true, false);
    EXPECT_TRUE(job.DoWork()) << c.what;
    EXPECT_TRUE(Sql("SELECT c00 FROM movie").empty()) << c.what;
  }
}

TEST_F(ScraperJobsTest, AnEpisodeNeverSearches)
{
  m_scraper->content = ScraperContentTvShows;
  m_scraper->matches = {"Show"};
  CVideoLibraryRefreshingJob job(File("show.s01e02.mkv"), true, false);
  // The result is left unchecked: what counts is that findMovie was not called, although a match
  // stood ready.
  job.DoWork();
  EXPECT_TRUE(m_scraper->searches.empty());
}

TEST_F(ScraperJobsTest, WithoutAnItemOrAScraperNothingRuns)
{
  CVideoLibraryRefreshingJob none(nullptr, true, false);
  EXPECT_FALSE(none.DoWork());
  // This path lies outside m_films, the folder that SetUp gave a scraper. DoWork then returns
  // false, unlike a search that finds nothing, which counts as done.
  CVideoLibraryRefreshingJob elsewhere(std::make_shared<CFileItem>("/nowhere/a.mkv", false), true,
                                       false);
  EXPECT_FALSE(elsewhere.DoWork());
  EXPECT_TRUE(m_scraper->searches.empty());
}

} // namespace

namespace
{

// The worker is held inside its first search, so the stop is certain to arrive in mid-scan. The
// order matters: wait for the search, stop the scans, then release the worker. Released before the
// stop, it could go on to the second file and the count at the end would be 2.
TEST_F(ScraperJobsTest, StoppingTheScansStopsTheRunningScanner)
{
  File("first.mkv");
  File("second.mkv");
  // The search hook uses these locals by reference on a worker thread, so the test must not return
  // while the scan can still call it.
  std::mutex mutex;
  std::condition_variable changed;
  bool searching = false;
  bool released = false;
  m_scraper->matches = {"Found"};
  m_scraper->onSearch = [&] {
    std::unique_lock<std::mutex> guard(mutex);
    searching = true;
    changed.notify_all();
    // Waiting gives up the mutex, which lets the test thread see searching and later set released.
    changed.wait(guard, [&] { return released; });
  };

  // The scan lists the video files of the advanced settings' defaults.
  WireSettings();
  CAdvancedSettings::GetInstance().Initialize();
  CVideoLibraryQueue& queue = CVideoLibraryQueue::GetInstance();
  queue.ScanLibrary(m_films, false, false);
  {
    std::unique_lock<std::mutex> guard(mutex);
    // The condition is tested before sleeping, so a search that began earlier is not missed. The
    // time limit turns a scan that never searches into a failure instead of a hang.
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return searching; }));
  }
  EXPECT_TRUE(queue.IsScanningLibrary());
  queue.StopScans();
  // The queue lets go of the scan at once, even though the worker is still blocked in its search.
  EXPECT_FALSE(queue.IsScanningLibrary());
  {
    std::lock_guard<std::mutex> guard(mutex);
    released = true;
    changed.notify_all();
  }
  // The cancelled job runs on unheard until its scanner has stopped.
  EXPECT_FALSE(queue.HasPendingWork());
  ASSERT_TRUE(testsupport::Eventually(
      [] { return CJobManager::GetInstance().IsProcessing("VideoLibraryScanningJob") == 0; }));
  // The second file is never searched.
  {
    std::lock_guard<std::mutex> guard(m_scraper->lock);
    // The one entry is the search that was held; a scan that ignored the stop would have searched
    // both files.
    EXPECT_EQ(m_scraper->searches.size(), 1u);
  }
  // The worker's HTTP client keeps per-thread state until its thread ends.
  CJobManager::GetInstance().CancelJobs();
}

} // namespace

namespace
{

// One show is linked to two folders. Refreshing all removes the show with its episode and looks up
// both folders, so 2 lookups and no episode row; refreshing the details alone makes 1 lookup and
// keeps episode 1.
TEST_F(ScraperJobsTest, RefreshingAllOfAShowRemovesItAndLooksUpEveryLinkedFolder)
{
  m_scraper->content = ScraperContentTvShows;
  m_scraper->matches = {"Show"};
  const std::string first = m_folder.Path("tv/show") + "/";
  const std::string second = m_folder.Path("tv/show again") + "/";
  PathScraper assignment;
  assignment.addonId = "metadata.test";
  assignment.content = ScraperContentTvShows;
  // Both folders need a row in the path table, because the link rows below are selected from it by
  // strPath.
  for (const std::string& folder : {first, second})
  {
    std::filesystem::create_directories(folder);
    m_db.SetScraperForPath(folder, std::make_shared<PathScraper>(assignment), ScanSettings());
  }
  int lookups = 0;
  // Replaces the fixture's getVideoDetails with one that also counts its calls.
  m_scrapers.Update([&lookups](VideoScraperServices& scrapers) {
    scrapers.getVideoDetails = [&lookups](ADDON::CScraper&, XFILE::CCurlFile&,
                                          const CScraperUrl& url, bool, CVideoInfoTag& details) {
      ++lookups;
      details.m_strTitle = url.m_title;
      return true;
    };
  });

  struct Case
  {
    bool refreshAll;
    int lookups;
    Rows episodes;
  };
  const Case cases[] = {{true, 2, {}}, {false, 1, {{"1"}}}};
  for (const Case& c : cases)
  {
    lookups = 0;
    // The rows are built anew for each case, since the first one removes the show that the second
    // needs.
    ASSERT_EQ("",
              Run("DELETE FROM tvshow; DELETE FROM tvshowlinkpath; DELETE FROM episode;"
                  "INSERT INTO tvshow (idShow, c00) VALUES (1, 'Show');"
                  "INSERT INTO tvshowlinkpath SELECT 1, idPath FROM path WHERE strPath IN ('" +
                  first + "', '" + second +
                  "');"
                  "INSERT INTO episode (idEpisode, idFile, c00, idShow) VALUES (1, 1, 'E1', 1);"));
    auto show = std::make_shared<CFileItem>(first, true);
    // The tag must name the inserted row, so its id is the idShow of 1 and its path is the first
    // linked folder.
    CVideoInfoTag& tag = *show->GetVideoInfoTag();
    tag.m_iDbId = 1;
    tag.m_type = "tvshow";
    tag.m_strPath = first;
    CVideoLibraryRefreshingJob job(show, true, c.refreshAll);
    job.DoWork();
    EXPECT_EQ(lookups, c.lookups) << (c.refreshAll ? "refresh all" : "details only");
    EXPECT_EQ(c.episodes, Sql("SELECT idEpisode FROM episode WHERE idEpisode=1"))
        << (c.refreshAll ? "refresh all" : "details only");
  }
}

} // namespace
