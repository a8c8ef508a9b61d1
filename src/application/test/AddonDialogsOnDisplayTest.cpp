// The add-on browser and dialogs in the built program on a display of its
// own, as a user meets them: the information dialog of every add-on opens
// with a harmless action focused and drawn so, whatever the dialog closed
// with before, and shows the add-on's description; the browser's toggles
// are drawn on and off differently; a package installed from a zip file
// ends with a toast naming the add-on and its version, and the next
// package's file browser starts in the folder of the last one.

#include "application/test/AddonBrowserOnDisplay.h"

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

class AddonDialogsOnDisplayTest : public AddonBrowserOnDisplayTest
{
protected:
  void SetUp() override
  {
    AddonBrowserOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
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

  // A package of a script add-on in the folder, made by python3's zipfile.
  void Package(const fs::path& folder, const std::string& id, const std::string& name,
               const std::string& version, const std::string& description)
  {
    fs::create_directories(folder);
    const std::string descriptor =
        "<addon id=\"" + id + "\" version=\"" + version + "\" name=\"" + name +
        "\" provider-name=\"Tester\"><extension point=\"vrin.python.script\" "
        "library=\"main.py\"/><extension point=\"vrin.addon.metadata\"><platform>all"
        "</platform><summary>Packed</summary><description>" +
        description + "</description></extension></addon>";
    m_root.Write("descriptor.xml", descriptor);
    ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", "-c",
                                       "import sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                       "  z.write(sys.argv[2], sys.argv[3] + '/addon.xml')\n"
                                       "  z.writestr(sys.argv[3] + '/main.py', 'pass\\n')\n",
                                       (folder / (id + "-" + version + ".zip")).string(),
                                       m_root.Path("descriptor.xml"), id}));
  }

  void Start()
  {
    ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient("calls", m_port, {Request(method, params)},
                                                       m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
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
    ASSERT_TRUE(FocusItem("Property(Addon.ID)", id, 30)) << Label("Container.ListItem.Label");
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

  // The pixels of the box (fractions of the screen) that differ between
  // two screens by more than a little in some colour.
  static int Differing(const CScreen& a, const CScreen& b, double left, double top, double right,
                       double bottom)
  {
    int differing = 0;
    for (double y = top; y < bottom; y += 1.0 / 720)
      for (double x = left; x < right; x += 1.0 / 1280)
      {
        const Rgb p = a.At(x, y);
        const Rgb q = b.At(x, y);
        for (int c = 0; c < 3; ++c)
          if (std::abs(p[c] - q[c]) > 40)
          {
            ++differing;
            break;
          }
      }
    return differing;
  }

  bool Focus(int control)
  {
    return testsupport::Eventually(
        [&] {
          return Call("VRIN.GetInfoBooleans",
                      "{\"booleans\":[\"" + HasFocus(control) + "\"]}")["result"][HasFocus(control)]
              .asBoolean();
        },
        3s);
  }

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
  // Return asks whether to switch live TV on with it. Its folder is not set
  // yet, so yes opens its settings at once, at the folder; left without
  // one, nothing is enabled and live TV stays off.
  ASSERT_NO_FATAL_FAILURE(FocusAddon("pvr.pemtar.filetv"));
  EXPECT_EQ(ButtonEnable, OpenInfo("filetv"));
  EXPECT_TRUE(DrawnFocused(ButtonEnable));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAddonSettings.xml) ------")) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Label("System.CurrentControl").rfind("Source folder or address", 0) == 0; },
      20s))
      << Label("System.CurrentControl");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAddonSettings.xml) ------")) << Log();
  EXPECT_EQ(0u, CountOf(Log(), "back-end 'pvr.pemtar.filetv' enabled: switching live TV on"))
      << Log();
  const auto enabled = [&] {
    return Call("Addons.GetAddonDetails",
                R"({"addonid":"pvr.pemtar.filetv","properties":["enabled"]})")["result"]["addon"]
                                                                              ["enabled"]
                                                                                  .asBoolean();
  };
  EXPECT_TRUE(testsupport::Eventually([&] { return !enabled(); }, 20s)) << Log();
  EXPECT_TRUE(
      testsupport::Eventually([&] { return Label("Control.GetLabel(7)") == "Activate"; }, 20s))
      << "the dialog shows it disabled again: " << Label("Control.GetLabel(7)");
  Capture(m_xvfb.Display(), Shots / "filetv-needs-settings.png");
  EXPECT_EQ(1u, CountOf(Log(), "------ Window Init (DialogYesNo.xml) ------")) << Log();
  EXPECT_TRUE(fs::exists(m_root / "install/addons/pvr.pemtar.filetv/addon.xml"));
}

} // namespace

