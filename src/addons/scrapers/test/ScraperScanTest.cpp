// The video scanner filling a library through the test scrapers and the
// pages of the private nginx, as the program wires them; the library read
// back with sqlite3, the requests from the access log.

#include "addons/scrapers/test/ScraperServer.h"

#include "database/test/DatabaseTestSupport.h"
#include "database/test/SqliteTool.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScannerWiring.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Each test writes pages and media files first, names a scraper for the source folder with
// AddSource, runs Scan and then reads the tables through Sql. AddSource has to come before Scan,
// since the scan takes the scraper from what is stored for the path.
class ScraperScanTest : public scraperstest::CScraperServerTest
{
protected:
  void SetUp() override
  {
    CScraperServerTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this test
    // the wiring would go on over a half-built fixture.
    if (HasFatalFailure())
      return;
    WireVideoScanner();
    ASSERT_TRUE(m_tree.IsValid());
  }

  void TearDown() override
  {
    // The manager is a singleton that outlives the test. It is shut down before the base teardown,
    // in the reverse order of SetUp.
    CDatabaseManager::GetInstance().Deinitialize();
    CScraperServerTest::TearDown();
  }

  // Stores the scraper for a path in the video database. The fatal assertion here ends just this
  // helper, so after a failed open the test itself goes on and reports missing rows as well.
  void AddSource(const std::string& path, const std::string& scraper, ScraperContent content)
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    auto assignment = std::make_shared<PathScraper>();
    assignment->addonId = scraper;
    assignment->content = content;
    ScanSettings settings;
    // The largest int puts no practical limit on the depth. The episodes need at least one level,
    // as they lie in shows/Harbour Watch and the source is shows.
    settings.recurse = INT_MAX;
    db.SetScraperForPath(path, assignment, settings);
  }

  // Runs one scan and returns when Start does. The tests query the library right after it, so they
  // rely on the work being done by then. The log text is appended, because one test scans three
  // sources in a row.
  void Scan(const std::string& path)
  {
    testsupport::CLogCapture log;
    VIDEO::CVideoInfoScanner scanner;
    scanner.Start(path, false);
    m_scanLog += log.Text();
  }
  std::string m_scanLog;

  // Reads the database file with the separate tool, so a test sees what was written to disk and
  // not what the program holds in memory. The file name is spelled out with its number and must
  // follow when the database's name changes.
  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_databaseFolder.Path("ZeVozora100.db"), sql);
  }

  // Writes the two pages one film needs: a search result that links to a details page. The search
  // text must be percent-encoded as in the request, since the server uses it unchanged as a file
  // name: Cedar%20Falls leads to results/Cedar%20Falls.xml and from there to film/cedar.xml. The
  // plot stands just on the second page, so a plot in the library shows that both were read. Texts
  // go into the XML unescaped.
  void Film(const std::string& search, const std::string& page, const std::string& title,
            const std::string& year, const std::string& plot)
  {
    Page("results/" + search + ".xml", "<results><entity><title>" + title + "</title><year>" +
                                           year + "</year><url>" + m_server + "/film/" + page +
                                           ".xml</url></entity></results>");
    Page("film/" + page + ".xml", "<details><title>" + title + "</title><year>" + year +
                                      "</year><plot>" + plot + "</plot></details>");
  }

  // Makes the parent folders first, so a test can name a nested file in an empty tree.
  static void File(const std::filesystem::path& path, const std::string& text)
  {
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFile(path, text);
  }

  testsupport::CTempFolder m_tree{"pemtar-scrapertree"};
};

