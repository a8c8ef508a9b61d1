// The content dialog over scraper add-ons of the test's own (movies, TV
// shows, music videos; one with a settings file, one disabled), opened
// through Show as the library windows open it and driven by clicks.

#include "commands/Builtins.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/controls/GUIBaseContainer.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/windows/GUIDialogContentSettings.h"
#include "settings/windows/SettingsWindowsServices.h"
#include "settings/windows/test/SettingsWindowsTestSupport.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/ProgramSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "video/database/VideoDatabase.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// The skin window the dialog loads, with the control ids it and the tests go by: 20 is the content
// spinner, 21 the scraper list, 22 the scraper's settings button, 28 and 29 confirm and cancel.
// The row templates are spliced in between the groups and the closing buttons.
const std::string ContentFile =
    R"(<defaultcontrol>20</defaultcontrol><controls>
  <control type="label" id="2"><width>400</width><height>40</height></control>
  <control type="spincontrolex" id="20"><width>400</width><height>40</height></control>
  <control type="list" id="21"><width>400</width><height>600</height>
    <itemlayout width="400" height="40"><control type="label"><width>400</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></itemlayout>
    <focusedlayout width="400" height="40"><control type="label"><width>400</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></focusedlayout></control>
  <control type="button" id="22"><width>200</width><height>40</height></control>
  <control type="button" id="30"><width>200</width><height>40</height></control>
  <control type="grouplist" id="3"><width>300</width><height>600</height></control>
  <control type="grouplist" id="5"><width>800</width><height>600</height></control>
)" + settingswindowtest::RowTemplates() +
    R"(  <control type="button" id="28"><width>100</width><height>40</height></control>
  <control type="button" id="29"><width>100</width><height>40</height></control>
</controls>)";

const char* const ToastFile = R"(<controls>
    <control type="label" id="401"><width>400</width><height>40</height></control>
    <control type="label" id="402"><width>400</width><height>40</height></control>
  </controls>)";

constexpr int Ok = 28;
constexpr int Cancel = 29;

// The using declaration lets the tests read and set rows directly through FindSetting.
class CTestContentDialog : public CGUIDialogContentSettings
{
public:
  using CGUIDialogContentSettings::FindSetting;
};

// A missing setting reads as false. The cast is unchecked, so only boolean settings may be passed.
bool BoolOf(CSetting* setting)
{
  return setting != nullptr && static_cast<CSettingBool*>(setting)->GetValue();
}

