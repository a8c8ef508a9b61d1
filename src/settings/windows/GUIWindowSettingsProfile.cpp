/*
 * Lists the profiles, followed by one extra row that creates a new one, and turns clicks into
 * edits, loads and deletions. Row numbers double as profile indexes, so a row equal to the number
 * of profiles means the extra row. LoadList builds the rows from the profiles manager and runs
 * again after an edit or a deletion, because the rows do not follow the profiles by themselves.
 * Changes to the login screen and the automatic login are saved at once. The automatic login
 * chooser is static and builds its own list, shifted by one row.
 */
#include "settings/windows/GUIWindowSettingsProfile.h"

#include "core/LocalizedStringServices.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/Directory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "profiles/ProfilesManager.h"
#include "settings/windows/GUIDialogProfileSettings.h"
#include "settings/windows/SettingsWindowsServices.h"

namespace
{
constexpr int ControlProfiles = 2;
constexpr int ControlLoginScreen = 4;
constexpr int ControlAutoLogin = 5;
constexpr const char* UnknownUser = "unknown-user.png";

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}
} // namespace

CGUIWindowSettingsProfile::CGUIWindowSettingsProfile()
    : CGUIWindow(WindowProfiles, "SettingsProfile.xml"),
      m_listItems(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIWindowSettingsProfile::~CGUIWindowSettingsProfile() = default;

// The list control answers by writing its selected row into the message's first parameter.
int CGUIWindowSettingsProfile::GetSelectedItem()
{
  CGUIMessage message(GuiMsgItemSelected, GetID(), ControlProfiles);
  OnMessage(message);
  return message.GetParam1();
}

void CGUIWindowSettingsProfile::ClearListItems()
{
  // The control lets go of its rows before the items behind them are cleared.
  CGUIMessage message(GuiMsgLabelReset, GetID(), ControlProfiles);
  OnMessage(message);
  m_listItems->Clear();
}

void CGUIWindowSettingsProfile::LoadList()
{
  ClearListItems();
  const CProfilesManager& manager = CProfilesManager::GetInstance();
  for (size_t i = 0; i < manager.GetNumberOfProfiles(); ++i)
  {
    const CProfile* profile = manager.GetProfile(i);
    auto item = std::make_shared<CFileItem>(profile->getName());
    item->SetLabel2(profile->getDate());
    item->SetArt("thumb", profile->getThumb());
    item->SetOverlayImage(profile->getLockMode() == 0 ? CGUIListItem::ICON_OVERLAY_NONE
                                                      : CGUIListItem::ICON_OVERLAY_LOCKED);
    m_listItems->Add(item);
  }
  // With three profiles at rows 0 to 2, this entry is row 3.
  m_listItems->Add(std::make_shared<CFileItem>(Localized(20058)));

  // The message carries a plain pointer; m_listItems stays with the window and is cleared only
  // after the control was reset.
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlProfiles, 0, 0, m_listItems.get());
  OnMessage(bind);

  CGUIMessage login(manager.UsingLoginScreen() ? GuiMsgSetSelected : GuiMsgSetDeselected, GetID(),
                    ControlLoginScreen);
  OnMessage(login);
}

void CGUIWindowSettingsProfile::SelectItem(int index, bool throughManager)
{
  CGUIMessage select(GuiMsgItemSelect, GetID(), ControlProfiles, index);
  if (throughManager)
    CGUIWindowManager::GetInstance().SendMessage(select);
  else
    OnMessage(select);
}

void CGUIWindowSettingsProfile::OnInitWindow()
{
  // The rows are filled before the base class initialises the window, so it starts with a bound
  // list.
  LoadList();
  CGUIWindow::OnInitWindow();
}

