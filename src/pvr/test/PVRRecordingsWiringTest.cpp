// Recordings and timers of the shipped File TV back-end through the
// program's wiring: the pvr:// slots list, open, delete and rename
// recordings, the watched state reaches the back-end's sidecar, and timers
// added at the back-end come back into pvr://timers/ and the wake-up time.
#include "addons/AddonMgr.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/PVRServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/test/FileTvFixture.h"
#include "pvr/test/PVRClientFixture.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/Settings.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using PVR::CPVRManager;

// Each test writes its recordings, guide or settings first and then calls StartManager, since
// SetUp leaves the manager stopped. m_source is the folder the File TV back-end works in, so a
// test can write files there for the manager to pick up and read back what the back-end stored.
class PVRRecordingsWiringTest : public pvrtest::PVRFileTvTest
{
protected:
  void SetUp() override
  {
    PVRFileTvTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadShippedSettings());
    m_source = Temp() / "tv";
    fs::create_directories(m_source / "recordings");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the line-up is complete on disk before InstallFileTv is given the folder.
    std::ofstream(m_source / "lineup.xml")
        << "<lineup><channel id=\"a\" name=\"A One\" number=\"1\"/></lineup>";
    // ASSERT_NO_FATAL_FAILURE is needed because a failed ASSERT inside a helper returns from that
    // helper alone; without it SetUp would carry on with a half-installed back-end.
    ASSERT_NO_FATAL_FAILURE(InstallFileTv(m_source));
    CSettings::Get().SetBool(CSettings::SETTING_PVRMANAGER_ENABLED, true);
    ASSERT_TRUE(ADDON::CAddonMgr::GetInstance().EnableAddon("pvr.pemtar.filetv"));
  }

  void TearDown() override
  {
    // The manager is a singleton that outlives the fixture object, so it is stopped before the
    // base class takes its own set-up down and before the next test starts it again.
    Manager().Stop();
    PVRFileTvTest::TearDown();
  }

  static CPVRManager& Manager() { return CPVRManager::GetInstance(); }

  void StartManager()
  {
    // Start returns before the manager is necessarily up, so the state is polled for up to 30
    // seconds. Channels, timers and recordings are looked up by the tests after this call.
    Manager().Start(false);
    ASSERT_TRUE(testsupport::Eventually([] { return Manager().IsStarted(); }, 30s)) << m_log.Text();
  }

  void WriteRecording(const std::string& id, const std::string& title)
  {
    std::ofstream(m_source / "recordings" / (id + ".xml"))
        << "<recording><title>" << title << "</title><channel>A One</channel>"
        << "<start>20270105100000 +0000</start><duration>600</duration>"
        << "<playcount>0</playcount><lastposition>0</lastposition></recording>";
    // Ten known bytes stand for the media, so the playback check can compare both the length and
    // the content of what it reads.
    std::ofstream(m_source / "recordings" / (id + ".ts")) << "0123456789";
  }

  // A timer on channel 1 handed to the back-end, from now + start for the
  // given seconds.
  PVR::TimerRef AddTimer(const std::string& title, int start, int seconds)
  {
    // The channel is taken from the started manager's own group, so StartManager has to come
    // first. Number 1 is the one channel in the line-up that SetUp writes.
    const auto channelItem = Manager().ChannelGroups()->AllChannelsGroupTV()->FindByNumber(1);
    EXPECT_NE(nullptr, channelItem);
    auto timer = std::make_shared<PVR::CPVRTimerInfoTag>();
    timer->SetChannelFields(channelItem->GetPVRChannelInfoTag(), true);
    timer->SetTitle(title);
    // The offset is added in Unix seconds and turned back into a date. AddTimer("Timer one", 600,
    // 600) therefore runs from ten to twenty minutes from now.
    timer->SetStartUtc(PVR::UtcFromUnix(PVR::UnixFromUtc(PVR::NowUtc()) + start));
    timer->SetEndUtc(PVR::UtcFromUnix(PVR::UnixFromUtc(PVR::NowUtc()) + start + seconds));
    EXPECT_NE(nullptr, timer->Type()) << "the back-end's one-shot manual type";
    // The tag handed over is also what this helper returns. Tests that need the id or state the
    // collection gave the timer look it up there after the back-end has reported it.
    EXPECT_TRUE(PVR::CPVRTimers::AddTimer(timer));
    return timer;
  }

  // Labels come back in listing order, so comparing the vectors checks the order as well as the
  // content. In the timers root listings the add-timer entry takes index 0, which shifts the real
  // timers by one.
  std::vector<std::string> Labels(const std::string& url)
  {
    CFileItemList items;
    const auto pvr = GetServices<PVRServices>();
    const bool listed = TextUtils::StartsWith(url, "pvr://timers/")
                            ? pvr->getTimersDirectory(url, items)
                            : pvr->getRecordingsDirectory(url, items);
    EXPECT_TRUE(listed) << url;
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items.Get(i)->GetLabel());
    return labels;
  }

  fs::path m_source;
};

