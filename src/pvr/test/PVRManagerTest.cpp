// The PVR manager over the program's wiring and the shipped File TV
// back-end: its states and their notices, loading, the restart when the
// last back-end goes, a failing job, and the group sets and look-ups it
// serves through the pvr:// slots.
#include "pvr/PVRManager.h"
#include "addons/AddonMgr.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "commands/AnnouncementManager.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/test/SqliteTool.h"
#include "filesystem/protocols/PVRServices.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPVRServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/Job.h"
#include "network/NetworkInstance.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/test/FileTvFixture.h"
#include "pvr/test/PVRClientFixture.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using PVR::CPVRManager;
using PVR::PVRManagerState;

// Counts the manager's notices and the state each one found.
class CStateLog : public Observer
{
public:
  // The manager may send other messages to its observers; only the one equal to
  // ObservableManagerState counts, so a number read from notices is a number of state changes.
  void Notify(const Observable&, const ObservableMessage msg) override
  {
    if (static_cast<int>(msg) == PVR::ObservableManagerState)
      ++notices;
  }
  // Atomic because state changes are announced from the manager's own thread as well as from the
  // thread that calls Start or Stop, while a test polls the value.
  std::atomic<int> notices{0};
};

// The application's half of the messenger: what the manager posts.
class CPosted : public MIVO::MESSAGING::IMessageTarget
{
public:
  // The mask limits this receiver to application messages, the group the restart request is posted
  // in.
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskApplication; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (message->dwMessage == MIVO::MESSAGING::AppMsgPvrService)
      starts.push_back(message->param1);
  }
  // One entry for each AppMsgPvrService message, holding its first parameter. The receiver lives
  // as long as the process, so a test clears this before it provokes a restart; one request then
  // reads as {1}.
  std::vector<int> starts;
};

// The receiver and its registration are both function statics, so the first call registers it
// exactly once however many tests ask. The messenger is given the address of the object, which is
// why it must be a static and not a member of the fixture.
CPosted& Posted()
{
  static CPosted posted;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&posted);
    return true;
  }();
  (void)registered;
  return posted;
}

// An exception that left a thread's function would end the whole process, so this job shows
// whether the manager's loop catches what a job throws.
class CThrowingJob : public CJob
{
public:
  bool DoWork() override { throw std::runtime_error("a broken update"); }
};

// QueueJob takes the job over, and the destructor counts when it is freed. A job that was dropped
// shows as deleted without a run, one that was executed as both. The two counters belong to the
// test and must outlive each job that refers to them.
class CCountingJob : public CJob
{
public:
  CCountingJob(std::atomic<int>& runs, std::atomic<int>& deleted) : m_runs(runs), m_deleted(deleted)
  {}
  ~CCountingJob() override { ++m_deleted; }
  // The queue tells jobs apart by this text: a second waiting job with the same type is dropped,
  // and HasQueuedJob looks for it with case respected.
  const char* GetType() const override { return "pvr-test-count"; }
  bool DoWork() override
  {
    ++m_runs;
    return true;
  }

private:
  std::atomic<int>& m_runs;
  std::atomic<int>& m_deleted;
};

// One entry of the lineup file that the File TV back-end reads. A channel without groups appears
// only in the all-channels group of its kind, television or radio.
struct Channel
{
  std::string id;
  // A string and not a number because it is written as it stands into the attribute.
  // ChannelLookUpsAndSteps uses that to close the quote early and add a second attribute: 5"
  // subnumber="1 becomes number="5" subnumber="1".
  std::string number;
  std::vector<std::string> groups;
  bool radio = false;
};

// The manager is a singleton that outlives each test, while the lineup folder and the observer
// belong to the fixture. SetUp leaves the back-end installed but the manager stopped, so each test
// chooses what to change before it calls EnableBackEnd and StartManager.
class PVRManagerTest : public pvrtest::PVRFileTvTest
{
protected:
  void SetUp() override
  {
    PVRFileTvTest::SetUp();
    // Many tests wait for or count log lines, so the level has to be low enough for the debug ones
    // before anything starts.
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_NO_FATAL_FAILURE(LoadShippedSettings());
    m_source = Temp() / "tv";
    fs::create_directories(m_source);
    // Tests rely on this exact set. News holds n1 and n2, Sport holds n2 and s3, c4 is in no
    // group, and r1 is a radio channel that shares number 1 with n1 without clashing. That makes
    // four television channels, five in all.
    WriteLineup({{"n1", "1", {"News"}},
                 {"n2", "2", {"News", "Sport"}},
                 {"s3", "3", {"Sport"}},
                 {"c4", "4", {}},
                 {"r1", "1", {}, true}});
    ASSERT_NO_FATAL_FAILURE(InstallFileTv(m_source));
    // Settings are changed only after LoadShippedSettings has defined them. The observer comes
    // last, so the count begins with the manager's first start in the test.
    CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
    CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_SYNCCHANNELGROUPS, true);
    Manager().RegisterObserver(&m_states);
  }

  // Stop comes first, so no manager thread can still send a notice when the observer is taken off.
  // The observer is a member of the fixture; left registered, the singleton would keep a pointer
  // to a destroyed object.
  void TearDown() override
  {
    Manager().Stop();
    Manager().UnregisterObserver(&m_states);
    PVRFileTvTest::TearDown();
  }

  static CPVRManager& Manager() { return CPVRManager::GetInstance(); }

  // Replaces the whole file; a running manager sees the change only at its next update or restart.
  // Values are written without escaping. The entry {"n2", "2", {"News", "Sport"}} becomes a
  // channel with id n2, name "Name n2", number 2 and two group elements. The stream closes on
  // return, so the file is complete before the caller goes on.
  void WriteLineup(const std::vector<Channel>& channels)
  {
    std::ofstream lineup(m_source / "lineup.xml", std::ios::trunc);
    lineup << "<lineup>";
    for (const Channel& c : channels)
    {
      lineup << "<channel id=\"" << c.id << "\" name=\"Name " << c.id << "\" number=\"" << c.number
             << "\"" << (c.radio ? " radio=\"true\"" : "") << ">";
      for (const std::string& group : c.groups)
        lineup << "<group>" << group << "</group>";
      lineup << "</channel>";
    }
    lineup << "</lineup>";
  }

  void EnableBackEnd()
  {
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.pemtar.filetv"));
  }

  // Started through the same synchronous start the application's job runs.
  void StartManager()
  {
    // Start returns while the manager's thread is still loading, so the state is polled and not
    // read once. The log text is added to a failure because it tells why a load did not finish.
    Manager().Start(false);
    ASSERT_TRUE(testsupport::Eventually([] { return Manager().IsStarted(); }, 30s)) << m_log.Text();
    // The channels' guides are made on the manager's thread once the guide
    // has started; they touch the groups, so the tests begin after them.
    ASSERT_TRUE(testsupport::Eventually([] { return Manager().GuidesCreated(); }, 30s))
        << m_log.Text();
  }

  // Returns the labels in the order the directory gives them, since most cases check that order
  // too. A folder that is refused fails the test with its URL but still returns, so the remaining
  // URLs are checked as well.
  std::vector<std::string> List(const std::string& url)
  {
    CFileItemList items;
    EXPECT_TRUE(GetServices<PVRServices>()->getChannelsDirectory(url, items)) << url;
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items.Get(i)->GetLabel());
    return labels;
  }

  // Both look-ups go to the manager each time. A test that restarts the manager calls them again
  // afterwards instead of using a reference it took before.
  PVR::CPVRChannelGroupsContainer& Groups() { return *Manager().ChannelGroups(); }
  PVR::CPVRChannelGroups& Tv() { return *Groups().TvGroups(); }

  fs::path m_source;
  CStateLog m_states;
};

