// The application's library entry points over a stand-in of the music
// scanner and the video library queue (the libraries are not built yet),
// and the closing of network shares against real NFS and SSH servers.

#include "application/Application.h"
#include "application/ApplicationPowerServices.h"
#include "application/ApplicationServices.h"
#include "application/LibraryScanServices.h"
#include "application/ServiceWiring.h"
#include "core/Log.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/NfsConnection.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SFTPSession.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/URL.h"
#include "platform/win32/PowerManagerServices.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NfsServer.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/SshServer.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Replaces the scanner and the queue with functions that write each request into m_calls as a line
// of text, and that answer "busy" from two flags. A test sets the settings or flags, calls the
// application and compares the lines, so order, arguments and absence of calls are all checked at
// once.
class ApplicationLibrariesTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    m_library.Update([this](LibraryScanServices& table) {
      // The flag is read when the application asks, so a test can start and end a scan halfway by
      // changing m_musicScanning.
      table.isMusicScanning = [this] { return m_musicScanning; };
      // Path, flags and progress all go into the line. For example ("p", 3, false) becomes "music
      // scan 'p' 3 in the background".
      table.startMusicScan = [this](const std::string& path, int flags, bool progress) {
        m_calls.push_back("music scan '" + path + "' " + std::to_string(flags) +
                          (progress ? " with progress" : " in the background"));
      };
      table.stopMusicScan = [this] { m_calls.push_back("music stop"); };
      table.cleanMusicDatabase = [this] { m_calls.push_back("music clean with progress"); };
      table.cleanMusicInBackground = [this] { m_calls.push_back("music clean in the background"); };
      // " all" is added when scanAll is set. The start-up cases expect lines without it, so they
      // also check that those scans do not ask for everything.
      table.queueVideoScan = [this](const std::string& path, bool scanAll, bool progress) {
        m_calls.push_back("video scan '" + path + "'" + (scanAll ? " all" : "") +
                          (progress ? " with progress" : " in the background"));
      };
      table.isVideoQueueBusy = [this] { return m_videoQueueBusy; };
      table.cleanVideoLibraryModal = [this] { m_calls.push_back("video clean with progress"); };
      table.queueVideoCleanup = [this] { m_calls.push_back("video clean queued"); };
    });
  }

  static CApplication& App() { return CApplication::GetInstance(); }
  static CSettings& Settings() { return CSettings::Get(); }

  testsupport::CScopedServices<LibraryScanServices> m_library;
  std::vector<std::string> m_calls;
  bool m_musicScanning = false;
  bool m_videoQueueBusy = false;
};

TEST_F(ApplicationLibrariesTest, MusicScanFlagsFollowTheSettings)
{
  // With 0 given, the flags are put together from the settings: 1 for downloading information, 2
  // for running in the background. A user's scan goes to the background when the setting says so,
  // giving 1 + 2 = 3 in the second case; one not started by the user does so even with the setting
  // off, giving 2 in the fourth. Progress is shown when 2 is not among the flags.
  struct Case
  {
    bool userInitiated;
    int flags;
    bool downloadInfo;
    bool backgroundUpdate;
    const char* call;
  };
  const Case cases[] = {
      {true, 0, true, false, "music scan 'p' 1 with progress"},
      {true, 0, true, true, "music scan 'p' 3 in the background"},
      {true, 0, false, false, "music scan 'p' 0 with progress"},
      {false, 0, false, false, "music scan 'p' 2 in the background"},
      {false, 0, true, false, "music scan 'p' 3 in the background"},
      // Flags given are the caller's: the settings add nothing.
      {true, 1, false, true, "music scan 'p' 1 with progress"},
      {false, 2, true, false, "music scan 'p' 2 in the background"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.call);
    Settings().SetBool(CSettings::SETTING_MUSICLIBRARY_DOWNLOADINFO, c.downloadInfo);
    Settings().SetBool(CSettings::SETTING_MUSICLIBRARY_BACKGROUNDUPDATE, c.backgroundUpdate);
    // The record is emptied for each case, because the comparison is with the whole list and not
    // with its last line.
    m_calls.clear();
    EXPECT_TRUE(App().StartMusicScan("p", c.userInitiated, c.flags));
    EXPECT_EQ(m_calls, std::vector<std::string>{c.call});
  }
}

