// The web server on a loopback port, answering real clients (curl and
// python3) from media sources, archives and add-on folders made at test time.

#include "network/web/WebServer.h"
#include "addons/AddonMgr.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "network/web/HTTPImageHandler.h"
#include "network/web/HTTPVfsHandler.h"
#include "network/web/HTTPWebinterfaceHandler.h"
#include "network/web/test/WebClient.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDetails.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/SettingsWiring.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/SilentConnections.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ThreadSwitches.h"
#include "testsupport/ToolRunner.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using webtest::Answer;
using webtest::Curl;

namespace
{
// The time that MakeMedia gives song.mp3 with touch, in the form of an HTTP date. The conditional
// requests and the Last-Modified check compare against it, so the two must change together.
const char ModifiedText[] = "Sat, 01 Jan 2022 10:00:00 GMT";

// Gives each test its own running server over a fresh tree of media, sources and add-ons. The
// server runs inside the test process, so a test can change its credentials and settings directly
// and see its threads and descriptors, while the clients are separate processes that reach it over
// the loopback port.
class WebServerTest : public settingstest::ShippedSettingsTest
{
protected:
  void SetUp() override
  {
    // A failed assertion in the base's SetUp only returns from that function, so the failure has
    // to be looked up before going on.
    ShippedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    // A skip or a fatal failure here leaves out the test's body but not TearDown, which therefore
    // also runs with a server that was not started and handlers that were not registered.
    if (!testsupport::HaveTool("curl") || !testsupport::HaveTool("ffmpeg") ||
        !testsupport::HaveTool("zip"))
      GTEST_SKIP() << "needs curl, ffmpeg and zip";
    // The advanced settings' defaults, whatever an earlier test changed.
    CAdvancedSettings::GetInstance().Initialize();
    // The folders come first, then the sources that name them and the add-ons, so that everything
    // a request can ask for is in place before the server starts.
    MakeMedia();
    WriteSources("");
    MakeAddons();

    // The handlers have to be in the list before Start, because the pool threads read it without a
    // lock. The order of these four lines matters only among equal priorities.
    CWebServer::RegisterRequestHandler(&m_image);
    CWebServer::RegisterRequestHandler(&m_vfs);
    CWebServer::RegisterRequestHandler(&m_addons);
    CWebServer::RegisterRequestHandler(&m_webinterface);
    // Another process can take the free port between the look-up and Start, so a failed start is
    // tried again with a new port, five times at most. The empty password lets every request in
    // until a test sets another.
    for (int attempt = 0; attempt < 5 && !m_server.IsStarted(); ++attempt)
    {
      m_port = testsupport::FreeLoopbackPort();
      m_server.Start(m_port, "", "");
    }
    ASSERT_TRUE(m_server.IsStarted());
  }

  void TearDown() override
  {
    // The server stops before its handlers leave the list: the pool threads read that list
    // unlocked and could otherwise be using a handler while it is removed.
    m_server.Stop();
    for (IHTTPRequestHandler* handler :
         std::vector<IHTTPRequestHandler*>{&m_image, &m_vfs, &m_addons, &m_webinterface})
      CWebServer::UnregisterRequestHandler(handler);
    // The add-on manager and the media sources are process-wide, so what this test loaded is
    // dropped here for the next one.
    ADDON::CAddonMgr::GetInstance().DeInit();
    CMediaSourceSettings::Get().Clear();
    ShippedSettingsTest::TearDown();
  }

  // The assertion ends only this helper, not its caller. MakeMedia would go on after a failed
  // tool, but the recorded failure still keeps the test's body from running.
  void Tool(const std::vector<std::string>& args)
  {
    ASSERT_EQ(0, testsupport::RunTool(args, "", "", true)) << args.front();
  }

