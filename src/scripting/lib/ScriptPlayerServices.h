#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

class CVideoInfoTag;
namespace MUSIC_INFO
{
class CMusicInfoTag;
}

// What the application's player answers a script's player object.
struct ScriptPlayerState
{
  bool hasPlayer = false;
  bool playing = false;
  bool playingAudio = false;
  bool playingVideo = false;
  bool playingRDS = false;
  bool hasVideo = false;
  bool hasRDS = false;
  // The path of the item the application plays.
  std::string playingFile;
};

// One stream of the playing item as scripts name it.
struct ScriptStreamName
{
  std::string language;
  std::string name;
};

// What a script's player object asks of the application above it. Called on
// a script's thread with no lock of the program's held; the tag copies,
// which take the GUI lock, with the interpreter lock released. Empty: no
// player, nothing plays, and nothing changes.
struct ScriptPlayerServices
{
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<ScriptPlayerState()> state;
  // Seconds into the playing item, and its length. Empty: 0.
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<double()> time;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<double()> totalTime;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<void(double seconds)> seekTime;
  // The core the next play request uses (0 chooses one).
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<void(int core)> setForcedNextPlayer;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<void(const std::string& path)> addSubtitle;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<void(bool visible)> setSubtitleVisible;
  // The current subtitle stream's index; -1 without one.
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<int()> currentSubtitle;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<std::vector<ScriptStreamName>()> subtitleStreams;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<void(int index)> setSubtitle;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<std::vector<ScriptStreamName>()> audioStreams;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<void(int index)> setAudioStream;
  // Copies the playing item's tag; false when it has none.
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<bool(CVideoInfoTag& tag)> playingVideoTag;
  // Filled by: application (WireScriptPlayer).
  CServiceSlot<bool(MUSIC_INFO::CMusicInfoTag& tag)> playingMusicTag;
};
