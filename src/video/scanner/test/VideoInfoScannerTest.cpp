// Scanning a source tree of the test's own into a video library in a folder
// of the test's own: NFO files, scraper look-ups through the scraper slots,
// folder hashes against a reference written in Python, announcements and the
// log lines, read back with the sqlite3 tool.

#include "video/scanner/VideoInfoScanner.h"
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/scrapers/NfoServices.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/scanner/VideoScannerServices.h"
#include "video/scanner/VideoScraperServices.h"
#include "video/scanner/test/TestScraper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Keeps the video library messages as short strings in the order they arrive. "+t" marks one whose
// data says it belongs to a transaction, so "OnUpdate+t" is an update made during a scan and
// "OnUpdate" one made outside it.
class CAnnouncementLog : public ANNOUNCEMENT::IAnnouncer
{
public:
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // Messages of other kinds or other senders would upset the exact lists that the tests compare.
    if (flag != ANNOUNCEMENT::VideoLibrary || sender != "vrin")
      return;
    std::scoped_lock lock(m_lock);
    m_messages.push_back(
        message + (data.isMember("transaction") && data["transaction"].asBoolean() ? "+t" : ""));
  }
  std::vector<std::string> Take()
  {
    std::scoped_lock lock(m_lock);
    // Hands out the list and leaves an empty one under a single lock, so a later Take() returns
    // just what came since.
    return std::exchange(m_messages, {});
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_messages;
};

// Creates the folders above the file and replaces what the file held. The stream is a temporary
// and closes at the end of its statement, so the text is written before a scan starts.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Sets access and modification time in whole seconds. For a folder this has to come after the last
// file is written into it, because adding an entry sets the folder's modification time again.
void SetTime(const std::filesystem::path& path, time_t time)
{
  struct utimbuf times
  {
    time, time
  };
  utime(path.c_str(), &times);
}

// Runs real scans over m_tree into a database in m_folder, with the scraper, library and cleaning
// slots answered by lambdas. A test writes files, calls AddSource to assign the scraper, calls
// Scan, and then checks four things: the database through the sqlite3 tool, the searches noted in
// m_scraper, the announcements and the log.
class VideoInfoScannerTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed assertion in the base SetUp returns from that function alone, so it has to be asked
    // for here.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_folder.IsValid());
    ASSERT_TRUE(m_tree.IsValid());
    testsupport::WireVfs();
    WireSettings();
    WireVideo();
    WireVideoDatabase();
    CAdvancedSettings::GetInstance().Initialize();
    CDatabaseManager::GetInstance().Initialize(false);
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);

    // The add-on system is not there: the test's scraper stands in for it.
    m_scraper->content = ScraperContentMovies;
    m_library.Update([](VideoDatabaseServices& table) {
      // Just the one add-on id that AddSource assigns counts as enabled; scraperFor below knows
      // the same id and gives null for others.
      table.isScraperEnabled = [](const std::string& id) { return id == "metadata.test"; };
    });
    m_scrapers.Update([this](VideoScraperServices& table) {
      table.scraperFor = [this](const PathScraper& assignment) {
        return assignment.addonId == "metadata.test" ? m_scraper : nullptr;
      };
      table.scraperContent = [](const ADDON::CScraper& scraper) { return scraper.content; };
      table.scraperName = [](const ADDON::CScraper& scraper) { return scraper.name; };
      // Notes each title and then answers by the two flags, failure before no match. The clean
      // flag is ignored, so when the downloader tries a title twice, the same text is noted twice.
      table.findMovie = [this](ADDON::CScraper& scraper, XFILE::CCurlFile&,
                               const std::string& title, bool) {
        {
          std::scoped_lock lock(scraper.lock);
          scraper.searches.push_back(title);
        }
        ScraperSearchResult result;
        result.failed = m_searchFails;
        if (!m_searchFails && !m_noMatches)
        {
          CScraperUrl match;
          // This title does not reach the library: the stored one comes from getVideoDetails, so
          // "blade" ends up as "Scraped blade".
          match.m_title = "Found " + title;
          match.ParseString("http://127.0.0.1/details/" + title);
          result.matches.push_back(match);
        }
        return result;
      };
      table.getVideoDetails = [](ADDON::CScraper& scraper, XFILE::CCurlFile&,
                                 const CScraperUrl& url, bool, CVideoInfoTag& details) {
        ++scraper.transfers;
        // The part of the address up to and including "details/" is 25 characters long, so what is
        // left is the title that findMovie put at the end. An address shorter than that would make
        // substr throw.
        details.SetTitle("Scraped " + url.m_url.front().m_url.substr(25));
        return true;
      };
    });
    m_scanner.Update([this](VideoScannerServices& table) {
      // Notes the path ids and removes nothing, so rows of vanished files stay in the database for
      // the tests to read.
      table.cleanLibrary = [this](const std::set<int>& paths, IProgressBarHandle*) {
        m_cleaned.push_back(paths);
      };
    });
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&m_announcements);
  }

  void TearDown() override
  {
    // The manager was given the address of a member of this fixture, so it must let go of it
    // before the fixture is destroyed.
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&m_announcements);
    CDatabaseManager::GetInstance().Deinitialize();
    // The settings object is shared by the whole process, and several tests change its flags; it
    // is initialised again so that the next test does not start with them.
    CAdvancedSettings::GetInstance().Initialize();
    LoadedSettingsTest::TearDown();
  }

  // Ends in a slash; the tests append folder names to it directly.
  std::string Source() const { return m_tree.Folder(); }
  // Stores the scraper assignment for a path, which also makes it a path that a scan of "" visits.
  // The folder itself need not exist yet.
  void AddSource(const std::string& path, ScraperContent content, bool noUpdate = false)
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    auto scraper = std::make_shared<PathScraper>();
    scraper->addonId = "metadata.test";
    scraper->content = content;
    ScanSettings settings;
    // No limit on depth: sub-folders at any level below the source belong to it.
    settings.recurse = INT_MAX;
    settings.noUpdate = noUpdate;
    db.SetScraperForPath(path, scraper, settings);
    db.Close();
  }
  // Reads through the separate sqlite3 tool, so it sees what is committed to the file and not what
  // the scanner's connection still holds open.
  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"), sql);
  }
  // Tells three states apart: a marker when the path has no row, an empty string when the row
  // holds NULL, and otherwise the hash. The path is put into the SQL as it stands, so it must not
  // contain an apostrophe.
  std::string StoredHash(const std::string& path) const
  {
    const Rows rows = Sql("SELECT strHash FROM path WHERE strPath='" + path + "'");
    if (rows.empty() || rows[0].empty())
      return "<none>";
    return rows[0][0] == "NULL" ? "" : rows[0][0];
  }
  std::vector<std::string> Searches()
  {
    std::scoped_lock lock(m_scraper->lock);
    return m_scraper->searches;
  }
  // Start returns when the run is over, so results can be read right after. Each call uses a new
  // scanner, so what a second run knows of the first comes from the database. The false leaves out
  // paths marked as not to be updated.
  void Scan(const std::string& directory)
  {
    VIDEO::CVideoInfoScanner scanner;
    scanner.Start(directory, false);
    EXPECT_FALSE(scanner.IsScanning());
  }

  testsupport::CTempFolder m_folder{"pemtar-scandb"};
  testsupport::CTempFolder m_tree{"pemtar-scantree"};
  // Built from m_folder, so it has to stay below it in the declaration order.
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  testsupport::CScopedServices<VideoDatabaseServices> m_library;
  testsupport::CScopedServices<VideoScraperServices> m_scrapers;
  testsupport::CScopedServices<VideoScannerServices> m_scanner;
  std::shared_ptr<ADDON::CScraper> m_scraper = std::make_shared<ADDON::CScraper>();
  CAnnouncementLog m_announcements;
  // One set of path ids for each call of the cleaning slot, so its size is the number of
  // cleanings.
  std::vector<std::set<int>> m_cleaned;
  // Both flags are read when a search runs, so a test can set them after SetUp.
  bool m_searchFails = false;
  bool m_noMatches = false;
};

