// The on-screen keyboard on the shipped skin file and keyboard layouts,
// reached through CKeyboardDialogs as the program reaches it: key labels
// per shift, caps and symbols state, layouts from the setting, the IP
// address entry through the numeric dialog, coding tables, set-text
// messages, cancelling and the announcements.

#include "dialogs/GUIDialogKeyboardGeneric.h"
#include "commands/AnnouncementManager.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/engine/GuiEngineWiring.h"
#include "gui/engine/KeyboardDialogs.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "settings/SettingUtils.h"
#include "settings/Settings.h"
#include "settings/SkinBuiltinsServices.h"
#include "settings/lib/Setting.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakePinyinService.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

const char* const NumericBody = R"(<defaultcontrol>21</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="21"><width>100</width><height>40</height></control>
  </controls>)";

constexpr int Keyboard = WindowDialogKeyboard;

int Key(int row, int column)
{
  return 100 + 20 * row + column;
}

class CInputListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  CInputListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CInputListener() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    if (flag == ANNOUNCEMENT::Input && sender == "vrin")
      seen.emplace_back(message, data);
  }
  std::vector<std::pair<std::string, CVariant>> seen;
};

class KeyboardTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // The shipped skin file, on the real controls.
    std::ifstream shipped(std::string(PEMTAR_DATA_DIR) +
                          "/addons/skin.pemtar/1080i/DialogKeyboard.xml");
    std::stringstream skin;
    skin << shipped.rdbuf();
    std::ofstream(m_folder.Folder() + "DialogKeyboard.xml") << skin.str();
    WriteWindow("DialogNumeric.xml", NumericBody);

    // The shipped settings behind a fresh system folder, for the layouts list.
    std::string pattern = (std::filesystem::temp_directory_path() / "pemtar-kb-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root / "vrin/system");
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_root / "vrin/system/settings");
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().Load(std::string(PEMTAR_DATA_DIR) +
                                                           "/keyboardlayouts"));
    SetLayouts({"English QWERTY"});

    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_keyboard = new CGUIDialogKeyboardGeneric());
    manager.Add(m_numeric = new CGUIDialogNumeric());
  }

  void TearDown() override
  {
    DialogTest::TearDown();
    CKeyboardLayoutManager::GetInstance().Unload();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  static void SetLayouts(const std::vector<std::string>& names)
  {
    std::vector<CVariant> values;
    for (const std::string& name : names)
      values.emplace_back(name);
    auto* list = dynamic_cast<CSettingList*>(
        CSettings::Get().GetSetting(CSettings::SETTING_LOCALE_KEYBOARDLAYOUTS));
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(CSettingUtils::SetList(list, values));
  }

  void OpenInPlace(const std::string& text = "")
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_keyboard->Initialize();
    CGUIMessage set(GuiMsgSetText, 0, 312);
    m_keyboard->Open_Internal(false, "");
    if (!text.empty())
    {
      set.SetLabel(text);
      m_keyboard->OnMessage(set);
    }
  }

  static bool Typed(const std::string& text)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(Keyboard);
    bool handled = true;
    for (char c : text)
      handled = window->OnAction(CAction(ActionTypedCharacter | static_cast<unsigned char>(c),
                                         static_cast<uint16_t>(c))) &&
                handled;
    return handled;
  }

  std::string Label(int id) { return Text(*m_keyboard, id); }

  bool Visible(int id)
  {
    const CGUIControl* control = m_keyboard->GetControl(id);
    return control != nullptr && control->IsVisible();
  }

  bool Selected(int id)
  {
    CGUIMessage message(GuiMsgIsSelected, Keyboard, id);
    return m_keyboard->OnMessage(message) && message.GetParam1() == 1;
  }

  // The keyboard asked as the program asks it, with steps run once it shows.
  bool Ask(std::string& text, const std::vector<std::function<void()>>& steps, bool hidden = false,
           unsigned int autoCloseMs = 0)
  {
    size_t next = 0;
    m_frames.onFrame = [&](int) {
      // The frames render nothing; a close animation ends here instead.
      CGUIWindowManager::GetInstance().AfterRender();
      if (next < steps.size() && m_keyboard->IsDialogRunning() && m_keyboard->HasProcessed())
        steps[next++]();
    };
    const bool result = CKeyboardDialogs::ShowAndGetInput(text, CVariant("Name"), false, hidden,
                                                          autoCloseMs);
    m_frames.onFrame = nullptr;
    return result;
  }

  CGUIDialogKeyboardGeneric* m_keyboard = nullptr;
  CGUIDialogNumeric* m_numeric = nullptr;
  std::filesystem::path m_root;
};

