// The DSP manager dialog over a real "ADSP" SQLite database holding the
// modes of two DSP add-ons, driven by its context menu and the cursor keys;
// what it stores is read back with the sqlite3 tool.

#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/ActiveAEDSPMode.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/dsp/windows/AudioDSPWindowsServices.h"
#include "audio/dsp/windows/GUIDialogAudioDSPManager.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/SqliteTool.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using ActiveAE::CActiveAEDSPAddon;
using ActiveAE::CGUIDialogAudioDSPManager;

namespace
{
using Rows = std::vector<std::vector<std::string>>;

// The window file of the dialog under test. List 9000 carries two static items whose currentMode
// property names a mode type; 20 and 21 are the lists of idle and of active modes, put in by SetUp
// in place of the two markers; button 23 saves. The focus starts on 21.
const char* const ManagerFile = R"(<defaultcontrol>21</defaultcontrol><controls>
  <control type="list" id="9000"><width>300</width><height>400</height>
    <itemlayout width="300" height="40"><control type="label"><width>300</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></itemlayout>
    <focusedlayout width="300" height="40"><control type="label"><width>300</width>
    <height>40</height><label>$INFO[ListItem.Label]</label></control></focusedlayout>
    <content><item><label>in</label><property name="currentMode">inputresampling</property></item>
    <item><label>pre</label><property name="currentMode">preprocessing</property></item>
    </content></control>
  %LIST20%%LIST21%
  <control type="radiobutton" id="22"><width>200</width><height>40</height></control>
  <control type="button" id="23"><width>200</width><height>40</height></control>
  <control type="button" id="24"><width>200</width><height>40</height></control>
</controls>)";

// Builds the XML of one mode list. Both lists get the same layout, and the focused row looks like
// the others, because the tests read the items' labels and not the picture.
std::string List(int id)
{
  return "<control type=\"list\" id=\"" + std::to_string(id) +
         "\"><width>400</width><height>400</height>"
         "<itemlayout width=\"400\" height=\"40\"><control type=\"label\"><width>400</width>"
         "<height>40</height><label>$INFO[ListItem.Label]</label></control></itemlayout>"
         "<focusedlayout width=\"400\" height=\"40\"><control type=\"label\"><width>400</width>"
         "<height>40</height><label>$INFO[ListItem.Label]</label></control></focusedlayout>"
         "</control>";
}

// An add-on known by its id alone. Its name and paths are derived from that id, and the id is also
// what the getAddonString slot puts in front of a string number, as in "adsp.two#30002".
class CRecord : public ActiveAE::IAudioDSPAddonRecord
{
public:
  explicit CRecord(std::string id) : m_id(std::move(id)) {}
  std::string ID() const override { return m_id; }
  std::string Name() const override { return m_id; }
  std::string Author() const override { return "Test"; }
  std::string Path() const override { return "/addons/" + m_id; }
  std::string Profile() const override { return "/profile/" + m_id; }
  std::string LibPath() const override { return ""; }

private:
  std::string m_id;
};

// The dialog's steps, reached by the test.
class CTestManager : public CGUIDialogAudioDSPManager
{
public:
  using CGUIDialogAudioDSPManager::m_activeItems;
  using CGUIDialogAudioDSPManager::m_availableItems;
  using CGUIDialogAudioDSPManager::m_bContinousSaving;
  using CGUIDialogAudioDSPManager::m_iCurrentType;
  using CGUIDialogAudioDSPManager::OnActionMove;
  using CGUIDialogAudioDSPManager::OnContextButton;
  using CGUIDialogAudioDSPManager::OnPopupMenu;
  using CGUIDialogAudioDSPManager::SaveList;
  using CGUIDialogAudioDSPManager::ShowModeType;
};

// Counts how often the busy dialog opens and still runs it for real. Loading the lists opens it
// once, so a count of 1 after a Run shows that no save was started.
class CCountingBusy : public CGUIDialogBusy
{
public:
  void Open_Internal(bool processRenderLoop, const std::string& param = "") override
  {
    ++opened;
    CGUIDialogBusy::Open_Internal(processRenderLoop, param);
  }
  int opened = 0;
};

