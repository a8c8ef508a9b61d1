/*
 * Runs a pop-up menu whose buttons are made afresh for each showing, and builds the context menu
 * of media sources on top of it. ShowAndGetChoice stores the choices, has SetupButtons copy the
 * skin's template button, places the dialog and opens it. A click leaves its id in
 * m_clickedButton, and closing deletes the copies again. SourcesMenu joins the two halves:
 * GetContextButtons decides which entries an item gets, and OnContextButton carries out the chosen
 * one. That second half works on the source records in CMediaSourceSettings, which it finds
 * through GetShare, and checks locks through g_passwordManager.
 */
#include "dialogs/GUIDialogContextMenu.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogMediaSource.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/TextureDatabase.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/Win32Util.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"

namespace
{
constexpr int ControlGroupList = 996;
constexpr int ControlBackground = 999;
constexpr int ControlButtonTemplate = 1000;
// Entry i of m_buttons gets control id 1001 + i, right after the template's own 1000.
constexpr int ControlFirstButton = 1001;

// One target of SwitchMedia: the window to go to, the string id of its menu label, and the media
// type whose menu leaves this row out.
struct MediaSwitch
{
  int window;
  int label;
  const char* skippedType;
};

// Menu order is table order. The type "music" gives three entries (video, pictures, files); a type
// that matches no row gives all four.
constexpr MediaSwitch MediaSwitches[] = {
    {WindowMusicFiles, 2, "music"},
    {WindowVideoFiles, 3, "video"},
    {WindowPictures, 1, "pictures"},
    {WindowFileManager, 7, "files"},
};
} // namespace

