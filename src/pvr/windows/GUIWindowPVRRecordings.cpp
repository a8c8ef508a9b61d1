/*
 * Lists TV or radio recordings, either the active or the deleted ones, and handles the actions on
 * them. m_deletedView picks the kind and ListingPath turns it into the path to load, so the flag
 * has to change before the path is asked for. Update loads that path through the base class, and
 * OnPrepareFileItems adds video details, art, channel and duration to the items. Changes go to the
 * shared CPVRRecordings collection and end either in a refresh or in RemoveShown with a queued
 * update. The manager may be absent, so the actions test the collection for null.
 */
#include "pvr/windows/GUIWindowPVRRecordings.h"

#include "audio/dsp/ActiveAEDSP.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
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
#include "pvr/recordings/PVRRecording.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimers.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/GUIWindowVideoNav.h"

namespace PVR
{

namespace
{
constexpr int ControlGroupItems = 5;
constexpr int ControlDeletedView = 7;
constexpr int ControlTrashLabel = 29;
constexpr const char* ActiveRoot = "pvr://recordings/active/";
constexpr const char* DeletedRoot = "pvr://recordings/deleted/";

constexpr int ActionPlay = 68;
constexpr int ActionLeftClick = 100;

// Values without a case in OnContextButton, such as ButtonFindSimilar and ButtonMenuHooks, travel
// on to the audio DSP handler and the base class, so the numbers must agree with theirs.
enum Button
{
  ButtonRename = 2,
  ButtonDelete = 3,
  ButtonPlayFromStart = 40,
  ButtonResume = 44,
  ButtonInfo = 48,
  ButtonMarkWatched = 56,
  ButtonMarkUnwatched = 57,
  ButtonFindSimilar = 88,
  ButtonMenuHooks = 95,
  ButtonUndelete = 105,
  ButtonEmptyTrash = 106,
  ButtonAudioDsp = 108,
};

constexpr int MenuHookRecording = 4;
constexpr int MenuHookDeletedRecording = 5;

// A length with its unit: "00:48" beside a title reads as a time of day.
std::string LengthText(int seconds)
{
  const auto format = [](uint32_t id, int value) {
    const std::string text = GetServices<LocalizedStringServices>()->getLocalizedString(id);
    return TextUtils::Format(text.c_str(), value);
  };
  // From 60 seconds up, adding 30 before the division rounds to the nearest minute: 89 gives 119 /
  // 60 = 1, and 90 gives 120 / 60 = 2.
  return seconds < 60 ? format(14045, seconds) : format(14044, (seconds + 30) / 60);
}

// Null while no manager exists, so callers must test the result. The shared pointer keeps the
// collection alive for as long as the caller holds it.
std::shared_ptr<CPVRRecordings> Recordings()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->RecordingsRef() : nullptr;
}

std::shared_ptr<CPVRTimers> Timers()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->TimersRef() : nullptr;
}

void QueueUpdate()
{
  if (CPVRManager* manager = CPVRManager::Existing())
    manager->QueueRecordingsUpdate();
}

bool HasYesNo()
{
  return CGUIWindowManager::GetInstance().GetWindow(WindowDialogYesNo) != nullptr;
}

// Items other than the parent-folder entry.
int ListedCount(const CFileItemList& items)
{
  int count = 0;
  for (int i = 0; i < items.Size(); ++i)
    if (!items.Get(i)->IsParentFolder())
      ++count;
  return count;
}
} // namespace

CGUIWindowPVRRecordings::CGUIWindowPVRRecordings(bool radio)
    : CGUIWindowPVRBase(radio, radio ? WindowRadioRecordings : WindowTvRecordings,
                        "MyPVRRecordings.xml")
{}

CGUIWindowPVRRecordings::~CGUIWindowPVRRecordings()
{
  // Detaches from the models first, so they no longer notify a window being torn down; the art
  // thread is then stopped before m_artLoader itself is destroyed.
  Follow(false);
  if (m_artLoader.IsLoading())
    m_artLoader.StopThread();
}

void CGUIWindowPVRRecordings::AttachObservers()
{
  Follow(true);
}

void CGUIWindowPVRRecordings::Follow(bool attach)
{
  // The temporary shared pointers live until the end of this statement, so the raw pointers stay
  // valid while FollowModels runs. The first two are null when there is no manager.
  FollowModels(attach, {Recordings().get(), Timers().get(), &CGUIInfoManager::GetInstance()});
}

void CGUIWindowPVRRecordings::OnWindowLoaded()
{
  CGUIMessage selected(GuiMsgSetSelected, GetID(), ControlGroupItems);
  OnMessage(selected);
}

