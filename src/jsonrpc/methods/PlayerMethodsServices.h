#pragma once

#include "core/ServiceStore.h"
#include "player/IPlayer.h"

#include <memory>
#include <vector>

class CFileItem;

namespace PVR
{
class CPVRChannel;
}

namespace EPG
{
class CEpgInfoTag;
}

namespace JSONRPC
{

// The player wrapper's state as the Player and Playlist handlers read it,
// taken in one call so that one answer does not mix two players.
struct PlayerMethodsState
{
  bool hasPlayer = false;
  bool playing = false;
  bool paused = false;
  bool hasVideo = false;
  bool hasAudio = false;
  bool canPause = false;
  bool canSeek = false;
  bool subtitleVisible = false;
  int playSpeed = 1;
  // 1 video, 0 music, -1 nothing plays.
  int preferredPlaylist = -1;
  // -1 without a selected stream.
  int audioStream = -1;
  int subtitle = -1;
};

// What the Player and Playlist handlers ask of the application above them.
// Called on the request's thread with no lock of the program's held; each
// call takes the player wrapper's own lock. Empty: no player, nothing plays,
// and commands do nothing.
struct PlayerMethodsServices
{
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<PlayerMethodsState()> state;
  // The playing item's streams in index order. Empty: none.
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<std::vector<AudioStreamInfo>()> audioStreams;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<std::vector<SubtitleStreamInfo>()> subtitleStreams;
  // Seconds into the playing item (stack-aware), its length, and the
  // percentage played. Empty: 0.
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<double()> time;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<double()> totalTime;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<double()> percentage;
  // A copy of the playing item with the tag the info manager loaded for it.
  // Empty: null.
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<std::shared_ptr<CFileItem>()> currentItem;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void(float percent)> seekPercentage;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void(double seconds)> seekTime;
  // Toggles the player's pause.
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void()> pause;
  // With the application's mute state.
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void(int speed)> setPlaySpeed;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void(int index)> setAudioStream;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void(int index)> setSubtitle;
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void(bool visible)> setSubtitleVisible;
  // The player core the next play request uses; 0 lets the rules choose.
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<void(int core)> setForcedNextPlayer;

  // Whether live TV runs at all, and what of it plays. Empty: not started,
  // nothing plays, so every live-TV form of a request fails to execute.
  // Filled by: application (WireApplicationPVR).
  CServiceSlot<bool()> pvrStarted;
  // Filled by: application (WireApplicationPVR).
  CServiceSlot<bool()> playingTvChannel;
  // Filled by: application (WireApplicationPVR).
  CServiceSlot<bool()> playingRadioChannel;
  // Filled by: application (WireApplicationPVR).
  CServiceSlot<bool()> playingRecording;
  // The guide's entry running now on the playing channel. Empty: null.
  // Filled by: application (WireApplicationPVR).
  CServiceSlot<std::shared_ptr<const EPG::CEpgInfoTag>()> currentProgramme;
  // The running live stream changes to the channel. Empty: nothing changes.
  // Filled by: application (WireApplicationPVR).
  CServiceSlot<bool(const std::shared_ptr<PVR::CPVRChannel>& channel)> switchChannel;
  // An item opens now, behind the busy dialog. Empty: false.
  // Filled by: application (WireJsonRpcMethods).
  CServiceSlot<bool()> opening;
};

} // namespace JSONRPC
