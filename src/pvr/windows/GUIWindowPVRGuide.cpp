/*
 * Lists the current group's broadcasts in whichever of four view controls is active and answers
 * clicks, menu buttons and guide changes on them. A listing runs through Update to GetDirectory,
 * which picks a Fill method by the current control and then sets the timer marks. Guide changes
 * arrive as refresh messages and re-list the active window through FrameMove, which spaces them by
 * RefreshLimitMs. Clicks and buttons end in the play, info and timer operations of the base class.
 * The timeline keeps its own cached items and positions its grid by channel row, so selecting and
 * storing the selection are overridden for it.
 */
#include "pvr/windows/GUIWindowPVRGuide.h"

#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/timers/PVRTimers.h"
#include "pvr/windows/GUIEPGGridContainer.h"
#include "pvr/windows/PVRGuideLinks.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "windows/GUIViewState.h"

#include <algorithm>

namespace PVR
{

namespace
{

// The ids come back in OnContextButton, where OnBroadcastButton sees each one before the switch
// and the base class gets those the switch does not match. A value that already means something
// else to either of them would reach the wrong handler.
enum Button
{
  ButtonSwitch = 40,
  ButtonInfo = 48,
  ButtonPlayRecording = 66,
  ButtonStopRecording = 79,
  ButtonDeleteTimer = 80,
  ButtonFindSimilar = 88,
  ButtonStart = 85,
  ButtonEnd = 86,
  ButtonNow = 87,
};

constexpr int ControlViewButton = 2;
constexpr int ControlViewLabel = 29;
constexpr int ControlGroupLabel = 30;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Gives a view with nothing to show one row to stand on. The item has no broadcast tag, so playing
// it, toggling its timer or asking for its information returns without doing anything.
void AddPlaceholder(CFileItemList& items, const char* path)
{
  auto item = std::make_shared<CFileItem>(path, false);
  item->SetLabel(Localized(19028));
  item->SetLabelPreformatted(true);
  items.Add(item);
}

// Every broadcast of the group's members, grouped by channel in member
// order.
void ListAllBroadcasts(const CPVRChannelGroup& group, CFileItemList& items)
{
  for (const auto& member : group.SortedMembers())
    if (const auto guide = member.channel != nullptr ? member.channel->GetEPG() : nullptr)
      guide->Get(items);
}

// The earliest start and latest end of the members' guides, NoTime for none.
void BroadcastRange(const CPVRChannelGroup& group, int64_t& first, int64_t& last)
{
  // NoTime means "nothing found yet", so the first real value is taken whatever its size and a
  // plain minimum or maximum would not do. Guides running 100 to 200 and 50 to 180 give first 50
  // and last 200. Members without a channel, without a guide or with an empty guide do not count.
  first = EPG::NoTime;
  last = EPG::NoTime;
  for (const auto& member : group.SortedMembers())
  {
    const auto guide = member.channel != nullptr ? member.channel->GetEPG() : nullptr;
    if (guide == nullptr || guide->Size() == 0)
      continue;
    const int64_t start = guide->GetFirstDate();
    // The guide's last date is the start of its last broadcast.
    const auto lastTag = guide->GetTag(guide->GetLastDate());
    const int64_t end = lastTag != nullptr ? lastTag->EndTime() : EPG::NoTime;
    if (start != EPG::NoTime && (first == EPG::NoTime || start < first))
      first = start;
    if (end != EPG::NoTime && (last == EPG::NoTime || end > last))
      last = end;
  }
}

} // namespace

CGUIWindowPVRGuide::CGUIWindowPVRGuide(bool radio)
    : CGUIWindowPVRBase(radio, radio ? WindowRadioGuide : WindowTvGuide, "MyPVRGuide.xml"),
      m_timelineItems(std::make_unique<CFileItemList>()),
      m_timelineGroup(std::make_shared<CPVRChannelGroup>())
{}

CGUIWindowPVRGuide::~CGUIWindowPVRGuide()
{
  DetachObservers();
}

void CGUIWindowPVRGuide::AttachObservers()
{
  // The timers too: a broadcast's mark follows its timer.
  FollowModels(true, {&EPG::CEpgContainer::GetInstance(), ManagerTimers().get()});
}

void CGUIWindowPVRGuide::DetachObservers()
{
  FollowModels(false, {&EPG::CEpgContainer::GetInstance(), ManagerTimers().get()});
}

std::string CGUIWindowPVRGuide::ListingPath() const
{
  return m_isRadio ? "pvr://guide/radio/" : "pvr://guide/tv/";
}

// Returns null when the current view control is not a grid, so each caller tests the result. The
// const_cast is there because this method is const and GetControl is called on a non-const window.
EPG::CGUIEPGGridContainer* CGUIWindowPVRGuide::Grid() const
{
  return dynamic_cast<EPG::CGUIEPGGridContainer*>(
      const_cast<CGUIWindowPVRGuide*>(this)->GetControl(m_viewControl.GetCurrentControl()));
}

// Re-lists for a held guide change once the window is active and the limit has run out. The signed
// difference keeps the comparison right when the millisecond clock wraps: with the limit at
// 0xFFFFFFF0 and the clock at 5 the difference is 21, so the refresh runs. With the limit at 13000
// and the clock at 11000 it is -2000, and the change stays held for a later frame.
void CGUIWindowPVRGuide::FrameMove()
{
  const unsigned int now = VrinThreads::SystemClockMillis();
  if (!m_refreshHeld || !IsActive() || static_cast<int>(now - m_refreshFrom) < 0)
    return;
  m_refreshHeld = false;
  Refresh(true);
  m_refreshFrom = now + RefreshLimitMs;
}

void CGUIWindowPVRGuide::OnInitWindow()
{
  // The view control has to be set first, because Grid looks up whichever control is current.
  if (m_guiState != nullptr)
    m_viewControl.SetCurrentView(m_guiState->GetViewAsControl());
  if (auto* grid = Grid())
    grid->JumpToNow();
  CGUIWindowPVRBase::OnInitWindow();
}

bool CGUIWindowPVRGuide::OnAction(const CAction& action)
{
  const int id = action.GetID();
  // Digits 1 to 9 open the channel number dialog with that digit already typed; 0 goes on to the
  // base class. The channel view is left out because its rows belong to one channel, so there is
  // no other channel to jump to. The subtraction relies on the action ids of the digits being
  // consecutive.
  if (id >= ActionNumber1 && id <= ActionNumber9 &&
      m_viewControl.GetCurrentControl() != ControlChannel)
    return JumpToChannelNumber(id - ActionNumber0);
  return CGUIWindowPVRBase::OnAction(action);
}

// Returns whether the click was used up; on false, OnMessage hands the message on to the base
// class. A play or timer action counts as used up even when the operation itself fails or the user
// declines it, since those results are not looked at.
bool CGUIWindowPVRGuide::OnClickedItem(int actionId)
{
  const int index = m_viewControl.GetSelectedItem();
  if (index >= 0 && index < m_vecItems->Size())
  {
    const auto item = m_vecItems->Get(index);
    switch (actionId)
    {
      case ActionSelectItem:
      case ActionMouseLeftClick:
        // The setting decides what a plain select does. Values 1 and 4 both play, but 4 prefers
        // the broadcast's recording and falls back to the live channel when there is none.
        switch (CSettings::Get().GetInt(CSettings::SETTING_EPG_SELECTACTION))
        {
          case 0:
            OnPopupMenu(index);
            return true;
          case 1:
            PlayBroadcast(*item, false);
            return true;
          case 2:
            OpenBroadcastInfo(*item);
            return true;
          case 3:
            ToggleTimerForItem(*item);
            return true;
          case 4:
            PlayBroadcast(*item, true);
            return true;
          default:
            return false;
        }
      case ActionPlay:
        PlayBroadcast(*item, true);
        return true;
      case ActionShowInfo:
        OpenBroadcastInfo(*item);
        return true;
      case ActionMouseRightClick:
      case ActionContextMenu:
        OnPopupMenu(index);
        return true;
      case ActionRecord:
        ToggleTimerForItem(*item);
        return true;
      default:
        return false;
    }
  }
  // A gap between broadcasts: its cell's item stands for the row's channel.
  if (index == -1 &&
      (actionId == ActionSelectItem || actionId == ActionPlay || actionId == ActionMouseLeftClick))
    if (auto* grid = Grid())
      if (const auto cell = grid->SelectedGridItem())
      {
        PlayBroadcast(*cell, false);
        return true;
      }
  return false;
}

bool CGUIWindowPVRGuide::OnMessage(CGUIMessage& message)
{
  if (!AcceptsMessage(message))
    return false;
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
      if (message.GetSenderId() == m_viewControl.GetCurrentControl())
      {
        if (OnClickedItem(message.GetParam1()))
          return true;
      }
      else if (message.GetSenderId() == ControlViewButton)
      {
        // The base class handles the button first, so that the refresh lists for the view control
        // that is current afterwards.
        CGUIWindowPVRBase::OnMessage(message);
        Refresh(true);
        return true;
      }
      break;
    case GuiMsgRefreshList:
      switch (message.GetParam1())
      {
        case 5:
          if (IsActive() && m_viewControl.GetCurrentControl() != ControlTimeline)
            SetInvalid();
          else
            m_timelineStale = true;
          return true;
        case 8:
        case 9:
          // The broadcasts stay; their marks are read again.
          if (IsActive())
            Refresh(false);
          return true;
        case 3:
        case 4:
        case 6:
        {
          // Set before FrameMove, which may list at once, and FillTimelineView tests this flag to
          // decide whether to rebuild its cache. With no earlier limit, a change at 10000 ms is
          // listed immediately and moves the limit to 13000; another at 11000 waits for the first
          // frame at or after 13000. Several changes in between end in a single listing.
          m_timelineStale = true;
          // Held back by the limit, the change is listed once it ends.
          m_refreshHeld = true;
          FrameMove();
          return true;
        }
        default:
          break;
      }
      break;
    case GuiMsgChangeViewMode:
    {
      CGUIWindowPVRBase::OnMessage(message);
      // A view change lifts the re-listing limit once.
      m_refreshFrom = VrinThreads::SystemClockMillis();
      Refresh(true);
      return true;
    }
    default:
      break;
  }
  return CGUIWindowPVRBase::OnMessage(message);
}

