// The media-source entries' menu of the media windows: which buttons a
// source gets, and what they change in sources.xml (read back with xmllint)
// and tell the windows.

#include "core/PasswordHash.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/test/PlaceDialogsFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "items/FileItem.h"
#include "items/MediaSource.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using placetest::PlaceTest;

// Counts the broadcasts telling the windows that the sources have changed, so that a test can
// check both that one was sent and that none was.
class CSourcesChanged : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    // Both parts have to match: other notifications to all windows share the message id and differ
    // only in the first parameter.
    if (message.GetMessage() == GuiMsgNotifyAll && message.GetParam1() == GuiMsgUpdateSources)
      ++count;
    return false;
  }
  int count = 0;
};

// Gives each test its own folder tree with a sources.xml, loaded into the shared source settings,
// and a profile whose lock mode the test chooses. The menu is driven by button id without being
// drawn. Results are read from the file on disk, from the settings in memory and from the count of
// broadcasts.
class SourceMenuTest : public PlaceTest
{
protected:
  void SetUp() override
  {
    PlaceTest::SetUp();
    // The special paths are global to the process, so the old values are kept here and put back in
    // TearDown.
    m_savedVrin = CSpecialPaths::GetPath("vrin");
    m_savedMaster = CSpecialPaths::GetPath("masterprofile");
    CSpecialPaths::SetVrinPath(m_tree.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_tree.Path("master") + "/");
    std::filesystem::create_directories(m_tree.Path("vrin/system"));
    // The setting definitions come from the real data folder through a link, while everything
    // written goes to the temporary tree. The link has to exist before the settings are
    // initialized below.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_tree.Path("vrin/system/settings"));
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();

    // Three sources cover the cases: Holidays is the default for pictures and has no lock, Work
    // has lock mode 1 with 3 bad passwords counted, and Films belongs to video, which has no
    // default.
    m_tree.Write("master/sources.xml",
                 "<sources><pictures><default pathversion=\"1\">Holidays</default>"
                 "<source><name>Holidays</name><path pathversion=\"1\">/srv/holidays/</path>"
                 "</source><source><name>Work</name><path pathversion=\"1\">/srv/work/</path>"
                 "<lockmode>1</lockmode><lockcode>" +
                     CPasswordHash::Create("1234") +
                     "</lockcode><badpwdcount>3</badpwdcount></source></pictures>"
                     "<video><source><name>Films</name><path pathversion=\"1\">/srv/films/"
                     "</path></source></video></sources>");
    // The source settings are a singleton, so whatever an earlier test left is dropped before the
    // file is loaded.
    CMediaSourceSettings::Get().Clear();
    ASSERT_TRUE(CMediaSourceSettings::Get().Load(CMediaSourceSettings::GetSourcesFile()));
    CGUIWindowManager::GetInstance().AddMsgTarget(&m_changed);
    // The lock mode is read from the member on each call, so a test may set m_masterLock after
    // SetUp has run. The index is fixed at 0, and the lookup succeeds for any index.
    m_profiles.Update([this](GUIPasswordServices& table) {
      table.getProfile = [this](int, ProfileLocks& locks, std::string&) {
        locks.lockMode = m_masterLock;
        return true;
      };
      table.getCurrentProfileIndex = [] { return 0; };
    });
  }
  void TearDown() override
  {
    // This flag is global and some tests set it; left on, it would carry over into the tests that
    // follow.
    g_passwordManager.bMasterUser = false;
    PlaceTest::TearDown();
    CMediaSourceSettings::Get().Clear();
    // TearDown also runs when an assertion in SetUp failed, and the settings may then never have
    // been initialized.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CSpecialPaths::SetVrinPath(m_savedVrin);
    CSpecialPaths::SetMasterProfilePath(m_savedMaster);
  }

  // Makes a folder item as the windows list it. The label and path are what tie it to a stored
  // source; the drive type matters for discs and removable drives.
  static std::shared_ptr<CFileItem> Item(const std::string& label, const std::string& path,
                                         int driveType = CMediaSource::DriveTypeLocal)
  {
    auto item = std::make_shared<CFileItem>(label);
    item->SetPath(path);
    item->m_bIsFolder = true;
    item->m_iDriveType = driveType;
    return item;
  }

  // Returns the button ids in the order in which the menu offers them, so comparing the vectors
  // checks the order as well as the choice.
  static std::vector<unsigned int> Ids(const std::string& type,
                                       const std::shared_ptr<CFileItem>& item)
  {
    CContextMenuButtons buttons;
    CGUIDialogContextMenu::GetContextButtons(type, item, buttons);
    std::vector<unsigned int> ids;
    for (const auto& [id, label] : buttons)
      ids.push_back(id);
    return ids;
  }

