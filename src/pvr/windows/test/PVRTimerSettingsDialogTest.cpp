// The timer settings dialog's model over the program's strings: which rows
// a (timer, type) pair shows and lets the user edit, which types and
// channels it offers, the value and day lists, and what Save writes into the
// shared tag (and that nothing is written without it).
#include "core/DateTime.h"
#include "gui/GuiWiring.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimerType.h"
#include "pvr/windows/GUIDialogPVRTimerSettings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/VfsWiring.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using PVR::CGUIDialogPVRTimerSettings;
using PVR::CPVRTimerInfoTag;
using PVR::CPVRTimerType;
using PVR::CPVRTimerTypePtr;

// Each name stands for one attribute bit, so a type in a case reads as a sum such as Manual |
// Toggle. A type built without a bit lacks that ability, and the cases rely on those gaps as much
// as on the bits they set.
constexpr unsigned int Manual = PVR_TIMER_KIND_IS_MANUAL;
constexpr unsigned int Repeating = PVR_TIMER_KIND_IS_REPEATING;
constexpr unsigned int ReadOnly = PVR_TIMER_KIND_IS_READONLY;
constexpr unsigned int NoNew = PVR_TIMER_KIND_FORBIDS_NEW_INSTANCES;
constexpr unsigned int Toggle = PVR_TIMER_KIND_SUPPORTS_ENABLE_DISABLE;
constexpr unsigned int Channels = PVR_TIMER_KIND_SUPPORTS_CHANNELS;
constexpr unsigned int Start = PVR_TIMER_KIND_SUPPORTS_START_TIME;
constexpr unsigned int End = PVR_TIMER_KIND_SUPPORTS_END_TIME;
constexpr unsigned int Margins = PVR_TIMER_KIND_SUPPORTS_MARGINS;
constexpr unsigned int Priority = PVR_TIMER_KIND_SUPPORTS_PRIORITY;
constexpr unsigned int Title = PVR_TIMER_KIND_SUPPORTS_TITLE_EPG_MATCH;
constexpr unsigned int Weekdays = PVR_TIMER_KIND_SUPPORTS_WEEKDAYS;
constexpr unsigned int StartAny = PVR_TIMER_KIND_SUPPORTS_START_ANYTIME;
constexpr unsigned int NeedsGuide = PVR_TIMER_KIND_REQUIRES_EPG_TAG;
constexpr unsigned int NoGuide = PVR_TIMER_KIND_FORBIDS_EPG_TAG;
constexpr unsigned int NeedsSeries = PVR_TIMER_KIND_REQUIRES_EPG_SERIES;

// The order here is the order of the names in the string that Shown returns, so the expected
// strings in the cases follow it. Every id starts with the six characters "timer.", which Shown
// cuts off. A row missing from this list is not checked by any case that goes through Shown.
const char* const AllRows[] = {
    "timer.type",      "timer.active",   "timer.name",        "timer.epgsearch",
    "timer.fulltext",  "timer.channel",  "timer.weekdays",    "timer.startanytime",
    "timer.startday",  "timer.begin",    "timer.endanytime",  "timer.endday",
    "timer.end",       "timer.firstday", "timer.newepisodes", "timer.startmargin",
    "timer.endmargin", "timer.priority", "timer.lifetime",    "timer.maxrecordings",
    "timer.directory", "timer.recgroup"};

// Builds a type from the record a client would deliver, so the attributes pass through the same
// constructor. The loop does not check the number of priorities against the record's array, so a
// caller must pass no more than it holds.
CPVRTimerTypePtr Type(unsigned int id, unsigned int attributes, const char* text, int client = 1,
                      std::vector<int> priorities = {})
{
  // The braces zero the record, so fields that are not set below read as zero or empty text.
  PVR_TIMER_KIND_INFO info{};
  info.iId = id;
  info.iAttributes = attributes;
  std::snprintf(info.strDescription, sizeof(info.strDescription), "%s", text);
  info.iPrioritiesSize = static_cast<uint32_t>(priorities.size());
  for (size_t i = 0; i < priorities.size(); ++i)
  {
    // The label gets a "p" in front, so "p10" marks an entry that came from the type, while a bare
    // "42" marks one the dialog made itself.
    info.priorities[i].iValue = priorities[i];
    std::snprintf(info.priorities[i].strDescription, sizeof(info.priorities[i].strDescription),
                  "p%d", priorities[i]);
  }
  return std::make_shared<CPVRTimerType>(info, client);
}

