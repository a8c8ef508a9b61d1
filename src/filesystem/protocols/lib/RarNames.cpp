/*
 * Handles the names found in archives: it decodes the packed Unicode form, converts between UTF-8,
 * wide and OEM text, matches names against masks and turns archived paths into relative ones. Much
 * of the work sits in templates in the unnamed namespace, so the narrow and wide overloads of a
 * public function follow the same rules. Mask matching goes from MatchName through MatchNameT,
 * which settles the folder part, to a WildcardMatcher for the characters. The functions share no
 * mutable state, and case is ignored for ASCII letters only.
 */
#include "filesystem/protocols/lib/RarNames.h"

#include "core/CharsetConverter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace RarPort
{

namespace
{

constexpr size_t MAX_NAME = 1023;
// Enough for every mask the program passes; a pattern of many stars against
// a long name gives up instead of taking exponential time.
constexpr int WILDCARD_STEPS = 1000000;

template<class C>
C Upper(C c)
{
  return c >= 'a' && c <= 'z' ? static_cast<C>(c - 'a' + 'A') : c;
}

template<class S>
bool HasWildcard(const S& text)
{
  return std::any_of(text.begin(), text.end(), [](auto c) { return c == '*' || c == '?'; });
}

// Match and MatchStar call each other and draw on one step budget that is not refilled, so each
// comparison needs a new object. Both texts must end with a zero.
template<class C>
class WildcardMatcher
{
public:
  bool Match(const C* pattern, const C* name)
  {
    if (--m_steps < 0)
      return false;
    while (true)
    {
      if (--m_steps < 0)
        return false;
      const C c = Upper(*pattern++);
      if (c == 0)
        return *name == 0;
      if (c == '?')
      {
        if (*name == 0)
          return false;
        ++name;
        continue;
      }
      if (c == '*')
        return MatchStar(pattern, name);
      // On the dot exception below only the pattern moves on, so "readme." matches "readme" while
      // "readme.t" fails at the 't'.
      if (c != Upper(*name))
      {
        // A dot in the pattern also matches the end of the name.
        if (c == '.' && *name == 0)
          continue;
        return false;
      }
      ++name;
    }
  }

private:
  static const C* Find(const C* text, C wanted)
  {
    for (; *text != 0; ++text)
      if (*text == wanted)
        return text;
    return nullptr;
  }

  static bool HasWild(const C* text)
  {
    for (; *text != 0; ++text)
      if (*text == '*' || *text == '?')
        return true;
    return false;
  }

  static bool EqualNoCase(const C* a, const C* b)
  {
    for (; *a != 0 && *b != 0; ++a, ++b)
      if (Upper(*a) != Upper(*b))
        return false;
    return *a == *b;
  }

  // Takes the pattern behind the star. The special cases for a following dot come first, then the
  // rest of the pattern is tried at each remaining position.
  bool MatchStar(const C* pattern, const C* name)
  {
    if (*pattern == 0)
      return true;
    if (*pattern == '.')
    {
      if (pattern[1] == '*' && pattern[2] == 0)
        return true;
      const C* dot = Find(name, '.');
      // "*." wants no extension: "readme" and "readme." match, "a.txt" does not.
      if (pattern[1] == 0)
        return dot == nullptr || dot[1] == 0;
      if (dot != nullptr)
      {
        // A pattern dot cannot match a character before the first dot, so the search may start
        // there. With a single dot and no more wildcards one comparison decides: "*.txt" against
        // "a.txt" compares "txt" with "txt".
        name = dot;
        if (!HasWild(pattern) && Find(name + 1, '.') == nullptr)
          return EqualNoCase(pattern + 1, name + 1);
      }
    }
    for (;; ++name)
    {
      if (Match(pattern, name))
        return true;
      // The end of the name is tried before giving up, since the star may take everything. A spent
      // budget ends every nested search here.
      if (*name == 0 || m_steps < 0)
        return false;
    }
  }

  int m_steps = WILDCARD_STEPS;
};

template<class S>
size_t LastSeparator(const S& path)
{
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1]))
      return i - 1;
  return S::npos;
}

template<class S>
S FolderPart(const S& path)
{
  const size_t sep = LastSeparator(path);
  return sep == S::npos ? S() : path.substr(0, sep);
}

// "C:a.txt" gives "a.txt", and a path ending in a separator gives an empty text.
template<class S>
S LastComponent(const S& path)
{
  const size_t sep = LastSeparator(path);
  if (sep != S::npos)
    return path.substr(sep + 1);
  if (path.size() >= 2 && path[1] == ':')
    return path.substr(2);
  return path;
}

