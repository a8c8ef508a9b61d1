// Arbitrary bytes as the stored fanart text, and as a colour list. Colours
// made from the source form must be eight hexadecimal characters each,
// whatever numbers the source gave.

#include "items/Fanart.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

void Check(bool condition)
{
  if (!condition)
    __builtin_trap();
}

bool IsColorList(const std::string& colors)
{
  for (size_t at = 0; at < colors.size(); at += 9)
  {
    if (colors.compare(at, 2, "FF") != 0 || colors.size() < at + 8)
      return false;
    for (size_t i = at + 2; i < at + 8; ++i)
    {
      if (!std::isxdigit(static_cast<unsigned char>(colors[i])))
        return false;
    }
    if (colors.size() > at + 8 && colors[at + 8] != ',')
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);

  CFanart fanart;
  fanart.m_xml = input;
  fanart.Unpack();
  for (unsigned int i = 0; i < 4; ++i)
  {
    fanart.GetImageURL(i);
    fanart.GetPreviewURL(i);
    Check(fanart.GetColor(i).size() == 8);
  }
  fanart.SetPrimaryFanart(1);
  fanart.Pack();

  std::string colors;
  if (CFanart::ParseColors(input, colors) && !input.empty() && input[0] == '|')
    Check(IsColorList(colors));
  return 0;
}
