// File TV's rules: a title rule schedules the guide's showings of its title,
// a weekday rule one recording on each of its days ahead. What they
// schedule are read-only timers that name their rule as parent.
#pragma once

#include "FileTvSource.h"
#include "pvr/addons/lib/PVRClientInterface.h"

#include <ctime>
#include <vector>

namespace filetv::schedule
{

constexpr uint32_t TypeOnce = 1;
constexpr uint32_t TypeOnceFromGuide = 2;
constexpr uint32_t TypeWeekdays = 3;
constexpr uint32_t TypeTitle = 4;
constexpr uint32_t TypeScheduled = 5;
// How far ahead a weekday rule schedules.
constexpr int WeekdayDays = 7;

inline bool IsRule(const PVR_TIMER_INFO& timer)
{
  return timer.iTimerType == TypeWeekdays || timer.iTimerType == TypeTitle;
}

// The state a new timer gets: scheduled, or conflict once the recordings
// overlapping it fill every tuner. Rules record nothing themselves.
int StateFor(const PVR_TIMER_INFO& timer, const std::vector<PVR_TIMER_INFO>& timers, int tuners);

// Brings the rules' timers up to date with the guide and the clock: adds
// what a rule matches and lacks, drops what no rule asks for any more (a
// recording one stays while it records). True when the set changed.
bool Apply(std::vector<PVR_TIMER_INFO>& timers, const CSource& source, time_t now, int tuners);

} // namespace filetv::schedule
