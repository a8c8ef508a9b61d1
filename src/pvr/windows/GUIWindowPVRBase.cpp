/*
 * Carries what the live-TV windows share, from the refused activation to the closing of the
 * window. Opening waits for the PVR manager, takes over the playing group, lists its path and then
 * restores the remembered selection. Model notifications arrive on other threads, become refresh
 * messages to the window and are sorted by OnRefreshNotice into a redraw or a new listing. Two
 * locks guard the shared state: the group lock belongs to one window, the path lock to all of
 * them. Clicks and actions are offered to the derived window or the group handling first and then
 * to the media window.
 */
#include "pvr/windows/GUIWindowPVRBase.h"

#include "addons/AddonMgr.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "audio/dsp/ActiveAEDSP.h"
#include "core/DateTime.h"
#include "core/Event.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "settings/Settings.h"
#include "windows/MediaWindowServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace PVR
{

CCriticalSection CGUIWindowPVRBase::s_pathLock;
std::array<std::string, 2> CGUIWindowPVRBase::s_lastSelectedPaths;

namespace
{
constexpr unsigned int RedrawLimitMs = 2000;
constexpr int ControlGroupButton = 28;
// The Channels window repeats these ids in its own enum. The values must agree, because a button
// added to the menu there is recognised here by its number.
constexpr int ButtonInfo = 48;
constexpr int ButtonRecord = 77;
constexpr int ButtonRecordWithSettings = 78;
constexpr int ButtonFindSimilar = 88;
constexpr int ButtonMenuHooks = 95;
constexpr int ButtonAudioDsp = 108;

// The live-TV window refused last, which the offer below opens once live
// TV is on.
std::atomic<int> g_refusedWindow{WindowTvChannels};

// Shown after a TV or radio window was refused because live TV is off: with
// a back-end enabled, the live-TV settings switch it on; with one disabled,
// one question enables it (its settings first, when it cannot run without
// them), which switches live TV on with it, and the window opens; with
// several, their list.
void OfferToSwitchOnLiveTv(void*)
{
  // The offer runs from a posted message, so live TV may have been switched on since the refusal.
  if (CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
    return;
  ADDON::CAddonMgr& addons = ADDON::CAddonMgr::GetInstance();
  ADDON::VECADDONS enabled, disabled;
  addons.GetAddons(ADDON::ADDON_PVRCLIENT, enabled, true);
  addons.GetAddons(ADDON::ADDON_PVRCLIENT, disabled, false);
  const auto localized = GetServices<LocalizedStringServices>();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (!enabled.empty())
  {
    if (CGUIDialogYesNo::ShowAndGetInput(CVariant{39234}, CVariant{19344}))
      windows.ActivateWindow(WindowSettingsMyPvr);
  }
  else if (disabled.size() == 1)
  {
    // Refers into the list above, which must stay unchanged while this is used.
    const ADDON::AddonPtr& backEnd = disabled.front();
    const std::string question = TextUtils::Format(localized->getLocalizedString(19345).c_str(),
                                                   backEnd->Name().c_str());
    if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{39234}, CVariant{question}))
      return;
    // The dialog edits the installed add-on's object, read again after it.
    const std::string id = backEnd->ID();
    ADDON::AddonPtr edited;
    // A back-end with nothing missing skips this. Otherwise leaving the dialog without success, an
    // add-on that can't be read again or a setting still missing ends the offer with nothing
    // enabled.
    if (!backEnd->MissingSetting().empty() &&
        (!GetServices<MediaWindowServices>()->showAddonSettings(id) ||
         !addons.GetAddon(id, edited, ADDON::ADDON_UNKNOWN, false) ||
         !edited->MissingSetting().empty()))
      return;
    addons.EnableAddon(id);
    // Checked again because activating the window with the setting still off would be refused and
    // post this offer once more.
    if (CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED))
      windows.ActivateWindow(g_refusedWindow.load());
  }
  else if (!disabled.empty())
  {
    if (CGUIDialogYesNo::ShowAndGetInput(CVariant{39234}, CVariant{19346}))
      windows.ActivateWindow(WindowAddonBrowser, "addons://disabled/vrin.pvrclient");
  }
  else
    CGUIDialogOK::ShowAndGetInput(CVariant{19271}, CVariant{19272});
}

bool ManagerReady()
{
  // A started manager is not enough: at least one client must have been created too. The wait in
  // WaitForManager polls this.
  CPVRManager* manager = CPVRManager::Existing();
  if (manager == nullptr || !manager->IsStarted())
    return false;
  const auto clients = manager->ClientsRef();
  return clients != nullptr && clients->AnyClientCreated();
}
} // namespace

