#include "filesystem/CurlFile.h"

#include "core/Event.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "filesystem/CurlServices.h"
#include "filesystem/Directory.h"
#include "filesystem/DllLibCurlGlobal.h"
#include "filesystem/File.h"
#include "filesystem/HTTPDirectory.h"
#include "filesystem/HTTPFile.h"
#include "filesystem/IFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "paths/URL.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/FtpTestServers.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testsupport::CLogCapture;
using testsupport::CountOf;
using XFILE::CCurlFile;
using XFILE::CFile;
using namespace std::chrono_literals;

namespace
{

constexpr int64_t BigSize = 64 * 1024 * 1024;
constexpr int64_t HandlerSize = 1 << 20;

char BigByte(int64_t position)
{
  return static_cast<char>((position * 131 + (position >> 12) * 7) % 251);
}

std::string BigRange(int64_t from, size_t count)
{
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i)
    bytes[i] = BigByte(from + static_cast<int64_t>(i));
  return bytes;
}

// What the python handlers serve.
std::string HandlerBody(int64_t from, int64_t to)
{
  std::string bytes;
  for (int64_t i = from; i < to; ++i)
    bytes.push_back(static_cast<char>((i * 7 + (i >> 10)) % 251));
  return bytes;
}

std::string ReadAllOf(XFILE::IFile& file, ssize_t* last = nullptr)
{
  std::string out;
  std::vector<char> buffer(65536);
  ssize_t n = 0;
  while ((n = file.Read(buffer.data(), buffer.size())) > 0)
    out.append(buffer.data(), static_cast<size_t>(n));
  if (last)
    *last = n;
  return out;
}

// One nginx (with HTTPS) and the python handlers for the whole binary.
struct Servers
{
  Servers()
      : nginx("", true), handlers(std::string(PEMTAR_TEST_DATA) + "/http_handlers.py"),
        icy(std::string(PEMTAR_TEST_DATA) + "/http_handlers.py", {"icy"})
  {
    std::ofstream out(nginx.Root() / "big.bin", std::ios::binary);
    for (int64_t at = 0; at < BigSize; at += 1 << 20)
      out << BigRange(at, 1 << 20);
    std::filesystem::create_directories(nginx.Root() / "upload");
    std::filesystem::create_directories(nginx.Root() / "gzip");
    std::ofstream(nginx.Root() / "gzip" / "text.txt") << std::string(100000, 'z');
  }
  testsupport::CNginxServer nginx;
  testsupport::CPythonServer handlers;
  testsupport::CPythonServer icy;
};

Servers& TheServers()
{
  static Servers servers;
  return servers;
}

class CurlFileTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    ASSERT_TRUE(m_temp.IsValid());
    CSpecialPaths::SetTempPath(m_temp.Folder());
    Servers& servers = TheServers();
    ASSERT_TRUE(servers.nginx.Running()) << "nginx did not start";
    ASSERT_TRUE(servers.handlers.Running() && servers.icy.Running()) << "python3 handlers";
    m_curl.Update([](CurlServices& curl) {
      curl.getRetries = [] { return 2; };
      curl.getCaInfo = [] { return TheServers().nginx.CaFile(); };
    });
  }

  static int Count(const std::string& path)
  {
    CCurlFile file;
    std::string text;
    if (!file.FetchToString(TheServers().handlers.Url("count" + path), text))
      return -1;
    return std::atoi(text.c_str());
  }

  testsupport::CTempFolder m_temp{"pemtar-curl"};
  testsupport::CScopedServices<CurlServices> m_curl;
};

} // namespace

