// The key maps and the remote map that the program ships, loaded as the
// program's system folder holds them.

#include "core/VRINTinyXML.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/test/KeymapTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// Every test gets a fresh fixture with the shipped files loaded, so a test only looks codes up.
// The helpers turn a key name, a window and a code, or a controller input into an action id, and 0
// is what the tests expect where nothing is bound. m_registry is a member, so its commands are
// registered at construction, before SetUp loads the maps that name them.
class ShippedKeymapsTest : public inputtest::KeymapTreeTest
{
protected:
  void SetUp() override
  {
    // The base makes vrin/system and points the special roots at the tree. Both links go into that
    // folder, and creating them throws if it is absent.
    KeymapTreeTest::SetUp();
    const std::filesystem::path data(PEMTAR_DATA_DIR);
    // Linked rather than copied, so the translator reads the very files of the data folder. The
    // overload without an error code throws when a link can't be made, which fails the test.
    std::filesystem::create_directory_symlink(data / "keymaps", m_root / "vrin/system/keymaps");
    std::filesystem::create_symlink(data / "IRSSmap.xml", m_root / "vrin/system/IRSSmap.xml");
    // Loading comes last, since it has to find both links in place.
    ASSERT_TRUE(m_translator.Load());
  }

  static uint32_t Key(const char* name, uint32_t modifiers = 0)
  {
    // Modifiers are bits above the key's own code: Key("r", ctrl | shift) is the code of "r" with
    // both bits set, a different code from plain "r".
    return CButtonTranslator::TranslateKeyboardString(name) | modifiers;
  }

  int Action(int window, uint32_t code) const
  {
    return m_translator.GetAction(window, CKey(code, 0)).GetID();
  }

  int Joystick(int window, int id, short type) const
  {
    // Starts at 0 and the translator's return value is dropped, so an input that sets no action
    // reads as 0. The table below relies on that for axis -5.
    int action = 0;
    std::string text;
    bool fullRange = false;
    m_translator.TranslateJoystickString(window, "Some Wireless Controller", id, type, action, text,
                                         fullRange);
    return action;
  }

  // The commands the shipped maps run, as the registry will know them.
  inputtest::CRegisteredCommands m_registry{{"activatewindow", "quit"}};
};

TEST_F(ShippedKeymapsTest, EveryNameTheyUseExists)
{
  // SetUp has already loaded the maps, and the capture was open before that, so the text holds all
  // that loading logged.
  const std::string log = m_log.Text();
  EXPECT_EQ(0u, testsupport::CountOf(log, "ERROR")) << log;
  EXPECT_EQ(0u, testsupport::CountOf(log, "Invalid joystick")) << log;
  EXPECT_EQ(0u, testsupport::CountOf(log, "Ignoring")) << log;
  // Exactly one line per file: 0 means the map was not loaded, 2 that it was loaded twice.
  for (const char* file : {"keyboard.xml", "mouse.xml", "joystick.xml", "remote.xml"})
    EXPECT_EQ(
        1u, testsupport::CountOf(log, std::string("Loading special://vrin/system/keymaps/") + file))
        << file;
}