// One stored mode for Store. The add-on is a key of m_addons, where 1 and 2 exist; a row with
// another number, such as 7, stands for a mode whose add-on is gone. The position counts from 1
// for an active mode and is 0 for an idle one.
struct ModeRow
{
  int type;
  unsigned int number;
  const char* name;
  bool enabled;
  int position;
  int addon;
};

class AudioDSPManagerTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WireAudioDSP();
    CDatabaseManager::GetInstance().Initialize(false);
    m_addons[1] = std::make_shared<CActiveAEDSPAddon>(std::make_shared<CRecord>("adsp.one"));
    m_addons[2] = std::make_shared<CActiveAEDSPAddon>(std::make_shared<CRecord>("adsp.two"));
    // The settings entry of mode 2 of the second add-on.
    AEDSPMenuHook hook{};
    hook.hookId = 9;
    hook.category = 7;
    hook.modeNumber = 2;
    m_addons[2]->AddMenuHook(hook);
    // These slots are set after WireAudioDSP, so they are the ones the dialog meets. An unknown
    // add-on id gives a null pointer and an empty name, which is how a mode of a missing add-on is
    // simulated.
    m_dsp.Update([this](AudioDSPWindowsServices& table) {
      table.getAddon = [this](int id) {
        const auto found = m_addons.find(id);
        return found != m_addons.end() ? found->second : nullptr;
      };
      table.getAddonName = [this](int id) {
        return m_addons.count(id) != 0 ? "Add-on " + std::to_string(id) : std::string();
      };
      // Makes the label of an idle mode predictable: the add-on's id, a hash and the string
      // number, so mode 2 of the second add-on reads "adsp.two#30002".
      table.getAddonString = [](const CActiveAEDSPAddon& addon, uint32_t id) {
        return addon.Record().ID() + "#" + std::to_string(id);
      };
      // No DSP system runs behind the dialog here; a save that asks it to reload its modes is just
      // counted.
      table.triggerModeUpdate = [this](bool) { ++m_reloads; };
    });
    // Takes the place of the context menu on screen. It notes the labels offered, replacing those
    // of the menu before, and answers with m_choice at once. A test must copy m_offered before it
    // opens a second menu.
    m_menu.Update([this](ContextMenuServices& table) {
      table.showAndGetChoice = [this](const CContextMenuButtons& buttons) {
        m_offered.clear();
        for (const auto& button : buttons)
          m_offered.push_back(button.second);
        return m_choice;
      };
    });

    std::string file = ManagerFile;
    // Each marker is eight characters long, which is the length given to replace. The markers have
    // to be filled in before the file is written, as the window is built from what lies on disk.
    file.replace(file.find("%LIST20%"), 8, List(20));
    file.replace(file.find("%LIST21%"), 8, List(21));
    WriteWindow("DialogAudioDSPManager.xml", file);
    WriteWindow("DialogBusy.xml", "<controls/>");
    WriteWindow("DialogYesNo.xml", R"(<controls>
      <control type="label" id="1"><width>400</width><height>40</height></control>
      <control type="button" id="10"><width>100</width><height>40</height></control>
      <control type="button" id="11"><width>100</width><height>40</height></control></controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_dialog = new CTestManager());
    manager.Add(m_busy = new CCountingBusy());
    manager.Add(new CGUIDialogYesNo());
  }

  void TearDown() override
  {
    // The base goes down first, so the database manager is still up while the base takes its part
    // apart.
    DialogTest::TearDown();
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // Writes modes through the program's own database class. Adding a mode and switching it on are
  // two steps: AddUpdateMode stores the description, and UpdateMode then sets the enabled flag and
  // the position for the same type, add-on and number.
  void Store(const std::vector<ModeRow>& rows)
  {
    ActiveAE::CActiveAEDSPDatabase db;
    ASSERT_TRUE(db.Open());
    for (const ModeRow& row : rows)
    {
      AEDSPModeInfo info{};
      info.modeId = -1;
      info.modeType = row.type;
      // The struct was zeroed above and one byte is held back, so the name stays terminated even
      // when it is cut.
      std::strncpy(info.modeName, row.name, sizeof(info.modeName) - 1);
      info.modeNumber = row.number;
      // Ties the string number to the mode number: mode 5 of the first add-on is listed as
      // "adsp.one#30005" while idle.
      info.modeNameId = 30000 + row.number;
      info.descriptionId = static_cast<uint32_t>(-1);
      // Mode number 2 alone gets a help text and a settings dialog. Tests that expect the menu
      // entries #15078 and #15062 therefore use a mode with that number, and the others must avoid
      // it.
      info.helpId = row.number == 2 ? 30100 : 0;
      info.hasSettingsDialog = row.number == 2;
      ActiveAE::CActiveAEDSPMode mode(info, row.addon);
      ASSERT_TRUE(db.AddUpdateMode(mode));
      ASSERT_TRUE(db.UpdateMode(row.type, row.enabled, row.addon, static_cast<int>(row.number),
                                row.position));
    }
    db.Close();
  }

  Rows Sql(const std::string& sql) const
  {
    // Reads the file with a separate program, so the check does not lean on the database class
    // that wrote it. Every cell comes back as text, numbers too: a count of none is "0".
    return dbtest::Sqlite3Rows(m_folder.Path("ADSP.db"), sql);
  }

  // Runs the dialog: `steps` once it is open and loaded (the loading runs
  // frames behind the busy dialog), then it closes.
  void Run(const std::function<void()>& steps)
  {
    // Shared because the frame handler stays installed after Run returns, when a plain local flag
    // would be gone.
    auto done = std::make_shared<bool>(false);
    m_frames.onFrame = [this, steps, done](int) {
      // Runs before the checks below, so it also gets the frames of the busy and yes/no dialogs
      // that open while the steps are at work.
      if (m_eachFrame)
        m_eachFrame();
      if (*done || !m_dialog->IsDialogRunning() || m_busy->IsDialogRunning())
        return;
      *done = true;
      // The flag is already set at this point. The steps can open dialogs that run frames of their
      // own, and those frames come back into this handler; with the flag set later, the steps
      // would start again inside themselves.
      steps();
      m_dialog->Close();
    };
    // Opens modally: control comes back after the dialog has closed and done its closing save or
    // question. Expectations on the database belong after Run, those on the lists inside the
    // steps.
    m_dialog->Open();
  }

  std::vector<std::string> Labels(const CFileItemList& list) const
  {
    std::vector<std::string> labels;
    for (int i = 0; i < list.Size(); ++i)
      labels.push_back(list.Get(i)->GetLabel());
    return labels;
  }

  // The index is the mode type, from 0 for input resampling to 4 for output resampling, not a
  // position on screen.
  CFileItemList& Active(int type) { return *m_dialog->m_activeItems[type]; }
  CFileItemList& Available(int type) { return *m_dialog->m_availableItems[type]; }

  // The order of these members matters: the add-on table is taken from m_fakeAddons, and the
  // database folder from m_folder, so each source is declared before its user and outlives it.
  testsupport::CFakeAddonManager m_fakeAddons;
  testsupport::CScopedServices<AddonServices> m_addonServices{m_fakeAddons.Table()};
  testsupport::CTempFolder m_folder{"pemtar-dspmanager"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  testsupport::CScopedServices<AudioDSPWindowsServices> m_dsp;
  testsupport::CScopedServices<ContextMenuServices> m_menu;
  std::map<int, std::shared_ptr<CActiveAEDSPAddon>> m_addons;
  CTestManager* m_dialog = nullptr;
  CCountingBusy* m_busy = nullptr;
  std::vector<std::string> m_offered;
  // What the context menu answers. The tests use 76 to move a mode to the other list and 5 to
  // start a move; with -1 the menu changes nothing.
  int m_choice = -1;
  int m_reloads = 0;
  // Runs first in every frame of a Run, the dialogs' own loops included.
  std::function<void()> m_eachFrame;
};

} // namespace

