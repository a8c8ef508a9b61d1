// Live playback through the program's wiring and the shipped File TV
// back-end: the pvr:// slots open, read and close a channel's stream, the
// last watched channel and group reach the database, switches go one at a
// time and are announced, and the parental lock holds for its duration.
#include "addons/AddonMgr.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "commands/AnnouncementManager.h"
#include "core/DateTime.h"
#include "core/DateTimeServices.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/SqliteTool.h"
#include "filesystem/protocols/PVRServices.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPVRServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "pvr/PVRActionListener.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgServices.h"
#include "pvr/test/FileTvFixture.h"
#include "pvr/test/PVRClientFixture.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using PVR::CPVRManager;

class CAnnounced : public ANNOUNCEMENT::IAnnouncer
{
public:
  void Announce(ANNOUNCEMENT::AnnouncementFlag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (sender == "vrin" && (message == "OnPlay" || message == "OnStop"))
      m_seen.push_back(message + " " + data["item"]["title"].asString());
  }
  std::vector<std::string> Seen()
  {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen;
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_seen;
};

// What the manager asks the playlist player to play.
class CPlayRequests : public MIVO::MESSAGING::IMessageTarget
{
public:
  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskPlaylistPlayer; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (message->dwMessage != MIVO::MESSAGING::AppMsgMediaPlay)
      return;
    auto* list = static_cast<CFileItemList*>(message->lpVoid);
    if (list != nullptr && list->Size() == 1)
      played.push_back(list->Get(0)->GetLabel());
    delete list;
  }
  std::vector<std::string> played;
};

CPlayRequests& PlayRequests()
{
  static CPlayRequests requests;
  static const bool registered = [] {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&requests);
    return true;
  }();
  (void)registered;
  return requests;
}

class PVRManagerPlaybackTest : public pvrtest::PVRFileTvTest
{
protected:
  void SetUp() override
  {
    PVRFileTvTest::SetUp();
    // The items' tags.
    WireVideo();
    WireMusic();
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_NO_FATAL_FAILURE(LoadShippedSettings());
    m_source = Temp() / "tv";
    fs::create_directories(m_source);
    // Three channel files of a few null packets, one URL channel.
    std::ofstream lineup(m_source / "lineup.xml");
    lineup << "<lineup>";
    for (int i = 1; i <= 3; ++i)
    {
      lineup << "<channel id=\"c" << i << "\" name=\"Channel " << i << "\" number=\"" << i
             << "\" file=\"c" << i << ".ts\"><group>All</group></channel>";
      std::ofstream ts(m_source / ("c" + std::to_string(i) + ".ts"), std::ios::binary);
      for (int p = 0; p < 50; ++p)
        ts << '\x47' << '\x1f' << '\xff' << '\x10' << std::string(184, '\xff');
    }
    lineup << "<channel id=\"u4\" name=\"Channel 4\" number=\"4\" url=\"udp://127.0.0.1:9\"/>"
           << "<channel id=\"r5\" name=\"Radio 5\" number=\"5\" radio=\"true\" file=\"c1.ts\"/>"
           << "</lineup>";
    lineup.close();
    // Two hours running now and one after them on channel 3 and the radio
    // channel; none on the others.
    const time_t now = std::time(nullptr);
    const auto stamp = [](time_t utc) {
      tm parts{};
      gmtime_r(&utc, &parts);
      char text[32];
      std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &parts);
      return std::string(text);
    };
    std::ofstream guide(m_source / "guide.xml");
    guide << "<tv>";
    for (const char* id : {"c3", "r5"})
      guide << "<programme start=\"" << stamp(now - 1800) << "\" stop=\"" << stamp(now + 5400)
            << "\" channel=\"" << id << "\"><title>" << id << " now</title><desc>Plot of " << id
            << "</desc><category>Drama</category></programme><programme start=\""
            << stamp(now + 5400) << "\" stop=\"" << stamp(now + 9000) << "\" channel=\"" << id
            << "\"><title>" << id << " later</title></programme>";
    guide << "</tv>";
    guide.close();
    ASSERT_NO_FATAL_FAILURE(InstallFileTv(m_source));
    CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.pemtar.filetv"));
    Manager().Start(false);
    ASSERT_TRUE(testsupport::Eventually([] { return Manager().IsStarted(); }, 30s)) << m_log.Text();
    // Started comes before the channels have their numbers and the group its
    // selection; on a loaded machine a number could still name another one.
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          for (unsigned int number = 1; number <= 4; ++number)
          {
            const auto channel = Channel(number);
            if (channel == nullptr || channel->ChannelName() != "Channel " + std::to_string(number))
              return false;
          }
          return Manager().ChannelGroups()->SelectedGroup(false) != nullptr;
        },
        30s))
        << m_log.Text();
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&m_announced);
  }

  void TearDown() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&m_announced);
    Manager().Stop();
    PVRFileTvTest::TearDown();
  }

  static CPVRManager& Manager() { return CPVRManager::GetInstance(); }

  std::shared_ptr<PVR::CPVRChannel> Channel(unsigned int number)
  {
    const auto item = Manager().ChannelGroups()->AllChannelsGroupTV()->FindByNumber(number);
    return item != nullptr ? item->GetPVRChannelInfoTag() : nullptr;
  }

  bool Open(unsigned int number)
  {
    return GetServices<PVRServices>()->openLiveStream({Channel(number)->Path(), ""});
  }

  fs::path m_source;
  CAnnounced m_announced;
};

