#include "jsonrpc/methods/TexturesMethods.h"

#include "commands/CallerRule.h"
#include "commands/CallerRuleServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/DatabaseQueryRuleCombination.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"

#include <set>
#include <string>
#include <vector>

namespace JSONRPC
{
namespace
{
// Whether the texture was made of a file of a locked source: its URL, or
// the file a wrapped one names (a film's frame, an archive's member).
bool MadeOfALockedSource(const std::string& url)
{
  std::string inner = url;
  for (int i = 0; i < 4 && TextUtils::StartsWith(inner, "image://"); ++i)
    inner = CURL(inner).GetHostName();
  return GetServices<CallerRuleServices>()->isInLockedSource(inner);
}
} // namespace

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

  CVariant listed(CVariant::VariantTypeArray);
  if (!database.GetTextures(listed, filter))
    return InternalError;
  // A client learns no name of a locked source's files from the cache.
  CVariant textures(CVariant::VariantTypeArray);
  const bool client = CCallerRule::Current().IsClient();
  for (auto it = listed.arrayBegin(); it != listed.arrayEnd(); ++it)
  {
    if (!client || !MadeOfALockedSource((*it)["url"].asString()))
      textures.push_back(*it);
  }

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