void CGUIWindowPVRGuide::GetContextButtons(int itemNumber, CContextMenuButtons& buttons)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return;
  buttons.Add(ButtonSwitch, 19000);
  buttons.Add(ButtonInfo, 19047);
  buttons.Add(ButtonFindSimilar, 19003);
  const auto broadcast = item->HasEPGInfoTag() ? item->GetEPGInfoTag() : nullptr;
  const TimerRef timer = broadcast != nullptr ? broadcast->Timer() : nullptr;
  // A broadcast that has a timer is offered at most one way to end it: stopping while it records,
  // otherwise deleting. A timer without a type, or with a read-only one, gets no delete button.
  // The record buttons appear only when there is no timer.
  if (timer != nullptr)
  {
    const auto type = timer->Type();
    if (timer->IsRecording())
      buttons.Add(ButtonStopRecording, 19059);
    else if (type != nullptr && !type->IsReadOnly())
      buttons.Add(ButtonDeleteTimer, 19060);
  }
  else
    AddRecordButtons(*item, buttons);
  if (broadcast != nullptr && broadcast->HasRecording())
    buttons.Add(ButtonPlayRecording, 19687);
  if (m_viewControl.GetCurrentControl() == ControlTimeline)
  {
    buttons.Add(ButtonStart, 19063);
    buttons.Add(ButtonNow, 19070);
    buttons.Add(ButtonEnd, 19064);
  }
  CGUIWindowPVRBase::GetContextButtons(itemNumber, buttons);
  CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowPVRGuide::OnContextButton(int itemNumber, int button)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return false;
  // Comes ahead of the switch, so a button it accepts does not reach the cases below.
  if (OnBroadcastButton(*item, button))
    return true;
  switch (button)
  {
    case ButtonSwitch:
      PlayBroadcast(*item, false);
      return true;
    case ButtonPlayRecording:
      PlayBroadcast(*item, true);
      return true;
    case ButtonStopRecording:
      CancelTimer(*item, true);
      return true;
    case ButtonDeleteTimer:
      CancelTimer(*item, false);
      return true;
    case ButtonStart:
      return GridGoToStart();
    case ButtonEnd:
      return GridGoToEnd();
    case ButtonNow:
      return GridGoToNow();
    default:
      return CGUIWindowPVRBase::OnContextButton(itemNumber, button);
  }
}

