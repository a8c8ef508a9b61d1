#pragma once

// A real 1280x720 window on the suite's private X server whose keys reach
// the window manager through the input manager and the loaded key maps, as
// in the program: what the library dialogs' key-driven tests share. The
// suite starts the server; the test loads its key map first.

#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/DisplaySettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace librarytest
{

class CKeyWindow
{
public:
  // Opens the window titled `title` and gives it the input focus.
  void Open(const std::string& title)
  {
    InputManagerServices input;
    input.onAction = [](const CAction& action) {
      CScopedLock lock(CGraphicContext::GetInstance());
      return CGUIWindowManager::GetInstance().OnAction(action);
    };
    m_inputServices.emplace(input);
    m_input = std::make_unique<CInputManager>();
    m_input->SetWindowSource([] { return CGUIWindowManager::GetInstance().GetActiveWindowID(); });
    Current() = m_input.get();

    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution mode(0.0f, 1280, 720, "1280x720");
    mode.overscan = {0, 0, 1280, 720};
    ASSERT_TRUE(m_system->CreateNewWindow(title, false, mode, &Forward));
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    testsupport::RunToolForOutput({"xdotool", "search", "--sync", "--name", "^" + title + "$"},
                                  m_id);
    m_id = m_id.substr(0, m_id.find('\n'));
    ASSERT_FALSE(m_id.empty());
    ASSERT_EQ(0, testsupport::RunTool({"xdotool", "windowfocus", "--sync", m_id}));
  }

  // After the window manager's own tear-down.
  void Close()
  {
    m_system.reset();
    Current() = nullptr;
    m_input.reset();
    m_inputServices.reset();
  }

  // The X window id, for xdotool.
  const std::string& Id() const { return m_id; }

private:
  static CInputManager*& Current()
  {
    static CInputManager* input = nullptr;
    return input;
  }
  static bool Forward(WinEvent& event) { return Current() != nullptr && Current()->OnEvent(event); }

  std::optional<testsupport::CScopedServices<InputManagerServices>> m_inputServices;
  std::unique_ptr<CInputManager> m_input;
  std::unique_ptr<CWinSystemWin32> m_system;
  std::string m_id;
};

} // namespace librarytest
