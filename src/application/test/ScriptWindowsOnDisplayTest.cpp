// Scripts' own windows in the built program: started from keys, shown over
// or instead of Home, fed the keys typed on the display, closed by the
// script or by the program's end.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"
#include "core/JsonParser.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Data = fs::path(PEMTAR_TEST_DATA) / "scriptwindows";

// Each test presses keys that SetUp has bound to Python scripts, then judges the outcome from the
// files those scripts leave in the work folder, from the log and from screen captures. The keymap
// and scripts are in place before a test calls StartProgram, so a new script needs its row in
// SetUp's table first.
class ScriptWindowsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before any folder is made.
    if (IsSkipped())
      return;
    fs::create_directories(Work());
    apptest::ScriptAddonOf(m_root / "home", "script.test.windows", Data);
    // Keys start the scripts, each with the work folder and its own
    // arguments; ctrl+f12 asks the waiting one to stop.
    std::string keys = "<keymap><global><keyboard>";
    const struct
    {
      const char* key;
      const char* mod;
      std::string command;
    } scripts[] = {
        {"f5", "", Run("keys.py")},
        {"f6", "", Run("current.py", ",first")},
        {"f7", "", Run("current.py", ",second")},
        {"f8", "", Run("objects.py")},
        {"f9", "", Run("plain.py")},
        {"f12", "", Run("modal.py")},
        {"f5", "ctrl", Run("loop.py", ",window")},
        {"f6", "ctrl", Run("loop.py", ",dialog")},
        {"f7", "ctrl", Run("slow.py")},
        {"f8", "ctrl", Run("nested.py")},
        {"f12", "ctrl", "StopScript(" + (Scripts() / "modal.py").string() + ")"},
    };
    // An empty mod leaves the attribute out: the first row becomes <f5>RunScript(...)</f5>, while
    // the loop.py row with "ctrl" becomes <f5 mod="ctrl">RunScript(...)</f5>. Both can share F5
    // because the modifier tells them apart.
    for (const auto& each : scripts)
      keys += "<" + std::string(each.key) +
              (*each.mod ? std::string(" mod=\"") + each.mod + "\"" : std::string()) + ">" +
              each.command + "</" + each.key + ">";
    keys += "</keyboard></global></keymap>";
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/scripts.xml", keys);
    fs::create_directories(Shots());
  }

  fs::path Work() const { return m_root / "work"; }
  // The last folder repeats the add-on id given to ScriptAddonOf in SetUp; the two have to change
  // together or the keys name scripts that are not there.
  fs::path Scripts() const { return m_root / "home/.local/share/Mivo/addons/script.test.windows"; }
  // Extra arguments bring their own leading comma, as in ",first", because they are appended
  // straight after the work folder. The script gets the work folder as its first argument in every
  // case.
  std::string Run(const char* script, const std::string& arguments = "") const
  {
    return "RunScript(" + (Scripts() / script).string() + "," + Work().string() + arguments + ")";
  }
  static fs::path Shots() { return "/tmp/shots-pywindow"; }

  // StartOnHome can fail fatally, which ends only the function it happens in. Tests therefore wrap
  // this call in ASSERT_NO_FATAL_FAILURE, so as not to go on without a running program.
  void StartProgram() { StartOnHome(m_program); }

  // Waits twice: up to the limit for the file to appear, then up to 5 s for its text to be
  // complete. Only the first wait is an expectation; if the second runs out, whatever was last
  // read is parsed, and the caller's checks on the value have to catch it.
  CVariant Json(const std::string& name, std::chrono::milliseconds limit = 30s)
  {
    const fs::path file = Work() / name;
    EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, limit)) << name << "\n"
                                                                                  << Log();
    // Written by json.dump: wait for the closing bracket.
    std::string text;
    testsupport::Eventually(
        [&] {
          text = ReadFile(file);
          return !text.empty() && (text.back() == '}' || text.back() == ']');
        },
        5s);
    return CJsonParser::Parse(text.data(), text.size());
  }

  bool Exists(const std::string& name, std::chrono::milliseconds limit = 20s)
  {
    return testsupport::Eventually([&] { return fs::exists(Work() / name); }, limit);
  }

  // The window and modal dialog on top, as a second script reads them.
  std::pair<int, int> Current(const char* key, const char* tag)
  {
    // Key and tag belong together: SetUp binds F6 to the run with "first" and F7 to the one with
    // "second". A mixed pair would wait for a file that this key press does not produce.
    Key(key);
    const CVariant ids = Json(std::string("current-") + tag + ".json");
    // Removed so that the next call with the same tag waits for a new answer. Tests poll this
    // method inside Eventually, and a file left behind would give them the previous state again.
    fs::remove(Work() / (std::string("current-") + tag + ".json"));
    return {static_cast<int>(ids[0].asInteger()), static_cast<int>(ids[1].asInteger())};
  }

  void Quit()
  {
    Key("ctrl+q");
    EXPECT_EQ(0, m_program->Wait()) << Log();
  }

  // Empty until StartProgram has run; Quit dereferences it without asking.
  std::optional<CRunning> m_program;
};

