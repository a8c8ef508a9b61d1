// A settings dialog over a real settings manager fed from a small
// definition document, in a window file with the fixed ids and real skin
// controls: the rows it makes, what a click writes, the delayed change on
// real threads, the reset row and the builders of the manual base.

#include "core/LocalizedStringServices.h"
#include "core/VRINTinyXML.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/lib/WindowIDs.h"
#include "settings/lib/ISettingCreator.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingControlCreator.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingPath.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "settings/windows/GUIControlSettings.h"
#include "settings/windows/GUIDialogSettingsManagerBase.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"
#include "settings/windows/test/SettingsWindowsTestSupport.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace
{

// Shared by the dialogs here, so one of them must be deleted before another is added in the same
// test; the one for the empty section takes the next id to stand beside the first.
constexpr int TestWindow = 13900;

// SettingsControls() opens the document and leaves the controls element open; this literal adds
// the two buttons and closes it. Ids 7 to 14 are the hidden models from which the rows are made.
const std::string WindowFile =
    settingswindowtest::SettingsControls() +
    R"(  <control type="button" id="28"><width>100</width><height>40</height></control>
  <control type="button" id="29"><width>100</width><height>40</height></control>
</controls>)";

// Rows in this order: -80 toggle, -79 spin 1..1, -78 one-option list,
// -77 list of two, -76 info label, -75 path, -74 action, -73 child, -72
// grandchild, -71 slider, -70 delayed edit, -69 password, -68 refusing
// spin; then the second group's separator, title and range, and the reset
// row after a separator.
const char* const Definitions = R"(<settings><section id="test" label="3000">
 <category id="first" label="3001" help="3002"><group id="1">
  <setting id="t.toggle" type="boolean" label="3010"><level>0</level><default>false</default>
    <control type="toggle"/></setting>
  <setting id="t.single" type="integer" label="3011"><level>0</level><default>1</default>
    <constraints><minimum>1</minimum><step>1</step><maximum>1</maximum></constraints>
    <control type="spinner" format="integer"/></setting>
  <setting id="t.onelist" type="integer" label="3012"><level>0</level><default>5</default>
    <constraints><options><option label="3050">5</option></options></constraints>
    <control type="list" format="integer"/></setting>
  <setting id="t.list" type="integer" label="3013"><level>0</level><default>5</default>
    <constraints><options><option label="3050">5</option><option label="3051">6</option>
    </options></constraints><control type="list" format="integer"/></setting>
  <setting id="t.info" type="string" label="3014"><level>0</level><default></default>
    <constraints><allowempty>true</allowempty></constraints>
    <control type="button" format="infolabel"/></setting>
  <setting id="t.path" type="path" label="3015"><level>0</level>
    <default>/media/a-rather-long-folder-name/and-another-one/music</default>
    <control type="button" format="path"/></setting>
  <setting id="t.action" type="action" label="3016"><level>0</level>
    <control type="button" format="action"/></setting>
  <setting id="t.child" type="boolean" label="3017" parent="t.toggle"><level>0</level>
    <default>true</default><control type="toggle"/></setting>
  <setting id="t.grandchild" type="boolean" label="3018" parent="t.child"><level>0</level>
    <default>true</default><control type="toggle"/></setting>
  <setting id="t.slider" type="integer" label="3019"><level>0</level><default>40</default>
    <constraints><minimum>0</minimum><step>10</step><maximum>100</maximum></constraints>
    <control type="slider" format="integer"/></setting>
  <setting id="t.name" type="string" label="3020" help="3021"><level>0</level><default>abc</default>
    <control type="edit" format="string"/></setting>
  <setting id="t.secret" type="string" label="3022" help="3023"><level>0</level>
    <default>hunter2</default><control type="edit" format="string"><hidden>true</hidden></control>
  </setting>
  <setting id="t.steps" type="integer" label="3024"><level>0</level><default>2</default>
    <constraints><minimum label="3052">0</minimum><step>2</step><maximum>6</maximum></constraints>
    <control type="spinner" format="string"><formatlabel>3053</formatlabel></control></setting>
 </group><group id="2" label="3004">
  <setting id="t.range" type="list[integer]" label="3025"><level>0</level><default>10|10</default>
    <constraints><minimum>0</minimum><step>1</step><maximum>100</maximum></constraints>
    <control type="range" format="integer"/></setting>
 </group></category>
 <category id="locked" label="3005" help="3006"><group id="1">
  <setting id="t.locked" type="boolean" label="3030"><level>0</level><default>false</default>
    <control type="toggle"/></setting>
 </group></category>
 <category id="denied" label="3007"><access><condition>nobodyknowsthis</condition></access>
  <group id="1"><setting id="t.denied" type="boolean" label="3031"><level>0</level>
   <default>false</default><control type="toggle"/></setting></group></category>
