#pragma once

// The real window and render systems in a window on the suite's private X
// server, with the graphic context drawing into it: what the suites that
// type with xdotool and read the frame back set up alike.

#include "application/lib/ApplicationMessenger.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32DX.h"
#include "settings/DisplaySettings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/XvfbVideo.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport
{

class CXvfbWindow
{
public:
  // From SetUpTestSuite and TearDownTestSuite: one server for the suite,
  // drawn on by Mesa's software rasteriser.
  static bool StartServer()
  {
    if (!Video().Start())
      return false;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return true;
  }
  static void StopServer()
  {
    Video().Stop();
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
  }

  // A fatal failure when the window cannot open, a skip when the server has
  // no GLES: call it through ASSERT_NO_FATAL_FAILURE and leave SetUp when
  // the test is skipped.
  void Open(const std::string& title, int width, int height, WinEventHandler onEvent)
  {
    m_width = width;
    m_height = height;
    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32DX>();
    m_wired.emplace(*m_system);
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution mode(0.0f, width, height,
                            std::to_string(width) + "x" + std::to_string(height));
    mode.overscan = {0, 0, width, height};
    ASSERT_TRUE(m_system->CreateNewWindow(title, false, mode, onEvent));
    if (!m_system->InitRenderSystem())
      GTEST_SKIP() << "no GLES on this display server";
    GraphicContextServices context;
    context.getRenderSystem = [this]() -> CRenderSystemBase* { return m_system.get(); };
    m_context.emplace(std::move(context));
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
  }

  // After the fonts and textures that drew into the window are gone.
  void Close()
  {
    m_context.reset();
    m_wired.reset();
    m_system.reset();
    CDisplaySettings::Get().Clear();
  }

  // One frame as the application runs it, read back before it is shown.
  // Without `clear`, what a scissored pass leaves alone stays from the frame
  // before; `markDirty` redraws the whole window.
  std::vector<uint32_t> Frame(unsigned int time, std::optional<uint32_t> clear = std::nullopt,
                              bool markDirty = false)
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    CScopedLock lock(CGraphicContext::GetInstance());
    CWinEventsWin32::Get().PumpMessages();
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    manager.DispatchThreadMessages();
    manager.Process(time);
    manager.FrameMove();
    if (markDirty)
      manager.MarkDirty();
    EXPECT_TRUE(m_system->BeginRender());
    if (clear)
      m_system->ClearBuffers(*clear);
    manager.Render();
    manager.AfterRender();
    return m_system->ReadBackBuffer(0, 0, m_width, m_height);
  }

private:
  static CXvfbVideo& Video()
  {
    static CXvfbVideo video;
    return video;
  }

  int m_width = 0;
  int m_height = 0;
  std::unique_ptr<CWinSystemWin32DX> m_system;
  // Declared after the system, so that it goes first.
  std::optional<CScopedD3DRenderSystem> m_wired;
  std::optional<CScopedServices<GraphicContextServices>> m_context;
};

} // namespace testsupport
