#include "core/Variant.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace
{
const CVariant& Missing()
{
  const CVariant object(CVariant::VariantTypeObject);
  return object["missing"];
}
} // namespace

TEST(VariantTest, NonConstSubscriptsBuildNestedObjects)
{
  CVariant value;
  value["a"]["b"];
  ASSERT_EQ(CVariant::VariantTypeObject, value.type());
  ASSERT_EQ(1u, value.size());
  ASSERT_EQ(CVariant::VariantTypeObject, value["a"].type());
  EXPECT_TRUE(value["a"].isMember("b"));
  EXPECT_EQ(CVariant::VariantTypeNull, value["a"]["b"].type());

  // Scalars and arrays do not grow members; missing elements are the shared null.
  CVariant number(5);
  EXPECT_EQ(&CVariant::ConstNullValue, &number["x"]);
  EXPECT_EQ(CVariant::VariantTypeInteger, number.type());
  CVariant array(CVariant::VariantTypeArray);
  array.push_back(1);
  EXPECT_EQ(1, array[0u].asInteger());
  EXPECT_EQ(&CVariant::ConstNullValue, &array[1u]);
  EXPECT_EQ(&CVariant::ConstNullValue, &array["x"]);
}

TEST(VariantTest, SharedNullIgnoresEveryWrite)
{
  const CVariant& missing = Missing();
  ASSERT_EQ(&CVariant::ConstNullValue, &missing);
  EXPECT_TRUE(missing.isNull());

  CVariant& shared = CVariant::ConstNullValue;
  shared = 5;
  shared = CVariant("text");
  CVariant other(7);
  shared = other;
  shared["a"] = 1;
  shared.push_back(1);
  shared.erase("a");
  shared.clear();
  shared.Cleanup();
  EXPECT_EQ(CVariant::VariantTypeConstNull, shared.type());
  EXPECT_EQ(7, other.asInteger());

  // Moved-from variants are read on purpose in these tests: their state is defined.
  // Moving out of the shared null must not turn it into a writable null.
  CVariant moved(std::move(shared));
  CVariant assigned;
  // NOLINTNEXTLINE(bugprone-use-after-move)
  assigned = std::move(shared);
  // NOLINTNEXTLINE(bugprone-use-after-move)
  EXPECT_EQ(CVariant::VariantTypeConstNull, shared.type());
  EXPECT_EQ(CVariant::VariantTypeConstNull, moved.type());
  EXPECT_EQ(CVariant::VariantTypeConstNull, assigned.type());
  EXPECT_FALSE(shared.empty());
  EXPECT_EQ(0u, shared.size());
}

TEST(VariantTest, CopiesOfTheSharedNullStayReadOnly)
{
  CVariant copy(CVariant::ConstNullValue);
  copy = 5;
  EXPECT_EQ(CVariant::VariantTypeConstNull, copy.type());

  CVariant assigned(3);
  assigned = CVariant::ConstNullValue;
  assigned = 5;
  EXPECT_EQ(CVariant::VariantTypeConstNull, assigned.type());
}

TEST(VariantTest, ConstructionKinds)
{
  struct Case
  {
    CVariant value;
    CVariant::VariantType type;
    unsigned size;
  };
  const Case cases[] = {
      {CVariant(), CVariant::VariantTypeNull, 0},
      {CVariant(-1), CVariant::VariantTypeInteger, 0},
      {CVariant(int64_t{-1}), CVariant::VariantTypeInteger, 0},
      {CVariant(1u), CVariant::VariantTypeUnsignedInteger, 0},
      {CVariant(UINT64_MAX), CVariant::VariantTypeUnsignedInteger, 0},
      {CVariant(true), CVariant::VariantTypeBoolean, 0},
      {CVariant(0.5f), CVariant::VariantTypeDouble, 0},
      {CVariant(0.1), CVariant::VariantTypeDouble, 0},
      {CVariant("abc"), CVariant::VariantTypeString, 3},
      {CVariant("a\0b", 3), CVariant::VariantTypeString, 3},
      {CVariant(std::string("ab")), CVariant::VariantTypeString, 2},
      {CVariant(std::wstring(L"abcd")), CVariant::VariantTypeWideString, 4},
      {CVariant(std::vector<std::string>{"x", "y"}), CVariant::VariantTypeArray, 2},
      {CVariant(CVariant::VariantTypeObject), CVariant::VariantTypeObject, 0},
      {CVariant(CVariant::VariantTypeString), CVariant::VariantTypeString, 0},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.type, c.value.type()) << c.value.asString();
    EXPECT_EQ(c.size, c.value.size()) << c.value.asString();
  }
  EXPECT_EQ(-1, CVariant(-1).asInteger());
  EXPECT_EQ(0.1, CVariant(0.1).asDouble());
  EXPECT_EQ(std::string("a\0b", 3), CVariant("a\0b", 3).asString());
  EXPECT_EQ("y", CVariant(std::vector<std::string>{"x", "y"})[1u].asString());
  // The view holds inline and heap texts whole, and nothing of other kinds.
  EXPECT_EQ(std::string_view("a\0b", 3), CVariant("a\0b", 3).asStringView());
  EXPECT_EQ(std::string(300, 'x'), CVariant(std::string(300, 'x')).asStringView());
  EXPECT_TRUE(CVariant(12).asStringView().empty());
}

