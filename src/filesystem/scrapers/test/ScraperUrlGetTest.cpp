#include "core/Log.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/ScraperParser.h"
#include "items/ScraperUrl.h"
#include "testsupport/Eventually.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::RunToolForOutput;

namespace
{

constexpr const char* Context = "metadata.test";

const std::string LatinPage = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                              "charset=ISO-8859-1\"></head><body>Caf\xE9 cr\xE8me \xFC"
                              "ber</body></html>";
const std::string Cp1252Xml = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                              "<details><title>\x93Quoted\x94 \x80 \xE9t\xE9</title></details>\n";
const std::string LatinText = "Gr\xFC\xDF"
                              "e aus K\xF6ln\n";

// nginx serves the pages (with locations that set the charset it reports),
// the python handler echoes requests and cuts a transfer short.
struct Servers
{
  Servers()
      : nginx("    location /latin/ { charset off; }\n"
              "    location /plain/ { charset iso-8859-1; }\n"
              "    location /xml/ { types { text/xml xml; } charset off; }\n"),
        echo(std::string(PEMTAR_TEST_DATA) + "/echo_handler.py")
  {
    const std::filesystem::path root = nginx.Root();
    testsupport::WriteFile(root / "page.html", "<html><body>network page</body></html>");
    std::filesystem::create_directories(root / "latin");
    testsupport::WriteFile(root / "latin" / "page.html", LatinPage);
    std::filesystem::create_directories(root / "plain");
    testsupport::WriteFile(root / "plain" / "text.txt", LatinText);
    std::filesystem::create_directories(root / "xml");
    testsupport::WriteFile(root / "xml" / "details.xml", Cp1252Xml);

    testsupport::WriteFile(root / "packed.txt", "unpacked text of a gzip stream\n");
    RunTool({"gzip", "-k", "-n", (root / "packed.txt").string()});
    std::filesystem::rename(root / "packed.txt.gz", root / "packed.bin");
    testsupport::WriteFile(root / "member.txt", "the member of a zip archive\n");
    RunTool({"zip", "-q", "-j", (root / "archive.zip").string(), (root / "member.txt").string()});
    std::filesystem::rename(root / "archive.zip", root / "archive.bin");

    testsupport::WriteFile(
        root / "latin" / "search.html",
        "<html><head><meta charset=\"iso-8859-1\"></head><body><ul>"
        "<li><a href=\"/latin/m1.html\">Am\xE9lie</a> (2001)</li>"
        "<li><a href=\"/latin/m2.html\"> <b>Les Mis\xE9rables</b> </a> (2012)</li>"
        "</ul></body></html>");
    testsupport::WriteFile(root / "latin" / "m2.html",
                           "<html><head><meta charset=\"iso-8859-1\"></head><body>"
                           "<p class=\"plot\">Jean Valjean &amp; Javert.</p>"
                           "<span class=\"genre\">Drama</span><span class=\"genre\">Musical</span>"
                           "</body></html>");

    // A gzip stream of a few hundred kilobytes that unpacks to 100 MiB.
    std::ofstream(root / "bomb").close();
    std::filesystem::resize_file(root / "bomb", 100 * 1024 * 1024);
    RunTool({"gzip", "-n", "-1", (root / "bomb").string()});
    std::filesystem::rename(root / "bomb.gz", root / "bomb.bin");

    // Sparse: more than any scraper page may be, at no cost on disk.
    std::ofstream(root / "huge.bin").close();
    std::filesystem::resize_file(root / "huge.bin", 65 * 1024 * 1024);
  }
  testsupport::CNginxServer nginx;
  testsupport::CPythonServer echo;
};

Servers& TheServers()
{
  static Servers servers;
  return servers;
}

std::string Iconv(const std::string& charset, const std::string& text)
{
  const testsupport::CTempFolder scratch("pemtar-iconv");
  const std::string input = scratch.Write("in", text);
  const std::string output = scratch.Path("out");
  if (RunTool({"iconv", "-f", charset, "-t", "UTF-8", input}, "", output) != 0)
    return "iconv failed";
  return ReadFile(output);
}

CScraperUrl::UrlEntry Entry(const std::string& url, const std::string& cache = "")
{
  CScraperUrl::UrlEntry entry;
  entry.m_url = url;
  entry.m_cache = cache;
  return entry;
}

class ScraperUrlGetTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    ASSERT_TRUE(TheServers().nginx.Running()) << "nginx did not start";
    ASSERT_TRUE(TheServers().echo.Running()) << "python3 handler did not start";
    ASSERT_TRUE(m_cache.IsValid());
    std::filesystem::create_directories(m_cache / ("scrapers/" + std::string(Context)));
    m_curl.Update([this](CurlServices& curl) {
      curl.getRetries = [] { return 1; };
      curl.getCachePath = [this] { return m_cache.Folder(); };
    });
  }

  std::string CacheFile(const std::string& name) const
  {
    return m_cache.Path("scrapers/" + std::string(Context) + "/" + name);
  }

  static size_t Requests(const std::string& path)
  {
    return testsupport::CountOf(TheServers().nginx.AccessLog(), "GET /" + path + " ");
  }
  // nginx logs a request after it has answered it.
  static size_t RequestsOnceLogged(const std::string& path, size_t expected)
  {
    testsupport::Eventually([&] { return Requests(path) >= expected; }, std::chrono::seconds(5));
    return Requests(path);
  }

  testsupport::CTempFolder m_cache{"pemtar-scrapercache"};
  testsupport::CScopedServices<CurlServices> m_curl;
  XFILE::CCurlFile m_http;
};

} // namespace

