/*
 * Turns HTML fragments into plain text, and plain text into text that can stand inside markup,
 * with static functions that keep no state between calls. Decoding makes two passes over one
 * working copy, first the named references from a fixed table and then the numeric ones, so a
 * numeric reference uncovered by the first pass is decoded too. Tag removal and escaping are
 * single scans that build a new string. A caller that needs both steps has to remove tags before
 * decoding, because decoding can produce new '<' and '>' characters.
 */
#include "paths/HTMLUtil.h"

#include "core/PercentEncoding.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

namespace HTML
{
namespace
{

struct Entity
{
  // The whole reference with its '&' and ';'. Case matters: "&Dagger;" (0x2021) and "&dagger;"
  // (0x2020) are separate rows.
  const wchar_t* name;
  wchar_t character;
};

// Order matters: "&amp;" goes first, so "&amp;lt;" ends as "<".
const Entity kEntities[] = {
    {L"&amp;", 0x0026},    {L"&apos;", 0x0027},   {L"&acute;", 0x00B4},  {L"&agrave;", 0x00E0},
    {L"&aacute;", 0x00E1}, {L"&acirc;", 0x00E2},  {L"&atilde;", 0x00E3}, {L"&auml;", 0x00E4},
    {L"&aring;", 0x00E5},  {L"&aelig;", 0x00E6},  {L"&Agrave;", 0x00C0}, {L"&Aacute;", 0x00C1},
    {L"&Acirc;", 0x00C2},  {L"&Atilde;", 0x00C3}, {L"&Auml;", 0x00C4},   {L"&Aring;", 0x00C5},
    {L"&AElig;", 0x00C6},  {L"&bdquo;", 0x201E},  {L"&brvbar;", 0x00A6}, {L"&bull;", 0x2022},
    {L"&bullet;", 0x2022}, {L"&cent;", 0x00A2},   {L"&circ;", 0x02C6},   {L"&curren;", 0x00A4},
    {L"&copy;", 0x00A9},   {L"&cedil;", 0x00B8},  {L"&Ccedil;", 0x00C7}, {L"&ccedil;", 0x00E7},
    {L"&dagger;", 0x2020}, {L"&deg;", 0x00B0},    {L"&divide;", 0x00F7}, {L"&Dagger;", 0x2021},
    {L"&egrave;", 0x00E8}, {L"&eacute;", 0x00E9}, {L"&ecirc;", 0x00EA},  {L"&emsp;", 0x2003},
    {L"&ensp;", 0x2002},   {L"&euml;", 0x00EB},   {L"&eth;", 0x00F0},    {L"&euro;", 0x20AC},
    {L"&Egrave;", 0x00C8}, {L"&Eacute;", 0x00C9}, {L"&Ecirc;", 0x00CA},  {L"&Euml;", 0x00CB},
    {L"&ETH;", 0x00D0},    {L"&quot;", 0x0022},   {L"&frasl;", 0x2044},  {L"&frac14;", 0x00BC},
    {L"&frac12;", 0x00BD}, {L"&frac34;", 0x00BE}, {L"&gt;", 0x003E},     {L"&hellip;", 0x2026},
    {L"&iexcl;", 0x00A1},  {L"&iquest;", 0x00BF}, {L"&igrave;", 0x00EC}, {L"&iacute;", 0x00ED},
    {L"&icirc;", 0x00EE},  {L"&iuml;", 0x00EF},   {L"&Igrave;", 0x00CC}, {L"&Iacute;", 0x00CD},
    {L"&Icirc;", 0x00CE},  {L"&Iuml;", 0x00CF},   {L"&lrm;", 0x200E},    {L"&lt;", 0x003C},
    {L"&laquo;", 0x00AB},  {L"&ldquo;", 0x201C},  {L"&lsaquo;", 0x2039}, {L"&lsquo;", 0x2018},
    {L"&macr;", 0x00AF},   {L"&micro;", 0x00B5},  {L"&middot;", 0x00B7}, {L"&mdash;", 0x2014},
    {L"&nbsp;", 0x00A0},   {L"&ndash;", 0x2013},  {L"&ntilde;", 0x00F1}, {L"&not;", 0x00AC},
    {L"&Ntilde;", 0x00D1}, {L"&ordf;", 0x00AA},   {L"&ordm;", 0x00BA},   {L"&oelig;", 0x0153},
    {L"&ograve;", 0x00F2}, {L"&oacute;", 0x00F3}, {L"&ocirc;", 0x00F4},  {L"&otilde;", 0x00F5},
    {L"&ouml;", 0x00F6},   {L"&oslash;", 0x00F8}, {L"&OElig;", 0x0152},  {L"&Ograve;", 0x00D2},
    {L"&Oacute;", 0x00D3}, {L"&Ocirc;", 0x00D4},  {L"&Otilde;", 0x00D5}, {L"&Ouml;", 0x00D6},
    {L"&Oslash;", 0x00D8}, {L"&para;", 0x00B6},   {L"&permil;", 0x2030}, {L"&plusmn;", 0x00B1},
    {L"&pound;", 0x00A3},  {L"&raquo;", 0x00BB},  {L"&rdquo;", 0x201D},  {L"&reg;", 0x00AE},
    {L"&rlm;", 0x200F},    {L"&rsaquo;", 0x203A}, {L"&rsquo;", 0x2019},  {L"&sbquo;", 0x201A},
    {L"&scaron;", 0x0161}, {L"&sect;", 0x00A7},   {L"&shy;", 0x00AD},    {L"&sup1;", 0x00B9},
    {L"&sup2;", 0x00B2},   {L"&sup3;", 0x00B3},   {L"&szlig;", 0x00DF},  {L"&Scaron;", 0x0160},
    {L"&thinsp;", 0x2009}, {L"&thorn;", 0x00FE},  {L"&tilde;", 0x02DC},  {L"&times;", 0x00D7},
    {L"&trade;", 0x2122},  {L"&THORN;", 0x00DE},  {L"&uml;", 0x00A8},    {L"&ugrave;", 0x00F9},
    {L"&uacute;", 0x00FA}, {L"&ucirc;", 0x00FB},  {L"&uuml;", 0x00FC},   {L"&Ugrave;", 0x00D9},
    {L"&Uacute;", 0x00DA}, {L"&Ucirc;", 0x00DB},  {L"&Uuml;", 0x00DC},   {L"&yen;", 0x00A5},
    {L"&yuml;", 0x00FF},   {L"&yacute;", 0x00FD}, {L"&Yacute;", 0x00DD}, {L"&Yuml;", 0x0178},
    {L"&zwj;", 0x200D},    {L"&zwnj;", 0x200C},
};
// Adding or removing a row means changing this count too, so a row lost by accident stops the
// build.
static_assert(std::size(kEntities) == 134);

// Gives -1 for a character that is no decimal digit; ConvertHtmlEntities ends its run of digits at
// the first negative value. Any base other than 16 is read as decimal.
int DigitValue(wchar_t c, int base)
{
  if (base == 16)
    return PercentEncoding::HexDigitValue(static_cast<char32_t>(c));
  return (c >= L'0' && c <= L'9') ? c - L'0' : -1;
}

} // namespace

// In "a>b<c" the '>' takes depth to -1, which hides b, and the '<' brings it back to 0, so the
// result is "ac". A '<' that is never closed hides the rest of the text.
void CHTMLUtil::RemoveTags(std::string& text)
{
  std::string result;
  result.reserve(text.size());
  int depth = 0;
  for (const char c : text)
  {
    if (c == '<')
      ++depth;
    else if (c == '>')
      --depth;
    else if (depth == 0)
      result += c;
  }
  text = std::move(result);
}

// Both passes edit output in place. "&amp;#65;" becomes "&#65;" in the named pass and "A" in the
// numeric one.
void CHTMLUtil::ConvertHtmlEntities(const std::wstring& input, std::wstring& output)
{
  output = input;
  if (input.empty())
    return;

  for (const Entity& entity : kEntities)
    TextUtils::Replace(output, entity.name, std::wstring(1, entity.character));

  size_t pos = output.find(L"&#");
  // The size test keeps the look at pos + 2 inside the text.
  while (pos != std::wstring::npos && pos + 4 < output.size())
  {
    // Going on one past the '&' guarantees progress whether or not anything was replaced. It also
    // keeps a decoded '&' from opening a new reference: "&#38;#60;" ends as "&#60;".
    const size_t resumeAt = pos + 1;
    const bool hex = output[pos + 2] == L'x';
    const int base = hex ? 16 : 10;
    const size_t digitsStart = pos + (hex ? 3 : 2);

    size_t digitsEnd = digitsStart;
    int64_t value = 0;
    while (digitsEnd < output.size())
    {
      const int digit = DigitValue(output[digitsEnd], base);
      if (digit < 0)
        break;
      // The cap after each digit keeps the next multiplication well inside int64_t, however many
      // digits follow. For "&#x41;" value is 4, then 4 * 16 + 1 = 65, the letter A.
      value = std::min<int64_t>(value * base + digit, INT_MAX);
      ++digitsEnd;
    }

    // A reference without digits is not one, however it ends.
    if (digitsEnd > digitsStart)
    {
      // Rebuilt from the digits as written, so leading zeros still match, and closed with ';', so
      // "&#65 " without one does not match.
      const std::wstring reference = (hex ? L"&#x" : L"&#") +
                                     output.substr(digitsStart, digitsEnd - digitsStart) + L";";
      const wchar_t character = static_cast<wchar_t>(value & 0xFFFF);
      TextUtils::Replace(output, reference, std::wstring(1, character));
    }

    pos = output.find(L"&#", resumeAt);
  }
}

// Reads the input once and writes to a separate string, so the '&' of an inserted reference is not
// escaped again. "&lt;" becomes "&amp;lt;", which ConvertHtmlEntities takes all the way to "<";
// the two are not exact inverses.
std::string CHTMLUtil::EscapeText(const std::string& text)
{
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text)
  {
    switch (c)
    {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // The bytes of multi-byte UTF-8 characters pass through here unchanged, as none of them
        // equals an ASCII character.
        escaped.push_back(c);
    }
  }
  return escaped;
}

} // namespace HTML