</section>
<section id="empty" label="3100"><category id="hidden" label="3101"><group id="1">
  <setting id="e.expert" type="boolean" label="3102"><level>3</level><default>false</default>
    <control type="toggle"/></setting>
</group></category></section></settings>)";

// An id without a text comes back as "#" and its number, so an expected "#3000" names exactly
// which label was looked up. Only texts that are formats or that tests read as words are given,
// such as "%i steps", which turns 2 into "2 steps".
LocalizedStringServices Strings()
{
  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) -> std::string {
    static const std::map<uint32_t, std::string> texts = {
        {168, "%s%s"},      {231, "None"},    {3050, "five"},      {3051, "six"},   {3052, "off"},
        {3053, "%i steps"}, {14047, "%i %%"}, {21469, "%s to %s"}, {10041, "Reset"}};
    const auto found = texts.find(id);
    return found != texts.end() ? found->second : "#" + std::to_string(id);
  };
  return strings;
}

// What the application's settings add to the manager's own types.
class CPathCreator : public ISettingCreator
{
public:
  // Answers only for "path" and returns null for other type names, so it adds to the manager's
  // types and replaces none.
  CSetting* CreateSetting(const std::string& settingType, const std::string& settingId,
                          CSettingsManager* settingsManager) const override
  {
    return settingType == "path" ? new CSettingPath(settingId, settingsManager) : nullptr;
  }
};

// Leaves the base class as it is and supplies what it asks of a derived dialog: a manager, a
// section found by its id, a delay and a Save(). The using declarations open protected members to
// the tests.
class CTestSettingsDialog : public CGUIDialogSettingsManagerBase
{
public:
  CTestSettingsDialog(CSettingsManager* manager, std::string section, int id = TestWindow,
                      const std::string& file = "DialogSettings.xml")
      : CGUIDialogSettingsManagerBase(id, file), m_sectionId(std::move(section))
  {
    // An inherited member cannot stand in the initializer list, so it is set here; it must be
    // there before the dialog opens, because GetSettingsSection() goes through it.
    m_settingsManager = manager;
  }

  using CGUIDialogSettingsBase::GetSettingControlAt;
  using CGUIDialogSettingsBase::m_iCategory;

  // Handed out by GetChangeDelayMs(). Tests set it on the open dialog before they click a delayed
  // row: short to let the timer run out, a minute to rule the timer out.
  unsigned int delayMs = 1500;

protected:
  CSettingSection* GetSettingsSection() override
  {
    return m_settingsManager->GetSection(m_sectionId);
  }
  // The settings live only in the manager's memory, so there is nothing to write.
  void Save() override {}
  unsigned int GetChangeDelayMs() const override { return delayMs; }

private:
  std::string m_sectionId;
};

