/*
 * Fills a list with the profiles, loads the clicked one after its lock check, and opens a context
 * menu for it. OnInitWindow picks the last used profile, then UpdateProfiles rebuilds the rows and
 * selects m_selectedItem again. FrameMove keeps that member in step with the list, so a later
 * rebuild returns to the same row. The click code uses the row number as the profile index.
 * OnAction stops built-in commands other than those IsShutdownCommand accepts.
 */
#include "windows/GUIWindowLoginScreen.h"

#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "profiles/ProfilesManager.h"
#include "settings/Settings.h"
#include "settings/windows/GUIDialogProfileSettings.h"
#include "windows/TopWindowsServices.h"

namespace
{

constexpr int ControlBigList = 52;
constexpr int ControlLabelHeader = 2;
constexpr int ControlLabelSelected = 3;
constexpr int AnyListView = 0x10000;
constexpr unsigned int ButtonEditProfile = 1;
constexpr unsigned int ButtonResetLock = 2;
// Menu choices from this id up go to CContextMenuManager, so the window's own button ids must stay
// below it.
constexpr unsigned int FirstAddonButton = 120;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Lower-cases as well, because IsShutdownCommand compares with lower-case words.
std::string Trimmed(std::string text)
{
  TextUtils::Trim(text);
  TextUtils::ToLower(text);
  return text;
}

} // namespace