TEST_F(PVRManagerTest, EveryStateChangeIsOneNoticeAndAStopStoppedDoesNothing)
{
  EnableBackEnd();
  StartManager();
  // Start: Stopped by the clean-up, Starting, Interrupted and Starting
  // around the thread, then Started.
  EXPECT_TRUE(testsupport::Eventually([&] { return m_states.notices == 5; }, 5s))
      << m_states.notices;
  EXPECT_TRUE(m_log.Has("PVRManager - PVR::CPVRManager::Process - entering main loop"));
  EXPECT_TRUE(GetServices<PVRServices>()->isStarted());

  // Both threads run below normal priority under their names.
  const auto niceOf = [](const fs::path& stat) {
    // The thread's name stands in parentheses in this file and may itself hold spaces or
    // parentheses. Searching for the last closing one and skipping two characters lands on the
    // third field, the state.
    const std::string text = testsupport::ReadFile(stat);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // The first read takes field 3, so the seventeenth takes field 19, which is the nice value in
    // the Linux stat format. The loop has no body because the extraction in its condition does the
    // work.
    for (int i = 0; i < 17 && fields >> field; ++i)
    {}
    return std::stoi(field);
  };
  const int base = niceOf("/proc/self/stat");
  std::map<std::string, int> nice;
  // Linux keeps one folder per thread here. The map is keyed by thread name, so count is 1 when at
  // least one thread of that name runs.
  for (const auto& task : fs::directory_iterator("/proc/self/task"))
  {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    nice[comm] = niceOf(task.path() / "stat");
  }
  ASSERT_EQ(1u, nice.count("PVRManager"));
  ASSERT_EQ(1u, nice.count("PVRClient"));
  // A higher nice value means a lower priority, so greater than the process's own value is what
  // "below normal" looks like here.
  EXPECT_GT(nice["PVRManager"], base);
  EXPECT_GT(nice["PVRClient"], base);

  // With the switch off, a start stops what runs.
  m_states.notices = 0;
  CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, false);
  // The stop inside Start is finished when Start returns, so the state, the three notices and the
  // service's answer are read at once, without polling.
  Manager().Start(false);
  EXPECT_EQ(PVRManagerState::Stopped, Manager().GetState());
  EXPECT_EQ(3, m_states.notices.load()) << "Stopping, Interrupted, Stopped";
  EXPECT_FALSE(GetServices<PVRServices>()->isStarted());

  // The log keeps the lines of the earlier stop, so the number of them is taken first and must not
  // have grown after the second one.
  const size_t stops = m_log.Count("PVRManager - stopping");
  m_states.notices = 0;
  Manager().Stop();
  EXPECT_EQ(0, m_states.notices.load());
  EXPECT_EQ(stops, m_log.Count("PVRManager - stopping"));
}

TEST_F(PVRManagerTest, WithoutAClientTheManagerWaitsUntilStopped)
{
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().DisableAddon("pvr.pemtar.filetv"));
  // Disabling the last back-end switched live TV off; the user switches it
  // on again without one.
  EXPECT_FALSE(CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED));
  CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
  // The clients tell the user that no back-end is enabled; a stand-in main
  // thread carries their messages out.
  std::atomic<bool> done{false};
  // This loop does what the application's main thread does. It runs until Stop has returned, since
  // done is set only afterwards: a manager thread that waits for a message to be carried out can
  // thus still finish while it is being stopped.
  std::thread main([&] {
    while (!done)
    {
      MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages();
      MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
      std::this_thread::sleep_for(10ms);
    }
  });
  Manager().Start(false);
  // There is no event to wait for, as the point is that nothing happens. The pause gives the
  // manager time to move on wrongly before the state is checked.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(PVRManagerState::Starting, Manager().GetState());
  // Only the started manager's thread runs jobs: one queued now is dropped.
  std::atomic<int> runs{0};
  std::atomic<int> deleted{0};
  Manager().QueueJob(new CCountingJob(runs, deleted));
  // Being deleted at this point, with no waiting, proves the job was refused inside QueueJob and
  // not merely left in a queue. After the stop, runs must still be 0.
  EXPECT_EQ(1, deleted.load());
  Manager().Stop();
  EXPECT_EQ(PVRManagerState::Stopped, Manager().GetState());
  done = true;
  main.join();
  EXPECT_EQ(0, runs.load());
  EXPECT_FALSE(m_log.Has("failed to load PVR data"));
  EXPECT_FALSE(m_log.Has("entering main loop"));
}

TEST_F(PVRManagerTest, ALoadThatFailsIsTriedAgainUntilItSucceeds)
{
  EnableBackEnd();
  // "TV" is no store: the groups cannot load, and the manager keeps
  // starting, saying why.
  const std::string store = m_databaseFolder.Path("TV29.db");
  // The remove returns true only if the file was there, so a store under another name or version
  // fails the test here and not in some puzzling way later.
  ASSERT_TRUE(fs::remove(store));
  // 8192 letters have no SQLite header, so the file exists but cannot be read as a database. The
  // temporary stream is closed at the end of the statement, before the manager starts.
  std::ofstream(store) << std::string(8192, 'x');
  Manager().Start(false);
  const std::string failed = "PVRManager - PVR::CPVRManager::Process - failed to load PVR data, "
                             "retrying";
  // One line would only show that a load failed. The second shows that the manager waited and
  // tried again by itself.
  ASSERT_TRUE(testsupport::Eventually([&] { return m_log.Count(failed) >= 2; }, 30s))
      << m_log.Text();
  EXPECT_EQ(PVRManagerState::Starting, Manager().GetState());
  EXPECT_FALSE(Manager().StartFailure().empty());
  EXPECT_FALSE(m_log.Has("entering main loop"));

  // The store may be made anew: the next attempt starts.
  ASSERT_TRUE(fs::remove(store));
  ASSERT_TRUE(
      testsupport::Eventually([] { return Manager().GetState() == PVRManagerState::Started; }, 30s))
      << m_log.Text();
  EXPECT_TRUE(m_log.Has("entering main loop"));
  // The reason given for a failed start must not outlive it: the text that was not empty while
  // loading failed is cleared once a start succeeds.
  EXPECT_EQ("", Manager().StartFailure());

  // A stop during the pause between attempts ends them.
  Manager().Stop();
  ASSERT_TRUE(fs::remove(store));
  std::ofstream(store) << std::string(8192, 'x');
  // The log still holds the failures from the first half of the test, so a new one is recognised
  // by the count growing past this number.
  const size_t before = m_log.Count(failed);
  Manager().Start(false);
  ASSERT_TRUE(testsupport::Eventually([&] { return m_log.Count(failed) > before; }, 30s));
  Manager().Stop();
  EXPECT_EQ(PVRManagerState::Stopped, Manager().GetState());
}

