#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>
#include <vector>

// What the seek handler needs of the player, the settings and the display,
// which are built above the jobs; nobody fills them yet. Called on the
// thread of the action or frame. Empty: nothing is playing, numbers are 0,
// lists are empty and the player commands do nothing.
struct SeekHandlerServices
{
  // Nobody yet (the player will): playing, and the item allows seeking.
  CServiceSlot<bool()> isPlaying;
  CServiceSlot<bool()> canSeek;
  // Nobody yet (the player will): the current item is audio.
  CServiceSlot<bool()> isPlayingAudio;
  // Nobody yet (the player will): seconds; may be negative while unknown.
  // Called under the handler's lock.
  CServiceSlot<double()> getTotalTime;
  // Nobody yet (the player will): called under the handler's lock.
  CServiceSlot<void(int64_t milliseconds)> seekTimeRelative;
  // Nobody yet (the player will): its own step seek and scene seek.
  CServiceSlot<void(bool forward, bool largeStep, bool chapterOverride)> stepSeek;
  CServiceSlot<void(bool forward)> seekScene;
  // Nobody yet (the graphic context will): frames per second; called under
  // the handler's lock.
  CServiceSlot<float()> getRefreshRate;
  // Nobody yet (the application settings will): a setting by key.
  CServiceSlot<int(const std::string& key)> getInt;
  CServiceSlot<std::vector<int>(const std::string& key)> getIntList;
  // Nobody yet (the advanced settings will): the seek steps offered for the
  // step settings.
  CServiceSlot<std::vector<int>()> getSeekSteps;
};
