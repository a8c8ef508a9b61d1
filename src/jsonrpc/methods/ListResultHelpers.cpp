#include "jsonrpc/methods/ListResultHelpers.h"

#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Database.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/DbUrl.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "jsonrpc/methods/MainThread.h"
#include "playlists/smart/SmartPlayList.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

namespace JSONRPC
{
namespace
{

// The low 32 bits of the value, as the clients' integers are kept.
int LimitValue(const CVariant& value)
{
  return static_cast<int32_t>(static_cast<uint32_t>(value.asInteger(0)));
}

std::string Lowered(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

} // namespace

void ListResultHelpers::ApplyLimits(const CVariant& parameters, CVariant& result, int size,
                                    int& start, int& end)
{
  const int total = std::max(size, 0);
  ReadLimits(parameters, start, end);
  if (end <= 0 || end > total)
    end = total;
  if (start > end)
    start = end;
  // Validation holds "start" to 0 or more; a caller that indexes from it
  // must never see less, whoever called.
  if (start < 0)
    start = 0;
  CVariant& limits = result["limits"];
  limits["start"] = static_cast<long long>(start);
  limits["end"] = static_cast<long long>(end);
  limits["total"] = static_cast<long long>(total);
}

void ListResultHelpers::ReadLimits(const CVariant& parameters, int& start, int& end)
{
  const CVariant& limits = parameters["limits"];
  start = LimitValue(limits["start"]);
  end = LimitValue(limits["end"]);
}

bool ListResultHelpers::ReadSort(const CVariant& parameters, int& sortBy, int& sortOrder,
                                 int& sortAttributes)
{
  const CVariant& sort = parameters["sort"];
  const std::string method = Lowered(sort["method"].asString());
  const std::string order = Lowered(sort["order"].asString());
  sortAttributes = sort["ignorearticle"].asBoolean() ? SortAttributeIgnoreArticle
                                                     : SortAttributeNone;
  SortOrder foundOrder = SortOrderNone;
  if (!SortUtils::SortOrderFromName(order, foundOrder))
  {
    sortOrder = SortOrderNone;
    return false;
  }
  sortOrder = foundOrder;
  SortBy foundMethod = SortByNone;
  SortUtils::SortMethodFromName(method, foundMethod);
  sortBy = foundMethod;
  return true;
}

bool ListResultHelpers::FilterToSmartPlaylistJson(const std::string& mediaType,
                                                  const CVariant& filter, std::string& text)
{
  if (mediaType.empty() || filter.type() != CVariant::VariantTypeObject)
    return false;
  CVariant description(CVariant::VariantTypeObject);
  description["type"] = mediaType;
  if (filter.isMember("field"))
  {
    CVariant rules(CVariant::VariantTypeArray);
    rules.push_back(filter);
    description["rules"]["and"] = rules;
  }
  else
  {
    description["rules"] = filter;
  }
  CSmartPlaylist playlist;
  if (!playlist.Load(description))
    return false;
  std::string written;
  if (!playlist.SaveAsJson(written, false) || written.empty())
    return false;
  text = written;
  return true;
}

bool ListResultHelpers::HasNonNullMember(const std::string& key, const CVariant& parameters)
{
  return parameters.type() == CVariant::VariantTypeObject && parameters.isMember(key) &&
         !parameters[key].isNull();
}

void ListResultHelpers::ReadStringList(const CVariant& value, std::vector<std::string>& target)
{
  if (!value.isArray())
    return;
  target.clear();
  for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
    target.push_back(it->asString());
}

void ListResultHelpers::BroadcastLibraryUpdate()
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdate, windows.GetActiveWindow());
  windows.SendThreadMessage(message, 0);
}

bool ListResultHelpers::ReadSortRequest(const CVariant& parameters, SortRequest& sorting)
{
  sorting = SortRequest();
  ReadLimits(parameters, sorting.limitStart, sorting.limitEnd);
  int by = 0;
  int order = 0;
  int attributes = 0;
  if (!ReadSort(parameters, by, order, attributes))
    return false;
  sorting.sortBy = static_cast<SortBy>(by);
  sorting.sortOrder = static_cast<SortOrder>(order);
  sorting.sortAttributes = static_cast<SortAttribute>(attributes);
  return true;
}

