// Album and artist information in the built program on a display of its
// own: with a test album and artist scraper installed in the profile and
// set as the defaults, and information download on, a key's library update
// fills the library with what the scrapers read from a python3 site on
// 127.0.0.1, while the progress bar names the scraper and the album.

#include "application/test/MusicScraperOnDisplay.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/ServerProcess.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-musicscrape";

class MusicScrapeOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // The add-on in the profile's add-on folder, reading from the site.
  void Install(const std::string& id, const std::string& point, const std::string& document,
               const std::string& site)
  {
    InstallScraper(m_root / "home/.local/share/Mivo/addons", id,
                   std::string("Harbour Records ") +
                       (point.find("albums") != std::string::npos ? "albums" : "artists"),
                   point, document, site);
  }

  // The album's one song, tree/artist/album/01.mp3.
  static void Song(const std::string& tree, const std::string& artist, const std::string& album)
  {
    TaggedSong(tree + artist + "/" + album + "/01.mp3", album + " one", artist, album, 1, 1);
  }

  // A profile whose library updates download information through the
  // test's album and artist scrapers reading the site; F5 updates the
  // tree. Under ASSERT_NO_FATAL_FAILURE.
  void UseScrapers(const std::string& site, const std::string& tree)
  {
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    Install("metadata.albums.harbour", "vrin.metadata.scraper.albums", "albums.xml", site);
    Install("metadata.artists.harbour", "vrin.metadata.scraper.artists", "artists.xml", site);
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    ASSERT_NO_FATAL_FAILURE(SetMusicLibrary(settings, "downloadinfo", "true"));
    ASSERT_NO_FATAL_FAILURE(SetMusicLibrary(settings, "albumsscraper", "metadata.albums.harbour"));
    ASSERT_NO_FATAL_FAILURE(
        SetMusicLibrary(settings, "artistsscraper", "metadata.artists.harbour"));
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
    testsupport::WriteFile(UserData() / "keymaps/library.xml",
                           "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                               "\")</f5></keyboard></global></keymap>");
  }

  // One setting of the music library group in the program's own file.
  static void SetMusicLibrary(std::string& settings, const std::string& name,
                              const std::string& value)
  {
    const size_t group = settings.find("<musiclibrary>");
    ASSERT_NE(group, std::string::npos) << settings;
    const size_t at = settings.find("<" + name, group);
    ASSERT_NE(at, std::string::npos) << name;
    const std::string close = "</" + name + ">";
    const size_t end = settings.find(close, at);
    ASSERT_NE(end, std::string::npos) << name;
    settings.replace(at, end + close.size() - at, "<" + name + ">" + value + close);
  }
};

TEST_F(MusicScrapeOnDisplayTest, ALibraryUpdateStoresWhatTheScrapersFind)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  fs::create_directories(Shots);

  testsupport::CServerProcess server;
  const std::string www = m_root.Path("www");
  std::string site;
  ASSERT_NO_FATAL_FAILURE(StartScrapeSite(server, m_root, site));

  // Two albums of two artists; the first album's details come slowly, so
  // that the progress bar shows the look-up.
  const std::string tree = m_root.Path("music") + "/";
  const std::vector<std::array<std::string, 3>> albums = {{"Harbour", "Tide", "/slow/album/"},
                                                          {"Delta", "Ebb", "/album/"}};
  for (const auto& [artist, album, details] : albums)
  {
    ASSERT_NO_FATAL_FAILURE(Song(tree, artist, album));
    Write(fs::path(www) / "search" / (album + ".xml"),
          "<results><entity><title>" + album + "</title><artist>" + artist +
              "</artist><relevance>0.99</relevance><url>" + site + details + album +
              ".xml</url></entity></results>");
    Write(fs::path(www) / "album" / (album + ".xml"), "<album><title>" + album +
                                                          "</title><review>Review of " + album +
                                                          ".</review><mood>Calm</mood></album>");
    Write(fs::path(www) / "search" / ("artist-" + artist + ".xml"),
          "<results><entity><title>" + artist + "</title><url>" + site + "/artist/" + artist +
              ".xml</url></entity></results>");
    Write(fs::path(www) / "artist" / (artist + ".xml"), "<artist><name>" + artist +
                                                            "</name><biography>Life of " + artist +
                                                            ".</biography></artist>");
  }

  ASSERT_NO_FATAL_FAILURE(UseScrapers(site, tree));
  const fs::path database = UserData() / "Database/ZeZovod56.db";
  const auto rows = [&database](const std::string& sql) {
    std::string out;
    testsupport::RunToolForOutput({"sqlite3", database.string(), sql}, out, true);
    return out;
  };

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  std::this_thread::sleep_for(2s);
  Key("F5");
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return ReadFile(m_root / "requests.log").find("GET /slow/album/Tide.xml") !=
               std::string::npos;
      },
      60s))
      << Log();
  std::this_thread::sleep_for(1500ms);
  Capture(m_xvfb.Display(), Shots / "fetching.png");
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();
  EXPECT_EQ(rows("SELECT strAlbum, strReview, strMoods FROM album ORDER BY strAlbum"),
            "Ebb|Review of Ebb.|Calm\nTide|Review of Tide.|Calm\n");
  EXPECT_EQ(rows("SELECT strArtist, strBiography FROM artist ORDER BY strArtist"),
            "Delta|Life of Delta.\nHarbour|Life of Harbour.\n");
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// An artist the scraper cannot find, with three albums it does find: one
// scan asks for the artist once, not once for each album.
TEST_F(MusicScrapeOnDisplayTest, AnArtistTheScraperCannotFindIsAskedForOnceAScan)
{
  testsupport::CServerProcess server;
  const std::string www = m_root.Path("www");
  std::string site;
  ASSERT_NO_FATAL_FAILURE(StartScrapeSite(server, m_root, site));

  const std::string tree = m_root.Path("music") + "/";
  for (const std::string album : {"Ash", "Birch", "Cedar"})
  {
    ASSERT_NO_FATAL_FAILURE(Song(tree, "Nobody", album));
    Write(fs::path(www) / "search" / (album + ".xml"),
          "<results><entity><title>" + album +
              "</title><artist>Nobody</artist><relevance>0.99</relevance><url>" + site + "/album/" +
              album + ".xml</url></entity></results>");
    Write(fs::path(www) / "album" / (album + ".xml"),
          "<album><title>" + album + "</title><review>Wood.</review></album>");
  }

  ASSERT_NO_FATAL_FAILURE(UseScrapers(site, tree));

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  ASSERT_NO_FATAL_FAILURE(ScanByKey());
  const std::string requests = ReadFile(m_root / "requests.log");
  EXPECT_EQ(CountOf(requests, "GET /album/"), 3u) << requests;
  EXPECT_EQ(CountOf(requests, "GET /search/artist-Nobody.xml"), 1u) << requests;
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
