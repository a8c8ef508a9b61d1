/*
 * Checks the JSON parser and writer against fixed texts and against each other. Small helpers turn
 * text into a CVariant tree and a tree back into text, and tables of cases are run through one or
 * both. Refusal has one sign in each direction: the parser hands back a null value, the writer an
 * empty string. Round trips compare trees, not texts, since member order and spacing may differ
 * from the input. The locale test changes process-wide state, the numeric locale and LOCPATH, and
 * restores both in its last steps.
 */
#include "core/JsonParser.h"
#include "core/JsonWriter.h"
#include "core/Variant.h"
#include "testsupport/SameTree.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <yajl/yajl_gen.h>

namespace
{

using testsupport::SameTree;

CVariant Parse(const std::string& text)
{
  // The length goes along with the pointer, so a text with a zero byte inside is handed over
  // whole.
  return CJsonParser::Parse(text.data(), text.size());
}

std::string Compact(const CVariant& value)
{
  return CJsonWriter::Write(value, true);
}

// Writes the value in both layouts and reads each text back. An empty text means the writer
// refused the value, so there is nothing to parse; the ASSERT then leaves this helper only, and
// the calling test goes on.
void ExpectRoundTrip(const CVariant& value, const std::string& what)
{
  for (const bool compact : {true, false})
  {
    const std::string text = CJsonWriter::Write(value, compact);
    ASSERT_FALSE(text.empty()) << what;
    EXPECT_TRUE(SameTree(value, Parse(text))) << what << ": " << text;
  }
}

// Builds balanced empty arrays: a depth of 3 gives [[[]]], so the depth counts the innermost,
// empty one too.
std::string Nested(size_t depth)
{
  return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(JSONTest, ParsesEveryKindOfValue)
{
  const CVariant value = Parse("[1, 2.5, \"x\", true, null, {}, [], false, \"\"]");
  ASSERT_TRUE(value.isArray());
  // This has to be fatal: the loop below runs to value.size(), and a longer array would index past
  // the nine entries of kinds.
  ASSERT_EQ(9u, value.size());
  const CVariant::VariantType kinds[] = {
      CVariant::VariantTypeInteger, CVariant::VariantTypeDouble,  CVariant::VariantTypeString,
      CVariant::VariantTypeBoolean, CVariant::VariantTypeNull,    CVariant::VariantTypeObject,
      CVariant::VariantTypeArray,   CVariant::VariantTypeBoolean, CVariant::VariantTypeString,
  };
  for (unsigned i = 0; i < value.size(); ++i)
    EXPECT_EQ(kinds[i], value[i].type()) << i;
  EXPECT_EQ(1, value[0u].asInteger());
  EXPECT_EQ(2.5, value[1u].asDouble());
  EXPECT_EQ("x", value[2u].asString());
  EXPECT_TRUE(value[3u].asBoolean());
  EXPECT_TRUE(value[5u].empty());
  // The parsed false has to win over the true passed in here.
  EXPECT_FALSE(value[7u].asBoolean(true));
}

TEST(JSONTest, ParseCases)
{
  struct Case
  {
    const char* text;
    const char* expected; // compact form of the result, "" for null
  };
  const Case cases[] = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a": /* note */ 1 // end
         })",
       R"({"a":1})"},
      {R"({"b":{"c":[1,{"d":null}]},"a":"\u00e4\n"})",
       "{\"a\":\"\xc3\xa4\\n\",\"b\":{\"c\":[1,{\"d\":null}]}}"},
      {R"({"a":1)", ""},
      {R"([1,2)", ""},
      {R"({"a":})", ""},
      {"", ""},
      {"   ", ""},
      {"\"\xff\"", ""}, // strings must be valid UTF-8
      {"[\"\xc3\"]", ""},
      {R"({"a":1} trailing)", R"({"a":1})"}, // the first value was already complete
      {"42", "42"}, // a bare number is delivered on completion
      {"\"top\"", "\"top\""},
      {"[1e400]", ""}, // overflow is an error, as in yajl itself
  };
  for (const Case& c : cases)
  {
    const CVariant value = Parse(c.text);
    // A null value needs its own branch, because its compact form is the text null and would never
    // equal the empty string in the table.
    if (*c.expected == '\0')
      EXPECT_TRUE(value.isNull()) << c.text << " -> " << Compact(value);
    else
      EXPECT_EQ(c.expected, Compact(value)) << c.text;
  }
}

