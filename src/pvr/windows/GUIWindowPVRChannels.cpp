/*
 * Lists the channels of one group, or the hidden channels, and offers what can be done with them.
 * A listing path names the group or ".hidden"; Update lists it, and OnPrepareFileItems gives each
 * channel its number, timer marks and running programme. Later notices from the guide and the
 * timers renew those properties on the listed items without listing again. The flag for hidden
 * channels ties the toggle button, the path and the labels together, so a change to it has to be
 * followed by an Update. Messages, buttons and actions not dealt with here go on to the base
 * window.
 */
#include "pvr/windows/GUIWindowPVRChannels.h"

#include "audio/dsp/ActiveAEDSP.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimers.h"
#include "pvr/windows/GUIDialogPVRChannelManager.h"
#include "pvr/windows/GUIDialogPVRGroupManager.h"
#include "pvr/windows/PVRGuideLinks.h"

namespace PVR
{

namespace
{
constexpr int ControlHidden = 6;
constexpr int ControlGroupLabel = 29;
constexpr int ControlFilter = 31;

constexpr int ActionDigit0 = 58;
constexpr int ActionDigit9 = 67;
constexpr int ActionPlay = 68;

enum Button
{
  ButtonManage = 46,
  ButtonInfo = 48,
  ButtonAddTimer = 75,
  ButtonRecord = 77,
  ButtonRecordWithSettings = 78,
  ButtonStopRecording = 79,
  ButtonGroupManager = 81,
  ButtonChannelManager = 82,
  ButtonFindSimilar = 88,
  ButtonMenuHooks = 95,
  ButtonUpdateEpg = 98,
  ButtonAudioDsp = 108,
};

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Null for an item without a channel, for a channel without a guide and when nothing is running,
// so callers need a single test.
EPG::BroadcastRef BroadcastNow(const CFileItem& item)
{
  if (!item.HasPVRChannelInfoTag())
    return nullptr;
  const auto guide = item.GetPVRChannelInfoTag()->GetEPG();
  return guide != nullptr ? guide->BroadcastNow() : nullptr;
}

// Each channel's running broadcast, named for the layout's list.
void NameRunningBroadcasts(const CFileItemList& items)
{
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& item = items.Get(i);
    if (!item->HasPVRChannelInfoTag())
      continue;
    const auto now = BroadcastNow(*item);
    // Set even when nothing runs, since the title of a programme that has ended would otherwise
    // stay on the item.
    item->SetProperty("nowtitle", now != nullptr ? now->Title() : std::string());
  }
}

std::shared_ptr<CPVRChannelGroupsContainer> Groups()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
}
std::shared_ptr<CPVRTimers> Timers()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->TimersRef() : nullptr;
}
} // namespace

CGUIWindowPVRChannels::CGUIWindowPVRChannels(bool radio)
    : CGUIWindowPVRBase(radio, radio ? WindowRadioChannels : WindowTvChannels, "MyPVRChannels.xml")
{}

CGUIWindowPVRChannels::~CGUIWindowPVRChannels()
{
  // Done here and not left to the base, because the models are looked up by this class. Timers
  // that are already gone come back as null and are passed over.
  Follow(false);
}

void CGUIWindowPVRChannels::AttachObservers()
{
  Follow(true);
}

void CGUIWindowPVRChannels::Follow(bool attach)
{
  // The temporary pointer to the timers lives until the end of this statement, which keeps the raw
  // pointer valid during the call.
  FollowModels(attach, {&EPG::CEpgContainer::GetInstance(), Timers().get(),
                        &CGUIInfoManager::GetInstance()});
}

std::string CGUIWindowPVRChannels::ListingPath() const
{
  std::string name;
  if (m_showingHidden)
    name = ".hidden";
  else if (const auto group = CurrentGroup())
    name = group->GroupName();
  return TextUtils::Format("pvr://channels/%s/%s/", m_isRadio ? "radio" : "tv", name.c_str());
}

bool CGUIWindowPVRChannels::OnAction(const CAction& action)
{
  // The digit is the distance from the first id: action 60 is digit 2. The range must be tested
  // before the base sees the action.
  if (action.GetID() >= ActionDigit0 && action.GetID() <= ActionDigit9)
    return JumpToChannelNumber(action.GetID() - ActionDigit0);
  return CGUIWindowPVRBase::OnAction(action);
}

bool CGUIWindowPVRChannels::OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action)
{
  switch (action)
  {
    case ActionSelectItem:
    case ActionPlay:
    case ActionMouseLeftClick:
      // The click is used up whether or not playing succeeds, so the media window does not act on
      // it a second time.
      PlayChannelItem(*item);
      return true;
    case ActionShowInfo:
      OpenBroadcastInfo(*item);
      return true;
    case ActionDeleteItem:
      HideChannelItem(*item);
      return true;
    default:
      break;
  }
  return false;
}

