/*
 * Keeps one container visible out of those registered and carries the item list, selection and
 * focus over when that choice changes. AddView collects containers, SetCurrentView works out which
 * of them the skin allows now and picks one, and SetItems then binds the list to it. The current
 * view is an index into the visible views, which are rebuilt on each SetCurrentView, so the index
 * means nothing against an older or newer list. Methods that use the index check its range first
 * and do nothing, or return -1, when no view is current.
 */
#include "windows/GUIViewControl.h"

#include "core/LocalizedFormat.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/IGUIContainer.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"

namespace
{

constexpr uint32_t ViewAsFormat = 534;

// Packs type and id as SetCurrentView unpacks them: type 3 with id 50 gives 3 * 65536 + 50 =
// 196658. The id must fit in 16 bits or it would spill into the type.
int ViewMode(const IGUIContainer* view)
{
  return (static_cast<int>(view->GetType()) << 16) | view->GetID();
}

} // namespace

// The registered pointers are borrowed, so this has to run before the window's controls are
// destroyed. The bound item list and the window and control ids stay as they were.
void CGUIViewControl::Reset()
{
  m_currentView = -1;
  m_visibleViews.clear();
  m_allViews.clear();
}

void CGUIViewControl::AddView(const CGUIControl* control)
{
  // The IsContainer test is what makes the downcast below valid.
  if (control == nullptr || !control->IsContainer())
    return;
  // The window owns its controls; the view control only sends them messages.
  m_allViews.push_back(const_cast<IGUIContainer*>(static_cast<const IGUIContainer*>(control)));
}

void CGUIViewControl::SetCurrentView(int viewMode, bool)
{
  // Taken before UpdateViewVisibility, because the index refers to the list that call rebuilds.
  IGUIContainer* previous = nullptr;
  if (m_currentView >= 0 && m_currentView < static_cast<int>(m_visibleViews.size()))
    previous = m_visibleViews[m_currentView];

  UpdateViewVisibility();

  const int type = (viewMode >> 16) & 0xffff;
  const int id = viewMode & 0xffff;
  // Falls back in steps: exact type and id, any view of the type, the plain form of a big type,
  // any list, then the first visible view. A view mode of 0 matches the first visible view at
  // once.
  int view = GetView(type, id);
  if (view < 0)
    view = GetView(type, 0);
  if (view < 0 && type == IGUIContainer::VIEW_TYPE_BIG_ICON)
    view = GetView(IGUIContainer::VIEW_TYPE_ICON, 0);
  if (view < 0 && type == IGUIContainer::VIEW_TYPE_BIG_INFO)
    view = GetView(IGUIContainer::VIEW_TYPE_INFO, 0);
  if (view < 0)
    view = GetView(IGUIContainer::VIEW_TYPE_LIST, 0);
  if (view < 0)
    view = 0;
  // With nothing visible the old index stays, but the range checks elsewhere reject it against the
  // empty list.
  if (m_visibleViews.empty())
    return;

  m_currentView = view;
  IGUIContainer* chosen = m_visibleViews[view];
  // Goes through all registered views, not just the visible ones, so a container whose condition
  // has turned false is hidden too.
  for (IGUIContainer* registered : m_allViews)
    registered->SetVisible(false);
  chosen->SetVisible(true);

  if (chosen == previous)
    return;

  int item = -1;
  bool hadFocus = false;
  if (previous != nullptr)
  {
    // Focus and selection are read before the reset, which may make the old container lose them.
    hadFocus = previous->HasFocus();
    item = GetSelectedItem(previous);
    CGUIMessage reset(GuiMsgLabelReset, m_parentWindow, previous->GetID());
    previous->OnMessage(reset);
  }

  UpdateContents(chosen, item);

  // Focus moves only if the old view had it, so switching views from another control doesn't pull
  // focus away from that control.
  if (hadFocus)
  {
    CGUIMessage focus(GuiMsgSetfocus, m_parentWindow, chosen->GetID(), 0);
    CGUIWindowManager::GetInstance().SendMessage(focus, m_parentWindow);
  }

  UpdateViewAsControl(chosen->GetLabel());
}

