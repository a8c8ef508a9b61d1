// The test scrapers' functions run over pages on a private nginx, through
// the program's scraper wiring; the access log shows what was fetched.

#include "addons/scrapers/test/ScraperServer.h"

#include "addons/scrapers/Scraper.h"
#include "filesystem/CurlFile.h"
#include "filesystem/scrapers/NfoServices.h"
#include "music/database/MusicAlbumInfo.h"
#include "music/database/MusicArtistInfo.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoInfoTag.h"
#include "video/scanner/VideoScraperServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using ADDON::CScraper;
using ADDON::CScraperError;

// Gives the tests a movie scraper ready for use, addresses on the test server and markup for
// search hits. Tests write the pages first, then call the scraper directly or through its service
// slot, and last look at the results and the logged requests.
class ScraperRunTest : public scraperstest::CScraperServerTest
{
protected:
  ADDON::ScraperPtr Movies()
  {
    ADDON::ScraperPtr scraper = CScraper::FromAddon("metadata.movies.test");
    EXPECT_NE(scraper, nullptr);
    // Applies the content type and path settings by hand, as the scraperFor slot does for a stored
    // path. The empty text means that the path brings no settings of its own.
    if (scraper != nullptr)
      scraper->SetPathSettings(ADDON::CONTENT_MOVIES, "");
    return scraper;
  }

  // The path is given without a leading slash, since one is added here: "film/a.xml" becomes the
  // server address followed by /film/a.xml.
  CScraperUrl UrlOf(const std::string& path) const
  {
    CScraperUrl url;
    url.ParseString("<url>" + m_server + "/" + path + "</url>");
    return url;
  }

  // Year and language are left out entirely when empty, so a hit without them can be tested. The
  // texts go into the markup unescaped and must not contain characters such as & or <.
  static std::string Entity(const std::string& title, const std::string& url,
                            const std::string& year = "", const std::string& language = "")
  {
    return "<entity><title>" + title + "</title>" +
           (year.empty() ? "" : "<year>" + year + "</year>") +
           (language.empty() ? "" : "<language>" + language + "</language>") + "<url>" + url +
           "</url></entity>";
  }

  XFILE::CCurlFile m_http;
};

// Seven entries give five hits. The one without an address is dropped, and so is the repeated 2001
// entry; the 2002 entry stays although it shares the address a.xml, because its year differs.
TEST_F(ScraperRunTest, FindMovieScoresDropsDuplicatesAndSorts)
{
  const std::string film = m_server + "/film/";
  // The page is filed under the search text in its encoded form, so the file name itself contains
  // %20.
  Page("results/Amber%20Harbour.xml", "<results>" +
                                          Entity("Amber Harbour", film + "b.xml", "2003") +
                                          Entity("Amber Harbour", film + "a.xml", "2001") +
                                          Entity("Amber Harbour", film + "a.xml", "2001") +
                                          Entity("Amber Harbour", film + "a.xml", "2002") +
                                          Entity("Amber Harbour", film + "c.xml", "2000") +
                                          Entity("Amber Harbour", film + "f.xml", "", "de") +
                                          "<entity><title>No address</title></entity></results>");

  // With cleaning switched on, the file name is split into the title "Amber Harbour" and the year
  // 2000, which the request checked at the end confirms.
  const auto found = GetServices<VideoScraperServices>()->findMovie(*Movies(), m_http,
                                                                    "Amber.Harbour.2000.mkv", true);
  ASSERT_FALSE(found.failed);
  std::vector<std::string> titles;
  // std::to_string prints six decimals, so four characters are enough for a score: 1.500000
  // becomes "1.50".
  for (const CScraperUrl& hit : found.matches)
    titles.push_back(hit.m_title + " " + std::to_string(hit.m_relevance).substr(0, 4));
  // All titles match alike, so the year decides: the same year gives 2.00, one year off gives
  // 1.50, and a larger gap or no year gives 1.00. Hits with equal scores keep the order of the
  // page, hence 2003 before 2002 before the one labelled with its language.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Amber Harbour (2000) 2.00", "Amber Harbour (2001) 1.50",
                                      "Amber Harbour (2003) 1.00", "Amber Harbour (2002) 1.00",
                                      "Amber Harbour (de) 1.00"}));
  // The space at the end closes the address in the log line, so a longer year or a further
  // parameter would not match.
  EXPECT_TRUE(Requested("GET /search?q=Amber%20Harbour&year=2000 ")) << Requests();
}

