/*
 * Runs the dialog in which the user renames, hides, locks, reorders, adds and deletes TV or radio
 * channels. LoadChannels copies the channels' values into properties of list entries, and the edit
 * handlers change those properties on the entry at m_iSelected. The channels take the edits when
 * SaveChannels runs, on OK, Apply or a confirmed switch between TV and radio. Adding and deleting
 * skip that step and go straight to the back-end. m_iSelected and the entry order have to stay in
 * step with the view, which is what Rebind is for.
 */
#include "pvr/windows/GUIDialogPVRChannelManager.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "platform/win32/MediaManager.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/windows/GUIDialogPVRGroupManager.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace PVR
{
namespace
{

// These ids have to agree with the controls in the dialog's XML; DispatchClick and the messages
// sent to the controls find them by number.
constexpr int ButtonOk = 4;
constexpr int ButtonApply = 5;
constexpr int ButtonCancel = 6;
constexpr int RadioActive = 7;
constexpr int EditName = 8;
constexpr int ButtonChannelLogo = 9;
constexpr int RadioUseEpg = 12;
constexpr int SpinEpgSource = 13;
constexpr int RadioParentalLocked = 14;
constexpr int ListChannels = 20;
constexpr int ButtonGroupManager = 30;
constexpr int ButtonNewChannel = 31;
constexpr int ButtonRadioTv = 34;

// Values the context menu hands back as the choice. They must not be negative, since
// ShowChannelMenu takes a negative result as nothing chosen.
constexpr int MenuMove = 5;
constexpr int MenuSettings = 7;
constexpr int MenuDelete = 3;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

std::shared_ptr<CPVRClients> Clients()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ClientsRef() : nullptr;
}

std::shared_ptr<CPVRChannelGroupInternal> AllChannels(bool radio)
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  return groups != nullptr ? groups->AllChannelsGroup(radio) : nullptr;
}

void ShowClientError()
{
  CGUIDialogOK::ShowAndGetInput(CVariant{2103}, CVariant{16029});
}

// The longest head of the text that fits a field of that many bytes with
// its terminator, never splitting a character.
std::string FitField(const std::string& text, size_t size)
{
  if (text.size() < size)
    return text;
  // The size has to be at least 1. The byte at end is the first one dropped; if it continues a
  // UTF-8 character, end steps back to that character's lead byte, which is dropped as well.
  // "abcé" is five bytes long: in a field of 5, end goes from 4 to 3 and "abc" remains.
  size_t end = size - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

void CopyText(char* field, size_t size, const std::string& text)
{
  // FitField has already cut the text, so snprintf adds the terminator without cutting inside a
  // character. The "%s" keeps a percent sign in a channel name from being read as a format.
  std::snprintf(field, size, "%s", FitField(text, size).c_str());
}

// What the back-end knows the channel by, with the name the user gave it.
PVR_CHANNEL_INFO ClientRecord(const CPVRChannel& channel)
{
  PVR_CHANNEL_INFO info;
  // Clears the whole record first, so fields not filled below reach the client as zero and not as
  // leftover stack bytes.
  std::memset(&info, 0, sizeof(info));
  info.iUniqueId = static_cast<uint32_t>(channel.UniqueID());
  info.bIsRadio = channel.IsRadio();
  info.iChannelNumber = static_cast<uint32_t>(channel.AddonNumber());
  info.iSubChannelNumber = static_cast<uint32_t>(channel.AddonSubNumber());
  CopyText(info.strChannelName, sizeof(info.strChannelName), channel.ChannelName());
  CopyText(info.strInputFormat, sizeof(info.strInputFormat), channel.InputFormat());
  CopyText(info.strStreamURL, sizeof(info.strStreamURL), channel.StreamURL());
  info.iEncryptionSystem = static_cast<uint32_t>(channel.EncryptionSystem());
  CopyText(info.strIconPath, sizeof(info.strIconPath), channel.IconPath());
  info.bIsHidden = channel.IsHidden();
  return info;
}

bool CanConfigureChannels(const CPVRClient& client)
{
  return client.IsReady() && client.GetAddonCapabilities().bSupportsChannelSettings;
}

} // namespace