// Puts the same number into the channel's own record and into the group member, so a label such as
// "1 One" comes out the same whichever of the two it is taken from. The client defaults to 1, as
// in Type, so channels and types belong together unless a test says otherwise.
PVR::PVRChannelGroupMember Member(unsigned int uid, unsigned int number, const char* name,
                                  int client = 1)
{
  PVR_CHANNEL_INFO info{};
  info.iUniqueId = uid;
  info.iChannelNumber = number;
  std::snprintf(info.strChannelName, sizeof(info.strChannelName), "%s", name);
  PVR::PVRChannelGroupMember member;
  member.channel = std::make_shared<PVR::CPVRChannel>(info, client);
  member.iChannelNumber = number;
  return member;
}

// Takes wall-clock values in local time with the seconds at zero. Whoever hands the result to a
// timer converts it with GetAsUTCDateTime first, because the timer's setters take UTC.
CDateTime Local(int year, int month, int day, int hour, int minute)
{
  return CDateTime(year, month, day, hour, minute, 0);
}

// The dialog's settings as its opening builds them, without a window.
class CProbe : public CGUIDialogPVRTimerSettings
{
public:
  // Has to run after SetTimer, as Open does it, because the rows are built from the timer, the
  // types and the channels given there.
  void Build()
  {
    InitializeSettings();
    m_settingsManager->AddSection(m_section);
    m_settingsManager->SetInitialized();
    m_settingsManager->SetLoaded();
    // As the list rows do when they are made: each filler moves its value.
    for (const auto& row : {"timer.type", "timer.channel"})
      Options(row);
  }
  CSetting* Find(const std::string& id) { return FindSetting(id); }
  // Takes the value as text, so one helper serves toggles ("false"), numbers ("2") and day lists
  // ("1|4"). The dialog's handler is then called by hand, as no control is there to report the
  // edit. A failed ASSERT leaves only this method; the calling test runs on.
  void Change(const std::string& id, const std::string& value)
  {
    CSetting* setting = Find(id);
    ASSERT_NE(setting, nullptr) << id;
    ASSERT_TRUE(setting->FromString(value)) << id << " = " << value;
    OnSettingChanged(setting);
  }
  void Confirm() { Save(); }
  // Runs the row's filler again and returns the fresh list, and the filler may also move the row's
  // current value. The check is an EXPECT because an ASSERT cannot be used in a method that
  // returns a value. An unknown id and a row that is not an integer both fail the test and give an
  // empty list.
  IntegerSettingOptions Options(const std::string& id)
  {
    auto* setting = dynamic_cast<CSettingInt*>(Find(id));
    EXPECT_NE(setting, nullptr) << id;
    return setting != nullptr ? setting->UpdateDynamicOptions() : IntegerSettingOptions{};
  }
  // Keeps the order of the filler's list, so a comparison with the result checks the order as well
  // as the content.
  std::vector<std::string> Labels(const std::string& id)
  {
    std::vector<std::string> labels;
    for (const auto& option : Options(id))
      labels.push_back(option.first);
    return labels;
  }
};

class PVRTimerSettingsDialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    WireGui();
    // Checks the shipped strings before they are loaded: the channel test expects this very text,
    // and a catalogue that cannot be read would otherwise show up as many unrelated failures.
    ASSERT_EQ(testsupport::ShippedEnglish(809), "Any channel");
    CLocalizeStrings::GetApplicationStrings().LoadPoFile(testsupport::ShippedEnglishFile(), true);
  }

  // A timer of the type; a client index makes it an existing one.
  static std::shared_ptr<CPVRTimerInfoTag> Timer(const CPVRTimerTypePtr& type,
                                                 unsigned int clientIndex = 0)
  {
    // The timer runs from 20:15 to 21:00 local time on one day, stored as UTC. Client index 0
    // makes it a new timer, and a null type is allowed, which the test of a timer without type
    // uses.
    auto timer = std::make_shared<CPVRTimerInfoTag>();
    timer->SetClientIndex(clientIndex);
    timer->AssignType(type);
    timer->SetStartUtc(Local(2030, 5, 6, 20, 15).GetAsUTCDateTime());
    timer->SetEndUtc(Local(2030, 5, 6, 21, 0).GetAsUTCDateTime());
    return timer;
  }

  // The file item lives only during this call, while the timer is shared. A test can therefore
  // call Confirm later and read the result through its own pointer. Several tests open the same
  // dialog repeatedly, so each opening must replace the rows and values of the one before.
  void Open(const std::shared_ptr<CPVRTimerInfoTag>& timer,
            const std::vector<CPVRTimerTypePtr>& types,
            const PVR::PVR_CHANNEL_GROUP_SORTED_MEMBERS& channels = {})
  {
    CFileItem item;
    item.SetPVRTimerInfoTag(timer);
    m_dialog.SetTimer(item, types, channels);
    m_dialog.Build();
  }

  // Lists the visible rows, or with the argument true only those that are both visible and
  // enabled. A hidden row is left out even if it is enabled, and a row the dialog did not create
  // counts as hidden.
  std::string Shown(bool enabled)
  {
    std::string rows;
    for (const char* id : AllRows)
    {
      const CSetting* setting = m_dialog.Find(id);
      // Adding 6 to the pointer skips "timer.", so "timer.begin" is listed as "begin".
      if (setting != nullptr && setting->IsVisible() && (!enabled || setting->IsEnabled()))
        rows += std::string(rows.empty() ? "" : " ") + (id + 6);
    }
    return rows;
  }

  CProbe m_dialog;
};

// Compares two strings per case, the visible rows and the editable ones. The difference between
// them shows what a type or an existing timer locks.
TEST_F(PVRTimerSettingsDialogTest, TheTypeDecidesWhichRowsShowAndWhichCanBeEdited)
{
  const auto once = Type(1, Manual | Toggle | Channels | Start | End | Priority, "once");
  const auto guideOnce = Type(2, Channels | Start | End | Margins | Priority, "guide once");
  const auto lockedGuide = Type(3, Channels | Start | End | Margins | ReadOnly, "locked");
  const auto anyStart = Type(4, Repeating | Title | Start | End | StartAny, "any start");
  // This type forbids new instances, so next to "once" it leaves a new timer just one choice. That
  // is why the first case shows the type row but does not let it be edited, while the second, with
  // two usable types, does.
  const auto hidden = Type(5, Manual | NoNew, "hidden");
  struct Case
  {
    const char* what;
    CPVRTimerTypePtr type;
    unsigned int clientIndex;
    std::vector<CPVRTimerTypePtr> types;
    const char* visible;
    const char* enabled;
  };
  // For the existing guide timer the name, channel and times are shown but locked, and only
  // margins and priority stay editable. With the read-only type nothing is editable. The active
  // row appears only for "once", the one type here with the Toggle bit.
  const Case cases[] = {
      {"a new timer with one usable type",
       once,
       0,
       {once, hidden},
       "type active name channel startday begin endday end priority",
       "active name channel startday begin endday end priority"},
      {"a new timer with a choice of types",
       once,
       0,
       {once, guideOnce},
       "type active name channel startday begin endday end priority",
       "type active name channel startday begin endday end priority"},
      {"an existing one-shot guide timer",
       guideOnce,
       7,
       {once, guideOnce},
       "type name channel startday begin endday end startmargin endmargin priority",
       "startmargin endmargin priority"},
      {"an existing read-only guide timer",
       lockedGuide,
       7,
       {lockedGuide},
       "type name channel startday begin endday end startmargin endmargin",
       ""},
      {"a guide rule that may start any time",
       anyStart,
       0,
       {anyStart},
       "type name epgsearch startanytime end",
       "name epgsearch startanytime end"},
  };
  // The dialog stays open on the last case after the loop, and the checks that follow toggle its
  // "timer.startanytime" row. The "any start" case must therefore remain the last one.
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.what);
    Open(Timer(test.type, test.clientIndex), test.types);
    EXPECT_EQ(Shown(false), test.visible);
    EXPECT_EQ(Shown(true), test.enabled);
  }

  // New timers start with "any time" on: the start day and time are hidden
  // for a type that allows it, and come back when it is turned off.
  EXPECT_EQ(m_dialog.Find("timer.begin")->IsVisible(), false);
  m_dialog.Change("timer.startanytime", "false");
  EXPECT_EQ(m_dialog.Find("timer.begin")->IsVisible(), true);
  m_dialog.Change("timer.startanytime", "true");
  EXPECT_EQ(m_dialog.Find("timer.begin")->IsVisible(), false);

  // A manual type keeps its times whatever the toggle says.
  const auto manualAny = Type(6, Manual | Start | StartAny, "manual any");
  // Manual wins over StartAny here: the begin row shows at once, and the toggle that could hide it
  // is not offered.
  Open(Timer(manualAny), {manualAny});
  EXPECT_TRUE(m_dialog.Find("timer.begin")->IsVisible());
  EXPECT_FALSE(m_dialog.Find("timer.startanytime")->IsVisible());
}