TEST_F(VideoInfoScannerTest, MoviesComeFromNfoAndScraperAndAnUnchangedTreeIsSkipped)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  WriteFile(m_tree / "Amelie (2001)/amelie.mkv", "video");
  // A full NFO: the title is taken from here and the scraper is not asked.
  WriteFile(m_tree / "Amelie (2001)/amelie.nfo",
            "<movie><title>Amelie</title><year>2001</year></movie>");
  WriteFile(m_tree / "Blade/blade.avi", "video");
  WriteFile(m_tree / "Hidden/.nomedia", "");
  WriteFile(m_tree / "Hidden/Inner/hidden.mkv", "video");
  // The "-trailer" in the folder's name keeps it out: no film and no search for it is expected
  // below.
  WriteFile(m_tree / "Film-trailer/trailer.mkv", "video");
  AddSource(Source(), ScraperContentMovies);

  Scan(Source());

  EXPECT_EQ(Sql("SELECT c00 FROM movie ORDER BY c00"), (Rows{{"Amelie"}, {"Scraped blade"}}));
  // The full NFO needed no search: only the file without one was searched.
  EXPECT_EQ(Searches(), std::vector<std::string>{"blade"});
  // One update for each of the two stored films, both inside the scan's transaction.
  EXPECT_EQ(m_announcements.Take(), (std::vector<std::string>{"OnScanStarted", "OnUpdate+t",
                                                              "OnUpdate+t", "OnScanFinished"}));
  const std::string amelie = Source() + "Amelie (2001)/";
  // The hash is an MD5 in hexadecimal, 32 digits long; other tests use this length to tell a
  // stored hash from a missing one.
  EXPECT_EQ(StoredHash(amelie).size(), 32u);
  EXPECT_EQ(StoredHash(Source() + "Hidden/Inner/"), "<none>");
  EXPECT_TRUE(log.Has("VideoInfoScanner: Starting scan .."));
  EXPECT_TRUE(log.Has("Skipping item '" + Source() +
                      "Hidden/' with '.nomedia' file in parent directory, it won't be added to "
                      "the library."));
  EXPECT_TRUE(log.Has("VideoInfoScanner: Scanning dir '" + amelie + "' as not in the database"));
  EXPECT_TRUE(log.Has("VideoInfoScanner: Finished scan. Scanning for video info took "));

  // The library's own paths, and nothing changed: no item is looked at.
  Scan("");
  EXPECT_EQ(Searches().size(), 1u);
  EXPECT_EQ(m_announcements.Take(), (std::vector<std::string>{"OnScanStarted", "OnScanFinished"}));
  EXPECT_TRUE(
      log.Has("VideoInfoScanner: Skipping dir '" + amelie + "' due to no change (fasthash)"));
}

TEST_F(VideoInfoScannerTest, UrlNfoSkipsTheSearchAndCombinedNfoValuesWin)
{
  testsupport::CScopedServices<NfoServices> nfo;
  nfo.Update([](NfoServices& table) {
    // Takes the first address in the text up to the end of its line. Without one the match stays
    // empty and names no scraper.
    table.nfoUrl = [](const std::shared_ptr<ADDON::CScraper>& scraper, const std::string& text) {
      NfoUrlMatch match;
      const size_t at = text.find("http://");
      if (at != std::string::npos)
      {
        match.url.ParseString(text.substr(at, text.find('\n', at) - at));
        match.scraper = scraper;
      }
      return match;
    };
  });
  // Replaces the fixture's version with one that also gives a plot, which neither NFO contains.
  // The plot then shows that the scraper was asked even where the title is the NFO's own.
  m_scrapers.Update([](VideoScraperServices& table) {
    table.getVideoDetails = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl& url, bool,
                               CVideoInfoTag& details) {
      details.SetTitle("Scraped " + url.m_url.front().m_url.substr(25));
      details.SetPlot("Scraped plot");
      return true;
    };
  });
  WriteFile(m_tree / "Url/url.mkv", "video");
  WriteFile(m_tree / "Url/url.nfo", "http://127.0.0.1/details/by-url\n");
  WriteFile(m_tree / "Mixed/mixed.mkv", "video");
  // A movie element followed by an address: the scraper's details are fetched from the address,
  // and the element's title replaces "Scraped mixed".
  WriteFile(m_tree / "Mixed/mixed.nfo",
            "<movie><title>Own title</title></movie>\nhttp://127.0.0.1/details/mixed\n");
  AddSource(Source(), ScraperContentMovies);

  Scan(Source());

  // The address in the NFO already says where the details are, so there is nothing to search for.
  EXPECT_TRUE(Searches().empty());
  EXPECT_EQ(Sql("SELECT c00, c01 FROM movie ORDER BY c00"),
            (Rows{{"Own title", "Scraped plot"}, {"Scraped by-url", "Scraped plot"}}));
}