TEST_F(PVRManagerPlaybackTest, ASlotOpensReadsAndClosesAndTheLastWatchedIsStored)
{
  const auto pvr = GetServices<PVRServices>();
  ASSERT_TRUE(Open(1)) << m_log.Text();
  EXPECT_TRUE(Manager().IsPlayingTV());
  EXPECT_TRUE(GetServices<GUIWindowManagerServices>()->isPlayingPvrChannel());
  EXPECT_TRUE(Manager().IsPlayingChannel(Channel(1)));
  EXPECT_FALSE(Manager().IsPlayingChannel(nullptr));
  char buffer[188 * 4];
  EXPECT_EQ(static_cast<int>(sizeof(buffer)), pvr->readStream(buffer, sizeof(buffer)));
  EXPECT_EQ('\x47', buffer[188]);
  pvr->closeStream();
  EXPECT_FALSE(Manager().IsPlaying());
  EXPECT_EQ(-22, pvr->readStream(buffer, sizeof(buffer)));

  // A URL channel is marked playing; the player opens its URL itself.
  ASSERT_TRUE(Open(4));
  EXPECT_TRUE(Manager().IsPlayingChannel(Channel(4)));
  pvr->closeStream();

  EXPECT_FALSE(pvr->channelSwitchById(999));
  EXPECT_TRUE(m_log.Has("PVRManager - PVR::CPVRManager::ChannelSwitchById - cannot find channel "
                        "with id 999"));

  // The times are stored in the background, all of them by the stop.
  Manager().Stop();
  const std::string db = m_databaseFolder.Path("TV29.db");
  const auto channels = dbtest::Sqlite3Rows(
      db, "SELECT sChannelName FROM channels WHERE iLastWatched > 0 ORDER BY sChannelName");
  ASSERT_EQ(2u, channels.size()) << dbtest::Sqlite3(db, "SELECT * FROM channels");
  EXPECT_EQ("Channel 1", channels[0][0]);
  EXPECT_EQ("Channel 4", channels[1][0]);
  EXPECT_FALSE(
      dbtest::Sqlite3Rows(db, "SELECT sName FROM channelgroups WHERE iLastWatched > 0").empty());
}

