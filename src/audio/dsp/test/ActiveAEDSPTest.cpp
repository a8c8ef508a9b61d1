// The DSP manager: start and stop, add-on registration and creation, the
// mode lists, the setting actions and the GUI infos.
#include "audio/dsp/test/DSPManagerFixture.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/JobManager.h"
#include "settings/lib/Setting.h"

#include <thread>

using dsptest::DSPManagerTest;
using namespace MIVO::MESSAGING;

namespace
{

const CSetting* Setting(const char* id)
{
  return CSettings::Get().GetSetting(id);
}

} // namespace

TEST_F(DSPManagerTest, ActivateRegistersCreatesAndStops)
{
  ASSERT_TRUE(StartWithAddon());
  EXPECT_TRUE(m_log.Has("ActiveAE DSP - starting"));

  // The add-on's id is its row in the database.
  const auto rows = dbtest::Sqlite3Rows(DatabaseFile(), "SELECT idAddon, sUid FROM addons");
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("adsp.test", rows[0][1]);
  EXPECT_EQ(std::stoi(rows[0][0]), Manager().FindAudioDSPAddonId(m_record));
  EXPECT_EQ(1, Manager().EnabledAudioDSPAddonAmount());
  EXPECT_TRUE(Manager().HasAudioDSPAddon("adsp.test"));
  std::string name;
  EXPECT_TRUE(Manager().GetAudioDSPAddonName(std::stoi(rows[0][0]), name));
  // This is the name the library reports; the add-on record in the fixture says Test add-on.
  EXPECT_EQ("Test DSP", name);

  // Registering again keeps the wrapper.
  ActiveAE::AE_DSP_ADDON before;
  ASSERT_TRUE(Manager().GetAudioDSPAddon("adsp.test", before));
  EXPECT_EQ(Manager().FindAudioDSPAddonId(m_record), Manager().RegisterAudioDSPAddon(m_record));
  ActiveAE::AE_DSP_ADDON after;
  ASSERT_TRUE(Manager().GetAudioDSPAddon("adsp.test", after));
  // Compares the pointers, so a registration that replaced the wrapper with an equal one would
  // fail here.
  EXPECT_EQ(before, after);

  // The add-ons exist, so the notice of none was not shown.
  EXPECT_TRUE(OkDialogs().empty());

  Manager().Deactivate();
  EXPECT_FALSE(Manager().IsActive());
  EXPECT_TRUE(m_log.Has("ActiveAE DSP - stopping"));
  EXPECT_EQ(-1, Manager().FindAudioDSPAddonId(m_record));
  // The copy held in before outlives the manager's own entry, so the stopped wrapper can still be
  // asked.
  EXPECT_FALSE(before->IsReady());
}

TEST_F(DSPManagerTest, SettingOffStartsNothing)
{
  // The add-on is listed and enabled, so that nothing but the setting can hold the start back.
  AddTestAddon();
  CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, false);
  Manager().Activate(false);
  // Something that must not happen cannot be waited for, so a start on another thread is given 100
  // ms to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Manager().IsActive());
  // The starting line is written even when the setting is off; the missing registration line shows
  // that the start went no further.
  EXPECT_TRUE(m_log.Has("ActiveAE DSP - starting"));
  EXPECT_FALSE(m_log.Has("registering add-on"));

  // Stopping an inactive manager does nothing, not even its log line.
  Manager().Deactivate();
  EXPECT_FALSE(m_log.Has("ActiveAE DSP - stopping"));
}

TEST_F(DSPManagerTest, ActivateInTheBackgroundRunsOnAJobWorker)
{
  AddTestAddon();
  Manager().Activate(true);
  EXPECT_TRUE(testsupport::Eventually([] { return Manager().IsActive(); }));
}

TEST_F(DSPManagerTest, NoDspAddonAtAllSwitchesTheSystemOff)
{
  Manager().Activate(false);
  ASSERT_TRUE(testsupport::Eventually([this] { return !OkDialogs().empty(); }));
  EXPECT_EQ(19273, OkDialogs()[0]);
  // SetUp had switched this on. It is read without waiting, so the manager has to store the change
  // before it queues the notice.
  EXPECT_FALSE(CSettings::Get().GetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED));
  // The predicate runs ProcessMessages on each try, because a posted message reaches the recorder
  // that way. The list is searched since other messages may have arrived as well.
  ASSERT_TRUE(testsupport::Eventually([] {
    CAppMessenger::Get().ProcessMessages();
    for (const auto& [id, param] : dsptest::DSPManagerTest::s_application->messages)
      if (id == AppMsgSetAudioDspState && param == 0)
        return true;
    return false;
  }));
}

