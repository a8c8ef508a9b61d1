// Label text from skins, add-ons and media tags as markup: every tag form,
// unclosed and nested tags, colour texts of any length.

#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUITextLayout.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::wstring text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i)
    text.push_back(static_cast<wchar_t>(data[i]));

  ColorTable colors{0xFFFFFFFF};
  StyledText parsed;
  CGUITextLayout::ParseMarkup(text, 0, 0xFFFFFFFF, colors, parsed);
  for (const StyledChar c : parsed)
    if (((c >> 16) & 0xFF) >= colors.size())
      __builtin_trap();
  return 0;
}