TEST_F(ApplicationLibrariesTest, NothingStartsWhileAScanRuns)
{
  // With no scan running the stop is not passed on to the scanner at all.
  App().StopMusicScan();
  EXPECT_TRUE(m_calls.empty()) << "no scan to stop";

  m_musicScanning = true;
  EXPECT_TRUE(App().IsMusicScanning());
  // The power services answer from the same scanner state as the application, so a change of one
  // flag must show in both.
  EXPECT_TRUE(GetServices<ApplicationPowerServices>()->isMusicScanning())
      << "the idle shutdown waits for it";
  EXPECT_FALSE(App().StartMusicScan("", true, 0));
  // Neither form of clean-up may reach the scanner while a scan runs. The list is checked after
  // both calls, and then again after the stop, which must be the sole entry.
  App().StartMusicCleanup(true);
  App().StartMusicCleanup(false);
  EXPECT_TRUE(m_calls.empty());
  App().StopMusicScan();
  EXPECT_EQ(m_calls, std::vector<std::string>{"music stop"});

  m_musicScanning = false;
  m_calls.clear();
  App().StartMusicCleanup(true);
  App().StartMusicCleanup(false);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"music clean with progress",
                                               "music clean in the background"}));

  // A user's video clean-up waits for the queue; a background one queues.
  m_calls.clear();
  m_videoQueueBusy = true;
  EXPECT_TRUE(GetServices<ApplicationPowerServices>()->hasVideoLibraryJobs());
  // Leaves no line while the queue is busy, whereas the background request is queued regardless.
  // The later call, made once the queue is free, is the one that produces "with progress", which
  // is why three calls give two lines.
  App().StartVideoCleanup(true);
  App().StartVideoCleanup(false);
  m_videoQueueBusy = false;
  App().StartVideoCleanup(true);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"video clean queued", "video clean with progress"}));
}

TEST_F(ApplicationLibrariesTest, StartupScansFollowTheirSettingsFromBothCallers)
{
  // The four settings that decide the scans, and the calls they must lead to. The third case scans
  // both libraries, video first, and shows that the background setting of one does not affect the
  // other. Music with its background setting off gives flags 0 with progress, so these scans are
  // treated like a user's own.
  struct Case
  {
    bool video;
    bool videoBackground;
    bool music;
    bool musicBackground;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {false, false, false, false, {}},
      {true, false, false, false, {"video scan '' with progress"}},
      {true,
       true,
       true,
       false,
       {"video scan '' in the background", "music scan '' 0 with progress"}},
      {false, false, true, true, {"music scan '' 2 in the background"}},
  };
  // At start-up and after a wake.
  const std::vector<void (*)()> callers = {
      [] { GetServices<ApplicationServices>()->updateLibraries(); },
      [] { GetServices<PowerManagerServices>()->updateLibraries(); }};
  for (const Case& c : cases)
  {
    Settings().SetBool(CSettings::SETTING_VIDEOLIBRARY_UPDATEONSTARTUP, c.video);
    Settings().SetBool(CSettings::SETTING_VIDEOLIBRARY_BACKGROUNDUPDATE, c.videoBackground);
    Settings().SetBool(CSettings::SETTING_MUSICLIBRARY_UPDATEONSTARTUP, c.music);
    Settings().SetBool(CSettings::SETTING_MUSICLIBRARY_BACKGROUNDUPDATE, c.musicBackground);
    // Kept off so that the music flags show the background choice alone: 0 or 2.
    Settings().SetBool(CSettings::SETTING_MUSICLIBRARY_DOWNLOADINFO, false);
    for (auto caller : callers)
    {
      // Makes sure the application exists before the record is cleared and the log capture begins,
      // so that both hold just what the caller brings about.
      App();
      m_calls.clear();
      testsupport::CLogCapture log;
      caller();
      EXPECT_EQ(m_calls, c.calls);
      // Compares the presence of the log line with the setting, so a scan that is switched off
      // must not be announced either.
      EXPECT_EQ(log.Has("CApplication::UpdateLibraries: Starting video library startup scan"),
                c.video);
      EXPECT_EQ(log.Has("CApplication::UpdateLibraries: Starting music library startup scan"),
                c.music);
    }
  }
}

