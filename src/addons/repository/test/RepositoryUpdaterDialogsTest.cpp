// What a check tells the user on the real dialogs while the test's thread
// runs the frames: the question asked when an installed add-on turns broken
// (the updater's job waits for the answer without holding back other jobs,
// and yes disables the add-on), and the toast of offered updates.
#include "RepositoryFixture.h"
#include "addons/repository/RepositoryUpdater.h"
#include "core/FrameClock.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "gui/controls/GUIImage.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/JobManager.h"
#include "settings/Settings.h"
#include "testsupport/ShippedStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

using repotest::CRepositoryFixture;
using repotest::Offer;

namespace
{

// The check runs on an idle job worker, which a busy machine starves: the
// limit only ends a hang.
constexpr std::chrono::seconds CheckLimit{120};

// Labels 1 to 3 are read back by the tests, and buttons 10 and 11 are clicked as no and yes. The
// default control is 10, so focus starts on no.
const char* const YesNoBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="2"><width>400</width><height>40</height></control>
    <control type="label" id="3"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
    <control type="button" id="11"><width>200</width><height>40</height></control>
  </controls>)";

// Shows that a worker ran it. The flag is atomic because a worker writes it while the test's
// thread reads it, and it is held by reference, so it must outlive the job.
class CFlagJob : public CJob
{
public:
  explicit CFlagJob(std::atomic<bool>& done) : m_done(done) {}
  bool DoWork() override
  {
    m_done = true;
    return true;
  }

private:
  std::atomic<bool>& m_done;
};

class RepositoryUpdaterDialogsTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    ASSERT_TRUE(m_repo.ServerRunning()) << "nginx did not start";
    WriteWindow("DialogYesNo.xml", YesNoBody);
    // The plain pointer is kept to query the dialog from the frame callbacks; the fixture itself
    // never deletes it.
    CGUIWindowManager::GetInstance().Add(m_yesNo = new CGUIDialogYesNo());
  }

  // The repository installed with the add-ons it now offers.
  void InstallRepository()
  {
    // Offers must be published before this point to be in the index, and add-ons put in the home
    // folder before it are found when the manager starts again. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, since a failed ASSERT here only leaves this helper.
    m_repo.WriteIndex();
    m_repo.Folders().AddAddon("home", CRepositoryFixture::RepositoryId,
                              m_repo.RepositoryDescriptor());
    ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
    manager.DeInit();
    ASSERT_TRUE(manager.Init());
  }

  CRepositoryFixture m_repo;
  CGUIDialogYesNo* m_yesNo = nullptr;
};

TEST_F(RepositoryUpdaterDialogsTest, YesDisablesTheAddonAndOtherJobsGoOnMeanwhile)
{
  // Installed, and listed with a dependency nobody offers.
  const Offer needy("plugin.needy", "1.0.0", {{"script.missing", "1.0.0"}});
  // The installed descriptor and the listing come from the same offer, both 1.0.0, so no newer
  // version is involved and only the missing dependency can break the add-on.
  m_repo.Folders().AddAddon("home", needy.id, repotest::DescriptorOf(needy));
  m_repo.Publish(needy);
  ASSERT_NO_FATAL_FAILURE(InstallRepository());
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  // Without this the check for a disabled add-on at the end would prove nothing.
  ASSERT_FALSE(manager.IsAddonDisabled(needy.id));

  const auto folders = GetServices<AddonsDirectoryServices>();
  AddonRecord repository;
  repository.id = CRepositoryFixture::RepositoryId;
  ASSERT_TRUE(folders->checkRepository(repository, false));

  std::string asked;
  std::atomic<bool> otherJob{false};
  bool queued = false;
  // Runs on the test's thread once a frame. It has to return quickly, as the dialog only moves on
  // when the next frame comes.
  m_frames.onFrame = [&](int) {
    CGUIWindowManager::GetInstance().AfterRender();
    if (!m_yesNo->IsDialogRunning() || !m_yesNo->HasProcessed())
      return;
    // While the question waits, a job of the same kind of work runs.
    if (!queued)
    {
      // The question stays open over several frames, so this keeps the job from being added again
      // in each of them.
      queued = true;
      CJobManager::GetInstance().AddJob(new CFlagJob(otherJob), nullptr, JobPriority::LowPausable);
      return;
    }
    // The answer is held back until the other job has run, which proves that it ran while the
    // updater was still waiting. A filled text means yes was already clicked, so a dialog that is
    // still closing gets no second click.
    if (!otherJob || !asked.empty())
      return;
    asked = Text(*m_yesNo, 1) + "|" + Text(*m_yesNo, 2);
    Click(WindowDialogYesNo, 11);
  };
  // A wait of 0 only polls. A blocking wait would stop the frames on this thread, and with them
  // the click the updater's job is waiting for.
  EXPECT_TRUE(RunUntil([&] { return folders->waitForRepositoryChecks(0); }, CheckLimit));
  // The callback refers to locals of this test, so it is removed before they go out of scope.
  m_frames.onFrame = nullptr;

  EXPECT_TRUE(otherJob);
  EXPECT_EQ("plugin.needy|" + testsupport::ShippedEnglish(24104), asked);
  EXPECT_TRUE(manager.IsAddonDisabled(needy.id));
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  // The stored mark is separate from the disabled state: the database keeps the reason, the
  // manager keeps what the user's answer did.
  EXPECT_EQ("DEPSNOTMET", database.IsAddonBroken(needy.id));
}

