#pragma once

#include "compat/window/WindowHandle.h"
#include "gui/lib/Geometry.h"
#include "gui/lib/GraphicContextTypes.h"
#include "platform/win32/WinEvent.h"
#include "settings/DisplaySettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The window system interface with the behaviour of a system that has no
// windows of its own.
class CWinSystemBase
{
public:
  CWinSystemBase() = default;
  virtual ~CWinSystemBase() = default;
  CWinSystemBase(const CWinSystemBase&) = delete;
  CWinSystemBase& operator=(const CWinSystemBase&) = delete;

  // Fills the resolution table, then lets the display settings apply the
  // user's calibrations.
  virtual bool InitWindowSystem();
  virtual bool DestroyWindowSystem() { return false; }
  virtual bool CreateNewWindow(const std::string& name, bool fullScreen,
                               const CDisplayResolution& res, WinEventHandler userFunction) = 0;
  virtual bool DestroyWindow() { return false; }
  virtual bool ResizeWindow(int newWidth, int newHeight, int newLeft, int newTop) = 0;
  virtual bool SetFullScreen(bool fullScreen, const CDisplayResolution& res,
                             bool blankOtherDisplays) = 0;
  virtual bool MoveWindow(int, int) { return false; }
  virtual bool CenterWindow() { return false; }
  virtual bool IsCreated() { return m_windowCreated; }
  virtual void NotifyAppFocusChange(bool) {}
  virtual void NotifyAppActiveChange(bool) {}
  virtual void ShowOSMouse(bool) {}
  virtual bool HasCursor() { return true; }
  virtual bool HasPlatformInertia() { return false; }
  // "videoscreen.limitedrange".
  virtual bool UseLimitedColor();
  virtual bool Minimize() { return false; }
  virtual bool Restore() { return false; }
  virtual bool Hide() { return false; }
  virtual bool Show(bool = true) { return false; }
  virtual void OnMove(int, int) {}
  virtual void EnableSystemScreenSaver(bool) {}
  virtual bool IsSystemScreenSaverEnabled() { return false; }
  virtual void ResetSystemScreenSaver() {}
  virtual bool EnableFrameLimiter() { return false; }
  virtual int GetNumScreens() { return 0; }
  virtual int GetCurrentScreen() { return 0; }
  virtual bool CanDoWindowed() { return true; }
  // Refreshes the windowed-mode record.
  virtual void UpdateResolutions();
  virtual void EnableTextInput(bool) {}
  virtual bool IsTextInputEnabled() { return false; }

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  bool IsFullScreen() const { return m_fullScreen; }
  int GetScreen() const { return m_screen; }

  // Sets the windowed-mode record to a new client size.
  static void SetWindowResolution(int width, int height);
  // Fills a record for a display mode of a screen.
  static void UpdateDesktopResolution(CDisplayResolution& newRes, int screen, int width, int height,
                                      float refreshRate, uint32_t flags);
  // The distinct modes of a screen, its desktop first.
  static std::vector<DisplayScreenMode> ScreenResolutions(int screen, float refreshRate);
  static std::vector<DisplayRefreshRate> RefreshRates(int screen, int width, int height,
                                                      uint32_t flags);
  // rates must not be empty.
  static DisplayRefreshRate DefaultRefreshRate(int screen,
                                               const std::vector<DisplayRefreshRate>& rates);

protected:
  int m_windowSystem = 0;
  int m_width = 0;
  int m_height = 0;
  int m_top = 0;
  int m_left = 0;
  bool m_windowCreated = false;
  bool m_fullScreen = false;
  int m_screen = 0;
  bool m_blankOtherDisplays = false;
};

// One usable display.
struct MonitorDetails
{
  int screenWidth = 0;
  int screenHeight = 0;
  int refreshRate = 0;
  int bitsPerPixel = 0;
  bool interlaced = false;
  HMONITOR monitor = 0;
  std::wstring monitorName;
  std::wstring cardName;
  std::wstring deviceName;
  int screenNumber = 0;
};

// The window system of the desktop: the application's one window, the
// monitors and their modes. Main (GUI) thread only.
class CWinSystemWin32 : public CWinSystemBase
{
public:
  CWinSystemWin32();
  ~CWinSystemWin32() override;

  bool InitWindowSystem() override;
  bool DestroyWindowSystem() override;
  bool CreateNewWindow(const std::string& name, bool fullScreen, const CDisplayResolution& res,
                       WinEventHandler userFunction) override;
  bool DestroyWindow() override { return false; }
  bool ResizeWindow(int newWidth, int newHeight, int newLeft, int newTop) override;
  bool SetFullScreen(bool fullScreen, const CDisplayResolution& res,
                     bool blankOtherDisplays) override;
  bool CenterWindow() override;
  void NotifyAppFocusChange(bool focused) override;
  void ShowOSMouse(bool show) override;
  // SDL hands over raw fingers: pans get their inertia from the
  // application's own handler.
  bool HasPlatformInertia() override { return false; }
  bool Minimize() override;
  bool Restore() override;
  bool Hide() override;
  bool Show(bool raise = true) override;
  int GetNumScreens() override { return static_cast<int>(m_monitors.size()); }
  int GetCurrentScreen() override;
  void UpdateResolutions() override;

  virtual bool SetFullScreenEx(bool fullScreen, const CDisplayResolution& res,
                               bool blankOtherDisplays, bool forceResChange);
  // True when the display runs in a window (also a full-screen one) rather
  // than in the exclusive mode.
  virtual bool IsWindowedDisplay() { return true; }
  virtual bool ResizeInternal(bool forceResize = false);
  virtual void EnumerateMonitors();
  virtual bool CreateBlankWindows();
  virtual bool BlankNonActiveMonitors(bool blank);

  // The monitor with the screen number, else the primary one; none without
  // a primary monitor.
  const MonitorDetails* GetMonitor(int screen) const;
  // The screen's current mode as a desktop rectangle; empty on failure.
  CRect ScreenRect(int screen) const;
  bool ChangeResolution(const CDisplayResolution& res, bool forceChange = false);
  bool RestoreDesktopResolution(int screen);
  // 16 + i for the first screen i whose desktop record is on the screen.
  ResolutionIndex DesktopResolution(int screen);
  // A windowed display: a normal window or the fake full screen.
  static bool WantsWindowedDisplay(bool fullScreen);
  static std::string GetClipboardText();

  HWND GetHwnd() const { return m_hWnd; }
  bool IsAlteringWindow() const { return m_alteringWindow; }
  const std::vector<MonitorDetails>& GetMonitors() const { return m_monitors; }
  const std::vector<HWND>& GetBlankWindows() const { return m_blankWindows; }

  // Offers this object to the display settings for their mode lists, until
  // it is destroyed.
  void RegisterWithDisplaySettings();
  // The window system the display settings ask; null before one registered.
  static CWinSystemWin32* Registered();

  // The desktop reports geometry changes after the call that made them, so
  // the window procedure cannot rely on alteringWindow alone: these tell it
  // that a move or size is the echo of the window system's own change, once.
  bool ConsumeOwnMove(int x, int y);
  bool ConsumeOwnResize(int width, int height);

protected:
  HWND m_hWnd = nullptr;
  std::vector<HWND> m_blankWindows;
  std::vector<MonitorDetails> m_monitors;
  int m_primaryMonitor = -1;
  bool m_validWindowedPosition = false;
  bool m_alteringWindow = false;

private:
  bool IsOnScreen(const CRect& rect, int screen) const;

  std::optional<std::pair<int, int>> m_ownMove;
  std::optional<std::pair<int, int>> m_ownSize;
};