TEST_F(KeyboardTest, KeyLabelsFollowShiftCapsAndSymbolsOnEachLayout)
{
  struct Step
  {
    const char* what; // a control id to click, or an action
    int control;
    int action;
    const char* key10; // labels of keys (1,0) and (2,0)
    const char* key20;
    bool shift, caps, symbols;
  };
  const std::vector<Step> english = {
      {"open", 0, 0, "q", "a", false, false, false},
      {"caps", 303, 0, "Q", "A", false, true, false},
      {"shift on capitals", 302, 0, "q", "a", true, true, false},
      {"shift off", 0, ActionShift, "Q", "A", false, true, false},
      {"symbols from capitals", 0, ActionSymbols, "[", "'", false, false, true},
      {"caps leaves symbols", 303, 0, "[", "'", false, false, true},
      {"symbols back to lower case", 304, 0, "q", "a", false, false, false},
  };
  const std::vector<Step> french = {
      {"open", 0, 0, "a", "q", false, false, false},
      {"caps", 303, 0, "A", "Q", false, true, false},
      {"caps off", 303, 0, "a", "q", false, false, false},
  };
  for (const auto& [layout, steps] : std::vector<std::pair<std::string, std::vector<Step>>>{
           {"English QWERTY", english}, {"French AZERTY", french}})
  {
    SetLayouts({layout});
    OpenInPlace();
    CKeyboardLayout shown;
    ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().GetLayout(layout, shown));
    EXPECT_EQ(shown.GetName(), Label(309));
    for (const Step& step : steps)
    {
      if (step.control != 0)
        Click(Keyboard, step.control);
      else if (step.action != 0)
        Act(Keyboard, step.action);
      EXPECT_EQ(step.key10, Label(Key(1, 0))) << layout << ": " << step.what;
      EXPECT_EQ(step.key20, Label(Key(2, 0))) << layout << ": " << step.what;
      EXPECT_EQ(step.shift, Selected(302)) << layout << ": " << step.what;
      EXPECT_EQ(step.caps, Selected(303)) << layout << ": " << step.what;
      EXPECT_EQ(step.symbols, Selected(304)) << layout << ": " << step.what;
    }
    m_keyboard->Close(true);
  }
}

TEST_F(KeyboardTest, ShiftTypesOneCharacterAndSurvivesSpaceAndBackspace)
{
  OpenInPlace();
  Click(Keyboard, 302);
  Click(Keyboard, 32);
  Click(Keyboard, 8);
  EXPECT_TRUE(Selected(302)) << "space and backspace keep shift";
  Click(Keyboard, Key(1, 0));
  Click(Keyboard, Key(1, 0));
  EXPECT_EQ("Qq", m_keyboard->GetText());
  EXPECT_FALSE(Selected(302));
}

