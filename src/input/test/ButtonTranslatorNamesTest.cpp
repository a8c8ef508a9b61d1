/*
 * Pins down the name tables behind the key maps: actions, windows, device buttons and the keyboard
 * rows. Most tests run a table of inputs through the static look-ups of CButtonTranslator and
 * compare both the result and the lines logged on failure. A new log capture for each case keeps
 * one case's errors out of the next count. The last test goes to CKeyboardTable directly and
 * settles which row answers when several share a key.
 */
#include "input/ButtonTranslator.h"
#include "input/KeyboardTable.h"
#include "input/test/KeymapTestSupport.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using Translator = CButtonTranslator;

TEST(KeymapNamesTest, PublishedListsKeepTableOrder)
{
  // The leftover entry proves that the list is replaced rather than appended to, which would give
  // 195 names.
  std::vector<std::string> actions = {"stale"};
  Translator::GetActions(actions);
  ASSERT_EQ(194u, actions.size());
  EXPECT_EQ((std::vector<std::string>{"left", "right", "up"}),
            std::vector<std::string>(actions.begin(), actions.begin() + 3));
  EXPECT_EQ("noop", actions.back());

  std::vector<std::string> windows = {"stale"};
  Translator::GetWindows(windows);
  ASSERT_EQ(121u, windows.size());
  EXPECT_EQ("home", windows.front());
  EXPECT_EQ((std::vector<std::string>{"addon", "eventlog"}),
            std::vector<std::string>(windows.end() - 2, windows.end()));
}

TEST(KeymapNamesTest, EveryActionAndWindowNameTranslatesInAnyCase)
{
  testsupport::CLogCapture log;
  std::vector<std::string> actions;
  Translator::GetActions(actions);
  for (const std::string& name : actions)
  {
    int lower = 0;
    int upper = 0;
    std::string shouted = name;
    for (char& c : shouted)
      c = static_cast<char>(toupper(c));
    EXPECT_TRUE(Translator::TranslateActionString(name, lower)) << name;
    EXPECT_TRUE(Translator::TranslateActionString(shouted, upper)) << name;
    // 0 is what a failed look-up leaves in the id, so no real action may carry it.
    EXPECT_GT(lower, 0) << name;
    EXPECT_EQ(lower, upper) << name;
  }

  // Window ids round trip through the first name that carries them.
  std::vector<std::string> windows;
  Translator::GetWindows(windows);
  std::set<int> ids;
  for (const std::string& name : windows)
  {
    // Several names may share an id, so a name need not come back as itself. "files" and
    // "filemanager" both belong to 10003, and the id gives "filemanager". What must hold is that
    // the name it gives leads to the same id.
    const int id = Translator::TranslateWindow(name);
    EXPECT_NE(9999, id) << name;
    const std::string first = Translator::TranslateWindowId(id);
    EXPECT_EQ(id, Translator::TranslateWindow(first)) << name;
    // The insert succeeds only the first time an id turns up, so the stricter check applies to its
    // first name and later aliases skip it.
    if (ids.insert(id).second)
    {
      EXPECT_EQ(name, first) << "the first row of an id names it";
    }
  }
  EXPECT_EQ(0u, log.Count("ERROR"));
}

