#include "jsonrpc/methods/AddonsMethods.h"

#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "addons/kinds/PluginSource.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/CallerRule.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"

#include <vector>

using namespace ADDON;

namespace JSONRPC
{
namespace
{

bool ValidType(const AddonPtr& addon)
{
  return addon && addon->Type() > ADDON_UNKNOWN && addon->Type() <= ADDON_SCRIPT_MODULE;
}

// Artwork the texture cache or the file system has, wrapped; else "".
std::string KnownImage(const std::string& path)
{
  if (path.empty())
    return "";
  CTextureCache* cache = CTextureCache::GetIfExists();
  if ((cache != nullptr && cache->HasCachedImage(path)) || XFILE::CFile::Exists(path))
    return CImageUrlUtils::GetWrappedImageURL(path);
  return "";
}

// The argument text splits as the built-in parser splits it; a pair the
// parser would cut or unquote is quoted so that it arrives whole.
bool NeedsQuotes(const std::string& text)
{
  return text.find_first_of(",()\"\\") != std::string::npos ||
         (!text.empty() && (text.front() == ' ' || text.back() == ' '));
}

std::string ArgumentText(const CVariant& params)
{
  std::string text;
  switch (params.type())
  {
    case CVariant::VariantTypeObject:
      for (auto it = params.memberBegin(); it != params.memberEnd(); ++it)
      {
        const std::string& key = it->first;
        const std::string value = it->second.asString();
        std::string pair;
        if (NeedsQuotes(key) || key.find('=') != std::string::npos)
          pair = TextUtils::QuoteParameter(key + "=" + value);
        else if (NeedsQuotes(value))
          pair = key + "=" + TextUtils::QuoteParameter(value);
        else
          pair = key + "=" + value;
        text += (text.empty() ? "" : ",") + pair;
      }
      break;
    case CVariant::VariantTypeArray:
      for (auto it = params.arrayBegin(); it != params.arrayEnd(); ++it)
        text += (it == params.arrayBegin() ? "" : ",") + TextUtils::QuoteParameter(it->asString());
      break;
    case CVariant::VariantTypeString:
      if (!params.asString().empty())
        text = TextUtils::QuoteParameter(params.asString());
      break;
    default:
      break;
  }
  return text;
}

bool FindAddon(const CVariant& parameterObject, bool enabledOnly, AddonPtr& addon)
{
  const std::string id = parameterObject["addonid"].asString();
  return CAddonMgr::GetInstance().GetAddon(id, addon, ADDON_UNKNOWN, enabledOnly) &&
         ValidType(addon);
}

} // namespace

void AddonsMethods::FillAddonDetails(const std::shared_ptr<IAddon>& addon, const CVariant& fields,
                                     CVariant& target, bool append)
{
  if (!addon)
    return;
  CVariant serialized;
  addon->CopyProps().Serialize(serialized);

  CVariant object(CVariant::VariantTypeObject);
  object["addonid"] = serialized["addonid"];
  object["type"] = serialized["type"];
  // The service description requires every item's "label".
  object["label"] = serialized["name"];
  for (auto it = fields.arrayBegin(); it != fields.arrayEnd(); ++it)
  {
    const std::string field = it->asString();
    if (field == "enabled")
      object[field] = !CAddonMgr::GetInstance().IsAddonDisabled(addon->ID());
    else if (field == "fanart" || field == "thumbnail")
      object[field] = KnownImage(serialized[field].asString());
    else if (serialized.isMember(field))
      object[field] = serialized[field];
  }

  if (append)
    target.push_back(object);
  else
    target = object;
}

std::string AddonsMethods::RunAddonCommand(const std::string& id, const CVariant& params)
{
  if (params.size() == 0)
    return TextUtils::Format("RunAddon(%s)", id.c_str());
  return TextUtils::Format("RunAddon(%s, %s)", id.c_str(), ArgumentText(params).c_str());
}

CallStatus AddonsMethods::GetAddons(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                    IClient* /*client*/, const CVariant& parameterObject,
                                    CVariant& result)
{
  TYPE type = TranslateType(parameterObject["type"].asString());
  CPluginSource::Content content = CPluginSource::ContentFromText(
      parameterObject["content"].asString());
  const CVariant& enabled = parameterObject["enabled"];
  const bool byState = enabled.type() == CVariant::VariantTypeBoolean;

  // The content filter only means something for plug-ins and scripts.
  if (type != ADDON_UNKNOWN && type != ADDON_PLUGIN && type != ADDON_SCRIPT)
    content = CPluginSource::UNKNOWN;

  std::vector<TYPE> types{type};
  if (type >= ADDON_VIDEO && type <= ADDON_EXECUTABLE)
  {
    types = {ADDON_PLUGIN, ADDON_SCRIPT};
    static constexpr CPluginSource::Content Provided[] = {
        CPluginSource::VIDEO, CPluginSource::AUDIO, CPluginSource::IMAGE,
        CPluginSource::EXECUTABLE};
    content = Provided[type - ADDON_VIDEO];
  }

  CAddonMgr& manager = CAddonMgr::GetInstance();
  VECADDONS addons;
  for (const TYPE gathered : types)
  {
    // Disabled before enabled when both are asked for.
    VECADDONS list;
    for (const bool state :
         byState ? std::vector<bool>{enabled.asBoolean()} : std::vector<bool>{false, true})
    {
      if (gathered == ADDON_UNKNOWN)
        manager.GetAllAddons(list, state);
      else
        manager.GetAddons(gathered, list, state);
    }
    addons.insert(addons.end(), list.begin(), list.end());
  }

  std::erase_if(addons, [content](const AddonPtr& addon) {
    if (!ValidType(addon))
      return true;
    if (content == CPluginSource::UNKNOWN)
      return false;
    const auto* source = dynamic_cast<const CPluginSource*>(addon.get());
    return source == nullptr || !source->Provides(content);
  });

  int start = 0;
  int end = 0;
  ListResultHelpers::ApplyLimits(parameterObject, result, static_cast<int>(addons.size()), start,
                                 end);
  for (int i = start; i < end; ++i)
    FillAddonDetails(addons[static_cast<size_t>(i)], parameterObject["properties"],
                     result["addons"], true);
  return Success;
}

CallStatus AddonsMethods::GetAddonDetails(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  AddonPtr addon;
  if (!FindAddon(parameterObject, false, addon))
    return InvalidParams;
  FillAddonDetails(addon, parameterObject["properties"], result["addon"], false);
  return Success;
}

CallStatus AddonsMethods::SetAddonEnabled(const std::string& /*method*/,
                                          ITransportLayer* /*transport*/, IClient* /*client*/,
                                          const CVariant& parameterObject, CVariant& result)
{
  AddonPtr addon;
  if (!FindAddon(parameterObject, false, addon))
    return InvalidParams;
  const std::string id = parameterObject["addonid"].asString();
  CAddonMgr& manager = CAddonMgr::GetInstance();
  const CVariant& enabled = parameterObject["enabled"];
  bool disable = false;
  if (enabled.type() == CVariant::VariantTypeBoolean)
    disable = !enabled.asBoolean();
  else if (enabled.isString())
    disable = !manager.IsAddonDisabled(id);
  else
    return InvalidParams;
  // An add-on that cannot run before a setting is given would be enabled
  // and dropped again: the client is told what is missing instead.
  if (!disable && manager.IsAddonDisabled(id))
  {
    const std::string missing = addon->MissingSetting();
    if (!missing.empty())
    {
      result["method"] = "Addons.SetAddonEnabled";
      result["message"] = TextUtils::Format(
          "%s needs its setting \"%s\" set before it can be enabled", addon->Name().c_str(),
          ADDON::SettingLabel(*addon, missing).c_str());
      return InvalidParams;
    }
  }
  // The manager refuses what must stay on (the skin or language in use).
  const bool done = disable ? manager.DisableAddon(id) : manager.EnableAddon(id);
  return done ? Acknowledged : InvalidParams;
}

CallStatus AddonsMethods::ExecuteAddon(const std::string& /*method*/,
                                       ITransportLayer* /*transport*/, IClient* /*client*/,
                                       const CVariant& parameterObject, CVariant& /*result*/)
{
  AddonPtr addon;
  if (!FindAddon(parameterObject, true, addon))
    return InvalidParams;
  const std::string command = RunAddonCommand(parameterObject["addonid"].asString(),
                                              parameterObject["params"]);
  using namespace MIVO::MESSAGING;
  // Run for the client: a window the add-on opens follows the clients' rule.
  if (parameterObject["wait"].asBoolean())
    CAppMessenger::Get().SendMsg(AppMsgExecuteBuiltIn, -1, -1, nullptr, command,
                                 CCallerRule::Current().AsWords());
  else
    CAppMessenger::Get().PostMsg(AppMessage(AppMsgExecuteBuiltIn, -1, -1, nullptr, command,
                                            CCallerRule::Current().AsWords()));
  return Acknowledged;
}

} // namespace JSONRPC
