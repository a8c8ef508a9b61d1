// The controls scripts put in their windows, in the built program on a
// 1920x1080 display: drawn where the script placed them, typed into,
// focused by keys, looked up, and kept by scripts after their window went.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"
#include "core/JsonParser.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

// Folder of the test scripts. SetUp passes it to ScriptAddonOf, which links its entries into the
// user's add-on, so the program runs them through those links.
const fs::path Data = fs::path(PEMTAR_TEST_DATA) / "scriptcontrols";

// Each test runs one script, which a function key starts, and the two take turns through files in
// the work folder. The script reports a stage by writing a named file that Json waits for, and the
// test lets it go on by creating an empty file with Go. Keys and pictures go through the virtual
// display, so a test checks both what the script read back and what was drawn.
class ScriptControlsOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  ScriptControlsOnDisplayTest() : PlaybackOnDisplayTest("1920x1080x24") {}

  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so the derived part has to look
    // for itself before it goes on to use the display or the folders.
    if (IsSkipped())
      return;
    fs::create_directories(Work());
    // One global key a script. For f5 the entry is <f5>RunScript(ADDON/drawn.py,WORK)</f5>, with
    // the add-on and work folders in place of the capitals; the work folder reaches the script as
    // its argument. The file is in place before a test calls StartProgram.
    std::string keys = "<keymap><global><keyboard>";
    const std::pair<const char*, const char*> scripts[] = {
        {"f5", "drawn.py"},   {"f6", "edit.py"},    {"f7", "focus.py"},
        {"f8", "objects.py"}, {"f9", "outlive.py"},
    };
    const fs::path addon = apptest::ScriptAddonOf(m_root / "home", "script.test.controls", Data);
    for (const auto& [key, script] : scripts)
      keys += "<" + std::string(key) + ">RunScript(" + (addon / script).string() + "," +
              Work().string() + ")</" + key + ">";
    keys += "</keyboard></global></keymap>";
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/scripts.xml", keys);
    fs::create_directories(Shots());
  }

  fs::path Work() const { return m_root / "work"; }
  // This lies outside the test's own root and is shared by the tests of this class, so each
  // picture needs a name of its own or a later one overwrites it.
  static fs::path Shots() { return "/tmp/shots-pycontrols"; }

  void StartProgram() { StartOnHome(m_program); }

  // A file the script writes (renamed into place once complete).
  CVariant Json(const std::string& name, std::chrono::milliseconds limit = 30s)
  {
    // The wait is an EXPECT because an ASSERT can't be used in a function that returns a value.
    // After a timeout the test therefore goes on, and a later check may fail only as a consequence
    // of this one.
    const fs::path file = Work() / name;
    EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, limit)) << name << "\n"
                                                                                  << Log();
    const std::string text = ReadFile(file);
    return CJsonParser::Parse(text.data(), text.size());
  }

  // The name is the whole message; the file stays empty.
  void Go(const std::string& name) const { testsupport::WriteFile(Work() / name, ""); }

  // A plain-colour picture made by ffmpeg.
  void Picture(const std::string& name, const std::string& colour)
  {
    // A fatal failure here leaves only this helper. Callers wrap it in ASSERT_NO_FATAL_FAILURE so
    // that the test itself stops too.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=" + colour + ":s=64x64", "-frames:v", "1", "-y",
                                       (Work() / name).string()},
                                      "", "", false, 60s));
  }

  CScreen Shot(const std::string& name, std::chrono::milliseconds settle = 1500ms)
  {
    std::this_thread::sleep_for(settle);
    return Capture(m_xvfb.Display(), Shots() / name);
  }

  // The screen once it shows what is awaited (pictures load and texts
  // fade in their own time), or the last one taken.
  CScreen ShotWhen(const std::string& name, const std::function<bool(const CScreen&)>& seen)
  {
    CScreen screen;
    // The result of the wait is dropped: after 20 seconds the caller gets the last picture,
    // whether it fits or not, and must check it again. Each try overwrites the same file, so the
    // one left on disk is the picture returned.
    testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(200ms);
          screen = Capture(m_xvfb.Display(), Shots() / name);
          return seen(screen);
        },
        20s);
    return screen;
  }

  void Quit()
  {
    Key("ctrl+q");
    // Waiting for status 0 makes a crash while shutting down fail the test as well.
    EXPECT_EQ(0, m_program->Wait()) << Log();
  }

  std::optional<CRunning> m_program;
};

// The pixel at screen coordinates.
Rgb Pixel(const CScreen& screen, int x, int y)
{
  // The half aims at the middle of the pixel instead of its edge: x 600 on a 1920 wide screen
  // becomes 600.5 / 1920.
  return screen.At((x + 0.5) / screen.width, (y + 0.5) / screen.height);
}

