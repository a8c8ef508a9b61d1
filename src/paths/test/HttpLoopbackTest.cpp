// curl talks to a small server on 127.0.0.1 that reads requests with
// CHttpRequestParser and answers through CHttpResponseWriter, byte ranges
// included.

#include "paths/HttpRanges.h"
#include "paths/HttpRequestParser.h"
#include "paths/HttpResponseWriter.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Holds copies, since the parser that a request was read with is gone once its connection has been
// served.
struct SeenRequest
{
  std::string method;
  std::string uri;
  std::string host;
  std::string range;
  std::string custom;
  std::string body;
};

// One connection at a time, one request a connection, then close.
class CLoopbackServer
{
public:
  using Handler = std::function<std::string(const CHttpRequestParser&)>;

  // Joins the thread first; destroying a std::thread that is still joinable would end the process.
  ~CLoopbackServer() { Stop(); }

  // On failure a socket that was already opened stays in m_listen, and Stop closes it.
  bool Start(Handler handler)
  {
    m_handler = std::move(handler);
    // Close-on-exec keeps the curl processes started by the tests from inheriting the socket.
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
      return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname below reads which one it was.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return false;
    // Set before the thread starts and not changed later, so it can be read without a lock.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
    return true;
  }

  void Stop()
  {
    // The order matters: the thread is told to end and joined before the socket is closed, so it
    // does not poll a closed or reused descriptor. A second call finds nothing left to do.
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
    if (m_listen >= 0)
      close(m_listen);
    m_listen = -1;
  }

  int Port() const { return m_port; }
  std::string Url(const std::string& path) const
  {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }

private:
  void Run()
  {
    while (!m_stop)
    {
      pollfd listening{m_listen, POLLIN, 0};
      // The 50 ms limit lets the loop notice m_stop while no client connects.
      if (poll(&listening, 1, 50) <= 0)
        continue;
      const int connection = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0)
        continue;
      Serve(connection);
      close(connection);
    }
  }

  void Serve(int connection)
  {
    // The parser lives for one connection and collects the request over as many reads as it takes.
    // The wait ends on a decision, after 10 seconds or 10000 rounds, or when the server stops.
    CHttpRequestParser parser;
    CHttpRequestParser::Status status = CHttpRequestParser::Status::Incomplete;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    char buffer[16384];
    for (int round = 0; round < 10000 && status == CHttpRequestParser::Status::Incomplete &&
                        Clock::now() < deadline && !m_stop;
         ++round)
    {
      pollfd readable{connection, POLLIN, 0};
      if (poll(&readable, 1, 50) <= 0)
        continue;
      const ssize_t received = recv(connection, buffer, sizeof(buffer), 0);
      // A client that closes or fails before its request is complete gets no answer.
      if (received <= 0)
        return;
      status = parser.AddBytes(buffer, static_cast<size_t>(received));
    }

    std::string response;
    if (status == CHttpRequestParser::Status::Done)
    {
      // Runs on the server thread, not on the thread of the test.
      response = m_handler(parser);
    }
    else if (status == CHttpRequestParser::Status::Error)
    {
      static const char kText[] = "request refused\n";
      CHttpResponseWriter writer(parser.GetFailureStatusCode());
      writer.AddHeader("Connection", "close");
      writer.AddHeader("Content-Type", "text/plain");
      // The terminating NUL of the array is not part of the content.
      writer.SetContent(kText, sizeof(kText) - 1);
      const char* text = nullptr;
      const size_t length = writer.Create(text);
      // Copied while the writer still exists, so nothing depends on how long `text` stays valid.
      response.assign(text, length);
    }
    else
    {
      return;
    }

    SendAll(connection, response);
    // Let the client read the answer before the rest of an oversized request
    // would turn the close into a reset.
    shutdown(connection, SHUT_WR);
    const auto drainUntil = Clock::now() + std::chrono::seconds(2);
    // The drain ends when the client closes or after two seconds. It does not look at m_stop, so
    // Stop may have to wait for it.
    while (Clock::now() < drainUntil)
    {
      pollfd readable{connection, POLLIN, 0};
      if (poll(&readable, 1, 50) <= 0)
        continue;
      if (recv(connection, buffer, sizeof(buffer), 0) <= 0)
        break;
    }
  }

  static void SendAll(int connection, const std::string& data)
  {
    size_t sent = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (sent < data.size() && Clock::now() < deadline)
    {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
      // connection into an error return instead of a SIGPIPE that would end the test process.
      const ssize_t n = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0)
        return;
      sent += static_cast<size_t>(n);
    }
  }

  Handler m_handler;
  // -1 means that there is no socket to close.
  int m_listen = -1;
  int m_port = 0;
  // Atomic because the test thread sets it while the server thread reads it.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

