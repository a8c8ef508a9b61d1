/*
 * Edits the channel groups of either TV or radio in three lists: the groups, the channels outside
 * the selected group and its members. OnMessage passes a click through a chain of handlers, and
 * one that changes something rebuilds the lists through RefreshGroupView. That method reads the
 * live groups again and turns the stored group row into m_selectedGroup, so handlers work on rows
 * and on that pointer and never patch the lists themselves. The collection of groups isn't kept
 * here: each use asks Groups() for it and tests for null.
 */
#include "pvr/windows/GUIDialogPVRGroupManager.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/GraphicContext.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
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

namespace PVR
{
namespace
{

constexpr int ListUngrouped = 11;
constexpr int ListMembers = 12;
constexpr int ListGroups = 13;
constexpr int LabelGroupName = 20;
constexpr int LabelChannelsCaption = 21;
constexpr int LabelMembersCaption = 22;
constexpr int RadioHidden = 25;
constexpr int ButtonNewGroup = 26;
constexpr int ButtonRenameGroup = 27;
constexpr int ButtonDeleteGroup = 28;
constexpr int ButtonOk = 29;

// The group type the user's own groups are stored with.
constexpr int UserDefinedGroupType = 2;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

bool IsSelectAction(const CGUIMessage& message)
{
  return message.GetParam1() == ActionSelectItem || message.GetParam1() == ActionMouseLeftClick;
}

} // namespace

CGUIDialogPVRGroupManager::CGUIDialogPVRGroupManager()
    : CGUIDialog(WindowDialogPvrGroupManager, "DialogPVRGroupManager.xml"),
      m_ungroupedChannels(std::make_unique<CFileItemList>()),
      m_groupMembers(std::make_unique<CFileItemList>()),
      m_channelGroups(std::make_unique<CFileItemList>("pvr://channels/"))
{
  // The layout outlives a closing, so OnDeinitWindow drops the entries and OnInitWindow resets the
  // rows.
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogPVRGroupManager::~CGUIDialogPVRGroupManager() = default;

// Null while there is no manager or no group container; callers then show or change nothing.
// m_bIsRadio picks the kind at each call, while the lists follow it only at the next refresh.
CPVRChannelGroups* CGUIDialogPVRGroupManager::Groups() const
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto container = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  return container != nullptr ? container->Get(m_bIsRadio) : nullptr;
}

bool CGUIDialogPVRGroupManager::OnMessage(CGUIMessage& message)
{
  // The result isn't used: the base class gets the click too, whether or not a handler took it,
  // and a handler may have closed the dialog by then.
  if (message.GetMessage() == GuiMsgClicked)
    DispatchGroupClick(message);
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogPVRGroupManager::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  // RefreshGroupView selects by these three rows, so they are reset before it runs. A row left
  // from an earlier opening could belong to the other kind of groups.
  m_iSelectedUngroupedChannel = 0;
  m_iSelectedGroupedChannel = 0;
  m_iSelectedChannelGroup = 0;
  RefreshGroupView();
  // The lists were empty when the window chose its focus.
  if (GetFocusedControlID() <= 0)
    m_viewChannelGroups.SetFocused();
}

void CGUIDialogPVRGroupManager::OnDeinitWindow(int nextWindowID)
{
  // The views were given these lists through SetItems, so they are emptied before the lists are.
  m_viewUngroupedChannels.Clear();
  m_viewGroupMembers.Clear();
  m_viewChannelGroups.Clear();
  m_ungroupedChannels->Clear();
  m_groupMembers->Clear();
  m_channelGroups->Clear();
  CGUIDialog::OnDeinitWindow(nextWindowID);
}

void CGUIDialogPVRGroupManager::OnWindowLoaded()
{
  CGUIDialog::OnWindowLoaded();
  const std::pair<CGUIViewControl*, int> views[] = {{&m_viewUngroupedChannels, ListUngrouped},
                                                    {&m_viewGroupMembers, ListMembers},
                                                    {&m_viewChannelGroups, ListGroups}};
  for (const auto& [view, id] : views)
  {
    view->Reset();
    view->SetParentWindow(GetID());
    // A layout may lack the list or use its id for a control that is no container; that view is
    // then left without a control.
    if (const CGUIControl* list = GetControl(id);
        list != nullptr && dynamic_cast<const IGUIContainer*>(list) != nullptr)
      view->AddView(list);
  }
}

void CGUIDialogPVRGroupManager::OnWindowUnload()
{
  CGUIDialog::OnWindowUnload();
  m_viewUngroupedChannels.Reset();
  m_viewGroupMembers.Reset();
  m_viewChannelGroups.Reset();
}

// Rebuilds what is shown in dependent order: the group list, then the selected group as read back
// from its view, then the two channel lists of that group. Without groups or a selection it stops
// early, and the channel lists stay empty.
void CGUIDialogPVRGroupManager::RefreshGroupView()
{
  CScopedLock lock(CGraphicContext::GetInstance());
  m_viewUngroupedChannels.SetCurrentView(ListUngrouped);
  m_viewGroupMembers.SetCurrentView(ListMembers);
  m_viewChannelGroups.SetCurrentView(ListGroups);
  m_viewUngroupedChannels.Clear();
  m_viewGroupMembers.Clear();
  m_viewChannelGroups.Clear();
  m_ungroupedChannels->Clear();
  m_groupMembers->Clear();
  m_channelGroups->Clear();

  CPVRChannelGroups* groups = Groups();
  if (groups == nullptr)
    return;
  for (const ChannelGroupRef& group : groups->GetGroups(false))
  {
    const std::string name = group->GroupName();
    auto item = std::make_shared<CFileItem>(
        TextUtils::Format("pvr://channels/%s/%s/", m_bIsRadio ? "radio" : "tv", name.c_str()),
        true);
    item->SetLabel(name);
    m_channelGroups->Add(item);
  }
  m_viewChannelGroups.SetItems(*m_channelGroups);
  m_viewChannelGroups.SetSelectedItem(m_iSelectedChannelGroup);

  // The view is asked for its row instead of trusting the stored one, which may be gone after a
  // deletion. The range test also covers an empty list, where even row 0 fails because 0 < 0 is
  // false.
  const int selected = m_viewChannelGroups.GetSelectedItem();
  m_selectedGroup = selected >= 0 && selected < m_channelGroups->Size()
                        ? groups->GetByName(m_channelGroups->Get(selected)->GetLabel())
                        : nullptr;
  if (m_selectedGroup == nullptr)
    return;
  groups->SelectGroup(m_selectedGroup);

  CGUIMessage name(GuiMsgLabelSet, GetID(), LabelGroupName);
  name.SetLabel(m_selectedGroup->GroupName());
  CGUIDialog::OnMessage(name);
  SendMessage(m_selectedGroup->IsHidden() ? GuiMsgSetSelected : GuiMsgSetDeselected, RadioHidden);

  const std::string kind = Localized(m_bIsRadio ? 19024 : 19023);
  CGUIMessage channelsCaption(GuiMsgLabelSet, GetID(), LabelChannelsCaption);
  CGUIMessage membersCaption(GuiMsgLabelSet, GetID(), LabelMembersCaption);
  if (m_selectedGroup->IsAllChannelsGroup())
  {
    channelsCaption.SetLabel(TextUtils::Format("%s %s", Localized(19022).c_str(), kind.c_str()));
    membersCaption.SetLabel(TextUtils::Format("%s %s", Localized(19218).c_str(), kind.c_str()));
  }
  else
  {
    channelsCaption.SetLabel(TextUtils::Format("%s", Localized(19219).c_str()));
    membersCaption.SetLabel(
        TextUtils::Format("%s %s", Localized(19220).c_str(), m_selectedGroup->GroupName().c_str()));
  }
  CGUIDialog::OnMessage(channelsCaption);
  CGUIDialog::OnMessage(membersCaption);

  // The flag picks the side: false fills in the channels outside the group, true its members.
  m_selectedGroup->MemberList(*m_ungroupedChannels, false);
  m_selectedGroup->MemberList(*m_groupMembers, true);
  m_viewUngroupedChannels.SetItems(*m_ungroupedChannels);
  // The row number is kept, not the channel: with A, B, C and row 1 on B, moving B out leaves row
  // 1 on C if the order holds, so channels can be moved one after another.
  m_viewUngroupedChannels.SetSelectedItem(m_iSelectedUngroupedChannel);
  m_viewGroupMembers.SetItems(*m_groupMembers);
  m_viewGroupMembers.SetSelectedItem(m_iSelectedGroupedChannel);
}

// A handler returns false for a click that isn't its own, and the || chain stops at the first
// true. The handlers test different controls, so one click leads to at most one change.
bool CGUIDialogPVRGroupManager::DispatchGroupClick(const CGUIMessage& message)
{
  return PersistGroups(message) || OnAddGroupClicked(message) || OnDeleteGroupClicked(message) ||
         OnRenameGroupClicked(message) || OnChannelEntryClicked(message) ||
         OnMemberEntryClicked(message) || OnGroupEntryClicked(message) || OnHiddenToggled(message);
}

bool CGUIDialogPVRGroupManager::PersistGroups(const CGUIMessage& message)
{
  if (message.GetSenderId() != ButtonOk)
    return false;
  if (CPVRChannelGroups* groups = Groups())
    groups->PersistAll();
  Close(false, 0, true, true);
  return true;
}

bool CGUIDialogPVRGroupManager::OnAddGroupClicked(const CGUIMessage& message)
{
  if (message.GetSenderId() != ButtonNewGroup)
    return false;
  std::string name;
  // A cancelled or empty input still returns true, because the click did belong to this button.
  if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant{19139}, false, false) || name.empty())
    return true;
  CPVRChannelGroups* groups = Groups();
  if (groups == nullptr || !groups->AddGroup(name))
    return true;
  if (const ChannelGroupRef added = groups->GetByName(name))
    added->SetGroupType(UserDefinedGroupType);
  // The new group is expected at the end of the list: with three groups before, Size() is now 4
  // and row 3 gets selected.
  m_iSelectedChannelGroup = static_cast<int>(groups->Size()) - 1;
  RefreshGroupView();
  return true;
}