  void MakeMedia()
  {
    // Only the music folder and the video folder end up shared. The other folders each stand for
    // one reason to refuse: no source names them, sharing is off, or the source is locked.
    Write("media/music/empty.mp3", "");
    Write("media/music/tune.kar", "MThd");
    Write("media/music/cover.tbn", "\xff\xd8\xff\xe0 thumb");
    // The folder's name begins with that of the shared music folder, so a check that compared the
    // paths without the closing slash would let this file out.
    Write("media/music-private/secret.mp3", "private");
    Write("media/shared-off/off.txt", "not shared");
    Write("media/locked/locked.txt", "locked");
    Write("media/outside/passwd.txt", "root:x:0:0");
    // Opening a FIFO for reading waits for a writer: a request for one must
    // never open it.
    ASSERT_EQ(0, mkfifo(Path("media/outside/pipe.txt").c_str(), 0600));
    // The file exists on disk only until it is packed and is removed afterwards, so its text can
    // reach a client only out of the archive.
    Write("media/video/inner.txt", "inside the archive");
    // The size of the encoded second of sound is left to ffmpeg, so the tests read it from the
    // file. They do rely on at least 300 bytes, for the range 200-299.
    Tool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
          "-q:a", "9", Path("media/music/song.mp3")});
    // The -j option stores the file without its folders, which makes the entry plain "inner.txt",
    // as the zip URL in the vfs test names it.
    Tool({"zip", "-q", "-j", Path("media/video/clips.zip"), Path("media/video/inner.txt")});
    std::filesystem::remove(Path("media/video/inner.txt"));
    // This has to follow the encoding, because writing the file would set its time anew.
    Tool({"touch", "-d", "2022-01-01 10:00:00 UTC", Path("media/music/song.mp3")});
    // The links test that a path is judged by where it leads. escape.txt and climb.txt leave the
    // sources, one by an absolute and one by a relative target. alias.mp3 stays in its folder, and
    // other.zip leads from one shared source into another.
    std::filesystem::create_symlink(Path("media/outside/passwd.txt"),
                                    Path("media/music/escape.txt"));
    std::filesystem::create_symlink("song.mp3", Path("media/music/alias.mp3"));
    std::filesystem::create_symlink("../outside/passwd.txt", Path("media/music/climb.txt"));
    std::filesystem::create_symlink(Path("media/video/clips.zip"), Path("media/music/other.zip"));
    m_songSize = std::filesystem::file_size(Path("media/music/song.mp3"));
    m_song = testsupport::ReadFile(Path("media/music/song.mp3"));
  }

  // The music source gets musicExtra inside its element (a lock mode).
  void WriteSources(const std::string& musicExtra)
  {
    // Builds one source element. The closing slash belongs to the path, and extra takes the
    // elements that lock the source or switch its sharing off.
    const auto source = [this](const std::string& name, const std::string& folder,
                               const std::string& extra) {
      return "<source><name>" + name + "</name><path pathversion=\"1\">" + Path(folder) +
             "/</path>" + extra + "</source>";
    };
    const std::string file = Write(
        "sources.xml",
        "<sources><music>" + source("Music", "media/music", musicExtra) +
            source("Off", "media/shared-off", "<allowsharing>false</allowsharing>") +
            "</music><video>" + source("Video", "media/video", "") + "</video><pictures>" +
            source("Locked", "media/locked", "<lockmode>1</lockmode><lockcode>1</lockcode>") +
            "</pictures></sources>");
    // The vfs test calls this again while the server runs, so the loaded sources can change
    // between two requests of one test.
    ASSERT_TRUE(CMediaSourceSettings::Get().Load(file));
  }

  void MakeAddons()
  {
    std::filesystem::create_directories(Path("home/addons"));
    // The shipped web interface is copied, not linked, so the add-on folder holds real files and
    // the tests can compare answers with the originals.
    std::filesystem::copy(std::filesystem::path(PEMTAR_DATA_DIR) / "addons/webinterface.default",
                          Path("home/addons/webinterface.default"),
                          std::filesystem::copy_options::recursive);
    // A plug-in without a web interface extension. Its htdocs folder is what
    // "/addons/plugin.pages/" stands for in a request: page.txt is served from there, while the
    // bare folder has no entry page and gives 404.
    Write("home/addons/plugin.pages/addon.xml",
          "<addon id=\"plugin.pages\" version=\"1.0.0\" name=\"Pages\">"
          "<extension point=\"vrin.python.script\" library=\"default.py\"/>"
          "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
          "</addon>");
    Write("home/addons/plugin.pages/htdocs/page.txt", "a page of the plug-in");
    // Once the XML is parsed the name holds a real tag and a real quotation mark, which the list
    // page has to escape again. The entry is start.html, so an answer with "tricky start" shows
    // that the add-on's own entry was used and not a fixed index.html.
    Write("home/addons/webinterface.tricky/addon.xml",
          "<addon id=\"webinterface.tricky\" version=\"1.0.0\" "
          "name=\"&lt;b&gt;Tricky&quot; onclick=&quot;x\">"
          "<extension point=\"vrin.webinterface\" entry=\"start.html\"/>"
          "<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>"
          "</addon>");
    Write("home/addons/webinterface.tricky/start.html", "tricky start");
    Write("home/addons/webinterface.tricky/sub/start.html", "sub start");
    Write("home/addons/webinterface.tricky/sub/deeper/start.html", "deeper start");
    // The manager is process-wide and may still be initialised, so it is shut down first and then
    // started over the folders written above.
    ADDON::CAddonMgr::GetInstance().DeInit();
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().Init());
  }

  // The URL the JSON-RPC transport hands out for a file.
  std::string DownloadPath(const std::string& file)
  {
    CVariant details;
    std::string protocol;
    // The transport returns the path without its leading slash, which is added below. A path is
    // expected for any file asked about, shared or not: the refusal comes only when the path is
    // requested.
    EXPECT_TRUE(m_server.PrepareDownload(file.c_str(), details, protocol)) << file;
    return "/" + details["path"].asString();
  }

  Answer Get(const std::string& path, const std::vector<std::string>& extra = {})
  {
    // When curl itself fails, for instance because --max-time ran out, the status stays -1.
    // Checking the status therefore also catches a server that does not answer.
    return Curl(m_client, m_port, path, extra);
  }

  // The handler list keeps plain pointers to the four handlers below, which are destroyed before
  // the server because they are declared after it. TearDown must have stopped the server and
  // emptied the list by then.
  CWebServer m_server;
  CHTTPImageHandler m_image;
  CHTTPVfsHandler m_vfs;
  CHTTPWebinterfaceAddonsHandler m_addons;
  CHTTPWebinterfaceHandler m_webinterface;
  int m_port = 0;
  // The clients' scripts, headers and bodies go to a folder of their own, outside the media tree,
  // so they cannot turn up among the files being served.
  testsupport::CTempFolder m_client{"pemtar-webclient"};
  uint64_t m_songSize = 0;
  std::string m_song;
};

// Encodes three bytes at a time into four characters and fills a short last group with "=". For
// "ab", n is 2 and v is 0x616200, whose six-bit groups 24, 22 and 8 give "YWI"; the fourth place
// is beyond n, so the result is "YWI=". An empty text gives an empty result.
std::string Base64(const std::string& text)
{
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3)
  {
    const size_t n = std::min<size_t>(3, text.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k)
      v = (v << 8) | (k < n ? static_cast<unsigned char>(text[i + k]) : 0);
    // A group of n bytes fills n + 1 characters, hence k <= n: one byte gives two characters and
    // two "=", three bytes give four characters.
    for (size_t k = 0; k < 4; ++k)
      out += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}
} // namespace

