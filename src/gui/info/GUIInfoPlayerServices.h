#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

// What the player infos show of the playing item, read once per label
// refresh. Texts come from the media and are shown as they are.
struct PlayerInfoState
{
  bool paused = false;
  bool hasAudio = false;
  bool hasVideo = false;
  bool caching = false;
  bool seeking = false;
  // 1 plays at normal speed; negative rewinds.
  int speed = 1;
  int64_t timeMs = 0;
  int64_t durationMs = 0;
  float progress = 0.0f;
  int cacheLevel = 0;
  // 1-based; 0 when the item has no chapters.
  int chapter = 0;
  int chapterCount = 0;
  std::string title;
  std::string path;
  std::string audioLanguage;
  std::string audioCodec;
  int audioChannels = 0;
  int audioBitrate = 0;
  int audioSampleRate = 0;
  std::string subtitleLanguage;
  std::string subtitleCodec;
  std::string videoCodec;
  int videoWidth = 0;
  int videoHeight = 0;
  float videoAspect = 0.0f;
};

// What the info manager's player infos ask of the application built above
// it, which answers them from its player wrapper and volume handling. Called on the GUI thread
// under the GUI lock. Empty: nothing plays and there is no volume to tell (the infos have no
// value).
struct GUIInfoPlayerServices
{
  // Filled by: application (WireApplication).
  // The playing item's position in percent of its length; false when
  // nothing plays.
  CServiceSlot<bool(float& percent)> playerProgress;
  // Filled by: application (WireApplication).
  // The application volume in percent of full; false when there is none.
  CServiceSlot<bool(float& percent)> volume;
  // Filled by: application (WireApplication).
  // After the player's streams changed: true once a player is active, whose
  // audio and video details the infos then read through playerState; false
  // while none is, so the change is kept for the next frame. Empty: false.
  CServiceSlot<bool()> readAVInfo;
  // Filled by: application (WireApplication).
  // The playing item's state from the player wrapper; false when nothing
  // plays.
  CServiceSlot<bool(PlayerInfoState& state)> playerState;
};
