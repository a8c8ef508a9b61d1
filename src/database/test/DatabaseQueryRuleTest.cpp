// Query rules and their combinations: reading and writing both forms, the
// SQL they build, and the rows that SQL selects on SQLite and MariaDB next
// to the same condition typed into each engine's client.

#include "database/DatabaseQueryRule.h"
#include "DatabaseTestSupport.h"
#include "MysqlFixture.h"
#include "SqliteTool.h"
#include "core/DateTime.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/DatabaseQueryRuleCombination.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

namespace
{

enum Field
{
  // Starts at 1 because 0 is what FieldId returns for an unknown name. The order must match the
  // name table in FieldName, which is indexed by these values.
  FieldTitle = 1,
  FieldRating,
  FieldRuntime,
  FieldAdded,
  FieldGenre,
  FieldPlaylist,
};

// The vocabulary of a small film table.
class CFilmRule : public CDatabaseQueryRule
{
public:
  // The column is simply the field's name, so the expected SQL below reads "title LIKE ..." and
  // the like. The unknown field 0 has an empty column, for which the base class is expected to
  // build "(1)".
  std::string ColumnFor(int field, const std::string&) const override { return FieldName(field); }
  // The kind decides the SQL the base class writes: numbers are cast to DECIMAL(5,1), durations to
  // INTEGER, dates are compared as quoted text, and a text list uses IN for "is" and "isnot". Text
  // and playlist fields are matched with LIKE.
  int KindOfField(int field) const override
  {
    switch (field)
    {
      case FieldRating:
        return FIELD_KIND_NUMBER;
      case FieldRuntime:
        return FIELD_KIND_DURATION;
      case FieldAdded:
        return FIELD_KIND_DATE;
      case FieldGenre:
        return FIELD_KIND_TEXT_LIST;
      case FieldPlaylist:
        return FIELD_KIND_PLAYLIST;
      default:
        return FIELD_KIND_TEXT;
    }
  }
  std::string FieldName(int field) const override
  {
    static const char* names[] = {"", "title", "rating", "runtime", "added", "genre", "playlist"};
    // Both ends are checked, since tests also use field 0 and an index outside the table would
    // read past it. A new field needs an entry in the table and, if it comes last, a new upper
    // bound here and in FieldId.
    return field >= 0 && field <= FieldPlaylist ? names[field] : "";
  }
  int FieldId(const std::string& name) const override
  {
    // Compares exactly, case included, and begins at FieldTitle, so an empty name is not matched
    // with the empty entry at 0 but falls through to the same result, 0.
    for (int field = FieldTitle; field <= FieldPlaylist; ++field)
    {
      if (FieldName(field) == name)
        return field;
    }
    return 0;
  }
};

// A combination's Load is handed this factory to make the rules and nested combinations it meets,
// which is how the film vocabulary gets into a tree whose own class knows no fields.
class CFilmFactory : public IDatabaseQueryRuleFactory
{
public:
  std::unique_ptr<CDatabaseQueryRule> CreateRule() const override
  {
    return std::make_unique<CFilmRule>();
  }
  std::unique_ptr<CDatabaseQueryRuleCombination> CreateCombination() const override
  {
    return std::make_unique<CDatabaseQueryRuleCombination>();
  }
};

CVariant Json(const std::string& text)
{
  return CJsonParser::Parse(text.data(), text.size());
}

// The expected texts hold no white space, so the compact form is asked for.
std::string Compact(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// Saves the rule under a throwaway parent and prints the child that was added. A refused save
// gives a marker text, so a table of cases can expect a refusal in the same column as the XML.
std::string Saved(const CDatabaseQueryRule& rule)
{
  TiXmlElement parent("rules");
  // Leaving here also matters for FirstChild below, which is null when nothing was added.
  if (!rule.Save(&parent))
    return "<not saved>";
  TiXmlPrinter printer;
  // Stream printing leaves out line breaks and indentation, which makes the result one line to
  // compare.
  printer.SetStreamPrinting();
  parent.FirstChild()->Accept(&printer);
  return printer.CStr();
}

// Gives the date that many days before today in database form. Expected SQL can't hold a fixed
// date, because the rules count back from the current day.
std::string DaysAgo(int days)
{
  CDateTimeSpan span;
  span.SetDateTimeSpan(days, 0, 0, 0);
  return (CDateTime::GetCurrentDateTime() - span).GetAsDBDate();
}

TEST(QueryRule, OperatorsByNameAndLabel)
{
  struct Case
  {
    const char* name;
    int code;
  };
  // Upper and lower case don't matter, as "StartsWith" and "False" show. An unknown or empty name
  // is not an error but becomes 1, "contains".
  const Case cases[] = {
      {"contains", 1},   {"doesnotcontain", 2}, {"is", 3},          {"isnot", 4},
      {"StartsWith", 5}, {"ENDSWITH", 6},       {"greaterthan", 7}, {"lessthan", 8},
      {"after", 9},      {"before", 10},        {"inthelast", 11},  {"notinthelast", 12},
      {"true", 13},      {"False", 14},         {"between", 15},    {"nothing", 1},
      {"", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDatabaseQueryRule::OperatorFromName(c.name), c.code) << c.name;
  const std::vector<std::string> names = CDatabaseQueryRule::OperatorNames();
  ASSERT_EQ(names.size(), 15u);
  // A name's code is its place in the list plus one, so "between" at index 14 must give 15.
  // Reordering the list would change the codes.
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(CDatabaseQueryRule::OperatorFromName(names[i]), static_cast<int>(i) + 1);
  EXPECT_EQ(CDatabaseQueryRule::OperatorName(15), "between");
  // Codes just outside 1 to 15 fall back to the first name, at both ends.
  EXPECT_EQ(CDatabaseQueryRule::OperatorName(0), "contains");
  EXPECT_EQ(CDatabaseQueryRule::OperatorName(16), "contains");

  // Has to run before the strings are put in place below; until then a label is empty.
  EXPECT_EQ(CDatabaseQueryRule::OperatorLabel(5), "") << "no language files yet";
  // These strings answer with "#" and the number asked for, so the expectations below check which
  // message a label uses, not its wording. They stay in place to the end of the test.
  const testsupport::CScopedServices<LocalizedStringServices> strings(
      testsupport::NumberedStrings("#"));
  EXPECT_EQ(CDatabaseQueryRule::OperatorLabel(5), "#21404");
  EXPECT_EQ(CDatabaseQueryRule::OperatorLabel(13), "#20122");
  EXPECT_EQ(CDatabaseQueryRule::OperatorLabel(15), "#21456");
  // An unknown code still gets a label, where an empty text might be expected.
  EXPECT_EQ(CDatabaseQueryRule::OperatorLabel(99), "#16018");
}

TEST(QueryRule, ValuesAsOneLine)
{
  CFilmRule rule;
  // The separator is a slash with a space on both sides. "Brazil/Cube" therefore stays one value,
  // and the separator at the end leaves an empty third value, which is needed to get the same line
  // back.
  rule.SetValuesText("Alien / Brazil/Cube / ");
  EXPECT_EQ(rule.m_values, (std::vector<std::string>{"Alien", "Brazil/Cube", ""}));
  EXPECT_EQ(rule.ValuesText(), "Alien / Brazil/Cube / ");
  // An empty line means no values at all, not one empty value.
  rule.SetValuesText("");
  EXPECT_TRUE(rule.m_values.empty());

  // A number goes into the SQL without quotes, where an empty text would leave a hole in the
  // statement, so it becomes 0. A title is quoted and may stay empty.
  rule.m_field = FieldRating;
  EXPECT_EQ(rule.ValueForSql(""), "0");
  rule.m_field = FieldTitle;
  EXPECT_EQ(rule.ValueForSql(""), "");
}

TEST(QueryRule, ReadsAndWritesXml)
{
  struct Case
  {
    const char* xml;
    bool loads;
    int field;
    int op;
    std::vector<std::string> values;
    const char* saved;
  };
  // Values come from the element's own text or from its value children; empty ones and other
  // elements are skipped, so the second case keeps 5 and 7.5. The element's name doesn't matter on
  // reading, but "rule" is written. A missing attribute, or no content for "is", refuses the load,
  // whereas "true" needs no content. An empty value child lets "is" load with no values, and such
  // a rule is then not saved.
  const Case cases[] = {
      {"<rule field=\"title\" operator=\"contains\">Alien</rule>",
       true,
       FieldTitle,
       1,
       {"Alien"},
       "<rule field=\"title\" operator=\"contains\"><value>Alien</value></rule>"},
      {"<rule field=\"rating\" operator=\"Between\"><value>5</value><value/><other>x</other>"
       "<value>7.5</value></rule>",
       true,
       FieldRating,
       15,
       {"5", "7.5"},
       "<rule field=\"rating\" operator=\"between\"><value>5</value><value>7.5</value></rule>"},
      {"<anything field=\"genre\" operator=\"is\"><value>Drama</value></anything>",
       true,
       FieldGenre,
       3,
       {"Drama"},
       "<rule field=\"genre\" operator=\"is\"><value>Drama</value></rule>"},
      {"<rule field=\"added\" operator=\"true\"/>",
       true,
       FieldAdded,
       13,
       {},
       "<rule field=\"added\" operator=\"true\" />"},
      {"<rule field=\"unknown\" operator=\"nothing\">x</rule>",
       true,
       0,
       1,
       {"x"},
       "<rule field=\"\" operator=\"contains\"><value>x</value></rule>"},
      {"<rule field=\"title\" operator=\"is\"><value/></rule>",
       true,
       FieldTitle,
       3,
       {},
       "<not saved>"},
      {"<rule field=\"title\" operator=\"is\"/>", false, 0, 0, {}, nullptr},
      {"<rule field=\"title\" operator=\"is\"><!-- x -->Alien</rule>", false, 0, 0, {}, nullptr},
      {"<rule operator=\"is\">Alien</rule>", false, 0, 0, {}, nullptr},
      {"<rule field=\"title\">Alien</rule>", false, 0, 0, {}, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.xml);
    TiXmlDocument document;
    document.Parse(c.xml);
    ASSERT_FALSE(document.Error());
    CFilmRule rule;
    // The outcome is asserted first; the zeros and null texts in the refused cases are fillers
    // that are not compared.
    ASSERT_EQ(rule.Load(document.RootElement()), c.loads);
    if (!c.loads)
      continue;
    EXPECT_EQ(rule.m_field, c.field);
    EXPECT_EQ(rule.m_operator, c.op);
    EXPECT_EQ(rule.m_values, c.values);
    EXPECT_EQ(Saved(rule), c.saved);
  }

  CFilmRule rule;
  // Load also takes variants, so the cast picks the XML form. A null node has to be refused, not
  // followed.
  EXPECT_FALSE(rule.Load(static_cast<const TiXmlNode*>(nullptr)));
  const TiXmlText text("Alien");
  EXPECT_FALSE(rule.Load(&text)) << "not an element";
  EXPECT_FALSE(rule.Save(static_cast<TiXmlNode*>(nullptr)));

  // Texts are converted from the document's encoding.
  TiXmlDocument latin;
  // Byte E9 is the accented e in ISO-8859-1 and becomes C3 A9 in UTF-8. The legacy setting makes
  // TinyXML take the bytes as they are, since E9 followed by "l" is not valid UTF-8.
  latin.Parse("<rule field=\"title\" operator=\"is\">Am\xe9lie</rule>", nullptr,
              TIXML_ENCODING_LEGACY);
  ASSERT_TRUE(rule.Load(latin.RootElement(), "ISO-8859-1"));
  EXPECT_EQ(rule.m_values, std::vector<std::string>{"Am\xc3\xa9lie"});
}

TEST(QueryRule, ReadsAndWritesVariants)
{
  struct Case
  {
    const char* json;
    bool loads;
    std::vector<std::string> values;
    const char* saved;
  };
  // A single text is taken even when empty. In an array, empty texts and entries that aren't texts
  // are dropped, so ["a",1,"",null,"b"] gives a and b; if nothing is left, one empty value is
  // kept, as for ["",""]. A bare number is refused, and a missing value is accepted for "false"
  // but not for "is". Whatever form was read, an array is written.
  const Case cases[] = {
      {R"({"field":"title","operator":"is","value":"Alien"})",
       true,
       {"Alien"},
       R"({"field":"title","operator":"is","value":["Alien"]})"},
      {R"({"field":"title","operator":"is","value":""})",
       true,
       {""},
       R"({"field":"title","operator":"is","value":[""]})"},
      {R"({"field":"title","operator":"contains","value":["a",1,"",null,"b"]})",
       true,
       {"a", "b"},
       R"({"field":"title","operator":"contains","value":["a","b"]})"},
      {R"({"field":"title","operator":"is","value":["",""]})",
       true,
       {""},
       R"({"field":"title","operator":"is","value":[""]})"},
      {R"({"field":"rating","operator":"false"})",
       true,
       {},
       R"({"field":"rating","operator":"false","value":[]})"},
      {R"({"field":"title","operator":"is","value":5})", false, {}, nullptr},
      {R"({"field":"title","operator":"is"})", false, {}, nullptr},
      {R"({"field":1,"operator":"is","value":"a"})", false, {}, nullptr},
      {R"({"operator":"is","value":"a"})", false, {}, nullptr},
      {R"(["title","is","a"])", false, {}, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.json);
    CFilmRule rule;
    ASSERT_EQ(rule.Load(Json(c.json)), c.loads);
    if (!c.loads)
      continue;
    EXPECT_EQ(rule.m_values, c.values);
    // The target must already be an object; the null variant further down is refused.
    CVariant saved(CVariant::VariantTypeObject);
    ASSERT_TRUE(rule.Save(saved));
    EXPECT_EQ(Compact(saved), c.saved);
  }

  CFilmRule empty;
  empty.m_operator = CDatabaseQueryRule::OPERATOR_EQUALS;
  CVariant target(CVariant::VariantTypeObject);
  EXPECT_FALSE(empty.Save(target)) << "\"is\" without a value";
  // With a value the rule itself can be saved, so the refusal that follows is due to the target
  // alone.
  empty.m_values = {"x"};
  CVariant null;
  EXPECT_FALSE(empty.Save(null)) << "a null variant takes nothing";
}

TEST(QueryRuleCombination, ReadsAndWritesVariants)
{
  const CFilmFactory factory;
  CDatabaseQueryRuleCombination tree;
  // A bad child doesn't fail the whole load. Of the five here, the "startswith" rule, the "and"
  // pair and the empty "or" are kept; the rule with the number 5 and the "and" without an array
  // are not.
  ASSERT_TRUE(tree.Load(Json(R"({"or":[
      {"field":"title","operator":"startswith","value":"A"},
      {"and":[{"field":"rating","operator":"greaterthan","value":"7"},
              {"field":"genre","operator":"is","value":"Drama"}]},
      {"field":"title","operator":"is","value":5},
      {"and":"not an array"},
      {"or":[]}]})"),
                        &factory));
  EXPECT_EQ(tree.TypeName(), "or");
  ASSERT_EQ(tree.m_rules.size(), 1u) << "the rule that does not load is dropped";
  ASSERT_EQ(tree.m_combinations.size(), 2u) << "and the combination that does not";
  EXPECT_EQ(tree.m_combinations[0]->m_rules.size(), 2u);
  EXPECT_TRUE(tree.m_combinations[1]->m_rules.empty());

  CVariant saved(CVariant::VariantTypeObject);
  ASSERT_TRUE(tree.Save(saved));
  // Nested combinations are written before the rules, whatever order they were read in, so the
  // "and" now comes first. The empty "or" was loaded but is left out.
  EXPECT_EQ(Compact(saved), R"({"or":[{"and":[)"
                            R"({"field":"rating","operator":"greaterthan","value":["7"]},)"
                            R"({"field":"genre","operator":"is","value":["Drama"]}]},)"
                            R"({"field":"title","operator":"startswith","value":["A"]}]})");

  // A bare array keeps the type; an empty combination saves nothing.
  CDatabaseQueryRuleCombination bare;
  // Set before loading because a bare array names no type; the result shows that Load leaves it
  // alone.
  bare.m_type = CDatabaseQueryRuleCombination::COMBINE_OR;
  ASSERT_TRUE(bare.Load(Json(R"([{"field":"title","operator":"is","value":"a"}])"), &factory));
  EXPECT_EQ(bare.TypeName(), "or");
  EXPECT_EQ(bare.m_rules.size(), 1u);
  CDatabaseQueryRuleCombination empty;
  ASSERT_TRUE(empty.Load(Json(R"({"or":[]})"), &factory));
  CVariant nothing(CVariant::VariantTypeObject);
  EXPECT_FALSE(empty.Save(nothing));
  CVariant notAnObject(CVariant::VariantTypeArray);
  // The tree could be saved into an object above, so it is the array target that is refused here.
  EXPECT_FALSE(tree.Save(notAnObject));

  // Refused at the top level are a plain text or number, an object without a known type, and a
  // known type whose content is an object instead of an array.
  for (const char* refused : {R"("and")", R"({"not":[]})", R"({"and":{}})", "5"})
  {
    CDatabaseQueryRuleCombination combination;
    EXPECT_FALSE(combination.Load(Json(refused), &factory)) << refused;
  }

  // Nesting beyond the bound is dropped where it goes too deep.
  std::string deep = R"({"field":"title","operator":"is","value":"x"})";
  // Wraps the one rule from the inside out, giving 100 "and" levels with the rule at the bottom.
  for (int level = 0; level < 100; ++level)
    deep = R"({"and":[)" + deep + "]}";
  CDatabaseQueryRuleCombination nested;
  ASSERT_TRUE(nested.Load(Json(deep), &factory));
  int depth = 0;
  // Follows the first child down from the root and counts the steps. The root itself is not
  // counted, so the bound allows MaxDepth levels below it. The load as a whole succeeds although
  // the deeper part is lost.
  for (const CDatabaseQueryRuleCombination* at = &nested; !at->m_combinations.empty();
       at = at->m_combinations[0].get())
    ++depth;
  EXPECT_EQ(depth, CDatabaseQueryRuleCombination::MaxDepth);

  // XML: only the rules are written, and the base reads none.
  TiXmlElement parent("smartplaylist");
  EXPECT_TRUE(tree.Save(&parent));
  int written = 0;
  for (const TiXmlElement* rule = parent.FirstChildElement("rule"); rule != nullptr;
       rule = rule->NextSiblingElement("rule"))
    ++written;
  // The tree holds one rule of its own and two inside the "and"; a count of 1 shows that nested
  // rules don't reach the XML.
  EXPECT_EQ(written, 1);
  EXPECT_FALSE(nested.Load(parent.FirstChild(), "UTF-8"));
}

// BuildWhere takes a database, so the fixture brings up a real SQLite one, even though these tests
// compare only the SQL text and run none of it.
class QueryRuleSql : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_db.Update(dbtest::SqliteIn(m_folder))); }

  // Goes the whole way from JSON through Load to the SQL. A failed load gives a marker, because an
  // empty text is a valid result for a combination without conditions.
  std::string Where(const std::string& json)
  {
    const CFilmFactory factory;
    CDatabaseQueryRuleCombination combination;
    if (!combination.Load(Json(json), &factory))
      return "<not loaded>";
    return combination.BuildWhere(m_db, "movies");
  }

  // Sets the members directly, past the loaders, so a test can use what those would refuse or
  // drop, such as "is" without values.
  std::string RuleWhere(int field, const char* op, std::vector<std::string> values)
  {
    CFilmRule rule;
    rule.m_field = field;
    rule.m_operator = CDatabaseQueryRule::OperatorFromName(op);
    rule.m_values = std::move(values);
    return rule.BuildWhere(m_db, "movies");
  }

  // Declared before the database whose file it holds, so the database is destroyed while the
  // folder is still there.
  testsupport::CTempFolder m_folder{"pemtar-rules"};
  dbtest::CMovieDatabase m_db{"Rules", 1};
};