// Broken for a reason of the repository's own: the question says so, and
// no keeps the add-on enabled while the mark is stored.
TEST_F(RepositoryUpdaterDialogsTest, NoKeepsAnAddonTheRepositoryMarkedBroken)
{
  Offer marked("plugin.marked");
  m_repo.Folders().AddAddon("home", marked.id, repotest::DescriptorOf(marked));
  // Set after the descriptor was written, so the installed copy carries no mark and the reason
  // reaches the updater through the index alone.
  marked.broken = "Superseded";
  m_repo.Publish(marked);
  ASSERT_NO_FATAL_FAILURE(InstallRepository());
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();

  const auto folders = GetServices<AddonsDirectoryServices>();
  AddonRecord repository;
  repository.id = CRepositoryFixture::RepositoryId;
  ASSERT_TRUE(folders->checkRepository(repository, false));

  std::string asked;
  m_frames.onFrame = [&](int) {
    CGUIWindowManager::GetInstance().AfterRender();
    if (!m_yesNo->IsDialogRunning() || !m_yesNo->HasProcessed() || !asked.empty())
      return;
    // Three labels are read here, because this question spreads over two lines below the add-on's
    // id. The text also serves as the sign that the question was answered.
    asked = Text(*m_yesNo, 1) + "|" + Text(*m_yesNo, 2) + "|" + Text(*m_yesNo, 3);
    Click(WindowDialogYesNo, 10);
  };
  EXPECT_TRUE(RunUntil([&] { return folders->waitForRepositoryChecks(0); }, CheckLimit));
  m_frames.onFrame = nullptr;

  EXPECT_EQ("plugin.marked|" + testsupport::ShippedEnglish(24096) + "|" +
                testsupport::ShippedEnglish(24097),
            asked);
  // Only the answer differs in effect: the reason is stored below just as it is after a yes.
  EXPECT_FALSE(manager.IsAddonDisabled(marked.id));
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  EXPECT_EQ("Superseded", database.IsAddonBroken(marked.id));
}

