/*
 * Checks that quotes join text into one word and vanish, and that only the blanks passed in split
 * words. A quote left open at the end still yields an empty word.
 */
#include "core/QuotedWords.h"

#include <gtest/gtest.h>

TEST(QuotedWords, QuotesGroupAndVanishAndOnlyTheGivenBlanksSplit)
{
  using V = std::vector<std::string>;
  const struct
  {
    const char* text;
    const char* blanks;
    V words;
  } cases[] = {
      {"", " ", V{}},
      {"  a  b ", " ", V{"a", "b"}},
      {"\"\"", " ", V{""}},
      {"x\"y z\"w \"", " ", V{"xy zw", ""}},
      {"a\tb c", " ", V{"a\tb", "c"}},
      {"a\tb c", " \t", V{"a", "b", "c"}},
      {"\"a\tb\"\tc", " \t", V{"a\tb", "c"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.words, SplitQuotedWords(c.text, c.blanks)) << c.text;
}