// "Zebra" stays first although "Keep Order" is the exact title, so no sorting by score takes
// place. The hit from the chained page comes last, although that page carries no sorted attribute
// itself.
TEST_F(ScraperRunTest, SortedResultsKeepTheScrapersOrderAcrossChainedTexts)
{
  const std::string film = m_server + "/film/";
  Page("results/Keep%20Order.xml", "<results sorted=\"YES\">" + Entity("Zebra", film + "z.xml") +
                                       Entity("Keep Order", film + "k.xml") +
                                       "<url function=\"EchoPage\">" + m_server +
                                       "/more.xml</url></results>");
  Page("more.xml", "<results>" + Entity("Aardvark", film + "y.xml") + "</results>");

  // Called directly rather than through the slot, so a scraper error would end the test instead of
  // becoming a failed result.
  const auto found = Movies()->FindMovie(m_http, "Keep Order", false);
  std::vector<std::string> titles;
  for (const CScraperUrl& hit : found)
    titles.push_back(hit.m_title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Zebra", "Keep Order", "Aardvark"}));
}

// Tells the two kinds of failure apart: an error document carries its title and message and is not
// aborted, while a search without usable results is aborted and has no title.
TEST_F(ScraperRunTest, ErrorsReachTheCaller)
{
  Page("results/Quota.xml", "<error><title>Quota</title><message>Too many searches</message>"
                            "</error>");
  // This page exists but has the wrong root element, whereas no page at all is written for
  // "Missing". Both have to end in the same way.
  Page("results/Nothing.xml", "<nothing/>");
  const auto services = GetServices<VideoScraperServices>();

  const auto reported = services->findMovie(*Movies(), m_http, "Quota", true);
  EXPECT_TRUE(reported.failed);
  EXPECT_FALSE(reported.error.aborted);
  EXPECT_EQ(reported.error.title, "Quota");
  EXPECT_EQ(reported.error.message, "Too many searches");

  // A missing page and a page without results are cancellations.
  for (const char* title : {"Missing", "Nothing"})
  {
    SCOPED_TRACE(title);
    const auto silent = services->findMovie(*Movies(), m_http, title, true);
    EXPECT_TRUE(silent.failed);
    EXPECT_TRUE(silent.error.aborted);
    EXPECT_EQ(silent.error.title, "");
  }
}

// An unescaped & would begin another parameter and an unescaped # would cut the address short. The
// slash is encoded as well, and the letter Æ goes out as its two UTF-8 bytes, %c3%86.
TEST_F(ScraperRunTest, SearchTitlesReachTheServerEncoded)
{
  const ADDON::ScraperPtr scraper = Movies();
  // No page answers this search, so the call throws; the request is still logged, with status 404.
  // Cleaning is off, which leaves the year empty.
  EXPECT_THROW(scraper->FindMovie(m_http, "Tom & Jerry #1/2 Æsir", false), CScraperError);
  EXPECT_TRUE(Requested("GET /search?q=Tom%20%26%20Jerry%20%231%2f2%20%c3%86sir&year= 404"))
      << Requests();
}

// Texts are applied in the order in which they were called for, and a later value replaces an
// earlier one. That is why Plot B wins over Plot A, and the second tagline over the "empty:" one.
TEST_F(ScraperRunTest, DetailsLoadTheChainedTextsInOrder)
{
  Page("film/a.xml", "<details><title>Amber Harbour</title><plot>Plot A</plot><year>2001</year>"
                     "<url function=\"EchoPage\">" +
                         m_server +
                         "/film/a-more.xml</url><chain function=\"NoChain\"/>"
                         "<chain function=\"Tagline\">Sails at dawn</chain>"
                         "<url>" +
                         m_server + "/film/not-followed.xml</url></details>");
  Page("film/a-more.xml", "<details><plot>Plot B</plot><genre>Drama</genre></details>");

  const ADDON::ScraperPtr scraper = Movies();
  const std::vector<std::string> texts = scraper->Run("GetDetails", UrlOf("film/a.xml"), m_http);
  // One text from GetDetails itself and three from its calls: the linked page, the chain without a
  // text and the chain with one. The last url element names no function and so adds nothing.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1], "<details><plot>Plot B</plot><genre>Drama</genre></details>");
  EXPECT_EQ(texts[2], "<details><tagline>empty:</tagline></details>");
  EXPECT_EQ(texts[3], "<details><tagline>Sails at dawn</tagline></details>");

  CVideoInfoTag tag;
  // The old title shows that the scraped one replaces a value already in the tag.
  tag.m_strTitle = "Old";
  ASSERT_TRUE(GetServices<VideoScraperServices>()->getVideoDetails(*scraper, m_http,
                                                                   UrlOf("film/a.xml"), true, tag));
  EXPECT_EQ(tag.m_strTitle, "Amber Harbour");
  EXPECT_EQ(tag.m_strPlot, "Plot B");
  EXPECT_EQ(tag.m_strTagLine, "Sails at dawn");
  EXPECT_EQ(tag.m_iYear, 2001);
  // The log covers both runs above, the direct one and the one through the slot; neither may fetch
  // an address that names no function.
  EXPECT_EQ(Requests().find("not-followed"), std::string::npos);

  // A page that does not come leaves the function empty; an empty set
  // reads nothing.
  CVideoInfoTag missing;
  EXPECT_FALSE(scraper->GetVideoDetails(m_http, UrlOf("film/absent.xml"), true, missing));
  EXPECT_FALSE(scraper->GetVideoDetails(m_http, CScraperUrl(), true, missing));
}

// A page that calls itself once per text tests the depth limit, and a page that calls itself three
// times tests the limit on the number of calls. Without these limits neither run would end.
TEST_F(ScraperRunTest, CallsThatCallEachOtherAreBounded)
{
  Page("loop.xml", "<details><url function=\"EchoPage\">" + m_server + "/loop.xml</url></details>");
  std::string wide = "<details>";
  for (int i = 0; i < 3; ++i)
    wide += "<url function=\"EchoPage\">" + m_server + "/wide.xml</url>";
  Page("wide.xml", wide + "</details>");

  const ADDON::ScraperPtr scraper = Movies();
  testsupport::CLogCapture log;
  const auto deep = scraper->Run("GetDetails", UrlOf("loop.xml"), m_http);
  // The text of GetDetails counts as the first level, so EchoPage contributes MaxCallDepth - 1 of
  // the texts. The call in the last text is the one that is refused.
  EXPECT_EQ(deep.size(), static_cast<size_t>(CScraper::MaxCallDepth));
  // Takes the lines of the first run out of the capture; if they stayed, the count after the
  // second run would be two.
  std::string text = log.TakeText();
  EXPECT_EQ(testsupport::CountOf(text, "scraper function EchoPage is not called"), 1u);

  const auto broad = scraper->Run("GetDetails", UrlOf("wide.xml"), m_http);
  // Every text asks for three more, so n texts ask for 3n calls while only n - 1 have been made.
  // The log mentions the limit just once all the same.
  EXPECT_EQ(broad.size(), static_cast<size_t>(CScraper::MaxCallsPerRun));
  text = log.TakeText();
  EXPECT_EQ(testsupport::CountOf(text, "scraper function EchoPage is not called"), 1u);

  // Each run has its own bounds.
  EXPECT_EQ(scraper->Run("GetDetails", UrlOf("loop.xml"), m_http).size(),
            static_cast<size_t>(CScraper::MaxCallDepth));
}

// A page that is too large must look to the caller like one that never came: GetVideoDetails
// returns false.
TEST_F(ScraperRunTest, AnOversizedPageIsAFailedDownload)
{
  const std::filesystem::path page = scraperstest::Server().Root() / "film/huge.xml";
  std::filesystem::create_directories(page.parent_path());
  // truncate sets the size without writing the content, so the large file costs little time to
  // make.
  ASSERT_EQ(testsupport::RunTool({"truncate", "-s", "50M", page.string()}), 0);
  CVideoInfoTag tag;
  EXPECT_FALSE(Movies()->GetVideoDetails(m_http, UrlOf("film/huge.xml"), true, tag));
  // Removed at once so that the large file does not stay in the server's folder.
  std::filesystem::remove(page);
}

// Five entries give three episodes. The one without a season and the one without an address are
// skipped, while a faulty date or a missing title does not cost an episode its place.
TEST_F(ScraperRunTest, EpisodeGuideEntries)
{
  const std::string episode = m_server + "/episode/";
  Page("guide/show.xml",
       "<episodeguide>"
       "<episode><title>Pilot</title><season>1</season><epnum>3</epnum><id>e3</id>"
       "<aired>2001-02-03</aired><url>" +
           episode +
           "3.xml</url></episode>"
           "<episode><title>Split</title><season>1</season><epnum>3.2</epnum>"
           "<aired>2001-2-03</aired><url>" +
           episode +
           "3-2.xml</url></episode>"
           "<episode><title>No season</title><epnum>4</epnum><url>" +
           episode +
           "4.xml</url></episode>"
           "<episode><title>No address</title><season>1</season><epnum>5</epnum>"
           "</episode>"
           "<episode><season>2</season><epnum>1</epnum><url>" +
           episode + "2-1.xml</url></episode></episodeguide>");

  const ADDON::ScraperPtr scraper = CScraper::FromAddon("metadata.tvshows.test");
  ASSERT_NE(scraper, nullptr);
  scraper->SetPathSettings(ADDON::CONTENT_TVSHOWS, "");
  const EpisodeList list = GetServices<VideoScraperServices>()->getEpisodeList(
      *scraper, m_http, UrlOf("guide/show.xml"));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].iSeason, 1);
  EXPECT_EQ(list[0].iEpisode, 3);
  // A plain number has no part after the point, so the subepisode is 0; "3.2" in the next entry is
  // read as episode 3, subepisode 2.
  EXPECT_EQ(list[0].iSubepisode, 0);
  EXPECT_EQ(list[0].cScraperUrl.m_title, "Pilot");
  EXPECT_EQ(list[0].cScraperUrl.m_id, "e3");
  EXPECT_EQ(list[0].cDate.GetAsDBDate(), "2001-02-03");
  EXPECT_EQ(list[0].cScraperUrl.m_url.at(0).m_url, episode + "3.xml");
  EXPECT_EQ(list[1].iEpisode, 3);
  EXPECT_EQ(list[1].iSubepisode, 2);
  // "2001-2-03" has a month of one digit and is not accepted as a date. The episode itself is
  // kept, with the date left invalid.
  EXPECT_FALSE(list[1].cDate.IsValid());
  EXPECT_EQ(list[2].iSeason, 2);
  // The last entry has no title and gets a localized text in its place, here the shipped English
  // string 416.
  EXPECT_EQ(list[2].cScraperUrl.m_title, testsupport::ShippedEnglish(416));
}

