// The lock dialog, the profile dialog's folder names and the profiles
// window, over the profiles manager on a temporary master folder.

#include "core/PasswordHash.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "profiles/ProfilesManager.h"
#include "profiles/ProfilesWiring.h"
#include "settings/Settings.h"
#include "settings/windows/GUIDialogLockSettings.h"
#include "settings/windows/GUIDialogProfileSettings.h"
#include "settings/windows/GUIWindowSettingsProfile.h"
#include "settings/windows/SettingsWindowsServices.h"
#include "settings/windows/SettingsWindowsWiring.h"
#include "settings/windows/test/SettingsWindowsTestSupport.h"
#include "testsupport/BareWindow.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// The text stops in the middle of the controls element, takes the output of RowTemplates() there
// and goes on, so that function must yield whole control elements and no closing tag. The tests
// press 28 as OK and 29 as cancel.
const std::string LockFile =
    R"(<defaultcontrol>5</defaultcontrol><controls>
  <control type="label" id="2"><width>400</width><height>40</height></control>
  <control type="grouplist" id="3"><width>300</width><height>600</height></control>
  <control type="grouplist" id="5"><width>800</width><height>600</height></control>
)" + settingswindowtest::RowTemplates() +
    R"(  <control type="button" id="28"><width>100</width><height>40</height></control>
  <control type="button" id="29"><width>100</width><height>40</height></control>
</controls>)";

// A printf format with one %d, the control's id; any further percent sign put into this text would
// have to be doubled. The $INFO label makes a row draw its own item's label. Used with id 2 for
// the profiles window and id 3 for the select dialog.
const char* const List = R"(<control type="list" id="%d"><width>800</width><height>600</height>
  <itemlayout width="800" height="40"><control type="label"><width>800</width><height>40</height>
  <label>$INFO[ListItem.Label]</label></control></itemlayout>
  <focusedlayout width="800" height="40"><control type="label"><width>800</width>
  <height>40</height><label>$INFO[ListItem.Label]</label></control></focusedlayout></control>)";

std::string Format(const char* format, int id)
{
  // snprintf cuts what does not fit without reporting it: a result of 1024 characters or more
  // would lose its end and leave broken XML. List and Button have to stay below that.
  char text[1024];
  std::snprintf(text, sizeof(text), format, id);
  return text;
}

// Adds no behaviour; the using declaration only makes FindSetting callable from a test, which
// reads the enabled state of one row with it.
class CTestLockDialog : public CGUIDialogLockSettings
{
public:
  using CGUIDialogLockSettings::FindSetting;
};

