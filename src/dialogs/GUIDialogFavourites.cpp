/*
 * Lists the favourites and lets the user run, move, rename, delete or give a picture to each.
 * m_favourites is loaded when the window opens and emptied when it closes. In between, an edit
 * changes it in memory, writes the whole list with Save and shows it again through UpdateList.
 * OnMessage and OnPopupMenu lead to the same handlers, which take a row index and do nothing when
 * InRange rejects it.
 */
#include "dialogs/GUIDialogFavourites.h"

#include "commands/Builtins.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/Directory.h"
#include "filesystem/library/Favourites.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "platform/win32/MediaManager.h"

namespace
{
constexpr int ControlList = 450;

// These ids must stay below 120, where OnPopupMenu starts to hand choices to CContextMenuManager.
enum MenuButton : unsigned int
{
  ButtonMoveUp = 1,
  ButtonMoveDown = 2,
  ButtonRemove = 3,
  ButtonRename = 4,
  ButtonThumb = 5,
};

// In C++ the remainder of a negative number is not positive, hence the added size: Wrap(-1, 5) is
// (-1 + 5) % 5 = 4, and Wrap(5, 5) is 0. The size must not be 0, which both callers rule out.
int Wrap(int index, int size)
{
  return ((index % size) + size) % size;
}
} // namespace

CGUIDialogFavourites::CGUIDialogFavourites()
    : CGUIDialog(WindowDialogFavourites, "DialogFavourites.xml"),
      m_favourites(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogFavourites::~CGUIDialogFavourites() = default;

bool CGUIDialogFavourites::InRange(int item) const
{
  return item >= 0 && item < m_favourites->Size();
}

bool CGUIDialogFavourites::Save()
{
  if (CFavourites::Save(*m_favourites))
    return true;
  CLog::Log(LOGERROR, "CGUIDialogFavourites::Save - the favourites could not be written");
  return false;
}

void CGUIDialogFavourites::OnInitWindow()
{
  XFILE::CDirectory::GetDirectory("favourites://", *m_favourites, "", 0);
  UpdateList();
  CGUIDialog::OnInitWindow();
}

bool CGUIDialogFavourites::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ControlList)
  {
    const int item = GetSelectedItem();
    switch (message.GetParam1())
    {
      case ActionSelectItem:
      case ActionMouseLeftClick:
        OnClick(item);
        return true;
      case ActionDeleteItem:
        OnDelete(item);
        return true;
      case ActionMouseRightClick:
      case ActionContextMenu:
        OnPopupMenu(item);
        return true;
      case ActionMoveItemUp:
        OnMoveItem(item, -1);
        return true;
      case ActionMoveItemDown:
        OnMoveItem(item, 1);
        return true;
      default:
        return false;
    }
  }
  if (message.GetMessage() == GuiMsgWindowDeinit)
  {
    // The base class handles the closing first. Then the list control drops its rows, and only
    // after that are the items it was bound to cleared.
    CGUIDialog::OnMessage(message);
    CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlList);
    OnMessage(reset);
    m_favourites->Clear();
    return true;
  }
  return CGUIDialog::OnMessage(message);
}

// The control writes its answer into the message's first parameter. The call goes to the base
// class directly, past this class's own OnMessage, and needs the cast because OnMessage is not
// const.
int CGUIDialogFavourites::GetSelectedItem() const
{
  CGUIMessage message(GuiMsgItemSelected, GetID(), ControlList);
  const_cast<CGUIDialogFavourites*>(this)->CGUIDialog::OnMessage(message);
  return message.GetParam1();
}

void CGUIDialogFavourites::UpdateList()
{
  int selected = GetSelectedItem();
  if (selected < 0)
    selected = 0;
  // The message carries a plain pointer to m_favourites, which stays owned by the dialog. The
  // selected row is sent along so that binding again does not lose it.
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlList, selected, 0, m_favourites.get());
  OnMessage(bind);
}

// An empty list or a missing selection gives a blank item, not null. The offset wraps: with five
// rows and row 4 selected, an offset of 1 gives row 0.
std::shared_ptr<CFileItem> CGUIDialogFavourites::GetCurrentListItem(int offset)
{
  const int size = m_favourites->Size();
  const int selected = GetSelectedItem();
  if (size == 0 || selected < 0)
    return std::make_shared<CFileItem>();
  return m_favourites->Get(Wrap(selected + offset, size));
}

void CGUIDialogFavourites::OnClick(int item)
{
  if (!InRange(item))
    return;
  // Read before closing: the closing clears the list.
  const std::string command = m_favourites->Get(item)->GetPath();
  const std::string label = m_favourites->Get(item)->GetLabel();
  Close();
  // Checked before sending, so that a favourite with an unknown command is reported to the user by
  // a toast instead of being passed on.
  if (!CBuiltins::GetInstance().HasCommand(command))
  {
    CLog::Log(LOGERROR, "CGUIDialogFavourites: the favourite '%s' names no command: %s",
              label.c_str(), command.c_str());
    CGUIDialogKaiToast::QueueNotification(
        CGUIDialogKaiToast::Error, label,
        GetServices<LocalizedStringServices>()->getLocalizedString(14078));
    return;
  }
  CGUIMessage execute(GuiMsgExecute, 0, GetID());
  if (!command.empty())
    execute.SetStringParam(command);
  CGUIWindowManager::GetInstance().SendMessage(execute);
}

