// The repository updater over a private nginx: checks that read the indexes
// only when the checksum files changed, failed checksums that keep the
// listing, art of raised versions due for a new hash check, broken marks,
// and the schedule on a clock the test sets.
#include "addons/repository/RepositoryUpdater.h"

#include "RepositoryFixture.h"
#include "addons/repository/RepositoryUpdateJob.h"
#include "core/Log.h"
#include "filesystem/CurlServices.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "jobs/JobManager.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureDatabase.h"
#include "pictures/lib/TextureDetails.h"
#include "testsupport/LogCapture.h"
#include "testsupport/LoopbackListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

using namespace ADDON;
using repotest::CRepositoryFixture;
using repotest::Offer;

namespace
{

class RepositoryUpdaterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_repo.ServerRunning()) << "nginx did not start";
    ASSERT_TRUE(m_log.IsOpen());
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  }

  // The repository add-on installed with nothing stored of it yet.
  void InstallRepository()
  {
    m_repo.WriteIndex();
    m_repo.Folders().AddAddon("home", CRepositoryFixture::RepositoryId,
                              m_repo.RepositoryDescriptor());
    CAddonMgr& manager = CAddonMgr::GetInstance();
    manager.DeInit();
    ASSERT_TRUE(manager.Init());
  }

  // One check through the slot the add-on folders call, run to its end.
  void Check()
  {
    const auto folders = GetServices<AddonsDirectoryServices>();
    AddonRecord record;
    record.id = CRepositoryFixture::RepositoryId;
    ASSERT_TRUE(folders->checkRepository(record, false));
    // The check runs on an idle job worker, which a busy machine starves.
    ASSERT_TRUE(folders->waitForRepositoryChecks(120000));
  }

  std::string StoredChecksum()
  {
    CAddonDatabase database;
    std::string checksum;
    if (!database.Open() ||
        database.GetRepoChecksum(CRepositoryFixture::RepositoryId, checksum) < 0)
      return "<none>";
    return checksum;
  }

  size_t Listed()
  {
    CAddonDatabase database;
    VECADDONS addons;
    if (database.Open())
      database.GetRepositoryContent(CRepositoryFixture::RepositoryId, addons);
    return addons.size();
  }

  size_t IndexFetches() const
  {
    return testsupport::CountOf(repotest::Nginx().AccessLog(),
                                "/" + m_repo.Name() + "/addons.xml ");
  }

  CRepositoryFixture m_repo;
  testsupport::CLogCapture m_log;
};

TEST_F(RepositoryUpdaterTest, IndexesAreReadOnlyWhenTheirChecksumsChange)
{
  m_repo.Publish(Offer("plugin.offered"));
  InstallRepository();

  const size_t before = IndexFetches();
  Check();
  EXPECT_EQ(testsupport::ReadFile(m_repo.Served("addons.xml.md5")), StoredChecksum());
  EXPECT_EQ(1U, Listed());
  EXPECT_EQ(before + 1, IndexFetches());

  Check();
  EXPECT_TRUE(m_log.Has("CRepositoryUpdateJob[repository.test] checksum not changed."));
  EXPECT_EQ(before + 1, IndexFetches());

  // A readable but empty checksum fails the check and keeps the listing.
  testsupport::WriteFile(m_repo.Served("addons.xml.md5"), "");
  Check();
  EXPECT_TRUE(m_log.Has("CRepositoryUpdateJob[repository.test] failed read checksum for "
                        "directory '" +
                        m_repo.Url("addons.xml") + "'"));
  EXPECT_EQ(1U, Listed());
  EXPECT_EQ(before + 1, IndexFetches());
}

TEST_F(RepositoryUpdaterTest, RepositoryWithoutChecksumIsReadEveryTime)
{
  m_repo.Publish(Offer("plugin.offered"));
  m_repo.WriteIndex();
  std::string descriptor = m_repo.RepositoryDescriptor();
  const std::string checksum = "<checksum>" + m_repo.Url("addons.xml.md5") + "</checksum>";
  descriptor.erase(descriptor.find(checksum), checksum.size());
  m_repo.Folders().AddAddon("home", CRepositoryFixture::RepositoryId, descriptor);
  CAddonMgr::GetInstance().DeInit();
  ASSERT_TRUE(CAddonMgr::GetInstance().Init());

  const size_t before = IndexFetches();
  Check();
  Check();
  EXPECT_EQ(before + 2, IndexFetches());
  EXPECT_EQ("", StoredChecksum());
}

