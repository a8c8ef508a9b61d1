/*
 * Lists the timers of one kind and turns clicks, keys and menu entries into calls on the timer
 * collection. The listed path carries the navigation state: ListingPath builds a root from the
 * kind and the grouped setting, and a valid timers path that is no root is the folder of one rule.
 * Opening a folder keeps its item in m_ruleItem for the title UpdateButtons sets, and going up
 * clears it first. Editing and adding run the settings dialog first and reach the collection only
 * when it was confirmed.
 */
#include "pvr/windows/GUIWindowPVRTimers.h"

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/Settings.h"

namespace PVR
{

namespace
{
constexpr int ControlGroupedToggle = 8;
constexpr int ControlRuleTitle = 29;
constexpr const char* AddTimerPath = "pvr://timers/addtimer/";

constexpr int ActionLeftClick = 100;

enum Button
{
  ButtonRename = 2,
  ButtonDelete = 3,
  ButtonEdit = 46,
  ButtonInfo = 48,
  ButtonAddTimer = 75,
  ButtonToggleActive = 76,
  ButtonStopRecording = 79,
  ButtonMenuHooks = 95,
};

constexpr int MenuHookTimer = 2;

// Read from the settings at each call, so the path and the toggle button follow a change at once.
bool Grouped()
{
  return CSettings::Get().GetBool(CSettings::SETTING_PVRTIMERS_TIMERTYPEFILTER);
}

bool IsAddTimerItem(const CFileItem& item)
{
  return PathUtils::PathEquals(item.GetPath(), AddTimerPath, true);
}

// Null without a manager, so callers check the result. The returned pointer shares ownership for
// as long as the caller holds it.
std::shared_ptr<CPVRTimers> Timers()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->TimersRef() : nullptr;
}

std::shared_ptr<CPVRClients> Clients()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ClientsRef() : nullptr;
}

// The item must carry a timer tag, as it is dereferenced unchecked. A timer without a type counts
// as writable.
bool ReadOnly(const CFileItem& item)
{
  const auto type = item.GetPVRTimerInfoTag()->Type();
  return type != nullptr && type->IsReadOnly();
}
} // namespace

CGUIWindowPVRTimers::CGUIWindowPVRTimers(bool radio)
    : CGUIWindowPVRBase(radio, radio ? WindowRadioTimers : WindowTvTimers, "MyPVRTimers.xml")
{}

CGUIWindowPVRTimers::~CGUIWindowPVRTimers()
{
  Follow(false);
}

void CGUIWindowPVRTimers::AttachObservers()
{
  Follow(true);
}

void CGUIWindowPVRTimers::Follow(bool attach)
{
  // The temporary pointer from Timers() lives until the call returns. Without a manager the first
  // entry is null.
  FollowModels(attach, {Timers().get(), &CGUIInfoManager::GetInstance()});
}

std::string CGUIWindowPVRTimers::ListingPath() const
{
  const std::string root = TextUtils::Format("pvr://timers/%s/%s", m_isRadio ? "radio" : "tv",
                                             Grouped() ? "grouped" : "all");
  const std::string& current = m_vecItems->GetPath();
  return TextUtils::StartsWith(current, root) ? current : root;
}

bool CGUIWindowPVRTimers::InRuleFolder() const
{
  const CPVRTimersLocation location(m_vecItems->GetPath());
  return location.IsValid() && !location.IsRoot();
}

// The caller's flag is dropped and the base gets true for each listing, including the step into a
// rule folder.
bool CGUIWindowPVRTimers::Update(const std::string& path, bool)
{
  return CGUIWindowPVRBase::Update(path, true);
}

void CGUIWindowPVRTimers::OnPrepareFileItems(CFileItemList& items)
{
  CGUIWindowPVRBase::OnPrepareFileItems(items);
  // In the grouped layout a root lists rules as the folders of their timers.
  const CPVRTimersLocation location(items.GetPath());
  // Only here do rules become folders. In the flat layout a repeating timer is not made one, so
  // selecting it opens its settings.
  const bool groupedRoot = location.IsValid() && location.IsRoot() && location.IsGrouped();
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& item = items.Get(i);
    if (!item->HasPVRTimerInfoTag())
      continue;
    const auto& timer = item->GetPVRTimerInfoTag();
    item->SetProperty("channel", timer->LinkedChannelName());
    // The view's masks take both labels; the summary keeps its own place.
    item->SetProperty("summary", timer->Summary());
    if (groupedRoot && timer->IsRepeating())
      item->m_bIsFolder = true;
  }
}