// Basic credentials: an empty password lets everyone in; otherwise only the
// exact scheme word and credentials do. A refusal is a page saying why, and
// names the realm to every client but a browser page's own requests (its
// calls and pictures), over which a browser would open its login box.
TEST_F(WebServerTest, BasicCredentialsDecideWhoIsServed)
{
  // An empty authorization or fetchMode sends no such header at all. The near misses are a
  // lower-case scheme word, a second blank and a password one letter short, so a comparison that
  // ignored case, trimmed blanks or stopped at the shorter text would fail here.
  const struct
  {
    const char* password;
    bool python;
    std::string authorization;
    const char* fetchMode;
    int status;
    bool challenged;
  } cases[] = {
      {"", false, "", "", 200, false},
      {"", true, "Basic bm9ib2R5Om5vdGhpbmc=", "", 200, false},
      {"secret", false, "", "", 401, true},
      {"secret", false, "Basic " + Base64("vrin:wrong"), "", 401, true},
      {"secret", true, "basic " + Base64("vrin:secret"), "", 401, true},
      {"secret", true, "Basic  " + Base64("vrin:secret"), "", 401, true},
      {"secret", true, "Basic " + Base64("vrin:secre"), "", 401, true},
      {"secret", false, "Basic " + Base64("vrin:secret"), "", 200, false},
      {"secret", true, "Basic " + Base64("vrin:secret"), "", 200, false},
      {"secret", false, "Basic " + Base64("vrin:wrong"), "navigate", 401, true},
      {"secret", false, "Basic " + Base64("vrin:wrong"), "cors", 401, false},
      {"secret", false, "", "no-cors", 401, false},
      {"secret", true, "Basic " + Base64("vrin:wrong"), "same-origin", 401, false},
      {"secret", false, "Basic " + Base64("vrin:secret"), "cors", 200, false},
  };
  for (const auto& c : cases)
  {
    // The credentials change on the running server, so each case replaces those of the case before
    // without a restart.
    m_server.SetCredentials("vrin", c.password);
    std::map<std::string, std::string> headers;
    if (!c.authorization.empty())
      headers["Authorization"] = c.authorization;
    if (*c.fetchMode != '\0')
      headers["Sec-Fetch-Mode"] = c.fetchMode;
    Answer answer;
    if (c.python)
      answer = webtest::Python(m_client, m_port, "/", headers);
    else
    {
      std::vector<std::string> extra;
      for (const auto& [name, value] : headers)
        extra.insert(extra.end(), {"-H", name + ": " + value});
      answer = Get("/", extra);
    }
    SCOPED_TRACE(c.authorization + " with password \"" + c.password + "\", fetch mode " +
                 c.fetchMode);
    EXPECT_EQ(c.status, answer.status);
    // A missing header reads as an empty string, so the cases without a challenge also prove that
    // none was sent.
    EXPECT_EQ(c.challenged ? "Basic realm=VRIN" : "", answer.Header("www-authenticate"));
    if (c.status == 401)
    {
      EXPECT_EQ("close", answer.Header("connection"));
      EXPECT_EQ("text/html; charset=utf-8", answer.Header("content-type"));
      EXPECT_NE(std::string::npos, answer.body.find("Wrong user name or password")) << answer.body;
    }
  }
}

// What a peer sends as secrets stays out of the log: the credentials, and
// the JSON-RPC call a "request=" argument carries.
TEST_F(WebServerTest, TheLogKeepsNoSecrets)
{
  // The right password, the wrong one and the one inside the call all begin with "hunter", so a
  // single search of the log covers the three.
  m_server.SetCredentials("vrin", "hunter1");
  CaptureLog();
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  // The encoded call is kept in a variable because the log is later searched for this form too,
  // besides the readable password.
  const std::string call = CURL::Encode("{\"params\":{\"password\":\"hunter2\"}}");
  EXPECT_EQ(200, Get("/index.html?request=" + call + "&x=1", {"-u", "vrin:hunter1"}).status);
  EXPECT_EQ(401, Get("/index.html?request=" + call, {"-u", "vrin:hunter3"}).status);
  // The text is taken before the log level goes back, and the checks run on this copy.
  const std::string log = LogText();
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  // Finding this line proves that the requests were logged, so the searches below cannot succeed
  // merely because the log is empty. It also shows that only the value of "request=" is replaced:
  // "x=1" is still there.
  EXPECT_NE(std::string::npos, log.find("request received for /index.html?request=...&x=1")) << log;
  for (const std::string& secret :
       {std::string("hunter"), Base64("vrin:hunter1"), Base64("vrin:hunter3"), call})
    EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
}