TEST_F(DSPManagerTest, InstalledButDisabledAddonsAskToEnableOne)
{
  AddonRecord record;
  record.id = "adsp.off";
  record.type = 4;
  // The false lists the add-on as installed but disabled, which sends the manager down another
  // path than an empty list.
  m_addons.Add(record, false);
  Manager().Activate(false);
  ASSERT_TRUE(testsupport::Eventually([this] {
    std::lock_guard lock(m_mutex);
    return !m_windows.empty();
  }));
  // OkDialogs takes m_mutex itself, so it has to be called before the lock below; the mutex is not
  // recursive and the test would hang.
  EXPECT_EQ(std::vector<int>{15048}, OkDialogs());
  std::lock_guard lock(m_mutex);
  EXPECT_EQ(WindowAddonBrowser, m_windows[0].first);
  EXPECT_EQ((std::vector<std::string>{"addons://disabled/mivo.adsp", "return"}),
            m_windows[0].second);
  EXPECT_TRUE(CSettings::Get().GetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED));
}

TEST_F(DSPManagerTest, CreationFailuresDisableOrRetry)
{
  struct Case
  {
    const char* status;
    std::string libPath;
    bool disabled;
  };
  // Status 6 from the add-on and a library that cannot be loaded both end in disabling, while
  // status 2 leaves the add-on enabled for another try. In the second case the status plays no
  // part, since the library is not reached.
  const std::vector<Case> cases = {
      {"6", PEMTAR_TEST_DSP_ADDON, true},
      {"0", "/nonexistent/adsp.test.so", true},
      {"2", PEMTAR_TEST_DSP_ADDON, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.status + (" " + c.libPath));
    // Each case gets its own add-on list in place of the fixture's, so an add-on disabled in one
    // case does not carry over to the next.
    testsupport::CFakeAddonManager addons;
    testsupport::CScopedServices<AddonServices> table(addons.Table());
    dsptest::CScopedEnv status("PEMTAR_TEST_DSP_STATUS", c.status);
    AddonRecord record;
    record.id = "adsp.test";
    record.name = "Test add-on";
    record.type = 4;
    record.libPath = c.libPath;
    const AddonRecordPtr added = addons.Add(record);
    m_log.TakeText();
    Manager().Activate(false);
    ASSERT_TRUE(testsupport::Eventually(
        [this] { return m_log.Has("failed to create add-on Test add-on, status = "); }));
    if (c.disabled)
    {
      EXPECT_TRUE(testsupport::Eventually(
          [&] { return GetServices<AddonServices>()->isDisabled("adsp.test"); }));
      EXPECT_TRUE(m_log.Has("failed to load the dll for add-on Test add-on, disabling it"));
      EXPECT_TRUE(testsupport::Eventually([this] {
        const auto dialogs = OkDialogs();
        return std::find(dialogs.begin(), dialogs.end(), 24070) != dialogs.end();
      }));
    }
    else
    {
      // Tried again on the next pass, a second later.
      EXPECT_TRUE(testsupport::Eventually(
          [this] { return m_log.Count("failed to create add-on Test add-on, status = 2") >= 2; }));
      EXPECT_FALSE(GetServices<AddonServices>()->isDisabled("adsp.test"));
    }
    // Stopped inside the loop, while this case's services and environment variable are still in
    // place; the next case then begins with an inactive manager.
    Manager().Deactivate();
  }
}

TEST_F(DSPManagerTest, DisabledAddonIsNeverRegistered)
{
  AddonRecord record;
  record.id = "adsp.off";
  record.type = 4;
  // Listed before the start, so the test covers both ways in: the manager's own pass over the
  // add-ons and the explicit call below. The single row is that of adsp.test.
  const AddonRecordPtr off = m_addons.Add(record, false);
  ASSERT_TRUE(StartWithAddon());
  EXPECT_EQ(-1, Manager().RegisterAudioDSPAddon(off));
  const auto rows = dbtest::Sqlite3Rows(DatabaseFile(), "SELECT sUid FROM addons");
  EXPECT_EQ(1u, rows.size());
}