// A rule with several values builds one bracketed condition per value. They are joined with OR,
// but with AND when negated, since "doesnotcontain" a and b must reject both. Negated text
// conditions add IS NULL, because NOT LIKE is never true for a NULL column; "isnot" on a number
// doesn't add it.
TEST_F(QueryRuleSql, WorkedExamplesGiveTheirSql)
{
  struct Case
  {
    int field;
    const char* op;
    std::vector<std::string> values;
    std::string where;
  };
  // LIKE patterns use "!" as escape, so "100%_!" becomes "100!%!_!!" between the wildcards. An
  // empty value also matches NULL. A genre text is split at commas and trimmed, so "Drama, Comedy
  // ,It's" gives three entries. Time spans become a date: "2 weeks" is 14 days back, "1 month" 31,
  // and a bare "3" three days. "between" needs two values and yields nothing with one.
  const Case cases[] = {
      {FieldTitle,
       "contains",
       {"a", "b"},
       "(title LIKE '%a%' ESCAPE '!') OR (title LIKE '%b%' ESCAPE '!')"},
      {FieldTitle,
       "doesnotcontain",
       {"a", "b"},
       "(title NOT LIKE '%a%' ESCAPE '!' OR title IS NULL) AND (title NOT LIKE '%b%' ESCAPE '!' OR "
       "title IS NULL)"},
      {FieldRating, "isnot", {"5"}, "(CAST(rating as DECIMAL(5,1)) != 5)"},
      {FieldTitle, "is", {""}, "(title LIKE '' ESCAPE '!' OR title IS NULL)"},
      {FieldTitle, "isnot", {"x"}, "(title NOT LIKE 'x' ESCAPE '!' OR title IS NULL)"},
      {FieldRating, "is", {""}, "(CAST(rating as DECIMAL(5,1)) = 0 OR rating IS NULL)"},
      {FieldTitle, "is", {"it's"}, "(title LIKE 'it''s' ESCAPE '!')"},
      {FieldTitle, "startswith", {"The"}, "(title LIKE 'The%' ESCAPE '!')"},
      {FieldTitle, "endswith", {"end"}, "(title LIKE '%end' ESCAPE '!')"},
      {FieldTitle, "contains", {"100%_!"}, "(title LIKE '%100!%!_!!%' ESCAPE '!')"},
      {FieldRuntime, "greaterthan", {"90"}, "(CAST(runtime as INTEGER) > 90)"},
      {FieldRuntime,
       "lessthan",
       {"90", "30"},
       "(CAST(runtime as INTEGER) < 90) OR (CAST(runtime as INTEGER) < 30)"},
      {FieldRating, "contains", {"7"}, "(CAST(rating as DECIMAL(5,1)) LIKE '%7%' ESCAPE '!')"},
      {FieldAdded, "after", {"2020-01-01"}, "(added > '2020-01-01')"},
      {FieldAdded, "before", {"2020-01-01"}, "(added < '2020-01-01')"},
      {FieldAdded, "inthelast", {"2 weeks"}, "(added > '" + DaysAgo(14) + "')"},
      {FieldAdded, "notinthelast", {"1 month"}, "(added < '" + DaysAgo(31) + "')"},
      {FieldAdded, "inthelast", {"3"}, "(added > '" + DaysAgo(3) + "')"},
      {FieldGenre, "is", {"Drama, Comedy ,It's"}, "(genre IN ('Drama','Comedy','It''s'))"},
      {FieldGenre, "isnot", {"Drama"}, "(genre NOT IN ('Drama') OR genre IS NULL)"},
      {FieldPlaylist, "is", {"Mine"}, "(playlist LIKE 'Mine' ESCAPE '!')"},
      {FieldRating, "between", {"5", "7.5"}, "CAST(rating as DECIMAL(5,1)) BETWEEN 5 AND 7.5"},
      {FieldRuntime, "between", {"60", "120"}, "CAST(runtime as INTEGER) BETWEEN 60 AND 120"},
      {FieldTitle, "between", {"a", "c'"}, "title BETWEEN 'a' AND 'c'''"},
      {FieldRating, "between", {"5"}, ""},
      {FieldTitle, "true", {}, ""},
      {FieldTitle, "false", {"x"}, ""},
      {FieldTitle, "is", {}, ""},
      {0, "is", {"x"}, "(1)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RuleWhere(c.field, c.op, c.values), c.where) << c.op << " " << c.field;

  // An empty part stands for what changes nothing in its combination.
  EXPECT_EQ(Where(R"({"and":[{"field":"title","operator":"is","value":"a"},
                             {"field":"rating","operator":"between","value":["5"]}]})"),
            "((title LIKE 'a' ESCAPE '!')) AND ('1')");
  // Under "or" the incomplete rule must be '0'; the '1' used under "and" would let every row
  // through.
  EXPECT_EQ(Where(R"({"or":[{"field":"rating","operator":"between","value":["5"]},
                            {"field":"title","operator":"is","value":"a"}]})"),
            "('0') OR ((title LIKE 'a' ESCAPE '!'))");
  EXPECT_EQ(Where(R"({"or":[]})"), "");
  // The constant is chosen by the combination around the empty part, not by the part's own type:
  // an empty "or" inside an "and" becomes '1'. On its own, as above, it gives an empty text.
  EXPECT_EQ(Where(R"({"and":[{"or":[]},{"field":"title","operator":"is","value":"a"}]})"),
            "('1') AND ((title LIKE 'a' ESCAPE '!'))");
  // Nested combinations come first, then the rules. Brackets around each part keep the OR inside
  // from mixing with the AND outside.
  EXPECT_EQ(Where(R"({"and":[{"or":[{"field":"title","operator":"is","value":"a"},
                                    {"field":"title","operator":"is","value":"b"}]},
                             {"or":[{"field":"runtime","operator":"lessthan","value":"9"}]},
                             {"field":"genre","operator":"is","value":"x"}]})"),
            "(((title LIKE 'a' ESCAPE '!')) OR ((title LIKE 'b' ESCAPE '!'))) AND (((CAST(runtime "
            "as INTEGER) < 9))) "
            "AND ((genre IN ('x')))");
}