TEST(VariantTest, TextToNumberNeedsTheWholeText)
{
  struct Case
  {
    const char* text;
    int64_t integer;
    uint64_t unsignedInteger;
    double dvalue;
  };
  // Fallbacks are -7, 7 and -7.5, so a fallback shows in every column.
  const Case cases[] = {
      {" 42\n", 42, 42, 42.0},
      {"42abc", -7, 7, -7.5},
      {"0x10", 16, 16, 16.0},
      {"010", 8, 8, 10.0},
      {"", 0, 0, 0.0},
      {" \t\r\n", 0, 0, 0.0},
      {"-5", -5, UINT64_MAX - 4, -5.0},
      {"2.5", -7, 7, 2.5},
      {"1e3", -7, 7, 1000.0},
      {"-", -7, 7, -7.5},
      {"99999999999999999999", INT64_MAX, UINT64_MAX, 1e20},
  };
  for (const Case& c : cases)
  {
    const CVariant text(c.text);
    EXPECT_EQ(c.integer, text.asInteger(-7)) << '"' << c.text << '"';
    EXPECT_EQ(c.unsignedInteger, text.asUnsignedInteger(7)) << '"' << c.text << '"';
    EXPECT_EQ(c.dvalue, text.asDouble(-7.5)) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<float>(c.dvalue), text.asFloat(-7.5f)) << '"' << c.text << '"';

    const std::string narrow(c.text);
    const CVariant wide(std::wstring(narrow.begin(), narrow.end()));
    EXPECT_EQ(c.integer, wide.asInteger(-7)) << '"' << c.text << '"';
    EXPECT_EQ(c.unsignedInteger, wide.asUnsignedInteger(7)) << '"' << c.text << '"';
    EXPECT_EQ(c.dvalue, wide.asDouble(-7.5)) << '"' << c.text << '"';
  }
  // A NUL inside the text ends the number before the end of the text.
  EXPECT_EQ(-7, CVariant("4\0"
                         "2",
                         3)
                    .asInteger(-7));
}

TEST(VariantTest, NumericConversionsBetweenKinds)
{
  EXPECT_EQ(-1, CVariant(UINT64_MAX).asInteger());
  EXPECT_EQ(UINT64_MAX, CVariant(-1).asUnsignedInteger());
  EXPECT_EQ(-2, CVariant(-2.9).asInteger());
  EXPECT_EQ(2u, CVariant(2.9).asUnsignedInteger());
  EXPECT_EQ(0.0, CVariant(true).asDouble());
  EXPECT_EQ(9, CVariant(true).asInteger(9));
  EXPECT_EQ(9u, CVariant(CVariant::VariantTypeArray).asUnsignedInteger(9));
  EXPECT_EQ(1.5f, CVariant(1.5).asFloat());
  EXPECT_EQ(3.0f, CVariant(3).asFloat());

  // Doubles outside the integer ranges saturate instead of being undefined.
  EXPECT_EQ(INT64_MAX, CVariant(1e300).asInteger());
  EXPECT_EQ(INT64_MIN, CVariant(-1e300).asInteger());
  EXPECT_EQ(UINT64_MAX, CVariant(1e300).asUnsignedInteger());
  EXPECT_EQ(UINT64_MAX - 1, CVariant(-2.0).asUnsignedInteger());
  EXPECT_EQ(4, CVariant(std::nan("")).asInteger(4));
  EXPECT_EQ(4u, CVariant(std::nan("")).asUnsignedInteger(4));
}