TEST_F(ScraperUrlGetTest, ACachedPageIsReadInsteadOfTheNetwork)
{
  const std::string url = TheServers().nginx.Url("page.html");
  testsupport::WriteFile(CacheFile("cached.html"), "cached copy");
  const size_t before = Requests("page.html");

  std::string output;
  ASSERT_TRUE(CScraperUrl::Get(Entry(url, "cached.html"), output, m_http, Context));
  EXPECT_EQ("cached copy", output);
  EXPECT_EQ(before, Requests("page.html"));
}

TEST_F(ScraperUrlGetTest, AnEmptyCacheFileIsFetchedAgainAndRewritten)
{
  const std::string url = TheServers().nginx.Url("page.html");
  testsupport::WriteFile(CacheFile("empty.html"), "");
  const size_t before = Requests("page.html");

  std::string output;
  ASSERT_TRUE(CScraperUrl::Get(Entry(url, "empty.html"), output, m_http, Context));
  EXPECT_EQ("<html><body>network page</body></html>", output);
  EXPECT_EQ(before + 1, RequestsOnceLogged("page.html", before + 1));
  EXPECT_EQ(output, ReadFile(CacheFile("empty.html")));

  // The second call is served from the cache written by the first.
  ASSERT_TRUE(CScraperUrl::Get(Entry(url, "empty.html"), output, m_http, Context));
  EXPECT_EQ(before + 1, Requests("page.html"));
}

TEST_F(ScraperUrlGetTest, CacheNamesThatLeaveTheCacheFolderAreNotUsed)
{
  const std::string url = TheServers().nginx.Url("page.html");
  // Planted where an escaping name would read from and write to.
  testsupport::WriteFile(m_cache / "planted", "planted");
  struct Case
  {
    std::string cache;
    std::string context;
  };
  const Case cases[] = {
      {"../../planted", Context}, {"sub/page", Context}, {"..", Context},
      {"sub\\page", Context},     {"page", "../.."},     {"page", ".."},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.cache + " in " + c.context);
    testsupport::CLogCapture log;
    std::string output;
    ASSERT_TRUE(CScraperUrl::Get(Entry(url, c.cache), output, m_http, c.context));
    EXPECT_EQ("<html><body>network page</body></html>", output);
    EXPECT_TRUE(log.Has("is not a plain file name, not cached"));
  }
  EXPECT_EQ("planted", ReadFile(m_cache / "planted"));
  EXPECT_FALSE(std::filesystem::exists(m_cache / "scrapers" / "page"));
  EXPECT_FALSE(std::filesystem::exists(m_cache / "page"));
  EXPECT_FALSE(std::filesystem::exists(m_cache / "scrapers" / Context / "sub"));
}