TEST(KeymapNamesTest, ActionTextsAndBuiltinCommands)
{
  struct Case
  {
    const char* text;
    bool found;
    int id;
  };
  // Text that is not in the action table is tried as a command, by the part before the
  // parenthesis. A registered command gives 122 whatever its name, so "Select" giving 7 shows that
  // the table is asked first. "activatewindows" fails because the whole command name has to match,
  // not just its beginning.
  const Case withRegistry[] = {
      {"back", true, 92},
      {"BACK", true, 92},
      {"Back", true, 92},
      {"parentdir", true, 92},
      {"close", true, 92},
      {"previousmenu", true, 10},
      {"reloadkeymaps", true, 203},
      {"noop", true, 999},
      {"ActivateWindow(Home)", true, 122},
      // A table name wins over a command written the same way.
      {"Select", true, 7},
      {"nosuchaction", false, 0},
      {"activatewindows(home)", false, 0},
  };
  {
    const inputtest::CRegisteredCommands registry({"activatewindow", "select"});
    for (const Case& c : withRegistry)
    {
      testsupport::CLogCapture log;
      // Starts at -1 so that the expected 0 proves a failed look-up overwrites the id.
      int id = -1;
      EXPECT_EQ(c.found, Translator::TranslateActionString(c.text, id)) << c.text;
      EXPECT_EQ(c.id, id) << c.text;
      EXPECT_EQ(c.found ? 0u : 1u, log.Count("Keymapping error: no such action")) << c.text;
    }
  }

  // Not in the registry, a command text is an unknown action, said once
  // as written: its parameters (a path) keep their case.
  testsupport::CLogCapture log;
  int id = -1;
  EXPECT_FALSE(Translator::TranslateActionString("ShowPicture(\"/Photos/Beach.PNG\")", id));
  EXPECT_EQ(0, id);
  EXPECT_EQ(1u, log.Count("Keymapping error: no such action 'ShowPicture(\"/Photos/Beach.PNG\")' "
                          "defined"))
      << log.Text();
}

TEST(KeymapNamesTest, WindowNamesAreNormalisedBeforeTheLookUp)
{
  struct Case
  {
    const char* name;
    int id;
    bool logged;
  };
  // Case, a "window" prefix and an ".xml" suffix do not count. A number below 10000 is an offset,
  // so "5" gives 10005, while "10502" is taken as it stands. 9999 is the answer for no window, and
  // the text "9999" cannot be confused with it because it becomes 19999. An empty name also gives
  // 9999 but logs nothing.
  const Case cases[] = {
      {"home", 10000, false},
      {"WindowHome", 10000, false},
      {"ZeVozora.xml", 10025, false},
      {"zezovod", 10005, false},
      {"windowzevozora", 10025, false},
      {"MyPictures.xml", 10002, false},
      {"Files", 10003, false},
      {"5", 10005, false},
      {"0", 10000, false},
      {" 12 ", 10012, false},
      {"9999", 19999, false},
      {"10502", 10502, false},
      {"2147483647", 2147483647, false},
      {"window5", 10005, false},
      // "window" alone keeps its name.
      {"window", 9999, true},
      {"", 9999, false},
      {"nowhere", 9999, true},
      // Beyond the integer range: no window, not a wrapped one.
      {"2147483648", 9999, true},
      {"99999999999999999999999", 9999, true},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    EXPECT_EQ(c.id, Translator::TranslateWindow(c.name)) << c.name;
    EXPECT_EQ(c.logged ? 1u : 0u, log.Count("Window Translator: Can't find window")) << c.name;
  }
}

TEST(KeymapNamesTest, WindowIdsAndFallbacks)
{
  EXPECT_EQ("filemanager", Translator::TranslateWindowId(10003));
  EXPECT_EQ("pvr", Translator::TranslateWindowId(10615));
  EXPECT_EQ("", Translator::TranslateWindowId(12345));
  EXPECT_EQ("", Translator::TranslateWindowId(-1));

  // Ids 14001 to 14099 fall back to 14000, which has no fallback itself, and neither does 12005. A
  // caller that follows fallbacks one after another therefore comes to an end at -1.
  const std::pair<int, int> fallbacks[] = {{10614, 12005}, {10625, 12006}, {14000, -1},
                                           {14001, 14000}, {14050, 14000}, {14099, 14000},
                                           {14100, -1},    {12005, -1},    {-1, -1}};
  for (const auto& [window, fallback] : fallbacks)
    EXPECT_EQ(fallback, Translator::GetFallbackWindow(window)) << window;
}

