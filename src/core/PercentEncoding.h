#pragma once

#include <string>

// The URL escaping rule shared by the path layer and the configuration
// readers below it.
namespace PercentEncoding
{
// 0 to 15 for an ASCII hex digit of either case, -1 for anything else.
int HexDigitValue(char32_t c);

// '+' becomes a blank, "%hh" its byte; a '%' without two hex digits stays.
std::string Decode(const std::string& text);
} // namespace PercentEncoding