// A media file by its download path: conditions on its modification time,
// ranges, HEAD and the types the server names itself.
TEST_F(WebServerTest, MediaFilesAnswerConditionsAndRanges)
{
  const std::string song = DownloadPath(Path("media/music/song.mp3"));
  const std::string size = std::to_string(m_songSize);
  // The rows in short: no-cache overrides a matching If-Modified-Since, and a date with a
  // one-digit day does not count as a condition. Both ends of a range are included, so 0-99 is 100
  // bytes. A range that begins past the end gets the whole file with 200, as does one whose
  // If-Range does not match the file.
  const struct
  {
    std::vector<std::string> args;
    int status;
    std::string body;
    std::string contentRange;
  } cases[] = {
      {{}, 200, m_song, ""},
      {{"-H", std::string("If-Modified-Since: ") + ModifiedText}, 304, "", ""},
      {{"-H", std::string("If-Modified-Since: ") + ModifiedText, "-H",
        "Cache-Control: max-age=0, no-cache"},
       200,
       m_song,
       ""},
      {{"-H", "If-Modified-Since: Sat, 1 Jan 2022 10:00:00 GMT"}, 200, m_song, ""},
      {{"-H", "If-Unmodified-Since: Fri, 31 Dec 2021 10:00:00 GMT"}, 412, "", ""},
      {{"-H", "Range: bytes=0-99"}, 206, m_song.substr(0, 100), "bytes 0-99/" + size},
      {{"-H", "Range: bytes=" + std::to_string(m_songSize + 10) + "-"}, 200, m_song, ""},
      {{"-H", "Range: bytes=0-99", "-H", "If-Range: \"an-entity-tag\""}, 200, m_song, ""},
      {{"-H", "Range: bytes=0-99", "-H", std::string("If-Range: ") + ModifiedText},
       206,
       m_song.substr(0, 100),
       "bytes 0-99/" + size},
  };
  for (const auto& c : cases)
  {
    const Answer answer = Get(song, c.args);
    SCOPED_TRACE(c.args.empty() ? "plain" : c.args.back());
    EXPECT_EQ(c.status, answer.status);
    EXPECT_EQ(c.body, answer.body);
    EXPECT_EQ(c.contentRange, answer.Header("content-range"));
    // These headers are checked on full answers only; the 304, 412 and 206 cases are held to
    // status, body and Content-Range.
    if (c.status == 200)
    {
      EXPECT_EQ("audio/mpeg3", answer.Header("content-type"));
      EXPECT_EQ(ModifiedText, answer.Header("last-modified"));
      EXPECT_EQ("bytes", answer.Header("accept-ranges"));
      EXPECT_EQ("public, max-age=31536000", answer.Header("cache-control"));
    }
  }

  // A HEAD answer has no body but still announces the length a GET would send.
  const Answer head = webtest::Python(m_client, m_port, song, {}, "HEAD");
  EXPECT_EQ(200, head.status);
  EXPECT_EQ(size, head.Header("content-length"));
  EXPECT_TRUE(head.body.empty());

  // Files fetched one after another keep their connection, as from any
  // server: curl counts the connections each fetch made.
  std::string connects;
  // The query of the third fetch does not change which file is meant. curl prints a count after
  // each transfer, so "1 0 0 " means that the first opened a connection and the other two used it
  // again.
  const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + song;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"curl", "-s", "-o", "/dev/null", "-o", "/dev/null",
                                              "-o", "/dev/null", "-w", "%{num_connects} ", url, url,
                                              url + "?again"},
                                             connects));
  EXPECT_EQ("1 0 0 ", connects);

  // An empty file is a proper answer with status 200 and no body, not an error.
  const struct
  {
    const char* file;
    const char* type;
    std::string body;
  } files[] = {
      {"media/music/empty.mp3", "audio/mpeg3", ""},
      {"media/music/tune.kar", "audio/midi", "MThd"},
      {"media/music/cover.tbn", "image/jpeg", "\xff\xd8\xff\xe0 thumb"},
  };
  for (const auto& f : files)
  {
    const Answer answer = Get(DownloadPath(Path(f.file)));
    EXPECT_EQ(200, answer.status) << f.file;
    EXPECT_EQ(f.type, answer.Header("content-type")) << f.file;
    EXPECT_EQ(f.body, answer.body) << f.file;
  }
}

// Two ranges come as multipart/byteranges, which a MIME parser splits into
// exactly the two slices of the file.
TEST_F(WebServerTest, TwoRangesComeAsAMultipartBody)
{
  const Answer answer = Get(DownloadPath(Path("media/music/song.mp3")),
                            {"-H", "Range: bytes=0-9,200-299"});
  ASSERT_EQ(206, answer.status);
  const std::string type = answer.Header("content-type");
  // Searching backwards from position 0 can match only at the very start, so this tests how the
  // type begins; the boundary after it is the server's choice.
  ASSERT_EQ(0u, type.rfind("multipart/byteranges; boundary=", 0)) << type;
  EXPECT_EQ(std::to_string(answer.body.size()), answer.Header("content-length"));

  // The parser learns the boundary from the Content-Type header, so that header and a blank line
  // are put before the body to make a complete message.
  m_client.Write("multipart.eml", "Content-Type: " + type + "\r\n\r\n" + answer.body);
  // The script writes the bytes of each part to part0, part1 and so on, and prints each part's
  // Content-Range. The printed lines fix the number and the order of the parts, and the files show
  // their content.
  m_client.Write(
      "split.py",
      "import email, email.policy, sys\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'),"
      " policy=email.policy.HTTP)\n"
      "for i, p in enumerate(m.iter_parts()):\n"
      "    open('%s/part%d' % (sys.argv[2], i), 'wb').write(p.get_payload(decode=True))\n"
      "    print(p['Content-Range'])\n");
  const std::string ranges = m_client.Path("ranges.txt");
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", m_client.Path("split.py"),
                                     m_client.Path("multipart.eml"), m_client.Folder()},
                                    "", ranges));
  const std::string size = std::to_string(m_songSize);
  EXPECT_EQ("bytes 0-9/" + size + "\nbytes 200-299/" + size + "\n", testsupport::ReadFile(ranges));
  EXPECT_EQ(m_song.substr(0, 10), testsupport::ReadFile(m_client / "part0"));
  // The range 200-299 includes both ends, so it is 100 bytes from offset 200.
  EXPECT_EQ(m_song.substr(200, 100), testsupport::ReadFile(m_client / "part1"));
}