TEST_F(ScraperUrlGetTest, PostSendsTheOptionsAsBodyAndAGetFollowsIt)
{
  CScraperUrl::UrlEntry post = Entry(TheServers().echo.Url("echo/search?title=a%20b&year=2001"));
  post.m_post = true;
  post.m_spoof = "http://example.org/from";
  std::string output;
  ASSERT_TRUE(CScraperUrl::Get(post, output, m_http, Context));
  EXPECT_EQ("POST /echo/search|http://example.org/from|title=a%20b&year=2001", output);

  // The same client, reused as the add-on scraper does, sends a plain GET.
  ASSERT_TRUE(
      CScraperUrl::Get(Entry(TheServers().echo.Url("echo/next?x=1")), output, m_http, Context));
  EXPECT_EQ("GET /echo/next?x=1||", output);
}

TEST_F(ScraperUrlGetTest, AddressesCannotChooseTheirProxy)
{
  // Nobody listens there: through it the download would fail.
  const std::string url = TheServers().nginx.Url("page.html") + "|httpproxy=http://127.0.0.1:9";
  std::string output;
  ASSERT_TRUE(CScraperUrl::Get(Entry(url), output, m_http, Context));
  EXPECT_EQ("<html><body>network page</body></html>", output);
}

TEST_F(ScraperUrlGetTest, ArchivesAreUnpackedInMemory)
{
  CScraperUrl::UrlEntry gzip = Entry(TheServers().nginx.Url("packed.bin"));
  gzip.m_isgz = true;
  testsupport::CLogCapture log;
  std::string output;
  ASSERT_TRUE(CScraperUrl::Get(gzip, output, m_http, Context));
  EXPECT_EQ("unpacked text of a gzip stream\n", output);

  ASSERT_TRUE(
      CScraperUrl::Get(Entry(TheServers().nginx.Url("archive.bin")), output, m_http, Context));
  EXPECT_EQ("the member of a zip archive\n", output);
  EXPECT_EQ(2u, log.Count("was unpacked in memory"));
}

TEST_F(ScraperUrlGetTest, UnpackingStopsAtItsLimit)
{
  CScraperUrl::UrlEntry bomb = Entry(TheServers().nginx.Url("bomb.bin"));
  bomb.m_isgz = true;
  testsupport::CLogCapture log;
  std::string output;
  ASSERT_TRUE(CScraperUrl::Get(bomb, output, m_http, Context));
  EXPECT_EQ(64u * 1024 * 1024, output.size());
  EXPECT_TRUE(log.Has("FileZip: unpacked data over 67108864 bytes, the rest is dropped"));
}

TEST_F(ScraperUrlGetTest, TextComesOutAsTheUtf8ThatIconvGives)
{
  struct Case
  {
    const char* path;
    const char* charset;
    const std::string& source;
  };
  const Case cases[] = {
      {"latin/page.html", "ISO-8859-1", LatinPage},
      {"xml/details.xml", "WINDOWS-1252", Cp1252Xml},
      {"plain/text.txt", "ISO-8859-1", LatinText},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    std::string output;
    ASSERT_TRUE(CScraperUrl::Get(Entry(TheServers().nginx.Url(c.path)), output, m_http, Context));
    EXPECT_EQ(Iconv(c.charset, c.source), output);
  }
}

