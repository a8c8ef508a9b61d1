// Answers of the pinyin web service as any server may send them: entries,
// escapes and the text around them.

#include "input/keyboard/InputCodingTableBaiduPY.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string body(reinterpret_cast<const char*>(data), size);
  for (const std::wstring& word : CInputCodingTableBaiduPY::ParseAnswer(body))
    (void)word.size();
  (void)CInputCodingTableBaiduPY::UnescapeUnicode(body);
  return 0;
}