CGUIDialogContextMenu::CGUIDialogContextMenu()
    : CGUIDialog(WindowDialogContextMenu, "DialogContextMenu.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogContextMenu::~CGUIDialogContextMenu() = default;

bool CGUIDialogContextMenu::OnMessage(CGUIMessage& message)
{
  // With three buttons, ids 1001 to 1003 count as a choice, and 1002 yields the id in
  // m_buttons[1]. A click from another control still closes the menu but leaves m_clickedButton at
  // the -1 set in OnInitWindow.
  if (message.GetMessage() != GuiMsgClicked)
    return CGUIDialog::OnMessage(message);
  const int sender = message.GetSenderId();
  const int count = static_cast<int>(m_buttons.size());
  if (sender >= ControlFirstButton && sender < ControlFirstButton + count)
    m_clickedButton = static_cast<int>(m_buttons[sender - ControlFirstButton].first);
  Close();
  return true;
}

bool CGUIDialogContextMenu::OnAction(const CAction& action)
{
  // The context menu key closes an open menu too. No choice is recorded, so ShowAndGetChoice
  // answers -1.
  if (action.GetID() == ActionContextMenu || action.GetID() == ActionSwitchPlayer)
  {
    Close();
    return true;
  }
  return CGUIDialog::OnAction(action);
}

void CGUIDialogContextMenu::OnInitWindow()
{
  // The same window object serves each showing, so the previous answer has to go before the menu
  // can be used again.
  m_clickedButton = -1;
  m_focusOnClose = ControlFirstButton;
  CGUIDialog::OnInitWindow();
}

void CGUIDialogContextMenu::OnDeinitWindow(int nextWindowID)
{
  // Undoes SetupButtons. The size of m_buttons tells how many ids to look for, so the vector is
  // cleared only after the loop. A copy that RemoveControl did not release is not deleted, as its
  // group may still refer to it.
  const int count = static_cast<int>(m_buttons.size());
  for (int i = 0; i < count; ++i)
  {
    // The copies took texture references of their own when drawn.
    if (CGUIControl* button = GetControl(ControlFirstButton + i); button && RemoveControl(button))
    {
      button->FreeResources(true);
      delete button;
    }
  }
  m_buttons.clear();
  CGUIDialog::OnDeinitWindow(nextWindowID);
}

// Records the skin's own measures before a showing changes them: the offset that
// PositionAtCurrentFocus adds, and the background's length along the list (height for orientation
// 1, otherwise width).
void CGUIDialogContextMenu::OnWindowLoaded()
{
  m_skinX = m_posX;
  m_skinY = m_posY;
  const auto* list = dynamic_cast<const CGUIControlGroupList*>(GetControl(ControlGroupList));
  const CGUIControl* background = GetControl(ControlBackground);
  if (list != nullptr && background != nullptr)
    m_backgroundSize = list->GetOrientation() == 1 ? background->GetHeight()
                                                   : background->GetWidth();
  CGUIDialog::OnWindowLoaded();
}

void CGUIDialogContextMenu::SetupButtons()
{
  if (m_buttons.empty())
    return;
  // A focusable control with the template id is preferred, and any control with that id is the
  // fallback. If the result is not a button control, the setup ends here and the menu gets no
  // copies.
  CGUIControl* found = GetFirstFocusableControl(ControlButtonTemplate);
  if (found == nullptr)
    found = GetControl(ControlButtonTemplate);
  auto* buttonTemplate = dynamic_cast<CGUIButtonControl*>(found);
  if (buttonTemplate == nullptr)
    return;
  // The template is only a pattern and must not show beside its copies. They are made after it is
  // hidden, so each one is made visible explicitly.
  buttonTemplate->SetVisible(false);

  auto* list = dynamic_cast<CGUIControlGroupList*>(GetControl(ControlGroupList));
  for (std::size_t i = 0; i < m_buttons.size() && list != nullptr; ++i)
  {
    auto* button = new CGUIButtonControl(*buttonTemplate);
    button->SetID(ControlFirstButton + static_cast<int>(i));
    button->SetVisible(true);
    button->SetLabel(m_buttons[i].second);
    button->SetPosition(buttonTemplate->GetXPosition(), buttonTemplate->GetYPosition());
    // Inserting each copy before the template keeps the order of m_buttons. When the template is
    // not in the list the insertion fails and the copy is appended, which gives the same order.
    if (!list->InsertControlBefore(button, buttonTemplate))
      list->AddControl(button);
  }

  // The qualified CGUIControl calls bypass the list's own size functions. With m_backgroundSize
  // 300, a base height of 200 and a list that reports 260, the background becomes 300 - 200 + 260
  // = 360. Starting from the recorded size, not the current one, keeps repeated showings from
  // adding up.
  CGUIControl* background = GetControl(ControlBackground);
  if (background != nullptr && list != nullptr)
  {
    // The skin's gap between the list's end and the background's stays.
    if (list->GetOrientation() == 1)
      background->SetHeight(m_backgroundSize - list->CGUIControl::GetHeight() + list->GetHeight());
    else
      background->SetWidth(m_backgroundSize - list->CGUIControl::GetWidth() + list->GetWidth());
  }
  if (list != nullptr)
    m_defaultControl = ControlGroupList;
}

// The background stands for the whole menu, since SetupButtons stretches it with the list.
// SetPosition and PositionAtCurrentFocus rely on this to measure the menu as it will appear.
float CGUIDialogContextMenu::GetWidth() const
{
  const CGUIControl* background = GetControl(ControlBackground);
  return background != nullptr ? background->GetWidth() : CGUIDialog::GetWidth();
}

float CGUIDialogContextMenu::GetHeight() const
{
  const CGUIControl* background = GetControl(ControlBackground);
  return background != nullptr ? background->GetHeight() : CGUIDialog::GetHeight();
}

// Keeps the menu within the skin's coordinates. At a height of 720, a menu 300 high asked to go to
// 500 is moved up to 420. The test against 0 comes second, so a menu larger than the screen starts
// at 0 and overruns at the far end.
void CGUIDialogContextMenu::SetPosition(float posX, float posY)
{
  const CDisplayResolution& coords = GetSkinResolution();
  if (posY + GetHeight() > static_cast<float>(coords.height))
    posY = static_cast<float>(coords.height) - GetHeight();
  if (posY < 0.0f)
    posY = 0.0f;
  if (posX + GetWidth() > static_cast<float>(coords.width))
    posX = static_cast<float>(coords.width) - GetWidth();
  if (posX < 0.0f)
    posX = 0.0f;
  if (posX == m_posX && posY == m_posY)
    return;
  // The region is marked while m_posX and m_posY still hold the old place. The hit rectangle then
  // moves by the same distance as the menu, so the two stay aligned.
  MarkDirtyRegion();
  const float dx = posX - m_posX;
  const float dy = posY - m_posY;
  m_hitRect = CRect(m_hitRect.x1 + dx, m_hitRect.y1 + dy, m_hitRect.x2 + dx, m_hitRect.y2 + dy);
  m_posX = posX;
  m_posY = posY;
  SetInvalid();
}

// Has to run before Open: until then the topmost modal dialog, or failing that the active window,
// is the one the user came from, and its focused control is the anchor.
void CGUIDialogContextMenu::PositionAtCurrentFocus()
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  int below = manager.GetTopMostModalDialogID(true);
  if (below == WindowInvalid)
    below = manager.GetActiveWindow();
  const CGUIWindow* window = manager.GetWindow(below);
  const CGUIControl* focused = window != nullptr ? window->GetFocusedControl() : nullptr;
  if (focused != nullptr)
  {
    const CPoint control = focused->GetRenderPosition();
    const CPoint origin = window->GetRenderPosition();
    // Centres the menu on the control. A control at x 100, 200 wide, in a window at 50 has its
    // centre at 100 + 100 + 50 = 250. With m_skinX 0, a menu 300 wide then goes to 100, subject to
    // the limits in SetPosition.
    const float centreX = control.x + focused->GetWidth() * 0.5f + origin.x;
    const float centreY = control.y + focused->GetHeight() * 0.5f + origin.y;
    SetPosition(m_skinX + centreX - GetWidth() * 0.5f, m_skinY + centreY - GetHeight() * 0.5f);
    return;
  }
  // Without a focused control the menu goes to the middle of the screen and the skin's offset is
  // not used: on a width of 1280, a menu 300 wide starts at 490.
  const CDisplayResolution& coords = GetSkinResolution();
  m_posX = (static_cast<float>(coords.width) - GetWidth()) * 0.5f;
  m_posY = (static_cast<float>(coords.height) - GetHeight()) * 0.5f;
}