TEST_F(DSPManagerTest, RestartAndRemovalOfAnAddon)
{
  ASSERT_TRUE(StartWithAddon());
  ActiveAE::AE_DSP_ADDON wrapper;
  ASSERT_TRUE(Manager().GetAudioDSPAddon("adsp.test", wrapper));
  const int id = wrapper->GetID();
  // The restart happens inside the same wrapper: pointers handed out earlier stay usable and the
  // id does not change.
  EXPECT_TRUE(Manager().RequestRestart(m_record, true));
  EXPECT_TRUE(wrapper->IsReady());
  EXPECT_EQ(id, wrapper->GetID());
  EXPECT_TRUE(Manager().RequestRemoval(m_record));
  EXPECT_FALSE(wrapper->IsReady());
  // Not ready: nothing to restart, nothing created.
  EXPECT_FALSE(Manager().RequestRestart(m_record, true));
  EXPECT_FALSE(wrapper->IsReady());
}

TEST_F(DSPManagerTest, ModeListsComeFromTheDatabase)
{
  ASSERT_TRUE(StartWithAddon());
  StoreModes({dsptest::ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain"),
              dsptest::ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, 2, "Swap"),
              dsptest::ModeInfo(AE_DSP_MODE_TYPE_PRE_PROCESS, 10, "Delay")});
  const auto masters = Manager().GetAvailableModes(AE_DSP_MODE_TYPE_MASTER_PROCESS);
  ASSERT_EQ(2u, masters.size());
  EXPECT_EQ("Gain", masters[0].first->AddonModeName());
  EXPECT_EQ("Swap", masters[1].first->AddonModeName());
  ActiveAE::AE_DSP_ADDON wrapper;
  ASSERT_TRUE(Manager().GetAudioDSPAddon("adsp.test", wrapper));
  // The entry pairs the mode with the wrapper of its add-on, the same object the manager hands
  // out.
  EXPECT_EQ(wrapper, masters[0].second);
  EXPECT_EQ(1u, Manager().GetAvailableModes(AE_DSP_MODE_TYPE_PRE_PROCESS).size());
  EXPECT_TRUE(Manager().GetAvailableModes(AE_DSP_MODE_TYPE_MAX).empty());
  // No stream: the lists reload without restarting playback.
  EXPECT_TRUE(s_playlist->messages.empty());
}