bool CGUIWindowSettingsProfile::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
      CGUIWindow::OnMessage(message);
      // Cleared after the base class has handled the closing, which thus still finds the rows.
      ClearListItems();
      return true;

    case GuiMsgClicked:
    {
      CProfilesManager& manager = CProfilesManager::GetInstance();
      const int sender = message.GetSenderId();
      if (sender == ControlProfiles)
      {
        const int action = message.GetParam1();
        if (action != ActionSelectItem && action != ActionMouseLeftClick &&
            action != ActionContextMenu && action != ActionMouseRightClick)
          break;
        const int index = GetSelectedItem();
        if (action == ActionContextMenu || action == ActionMouseRightClick)
        {
          // On the extra row the context menu does nothing, yet the click counts as handled.
          if (index >= 0 && static_cast<size_t>(index) < manager.GetNumberOfProfiles())
            OnPopupMenu(index);
          return true;
        }
        if (index < 0)
          return false;
        // The extra row: with three profiles index 3 is passed on, one past the last, and after
        // the reload the same row holds the added profile.
        if (static_cast<size_t>(index) >= manager.GetNumberOfProfiles())
        {
          XFILE::CDirectory::Create("special://masterprofile/profiles/");
          if (!CGUIDialogProfileSettings::ShowForProfile(
                  static_cast<unsigned int>(manager.GetNumberOfProfiles())))
            return false;
        }
        else if (!CGUIDialogProfileSettings::ShowForProfile(static_cast<unsigned int>(index)))
        {
          return false;
        }
        LoadList();
        SelectItem(index, true);
        return true;
      }
      if (sender == ControlLoginScreen)
      {
        manager.ToggleLoginScreen();
        manager.Save();
        return true;
      }
      if (sender == ControlAutoLogin)
      {
        int index = -1;
        // An unchanged choice is not saved again.
        if (GetAutoLoginProfileChoice(index) && index != manager.GetAutoLoginProfileId())
        {
          manager.SetAutoLoginProfileId(index);
          manager.Save();
        }
        return true;
      }
      break;
    }

    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIWindowSettingsProfile::OnPopupMenu(int index)
{
  CProfilesManager& manager = CProfilesManager::GetInstance();
  if (index < 0 || static_cast<size_t>(index) >= manager.GetNumberOfProfiles())
    return;

  CContextMenuButtons choices;
  choices.Add(1, Localized(20092));
  // The first profile, index 0, is never offered for deletion.
  if (index > 0)
    choices.Add(2, Localized(117));
  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(choices);

  if (choice == 1)
  {
    const auto services = GetServices<SettingsWindowsServices>();
    // The order matters: playback and network services end while the old profile is still loaded,
    // then the master profile is loaded, then the chosen one. The list is not reloaded, since the
    // login moves on to another window.
    services->stopPlaying();
    CGUIMessage focused(GuiMsgItemSelected, CGUIWindowManager::GetInstance().GetActiveWindow(),
                        GetFocusedControlID());
    CGUIWindowManager::GetInstance().SendMessage(focused);
    services->stopNetworkServices();
    manager.LoadMasterProfileForLogin();
    services->loadProfileAsAtLogin(index);
    return;
  }
  // Deleting row 2 selects row 1; a refused deletion keeps the selection on the same row.
  if (choice == 2 && manager.DeleteProfile(static_cast<size_t>(index)))
    --index;

  LoadList();
  SelectItem(index, false);
}

// The index is written only when true is returned, so a caller's value survives a cancel.
bool CGUIWindowSettingsProfile::GetAutoLoginProfileChoice(int& index)
{
  auto* dialog = dynamic_cast<CGUIDialogSelect*>(
      CGUIWindowManager::GetInstance().GetWindow(WindowDialogSelect));
  if (dialog == nullptr)
    return false;

  const CProfilesManager& manager = CProfilesManager::GetInstance();
  CFileItemList items;
  // Row 0 stands for index -1, so profile i sits at row i + 1.
  auto lastUsed = std::make_shared<CFileItem>(Localized(37014));
  lastUsed->SetIconImage(UnknownUser);
  items.Add(lastUsed);
  for (size_t i = 0; i < manager.GetNumberOfProfiles(); ++i)
  {
    const CProfile* profile = manager.GetProfile(i);
    auto item = std::make_shared<CFileItem>(profile->getName());
    item->SetProperty("Addon.Summary",
                      CVariant{Localized(profile->getLockMode() > 0 ? 20166 : 20165)});
    item->SetIconImage(profile->getThumb().empty() ? UnknownUser : profile->getThumb());
    items.Add(item);
  }

  dialog->SetHeading(CVariant{20093});
  dialog->Reset();
  dialog->SetItems(items);
  // A stored id of -1 preselects row 0, an id of 2 row 3.
  dialog->SetSelected(manager.GetAutoLoginProfileId() + 1);
  dialog->Open();

  if (dialog->IsButtonPressed() || dialog->GetSelectedIndex() < 0)
    return false;
  index = dialog->GetSelectedIndex() - 1;
  return true;
}