TEST(KeymapNamesTest, DeviceButtonNames)
{
  using Lookup = uint32_t (*)(const std::string&);
  // The look-ups share one signature, so a single table can drive all five by function pointer.
  struct Case
  {
    Lookup lookup;
    const char* name;
    uint32_t code;
    const char* errorLine; // null: nothing logged
  };
  // An OBC number n becomes 255 - n: "OBC12" gives 243 and "obc255" gives 0. That 0 is also the
  // result for a bad number, and neither is logged, so a caller cannot tell them apart. Text after
  // the digits is ignored, as in "obc12x". An unknown keyboard name gives the bare base 0xF000
  // rather than 0. The remote error shows the name in lower case, while the app command error
  // keeps it as written.
  const Case cases[] = {
      {&Translator::TranslateGamepadString, "A", 256, nullptr},
      {&Translator::TranslateGamepadString, "black", 260, nullptr},
      {&Translator::TranslateGamepadString, "RightAnalogTrigger", 279, nullptr},
      {&Translator::TranslateGamepadString, "LeftThumbStickRight", 283, nullptr},
      {&Translator::TranslateGamepadString, "dpad", 0,
       "Gamepad Translator: Can't find button dpad"},
      {&Translator::TranslateGamepadString, "", 0, nullptr},
      {&Translator::TranslateRemoteString, "Display", 213, nullptr},
      {&Translator::TranslateRemoteString, "xbox", 213, nullptr},
      {&Translator::TranslateRemoteString, "pageplus", 210, nullptr},
      {&Translator::TranslateRemoteString, "channelminus", 211, nullptr},
      {&Translator::TranslateRemoteString, "print", 240, nullptr},
      {&Translator::TranslateRemoteString, "Zap", 0, "Remote Translator: Can't find button zap"},
      {&Translator::TranslateUniversalRemoteString, "obc0", 255, nullptr},
      {&Translator::TranslateUniversalRemoteString, "obc255", 0, nullptr},
      {&Translator::TranslateUniversalRemoteString, "OBC12", 243, nullptr},
      {&Translator::TranslateUniversalRemoteString, "obc12x", 243, nullptr},
      {&Translator::TranslateUniversalRemoteString, "obc256", 0, nullptr},
      {&Translator::TranslateUniversalRemoteString, "obc-1", 0, nullptr},
      {&Translator::TranslateUniversalRemoteString, "obc", 0, nullptr},
      {&Translator::TranslateUniversalRemoteString, "obc99999999999999999999", 0, nullptr},
      {&Translator::TranslateUniversalRemoteString, "abc12", 0, nullptr},
      {&Translator::TranslateKeyboardString, "Esc", 0xF01B, nullptr},
      {&Translator::TranslateKeyboardString, "escape", 0xF01B, nullptr},
      {&Translator::TranslateKeyboardString, "A", 0xF041, nullptr},
      {&Translator::TranslateKeyboardString, "numpadzero", 0xF070, nullptr},
      {&Translator::TranslateKeyboardString, "F15", 0xF09E, nullptr},
      {&Translator::TranslateKeyboardString, "play_pause", 0xF0BD, nullptr},
      {&Translator::TranslateKeyboardString, "hyper", 0xF000,
       "Keyboard Translator: Can't find button hyper"},
      {&Translator::TranslateAppCommand, "Browser_Back", 0xD001, nullptr},
      {&Translator::TranslateAppCommand, "play", 0xD02E, nullptr},
      {&Translator::TranslateAppCommand, "channeldown", 0xD034, nullptr},
      {&Translator::TranslateAppCommand, "Launch_Game", 0,
       "CButtonTranslator::TranslateAppCommand: Can't find appcommand Launch_Game"},
  };
  for (const Case& c : cases)
  {
    testsupport::CLogCapture log;
    EXPECT_EQ(c.code, c.lookup(c.name)) << c.name;
    const size_t expected = c.errorLine != nullptr ? 1u : 0u;
    // Where no error line is expected, the count is of any "ERROR", so an unforeseen message fails
    // the case too.
    EXPECT_EQ(expected, log.Count(c.errorLine != nullptr ? c.errorLine : "ERROR")) << c.name;
  }
}