// A check the user asks for says what it checked and found: the updates
// of a repository that answered, or that it could not be reached.
TEST_F(RepositoryUpdaterTest, ACheckTheUserAsksForSaysWhatItFound)
{
  m_repo.Publish(Offer("plugin.offered"));
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  struct Case
  {
    const char* what;
    std::string descriptor;
    const char* said;
  };
  const Case cases[] = {
      {"answering", m_repo.RepositoryDescriptor(),
       "CRepositoryUpdater: checked repository.test: 0 updates available"},
      {"offline",
       addonstest::Descriptor(
           CRepositoryFixture::RepositoryId,
           "<extension point=\"vrin.addon.repository\" name=\"Away\"><dir><info>" + closed +
               "/addons.xml</info><checksum>" + closed +
               "/addons.xml.md5</checksum><datadir zip=\"true\">" + closed +
               "/data</datadir></dir></extension>" + addonstest::AllPlatforms()),
       "CRepositoryUpdater: checked repository.test: the repository could not be reached"},
  };
  m_repo.WriteIndex();
  for (const Case& c : cases)
  {
    m_repo.Folders().AddAddon("home", CRepositoryFixture::RepositoryId, c.descriptor);
    CAddonMgr& manager = CAddonMgr::GetInstance();
    manager.DeInit();
    ASSERT_TRUE(manager.Init());
    AddonPtr addon;
    ASSERT_TRUE(manager.GetAddon(CRepositoryFixture::RepositoryId, addon, ADDON_REPOSITORY, true));
    const auto repository = std::dynamic_pointer_cast<CRepository>(addon);
    ASSERT_NE(nullptr, repository);
    CRepositoryUpdater& updater = CRepositoryUpdater::GetInstance();
    ASSERT_TRUE(updater.CheckForUpdates(repository, true)) << c.what;
    ASSERT_TRUE(updater.WaitForChecks(120000)) << c.what;
    EXPECT_EQ(1U, m_log.Count(c.said)) << c.what << ": " << m_log.Text();
    // A check of the schedule says nothing.
    updater.CheckForUpdates(repository, false);
    ASSERT_TRUE(updater.WaitForChecks(120000)) << c.what;
    EXPECT_EQ(1U, m_log.Count(c.said)) << c.what;
  }
}

TEST_F(RepositoryUpdaterTest, RaisedVersionsMakeTheirArtDueForAHashCheck)
{
  // The texture database as the program registers it.
  WirePictures();
  CDatabaseManager::GetInstance().Initialize(false);
  m_repo.Publish(Offer("plugin.raised", "1.0.0"));
  m_repo.Publish(Offer("plugin.same", "1.0.0"));
  InstallRepository();
  Check();

  CAddonDatabase addons;
  ASSERT_TRUE(addons.Open());
  AddonPtr raised;
  AddonPtr same;
  ASSERT_TRUE(addons.GetAddon("plugin.raised", raised));
  ASSERT_TRUE(addons.GetAddon("plugin.same", same));
  addons.Close();
  CTextureDatabase textures;
  ASSERT_TRUE(textures.Open());
  CTextureDetails details;
  details.file = "a/b.png";
  details.hash = "hash";
  for (const std::string& url : {raised->Icon(), raised->FanArt(), same->Icon()})
    ASSERT_TRUE(textures.AddCachedTexture(url, details)) << url;

  // A new index: the raised add-on at 1.1.0, the other unchanged.
  m_repo.Publish(Offer("plugin.raised", "1.1.0"));
  m_repo.WriteIndex();
  Check();

  // A lookup hands out the stored hash only when a hash check is due.
  struct Case
  {
    std::string url;
    bool due;
  };
  for (const Case& c :
       {Case{raised->Icon(), true}, Case{raised->FanArt(), true}, Case{same->Icon(), false}})
  {
    CTextureDetails found;
    ASSERT_TRUE(textures.GetCachedTexture(c.url, found)) << c.url;
    EXPECT_EQ(c.due ? "hash" : "", found.hash) << c.url;
  }
  EXPECT_TRUE(m_log.Has("CRepository: invalidating cached art for 'plugin.raised'"));
  EXPECT_FALSE(m_log.Has("invalidating cached art for 'plugin.same'"));
}

TEST_F(RepositoryUpdaterTest, BrokenMarksFollowTheDependencies)
{
  // Installed, and listed with a dependency nobody offers.
  Offer needy("plugin.needy", "1.0.0", {{"script.missing", "1.0.0"}});
  m_repo.Folders().AddAddon("home", needy.id, repotest::DescriptorOf(needy));
  m_repo.Publish(needy);
  InstallRepository();
  Check();
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  EXPECT_EQ("DEPSNOTMET", database.IsAddonBroken("plugin.needy"));
  EXPECT_TRUE(m_log.Has("CRepositoryUpdateJob[repository.test] addon 'plugin.needy' marked "
                        "broken. reason: \"DEPSNOTMET\""));

  // Its dependency is now offered too: the mark goes.
  m_repo.Publish(Offer("script.missing"));
  m_repo.WriteIndex();
  Check();
  EXPECT_EQ("", database.IsAddonBroken("plugin.needy"));
  EXPECT_TRUE(m_log.Has("CRepositoryUpdateJob[repository.test] addon 'plugin.needy' unbroken"));
}