TEST_F(PVRManagerPlaybackTest, LastWatchedTimesShowAtOnceAndAreStoredByTheStop)
{
  const auto one = Channel(1);
  const auto two = Channel(2);
  const auto group = Manager().ChannelGroups()->SelectedGroup(false);
  ASSERT_NE(nullptr, group);
  ASSERT_TRUE(Open(1)) << m_log.Text();
  EXPECT_GT(one->LastWatched(), 0) << "known at once";
  EXPECT_GT(group->LastWatched(), 0);
  ASSERT_TRUE(GetServices<PVRServices>()->channelUpDown(true, false));
  ASSERT_TRUE(Manager().IsPlayingChannel(two));
  EXPECT_GE(two->LastWatched(), one->LastWatched());
  // Back to 1 and closed: its time is the last one of the three.
  ASSERT_TRUE(GetServices<PVRServices>()->channelUpDown(false, false));
  GetServices<PVRServices>()->closeStream();
  const int oneTime = one->LastWatched();
  const int twoTime = two->LastWatched();
  const int groupTime = group->LastWatched();
  EXPECT_GE(oneTime, twoTime);

  const std::string db = m_databaseFolder.Path("TV29.db");
  const std::string channelTimes =
      "SELECT sChannelName, iLastWatched FROM channels WHERE iLastWatched > 0 ORDER BY "
      "sChannelName";
  const std::string groupTimes = "SELECT iLastWatched FROM channelgroups WHERE iLastWatched > 0";

  Manager().Stop();
  EXPECT_EQ(std::vector<std::vector<std::string>>(
                {{"Channel 1", std::to_string(oneTime)}, {"Channel 2", std::to_string(twoTime)}}),
            dbtest::Sqlite3Rows(db, channelTimes));
  EXPECT_EQ(std::vector<std::vector<std::string>>({{std::to_string(groupTime)}}),
            dbtest::Sqlite3Rows(db, groupTimes));
}

TEST_F(PVRManagerPlaybackTest, SwitchesAreAnnouncedAndAPreviewChangesOnlyTheCurrentFile)
{
  ASSERT_TRUE(Open(1));
  // A preview lasts while the channel information shows.
  GetServices<DVDPlayerServices>()->showChannelInfo(60);
  // A preview moves the current file; the stream stays on channel 1.
  ASSERT_TRUE(Manager().PerformChannelSwitch(Channel(3), true));
  EXPECT_EQ("Channel 3", Manager().CurrentFile()->GetLabel());
  EXPECT_TRUE(Manager().IsPlayingChannel(Channel(1)));

  unsigned int number = 0;
  ASSERT_TRUE(Manager().StepChannel(number, false, false));
  EXPECT_EQ(2u, number) << "down from the previewed 3";
  EXPECT_TRUE(Manager().IsPlayingChannel(Channel(2)));
  ASSERT_TRUE(GetServices<PVRServices>()->channelUpDown(true, false));
  EXPECT_TRUE(Manager().IsPlayingChannel(Channel(3)));
  // The back-end switched inside its open stream each time.
  ASSERT_TRUE(testsupport::Eventually([&] { return m_announced.Seen().size() >= 4; }, 10s));
  const std::vector<std::string> expected = {"OnStop Channel 3", "OnPlay Channel 2",
                                             "OnStop Channel 2", "OnPlay Channel 3"};
  EXPECT_EQ(expected, m_announced.Seen());
  GetServices<PVRServices>()->closeStream();
}

