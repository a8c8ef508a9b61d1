#include "filesystem/DAVCommon.h"

#include <tinyxml.h>

namespace XFILE
{

bool CDAVCommon::ValueWithoutNamespace(const TiXmlNode* node, const std::string& value)
{
  if (!node || !node->ToElement())
    return false;
  const std::string name = node->ValueStr();
  const size_t colon = name.find(':');
  if (colon == std::string::npos)
    return name == value;
  // One prefix only: "a:b:href" is no href.
  if (name.find(':', colon + 1) != std::string::npos)
    return false;
  return name.compare(colon + 1, std::string::npos, value) == 0;
}

std::string CDAVCommon::PropstatStatus(const TiXmlElement* element)
{
  if (!element)
    return "";
  for (const TiXmlElement* child = element->FirstChildElement(); child;
       child = child->NextSiblingElement())
  {
    if (!ValueWithoutNamespace(child, "status"))
      continue;
    const TiXmlNode* text = child->FirstChild();
    return text && text->ToText() ? text->ValueStr() : "";
  }
  return "";
}

} // namespace XFILE
