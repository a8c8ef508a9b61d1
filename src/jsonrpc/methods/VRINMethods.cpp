#include "jsonrpc/methods/VRINMethods.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/info/GUIInfoManager.h"
#include "jsonrpc/lib/IClient.h"
#include "jsonrpc/methods/RemoteControlServices.h"

#include <cassert>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace JSONRPC
{
namespace
{

std::vector<std::string> Names(const CVariant& array)
{
  std::vector<std::string> names;
  names.reserve(array.size());
  for (auto it = array.arrayBegin(); it != array.arrayEnd(); ++it)
    names.push_back(it->asString());
  return names;
}

// The power system's answer to a power condition; false for other names.
bool IsPowerCondition(const std::string& lower, bool& answer)
{
  const auto services = GetServices<RemoteControlServices>();
  if (lower == "system.canshutdown" || lower == "system.canpowerdown")
    answer = services->canShutdown();
  else if (lower == "system.cansuspend")
    answer = services->canSuspend();
  else if (lower == "system.canhibernate")
    answer = services->canHibernate();
  else if (lower == "system.canreboot")
    answer = services->canReboot();
  else
    return false;
  return true;
}

void AssertNotOnMainThread()
{
  assert(!GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread() &&
         "a waiting handler must not run on the main thread");
}

} // namespace

CallStatus CVRINMethods::GetInfoLabels(const std::string& /*method*/,
                                       ITransportLayer* /*transport*/, IClient* /*client*/,
                                       const CVariant& parameterObject, CVariant& result)
{
  std::vector<std::string> names = Names(parameterObject["labels"]);
  const size_t count = names.size();
  // Each name's member is made first; members stay where they are while
  // others are added. A repeated name is found by hash: a search of the
  // members compares the long prefixes most names share.
  result = CVariant(CVariant::VariantTypeObject);
  std::vector<CVariant*> members;
  members.reserve(count);
  {
    std::unordered_map<std::string_view, CVariant*> made;
    made.reserve(count);
    for (const std::string& name : names)
    {
      auto [it, fresh] = made.try_emplace(name, nullptr);
      if (fresh)
        it->second = &result[name];
      members.push_back(it->second);
    }
  }
  struct CReads
  {
    const std::vector<std::string>* names;
    std::vector<std::string> answers;
  } reads{&names, {}};
  if (count > 0)
  {
    AssertNotOnMainThread();
    // Read on the main thread in one call that takes nothing along: the
    // names stay with this thread, which waits. A stopping application
    // answers nothing: the list stays empty.
    MIVO::MESSAGING::AppMessageCallback call;
    call.callback = [](void* data) {
      auto* request = static_cast<CReads*>(data);
      CGUIInfoManager& info = CGUIInfoManager::GetInstance();
      request->answers.reserve(request->names->size());
      for (const std::string& name : *request->names)
        request->answers.push_back(info.GetLabel(info.TranslateString(name)));
    };
    call.userptr = &reads;
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &call);
  }
  std::vector<std::string>& answers = reads.answers;
  for (size_t i = 0; i < count && i < answers.size(); ++i)
    *members[i] = std::move(answers[i]);
  if (answers.size() < count)
  {
    // Names left unanswered are left out; an answer is never null.
    std::vector<std::string> unanswered;
    for (auto it = result.memberBegin(); it != result.memberEnd(); ++it)
    {
      if (it->second.isNull())
        unanswered.push_back(it->first);
    }
    for (const std::string& name : unanswered)
      result.erase(name);
  }
  return Success;
}

CallStatus CVRINMethods::GetInfoBooleans(const std::string& /*method*/,
                                         ITransportLayer* /*transport*/, IClient* client,
                                         const CVariant& parameterObject, CVariant& result)
{
  const bool mayControlPower = client != nullptr && (client->GetPermissionFlags() & ControlPower);
  result = CVariant(CVariant::VariantTypeObject);
  std::vector<std::string> pending;
  for (const std::string& name : Names(parameterObject["booleans"]))
  {
    std::string lower = name;
    TextUtils::ToLower(lower);
    bool answer = false;
    if (IsPowerCondition(lower, answer))
      result[name] = answer && mayControlPower;
    else
      pending.push_back(name);
  }

  std::vector<bool> answers;
  if (!pending.empty())
  {
    AssertNotOnMainThread();
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(AppMsgGetInfoBooleans, -1, -1, &answers, "",
                                                  pending);
  }
  for (size_t i = 0; i < pending.size() && i < answers.size(); ++i)
    result[pending[i]] = static_cast<bool>(answers[i]);
  return Success;
}

} // namespace JSONRPC