TEST_F(PVRManagerPlaybackTest, ALockedChannelNeedsThePinUntilItsDurationRunsOut)
{
  // The stored form of "1234" (an old one), then the lock on.
  CSettings::Get().SetString(CSettings::SETTING_PVRPARENTAL_PIN,
                             "81dc9bdb52d04dc20036dbd8313ed055");
  CSettings::Get().SetBool(CSettings::SETTING_PVRPARENTAL_ENABLED, true);
  CSettings::Get().SetInt(CSettings::SETTING_PVRPARENTAL_DURATION, 300);
  const auto locked = Channel(2);
  ASSERT_TRUE(locked->SetLocked(true));
  ASSERT_TRUE(locked->Persist());
  int64_t now = 1000;
  Manager().SetParentalClock([&] { return now; });

  EXPECT_TRUE(Manager().HasParentalLock(locked));
  EXPECT_FALSE(Manager().HasParentalLock(Channel(1)));
  // The guide asks the same through its slot.
  const auto guide = GetServices<EpgServices>();
  EXPECT_TRUE(guide->isParentalLocked(*locked));
  EXPECT_FALSE(guide->isParentalLocked(*Channel(1)));
  // The pvr:// open refuses without asking.
  EXPECT_FALSE(Open(2));
  EXPECT_FALSE(Manager().PerformChannelSwitch(locked, false));

  Manager().RestartParentalTimer();
  struct Case
  {
    int64_t after;
    bool lockedNow;
  };
  for (const Case c : {Case{0, false}, Case{300000, false}, Case{300001, true}})
  {
    now = 1000 + c.after;
    EXPECT_EQ(c.lockedNow, Manager().HasParentalLock(locked)) << c.after;
  }
  // The playing channel is never locked, even with the time run out.
  now = 1000;
  ASSERT_TRUE(Open(2));
  now = 10000000;
  EXPECT_FALSE(Manager().HasParentalLock(locked));
  EXPECT_FALSE(guide->isParentalLocked(*locked));
  // The guide's clock is the back-end's while its channel plays.
  EXPECT_GT(guide->playingTime(*locked), 0);
  EXPECT_EQ(0, guide->playingTime(*Channel(1)));
  GetServices<PVRServices>()->closeStream();
  EXPECT_TRUE(Manager().HasParentalLock(locked));

  // Off, or without a PIN, nothing asks.
  CSettings::Get().SetString(CSettings::SETTING_PVRPARENTAL_PIN, "");
  EXPECT_TRUE(Manager().VerifyParentalPin());
  CSettings::Get().SetBool(CSettings::SETTING_PVRPARENTAL_ENABLED, false);
  EXPECT_FALSE(Manager().HasParentalLock(locked));
  EXPECT_FALSE(m_log.Has("81dc9bdb52d04dc20036dbd8313ed055"));
}

} // namespace

namespace
{

TEST_F(PVRManagerPlaybackTest, TheLastChannelContinuesAtStartAsTheSettingSays)
{
  ASSERT_TRUE(Open(2));
  GetServices<PVRServices>()->closeStream();
  CPlayRequests& requests = PlayRequests();
  struct Case
  {
    int startLast;
    bool continues;
    bool windowed;
  };
  for (const Case c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}})
  {
    requests.played.clear();
    CSettings::Get().SetInt(CSettings::SETTING_PVRPLAYBACK_STARTLAST, c.startLast);
    EXPECT_EQ(c.continues, Manager().ContinueLastChannel()) << c.startLast;
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    EXPECT_EQ(c.continues ? std::vector<std::string>{"Channel 2"} : std::vector<std::string>{},
              requests.played)
        << c.startLast;
    if (c.continues)
    {
      EXPECT_EQ(c.windowed, CMediaSettings::Get().DoesMediaStartWindowed()) << c.startLast;
    }
  }
}