TEST_F(AddonDialogsOnDisplayTest, TogglesShowTheirStateAndZipInstallsSayWhatCame)
{
  const fs::path packages = m_root / "packages";
  ASSERT_NO_FATAL_FAILURE(
      Package(packages, "script.test.zipped", "Zipped", "2.3.4", "Paints seven purple elephants"));
  ASSERT_NO_FATAL_FAILURE(Package(packages, "script.test.second", "Second", "1.0.1", "Another"));
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><files><source><name>Packages</name><path pathversion=\"1\">" +
                             packages.string() + "/</path></source></files></sources>");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenTheBrowser());

  // The notifications toggle (control 6 at 532, 104, 300 x 64 of 1920 x
  // 1080), focused and not, off and on.
  const auto toggle = [&](const CScreen& a, const CScreen& b) {
    return Differing(a, b, 532.0 / 1920, 104.0 / 1080, 832.0 / 1920, 168.0 / 1080);
  };
  const auto shot = [&](const std::string& name) {
    std::this_thread::sleep_for(700ms);
    return Capture(m_xvfb.Display(), Shots / (name + ".png"));
  };
  // Left leads from the listing to the row of buttons.
  Key("Left");
  for (int i = 0; i < 4 && !Focus(6); ++i)
    Key("Right");
  ASSERT_TRUE(Focus(6));
  const CScreen offFocused = shot("toggle-off-focused");
  Key("Return");
  const CScreen onFocused = shot("toggle-on-focused");
  // Its neighbour on the left takes the focus away from it.
  Key("Left");
  ASSERT_TRUE(Focus(5));
  const CScreen on = shot("toggle-on");
  Key("Right");
  ASSERT_TRUE(Focus(6));
  Key("Return");
  Key("Left");
  ASSERT_TRUE(Focus(5));
  const CScreen off = shot("toggle-off");
  EXPECT_GT(toggle(offFocused, onFocused), 100);
  EXPECT_GT(toggle(off, on), 100);

  // Install from zip: the file browser over the "files" sources, the
  // package chosen, and the toast that says what came.
  const auto chooseFromZip = [&] {
    Key("Down");
    Key("Home");
    ASSERT_TRUE(FocusItem("Path", "addons://install/")) << Label("Container.ListItem.Path");
    const size_t before = CountOf(Log(), "------ Window Init (FileBrowser.xml) ------");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------", before + 1)) << Log();
    std::this_thread::sleep_for(1s);
  };
  ASSERT_NO_FATAL_FAILURE(chooseFromZip());
  ASSERT_TRUE(FocusItem("Label", "Packages")) << Label("Container.ListItem.Label");
  Key("Return");
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(FocusItem("Label", "script.test.zipped-2.3.4.zip"))
      << Label("Container.ListItem.Label");
  Key("Return");
  EXPECT_TRUE(CaptionReads("Zipped 2.3.4", 30s)) << Log();
  Capture(m_xvfb.Display(), Shots / "installed.png");
  EXPECT_TRUE(fs::exists(UserAddons() / "script.test.zipped/addon.xml"));

  // The next choice starts in the same folder, on the package chosen last.
  ASSERT_NO_FATAL_FAILURE(chooseFromZip());
  EXPECT_EQ("script.test.zipped-2.3.4.zip", Label("Container.ListItem.Label"));
  ASSERT_TRUE(FocusItem("Label", "script.test.second-1.0.1.zip"))
      << Label("Container.ListItem.Label");
  Key("Return");
  EXPECT_TRUE(CaptionReads("Second 1.0.1", 30s)) << Log();
  EXPECT_TRUE(fs::exists(UserAddons() / "script.test.second/addon.xml"));

  // The installed add-on's information shows its description (a text box
  // at 208, 420, 1504 x 440 of 1920 x 1080).
  std::this_thread::sleep_for(5s);
  ASSERT_NO_FATAL_FAILURE(FocusAddon("script.test.zipped"));
  OpenInfo("description");
  EXPECT_TRUE(ScreenReads("1003x293+139+280", "Paints seven purple elephants", 20s, 6));
}
