/*
 * Checks how a loaded keymap answers key presses, long presses and touch gestures for a given
 * window. SetUp writes and loads one keymap whose sections map some of the same keys to different
 * actions, so the returned action id reveals which section answered. The tests only query the
 * translator, going from the window to its fallback window to the global section.
 */
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/test/KeymapTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Works for lower-case letters: the virtual key is the capital, so 'p' (112) becomes 112 - 97 + 65
// = 80, 'P'. Other characters would be shifted to unrelated codes.
CKey Keyboard(char letter, uint32_t modifiers = 0)
{
  const auto vkey = static_cast<uint8_t>(letter - 'a' + 'A');
  return CKey(vkey, static_cast<uint16_t>(letter), static_cast<uint8_t>(letter), modifiers, 0);
}

CKey Longpress(char letter)
{
  return Keyboard(letter, CKey::ModifierLongpress);
}

class KeyTranslationTest : public inputtest::KeymapTreeTest
{
protected:
  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    Write("vrin/system/keymaps/k.xml",
          "<keymap>"
          "<global><keyboard><p>Play</p><s>Stop</s><a mod=\"longpress\">Right</a><b>Up</b>"
          "<c mod=\"longpress\">Select</c><h>ActivateWindow(Home)</h></keyboard>"
          "<touch><tap>LeftClick</tap></touch></global>"
          "<fullscreenvideo><keyboard><p>Pause</p><d mod=\"longpress\">Info</d></keyboard>"
          "<touch><swipe direction=\"left\" pointers=\"2\">StepBack</swipe></touch>"
          "</fullscreenvideo>"
          "<visualisation><keyboard><v>Rotate</v></keyboard></visualisation>"
          "<addon><keyboard><p>Info</p></keyboard></addon>"
          "<home><keyboard><a>Left</a><b mod=\"longpress\">Down</b></keyboard></home>"
          "</keymap>");
    ASSERT_TRUE(m_translator.Load());
  }

  // As a member it is constructed before SetUp runs, so the command is already registered when
  // Load reads the mapping for h, and it stays registered for the whole test.
  inputtest::CRegisteredCommands m_registry{{"activatewindow"}};
};

TEST_F(KeyTranslationTest, WindowThenFallbackWindowThenGlobal)
{
  struct Case
  {
    int window;
    char key;
    bool useFallback;
    int action;
  };
  // For p, 12 means the fullscreenvideo section, 11 the addon section and 79 the global one.
  // Windows 14000 and 14050 use the addon section, while 14100 does not. Without useFallback,
  // 10614 gets 0 because neither its fallback window nor the global section is asked. Window -1
  // means the global section itself.
  const Case cases[] = {
      {12005, 'p', true, 12}, {10614, 'p', true, 12}, {10614, 's', true, 13},
      {10625, 'v', true, 50}, {14050, 'p', true, 11}, {14000, 'p', true, 11},
      {14100, 'p', true, 79}, {10000, 'p', true, 79}, {10614, 'p', false, 0},
      {-1, 'p', true, 79},    {10000, 'z', true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.action, m_translator.GetAction(c.window, Keyboard(c.key), c.useFallback).GetID())
        << c.window << " " << c.key;
  EXPECT_EQ(79, m_translator.GetGlobalAction(Keyboard('p')).GetID());
  EXPECT_EQ("Play", m_translator.GetAction(10000, Keyboard('p')).GetName());
  EXPECT_EQ("ActivateWindow(Home)", m_translator.GetGlobalAction(Keyboard('h')).GetName())
      << "a command keeps the text as written";
  EXPECT_EQ(122, m_translator.GetGlobalAction(Keyboard('h')).GetID());
}

TEST_F(KeyTranslationTest, LongPressesTryLongThenShortAtEachLevel)
{
  struct Case
  {
    int window;
    CKey key;
    int action;
  };
  // At each level the long mapping is tried before the short one, and only then the next level. A
  // long a in window 10000 gives Home's short Left (1), not the global long Right (2). The reverse
  // does not hold: a plain c gives 0 because c has just a long mapping.
  const Case cases[] = {
      // The window's short mapping beats the global long one.
      {10000, Longpress('a'), 1},
      {10000, Longpress('b'), 4},
      {10000, Keyboard('b'), 3},
      {10000, Longpress('c'), 7},
      {10000, Keyboard('c'), 0},
      {10614, Longpress('d'), 11}, // the fallback window's long mapping
      {10614, Longpress('p'), 12}, // the fallback window's short mapping
      {-1, Longpress('s'), 13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.action, m_translator.GetAction(c.window, c.key).GetID())
        << c.window << " " << std::hex << c.key.GetButtonCode();

  // The key is passed without the long-press modifier. The answer says that a long mapping exists
  // at some level, not that it would win: for a in window 10000 it is true, though the long press
  // itself gives Home's short action.
  EXPECT_TRUE(m_translator.HasLongpressMapping(10000, Keyboard('a'))) << "from the global section";
  EXPECT_TRUE(m_translator.HasLongpressMapping(10000, Keyboard('b')));
  EXPECT_FALSE(m_translator.HasLongpressMapping(10000, Keyboard('p')));
  EXPECT_TRUE(m_translator.HasLongpressMapping(10614, Keyboard('d'))) << "from the fallback";
  EXPECT_FALSE(m_translator.HasLongpressMapping(12006, Keyboard('d')));
  EXPECT_TRUE(m_translator.HasLongpressMapping(-1, Keyboard('c')));
  // The long mapping of b belongs to Home, and the global section does not look into windows.
  EXPECT_FALSE(m_translator.HasLongpressMapping(-1, Keyboard('b')));
}

TEST_F(KeyTranslationTest, AnUnmappedKeyGivesActionZeroWithTheKeysCode)
{
  // This key has no mapping in the keymap. The returned action must still carry its code and hold
  // time, so callers can tell which key was pressed.
  const CKey key(0xF05A, 250);
  const CAction action = m_translator.GetAction(10000, key);
  EXPECT_EQ(0, action.GetID());
  EXPECT_TRUE(action.GetName().empty());
  EXPECT_EQ(1.0f, action.GetAmount(0));
  EXPECT_EQ(0xF05Au, action.GetButtonCode());
  EXPECT_EQ(250u, action.GetHoldTime());
}

TEST_F(KeyTranslationTest, TouchGesturesFollowTheWindowsFallbacks)
{
  int action = 0;
  std::string text;
  EXPECT_TRUE(m_translator.TranslateTouchAction(10614, 511, 2, action, text));
  EXPECT_EQ(21, action);
  EXPECT_EQ("StepBack", text);
  EXPECT_TRUE(m_translator.TranslateTouchAction(10614, 401, 0, action, text));
  EXPECT_EQ(100, action);
  EXPECT_FALSE(m_translator.TranslateTouchAction(10000, 511, 1, action, text));
  // The sum of these two values does not fit in an int, and the look-up must still end as not
  // found.
  EXPECT_FALSE(m_translator.TranslateTouchAction(10000, 2147483647, 2147483647, action, text));
}

} // namespace
