// Timers as the program mirrors them: the summary and weekday texts, the
// serialised form, and the collection's reconciliation with the back-ends'
// reports, its start-time filing, the pvr://timers/ tree and the wake-up
// time. No back-end is created here: the back-end side runs in
// PVRRecordingsWiringTest.
#include "pvr/timers/PVRTimers.h"
#include "core/DateTimeServices.h"
#include "core/JsonWriter.h"
#include "core/Observer.h"
#include "core/Variant.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CPVRTimerInfoTag;
using PVR::CPVRTimers;
using PVR::TimerRef;
using PVR::TimerState;

// Expected texts are built from the same loaded strings as the results, so the tests depend on
// string ids and not on wording. SetUp must have loaded the file first.
std::string L(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// A local wall-clock moment as the seconds a back-end sends.
int64_t LocalMoment(int year, int month, int day, int hour, int minute)
{
  // The moment is given in local time because the summary prints local time, so the expected hours
  // hold in whatever zone the test runs.
  return PVR::UnixFromUtc(CDateTime(year, month, day, hour, minute, 0).GetAsUTCDateTime());
}

// Tests fill this by position, for example {1, late, nextDay}, and rely on the defaults for the
// rest. Moving or inserting a field would silently change what those lists mean.
struct Timer
{
  unsigned int index = 1;
  int64_t start = 0;
  int64_t end = 0;
  TimerState state = TimerState::Scheduled;
  unsigned int weekdays = 0;
  bool startAnyTime = false;
  bool endAnyTime = false;
  unsigned int parent = 0;
  int client = 1;
  bool radio = false;
};

// The tag is built from a back-end record, as a reported timer would be, so the tests go through
// the constructor's conversion and not through setters.
TimerRef Make(const Timer& t)
{
  auto record = std::make_unique<PVR_TIMER_INFO>();
  record->iClientIndex = t.index;
  record->iParentClientIndex = t.parent;
  record->iClientChannelUid = 7;
  record->startTime = static_cast<int32_t>(t.start);
  record->endTime = static_cast<int32_t>(t.end);
  record->state = static_cast<int32_t>(t.state);
  record->iWeekdays = t.weekdays;
  record->bStartAnyTime = t.startAnyTime;
  record->bEndAnyTime = t.endAnyTime;
  std::snprintf(record->strTitle, sizeof(record->strTitle), "Timer %u", t.index);
  // Only radio timers get a channel object; the others have a null channel even though the record
  // carries a channel uid.
  const auto channel = t.radio ? std::make_shared<PVR::CPVRChannel>(true) : nullptr;
  return std::make_shared<CPVRTimerInfoTag>(*record, channel, t.client);
}

// Messages are kept in order of arrival, so comparing the vector checks how many were sent as well
// as which.
class CMessages : public Observer
{
public:
  void Notify(const Observable&, const ObservableMessage msg) override
  {
    messages.push_back(static_cast<int>(msg));
  }
  std::vector<int> messages;
};

class PVRTimersTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    CLocalizeStrings::GetApplicationStrings().LoadPoFile(testsupport::ShippedEnglishFile(), true);
  }

  // The live collection after the back-ends reported these timers.
  void Report(CPVRTimers& live, const std::vector<Timer>& timers, const std::set<int>& failed = {})
  {
    // A report is first gathered in a scratch collection and then reconciled with the live one in
    // a single step. A timer missing from it counts as gone, unless its client is in the failed
    // set.
    CPVRTimers scratch;
    for (const Timer& timer : timers)
      scratch.MergeClientTimer(Make(timer));
    live.UpdateEntries(scratch, failed);
  }

  // Fixed formats make the expected summaries independent of regional settings. The time format
  // includes seconds, yet the summaries are expected without them, as in 23:00.
  static DateTimeServices Formats()
  {
    DateTimeServices services;
    services.getDateFormat = [](bool) { return std::string("DD/MM/YYYY"); };
    services.getTimeFormat = [] { return std::string("HH:mm:ss"); };
    return services;
  }

  testsupport::CLogCapture m_log;
  // As a member this is installed before SetUp runs and stays in place until the fixture is
  // destroyed.
  testsupport::CScopedServices<DateTimeServices> m_formats{Formats()};
};