// Only files of shared, unlocked sources are served, a path outside them
// refused alike whether it exists or not, and a request path that could
// climb out of its folder is refused before any look-up.
TEST_F(WebServerTest, VfsServesOnlyWhatTheSourcesShare)
{
  const std::string music = Path("media/music");
  // The archive's path is encoded once to fit inside the zip URL, and the whole URL is encoded
  // again in the request path. The slashes of the inner path are thus encoded twice.
  const std::string zip = "zip://" + CURL::Encode(Path("media/video/clips.zip")) + "/inner.txt";
  // 404 is kept for a name missing inside a shared source; outside the sources a missing file and
  // an existing one both give 403, so the answer does not tell which it is. The "400" rows include
  // "./" and "//" in front of a shared file: such pieces are refused for their form, wherever they
  // would lead.
  const struct
  {
    std::string path;
    int status;
    std::string body;
  } cases[] = {
      {DownloadPath(music + "/song.mp3"), 200, m_song},
      {"/vfs/" + CURL::Encode(zip), 200, "inside the archive"},
      {"/vfs/" + Path("media/outside/passwd.txt"), 403, ""},
      {"/vfs/" + Path("media/outside/missing.txt"), 403, ""},
      {"/vfs/" + Path("media/outside/pipe.txt"), 403, ""},
      {"/vfs/" + Path("media/music-private/secret.mp3"), 403, ""},
      {"/vfs/" + Path("media/shared-off/off.txt"), 403, ""},
      {"/vfs/" + Path("media/locked/locked.txt"), 403, ""},
      {"/vfs/" + music + "/escape.txt", 403, ""},
      {"/vfs/" + music + "/climb.txt", 403, ""},
      {"/vfs/" + music + "/alias.mp3", 200, m_song},
      {"/vfs/" + music + "/other.zip", 200, testsupport::ReadFile(Path("media/video/clips.zip"))},
      {"/vfs/" + music + "/missing.mp3", 404,
       "<html><head><title>File not found</title></head><body>File not found</body></html>"},
      {"/vfs/", 500, ""},
      {"/vfs/" + music + "/../outside/passwd.txt", 400, ""},
      {"/vfs/" + music + "/%2e%2e/outside/passwd.txt", 400, ""},
      {"/vfs/" + music + "/./song.mp3", 400, ""},
      {"/vfs/" + music + "//song.mp3", 400, ""},
      {"/vfs/" + Path("media/outside/passwd.txt") + "%00.mp3", 400, ""},
      {"/vfs/image://%2Fetc%2Fshadow/", 404,
       "<html><head><title>File not found</title></head><body>File not found</body></html>"},
      {"/vfs/image://" + CURL::Encode(Path("media/outside/passwd.txt")) + "/", 404,
       "<html><head><title>File not found</title></head><body>File not found</body></html>"},
  };
  for (const auto& c : cases)
  {
    const Answer answer = Get(c.path);
    EXPECT_EQ(c.status, answer.status) << c.path;
    EXPECT_EQ(c.body, answer.body) << c.path;
  }

  // A lock mode given to the source later closes it.
  WriteSources("<lockmode>1</lockmode><lockcode>1</lockcode>");
  // The file that gave 200 in the first case is now refused, on the same running server: the
  // sources are looked up for the request and not just when the server starts.
  const Answer locked = Get(DownloadPath(music + "/song.mp3"));
  EXPECT_EQ(403, locked.status);
  EXPECT_TRUE(locked.body.empty());
}

// The default web interface answers every path no other handler takes; the
// list page names the web interfaces without letting their names write
// markup.
TEST_F(WebServerTest, WebInterfacesServeTheirFolders)
{
  // The expected page is read from the shipped data and not from the copy being served.
  const std::string index = testsupport::ReadFile(std::filesystem::path(PEMTAR_DATA_DIR) /
                                                  "addons/webinterface.default/index.html");
  const std::string notFound =
      "<html><head><title>File not found</title></head><body>File not found</body></html>";
  // A path with ".." gets a plain 404 here, where the vfs handler answers 400, even if it would
  // end in another web interface's folder. Each redirect adds just the closing slash and has no
  // body.
  const struct
  {
    std::string path;
    int status;
    std::string body;
    std::string location;
  } cases[] = {
      {"/", 200, index, ""},
      {"/index.html", 200, index, ""},
      {"/js", 302, "", "/js/"},
      {"/addons/webinterface.default/js", 302, "", "/addons/webinterface.default/js/"},
      {"/addons/webinterface.tricky/", 200, "tricky start", ""},
      // A folder redirects once, to its slash form, which serves its entry.
      {"/addons/webinterface.tricky/sub", 302, "", "/addons/webinterface.tricky/sub/"},
      {"/addons/webinterface.tricky/sub/", 200, "sub start", ""},
      {"/addons/webinterface.tricky/sub/deeper", 302, "",
       "/addons/webinterface.tricky/sub/deeper/"},
      {"/addons/webinterface.tricky/sub/deeper/", 200, "deeper start", ""},
      {"/addons/plugin.pages/page.txt", 200, "a page of the plug-in", ""},
      {"/addons/plugin.pages/", 404, notFound, ""},
      {"/addons/webinterface.default/../../../outside/passwd.txt", 404, notFound, ""},
      {"/addons/webinterface.default/%2e%2e/webinterface.tricky/start.html", 404, notFound, ""},
      {"/addons/nobody.here/x", 404, notFound, ""},
      {"/missing.html", 404, notFound, ""},
  };
  for (const auto& c : cases)
  {
    const Answer answer = Get(c.path);
    EXPECT_EQ(c.status, answer.status) << c.path;
    EXPECT_EQ(c.body, answer.body) << c.path;
    EXPECT_EQ(c.location, answer.Header("location")) << c.path;
  }
  // The loop has compared the answers with this text, so the check fixes the length of the page as
  // well.
  EXPECT_EQ(82u, notFound.size());

  // Unlike the folders above, both forms answer with the list itself and no redirect.
  for (const char* path : {"/addons", "/addons/"})
  {
    const Answer list = Get(path);
    EXPECT_EQ(200, list.status) << path;
    EXPECT_EQ("text/html", list.Header("content-type"));
    EXPECT_NE(std::string::npos, list.body.find("<li><a href=\"/addons/webinterface.default/\">"
                                                "Pemtar web interface</a></li>"));
    EXPECT_NE(std::string::npos,
              list.body.find("<li><a href=\"/addons/webinterface.tricky/\">&lt;b&gt;Tricky&quot; "
                             "onclick=&quot;x</a></li>"));
    // The escaped name is matched above; this makes sure that the raw tag does not appear anywhere
    // else on the page.
    EXPECT_EQ(std::string::npos, list.body.find("<b>"));
  }
}