TEST_F(DSPManagerTest, SettingActions)
{
  ASSERT_TRUE(StartWithAddon());
  Manager().OnSettingAction(Setting(CSettings::SETTING_AUDIOOUTPUT_DSPSETTINGS));
  {
    // Held in its own block, since the activateWindow callback takes the same mutex and the
    // actions below run on this thread.
    std::lock_guard lock(m_mutex);
    ASSERT_FALSE(m_windows.empty());
    EXPECT_EQ(WindowDialogAudioDspManager, m_windows.back().first);
  }

  StoreModes({dsptest::ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain")});
  const auto count = [this](const char* table) {
    return dbtest::Sqlite3Rows(DatabaseFile(), std::string("SELECT COUNT(*) FROM ") + table)[0][0];
  };
  // No, or cancelled: nothing changes.
  for (int answer : {0, -1})
  {
    // The recorder writes this answer into the result of the yes/no message, in place of a user at
    // the dialog.
    s_windows->answer = answer;
    Manager().OnSettingAction(Setting(CSettings::SETTING_AUDIOOUTPUT_DSPRESETDB));
    EXPECT_EQ("1", count("addons"));
    EXPECT_EQ("1", count("modes"));
    EXPECT_TRUE(Manager().IsActive());
  }

  s_windows->answer = 1;
  m_log.TakeText();
  Manager().OnSettingAction(Setting(CSettings::SETTING_AUDIOOUTPUT_DSPRESETDB));
  EXPECT_TRUE(m_log.Has("ActiveAE DSP - database cleared"));
  EXPECT_TRUE(m_log.Has("ActiveAE DSP - restarting the audio DSP handler"));
  // The modes stay gone because StoreModes, not the add-on, had written them. The add-ons row
  // comes back with the new registration, which is why it is counted after the wait.
  EXPECT_EQ("0", count("modes"));
  EXPECT_EQ("0", count("settings"));
  // Restarted: the add-on is registered anew.
  EXPECT_TRUE(testsupport::Eventually([this] { return Manager().IsReadyAudioDSPAddon(m_record); }));
  EXPECT_EQ("1", count("addons"));
}

TEST_F(DSPManagerTest, GuiInfosWhileInactive)
{
  for (int info = 1300; info <= 1306; ++info)
    EXPECT_FALSE(Manager().TranslateBoolInfo(info)) << info;
  for (int info = 1350; info <= 1360; ++info)
  {
    std::string text = "x";
    EXPECT_FALSE(Manager().TranslateCharInfo(info, text)) << info;
    EXPECT_EQ("", text) << info;
  }
  EXPECT_EQ(-1, Manager().LoadCurrentAudioSettings());
}

TEST_F(DSPManagerTest, MenuHooksByCategory)
{
  ASSERT_TRUE(StartWithAddon());
  ActiveAE::AE_DSP_ADDON wrapper;
  ASSERT_TRUE(Manager().GetAudioDSPAddon("adsp.test", wrapper));
  EXPECT_FALSE(Manager().HaveMenuHooks(3));
  // The third field is the category: 0 for hook 1, 3 for hook 2 and 2 for hook 3. Category 0
  // stands for every category.
  wrapper->AddMenuHook(AEDSPMenuHook{1, 30001, 0, 0, 0, {}});
  wrapper->AddMenuHook(AEDSPMenuHook{2, 30002, 3, 0, 0, {}});
  wrapper->AddMenuHook(AEDSPMenuHook{3, 30003, 2, 0, 0, {}});
  const int id = Manager().FindAudioDSPAddonId(m_record);

  // The entry of every category counts for each one.
  EXPECT_TRUE(Manager().HaveMenuHooks(3));
  // No hook has category 5; hook 1 with category 0 makes this true. GetMenuHooks is stricter: for
  // 3 it returns hook 2 without hook 1, and for 5 it returns false. Asked for 0, it returns all
  // three.
  EXPECT_TRUE(Manager().HaveMenuHooks(5));
  const auto ids = [](const std::vector<AEDSPMenuHook>& hooks) {
    std::vector<int> out;
    for (const AEDSPMenuHook& hook : hooks)
      out.push_back(hook.hookId);
    return out;
  };
  std::vector<AEDSPMenuHook> hooks;
  EXPECT_TRUE(Manager().GetMenuHooks(id, 0, hooks));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(hooks));
  hooks.clear();
  EXPECT_TRUE(Manager().GetMenuHooks(id, 3, hooks));
  EXPECT_EQ((std::vector<int>{2}), ids(hooks));
  hooks.clear();
  EXPECT_FALSE(Manager().GetMenuHooks(id, 5, hooks));
  EXPECT_FALSE(Manager().GetMenuHooks(-1, 0, hooks));
  EXPECT_TRUE(hooks.empty());
}

TEST_F(DSPManagerTest, TheAddonManagerReachesTheManager)
{
  ActiveAE::CActiveAEDSP* registered = nullptr;
  // Installed before the start, because the manager announces itself while it is being activated.
  m_dialogs.Update([&registered](AudioDSPManagerServices& services) {
    services.registerWithAddonManager = [&registered](ActiveAE::CActiveAEDSP& manager) {
      registered = &manager;
    };
  });
  ASSERT_TRUE(StartWithAddon());
  EXPECT_EQ(&Manager(), registered);

  // A DSP add-on installed later is registered when the set changes, and
  // only on that message.
  AddonRecord record;
  record.id = "adsp.second";
  record.name = "Second";
  record.type = 4;
  record.libPath = PEMTAR_TEST_DSP_ADDON;
  const AddonRecordPtr second = m_addons.Add(record);
  // A bare Observable is enough as the sender, as the message number decides: 1 is ignored, 2
  // makes the manager register new add-ons before Notify returns.
  Observable addonManager;
  Manager().Notify(addonManager, static_cast<ObservableMessage>(1));
  EXPECT_EQ(-1, Manager().FindAudioDSPAddonId(second));
  Manager().Notify(addonManager, static_cast<ObservableMessage>(2));
  // The id is the database row, and the later row gets the higher number.
  EXPECT_GT(Manager().FindAudioDSPAddonId(second), Manager().FindAudioDSPAddonId(m_record));
}
