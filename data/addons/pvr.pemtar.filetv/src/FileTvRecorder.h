// File TV's recorder: at a timer's start (minus its margin) the channel's
// live source is copied, paced as live, into recordings/ until its end,
// with a sidecar the recordings list reads. At most "tuners" recordings run
// at once.
#pragma once

#include "FileTvSource.h"
#include "pvr/addons/lib/PVRClientInterface.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace filetv::recorder
{

struct Hooks
{
  // The timers as stored, and a state change of one of them (by index).
  std::function<std::vector<PVR_TIMER_INFO>()> timers;
  // Lets the rules schedule what the guide and the clock bring; called
  // every ScheduleSeconds.
  std::function<void()> schedule;
  std::function<void(uint32_t index, int state)> setState;
  std::function<std::optional<Channel>(uint32_t uid)> channel;
  // The source folder, "" while there is none.
  std::function<std::string()> source;
  // Timers or recordings changed: the program is asked to update.
  std::function<void()> changed;
  Logger log;
};

constexpr int ScheduleSeconds = 30;

void Start(Hooks hooks);
void Stop();
void SetTuners(int tuners);
int Tuners();

// The file name a recording of that title, channel and start gets: only
// plain characters, never a path.
std::string FileName(const std::string& title, const std::string& channel, time_t start);

} // namespace filetv::recorder
