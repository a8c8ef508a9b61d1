// A library export read back into an empty library through the scanner,
// checked with the sqlite3 tool.
#include "core/DateTime.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettingsServices.h"
#include "settings/SettingsWiring.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/scanner/VideoScannerWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Works on a temporary database folder and a temporary file tree, with the real wiring in place,
// so that an import passes through the same slots as in the program. Results are read with the
// sqlite3 tool and not through the database class under test.
class LibraryImportTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // asked for here to stop this one as well.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_folder.IsValid());
    ASSERT_TRUE(m_tree.IsValid());
    testsupport::WireVfs();
    WireSettings();
    WireVideo();
    WireVideoDatabase();
    WireVideoScanner();
    CAdvancedSettings::GetInstance().Initialize();
    CDatabaseManager::GetInstance().Initialize(false);
    // The add-on system is not there: one scraper id counts as installed.
    m_library.Update([](VideoDatabaseServices& table) {
      // Document() names two scrapers: "metadata.test" passes this check and "metadata.gone" does
      // not, which gives the tests one folder of each kind.
      table.isScraperEnabled = [](const std::string& id) { return id == "metadata.test"; };
    });
    // Ends in a slash, because file names are appended to it by plain concatenation.
    m_export = m_tree.Path("export") + "/";
    for (const char* dir : {"actors", "movies", "musicvideos", "tvshows/Show"})
      std::filesystem::create_directories(m_export + dir);
  }
  // The database manager and the advanced settings are singletons that outlive the fixture, so
  // both are put back before the next test.
  void TearDown() override
  {
    CDatabaseManager::GetInstance().Deinitialize();
    CAdvancedSettings::GetInstance().Initialize();
    LoadedSettingsTest::TearDown();
  }

  // Only a path as text: the tests create no media files, and the import has to store the items
  // all the same.
  std::string Media(const std::string& relative) const { return m_tree.Path("media/" + relative); }
  // Replaces the whole file, so one test can import several texts in turn.
  void WriteExport(const std::string& text) const
  {
    std::ofstream(m_export + "videodb.xml") << text;
  }
  // A movie with art, a show with two episodes, a folder with a known
  // scraper and one whose scraper is not installed.
  std::string Document() const
  {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
           "<videodb><version>1</version>"
           "<movie><title>A Film</title><year>2001</year><file>film.mkv</file><path>" +
           Media("films/") + "</path><filenameandpath>" + Media("films/film.mkv") +
           "</filenameandpath><art><poster>http://img/p.jpg</poster></art></movie>"
           "<tvshow><title>Show</title><path>" +
           Media("tv/Show") +
           "</path>"
           "<episodedetails><title>One</title><season>1</season><episode>1</episode><path>" +
           Media("tv/Show/") + "</path><filenameandpath>" + Media("tv/Show/e1.mkv") +
           "</filenameandpath></episodedetails>"
           "<episodedetails><title>Two</title><season>1</season><episode>2</episode><path>" +
           Media("tv/Show/") + "</path><filenameandpath>" + Media("tv/Show/e2.mkv") +
           "</filenameandpath></episodedetails></tvshow>"
           "<paths><path><url>" +
           Media("films/") +
           "</url><scanrecursive>2147483647</scanrecursive><usefoldernames>true</"
           "usefoldernames><content>movies</content><scraperpath>metadata.test</scraperpath></"
           "path>"
           "<path><url>" +
           Media("tv/") +
           "</url><scanrecursive>0</scanrecursive><usefoldernames>false</usefoldernames>"
           "<content>tvshows</content><scraperpath>metadata.gone</scraperpath></path></paths>"
           "</videodb>";
  }
  // As the settings' import action runs it.
  void Import() { GetServices<MediaSettingsServices>()->importVideoLibrary(m_export); }
  // Opens the database file by its name on disk, which must match the name the library gives it.
  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_folder.Path("ZeVozora100.db"), sql);
  }

  // The order of the members matters: m_databases is built from m_folder, so m_folder must come
  // first, and it is destroyed after it.
  testsupport::CTempFolder m_folder{"pemtar-importdb"};
  testsupport::CTempFolder m_tree{"pemtar-importtree"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  testsupport::CScopedServices<VideoDatabaseServices> m_library;
  std::string m_export;
};

