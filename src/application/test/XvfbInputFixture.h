// A window test on a private X server whose keys and mouse are real: a real
// window gets the X events, the input manager maps them with the test's key
// map and hands the actions on, and players are the test's own.
#pragma once

#include "application/Application.h"
#include "application/ApplicationBuiltins.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/info/GUIInfoManager.h"
#include "input/ButtonTranslator.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "player/IPlayer.h"
#include "settings/DisplaySettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xvfbinput
{

constexpr int kWidth = 1280, kHeight = 720;

// Points at the running test's input manager without owning it: SetUpInput sets it and TearDown
// clears it before the manager is destroyed.
inline CInputManager*& CurrentInput()
{
  static CInputManager* input = nullptr;
  return input;
}

// The window's event handler is a plain function with no fixture to reach, so it finds the manager
// through CurrentInput. An event that arrives while no manager is set is reported as not handled.
inline bool Forward(WinEvent& event)
{
  CInputManager* input = CurrentInput();
  return input != nullptr && input->OnEvent(event);
}

// Static, so it outlives each test; TearDown has to drop the reference or the player would stay
// alive into the next one.
inline std::shared_ptr<IPlayer>& CurrentPlayer()
{
  static std::shared_ptr<IPlayer> player;
  return player;
}

class CNullCallback : public IPlayerCallback
{};

// A derived test calls SetUpInput, which runs WindowTest::SetUp itself, then sends input with Keys
// or Mouse and lets it take effect with Frame or FramesUntil.
class XvfbInputTest : public windowtest::WindowTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    WindowTest::SetUpTestSuite();
    CGUIInfoManager::GetInstance();
    // Taken after WireServices, so the snapshot holds the application's own getInt, which
    // SetUpInput later copies into the table.
    WiredInfo() = GetServices<GUIInfoManagerServices>();
    CApplicationBuiltins::Register();
    ASSERT_TRUE(Video().Start());
  }
  static void TearDownTestSuite()
  {
    Video().Stop();
    WiredInfo().reset();
  }

  // keymap is the text of keyboard.xml; actions go to the application when
  // toApplication is set, else straight to the window manager. The window
  // is named title; player is what the application plays.
  void SetUpInput(const std::string& keymap, const std::string& title, bool toApplication,
                  std::shared_ptr<IPlayer> player)
  {
    WindowTest::SetUp();
    RegisterGUIControls();
    // Player infos come from the application; conditions stay scripted.
    CServiceStore<GUIInfoManagerServices>::Update(
        [](GUIInfoManagerServices& table) { table.getInt = WiredInfo()->getInt; });

    for (const char* folder : {"vrin/system/keymaps", "master", "profile"})
      std::filesystem::create_directories(m_keymaps.Root() / folder);
    CSpecialPaths::SetVrinPath(m_keymaps.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_keymaps.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_keymaps.Path("profile") + "/");
    // The key map must be on disk, and the special paths set, before the translator loads.
    m_keymaps.Write("vrin/system/keymaps/keyboard.xml", keymap);
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());

    // Both handlers take the graphics lock themselves, because Frame pumps the window's events
    // before it locks.
    InputManagerServices input;
    if (toApplication)
      input.onAction = [](const CAction& action) {
        CScopedLock lock(CGraphicContext::GetInstance());
        return CApplication::GetInstance().OnAction(action);
      };
    else
      input.onAction = [](const CAction& action) {
        CScopedLock lock(CGraphicContext::GetInstance());
        return CGUIWindowManager::GetInstance().OnAction(action);
      };
    m_inputServices.emplace(input);
    m_input = std::make_unique<CInputManager>();
    // Reports window 10000 whichever window is really active.
    m_input->SetWindowSource([] { return 10000; });
    m_input->Mouse().SetResolution(kWidth, kHeight);
    m_input->Mouse().SetEnabled(true);
    // Set before the window is created, so that its earliest events already find the manager.
    CurrentInput() = m_input.get();

    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution mode(0.0f, kWidth, kHeight, "1280x720");
    mode.overscan = {0, 0, kWidth, kHeight};
    ASSERT_TRUE(m_system->CreateNewWindow(title, false, mode, &Forward));
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    // The search waits until the window exists. The title is matched as a regular expression,
    // anchored at both ends so that a longer title does not match.
    testsupport::RunToolForOutput({"xdotool", "search", "--sync", "--name", "^" + title + "$"},
                                  m_id);
    // One id is printed per line and the first is kept: "41\n57\n" becomes "41". Output without a
    // line break is kept whole.
    m_id = m_id.substr(0, m_id.find('\n'));
    ASSERT_FALSE(m_id.empty());
    // Keys names no window, so its key strokes go to whichever one has the focus.
    ASSERT_EQ(0, testsupport::RunTool({"xdotool", "windowfocus", "--sync", m_id}));

    ApplicationPlayerServices players;
    // Ignores the requested kind and reads CurrentPlayer when called, so the player has to be
    // stored before CreatePlayer runs.
    players.createPlayer = [](int, IPlayerCallback&) { return CurrentPlayer(); };
    m_playerServices.emplace(players);
    CurrentPlayer() = std::move(player);
    CApplication::GetInstance().GetAppPlayer().CreatePlayer(1, m_callback);
  }

  void TearDown() override
  {
    // The player is closed while its services and m_callback still exist. The window goes before
    // the input manager, and CurrentInput is cleared before the manager is freed, so Forward never
    // follows a dangling pointer.
    CApplication::GetInstance().GetAppPlayer().ClosePlayer();
    CurrentPlayer().reset();
    m_playerServices.reset();
    WindowTest::TearDown();
    m_system.reset();
    CurrentInput() = nullptr;
    m_input.reset();
    m_inputServices.reset();
    CButtonTranslator::GetInstance().Clear();
    CDisplaySettings::Get().Clear();
  }

  // One frame of the main loop; beforeProcess sees the new frame time.
  void Frame(const std::function<void(unsigned int)>& beforeProcess = {})
  {
    CWinEventsWin32::Get().PumpMessages();
    CScopedLock lock(CGraphicContext::GetInstance());
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DispatchThreadMessages();
    // Frame time is simulated, 16 ms a frame whatever the real clock says: the first frame of a
    // test runs at 1016, the second at 1032.
    m_now += 16;
    if (beforeProcess)
      beforeProcess(m_now);
    manager.Process(m_now);
    manager.FrameMove();
  }

  // Runs at least one frame before asking done, which is called after Frame has released the
  // graphics lock. False means the condition did not come true in time.
  bool FramesUntil(const std::function<bool()>& done,
                   const std::function<void(unsigned int)>& beforeProcess = {})
  {
    return testsupport::Eventually([&] {
      Frame(beforeProcess);
      return done();
    });
  }

  // Returns once the strokes are sent, 60 ms apart; no frame runs meanwhile, so their effect shows
  // only after a later Frame. The result tells whether xdotool succeeded, not whether a key was
  // mapped.
  static bool Keys(const std::vector<std::string>& keys)
  {
    std::vector<std::string> args = {"xdotool", "key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    return testsupport::RunTool(args) == 0;
  }

  // The steps are xdotool's own words, chained in one call, such as "mousemove", "640", "360",
  // "click", "1".
  static bool Mouse(const std::vector<std::string>& steps)
  {
    std::vector<std::string> args = {"xdotool"};
    args.insert(args.end(), steps.begin(), steps.end());
    return testsupport::RunTool(args) == 0;
  }

  // One X server serves the whole suite; SetUpTestSuite starts it and TearDownTestSuite stops it.
  static testsupport::CXvfbVideo& Video()
  {
    static testsupport::CXvfbVideo video;
    return video;
  }
  static CServiceSnapshot<GUIInfoManagerServices>& WiredInfo()
  {
    static CServiceSnapshot<GUIInfoManagerServices> info;
    return info;
  }

  testsupport::CTempFolder m_keymaps{"pemtar-keymaps"};
  // Optional, so that the replaced services begin inside SetUpInput and end at a chosen point of
  // TearDown.
  std::optional<testsupport::CScopedServices<InputManagerServices>> m_inputServices;
  std::optional<testsupport::CScopedServices<ApplicationPlayerServices>> m_playerServices;
  std::unique_ptr<CInputManager> m_input;
  std::unique_ptr<CWinSystemWin32> m_system;
  CNullCallback m_callback;
  std::string m_id;
  unsigned int m_now = 1000;
};

} // namespace xvfbinput
