#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// Fields written by TextUtils::SecondsToTimeString; Automatic picks them from the value.
enum class TimeFormat : unsigned
{
  Automatic = 0,
  Seconds = 1,
  Minutes = 2,
  Hours = 4, // at least two digits
  HoursUnpadded = 16,
};

constexpr TimeFormat operator|(TimeFormat a, TimeFormat b)
{
  return static_cast<TimeFormat>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr bool operator&(TimeFormat a, TimeFormat b)
{
  return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}

// Narrow strings hold UTF-8; every byte-level test (case, white space, digits) touches ASCII only.
class TextUtils
{
public:
  static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static std::string FormatV(const char* format, va_list args);
  static std::wstring Format(const wchar_t* format, ...);
  static std::wstring FormatV(const wchar_t* format, va_list args);

  static void ToUpper(std::string& str);
  static void ToLower(std::string& str);
  static void ToUpper(std::wstring& str);
  static void ToLower(std::wstring& str);
  static void CapitalizeWords(std::wstring& str);

  static bool EqualsNoCase(const char* a, const char* b);
  static bool EqualsNoCase(const std::string& a, const std::string& b);
  static int CompareNoCase(const char* a, const char* b);

  static std::string Left(const std::string& str, size_t count);
  static std::string Mid(const std::string& str, size_t first, size_t count = std::string::npos);

  static std::string& Trim(std::string& str);
  static std::string& TrimLeft(std::string& str);
  static std::string& TrimRight(std::string& str);
  static std::string& TrimLeft(std::string& str, const char* chars);
  static std::string& TrimRight(std::string& str, const char* chars);
  static std::string& CollapseBlanks(std::string& str);

  static int Replace(std::string& str, char oldChar, char newChar);
  static int Replace(std::string& str, const std::string& oldStr, const std::string& newStr);
  static int Replace(std::wstring& str, const std::wstring& oldStr, const std::wstring& newStr);

  static bool StartsWith(const std::string& str, const std::string& prefix);
  static bool StartsWith(const std::string& str, const char* prefix);
  static bool StartsWithNoCase(const std::string& str, const char* prefix);
  static bool StartsWithNoCase(const char* str, const char* prefix);
  static bool EndsWith(const std::string& str, const std::string& suffix);
  static bool EndsWith(const std::string& str, const char* suffix);
  static bool EndsWithNoCase(const std::string& str, const std::string& suffix);
  static bool EndsWithNoCase(const std::string& str, const char* suffix);

  static std::string Join(const std::vector<std::string>& items, const std::string& delimiter);
  // maxStrings 0: no limit; otherwise the last element keeps the unsplit rest.
  static std::vector<std::string> Split(const std::string& input, const std::string& delimiter,
                                        unsigned maxStrings = 0);
  static std::vector<std::string> Split(const std::string& input, char delimiter,
                                        unsigned maxStrings = 0);
  static void Tokenize(const std::string& input, std::vector<std::string>& tokens,
                       const std::string& delimiters);
  static std::vector<std::string> Tokenize(const std::string& input, const std::string& delimiters);
  static void Tokenize(const std::string& input, std::vector<std::string>& tokens, char delimiter);
  static std::vector<std::string> Tokenize(const std::string& input, char delimiter);

  static bool IsNaturalNumber(const std::string& str);
  static bool IsInteger(const std::string& str);
  static int Utf8Length(const char* str);
  static std::string QuoteParameter(const std::string& param);
  // "2016-10-28" -> 20161028, "2016-10" -> 201610; -1 for more than three fields.
  static int DateTextToNumber(const std::string& date);

  // Sort order of two labels: digit runs compare as numbers, A-Z as a-z.
  static int64_t NaturalCompare(const wchar_t* left, const wchar_t* right);
  static int TimeStringToSeconds(const std::string& timeString);
  static std::string SecondsToTimeString(long seconds, TimeFormat format = TimeFormat::Automatic);
  static std::string SizeToString(int64_t bytes);

  // Byte offset of the first word of text that starts with lowercaseWord, or -1.
  static int FindWordStart(const char* text, const char* lowercaseWord);
  // Bytes of the letter at str (ASCII or a Latin two-byte UTF-8 letter), -1 when none starts there.
  static int WordCharLength(const char* str);
  static void LettersToKeypadDigits(std::string& str);

  // The candidate most like text (about matched characters per character of the
  // longer of the two), the first of equal ones; -1 for no candidates. score
  // receives the best score, 0 with -1.
  static int BestMatchIndex(const std::string& text, const std::vector<std::string>& candidates,
                            double& score);

  // A fresh random identifier, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lowercase.
  static std::string CreateUUID();
};

// Higher is the better audio stream; names are matched case-sensitively.
int AudioCodecRank(const std::string& codec);

// Orders keys that are one key whatever their ASCII case.
struct NoCaseLess
{
  bool operator()(const std::string& left, const std::string& right) const
  {
    return TextUtils::CompareNoCase(left.c_str(), right.c_str()) < 0;
  }
};