int CGUIDialogContextMenu::ShowAndGetChoice(const CContextMenuButtons& choices)
{
  if (choices.empty())
    return -1;
  auto* menu = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogContextMenu>(
      WindowDialogContextMenu);
  if (menu == nullptr)
    return -1;
  {
    // The buttons are controls of the GUI: built under its lock.
    CScopedLock lock(CGraphicContext::GetInstance());
    // The order matters. SetupButtons reads m_buttons and needs the window's controls, and the
    // position depends on the size that the finished buttons give the background.
    menu->m_buttons = choices;
    menu->Initialize();
    menu->SetInitialVisibility();
    menu->SetupButtons();
    menu->PositionAtCurrentFocus();
  }
  // Opened outside the locked block: Open returns only after the menu has closed, and the graphics
  // lock must not be held from other threads for that long. Closing clears m_buttons but not
  // m_clickedButton, so the answer can still be read.
  menu->Open();
  return menu->m_clickedButton;
}

void CGUIDialogContextMenu::SwitchMedia(const std::string& type, const std::string& path)
{
  CContextMenuButtons choices;
  for (const MediaSwitch& entry : MediaSwitches)
  {
    // The window id doubles as the button id, so the answer can go straight to ReplaceWindow.
    if (type != entry.skippedType)
      choices.Add(static_cast<unsigned int>(entry.window), entry.label);
  }
  const int window = ShowAndGetChoice(choices);
  if (window < 0)
    return;
  CUtil::DeleteDirectoryCache();
  CGUIWindowManager::GetInstance().ReplaceWindow(window, path);
}

// ---- Media-source items of the media windows ----

