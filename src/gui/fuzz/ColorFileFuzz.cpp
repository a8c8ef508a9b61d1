// Colour tables as skins and colour themes ship them: the document is
// loaded as a colour file and names and values are looked up. Nothing may
// crash, hang or read outside its buffers.

#include "core/VRINTinyXML.h"
#include "gui/GUIColorManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  CGUIColorManager colors;
  CVRINTinyXML document;
  if (document.Parse(input) && document.RootElement() != nullptr)
    colors.LoadColorFile(document);
  colors.GetColor("white");
  colors.GetColor(input.substr(0, 64));
  colors.GetColor("= " + input.substr(0, 16));
  return 0;
}