// The first and last x of a colour along row y, -1 when it is not there.
std::pair<int, int> Span(const CScreen& screen, int y, const std::string& colour)
{
  // Gaps between the two ends go unnoticed, and a single pixel gives the same x twice. The first
  // check of a span's start against 0 is thus a test for the colour being on that row at all.
  int first = -1;
  int last = -1;
  for (int x = 0; x < screen.width; ++x)
    if (ColourOf(Pixel(screen, x, y)) == colour)
    {
      if (first < 0)
        first = x;
      last = x;
    }
  return {first, last};
}

// The box's pixels, for telling two drawings apart.
std::string Area(const CScreen& screen, int left, int top, int right, int bottom)
{
  // Rows lie one after another at three bytes a pixel. On a 1920 wide screen the box at (150, 450)
  // starts at byte (450 * 1920 + 150) * 3 = 2592450. Right and bottom are exclusive, and the box
  // must lie inside the screen, or a row would run on into the next one.
  std::string pixels;
  for (int y = top; y < bottom; ++y)
    pixels.append(screen.rgb, (static_cast<size_t>(y) * screen.width + left) * 3,
                  static_cast<size_t>(right - left) * 3);
  return pixels;
}

bool WhiteIn(const CScreen& screen, int left, int top, int right, int bottom)
{
  return screen.WhiteIn(
      static_cast<double>(left) / screen.width, static_cast<double>(top) / screen.height,
      static_cast<double>(right) / screen.width, static_cast<double>(bottom) / screen.height);
}