// Looks at up to n characters and treats the end of a text as 0, so "ab" sorts before "abc". The
// unsigned comparison puts bytes from 0x80 up after ASCII even where char is signed.
template<class S>
int CompareUpper(const S& a, const S& b, size_t n)
{
  for (size_t i = 0; i < n; ++i)
  {
    const auto ca = i < a.size() ? Upper(a[i]) : 0;
    const auto cb = i < b.size() ? Upper(b[i]) : 0;
    if (ca != cb)
      return static_cast<uint32_t>(ca) < static_cast<uint32_t>(cb) ? -1 : 1;
    if (ca == 0)
      return 0;
  }
  return 0;
}

template<class S>
bool StartsWithNoCase(const S& text, const S& prefix)
{
  return text.size() >= prefix.size() && CompareUpper(text, prefix, prefix.size()) == 0;
}

// After the test for temporary names, MATCH_NAMES goes straight to the last parts; the other modes
// settle the folders first and may answer there. Separators get no special treatment in the text
// comparisons, so '/' and '\' differ.
template<class S>
bool MatchNameT(const S& pattern, const S& name, int mode)
{
  using C = typename S::value_type;
  const S last = LastComponent(name);
  static const C rarTemp[] = {'_', '_', 'r', 'a', 'r', '_', 0};
  if (StartsWithNoCase(last, S(rarTemp)))
    return false;

  if (mode != MATCH_NAMES)
  {
    const size_t length = pattern.size();
    // The mask "docs" takes "docs" and everything below it, but not "docs2/a.txt", because a
    // separator must follow the prefix.
    if (mode != MATCH_EXACTPATH && StartsWithNoCase(name, pattern) &&
        (name.size() == length || IsPathSeparator(name[length])))
      return true;
    const S patternFolder = FolderPart(pattern);
    const S nameFolder = FolderPart(name);
    // Also holds for MATCH_EXACTPATH, where "docs" takes "docs/a.txt" but not "docs/sub/a.txt".
    if (CompareUpper(pattern, nameFolder, std::max(pattern.size(), nameFolder.size()) + 1) == 0)
      return true;
    const bool sameFolder = CompareUpper(patternFolder, nameFolder,
                                         std::max(patternFolder.size(), nameFolder.size()) + 1) ==
                            0;
    if (mode == MATCH_PATH || mode == MATCH_EXACTPATH)
    {
      if (!sameFolder)
        return false;
    }
    else if (HasWildcard(patternFolder))
    {
      return MatchWildcard(pattern, name);
    }
    else if (mode == MATCH_SUBPATH || HasWildcard(pattern))
    {
      if (!patternFolder.empty() && !StartsWithNoCase(nameFolder, patternFolder))
        return false;
    }
    else if (!sameFolder)
    {
      return false;
    }
  }
  return MatchWildcard(LastComponent(pattern), last);
}

template<class S>
S CleanPath(const S& path)
{
  using C = typename S::value_type;
  S s = path;
  // Only what follows the last "\..\" survives.
  for (size_t i = s.size(); i >= 4; --i)
  {
    const size_t at = i - 4;
    if (IsPathSeparator(s[at]) && s[at + 1] == '.' && s[at + 2] == '.' &&
        IsPathSeparator(s[at + 3]))
    {
      // "a/../b/../c.txt" leaves "c.txt"; searching from the end makes one cut enough.
      s.erase(0, at + 4);
      break;
    }
  }
  // Removing one prefix can uncover another, so this repeats until nothing changes: "C:/D:/x"
  // becomes "/D:/x", "D:/x", "/x" and then "x".
  bool changed = true;
  while (changed && !s.empty())
  {
    changed = false;
    if (s.size() >= 2 && s[1] == ':')
    {
      s.erase(0, 2);
      changed = true;
    }
    if (s.size() >= 2 && IsPathSeparator(s[0]) && IsPathSeparator(s[1]))
    {
      size_t end = 2;
      for (int part = 0; part < 2 && end != S::npos; ++part)
      {
        while (end < s.size() && !IsPathSeparator(s[end]))
          ++end;
        end = end < s.size() ? end + 1 : S::npos;
      }
      // "//server/share/a.txt" leaves "a.txt"; with no text behind the share nothing is left.
      s.erase(0, end == S::npos ? s.size() : end);
      changed = true;
      continue;
    }
    size_t run = 0;
    size_t lastSep = S::npos;
    while (run < s.size() && (s[run] == '.' || IsPathSeparator(s[run])))
    {
      if (IsPathSeparator(s[run]))
        lastSep = run;
      ++run;
    }
    if (lastSep != S::npos)
    {
      // Cuts only through the last separator of the run, so "../.profile" keeps the dot of
      // ".profile".
      s.erase(0, lastSep + 1);
      changed = true;
    }
  }
  // No part may climb out of the destination, wherever it stands.
  S cleaned;
  size_t start = 0;
  // The start may equal the size, where substr still gives an empty part. A closing "..", as in
  // "a/..", has no separator behind it and is dropped only here.
  while (start <= s.size())
  {
    size_t end = start;
    while (end < s.size() && !IsPathSeparator(s[end]))
      ++end;
    const S part = s.substr(start, end - start);
    static const C dotDot[] = {'.', '.', 0};
    static const C dot[] = {'.', 0};
    if (!part.empty() && part != S(dotDot) && part != S(dot))
    {
      if (!cleaned.empty())
        cleaned.push_back(PATH_SEPARATOR);
      cleaned += part;
    }
    start = end + 1;
  }
  if (cleaned.size() > MAX_NAME)
    cleaned.resize(MAX_NAME);
  return cleaned;
}

} // namespace

