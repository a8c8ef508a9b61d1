/*
 * Feeds requests to the parser whole, in pieces and damaged, and compares the complete text the
 * response writer produces. A parser starts out Incomplete and moves to Done or Error; both are
 * final, so each case that needs a fresh start builds its own parser. The failure reason and its
 * HTTP status code are checked beside the status. The writer's tests collect headers and content
 * first and then ask for the finished text with its length.
 */
#include "paths/HttpRequestParser.h"
#include "paths/HttpResponseWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

using Status = CHttpRequestParser::Status;
using Failure = CHttpRequestParser::Failure;

// Content-Length matches the three body bytes exactly, so the request is complete at the final "c"
// and not before.
const std::string kRequest = "GET /a?b=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc";

Status Feed(CHttpRequestParser& parser, const std::string& bytes)
{
  return parser.AddBytes(bytes.data(), bytes.size());
}

// The null check must come before the std::string is built, because constructing one from a null
// pointer is undefined. ASSERT leaves just this helper; the calling test goes on.
void ExpectParsedRequest(const CHttpRequestParser& parser)
{
  EXPECT_STREQ(parser.GetMethod(), "GET");
  EXPECT_STREQ(parser.GetUri(), "/a?b=1");
  EXPECT_STREQ(parser.GetValue("host"), "x");
  EXPECT_STREQ(parser.GetValue("content-length"), "3");
  ASSERT_NE(parser.GetBody(), nullptr);
  EXPECT_EQ(std::string(parser.GetBody(), parser.GetContentLength()), "abc");
}

TEST(HttpRequestParser, WholeRequestInOneCall)
{
  CHttpRequestParser parser;
  ASSERT_EQ(Feed(parser, kRequest), Status::Done);
  ExpectParsedRequest(parser);
  // Names are stored in lower case and looked up as given, so a caller has to ask for "host",
  // however the client spelled it.
  EXPECT_EQ(parser.GetValue("Host"), nullptr);
  EXPECT_EQ(parser.GetValue("missing"), nullptr);
  EXPECT_EQ(parser.GetFailureStatusCode(), 0);

  // Later bytes are not taken.
  EXPECT_EQ(Feed(parser, "GET /other HTTP/1.1\r\n\r\n"), Status::Done);
  ExpectParsedRequest(parser);
}

TEST(HttpRequestParser, ByteByByte)
{
  CHttpRequestParser parser;
  // Stops one byte short, so that the last byte alone has to switch the status from Incomplete to
  // Done.
  for (size_t i = 0; i + 1 < kRequest.size(); ++i)
    ASSERT_EQ(parser.AddBytes(&kRequest[i], 1), Status::Incomplete) << i;
  ASSERT_EQ(parser.AddBytes(&kRequest.back(), 1), Status::Done);
  ExpectParsedRequest(parser);
}

TEST(HttpRequestParser, WaitsForTheWholeBody)
{
  CHttpRequestParser parser;
  std::string request = kRequest;
  // The first "3" followed by a line break is the Content-Length value. Raising it to 5 while
  // "abc" is sent leaves two bytes outstanding, which the next two calls deliver.
  request.replace(request.find("3\r\n"), 1, "5");
  EXPECT_EQ(Feed(parser, request), Status::Incomplete);
  EXPECT_EQ(Feed(parser, "d"), Status::Incomplete);
  EXPECT_EQ(Feed(parser, "e"), Status::Done);
  EXPECT_EQ(std::string(parser.GetBody(), parser.GetContentLength()), "abcde");
}

TEST(HttpRequestParser, HeaderNamesAndValues)
{
  CHttpRequestParser parser;
  ASSERT_EQ(Feed(parser, "POST /x HTTP/1.1\r\nCOOKIE: one\r\nHost:  x\r\ncookie: two\r\n\r\n"),
            Status::Done);
  EXPECT_STREQ(parser.GetMethod(), "POST");
  // COOKIE and cookie are the same header after lower-casing, and the first value wins.
  EXPECT_STREQ(parser.GetValue("cookie"), "one");
  EXPECT_EQ(parser.GetValue("COOKIE"), nullptr);
  // One blank after the colon belongs to the separator; the second one is part of the value.
  EXPECT_STREQ(parser.GetValue("host"), " x");
  // Without a Content-Length the request ends at the blank line, and the body pointer is null
  // rather than empty.
  EXPECT_EQ(parser.GetBody(), nullptr);
  EXPECT_EQ(parser.GetValue(nullptr), nullptr);
}