// Values of number and duration fields go into the SQL unquoted, so they go
// in only as numbers this program printed; anything else selects nothing.
TEST_F(QueryRuleSql, NumbersGoInOnlyAsNumbers)
{
  struct Case
  {
    const char* value;
    const char* sql;
  };
  // The value is read as a number in full and printed anew, so spaces, a plus sign and leading
  // zeros vanish: "007" gives 7 and "1e3" gives 1000. Anything left over, as in "5 5", "0x10" or
  // "1e", makes it NULL, and so do "nan" and the overflowing "1e999". A comparison with NULL is
  // never true, so the rule selects no row. Empty is not an error but 0.
  const Case cases[] = {
      {"5", "5"},
      {" 7.5 ", "7.5"},
      {"+3", "3"},
      {"-2", "-2"},
      {"007", "7"},
      {"1e3", "1000"},
      {"0.25", "0.25"},
      {".5", "0.5"},
      {"", "0"},
      {"0 OR 1=1", "NULL"},
      {"5; DROP TABLE movie", "NULL"},
      {"5)) OR ((1", "NULL"},
      {"abc", "NULL"},
      {"0x10", "NULL"},
      {"1e999", "NULL"},
      {"nan", "NULL"},
      {"5.", "5"},
      {"1e", "NULL"},
      {"--5", "NULL"},
      {"5 5", "NULL"},
  };
  testsupport::CLogCapture log;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    // An empty value also selects rows where the column is NULL, so its expected SQL has one more
    // condition.
    const bool empty = c.value[0] == '\0';
    EXPECT_EQ(RuleWhere(FieldRating, "is", {c.value}),
              std::string("(CAST(rating as DECIMAL(5,1)) = ") + c.sql +
                  (empty ? " OR rating IS NULL)" : ")"));
    EXPECT_EQ(RuleWhere(FieldRuntime, "greaterthan", {c.value}),
              std::string("(CAST(runtime as INTEGER) > ") + c.sql +
                  (empty ? " OR runtime IS NULL)" : ")"));
  }
  EXPECT_TRUE(log.Has("a value of the field rating is not a number; the rule selects nothing"));
  // The two bounds are checked separately: the bad one turns to NULL and the good one stays.
  // BETWEEN with a NULL bound is never true, so no row is selected.
  EXPECT_EQ(RuleWhere(FieldRating, "between", {"0 OR 1=1", "5"}),
            "CAST(rating as DECIMAL(5,1)) BETWEEN NULL AND 5");
  EXPECT_EQ(RuleWhere(FieldRuntime, "between", {"1", "2) OR (1=1"}),
            "CAST(runtime as INTEGER) BETWEEN 1 AND NULL");
  // Quoted, a text is escaped as any other.
  EXPECT_EQ(RuleWhere(FieldRating, "contains", {"1' OR '1'='1"}),
            "(CAST(rating as DECIMAL(5,1)) LIKE '%1'' OR ''1''=''1%' ESCAPE '!')");
}

