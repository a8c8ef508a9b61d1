/*
 * Checks how a locale name is split into language, territory, codeset and modifier, and how names
 * are then compared, matched and ranked. Splitting normalises the case of language and territory,
 * equality ignores the case of the codeset too, and matching lets some parts be absent on one
 * side. Picking a best match builds on the ranks.
 */
#include "core/LocaleName.h"

#include <string>

#include <gtest/gtest.h>

TEST(LocaleName, ParsesItsFourParts)
{
  struct Case
  {
    const char* text;
    bool valid;
    const char* language;
    const char* territory;
    const char* codeset;
    const char* modifier;
    const char* shortName;
  };
  const Case cases[] = {
      {"de_de.utf-8@euro", true, "de", "DE", "utf-8", "euro", "de_DE"},
      {"pt_BR.UTF-8", true, "pt", "BR", "UTF-8", "", "pt_BR"},
      {"sr_RS@latin", true, "sr", "RS", "", "latin", "sr_RS"},
      {"fr", true, "fr", "", "", "", "fr"},
      {"EN_us", true, "en", "US", "", "", "en_US"},
      // only the first separator of each kind splits, "@" before "."
      {"a_b_c.d.e@f@g", true, "a", "B_C", "d.e", "f@g", "a_B_C"},
      {"en@x.y", true, "en", "", "", "x.y", "en"},
      {"_DE", false, "", "DE", "", "", ""},
      {"", false, "", "", "", "", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const CLocaleName name = CLocaleName::FromText(c.text);
    EXPECT_EQ(c.valid, name.IsValid());
    EXPECT_EQ(c.language, name.GetLanguage());
    EXPECT_EQ(c.territory, name.GetTerritory());
    EXPECT_EQ(c.codeset, name.GetCodeset());
    EXPECT_EQ(c.modifier, name.GetModifier());
    EXPECT_EQ(c.shortName, name.ToShortName());
  }
  EXPECT_FALSE(CLocaleName().IsValid());
}

TEST(LocaleName, EqualityAndMatching)
{
  struct Case
  {
    const char* a;
    const char* b;
    bool equal;
    bool matches; // both ways
  };
  // An absent territory or codeset fits whatever the other side has, so "en" matches "en_US"
  // without being equal to it; parts given on both sides must agree, as latin and cyrillic do not.
  const Case cases[] = {
      {"en_US", "EN_us", true, true},
      {"en", "en_US", false, true},
      {"en_US.UTF-8", "en_us.utf-8", true, true},
      {"en_US.UTF-8", "en_US", false, true},
      {"en_US", "en_GB", false, false},
      {"sr_RS@latin", "sr_RS@cyrillic", false, false},
      {"en", "fr", false, false},
      {"", "_DE", true, true}, // both invalid
      {"", "en", false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const CLocaleName a(c.a);
    const CLocaleName b(c.b);
    EXPECT_EQ(c.equal, a == b);
    EXPECT_EQ(c.equal, b == a);
    EXPECT_EQ(c.equal, a.EqualsText(c.b));
    EXPECT_EQ(c.matches, a.IsMatchFor(c.b));
    EXPECT_EQ(c.matches, b.IsMatchFor(c.a));
  }
}

TEST(LocaleName, RanksAndPicksTheBestMatch)
{
  const CLocaleName serbian("sr_RS@latin");
  // The rows fit a sum: an equal territory gives 3, an equal modifier 1 and an equal codeset 1, so
  // "sr_RS@latin" ranks 3 + 1 = 4 and the full name below 5. A different language gives -1,
  // meaning no match, while 0 is a match on language alone.
  const std::pair<const char*, int> ranks[] = {
      {"sr_RS@latin", 4},       {"sr_RS", 3},  {"sr", 0}, {"sr_ME@latin", 1},
      {"SR_rs.utf-8@LATIN", 4}, {"hr_HR", -1}, {"", -1},
  };
  for (const auto& [text, rank] : ranks)
    EXPECT_EQ(rank, serbian.MatchRank(text)) << text;
  EXPECT_EQ(5, CLocaleName("de_DE.UTF-8@euro").MatchRank("de_DE.utf-8@EURO"));
  EXPECT_EQ(-1, CLocaleName().MatchRank("en"));

  const CLocaleName british("en_GB");
  struct Case
  {
    std::set<std::string> texts;
    const char* best;
  };
  // std::set yields its texts in sorted order, so the first of equal ranks is the lesser string:
  // "en" stands before "en_AU".
  const Case cases[] = {
      {{"en_AU", "en_GB", "fr_FR"}, "en_GB"},
      {{"en", "en_AU", "fr_FR"}, "en"}, // rank 0 against 0: the first wins
      {{"en_AU", "en_GB.UTF-8", "fr_FR"}, "en_GB.UTF-8"},
      {{"fr_FR"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.best, british.PickBestMatch(c.texts));
  // An equal name beats a higher rank.
  EXPECT_EQ("de_DE", CLocaleName("de_DE").PickBestMatch({"de_DE", "de_DE.UTF-8"}));
}