CGUIWindowPVRBase::CGUIWindowPVRBase(bool radio, int id, const char* xmlFile)
    : CGUIMediaWindow(id, xmlFile), m_isRadio(radio)
{
  CScopedLock lock(s_pathLock);
  // Both paths are shared by all these windows, so creating any one of them forgets the TV and the
  // radio selection alike.
  s_lastSelectedPaths[0].clear();
  s_lastSelectedPaths[1].clear();
}

CGUIWindowPVRBase::~CGUIWindowPVRBase()
{
  // Notify uses members of this object, so observing has to end before they are destroyed.
  StopObserving();
  CScopedLock lock(m_groupLock);
  m_currentGroup.reset();
}

void CGUIWindowPVRBase::SetLastSelectedPath(bool radio, const std::string& path)
{
  CScopedLock lock(s_pathLock);
  // Slot 0 is TV and slot 1 is radio, here and wherever the array is indexed.
  s_lastSelectedPaths[radio ? 1 : 0] = path;
}

std::string CGUIWindowPVRBase::LastSelectedPath(bool radio)
{
  CScopedLock lock(s_pathLock);
  return s_lastSelectedPaths[radio ? 1 : 0];
}

// Returns a shared pointer taken under the lock, so the caller can go on using the group after
// SwitchToGroup has put another in its place.
std::shared_ptr<CPVRChannelGroup> CGUIWindowPVRBase::CurrentGroup() const
{
  CScopedLock lock(m_groupLock);
  return m_currentGroup;
}

void CGUIWindowPVRBase::Notify(const Observable&, const ObservableMessage msg)
{
  // The model's threads: no control, list or GUI lock is touched here (a
  // notifier may hold a lock the GUI thread waits for). The path an open
  // window selected is cached on the GUI thread.
  if (m_open)
  {
    // An empty cached path is passed over, so losing the selection does not wipe the one
    // remembered earlier.
    CScopedLock lock(s_pathLock);
    if (!m_selectedPath.empty())
      s_lastSelectedPaths[m_isRadio ? 1 : 0] = m_selectedPath;
  }
  // The kind of change travels as the first parameter, which is where OnRefreshNotice looks for
  // it.
  CGUIMessage message(GuiMsgRefreshList, GetID(), 0, static_cast<int>(msg), 0);
  MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(message, WindowInvalid, false);
}

void CGUIWindowPVRBase::CacheSelectedPath()
{
  // Asking the view for its selection sends this window a message.
  if (m_caching)
    return;
  // OnMessage calls this method again for the message the view sends, so without the flag the two
  // would call each other without end. The path is fetched before the path lock is taken, which
  // keeps the lock from being held while messages run.
  m_caching = true;
  const std::string path = m_viewControl.GetSelectedItemPath();
  m_caching = false;
  CScopedLock lock(s_pathLock);
  m_selectedPath = path;
}

// Opening, closing and loading must pass even without a started manager, since it is the opening
// that waits for it. Everything else is turned away until then.
bool CGUIWindowPVRBase::AcceptsMessage(const CGUIMessage& message) const
{
  const int id = message.GetMessage();
  if (id == GuiMsgWindowInit || id == GuiMsgWindowDeinit || id == GuiMsgWindowLoad)
    return true;
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted();
}

// Leaving comes first even when attaching, so calling this twice with the same models still leaves
// one registration for each and not two notices per change.
void CGUIWindowPVRBase::FollowModels(bool attach, std::initializer_list<Observable*> models)
{
  CScopedLock lock(m_groupLock);
  for (Observable* model : models)
    if (model != nullptr)
      model->UnregisterObserver(this);
  if (!attach)
    return;
  for (Observable* model : models)
    if (model != nullptr)
      model->RegisterObserver(this);
}

std::shared_ptr<CFileItem> CGUIWindowPVRBase::ListedItem(int itemNumber) const
{
  if (itemNumber < 0 || itemNumber >= m_vecItems->Size())
    return nullptr;
  return m_vecItems->Get(itemNumber);
}

bool CGUIWindowPVRBase::OnBroadcastButton(const CFileItem& item, int button)
{
  switch (button)
  {
    case ButtonInfo:
      OpenBroadcastInfo(item);
      return true;
    case ButtonRecord:
      ScheduleRecording(item, false);
      return true;
    case ButtonRecordWithSettings:
      ScheduleRecording(item, true);
      return true;
    default:
      return false;
  }
}

