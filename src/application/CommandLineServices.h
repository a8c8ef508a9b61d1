#pragma once

#include "core/ServiceStore.h"

#include <chrono>
#include <thread>

class CFileItemList;

// What the command line changes in subsystems not built yet. Called on the
// main thread while the process entry parses the arguments, before anything
// else runs. Empty means the subsystem is not there yet: that step is
// skipped (the advanced settings, the application's flags and the play
// request are always handled by the parser). Playlist 0 is the music
// playlist.
struct CommandLineServices
{
  // Filled by: application (WireApplication).
  // The size of a playlist. Empty: 0.
  CServiceSlot<int(int playlist)> getPlaylistSize;
  // Filled by: application (WireApplication).
  // Appends the items to a playlist.
  CServiceSlot<void(int playlist, const CFileItemList& items)> addToPlaylist;
  // Filled by: application (WireApplication).
  // Whether a playlist is shuffled. Empty: not shuffled.
  CServiceSlot<bool(int playlist)> isShuffled;
  // Filled by: application (WireApplication).
  // Shuffles a playlist from that index on.
  CServiceSlot<void(int playlist, int fromIndex)> shufflePlaylist;
  // Filled by: application (WireApplication).
  // The current playlist. Empty: the music playlist.
  CServiceSlot<int()> getCurrentPlaylist;
  // Filled by: application (WireApplication).
  CServiceSlot<void(int playlist)> setCurrentPlaylist;
  // Filled by: application (WireApplication).
  // Forgets that a first file has been played.
  CServiceSlot<void()> clearPlayedFirstFile;
  // Filled by: application (WireApplication).
  // Whether party mode is on. Empty: off.
  CServiceSlot<bool()> isPartyModeEnabled;
  // Filled by: application (WireApplication).
  // Switches party mode off (which logs).
  CServiceSlot<void()> disablePartyMode;

  // Waits for: a test clock.
  // The "-d" delay. Empty: the calling thread sleeps.
  CServiceSlot<void(unsigned seconds)> sleepSeconds{
      [](unsigned seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }};
};
