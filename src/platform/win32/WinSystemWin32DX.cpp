/*
 * Couples the window half and the render half of one object, so that a change of size, mode,
 * monitor or focus also reaches the swap chain. CreateNewWindow only records the window, its size,
 * mode and monitor for the device, while resizes and focus changes rebuild device resources only
 * once m_bRenderCreated is set. SetFullScreen passes the wanted mode to the render half before the
 * window changes and resets the render system afterwards. One instance is published through an
 * atomic pointer, which its destructor clears.
 */
#include "platform/win32/WinSystemWin32DX.h"

#include "compat/window/Window.h"
#include "gui/lib/Resolution.h"

#include <atomic>

namespace
{
std::atomic<CWinSystemWin32DX*> g_createdInstance{nullptr};
} // namespace

CWinSystemWin32DX& CWinSystemWin32DX::GetInstance()
{
  static CWinSystemWin32DX instance;
  // Runs once, after the constructor above has finished, so GetCreatedInstance cannot hand out a
  // half-built object.
  static const bool published = [] {
    g_createdInstance = &instance;
    return true;
  }();
  (void)published;
  return instance;
}

CWinSystemWin32DX* CWinSystemWin32DX::GetCreatedInstance()
{
  return g_createdInstance;
}

CWinSystemWin32DX::CWinSystemWin32DX() = default;

CWinSystemWin32DX::~CWinSystemWin32DX()
{
  // The render part goes first: its surfaces live on the window.
  if (m_bRenderCreated)
    DestroyRenderSystem();
  // Only now: the device objects freed above still reach their render system.
  CWinSystemWin32DX* self = this;
  // The exchange clears the pointer only if it still holds this object, so the end of another
  // CWinSystemWin32DX leaves the published one in place.
  g_createdInstance.compare_exchange_strong(self, nullptr);
}

bool CWinSystemWin32DX::CreateNewWindow(const std::string& name, bool fullScreen,
                                        const CDisplayResolution& res, WinEventHandler userFunction)
{
  if (!CWinSystemWin32::CreateNewWindow(name, fullScreen, res, userFunction))
    return false;

  SetWindow(CWinSystemWin32::m_hWnd, CWinSystemWin32::m_hWnd);
  SetInterlaced((res.flags & PresentFlagInterlaced) != 0);
  SetWindowedDX(WantsWindowedDisplay(fullScreen));
  SetBackBufferSize(static_cast<unsigned int>(m_width), static_cast<unsigned int>(m_height));
  SetFullScreenDevice(fullScreen);
  SetRefreshRate(res.refreshRate);

  const MonitorDetails* monitor = GetMonitor(res.screen);
  if (monitor == nullptr)
    return false;
  SetMonitor(monitor->monitor);
  return true;
}

bool CWinSystemWin32DX::ResizeWindow(int newWidth, int newHeight, int newLeft, int newTop)
{
  if (!CWinSystemWin32::ResizeWindow(newWidth, newHeight, newLeft, newTop))
    return false;
  // Before the render system exists there are no size-dependent resources to rebuild.
  if (m_bRenderCreated)
  {
    SetBackBufferSize(static_cast<unsigned int>(newWidth), static_cast<unsigned int>(newHeight));
    CreateWindowSizeDependentResources();
  }
  return true;
}

bool CWinSystemWin32DX::SetFullScreen(bool fullScreen, const CDisplayResolution& res,
                                      bool blankOtherDisplays)
{
  // Worked out before SetWindowedDX below overwrites the old mode; true only when a windowed
  // display changes to the exclusive mode.
  const bool toExclusive = IsWindowedDX() && !WantsWindowedDisplay(fullScreen);

  const MonitorDetails* monitor = GetMonitor(res.screen);
  if (monitor == nullptr)
    return false;
  SetMonitor(monitor->monitor);
  SetInterlaced((res.flags & PresentFlagInterlaced) != 0);
  SetWindowedDX(WantsWindowedDisplay(fullScreen));
  m_alteringWindow = true;

  if (toExclusive && m_bRenderCreated)
    SetFullScreenInternal();
  if (!IsWindowedDX() && CWinSystemWin32::m_hWnd != nullptr)
    compatwindow::RaiseWindow(CWinSystemWin32::m_hWnd);

  // GLES swap chains have no stereo mode of their own, so the window never
  // has to wait for the reset.
  SetFullScreenEx(fullScreen, res, blankOtherDisplays, false);

  // Set again so that the flag holds during the reset, whatever SetFullScreenEx left in it.
  m_alteringWindow = true;
  ResetRenderSystem(res.width, res.height, fullScreen, res.refreshRate);
  m_alteringWindow = false;
  return true;
}

void CWinSystemWin32DX::NotifyAppFocusChange(bool focused)
{
  CWinSystemWin32::NotifyAppFocusChange(focused);
  if (IsWindowedDX() || !m_bRenderCreated)
    return;
  SetWindowedDX(!focused);
  SetFullScreenInternal();
  if (!focused)
    compatwindow::MinimizeWindow(CWinSystemWin32::m_hWnd);
  else
    CreateWindowSizeDependentResources();
}

void CWinSystemWin32DX::OnMove(int, int)
{
  CRenderSystemDX::OnMove();
}

void CWinSystemWin32DX::UpdateMonitor()
{
  const MonitorDetails* monitor = GetMonitor(GetCurrentScreen());
  if (monitor != nullptr)
    SetMonitor(monitor->monitor);
}