TEST_F(KeyboardTest, LayoutsComeFromTheSettingAndWrap)
{
  // A layout is told by its key (1, 0): "q" English, "a" French.
  struct Case
  {
    std::vector<std::string> setting;
    std::string shown; // after opening and after each click on 309
  };
  const std::vector<Case> cases = {
      {{"English QWERTY", "No Such Layout", "French AZERTY"}, "qaqa"},
      {{"French AZERTY"}, "aaa"},
  };
  for (const Case& c : cases)
  {
    SetLayouts(c.setting);
    OpenInPlace();
    std::string shown;
    for (size_t i = 0; i < c.shown.size(); ++i)
    {
      if (i > 0)
        Click(Keyboard, 309);
      shown += Label(Key(1, 0));
    }
    EXPECT_EQ(c.shown, shown);
    m_keyboard->Close(true);
  }

  // No known layout: an empty one, every character key hidden.
  SetLayouts({"No Such Layout"});
  OpenInPlace();
  EXPECT_EQ(CKeyboardLayout().GetName(), Label(309));
  for (int id = Key(0, 0); id <= Key(3, 19); ++id)
    EXPECT_FALSE(Visible(id)) << id;
}

TEST_F(KeyboardTest, EmptyKeysAreHidden)
{
  OpenInPlace();
  // English rows hold 10, 10, 9 and 7 keys.
  EXPECT_TRUE(Visible(Key(2, 8)));
  EXPECT_FALSE(Visible(Key(2, 9)));
  EXPECT_TRUE(Visible(Key(3, 6)));
  EXPECT_FALSE(Visible(Key(3, 7)));
  EXPECT_FALSE(Visible(Key(0, 19)));
  Act(Keyboard, ActionSymbols);
  EXPECT_TRUE(Visible(Key(3, 1)));
  EXPECT_FALSE(Visible(Key(3, 2)));
}

TEST_F(KeyboardTest, TextComesBackOnlyWhenConfirmed)
{
  CInputListener listener;
  std::string text = "before";
  auto click = [](int id) { return [id] { Click(Keyboard, id); }; };

  EXPECT_TRUE(Ask(text, {click(308), click(Key(1, 5)), click(Key(1, 7)), click(32),
                         click(Key(0, 0)), click(300)}));
  EXPECT_EQ("yi 1", text);

  EXPECT_FALSE(Ask(text, {click(Key(1, 0)), click(301)}));
  EXPECT_EQ("yi 1", text);
  EXPECT_FALSE(Ask(text, {click(Key(1, 0)), [] { Act(Keyboard, ActionPreviousMenu); }}));
  EXPECT_EQ("yi 1", text);

  // Nothing typed for 200 ms: the idle timer cancels from its own thread.
  EXPECT_FALSE(Ask(text, {click(Key(1, 0))}, false, 200));
  EXPECT_EQ("yi 1", text);

  std::string password;
  EXPECT_TRUE(Ask(password, {click(Key(1, 0)), [] { Act(Keyboard, ActionEnter); }}, true));
  EXPECT_EQ("q", password);

  ASSERT_EQ(10u, listener.seen.size());
  EXPECT_EQ("OnInputRequested", listener.seen[0].first);
  EXPECT_EQ("Name", listener.seen[0].second["title"].asString());
  EXPECT_EQ("keyboard", listener.seen[0].second["type"].asString());
  EXPECT_EQ("before", listener.seen[0].second["value"].asString());
  EXPECT_EQ("OnInputFinished", listener.seen[1].first);
  EXPECT_TRUE(listener.seen[1].second.isNull());
  EXPECT_EQ("password", listener.seen[8].second["type"].asString());
  EXPECT_EQ("", listener.seen[8].second["value"].asString());
}

TEST_F(KeyboardTest, SetTextMessageSetsAndConfirmsWithParameterOne)
{
  for (int confirm : {0, 1})
  {
    std::string text;
    const bool result = Ask(
        text, {[confirm] {
                 CGUIMessage message(GuiMsgSetText, 0, 0, confirm);
                 message.SetLabel("from a remote");
                 CScopedLock lock(CGraphicContext::GetInstance());
                 CGUIWindowManager::GetInstance().GetWindow(Keyboard)->OnMessage(message);
               },
               [confirm] {
                 if (confirm == 0)
                   Click(Keyboard, 300);
               }});
    EXPECT_TRUE(result) << confirm;
    EXPECT_EQ("from a remote", text) << confirm;
  }
}