std::string CGUIWindowPVRRecordings::ListingPath() const
{
  // Keeps the current folder if it lies under the root of the chosen view, else starts at that
  // root. With m_deletedView just set and the list in a folder below ActiveRoot, the prefix does
  // not match and the result is DeletedRoot.
  const std::string root = m_deletedView ? DeletedRoot : ActiveRoot;
  const std::string& current = m_vecItems->GetPath();
  return TextUtils::StartsWith(current, root) ? current : root;
}

bool CGUIWindowPVRRecordings::AtRoot() const
{
  const std::string& path = m_vecItems->GetPath();
  return path == ActiveRoot || path == DeletedRoot;
}

bool CGUIWindowPVRRecordings::OnAction(const CAction& action)
{
  // Below a root, back climbs one folder; at a root the action goes to the base class.
  if ((action.GetID() == ActionParentDir || action.GetID() == ActionNavBack) && !AtRoot())
  {
    GoParentFolder();
    return true;
  }
  return CGUIWindowPVRBase::OnAction(action);
}

bool CGUIWindowPVRRecordings::OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action)
{
  switch (action)
  {
    case ActionSelectItem:
    case ActionPlay:
    case ActionLeftClick:
      if (PlayItem(*item, false, true))
        return true;
      break;
    case ActionShowInfo:
      OpenRecordingInfo(*item);
      return true;
    case ActionDeleteItem:
      ConfirmAndDelete(*item);
      return true;
    default:
      break;
  }
  return false;
}

bool CGUIWindowPVRRecordings::OnMessage(CGUIMessage& message)
{
  if (!AcceptsMessage(message))
    return false;
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ControlGroupItems)
  {
    // The cast gives null if the skin lacks this control or uses another type for it; the grouping
    // then stays as it is.
    const auto* toggle = dynamic_cast<const CGUIButtonControl*>(GetControl(ControlGroupItems));
    if (const auto recordings = Recordings(); recordings != nullptr && toggle != nullptr)
      recordings->SetFolderGrouping(toggle->IsSelected());
    Refresh(true);
  }
  else if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ControlDeletedView)
  {
    if (const auto* toggle = dynamic_cast<const CGUIButtonControl*>(GetControl(ControlDeletedView)))
    {
      // Set before ListingPath is called, because that reads the flag to choose the root.
      m_deletedView = toggle->IsSelected();
      Update(ListingPath(), true);
    }
    return true;
  }
  else if (OnRefreshNotice(message, {1, 3, 4, 5, 8}, {9, 10}))
    return true;
  return CGUIWindowPVRBase::OnMessage(message);
}

void CGUIWindowPVRRecordings::GetContextButtons(int itemNumber, CContextMenuButtons& buttons)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return;
  const auto recording = item->HasPVRRecordingInfoTag() ? item->GetPVRRecordingInfoTag() : nullptr;
  const bool deleted = recording != nullptr && recording->IsDeleted();
  if (recording != nullptr)
  {
    buttons.Add(ButtonInfo, 19053);
    if (deleted)
    {
      buttons.Add(ButtonUndelete, 19290);
      buttons.Add(ButtonDelete, 19291);
      // With a single entry the delete button already does the same, so emptying is offered from
      // two entries up; the parent entry does not count.
      if (ListedCount(*m_vecItems) >= 2)
        buttons.Add(ButtonEmptyTrash, 19292);
    }
    else
    {
      buttons.Add(ButtonFindSimilar, 19003);
      buttons.Add(ButtonPlayFromStart, 12021);
      const std::string resume = ResumeLabel(*item);
      if (!resume.empty())
        buttons.Add(ButtonResume, resume);
    }
  }
  if (!deleted && item->m_bIsFolder)
  {
    buttons.Add(ButtonMarkUnwatched, 16104);
    buttons.Add(ButtonMarkWatched, 16103);
  }
  if (recording != nullptr && !deleted)
  {
    // A play count of 0 offers marking as watched, 1 or more marking as unwatched.
    if (recording->m_playCount > 0)
      buttons.Add(ButtonMarkUnwatched, 16104);
    else
      buttons.Add(ButtonMarkWatched, 16103);
    buttons.Add(ButtonRename, 118);
  }
  if (!deleted)
    buttons.Add(ButtonDelete, 117);
  auto* dsp = ActiveAE::CActiveAEDSP::Created();
  if (dsp != nullptr && dsp->IsProcessing())
    buttons.Add(ButtonAudioDsp, 15047);
  if (recording != nullptr)
  {
    CPVRManager* manager = CPVRManager::Existing();
    const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
    if (clients != nullptr &&
        clients->OffersMenuHooks(recording->ClientId(),
                                 deleted ? MenuHookDeletedRecording : MenuHookRecording))
      buttons.Add(ButtonMenuHooks, 19195);
  }
  if (!deleted)
    CGUIWindowPVRBase::GetContextButtons(itemNumber, buttons);
  CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowPVRRecordings::OnContextButton(int itemNumber, int button)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return false;
  if (button == ButtonPlayFromStart || button == ButtonResume)
  {
    // Tells PlayItem where to begin: 0 is the start, -1 asks for the resume point.
    item->m_startOffset = button == ButtonPlayFromStart ? 0 : -1;
    // If playback does not start, control runs on; the switch has no case for these two buttons,
    // so they reach the handlers in the last statement.
    if (PlayItem(*item, false, true))
      return true;
  }
  bool handled = false;
  switch (button)
  {
    case ButtonRename:
      handled = RenameItem(*item);
      break;
    case ButtonDelete:
      handled = ConfirmAndDelete(*item);
      break;
    case ButtonInfo:
      OpenRecordingInfo(*item);
      handled = true;
      break;
    case ButtonUndelete:
      handled = UndeleteItem(*item);
      break;
    case ButtonEmptyTrash:
      handled = ConfirmEmptyTrash(*item);
      break;
    default:
      break;
  }
  // Stops at the first handler that returns true. SetItemWatched turns away other buttons by
  // itself, and the base class is asked last.
  return handled || SetItemWatched(item, button) || HandleAudioDSPButton(*item, button) ||
         CGUIWindowPVRBase::OnContextButton(itemNumber, button);
}

