/*
 * Checks how a value stored as one kind reads through getters of other types. A table pairs stored
 * values with the expected answer of each getter, and further tests take strtoll and snprintf as
 * the reference for reading and printing numbers. The remaining ones cover reals that no 64-bit
 * integer can hold, and what copying, assigning and the NULL flag do to kind and content. Each
 * test builds its own values, so they can run in any order.
 */
#include "database/FieldValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using dbiplus::FieldKind;
using dbiplus::FieldValue;

namespace
{

// One value with the answer expected from each getter. The rows of the table are filled by
// position, so a new field has to be added at the same place in each row.
struct Reading
{
  const char* what;
  FieldValue value;
  std::string text;
  bool boolean;
  char character;
  int16_t shortValue;
  int32_t intValue;
  uint32_t uintValue;
  int64_t int64Value;
  double doubleValue;
};

FieldValue Text(const char* text)
{
  return FieldValue(std::string(text));
}

// Every getter of every kind, with the readings the library databases rely
// on: text flags, the low bits of wide integers, reals truncated toward zero.
TEST(FieldValue, EachKindReadsThroughEveryGetter)
{
  // Narrow getters keep the low bits: 70000 as a short is 70000 - 65536 = 4464, and -2 as an
  // unsigned int is 4294967294. As booleans, only the texts "1" and "true" in the table count as
  // true, so "42abc" is false although it reads as 42. Numbers are true when not zero, while the
  // char 't' is true and reads as its code 116.
  const Reading readings[] = {
      {"text 1", Text("1"), "1", true, '1', 1, 1, 1, 1, 1.0},
      {"text 0", Text("0"), "0", false, '0', 0, 0, 0, 0, 0.0},
      {"empty text", Text(""), "", false, '\0', 0, 0, 0, 0, 0.0},
      {"text TRUE", Text("TRUE"), "TRUE", false, 'T', 0, 0, 0, 0, 0.0},
      {"text yes", Text("yes"), "yes", false, 'y', 0, 0, 0, 0, 0.0},
      {"text true", Text("true"), "true", true, 't', 0, 0, 0, 0, 0.0},
      {"text with trailing", Text("42abc"), "42abc", false, '4', 42, 42, 42, 42, 42.0},
      {"text 70000", Text("70000"), "70000", false, '7', 4464, 70000, 70000, 70000, 70000.0},
      {"text -2.5", Text("-2.5"), "-2.5", false, '-', -2, -2, 4294967294u, -2, -2.5},
      {"bool true", FieldValue(true), "True", true, 'T', 1, 1, 1, 1, 1.0},
      {"bool false", FieldValue(false), "False", false, 'F', 0, 0, 0, 0, 0.0},
      {"char t", FieldValue('t'), "t", true, 't', 116, 116, 116, 116, 116.0},
      {"char minus", FieldValue(char(-3)), std::string(1, char(-3)), false, char(-3), -3, -3,
       4294967293u, -3, -3.0},
      {"short", FieldValue(int16_t(-7)), "-7", true, '-', -7, -7, 4294967289u, -7, -7.0},
      {"unsigned short", FieldValue(uint16_t(65535)), "65535", true, '6', -1, 65535, 65535, 65535,
       65535.0},
      {"int", FieldValue(int32_t(42)), "42", true, '4', 42, 42, 42, 42, 42.0},
      {"int minus one", FieldValue(int32_t(-1)), "-1", true, '-', -1, -1, 4294967295u, -1, -1.0},
      {"unsigned int above int range", FieldValue(uint32_t(3000000000u)), "3000000000", true, '3',
       static_cast<int16_t>(3000000000u & 0xffff), static_cast<int32_t>(3000000000u), 3000000000u,
       3000000000, 3000000000.0},
      {"float", FieldValue(1.5f), "1.500000", true, '1', 1, 1, 1, 1, 1.5},
      {"double 2.5", FieldValue(2.5), "2.500000", true, '2', 2, 2, 2, 2, 2.5},
      {"double -2.5", FieldValue(-2.5), "-2.500000", true, '-', -2, -2, 4294967294u, -2, -2.5},
      {"64-bit 2^32+5", FieldValue(int64_t((1LL << 32) + 5)), "4294967301", true, '4', 5, 5, 5,
       (1LL << 32) + 5, 4294967301.0},
  };

  for (const Reading& r : readings)
  {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.value.GetAsString(), r.text);
    std::string buffer;
    EXPECT_EQ(r.value.GetAsStringView(buffer), r.text);
    EXPECT_EQ(r.value.GetAsBool(), r.boolean);
    EXPECT_EQ(r.value.GetAsChar(), r.character);
    EXPECT_EQ(r.value.GetAsShort(), r.shortValue);
    EXPECT_EQ(r.value.GetAsInt(), r.intValue);
    EXPECT_EQ(r.value.GetAsUInt(), r.uintValue);
    EXPECT_EQ(r.value.GetAsInt64(), r.int64Value);
    EXPECT_DOUBLE_EQ(r.value.GetAsDouble(), r.doubleValue);
    // The float answer is the double answer narrowed, so the table needs no column for it.
    EXPECT_FLOAT_EQ(r.value.GetAsFloat(), static_cast<float>(r.doubleValue));
    EXPECT_FALSE(r.value.IsNull());
  }
}

