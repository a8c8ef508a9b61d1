#include "jsonrpc/methods/TexturesMethods.h"

#include "core/Variant.h"
#include "database/DatabaseQueryRuleCombination.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"

#include <set>
#include <string>
#include <vector>

namespace JSONRPC
{

CallStatus TexturesMethods::GetTextures(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& result)
{
  // A connection of its own: the cache's is held by its caching jobs.
  CTextureDatabase database;
  if (!database.Open())
    return InternalError;

  CDatabase::Filter filter;
  const CVariant& given = parameterObject["filter"];
  if (given.type() == CVariant::VariantTypeObject)
  {
    CVariant rules = given;
    if (given.isMember("field"))
    {
      rules = CVariant(CVariant::VariantTypeObject);
      rules["and"] = CVariant(CVariant::VariantTypeArray);
      rules["and"].push_back(given);
    }
    CDatabaseQueryRuleCombination combination;
    if (!combination.Load(rules, &database))
      return InvalidParams;
    filter.AppendWhere(combination.BuildWhere(database, ""));
  }

  CVariant textures(CVariant::VariantTypeArray);
  if (!database.GetTextures(textures, filter))
    return InternalError;

  std::set<std::string> fields{"textureid"};
  const CVariant& properties = parameterObject["properties"];
  for (auto it = properties.arrayBegin(); it != properties.arrayEnd(); ++it)
    fields.insert(it->asString());
  if (!textures.empty())
  {
    std::vector<std::string> unwanted;
    for (auto it = textures[0].memberBegin(); it != textures[0].memberEnd(); ++it)
    {
      if (fields.count(it->first) == 0)
        unwanted.push_back(it->first);
    }
    for (auto it = textures.arrayBegin(); it != textures.arrayEnd(); ++it)
    {
      for (const std::string& name : unwanted)
        it->erase(name);
      if (it->isMember("url"))
        (*it)["url"] = CImageUrlUtils::GetWrappedImageURL((*it)["url"].asString());
    }
  }
  result["textures"] = std::move(textures);
  return Success;
}

CallStatus TexturesMethods::RemoveTexture(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& /*result*/)
{
  const int id = static_cast<int>(parameterObject["textureid"].asInteger());
  return CTextureCache::GetInstance().ClearCachedImage(id) ? Acknowledged : InvalidParams;
}

} // namespace JSONRPC
