#pragma once

#include "core/ServiceStore.h"

#include <memory>

class IVisualisation;

// What the video window and the visualisation control ask of the player and
// the add-ons above them. GUI thread, under the GUI lock. Empty: nothing
// plays and no visualisation is installed.
struct PlaybackControlsServices
{
  // Filled by: application (WireApplication).
  // A video plays (the player is playing and has video).
  CServiceSlot<bool()> isPlayingVideo;
  // Filled by: application (WireApplication).
  // Audio without video plays.
  CServiceSlot<bool()> isPlayingAudioOnly;
  // Filled by: application (WireApplication).
  // The player is paused.
  CServiceSlot<bool()> isPaused;
  // Filled by: application (WireApplication).
  // Restarts the screensaver and idle timers.
  CServiceSlot<void()> resetScreenSaver;
  // Filled by: addons/binary/kinds (WireBinaryAddonKinds).
  // A new instance of the user's default visualisation add-on; null when
  // none is set or it is no visualisation.
  CServiceSlot<std::shared_ptr<IVisualisation>()> getDefaultVisualisation;
};