TEST_F(VideoInfoScannerTest, MultiPathMembersAndTheirKnownSubPathsAreQueued)
{
  WriteFile(m_tree / "One/a.mkv", "video");
  WriteFile(m_tree / "Two/b.mkv", "video");
  // Reached through its parent it would be skipped; known to the library,
  // it is queued and looked at on its own.
  WriteFile(m_tree / "Two/Hidden/.nomedia", "");
  WriteFile(m_tree / "Two/Hidden/Inner/c.mkv", "video");
  AddSource(Source() + "One/", ScraperContentMovies);
  AddSource(Source() + "Two/", ScraperContentMovies);
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // Gives the inner folder a row of its own, without an assignment; the one of "Two/" above it
    // applies.
    ASSERT_GE(db.AddPath(Source() + "Two/Hidden/Inner/"), 0);
  }

  // One address that stands for both sources. The scanner has to take it apart and then add the
  // sub-paths that the library knows below each member.
  Scan(XFILE::CMultiPathDirectory::BuildUrl(
      std::vector<std::string>{Source() + "One/", Source() + "Two/"}));

  EXPECT_EQ(Sql("SELECT c00 FROM movie ORDER BY c00"),
            (Rows{{"Scraped a"}, {"Scraped b"}, {"Scraped c"}}));
}

TEST_F(VideoInfoScannerTest, ScraperFailureStopsTheRunAndLeavesTheFolderUnhashed)
{
  WriteFile(m_tree / "A/a.mkv", "video");
  WriteFile(m_tree / "B/b.mkv", "video");
  AddSource(Source(), ScraperContentMovies);
  // The first search reports an error, which is not the same as finding nothing.
  m_searchFails = true;

  Scan(Source());

  // Of the two films just one was searched for: the run ended with the first error. The count is
  // checked and not the title, so the order of the folders does not matter.
  EXPECT_EQ(Searches().size(), 1u);
  EXPECT_TRUE(Sql("SELECT c00 FROM movie").empty());
  // Without a stored hash the folder does not pass for unchanged, and the next scan looks at it
  // again.
  EXPECT_EQ(StoredHash(Source() + "A/"), "<none>");
  EXPECT_EQ(m_announcements.Take(), (std::vector<std::string>{"OnScanStarted", "OnScanFinished"}));
}

TEST_F(VideoInfoScannerTest, AnItemNothingIsFoundForIsReportedAndTheRunGoesOn)
{
  // With this set, an item that nothing is found for does not end the run, so both films are
  // reported.
  CAdvancedSettings::GetInstance().videoScannerIgnoreErrors = true;
  // The description in the event is a localised text, so the real strings must be loaded for the
  // comparison below.
  ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
      testsupport::ShippedEnglishFile(), true));
  std::vector<std::vector<std::string>> events;
  m_scanner.Update([&events](VideoScannerServices& table) {
    table.addLibraryEvent = [&events](const std::string& mediaType, const std::string& path,
                                      const std::string&, const std::string& description,
                                      const std::string&, const std::string&) {
      events.push_back({mediaType, path, description});
    };
  });
  m_noMatches = true;
  // The name contains two printf directives. Used as a format it would be garbled or worse; as an
  // argument it comes out unchanged.
  WriteFile(m_tree / "A/a%s%n.mkv", "video");
  WriteFile(m_tree / "B/b.mkv", "video");
  AddSource(Source(), ScraperContentMovies);

  Scan(Source());

  // The downloader tries each title twice, with and without cleaning.
  std::vector<std::string> searches = Searches();
  std::sort(searches.begin(), searches.end());
  EXPECT_EQ(searches, (std::vector<std::string>{"a%s%n", "a%s%n", "b", "b"}));
  ASSERT_EQ(events.size(), 2u);
  // Sorted by path, so that the checks on the first event do not depend on the order in which the
  // folders were read.
  std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
  EXPECT_EQ(events[0][0], "movie");
  EXPECT_EQ(events[0][1], Source() + "A/a%s%n.mkv");
  // The file name is an argument of the text, never its format.
  EXPECT_EQ(events[0][2], "No information found for the movie \"a%s%n.mkv\".");
  EXPECT_EQ(StoredHash(Source() + "A/"), "<none>");
}

TEST_F(VideoInfoScannerTest, StopFromAnotherThreadEndsTheRunWithoutCleaning)
{
  CAdvancedSettings::GetInstance().videoLibraryCleanOnUpdate = true;
  for (const char* name : {"A", "B", "C"})
    WriteFile(m_tree / name / "film.mkv", "video");
  AddSource(Source(), ScraperContentMovies);
  // Used directly instead of through Scan(), because the slot below needs the same scanner to stop
  // it. It is declared before the lambda that refers to it.
  VIDEO::CVideoInfoScanner scanner;
  m_scrapers.Update([&scanner](VideoScraperServices& table) {
    table.getVideoDetails = [&scanner](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl&,
                                       bool, CVideoInfoTag& details) {
      // Joined at once, so the stop has been asked for before the details are returned. Stop must
      // therefore not wait for the run to end: the run is itself waiting here, and the two would
      // block each other.
      std::thread([&scanner] { scanner.Stop(); }).join();
      details.SetTitle("Stopped");
      return true;
    };
  });

  scanner.Start(Source(), false);

  EXPECT_FALSE(scanner.IsScanning());
  // The item in hand is stored; no other item is looked at.
  EXPECT_EQ(Searches().size(), 1u);
  EXPECT_EQ(Sql("SELECT c00 FROM movie"), (Rows{{"Stopped"}}));
  // Cleaning on update is switched on, but a run that was stopped does not get to it.
  EXPECT_TRUE(m_cleaned.empty());
  EXPECT_EQ(m_announcements.Take(),
            (std::vector<std::string>{"OnScanStarted", "OnUpdate+t", "OnScanFinished"}));
}

