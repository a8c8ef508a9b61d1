// shout:// streams: ICY metadata taken out of the audio and the tag
// announced at the reader's position, against a python3 server that
// interleaves blocks the way a radio server does, and against a real
// icecast2 fed by ffmpeg.

#include "filesystem/protocols/ShoutcastFile.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "filesystem/File.h"
#include "items/FileItem.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{

// Serves folder/NAME.body as /NAME, with the headers of folder/NAME.headers
// ("name: value" lines). Like a radio server, it leaves the metadata out
// (folder/NAME.plain) unless the request asks for it.
const char* const Server = R"(import http.server, os, sys
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'
    def do_GET(self):
        name = os.path.join(folder, self.path.strip('/'))
        meta = self.headers.get('Icy-MetaData') == '1'
        body = open(name + ('.body' if meta else '.plain'), 'rb').read()
        self.send_response(200)
        for line in open(name + '.headers').read().splitlines():
            key, value = line.split(': ', 1)
            if meta or key != 'icy-metaint':
                self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
)";

constexpr int Interval = 16;

// A stream of audio bytes and the wire form with a metadata block after
// every Interval bytes.
struct Stream
{
  std::string audio;
  std::string wire;
  // Wire offset just after each block.
  std::vector<int64_t> afterBlock;
};

std::string Block(const std::string& text)
{
  const size_t units = (text.size() + 15) / 16;
  std::string block(1, static_cast<char>(units));
  block += text;
  block.resize(1 + units * 16, '\0');
  return block;
}

// texts[i] follows interval i + 1; "" is a block of length 0.
Stream MakeStream(const std::vector<std::string>& texts)
{
  Stream stream;
  for (size_t i = 0; i < texts.size(); ++i)
  {
    std::string chunk;
    for (int j = 0; j < Interval; ++j)
      chunk += static_cast<char>('a' + (i * 7 + static_cast<size_t>(j)) % 26);
    stream.audio += chunk;
    stream.wire += chunk;
    stream.wire += Block(texts[i]);
    stream.afterBlock.push_back(static_cast<int64_t>(stream.wire.size()));
  }
  stream.audio += "tail";
  stream.wire += "tail";
  return stream;
}

// Collects the current-item announcements; registered once, as receivers
// stay for the process.
class CAnnouncements : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return 0x10000000; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    std::unique_ptr<CFileItem> item(static_cast<CFileItem*>(message->lpVoid));
    message->lpVoid = nullptr;
    EXPECT_EQ(message->dwMessage, 0x10000002u);
    EXPECT_EQ(message->param1, 1);
    EXPECT_EQ(message->param2, -1);
    ASSERT_TRUE(item);
    titles.push_back(item->GetTitle());
  }
  std::vector<std::string> Take()
  {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    return titles;
  }
  std::vector<std::string> titles;
};

CAnnouncements& Announcements()
{
  static CAnnouncements target;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&target);
    return true;
  }();
  (void)registered;
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  return target;
}

// Stands for the file cache: the reader position the player has reached.
class CFakeCache : public XFILE::IFile
{
public:
  bool Open(const CURL&) override { return false; }
  bool Exists(const CURL&) override { return false; }
  int Stat(const CURL&, struct stat*) override { return -1; }
  ssize_t Read(void*, size_t) override { return -1; }
  int64_t Seek(int64_t, int) override { return -1; }
  void Close() override {}
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return 0; }
  std::atomic<int64_t> position{0};
};

class ShoutcastFileTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    s_folder = std::make_unique<testsupport::CTempFolder>("pemtar-shout");
    s_folder->Write("server.py", Server);
    s_server = std::make_unique<testsupport::CPythonServer>(
        s_folder->Path("server.py"), std::vector<std::string>{s_folder->Folder()});
  }
  static void TearDownTestSuite()
  {
    s_server.reset();
    s_folder.reset();
  }
  void SetUp() override { ASSERT_TRUE(s_server->Running()); }

  // Serves the stream as shout://127.0.0.1:PORT/name.
  static std::string Serve(const std::string& name, const Stream& stream, bool withMetaint = true)
  {
    s_folder->Write(name + ".body", stream.wire);
    s_folder->Write(name + ".plain", stream.audio);
    std::string headers = "Content-Type: audio/mpeg\nicy-name: Station\nicy-genre: Rock\n";
    if (withMetaint)
      headers += "icy-metaint: " + std::to_string(Interval) + "\n";
    s_folder->Write(name + ".headers", headers);
    return "shout://127.0.0.1:" + std::to_string(s_server->Port()) + "/" + name;
  }

  // Reads up to audio position `until`, checking that positions have no
  // gaps and that no read crosses a block.
  static std::string ReadAudio(XFILE::CShoutcastFile& file, size_t until, size_t limit = 4096)
  {
    const auto start = static_cast<size_t>(file.GetPosition());
    std::string read;
    std::vector<char> buffer(limit);
    while (start + read.size() < until)
    {
      const ssize_t n = file.Read(buffer.data(), std::min(limit, until - start - read.size()));
      if (n <= 0)
        break;
      EXPECT_LE(n, Interval);
      read.append(buffer.data(), static_cast<size_t>(n));
      EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(start + read.size()));
    }
    return read;
  }

  static std::unique_ptr<testsupport::CTempFolder> s_folder;
  static std::unique_ptr<testsupport::CPythonServer> s_server;
};

