// Skin include files as skins ship them: the document's definitions are
// loaded, then a window calling each include it defines, and the document
// itself, are expanded. Nothing may crash, hang or read outside its buffers;
// expansion stays within its bounds.

#include "core/VRINTinyXML.h"
#include "gui/SkinIncludes.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CVRINTinyXML document;
  if (!document.Parse(std::string(reinterpret_cast<const char*>(data), size)) ||
      document.RootElement() == nullptr)
    return 0;
  CSkinIncludes includes;
  includes.LoadDefinitions(document.RootElement());

  std::string calls;
  for (const TiXmlElement* element = document.RootElement()->FirstChildElement("include");
       element != nullptr; element = element->NextSiblingElement("include"))
  {
    if (const char* name = element->Attribute("name"))
      calls += std::string("<include>") + name + "</include>";
  }
  CVRINTinyXML window;
  if (window.Parse("<window><controls><control type=\"label\"/>" + calls +
                   "</controls></window>") &&
      window.RootElement() != nullptr)
  {
    IncludeConditions conditions;
    includes.Resolve(window.RootElement(), &conditions);
  }
  includes.Resolve(document.RootElement());
  includes.ExpandConstant("Wide");
  return 0;
}