// Each test starts from two profiles on disk, the master (0) and Kids (1), with Kids as the
// auto-login. Calls that open a dialog return only after it closes, so a test first sets
// m_frames.onFrame to a callback that works the dialog from inside the running frames, then makes
// the call and checks what came back.
class ProfileDialogsTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // Makes master and master/profiles on the way. The last part has to match the directory that
    // profiles.xml gives Kids, as the deletion test looks for exactly this folder.
    std::filesystem::create_directories(m_data / "master/profiles/kids");
    CSpecialPaths::SetMasterProfilePath(m_data.Path("master") + "/");
    m_data.Write("master/profiles.xml",
                 "<profiles><autologin>1</autologin>"
                 "<profile><id>0</id><name>Master user</name>"
                 "<directory>special://masterprofile/</directory></profile>"
                 "<profile><id>1</id><name>Kids</name><directory>profiles/kids/</directory>"
                 "</profile></profiles>");
    // A fatal failure here skips the test body but not TearDown(), which therefore uses none of
    // the window pointers set further down.
    ASSERT_TRUE(Manager().Load());

    WriteWindow("LockSettings.xml", LockFile);
    WriteWindow("SettingsProfile.xml", "<defaultcontrol>2</defaultcontrol><controls>" +
                                           Format(List, 2) +
                                           R"(<control type="radiobutton" id="4"><width>300</width>
      <height>40</height></control>)" + Format(Button, 5) +
                                           "</controls>");
    WriteWindow("DialogSelect.xml",
                R"(<defaultcontrol>3</defaultcontrol><controls><control type="label" id="1">
      <width>400</width><height>40</height></control>)" +
                    Format(List, 3) + "</controls>");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The fixture keeps plain pointers for its tests and does not delete the windows itself.
    manager.Add(m_lock = new CTestLockDialog());
    manager.Add(m_select = new CGUIDialogSelect());
    manager.Add(m_profiles = new CGUIWindowSettingsProfile());
    WriteWindow("DialogYesNo.xml", R"(<controls>
      <control type="label" id="1"><width>400</width><height>40</height></control>
      <control type="button" id="10"><width>100</width><height>40</height></control>
      <control type="button" id="11"><width>100</width><height>40</height></control></controls>)");
    manager.Add(new CGUIDialogYesNo());

    // Stands in for the context menu: nothing is shown, the ids of the offered buttons are noted
    // and m_choice is returned at once. A click that asks for the menu is therefore finished
    // before the next statement runs.
    m_menu.Update([this](ContextMenuServices& table) {
      table.showAndGetChoice = [this](const CContextMenuButtons& buttons) {
        // Without this the ids of several menus would run together; the tests compare with the
        // last menu alone.
        m_offered.clear();
        for (const auto& button : buttons)
          m_offered.push_back(static_cast<int>(button.first));
        return m_choice;
      };
    });
  }

  void TearDown() override
  {
    // The callback may hold references to locals of the test body, such as a question counter, and
    // those are gone by now. It must be dropped before the base class does anything that could run
    // another frame.
    m_frames.onFrame = nullptr;
    DialogTest::TearDown();
    // The manager is a singleton that outlives the fixture, so the profiles loaded here would
    // otherwise still be there for the next test.
    Manager().Clear();
  }

  static CProfilesManager& Manager() { return CProfilesManager::GetInstance(); }

  // Clicks the first row of the lock dialog once it runs, then OK.
  void ChooseCodeThenOk()
  {
    m_frames.onFrame = [this](int) {
      if (!m_lock->IsDialogRunning())
        return;
      // The first row asks the menu, which answers with m_choice immediately, so the choice is
      // already made when OK is pressed in the same frame.
      Click(WindowDialogLockSettings, -80);
      Click(WindowDialogLockSettings, 28);
    };
  }

  testsupport::CTempFolder m_data{"pemtar-profiledialogs"};
  testsupport::CScopedServices<ContextMenuServices> m_menu;
  CTestLockDialog* m_lock = nullptr;
  CGUIDialogSelect* m_select = nullptr;
  CGUIWindowSettingsProfile* m_profiles = nullptr;
  std::vector<int> m_offered;
  // What the replaced menu returns: the id of the chosen button, or -1 for a cancelled menu, which
  // is also where each test starts.
  int m_choice = -1;
};

// Whatever the name holds, the result has to be "profiles/", one folder name and a slash, so that
// a name can neither add a level nor climb out.
TEST_F(ProfileDialogsTest, ANewProfilesFolderStaysOneFolderInsideProfiles)
{
  struct Case
  {
    const char* name;
    const char* folder;
  };
  // Each separator, reserved character or control character turns into one underscore: "a/b?c"
  // gives "a_b_c". A name of only ".." becomes "_", while the dots in x\..\y may stay, because
  // with both backslashes replaced they are just part of a longer name. The fifth name is "tab", a
  // tab character and "here".
  for (const Case& c : {Case{"Kids", "profiles/Kids/"}, Case{"a/b?c", "profiles/a_b_c/"},
                        Case{"..", "profiles/_/"}, Case{"x\\..\\y", "profiles/x_.._y/"},
                        Case{"tab\there", "profiles/tab_here/"}, Case{"c:d", "profiles/c_d/"}})
    EXPECT_EQ(CGUIDialogProfileSettings::MakeProfileFolder(c.name), c.folder) << c.name;
}