// Each test gets its own settings manager filled from Definitions, and opens the dialog itself.
// Row() and Label2() read rows by their negative ids, ClickRow() and Focus() act on them, and
// Frames() drains the queue through which posted changes arrive.
class SettingsDialogTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogSettings.xml", WindowFile);
    WriteWindow("DialogYesNo.xml", R"(<controls>
      <control type="label" id="1"><width>400</width><height>40</height></control>
      <control type="button" id="10"><width>100</width><height>40</height></control>
      <control type="button" id="11"><width>100</width><height>40</height></control></controls>)");
    CGUIWindowManager::GetInstance().Add(new CGUIDialogYesNo());
    CGUIWindowManager::GetInstance().Add(m_select = new CGUIDialogSelect());
    // This file has no list control, which is enough because the select dialog is only ever
    // cancelled here.
    WriteWindow("DialogSelect.xml", R"(<controls>
      <control type="label" id="1"><width>400</width><height>40</height></control></controls>)");
    // Control types and the path type have to be known before Initialize(), which creates the
    // settings and their controls from the names in the document. The creators are registered by
    // address and are members for that reason.
    for (const char* type :
         {"toggle", "spinner", "edit", "button", "list", "slider", "range", "title"})
      m_manager.RegisterSettingControl(type, &m_controls);
    m_manager.RegisterSettingType("path", &m_paths);
    CVRINTinyXML document;
    ASSERT_TRUE(document.Parse(Definitions));
    ASSERT_TRUE(m_manager.Initialize(document.RootElement()));
    m_manager.SetInitialized();
    m_manager.SetLoaded();
  }

  void TearDown() override
  {
    // Does nothing when the test has already closed the dialog, or has deleted it and set m_dialog
    // to null.
    CloseDialog();
    DialogTest::TearDown();
  }

  CTestSettingsDialog& OpenDialog(const std::string& section = "test")
  {
    m_dialog = new CTestSettingsDialog(&m_manager, section);
    CGUIWindowManager::GetInstance().Add(m_dialog);
    CScopedLock lock(CGraphicContext::GetInstance());
    // With false the call returns while the dialog stays open, so a test can go on working with it
    // on its own thread.
    m_dialog->Open_Internal(false);
    return *m_dialog;
  }

  void CloseDialog()
  {
    if (m_dialog == nullptr || !m_dialog->IsDialogRunning())
      return;
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Close(true);
  }

  // Gives null both for a missing control and for one of another class, so a single check covers
  // that the row exists and that it is of the expected kind.
  template<class T>
  T* Row(int id)
  {
    return dynamic_cast<T*>(m_dialog->GetControl(id));
  }

  // Does not check the pointer: the row must exist and be a button.
  std::string Label2(int id) { return Row<CGUIButtonControl>(id)->GetLabel2(); }

  // The click goes on to the window's own handling, which answers false.
  void ClickRow(int id) { Click(TestWindow, id); }

  void Focus(int id)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // Both steps happen under one lock: first the request to move the focus, then the notice of
    // it, given directly to the dialog so that it reacts before the function returns.
    m_dialog->SendMessage(GuiMsgSetfocus, id);
    CGUIMessage focused(GuiMsgFocused, TestWindow, id);
    m_dialog->OnMessage(focused);
  }

  CSettingsManager m_manager;
  CSettingControlCreator m_controls;
  CPathCreator m_paths;
  CTestSettingsDialog* m_dialog = nullptr;
  CGUIDialogSelect* m_select = nullptr;
  // Installed while the fixture is constructed, before SetUp() and before a dialog looks up its
  // labels.
  testsupport::CScopedServices<LocalizedStringServices> m_texts{Strings()};
};