TEST_F(PVRManagerTest, TheLastBackEndGoingRestartsTheManagerOnce)
{
  CPosted& posted = Posted();
  posted.starts.clear();
  EnableBackEnd();
  StartManager();
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().DisableAddon("pvr.pemtar.filetv"));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_log.Has("no add-ons enabled anymore. restarting the pvrmanager"); }, 20s))
      << m_log.Text();
  // The restart is only a posted message until the queue is worked off, here on the test's thread.
  // The receiver records it and starts nothing, so a second request would show as a second entry.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_EQ(std::vector<int>{1}, posted.starts);
  EXPECT_EQ(1u, m_log.Count("no add-ons enabled anymore"));
}

TEST_F(PVRManagerTest, AFailingJobEndsTheLoopWithARestartNotTheProcess)
{
  CPosted& posted = Posted();
  posted.starts.clear();
  EnableBackEnd();
  StartManager();
  // The job runs on the manager's thread. Its exception must be caught there, ending the loop with
  // the recovery line and then one posted restart, just as when the last back-end goes.
  Manager().QueueJob(new CThrowingJob);
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return m_log.Has("an error occured while trying to execute the last update job, trying "
                         "to recover");
      },
      20s))
      << m_log.Text();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_log.Has("restarting the pvrmanager"); }, 5s));
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_EQ(std::vector<int>{1}, posted.starts);
}

TEST_F(PVRManagerTest, StartAndStopRoundsJoinEveryThread)
{
  EnableBackEnd();
  for (int i = 0; i < 50; ++i)
  {
    Manager().Start(false);
    // Rounds 4, 9, 14 and so on up to 49, ten of the fifty, stop a manager that is fully started.
    // The other forty call Stop right after Start and so usually hit it in the middle of starting,
    // where threads are easiest to leave behind.
    if (i % 5 == 4)
    {
      ASSERT_TRUE(testsupport::Eventually([] { return Manager().IsStarted(); }, 30s)) << i;
    }
    Manager().Stop();
    ASSERT_EQ(PVRManagerState::Stopped, Manager().GetState()) << i;
  }
  // The threads have ended; the system takes a moment to drop them.
  EXPECT_TRUE(testsupport::Eventually(
      [] {
        // Searches the names of all threads of the process; a single leftover manager or client
        // thread makes the attempt fail, and Eventually tries again until its time is up.
        for (const auto& task : fs::directory_iterator("/proc/self/task"))
        {
          std::string comm;
          std::getline(std::ifstream(task.path() / "comm"), comm);
          if (comm == "PVRManager" || comm == "PVRClient")
            return false;
        }
        return true;
      },
      5s));
}

TEST_F(PVRManagerTest, ChannelFoldersListByTheirPaths)
{
  EnableBackEnd();
  StartManager();
  // A hidden group is still listed in the television folder, as the second case below expects.
  // Only channels are split between the visible list and the .hidden folder.
  ASSERT_TRUE(Tv().AddGroup("Hidden one"));
  Tv().GetByName("Hidden one")->SetHidden(true);
  const auto all = Groups().AllChannelsGroupTV();
  // The all-channels group's name is part of several paths below, so it is read from the group and
  // not spelt out.
  const std::string allName = all->GroupName();
  // The user hides one channel.
  for (const auto& member : all->SortedMembers())
    if (member.channel->ChannelName() == "Name c4")
      all->RemoveMember(*member.channel);

  struct Case
  {
    std::string url;
    std::vector<std::string> labels;
    // When set, the labels found are sorted before the comparison, so the expected ones must be
    // written in sorted order: "Name c4" before "Name s3".
    bool anyOrder = false;
  };
  // For the all-channels group, .hidden lists the channels the user hid, here c4. For another
  // group it lists the television channels that are not members: News holds n1 and n2, which
  // leaves c4 and s3. The word is matched in any case, with or without the closing slash. An
  // unknown group is an empty folder and not an error, since List expects success for every case.
  const std::vector<Case> cases = {
      {"pvr://channels/", {"TV", "Radio"}},
      {"pvr://channels/tv/", {allName, "News", "Sport", "Hidden one"}},
      {"pvr://channels/radio/", {allName}},
      {"pvr://channels/tv/" + allName + "/", {"Name n1", "Name n2", "Name s3"}},
      {"pvr://channels/tv/" + allName + "/.hidden/", {"Name c4"}},
      {"pvr://channels/tv/.HIDDEN", {"Name c4"}},
      {"pvr://channels/tv/News/", {"Name n1", "Name n2"}},
      {"pvr://channels/tv/News/.Hidden/", {"Name c4", "Name s3"}, true},
      {"pvr://channels/radio/" + allName + "/", {"Name r1"}},
      // Nothing outside the group names is reached.
      {"pvr://channels/tv/Unknown/", {}},
      {"pvr://channels/tv/../radio/", {}},
      {"pvr://channels/tv/News/../Sport/", {}},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> labels = List(c.url);
    if (c.anyOrder)
      std::sort(labels.begin(), labels.end());
    EXPECT_EQ(c.labels, labels) << c.url;
  }
  CFileItemList items;
  // A path outside the channels folder is refused, unlike the unknown groups above, which succeed
  // with nothing in them.
  EXPECT_FALSE(GetServices<PVRServices>()->getChannelsDirectory("pvr://channels2/", items));

  // A channel's own path finds it, for the pvr:// file.
  const auto n1 = Groups().AllChannelsGroupTV()->FindByNumber(1);
  ASSERT_TRUE(n1->HasPVRChannelInfoTag());
  const auto found = GetServices<PVRServices>()->findChannel(n1->GetPath());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(n1->GetPath(), found->path);
  // The path has the shape of a channel's file but names no channel. The look-up answers with an
  // empty optional.
  EXPECT_FALSE(GetServices<PVRServices>()->findChannel("pvr://channels/tv/News/x_1.pvr"));
}

TEST_F(PVRManagerTest, GroupSetsStepAddDeleteAndSync)
{
  CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_SYNCCHANNELGROUPS, true);
  EnableBackEnd();
  StartManager();
  PVR::CPVRChannelGroups& tv = Tv();
  const auto all = tv.AllChannelsGroup();
  const auto groups = tv.GetGroups();
  // The all-channels group is always at index 0, followed here by News and Sport. The steps below
  // go round this ring: all, News, Sport, and all again.
  ASSERT_EQ(3u, groups.size());
  ASSERT_EQ(all, groups[0]);
  EXPECT_EQ(groups[2], tv.NextGroup(*groups[1]));
  EXPECT_EQ(all, tv.NextGroup(*groups[2])) << "wraps";
  EXPECT_EQ(groups[2], tv.PreviousGroup(*all)) << "wraps back";
  groups[1]->SetHidden(true);
  EXPECT_EQ(groups[2], tv.NextGroup(*all)) << "a hidden group is passed";
  // With every group hidden there is nothing visible to step to, and the all-channels group is the
  // answer. The loop after the check shows the groups again, so the rest of the test starts from
  // visible ones.
  for (const auto& group : groups)
    group->SetHidden(true);
  EXPECT_EQ(all, tv.NextGroup(*groups[1])) << "all hidden";
  for (const auto& group : tv.GetGroups())
    group->SetHidden(false);

  EXPECT_FALSE(tv.DeleteGroup(*all));
  EXPECT_TRUE(m_log.Has("CPVRChannelGroups - PVR::CPVRChannelGroups::DeleteGroup - cannot delete "
                        "internal group '" +
                        all->GroupName() + "'"));
  const size_t size = tv.Size();
  // Adding a name that exists succeeds without making a second group, so the size stays the same
  // and callers need not look first.
  EXPECT_TRUE(tv.AddGroup("News"));
  EXPECT_EQ(size, tv.Size());

  // Sport loses its channels at the back-end: a restart deletes it, in
  // memory and in the store.
  // News was watched last (playback stores the time): a restart selects it.
  ASSERT_TRUE(tv.GetByName("News")->SetLastWatched(1700000000));
  // s3 is gone and n2 is now only in News, so Sport has no member left. With group syncing on,
  // that is what makes the restart delete it.
  WriteLineup({{"n1", "1", {"News"}}, {"n2", "2", {"News"}}, {"c4", "4", {}}});
  // StartManager only waits for the started state. Without the stop before it, the wait would end
  // at once on the old run and the new lineup would not have been loaded.
  Manager().Stop();
  StartManager();
  ASSERT_NE(nullptr, Tv().SelectedGroup());
  EXPECT_EQ("News", Tv().SelectedGroup()->GroupName());
  EXPECT_EQ(nullptr, Tv().GetByName("Sport"));
  EXPECT_NE(nullptr, Tv().GetByName("News"));
  // One row with the single value 0: the group is gone from the channelgroups table too and would
  // not come back with the next load.
  EXPECT_EQ(std::vector<std::vector<std::string>>({{"0"}}),
            dbtest::Sqlite3Rows(m_databaseFolder.Path("TV29.db"),
                                "SELECT COUNT(*) FROM channelgroups WHERE sName = 'Sport'"));
}