// The offered labels come in the order of the given types, with the unsuitable ones left out. Only
// a new timer is filtered this way; an existing one is offered the whole list, even the read-only
// type.
TEST_F(PVRTimerSettingsDialogTest, NewTimersAreOfferedOnlyTheTypesTheirGuideEntryAllows)
{
  const std::vector<CPVRTimerTypePtr> types = {
      Type(1, Manual | NoGuide, "manual only"), Type(2, NeedsGuide, "from the guide"),
      Type(3, Repeating | NeedsSeries, "series"), Type(4, ReadOnly, "read-only"),
      Type(5, Manual, "plain")};
  // A series number of 2 makes the entry part of a series and 0 leaves it without series data. The
  // other fields are the same in both, so the number alone decides whether the "series" type is
  // offered.
  const auto guideEntry = [](bool series) {
    PVR_BROADCAST_INFO info{};
    info.iUniqueBroadcastId = 9;
    info.strTitle = "Evening";
    info.startTime = 1900000000;
    info.endTime = 1900003600;
    info.iSeriesNumber = series ? 2 : 0;
    return std::make_shared<EPG::CEpgInfoTag>(info);
  };
  struct Case
  {
    const char* what;
    std::shared_ptr<EPG::CEpgInfoTag> broadcast;
    unsigned int clientIndex;
    std::vector<std::string> offered;
  };
  // Without a guide entry the two types that need one drop out, and so does the read-only type.
  // With an entry "manual only" drops out instead, because it forbids one, and "series" joins only
  // if the entry has series data.
  const Case cases[] = {
      {"no guide entry", nullptr, 0, {"manual only", "plain"}},
      {"a guide entry without series data", guideEntry(false), 0, {"from the guide", "plain"}},
      {"a guide entry of a series", guideEntry(true), 0, {"from the guide", "series", "plain"}},
      {"an existing timer",
       nullptr,
       4,
       {"manual only", "from the guide", "series", "read-only", "plain"}},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.what);
    // The timer gets the last type, "plain", which neither needs nor forbids a guide entry. It
    // suits every case, so the timer's own type does not disturb the result.
    auto timer = Timer(types.back(), test.clientIndex);
    // The entry must be set before Open, since the list of types depends on whether the timer has
    // one.
    timer->SetBroadcast(test.broadcast);
    Open(timer, types);
    EXPECT_EQ(m_dialog.Labels("timer.type"), test.offered);
  }
}

TEST_F(PVRTimerSettingsDialogTest, ChannelsAreThoseOfTheTypesClientAndAnyChannelForGuideRules)
{
  // Both types below belong to client 1, so the second member, of client 2, must be missing from
  // each list although its number lies between the other two.
  const PVR::PVR_CHANNEL_GROUP_SORTED_MEMBERS channels = {
      Member(11, 1, "One"), Member(21, 2, "Other client", 2), Member(12, 3, "Three")};
  const auto manual = Type(1, Manual | Channels, "manual");
  const auto rule = Type(2, Repeating | Channels | Title, "rule");

  // A manual type needs a definite channel, so its list has no "Any channel" entry, unlike that of
  // the rule with its guide title match.
  auto timer = Timer(manual);
  Open(timer, {manual, rule}, channels);
  EXPECT_EQ(m_dialog.Labels("timer.channel"), (std::vector<std::string>{"1 One", "3 Three"}));

  // A new rule without a channel starts on "any channel".
  auto ruleTimer = Timer(rule);
  Open(ruleTimer, {manual, rule}, channels);
  EXPECT_EQ(m_dialog.Labels("timer.channel"),
            (std::vector<std::string>{"Any channel", "1 One", "3 Three"}));
  // The filler has already run for the labels, and a second run must give three entries again.
  // This shows that the list is rebuilt and not appended to.
  EXPECT_EQ(m_dialog.Options("timer.channel").size(), 3u);
  // The start value 99 is not what the filler should leave behind, so the -1 found afterwards must
  // have been written by it. The setting argument may be null here, because the filler works from
  // the dialog passed as the last argument.
  int current = 99;
  IntegerSettingOptions list;
  CGUIDialogPVRTimerSettings::ChannelsFiller(nullptr, list, current, &m_dialog);
  EXPECT_EQ(current, -1);

  // Saved without a known channel, the rule keeps the entry's id and the
  // type's client.
  m_dialog.Confirm();
  EXPECT_EQ(ruleTimer->ClientChannelUid(), -1);
  EXPECT_EQ(ruleTimer->ClientId(), 1);
}