// Rows count upwards from -80 and category buttons from -100. Separators, group titles and the
// reset row use up numbers too, so a setting added to Definitions shifts the ids after it here and
// in the other tests.
TEST_F(SettingsDialogTest, EveryRowKindShowsItsSettingAndTheRowsAreNumberedInOrder)
{
  OpenDialog();
  EXPECT_EQ("#3000", Text(*m_dialog, 2)) << "the section's label is the heading";
  EXPECT_EQ("#3002", Text(*m_dialog, 6)) << "the category's help is the description";
  ASSERT_NE(nullptr, m_dialog->GetControl(-100));
  ASSERT_NE(nullptr, m_dialog->GetControl(-99));
  EXPECT_EQ("#3001", Text(*m_dialog, -100));

  // The models are only copied from; a visible one would show up as an extra row without a
  // setting.
  for (int model = 7; model <= 14; ++model)
    EXPECT_FALSE(m_dialog->GetControl(model)->IsVisible()) << model;

  ASSERT_NE(nullptr, Row<CGUIRadioButtonControl>(-80)) << m_log.Text();
  EXPECT_FALSE(Row<CGUIRadioButtonControl>(-80)->IsSelected());
  EXPECT_TRUE(Row<CGUISpinControlEx>(-79)->IsDisabled()) << "a spin from 1 to 1";
  EXPECT_TRUE(Row<CGUIButtonControl>(-78)->IsDisabled()) << "a list of one option";
  EXPECT_FALSE(Row<CGUIButtonControl>(-77)->IsDisabled());
  EXPECT_EQ("five", Label2(-77));
  EXPECT_EQ("None", Label2(-76)) << "an empty info label";
  // The default path has 54 characters. The label has to be cut to 30 at most and still show the
  // last folder, the part that tells paths apart.
  EXPECT_LE(Label2(-75).size(), 30u);
  EXPECT_NE(std::string::npos, Label2(-75).find("music"));
  {
    // Definitions holds no add-on setting, so one is built by hand and tied to a copy of a button,
    // which leaves the dialog's own row untouched. The row object is declared last and so goes
    // first, before the button and the setting it points to.
    CSettingAddon addon("t.addon");
    addon.SetControl(m_controls.CreateControl("button"));
    ASSERT_TRUE(addon.GetControl()->SetFormat("addon"));
    ASSERT_TRUE(addon.SetValue("no.such.addon"));
    CGUIButtonControl button(*Row<CGUIButtonControl>(-74));
    CGUIControlButtonSetting row(&button, -80, &addon);
    EXPECT_EQ("None", button.GetLabel2()) << "an add-on nobody installed";
  }
  // The parent chain is t.toggle, t.child, t.grandchild. A direct child gets no indent; two spaces
  // start with the second level.
  EXPECT_EQ("#3017", Row<CGUIRadioButtonControl>(-73)->GetLabel()) << "one level: no indent";
  EXPECT_EQ("  #3018", Row<CGUIRadioButtonControl>(-72)->GetLabel()) << "two levels";
  ASSERT_NE(nullptr, Row<CGUISettingsSliderControl>(-71));
  EXPECT_EQ(40, Row<CGUISettingsSliderControl>(-71)->GetIntValue());
  EXPECT_EQ("abc", Row<CGUIEditControl>(-70)->GetLabel2());
  EXPECT_EQ(CGUIEditControl::INPUT_TYPE_PASSWORD, Row<CGUIEditControl>(-69)->GetInputType());

  // Generated options: the minimum label on the minimum only.
  auto* steps = Row<CGUISpinControlEx>(-68);
  ASSERT_NE(nullptr, steps);
  EXPECT_EQ("2 steps", steps->GetLabel());
  // The range 0 to 6 in steps of 2 gives 0, 2, 4 and 6. For 0 the minimum's own label "off" wins
  // over the format, the others go through "%i steps".
  for (const auto& [value, label] : {std::pair{0, "off"}, {4, "4 steps"}, {6, "6 steps"}})
  {
    steps->SetValue(value);
    EXPECT_EQ(label, steps->GetLabel());
  }

  // The second group: separator, title, then the range of equal values.
  EXPECT_NE(nullptr, dynamic_cast<CGUIImage*>(m_dialog->GetControl(-67)));
  EXPECT_EQ("#3004", Text(*m_dialog, -66));
  auto* range = Row<CGUISettingsSliderControl>(-65);
  ASSERT_NE(nullptr, range);
  // The reset row stands last, after a separator.
  EXPECT_NE(nullptr, dynamic_cast<CGUIImage*>(m_dialog->GetControl(-64)));
  EXPECT_EQ("Reset", Row<CGUIButtonControl>(-63)->GetLabel());
  // The numbers end here: -67 separator, -66 title, -65 range, -64 separator, -63 reset. A control
  // at -62 would mean an unexpected row.
  EXPECT_EQ(nullptr, m_dialog->GetControl(-62));

  // The password stays out of the description and the log.
  Focus(-69);
  // The description shows the setting's help text. The default of t.secret is a word found nowhere
  // else in the test, so a search of the log finds any place that wrote the value out.
  EXPECT_EQ("#3023", Text(*m_dialog, 6));
  EXPECT_EQ(std::string::npos, m_log.Text().find("hunter2"));
}

TEST_F(SettingsDialogTest, RangeTextsJoinOnlyUnequalValues)
{
  OpenDialog();
  // The hidden slider model; each case copies it so that no text is left over from the case
  // before.
  auto* model = dynamic_cast<CGUISettingsSliderControl*>(m_dialog->GetControl(13));
  ASSERT_NE(nullptr, model);
  struct Case
  {
    std::string format;
    std::string value;
    std::string text;
  };
  const Case cases[] = {
      {"integer", "10|10", "10"},
      {"integer", "10|20", "10 to 20"},
      {"percentage", "5|50", "5 % to 50 %"},
      {"time", "65|90", "01:05 to 01:30"},
  };
  // The cast relies on t.range being declared as list[integer] in Definitions.
  auto* list = static_cast<CSettingList*>(m_manager.GetSetting("t.range"));
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.format + " " + c.value);
    // Handed to the setting and not deleted here. A new control per case is how the format changes
    // while the setting stays the same.
    auto* control = new CSettingControlRange();
    ASSERT_TRUE(control->SetFormat(c.format));
    list->SetControl(control);
    // The bar separates lower and upper value. "10|20" gives two texts, "10" and "20", joined by
    // "%s to %s"; "10|10" gives the same text twice and is shown once. For the time format 65
    // becomes 01:05.
    ASSERT_TRUE(list->FromString(c.value));
    CGUISettingsSliderControl slider(*model);
    CGUIControlRangeSetting row(&slider, -80, list);
    // Naming the base class skips an override in the settings slider and reads the text of the
    // slider part itself.
    EXPECT_EQ(c.text, slider.CGUISliderControl::GetDescription());
  }
}

