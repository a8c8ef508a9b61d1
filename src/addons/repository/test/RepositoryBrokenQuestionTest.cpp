// The question a check asks when an installed add-on turns broken, on the
// real yes/no dialog while the test's thread runs the frames: the updater's
// job waits for the answer without holding back other jobs, and yes
// disables the add-on.
#include "RepositoryFixture.h"
#include "addons/repository/RepositoryUpdater.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/JobManager.h"
#include "testsupport/ShippedStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using repotest::CRepositoryFixture;
using repotest::Offer;

namespace
{

// The test reads labels 1 and 2 and presses button 11, so these ids must stay. Focus starts on 10,
// so a yes can only come from the explicit click.
const char* const YesNoBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="2"><width>400</width><height>40</height></control>
    <control type="label" id="3"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
    <control type="button" id="11"><width>200</width><height>40</height></control>
  </controls>)";

// Raises the flag from a job worker. It keeps a reference, so the atomic has to outlive the job.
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

class RepositoryBrokenQuestionTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // A failed assertion here also keeps the test body from running. The window file is written
    // before the dialog is added.
    ASSERT_TRUE(m_repo.ServerRunning()) << "nginx did not start";
    WriteWindow("DialogYesNo.xml", YesNoBody);
    CGUIWindowManager::GetInstance().Add(m_yesNo = new CGUIDialogYesNo());
  }

  CRepositoryFixture m_repo;
  CGUIDialogYesNo* m_yesNo = nullptr;
};

TEST_F(RepositoryBrokenQuestionTest, YesDisablesTheAddonAndOtherJobsGoOnMeanwhile)
{
  // Installed, and listed with a dependency nobody offers.
  const Offer needy("plugin.needy", "1.0.0", {{"script.missing", "1.0.0"}});
  m_repo.Folders().AddAddon("home", needy.id, repotest::DescriptorOf(needy));
  m_repo.Publish(needy);
  m_repo.WriteIndex();
  m_repo.Folders().AddAddon("home", CRepositoryFixture::RepositoryId,
                            m_repo.RepositoryDescriptor());
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  // The fixture's constructor has already started the manager, before these two add-ons were
  // written, so it is restarted to find them.
  manager.DeInit();
  ASSERT_TRUE(manager.Init());
  // The add-on starts enabled, so the last checks show a change made by the answer.
  ASSERT_FALSE(manager.IsAddonDisabled(needy.id));

  const auto folders = GetServices<AddonsDirectoryServices>();
  AddonRecord repository;
  repository.id = CRepositoryFixture::RepositoryId;
  ASSERT_TRUE(folders->checkRepository(repository, false));

  std::string asked;
  std::atomic<bool> otherJob{false};
  bool queued = false;
  // Called on the test's thread for each frame. It goes through three states: wait until the
  // dialog is up, queue the flag job once, and answer once that job has run. If the waiting
  // question held back the worker, the flag would stay false, no click would come and the check
  // would not finish.
  m_frames.onFrame = [&](int) {
    CGUIWindowManager::GetInstance().AfterRender();
    if (!m_yesNo->IsDialogRunning() || !m_yesNo->HasProcessed())
      return;
    // While the question waits, a job of the same kind of work runs.
    if (!queued)
    {
      queued = true;
      CJobManager::GetInstance().AddJob(new CFlagJob(otherJob), nullptr, JobPriority::LowPausable);
      return;
    }
    // A filled text marks the question as answered, so later frames don't click again.
    if (!otherJob || !asked.empty())
      return;
    asked = Text(*m_yesNo, 1) + "|" + Text(*m_yesNo, 2);
    Click(WindowDialogYesNo, 11);
  };
  EXPECT_TRUE(RunUntil([&] { return folders->waitForRepositoryChecks(0); }));
  // The callback refers to locals of this test and must not outlive them.
  m_frames.onFrame = nullptr;

  EXPECT_TRUE(otherJob);
  EXPECT_EQ("plugin.needy|" + testsupport::ShippedEnglish(24104), asked);
  EXPECT_TRUE(manager.IsAddonDisabled(needy.id));
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  // The published descriptor has no broken element, so this reason comes from the check itself:
  // script.missing is offered nowhere.
  EXPECT_EQ("DEPSNOTMET", database.IsAddonBroken(needy.id));
}

} // namespace