// Covers what a new rule gets where the timer has no useful value: the search text is taken from
// the title, and an empty day mask becomes the full week.
TEST_F(PVRTimerSettingsDialogTest, ANewTimerStartsFromItsTitleAndEveryWeekday)
{
  const auto rule = Type(1, Repeating | Title | Weekdays, "rule");
  struct Case
  {
    std::string title;
    std::string search;
  };
  // A timer whose title is just the text of string 19056 counts as untitled, so its search text
  // stays empty. A real title such as "News" is copied into the search row.
  const Case cases[] = {{testsupport::ShippedEnglish(19056), ""}, {"News", "News"}};
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.title);
    auto timer = Timer(rule);
    timer->SetTitle(test.title);
    // No day at all would make a rule that never runs. The dialog turns 0 into 127, the seven day
    // bits 1 + 2 + 4 + 8 + 16 + 32 + 64, and labels it with the text for every day.
    timer->SetWeekdays(0);
    Open(timer, {rule});
    EXPECT_EQ(m_dialog.Find("timer.epgsearch")->ToString(), test.search);
    const CSetting* days = m_dialog.Find("timer.weekdays");
    EXPECT_EQ(CGUIDialogPVRTimerSettings::GetWeekdaysFromSetting(days), 127u);
    EXPECT_EQ(CGUIDialogPVRTimerSettings::WeekdaysLabel(days), testsupport::ShippedEnglish(807));
  }
}

// An existing timer may hold values its type does not list. They must be added to the choices, or
// opening the dialog and saving it could change a value the user never touched.
TEST_F(PVRTimerSettingsDialogTest, ValuesTheTypeDoesNotListAreStillOffered)
{
  const auto type = Type(1, Manual | Priority | Margins, "manual", 1, {10, 50, 90});
  auto timer = Timer(type, 3);
  timer->SetPriority(42);
  timer->SetMarginStart(7);
  timer->SetMarginEnd(240);
  Open(timer, {type});
  // The priority 42 is appended after the type's own entries and not sorted between 10 and 50. It
  // has no description from the type, so its label is the bare number.
  EXPECT_EQ(m_dialog.Labels("timer.priority"),
            (std::vector<std::string>{"p10", "p50", "p90", "42"}));
  const auto margins = m_dialog.Options("timer.startmargin");
  std::vector<int> values;
  for (const auto& option : margins)
    values.push_back(option.second);
  // Margins are kept in order, unlike priorities: 7 is not a standard step and lands between 5 and
  // 10, at index 4. The end margin of 240 exceeds the largest step, 180, and so becomes the last
  // entry of its own list.
  EXPECT_EQ(values, (std::vector<int>{0, 1, 3, 5, 7, 10, 15, 20, 30, 60, 90, 120, 180}));
  EXPECT_EQ(margins[4].first, "7 min");
  EXPECT_EQ(m_dialog.Options("timer.endmargin").back().second, 240);
  EXPECT_EQ(m_dialog.Find("timer.startmargin")->ToString(), "7");

  // Without the dialog a filler leaves the list alone.
  IntegerSettingOptions untouched = {{"kept", 1}};
  int current = 5;
  CGUIDialogPVRTimerSettings::PrioritiesFiller(nullptr, untouched, current, nullptr);
  EXPECT_EQ(untouched.size(), 1u);
}

