/*
 * Pins down how a Range header is turned into byte spans for content of a known length, and how
 * the answer's texts are built from such spans. Parsed lists are flattened into plain pairs and
 * compared whole, so bounds, order and merging are checked together. Further tests query a list by
 * index and by its outer positions, change single ranges until they turn invalid, and compare the
 * multipart texts character by character. Random boundaries are checked by shape, since their
 * value can't be known beforehand.
 */
#include "paths/HttpRanges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using Spans = std::vector<std::pair<uint64_t, uint64_t>>;

// Keeps the order of the list, so a comparison with the result also fails when the ranges are
// right but unsorted.
Spans ToSpans(const CHttpRanges& ranges)
{
  Spans spans;
  for (const CHttpRange& range : ranges.Get())
    spans.emplace_back(range.GetFirst(), range.GetLast());
  return spans;
}

TEST(HttpRanges, ParseAgainstThousandBytes)
{
  // With 1000 bytes the last position is 999, and ends beyond it are cut back. "-200" means the
  // last 200 bytes, 1000 - 200 = 800 to 999. In "0-10,5-20,21-30,100-200" the first two overlap,
  // 21 directly follows 20, and so they join into 0-30. "0-0,2-2" stays split because byte 1 lies
  // between.
  const struct
  {
    const char* header;
    Spans expected; // empty: the parse fails
  } cases[] = {
      {"bytes=0-499", {{0, 499}}},
      {"bytes=500-", {{500, 999}}},
      {"bytes=-200", {{800, 999}}},
      {"bytes=-5000", {{0, 999}}},
      {"bytes=-1000", {{0, 999}}},
      {"bytes=900-2000", {{900, 999}}},
      {"bytes=999-999", {{999, 999}}},
      {"BYTES=0-1", {{0, 1}}},
      {"bytes= 10 - 20 ", {{10, 20}}},
      {"bytes=010-020", {{10, 20}}},
      {"bytes=0-10,5-20,21-30,100-200", {{0, 30}, {100, 200}}},
      {"bytes=0-100,10-20", {{0, 100}}},
      {"bytes=500-600,0-10", {{0, 10}, {500, 600}}},
      {"bytes=0-0,2-2", {{0, 0}, {2, 2}}},
      {"bytes=0-99999999999999999999999", {{0, 999}}},
      {"bytes=1000-", {}},
      {"bytes=-0", {}},
      {"bytes=5-3", {}},
      {"bytes=-", {}},
      {"bytes=1-2-3", {}},
      {"bytes=abc-5", {}},
      {"bytes=+1-5", {}},
      {"bytes=1-5,", {}},
      {"bytes=0-10,x", {}},
      {"bytes=99999999999999999999999-", {}},
      {"bytes=", {}},
      {"bytes", {}},
      {"items=0-1", {}},
      {"", {}},
  };
  for (const auto& c : cases)
  {
    CHttpRanges ranges;
    const bool parsed = ranges.Parse(c.header, 1000);
    // The empty list doubles as the failure mark, so a case can't ask for a successful parse
    // without ranges.
    EXPECT_EQ(parsed, !c.expected.empty()) << c.header;
    if (parsed)
    {
      EXPECT_EQ(ToSpans(ranges), c.expected) << c.header;
    }
  }
}

TEST(HttpRanges, EmptyContentAndListQueries)
{
  CHttpRanges ranges;
  // Content of length 0 has no valid position, so even a well-formed range fails.
  EXPECT_FALSE(ranges.Parse("bytes=0-1", 0));
  // The 7 is a marker: a query on an empty list must return false and leave the output as it was.
  uint64_t position = 7;
  EXPECT_FALSE(ranges.GetFirstPosition(position));
  EXPECT_FALSE(ranges.GetLastPosition(position));
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(ranges.GetLength(), 0u);

  ASSERT_TRUE(ranges.Parse("bytes=0-0,2-2", 1000));
  EXPECT_EQ(ranges.GetLength(), 2u);
  EXPECT_TRUE(ranges.GetLastPosition(position));
  EXPECT_EQ(position, 2u);
  EXPECT_TRUE(ranges.GetFirstPosition(position));
  EXPECT_EQ(position, 0u);
  CHttpRange second;
  EXPECT_TRUE(ranges.Get(1, second));
  EXPECT_EQ(second.GetFirst(), 2u);
  EXPECT_FALSE(ranges.Get(2, second));

  // A failed parse leaves nothing from an earlier one.
  EXPECT_FALSE(ranges.Parse("bytes=x", 1000));
  EXPECT_TRUE(ranges.IsEmpty());
}