TEST_F(VideoInfoScannerTest, CleanOnUpdateWithNothingToScanOnlyCleans)
{
  CAdvancedSettings::GetInstance().videoLibraryCleanOnUpdate = true;
  // No source was added, so there is no path to scan. The cleaning is still called once, with an
  // empty set, and no start or finish is announced.
  Scan("");
  ASSERT_EQ(m_cleaned.size(), 1u);
  EXPECT_TRUE(m_cleaned[0].empty());
  EXPECT_TRUE(m_announcements.Take().empty());
}

TEST_F(VideoInfoScannerTest, AFolderThatEmptiedIsHandedToTheCleaning)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  auto& settings = CAdvancedSettings::GetInstance();
  settings.videoLibraryCleanOnUpdate = true;
  // With the fast hash off, the listing itself is compared, so removing the file shows without
  // touching any folder time.
  settings.videoLibraryUseFastHash = false;
  WriteFile(m_tree / "A/a.mkv", "video");
  AddSource(Source(), ScraperContentMovies);
  Scan(Source());
  const std::string folder = Source() + "A/";
  ASSERT_EQ(StoredHash(folder).size(), 32u);
  // Read after the assertion above, which has shown that the row exists. The cleaning is given
  // path ids, not path names.
  const std::string id = Sql("SELECT idPath FROM path WHERE strPath='" + folder + "'")[0][0];

  std::filesystem::remove(m_tree / "A/a.mkv");
  // Forgets what the first run passed to the cleaning, so that the size of one below counts the
  // second run alone.
  m_cleaned.clear();
  Scan(Source());
  EXPECT_TRUE(log.Has("VideoInfoScanner: Skipping dir '" + folder +
                      "' as it's empty or doesn't exist - adding to clean list"));
  // The row is still there but its hash is gone, which StoredHash shows as an empty string and not
  // as its marker for a missing row.
  EXPECT_EQ(StoredHash(folder), "");
  ASSERT_EQ(m_cleaned.size(), 1u);
  EXPECT_EQ(m_cleaned[0].count(std::stoi(id)), 1u);
}

TEST_F(VideoInfoScannerTest, NoUpdatePathsNeedScanAll)
{
  WriteFile(m_tree / "A/a.mkv", "video");
  // The last argument sets noUpdate for the source.
  AddSource(Source(), ScraperContentMovies, true);
  Scan(Source());
  EXPECT_TRUE(Searches().empty());

  VIDEO::CVideoInfoScanner scanner;
  // The second argument asks for all paths, including those marked noUpdate, and the film that the
  // first run left out is now searched for.
  scanner.Start(Source(), true);
  EXPECT_EQ(Searches(), std::vector<std::string>{"a"});
}

TEST_F(VideoInfoScannerTest, ThePartsOfAFilmAreStoredAsOneMovie)
{
  // The second part is written first, so the order inside the stack has to come from the part
  // numbers and not from when the files were made.
  WriteFile(m_tree / "Film/Film-cd2.mkv", "video");
  WriteFile(m_tree / "Film/Film-cd1.mkv", "video");
  AddSource(Source(), ScraperContentMovies);
  Scan(Source());
  const std::string folder = Source() + "Film/";
  // Both parts become one stack address in a single files row, and the title that is searched for
  // is the name without its part suffix.
  EXPECT_EQ(Sql("SELECT strFilename FROM files"),
            (Rows{{"stack://" + folder + "Film-cd1.mkv , " + folder + "Film-cd2.mkv"}}));
  EXPECT_EQ(Sql("SELECT c00 FROM movie"), (Rows{{"Scraped Film"}}));
  EXPECT_EQ(Searches(), std::vector<std::string>{"Film"});
}

// Calls RetrieveMovieInfo without a scan around it. A stream file counts as a video, while
// playlists, NFO files, pictures and folders are passed over without a search.
TEST_F(VideoInfoScannerTest, WhatIsLookedUpAsAMovie)
{
  AddSource(Source(), ScraperContentMovies);
  struct Case
  {
    const char* file;
    bool folder;
    VIDEO::InfoResult result;
  };
  const Case cases[] = {
      {"stream.strm", false, VIDEO::InfoAdded},   {"list.m3u", false, VIDEO::InfoNotNeeded},
      {"notes.nfo", false, VIDEO::InfoNotNeeded}, {"cover.jpg", false, VIDEO::InfoNotNeeded},
      {"Folder", true, VIDEO::InfoNotNeeded},
  };
  VIDEO::CVideoInfoScanner scanner;
  for (const Case& c : cases)
  {
    // "Folder" becomes a plain file here too; what makes it a folder for the scanner is the flag
    // given to the item.
    WriteFile(m_tree / c.file, "http://127.0.0.1/stream\n");
    CFileItem item(Source() + c.file, c.folder);
    ADDON::ScraperPtr scraper = m_scraper;
    EXPECT_EQ(scanner.RetrieveMovieInfo(item, false, scraper, true, nullptr, nullptr), c.result)
        << c.file;
  }
  EXPECT_EQ(Searches(), std::vector<std::string>{"stream"});
  // Stored outside a scan: the update is no part of a scan's transaction.
  EXPECT_EQ(m_announcements.Take(), std::vector<std::string>{"OnUpdate"});
}