TEST_F(PVRManagerPlaybackTest, ThePlayingChannelsLabelsAndItsInformationTimeOut)
{
  CAdvancedSettings::GetInstance().Initialize();
  CSettings::Get().SetBool(CSettings::SETTING_PVRPLAYBACK_SIGNALQUALITY, true);
  const auto info = GetServices<GUIInfoPVRServices>();
  const auto label = [&](int id) {
    std::string text;
    info->textInfo(id, text);
    return text;
  };
  ASSERT_TRUE(Open(1)) << m_log.Text();
  // File TV reports a full signal on a live stream. Each step of a pass is
  // published as it ends: the flags may come a step after the signal.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return label(1225) == "100 %" && info->boolInfo(1106); }, 20s))
      << label(1225);
  int value = -1;
  EXPECT_TRUE(info->intInfo(1227, value));
  EXPECT_EQ(100, value);
  EXPECT_FALSE(info->boolInfo(1108));
  EXPECT_EQ(0u, label(1222).rfind("Pemtar File TV:", 0)) << label(1222);
  // No guide: no broadcast runs, so no progress.
  EXPECT_TRUE(info->intInfo(1221, value));
  EXPECT_EQ(0, value);

  // The player shows the channel information for 5 s; the thread hides it.
  CGUIInfoManager& manager = CGUIInfoManager::GetInstance();
  GetServices<DVDPlayerServices>()->showChannelInfo(5);
  const auto shown = std::chrono::steady_clock::now();
  EXPECT_TRUE(manager.GetShowInfo());
  ASSERT_TRUE(testsupport::Eventually([&] { return !manager.GetShowInfo(); }, 10s));
  const auto hidden = std::chrono::steady_clock::now() - shown;
  EXPECT_GE(hidden, 5s);
  // The first pass after 5000 ms; a pass is a second apart, more on a busy
  // machine.
  EXPECT_LT(hidden, 8s);
  GetServices<PVRServices>()->closeStream();
  CSettings::Get().SetBool(CSettings::SETTING_PVRPLAYBACK_SIGNALQUALITY, false);
}