// Keeps a pointer and no copy: the list must outlive its use here or be replaced by another call.
void CGUIViewControl::SetItems(CFileItemList& items)
{
  m_fileItems = &items;
  UpdateView();
}

void CGUIViewControl::UpdateView()
{
  if (m_currentView < 0 || m_currentView >= static_cast<int>(m_visibleViews.size()))
    return;
  const IGUIContainer* view = m_visibleViews[m_currentView];
  const int item = GetSelectedItem(view);
  // The old selection is checked against the list as it is now: with item 7 selected and only 5
  // items left, GetSelectedItem gives -1 and the view is bound at item 0.
  UpdateContents(view, item < 0 ? 0 : item);
}

int CGUIViewControl::GetSelectedItem(const IGUIContainer* control) const
{
  if (control == nullptr || m_fileItems == nullptr)
    return -1;
  // The container answers by writing its selection into the message's first parameter, read back
  // once SendMessage returns.
  CGUIMessage message(GuiMsgItemSelected, m_parentWindow, control->GetID());
  CGUIWindowManager::GetInstance().SendMessage(message, m_parentWindow);
  const int selected = message.GetParam1();
  // A container may answer anything; only an index into the list counts.
  if (selected < 0 || selected >= m_fileItems->Size())
    return -1;
  return selected;
}

int CGUIViewControl::GetSelectedItem() const
{
  if (m_currentView < 0 || m_currentView >= static_cast<int>(m_visibleViews.size()))
    return -1;
  return GetSelectedItem(m_visibleViews[m_currentView]);
}

std::string CGUIViewControl::GetSelectedItemPath() const
{
  const int selected = GetSelectedItem();
  if (selected < 0)
    return std::string();
  // A selection of 0 or more implies that a list is set, so the pointer needs no check of its own.
  const CFileItemPtr item = m_fileItems->Get(selected);
  return item ? item->GetPath() : std::string();
}

void CGUIViewControl::SetSelectedItem(int item)
{
  if (m_fileItems == nullptr || item < 0 || item >= m_fileItems->Size())
    return;
  if (m_currentView < 0 || m_currentView >= static_cast<int>(m_visibleViews.size()))
    return;
  CGUIMessage message(GuiMsgItemSelect, m_parentWindow, m_visibleViews[m_currentView]->GetID(),
                      item);
  CGUIWindowManager::GetInstance().SendMessage(message, m_parentWindow);
}

void CGUIViewControl::SetSelectedItem(const std::string& itemPath)
{
  if (m_fileItems == nullptr || itemPath.empty())
    return;
  std::string wanted = itemPath;
  // The end slash is dropped on both sides, so a folder matches with or without it. The first
  // match wins; with no match the selection stays.
  PathUtils::RemoveSlashAtEnd(wanted);
  for (int i = 0; i < m_fileItems->Size(); ++i)
  {
    const CFileItemPtr item = m_fileItems->Get(i);
    if (!item)
      continue;
    std::string path = item->GetPath();
    PathUtils::RemoveSlashAtEnd(path);
    if (path == wanted)
    {
      SetSelectedItem(i);
      return;
    }
  }
}

void CGUIViewControl::SetFocused()
{
  if (m_currentView < 0 || m_currentView >= static_cast<int>(m_visibleViews.size()))
    return;
  CGUIMessage message(GuiMsgSetfocus, m_parentWindow, m_visibleViews[m_currentView]->GetID(), 0);
  CGUIWindowManager::GetInstance().SendMessage(message, m_parentWindow);
}

void CGUIViewControl::Clear()
{
  if (m_currentView < 0 || m_currentView >= static_cast<int>(m_visibleViews.size()))
    return;
  CGUIMessage message(GuiMsgLabelReset, m_parentWindow, m_visibleViews[m_currentView]->GetID());
  CGUIWindowManager::GetInstance().SendMessage(message, m_parentWindow);
}

