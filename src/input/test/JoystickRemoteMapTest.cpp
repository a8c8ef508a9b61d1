/*
 * Checks how joystick and infrared remote mappings written as XML turn into look-up results. The
 * base fixture supplies the files, the translator and the captured log; a test compares look-ups
 * and log lines with tables of expected values. The joystick tests share one keymap that SetUp
 * writes and loads, so a change to it can move expectations in several of them. The remote tests
 * get an empty keymap and call Load themselves once their own maps are written. TakeText empties
 * the log between steps, so later counts ignore earlier lines.
 */
#include "input/ButtonTranslator.h"
#include "input/test/KeymapTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

using inputtest::KeymapTreeTest;

constexpr short Button = CButtonTranslator::JoystickButton;
constexpr short Axis = CButtonTranslator::JoystickAxis;
constexpr short Hat = CButtonTranslator::JoystickHat;

// Packs a zero-based hat index and a direction into one id. The low 16 bits hold the hat number as
// the keymap writes it, counted from 1, and the direction sits above them: HatId(0, 1) is 1 |
// 0x10000 = 0x10001, the id that finds hat 1 with position "up".
int HatId(int hat, int direction)
{
  return (hat + 1) | (direction << 16);
}

// The shared keymap mixes valid entries with ones that must be rejected, so loading it also
// produces the log lines the tests count.
class JoystickMapTest : public KeymapTreeTest
{
protected:
  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    // Pads is declared before Alpha, so a result in Alpha's favour shows that family names are
    // sorted and file order does not count. Axis 7 is mapped twice, without a limit and with limit
    // 0, to test which entry wins. Axis 11 stands in a window section to show that such axes stay
    // out of GetAxesConfig.
    Write("vrin/system/keymaps/joystick.xml",
          "<keymap>"
          "<joystickFamily name=\"Pads\"><a>USB Gamepad</a><b></b><c>/^Pro.*Pad$</c>"
          "<d>/[</d><e>Pad (v2)+</e><f>USB Gamepad</f></joystickFamily>"
          "<joystickFamily name=\"Alpha\"><a>gamepad 2</a></joystickFamily>"
          "<JOYSTICKFAMILY><a>Nameless</a></JOYSTICKFAMILY>"
          "<global>"
          "<joystick family=\"Pads\">"
          "<button id=\"1\">Select</button>"
          "<axis id=\"1\">Left</axis>"
          "<axis id=\"2\" limit=\"-1\">Up</axis>"
          "<axis id=\"3\" limit=\"1\">Right</axis>"
          "<axis id=\"4\" limit=\"0\">AnalogMove</axis>"
          "<axis id=\"5\" limit=\"2\">Down</axis>"
          "<axis id=\"6\" limit=\"x\">PageUp</axis>"
          "<axis id=\"7\">Info</axis><axis id=\"7\" limit=\"0\">Stop</axis>"
          "<axis id=\"0\" limit=\"0\">Play</axis>"
          "<axis id=\"8\" trigger=\"YES\" rest=\"-32768\">PageDown</axis>"
          "<axis id=\"9\" trigger=\"maybe\">PageDown</axis>"
          "<axis id=\"10\" trigger=\"false\" rest=\"12\">PageDown</axis>"
          "<hat id=\"1\" position=\"up\">Up</hat><hat id=\"1\" position=\"center\">Down</hat>"
          "<hat id=\"2\">Down</hat>"
          "<button id=\"257\">Back</button><button id=\"-1\">Back</button>"
          "<button>Back</button><slider id=\"1\">Back</slider>"
          "</joystick>"
          "<joystick family=\"Alpha\"><button id=\"1\">Back</button></joystick>"
          "<joystick><button id=\"2\">Info</button><hat id=\"1\" position=\"left\">Left</hat>"
          "</joystick>"
          "<joystick name=\"/(\"><button id=\"3\">Stop</button></joystick>"
          "<joystick name=\"Solo\"><altname>/^Duo</altname><altname>/)</altname>"
          "<button id=\"3\">ContextMenu</button></joystick>"
          "</global>"
          "<FullscreenVideo><joystick family=\"Pads\"><button id=\"4\">Pause</button>"
          "<axis id=\"11\" trigger=\"true\" rest=\"-32768\">Pause</axis></joystick>"
          "</FullscreenVideo>"
          "</keymap>");
    ASSERT_TRUE(m_translator.Load());
  }

  // The action id, 0 when the look-up fails; the full-range flag in fullRange.
  int Translate(int window, const std::string& name, int id, short type, bool* fullRange = nullptr)
  {
    // Starting at -1 lets the check below hold for a failed look-up whether the translator leaves
    // the value alone or sets it to 0, yet fails if success is reported without an action being
    // stored.
    int action = -1;
    std::string text;
    bool full = false;
    const bool found = m_translator.TranslateJoystickString(window, name, id, type, action, text,
                                                            full);
    // The flag is copied out after failed look-ups too, so it means something only when the
    // returned action is not 0.
    if (fullRange != nullptr)
      *fullRange = full;
    EXPECT_EQ(found, action > 0) << name << " " << id;
    return found ? action : 0;
  }
};