std::string Respond(CHttpResponseWriter& writer)
{
  const char* text = nullptr;
  const size_t length = writer.Create(text);
  return std::string(text, length);
}

// Answers GET /data from a fixed payload, with ranges, and echoes POST /echo.
class HttpLoopback : public testing::Test
{
protected:
  void SetUp() override
  {
    // Skipping returns before the server is started; its destructor copes with that, as there is
    // no thread to join and no socket to close.
    if (!testsupport::HaveTool("curl"))
      GTEST_SKIP() << "curl is not installed";
    ASSERT_TRUE(m_scratch.IsValid());
    // i * 7 alone repeats every 256 bytes. Adding i / 256 shifts each block, so byte 0 is 0 and
    // byte 256 is 1, and a range read 256 bytes off does not go unnoticed.
    for (int i = 0; i < 1000; ++i)
      m_payload += static_cast<char>((i * 7 + i / 256) & 0xFF);
    // Started last, because the handler reads the payload from the server thread without a lock.
    ASSERT_TRUE(
        m_server.Start([this](const CHttpRequestParser& parser) { return Handle(parser); }));
  }

  std::string Handle(const CHttpRequestParser& parser)
  {
    SeenRequest seen;
    seen.method = parser.GetMethod();
    seen.uri = parser.GetUri();
    // A missing header becomes an empty string, so the tests cannot tell the two apart.
    const auto value = [&parser](const char* key) {
      const char* text = parser.GetValue(key);
      return std::string(text != nullptr ? text : "");
    };
    seen.host = value("host");
    seen.range = value("range");
    seen.custom = value("x-custom");
    // Taken by length, as a body may contain NUL bytes.
    if (parser.GetBody() != nullptr)
      seen.body.assign(parser.GetBody(), parser.GetContentLength());
    {
      // The request is recorded before the answer goes out, so a test that has received its answer
      // finds it in LastSeen.
      std::lock_guard<std::mutex> lock(m_seenLock);
      m_seen.push_back(seen);
    }

    if (seen.method == "POST" && seen.uri == "/echo")
    {
      CHttpResponseWriter writer(200);
      writer.AddHeader("Connection", "close");
      writer.AddHeader("X-Custom-Echo", seen.custom);
      writer.SetContent(seen.body.data(), static_cast<uint32_t>(seen.body.size()));
      return Respond(writer);
    }
    if (seen.uri != "/data")
    {
      CHttpResponseWriter writer(404);
      writer.AddHeader("Connection", "close");
      // No content is set on this writer, so the length is given by hand; curl then knows that the
      // answer has no body.
      writer.AddHeader("Content-Length", "0");
      return Respond(writer);
    }
    return RespondWithData(seen.range);
  }

  std::string RespondWithData(const std::string& rangeHeader)
  {
    const uint64_t total = m_payload.size();
    CHttpRanges ranges;
    if (rangeHeader.empty())
    {
      CHttpResponseWriter writer(200);
      writer.AddHeader("Connection", "close");
      writer.AddHeader("Content-Type", "application/octet-stream");
      writer.SetContent(m_payload.data(), static_cast<uint32_t>(total));
      return Respond(writer);
    }
    if (!ranges.Parse(rangeHeader, total))
    {
      CHttpResponseWriter writer(416);
      writer.AddHeader("Connection", "close");
      writer.AddHeader("Content-Range", "bytes */" + std::to_string(total));
      writer.AddHeader("Content-Length", "0");
      return Respond(writer);
    }

    // The body is a member that outlives the writer, which is handed a pointer into it. Only the
    // server thread uses it, and text left from an earlier request must go first.
    m_body.clear();
    CHttpResponseWriter writer(206);
    writer.AddHeader("Connection", "close");
    // Counted after merging: "0-10,5-20" leaves one range and is answered with a plain body, not a
    // multipart one.
    if (ranges.Size() == 1)
    {
      const CHttpRange& range = ranges.Get()[0];
      writer.AddHeader("Content-Type", "application/octet-stream");
      writer.AddHeader("Content-Range", HttpRangeText::GenerateContentRangeValue(&range, total));
      m_body = m_payload.substr(range.GetFirst(), range.GetLength());
    }
    else
    {
      const std::string boundary = HttpRangeText::GenerateBoundary();
      // The part header shared by all parts is built once; the loop adds the Content-Range of
      // each.
      const std::string partHeader = HttpRangeText::GeneratePartHeader(boundary,
                                                                       "application/octet-stream");
      writer.AddHeader("Content-Type", HttpRangeText::GenerateBoundaryContentType(boundary));
      for (const CHttpRange& range : ranges.Get())
      {
        // The line break before a delimiter belongs to the delimiter, not to the data, so the
        // first part has none.
        if (!m_body.empty())
          m_body += "\r\n";
        m_body += HttpRangeText::GeneratePartHeader(partHeader, &range, total);
        m_body += m_payload.substr(range.GetFirst(), range.GetLength());
      }
      m_body += HttpRangeText::GenerateBoundaryEnd(boundary);
    }
    writer.SetContent(m_body.data(), static_cast<uint32_t>(m_body.size()));
    return Respond(writer);
  }