TEST_F(SettingsDialogTest, OptionsThatNeverReachTheirMaximumAreRefused)
{
  OpenDialog();
  auto* spinModel = dynamic_cast<CGUISpinControlEx*>(m_dialog->GetControl(9));
  auto* buttonModel = dynamic_cast<CGUIButtonControl*>(m_dialog->GetControl(7));
  ASSERT_NE(nullptr, spinModel);
  struct Case
  {
    const char* what;
    int minimum, step, maximum;
  };
  // From 0, a step of 0 stays put and a step of -1 moves away from 10, so a plain loop would not
  // end properly. The last case does reach its maximum, but only after two billion entries.
  const Case cases[] = {
      {"step 0", 0, 0, 10},
      {"step against the range", 0, -1, 10},
      {"too many to choose from", 0, 1, 2000000000},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    CSettingInt setting("t.generated", 3020, 0, c.minimum, c.step, c.maximum);
    setting.SetControl(m_controls.CreateControl("spinner"));
    ASSERT_TRUE(setting.GetControl()->SetFormat("string"));
    IntegerSettingOptions options;
    std::set<int> selected;
    // A refusal has to leave the list empty as well, so that a caller cannot show half of the
    // options.
    EXPECT_FALSE(CGUIControlBaseSetting::CollectIntegerOptions(&setting, options, selected));
    EXPECT_TRUE(options.empty());

    CGUISpinControlEx spin(*spinModel);
    CGUIControlSpinExSetting spinRow(&spin, -80, &setting);
    spinRow.RefreshControl();
    EXPECT_TRUE(spin.IsDisabled());

    setting.SetControl(m_controls.CreateControl("list"));
    ASSERT_TRUE(setting.GetControl()->SetFormat("integer"));
    CGUIButtonControl button(*buttonModel);
    CGUIControlListSetting listRow(&button, -79, &setting);
    EXPECT_TRUE(button.IsDisabled());
    // The row was disabled on construction, and a click that arrives all the same must change
    // nothing.
    EXPECT_FALSE(listRow.HandleClick());
  }
}

TEST_F(SettingsDialogTest, AClickWritesTheSettingAndARefusalLeavesItInvalid)
{
  OpenDialog();
  ClickRow(-80);
  EXPECT_TRUE(m_manager.GetBool("t.toggle"));
  // The click writes the setting at once, but the row is refreshed by a posted message, so the
  // button follows only after a frame.
  Frames(1);
  EXPECT_TRUE(Row<CGUIRadioButtonControl>(-80)->IsSelected()) << "refreshed from the queue";

  // A spin value outside the setting's options is refused.
  auto row = m_dialog->GetSettingControlAt(-68);
  auto* steps = Row<CGUISpinControlEx>(-68);
  // Gives the control a value it could not otherwise hold: 7 is above the maximum of 6 and is none
  // of 0, 2, 4 and 6. That way the refusal comes from the setting and not from the control.
  steps->AddLabel("seven", 7);
  steps->SetValue(7);
  EXPECT_FALSE(row->HandleClick());
  EXPECT_FALSE(row->IsValid());
  EXPECT_EQ(2, m_manager.GetInt("t.steps"));

  // A cancelled select changes neither the setting nor the row's validity.
  auto list = m_dialog->GetSettingControlAt(-77);
  // HandleClick() does not return while the select dialog is open, so the dialog has to be closed
  // from inside its frames. IsValid() then tells a cancel, which keeps the row valid, from the
  // refusal above.
  m_frames.onFrame = [this](int) {
    if (m_select->IsDialogRunning())
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      m_select->Close(true);
    }
  };
  EXPECT_FALSE(list->HandleClick());
  m_frames.onFrame = nullptr;
  EXPECT_TRUE(list->IsValid());
  EXPECT_EQ(5, m_manager.GetInt("t.list"));
}