CGUIDialogPVRChannelManager::CGUIDialogPVRChannelManager()
    : CGUIDialog(WindowDialogPvrChannelManager, "DialogPVRChannelManager.xml"),
      m_channelItems(std::make_unique<CFileItemList>())
{
  // The window stays loaded between openings, so members keep their values and OnInitWindow has to
  // reset them.
  m_loadPolicy = KEEP_IN_MEMORY;
}

// Defined here, where CFileItemList is a complete type, because the unique_ptr member needs that
// to delete it.
CGUIDialogPVRChannelManager::~CGUIDialogPVRChannelManager() = default;

// Returns null for an index outside the list, so handlers need no check of their own for an empty
// list or a selection of -1.
std::shared_ptr<CFileItem> CGUIDialogPVRChannelManager::Entry(int index) const
{
  if (index < 0 || index >= m_channelItems->Size())
    return nullptr;
  return m_channelItems->Get(index);
}

// Records an edit on the entry alone; the channel behind it is not touched. m_bContainsChanges is
// what makes SaveChannels do its work and what makes the TV/radio switch ask first.
void CGUIDialogPVRChannelManager::MarkChanged(CFileItem& entry, const std::string& property,
                                              const CVariant& value)
{
  entry.SetProperty("Changed", true);
  entry.SetProperty(property, value);
  m_bContainsChanges = true;
}

std::shared_ptr<CFileItem> CGUIDialogPVRChannelManager::GetCurrentListItem(int)
{
  return Entry(m_iSelected);
}

// HandleMoveAction passes a move on to the base dialog itself. Once it returns true, the base must
// not get the action again, or the selection would move twice.
bool CGUIDialogPVRChannelManager::OnAction(const CAction& action)
{
  return HandleMoveAction(action) || CGUIDialog::OnAction(action);
}

bool CGUIDialogPVRChannelManager::OnMessage(CGUIMessage& message)
{
  // A click that DispatchClick does not know returns false from here and is not offered to the
  // base dialog.
  if (message.GetMessage() == GuiMsgClicked)
    return DispatchClick(message);
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogPVRChannelManager::OnWindowLoaded()
{
  CGUIDialog::OnWindowLoaded();
  m_viewControl.Reset();
  m_viewControl.SetParentWindow(GetID());
  if (const CGUIControl* list = GetControl(ListChannels);
      list != nullptr && dynamic_cast<const IGUIContainer*>(list) != nullptr)
    m_viewControl.AddView(list);
}

void CGUIDialogPVRChannelManager::OnWindowUnload()
{
  CGUIDialog::OnWindowUnload();
  m_viewControl.Reset();
}

void CGUIDialogPVRChannelManager::OnDeinitWindow(int nextWindowID)
{
  // The view lets go of the entries before they are cleared. Edits not saved by now are lost with
  // the entries.
  m_viewControl.Clear();
  m_channelItems->Clear();
  CGUIDialog::OnDeinitWindow(nextWindowID);
}

void CGUIDialogPVRChannelManager::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  // The state is reset before LoadChannels, which reads m_bIsRadio to pick the group and
  // m_iSelected to set the view's selection, and which can only raise m_bAllowNewChannel, never
  // lower it.
  m_iSelected = 0;
  m_bIsRadio = false;
  m_bMovingMode = false;
  m_bContainsChanges = false;
  m_bAllowNewChannel = false;
  SetProperty("IsRadio", "");
  LoadChannels();
  ShowSelectedChannel(m_iSelected);
  // The list was empty when the window chose its focus.
  if (GetFocusedControlID() <= 0)
    m_viewControl.SetFocused();
}

bool CGUIDialogPVRChannelManager::IsSelected(int controlId)
{
  // The control answers by writing its state into the message's first parameter.
  CGUIMessage message(GuiMsgIsSelected, GetID(), controlId);
  CGUIDialog::OnMessage(message);
  return message.GetParam1() == 1;
}

void CGUIDialogPVRChannelManager::SetSelected(int controlId, bool selected)
{
  SendMessage(selected ? GuiMsgSetSelected : GuiMsgSetDeselected, controlId);
}

void CGUIDialogPVRChannelManager::Rebind()
{
  // Needed after any change to the order or number of entries. The items go in first, since the
  // selection is an index into them.
  m_viewControl.SetItems(*m_channelItems);
  m_viewControl.SetSelectedItem(m_iSelected);
}

