/*
 * Checks how keymap files are found, ordered, parsed and merged into the translator's maps, and
 * what a reload, Clear or a device change does to them. A test writes small XML files, calls Load
 * and probes the result by button code, then counts log lines for the rejected parts. A later file
 * overrides an earlier one entry by entry, while a successful Load starts from empty maps. A Load
 * that finds no usable keymap leaves the maps in use untouched.
 */
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/test/KeymapTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using inputtest::KeymapTreeTest;

std::string Global(const std::string& devices)
{
  return "<keymap><global>" + devices + "</global></keymap>";
}

class KeymapLoadTest : public KeymapTreeTest
{
protected:
  // Passes false for the fallback, so a window's result comes from its own section and never from
  // the global one. Window -1 reads the global section.
  int ActionOf(int window, uint32_t code) const
  {
    return m_translator.GetAction(window, CKey(code, 0), false).GetID();
  }
  int GlobalKey(const char* name) const
  {
    return ActionOf(-1, CButtonTranslator::TranslateKeyboardString(name));
  }
};

TEST_F(KeymapLoadTest, FoldersLoadInOrderAndLaterFilesOverrideOrRemove)
{
  // "file" order is natural: 9.xml before 10.xml.
  Write("vrin/system/keymaps/10.xml",
        Global("<keyboard><a>Left</a><b>Right</b><c>Up</c><d>Down</d></keyboard>"));
  Write("vrin/system/keymaps/9.xml", Global("<keyboard><a>Select</a><e>Info</e></keyboard>"));
  // Not an .xml file, so it must not be read. The profile file removes e anyway, which is why the
  // log is checked for this name at the end.
  Write("vrin/system/keymaps/notes.txt", Global("<keyboard><e>Stop</e></keyboard>"));
  Write("master/keymaps/m.xml", Global("<keyboard><b>Back</b><c>Pause</c></keyboard>"));
  Write("profile/keymaps/p.xml", Global("<keyboard><c>Play</c><d/><e></e></keyboard>"));

  ASSERT_TRUE(m_translator.Load());
  EXPECT_EQ(1, GlobalKey("a")); // 10.xml over 9.xml
  EXPECT_EQ(92, GlobalKey("b")); // master profile over system
  EXPECT_EQ(79, GlobalKey("c")); // profile over master profile
  EXPECT_EQ(0, GlobalKey("d")); // an empty element removes
  EXPECT_EQ(0, GlobalKey("e"));

  const std::string log = m_log.Text();
  const size_t nine = log.find("Loading special://vrin/system/keymaps/9.xml");
  const size_t ten = log.find("Loading special://vrin/system/keymaps/10.xml");
  const size_t master = log.find("Loading special://masterprofile/keymaps/m.xml");
  const size_t profile = log.find("Loading special://profile/keymaps/p.xml");
  // find returns npos, the largest size_t, when a line is absent. The comparisons below would
  // accept that for the last position, so it is checked here; if an earlier line were absent, one
  // of them would fail.
  ASSERT_NE(std::string::npos, profile);
  EXPECT_LT(nine, ten);
  EXPECT_LT(ten, master);
  EXPECT_LT(master, profile);
  EXPECT_EQ(std::string::npos, log.find("notes.txt"));
}

TEST_F(KeymapLoadTest, SectionsAndDeviceElements)
{
  // The global a is Left (1). The unknown window section would set it to Stop, so a wrongly
  // applied section would show. Window and button names match in any case, as Play does here, but
  // device elements do not.
  Write("vrin/system/keymaps/k.xml",
        "<keymap>"
        "<global><keyboard><a>Left</a></keyboard><keyboard><b>Right</b></keyboard>"
        "<remote><select>Select</select><Play>Play</Play></remote>"
        "<universalremote><obc5>Info</obc5></universalremote>"
        "<gamepad><A>Select</A><nosuchbutton>Back</nosuchbutton></gamepad>"
        "<appcommand><browser_back>Back</browser_back></appcommand>"
        "<Keyboard><c>Up</c></Keyboard></global>"
        "<ZeVozora.xml><keyboard><a>Info</a></keyboard></ZeVozora.xml>"
        "<Home><keyboard><a>Down</a><f>nosuchaction</f></keyboard></Home>"
        "<nowhere><keyboard><a>Stop</a></keyboard></nowhere>"
        "</keymap>");
  ASSERT_TRUE(m_translator.Load());

  EXPECT_EQ(1, GlobalKey("a"));
  EXPECT_EQ(0, GlobalKey("b")) << "the second keyboard element is ignored";
  EXPECT_EQ(0, GlobalKey("c")) << "device elements are named exactly";
  EXPECT_EQ(7, ActionOf(-1, 11));
  EXPECT_EQ(79, ActionOf(-1, 234));
  EXPECT_EQ(11, ActionOf(-1, 250));
  EXPECT_EQ(7, ActionOf(-1, 256));
  EXPECT_EQ(92, ActionOf(-1, 0xD001));
  // A window may be named by its XML file, here ZeVozora.xml for window 10025.
  EXPECT_EQ(11, ActionOf(10025, 0xF041));
  EXPECT_EQ(4, ActionOf(10000, 0xF041));
  // An unknown action name is logged and leaves the key unmapped.
  EXPECT_EQ(0, ActionOf(10000, 0xF046));
  EXPECT_EQ(1u, m_log.Count("Window Translator: Can't find window nowhere"));
  EXPECT_EQ(1u, m_log.Count("Gamepad Translator: Can't find button nosuchbutton"));
  EXPECT_EQ(1u, m_log.Count("Keymapping error: no such action 'nosuchaction' defined"));
}