// Covers loading and the single-mode rule together. Type 0 may have one active mode, so activating
// Resample B has to switch Resample A off; type 1 may have several and shows them by position.
TEST_F(AudioDSPManagerTest, TheListsShowTheStoredModesAndASingleTypeKeepsOneActive)
{
  Store({{0, 1, "Resample A", true, 1, 1},
         {0, 2, "Resample B", false, 0, 2},
         {1, 3, "Pre O'Brien", true, 2, 1},
         {1, 4, "Pre first", true, 1, 2},
         {1, 5, "Pre idle", false, 0, 1},
         {1, 6, "Pre lost", true, 3, 7}});
  std::vector<std::string> active0, available0, active1, available1, offered;
  Run([&] {
    active0 = Labels(Active(0));
    available0 = Labels(Available(0));
    active1 = Labels(Active(1));
    available1 = Labels(Available(1));
    // A second mode of a single-mode type replaces the first.
    m_dialog->m_iCurrentType = 0;
    m_choice = 76;
    m_dialog->OnPopupMenu(0, 0);
    offered = m_offered;
  });
  // An active label is made of position, add-on, mode number and name: "2:1:3:Pre O'Brien" is the
  // second in order, from add-on 1, number 3. An idle one shows the add-on's own string instead.
  EXPECT_EQ(active0, (std::vector<std::string>{"1:1:1:Resample A"}));
  EXPECT_EQ(available0, (std::vector<std::string>{"adsp.two#30002"}));
  // Position order; a name with a quote round-trips; the mode of a missing
  // add-on is left out.
  EXPECT_EQ(active1, (std::vector<std::string>{"1:2:4:Pre first", "2:1:3:Pre O'Brien"}));
  EXPECT_EQ(available1, (std::vector<std::string>{"adsp.one#30005"}));
  EXPECT_EQ(offered, (std::vector<std::string>{"#15080", "#15078", "#15062"}));

  // The replaced mode keeps its old position and loses just its enabled flag, while the new one
  // takes position 1. Both rows changed in one save, hence a single reload.
  EXPECT_EQ(Sql("SELECT sAddonModeName, bIsEnabled, iPosition FROM modes WHERE iType=0 "
                "ORDER BY sAddonModeName"),
            (Rows{{"Resample A", "0", "1"}, {"Resample B", "1", "1"}}));
  EXPECT_EQ(m_reloads, 1);
}