TEST_F(PVRTimersTest, TheSummaryNamesDaysAndTimesAsTheTimerAsks)
{
  const int64_t evening = LocalMoment(2026, 5, 10, 20, 0);
  const int64_t late = LocalMoment(2026, 5, 10, 23, 0);
  const int64_t nextDay = LocalMoment(2026, 5, 11, 1, 0);
  const std::string d1 = "10/05/2026";
  const std::string d2 = "11/05/2026";
  const std::string t1 = "23:00";
  const std::string t2 = "01:00";
  // The weekday mask 0x15 has bits 0, 2 and 4 set. Bit 0 is Monday, so these are the short names
  // of Monday, Wednesday and Friday.
  const std::string days = L(19149) + "-" + L(19151) + "-" + L(19153);

  // An any-time end leaves a single time, and an any-time start replaces the clock time with a
  // text. The end date is shown only when it differs from the start date: 23:00 to 01:00 names
  // both days, 20:00 to 23:00 names one. Weekdays take the place of both dates.
  struct Case
  {
    Timer timer;
    std::string summary;
  } cases[] = {
      {{1, late, nextDay, TimerState::Scheduled, 0, false, true}, d1 + " " + L(19107) + " " + t1},
      {{1, late, nextDay, TimerState::Scheduled, 0, true, true},
       d1 + " " + L(19107) + " " + L(19161)},
      {{1, late, nextDay}, d1 + " " + L(19159) + " " + t1 + " " + L(19160) + " " + d2 + " " + t2},
      {{1, late, nextDay, TimerState::Scheduled, 0x15},
       days + " " + L(19159) + " " + t1 + " " + L(19160) + " " + t2},
      {{1, evening, late}, d1 + " " + L(19159) + " 20:00 " + L(19160) + " " + t1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.summary, Make(c.timer)->Summary()) << c.summary;
}

TEST_F(PVRTimersTest, WeekdaysAreNamedOneByOneOnlyForSomeDays)
{
  // A single day uses its long name, and a full week uses one text that depends on the epg flag.
  // Other masks are joined from short names, and showEmpty puts "__" in place of each missing day:
  // 0x41 gives Monday, five blanks and Sunday.
  struct Case
  {
    unsigned int weekdays;
    bool epg;
    bool showEmpty;
    std::string text;
  } cases[] = {
      {0, false, true, ""},
      {0x01, false, false, L(831)},
      {0x40, false, false, L(837)},
      {0x7F, true, true, L(807)},
      {0x7F, false, true, L(808)},
      {0x41, false, true, L(19149) + "-__-__-__-__-__-" + L(19155)},
      {0x41, false, false, L(19149) + "-" + L(19155)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, CPVRTimerInfoTag::FormatWeekdays(c.weekdays, c.epg, c.showEmpty))
        << c.weekdays;
}

TEST_F(PVRTimersTest, ATimerWithoutTypeOrStartSerialisesToPlainJson)
{
  CVariant value(CVariant::VariantTypeObject);
  // The weekday mask 0x21 has bits 0 and 5 set, which should come out as monday and saturday.
  // Start and end are both 0, so the runtime is 0 too.
  Make({3, 0, 0, TimerState::ConflictNotOk, 0x21})->Serialize(value);
  testsupport::CTempFolder temp;
  const std::filesystem::path json = temp / "timer.json";
  testsupport::WriteFile(json, CJsonWriter::Write(value, true));
  const std::filesystem::path out = temp / "out.txt";
  // An independent parser reads the text, so this checks that the output is valid JSON as well as
  // its values. The type key must be absent, and a timer without a channel reports -1 as its
  // channel id.
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3", "-c",
                                     "import json,sys; d=json.load(sys.stdin); "
                                     "print('type' in d, repr(d['state']), d['runtime'], "
                                     "d['weekdays'], d['channelid'])"},
                                    json.string(), out.string()));
  // Seconds 0 is a valid moment; a default start is what "invalid" means.
  EXPECT_EQ("False 'conflict_notok' 0 ['monday', 'saturday'] -1\n", testsupport::ReadFile(out));

  CPVRTimerInfoTag fresh;
  // The start is replaced with a default date explicitly, so the check does not depend on what the
  // constructor chooses. Such a start serialises to an empty text.
  fresh.SetStartUtc(CDateTime());
  CVariant blank(CVariant::VariantTypeObject);
  fresh.Serialize(blank);
  EXPECT_EQ("", blank["starttime"].asString());
  EXPECT_EQ(0, blank["runtime"].asInteger());
  EXPECT_FALSE(blank.isMember("type"));
}

