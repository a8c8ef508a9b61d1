#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// The colour manager's reading of a colour text without its table of names:
// hexadecimal ARGB after leading '=' and blanks; 0 when there is none.
inline std::uint32_t HexColorValue(const std::string& text)
{
  std::size_t start = 0;
  while (start < text.size() && (text[start] == '=' || text[start] == ' ' || text[start] == '\t'))
    ++start;
  return static_cast<std::uint32_t>(std::strtoul(text.c_str() + start, nullptr, 16));
}
