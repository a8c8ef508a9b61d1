/*
 * Runs CRssReader against feeds served by a local nginx or read from temporary files, and checks
 * the ticker text, its colours, retries, due times and locking. Configure starts a fetch on the
 * reader's thread, which reports to the observer, so the tests poll for an update or for the
 * thread's end before they compare. CTestReader replaces the clock and the retry pause, which lets
 * minutes pass without waiting. The server and its access log are shared by the tests, so requests
 * are counted by file name or against a count taken beforehand.
 */
#include "jobs/services/RssReader.h"

#include "core/CriticalSection.h"
#include "core/LocalizedStringServices.h"
#include "filesystem/CurlServices.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/lib/GraphicContextLink.h"
#include "jobs/services/test/RssTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

using rsstest::CRecordingObserver;
using rsstest::CTestReader;
using rsstest::Nginx;
using testsupport::CountOf;
using testsupport::Eventually;

namespace
{

// The items cover entities, CDATA, two titles in one item and a title wrapped in XHTML. The last
// one leaves a b element open, so the document is not well-formed XML and a strict parser would
// give up on it.
const char* const Rss2Feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:content="http://purl.org/rss/1.0/modules/content/">
<channel>
<title>News &amp; Views</title>
<link>http://www.example/</link>
<item><title>Caf&#233; opens</title><description>ignored</description></item>
<item><title><![CDATA[Prices <up> 5%]]></title><content:encoded><![CDATA[<p>Long <b>article</b></p>]]></content:encoded></item>
<item><title>First title</title><title>Second title</title></item>
<item><title><div xmlns="http://www.w3.org/1999/xhtml" dir="ltr">Wrapped headline</div></title></item>
<item><title>Fish &amp; chips</title><content:encoded>unclosed <b>html</content:encoded></item>
</channel>
</rss>
)";

// Latin-1 bytes, as the declaration says.
const char* const RdfFeed = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                            "xmlns=\"http://purl.org/rss/1.0/\">\n"
                            "<channel rdf:about=\"http://www.example/\"><title>RDF Channel</title>"
                            "<link>http://www.example/</link></channel>\n"
                            "<item rdf:about=\"http://www.example/1\"><title>Gr\xFC\xDF"
                            "e aus K\xF6ln</title></item>\n"
                            "<item rdf:about=\"http://www.example/2\"><title>Second item</title>"
                            "</item>\n</rdf:RDF>\n";

// What feedparser reads from a URL: the channel title, then each headline,
// a line each, the feed ended by an empty line.
const char* const FeedparserScript = "import feedparser, sys\n"
                                     "for url in sys.argv[1:]:\n"
                                     "    d = feedparser.parse(url)\n"
                                     "    print(d.feed.get('title', ''))\n"
                                     "    for e in d.entries:\n"
                                     "        print(e.get('title', ''))\n"
                                     "    print()\n";

class RssReaderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
    // The first call starts the server, and later tests reuse it. A fatal failure here keeps the
    // test body from running.
    ASSERT_TRUE(Nginx().Running()) << "nginx did not start";
    // Without retries inside the transfer layer, one attempt of the reader is one request in the
    // access log, which the counts below rely on.
    m_curl.Update([](CurlServices& curl) { curl.getRetries = [] { return 0; }; });
  }

  // Returns an http address, so the reader goes through the network path; Local returns a plain
  // path that needs no server.
  std::string Serve(const std::string& name, const std::string& text)
  {
    testsupport::WriteFile(Nginx().Root() / name, text);
    return Nginx().Url(name);
  }
  std::string Local(const std::string& name, const std::string& text)
  {
    testsupport::WriteFile(m_temp.Path(name), text);
    return m_temp.Path(name);
  }
  static size_t Requests(const std::string& name)
  {
    // The slash and the trailing blank bound the name, so a longer file name that starts the same
    // is not counted.
    return CountOf(Nginx().AccessLog(), "GET /" + name + " ");
  }
  // nginx logs a request after it answered it.
  static bool RequestsReach(const std::string& name, size_t count)
  {
    // Waits for the exact count. The log only grows, so one request too many can never match and
    // runs out the five seconds.
    return Eventually([&] { return Requests(name) == count; }, std::chrono::seconds(5));
  }
  static bool WaitForTicker(const CRecordingObserver& observer, int updates = 1)
  {
    return Eventually([&] { return observer.Updates() >= updates; });
  }

  testsupport::CTempFolder m_temp{"pemtar-rssreader"};
  testsupport::CScopedFileCache m_fileCache;
  // Starts from the services already in the store, so SetUp changes the retry count and leaves the
  // other entries as they were.
  testsupport::CScopedServices<CurlServices> m_curl{*CServiceStore<CurlServices>::Get()};
};

} // namespace