TEST_F(PVRTimersTest, CreateFromEpgFilesNothingWithoutAChannelOrForThePast)
{
  EXPECT_EQ(nullptr, CPVRTimerInfoTag::CreateFromEpg(nullptr));
  // An entry without a channel gives null and a log line.
  EXPECT_EQ(nullptr, CPVRTimerInfoTag::CreateFromEpg(std::make_shared<EPG::CEpgInfoTag>()));
  EXPECT_TRUE(m_log.Has("PVR::CPVRTimerInfoTag::CreateFromEpg - no channel set"));

  PVR_BROADCAST_INFO record{};
  record.iUniqueBroadcastId = 5;
  record.strTitle = "Yesterday";
  // The entry runs from two hours ago to one hour ago, so its end, and not just its start, lies in
  // the past.
  record.startTime = static_cast<int32_t>(PVR::UnixFromUtc(PVR::NowUtc()) - 7200);
  record.endTime = record.startTime + 3600;
  auto past = std::make_shared<EPG::CEpgInfoTag>(record);
  // With a channel set, the entry gets past the channel check, so the refusal can be traced to its
  // end time.
  past->SetChannel(std::make_shared<PVR::CPVRChannel>());
  EXPECT_EQ(nullptr, CPVRTimerInfoTag::CreateFromEpg(past));
  EXPECT_TRUE(m_log.Has("PVR::CPVRTimerInfoTag::CreateFromEpg - end time is in the past"));
}

TEST_F(PVRTimersTest, AMovedStartKeepsTheTimerIdAndIsFiledAgain)
{
  CPVRTimers live;
  CMessages observer;
  live.RegisterObserver(&observer);
  const int64_t eight = LocalMoment(2026, 5, 10, 20, 0);
  const int64_t halfPast = LocalMoment(2026, 5, 10, 20, 30);
  // The first timer runs from 20:00 to 21:00 and the second from 22:00 to 22:30. Moving the first
  // to 20:30 therefore keeps it in front, which the later look at front() relies on.
  Report(live, {{1, eight, eight + 3600}, {2, eight + 7200, eight + 9000}});
  const unsigned int id = live.FindByClient(1, 1)->TimerId();
  // The first report may have sent messages of its own; clearing them leaves only what the move
  // causes.
  observer.messages.clear();

  Report(live, {{1, halfPast, halfPast + 3600}, {2, eight + 7200, eight + 9000}});
  // A new start time means the timer is filed under another key, so observers get 9, the number
  // for added or removed timers, and get it once. The timer's id survives the move.
  EXPECT_EQ(std::vector<int>{9}, observer.messages);
  EXPECT_EQ(id, live.FindByClient(1, 1)->TimerId());
  EXPECT_EQ(PVR::UtcFromUnix(halfPast), live.All().front()->StartUtc());
  EXPECT_TRUE(m_log.Has("changed start time timer 1 on client 1"));

  // Only the state differs: "changed", not "added or removed".
  observer.messages.clear();
  Report(live,
         {{1, halfPast, halfPast + 3600, TimerState::Recording}, {2, eight + 7200, eight + 9000}});
  EXPECT_EQ(std::vector<int>{8}, observer.messages);
  EXPECT_EQ(TimerState::Recording, live.FindByClient(1, 1)->State());

  // The same timers again: nothing changed, nobody is told.
  observer.messages.clear();
  Report(live,
         {{1, halfPast, halfPast + 3600, TimerState::Recording}, {2, eight + 7200, eight + 9000}});
  EXPECT_EQ(std::vector<int>{}, observer.messages);
  // The observer is declared after the collection and so is destroyed first; unregistering here
  // keeps the collection from holding a pointer to it.
  live.UnregisterObserver(&observer);
}

TEST_F(PVRTimersTest, AnAnyTimeTimerComesFirstAndAGoneTimerIsDropped)
{
  CPVRTimers live;
  const int64_t eight = LocalMoment(2026, 5, 10, 20, 0);
  Report(live,
         {{1, eight, eight + 60}, {2, eight + 600, eight + 660, TimerState::Scheduled, 0, true}});
  ASSERT_EQ(2u, live.All().size());
  // Timer 2 starts ten minutes after timer 1, but its start is "any time", so it is filed ahead of
  // timers with a fixed start.
  EXPECT_EQ(2u, live.All().front()->ClientIndex());

  Report(live, {{2, eight + 600, eight + 660, TimerState::Scheduled, 0, true}});
  ASSERT_EQ(1u, live.All().size());
  EXPECT_EQ(nullptr, live.FindByClient(1, 1));
}