TEST_F(KeymapLoadTest, KeyboardIdsAndModifiers)
{
  struct Case
  {
    const char* element;
    uint32_t code; // 0: nothing mapped
    const char* line;
  };
  // A key id is read as hex, decimal or, with a leading zero, octal: "010" is 8. It must use up
  // the whole text and lie in 1 to 0xFFFFFF; the next value, 0x1000000, is the long-press bit.
  // Modifiers are or-ed on top, with case and blanks around commas ignored: "Ctrl, Shift ,win"
  // adds 0x10000, 0x20000 and 0x100000. An unknown modifier is logged and the others still count.
  const Case cases[] = {
      {"<key id=\"0xF041\" mod=\"ctrl\">Left</key>", 0xF041 | 0x10000, nullptr},
      {"<key id=\"61505\">Left</key>", 0xF041, nullptr},
      {"<key id=\"010\">Left</key>", 8, nullptr},
      {"<key id=\"0xFFFFFF\">Left</key>", 0xFFFFFF, nullptr},
      {"<key id=\"0\">Left</key>", 0,
       "CButtonTranslator::TranslateKeyboardButton - invalid key id 0"},
      {"<key id=\"0x1000000\">Left</key>", 0, "invalid key id 0x1000000"},
      {"<key id=\"-1\">Left</key>", 0, "invalid key id -1"},
      {"<key id=\"12abc\">Left</key>", 0, "invalid key id 12abc"},
      {"<key id=\"99999999999999999999999\">Left</key>", 0, "invalid key id 9999"},
      {"<key>Left</key>", 0, "Keyboard Translator: `key' button has no id"},
      {"<a mod=\"Ctrl, Shift ,win\">Left</a>", 0xF041 | 0x10000 | 0x20000 | 0x100000, nullptr},
      {"<a mod=\"control,alt,super,meta\">Left</a>",
       0xF041 | 0x10000 | 0x40000 | 0x100000 | 0x200000, nullptr},
      {"<a mod=\"cmd,longpress\">Left</a>", 0xF041 | 0x200000 | 0x1000000, nullptr},
      {"<a mod=\"ctrl,hyper\">Left</a>", 0xF041 | 0x10000,
       "Keyboard Translator: Unknown key modifier hyper in ctrl,hyper"},
      {"<hyper>Left</hyper>", 0xF000, "Keyboard Translator: Can't find button hyper"},
  };
  for (const Case& c : cases)
  {
    // Empties the log so that the count below covers this case's Load alone.
    m_log.TakeText();
    Write("vrin/system/keymaps/k.xml",
          Global(std::string("<keyboard>") + c.element + "<b>Right</b></keyboard>"));
    ASSERT_TRUE(m_translator.Load()) << c.element;
    if (c.code != 0)
    {
      EXPECT_EQ(1, ActionOf(-1, c.code)) << c.element;
    }
    // The b element follows the tested one, so this shows that a rejected element does not end the
    // reading of its section.
    EXPECT_EQ(2, GlobalKey("b")) << c.element;
    if (c.line != nullptr)
    {
      EXPECT_EQ(1u, m_log.Count(c.line)) << c.element;
    }
  }
}