void CGUIWindowPVRRecordings::RemoveShown(const CFileItem& item)
{
  // Matches by path and stops at the first hit, because Remove shifts the later indexes.
  for (int i = 0; i < m_vecItems->Size(); ++i)
    if (m_vecItems->Get(i)->GetPath() == item.GetPath())
    {
      m_vecItems->Remove(i);
      break;
    }
  m_viewControl.SetItems(*m_vecItems);
}

bool CGUIWindowPVRRecordings::ConfirmAndDelete(const CFileItem& item)
{
  // The parent entry can be a folder too and must be turned away, or deleting it would target the
  // folder above.
  if ((!item.HasPVRRecordingInfoTag() && !item.m_bIsFolder) || item.IsParentFolder() || !HasYesNo())
    return false;
  // The folder test comes first because a folder need not carry a recording tag, and reading a
  // missing tag would dereference null. Folders get 19113, recordings in the trash 19294, others
  // 19112.
  const int question = item.m_bIsFolder                             ? 19113
                       : item.GetPVRRecordingInfoTag()->IsDeleted() ? 19294
                                                                    : 19112;
  bool cancelled = false;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{122}, CVariant{question}, CVariant{""},
                                        CVariant{item.GetLabel()}, cancelled, CVariant{""},
                                        CVariant{117}, 0))
    return false;
  const auto recordings = Recordings();
  if (recordings == nullptr ||
      !(item.m_bIsFolder ? recordings->DeleteFolder(item) : recordings->DeleteRecording(item)))
    return false;
  QueueUpdate();
  RemoveShown(item);
  // Deleting the last recording in a subfolder leaves at most the parent entry, which ListedCount
  // skips, so the window climbs out instead of showing an empty folder.
  if (!AtRoot() && ListedCount(*m_vecItems) == 0)
    GoParentFolder();
  return true;
}

bool CGUIWindowPVRRecordings::UndeleteItem(const CFileItem& item)
{
  if (!item.HasPVRRecordingInfoTag() || !item.GetPVRRecordingInfoTag()->IsDeleted())
    return false;
  const auto recordings = Recordings();
  if (recordings == nullptr || !recordings->Undelete(item))
    return false;
  QueueUpdate();
  RemoveShown(item);
  if (m_vecItems->GetPath() != DeletedRoot && ListedCount(*m_vecItems) == 0)
    GoParentFolder();
  return true;
}

bool CGUIWindowPVRRecordings::ConfirmEmptyTrash(const CFileItem& item)
{
  // The item merely shows that the menu was opened on a deleted recording; the deletion below is
  // asked for the whole trash, not just this item's folder.
  if (!item.HasPVRRecordingInfoTag() || !item.GetPVRRecordingInfoTag()->IsDeleted() || !HasYesNo())
    return false;
  bool cancelled = false;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{19292}, CVariant{19293}, CVariant{""},
                                        CVariant{""}, cancelled, CVariant{""}, CVariant{117}, 0))
    return false;
  const auto recordings = Recordings();
  if (recordings == nullptr || !recordings->DeleteAllRecordingsFromTrash())
    return false;
  QueueUpdate();
  m_vecItems->Clear();
  m_viewControl.SetItems(*m_vecItems);
  if (m_vecItems->GetPath() != DeletedRoot)
    GoParentFolder();
  return true;
}