TEST_F(PVRManagerPlaybackTest, APausedChannelShiftsAndTheTimeShiftLabelsFollowIt)
{
  if (!testsupport::HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed";
  // Channel 1 as half a minute of pictures whose clock the back-end paces by.
  ASSERT_EQ(0,
            testsupport::RunTool(
                {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=30", "-f",
                 "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30", "-c:v",
                 "mpeg2video", "-c:a", "mp2", "-f", "mpegts", "-y", (m_source / "c1.ts").string()},
                "", "", false, 60s));
  // The region's time form, which the program's language information gives.
  testsupport::CScopedServices<DateTimeServices> region;
  region.Update([](DateTimeServices& formats) {
    formats.getTimeFormat = [] { return std::string("HH:mm:ss"); };
  });
  const auto info = GetServices<GUIInfoPVRServices>();
  const auto label = [&](int id) {
    std::string text;
    info->textInfo(id, text);
    return text;
  };
  const auto number = [&](int id) {
    int value = -1;
    EXPECT_TRUE(info->intInfo(id, value)) << id;
    return value;
  };
  const auto clock = [](time_t utc, bool seconds) {
    CDateTime time;
    time.SetFromUTCDateTime(utc);
    return time.GetAsLocalizedTime("", seconds);
  };
  const auto pvr = GetServices<PVRServices>();
  const time_t opened = std::time(nullptr);
  ASSERT_TRUE(Open(1)) << m_log.Text();
  char buffer[4096];
  ASSERT_LT(0, pvr->readStream(buffer, sizeof(buffer)));
  EXPECT_FALSE(info->boolInfo(1112));

  // Paused as the player pauses it: the back-end buffers, the reader waits.
  GetServices<InputStreamServices>()->pauseStream(true);
  ASSERT_TRUE(testsupport::Eventually([&] { return info->boolInfo(1112); }, 20s)) << m_log.Text();
  const std::string paused = label(1241);
  const std::string start = label(1239);
  // Paused where the stream began: the start and the playing time are one.
  bool near = false;
  for (time_t t = opened; t <= std::time(nullptr); ++t)
    near = near || (paused == clock(t, true) && start == clock(t, false));
  EXPECT_TRUE(near && !paused.empty()) << paused << " / " << start;
  EXPECT_EQ(start.size() + 3, paused.size()) << "the playing time with its seconds";
  EXPECT_EQ(0, number(1242));
  // The live side goes on (a little ahead of the clock, as it leads the
  // reader); the playing time stays where it was.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(paused, label(1241));
  EXPECT_EQ(start, label(1239));
  EXPECT_EQ(0, number(1242));
  const std::string end = label(1240);
  bool live = false;
  for (time_t t = opened; t <= std::time(nullptr) + 10; ++t)
    live = live || end == clock(t, false);
  EXPECT_TRUE(live) << end;

  // Played on from the buffer, some two seconds of the five it holds, as a
  // player takes it: the playing time moves on towards live.
  GetServices<InputStreamServices>()->pauseStream(false);
  for (size_t taken = 0; taken < 192 * 1024;)
  {
    const int got = pvr->readStream(buffer, sizeof(buffer));
    ASSERT_LT(0, got);
    taken += static_cast<size_t>(got);
  }
  ASSERT_TRUE(testsupport::Eventually([&] { return label(1241) != paused; }, 20s));
  const int progress = number(1242);
  EXPECT_TRUE(progress > 0 && progress < 100) << progress;
  EXPECT_TRUE(info->boolInfo(1112));
  pvr->closeStream();
  EXPECT_TRUE(testsupport::Eventually([&] { return !info->boolInfo(1112); }, 20s));
}

TEST_F(PVRManagerPlaybackTest, TheCurrentFileShowsTheBroadcastRunningNow)
{
  const auto pvr = GetServices<PVRServices>();
  const auto radio = Manager().ChannelGroups()->AllChannelsGroupRadio()->FindByNumber(1);
  ASSERT_TRUE(radio != nullptr && radio->HasPVRChannelInfoTag());
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        const auto guide = Channel(3)->GetEPG();
        const auto radioGuide = radio->GetPVRChannelInfoTag()->GetEPG();
        return guide != nullptr && guide->BroadcastNow() != nullptr && radioGuide != nullptr &&
               radioGuide->BroadcastNow() != nullptr;
      },
      60s))
      << m_log.Text();

  CFileItemList entries;
  EXPECT_EQ(-1, Manager().GetCurrentEpg(entries));
  EXPECT_TRUE(m_log.Has("PVRManager - PVR::CPVRManager::GetCurrentEpg - no current channel set"));
  ASSERT_TRUE(Open(3));
  EXPECT_EQ(2, Manager().GetCurrentEpg(entries));

  // The GUI info's thread brings the running broadcast to the current file.
  const auto title = [] {
    const auto current = Manager().CurrentFile();
    return current != nullptr && current->HasVideoInfoTag() ? current->GetVideoInfoTag()->m_strTitle
                                                            : std::string();
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return title() == "c3 now"; }, 20s)) << title();
  const auto current = Manager().CurrentFile();
  EXPECT_EQ("Plot of c3", current->GetVideoInfoTag()->m_strPlot);
  EXPECT_EQ(Channel(3)->Path(), current->GetVideoInfoTag()->m_strFileNameAndPath);

  // A preview goes back to the playing channel once no information shows.
  ASSERT_TRUE(Manager().PerformChannelSwitch(Channel(1), true));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Manager().CurrentFile()->GetLabel() == "Channel 3"; }, 20s));
  EXPECT_TRUE(testsupport::Eventually([&] { return title() == "c3 now"; }, 20s)) << title();

  // Another channel's item: its own running broadcast, or the fallback.
  struct Case
  {
    std::shared_ptr<PVR::CPVRChannel> channel;
    bool hideNoInfo;
    std::string title;
    std::string plot;
  };
  for (const Case& c :
       {Case{Channel(2), false, "No information available", ""}, Case{Channel(2), true, "", ""},
        Case{radio->GetPVRChannelInfoTag(), false, "r5 now", ""}})
  {
    CSettings::Get().SetBool(CSettings::SETTING_EPG_HIDENOINFOAVAILABLE, c.hideNoInfo);
    CFileItem item(c.channel->Path(), false);
    item.SetPVRChannelInfoTag(c.channel);
    EXPECT_FALSE(pvr->updateItem(item)) << "always false";
    if (c.channel->IsRadio())
    {
      ASSERT_TRUE(item.HasMusicInfoTag());
      const MUSIC_INFO::CMusicInfoTag& music = *std::as_const(item).GetMusicInfoTag();
      EXPECT_EQ(c.title, music.GetTitle());
      EXPECT_EQ("Radio 5", music.GetArtistString());
      EXPECT_EQ(7200, music.GetDuration());
      EXPECT_EQ(c.channel->Path(), music.GetURL());
      continue;
    }
    ASSERT_TRUE(item.HasVideoInfoTag());
    EXPECT_EQ(c.title, item.GetVideoInfoTag()->m_strTitle) << c.hideNoInfo;
    EXPECT_EQ(c.plot, item.GetVideoInfoTag()->m_strPlot);
    EXPECT_EQ(0, item.GetVideoInfoTag()->GetEpisode());
  }
  CSettings::Get().SetBool(CSettings::SETTING_EPG_HIDENOINFOAVAILABLE, false);

  CFileItem untagged(Channel(1)->Path(), false);
  EXPECT_FALSE(pvr->updateItem(untagged));
  EXPECT_TRUE(m_log.Has("CPVRManager - PVR::CPVRManager::UpdateItem - no channel tag provided"));
  pvr->closeStream();
}