TEST_F(ShippedKeymapsTest, HomeAndListsCanBeDrivenByKeyboardMouseAndRemote)
{
  constexpr uint32_t ctrl = CKey::ModifierCtrl;
  struct Case
  {
    // Printed when a row fails; it need not be unique, as "remote phone key" appears twice.
    const char* what;
    // The full code with any modifier bits, either translated from a name or written out as a
    // number.
    uint32_t code;
    int action;
  };
  // Window 10000 must answer each code with the given id. Id 122 stands for three different rows
  // (quit, home, screen calibration), so here it proves that a command is bound but not which one;
  // the teletext check further down also compares the command text. The row for "a" expects 0, as
  // letters stay free.
  const Case cases[] = {
      {"up", Key("up"), 3},
      {"down", Key("down"), 4},
      {"left", Key("left"), 1},
      {"right", Key("right"), 2},
      {"select", Key("return"), 7},
      {"back", Key("backspace"), 92},
      {"previous menu", Key("escape"), 10},
      {"context menu", Key("menu"), 117},
      {"info", Key("i", ctrl), 11},
      {"page up", Key("pageup"), 5},
      {"page down", Key("pagedown"), 6},
      {"first page", Key("home"), 159},
      {"last page", Key("end"), 160},
      {"full screen", Key("tab"), 18},
      {"window mode", Key("f11"), 199},
      {"screenshot", Key("printscreen"), 85},
      {"volume up", Key("f10"), 88},
      {"volume down", Key("f9"), 89},
      {"mute", Key("f8"), 91},
      {"play/pause", Key("space"), 229},
      {"stop", Key("x", ctrl), 13},
      {"skip", Key("period", ctrl), 14},
      {"skip back", Key("comma", ctrl), 15},
      {"reload key maps", Key("r", ctrl | CKey::ModifierShift), 203},
      {"quit", Key("f4", CKey::ModifierAlt), 122},
      {"home", Key("h", ctrl), 122},
      {"screen calibration", Key("c", ctrl | CKey::ModifierShift), 122},
      {"letters jump", Key("a"), 0},
      {"media key", 0xD000 | 14, 229},
      {"left click", 0xE000, 100},
      {"right click", 0xE001, 101},
      {"double click", 0xE010, 103},
      {"long click", 0xE020, 108},
      {"wheel up", 0xE101, 104},
      {"wheel down", 0xE102, 105},
      {"drag", 0xE104, 106},
      {"move", 0xE103, 107},
      {"mouse back", 0xE003, 92},
      {"remote select", 11, 7},
      {"remote back", 216, 92},
      {"remote menu", 247, 117},
      {"remote phone key", 205, 142},
      {"remote phone key", 198, 149},
      {"remote play", 234, 229},
      {"remote volume", 208, 88},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.action, Action(10000, c.code)) << c.what;
  // But "x": it stops what plays on Home and in the music windows, as in
  // full screen.
  for (char letter = 'a'; letter <= 'z'; ++letter)
  {
    // Plain "x" is bound in this window, so it is left out here and checked by itself below. The
    // other 25 letters must give 0.
    if (letter != 'x')
    {
      // The temporary string lives until the end of the full expression, so the pointer from
      // c_str() is still valid while Key reads it.
      EXPECT_EQ(0, Action(10000, Key(std::string(1, letter).c_str()))) << letter;
    }
  }
  for (const int window : {10000, 10502, 10500, 12006})
    EXPECT_EQ(13, Action(window, Key("x"))) << window;

  EXPECT_EQ(21, Action(12005, Key("left"))) << "full-screen video seeks";
  EXPECT_EQ(21, Action(10614, Key("left"))) << "and so does live TV";
  EXPECT_EQ(58, Action(12005, 207)) << "digits enter numbers there";
  EXPECT_EQ(96, Action(12005, Key("b"))) << "a bookmark at the playing time";
  EXPECT_EQ(27, Action(12005, Key("o"))) << "the codec rows";
  for (const uint32_t code : {Key("v"), CButtonTranslator::TranslateRemoteString("teletext")})
  {
    // The action is kept because two parts of it matter: the id 122 is shared by other commands,
    // and only the name tells that this one opens teletext.
    const CAction teletext = m_translator.GetAction(12005, CKey(code, 0));
    EXPECT_EQ(122, teletext.GetID()) << code;
    EXPECT_EQ("ActivateWindow(Teletext)", teletext.GetName()) << code;
  }
  // Teletext takes page numbers, the colour keys and its own key to close.
  EXPECT_EQ(59, Action(10600, Key("one"))) << "teletext page digits";
  EXPECT_EQ(67, Action(10600, Key("numpadnine"))) << "teletext page digits";
  EXPECT_EQ(215, Action(10600, Key("r"))) << "teletext red";
  EXPECT_EQ(218, Action(10600, Key("b"))) << "teletext blue";
  EXPECT_EQ(10, Action(10600, Key("v"))) << "teletext closes";
  EXPECT_EQ(47, Action(10011, Key("return"))) << "the next calibration control";
  EXPECT_EQ(57, Action(10011, Key("tab"))) << "the next resolution";
  EXPECT_EQ(48, Action(10011, Key("delete"))) << "the calibration reset";
  EXPECT_EQ(2, Action(10011, Key("right"))) << "the arrows move the control";
  // std::pair deduces const char* from each literal whatever its length, so all five pairs have
  // one type and can form a single list.
  for (const auto& [key, fileAction] :
       {std::pair{"space", 8}, std::pair{"c", 81}, std::pair{"m", 82}, std::pair{"f2", 87},
        std::pair{"delete", 80}})
    EXPECT_EQ(fileAction, Action(10003, Key(key))) << "the file manager's " << key;

  // Both touch lookups write to the same variables. The second expects 117 where the first left
  // 100, so a value left over from the first can't pass for an answer.
  int action = 0;
  std::string text;
  EXPECT_TRUE(m_translator.TranslateTouchAction(10000, 401, 1, action, text));
  EXPECT_EQ(100, action);
  EXPECT_TRUE(m_translator.TranslateTouchAction(10000, 411, 1, action, text));
  EXPECT_EQ(117, action);
}

