/*
 * Feeds header text to CHttpHeader in one call, in pieces and line by line, and checks the stored
 * fields and what is derived from them. The parser holds a line back until the next one shows
 * whether it continues, so many cases depend on which calls came before.
 */
#include "paths/HttpHeader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The third line starts with a blank and therefore continues Content-Type instead of starting a
// field of its own.
const std::string kFoldedHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html;\r\n charset=utf-8\r\n\r\n";

void ExpectFoldedHeader(const CHttpHeader& header)
{
  EXPECT_EQ(header.GetProtoLine(), "HTTP/1.1 200 OK");
  // A failed ASSERT leaves only this helper, but that is enough to keep the indexing below from
  // reading an empty list.
  ASSERT_EQ(header.GetFields().size(), 1u);
  EXPECT_EQ(header.GetFields()[0].first, "content-type");
  EXPECT_EQ(header.GetFields()[0].second, "text/html; charset=utf-8");
  EXPECT_EQ(header.GetMimeType(), "text/html");
  EXPECT_EQ(header.GetCharset(), "UTF-8");
  EXPECT_TRUE(header.IsHeaderDone());
}

TEST(HttpHeader, FoldedLineInOneCall)
{
  CHttpHeader header;
  header.Parse(kFoldedHeader);
  ExpectFoldedHeader(header);
}

TEST(HttpHeader, SplitAfterAnyCompleteLineGivesTheSameHeader)
{
  // Splits after each of the four line feeds. The second split falls inside the folded field, and
  // the last one passes the whole header first and then an empty string, which must change
  // nothing.
  for (size_t pos = kFoldedHeader.find('\n'); pos != std::string::npos;
       pos = kFoldedHeader.find('\n', pos + 1))
  {
    SCOPED_TRACE(pos);
    CHttpHeader header;
    header.Parse(kFoldedHeader.substr(0, pos + 1));
    header.Parse(kFoldedHeader.substr(pos + 1));
    ExpectFoldedHeader(header);
  }
}

TEST(HttpHeader, FieldIsStoredOnlyWhenTheNextLineArrives)
{
  CHttpHeader header;
  header.Parse("HTTP/1.0 302 Found\nLocation: /x\n");
  // Location is complete but still pending, because a line starting with a blank could yet extend
  // it.
  EXPECT_EQ(header.GetValue("location"), "");
  EXPECT_EQ(header.GetPendingLine(), "Location: /x");
  header.Parse("Server: y"); // no line feed: not taken
  EXPECT_EQ(header.GetValue("location"), "");
  // This line completes Location and becomes the pending one itself, so "server" still has no
  // value. The unterminated "Server: y" has left no trace.
  header.Parse("Server: z\n");
  EXPECT_EQ(header.GetValue("Location"), "/x");
  EXPECT_EQ(header.GetValue("server"), "");
  EXPECT_FALSE(header.IsHeaderDone());
}

TEST(HttpHeader, NewHeaderAfterTheEmptyLine)
{
  CHttpHeader header;
  header.Parse("HTTP/1.1 301 Moved\r\nLocation: /a\r\n\r\n");
  ASSERT_TRUE(header.IsHeaderDone());
  // Text after a finished header starts a new one, so the Location of the first response must not
  // show up in the second.
  header.Parse("HTTP/1.1 200 OK\r\nX-New: 1\r\n\r\n");
  EXPECT_EQ(header.GetProtoLine(), "HTTP/1.1 200 OK");
  EXPECT_EQ(header.GetValue("location"), "");
  EXPECT_EQ(header.GetValue("x-new"), "1");
}

TEST(HttpHeader, MalformedLinesAndRepeatedNames)
{
  CHttpHeader header;
  // A line with an empty value or an empty name is refused. A line without a colon counts as a
  // protocol line, and the first such line is kept.
  EXPECT_FALSE(header.ParseLine("X-Test: "));
  EXPECT_FALSE(header.ParseLine(": v"));
  EXPECT_TRUE(header.ParseLine("first protocol line"));
  EXPECT_TRUE(header.ParseLine("second protocol line"));
  EXPECT_TRUE(header.ParseLine("Set-Cookie: a=1"));
  EXPECT_TRUE(header.ParseLine(" \tSet-Cookie \t:\t b=2 "));
  // A blank name or a blank value adds nothing, so the two fields counted below are the two
  // Set-Cookie lines.
  header.AddField("  ", "x");
  header.AddField("Empty", " \t");
  EXPECT_EQ(header.GetProtoLine(), "first protocol line");
  EXPECT_EQ(header.GetFields().size(), 2u);
  // GetValue returns the last of several equal names and ignores case. Names are stored in lower
  // case, and GetValueRaw compares as given, so "Set-Cookie" finds nothing there.
  EXPECT_EQ(header.GetValue("SET-COOKIE"), "b=2");
  EXPECT_EQ(header.GetValueRaw("Set-Cookie"), "");
  EXPECT_EQ(header.GetValue("empty"), "");
}

TEST(HttpHeader, Charset)
{
  // A backslash inside quotes is dropped, a quoted value that is never closed gives no charset, an
  // empty "charset=" is passed over for the next one, and "xcharset" is not taken for "charset".
  const struct
  {
    const char* contentType;
    const char* mimeType;
    const char* charset;
  } cases[] = {
      {"text/plain; format=flowed; charset=\"iso\\-8859-1\"", "text/plain", "ISO-8859-1"},
      {"text/plain; charset=\"iso-8859-1", "text/plain", ""},
      {"text/html \t; charset=; charset=utf-8", "text/html", "UTF-8"},
      {"text/html;charset= koi8-r ;q=1", "text/html", "KOI8-R"},
      {"text/html; xcharset=utf-8", "text/html", ""},
      {"text/html;   ", "text/html", ""},
      {"text/html", "text/html", ""},
  };
  for (const auto& c : cases)
  {
    CHttpHeader header;
    header.AddField("Content-Type", c.contentType);
    EXPECT_EQ(header.GetMimeType(), c.mimeType) << c.contentType;
    EXPECT_EQ(header.GetCharset(), c.charset) << c.contentType;
  }
  EXPECT_EQ(CHttpHeader().GetCharset(), "");
  EXPECT_EQ(CHttpHeader().GetMimeType(), "");
}

} // namespace
