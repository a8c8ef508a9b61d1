#include "core/TextUtils.h"

#include <cwchar>
#include <vector>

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
