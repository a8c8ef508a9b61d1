// Script windows laid out by skin files in the built program on a
// 1920x1080 display: the script's own copy of the file in 720p
// coordinates, its list filled by the script and driven by keys and
// clicks, and the list operations' cases.

#include "application/test/PlaybackOnDisplay.h"
#include "application/test/ScriptAddon.h"
#include "core/JsonParser.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Data = fs::path(PEMTAR_TEST_DATA) / "scriptwindowxml";

class ScriptWindowXMLOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  ScriptWindowXMLOnDisplayTest() : PlaybackOnDisplayTest("1920x1080x24") {}

  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped())
      return;
    fs::create_directories(Work());
    // The script's folder with its skin, and the images its file names: an
    // add-on of the user's, as a script that runs must be.
    fs::create_directories(Script().parent_path());
    fs::copy(Data, Script(), fs::copy_options::recursive);
    apptest::ScriptAddonOf(m_root / "home", Script().filename().string());
    fs::create_directories(Script() / "resources/skins/Default/media");
    for (const char* colour : {"red", "blue", "lime"})
      ASSERT_EQ(0,
                testsupport::RunTool(
                    {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                     std::string("color=c=") + colour + ":s=64x64", "-frames:v", "1", "-y",
                     (Script() / "resources/skins/Default/media" / (std::string(colour) + ".png"))
                         .string()},
                    "", "", false, 60s));
    std::string keys = "<keymap><global><keyboard>";
    for (const auto& [key, script] : {std::pair{"f5", "probe.py"}, std::pair{"f6", "cases.py"},
                                      std::pair{"f7", "churn.py"}, std::pair{"f10", "order.py"}})
      keys += "<" + std::string(key) + ">RunScript(" + (Script() / script).string() + "," +
              Work().string() + "," + Script().string() + ")</" + key + ">";
    // The window filled after show, from an empty list and from three items.
    for (const auto& [key, before] : {std::pair{"f11", "0"}, std::pair{"f12", "3"}})
      keys += "<" + std::string(key) + ">RunScript(" + (Script() / "grow.py").string() + "," +
              Work().string() + "," + Script().string() + "," + before + ")</" + key + ">";
    keys += "<f7 mod=\"ctrl\">StopScript(" + (Script() / "churn.py").string() +
            ")</f7><f8>SendClick(3)</f8><f9>SendClick(4)</f9>";
    keys += "</keyboard></global></keymap>";
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/scripts.xml", keys);
    fs::create_directories(Shots());
  }

  fs::path Work() const { return m_root / "work"; }
  fs::path Script() const { return m_root / "home/.local/share/Mivo/addons/script.probe"; }
  static fs::path Shots() { return "/tmp/shots-pywindowxml"; }

  // A file the script writes (renamed into place); with a count, once it
  // holds that many entries.
  CVariant Json(const std::string& name, unsigned entries = 0)
  {
    const fs::path file = Work() / name;
    CVariant value;
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          if (!fs::exists(file))
            return false;
          const std::string text = ReadFile(file);
          value = CJsonParser::Parse(text.data(), text.size());
          return entries == 0 || value.size() >= entries;
        },
        30s))
        << name << "\n"
        << Log();
    return value;
  }

  // The last event, once there are that many.
  std::string Event(unsigned count)
  {
    const CVariant events = Json("events", count);
    if (events.size() < count)
      return "";
    std::string text;
    for (auto it = events[count - 1].arrayBegin(); it != events[count - 1].arrayEnd(); ++it)
    {
      const CVariant& part = *it;
      text += (text.empty() ? "" : " ") +
              (part.isString() ? part.asString() : std::to_string(part.asInteger()));
    }
    return text;
  }

  void Click(int x, int y, int button) const
  {
    const std::string display = "DISPLAY=" + m_xvfb.Display();
    testsupport::RunTool({"env", display, "xdotool", "mousemove", "--window", m_window,
                          std::to_string(x), std::to_string(y), "click", std::to_string(button)},
                         "", "", true);
  }

  std::optional<CRunning> m_program;
};