// ---- the entries ----

void CGUIDialogPVRChannelManager::LoadChannels()
{
  // The graphics lock is held for the whole rebuild, so rendering does not meet a half-filled
  // list. The entries are built anew from the channels.
  CScopedLock lock(CGraphicContext::GetInstance());
  m_viewControl.SetCurrentView(ListChannels);
  m_viewControl.Clear();
  m_channelItems->Clear();

  const auto group = AllChannels(m_bIsRadio);
  if (group == nullptr)
    return;
  const auto clients = Clients();
  for (const PVRChannelGroupMember& member : group->SortedMembers())
  {
    const auto item = CPVRChannelGroup::ChannelItem(member.channel);
    if (!item->HasPVRChannelInfoTag())
      continue;
    const CPVRChannel& channel = *item->GetPVRChannelInfoTag();
    std::string clientName;
    bool supportsSettings = false;
    if (clients != nullptr)
    {
      clients->ClientDisplayName(channel.ClientID(), clientName);
      supportsSettings = clients->SupportsChannelSettings(channel.ClientID());
    }
    // From here on the properties are the working copy: the edit controls read and write them, and
    // StoreChannel takes them back to the channel. "Number" is a first value that RefreshNumbers
    // replaces below.
    item->SetProperty("ActiveChannel", !channel.IsHidden());
    item->SetProperty("Name", channel.ChannelName());
    item->SetProperty("UseEPG", channel.EPGEnabled());
    item->SetProperty("Icon", channel.IconPath());
    item->SetProperty("EPGSource", 0);
    item->SetProperty("ParentalLocked", channel.IsLocked());
    item->SetProperty("Number", TextUtils::Format("%i", channel.ChannelNumber()));
    item->SetProperty("ClientName", clientName);
    item->SetProperty("SupportsSettings", supportsSettings);
    m_channelItems->Add(item);
  }

  SpinLabels sources{{Localized(19210), 0}};
  CGUIMessage labels(GuiMsgSetLabels, GetID(), SpinEpgSource, 0, 0, &sources);
  CGUIDialog::OnMessage(labels);

  // Collects the clients that can take a new channel of the kind shown: ready, able to configure
  // channels and supporting radio or TV as needed. OnNewChannelClicked picks from this list by
  // index.
  m_clientsWithSettingsList.clear();
  if (clients != nullptr)
  {
    ClientRefMap created;
    clients->CopyCreatedClients(created);
    for (const auto& [id, client] : created)
    {
      const PVR_CAPABILITIES& can = client->GetAddonCapabilities();
      if (CanConfigureChannels(*client) && (m_bIsRadio ? can.bSupportsRadio : can.bSupportsTV))
        m_clientsWithSettingsList.push_back(client);
    }
  }
  // The flag is only raised here. OnInitWindow and OnRadioTvClicked lower it before they load, so
  // a reload in between keeps the button visible.
  if (!m_clientsWithSettingsList.empty())
    m_bAllowNewChannel = true;
  SendMessage(m_bAllowNewChannel ? GuiMsgVisible : GuiMsgHidden, ButtonNewChannel);

  RefreshNumbers();
  Rebind();
}

// Fills the edit controls from the entry's properties, so they show edits not yet saved. With no
// entry at the index the controls keep what they showed.
void CGUIDialogPVRChannelManager::ShowSelectedChannel(int index)
{
  const auto entry = Entry(index);
  if (entry == nullptr)
    return;
  CGUIMessage name(GuiMsgLabel2Set, GetID(), EditName);
  name.SetLabel(entry->GetProperty("Name").asString());
  CGUIDialog::OnMessage(name);
  CGUIMessage type(GuiMsgSetType, GetID(), EditName, 0, 19208);
  CGUIDialog::OnMessage(type);
  SetSelected(RadioActive, entry->GetProperty("ActiveChannel").asBoolean());
  SetSelected(RadioUseEpg, entry->GetProperty("UseEPG").asBoolean());
  SetSelected(RadioParentalLocked, entry->GetProperty("ParentalLocked").asBoolean());
}