TEST_F(CurlFileTest, RandomRangesThroughTheFileCacheEqualTheFile)
{
  testsupport::CScopedFileCache cache;
  const std::string url = TheServers().nginx.Url("big.bin");
  struct stat st = {};
  ASSERT_EQ(CFile::Stat(url, &st), 0);
  EXPECT_EQ(st.st_size, BigSize);
  EXPECT_FALSE(S_ISDIR(st.st_mode));

  CFile file;
  ASSERT_TRUE(file.Open(url));
  EXPECT_EQ(file.GetLength(), BigSize);
  std::mt19937 random(11);
  for (int i = 0; i < 500; ++i)
  {
    const int64_t at = std::uniform_int_distribution<int64_t>(0, BigSize - 5000)(random);
    const size_t count = std::uniform_int_distribution<size_t>(1, 5000)(random);
    ASSERT_EQ(file.Seek(at, SEEK_SET), at);
    std::string got(count, '\0');
    size_t done = 0;
    while (done < count)
    {
      const ssize_t n = file.Read(got.data() + done, count - done);
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
    ASSERT_TRUE(got == BigRange(at, count)) << "range " << i << " at " << at;
  }
}

// Blocks smaller and larger than what one delivery brings, short seeks ahead
// and line reads in between: what is delivered beyond a block is kept and
// comes, in order, before anything newer.
TEST_F(CurlFileTest, MixedBlocksSeeksAndLinesKeepTheOrder)
{
  struct Step
  {
    int64_t skip;
    size_t count;
    bool line;
  };
  const Step steps[] = {{0, 1, false},     {0, 3, false},       {0, 70000, false},
                        {5, 7, false},     {0, 300000, false},  {100, 1, false},
                        {30000, 2, false}, {0, 2000000, false}, {0, 200, true},
                        {0, 16384, false}, {1, 500000, false},  {70000, 5, false}};
  CCurlFile file;
  ASSERT_TRUE(file.Open(CURL(TheServers().nginx.Url("big.bin"))));
  int64_t at = 0;
  for (int round = 0; round < 3; ++round)
  {
    for (const Step& step : steps)
    {
      SCOPED_TRACE(testing::Message() << "round " << round << " at " << at << " skip " << step.skip
                                      << " count " << step.count);
      if (step.skip > 0)
      {
        at += step.skip;
        ASSERT_EQ(file.Seek(at, SEEK_SET), at);
      }
      if (step.line)
      {
        std::vector<char> line(step.count + 1);
        ASSERT_TRUE(file.ReadString(line.data(), static_cast<int>(line.size())));
        // The bytes hold NULs: the position tells how many were taken.
        const size_t length = static_cast<size_t>(file.GetPosition() - at);
        ASSERT_GT(length, 0u);
        const std::string expected = BigRange(at, length);
        ASSERT_TRUE(std::string(line.data(), length) == expected);
        // The count ran out, or a line ended.
        ASSERT_TRUE(length == step.count || expected.back() == '\n');
        at += static_cast<int64_t>(length);
        continue;
      }
      std::string got(step.count, '\0');
      size_t done = 0;
      while (done < step.count)
      {
        const ssize_t n = file.Read(got.data() + done, step.count - done);
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
      }
      ASSERT_TRUE(got == BigRange(at, step.count));
      at += static_cast<int64_t>(step.count);
      ASSERT_EQ(file.GetPosition(), at);
    }
  }
}

// A ring of an odd size cut the transfer's deliveries at every turn, and
// seeks go back into what it keeps behind the reader.
TEST_F(CurlFileTest, TheFileThroughASmallRingEqualsTheFile)
{
  testsupport::CScopedFileCache cache(1000003);
  CFile file;
  ASSERT_TRUE(file.Open(TheServers().nginx.Url("big.bin")));
  const int64_t end = 24 * 1024 * 1024;
  std::string got(300000, '\0');
  int64_t at = 0;
  for (int step = 0; at < end; ++step)
  {
    if (step % 7 == 6)
    {
      // Back by less than the ring keeps behind.
      at -= 150001;
      ASSERT_EQ(file.Seek(at, SEEK_SET), at);
    }
    const size_t count = step % 3 == 0 ? 300000 : 4097;
    size_t done = 0;
    while (done < count)
    {
      const ssize_t n = file.Read(got.data() + done, count - done);
      ASSERT_GT(n, 0) << "at " << at + static_cast<int64_t>(done);
      done += static_cast<size_t>(n);
    }
    ASSERT_TRUE(std::string_view(got).substr(0, count) == BigRange(at, count)) << "at " << at;
    at += static_cast<int64_t>(count);
  }
}

TEST_F(CurlFileTest, ExistenceAndStatusAnswers)
{
  CLogCapture log;
  EXPECT_TRUE(CCurlFile().Exists(CURL(TheServers().nginx.Url("big.bin"))));
  EXPECT_FALSE(CCurlFile().Exists(CURL(TheServers().nginx.Url("missing.bin"))));
  EXPECT_FALSE(log.Has("missing.bin")) << "a 404 is no error";
  EXPECT_FALSE(CCurlFile().Exists(CURL(TheServers().nginx.Url("status500"))));
  EXPECT_TRUE(log.Has("CCurlFile::Exists - Failed: HTTP returned error 500"));

  // Open, it still answers for the URL asked.
  CCurlFile open;
  ASSERT_TRUE(open.Open(CURL(TheServers().nginx.Url("big.bin"))));
  EXPECT_FALSE(open.Exists(CURL(TheServers().nginx.Url("missing.bin"))));
  EXPECT_TRUE(open.Exists(CURL(TheServers().nginx.Url("gzip/text.txt"))));

  // Seeks up to the end itself, not beyond.
  EXPECT_EQ(open.Seek(BigSize, SEEK_SET), BigSize);
  EXPECT_EQ(open.Seek(BigSize + 1, SEEK_SET), -1);
  EXPECT_EQ(open.Seek(-10, SEEK_END), BigSize - 10);
  char tail[16] = {};
  EXPECT_EQ(open.Read(tail, sizeof(tail)), 10);
  EXPECT_TRUE(std::string(tail, 10) == BigRange(BigSize - 10, 10));

  struct stat st = {};
  EXPECT_EQ(CCurlFile().Stat(CURL(TheServers().nginx.Url("missing.bin")), &st), -1);
  ASSERT_EQ(CCurlFile().Stat(CURL(TheServers().nginx.Url("")), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "an HTML answer with a charset is a folder";
  std::string mime;
  ASSERT_TRUE(CCurlFile::GetMimeType(CURL(TheServers().nginx.Url("gzip/text.txt")), mime));
  EXPECT_EQ(mime, "text/plain");

  // The cookie jar holds session cookies: its owner's alone.
  struct stat jar = {};
  ASSERT_EQ(stat(m_temp.Path("cookies.dat").c_str(), &jar), 0);
  EXPECT_EQ(jar.st_mode & 0777, 0600u);
}

TEST_F(CurlFileTest, DebugLoggingKeepsSecretsOut)
{
  m_curl.Update([](CurlServices& curl) {
    curl.getLogLevel = [] { return 2; };
    curl.getExtraCurlLogging = [] { return true; };
    curl.getCachePath = [] { return std::string(); };
  });
  const bool strayJar = std::filesystem::exists("cookies.dat");
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CLogCapture log;
  std::string text;
  // A cookie sent and one received, a login over HTTP and one over FTP.
  EXPECT_TRUE(CCurlFile().FetchToString(
      TheServers().handlers.Url("setcookie") + "|Cookie=session%3Ds3cr3t-sent", text));
  EXPECT_TRUE(CCurlFile().FetchToString(TheServers().handlers.Url("setcookie"), text));
  const std::string port = std::to_string(TheServers().handlers.Port());
  CCurlFile().FetchToString("http://user:s3cr3t-basic@127.0.0.1:" + port + "/count/x", text);
  testsupport::CPureFtpdServer ftp("reader", "s3cr3t-ftp");
  if (ftp.Running())
    CCurlFile().FetchToString(ftp.Url("none.txt"), text);
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);

  const std::string logged = log.Text();
  EXPECT_NE(logged.find("HEADER_OUT: Cookie: ***"), std::string::npos) << logged;
  EXPECT_NE(logged.find("HEADER_IN: Set-Cookie: ***"), std::string::npos) << logged;
  EXPECT_TRUE(!ftp.Running() || logged.find("PASS ***") != std::string::npos) << logged;
  EXPECT_EQ(logged.find("s3cr3t"), std::string::npos) << logged;

  // Without a cache path the jar is in the profile's temp folder.
  struct stat jar = {};
  ASSERT_EQ(stat(m_temp.Path("cookies.dat").c_str(), &jar), 0);
  EXPECT_EQ(jar.st_mode & 0777, 0600u);
  EXPECT_EQ(std::filesystem::exists("cookies.dat"), strayJar) << "none in the current folder";
  // Nor without a temp folder: the cookies then stay in memory.
  CSpecialPaths::SetTempPath("");
  EXPECT_TRUE(CCurlFile().FetchToString(TheServers().handlers.Url("setcookie"), text));
  CSpecialPaths::SetTempPath(m_temp.Folder());
  EXPECT_EQ(std::filesystem::exists("cookies.dat"), strayJar) << "none in the current folder";
}

TEST_F(CurlFileTest, ProtocolOptionsActAndStayOutOfTheRequestLine)
{
  CCurlFile file;
  ASSERT_TRUE(
      file.Open(CURL(TheServers().handlers.Url("echo|user-agent=Tester%2F1&seekable=0&X-Custom=yes&"
                                               "Bad%20Name=1&X-Split=a%0d%0aInjected: 1"))));
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 0);
  EXPECT_EQ(file.Seek(10, SEEK_SET), -1);
  const std::string answer = ReadAllOf(file);
  EXPECT_NE(answer.find("\"path\": \"/echo\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"user-agent\": \"Tester/1\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"x-custom\": \"yes\""), std::string::npos) << answer;
  EXPECT_EQ(answer.find("injected"), std::string::npos) << "CR LF cannot add a header";
  EXPECT_EQ(answer.find("x-split"), std::string::npos);
  EXPECT_EQ(answer.find("bad name"), std::string::npos) << "a name must be a token";
  EXPECT_EQ(answer.find("seekable"), std::string::npos);

  // What an index page links to cannot pick a proxy.
  const CURL outside("http://host/a.mp3|httpproxy=http://evil:1/&user-agent=x");
  const CURL cleaned = CCurlFile::WithoutUntrustedOptions(outside);
  EXPECT_FALSE(cleaned.HasProtocolOption("httpproxy"));
  EXPECT_TRUE(cleaned.HasProtocolOption("user-agent"));
}

TEST_F(CurlFileTest, EncodedChunkedAndRangelessAnswers)
{
  struct Case
  {
    std::string url;
    std::string body;
    int64_t length;
    bool seekable;
  };
  const Case cases[] = {
      {TheServers().nginx.Url("gzip/text.txt|encoding=gzip"), std::string(100000, 'z'), 0, false},
      {TheServers().handlers.Url("chunked"), HandlerBody(0, 100000), 0, false},
      {TheServers().handlers.Url("noranges"), HandlerBody(0, HandlerSize), HandlerSize, false},
      // A 416 to the first "0-" is asked again once without a range.
      {TheServers().handlers.Url("range416|X-Test=one"), HandlerBody(0, HandlerSize), HandlerSize,
       true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.url);
    CCurlFile file;
    ASSERT_TRUE(file.Open(CURL(c.url)));
    EXPECT_EQ(file.GetLength(), c.length);
    EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), c.seekable ? 1 : 0);
    if (!c.seekable)
    {
      EXPECT_EQ(file.Seek(5, SEEK_SET), -1);
    }
    EXPECT_TRUE(ReadAllOf(file) == c.body);
  }
}

