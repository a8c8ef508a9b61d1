#include "core/StringSimilarity.h"
#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(StringSimilarityTest, RatcliffObershelpRatio)
{
  static const struct
  {
    const char* a;
    const char* b;
    double expected;
  } cases[] = {
      {"", "", 1.0},
      {"abc", "", 0.0},
      {"", "abc", 0.0},
      {"abc", "abc", 1.0},
      {"abcd", "abxd", 0.75}, // "ab" then "d"
      {"ABC", "abc", 0.0}, // case counts
      {"ab", "ba", 0.5},
      {"WIKIMEDIA", "WIKIMANIA", 14.0 / 18.0},
      {"GESTALT PATTERN MATCHING", "GESTALT PRACTICE", 0.6},
      // Equally long runs: the one first in a wins, which decides what is left
      // to match on either side.
      {"abaab", "bab", 0.5},
      {"abbaa", "aaba", 6.0 / 9.0},
      {"baaaaa", "aaba", 0.4},
  };
  for (const auto& c : cases)
  {
    EXPECT_DOUBLE_EQ(c.expected, fstrcmp(c.a, c.b)) << c.a << " / " << c.b;
  }
  EXPECT_DOUBLE_EQ(1.0, fstrcmp(nullptr, ""));
  EXPECT_DOUBLE_EQ(0.0, fstrcmp("abc", nullptr));
}

TEST(StringSimilarityTest, CountHonoursTheGivenLengths)
{
  // Only the first three bytes of each take part.
  EXPECT_EQ(2u, SimilarCharacterCount("abXdef", 3, "abYdef", 3));
  EXPECT_EQ(0u, SimilarCharacterCount("abc", 0, "abc", 3));
}

TEST(StringSimilarityTest, BestMatchIndex)
{
  static const struct
  {
    const char* text;
    std::vector<std::string> candidates;
    int expected;
    double score;
  } cases[] = {
      {"Season 1", {"Season 2", "Season 1", "Specials"}, 1, (16.0 + 0.5) * 0.5 / 8.0},
      {"abc", {"abc", "abc"}, 0, (6.0 + 0.5) * 0.5 / 3.0}, // first of equals
      {"abc", {"xyz"}, 0, 0.5 * 0.5 / 3.0}, // no shared character
      {"abc", {}, -1, 0.0},
      {"", {"", "x"}, 0, 1.0}, // two empty texts
      {"Extras", {"Extra", "Extras Disc"}, 0, (11.0 * 10.0 / 11.0 + 0.5) * 0.5 / 6.0},
  };
  for (const auto& c : cases)
  {
    double score = -1.0;
    EXPECT_EQ(c.expected, TextUtils::BestMatchIndex(c.text, c.candidates, score)) << c.text;
    EXPECT_DOUBLE_EQ(c.score, score) << c.text;
  }
}

} // namespace
