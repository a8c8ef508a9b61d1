// A path's own scraper in the music library's content table: stored,
// found along the library tree, and asked for by the scraper add-on; the
// table is read back with the sqlite3 tool.

#include "music/database/MusicScraperServices.h"
#include "music/scanner/test/MusicScrapeFixture.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

namespace
{

using musicscrapetest::AlbumScraperId;
using musicscrapetest::ArtistScraperId;
using musicscrapetest::Rows;

class MusicScraperSettingsTest : public musicscrapetest::CMusicScrapeTest
{
protected:
  const MusicScraperServices& Services() const { return *GetServices<MusicScraperServices>(); }

  // The default scraper of the type with its site set to the text.
  ADDON::ScraperPtr WithServer(int type, const std::string& server) const
  {
    ADDON::ScraperPtr scraper = Services().defaultScraper(type);
    std::string settings = Services().pathRecord(*scraper).settings;
    const size_t at = settings.find(m_site.Url());
    settings.replace(at, m_site.Url().size(), server);
    Services().setPathSettings(*scraper, type == 9 ? "albums" : "artists", settings);
    return scraper;
  }

  // The id of the scraper found for the path and whether its settings
  // name the server; "" when none was found.
  std::pair<std::string, bool> Found(const std::string& path, int type, const std::string& server)
  {
    ADDON::ScraperPtr scraper;
    if (!m_db.GetScraperForPath(path, scraper, type) || scraper == nullptr)
      return {"", false};
    return {scraper->ID(),
            Services().pathRecord(*scraper).settings.find(server) != std::string::npos};
  }
};

TEST_F(MusicScraperSettingsTest, OneRowPerPathWithItsSettings)
{
  const std::string path = "/music/O'Brien/";
  ASSERT_TRUE(m_db.SetScraperForPath(path, WithServer(9, "http://first.test")));
  ASSERT_TRUE(m_db.SetScraperForPath(path, WithServer(9, "http://second.test")));
  const Rows rows = Sql(
      "SELECT strPath, strScraperPath, strContent, instr(strSettings, 'http://second.test') > "
      "0 FROM content");
  EXPECT_EQ(rows, (Rows{{path, AlbumScraperId, "albums", "1"}}));
  EXPECT_EQ(Found(path, 9, "http://second.test"),
            std::make_pair(std::string(AlbumScraperId), true));
}

TEST_F(MusicScraperSettingsTest, LibraryNodesFallBackAlongTheTree)
{
  ASSERT_TRUE(m_db.SetScraperForPath("musicdb://artists/", WithServer(10, "http://artists.test")));
  // An artist node without a row of its own takes the top node's.
  EXPECT_EQ(Found("musicdb://artists/5/", 10, "http://artists.test"),
            std::make_pair(std::string(ArtistScraperId), true));

  // An album below the artist tries the album rows first.
  ASSERT_TRUE(m_db.SetScraperForPath("musicdb://albums/", WithServer(9, "http://albums.test")));
  EXPECT_EQ(Found("musicdb://artists/5/7/", 9, "http://albums.test"),
            std::make_pair(std::string(AlbumScraperId), true));
  ASSERT_TRUE(m_db.SetScraperForPath("musicdb://albums/7/", WithServer(9, "http://seven.test")));
  EXPECT_EQ(Found("musicdb://artists/5/7/", 9, "http://seven.test"),
            std::make_pair(std::string(AlbumScraperId), true));

  // A source folder without a row gets the default of the type asked for,
  // with the add-on's own settings.
  EXPECT_EQ(Found("/music/Other/", 10, m_site.Url()),
            std::make_pair(std::string(ArtistScraperId), true));
  EXPECT_EQ(Found("/music/Other/", 9, m_site.Url()),
            std::make_pair(std::string(AlbumScraperId), true));
}

TEST_F(MusicScraperSettingsTest, ARowOfAGoneAddonGivesTheDefaultWithoutItsSettings)
{
  ASSERT_EQ(testsupport::RunTool({"sqlite3", m_databaseFolder.Path("ZeZovod56.db"),
                                  "INSERT INTO content VALUES ('/music/Gone/', "
                                  "'metadata.albums.gone', 'albums', "
                                  "'<settings><setting id=\"server\">http://gone.test</setting>"
                                  "</settings>')"}),
            0);
  EXPECT_EQ(Found("/music/Gone/", 9, m_site.Url()),
            std::make_pair(std::string(AlbumScraperId), true));
}

TEST_F(MusicScraperSettingsTest, AnIdStoredOnlyUnderALibraryNodeIsInUse)
{
  const ADDON::ScraperPtr albums = Services().defaultScraper(9);
  const ADDON::ScraperPtr artists = Services().defaultScraper(10);
  EXPECT_FALSE(albums->IsInUse());
  ASSERT_TRUE(m_db.SetScraperForPath("musicdb://genres/3/", albums));
  EXPECT_TRUE(m_db.ScraperInUse(AlbumScraperId));
  EXPECT_FALSE(m_db.ScraperInUse(ArtistScraperId));
  // The add-on asks through the program's wiring.
  EXPECT_TRUE(albums->IsInUse());
  EXPECT_FALSE(artists->IsInUse());
}

} // namespace
