#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <functional>

class CAction;

// The playing application as the AirPlay requests see it, taken in one call
// so that one answer does not mix two players.
struct AirPlayPlayerState
{
  bool hasPlayer = false;
  bool playing = false;
  bool paused = false;
  bool caching = false;
  int64_t timeMs = 0;
  int64_t totalTimeMs = 0;
  float cachePercentage = 0.0f;
};

// What the AirPlay server asks of the application above it. Called on the
// server's thread with no lock of the server held (the application takes
// its player wrapper's own lock). Empty: no player, nothing plays, and the
// commands do nothing.
struct AirPlayServices
{
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<AirPlayPlayerState()> playerState;
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<void(int64_t ms)> seekTime;
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<void(float percent)> seekPercentage;
  // The application's volume level, 0.0 to 1.0. Empty: 0.
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<float()> getVolume;
  // The volume as a percentage, stored and announced by the application.
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<void(float percent)> setVolume;
  // The player core the next play request uses.
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<void(int core)> setForcedNextPlayer;
};

// What the AirTunes receiver asks of the application. Called on the
// library's threads and the receiver's action thread, no lock of the
// receiver held. Empty: the keys are not seen, the times not shown.
struct AirTunesServices
{
  // Hands every action the application handles to the listener as well
  // (it never consumes one); an empty listener ends that.
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<void(std::function<void(const CAction& action)> listener)> setActionListener;
  // The playing player's elapsed and total time, for a stream that has no
  // length of its own.
  // Filled by: application (WireApplicationAirPlay).
  CServiceSlot<void(int64_t elapsedMs, int64_t totalMs)> setPlayerTimes;
};
