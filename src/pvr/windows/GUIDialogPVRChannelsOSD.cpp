#include "pvr/windows/GUIDialogPVRChannelsOSD.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedStringServices.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "gui/GraphicContext.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/windows/GUIWindowPVRBase.h"
#include "pvr/windows/PVRWindowsServices.h"
#include "settings/Settings.h"

namespace PVR
{

namespace
{

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

std::shared_ptr<CPVRChannel> PlayingChannel()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->GetCurrentChannel() : nullptr;
}

CPVRChannelGroups* GroupsOfKind(bool radio)
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  return groups != nullptr ? groups->Get(radio) : nullptr;
}

} // namespace

CGUIDialogPVRChannelsOSD::CGUIDialogPVRChannelsOSD()
    : CGUIDialogPVRListOSD(WindowDialogPvrOsdChannels, "DialogPVRChannelsOSD.xml"),
      m_entries(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogPVRChannelsOSD::~CGUIDialogPVRChannelsOSD()
{
  CGUIInfoManager::GetInstance().UnregisterObserver(this);
  EPG::CEpgContainer::GetInstance().UnregisterObserver(this);
}

std::shared_ptr<CPVRChannelGroup> CGUIDialogPVRChannelsOSD::PlayingGroup() const
{
  const auto channel = PlayingChannel();
  CPVRManager* manager = CPVRManager::Existing();
  return channel != nullptr && manager != nullptr ? manager->GetPlayingGroup(channel->IsRadio())
                                                  : nullptr;
}

void CGUIDialogPVRChannelsOSD::OnInitWindow()
{
  CPVRManager* manager = CPVRManager::Existing();
  if (manager == nullptr || (!manager->IsPlayingTV() && !manager->IsPlayingRadio()))
  {
    Close(false, 0, true, true);
    return;
  }
  FillChannelList();
  CGUIDialog::OnInitWindow();
}

void CGUIDialogPVRChannelsOSD::FillChannelList()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  if (!m_observing)
  {
    CGUIInfoManager::GetInstance().RegisterObserver(this);
    EPG::CEpgContainer::GetInstance().RegisterObserver(this);
    m_observing = true;
  }
  m_viewControl.SetCurrentView(65536);
  m_viewControl.Clear();
  m_entries->Clear();
  const auto channel = PlayingChannel();
  if (channel == nullptr)
    return;
  const auto group = PlayingGroup();
  if (group == nullptr)
    return;
  group->MemberList(*m_entries);
  m_viewControl.SetItems(*m_entries);
  if (m_rememberedGroup == nullptr)
  {
    m_rememberedGroup = group;
    m_viewControl.SetSelectedItem(CGUIWindowPVRBase::LastSelectedPath(channel->IsRadio()));
    RememberSelection(group->GroupID());
  }
}

void CGUIDialogPVRChannelsOSD::RememberSelection(int groupId)
{
  m_savedSelections[groupId] = m_viewControl.GetSelectedItemPath();
}

std::string CGUIDialogPVRChannelsOSD::SavedSelection(int groupId) const
{
  const auto found = m_savedSelections.find(groupId);
  return found != m_savedSelections.end() ? found->second : std::string();
}

void CGUIDialogPVRChannelsOSD::SaveControlStates()
{
  CGUIDialog::SaveControlStates();
  if (const auto group = PlayingGroup())
    RememberSelection(group->GroupID());
}

void CGUIDialogPVRChannelsOSD::RestoreControlStates()
{
  CGUIDialog::RestoreControlStates();
  if (const auto group = PlayingGroup())
  {
    const std::string path = SavedSelection(group->GroupID());
    if (!path.empty())
      m_viewControl.SetSelectedItem(path);
    else
      m_viewControl.SetSelectedItem(0);
  }
}

bool CGUIDialogPVRChannelsOSD::OnAction(const CAction& action)
{
  const int id = action.GetID();
  if (id != ActionNextChannelGroup && id != ActionPreviousChannelGroup)
    return CGUIDialog::OnAction(action);
  SaveControlStates();
  const auto channel = PlayingChannel();
  const auto group = PlayingGroup();
  CPVRChannelGroups* groups = channel != nullptr ? GroupsOfKind(channel->IsRadio()) : nullptr;
  if (group != nullptr && groups != nullptr)
    groups->SelectGroup(id == ActionNextChannelGroup ? groups->NextGroup(*group)
                                                     : groups->PreviousGroup(*group));
  FillChannelList();
  RestoreControlStates();
  return true;
}

