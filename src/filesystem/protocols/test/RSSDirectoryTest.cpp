/*
 * Checks how CRSSDirectory turns a feed into a listing, by serving small feeds built as strings
 * from a local web server and listing them through rss addresses. The string helpers build the
 * XML, the fixture puts it under the server's root, lists it and hands the items back keyed by
 * label. The fixture also owns the clock that CRSSDirectory reads, so a test can let a saved
 * listing grow old without waiting. The web server is shared by the tests in the process, so a
 * feed's file name matters: listing the same name again within its time to live is answered from
 * the saved listing.
 */
#include "filesystem/protocols/RSSDirectory.h"

#include "core/AutoBuffer.h"
#include "core/DateTime.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/protocols/RSSDirectoryServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/PathServices.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedExtensionLists.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

using XFILE::CRSSDirectory;

namespace
{

testsupport::CNginxServer& Nginx()
{
  // Started on the first call and kept until the process ends, so files that one test serves are
  // still there for the next.
  static testsupport::CNginxServer server;
  return server;
}

// rssExtra lands directly under the rss element and channelExtra inside the channel ahead of the
// items; the time to live test depends on that difference. The text is inserted unescaped, so
// callers escape markup themselves.
std::string Feed(const std::string& items, const std::string& rssExtra = "",
                 const std::string& channelExtra = "")
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
         "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\">" +
         rssExtra + "<channel><title>Channel</title>" + channelExtra + items + "</channel></rss>\n";
}

// Width and height are written even when they are 0, so an element without a known size carries
// width="0" rather than no attribute.
std::string Content(const std::string& url, const std::string& type, int bitrate, int width = 0,
                    int height = 0)
{
  return "<media:content url=\"" + url + "\" type=\"" + type + "\" bitrate=\"" +
         std::to_string(bitrate) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\"/>";
}

std::string Item(const std::string& title, const std::string& body)
{
  return "<item><title>" + title + "</title>" + body + "</item>";
}

class RSSDirectoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // An ASSERT that fails in SetUp makes gtest skip the test body, so no test runs without its
    // temp folder or its server.
    testsupport::WireVfs();
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
    ASSERT_TRUE(Nginx().Running()) << "nginx did not start";
    // The extension lists decide which bare guid addresses count as media: the .mkv guid in the
    // link test is accepted because .mkv stands here.
    m_paths.Update(testsupport::WithExtensionLists(
        {.video = ".mp4|.mkv", .music = ".mp3", .pictures = ".png|.jpg"}));
    // The clock reads m_now at each call, so Advance takes effect at once for whatever asks the
    // time next.
    CRSSDirectory::SetClock([this] { return m_now; });
  }
  // The clock function holds a pointer to this fixture, so it has to be taken out before the
  // fixture is destroyed.
  void TearDown() override { CRSSDirectory::SetClock(nullptr); }

  // Served at rss://, as the feeds file names them.
  std::string Serve(const std::string& name, const std::string& text)
  {
    testsupport::WriteFile(Nginx().Root() / name, text);
    std::string url = Nginx().Url(name);
    return "rss://" + url.substr(7);
  }

  // Two items with one label collapse into the later one, so the map's size counts distinct
  // labels, not items. A failed listing is recorded but does not stop the test, so callers assert
  // that a label is present before using at(), which throws on a missing key.
  std::map<std::string, CFileItemPtr> List(const std::string& url, CFileItemList& items)
  {
    std::map<std::string, CFileItemPtr> byLabel;
    EXPECT_TRUE(CRSSDirectory().GetDirectory(CURL(url), items));
    for (int i = 0; i < items.Size(); ++i)
      byLabel[items[i]->GetLabel()] = items[i];
    return byLabel;
  }

  void Advance(std::chrono::minutes minutes) { m_now += minutes; }

  // Declared first and therefore destroyed last, so the folder outlives the cache and the service
  // overrides below it.
  testsupport::CTempFolder m_temp{"pemtar-rss"};
  testsupport::CScopedFileCache m_fileCache;
  testsupport::CScopedServices<PathServices> m_paths{*CServiceStore<PathServices>::Get()};
  testsupport::CScopedServices<RSSDirectoryServices> m_services;
  std::chrono::steady_clock::time_point m_now{std::chrono::hours(1000)};
};

} // namespace