TEST_F(ScraperScanTest, MoviesGetThePlotsAndYearsOfTheirPages)
{
  Film("Amber%20Harbour", "amber", "Amber Harbour", "2001", "A ship waits.");
  Film("Blue%20Lagoon%20Nights", "blue", "Blue Lagoon Nights", "2003", "Warm water.");
  Film("Cedar%20Falls", "cedar", "Cedar Falls", "1999", "A town below a fall.");
  // This film gets a details page but no results page, so a search for it would be answered with
  // 404.
  Page("film/dune.xml", "<details><title>Dune Sea</title><year>1987</year>"
                        "<plot>Sand.</plot></details>");
  for (const char* file : {"Amber.Harbour.2001.mkv", "Blue.Lagoon.Nights.2003.mkv",
                           "Cedar.Falls.1999.mkv", "Dune.Sea.mkv"})
    File(m_tree / "films" / file, "video");
  // An NFO that only names the film's page.
  File(m_tree / "films/Dune.Sea.nfo", m_server + "/film/dune.xml\n");
  // The same string, closing slash included, goes to AddSource and Scan, so the scan finds the
  // scraper under the path it was stored for.
  const std::string source = m_tree.Path("films") + "/";
  AddSource(source, "metadata.movies.test", ScraperContentMovies);

  Scan(source);

  // The columns are title, plot and year. Dots in the file names have become spaces, and Dune Sea
  // has its year from the page, as its file name has none.
  EXPECT_EQ(Sql("SELECT c00, c01, c07 FROM movie ORDER BY c00"),
            (Rows{{"Amber Harbour", "A ship waits.", "2001"},
                  {"Blue Lagoon Nights", "Warm water.", "2003"},
                  {"Cedar Falls", "A town below a fall.", "1999"},
                  {"Dune Sea", "Sand.", "1987"}}))
      << m_scanLog;
  const std::string requests = Requests();
  // The year of Cedar.Falls.1999.mkv is sent as an argument of its own, apart from the title. The
  // closing blank ends the address, so a longer year value would not match.
  EXPECT_NE(requests.find("GET /search?q=Cedar%20Falls&year=1999 "), std::string::npos);
  EXPECT_NE(requests.find("GET /film/dune.xml "), std::string::npos);
  // The address in the NFO file takes the place of the search.
  EXPECT_EQ(requests.find("q=Dune"), std::string::npos) << requests;
}

// The data is reached in four steps: search result, show page, episode guide, episode page. Each
// page holds the address of the next, so a broken step leaves the later rows without their text.
TEST_F(ScraperScanTest, EpisodesComeFromTheShowsGuide)
{
  Page("results/Harbour%20Watch.xml", "<results><entity><title>Harbour Watch</title><url>" +
                                          m_server + "/show/hw.xml</url></entity></results>");
  Page("show/hw.xml", "<details><title>Harbour Watch</title><plot>Boats.</plot>"
                      "<episodeguide><url>" +
                          m_server + "/guide/hw.xml</url></episodeguide></details>");
  // The guide ties season and episode numbers to addresses. Harbour.Watch.S01E02.mkv is season 1,
  // episode 2 and so leads to hw-1-2.xml, the page that holds the plot "It blows."
  Page("guide/hw.xml", "<episodeguide><episode><title>Arrival</title><season>1</season>"
                       "<epnum>1</epnum><url>" +
                           m_server +
                           "/episode/hw-1-1.xml</url></episode>"
                           "<episode><title>Storm</title><season>1</season><epnum>2</epnum><url>" +
                           m_server + "/episode/hw-1-2.xml</url></episode></episodeguide>");
  Page("episode/hw-1-1.xml", "<details><title>Arrival</title><season>1</season>"
                             "<episode>1</episode><plot>They come.</plot></details>");
  Page("episode/hw-1-2.xml", "<details><title>Storm</title><season>1</season>"
                             "<episode>2</episode><plot>It blows.</plot></details>");
  File(m_tree / "shows/Harbour Watch/Harbour.Watch.S01E01.mkv", "video");
  File(m_tree / "shows/Harbour Watch/Harbour.Watch.S01E02.mkv", "video");
  const std::string source = m_tree.Path("shows") + "/";
  AddSource(source, "metadata.tvshows.test", ScraperContentTvShows);

  Scan(source);

  EXPECT_EQ(Sql("SELECT c00 FROM tvshow"), (Rows{{"Harbour Watch"}})) << Requests();
  EXPECT_EQ(Sql("SELECT c00, c01 FROM episode ORDER BY c00"),
            (Rows{{"Arrival", "They come."}, {"Storm", "It blows."}}))
      << Requests();
  EXPECT_TRUE(Requested("GET /guide/hw.xml "));
}