TEST_F(SettingsDialogTest, ADelayedChangeWaitsForTheTimerAndFocusOrClosingAppliesIt)
{
  CTestSettingsDialog& dialog = OpenDialog();
  dialog.delayMs = 200;
  auto* edit = Row<CGUIEditControl>(-70);
  ASSERT_NE(nullptr, edit);

  // The timer's thread only posts: the change arrives through the queue.
  edit->SetLabel2("first");
  ClickRow(-70);
  edit->SetLabel2("second");
  ClickRow(-70); // a second click restarts the timer
  // Holds however slowly the test runs, since even a timer that has run out changes nothing until
  // a frame handles its message.
  EXPECT_EQ("abc", m_manager.GetString("t.name"));
  // Three times the delay, so the timer has certainly run out and its message is waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ("abc", m_manager.GetString("t.name")) << "nothing before the queue is drained";
  Frames(1);
  EXPECT_EQ("second", m_manager.GetString("t.name"));

  // Moving the focus before the delay applies it at the next frame.
  dialog.delayMs = 60000;
  edit->SetLabel2("focus");
  ClickRow(-70);
  Focus(-80);
  Frames(1);
  EXPECT_EQ("focus", m_manager.GetString("t.name"));

  // Closing applies a change still waiting.
  edit->SetLabel2("closed");
  ClickRow(-70);
  // No frame is run afterwards: closing has to apply the waiting change directly, not post it.
  CloseDialog();
  EXPECT_EQ("closed", m_manager.GetString("t.name"));
}

TEST_F(SettingsDialogTest, OtherThreadsOnlyPostAndOnlyForShownSettings)
{
  OpenDialog();
  // Takes the update messages out of the queue and returns how many there were; the 0 ends the
  // list of ids. Whatever it counts is gone and refreshes no row later.
  const auto queued = [] {
    const int ids[] = {GuiMsgUpdateItem, 0};
    return CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(ids);
  };
  // Throws away what opening the dialog may have posted, so that the counts below start at none.
  queued();
  {
    // The GUI thread holds the GUI lock all the while: no deadlock.
    CScopedLock lock(CGraphicContext::GetInstance());
    // join() waits while this thread holds the GUI lock. If the change took that lock on the other
    // thread, both would wait for ever; posting a message is what avoids it.
    std::thread([this] { m_manager.SetBool("t.toggle", true); }).join();
    EXPECT_FALSE(Row<CGUIRadioButtonControl>(-80)->IsSelected()) << "the row is left alone";
    EXPECT_EQ(1, queued());
    std::thread([this] { m_manager.SetBool("t.locked", true); }).join();
    EXPECT_EQ(0, queued()) << "a setting of another category is not shown";
  }
  std::thread([this] { m_manager.SetBool("t.toggle", false); }).join();
  // The row is still unselected, because the message of the first change was taken out by
  // queued(). After off and on again, one frame has to bring it to the last value.
  std::thread([this] { m_manager.SetBool("t.toggle", true); }).join();
  Frames(1);
  EXPECT_TRUE(Row<CGUIRadioButtonControl>(-80)->IsSelected());
}

TEST_F(SettingsDialogTest, TheResetRowResetsOnYesOnly)
{
  OpenDialog();
  // The default is false, so true is the value a reset visibly undoes.
  ASSERT_TRUE(m_manager.SetBool("t.toggle", true));
  // No comes first: it leaves the setting at true, so the second round needs no new preparation.
  // After yes it is false, hence the comparison with !yes.
  for (const bool yes : {false, true})
  {
    m_frames.onFrame = [yes](int) {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      if (!manager.IsWindowActive(WindowDialogYesNo))
        return;
      CScopedLock lock(CGraphicContext::GetInstance());
      CGUIMessage click(GuiMsgClicked, yes ? 11 : 10, WindowDialogYesNo);
      manager.GetWindow(WindowDialogYesNo)->OnMessage(click);
    };
    ClickRow(-63);
    m_frames.onFrame = nullptr;
    EXPECT_EQ(!yes, m_manager.GetBool("t.toggle")) << yes;
  }
}