// Each test gets six scrapers, default scrapers for movies and TV shows and a newly added dialog.
// Run drives the dialog from the frame hook, because Show does not return until the dialog has
// closed.
class ContentSettingsTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    testsupport::LoadProgramSettings(m_data, "master");
    // A fatal failure inside a helper ends only that helper, so it is checked here before going
    // on.
    if (HasFatalFailure())
      return;

    // Types 11, 13 and 12 give content 0, 1 and 2 through ScraperTypeOf.
    Scraper("metadata.films", "Films", 11);
    Scraper("metadata.cinema", "Cinema", 11, true);
    Scraper("metadata.series", "Series", 13);
    Scraper("metadata.episodes", "Episodes", 13);
    Scraper("metadata.clips", "Clips", 12);
    Scraper("metadata.gone", "Gone", 11, false, false);
    m_addonTable.Update([this](AddonServices& table) { table = m_addons.Table(); });
    // Cinema is added after Films but set as the default, so a list that starts with Cinema proves
    // that the default leads.
    ASSERT_TRUE(
        CSettings::Get().SetString(CSettings::SETTING_SCRAPERS_MOVIESDEFAULT, "metadata.cinema"));
    ASSERT_TRUE(
        CSettings::Get().SetString(CSettings::SETTING_SCRAPERS_TVSHOWSDEFAULT, "metadata.series"));

    WriteWindow("DialogContentSettings.xml", ContentFile);
    WriteWindow("DialogKaiToast.xml", ToastFile);
    CGUIWindowManager::GetInstance().Add(m_dialog = new CTestContentDialog());
    CBuiltins::GetInstance().RegisterCommands(m_commands);
  }

  void TearDown() override
  {
    // The handlers capture this fixture, so they are taken out before it goes.
    CBuiltins::GetInstance().UnregisterCommands(m_commands);
    DialogTest::TearDown();
    CSettings::Get().Uninitialize();
  }

  // An installed scraper add-on; with settings it ships resources/settings.xml.
  void Scraper(const std::string& id, const std::string& name, int type, bool settings = false,
               bool enabled = true)
  {
    AddonRecord record;
    record.id = id;
    record.name = name;
    record.type = type;
    record.path = m_data.Path("addons/" + id) + "/";
    record.icon = record.path + "icon.png";
    std::filesystem::create_directories(m_data / ("addons/" + id + "/resources"));
    // This file is what makes HasSettings true: CScraper's constructor looks for it under the
    // add-on's path.
    if (settings)
      m_data.Write("addons/" + id + "/resources/settings.xml",
                   "<settings><setting id=\"a\" type=\"text\" default=\"0\"/></settings>");
    m_addons.Add(record, enabled);
  }

  // Runs the dialog: `steps` once it is open, then a click on `close`.
  bool Run(ADDON::ScraperPtr& scraper, ScanSettings& settings, int content,
           const std::function<void()>& steps, int close = Ok)
  {
    // A shared flag, because the hook keeps copies of its captures and stays installed after Run
    // returns.
    auto done = std::make_shared<bool>(false);
    m_frames.onFrame = [this, steps, close, done](int) {
      // Frames before the dialog is open are let pass. The flag is set before the steps run, so a
      // frame drawn during a step does not start them again.
      if (*done || !m_dialog->IsDialogRunning())
        return;
      *done = true;
      if (steps)
        steps();
      // A step may have closed the dialog already; close 0 means that the steps must do so
      // themselves, as otherwise Show would keep waiting.
      if (m_dialog->IsDialogRunning() && close != 0)
        Click(WindowDialogContentSettings, close);
    };
    return CGUIDialogContentSettings::Show(scraper, settings, content);
  }

  void ChooseContent(int content)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The message puts the value into the spinner, the click then reports the change to the dialog
    // as a user's press would.
    CGUIMessage select(GuiMsgItemSelect, WindowDialogContentSettings, 20, content);
    m_dialog->OnMessage(select);
    Click(WindowDialogContentSettings, 20);
  }

  void ChooseScraper(int index)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The index is the row in list 21 as shown, get-more row included: for TV shows 0 is Series, 1
    // Episodes, 2 get-more.
    CGUIMessage select(GuiMsgItemSelect, WindowDialogContentSettings, 21, index);
    m_dialog->OnMessage(select);
    Click(WindowDialogContentSettings, 21);
  }

  // A result of -1 tells a missing or wrong control from every content kind.
  int ShownContent() const
  {
    const auto* spinner = dynamic_cast<const CGUISpinControl*>(m_dialog->GetControl(20));
    return spinner != nullptr ? spinner->GetValue() : -1;
  }

  // The labels of list 21, the selected one marked with "*".
  std::vector<std::string> ListedScrapers() const
  {
    std::vector<std::string> labels;
    const auto* list = dynamic_cast<const CGUIBaseContainer*>(m_dialog->GetControl(21));
    if (list == nullptr)
      return labels;
    for (const auto& item : list->GetItems())
      labels.push_back((item->IsSelected() ? "*" : "") + item->GetLabel());
    return labels;
  }

  // False for a missing control too, so EXPECT_FALSE alone does not prove that the control exists.
  bool Enabled(int control) const
  {
    const CGUIControl* found = m_dialog->GetControl(control);
    return found != nullptr && !found->IsDisabled();
  }

  // "caption|text" of every queued toast; the queue is left empty.
  std::vector<std::string> TakeToasts()
  {
    std::vector<std::string> toasts;
    CGUIDialogKaiToast toast;
    for (;;)
    {
      // The clock moves on before each DoWork so that the previous toast's time has run out and
      // the next can come up; false means that none is left.
      m_frames.now += 5000;
      CFrameClock::AdvanceFrameClock(false, true, 0.0f, m_frames.now);
      if (!toast.DoWork())
        break;
      toasts.push_back(Text(toast, 401) + "|" + Text(toast, 402));
    }
    return toasts;
  }

  testsupport::CTempFolder m_data{"pemtar-contentsettings"};
  testsupport::CFakeAddonManager m_addons;
  testsupport::CScopedServices<AddonServices> m_addonTable;
  CTestContentDialog* m_dialog = nullptr;
  std::vector<std::string> m_commandsRun;
  // Takes the place of the real window command: the parameters are joined with commas and
  // recorded, and no window opens.
  BuiltinCommandMap m_commands{
      {"activatewindow", {1, [this](const std::vector<std::string>& parameters) {
                            std::string text;
                            for (const auto& parameter : parameters)
                              text += (text.empty() ? "" : ",") + parameter;
                            m_commandsRun.push_back(text);
                            return 0;
                          }}}};
};

