#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

namespace KEYMAP
{

// The whole text as one integer in the base (0: "0x" hexadecimal, leading-zero
// octal, else decimal); leading blanks are allowed, nothing after the digits.
// False for no digits, anything left over or a value beyond 64 bits.
inline bool ParseWholeNumber(const std::string& text, int base, long long& value)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(begin, &end, base);
  if (end == begin || *end != '\0' || errno == ERANGE)
    return false;
  value = parsed;
  return true;
}

} // namespace KEYMAP
