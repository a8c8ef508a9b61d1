// The downloader over a scraper document of the test's own, run by the
// scraper parser against pages that a private nginx serves, directly and on
// the downloader's thread behind a progress dialog.

#include "video/scanner/VideoInfoDownloader.h"
#include "core/VRINTinyXML.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "items/ScraperParser.h"
#include "items/ScraperUrl.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/scanner/VideoScraperServices.h"
#include "video/scanner/test/TestScraper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Download hands this to CScraperUrl::Get with its page requests. It equals the base name of
// metadata.test.xml, the scraper document that SetUp loads.
constexpr const char* Context = "metadata.test";

// Keeps letters, digits, hyphens and spaces and drops the rest: "blade-runner?" becomes
// "blade-runner" and "amelie!" becomes "amelie". A title of punctuation alone comes back empty.
std::string Cleaned(const std::string& title)
{
  std::string cleaned;
  // The cast in the test below matters for bytes above 127: where char is signed they are
  // negative, and isalnum is undefined for such values.
  for (char c : title)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ' ')
      cleaned += c;
  return cleaned;
}

ScraperError Failure(const std::string& message)
{
  ScraperError error;
  error.title = "Test scraper";
  error.message = message;
  return error;
}

// Fetches the first address of the url into page. A url without addresses returns false before any
// request is made, but still counts as a transfer.
bool Download(ADDON::CScraper& scraper, XFILE::CCurlFile& http, const CScraperUrl& url,
              std::string& page)
{
  // Counted before the blocking request, so that another thread sees the transfer while its page
  // is still coming in. The cancel test waits for this.
  ++scraper.transfers;
  return !url.m_url.empty() && CScraperUrl::Get(url.m_url[0], page, http, Context);
}

// Runs one function of the scraper document. Its first parameter is the text to work on, a query
// or a downloaded page, and its second is the server's base address. Both are set anew for each
// run.
std::string Run(ADDON::CScraper& scraper, const char* function, const std::string& page)
{
  scraper.parser.m_param[0] = page;
  scraper.parser.m_param[1] = scraper.base;
  return scraper.parser.Parse(function, &scraper);
}

// Fills the findMovie slot in two runs of the document: CreateSearchUrl turns the query into an
// address, and GetSearchResults turns the page behind it into entity elements, one match each. A
// failed download sets failed, which the downloader answers with -1; a page without entities is a
// valid result with no matches, answered with 1.
ScraperSearchResult FindMovie(ADDON::CScraper& scraper, XFILE::CCurlFile& http,
                              const std::string& title, bool cleanChars)
{
  ScraperSearchResult result;
  const std::string query = cleanChars ? Cleaned(title) : title;
  {
    // Held for the one insertion and not during the download. Searches() takes the same lock when
    // a test copies the list.
    std::scoped_lock lock(scraper.lock);
    // Noted before the request, so that a search whose page is missing is listed too.
    scraper.searches.push_back(query);
  }
  CScraperUrl search;
  search.ParseString(Run(scraper, "CreateSearchUrl", query));
  std::string page;
  if (!Download(scraper, http, search, page))
  {
    result.failed = true;
    result.error = Failure("The search failed");
    return result;
  }
  CVRINTinyXML document;
  document.Parse(Run(scraper, "GetSearchResults", page));
  const TiXmlElement* results = document.RootElement();
  // Output without a root element ends the loop at once and leaves an empty result that is not
  // marked as failed.
  for (const TiXmlElement* entity = results != nullptr ? results->FirstChildElement("entity")
                                                       : nullptr;
       entity != nullptr; entity = entity->NextSiblingElement("entity"))
  {
    CScraperUrl match;
    match.m_title = entity->FirstChildElement("title")->GetText();
    match.ParseElement(entity->FirstChildElement("url"));
    result.matches.push_back(std::move(match));
  }
  return result;
}

// Serves films and episodes alike; the movie flag picks the function of the document that reads
// the page.
bool GetVideoDetails(ADDON::CScraper& scraper, XFILE::CCurlFile& http, const CScraperUrl& url,
                     bool movie, CVideoInfoTag& details)
{
  std::string page;
  if (!Download(scraper, http, url, page))
    return false;
  CVRINTinyXML document;
  document.Parse(Run(scraper, movie ? "GetDetails" : "GetEpisodeDetails", page));
  if (document.RootElement() == nullptr)
    return false;
  // The tag is filled last, after both checks, so that a failure here leaves it as the caller
  // passed it in.
  details.ParseDetails(document.RootElement());
  return true;
}