// "/image/" answers with the texture cache's copy of a picture of a shared
// source, typed as the copy is; a picture outside the sources is refused
// whether it is cached or not, as is any other path of the disk.
TEST_F(WebServerTest, ImagesComeFromTheTextureCache)
{
  if (!testsupport::HaveTool("convert"))
    GTEST_SKIP() << "needs ImageMagick's convert";
  // Keeps the databases of this test in the client's temporary folder for as long as the function
  // runs.
  dbtest::CScopedDatabaseFolder databases(m_client);
  WireSettings();
  WirePictures();
  // The database manager starts before the texture cache and is shut down after it at the end of
  // the test.
  CDatabaseManager::GetInstance().Initialize(false);
  CTextureCache::GetInstance().Initialize();
  const std::string picture = Path("media/music/red.jpg");
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "64x48", "xc:#ff0000", picture}));
  // No source names media/pictures: the source listed under pictures is media/locked. A file here
  // is therefore outside the sources in spite of the folder's name.
  const std::string shown = Path("media/pictures/shown.jpg");
  std::filesystem::create_directories(Path("media/pictures"));
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "64x48", "xc:#00ff00", shown}));
  // Cached as the screen caches what it shows, though outside every source.
  CTextureDetails details;
  // Puts a copy in the cache for a picture that may not be served, so that a handler asking only
  // whether a copy exists would give it away.
  ASSERT_TRUE(CTextureCache::GetInstance().CacheImage(shown, details));
  // A picture of the disk that is neither cached nor in a media source.
  const std::string elsewhere = Path("media/pictures/blue.jpg");
  ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "64x48", "xc:#0000ff", elsewhere}));
  // The link lies in the shared music folder but its target does not, so it has to be refused like
  // the target itself.
  std::filesystem::create_symlink(elsewhere, Path("media/music/linked.jpg"));

  const std::string notFound =
      "<html><head><title>File not found</title></head><body>File not found</body></html>";
  // The picture's path is wrapped into an image URL, and that URL is encoded as a whole to fit
  // into one piece of the request path.
  const auto image = [](const std::string& path) {
    return "/image/" + CURL::Encode(CImageUrlUtils::GetWrappedImageURL(path));
  };
  // The first row is the one picture inside a shared source, and it is served before the test has
  // cached it by itself. The refused rows differ in cause (missing, outside, cached, linked,
  // climbing) but get the same status and page.
  const struct
  {
    std::string path;
    int status;
  } cases[] = {
      {image(picture), 200},
      {image(Path("media/none.jpg")), 404},
      {image(Path("media/music/none.jpg")), 404},
      {image(elsewhere), 404},
      {image(shown), 404},
      {image(Path("media/music/linked.jpg")), 404},
      {image(Path("media/music/../pictures/blue.jpg")), 404},
      {"/image/" + CURL::Encode(shown), 404},
      {"/image/../../../../../../../../" + Path("media/pictures/blue.jpg"), 404},
      {"/image/special://temp/../../../../../../../" + Path("media/pictures/blue.jpg"), 404},
      {"/image/" + CURL::Encode(image("../../../../../../../etc/passwd")), 404},
      {"/vfs/" + CURL::Encode(CImageUrlUtils::GetWrappedImageURL(shown)), 404},
      {"/image/", 500},
  };
  for (const auto& c : cases)
  {
    const Answer answer = Get(c.path);
    EXPECT_EQ(c.status, answer.status) << c.path;
    if (c.status == 404)
    {
      EXPECT_EQ(notFound, answer.body) << c.path;
    }
  }
  // Fills details with the name of the cached copy, which the answers below are compared with.
  ASSERT_TRUE(CTextureCache::GetInstance().CacheImage(picture, details));
  const std::string copy = CTextureCache::GetCachedPath(details.file);
  for (const std::string& path :
       {image(picture), "/vfs/" + CURL::Encode(CImageUrlUtils::GetWrappedImageURL(picture))})
  {
    const Answer answer = Get(path);
    // The body is compared with the cached copy and not with red.jpg, since the copy is what the
    // server sends. Both ways of asking, "/image/" and "/vfs/", have to give the same bytes.
    EXPECT_EQ(testsupport::ReadFile(CSpecialPaths::TranslatePath(copy)), answer.body) << path;
    EXPECT_EQ("image/jpeg", answer.Header("content-type")) << path;
  }
  CTextureCache::GetInstance().Deinitialize();
  CDatabaseManager::GetInstance().Deinitialize();
}