bool CGUIWindowPVRChannels::OnMessage(CGUIMessage& message)
{
  // Keeps clicks and notices away until the manager has started, so the code below mostly runs
  // with the models in place.
  if (!AcceptsMessage(message))
    return false;
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ControlHidden)
  {
    const auto* control = dynamic_cast<const CGUIButtonControl*>(GetControl(ControlHidden));
    if (control != nullptr)
    {
      // The button's own state decides; the flag has to follow it before the path is built, or the
      // old list would be shown again.
      m_showingHidden = control->IsSelected();
      Update(ListingPath(), true);
    }
    return true;
  }
  else if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ControlFilter)
  {
    std::string filter = GetProperty("filter").asString();
    CKeyboardDialogs::ShowAndGetFilterText(filter, false);
    SetProperty("filter", filter);
    ApplyTextFilter(filter);
    return true;
  }
  else if (OnRefreshNotice(message,
                           {1, 3, 4, 5, 6, ObservableTimers, ObservableTimersAddedOrRemoved}, {7}))
  {
    // A guide that came or moved on after the listing names what runs now.
    const int notice = message.GetParam1();
    // The listing fills in the titles only once, so each change in the guide has to renew them on
    // the items already shown.
    if (notice == EPG::ObservableGuideEntriesChanged || notice == EPG::ObservableGuideSetChanged ||
        notice == EPG::ObservableRunningBroadcastChanged)
      NameRunningBroadcasts(*m_vecItems);
    // A timer that starts or stops recording marks its channel at once, not
    // with the next listing.
    if (notice == ObservableTimers || notice == ObservableTimersAddedOrRemoved)
      for (int i = 0; i < m_vecItems->Size(); ++i)
        if (m_vecItems->Get(i)->HasPVRChannelInfoTag())
          SetTimerMarks(*m_vecItems->Get(i));
    return true;
  }
  return CGUIWindowPVRBase::OnMessage(message);
}

void CGUIWindowPVRChannels::OnPrepareFileItems(CFileItemList& items)
{
  // Runs for every listing. The timer marks and titles set here are the ones OnMessage renews
  // later, while the number stays as set until the next listing.
  CGUIWindowPVRBase::OnPrepareFileItems(items);
  // The number and the running broadcast, for the layout's list.
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& item = items.Get(i);
    if (!item->HasPVRChannelInfoTag())
      continue;
    item->SetProperty("channelnumber", item->GetPVRChannelInfoTag()->NumberText());
    SetTimerMarks(*item);
  }
  NameRunningBroadcasts(items);
}

void CGUIWindowPVRChannels::GetContextButtons(int itemNumber, CContextMenuButtons& buttons)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return;
  if (item->HasPVRChannelInfoTag())
  {
    const auto& channel = item->GetPVRChannelInfoTag();
    // Information and the search for similar programmes need a programme, so a channel with
    // nothing running gets neither.
    if (BroadcastNow(*item) != nullptr)
    {
      buttons.Add(ButtonInfo, 19047);
      buttons.Add(ButtonFindSimilar, 19003);
    }
    CPVRManager* manager = CPVRManager::Existing();
    const auto timers = manager != nullptr ? manager->TimersRef() : nullptr;
    const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
    // Stop takes the place of record, so the two are not offered together. Recording depends on
    // the client this channel belongs to, not on whether some other client takes timers.
    if (timers != nullptr && timers->IsRecordingOnChannel(*channel))
      buttons.Add(ButtonStopRecording, 19059);
    else if (clients != nullptr && clients->SupportsTimers(channel->ClientID()))
      buttons.Add(ButtonRecord, 264);
    auto* dsp = ActiveAE::CActiveAEDSP::Created();
    if (dsp != nullptr && dsp->IsProcessing())
      buttons.Add(ButtonAudioDsp, 15047);
  }
  CGUIWindowPVRBase::GetContextButtons(itemNumber, buttons);
  buttons.Add(ButtonManage, 16106);
  CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowPVRChannels::OnContextButton(int itemNumber, int button)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return false;
  // Information and the recording buttons are dealt with by the base helper, then come this
  // window's own, then audio processing, and last the base window, which knows the search for
  // similar programmes.
  if (OnBroadcastButton(*item, button))
    return true;
  switch (button)
  {
    case ButtonManage:
      if (ShowManageMenu(*item))
        return true;
      break;
    case ButtonAddTimer:
      return ShowNotSupported();
    case ButtonStopRecording:
      // The result is ignored: the button was dealt with even if no recording was stopped.
      CancelTimer(*item, true);
      return true;
    case ButtonGroupManager:
      OpenGroupManager();
      return true;
    case ButtonUpdateEpg:
      // A refusal or a failed refresh is not final here; the button goes on to the handlers at the
      // end.
      if (ConfirmAndRefreshEpg(*item))
        return true;
      break;
    default:
      break;
  }
  return HandleAudioDSPButton(*item, button) ||
         CGUIWindowPVRBase::OnContextButton(itemNumber, button);
}