TEST(VariantTest, AsBoolean)
{
  struct Case
  {
    CVariant value;
    bool expected;
  };
  const Case cases[] = {
      {CVariant("FALSE"), true},
      {CVariant("0"), false},
      {CVariant("false"), false},
      {CVariant(""), false},
      {CVariant(" 0"), true},
      {CVariant(std::wstring(L"false")), false},
      {CVariant(std::wstring(L"x")), true},
      {CVariant(0.0), false},
      {CVariant(0.25), true},
      {CVariant(0), false},
      {CVariant(UINT64_MAX), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.value.asBoolean(!c.expected)) << c.value.asString("(wide)");
  EXPECT_TRUE(CVariant(CVariant::VariantTypeArray).asBoolean(true));
  EXPECT_FALSE(CVariant(CVariant::VariantTypeObject).asBoolean(false));
}

TEST(VariantTest, AsStringAndAsWideString)
{
  struct Case
  {
    CVariant value;
    const char* expected;
  };
  const Case cases[] = {
      {CVariant(0.1), "0.1"},
      {CVariant(1234567.0), "1.23457e+06"},
      {CVariant(2.0), "2"},
      {CVariant(-42), "-42"},
      {CVariant(UINT64_MAX), "18446744073709551615"},
      {CVariant(true), "true"},
      {CVariant(false), "false"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, c.value.asString());
    const std::string expected(c.expected);
    EXPECT_EQ(std::wstring(expected.begin(), expected.end()), c.value.asWideString());
  }
  EXPECT_EQ("fb", CVariant(std::wstring(L"wide")).asString("fb"));
  EXPECT_EQ(L"fb", CVariant("narrow").asWideString(L"fb"));
  EXPECT_EQ("narrow", CVariant("narrow").asString("fb"));
  EXPECT_EQ(L"wide", CVariant(std::wstring(L"wide")).asWideString(L"fb"));
  EXPECT_EQ("fb", CVariant().asString("fb"));
  EXPECT_EQ("fb", CVariant(CVariant::VariantTypeArray).asString("fb"));
}

TEST(VariantTest, ContainerOperations)
{
  CVariant text("abc");
  text.push_back(1);
  EXPECT_EQ("abc", text.asString());
  EXPECT_STREQ("abc", text.c_str());
  EXPECT_EQ(nullptr, CVariant(1).c_str());

  CVariant array;
  array.push_back(1);
  CVariant element("two");
  array.push_back(std::move(element));
  // NOLINTNEXTLINE(bugprone-use-after-move)
  EXPECT_EQ(CVariant::VariantTypeNull, element.type());
  array.push_back(array);
  ASSERT_EQ(3u, array.size());
  EXPECT_EQ(2u, array[2u].size());
  EXPECT_EQ("two", array[2u][1u].asString());

  CVariant object;
  object.erase("x");
  EXPECT_EQ(CVariant::VariantTypeObject, object.type());
  object["b"] = 2;
  object["a"] = 1;
  object["\xc3\xa4"] = 3;
  object["B"] = 4;
  std::vector<std::string> keys;
  for (auto it = object.memberBegin(); it != object.memberEnd(); ++it)
    keys.push_back(it->first);
  EXPECT_EQ((std::vector<std::string>{"B", "a", "b", "\xc3\xa4"}), keys);
  object.erase("a");
  object.erase("nothing");
  EXPECT_FALSE(object.isMember("a"));
  EXPECT_TRUE(object.isMember("b"));
  EXPECT_FALSE(CVariant(CVariant::VariantTypeArray).isMember("b"));

  object.clear();
  array.clear();
  text.clear();
  EXPECT_EQ(CVariant::VariantTypeObject, object.type());
  EXPECT_EQ(CVariant::VariantTypeArray, array.type());
  EXPECT_EQ(CVariant::VariantTypeString, text.type());
  EXPECT_TRUE(object.empty() && array.empty() && text.empty());
  CVariant number(4);
  number.clear();
  EXPECT_EQ(4, number.asInteger());

  // Every other kind iterates as an empty range.
  const CVariant scalar(1);
  EXPECT_TRUE(scalar.arrayBegin() == scalar.arrayEnd());
  EXPECT_TRUE(scalar.memberBegin() == scalar.memberEnd());
  EXPECT_TRUE(CVariant::ConstNullValue.arrayBegin() == CVariant::ConstNullValue.arrayEnd());
}

// Callers keep references to members while adding others.
TEST(VariantTest, MembersKeepTheirAddressAcrossInsertsAndErases)
{
  CVariant object;
  CVariant& first = object["m"];
  first = "kept";
  CVariant& nested = object["n"]["inner"];
  for (int i = 0; i < 500; ++i)
    object[std::to_string(i)] = i;
  object.erase("0");
  object.erase("499");
  EXPECT_EQ(&first, &object["m"]);
  EXPECT_EQ(&nested, &object["n"]["inner"]);
  EXPECT_EQ("kept", first.asString());

  // Byte order, also where keys share their start or are empty.
  CVariant keysOnly;
  for (const char* key : {"ab", "", "b", "a", "\xff", "abc", "A"})
    keysOnly[key] = 1;
  std::vector<std::string> keys;
  for (auto it = keysOnly.memberBegin(); it != keysOnly.memberEnd(); ++it)
    keys.push_back(it->first);
  EXPECT_EQ((std::vector<std::string>{"", "A", "a", "ab", "abc", "b", "\xff"}), keys);
}

TEST(VariantTest, EmptyAndSize)
{
  EXPECT_TRUE(CVariant().empty());
  EXPECT_FALSE(CVariant::ConstNullValue.empty());
  EXPECT_FALSE(CVariant(0).empty());
  EXPECT_TRUE(CVariant("").empty());
  EXPECT_TRUE(CVariant(std::wstring()).empty());
  EXPECT_EQ(0u, CVariant(123).size());
  EXPECT_EQ(3u, CVariant(std::wstring(L"\u00e4bc")).size());
  EXPECT_EQ(4u, CVariant("\xc3\xa4"
                         "bc")
                    .size());
}

TEST(VariantTest, Equality)
{
  EXPECT_FALSE(CVariant() == CVariant());
  CVariant null;
  EXPECT_FALSE(null == null);
  EXPECT_FALSE(CVariant::ConstNullValue == CVariant::ConstNullValue);
  EXPECT_FALSE(CVariant(1) == CVariant(1u));
  EXPECT_FALSE(CVariant(1) == CVariant(1.0));
  EXPECT_FALSE(CVariant(std::nan("")) == CVariant(std::nan("")));
  EXPECT_TRUE(CVariant(1) == CVariant(int64_t{1}));
  EXPECT_TRUE(CVariant("a") == CVariant(std::string("a")));
  EXPECT_FALSE(CVariant("a") == CVariant(std::wstring(L"a")));

  CVariant left;
  left["x"].push_back(1);
  left["x"].push_back("y");
  left["z"] = true;
  CVariant right(left);
  EXPECT_TRUE(left == right);
  right["x"].push_back(0.5);
  EXPECT_FALSE(left == right);
  CVariant reordered;
  reordered.push_back("y");
  reordered.push_back(1);
  EXPECT_FALSE(left["x"] == reordered);
}

TEST(VariantTest, CopyIsDeepAndMoveEmptiesTheSource)
{
  CVariant original;
  original["list"].push_back("a");
  CVariant copy(original);
  copy["list"].push_back("b");
  EXPECT_EQ(1u, original["list"].size());
  EXPECT_EQ(2u, copy["list"].size());

  CVariant number(5);
  CVariant target("old");
  target = std::move(number);
  // NOLINTNEXTLINE(bugprone-use-after-move)
  EXPECT_EQ(CVariant::VariantTypeNull, number.type());
  EXPECT_EQ(5, target.asInteger());

  CVariant moved(std::move(copy));
  // NOLINTNEXTLINE(bugprone-use-after-move)
  EXPECT_EQ(CVariant::VariantTypeNull, copy.type());
  EXPECT_EQ(2u, moved["list"].size());

  CVariant& alias = target;
  target = alias;
  EXPECT_EQ(5, target.asInteger());
}

TEST(VariantTest, AssigningAPartOfAValueToTheValue)
{
  CVariant tree;
  tree["inner"]["leaf"] = "kept";
  tree = tree["inner"];
  EXPECT_EQ("kept", tree["leaf"].asString());

  CVariant moved;
  moved["inner"]["leaf"] = "kept";
  moved = std::move(moved["inner"]);
  EXPECT_EQ("kept", moved["leaf"].asString());

  CVariant list;
  list.push_back("a");
  list[0u] = list;
  ASSERT_EQ(1u, list[0u].size());
  EXPECT_EQ("a", list[0u][0u].asString());
}

TEST(VariantTest, TextsOfEveryLengthSurviveCopyMoveAndClear)
{
  // Short texts are kept inside the value and long ones on the heap; the
  // lengths around the switch are where a slip would show.
  for (const size_t length : {0u, 1u, 15u, 16u, 46u, 47u, 48u, 49u, 200u})
  {
    std::string text(length, 'x');
    if (length > 1)
      text[length / 2] = '\0';
    const CVariant original(text);
    ASSERT_EQ(length, original.size()) << length;
    EXPECT_EQ(text, original.asString()) << length;
    EXPECT_EQ('\0', original.c_str()[length]) << length;

    CVariant copy(original);
    CVariant moved(std::move(copy));
    // NOLINTNEXTLINE(bugprone-use-after-move)
    EXPECT_EQ(CVariant::VariantTypeNull, copy.type()) << length;
    EXPECT_TRUE(moved == original) << length;
    CVariant assigned("other");
    assigned = moved;
    EXPECT_TRUE(assigned == original) << length;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == original) << length;

    assigned.clear();
    EXPECT_EQ(CVariant::VariantTypeString, assigned.type()) << length;
    EXPECT_TRUE(assigned.empty()) << length;
    EXPECT_STREQ("", assigned.c_str()) << length;
  }
  EXPECT_EQ(123, CVariant(std::string(60, ' ') + "123").asInteger());
  EXPECT_FALSE(CVariant(std::string(60, 'x')) == CVariant(std::string(61, 'x')));
}