// Request bodies for handlers that keep them are bounded: a longer one is
// answered 413, announced or not.
TEST_F(WebServerTest, LongRequestBodiesAreRefused)
{
  // The limit is 1 MiB and the long body 2 MiB. SetUp initialises the advanced settings again, so
  // the change does not reach the next test.
  CAdvancedSettings::GetInstance().webServerMaxPostSize = 1024 * 1024;
  const std::string big = m_client.Write("big.bin", std::string(2 * 1024 * 1024, 'x'));
  // A chunked body carries no Content-Length, so its excess can be noticed only while it arrives.
  // The short form in the last row shows that posting as such is not refused.
  const struct
  {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--data-binary", "@" + big}, 413},
      {{"-H", "Transfer-Encoding: chunked", "--data-binary", "@" + big}, 413},
      {{"--data-binary", "@" + big, "-H", "Content-Type: application/x-www-form-urlencoded"}, 413},
      {{"--data", "a=1&b=2"}, 200},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.status, Get("/", c.args).status) << c.args.front();
}

// Silent connections from one peer cannot shut others out, and an idle one
// is closed after the idle time.
TEST_F(WebServerTest, IdleConnectionsDoNotShutOthersOut)
{
  // The idle time is set while the server is stopped, so it is in place when the server starts
  // again. The port stays the same because Get builds its URLs from m_port.
  m_server.Stop();
  CAdvancedSettings::GetInstance().webServerIdleTimeout = 2;
  ASSERT_TRUE(m_server.Start(m_port, "", ""));

  std::vector<int> idle;
  // 600 connections are more than the ConnectionLimit of 512, so the table would be full if one
  // address could take every place.
  for (int i = 0; i < 600; ++i)
  {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(m_port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof(server));
    idle.push_back(fd);
  }
  const Answer answer = Get("/", {"--max-time", "5"});
  EXPECT_EQ(200, answer.status);

  // The first socket, accepted, is closed by the server within the idle time.
  pollfd wait{idle.front(), POLLIN, 0};
  // Six seconds is longer than both the idle time of 2 set above and HeaderTimeoutSeconds, which
  // is 5. The first socket is the one to watch because it came while the table was empty.
  ASSERT_EQ(1, poll(&wait, 1, 6000));
  char byte = 0;
  // A result of 0 means that the server ended the connection; data or an error would give another
  // value.
  EXPECT_EQ(0, recv(idle.front(), &byte, 1, 0));
  for (const int fd : idle)
    close(fd);
}

// Slow connections of many addresses, each a byte of a header at a time,
// lock nobody out: a newcomer takes the place of the one that waited
// longest, a header must be whole within a few seconds however its bytes
// come, the server's threads do not grow with the connections, and a large
// download beside them completes.
TEST_F(WebServerTest, SlowHeadersLockNobodyOut)
{
  // Both ends of every connection are in this process: 600 client sockets and up to 512 on the
  // server's side make 1112 descriptors, more than a common soft limit of 1024.
  rlimit limit{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  const rlimit before = limit;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limit));
  if (limit.rlim_cur < 2048)
    GTEST_SKIP() << "the process may hold only " << limit.rlim_cur << " descriptors";
  const std::string big(48 * 1024 * 1024, 'b');
  Write("media/music/big.mp3", big);
  // Linux lists one entry in /proc/self/task for each thread of the process, which includes the
  // server's pools.
  const auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
  };
  // Counted with the server already running, so its fixed pools are part of the base value.
  const auto idleThreads = threads();

  std::vector<int> slow;
  for (int i = 0; i < 600; ++i)
  {
    const std::string from = "127.0." + std::to_string(10 + i / 250) + "." +
                             std::to_string(1 + i % 250);
    slow.push_back(testsupport::ConnectFrom(from, "127.0.0.1", m_port));
    ASSERT_GE(slow.back(), 0) << from;
    // One letter begins a request header without finishing it. MSG_NOSIGNAL turns writing to a
    // closed connection into an error instead of a signal that would end the test process.
    ASSERT_EQ(1, send(slow.back(), "G", 1, MSG_NOSIGNAL)) << from;
  }
  const auto start = std::chrono::steady_clock::now();
  const Answer page = Get("/", {"--max-time", "10"});
  const auto answeredIn = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(200, page.status);
  const Answer download = Get(DownloadPath(Path("media/music/big.mp3")), {"--max-time", "60"});
  EXPECT_EQ(200, download.status);
  EXPECT_EQ(big.size(), download.body.size());
  const auto busyThreads = threads();
  std::printf("600 slow connections: a page in %lld ms, %zu of them open, threads %ld idle, %ld "
              "beside them\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(answeredIn).count()),
              testsupport::StillOpen(slow), static_cast<long>(idleThreads),
              static_cast<long>(busyThreads));
  // One thread for each connection would add hundreds; the margin of two leaves room for threads
  // that come and go for other reasons.
  EXPECT_LE(busyThreads, idleThreads + 2);
  // The oldest went first for the newcomers.
  EXPECT_TRUE(testsupport::Eventually([&] { return testsupport::Closed(slow.front()); }));

  // A byte every half second does not keep the newest one's header open.
  const int newest = slow.back();
  // The end time keeps the loop finite if the server does not close the connection; the check
  // after it then fails.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!testsupport::Closed(newest) && std::chrono::steady_clock::now() < end)
  {
    // The result is ignored because the server may close between the loop's check and this call.
    // Two bytes a second would renew a time-out that counted from the last byte, so the close
    // shows that the header's time runs from its start.
    send(newest, "E", 1, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(testsupport::Closed(newest));
  for (const int fd : slow)
    close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
}

// With no header due the header watcher sleeps until a connection comes,
// and the connection that then comes is still held to the header's time.
TEST_F(WebServerTest, TheHeaderWatcherSleepsUntilAConnectionComes)
{
  bool asleep = false;
  ASSERT_GE(testsupport::ThreadSwitches("WebHeaders", &asleep), 0);
  // Starting the thread costs switches of its own, so the count is taken only after it has gone to
  // sleep.
  ASSERT_TRUE(testsupport::Eventually([&] {
    testsupport::ThreadSwitches("WebHeaders", &asleep);
    return asleep;
  }));
  const long watcher = testsupport::ThreadSwitches("WebHeaders");
  // One second more than the header time, so a watcher that woke once in each such period would
  // have been switched in at least once and the counts would differ.
  std::this_thread::sleep_for(std::chrono::seconds(CWebServer::HeaderTimeoutSeconds + 1));
  EXPECT_EQ(watcher, testsupport::ThreadSwitches("WebHeaders"));

  const int slow = testsupport::ConnectFrom("127.0.0.1", "127.0.0.1", m_port);
  ASSERT_GE(slow, 0);
  ASSERT_EQ(1, send(slow, "G", 1, MSG_NOSIGNAL));
  // The close is due only after HeaderTimeoutSeconds, so the patience of Eventually has to be
  // longer than that.
  EXPECT_TRUE(testsupport::Eventually([&] { return testsupport::Closed(slow); }));
  close(slow);
}

// A connection whose descriptor is numbered past what select() can watch
// is served like any other: the program may hold that many (subscribers,
// shares, clients).
TEST_F(WebServerTest, ADescriptorPastTheSelectLimitIsServed)
{
  rlimit limit{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  const rlimit before = limit;
  // The soft limit is raised only when it is too low and the hard limit allows it; the check below
  // then decides by the limit really in force.
  if (limit.rlim_cur < 4096 && limit.rlim_max >= 4096)
  {
    limit.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limit));
  }
  if (limit.rlim_cur < 2 * FD_SETSIZE)
    GTEST_SKIP() << "the process may hold only " << limit.rlim_cur << " descriptors";
  std::vector<int> held;
  // open returns the lowest free number, so once the last one reaches FD_SETSIZE + 16 every number
  // below is taken. The server's socket for the next connection then has to lie above it. The test
  // for an empty list comes first because back() needs an element.
  while (held.empty() || held.back() < static_cast<int>(FD_SETSIZE) + 16)
  {
    // O_CLOEXEC keeps these descriptors out of the curl process, so only the server's side of the
    // connection works with high numbers.
    held.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(held.back(), 0);
  }
  const Answer answer = Get("/", {"--max-time", "20"});
  EXPECT_EQ(200, answer.status);
  for (const int fd : held)
    close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
}