namespace
{
// The content names a plug-in source's protocol may carry.
bool IsAddonSource(const CMediaSource& share)
{
  const std::string protocol = CURL(share.path).GetProtocol();
  for (const char* content : {"albums", "music", "artists", "movies", "tvshows", "musicvideos"})
  {
    if (protocol == content)
      return true;
  }
  return false;
}

bool IsMasterUser()
{
  return g_passwordManager.bMasterUser;
}

bool MayWriteSources()
{
  return GetServices<DialogsServices>()->canWriteSources();
}

int CurrentProfile()
{
  return GetServices<GUIPasswordServices>()->getCurrentProfileIndex();
}

bool MasterLock()
{
  return g_passwordManager.IsMasterLockUnlocked(true);
}

bool ProfileLock()
{
  bool cancelled = false;
  return g_passwordManager.IsProfileLockUnlocked(-1, cancelled, true);
}

// The same test as MasterLock with the flag off. It is used when a profile that may not write
// sources wants to remove one.
bool QuietMasterLock()
{
  return g_passwordManager.IsMasterLockUnlocked(false);
}

int MaxRetries()
{
  return CSettings::Get().GetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES);
}

// A limit of 0 means unlimited tries. With a limit of 3, counts 0 to 2 leave tries over and 3 uses
// them up.
bool RetriesUsedUp(const CMediaSource& share)
{
  const int limit = MaxRetries();
  return limit != 0 && share.badPasswordCount >= limit;
}

// Logs a failure itself, so that a caller which ignores the result still leaves a trace of it.
bool SaveSources()
{
  CMediaSourceSettings& settings = CMediaSourceSettings::Get();
  if (settings.Save(CMediaSourceSettings::GetSourcesFile()))
    return true;
  CLog::Log(LOGERROR, "CGUIDialogContextMenu::SaveSources - the sources file was not written");
  return false;
}

bool IsDisc(const CFileItem& item)
{
  return item.IsDVD() || item.m_iDriveType == CMediaSource::DriveTypeOptical ||
         PathUtils::IsCDDA(item.GetPath());
}
} // namespace

// Called after stored source records have changed, so that windows showing them can reload.
void CGUIDialogContextMenu::NotifySourcesChanged()
{
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateSources);
  CGUIWindowManager::GetInstance().SendThreadMessage(message);
}

// False can mean no item, no choice, or an action that was refused or failed; the caller cannot
// tell these apart.
bool CGUIDialogContextMenu::SourcesMenu(const std::string& type,
                                        const std::shared_ptr<CFileItem>& item)
{
  if (!item)
    return false;
  CContextMenuButtons buttons;
  GetContextButtons(type, item, buttons);
  const int button = ShowAndGetChoice(buttons);
  return button >= 0 && OnContextButton(type, item, button);
}

// The pointer leads into the settings' list and is good only until that list changes, so don't
// keep it across a dialog.
CMediaSource* CGUIDialogContextMenu::GetShare(const std::string& type, const CFileItem* item)
{
  if (item == nullptr)
    return nullptr;
  MediaSourceList* shares = CMediaSourceSettings::Get().GetSources(type);
  if (shares == nullptr)
    return nullptr;
  for (CMediaSource& share : *shares)
  {
    // A DVD source is matched by kind of drive, not by path. Other sources need the same path,
    // apart from a slash at the end.
    const bool pathMatches = PathUtils::IsDVD(share.path)
                                 ? PathUtils::IsDVD(item->GetPath()) ||
                                       item->m_iDriveType == CMediaSource::DriveTypeOptical
                                 : PathUtils::CompareWithoutSlashAtEnd(share.path, item->GetPath());
    // The label tells apart sources that share a path. It may carry more than the name, and case
    // does not count: the name "Movies" fits the label "movies (D:)". The first fit in list order
    // wins.
    if (pathMatches && TextUtils::StartsWithNoCase(item->GetLabel(), share.name.c_str()))
      return &share;
  }
  return nullptr;
}