TEST_F(PVRRecordingsWiringTest, RecordingsListPlayRenameAndGoToTheTrash)
{
  WriteRecording("film", "Film");
  WriteRecording("news", "Evening News");
  // The edit list shares the recording's base name. Its times are in seconds, 1.5 and 3, and are
  // expected back in milliseconds as 1500 and 3000.
  std::ofstream(m_source / "recordings" / "news.edl") << "1.5 3 0\n";
  StartManager();
  const auto pvr = GetServices<PVRServices>();

  EXPECT_EQ((std::vector<std::string>{"Film", "Evening News"}), Labels("pvr://recordings/active/"));
  EXPECT_EQ(2, pvr->getRecordingsCount());
  EXPECT_FALSE(pvr->hasDeletedRecordings());

  // The path is built from the title, the channel name and the start stamp. The title is part of
  // it, so a rename changes the path too.
  const auto news = pvr->findRecording(
      "pvr://recordings/active/Evening News, TV (A One), 20270105_100000.pvr");
  ASSERT_TRUE(news.has_value());
  EXPECT_EQ("Evening News", news->title);

  ASSERT_TRUE(pvr->openRecordedStream(*news));
  char buffer[64] = {};
  // The buffer is larger than the file, so the read is expected to return the ten bytes that exist
  // and not the 64 asked for.
  EXPECT_EQ(10, pvr->readStream(buffer, sizeof(buffer)));
  EXPECT_EQ("0123456789", std::string(buffer, 10));
  pvr->closeStream();
  const std::vector<PVREdlEntry> edl = pvr->getRecordingEdl(*news);
  ASSERT_EQ(1u, edl.size());
  EXPECT_EQ(1500, edl[0].start);
  EXPECT_EQ(3000, edl[0].end);

  // The watched state goes to the back-end's sidecar.
  const auto item = Manager().Recordings()->GetByPath(news->path);
  // The tag is reached through the manager's own recordings, not through the service's record, so
  // the setters below run the path from the program to the back-end.
  ASSERT_TRUE(item->HasPVRRecordingInfoTag());
  EXPECT_TRUE(item->GetPVRRecordingInfoTag()->SetLastPlayedPosition(8));
  EXPECT_TRUE(item->GetPVRRecordingInfoTag()->SetPlayCount(1));
  // There is no polling here: both values must be in the file when the setters return. Position is
  // set before play count, so finding 8 and 1 together also shows that the second write kept the
  // first.
  const std::string sidecar = testsupport::ReadFile(m_source / "recordings" / "news.xml");
  EXPECT_NE(std::string::npos, sidecar.find("<lastposition>8</lastposition>")) << sidecar;
  EXPECT_NE(std::string::npos, sidecar.find("<playcount>1</playcount>")) << sidecar;

  // An empty title is refused. The valid rename that follows uses the same record, so the refusal
  // must leave the recording as it was.
  EXPECT_FALSE(pvr->renameRecording(*news, ""));
  ASSERT_TRUE(pvr->renameRecording(*news, "Late News"));
  // The refill after the change names it by its new title.
  const std::string renamedPath =
      "pvr://recordings/active/Late News, TV (A One), 20270105_100000.pvr";
  // A successful rename does not mean the list is refilled yet, so the new path is polled for
  // before the listing is compared.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return pvr->findRecording(renamedPath).has_value(); }, 10s));
  EXPECT_EQ((std::vector<std::string>{"Film", "Late News"}), Labels("pvr://recordings/active/"));

  // The recording is looked up again because news still holds the old title and path.
  // Dereferencing the optional relies on the wait above having just found it.
  ASSERT_TRUE(pvr->deleteRecording(*pvr->findRecording(renamedPath)));
  ASSERT_TRUE(testsupport::Eventually([&] { return pvr->hasDeletedRecordings(); }, 10s));
  EXPECT_EQ((std::vector<std::string>{"Film"}), Labels("pvr://recordings/active/"));
  EXPECT_EQ((std::vector<std::string>{"Late News"}), Labels("pvr://recordings/deleted/"));
  EXPECT_TRUE(pvr->hasDeletedRecordings());
  // Deletion moves the media to .trash under its file id. The name is still news.ts although the
  // title became Late News, because the rename changed the title and not the file.
  EXPECT_TRUE(fs::exists(m_source / "recordings" / ".trash" / "news.ts"));
}