TEST_F(RSSDirectoryTest, ChoosesTheLinkByTypeAndBandwidth)
{
  // Each item offers links that differ in one respect. "same rate" has areas of 230400, 921600 and
  // 518400 pixels, with the largest in the middle, so neither the first nor the last place wins by
  // itself. "huge pictures" compares 10000000000 with 10000100000, both beyond a 32-bit int. The
  // guid of "nothing" has no media extension, so that item ends up without a path.
  const std::string h = "http://media.example/";
  const std::string items =
      Item("video over audio", Content(h + "v.mp4", "video/mp4", 0) + "<enclosure url=\"" + h +
                                   "a.mp3\" type=\"audio/mpeg\"/>") +
      Item("rising", Content(h + "500", "video/mp4", 500) + Content(h + "1500", "video/mp4", 1500) +
                         Content(h + "3000", "video/mp4", 3000)) +
      Item("falling", Content(h + "3000", "video/mp4", 3000) +
                          Content(h + "1500", "video/mp4", 1500) +
                          Content(h + "500", "video/mp4", 500)) +
      Item("same rate", Content(h + "small", "video/mp4", 800, 640, 360) +
                            Content(h + "large", "video/mp4", 800, 1280, 720) +
                            Content(h + "medium", "video/mp4", 800, 960, 540)) +
      Item("huge pictures", Content(h + "wide", "video/mp4", 800, 100000, 100000) +
                                Content(h + "wider", "video/mp4", 800, 100000, 100001)) +
      Item("capitals", Content(h + "upper", "VIDEO/MP4", 100) + "<enclosure url=\"" + h +
                           "lower\" type=\"video/mp4\" length=\"1234\"/>") +
      Item("sub feed", "<enclosure url=\"http://feeds.example/more.xml\" "
                       "type=\"application/rss+xml\"/>") +
      Item("page", "<link>http://www.example/story.html</link>") +
      Item("guid", "<guid>http://media.example/clip.mkv</guid>") +
      Item("nothing", "<guid>http://www.example/story/12</guid>");

  struct Case
  {
    int bandwidth;
    std::map<std::string, std::string> paths;
  };
  // Order in the feed matters as well as the rate: at 2000, "rising" passes 500, settles on 1500
  // and does not go on to 3000, while "falling" starts at 3000 and keeps it. A bandwidth of 0 sets
  // no limit, so "rising" reaches 3000.
  const Case cases[] = {
      {2000,
       {{"video over audio", h + "v.mp4"},
        {"rising", h + "1500"},
        {"falling", h + "3000"},
        {"same rate", h + "large"},
        {"huge pictures", h + "wider"},
        {"capitals", h + "lower"},
        {"sub feed", "rss://feeds.example/more.xml"},
        {"page", "http://www.example/story.html"},
        {"guid", "http://media.example/clip.mkv"}}},
      {0, {{"rising", h + "3000"}, {"falling", h + "3000"}, {"same rate", h + "large"}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.bandwidth);
    // The callback refers to the current case instead of copying it, so it may only be called
    // while the cases array is alive.
    m_services.Update(
        [&c](RSSDirectoryServices& s) { s.getBandwidth = [&c] { return c.bandwidth; }; });
    CFileItemList list;
    // The bandwidth is part of the file name, since a second listing of one address would be
    // served from the one saved under the first bandwidth.
    const auto byLabel = List(Serve("links" + std::to_string(c.bandwidth) + ".xml", Feed(items)),
                              list);
    for (const auto& [label, path] : c.paths)
    {
      ASSERT_TRUE(byLabel.count(label)) << label;
      EXPECT_EQ(byLabel.at(label)->GetPath(), path) << label;
    }
    EXPECT_FALSE(byLabel.count("nothing")) << "an item without a path is left out";
    // The checks below do not depend on the bandwidth, so one pass over them is enough.
    if (c.bandwidth == 0)
      continue;
    // A link typed as a feed becomes a folder with its scheme changed to rss, so opening it lists
    // the next feed.
    EXPECT_TRUE(byLabel.at("sub feed")->m_bIsFolder);
    EXPECT_FALSE(byLabel.at("page")->m_bIsFolder);
    // The size comes from the length attribute of the chosen enclosure, "1234".
    EXPECT_EQ(byLabel.at("capitals")->m_dwSize, 1234);
    EXPECT_EQ(byLabel.at("capitals")->GetMimeType(), "video/mp4");
    EXPECT_EQ(byLabel.at("page")->GetProperty("isrss").asString(), "1");
  }
}

TEST_F(RSSDirectoryTest, FeedsHandOutNoLocalOrAddonPaths)
{
  // None of the four addresses of "local only" may be used, not even the guid with a video
  // extension, so the item has no path and is dropped. In "mixed" the smb enclosure is passed over
  // although its type is video, and the plain link takes its place.
  const std::string items =
      Item("local only",
           "<link>file:///etc/passwd</link><guid>/etc/hosts.mp4</guid>"
           "<enclosure url=\"special://profile/guisettings.xml\" type=\"video/mp4\"/>"
           "<media:content url=\"plugin://plugin.video.x/?run=1\" type=\"video/mp4\"/>") +
      Item("mixed", "<enclosure url=\"smb://host/share/x.mp4\" type=\"video/mp4\"/>"
                    "<link>http://www.example/watch|httpproxy=evil:8080</link>") +
      Item("streams", Content("rtmp://live.example/app/stream", "video/x-flv", 0));
  CFileItemList list;
  const auto byLabel = List(Serve("unsafe.xml", Feed(items)), list);
  EXPECT_FALSE(byLabel.count("local only"));
  ASSERT_TRUE(byLabel.count("mixed"));
  // The link is cut at the '|', so a feed cannot attach its own options, here a proxy, to the
  // address that gets opened.
  EXPECT_EQ(byLabel.at("mixed")->GetPath(), "http://www.example/watch");
  ASSERT_TRUE(byLabel.count("streams"));
  EXPECT_EQ(byLabel.at("streams")->GetPath(), "rtmp://live.example/app/stream");
}

TEST_F(RSSDirectoryTest, LabelsDatesArtAndSortMethods)
{
  // The first item has both titles, and media:title wins as the label. Its description is HTML
  // escaped inside XML, so it has to be unescaped first and then stripped of its tags to give
  // "Bold words".
  const std::string items = Item("Short", "<media:title>The longer title</media:title>"
                                          "<link>http://www.example/1</link>"
                                          "<pubDate>Tue, 10 Jun 2003 09:41:01 +0200</pubDate>"
                                          "<description>&lt;b&gt;Bold&lt;/b&gt; words</description>"
                                          "<media:thumbnail url=\"http://img.example/1.jpg\"/>") +
                            Item("Second", "<link>http://www.example/2</link>"
                                           "<itunes:image href=\"http://img.example/2.png\"/>") +
                            Item("Third", "<link>http://www.example/3</link>");
  CFileItemList list;
  const auto byLabel = List(
      Serve("labels.xml", Feed(items, "", "<itunes:image href=\"http://img.example/c.png\"/>")),
      list);
  // Serving the name again is only a way to get the same address; the listing above is already
  // complete, so the changed text does not affect it.
  EXPECT_EQ(list.GetPath(), Serve("labels.xml", Feed(items)));
  EXPECT_EQ(list.GetLabel(), "Channel");
  ASSERT_EQ(byLabel.size(), 3u);
  ASSERT_TRUE(byLabel.count("The longer title"));
  const CFileItemPtr first = byLabel.at("The longer title");
  // Compared in UTC so that the host's time zone plays no part: 09:41:01 at +0200 is 07:41:01.
  EXPECT_EQ(first->m_dateTime.GetAsUTCDateTime().GetAsDBDateTime(), "2003-06-10 07:41:01");
  EXPECT_EQ(first->GetProperty("description").asString(), "Bold words");
  EXPECT_EQ(first->GetArt("thumb"), "http://img.example/1.jpg");
  EXPECT_EQ(byLabel.at("Second")->GetArt("thumb"), "http://img.example/2.png");
  EXPECT_EQ(byLabel.at("Third")->GetArt("thumb"), "http://img.example/c.png")
      << "the channel's art stands in";

  const auto sorts = list.GetSortDetails();
  ASSERT_EQ(sorts.size(), 4u);
  // The three arrays run in parallel, and index i describes the sort method at place i, so the
  // order of the methods is checked too.
  const SortBy by[] = {SortByNone, SortByLabel, SortBySize, SortByDate};
  const int labels[] = {231, 551, 553, 552};
  const char* label2[] = {"%D", "%D", "%I", "%J"};
  for (size_t i = 0; i < 4; ++i)
  {
    EXPECT_EQ(sorts[i].sortDescription.sortBy, by[i]);
    EXPECT_EQ(sorts[i].buttonLabel, labels[i]);
    EXPECT_EQ(sorts[i].labelMasks.m_strLabel2File, label2[i]);
  }
}

TEST_F(RSSDirectoryTest, PubDatesAreEnglishWithTheirZone)
{
  struct Case
  {
    const char* text;
    const char* utc; // "" when the text is no date
  };
  // The accepted texts all name one instant: 20:00:01 EDT is four hours behind UTC, 05:30:01 +0530
  // is five and a half ahead, and a missing zone reads as GMT. Refused are a shortened day name, a
  // month that is not English, an unknown zone and the ISO form.
  const Case cases[] = {
      {"Sat, 07 Sep 2002 00:00:01 GMT", "2002-09-07 00:00:01"},
      {"Sat, 07 Sep 2002 00:00:01", "2002-09-07 00:00:01"},
      {"Fri, 06 Sep 2002 20:00:01 EDT", "2002-09-07 00:00:01"},
      {"Sat, 7 Sep 2002 05:30:01 +0530", "2002-09-07 00:00:01"},
      {"Fri, 06 Sep 2002 23:00:01 -0100", "2002-09-07 00:00:01"},
      {"Sa, 07 Sep. 2002 00:00:01 GMT", ""},
      {"Sat, 07 Okt 2002 00:00:01 GMT", ""},
      {"Sat, 07 Sep 2002 00:00:01 XYZ", ""},
      {"2002-09-07T00:00:01Z", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    CDateTime date;
    // The expected result follows from the table: an empty utc text means that parsing must return
    // false, and the date is then not looked at.
    EXPECT_EQ(CRSSDirectory::ParsePubDate(c.text, date), *c.utc != '\0');
    if (*c.utc != '\0')
    {
      EXPECT_EQ(date.GetAsUTCDateTime().GetAsDBDateTime(), c.utc);
    }
  }
}

TEST_F(RSSDirectoryTest, ListingsAreKeptForTheTimeToLive)
{
  struct Case
  {
    const char* name;
    std::string rssExtra, channelExtra;
    int minutes;
  };
  // A ttl directly under rss is used, one inside the channel leaves the default of 60 minutes, and
  // a huge one is capped at 10 * 366 * 24 * 60 = 5270400 minutes.
  const Case cases[] = {
      {"ttl-default.xml", "", "", 60},
      {"ttl-rss.xml", "<ttl>5</ttl>", "", 5},
      {"ttl-channel.xml", "", "<ttl>5</ttl>", 60},
      {"ttl-huge.xml", "<ttl>2000000000</ttl>", "", 10 * 366 * 24 * 60},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string url = Serve(
        c.name, Feed(Item("one", "<link>http://www.example/1</link>"), c.rssExtra, c.channelExtra));
    // The space after the name ends the match there, so a request for a longer name is not
    // counted.
    const std::string request = std::string("GET /") + c.name + " ";
    const auto requests = [&] { return testsupport::CountOf(Nginx().AccessLog(), request); };
    // nginx logs a request after it answered it.
    const auto reach = [&](size_t count) {
      return testsupport::Eventually([&] { return requests() == count; }, std::chrono::seconds(5));
    };
    CFileItemList first;
    List(url, first);
    ASSERT_TRUE(reach(1));

    // One minute short of the limit, then two more, lands on either side of it: for a ttl of 5 the
    // listings happen at minutes 0, 4 and 6.
    Advance(std::chrono::minutes(c.minutes - 1));
    CFileItemList second;
    EXPECT_EQ(List(url, second).size(), 1u);
    EXPECT_EQ(second.Get(0)->GetPath(), "http://www.example/1");
    EXPECT_EQ(requests(), 1u) << "within its time to live the saved listing serves";

    Advance(std::chrono::minutes(2));
    CFileItemList third;
    List(url, third);
    // The count must be exactly 2: the first fetch and the one after expiry.
    EXPECT_TRUE(reach(2)) << requests();
  }
}

TEST_F(RSSDirectoryTest, FailuresAndTheFactory)
{
  testsupport::CLogCapture log;
  CFileItemList list;
  const std::string broken = Serve("broken.xml", "<rss><channel><item></channel>");
  EXPECT_FALSE(CRSSDirectory().GetDirectory(CURL(broken), list));
  // Either message will do, as the broken text may be rejected while loading or when the parse
  // result is checked.
  EXPECT_TRUE(log.Has("error parsing xml doc from <") || log.Has("failed to load xml from <"));
  EXPECT_EQ(list.Size(), 0);
  // Well-formed XML is not enough: the root must be rss, and the next case shows that an item
  // outside a channel does not count either.
  EXPECT_FALSE(
      CRSSDirectory().GetDirectory(CURL(Serve("atom.xml", "<feed><entry/></feed>")), list));
  EXPECT_FALSE(
      CRSSDirectory().GetDirectory(CURL(Serve("nochannel.xml", "<rss><item/></rss>")), list));

  const std::string good = Serve("factory.xml",
                                 Feed(Item("one", "<link>http://www.example/1</link>")));
  EXPECT_TRUE(CRSSDirectory().Exists(CURL(good)));
  // The address becomes that of "xmissing", a name that was never written, so the server has
  // nothing to return.
  EXPECT_FALSE(CRSSDirectory().Exists(CURL(Serve("x", "") + "missing")));
  EXPECT_TRUE(CRSSDirectory().ContainsFiles(CURL(good)));
  CFileItemList viaFront;
  // The same feed through the general directory entry point, which has to pick the rss handler
  // from the scheme.
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(good, viaFront, "", XFILE::LIST_NO_FILE_FOLDERS));
  EXPECT_EQ(viaFront.Size(), 1);

  // A feed file in a folder opens as a folder of its items.
  const std::string local = m_temp.Path("news.rss");
  testsupport::WriteFile(local, Feed(Item("local", "<link>http://www.example/l</link>")));
  CFileItemList fileAsFolder;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(local, fileAsFolder));
  ASSERT_EQ(fileAsFolder.Size(), 1);
  EXPECT_EQ(fileAsFolder.Get(0)->GetPath(), "http://www.example/l");
}