std::unique_ptr<testsupport::CTempFolder> ShoutcastFileTest::s_folder;
std::unique_ptr<testsupport::CPythonServer> ShoutcastFileTest::s_server;

TEST_F(ShoutcastFileTest, MetadataIsTakenOutAndTitlesApplied)
{
  const Stream stream = MakeStream({"StreamTitle='One &amp; Two';StreamUrl='';", "", "",
                                    "StreamTitle='Three';", "StreamTitle='Three';", "no title here",
                                    ""});
  XFILE::CShoutcastFile file;
  ASSERT_TRUE(file.Open(CURL(Serve("meta", stream))));
  EXPECT_EQ(file.GetTag().title, "Station");
  EXPECT_EQ(file.GetTag().genre, "Rock");
  EXPECT_TRUE(file.GetTag().loaded);
  EXPECT_EQ(file.GetLength(), 0);
  EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), -1);

  EXPECT_EQ(ReadAudio(file, Interval + 1), stream.audio.substr(0, Interval + 1));
  EXPECT_EQ(file.GetTag().title, "One & Two");
  // Blocks of length 0 and texts without a title keep it.
  EXPECT_EQ(ReadAudio(file, 4 * Interval), stream.audio.substr(Interval + 1, 3 * Interval - 1));
  EXPECT_EQ(file.GetTag().title, "One & Two");
  const std::string rest = ReadAudio(file, stream.audio.size());
  EXPECT_EQ(stream.audio.substr(4 * Interval), rest);
  EXPECT_EQ(file.GetTag().title, "Three");
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0);
  file.Close();

  struct stat st;
  EXPECT_EQ(file.Stat(CURL("shout://127.0.0.1/x"), &st), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ShoutcastFileTest, WithoutMetaintTheStreamPassesThrough)
{
  Stream stream;
  for (int i = 0; i < 10000; ++i)
    stream.audio += static_cast<char>(i * 31);
  stream.wire = stream.audio;
  XFILE::CShoutcastFile file;
  ASSERT_TRUE(file.Open(CURL(Serve("plain", stream, false))));
  std::string read;
  std::vector<char> buffer(8192);
  ssize_t n;
  while ((n = file.Read(buffer.data(), buffer.size())) > 0)
  {
    EXPECT_LE(n, XFILE::CShoutcastFile::MetadataBufferSize);
    read.append(buffer.data(), static_cast<size_t>(n));
  }
  EXPECT_EQ(n, 0);
  EXPECT_EQ(read, stream.audio);
  EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(read.size()));
  EXPECT_EQ(file.GetTag().title, "Station");
}

