#include "scripting/lib/DialogProgress.h"

#include "core/Variant.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/Window.h"

namespace VRINAddon::vringui
{
namespace
{

constexpr const char* NotCreated = "Dialog not created.";

CCriticalSection& GuiLock()
{
  return CGraphicContext::GetInstance();
}

template<class T>
T* Fetch(int windowId)
{
  T* window = CGUIWindowManager::GetInstance().GetWindow<T>(windowId);
  if (!window)
    throw WindowException("Error: Window is NULL, this is not possible :-)");
  return window;
}

void SetLines(CGUIDialogBoxBase& box, std::string_view line1, std::string_view line2,
              std::string_view line3)
{
  const std::string_view lines[] = {line1, line2, line3};
  for (unsigned int i = 0; i < 3; ++i)
    if (!lines[i].empty())
      box.SetLine(i, CVariant(lines[i].data(), lines[i].size()));
}

bool Percentage(int percent)
{
  return static_cast<unsigned int>(percent) <= 100;
}

} // namespace

DialogProgress::DialogProgress() : m_hook(ThreadHook()) {}

DialogProgress::~DialogProgress()
{
  if (!m_dialog || !m_open)
    return;
  CBlockingCallGuard guard(m_hook);
  m_dialog->Close(false, 0, true, true);
}

CGUIDialogProgress* DialogProgress::Created() const
{
  if (!m_dialog)
    throw WindowException("%s", NotCreated);
  return m_dialog;
}

void DialogProgress::create(const std::string& heading, const std::string& line1,
                            const std::string& line2, const std::string& line3)
{
  CBlockingCallGuard guard(m_hook);
  CGUIDialogProgress* dialog = nullptr;
  {
    CScopedLock lock(GuiLock());
    dialog = Fetch<CGUIDialogProgress>(WindowDialogProgress);
    m_dialog = dialog;
    m_open = true;
    dialog->SetHeading(CVariant(heading));
    SetLines(*dialog, line1, line2, line3);
  }
  // Opens at once and does not wait for the close; it takes the GUI lock.
  dialog->Open();
}

void DialogProgress::update(int percent, std::string_view line1, std::string_view line2,
                            std::string_view line3)
{
  CGUIDialogProgress* dialog = Created();
  CBlockingCallGuard guard(m_hook);
  CScopedLock lock(GuiLock());
  if (Percentage(percent))
  {
    dialog->SetPercentage(percent);
    dialog->ShowProgressBar(true);
  }
  else
  {
    dialog->ShowProgressBar(false);
  }
  SetLines(*dialog, line1, line2, line3);
}

void DialogProgress::close()
{
  CGUIDialogProgress* dialog = Created();
  CBlockingCallGuard guard(m_hook);
  // Handed to the GUI thread and waited for: no GUI lock held meanwhile.
  dialog->Close(false, 0, true, true);
  m_open = false;
}

bool DialogProgress::iscanceled() const
{
  CGUIDialogProgress* dialog = Created();
  CBlockingCallGuard guard(m_hook);
  CScopedLock lock(GuiLock());
  return dialog->IsCanceled();
}

DialogProgressBG::DialogProgressBG() : m_hook(ThreadHook()) {}

DialogProgressBG::~DialogProgressBG()
{
  // Only this object's bar goes; the strip closes itself once none is left
  // and keeps showing the bars of others.
  if (m_handle && m_open)
    m_handle->SetFinished();
}

void DialogProgressBG::Created() const
{
  if (!m_created)
    throw WindowException("%s", NotCreated);
}

void DialogProgressBG::create(const std::string& heading, const std::string& message)
{
  CBlockingCallGuard guard(m_hook);
  CGUIDialogExtendedProgressBar* dialog = nullptr;
  {
    CScopedLock lock(GuiLock());
    dialog = Fetch<CGUIDialogExtendedProgressBar>(WindowDialogExtendedProgress);
  }
  // A second create starts a new bar; the old one is done with.
  if (m_handle && m_open)
    m_handle->SetFinished();
  // Opens the strip, waiting for the GUI thread: no GUI lock held here.
  CGUIDialogProgressBarHandle* handle = dialog->GetHandle(heading);
  CScopedLock lock(GuiLock());
  m_dialog = dialog;
  m_handle = handle;
  m_open = true;
  m_created = true;
  if (!message.empty())
    handle->SetText(message);
}

void DialogProgressBG::update(int percent, const std::string& heading, const std::string& message)
{
  Created();
  // The strip has deleted a finished bar.
  if (!m_open)
    return;
  CBlockingCallGuard guard(m_hook);
  CScopedLock lock(GuiLock());
  if (Percentage(percent))
    m_handle->SetPercentage(static_cast<float>(percent));
  if (!heading.empty())
    m_handle->SetTitle(heading);
  if (!message.empty())
    m_handle->SetText(message);
}

void DialogProgressBG::close()
{
  Created();
  if (m_open)
    m_handle->SetFinished();
  m_open = false;
}

bool DialogProgressBG::isFinished() const
{
  Created();
  return !m_open || m_handle->IsFinished();
}

} // namespace VRINAddon::vringui