// Numbers the active entries by position and marks hidden ones with "-": active, hidden, active
// gives 1, -, 2. This is for display; saving counts for itself and does not read "Number".
void CGUIDialogPVRChannelManager::RefreshNumbers()
{
  int number = 0;
  for (int i = 0; i < m_channelItems->Size(); ++i)
  {
    const auto& entry = m_channelItems->Get(i);
    entry->SetProperty("Number", entry->GetProperty("ActiveChannel").asBoolean()
                                     ? TextUtils::Format("%i", ++number)
                                     : std::string("-"));
  }
}

// ---- moving ----

bool CGUIDialogPVRChannelManager::HandleMoveAction(const CAction& action)
{
  // Takes over the moves of the channel list, because each one either changes the channel being
  // edited or, in moving mode, carries the picked entry along. Anything else returns false and
  // goes to the base dialog.
  if (GetFocusedControlID() != ListChannels)
    return false;
  int id = action.GetID();
  switch (id)
  {
    case ActionMoveUp:
    case ActionMoveDown:
    case ActionPageUp:
    case ActionPageDown:
    case ActionFirstPage:
    case ActionLastPage:
    case ActionMouseMove:
      break;
    default:
      return false;
  }
  // A mouse move counts as a step up or down, judged by where the view's selection lies against
  // m_iSelected. If both agree, there is nothing to do here.
  if (id == ActionMouseMove)
  {
    const int selected = m_viewControl.GetSelectedItem();
    if (selected == m_iSelected)
      return false;
    id = selected > m_iSelected ? ActionMoveDown : ActionMoveUp;
  }

  // The base dialog moves the view's selection first; m_iSelected still holds the old place, and
  // the code below works from the difference.
  CGUIDialog::OnAction(CAction(id));
  const int newSelection = m_viewControl.GetSelectedItem();

  if (!m_bMovingMode)
  {
    if (newSelection != m_iSelected)
    {
      m_iSelected = newSelection;
      ShowSelectedChannel(m_iSelected);
    }
    return true;
  }

  bool up = id == ActionMoveUp || id == ActionPageUp || id == ActionFirstPage;
  // Going up, the entry travels as far as the view did: from 12 to 4 is eight swaps.
  int lines = up ? std::abs(m_iSelected - newSelection) : 1;
  const int last = m_channelItems->Size() - 1;
  if ((up && m_iSelected < 1) || (!up && m_iSelected >= last))
  {
    // Past either end the entry wraps to the other.
    up = !up;
    // With five entries last is 4. An entry at 0 that moves up makes four swaps downwards and ends
    // at 4, while the others each shift up one place and keep their order.
    lines = last;
  }
  for (int i = 0; i < lines; ++i)
  {
    const int neighbour = up ? m_iSelected - 1 : m_iSelected + 1;
    const auto moving = Entry(m_iSelected);
    const auto other = Entry(neighbour);
    if (moving == nullptr || other == nullptr)
      break;
    if (other->GetProperty("Number").asString() != "-")
    {
      other->SetProperty("Number", TextUtils::Format("%i", m_iSelected + 1));
      moving->SetProperty("Number", TextUtils::Format("%i", neighbour + 1));
    }
    // Swapping neighbours one step at a time keeps the order of all other entries, which a single
    // swap over a distance would not. m_iSelected follows the moving entry.
    m_channelItems->Swap(neighbour, m_iSelected);
    m_iSelected = neighbour;
  }
  // The view still has the old order and its own selection, so it is given the new list and put
  // back on the moved entry.
  Rebind();
  return true;
}

// ---- clicks ----

bool CGUIDialogPVRChannelManager::DispatchClick(const CGUIMessage& message)
{
  switch (message.GetSenderId())
  {
    case ButtonOk:
      return OnOkClicked(message);
    case ButtonApply:
      return OnApplyClicked(message);
    case ButtonCancel:
      return OnCancelClicked(message);
    case RadioActive:
      return OnActiveToggled(message);
    case EditName:
      return OnNameEdited(message);
    case ButtonChannelLogo:
      return OnLogoClicked(message);
    case RadioUseEpg:
      return OnUseEpgToggled(message);
    case SpinEpgSource:
      return OnEpgSourceClicked(message);
    case RadioParentalLocked:
      return OnParentalLockToggled(message);
    case ListChannels:
      return OnChannelListClicked(message);
    case ButtonGroupManager:
      return OnGroupManagerClicked(message);
    case ButtonNewChannel:
      return OnNewChannelClicked(message);
    case ButtonRadioTv:
      return OnRadioTvClicked(message);
    default:
      return false;
  }
}