void CGUIDialogFavourites::OnPopupMenu(int item)
{
  if (!InRange(item))
    return;
  // This shared pointer keeps the item alive while the menu is open. The item is marked as
  // selected only for that time.
  const std::shared_ptr<CFileItem> favourite = m_favourites->Get(item);
  favourite->Select(true);
  CContextMenuButtons choices;
  if (m_favourites->Size() > 1)
  {
    choices.Add(ButtonMoveUp, 13332);
    choices.Add(ButtonMoveDown, 13333);
  }
  choices.Add(ButtonRemove, 15015);
  choices.Add(ButtonRename, 118);
  choices.Add(ButtonThumb, 20019);
  CContextMenuManager::Get().AddVisibleItems(favourite, choices);
  const int choice = CGUIDialogContextMenu::ShowAndGetChoice(choices);
  favourite->Select(false);

  switch (choice)
  {
    case ButtonMoveUp:
      OnMoveItem(item, -1);
      break;
    case ButtonMoveDown:
      OnMoveItem(item, 1);
      break;
    case ButtonRemove:
      OnDelete(item);
      break;
    case ButtonRename:
      OnRename(item);
      break;
    case ButtonThumb:
      OnSetThumb(item);
      break;
    default:
      // Ids from 120 up come from the entries that AddVisibleItems put in. The -1 of a menu closed
      // without a choice falls through and does nothing.
      if (choice >= 120)
        CContextMenuManager::Get().OnClick(static_cast<unsigned int>(choice), favourite);
      break;
  }
}

void CGUIDialogFavourites::OnMoveItem(int item, int amount)
{
  if (!InRange(item) || m_favourites->Size() < 2)
    return;
  // Moving up from row 0 of five gives Wrap(-1, 5) = 4, so the first and last rows change places
  // and the rows between them stay put.
  const int target = Wrap(item + amount, m_favourites->Size());
  m_favourites->Swap(item, target);
  Save();
  // The selection moves first because UpdateList reads it back and binds the list with it; in the
  // other order the highlight would stay behind on the old row.
  SendMessage(GuiMsgItemSelect, ControlList, target);
  UpdateList();
}

void CGUIDialogFavourites::OnDelete(int item)
{
  if (!InRange(item))
    return;
  // Copied now, as the toast names the favourite after its row has been removed.
  const std::string label = m_favourites->Get(item)->GetLabel();
  m_favourites->Remove(item);
  // The row goes at once: the toast says whether that lasts.
  const auto localized = [](int id) {
    return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
  };
  if (Save())
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, localized(1036),
                                          CLocalizedFormat::Format(39941, {label}));
  else
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, localized(1036),
                                          localized(39942));
  // The same index now holds the following favourite. After the last of five rows is removed, item
  // 4 is no longer below the size of 4, so row 3 is selected.
  SendMessage(GuiMsgItemSelect, ControlList, item < m_favourites->Size() ? item : item - 1);
  UpdateList();
}

void CGUIDialogFavourites::OnRename(int item)
{
  if (!InRange(item))
    return;
  const std::shared_ptr<CFileItem> favourite = m_favourites->Get(item);
  // The typed text is only ever a label; the command stays as it was.
  std::string label = favourite->GetLabel();
  // A cancelled input leaves the label alone; the save and the refresh below run either way.
  if (CKeyboardDialogs::ShowAndGetInput(label, CVariant(16008), false, false))
    favourite->SetLabel(label);
  Save();
  UpdateList();
}

// The candidates carry marker paths instead of real files, and the result is compared with these
// markers. The current picture is offered only if the favourite has one; the entry for none is
// there in any case.
void CGUIDialogFavourites::OnSetThumb(int item)
{
  if (!InRange(item))
    return;
  const std::shared_ptr<CFileItem> favourite = m_favourites->Get(item);
  const auto localized = [](int id) {
    return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
  };

  CFileItemList candidates;
  if (favourite->HasArt("thumb"))
  {
    auto current = std::make_shared<CFileItem>("thumb://Current", false);
    current->SetArt("thumb", favourite->GetArt("thumb"));
    current->SetLabel(localized(20016));
    candidates.Add(current);
  }
  auto none = std::make_shared<CFileItem>("thumb://None", false);
  none->SetIconImage(favourite->GetIconImage());
  none->SetLabel(localized(20018));
  candidates.Add(none);

  std::vector<CMediaSource> drives;
  CMediaManager::GetInstance().GetLocalDrives(drives);
  std::string result;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(candidates, drives, localized(1030), result, nullptr,
                                              21371))
    return;
  // The marker for none clears the art and the marker for the current picture leaves it alone.
  // Another result is the path of the picked image and is stored as it is.
  if (result == "thumb://None")
    favourite->SetArt("thumb", "");
  else if (result != "thumb://Current")
    favourite->SetArt("thumb", result);
  Save();
  UpdateList();
}