// Passes today in as an argument, so leap years and the edges of the list can be checked with
// fixed dates whatever day the test runs on.
TEST_F(PVRTimerSettingsDialogTest, DayListsRunAYearFromTodayAndKeepAnOwnDayOutside)
{
  const auto day = [](const IntegerSettingOptions& days, size_t i) {
    // Each option's value is a time squeezed into an int. It is widened to time_t again, and only
    // the date is compared, so the hour behind an entry does not matter.
    return CDateTime(static_cast<time_t>(days[i].second)).GetAsDBDate();
  };
  struct Case
  {
    CDateTime today;
    CDateTime own;
    std::string first;
    std::string second;
    std::string last;
    size_t count;
  };
  // From 1 March 2016 a year has 365 entries and ends on 28 February 2017. From 29 February it has
  // 366 and ends on the same day. In the third case the timer's own day, 20 February, lies before
  // today and is put in front, which gives 365 + 1 entries; in the first it lies inside the year
  // and adds none.
  const Case cases[] = {
      {Local(2016, 3, 1, 9, 30), Local(2016, 3, 5, 20, 0), "2016-03-01", "2016-03-02", "2017-02-28",
       365},
      {Local(2016, 2, 29, 0, 0), CDateTime(), "2016-02-29", "2016-03-01", "2017-02-28", 366},
      {Local(2016, 3, 1, 9, 30), Local(2016, 2, 20, 20, 0), "2016-02-20", "2016-03-01",
       "2017-02-28", 366},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.today.GetAsDBDate());
    const auto days = CGUIDialogPVRTimerSettings::DayOptions(test.today, test.own);
    // This must be an ASSERT, since the lines below index the list and would read past its end if
    // it were too short.
    ASSERT_EQ(days.size(), test.count);
    EXPECT_EQ(day(days, 0), test.first);
    EXPECT_EQ(day(days, 1), test.second);
    EXPECT_EQ(day(days, days.size() - 1), test.last);
  }

  // Choosing a day replaces only the date. The index is made from a time of 03:04, yet the result
  // keeps 20:15, so the clock time of the chosen entry must not leak in.
  CDateTime time = Local(2030, 5, 6, 20, 15);
  CGUIDialogPVRTimerSettings::ApplyDateIndex(
      time, CGUIDialogPVRTimerSettings::DateToIndex(Local(2031, 1, 2, 3, 4)));
  EXPECT_EQ(time.GetAsDBDateTime(), "2031-01-02 20:15:00");
}

// Covers how Save repairs an end that does not fit the start. The start is written back unchanged
// in every case.
TEST_F(PVRTimerSettingsDialogTest, SaveKeepsEndAfterStart)
{
  const auto rule = Type(1, Manual | Repeating | Start | End | Weekdays, "rule");
  const auto once = Type(2, Manual | Start | End, "once");
  struct Case
  {
    const char* what;
    CPVRTimerTypePtr type;
    CDateTime start;
    CDateTime end;
    std::string savedEnd;
  };
  // A rule from 22:00 to 01:00 on the same date gets its end moved to the next day. An end 27
  // hours after the start is moved back a day, which leaves 3 hours, while one 75 hours after it
  // is saved as the start itself. A one-shot timer keeps its 27 hours, but an end before the start
  // is raised to the start.
  const Case cases[] = {
      {"a rule over midnight", rule, Local(2030, 5, 6, 22, 0), Local(2030, 5, 6, 1, 0),
       "2030-05-07 01:00:00"},
      {"a rule of more than a day", rule, Local(2030, 5, 6, 22, 0), Local(2030, 5, 8, 1, 0),
       "2030-05-07 01:00:00"},
      {"a rule far beyond a day", rule, Local(2030, 5, 6, 22, 0), Local(2030, 5, 10, 1, 0),
       "2030-05-06 22:00:00"},
      {"a one-shot timer ending before it starts", once, Local(2030, 5, 6, 22, 0),
       Local(2030, 5, 6, 1, 0), "2030-05-06 22:00:00"},
      {"a one-shot timer of two days", once, Local(2030, 5, 6, 22, 0), Local(2030, 5, 8, 1, 0),
       "2030-05-08 01:00:00"},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.what);
    auto timer = Timer(test.type, 2);
    timer->SetStartUtc(test.start.GetAsUTCDateTime());
    timer->SetEndUtc(test.end.GetAsUTCDateTime());
    // 0x15 is 1 + 4 + 16, three separate days. Both types get the mask, but only the rule supports
    // weekdays, so saving the one-shot timer must clear it to 0.
    timer->SetWeekdays(0x15);
    Open(timer, {rule, once});
    m_dialog.Confirm();
    EXPECT_EQ(timer->StartLocal().GetAsDBDateTime(), test.start.GetAsDBDateTime());
    EXPECT_EQ(timer->EndLocal().GetAsDBDateTime(), test.savedEnd);
    EXPECT_EQ(timer->Weekdays(), test.type == rule ? 0x15u : 0u);
  }
}

