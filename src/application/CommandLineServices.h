#pragma once

#include "core/ServiceStore.h"

#include <chrono>
#include <thread>

class CFileItemList;

// What the command line changes in subsystems built after it. Called on the
// main thread while the process entry parses the arguments, before anything
// else runs. Empty means the subsystem is not there yet: that step is
// skipped (the advanced settings and the play request are always handled by
// the parser).
struct CommandLineServices
{
  // Filled by: application (WireApplication).
  // Application object: the stand-alone flag ("--standalone").
  CServiceSlot<void(bool standalone)> setStandAlone;
  // Filled by: application (WireApplication).
  // Application object: the platform-directories flag ("-p").
  CServiceSlot<void(bool enabled)> setPlatformDirectories;
  // Filled by: application (WireApplication).
  // Application object: the test-mode flag ("--test" before a file name).
  CServiceSlot<void(bool enabled)> setTestMode;
  // Filled by: input/manager (WireInputManager).
  // Input manager: stops and disconnects the IR remote client ("-n").
  CServiceSlot<void()> stopRemoteClient;

  // Waits for: the playlist player.
  // Playlist 0 is the music playlist. Empty: playlists are empty, unshuffled,
  // and the music playlist is the current one.
  CServiceSlot<int(int playlist)> getPlaylistSize;
  // Waits for: the playlist player.
  CServiceSlot<void(int playlist, const CFileItemList& items)> addToPlaylist;
  // Waits for: the playlist player.
  CServiceSlot<bool(int playlist)> isShuffled;
  // Waits for: the playlist player.
  CServiceSlot<void(int playlist, int fromIndex)> shufflePlaylist;
  // Waits for: the playlist player.
  CServiceSlot<int()> getCurrentPlaylist;
  // Waits for: the playlist player.
  CServiceSlot<void(int playlist)> setCurrentPlaylist;
  // Waits for: the playlist player.
  // Forgets that a first file has been played.
  CServiceSlot<void()> clearPlayedFirstFile;
  // Waits for: the party mode manager.
  // Whether it is on, and switching it off (which logs).
  CServiceSlot<bool()> isPartyModeEnabled;
  // Waits for: the party mode manager.
  CServiceSlot<void()> disablePartyMode;

  // Waits for: no subsystem; tests fill it.
  // The "-d" delay. Empty: the calling thread sleeps.
  CServiceSlot<void(unsigned seconds)> sleepSeconds{
      [](unsigned seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }};
};
