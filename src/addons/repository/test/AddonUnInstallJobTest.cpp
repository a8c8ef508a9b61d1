// Removing installed add-ons through the job: their folders, favourites,
// database rows (read back with sqlite3) and events; shipped add-ons stay.
#include "addons/repository/AddonUnInstallJob.h"

#include "RepositoryFixture.h"
#include "addons/repository/AddonEvents.h"
#include "database/test/SqliteTool.h"
#include "filesystem/library/Favourites.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ADDON;
using repotest::CRepositoryFixture;
using repotest::Offer;
namespace fs = std::filesystem;

namespace
{

// Uninstall runs the real job from start to end, and the tests then look at the disk, the database
// file, the favourites and the log for what is left.
class AddonUnInstallJobTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_repo.ServerRunning()) << "nginx did not start"; }

  std::string Database() const { return m_repo.Folders().Root("profile") + "Database/Addons20.db"; }
  // Tests write this file directly and read it back either through CFavourites or as raw text.
  std::string Favourites() const { return m_repo.Folders().Root("profile") + "favourites.xml"; }
  // Counts the add-on's rows in a table that has an addonID column; the tests use it for disabled,
  // blacklist and repo.
  size_t Rows(const std::string& table, const std::string& id) const
  {
    return dbtest::Sqlite3Rows(Database(),
                               "SELECT * FROM " + table + " WHERE addonID = '" + id + "'")
        .size();
  }

  // The job as the information dialog runs it: on a worker, with the
  // installer as its completion callback.
  bool Uninstall(const std::string& id)
  {
    // The last argument, false, lets disabled add-ons be found too, which is needed because one
    // test disables its add-on before removing it. An id that isn't found returns false without
    // any job being started.
    AddonPtr addon;
    if (!CAddonMgr::GetInstance().GetAddon(id, addon, ADDON_UNKNOWN, false))
      return false;
    // -1 while the job is still out, then 0 for failure or 1 for success.
    std::atomic<int> result{-1};
    struct Callback : IJobCallback
    {
      explicit Callback(std::atomic<int>& r) : outcome(r) {}
      void OnJobComplete(unsigned int jobID, bool success, CJob* job) override
      {
        // The installer is told first and the outcome stored second: storing it ends the polling
        // in Uninstall, and by then the installer's own handling has to be done.
        CAddonInstaller::GetInstance().OnJobComplete(jobID, success, job);
        outcome = success ? 1 : 0;
      }
      std::atomic<int>& outcome;
    } callback(result);
    // The job is handed over to the manager and not deleted here. The callback stays on this stack
    // frame, which is why the function must wait for it below.
    CJobManager::GetInstance().AddJob(new CAddonUnInstallJob(addon), &callback, JobPriority::Low);
    testsupport::Eventually([&] { return result >= 0; }, std::chrono::seconds(120));
    // The outcome becomes visible while OnJobComplete may still be running. Returning at that
    // point would destroy the callback and the result under the worker, so this waits until the
    // manager is done with them.
    CJobManager::GetInstance().WaitForCallbacks(&callback);
    // A job that never reported leaves -1, which reads as a failure just like 0.
    return result == 1;
  }

  CRepositoryFixture m_repo;
};