bool CGUIDialogPVRChannelsOSD::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
      if (m_viewControl.HasControl(message.GetSenderId()))
      {
        const int index = m_viewControl.GetSelectedItem();
        switch (message.GetParam1())
        {
          case ActionSelectItem:
          case ActionMouseLeftClick:
            SwitchToEntry(index);
            return true;
          case ActionShowInfo:
          case ActionMouseRightClick:
            ShowEntryInfo(index);
            return true;
          default:
            break;
        }
      }
      break;
    case GuiMsgRefreshList:
      switch (message.GetParam1())
      {
        case 1:
          m_viewControl.SetItems(*m_entries);
          return true;
        case 3:
        case 4:
        case 5:
          if (IsActive())
            SetInvalid();
          return true;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogPVRChannelsOSD::SwitchToEntry(int index)
{
  if (index < 0 || index >= m_entries->Size())
    return;
  const auto entry = m_entries->Get(index);
  const auto windows = GetServices<PVRWindowsServices>();
  CPVRManager* manager = CPVRManager::Existing();
  if (entry->GetPath() != windows->playingFilePath())
  {
    const auto channel = entry->HasPVRChannelInfoTag() ? entry->GetPVRChannelInfoTag() : nullptr;
    if (manager != nullptr && manager->IsPlaying() && channel != nullptr &&
        !manager->CheckParentalLock(channel))
    {
      CGUIDialogKaiToast::QueueNotification(
          CGUIDialogKaiToast::Error, Localized(19166),
          TextUtils::Format(Localized(19035).c_str(), channel->ChannelName().c_str()), 5000, true,
          1000);
      return;
    }
    // A player that cannot switch in place plays the channel anew.
    if (manager == nullptr || !manager->IsPlaying() || channel == nullptr ||
        !windows->switchChannel(channel))
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, 0, 0,
                                                    new CFileItem(*entry));
    m_rememberedGroup = PlayingGroup();
  }
  CloseOrFollowSelection(index);
}

void CGUIDialogPVRChannelsOSD::CloseOrFollowSelection(int index)
{
  if (!CSettings::Get().GetBool(CSettings::SETTING_PVRMENU_CLOSECHANNELOSDONSWITCH))
  {
    m_viewControl.SetSelectedItem(index);
    return;
  }
  Close(false, 0, true, true);
}

void CGUIDialogPVRChannelsOSD::ShowEntryInfo(int index)
{
  if (index < 0 || index >= m_entries->Size())
    return;
  const auto entry = m_entries->Get(index);
  if (!entry->HasPVRChannelInfoTag())
    return;
  const auto& channel = entry->GetPVRChannelInfoTag();
  CPVRManager* manager = CPVRManager::Existing();
  if (manager == nullptr || !manager->CheckParentalLock(channel))
    return;
  const auto guide = channel->GetEPG();
  const auto now = guide != nullptr ? guide->BroadcastNow() : nullptr;
  if (now == nullptr)
    return;
  CFileItem item(now->Path(), false);
  item.SetLabel(now->Title());
  item.SetEPGInfoTag(now);
  CGUIWindowPVRBase::ShowBroadcastInfo(item);
}

void CGUIDialogPVRChannelsOSD::OnDeinitWindow(int nextWindowID)
{
  if (m_rememberedGroup != nullptr)
  {
    const auto channel = PlayingChannel();
    const bool radio = channel != nullptr ? channel->IsRadio() : m_rememberedGroup->IsRadio();
    const auto playing = PlayingGroup();
    if (playing != m_rememberedGroup)
    {
      CGUIWindowPVRBase::SetLastSelectedPath(radio, SavedSelection(m_rememberedGroup->GroupID()));
      if (CPVRChannelGroups* groups = GroupsOfKind(radio))
        groups->SelectGroup(m_rememberedGroup);
    }
    else
      CGUIWindowPVRBase::SetLastSelectedPath(radio, m_viewControl.GetSelectedItemPath());
    m_rememberedGroup.reset();
  }
  CGUIDialog::OnDeinitWindow(nextWindowID);
  m_viewControl.Clear();
  m_entries->Clear();
}

void CGUIDialogPVRChannelsOSD::SetInvalid()
{
  const unsigned int now = VrinThreads::SystemClockMillis();
  if (m_repainted && now - m_repaintFrom < RepaintLimitMs)
    return;
  for (int i = 0; i < m_entries->Size(); ++i)
    m_entries->Get(i)->SetInvalid();
  CGUIDialog::SetInvalid();
  m_repaintFrom = now;
  m_repainted = true;
}

void CGUIDialogPVRChannelsOSD::Notify(const Observable&, const ObservableMessage msg)
{
  CGUIMessage message(GuiMsgRefreshList, GetID(), 0, static_cast<int>(msg), 0);
  MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(message, WindowInvalid, false);
}

} // namespace PVR
