// The dialog entries of the GUI group called on an add-on's thread and
// answered on the real dialog windows while the test's thread runs the
// frames: the keyboard with a buffer too small for the entry, new and
// verified passwords, the select dialog, the yes/no question, the text
// handed to a keyboard that is not open, the numeric dialog, the OK box
// and the text viewer.
#include "addons/binary/gui/test/AddonGUITestFixture.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKeyboardGeneric.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogTextViewer.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/lib/Action.h"
#include "settings/SettingUtils.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

// Shared by the OK box and the yes/no dialog. The tests rely on the numbers: labels 1 and 2 are
// read as the OK box's heading and text, and button 10 is clicked to answer no.
const char* const LinesBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="2"><width>400</width><height>40</height></control>
    <control type="label" id="3"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
    <control type="button" id="11"><width>200</width><height>40</height></control>
  </controls>)";

// A format string with one gap for the control number, because the select dialog's file needs the
// same list twice, as 3 and as 6.
const char* const SelectList =
    R"(<control type="list" id="%d"><width>400</width><height>300</height>
    <itemlayout width="400" height="30"/><focusedlayout width="400" height="30"/></control>)";

class AddonDialogTest : public guiaddontest::AddonGUITest
{
protected:
  // The base set-up runs first, since the folders used below belong to it. Window files, settings
  // and the keyboard layout are in place before the dialogs are added.
  void SetUp() override
  {
    AddonGUITest::SetUp();
    // The keyboard uses the skin file that is shipped with the program, while the other dialogs
    // get small bodies with just the controls they need here.
    std::ifstream shipped(std::string(PEMTAR_DATA_DIR) +
                          "/addons/skin.pemtar/1080i/DialogKeyboard.xml");
    std::stringstream skin;
    skin << shipped.rdbuf();
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    std::ofstream(m_folder.Folder() + "DialogKeyboard.xml") << skin.str();
    WriteWindow("DialogOK.xml", LinesBody);
    WriteWindow("DialogYesNo.xml", LinesBody);
    char list3[512], list6[512];
    // The size passed keeps the text inside its array; both filled-in lists are far shorter than
    // 512 characters.
    std::snprintf(list3, sizeof(list3), SelectList, 3);
    std::snprintf(list6, sizeof(list6), SelectList, 6);
    WriteWindow("DialogSelect.xml",
                std::string(R"(<defaultcontrol>3</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>)") +
                    list3 + list6 +
                    R"(<control type="button" id="5"><width>200</width><height>40</height></control>
      </controls>)");

    // The parent folder has to exist before the link can be made in it. The link lets the real
    // settings definitions be found under the test's own root.
    fs::create_directories(m_root / "vrin/system");
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_root / "vrin/system/settings");
    // Set before the settings are initialised, because their definitions are looked up below this
    // path.
    CSpecialPaths::SetVrinPath((m_root / "vrin").string() + "/");
    CSettings::SetComponents({});
    // A fatal failure here ends the set-up, and the test body is then not run at all. TearDown
    // still is, which is why it asks about the settings first.
    ASSERT_TRUE(CSettings::Get().Initialize());
    ASSERT_TRUE(CKeyboardLayoutManager::GetInstance().Load(std::string(PEMTAR_DATA_DIR) +
                                                           "/keyboardlayouts"));
    // The cast gives null both for a missing setting and for one that is not a list, so the single
    // check below covers both.
    auto* layouts = dynamic_cast<CSettingList*>(
        CSettings::Get().GetSetting(CSettings::SETTING_LOCALE_KEYBOARDLAYOUTS));
    ASSERT_NE(nullptr, layouts);
    // Chooses one known layout out of those just loaded, so what the keyboard works with does not
    // depend on a default.
    ASSERT_TRUE(CSettingUtils::SetList(layouts, {CVariant("English QWERTY")}));

    WriteWindow("DialogNumeric.xml", R"(<defaultcontrol>21</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="4"><width>400</width><height>40</height></control>
        <control type="button" id="21"><width>100</width><height>40</height></control>
      </controls>)");
    WriteWindow("DialogTextViewer.xml", R"(<controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="textbox" id="5"><width>400</width><height>300</height></control>
      </controls>)");