TEST_F(ScriptWindowsOnDisplayTest, AScriptWindowGetsTheKeysOnTheScriptsThread)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F5");
  ASSERT_TRUE(LogShows("Activating window ID: 13000")) << Log();
  EXPECT_EQ(13000, Current("F6", "first").first);
  std::this_thread::sleep_for(1s);
  const CScreen shown = Capture(m_xvfb.Display(), Shots() / "window-shown.png");
  // The script's window has no controls: all of Home is gone.
  int brightest = 0;
  // Takes the largest colour channel over a grid of points 5% of the screen apart, so a single lit
  // sample is enough to fail the check.
  for (double y = 0.05; y < 1.0; y += 0.05)
    for (double x = 0.05; x < 1.0; x += 0.05)
      for (int channel : shown.At(x, y))
        brightest = std::max(brightest, channel);
  EXPECT_LT(brightest, 16);
  for (const char* key : {"Up", "Down", "Left", "Right", "Return", "Return", "x"})
    Key(key);
  const CVariant result = Json("keys.json");
  const CVariant& seen = result["seen"];
  std::vector<int> ids;
  for (unsigned i = 0; i < seen.size(); ++i)
  {
    // F6's RunScript reaches the window too, as a built-in action.
    if (seen[i][0].asInteger() == 122)
      continue;
    ids.push_back(static_cast<int>(seen[i][0].asInteger()));
    EXPECT_NE(0, seen[i][1].asInteger()) << i;
    EXPECT_TRUE(seen[i][2].type() == CVariant::VariantTypeDouble) << i;
    EXPECT_TRUE(seen[i][3].type() == CVariant::VariantTypeDouble) << i;
    // The script notes its own thread in "thread" and each callback notes the one it ran on, so
    // equality shows that no callback ran on another thread.
    EXPECT_EQ(result["thread"].asInteger(), seen[i][4].asInteger()) << i;
  }
  // Seven keys were typed, and the entries with 122 are already left out. The last id, that of
  // "x", is counted but not compared below.
  ASSERT_EQ(7u, ids.size()) << Log();
  EXPECT_EQ((std::vector<int>{3, 4, 1, 2, 7, 7}), std::vector<int>(ids.begin(), ids.begin() + 6));
  // This indexes the unfiltered list: if F6's 122 came first, entry 1 is the Up key.
  EXPECT_DOUBLE_EQ(1.0, seen[1][2].asDouble());
  // The override's error is the log's; the window went on to "x".
  EXPECT_NE(std::string::npos, Log().find("EXCEPTION Thrown (PythonToCppException)")) << Log();
  EXPECT_EQ(10000, result["after"].asInteger());
  // The first Home init belongs to the program's start, so the second one marks the return from
  // the script's window.
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 2)) << Log();
  std::this_thread::sleep_for(1s);
  const CScreen home = Capture(m_xvfb.Display(), Shots() / "home-again.png");
  EXPECT_NE(shown.rgb, home.rgb);
  Quit();
}

