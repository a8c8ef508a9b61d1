/*
 * Turns a printf-like format and its arguments into statement text, collected in a buffer that
 * starts in inline storage and moves to the heap when it outgrows it. FormatStatementInto copies
 * literal runs, parses each specification into a Spec and looks the letter up in a table. Numbers
 * and single characters are built in a fixed-size Piece, while texts go to the buffer straight or
 * through the escaper. AppendPadded then applies the width in either case. Running too big, out of
 * memory or into a failed escape releases the collected text and marks the buffer, which the loop
 * checks before it goes on.
 */
#include "database/StatementBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dbiplus
{
namespace
{

// These three caps keep a number, a padded number or a repeated character within the fixed array
// of Piece. Raising one means checking that array's size again.
constexpr int MaxWidth = 340;
constexpr int MaxPrecision = 310;
constexpr int MaxFloatPrecision = 165;
// Exponents beyond this print as infinity.
constexpr int MaxExponent = 350;
// Digits past these are printed as '0': a double holds no more.
constexpr int SignificantDigits = 16;

// Both alphabets in one string: a conversion's offset picks the half. With offset 16, the hex
// digit 15 is at index 31, 'f'; with offset 0 it is 'F'.
constexpr char DigitSet[] = "0123456789ABCDEF0123456789abcdef";
constexpr int UpperDigits = 0;
constexpr int LowerDigits = 16;

enum class Kind
{
  Integer,
  Pointer,
  Fixed,
  Exponent,
  Generic,
  Text,
  FreedText,
  Escaped,
  EscapedQuoted,
  Character,
  Count,
  Percent,
};

struct Conversion
{
  char character;
  Kind kind;
  int base;
  bool isSigned;
  // Offset into DigitSet, not a count.
  int digits;
  char exponentLetter;
  // Put before the digits under the '#' flag, unless the value is zero.
  const char* prefix;
};

// Searched in this order.
constexpr Conversion Conversions[] = {
    {'d', Kind::Integer, 10, true, UpperDigits, 0, ""},
    {'s', Kind::Text, 0, false, 0, 0, ""},
    {'g', Kind::Generic, 0, true, 0, 'e', ""},
    {'z', Kind::FreedText, 0, false, 0, 0, ""},
    {'q', Kind::Escaped, 0, false, 0, 0, ""},
    {'Q', Kind::EscapedQuoted, 0, false, 0, 0, ""},
    {'w', Kind::Escaped, 0, false, 0, 0, ""},
    {'c', Kind::Character, 0, false, 0, 0, ""},
    {'o', Kind::Integer, 8, false, UpperDigits, 0, "0"},
    {'u', Kind::Integer, 10, false, UpperDigits, 0, ""},
    {'x', Kind::Integer, 16, false, LowerDigits, 0, "0x"},
    {'X', Kind::Integer, 16, false, UpperDigits, 0, "0X"},
    {'f', Kind::Fixed, 0, true, 0, 0, ""},
    {'e', Kind::Exponent, 0, true, 0, 'e', ""},
    {'E', Kind::Exponent, 0, true, 0, 'E', ""},
    {'G', Kind::Generic, 0, true, 0, 'E', ""},
    {'i', Kind::Integer, 10, true, UpperDigits, 0, ""},
    {'n', Kind::Count, 0, false, 0, 0, ""},
    {'%', Kind::Percent, 0, false, 0, 0, ""},
    {'p', Kind::Pointer, 16, false, UpperDigits, 0, "0x"},
};

const Conversion* FindConversion(char c)
{
  for (const Conversion& conversion : Conversions)
  {
    if (conversion.character == c)
      return &conversion;
  }
  return nullptr;
}

bool IsTextKind(Kind kind)
{
  return kind == Kind::Text || kind == Kind::FreedText || kind == Kind::Escaped ||
         kind == Kind::EscapedQuoted;
}

struct Spec
{
  bool leftJustify = false;
  bool plusSign = false;
  bool blankSign = false;
  bool alternate = false;
  bool alternate2 = false;
  bool zeroPad = false;
  int width = 0;
  // -1: none given.
  int precision = -1;
  // 0 none, 1 'l', 2 'll'.
  int longs = 0;
};

// Decimal digits into a bounded int: a longer run only stays at the bound.
int ReadNumber(const char*& p, int bound)
{
  // Wider than int, because a value at the bound INT_MAX is still multiplied by 10 before it is
  // cut back. With bound 340, "999" goes 9, 99, 340; no digits at all give 0.
  long long value = 0;
  while (*p >= '0' && *p <= '9')
  {
    value = std::min<long long>(value * 10 + (*p - '0'), bound);
    ++p;
  }
  return static_cast<int>(value);
}

// std::abs of INT_MIN is undefined, so that one value becomes INT_MAX.
int Magnitude(int value)
{
  return value == INT_MIN ? INT_MAX : std::abs(value);
}

// One conversion's text, built in place; writes beyond the capacity are
// dropped, which the sizes below never reach.
class Piece
{
public:
  void Put(char c)
  {
    if (m_length < sizeof(m_data))
      m_data[m_length++] = c;
  }
  void Put(const char* text)
  {
    while (*text != '\0')
      Put(*text++);
  }
  char Last() const { return m_length > 0 ? m_data[m_length - 1] : '\0'; }
  void Pop()
  {
    if (m_length > 0)
      --m_length;
  }
  // Inserts count copies of c at position.
  void Insert(size_t position, size_t count, char c)
  {
    // Cut to the room left first, so that the move below cannot run past the array.
    count = std::min(count, sizeof(m_data) - m_length);
    std::memmove(m_data + position + count, m_data + position, m_length - position);
    std::memset(m_data + position, c, count);
    m_length += count;
  }
  void Reverse(size_t from) { std::reverse(m_data + from, m_data + m_length); }
  const char* Data() const { return m_data; }
  size_t Length() const { return m_length; }

private:
  // Sign, 351 integer digits, point, 170 decimals, exponent: well below.
  char m_data[640];
  size_t m_length = 0;
};

// '\0' stands for no sign. A minus wins over '+', and '+' over the blank.
char SignOf(const Spec& spec, bool negative)
{
  if (negative)
    return '-';
  if (spec.plusSign)
    return '+';
  if (spec.blankSign)
    return ' ';
  return '\0';
}

void FormatInteger(Piece& piece, const Conversion& conversion, Spec spec,
                   StatementArguments& arguments)
{
  uint64_t magnitude = 0;
  char sign = '\0';
  if (conversion.kind == Kind::Pointer)
  {
    magnitude = reinterpret_cast<uintptr_t>(arguments.NextPointer());
  }
  else if (conversion.isSigned)
  {
    int64_t value = 0;
    if (spec.longs == 2)
      value = arguments.NextLongLong();
    else if (spec.longs == 1)
      value = arguments.NextLong();
    else
      value = arguments.NextInt();
    // Negated as unsigned, since the smallest int64_t has no positive counterpart in its own type.
    magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    sign = SignOf(spec, value < 0);
  }
  else if (spec.longs == 2)
  {
    magnitude = static_cast<unsigned long long>(arguments.NextLongLong());
  }
  else if (spec.longs == 1)
  {
    magnitude = static_cast<unsigned long>(arguments.NextLong());
  }
  else
  {
    magnitude = static_cast<unsigned>(arguments.NextInt());
  }

  // Zero gets no prefix: "%#x" of 0 is "0". The spec is a copy, so this does not reach the caller.
  if (magnitude == 0)
    spec.alternate = false;
  int precision = std::max(spec.precision, 0);
  // Zero padding is done as extra precision, with one place kept for the sign. "%05d" of -42 asks
  // for 4 digits and gives "-0042". A prefix is not counted, so "%#06x" of 255 gives "0x0000ff",
  // eight wide.
  if (spec.zeroPad)
    precision = std::max(precision, spec.width - (sign != '\0' ? 1 : 0));

  // Built backwards, then turned round.
  const int base = conversion.base;
  int digits = 0;
  // Runs at least once, so that zero still prints a digit.
  do
  {
    piece.Put(DigitSet[conversion.digits + static_cast<int>(magnitude % base)]);
    magnitude /= base;
    ++digits;
  } while (magnitude > 0);
  for (; digits < precision; ++digits)
    piece.Put('0');
  if (sign != '\0')
    piece.Put(sign);
  if (spec.alternate)
  {
    // The prefix goes in from its end, because the reversal below turns it round with the digits.
    for (const char* p = conversion.prefix + std::strlen(conversion.prefix);
         p != conversion.prefix;)
      piece.Put(*--p);
  }
  piece.Reverse(0);
}

// Takes the leading digit off a value scaled to below 10 and moves the next one up. Once
// `significant` is used up it returns '0' and leaves the value alone.
char NextDigit(long double& value, int& significant)
{
  if (significant <= 0)
    return '0';
  --significant;
  const int digit = std::clamp(static_cast<int>(value), 0, 9);
  value = (value - digit) * 10.0L;
  return static_cast<char>('0' + digit);
}

void FormatFloat(Piece& piece, const Conversion& conversion, const Spec& spec,
                 StatementArguments& arguments)
{
  double argument = arguments.NextDouble();
  int precision = spec.precision < 0 ? 6 : std::min(spec.precision, MaxFloatPrecision);
  // NaN has no digits; converting it to one is undefined.
  if (std::isnan(argument))
  {
    piece.Put("NaN");
    return;
  }
  const bool negative = argument < 0;
  const char sign = SignOf(spec, negative);
  long double value = negative ? -static_cast<long double>(argument) : argument;

  Kind form = conversion.kind;
  // For 'g' the precision counts significant digits, and one of them stands before the point: the
  // default 6 becomes 5 decimals.
  if (form == Kind::Generic && precision > 0)
    --precision;
  // Half a unit of the last printed decimal, 0.005 for precision 2. Adding it lets the digits
  // simply be cut off afterwards.
  long double rounder = 0.5L;
  for (int i = precision; i > 0; --i)
    rounder *= 0.1L;
  // Fixed notation rounds before scaling, since its decimals count from the point of the unscaled
  // value. "%.2f" of 0.996 becomes 1.001 here, so the carry is already in when the exponent is
  // found, and "1.00" is printed.
  if (form == Kind::Fixed)
    value += rounder;

  int exponent = 0;
  // Scales the value to at least 1 and below 10, in big steps first. Zero must stay out, as
  // multiplying would never bring it up to 1. Infinity does not shrink when divided; the exponent
  // bound ends those loops, at 352 after eleven steps of 32.
  if (value > 0)
  {
    while (value >= 1e32L && exponent <= MaxExponent)
    {
      value /= 1e32L;
      exponent += 32;
    }
    while (value >= 1e8L && exponent <= MaxExponent)
    {
      value /= 1e8L;
      exponent += 8;
    }
    while (value >= 10.0L && exponent <= MaxExponent)
    {
      value /= 10.0L;
      ++exponent;
    }
    while (value < 1e-8L)
    {
      value *= 1e8L;
      exponent -= 8;
    }
    while (value < 1.0L)
    {
      value *= 10.0L;
      --exponent;
    }
    if (exponent > MaxExponent)
    {
      piece.Put(negative ? "-Inf" : spec.plusSign ? "+Inf" : "Inf");
      return;
    }
  }

  if (form != Kind::Fixed)
  {
    // The other forms round on the scaled value, which can carry to 10: "%e" of 9.9999996 becomes
    // 1.000000e+01.
    value += rounder;
    if (value >= 10.0L)
    {
      value /= 10.0L;
      ++exponent;
    }
  }

  bool removeTrailingZeros = false;
  if (form == Kind::Generic)
  {
    removeTrailingZeros = !spec.alternate;
    // With the default precision, now 5, 1234567 has exponent 6 and prints as 1.23457e+06. 1234.5
    // has exponent 3 and stays fixed with 5 - 3 = 2 decimals, 1234.50, before the trailing zero
    // goes.
    if (exponent < -4 || exponent > precision)
    {
      form = Kind::Exponent;
    }
    else
    {
      precision -= exponent;
      form = Kind::Fixed;
    }
  }

  int significant = SignificantDigits;
  if (sign != '\0')
    piece.Put(sign);
  int e2 = form == Kind::Fixed ? exponent : 0;
  if (e2 < 0)
  {
    piece.Put('0');
  }
  else
  {
    for (; e2 >= 0; --e2)
      piece.Put(NextDigit(value, significant));
  }
  const bool point = precision > 0 || spec.alternate || spec.alternate2;
  if (point)
    piece.Put('.');
  // For a value below 1, e2 is still its negative exponent: these are the zeros between the point
  // and the first digit, and they use up precision. Exponent -4 gives three of them, as in
  // 0.0001234. Otherwise e2 is 0 here and nothing is added.
  for (++e2; e2 < 0; --precision, ++e2)
    piece.Put('0');
  for (; precision > 0; --precision)
    piece.Put(NextDigit(value, significant));

  // Without a point the zeros belong to the integer: "%g" of 100000 has no decimals left and must
  // keep all its digits.
  if (removeTrailingZeros && point)
  {
    while (piece.Last() == '0')
      piece.Pop();
    if (piece.Last() == '.')
    {
      // With '!' one decimal stays, so "%!g" of 1 gives "1.0" and not "1".
      if (spec.alternate2)
        piece.Put('0');
      else
        piece.Pop();
    }
  }

  if (form == Kind::Exponent)
  {
    piece.Put(conversion.exponentLetter);
    int shown = exponent;
    if (shown < 0)
    {
      piece.Put('-');
      shown = -shown;
    }
    else
    {
      piece.Put('+');
    }
    if (shown >= 100)
    {
      piece.Put(static_cast<char>('0' + shown / 100));
      shown %= 100;
    }
    piece.Put(static_cast<char>('0' + shown / 10));
    piece.Put(static_cast<char>('0' + shown % 10));
  }

  // The zeros go behind the sign: "%08.2f" of -3.5 gives "-0003.50". NaN and infinity have
  // returned before this and are padded with spaces by the caller.
  if (spec.zeroPad && !spec.leftJustify && piece.Length() < static_cast<size_t>(spec.width))
    piece.Insert(sign != '\0' ? 1 : 0, static_cast<size_t>(spec.width) - piece.Length(), '0');
}

void AppendPadded(StatementBuffer& buffer, const Spec& spec, const char* text, size_t length)
{
  const size_t width = static_cast<size_t>(spec.width);
  // Compared before subtracting, because the sizes are unsigned. Width counts bytes, not
  // characters.
  const size_t padding = width > length ? width - length : 0;
  if (padding > 0 && !spec.leftJustify)
    buffer.AppendSpaces(padding);
  buffer.Append(text, length);
  if (padding > 0 && spec.leftJustify)
    buffer.AppendSpaces(padding);
}

size_t TextLength(const char* text, int precision)
{
  // With a precision, the text needs no terminator within that many bytes.
  return precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : std::strlen(text);
}

// False when the formatting must end.
bool FormatEscaped(StatementBuffer& buffer, const Conversion& conversion, const Spec& spec,
                   StatementArguments& arguments, const TextEscaper& escape)
{
  const char* argument = arguments.NextText();
  const bool quoted = conversion.kind == Kind::EscapedQuoted;
  const char* text = argument;
  // A null argument becomes a word: unquoted NULL for 'Q', so that it reads as the SQL value and
  // not as a text.
  if (text == nullptr)
    text = quoted ? "NULL" : "(NULL)";
  // The precision limits the bytes read from the argument, before escaping makes them longer.
  const size_t length = TextLength(text, spec.precision);
  const bool addQuotes = quoted && argument != nullptr;

  // Room for each byte doubled, both quotes and one byte more. "a'b" has 3 bytes and reserves 9;
  // with its quote doubled and quotes around it, it takes 6.
  const size_t needed = 2 * length + 3;
  char local[StatementBuffer::InlineSize];
  char* block = local;
  if (needed > sizeof(local))
  {
    block = static_cast<char*>(std::malloc(needed));
    if (block == nullptr)
    {
      buffer.Abandon();
      return false;
    }
  }

  size_t written = 0;
  if (addQuotes)
    block[written++] = '\'';
  // A missing escaper counts as a failure: the text is never appended unescaped. So does a result
  // that is negative or longer than twice the input.
  const long escaped = escape ? escape(block + written, text, length) : -1;
  const bool ok = escaped >= 0 && static_cast<size_t>(escaped) <= 2 * length;
  if (ok)
  {
    written += static_cast<size_t>(escaped);
    if (addQuotes)
      block[written++] = '\'';
    AppendPadded(buffer, spec, block, written);
  }
  else
  {
    buffer.Abandon();
  }
  if (block != local)
    std::free(block);
  return ok;
}

} // namespace

// ---- StatementBuffer ----

StatementBuffer::StatementBuffer(size_t maximum) : m_maximum(maximum) {}

StatementBuffer::~StatementBuffer()
{
  Release();
}

// Returns to the empty inline storage. The marks for why a text was dropped are left as they are,
// so callers set theirs besides this.
void StatementBuffer::Release()
{
  if (m_text != m_inline)
    std::free(m_text);
  m_text = m_inline;
  m_allocated = InlineSize;
  m_length = 0;
}

// Makes room for count more bytes and one spare. On failure the text collected so far is released
// as well, so a caller must not write after false.
bool StatementBuffer::Reserve(size_t count)
{
  if (IsDropped())
    return false;
  if (count < m_allocated - m_length)
    return true;
  // The first test keeps the subtraction in the second from wrapping. The spare byte counts
  // towards the maximum: with a maximum of 100 and 60 bytes held, growing by 39 is accepted and by
  // 40 is refused.
  if (count > m_maximum || m_length + 1 > m_maximum - count)
  {
    Release();
    m_tooBig = true;
    return false;
  }
  const size_t needed = m_length + count + 1;
  // A new block and a copy, not realloc, as the current text may lie in the inline array, which
  // the heap does not own.
  char* block = static_cast<char*>(std::malloc(needed));
  if (block == nullptr)
  {
    Release();
    m_allocationFailed = true;
    return false;
  }
  std::memcpy(block, m_text, m_length);
  if (m_text != m_inline)
    std::free(m_text);
  m_text = block;
  m_allocated = needed;
  return true;
}

// The bytes must not lie in this buffer, since growing frees the old block before they are copied.
void StatementBuffer::Append(const char* bytes, size_t count)
{
  if (count == 0 || !Reserve(count))
    return;
  std::memcpy(m_text + m_length, bytes, count);
  m_length += count;
}

void StatementBuffer::AppendSpaces(size_t count)
{
  if (count == 0 || !Reserve(count))
    return;
  std::memset(m_text + m_length, ' ', count);
  m_length += count;
}

void StatementBuffer::Abandon()
{
  Release();
  m_abandoned = true;
}

std::optional<std::string> StatementBuffer::Text() const
{
  if (IsDropped())
    return std::nullopt;
  // Built from the length: the buffer writes no terminator, and zero bytes within the text are
  // kept.
  return std::string(m_text, m_length);
}

// ---- FormatStatementInto ----

void FormatStatementInto(StatementBuffer& buffer, const char* format, StatementArguments& arguments,
                         const TextEscaper& escape)
{
  const char* p = format;
  while (*p != '\0' && !buffer.IsDropped())
  {
    if (*p != '%')
    {
      const char* start = p;
      while (*p != '\0' && *p != '%')
        ++p;
      buffer.Append(start, static_cast<size_t>(p - start));
      continue;
    }
    ++p;
    // A lone '%' at the end of the format is printed as it is.
    if (*p == '\0')
    {
      buffer.Append("%", 1);
      return;
    }

    Spec spec;
    for (bool flags = true; flags;)
    {
      switch (*p)
      {
        case '-':
          spec.leftJustify = true;
          break;
        case '+':
          spec.plusSign = true;
          break;
        case ' ':
          spec.blankSign = true;
          break;
        case '#':
          spec.alternate = true;
          break;
        case '!':
          spec.alternate2 = true;
          break;
        case '0':
          spec.zeroPad = true;
          break;
        default:
          flags = false;
          // Continues the for loop, not the switch, and so skips the step below: the character
          // that is no flag stays for the width parser.
          continue;
      }
      ++p;
    }

    if (*p == '*')
    {
      const int width = arguments.NextInt();
      // A negative width from the arguments means left-justified: -8 acts as "-8" in the format.
      if (width < 0)
        spec.leftJustify = true;
      spec.width = std::min(Magnitude(width), MaxWidth);
      ++p;
    }
    else
    {
      spec.width = ReadNumber(p, MaxWidth);
    }

    if (*p == '.')
    {
      ++p;
      if (*p == '*')
      {
        spec.precision = Magnitude(arguments.NextInt());
        ++p;
      }
      else
      {
        spec.precision = ReadNumber(p, INT_MAX);
      }
    }

    if (*p == 'l')
    {
      spec.longs = 1;
      ++p;
      if (*p == 'l')
      {
        spec.longs = 2;
        ++p;
      }
    }

    const Conversion* conversion = FindConversion(*p);
    // An unknown letter ends the formatting, and what was appended before it stays. A format that
    // breaks off inside a specification, such as "%5", ends here too, before p could step over the
    // terminator.
    if (conversion == nullptr)
      return;
    ++p;
    // Texts do not pass through Piece, so their precision needs no cap.
    if (!IsTextKind(conversion->kind) && spec.precision > MaxPrecision)
      spec.precision = MaxPrecision;

    Piece piece;
    switch (conversion->kind)
    {
      case Kind::Integer:
      case Kind::Pointer:
        FormatInteger(piece, *conversion, spec, arguments);
        break;
      case Kind::Fixed:
      case Kind::Exponent:
      case Kind::Generic:
        FormatFloat(piece, *conversion, spec, arguments);
        break;
      case Kind::Count:
      {
        // Stores the bytes appended so far and prints nothing.
        if (int* count = arguments.NextCount())
          *count = static_cast<int>(std::min<size_t>(buffer.Length(), INT_MAX));
        continue;
      }
      case Kind::Percent:
        piece.Put('%');
        break;
      case Kind::Character:
      {
        const char c = static_cast<char>(arguments.NextInt());
        // The precision is a repeat count here: "%.3c" of 'x' gives "xxx".
        const int repeat = spec.precision < 0 ? 1 : spec.precision;
        for (int i = 0; i < repeat; ++i)
          piece.Put(c);
        break;
      }
      case Kind::Text:
      case Kind::FreedText:
      {
        const char* argument = arguments.NextText();
        const char* text = argument != nullptr ? argument : "";
        AppendPadded(buffer, spec, text, TextLength(text, spec.precision));
        // 'z' takes over its argument, which must come from malloc. It is freed after the copy was
        // made; a null one is harmless to free.
        if (conversion->kind == Kind::FreedText)
          std::free(const_cast<char*>(argument));
        continue;
      }
      case Kind::Escaped:
      case Kind::EscapedQuoted:
        if (!FormatEscaped(buffer, *conversion, spec, arguments, escape))
          return;
        continue;
    }
    AppendPadded(buffer, spec, piece.Data(), piece.Length());
  }
}

} // namespace dbiplus
