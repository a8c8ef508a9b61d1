/*
 * Sends real key and mouse input with xdotool to a window under Xvfb and checks which action IDs
 * come out at the far end. An event goes from the X server through the event pump to Forward, from
 * there to the input manager and the key map, and the onAction service records the ID in g_ran.
 * PumpUntil keeps pumping while it waits, since queued events are handled only on the test's own
 * thread. Some tests use a small map written by SetUp; others load the shipped map and press the
 * keys it binds. The last one attaches a virtual controller and checks that the pump makes the
 * manager count again.
 */
#include "compat/joystick/Joysticks.h"
#include "core/VRINTinyXML.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "input/test/KeymapTestSupport.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/DisplaySettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Set once the manager is ready and before the window exists; cleared only after the window is
// destroyed.
CInputManager* g_manager = nullptr;
// Every action the manager hands over, ID 0 for unmapped keys included, in the order of arrival.
std::vector<int> g_ran;
// The window whose key map applies. The manager reads it through a callback for its lookups, so a
// test switches maps by assigning it; TearDown puts 10000 back.
int g_window = 10000;

// The application's part of the road: key and mouse records go on to the
// input manager.
bool Forward(WinEvent& event)
{
  return g_manager && g_manager->OnEvent(event);
}

// The result is the exit code alone. Callers that need the printed text pass a string, which is
// filled on failure as well.
bool Tool(const std::vector<std::string>& args, std::string* output = nullptr)
{
  std::string text;
  const int code = testsupport::RunToolForOutput(args, text, true);
  if (output)
    *output = text;
  return code == 0;
}

class InputXvfbTest : public inputtest::KeymapTreeTest
{
protected:
  static void SetUpTestSuite()
  {
    KeymapTreeTest::SetUpTestSuite();
    ASSERT_TRUE(s_video.Start());
  }
  static void TearDownTestSuite() { s_video.Stop(); }

  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    // The exclamation mark is bound as a key of its own, without a modifier, while "a" has one
    // action plain and another with shift. This covers both ways in which shift can change a key.
    Write("vrin/system/keymaps/keyboard.xml",
          "<keymap><global><keyboard>"
          "<a>Up</a><a mod=\"shift\">Down</a><f1>Left</f1><exclaim>Right</exclaim>"
          "<v mod=\"ctrl\">Select</v><escape>PreviousMenu</escape>"
          "</keyboard><mouse><leftclick>leftclick</leftclick><rightclick>rightclick</rightclick>"
          "<wheeldown>Down</wheeldown></mouse></global></keymap>");
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());

    InputManagerServices services;
    services.onAction = [](const CAction& action) {
      g_ran.push_back(action.GetID());
      return true;
    };
    m_services.emplace(services);
    m_manager = std::make_unique<CInputManager>();
    m_manager->SetWindowSource([] { return g_window; });
    // The same size as the window created below, so pointer positions in the window lie within the
    // mouse's range.
    m_manager->Mouse().SetResolution(640, 400);
    g_manager = m_manager.get();

    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution res = CDisplaySettings::Get().GetResolutionInfo(ResWindow);
    res.width = 640;
    res.height = 400;
    ASSERT_TRUE(m_system->CreateNewWindow("pemtar-input", false, res, &Forward));
    // Waits for the window to appear; without its ID there is nothing to focus or to move the
    // mouse in.
    Tool({"xdotool", "search", "--sync", "--name", "^pemtar-input$"}, &m_id);
    // The search may print several IDs, one to a line; the first is used.
    m_id = m_id.substr(0, m_id.find('\n'));
    ASSERT_FALSE(m_id.empty());
    ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", m_id}));
    Pump();
    // Creating and focusing the window may already have produced events, and these must not count
    // as the test's own.
    g_ran.clear();
  }

  void TearDown() override
  {
    // The window goes first, while Forward still has a manager to call; the services go last,
    // because the manager may use them until it is destroyed.
    m_system.reset();
    g_manager = nullptr;
    m_manager.reset();
    m_services.reset();
    CDisplaySettings::Get().Clear();
    CButtonTranslator::GetInstance().Clear();
    g_ran.clear();
    g_window = 10000;
    KeymapTreeTest::TearDown();
  }

  static void Pump() { CWinEventsWin32::Get().PumpMessages(); }
  // Pumps before each look at the condition, so the condition may rest on events that were still
  // queued. False when the time runs out first.
  static bool PumpUntil(const std::function<bool()>& done)
  {
    return testsupport::Eventually([&] {
      Pump();
      return done();
    });
  }

  // The last action a real key ran, 0 when none.
  static int Press(const std::string& xkey)
  {
    // Clears the record, sends the chord and pumps until something other than 0 has run. In
    // "ctrl+a" the ctrl key arrives as a key too and gives 0, which must not end the wait. The
    // result is also 0 when the tool fails or time runs out.
    g_ran.clear();
    if (!Tool({"xdotool", "key", xkey}))
      return 0;
    int ran = 0;
    PumpUntil([&ran] {
      for (const int id : g_ran)
        if (id != 0)
          ran = id;
      return ran != 0;
    });
    return ran;
  }

  static testsupport::CXvfbVideo s_video;
  std::optional<testsupport::CScopedServices<InputManagerServices>> m_services;
  std::unique_ptr<CInputManager> m_manager;
  std::unique_ptr<CWinSystemWin32> m_system;
  std::string m_id;
};