// An empty list stands both for a failed download and for a guide without episodes. Otherwise the
// records keep the order of the guide.
EpisodeList GetEpisodeList(ADDON::CScraper& scraper, XFILE::CCurlFile& http, const CScraperUrl& url)
{
  EpisodeList episodes;
  std::string page;
  if (!Download(scraper, http, url, page))
    return episodes;
  CVRINTinyXML document;
  document.Parse(Run(scraper, "GetEpisodeList", page));
  const TiXmlElement* guide = document.RootElement();
  for (const TiXmlElement* node = guide != nullptr ? guide->FirstChildElement("episode") : nullptr;
       node != nullptr; node = node->NextSiblingElement("episode"))
  {
    EpisodeRecord record(std::atoi(node->FirstChildElement("season")->GetText()),
                         std::atoi(node->FirstChildElement("epnum")->GetText()));
    record.cDate.SetFromDBDate(node->FirstChildElement("aired")->GetText());
    record.cScraperUrl.m_title = node->FirstChildElement("title")->GetText();
    record.cScraperUrl.ParseElement(node->FirstChildElement("url"));
    episodes.push_back(std::move(record));
  }
  return episodes;
}

// Lays out the pages that the searches and look-ups ask for. The files are copied in the
// constructor's body, since their target is the root folder of the nginx member, which must exist
// by then.
struct Server
{
  // The limit is one byte per second. The 4096 bytes of slow.html would need 4096 seconds, over an
  // hour, so a search for "slow" ends in good time only if it is cancelled.
  Server() : nginx("    location /search/slow { limit_rate 1; }\n")
  {
    const std::filesystem::path data(PEMTAR_TEST_DATA);
    const std::filesystem::path root = nginx.Root();
    // copy_file does not create folders, so these must be there before the copies below.
    for (const char* folder : {"search", "movie", "episode"})
      std::filesystem::create_directories(root / folder);
    const auto copy = [&](const char* from, const std::string& to) {
      std::filesystem::copy_file(data / from, root / to,
                                 std::filesystem::copy_options::overwrite_existing);
    };
    copy("search-blade-runner.html", "search/blade-runner.html");
    // The cleaned "amelie" meets an empty result page and the raw "amelie!" one with a film, so a
    // match can come only from the second try.
    copy("search-empty.html", "search/amelie.html");
    copy("search-amelie-raw.html", "search/amelie!.html");
    // Both tries for "nothing" read this empty page. No page is made for "missing", whose search
    // therefore fails.
    copy("search-empty.html", "search/nothing.html");
    copy("movie-br.html", "movie/br.html");
    copy("episode-s1e2.html", "episode/s1e2.html");
    copy("guide.html", "guide.html");
    copy("guide-empty.html", "guide-empty.html");
    testsupport::WriteFile(root / "search" / "slow.html", std::string(4096, 'x'));
  }
  testsupport::CNginxServer nginx;
};

// Started on first use and kept for the whole test process, so the tests of this file share one
// nginx and one set of pages.
Server& TheServer()
{
  static Server server;
  return server;
}

// The kernel keeps the first 15 bytes of a thread's name.
bool ThreadNamed(const std::string& name)
{
  // Each thread has a folder here, and its comm file holds the name and a newline.
  // "VideoInfoDownloader" is thus compared as "VideoInfoDownlo" plus the newline.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    if (testsupport::ReadFile(task.path() / "comm") == name.substr(0, 15) + "\n")
      return true;
  return false;
}

// The address goes into the XML text unescaped, so it must not hold an ampersand or a less-than
// sign.
CScraperUrl UrlOf(const std::string& address)
{
  CScraperUrl url;
  url.ParseString("<url>" + address + "</url>");
  return url;
}