CGUIWindowLoginScreen::CGUIWindowLoginScreen()
    : CGUIWindow(WindowLoginScreen, "LoginScreen.xml"),
      m_vecItems(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

// Defined here, where CFileItemList is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
CGUIWindowLoginScreen::~CGUIWindowLoginScreen() = default;

// ActivateWindow("ShutdownMenu",x) gives the name activatewindow and, cut at the comma and
// unquoted, the window shutdownmenu: true. RunScript(/shutdown.py) gives only the name runscript:
// false.
bool CGUIWindowLoginScreen::IsShutdownCommand(const std::string& command)
{
  const size_t open = command.find('(');
  const std::string name = Trimmed(command.substr(0, open));
  if (name.find("shutdown") != std::string::npos)
    return true;
  // With no bracket, open + 1 would wrap to 0 and the command's own name would be searched as the
  // window.
  if (name != "activatewindow" || open == std::string::npos)
    return false;
  std::string window = command.substr(open + 1);
  // If neither a comma nor a closing bracket follows, the whole rest is taken as the window.
  window = window.substr(0, window.find_first_of(",)"));
  window = Trimmed(window);
  TextUtils::Trim(window);
  // The length test keeps a single quote mark from counting as both the opening and the closing
  // one.
  if (window.size() >= 2 && window.front() == '"' && window.back() == '"')
    window = window.substr(1, window.size() - 2);
  return window.find("shutdown") != std::string::npos;
}

bool CGUIWindowLoginScreen::OnAction(const CAction& action)
{
  if (action.GetID() != ActionBuiltinFunction)
    return CGUIWindow::OnAction(action);
  // Before a log-in nothing but powering down may run.
  if (IsShutdownCommand(action.GetName()) && GetServices<TopWindowsServices>()->allowsPowerDown())
    CBuiltins::GetInstance().Execute(action.GetName());
  // A refused command is reported as handled too, so the base class does not get to run it.
  return true;
}

bool CGUIWindowLoginScreen::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
      m_vecItems->Clear();
      break;
    case GuiMsgSetfocus:
      // Focus meant for a view that is not the current one is sent to the current view instead.
      if (m_viewControl.HasControl(message.GetControlId()) &&
          m_viewControl.GetCurrentControl() != message.GetControlId())
      {
        m_viewControl.SetFocused();
        return true;
      }
      break;
    case GuiMsgClicked:
    {
      if (message.GetSenderId() != ControlBigList)
        break;
      const int action = message.GetParam1();
      if (action == ActionSelectItem || action == ActionMouseLeftClick)
      {
        const int item = m_viewControl.GetSelectedItem();
        bool cancelled = false;
        const bool unlocked = g_passwordManager.IsProfileLockUnlocked(item, cancelled, true);
        CProfilesManager& profiles = CProfilesManager::GetInstance();
        // The row is checked against the profile count, as it is negative when nothing is
        // selected. A failed check shows a message unless it was cancelled or concerns row 0.
        if (unlocked && item >= 0 && static_cast<size_t>(item) < profiles.GetNumberOfProfiles())
          GetServices<TopWindowsServices>()->loadProfile(item);
        else if (!unlocked && !cancelled && item != 0)
          GetServices<GUIPasswordServices>()->showOK(Localized(20068), Localized(20117), "");
      }
      else if (action == ActionMouseRightClick || action == ActionContextMenu)
      {
        const int item = m_viewControl.GetSelectedItem();
        if (!ShowProfileMenu(item))
          return false;
        // The rebuild selects m_selectedItem, so the row the menu was opened on is then selected
        // by message.
        UpdateProfiles();
        CGUIMessage select(GuiMsgItemSelect, GetID(), ControlBigList, item);
        OnMessage(select);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIWindowLoginScreen::FrameMove()
{
  // While a modal dialog is open or another control has the focus, the last known row is kept.
  if (GetFocusedControlID() == ControlBigList &&
      CGUIWindowManager::GetInstance().GetTopMostModalDialogID() == WindowInvalid &&
      m_viewControl.HasControl(ControlBigList))
    m_selectedItem = m_viewControl.GetSelectedItem();
  // Rows count from 0 and the label from 1: row 0 of three profiles passes 1 and 3.
  const std::string position = CLocalizedFormat::Format(
      20114u, {int64_t{m_selectedItem + 1},
               static_cast<int64_t>(CProfilesManager::GetInstance().GetNumberOfProfiles())});
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlLabelSelected);
  label.SetLabel(position);
  OnMessage(label);
}

std::shared_ptr<CFileItem> CGUIWindowLoginScreen::GetCurrentListItem(int offset)
{
  const int selected = m_viewControl.GetSelectedItem();
  const int size = m_vecItems->Size();
  if (m_viewControl.GetCurrentControl() < 0 || selected < 0 || size == 0)
    return nullptr;
  // Wraps at both ends. With five items, row 4 and offset 2 give 6 % 5 = 1; row 0 and offset -1
  // give -1, as the remainder keeps the sign, and adding 5 makes it 4. The size test above
  // prevents a division by zero.
  int index = (selected + offset) % size;
  if (index < 0)
    index += size;
  return m_vecItems->Get(index);
}

int CGUIWindowLoginScreen::GetViewContainerID() const
{
  return m_viewControl.GetCurrentControl();
}

void CGUIWindowLoginScreen::OnWindowLoaded()
{
  CGUIWindow::OnWindowLoaded();
  m_viewControl.Reset();
  m_viewControl.SetParentWindow(GetID());
  if (const CGUIControl* list = GetControl(ControlBigList); list != nullptr && list->IsContainer())
    m_viewControl.AddView(list);
}

void CGUIWindowLoginScreen::OnWindowUnload()
{
  // The view control holds a control of this window, so it must let go of it when the window
  // unloads.
  m_viewControl.Reset();
}

void CGUIWindowLoginScreen::OnInitWindow()
{
  g_passwordManager.EndSitting();
  // Must be set before UpdateProfiles, which selects this row once the list is filled.
  m_selectedItem = static_cast<int>(CProfilesManager::GetInstance().GetLastUsedProfileIndex());
  m_viewControl.SetCurrentView(AnyListView);
  UpdateProfiles();
  m_viewControl.SetFocused();
  CGUIMessage header(GuiMsgLabelSet, GetID(), ControlLabelHeader);
  header.SetLabel(20115);
  OnMessage(header);
  CGUIMessage visible(GuiMsgVisible, GetID(), ControlBigList);
  OnMessage(visible);
  CGUIWindow::OnInitWindow();
}

void CGUIWindowLoginScreen::UpdateProfiles()
{
  m_vecItems->Clear();
  const CProfilesManager& profiles = CProfilesManager::GetInstance();
  const size_t count = profiles.GetNumberOfProfiles();
  for (size_t i = 0; i < count; ++i)
  {
    const CProfile* profile = profiles.GetProfile(i);
    if (profile == nullptr)
      continue;
    auto item = std::make_shared<CFileItem>(profile->getName());
    const std::string& date = profile->getDate();
    item->SetLabel2(date.empty() ? CLocalizedFormat::Format(20113u, {})
                                 : CLocalizedFormat::Format(20112u, {date}));
    const std::string& thumb = profile->getThumb();
    // A thumb of "-" counts as no picture, just like an empty one.
    item->SetArt("thumb", thumb.empty() || thumb == "-" ? "unknown-user.png" : thumb);
    item->SetLabelPreformatted(true);
    m_vecItems->Add(item);
  }
  m_viewControl.SetItems(*m_vecItems);
  // Comes after SetItems, since the row has to exist before it can be selected.
  m_viewControl.SetSelectedItem(m_selectedItem);
}

// Runs the menu for one row and acts on the choice. True makes OnMessage rebuild the list.
bool CGUIWindowLoginScreen::ShowProfileMenu(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  // The shared pointer keeps the item alive for the add-on call at the end, even if the list is
  // rebuilt while the menu is open.
  const std::shared_ptr<CFileItem> item = m_vecItems->Get(index);
  const bool wasSelected = item->IsSelected();
  item->Select(true);

  CContextMenuButtons buttons;
  buttons.Add(ButtonEditProfile, 20067);
  // Offered only on the first row, and only once no tries for the master lock are left.
  if (index == 0 && g_passwordManager.iMasterLockRetriesLeft == 0)
    buttons.Add(ButtonResetLock, 12334);
  CContextMenuManager::Get().AddVisibleItems(item, buttons);

  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  if (choice == static_cast<int>(ButtonResetLock))
  {
    // Passing the master profile's lock renews the tries; failing it posts a shutdown of the
    // application.
    const CProfile& master = CProfilesManager::GetInstance().GetMasterProfile();
    if (g_passwordManager.CheckLock(master.getLockMode(), master.getLockCode(), 20075))
    {
      g_passwordManager.UpdateMasterLockRetries(true);
      g_passwordManager.ScreenCodeEntered(0, true);
    }
    else
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgShutdown);
    // The row's earlier selection need not be put back, because the caller now replaces the items.
    return true;
  }
  // The choice is tested first, so the master lock is asked for only when editing was picked.
  if (choice == static_cast<int>(ButtonEditProfile) && g_passwordManager.IsMasterLockUnlocked(true))
    CGUIDialogProfileSettings::ShowForProfile(
        static_cast<unsigned int>(m_viewControl.GetSelectedItem()));

  // Profiles may have changed while the dialogs were open, so the index is checked again before
  // use.
  if (index < static_cast<int>(CProfilesManager::GetInstance().GetNumberOfProfiles()) &&
      index < m_vecItems->Size())
    m_vecItems->Get(index)->Select(wasSelected);

  if (choice >= static_cast<int>(FirstAddonButton))
    return CContextMenuManager::Get().OnClick(static_cast<unsigned int>(choice), item);
  return false;
}
