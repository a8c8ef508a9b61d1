/*
 * Decodes percent-encoded text byte by byte, with plus as a space, and leaves malformed or cut-off
 * escapes as they stand.
 */
#include "core/PercentEncoding.h"

int PercentEncoding::HexDigitValue(char32_t c)
{
  if (c >= U'0' && c <= U'9')
    return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f')
    return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F')
    return static_cast<int>(c - U'A') + 10;
  return -1;
}

std::string PercentEncoding::Decode(const std::string& text)
{
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    if (c == '+')
    {
      result += ' ';
      continue;
    }
    // Both digits have to exist: "%41" gives 4 * 16 + 1 = 65, an "A", while "%4" at the end is
    // copied unchanged.
    if (c == '%' && i + 2 < text.size())
    {
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0)
      {
        result += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    result += c;
  }
  return result;
}