TEST_F(KeymapLoadTest, MouseButtonsAndIds)
{
  // The id is added to the code of the mouse action. The left click starts at 0xE000, so id 2
  // gives 0xE002 and 0xE000 itself stays unmapped. The long click starts at 0xE020, so id 1 gives
  // 0xE021.
  Write("vrin/system/keymaps/m.xml",
        Global("<mouse><leftclick id=\"2\">Info</leftclick><rightclick id=\"7\">ContextMenu"
               "</rightclick><doubleclick>Select</doubleclick><LongClick id=\"1\">Back"
               "</LongClick><wheelup>WheelUp</wheelup><mouserdragend>Stop</mouserdragend>"
               "<wiggle>Left</wiggle></mouse>"));
  ASSERT_TRUE(m_translator.Load());
  EXPECT_EQ(11, ActionOf(-1, 0xE002));
  EXPECT_EQ(0, ActionOf(-1, 0xE000));
  EXPECT_EQ(117, ActionOf(-1, 0xE001)) << "an id beyond 6 is not added";
  EXPECT_EQ(7, ActionOf(-1, 0xE010));
  EXPECT_EQ(92, ActionOf(-1, 0xE021));
  EXPECT_EQ(104, ActionOf(-1, 0xE101));
  EXPECT_EQ(13, ActionOf(-1, 0xE109));
  EXPECT_EQ(1u, m_log.Count("Unknown mouse action (wiggle), skipping"));
}

TEST_F(KeymapLoadTest, TouchGesturesAndPointers)
{
  // Direction names are matched exactly, so "Left" is refused. Pointers may be written in hex. The
  // rotate element carries the largest 32-bit unsigned number; no look-up below asks for it, but
  // loading it must not disturb the other mappings. Home has two touch elements, and both are
  // read, unlike a second keyboard element.
  Write("vrin/system/keymaps/t.xml",
        "<keymap><global><touch>"
        "<swipe direction=\"left\" pointers=\"2\">Back</swipe>"
        "<tap>LeftClick</tap><tap pointers=\"0x2\">RightClick</tap>"
        "<swipe direction=\"Left\">Up</swipe><pinch>Down</pinch>"
        "<longpress>nosuchaction</longpress><rotate pointers=\"4294967295\">Rotate</rotate>"
        "</touch></global>"
        "<Home><touch><tap>Info</tap></touch><touch><longpress>ContextMenu</longpress></touch>"
        "</Home></keymap>");
  ASSERT_TRUE(m_translator.Load());

  struct Case
  {
    int window;
    int gesture;
    int pointers;
    int action;
  };
  // The touch code is 0xF000 plus the gesture plus the pointers beyond the first: 511 + 2 - 1 and
  // 512 + 1 - 1 are both 512, or 0x200. Zero pointers count as one, so a tap with 0 finds the same
  // entry as a tap with 1.
  const Case cases[] = {
      {-1, 511, 2, 92},     {-1, 512, 1, 92}, // both are touch code 0xF200
      {-1, 401, 0, 100},    {-1, 401, 1, 100},    {-1, 401, 2, 101},
      {-1, 511, 1, 0},      {-1, 411, 1, 0},      {10000, 401, 1, 11},
      {10000, 411, 1, 117}, {10000, 401, 2, 101}, // global through the window
  };
  for (const Case& c : cases)
  {
    int action = -1;
    std::string text;
    EXPECT_EQ(c.action > 0,
              m_translator.TranslateTouchAction(c.window, c.gesture, c.pointers, action, text))
        << c.window << " " << c.gesture << " " << c.pointers;
    // Since action starts at -1, this also requires a failed look-up to store 0.
    EXPECT_EQ(c.action, action) << c.window << " " << c.gesture << " " << c.pointers;
  }
  EXPECT_EQ(
      1u, m_log.Count("CButtonTranslator::TranslateTouchCommand: Can't find touch command swipe"));
  EXPECT_EQ(1u, m_log.Count("Can't find touch command pinch"));
}

TEST_F(KeymapLoadTest, ABrokenFileIsLoggedAndSkipped)
{
  // The keyboard element is closed before its a element, on the third line of the file. The whole
  // file is dropped, and a stays unmapped even though its text was read by then.
  Write("vrin/system/keymaps/a.xml", "<keymap>\n<global>\n<keyboard><a>Left</keyboard>\n");
  Write("vrin/system/keymaps/b.xml", "<keymaps/>");
  Write("vrin/system/keymaps/c.xml", Global("<keyboard><c>Up</c></keyboard>"));

  ASSERT_TRUE(m_translator.Load());
  EXPECT_EQ(3, GlobalKey("c"));
  EXPECT_EQ(0, GlobalKey("a"));
  EXPECT_EQ(1u, m_log.Count("Error loading keymap: special://vrin/system/keymaps/a.xml, Line 3"));
  EXPECT_EQ(1u, m_log.Count("special://vrin/system/keymaps/b.xml Doesn't contain <keymap>"));
}