TEST_F(PVRRecordingsWiringTest, ATimerAddedAtTheBackEndComesBackIntoTheTree)
{
  // These three values feed the wake-up calculation checked below and are set before the manager
  // starts. The first two are in minutes, and the zero start margin leaves the timer's start at
  // exactly ten minutes ahead.
  CSettings::Get().SetInt(CSettings::SETTING_PVRPOWERMANAGEMENT_PREWAKEUP, 5);
  CSettings::Get().SetInt(CSettings::SETTING_PVRPOWERMANAGEMENT_BACKENDIDLETIME, 15);
  CSettings::Get().SetInt(CSettings::SETTING_PVRRECORD_MARGINSTART, 0);
  StartManager();
  PVR::CPVRTimers& timers = *Manager().Timers();
  // With no timer filed there is nothing to wake up for, which is reported as an invalid date, not
  // as some default moment.
  EXPECT_FALSE(timers.NextWakeupTime().IsValid());

  const PVR::TimerRef timer = AddTimer("Timer one", 600, 600);
  // The back-end's update request brings it back, filed with an id.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Labels("pvr://timers/tv/all/").size() == 2; }, 10s))
      << m_log.Text();
  EXPECT_EQ("Timer one", Labels("pvr://timers/tv/all/")[1]);
  // The lookup key is the client id together with the index the back-end gave the timer, here 1
  // for its first. TimerId is a separate number, also expected to be 1 for the first timer filed.
  const PVR::TimerRef filed = timers.FindByClient(timer->ClientId(), 1);
  ASSERT_NE(nullptr, filed);
  EXPECT_EQ(1u, filed->TimerId());
  EXPECT_EQ(PVR::TimerState::Scheduled, filed->State());

  // Ten minutes ahead, five to wake up before and fifteen idle: now + 15.
  CDateTimeSpan fifteen;
  fifteen.SetDateTimeSpan(0, 0, 15, 0);
  // The start is 600 seconds away. Taking off 300 for the early wake-up leaves 300, which is
  // sooner than the 900 idle seconds, so the later moment, now plus 900, is expected.
  const int64_t wakeup = PVR::UnixFromUtc(timers.NextWakeupTime());
  const int64_t expected = PVR::UnixFromUtc(PVR::NowUtc() + fifteen);
  // The two sides read the clock at different moments, so a few seconds of difference are allowed.
  EXPECT_LE(std::abs(wakeup - expected), 5);

  // DeleteTimer takes a list item, so the filed tag is wrapped by ItemOf first. Afterwards the
  // listing shrinks to one label, the add-timer entry.
  ASSERT_TRUE(PVR::CPVRTimers::DeleteTimer(*PVR::CPVRTimers::ItemOf(filed), false, false));
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Labels("pvr://timers/tv/all/").size() == 1; }, 10s));

  // Two tuners: the third of three overlapping timers cannot record.
  for (const char* title : {"One", "Two", "Three"})
    AddTimer(title, 3600, 600);
  // The collection holds timers without the add-timer entry, so the count is three here where a
  // listing of the same timers would show four.
  ASSERT_TRUE(testsupport::Eventually([&] { return timers.All().size() == 3; }, 10s));
  std::vector<PVR::TimerState> states;
  for (const PVR::TimerRef& t : timers.All())
    states.push_back(t->State());
  EXPECT_EQ((std::vector<PVR::TimerState>{PVR::TimerState::Scheduled, PVR::TimerState::Scheduled,
                                          PVR::TimerState::ConflictNotOk}),
            states);
}