TEST(HttpRequestParser, EmptyValueIsAnEmptyHeader)
{
  // A null otherName marks a request whose empty header is its only one. The others place a header
  // before or after it, to show that the empty value doesn't swallow its neighbour.
  const struct
  {
    const char* request;
    const char* emptyName;
    const char* otherName;
    const char* otherValue;
  } cases[] = {
      {"GET / HTTP/1.1\r\nX-Empty: \r\n\r\n", "x-empty", nullptr, nullptr},
      {"GET / HTTP/1.1\r\nX-Empty: \r\nHost: h\r\n\r\n", "x-empty", "host", "h"},
      {"GET / HTTP/1.1\r\nHost: h\r\nX-Empty: \r\n\r\n", "x-empty", "host", "h"},
      {"PUT / HTTP/1.1\r\nA: \r\nContent-Length: 2\r\n\r\nok", "a", "content-length", "2"},
  };
  for (const auto& c : cases)
  {
    const std::string request = c.request;
    // Whole, and a byte at a time so the CR after the blank arrives on its own.
    for (const size_t step : {request.size(), size_t{1}})
    {
      CHttpRequestParser parser;
      Status status = Status::Incomplete;
      // With step equal to the size this runs once; with step 1 it runs once per byte. It stops at
      // the first final status, so an early Done or Error isn't hidden by later bytes, though an
      // early Error still fails the assertion below.
      for (size_t at = 0; at < request.size() && status == Status::Incomplete; at += step)
        status = parser.AddBytes(request.data() + at, std::min(step, request.size() - at));
      ASSERT_EQ(status, Status::Done) << testing::PrintToString(request) << " step " << step;
      EXPECT_STREQ(parser.GetValue(c.emptyName), "") << testing::PrintToString(request);
      EXPECT_STREQ(parser.GetUri(), "/");
      if (c.otherName != nullptr)
      {
        EXPECT_STREQ(parser.GetValue(c.otherName), c.otherValue);
      }
    }
  }
  // An empty length is no length.
  CHttpRequestParser parser;
  // The header exists with an empty value here, which is an error, while a request lacking the
  // header is accepted.
  EXPECT_EQ(Feed(parser, "PUT / HTTP/1.1\r\nContent-Length: \r\n\r\n"), Status::Error);
  EXPECT_EQ(parser.GetFailure(), Failure::BadContentLength);
}

TEST(HttpRequestParser, MalformedRequestsFailForGood)
{
  const char* cases[] = {
      "GET / HTTP/1.1\r\nHost:x\r\n\r\n", // no blank after the colon
      "GET / HTTP/1.1\rX", // stray byte after CR
      "GET / HTTP/1.1\r\nHost: x\rX", // the same after a value
      "GET / HTTP/1.1\r\n\rX", // and at the end of the head
      "GET /\r\n\r\n", // request line without a version
      "GET\r\nHost: a b\r\n\r\n", // a blank outside the request line does not count
      "\r\n\r\n",
  };
  for (const char* request : cases)
  {
    CHttpRequestParser parser;
    EXPECT_EQ(Feed(parser, request), Status::Error) << testing::PrintToString(request);
    EXPECT_EQ(parser.GetFailure(), Failure::Malformed);
    EXPECT_EQ(parser.GetFailureStatusCode(), 400);
    // A well-formed request doesn't revive a failed parser; the connection's owner needs a new
    // one.
    EXPECT_EQ(Feed(parser, "GET / HTTP/1.1\r\n\r\n"), Status::Error);
  }
}

TEST(HttpRequestParser, ContentLengthMustBeASaneNumber)
{
  // The limit is 67108864 bytes (64 * 1024 * 1024), itself still allowed: that case is Incomplete
  // because no body follows. One more byte gives 413. 4294967299 is 2^32 + 3 and would look like 3
  // if cut to 32 bits. Digits too many for any integer count as too large, not as malformed. " 0 "
  // shows that blanks around the number are accepted, and a zero length is Done at once.
  const struct
  {
    const char* value;
    Status status;
    Failure failure;
    int responseCode;
  } cases[] = {
      {"abc", Status::Error, Failure::BadContentLength, 400},
      {"-1", Status::Error, Failure::BadContentLength, 400},
      {"+3", Status::Error, Failure::BadContentLength, 400},
      {"3abc", Status::Error, Failure::BadContentLength, 400},
      {"3, 3", Status::Error, Failure::BadContentLength, 400},
      {"4294967299", Status::Error, Failure::ContentTooLarge, 413},
      {"99999999999999999999999999", Status::Error, Failure::ContentTooLarge, 413},
      {"67108865", Status::Error, Failure::ContentTooLarge, 413},
      {"67108864", Status::Incomplete, Failure::None, 0},
      {" 0 ", Status::Done, Failure::None, 0},
  };
  for (const auto& c : cases)
  {
    CHttpRequestParser parser;
    const std::string request = std::string("PUT /f HTTP/1.1\r\nContent-Length: ") + c.value +
                                "\r\n\r\n";
    EXPECT_EQ(Feed(parser, request), c.status) << c.value;
    EXPECT_EQ(parser.GetFailure(), c.failure) << c.value;
    EXPECT_EQ(parser.GetFailureStatusCode(), c.responseCode) << c.value;
  }
}

