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
  // Application object: the stand-alone flag ("--standalone").
  CServiceSlot<void(bool standalone)> setStandAlone;
  // Application object: the platform-directories flag ("-p").
  CServiceSlot<void(bool enabled)> setPlatformDirectories;
  // Application object: the test-mode flag ("--test" before a file name).
  CServiceSlot<void(bool enabled)> setTestMode;
  // Nobody yet: the input manager. Stops and disconnects the IR remote
  // client ("-n").
  CServiceSlot<void()> stopRemoteClient;

  // Nobody yet: the playlist player, playlist 0 being the music playlist.
  // Empty: playlists are empty, unshuffled, and the music playlist is the
  // current one.
  CServiceSlot<int(int playlist)> getPlaylistSize;
  CServiceSlot<void(int playlist, const CFileItemList& items)> addToPlaylist;
  CServiceSlot<bool(int playlist)> isShuffled;
  CServiceSlot<void(int playlist, int fromIndex)> shufflePlaylist;
  CServiceSlot<int()> getCurrentPlaylist;
  CServiceSlot<void(int playlist)> setCurrentPlaylist;
  // Forgets that a first file has been played.
  CServiceSlot<void()> clearPlayedFirstFile;
  // Nobody yet: the party mode manager. Whether it is on, and switching it
  // off (which logs).
  CServiceSlot<bool()> isPartyModeEnabled;
  CServiceSlot<void()> disablePartyMode;

  // Nobody (tests only): the "-d" delay. Empty: the calling thread sleeps.
  CServiceSlot<void(unsigned seconds)> sleepSeconds{
      [](unsigned seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }};
};
