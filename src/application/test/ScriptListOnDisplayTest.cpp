// The buttons and lists scripts put in their windows, in the built program
// on a 1920x1080 display: pressed, clicked and scrolled by the user, and
// the wrappers scripts get of the program's own controls.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"
#include "core/JsonParser.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

// Tests script-made controls through real key presses, mouse clicks and screen captures. The
// fixture binds F5, F6 and F7 to three scripts and hands each the work folder, where they leave
// JSON files as their answers. A test sends input, then polls with Json until the answer is there,
// so no key is sent before the last one has been dealt with. Where looks matter, plain coloured
// textures let Count and Highlight judge a capture by its pixels.
const fs::path Data = fs::path(PEMTAR_TEST_DATA) / "scriptlist";

class ScriptListOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // The pixel positions in the tests hold for this size only: the scripts' 720p numbers times 1.5.
  ScriptListOnDisplayTest() : PlaybackOnDisplayTest("1920x1080x24") {}

  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    // A skip in the base class returns only from the base's own SetUp, so it has to be asked for
    // here before going on.
    if (IsSkipped())
      return;
    fs::create_directories(Work());
    std::string keys = "<keymap><global><keyboard>";
    const std::pair<const char*, const char*> scripts[] = {
        {"f5", "buttons.py"}, {"f6", "cases.py"}, {"f7", "churn.py"}};
    const fs::path addon = apptest::ScriptAddonOf(m_root / "home", "script.test.lists", Data);
    // Gives entries such as <f5>RunScript(folder/buttons.py,work folder)</f5>; the script gets the
    // work folder as its argument.
    for (const auto& [key, script] : scripts)
      keys += "<" + std::string(key) + ">RunScript(" + (addon / script).string() + "," +
              Work().string() + ")</" + key + ">";
    keys += "</keyboard></global></keymap>";
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/scripts.xml", keys);
    fs::create_directories(Shots());
  }

  fs::path Work() const { return m_root / "work"; }
  static fs::path Shots() { return "/tmp/shots-pybuttons"; }

  // A file the script writes (renamed into place once complete); with a
  // count, once it holds that many entries.
  CVariant Json(const std::string& name, unsigned entries = 0,
                std::chrono::milliseconds limit = 30s)
  {
    const fs::path file = Work() / name;
    // Keeps the last parse. On a timeout the check fails but the test goes on with this value,
    // which is null if the file never came.
    CVariant value;
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          if (!fs::exists(file))
            return false;
          const std::string text = ReadFile(file);
          value = CJsonParser::Parse(text.data(), text.size());
          // The events file is read again under the same name after each input, so the count is
          // what tells a new answer from the old one. With 0 the first parse is taken, even a bare
          // number.
          return entries == 0 || value.size() >= entries;
        },
        limit))
        << name << "\n"
        << Log();
    return value;
  }

  void Picture(const std::string& name, const std::string& colour)
  {
    // One frame from ffmpeg's colour source; the colour may be a name or a hex number such as
    // 0x404040.
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=" + colour + ":s=64x64", "-frames:v", "1", "-y",
                                       (Work() / name).string()},
                                      "", "", false, 60s));
  }

  CScreen ShotWhen(const std::string& name, const std::function<bool(const CScreen&)>& seen)
  {
    // The last capture is returned even when the condition was never met, and nothing fails here.
    // Callers therefore check the returned screen again.
    CScreen screen;
    testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(200ms);
          screen = Capture(m_xvfb.Display(), Shots() / name);
          return seen(screen);
        },
        20s);
    return screen;
  }

  void Click(int x, int y) const
  {
    // The position counts from the window's corner, in screen pixels. Moving and clicking go in
    // one xdotool call, so the click lands where the pointer was just put.
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "mousemove", "--window", m_window,
                          std::to_string(x), std::to_string(y), "click", "1"},
                         "", "", true);
  }

  void Quit()
  {
    Key("ctrl+q");
    EXPECT_EQ(0, m_program->Wait()) << Log();
  }

  // Empty until StartOnHome fills it; Quit needs it filled.
  std::optional<CRunning> m_program;
};

// How many pixels of the box show the colour.
int Count(const CScreen& screen, int left, int top, int right, int bottom,
          const std::string& colour)
{
  // The right and bottom edges are not counted. At takes fractions of the screen, and the added
  // half aims at a pixel's middle: x 150 of 1920 becomes 150.5 / 1920.
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (ColourOf(screen.At((x + 0.5) / screen.width, (y + 0.5) / screen.height)) == colour)
        ++count;
  return count;
}

// The middle of the blue rows down the list's left part; -1 without any.
int Highlight(const CScreen& screen)
{
  // Looks down the single column x = 1080 and takes the first and last blue pixel, whatever lies
  // between them. Blue from 338 to 380 gives 359.
  int first = -1;
  int last = -1;
  for (int y = 120; y < 1020; ++y)
    if (ColourOf(screen.At(1080.5 / screen.width, (y + 0.5) / screen.height)) == "blue")
    {
      if (first < 0)
        first = y;
      last = y;
    }
  return first < 0 ? -1 : (first + last) / 2;
}