void CGUIWindowPVRBase::AddRecordButtons(const CFileItem& item, CContextMenuButtons& buttons)
{
  if (!item.HasEPGInfoTag())
    return;
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  // Both times are local. A programme ending at 21:00 still gets the buttons at 20:59 and no
  // longer gets them at 21:00.
  if (clients != nullptr && clients->SupportsTimers() &&
      item.GetEPGInfoTag()->EndAsLocalTime() > CDateTime::GetCurrentDateTime())
  {
    buttons.Add(ButtonRecord, 264);
    buttons.Add(ButtonRecordWithSettings, 19061);
  }
}

std::shared_ptr<CFileItem> CGUIWindowPVRBase::ClickedViewItem(const CGUIMessage& message,
                                                              int& index) const
{
  // The index means something only together with a returned item: it is -1 for a foreign message
  // and may lie outside the list when nothing usable is selected.
  index = -1;
  if (message.GetMessage() != GuiMsgClicked ||
      message.GetSenderId() != m_viewControl.GetCurrentControl())
    return nullptr;
  index = m_viewControl.GetSelectedItem();
  if (index < 0 || index >= m_vecItems->Size())
    return nullptr;
  return m_vecItems->Get(index);
}

bool CGUIWindowPVRBase::OnRefreshNotice(const CGUIMessage& message,
                                        std::initializer_list<int> redraws,
                                        std::initializer_list<int> relists)
{
  if (message.GetMessage() != GuiMsgRefreshList)
    return false;
  // Compares the kind stored by Notify with a list. Redraws are tested first, so a kind named in
  // both lists would only redraw.
  const auto among = [&message](std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), message.GetParam1()) != kinds.end();
  };
  if (among(redraws))
  {
    // An inactive window still reports the notice as handled but does no work for it.
    if (IsActive())
      SetInvalid();
    return true;
  }
  if (among(relists))
  {
    if (IsActive())
      Refresh(true);
    return true;
  }
  return false;
}

bool CGUIWindowPVRBase::OnMessage(CGUIMessage& message)
{
  int index = -1;
  // A click on a listed item is tried first: a menu click opens the menu and ends here, another
  // action goes to the derived window, and one it declines carries on to the media window below.
  if (const auto item = ClickedViewItem(message, index))
  {
    const int action = message.GetParam1();
    if (action == ActionMouseRightClick || action == ActionContextMenu)
    {
      OnPopupMenu(index);
      return true;
    }
    if (OnViewItemClicked(item, action))
      return true;
  }
  bool handled;
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ControlGroupButton)
    handled = ChooseChannelGroup();
  else
    handled = CGUIMediaWindow::OnMessage(message);
  // Handling the message may have moved the selection, so the copy for Notify is renewed
  // afterwards. An inactive window leaves its copy alone.
  if (IsActive())
    CacheSelectedPath();
  return handled;
}

bool CGUIWindowPVRBase::OnAction(const CAction& action)
{
  bool handled = true;
  switch (action.GetID())
  {
    case ActionNextChannelGroup:
    case ActionPreviousChannelGroup:
    {
      const auto group = CurrentGroup();
      CPVRManager* manager = CPVRManager::Existing();
      const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
      // Without a group or a manager nothing switches, yet the action still counts as handled and
      // is not passed to the media window.
      if (group != nullptr && groups != nullptr)
      {
        CPVRChannelGroups* set = groups->Get(m_isRadio);
        SwitchToGroup(action.GetID() == ActionNextChannelGroup ? set->NextGroup(*group)
                                                               : set->PreviousGroup(*group));
      }
      break;
    }
    default:
      handled = CGUIMediaWindow::OnAction(action);
  }
  if (IsActive())
    CacheSelectedPath();
  return handled;
}

bool CGUIWindowPVRBase::OnBackAction()
{
  // Back walks back the way the user came (the guide or the timers to the
  // channels they were opened from), not to Home, and never up a folder of
  // the window's own listing.
  return CGUIWindow::OnBackAction();
}

bool CGUIWindowPVRBase::CanBeActivated() const
{
  return CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED);
}

void CGUIWindowPVRBase::OnActivationRefused()
{
  CLog::Log(LOGINFO, "%s - live TV is switched off; offering to switch it on",
            "PVR::CGUIWindowPVRBase::OnActivationRefused");
  // Posted: the refused activation returns first, so a client that asked
  // for the window does not wait for the question.
  g_refusedWindow = GetID();
  // Static because the posted message keeps only its address and is processed after this method
  // has returned.
  static MIVO::MESSAGING::AppMessageCallback offer{&OfferToSwitchOnLiveTv, nullptr};
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &offer);
}

