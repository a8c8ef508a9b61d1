#pragma once

#include "platform/win32/WinSystemWin32.h"
#include "rendering/RenderSystemDX.h"

// The window system and the render system in one object, so that window and
// swap-chain changes are made in one sequence. Main (GUI) thread only.
class CWinSystemWin32DX : public CWinSystemWin32, public CRenderSystemDX
{
public:
  // Created on first call; lives until the process ends.
  static CWinSystemWin32DX& GetInstance();
  // The instance once GetInstance has made it and until it goes, else null;
  // never makes it.
  static CWinSystemWin32DX* GetCreatedInstance();

  CWinSystemWin32DX();
  ~CWinSystemWin32DX() override;

  bool IsCreated() override { return m_windowCreated; }
  bool CreateNewWindow(const std::string& name, bool fullScreen, const CDisplayResolution& res,
                       WinEventHandler userFunction) override;
  bool ResizeWindow(int newWidth, int newHeight, int newLeft, int newTop) override;
  bool SetFullScreen(bool fullScreen, const CDisplayResolution& res,
                     bool blankOtherDisplays) override;
  bool IsWindowedDisplay() override { return IsWindowedDX(); }
  void NotifyAppFocusChange(bool focused) override;
  void OnMove(int x, int y) override;

  // The render system selects the output of the window's current screen.
  void UpdateMonitor() override;
};