// "general.addonupdates" 1: the updates are told, not installed.
class RepositoryUpdateToastTest : public RepositoryUpdaterDialogsTest
{
protected:
  void SetUp() override
  {
    RepositoryUpdaterDialogsTest::SetUp();
    // A failed ASSERT in the base's SetUp returns from that function only, so without this the
    // rest would run on a half-built fixture.
    if (HasFatalFailure())
      return;
    const std::filesystem::path system = m_repo.Folders().Root("vrin") + "system";
    std::filesystem::create_directories(system);
    // The settings definitions are linked in from the data folder, and the link has to be there
    // before Initialize is called.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              system / "settings");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 1);
    WriteWindow("DialogKaiToast.xml", R"(<controls>
        <control type="image" id="400"><width>40</width><height>40</height></control>
        <control type="label" id="401"><width>400</width><height>40</height></control>
        <control type="label" id="402"><width>400</width><height>40</height></control>
      </controls>)");
  }
  void TearDown() override
  {
    ADDON::CRepositoryUpdater::GetInstance().SetClock(nullptr);
    // SetUp may have stopped before the settings were loaded. If they are loaded, 2 is set and the
    // schedule worked out again while they can still be read, so no timer stays armed for the next
    // test.
    if (CSettings::Get().IsInitialized())
    {
      CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 2);
      ADDON::CRepositoryUpdater::GetInstance().ScheduleUpdate();
      CSettings::Get().Uninitialize();
    }
    RepositoryUpdaterDialogsTest::TearDown();
  }

  // "icon|caption|text" of every queued toast; the queue is left empty.
  std::vector<std::string> TakeToasts()
  {
    std::vector<std::string> toasts;
    CGUIDialogKaiToast toast;
    for (;;)
    {
      // The loop ends at the first false from DoWork, so each round first moves the frame clock
      // ten seconds on; otherwise the time of the toast before could end it with others still
      // queued.
      m_frames.now += 10000;
      CFrameClock::AdvanceFrameClock(false, true, 0.0f, m_frames.now);
      if (!toast.DoWork())
        break;
      const auto* icon = dynamic_cast<const CGUIImage*>(toast.GetControl(400));
      toasts.push_back((icon != nullptr ? icon->GetFileName() : "<none>") + "|" + Text(toast, 401) +
                       "|" + Text(toast, 402));
    }
    return toasts;
  }

  void Check()
  {
    const auto folders = GetServices<AddonsDirectoryServices>();
    AddonRecord repository;
    repository.id = CRepositoryFixture::RepositoryId;
    ASSERT_TRUE(folders->checkRepository(repository, false));
    // Runs frames while it polls, as the check may need the test's thread.
    ASSERT_TRUE(RunUntil([&] { return folders->waitForRepositoryChecks(0); }, CheckLimit));
  }
};

TEST_F(RepositoryUpdateToastTest, OneUpdateIsToldByNameAndMoreAtOnce)
{
  // The queue outlives a single dialog object, so toasts left from earlier are dropped before the
  // first comparison.
  TakeToasts();
  for (const char* id : {"plugin.first", "plugin.second"})
  {
    m_repo.Folders().AddAddon("home", id, repotest::DescriptorOf(Offer(id, "1.0.0")));
    m_repo.Publish(Offer(id, "1.0.0"));
  }
  // One of the two offered newer.
  m_repo.Publish(Offer("plugin.first", "1.1.0"));
  ASSERT_NO_FATAL_FAILURE(InstallRepository());
  ASSERT_NO_FATAL_FAILURE(Check());
  // With the installed add-on's icon.
  ADDON::AddonPtr installed;
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().GetAddon("plugin.first", installed));
  EXPECT_EQ((std::vector<std::string>{installed->Icon() + "|plugin.first|" +
                                      testsupport::ShippedEnglish(24068)}),
            TakeToasts());

  // Both offered newer: one toast for all of them.
  m_repo.Publish(Offer("plugin.second", "1.2.0"));
  // Publishing alone does not reach the server's files. The new index has a new checksum, without
  // which the check would not read the listing again. Now 1.1.0 and 1.2.0 stand against two
  // installed 1.0.0.
  m_repo.WriteIndex();
  ASSERT_NO_FATAL_FAILURE(Check());
  EXPECT_EQ((std::vector<std::string>{"DefaultIconInfo.png|" + testsupport::ShippedEnglish(24001) +
                                      "|" + testsupport::ShippedEnglish(24061)}),
            TakeToasts());
  // Told, not installed.
  EXPECT_FALSE(CAddonInstaller::GetInstance().HasAnyJobs());
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().GetAddon("plugin.first", installed));
  EXPECT_EQ("1.0.0", installed->Version().asString());
}

} // namespace