  struct CurlResult
  {
    int exitCode = -1;
    std::string status;
    std::string headers;
    std::string body;
  };

  // Runs curl to its end and collects status, headers and body from three files. Every call uses
  // the same file names, so calls within a test must follow one another.
  CurlResult Curl(std::vector<std::string> arguments, const std::string& path)
  {
    // "-q" has to be the first argument for curl to ignore the user's configuration file.
    // "--noproxy *" keeps proxy settings in the environment from diverting the loopback request.
    std::vector<std::string> argv = {"curl",          "-q",
                                     "--silent",      "--show-error",
                                     "--noproxy",     "*",
                                     "--max-time",    "10",
                                     "--output",      m_scratch / "body",
                                     "--dump-header", m_scratch / "headers",
                                     "--write-out",   "%{http_code}"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(m_server.Url(path));
    CurlResult result;
    result.exitCode = testsupport::RunTool(argv, "", m_scratch / "status");
    result.status = testsupport::ReadFile(m_scratch / "status");
    result.headers = testsupport::ReadFile(m_scratch / "headers");
    result.body = testsupport::ReadFile(m_scratch / "body");
    return result;
  }

  SeenRequest LastSeen()
  {
    // Returns a copy made under the lock, as the server thread may append to the list.
    std::lock_guard<std::mutex> lock(m_seenLock);
    return m_seen.empty() ? SeenRequest{} : m_seen.back();
  }

  static std::string HeaderValue(const std::string& headers, const std::string& name)
  {
    // The leading line break ties the name to the start of a line, so "Range" is not found inside
    // "Content-Range". The name is matched with its exact case.
    const std::string key = "\r\n" + name + ": ";
    const size_t start = headers.find(key);
    if (start == std::string::npos)
      return {};
    const size_t valueStart = start + key.size();
    // Without a closing line break the count becomes huge, and substr cuts it at the end of the
    // text.
    return headers.substr(valueStart, headers.find("\r\n", valueStart) - valueStart);
  }

  testsupport::CTempFolder m_scratch;
  std::string m_payload;
  std::string m_body;
  std::mutex m_seenLock;
  std::vector<SeenRequest> m_seen;
  // Last, so that its thread ends before the state its handler uses goes away.
  CLoopbackServer m_server;
};

TEST_F(HttpLoopback, WholeFileAndSingleRange)
{
  CurlResult whole = Curl({}, "/data");
  ASSERT_EQ(whole.exitCode, 0) << whole.headers;
  EXPECT_EQ(whole.status, "200");
  EXPECT_EQ(whole.body, m_payload);
  EXPECT_EQ(HeaderValue(whole.headers, "Content-Length"), "1000");

  const SeenRequest seen = LastSeen();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.uri, "/data");
  // The port is part of the Host header because it is not the default one for http.
  EXPECT_EQ(seen.host, "127.0.0.1:" + std::to_string(m_server.Port()));

  CurlResult single = Curl({"--range", "100-199"}, "/data");
  ASSERT_EQ(single.exitCode, 0);
  EXPECT_EQ(single.status, "206");
  EXPECT_EQ(LastSeen().range, "bytes=100-199");
  EXPECT_EQ(HeaderValue(single.headers, "Content-Range"), "bytes 100-199/1000");
  // Both ends of a range are inclusive, so 100-199 is 100 bytes and 0-20 below is 21.
  EXPECT_EQ(single.body, m_payload.substr(100, 100));

  // Overlapping ranges are merged into one.
  CurlResult merged = Curl({"--range", "0-10,5-20"}, "/data");
  ASSERT_EQ(merged.exitCode, 0);
  EXPECT_EQ(HeaderValue(merged.headers, "Content-Range"), "bytes 0-20/1000");
  EXPECT_EQ(merged.body, m_payload.substr(0, 21));

  CurlResult unsatisfiable = Curl({"--range", "2000-3000"}, "/data");
  // curl exits with 0 on a 416 too, since it is not told to fail on HTTP errors.
  ASSERT_EQ(unsatisfiable.exitCode, 0);
  EXPECT_EQ(unsatisfiable.status, "416");
  EXPECT_EQ(HeaderValue(unsatisfiable.headers, "Content-Range"), "bytes */1000");
}