bool CGUIViewControl::HasControl(int controlID) const
{
  // Searches hidden views too, unlike GetViewModeByID, which finds only visible ones.
  for (const IGUIContainer* view : m_allViews)
  {
    if (view->GetID() == controlID)
      return true;
  }
  return false;
}

int CGUIViewControl::GetCurrentControl() const
{
  if (m_currentView < 0 || m_currentView >= static_cast<int>(m_visibleViews.size()))
    return -1;
  return m_visibleViews[m_currentView]->GetID();
}

int CGUIViewControl::GetViewModeNumber(int number) const
{
  if (m_visibleViews.empty())
    return 0;
  // A number out of range falls back to the first visible view.
  if (number < 0 || number >= static_cast<int>(m_visibleViews.size()))
    number = 0;
  return ViewMode(m_visibleViews[number]);
}

int CGUIViewControl::GetViewModeByID(int id) const
{
  for (const IGUIContainer* view : m_visibleViews)
  {
    if (view->GetID() == id)
      return ViewMode(view);
  }
  return 0;
}

int CGUIViewControl::GetNextViewMode(int direction) const
{
  if (m_visibleViews.empty())
    return 0;
  const int count = static_cast<int>(m_visibleViews.size());
  // The remainder keeps the sign in C++: from view 0 of 3 with direction -1 it is -1, and adding 3
  // wraps to view 2.
  int next = (m_currentView + direction) % count;
  if (next < 0)
    next += count;
  return ViewMode(m_visibleViews[next]);
}

void CGUIViewControl::UpdateContents(const IGUIContainer* control, int currentItem) const
{
  if (control == nullptr || m_fileItems == nullptr)
    return;
  CGUIMessage message(GuiMsgLabelBind, m_parentWindow, control->GetID(), currentItem, 0,
                      m_fileItems);
  CGUIWindowManager::GetInstance().SendMessage(message, m_parentWindow);
}

void CGUIViewControl::UpdateViewAsControl(const std::string& viewLabel)
{
  // Each label carries its index in the visible views, the number GetViewModeNumber takes. The
  // message points at this local, so the receiver must be done with it when SendMessage returns.
  SpinLabels labels;
  for (size_t i = 0; i < m_visibleViews.size(); ++i)
    labels.emplace_back(CLocalizedFormat::Format(ViewAsFormat, {m_visibleViews[i]->GetLabel()}),
                        static_cast<int>(i));
  CGUIMessage choices(GuiMsgSetLabels, m_parentWindow, m_viewAsControl, m_currentView, 0, &labels);
  CGUIWindowManager::GetInstance().SendMessage(choices, m_parentWindow);

  CGUIMessage label(GuiMsgLabelSet, m_parentWindow, m_viewAsControl);
  label.SetLabel(CLocalizedFormat::Format(ViewAsFormat, {viewLabel}));
  CGUIWindowManager::GetInstance().SendMessage(label, m_parentWindow);
}

void CGUIViewControl::UpdateViewVisibility()
{
  // Through the table the views' conditions were registered with.
  GetServices<GUIInfoManagerServices>()->resetCache();
  m_visibleViews.clear();
  for (IGUIContainer* view : m_allViews)
  {
    // Views without a condition always qualify. The others are evaluated afresh after the cache
    // reset, then asked for the result. Registration order is kept, which decides the first match
    // in GetView.
    if (!view->HasVisibleCondition())
    {
      m_visibleViews.push_back(view);
      continue;
    }
    view->UpdateVisibility();
    if (view->IsVisibleFromSkinCondition())
      m_visibleViews.push_back(view);
  }
}

// A 0 for type or id matches anything; the result is an index into the visible views, or -1.
int CGUIViewControl::GetView(int type, int id) const
{
  for (size_t i = 0; i < m_visibleViews.size(); ++i)
  {
    const IGUIContainer* view = m_visibleViews[i];
    if ((type == 0 || view->GetType() == type) && (id == 0 || view->GetID() == id))
      return static_cast<int>(i);
  }
  return -1;
}