TEST(KeyboardTableTest, LookUpsGiveTheFirstMatchingRow)
{
  size_t count = 0;
  const KeyboardTableRow* rows = CKeyboardTable::Rows(count);
  ASSERT_EQ(195u, count);
  // Every named row is found by its name and its virtual key finds a named
  // row of that key (an earlier row of the same name or key may answer).
  for (size_t i = 0; i < count; ++i)
  {
    // Rows without a name hold characters such as 'A', which only the symbol and character
    // look-ups reach.
    if (rows[i].name == nullptr)
      continue;
    const auto byName = CKeyboardTable::FindByName(rows[i].name);
    ASSERT_TRUE(byName) << rows[i].name;
    EXPECT_EQ(rows[i].virtualKey, byName->virtualKey) << rows[i].name;
    // The answer may be a different row from rows[i], so only the key is compared, along with the
    // fact that it has a name.
    const auto byKey = CKeyboardTable::FindByVirtualKey(rows[i].virtualKey);
    ASSERT_TRUE(byKey) << rows[i].name;
    EXPECT_EQ(rows[i].virtualKey, byKey->virtualKey);
    EXPECT_NE(nullptr, byKey->name);
  }

  // The symbol is the same for both cases of a letter, and the character picks the row. 'A' finds
  // a nameless row with the virtual key of "a", while looking up 0x41 itself gives the named one.
  const auto upper = CKeyboardTable::FindBySymbolAndUnicode('a', 'A');
  ASSERT_TRUE(upper);
  EXPECT_EQ(nullptr, upper->name);
  EXPECT_EQ(0x41, upper->virtualKey);
  EXPECT_STREQ("a", CKeyboardTable::FindBySymbolAndUnicode('a', 'a')->name);
  // A 0 unicode beside a symbol matches rows without a character.
  EXPECT_STREQ("backspace", CKeyboardTable::FindBySymbolAndUnicode(8, 0)->name);
  EXPECT_STREQ("play_pause", CKeyboardTable::FindBySymbolAndUnicode(341, 0)->name);
  EXPECT_EQ(nullptr, CKeyboardTable::FindByUnicode('A')->name);
  EXPECT_STREQ("numpadzero", CKeyboardTable::FindBySymbol(256)->name);
  EXPECT_STREQ("escape", CKeyboardTable::FindBySymbol(27)->name);
  EXPECT_STREQ("a", CKeyboardTable::FindByVirtualKey(0x41)->name);
  // Two rows share 0xBD: symbol 179 and the "play_pause" row with symbol 341 found above. The
  // virtual key gives the row with 179, so going from a symbol to its key and back can end at
  // another symbol.
  EXPECT_EQ(179, CKeyboardTable::FindByVirtualKey(0xBD)->symbol);

  // What matches nothing.
  EXPECT_FALSE(CKeyboardTable::FindByName(""));
  EXPECT_FALSE(CKeyboardTable::FindByName("nosuchkey"));
  // 0 stands for "none" and never matches as a key of its own. Rows without a character exist, so
  // FindByUnicode(0) would otherwise return the first of them.
  EXPECT_FALSE(CKeyboardTable::FindBySymbolAndUnicode(0, 0));
  EXPECT_FALSE(CKeyboardTable::FindBySymbolAndUnicode(0, 'a'));
  EXPECT_FALSE(CKeyboardTable::FindByUnicode(0));
  EXPECT_FALSE(CKeyboardTable::FindBySymbol(0));
  EXPECT_FALSE(CKeyboardTable::FindByVirtualKey(0));
  EXPECT_FALSE(CKeyboardTable::FindBySymbol(1000));
}

} // namespace