// The information over full-screen video is a dialog of its own: the key that
// opened it closes it, and the arrows still seek while it shows.
TEST_F(ShippedKeymapsTest, TheVideoInformationClosesAndSeeksAsFullScreenVideoDoes)
{
  // The two windows are compared with each other, not with fixed ids, so a key may be rebound as
  // long as both windows change together.
  for (const char* key : {"i", "left", "right", "up", "down"})
    EXPECT_EQ(Action(WindowFullScreenVideo, Key(key)), Action(WindowDialogFullScreenInfo, Key(key)))
        << key;
  for (const char* button : {"info", "left", "right", "up", "down"})
  {
    const uint32_t code = CButtonTranslator::TranslateRemoteString(button);
    EXPECT_EQ(Action(WindowFullScreenVideo, code), Action(WindowDialogFullScreenInfo, code))
        << "remote " << button;
  }
  // Pins one of the compared keys to a definite action: "i" shows the information in full-screen
  // video and, being equal there, closes it from the dialog.
  EXPECT_EQ(ActionShowInfo, Action(WindowDialogFullScreenInfo, Key("i")));
}

// Full-screen video has no list to jump through, so the letters and signs of
// living-room keyboards drive the player there; elsewhere they stay free.
TEST_F(ShippedKeymapsTest, FullScreenVideoTakesTheLivingRoomLetters)
{
  const std::pair<const char*, int> keys[] = {
      {"p", ActionPlay},
      {"x", ActionStop},
      {"f", ActionFastForward},
      {"r", ActionRewind},
      {"opensquarebracket", ActionChapterOrBigStepBack},
      {"closesquarebracket", ActionChapterOrBigStepForward},
      {"minus", ActionVolumeDown},
      {"equals", ActionVolumeUp},
      {"plus", ActionVolumeUp},
  };
  // Each key is looked up in three windows. "p", for example, must give ActionPlay in full-screen
  // video and live TV and 0 in the video library, so binding it for lists as well fails the last
  // check.
  for (const auto& [key, action] : keys)
  {
    EXPECT_EQ(action, Action(WindowFullScreenVideo, Key(key))) << key;
    EXPECT_EQ(action, Action(WindowFullScreenLiveTv, Key(key))) << "live TV " << key;
    EXPECT_EQ(0, Action(WindowVideoLibrary, Key(key))) << "a list keeps " << key;
  }
}

// In the typing dialogs (the input manager reads them all through the
// keyboard dialog's map) the keyboard's Return confirms, as the keypad's
// Enter does; a remote's OK and a controller's A still press the focused key.
TEST_F(ShippedKeymapsTest, ReturnConfirmsTypingWhileTheRemotesOkPressesTheKey)
{
  // "return" and "enter" are separate key names with their own bindings, so each is checked.
  EXPECT_EQ(ActionEnter, Action(WindowDialogKeyboard, Key("return")));
  EXPECT_EQ(ActionEnter, Action(WindowDialogKeyboard, Key("enter")));
  EXPECT_EQ(ActionSelectItem,
            Action(WindowDialogKeyboard, CButtonTranslator::TranslateRemoteString("select")));
  EXPECT_EQ(ActionSelectItem, Joystick(WindowDialogKeyboard, 1, CButtonTranslator::JoystickButton));
  // The counterpart on Home: Return still selects there, so its confirming role has to stay within
  // the dialog's map.
  EXPECT_EQ(ActionSelectItem, Action(WindowHome, Key("return")));
}