TEST_F(PVRManagerPlaybackTest, PlayMediaAndThePlayActionsStartTheirKindOfChannel)
{
  CPlayRequests& requests = PlayRequests();
  const auto played = [&] {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    std::vector<std::string> seen = requests.played;
    requests.played.clear();
    return seen;
  };
  played();
  using Names = std::vector<std::string>;

  // An item known by its path alone is played with its channel tag; one
  // that is neither a channel nor a recording is refused.
  EXPECT_TRUE(Manager().PlayMedia(CFileItem(Channel(3)->Path(), false)));
  EXPECT_EQ(Names{"Channel 3"}, played());
  EXPECT_FALSE(Manager().PlayMedia(CFileItem("pvr://channels/tv/All channels/none.pvr", false)));
  EXPECT_FALSE(Manager().PlayMedia(CFileItem("pvr://recordings/active/none.pvr", false)));
  EXPECT_EQ(Names{}, played());

  // Nothing watched yet: the playing group's first channel of each kind.
  PVR::CPVRActionListener& actions = PVR::CPVRActionListener::GetInstance();
  EXPECT_TRUE(actions.OnAction(CAction(ActionPlayPvrRadio)));
  EXPECT_EQ(Names{"Radio 5"}, played());
  EXPECT_TRUE(actions.OnAction(CAction(ActionPlayPvrTv)));
  EXPECT_EQ(Names{"Channel 1"}, played());

  ASSERT_TRUE(Open(2));
  GetServices<PVRServices>()->closeStream();
  struct Case
  {
    int action;
    bool playingTv;
    Names started;
  };
  for (const Case& c :
       {Case{ActionPlayPvr, false, {"Channel 2"}}, Case{ActionPlayPvrTv, false, {"Channel 2"}},
        Case{ActionPlayPvr, true, {}}, Case{ActionPlayPvrTv, true, {}},
        Case{ActionPlayPvrRadio, true, {"Radio 5"}}})
  {
    if (c.playingTv)
    {
      ASSERT_TRUE(Open(2));
    }
    EXPECT_TRUE(actions.OnAction(CAction(c.action))) << c.action;
    EXPECT_EQ(c.started, played()) << c.action << " " << c.playingTv;
    if (c.playingTv)
      GetServices<PVRServices>()->closeStream();
  }
  EXPECT_FALSE(actions.OnAction(CAction(ActionChannelSwitch, 2.0f)));

  Manager().Stop();
  EXPECT_FALSE(Manager().PlayMedia(CFileItem("pvr://channels/tv/All channels/x.pvr", false)));
  EXPECT_TRUE(m_log.Has("CApplication - PVR::CPVRManager::PlayMedia PVR manager not started to "
                        "play file 'pvr://channels/tv/All channels/x.pvr'"));
  EXPECT_EQ(Names{}, played());
}

} // namespace
