/*
 * Keeps the entries in m_vecList and treats the marks on them as the real selection. SetSelected
 * and clicks change the marks; OnInitWindow and RecordSelection turn them into m_selectedIndices
 * and m_selectedItem. On opening, one list control is picked as the current view and bound to
 * m_vecList, and the other is hidden. On closing, the marks are recorded before the entries are
 * cleared, so the results can be read afterwards.
 */
#include "dialogs/GUIDialogSelect.h"

#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"

namespace
{
constexpr int ControlNumberOfItems = 2;
constexpr int ControlSimpleList = 3;
constexpr int ControlExtraButton = 5;
constexpr int ControlDetailedList = 6;
} // namespace

CGUIDialogSelect::CGUIDialogSelect()
    : CGUIDialogBoxBase(WindowDialogSelect, "DialogSelect.xml"),
      m_vecList(std::make_unique<CFileItemList>())
{
  m_showsBody = false;
}

CGUIDialogSelect::~CGUIDialogSelect() = default;

// Also drops the results of the last showing, so it belongs before filling the list and not
// between closing and reading.
void CGUIDialogSelect::Reset()
{
  m_bButtonEnabled = false;
  m_buttonLabel = -1;
  m_bButtonPressed = false;
  m_useDetails = false;
  m_multiSelection = false;
  m_selectedItem.reset();
  m_vecList->Clear();
  m_selectedIndices.clear();
}

// Returns the index of the new entry, which SetSelected accepts: the first Add after a Reset gives
// 0, the next 1.
int CGUIDialogSelect::Add(const std::string& strLabel)
{
  m_vecList->Add(std::make_shared<CFileItem>(strLabel));
  return m_vecList->Size() - 1;
}

// Makes a new item from the caller's, so marks set by the dialog go on its own object.
int CGUIDialogSelect::Add(const CFileItem& item)
{
  m_vecList->Add(std::make_shared<CFileItem>(item));
  return m_vecList->Size() - 1;
}

// Replaces the entries one by one with new items; the source list must hold no null entry, since
// each is dereferenced.
void CGUIDialogSelect::SetItems(const CFileItemList& items)
{
  m_vecList->Clear();
  for (int i = 0; i < items.Size(); ++i)
    m_vecList->Add(std::make_shared<CFileItem>(*items.Get(i)));
}

void CGUIDialogSelect::Sort(bool)
{
  m_vecList->Sort(SortByLabel, SortOrderDescending);
}

int CGUIDialogSelect::GetItemCount() const
{
  return m_vecList->Size();
}

// Marks an entry before opening; an index outside the list is ignored. Indices are stored in call
// order and may repeat until OnInitWindow rebuilds them from the marks: with several choices
// allowed, 4, 1, 4 becomes 1, 4.
void CGUIDialogSelect::SetSelected(int iSelected)
{
  if (iSelected < 0 || iSelected >= m_vecList->Size())
    return;
  const std::shared_ptr<CFileItem> item = m_vecList->Get(iSelected);
  if (!item)
    return;
  if (!m_multiSelection || !m_selectedItem ||
      (!m_selectedIndices.empty() && iSelected < m_selectedIndices.back()))
    m_selectedItem = item;
  item->Select(true);
  m_selectedIndices.push_back(iSelected);
}

// Marks the first entry whose label matches exactly; later entries with the same label stay
// unmarked, and no match changes nothing.
void CGUIDialogSelect::SetSelected(const std::string& strSelectedLabel)
{
  if (strSelectedLabel.empty())
    return;
  for (int i = 0; i < m_vecList->Size(); ++i)
  {
    if (m_vecList->Get(i)->GetLabel() == strSelectedLabel)
    {
      SetSelected(i);
      return;
    }
  }
}

void CGUIDialogSelect::SetSelected(const std::vector<int>& selectedIndexes)
{
  for (int index : selectedIndexes)
    SetSelected(index);
}

void CGUIDialogSelect::EnableButton(bool enable, int label)
{
  m_bButtonEnabled = enable;
  m_buttonLabel = label;
  // While closed it is enough to store the values, as OnInitWindow calls SetupButton.
  if (m_active)
    SetupButton();
}

int CGUIDialogSelect::GetSelectedIndex() const
{
  return m_selectedIndices.empty() ? -1 : m_selectedIndices.front();
}