// The settings windows have no context menu; their menu keys step through
// the settings levels, while elsewhere the same keys keep the context menu.
TEST_F(ShippedKeymapsTest, TheMenuKeysChangeTheSettingsLevelInEverySettingsWindow)
{
  // The three codes don't depend on a window, so they are translated once and reused for the
  // eleven settings windows, 33 lookups in all, and for the two windows after them.
  const uint32_t menuKey = Key("menu");
  const uint32_t remoteMenu = CButtonTranslator::TranslateRemoteString("menu");
  const uint32_t remoteTitle = CButtonTranslator::TranslateRemoteString("title");
  for (const char* name : {"picturessettings", "programssettings", "weathersettings",
                           "musicsettings", "systemsettings", "videossettings", "servicesettings",
                           "networksettings", "appearancesettings", "pvrsettings", "tvsettings"})
  {
    const int window = CButtonTranslator::TranslateWindow(name);
    // An assertion rather than an expectation: with an unknown window name the lookups after it
    // would say nothing about a settings window, so the test stops and prints the name.
    ASSERT_NE(WindowInvalid, window) << name;
    for (const uint32_t code : {menuKey, remoteMenu, remoteTitle})
      EXPECT_EQ(ActionSettingsLevelChange, Action(window, code)) << name << " " << code;
  }
  for (const uint32_t code : {menuKey, remoteMenu, remoteTitle})
  {
    EXPECT_EQ(ActionContextMenu, Action(WindowHome, code)) << code;
    EXPECT_EQ(ActionContextMenu, Action(WindowVideoLibrary, code)) << code;
  }
}

TEST_F(ShippedKeymapsTest, AnyControllerGetsTheStandardLayout)
{
  constexpr short button = CButtonTranslator::JoystickButton;
  constexpr short axis = CButtonTranslator::JoystickAxis;
  struct Case
  {
    // For an axis the sign gives the direction: -1 and 1 are the two ways of axis 1 and yield
    // actions 1 and 2.
    int id;
    short type;
    int action;
  };
  // Axis 5 acts in one direction only: 5 gives 89, while -5 must give 0. Buttons 12 to 15 and axes
  // 1 and 2 lead to the same four actions, 1 to 4.
  const Case cases[] = {
      {1, button, 7},   {2, button, 92}, {3, button, 117}, {4, button, 11}, {6, button, 122},
      {7, button, 229}, {10, button, 5}, {11, button, 6},  {12, button, 3}, {13, button, 4},
      {14, button, 1},  {15, button, 2}, {-1, axis, 1},    {1, axis, 2},    {-2, axis, 3},
      {2, axis, 4},     {5, axis, 89},   {6, axis, 88},    {-5, axis, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.action, Joystick(10000, c.id, c.type)) << c.id << " " << c.type;
  // Button 14 gives 1 in window 10000 but 21 here, so the window's own binding has to win.
  EXPECT_EQ(21, Joystick(12005, 14, button));

  EXPECT_TRUE(m_translator.GetAxesConfig("Some Wireless Controller").empty());
}

// Reads the map as XML and compares it with what the translator made of it. Below the root stand
// devices, and below each device its buttons, where the element name is the remote button and the
// text is what the device sends.
TEST_F(ShippedKeymapsTest, EveryRemoteMapEntryNamesARemoteButton)
{
  CVRINTinyXML document;
  ASSERT_TRUE(document.LoadFile(std::string(PEMTAR_DATA_DIR) + "/IRSSmap.xml"));
  size_t entries = 0;
  for (const TiXmlElement* device = document.RootElement()->FirstChildElement(); device;
       device = device->NextSiblingElement())
  {
    // The first attribute is taken whatever it is called, so a device element must carry one and
    // its name must come first.
    const std::string name = device->FirstAttribute()->ValueStr();
    for (const TiXmlElement* button = device->FirstChildElement(); button;
         button = button->NextSiblingElement())
    {
      if (button->ValueStr() == "altname")
      {
        // An altname is a second name for the same device, so both names must translate "OK" to
        // the same code.
        EXPECT_EQ(m_translator.TranslateDeviceRemoteString(name, "OK"),
                  m_translator.TranslateDeviceRemoteString(button->GetText(), "OK"));
        // An altname is not a button, so it is neither looked up as one nor counted.
        continue;
      }
      // Two things must hold: the element name is a known button (not 0), and the device's text
      // leads back to that same code. A text listed under two different buttons of one device
      // would fail for one of them.
      const uint32_t code = CButtonTranslator::TranslateRemoteString(button->ValueStr());
      EXPECT_NE(0u, code) << button->ValueStr();
      EXPECT_EQ(code, m_translator.TranslateDeviceRemoteString(name, button->GetText()))
          << button->GetText();
      ++entries;
    }
  }
  // Without this a map with no buttons would pass, since the loops would check nothing.
  EXPECT_GT(entries, 0u);
}

} // namespace