// Puts the functions above into the scraper slots that CVideoInfoDownloader calls. Without a
// dialog it calls them directly, with m_progress on its own thread. The scraper is new for each
// test, so its search list and transfer count start empty.
class VideoInfoDownloaderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    // A fatal failure in SetUp keeps the test's body from running, so the tests need not check the
    // server again.
    ASSERT_TRUE(TheServer().nginx.Running()) << "nginx did not start";
    m_scraper = std::make_shared<ADDON::CScraper>();
    ASSERT_TRUE(m_scraper->parser.Load(std::string(PEMTAR_TEST_DATA) + "/metadata.test.xml"));
    const std::string root = TheServer().nginx.Url("");
    // Takes the closing slash off the root address before it becomes the second parameter of the
    // document's functions.
    m_scraper->base = root.substr(0, root.size() - 1);
    m_curl.Update([this](CurlServices& curl) {
      curl.getRetries = [] { return 1; };
      curl.getCachePath = [this] { return m_cache.Folder(); };
    });
    m_scrapers.Update([](VideoScraperServices& scrapers) {
      scrapers.findMovie = FindMovie;
      scrapers.getVideoDetails = GetVideoDetails;
      scrapers.getEpisodeList = GetEpisodeList;
    });
  }

  std::vector<std::string> Searches()
  {
    std::scoped_lock lock(m_scraper->lock);
    return m_scraper->searches;
  }

  // Declared before the scoped services, and so destroyed after them: the getCachePath slot reads
  // this folder through the fixture.
  testsupport::CTempFolder m_cache{"pemtar-downloader"};
  testsupport::CScopedServices<CurlServices> m_curl;
  testsupport::CScopedServices<VideoScraperServices> m_scrapers;
  std::shared_ptr<ADDON::CScraper> m_scraper;
  CGUIDialogProgress m_progress;
};

TEST_F(VideoInfoDownloaderTest, SearchesDirectlyAndOnItsThread)
{
  // The cast gives both list elements the same pointer type; a bare nullptr next to &m_progress
  // would leave the loop's list without a type.
  for (CGUIDialogProgress* progress : {static_cast<CGUIDialogProgress*>(nullptr), &m_progress})
  {
    CVideoInfoDownloader downloader(m_scraper);
    std::vector<CScraperUrl> matches;
    EXPECT_EQ(1, downloader.FindMatches("blade-runner?", matches, progress));
    ASSERT_EQ(2u, matches.size());
    EXPECT_EQ("Blade Runner", matches[0].m_title);
    EXPECT_EQ(TheServer().nginx.Url("movie/br.html"), matches[0].m_url.at(0).m_url);
    EXPECT_EQ("Blade Runner 2049", matches[1].m_title);
  }
  // One search per run: the cleaned title found something, so the raw "blade-runner?" was not
  // tried.
  EXPECT_EQ((std::vector<std::string>{"blade-runner", "blade-runner"}), Searches());
}

TEST_F(VideoInfoDownloaderTest, AnEmptyCleanedSearchIsRetriedAsGivenAndAnErrorIsNot)
{
  struct Case
  {
    const char* title;
    int answer;
    std::vector<std::string> searches;
    size_t matches;
  };
  // In "amelie!" the cleaned search is empty and the raw one finds a film. "nothing" has no
  // characters to clean, yet is still tried twice. "missing" stops after its first search because
  // that one failed.
  const Case cases[] = {
      {"amelie!", 1, {"amelie", "amelie!"}, 1},
      {"nothing", 1, {"nothing", "nothing"}, 0},
      {"missing", -1, {"missing"}, 0},
  };
  for (const Case& c : cases)
  {
    for (CGUIDialogProgress* progress : {static_cast<CGUIDialogProgress*>(nullptr), &m_progress})
    {
      SCOPED_TRACE(std::string(c.title) + (progress != nullptr ? " threaded" : " direct"));
      // Each pass compares the whole list. Without this, the threaded pass of "amelie!" would see
      // four searches instead of two.
      m_scraper->searches.clear();
      CVideoInfoDownloader downloader(m_scraper);
      std::vector<CScraperUrl> matches;
      EXPECT_EQ(c.answer, downloader.FindMatches(c.title, matches, progress));
      EXPECT_EQ(c.searches, Searches());
      EXPECT_EQ(c.matches, matches.size());
    }
  }
}

TEST_F(VideoInfoDownloaderTest, DetailsAndEpisodeDetails)
{
  for (CGUIDialogProgress* progress : {static_cast<CGUIDialogProgress*>(nullptr), &m_progress})
  {
    CVideoInfoDownloader downloader(m_scraper);
    CVideoInfoTag details;
    // The page brings a plot of its own, so this text must be gone afterwards.
    details.m_strPlot = "reset before the request";
    ASSERT_TRUE(
        downloader.FetchDetails(UrlOf(TheServer().nginx.Url("movie/br.html")), details, progress));
    EXPECT_EQ("Blade Runner", details.m_strTitle);
    EXPECT_EQ("Replicants on the run.", details.m_strPlot);
    EXPECT_EQ((std::vector<std::string>{"Sci-Fi", "Noir"}), details.m_genre);

    CVideoInfoTag episode;
    ASSERT_TRUE(downloader.FetchEpisodeDetails(UrlOf(TheServer().nginx.Url("episode/s1e2.html")),
                                               episode, progress));
    EXPECT_EQ("The Second One", episode.m_strTitle);
    EXPECT_EQ(1, episode.GetSeason());
    EXPECT_EQ(2, episode.GetEpisode());
  }
}