TEST_F(ScriptListOnDisplayTest, ButtonsAndTheListAnswerKeysAndClicks)
{
  // The pictures are made before the program starts, so the script finds them when it builds its
  // window.
  ASSERT_NO_FATAL_FAILURE(Picture("red.png", "red"));
  ASSERT_NO_FATAL_FAILURE(Picture("lime.png", "lime"));
  ASSERT_NO_FATAL_FAILURE(Picture("grey.png", "0x404040"));
  ASSERT_NO_FATAL_FAILURE(Picture("blue.png", "blue"));
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F5");
  const CVariant ready = Json("ready");
  ASSERT_EQ(30, ready["size"].asInteger()) << Log();
  const int buttonId = static_cast<int>(ready["button"].asInteger());

  // Goes to the control that has the focus, which starts on the button; each Down below moves on
  // to the next control. Event n is read at index n - 1 once n entries are there, so an extra or
  // lost event shifts all later checks.
  Key("Return");
  CVariant events = Json("events", 1);
  EXPECT_EQ("ControlButton", events[0]["type"].asString());
  EXPECT_EQ(buttonId, events[0]["id"].asInteger());

  Key("Down");
  Key("Return");
  events = Json("events", 2);
  EXPECT_EQ("ControlCheckMark", events[1]["type"].asString());
  EXPECT_EQ(1, events[1]["selected"].asInteger());

  // The radio button, 720p numbers on a 1080p screen: its off image red.
  Key("Down");
  // The box is 100 to 500 by 260 to 320 in the script's numbers. Over 100 of its 54000 pixels must
  // match, so a few stray ones don't count as the image.
  const CScreen off = ShotWhen("radio-off.png", [](const CScreen& screen) {
    return Count(screen, 150, 390, 750, 480, "red") > 100;
  });
  EXPECT_GT(Count(off, 150, 390, 750, 480, "red"), 100) << Log();
  // The two images must not show together: one state's colour has to be gone when the other's is
  // there.
  EXPECT_EQ(0, Count(off, 150, 390, 750, 480, "lime"));
  Key("Return");
  events = Json("events", 3);
  EXPECT_EQ("ControlRadioButton", events[2]["type"].asString());
  EXPECT_EQ(1, events[2]["selected"].asInteger());
  const CScreen on = ShotWhen("radio-on.png", [](const CScreen& screen) {
    return Count(screen, 150, 390, 750, 480, "lime") > 100;
  });
  EXPECT_GT(Count(on, 150, 390, 750, 480, "lime"), 100);
  EXPECT_EQ(0, Count(on, 150, 390, 750, 480, "red"));

  // This press only moves the focus from the radio button to the list, at position 0. The three
  // after it reach position 3, "Item 03".
  Key("Down");
  for (int i = 0; i < 3; ++i)
    Key("Down");
  Key("Return");
  events = Json("events", 4);
  EXPECT_EQ("ControlList", events[3]["type"].asString());
  EXPECT_EQ(3, events[3]["position"].asInteger());
  EXPECT_EQ("Item 03", events[3]["label"].asString());

  // Rows 29 high from 80: the sixth is centred at 239.5, 359 on screen.
  Click(1425, 359);
  // Positions count from 0, so the sixth row reports 5.
  events = Json("events", 5);
  EXPECT_EQ("ControlList", events[4]["type"].asString());
  EXPECT_EQ(5, events[4]["position"].asInteger()) << Log();
  EXPECT_EQ("Item 05", events[4]["label"].asString());

  // The focused row's texture is blue: its middle is row 5's, then row 10's.
  const CScreen before = ShotWhen(
      "list-5.png", [](const CScreen& screen) { return std::abs(Highlight(screen) - 359) <= 8; });
  EXPECT_NEAR(359, Highlight(before), 8);
  Key("Menu");
  // Only the wait matters, not the value: the script has changed the list once this file is there,
  // and a capture before that could show the old rows.
  Json("moved");
  // Row 10 is centred at 80 + 10 * 29 + 14.5 = 384.5, which is about 577 on screen. Rows are 43.5
  // pixels high there, so a tolerance of 8 can't accept a neighbouring row.
  const CScreen moved = ShotWhen(
      "list-10.png", [](const CScreen& screen) { return std::abs(Highlight(screen) - 577) <= 8; });
  EXPECT_NEAR(577, Highlight(moved), 8) << "the highlight stayed";
  Key("Return");
  events = Json("events", 6);
  EXPECT_EQ(10, events[5]["position"].asInteger());
  EXPECT_EQ("Entry 10", events[5]["label"].asString());

  // A page further on.
  Key("Next");
  Key("Return");
  events = Json("events", 7);
  // How far a page goes depends on the rows that fit, so only a lower bound is checked, counted
  // from position 10.
  EXPECT_GT(events[6]["position"].asInteger(), 20);

  Key("Escape");
  // Must equal the number of events waited for above; a step added to this test changes it too.
  EXPECT_EQ(7, Json("closed").asInteger());
  Quit();
}

