/*
 * Guards the process environment with one mutex and lets only well-formed UTF-8 through in either
 * direction. Names are checked before the lock is taken, and putenv and unsetenv both end in
 * SetVariable, which does the actual change. The UTF-8 check is a full decoding by Utf8ToWide
 * whose text is thrown away.
 */
#include "core/Environment.h"

#include <cstdlib>
#include <mutex>

namespace
{
// The C library's getenv does not lock against setenv, which may move the
// variable array; our own readers and writers at least exclude each other.
std::mutex& EnvironmentLock()
{
  // Built on first use, so code that runs during static initialisation elsewhere can already lock
  // it.
  static std::mutex lock;
  return lock;
}

bool IsContinuation(unsigned char byte)
{
  return (byte & 0xC0) == 0x80;
}

bool IsUnicodeScalar(char32_t codePoint)
{
  return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// Decodes the sequence at text[pos], advancing pos; false for anything that
// is not well-formed UTF-8 (overlong forms, surrogates, beyond U+10FFFF,
// truncated or stray bytes).
bool DecodeOne(const std::string& text, size_t& pos, char32_t& codePoint)
{
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  size_t length;
  char32_t minimum;
  if (lead < 0x80)
  {
    codePoint = lead;
    ++pos;
    return true;
  }
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF)
  {
    length = 2;
    minimum = 0x80;
    codePoint = lead & 0x1F;
  }
  else if (lead >= 0xE0 && lead <= 0xEF)
  {
    length = 3;
    minimum = 0x800;
    codePoint = lead & 0x0F;
  }
  else if (lead >= 0xF0 && lead <= 0xF4)
  {
    length = 4;
    minimum = 0x10000;
    codePoint = lead & 0x07;
  }
  else
  {
    return false;
  }

  // Checked before the loop, which would otherwise read past the end of a truncated sequence.
  if (text.size() - pos < length)
    return false;
  for (size_t i = 1; i < length; ++i)
  {
    const unsigned char byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte))
      return false;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below the minimum
  // 0x800. On failure pos stays where it was.
  if (codePoint < minimum || !IsUnicodeScalar(codePoint))
    return false;
  pos += length;
  return true;
}

// Expects a code point already checked with IsUnicodeScalar. U+20AC takes the three-byte branch
// and gives E2 82 AC.
void EncodeOne(char32_t codePoint, std::string& out)
{
  if (codePoint < 0x80)
  {
    out += static_cast<char>(codePoint);
    return;
  }
  if (codePoint < 0x800)
  {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
    return;
  }
  if (codePoint < 0x10000)
  {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
    return;
  }
  out += static_cast<char>(0xF0 | (codePoint >> 18));
  out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (codePoint & 0x3F));
}

bool IsValidUtf8(const std::string& text)
{
  bool ok = false;
  CEnvironment::Utf8ToWide(text, &ok);
  return ok;
}

// A NUL would end the C string early and name or set something else.
bool HoldsNul(const std::string& text)
{
  return text.find('\0') != std::string::npos;
}

bool IsUsableName(const std::string& name)
{
  return !name.empty() && IsValidUtf8(name) && name.find('=') == std::string::npos &&
         !HoldsNul(name);
}

// The caller holds EnvironmentLock. The value is copied before return because a later setenv may
// invalidate the pointer from the C library.
std::string GetLocked(const std::string& name)
{
  const char* value = ::getenv(name.c_str());
  if (value == nullptr)
    return std::string();
  std::string text(value);
  return IsValidUtf8(text) ? text : std::string();
}
} // namespace

std::wstring CEnvironment::Utf8ToWide(const std::string& text, bool* ok)
{
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t pos = 0; pos < text.size();)
  {
    char32_t codePoint;
    if (!DecodeOne(text, pos, codePoint))
    {
      if (ok != nullptr)
        *ok = false;
      return std::wstring();
    }
    // wchar_t has 32 bits on Linux, so each code point fits one unit and no surrogate pairs are
    // needed.
    wide += static_cast<wchar_t>(codePoint);
  }
  if (ok != nullptr)
    *ok = true;
  return wide;
}

std::string CEnvironment::WideToUtf8(const std::wstring& text)
{
  std::string utf8;
  utf8.reserve(text.size());
  for (wchar_t unit : text)
  {
    // A negative wchar_t turns into a value far above 0x10FFFF and is refused with the rest. There
    // is no ok flag here, so a refusal looks the same as empty input.
    const char32_t codePoint = static_cast<char32_t>(unit);
    if (!IsUnicodeScalar(codePoint))
      return std::string();
    EncodeOne(codePoint, utf8);
  }
  return utf8;
}

int CEnvironment::SetVariable(const std::string& name, const std::string& value, int mode)
{
  if (!IsUsableName(name))
    return -1;
  if ((mode == AddIfMissing || mode == AddOrReplace) && value.empty())
    return -1;

  std::lock_guard<std::mutex> lock(EnvironmentLock());
  // Uses GetLocked since getenv would lock the same non-recursive mutex again. A variable whose
  // value is not valid UTF-8 reads as empty and so counts as missing.
  if (mode == AddIfMissing && !GetLocked(name).empty())
    return 0;
  if (!IsValidUtf8(value) || HoldsNul(value))
    return -1;

  // The leading :: reaches the C library; without it the class's own unsetenv would be called.
  const int result = mode == Remove || value.empty() ? ::unsetenv(name.c_str())
                                                     : ::setenv(name.c_str(), value.c_str(), 1);
  return result == 0 ? 0 : 4 + 8;
}

std::string CEnvironment::getenv(const std::string& name)
{
  if (!IsUsableName(name))
    return std::string();

  std::lock_guard<std::mutex> lock(EnvironmentLock());
  return GetLocked(name);
}

int CEnvironment::unsetenv(const std::string& name)
{
  return SetVariable(name, "", Remove) == 0 ? 0 : -1;
}

int CEnvironment::putenv(const std::string& envString)
{
  if (envString.empty())
    return 0;
  if (envString.front() == '=')
    return -1;

  // Only the first '=' separates: "A=b=c" sets A to "b=c".
  const size_t equals = envString.find('=');
  int result;
  if (equals == std::string::npos)
    result = SetVariable(envString, "", Remove);
  else if (equals == envString.size() - 1)
    result = SetVariable(envString.substr(0, equals), "", Remove);
  else
    result = SetVariable(envString.substr(0, equals), envString.substr(equals + 1), Auto);
  return result == 0 ? 0 : -1;
}