TEST_F(RepositoryUpdaterTest, TheScheduleFollowsTheEarliestCheckOfTheCurrentVersion)
{
  // Without an enabled repository nothing is armed.
  CRepositoryUpdater& updater = CRepositoryUpdater::GetInstance();
  updater.ScheduleUpdate();
  EXPECT_EQ(0U, updater.ArmedDelay());

  m_repo.Publish(Offer("plugin.offered"));
  InstallRepository();
  EXPECT_FALSE(updater.LastUpdated().IsValid());
  Check();
  const CDateTime checked = updater.LastUpdated();
  ASSERT_TRUE(checked.IsValid());

  CDateTimeSpan hour;
  hour.SetDateTimeSpan(0, 1, 0, 0);
  updater.SetClock([&] { return checked + hour; });
  updater.ScheduleUpdate();
  EXPECT_EQ(23 * 3600 * 1000U, updater.ArmedDelay());

  // Checked with an older version of the repository: due at once.
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  ASSERT_TRUE(database.SetLastChecked(CRepositoryFixture::RepositoryId, AddonVersion("0.0.1"),
                                      checked.GetAsDBDateTime()));
  EXPECT_FALSE(updater.LastUpdated().IsValid());
  // Its stamp garbled: never checked either.
  ASSERT_TRUE(database.SetLastChecked(CRepositoryFixture::RepositoryId,
                                      m_repo.Repository()->Version(), "garbled"));
  EXPECT_FALSE(updater.LastUpdated().IsValid());
  updater.SetClock(nullptr);
}

// A server that accepts and never answers.
constexpr const char* SilentServer = R"(
import socket, time
s = socket.socket()
s.bind(('127.0.0.1', 0))
s.listen(8)
print('PORT', s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
)";

class CountedJob : public CJob
{
public:
  explicit CountedJob(std::atomic<bool>& done) : m_done(done) {}
  bool DoWork() override
  {
    m_done = true;
    return true;
  }

private:
  std::atomic<bool>& m_done;
};

TEST_F(RepositoryUpdaterTest, SilentRepositoryHoldsNeitherTheUpdaterNorOtherJobs)
{
  testsupport::CTempFolder folder{"pemtar-silent"};
  testsupport::WriteFile(folder.Root() / "silent.py", SilentServer);
  testsupport::CPythonServer server((folder.Root() / "silent.py").string());
  ASSERT_TRUE(server.Running());
  // A short stall limit keeps the test short; the job ends through it.
  testsupport::CScopedServices<CurlServices> curl;
  curl.Update([](CurlServices& table) { table.getLowSpeedTime = [] { return 2; }; });

  m_repo.Folders().AddAddon(
      "home", CRepositoryFixture::RepositoryId,
      addonstest::Descriptor(
          CRepositoryFixture::RepositoryId,
          "<extension point=\"vrin.addon.repository\" name=\"Silent\"><dir><info>" +
              server.Url("addons.xml") + "</info><checksum>" + server.Url("addons.xml.md5") +
              "</checksum><datadir zip=\"true\">" + server.Url("data") +
              "</datadir></dir></extension>" + addonstest::AllPlatforms()));
  CAddonMgr::GetInstance().DeInit();
  ASSERT_TRUE(CAddonMgr::GetInstance().Init());

  CRepositoryUpdater& updater = CRepositoryUpdater::GetInstance();
  updater.CheckForUpdates(false);
  // While it waits, a second request comes back and starts nothing: the
  // first check still waits on the silent server when it has.
  updater.CheckForUpdates(false);
  EXPECT_FALSE(updater.WaitForChecks(100));

  std::atomic<bool> cached{false};
  CJobManager::GetInstance().AddJob(new CountedJob(cached), nullptr, JobPriority::LowPausable);
  EXPECT_TRUE(testsupport::Eventually([&] { return cached.load(); }));

  EXPECT_TRUE(updater.WaitForChecks(120000));
  EXPECT_EQ(1U, m_log.Count("CRepositoryUpdateJob[repository.test] checking for updates."));
  EXPECT_TRUE(m_log.Has("CRepositoryUpdateJob[repository.test] failed read checksum"));
}

TEST(RepositoryUpdaterScheduleTest, NextCheckIsADayAfterThePreviousAndNeverLater)
{
  const CDateTime now(2026, 6, 15, 12, 0, 0);
  struct Case
  {
    const char* name;
    CDateTime previous;
    unsigned int delay;
  };
  const Case cases[] = {
      {"never checked", CDateTime(), 1},
      {"an hour ago", CDateTime(2026, 6, 15, 11, 0, 0), 23 * 3600 * 1000U},
      {"two days ago", CDateTime(2026, 6, 13, 12, 0, 0), 1},
      {"just now", now, 24 * 3600 * 1000U},
      {"clock set back a month", CDateTime(2026, 7, 15, 12, 0, 0), 24 * 3600 * 1000U},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.delay, CRepositoryUpdater::DelayUntilNext(c.previous, now)) << c.name;
}

} // namespace
