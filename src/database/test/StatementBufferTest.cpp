// The statement formatter without a server: C printf as the oracle for the
// number conversions, and its own rules where it differs.

#include "database/StatementBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using dbiplus::FormatStatementInto;
using dbiplus::StatementBuffer;
using dbiplus::TextEscaper;
using dbiplus::VaListArguments;

namespace
{

// Doubles single quotes, as a server without backslash escapes wants.
const TextEscaper DoubleQuotes = [](char* to, const char* from, size_t length) -> long {
  char* out = to;
  for (size_t i = 0; i < length; ++i)
  {
    if (from[i] == '\'')
      *out++ = '\'';
    *out++ = from[i];
  }
  *out = '\0';
  return out - to;
};

std::optional<std::string> FormatWith(const TextEscaper& escape, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  StatementBuffer buffer;
  {
    VaListArguments arguments(args);
    FormatStatementInto(buffer, format, arguments, escape);
  }
  va_end(args);
  return buffer.Text();
}

template<class... T>
std::string Format(const char* format, T... values)
{
  return FormatWith(DoubleQuotes, format, values...).value_or("<dropped>");
}

template<class... T>
std::string Printf(const char* format, T... values)
{
  char text[1024];
  std::snprintf(text, sizeof(text), format, values...);
  return text;
}

// Records which kinds of argument the formatter takes, in order.
class RecordingArguments : public dbiplus::StatementArguments
{
public:
  int NextInt() override { return Take('i', 7); }
  long NextLong() override { return Take('l', 7); }
  long long NextLongLong() override { return Take('L', 7); }
  double NextDouble() override { return Take('d', 1.5); }
  const char* NextText() override { return Take('s', "t"); }
  const void* NextPointer() override { return Take('p', static_cast<const void*>(this)); }
  int* NextCount() override { return Take('n', &count); }