TEST_F(CurlFileTest, CutBodiesResumeUntilTheRetriesRunOut)
{
  struct Case
  {
    const char* path;
    bool whole;
    size_t retries;
  };
  // cut/2: two drops with data between them; stall/N: after the first drop,
  // N reconnects in a row bring nothing (2 retries, pauses of 0 and 1 s).
  const Case cases[] = {{"cut/2", true, 2}, {"stall/1", true, 2}, {"stall/2", false, 2}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    CLogCapture log;
    CCurlFile file;
    ASSERT_TRUE(file.Open(CURL(TheServers().handlers.Url(c.path))));
    ssize_t last = 0;
    const std::string got = ReadAllOf(file, &last);
    EXPECT_EQ(log.Count("CCurlFile::FillBuffer - Reconnect, (re)try"), c.retries);
    if (c.whole)
    {
      EXPECT_EQ(last, 0);
      EXPECT_TRUE(got == HandlerBody(0, HandlerSize)) << got.size();
      continue;
    }
    // An error, not a shorter file.
    EXPECT_EQ(last, -1);
    EXPECT_TRUE(got == HandlerBody(0, static_cast<int64_t>(got.size())));
    EXPECT_TRUE(log.Has("CCurlFile::FillBuffer - Reconnect failed!"));
  }
  std::string whole;
  EXPECT_FALSE(CCurlFile().FetchToString(TheServers().handlers.Url("stall/9"), whole));
}