// The two ways differ on failure: with a dialog the call still returns true and the caller's tag
// keeps its values, while the direct call returns false and leaves the tag emptied.
TEST_F(VideoInfoDownloaderTest, AFailedThreadedDetailsRequestHandsBackTheCallersDetails)
{
  testsupport::CLogCapture log;
  const std::string missing = TheServer().nginx.Url("movie/missing.html");
  struct Case
  {
    CScraperUrl url;
    const char* logLine;
  };
  for (const Case& c : {Case{UrlOf(missing), "Error getting details from "},
                        Case{CScraperUrl(), "due to an empty url"}})
  {
    CVideoInfoDownloader downloader(m_scraper);
    CVideoInfoTag details;
    details.m_strTitle = "Former";
    EXPECT_TRUE(downloader.FetchDetails(c.url, details, &m_progress));
    EXPECT_EQ("Former", details.m_strTitle);
    EXPECT_TRUE(log.Has(c.logLine)) << c.logLine;
  }
  EXPECT_TRUE(log.Has("Error getting details from " + missing));

  CVideoInfoDownloader direct(m_scraper);
  CVideoInfoTag details;
  details.m_strTitle = "Former";
  EXPECT_FALSE(direct.FetchDetails(UrlOf(missing), details));
  EXPECT_EQ("", details.m_strTitle);
}

TEST_F(VideoInfoDownloaderTest, EpisodeListAndAnEmptyGuide)
{
  CVideoInfoDownloader downloader(m_scraper);
  // Starts with a record that the guide does not hold. The size of two below shows that the list
  // is replaced, not added to.
  EpisodeList episodes(1, EpisodeRecord(9, 9));
  ASSERT_TRUE(downloader.FetchEpisodeList(UrlOf(TheServer().nginx.Url("guide.html")), episodes));
  ASSERT_EQ(2u, episodes.size());
  EXPECT_TRUE(episodes[1].SameKey(EpisodeRecord(1, 2)));
  // The key includes the sub-episode, so season 1 episode 2 differs from its sub-episode 1.
  EXPECT_FALSE(episodes[1].SameKey(EpisodeRecord(1, 2, 1)));
  EXPECT_EQ("The Second One", episodes[1].cScraperUrl.m_title);
  EXPECT_EQ("2001-01-08", episodes[1].cDate.GetAsDBDate());
  EXPECT_EQ(TheServer().nginx.Url("episode/s1e1.html"), episodes[0].cScraperUrl.m_url.at(0).m_url);

  // The list still holds the two episodes from before; a guide without any must clear it as well
  // as return false.
  EXPECT_FALSE(
      downloader.FetchEpisodeList(UrlOf(TheServer().nginx.Url("guide-empty.html")), episodes));
  EXPECT_TRUE(episodes.empty());
}

TEST_F(VideoInfoDownloaderTest, CancellingTheDialogEndsTheTransfer)
{
  testsupport::CLogCapture log;
  CVideoInfoDownloader downloader(m_scraper);
  // A cancelled search answers 0 and must leave this earlier match in place.
  std::vector<CScraperUrl> matches(1, UrlOf("http://example.invalid/kept"));
  std::atomic<bool> named{false};
  // FindMatches blocks the calling thread, so pressing back has to come from a second one.
  std::thread user([this, &named] {
    // The search is under way once its transfer started; then the user cancels.
    testsupport::Eventually([this] { return m_scraper->transfers.load() > 0; },
                            std::chrono::seconds(10));
    named = ThreadNamed("VideoInfoDownloader");
    // The count rises just before the request is made; the pause gives the transfer time to get
    // going.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_progress.OnBackAction();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, downloader.FindMatches("slow", matches, &m_progress));
  // Joined before named is read, and before the fixture members that the thread uses can go away.
  user.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_EQ(1u, matches.size());
  EXPECT_EQ("http://example.invalid/kept", matches[0].m_url.at(0).m_url);
  EXPECT_FALSE(log.Has("did not end within"));
  EXPECT_TRUE(named);

  // The client works again after the cancel.
  CVideoInfoTag details;
  EXPECT_TRUE(downloader.FetchDetails(UrlOf(TheServer().nginx.Url("movie/br.html")), details));
  EXPECT_EQ("Blade Runner", details.m_strTitle);
}

} // namespace
