/*
 * Text helpers whose case, blank and digit tests on byte strings follow ASCII, so that they do not
 * shift with the process locale; wide case conversion uses tables built at compile time. Word
 * capitalisation and natural ordering do consult a locale. Natural ordering exists in two forms
 * that must agree: a direct walk over two texts, and lists of integer codes made from ranks, which
 * are cached per collation facet under a mutex. Integer parsing saturates, and the date and
 * duration parsers built on it clamp their results.
 */
#include "core/TextUtils.h"

#include "core/NaturalOrder.h"
#include "core/StringSimilarity.h"
#include "core/UniqueId.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cwchar>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>

namespace
{

struct WideCasePair
{
  char16_t upper;
  char16_t lower;
};

// A run of pairs (upperFirst + k, lowerFirst + k) for k = 0, step, 2 step ... up to upperLast.
struct CaseRun
{
  // The run {0x0187, 0x018B, 0x0188, 4} stands for two pairs, 0x0187 with 0x0188 and 0x018B with
  // 0x018C. The distance between the members is the same throughout a run.
  char16_t upperFirst;
  char16_t upperLast;
  char16_t lowerFirst;
  unsigned step;
};

// Ascending by lower member. Older than current Unicode on purpose: I pairs with dotless i as well,
// U+018E with U+0258 and the Georgian capitals with the ordinary Georgian letters.
constexpr CaseRun kCaseRuns[] = {
    {0x0041, 0x005A, 0x0061, 1}, {0x00C0, 0x00D6, 0x00E0, 1}, {0x00D8, 0x00DE, 0x00F8, 1},
    {0x0178, 0x0178, 0x00FF, 1}, {0x0100, 0x012E, 0x0101, 2}, {0x0049, 0x0049, 0x0131, 1},
    {0x0132, 0x0136, 0x0133, 2}, {0x0139, 0x0147, 0x013A, 2}, {0x014A, 0x0176, 0x014B, 2},
    {0x0179, 0x017D, 0x017A, 2}, {0x0182, 0x0184, 0x0183, 2}, {0x0187, 0x018B, 0x0188, 4},
    {0x0191, 0x0198, 0x0192, 7}, {0x01A0, 0x01A4, 0x01A1, 2}, {0x01A7, 0x01AC, 0x01A8, 5},
    {0x01AF, 0x01B3, 0x01B0, 4}, {0x01B5, 0x01B8, 0x01B6, 3}, {0x01BC, 0x01BC, 0x01BD, 1},
    {0x01C4, 0x01CA, 0x01C6, 3}, {0x01CD, 0x01DB, 0x01CE, 2}, {0x01DE, 0x01EE, 0x01DF, 2},
    {0x01F1, 0x01F1, 0x01F3, 1}, {0x01F4, 0x01FA, 0x01F5, 6}, {0x01FC, 0x0216, 0x01FD, 2},
    {0x0181, 0x0181, 0x0253, 1}, {0x0186, 0x0186, 0x0254, 1}, {0x018A, 0x018A, 0x0257, 1},
    {0x018E, 0x018F, 0x0258, 1}, {0x0190, 0x0190, 0x025B, 1}, {0x0193, 0x0193, 0x0260, 1},
    {0x0194, 0x0194, 0x0263, 1}, {0x0197, 0x0197, 0x0268, 1}, {0x0196, 0x019C, 0x0269, 6},
    {0x019D, 0x019D, 0x0272, 1}, {0x019F, 0x019F, 0x0275, 1}, {0x01A9, 0x01AE, 0x0283, 5},
    {0x01B1, 0x01B2, 0x028A, 1}, {0x01B7, 0x01B7, 0x0292, 1}, {0x0386, 0x0386, 0x03AC, 1},
    {0x0388, 0x038A, 0x03AD, 1}, {0x0391, 0x03A1, 0x03B1, 1}, {0x03A3, 0x03AB, 0x03C3, 1},
    {0x038C, 0x038C, 0x03CC, 1}, {0x038E, 0x038F, 0x03CD, 1}, {0x03E2, 0x03EE, 0x03E3, 2},
    {0x0410, 0x042F, 0x0430, 1}, {0x0401, 0x040C, 0x0451, 1}, {0x040E, 0x040F, 0x045E, 1},
    {0x0460, 0x0480, 0x0461, 2}, {0x0490, 0x04BE, 0x0491, 2}, {0x04C1, 0x04C3, 0x04C2, 2},
    {0x04C7, 0x04CB, 0x04C8, 4}, {0x04D0, 0x04EA, 0x04D1, 2}, {0x04EE, 0x04F4, 0x04EF, 2},
    {0x04F8, 0x04F8, 0x04F9, 1}, {0x0531, 0x0556, 0x0561, 1}, {0x10A0, 0x10C5, 0x10D0, 1},
    {0x1E00, 0x1E94, 0x1E01, 2}, {0x1EA0, 0x1EF8, 0x1EA1, 2}, {0x1F08, 0x1F0F, 0x1F00, 1},
    {0x1F18, 0x1F1D, 0x1F10, 1}, {0x1F28, 0x1F2F, 0x1F20, 1}, {0x1F38, 0x1F3F, 0x1F30, 1},
    {0x1F48, 0x1F4D, 0x1F40, 1}, {0x1F59, 0x1F5F, 0x1F51, 2}, {0x1F68, 0x1F6F, 0x1F60, 1},
    {0x1F88, 0x1F8F, 0x1F80, 1}, {0x1F98, 0x1F9F, 0x1F90, 1}, {0x1FA8, 0x1FAF, 0x1FA0, 1},
    {0x1FB8, 0x1FB9, 0x1FB0, 1}, {0x1FD8, 0x1FD9, 0x1FD0, 1}, {0x1FE8, 0x1FE9, 0x1FE0, 1},
    {0x24B6, 0x24CF, 0x24D0, 1}, {0xFF21, 0xFF3A, 0xFF41, 1},
};

// Counts what the expansion below writes, since the array size must be known first: the run from
// 0x0100 to 0x012E with step 2 gives 0x2E / 2 + 1 = 24 rows.
constexpr size_t CountCaseRows()
{
  size_t count = 0;
  for (const CaseRun& run : kCaseRuns)
    count += (run.upperLast - run.upperFirst) / run.step + 1;
  return count;
}

constexpr size_t kCaseRowCount = CountCaseRows();
// Stops the build when an edit to the runs adds or loses a pair by accident.
static_assert(kCaseRowCount == 666);

constexpr std::array<WideCasePair, kCaseRowCount> WideCasePairs = [] {
  std::array<WideCasePair, kCaseRowCount> rows{};
  size_t n = 0;
  for (const CaseRun& run : kCaseRuns)
  {
    // k is unsigned, so the sum cannot wrap at 16 bits, and upperLast itself is included. The loop
    // must step exactly as CountCaseRows counts, or rows would stay zero or be written past the
    // end.
    for (unsigned k = 0; run.upperFirst + k <= run.upperLast; k += run.step)
      rows[n++] = {static_cast<char16_t>(run.upperFirst + k),
                   static_cast<char16_t>(run.lowerFirst + k)};
  }
  return rows;
}();

// std::is_sorted fails when the comparison holds for an element against the one before it. With <=
// that includes equal members, so two rows with the same lower member stop the build, and the
// search in WideToUpper has at most one answer.
static_assert(std::is_sorted(WideCasePairs.begin(), WideCasePairs.end(),
                             [](const WideCasePair& a, const WideCasePair& b) {
                               return a.lower <= b.lower;
                             }),
              "lower members must be strictly ascending");

// Rows by upper member. The table ascends by lower member, so among rows sharing an upper
// member the first row is the one with the smallest lower member.
constexpr std::array<WideCasePair, kCaseRowCount> kCasePairsByUpper = [] {
  std::array<WideCasePair, kCaseRowCount> rows = WideCasePairs;
  std::sort(rows.begin(), rows.end(), [](const WideCasePair& a, const WideCasePair& b) {
    return a.upper != b.upper ? a.upper < b.upper : a.lower < b.lower;
  });
  return rows;
}();

// Binary search by lower member; a character without a row comes back unchanged. Not a strict
// inverse of WideToLower: 0x0131 goes up to 0x0049, which comes down as 0x0069.
wchar_t WideToUpper(wchar_t c)
{
  if (static_cast<uint32_t>(c) > 0xFFFF)
    return c;
  const auto it = std::lower_bound(
      WideCasePairs.begin(), WideCasePairs.end(), c,
      [](const WideCasePair& row, wchar_t v) { return row.lower < v; });
  if (it == WideCasePairs.end() || it->lower != c)
    return c;
  return it->upper;
}

wchar_t WideToLower(wchar_t c)
{
  if (static_cast<uint32_t>(c) > 0xFFFF)
    return c;
  const auto it = std::lower_bound(
      kCasePairsByUpper.begin(), kCasePairsByUpper.end(), c,
      [](const WideCasePair& row, wchar_t v) { return row.upper < v; });
  if (it == kCasePairsByUpper.end() || it->upper != c)
    return c;
  return it->lower;
}

// The C library's ctype calls follow the C locale set by the process; these never look past ASCII.
char AsciiLower(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsAsciiSpace(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAsciiDigit(char c)
{
  return c >= '0' && c <= '9';
}

int ClampToInt(int64_t value)
{
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// atoi's parse (blanks, sign, digits) without its undefined behaviour on overflow: saturates.
int ParseInt(const std::string& text)
{
  size_t pos = 0;
  while (pos < text.size() && IsAsciiSpace(text[pos]))
    ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
    negative = text[pos++] == '-';
  int64_t value = 0;
  for (; pos < text.size() && IsAsciiDigit(text[pos]); ++pos)
  {
    value = value * 10 + (text[pos] - '0');
    // Past 2^32 the result saturates whatever digits follow, so the loop can stop while value is
    // still far inside 64 bits. "99999999999" leaves after ten digits and clamps to INT_MAX.
    if (value > INT64_C(1) << 32)
      break;
  }
  return ClampToInt(negative ? -value : value);
}

bool IsWideDigit(wchar_t c)
{
  return c >= L'0' && c <= L'9';
}

// Takes at most 15 digits and leaves text on the first character not used. A longer run is read in
// pieces by the callers' loops, and each piece is below 10^15, which fits under the 2^50 that the
// codes allow.
uint64_t ReadNaturalNumber(const wchar_t*& text)
{
  uint64_t value = 0;
  for (int digits = 0; digits < 15 && IsWideDigit(*text); ++digits, ++text)
    value = value * 10 + static_cast<uint64_t>(*text - L'0');
  return value;
}

// Accepts blanks, an optional minus, at least one digit and trailing blanks, and nothing else: "
// -12 " passes when allowMinus is set, while "+5", "-", "1 2" and an empty text do not.
bool SkipInteger(const std::string& str, bool allowMinus)
{
  size_t pos = 0;
  while (pos < str.size() && IsAsciiSpace(str[pos]))
    ++pos;
  if (allowMinus && pos < str.size() && str[pos] == '-')
    ++pos;
  const size_t digitsStart = pos;
  while (pos < str.size() && IsAsciiDigit(str[pos]))
    ++pos;
  if (pos == digitsStart)
    return false;
  while (pos < str.size() && IsAsciiSpace(str[pos]))
    ++pos;
  return pos == str.size();
}

} // namespace

std::string TextUtils::Format(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string result = FormatV(format, args);
  va_end(args);
  return result;
}

std::string TextUtils::FormatV(const char* format, va_list args)
{
  if (format == nullptr)
    return {};
  // Measuring uses up an argument list, so it runs on a copy and args stays fresh for the real
  // write.
  va_list copy;
  va_copy(copy, args);
  const int size = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0)
    return {};
  std::string result(static_cast<size_t>(size), '\0');
  vsnprintf(result.data(), result.size() + 1, format, args);
  return result;
}

std::wstring TextUtils::Format(const wchar_t* format, ...)
{
  va_list args;
  va_start(args, format);
  std::wstring result = FormatV(format, args);
  va_end(args);
  return result;
}

std::wstring TextUtils::FormatV(const wchar_t* format, va_list args)
{
  if (format == nullptr)
    return {};
  // vswprintf cannot measure; grow until the text fits.
  for (size_t size = 256; size <= (1u << 24); size *= 4)
  {
    // Each attempt needs a fresh copy of the arguments. Sizes go 256, 1024, 4096 and so on up to
    // 2^24 wide characters; a text that fits none of them, or a conversion that fails each time,
    // ends as an empty string.
    std::vector<wchar_t> buffer(size);
    va_list copy;
    va_copy(copy, args);
    const int written = vswprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (written >= 0)
      return std::wstring(buffer.data(), static_cast<size_t>(written));
  }
  return {};
}

void TextUtils::ToUpper(std::string& str)
{
  std::transform(str.begin(), str.end(), str.begin(), AsciiUpper);
}

void TextUtils::ToLower(std::string& str)
{
  std::transform(str.begin(), str.end(), str.begin(), AsciiLower);
}

void TextUtils::ToUpper(std::wstring& str)
{
  std::transform(str.begin(), str.end(), str.begin(), WideToUpper);
}

void TextUtils::ToLower(std::wstring& str)
{
  std::transform(str.begin(), str.end(), str.begin(), WideToLower);
}

void TextUtils::CapitalizeWords(std::wstring& str)
{
  // The regional settings' locale belongs above this library; the process's global locale stands
  // in.
  const std::locale locale;
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
  bool wordStart = true;
  for (wchar_t& c : str)
  {
    // An apostrophe is punctuation but does not end a word, so "don't stop" becomes "Don't Stop".
    // The other letters of a word keep their case, and a leading digit uses up the word start:
    // "3rd" stays as it is.
    if (ctype.is(std::ctype_base::space, c) || (c != L'\'' && ctype.is(std::ctype_base::punct, c)))
    {
      wordStart = true;
      continue;
    }
    if (!wordStart)
      continue;
    c = ctype.toupper(c);
    wordStart = false;
  }
}

bool TextUtils::EqualsNoCase(const char* a, const char* b)
{
  return CompareNoCase(a, b) == 0;
}

bool TextUtils::EqualsNoCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

int TextUtils::CompareNoCase(const char* a, const char* b)
{
  for (;; ++a, ++b)
  {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed. Both
    // pointers must be non-null and terminated; a text that is a prefix of the other meets its
    // terminator first and sorts lower.
    const unsigned char x = static_cast<unsigned char>(AsciiLower(*a));
    const unsigned char y = static_cast<unsigned char>(AsciiLower(*b));
    if (x != y)
      return x - y;
    if (x == '\0')
      return 0;
  }
}

std::string TextUtils::Left(const std::string& str, size_t count)
{
  return str.substr(0, std::min(count, str.size()));
}

std::string TextUtils::Mid(const std::string& str, size_t first, size_t count)
{
  if (first > str.size())
    return {};
  return str.substr(first, count);
}

std::string& TextUtils::Trim(std::string& str)
{
  return TrimLeft(TrimRight(str));
}

std::string& TextUtils::TrimLeft(std::string& str)
{
  str.erase(str.begin(), std::find_if_not(str.begin(), str.end(), IsAsciiSpace));
  return str;
}

std::string& TextUtils::TrimRight(std::string& str)
{
  str.erase(std::find_if_not(str.rbegin(), str.rend(), IsAsciiSpace).base(), str.end());
  return str;
}

std::string& TextUtils::TrimLeft(std::string& str, const char* chars)
{
  if (chars == nullptr)
    return str;
  const size_t first = str.find_first_not_of(chars);
  str.erase(0, first);
  return str;
}

std::string& TextUtils::TrimRight(std::string& str, const char* chars)
{
  if (chars == nullptr)
    return str;
  const size_t last = str.find_last_not_of(chars);
  str.erase(last == std::string::npos ? 0 : last + 1);
  return str;
}

std::string& TextUtils::CollapseBlanks(std::string& str)
{
  // Tabs become blanks first, so that a mixed run of both counts as one. Runs at either end shrink
  // to one blank and are not trimmed away.
  std::replace(str.begin(), str.end(), '\t', ' ');
  const auto end = std::unique(str.begin(), str.end(),
                               [](char a, char b) { return a == ' ' && b == ' '; });
  str.erase(end, str.end());
  return str;
}

int TextUtils::Replace(std::string& str, char oldChar, char newChar)
{
  int count = 0;
  for (char& c : str)
  {
    if (c != oldChar)
      continue;
    c = newChar;
    ++count;
  }
  return count;
}

namespace
{
template<typename S>
int ReplaceAll(S& str, const S& oldStr, const S& newStr)
{
  if (oldStr.empty())
    return 0;
  int count = 0;
  for (size_t pos = str.find(oldStr); pos != S::npos; pos = str.find(oldStr, pos))
  {
    str.replace(pos, oldStr.size(), newStr);
    // Continue after the inserted text: replacing "a" by "aa" must not find its own output again.
    pos += newStr.size();
    ++count;
  }
  return count;
}
} // namespace

int TextUtils::Replace(std::string& str, const std::string& oldStr, const std::string& newStr)
{
  return ReplaceAll(str, oldStr, newStr);
}

int TextUtils::Replace(std::wstring& str, const std::wstring& oldStr, const std::wstring& newStr)
{
  return ReplaceAll(str, oldStr, newStr);
}

bool TextUtils::StartsWith(const std::string& str, const std::string& prefix)
{
  return str.compare(0, prefix.size(), prefix) == 0;
}

bool TextUtils::StartsWith(const std::string& str, const char* prefix)
{
  return str.compare(0, std::strlen(prefix), prefix) == 0;
}

bool TextUtils::StartsWithNoCase(const std::string& str, const char* prefix)
{
  return StartsWithNoCase(str.c_str(), prefix);
}

bool TextUtils::StartsWithNoCase(const char* str, const char* prefix)
{
  // The string's terminator ends the test: it never equals a byte of the prefix.
  for (; *prefix != '\0'; ++str, ++prefix)
  {
    if (AsciiLower(*str) != AsciiLower(*prefix))
      return false;
  }
  return true;
}

bool TextUtils::EndsWith(const std::string& str, const std::string& suffix)
{
  if (suffix.size() > str.size())
    return false;
  return str.compare(str.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool TextUtils::EndsWith(const std::string& str, const char* suffix)
{
  return EndsWith(str, std::string(suffix));
}

bool TextUtils::EndsWithNoCase(const std::string& str, const std::string& suffix)
{
  if (suffix.size() > str.size())
    return false;
  return EqualsNoCase(str.substr(str.size() - suffix.size()), suffix);
}

bool TextUtils::EndsWithNoCase(const std::string& str, const char* suffix)
{
  return EndsWithNoCase(str, std::string(suffix));
}

std::string TextUtils::Join(const std::vector<std::string>& items, const std::string& delimiter)
{
  std::string result;
  for (size_t i = 0; i < items.size(); ++i)
  {
    if (i > 0)
      result += delimiter;
    result += items[i];
  }
  return result;
}

std::vector<std::string> TextUtils::Split(const std::string& input, const std::string& delimiter,
                                          unsigned maxStrings)
{
  if (input.empty())
    return {};
  if (delimiter.empty())
    return {input};
  std::vector<std::string> result;
  size_t start = 0;
  while (true)
  {
    // With a limit, the last string takes the rest unsplit: "a,b,c" with a limit of 2 gives "a"
    // and "b,c". 0 means no limit. Empty fields are kept, so "a,,b" gives three strings, and a
    // trailing delimiter adds an empty last one.
    const size_t pos = (maxStrings != 0 && result.size() + 1 == maxStrings)
                           ? std::string::npos
                           : input.find(delimiter, start);
    if (pos == std::string::npos)
    {
      result.push_back(input.substr(start));
      return result;
    }
    result.push_back(input.substr(start, pos - start));
    start = pos + delimiter.size();
  }
}

std::vector<std::string> TextUtils::Split(const std::string& input, char delimiter,
                                          unsigned maxStrings)
{
  return Split(input, std::string(1, delimiter), maxStrings);
}

void TextUtils::Tokenize(const std::string& input, std::vector<std::string>& tokens,
                         const std::string& delimiters)
{
  tokens.clear();
  size_t start = input.find_first_not_of(delimiters);
  while (start != std::string::npos)
  {
    // Unlike in Split, a run of delimiters counts as one and no token is empty: ",a,,b," gives "a"
    // and "b". For the last token end may be npos; the length then covers the rest and the next
    // search finds nothing.
    const size_t end = input.find_first_of(delimiters, start);
    tokens.push_back(input.substr(start, end - start));
    start = input.find_first_not_of(delimiters, end);
  }
}

std::vector<std::string> TextUtils::Tokenize(const std::string& input,
                                             const std::string& delimiters)
{
  std::vector<std::string> tokens;
  Tokenize(input, tokens, delimiters);
  return tokens;
}

void TextUtils::Tokenize(const std::string& input, std::vector<std::string>& tokens, char delimiter)
{
  Tokenize(input, tokens, std::string(1, delimiter));
}

std::vector<std::string> TextUtils::Tokenize(const std::string& input, char delimiter)
{
  return Tokenize(input, std::string(1, delimiter));
}

bool TextUtils::IsNaturalNumber(const std::string& str)
{
  return SkipInteger(str, false);
}

bool TextUtils::IsInteger(const std::string& str)
{
  return SkipInteger(str, true);
}

int TextUtils::Utf8Length(const char* str)
{
  int length = 0;
  for (; *str != '\0'; ++str)
  {
    if ((static_cast<unsigned char>(*str) & 0xC0) != 0x80)
      ++length;
  }
  return length;
}

std::string TextUtils::QuoteParameter(const std::string& param)
{
  std::string result = param;
  // Backslashes must be doubled first; the other way round, those added in front of quotes would
  // be doubled too.
  Replace(result, "\\", "\\\\");
  Replace(result, "\"", "\\\"");
  return "\"" + result + "\"";
}

int TextUtils::DateTextToNumber(const std::string& date)
{
  // Packs the fields into decimal places: "2024-03-15" gives 20240315, "2024-03" gives 202403 and
  // "2024" gives 2024. An empty text has no fields and gives -1, as do more than three fields.
  const std::vector<std::string> fields = Split(date, '-');
  switch (fields.size())
  {
    case 1:
      return ParseInt(fields[0]);
    case 2:
      return ClampToInt(int64_t{ParseInt(fields[0])} * 100 + ParseInt(fields[1]));
    case 3:
      return ClampToInt(int64_t{ParseInt(fields[0])} * 10000 + int64_t{ParseInt(fields[1])} * 100 +
                        ParseInt(fields[2]));
    default:
      return -1;
  }
}

namespace
{

// Collation() gives the facet that orders two differing letters; it is
// asked only when two letters differ.
template<class Collation>
int64_t CompareNaturally(const wchar_t* left, const wchar_t* right, Collation collation)
{
  while (*left != L'\0')
  {
    // Equal characters outside numbers compare equal in every locale: the
    // common prefix of sorted texts costs one test a character.
    if (*left == *right && !IsWideDigit(*left))
    {
      ++left;
      ++right;
      continue;
    }
    if (*right == L'\0')
      return 1;
    // Digit runs compare by value, so "file9" comes before "file10" (9 - 10 = -1) and "07" equals
    // "7". Reading moves both pointers; if a run has more than 15 digits, the next round compares
    // what is left.
    if (IsWideDigit(*left) && IsWideDigit(*right))
    {
      const uint64_t a = ReadNaturalNumber(left);
      const uint64_t b = ReadNaturalNumber(right);
      if (a != b)
        return static_cast<int64_t>(a) - static_cast<int64_t>(b);
      continue;
    }
    // Only ASCII letters are folded here; case in other letters is left to the collation. A pair
    // that differs but collates equal is passed over and the walk goes on.
    const wchar_t l = (*left >= L'A' && *left <= L'Z') ? *left - L'A' + L'a' : *left;
    const wchar_t r = (*right >= L'A' && *right <= L'Z') ? *right - L'A' + L'a' : *right;
    if (l != r)
    {
      const int order = collation().compare(&l, &l + 1, &r, &r + 1);
      if (order != 0)
        return order;
    }
    ++left;
    ++right;
  }
  return *right != L'\0' ? -1 : 0;
}

} // namespace

int64_t TextUtils::NaturalCompare(const wchar_t* left, const wchar_t* right)
{
  // The regional settings' locale belongs above this library; the process's
  // global locale stands in. It is fetched only at the first differing
  // letter: equal characters collate equal in every locale.
  std::optional<std::locale> locale;
  const std::collate<wchar_t>* collate = nullptr;
  return CompareNaturally(left, right, [&locale, &collate]() -> const std::collate<wchar_t>& {
    if (collate == nullptr)
    {
      locale.emplace();
      collate = &std::use_facet<std::collate<wchar_t>>(*locale);
    }
    return *collate;
  });
}

CNaturalOrder::CNaturalOrder()
    : m_collate(&std::use_facet<std::collate<wchar_t>>(m_locale)),
      m_ranks(RanksOf(m_locale, *m_collate))
{}

namespace
{

// A code is a place in its top bits and, for a number, its value below:
// numbers of up to 15 digits stay under 2^50.
constexpr int kPlaceShift = 50;

int Sign(int order)
{
  return (order > 0) - (order < 0);
}

} // namespace

// Turns the collation's answers for ASCII into small integers, so that texts can be ordered
// without facet calls. Returns null when no such numbering reproduces the collation; that result
// is cached as well, so the pairwise check is not repeated while the entry lives.
std::shared_ptr<const CNaturalOrder::Ranks>
CNaturalOrder::RanksOf(const std::locale& locale, const std::collate<wchar_t>& collate)
{
  // Kept by facet: the locale held with it keeps the facet, and so its
  // address, from being reused by another collation.
  struct Entry
  {
    std::locale locale;
    const std::collate<wchar_t>* facet;
    std::shared_ptr<const Ranks> ranks;
  };
  static std::mutex mutex;
  static std::vector<Entry> entries;
  const std::lock_guard<std::mutex> lock(mutex);
  for (const Entry& entry : entries)
  {
    if (entry.facet == &collate)
      return entry.ranks;
  }

  const auto compare = [&collate](wchar_t a, wchar_t b) {
    return Sign(collate.compare(&a, &a + 1, &b, &b + 1));
  };
  // The characters a comparison can hand to the collation.
  std::vector<wchar_t> chars;
  for (wchar_t c = 1; c < 128; ++c)
  {
    // CompareNaturally folds capitals before it asks the collation, so they need no rank of their
    // own.
    if (c < L'A' || c > L'Z')
      chars.push_back(c);
  }
  // Insertion sort: safe whatever the collation answers; what it answered
  // is checked below.
  for (size_t i = 1; i < chars.size(); ++i)
  {
    const wchar_t c = chars[i];
    size_t j = i;
    for (; j > 0 && compare(c, chars[j - 1]) < 0; --j)
      chars[j] = chars[j - 1];
    chars[j] = c;
  }
  std::array<int, 128> rank{};
  int next = 1;
  for (size_t i = 0; i < chars.size(); ++i)
  {
    // Neighbours that collate equal share a rank. Ranks start at 1; 0 is left for characters not
    // in the list.
    if (i > 0 && compare(chars[i - 1], chars[i]) != 0)
      ++next;
    rank[static_cast<size_t>(chars[i])] = next;
  }
  // The places must give every pair's answer, both ways round.
  std::shared_ptr<Ranks> ranks;
  bool consistent = true;
  for (size_t i = 0; consistent && i < chars.size(); ++i)
  {
    for (size_t j = i + 1; consistent && j < chars.size(); ++j)
    {
      const int expected = rank[static_cast<size_t>(chars[i])] < rank[static_cast<size_t>(chars[j])]
                               ? -1
                               : 0;
      consistent = compare(chars[i], chars[j]) == expected &&
                   compare(chars[j], chars[i]) == -expected;
    }
  }
  // A number meets a letter as its first digit: the digits must lie
  // together, apart from every other character, to share one place.
  const auto first = std::find_if(chars.begin(), chars.end(), IsWideDigit);
  const size_t at = static_cast<size_t>(first - chars.begin());
  // The bound at + 10 is tested before first + 10 is formed. The rank tests then demand a strict
  // gap on either side, as a neighbour sharing the digits' rank could not be told apart from a
  // number.
  if (consistent && at + 10 <= chars.size() && std::all_of(first, first + 10, IsWideDigit) &&
      (at == 0 || rank[static_cast<size_t>(chars[at - 1])] < rank[static_cast<size_t>(*first)]) &&
      (at + 10 == chars.size() ||
       rank[static_cast<size_t>(chars[at + 9])] < rank[static_cast<size_t>(chars[at + 10])]))
  {
    ranks = std::make_shared<Ranks>();
    for (wchar_t c = 1; c < 128; ++c)
    {
      const wchar_t lower = (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c;
      // Capitals take the place of their small letter, and the ten digits share the place of the
      // lowest one; a number's value goes into the lower bits of its code later.
      const wchar_t placed = IsWideDigit(c) ? *first : lower;
      ranks->code[static_cast<size_t>(c)] = static_cast<uint16_t>(
          rank[static_cast<size_t>(placed)]);
    }
  }
  // Keeps at most four collations and drops the oldest. Holders of its ranks keep them alive
  // through their shared pointer.
  if (entries.size() >= 4)
    entries.erase(entries.begin());
  entries.push_back({locale, &collate, ranks});
  return ranks;
}

// Appends one code per character or number, so that comparing two lists element by element, with a
// shorter prefix first, orders as Compare does. For "a12" that is the place of a shifted by 50,
// then the digits' place shifted by 50 with 12 in the low bits.
bool CNaturalOrder::AppendCodes(const wchar_t* text, std::vector<uint64_t>& codes) const
{
  if (m_ranks == nullptr)
    return false;
  const size_t start = codes.size();
  while (*text != L'\0')
  {
    const wchar_t c = *text;
    if (c < 0 || c >= 128)
    {
      // Text beyond ASCII has no ranks: take back the codes already added, so that the caller's
      // list is as it was on entry.
      codes.resize(start);
      return false;
    }
    const uint64_t place = uint64_t{m_ranks->code[static_cast<size_t>(c)]} << kPlaceShift;
    if (IsWideDigit(c))
    {
      codes.push_back(place | ReadNaturalNumber(text));
      continue;
    }
    codes.push_back(place);
    ++text;
  }
  return true;
}

int64_t CNaturalOrder::Compare(const wchar_t* left, const wchar_t* right) const
{
  return CompareNaturally(left, right,
                          [this]() -> const std::collate<wchar_t>& { return *m_collate; });
}

int TextUtils::TimeStringToSeconds(const std::string& timeString)
{
  std::string text = timeString;
  Trim(text);
  // ParseInt stops at the blank, so "90 min" gives 90 * 60 = 5400.
  if (EndsWithNoCase(text, " min"))
    return ClampToInt(int64_t{ParseInt(text)} * 60);

  const std::vector<std::string> fields = Split(text, ':');
  int64_t seconds = 0;
  // Each field moves the former ones up by a factor of 60: "1:02:03" runs through 1, 62 and 3723,
  // while "1:30" gives 90. Fields after the third are ignored.
  for (size_t i = 0; i < fields.size() && i < 3; ++i)
    seconds = seconds * 60 + ParseInt(fields[i]);
  return ClampToInt(seconds);
}

std::string TextUtils::SecondsToTimeString(long seconds, TimeFormat format)
{
  const long hours = seconds / 3600;
  const int minutes = static_cast<int>((seconds % 3600) / 60);
  const int secs = static_cast<int>(seconds % 60);
  // Automatic shows hours from 3600 seconds on: 3725 gives "01:02:05" and 65 gives "01:05".
  if (format == TimeFormat::Automatic)
    format = hours >= 1 ? TimeFormat::Hours | TimeFormat::Minutes | TimeFormat::Seconds
                        : TimeFormat::Minutes | TimeFormat::Seconds;

  std::string text;
  if (seconds >= 0)
  {
    // Lists label thousands of durations: no format call for the usual case.
    const auto append = [&text](unsigned long value, bool pad) {
      // Digits come out last one first, so they are written backwards from the end of the buffer;
      // 24 bytes hold the 20 digits a 64-bit value can have. The do-while makes 0 yield one digit.
      char digits[24];
      char* end = digits + sizeof(digits);
      char* begin = end;
      do
      {
        *--begin = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value != 0);
      if (pad && end - begin < 2)
        *--begin = '0';
      text.append(begin, end);
    };
    if (format & TimeFormat::Hours)
      append(static_cast<unsigned long>(hours), true);
    else if (format & TimeFormat::HoursUnpadded)
      append(static_cast<unsigned long>(hours), false);
    if (format & TimeFormat::Minutes)
    {
      if (!text.empty())
        text += ':';
      append(static_cast<unsigned long>(minutes), true);
    }
    if (format & TimeFormat::Seconds)
    {
      if (!text.empty())
        text += ':';
      append(static_cast<unsigned long>(secs), true);
    }
    return text;
  }
  if (format & TimeFormat::Hours)
    text = Format("%.2li", hours);
  else if (format & TimeFormat::HoursUnpadded)
    text = Format("%li", hours);
  if (format & TimeFormat::Minutes)
    text += Format(text.empty() ? "%.2i" : ":%.2i", minutes);
  if (format & TimeFormat::Seconds)
    text += Format(text.empty() ? "%.2i" : ":%.2i", secs);
  return text;
}

std::string TextUtils::SizeToString(int64_t bytes)
{
  static constexpr char units[] = " kMGTPEZY";
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  // Steps of 1024 against a threshold of 1000: 1000 bytes read as 0.98 kB.
  while (value >= 1000.0 && unit + 2 < sizeof(units))
  {
    ++unit;
    value *= 1.0 / 1024.0;
  }
  if (unit == 0)
    return Format("%.0lf B", value);
  // From 100 up one decimal is enough: 1536 bytes read as "1.50 kB" and 123456 as "120.6 kB".
  return Format(value >= 100.0 ? "%.1lf %cB" : "%.2lf %cB", value, units[unit]);
}

// Returns the byte offset of the first place where lowercaseWord matches at the start of a word,
// number or other character, or -1. Only the start is anchored: "cat" is found in "category" but
// not in "concat". The word must already be in lower case, as only text is folded; an empty one
// matches at 0.
int TextUtils::FindWordStart(const char* text, const char* lowercaseWord)
{
  const char* pos = text;
  while (true)
  {
    size_t i = 0;
    for (; lowercaseWord[i] != '\0'; ++i)
    {
      if (pos[i] == '\0' || AsciiLower(pos[i]) != lowercaseWord[i])
        break;
    }
    if (lowercaseWord[i] == '\0')
      return static_cast<int>(pos - text);
    if (*pos == '\0')
      return -1;

    // Move to the next candidate: past a run of digits, a run of letters or one other byte, then
    // past the blanks after it. In "The Big 42nd" the number ends before "nd", so "nd" is found at
    // offset 10.
    if (IsAsciiDigit(*pos))
    {
      while (IsAsciiDigit(*pos))
        ++pos;
    }
    else if (WordCharLength(pos) > 0)
    {
      for (int length = WordCharLength(pos); length > 0; length = WordCharLength(pos))
        pos += length;
    }
    else
    {
      ++pos;
    }
    while (*pos == ' ')
      ++pos;
    if (*pos == '\0')
      return -1;
  }
}

// Length in bytes of the letter at str, or -1 when there is none. Besides ASCII letters it takes
// the two-byte UTF-8 forms from U+00C0 (C3 80) to U+02AF (CA AF), less the two signs ruled out
// below.
int TextUtils::WordCharLength(const char* str)
{
  const unsigned char lead = static_cast<unsigned char>(str[0]);
  if ((lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z'))
    return 1;
  if (lead < 0xC3 || lead > 0xCA)
    return -1;
  // Reading the second byte is safe: the lead is not the terminator.
  const unsigned char next = static_cast<unsigned char>(str[1]);
  if (next < 0x80 || next > 0xBF)
    return -1;
  if (lead == 0xC3 && (next == 0x97 || next == 0xB7)) // multiplication and division signs
    return -1;
  if (lead == 0xCA && next > 0xAF)
    return -1;
  return 2;
}

void TextUtils::LettersToKeypadDigits(std::string& str)
{
  static constexpr char keypad[] = "22233344455566677778889999";
  // Lowering first lets one 26-entry table serve both cases. "Hi 5!" becomes "44 5 ", and each
  // byte of a non-ASCII letter becomes a blank of its own.
  ToLower(str);
  for (char& c : str)
  {
    if (c >= 'a' && c <= 'z')
      c = keypad[c - 'a'];
    else if (!IsAsciiDigit(c))
      c = ' ';
  }
}

int TextUtils::BestMatchIndex(const std::string& text, const std::vector<std::string>& candidates,
                              double& score)
{
  score = 0.0;
  int best = -1;
  for (size_t i = 0; i < candidates.size(); ++i)
  {
    const std::string& candidate = candidates[i];
    const double similarity = fstrcmp(text.c_str(), candidate.c_str());
    // Similarity times the summed lengths is twice the matching characters, so the score comes to
    // (matches + 0.25) / longer: "abcd" against "abxx" gives 2.25 / 4 = 0.5625.
    const size_t longer = std::max(text.size(), candidate.size());
    // Two empty texts match perfectly; the ratio below would divide by zero.
    const double candidateScore =
        longer == 0 ? 1.0
                    : (static_cast<double>(text.size() + candidate.size()) * similarity + 0.5) *
                          0.5 / static_cast<double>(longer);
    // The added term keeps each score above 0, so -1 comes back only for an empty list. Strictly
    // greater means that the first of equal candidates wins.
    if (candidateScore > score)
    {
      score = candidateScore;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Names must match exactly, case included; a name not in the table ranks 0, below the listed ones.
int AudioCodecRank(const std::string& codec)
{
  static constexpr struct
  {
    const char* name;
    int rank;
  } ranks[] = {{"flac", 7}, {"truehd", 6}, {"dtshd_ma", 5}, {"dtshd_hra", 4},
               {"eac3", 3}, {"dca", 2},    {"ac3", 1}};
  for (const auto& entry : ranks)
  {
    if (codec == entry.name)
      return entry.rank;
  }
  return 0;
}

std::string TextUtils::CreateUUID()
{
  std::ostringstream text;
  WriteUniqueId(text, NewUniqueIdBytes());
  return text.str();
}