TEST_F(VideoInfoScannerTest, StoredMoviesAreNotReadAgainAndUnknownShowLinksAreDropped)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  WriteFile(m_tree / "Films/a.mkv", "video");
  // The show named here is not in the library. The film must still be stored, with the failed link
  // logged and no link row written.
  WriteFile(m_tree / "Films/a.nfo",
            "<movie><title>Amelie</title><showlink>Missing Show</showlink></movie>");
  AddSource(Source(), ScraperContentMovies);
  Scan(Source());
  EXPECT_TRUE(log.Has("VideoInfoScanner: Failed to link movie Amelie to show Missing Show"));

  // A new file changes the folder: the stored one is not read again.
  WriteFile(m_tree / "Films/a.nfo", "<movie><title>Changed</title></movie>");
  WriteFile(m_tree / "Films/b.mkv", "video");
  // Folder times count in seconds: the change must show in the time.
  SetTime(m_tree / "Films", time(nullptr) + 60);
  Scan(Source());
  // The capture covers both scans, so a count of one means that the second did not open the NFO
  // again.
  EXPECT_EQ(log.Count("Found matching Full NFO file: " + Source() + "Films/a.nfo"), 1u);
  EXPECT_EQ(Sql("SELECT c00 FROM movie ORDER BY c00"), (Rows{{"Amelie"}, {"Scraped b"}}));
  EXPECT_TRUE(Sql("SELECT * FROM movielinktvshow").empty());
}

// The folder hashes as a Python reference computes them over the same files.
const char* const HashReference = R"(
import hashlib, os, struct, sys
kind, exclusions, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
md5 = hashlib.md5()
def folder_time(path):
    st = os.stat(path)
    return int(st.st_mtime) or int(st.st_ctime)
if kind == 'listing':
    for path in paths:
        st = os.stat(path)
        md5.update(path.encode())
        md5.update(struct.pack('<q', st.st_size))
        md5.update(struct.pack('<q', (int(st.st_mtime) + 11644473600) * 10000000))
else:
    if exclusions:
        md5.update(exclusions.encode())
    if kind == 'folder':
        md5.update(struct.pack('<q', folder_time(paths[0])))
    else:
        total = 0
        for root, dirs, files in os.walk(paths[0]):
            total += folder_time(root)
        md5.update(struct.pack('<q', total))
print(md5.hexdigest().upper())
)";

// Writes the script into the scratch folder, runs it and returns the hash it prints. The
// exclusions are joined with a bar into one string, the form in which the script hashes them ahead
// of the folder times.
std::string Reference(const testsupport::CTempFolder& scratch, const std::string& kind,
                      const std::vector<std::string>& exclusions,
                      const std::vector<std::string>& paths)
{
  const std::string script = scratch.Path("hash.py");
  std::ofstream(script) << HashReference;
  std::string joined;
  for (const std::string& exclusion : exclusions)
    joined += (joined.empty() ? "" : "|") + exclusion;
  // The joined exclusions are passed even when empty; otherwise the first path would move into
  // their place.
  std::vector<std::string> args{"/usr/bin/python3", script, kind, joined};
  args.insert(args.end(), paths.begin(), paths.end());
  std::string output;
  EXPECT_EQ(testsupport::RunToolForOutput(args, output), 0);
  // The script's print ends its line; the hash must be bare to be compared.
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
    output.pop_back();
  return output;
}

TEST_F(VideoInfoScannerTest, FolderHashesMatchTheReference)
{
  setenv("TZ", "UTC", 1);
  // Changing the environment alone is not enough: tzset makes the C library take up the new zone.
  tzset();
  // A folder apart from the tree, because writing the script inside the tree would change the
  // folder times being hashed.
  testsupport::CTempFolder scratch("pemtar-hashref");
  WriteFile(m_tree / "Show/Season 1/e1.mkv", "one");
  WriteFile(m_tree / "Show/Season 2/e2.mkv", "episode two");
  WriteFile(m_tree / "Show/notes.avi", "x");
  // The times are set after all files are written, or the writing would overwrite those of the
  // folders. They all differ, so a hash over the wrong file or folder cannot match by chance.
  SetTime(m_tree / "Show/Season 1/e1.mkv", 1500000000);
  SetTime(m_tree / "Show/Season 2/e2.mkv", 1600000000);
  SetTime(m_tree / "Show/Season 1", 1400000000);
  SetTime(m_tree / "Show/Season 2", 1400000500);
  SetTime(m_tree / "Show", 1300000000);

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(m_tree.Path("Show/Season 2") + "/", items, "", 0));
  std::vector<std::string> paths;
  // The reference gets the paths in the order of the listing, since an MD5 over the same files in
  // another order would be different.
  for (const CFileItemPtr& item : items.GetList())
    paths.push_back(item->GetPath());
  std::string listing;
  EXPECT_EQ(VIDEO::CVideoInfoScanner::HashListing(items, listing), 1);
  EXPECT_EQ(listing, Reference(scratch, "listing", {}, paths));

  const std::vector<std::string> exclusions{"-trailer", "[!-._ \\/]sample[-._ \\/]"};
  const std::string show = m_tree.Path("Show") + "/";
  // Once without exclusions, when the reference adds nothing for them, and once with two, which
  // must change both hashes in the same way as in the reference.
  for (const auto& excludes : {std::vector<std::string>{}, exclusions})
  {
    EXPECT_EQ(VIDEO::CVideoInfoScanner::FastFolderHash(show, excludes),
              Reference(scratch, "folder", excludes, {show}));
    // The tree's value is the sum of the times of the folder and its sub-folders: 1300000000 +
    // 1400000000 + 1400000500 = 4100000500, more than a signed 32-bit number holds. The folder
    // hash above uses 1300000000 alone, and file times count in neither.
    EXPECT_EQ(VIDEO::CVideoInfoScanner::FastTreeHash(show, excludes),
              Reference(scratch, "tree", excludes, {show}));
  }

  // An empty listing leaves the hash as it was; a missing folder has none.
  CFileItemList empty;
  std::string untouched = "kept";
  // The return value is the number of videos hashed: 1 for the season's folder above, 0 here.
  EXPECT_EQ(VIDEO::CVideoInfoScanner::HashListing(empty, untouched), 0);
  EXPECT_EQ(untouched, "kept");
  EXPECT_EQ(VIDEO::CVideoInfoScanner::FastFolderHash(m_tree.Path("gone/"), {}), "");
  EXPECT_EQ(VIDEO::CVideoInfoScanner::FastTreeHash(m_tree.Path("gone/"), {}), "");
}