TEST_F(KeymapLoadTest, WithoutAnyFileLoadFailsOnceAndKeepsTheMapsInUse)
{
  Write("vrin/system/keymaps/k.xml", Global("<keyboard><a>Left</a></keyboard>"));
  Write("vrin/system/IRSSmap.xml",
        "<irssmap><remote device=\"MCE\"><select>OK</select></remote></irssmap>");
  ASSERT_TRUE(m_translator.Load());

  Remove("vrin/system/keymaps/k.xml");
  // A file is present but cannot be parsed, so it does not count as a loaded keymap.
  Write("profile/keymaps/broken.xml", "<keymap>");
  m_log.TakeText();
  EXPECT_FALSE(m_translator.Load());
  EXPECT_EQ(1u, m_log.Count("ERROR: Error loading keymaps from: special://vrin/system/keymaps/ or "
                            "special://masterprofile/keymaps/ or special://profile/keymaps/"));
  EXPECT_EQ(1, GlobalKey("a"));
  // The remote map file is still on disk and unchanged. The keyboard check above is the one that
  // shows old data surviving the failed Load.
  EXPECT_EQ(11u, m_translator.TranslateDeviceRemoteString("MCE", "OK"));

  // A translator that never loaded stays empty.
  inputtest::CTestTranslator fresh;
  EXPECT_FALSE(fresh.Load());
  EXPECT_EQ(0, fresh.GetGlobalAction(CKey(0xF041, 0)).GetID());
}

TEST_F(KeymapLoadTest, AReloadForgetsWhatTheFilesNoLongerHold)
{
  const std::string everything =
      "<keymap><joystickFamily name=\"Pads\"><name>Pad</name></joystickFamily>"
      "<global><keyboard><a>Left</a></keyboard>"
      "<joystick family=\"Pads\"><button id=\"1\">Select</button>"
      "<axis id=\"3\" trigger=\"true\" rest=\"-32768\">Up</axis></joystick>"
      "<touch><tap>LeftClick</tap></touch></global></keymap>";
  // The asserts that follow prove that each kind of map was filled. Without them the empty results
  // after the reload would prove nothing.
  Write("vrin/system/keymaps/k.xml", everything);
  ASSERT_TRUE(m_translator.Load());
  int action = 0;
  std::string text;
  bool fullRange = false;
  ASSERT_TRUE(m_translator.TranslateJoystickString(-1, "Pad", 1, 1, action, text, fullRange));
  ASSERT_TRUE(m_translator.TranslateTouchAction(-1, 401, 1, action, text));
  ASSERT_EQ(1u, m_translator.GetAxesConfig("Pad").size());

  // Overwrites the same file. A key the new text does not mention must vanish, in contrast to
  // files within one Load, which add to each other.
  Write("vrin/system/keymaps/k.xml", Global("<keyboard><b>Right</b></keyboard>"));
  ASSERT_TRUE(m_translator.Load());
  EXPECT_EQ(0, GlobalKey("a"));
  EXPECT_EQ(2, GlobalKey("b"));
  EXPECT_FALSE(m_translator.TranslateJoystickString(-1, "Pad", 1, 1, action, text, fullRange));
  EXPECT_FALSE(m_translator.TranslateTouchAction(-1, 401, 1, action, text));
  EXPECT_TRUE(m_translator.GetAxesConfig("Pad").empty());

  // Clear forgets every map as well.
  Write("vrin/system/keymaps/k.xml", everything);
  ASSERT_TRUE(m_translator.Load());
  m_translator.Clear();
  EXPECT_EQ(0, GlobalKey("a"));
  EXPECT_FALSE(m_translator.TranslateTouchAction(-1, 401, 1, action, text));
  EXPECT_TRUE(m_translator.GetAxesConfig("Pad").empty());
}

TEST_F(KeymapLoadTest, DeviceFoldersLoadAfterTheirFolderAndReloadOnChange)
{
  Write("vrin/system/keymaps/k.xml", Global("<keyboard><a>Left</a></keyboard>"));
  Write("vrin/system/keymaps/pad/k.xml", Global("<keyboard><a>Up</a></keyboard>"));
  Write("profile/keymaps/pad/k.xml", Global("<keyboard><b>Down</b></keyboard>"));
  ASSERT_TRUE(m_translator.Load());
  EXPECT_EQ(1, GlobalKey("a"));

  // AddDevice reloads by itself, with no call to Load. The pad folder is read after the folder
  // that holds it, so a changes from Left (1) to Up (3), and the profile's pad folder adds b.
  m_translator.AddDevice("pad");
  EXPECT_EQ(3, GlobalKey("a"));
  EXPECT_EQ(4, GlobalKey("b"));

  m_log.TakeText();
  m_translator.AddDevice("pad");
  m_translator.RemoveDevice("other");
  EXPECT_EQ(0u, m_log.Count("Loading ")) << "nothing changed, nothing reloads";

  // Removing a known device reloads as well, which brings back the a of the plain folder and drops
  // b.
  m_translator.RemoveDevice("pad");
  EXPECT_EQ(1, GlobalKey("a"));
  EXPECT_EQ(0, GlobalKey("b"));
}

} // namespace