// A cancel in the pause before a reconnect ends the read at once without
// the reconnect; once allowed again, the next read makes it and goes on.
TEST_F(CurlFileTest, ACancelledReconnectIsMadeByTheNextRead)
{
  using Clock = std::chrono::steady_clock;
  // After the first drop two reconnects bring only a header; the third
  // retry comes after a pause of 2 s, logged as it begins.
  m_curl.Update([](CurlServices& curl) { curl.getRetries = [] { return 3; }; });
  constexpr double PauseSeconds = 2.0;
  const std::string path = "/stall/2/cancel";
  CLogCapture log;
  CCurlFile file;
  ASSERT_TRUE(file.Open(CURL(TheServers().handlers.Url(path.substr(1)))));
  Clock::time_point cancelled;
  std::thread canceller([&] {
    testsupport::Eventually(
        [&] { return log.Count("CCurlFile::FillBuffer - Reconnect, (re)try") == 3; }, 60s);
    cancelled = Clock::now();
    file.Cancel();
  });
  std::string got;
  std::vector<char> buffer(65536);
  ssize_t n = 0;
  while ((n = file.Read(buffer.data(), buffer.size())) > 0)
    got.append(buffer.data(), static_cast<size_t>(n));
  const auto failed = Clock::now();
  canceller.join();
  EXPECT_EQ(n, -1);
  // A pause that slept on would end the read about when it ends.
  EXPECT_LT(std::chrono::duration<double>(failed - cancelled).count(), PauseSeconds / 2);
  EXPECT_EQ(Count(path), 3);

  file.Reset();
  got += ReadAllOf(file, &n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(got == HandlerBody(0, HandlerSize)) << got.size();
  EXPECT_EQ(Count(path), 4);
}

// Through the file cache, as the player reads, against a server that stalls
// after 24,000 bytes and never answers a reconnect: once the reader has been
// told of the failure no connection is opened for it, and Close aborts what
// is in flight instead of waiting for libcurl to give it up.
// A type look-up is unanswered only when the server took the question and
// sent nothing within the client time-out; refused, answered late, missing
// or not listening, it is not (an open may still work, or fails at once).
TEST_F(CurlFileTest, ALookUpIsUnansweredOnlyWhenTheServerSentNothing)
{
  struct Case
  {
    const char* what;
    std::string url;
    int timeout;
    bool found;
    const char* mime;
    bool unanswered;
  };
  const Case cases[] = {
      {"taken, never answered", TheServers().handlers.Url("hold/type"), 1, false, "", true},
      {"HEAD refused, GET answers", TheServers().handlers.Url("echo"), 600, true,
       "application/json", false},
      {"answered late, in time", TheServers().handlers.Url("late/type"), 600, true, "video/mp2t",
       false},
      {"missing", TheServers().nginx.Url("missing.bin"), 600, false, "", false},
      {"nobody listening", "http://127.0.0.1:9/stream", 600, false, "", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    m_curl.Update([&c](CurlServices& curl) {
      const int timeout = c.timeout;
      curl.getConnectTimeout = [timeout] { return timeout; };
    });
    std::string mime;
    bool unanswered = !c.unanswered;
    std::thread lookUp(
        [&] { EXPECT_EQ(c.found, CCurlFile::GetMimeType(CURL(c.url), mime, "", &unanswered)); });
    if (c.url.find("/late/") != std::string::npos)
    {
      // Answered only once the question has waited at the server.
      EXPECT_TRUE(testsupport::Eventually([] { return Count("/late/type") >= 1; }, 60s));
      std::string ignored;
      EXPECT_TRUE(CCurlFile().FetchToString(TheServers().handlers.Url("release/type"), ignored));
    }
    lookUp.join();
    EXPECT_EQ(c.mime, mime);
    EXPECT_EQ(c.unanswered, unanswered);
  }
}

TEST_F(CurlFileTest, AFailedReadEndsAtOnce)
{
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  testsupport::CScopedFileCache cache;
  // Well after the cache's reader stops waiting (10 s): the read fails by
  // the reader's time-out, not by libcurl's. A Close that waited on the
  // stalled transfer would take at least this.
  constexpr int LowSpeedSeconds = 40;
  m_curl.Update([](CurlServices& curl) { curl.getLowSpeedTime = [] { return LowSpeedSeconds; }; });
  // Blocks that end where the data does: a read that spans the end would
  // return what it has and only the next one the failure.
  std::vector<char> buffer(1000);

  {
    SCOPED_TRACE("a read that failed");
    CFile file;
    ASSERT_TRUE(file.Open(TheServers().handlers.Url("stalled/a"),
                          XFILE::FILE_OPEN_NO_BUFFER | XFILE::FILE_OPEN_AUDIO_VIDEO));
    ssize_t n = 0;
    size_t total = 0;
    while ((n = file.Read(buffer.data(), buffer.size())) > 0)
      total += static_cast<size_t>(n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(total, 24000u);
    EXPECT_EQ(Count("/stalled/a"), 1);
    // A source still reading would give the stall up during a waiting
    // Close and connect again: both show once Close has returned.
    const auto closing = Clock::now();
    file.Close();
    EXPECT_LT(since(closing), LowSpeedSeconds);
    EXPECT_EQ(Count("/stalled/a"), 1) << "a connection after the failure";
  }
  {
    SCOPED_TRACE("stopped while a retry is made");
    CFile file;
    ASSERT_TRUE(file.Open(TheServers().handlers.Url("dropped/a"),
                          XFILE::FILE_OPEN_NO_BUFFER | XFILE::FILE_OPEN_AUDIO_VIDEO));
    ASSERT_GT(file.Read(buffer.data(), buffer.size()), 0);
    // The first connection broke off; the second hangs unanswered.
    ASSERT_TRUE(testsupport::Eventually([] { return Count("/dropped/a") >= 2; }, 60s));
    const auto closing = Clock::now();
    file.Close();
    EXPECT_LT(since(closing), LowSpeedSeconds);
    // The cache's thread has ended with Close: no connection can follow.
    EXPECT_EQ(Count("/dropped/a"), 2);
  }
}

namespace
{

// A job whose work is one transfer, the job's result in failed; ended is
// set as the manager frees it.
class CTransferJob : public CJob
{
public:
  CTransferJob(std::function<bool()> transfer, std::atomic<bool>& failed, CEvent& ended)
      : m_transfer(std::move(transfer)), m_failed(failed), m_ended(ended)
  {}
  ~CTransferJob() override { m_ended.Set(); }
  bool DoWork() override
  {
    m_failed = m_transfer();
    return !m_failed;
  }

private:
  std::function<bool()> m_transfer;
  std::atomic<bool>& m_failed;
  CEvent& m_ended;
};

} // namespace

// A transfer made for a job fails as soon as the job's manager cancels it,
// whatever it waits on: an answer that never comes (to an open, or to a
// status look-up inside a single call of libcurl's) or the rest of a body,
// read straight or through the file cache, which stops waiting for it too.
// libcurl alone would wait ten minutes for each.
TEST_F(CurlFileTest, AJobsTransfersEndAtItsCancel)
{
  m_curl.Update([](CurlServices& curl) {
    curl.getLowSpeedTime = [] { return 600; };
    curl.getConnectTimeout = [] { return 600; };
  });
  testsupport::CScopedFileCache cache;
  std::atomic<size_t> got{0};
  // True when the transfer failed.
  const auto read = [&got](const std::string& url, uint32_t flags) {
    CFile file;
    if (!file.Open(url, flags))
      return true;
    std::vector<char> buffer(1000);
    ssize_t n = 0;
    while ((n = file.Read(buffer.data(), buffer.size())) > 0)
      got += static_cast<size_t>(n);
    return n < 0;
  };
  const auto cached = [&read](const std::string& url) { return read(url, 0); };
  const auto straight = [&read](const std::string& url) {
    return read(url, XFILE::FILE_OPEN_NO_CACHE);
  };
  const auto stat = [](const std::string& url) {
    struct stat st = {};
    return CFile::Stat(url, &st) != 0;
  };
  struct Case
  {
    const char* what;
    const char* path;
    std::function<bool(const std::string&)> transfer;
    // What arrives before the transfer waits.
    size_t before;
    // The stop of every job, as the program's stop; else the job's own.
    bool all;
  };
  const Case cases[] = {
      {"an open never answered", "hold/open", cached, 0, false},
      {"a body that stops, read through the cache", "stalled/cached", cached, 24000, true},
      {"a body that stops, read straight", "stalled/straight", straight, 24000, false},
      {"a look-up never answered", "hold/stat", stat, 0, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    CLogCapture log;
    got = 0;
    CJobManager manager;
    std::atomic<bool> failed{false};
    CEvent ended(true, false);
    const std::string url = TheServers().handlers.Url(c.path);
    const unsigned int id = manager.AddJob(
        new CTransferJob([&c, url] { return c.transfer(url); }, failed, ended), nullptr);
    ASSERT_NE(0u, id);
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return Count("/" + std::string(c.path)) >= 1 && got == c.before; }, 60s));
    if (c.all)
      manager.CancelJobs();
    else
      manager.CancelJob(id);
    EXPECT_TRUE(ended.WaitMSec(60000));
    EXPECT_TRUE(failed.load());
    // The cancel ended it, not the cache's own wait of 10 s.
    EXPECT_FALSE(log.Has("timeout waiting for data")) << log.Text();
  }
}

TEST_F(CurlFileTest, AlternatingReadsKeepTwoConnections)
{
  const auto requests = [] { return CountOf(TheServers().nginx.AccessLog(), "GET /big.bin "); };
  const size_t before = requests();
  CCurlFile file;
  ASSERT_TRUE(file.Open(CURL(TheServers().nginx.Url("big.bin"))));
  int64_t a = 1000;
  int64_t b = 40 * 1024 * 1024;
  for (int turn = 0; turn < 10; ++turn)
  {
    for (int64_t* at : {&a, &b})
    {
      ASSERT_EQ(file.Seek(*at, SEEK_SET), *at);
      char chunk[1000];
      ASSERT_EQ(file.Read(chunk, sizeof(chunk)), 1000);
      ASSERT_TRUE(std::string(chunk, 1000) == BigRange(*at, 1000));
      *at += 1000;
    }
  }
  file.Close();
  EXPECT_LE(requests() - before, 3u) << "one connection for each place";

  // A server of that UPnP SDK gets a single connection that reconnects.
  const int upnpBefore = Count("/upnp");
  CCurlFile upnp;
  ASSERT_TRUE(upnp.Open(CURL(TheServers().handlers.Url("upnp"))));
  for (int turn = 0; turn < 3; ++turn)
  {
    for (int64_t at : {int64_t{100}, int64_t{900000}})
    {
      ASSERT_EQ(upnp.Seek(at, SEEK_SET), at);
      char chunk[10];
      ASSERT_EQ(upnp.Read(chunk, sizeof(chunk)), 10);
      ASSERT_TRUE(std::string(chunk, 10) == HandlerBody(at, at + 10));
    }
  }
  upnp.Close();
  EXPECT_GE(Count("/upnp") - upnpBefore, 6);
}

TEST_F(CurlFileTest, InternetRadioAnswersRedirectUnlessNoShout)
{
  const std::string url = TheServers().icy.Url("stream");
  CCurlFile radio;
  EXPECT_THROW(radio.Open(CURL(url)), XFILE::CRedirectException);

  CCurlFile plain;
  ASSERT_TRUE(plain.Open(CURL(url + "|noshout=true")));
  char bytes[10] = {};
  ASSERT_EQ(plain.Read(bytes, 10), 10);
  EXPECT_EQ(std::string(bytes, 10), "radioradio");
  EXPECT_EQ(plain.GetMimeType(), "audio/mpeg");
}

TEST_F(CurlFileTest, UploadsAndJsonPosts)
{
  std::string data;
  for (int i = 0; i < 300000; ++i)
    data.push_back(static_cast<char>(i * 13));
  {
    CCurlFile upload;
    ASSERT_TRUE(upload.OpenForWrite(CURL(TheServers().nginx.Url("upload/put.bin")), true));
    for (size_t at = 0; at < data.size(); at += 70000)
    {
      const size_t n = std::min<size_t>(70000, data.size() - at);
      ASSERT_EQ(upload.Write(data.data() + at, n), static_cast<ssize_t>(n));
    }
    upload.Close();
  }
  EXPECT_TRUE(testsupport::ReadFile(TheServers().nginx.Root() / "upload" / "put.bin") == data);

  XFILE::CHTTPFile post;
  EXPECT_EQ(post.Write("{}", 2), -1) << "nothing opened for writing";
  ASSERT_TRUE(post.OpenForWrite(CURL(TheServers().handlers.Url("echo"))));
  EXPECT_EQ(post.Write("{\"a\": 1}", 8), 201);
  const std::string answer = ReadAllOf(post);
  EXPECT_NE(answer.find("\"method\": \"POST\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"content-type\": \"application/json\""), std::string::npos);
  EXPECT_NE(answer.find("\"body\": \"{\\\"a\\\": 1}\""), std::string::npos) << answer;
  EXPECT_EQ(post.Write("{}", 2), -1) << "one post per open";
  XFILE::CHTTPFile nul;
  ASSERT_TRUE(nul.OpenForWrite(CURL(TheServers().handlers.Url("echo"))));
  EXPECT_EQ(nul.Write("a\0b", 3), -1);
}

TEST_F(CurlFileTest, HttpsVerifiesAgainstTheConfiguredCa)
{
  const std::string url = TheServers().nginx.TlsUrl("gzip/text.txt");
  {
    CCurlFile file;
    ASSERT_TRUE(file.Open(CURL(url)));
    EXPECT_TRUE(ReadAllOf(file) == std::string(100000, 'z'));
  }

  // Another CA does not vouch for the server.
  ASSERT_TRUE(testsupport::MakeTestCertificates(m_temp.Root(), "other"));
  const std::string other = m_temp.Path("other-ca.pem");
  m_curl.Update([other](CurlServices& curl) { curl.getCaInfo = [other] { return other; }; });
  CLogCapture log;
  CCurlFile file;
  EXPECT_FALSE(file.Open(CURL(url)));
  EXPECT_TRUE(log.Has("CCurlFile::FillBuffer - Failed: SSL peer certificate")) << log.Text();
}

TEST_F(CurlFileTest, IndexPagesListLikeLs)
{
  const std::filesystem::path folder = TheServers().nginx.Root() / "list";
  std::filesystem::create_directories(folder / "sub folder");
  const std::vector<std::string> names = {
      "a b.txt", "x&y.mp3", "ünïcöde.txt",
      "a_very_long_file_name_that_the_index_page_shortens_for_sure.mkv"};
  for (size_t i = 0; i < names.size(); ++i)
    std::ofstream(folder / names[i]) << std::string(1000 * (i + 1), 'n');

  std::string ls;
  ASSERT_EQ(testsupport::RunToolForOutput({"ls", "-1", "-p", folder.string()}, ls), 0);
  std::set<std::string> expected;
  for (const std::string& line : TextUtils::Split(ls, "\n"))
  {
    if (!line.empty())
      expected.insert(line.back() == '/' ? line.substr(0, line.size() - 1) : line);
  }

  const int pythonPort = testsupport::FreeLoopbackPort();
  pid_t python = testsupport::Spawn({"/usr/bin/python3", "-m", "http.server",
                                     std::to_string(pythonPort), "--bind", "127.0.0.1",
                                     "--directory", folder.string()});
  ASSERT_TRUE(testsupport::AcceptsOn(pythonPort, std::chrono::seconds(20)));

  struct Case
  {
    std::string url;
    bool sizes;
  };
  const Case cases[] = {{TheServers().nginx.Url("list/"), true},
                        {"http://127.0.0.1:" + std::to_string(pythonPort) + "/", false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.url);
    XFILE::CHTTPDirectory directory;
    CFileItemList items;
    ASSERT_TRUE(directory.GetDirectory(CURL(c.url), items));
    EXPECT_TRUE(items.GetProperty("IsHTTPDirectory").asBoolean());
    std::set<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
    {
      const auto item = items[i];
      labels.insert(item->GetLabel());
      EXPECT_TRUE(item->GetProperty("IsHTTPDirectory").asBoolean());
      if (item->GetLabel() == "sub folder")
      {
        EXPECT_TRUE(item->m_bIsFolder);
        EXPECT_EQ(item->GetPath(), c.url + "sub%20folder/");
        continue;
      }
      EXPECT_FALSE(item->m_bIsFolder) << item->GetLabel();
      if (!c.sizes)
        continue;
      const auto index = std::find(names.begin(), names.end(), item->GetLabel()) - names.begin();
      EXPECT_EQ(item->m_dwSize, static_cast<int64_t>(1000 * (index + 1))) << item->GetLabel();
      EXPECT_TRUE(item->m_dateTime.IsValid());
    }
    EXPECT_EQ(labels, expected);
  }
  testsupport::StopProcess(python);
}

TEST_F(CurlFileTest, SessionsArePooledPerHostAndClosedWhenIdle)
{
  auto& pool = XCURL::g_curlInterface;
  pool.CheckIdle();
  VrinThreads::test::SetSystemClockOffset(100000);
  pool.CheckIdle();
  VrinThreads::test::SetSystemClockOffset(0);
  const size_t start = pool.GetSessionCount();

  const std::string url = TheServers().nginx.Url("gzip/text.txt");
  {
    CCurlFile first;
    CCurlFile second;
    ASSERT_TRUE(first.Open(CURL(url)));
    ASSERT_TRUE(second.Open(CURL(url)));
    EXPECT_EQ(pool.GetSessionCount(), start + 2) << "two open files, two sessions";
  }
  {
    CCurlFile third;
    ASSERT_TRUE(third.Open(CURL(url)));
    EXPECT_EQ(pool.GetSessionCount(), start + 2) << "the next reuses one";
  }

  // Given back now: 30,000 ms later kept, 30,001 ms later closed.
  const int uses = pool.GetUseCount();
  VrinThreads::test::SetSystemClockOffset(30000 - 50);
  pool.CheckIdle();
  EXPECT_EQ(pool.GetSessionCount(), start + 2);
  VrinThreads::test::SetSystemClockOffset(30001 + 1000);
  pool.CheckIdle();
  VrinThreads::test::SetSystemClockOffset(0);
  EXPECT_EQ(pool.GetSessionCount(), start);
  EXPECT_EQ(pool.GetUseCount(), uses - 2);
}

TEST_F(CurlFileTest, InternetAccessAsksTheConfiguredUrls)
{
  struct Case
  {
    std::vector<std::string> urls;
    bool reached;
  };
  const Case cases[] = {
      {{TheServers().nginx.Url("missing"), TheServers().nginx.Url("gzip/text.txt")}, true},
      {{TheServers().nginx.Url("missing"), TheServers().nginx.Url("missing2")}, false},
      {{}, false},
  };
  for (const Case& c : cases)
  {
    m_curl.Update([urls = c.urls](CurlServices& curl) {
      curl.getInternetCheckUrls = [urls] { return urls; };
    });
    EXPECT_EQ(CCurlFile().CheckInternetAccess(), c.reached);
  }
}
