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
  // Waits for: its fill from the application player.
  // Playing, and the item allows seeking.
  CServiceSlot<bool()> isPlaying;
  // Waits for: its fill from the application player.
  CServiceSlot<bool()> canSeek;
  // Waits for: its fill from the application player.
  // The current item is audio.
  CServiceSlot<bool()> isPlayingAudio;
  // Waits for: its fill from the application player.
  // Seconds; may be negative while unknown. Called under the handler's lock.
  CServiceSlot<double()> getTotalTime;
  // Waits for: its fill from the application player.
  // Called under the handler's lock.
  CServiceSlot<void(int64_t milliseconds)> seekTimeRelative;
  // Waits for: its fill from the application player.
  // Its own step seek and scene seek.
  CServiceSlot<void(bool forward, bool largeStep, bool chapterOverride)> stepSeek;
  // Waits for: its fill from the application player.
  CServiceSlot<void(bool forward)> seekScene;
  // Waits for: its fill from the graphic context.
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