TEST(JSONTest, NumbersKeepTheirExactValue)
{
  struct Case
  {
    const char* text;
    CVariant expected;
  };
  // The expected kind follows the range: signed up to 2^63 - 1, unsigned from 2^63 to 2^64 - 1,
  // and a double from 2^64 up or below -2^63. A fraction or an exponent makes a double too, so -0
  // is the integer 0 but -0.0 keeps its sign. 1e-400 is too small for a double and becomes 0.0,
  // whereas the too large 1e400 above is refused.
  const Case cases[] = {
      {"9223372036854775807", CVariant(INT64_MAX)},
      {"-9223372036854775808", CVariant(INT64_MIN)},
      {"9223372036854775808", CVariant(uint64_t{9223372036854775808u})},
      {"18446744073709551615", CVariant(UINT64_MAX)},
      {"18446744073709551616", CVariant(18446744073709551616.0)},
      {"-9223372036854775809", CVariant(-9223372036854775809.0)},
      {"-0", CVariant(0)},
      {"-0.0", CVariant(-0.0)},
      {"3.14159265358979", CVariant(3.14159265358979)},
      {"0.1", CVariant(0.1)},
      {"1E2", CVariant(100.0)},
      {"5e-324", CVariant(5e-324)},
      {"1e-400", CVariant(0.0)},
      {"1.7976931348623157e308", CVariant(1.7976931348623157e308)},
  };
  for (const Case& c : cases)
  {
    // The closing bracket ends the number, so these cases do not depend on how a bare number at
    // the end of the text is completed.
    const CVariant value = Parse(std::string("[") + c.text + "]");
    ASSERT_EQ(1u, value.size()) << c.text;
    EXPECT_TRUE(SameTree(c.expected, value[0u])) << c.text << " -> " << Compact(value);
  }
}