TEST_F(JoystickMapTest, FamiliesMatchByLiteralTextOrExpressionFirstNameWins)
{
  struct Case
  {
    const char* name;
    int id;
    int action;
  };
  // Button 1 tells the families apart: 7 comes from Pads, 92 from Alpha and 0 from neither.
  // "Wireless USB GAMEPAD 2" contains both "USB Gamepad" and "gamepad 2", so it fits both
  // families. "ProPad x" fails the Pads expression because of the text after "Pad", which leaves
  // it with the default family's button 2.
  const Case cases[] = {
      {"my usb gamepad v2", 1, 7}, // literal text, any case, anywhere
      {"Wireless USB GAMEPAD 2", 1, 92}, // Alpha sorts before Pads
      {"ProController Pad", 1, 7}, // an expression
      {"ProPad x", 1, 0}, // anchored: no family, default family lacks button 1
      {"ProPad x", 2, 11}, // the default family
      {"Pad (v2)+", 1, 7}, // characters of expressions taken literally
      {"Pad v2", 1, 0},
      {"Solo", 3, 117},
      {"Duo 2", 3, 117}, // an altname expression
      {"Nameless", 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.action, Translate(-1, c.name, c.id, Button)) << c.name;

  // A bad entry costs only itself: "Pad (v2)+" stands after the broken '/[' and still matches, and
  // "Duo 2" is found although its sibling altname does not compile.
  EXPECT_EQ(1u, m_log.Count("NOTICE: Ignoring nameless joystick family"));
  EXPECT_EQ(1u, m_log.Count("Invalid joystick regex specified: '/['"));
  EXPECT_EQ(1u, m_log.Count("Invalid joystick regex specified: '/('"));
  EXPECT_EQ(1u, m_log.Count("Ignoring invalid joystick altname regex: '/)'"));
  EXPECT_EQ(0, Translate(-1, "(", 3, Button))
      << "an element whose name does not compile is ignored";
}

TEST_F(JoystickMapTest, AxisLimitsHatsAndIds)
{
  struct Case
  {
    int id;
    short type;
    int action;
    bool fullRange;
  };
  // The sign of an axis id is the direction asked for. Axis 2 has limit -1, so -2 gives action 3
  // and 2 gives nothing; axis 3 has limit 1 and works the other way round. The bad limits 2 and
  // "x" act like a missing limit and map both directions. The full-range flag comes from limit 0.
  // A hat needs a valid position: HatId(1, 4) finds nothing because hat 2 is written without one.
  const Case cases[] = {
      {1, Axis, 1, false},
      {-1, Axis, 1, false}, // no limit: both directions
      {-2, Axis, 3, false},
      {2, Axis, 0, false},
      {3, Axis, 2, false},
      {-3, Axis, 0, false},
      {4, Axis, 49, true},
      {-4, Axis, 49, true}, // the full range
      {5, Axis, 4, false},
      {-5, Axis, 4, false},
      {6, Axis, 5, false},
      {-6, Axis, 5, false},
      {7, Axis, 13, true},
      {-7, Axis, 13, true}, // the full range wins
      {0, Axis, 79, true},
      // The most negative id has no magnitude in 32 bits; it maps nothing.
      {INT_MIN, Axis, 0, false},
      {INT_MAX, Axis, 0, false},
      {HatId(0, 1), Hat, 3, false},
      {HatId(0, 4), Hat, 0, false},
      // Pads has a hat map, so the default family's is not asked.
      {HatId(0, 8), Hat, 0, false},
      {HatId(1, 4), Hat, 0, false},
  };
  for (const Case& c : cases)
  {
    // Seeded with the opposite of the expected value, so the comparison below cannot pass on a
    // value that was never written.
    bool fullRange = !c.fullRange;
    EXPECT_EQ(c.action, Translate(-1, "USB Gamepad", c.id, c.type, &fullRange)) << c.id;
    if (c.action > 0)
    {
      EXPECT_EQ(c.fullRange, fullRange) << c.id;
    }
  }

  EXPECT_EQ(1u, m_log.Count("Error in joystick map, invalid limit specified 2 for axis 5"));
  EXPECT_EQ(1u, m_log.Count("Error in joystick map, invalid position specified center for axis 1"));
  EXPECT_EQ(1u, m_log.Count("Error reading joystick map element, Invalid id: 257"));
  EXPECT_EQ(1u, m_log.Count("Error reading joystick map element, Invalid id: -1"));
  // The button element without an id is reported as id 0. Zero is refused for a button but is a
  // real axis number, as the axis 0 row above shows.
  EXPECT_EQ(1u, m_log.Count("Error reading joystick map element, Invalid id: 0"));
  EXPECT_EQ(1u, m_log.Count("Error reading joystick map element, unknown button type: slider"));

  m_log.TakeText();
  // Type 3 is no known kind of input, so the request itself is logged as an error, unlike the
  // quiet miss checked next.
  EXPECT_EQ(0, Translate(-1, "USB Gamepad", 1, 3));
  EXPECT_EQ(1u, m_log.Count("Error reading joystick input type '3'"));
  // No family and no default map of the type: fails quietly.
  m_log.TakeText();
  EXPECT_EQ(0, Translate(-1, "Other", 1, Axis));
  EXPECT_EQ(0u, m_log.Count("ERROR"));
}

TEST_F(JoystickMapTest, WindowsFallBackAndAxesComeFromTheGlobalSection)
{
  // Button 4 exists only in the FullscreenVideo section. Window 12005 reads that section directly
  // and 10614 reaches it by fallback, while 10000 goes straight to the global section, where Pads
  // has no button 4.
  EXPECT_EQ(12, Translate(12005, "USB Gamepad", 4, Button));
  EXPECT_EQ(12, Translate(10614, "USB Gamepad", 4, Button)) << "through fullscreenvideo";
  EXPECT_EQ(7, Translate(10614, "USB Gamepad", 1, Button)) << "then the global section";
  EXPECT_EQ(0, Translate(10000, "USB Gamepad", 4, Button));

  // An axis is listed when its trigger attribute can be read: "YES" gives true and "false" gives
  // false. Axis 9 with "maybe" is left out, as are the axes without the attribute. The rest value
  // is carried along unchanged.
  const AxesConfig expected = {{8, true, -32768}, {10, false, 12}};
  EXPECT_EQ(expected, m_translator.GetAxesConfig("usb gamepad"));
  EXPECT_TRUE(m_translator.GetAxesConfig("Solo").empty());
  EXPECT_TRUE(m_translator.GetAxesConfig("nobody").empty());
}

class RemoteMapTest : public KeymapTreeTest
{
protected:
  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    // Load fails when no keymap file can be read, so an empty keymap is needed before the remote
    // maps can be tested alone.
    Write("vrin/system/keymaps/k.xml", "<keymap/>");
  }
};