bool CGUIDialogPVRGroupManager::OnRenameGroupClicked(const CGUIMessage& message)
{
  if (message.GetSenderId() != ButtonRenameGroup || m_selectedGroup == nullptr)
    return false;
  std::string name = m_selectedGroup->GroupName();
  if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant{19139}, false, false) || name.empty())
    return true;
  // Two groups of one name would share one pvr://channels/ path.
  CPVRChannelGroups* groups = Groups();
  // The lookup finds the selected group itself when the name was confirmed unchanged; the pointer
  // comparison keeps that from counting as a clash.
  const ChannelGroupRef same = groups != nullptr ? groups->GetByName(name) : nullptr;
  if (same != nullptr && same != m_selectedGroup)
  {
    CLog::Log(LOGERROR, "CGUIDialogPVRGroupManager - %s - a group named '%s' exists already",
              "PVR::CGUIDialogPVRGroupManager::OnRenameGroupClicked", name.c_str());
    return true;
  }
  if (m_selectedGroup->SetGroupName(name, true))
    RefreshGroupView();
  return true;
}

bool CGUIDialogPVRGroupManager::OnDeleteGroupClicked(const CGUIMessage& message)
{
  if (message.GetSenderId() != ButtonDeleteGroup || m_selectedGroup == nullptr)
    return false;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogYesNo>(WindowDialogYesNo);
  if (dialog == nullptr)
    return false;
  dialog->SetHeading(CVariant{117});
  dialog->SetLine(0, CVariant{""});
  dialog->SetLine(1, CVariant{m_selectedGroup->GroupName()});
  dialog->SetLine(2, CVariant{""});
  dialog->Open();
  if (dialog->IsConfirmed())
  {
    CPVRChannelGroups* groups = Groups();
    if (groups != nullptr && groups->DeleteGroup(*m_selectedGroup))
      RefreshGroupView();
  }
  return true;
}