// Moving needs a neighbour to swap with, so #116 appears with two active modes and is left out for
// a lone one. The menus are answered with -1, so nothing becomes changed and closing saves
// nothing.
TEST_F(AudioDSPManagerTest, TheActiveMenuOffersMoveOnlyWithTwoModes)
{
  Store(
      {{1, 1, "Only", true, 1, 1}, {3, 3, "Post one", true, 1, 1}, {3, 4, "Post two", true, 2, 1}});
  std::vector<std::string> one, two;
  Run([&] {
    m_dialog->m_iCurrentType = 1;
    m_dialog->OnPopupMenu(0, 1);
    one = m_offered;
    m_dialog->m_iCurrentType = 3;
    m_dialog->OnPopupMenu(0, 1);
    two = m_offered;
  });
  EXPECT_EQ(one, (std::vector<std::string>{"#24021"}));
  EXPECT_EQ(two, (std::vector<std::string>{"#116", "#24021"}));
  EXPECT_EQ(m_busy->opened, 1) << "loading only; nothing changed, nothing saved";
  EXPECT_EQ(m_reloads, 0);
}

// Each case starts a move on one of four active modes and sends one key. Taking A up from the top
// passes through B A C D and B C A D before it ends as B C D A.
TEST_F(AudioDSPManagerTest, CursorKeysCarryTheMovedMode)
{
  Store({{3, 1, "A", true, 1, 1},
         {3, 2, "B", true, 2, 1},
         {3, 3, "C", true, 3, 1},
         {3, 4, "D", true, 4, 1}});
  struct Case
  {
    int start;
    int action;
    std::vector<std::string> order;
    bool handled;
  };
  const std::vector<Case> cases = {
      // Up from the first position travels to the last in single swaps.
      {0, ActionMoveUp, {"B", "C", "D", "A"}, true},
      // Down from the last travels to the first.
      {3, ActionMoveDown, {"D", "A", "B", "C"}, true},
      // Page down moves one position only.
      {1, ActionPageDown, {"A", "C", "B", "D"}, true},
      {2, ActionMoveUp, {"A", "C", "B", "D"}, true},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> order;
    std::vector<std::string> numbers;
    bool handled = false;
    bool ownPosition = true;
    Run([&] {
      m_dialog->m_iCurrentType = 3;
      // With continuous saving on, the end of the move writes the new order without a question.
      m_dialog->m_bContinousSaving = true;
      m_dialog->ShowModeType();
      {
        CScopedLock lock(CGraphicContext::GetInstance());
        m_dialog->SendMessage(GuiMsgSetfocus, 21);
        m_dialog->SendMessage(GuiMsgItemSelect, 21, c.start);
      }
      // Plain cursor keys before the move has begun. They may change the selection but must not
      // carry a mode along, since the expected orders count from the stored A B C D.
      m_dialog->OnAction(CAction(ActionMoveDown));
      m_dialog->OnAction(CAction(ActionMoveUp));
      // Button 5 on the active list starts the move of the mode at this index; until it ends, keys
      // given to OnActionMove carry that mode.
      m_dialog->OnContextButton(c.start, 5, 1);
      // The moved mode's own position is no move.
      ownPosition = m_dialog->OnActionMove(CAction(ActionMouseMove));
      handled = m_dialog->OnActionMove(CAction(c.action));
      for (int i = 0; i < Active(3).Size(); ++i)
      {
        const std::string label = Active(3).Get(i)->GetLabel();
        // The name is the part after the last colon, so "2:1:3:C" gives "C". The names stored here
        // must not hold a colon themselves.
        order.push_back(label.substr(label.rfind(':') + 1));
        numbers.push_back(Active(3).Get(i)->GetProperty("Number").asString());
      }
      // Selecting the list again drops the mode where it is and ends the move, which is when the
      // order is saved.
      Click(WindowDialogAudioDspManager, 21);
    });
    EXPECT_EQ(order, c.order) << c.start << " " << c.action;
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4"})) << c.start;
    EXPECT_EQ(handled, c.handled);
    EXPECT_FALSE(ownPosition);
    // The order was saved at the end of the move and shows at the next opening.
    std::vector<std::string> stored;
    // Checks the stored order by position, independent of the labels the dialog had built.
    for (const auto& row : Sql("SELECT sAddonModeName FROM modes WHERE iType=3 ORDER BY iPosition"))
      stored.push_back(row[0]);
    EXPECT_EQ(stored, c.order) << c.start;
    // The next case uses the same dialog and database, so the flag and the order A B C D are put
    // back.
    m_dialog->m_bContinousSaving = true;
    Store({{3, 1, "A", true, 1, 1},
           {3, 2, "B", true, 2, 1},
           {3, 3, "C", true, 3, 1},
           {3, 4, "D", true, 4, 1}});
  }
}