void CGUIWindowPVRBase::SetInvalid()
{
  // Limits full redraws to one in 2000 ms; a call within that time does nothing at all.
  // m_invalidateFrom holds the time of the last redraw. The unsigned subtraction survives the
  // clock wrapping: from 4294967000 to 500 gives 796, still too early. The separate flag lets the
  // very first call through whatever the clock says.
  const unsigned int now = VrinThreads::SystemClockMillis();
  if (m_invalidatedOnce && now - m_invalidateFrom < RedrawLimitMs)
    return;
  for (int i = 0; i < m_vecItems->Size(); ++i)
    m_vecItems->Get(i)->SetInvalid();
  CGUIMediaWindow::SetInvalid();
  m_invalidateFrom = now;
  m_invalidatedOnce = true;
}

// Shows a progress dialog until ManagerReady holds or the wait is given up. Control stays inside
// this method meanwhile, so the caller must look up the manager afresh afterwards.
bool CGUIWindowPVRBase::WaitForManager()
{
  if (ManagerReady())
    return true;
  auto* progress = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
      WindowDialogProgress);
  // Without the dialog the window opens unwaited, so the code after this call has to allow for a
  // null manager.
  if (progress == nullptr)
    return true;
  progress->SetHeading(CVariant{19235});
  progress->SetText(CVariant{19045});
  progress->ShowProgressBar(false);
  progress->Open();

  const auto messenger = GetServices<MIVO::MESSAGING::MessengerServices>();
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  bool cancelled = false;
  std::string shownFailure;
  {
    // Gives up the GUI lock for the length of the wait, so that threads needing it can go on; it
    // is taken again at the end of this block.
    CScopedExit unlocked(CGraphicContext::GetInstance());
    CEvent ready(true, false);
    // Nothing but this loop sets the event, so the wait of 1 ms serves as the pace of the polling.
    while (!ready.WaitMSec(1))
    {
      // A load that failed is tried again; meanwhile the wait says why.
      const CPVRManager* manager = CPVRManager::Existing();
      const std::string failure = manager != nullptr ? manager->StartFailure() : std::string();
      // The text is set only when the reason changes, not on every pass. When the reason
      // disappears, the plain waiting text returns.
      if (failure != shownFailure)
      {
        shownFailure = failure;
        progress->SetText(
            failure.empty()
                ? CVariant{19045}
                : CVariant{GetServices<LocalizedStringServices>()->getLocalizedString(19712) +
                           ": " + failure});
      }
      // Readiness is tested before cancelling, so a manager that is ready in the same pass wins.
      if (ManagerReady())
        ready.Set();
      // Closing the window (or the program) ends the wait as cancelling does.
      else if (progress->IsCanceled() || messenger->isStopping() || !IsActive())
      {
        cancelled = true;
        break;
      }
      // On the application thread this loop stands in for the normal one: without it the dialog
      // would neither be drawn nor notice that the user cancels.
      if (messenger->isApplicationThread() && windows.HasCallback())
        windows.ProcessRenderLoop(false);
    }
  }
  progress->Close(false, 0, true, true);
  // Goes back only while this window is still the active one; if the wait ended because it was
  // closed, going back would leave some other window.
  if (cancelled && IsActive())
    windows.PreviousWindow();
  return !cancelled;
}

void CGUIWindowPVRBase::OnInitWindow()
{
  m_open = true;
  if (!WaitForManager())
    return;

  // The order matters from here: the group is stored first because a listing path can be built
  // from it, the path is set before the media window opens, and the remembered item is selected
  // last, once there is a list to find it in.
  CPVRManager* manager = CPVRManager::Existing();
  const auto group = manager != nullptr ? manager->GetPlayingGroup(m_isRadio) : nullptr;
  {
    CScopedLock lock(m_groupLock);
    if (group != m_currentGroup)
      m_viewControl.SetSelectedItem(0);
    m_currentGroup = group;
  }
  SetProperty("IsRadio", m_isRadio ? "true" : "");
  m_vecItems->SetPath(ListingPath());
  CGUIMediaWindow::OnInitWindow();
  m_viewControl.SetSelectedItem(LastSelectedPath(m_isRadio));
  CacheSelectedPath();
}