// Like its two siblings, reports the button as handled even when the current view has no grid.
bool CGUIWindowPVRGuide::GridGoToStart()
{
  if (auto* grid = Grid())
  {
    grid->ScrollToBlock(0);
    grid->SelectBlock(0);
  }
  return true;
}

bool CGUIWindowPVRGuide::GridGoToEnd()
{
  if (auto* grid = Grid())
    grid->JumpToEnd();
  return true;
}

bool CGUIWindowPVRGuide::GridGoToNow()
{
  if (auto* grid = Grid())
    grid->JumpToNow();
  return true;
}

void CGUIWindowPVRGuide::UpdateButtons()
{
  CGUIWindowPVRBase::UpdateButtons();
  std::string label;
  bool set = true;
  switch (m_viewControl.GetCurrentControl())
  {
    case ControlTimeline:
      label = Localized(19032);
      break;
    case ControlNow:
      label = Localized(19030);
      break;
    case ControlNext:
      label = Localized(19031);
      break;
    case ControlChannel:
    {
      CPVRManager* manager = CPVRManager::Existing();
      const auto channel = manager != nullptr ? manager->GetCurrentChannel() : nullptr;
      // With no channel playing, the view label keeps its former text instead of being cleared.
      // The group label below is sent in any case, empty when there is no group.
      set = channel != nullptr;
      if (set)
        label = channel->ChannelName();
      break;
    }
    default:
      set = false;
      break;
  }
  if (set)
  {
    CGUIMessage message(GuiMsgLabelSet, GetID(), ControlViewLabel);
    message.SetLabel(label);
    OnMessage(message);
  }
  const auto group = CurrentGroup();
  CGUIMessage groupLabel(GuiMsgLabelSet, GetID(), ControlGroupLabel);
  groupLabel.SetLabel(group != nullptr ? group->GroupName() : std::string());
  OnMessage(groupLabel);
}