  // Evaluates an XPath expression on the saved sources.xml, not on the settings in memory, and so
  // proves that a change reached the disk. With string() a node that does not exist gives an empty
  // text.
  std::string Saved(const std::string& xpath)
  {
    const std::string out = m_tree.Path("xpath.txt");
    testsupport::RunTool({"xmllint", "--xpath", xpath, m_tree.Path("master/sources.xml")}, "", out,
                         true);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    std::string value = text.str();
    // The tool ends its output with a newline, which would make each comparison with a plain value
    // fail.
    while (!value.empty() && value.back() == '\n')
      value.pop_back();
    return value;
  }

  // Delivers what the menu queued for the windows.
  void DeliverQueued() { Frames(2); }

  testsupport::CTempFolder m_tree{"pemtar-source-menu"};
  std::string m_savedVrin, m_savedMaster;
  CSourcesChanged m_changed;
  // At 0 the menu offers no lock buttons; tests of those buttons set it to 1.
  int m_masterLock = 0;
  testsupport::CScopedServices<GUIPasswordServices> m_profiles{
      *CServiceStore<GUIPasswordServices>::Get()};
  testsupport::CScopedServices<DialogsServices> m_services{*CServiceStore<DialogsServices>::Get()};
};

TEST_F(SourceMenuTest, ButtonsFollowTheItemAndItsSource)
{
  m_services.Update([](DialogsServices& dialogs) {
    // Only the item labelled "resumable" has a resume point, 120 seconds in, which is the 2:00 of
    // the text below. This is what adds button 10 to the second disc case.
    dialogs.getResumeItemOffset = [](const CFileItem& item) -> int64_t {
      return item.GetLabel() == "resumable" ? 120 : 0;
    };
    dialogs.getResumeString = [](const CFileItem&) { return std::string("Resume from 2:00"); };
  });
  struct Case
  {
    const char* name;
    std::string type;
    std::shared_ptr<CFileItem> item;
    std::vector<unsigned int> ids;
  };
  // Films is given without the final slash that its stored path has and is still found. The path
  // that matches no source keeps only button 20, and the same buttons would not do for video,
  // where 19 and 20 are absent.
  const Case cases[] = {
      {"disc", "video", Item("disc", "/dev/sr0", CMediaSource::DriveTypeOptical), {9, 14}},
      {"disc with resume point",
       "video",
       Item("resumable", "/dev/sr0", CMediaSource::DriveTypeOptical),
       {9, 10, 14}},
      {"removable drive", "files", Item("stick", "/media/stick/", 6), {15}},
      {"stored picture source",
       "pictures",
       Item("Holidays", "/srv/holidays/"),
       {17, 19, 18, 21, 20}},
      {"video source", "video", Item("Films", "/srv/films"), {17, 18, 21}},
      {"no source", "pictures", Item("elsewhere", "/srv/elsewhere/"), {20}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.ids, Ids(c.type, c.item)) << c.name;

  // An ignored source is neither edited nor removed here.
  CMediaSourceSettings::Get().GetSources("pictures")->front().ignore = true;
  // Compared with the stored picture source above, 17 and 18 drop out and the other three keep
  // their order.
  EXPECT_EQ((std::vector<unsigned int>{19, 21, 20}),
            Ids("pictures", Item("Holidays", "/srv/holidays/")));
}

TEST_F(SourceMenuTest, LockButtonsFollowTheLockStateAndTheRetries)
{
  // Without a master lock none of the ids from 22 up would appear, as the cases of the previous
  // test show.
  m_masterLock = 1;
  struct Case
  {
    int state;
    int badCount;
    int maxRetries;
    std::vector<unsigned int> locks;
  };
  // A locked source gets 25 once the bad passwords reach the limit, as with 3 of 3, and 24 below
  // it, as with 2 of 3. A limit of 0 means no limit: 3 bad passwords still give 24.
  const Case cases[] = {
      {CMediaSource::LockStateNone, 0, 3, {22}},
      {CMediaSource::LockStateOpen, 0, 3, {23, 26}},
      {CMediaSource::LockStateLocked, 3, 3, {23, 25}},
      {CMediaSource::LockStateLocked, 2, 3, {23, 24}},
      {CMediaSource::LockStateLocked, 3, 0, {23, 24}},
  };
  for (const Case& c : cases)
  {
    // Work is changed in memory through the reference, so each case sets all the values it depends
    // on and nothing is loaded again.
    CMediaSource& work = CMediaSourceSettings::Get().GetSources("pictures")->at(1);
    work.hasLock = c.state;
    work.badPasswordCount = c.badCount;
    CSettings::Get().SetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES, c.maxRetries);
    std::vector<unsigned int> ids = Ids("pictures", Item("Work", "/srv/work/"));
    // The ids below 22 belong to the ordinary source buttons, which the previous test covers.
    std::erase_if(ids, [](unsigned int id) { return id < 22; });
    EXPECT_EQ(c.locks, ids) << c.state << " " << c.badCount << " " << c.maxRetries;
  }
}

