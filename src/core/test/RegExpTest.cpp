/*
 * Exercises compiling, searching, group access, replacement templates and copying of CRegExp
 * against the PCRE library. A search needs a successful RegComp first, and GetMatch,
 * GetGroupStart, GetGroupLength and GetReplacement then answer from the last search, or with an
 * empty string or -1 if it failed. Errors come back as -1 or false with the reason in the log, so
 * several cases hold a CLogCapture while they run.
 */
#include "core/RegExp.h"
#include "testsupport/LogCapture.h"

#include <string>

#include <gtest/gtest.h>

namespace
{

using testsupport::CLogCapture;
using Utf8Mode = CRegExp::Utf8Mode;
using StudyMode = CRegExp::StudyMode;

} // namespace

TEST(RegExp, FailedCompileLeavesTheObjectUncompiled)
{
  CLogCapture log;
  CRegExp re;
  ASSERT_TRUE(re.RegComp("a+"));
  EXPECT_EQ(-1, re.RegFind(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(log.Has("PCRE: Called without a string to match"));
  // The failed compile also drops the "a+" compiled before it, which is why "aaa" finds nothing
  // further down.
  EXPECT_FALSE(re.RegComp("("));
  EXPECT_EQ("", re.GetPattern());
  EXPECT_TRUE(log.Has("Compilation failed at offset 1 in expression '('"));
  EXPECT_EQ(-1, re.RegFind("aaa"));
  EXPECT_TRUE(log.Has("PCRE: Called before compilation"));
  EXPECT_FALSE(re.RegComp(static_cast<const char*>(nullptr)));
}

TEST(RegExp, SearchesFromTheOffsetWithinTheWindow)
{
  struct Case
  {
    bool caseless;
    const char* pattern;
    // This is a std::string rather than a char pointer so that a subject can carry a zero byte;
    // the row that does so passes its length of 3.
    std::string text;
    unsigned offset;
    // A value of -1 sets no limit. With 3, only "aab" of "aabbb" is searched, so b+ yields a
    // single "b".
    int maxChars;
    // Positions count from the start of the text, not from the offset: ^b on "ab" from offset 1
    // reports 1, not 0.
    int position;
    const char* match;
  };
  const Case cases[] = {
      {false, "b+", "aabbb", 1, -1, 2, "bbb"},
      {false, "b+", "aabbb", 0, 3, 2, "b"},
      {false, "b", "aab", 0, 2, -1, ""},
      {false, "b", "aab", 0, 3, 2, "b"},
      {false, "b", "aab", 3, -1, -1, ""},
      {false, "ABC", "xabc", 0, -1, -1, ""},
      {true, "ABC", "xabc", 0, -1, 1, "abc"},
      {false, "^b", "ab", 1, -1, 1, "b"}, // the subject starts at the offset
      {false, "b", std::string("a\0b", 3), 0, -1, 2, "b"},
      {false, "a.b", "a\nb", 0, -1, 0, "a\nb"}, // dot matches newlines
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    CRegExp re(c.caseless);
    ASSERT_TRUE(re.RegComp(c.pattern));
    EXPECT_EQ(c.position, re.RegFind(c.text, c.offset, c.maxChars));
    EXPECT_EQ(c.match, re.GetMatch(0));
    if (c.position >= 0)
    {
      EXPECT_EQ(c.position, re.GetGroupStart(0));
      EXPECT_EQ(static_cast<int>(std::string(c.match).size()), re.GetGroupLength(0));
    }
  }
}

// The search keeps only the span its groups cover: groups that lie before
// the match (\K, look-behind captures) or after it (look-ahead) still read.
TEST(RegExp, GroupsOutsideTheMatchStillRead)
{
  struct
  {
    const char* pattern;
    const char* text;
    unsigned offset;
    const char* match;
    const char* group1;
    const char* group2;
  } const cases[] = {
      {"(ab)\\K(cd)", "xxabcd", 1, "cd", "ab", "cd"},
      {"(?<=(q))(r)", "pqrs", 0, "r", "q", "r"},
      {"(a)(?=(bc))", "zabc", 0, "a", "a", "bc"},
      {"(x)(y)?", "wx", 1, "x", "x", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    CRegExp re;
    ASSERT_TRUE(re.RegComp(c.pattern));
    // In the \K row the whole match starts at 4 while group 1 covers 2 to 4, so the kept text has
    // to begin before the match.
    ASSERT_GE(re.RegFind(c.text, c.offset), 0);
    EXPECT_EQ(c.match, re.GetMatch(0));
    EXPECT_EQ(c.group1, re.GetMatch(1));
    EXPECT_EQ(c.group2, re.GetMatch(2));
    EXPECT_EQ(std::string(c.match) + "|" + c.group1, re.GetReplacement("\\0|\\1"));
  }
}

TEST(RegExp, StartOffsetBeyondTheTextIsAnError)
{
  CLogCapture log;
  CRegExp re;
  ASSERT_TRUE(re.RegComp("b+"));
  // The text has 5 characters. An offset equal to the length is merely a search without a match,
  // as the "aab" row from offset 3 shows; only one past it is logged.
  EXPECT_EQ(-1, re.RegFind("aabbb", 6));
  EXPECT_TRUE(log.Has("CRegExp::PrivateRegFind: startoffset is beyond end of string to match"));
}

TEST(RegExp, ReportsOnlyGroupsOfTheLastSuccessfulSearch)
{
  CRegExp re;
  ASSERT_TRUE(re.RegComp("(a)|(b)"));
  // Only the second alternative matches, so group 1 exists in the pattern but is unset, while
  // groups 3, 21 and -1 don't exist at all. Both kinds read as an empty string, and the start is
  // -1 for the unset group as well as for 21.
  ASSERT_EQ(1, re.RegFind("xb"));
  EXPECT_EQ("", re.GetMatch(1)); // took no part
  EXPECT_EQ(-1, re.GetGroupStart(1));
  EXPECT_EQ(-1, re.GetGroupLength(1));
  EXPECT_EQ("b", re.GetMatch(2));
  EXPECT_EQ(1, re.GetGroupStart(2));
  EXPECT_EQ("", re.GetMatch(3));
  EXPECT_EQ("", re.GetMatch(21));
  EXPECT_EQ("", re.GetMatch(-1));
  EXPECT_EQ(-1, re.GetGroupStart(21));

  // A failed search leaves nothing from the one before.
  EXPECT_EQ(-1, re.RegFind("xyz"));
  EXPECT_EQ("", re.GetMatch(0));
  EXPECT_EQ(-1, re.GetGroupStart(0));
  EXPECT_EQ(-1, re.GetGroupLength(0));
  EXPECT_EQ("", re.GetReplacement("&"));
}

TEST(RegExp, ReplacementTemplates)
{
  CRegExp re;
  ASSERT_TRUE(re.RegComp("(\\w+)-(\\w+)"));
  ASSERT_EQ(1, re.RegFind(" x-y"));
  // An ampersand or \0 inserts the whole match, and a backslash with digits inserts that group,
  // empty if there is none. A backslash before another character leaves just that character, and
  // one at the very end disappears.
  const struct
  {
    const char* replacementTemplate;
    const char* result;
  } cases[] = {
      {"\\2 at \\1 (&) \\\\ \\&", "y at x (x-y) \\ &"},
      {"\\9", ""},
      {"\\n", "n"},
      {"\\0|\\01|\\02", "x-y|x|y"},
      {"\\12", ""}, // group 12, not group 1 and a "2"
      {"\\1\\", "x"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, re.GetReplacement(c.replacementTemplate)) << c.replacementTemplate;
}

// Whether a compile chose UTF-8 mode shows in how a subject that is not
// UTF-8 is treated: only UTF-8 mode refuses it.
TEST(RegExp, AutoModeSwitchesUtf8OnWhenThePatternNeedsIt)
{
  // A non-ASCII byte, \p, \P, \X or a \x{...} value above ff needs UTF-8, so \x{100} switches it
  // on and \x{ff} doesn't. The same letters don't count inside \Q...\E, inside a (?#...) comment
  // or after an escaped backslash. An escaped ] doesn't end a character class, so what follows it
  // is still examined.
  const struct
  {
    const char* pattern;
    bool utf8;
  } cases[] = {
      {"caf\xC3\xA9", true}, {"\\p{L}", true},        {"\\x{263A}", true},
      {"[\\p{L}]", true},    {"[\\]\\x{100}]", true}, {"[[:alpha:]\\P{Lu}]", true},
      {"(?#c)\\X", true},    {"\\x{41}", false},      {"[a-z]", false},
      {"\\Q\\p\\E", false},  {"[[:alpha:]]", false},  {"(?#\\p{L})x", false},
      {"\\\\p", false},      {"[\\Q\\p]\\E]", false}, {"\\x{ff}", false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    CLogCapture log;
    CRegExp re(false, Utf8Mode::Auto);
    ASSERT_TRUE(re.RegComp(c.pattern));
    // The byte FF can't occur in valid UTF-8, so the result of the search doesn't matter here,
    // only whether the subject was refused.
    re.RegFind("\xFF");
    EXPECT_EQ(c.utf8, log.Has("Bad UTF-8 character"));
  }
}

TEST(RegExp, BadUtf8SubjectIsLoggedWithTheTextBeforeIt)
{
  CLogCapture log;
  CRegExp re(false, Utf8Mode::Utf8);
  ASSERT_TRUE(re.RegComp("z"));
  EXPECT_EQ(-1, re.RegFind("ab\xFFz"));
  EXPECT_TRUE(log.Has("position: 2. Text before bad char: \"ab\xFF\""));

  // Far from the start the excerpt begins at the first whole character of the
  // last 80 bytes.
  const std::string longText = std::string(10, 'a') + "\xC3\xA9" + std::string(79, 'b') + "\xFFz";
  // The bad byte is at 10 + 2 + 79 = 91. Going back 80 bytes lands on 11, the second byte of the
  // two-byte character, and the excerpt starts at that character's first byte, 10.
  EXPECT_EQ(-1, re.RegFind(longText));
  EXPECT_TRUE(
      log.Has("position: 91. Text before bad char: \"\xC3\xA9" + std::string(79, 'b') + "\xFF\""));

  // Offset 1 cuts the character in half, so the subject begins with a stray continuation byte. The
  // logged position counts from the offset, hence 0 and not 1.
  EXPECT_EQ(-1, re.RegFind("\xC3\xA9z", 1));
  EXPECT_TRUE(log.Has("position: 0"));
}

TEST(RegExp, MatchLimitIsReported)
{
  CLogCapture log;
  for (StudyMode study : {StudyMode::None, StudyMode::StudyJit})
  {
    CRegExp re;
    // Nested repeats can split the 40 letters in a huge number of ways, and each fails at the c,
    // so the search runs into the limit set in the pattern. The b at the end keeps the subject
    // from being dismissed for lacking a required letter.
    ASSERT_TRUE(re.RegComp("(*LIMIT_MATCH=1000)(a+)+b", study));
    EXPECT_EQ(-1, re.RegFind(std::string(40, 'a') + "cb"));
  }
  EXPECT_TRUE(log.Has("PCRE: Match limit reached"));
}

TEST(RegExp, CopiesSearchOnTheirOwn)
{
  CRegExp original(true);
  ASSERT_TRUE(original.RegComp("(b+)(c)?", StudyMode::StudyJit));
  ASSERT_EQ(2, original.RegFind("aaBBc"));

  CRegExp copy(original);
  EXPECT_EQ("(b+)(c)?", copy.GetPattern());
  EXPECT_EQ("BBc", copy.GetMatch(0)); // the last match comes along

  CRegExp assigned;
  assigned = original;
  // Recompiling the original after both copies were made shows that they don't share its compiled
  // pattern: they go on finding b+ while the original finds x.
  ASSERT_TRUE(original.RegComp("x"));
  for (CRegExp* re : {&copy, &assigned})
  {
    EXPECT_EQ(1, re->RegFind("abbbd"));
    EXPECT_EQ("bbb", re->GetMatch(1));
    EXPECT_EQ(2, re->RegFind("xxb", 1)); // caseless option kept
    EXPECT_EQ(-1, re->RegFind("xxx"));
  }
  EXPECT_EQ(0, original.RegFind("xb"));

  CRegExp uncompiled;
  uncompiled = CRegExp();
  EXPECT_EQ(-1, uncompiled.RegFind("a"));
  const CRegExp& same = assigned;
  assigned = same; // self-assignment keeps the pattern
  EXPECT_EQ(1, assigned.RegFind("ab"));
}

TEST(RegExp, DebianLibraryHasUnicodeSupportAndJit)
{
  CLogCapture log;
  EXPECT_TRUE(CRegExp::CheckPcreUnicodeSupport());
  EXPECT_FALSE(log.Has("PCRE lib"));
  EXPECT_TRUE(CRegExp::HasJit());

  CRegExp re(false, Utf8Mode::Utf8);
  ASSERT_TRUE(re.RegComp("^\\w(.)", StudyMode::StudyJit));
  // Each character takes two bytes. \w accepts the first only with Unicode properties in use, and
  // the dot must take the second whole.
  ASSERT_EQ(0, re.RegFind("\xC3\xA9\xC3\xA8"));
  EXPECT_EQ("\xC3\xA8", re.GetMatch(1));
}