namespace
{

// The peak resident memory since the last reset, in MiB.
long PeakResidentMiB()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
  {
    // The kernel gives this value in kB. The offset 6 skips "VmHWM:", atol passes over the blanks
    // and stops at the unit, and the division makes MiB of it.
    if (line.rfind("VmHWM:", 0) == 0)
      return std::atol(line.c_str() + 6) / 1024;
  }
  return -1;
}

// The address sanitizer keeps freed blocks in quarantine, so resident memory
// says little there; the bytes served bound the read in every build.
#ifdef __SANITIZE_ADDRESS__
constexpr bool MemoryIsMeasurable = false;
#else
constexpr bool MemoryIsMeasurable = true;
#endif

} // namespace

// A server whose feed never ends is read up to the feed limit only; a feed
// of many items still lists whole.
TEST_F(RSSDirectoryTest, AnEndlessFeedStopsAtTheLimit)
{
  // The reply carries no Content-Length, so its size cannot be known before reading. One block is
  // 69 * 10000 = 690000 bytes, and served grows only once a whole block is written. The threading
  // server can answer /served even while the endless reply is still running.
  const std::string script = m_temp.Path("endless.py");
  std::ofstream(script) << R"(import http.server
served = 0
class Endless(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        global served
        if self.path == '/served':
            body = str(served).encode()
            self.send_response(200)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        self.send_response(200)
        self.send_header('Content-Type', 'application/rss+xml')
        self.send_header('Connection', 'close')
        self.end_headers()
        item = b'<item><title>t</title><link>http://media.example/v.mp4</link></item>\n' * 10000
        try:
            self.wfile.write(b'<?xml version="1.0"?><rss version="2.0"><channel>')
            while True:
                self.wfile.write(item)
                served += len(item)
        except OSError:
            pass
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Endless)
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
)";
  testsupport::CPythonServer server(script);
  ASSERT_TRUE(server.Running());
  const std::string feed = "rss://127.0.0.1:" + std::to_string(server.Port()) + "/endless";

  // Resets the peak to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
  testsupport::CLogCapture log;
  CFileItemList items;
  // The feed is refused as a whole: the items that arrived before the limit are not handed out as
  // a partial listing.
  EXPECT_FALSE(CRSSDirectory().GetDirectory(CURL(feed), items));
  EXPECT_EQ(items.Size(), 0);
  if (MemoryIsMeasurable)
  {
    EXPECT_LT(PeakResidentMiB(), 300);
  }
  EXPECT_EQ(log.Count("ERROR: "), 1u) << log.Text();
  // The limit is 64 * 1024 * 1024 = 67108864 bytes.
  EXPECT_TRUE(log.Has("feed <" + feed + "> is larger than 67108864 bytes, not listed"))
      << log.Text();
  // What the server got out before the listing hung up: the limit and what
  // the sockets hold.
  XFILE::CFile file;
  CAutoBuffer served;
  ASSERT_GT(file.LoadFile(CURL(server.Url("served")), served), 0);
  // 80 MiB leaves 16 MiB above the limit for data written by the server but never read. The buffer
  // is copied into a string so that atoll finds a terminating zero.
  EXPECT_LT(std::atoll(std::string(served.get(), served.size()).c_str()), 80LL * 1024 * 1024);

  // The labels run from "item 0" to "item 1999" without repeats, so the size of the map equals the
  // number of items listed.
  std::string many;
  for (int i = 0; i < 2000; ++i)
    many += Item("item " + std::to_string(i),
                 "<link>http://media.example/" + std::to_string(i) + ".mp4</link>");
  CFileItemList listed;
  EXPECT_EQ(List(Serve("many.xml", Feed(many)), listed).size(), 2000u);
}