TEST_F(ScraperRunTest, NfoTextsAndIdsResolveToDetailAddresses)
{
  const ADDON::ScraperPtr scraper = Movies();
  // The address is picked out of the surrounding words, so an NFO file may contain other text
  // before and after it.
  const auto match = GetServices<NfoServices>()->nfoUrl(scraper, "see " + m_server +
                                                                     "/film/a.xml for this one");
  ASSERT_EQ(match.url.m_url.size(), 1u);
  EXPECT_EQ(match.url.m_url[0].m_url, m_server + "/film/a.xml");
  EXPECT_EQ(match.scraper, scraper);

  testsupport::CLogCapture log;
  // The direct call throws for a text it does not recognise, yet logs no error, since such a text
  // is an ordinary case. The slot turns the same exception into an empty address.
  EXPECT_THROW(scraper->NfoUrl("nothing to see"), CScraperError);
  EXPECT_FALSE(log.Has("ERROR")) << log.Text();
  EXPECT_TRUE(GetServices<NfoServices>()->nfoUrl(scraper, "nothing").url.m_url.empty());

  // The id alone is enough: "b" becomes the address /film/b.xml on the server.
  const CScraperUrl resolved = scraper->ResolveIDToUrl("b");
  ASSERT_EQ(resolved.m_url.size(), 1u);
  EXPECT_EQ(resolved.m_url[0].m_url, m_server + "/film/b.xml");
  // Nothing was fetched to find either.
  EXPECT_EQ(Requests(), "");
}