TEST_F(SettingsDialogTest, CategoriesKeepTheirPlaceAndAnEmptySectionShowsThePlaceholder)
{
  CTestSettingsDialog& dialog = OpenDialog();
  Focus(-99);
  EXPECT_EQ(1, dialog.m_iCategory);
  EXPECT_EQ("#3006", Text(dialog, 6));
  // Row numbers start again at -80 for each category, so the same id now belongs to t.locked.
  EXPECT_EQ("#3030", Row<CGUIRadioButtonControl>(-80)->GetLabel());
  // A category whose access condition fails keeps the focus where it was.
  Focus(-98);
  EXPECT_EQ(1, dialog.m_iCategory);
  // The focus goes back to the button of the shown category, so that button and rows keep
  // matching.
  EXPECT_EQ(-99, dialog.GetFocusedControlID());
  EXPECT_EQ("#3030", Row<CGUIRadioButtonControl>(-80)->GetLabel());

  // Returning to the window keeps the category; a fresh opening starts at 0.
  CloseDialog();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage back(GuiMsgWindowInit, 0, 0, 9999);
    dialog.OnMessage(back);
  }
  EXPECT_EQ(1, dialog.m_iCategory);
  CloseDialog();
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.Open_Internal(false);
  }
  EXPECT_EQ(0, dialog.m_iCategory);
  CloseDialog();

  // A section whose only category is above the shown level.
  auto* empty = new CTestSettingsDialog(&m_manager, "empty", TestWindow + 1);
  CGUIWindowManager::GetInstance().Add(empty);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    empty->Open_Internal(false);
  }
  // The placeholder takes the place of the first category button. Its label has no text in
  // Strings(), so the number shows.
  EXPECT_EQ("#10046", Text(*empty, -100));
  EXPECT_EQ(nullptr, empty->GetControl(-99));
  EXPECT_EQ(nullptr, empty->GetControl(-80)) << "no rows, no reset row";
  CScopedLock lock(CGraphicContext::GetInstance());
  // CloseDialog() knows only m_dialog, so TearDown() would leave this one open.
  empty->Close(true);
}

TEST_F(SettingsDialogTest, WithoutAnEditModelTheButtonModelMakesOne)
{
  std::string file = WindowFile;
  // Cuts out the edit model, id 12, by its exact text. If the template is ever written
  // differently, find() returns npos and erase() throws, so the test fails instead of quietly
  // running with the model still there.
  file.erase(
      file.find(R"(  <control type="edit" id="12">)"),
      std::string(R"(  <control type="edit" id="12"><width>800</width><height>40</height></control>
)")
          .size());
  WriteWindow("DialogSettingsPlain.xml", file);
  // Built by hand because OpenDialog() uses the default file; storing it in m_dialog keeps Row()
  // and the closing in TearDown() working.
  m_dialog = new CTestSettingsDialog(&m_manager, "test", TestWindow, "DialogSettingsPlain.xml");
  CGUIWindowManager::GetInstance().Add(m_dialog);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_dialog->Open_Internal(false);
  }
  ASSERT_NE(nullptr, Row<CGUIEditControl>(-70));
  EXPECT_EQ("abc", Row<CGUIEditControl>(-70)->GetLabel2());
}

TEST_F(SettingsDialogTest, ADialogDestroyedWhileItsTimerRunsLeavesNothingBehind)
{
  // The short delays let the timer run out before, during or after the deletion, and each order
  // has to end well.
  for (const unsigned int delay : {0u, 1u, 5u})
  {
    CTestSettingsDialog& dialog = OpenDialog();
    dialog.delayMs = delay;
    Row<CGUIEditControl>(-70)->SetLabel2("late");
    ClickRow(-70);
    {
      CScopedLock lock(CGraphicContext::GetInstance());
      CGUIWindowManager::GetInstance().Delete(TestWindow);
    }
    // The window is gone, and TearDown() would otherwise call into it through this pointer.
    m_dialog = nullptr;
    // Longer than the longest delay of 5 ms, so a late timer has had its chance to post; the
    // frames after it then handle any message meant for the deleted window.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Frames(2);
  }
  EXPECT_EQ("abc", m_manager.GetString("t.name")) << "the change died with its dialog";
}

// A dialog whose settings are built in code at each opening.
class CBuiltDialog : public CGUIDialogSettingsManualBase
{
public:
  CBuiltDialog() : CGUIDialogSettingsManualBase(TestWindow, "DialogSettings.xml") {}

  using CGUIDialogSettingsBase::GetSettingControlAt;

  // Plain pointers to settings that belong to the dialog. They are good until the next opening,
  // when InitializeSettings() replaces them.
  std::map<std::string, const CSetting*> made;
  std::map<std::string, bool> refused;
  int saved = 0;

protected:
  void Save() override { ++saved; }

  // Fills only the list and leaves the current value alone, so a setting of 2 shows "two".
  static void Filler(const CSetting*, IntegerSettingOptions& list, int&, void*)
  {
    list = {{"one", 1}, {"two", 2}};
  }