TEST_F(PVRRecordingsWiringTest, ATimerRecordsTheChannelForItsSpan)
{
  // Missing tools make this test fail; it is not skipped.
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg") && testsupport::HaveTool("ffprobe"));
  // The clip holds a test picture and a tone and lasts 40 seconds, longer than the 20-second
  // timer, so the source does not run out during the recording.
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=160x120:rate=10",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440",
                                     "-t",
                                     "40",
                                     "-c:v",
                                     "mpeg2video",
                                     "-c:a",
                                     "mp2",
                                     "-f",
                                     "mpegts",
                                     (m_source / "a.ts").string()},
                                    "", "", false, 60s));
  // SetUp wrote this channel without a file. The line-up is replaced before the manager starts, so
  // that channel 1 has the generated clip to record from.
  std::ofstream(m_source / "lineup.xml", std::ios::trunc)
      << "<lineup><channel id=\"a\" name=\"A One\" number=\"1\" file=\"a.ts\"/></lineup>";
  StartManager();
  PVR::CPVRTimers& timers = *Manager().Timers();
  std::vector<PVR::TimerState> seen;
  // Five seconds leave time to see the timer as scheduled before it begins. The title contains
  // path separators and a parent-folder step, which must not decide where the file lands.
  AddTimer("Late/../Show", 5, 20);
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        // auto holds its own copy, so the emptiness test and both uses of front() see one snapshot
        // even if the collection changes meanwhile.
        const auto all = timers.All();
        // A state is appended only when it differs from the last one seen, so repeated polls do
        // not add duplicates and the vector becomes the sequence of transitions.
        if (!all.empty() && (seen.empty() || seen.back() != all.front()->State()))
          seen.push_back(all.front()->State());
        // Error ends the wait as well, so a failed recording shows up at once in the comparison
        // below and does not use up the full minute.
        return !seen.empty() &&
               (seen.back() == PVR::TimerState::Completed || seen.back() == PVR::TimerState::Error);
      },
      60s))
      << m_log.Text();
  EXPECT_EQ((std::vector<PVR::TimerState>{PVR::TimerState::Scheduled, PVR::TimerState::Recording,
                                          PVR::TimerState::Completed}),
            seen);

  // One file inside recordings/, whatever the title holds.
  std::vector<fs::path> recorded;
  // The iterator does not descend into subfolders, so a recording written anywhere but directly in
  // recordings/ would leave the count at zero.
  for (const auto& entry : fs::directory_iterator(m_source / "recordings"))
    if (entry.path().extension() == ".ts")
      recorded.push_back(entry.path());
  ASSERT_EQ(1u, recorded.size());
  // A find result of 0 means the name begins with this text. The four characters "/../" each
  // become an underscore, which gives Late____Show.
  EXPECT_EQ(0u, recorded[0].filename().string().find("Late____Show (A One) "));
  // The tool's output goes to a file that is read back as text. The csv=p=0 format leaves out the
  // section name, so the duration can be passed straight to std::stod.
  const auto probe = [&](const std::string& entries) {
    const fs::path out = Temp() / "probe.txt";
    EXPECT_EQ(0, testsupport::RunTool({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                                       "csv=p=0", recorded[0].string()},
                                      "", out.string()));
    return testsupport::ReadFile(out);
  };
  const std::string streams = probe("stream=codec_type");
  EXPECT_NE(std::string::npos, streams.find("video")) << streams;
  EXPECT_NE(std::string::npos, streams.find("audio")) << streams;
  // The file should be as long as the timer's span, not the 40 seconds of the source; one second
  // either way is accepted.
  EXPECT_NEAR(20.0, std::stod(probe("format=duration")), 1.0);

  // It lists with the back-end's next answer.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Labels("pvr://recordings/active/").size() == 1; }, 10s));
  // The cleaned-up name applies to the file alone: the listing still shows the title as it was
  // given.
  EXPECT_EQ("Late/../Show", Labels("pvr://recordings/active/")[0]);
}

