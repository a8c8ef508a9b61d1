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
  const CVariant& names = parameterObject["labels"];
  const size_t count = names.size();
  // Each name's member is made first; members stay where they are while
  // others are added. A repeated name is found by hash: a search of the
  // members compares the long prefixes most names share. The table holds
  // positions in the request, so a name costs no allocation of its own.
  result = CVariant(CVariant::VariantTypeObject);
  std::vector<CVariant*> members;
  members.reserve(count);
  {
    size_t slots = 8;
    while (slots < 2 * count)
      slots *= 2;
    constexpr size_t Empty = static_cast<size_t>(-1);
    std::vector<size_t> table(slots, Empty);
    std::vector<std::string_view> views;
    views.reserve(count);
    for (auto it = names.arrayBegin(); it != names.arrayEnd(); ++it)
    {
      const std::string_view name = views.emplace_back(it->asStringView());
      size_t slot = std::hash<std::string_view>{}(name) & (slots - 1);
      while (table[slot] != Empty && views[table[slot]] != name)
        slot = (slot + 1) & (slots - 1);
      if (table[slot] == Empty)
      {
        table[slot] = members.size();
        members.push_back(&result[std::string(name)]);
      }
      else
        members.push_back(members[table[slot]]);
    }
  }
  struct CReads
  {
    const CVariant* names;
    std::vector<CVariant*>* members;
    bool answered = false;
  } reads{&names, &members};
  if (count > 0)
  {
    AssertNotOnMainThread();
    // Read on the main thread in one call that takes nothing along: the
    // request and its answer stay with this thread, which waits. A stopping
    // application answers nothing: the answer stays empty.
    MIVO::MESSAGING::AppMessageCallback call;
    call.callback = [](void* data) {
      auto* request = static_cast<CReads*>(data);
      CGUIInfoManager& info = CGUIInfoManager::GetInstance();
      // One buffer for every name: the look-up wants a string.
      std::string name;
      size_t i = 0;
      for (auto it = request->names->arrayBegin(); it != request->names->arrayEnd(); ++it, ++i)
      {
        name.assign(it->asStringView());
        *(*request->members)[i] = info.GetLabel(info.TranslateString(name));
      }
      request->answered = true;
    };
    call.userptr = &reads;
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &call);
  }
  // Names left unanswered are left out; an answer is never null.
  if (!reads.answered)
    result = CVariant(CVariant::VariantTypeObject);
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