// Takes drawn.py through its stages: shown, then go1 to hidden, go2 to moved and go3 to closed.
// The file a stage writes says that the script has made its calls, not that the screen shows them
// yet, so each picture is awaited separately.
TEST_F(ScriptControlsOnDisplayTest, ControlsAreDrawnWhereTheScriptPutsThem)
{
  ASSERT_NO_FATAL_FAILURE(Picture("red.png", "red"));
  ASSERT_NO_FATAL_FAILURE(Picture("lime.png", "lime"));
  ASSERT_NO_FATAL_FAILURE(Picture("grey.png", "0x404040"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F5");
  const CVariant shown = Json("shown");
  EXPECT_DOUBLE_EQ(50.0, shown["percent"].asDouble());
  EXPECT_EQ(50, shown["lines"].asInteger());
  for (unsigned i = 0; i < 8; ++i)
    EXPECT_EQ(3001 + static_cast<int>(i), shown["ids"][i].asInteger()) << i;

  // 720p positions on a 1080p screen: everything half as large again.
  const CScreen first = ShotWhen("controls.png", [](const CScreen& screen) {
    return Span(screen, 540, "red").first >= 0 && Span(screen, 915, "lime").first >= 0 &&
           WhiteIn(screen, 150, 180, 750, 240);
  });
  // Fatal, because the pixel positions below hold for this width alone.
  ASSERT_EQ(1920, first.width);
  const auto [left, right] = Span(first, 540, "red");
  // The picture is 64 wide, so it covers 96 pixels here: from 608 * 1.5 = 912 up to 912 + 96 - 1 =
  // 1007.
  EXPECT_NEAR(912, left, 3) << Log();
  EXPECT_NEAR(1007, right, 3);
  const auto square = Span(first, 520, "red");
  EXPECT_NEAR(960, (square.first + square.second) / 2.0, 3);
  // The bar is 600 wide at 150: the fill ends at its middle, the back
  // shows after it.
  const auto fill = Span(first, 915, "lime");
  EXPECT_NEAR(150, fill.first, 3);
  EXPECT_NEAR(450, fill.second, 3);
  // x 600 lies between the end of the fill at 450 and the end of the bar at 750, so it must show
  // the 0x40 grey of the back picture.
  const Rgb back = Pixel(first, 600, 915);
  EXPECT_NEAR(0x40, back[0], 12);
  EXPECT_NEAR(0x40, back[1], 12);
  EXPECT_TRUE(WhiteIn(first, 150, 60, 750, 120)) << "label";
  EXPECT_TRUE(WhiteIn(first, 150, 180, 750, 240)) << "fade label";
  EXPECT_TRUE(WhiteIn(first, 1200, 60, 1800, 360)) << "text box";

  Go("go1");
  Json("hidden");
  // Waits for three changes together: the red gone, the fade label empty and the text box
  // different from the first picture. The checks below repeat them one by one to tell which failed
  // after a timeout.
  const CScreen hidden = ShotWhen("hidden.png", [&](const CScreen& screen) {
    return Span(screen, 540, "red").first < 0 && !WhiteIn(screen, 150, 180, 750, 240) &&
           Area(first, 1200, 60, 1800, 360) != Area(screen, 1200, 60, 1800, 360);
  });
  EXPECT_EQ(-1, Span(hidden, 540, "red").first);
  EXPECT_FALSE(WhiteIn(hidden, 150, 180, 750, 240)) << "the fade label kept its labels";
  EXPECT_TRUE(WhiteIn(hidden, 1200, 60, 1800, 360));
  EXPECT_NE(Area(first, 1200, 60, 1800, 360), Area(hidden, 1200, 60, 1800, 360))
      << "the text box did not scroll";

  // Positions in 1080p numbers now: the same square centred at (640, 360).
  Go("go2");
  Json("moved");
  const CScreen moved = ShotWhen(
      "moved.png", [](const CScreen& screen) { return Span(screen, 360, "red").first >= 0; });
  // Unscaled now, the square is 64 pixels wide and runs from 640 - 32 = 608 to 671. It reaches
  // down to about row 391, so any red left on row 540 would be the old drawing.
  const auto there = Span(moved, 360, "red");
  EXPECT_NEAR(608, there.first, 3);
  EXPECT_NEAR(671, there.second, 3);
  EXPECT_EQ(-1, Span(moved, 540, "red").first);

  Go("go3");
  Json("closed");
  Quit();
}

// The keys reach the edit control through the display, while the other texts are set by the
// script. A masked edit must still give the script its real text; only the drawing may differ.
TEST_F(ScriptControlsOnDisplayTest, AnEditTakesTypedTextAndMasksAPassword)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F6");
  EXPECT_TRUE(Json("ready").asBoolean()) << Log();
  for (const char* key : {"h", "e", "l", "l", "o"})
    Key(key);
  // Gives the last key time to arrive before the script is told to read the text.
  std::this_thread::sleep_for(500ms);
  Go("typed");
  const CVariant out = Json("edit.json");
  EXPECT_EQ("hello", out["typed"].asString()) << Log();
  EXPECT_EQ("abc", out["set"].asString());
  EXPECT_EQ("abc", out["plain"].asString());
  EXPECT_EQ("abc", out["masked"].asString());
  // The same caption and text, 200 rows apart: only the masking differs.
  const CScreen screen = Shot("edit.png", 500ms);
  // The two boxes have the same size and lie 300 screen rows apart, which is 200 * 1.5. With equal
  // caption and text, any difference in their bytes comes from the masking.
  const std::string plain = Area(screen, 150, 450, 1350, 540);
  const std::string masked = Area(screen, 150, 750, 1350, 840);
  EXPECT_TRUE(WhiteIn(screen, 150, 450, 1350, 540));
  EXPECT_TRUE(WhiteIn(screen, 150, 750, 1350, 840));
  EXPECT_NE(plain, masked);
  Go("done");
  Quit();
}

// The script notes the focus after each Down key, so the test sends the next key only once the
// step before has been reported.
TEST_F(ScriptControlsOnDisplayTest, TheFocusFollowsTheNavigationTheScriptSet)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F7");
  Json("ready");
  Key("Down");
  Go("down1");
  // Without this wait the second Down could move the focus on before the script had read the first
  // move, and afterDown would hold 3003 instead of 3002.
  Json("step");
  Key("Down");
  Go("down2");
  const CVariant out = Json("focus.json");
  EXPECT_EQ("No control in this window has focus", out["noFocus"][1].asString());
  for (unsigned i = 0; i < 2; ++i)
    EXPECT_EQ("TypeError", out["noneTarget"][i][0].asString()) << i;
  EXPECT_EQ(3001, out["first"].asInteger()) << Log();
  EXPECT_EQ(3002, out["afterDown"].asInteger());
  EXPECT_EQ(3003, out["afterSecondDown"].asInteger());
  EXPECT_EQ("ControlSlider", out["focusType"].asString());
  EXPECT_EQ(3001, out["byId"].asInteger());
  EXPECT_EQ("ControlEdit", out["focusTypeById"].asString());
  EXPECT_TRUE(out["unknownId"].isNull());
  Quit();
}