TEST_F(ProfileDialogsTest, NoLockChosenForASourceLeavesModeZeroAndNoCode)
{
  m_choice = 1;
  ChooseCodeThenOk();
  // Mode and code start as an existing lock, so the 0 and the "-" expected below can only come
  // from the dialog.
  int mode = 1;
  std::string code = "$argon2id$stored";
  EXPECT_TRUE(CGUIDialogLockSettings::ShowAndGetLock(mode, code));
  EXPECT_EQ(m_offered, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(code, "-");

  // A cancelled menu and a cancelled dialog change nothing.
  m_choice = -1;
  m_frames.onFrame = [this](int) {
    if (!m_lock->IsDialogRunning())
      return;
    Click(WindowDialogLockSettings, -80);
    Click(WindowDialogLockSettings, 29);
  };
  // The first half left 0 and "-" behind; with those, a dialog that wrongly cleared the lock would
  // go unnoticed.
  mode = 1;
  code = "$argon2id$stored";
  EXPECT_FALSE(CGUIDialogLockSettings::ShowAndGetLock(mode, code));
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(code, "$argon2id$stored");
}

// The source menu's "add lock" and "change lock" ask through the program's
// wiring; unwired, they gave up after the master code without a dialog.
TEST_F(ProfileDialogsTest, TheSourceMenusLockIsAskedInTheLockDialog)
{
  testsupport::CScopedServices<DialogsServices> dialogs;
  WireSettingsWindows();
  // Fetches the service at the time of the call and so takes the same way through the wired table
  // as a caller in the program, instead of naming the dialog class.
  const auto showAndGetLock = [](int& mode, std::string& code) {
    return GetServices<DialogsServices>()->showAndGetLock(mode, code);
  };

  m_choice = 1;
  ChooseCodeThenOk();
  int mode = 2;
  std::string code = "$argon2id$stored";
  EXPECT_TRUE(showAndGetLock(mode, code));
  EXPECT_EQ(m_offered, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(code, "-");

  // Empties the ids left from the first half, so that an empty list at the end shows that no menu
  // was asked for when the dialog was only cancelled.
  m_offered.clear();
  m_frames.onFrame = [this](int) {
    if (m_lock->IsDialogRunning())
      Click(WindowDialogLockSettings, 29);
  };
  mode = 2;
  code = "$argon2id$stored";
  EXPECT_FALSE(showAndGetLock(mode, code));
  EXPECT_TRUE(m_offered.empty());
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(code, "$argon2id$stored");
}

// The master lock's setting asks the code it has before the lock dialog
// opens; a cancelled code leaves the lock as it was.
TEST_F(ProfileDialogsTest, TheMasterLockChangesOnlyWithItsCode)
{
  testsupport::CScopedServices<GUIPasswordServices> password;
  WireProfiles();
  WireSettingsWindows();
  g_passwordManager.bMasterUser = false;
  g_passwordManager.iMasterLockRetriesLeft = -1;
  bool opened = false;
  // The lock dialog is cancelled each time it opens, so EditMasterLock() returns false in all
  // three cases. Only this flag tells whether the dialog came up. The callback does nothing for a
  // code prompt, since it returns until the lock dialog runs.
  m_frames.onFrame = [this, &opened](int) {
    if (!m_lock->IsDialogRunning())
      return;
    opened = true;
    Click(WindowDialogLockSettings, 29);
  };

  EXPECT_FALSE(g_passwordManager.EditMasterLock(true));
  EXPECT_TRUE(opened) << "no master lock yet: nothing to ask";

  // Kept in a variable because the test later compares the stored text itself and does not verify
  // "1234" against it.
  const std::string code = CPasswordHash::Create("1234");
  ASSERT_TRUE(Manager().SetProfileLocks(0, CProfile::CLock(LockModeNumeric, code)));
  opened = false;
  EXPECT_FALSE(g_passwordManager.EditMasterLock(true));
  EXPECT_FALSE(opened) << "the code prompt was cancelled";
  EXPECT_EQ(Manager().GetMasterProfile().getLockMode(), LockModeNumeric);
  EXPECT_EQ(Manager().GetMasterProfile().getLockCode(), code);

  // In master mode the code is not asked, so the same call that stopped at the prompt now reaches
  // the dialog; opened is still false from the step before.
  g_passwordManager.bMasterUser = true;
  EXPECT_FALSE(g_passwordManager.EditMasterLock(true));
  EXPECT_TRUE(opened) << "master mode opens it";
  // g_passwordManager is global, so master mode would carry over into later tests.
  g_passwordManager.bMasterUser = false;
}

TEST_F(ProfileDialogsTest, ConditionalSectionTogglesFollowTheMode)
{
  for (const int mode : {0, 1})
  {
    // Starts as the opposite of what is expected: true for mode 0, false for mode 1. If the dialog
    // never ran and the callback never wrote it, the comparison below would fail in both rounds.
    bool enabled = !mode;
    m_frames.onFrame = [this, &enabled](int) {
      if (!m_lock->IsDialogRunning())
        return;
      // Has to be read before the click on 29, which closes the dialog.
      enabled = m_lock->FindSetting("lock.music")->IsEnabled();
      Click(WindowDialogLockSettings, 29);
    };
    CProfile::CLock locks(mode, mode != 0 ? "$argon2id$stored" : "-");
    CGUIDialogLockSettings::ShowAndGetLock(locks, 20091, true, true);
    EXPECT_EQ(enabled, mode != 0) << mode;
  }
}

TEST_F(ProfileDialogsTest, TheProfilesWindowsSwitchesSaveAtOnce)
{
  CGUIWindowManager::GetInstance().ActivateWindow(WindowProfiles);
  Frames(2);

  // The master's menu only loads; a cancelled menu leaves the list.
  {
    // The messages go straight to the window, so the test takes the GUI lock itself and gives it
    // up at the end of the block.
    CScopedLock lock(CGraphicContext::GetInstance());
    // Item 0 of list 2 is the master's row. The menu message that follows acts on the selected
    // item, so the order matters.
    CGUIMessage select(GuiMsgItemSelect, WindowProfiles, 2, 0);
    m_profiles->OnMessage(select);
    CGUIMessage menu(GuiMsgClicked, 2, WindowProfiles, ActionContextMenu);
    EXPECT_TRUE(m_profiles->OnMessage(menu));
  }
  EXPECT_EQ(m_offered, (std::vector<int>{1}));
  EXPECT_EQ(Manager().GetNumberOfProfiles(), 2u);

  EXPECT_TRUE(Click(WindowProfiles, 4));
  // The file is read right after the click with the window still open, which shows that nothing
  // waits for closing.
  EXPECT_NE(testsupport::ReadFile(m_data / "master/profiles.xml")
                .find("<useloginscreen>true</useloginscreen>"),
            std::string::npos);

  // The first entry of the auto-login choice stores none (-1).
  m_frames.onFrame = [this](int) {
    if (!m_select->IsDialogRunning())
      return;
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage select(GuiMsgItemSelect, WindowDialogSelect, 3, 0);
    m_select->OnMessage(select);
    CGUIMessage click(GuiMsgClicked, 3, WindowDialogSelect, ActionSelectItem);
    m_select->OnMessage(click);
  };
  EXPECT_TRUE(Click(WindowProfiles, 5));
  // It was 1 in the file, so -1 is a real change and not a leftover.
  EXPECT_EQ(Manager().GetAutoLoginProfileId(), -1);
  EXPECT_NE(testsupport::ReadFile(m_data / "master/profiles.xml").find("<autologin>-1</autologin>"),
            std::string::npos);
}

// Loading a profile from the profiles window logs in from the master,
// loaded for it first; the login itself is the application's.
TEST_F(ProfileDialogsTest, LoadingAProfileLogsInFromTheMaster)
{
  std::filesystem::create_directories(m_data / "vrin/system");
  // A directory link needs an existing parent and a free name, which is why only vrin/system was
  // created before it. Through it the settings manager reads the real definitions from the source
  // data.
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            m_data / "vrin/system/settings");
  CSpecialPaths::SetVrinPath(m_data.Path("vrin") + "/");
  SettingsComponents components;
  components.profilesManager = &Manager();
  CSettings::SetComponents(components);
  ASSERT_TRUE(CSettings::Get().Initialize());
  // An ASSERT that fails returns from the test at once; the destructor still uninitializes the
  // settings then. It is declared only after Initialize() has succeeded.
  struct Uninitialize
  {
    ~Uninitialize() { CSettings::Get().Uninitialize(); }
  } uninitialize;
  ASSERT_TRUE(CSettings::Get().Load());
  CSettings::Get().SetLoaded();
  ASSERT_EQ(Manager().GetCurrentProfileIndex(), 1u) << "the file logs in to Kids";

  // Pairs of the requested profile and the profile current at that moment. Declared before the
  // service that writes to it, so it is destroyed after it.
  std::vector<std::pair<int, size_t>> asked;
  testsupport::CScopedServices<SettingsWindowsServices> login;
  login.Update([&asked](SettingsWindowsServices& table) {
    table.loadProfileAsAtLogin = [&asked](int index) {
      asked.emplace_back(index, Manager().GetCurrentProfileIndex());
    };
  });
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  windows.Add(new testsupport::CBareWindow(WindowHome, ""));
  windows.ActivateWindow(WindowHome);
  windows.ActivateWindow(WindowProfiles);
  Frames(2);
  m_choice = 1;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage select(GuiMsgItemSelect, WindowProfiles, 2, 1);
    m_profiles->OnMessage(select);
    CGUIMessage menu(GuiMsgClicked, 2, WindowProfiles, ActionContextMenu);
    EXPECT_TRUE(m_profiles->OnMessage(menu));
  }
  // The current profile was 1 at the start, so the 0 shows that the window switched to the master
  // before it asked for profile 1, and a single pair shows that it asked once.
  const std::vector<std::pair<int, size_t>> expected = {{1, 0u}};
  EXPECT_EQ(asked, expected) << "Kids, asked for with the master current";
}