// Texts read as numbers as atoi reads them, whatever their form: strtoll
// is the oracle, its clamping to the long range included.
TEST(FieldValue, TextsReadAsIntegersAsStrtollReadsThem)
{
  // Comma-separated, the first one empty.
  const std::string listed =
      ",0,7,-7,+7,-,+,--5,+-5,-+5,12abc,1.9,-0, 12,\t-3,\n+4,\v5,\f6,\r7,  ,x12,2147483647,"
      "2147483648,-2147483649,4294967296,999999999999999999,-999999999999999999,"
      "1000000000000000000,9223372036854775807,9223372036854775808,-9223372036854775808,"
      "-9223372036854775809,99999999999999999999999,000000000000000000000000042,"
      "-000000000000000000042,123456789012345678x,1234567890123456789x";
  std::vector<std::string> texts;
  // For the last piece find returns npos, which substr takes as "the rest". The step then wraps at
  // round to 0, but the condition ends the loop before it is used.
  for (size_t at = 0, end = 0; end != std::string::npos; at = end + 1)
  {
    end = listed.find(',', at);
    texts.push_back(listed.substr(at, end == std::string::npos ? end : end - at));
  }
  // Zero bytes: "12", zero, "34"; zero, "5".
  texts.push_back(std::string("12\00034", 5));
  // An octal escape takes at most three digits, so this is a zero byte and the character 5. The
  // length is passed because the constructor would otherwise stop at the zero byte.
  texts.push_back(std::string("\0005", 2));
  for (const std::string& text : texts)
  {
    SCOPED_TRACE("\"" + text + "\"");
    // c_str() lets strtoll stop at a zero byte, so the two texts added last are expected to read
    // as 12 and 0.
    const long long expected = std::strtoll(text.c_str(), nullptr, 10);
    const FieldValue value(text);
    EXPECT_EQ(value.GetAsInt64(), expected);
    // The narrower getters are expected to cut the 64-bit reading, not to clamp it: "2147483648"
    // gives -2147483648 as an int, and "4294967296" gives 0.
    EXPECT_EQ(value.GetAsInt(), static_cast<int32_t>(expected));
    EXPECT_EQ(value.GetAsShort(), static_cast<int16_t>(expected));
  }
}

// Reals far outside the integer range, and NaN, read as numbers without
// undefined behaviour (the sanitizer would stop the test).
TEST(FieldValue, RealsOutsideTheIntegerRangeSaturate)
{
  EXPECT_EQ(FieldValue(1e300).GetAsInt64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(FieldValue(-1e300).GetAsInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(FieldValue(std::nan("")).GetAsInt(), 0);
  // NaN is not equal to zero and so counts as true, although its integer reading is 0.
  EXPECT_TRUE(FieldValue(std::nan("")).GetAsBool());
  // "%f" writes 1e300 with all of its 301 digits before the point; only the start is compared.
  EXPECT_EQ(FieldValue(1e300).GetAsString().substr(0, 4), "1000");
}

// The texts are printf's "%d" family and "%f", rounding included.
TEST(FieldValue, NumbersPrintAsPrintfDoes)
{
  // The largest double needs 309 digits, a point and 6 decimals, 316 characters, so the buffer
  // holds each text of this test whole.
  const auto printf = [](const char* format, auto value) {
    char buffer[400];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return std::string(buffer);
  };
  // The small values lie around the sixth decimal, where rounding decides the last digit. -0.0 and
  // -1e-300 must both keep their sign and print as -0.000000.
  for (const double d :
       {0.1, 1e-7, 5e-7, 2.0000005, 0.0000025, 123456.789, -0.0, -1e-300,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()})
  {
    EXPECT_EQ(FieldValue(d).GetAsString(), printf("%f", d)) << d;
    EXPECT_EQ(FieldValue(static_cast<float>(d)).GetAsString(),
              printf("%f", static_cast<double>(static_cast<float>(d))))
        << d;
  }
  // The smallest 64-bit integer has no positive counterpart, so printing it by negating first
  // would overflow.
  for (const int64_t i : {std::numeric_limits<int64_t>::min(), int64_t{-1}, int64_t{0},
                          std::numeric_limits<int64_t>::max()})
    EXPECT_EQ(FieldValue(i).GetAsString(), printf("%lld", static_cast<long long>(i)));
  EXPECT_EQ(FieldValue(std::numeric_limits<int32_t>::min()).GetAsString(), "-2147483648");
  EXPECT_EQ(FieldValue(std::numeric_limits<uint32_t>::max()).GetAsString(), "4294967295");
}

TEST(FieldValue, CopiesKeepKindDatumAndNullFlag)
{
  // A value made without arguments is of kind Text and empty. SetNull only raises the flag, and
  // the copy has to bring all three along.
  FieldValue null;
  null.SetNull(true);
  FieldValue copy = null;
  EXPECT_TRUE(copy.IsNull());
  EXPECT_EQ(copy.GetType(), FieldKind::Text);
  EXPECT_EQ(copy.GetAsString(), "");

  FieldValue number(int64_t(-9));
  FieldValue assigned(std::string("text"));
  // The target held a text before, so the assignment has to replace its kind together with its
  // content.
  assigned = number;
  EXPECT_EQ(assigned.GetType(), FieldKind::Int64);
  EXPECT_EQ(assigned.GetAsInt64(), -9);
  EXPECT_FALSE(assigned.IsNull());

  FieldValue& self = assigned;
  // Assigning a value to itself must keep its content. An assignment that cleared the target
  // before reading the source would lose it here.
  assigned = self;
  EXPECT_EQ(assigned.GetAsInt64(), -9);

  // Setting text makes a text value and leaves the NULL flag alone.
  assigned.SetNull(true);
  assigned.SetAsString("again");
  EXPECT_EQ(assigned.GetType(), FieldKind::Text);
  EXPECT_EQ(assigned.GetAsString(), "again");
  EXPECT_TRUE(assigned.IsNull());
}

} // namespace
