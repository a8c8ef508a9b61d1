// The WSGI objects as the web server's run uses them: the start-response
// call, the input lines, the error stream and the copy into the record.

#include "network/web/HTTPScriptRequest.h"
#include "scripting/lib/WsgiErrorStream.h"
#include "scripting/lib/WsgiInputStream.h"
#include "scripting/lib/WsgiResponse.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

using namespace VRINAddon::vrinwsgi;

namespace
{

TEST(WsgiObjectsTest, StatusTextsAreReadAsTheirNumbers)
{
  testsupport::CLogCapture log;
  struct Case
  {
    const char* status;
    int expected;
    const char* warning;
  };
  const Case cases[] = {
      {"200 OK", 200, nullptr},
      {"404 Not Found", 404, nullptr},
      {"200", 500, "invalid status \"200\" provided"},
      {"199 Early", 500, "invalid status number 199 in \"199 Early\" provided"},
      {"511 Custom", 500, "invalid status number 511 in \"511 Custom\" provided"},
      // A leading zero reads as octal.
      {"0404 Not Found", 260, nullptr},
      {"", 500, "empty status provided"},
      // A line break would split the answer.
      {"200 OK\r\nSet-Cookie: x", 500, "invalid status \"200 OK  Set-Cookie: x\" provided"},
  };
  for (const Case& c : cases)
  {
    WsgiResponse response;
    EXPECT_NE(nullptr, response(c.status, {}));
    EXPECT_EQ(c.expected, response.Status()) << c.status;
    if (c.warning)
    {
      EXPECT_TRUE(log.Has(std::string("WsgiResponse: ") + c.warning)) << c.status;
    }
  }
}

TEST(WsgiObjectsTest, TheResponseStartsOnceAndKeepsEveryValidHeader)
{
  testsupport::CLogCapture log;
  WsgiResponse response;
  WsgiResponseBody* body = response("404 Not Found", {{"X-Dup", "1"},
                                                      {"X-Dup", "2"},
                                                      {"X-A", "1\r\nSet-Cookie: x"},
                                                      {"Bad Name", "v"},
                                                      {"", "v"},
                                                      {"Content-Type", "text/plain"}});
  ASSERT_NE(nullptr, body);
  body->Append("ab");
  body->Append("");
  EXPECT_EQ(nullptr, response("200 OK", {{"X-Late", "1"}}));
  EXPECT_TRUE(log.Has("WsgiResponse: callable has already been called"));
  EXPECT_EQ(404, response.Status());

  CHTTPScriptRequest record;
  ASSERT_TRUE(response.FillHttpResponse(&record));
  EXPECT_EQ(404, record.responseStatus);
  EXPECT_TRUE(record.responseHeaders.empty());
  const std::vector<std::pair<std::string, std::string>> kept(record.responseHeadersError.begin(),
                                                              record.responseHeadersError.end());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Type", "text/plain"}, {"X-Dup", "1"}, {"X-Dup", "2"}};
  EXPECT_EQ(expected, kept);
  EXPECT_EQ("ab", record.responseData);

  WsgiResponse never;
  EXPECT_FALSE(never.FillHttpResponse(&record));
  EXPECT_FALSE(response.FillHttpResponse(nullptr));
}

TEST(WsgiObjectsTest, InputLinesComeWithoutTheirEnds)
{
  WsgiInputStreamIterator lines("a\r\nb\n");
  EXPECT_EQ("a", lines.readline());
  EXPECT_EQ("b", lines.readline());
  EXPECT_EQ("", lines.readline());

  EXPECT_EQ((std::vector<std::string>{"a", "b"}), WsgiInputStreamIterator("a\r\nb\n").readlines());
  EXPECT_EQ((std::vector<std::string>{""}), WsgiInputStreamIterator("").readlines());

  WsgiInputStreamIterator iterated("a\r\nb\n");
  std::vector<std::string> seen;
  std::string line;
  while (iterated.Next(line))
    seen.push_back(line);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), seen);

  WsgiInputStreamIterator part("abcdef\n");
  EXPECT_EQ("ab", part.readline(2));
  EXPECT_EQ("cdef", part.readline());

  // Sizes past the data never read past it.
  for (const size_t size : {size_t{0}, size_t{1} << 32 | 1, SIZE_MAX})
  {
    WsgiInputStreamIterator big("xyz");
    EXPECT_EQ("xyz", big.read(size)) << size;
    EXPECT_EQ("", big.read(size));
    WsgiInputStreamIterator one("xyz");
    EXPECT_EQ("xyz", one.readline(size));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}),
              WsgiInputStreamIterator("x\ny\n").readlines(size));
  }
}

TEST(WsgiObjectsTest, AStreamIteratesItsWholeBodyEachTime)
{
  CHTTPScriptRequest record;
  record.requestContent = "one\ntwo\n";
  WsgiInputStream stream;
  stream.SetRequest(&record);
  EXPECT_EQ("one", stream.read(3));
  for (int pass = 0; pass < 2; ++pass)
  {
    WsgiInputStreamIterator* iterator = stream.NewIterator();
    iterator->Acquire();
    std::string line;
    ASSERT_TRUE(iterator->Next(line));
    EXPECT_EQ("one", line);
    ASSERT_TRUE(iterator->Next(line));
    EXPECT_EQ("two", line);
    EXPECT_FALSE(iterator->Next(line));
    iterator->Release();
  }
}

TEST(WsgiObjectsTest, TheErrorStreamLogsBoundedLinesUnderTheRequestsUrl)
{
  testsupport::CLogCapture log;
  CHTTPScriptRequest record;
  record.url = "/addons/app/x?y=1";
  WsgiErrorStream errors;
  errors.SetRequest(&record);
  errors.write("oops\n");
  errors.write("twice\n\n");
  errors.writelines({});
  errors.writelines({"joined ", "lines\n"});
  EXPECT_TRUE(log.Has("WSGI [/addons/app/x?y=1]: oops")) << log.Text();
  EXPECT_TRUE(log.Has("WSGI [/addons/app/x?y=1]: twice")) << log.Text();
  EXPECT_TRUE(log.Has("WSGI [/addons/app/x?y=1]: joined lines")) << log.Text();
  EXPECT_EQ(3u, log.Count("WSGI ["));

  const size_t before = log.Text().size();
  errors.write(std::string(10 * 1024 * 1024, 'e'));
  EXPECT_LT(log.Text().size() - before, 64u * 1024);
  EXPECT_TRUE(log.Has("more bytes]"));

  WsgiErrorStream unbound;
  unbound.write("plain");
  EXPECT_TRUE(log.Has("WSGI: plain"));
}

} // namespace