TEST_F(ShoutcastFileTest, AStreamCutInsideABlockEnds)
{
  Stream stream = MakeStream({"StreamTitle='A';"});
  stream.wire.resize(Interval + 1 + 4);
  stream.wire[Interval] = static_cast<char>(255); // announces 4080 bytes, sends 4
  XFILE::CShoutcastFile file;
  ASSERT_TRUE(file.Open(CURL(Serve("cut", stream))));
  EXPECT_EQ(ReadAudio(file, Interval), stream.audio.substr(0, Interval));
  char buffer[64];
  EXPECT_LE(file.Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(file.GetTag().title, "Station");
}

TEST_F(ShoutcastFileTest, TagsAreAnnouncedWhereTheReaderReachesThem)
{
  CAnnouncements& announcements = Announcements();
  announcements.titles.clear();

  // Beyond the first ten intervals only changes are announced.
  std::vector<std::string> texts(12, "");
  texts.push_back("StreamTitle='One &amp; Two';");
  texts.resize(20, "StreamTitle='One & Two';");
  texts.push_back("StreamTitle='Three';");
  texts.resize(24, "");
  const Stream stream = MakeStream(texts);

  CFakeCache cache;
  XFILE::CShoutcastFile file;
  ASSERT_TRUE(file.Open(CURL(Serve("announce", stream))));
  EXPECT_EQ(file.IoControl(XFILE::IoSetCache, &cache), -1);

  // The opening tag waits for the reader's first byte.
  ReadAudio(file, 12 * Interval);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(announcements.Take().empty());
  cache.position = 1;
  ASSERT_TRUE(testsupport::Eventually([&] { return announcements.Take().size() == 1; }));
  EXPECT_EQ(announcements.titles[0], "Station");

  // Block 13 changes the title; the same title again is no change.
  ReadAudio(file, 20 * Interval);
  const int64_t first = stream.afterBlock[12];
  cache.position = first - 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(announcements.Take().size(), 1u);
  cache.position = first;
  ASSERT_TRUE(testsupport::Eventually([&] { return announcements.Take().size() == 2; }));
  EXPECT_EQ(announcements.titles[1], "One & Two");

  ReadAudio(file, stream.audio.size());
  cache.position = stream.afterBlock[20];
  ASSERT_TRUE(testsupport::Eventually([&] { return announcements.Take().size() == 3; }));
  EXPECT_EQ(announcements.titles[2], "Three");
  cache.position = static_cast<int64_t>(stream.wire.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  file.Close();
  EXPECT_EQ(announcements.Take(), (std::vector<std::string>{"Station", "One & Two", "Three"}));
}

TEST_F(ShoutcastFileTest, WithoutACacheNothingIsAnnounced)
{
  CAnnouncements& announcements = Announcements();
  announcements.titles.clear();
  const Stream stream = MakeStream({"StreamTitle='New';", "", ""});
  XFILE::CShoutcastFile file;
  ASSERT_TRUE(file.Open(CURL(Serve("nocache", stream))));
  ReadAudio(file, stream.audio.size());
  EXPECT_EQ(file.GetTag().title, "New");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  file.Close();
  EXPECT_TRUE(announcements.Take().empty());
}

TEST(ShoutcastTitleTest, ParsesStreamTitles)
{
  struct Case
  {
    const char* text;
    const char* charset;
    bool found;
    const char* title;
  } cases[] = {
      {"StreamTitle='Artist - Song';StreamUrl='http://x/';", "", true, "Artist - Song"},
      {"streamtitle='lower';", "", true, "lower"},
      {"StreamTitle='';", "", true, ""},
      {"StreamTitle='Rock &amp; Roll &#233;';", "", true, "Rock & Roll \xc3\xa9"},
      {"StreamTitle='Caf\xe9';", "ISO-8859-1", true, "Caf\xc3\xa9"},
      {"StreamTitle='It's';x';", "", true, "It's"},
      {"StreamUrl='x';", "", false, ""},
      {"StreamTitle='unterminated", "", false, ""},
      {"", "", false, ""},
  };
  for (const Case& c : cases)
  {
    std::string title = "unchanged";
    EXPECT_EQ(XFILE::CShoutcastFile::ParseStreamTitle(c.text, c.charset, title), c.found) << c.text;
    if (c.found)
      EXPECT_EQ(title, c.title) << c.text;
    else
      EXPECT_EQ(title, "unchanged") << c.text;
  }
}

// A station that stalls: the first connection to a path gets three
// intervals of paced audio (8000 bytes, each followed by a title), then
// nothing more ("stalled") or a reset connection ("dropped"), or ("paused")
// a short stream that pauses inside a block; later connections are taken
// and never answered. /count/PATH tells how many came.
const char* const StallingStation =
    R"(import http.server, select, socket, struct, sys, threading, time
counts = {}
lock = threading.Lock()
def block(text):
    units = (len(text) + 15) // 16
    return bytes([units]) + text.encode().ljust(units * 16, b'\0')
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'
    def log_message(self, *args):
        pass
    def hold(self):
        try:
            while True:
                ready, _, _ = select.select([self.connection], [], [], 1)
                if ready and not self.connection.recv(4096):
                    return
        except OSError:
            return
    def do_GET(self):
        if self.path.startswith('/count/'):
            with lock:
                answer = str(counts.get(self.path[6:], 0)).encode()
            self.send_response(200)
            self.send_header('Content-Length', str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
            return
        with lock:
            counts[self.path] = counts.get(self.path, 0) + 1
            seen = counts[self.path]
        if seen > 1:
            self.hold()
            return
        if self.path == '/paused':
            # A pause inside a block, then the rest of it and more audio.
            self.wfile.write(b'ICY 200 OK\r\nicy-metaint: 16\r\n\r\n' + b'a' * 16)
            text = block("StreamTitle='Split';")
            self.wfile.write(text[:9])
            self.wfile.flush()
            time.sleep(1.5)
            self.wfile.write(text[9:] + b'b' * 16)
            return
        self.wfile.write(b'ICY 200 OK\r\nicy-name: Station\r\ncontent-type: audio/mpeg\r\n'
                         b'icy-metaint: 8000\r\n\r\n')
        for title in range(1, 4):
            for piece in range(8):
                self.wfile.write(bytes((title * 8 + piece + i) % 251 for i in range(1000)))
                self.wfile.flush()
                time.sleep(0.02)
            self.wfile.write(block("StreamTitle='Title %d';" % title))
            self.wfile.flush()
        if self.path == '/stalled':
            self.hold()
        else:
            # A reset, not an end: the stream broke off.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            self.connection.close()
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
)";

class ShoutcastStallTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_folder.Write("station.py", StallingStation);
    m_station = std::make_unique<testsupport::CPythonServer>(m_folder.Path("station.py"));
    ASSERT_TRUE(m_station->Running());
    testsupport::WireVfs();
    // Well after the cache's reader stops waiting (10 s): a stream fails by
    // the reader's time-out, not by libcurl's.
    m_curl.Update([path = m_folder.Folder()](CurlServices& table) {
      table.getLowSpeedTime = [] { return LowSpeedSeconds; };
      table.getRetries = [] { return 2; };
      table.getCachePath = [path] { return path; };
    });
  }
  void TearDown() override { Announcements().Take(); }

  int Connections(const std::string& path) const
  {
    std::string text;
    return XFILE::CCurlFile().FetchToString(m_station->Url("count" + path), text)
               ? std::atoi(text.c_str())
               : -1;
  }
  std::string Url(const std::string& path) const
  {
    return "shout://127.0.0.1:" + std::to_string(m_station->Port()) + path;
  }
  static double Since(std::chrono::steady_clock::time_point start)
  {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // A stop that waited on a stalled transfer would take at least this.
  static constexpr int LowSpeedSeconds = 40;
  testsupport::CTempFolder m_folder{"pemtar-stall"};
  std::unique_ptr<testsupport::CPythonServer> m_station;
  testsupport::CScopedServices<CurlServices> m_curl{*GetServices<CurlServices>()};
  // Blocks that end where the audio does: a read that spans the end would
  // return what it has and only the next one the failure.
  std::vector<char> m_buffer = std::vector<char>(1000);
};

// Read as the player reads a radio station, through the file cache: once
// the reader has been told that the stream failed no connection is opened
// for it, and stopping aborts a reconnect in flight instead of waiting.
TEST_F(ShoutcastStallTest, AFailedStreamStopsAtOnce)
{
  using Clock = std::chrono::steady_clock;
  testsupport::CScopedFileCache cache;
  Announcements();
  {
    SCOPED_TRACE("a stream that failed");
    XFILE::CFile file;
    ASSERT_TRUE(
        file.Open(Url("/stalled"), XFILE::FILE_OPEN_NO_BUFFER | XFILE::FILE_OPEN_AUDIO_VIDEO));
    ssize_t n = 0;
    size_t total = 0;
    while ((n = file.Read(m_buffer.data(), m_buffer.size())) > 0)
      total += static_cast<size_t>(n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(total, 24000u);
    EXPECT_EQ(Connections("/stalled"), 1);
    // A source still reading would give the stall up during a waiting
    // Close and connect again: both show once Close has returned.
    const auto closing = Clock::now();
    file.Close();
    EXPECT_LT(Since(closing), LowSpeedSeconds);
    EXPECT_EQ(Connections("/stalled"), 1) << "a connection after the failure";
  }
  {
    SCOPED_TRACE("stopped while a retry is made");
    XFILE::CFile file;
    ASSERT_TRUE(
        file.Open(Url("/dropped"), XFILE::FILE_OPEN_NO_BUFFER | XFILE::FILE_OPEN_AUDIO_VIDEO));
    ASSERT_GT(file.Read(m_buffer.data(), m_buffer.size()), 0);
    ASSERT_TRUE(testsupport::Eventually([&] { return Connections("/dropped") >= 2; },
                                        std::chrono::seconds(60)));
    const auto closing = Clock::now();
    file.Close();
    EXPECT_LT(Since(closing), LowSpeedSeconds);
    // The cache's thread has ended with Close: no connection can follow.
    EXPECT_EQ(Connections("/dropped"), 2);
  }
}

// A read cut from another thread inside a metadata block: allowed again, the
// stream goes on where it stopped, on the same connection.
TEST_F(ShoutcastStallTest, ACutReadResumesInsideTheBlock)
{
  XFILE::CShoutcastFile file;
  ASSERT_TRUE(file.Open(CURL(Url("/paused"))));
  ASSERT_EQ(file.Read(m_buffer.data(), 16), 16);
  std::thread cut([&file] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    file.IoControl(XFILE::IoCancelRead, nullptr);
  });
  EXPECT_EQ(file.Read(m_buffer.data(), m_buffer.size()), -1);
  cut.join();
  EXPECT_EQ(file.IoControl(XFILE::IoAllowRead, nullptr), 0);
  ASSERT_EQ(file.Read(m_buffer.data(), m_buffer.size()), 16);
  EXPECT_EQ(std::string(m_buffer.data(), 16), std::string(16, 'b'));
  EXPECT_EQ(file.GetTag().title, "Split");
  EXPECT_EQ(file.Read(m_buffer.data(), m_buffer.size()), 0) << "the end, not a failure";
  EXPECT_EQ(Connections("/paused"), 1);
}

// A child process, stopped with the object.
struct CChild
{
  explicit CChild(const std::vector<std::string>& args) : pid(testsupport::Spawn(args)) {}
  ~CChild() { Stop(); }
  void Stop() { testsupport::StopProcess(pid); }
  pid_t pid;
};

// A real icecast2 on a free loopback port, fed noise as MP3 (no two stretches alike) by ffmpeg,
// read through the file cache as the player reads it.
TEST(ShoutcastIcecastTest, StreamsAudioAndAnnouncesTitles)
{
  testsupport::CTempFolder folder("pemtar-icecast");
  mkdir((folder.Folder() + "log").c_str(), 0777);
  // As root icecast2 drops to an unprivileged user, who must write the logs.
  chmod((folder.Folder() + "log").c_str(), 0777);
  chmod(folder.Folder().c_str(), 0755);
  const std::string changeOwner =
      geteuid() == 0 ? "<changeowner><user>nobody</user><group>nogroup</group></changeowner>" : "";
  // A free port can be taken by another process before icecast binds it: then
  // something else answers the probe and icecast ends, so try a new port.
  std::unique_ptr<CChild> icecast;
  int port = -1;
  for (int attempt = 0; attempt < 3 && !icecast; ++attempt)
  {
    port = testsupport::FreeLoopbackPort();
    ASSERT_GT(port, 0);
    folder.Write("icecast.xml",
                 "<icecast><limits><sources>2</sources><burst-size>0</burst-size></limits>"
                 "<authentication><source-password>source-pw</source-password>"
                 "<admin-user>admin</admin-user><admin-password>admin-pw</admin-password>"
                 "</authentication><hostname>127.0.0.1</hostname>"
                 "<listen-socket><port>" +
                     std::to_string(port) +
                     "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
                     "<paths><basedir>" +
                     folder.Folder() + "</basedir><logdir>" + folder.Folder() +
                     "log</logdir><webroot>/usr/share/icecast2/web</webroot>"
                     "<adminroot>/usr/share/icecast2/admin</adminroot></paths>"
                     "<logging><errorlog>error.log</errorlog><accesslog>access.log</accesslog>"
                     "<loglevel>2</loglevel></logging>"
                     "<security><chroot>0</chroot>" +
                     changeOwner + "</security></icecast>");
    auto started = std::make_unique<CChild>(
        std::vector<std::string>{"/usr/bin/icecast2", "-c", folder.Path("icecast.xml")});
    ASSERT_GT(started->pid, 0);
    std::string headers;
    if (testsupport::AcceptsOn(port, std::chrono::seconds(20)) &&
        testsupport::RunToolForOutput({"/usr/bin/curl", "-s", "-I", "--max-time", "5",
                                       "http://127.0.0.1:" + std::to_string(port) + "/"},
                                      headers, true) == 0 &&
        headers.find("Icecast") != std::string::npos)
      icecast = std::move(started);
  }
  ASSERT_TRUE(icecast) << "icecast2 did not listen on a free port";

  const std::string base = "127.0.0.1:" + std::to_string(port);
  CChild ffmpeg({"/usr/bin/ffmpeg",
                 "-nostdin",
                 "-loglevel",
                 "error",
                 "-re",
                 "-f",
                 "lavfi",
                 "-i",
                 "anoisesrc=sample_rate=44100:seed=7",
                 "-t",
                 "60",
                 "-c:a",
                 "libmp3lame",
                 "-b:a",
                 "320k",
                 "-content_type",
                 "audio/mpeg",
                 "-ice_name",
                 "Test Radio",
                 "-ice_genre",
                 "Jazz",
                 "-f",
                 "mp3",
                 "icecast://source:source-pw@" + base + "/live"});
  ASSERT_GT(ffmpeg.pid, 0);
  const std::string live = "http://" + base + "/live";
  ASSERT_TRUE(testsupport::Eventually([&] {
    std::string code;
    testsupport::RunToolForOutput(
        {"/usr/bin/curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "1", live},
        code, true);
    return code == "200";
  }));

  // The oracle: the same stream without metadata, from before the file opens.
  CChild raw({"/usr/bin/curl", "-s", "--max-time", "25", "-o", folder.Path("raw.bin"), live});
  ASSERT_GT(raw.pid, 0);
  ASSERT_TRUE(testsupport::Eventually([&] {
    struct stat st;
    return stat(folder.Path("raw.bin").c_str(), &st) == 0 && st.st_size > 0;
  }));

  const auto setTitle = [&](const std::string& title) {
    std::string answer;
    testsupport::RunToolForOutput({"/usr/bin/curl", "-s", "-u", "admin:admin-pw", "-G", "--data",
                                   "mount=/live", "--data", "mode=updinfo", "--data-urlencode",
                                   "song=" + title, "http://" + base + "/admin/metadata"},
                                  answer, true);
    return answer.find("<return>1</return>") != std::string::npos;
  };

  testsupport::WireVfs();
  testsupport::CScopedFileCache cache;
  CAnnouncements& announcements = Announcements();
  announcements.titles.clear();

  XFILE::CFile file;
  ASSERT_TRUE(file.Open("shout://" + base + "/live"));
  std::string audio;
  std::vector<char> buffer(4096);
  // Reads until the condition holds or the stream fails.
  const auto readUntil = [&](const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
    {
      const ssize_t n = file.Read(buffer.data(), buffer.size());
      if (n <= 0)
        return false;
      audio.append(buffer.data(), static_cast<size_t>(n));
      EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(audio.size()));
      announcements.Take();
    }
    return condition();
  };
  // Past the first ten intervals (16000 bytes each) only changes count.
  ASSERT_TRUE(readUntil([&] { return audio.size() > 10 * 16000 + 16000; }));
  const size_t early = announcements.Take().size();
  // The opening tag; the cache reads ahead, so it may carry the first
  // block's (empty) title already.
  ASSERT_GE(early, 1u);

  ASSERT_TRUE(setTitle("Title One"));
  ASSERT_TRUE(readUntil([&] { return announcements.titles.size() > early; }));
  ASSERT_TRUE(setTitle("Title Two & Co"));
  ASSERT_TRUE(readUntil([&] { return announcements.titles.size() > early + 1; }));
  ASSERT_TRUE(readUntil([&] { return audio.size() > 400000; }));
  file.Close();
  const std::vector<std::string> titles = announcements.Take();
  EXPECT_EQ(std::vector<std::string>(titles.begin() + static_cast<long>(early), titles.end()),
            (std::vector<std::string>{"Title One", "Title Two & Co"}));

  // Both connections read the live stream from their own start: the file's
  // bytes are one run of the oracle's.
  raw.Stop();
  std::ifstream in(folder.Path("raw.bin"), std::ios::binary);
  const std::string oracle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t start = oracle.find(audio.substr(0, 4096));
  ASSERT_NE(start, std::string::npos);
  const size_t overlap = std::min(audio.size(), oracle.size() - start);
  EXPECT_GT(overlap, 300000u);
  EXPECT_TRUE(audio.compare(0, overlap, oracle, start, overlap) == 0);
}

} // namespace