TEST_F(AudioDSPManagerTest, WithoutContinuousSavingNoWritesNothing)
{
  Store({{1, 1, "Pre", false, 0, 1}, {1, 2, "Other", false, 0, 1}});
  m_dialog->m_bContinousSaving = false;
  // The question on closing is answered no.
  auto answer = std::make_shared<bool>(false);
  Run([&] {
    m_dialog->m_iCurrentType = 1;
    m_dialog->OnContextButton(0, 76, 0);
    // Set as the last step, so that it meets the question asked when Run closes the dialog. The
    // flag lets it click No once.
    m_eachFrame = [this, answer] {
      if (*answer || !CGUIWindowManager::GetInstance().IsWindowActive(WindowDialogYesNo))
        return;
      *answer = true;
      Click(WindowDialogYesNo, 10);
    };
  });
  EXPECT_TRUE(*answer);
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM modes WHERE bIsEnabled=1"), (Rows{{"0"}}));
  EXPECT_EQ(m_reloads, 0);

  // Saved on request: written once, reloaded once, nothing left changed.
  bool changed = true;
  m_eachFrame = nullptr;
  Run([&] {
    m_dialog->m_iCurrentType = 1;
    // The refused change is gone: the dialog has loaded its lists again and shows no active mode.
    EXPECT_EQ(Labels(Active(1)), std::vector<std::string>{});
    m_dialog->OnContextButton(0, 76, 0);
    Click(WindowDialogAudioDspManager, 23);
    // The flag starts as true outside, so the test fails if the steps are not reached at all.
    changed = false;
    // An activated mode has gone from one list to the other, so the changed mark is looked for in
    // both lists of each type.
    for (int type = 0; type < CGUIDialogAudioDSPManager::ModeTypes; ++type)
      for (CFileItemList* list : {&Active(type), &Available(type)})
        for (int i = 0; i < list->Size(); ++i)
          changed = changed || list->Get(i)->GetProperty("Changed").asBoolean();
  });
  EXPECT_FALSE(changed);
  EXPECT_EQ(m_reloads, 1);
  EXPECT_EQ(Sql("SELECT sAddonModeName, iPosition FROM modes WHERE bIsEnabled=1"),
            (Rows{{"Pre", "1"}}));
}