  std::string taken;
  int count = -1;

private:
  template<class T>
  T Take(char kind, T value)
  {
    taken += kind;
    return value;
  }
};

TEST(StatementFormat, NumbersAsPrintfPrintsThem)
{
  const char* integerFormats[] = {"%d",   "%5d",   "%-5d|",  "%05d", "%+d",  "% d", "%i",
                                  "%.3d", "%x",    "%#x",    "%X",   "%#X",  "%o",  "%#o",
                                  "%u",   "%8.4x", "%-+6d|", "%c",   "[%3c]"};
  const int integers[] = {0, 7, 42, -42, 255, 65, 2147483647, -2147483647 - 1};
  for (const char* format : integerFormats)
  {
    for (const int value : integers)
    {
      // Like C, a character conversion of zero writes a zero byte; skip it here.
      if (std::strchr(format, 'c') != nullptr && static_cast<unsigned char>(value) == 0)
        continue;
      EXPECT_EQ(Format(format, value), Printf(format, value)) << format << " " << value;
    }
  }

  const long long wide[] = {0, 5000000000LL, -5000000000LL, std::numeric_limits<long long>::max(),
                            std::numeric_limits<long long>::min()};
  for (const char* format : {"%lld", "%llx", "%llu", "%20lld", "%ld", "%lX"})
  {
    for (const long long value : wide)
      EXPECT_EQ(Format(format, value), Printf(format, value)) << format << " " << value;
  }

  // No value sits on a rounding tie: there C rounds to even, this rounds up.
  const char* floatFormats[] = {"%f",   "%.2f", "%10.3f", "%-10.3f|", "%010.3f", "%+.1f",
                                "%e",   "%.3e", "%E",     "%12.4E",   "%g",      "%G",
                                "%.3g", "%#g",  "%.0f",   "%#.0f",    "%.10g",   "%+e"};
  const double floats[] = {0.0,       1.0,      -1.0,      3.14159265,  100000.0,
                           1000000.0, 0.0001,   0.0000123, 1234567.891, -98765.4321,
                           123.456,   0.001234, -2.75e-200};
  for (const char* format : floatFormats)
  {
    for (const double value : floats)
      EXPECT_EQ(Format(format, value), Printf(format, value)) << format << " " << value;
  }
  // Fixed notation of these would show digits beyond the 16 a double holds.
  for (const char* format : {"%e", "%.3E", "%g", "%#G", "%.10g"})
  {
    for (const double value : {1e100, -1e300, 6.02214076e23})
      EXPECT_EQ(Format(format, value), Printf(format, value)) << format << " " << value;
  }
}

TEST(StatementFormat, OwnRules)
{
  struct Case
  {
    std::string formatted;
    const char* expected;
  };
  const char* nothing = nullptr;
  char* freed = static_cast<char*>(std::malloc(6));
  std::strcpy(freed, "freed");
  const Case cases[] = {
      // Zero padding widens the precision, whatever precision was given.
      {Format("%05d", -42), "-0042"},
      {Format("%08.3d", 42), "00000042"},
      // A zero value has no alternate form; the prefix comes after the padding.
      {Format("%#x|%#o|%#x", 0, 8, 255), "0|010|0xff"},
      {Format("%#06x", 255), "0x0000ff"},
      {Format("%.0d", 0), "0"},
      // The second alternate form keeps one zero after the point.
      {Format("%.3g|%!.3g|%#.3g|%!g", 1.0, 1.0, 1.0, 2.5), "1|1.0|1.00|2.5"},
      // Past 16 significant digits every digit is 0.
      {Format("%.20f", 0.1), "0.10000000000000000000"},
      {Format("%.17g", 1.0 / 3), "0.3333333333333333"},
      {Format("%f|%f|%+f|%e", HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL), "Inf|-Inf|+Inf|Inf"},
      {Format("%f|%g", std::nan(""), std::nan("")), "NaN|NaN"},
      {Format("%5.1f|%-6g|", HUGE_VAL, 0.5), "  Inf|0.5   |"},
      // Texts: a null one is empty, or NULL for the escaping kinds.
      {Format("[%s][%5s][%-5s][%.3s][%.*s]", nothing, "ab", "ab", "abcdef", 2, "abcdef"),
       "[][   ab][ab   ][abc][ab]"},
      {Format("%q|%Q|%w|%Q", "it's", "it's", "it's", nothing), "it''s|'it''s'|it''s|NULL"},
      {Format("%q|%.4Q|%8Q|%-8q|", nothing, nothing, "x", "x'"), "(NULL)|NULL|     'x'|x''     |"},
      {Format("%.2q|%.2Q", "a'b", "a'b"), "a''|'a'''"},
      {Format("%z!", freed), "freed!"},
      // A character repeats to the precision.
      {Format("%.3c|%.0c|%c", 'x', 'y', 'z'), "xxx||z"},
      // Widths and precisions from the arguments; a negative width left-justifies.
      {Format("[%*d][%*d][%.*d]", 4, 1, -4, 1, -3, 1), "[   1][1   ][001]"},
      {Format("100%%|%5%|%-3%|"), "100%|    %|%  |"},
      {Format("%p|%#p", reinterpret_cast<void*>(0xbeef), reinterpret_cast<void*>(0xbeef)),
       "BEEF|0xBEEF"},
      // Widths stop at 340, precisions at 310 (165 decimals for floats).
      {std::to_string(Format("%400d", 1).size()), "340"},
      {std::to_string(Format("%.400d", 1).size()), "310"},
      {std::to_string(Format("%.400f", 1.0).size()), "167"},
      {std::to_string(Format("%*d", -2147483647 - 1, 1).size()), "340"},
      {std::to_string(Format("%99999999999999999999d", 1).size()), "340"},
      // Strings are not bounded by the number precision limit.
      {std::to_string(Format("%.400s", std::string(500, 'a').c_str()).size()), "400"},
      // A conversion it does not know ends the text there.
      {Format("id=%I64d AND x=%d", 1LL, 2), "id="},
      {Format("a%lllb", 1), "a"},
      {Format("a%k%d", 1), "a"},
      // A format ending in '%' keeps it; one ending inside a conversion stops.
      {Format("50%"), "50%"},
      {Format("ab%-5"), "ab"},
      {Format("ab%l"), "ab"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.formatted, c.expected);

  int count = -1;
  EXPECT_EQ(Format("abc%n%5d", &count, 1), "abc    1");
  EXPECT_EQ(count, 3);
}

// Each conversion takes exactly the arguments it has, in order, and the
// formatter takes none after the point where it stops.
TEST(StatementFormat, TakesOnlyTheArgumentsItsConversionsHave)
{
  struct Case
  {
    const char* format;
    const char* taken;
  };
  const Case cases[] = {
      {"%d %i %u %x %o %c", "iiiiii"},
      {"%ld %lu %lld %llx %lli", "llLLL"},
      {"%f %e %g %E %G", "ddddd"},
      {"%s %q %Q %w", "ssss"},
      {"%p %n %% %5%", "pn"},
      {"%*d %.*f %*.*s %-*c", "iiidiisii"},
      {"%lp", "p"},
      {"%d %I64d %d", "i"},
      {"%*", "i"},
      {"plain text", ""},
  };
  for (const Case& c : cases)
  {
    RecordingArguments arguments;
    StatementBuffer buffer;
    FormatStatementInto(buffer, c.format, arguments, DoubleQuotes);
    EXPECT_EQ(arguments.taken, c.taken) << c.format;
  }
}

TEST(StatementFormat, EscapingThatFailsDropsTheStatement)
{
  const TextEscaper failing = [](char*, const char*, size_t) -> long { return -1; };
  EXPECT_EQ(FormatWith(failing, "SELECT '%q'", "a"), std::nullopt);
  EXPECT_EQ(FormatWith(TextEscaper(), "SELECT %Q", "a"), std::nullopt) << "nothing to escape with";
  EXPECT_EQ(FormatWith(TextEscaper(), "SELECT %d, '%s'", 1, "a"), "SELECT 1, 'a'")
      << "only the escaping kinds need one";

  // An escaped text beyond the inline space is escaped in a block of its own.
  const std::string quotes(1000, '\'');
  EXPECT_EQ(FormatWith(DoubleQuotes, "%Q", quotes.c_str()), "'" + std::string(2000, '\'') + "'");
}

TEST(StatementBuffer, GrowsExactlyAndDropsWhatIsTooBig)
{
  StatementBuffer buffer;
  buffer.Append(std::string(349, 'a').data(), 349);
  EXPECT_TRUE(buffer.IsInline()) << "349 bytes and the terminator fit inline";
  buffer.Append("b", 1);
  EXPECT_FALSE(buffer.IsInline());
  buffer.AppendSpaces(3);
  EXPECT_EQ(buffer.Text(), std::string(349, 'a') + "b   ");

  // The maximum counts the terminator; it applies once the text leaves the
  // inline space.
  StatementBuffer bounded(1000);
  bounded.Append(std::string(999, 'x').data(), 999);
  EXPECT_EQ(bounded.Text(), std::string(999, 'x'));
  bounded.Append("y", 1);
  EXPECT_TRUE(bounded.IsTooBig());
  EXPECT_EQ(bounded.Text(), std::nullopt);
  bounded.Append("z", 1);
  EXPECT_EQ(bounded.Length(), 0u) << "a dropped text takes nothing more";

  // The formatter stops at the first append that is dropped.
  StatementBuffer statement(400);
  RecordingArguments arguments;
  FormatStatementInto(statement, "%s%s%d", arguments, DoubleQuotes);
  EXPECT_EQ(statement.Text(), "tt7");
  const std::string tooLong = std::string(400, 'x') + "%d%d";
  FormatStatementInto(statement, tooLong.c_str(), arguments, DoubleQuotes);
  EXPECT_TRUE(statement.IsTooBig());
  EXPECT_EQ(arguments.taken, "ssi") << "no argument is taken for a text already dropped";
}

} // namespace
