// The system information window from the default skin's window file, with
// string ids shown as "#<id>" and the info manager answering its labels.
#include "windows/GUIWindowSystemInfo.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "gui/GuiWiring.h"
#include "gui/SkinIncludes.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/info/GuiInfoWiring.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/services/SysInfo.h"
#include "rendering/gui/FontManagerServices.h"
#include "testsupport/BareWindow.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/VfsWiring.h"
#include "windows/FileManagerServices.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{

const std::string SkinWindows = std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/";

// Unlike the programs fixture, this one builds its service tables itself. The window gets pointers
// into the fixture's members, so the windows have to be destroyed in TearDown, before those
// members go.
class GUIWindowSystemInfoTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireGui();
    WireGuiControls();
    WireWindows();
  }

  void SetUp() override
  {
    RegisterGUIControls();
    // The id is taken on the test's own thread, so that thread counts as the application thread
    // and any other does not.
    const std::thread::id gui = std::this_thread::get_id();
    m_messenger.Update([gui](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [gui] { return std::this_thread::get_id() == gui; };
    });
    WireGuiInfo();
    // The skin path has to be in place before the includes and windows load. The resolution
    // argument is left untouched.
    m_skin.Update([](FontManagerServices& table) {
      table.getSkinPath = [](const std::string& file, CDisplayResolution*) {
        return SkinWindows + file;
      };
    });
    ASSERT_TRUE(m_includes.LoadFile(SkinWindows + "Includes.xml"));
    // Hands out the address of the fixture's includes, filled just above, so window loading sees
    // the skin's definitions.
    m_windowServices.Update([this](GUIWindowManagerServices& table) {
      table.getSkinIncludes = [this] { return &m_includes; };
    });
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    manager.Add(m_window = new CGUIWindowSystemInfo());
    manager.Add(new testsupport::CBareWindow(WindowHome, ""));
    manager.ActivateWindow(WindowHome);
  }

  void TearDown() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DeInitialize();
    manager.DestroyWindows();
    manager.ClearWindowHistory();
  }

  std::string Text(int control)
  {
    const CGUIControl* found = m_window->GetControl(control);
    return found != nullptr ? found->GetDescription() : "<none>";
  }

  // Sends the focus message straight to the window. It selects the section and empties the lines,
  // while the new page's text appears only with the next FrameMove.
  void FocusSection(int button)
  {
    CGUIMessage focus(GuiMsgSetfocus, WindowSystemInfo, button);
    m_window->OnMessage(focus);
  }

  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
  testsupport::CScopedServices<FontManagerServices> m_skin;
  testsupport::CScopedServices<GUIWindowManagerServices> m_windowServices;
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  CSkinIncludes m_includes;
  CGUIWindowSystemInfo* m_window = nullptr;
};

TEST_F(GUIWindowSystemInfoTest, PagesFollowTheFocusedSection)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.ActivateWindow(WindowSystemInfo);
  ASSERT_TRUE(m_window->IsActive());
  // Version and build date are there right after opening, before any frame has run.
  EXPECT_EQ("Pemtar " + CSysInfo::GetVersion(), Text(52));
  EXPECT_EQ(CSysInfo::GetBuildDate(), Text(53));
  EXPECT_TRUE(m_window->GetControl(99)->IsDisabled()) << "no PVR manager runs";

  // The first frame fills the page of section 95, the one a fresh window starts on.
  m_window->FrameMove();
  EXPECT_EQ(95, m_window->GetSection());
  EXPECT_EQ("#20154", Text(40));
  // Only the start is compared, since the value after the label depends on the machine.
  EXPECT_EQ(0u, Text(2).rfind("#158: ", 0)) << Text(2);
  EXPECT_EQ(0u, Text(4).rfind("#13287 ", 0)) << Text(4);
  EXPECT_EQ("", Text(9));

  // The network page writes line 9; the video page does not, and finds it
  // empty.
  FocusSection(96);
  m_window->FrameMove();
  EXPECT_EQ("#20158", Text(40));
  EXPECT_EQ(0u, Text(9).rfind("#13295 ", 0)) << Text(9);
  FocusSection(97);
  EXPECT_EQ("", Text(9)) << "lines emptied before the page changes";
  m_window->FrameMove();
  EXPECT_EQ("#20159", Text(40));
  EXPECT_EQ("", Text(9));

  FocusSection(98);
  m_window->FrameMove();
  EXPECT_EQ(0u, Text(2).rfind("CPU: ", 0)) << Text(2);
  EXPECT_EQ("", Text(6));

  // The page stays across openings; a focus outside the buttons keeps it.
  manager.ActivateWindow(WindowHome);
  // The same window object is opened again, and the section it remembered, 98, is not reset to 95.
  manager.ActivateWindow(WindowSystemInfo);
  EXPECT_EQ(98, m_window->GetSection());

  // The PVR page once a manager runs.
  testsupport::CScopedServices<FileManagerServices> pvr;
  // Installed only now, so that the earlier check of button 99 ran without a manager. The window
  // is left and reopened afterwards because the button's state is decided on opening.
  pvr.Update([](FileManagerServices& table) { table.getPvrManagerState = [] { return 5; }; });
  manager.ActivateWindow(WindowHome);
  manager.ActivateWindow(WindowSystemInfo);
  EXPECT_FALSE(m_window->GetControl(99)->IsDisabled());
}

} // namespace
