// The scraper thread over the installed test scrapers and the test's site:
// searches, detail loads, and a cancel while the site does not answer.

#include "music/scanner/MusicInfoScraper.h"
#include "music/database/MusicScraperServices.h"
#include "music/scanner/test/MusicScrapeFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using MUSIC_GRABBER::CMusicAlbumInfo;
using MUSIC_GRABBER::CMusicInfoScraper;
using musicscrapetest::Hit;

// Each test puts pages on m_site, starts a search or a load on a CMusicInfoScraper and waits in
// Finish() before it reads the results, because the work runs on the scraper's own thread. The
// base fixture has made the two test add-ons the defaults, so Default(9) gives the album scraper
// and Default(10) the artist scraper. A load takes an index into the list that an earlier search
// filled, so that search has to end first.
class MusicInfoScraperTest : public musicscrapetest::CMusicScrapeTest
{
protected:
  ADDON::ScraperPtr Default(int type) const
  {
    return GetServices<MusicScraperServices>()->defaultScraper(type);
  }

  // Polls as the scanner does; false when the thread did not end in time.
  static bool Finish(CMusicInfoScraper& scraper)
  {
    // The steady clock keeps a change of the system time from shortening or stretching the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!scraper.Completed())
    {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(MusicInfoScraperTest, SearchesFillTheListsAndLoadsFillTheChosenRecord)
{
  m_site.Page("search/Tide.xml",
              Results({{"Tide", "Harbour", 0.9f, m_site.Url() + "/album/tide.xml"},
                       {"Tide Live", "Harbour", 0.4f, m_site.Url() + "/album/live.xml"}}));
  m_site.Page("album/tide.xml", AlbumPage("Tide", "Waves all along."));
  m_site.Page("search/artist-Harbour.xml",
              "<results><entity><title>Harbour</title><genre>Folk</genre><year>1970</year><url>" +
                  m_site.Url() + "/artist/harbour.xml</url></entity></results>");
  m_site.Page("artist/harbour.xml", ArtistPage("Harbour", "From the coast."));

  CMusicInfoScraper albums(Default(9));
  albums.FindAlbumInfo("Tide", "Harbour");
  ASSERT_TRUE(Finish(albums));
  EXPECT_TRUE(albums.Succeeded());
  // Two hits make 0 and 1 the valid indexes, so the load of 2 below is the first one past the end.
  ASSERT_EQ(albums.GetAlbumCount(), 2);
  EXPECT_FLOAT_EQ(albums.GetAlbum(1).GetRelevance(), 0.4f);

  // An index outside the list changes nothing and succeeds in nothing.
  albums.LoadAlbumInfo(2);
  ASSERT_TRUE(Finish(albums));
  EXPECT_FALSE(albums.Succeeded());
  EXPECT_FALSE(albums.GetAlbum(0).Loaded());
  EXPECT_FALSE(albums.GetAlbum(1).Loaded());

  // A hit without a label takes the loaded album's name; the search's
  // artist credits make way for the details'.
  albums.GetAlbums()[0] = CMusicAlbumInfo("", albums.GetAlbum(0).GetAlbumURL());
  albums.GetAlbums()[0].GetAlbum().artistCredits = {CArtistCredit("Stale", "", "")};
  albums.LoadAlbumInfo(0);
  ASSERT_TRUE(Finish(albums));
  EXPECT_TRUE(albums.Succeeded());
  EXPECT_TRUE(albums.GetAlbum(0).Loaded());
  EXPECT_EQ(albums.GetAlbum(0).GetLabel(), "Tide");
  EXPECT_EQ(albums.GetAlbum(0).GetAlbum().strReview, "Waves all along.");
  // AlbumPage() writes no artist, so an empty list shows that the load dropped "Stale" and did not
  // merely add to it.
  EXPECT_TRUE(albums.GetAlbum(0).GetAlbum().artistCredits.empty());

  CMusicInfoScraper artists(Default(10));
  artists.FindArtistInfo("Harbour");
  ASSERT_TRUE(Finish(artists));
  ASSERT_EQ(artists.GetArtistCount(), 1);
  // No details are loaded yet, so this 1970 comes from the year element of the search page.
  EXPECT_EQ(artists.GetArtist(0).GetArtist().strBorn, "1970");
  artists.LoadArtistInfo(0, "Harbour");
  ASSERT_TRUE(Finish(artists));
  EXPECT_TRUE(artists.Succeeded());
  EXPECT_TRUE(artists.GetArtist(0).Loaded());
  EXPECT_EQ(artists.GetArtist(0).GetArtist().strArtist, "Harbour");
  EXPECT_EQ(artists.GetArtist(0).GetArtist().strBiography, "From the coast.");
}

TEST_F(MusicInfoScraperTest, ASearchWithoutHitsFails)
{
  // No page at all, and a page without entities.
  m_site.Page("search/Empty.xml", "<results></results>");
  for (const char* album : {"Missing", "Empty"})
  {
    // A new scraper for each name keeps the second pass from reading a result left by the first.
    CMusicInfoScraper albums(Default(9));
    albums.FindAlbumInfo(album, "Nobody");
    ASSERT_TRUE(Finish(albums));
    EXPECT_FALSE(albums.Succeeded()) << album;
    EXPECT_EQ(albums.GetAlbumCount(), 0) << album;
  }
}

TEST_F(MusicInfoScraperTest, CancelEndsAnUnansweredSearchAtOnce)
{
  ADDON::ScraperPtr scraper = Default(9);
  ASSERT_NE(scraper, nullptr);
  const MusicScraperServices& services = *GetServices<MusicScraperServices>();
  std::string settings = services.pathRecord(*scraper).settings;
  const size_t at = settings.find(m_site.Url());
  // With npos as its position, replace() below would throw std::out_of_range.
  ASSERT_NE(at, std::string::npos);
  // Only the front of the address changes: a request for /search/Tide.xml becomes one for
  // /stall/search/Tide.xml.
  settings.replace(at, m_site.Url().size(), m_site.Url() + "/stall");
  services.setPathSettings(*scraper, "albums", settings);

  CMusicInfoScraper albums(scraper);
  albums.FindAlbumInfo("Tide", "Harbour");
  // Once the request is in the site's log the fetch is under way, so the cancel meets a waiting
  // search and not one that has yet to start.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_site.Requests().find("GET /stall/search/Tide.xml") != std::string::npos; },
      std::chrono::seconds(20)));
  EXPECT_FALSE(albums.Completed());

  // The stalled fetch alone would hold the search for libcurl's 20 s.
  const auto started = std::chrono::steady_clock::now();
  albums.Cancel();
  const auto took = std::chrono::steady_clock::now() - started;
  // Five seconds is far below the fetch's own limit, so a Cancel() that sat out the timeout would
  // fail here.
  EXPECT_LT(took, std::chrono::seconds(5));
  // Completion may come a little after Cancel() returns, so it is polled.
  EXPECT_TRUE(
      testsupport::Eventually([&] { return albums.Completed(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(albums.IsCanceled());
  EXPECT_FALSE(albums.Succeeded());
}

} // namespace