TEST(HttpRequestParser, HeadSizeIsCapped)
{
  // A head that never ends (bare line feeds) no longer waits for ever.
  CHttpRequestParser parser;
  Status status = Feed(parser, "GET / HTTP/1.1\r\n");
  const std::string line = "X-Filler: " + std::string(1000, 'f') + "\n";
  size_t fed = 0;
  // The bound of twice the cap ends the loop even if the parser never reports an error, so the
  // test would fail instead of hanging.
  while (status == Status::Incomplete && fed < 2 * CHttpRequestParser::MaxHeadSize)
  {
    status = Feed(parser, line);
    fed += line.size();
  }
  EXPECT_EQ(status, Status::Error);
  EXPECT_EQ(parser.GetFailure(), Failure::HeadTooLarge);
  EXPECT_EQ(parser.GetFailureStatusCode(), 431);
  // The count includes the line that caused the error, so the parser may overrun the cap by at
  // most that one line.
  EXPECT_LE(fed, CHttpRequestParser::MaxHeadSize + line.size());

  // A head just inside the cap is fine.
  const std::string prefix = "GET / HTTP/1.1\r\nX-Filler: ";
  const std::string suffix = "\r\n\r\n";
  // The filler is sized so that prefix, filler and suffix add up to exactly MaxHeadSize, which
  // shows that the cap itself is allowed. The request after it has one "f" more and must fail.
  const std::string fits =
      prefix + std::string(CHttpRequestParser::MaxHeadSize - prefix.size() - suffix.size(), 'f') +
      suffix;
  CHttpRequestParser fitting;
  EXPECT_EQ(Feed(fitting, fits), Status::Done);
  CHttpRequestParser overflowing;
  EXPECT_EQ(Feed(overflowing, prefix + "f" + fits.substr(prefix.size())), Status::Error);
  EXPECT_EQ(overflowing.GetFailure(), Failure::HeadTooLarge);
}

TEST(HttpResponseWriter, StatusLineHeadersAndBody)
{
  {
    CHttpResponseWriter writer(101);
    writer.AddHeader("Upgrade", "websocket");
    // A header without a name is dropped and leaves no trace in the text.
    writer.AddHeader("", "ignored");
    const char* text = nullptr;
    const size_t length = writer.Create(text);
    EXPECT_EQ(std::string(text, length),
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n");
  }
  {
    CHttpResponseWriter writer(400);
    writer.AddHeader("content-length", "5");
    // The length is passed explicitly because the content holds a NUL byte. The expected string
    // needs its length of 71 for the same reason: 66 bytes of head and 5 of content.
    writer.SetContent("he\0lo", 5);
    const char* text = nullptr;
    const size_t length = writer.Create(text);
    EXPECT_EQ(std::string(text, length),
              std::string("HTTP/1.1 400 Bad Request\r\ncontent-length: 5\r\n"
                          "Content-Length: 5\r\n\r\nhe\0lo",
                          71));
  }
  {
    CHttpResponseWriter writer(206);
    // A Content-Length in this exact spelling is kept and the writer adds none of its own.
    // Repeated headers such as X are both written, in the order they were added.
    writer.AddHeader("Content-Length", "2");
    writer.AddHeader("X", "1");
    writer.AddHeader("X", "2");
    writer.SetContent("ab", 2);
    const char* text = nullptr;
    const size_t length = writer.Create(text);
    EXPECT_EQ(std::string(text, length),
              "HTTP/1.1 206 Partial Content\r\nContent-Length: 2\r\nX: 1\r\nX: 2\r\n\r\nab");
  }
  {
    // A code without a known phrase still gets the blank after the number. Empty content adds no
    // Content-Length.
    CHttpResponseWriter writer(299);
    writer.SetContent("", 0);
    const char* text = nullptr;
    const size_t length = writer.Create(text);
    EXPECT_EQ(std::string(text, length), "HTTP/1.1 299 \r\n\r\n");
  }
  EXPECT_STREQ(CHttpResponseWriter::GetReasonPhrase(416), "Requested range not satisfiable");
  EXPECT_STREQ(CHttpResponseWriter::GetReasonPhrase(421),
               "There are too many connections from your internet address");
  EXPECT_STREQ(CHttpResponseWriter::GetReasonPhrase(431), "Request Header Fields Too Large");
}

} // namespace