std::shared_ptr<CFileItem> CGUIDialogSelect::GetSelectedFileItem() const
{
  return m_selectedItem ? m_selectedItem : std::make_shared<CFileItem>();
}

// Walks the list in order, so the indices come out ascending and the item is the first marked one:
// marks on 3 and 1 give 1, 3 and entry 1. The shared pointer keeps that item alive after the list
// is cleared.
void CGUIDialogSelect::RecordSelection()
{
  m_selectedIndices.clear();
  m_selectedItem.reset();
  for (int i = 0; i < m_vecList->Size(); ++i)
  {
    if (!m_vecList->Get(i)->IsSelected())
      continue;
    m_selectedIndices.push_back(i);
    if (!m_selectedItem)
      m_selectedItem = m_vecList->Get(i);
  }
}

// Brings the extra button in line with the stored state; a negative label id gives it an empty
// text.
void CGUIDialogSelect::SetupButton()
{
  if (m_bButtonEnabled)
  {
    CGUIMessage label(GuiMsgLabelSet, GetID(), ControlExtraButton);
    label.SetLabel(m_buttonLabel < 0 ? std::string()
                                     : GetServices<LocalizedStringServices>()->getLocalizedString(
                                           static_cast<uint32_t>(m_buttonLabel)));
    OnMessage(label);
    SendMessage(GuiMsgVisible, ControlExtraButton);
  }
  else
    SendMessage(GuiMsgHidden, ControlExtraButton);
}

bool CGUIDialogSelect::IsViewControl(int id) const
{
  for (int view : m_views)
  {
    if (view == id)
      return true;
  }
  return false;
}

// Asks the current view for its selected row; the answer comes back in the message's first
// parameter. Without a view the result is -1, which the click handler's range check turns away.
int CGUIDialogSelect::ViewSelectedItem()
{
  if (m_currentView == 0)
    return -1;
  CGUIMessage message(GuiMsgItemSelected, GetID(), m_currentView);
  CGUIDialogBoxBase::OnMessage(message);
  return message.GetParam1();
}

void CGUIDialogSelect::OnInitWindow()
{
  // The selection as the entries' marks say, in list order.
  std::shared_ptr<CFileItem> chosen = m_selectedItem;
  m_selectedIndices.clear();
  for (int i = 0; i < m_vecList->Size(); ++i)
  {
    if (!m_vecList->Get(i)->IsSelected())
      continue;
    m_selectedIndices.push_back(i);
    if (!chosen)
      chosen = m_vecList->Get(i);
  }
  m_selectedItem = chosen;

  const int wanted = m_useDetails ? ControlDetailedList : ControlSimpleList;
  // Falls back to the first list the skin has, or to 0 for none: with only control 6 present, a
  // request for the simple list still uses 6.
  m_currentView = IsViewControl(wanted) ? wanted : (m_views.empty() ? 0 : m_views.front());
  for (int view : m_views)
  {
    SendMessage(view == m_currentView ? GuiMsgVisible : GuiMsgHidden, view);
    if (view != m_currentView)
      SendMessage(GuiMsgLabelReset, view);
  }
  if (m_currentView != 0)
  {
    // The view gets a plain pointer to the list, which this dialog goes on owning.
    CGUIMessage bind(GuiMsgLabelBind, GetID(), m_currentView, 0, 0, m_vecList.get());
    CGUIDialogBoxBase::OnMessage(bind);
  }

  CGUIMessage count(GuiMsgLabelSet, GetID(), ControlNumberOfItems);
  count.SetLabel(CLocalizedFormat::ItemCount(m_vecList->Size()));
  OnMessage(count);

  // Several choices need a button to finish with, so this overrides whatever the caller passed to
  // EnableButton.
  if (m_multiSelection)
    EnableButton(true, 186);
  SetupButton();
  CGUIDialogBoxBase::OnInitWindow();

  // Comes after the binding, because the row index refers to the entries bound above.
  if (m_currentView != 0)
    SendMessage(GuiMsgItemSelect, m_currentView,
                m_selectedIndices.empty() ? 0 : m_selectedIndices.front());
}

