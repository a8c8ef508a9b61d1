#pragma once

#include "core/ServiceStore.h"
#include "items/FileItem.h"
#include "player/IPlayer.h"

#include <string>

class CAction;

// What the full-screen video windows reach of the application and of
// subsystems above or not built yet. GUI thread, under the GUI lock.
struct VideoWindowsServices
{
  // Filled by: application (WireApplication).
  // The player plays video. Empty: no.
  CServiceSlot<bool()> isPlayingVideo;
  // Filled by: application (WireApplication).
  // The play speed (1 normal, 0 paused). Empty: 1.
  CServiceSlot<float()> getPlaySpeed{[] { return 1.0f; }};
  // Filled by: application (WireApplication).
  // The player fills its cache before playing on. Empty: no.
  CServiceSlot<bool()> isCaching;
  // Filled by: application (WireApplication).
  // The player's audio, video and general information texts. Empty: "".
  CServiceSlot<std::string()> getAudioInfo;
  // Filled by: application (WireApplication).
  CServiceSlot<std::string()> getVideoInfo;
  // Filled by: application (WireApplication).
  CServiceSlot<std::string()> getGeneralInfo;
  // Filled by: application (WireApplication).
  // The playing video stream: its source and destination rectangles and
  // aspect ratio. Empty: a blank record.
  CServiceSlot<VideoStreamInfo()> getVideoStreamInfo;
  // Filled by: application (WireApplication).
  // Seeks the playing item (stacks included) to seconds.
  CServiceSlot<void(double seconds)> seekTime;
  // Filled by: application (WireApplication).
  // A copy of the playing item. Empty: an empty item.
  CServiceSlot<CFileItem()> getCurrentItem;
  // Filled by: application (WireApplication).
  // The application's own handling of an action; true when it took it.
  CServiceSlot<bool(const CAction& action)> onApplicationAction;
  // Waits for: the PVR manager.
  // Player information shows a channel other than the one playing.
  // Empty: no.
  CServiceSlot<bool()> isChannelPreviewActive;
  // Waits for: the PVR manager.
  // Switches to the channel of the playing item's channel tag.
  CServiceSlot<void()> switchToPreviewChannel;
};