TEST_F(KeyboardTest, IPAddressButtonEditsTheAddressInTheText)
{
  struct Case
  {
    std::string text;
    std::string address; // seen by the numeric dialog
    std::string result;
  };
  const std::vector<Case> cases = {
      {"ping 10.0.0.1 now", "10.0.0.1", "ping 192.168.1.2 now"},
      {"host ", "0.0.0.0", "host 192.168.1.2"},
  };
  for (const Case& c : cases)
  {
    std::string seen;
    bool typed = false;
    m_frames.onFrame = [&](int) {
      CGUIWindowManager::GetInstance().AfterRender();
      if (typed || !m_numeric->IsDialogRunning() || !m_numeric->HasProcessed())
        return;
      typed = true;
      seen = m_numeric->GetOutput();
      CScopedLock lock(CGraphicContext::GetInstance());
      for (int action : {1, 9, 2, 1, 6, 8, 1, -1, 2})
        m_numeric->OnAction(CAction(action < 0 ? ActionNextItem : ActionNumber0 + action));
      m_numeric->OnAction(CAction(ActionEnter));
    };
    OpenInPlace(c.text);
    if (c.address == "0.0.0.0")
      m_numeric->SetMode(CGUIDialogNumeric::InputIpAddress, "0.0.0.0");
    Click(Keyboard, 307);
    m_frames.onFrame = nullptr;
    EXPECT_EQ(c.address, seen) << c.text;
    EXPECT_EQ(c.result, m_keyboard->GetText()) << c.text;
    m_keyboard->Close(true);
  }
}

TEST_F(KeyboardTest, KoreanLayoutComposesAfterTheInitialText)
{
  SetLayouts({"Korean 2-set"});
  std::string text = "abc";
  std::string composed;
  EXPECT_TRUE(Ask(text, {[] { Typed("gksrmf"); },
                         [&] {
                           composed = m_keyboard->GetText();
                           Act(Keyboard, ActionVirtualKey | 0x08);
                         },
                         [] { Act(Keyboard, ActionEnter); }}));
  EXPECT_EQ("abc한글", composed);
  EXPECT_EQ("abc한그", text);
}

TEST_F(KeyboardTest, PinyinCandidatesNarrowPageAndPick)
{
  SetLayouts({"Chinese Basic Pinyin"});
  OpenInPlace();
  auto list = [this] { return Label(314); };
  EXPECT_TRUE(Visible(313));
  EXPECT_TRUE(Visible(314));

  // "ni" has 21 words in the table, "nen" two.
  EXPECT_TRUE(Typed("ni"));
  Frames(2);
  EXPECT_EQ("ni", Label(313));
  const std::string wide = list();
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(0u, wide.find("0.")) << wide;
  EXPECT_NE(std::string::npos, wide.find("9.")) << wide;
  EXPECT_EQ(std::string::npos, wide.find("10.")) << "at most ten shown: " << wide;
  EXPECT_EQ('>', wide.back()) << wide;

  // Paging back at the start does nothing; forward shows the next words.
  Click(Keyboard, 305);
  EXPECT_EQ(wide, list());
  Click(Keyboard, 306);
  EXPECT_EQ('<', list().front()) << list();
  Click(Keyboard, 305);
  EXPECT_EQ(wide, list());

  Act(Keyboard, ActionVirtualKey | 0x08);
  EXPECT_TRUE(Typed("en"));
  Frames(2);
  EXPECT_EQ("nen", Label(313));
  const std::string narrow = list();
  EXPECT_NE(std::string::npos, narrow.find("1.")) << narrow;
  EXPECT_EQ(std::string::npos, narrow.find("2.")) << narrow;

  // A digit beyond the shown words types nothing; 0 picks the first.
  EXPECT_TRUE(Typed("3"));
  EXPECT_EQ("", m_keyboard->GetText());
  EXPECT_TRUE(Typed("0"));
  EXPECT_EQ(narrow.substr(2, narrow.find(' ') == std::string::npos ? std::string::npos
                                                                   : narrow.find(' ') - 2),
            m_keyboard->GetText());
  EXPECT_EQ("", Label(313));
}

