#include "gui/controls/IListProvider.h"

#include "core/VRINTinyXML.h"
#include "gui/controls/StaticListProvider.h"

namespace
{

// A "content" that names a path is listed by the directory provider; until
// that provider is built such a content gives none.
std::unique_ptr<IListProvider> CreateDirectoryProvider(const TiXmlElement* /*content*/,
                                                       int /*parentID*/)
{
  return nullptr;
}

} // namespace

std::unique_ptr<IListProvider> IListProvider::CreateFromXml(const TiXmlElement* element,
                                                            int parentID)
{
  const TiXmlElement* content = element != nullptr ? element->FirstChildElement("content")
                                                   : nullptr;
  if (content == nullptr)
    return nullptr;
  if (content->FirstChildElement("item") != nullptr)
    return std::make_unique<CStaticListProvider>(content, parentID);
  if (content->FirstChild() != nullptr)
    return CreateDirectoryProvider(content, parentID);
  return nullptr;
}