// Runs a second update from inside the first: the change notice of the
// all-channels group comes while the container's update runs.
class CNestedUpdate : public Observer
{
public:
  explicit CNestedUpdate(PVR::CPVRChannelGroupsContainer& groups) : m_groups(groups) {}
  void Notify(const Observable&, const ObservableMessage) override
  {
    // This call is made on the thread that is already inside the outer update. It must be turned
    // away with false; waiting for the running update here would mean waiting for itself.
    nested.push_back(m_groups.Update(true));
  }
  std::vector<bool> nested;

private:
  PVR::CPVRChannelGroupsContainer& m_groups;
};

TEST_F(PVRManagerTest, ASecondUpdateWhileOneRunsReturnsAtOnce)
{
  EnableBackEnd();
  StartManager();
  // The observer is a local, so it is taken off again before the test ends and before the
  // container can reach it after its life.
  CNestedUpdate nested(Groups());
  Groups().AllChannelsGroupTV()->RegisterObserver(&nested);
  // A name the back-end does not give is taken back by the update.
  Groups().AllChannelsGroupTV()->FindByNumber(1)->GetPVRChannelInfoTag()->SetChannelName("Other");
  // The changed name gives this update something to correct, and that correction is what sends the
  // notice. The outer update succeeds while the nested one, called exactly once, returns false.
  EXPECT_TRUE(Groups().Update(true));
  Groups().AllChannelsGroupTV()->UnregisterObserver(&nested);
  EXPECT_EQ(std::vector<bool>{false}, nested.nested);
}

TEST_F(PVRManagerTest, ChannelLookUpsAndSteps)
{
  // With this on, FindByNumber takes the numbers of the lineup. Channel c is found under 7
  // although it is third in the list.
  CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_USEBACKENDCHANNELNUMBERS, true);
  // Two channels share number 5 and differ only in the sub-number. The sorted order is a (5.1), b
  // (5.2), c (7), h (8), so index 3 below is h.
  WriteLineup({{"a", "5\" subnumber=\"1", {"One"}},
               {"b", "5\" subnumber=\"2", {}},
               {"c", "7", {}},
               {"h", "8", {}}});
  EnableBackEnd();
  StartManager();
  const auto all = Groups().AllChannelsGroupTV();
  const auto item = all->FindByNumber(5);
  ASSERT_TRUE(item->HasPVRChannelInfoTag());
  EXPECT_EQ("Name a", item->GetPVRChannelInfoTag()->ChannelName()) << "5.1 comes first";
  // A number that no channel has gives an item without a channel tag, not a null pointer. Callers
  // must ask for the tag before they use it.
  EXPECT_FALSE(all->FindByNumber(6)->HasPVRChannelInfoTag());

  const auto members = all->SortedMembers();
  ASSERT_EQ(4u, members.size());
  const auto hidden = members[3].channel;
  all->RemoveMember(*hidden);
  // The last visible channel steps to the first; the hidden one is skipped.
  const auto c = all->FindByNumber(7)->GetPVRChannelInfoTag();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ("Name a", all->ChannelAfter(c)->GetPVRChannelInfoTag()->ChannelName());
  EXPECT_EQ("Name b", all->ChannelBefore(c)->GetPVRChannelInfoTag()->ChannelName());
  // An equal copy is no member object.
  PVR_CHANNEL_INFO same{};
  // Equality compares the ids, so this new object equals c, yet the group looks for the very
  // object it holds. An object that is not a member, and null, both give a null result.
  same.iUniqueId = static_cast<uint32_t>(c->UniqueID());
  const auto copy = std::make_shared<PVR::CPVRChannel>(same, c->ClientID());
  ASSERT_TRUE(*copy == *c);
  EXPECT_EQ(nullptr, all->ChannelAfter(copy));
  EXPECT_EQ(nullptr, all->ChannelAfter(nullptr));
  // The only member of a group has nothing after it.
  const auto one = Tv().GetByName("One");
  ASSERT_NE(nullptr, one);
  const auto only = one->SortedMembers().at(0).channel;
  // This case differs from the ones above: the channel is a member but has no neighbour, so the
  // result is an item without a channel tag and not null.
  const auto after = one->ChannelAfter(only);
  ASSERT_NE(nullptr, after);
  EXPECT_FALSE(after->HasPVRChannelInfoTag());
}

TEST_F(PVRManagerTest, TheIconSearchMatchesPictureFilesByName)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  // Only the first start in the life of a process searches by itself, and an
  // earlier test may have had it: the test runs itself again, alone.
  if (testsupport::RanInOwnProcess("PEMTAR_PVR_FIRST_START"))
    return;
  const fs::path icons = Temp() / "icons";
  fs::create_directories(icons);
  // Makes a real one-frame picture of 16 by 16 pixels, because the search looks at the content and
  // not only at the name. The file's name without its ending has to match the channel's name,
  // which WriteLineup builds as "Name " and the id.
  const auto picture = [&](const std::string& name) {
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=red:s=16x16", "-frames:v", "1", "-y",
                                       (icons / name).string()},
                                      "", "", false, 60s));
  };
  picture("Name CHANNEL ONE HD.png");
  // Two files that differ only in case both match the channel "Name two". Which one is met first
  // depends on the folder's order, so either is accepted below.
  picture("NAME TWO.png");
  picture("name two.png");
  std::ofstream(icons / "Name three.png") << "not a picture";
  // A link out of the folder is not followed.
  picture("../Name four.png");
  fs::create_symlink(Temp() / "Name four.png", icons / "Name four.png");
  WriteLineup({{"CHANNEL ONE HD", "1", {}},
               {"two", "2", {}},
               {"three", "3", {}},
               {"four", "4", {}},
               {"gone", "5", {}}});
  // Set before the start because the manager's first pass searches by itself and must already find
  // the folder.
  CSettings::Get().SetString(CSettings::SETTING_PVRMENU_ICONPATH, icons.string());
  EnableBackEnd();
  StartManager();
  const auto all = Groups().AllChannelsGroupTV();
  const auto icon = [&](unsigned number) {
    return all->FindByNumber(number)->GetPVRChannelInfoTag()->IconPath();
  };
  // The first pass searches once by itself.
  ASSERT_TRUE(testsupport::Eventually([&] { return !icon(1).empty(); }, 20s)) << m_log.Text();
  EXPECT_EQ((icons / "Name CHANNEL ONE HD.png").string(), icon(1));
  const std::string two = icon(2);
  EXPECT_TRUE(two == (icons / "NAME TWO.png").string() || two == (icons / "name two.png").string())
      << two;
  EXPECT_EQ("", icon(3)) << "not a picture";
  EXPECT_EQ("", icon(4)) << "outside the folder";

  // An icon whose file is gone is cleared.
  all->FindByNumber(5)->GetPVRChannelInfoTag()->SetIconPath((icons / "gone.png").string());
  // Works on the calling thread and has finished when it returns, so the icons are checked
  // directly. It clears the path of channel 5, whose file never existed, and leaves the good icon
  // of channel 1 alone.
  Groups().SearchMissingChannelIcons();
  EXPECT_EQ("", icon(5));
  EXPECT_EQ((icons / "Name CHANNEL ONE HD.png").string(), icon(1));
}