bool CGUIWindowPVRRecordings::RenameItem(const CFileItem& item)
{
  if (!item.HasPVRRecordingInfoTag())
    return false;
  // A copy, since the keyboard dialog edits the string in place; a cancelled dialog leaves the
  // tag's title alone.
  std::string title = item.GetPVRRecordingInfoTag()->m_strTitle;
  if (CKeyboardDialogs::ShowAndGetInput(title, CVariant{19041}, false, false))
  {
    const auto recordings = Recordings();
    if (recordings != nullptr && recordings->RenameRecording(item, title))
      Refresh(true);
  }
  // True even after a cancelled dialog or a failed rename, so that OnContextButton does not pass
  // the button on to further handlers.
  return true;
}

bool CGUIWindowPVRRecordings::SetItemWatched(const std::shared_ptr<CFileItem>& item, int button)
{
  if (button != ButtonMarkUnwatched && button != ButtonMarkWatched)
    return false;
  const auto recordings = Recordings();
  if (recordings == nullptr ||
      !recordings->SetRecordingsPlayCount(item, button == ButtonMarkWatched ? 1 : 0))
    return false;
  // Steps the selection on, from entry 3 to entry 4 for example, so recordings can be marked one
  // after another.
  const int next = m_viewControl.GetCurrentControl() > 0 ? m_viewControl.GetSelectedItem() + 1 : 0;
  m_viewControl.SetSelectedItem(next);
  Refresh(true);
  return true;
}

bool CGUIWindowPVRRecordings::Update(const std::string& path, bool)
{
  // Art loading was started for the old listing, so it is stopped before that listing is replaced.
  if (m_artLoader.IsLoading())
    m_artLoader.StopThread();
  const bool listed = CGUIWindowPVRBase::Update(path, true);
  if (m_deletedView && ListedCount(*m_vecItems) == 0)
  {
    // An empty trash falls back to the active recordings.
    m_deletedView = false;
    // Works only with the flag already cleared: ListingPath reads it and would otherwise return
    // the trash again.
    CGUIWindowPVRBase::Update(ListingPath(), true);
  }
  return listed;
}

void CGUIWindowPVRRecordings::UpdateButtons()
{
  if (auto* toggle = dynamic_cast<CGUIButtonControl*>(GetControl(ControlDeletedView)))
  {
    const auto recordings = Recordings();
    toggle->SetVisible(recordings != nullptr && recordings->AnyDeletedRecordings());
    // Update can clear m_deletedView without a click, so the toggle is brought in line with the
    // flag here.
    if (toggle->IsSelected() != m_deletedView)
    {
      toggle->SetSelected(m_deletedView);
      toggle->SetInvalid();
    }
  }
  CGUIWindowPVRBase::UpdateButtons();
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlTrashLabel);
  if (m_deletedView)
    label.SetLabel(GetServices<LocalizedStringServices>()->getLocalizedString(19179));
  OnMessage(label);
}

void CGUIWindowPVRRecordings::OnPrepareFileItems(CFileItemList& items)
{
  if (items.IsEmpty())
    return;
  // A second list over the same item objects, without the folders: what LoadVideoInfo fills in
  // shows up in items too.
  CFileItemList files;
  files.SetPath(items.GetPath());
  for (int i = 0; i < items.Size(); ++i)
    if (!items.Get(i)->m_bIsFolder)
      files.Add(items.Get(i));
  if (!files.IsEmpty())
  {
    CVideoDatabase database;
    if (database.Open())
    {
      CGUIWindowVideoNav::LoadVideoInfo(files, database, false);
      database.Close();
    }
    m_artLoader.Load(files);
  }
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& item = items.Get(i);
    if (!item->HasPVRRecordingInfoTag())
      continue;
    const auto& recording = item->GetPVRRecordingInfoTag();
    item->SetProperty("channel", recording->ChannelName());
    const int seconds = recording->GetDurationSeconds();
    // A length of 0 or less becomes an empty text, so an unknown length is not shown as zero.
    item->SetProperty("duration", seconds > 0 ? LengthText(seconds) : std::string());
  }
  CGUIWindowPVRBase::OnPrepareFileItems(items);
}

} // namespace PVR