TEST_F(RssReaderTest, TickerHoldsWhatFeedparserReads)
{
  const std::string rss = Serve("ticker-rss2.xml", Rss2Feed);
  const std::string rdf = Serve("ticker-rdf.xml", RdfFeed);
  CRecordingObserver observer;
  {
    // CTestReader stops the thread in its own destructor, before the members used by its Now and
    // PauseBeforeRetry overrides go away. The observer sits outside this scope because it is still
    // told of the release.
    CTestReader reader;
    reader.Configure(&observer, {rss, rdf}, {30, 30}, 3, false);
    ASSERT_TRUE(WaitForTicker(observer));
    ASSERT_TRUE(Eventually([&] { return !reader.IsRunning(); }));
  }
  EXPECT_TRUE(observer.Released());

  std::string oracle;
  // The script fetches the same two addresses, so feedparser's reading is the reference for the
  // reader's.
  ASSERT_EQ(
      testsupport::RunToolForOutput({"/usr/bin/python3", "-c", FeedparserScript, rss, rdf}, oracle),
      0);
  // The spacing of 3 given to Configure appears once at the front and once more before each feed,
  // in colour 0.
  std::string text = "   ";
  std::string colours = "000";
  size_t at = 0;
  for (int feed = 0; feed < 2; ++feed)
  {
    text += "   ";
    colours += "000";
    bool title = true;
    bool firstHeadline = true;
    for (;;)
    {
      const size_t end = oracle.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = oracle.substr(at, end - at);
      at = end + 1;
      // A feed without a title also prints an empty line, so an empty line ends the feed only once
      // the title has been taken.
      if (line.empty() && !title)
        break;
      // Colours go by character, not by byte: "Grüße aus Köln" is 17 bytes in UTF-8 but needs 14
      // digits.
      const size_t length = CCharsetConverter::Utf8ToUtf32(line).size();
      if (title)
      {
        text += line + ": ";
        // Two more for the colon and the blank, which share the title's colour: "News & Views" has
        // 12 characters and gives 14 digits.
        colours += std::string(length + 2, '2');
        title = false;
        continue;
      }
      if (!firstHeadline)
      {
        text += " - ";
        colours += "000";
      }
      text += line;
      colours += std::string(length, '1');
      firstHeadline = false;
    }
  }
  EXPECT_EQ(observer.Text(), text);
  EXPECT_EQ(observer.Colours(), colours);
  // Makes sure the reference itself decoded the Latin-1 bytes; otherwise both sides could agree on
  // wrong text.
  EXPECT_NE(text.find("Grüße aus Köln"), std::string::npos) << oracle;
}