// ---- the skins' view ----

std::string Label(int id)
{
  // The result of textInfo is ignored, so an id that gives no text and an id with an empty text
  // both come back as an empty string.
  std::string text;
  GetServices<GUIInfoPVRServices>()->textInfo(id, text);
  return text;
}

bool Condition(int id)
{
  return GetServices<GUIInfoPVRServices>()->boolInfo(id);
}

int Number(int id)
{
  // Starts at -1 so that an id without a number cannot pass for a real 0; the expectation names
  // the id as well.
  int value = -1;
  EXPECT_TRUE(GetServices<GUIInfoPVRServices>()->intInfo(id, value)) << id;
  return value;
}

TEST_F(PVRManagerTest, WithoutTimersTheRecordingLabelsAreEmptyAndTheBackEndIsShown)
{
  EnableBackEnd();
  EXPECT_EQ("", Label(1208)) << "not started";
  EXPECT_EQ(0, Number(1238));
  StartManager();
  // The back-end's labels are filled in some time after the manager has started, so the first one
  // is waited for and the rest are then read directly.
  ASSERT_TRUE(testsupport::Eventually([] { return Label(1208) == "Pemtar File TV"; }, 20s))
      << m_log.Text();
  EXPECT_EQ("0.1.0", Label(1209));
  EXPECT_EQ(m_source.string(), Label(1210));
  // The count covers radio as well: four television channels and r1.
  EXPECT_EQ("5", Label(1212)) << "the lineup's channels";
  EXPECT_EQ("0", Label(1213));
  EXPECT_EQ("0", Label(1214));
  EXPECT_EQ("1 of 1", Label(1216));
  // The share of the disk in use depends on the machine the test runs on, so only the range of a
  // percentage can be checked.
  const int used = Number(1238);
  EXPECT_TRUE(used >= 0 && used <= 100) << used;
  EXPECT_NE(std::string::npos, Label(1211).find(" free of ")) << Label(1211);
  for (const int id : {1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207, 1218})
    EXPECT_EQ("", Label(id)) << id;
  for (const int id : {1100, 1101, 1102, 1106, 1108, 1112})
    EXPECT_FALSE(Condition(id)) << id;
  EXPECT_TRUE(Condition(1110));
  EXPECT_TRUE(Condition(1111));
  // Nothing plays: no broadcast, no progress, the default adapter texts.
  EXPECT_EQ(0, Number(1221));
  EXPECT_EQ("Off", Label(1223));
  EXPECT_EQ("Unknown", Label(1222));
  EXPECT_EQ(0, GetServices<PVRServices>()->getTotalTime());
  EXPECT_EQ(0, GetServices<PVRServices>()->getStartTime());
  // A number id is no label, a label id no number.
  std::string text = "kept";
  // Both calls must say false, which is how a caller learns to try the other kind of look-up for
  // the id.
  EXPECT_FALSE(GetServices<GUIInfoPVRServices>()->textInfo(1221, text));
  int value = 7;
  EXPECT_FALSE(GetServices<GUIInfoPVRServices>()->intInfo(1208, value));

  // The last back-end gone, until the restart that follows, none is shown.
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().DisableAddon("pvr.pemtar.filetv"));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_log.Has("no add-ons enabled anymore. restarting the pvrmanager"); }, 20s))
      << m_log.Text();
  EXPECT_TRUE(testsupport::Eventually(
      [] { return Label(1208) == "Unknown" && Label(1216) == "No PVR add-on enabled"; }, 20s))
      << Label(1208) << " / " << Label(1216);
}

TEST_F(PVRManagerTest, RunningRecordingsRotateAndTwoBackEndsTakeTurns)
{
  // The program's intervals: the 3000 ms toggle and the guide's checks.
  CAdvancedSettings::GetInstance().Initialize();
  Client("pvr.second", "list=3\nrecording=1\nname=Second\n");
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.second"));
  EnableBackEnd();
  StartManager();
  ASSERT_TRUE(testsupport::Eventually([] { return Condition(1100); }, 20s)) << m_log.Text();
  EXPECT_TRUE(Condition(1101));
  EXPECT_FALSE(Condition(1102)) << "every active timer records";

  // The now-recording title as it changes: the first for the 3000 ms
  // interval, then the next on each pass, the first again after the third.
  std::vector<std::string> titles{Label(1207)};
  std::vector<std::chrono::steady_clock::time_point> changes{std::chrono::steady_clock::now()};
  // Back-end turns seen meanwhile: position text -> name.
  std::map<std::string, std::string> turns;
  std::map<std::string, int> disk;
  const auto until = std::chrono::steady_clock::now() + 30s;
  // Samples every 50 ms until four titles and both back-end positions have been seen, or 30 s have
  // passed. Running out of time is not reported here but by the assertions that follow.
  while ((titles.size() < 4 || turns.size() < 2) && std::chrono::steady_clock::now() < until)
  {
    const std::string title = Label(1207);
    if (title != titles.back())
    {
      titles.push_back(title);
      changes.push_back(std::chrono::steady_clock::now());
    }
    const std::string number = Label(1216);
    turns[number] = Label(1208);
    disk[Label(1208)] = Number(1238);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_LE(4u, titles.size()) << testing::PrintToString(titles);
  // The first three titles must all differ and the fourth must equal the first, which shows a
  // rotation over three recordings without one being left out.
  EXPECT_EQ(3u, std::set<std::string>(titles.begin(), titles.begin() + 3).size())
      << testing::PrintToString(titles);
  EXPECT_EQ(titles[0], titles[3]) << testing::PrintToString(titles);
  // The first interval is 3000 ms, but part of it may have passed before the first sample was
  // taken, so more than 2000 ms is enough. The later steps come faster and get a lower bound of
  // 500 ms.
  EXPECT_GT(changes[1] - changes[0], 2000ms);
  for (size_t i = 2; i < 4; ++i)
    EXPECT_GT(changes[i] - changes[i - 1], 500ms) << i;
  for (const std::string& title : titles)
    EXPECT_EQ(0u, title.rfind("Recording ", 0)) << title;

  ASSERT_EQ(1u, turns.count("1 of 2")) << testing::PrintToString(turns);
  ASSERT_EQ(1u, turns.count("2 of 2")) << testing::PrintToString(turns);
  // Compared as a set because it is not fixed which back-end is first; only that each of the two
  // positions shows a different one.
  EXPECT_EQ((std::set<std::string>{"Pemtar File TV", "Second"}),
            (std::set<std::string>{turns["1 of 2"], turns["2 of 2"]}));
  EXPECT_EQ(40, disk["Second"]) << "40 of 100 used";
}

TEST_F(PVRManagerTest, LabelsNeverWaitForASlowBackEnd)
{
  // Two files steer the back-end from outside: while the first exists its calls are slow, and in
  // the second it notes the calls it receives.
  const fs::path slow = Temp() / "slow";
  const fs::path calls = Temp() / "calls";
  CAdvancedSettings::GetInstance().Initialize();
  Client("pvr.second",
         "name=Slow\nnodisk=1\nslow=" + slow.string() + "\ncalls=" + calls.string() + "\n");
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.second"));
  StartManager();
  // While its labels are shown: no disk total reported.
  ASSERT_TRUE(testsupport::Eventually(
      [] { return Label(1208) == "Slow" && Number(1238) == 255 && Label(1211) == "Unknown"; },
      20s));

  // Every call now takes 2 s; the refresh thread is held inside one.
  std::ofstream(slow) << "on";
  // Removed after the slow switch is on, so when the file appears again a call has begun that is
  // already a slow one.
  fs::remove(calls);
  Label(1208);
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(calls); }, 20s));
  // As the skin asks, through the info manager.
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  std::string fallback;
  const auto start = std::chrono::steady_clock::now();
  // The ids run from 1200 to 1242 and start again, about 23 rounds in 1000 reads, so every label
  // in the range is asked for while the back-end is held.
  for (int i = 0; i < 1000; ++i)
    info.GetLabel(1200 + i % 43, 0, &fallback);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ("Slow", info.GetLabel(1208, 0, &fallback));
  // A read that waited for the call just begun would take most of its 2 s;
  // all of them take far less.
  EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  // Lets later calls be quick again, so that stopping the manager in TearDown is not drawn out by
  // 2 s for each.
  fs::remove(slow);
}