TEST_F(RemoteMapTest, DevicesAndTheirAltnamesShareOneTable)
{
  // In a device's table the element's text is the key and the element's name gives the code, so
  // two play elements with different texts make two entries with the same code.
  Write("vrin/system/IRSSmap.xml",
        "<irssmap>"
        "<remote device=\"MCE\"><altname>MCE2</altname><select>OK</select><play>Play</play>"
        "<obc5>Five</obc5><OBC7>Seven</OBC7><play>Start</play><stop></stop></remote>"
        "<noattributes><select>Ignored</select></noattributes>"
        "</irssmap>");
  Write("master/IRSSmap.xml", "<irssmap><remote device=\"MCE\"><back>OK</back></remote></irssmap>");
  ASSERT_TRUE(m_translator.Load());

  struct Case
  {
    const char* device;
    const char* button;
    uint32_t code;
  };
  // The obc codes count down from 255: obc5 is 255 - 5 = 250 and OBC7 is 255 - 7 = 248. Element
  // names match in any case, but the button text does not, so "Play" is found and "play" is not.
  // MCE2 sees the replaced "OK" because the user file writes into the table both names share.
  const Case cases[] = {
      {"MCE", "OK", 216}, // the user file replaces just this entry
      {"MCE", "Play", 234},  {"MCE", "Start", 234}, {"MCE2", "OK", 216},
      {"MCE2", "Play", 234}, {"MCE", "Five", 250},  {"MCE", "Seven", 248},
      {"MCE", "play", 0},    {"MCE", "Ignored", 0}, {"TV", "OK", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.code, m_translator.TranslateDeviceRemoteString(c.device, c.button))
        << c.device << " " << c.button;
  EXPECT_EQ(1u, m_log.Count("* Linking remote mapping for 'MCE' to 'MCE2'"));

  // The profile's own file wins over the master profile's.
  Write("profile/IRSSmap.xml",
        "<irssmap><remote device=\"MCE\"><info>OK</info></remote></irssmap>");
  ASSERT_TRUE(m_translator.Load());
  EXPECT_EQ(195u, m_translator.TranslateDeviceRemoteString("MCE2", "OK"));
}

// Run under the sanitizers: tables replaced by links, relinked and
// released on reload and clear are neither leaked nor freed twice.
TEST_F(RemoteMapTest, AnAltnameNamingAnExistingDeviceReleasesItsOldTable)
{
  // B first owns a table with P. A's altname then points B at A's table, so P is gone and S is
  // visible through both names; A naming itself changes nothing. Q, added under B, lands in that
  // shared table. Finally C's altname points A at C's table, which holds M, while B keeps the old
  // one with S and Q.
  Write("vrin/system/IRSSmap.xml",
        "<irssmap>"
        "<remote device=\"B\"><play>P</play></remote>"
        "<remote device=\"A\"><altname>B</altname><altname>A</altname><stop>S</stop></remote>"
        "<remote device=\"B\"><pause>Q</pause></remote>"
        "<remote device=\"C\"><altname>A</altname><menu>M</menu></remote>"
        "</irssmap>");
  // The second round loads over the links left by the first and must end with the same tables.
  for (int round = 0; round < 2; ++round)
  {
    ASSERT_TRUE(m_translator.Load());
    EXPECT_EQ(0u, m_translator.TranslateDeviceRemoteString("B", "P"));
    EXPECT_EQ(224u, m_translator.TranslateDeviceRemoteString("B", "S"));
    EXPECT_EQ(230u, m_translator.TranslateDeviceRemoteString("B", "Q"));
    EXPECT_EQ(247u, m_translator.TranslateDeviceRemoteString("A", "M"));
    EXPECT_EQ(0u, m_translator.TranslateDeviceRemoteString("A", "S"));
  }
  m_translator.Clear();
  EXPECT_EQ(0u, m_translator.TranslateDeviceRemoteString("B", "S"));
}

TEST_F(RemoteMapTest, BrokenAndMissingRemoteMaps)
{
  // One map breaks off before its closing tags and the other has its root in capitals, which is
  // not accepted. Neither is usable, yet Load succeeds because the keymap was read.
  Write("vrin/system/IRSSmap.xml", "<irssmap>\n<remote device=\"x\">\n");
  Write("profile/IRSSmap.xml", "<IRSSMAP/>");
  ASSERT_TRUE(m_translator.Load()) << "the remote maps are optional";
  EXPECT_EQ(1u, m_log.Count("ERROR: special://vrin/system/IRSSmap.xml, Line "));
  EXPECT_EQ(1u, m_log.Count("ERROR: special://profile/IRSSmap.xml"
                            "l Doesn't contain <irssmap>"));
  EXPECT_EQ(1u, m_log.Count("CButtonTranslator::Load - unable to load remote map IRSSmap.xml"));

  Remove("vrin/system/IRSSmap.xml");
  Remove("profile/IRSSmap.xml");
  m_log.TakeText();
  ASSERT_TRUE(m_translator.Load());
  // An absent file is logged at debug level for each place, and the error appears once, after
  // neither place gave a map.
  EXPECT_EQ(1u, m_log.Count("DEBUG: CButtonTranslator::Load - no system IRSSmap.xml found, "
                            "skipping"));
  EXPECT_EQ(1u, m_log.Count("DEBUG: CButtonTranslator::Load - no userdata IRSSmap.xml found, "
                            "skipping"));
  EXPECT_EQ(1u, m_log.Count("ERROR: CButtonTranslator::Load - unable to load remote map "
                            "IRSSmap.xml"));
}

} // namespace