// The path is ignored: the current view control alone decides what is listed. An unknown control
// is logged, leaves the items as they came in and still returns true.
bool CGUIWindowPVRGuide::GetDirectory(const std::string&, CFileItemList& items)
{
  switch (m_viewControl.GetCurrentControl())
  {
    case ControlTimeline:
      FillTimelineView(items);
      break;
    case ControlNow:
      FillNowView(items, false);
      break;
    case ControlNext:
      FillNowView(items, true);
      break;
    case ControlChannel:
      FillChannelView(items);
      break;
    default:
      CLog::Log(LOGERROR,
                "CGUIWindowPVRGuide - %s - Unknown view control. Unable to fill item list.",
                "PVR::CGUIWindowPVRGuide::GetDirectory");
      break;
  }
  // Any listing lists the guide's changes so far.
  m_timelineStale = false;
  m_refreshHeld = false;
  // The timeline's grid marks its cells again as it lays them out.
  for (int i = 0; i < items.Size(); ++i)
    SetTimerMarks(*items.Get(i));
  return true;
}

bool CGUIWindowPVRGuide::Update(const std::string& path, bool updateFilterPath)
{
  const bool listed = CGUIWindowPVRBase::Update(path, updateFilterPath);
  // The timeline is selected by channel row, using the path that StoreSelectedItemPath saved. This
  // has to follow the base update, which lays the new rows under the cursor.
  if (m_viewControl.GetCurrentControl() == ControlTimeline)
    if (auto* grid = Grid())
      grid->SelectChannelByPath(LastSelectedPath(m_isRadio));
  return listed;
}