TEST_F(PVRManagerTest, ASecondTimersUpdateWhileOneRunsReturnsAtOnce)
{
  const fs::path slow = Temp() / "slow";
  const fs::path calls = Temp() / "calls";
  Client("pvr.second", "name=Slow\nslow=" + slow.string() + "\ncalls=" + calls.string() + "\n");
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.second"));
  StartManager();
  // The shared pointer is held by the test for as long as the second thread below works on the
  // timers.
  const auto timers = Manager().TimersRef();
  ASSERT_NE(nullptr, timers);

  // Every back-end call now takes 2 s; an update is held inside one.
  std::ofstream(slow) << "on";
  fs::remove(calls);
  std::thread updating([&] { timers->Update(); });
  // The start of the thread alone proves nothing. Only a noted GetTimers call shows that an update
  // is now waiting inside the back-end.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return fs::exists(calls) &&
               testsupport::ReadFile(calls).find("GetTimers") != std::string::npos;
      },
      20s));
  const std::string updatingLine = "CPVRTimers - PVR::CPVRTimers::Update - updating timers";
  // The count must not grow with the refused call: it has to turn back before it logs that it is
  // updating.
  const size_t updates = m_log.Count(updatingLine);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(timers->Update()) << "one runs";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "it did not wait for the back-end";
  EXPECT_EQ(updates, m_log.Count(updatingLine));
  fs::remove(slow);
  // The thread has to be joined before its object is destroyed, or the program would be
  // terminated. Removing the slow file first keeps this wait short.
  updating.join();
  // Once it (and any the manager queued meanwhile) has ended, one runs.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        timers->Update();
        return m_log.Count(updatingLine) > updates;
      },
      20s));
}

// Holds the manager thread until released.
struct Gate
{
  // Guards both flags. entered is set by the job to say that the manager's thread is now held,
  // open is set by the test to let it go.
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
};

// The gate is a local of the test and must outlive the job, so the test opens it and waits for the
// jobs queued behind it before it ends.
class CGateJob : public CJob
{
public:
  explicit CGateJob(Gate& gate) : m_gate(gate) {}
  bool DoWork() override
  {
    std::unique_lock<std::mutex> lock(m_gate.lock);
    m_gate.entered = true;
    m_gate.changed.notify_all();
    // Waiting gives the lock back, which lets the test set open. Testing the flag each time means
    // that neither a wake-up without cause nor a gate opened early can go wrong.
    m_gate.changed.wait(lock, [this] { return m_gate.open; });
    return true;
  }

private:
  Gate& m_gate;
};

TEST_F(PVRManagerTest, OneJobOfATypeWaitsAndOnlyTheSystemsWakeQueuesTheUpdates)
{
  std::atomic<int> runs{0};
  std::atomic<int> deleted{0};
  Manager().QueueJob(new CCountingJob(runs, deleted));
  EXPECT_EQ(1, deleted.load()) << "not started: dropped at once";
  // The wake also continues the last channel; a stopped manager does neither.
  ANNOUNCEMENT::CAnnouncementManager& announcements =
      ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  CSettings::Get().SetInt(CSettings::SETTING_PVRPLAYBACK_STARTLAST, 1);
  const std::string continued = "PVR::CPVRManager::ContinueLastChannel";
  announcements.Announce(ANNOUNCEMENT::System, "vrin", "OnWake");
  EXPECT_EQ(0u, m_log.Count(continued));

  EnableBackEnd();
  StartManager();
  Gate gate;
  Manager().QueueJob(new CGateJob(gate));
  {
    std::unique_lock<std::mutex> lock(gate.lock);
    // Only once the gate job is running is it certain that the jobs queued next stay in the queue,
    // where they can be looked for.
    ASSERT_TRUE(gate.changed.wait_for(lock, 20s, [&] { return gate.entered; }));
  }
  Manager().QueueJob(new CCountingJob(runs, deleted));
  Manager().QueueJob(new CCountingJob(runs, deleted));
  // The first of the two waits in the queue; the second is deleted within QueueJob. The counter
  // goes from 1, the job dropped before the start, to 2.
  EXPECT_EQ(2, deleted.load()) << "the second of a type is dropped";
  EXPECT_TRUE(Manager().HasQueuedJob("pvr-test-count"));
  EXPECT_FALSE(Manager().HasQueuedJob("pvr-test-Count"));

  const char* updates[] = {"pvr-update-channelgroups", "pvr-update-channels",
                           "pvr-update-recordings", "pvr-update-timers"};
  // Starting may have continued the last channel already, so the wake-up is measured against the
  // count from here.
  const size_t atStart = m_log.Count(continued);
  // Each of these two has one half right: the message of a wake-up from the wrong source, and the
  // right source with another message. Neither may queue an update.
  announcements.Announce(ANNOUNCEMENT::Player, "vrin", "OnWake");
  announcements.Announce(ANNOUNCEMENT::System, "vrin", "OnQuit");
  for (const char* type : updates)
    EXPECT_FALSE(Manager().HasQueuedJob(type)) << type;
  EXPECT_EQ(atStart, m_log.Count(continued));
  // With the manager's thread still held, the four updates stay visible in the queue. Were the
  // gate open, they could have run before the check.
  announcements.Announce(ANNOUNCEMENT::System, "vrin", "OnWake");
  for (const char* type : updates)
    EXPECT_TRUE(Manager().HasQueuedJob(type)) << type;
  EXPECT_EQ(atStart + 1, m_log.Count(continued));
  CSettings::Get().SetInt(CSettings::SETTING_PVRPLAYBACK_STARTLAST, 0);
  {
    std::lock_guard<std::mutex> lock(gate.lock);
    gate.open = true;
  }
  gate.changed.notify_all();
  // Three counting jobs were made: one dropped before the start, one dropped as a duplicate, and
  // one that ran and was then freed. That gives one run and three deletions.
  EXPECT_TRUE(testsupport::Eventually([&] { return runs == 1 && deleted == 3; }, 20s));
  EXPECT_TRUE(
      testsupport::Eventually([&] { return !Manager().HasQueuedJob("pvr-update-timers"); }, 20s));
}