TEST_F(HttpLoopback, MultipartByteRanges)
{
  // The two ranges neither overlap nor touch, so they stay separate and force a multipart answer.
  CurlResult result = Curl({"--range", "0-99,200-299"}, "/data");
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.status, "206");
  EXPECT_EQ(LastSeen().range, "bytes=0-99,200-299");

  const std::string contentType = HeaderValue(result.headers, "Content-Type");
  const std::string prefix = "multipart/byteranges; boundary=";
  // rfind from position 0 tests for the prefix alone. It must hold, as the boundary is cut out
  // right behind it.
  ASSERT_EQ(contentType.rfind(prefix, 0), 0u) << contentType;
  const std::string boundary = contentType.substr(prefix.size());
  EXPECT_EQ(HeaderValue(result.headers, "Content-Length"), std::to_string(result.body.size()));

  // Walk the body strictly: part headers, exact bytes, delimiters, closing delimiter.
  const struct
  {
    uint64_t first;
    uint64_t last;
  } parts[] = {{0, 99}, {200, 299}};
  const std::string& body = result.body;
  size_t pos = 0;
  for (size_t i = 0; i < std::size(parts); ++i)
  {
    SCOPED_TRACE(i);
    const std::string delimiter = (i == 0 ? "--" : "\r\n--") + boundary + "\r\n";
    ASSERT_EQ(body.compare(pos, delimiter.size(), delimiter), 0);
    pos += delimiter.size();
    const size_t headersEnd = body.find("\r\n\r\n", pos);
    ASSERT_NE(headersEnd, std::string::npos);
    // HeaderValue expects a line break on both sides of a header, so one is put in front and the +
    // 2 keeps the one behind the last header.
    const std::string partHeaders = "\r\n" + body.substr(pos, headersEnd - pos + 2);
    EXPECT_EQ(HeaderValue(partHeaders, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(HeaderValue(partHeaders, "Content-Range"),
              HttpRangeText::GenerateContentRangeValue(parts[i].first, parts[i].last, 1000));
    // Steps over the line break of the last header and the empty line, to the first data byte.
    pos = headersEnd + 4;
    const size_t length = parts[i].last - parts[i].first + 1;
    // Stops here if the part is cut short, so that the position stays inside the body for the
    // substr calls that follow.
    ASSERT_LE(pos + length, body.size());
    EXPECT_EQ(body.substr(pos, length), m_payload.substr(parts[i].first, length));
    pos += length;
  }
  // Comparing the whole rest also proves that nothing follows the closing delimiter.
  EXPECT_EQ(body.substr(pos), "\r\n--" + boundary + "--");
}

TEST_F(HttpLoopback, PostBodyAndHeadersReachTheParser)
{
  std::string upload;
  // 31 is odd, so the low byte runs through all 256 values in every 256 bytes, and 700 bytes
  // contain each value at least twice.
  for (int i = 0; i < 700; ++i)
    upload += static_cast<char>((i * 31) & 0xFF); // NUL, CR, LF and high bytes included
  testsupport::WriteFile(m_scratch / "upload", upload);

  // "--data-binary" makes the request a POST and sends the file as it is, whereas "--data" would
  // drop line breaks and NUL bytes.
  CurlResult result = Curl({"--data-binary", "@" + m_scratch.Path("upload"), "--header",
                            "X-Custom: Some Value", "--header",
                            "Content-Type: application/octet-stream"},
                           "/echo");
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.status, "200");
  const SeenRequest seen = LastSeen();
  EXPECT_EQ(seen.method, "POST");
  // The handler asks for "x-custom": the name is found regardless of case, while the value keeps
  // its own.
  EXPECT_EQ(seen.custom, "Some Value");
  EXPECT_EQ(seen.body, upload);
  EXPECT_EQ(HeaderValue(result.headers, "X-Custom-Echo"), "Some Value");
  EXPECT_EQ(result.body, upload);
}

TEST_F(HttpLoopback, OversizedAndMalformedRequestsGetAClearAnswer)
{
  // The first header exceeds the head limit by 4096 bytes. The others replace the content length
  // with text, a negative number and one too large to accept.
  const struct
  {
    std::vector<std::string> arguments;
    const char* status;
  } cases[] = {
      {{"--header", "X-Big: " + std::string(CHttpRequestParser::MaxHeadSize + 4096, 'b')}, "431"},
      {{"--header", "Content-Length: abc"}, "400"},
      {{"--header", "Content-Length: -5"}, "400"},
      {{"--header", "Content-Length: 99999999999999"}, "413"},
  };
  for (const auto& c : cases)
  {
    CurlResult result = Curl(c.arguments, "/data");
    // curl must be able to read the refusal in full, which relies on Serve draining the rest of
    // the request before it closes.
    EXPECT_EQ(result.exitCode, 0) << c.status;
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, "request refused\n");
  }
  // The server still answers normally afterwards.
  EXPECT_EQ(Curl({}, "/data").status, "200");
}

} // namespace