TEST_F(AudioDSPManagerTest, ACancelledBusyDialogLeavesTheChangesPending)
{
  Store({{1, 1, "Pre", false, 0, 1}, {1, 2, "Other", false, 0, 1}});
  m_dialog->m_bContinousSaving = false;
  bool pending = false;
  Run([&] {
    m_dialog->m_iCurrentType = 1;
    m_dialog->OnContextButton(0, 76, 0);
    // The first frame the write runs cancels it.
    m_eachFrame = [this] {
      // Back on the busy dialog is the user's cancel. It is sent while the write runs, so SaveList
      // returns without having finished.
      if (m_busy->IsDialogRunning())
        m_busy->OnBackAction();
    };
    m_dialog->SaveList();
    m_eachFrame = nullptr;
    // The mark must survive the cancel; without it the closing save would take the mode as
    // unchanged and the user's choice would be lost.
    pending = Active(1).Get(0)->GetProperty("Changed").asBoolean();
    // Lets the close save without asking, since nothing here would answer a question.
    m_dialog->m_bContinousSaving = true;
    m_dialog->m_iCurrentType = 1;
  });
  EXPECT_TRUE(pending);
  EXPECT_EQ(m_reloads, 1) << "only the closing save reached the DSP system";
}

// The list can change between a selection and its handling. With two modes stored, 5 and -1 lie
// outside and 2 is just past the end; all three calls must report false and leave the order as it
// was.
TEST_F(AudioDSPManagerTest, StaleIndexesMoveNothingAndPlaybackHooksStillOfferSettings)
{
  // Mode 2 of the first add-on has its settings behind a hook that needs
  // playback.
  AEDSPMenuHook hook{};
  hook.hookId = 4;
  hook.category = 3;
  hook.modeNumber = 2;
  hook.flag = 1;
  m_addons[1]->AddMenuHook(hook);
  Store({{3, 1, "A", true, 1, 1}, {3, 2, "B", true, 2, 1}});
  std::vector<std::string> before, after, offered;
  int settingsDialog = 0;
  bool refused = false;
  Run([&] {
    m_dialog->m_iCurrentType = 3;
    m_dialog->ShowModeType();
    before = Labels(Active(3));
    // A selection the list reported before it changed.
    refused = !m_dialog->OnContextButton(5, 76, 1) && !m_dialog->OnContextButton(-1, 5, 1) &&
              !m_dialog->OnPopupMenu(2, 1);
    after = Labels(Active(3));
    settingsDialog = static_cast<int>(Active(3).Get(1)->GetProperty("SettingsDialog").asInteger());
    m_dialog->OnPopupMenu(1, 1);
    offered = m_offered;
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(before, after);
  // The hook cannot be opened from here without playback, and -1 records that, yet the menu still
  // offers the settings entry.
  EXPECT_EQ(settingsDialog, -1);
  EXPECT_EQ(offered, (std::vector<std::string>{"#116", "#24021", "#15078", "#15062"}));
  EXPECT_EQ(m_reloads, 0);
}

// Letter case does not matter, but the whole name must match: "master" is the beginning of a known
// name and still gives -1.
TEST_F(AudioDSPManagerTest, TypeNamesGiveTheirModeTypes)
{
  struct Case
  {
    const char* text;
    int type;
  };
  for (const Case& c :
       {Case{"inputresampling", 0}, Case{"PreProcessing", 1}, Case{"masterprocessing", 2},
        Case{"POSTPROCESSING", 3}, Case{"outputresampling", 4}, Case{"undefined", -1},
        Case{"master", -1}, Case{"", -1}})
    EXPECT_EQ(CGUIDialogAudioDSPManager::ModeTypeFromText(c.text), c.type) << c.text;
}