// The local scrapers the program ships fill a library from the NFO files
// beside the media and, without one, from the media's names and the
// pictures beside them; they ask the network nothing.
TEST_F(ScraperScanTest, TheShippedLocalScrapersReadNfoFilesAndNames)
{
  // The add-ons are linked from the program's data folder, so the test runs the shipped files
  // themselves. The links must stand before Rescan, which makes the manager look at the folder
  // again.
  for (const char* id : {"vrin.metadata", "metadata.pemtar.local.movies",
                         "metadata.pemtar.local.tvshows", "metadata.pemtar.local.musicvideos"})
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "addons" /
                                                  id,
                                              Path(std::string("vrin/addons/") + id));
  Rescan();
  for (const char* id : {"metadata.pemtar.local.movies", "metadata.pemtar.local.tvshows",
                         "metadata.pemtar.local.musicvideos"})
  {
    SCOPED_TRACE(id);
    const ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon(id);
    ASSERT_NE(scraper, nullptr);
    EXPECT_EQ(scraper->Name(), "Local information only");
    EXPECT_TRUE(scraper->Enabled());
    EXPECT_TRUE(scraper->IsEmptyScraper());
  }

  // Just this film has an NFO file. The others show what a name alone yields, with a year in
  // brackets, with a picture beside it, or with no year.
  File(m_tree / "films/Amber.Harbour.2001.mkv", "video");
  File(m_tree / "films/Amber.Harbour.2001.nfo",
       "<movie><title>Amber Harbour</title><year>2001</year><plot>From the NFO.</plot></movie>");
  File(m_tree / "films/Big Blue Sky (2019).mkv", "video");
  File(m_tree / "films/Night Train (2021).mkv", "video");
  File(m_tree / "films/Night Train (2021)-poster.jpg", "picture");
  File(m_tree / "films/Unknown.Film.mkv", "video");
  File(m_tree / "shows/Harbour Watch/Harbour.Watch.S01E02.mkv", "video");
  File(m_tree / "shows/Harbour Watch/Harbour.Watch.S02E01.mkv", "video");
  File(m_tree / "clips/Quiet Song (2018).mkv", "video");
  const std::string films = m_tree.Path("films") + "/";
  const std::string shows = m_tree.Path("shows") + "/";
  const std::string clips = m_tree.Path("clips") + "/";
  AddSource(films, "metadata.pemtar.local.movies", ScraperContentMovies);
  AddSource(shows, "metadata.pemtar.local.tvshows", ScraperContentTvShows);
  AddSource(clips, "metadata.pemtar.local.musicvideos", ScraperContentMusicVideos);

  for (const std::string& source : {films, shows, clips})
    Scan(source);

  // Without an NFO file the plot stays empty. Unknown.Film.mkv has no year in its name, which is
  // stored as 0.
  EXPECT_EQ(Sql("SELECT c00, c01, c07 FROM movie ORDER BY c00"),
            (Rows{{"Amber Harbour", "From the NFO.", "2001"},
                  {"Big Blue Sky", "", "2019"},
                  {"Night Train", "", "2021"},
                  {"Unknown Film", "", "0"}}))
      << m_scanLog;
  // The media type must be part of the condition, because ids are counted per table and a show may
  // have the same id as a film.
  EXPECT_EQ(Sql("SELECT art.type, art.url FROM art JOIN movie ON art.media_id = movie.idMovie "
                "WHERE art.media_type = 'movie' AND movie.c00 = 'Night Train'"),
            (Rows{{"poster", m_tree.Path("films/Night Train (2021)-poster.jpg")}}));
  EXPECT_EQ(Sql("SELECT c00 FROM tvshow"), (Rows{{"Harbour Watch"}})) << m_scanLog;
  // The columns are season and episode: S01E02 gives 1 and 2, S02E01 gives 2 and 1.
  EXPECT_EQ(Sql("SELECT c12, c13 FROM episode ORDER BY c12, c13"), (Rows{{"1", "2"}, {"2", "1"}}))
      << m_scanLog;
  EXPECT_EQ(Sql("SELECT c00, c07 FROM musicvideo"), (Rows{{"Quiet Song", "2018"}})) << m_scanLog;
  EXPECT_EQ(m_scanLog.find("No information found"), std::string::npos) << m_scanLog;
  EXPECT_EQ(Requests(), "");
}

} // namespace
