/*
 * Checks how CScraperUrl turns scraper text into entries and how the thumb look-ups choose among
 * them. Text goes in through ParseString or ParseEpisodeGuide; the entries are read back from
 * m_url and their stored text from m_xml. Parsing adds to what an object already holds, so a test
 * that counts entries starts from a new object or allows for the earlier ones.
 */
#include "items/ScraperUrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Entry = CScraperUrl::UrlEntry;
using UrlType = CScraperUrl::UrlEntry::UrlType;

// A failed parse is recorded with its text and the test goes on, so callers check the size of
// m_url before indexing it. ASSERT would not compile here, as it needs a function returning void.
CScraperUrl Parsed(const std::string& text)
{
  CScraperUrl url;
  EXPECT_TRUE(url.ParseString(text)) << text;
  return url;
}

} // namespace

TEST(ScraperUrlTest, ElementsGiveEntriesWithTheirOptions)
{
  struct Case
  {
    const char* xml;
    Entry expected;
  };
  // The rows fill Entry by position, with the spoof ahead of the address. Letter case in the
  // values does not matter: "YES" sets its flag as "yes" does, and "Season" gives a season entry.
  // A season entry without a number keeps -1.
  const Case cases[] = {
      {"<url>http://a/1</url>", {"", "http://a/1", "", "", UrlType::General, false, false, -1}},
      {"<url spoof=\"http://ref/\" post=\"YES\" gzip=\"yes\" cache=\"c.html\">http://a/2</url>",
       {"http://ref/", "http://a/2", "c.html", "", UrlType::General, true, true, -1}},
      {"<thumb aspect=\"poster\" type=\"Season\" season=\"2\">http://a/3</thumb>",
       {"", "http://a/3", "", "poster", UrlType::Season, false, false, 2}},
      {"<thumb type=\"season\">http://a/4</thumb>",
       {"", "http://a/4", "", "", UrlType::Season, false, false, -1}},
      // The season counts only for season entries.
      {"<thumb type=\"other\" season=\"3\" post=\"no\">http://a/5</thumb>",
       {"", "http://a/5", "", "", UrlType::General, false, false, -1}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.xml);
    const CScraperUrl url = Parsed(c.xml);
    ASSERT_EQ(1u, url.m_url.size());
    const Entry& got = url.m_url[0];
    EXPECT_EQ(c.expected.m_url, got.m_url);
    EXPECT_EQ(c.expected.m_spoof, got.m_spoof);
    EXPECT_EQ(c.expected.m_cache, got.m_cache);
    EXPECT_EQ(c.expected.m_aspect, got.m_aspect);
    EXPECT_EQ(c.expected.m_type, got.m_type);
    EXPECT_EQ(c.expected.m_post, got.m_post);
    EXPECT_EQ(c.expected.m_isgz, got.m_isgz);
    EXPECT_EQ(c.expected.m_season, got.m_season);
  }
}

TEST(ScraperUrlTest, TextsAndTheStoredFormParseAgain)
{
  // A bare address is one entry, and becomes the xml text.
  CScraperUrl bare = Parsed("http://example.org/a b.jpg");
  ASSERT_EQ(1u, bare.m_url.size());
  EXPECT_EQ("http://example.org/a b.jpg", bare.m_url[0].m_url);
  EXPECT_EQ(UrlType::General, bare.m_url[0].m_type);
  EXPECT_EQ("http://example.org/a b.jpg", bare.m_xml);

  // Siblings of the first element's name are all taken, others skipped.
  CScraperUrl list = Parsed("<thumb>http://a/1</thumb><thumb aspect=\"fanart\">http://a/2</thumb>"
                            "<url>http://a/3</url><thumb>http://a/4</thumb>");
  // The url element between the thumbs adds nothing, and the thumb behind it is still found: 2 + 1
  // entries.
  ASSERT_EQ(3u, list.m_url.size());
  EXPECT_EQ("http://a/4", list.m_url[2].m_url);

  // The stored text reproduces the entries, after those already present,
  // and is itself rebuilt the same.
  const std::string stored = list.m_xml;
  // Parse reads m_xml and appends, so 3 entries become 6, and index 4 is the second of the new
  // batch (3 + 1), the fanart one.
  list.Parse();
  ASSERT_EQ(6u, list.m_url.size());
  EXPECT_EQ("fanart", list.m_url[4].m_aspect);
  EXPECT_EQ(stored, list.m_xml);
  CScraperUrl again = Parsed(stored);
  ASSERT_EQ(3u, again.m_url.size());
  EXPECT_EQ("http://a/2", again.m_url[1].m_url);

  CScraperUrl empty;
  EXPECT_FALSE(empty.ParseString(""));
  EXPECT_FALSE(empty.ParseElement(nullptr));
  EXPECT_TRUE(empty.m_url.empty());

  // Clear drops the entries and their text and resets the relevance, but the title survives it.
  list.m_title = "kept";
  list.m_relevance = 0.5;
  list.Clear();
  EXPECT_TRUE(list.m_url.empty());
  EXPECT_TRUE(list.m_xml.empty());
  EXPECT_EQ(0.0, list.m_relevance);
  EXPECT_EQ("kept", list.m_title);
}