// PointsInto is given only strings, so no add-on has to be installed.
TEST_F(AddonUnInstallJobTest, FavouritesNamingTheAddonAsAWhole)
{
  // The closing slash matters: without it, the folder of plugin.video.foobar would begin with the
  // same text.
  const std::string folder = "special://home/addons/plugin.video.foo/";
  // The id has to match as a whole. plugin.video.foobar merely starts with it, plugin.video.fo is
  // shorter, and /media/plugin.video.foo.mkv contains it only as part of a file name outside the
  // add-on's folder.
  struct Case
  {
    std::string favourite;
    bool points;
  } cases[] = {
      {"ActivateWindow(10025,\"plugin://plugin.video.foo/\",return)", true},
      {"ActivateWindow(10025,\"plugin://plugin.video.foo/?mode=1\",return)", true},
      {"ActivateWindow(10025,\"plugin://plugin.video.foo\",return)", true},
      {"RunAddon(plugin.video.foo)", true},
      {"RunAddon(\"plugin.video.foo\")", true},
      {"RunScript(plugin.video.foo,arg)", true},
      {"PlayMedia(\"special://home/addons/plugin.video.foo/resources/intro.mp4\")", true},
      {"ActivateWindow(10025,\"plugin://plugin.video.foobar/\",return)", false},
      {"RunAddon(plugin.video.foobar)", false},
      {"PlayMedia(\"special://home/addons/plugin.video.foobar/intro.mp4\")", false},
      {"ActivateWindow(10025,\"plugin://plugin.video.fo/\",return)", false},
      {"PlayMedia(\"/media/plugin.video.foo.mkv\")", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.points, CAddonUnInstallJob::PointsInto(c.favourite, "plugin.video.foo", folder))
        << c.favourite;
}

TEST_F(AddonUnInstallJobTest, RemovesTheAddonAndWhatIsKeptOfIt)
{
  m_repo.Publish(Offer{"plugin.video.foo"});
  // A neighbour whose id begins with the id being removed; it and its favourite must survive.
  m_repo.Publish(Offer{"plugin.video.foobar"});
  ASSERT_TRUE(m_repo.StartRepository());
  for (const char* id : {"plugin.video.foo", "plugin.video.foobar"})
    ASSERT_TRUE(CAddonInstaller::GetInstance().InstallLatest(id));
  ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());
  ASSERT_TRUE(m_repo.IsInstalled("plugin.video.foo"));
  CAddonMgr& manager = CAddonMgr::GetInstance();
  // Disabling and blacklisting each leave a row. Asserting one row in each table now is what gives
  // the later counts of zero their meaning.
  ASSERT_TRUE(manager.DisableAddon("plugin.video.foo"));
  ASSERT_TRUE(manager.AddToUpdateBlacklist("plugin.video.foo"));
  ASSERT_EQ(1u, Rows("disabled", "plugin.video.foo"));
  ASSERT_EQ(1u, Rows("blacklist", "plugin.video.foo"));

  const std::string kept =
      "  <favourite name=\"Foobar\">ActivateWindow(10025,&quot;plugin://plugin.video.foobar/&quot;,"
      "return)</favourite>\n"
      "  <favourite name=\"Film\">PlayMedia(&quot;/media/film.mkv&quot;)</favourite>\n";
  testsupport::WriteFile(
      Favourites(),
      "<favourites>\n"
      "  <favourite name=\"Foo\">ActivateWindow(10025,&quot;plugin://plugin.video.foo/&quot;,"
      "return)</favourite>\n"
      "  <favourite name=\"Foo again\">RunAddon(plugin.video.foo)</favourite>\n" +
          kept + "</favourites>\n");

  testsupport::CLogCapture log;
  EXPECT_TRUE(Uninstall("plugin.video.foo"));
  EXPECT_FALSE(fs::exists(m_repo.InstalledFolder("plugin.video.foo")));
  EXPECT_FALSE(m_repo.IsInstalled("plugin.video.foo"));
  EXPECT_TRUE(m_repo.IsInstalled("plugin.video.foobar"));
  CFileItemList favourites;
  CFavourites::Load(favourites);
  ASSERT_EQ(2, favourites.Size());
  EXPECT_EQ("Foobar", favourites[0]->GetLabel());
  EXPECT_EQ("Film", favourites[1]->GetLabel());
  EXPECT_EQ(0u, Rows("disabled", "plugin.video.foo"));
  EXPECT_EQ(0u, Rows("blacklist", "plugin.video.foo"));
  // The manager's own answer is checked besides the table, since a deleted row alone would not
  // show that the running program has forgotten the entry.
  EXPECT_FALSE(manager.IsBlacklisted("plugin.video.foo"));
  EXPECT_TRUE(log.Has("Event: plugin.video.foo: " + Localized(24144))) << log.Text();

  // Installed again, it comes back enabled and not blacklisted.
  ASSERT_TRUE(CAddonInstaller::GetInstance().InstallLatest("plugin.video.foo"));
  ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());
  AddonPtr again;
  // With true as the last argument only an enabled add-on is returned, so a leftover disabled
  // state would fail here.
  EXPECT_TRUE(manager.GetAddon("plugin.video.foo", again, ADDON_UNKNOWN, true));
  EXPECT_FALSE(manager.IsBlacklisted("plugin.video.foo"));

  // None of the favourites left names it: the file is not rewritten.
  const std::string before = testsupport::ReadFile(Favourites());
  EXPECT_TRUE(Uninstall("plugin.video.foo"));
  EXPECT_EQ(before, testsupport::ReadFile(Favourites()));
}