TEST_F(ScriptWindowXMLOnDisplayTest, TheScriptsFileShowsItsListAndAnswersKeysAndClicks)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F5");
  const CVariant ready = Json("ready");
  EXPECT_EQ(20, ready["size"].asInteger()) << Log();
  EXPECT_EQ(0, ready["position"].asInteger());
  // The list's property is the container's, not the window's.
  EXPECT_EQ("v", ready["containerProperty"].asString());
  EXPECT_EQ("", ready["windowProperty"].asString());
  // The default control takes the focus as the window opens.
  EXPECT_EQ("focus 50", Event(1));
  EXPECT_EQ("init", Event(2));

  // 720p numbers on a 1080p screen: the red box fills the top left 960x540.
  ASSERT_TRUE(Shows(
      [](const CScreen& screen) {
        return ColourOf(screen.At(900.0 / 1920, 500.0 / 1080)) == "red" &&
               ColourOf(screen.At(1000.0 / 1920, 600.0 / 1080)) != "red";
      },
      20s))
      << Log();
  Capture(m_xvfb.Display(), Shots() / "probe.png");

  for (int i = 0; i < 3; ++i)
    Key("Down");
  Key("Return");
  EXPECT_EQ("click 50 3", Event(3)) << Log();
  Key("Right");
  EXPECT_EQ("focus 10", Event(4));
  Key("Return");
  EXPECT_EQ("click 10 3", Event(5));

  // Clicks from the sort buttons' ids only log.
  Key("F8");
  Key("F9");
  EXPECT_TRUE(LogShows("WindowXML: Internal sort button not implemented")) << Log();
  EXPECT_TRUE(LogShows("WindowXML: Internal asc/dsc button not implemented"));

  // A right click on the list's sixth row, 30 high in 720p: the context
  // menu action and no click.
  Click(1400, static_cast<int>((5 * 30 + 15) * 1.5), 3);
  EXPECT_EQ("focus 50", Event(6)) << Log();
  EXPECT_EQ("action 117", Event(7));
  Key("Escape");
  EXPECT_EQ("closed", Event(8));
  EXPECT_TRUE(LogShows("------ Window Init (Home.xml) ------", 2));
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
}

TEST_F(ScriptWindowXMLOnDisplayTest, TheListOperationsAndTheFileLookUp)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F6");
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(Work() / "dialog-shown"); }, 30s))
      << Log();
  // The dialog over Home, and the program's windows still drawn below it.
  Capture(m_xvfb.Display(), Shots() / "dialog.png");
  testsupport::WriteFile(Work() / "close-dialog", "1");
  const CVariant cases = Json("cases");

  const auto list = [](const CVariant& value) {
    std::string text;
    for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it)
      text += (it == value.arrayBegin() ? "" : ",") + (it->isString() ? it->asString() : "?");
    return text;
  };
  const struct
  {
    const char* name;
    std::string expected;
  } lists[] = {
      {"front", "b,a"},          {"farBack", "c,b,a"},    {"beyond", "c,b,a,d,"},
      {"outside", ",,ListItem"}, {"removed", "c,b,a,d,"}, {"properties", ",v2"},
  };
  for (const auto& each : lists)
    EXPECT_EQ(each.expected, list(cases[each.name])) << each.name;
  EXPECT_EQ("TypeError", cases["notText"][0].asString());
  EXPECT_EQ("Failed to convert to input type to either a std::string or a "
            "p.VRINAddon::vringui::ListItem",
            cases["notText"][1].asString());
  EXPECT_EQ("changed", cases["shared"].asString());
  EXPECT_EQ(-1, cases["position"].asInteger());
  EXPECT_EQ(0, cases["cleared"].asInteger());
  EXPECT_EQ("RuntimeError", cases["missing"][0].asString());
  EXPECT_EQ("XML File for Window is missing", cases["missing"][1].asString());
  EXPECT_EQ("TypeError", cases["keywords"].asString());
  EXPECT_EQ("TypeError", cases["notTextPath"][0].asString());
  EXPECT_NE(std::string::npos, cases["notTextPath"][1].asString().find("scriptPath"));
  const std::string own = (Script() / "resources/skins/Default/720p/probe.xml").string();
  EXPECT_EQ(own, cases["ownFile"].asString());
  EXPECT_EQ(own, cases["lowerRes"].asString());
  // The current skin's file wins over the script's copy.
  EXPECT_NE(std::string::npos, cases["skinWins"].asString().find("skin.pemtar"))
      << cases["skinWins"].asString();

  EXPECT_EQ(10000, cases["dialog"][0].asInteger());
  EXPECT_GE(cases["dialog"][1].asInteger(), 13000);
  EXPECT_EQ(1, cases["dialog"][2].asInteger());
  // Closed, the dialog keeps its items.
  EXPECT_EQ(9999, cases["dialogClosed"][0].asInteger());
  EXPECT_EQ(1, cases["dialogClosed"][1].asInteger());
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
}

