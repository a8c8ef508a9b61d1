// Label texts of skins: references of every kind, nested and unterminated
// brackets, escapes, localized and add-on words.

#include "gui/InfoColor.h"
#include "gui/InfoLabelText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);

  const CInfoLabelText label(text, "fallback", 0);
  label.GetLabel(0);
  label.GetTextAsInt(0);

  // Replacing every reference by itself gives the text back.
  std::string same;
  if (CInfoLabelText::ReplaceKeyword(
          text, "PARAM", [](const std::string& value) { return "$PARAM[" + value + "]"; }, same) &&
      same != text)
    __builtin_trap();

  CInfoColor color;
  color.Parse(text, 0);
  color.Update();
  return 0;
}