// Opens the dialog on a given record, confirms it untouched and compares what comes back, so each
// case shows how a record is read into rows and written out again.
TEST_F(ContentSettingsTest, ConfirmedOptionsBecomeTheScanRecord)
{
  struct Case
  {
    const char* scraper;
    int content;
    ScanSettings given;
    int shownContent;
    const char* returned;
    ScanSettings expected;
  };
  const auto record = [](bool parentName, bool parentNameRoot, int recurse, bool noUpdate,
                         bool exclude) {
    ScanSettings settings;
    settings.parentName = parentName;
    settings.parentNameRoot = parentNameRoot;
    settings.recurse = recurse;
    settings.noUpdate = noUpdate;
    settings.exclude = exclude;
    return settings;
  };
  // A recurse depth is not kept as given: it is reduced to on or off and returns as INT_MAX or as
  // the lowest depth. Films with folder names and depth 2 return INT_MAX, with depth 1 they return
  // 1; clips without folder names return INT_MAX from 1 and 0 from 0. TV shows return 0 even from
  // 3.
  const Case cases[] = {
      // Content 5 takes the TV scraper's own; a single show is one item.
      {"metadata.series", 5, record(true, true, 0, true, true), 1, "metadata.series",
       record(true, true, 0, true, false)},
      {"metadata.series", 5, record(false, false, 3, false, false), 1, "metadata.series",
       record(false, false, 0, false, false)},
      // Movies with folder names, recursion and single items: one item each.
      {"metadata.films", 0, record(true, true, 2, false, false), 0, "metadata.films",
       record(true, true, 0, false, false)},
      {"metadata.films", 0, record(true, false, 2, false, false), 0, "metadata.films",
       record(true, false, INT_MAX, false, false)},
      {"metadata.films", 0, record(true, false, 1, false, false), 0, "metadata.films",
       record(true, false, 1, false, false)},
      {"metadata.clips", 2, record(false, false, 1, false, false), 2, "metadata.clips",
       record(false, false, INT_MAX, false, false)},
      {"metadata.clips", 2, record(false, false, 0, true, false), 2, "metadata.clips",
       record(false, false, 0, true, false)},
  };
  for (const Case& c : cases)
  {
    ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon(c.scraper);
    // The dialog writes into its arguments, so each case works on a copy and the given record
    // stays intact for the messages.
    ScanSettings settings = c.given;
    int shown = -1;
    EXPECT_TRUE(Run(scraper, settings, c.content, [&] { shown = ShownContent(); })) << c.scraper;
    EXPECT_EQ(shown, c.shownContent) << c.scraper;
    // Fatal, because the next lines dereference the scraper.
    ASSERT_NE(scraper, nullptr) << c.scraper;
    EXPECT_EQ(scraper->ID(), c.returned);
    EXPECT_EQ(scraper->Content(), c.shownContent);
    EXPECT_EQ(settings.parentName, c.expected.parentName) << c.scraper << " " << c.given.recurse;
    EXPECT_EQ(settings.parentNameRoot, c.expected.parentNameRoot) << c.scraper;
    EXPECT_EQ(settings.recurse, c.expected.recurse) << c.scraper << " " << c.given.recurse;
    EXPECT_EQ(settings.noUpdate, c.expected.noUpdate) << c.scraper;
    EXPECT_EQ(settings.exclude, c.expected.exclude) << c.scraper;
  }
}