    // The manager gets each dialog and the fixture keeps a plain pointer to it, used to name the
    // dialog in a step and to read its controls. The fixture itself deletes none of them.
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_numeric = new CGUIDialogNumeric());
    manager.Add(m_viewer = new CGUIDialogTextViewer());
    manager.Add(m_keyboard = new CGUIDialogKeyboardGeneric());
    manager.Add(m_ok = new CGUIDialogOK());
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    manager.Add(m_select = new CGUIDialogSelect());
  }

  // The base goes first, while the layouts and settings the dialogs were set up with still exist.
  // The rest is undone in the reverse order of SetUp.
  void TearDown() override
  {
    AddonGUITest::TearDown();
    CKeyboardLayoutManager::GetInstance().Unload();
    // The set-up may have stopped before or at the initialisation, and then there is nothing to
    // undo.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  // The add-on's call on a thread of its own; each step runs on a frame
  // once the dialog it names is up and drawn, the OK box's heading and text
  // are noted and it is closed.
  template<class Call>
  auto Run(Call call, std::vector<std::pair<CGUIDialog*, std::function<void()>>> steps)
  {
    // The call blocks until its dialog is answered, and the frames that answer it run on this
    // thread, so the call needs another one. Its captures may refer to the test's locals because
    // Run waits for the result before it returns.
    auto result = std::async(std::launch::async, call);
    size_t next = 0;
    m_frames.onFrame = [&](int) {
      CGUIWindowManager::GetInstance().AfterRender();
      // An OK box that no step is waiting for is closed here, so a message shown between two steps
      // or after the last one cannot block the call. If the next step names the OK box, that step
      // handles it instead.
      if (m_ok->IsDialogRunning() && m_ok->HasProcessed() &&
          (next >= steps.size() || steps[next].first != m_ok))
      {
        m_okSeen.push_back(Text(*m_ok, 1) + "|" + Text(*m_ok, 2));
        // Nothing else is done on this frame, so the next step waits for a later one.
        Act(WindowDialogOk, ActionSelectItem);
        return;
      }
      // Steps are used up strictly in order, at most one a frame, and one waits until its own
      // dialog is up. The index moves on before the action is called, so a frame run from inside
      // the action would not start the same step again.
      if (next < steps.size() && steps[next].first->IsDialogRunning() &&
          steps[next].first->HasProcessed())
        steps[next++].second();
    };
    // Waiting zero seconds only asks whether the call has returned, so the frames keep running in
    // between.
    EXPECT_TRUE(RunUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // The handler refers to locals of this function and must not outlive them.
    m_frames.onFrame = nullptr;
    return result.get();
  }

  // Makes a step that types the text and confirms it. The text is captured by value, because the
  // step runs on a later frame, when the argument may be gone.
  std::function<void()> Type(const std::string& text)
  {
    return [text] {
      CScopedLock lock(CGraphicContext::GetInstance());
      CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(WindowDialogKeyboard);
      // The detour through unsigned char keeps a character above 127 from becoming a negative
      // number, whose high bits would spoil the action code it is combined with.
      for (char c : text)
        window->OnAction(CAction(ActionTypedCharacter | static_cast<unsigned char>(c),
                                 static_cast<uint16_t>(c)));
      window->OnAction(CAction(ActionEnter));
    };
  }

  CGUIDialogNumeric* m_numeric = nullptr;
  CGUIDialogTextViewer* m_viewer = nullptr;
  CGUIDialogKeyboardGeneric* m_keyboard = nullptr;
  CGUIDialogOK* m_ok = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
  CGUIDialogSelect* m_select = nullptr;
  // One "heading|text" entry for each box closed by Run, collected over all Run calls of a test
  // and not emptied between them.
  std::vector<std::string> m_okSeen;
};

TEST_F(AddonDialogTest, KeyboardResultsAreCutToTheBufferAndAlwaysTerminated)
{
  char buffer[8];
  // The filler makes stray writes visible: copying "ab" uses three bytes, and the X stays in the
  // other five.
  std::memset(buffer, 'X', sizeof(buffer));
  std::strcpy(buffer, "ab");
  // The typed digits follow the initial text, giving "ab0123456789". The size 4 leaves room for
  // three characters and the closing zero, so "ab0" remains.
  EXPECT_TRUE(Run([&] { return m_gui->Dialog_Keyboard_ShowAndGetInput(buffer, 4, false, 0); },
                  {{m_keyboard, Type("0123456789")}}));
  EXPECT_STREQ("ab0", buffer) << "3 bytes of the text after the initial one and a zero";
  EXPECT_EQ('X', buffer[4]) << "nothing past the size";

  char name[32] = "kept";
  // Here the size is ample and the keyboard is closed without confirming: the answer is false and
  // the text handed in is not replaced.
  EXPECT_FALSE(Run(
      [&] {
        return m_gui->Dialog_Keyboard_ShowAndGetInputWithHead(name, sizeof(name), "Name", false,
                                                              false, 0);
      },
      {{m_keyboard, [] { Act(WindowDialogKeyboard, ActionPreviousMenu); }}}));
  EXPECT_STREQ("kept", name) << "a cancelled keyboard leaves the buffer";
}

TEST_F(AddonDialogTest, NewPasswordsMustMatchAndVerifyingNeedsAStoredOne)
{
  char buffer[128] = "unchanged";
  // The keyboard comes up twice, and the entries "1" and "2" differ. The call answers false,
  // stores nothing and shows one OK box, which Run notes and closes.
  EXPECT_FALSE(Run(
      [&] { return m_gui->Dialog_Keyboard_ShowAndVerifyNewPassword(buffer, sizeof(buffer), 0); },
      {{m_keyboard, Type("1")}, {m_keyboard, Type("2")}}));
  EXPECT_STREQ("unchanged", buffer);
  EXPECT_EQ(std::vector<std::string>{"#12341|#12344"}, m_okSeen);

  // Cleared so that the non-empty check below can only be met by what the call writes.
  std::memset(buffer, 0, sizeof(buffer));
  EXPECT_TRUE(Run(
      [&] { return m_gui->Dialog_Keyboard_ShowAndVerifyNewPassword(buffer, sizeof(buffer), 0); },
      {{m_keyboard, Type("1234")}, {m_keyboard, Type("1234")}}));
  // A copy for the two checks below. The buffer itself keeps the stored form and is handed to the
  // verifying calls.
  const std::string stored = buffer;
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(std::string::npos, stored.find("1234")) << "never the code itself";

  // The stored form checks the entry; nothing stored asks nothing.
  EXPECT_EQ(0, Run(
                   [&] {
                     // The answer is a number and not a flag: 0 for the right code, 1 for a wrong
                     // one and 2 when nothing is stored.
                     return m_gui->Dialog_Keyboard_ShowAndVerifyPassword(buffer, sizeof(buffer),
                                                                         "Code", 0, 0);
                   },
                   {{m_keyboard, Type("1234")}}));
  EXPECT_EQ(1, Run(
                   [&] {
                     return m_gui->Dialog_Keyboard_ShowAndVerifyPassword(buffer, sizeof(buffer),
                                                                         "Code", 0, 0);
                   },
                   {{m_keyboard, Type("9999")}}));
  // No steps are given, because no keyboard may open. One that did would never be answered, and
  // the call would not come back.
  char empty[64] = "";
  EXPECT_EQ(2, Run(
                   [&] {
                     return m_gui->Dialog_Keyboard_ShowAndVerifyPassword(empty, sizeof(empty),
                                                                         "Code", 0, 0);
                   },
                   {}));
  EXPECT_STREQ("", empty);
}

TEST_F(AddonDialogTest, SelectYesNoAndTheKeyboardThatIsNotOpen)
{
  const char* entries[] = {"Alpha", "Beta", "Gamma"};
  // A value that a list's size cannot be, so a step that never ran is told apart from one that
  // found nothing selected.
  int preselected = -2;
  EXPECT_EQ(-1, Run([&] { return m_gui->Dialog_Select("Pick", entries, 3, 0); },
                    {{m_select, [&] {
                        // Read before the dialog is closed, while the selection is still the one
                        // it opened with.
                        preselected = static_cast<int>(m_select->GetSelectedIndices().size());
                        Act(WindowDialogSelect, ActionPreviousMenu);
                      }}}));
  EXPECT_EQ(0, preselected) << "0 preselects nothing";
  // Confirming at once returns 2, so the preselected entry is also the one the select action
  // takes. Indices count from 0, which makes it "Gamma".
  EXPECT_EQ(2, Run([&] { return m_gui->Dialog_Select("Pick", entries, 3, 2); },
                   {{m_select, [] { Act(WindowDialogSelect, ActionSelectItem); }}}));
  // Called without Run: a null list is turned down before a dialog opens, so no frames are needed.
  EXPECT_EQ(-1, m_gui->Dialog_Select("Pick", nullptr, 3, 0));

  // Starts as true so that the false expected after the first question must have been written by
  // the call.
  bool cancelled = true;
  EXPECT_FALSE(Run(
      [&] {
        return m_gui->Dialog_YesNo_ShowAndGetInputSingleText("Sure?", "Text", &cancelled, "No",
                                                             "Yes");
      },
      {{m_yesNo, [] { Click(WindowDialogYesNo, 10); }}}));
  EXPECT_FALSE(cancelled) << "answered no";
  // Answering no and closing the dialog both return false; only the flag tells them apart. It is
  // false from the question before, so true is again a fresh write.
  EXPECT_FALSE(Run(
      [&] {
        return m_gui->Dialog_YesNo_ShowAndGetInputSingleText("Sure?", "Text", &cancelled, "No",
                                                             "Yes");
      },
      {{m_yesNo, [] { Act(WindowDialogYesNo, ActionPreviousMenu); }}}));
  EXPECT_TRUE(cancelled) << "closed without an answer";

  // No keyboard is open at this point, so the text has no taker and the call answers false at
  // once, on this thread.
  EXPECT_FALSE(m_gui->Dialog_Keyboard_SendTextToActiveKeyboard("late", true));
  EXPECT_FALSE(m_gui->Dialog_Keyboard_IsKeyboardActive());
}

TEST_F(AddonDialogTest, NumbersAndTheBoxesThatOnlyShow)
{
  // A number typed replaces the one handed in, cut to the buffer and ended.
  char number[4] = "7";
  // The typed digits are 1234 and the buffer holds 4 bytes, so "123" and the closing zero are
  // left. The 7 handed in does not stay in front, unlike the initial text of the keyboard.
  EXPECT_TRUE(Run([&] { return m_gui->Dialog_Numeric_ShowAndGetNumber(number, 4, "Channel", 0); },
                  {{m_numeric, [] {
                      // Adding the digit to the action for 0 relies on the ten number actions
                      // having consecutive values.
                      for (int digit : {1, 2, 3, 4})
                        Act(WindowDialogNumeric, ActionNumber0 + digit);
                      Act(WindowDialogNumeric, ActionEnter);
                    }}}));
  EXPECT_STREQ("123", number);
  // A digit is typed before the cancel, so the check shows that a started entry is dropped too.
  char kept[8] = "55";
  EXPECT_FALSE(Run([&] { return m_gui->Dialog_Numeric_ShowAndGetNumber(kept, 8, "Channel", 0); },
                   {{m_numeric, [] {
                       Act(WindowDialogNumeric, ActionNumber0 + 9);
                       Act(WindowDialogNumeric, ActionPreviousMenu);
                     }}}));
  EXPECT_STREQ("55", kept) << "a cancelled entry leaves the buffer";

  // The OK box shows the add-on's heading and text until it is confirmed.
  Run(
      [&] {
        // The step list is empty, so Run itself notes the heading and text and confirms the box,
        // which lets this call return.
        m_gui->Dialog_OK_ShowAndGetInputSingleText("Done", "All set");
        return true;
      },
      {});
  // Fatal on purpose, because front() on an empty list is undefined. The count of one also shows
  // that the two numeric entries above brought up no OK box.
  ASSERT_EQ(1U, m_okSeen.size());
  EXPECT_EQ("Done|All set", m_okSeen.front());

  std::string viewed;
  Run(
      [&] {
        m_gui->Dialog_TextViewer("Licence", "Free to share");
        return true;
      },
      {{m_viewer, [&] {
          // The heading and the text box are read while the viewer is up. The cancel that follows
          // closes it and ends the call.
          viewed = Text(*m_viewer, 1) + "|" + Text(*m_viewer, 5);
          Act(WindowDialogTextViewer, ActionPreviousMenu);
        }}});
  EXPECT_EQ("Licence|Free to share", viewed);
}

} // namespace