// A sub-folder reached through its parent's listing takes its time from
// that listing rather than a stat of its own: the hash it stores must be the
// one its stat gives, and a change after the scan must still show.
TEST_F(VideoInfoScannerTest, AFolderHashedFromItsParentsListingMatchesItsOwnStat)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CAdvancedSettings::GetInstance().videoLibraryUseFastHash = true;
  WriteFile(m_tree / "Dated/dated.mkv", "video");
  WriteFile(m_tree / "Undated/undated.mkv", "video");
  SetTime(m_tree / "Dated", 1400000000);
  // No modification time: the status change time stands for it.
  SetTime(m_tree / "Undated", 0);
  AddSource(Source(), ScraperContentMovies);

  Scan(Source());
  // The exclusions go into the hash together with the time, so the comparison needs the same list
  // that the scan used.
  const std::vector<std::string>& excludes =
      CAdvancedSettings::GetInstance().moviesExcludeFromScanRegExps;
  for (const char* name : {"Dated", "Undated"})
  {
    const std::string folder = Source() + name + "/";
    EXPECT_EQ(StoredHash(folder).size(), 32u) << name;
    EXPECT_EQ(StoredHash(folder), VIDEO::CVideoInfoScanner::FastFolderHash(folder, excludes))
        << name;
  }

  WriteFile(m_tree / "Dated/second.mkv", "video");
  // An exact time, 100 seconds after the first one, so the change shows however quickly the second
  // scan follows.
  SetTime(m_tree / "Dated", 1400000100);
  Scan(Source());
  EXPECT_EQ(Sql("SELECT c00 FROM movie ORDER BY c00"),
            (Rows{{"Scraped dated"}, {"Scraped second"}, {"Scraped undated"}}));
  EXPECT_TRUE(log.Has("VideoInfoScanner: Skipping dir '" + Source() +
                      "Undated/' due to no change (fasthash)"));
}

// A scan's films are written in batches. An item whose writer fails is
// undone alone and its folder keeps no hash, so that the next scan looks at
// it again; each update is announced only once another connection can read
// the item.
TEST_F(VideoInfoScannerTest, AFailedItemOfABatchIsUndoneAloneAndAnnouncementsWaitForTheCommit)
{
  for (const char* name : {"A", "B", "C"})
    WriteFile(m_tree / name / "film.mkv", "video");
  // Full NFO files give the films known titles, so the trigger below can pick out the one that is
  // to fail.
  WriteFile(m_tree / "A/film.nfo", "<movie><title>First</title></movie>");
  WriteFile(m_tree / "B/film.nfo", "<movie><title>Broken</title></movie>");
  WriteFile(m_tree / "C/film.nfo", "<movie><title>Third</title></movie>");
  AddSource(Source(), ScraperContentMovies);
  // The movie's row is written after its file's: the writer fails midway.
  ASSERT_EQ(dbtest::Sqlite3(m_folder.Path("ZeVozora100.db"),
                            "CREATE TRIGGER refuseNew BEFORE INSERT ON movie WHEN NEW.c00='Broken' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                            "CREATE TRIGGER refuseSet BEFORE UPDATE ON movie WHEN NEW.c00='Broken' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            "");

  // What another connection reads of each announced item, as it is told.
  struct CReader : ANNOUNCEMENT::IAnnouncer
  {
    std::string file;
    std::vector<Rows> read;
    void Announce(ANNOUNCEMENT::AnnouncementFlag, const std::string&, const std::string& message,
                  const CVariant& data) override
    {
      // The item that failed is announced too, with no id.
      if (message == "OnUpdate" && data["item"]["id"].asInteger() >= 0)
        read.push_back(
            dbtest::Sqlite3Rows(file, "SELECT c00 FROM movie WHERE idMovie=" +
                                          std::to_string(data["item"]["id"].asInteger())));
    }
  } reader;
  reader.file = m_folder.Path("ZeVozora100.db");
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&reader);
  Scan(Source());
  // The reader is a local object, so it has to be removed before the test returns.
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&reader);

  EXPECT_EQ(Sql("SELECT c00 FROM movie ORDER BY c00"), (Rows{{"First"}, {"Third"}}));
  EXPECT_EQ(reader.read, (std::vector<Rows>{Rows{{"First"}}, Rows{{"Third"}}}));
  // Two rows for three files: the file row of the refused film was written before the refusal and
  // has been undone with it.
  EXPECT_EQ(Sql("SELECT count(*) FROM files WHERE strFilename='film.mkv'"), (Rows{{"2"}}));
  EXPECT_EQ(StoredHash(Source() + "A/").size(), 32u);
  EXPECT_NE(StoredHash(Source() + "B/").size(), 32u);
  EXPECT_EQ(StoredHash(Source() + "C/").size(), 32u);
  // Three updates, although two films were stored: the failed item is announced as well.
  EXPECT_EQ(m_announcements.Take(),
            (std::vector<std::string>{"OnScanStarted", "OnUpdate+t", "OnUpdate+t", "OnUpdate+t",
                                      "OnScanFinished"}));
}

// One folder that is scanned twice: how it is hashed, what it contains, whether a hash is stored
// after the first run, and how the log line ends that reports the second run's skip.
struct HashCase
{
  const char* name;
  bool fastHash;
  bool subFolder;
  bool empty;
  // The stored hash after the first and after the second run.
  bool storedFirst;
  const char* secondLine;
};

TEST_F(VideoInfoScannerTest, StoredHashDecidesTheSecondRun)
{
  // Three of the folders hold a film and get a hash on the first run. The empty one gets none and
  // is still logged as unchanged. The line given for "sub" is not checked, because its stored hash
  // comes from the listing.
  const HashCase cases[] = {
      {"fast", true, false, false, true, "' due to no change (fasthash)"},
      {"slow", false, false, false, true, "' due to no change"},
      {"sub", true, true, false, true, "' due to no change (fasthash)"},
      {"empty", false, false, true, false, "' due to no change"},
  };
  for (const HashCase& c : cases)
  {
    // A new capture for each case, so that a line logged for an earlier folder cannot satisfy this
    // one.
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    CAdvancedSettings::GetInstance().videoLibraryUseFastHash = c.fastHash;
    const std::string folder = Source() + c.name + "/";
    std::filesystem::create_directories(m_tree / c.name);
    if (!c.empty)
      WriteFile(m_tree / c.name / "film.mkv", "video");
    if (c.subFolder)
      WriteFile(m_tree / c.name / "Extra/extra.mkv", "video");
    AddSource(folder, ScraperContentMovies);

    Scan(folder);
    const std::string first = StoredHash(folder);
    EXPECT_EQ(!first.empty() && first != "<none>", c.storedFirst) << c.name;
    if (c.subFolder)
    {
      // The sub-folder makes the fast hash unusable: the listing's hash is
      // stored, and it differs from the fast one.
      EXPECT_NE(first, VIDEO::CVideoInfoScanner::FastFolderHash(
                           folder, CAdvancedSettings::GetInstance().moviesExcludeFromScanRegExps))
          << c.name;
    }
    // The scraper's list grows over all cases, so the second run is measured against the count
    // just before it.
    const size_t searches = Searches().size();
    Scan(folder);
    EXPECT_EQ(Searches().size(), searches) << c.name;
    if (!c.subFolder)
    {
      EXPECT_TRUE(log.Has("VideoInfoScanner: Skipping dir '" + folder + c.secondLine))
          << c.name << "\n"
          << log.Text();
    }
  }
}