TEST_F(ScriptWindowsOnDisplayTest, WindowObjectsIdsProxiesAndDialogs)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F8");
  const CVariant out = Json("objects.json", 60s);
  const CVariant& action = out["action"];
  EXPECT_EQ(-1, action[0].asInteger());
  EXPECT_TRUE(action[1].type() == CVariant::VariantTypeDouble);
  EXPECT_EQ(0.0, action[1].asDouble());
  EXPECT_EQ(0, action[3].asInteger());
  EXPECT_TRUE(action[4].asBoolean());
  EXPECT_FALSE(action[5].asBoolean());
  EXPECT_FALSE(action[6].asBoolean());
  EXPECT_TRUE(action[7].asBoolean());
  EXPECT_EQ("TypeError", action[8][0].asString());
  for (unsigned i = 0; i < 2; ++i)
  {
    EXPECT_EQ("RuntimeError", out["missing"][i][0].asString());
    EXPECT_EQ("Window id does not exist", out["missing"][i][1].asString());
  }
  EXPECT_LT(out["proxyModal"].asDouble(), 0.5);
  EXPECT_EQ(10000, out["proxyShow"].asInteger());
  EXPECT_EQ(13000, out["keywordShown"].asInteger());
  EXPECT_EQ(10000, out["keywordClosed"].asInteger());
  EXPECT_EQ(10000, out["dropped"].asInteger());
  EXPECT_EQ("Window id does not exist", out["droppedGone"][1].asString());
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_TRUE(out["callbacks"][i].isNull()) << i;
  EXPECT_EQ("TypeError", out["callbacks"][6][0].asString());
  EXPECT_EQ("maximum number of windows reached", out["full"][1].asString());
  EXPECT_EQ("maximum number of windows reached", out["fullAfterFree"][1].asString());
  EXPECT_EQ(10000, out["dialog"][0].asInteger());
  EXPECT_EQ(13000, out["dialog"][1].asInteger());
  EXPECT_EQ(10000, out["dialogClosed"][0].asInteger());
  // 9999 is what the dialog id reads with no dialog open; while it was shown the same place held
  // 13000.
  EXPECT_EQ(9999, out["dialogClosed"][1].asInteger());
  EXPECT_EQ(9999, out["neverShown"].asInteger());
  EXPECT_EQ("RuntimeError", out["proxyGone"][0].asString());
  Quit();
}

TEST_F(ScriptWindowsOnDisplayTest, DefaultCallbacksCloseOnBackKeysAndDialogsTakeKeysFirst)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F9");
  ASSERT_TRUE(LogShows("Activating window ID: 13000")) << Log();
  Key("Return");
  // That Return does not close the window can't be waited for, so a wrong close gets half a second
  // to happen before the window is read.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(13000, Current("F6", "first").first);
  Key("Escape");
  ASSERT_TRUE(Exists("plain1")) << Log();
  // The count tells a newly shown window from the earlier log lines. Without it the next key could
  // be sent before there is a window to take it.
  ASSERT_TRUE(LogShows("Activating window ID: 13000", 2)) << Log();
  Key("BackSpace");
  ASSERT_TRUE(Exists("plain2")) << Log();
  ASSERT_TRUE(LogShows("Activating window ID: 13000", 3)) << Log();
  Key("Escape");
  ASSERT_TRUE(Exists("base")) << Log();

  // The dialog draws nothing: Home stays on screen under it.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Current("F7", "second").second == 13000; }, 10s));
  Capture(m_xvfb.Display(), Shots() / "dialog-over-home.png");
  Key("Up");
  Key("Escape");
  const CVariant calls = Json("plain.json");
  ASSERT_EQ(3u, calls.size()) << Log();
  EXPECT_EQ(10, calls[0].asInteger());
  EXPECT_EQ(3, calls[1][1].asInteger());
  EXPECT_EQ(10000, calls[1][2].asInteger());
  EXPECT_EQ(10, calls[2][1].asInteger());
  Quit();
}

