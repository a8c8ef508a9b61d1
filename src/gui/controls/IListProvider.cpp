/*
 * Chooses the source of a container's items from the shape of its "content" element: written-out
 * items win over a path, and a missing or empty element gives null, which callers must expect.
 */
#include "gui/controls/IListProvider.h"

#include "core/VRINTinyXML.h"
#include "gui/controls/DirectoryProvider.h"
#include "gui/controls/StaticListProvider.h"

std::unique_ptr<IListProvider> IListProvider::CreateFromXml(const TiXmlElement* element,
                                                            int parentID)
{
  const TiXmlElement* content = element != nullptr ? element->FirstChildElement("content")
                                                   : nullptr;
  if (content == nullptr)
    return nullptr;
  // Tested first, because an element with items also has a first child.
  if (content->FirstChildElement("item") != nullptr)
    return std::make_unique<CStaticListProvider>(content, parentID);
  if (content->FirstChild() != nullptr)
    return std::make_unique<CDirectoryProvider>(content, parentID);
  return nullptr;
}