TEST_F(PVRTimersTest, AFailedFetchKeepsThatClientsTimers)
{
  CPVRTimers live;
  const int64_t eight = LocalMoment(2026, 5, 10, 20, 0);
  // Both timers have client index 1 and differ in the client. They must be kept apart, so a
  // timer's key is the pair of client and index.
  Report(live, {{1, eight, eight + 60, TimerState::Scheduled, 0, false, false, 0, 1},
                {1, eight, eight + 60, TimerState::Scheduled, 0, false, false, 0, 2}});
  // Client 2 could not answer; client 1 answered with nothing.
  Report(live, {}, {2});
  // Client 1 did answer, so its missing timer is dropped, while the same gap for client 2 leaves
  // its timer in place.
  EXPECT_EQ(nullptr, live.FindByClient(1, 1));
  EXPECT_NE(nullptr, live.FindByClient(2, 1));
  // A real empty answer from client 2 still drops its timer.
  Report(live, {});
  EXPECT_TRUE(live.All().empty());
}

TEST_F(PVRTimersTest, TheTimersTreeParsesAndListsItsPaths)
{
  // A root path ends after the all or grouped part, with or without a slash; adding a client and
  // index keeps it valid but no longer a root. The words are case-sensitive, so TV is refused, and
  // an invalid path is not a root either.
  struct Case
  {
    const char* path;
    bool valid;
    bool root;
  } cases[] = {
      {"pvr://timers/tv/all", true, true},          {"pvr://timers/tv/grouped/", true, true},
      {"pvr://timers/radio/all/3/12", true, false}, {"pvr://timers/", false, false},
      {"pvr://timers/TV/all", false, false},        {"pvr://timers/tv/some", false, false},
  };
  for (const Case& c : cases)
  {
    const PVR::CPVRTimersLocation location(c.path);
    EXPECT_EQ(c.valid, location.IsValid()) << c.path;
    EXPECT_EQ(c.root, location.IsRoot()) << c.path;
  }

  CPVRTimers live;
  const int64_t eight = LocalMoment(2026, 5, 10, 20, 0);
  // The second argument is the client index of the parent rule, with 0 for none.
  const auto radio = [&](unsigned int index, unsigned int parent) {
    Timer timer{index, eight, eight + 60};
    timer.parent = parent;
    timer.radio = true;
    return timer;
  };
  // Timer 3 sits beneath timer 1. Timer 4 has no radio channel, so it must stay out of the radio
  // listings.
  Report(live, {radio(1, 0), radio(2, 0), radio(3, 1), {4, eight, eight + 60}});

  CFileItemList grouped;
  // Timer 3 is missing from the grouped root because it is listed beneath its parent. Each timer's
  // path ends in its client id and client index, so timer 2 of client 1 is at 1/2.
  ASSERT_TRUE(live.GetDirectory("pvr://timers/radio/grouped/", grouped));
  std::vector<std::string> paths;
  for (int i = 0; i < grouped.Size(); ++i)
    paths.push_back(grouped.Get(i)->GetPath());
  EXPECT_EQ((std::vector<std::string>{"pvr://timers/addtimer/", "pvr://timers/radio/grouped/1/1",
                                      "pvr://timers/radio/grouped/1/2"}),
            paths);
  EXPECT_FALSE(grouped.Get(0)->m_bIsFolder);
  CFileItemList all;
  ASSERT_TRUE(live.GetDirectory("pvr://timers/radio/all", all));
  // The flat listing ignores parents, so timer 3 appears here beside timer 1.
  EXPECT_EQ(4, all.Size()) << "the add-timer entry and the three radio timers";
  CFileItemList children;
  // The path names client 1, index 1. A listing beneath a timer has no add-timer entry, so the
  // child is at index 0.
  ASSERT_TRUE(live.GetDirectory("pvr://timers/radio/grouped/1/1", children));
  ASSERT_EQ(1, children.Size());
  EXPECT_EQ(3u, children.Get(0)->GetPVRTimerInfoTag()->ClientIndex());
  CFileItemList none;
  // An invalid path makes the call return false and log the refusal.
  EXPECT_FALSE(live.GetDirectory("pvr://timers/TV/all", none));
  EXPECT_TRUE(m_log.Has("CPVRTimers - PVR::CPVRTimers::GetDirectory - invalid URL"));
}

} // namespace