TEST(ScraperUrlTest, EpisodeGuides)
{
  CScraperUrl urls;
  ASSERT_TRUE(urls.ParseEpisodeGuide(
      "<episodeguide><url cache=\"s.xml\">http://g/1</url><url post=\"yes\">http://g/2</url>"
      "</episodeguide>"));
  ASSERT_EQ(2u, urls.m_url.size());
  EXPECT_EQ("s.xml", urls.m_url[0].m_cache);
  EXPECT_TRUE(urls.m_url[1].m_post);

  CScraperUrl plain;
  // Without url children the guide element itself is the entry: its text is the address and its
  // own attributes are the options.
  ASSERT_TRUE(plain.ParseEpisodeGuide("<episodeguide gzip=\"yes\">http://g/3</episodeguide>"));
  ASSERT_EQ(1u, plain.m_url.size());
  EXPECT_EQ("http://g/3", plain.m_url[0].m_url);
  EXPECT_TRUE(plain.m_url[0].m_isgz);

  CScraperUrl none;
  EXPECT_FALSE(none.ParseEpisodeGuide(""));
  // A bare address is refused here, though ParseString takes one, and so is a root of another
  // name.
  EXPECT_FALSE(none.ParseEpisodeGuide("http://not/xml"));
  EXPECT_FALSE(none.ParseEpisodeGuide("<other>http://g/4</other>"));
  EXPECT_TRUE(none.m_url.empty());
}

TEST(ScraperUrlTest, ThumbsByTypeAndSeason)
{
  const CScraperUrl url = Parsed(
      "<thumb>http://t/plain</thumb>"
      "<thumb aspect=\"poster\">http://t/poster</thumb>"
      "<thumb aspect=\"poster\" type=\"season\" season=\"2\">http://t/s2</thumb>"
      "<thumb type=\"season\" season=\"2\" spoof=\"http://ref/a b\">http://t/s2any</thumb>"
      "<thumb type=\"season\">http://t/noseason</thumb>");

  EXPECT_EQ("http://t/plain", url.GetFirstThumb().m_url);
  // The name "thumb" yields the first entry although that entry has no aspect.
  EXPECT_EQ("http://t/plain", url.GetFirstThumb("thumb").m_url);
  // An entry without an aspect is no match for a named type here.
  EXPECT_EQ("http://t/poster", url.GetFirstThumb("poster").m_url);
  // A miss gives an entry with an empty address and season -1.
  EXPECT_EQ("", url.GetFirstThumb("banner").m_url);
  EXPECT_EQ(-1, url.GetFirstThumb("banner").m_season);

  EXPECT_EQ("http://t/s2", url.GetSeasonThumb(2, "poster").m_url);
  EXPECT_EQ("http://t/s2", url.GetSeasonThumb(2).m_url);
  EXPECT_EQ("", url.GetSeasonThumb(3).m_url);
  // The plain thumb also holds -1 and comes first, yet it is passed over because its type is
  // General.
  EXPECT_EQ("http://t/noseason", url.GetSeasonThumb(-1).m_url);

  struct Case
  {
    const char* type;
    int season;
    std::vector<std::string> expected;
  };
  // GetThumbURLs gives all matches in input order, and an entry without an aspect passes for a
  // named type. A spoof is appended as a percent-encoded Referer, its colon as %3a, a slash as %2f
  // and the blank as %20.
  const Case cases[] = {
      // A season entry without its season counts as season -1.
      {"", -1, {"http://t/plain", "http://t/poster", "http://t/noseason"}},
      {"banner", -1, {"http://t/plain", "http://t/noseason"}},
      {"poster", 2, {"http://t/s2", "http://t/s2any|Referer=http%3a%2f%2fref%2fa%20b"}},
      {"banner", 2, {"http://t/s2any|Referer=http%3a%2f%2fref%2fa%20b"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.season));
    std::vector<std::string> thumbs;
    url.GetThumbURLs(thumbs, c.type, c.season);
    EXPECT_EQ(c.expected, thumbs);
  }
}