bool CGUIWindowPVRTimers::OnAction(const CAction& action)
{
  if ((action.GetID() == ActionParentDir || action.GetID() == ActionNavBack) && InRuleFolder())
  {
    // Cleared before the parent is listed, so a title set during that listing is already empty.
    m_ruleItem.reset();
    GoParentFolder();
    return true;
  }
  return CGUIWindowPVRBase::OnAction(action);
}

// False hands the action back to the caller, which is how a selected folder gets opened; true
// means it was dealt with here, even if the dialog was cancelled or the delete failed.
bool CGUIWindowPVRTimers::OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action)
{
  switch (action)
  {
    case ActionSelectItem:
    case ActionShowInfo:
    case ActionLeftClick:
      // The info action on a rule skips the folder branch and opens the settings of the rule
      // itself.
      if (item->m_bIsFolder && action != ActionShowInfo)
      {
        m_ruleItem = item;
        return false;
      }
      m_ruleItem.reset();
      ShowTimerItem(*item);
      return true;
    case ActionDeleteItem:
      DeleteTimerItem(*item);
      return true;
    default:
      break;
  }
  return false;
}

bool CGUIWindowPVRTimers::OnMessage(CGUIMessage& message)
{
  if (!AcceptsMessage(message))
    return false;
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ControlGroupedToggle)
  {
    CSettings& settings = CSettings::Get();
    // The setting must flip before ListingPath runs, since that builds the root from it: from the
    // grouped root the listing moves to the flat one and back.
    settings.ToggleBool(CSettings::SETTING_PVRTIMERS_TIMERTYPEFILTER);
    settings.Save();
    Update(ListingPath(), true);
    return true;
  }
  else if (OnRefreshNotice(message, {1, 3, 4, 5, 8}, {9}))
    return true;
  return CGUIWindowPVRBase::OnMessage(message);
}

void CGUIWindowPVRTimers::GetContextButtons(int itemNumber, CContextMenuButtons& buttons)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return;
  // The entry that adds a timer gets none of the timer buttons, just those of the base window and
  // the menu manager.
  if (!IsAddTimerItem(*item) && item->HasPVRTimerInfoTag())
  {
    const auto& timer = item->GetPVRTimerInfoTag();
    const auto type = timer->Type();
    if (timer->LinkedBroadcast() != nullptr)
      buttons.Add(ButtonInfo, 19047);
    if (type != nullptr)
    {
      if (type->HasAttribute(PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE))
        buttons.Add(ButtonToggleActive, timer->State() == TimerState::Disabled ? 843 : 844);
      if (!type->IsReadOnly())
      {
        buttons.Add(ButtonEdit, 21450);
        if (type->IsManual())
          buttons.Add(ButtonRename, 118);
        // Stop and delete exclude each other. Both end in CancelTimer, which is told by its flag
        // which of the two was chosen.
        if (timer->IsRecording())
          buttons.Add(ButtonStopRecording, 19059);
        else
          buttons.Add(ButtonDelete, 117);
      }
    }
    const auto clients = Clients();
    if (clients != nullptr && clients->OffersMenuHooks(timer->ClientId(), MenuHookTimer))
      buttons.Add(ButtonMenuHooks, 19195);
  }
  CGUIWindowPVRBase::GetContextButtons(itemNumber, buttons);
  CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

// A button that is not consumed here goes on to the base window, as the menu hooks do, and also
// adding a timer when NewTimer returns false.
bool CGUIWindowPVRTimers::OnContextButton(int itemNumber, int button)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return false;
  switch (button)
  {
    case ButtonToggleActive:
      if (ToggleTimerActive(*item))
        return true;
      break;
    case ButtonAddTimer:
      if (NewTimer())
        return true;
      break;
    case ButtonDelete:
      CancelTimer(*item, false);
      return true;
    case ButtonStopRecording:
      CancelTimer(*item, true);
      return true;
    case ButtonEdit:
      if (EditTimerItem(*item))
        return true;
      break;
    case ButtonRename:
      if (RenameTimerItem(*item))
        return true;
      break;
    case ButtonInfo:
      OpenBroadcastInfo(*item);
      return true;
    default:
      break;
  }
  return CGUIWindowPVRBase::OnContextButton(itemNumber, button);
}