void CGUIWindowPVRGuide::StoreSelectedItemPath()
{
  if (m_viewControl.GetCurrentControl() != ControlTimeline)
  {
    CGUIWindowPVRBase::StoreSelectedItemPath();
    return;
  }
  const auto* grid = Grid();
  if (grid == nullptr)
    return;
  // The cursor counts from the first visible row, so with first row 5 and cursor 2 the channel is
  // that of row 7. If no channel is found there, the path stored earlier stays.
  if (const auto channel = grid->ChannelAt(grid->FirstRow() + grid->RowCursor()))
    SetLastSelectedPath(m_isRadio, channel->Path());
}

void CGUIWindowPVRGuide::FillTimelineView(CFileItemList& items)
{
  auto* grid = Grid();
  if (grid == nullptr)
    return;
  const auto group = CurrentGroup();
  if (group == nullptr)
    return;
  // Compared by value, and before m_timelineGroup is replaced below. Another group sends the grid
  // back to its first row and block, since the old position belongs to other channels.
  const bool otherGroup = m_timelineGroup == nullptr || !(*group == *m_timelineGroup);
  if (otherGroup)
  {
    grid->ScrollToRow(0);
    grid->ScrollToBlock(0);
    grid->SelectRow(0);
    grid->SelectBlock(0);
  }

  if (m_timelineStale || m_timelineItems->IsEmpty() || otherGroup)
  {
    m_timelineStale = false;
    m_timelineItems->Clear();
    m_timelineGroup = group;
    ListAllBroadcasts(*group, *m_timelineItems);
  }
  int64_t first = EPG::NoTime;
  int64_t last = EPG::NoTime;
  BroadcastRange(*group, first, last);

  items.Clear();
  items.RemoveDiscCache(GetID());
  items.Assign(*m_timelineItems, false);

  // Times are in seconds and the linger time in minutes. With now 1000000 and a linger of 1440,
  // nothing before 913600 is in the grid's range: a first start of 800000 is raised to 913600, and
  // a last end of 900000 is raised with it so that the end does not precede the start. Without any
  // broadcast both become now.
  const int64_t now = EPG::NowUTC();
  int64_t start = first == EPG::NoTime ? now : first;
  int64_t end = last == EPG::NoTime || last < start ? start : last;
  const int64_t earliest =
      now - static_cast<int64_t>(CAdvancedSettings::GetInstance().epgLingerTime) * 60;
  start = std::max(start, earliest);
  end = std::max(end, start);
  grid->SetStartEnd(CDateTime(static_cast<time_t>(start)), CDateTime(static_cast<time_t>(end)));
}

// Lists at most one broadcast per channel, in member order. Channels without a guide, or with
// nothing on now or next, get no row.
void CGUIWindowPVRGuide::FillNowView(CFileItemList& items, bool next)
{
  items.Clear();
  const auto group = CurrentGroup();
  if (group != nullptr)
    for (const auto& member : group->SortedMembers())
    {
      const auto guide = member.channel != nullptr ? member.channel->GetEPG() : nullptr;
      const auto tag = guide == nullptr ? nullptr
                                        : (next ? guide->BroadcastNext() : guide->BroadcastNow());
      if (tag == nullptr)
        continue;
      auto item = std::make_shared<CFileItem>(tag->Path(), false);
      item->SetLabel(tag->Title());
      item->SetEPGInfoTag(tag);
      items.Add(item);
    }
  if (items.IsEmpty())
    AddPlaceholder(items, next ? "pvr://guide/next/empty.epg" : "pvr://guide/now/empty.epg");
}

void CGUIWindowPVRGuide::FillChannelView(CFileItemList& items)
{
  items.Clear();
  CPVRManager* manager = CPVRManager::Existing();
  // The order of the tests matters: the manager may be null, and GetCurrentEpg, which fills the
  // list, is called only when a channel is playing.
  if (manager == nullptr || manager->GetCurrentChannel() == nullptr ||
      manager->GetCurrentEpg(items) <= 0)
    AddPlaceholder(items, "pvr://guide/channel/empty.epg");
}

} // namespace PVR