  void InitializeSettings() override
  {
    // Runs at every opening. The base class goes first, and the maps are emptied so that no entry
    // of the previous opening is left in them.
    CGUIDialogSettingsManualBase::InitializeSettings();
    made.clear();
    refused.clear();
    CSettingCategory* category = AddCategory("built");
    CSettingGroup* first = AddGroup(category);
    CSettingGroup* second = AddGroup(category, 4000);
    groupIds = {first->GetId(), second->GetId()};
    made["percent"] = AddPercentageSlider(first, "b.percent", 4001, 40);
    // The arguments are lower and upper value, then minimum, step and maximum: 2 to 8 within 0 to
    // 10, in steps of 1.
    made["integers"] = AddIntegerRange(second, "b.integers", 4002, 2, 8, 0, 1, 10);
    made["numbers"] = AddNumberRange(second, "b.numbers", 4003, 1.5, 2.5, 0.0, 0.5, 5.0);
    made["percents"] = AddPercentageRange(second, "b.percents", 4004, 10, 20);
    // Each of these calls has one argument wrong and must return null. The ids differ from those
    // of the accepted settings, so a refusal cannot come from a duplicate.
    refused["no group"] = AddToggle(nullptr, "b.a", 4005, true) == nullptr;
    refused["empty id"] = AddToggle(first, "", 4005, true) == nullptr;
    refused["negative label"] = AddToggle(first, "b.b", -1, true) == nullptr;
    refused["no filler"] = AddFillerList(first, "b.c", 4006, 1, nullptr) == nullptr;
    refused["no entries"] = AddEntrySpinner(first, "b.d", 4007, 1, {}) == nullptr;
    made["filled"] = AddFillerList(first, "b.filled", 4008, 2, &Filler);
  }

public:
  std::vector<std::string> groupIds;
};

TEST_F(SettingsDialogTest, TheBuildersMakeWhatTheDialogShowsAndRefuseTheRest)
{
  auto* dialog = new CBuiltDialog();
  CGUIWindowManager::GetInstance().Add(dialog);
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog->Open_Internal(false);
  }
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), dialog->groupIds);
  for (const auto& [what, yes] : dialog->refused)
    EXPECT_TRUE(yes) << what;
  // Fatal on purpose, since the casts and calls below use these pointers without checking them.
  for (const auto& [what, setting] : dialog->made)
    ASSERT_NE(nullptr, setting) << what;

  const auto* percent = static_cast<const CSettingInt*>(dialog->made["percent"]);
  // The builder was given only the value 40; bounds, step and the percent label have to come from
  // the builder itself.
  EXPECT_EQ(0, percent->GetMinimum());
  EXPECT_EQ(1, percent->GetStep());
  EXPECT_EQ(100, percent->GetMaximum());
  EXPECT_EQ(14047,
            static_cast<const CSettingControlSlider*>(percent->GetControl())->GetFormatLabel());

  // Rows: the slider, the filled list; separator, title, three ranges;
  // separator and reset. Refused settings have none.
  auto* slider = dynamic_cast<CGUISettingsSliderControl*>(dialog->GetControl(-80));
  ASSERT_NE(nullptr, slider);
  EXPECT_EQ("40 %", slider->CGUISliderControl::GetDescription());
  EXPECT_EQ("two", dynamic_cast<CGUIButtonControl*>(dialog->GetControl(-79))->GetLabel2());
  // The slider is -80 and the filled list -79, so the second group's separator and title take -78
  // and -77 and its ranges start at -76. A refused setting that still made a row would shift all
  // of these.
  const std::pair<int, std::string> ranges[] = {
      {-76, "2 to 8"}, {-75, "1.5 to 2.5"}, {-74, "10 % to 20 %"}};
  for (const auto& [id, text] : ranges)
  {
    auto* range = dynamic_cast<CGUISettingsSliderControl*>(dialog->GetControl(id));
    ASSERT_NE(nullptr, range) << id;
    EXPECT_EQ(text, range->CGUISliderControl::GetDescription());
    EXPECT_TRUE(dialog->GetSettingControlAt(id)->IsDelayed()) << id;
  }
  EXPECT_EQ("Reset", dynamic_cast<CGUIButtonControl*>(dialog->GetControl(-72))->GetLabel());
  EXPECT_EQ(nullptr, dialog->GetControl(-71));

  // OK saves; every opening builds the settings again.
  Click(TestWindow, 28);
  // Save() only counts here, so 1 means that OK called it exactly once.
  EXPECT_EQ(1, dialog->saved);
  EXPECT_TRUE(dialog->WasConfirmed());
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog->Open_Internal(false);
  }
  // The answer belongs to one opening: it must be cleared when the dialog opens again, or a later
  // cancel would still look like OK.
  EXPECT_FALSE(dialog->WasConfirmed());
  EXPECT_NE(nullptr, dialog->GetControl(-80));
  CScopedLock lock(CGraphicContext::GetInstance());
  // This dialog is not in m_dialog, so the test has to close it itself.
  dialog->Close(true);
}

} // namespace
