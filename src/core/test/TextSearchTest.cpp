/*
 * Builds a CTextSearch from each row's expression and checks whether Search accepts the row's
 * text, then asks HasTerms which expressions leave something to look for. The rows fix the query
 * language: words parted by blanks are alternatives, quotes hold a phrase together, and operator
 * words join or exclude terms.
 */
#include "core/TextSearch.h"

#include <gtest/gtest.h>

TEST(TextSearch, MatchesTextsAsTheExpressionSays)
{
  // "rain forest" accepts "Forest life" because one of the two words is enough; "rain and forest"
  // refuses it because "rain" is missing. An expression without terms, such as "and or", matches
  // nothing, not even its own text.
  const struct
  {
    const char* expression;
    bool caseSensitive;
    const char* text;
    bool match;
  } cases[] = {
      {"ocean", false, "Blue Ocean Planet", true},
      {"ocean", true, "Blue Ocean Planet", false},
      {"Ocean", true, "Blue Ocean Planet", true},
      {"Ocean", false, "Blue Ocean Planet", true},
      {"rain forest", false, "Forest life", true},
      {"rain forest", false, "Rain", true},
      {"rain forest", false, "Desert", false},
      {"rain and forest", false, "Forest life", false},
      {"rain and forest", false, "Rain in the forest", true},
      {"rain + forest", false, "Rain in the forest", true},
      {"news not sport", false, "Evening news", true},
      {"news not sport", false, "News and sport", false},
      {"news ! sport", false, "News and sport", false},
      {"news NOT sport", true, "news and sport", false},
      {"!sport news", false, "Sport", true}, // "!sport" is the operator word
      {"!sport news", false, "Evening news", false},
      {"\"late show\" music", false, "The late show", true},
      {"\"late show\" music", false, "Late night music", true},
      {"\"late show\" music", false, "Show me late", false},
      {"orange juice", false, "Juice bar", true},
      {"orange juice", false, "Orange", false},
      {"and or", false, "and or", false},
      {"news", false, "", false},
      {"", false, "anything", false},
      {"a|b", false, "b", false}, // no blank: one word
      {"  \"unclosed phrase  ", false, "an unclosed phrase", true},
  };
  for (const auto& c : cases)
  {
    const CTextSearch search(c.expression, c.caseSensitive);
    EXPECT_EQ(c.match, search.Search(c.text))
        << "'" << c.expression << "' on '" << c.text << "'" << (c.caseSensitive ? " (case)" : "");
  }
}

// Operators alone, blanks alone and an empty phrase leave no term. "not x" counts as having one,
// though its single term excludes.
TEST(TextSearch, HasTermsOnlyWhenAWordSurvivesTheOperators)
{
  EXPECT_FALSE(CTextSearch("and or", false).HasTerms());
  EXPECT_FALSE(CTextSearch("   ", false).HasTerms());
  EXPECT_FALSE(CTextSearch("\"\" word", false).HasTerms()); // an empty phrase ends the parse
  EXPECT_TRUE(CTextSearch("not x", false).HasTerms());
  EXPECT_TRUE(CTextSearch("and x", false).HasTerms());
}