// The first byte is a shared high byte. After it come flag bytes, each with four 2-bit codes read
// from the top, and the data of those codes. Codes 0 and 1 take one byte, 2 takes a full unit and
// 3 copies a run from name8.
std::wstring DecodeUnicodeName(const std::string& name8, const uint8_t* encoded, size_t encodedSize)
{
  std::vector<uint16_t> units;
  if (encoded == nullptr || encodedSize <= 1)
    return {};
  const auto name8At = [&](size_t i) -> uint8_t {
    return i < name8.size() ? static_cast<uint8_t>(name8[i]) : 0;
  };
  const unsigned high = encoded[0];
  size_t pos = 1;
  unsigned flags = 0;
  int flagBits = 0;
  while (pos < encodedSize && units.size() < MAX_NAME)
  {
    if (flagBits == 0)
    {
      flags = encoded[pos++];
      flagBits = 8;
      if (pos >= encodedSize)
        break;
    }
    switch (flags >> 6)
    {
      case 0:
        units.push_back(encoded[pos++]);
        break;
      case 1:
        units.push_back(static_cast<uint16_t>(encoded[pos++] + (high << 8)));
        break;
      case 2:
        if (pos + 1 >= encodedSize)
        {
          pos = encodedSize;
          break;
        }
        units.push_back(static_cast<uint16_t>(encoded[pos] | (encoded[pos + 1] << 8)));
        pos += 2;
        break;
      default:
      {
        // The low seven bits plus 2 give a run of 2 to 129 units.
        const unsigned length = encoded[pos++];
        if ((length & 0x80) != 0)
        {
          if (pos >= encodedSize)
            break;
          const unsigned correction = encoded[pos++];
          // The source index is the number of units so far, so the run continues at the same place
          // in name8. With a high byte of 0x04 and a correction of 0xCF, 'A' (0x41) becomes
          // 0x0410.
          for (unsigned n = (length & 0x7F) + 2; n > 0 && units.size() < MAX_NAME; --n)
            units.push_back(
                static_cast<uint16_t>(((name8At(units.size()) + correction) & 0xFF) + (high << 8)));
        }
        else
        {
          for (unsigned n = length + 2; n > 0 && units.size() < MAX_NAME; --n)
            units.push_back(static_cast<uint16_t>(
                static_cast<int16_t>(static_cast<int8_t>(name8At(units.size())))));
        }
        break;
      }
    }
    flags = (flags << 2) & 0xFF;
    flagBits -= 2;
  }

  std::wstring result;
  for (size_t i = 0; i < units.size(); ++i)
  {
    const uint32_t unit = units[i];
    if (unit == 0)
      break;
    // 0xD83D followed by 0xDE00 becomes 0x1F600, and the second half is skipped.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF)
    {
      result.push_back(
          static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
      continue;
    }
    result.push_back(unit >= 0xD800 && unit <= 0xDFFF ? L'\xFFFD' : static_cast<wchar_t>(unit));
  }
  return result;
}

bool MatchWildcard(const std::string& pattern, const std::string& name)
{
  return WildcardMatcher<char>().Match(pattern.c_str(), name.c_str());
}

bool MatchWildcard(const std::wstring& pattern, const std::wstring& name)
{
  return WildcardMatcher<wchar_t>().Match(pattern.c_str(), name.c_str());
}

bool MatchName(const std::string& pattern, const std::string& name, int mode)
{
  return MatchNameT(pattern, name, mode);
}

bool MatchName(const std::wstring& pattern, const std::wstring& name, int mode)
{
  return MatchNameT(pattern, name, mode);
}

int CompareNoCase(const std::string& a, const std::string& b)
{
  return CompareUpper(a, b, std::max(a.size(), b.size()) + 1);
}

int CompareNoCaseN(const std::string& a, const std::string& b, size_t n)
{
  return CompareUpper(a, b, n);
}

int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
  return CompareUpper(a, b, std::max(a.size(), b.size()) + 1);
}

