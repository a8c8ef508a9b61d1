#include "core/Util.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(UtilRomanNumerals, ValuesAndMalformedNumerals)
{
  const struct
  {
    const char* text;
    int expected;
  } cases[] = {
      {"XIV", 14},
      {"MCMXCIV", 1994},
      {"iii", 3},
      {"MMXXIV", 2024},
      {"MMMCMXCIX", 3999},
      {"XL", 40},
      {"XC", 90},
      {"CD", 400},
      {"CM", 900},
      {"VI", 6},
      {"XIX", 19},
      {"LXXX", 80},
      {"xxv", 25},
      {"M", 1000},
      // Four equal letters, a rise after a repeat, a five repeated or followed by
      // a larger letter, a rise of more than one power of ten, a foreign letter.
      {"IIII", -1},
      {"VX", -1},
      {"IC", -1},
      {"IIV", -1},
      {"XA", -1},
      {"DD", -1},
      {"LC", -1},
      {"IL", -1},
      {"XM", -1},
      {"X I", -1},
      {"", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUtil::RomanNumeralToInt(c.text), c.expected) << c.text;
  EXPECT_EQ(CUtil::RomanNumeralToInt(nullptr), -1);
}

TEST(UtilRomanNumerals, DigitValues)
{
  const std::string digits = "IiVvXxLlCcDdMm";
  const int values[] = {1, 1, 5, 5, 10, 10, 50, 50, 100, 100, 500, 500, 1000, 1000};
  for (size_t i = 0; i < digits.size(); ++i)
    EXPECT_EQ(CUtil::RomanDigitValue(digits[i]), values[i]) << digits[i];
  for (char other : std::string("AZ0 -\xC3"))
    EXPECT_EQ(CUtil::RomanDigitValue(other), 0) << other;
}

// Groups that each pass the rules add up without end; the value must not overflow.
TEST(UtilRomanNumerals, EndlessNumeralIsRejectedInsteadOfOverflowing)
{
  std::string text = "MMM";
  for (int i = 0; i < 800000; ++i)
    text += "CMMM";
  EXPECT_EQ(CUtil::RomanNumeralToInt(text.c_str()), -1);
}

TEST(UtilAlbumMatchScore, HalfAlbumHalfArtist)
{
  const struct
  {
    const char* albumFound;
    const char* albumWanted;
    const char* artistFound;
    const char* artistWanted;
    double expected;
  } cases[] = {
      {"Abbey Road", "Abbey Road", "The Beatles", "", 0.5},
      {"Abbey Road", "abbey ROAD", "THE BEATLES", "the beatles", 1.0},
      {"Abbey Road", "Abbey Road", "Various", "The Beatles", 0.5 + 0.5 * 2 * 2 / 18.0},
      {"Abbey Road (Remastered)", "Abbey Road", "The Beatles", "The Beatles",
       0.5 * 2 * 10 / 33.0 + 0.5},
      {"Kind of Blue", "Abbey Road", "Miles Davis", "The Beatles", -1},
      {"", "", "", "", 0.5},
      {"Abbey Road", "", "The Beatles", "The Beatles", 0.5},
  };
  for (const auto& c : cases)
  {
    const double score = CUtil::AlbumMatchScore(c.albumFound, c.albumWanted, c.artistFound,
                                                c.artistWanted);
    EXPECT_GE(score, 0.0);
    EXPECT_LE(score, 1.0);
    if (c.expected >= 0)
      EXPECT_NEAR(score, c.expected, 1e-9) << c.albumFound << " / " << c.artistFound;
    else
      EXPECT_LT(score, 0.5) << c.albumFound;
  }
}

} // namespace