// The scan-recursive row is on when the depth exceeds what folder names need: with parentName
// depth 1 is off and 2 is on, without it depth 1 is already on.
TEST_F(ContentSettingsTest, TheRecordDecidesWhatTheRowsShow)
{
  struct Case
  {
    bool parentName;
    int recurse;
    bool scanRecursive;
  };
  for (const Case& c : {Case{true, 1, false}, Case{true, 2, true}, Case{true, 0, false},
                        Case{false, 1, true}, Case{false, 7, true}, Case{false, 0, false}})
  {
    ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.films");
    ScanSettings settings;
    settings.parentName = c.parentName;
    settings.recurse = c.recurse;
    // Starts as the opposite of what is expected, so a run whose steps never execute fails.
    bool shown = !c.scanRecursive;
    bool visible = false;
    Run(
        scraper, settings, 0,
        [&] {
          shown = BoolOf(m_dialog->FindSetting("scanrecursive"));
          visible = m_dialog->FindSetting("scanrecursive")->IsVisible();
        },
        Cancel);
    EXPECT_EQ(shown, c.scanRecursive) << c.parentName << " " << c.recurse;
    EXPECT_TRUE(visible);
  }

  // Recursion switched on takes "one item per folder" back.
  ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.films");
  ScanSettings settings;
  settings.parentName = true;
  settings.parentNameRoot = true;
  // With folder names, depth 1 counts as not recursive, so the single-item row starts enabled.
  settings.recurse = 1;
  bool single = true;
  bool singleEnabled = false;
  Run(scraper, settings, 0, [&] {
    singleEnabled = m_dialog->FindSetting("containssingleitem")->IsEnabled();
    // Set on the setting itself, not by a click; the dialog still reacts and switches the
    // single-item row off.
    static_cast<CSettingBool*>(m_dialog->FindSetting("scanrecursive"))->SetValue(true);
    single = BoolOf(m_dialog->FindSetting("containssingleitem"));
  });
  EXPECT_TRUE(singleEnabled);
  EXPECT_FALSE(single);
  EXPECT_EQ(settings.recurse, INT_MAX);
  EXPECT_FALSE(settings.parentNameRoot);
}

// Choosing kind 5 hides the scraper list and returns no scraper, while depth and folder names keep
// their given values, 3 and true.
TEST_F(ContentSettingsTest, ContentNoneDropsTheScraperAndKeepsOnlyExclude)
{
  ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.films");
  ScanSettings settings;
  settings.recurse = 3;
  settings.parentName = true;
  std::shared_ptr<CFileItem> current;
  bool excludeVisible = false;
  bool listVisible = true;
  EXPECT_TRUE(Run(scraper, settings, 0, [&] {
    ChooseContent(5);
    excludeVisible = m_dialog->FindSetting("exclude") != nullptr &&
                     m_dialog->FindSetting("exclude")->IsVisible();
    listVisible = m_dialog->GetControl(21)->IsVisible();
    // Only this row is changed, so the record must come back with exclude set and nothing else
    // different.
    static_cast<CSettingBool*>(m_dialog->FindSetting("exclude"))->SetValue(true);
    current = m_dialog->GetCurrentListItem();
  }));
  EXPECT_TRUE(excludeVisible);
  EXPECT_FALSE(listVisible);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(scraper, nullptr);
  EXPECT_TRUE(settings.exclude);
  EXPECT_TRUE(settings.parentName);
  EXPECT_EQ(settings.recurse, 3);
}