TEST_F(ScraperRunTest, ArtworkFillsThePicturesOfTheShow)
{
  Page("art/s1.xml", "<details><thumb aspect=\"poster\">" + m_server +
                         "/s1-poster.jpg</thumb><thumb aspect=\"poster\" type=\"season\" "
                         "season=\"1\">" +
                         m_server + "/s1-season1.jpg</thumb></details>");
  const ADDON::ScraperPtr scraper = CScraper::FromAddon("metadata.tvshows.test");
  ASSERT_NE(scraper, nullptr);

  CVideoInfoTag none;
  // Without a unique id in the tag there is nothing to look up, so the call reports failure.
  EXPECT_FALSE(scraper->GetArtwork(m_http, none));

  CVideoInfoTag show;
  show.m_strTitle = "Show";
  // The id selects the page, here art/s1.xml, so it has to be set before artwork is requested.
  show.SetUniqueIdUntrimmed("s1");
  GetServices<VideoScraperServices>()->getArtwork(*scraper, m_http, show);
  // The title survives because the scraper fills a separate tag and only pictures are copied back.
  EXPECT_EQ(show.m_strTitle, "Show");
  // The thumb without a type is the poster of the show; the one marked as season is found only by
  // its number, here 1.
  EXPECT_EQ(show.GetPictureURL().GetFirstThumb("poster").m_url, m_server + "/s1-poster.jpg");
  EXPECT_EQ(show.GetPictureURL().GetSeasonThumb(1, "poster").m_url, m_server + "/s1-season1.jpg");
}

