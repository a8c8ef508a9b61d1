#include "jsonrpc/methods/FavouritesMethods.h"

#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "filesystem/library/Favourites.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jsonrpc/methods/ClientWindows.h"
#include "jsonrpc/methods/ItemResultFiller.h"
#include "jsonrpc/methods/ListResultHelpers.h"
#include "jsonrpc/methods/MainThread.h"
#include "paths/PathUtils.h"

#include <cstdlib>
#include <vector>

namespace JSONRPC
{
namespace
{

std::string TypeOf(const std::string& command)
{
  if (TextUtils::EqualsNoCase(command, "ActivateWindow"))
    return "window";
  if (TextUtils::EqualsNoCase(command, "PlayMedia"))
    return "media";
  if (TextUtils::EqualsNoCase(command, "RunScript"))
    return "script";
  return "unknown";
}

CallStatus MissingParameter(const char* name, CVariant& result)
{
  result["method"] = "Favourites.AddFavourite";
  result["stack"]["message"] = "Missing parameter";
  result["stack"]["name"] = name;
  result["stack"]["type"] = "string";
  return InvalidParams;
}

// Why a client may not add the favourite, which runs later from Home as the
// user's own: what it runs is held to the client's rule now. Empty when it
// may.
std::string ClientRefusal(const CFileItem& item, int window, const std::string& windowName)
{
  const CCaller& caller = CCallerRule::Current();
  if (!caller.IsClient())
    return "";
  const std::string command = CFavourites::MakeExecuteString(item, window);
  if (!CBuiltins::GetInstance().MayRun(command, caller))
    return item.GetLabel() + " runs what a client may not run: " + CBuiltins::Shown(command);
  if (window == 0)
    return "";
  // Held to what the client may open itself: the window, and where it opens.
  std::string refused;
  if (!RunOnMainThread([&] { refused = CClientWindows::Refusal(window, {item.GetPath()}); }))
    refused = " is not added while the program stops";
  if (refused.empty())
    return "";
  CLog::Log(LOGWARNING, "Favourites.AddFavourite: %s%s, asked for by %s",
            CBuiltins::Shown(windowName).c_str(), CBuiltins::Shown(refused).c_str(),
            CBuiltins::Shown(caller.name).c_str());
  return windowName + refused;
}

} // namespace

CallStatus FavouritesMethods::GetFavourites(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& parameterObject, CVariant& result)
{
  CFileItemList favourites;
  CFavourites::Load(favourites);
  const std::string wanted = parameterObject["type"].asString();
  const CItemResultFiller::FieldSet fields = CItemResultFiller::RequestedFields(parameterObject);
  const auto requested = [&fields](const char* name) { return fields.count(name) > 0; };

  for (int i = 0; i < favourites.Size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = favourites.Get(i);
    std::string command;
    std::vector<std::string> arguments;
    CUtil::SplitExecFunction(item->GetPath(), command, arguments);
    if (arguments.empty())
      continue;

    CVariant object(CVariant::VariantTypeObject);
    object["title"] = item->GetLabel();
    if (requested("thumbnail"))
      object["thumbnail"] = item->GetArt("thumb");
    const std::string type = TypeOf(command);
    object["type"] = type;
    if (type == "window")
    {
      if (requested("window"))
      {
        if (TextUtils::IsNaturalNumber(arguments[0]))
          object["window"] = CButtonTranslator::TranslateWindowId(
              static_cast<int>(std::strtol(arguments[0].c_str(), nullptr, 10)));
        else
          object["window"] = arguments[0];
      }
      if (requested("windowparameter"))
        object["windowparameter"] = arguments.size() > 1 ? arguments[1] : std::string();
    }
    else if ((type == "media" || type == "script") && requested("path"))
    {
      object["path"] = arguments[0];
    }
    if (!wanted.empty() && wanted != type)
      continue;
    result["favourites"].push_back(std::move(object));
  }

  // With none collected the member stays out: a null is no array.
  const int count = result.isMember("favourites") ? result["favourites"].size() : 0;
  int start = 0;
  int end = 0;
  ListResultHelpers::ApplyLimits(parameterObject, result, count, start, end);
  return Success;
}

CallStatus FavouritesMethods::AddFavourite(const std::string& /*method*/,
                                           ITransportLayer* /*transport*/, IClient* /*client*/,
                                           const CVariant& parameterObject, CVariant& result)
{
  const std::string type = parameterObject["type"].asString();
  if (type == "unknown")
    return InvalidParams;
  if ((type == "media" || type == "script") &&
      !ListResultHelpers::HasNonNullMember("path", parameterObject))
    return MissingParameter("path", result);
  if (type == "window" && !ListResultHelpers::HasNonNullMember("window", parameterObject))
    return MissingParameter("window", result);

  const std::string title = parameterObject["title"].asString();
  std::string path = parameterObject["path"].asString();
  int contextWindow = 0;
  CFileItem item;
  if (type == "window")
  {
    item = CFileItem(parameterObject["windowparameter"].asString(), true);
    contextWindow = CButtonTranslator::TranslateWindow(parameterObject["window"].asString());
    if (contextWindow == WindowInvalid)
      return InvalidParams;
  }
  else if (type == "script")
  {
    if (!PathUtils::IsScript(path))
      path = "script://" + path;
    item = CFileItem(path, false);
  }
  else if (type == "media")
  {
    item = CFileItem(path, false);
  }
  else
  {
    return InvalidParams;
  }

  item.SetLabel(title);
  if (ListResultHelpers::HasNonNullMember("thumbnail", parameterObject))
    item.SetArt("thumb", parameterObject["thumbnail"].asString());
  const std::string refused = ClientRefusal(item, contextWindow,
                                            parameterObject["window"].asString());
  if (!refused.empty())
  {
    result["method"] = "Favourites.AddFavourite";
    result["message"] = refused;
    return InvalidParams;
  }
  // The file is replaced whole or not at all; a save that failed is the
  // program's fault, not the client's.
  return CFavourites::AddOrRemove(&item, contextWindow) ? Acknowledged : InternalError;
}

} // namespace JSONRPC
