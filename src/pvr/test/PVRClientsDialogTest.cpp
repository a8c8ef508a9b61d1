// What the set of clients tells and asks the user, over the real OK, select
// and toast dialogs as the GUI thread runs its frames: the notices of the
// passes (toasts, which no thread waits for), the channel scan, menu hooks
// and the trash.
#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/lib/WindowIDs.h"
#include "pvr/PVRWiring.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRClients.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"
#include "video/windows/test/Toasts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRClients;

// Installs test back-ends in temporary add-on folders, lets CPVRClients work on them and compares
// three records: the dialogs that opened, the toasts queued and the calls the back-ends wrote to a
// file. A test calls Add before StartManager, then UpdateAddons and UpdateAndInitialiseClients to
// get running clients. Answer hooks into the GUI frames, where it notes each dialog in m_shown and
// closes it or picks a row, so that a call waiting on a dialog can go on. The window layouts below
// hold only the controls which the dialogs and the fixture address by id.
const char* const BoxBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="textbox" id="9"><width>400</width><height>200</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
  </controls>)";

// The ids tie this layout to the fixture: Answer reads labels 1 and 2, and ChooseRow sends its
// messages to list 3.
const char* const SelectBody = R"(<defaultcontrol>3</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="2"><width>400</width><height>40</height></control>
    <control type="list" id="3"><width>400</width><height>300</height>
      <itemlayout width="400" height="30"><control type="label"><width>400</width><height>30</height>
        <label>$INFO[ListItem.Label]</label></control></itemlayout>
      <focusedlayout width="400" height="30"><control type="label"><width>400</width><height>30</height>
        <label>$INFO[ListItem.Label]</label></control></focusedlayout></control>
    <control type="button" id="5"><width>200</width><height>40</height></control>
  </controls>)";

// A file that can't be opened reads as empty text, so TakeCalls also works before a back-end has
// written a call.
std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Holds plain pointers to the two dialogs it adds to the window manager and doesn't delete them
// itself.
class PVRClientsDialogTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogOK.xml", BoxBody);
    WriteWindow("DialogSelect.xml", SelectBody);
    WriteWindow("AddonBrowser.xml", "<controls/>");
    WriteWindow("DialogKaiToast.xml", videowindowstest::ToastWindow);
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    windows.Add(m_ok = new CGUIDialogOK());
    windows.Add(m_select = new CGUIDialogSelect());
    windows.Add(new CGUIWindow(WindowAddonBrowser, "AddonBrowser.xml"));
    std::filesystem::create_directories(m_folders.Root("home") + "temp");
    CSpecialPaths::SetTempPath(m_folders.Root("home") + "temp/");
    WireAddons();
    WirePVR();
    CDatabaseManager::GetInstance().Initialize(true);
    m_calls = std::filesystem::path(m_folders.Root("home")) / "temp" / "calls";
    // What the tests before queued.
    videowindowstest::TakeToasts(m_frames);
  }

  // The frame hook goes first, because it captures this fixture and must not run on while things
  // are taken down. The add-on manager is shut down before the databases, the reverse of SetUp.
  void TearDown() override
  {
    m_frames.onFrame = nullptr;
    ADDON::CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    DialogTest::TearDown();
  }

  // Installs one back-end: descriptor, a copy of the library and the switch file in its profile
  // folder. The calls line is added last, so Add("pvr.broken", "status=6") writes "status=6" and
  // below it "calls=" with the path of m_calls. All back-ends of a test share that one file.
  // copy_file fails if the target exists, so an id can be added once per test.
  void Add(const std::string& id, const std::string& switches)
  {
    const std::string file = std::filesystem::path(PEMTAR_TEST_PVR_ADDON).filename().string();
    const std::string folder = m_folders.AddAddon(
        "home", id,
        addonstest::Descriptor(id, "<extension point=\"vrin.pvrclient\" library_linux=\"" + file +
                                       "\" needs_configuration=\"false\"/>" +
                                       addonstest::AllPlatforms()));
    std::filesystem::copy_file(PEMTAR_TEST_PVR_ADDON, std::filesystem::path(folder) / file);
    const auto user = std::filesystem::path(m_folders.Root("profile")) / "addon_data" / id;
    std::filesystem::create_directories(user);
    std::ofstream(user / "switch") << switches << "\ncalls=" << m_calls.string() << "\n";
  }

  // The first call initialises the manager; later calls only look for new add-ons, which lets a
  // test add a back-end halfway. A failed ASSERT in here leaves this helper, not the test that
  // called it.
  void StartManager()
  {
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    if (manager.IsInitialized())
      manager.FindAddons();
    else
      ASSERT_TRUE(manager.Init());
  }

  // Empties the file after reading, so each call returns only what was written since the one
  // before.
  std::string TakeCalls()
  {
    const std::string text = ReadText(m_calls);
    std::ofstream(m_calls, std::ios::trunc);
    return text;
  }

  // Each dialog that opens is noted as "window:heading|text" and answered.
  void Answer(const std::function<void(CGUIDialog&)>& answer)
  {
    m_frames.onFrame = [this, answer](int) {
      for (CGUIDialog* dialog :
           {static_cast<CGUIDialog*>(m_ok), static_cast<CGUIDialog*>(m_select)})
      {
        // The hook runs in each frame, so a dialog that stays open would be noted again and again;
        // m_open holds the one already dealt with. A dialog that hasn't been processed yet is left
        // for a later frame.
        if (dialog == m_open || !dialog->IsDialogRunning() || !dialog->HasProcessed())
          continue;
        m_open = dialog;
        // The text part is control 9 in the OK dialog and label 2 in the select dialog. An entry
        // begins with the window id, which the constants Ok and Select below repeat.
        m_shown.push_back(std::to_string(dialog->GetID()) + ":" + Text(*dialog, 1) + "|" +
                          (dialog == m_ok ? Text(*dialog, 9) : Text(*dialog, 2)));
        answer(*dialog);
      }
      // Once the dialog has closed it is forgotten, so the same dialog is noted as a new entry
      // when it opens again.
      if (m_open != nullptr && !m_open->IsDialogRunning())
        m_open = nullptr;
    };
  }

  static void Close(CGUIDialog& dialog) { Act(dialog.GetID(), ActionNavBack); }

  // Rows count from 0, so ChooseRow(1) takes the second entry. A dialog other than the select
  // dialog is just closed, which keeps an unexpected notice from blocking the test.
  static std::function<void(CGUIDialog&)> ChooseRow(int row)
  {
    return [row](CGUIDialog& dialog) {
      if (dialog.GetID() != WindowDialogSelect)
      {
        Close(dialog);
        return;
      }
      CScopedLock lock(CGraphicContext::GetInstance());
      // The row is selected first, because the click message names only the list and the action,
      // not a row.
      dialog.SendMessage(GuiMsgItemSelect, 3, row);
      CGUIMessage click(GuiMsgClicked, 3, dialog.GetID(), ActionSelectItem);
      dialog.OnMessage(click);
    };
  }

  addonstest::CAddonFolders m_folders;
  testsupport::CTempFolder m_databaseFolder{"pemtar-pvrclients"};
  // Built from m_databaseFolder, so it has to be declared after it; it is then also destroyed
  // before that folder.
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  testsupport::CLogCapture m_log;
  std::filesystem::path m_calls;
  CGUIDialogOK* m_ok = nullptr;
  CGUIDialogSelect* m_select = nullptr;
  CGUIDialog* m_open = nullptr;
  std::vector<std::string> m_shown;
};