bool CGUIDialogPVRChannelManager::OnChannelListClicked(const CGUIMessage& message)
{
  // In moving mode a click of any kind on the list drops the entry where it is. HandleMoveAction
  // does not touch m_bContainsChanges, so a new order counts as a change from this point on.
  if (m_bMovingMode)
  {
    const auto entry = Entry(m_iSelected);
    if (entry == nullptr)
      return false;
    entry->SetProperty("Changed", true);
    entry->Select(false);
    m_bMovingMode = false;
    m_bContainsChanges = true;
    return true;
  }
  const int selected = m_viewControl.GetSelectedItem();
  if (Entry(selected) == nullptr)
    return false;
  switch (message.GetParam1())
  {
    case ActionSelectItem:
    case ActionMouseRightClick:
    case ActionContextMenu:
      ShowChannelMenu(selected);
      return true;
    default:
      return false;
  }
}

bool CGUIDialogPVRChannelManager::ShowChannelMenu(int index)
{
  const auto entry = Entry(index);
  if (entry == nullptr)
    return false;
  entry->Select(true);
  CContextMenuButtons buttons;
  buttons.Add(MenuMove, 116);
  if (entry->GetProperty("SupportsSettings").asBoolean())
  {
    buttons.Add(MenuSettings, 10004);
    buttons.Add(MenuDelete, 117);
  }
  const int choice = CGUIDialogContextMenu::ShowAndGetChoice(buttons);
  // The entry is looked up again, since the list may have changed while the menu was open. The
  // highlight served the menu alone; choosing to move sets it again.
  if (const auto still = Entry(index))
    still->Select(false);
  if (choice < 0)
    return false;
  return HandleChannelMenuChoice(index, choice);
}

bool CGUIDialogPVRChannelManager::HandleChannelMenuChoice(int index, int button)
{
  const auto entry = Entry(index);
  if (entry == nullptr)
    return false;
  const auto clients = Clients();
  const ChannelRef& channel = entry->GetPVRChannelInfoTag();
  if (button == MenuMove)
  {
    // Nothing moves yet. The next moves in HandleMoveAction carry the entry, highlighted until
    // OnChannelListClicked drops it.
    m_bMovingMode = true;
    entry->Select(true);
  }
  else if (button == MenuSettings)
  {
    if (clients == nullptr || channel == nullptr ||
        !clients->OpenDialogChannelSettings(channel->ClientID(), ClientRecord(*channel)))
      ShowClientError();
  }
  else if (button == MenuDelete)
  {
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogYesNo>(WindowDialogYesNo);
    if (dialog == nullptr || channel == nullptr)
      return true;
    dialog->SetHeading(CVariant{19211});
    dialog->SetLine(0, CVariant{""});
    dialog->SetLine(1, CVariant{750});
    dialog->SetLine(2, CVariant{""});
    dialog->Open();
    if (!dialog->IsConfirmed())
      return true;
    // Deletion takes effect at once, so Cancel does not bring the channel back. The back-end goes
    // first; if it refuses, the group and the list keep the channel and the user sees an error.
    if (clients != nullptr && clients->DeleteChannel(channel->ClientID(), ClientRecord(*channel)))
    {
      if (const auto group = AllChannels(channel->IsRadio()))
        group->RemoveMember(*channel);
      m_channelItems->Remove(m_iSelected);
      Rebind();
      RefreshNumbers();
    }
    else
      ShowClientError();
  }
  return true;
}

bool CGUIDialogPVRChannelManager::OnOkClicked(const CGUIMessage&)
{
  // Returns at once if nothing was edited, so OK is then a plain close.
  SaveChannels();
  Close(false, 0, true, true);
  return true;
}

bool CGUIDialogPVRChannelManager::OnApplyClicked(const CGUIMessage&)
{
  SaveChannels();
  return true;
}

bool CGUIDialogPVRChannelManager::OnCancelClicked(const CGUIMessage&)
{
  Close();
  return true;
}