// The dialog edits its own copies of the values, and the shared timer changes only in Confirm.
// Leaving the dialog without confirming therefore needs no undo.
TEST_F(PVRTimerSettingsDialogTest, OnlyConfirmingWritesTheEditsIntoTheTimer)
{
  const auto type = Type(1, Manual | Toggle | Priority | Weekdays | Repeating, "rule", 1, {1, 2});
  auto timer = Timer(type, 5);
  timer->SetWeekdays(2);
  timer->SetTitle("Kept");
  timer->SetPriority(1);
  // The snapshot is taken before the dialog opens, so it would also reveal a write made while the
  // rows are being built.
  const PVR_TIMER_INFO before = timer->ToRecord();
  Open(timer, {type});
  m_dialog.Change("timer.name", "Changed");
  m_dialog.Change("timer.priority", "2");
  m_dialog.Change("timer.active", "false");
  m_dialog.Change("timer.weekdays", "1|4");
  const PVR_TIMER_INFO after = timer->ToRecord();
  // This compares every byte, padding included, so it relies on ToRecord filling two records of an
  // unchanged timer identically.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
  EXPECT_EQ(timer->Title(), "Kept");

  m_dialog.Confirm();
  EXPECT_EQ(timer->Title(), "Changed");
  EXPECT_EQ(timer->Priority(), 2);
  EXPECT_EQ(timer->State(), PVR::TimerState::Disabled);
  // The list value "1|4" is folded into one mask, 1 + 4 = 5, and replaces the old mask 2 instead
  // of being added to it.
  EXPECT_EQ(timer->Weekdays(), 5u);
}

// A timer may arrive with a null type. The dialog then falls back to the first offered type,
// builds the rows from it and assigns it on saving.
TEST_F(PVRTimerSettingsDialogTest, ATimerWithoutTypeIsEditedAsTheFirstOffered)
{
  const auto first = Type(1, Manual | Priority, "first", 1, {3});
  const auto second = Type(2, Manual, "second");
  auto timer = Timer(nullptr);
  Open(timer, {first, second});
  // The row's value is the position in the offered list and not the type's id: the first type has
  // id 1, but the value is "0".
  EXPECT_EQ(m_dialog.Find("timer.type")->ToString(), "0");
  EXPECT_TRUE(m_dialog.Find("timer.priority")->IsVisible());
  m_dialog.Confirm();
  EXPECT_EQ(timer->Type(), first);
}

// Checks the cut when a text is longer than the record's fixed field: the stored part must end on
// a whole UTF-8 character and still be a prefix of the title.
TEST_F(PVRTimerSettingsDialogTest, TypedTextsReachTheRecordCutOnACharacter)
{
  auto timer = Timer(Type(1, Manual, "manual"));
  // Two bytes a character: the field's last byte would split one.
  std::string title;
  // Goes at least four bytes beyond the field, so the text must be cut. The size is taken from the
  // record's type, so the test follows a change of the field's length.
  while (title.size() < sizeof(PVR_TIMER_INFO{}.strTitle) + 4)
    title += "\xc3\xa9";
  timer->SetTitle(title);
  const PVR_TIMER_INFO record = timer->ToRecord();
  const std::string stored = PVR::RecordText(record.strTitle);
  // One byte goes to the terminator, and the odd byte left over cannot hold a character. In a
  // field of 8 bytes, 7 would remain for text and 6 would be used. The expected size holds only
  // while the field's length is even.
  EXPECT_EQ(stored.size(), sizeof(record.strTitle) - 2);
  EXPECT_EQ(title.compare(0, stored.size(), stored), 0);
}

} // namespace
