/*
 * Runs the screensaver add-on through its life: opening creates it, the first frame with its
 * library loaded starts it, later frames draw it, and closing stops and destroys it. Graphics
 * state is captured before the add-on is created and applied again before it is destroyed, and
 * likewise around each frame it draws. The add-on pointer and the started flag change only under
 * the lock, which the two queries take as well.
 */
#include "windows/GUIWindowScreensaver.h"

#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "settings/Settings.h"
#include "windows/TopWindowsServices.h"

CGUIWindowScreensaver::CGUIWindowScreensaver() : CGUIWindow(WindowScreensaver, "") {}

CGUIWindowScreensaver::~CGUIWindowScreensaver() = default;

bool CGUIWindowScreensaver::IsStarted() const
{
  CScopedLock lock(m_critSection);
  return m_started;
}

bool CGUIWindowScreensaver::HasAddon() const
{
  CScopedLock lock(m_critSection);
  return m_addon != nullptr;
}

void CGUIWindowScreensaver::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Has the window redrawn each frame, even when none of its controls changed.
  MarkDirtyRegion();
  CGUIWindow::Process(currentTime, dirtyregions);
  const CGraphicContext& context = CGraphicContext::GetInstance();
  m_renderRegion = CRect(0.0f, 0.0f, static_cast<float>(context.GetWidth()),
                         static_cast<float>(context.GetHeight()));
}

void CGUIWindowScreensaver::Render()
{
  CScopedLock lock(m_critSection);
  if (m_addon == nullptr)
  {
    CGUIWindow::Render();
    return;
  }
  // The frame that starts the add-on draws nothing. When Start() throws, the flag stays false and
  // the next frame tries again.
  if (!m_started)
  {
    if (!m_addon->IsLibraryLoaded())
      return;
    try
    {
      m_addon->Start();
      m_started = true;
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "SCREENSAVER: - Exception in Start() - %s", m_addon->Name().c_str());
    }
    return;
  }
  CGraphicContext& context = CGraphicContext::GetInstance();
  context.CaptureStateBlock();
  try
  {
    m_addon->Render();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "SCREENSAVER: - Exception in Render() - %s", m_addon->Name().c_str());
  }
  // Reached after an exception too, so the captured state also comes back after a failed frame.
  context.ApplyStateBlock();
}

EventResult CGUIWindowScreensaver::OnMouseEvent(const CPoint&, const CPointerEventRecord&)
{
  CGUIWindowManager::GetInstance().PreviousWindow();
  return EventResultHandled;
}

bool CGUIWindowScreensaver::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      CGUIWindow::OnMessage(message);
      CScopedLock lock(m_critSection);
      m_started = false;
      m_addon.reset();
      m_addon = GetServices<TopWindowsServices>()->getScreensaverAddon(
          CSettings::Get().GetString(CSettings::SETTING_SCREENSAVER_MODE));
      if (m_addon == nullptr)
        return false;
      // Comes after the null check: the close applies the state only when there is an add-on, so
      // the two stay paired.
      CGraphicContext::GetInstance().CaptureStateBlock();
      m_addon->Create();
      return true;
    }
    case GuiMsgWindowDeinit:
    {
      {
        CScopedLock lock(m_critSection);
        if (m_addon != nullptr)
        {
          m_addon->Stop();
          CGraphicContext::GetInstance().ApplyStateBlock();
          m_addon->Destroy();
          m_addon.reset();
        }
        m_started = false;
      }
      // The lock is released by now; the base class handles the close without it.
      return CGUIWindow::OnMessage(message);
    }
    case GuiMsgCheckLock:
    {
      const bool unlocked = g_passwordManager.IsProfileLockUnlocked(-1);
      GetServices<TopWindowsServices>()->setScreensaverLockState(unlocked ? 1 : -1);
      return unlocked;
    }
    default:
      return CGUIWindow::OnMessage(message);
  }
}