TEST_F(ScriptControlsOnDisplayTest, IdsMembershipPropertiesAndTheControlObjectsCases)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F8");
  const CVariant out = Json("objects.json", 60s);
  // Stops here if the script wrote no results, instead of failing once for every row of the table.
  ASSERT_TRUE(out.isMember("ids")) << Log();
  // Each value as the script's json.dumps wrote it.
  const std::pair<const char*, const char*> table[] = {
      {"ids", "[3001, 3002, 3003]"},
      {"skipsTaken", "[3001, 3003]"},
      {"removed", "0"},
      {"readded", "3004"},
      {"alreadyUsed", R"(["RuntimeError", "Control is already used"])"},
      {"notAList",
       R"(["TypeError", "The parameter \"pControls\" must be either a Tuple or a List."])"},
      {"noneControl", R"([["RuntimeError", "NULL Control passed to WindowBase::addControl"], )"
                      R"(["RuntimeError", "Object should be of type Control"], )"
                      R"(["RuntimeError", "Object should be of type Control"]])"},
      {"notInWindow", R"(["RuntimeError", "Control does not exist in window"])"},
      {"sameWrapper", R"([77, "ControlLabel"])"},
      {"missing", R"(["RuntimeError", "Non-Existent Control 4242"])"},
      {"removedAll", "[0, 0]"},
      {"skin", R"(["ControlLabel", "ControlImage", "ControlGroup"])"},
      {"property", R"(["\u00e9", "\u00e9", ""])"},
      {"cleared", R"(["", "x"])"},
      {"clearedAll", R"("")"},
      {"resolution", R"([null, ["RuntimeError", "Invalid resolution."], )"
                     R"(["RuntimeError", "Invalid resolution."]])"},
      {"cases.position", "[100, 200]"},
      {"cases.beforeAdding", R"([30, 40, 300, ""])"},
      {"cases.afterAdding", R"([30, 40, 300, "set"])"},
      {"cases.navigationFirst",
       R"([["RuntimeError", "Control has to be added to a window first"], )"
       R"(["RuntimeError", "Control has to be added to a window first"]])"},
      {"cases.navigationKeywords", R"([null, null, "TypeError", "TypeError"])"},
      {"cases.animations",
       R"([null, ["RuntimeError", "Error unpacking tuple found in list"], )"
       R"(["RuntimeError", "Error unpacking tuple found in list"], )"
       R"(["TypeError", "The parameter \"eventAttr\" must be either a Tuple or a List."], null])"},
      {"cases.unaddedAnimations", R"(["RuntimeError", "Error unpacking tuple found in list"])"},
      {"cases.percentBefore", "[0.0, 0.0]"},
      {"cases.percent", "[[100.0, 100.0], [0.0, 0.0], [42.5, 42.5]]"},
      {"cases.beforeAddingText", R"([null, null, null, ""])"},
      {"cases.textBox", R"("first\nsecond")"},
      {"cases.textBoxReset", R"("")"},
      {"cases.group", "300"},
      {"cases.labelNotText", R"(["TypeError", "argument \"label\" for method )"
                             R"(\"VRINAddon::vringui::ControlLabel\" must be unicode or str"])"},
      {"cases.imageNoFile", R"("TypeError")"},
      {"cases.canAccept", "[0, 0]"},
      {"cases.emptySetLabel", "null"},
  };
  for (const auto& [key, expected] : table)
    EXPECT_EQ(expected, out[key].asString()) << key;
  EXPECT_EQ("[1920, 1080, 16]", out["screen"].asString());
  EXPECT_EQ("[93, true, 900]", out["skinFields"].asString());
  Quit();
}

// Under the sanitizers a control that still reached its freed GUI control
// would end the program here.
TEST_F(ScriptControlsOnDisplayTest, ControlsKeptAfterTheirWindowActOnNothing)
{
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Key("F9");
  const CVariant out = Json("outlive.json");
  // Ten pairs, then an id, then a list. The size is checked first because everything below goes by
  // index.
  ASSERT_EQ(12u, out.size()) << Log();
  // The first item of a pair has to be null, and the second is printed when it isn't. For the
  // getters below the second item is an empty value: "", 0.0 or 0.
  for (unsigned i = 0; i < 10; ++i)
    EXPECT_TRUE(out[i][0].isNull()) << i << " " << out[i][1].asString();
  EXPECT_EQ("", out[2][1].asString());
  EXPECT_EQ("", out[3][1].asString());
  EXPECT_EQ("", out[5][1].asString());
  EXPECT_DOUBLE_EQ(0.0, out[7][1].asDouble());
  EXPECT_EQ(0, out[8][1].asInteger());
  // Cut loose, the control can join another window.
  EXPECT_EQ(3001, out[10].asInteger());
  // A control of a program window that was loaded again since.
  EXPECT_EQ("ControlImage", out[11][0].asString());
  // After the type name in slot 0 come five more pairs of the same form.
  for (unsigned i = 1; i < 6; ++i)
    EXPECT_TRUE(out[11][i][0].isNull()) << i << " " << out[11][i][1].asString();
  Quit();
}

} // namespace