bool CGUIDialogPVRChannelManager::OnRadioTvClicked(const CGUIMessage&)
{
  // Loading the other kind replaces the entries, so pending edits have to be settled first.
  // Answering no drops them and the switch goes on; if the question cannot be shown, the switch is
  // given up and the edits stay.
  if (m_bContainsChanges)
  {
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogYesNo>(WindowDialogYesNo);
    if (dialog == nullptr)
      return true;
    dialog->SetHeading(CVariant{20052});
    dialog->SetLine(0, CVariant{""});
    dialog->SetLine(1, CVariant{19212});
    dialog->SetLine(2, CVariant{20103});
    dialog->Open();
    if (dialog->IsConfirmed())
      SaveChannels();
  }
  m_iSelected = 0;
  m_bMovingMode = false;
  m_bContainsChanges = false;
  m_bAllowNewChannel = false;
  // Flipped only after the save above, because SaveChannels uses m_bIsRadio to choose the group it
  // writes to.
  m_bIsRadio = !m_bIsRadio;
  SetProperty("IsRadio", m_bIsRadio ? "true" : "");
  LoadChannels();
  ShowSelectedChannel(m_iSelected);
  return true;
}

// ---- the edit controls ----

bool CGUIDialogPVRChannelManager::OnActiveToggled(const CGUIMessage&)
{
  const bool on = IsSelected(RadioActive);
  const auto entry = Entry(m_iSelected);
  if (entry == nullptr)
    return false;
  MarkChanged(*entry, "ActiveChannel", on);
  // Hiding or showing one channel shifts the numbers of the active ones after it.
  RefreshNumbers();
  return true;
}

bool CGUIDialogPVRChannelManager::OnUseEpgToggled(const CGUIMessage&)
{
  const bool on = IsSelected(RadioUseEpg);
  const auto entry = Entry(m_iSelected);
  if (entry == nullptr)
    return false;
  MarkChanged(*entry, "UseEPG", on);
  return true;
}

bool CGUIDialogPVRChannelManager::OnParentalLockToggled(const CGUIMessage&)
{
  const bool on = IsSelected(RadioParentalLocked);
  const auto entry = Entry(m_iSelected);
  if (entry == nullptr)
    return false;
  CPVRManager* manager = CPVRManager::Existing();
  // The control has already changed by now, so a wrong PIN or a missing manager has to undo it;
  // the entry is not marked then.
  if (manager == nullptr || !manager->VerifyParentalPin(Localized(19262)))
  {
    // Back to the state before the click.
    SetSelected(RadioParentalLocked, !on);
    return false;
  }
  MarkChanged(*entry, "ParentalLocked", on);
  RefreshNumbers();
  return true;
}

bool CGUIDialogPVRChannelManager::OnNameEdited(const CGUIMessage&)
{
  // Asks the edit control for its text, which comes back as the label of the same message.
  CGUIMessage edit(GuiMsgItemSelected, GetID(), EditName);
  CGUIDialog::OnMessage(edit);
  const auto entry = Entry(m_iSelected);
  if (entry == nullptr)
    return false;
  // Cut to what the back-end's record of the channel can hold.
  MarkChanged(*entry, "Name", FitField(edit.GetLabel(), PVR_ADDON_NAME_STRING_LENGTH));
  return true;
}