// Resolves the stored default against the present list. A default that no longer matches a source
// gives the same answer as having none.
std::string CGUIDialogContextMenu::GetDefaultShareName(const std::string& type)
{
  CMediaSourceSettings& settings = CMediaSourceSettings::Get();
  const MediaSourceList* shares = settings.GetSources(type);
  if (shares == nullptr)
    return "";
  const std::string& defaultSource = settings.GetDefaultSource(type);
  if (defaultSource.empty())
    return "";
  bool isSourceName = false;
  const int index = CUtil::GetMatchingSource(defaultSource, *shares, isSourceName);
  if (index < 0 || index >= static_cast<int>(shares->size()))
    return "";
  return (*shares)[static_cast<std::size_t>(index)].name;
}

bool CGUIDialogContextMenu::SetDefault(const std::string& type, const std::string& name)
{
  CMediaSourceSettings::Get().SetDefaultSource(type, name);
  return SaveSources();
}

void CGUIDialogContextMenu::ClearDefault(const std::string& type)
{
  SetDefault(type, "");
}

// Adds entries in menu order: drive entries, which need no source record, then source entries for
// users who may change sources, then lock entries.
void CGUIDialogContextMenu::GetContextButtons(const std::string& type,
                                              const std::shared_ptr<CFileItem>& item,
                                              CContextMenuButtons& buttons)
{
  if (!item)
    return;
  const auto services = GetServices<DialogsServices>();
  // This test is wider than IsDisc. A removable drive that holds no disc passes here but fails
  // IsDisc, so it gets only the entry to eject the drive.
  const bool removable = item->IsOnDVD() || item->m_iDriveType == CMediaSource::DriveTypeOptical ||
                         PathUtils::IsCDDA(item->GetPath()) ||
                         item->m_iDriveType == CMediaSource::DriveTypeRemovable;
  if (removable && IsDisc(*item))
  {
    buttons.Add(ButtonPlayDisc, 341);
    if (services->getResumeItemOffset(*item) > 0)
      buttons.Add(ButtonResumeDisc, services->getResumeString(*item));
    buttons.Add(ButtonEjectDisc, 13391);
  }
  else if (removable)
  {
    buttons.Add(ButtonEjectDrive, 13420);
  }

  const CMediaSource* share = GetShare(type, item.get());
  if (MayWriteSources() || IsMasterUser())
  {
    if (share != nullptr)
    {
      // Ignored and plug-in sources can be neither edited nor removed from this menu. Where the
      // add-on has settings, these take the place of the edit entry.
      const bool addon = IsAddonSource(*share);
      if (!share->ignore && !addon)
        buttons.Add(ButtonEditSource, 1027);
      else if (services->addonHasSettings(CURL(share->path).GetHostName()))
        buttons.Add(ButtonAddonSettings, 1045);
      if (type != "video")
        buttons.Add(ButtonSetDefault, 13335);
      if (!share->ignore && !addon)
        buttons.Add(ButtonRemoveSource, 522);
      buttons.Add(ButtonSetThumb, 20019);
    }
    if (!GetDefaultShareName(type).empty())
      buttons.Add(ButtonClearDefault, 13403);
  }
  if (share == nullptr)
    return;

  // Source locks are offered only while a master lock is set. An open or locked source can lose
  // its lock; one without a lock can be given one by users who may change sources.
  if (g_passwordManager.MasterLockMode() != 0)
  {
    if (share->hasLock == CMediaSource::LockStateOpen)
    {
      buttons.Add(ButtonRemoveLock, 12335);
    }
    else if (share->hasLock == CMediaSource::LockStateLocked)
    {
      buttons.Add(ButtonRemoveLock, 12335);
      // Reset replaces Change once the wrong codes reach the limit: with a limit of 3, a count of
      // 2 offers Change and a count of 3 offers Reset.
      if (RetriesUsedUp(*share))
        buttons.Add(ButtonResetLock, 12334);
      else
        buttons.Add(ButtonChangeLock, 12356);
    }
    else if (MayWriteSources() || IsMasterUser())
    {
      buttons.Add(ButtonAddLock, 12332);
    }
  }
  if (!IsMasterUser() && share->hasLock == CMediaSource::LockStateOpen)
    buttons.Add(ButtonReactivateLock, 12353);
}