testsupport::CXvfbVideo InputXvfbTest::s_video;

TEST_F(InputXvfbTest, RealKeysBecomeTheirActions)
{
  // In the order of the keys: Up 3, Down 4, Left 1, Right 2 for the exclamation mark that shift+1
  // yields, Select 7 and PreviousMenu 10.
  ASSERT_TRUE(Tool({"xdotool", "key", "a", "shift+a", "F1", "shift+1", "ctrl+v", "Escape"}));
  // Shift and ctrl are keys of their own that map to nothing here.
  std::vector<int> mapped;
  ASSERT_TRUE(PumpUntil([&mapped] {
    // The list is rebuilt from the start in each round, because g_ran has grown meanwhile;
    // appending would count earlier actions twice.
    mapped.clear();
    std::copy_if(g_ran.begin(), g_ran.end(), std::back_inserter(mapped),
                 [](int id) { return id != 0; });
    return mapped.size() >= 6;
  }));
  EXPECT_EQ(mapped, (std::vector<int>{3, 4, 1, 2, 7, 10}));
}

TEST_F(InputXvfbTest, RealMouseClicksAndWheel)
{
  m_manager->Mouse().SetEnabled(true);
  // The position is relative to the window, so it holds wherever the window stands on the screen.
  ASSERT_TRUE(Tool({"xdotool", "mousemove", "--window", m_id, "100", "100"}));
  ASSERT_TRUE(Tool({"xdotool", "click", "1"}));
  ASSERT_TRUE(PumpUntil([] { return !g_ran.empty(); }));
  // The map has no entry for mouse movement, so the move before the click leaves no record.
  EXPECT_EQ(g_ran, std::vector<int>{ActionMouseLeftClick});
  EXPECT_TRUE(m_manager->IsMouseActive());

  g_ran.clear();
  // Button 5 is the wheel turned down in X. The pause keeps it apart from the click before.
  ASSERT_TRUE(Tool({"xdotool", "sleep", "0.6", "click", "5"}));
  ASSERT_TRUE(PumpUntil([] { return !g_ran.empty(); }));
  EXPECT_EQ(g_ran, std::vector<int>{4});
  EXPECT_FALSE(m_manager->IsMouseActive()) << "a wheel mapped to a non-pointer action hides it";
}
// Every key that the shipped map binds with modifiers, pressed as a real key
// with them, runs the action the map names for it.
TEST_F(InputXvfbTest, TheShippedKeysWithModifiersRunTheirActions)
{
  const std::filesystem::path file = std::filesystem::path(PEMTAR_DATA_DIR) /
                                     "keymaps/keyboard.xml";
  // The commands the map runs, as the registry will know them.
  const inputtest::CRegisteredCommands registry{{"activatewindow", "quit"}};
  Write("vrin/system/keymaps/keyboard.xml", testsupport::ReadFile(file));
  ASSERT_TRUE(CButtonTranslator::GetInstance().Load());
  CVRINTinyXML map;
  // The file is read a second time as plain XML to walk its entries, so a key added to the shipped
  // map is tested without a change here.
  ASSERT_TRUE(map.LoadFile(file.string()));

  // Key-map names that the X server spells otherwise.
  const auto xname = [](std::string name) -> std::string {
    if (name == "pageup")
      return "Prior";
    if (name == "pagedown")
      return "Next";
    if (name.size() > 1 && name != "period" && name != "comma")
      name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
  };
  int pressed = 0;
  for (const TiXmlElement* section = map.RootElement()->FirstChildElement(); section != nullptr;
       section = section->NextSiblingElement())
  {
    const std::string window = section->ValueStr();
    const TiXmlElement* keyboard = section->FirstChildElement("keyboard");
    // A section without a keyboard part gives a null start and is passed over.
    for (const TiXmlElement* key = keyboard ? keyboard->FirstChildElement() : nullptr;
         key != nullptr; key = key->NextSiblingElement())
    {
      const char* mod = key->Attribute("mod");
      // Alt with F4 closes the window before any key map sees it.
      if (mod == nullptr || std::string(mod).find("alt") != std::string::npos)
        continue;
      SCOPED_TRACE(window + ": " + mod + " " + key->ValueStr());
      // "global" names no window, so its keys are tried in window 10000.
      g_window = window == "global" ? 10000 : CButtonTranslator::TranslateWindow(window);
      uint32_t modifiers = 0;
      std::string chord;
      // Builds the same modifiers twice, as bits for the lookup and as a prefix for xdotool: with
      // both named, the prefix is "ctrl+shift+".
      for (const char* name : {"ctrl", "shift"})
        if (std::string(mod).find(name) != std::string::npos)
        {
          modifiers |= std::string(name) == "ctrl" ? CKey::ModifierCtrl : CKey::ModifierShift;
          chord += std::string(name) + "+";
        }
      const uint32_t code = CButtonTranslator::TranslateKeyboardString(key->ValueStr()) | modifiers;
      // The expected ID comes from the translator itself, so the test compares the road of a real
      // key with a direct lookup of the same code.
      const int expected =
          CButtonTranslator::GetInstance().GetAction(g_window, CKey(code, 0)).GetID();
      // Press returns 0 when nothing ran, so an expected 0 would match a key that never arrived.
      ASSERT_NE(0, expected);

      EXPECT_EQ(expected, Press(chord + xname(key->ValueStr())));
      ++pressed;
    }
  }
  // Without this the test would pass on a map in which the loops find no key to press.
  EXPECT_GT(pressed, 0) << "the map binds keys with modifiers";
}

