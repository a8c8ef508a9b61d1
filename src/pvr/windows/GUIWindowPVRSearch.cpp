/*
 * Searches the TV or radio guide and lists the hits together with an entry that opens the search
 * dialog. A search is requested by filling m_searchFilter, setting m_searchRequested and then
 * calling Refresh. During the refresh GetDirectory serves the previous list from m_listed, and
 * OnPrepareFileItems sees the request, runs Search and stores the new list in m_listed. A refresh
 * without a request therefore shows the old results and does not search again.
 */
#include "pvr/windows/GUIWindowPVRSearch.h"

#include "core/LocalizedStringServices.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/windows/GUIDialogPVRGuideSearch.h"
#include "pvr/windows/PVRGuideLinks.h"
#include "windows/GUIViewState.h"

namespace PVR
{
namespace
{
constexpr int ButtonClear = 38;
constexpr int ButtonPlayRecording = 40;
constexpr int ButtonInfo = 48;
constexpr int ButtonStopRecording = 79;
constexpr int ButtonDeleteTimer = 80;
constexpr int ButtonFindSimilar = 88;
constexpr unsigned int ReadOnlyType = 4;
// The progress dialog gets a frame at most this often while guides are
// searched.
constexpr unsigned int FrameMs = 100;

std::string Quoted(const std::string& title)
{
  return "\"" + title + "\"";
}

// Null for a missing channel, a channel without a guide, or a guide with nothing on air.
EPG::BroadcastRef BroadcastNow(const std::shared_ptr<CPVRChannel>& channel)
{
  const auto guide = channel != nullptr ? channel->GetEPG() : nullptr;
  return guide != nullptr ? guide->BroadcastNow() : nullptr;
}
} // namespace

CGUIWindowPVRSearch::CGUIWindowPVRSearch(bool radio)
    : CGUIWindowPVRBase(radio, radio ? WindowRadioSearch : WindowTvSearch, "MyPVRSearch.xml")
{}

CGUIWindowPVRSearch::~CGUIWindowPVRSearch() = default;

void CGUIWindowPVRSearch::OnWindowLoaded()
{
  CGUIMediaWindow::OnWindowLoaded();
  m_searchFilter.Reset();
}

bool CGUIWindowPVRSearch::OnItemContextButton(const std::shared_ptr<CFileItem>& item, int button)
{
  if (button != ButtonFindSimilar || item == nullptr)
    return false;
  // Starts from a reset filter, so that limits set in the dialog for an earlier search do not
  // narrow this one.
  m_searchFilter.Reset();
  std::string title;
  bool found = true;
  if (item->HasEPGInfoTag())
    title = item->GetEPGInfoTag()->Title();
  else if (item->HasPVRChannelInfoTag())
  {
    const auto now = BroadcastNow(item->GetPVRChannelInfoTag());
    found = now != nullptr;
    if (found)
      title = now->Title();
  }
  else if (item->HasPVRRecordingInfoTag())
  {
    found = !item->GetPVRRecordingInfoTag()->IsDeleted();
    if (found)
      title = item->GetPVRRecordingInfoTag()->m_strTitle;
  }
  else if (item->HasPVRTimerInfoTag())
  {
    const auto& timer = item->GetPVRTimerInfoTag();
    // The linked broadcast's title comes first; the timer's own title serves when none is linked.
    const auto broadcast = timer->LinkedBroadcast();
    title = broadcast != nullptr ? broadcast->Title() : timer->Title();
  }
  else
    found = false;
  m_searchFilter.m_strSearchTerm = found ? Quoted(title) : std::string();
  m_searchRequested = true;
  Refresh(true);
  return true;
}

void CGUIWindowPVRSearch::OpenSearchDialog()
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPVRGuideSearch>(
      WindowDialogPvrGuideSearch);
  if (dialog == nullptr)
    return;
  m_searchFilter.m_bIsRadio = m_isRadio;
  // The dialog works on the window's own filter through this pointer, so nothing has to be copied
  // back afterwards.
  dialog->SetFilter(&m_searchFilter);
  dialog->Open();
  if (dialog->WasConfirmed())
  {
    m_searchRequested = true;
    Refresh(true);
  }
}

bool CGUIWindowPVRSearch::GetDirectory(const std::string& path, CFileItemList& items)
{
  // Nothing to fetch: the listing is the last search's.
  items.Clear();
  items.SetPath(path);
  for (int i = 0; i < m_listed.Size(); ++i)
    items.Add(m_listed.Get(i));
  m_guiState.reset(CGUIViewState::GetViewState(GetID(), items));
  return true;
}