// Works in stages by what a button needs: adding a source needs no item, the disc and drive
// entries need only the item, and the rest need a stored source. Each stage returns before the
// next one's requirement is tested.
bool CGUIDialogContextMenu::OnContextButton(const std::string& type,
                                            const std::shared_ptr<CFileItem>& item, int button)
{
  const auto services = GetServices<DialogsServices>();
  if (button == ButtonAddSource)
  {
    // The || belongs to the second branch only. Profile 0 has to pass the master lock; another
    // profile needs the right to write sources or, without it, an open profile lock.
    const bool unlocked = CurrentProfile() == 0 ? MasterLock() : MayWriteSources() || ProfileLock();
    return unlocked && CGUIDialogMediaSource::ShowAndAddMediaSource(type);
  }
  if (!item)
    return false;
  switch (button)
  {
    // The flag is the only difference between the two disc entries: true plays from the start,
    // false resumes.
    case ButtonPlayDisc:
      return services->playDisc(item->GetPath(), true);
    case ButtonResumeDisc:
      return services->playDisc(item->GetPath(), false);
    case ButtonEjectDisc:
      // Only the first character, the drive letter, is passed on: "D:\" becomes "D". The entry
      // reports success whatever the tray does.
      CWIN32Util::ToggleTray(
          CMediaManager::GetInstance().TranslateDevicePath(item->GetPath()).substr(0, 1));
      return true;
    case ButtonEjectDrive:
      return CMediaManager::GetInstance().Eject(item->GetPath());
    default:
      break;
  }

  // A copy: a dialog below may replace the settings' list.
  const CMediaSource* found = GetShare(type, item.get());
  if (found == nullptr)
    return false;
  const CMediaSource share = *found;
  CMediaSourceSettings& settings = CMediaSourceSettings::Get();
  const bool masterProfile = CurrentProfile() == 0;

  switch (button)
  {
    case ButtonEditSource:
      if (!(masterProfile ? MasterLock() : ProfileLock()))
        return false;
      return CGUIDialogMediaSource::ShowAndEditMediaSource(type, share);
    case ButtonRemoveSource:
    {
      // Profile 0 needs the master lock, a profile that may write sources needs its own lock, and
      // the rest get the quiet test. The yes/no question is asked only after this has passed.
      const bool unlocked = masterProfile       ? MasterLock()
                            : MayWriteSources() ? ProfileLock()
                                                : QuietMasterLock();
      if (!unlocked || !CGUIDialogYesNo::ShowAndGetInput(CVariant(750), CVariant(751)))
        return false;
      // The default must be cleared before the deletion. GetDefaultShareName finds the name
      // through the source list, so afterwards it could no longer match the deleted source.
      if (GetDefaultShareName(type) == share.name)
        ClearDefault(type);
      settings.DeleteSource(type, share.name, share.path, false);
      return true;
    }
    case ButtonSetDefault:
    case ButtonClearDefault:
    case ButtonSetThumb:
    {
      // Two locks may apply: a profile that may write sources opens its own first, and then the
      // master lock is required in every case.
      if (MayWriteSources() && !ProfileLock())
        return false;
      if (!MasterLock())
        return false;
      if (button == ButtonSetDefault)
        SetDefault(type, share.name);
      else if (button == ButtonClearDefault)
        ClearDefault(type);
      else
        return OnSetThumb(type, *item, share);
      return true;
    }
    case ButtonAddLock:
    case ButtonChangeLock:
    {
      if (!MasterLock())
        return false;
      // The dialog starts from the source's present mode and hands back the new mode and code. If
      // it returns false, nothing has been changed yet.
      int mode = share.lockMode;
      std::string code;
      if (!services->showAndGetLock(mode, code))
        return false;
      // Only a new lock needs its state set; a changed one keeps the state it has. The record is
      // looked up again because the lock dialog ran in between and the earlier pointer may be
      // stale.
      if (button == ButtonAddLock)
      {
        if (CMediaSource* stored = GetShare(type, item.get()))
          stored->hasLock = CMediaSource::LockStateLocked;
      }
      // Code, mode and count go to the file in one save.
      settings.UpdateSource(type, share.name, "lockcode", code);
      settings.UpdateSource(type, share.name, "lockmode", TextUtils::Format("%i", mode));
      // Failures against the old code must not count against the new one.
      settings.UpdateSource(type, share.name, "badpwdcount", "0");
      SaveSources();
      NotifySourcesChanged();
      return true;
    }
    case ButtonRemoveLock:
    {
      if (!MasterLock() || !CGUIDialogYesNo::ShowAndGetInput(CVariant(750), CVariant(12335)))
        return false;
      if (CMediaSource* stored = GetShare(type, item.get()))
        stored->hasLock = CMediaSource::LockStateNone;
      settings.UpdateSource(type, share.name, "lockmode", "0");
      settings.UpdateSource(type, share.name, "lockcode", "0");
      settings.UpdateSource(type, share.name, "badpwdcount", "0");
      SaveSources();
      NotifySourcesChanged();
      return true;
    }
    case ButtonResetLock:
      if (!MasterLock())
        return false;
      // Code and mode stay as they are. Only the count returns to 0, so RetriesUsedUp no longer
      // holds and the code can be tried again.
      settings.UpdateSource(type, share.name, "badpwdcount", "0");
      SaveSources();
      NotifySourcesChanged();
      return true;
    case ButtonReactivateLock:
      if (RetriesUsedUp(share))
        return false;
      g_passwordManager.LockSource(type, share.name, true);
      return true;
    default:
      return false;
  }
}

