#pragma once

#include "core/ServiceStore.h"
#include "items/FileItem.h"
#include "player/IPlayer.h"

#include <string>
#include <vector>

namespace ActiveAE
{
class CActiveAEDSP;
}

// What the audio DSP manager and its stream chains ask of the layers above
// them: the player and its current item, windows and dialogs. Called on the
// manager's thread, a job worker, the GUI thread or the engine thread (chain
// set-up), with the manager's control lock possibly held, never a chain's
// lock; so a filler must not wait for the engine or the manager.
struct AudioDSPManagerServices
{
  // Filled by: application (WireApplication).
  // Whether the application has a player. Empty: false.
  CServiceSlot<bool()> hasPlayer;
  // Filled by: application (WireApplication).
  // A copy of the currently playing item. Empty: an empty item.
  CServiceSlot<CFileItem()> getCurrentItem;
  // Filled by: application (WireApplication).
  // Whether the current player shows video. Empty: false.
  CServiceSlot<bool()> playerHasVideo;
  // Filled by: application (WireApplication).
  // Number of audio streams of the current player. Empty: 0.
  CServiceSlot<int()> getAudioStreamCount;
  // Filled by: application (WireApplication).
  // The player's current audio stream, -1 for none. Empty: -1.
  CServiceSlot<int()> getAudioStream{[] { return -1; }};
  // Filled by: application (WireApplication).
  // The player's information on one audio stream. Empty: all zero.
  CServiceSlot<AudioStreamInfo(int index)> getAudioStreamInfo;
  // Filled by: application (WireApplication).
  // Opens the window with the parameters when the window manager knows it;
  // false when it does not. Does not wait for the window. Empty: false.
  CServiceSlot<bool(int windowId, const std::vector<std::string>& params)> activateWindow;

  // Filled by: audio/dsp (WireAudioDSP).
  // Makes the manager the add-on manager's callback for DSP add-ons (its
  // RequestRestart and RequestRemoval) and an observer of the installed set
  // (its Notify). On the manager's thread as it starts. Empty: nothing, so
  // the manager sees add-on changes only on its next start.
  CServiceSlot<void(ActiveAE::CActiveAEDSP& manager)> registerWithAddonManager;
  // Filled by: audio/dsp (WireAudioDSP).
  // Whether the enabled add-on of that id has settings (a definition that
  // loads). Under the manager's update lock. Empty: false.
  CServiceSlot<bool(const std::string& addonId)> addonHasSettings;

  // Filled by: dialogs (WireDialogs).
  // Queues an OK dialog (localized heading and lines, 0 for an empty line)
  // for the GUI thread through the application messenger and returns at
  // once; true when queued, false while the application stops. Empty: false,
  // and the caller logs the notice instead.
  CServiceSlot<bool(int heading, int line0, int line1, int line2)> queueOkDialog;
};