const char* ListResultHelpers::FirstFilterMember(const CVariant& filter,
                                                 std::initializer_list<const char*> members)
{
  if (filter.type() != CVariant::VariantTypeObject)
    return nullptr;
  for (const char* member : members)
    if (filter.isMember(member))
      return member;
  return nullptr;
}

bool ListResultHelpers::ApplyFilter(const CVariant& filter,
                                    std::initializer_list<const char*> members,
                                    const char* ruleType, CDbUrl& url)
{
  if (filter.type() != CVariant::VariantTypeObject)
    return true;
  if (const char* member = FirstFilterMember(filter, members))
  {
    const std::string key = member;
    if (TextUtils::EndsWith(key, "id"))
      url.AddOption(key, LimitValue(filter[key]));
    else
      url.AddOption(key, filter[key].asString());
    return true;
  }
  std::string xsp;
  if (!FilterToSmartPlaylistJson(ruleType, filter, xsp))
    return false;
  url.AddOption("xsp", xsp);
  return true;
}

int ListResultHelpers::ListTotal(const CFileItemList& items)
{
  int total = items.Size();
  if (items.HasProperty("total"))
    total = std::max(total, LimitValue(items.GetProperty("total")));
  return total;
}

CallStatus ListResultHelpers::SendBuiltIn(const std::string& command)
{
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1,
                                                nullptr, command, CCallerRule::Current().AsWords());
  return Acknowledged;
}

CallStatus ListResultHelpers::StartMaintenance(const std::string& command)
{
  if (StartOnMainThread([command, caller = CCallerRule::Current()] {
        CBuiltins::GetInstance().Execute(command, caller);
      }) == StartOutcome::NotRun)
    return FailedToExecuteMethod;
  return Acknowledged;
}

CallStatus ListResultHelpers::StartExport(const char* method, const std::string& command,
                                          CVariant& result)
{
  struct Outcome
  {
    int code = 0;
    std::string why;
  };
  const auto outcome = std::make_shared<Outcome>();
  const StartOutcome started = StartOnMainThread(
      [command, outcome, caller = CCallerRule::Current()] {
        outcome->code = CBuiltins::GetInstance().Execute(command, caller);
        outcome->why = CBuiltins::TakeWhyFailed();
      });
  if (started == StartOutcome::NotRun)
    return FailedToExecuteMethod;
  if (started == StartOutcome::WaitsForUser || outcome->code == 0)
    return Acknowledged;
  result["method"] = method;
  result["message"] = outcome->why.empty() ? "the export wrote nothing; the log says why"
                                           : "the export wrote nothing: " + outcome->why;
  return FailedToExecuteMethod;
}

bool ListResultHelpers::FolderRefused(const char* method, const std::string& folder,
                                      CVariant& result)
{
  const CCaller& caller = CCallerRule::Current();
  if (folder.empty() || CCallerRule::MayUseFolder(caller, folder))
    return false;
  CLog::Log(LOGWARNING,
            "JSONRPC: %s refused %s, asked for by %s: it lies outside the media sources", method,
            CBuiltins::Shown(folder).c_str(), CBuiltins::Shown(caller.name).c_str());
  result["method"] = method;
  result["message"] = folder + " lies outside the media sources";
  return true;
}

const char* ListResultHelpers::BoolWord(bool value)
{
  return value ? "true" : "false";
}

std::string ListResultHelpers::ScanCommand(const char* library, const CVariant& parameterObject)
{
  return TextUtils::Format(
      "updatelibrary(%s, %s, %s)", library,
      TextUtils::QuoteParameter(parameterObject["directory"].asString()).c_str(),
      BoolWord(parameterObject["showdialogs"].asBoolean(true)));
}

std::string ListResultHelpers::CleanCommand(const char* library, const CVariant& parameterObject)
{
  return TextUtils::Format("cleanlibrary(%s, %s)", library,
                           BoolWord(parameterObject["showdialogs"].asBoolean(true)));
}

CallStatus ListResultHelpers::LibraryNotOpen(const char* library, const CDatabase& database,
                                             CVariant& result)
{
  std::string message = std::string("The ") + library + " library could not be opened";
  if (!database.FailureReason().empty())
    message += ": " + database.FailureReason();
  result = CVariant(CVariant::VariantTypeObject);
  result["message"] = message;
  return InternalError;
}

} // namespace JSONRPC
