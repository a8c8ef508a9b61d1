#pragma once

#include <cstdarg>
#include <string>

class TextUtils
{
public:
  static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static std::string FormatV(const char* format, va_list args);
  static std::wstring Format(const wchar_t* format, ...);
  static std::wstring FormatV(const wchar_t* format, va_list args);
};