// The GUI thread never waits for a script: the keys typed while an
// onAction sleeps are queued, and another script's key is served meanwhile.
TEST_F(ScriptWindowsOnDisplayTest, ASlowCallbackLeavesTheGuiThreadRunning)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("ctrl+F7");
  ASSERT_TRUE(testsupport::Eventually([&] { return Current("F6", "first").second == 13000; }, 10s));
  Key("Up");
  // Gives the Up time to reach the script, so that its onAction is already sleeping when F7 is
  // pressed.
  std::this_thread::sleep_for(300ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(13000, Current("F7", "second").second);
  // The limit has to stay below the callback's sleep, checked below as at least 1.9 s. An answer
  // held back until the callback ended would otherwise pass too.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms);
  for (const char* key : {"Down", "Down", "Escape"})
    Key(key);
  const CVariant seen = Json("slow.json");
  ASSERT_EQ(4u, seen.size()) << Log();
  const int expected[] = {3, 4, 4, 10};
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(expected[i], seen[i][0].asInteger()) << i;
  // The second key's callback starts only after the first has slept, which shows the keys were
  // queued and not run side by side.
  EXPECT_GE(seen[1][1].asDouble() - seen[0][1].asDouble(), 1.9);
  Quit();
}

// A dialog's callbacks run inside the doModal of the window under it, each
// as soon as it is queued rather than at the end of a slice of the wait.
TEST_F(ScriptWindowsOnDisplayTest, QueuedCallbacksRunWhileDoModalWaits)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("ctrl+F8");
  ASSERT_TRUE(Exists("nested.ready")) << Log();
  std::this_thread::sleep_for(500ms);
  std::vector<double> sent;
  for (const char* key : {"Up", "Up", "Escape"})
  {
    // Wall clock seconds, because they are compared with times taken in the script's process; a
    // steady clock's starting point is not fixed. Taken before the key is sent, so the delay
    // includes its delivery: sent at 100.00 and seen at 100.12 gives 0.12, under the 0.3 allowed.
    sent.push_back(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    Key(key);
    std::this_thread::sleep_for(300ms);
  }
  const CVariant seen = Json("nested.json");
  ASSERT_EQ(3u, seen.size()) << Log();
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_LT(seen[i][1].asDouble() - sent[i], 0.3) << i;
  EXPECT_EQ(10000, Current("F6", "first").first);
  Quit();
}

// Two scripts show and close windows and dialogs for ten seconds, each
// waiting for the GUI thread with the other's locks in play.
TEST_F(ScriptWindowsOnDisplayTest, TwoScriptsShowAndCloseWithoutDeadlock)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("ctrl+F5");
  Key("ctrl+F6");
  for (const char* kind : {"window", "dialog"})
  {
    // A deadlock shows as a result file that never comes. The 40 s leave room beyond the ten
    // seconds the scripts run.
    const CVariant result = Json(std::string("loop-") + kind + ".json", 40s);
    EXPECT_GT(result["rounds"].asInteger(), 10) << kind;
    EXPECT_EQ(0u, result["errors"].size()) << kind << " " << Log();
  }
  EXPECT_EQ(10000, Current("F6", "first").first);
  Quit();
}

TEST_F(ScriptWindowsOnDisplayTest, AStopRequestEndsDoModal)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F12");
  ASSERT_TRUE(Exists("modal.ready")) << Log();
  ASSERT_TRUE(LogShows("Activating window ID: 13000")) << Log();
  Key("ctrl+F12");
  // Either ending is accepted. The second look needs just a second, since the first has already
  // waited up to ten for the script to end.
  ASSERT_TRUE(LogShows("modal.py): script successfully run", 1, 10s) ||
              LogShows("modal.py): script aborted", 1, 1s))
      << Log();
  EXPECT_EQ(std::string::npos, Log().find("didn't stop in")) << Log();
  // The script's end took its window away: Home is back, nothing is left
  // registered.
  Key("F6");
  // Read directly and not through Current, which returns the two ids and drops the third entry
  // checked below.
  const CVariant ids = Json("current-first.json");
  EXPECT_EQ(10000, ids[0].asInteger());
  EXPECT_FALSE(ids[2].asBoolean());
  Quit();
}

TEST_F(ScriptWindowsOnDisplayTest, TheProgramEndsWhileAScriptWaitsInDoModal)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F12");
  ASSERT_TRUE(Exists("modal.ready")) << Log();
  ASSERT_TRUE(LogShows("Activating window ID: 13000")) << Log();
  const auto start = std::chrono::steady_clock::now();
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
  // Bounds the whole quit, counted from before the key press, so a wait in doModal that held up
  // the end would show here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_EQ(std::string::npos, Log().find("didn't stop in")) << Log();
}

} // namespace
