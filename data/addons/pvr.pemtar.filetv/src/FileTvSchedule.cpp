/*
 * Turns rules into single timers. Apply collects the showings each active rule wants, from the
 * guide for a title rule or from the calendar for a weekday rule, then drops children no longer
 * asked for and adds those lacking. A child is recognised by its parent, channel and start time,
 * so repeated calls with the same input add nothing new. StateFor decides whether a new timer gets
 * a tuner or a conflict. Nothing is kept between calls; the timer list itself is the whole state.
 */
#include "FileTvSchedule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace filetv::schedule
{

namespace
{

std::string Text(const char* field, size_t size)
{
  return std::string(field, strnlen(field, size));
}

// Tells whether a timer takes up a tuner: completed, failed, disabled and conflicting ones do not
// count.
bool Records(const PVR_TIMER_INFO& timer)
{
  return !IsRule(timer) &&
         (timer.state == PVR_TIMER_STATE_SCHEDULED || timer.state == PVR_TIMER_STATE_RECORDING);
}

struct Showing
{
  uint32_t channel = 0;
  int64_t start = 0;
  int64_t end = 0;
  std::string title;
};

bool SameTitle(const std::string& a, const std::string& b)
{
  // The sizes are compared first because std::equal reads as much of b as a is long. The casts
  // matter, since tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The guide's showings of the rule's search text (its title without one)
// on its channel, or on every channel when it names none, not yet ended.
std::vector<Showing> TitleShowings(const PVR_TIMER_INFO& rule, const CSource& source, time_t now)
{
  std::string wanted = Text(rule.strEpgSearchString, sizeof(rule.strEpgSearchString));
  if (wanted.empty())
    wanted = Text(rule.strTitle, sizeof(rule.strTitle));
  std::vector<Showing> showings;
  if (wanted.empty())
    return showings;
  for (const Channel& channel : source.Channels())
  {
    if (rule.iClientChannelUid > 0 && channel.uid != static_cast<uint32_t>(rule.iClientChannelUid))
      continue;
    // An end of 0 leaves the window open, so this yields whatever stops after now. With
    // bFullTextEpgSearch "News" also finds "Evening News", but case counts; without it the whole
    // title must match and "news" finds "News".
    for (const Programme& programme : source.Guide(channel, now, 0))
      if (rule.bFullTextEpgSearch ? programme.title.find(wanted) != std::string::npos
                                  : SameTitle(programme.title, wanted))
        showings.push_back({channel.uid, programme.start, programme.stop, programme.title});
  }
  return showings;
}

// One showing on each of the rule's weekdays (bit 0 Monday) in the days
// ahead, at the rule's local time of day, from its first day on.
std::vector<Showing> WeekdayShowings(const PVR_TIMER_INFO& rule, time_t now)
{
  std::vector<Showing> showings;
  if (rule.iWeekdays == 0 || rule.endTime <= rule.startTime || rule.iClientChannelUid <= 0)
    return showings;
  const int64_t length = static_cast<int64_t>(rule.endTime) - rule.startTime;
  const time_t first = static_cast<time_t>(std::max<int64_t>(rule.startTime, rule.firstDay));
  tm at{};
  const time_t ruleStart = rule.startTime;
  localtime_r(&ruleStart, &at);
  tm day{};
  localtime_r(&now, &day);
  // Starts at yesterday for a showing that crosses midnight: at 00:10 a 23:30 to 00:30 recording
  // from the day before is still running and must stay wanted.
  for (int i = -1; i < WeekdayDays; ++i)
  {
    tm moment = day;
    // The day may run past the month's end: mktime turns 32 January into 1 February and fills in
    // tm_wday. With tm_isdst at -1 it also works out summer time itself, so the clock time holds
    // across a change.
    moment.tm_mday += i;
    moment.tm_hour = at.tm_hour;
    moment.tm_min = at.tm_min;
    moment.tm_sec = at.tm_sec;
    moment.tm_isdst = -1;
    const time_t start = mktime(&moment);
    // tm_wday counts from Sunday; the mask from Monday.
    const int bit = (moment.tm_wday + 6) % 7;
    if ((rule.iWeekdays & (1u << bit)) == 0 || start + length <= now || start < first)
      continue;
    showings.push_back({static_cast<uint32_t>(rule.iClientChannelUid), start, start + length,
                        Text(rule.strTitle, sizeof(rule.strTitle))});
  }
  return showings;
}

} // namespace

int StateFor(const PVR_TIMER_INFO& timer, const std::vector<PVR_TIMER_INFO>& timers, int tuners)
{
  if (IsRule(timer))
    return PVR_TIMER_STATE_SCHEDULED;
  int overlapping = 0;
  // Ranges that only touch do not overlap: 20:00 to 21:00 and 21:00 to 22:00 can share a tuner.
  // The timer's own index is left out so that it does not count against itself.
  for (const PVR_TIMER_INFO& other : timers)
    if (Records(other) && other.iClientIndex != timer.iClientIndex &&
        other.startTime < timer.endTime && timer.startTime < other.endTime)
      ++overlapping;
  return overlapping >= tuners ? PVR_TIMER_STATE_CONFLICT_NOK : PVR_TIMER_STATE_SCHEDULED;
}

// Builds the new list in kept and leaves timers alone until the end, because wanted holds pointers
// into it.
bool Apply(std::vector<PVR_TIMER_INFO>& timers, const CSource& source, time_t now, int tuners)
{
  bool changed = false;
  std::vector<PVR_TIMER_INFO> kept;
  // One past the highest index in use, so a new child cannot share an index with a timer in the
  // list.
  uint32_t next = 1;
  for (const PVR_TIMER_INFO& timer : timers)
    next = std::max(next, timer.iClientIndex + 1);

  // What each active rule asks for now.
  std::vector<std::pair<const PVR_TIMER_INFO*, std::vector<Showing>>> wanted;
  // A disabled rule asks for nothing, so its scheduled children are dropped below.
  for (const PVR_TIMER_INFO& rule : timers)
    if (IsRule(rule) && rule.state != PVR_TIMER_STATE_DISABLED)
      wanted.emplace_back(&rule, rule.iTimerType == TypeTitle ? TitleShowings(rule, source, now)
                                                              : WeekdayShowings(rule, now));
  const auto asked = [&](const PVR_TIMER_INFO& child) {
    for (const auto& [rule, showings] : wanted)
      if (rule->iClientIndex == child.iParentClientIndex)
        return std::any_of(showings.begin(), showings.end(), [&](const Showing& s) {
          return s.channel == static_cast<uint32_t>(child.iClientChannelUid) &&
                 s.start == child.startTime;
        });
    return false;
  };

  for (const PVR_TIMER_INFO& timer : timers)
  {
    // A scheduled one whose rule or showing went; what recorded or records
    // stays as it is.
    if (timer.iParentClientIndex != 0 && timer.state != PVR_TIMER_STATE_RECORDING &&
        timer.state != PVR_TIMER_STATE_COMPLETED && timer.state != PVR_TIMER_STATE_ERROR &&
        !asked(timer))
    {
      changed = true;
      continue;
    }
    kept.push_back(timer);
  }
  for (const auto& [rule, showings] : wanted)
    for (const Showing& showing : showings)
    {
      const uint32_t parent = rule->iClientIndex;
      // A child in whatever state counts, so a showing that was already recorded is not scheduled
      // a second time.
      const bool have = std::any_of(kept.begin(), kept.end(), [&](const PVR_TIMER_INFO& t) {
        return t.iParentClientIndex == parent &&
               static_cast<uint32_t>(t.iClientChannelUid) == showing.channel &&
               t.startTime == showing.start;
      });
      if (have)
        continue;
      PVR_TIMER_INFO child{};
      child.iClientIndex = next++;
      child.iParentClientIndex = rule->iClientIndex;
      child.iClientChannelUid = static_cast<int32_t>(showing.channel);
      child.startTime = static_cast<int32_t>(showing.start);
      child.endTime = static_cast<int32_t>(showing.end);
      child.iTimerType = TypeScheduled;
      child.iMarginStart = rule->iMarginStart;
      child.iMarginEnd = rule->iMarginEnd;
      child.iPriority = rule->iPriority;
      child.iLifetime = rule->iLifetime;
      std::snprintf(child.strTitle, sizeof(child.strTitle), "%s", showing.title.c_str());
      // kept already holds the children added earlier in this call: with one tuner, the first of
      // two overlapping new showings is scheduled and the second conflicts.
      child.state = StateFor(child, kept, tuners);
      kept.push_back(child);
      changed = true;
    }
  if (changed)
    timers = std::move(kept);
  return changed;
}

} // namespace filetv::schedule