TEST_F(ProfileDialogsTest, DeletingAProfileAsksTwiceAndRemovesOnlyItsOwnFolder)
{
  // Yes to every question, counted.
  int questions = 0;
  m_frames.onFrame = [&questions](int) {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    if (!manager.IsWindowActive(WindowDialogYesNo))
      return;
    // Counts frames in which the question is up, which equals the number of questions only because
    // the click below answers it within the same frame.
    ++questions;
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage click(GuiMsgClicked, 11, WindowDialogYesNo);
    manager.GetWindow(WindowDialogYesNo)->OnMessage(click);
  };

  // The auto-login profile: the master logs in by itself afterwards.
  m_data.Write("master/profiles/kids/keep.txt", "x");
  // The folder holds a file by now, so the deletion has to take the contents along. One question
  // is for the profile, the second for its folder.
  ASSERT_TRUE(Manager().DeleteProfile(1));
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(Manager().GetNumberOfProfiles(), 1u);
  EXPECT_EQ(Manager().GetAutoLoginProfileId(), 0);
  EXPECT_FALSE(std::filesystem::exists(m_data / "master/profiles/kids"));
  EXPECT_EQ(testsupport::ReadFile(m_data / "master/profiles.xml").find("Kids"), std::string::npos);

  // A directory from the file that leaves the master's folder is kept.
  std::filesystem::create_directories(m_data / "outside");
  // Seen from the master folder, the first leads to the sibling "outside" and the second is the
  // master folder itself, whose deletion would take profiles.xml with it.
  for (const char* directory : {"../outside/", "special://masterprofile/"})
  {
    SCOPED_TRACE(directory);
    // Only the master is left at this point, so the new profile gets index 1 in both rounds, the
    // index deleted below.
    Manager().AddProfile(CProfile(directory, "Evil", Manager().GetNextProfileId()));
    questions = 0;
    ASSERT_TRUE(Manager().DeleteProfile(1));
    EXPECT_EQ(questions, 1) << "no second question: nothing is deleted";
    EXPECT_TRUE(std::filesystem::exists(m_data / "outside"));
    EXPECT_TRUE(std::filesystem::exists(m_data / "master/profiles.xml"));
  }
}
} // namespace