bool CGUIDialogPVRChannelManager::OnLogoClicked(const CGUIMessage&)
{
  const auto entry = Entry(m_iSelected);
  if (entry == nullptr)
    return false;
  // Refuses only if sources can be written and the profile lock is not open. Where they cannot be
  // written, the lock is not asked about.
  if (GetServices<DialogsServices>()->canWriteSources() &&
      !g_passwordManager.IsProfileLockUnlocked())
    return false;

  CFileItemList candidates;
  const std::string icon = entry->GetProperty("Icon").asString();
  if (!icon.empty() || entry->HasArt("thumb"))
  {
    auto current = std::make_shared<CFileItem>("thumb://Current", false);
    current->SetArt("thumb", !icon.empty() && entry->HasPVRChannelInfoTag()
                                 ? entry->GetPVRChannelInfoTag()->IconPath()
                                 : entry->GetArt("thumb"));
    current->SetLabel(Localized(19282));
    candidates.Add(current);
  }
  auto none = std::make_shared<CFileItem>("thumb://None", false);
  none->SetIconImage(entry->GetIconImage());
  none->SetLabel(Localized(19283));
  candidates.Add(none);

  std::vector<CMediaSource> sources;
  const std::string iconPath = CSettings::Get().GetString(CSettings::SETTING_PVRMENU_ICONPATH);
  if (!iconPath.empty())
  {
    CMediaSource source;
    source.FromNameAndPaths(Localized(19066), {iconPath});
    sources.push_back(source);
  }
  CMediaManager::GetInstance().GetLocalDrives(sources);

  std::string result;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(candidates, sources, Localized(19285), result,
                                              nullptr, 19285))
    return false;
  // Keeping the current logo is no edit, so the entry is not marked as changed.
  if (result == "thumb://Current")
    return true;
  // Choosing none stores an empty path. It is still marked below as the user's own choice, just
  // like a picked picture.
  if (result == "thumb://None")
    result.clear();
  else if (!CFileItem(result, false).IsPicture())
  {
    // Only a picture is kept as a logo; the path is stored, never copied.
    CLog::Log(LOGERROR, "CGUIDialogPVRChannelManager - %s - '%s' is no picture",
              "PVR::CGUIDialogPVRChannelManager::OnLogoClicked", result.c_str());
    ShowClientError();
    return false;
  }
  entry->SetProperty("Icon", result);
  entry->SetProperty("Changed", true);
  entry->SetProperty("UserSetIcon", true);
  m_bContainsChanges = true;
  return true;
}

bool CGUIDialogPVRChannelManager::OnEpgSourceClicked(const CGUIMessage&)
{
  // LoadChannels offers a single source, so there is no choice to record; true marks the click as
  // handled.
  return true;
}

bool CGUIDialogPVRChannelManager::OnGroupManagerClicked(const CGUIMessage&)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPVRGroupManager>(
      WindowDialogPvrGroupManager);
  if (dialog == nullptr)
    return false;
  dialog->SetRadio(m_bIsRadio);
  dialog->Open("");
  LoadChannels();
  return true;
}

bool CGUIDialogPVRChannelManager::OnNewChannelClicked(const CGUIMessage&)
{
  const auto clients = Clients();
  if (clients == nullptr)
    return true;
  int choice = 0;
  // With a single client the first one in the list is taken without asking. Otherwise the dialog
  // is filled in the order of m_clientsWithSettingsList, so the selected index can be used on that
  // list directly.
  if (clients->CreatedClientCount() >= 2)
  {
    auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
    if (select == nullptr)
      return true;
    select->Reset();
    select->SetHeading(CVariant{19213});
    for (const auto& client : m_clientsWithSettingsList)
      select->Add(client->GetFriendlyName());
    select->Open();
    choice = select->GetSelectedIndex();
    if (choice < 0)
      return true;
  }
  // Also covers an empty list, where even the default choice of 0 has no client behind it.
  if (choice >= static_cast<int>(m_clientsWithSettingsList.size()))
    return true;
  const auto& client = m_clientsWithSettingsList[static_cast<size_t>(choice)];
  // This channel only carries default values into the client's dialog and is not added to any
  // group. What the user creates there can show up through the reload.
  CPVRChannel channel(m_bIsRadio);
  channel.SetChannelName(Localized(19204));
  channel.SetEPGEnabled(client->IsReady() && client->GetAddonCapabilities().bSupportsEPG);
  channel.SetClientID(client->GetID());
  if (clients->OpenDialogChannelAdd(client->GetID(), ClientRecord(channel)))
    LoadChannels();
  else
    ShowClientError();
  return true;
}

// ---- saving ----