TEST_F(PVRManagerTest, TheMarginChoicesAreTwelveLabelledMinutes)
{
  // The entry put in beforehand must be gone afterwards, so the call replaces the contents of the
  // list and does not add to them.
  std::vector<std::pair<std::string, int>> choices{{"stale", -1}};
  CPVRManager::FillMarginTimeChoices(choices);
  const std::vector<std::pair<std::string, int>> expected{
      {"0 min", 0},   {"1 min", 1},   {"3 min", 3},     {"5 min", 5},
      {"10 min", 10}, {"15 min", 15}, {"20 min", 20},   {"30 min", 30},
      {"60 min", 60}, {"90 min", 90}, {"120 min", 120}, {"180 min", 180}};
  EXPECT_EQ(expected, choices);
}

TEST_F(PVRManagerTest, TheWakeUpCommandGetsTheWakeUpTimeAsItsOnlyArgument)
{
  if (!testsupport::HaveTool("date"))
    GTEST_SKIP() << "date is not installed";
  const fs::path args = Temp() / "args";
  const fs::path script = Temp() / "wake.sh";
  // The script writes every argument followed by a bar. One argument 123 gives "123|", while two
  // would give "1|2|", so the file shows the number of arguments as well as their values. Its exit
  // code comes from the environment, which lets the test make it fail later.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << args.string()
                        << "'\nexit \"${WAKE_EXIT:-0}\"\n";
  // A new file cannot be executed until it has the permission for it.
  fs::permissions(script, fs::perms::owner_all);
  // A daily wake-up two hours ahead, on the minute.
  std::string clock;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"date", "-d", "+2 hours", "+%H:%M:00"}, clock));
  clock = clock.substr(0, clock.find('\n'));
  std::string epoch;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"date", "-d", clock, "+%s"}, epoch));
  int64_t expected = std::stoll(epoch);
  // The clock time alone is read as today's. At 23:10 the wake-up is 01:10:00, which today is long
  // past, so a day of 86400 seconds is added to reach tomorrow's.
  if (expected < static_cast<int64_t>(std::time(nullptr)))
    expected += 86400;

  CSettings& settings = CSettings::Get();
  settings.SetBool(CSettings::SETTING_PVRPOWERMANAGEMENT_DAILYWAKEUP, true);
  settings.SetString(CSettings::SETTING_PVRPOWERMANAGEMENT_DAILYWAKEUPTIME, clock);
  settings.SetString(CSettings::SETTING_PVRPOWERMANAGEMENT_SETWAKEUPCMD, script.string());
  EnableBackEnd();
  StartManager();
  settings.SetBool(CSettings::SETTING_PVRPOWERMANAGEMENT_ENABLED, false);
  // With power management off the call returns false and does not run the script, even though a
  // command and a daily time are set.
  EXPECT_FALSE(Manager().SetWakeupCommand());
  EXPECT_FALSE(fs::exists(args)) << "switched off";

  settings.SetBool(CSettings::SETTING_PVRPOWERMANAGEMENT_ENABLED, true);
  ASSERT_TRUE(Manager().SetWakeupCommand()) << m_log.Text();
  EXPECT_EQ(std::to_string(expected) + "|", testsupport::ReadFile(args));
  std::string back;
  // Turns the expected seconds back into a local clock time, which must be the one that was set.
  // This checks the test's own sum, including the added day.
  testsupport::RunToolForOutput({"date", "-d", "@" + std::to_string(expected), "+%H:%M:%S"}, back);
  EXPECT_EQ(clock + "\n", back);

  // A failing command is logged with its code, and the stop runs it too.
  setenv("WAKE_EXIT", "3", 1);
  EXPECT_FALSE(Manager().SetWakeupCommand());
  // The script's exit code 3 is printed together with the system's text for error number 3, which
  // is "No such process" here.
  EXPECT_TRUE(m_log.Has("PVR::CPVRManager::SetWakeupCommand - failed to execute wakeup command '" +
                        script.string() + " " + std::to_string(expected) +
                        "': No such process (3)"))
      << m_log.Text();
  unsetenv("WAKE_EXIT");
  // Removed so that the file's return can only come from the command that Stop runs.
  fs::remove(args);
  Manager().Stop();
  EXPECT_TRUE(fs::exists(args));
  // Switched off again so that the stop in TearDown does not run the command once more.
  settings.SetBool(CSettings::SETTING_PVRPOWERMANAGEMENT_ENABLED, false);
  settings.SetBool(CSettings::SETTING_PVRPOWERMANAGEMENT_DAILYWAKEUP, false);

  // The time is UTC whatever the zone: a wake-up no clock here can reach.
  const char* zone = std::getenv("TZ");
  // Copied because the pointer that getenv returned need not stay valid once setenv changes the
  // variable.
  const std::string kept = zone != nullptr ? zone : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  // Midnight on 2 January 1970 is one day after the start of the count, 86400 seconds. Read as New
  // York time it would be five hours more, 104400, so a mix-up of zones shows at once.
  const struct
  {
    CDateTime wakeup;
    std::string line;
  } cases[] = {{CDateTime(1970, 1, 2, 0, 0, 0), "wake 86400"},
               {CDateTime(2027, 1, 1, 12, 0, 0), "wake 1798804800"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.line, CPVRManager::WakeupCommandLine("wake", c.wakeup));
  // A variable that was not set is removed and not set to an empty text, because an empty TZ means
  // UTC while a missing one means the system's zone.
  if (zone != nullptr)
    setenv("TZ", kept.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(PVRManagerTest, ALocalRecordingKeepsTheMachineUpWithoutAsking)
{
  EXPECT_TRUE(Manager().MayPowerDown(false)) << "not started";
  // The application makes it at start-up; the local-host test asks it.
  NETWORK::CreateNetwork();
  Client("pvr.second", "list=1\nrecording=1\nhost=127.0.0.1\n");
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.second"));
  StartManager();
  ASSERT_TRUE(testsupport::Eventually([] { return Condition(1100); }, 20s)) << m_log.Text();
  // No dialog: nothing carries out a message here, so one would block.
  const auto start = std::chrono::steady_clock::now();
  // The answer has to be no at once. The time limit catches a dialog that waits, and the call
  // below then names the timer that is the cause.
  EXPECT_FALSE(Manager().MayPowerDown(false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  std::shared_ptr<PVR::CPVRTimerInfoTag> cause;
  // When a local back-end is busy the call returns false and fills in the timer responsible, so
  // the caller can tell the user which one it is.
  EXPECT_FALSE(Manager().LocalBackendsIdle(cause));
  ASSERT_NE(nullptr, cause);
  EXPECT_EQ("Recording 1", cause->Title());
  NETWORK::DeleteNetwork();
}

// No timer and no daily wake-up: nothing is due, so nothing holds the
// machine up (nor asks the user about a wake-up that is off).
TEST_F(PVRManagerTest, NothingDueLetsTheMachinePowerDown)
{
  NETWORK::CreateNetwork();
  // The same local back-end as in the test before, but with a timer list of one and no recording
  // running.
  Client("pvr.second", "list=1\nhost=127.0.0.1\n");
  ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.second"));
  StartManager();
  EXPECT_FALSE(Manager().NextEventWithinIdleTime());
  EXPECT_TRUE(Manager().MayPowerDown(false));
  NETWORK::DeleteNetwork();
}

// The power-down question says how far off its event is; one whose lead
// has begun is due now.
TEST_F(PVRManagerTest, TheQuestionsDueTimeIsFromNowAndNeverPast)
{
  const CDateTime now(2027, 1, 4, 23, 55, 0);
  // From 23:55 to 00:05 the next day is 10 minutes, so the date must be counted and not just the
  // clock. 90 seconds ahead is already "in a moment", and so is any time that has passed, however
  // long ago.
  const struct
  {
    CDateTime when;
    std::string text;
  } cases[] = {{CDateTime(2027, 1, 5, 0, 5, 0), "in 10 minutes"},
               {CDateTime(2027, 1, 4, 23, 56, 30), "in a moment"},
               {CDateTime(2027, 1, 4, 23, 50, 0), "in a moment"},
               {CDateTime(1601, 1, 1, 0, 0, 0), "in a moment"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.text, CPVRManager::DueText(c.when, now)) << c.when.GetAsDBDateTime();
}

// ---- database reset ----

TEST_F(PVRManagerTest, AResetEmptiesTheStoresThroughTheDatabaseAndStartsAgain)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  // The program's video library, where player settings are kept.
  WireVideoDatabase();
  // The databases are closed and set up again after the video library has been wired in, so that
  // it is made along with the others before the manager starts.
  CDatabaseManager::GetInstance().Deinitialize();
  CDatabaseManager::GetInstance().Initialize(false);
  EnableBackEnd();
  StartManager();
  const std::string tv = m_databaseFolder.Path("TV29.db");
  const std::string epg = m_databaseFolder.Path("Epg11.db");
  // The tool ends each row with the character 1e, so "5" and that character mean one row with the
  // value 5.
  const auto count = [](const std::string& file, const std::string& table) {
    return dbtest::Sqlite3(file, "SELECT COUNT(*) FROM " + table);
  };
  ASSERT_EQ("5\x1e", count(tv, "channels"));
  // A guide row of its own in the "Epg" store, which any reset removes.
  const auto marked = [&] {
    return dbtest::Sqlite3(epg, "SELECT COUNT(*) FROM epg WHERE sName = 'marker'") == "1\x1e";
  };
  dbtest::Sqlite3(epg, "INSERT INTO epg (idEpg, sName, sScraperName) VALUES (9999, 'marker', 'x')");
  ASSERT_TRUE(marked());
  // Player settings of a channel, a recording and a plain file.
  const std::vector<std::string> paths{"pvr://channels/tv/All channels/pvr.pemtar.filetv_1.pvr",
                                       "pvr://recordings/news.pvr", "/media/film.mkv"};
  // Opens the video database anew and returns one answer for each path, in the order of the list:
  // true where player settings are stored.
  const auto settings = [&] {
    CVideoDatabase videos;
    EXPECT_TRUE(videos.Open());
    std::vector<bool> kept;
    for (const std::string& path : paths)
    {
      CVideoSettings stored;
      kept.push_back(videos.GetVideoSettings(videos.GetFileId(path), stored));
    }
    return kept;
  };
  {
    CVideoDatabase videos;
    ASSERT_TRUE(videos.Open());
    CVideoSettings zoomed;
    zoomed.zoomAmount = 1.5f;
    for (const std::string& path : paths)
      videos.SetVideoSettings(path, zoomed);
  }
  ASSERT_EQ((std::vector<bool>{true, true, true}), settings());

  // The guide only: channels, groups and player settings stay.
  Manager().ResetDatabase(true);
  EXPECT_TRUE(m_log.Has("PVRManager - PVR::CPVRManager::ResetDatabase - EPG database cleared"));
  EXPECT_FALSE(marked());
  // The reset starts the manager again by itself, and how far that has come by now depends on
  // timing, so either state is accepted.
  EXPECT_TRUE(Manager().IsStarted() || Manager().IsStarting());
  StartManager();
  EXPECT_EQ("5\x1e", count(tv, "channels"));
  EXPECT_EQ((std::vector<bool>{true, true, true}), settings());

  // Everything: the back-end's channels come back with the restart.
  dbtest::Sqlite3(epg, "INSERT INTO epg (idEpg, sName, sScraperName) VALUES (9999, 'marker', 'x')");
  ASSERT_TRUE(marked());
  const size_t starts = m_log.Count("entering main loop");
  Manager().ResetDatabase(false);
  EXPECT_TRUE(
      m_log.Has("PVRManager - PVR::CPVRManager::ResetDatabase - PVR and EPG database cleared"));
  EXPECT_EQ((std::vector<bool>{false, false, true}), settings());
  EXPECT_FALSE(marked());
  StartManager();
  // Exactly one more entry into the main loop: the restart after the reset and the StartManager
  // call together lead to a single new run.
  EXPECT_EQ(starts + 1, m_log.Count("entering main loop"));
  EXPECT_EQ("5\x1e", count(tv, "channels"));
}

TEST_F(PVRManagerTest, AStoreThatWillNotOpenIsLeftAloneAndLiveTvStillRestarts)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  EnableBackEnd();
  StartManager();
  const fs::path tv = m_databaseFolder.Path("TV29.db");
  const std::string epg = m_databaseFolder.Path("Epg11.db");
  dbtest::Sqlite3(epg, "INSERT INTO epg (idEpg, sName, sScraperName) VALUES (9999, 'marker', 'x')");
  // A folder where the "TV" store was: nothing can open it.
  fs::rename(tv, fs::path(tv.string() + ".away"));
  // An empty folder takes the place of the file. Unlike a damaged file it cannot be opened, nor be
  // replaced by a new store of the same name.
  fs::create_directory(tv);
  const size_t starts = m_log.Count("PVRManager - starting up");
  Manager().ResetDatabase(false);
  EXPECT_TRUE(
      m_log.Has("PVRManager - PVR::CPVRManager::ResetDatabase - PVR and EPG database cleared"));
  EXPECT_TRUE(
      m_log.Has("PVRManager - PVR::CPVRManager::ResetDatabase - restarting the PVRManager"));
  EXPECT_LT(starts, m_log.Count("PVRManager - starting up")) << m_log.Text();
  // The marker was put into the Epg store, which can be opened without trouble. That it survives
  // shows that a reset which cannot open one store leaves the other untouched too.
  EXPECT_EQ("1\x1e", dbtest::Sqlite3(epg, "SELECT COUNT(*) FROM epg WHERE sName = 'marker'"))
      << "nothing deleted";
  // The manager is stopped before the files are changed back, as it would otherwise go on trying
  // to load. The folder is still empty, so a plain remove is enough, and the real store can take
  // its name again.
  Manager().Stop();
  fs::remove(tv);
  fs::rename(fs::path(tv.string() + ".away"), tv);
}

} // namespace