TEST_F(VideoInfoScannerTest, SubFoldersKeepTheirOwnAssignmentsAcrossRuns)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  for (const char* name : {"A", "Excluded", "Plain", "Z"})
    WriteFile(m_tree / name / "film.mkv", "video");
  AddSource(Source(), ScraperContentMovies);
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    // Excluded within a source that is scanned: this setting on the sub-folder has to win over the
    // assignment above it.
    ScanSettings excluded;
    excluded.exclude = true;
    db.SetScraperForPath(Source() + "Excluded/", nullptr, excluded);
    // A row without an assignment of its own: the source's applies.
    db.SetScraperForPath(Source() + "Plain/", nullptr, ScanSettings());
    db.Close();
  }
  const Rows stored{{Source() + "A/"}, {Source() + "Plain/"}, {Source() + "Z/"}};
  const std::string movies = "SELECT strPath FROM movie_view ORDER BY strPath";

  Scan(Source());
  EXPECT_EQ(Sql(movies), stored);
  // An empty string and not the marker: SetScraperForPath made a row for the folder, but no scan
  // gave it a hash.
  EXPECT_EQ(StoredHash(Source() + "Excluded/"), "");

  // Unchanged, then with one film added: only that folder is read again.
  Scan(Source());
  for (const char* name : {"A", "Plain", "Z"})
    EXPECT_TRUE(log.Has("VideoInfoScanner: Skipping dir '" + Source() + name +
                        "/' due to no change (fasthash)"))
        << name;
  const size_t searches = Searches().size();
  WriteFile(m_tree / "Plain" / "other.mkv", "video");
  // Moves the folder's time clearly past that of the earlier runs, after the new file is in place.
  SetTime(m_tree / "Plain", time(nullptr) + 60);
  Scan(Source());
  // One more search, for "other.mkv"; the film already stored in the same folder is not searched
  // for again.
  EXPECT_EQ(Searches().size(), searches + 1);
  EXPECT_EQ(
      Sql(movies),
      (Rows{{Source() + "A/"}, {Source() + "Plain/"}, {Source() + "Plain/"}, {Source() + "Z/"}}));
  EXPECT_TRUE(log.Has("VideoInfoScanner: Rescanning dir '" + Source() + "Plain/' due to change"));
  EXPECT_EQ(StoredHash(Source() + "Excluded/"), "");
}

// Puts the title at the end of the address. The detail slots cut off the 25 characters before it
// and return the rest, so the title of a stored episode tells which guide entry was chosen.
// Without an air date the record's date stays unset.
EpisodeRecord GuideEntry(int season, int episode, const std::string& title,
                         const std::string& aired = "")
{
  EpisodeRecord entry(season, episode);
  entry.cScraperUrl.ParseString("http://127.0.0.1/episode/" + title);
  entry.cScraperUrl.m_title = title;
  if (!aired.empty())
    entry.cDate.SetFromDBDate(aired);
  return entry;
}

// Covers the ways from a file name to the guide: season and episode, two episodes in one name, and
// an air date. The second scan must then skip the show without fetching the guide.
TEST_F(VideoInfoScannerTest, ShowEpisodesMatchTheGuideAndAnUnchangedShowIsSkipped)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  m_scraper->content = ScraperContentTvShows;
  int guides = 0;
  m_scrapers.Update([&guides](VideoScraperServices& table) {
    table.getEpisodeList = [&guides](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl&) {
      ++guides;
      // Two entries share an air date: the first one wins.
      return EpisodeList{GuideEntry(1, 1, "Pilot"),
                         GuideEntry(1, 2, "Second"),
                         GuideEntry(1, 3, "Third"),
                         GuideEntry(2, 1, "Dated", "2010-03-15"),
                         GuideEntry(2, 2, "Twin", "2010-03-15"),
                         GuideEntry(3, 1, "Homecoming")};
    };
    table.getVideoDetails = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl& url,
                               bool movie, CVideoInfoTag& details) {
      // Requests for anything but an episode fail, so the row of the show can come only from its
      // NFO file.
      if (movie)
        return false;
      details.SetTitle(url.m_url.front().m_url.substr(25));
      return true;
    };
  });
  const std::string show = Source() + "Show A/";
  WriteFile(m_tree / "Show A/tvshow.nfo",
            "<tvshow><title>Show A</title><episodeguide><url>http://127.0.0.1/guide</url>"
            "</episodeguide></tvshow>");
  WriteFile(m_tree / "Show A/Season 1/Show.A.S01E01.mkv", "video");
  WriteFile(m_tree / "Show A/Season 1/Show.A.S01E02E03.mkv", "video");
  WriteFile(m_tree / "Show A/Show.A.2010.03.15.mkv", "video");
  // Lies in a sample folder and must not become an episode; no row with number 9 is expected.
  WriteFile(m_tree / "Show A/Sample/Show.A.S01E09.mkv", "video");
  // A name without an episode is logged and left out.
  WriteFile(m_tree / "Show A/Show.A.Special.mkv", "video");
  AddSource(Source(), ScraperContentTvShows);

  Scan(Source());

  EXPECT_EQ(Sql("SELECT c00 FROM tvshow"), (Rows{{"Show A"}}));
  // The numbers are stored as text, hence the casts: sorted as text, an episode 10 would come
  // before 2.
  EXPECT_EQ(
      Sql("SELECT c12, c13, c00 FROM episode ORDER BY CAST(c12 AS INTEGER), "
          "CAST(c13 AS INTEGER)"),
      (Rows{{"1", "1", "Pilot"}, {"1", "2", "Second"}, {"1", "3", "Third"}, {"2", "1", "Dated"}}));
  // Both episodes of one file keep their rows on the same file.
  EXPECT_EQ(Sql("SELECT count(DISTINCT idFile) FROM episode WHERE c13 IN ('2', '3')"),
            (Rows{{"1"}}));
  // The guide is fetched once for the whole show, not once per file or per season folder.
  EXPECT_EQ(guides, 1);
  EXPECT_EQ(StoredHash(show).size(), 32u);
  EXPECT_TRUE(log.Has("VideoInfoScanner: Could not enumerate file " + show + "Show.A.Special.mkv"));

  // Drops the messages of the first run, so that the last check sees the second one alone.
  m_announcements.Take();
  Scan(Source());
  EXPECT_EQ(guides, 1);
  EXPECT_TRUE(log.Has("VideoInfoScanner: Skipping dir '" + show + "' due to no change"));
  EXPECT_EQ(m_announcements.Take(), (std::vector<std::string>{"OnScanStarted", "OnScanFinished"}));
}

