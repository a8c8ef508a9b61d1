#pragma once

#include "core/ServiceStore.h"
#include "items/MediaSource.h"
#include "player/IPlayer.h"

#include <string>
#include <vector>

// What the playback settings dialogs reach of the application, its player
// wrapper and the skin. GUI thread, under the GUI lock; the player wrapper
// guards the player itself. Empty: no player, so every query answers as for
// nothing playing and every command does nothing.
struct PlaybackSettingsServices
{
  // Filled by: application (WireApplication).
  // A player exists. Empty: no.
  CServiceSlot<bool()> hasPlayer;
  // Filled by: application (WireApplication).
  // The player's audio and subtitle capability lists (0: every one).
  // Empty: none.
  CServiceSlot<std::vector<int>()> getAudioCapabilities;
  CServiceSlot<std::vector<int>()> getSubtitleCapabilities;
  // Filled by: application (WireApplication).
  // Audio plays as pass-through. Empty: no.
  CServiceSlot<bool()> isPassthrough;
  // Filled by: application (WireApplication).
  // The application's volume, 0.0-1.0. Empty: full volume.
  CServiceSlot<float()> getVolume{[] { return 1.0f; }};
  // Filled by: application (WireApplication).
  // Sets the volume as a fraction (clamped) and announces the change.
  CServiceSlot<void(float volume)> setVolume;
  // Filled by: application (WireApplication).
  // Stream counts, the current stream (-1 none) and a stream's record.
  // Empty: no streams.
  CServiceSlot<int()> getAudioStreamCount;
  CServiceSlot<int()> getSubtitleCount;
  CServiceSlot<int()> getAudioStream{[] { return -1; }};
  CServiceSlot<int()> getSubtitle{[] { return -1; }};
  CServiceSlot<AudioStreamInfo(int index)> getAudioStreamInfo;
  CServiceSlot<SubtitleStreamInfo(int index)> getSubtitleStreamInfo;
  // Filled by: application (WireApplication).
  // Player commands; nothing without a player.
  CServiceSlot<void(int index)> setAudioStream;
  CServiceSlot<void(int index)> setSubtitle;
  CServiceSlot<void(float seconds)> setAVDelay;
  CServiceSlot<void(float seconds)> setSubTitleDelay;
  CServiceSlot<void(int amplification)> setVolumeAmplification;
  CServiceSlot<void(bool visible)> setSubtitleVisible;
  CServiceSlot<void(const std::string& path)> addSubtitle;
  // Filled by: application (WireApplication).
  // Subtitles are shown. Empty: no.
  CServiceSlot<bool()> getSubtitleVisible;
  // Filled by: application (WireApplication).
  // The id of the player core in use (1 the demux player). Empty: 0.
  CServiceSlot<int()> getCurrentPlayerCoreId;
  // Filled by: application (WireApplication).
  // Restarts the playing item at its current time.
  CServiceSlot<void()> restart;
  // Filled by: application (WireApplication).
  // The path of the playing item. Empty: "".
  CServiceSlot<std::string()> getCurrentFilePath;
  // Filled by: application (WireApplication).
  // The current skin has that window file. Empty: no.
  CServiceSlot<bool(const std::string& file)> skinHasFile;
  // Waits for: the file browser dialog.
  // Lets the user choose a file matching mask among the sources, starting
  // at path (in and out), file folders enabled, no thumbnails; true when one
  // was chosen. Empty: false, as when cancelled.
  CServiceSlot<bool(const MediaSourceList& sources, const std::string& mask,
                    const std::string& heading, std::string& path)>
      browseForFile;
};