TEST_F(ScraperUrlGetTest, FailedAndOversizedDownloadsFailAndAreNotCached)
{
  const std::string cases[] = {TheServers().echo.Url("cut"), TheServers().nginx.Url("huge.bin"),
                               TheServers().nginx.Url("status500")};
  testsupport::CLogCapture log;
  for (const std::string& url : cases)
  {
    SCOPED_TRACE(url);
    std::string output = "kept";
    EXPECT_FALSE(CScraperUrl::Get(Entry(url, "failed"), output, m_http, Context));
    EXPECT_EQ("kept", output);
    EXPECT_FALSE(std::filesystem::exists(CacheFile("failed")));
  }
  EXPECT_EQ(1u, log.Count("is larger than 67108864 bytes, not read"));
}

TEST_F(ScraperUrlGetTest, ACacheThatCannotBeWrittenFailsTheCall)
{
  std::filesystem::remove_all(m_cache / "scrapers");
  std::string output;
  EXPECT_FALSE(CScraperUrl::Get(Entry(TheServers().nginx.Url("page.html"), "page"), output, m_http,
                                Context));
  EXPECT_EQ("<html><body>network page</body></html>", output);
}

// The add-on scraper's round: a search page downloaded into buffer 1, its
// results, and the details page of the URL a result names.
TEST_F(ScraperUrlGetTest, AScraperDocumentTurnsServedPagesIntoResults)
{
  const std::string document = R"x(<scraper>
<GetSearchResults dest="8">
  <RegExp input="$$5" output="&lt;results&gt;\1&lt;/results&gt;" dest="8">
    <RegExp input="$$1" output="&lt;entity&gt;&lt;title&gt;\2&lt;/title&gt;&lt;year&gt;\3&lt;/year&gt;&lt;url&gt;$$2\1&lt;/url&gt;&lt;/entity&gt;" dest="5">
      <expression repeat="yes" noclean="1">&lt;a href="([^"]+)"&gt;(.*?)&lt;/a&gt; \((\d{4})\)</expression>
    </RegExp>
    <expression noclean="1"/>
  </RegExp>
</GetSearchResults>
<GetDetails dest="3">
  <RegExp input="$$1" output="&lt;details&gt;&lt;plot&gt;\1&lt;/plot&gt;" dest="3">
    <expression fixchars="1">&lt;p class="plot"&gt;(.*?)&lt;/p&gt;</expression>
  </RegExp>
  <RegExp input="$$1" output="&lt;genre&gt;\1&lt;/genre&gt;" dest="3+">
    <expression repeat="yes">&lt;span class="genre"&gt;([^&lt;]+)&lt;/span&gt;</expression>
  </RegExp>
  <RegExp input="" output="&lt;/details&gt;" dest="3+"><expression/></RegExp>
</GetDetails>
</scraper>)x";
  CScraperParser parser;
  ASSERT_TRUE(parser.Load(m_cache.Write("scraper.xml", document)));

  ASSERT_TRUE(CScraperUrl::Get(Entry(TheServers().nginx.Url("latin/search.html")),
                               parser.m_param[0], m_http, Context));
  parser.m_param[1] = TheServers().nginx.Url("").substr(0, TheServers().nginx.Url("").size() - 1);
  const std::string results = parser.Parse("GetSearchResults", nullptr);
  EXPECT_EQ("<results><entity><title>Am\xC3\xA9lie</title><year>2001</year><url>" +
                TheServers().nginx.Url("latin/m1.html") +
                "</url></entity><entity><title>Les Mis\xC3\xA9rables</title><year>2012</year>"
                "<url>" +
                TheServers().nginx.Url("latin/m2.html") + "</url></entity></results>",
            results);

  CScraperUrl found;
  const size_t second = results.find("</entity>") + 9;
  ASSERT_TRUE(found.ParseString(
      results.substr(results.find("<url>", second),
                     results.find("</url>", second) + 6 - results.find("<url>", second))));
  ASSERT_EQ(1u, found.m_url.size());
  ASSERT_TRUE(CScraperUrl::Get(found.m_url[0], parser.m_param[0], m_http, Context));
  EXPECT_EQ("<details><plot>Jean Valjean & Javert.</plot><genre>Drama</genre>"
            "<genre>Musical</genre></details>",
            parser.Parse("GetDetails", nullptr));
}