TEST_F(AddonUnInstallJobTest, RepositoryGoesWithItsListing)
{
  m_repo.Publish(Offer{"plugin.listed"});
  ASSERT_TRUE(m_repo.StartRepository());
  // Shows that StartRepository recorded the repository, so that the zero after the removal is a
  // real change.
  ASSERT_EQ(1u, Rows("repo", CRepositoryFixture::RepositoryId));
  EXPECT_TRUE(Uninstall(CRepositoryFixture::RepositoryId));
  EXPECT_EQ(0u, Rows("repo", CRepositoryFixture::RepositoryId));
  EXPECT_FALSE(fs::exists(m_repo.InstalledFolder(CRepositoryFixture::RepositoryId)));
  AddonPtr offered;
  CAddonDatabase database;
  ASSERT_TRUE(database.Open());
  EXPECT_FALSE(database.GetAddon("plugin.listed", offered));
}

// No repository offers this add-on, so the details for the removal event have to come from the
// installed add-on itself.
TEST_F(AddonUnInstallJobTest, LocalInstallIsRecordedWithItsOwnRecord)
{
  ASSERT_TRUE(m_repo.StartRepository());
  const fs::path folder = m_repo.WriteAddonFolder(Offer{"plugin.from.zip"});
  testsupport::CTempFolder picked("pemtar-picked");
  const std::string zip = picked.Path("plugin.from.zip.zip");
  // The top folder carries the add-on's id, as InstallFromArchive demands.
  ASSERT_TRUE(repotest::Zip(zip, {"tree|plugin.from.zip|" + folder.string()}));
  ASSERT_TRUE(CAddonInstaller::GetInstance().InstallFromArchive(zip));
  ASSERT_TRUE(CRepositoryFixture::WaitForInstalls());
  ASSERT_TRUE(m_repo.IsInstalled("plugin.from.zip"));

  // Begun after the install, so that the event looked for belongs to the removal.
  testsupport::CLogCapture log;
  EXPECT_TRUE(Uninstall("plugin.from.zip"));
  EXPECT_TRUE(log.Has("Event: plugin.from.zip: " + Localized(24144))) << log.Text();
  EXPECT_FALSE(fs::exists(m_repo.InstalledFolder("plugin.from.zip")));
}

// The add-on lies under the vrin root instead of home. The job must fail, leave the files in place
// and keep the add-on registered.
TEST_F(AddonUnInstallJobTest, ShippedAddonsAreNeverDeleted)
{
  const std::string shipped = m_repo.Folders().AddAddon(
      "vrin", "plugin.shipped", repotest::DescriptorOf(Offer{"plugin.shipped"}));
  ASSERT_TRUE(m_repo.StartRepository());
  testsupport::CLogCapture log;
  // False alone could also mean that the add-on was not found or that the job never finished. The
  // log line checked at the end proves that the job ran and did not delete it.
  EXPECT_FALSE(Uninstall("plugin.shipped"));
  EXPECT_TRUE(fs::exists(shipped + "/addon.xml"));
  EXPECT_TRUE(m_repo.IsInstalled("plugin.shipped"));
  EXPECT_TRUE(log.Has("CAddonUnInstallJob[plugin.shipped]: could not delete addon data."));
}

} // namespace
