#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the media settings need from subsystems built on top of this one:
// the library actions of the settings windows (GUI thread) and the playlist
// states once the settings load. Called with no lock held. Empty means the
// subsystem is not there yet: that step does nothing, and the dialogs and
// browsers answer no.
struct MediaSettingsServices
{
  // Filled by: dialogs (WireDialogs).
  // A yes/no dialog with a heading and a text string id: true for yes.
  CServiceSlot<bool(int heading, int text)> showYesNo;
  // Filled by: dialogs (WireDialogs).
  // Browsers over the local drives, the network locations and the removable
  // drives: true with the path the user picked.
  CServiceSlot<bool(const std::string& mask, int heading, std::string& path)> browseForFile;
  // Filled by: dialogs (WireDialogs).
  // A folder; writable offers only folders that can be written and a way
  // to make a new one.
  CServiceSlot<bool(int heading, std::string& path, bool writable)> browseForFolder;
  // Filled by: application (WireMusicScans).
  // Whether the scanner runs; the clean-up with progress on the database of the
  // advanced settings' music connection; an import.
  CServiceSlot<bool()> isMusicScanning;
  // Filled by: application (WireMusicScans).
  CServiceSlot<void()> cleanMusicLibrary;
  // Filled by: music/scanner (WireMusicScanner).
  CServiceSlot<void(const std::string& file)> importMusicLibrary;
  // Filled by: video/jobs (WireVideoJobs).
  // The application's user-initiated clean-up, CVideoDatabase::CleanDatabase
  // run as a job; an import of the library export in a folder.
  CServiceSlot<void()> cleanVideoLibrary;
  // Filled by: video/scanner (WireVideoScanner).
  CServiceSlot<void(const std::string& folder)> importVideoLibrary;
  // Filled by: playlists (WirePlaylists).
  // Playlists 0 (music) and 1 (video): repeat 0 off, 2 all; shuffle on or off.
  CServiceSlot<void(int playlist, int repeat)> setPlaylistRepeat;
  // Filled by: playlists (WirePlaylists).
  CServiceSlot<void(int playlist, bool shuffle)> setPlaylistShuffle;
};