TEST_F(ScriptListOnDisplayTest, ListButtonAndWrapperCases)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F6");
  const CVariant out = Json("cases.json", 0, 60s);
  // Checked first, so that a script that came to nothing gives one failure with the log rather
  // than one for each row of the table.
  ASSERT_TRUE(out.isMember("added")) << Log();
  const char* const notText = R"(["TypeError", "Failed to convert to input type to either a )"
                              R"(std::string or a p.VRINAddon::vringui::ListItem"])";
  const std::pair<const char*, std::string> table[] = {
      {"added", R"([1, "first", "str"])"},
      {"none", R"([2, ""])"},
      {"notText", notText},
      {"dict", R"(["TypeError", "The parameter \"items\" must be either a Tuple or a List."])"},
      {"badMember", R"(["TypeError", 2])"},
      {"tuple", R"([4, "item"])"},
      {"ranges", R"([["RuntimeError", "Index out of range"], )"
                 R"(["RuntimeError", "Index out of range"], )"
                 R"(["RuntimeError", "Index out of range"], )"
                 R"(["RuntimeError", "Index out of range"]])"},
      {"itemHeight", "[27, 2]"},
      {"spin", R"(["ControlSpin", 265, 185, 16, null, )"
               R"(["RuntimeError", "Object is a Control, but can't be added to a window"]])"},
      {"shared", R"("after")"},
      {"emptyBefore", "[null, -1]"},
      {"static", "[-1, null, 0]"},
      {"staticNone", R"(["TypeError", "The parameter \"items\" holds None, not a ListItem"])"},
      {"staticNotList", R"("TypeError")"},
      {"reset", "[0, -1]"},
      {"beforeAdding", R"(["", "", 0, 0])"},
      {"utf8", R"(["ok\ufffd", "str"])"},
      {"label2", R"(["Play", "two"])"},
      {"fontOnly", R"(["Play", "two"])"},
      {"markAfterAdding", "0"},
      {"selected", "[1, 1]"},
      {"radioDimension", "[10, 5, 20, 20]"},
      {"labelNotText", R"(["TypeError", "argument \"label\" for method )"
                       R"(\"VRINAddon::vringui::ControlButton\" must be unicode or str"])"},
      {"canAccept", "[1, 1, 1, 0]"},
      {"homeButton", R"(["ControlButton", "Videos", 120, 198])"},
      {"homeLabel", R"("")"},
      {"cutLoose", R"(["", null])"},
      {"skinList", R"(["ControlList", 0, -1, "ControlSpin", 0, 0])"},
      {"skinListShows", R"(["1", "Scripted entry"])"},
      {"kinds", R"(["ControlList", "ControlRadioButton", "ControlButton", )"
                R"(["RuntimeError", "Unknown control type for python"]])"},
      {"settingsButton", R"(["ControlButton", true])"},
      {"afterReload", R"([null, "", "", null])"},
      {"scrollbar", R"(["RuntimeError", "Unknown control type for python"])"},
  };
  // A mismatch doesn't end the loop, so one run shows every case that differs, named by its key.
  for (const auto& [key, expected] : table)
    EXPECT_EQ(expected, out[key].asString()) << key;
  const std::string log = Log();
  // Both calls are accepted without an error, and the log line is the only sign of them.
  for (const char* method : {"setItemHeight", "setImageDimensions"})
    EXPECT_NE(std::string::npos,
              log.find(std::string("ControlList::") + method +
                       " was called but ... it currently isn't defined to do anything."))
        << method;
  Quit();
}

// Under the sanitizers an entry changed or dropped while the GUI thread
// draws it would end the program here.
TEST_F(ScriptListOnDisplayTest, EntriesChurnWhileTheUserScrolls)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F7");
  // Keys sent before the script reports itself busy would scroll nothing that is changing.
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(Work() / "churning"); }, 30s))
      << Log();
  const auto end = std::chrono::steady_clock::now() + 9s;
  // Six presses down and four up in every ten move the selection two rows on, so scrolling goes
  // both ways while the list changes under it.
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
    Key(i % 10 < 6 ? "Down" : "Up");
  const CVariant out = Json("churn.json", 0, 60s);
  // Shows that the script really kept changing entries during the scrolling; with few rounds the
  // test would pass without having tried anything.
  EXPECT_GT(out["rounds"].asInteger(), 100) << Log();
  EXPECT_GT(out["size"].asInteger(), 0);
  EXPECT_TRUE(out["focused"].asBoolean()) << "the keys scrolled nothing";
  Quit();
}

} // namespace