TEST_F(KeyboardTest, ReplyForAnOlderCodeIsDropped)
{
  SetLayouts({"Chinese Basic Pinyin"});
  OpenInPlace();
  Typed("ni");
  Frames(2);
  const std::string shown = Label(314);
  CGUIMessage stale(GuiMsgCodingtableLookupCompleted, 0, 0, 0);
  stale.SetStringParam("old");
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_keyboard->OnMessage(stale);
  }
  EXPECT_EQ(shown, Label(314));
  // The 21 words of "ni" end on the third page; taken twice they would not.
  Click(Keyboard, 306);
  Click(Keyboard, 306);
  const std::string last = Label(314);
  EXPECT_EQ("<0.", last.substr(0, 3)) << last;
  EXPECT_NE('>', last.back()) << last;
}

TEST_F(KeyboardTest, SkinStringWithoutAValueIsAskedOnTheKeyboard)
{
  WireGuiEngine();
  std::string value = "old";
  size_t next = 0;
  const std::vector<int> clicks = {308, Key(1, 0), 300};
  m_frames.onFrame = [&](int) {
    CGUIWindowManager::GetInstance().AfterRender();
    if (next < clicks.size() && m_keyboard->IsDialogRunning() && m_keyboard->HasProcessed())
      Click(Keyboard, clicks[next++]);
  };
  EXPECT_TRUE(GetServices<SkinBuiltinsServices>()->askText(value, "Wallpaper"));
  m_frames.onFrame = nullptr;
  EXPECT_EQ("q", value);
}

TEST_F(KeyboardTest, WebPinyinShowsTheAnswerForTheCurrentCodeOnly)
{
  // "n" has 3 words, "ni" 12; the answer for "n" is held until "ni" is typed.
  testsupport::CFakePinyinService service([](const std::string& target) {
    return testsupport::Http(
        testsupport::Entries(target.find("input=ni&") != std::string::npos ? 12 : 3));
  });
  std::string url = service.Url();
  for (size_t at = url.find('&'); at != std::string::npos; at = url.find('&', at + 1))
    url.replace(at, 1, "&amp;");
  std::ofstream((m_root / "Web.xml").string())
      << "<keyboardlayouts><layout language=\"Chinese\" layout=\"Web\" codingtable=\"BaiduPY\""
         " apiurl=\""
      << url << "\"><keyboard><row>abcdefghijklmnopqrstuvwxyz</row></keyboard></layout>"
      << "</keyboardlayouts>";
  ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().Load(m_root.string()));
  SetLayouts({"Chinese Web"});
  OpenInPlace();

  service.CloseGate();
  Typed("n");
  ASSERT_TRUE(testsupport::Eventually([&] { return service.Waiting(); }));
  Typed("i");
  service.OpenGate();
  ASSERT_TRUE(testsupport::Eventually([&] {
    Frames(1);
    return service.Targets().size() >= 2 && Label(314).find("9.") != std::string::npos;
  })) << Label(314);
  Frames(5);
  EXPECT_EQ('>', Label(314).back()) << Label(314);
  // The next page holds the last two of the twelve, not five.
  Click(Keyboard, 306);
  Frames(5);
  const std::string page = Label(314);
  EXPECT_EQ('<', page.front()) << page;
  EXPECT_NE(std::string::npos, page.find("1.")) << page;
  EXPECT_EQ(std::string::npos, page.find("2.")) << page;
}

} // namespace