// Follows the values of Document() into their columns: the title, year and episode numbers, and
// for the films folder "true" turning into 1 while 2147483647, the largest 32-bit int, survives
// unchanged.
TEST_F(LibraryImportTest, ItemsPathsAndScrapersComeBack)
{
  WriteExport(Document());
  // The art copies of the export are where the export puts them.
  const std::string poster = m_export + "movies/A_Film_2001-poster.jpg";
  // The name is made of the title with its space replaced and the year, plus the art type: "A
  // Film", 2001 and poster give A_Film_2001-poster.jpg. As this file exists, the poster row must
  // hold its path and not the http address from the XML.
  std::ofstream(poster) << "jpg";
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  Import();
  // No video source is set up: both folders are added, and said to lie
  // outside the sources.
  EXPECT_EQ(2u, log.Count("lies in no video source"));

  EXPECT_EQ((Rows{{"A Film", "2001"}}), Sql("SELECT c00, c07 FROM movie"));
  EXPECT_EQ((Rows{{"Show"}}), Sql("SELECT c00 FROM tvshow"));
  EXPECT_EQ((Rows{{"One", "1", "1"}, {"Two", "1", "2"}}),
            Sql("SELECT c00, c12, c13 FROM episode ORDER BY c13"));
  EXPECT_EQ((Rows{{poster}}),
            Sql("SELECT url FROM art WHERE media_type='movie' AND type='poster'"));
  EXPECT_EQ((Rows{{"movies", "metadata.test", "2147483647", "1"}}),
            Sql("SELECT strContent, strScraper, scanRecursive, useFolderNames FROM path "
                "WHERE strPath='" +
                Media("films/") + "'"));
  // The unknown scraper leaves its folder without one.
  const Rows tv = Sql("SELECT strScraper FROM path WHERE strPath='" + Media("tv/") + "'");
  ASSERT_EQ(1u, tv.size());
  // A missing scraper may come back as an empty string or as the text NULL, depending on what the
  // column holds; both count as none.
  EXPECT_TRUE(tv[0][0].empty() || tv[0][0] == "NULL") << tv[0][0];

  // A show already linked to its folder is replaced with its episodes.
  Import();
  // The second import of the same document must not add to the first: still one show and two
  // episodes, not two and four.
  EXPECT_EQ((Rows{{"1"}}), Sql("SELECT COUNT(*) FROM tvshow"));
  EXPECT_EQ((Rows{{"2"}}), Sql("SELECT COUNT(*) FROM episode"));
}

// What the export writes, imported into an emptied library, gives the same
// items, folders and scraper settings.
TEST_F(LibraryImportTest, AnExportComesBackAsItWas)
{
  WriteExport(Document());
  Import();
  // Reads names and paths and leaves row ids out, as these may differ after the items have been
  // deleted and added again.
  const auto dump = [this] {
    return std::vector<Rows>{
        Sql("SELECT c00, c07, strPath, strFileName FROM movie_view ORDER BY c00"),
        Sql("SELECT c00, strPath FROM tvshow_view ORDER BY c00"),
        Sql("SELECT c00, c12, c13, strPath, strFileName FROM episode_view ORDER BY c13"),
        Sql("SELECT strPath, strContent, strScraper, scanRecursive, useFolderNames FROM path "
            "WHERE strScraper != '' ORDER BY strPath"),
    };
  };
  const std::vector<Rows> before = dump();
  // Two empty dumps would compare equal too, so the counts make sure there is something to lose.
  // The last one is 1 and not 2 because the tv folder has no scraper and the query leaves it out.
  ASSERT_EQ(1u, before[0].size());
  ASSERT_EQ(2u, before[2].size());
  ASSERT_EQ(1u, before[3].size());

  const std::string out = m_tree.Path("out");
  std::filesystem::create_directories(out);
  {
    // The block ends the library's own connection before the sqlite3 tool changes the same file
    // from outside.
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    db.ExportToXML(out);
    db.Close();
  }
  // The tool must print nothing. Emptying the tables by hand ensures that whatever the second dump
  // finds was brought by the import.
  ASSERT_EQ("", dbtest::Sqlite3(m_folder.Path("ZeVozora100.db"),
                                "DELETE FROM movie; DELETE FROM tvshow; DELETE FROM episode; "
                                "DELETE FROM files; DELETE FROM path; DELETE FROM tvshowlinkpath; "
                                "DELETE FROM art; DELETE FROM seasons;"));
  // The export makes a folder of its own below "out", with the current date in its name, so the
  // import is pointed there instead of at the first document.
  m_export = out + "/vrin_videodb_" + CDateTime::GetCurrentDateTime().GetAsDBDate() + "/";
  Import();
  EXPECT_EQ(before, dump());
}

// The first import finds no videodb.xml at all. Then come XML that breaks off inside a movie, an
// empty file and plain text. The truncated one holds a readable title, so the zero counts show
// that a document is not imported up to the point where it breaks.
TEST_F(LibraryImportTest, MissingOrBrokenExportEndsSilently)
{
  Import();
  const std::string broken[] = {"<videodb><movie><title>x</title>", "", "not xml at all"};
  for (const std::string& text : broken)
  {
    WriteExport(text);
    Import();
  }
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT COUNT(*) FROM movie"));
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT COUNT(*) FROM path"));
}

} // namespace