bool CGUIWindowPVRTimers::ToggleTimerActive(const CFileItem& item)
{
  if (!item.HasPVRTimerInfoTag())
    return true;
  const auto& timer = item.GetPVRTimerInfoTag();
  // Any state other than disabled turns into disabled, and disabled turns into scheduled. The new
  // state has to be on the tag before the item is handed to UpdateTimer.
  timer->SetState(timer->State() == TimerState::Disabled ? TimerState::Scheduled
                                                         : TimerState::Disabled);
  CPVRTimers::UpdateTimer(item);
  return true;
}

bool CGUIWindowPVRTimers::EditTimerItem(CFileItem& item)
{
  if (!item.HasPVRTimerInfoTag())
    return true;
  // The dialog also opens for a read-only timer, but what it returns is not sent on. The result is
  // true even after a cancel, so the button counts as handled.
  if (EditTimerSettings(item) && !ReadOnly(item))
    CPVRTimers::UpdateTimer(item);
  return true;
}

bool CGUIWindowPVRTimers::RenameTimerItem(const CFileItem& item)
{
  if (!item.HasPVRTimerInfoTag())
    return true;
  // The keyboard edits this string, and a cancelled input leaves the timer unrenamed.
  std::string title = item.GetPVRTimerInfoTag()->Title();
  if (CKeyboardDialogs::ShowAndGetInput(title, CVariant{19042}, false, false))
    CPVRTimers::RenameTimer(item, title);
  return true;
}

bool CGUIWindowPVRTimers::DeleteTimerItem(const CFileItem& item)
{
  // A cancel that did not succeed leaves the listing as it is, and outside a rule folder there is
  // no emptied folder to leave.
  const bool deleted = CancelTimer(item, false);
  if (!deleted || !InRuleFolder())
    return deleted;
  // The collection's notice comes later: list the folder now to see
  // whether the rule has timers left.
  Refresh(true);
  if (m_vecItems->GetObjectCount() == 0)
  {
    m_ruleItem.reset();
    GoParentFolder();
  }
  return deleted;
}

// True only when a timer was added or updated. The client check comes first, so the entry for a
// new timer is refused with the same message when no client supports timers.
bool CGUIWindowPVRTimers::ShowTimerItem(CFileItem& item)
{
  const auto clients = Clients();
  if (clients == nullptr || !clients->SupportsTimers())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19215});
    return false;
  }
  if (IsAddTimerItem(item))
    return NewTimer();
  if (!item.HasPVRTimerInfoTag())
    return false;
  if (EditTimerSettings(item) && !ReadOnly(item))
    return CPVRTimers::UpdateTimer(item);
  return false;
}

bool CGUIWindowPVRTimers::NewTimer()
{
  const auto timer = std::make_shared<CPVRTimerInfoTag>(m_isRadio);
  CFileItem item;
  // The dialog works on items, so this one just carries the new timer; after a cancel the timer is
  // dropped without reaching the collection.
  item.SetPVRTimerInfoTag(timer);
  if (!EditTimerSettings(item))
    return false;
  return CPVRTimers::AddTimer(timer);
}

void CGUIWindowPVRTimers::UpdateButtons()
{
  CGUIMessage toggle(Grouped() ? GuiMsgSetSelected : GuiMsgSetDeselected, GetID(),
                     ControlGroupedToggle);
  OnMessage(toggle);
  CGUIWindowPVRBase::UpdateButtons();
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlRuleTitle);
  // Without a rule the message keeps an empty label, which clears the title left from a folder
  // shown before.
  if (m_ruleItem != nullptr && m_ruleItem->HasPVRTimerInfoTag())
    label.SetLabel(m_ruleItem->GetPVRTimerInfoTag()->Title());
  OnMessage(label);
}

} // namespace PVR