TEST(HttpRanges, RangeValues)
{
  CHttpRange range(10, 19);
  EXPECT_TRUE(range.IsValid());
  EXPECT_EQ(range.GetLength(), 10u);
  // The first position stays and the last one moves: 10 + 1 - 1 = 10. Setting the first to 11 then
  // leaves the last at 10, which makes the range invalid.
  range.SetLength(1);
  EXPECT_EQ(range.GetLast(), 10u);
  range.SetFirst(11);
  EXPECT_FALSE(range.IsValid());
  EXPECT_EQ(range.GetLength(), 0u);

  const char data[] = "0123456789";
  CHttpResponseRange withoutData(0, 9);
  // A response range also needs a data pointer; good positions alone don't make it valid, and its
  // length then counts as 0.
  EXPECT_FALSE(withoutData.IsValid());
  EXPECT_EQ(withoutData.GetLength(), 0u);
  CHttpResponseRange withData(data, 0, 9);
  EXPECT_TRUE(withData.IsValid());
  EXPECT_EQ(withData.GetLength(), 10u);
}

TEST(HttpRanges, ContentRangeAndMultipartTexts)
{
  EXPECT_EQ(HttpRangeText::GenerateContentRangeValue(0, 99, 1000), "bytes 0-99/1000");
  // A total of 0 stands for an unknown length and is written as "*".
  EXPECT_EQ(HttpRangeText::GenerateContentRangeValue(0, 99, 0), "bytes 0-99/*");
  const CHttpRange range(200, 299);
  EXPECT_EQ(HttpRangeText::GenerateContentRangeValue(&range, 1000), "bytes 200-299/1000");
  EXPECT_EQ(HttpRangeText::GenerateContentRangeValue(&range), "bytes 200-299/*");
  EXPECT_EQ(HttpRangeText::GenerateContentRangeValue(nullptr, 1000), "");

  EXPECT_EQ(HttpRangeText::GenerateBoundaryContentType("xyz"),
            "multipart/byteranges; boundary=xyz");
  EXPECT_EQ(HttpRangeText::GenerateBoundaryContentType(""), "");

  // The part header is built in two steps. This first half depends on boundary and type alone, so
  // it can serve several ranges; the second call adds Content-Range and the blank line that ends
  // the header.
  const std::string part = HttpRangeText::GeneratePartHeader("xyz", "text/plain");
  EXPECT_EQ(part, "--xyz\r\nContent-Type: text/plain\r\n");
  EXPECT_EQ(HttpRangeText::GeneratePartHeader("xyz", ""), "--xyz\r\n");
  EXPECT_EQ(HttpRangeText::GeneratePartHeader("", "text/plain"), "");
  EXPECT_EQ(HttpRangeText::GeneratePartHeader(part, &range, 1000),
            "--xyz\r\nContent-Type: text/plain\r\nContent-Range: bytes 200-299/1000\r\n\r\n");
  EXPECT_EQ(HttpRangeText::GeneratePartHeader(part, nullptr, 1000), "");
  EXPECT_EQ(HttpRangeText::GeneratePartHeader("", &range, 1000), "");

  // The leading line break separates the closing boundary from the data of the last part.
  EXPECT_EQ(HttpRangeText::GenerateBoundaryEnd("xyz"), "\r\n--xyz--");
  EXPECT_EQ(HttpRangeText::GenerateBoundaryEnd(""), "");
}

TEST(HttpRanges, BoundaryShape)
{
  const std::string alphabet = "-_1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string previous;
  for (int i = 0; i < 200; ++i)
  {
    const std::string boundary = HttpRangeText::GenerateBoundary();
    EXPECT_GE(boundary.size(), 30u);
    EXPECT_LE(boundary.size(), 40u);
    // The position found equals the number of leading dashes.
    EXPECT_EQ(boundary.find_first_not_of('-') >= 8, true) << boundary;
    EXPECT_EQ(boundary.find_first_not_of(alphabet), std::string::npos) << boundary;
    EXPECT_NE(boundary, previous);
    previous = boundary;
  }
}

} // namespace