std::string WideToUtf8(const std::wstring& text)
{
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text)
  {
    uint32_t c = static_cast<uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      c = 0xFFFD;
    if (c < 0x80)
    {
      out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
  std::wstring out;
  size_t i = 0;
  while (i < text.size())
  {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t extra = 0;
    uint32_t c = 0;
    // 0xC0, 0xC1 and anything above 0xF4 cannot start a valid sequence and end the conversion, as
    // does a stray continuation byte.
    if (lead < 0x80)
      c = lead;
    else if (lead >= 0xC2 && lead <= 0xDF)
      extra = 1, c = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
      extra = 2, c = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
      extra = 3, c = lead & 0x07;
    else
      break;
    if (i + extra >= text.size() && extra > 0)
      break;
    bool good = true;
    for (size_t k = 1; k <= extra; ++k)
    {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80)
      {
        good = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    // Longer forms than needed are refused: E0 80 AF would give 0x2F, a second spelling of '/'.
    if (!good || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (extra == 2 && c < 0x800) ||
        (extra == 3 && c < 0x10000))
      break;
    out.push_back(static_cast<wchar_t>(c));
    i += extra + 1;
  }
  return out;
}

std::string CleanArchivedPath(const std::string& path)
{
  return CleanPath(path);
}

std::wstring CleanArchivedPath(const std::wstring& path)
{
  return CleanPath(path);
}

std::string PathLastComponent(const std::string& path)
{
  return LastComponent(path);
}

void EnsureTrailingSeparator(std::string& path)
{
  if (!path.empty() && !IsPathSeparator(path.back()))
    path.push_back(PATH_SEPARATOR);
}

std::string ReplaceExtension(const std::string& name, const char* extension)
{
  const size_t sep = LastSeparator(name);
  const size_t dot = name.rfind('.');
  // A dot in a folder name is no extension: "dir.v1/file" with "rar" gives "dir.v1/file.rar".
  const bool hasDot = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  std::string base = hasDot ? name.substr(0, dot) : name;
  if (extension == nullptr)
    return base;
  return base + "." + extension;
}

std::string PathRoot(const std::string& path)
{
  if (path.size() >= 2 && path[1] == ':')
    return path.substr(0, 2) + "\\";
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]))
  {
    size_t end = 2;
    for (int part = 0; part < 2; ++part)
    {
      while (end < path.size() && !IsPathSeparator(path[end]))
        ++end;
      // A server path without a complete share is returned whole, with a backslash added.
      if (end >= path.size())
        return path + "\\";
      ++end;
    }
    return path.substr(0, end);
  }
  return {};
}

int SplitVersionSuffix(std::string& name, std::wstring& wideName, bool cut)
{
  int version = 0;
  const size_t semicolon = name.rfind(';');
  if (semicolon != std::string::npos)
  {
    version = static_cast<int>(ParseDecimal64(name.c_str() + semicolon + 1));
    if (cut)
      name.erase(semicolon);
  }
  const size_t wideSemicolon = wideName.rfind(L';');
  if (wideSemicolon != std::wstring::npos)
  {
    if (version == 0)
      version = static_cast<int>(
          ParseDecimal64(WideToUtf8(wideName.substr(wideSemicolon + 1)).c_str()));
    if (cut)
      wideName.erase(wideSemicolon);
  }
  return version;
}

bool IsPortableName(const std::string& text)
{
  if (text.size() > 42)
    return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 32 && c <= 126 && std::strchr("<>=?;\"*+,/|", c) == nullptr;
  });
}

bool AllPrintableAscii(const std::wstring& text)
{
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 32 && c <= 127; });
}

int64_t ParseDecimal64(const char* text)
{
  int64_t value = 0;
  for (; text != nullptr && *text >= '0' && *text <= '9'; ++text)
  {
    // Stops before the multiplication could overflow, so a longer run of digits gives the value of
    // its leading part. Null gives 0.
    if (value > (INT64_MAX - 9) / 10)
      break;
    value = value * 10 + (*text - '0');
  }
  return value;
}

std::string OemToAnsi(const std::string& name, int hostSystem)
{
  if (hostSystem > 2)
    return name;
  // ASCII bytes are the same in code page 437 and UTF-8, so no conversion is needed.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return name;
  std::string converted;
  // A failed conversion gives back the original bytes rather than an empty name.
  if (!CCharsetConverter::ToUtf8("CP437", name, converted) || converted.empty())
    return name;
  return converted;
}

} // namespace RarPort
