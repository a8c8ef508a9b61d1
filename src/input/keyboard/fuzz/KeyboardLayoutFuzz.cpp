// Keyboard layout files as the system folder and add-ons ship them: each
// "layout" element of the document is loaded and every key of every row and
// modifier set is read back. Nothing may crash, hang or read outside its
// buffers.

#include "core/VRINTinyXML.h"
#include "input/keyboard/KeyboardLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CVRINTinyXML document;
  if (!document.Parse(std::string(reinterpret_cast<const char*>(data), size)) ||
      document.RootElement() == nullptr)
    return 0;
  for (const TiXmlElement* element = document.RootElement()->FirstChildElement("layout");
       element != nullptr; element = element->NextSiblingElement("layout"))
  {
    CKeyboardLayout layout;
    if (!layout.Load(element))
      continue;
    layout.GetIdentifier();
    layout.GetName();
    for (const auto& [modifiers, rows] : layout.GetKeyboards())
    {
      for (unsigned row = 0; row <= rows.size(); ++row)
      {
        const unsigned columns = row < rows.size() ? static_cast<unsigned>(rows[row].size()) : 1;
        for (unsigned column = 0; column <= columns; ++column)
          layout.GetCharAt(row, column, modifiers);
      }
    }
  }
  return 0;
}