void CGUIDialogPVRChannelManager::RenameOnClient(const CFileItem& item)
{
  const ChannelRef& channel = item.GetPVRChannelInfoTag();
  const std::string name = item.GetProperty("Name").asString();
  // Compares with the name the channel has now, so back-ends are not called for names left alone.
  // For the same reason this has to run before StoreChannel, after which both names would be
  // equal.
  if (channel == nullptr || name == channel->ChannelName())
    return;
  // The channel itself takes the name when it is stored, marked as the
  // user's: a name taken here unmarked would stay so, and the back-end's
  // next list would overwrite it.
  PVR_CHANNEL_INFO record = ClientRecord(*channel);
  CopyText(record.strChannelName, sizeof(record.strChannelName), name);
  const auto clients = Clients();
  // A back-end that refuses the name does not stop the save.
  if (clients == nullptr || !clients->RenameChannel(channel->ClientID(), record))
    ShowClientError();
}

bool CGUIDialogPVRChannelManager::StoreChannel(const CFileItem& item, CPVRChannelGroup& group,
                                               int& number)
{
  const ChannelRef& channel = item.GetPVRChannelInfoTag();
  if (channel == nullptr)
    return false;
  const bool hidden = !item.GetProperty("ActiveChannel").asBoolean();
  const bool useEpg = item.GetProperty("UseEPG").asBoolean();
  const bool locked = item.GetProperty("ParentalLocked").asBoolean();
  const int epgSource = static_cast<int>(item.GetProperty("EPGSource").asInteger());
  const std::string name = item.GetProperty("Name").asString();
  const std::string icon = item.GetProperty("Icon").asString();
  const bool userSetIcon = item.GetProperty("UserSetIcon").asBoolean();
  // The number is the entry's place in the list, which is how a new order gets saved. Hidden
  // channels count too, unlike in RefreshNumbers, and so does one that turns out to be gone: the
  // entry after it gets the next number up.
  ++number;
  if (group.ChannelOf(CPVRChannelGroup::KeyOf(*channel)) == nullptr)
  {
    // The back-end removed it while the dialog was open: nothing to store.
    CLog::Log(LOGNOTICE, "CGUIDialogPVRChannelManager - %s - channel '%s' is gone, not saved",
              "PVR::CGUIDialogPVRChannelManager::StoreChannel", name.c_str());
    return false;
  }
  return group.UpdateChannel(item, hidden, useEpg, locked, epgSource, number, name, icon, "",
                             userSetIcon);
}

void CGUIDialogPVRChannelManager::SaveChannels()
{
  if (!m_bContainsChanges)
    return;
  auto* progress = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
      WindowDialogProgress);
  if (progress != nullptr)
  {
    progress->SetHeading(CVariant{190});
    progress->SetLine(0, CVariant{""});
    progress->SetLine(1, CVariant{328});
    progress->SetLine(2, CVariant{""});
    progress->Open();
    progress->Progress();
    progress->SetPercentage(0);
  }
  const auto group = AllChannels(m_bIsRadio);
  // m_bContainsChanges stays set on this way out, so the edits are still there for another
  // attempt.
  if (group == nullptr)
  {
    if (progress != nullptr)
      progress->Close();
    return;
  }
  int number = 0;
  const int count = m_channelItems->Size();
  // Stores every entry with a channel, not just those marked "Changed", because moving one entry
  // changes the numbers of others that were never edited.
  for (int i = 0; i < count; ++i)
  {
    const auto entry = m_channelItems->Get(i);
    if (!entry->HasPVRChannelInfoTag())
      continue;
    // Renaming at the back-end is tried only where the client can configure channels; the name is
    // stored locally in either case.
    if (entry->GetProperty("SupportsSettings").asBoolean())
      RenameOnClient(*entry);
    StoreChannel(*entry, *group, number);
    // Runs from 0 to just below 100: entry 3 of 8 shows 37. count cannot be 0 inside the loop. The
    // window may be missing, and saving then goes on without it.
    if (progress != nullptr)
      progress->SetPercentage(std::clamp(100 * i / count, 0, 100));
  }
  // Sorting has to come before Persist, so that what is written has the new order and numbers.
  group->SortAndNumber();
  group->Persist();
  // Cleared once everything is stored, so a second OK or Apply without new edits does nothing.
  m_bContainsChanges = false;
  ClearChangedMarks();
  if (progress != nullptr)
    progress->Close(false, 0, true, true);
}

void CGUIDialogPVRChannelManager::ClearChangedMarks()
{
  for (int i = 0; i < m_channelItems->Size(); ++i)
    m_channelItems->Get(i)->SetProperty("Changed", false);
}

} // namespace PVR