bool CGUIDialogSelect::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      m_bButtonPressed = false;
      m_bConfirmed = false;
      CGUIDialogBoxBase::OnMessage(message);
      return true;
    case GuiMsgWindowDeinit:
    {
      // The base handles the closing first, while the entries still exist; RecordSelection must
      // then run before Clear, or there would be no marks left to read.
      CGUIDialogBoxBase::OnMessage(message);
      m_bButtonEnabled = false;
      m_useDetails = false;
      m_multiSelection = false;
      RecordSelection();
      m_vecList->Clear();
      m_buttonLabel = -1;
      CGUIMessage label(GuiMsgLabelSet, GetID(), ControlExtraButton);
      OnMessage(label);
      return true;
    }
    case GuiMsgSetfocus:
    {
      const int target = message.GetControlId();
      // Sends focus to the extra button when the list is empty, and from the other list to the
      // current one. Neither case can loop: the button is not a view, and the current view passes
      // the second test.
      if (IsViewControl(target))
      {
        if (m_vecList->IsEmpty() && m_bButtonEnabled)
        {
          SendMessage(GuiMsgSetfocus, ControlExtraButton);
          return true;
        }
        if (target != m_currentView && m_currentView != 0)
        {
          SendMessage(GuiMsgSetfocus, m_currentView);
          return true;
        }
      }
      break;
    }
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      const int action = message.GetParam1();
      if (IsViewControl(ControlSimpleList) && IsViewControl(sender) &&
          (action == ActionSelectItem || action == ActionMouseLeftClick))
      {
        const int index = ViewSelectedItem();
        if (index >= 0 && index < m_vecList->Size())
        {
          const std::shared_ptr<CFileItem> item = m_vecList->Get(index);
          // With several choices a click only toggles the mark and the dialog stays open until the
          // extra button is pressed.
          if (m_multiSelection)
            item->Select(!item->IsSelected());
          else
          {
            // Earlier marks must go first: with entry 2 preselected and 5 clicked, RecordSelection
            // would otherwise find both and GetSelectedIndex would return 2.
            for (int i = 0; i < m_vecList->Size(); ++i)
              m_vecList->Get(i)->Select(false);
            item->Select(true);
            m_bConfirmed = true;
            Close();
          }
        }
      }
      if (sender == ControlExtraButton)
      {
        m_selectedItem.reset();
        m_bButtonPressed = true;
        // With several choices the button means the marks are accepted; with a single choice only
        // IsButtonPressed tells of it.
        if (m_multiSelection)
          m_bConfirmed = true;
        Close();
      }
      return CGUIDialogBoxBase::OnMessage(message);
    }
    default:
      break;
  }
  return CGUIDialogBoxBase::OnMessage(message);
}

bool CGUIDialogSelect::OnBackAction()
{
  m_selectedItem.reset();
  m_selectedIndices.clear();
  m_bConfirmed = false;
  Close();
  return true;
}

// Either list id leads to the current view, so navigation in the skin may name the list that is
// hidden.
CGUIControl* CGUIDialogSelect::GetFirstFocusableControl(int id)
{
  if (IsViewControl(id))
  {
    if (m_currentView == 0)
      return nullptr;
    id = m_currentView;
  }
  return CGUIDialogBoxBase::GetFirstFocusableControl(id);
}

void CGUIDialogSelect::OnWindowLoaded()
{
  CGUIDialogBoxBase::OnWindowLoaded();
  m_views.clear();
  m_currentView = 0;
  // Only controls that are containers count as views. The simple list is tried first, which makes
  // it the fallback in OnInitWindow when both exist.
  for (int id : {ControlSimpleList, ControlDetailedList})
  {
    const CGUIControl* control = GetControl(id);
    if (control != nullptr && control->IsContainer())
      m_views.push_back(id);
  }
}

void CGUIDialogSelect::OnWindowUnload()
{
  // The ids are forgotten before the base unloads the window, so none of them outlives its
  // control.
  m_views.clear();
  m_currentView = 0;
  CGUIDialogBoxBase::OnWindowUnload();
}

void CGUIDialogSelect::OnDeinitWindow(int nextWindowID)
{
  // The view is reset before the base closes the window and before the entries are cleared.
  if (m_currentView != 0)
    SendMessage(GuiMsgLabelReset, m_currentView);
  CGUIDialogBoxBase::OnDeinitWindow(nextWindowID);
}