// Covers hits with incomplete data. Of four albums only the one with an empty title is dropped,
// and of two artists the one without a title.
TEST_F(ScraperRunTest, AlbumAndArtistHits)
{
  const std::string album = m_server + "/album/";
  Page("results/Tide.xml",
       "<results><entity><title>Tide</title><artist>The Harbour</artist><year>2004</year>"
       "<relevance scale=\"100\">80</relevance><url>" +
           album +
           "tide.xml</url></entity>"
           "<entity><title>Low Tide</title><relevance>0.5</relevance><url>" +
           album +
           "low.xml</url></entity>"
           "<entity><title>Search page</title></entity>"
           "<entity><title></title><url>" +
           album + "none.xml</url></entity></results>");
  const ADDON::ScraperPtr albums = CScraper::FromAddon("metadata.albums.test");
  ASSERT_NE(albums, nullptr);
  const auto found = albums->FindAlbum(m_http, "Tide", "The Harbour");
  ASSERT_EQ(found.size(), 3u);
  // The label puts artist and year around the title and omits what is missing, so the second hit
  // is just "Low Tide".
  EXPECT_EQ(found[0].GetLabel(), "The Harbour - Tide (2004)");
  EXPECT_EQ(found[0].GetAlbum().strAlbum, "Tide");
  EXPECT_EQ(found[0].GetAlbum().strArtistDesc, "The Harbour");
  // The relevance is divided by its scale: 80 on a scale of 100 gives 0.8. Without a scale the
  // number is taken as it stands, as with 0.5 below.
  EXPECT_FLOAT_EQ(found[0].GetRelevance(), 0.8f);
  EXPECT_EQ(found[0].GetAlbumURL().m_url.at(0).m_url, album + "tide.xml");
  EXPECT_EQ(found[1].GetLabel(), "Low Tide");
  EXPECT_FLOAT_EQ(found[1].GetRelevance(), 0.5f);
  // A hit without a relevance is marked with -1, which keeps it distinct from a real score of 0.
  EXPECT_FLOAT_EQ(found[2].GetRelevance(), -1.0f);
  // An album without an address falls back to the address of the search that found it.
  EXPECT_EQ(found[2].GetAlbumURL().m_url.at(0).m_url,
            m_server + "/search?q=Tide&artist=The%20Harbour");
  EXPECT_TRUE(Requested("GET /search?q=Tide&artist=The%20Harbour "));

  Page("results/The%20Harbour.xml",
       "<results><entity><title>The Harbour</title><genre>Rock / Folk</genre><year>1990</year>"
       "<url>" +
           m_server + "/artist/harbour.xml</url></entity><entity><url>" + m_server +
           "/artist/untitled.xml</url></entity></results>");
  const ADDON::ScraperPtr artists = CScraper::FromAddon("metadata.artists.test");
  ASSERT_NE(artists, nullptr);
  const auto people = artists->FindArtist(m_http, "The Harbour");
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0].GetArtist().strArtist, "The Harbour");
  // The genre text is split at " / " into separate entries.
  EXPECT_EQ(people[0].GetArtist().genre, (std::vector<std::string>{"Rock", "Folk"}));
  // An artist's year is stored as the year of birth, and as text.
  EXPECT_EQ(people[0].GetArtist().strBorn, "1990");
  EXPECT_EQ(people[0].GetArtistURL().m_url.at(0).m_url, m_server + "/artist/harbour.xml");

  // A search page that does not come gives no hits, and no error.
  EXPECT_TRUE(albums->FindAlbum(m_http, "Missing").empty());
}

} // namespace
