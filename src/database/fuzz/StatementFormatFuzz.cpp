// Formats statements whose format strings come from a fixed alphabet of
// conversion characters, flags, widths and precisions, each with the
// arguments its conversions have, as a caller passes them. The formatter
// must take exactly those arguments, in order and of the right kind (a
// prefix of them once the text is dropped), never more, and keep its
// output within its maximum.
//
// Input: the format; a byte outside the alphabet stands for the alphabet's
// character at its value modulo the alphabet's size.

#include "database/StatementBuffer.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr char Alphabet[] = "%%%-+ #!0123456789*.lldiuoxXpfeEgGcszqQwn%Ik'\\a";
constexpr size_t Maximum = 4096;

enum class Kind
{
  Int,
  Long,
  LongLong,
  Double,
  Text,
  FreedText,
  Pointer,
  Count,
};

// The arguments a format's conversions have, read the way a caller writes
// them, apart from the formatter.
std::vector<Kind> ArgumentsOf(const std::string& format)
{
  std::vector<Kind> kinds;
  for (size_t i = 0; i < format.size(); ++i)
  {
    if (format[i] != '%')
      continue;
    ++i;
    while (i < format.size() && std::strchr("-+ #!0", format[i]) != nullptr)
      ++i;
    // A width or precision is a '*' or digits, not both.
    const auto sizeOf = [&] {
      if (i < format.size() && format[i] == '*')
      {
        kinds.push_back(Kind::Int);
        ++i;
        return;
      }
      while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        ++i;
    };
    sizeOf();
    if (i < format.size() && format[i] == '.')
    {
      ++i;
      sizeOf();
    }
    int longs = 0;
    while (longs < 2 && i < format.size() && format[i] == 'l')
    {
      ++longs;
      ++i;
    }
    if (i >= format.size())
      return kinds;
    const char c = format[i];
    if (std::strchr("diouxX", c) != nullptr)
      kinds.push_back(longs == 2 ? Kind::LongLong : longs == 1 ? Kind::Long : Kind::Int);
    else if (c == 'c')
      kinds.push_back(Kind::Int);
    else if (std::strchr("feEgG", c) != nullptr)
      kinds.push_back(Kind::Double);
    else if (std::strchr("sqQw", c) != nullptr)
      kinds.push_back(Kind::Text);
    else if (c == 'z')
      kinds.push_back(Kind::FreedText);
    else if (c == 'p')
      kinds.push_back(Kind::Pointer);
    else if (c == 'n')
      kinds.push_back(Kind::Count);
    else if (c != '%')
      return kinds;
  }
  return kinds;
}

// Hands out the expected arguments and stops the run at the first one the
// formatter asks for that the format does not have.
class CheckedArguments : public dbiplus::StatementArguments
{
public:
  CheckedArguments(std::vector<Kind> kinds, uint32_t seed) : m_kinds(std::move(kinds)), m_seed(seed)
  {}

  int NextInt() override
  {
    Take(Kind::Int);
    static const int values[] = {0, 1, -1, 42, 340, 341, 310, -340, INT_MAX, INT_MIN, 65, 39};
    return values[Next() % std::size(values)];
  }
  long NextLong() override
  {
    Take(Kind::Long);
    static const long values[] = {0, -5000000000L, std::numeric_limits<long>::min(),
                                  std::numeric_limits<long>::max()};
    return values[Next() % std::size(values)];
  }
  long long NextLongLong() override
  {
    Take(Kind::LongLong);
    static const long long values[] = {0, 5000000000LL, std::numeric_limits<long long>::min(),
                                       std::numeric_limits<long long>::max()};
    return values[Next() % std::size(values)];
  }
  double NextDouble() override
  {
    Take(Kind::Double);
    static const double values[] = {0.0,    -0.0,   1.0,       -2.5,
                                    1e308,  5e-324, HUGE_VAL,  -HUGE_VAL,
                                    NAN,    0.1,    123456.75, 9.9999999999999999e22,
                                    1e-300, -1e100, 0.5,       std::numeric_limits<double>::max()};
    return values[Next() % std::size(values)];
  }
  // 's', 'q', 'Q', 'w' take a text that may be null; 'z' a heap copy that
  // the formatter frees.
  const char* NextText() override
  {
    const Kind kind = Take(Kind::Text);
    const std::string& text = Text();
    if (kind == Kind::FreedText)
      return strdup(text.c_str());
    return Next() % 5 == 0 ? nullptr : text.c_str();
  }
  const void* NextPointer() override
  {
    Take(Kind::Pointer);
    return this;
  }
  int* NextCount() override
  {
    Take(Kind::Count);
    return &m_count;
  }

  size_t Taken() const { return m_taken; }
  size_t Expected() const { return m_kinds.size(); }

private:
  Kind Take(Kind kind)
  {
    if (m_taken >= m_kinds.size())
      __builtin_trap(); // an argument the format does not have
    const Kind expected = m_kinds[m_taken++];
    if (expected != kind && !(expected == Kind::FreedText && kind == Kind::Text))
      __builtin_trap(); // of another kind than the conversion's
    return expected;
  }

  uint32_t Next()
  {
    m_seed = m_seed * 1103515245u + 12345u;
    return m_seed >> 8;
  }

  const std::string& Text()
  {
    static const std::string texts[] = {
        "", "it's", "a\\b", std::string(600, '\''), "\xe6\x9d\xb1\xe4\xba\xac", "%s%n"};
    return texts[Next() % std::size(texts)];
  }

  std::vector<Kind> m_kinds;
  uint32_t m_seed;
  size_t m_taken = 0;
  int m_count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr size_t letters = sizeof(Alphabet) - 1;
  std::string format;
  uint32_t seed = 2166136261u;
  for (size_t i = 0; i < size; ++i)
  {
    const char c = static_cast<char>(data[i]);
    format += c != '\0' && std::memchr(Alphabet, c, letters) != nullptr
                  ? c
                  : Alphabet[data[i] % letters];
    seed = (seed ^ data[i]) * 16777619u;
  }

  CheckedArguments arguments(ArgumentsOf(format), seed);
  dbiplus::StatementBuffer buffer(Maximum);
  const dbiplus::TextEscaper escape = [](char* to, const char* from, size_t length) -> long {
    char* out = to;
    for (size_t i = 0; i < length; ++i)
    {
      if (from[i] == '\'' || from[i] == '\\')
        *out++ = from[i];
      *out++ = from[i];
    }
    return out - to;
  };
  dbiplus::FormatStatementInto(buffer, format.c_str(), arguments, escape);

  if (buffer.Length() >= Maximum)
    __builtin_trap();
  // A text that was not dropped took every argument its format has, up to
  // the first conversion the formatter does not know.
  if (!buffer.IsDropped() && arguments.Taken() != arguments.Expected())
    __builtin_trap();
  return 0;
}