TEST_F(RssReaderTest, TagSetsAndRightToLeftSets)
{
  const std::string feed = Local("tags.xml",
                                 "<rss><channel><title>T</title>"
                                 "<item><title>A</title><description>a</description></item>"
                                 "<item><description>b</description><title>B</title></item>"
                                 "<item><link>no tag of the set</link></item>"
                                 "</channel></rss>");
  // Adds nothing but its own gap, the two blanks that end each expected text.
  const std::string empty = Local("empty-channel.xml", "<rss><channel/></rss>");
  struct Case
  {
    std::vector<std::string> tags;
    bool rtl;
    const char* text;
    const char* colours;
  };
  // With no tags the title alone is taken. Pieces follow the order of the set, not of the
  // document: the second item has its description first, yet the second row shows B before b.
  // Colour 1 goes to the set's first tag, whichever it is, and later tags get 0. An item with none
  // of the tags adds no separator either. Right to left reverses the feed's pieces and turns ": "
  // into " :", but the four leading and two trailing blanks stay in place.
  const Case cases[] = {
      {{}, false, "    T: A - B  ", "00002221000100"},
      {{"title", "description"}, false, "    T: A - a - B - b  ", "0000222100000001000000"},
      {{"description", "title"}, false, "    T: a - A - b - B  ", "0000222100000001000000"},
      {{}, true, "    B - A :T  ", "00001000122200"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    CRecordingObserver observer;
    CTestReader reader;
    for (const std::string& tag : c.tags)
      reader.AddTag(tag);
    reader.Configure(&observer, {feed, empty}, {30, 30}, 2, c.rtl);
    ASSERT_TRUE(WaitForTicker(observer));
    EXPECT_EQ(observer.Text(), c.text);
    EXPECT_EQ(observer.Colours(), c.colours);
    EXPECT_TRUE(reader.Pauses().empty());
  }
}

TEST_F(RssReaderTest, FailedFetchesRetry)
{
  testsupport::CLogCapture log;
  // Another test requests the same address from the shared server, so only the difference counts.
  const size_t before = Requests("status500");
  CRecordingObserver observer;
  {
    CTestReader reader;
    reader.Configure(&observer, {Nginx().Url("status500")}, {30}, 1, false);
    ASSERT_TRUE(Eventually([&] { return log.Has("Unable to obtain rss feed: "); }));
    EXPECT_TRUE(RequestsReach("status500", before + 3)) << Requests("status500");
    // Three attempts with a pause after the first and the second, none after the last. The pauses
    // are recorded and not waited for.
    EXPECT_EQ(reader.Pauses(), (std::vector<unsigned int>{5000, 5000}));
  }

  // The attempts share a budget of 15 s.
  {
    CTestReader reader;
    // One pause moves the clock 60 s, past the 15 s budget, so the second attempt is never made.
    // That is one request on top of the earlier three.
    reader.m_minutesPerPause = 1;
    reader.Configure(&observer, {Nginx().Url("status500")}, {30}, 1, false);
    ASSERT_TRUE(Eventually([&] { return !reader.IsRunning(); }));
    EXPECT_TRUE(RequestsReach("status500", before + 4)) << Requests("status500");
    EXPECT_TRUE(log.Has("Timeout while retrieving rss feed: "));
  }

  // A source other than HTTP that yields nothing: three attempts at once.
  const std::string empty = Serve("empty-feed.xml", "");
  CTestReader reader;
  reader.Configure(&observer, {"rss://" + empty.substr(7)}, {30}, 1, false);
  ASSERT_TRUE(Eventually([&] { return !reader.IsRunning(); }));
  EXPECT_TRUE(RequestsReach("empty-feed.xml", 3u)) << Requests("empty-feed.xml");
  EXPECT_TRUE(reader.Pauses().empty());
  // The log capture spans the whole test, so the one message is the first reader's. Neither the
  // timeout nor the empty source adds another.
  EXPECT_EQ(CountOf(log.Text(), "Unable to obtain rss feed: "), 1u);
}

TEST_F(RssReaderTest, AStopRequestCutsThePauseShort)
{
  const std::string url = Nginx().Url("status500");
  const size_t before = Requests("status500");
  CRecordingObserver observer;
  auto reader = std::make_unique<CTestReader>();
  reader->m_realPauses = true;
  reader->Configure(&observer, {url}, {30}, 1, false);
  // The pause is recorded just before the real wait begins, so one entry means that the thread is
  // in it or about to enter it.
  ASSERT_TRUE(Eventually([&] { return reader->Pauses().size() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  reader.reset();
  // A pause left to run would take 5 s, well over this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The interrupted pause must also end the attempts, not lead straight to the next one.
  EXPECT_TRUE(RequestsReach("status500", before + 1)) << Requests("status500");
}

TEST_F(RssReaderTest, WithoutANetworkHttpFeedsShowTheNoNetworkHeadline)
{
  testsupport::CScopedServices<ProtocolFactoryServices> network;
  network.Update([](ProtocolFactoryServices& s) { s.isNetworkAvailable = [] { return false; }; });
  testsupport::CScopedServices<LocalizedStringServices> strings;
  // Other ids give an empty string, so the headline can come from 15301 alone.
  strings.Update([](LocalizedStringServices& s) {
    s.getLocalizedString = [](uint32_t id) {
      return id == 15301 ? std::string("No network") : std::string();
    };
  });
  testsupport::CLogCapture log;
  const std::string http = Serve("offline.xml", Rss2Feed);
  const std::string local = Local("offline-local.xml",
                                  "<rss><channel><title>L</title></channel></rss>");
  CRecordingObserver observer;
  CTestReader reader;
  reader.Configure(&observer, {http, local}, {30, 30}, 1, false);
  ASSERT_TRUE(WaitForTicker(observer));
  // One blank in front and one per feed. The headline stands in for the whole feed, with no title
  // or colon: two 0s, ten 1s, a 0 for the gap, then three 2s for "L: ".
  EXPECT_EQ(observer.Text(), "  No network L: ");
  EXPECT_EQ(observer.Colours(), "0011111111110222");
  // The file is really there on the server, so an attempted fetch would have left a line in the
  // log.
  EXPECT_EQ(Requests("offline.xml"), 0u);
  EXPECT_TRUE(log.Has("RSS: No network connection"));
}

TEST_F(RssReaderTest, FeedsFallDueOnTheMonotonicClock)
{
  const std::string url = Serve("due.xml", Rss2Feed);
  CRecordingObserver observer;
  CTestReader reader;
  reader.Configure(&observer, {url}, {30}, 1, false);
  ASSERT_TRUE(WaitForTicker(observer));
  // The thread must be idle first, or IsRunning below would say nothing about QueueDueFeeds.
  ASSERT_TRUE(Eventually([&] { return !reader.IsRunning(); }));
  reader.Advance(std::chrono::minutes(30));
  reader.QueueDueFeeds();
  // At exactly 30 minutes the feed is not due yet; it takes more than the interval, here 31. The
  // injected clock stands still between calls to Advance, so the edge is exact.
  EXPECT_FALSE(reader.IsRunning());
  EXPECT_TRUE(RequestsReach("due.xml", 1u)) << Requests("due.xml");

  reader.Advance(std::chrono::minutes(1));
  reader.QueueDueFeeds();
  ASSERT_TRUE(WaitForTicker(observer, 2));
  ASSERT_TRUE(Eventually([&] { return !reader.IsRunning(); }));
  EXPECT_TRUE(RequestsReach("due.xml", 2u)) << Requests("due.xml");
}

TEST_F(RssReaderTest, ReadersAreDestroyedWithoutTheGuiLock)
{
  // Static, so the lambdas reach it without a capture.
  static CCriticalSection gui;
  testsupport::CScopedServices<GraphicContextLink> link;
  link.Update([](GraphicContextLink& l) { l.guiLock = [] { return &gui; }; });

  // Notified under the GUI lock, destroyed without it.
  struct CGuiObserver : CRecordingObserver
  {
    void OnTickerUpdate(const RssTicker& ticker) override
    {
      // Tried from another thread, because a try on the notifying thread could not tell whether
      // that thread holds the lock itself. A failed try means held; a successful one has to be
      // undone.
      heldByReader = !std::async(std::launch::async, [] {
                        if (!gui.try_lock())
                          return false;
                        gui.unlock();
                        return true;
                      }).get();
      // Comes last because it raises the update count that the test waits for, so heldByReader is
      // set by then.
      CRecordingObserver::OnTickerUpdate(ticker);
    }
    std::atomic<bool> heldByReader{false};
  } observer;
  auto reader = std::make_unique<CRssReader>();
  reader->Configure(&observer, {Local("gui.xml", "<rss><channel><title>G</title></channel></rss>")},
                    {30}, 1, false);
  ASSERT_TRUE(WaitForTicker(observer));
  EXPECT_TRUE(observer.heldByReader);
  reader.reset();
  EXPECT_TRUE(observer.Released());
}

// Apart from the fixture: the death test's child starts no server of its own.
TEST(RssReaderDeathTest, DestroyingUnderTheGuiLockIsAFault)
{
  static CCriticalSection gui;
  testsupport::CScopedServices<GraphicContextLink> link;
  link.Update([](GraphicContextLink& l) { l.guiLock = [] { return &gui; }; });
  // The child process runs the binary afresh up to the death statement instead of forking in the
  // middle of a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CScopedLock lock(gui);
        CRssReader held;
      },
      "destroyed without the GUI lock");
}