// The condition built from each rule tree selects, on SQLite and on
// MariaDB, the rows that the same condition typed into each engine's client
// selects.
TEST(QueryRuleRows, SelectTheSameRowsAsTheClients)
{
  testsupport::CMariaDbServer& server = dbtest::MysqlServer();
  ASSERT_TRUE(server.Running()) << server.ErrorLog();
  // The server is shared and may still hold this database from a run that was cut short; its film
  // table would make the CREATE TABLE below fail.
  server.Query("DROP DATABASE IF EXISTS Rules1");
  testsupport::CTempFolder folder("pemtar-rules");
  dbtest::CMovieDatabase sqlite("Rules", 1);
  // Same base name and schema version as the SQLite one, so the file is Rules1.db and the server's
  // database Rules1.
  dbtest::CMovieDatabase mysql("Rules", 1);
  ASSERT_TRUE(sqlite.Update(dbtest::SqliteIn(folder)));
  ASSERT_TRUE(mysql.Update(dbtest::MysqlOn(server)));

  struct Film
  {
    int id;
    const char* title;
    // Rating and runtime are kept as SQL text, with a null pointer for NULL, so that they can be
    // put into the INSERT unquoted.
    const char* rating;
    const char* runtime;
    // A negative number means the film has no date.
    int addedDaysAgo;
    const char* genre;
  };
  // Some films differ just where a missing escape would show: 8 and 9 for "_", 6 and 7 for "%", 10
  // and 11 for "!". Film 4 has a quote in its title, and 5 has NULL for runtime, date and genre,
  // to test how missing values are treated.
  const Film films[] = {
      {1, "Alien", "8.5", "117", 3, "Horror"}, {2, "Brazil", "7.9", "142", 30, "Comedy"},
      {3, "Cube", "7.2", "90", 400, "Horror"}, {4, "It's Alive", nullptr, "91", 10, "Horror"},
      {5, "Zelig", "7", nullptr, -1, nullptr}, {6, "100% Pure", "5", "60", 1, "Drama"},
      {7, "1000 Ways", "6", "80", 2, nullptr}, {8, "a_b film", "6", "80", 2, nullptr},
      {9, "axb film", "6", "80", 2, nullptr},  {10, "Wow!", "6", "80", 2, nullptr},
      {11, "Wowa", "6", "80", 2, nullptr},
  };
  for (dbtest::CMovieDatabase* db : {&sqlite, &mysql})
  {
    ASSERT_TRUE(db->ExecuteQuery("CREATE TABLE film (id integer primary key, title text, rating "
                                 "real, runtime integer, added date, genre varchar(100))"));
    for (const Film& film : films)
    {
      // For film 5 this gives tomorrow, which is not used because the INSERT passes a null pointer
      // instead. The string is a local variable so that its c_str() stays valid during the call.
      const std::string added = DaysAgo(film.addedDaysAgo);
      // %s puts in the bare number or the word NULL, while %Q quotes a text and turns a null
      // pointer into NULL. The quote in "It's Alive" is doubled by '%s' inside quotes.
      ASSERT_TRUE(db->ExecuteQuery(
          db->PrepareSQL("INSERT INTO film VALUES (%i, '%s', %s, %s, %Q, %Q)", film.id, film.title,
                         film.rating != nullptr ? film.rating : "NULL",
                         film.runtime != nullptr ? film.runtime : "NULL",
                         film.addedDaysAgo < 0 ? nullptr : added.c_str(), film.genre)));
    }
  }

  // There are two hand-written conditions because the engines differ in syntax, for example in
  // date arithmetic and in comparisons that treat NULL as a value.
  struct Case
  {
    const char* rules;
    const char* sqliteCondition;
    const char* mysqlCondition;
  };
  // The typed conditions avoid the builder's own means where they can, such as INSTR or SUBSTR in
  // place of an escaped LIKE. Traced for runtime under 100 and rating not 7.2: film 3 drops out by
  // its rating, film 4 because its rating is NULL and 5 because its runtime is, which leaves 6 to
  // 11.
  const Case cases[] = {
      {R"({"and":[{"field":"title","operator":"contains","value":["li","ra"]}]})",
       "title LIKE '%li%' OR title LIKE '%ra%'", "title LIKE '%li%' OR title LIKE '%ra%'"},
      {R"({"and":[{"field":"rating","operator":"greaterthan","value":"7.5"}]})", "rating > 7.5",
       "rating > 7.5"},
      {R"({"and":[{"field":"runtime","operator":"lessthan","value":"100"},
                  {"field":"rating","operator":"isnot","value":"7.2"}]})",
       "runtime < 100 AND rating <> 7.2", "runtime < 100 AND rating <> 7.2"},
      {R"({"or":[{"field":"genre","operator":"is","value":"Horror, Drama"}]})",
       "genre IN ('Horror', 'Drama')", "genre IN ('Horror', 'Drama')"},
      {R"({"or":[{"field":"genre","operator":"isnot","value":"Horror"}]})", "genre IS NOT 'Horror'",
       "NOT (genre <=> 'Horror')"},
      {R"({"and":[{"field":"added","operator":"inthelast","value":"2 weeks"}]})",
       "added > date('now', 'localtime', '-14 days')", "added > CURDATE() - INTERVAL 14 DAY"},
      {R"({"and":[{"field":"added","operator":"notinthelast","value":"20"}]})",
       "added < date('now', 'localtime', '-20 days')", "added < CURDATE() - INTERVAL 20 DAY"},
      {R"({"or":[{"field":"title","operator":"startswith","value":"Z"},
                 {"and":[{"field":"runtime","operator":"between","value":["90","120"]},
                         {"field":"genre","operator":"isnot","value":"Comedy"}]}]})",
       "title LIKE 'Z%' OR (runtime BETWEEN 90 AND 120 AND genre IS NOT 'Comedy')",
       "title LIKE 'Z%' OR (runtime BETWEEN 90 AND 120 AND NOT (genre <=> 'Comedy'))"},
      {R"({"and":[{"field":"title","operator":"doesnotcontain","value":"i"}]})",
       "title NOT LIKE '%i%'", "title NOT LIKE '%i%'"},
      {R"({"and":[{"field":"title","operator":"is","value":"It's Alive"}]})",
       "title = 'It''s Alive'", "title = 'It\\'s Alive'"},
      // The typed "%", "_" and "!" match only themselves.
      {R"({"and":[{"field":"title","operator":"contains","value":"100%"}]})",
       "INSTR(title, '100%') > 0", "INSTR(title, '100%') > 0"},
      {R"({"and":[{"field":"title","operator":"is","value":"a_b film"}]})", "title = 'a_b film'",
       "title = 'a_b film'"},
      {R"({"and":[{"field":"title","operator":"startswith","value":"a_"}]})",
       "SUBSTR(title, 1, 2) = 'a_'", "SUBSTR(title, 1, 2) = 'a_'"},
      {R"({"and":[{"field":"title","operator":"endswith","value":"w!"}]})",
       "SUBSTR(title, -2) = 'w!'", "SUBSTR(title, -2) = 'w!'"},
      {R"({"and":[{"field":"title","operator":"doesnotcontain","value":"_"}]})",
       "INSTR(title, '_') = 0", "INSTR(title, '_') = 0"},
      {R"({"and":[{"field":"rating","operator":"is","value":"0 OR 1=1"}]})", "0", "0"},
      {R"({"and":[{"field":"rating","operator":"between","value":["7","8"]},
                  {"field":"title","operator":"true"}]})",
       "rating BETWEEN 7 AND 8", "rating BETWEEN 7 AND 8"},
  };

  // The two clients end their rows with different characters, so the separator is passed in.
  const auto lines = [](const std::string& text, char separator) {
    std::vector<std::string> ids;
    for (const std::string& id : TextUtils::Split(text, separator))
    {
      // Splitting after the last separator leaves an empty piece, and an empty answer must give no
      // ids at all.
      if (!id.empty())
        ids.push_back(id);
    }
    return ids;
  };
  const CFilmFactory factory;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rules);
    CDatabaseQueryRuleCombination combination;
    ASSERT_TRUE(combination.Load(Json(c.rules), &factory));

    const std::string sqliteIds = dbtest::Sqlite3(folder.Path("Rules1.db"),
                                                  std::string("SELECT id FROM film WHERE ") +
                                                      c.sqliteCondition + " ORDER BY id");
    const std::string mysqlIds = server.Query(
        std::string("SELECT id FROM film WHERE ") + c.mysqlCondition + " ORDER BY id", "Rules1");
    const std::vector<std::string> expected = lines(sqliteIds, '\x1e');
    // Checked before the rules are run: if the clients disagree, the typed conditions are at odds,
    // not the SQL built from the rule.
    EXPECT_EQ(lines(mysqlIds, '\n'), expected) << "the clients agree";

    for (dbtest::CMovieDatabase* db : {&sqlite, &mysql})
    {
      // Built anew for each engine, with the database that will run it. The ids must come back in
      // the same order too, hence the ORDER BY in every query.
      const std::string where = combination.BuildWhere(*db, "movies");
      ASSERT_TRUE(db->ResultQuery("SELECT id FROM film WHERE " + where + " ORDER BY id")) << where;
      std::vector<std::string> ids;
      for (dbiplus::Dataset& ds = db->Dataset(); !ds.IsEof(); ds.Next())
        ids.push_back(ds.GetFieldValueByIndex(0).GetAsString());
      EXPECT_EQ(ids, expected) << (db == &sqlite ? "SQLite: " : "MariaDB: ") << where;
    }
  }
  // Closed first, so this test's own connection no longer uses the database when it is dropped.
  mysql.Close();
  server.Query("DROP DATABASE Rules1");
}

} // namespace