bool CGUIDialogPVRGroupManager::OnChannelEntryClicked(const CGUIMessage& message)
{
  if (!m_viewUngroupedChannels.HasControl(message.GetSenderId()))
    return false;
  // Stored for every action on this list, not only for selecting, so a later refresh comes back to
  // this row.
  m_iSelectedUngroupedChannel = m_viewUngroupedChannels.GetSelectedItem();
  if (!IsSelectAction(message))
    return true;
  // The group entries are the folders of this list, so zero means there is no group to add to, and
  // the user is told so.
  if (m_channelGroups->GetFolderCount() == 0)
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19137});
    return true;
  }
  if (m_selectedGroup == nullptr || m_iSelectedUngroupedChannel < 0 ||
      m_iSelectedUngroupedChannel >= m_ungroupedChannels->Size())
    return true;
  const auto item = m_ungroupedChannels->Get(m_iSelectedUngroupedChannel);
  if (item->HasPVRChannelInfoTag() && m_selectedGroup->AddMember(*item->GetPVRChannelInfoTag()))
    RefreshGroupView();
  return true;
}

bool CGUIDialogPVRGroupManager::OnMemberEntryClicked(const CGUIMessage& message)
{
  if (!m_viewGroupMembers.HasControl(message.GetSenderId()))
    return false;
  m_iSelectedGroupedChannel = m_viewGroupMembers.GetSelectedItem();
  if (!IsSelectAction(message) || m_selectedGroup == nullptr || m_groupMembers->Size() == 0 ||
      m_iSelectedGroupedChannel < 0 || m_iSelectedGroupedChannel >= m_groupMembers->Size())
    return true;
  const auto item = m_groupMembers->Get(m_iSelectedGroupedChannel);
  if (item->HasPVRChannelInfoTag())
    m_selectedGroup->RemoveMember(*item->GetPVRChannelInfoTag());
  RefreshGroupView();
  return true;
}

bool CGUIDialogPVRGroupManager::OnGroupEntryClicked(const CGUIMessage& message)
{
  if (!m_viewChannelGroups.HasControl(message.GetSenderId()))
    return false;
  if (IsSelectAction(message))
  {
    // Other actions leave the stored row alone, so it keeps matching the group whose channels are
    // shown.
    m_iSelectedChannelGroup = m_viewChannelGroups.GetSelectedItem();
    RefreshGroupView();
  }
  return true;
}

bool CGUIDialogPVRGroupManager::OnHiddenToggled(const CGUIMessage& message)
{
  if (message.GetSenderId() != RadioHidden || m_selectedGroup == nullptr)
    return false;
  // The new state is asked from the control itself: the message comes back with 1 in its first
  // parameter if the button is on. The refresh below then sets the button from what the group
  // holds.
  CGUIMessage state(GuiMsgIsSelected, GetID(), RadioHidden);
  CGUIDialog::OnMessage(state);
  m_selectedGroup->SetHidden(state.GetParam1() == 1);
  RefreshGroupView();
  return true;
}

} // namespace PVR