bool CGUIWindowPVRSearch::Search(CFileItemList& items)
{
  auto* progress = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
      WindowDialogProgress);
  if (progress != nullptr)
  {
    progress->SetHeading(CVariant{194});
    progress->SetText(CVariant{m_searchFilter.m_strSearchTerm});
    progress->ShowProgressBar(false);
    progress->SetCanCancel(true);
    progress->Open();
    progress->Progress();
  }
  CFileItemList found;
  bool cancelled = false;
  {
    // The graphics context is released while the search runs, so other threads can take it. The
    // block ends before the progress dialog is closed, which takes the context back first.
    unsigned int lastFrame = VrinThreads::SystemClockMillis();
    CScopedExit unlocked(CGraphicContext::GetInstance());
    EPG::CEpgContainer::GetInstance().GuideSearch(found, m_searchFilter, [&] {
      if (progress == nullptr)
        return false;
      const unsigned int now = VrinThreads::SystemClockMillis();
      // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 94 is 100 ms, so
      // a frame is due.
      if (now - lastFrame >= FrameMs)
      {
        lastFrame = now;
        progress->Progress();
      }
      // Checked on each call, not just when a frame is drawn; returning true asks the search to
      // stop.
      cancelled = progress->IsCanceled();
      return cancelled;
    });
  }
  if (progress != nullptr)
    progress->Close(false, 0, true, true);
  // Returns before items is touched, so partial hits in found are dropped and the caller keeps its
  // old entries.
  if (cancelled)
    return false;
  items.Clear();
  for (int i = 0; i < found.Size(); ++i)
  {
    SetInfoProperties(*found.Get(i));
    items.Add(found.Get(i));
  }
  return true;
}

void CGUIWindowPVRSearch::OnPrepareFileItems(CFileItemList& items)
{
  if (m_searchRequested)
  {
    // Cleared before the search, so that one request gives one search even if the list is prepared
    // again meanwhile. The message about no results needs a completed search, as a cancelled one
    // returns false.
    m_searchRequested = false;
    // Cancelled: the previous results stay.
    if (Search(items) && items.IsEmpty())
      CGUIDialogOK::ShowAndGetInput(CVariant{194}, CVariant{284});
    // After a cancel the old list still holds the search entry; it is removed here because it is
    // added again below. Going backwards keeps the indexes still to be visited valid.
    for (int i = items.Size() - 1; i >= 0; --i)
      if (PathUtils::PathEquals(items.Get(i)->GetPath(), SearchItemPath))
        items.Remove(i);
  }
  else if (!items.IsEmpty())
    return;

  // Reached after a search or with an empty list; a filled list without a request has returned
  // above, with its search entry already in place.
  auto search = std::make_shared<CFileItem>(SearchItemPath, true);
  search->SetLabel(GetServices<LocalizedStringServices>()->getLocalizedString(19140));
  search->SetLabelPreformatted(true);
  search->m_specialSort = SortSpecialOnTop;
  items.Add(search);
  // Keeps the finished list for GetDirectory: 3 hits give 4 entries, the search entry included.
  m_listed.Clear();
  for (int i = 0; i < items.Size(); ++i)
    m_listed.Add(items.Get(i));
}

void CGUIWindowPVRSearch::GetContextButtons(int itemNumber, CContextMenuButtons& buttons)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return;
  buttons.Add(ButtonClear, 19232);
  if (item->HasEPGInfoTag())
  {
    const auto& broadcast = item->GetEPGInfoTag();
    buttons.Add(ButtonInfo, 19047);
    // An existing timer rules out the record buttons: a running recording can be stopped, and
    // another timer deleted unless its type is read-only or unknown.
    const auto timerItem = TimerItemOf(*item);
    const auto timer = timerItem != nullptr ? timerItem->GetPVRTimerInfoTag() : nullptr;
    if (timer != nullptr)
    {
      const auto type = timer->Type();
      if (timer->IsRecording())
        buttons.Add(ButtonStopRecording, 19059);
      else if (type != nullptr && !type->HasAttribute(ReadOnlyType))
        buttons.Add(ButtonDeleteTimer, 19060);
    }
    else
      AddRecordButtons(*item, buttons);
    if (RecordingOfBroadcast(broadcast) != nullptr)
      buttons.Add(ButtonPlayRecording, 19687);
  }
  CGUIMediaWindow::GetContextButtons(itemNumber, buttons);
  CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowPVRSearch::OnContextButton(int itemNumber, int button)
{
  const auto item = ListedItem(itemNumber);
  if (item == nullptr)
    return false;
  if (OnBroadcastButton(*item, button))
    return true;
  switch (button)
  {
    case ButtonClear:
      // The pending request, the filter and the stored list go together; with m_listed left
      // filled, the refresh would bring the old hits back.
      m_searchRequested = false;
      m_searchFilter.Reset();
      m_listed.Clear();
      Refresh(true);
      return true;
    case ButtonPlayRecording:
      PlayBroadcast(*item, true);
      return true;
    case ButtonStopRecording:
      CancelTimer(*item, true);
      return true;
    case ButtonDeleteTimer:
      CancelTimer(*item, false);
      return true;
    default:
      return CGUIWindowPVRBase::OnContextButton(itemNumber, button);
  }
}

bool CGUIWindowPVRSearch::OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action)
{
  switch (action)
  {
    case ActionSelectItem:
    case ActionShowInfo:
    case ActionMouseLeftClick:
      // The search entry has no broadcast to show, so the path decides between the dialog and the
      // details.
      if (PathUtils::PathEquals(item->GetPath(), SearchItemPath))
        OpenSearchDialog();
      else
        OpenBroadcastInfo(*item);
      return true;
    case ActionRecord:
      ToggleTimerForItem(*item);
      return true;
    default:
      break;
  }
  return false;
}

bool CGUIWindowPVRSearch::OnMessage(CGUIMessage& message)
{
  if (!AcceptsMessage(message))
    return false;
  return CGUIWindowPVRBase::OnMessage(message);
}

} // namespace PVR