// Every plain key that the shipped map binds in full-screen video, and the
// keys that confirm typing in the keyboard dialog, pressed as real keys, run
// the actions the map names for them.
TEST_F(InputXvfbTest, TheShippedPlainKeysOfVideoAndTypingRunTheirActions)
{
  const std::filesystem::path file = std::filesystem::path(PEMTAR_DATA_DIR) /
                                     "keymaps/keyboard.xml";
  const inputtest::CRegisteredCommands registry{{"activatewindow", "quit"}};
  Write("vrin/system/keymaps/keyboard.xml", testsupport::ReadFile(file));
  ASSERT_TRUE(CButtonTranslator::GetInstance().Load());
  CVRINTinyXML map;
  ASSERT_TRUE(map.LoadFile(file.string()));

  // Key-map names that the X server spells otherwise.
  const std::vector<std::pair<std::string, std::string>> spelt = {
      {"zero", "0"},
      {"one", "1"},
      {"two", "2"},
      {"three", "3"},
      {"four", "4"},
      {"five", "5"},
      {"six", "6"},
      {"seven", "7"},
      {"eight", "8"},
      {"nine", "9"},
      {"return", "Return"},
      {"enter", "KP_Enter"},
      {"escape", "Escape"},
      {"backspace", "BackSpace"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"minus", "minus"},
      {"equals", "equal"},
      {"plus", "plus"},
      {"opensquarebracket", "bracketleft"},
      {"closesquarebracket", "bracketright"},
  };
  // "numpadfive" loses its first six letters, "five" is found as "5", and the result is "KP_5". A
  // name that is not in the table is returned unchanged.
  const auto xname = [&spelt](const std::string& name) -> std::string {
    // The keypad's digits are "KP_" and the digit.
    const bool keypad = name.rfind("numpad", 0) == 0;
    const std::string plain = keypad ? name.substr(6) : name;
    for (const auto& [ours, theirs] : spelt)
      if (ours == plain)
        return keypad ? "KP_" + theirs : theirs;
    return name;
  };
  // An empty list stands for all plain keys of the section; otherwise only the listed ones are
  // pressed.
  const struct
  {
    const char* section;
    std::vector<std::string> keys;
  } sections[] = {{"fullscreenvideo", {}}, {"virtualkeyboard", {"return", "enter"}}};
  for (const auto& [name, only] : sections)
  {
    const TiXmlElement* keyboard = map.RootElement()->FirstChildElement(name);
    // A missing section stops the test here, before the pointer is used.
    ASSERT_NE(nullptr, keyboard) << name;
    keyboard = keyboard->FirstChildElement("keyboard");
    ASSERT_NE(nullptr, keyboard) << name;
    // The section's name is also the window's name, so the lookup and the real key press use the
    // same map.
    g_window = CButtonTranslator::TranslateWindow(name);
    int pressed = 0;
    for (const TiXmlElement* key = keyboard->FirstChildElement(); key != nullptr;
         key = key->NextSiblingElement())
    {
      // Keys with any modifier are left out, and so are keys not on the section's list if it has
      // one.
      if (key->Attribute("mod") != nullptr ||
          (!only.empty() && std::find(only.begin(), only.end(), key->ValueStr()) == only.end()))
        continue;
      SCOPED_TRACE(std::string(name) + ": " + key->ValueStr());
      const uint32_t code = CButtonTranslator::TranslateKeyboardString(key->ValueStr());
      const int expected =
          CButtonTranslator::GetInstance().GetAction(g_window, CKey(code, 0)).GetID();
      ASSERT_NE(0, expected);
      EXPECT_EQ(expected, Press(xname(key->ValueStr())));
      ++pressed;
    }
    // Counted for each section, so keys found in one cannot hide that the other had none.
    EXPECT_GT(pressed, 0) << name;
  }
}
} // namespace

namespace
{
// The pump notices the attached or detached device and calls the installed service, which has the
// manager enumerate its controllers again. The scope ends with the test body, before TearDown
// destroys the manager that the service refers to.
TEST_F(InputXvfbTest, AttachingAndDetachingAControllerReEnumerates)
{
  m_manager->SetJoystickEnabled(true);
  WinEventsServices events;
  events.initializeJoysticks = [this] { m_manager->Joystick().Initialize(); };
  testsupport::CScopedServices<WinEventsServices> scope(events);
  // Controllers already present on the machine are counted first, so the checks look only at the
  // difference of one.
  const int before = m_manager->Joystick().ControllerCount();

  const int pad = compatjoystick::AttachVirtual("USB Gamepad", 6, 12, 1);
  ASSERT_GE(pad, 0);
  // The count changes only once the event has been pumped, hence the wait instead of a direct
  // comparison.
  EXPECT_TRUE(PumpUntil([&] { return m_manager->Joystick().ControllerCount() == before + 1; }));
  compatjoystick::DetachVirtual(pad);
  EXPECT_TRUE(PumpUntil([&] { return m_manager->Joystick().ControllerCount() == before; }));
  m_manager->SetJoystickEnabled(false);
}
} // namespace
