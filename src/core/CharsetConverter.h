#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where a converter end takes its charset from when the name is not fixed;
// resolved each time the converter is opened.
enum class SpecialCharset
{
  None = 0,
  System = 1, // "", which iconv takes as the charset of the current locale
  Gui = 2,
  Subtitle = 3,
};

// Rows of the cached converter table; the value is what ConvertByType takes.
// "Wide" is std::wstring, which holds UTF-32 here; UTF-16 appears only in
// 16-bit strings and in bytes read from files and peers.
namespace StandardConversion
{
enum Type : int
{
  Utf8ToUtf32 = 0,
  Utf32ToUtf8,
  Utf32ToWide,
  WideToUtf32,
  SubtitleToUtf8,
  Utf8ToGui,
  GuiToUtf8,
  Utf32ToGui,
  WideToUtf8,
  Utf16LeToWide,
  Utf16BeToUtf8,
  Utf16LeToUtf8,
  Utf8ToWide,
  Utf8ToSystem,
  SystemToUtf8,
  Ucs2ToUtf8,
  NumberOfStandardConversions
};
} // namespace StandardConversion

// Every conversion clears its output first, succeeds at once on empty input
// and leaves the output empty when it fails. failOnBadChar false skips what
// cannot be converted and keeps what came before an incomplete tail.
// Any thread may convert; each cached converter is used by one call at a time.
class CCharsetConverter
{
public:
  static CCharsetConverter& GetInstance();

  static bool Utf8ToUtf32(const std::string& utf8StringSrc, std::u32string& utf32StringDst,
                          bool failOnBadChar = true);
  // Empty when the input is not valid UTF-8.
  static std::u32string Utf8ToUtf32(const std::string& utf8StringSrc);
  static bool Utf32ToUtf8(const std::u32string& utf32StringSrc, std::string& utf8StringDst);
  static std::string Utf32ToUtf8(const std::u32string& utf32StringSrc);
  static bool Utf32ToWide(const std::u32string& utf32StringSrc, std::wstring& wStringDst,
                          bool failOnBadChar = true);

  static bool WideToUtf8(const std::wstring& wStringSrc, std::string& utf8StringDst,
                         bool failOnBadChar = false);
  static bool Utf8ToWide(const std::string& utf8StringSrc, std::wstring& wStringDst,
                         bool failOnBadChar);
  // With visualBiDiFlip each line is put in display order; forceLTR makes
  // left-to-right the base direction instead of the line's first strong
  // character.
  static bool Utf8ToWide(const std::string& utf8StringSrc, std::wstring& wStringDst,
                         bool visualBiDiFlip, bool forceLTR, bool failOnBadChar);

  static bool Utf8ToGuiCharset(std::string& utf8StringSrcDst);
  static bool Utf8ToSystem(std::string& stringSrcDst);

  // False for a type outside the table.
  static bool ConvertByType(int conversionType, const std::string& strSource, std::string& strDest,
                            bool failOnBadChar = false);
  // For 16-bit sources (UTF-16BE, UCS-2LE rows): bad characters are skipped.
  static bool ConvertByType(int conversionType, const std::u16string& strSource,
                            std::string& strDest);

  // Plain ASCII and valid UTF-8 are kept; anything else is taken as text in
  // the GUI charset.
  static bool UnknownToUtf8(std::string& stringSrcDst);
  static bool UnknownToUtf8(const std::string& stringSrc, std::string& utf8StringDst);

  // Any charset iconv knows; names are passed to it as they are.
  static bool ToUtf8(const std::string& strSourceCharset, const std::string& stringSrc,
                     std::string& utf8StringDst, bool failOnBadChar = false);
  static bool FromUtf8(const std::string& strDestCharset, const std::string& utf8StringSrc,
                       std::string& stringDst);

  static std::vector<std::string> GetCharsetLabels();
  // "" when no charset carries the label (compared ignoring ASCII case).
  static std::string GetCharsetNameByLabel(const std::string& charsetLabel);

  // The GUI and subtitle charsets are owned by the regional settings, which
  // hand their current values here and then reset the converters that use
  // them. Both start as "CP1252", the regional default.
  static void SetGuiCharset(const std::string& charset);
  static void SetSubtitleCharset(const std::string& charset);
  static std::string GetGuiCharset();

  // Close the cached converters of a charset so the next use opens them with
  // its current value. Resetting the GUI charset resets the subtitle one too.
  static void ResetGuiCharset();
  static void ResetSubtitleCharset();
  static void ResetSystemCharset();

  CCharsetConverter(const CCharsetConverter&) = delete;
  CCharsetConverter& operator=(const CCharsetConverter&) = delete;

private:
  CCharsetConverter() = default;

  class CInnerConverter;
};

// Well-formed UTF-8 as the Unicode standard defines it: no overlong forms,
// no surrogates, nothing above U+10FFFF.
class CUtf8Utils
{
public:
  // -1: empty or plain ASCII; 1: valid with at least one multi-byte sequence;
  // 0: invalid somewhere.
  static int CheckUtf8(const std::string& str);
  // 1 to 4 for the valid sequence at str, 0 for none. The bytes must end in
  // a NUL (any std::string's data does), which stops every check.
  static size_t Utf8CharSize(const char* str);
  // The last position not above startPos where a valid sequence starts, npos
  // when there is none.
  static size_t FindValidUtf8CharBackward(const std::string& str, size_t startPos);
};
