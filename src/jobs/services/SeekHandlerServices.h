#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>
#include <vector>

// What the seek handler needs of the player, the settings and the display,
// which are built above the jobs. Called on the thread of the action or frame.
// Empty: nothing is playing, numbers are 0, lists are empty and the player
// commands do nothing.
struct SeekHandlerServices
{
  // Filled by: application (WireApplication).
  // Playing, and the item allows seeking.
  CServiceSlot<bool()> isPlaying;
  // Filled by: application (WireApplication).
  CServiceSlot<bool()> canSeek;
  // Filled by: application (WireApplication).
  // The current item is audio.
  CServiceSlot<bool()> isPlayingAudio;
  // Filled by: application (WireApplication).
  // Seconds; may be negative while unknown. Called under the handler's lock.
  CServiceSlot<double()> getTotalTime;
  // Filled by: application (WireApplication).
  // Called under the handler's lock.
  CServiceSlot<void(int64_t milliseconds)> seekTimeRelative;
  // Filled by: application (WireApplication).
  // Its own step seek and scene seek.
  CServiceSlot<void(bool forward, bool largeStep, bool chapterOverride)> stepSeek;
  // Filled by: application (WireApplication).
  CServiceSlot<void(bool forward)> seekScene;
  // Filled by: gui (WireGui).
  // Frames per second; called under the handler's lock.
  CServiceSlot<float()> getRefreshRate;
  // Filled by: settings (WireSettings).
  // A setting by key ("videoplayer.seekdelay", "musicplayer.seekdelay"),
  // once the settings have been initialised.
  CServiceSlot<int(const std::string& key)> getInt;
  // Filled by: settings (WireSettings).
  // An integer list setting ("videoplayer.seeksteps", "musicplayer.seeksteps").
  CServiceSlot<std::vector<int>(const std::string& key)> getIntList;
  // Filled by: settings (WireSettings).
  // The seek steps the advanced settings offer for the step settings.
  CServiceSlot<std::vector<int>()> getSeekSteps;
};