TEST_F(SourceMenuTest, RemovingTheDefaultSourceClearsTheDefault)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  // Makes sure that there is a default to clear; otherwise the last checks would pass without
  // proving anything.
  ASSERT_EQ("Holidays", CGUIDialogContextMenu::GetDefaultShareName("pictures"));
  // The step has to be set before the call, because the question is answered while OnContextButton
  // runs. Button 10 declines, so the call returns false and the source stays for the second
  // attempt, where 11 confirms.
  When(WindowDialogYesNo, [](CGUIWindow& box) { Press(box, 10); });
  EXPECT_FALSE(
      CGUIDialogContextMenu::OnContextButton("pictures", Item("Holidays", "/srv/holidays/"), 18));
  When(WindowDialogYesNo, [](CGUIWindow& box) { Press(box, 11); });
  EXPECT_TRUE(
      CGUIDialogContextMenu::OnContextButton("pictures", Item("Holidays", "/srv/holidays/"), 18));
  // Shows that the question really came up both times.
  EXPECT_TRUE(AllStepsRan());
  EXPECT_EQ("", CGUIDialogContextMenu::GetDefaultShareName("pictures"));
  // string() takes the first node that matches. Holidays was first, so reading Work here, with a
  // count of 1, shows that the right source went.
  EXPECT_EQ("Work", Saved("string(//pictures/source/name)"));
  EXPECT_EQ("1", Saved("count(//pictures/source)"));
  EXPECT_EQ("", Saved("string(//pictures/default)"));
}

TEST_F(SourceMenuTest, LockChangesAreSavedTogetherAndBroadcast)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "no xmllint";
  m_masterLock = 1;
  g_passwordManager.bMasterUser = true;
  const std::string code = CPasswordHash::Create("9876");
  // Stands in for the lock dialog: it hands back mode 3 and the hashed code through its reference
  // parameters, and true says that the user accepted.
  m_services.Update([&code](DialogsServices& dialogs) {
    dialogs.showAndGetLock = [&code](int& mode, std::string& lockCode) {
      mode = 3;
      lockCode = code;
      return true;
    };
  });
  const auto holidays = Item("Holidays", "/srv/holidays/");
  EXPECT_TRUE(CGUIDialogContextMenu::OnContextButton("pictures", holidays, 22));
  // The broadcast is only queued by the menu, so the count is not right until some frames have
  // run.
  DeliverQueued();
  // One broadcast for mode, code and counter together, not one for each value.
  EXPECT_EQ(1, m_changed.count);
  EXPECT_EQ(code, Saved("string(//source[name='Holidays']/lockcode)"));
  EXPECT_EQ("3", Saved("string(//source[name='Holidays']/lockmode)"));
  EXPECT_EQ("0", Saved("string(//source[name='Holidays']/badpwdcount)"));
  // A source that has just been given a lock starts out locked, not open.
  EXPECT_EQ(CMediaSource::LockStateLocked,
            CMediaSourceSettings::Get().GetSources("pictures")->front().hasLock);

  // Work was loaded with 3 bad passwords; this button sets the count back to 0, saves it and sends
  // the second broadcast.
  EXPECT_TRUE(CGUIDialogContextMenu::OnContextButton("pictures", Item("Work", "/srv/work/"), 25));
  DeliverQueued();
  EXPECT_EQ(2, m_changed.count);
  EXPECT_EQ("0", Saved("string(//source[name='Work']/badpwdcount)"));

  // The lock dialog is not there: cancelled, nothing changes.
  m_services.Update(
      [](DialogsServices& dialogs) { dialogs.showAndGetLock = DialogsServices().showAndGetLock; });
  // A slot taken from a default DialogsServices reports no choice, so the call returns false and
  // the count stays at 2.
  EXPECT_FALSE(CGUIDialogContextMenu::OnContextButton("pictures", Item("Work", "/srv/work/"), 24));
  DeliverQueued();
  EXPECT_EQ(2, m_changed.count);
}

TEST_F(SourceMenuTest, TheCurrentThumbnailChangesAndSendsNothing)
{
  g_passwordManager.bMasterUser = true;
  // Gives the source a thumbnail, so that the browser has a current one to offer in its first row.
  CMediaSourceSettings::Get().GetSources("pictures")->front().thumbnail = "/srv/h.png";
  std::string first;
  // The path of the first row is read before the click, since the click makes the choice and ends
  // the browsing.
  When(WindowDialogFileBrowser, [&first](CGUIWindow& browser) {
    auto& files = static_cast<CGUIDialogFileBrowser&>(browser);
    SelectRow(browser, files.GetViewContainerID(), 0);
    first = files.GetCurrentListItem()->GetPath();
    ClickRow(browser, files.GetViewContainerID(), 0);
  });
  // Choosing the current thumbnail counts as handled, hence true, although nothing is changed and
  // no broadcast follows.
  EXPECT_TRUE(
      CGUIDialogContextMenu::OnContextButton("pictures", Item("Holidays", "/srv/holidays/"), 21));
  DeliverQueued();
  EXPECT_EQ("thumb://Current", first);
  EXPECT_EQ(0, m_changed.count);
  EXPECT_EQ("/srv/h.png", CMediaSourceSettings::Get().GetSources("pictures")->front().thumbnail);
}

} // namespace