// Before Create stores the main thread no thread is the application's; a
// listing on such a thread never waits behind the busy dialog.
TEST(ApplicationThreadTest, NoThreadIsTheApplicationsBeforeCreate)
{
  // The application is one per process. If another test in the same run has created it, the state
  // this test needs can no longer be reached, so it is skipped.
  if (CApplication::Created() != nullptr)
    GTEST_SKIP() << "an earlier test created the application";
  EXPECT_FALSE(CApplication::GetInstance().IsCurrentThread());
  // Starts as true, so that a false afterwards can only come from the thread's own answer. The
  // join in the same statement keeps the captured reference valid.
  bool other = true;
  std::thread([&other] { other = CApplication::GetInstance().IsCurrentThread(); }).join();
  EXPECT_FALSE(other);
}

// Before the machine sleeps every share connection goes: the NFS contexts
// of every export and the SFTP sessions, whatever holds a reference.
TEST(ApplicationSharesTest, CloseNetworkSharesDropsNfsContextsAndSftpSessions)
{
  // The NFS server gives the process a network of its own: the SSH server
  // comes up after it, in the same network.
  testsupport::CNfsServer nfs(PEMTAR_SOURCE_DIR);
  testsupport::CSshServer ssh;
  if (!ssh.Running() || !nfs.Running())
    GTEST_SKIP() << "a server did not start: " << ssh.ErrorLog() << nfs.ErrorLog();
  WireServices();
  // Host keys are remembered in the profile.
  testsupport::CTempFolder profile("pemtar-shares");
  // The profile has to be in place before the SSH connection is made, since that is when the host
  // key is stored.
  CSpecialPaths::SetProfilePath(profile.Folder());
  testsupport::CScopedServices<NetworkShareServices> shares{
      NetworkShareServices(*CServiceStore<NetworkShareServices>::Get())};
  shares.Update([](NetworkShareServices& table) {
    // Answers the question about an unknown host key in place of a dialog, which would have nobody
    // to close it here.
    table.confirmHostKey = [](const std::string&, int, const std::string&) { return true; };
  });

  CNfsConnection& connection = CNfsConnection::Get();
  std::string path;
  // Two exports are connected one after the other so that the close has more than the current
  // context to deal with.
  ASSERT_TRUE(connection.Connect(CURL(nfs.Url(nfs.SubExportFolder() + "/")), path));
  ASSERT_TRUE(connection.Connect(CURL(nfs.Url(nfs.ExportFolder() + "/")), path));
  ASSERT_NE(connection.GetNfsContext(), nullptr);

  // A weak pointer watches the session without keeping it alive. Once the block below has given up
  // "held", the manager's reference is what keeps the session, and expired() tells when that one
  // is gone.
  std::weak_ptr<CSFTPSession> session;
  {
    const CSFTPSessionPtr held = CSFTPSessionManager::AcquireSession(CURL(
        "sftp://" + ssh.KeyUser() + "@" + ssh.Host() + ":" + std::to_string(ssh.Port()) + "/"));
    ASSERT_TRUE(held->IsConnected());
    session = held;
  }
  ASSERT_FALSE(session.expired()) << "the manager keeps it for reuse";

  testsupport::CLogCapture log;
  // The level is raised for the close so that its message gets into the captured log, and put back
  // before the checks, where a failing one could leave the test early.
  const int level = CLog::GetLogLevel();
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CApplication::CloseNetworkShares();
  CLog::SetLogLevel(level);
  EXPECT_TRUE(log.Has("CApplication::CloseNetworkShares: Closing all network shares"));
  EXPECT_EQ(connection.GetNfsContext(), nullptr);
  EXPECT_EQ(connection.GetConnectedExport(), "");
  EXPECT_TRUE(session.expired());

  // The shares open again afterwards.
  ASSERT_TRUE(connection.Connect(CURL(nfs.Url(nfs.ExportFolder() + "/")), path));
  EXPECT_NE(connection.GetNfsContext(), nullptr);
  // Later tests in the process share the connection managers and the profile path. Both are
  // emptied before the servers and the profile folder of this test go out of scope.
  connection.CloseAll();
  CSFTPSessionManager::DropAllSessions();
  CSpecialPaths::SetProfilePath("");
}

} // namespace