// A title rule made from a guide entry, as the guide's record action with
// repeating asked makes it: the back-end schedules the showings of the
// title, and the grouped tree lists the rule with them beneath it.
TEST_F(PVRRecordingsWiringTest, ATitleRuleFromTheGuideListsItsShowingsBeneathIt)
{
  const time_t now = std::time(nullptr);
  // Stamps are written in UTC with an explicit +0000, so the guide means the same moments whatever
  // the machine's time zone.
  const auto at = [](time_t utc) {
    char text[32];
    tm parts{};
    gmtime_r(&utc, &parts);
    std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &parts);
    return std::string(text);
  };
  // News runs from 1 to 1.5 hours ahead and again from 25 to 25.5 hours ahead, with Film straight
  // after the first showing. The rule should pick up the two News entries and leave Film alone.
  std::ofstream(m_source / "guide.xml")
      << "<tv><programme start=\"" << at(now + 3600) << "\" stop=\"" << at(now + 5400)
      << "\" channel=\"a\"><title>News</title></programme><programme start=\"" << at(now + 5400)
      << "\" stop=\"" << at(now + 7200) << "\" channel=\"a\"><title>Film</title></programme>"
      << "<programme start=\"" << at(now + 90000) << "\" stop=\"" << at(now + 91800)
      << "\" channel=\"a\"><title>News</title></programme></tv>";
  StartManager();
  const auto channel =
      Manager().ChannelGroups()->AllChannelsGroupTV()->FindByNumber(1)->GetPVRChannelInfoTag();
  EPG::BroadcastRef news;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        // The guide may be absent or still empty in the first polls, so both cases count as "not
        // yet". The assignment in the return keeps the first News entry for use after the wait.
        const auto guide = channel->GetEPG();
        if (guide != nullptr)
          for (const EPG::BroadcastRef& entry : guide->Entries())
            if (entry->Title() == "News")
              return (news = entry) != nullptr;
        return false;
      },
      30s))
      << m_log.Text();

  // The second argument asks for a repeating timer, which makes this a rule for the title and not
  // a timer for the one entry.
  const PVR::TimerRef rule = PVR::CPVRTimerInfoTag::CreateFromEpg(news, true);
  ASSERT_NE(nullptr, rule);
  ASSERT_TRUE(rule->IsRepeating() && rule->IsEpgBased());
  ASSERT_TRUE(PVR::CPVRTimers::AddTimer(rule));
  PVR::CPVRTimers& timers = *Manager().Timers();
  // Three means the rule itself plus one timer for each News showing. A timer for Film would make
  // it four.
  ASSERT_TRUE(testsupport::Eventually([&] { return timers.All().size() == 3; }, 10s))
      << m_log.Text();

  // The grouped tree: the add entry and the rule; beneath it, both showings.
  const std::vector<std::string> grouped = Labels("pvr://timers/tv/grouped/");
  ASSERT_EQ(2u, grouped.size());
  EXPECT_EQ("News", grouped[1]);
  // The rule handed over is not the one used from here on: the path needs the client index of the
  // rule as the collection filed it. It is recognised as the repeating timer among the three.
  PVR::TimerRef filedRule;
  for (const PVR::TimerRef& timer : timers.All())
    if (timer->IsRepeating())
      filedRule = timer;
  ASSERT_NE(nullptr, filedRule);
  // A rule's children are listed under grouped/, then its client id, then its client index.
  const std::string beneath = "pvr://timers/tv/grouped/" + std::to_string(filedRule->ClientId()) +
                              "/" + std::to_string(filedRule->ClientIndex());
  EXPECT_EQ((std::vector<std::string>{"News", "News"}), Labels(beneath));
  EXPECT_EQ(4u, Labels("pvr://timers/tv/all/").size()) << "the add entry and all three";
  for (const PVR::TimerRef& timer : timers.All())
    if (!timer->IsRepeating())
    {
      // The showings carry the rule's client index as their parent, which ties them to the rule.
      // Their type is read-only.
      EXPECT_EQ(filedRule->ClientIndex(), timer->ParentClientIndex());
      EXPECT_TRUE(timer->Type() != nullptr && timer->Type()->IsReadOnly());
      EXPECT_EQ(PVR::TimerState::Scheduled, timer->State());
    }

  // The rule deleted: its showings go with it.
  ASSERT_TRUE(PVR::CPVRTimers::DeleteTimer(*PVR::CPVRTimers::ItemOf(filedRule), false, false));
  EXPECT_TRUE(testsupport::Eventually([&] { return timers.All().empty(); }, 10s))
      << timers.All().size();
}

} // namespace
