#pragma once

// An album and an artist scraper add-on written into the profile's add-on
// folder and set as the defaults, reading the pages of a python3 web site on
// 127.0.0.1 that the test fills; a music library in a folder of the test's
// own, read back with the sqlite3 tool. Everything is wired as the program
// wires it.

#include "addons/scrapers/test/ScraperFixture.h"
#include "core/Log.h"
#include "database/test/DatabaseTestSupport.h"
#include "gui/LocalizeStrings.h"
#include "music/ArtistCredit.h"
#include "music/MusicWiring.h"
#include "music/Song.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "music/scanner/MusicScannerWiring.h"
#include "music/tags/MusicTagsWiring.h"
#include "pictures/lib/PicturesWiring.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace musicscrapetest
{

using Rows = std::vector<std::vector<std::string>>;

constexpr const char* AlbumScraperId = "metadata.albums.fixture";
constexpr const char* ArtistScraperId = "metadata.artists.fixture";

inline std::string TestData(const std::string& name)
{
  return testsupport::ReadFile(std::filesystem::path(PEMTAR_TEST_DATA) / name);
}

// The test's web site: files below Root(), requests in Requests().
class CScrapeSite
{
public:
  CScrapeSite()
  {
    std::filesystem::create_directories(Root());
    const std::string portFile = m_folder.Path("port");
    m_process.Spawn({"/usr/bin/python3", PEMTAR_TEST_DATA "/scrape_server.py", Root().string(),
                     portFile, m_folder.Path("requests.log")},
                    m_folder.Path("server.log"));
    if (testsupport::Eventually([&] { return std::filesystem::exists(portFile); },
                                std::chrono::seconds(20)))
      m_port = std::stoi(testsupport::ReadFile(portFile));
  }

  bool Running() const { return m_port > 0; }
  // http://127.0.0.1:PORT without a closing slash.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  std::filesystem::path Root() const { return std::filesystem::path(m_folder.Folder()) / "www"; }
  void Page(const std::string& path, const std::string& text) const
  {
    const std::filesystem::path file = Root() / path;
    std::filesystem::create_directories(file.parent_path());
    testsupport::WriteFile(file, text);
  }
  // "METHOD PATH" a line, since the site started.
  std::string Requests() const
  {
    const std::filesystem::path log = std::filesystem::path(m_folder.Folder()) / "requests.log";
    return std::filesystem::exists(log) ? testsupport::ReadFile(log) : std::string();
  }

private:
  testsupport::CTempFolder m_folder{"pemtar-scrapesite"};
  testsupport::CServerProcess m_process;
  int m_port = 0;
};

// A search results page: one entity per (title, artist, relevance, page);
// a negative relevance gives none.
struct Hit
{
  std::string title;
  std::string artist;
  float relevance = -1;
  std::string page;
};

class CMusicScrapeTest : public scraperstest::CScraperTest
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    CScraperTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_site.Running());
    WireMusic();
    WireMusicTags();
    WireMusicDatabase();
    WirePictures();
    WireMusicScanner();
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(
        testsupport::ShippedEnglishFile(), true));
    const std::string settings = scraperstest::ServerSettings(m_site.Url());
    AddScraper(AlbumScraperId, "vrin.metadata.scraper.albums", "", "", TestData("albums.xml"),
               settings);
    AddScraper(ArtistScraperId, "vrin.metadata.scraper.artists", "", "", TestData("artists.xml"),
               settings);
    Rescan();
    if (HasFatalFailure())
      return;
    CSettings::Get().SetString(CSettings::SETTING_MUSICLIBRARY_ALBUMSSCRAPER, AlbumScraperId);
    CSettings::Get().SetString(CSettings::SETTING_MUSICLIBRARY_ARTISTSSCRAPER, ArtistScraperId);
    ASSERT_TRUE(m_db.Open());
  }

  void TearDown() override
  {
    m_db.Close();
    CDatabaseManager::GetInstance().Deinitialize();
    CScraperTest::TearDown();
  }

  Rows Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_databaseFolder.Path("ZeZovod56.db"), sql);
  }

  static std::string Results(const std::vector<Hit>& hits)
  {
    std::string page = "<results>";
    for (const Hit& hit : hits)
    {
      page += "<entity><title>" + hit.title + "</title>";
      if (!hit.artist.empty())
        page += "<artist>" + hit.artist + "</artist>";
      if (hit.relevance >= 0)
        page += "<relevance>" + std::to_string(hit.relevance) + "</relevance>";
      page += "<url>" + hit.page + "</url></entity>";
    }
    return page + "</results>";
  }

  // An album details page with a review, a mood, a genre, a year and a
  // thumb served by the site.
  std::string AlbumPage(const std::string& title, const std::string& review,
                        const std::string& genre = "Folk", int year = 1999) const
  {
    return "<album><title>" + title + "</title><review>" + review +
           "</review><mood>Calm</mood><genre>" + genre + "</genre><year>" + std::to_string(year) +
           "</year><thumb>" + m_site.Url() + "/thumb/" + title + ".png</thumb></album>";
  }

  std::string ArtistPage(const std::string& name, const std::string& biography) const
  {
    return "<artist><name>" + name + "</name><born>1970</born><biography>" + biography +
           "</biography><thumb>" + m_site.Url() + "/thumb/" + name + ".png</thumb></artist>";
  }

  // A stored album of one song below the folder, by one artist.
  CAlbum StoredAlbum(const std::string& name, const std::string& artist, const std::string& folder,
                     const std::string& genre = "Rock", int year = 2001)
  {
    CAlbum album;
    album.strAlbum = name;
    album.genre = {genre};
    album.iYear = year;
    if (!artist.empty())
      album.artistCredits = {CArtistCredit(artist, "", "")};
    CSong song;
    song.strFileName = folder + name + ".mp3";
    song.strTitle = name;
    song.iTrack = 1;
    song.genre = {genre};
    song.artistCredits = {CArtistCredit(artist.empty() ? "Someone" : artist, "", "")};
    album.songs.push_back(song);
    EXPECT_TRUE(m_db.AddAlbum(album));
    album.strPath = folder;
    return album;
  }

  CScrapeSite m_site;
  CMusicDatabase m_db;
};

} // namespace musicscrapetest