namespace
{
// A handler with nothing but a priority: it accepts no request and serves none. The using
// declaration makes AddPostField callable from the test.
class CRankedHandler : public IHTTPRequestHandler
{
public:
  explicit CRankedHandler(int priority) : m_priority(priority) {}
  std::unique_ptr<IHTTPRequestHandler> NewForRequest(const WebRequest&) const override
  {
    return nullptr;
  }
  int Priority() const override { return m_priority; }
  bool Accepts(const WebRequest&) const override { return false; }
  bool Serve() override { return false; }

  using IHTTPRequestHandler::AddPostField;

private:
  int m_priority;
};
} // namespace

// The handler list keeps higher priorities first and equal ones in the order
// they came; a prototype is listed once.
TEST(WebServerHandlers, ListIsOrderedByPriority)
{
  // No server runs in this test, so the process-wide list may be changed freely.
  CRankedHandler first(5);
  CRankedHandler high(6);
  CRankedHandler second(5);
  const size_t before = CWebServer::RequestHandlers().size();
  CWebServer::RegisterRequestHandler(&first);
  CWebServer::RegisterRequestHandler(&high);
  CWebServer::RegisterRequestHandler(&second);
  // Registering the same handler again and registering null both leave the list as it is.
  CWebServer::RegisterRequestHandler(&first);
  CWebServer::RegisterRequestHandler(nullptr);
  // The priorities are 6, 5 and 5: high came second but leads, and first stays before second
  // because it was registered earlier.
  const std::vector<IHTTPRequestHandler*> expected = {&high, &first, &second};
  EXPECT_EQ(expected, CWebServer::RequestHandlers());
  // The handlers are local variables, so their pointers must leave the list before the function
  // returns.
  for (IHTTPRequestHandler* handler : expected)
    CWebServer::UnregisterRequestHandler(handler);
  EXPECT_EQ(before, CWebServer::RequestHandlers().size());

  // The second half of the test uses a handler outside the list, for the fields and headers that
  // the base class collects.
  CRankedHandler fields(0);
  // A posted value can come in pieces, so pieces of the same name are joined: "ab" and "cd" become
  // "abcd". A piece without a name is dropped.
  fields.AddPostField("name", "ab");
  fields.AddPostField("name", "cd");
  fields.AddPostField("", "ignored");
  EXPECT_EQ((std::map<std::string, std::string>{{"name", "abcd"}}), fields.PostFields());

  // The first Content-Type stays and the second is refused, as is a header with an empty value.
  // The return value tells whether the header was taken.
  EXPECT_TRUE(fields.AddResponseHeader("Content-Type", "text/plain"));
  EXPECT_FALSE(fields.AddResponseHeader("Content-Type", "text/html"));
  EXPECT_FALSE(fields.AddResponseHeader("X-Empty", ""));
  EXPECT_EQ("text/plain", fields.ResponseDetails().headers.find("Content-Type")->second);
  // This handler was made without a request, so there is no Range header to read and the answer is
  // false for any length.
  EXPECT_FALSE(fields.RequestedRanges(100));
}
