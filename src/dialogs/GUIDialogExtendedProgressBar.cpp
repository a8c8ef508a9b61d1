/*
 * Shows several background tasks in turn in one strip and settles who frees each task's handle.
 * GetHandle lists a new handle and opens the strip. The task then writes to the handle while
 * UpdateDisplay, called from DoProcess, reads one handle at a time and deletes the finished ones.
 * The dialog's lock guards the list, each handle's own lock guards its strings, and an atomic
 * state decides who deletes it.
 */
#include "dialogs/GUIDialogExtendedProgressBar.h"

#include "core/FrameClock.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"

namespace
{
constexpr int ControlTitle = 30;
constexpr int ControlText = 31;
constexpr int ControlBar = 32;
} // namespace

void CGUIDialogProgressBarHandle::SetTitle(const std::string& title)
{
  CScopedLock lock(m_critSection);
  m_strTitle = title;
}

void CGUIDialogProgressBarHandle::SetText(const std::string& text)
{
  CScopedLock lock(m_critSection);
  m_strText = text;
}

// The owner must not touch the handle after this call: once Finished is stored, UpdateDisplay may
// delete it at any moment. An old state of Orphaned means the dialog is gone, so the deletion
// falls to this side.
void CGUIDialogProgressBarHandle::SetFinished()
{
  if (m_state.exchange(Finished) == Orphaned)
    delete this;
}

void CGUIDialogProgressBarHandle::Release()
{
  State expected = Live;
  // The exchange fails only when the owner has already finished, and then the handle is deleted
  // here. As both sides change the state atomically, just one of them deletes.
  if (!m_state.compare_exchange_strong(expected, Orphaned))
    delete this;
}

std::string CGUIDialogProgressBarHandle::GetTitle() const
{
  CScopedLock lock(m_critSection);
  return m_strTitle;
}

std::string CGUIDialogProgressBarHandle::GetText() const
{
  CScopedLock lock(m_critSection);
  return m_strText;
}

CGUIDialogExtendedProgressBar::CGUIDialogExtendedProgressBar()
    : CGUIDialog(WindowDialogExtendedProgress, "DialogExtendedProgressBar.xml",
                 DialogModalityType::NONMODAL)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
}

CGUIDialogExtendedProgressBar::~CGUIDialogExtendedProgressBar()
{
  for (CGUIDialogProgressBarHandle* handle : m_handles)
    handle->Release();
}

CGUIDialogProgressBarHandle* CGUIDialogExtendedProgressBar::GetHandle(const std::string& strTitle)
{
  auto* handle = new CGUIDialogProgressBarHandle(strTitle);
  {
    CScopedLock lock(m_critSection);
    m_handles.push_back(handle);
  }
  // The handle has to be listed first, because a strip that finds no handles closes itself.
  Open();
  return handle;
}

bool CGUIDialogExtendedProgressBar::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      m_iCurrentItem = 0;
      m_iLastSwitchTime = CFrameClock::GetFrameTime();
      CGUIDialog::OnMessage(message);
      // From now: a start at time 0 would skip the first handles at once.
      UpdateDisplay(m_iLastSwitchTime);
      return true;
    case GuiMsgWindowDeinit:
      CGUIWindow::OnMessage(message);
      return true;
    default:
      return CGUIDialog::OnMessage(message);
  }
}

void CGUIDialogExtendedProgressBar::DoProcess(unsigned int currentTime,
                                              CDirtyRegionList& dirtyregions)
{
  if (m_active)
    UpdateDisplay(currentTime);
  CGUIDialog::DoProcess(currentTime, dirtyregions);
}

void CGUIDialogExtendedProgressBar::UpdateDisplay(unsigned int currentTime)
{
  std::string title, text;
  float percentage = -1.0f;
  {
    CScopedLock lock(m_critSection);
    // Runs backwards so that erasing an entry does not shift those still to be checked.
    for (std::size_t i = m_handles.size(); i-- > 0;)
    {
      if (!m_handles[i]->IsFinished())
        continue;
      delete m_handles[i];
      m_handles.erase(m_handles.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (m_handles.empty())
    {
      Close(false, 0, true, false);
      return;
    }
    // Deletions can leave the index past the end: index 2 with two handles left becomes 1.
    if (m_iCurrentItem >= m_handles.size())
      m_iCurrentItem = m_handles.size() - 1;
    // The unsigned difference stays right when the millisecond counter wraps.
    if (currentTime - m_iLastSwitchTime >= SwitchTimeMs)
    {
      m_iCurrentItem = (m_iCurrentItem + 1) % m_handles.size();
      m_iLastSwitchTime = currentTime;
    }
    const CGUIDialogProgressBarHandle* handle = m_handles[m_iCurrentItem];
    text = handle->GetText();
    title = handle->GetTitle();
    percentage = handle->GetPercentage();
  }
  CGUIMessage titleMessage(GuiMsgLabelSet, GetID(), ControlTitle);
  titleMessage.SetLabel(title);
  OnMessage(titleMessage);
  CGUIMessage textMessage(GuiMsgLabelSet, GetID(), ControlText);
  textMessage.SetLabel(text);
  OnMessage(textMessage);
  if (percentage > -1.0f)
  {
    SendMessage(GuiMsgVisible, ControlBar);
    // The fraction is cut off: 42.9 selects 42.
    SendMessage(GuiMsgItemSelect, ControlBar, static_cast<int>(static_cast<unsigned>(percentage)));
  }
}