void CGUIWindowPVRBase::OnDeinitWindow(int)
{
  // Cleared first, so that a later notification does not put the cached path over the one stored
  // next.
  m_open = false;
  StoreSelectedItemPath();
}

void CGUIWindowPVRBase::StoreSelectedItemPath()
{
  const std::string path = m_viewControl.GetSelectedItemPath();
  // With nothing selected the earlier path is kept.
  if (!path.empty())
    SetLastSelectedPath(m_isRadio, path);
}

// Does nothing for a null group or the current one, so callers can pass the result of a lookup
// unchecked. The group lock is held through the new listing, and building the path takes it again
// on the same thread, so it has to be a lock that one thread can enter repeatedly.
void CGUIWindowPVRBase::SwitchToGroup(const std::shared_ptr<CPVRChannelGroup>& group)
{
  CScopedLock lock(m_groupLock);
  if (group == nullptr || group == m_currentGroup)
    return;
  if (m_currentGroup != nullptr)
    m_currentGroup->UnregisterObserver(this);
  // Must be set before the listing below, whose path may contain the group's name.
  m_currentGroup = group;
  m_currentGroup->RegisterObserver(this);
  CPVRManager* manager = CPVRManager::Existing();
  const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  // Tells the shared set of groups as well, so the choice is not known to this window alone.
  if (groups != nullptr)
    groups->Get(m_isRadio)->SelectGroup(group);
  Update(ListingPath(), true);
}

bool CGUIWindowPVRBase::ChooseChannelGroup()
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  CPVRManager* manager = CPVRManager::Existing();
  const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  if (dialog == nullptr || groups == nullptr)
    return false;
  CFileItemList options;
  groups->Get(m_isRadio)->GetGroupList(options, true);
  dialog->Reset();
  dialog->SetHeading(CVariant{19146});
  dialog->SetItems(options);
  dialog->SetMultiSelection(false);
  if (const auto current = CurrentGroup())
    dialog->SetSelected(current->GroupName());
  dialog->Open();
  // Leaving the dialog without confirming counts as not handled and keeps the group.
  const auto chosen = dialog->IsConfirmed() ? dialog->GetSelectedFileItem() : nullptr;
  if (chosen == nullptr)
    return false;
  // The list entry is turned back into a group by its label. A name that is no longer found gives
  // no switch, though the choice still counts as handled.
  SwitchToGroup(groups->Get(m_isRadio)->GetByName(chosen->GetLabel()));
  return true;
}

void CGUIWindowPVRBase::UpdateButtons()
{
  CGUIMediaWindow::UpdateButtons();
  if (const auto group = CurrentGroup())
  {
    CGUIMessage label(GuiMsgLabelSet, GetID(), ControlGroupButton);
    label.SetLabel(GetServices<LocalizedStringServices>()->getLocalizedString(19141) + ": " +
                   group->GroupName());
    // Handled directly by this window and not queued, so the label is set when this method
    // returns.
    OnMessage(label);
  }
}

bool CGUIWindowPVRBase::OnContextButton(int itemNumber, int button)
{
  const bool inside = itemNumber >= 0 && itemNumber < m_vecItems->Size();
  if (button == ButtonFindSimilar && inside)
  {
    // The search is handed to the search window of the same kind, radio or TV. If that window does
    // not take the button, the media window gets it.
    const int searchId = m_isRadio ? WindowRadioSearch : WindowTvSearch;
    auto* search = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowPVRBase>(searchId);
    if (search != nullptr)
    {
      // Held by its own pointer before the other window opens, so the item lives on whatever
      // becomes of this list.
      const auto item = m_vecItems->Get(itemNumber);
      CGUIWindowManager::GetInstance().ActivateWindow(searchId);
      if (search->OnItemContextButton(item, ButtonFindSimilar))
        return true;
    }
  }
  // No back-end offers menu hooks here, so there is no client to call.
  if (button == ButtonMenuHooks && inside)
    return true;
  return CGUIMediaWindow::OnContextButton(itemNumber, button);
}

bool CGUIWindowPVRBase::HandleAudioDSPButton(const CFileItem&, int button)
{
  if (button != ButtonAudioDsp)
    return false;
  // The button is taken as handled even when nothing is being processed any more, as can happen
  // between opening the menu and choosing from it.
  if (ActiveAE::CActiveAEDSP::Created() != nullptr &&
      ActiveAE::CActiveAEDSP::Created()->IsProcessing())
    CGUIWindowManager::GetInstance().ActivateWindow(WindowDialogAudioDspOsdSettings);
  return true;
}

} // namespace PVR
