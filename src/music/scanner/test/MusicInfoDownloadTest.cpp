// Album and artist information downloaded through the installed test
// scrapers from the test's site, or read from NFO files, and stored in the
// library; the library is read back with the sqlite3 tool.

#include "music/database/MusicAlbumInfo.h"
#include "music/database/MusicArtistInfo.h"
#include "music/database/MusicScraperServices.h"
#include "music/scanner/MusicInfoScanner.h"
#include "music/scanner/test/MusicScrapeFixture.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace
{

using MUSIC_INFO::CMusicInfoScanner;
using musicscrapetest::Hit;
using musicscrapetest::Rows;

class MusicInfoDownloadTest : public musicscrapetest::CMusicScrapeTest
{
protected:
  ADDON::ScraperPtr Default(int type) const
  {
    return GetServices<MusicScraperServices>()->defaultScraper(type);
  }
  // A clone whose site does not answer.
  ADDON::ScraperPtr Stalled(int type) const
  {
    ADDON::ScraperPtr scraper = Default(type);
    const MusicScraperServices& services = *GetServices<MusicScraperServices>();
    std::string settings = services.pathRecord(*scraper).settings;
    const size_t at = settings.find(m_site.Url());
    if (at != std::string::npos)
      settings.replace(at, m_site.Url().size(), m_site.Url() + "/stall");
    services.setPathSettings(*scraper, type == 9 ? "albums" : "artists", settings);
    return scraper;
  }
  std::string Folder(const std::string& name) const
  {
    std::filesystem::create_directories(m_tree.Path(name));
    return m_tree.Path(name) + "/";
  }
  std::string Site(std::string text) const
  {
    for (size_t at = text.find("{site}"); at != std::string::npos; at = text.find("{site}"))
      text.replace(at, 6, m_site.Url());
    return text;
  }

  // A one-second song tagged by ffmpeg.
  bool Song(const std::string& relative, const std::string& artist, const std::string& album)
  {
    const std::string path = m_tree.Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return testsupport::RunTool({"ffmpeg",    "-v",
                                 "error",     "-y",
                                 "-f",        "lavfi",
                                 "-i",        "sine=frequency=440:duration=1",
                                 "-ac",       "1",
                                 "-c:a",      "libmp3lame",
                                 "-b:a",      "32k",
                                 "-metadata", "title=" + album + " one",
                                 "-metadata", "artist=" + artist,
                                 "-metadata", "album_artist=" + artist,
                                 "-metadata", "album=" + album,
                                 "-metadata", "track=1",
                                 path},
                                "", "", false, std::chrono::seconds(60)) == 0;
  }

  testsupport::CTempFolder m_tree{"pemtar-musicinfo"};
};

struct AlbumCase
{
  const char* what;
  std::string artist;
  std::string musicBrainzId;
  // album.nfo beside the music, {site} standing for the site; "" for none.
  std::string nfo;
  std::vector<Hit> hits;
  CMusicInfoScanner::InfoRet result;
  // The review stored, which names the page it came from; "" for none.
  std::string review;
  // No search was asked for.
  bool searchSkipped;
};

TEST_F(MusicInfoDownloadTest, TheAlbumCasesPickTheirSourceAndTheirMatch)
{
  for (const char* page : {"nfo", "first", "second", "third", "mbid-1"})
    m_site.Page((std::string(page) == "mbid-1" ? "mbid/" : "album/") + std::string(page) + ".xml",
                AlbumPage("Scraped", std::string("From ") + page + "."));
  const std::string site = m_site.Url();
  const std::vector<AlbumCase> cases = {
      {"full nfo",
       "Harbour",
       "",
       "<album><title>Nfo</title><review>From the file.</review></album>",
       {{"", "Harbour", 0.99f, site + "/album/first.xml"}},
       CMusicInfoScanner::InfoAdded,
       "From the file.",
       true},
      {"nfo url",
       "Harbour",
       "",
       "Details at {site}/album/nfo.xml\n",
       {},
       CMusicInfoScanner::InfoAdded,
       "From nfo.",
       true},
      {"damaged nfo",
       "Harbour",
       "",
       "<album><title>Tide",
       {{"", "Harbour", 0.97f, site + "/album/first.xml"}},
       CMusicInfoScanner::InfoAdded,
       "From first.",
       false},
      // An NFO file is small: a larger one is not read.
      {"oversized nfo",
       "Harbour",
       "",
       "<album><title>Nfo</title><review>" + std::string(1024 * 1024, 'x') + "</review></album>",
       {{"", "Harbour", 0.97f, site + "/album/first.xml"}},
       CMusicInfoScanner::InfoAdded,
       "From first.",
       false},
      {"musicbrainz id",
       "Harbour",
       "mbid-1",
       "",
       {{"", "Harbour", 0.99f, site + "/album/first.xml"}},
       CMusicInfoScanner::InfoAdded,
       "From mbid-1.",
       true},
      {"best of two",
       "Harbour",
       "",
       "",
       {{"", "Harbour", 0.96f, site + "/album/first.xml"},
        {"", "Harbour", 0.97f, site + "/album/second.xml"}},
       CMusicInfoScanner::InfoAdded,
       "From second.",
       false},
      {"certain stops",
       "Harbour",
       "",
       "",
       {{"", "Harbour", 0.96f, site + "/album/first.xml"},
        {"", "Harbour", 0.999f, site + "/album/second.xml"},
        {"", "Harbour", 1.0f, site + "/album/third.xml"}},
       CMusicInfoScanner::InfoAdded,
       "From second.",
       false},
      {"one below",
       "Harbour",
       "",
       "",
       {{"", "Harbour", 0.94f, site + "/album/first.xml"}},
       CMusicInfoScanner::InfoNotFound,
       "",
       false},
      {"no album artist",
       "",
       "",
       "",
       {{"", "Harbour", -1, site + "/album/first.xml"}},
       CMusicInfoScanner::InfoNotFound,
       "",
       false},
      {"nothing found", "Harbour", "", "", {}, CMusicInfoScanner::InfoNotFound, "", false},
  };

  CMusicInfoScanner scanner;
  int n = 0;
  for (const AlbumCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    // An album of its own, which the hits name.
    const std::string name = "Tide" + std::to_string(++n);
    const std::string folder = Folder(name);
    CAlbum album = StoredAlbum(name, c.artist, folder);
    album.strMusicBrainzAlbumID = c.musicBrainzId;
    if (!c.nfo.empty())
      testsupport::WriteFile(folder + "album.nfo", Site(c.nfo));
    std::vector<Hit> hits = c.hits;
    for (Hit& hit : hits)
      hit.title = name;
    m_site.Page("search/" + name + ".xml", Results(hits));
    const size_t before = m_site.Requests().size();
    testsupport::CLogCapture log;

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(scanner.UpdateDatabaseAlbumInfo(album, Default(9), false), c.result);
    const auto took = std::chrono::steady_clock::now() - started;

    const std::string requests = m_site.Requests().substr(before);
    EXPECT_EQ(requests.find("/search/") == std::string::npos, c.searchSkipped) << requests;
    const Rows stored = Sql("SELECT ifnull(strReview, ''), lastScraped IS NOT NULL FROM album "
                            "WHERE idAlbum=" +
                            std::to_string(album.idAlbum));
    EXPECT_EQ(stored, (Rows{{c.review, c.review.empty() ? "0" : "1"}}));
    if (std::string(c.what) == "full nfo")
    {
      EXPECT_EQ(requests, "");
      EXPECT_TRUE(log.Has("Got details from nfo"));
    }
    if (std::string(c.what) == "damaged nfo" || std::string(c.what) == "oversized nfo")
    {
      EXPECT_TRUE(log.Has("Unable to find an url in nfo file: " + folder + "album.nfo"));
    }
    if (std::string(c.what) == "musicbrainz id")
    {
      EXPECT_GE(took, std::chrono::milliseconds(2000));
    }
    if (c.result == CMusicInfoScanner::InfoNotFound)
    {
      EXPECT_TRUE(log.Has("No information found for the album \"" + name + "\""));
    }
  }
}

TEST_F(MusicInfoDownloadTest, TheScrapedAlbumIsMergedWithOrWithoutTheTagsWinning)
{
  m_site.Page("album/tide.xml", AlbumPage("Tide", "Waves.", "Folk", 1999));
  m_site.Page("search/Tide.xml",
              Results({{"Tide", "Harbour", 0.99f, m_site.Url() + "/album/tide.xml"}}));
  CMusicInfoScanner scanner;
  for (const bool override : {true, false})
  {
    SCOPED_TRACE(override);
    CSettings::Get().SetBool(CSettings::SETTING_MUSICLIBRARY_OVERRIDETAGS, override);
    CAlbum album = StoredAlbum("Tide", "Harbour", Folder(override ? "on" : "off"), "Rock", 2001);
    ASSERT_EQ(scanner.UpdateDatabaseAlbumInfo(album, Default(9), false),
              CMusicInfoScanner::InfoAdded);
    const std::string id = std::to_string(album.idAlbum);
    EXPECT_EQ(Sql("SELECT strReview, strMoods, strGenres, iYear FROM album WHERE idAlbum=" + id),
              (Rows{{"Waves.", "Calm", override ? "Folk" : "Rock", override ? "1999" : "2001"}}));
    // The thumb is only queued for the texture cache and named in the art
    // table.
    EXPECT_EQ(
        Sql("SELECT url FROM art WHERE media_type='album' AND type='thumb' AND media_id=" + id),
        (Rows{{m_site.Url() + "/thumb/Tide.png"}}));
  }
}

TEST_F(MusicInfoDownloadTest, AnArtistIsTakenFromItsNfoOrFromTheFirstOfSeveralHits)
{
  m_site.Page("artist/first.xml", ArtistPage("Harbour", "The first one."));
  m_site.Page("artist/second.xml", ArtistPage("Harbour", "The second one."));
  m_site.Page("search/artist-Harbour.xml",
              Results({{"Harbour", "", -1, m_site.Url() + "/artist/first.xml"},
                       {"Harbour", "", -1, m_site.Url() + "/artist/second.xml"}}));
  CAlbum album = StoredAlbum("Tide", "Harbour", Folder("Harbour/Tide"));
  CMusicInfoScanner scanner;

  CArtist artist;
  ASSERT_TRUE(m_db.GetArtist(album.artistCredits[0].GetArtistId(), artist, true));
  ASSERT_EQ(scanner.UpdateDatabaseArtistInfo(artist, Default(10), false),
            CMusicInfoScanner::InfoAdded);
  const std::string id = std::to_string(artist.idArtist);
  EXPECT_EQ(Sql("SELECT strBiography, strBorn, lastScraped IS NOT NULL FROM artist WHERE "
                "idArtist=" +
                id),
            (Rows{{"The first one.", "1970", "1"}}));

  // An artist.nfo whose discography lists albums: the artist element is
  // read, not the first album inside it.
  const std::string folder = Folder("Nfo");
  testsupport::WriteFile(folder + "artist.nfo",
                         "<artist><name>Harbour</name><biography>From the file.</biography>"
                         "<album><title>Tide</title><year>1999</year></album></artist>");
  artist.strPath = folder;
  const size_t before = m_site.Requests().size();
  ASSERT_EQ(scanner.UpdateDatabaseArtistInfo(artist, Default(10), false),
            CMusicInfoScanner::InfoAdded);
  // Only the texture cache may still be fetching the first scrape's thumb.
  std::istringstream asked(m_site.Requests().substr(before));
  for (std::string request; std::getline(asked, request);)
    EXPECT_NE(std::string::npos, request.find(" /thumb/")) << request;
  EXPECT_EQ(Sql("SELECT strBiography FROM artist WHERE idArtist=" + id),
            (Rows{{"From the file."}}));
  EXPECT_EQ(Sql("SELECT strAlbum, strYear FROM discography WHERE idArtist=" + id),
            (Rows{{"Tide", "1999"}}));
}

// With no scraper installed only a full NFO beside the music informs; an
// album or artist without one is an error, stored and asked of no site.
TEST_F(MusicInfoDownloadTest, WithoutAScraperOnlyAFullNfoInforms)
{
  CMusicInfoScanner scanner;
  const std::string withNfo = Folder("Sea/Tide");
  testsupport::WriteFile(withNfo + "album.nfo",
                         "<album><title>Tide</title><review>From the file.</review></album>");
  CAlbum tide = StoredAlbum("Tide", "Sea", withNfo);
  CAlbum bare = StoredAlbum("Bare", "Sea", Folder("Sea/Bare"));
  const size_t before = m_site.Requests().size();
  EXPECT_EQ(scanner.UpdateDatabaseAlbumInfo(tide, nullptr, false), CMusicInfoScanner::InfoAdded);
  EXPECT_EQ(scanner.UpdateDatabaseAlbumInfo(bare, nullptr, false), CMusicInfoScanner::InfoError);
  EXPECT_EQ(Sql("SELECT strAlbum, ifnull(strReview, ''), lastScraped IS NOT NULL FROM album "
                "ORDER BY strAlbum"),
            (Rows{{"Bare", "", "0"}, {"Tide", "From the file.", "1"}}));

  CArtist artist;
  ASSERT_TRUE(m_db.GetArtist(tide.artistCredits[0].GetArtistId(), artist, true));
  EXPECT_EQ(scanner.UpdateDatabaseArtistInfo(artist, nullptr, false), CMusicInfoScanner::InfoError);
  testsupport::WriteFile(Folder("Sea") + "artist.nfo",
                         "<artist><name>Sea</name><biography>Waves.</biography></artist>");
  artist.strPath = Folder("Sea");
  EXPECT_EQ(scanner.UpdateDatabaseArtistInfo(artist, nullptr, false), CMusicInfoScanner::InfoAdded);
  EXPECT_EQ(
      Sql("SELECT strBiography FROM artist WHERE idArtist=" + std::to_string(artist.idArtist)),
      (Rows{{"Waves."}}));
  EXPECT_EQ(m_site.Requests().substr(before), "");
}

TEST_F(MusicInfoDownloadTest, NotFoundIsLoggedWithoutThePassword)
{
  m_site.Page("search/Tide.xml", Results({{"Tide", "Harbour", 0.5f, m_site.Url() + "/x.xml"}}));
  CAlbum album = StoredAlbum("Tide", "Harbour", Folder("Tide"));
  album.strPath = "http://user:secret@127.0.0.1:" + m_site.Url().substr(17) + "/music/Tide/";
  testsupport::CLogCapture log;
  CMusicInfoScanner scanner;
  EXPECT_EQ(scanner.UpdateDatabaseAlbumInfo(album, Default(9), false),
            CMusicInfoScanner::InfoNotFound);
  EXPECT_TRUE(log.Has("No information found for the album \"Tide\"")) << log.Text();
  EXPECT_TRUE(log.Has("/music/Tide/"));
  EXPECT_FALSE(log.Has("secret")) << log.Text();
}

TEST_F(MusicInfoDownloadTest, AStopCancelsADownloadFromASiteThatNeverAnswers)
{
  CAlbum album = StoredAlbum("Tide", "Harbour", Folder("Tide"));
  CMusicInfoScanner scanner;
  std::chrono::steady_clock::time_point stopped;
  std::thread stopper([&] {
    testsupport::Eventually(
        [&] { return m_site.Requests().find("GET /stall/search/Tide.xml") != std::string::npos; },
        std::chrono::seconds(20));
    stopped = std::chrono::steady_clock::now();
    scanner.StopScan(false);
  });
  EXPECT_EQ(scanner.UpdateDatabaseAlbumInfo(album, Stalled(9), false),
            CMusicInfoScanner::InfoCancelled);
  const auto ended = std::chrono::steady_clock::now();
  stopper.join();
  EXPECT_LT(ended - stopped, std::chrono::seconds(1));
  EXPECT_EQ(
      Sql("SELECT lastScraped IS NULL FROM album WHERE idAlbum=" + std::to_string(album.idAlbum)),
      (Rows{{"1"}}));
}

TEST_F(MusicInfoDownloadTest, AnOnlineScanStoresTheScrapedAlbumsAndArtists)
{
  ASSERT_TRUE(Song("Src/Harbour/Tide/01.mp3", "Harbour", "Tide"));
  ASSERT_TRUE(Song("Src/Delta/Ebb/01.mp3", "Delta", "Ebb"));
  for (const char* name : {"Tide", "Ebb"})
  {
    m_site.Page(std::string("album/") + name + ".xml",
                AlbumPage(name, std::string("Review of ") + name + "."));
    m_site.Page(std::string("search/") + name + ".xml",
                Results({{name, "", 0.99f, m_site.Url() + "/album/" + name + ".xml"}}));
  }
  for (const char* name : {"Harbour", "Delta"})
  {
    m_site.Page(std::string("artist/") + name + ".xml",
                ArtistPage(name, std::string("Life of ") + name + "."));
    m_site.Page(std::string("search/artist-") + name + ".xml",
                Results({{name, "", -1, m_site.Url() + "/artist/" + name + ".xml"}}));
  }

  CMusicInfoScanner scanner;
  scanner.StartScan(m_tree.Path("Src") + "/",
                    CMusicInfoScanner::ScanOnline | CMusicInfoScanner::ScanBackground);
  ASSERT_TRUE(
      testsupport::Eventually([&] { return !scanner.IsScanning(); }, std::chrono::seconds(60)));
  EXPECT_EQ(Sql("SELECT strAlbum, strReview, lastScraped IS NOT NULL FROM album ORDER BY "
                "strAlbum"),
            (Rows{{"Ebb", "Review of Ebb.", "1"}, {"Tide", "Review of Tide.", "1"}}));
  EXPECT_EQ(Sql("SELECT strArtist, strBiography, lastScraped IS NOT NULL FROM artist ORDER BY "
                "strArtist"),
            (Rows{{"Delta", "Life of Delta.", "1"}, {"Harbour", "Life of Harbour.", "1"}}));
}

TEST_F(MusicInfoDownloadTest, InformationFetchesForLibraryNodes)
{
  const auto page = [this](const std::string& album, const std::string& review) {
    m_site.Page("album/" + album + ".xml", AlbumPage(album, review));
    m_site.Page("search/" + album + ".xml",
                Results({{album, "", 0.99f, m_site.Url() + "/album/" + album + ".xml"}}));
  };
  page("Tide", "First Tide.");
  page("Ebb", "First Ebb.");
  for (const char* name : {"Harbour", "Delta"})
  {
    m_site.Page(std::string("artist/") + name + ".xml",
                ArtistPage(name, std::string("Life of ") + name + "."));
    m_site.Page(std::string("search/artist-") + name + ".xml",
                Results({{name, "", -1, m_site.Url() + "/artist/" + name + ".xml"}}));
  }
  StoredAlbum("Tide", "Harbour", Folder("Tide"));
  StoredAlbum("Ebb", "Delta", Folder("Ebb"));
  const auto fetch = [](const std::function<void(CMusicInfoScanner&)>& start) {
    CMusicInfoScanner scanner;
    start(scanner);
    return testsupport::Eventually([&] { return !scanner.IsScanning(); }, std::chrono::seconds(60));
  };
  const std::string reviews = "SELECT strAlbum, strReview FROM album ORDER BY strAlbum";

  ASSERT_TRUE(fetch([](CMusicInfoScanner& s) { s.StartAlbumInfoFetch("", false); }));
  EXPECT_EQ(Sql(reviews), (Rows{{"Ebb", "First Ebb."}, {"Tide", "First Tide."}}));

  // Scraped albums are skipped unless the fetch refreshes them.
  page("Tide", "Second Tide.");
  page("Ebb", "Second Ebb.");
  ASSERT_TRUE(fetch([](CMusicInfoScanner& s) { s.StartAlbumInfoFetch("", false); }));
  EXPECT_EQ(Sql(reviews), (Rows{{"Ebb", "First Ebb."}, {"Tide", "First Tide."}}));
  const std::string tide = Sql("SELECT idAlbum FROM album WHERE strAlbum='Tide'")[0][0];
  ASSERT_TRUE(fetch(
      [&](CMusicInfoScanner& s) { s.StartAlbumInfoFetch("musicdb://albums/" + tide, true); }));
  EXPECT_EQ(Sql(reviews), (Rows{{"Ebb", "First Ebb."}, {"Tide", "Second Tide."}}));

  ASSERT_TRUE(fetch([](CMusicInfoScanner& s) { s.StartArtistInfoFetch("", false); }));
  EXPECT_EQ(Sql("SELECT strArtist, strBiography FROM artist WHERE strBiography != '' ORDER BY "
                "strArtist"),
            (Rows{{"Delta", "Life of Delta."}, {"Harbour", "Life of Harbour."}}));
}

TEST_F(MusicInfoDownloadTest, AStopDuringAnOnlineScanEndsItPromptly)
{
  ASSERT_TRUE(Song("Src/Harbour/Tide/01.mp3", "Harbour", "Tide"));
  // The details never come, and libcurl alone would wait ten minutes for
  // them: only the stop ends the request sooner.
  m_site.Page("search/Tide.xml",
              Results({{"Tide", "", 0.99f, m_site.Url() + "/stall/album/Tide.xml"}}));
  CAdvancedSettings::GetInstance().curlLowSpeedTime = 600;
  CMusicInfoScanner scanner;
  scanner.StartScan(m_tree.Path("Src") + "/",
                    CMusicInfoScanner::ScanOnline | CMusicInfoScanner::ScanBackground);
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_site.Requests().find("GET /stall/album/Tide.xml") != std::string::npos; },
      std::chrono::seconds(60)));
  scanner.StopScan(false);
  // A bound for a hang only.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return !scanner.IsScanning(); }, std::chrono::seconds(120)));
  EXPECT_EQ(Sql("SELECT strAlbum, lastScraped IS NULL FROM album"), (Rows{{"Tide", "1"}}));
}

} // namespace