TEST(JSONTest, WriterOutput)
{
  CVariant object;
  object["b"] = 1;
  object["a"] = std::wstring(L"wide");
  object["C"] = CVariant(CVariant::VariantTypeArray);
  object["d"] = "q\"\\\x01";
  EXPECT_EQ(R"({"C":[],"a":null,"b":1,"d":"q\"\\\u0001"})", Compact(object));

  struct Case
  {
    CVariant value;
    const char* expected;
  };
  // In the last case two marks stand in a row before the tag and both are dropped; in the one
  // before it, the mark has no tag after it and stays.
  const Case cases[] = {
      {CVariant(UINT64_MAX), "18446744073709551615"},
      {CVariant(INT64_MIN), "-9223372036854775808"},
      {CVariant(0.1), "0.1"},
      {CVariant(100.0), "100.0"},
      {CVariant(-0.0), "-0.0"},
      {CVariant(1e300), "1e+300"},
      {CVariant(true), "true"},
      {CVariant(), "null"},
      {CVariant::ConstNullValue, "null"},
      // The label layout's marks stay inside the program; a lone one is text.
      {CVariant("\xEF\xB7\x90[B]x\xEF\xB7\x90[/B]"), R"("[B]x[/B]")"},
      {CVariant("a\xEF\xB7\x90"), "\"a\xEF\xB7\x90\""},
      {CVariant("\xEF\xB7\x90\xEF\xB7\x90[B]"), R"("[B]")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Compact(c.value));

  CVariant pretty;
  // No type is set beforehand: the key lookup makes the null value an object, and push_back makes
  // its new member an array.
  pretty["a"].push_back(1);
  EXPECT_EQ("{\n\t\"a\": [\n\t\t1\n\t]\n}\n", CJsonWriter::Write(pretty, false));
}

TEST(JSONTest, WriterRefusesNonFiniteDoubles)
{
  for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")})
  {
    CVariant value;
    // The bad number sits inside an object, so output has already begun when the writer meets it;
    // the result must still be empty, not a cut-off text.
    value["x"] = bad;
    EXPECT_EQ("", CJsonWriter::Write(value, true));

    yajl_gen generator = yajl_gen_alloc(nullptr);
    // WriteValue reports the refusal by its return value. The check is not fatal, so the
    // generator, which belongs to this test, is freed either way.
    EXPECT_FALSE(CJsonWriter::WriteValue(generator, value));
    yajl_gen_free(generator);
  }
}

TEST(JSONTest, ValuesRoundTripExactly)
{
  // The list covers the edges of the format: 5e-324 is the smallest positive double,
  // 2.2250738585072014e-308 the smallest normal one, and both zeros appear because they differ
  // only in sign. 100.0 and 1e16 are whole numbers that must still come back as doubles.
  const double doubles[] = {0.1,
                            1.0 / 3.0,
                            1e300,
                            -1e-300,
                            5e-324,
                            2.2250738585072014e-308,
                            -0.0,
                            0.0,
                            100.0,
                            1e16,
                            123456789.125,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest()};
  CVariant all;
  for (const double d : doubles)
  {
    // The label only names the case in a failure; to_string prints six decimals, so the tiny
    // values all show as zeros.
    ExpectRoundTrip(CVariant(d), std::to_string(d));
    all.push_back(d);
  }
  all.push_back(UINT64_MAX);
  all.push_back(INT64_MIN);
  all.push_back(uint64_t{1} << 63);
  // The length of 10 is given because a string built from the bare literal would end at the zero
  // byte, after three characters.
  all.push_back(std::string("nul\0inside", 10));
  all.push_back("\xf0\x9f\x8e\xac \t\"/\\");
  all.push_back(CVariant());
  ExpectRoundTrip(all, "mixed array");
  ExpectRoundTrip(CVariant(UINT64_MAX), "uint64 max");
}

TEST(JSONTest, NestingIsBounded)
{
  const CVariant deepest = Parse(Nested(CJsonParser::MaxDepth));
  EXPECT_TRUE(deepest.isArray());
  EXPECT_TRUE(Parse(Nested(CJsonParser::MaxDepth + 1)).isNull());
  // Unclosed brackets would give null in any case; what counts here is that a million levels are
  // turned down without exhausting the stack.
  EXPECT_TRUE(Parse(std::string(1000000, '[')).isNull());
  std::string objects;
  for (int i = 0; i < 100000; ++i)
    objects += "{\"a\":";
  EXPECT_TRUE(Parse(objects).isNull());

  // The generator has a depth limit of its own; too deep a tree is refused.
  EXPECT_EQ("", Compact(deepest));
  // Three levels are written in full, so the empty text for the deepest tree comes from its depth
  // and not from nesting as such.
  EXPECT_EQ("[[[]]]", Compact(Parse(Nested(3))));
}

TEST(JSONTest, IsoCodesFilesRoundTrip)
{
  const std::filesystem::path folder = "/usr/share/iso-codes/json";
  if (!std::filesystem::is_directory(folder))
    GTEST_SKIP() << "iso-codes is not installed";

  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
  {
    if (entry.path().extension() != ".json")
      continue;
    std::ifstream stream(entry.path(), std::ios::binary);
    // The empty braces are the end-of-stream iterator, so the whole file is read, byte for byte as
    // the stream is binary.
    const std::string text{std::istreambuf_iterator<char>(stream), {}};
    const CVariant tree = Parse(text);
    ASSERT_EQ(CVariant::VariantTypeObject, tree.type()) << entry.path();
    ASSERT_FALSE(tree.empty()) << entry.path();

    for (const bool compact : {true, false})
    {
      const std::string written = CJsonWriter::Write(tree, compact);
      ASSERT_FALSE(written.empty()) << entry.path();
      EXPECT_TRUE(SameTree(tree, Parse(written))) << entry.path() << " compact " << compact;
    }
    ++files;
  }
  // Without this count the test would pass on a folder where the loop found no JSON file.
  EXPECT_GE(files, 8);
}

TEST(JSONTest, RepeatedKeysReplaceContainersToo)
{
  struct Case
  {
    const char* text;
    const char* expected;
  };
  // The later value replaces the earlier one whole, with no merging, even when an array gives way
  // to an object or a container to a string. The last case repeats no key: it checks that after
  // each closing bracket the next value lands in the right parent.
  const Case cases[] = {
      {R"({"a":[1,2],"a":{"x":1}})", R"({"a":{"x":1}})"},
      {R"({"a":{"x":[1]},"a":[3,[4]]})", R"({"a":[3,[4]]})"},
      {R"({"a":{"x":1},"b":2,"a":"s"})", R"({"a":"s","b":2})"},
      {R"([[1,[2,3]],{"b":[{"c":[]}],"a":[[]]},[],{}])",
       R"([[1,[2,3]],{"a":[[]],"b":[{"c":[]}]},[],{}])"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Compact(Parse(c.text))) << c.text;
}

// The reply writer's cases. Members come in byte order; beautified text puts
// each on its own tab-indented line and ends with a line feed. Doubles keep
// the shortest text that reads back as the same double, so 2.0 keeps its
// point (a bare 2 would read back as an integer) and 0.1 is not written
// 0.10000000000000000555; unsigned values from 2^63 stay positive.
TEST(JSONTest, ReplyWriterCases)
{
  CVariant members;
  members["b"] = 1;
  members["a"].push_back(true);
  members["a"].push_back(CVariant());
  CVariant nan;
  // The NaN lies two levels down, in an array within an object, so the refusal has to travel up
  // through both.
  nan["x"].push_back(std::nan(""));
  const struct
  {
    CVariant value;
    bool compact;
    const char* expected;
  } cases[] = {
      {members, true, R"({"a":[true,null],"b":1})"},
      {members, false, "{\n\t\"a\": [\n\t\ttrue,\n\t\tnull\n\t],\n\t\"b\": 1\n}\n"},
      {CVariant(0.5), true, "0.5"},
      {CVariant(2.0), true, "2.0"},
      {CVariant(0.1), true, "0.1"},
      {CVariant(uint64_t{1} << 63), true, "9223372036854775808"},
      {CVariant(std::wstring(L"wide")), true, "null"},
      {nan, true, ""},
      {nan, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CJsonWriter::Write(c.value, c.compact), c.expected) << c.expected;
}

// Under a numeric locale with a decimal comma, made here by localedef, the
// writer and the parser still use the point, and the caller's locale stays.
TEST(JSONTest, ADecimalCommaLocaleChangesNoNumber)
{
  if (!testsupport::HaveTool("localedef") ||
      !std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
    GTEST_SKIP() << "localedef and the locale sources (Debian's locales) are needed";
  testsupport::CTempFolder folder("json-locale");
  // The folder carries the locale's name, because setlocale looks for a directory of that name
  // under LOCPATH.
  const std::string compiled = (folder.Root() / "de_DE.UTF-8").string();
  ASSERT_EQ(testsupport::RunTool({"localedef", "-i", "de_DE", "-f", "UTF-8", compiled}, "", "",
                                 true, std::chrono::seconds(60)),
            0);

  // Both old settings are copied into strings, since the setlocale and setenv calls below may
  // overwrite or release what the returned pointers refer to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  const char* previousPath = std::getenv("LOCPATH");
  const std::string savedPath = previousPath != nullptr ? previousPath : "";
  setenv("LOCPATH", folder.Root().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char printed[16];
  // Proves that the comma is really in force; under a locale with a point the checks below would
  // pass without testing anything.
  std::snprintf(printed, sizeof(printed), "%.1f", 1.5);
  EXPECT_STREQ(printed, "1,5") << "the locale has a decimal comma";

  CVariant value;
  value["x"] = 1.5;
  // With the locale's comma this would read {"x":1,5}, which is not JSON.
  EXPECT_EQ(Compact(value), R"({"x":1.5})");
  EXPECT_EQ(CJsonWriter::Write(value, false), "{\n\t\"x\": 1.5\n}\n");
  EXPECT_EQ(Parse("[1.5]")[0u].asDouble(), 1.5);
  // A null locale name only asks for the current setting, so this shows that writing and parsing
  // left it as it was.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");

  std::setlocale(LC_NUMERIC, previous.c_str());
  // The old pointer serves only as a sign that LOCPATH was set at all, which keeps an empty value
  // apart from an absent one.
  if (previousPath != nullptr)
    setenv("LOCPATH", savedPath.c_str(), 1);
  else
    unsetenv("LOCPATH");
}