// Offers the current picture, a folder.jpg in the item's folder and no picture, the first two only
// if they exist. The "thumb:" paths are markers that are compared with the result below; a
// different result is the path of a picked image.
bool CGUIDialogContextMenu::OnSetThumb(const std::string& type, const CFileItem& item,
                                       const CMediaSource& share)
{
  const auto localized = [](int id) {
    return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
  };
  CFileItemList candidates;
  // The source's own thumbnail takes precedence over the art of the list item.
  const std::string current = !share.thumbnail.empty() ? share.thumbnail : item.GetArt("thumb");
  if (!current.empty())
  {
    auto entry = std::make_shared<CFileItem>("thumb://Current", false);
    entry->SetArt("thumb", current);
    entry->SetLabel(localized(20016));
    candidates.Add(entry);
  }
  const std::string folderThumb = PathUtils::AddFileToFolder(item.GetPath(), "folder.jpg");
  if (XFILE::CFile::Exists(folderThumb))
  {
    auto entry = std::make_shared<CFileItem>("thumb://Local", false);
    entry->SetArt("thumb", folderThumb);
    entry->SetLabel(localized(20017));
    candidates.Add(entry);
  }
  auto none = std::make_shared<CFileItem>("thumb://None", false);
  none->SetIconImage(item.GetIconImage());
  none->SetLabel(localized(20018));
  candidates.Add(none);

  std::vector<CMediaSource> drives;
  CMediaManager::GetInstance().GetLocalDrives(drives);
  std::string result;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(candidates, drives, localized(1030), result, nullptr,
                                              21371))
    return false;
  // Keeping the current picture counts as success but needs neither a save nor a message.
  if (result == "thumb://Current")
    return true;
  if (result == "thumb://Local")
    result = folderThumb;
  else if (result == "thumb://None")
    result.clear();

  // A source marked ignore does not get its picture in the sources settings; it goes to the
  // texture database under the item's path.
  if (!share.ignore)
  {
    CMediaSourceSettings::Get().UpdateSource(type, share.name, "thumbnail", result);
    SaveSources();
  }
  else if (!result.empty())
  {
    CTextureDatabase database;
    if (database.Open())
      database.SetTextureForPath(item.GetPath(), "thumb", result);
  }
  NotifySourcesChanged();
  return true;
}
