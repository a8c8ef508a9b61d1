#pragma once

#include "dialogs/GUIDialogSelect.h"
#include "dialogs/library/GUIDialogMediaFilter.h"
#include "dialogs/library/GUIDialogSmartPlaylistEditor.h"
#include "dialogs/library/GUIDialogSmartPlaylistRule.h"
#include "dialogs/library/LibraryDialogsWiring.h"
#include "dialogs/test/PlaceDialogsFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIEditControl.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace librarytest
{

// The editor, rule, select and media filter dialogs over their shipped skin files on the
// real controls, the shipped settings behind a fresh root whose playlists
// folder is "<root>/playlists/" with its save locations, and the library dialogs' wiring.
class LibraryDialogsTest : public placetest::PlaceTest
{
protected:
  void SetUp() override
  {
    PlaceTest::SetUp();
    for (const char* file : {"SmartPlaylistEditor.xml", "SmartPlaylistRule.xml", "DialogSelect.xml",
                             "DialogMediaFilter.xml"})
      CopyShipped(file);

    std::string pattern =
        (std::filesystem::temp_directory_path() / "pemtar-library-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // The save locations, as the profiles manager makes them.
    for (const char* dir : {"vrin/system", "profile", "master", "playlists/music",
                            "playlists/video", "playlists/mixed"})
      std::filesystem::create_directories(m_root / dir);
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_root / "vrin/system/settings");
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSpecialPaths::SetProfilePath((m_root / "profile").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root / "master").string() + "/");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH, Playlists()));
    WireSettings();
    WireLibraryDialogs();

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogSelect());
    manager.Add(new CGUIDialogSmartPlaylistEditor());
    manager.Add(new CGUIDialogSmartPlaylistRule());
    manager.Add(new CGUIDialogMediaFilter());
    // The frames render nothing; the shipped files' close animations end
    // here instead, after the step: a dialog that ends its closing here
    // returns to its caller before the next step runs.
    m_frames.onFrame = [this](int) {
      RunStep();
      CGUIWindowManager::GetInstance().AfterRender();
    };
  }

  void TearDown() override
  {
    PlaceTest::TearDown();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    std::error_code ignored;
    if (!m_root.empty())
      std::filesystem::remove_all(m_root, ignored);
  }

  // The dialogs that one opens over itself.
  static std::vector<int> Above(int window)
  {
    if (window == WindowDialogSmartPlaylistEditor)
      return {WindowDialogSmartPlaylistRule, WindowDialogSelect, WindowDialogOk,
              WindowDialogFileBrowser, WindowDialogKeyboard};
    if (window == WindowDialogSmartPlaylistRule)
      return {WindowDialogSelect, WindowDialogFileBrowser};
    return {};
  }

  // As the base's, once the window has shown its texts and no other dialog
  // is open or closing above it: a step runs inside the modal loop of the
  // dialog it opened, so it must not run while that one is going away.
  void When(int window, std::function<void(CGUIWindow&)> act)
  {
    m_steps.push_back([window, act = std::move(act)] {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      CGUIWindow* found = manager.GetWindow(window);
      if (found == nullptr || !found->IsDialogRunning() || !found->HasProcessed() ||
          manager.GetTopMostModalDialogID(true) != window)
        return false;
      for (int above : Above(window))
      {
        const CGUIWindow* open = manager.GetWindow(above);
        if (open != nullptr && open->IsDialogRunning())
          return false;
      }
      act(*found);
      return true;
    });
  }

  void CopyShipped(const std::string& file)
  {
    std::ifstream shipped(std::string(PEMTAR_DATA_DIR) + "/addons/skin.pemtar/1080i/" + file);
    std::stringstream skin;
    skin << shipped.rdbuf();
    std::ofstream(m_folder.Folder() + file) << skin.str();
  }

  std::string Playlists() const { return (m_root / "playlists").string() + "/"; }

  static int Value(CGUIWindow& window, int control)
  {
    CGUIMessage message(GuiMsgItemSelected, window.GetID(), control);
    window.OnMessage(message);
    return message.GetParam1();
  }
  // Whether the spin offers the value: a spin given a value it does not
  // hold selects its first item.
  static bool Offers(CGUIWindow& window, int control, int value)
  {
    const int before = Value(window, control);
    window.SendMessage(GuiMsgItemSelect, control, value);
    const bool offered = Value(window, control) == value;
    window.SendMessage(GuiMsgItemSelect, control, before);
    return offered;
  }
  static void Choose(CGUIWindow& window, int control, int value)
  {
    window.SendMessage(GuiMsgItemSelect, control, value);
    Press(window, control);
  }
  static bool Enabled(CGUIWindow& window, int control)
  {
    const CGUIControl* found = window.GetControl(control);
    return found != nullptr && !found->IsDisabled();
  }
  static std::string Label2(CGUIWindow& window, int control)
  {
    const auto* edit = dynamic_cast<const CGUIEditControl*>(window.GetControl(control));
    return edit != nullptr ? edit->GetLabel2() : "<none>";
  }
  static int InputType(CGUIWindow& window, int control)
  {
    const auto* edit = dynamic_cast<const CGUIEditControl*>(window.GetControl(control));
    return edit != nullptr ? edit->GetInputType() : -99;
  }

  std::filesystem::path m_root;
};

} // namespace librarytest