// Return on the content spinner steps to the next kind in the spinner's
// order, one a press, from "None" on to movies.
TEST_F(ContentSettingsTest, SelectStepsTheContentInTheSpinnersOrder)
{
  ADDON::ScraperPtr scraper;
  ScanSettings settings;
  std::vector<int> shown;
  EXPECT_TRUE(Run(scraper, settings, 5, [&] {
    // Four presses go once round: from 5 to 0, 1, 2 and back to 5. Kinds 3 and 4 are not among the
    // spinner's choices.
    for (int i = 0; i < 4; ++i)
    {
      {
        CScopedLock lock(CGraphicContext::GetInstance());
        m_dialog->GetControl(20)->OnAction(CAction(ActionSelectItem));
      }
      shown.push_back(ShownContent());
    }
  }));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 5}), shown);
}

TEST_F(ContentSettingsTest, TheListStartsWithTheDefaultAndEndsWithGetMore)
{
  ADDON::ScraperPtr scraper;
  ScanSettings settings;
  std::vector<std::string> movies, shows, videos;
  std::string current, next;
  ADDON::ScraperPtr none;
  Run(
      none, settings, 5,
      [&] {
        ChooseContent(0);
        movies = ListedScrapers();
        current = m_dialog->GetCurrentListItem()->GetLabel();
        next = m_dialog->GetCurrentListItem(1)->GetLabel();
        ChooseContent(1);
        shows = ListedScrapers();
        // Row 1 is Episodes, which takes the selection from the default, Series.
        ChooseScraper(1);
        ChooseContent(2);
        videos = ListedScrapers();
        // Back to TV shows: the choice made there stays.
        ChooseContent(1);
        shows.push_back(ListedScrapers()[1]);
      },
      Ok);
  // The star marks the selected row. Gone is missing from the movies because it is disabled.
  EXPECT_EQ(movies, (std::vector<std::string>{"*Cinema", "Films", "#21452"}));
  EXPECT_EQ(current, "Cinema");
  EXPECT_EQ(next, "Films");
  EXPECT_EQ(shows, (std::vector<std::string>{"*Series", "Episodes", "#21452", "*Episodes"}));
  // No default set for music videos: nothing is chosen.
  EXPECT_EQ(videos, (std::vector<std::string>{"Clips", "#21452"}));
  ASSERT_NE(none, nullptr);
  // TV shows was the last kind chosen, so its scraper is the one returned.
  EXPECT_EQ(none->ID(), "metadata.episodes");

  // Get-more opens the add-on browser for the kind and ends unconfirmed.
  scraper = ADDON::CScraper::FromAddon("metadata.series");
  // Row 2 is get-more for TV shows. Close is 0 because the dialog has to close by itself here; a
  // Cancel click could hide that it did not.
  EXPECT_FALSE(Run(
      scraper, settings, 1, [&] { ChooseScraper(2); }, 0));
  EXPECT_EQ(m_commandsRun, (std::vector<std::string>{
                               "AddonBrowser,addons://all/vrin.metadata.scraper.tvshows,return"}));
  EXPECT_EQ(scraper->ID(), "metadata.series");
}

TEST_F(ContentSettingsTest, NoScraperInstalledLeavesGetMoreOnly)
{
  // With empty slots no add-on can be found, not even the defaults named in the settings.
  m_addonTable.Update([](AddonServices& table) { table = AddonServices(); });
  ADDON::ScraperPtr scraper;
  ScanSettings settings;
  std::vector<std::string> listed;
  bool rows = true;
  EXPECT_TRUE(Run(scraper, settings, 5, [&] {
    ChooseContent(0);
    listed = ListedScrapers();
    rows = m_dialog->FindSetting("usedirectorynames")->IsVisible();
  }));
  EXPECT_EQ(listed, (std::vector<std::string>{"#21452"}));
  EXPECT_FALSE(rows);
  EXPECT_EQ(scraper, nullptr);
}

