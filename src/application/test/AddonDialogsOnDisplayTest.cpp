// The add-on dialogs in the built program on a display of its own, as a
// user meets them from the add-on browser: the information dialog of every
// add-on opens with a harmless action focused and drawn so, whatever the
// dialog closed with before.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

using apptest::Request;

const fs::path Shots = "/tmp/shots-addondialogs";

// The dialog's buttons, in the skin's order along the bottom.
constexpr int ButtonLaunch = 12;
constexpr int ButtonEnable = 7;
constexpr int ButtonUninstall = 6;
const std::vector<int> ButtonRow = {12, 7, 9, 8, 10, 6, 13};

class AddonDialogsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    fs::create_directories(Shots);
  }

  fs::path UserAddons() const { return m_root / "home/.local/share/Mivo/addons"; }

  // A script add-on whose run leaves a file in the test's folder.
  void Script(const std::string& id)
  {
    fs::create_directories(UserAddons() / id);
    testsupport::WriteFile(UserAddons() / id / "addon.xml",
                           "<addon id=\"" + id + "\" version=\"1.2.0\" name=\"Hello\" " +
                               "provider-name=\"Tester\"><extension point=\"vrin.python.script\" "
                               "library=\"main.py\"/><extension point=\"vrin.addon.metadata\">"
                               "<platform>all</platform><summary>Says hello</summary>"
                               "</extension></addon>");
    testsupport::WriteFile(UserAddons() / id / "main.py",
                           "open('" + m_root.Path("ran") + "', 'w').write('ran')\n");
  }

  void Start()
  {
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(FindWindow());
  }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient("calls", m_port, {Request(method, params)},
                                                       m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
  }
  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("requests.json")).front();
  }
  // The button of the row that has the focus, 0 for none.
  int FocusedControl()
  {
    std::string list;
    for (const int button : ButtonRow)
      list += (list.empty() ? "\"" : ",\"") + HasFocus(button) + "\"";
    const CVariant result = Call("VRIN.GetInfoBooleans", "{\"booleans\":[" + list + "]}")["result"];
    for (const int button : ButtonRow)
      if (result[HasFocus(button)].asBoolean())
        return button;
    return 0;
  }
  static std::string HasFocus(int button)
  {
    return "Control.HasFocus(" + std::to_string(button) + ")";
  }

  // Moves down the listing until the focused item's info is the value.
  bool FocusItem(const std::string& info, const std::string& value)
  {
    for (int i = 0; i < 30; ++i)
    {
      if (Label("Container.ListItem." + info) == value)
        return true;
      Key("Down");
      std::this_thread::sleep_for(300ms);
    }
    return false;
  }

  // Return on the focused folder lists the path.
  bool Enter(const std::string& path)
  {
    const std::string listed = "CGUIMediaWindow::GetDirectory (" + path + ")";
    const size_t before = CountOf(Log(), listed);
    Key("Return");
    return LogShows(listed, before + 1);
  }

  // Home's sixth entry, Add-ons, on the browser's root.
  void OpenTheBrowser()
  {
    std::this_thread::sleep_for(2s);
    for (int i = 0; i < 5; ++i)
      Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------")) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return Label("Container.NumItems") != "0"; }, 20s))
        << Log();
  }

  // From the browser's root to all the user's add-ons, focused on the
  // add-on. A start folder given to the window would wait for a network:
  // the keys take the user's way.
  void FocusAddon(const std::string& id)
  {
    for (int i = 0; i < 6 && Label("Container.ListItemAbsolute(0).Label") == ".."; ++i)
    {
      Key("BackSpace");
      std::this_thread::sleep_for(500ms);
    }
    Key("Home");
    ASSERT_TRUE(FocusItem("Path", "addons://user/")) << Label("Container.ListItem.Path");
    ASSERT_TRUE(Enter("addons://user/")) << Log();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(FocusItem("Path", "addons://user/all/")) << Label("Container.ListItem.Path");
    ASSERT_TRUE(Enter("addons://user/all/")) << Log();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(FocusItem("Property(Addon.ID)", id)) << Label("Container.ListItem.Label");
  }

  // Return on the focused add-on opens its information dialog; the focus
  // is read once the dialog has faded in.
  int OpenInfo(const std::string& shot)
  {
    const std::string init = "------ Window Init (DialogAddonInfo.xml) ------";
    const size_t before = CountOf(Log(), init);
    Key("Return");
    EXPECT_TRUE(LogShows(init, before + 1)) << Log();
    std::this_thread::sleep_for(1s);
    m_screen = Capture(m_xvfb.Display(), Shots / (shot + ".png"));
    return FocusedControl();
  }

  // Whether the button is drawn focused: the skin's accent fills its slot
  // in the row (1920 x 1080 layout: from x 208 in slots of 188, y 900 to
  // 964).
  bool DrawnFocused(int button) const
  {
    const auto slot = std::find(ButtonRow.begin(), ButtonRow.end(), button) - ButtonRow.begin();
    const Rgb p = m_screen.At((208.0 + 188.0 * static_cast<double>(slot) + 16.0) / 1920.0,
                              (900.0 + 8.0) / 1080.0);
    return p[2] > 200 && p[0] < 120;
  }

  int m_port = 0;
  std::optional<CRunning> m_program;
};

TEST_F(AddonDialogsOnDisplayTest, InformationDialogsOpenOnAHarmlessAction)
{
  Script("script.test.hello");
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                               m_root / "install/addons/pvr.pemtar.filetv");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenTheBrowser());

  // A script opens on Run; moved to Uninstall and closed, it opens on Run
  // again.
  ASSERT_NO_FATAL_FAILURE(FocusAddon("script.test.hello"));
  EXPECT_EQ(ButtonLaunch, OpenInfo("script"));
  EXPECT_TRUE(DrawnFocused(ButtonLaunch));
  for (int i = 0; i < 8 && FocusedControl() != ButtonUninstall; ++i)
    Key("Right");
  ASSERT_EQ(ButtonUninstall, FocusedControl());
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAddonInfo.xml) ------")) << Log();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ButtonLaunch, OpenInfo("script-again"));
  EXPECT_TRUE(DrawnFocused(ButtonLaunch));
  // Return runs it and uninstalls nothing.
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(m_root / "ran"); }, 20s)) << Log();
  EXPECT_TRUE(fs::exists(UserAddons() / "script.test.hello/addon.xml"));

  // File TV ships disabled and cannot be launched: it opens on Enable, and
  // Return enables it.
  ASSERT_NO_FATAL_FAILURE(FocusAddon("pvr.pemtar.filetv"));
  EXPECT_EQ(ButtonEnable, OpenInfo("filetv"));
  EXPECT_TRUE(DrawnFocused(ButtonEnable));
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Call(
                   "Addons.GetAddonDetails",
                   R"({"addonid":"pvr.pemtar.filetv","properties":["enabled"]})")["result"]["addon"]
                                                                                 ["enabled"]
                                                                                     .asBoolean();
      },
      20s));
  EXPECT_EQ(0u, CountOf(Log(), "------ Window Init (DialogYesNo.xml) ------")) << Log();
  EXPECT_TRUE(fs::exists(m_root / "install/addons/pvr.pemtar.filetv/addon.xml"));
}

} // namespace