const std::string Ok = std::to_string(WindowDialogOk) + ":";
const std::string Select = std::to_string(WindowDialogSelect) + ":";

TEST_F(PVRClientsDialogTest, WithoutAnyBackEndTheUserIsToldOnce)
{
  // The program's settings, whose live-TV switch goes off.
  std::filesystem::create_directories(m_folders.Root("vrin") + "system");
  std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                            m_folders.Root("vrin") + "system/settings");
  CSettings::SetComponents({});
  ASSERT_TRUE(CSettings::Get().Initialize());
  CSettings::Get().SetLoaded();
  // Declared only after Initialize has succeeded, so it can unload without a check. The client
  // sets below are destroyed before it and still find the settings loaded.
  struct CUnload
  {
    ~CUnload() { CSettings::Get().Uninitialize(); }
  } unload;
  // Switched on first, as otherwise the later check that it is off would prove nothing.
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true));

  StartManager();
  Answer(Close);
  // Nothing while the manager is neither starting nor started.
  CPVRClients stopped([] { return false; });
  EXPECT_FALSE(stopped.UpdateAddons());
  EXPECT_TRUE(videowindowstest::TakeToasts(m_frames).empty());
  EXPECT_TRUE(CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED));

  // Told in a toast, which no thread waits for, and once.
  CPVRClients clients([] { return true; });
  EXPECT_FALSE(clients.UpdateAddons());
  EXPECT_FALSE(clients.UpdateAddons());
  EXPECT_FALSE(CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED));
  // Two passes ran and the list holds a single toast, which shows that the second pass stayed
  // silent.
  EXPECT_EQ((std::vector<std::string>{"#19271|#19272"}), videowindowstest::TakeToasts(m_frames));
  EXPECT_TRUE(m_shown.empty()) << testing::PrintToString(m_shown);
}

TEST_F(PVRClientsDialogTest, TheFirstPassWithoutAnEnabledClientOpensTheAddonBrowser)
{
  Add("pvr.off", "");
  StartManager();
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().DisableAddon("pvr.off"));
  Answer(Close);
  CPVRClients clients([] { return true; });
  clients.Start();
  // The effects of Start don't have to be there when it returns, so the test runs frames until the
  // browser is active and then until the set reports that it restarts on add-on changes.
  EXPECT_TRUE(RunUntil(
      [&] { return CGUIWindowManager::GetInstance().IsWindowActive(WindowAddonBrowser); }));
  EXPECT_TRUE(RunUntil([&] { return clients.RestartsOnAddonChange(); }));
  // Stopped before the toasts are taken, so the list is complete and no later pass can add to it.
  clients.Stop();
  EXPECT_EQ((std::vector<std::string>{"#19240|#19241"}), videowindowstest::TakeToasts(m_frames));
  EXPECT_TRUE(m_shown.empty()) << testing::PrintToString(m_shown);
}