TEST_F(ContentSettingsTest, ADisabledScraperIsToastedAndItsOptionsHidden)
{
  // Gone is found by FromAddon's second lookup, which also takes disabled add-ons.
  ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.gone");
  ASSERT_NE(scraper, nullptr);
  ASSERT_FALSE(scraper->Enabled());
  ScanSettings settings;
  bool button = true;
  bool rows = true;
  Run(
      scraper, settings, 0,
      [&] {
        button = Enabled(22);
        rows = m_dialog->FindSetting("usedirectorynames")->IsVisible();
      },
      Cancel);
  EXPECT_FALSE(button);
  EXPECT_FALSE(rows);
  // The toasts wait in their queue after the dialog has closed; the text is the scraper's name.
  EXPECT_EQ(TakeToasts(), (std::vector<std::string>{"#24024|Gone"}));
}

// The edit is made twice: cancelled, it must vanish and leave the caller the same scraper object;
// confirmed, the caller gets an edited copy and the original keeps its 0.
TEST_F(ContentSettingsTest, ScraperSettingsAreEditedOnACopy)
{
  testsupport::CScopedServices<SettingsWindowsServices> windows;
  int edits = 0;
  windows.Update([&edits](SettingsWindowsServices& table) {
    table.showAddonSettings = [&edits](ADDON::CScraper& scraper, bool saveToDisk) {
      EXPECT_FALSE(saveToDisk);
      ++edits;
      // Plays the user's edit: setting a goes from 0 to 1 in the scraper that is handed in, with
      // its content unchanged.
      scraper.SetPathSettings(scraper.Content(),
                              "<settings><setting id=\"a\" value=\"1\"/></settings>");
      return true;
    };
  });
  ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.cinema");
  ASSERT_TRUE(scraper->HasSettings());
  // Keeps the object alive and comparable after Show has replaced the caller's pointer.
  const ADDON::ScraperPtr original = scraper;
  ScanSettings settings;
  bool button = false;
  EXPECT_FALSE(Run(
      scraper, settings, 0,
      [&] {
        button = Enabled(22);
        Click(WindowDialogContentSettings, 22);
      },
      Cancel));
  EXPECT_TRUE(button);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(scraper, original);
  EXPECT_EQ(original->GetSetting("a"), "0");

  EXPECT_TRUE(Run(scraper, settings, 0, [&] { Click(WindowDialogContentSettings, 22); }));
  EXPECT_EQ(original->GetSetting("a"), "0");
  EXPECT_EQ(scraper->GetSetting("a"), "1");
  EXPECT_EQ(scraper->GetPathSettings(), "<settings><setting id=\"a\" value=\"1\" /></settings>");

  // Choosing a scraper without settings turns the button off.
  Run(
      scraper, settings, 0,
      [&] {
        // Row 1 is Films, which has no settings file.
        ChooseScraper(1);
        button = Enabled(22);
      },
      Cancel);
  EXPECT_FALSE(button);
}

TEST_F(ContentSettingsTest, ShowWithoutTheWindowChangesNothing)
{
  // Show is called directly below, as Run's hook would reach for m_dialog, whose window is deleted
  // here.
  CGUIWindowManager::GetInstance().Delete(WindowDialogContentSettings);
  ADDON::ScraperPtr scraper = ADDON::CScraper::FromAddon("metadata.films");
  const ADDON::ScraperPtr original = scraper;
  ScanSettings settings;
  settings.recurse = 4;
  EXPECT_FALSE(CGUIDialogContentSettings::Show(scraper, settings, 0));
  EXPECT_EQ(scraper, original);
  EXPECT_EQ(settings.recurse, 4);
}

} // namespace
