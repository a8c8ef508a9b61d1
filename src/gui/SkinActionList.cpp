/*
 * Picks the entries of a control's action list that apply and hands the commands among them to the
 * window manager as messages. Whether an action parses as an integer splits the list:
 * ExecuteActions takes only the commands, GetNavigation and SetNavigation only the targets.
 * Conditions are evaluated anew on each call, so the same list can answer differently from one
 * call to the next.
 */
#include "gui/SkinActionList.h"

#include "core/TextUtils.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/SkinActionServices.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"

#include <climits>
#include <cstdlib>

namespace
{

bool Holds(const std::string& condition, const CGUIListItem* item)
{
  return condition.empty() ||
         GetServices<GUIInfoManagerServices>()->evaluateBool(condition, 0, item);
}

// Clamps because long may be wider than int: with a 64-bit long, "3000000000" gives INT_MAX and
// not a narrowed value.
int NavigationId(const std::string& action)
{
  const long value = std::strtol(action.c_str(), nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

} // namespace

CSkinActionList::CSkinActionList(int navigationId)
{
  SetNavigation(navigationId);
}

void CSkinActionList::Append(const std::string& condition, const std::string& action)
{
  m_entries.push_back({condition, action});
}

bool CSkinActionList::ExecuteActions(int controlId, int parentId,
                                     const std::shared_ptr<CFileItem>& item) const
{
  if (m_entries.empty())
    return false;

  // An action may change what a later condition reports; the set stays as
  // it was when the list was asked to run.
  std::vector<std::string> commands;
  for (const Entry& entry : m_entries)
  {
    if (!TextUtils::IsInteger(entry.action) && Holds(entry.condition, item.get()))
      commands.push_back(entry.action);
  }

  const auto windows = GetServices<SkinActionServices>();
  for (const std::string& command : commands)
  {
    CGUIMessage message(GuiMsgExecute, controlId, parentId, 0, 0, item);
    message.SetStringParam(command);
    if (m_sendThreadMessages)
      windows->sendThreadMessage(message, 0);
    else
      windows->sendMessage(message, 0);
  }
  // True says that a command was sent, not that a window handled it; a list of navigation targets
  // alone gives false.
  return !commands.empty();
}

int CSkinActionList::GetNavigation() const
{
  for (const Entry& entry : m_entries)
  {
    if (TextUtils::IsInteger(entry.action) && Holds(entry.condition, nullptr))
      return NavigationId(entry.action);
  }
  return 0;
}

void CSkinActionList::SetNavigation(int id)
{
  if (id == 0)
    return;
  const std::string action = TextUtils::Format("%i", id);
  for (Entry& entry : m_entries)
  {
    // Overwritten in place, so conditional targets ahead of this entry still go first in
    // GetNavigation.
    if (TextUtils::IsInteger(entry.action) && entry.condition.empty())
    {
      entry.action = action;
      return;
    }
  }
  m_entries.push_back({std::string(), action});
}

bool CSkinActionList::HasActionsMeetingCondition() const
{
  for (const Entry& entry : m_entries)
  {
    if (Holds(entry.condition, nullptr))
      return true;
  }
  return false;
}