bool CGUIWindowPVRChannels::ShowManageMenu(const CFileItem& item)
{
  CContextMenuButtons choices;
  choices.Add(ButtonGroupManager, 19048);
  choices.Add(ButtonChannelManager, 19199);
  choices.Add(ButtonUpdateEpg, 19251);
  const int choice = CGUIDialogContextMenu::ShowAndGetChoice(choices);
  // Leaving the menu changes nothing, so it skips the new listing but still counts as handled.
  if (choice < 0)
    return true;
  if (choice == ButtonGroupManager)
    OpenGroupManager();
  else if (choice == ButtonChannelManager)
    OpenChannelManager();
  else if (choice == ButtonUpdateEpg)
    ConfirmAndRefreshEpg(item);
  // Groups, channels or guide data may have changed in what was just opened, so the list is read
  // again after every choice.
  Refresh(true);
  return true;
}

bool CGUIWindowPVRChannels::ConfirmAndRefreshEpg(const CFileItem& item)
{
  // The question needs its dialog; without it nothing is refreshed and nothing is reported.
  if (CGUIWindowManager::GetInstance().GetWindow(WindowDialogYesNo) == nullptr)
    return false;
  const std::string name = item.HasPVRChannelInfoTag() ? item.GetPVRChannelInfoTag()->ChannelName()
                                                       : std::string();
  // Needed by this form of the question but not read: a plain no and a cancel both end the method.
  bool cancelled = false;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{19251}, CVariant{19252}, CVariant{name},
                                        CVariant{""}, cancelled))
    return false;
  // Success and failure are both reported to the user, with a different text and icon.
  const bool refreshed = RefreshChannelEpg(item);
  CGUIDialogKaiToast::QueueNotification(
      refreshed ? CGUIDialogKaiToast::Info : CGUIDialogKaiToast::Error, Localized(19166),
      TextUtils::Format("%s: '%s'", Localized(refreshed ? 19253 : 19254).c_str(), name.c_str()),
      5000, true, 1000);
  return refreshed;
}

void CGUIWindowPVRChannels::OpenGroupManager()
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPVRGroupManager>(
      WindowDialogPvrGroupManager);
  if (dialog == nullptr)
    return;
  // The kind has to be set before the dialog opens, because Open does not return to this code
  // until later.
  dialog->SetRadio(m_isRadio);
  dialog->Open("");
}

void CGUIWindowPVRChannels::OpenChannelManager()
{
  if (auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPVRChannelManager>(
          WindowDialogPvrChannelManager))
    dialog->Open("");
}

bool CGUIWindowPVRChannels::ShowNotSupported()
{
  CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19038});
  return true;
}

void CGUIWindowPVRChannels::UpdateButtons()
{
  if (auto* hidden = dynamic_cast<CGUIButtonControl*>(GetControl(ControlHidden)))
  {
    const auto groups = Groups();
    const auto all = groups != nullptr ? groups->AllChannelsGroup(m_isRadio) : nullptr;
    // The toggle appears only when this kind, TV or radio, has at least one hidden channel.
    hidden->SetVisible(all != nullptr && all->HiddenCount() > 0);
    // The flag can change without a click, as when Update leaves the hidden list, so the button is
    // brought back in line with it. An unchanged button is not redrawn.
    if (hidden->IsSelected() != m_showingHidden)
    {
      hidden->SetSelected(m_showingHidden);
      hidden->SetInvalid();
    }
  }
  CGUIWindowPVRBase::UpdateButtons();
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlGroupLabel);
  // The hidden list has its own title. With neither that nor a group the label is sent empty,
  // which clears an old name.
  if (m_showingHidden)
    label.SetLabel(Localized(19022));
  else if (const auto group = CurrentGroup())
    label.SetLabel(group->GroupName());
  OnMessage(label);
}

// Ignores the caller's second argument and passes true on. SwitchToGroup already holds the group
// lock when it calls this, so the lock is entered a second time here.
bool CGUIWindowPVRChannels::Update(const std::string& path, bool)
{
  bool listed;
  {
    CScopedLock lock(m_groupLock);
    listed = CGUIWindowPVRBase::Update(path, true);
    // Anything listed, or an empty ordinary group, ends here. Only an empty hidden list goes on to
    // the fallback.
    if (m_vecItems->GetObjectCount() != 0 || !m_showingHidden)
      return listed;
    // Cleared before the second call, which makes ListingPath name the group again and ends the
    // recursion after one step. The result returned is still that of the first listing.
    m_showingHidden = false;
  }
  // The last hidden channel is visible again: back to the group.
  Update(ListingPath(), true);
  return listed;
}

} // namespace PVR