// Items a script adds while its window is on screen are drawn at once, with
// no key pressed: rows of 30 pixels (720p) from the top, lime or the
// focused one blue, black below the last.
TEST_F(ScriptWindowXMLOnDisplayTest, ItemsAddedAfterShowAreDrawnWithoutAKey)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  const auto row = [](const CScreen& screen, int index) {
    return ColourOf(screen.At(200.0 / 1280, (index * 30.0 + 13.0) / 720));
  };
  for (const auto& [key, before] : {std::pair{"F11", 0}, std::pair{"F12", 3}})
  {
    for (const char* file : {"shown", "added", "done"})
      fs::remove(Work() / file);
    Key(key);
    const CVariant added = Json("added");
    ASSERT_EQ(before + 10, added["size"].asInteger()) << Log();
    std::this_thread::sleep_for(200ms);
    const CScreen screen = Capture(m_xvfb.Display(),
                                   Shots() / ("grown-" + std::to_string(before) + ".png"));
    const std::string last = row(screen, before + 9);
    EXPECT_TRUE(last == "lime" || last == "blue") << before << " before: the last row is " << last;
    EXPECT_EQ("other", row(screen, before + 10)) << before << " before";
    testsupport::WriteFile(Work() / "done", "1");
    EXPECT_TRUE(LogShows("grow.py): script successfully run", before == 0 ? 1 : 2, 30s)) << Log();
  }
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
}

// A script's window still shown when the program quits: the quit frees its
// pictures with the rest, and logs each of its stop steps once.
TEST_F(ScriptWindowXMLOnDisplayTest, QuittingOverAScriptsWindowFreesItsPictures)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F5");
  ASSERT_EQ(20, Json("ready")["size"].asInteger()) << Log();
  std::this_thread::sleep_for(1s);
  Key("ctrl+q");
  ASSERT_EQ(0, m_program->Wait()) << Log();
  const std::string log = Log();
  EXPECT_EQ(0u, CountOf(log, "Having to cleanup texture")) << log;
  for (const char* step : {"NOTICE: destroy", "NOTICE: unload sections", "NOTICE: stop all"})
    EXPECT_EQ(1u, CountOf(log, step)) << step;
}

// The list operations give up the interpreter before they wait for the GUI:
// the main thread that stops the script may hold the GUI while it takes the
// interpreter.
TEST_F(ScriptWindowXMLOnDisplayTest, StoppingAScriptThatFillsItsListEndsIt)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F7");
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(Work() / "churn.ready"); }, 30s))
      << Log();
  std::this_thread::sleep_for(1s);
  Key("ctrl+F7");
  EXPECT_TRUE(LogShows("churn.py): script aborted", 1, 20s) ||
              LogShows("churn.py): script successfully run", 1, 1s))
      << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
}

// A dialog's file without a render order gets the dialogs' 1: it draws over
// an earlier dialog of order 1 and under one of order 2.
TEST_F(ScriptWindowXMLOnDisplayTest, ADialogWithoutARenderOrderTakesTheDialogsOne)
{
  ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
  Key("F10");
  for (const auto& [order, colour] : {std::pair{"2", "lime"}, std::pair{"1", "red"}})
  {
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return fs::exists(Work() / (std::string("shown-") + order)); }, 30s))
        << Log();
    EXPECT_TRUE(Shows(
        [&](const CScreen& screen) {
          return ColourOf(screen.At(450.0 / 1920, 270.0 / 1080)) == colour;
        },
        20s))
        << "over a dialog of order " << order << ": "
        << ColourOf(m_screen.At(450.0 / 1920, 270.0 / 1080));
    Capture(m_xvfb.Display(), Shots() / (std::string("order-") + order + ".png"));
    testsupport::WriteFile(Work() / (std::string("next-") + order), "1");
  }
  EXPECT_TRUE(testsupport::Eventually([&] { return fs::exists(Work() / "order-done"); }, 30s));
  Key("ctrl+q");
  EXPECT_EQ(0, m_program->Wait()) << Log();
}

} // namespace
