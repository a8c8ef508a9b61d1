/*
 * Builds a test add-on with its callback tables on top of the dialog fixture, so that derived
 * tests can drive the GUI group as an add-on would. SetUp creates the skin first, then the add-on,
 * then its callbacks, and finally registers the GUI group. Tests pass m_handle with their calls
 * through m_gui. TearDown drops the callbacks before the skin and the dialog base go.
 */
#pragma once

#include "addons/AddonProps.h"
#include "addons/binary/AddonCallbacks.h"
#include "addons/binary/AddonDll.h"
#include "addons/binary/DllAddon.h"
#include "addons/binary/gui/BinaryAddonsGUIWiring.h"
#include "addons/kinds/SkinInfo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/engine/GUIWindowManager.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace guiaddontest
{

using TestAddonBase =
    ADDON::CAddonDll<ADDON::DllAddon<ScreenSaver, SCR_PROPS>, ScreenSaver, SCR_PROPS>;

class CTestAddon : public TestAddonBase
{
public:
  using TestAddonBase::TestAddonBase;
  CTestAddon(const CTestAddon& other) : TestAddonBase(other) {}
  // The copy is made as CTestAddon, so a clone keeps the derived type and not just its base.
  ADDON::AddonPtr Clone() const override { return std::make_shared<CTestAddon>(*this); }
};

// The real controls and dialogs on a frame driver, a current skin "skin.cur"
// with a 720p folder, an add-on "addon.gui" with its own skin folders, and
// the GUI group registered through the add-on's root table as the program
// wires it. The test's thread is the GUI thread.
class AddonGUITest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // Has to run before GUILib_RegisterMe is called below, which hands out the GUI table.
    WireBinaryAddonsGUI();
    m_root = std::filesystem::path(m_folder.Folder()) / "tree";
    std::filesystem::create_directories(SkinFolder() / "720p");
    ADDON::AddonProps skinProps("skin.cur", ADDON::ADDON_SKIN, "1.0.0", "1.0.0");
    skinProps.path = SkinFolder().string();
    auto skin = std::make_shared<ADDON::CSkinInfo>(skinProps,
                                                   ADDON::CSkinInfo::DefaultResolution());
    skin->Start();
    ADDON::SetCurrentSkin(skin);

    ADDON::AddonProps props("addon.gui", ADDON::ADDON_SCREENSAVER, "1.0.0", "1.0.0");
    props.name = "GUI Test";
    props.author = "Tester";
    props.path = AddonFolder().string();
    std::filesystem::create_directories(AddonFolder());
    m_addon = std::make_unique<CTestAddon>(props);
    m_callbacks = std::make_unique<ADDON::CAddonCallbacks>(m_addon.get());
    AddonCB* root = m_callbacks->GetCallbacks();
    m_handle = root->addonData;
    m_gui = static_cast<CB_GUILib*>(root->GUILib_RegisterMe(m_handle));
    ASSERT_NE(nullptr, m_gui);
  }

  void TearDown() override
  {
    // Goes first, while the skin, the window manager and m_addon are still there.
    m_callbacks.reset();
    ADDON::SetCurrentSkin(nullptr);
    DialogTest::TearDown();
  }

  std::filesystem::path SkinFolder() const { return m_root / "skin.cur"; }
  std::filesystem::path AddonFolder() const { return m_root / "addon.gui"; }
  std::filesystem::path AddonSkin(const std::string& skin) const
  {
    return AddonFolder() / "resources" / "skins" / skin;
  }

  static void WriteFile(const std::filesystem::path& path, const std::string& body)
  {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the body is on disk before a
    // window loads it.
    std::ofstream(path) << body;
  }

  static std::string WindowBody(const std::string& controls)
  {
    return "<window><coordinates><left>0</left><top>0</top></coordinates><controls>" + controls +
           "</controls></window>";
  }

  std::filesystem::path m_root;
  std::unique_ptr<CTestAddon> m_addon;
  // Built on m_addon's raw pointer and declared after it, so it is also destroyed before it.
  std::unique_ptr<ADDON::CAddonCallbacks> m_callbacks;
  void* m_handle = nullptr;
  CB_GUILib* m_gui = nullptr;
};

} // namespace guiaddontest