TEST_F(PVRClientsDialogTest, ABackEndThatFailsForGoodIsDisabledWithANotice)
{
  Add("pvr.broken", "status=6");
  StartManager();
  Answer(Close);
  CPVRClients clients([] { return true; });
  clients.UpdateAddons();
  // The pass counts as done even though its only client failed for good; the failure shows in the
  // disabled add-on and the toast.
  EXPECT_TRUE(clients.UpdateAndInitialiseClients());
  EXPECT_TRUE(ADDON::CAddonMgr::GetInstance().IsAddonDisabled("pvr.broken"));
  EXPECT_EQ((std::vector<std::string>{"pvr.broken|#24070"}),
            videowindowstest::TakeToasts(m_frames));
  EXPECT_TRUE(m_shown.empty()) << testing::PrintToString(m_shown);
}

TEST_F(PVRClientsDialogTest, ScansEditsHooksAndTheTrashAsk)
{
  Add("pvr.a", "caps=0,1,3,4,5,8\nhook=1,0\nresult=-2");
  Add("pvr.b", "caps=0,1,3,4,5\n");
  StartManager();
  CPVRClients clients([] { return true; });
  clients.UpdateAddons();
  clients.UpdateAndInitialiseClients();
  ASSERT_EQ(2, clients.CreatedClientCount());
  const int a = clients.GetClientId("pvr.a");
  // Throws away the calls made during creation, so that later searches see only those of the steps
  // below.
  TakeCalls();

  // No client scans channels.
  Answer(Close);
  clients.StartChannelScan();
  EXPECT_FALSE(clients.ChannelScanRunning());
  // "Not implemented" from a channel edit is a notice, and done.
  PVR_CHANNEL_INFO channel{};
  EXPECT_TRUE(clients.OpenDialogChannelAdd(a, channel));
  EXPECT_TRUE(clients.RenameChannel(a, channel));
  EXPECT_EQ((std::vector<std::string>{Ok + "#19033|#19192", Ok + "#19033|#19038"}), m_shown);

  // A scan the back-end fails: the notice, and the update threads stopped
  // and started again around it.
  m_shown.clear();
  Add("pvr.scan", "caps=1,7\nresult=-3");
  StartManager();
  clients.UpdateAddons();
  clients.UpdateAndInitialiseClients();
  std::vector<std::string> threads;
  // A second start while the scan runs is refused, not a second scan.
  clients.SetUpdateThreads(
      [&] {
        threads.push_back("stop");
        if (threads.size() == 1)
          clients.StartChannelScan();
      },
      [&] { threads.push_back("start"); });
  clients.StartChannelScan();
  EXPECT_FALSE(clients.ChannelScanRunning());
  EXPECT_EQ((std::vector<std::string>{"stop", "start"}), threads);
  EXPECT_EQ((std::vector<std::string>{Ok + "#19111|#19193"}), m_shown);
  const std::string scanCalls = TakeCalls();
  EXPECT_NE(std::string::npos, scanCalls.find("StartChannelScan"));
  // First and last position being equal means exactly one call. The line before rules out the case
  // where both are npos.
  EXPECT_EQ(scanCalls.find("StartChannelScan"), scanCalls.rfind("StartChannelScan")) << scanCalls;
  EXPECT_NE(std::string::npos, m_log.TakeText().find("channel scan finished after"));

  // Two hooks for channels: the user picks the second.
  m_shown.clear();
  Answer(ChooseRow(1));
  PVR::CPVRClient::MenuHookItem item;
  item.channel = &channel;
  clients.RunMenuHook(a, 1, &item);
  ASSERT_EQ(1u, m_shown.size());
  // rfind with position 0 tests for a prefix: only the window and the heading are compared, and
  // the text after the bar is left open.
  EXPECT_EQ(0u, m_shown[0].rfind(Select + "#19196|", 0)) << m_shown[0];
  EXPECT_NE(std::string::npos, TakeCalls().find("CallMenuHook 2 1"));

  // Both hold deleted recordings: the first entry is all, then each.
  m_shown.clear();
  // Row 0 stands for all trashes, so row 2 is the second back-end listed.
  Answer(ChooseRow(2));
  EXPECT_EQ(0, clients.DeleteAllRecordingsFromTrash());
  ASSERT_EQ(1u, m_shown.size());
  EXPECT_EQ(0u, m_shown[0].rfind(Select + "#19292|", 0)) << m_shown[0];
  // One trash emptied (all of them would be two).
  const std::string calls = TakeCalls();
  const size_t first = calls.find("DeleteAllRecordingsFromTrash");
  ASSERT_NE(std::string::npos, first) << calls;
  EXPECT_EQ(std::string::npos, calls.find("DeleteAllRecordingsFromTrash", first + 1)) << calls;
}

} // namespace
