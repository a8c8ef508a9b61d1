#pragma once

#include "core/ServiceStore.h"
#include "items/MediaSource.h"
#include "player/IPlayer.h"

#include <string>
#include <vector>

// What the playback settings and subtitle search dialogs reach of the
// application, its player wrapper and the skin. GUI thread under the GUI
// lock, and the subtitle search's worker (player queries, the current paths,
// addSubtitle); the player wrapper guards the player itself. Empty: no player, so every query
// answers as for nothing playing and every command does nothing.
struct PlaybackSettingsServices
{
  // Filled by: application (WireApplication).
  // A player exists. Empty: no.
  CServiceSlot<bool()> hasPlayer;
  // Filled by: application (WireApplication).
  // The player's audio capability list (0: every one). Empty: none.
  CServiceSlot<std::vector<int>()> getAudioCapabilities;
  // Filled by: application (WireApplication).
  // The player's subtitle capability list (0: every one). Empty: none.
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
  // The number of audio streams. Empty: none.
  CServiceSlot<int()> getAudioStreamCount;
  // Filled by: application (WireApplication).
  // The number of subtitle streams. Empty: none.
  CServiceSlot<int()> getSubtitleCount;
  // Filled by: application (WireApplication).
  // The current audio stream. Empty: -1, none.
  CServiceSlot<int()> getAudioStream{[] { return -1; }};
  // Filled by: application (WireApplication).
  // The current subtitle stream. Empty: -1, none.
  CServiceSlot<int()> getSubtitle{[] { return -1; }};
  // Filled by: application (WireApplication).
  // An audio stream's record (-1 the current one). Empty: a blank one.
  CServiceSlot<AudioStreamInfo(int index)> getAudioStreamInfo;
  // Filled by: application (WireApplication).
  // A subtitle stream's record. Empty: a blank one.
  CServiceSlot<SubtitleStreamInfo(int index)> getSubtitleStreamInfo;
  // Filled by: application (WireApplication).
  // Switches the audio stream.
  CServiceSlot<void(int index)> setAudioStream;
  // Filled by: application (WireApplication).
  // Switches the subtitle stream.
  CServiceSlot<void(int index)> setSubtitle;
  // Filled by: application (WireApplication).
  // Sets the audio delay.
  CServiceSlot<void(float seconds)> setAVDelay;
  // Filled by: application (WireApplication).
  // Sets the subtitle delay.
  CServiceSlot<void(float seconds)> setSubTitleDelay;
  // Filled by: application (WireApplication).
  // Sets the volume amplification (dB x 100).
  CServiceSlot<void(int amplification)> setVolumeAmplification;
  // Filled by: application (WireApplication).
  // Shows or hides subtitles.
  CServiceSlot<void(bool visible)> setSubtitleVisible;
  // Filled by: application (WireApplication).
  // Adds an external subtitle file to the playing item.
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
  // Filled by: application (WireApplication).
  // The path of the item that plays: for a stack, its playing part.
  // Empty: "".
  CServiceSlot<std::string()> getCurrentUnstackedPath;
  // Filled by: application (WireApplication).
  // The video content kind of the item that plays (1 movie, 2 tv show,
  // 3 music video, 4 episode, 5 set); 0 when it has no video tag.
  // Empty: 0, none known.
  CServiceSlot<int()> getCurrentContentKind;
  // Filled by: application (WireApplication).
  // Playback is paused. Empty: no.
  CServiceSlot<bool()> isPaused;
  // Filled by: application (WireApplication).
  // Toggles the player's pause.
  CServiceSlot<void()> togglePause;
  // Filled by: application (WireApplication).
  // The name of the language add-on of a locale ("" the interface's).
  // Empty: "".
  CServiceSlot<std::string(const std::string& locale)> getLanguageAddonName;
  // Filled by: application (WireApplication).
  // Lets the user choose a file matching mask among the sources, starting
  // at path (in and out), file folders enabled, no thumbnails; true when one
  // was chosen. Empty: false, as when cancelled.
  CServiceSlot<bool(const MediaSourceList& sources, const std::string& mask,
                    const std::string& heading, std::string& path)>
      browseForFile;
};