TEST_F(VideoInfoScannerTest, TwoEpisodesOfOneFileKeepBothRowsAndBookmarks)
{
  m_scraper->content = ScraperContentTvShows;
  WriteFile(m_tree / "Show B/tvshow.nfo", "<tvshow><title>Show B</title></tvshow>");
  WriteFile(m_tree / "Show B/Show.B.S01E02E03.mkv", "video");
  // Two root elements in one file, one for each episode in the video's name. Each has its own
  // bookmark, and storing the second must not replace the row or the bookmark of the first.
  WriteFile(m_tree / "Show B/Show.B.S01E02E03.nfo",
            "<episodedetails><title>Two</title><season>1</season><episode>2</episode>"
            "<epbookmark>600</epbookmark></episodedetails>\n"
            "<episodedetails><title>Three</title><season>1</season><episode>3</episode>"
            "<epbookmark>1200</epbookmark></episodedetails>\n");
  AddSource(Source(), ScraperContentTvShows);

  Scan(Source());

  EXPECT_EQ(Sql("SELECT c13, c00 FROM episode ORDER BY c13"), (Rows{{"2", "Two"}, {"3", "Three"}}));
  EXPECT_EQ(Sql("SELECT count(DISTINCT idFile) FROM episode"), (Rows{{"1"}}));
  EXPECT_EQ(Sql("SELECT CAST(timeInSeconds AS INTEGER) FROM bookmark WHERE type = 2 ORDER BY "
                "timeInSeconds"),
            (Rows{{"600"}, {"1200"}}));
}

// Hands records straight to OnProcessSeriesFolder, so that forms which file names rarely give can
// be tried. None of them matches a guide entry by season, episode and sub-episode together.
TEST_F(VideoInfoScannerTest, RecordsWithoutAnExactKeyFindTheirGuideEntry)
{
  m_scraper->content = ScraperContentTvShows;
  m_scrapers.Update([](VideoScraperServices& table) {
    table.getEpisodeList = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl&) {
      return EpisodeList{GuideEntry(1, 2, "Second"), GuideEntry(2, 1, "Dated", "2010-03-15"),
                         GuideEntry(2, 2, "Twin", "2010-03-15"), GuideEntry(3, 1, "Homecoming")};
    };
    table.getVideoDetails = [](ADDON::CScraper&, XFILE::CCurlFile&, const CScraperUrl& url, bool,
                               CVideoInfoTag& details) {
      details.SetTitle(url.m_url.front().m_url.substr(25));
      return true;
    };
  });
  WriteFile(m_tree / "Show A/tvshow.nfo",
            "<tvshow><title>Show A</title><episodeguide><url>http://127.0.0.1/guide</url>"
            "</episodeguide></tvshow>");
  AddSource(Source(), ScraperContentTvShows);
  // The folder holds no videos yet: this scan stores the show alone, so that it can be read back
  // below and passed on.
  Scan(Source());
  ASSERT_EQ(Sql("SELECT c00 FROM tvshow"), (Rows{{"Show A"}}));

  CVideoInfoTag show;
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    ASSERT_TRUE(db.GetTvShowInfo(Source() + "Show A/", show));
  }
  // Builds a record as if read from a file name; -1 for season and episode means that the name
  // gave none. The files themselves are not created.
  const auto record = [this](const std::string& file, int season, int episode, int sub,
                             const std::string& title, const std::string& aired) {
    EpisodeRecord r(season, episode, sub);
    r.strPath = Source() + "Show A/" + file;
    r.strTitle = title;
    if (!aired.empty())
      r.cDate.SetFromDBDate(aired);
    return r;
  };
  EpisodeList records{
      // A rough title against the whole guide, at a score of 0.8 or more.
      record("a.mkv", -1, -1, 0, "Homecomming", ""),
      // No entry has sub-episode 2: the only entry of the episode is taken.
      record("b.mkv", 1, 2, 2, "", ""),
      // Two entries share the date and there is no title: the first wins.
      record("c.mkv", -1, -1, 0, "", "2010-03-15"),
      // Nothing like it in the guide.
      record("d.mkv", -1, -1, 0, "Qwxz", ""),
  };
  VIDEO::CVideoInfoScanner scanner;
  ADDON::ScraperPtr scraper = m_scraper;
  // The answer is InfoAdded although the last record finds no entry; it is left out and does not
  // hold back the other three.
  EXPECT_EQ(scanner.OnProcessSeriesFolder(records, scraper, false, show, nullptr),
            VIDEO::InfoAdded);
  EXPECT_EQ(Sql("SELECT strFileName, c00 FROM episode_view ORDER BY strFileName"),
            (Rows{{"a.mkv", "Homecoming"}, {"b.mkv", "Second"}, {"c.mkv", "Dated"}}));
}

} // namespace
