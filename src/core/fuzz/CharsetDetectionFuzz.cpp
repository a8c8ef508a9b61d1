#include "core/CharsetConverter.h"
#include "core/CharsetDetection.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

bool HasLowerCase(const std::string& text)
{
  for (char c : text)
  {
    if (c >= 'a' && c <= 'z')
      return true;
  }
  return false;
}

} // namespace

// Downloaded pages and XML files: every scan stays inside the bytes, a charset
// is always named, and text read as UTF-8 comes back as valid UTF-8 (other
// names go through iconv, which passes code points above U+10FFFF).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string content(reinterpret_cast<const char*>(data), size);

  CCharsetDetection::DetectBomCharset(content);
  std::string charset;
  if (CCharsetDetection::DetectXmlCharset(content.data(), content.size(), charset) &&
      charset.empty())
    __builtin_trap();
  if (CCharsetDetection::ReadXmlDeclarationCharset(content.data(), content.size(), charset) &&
      charset.size() >= 250)
    __builtin_trap();

  if (HasLowerCase(CCharsetDetection::ReadHtmlHeadCharset(content)))
    __builtin_trap();

  std::string converted;
  std::string used;
  CCharsetDetection::ConvertHtmlToUtf8(content, converted, "", used);
  if (used.empty() || (used == "UTF-8" && CUtf8Utils::CheckUtf8(converted) == 0))
    __builtin_trap();
  CCharsetDetection::ConvertPlainTextToUtf8(content, converted, "", used);
  if (used.empty() || (used == "UTF-8" && CUtf8Utils::CheckUtf8(converted) == 0))
    __builtin_trap();
  return 0;
}
