#pragma once

#include "core/ServiceStore.h"

#include <string>

class CFileItem;
class CGUIMessage;

// What the playlist player and the party-mode switch ask of the window
// manager, the dialogs and the application, all built above them. Called on
// the GUI thread with no lock of the player's held (it has none).
struct PlaylistPlayerServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // Synchronous delivery to the message targets and the windows. Empty: no
  // window hears it.
  CServiceSlot<void(CGUIMessage& message)> sendMessage;
  // Filled by: gui/engine (WireGuiEngine).
  // Queues a copy for the windows' next pass on the GUI thread. Empty: none.
  CServiceSlot<void(const CGUIMessage& message)> sendThreadMessage;
  // Filled by: gui/engine (WireGuiEngine).
  // The active window's id. Empty: 9999 (none).
  CServiceSlot<int()> getActiveWindow{[] { return 9999; }};
  // Filled by: gui/engine (WireGuiEngine).
  // Goes back to the previous window. Empty: nothing.
  CServiceSlot<void()> previousWindow;

  // Filled by: dialogs (WireDialogs).
  // An information toast. Empty: not shown.
  CServiceSlot<void(const std::string& caption, const std::string& text, unsigned int displayMs,
                    bool withSound, unsigned int messageMs)>
      queueInfoToast;
  // Filled by: dialogs (WireDialogs).
  // The OK dialog with two localized-string ids; returns when it closed.
  // Empty: not shown.
  CServiceSlot<void(int heading, int text)> showOkDialog;

  // Filled by: application (WireApplication).
  // The application's player wrapper: a player object exists. Empty: none.
  CServiceSlot<bool()> hasPlayer;
  // Filled by: application (WireApplication).
  // The current player is playing. Empty: not playing.
  CServiceSlot<bool()> isPlaying;
  // Filled by: application (WireApplication).
  // The current player is paused. Empty: not paused.
  CServiceSlot<bool()> isPaused;
  // Filled by: application (WireApplication).
  // The current player has video. Empty: no.
  CServiceSlot<bool()> hasVideo;
  // Filled by: application (WireApplication).
  // The current player has audio. Empty: no.
  CServiceSlot<bool()> hasAudio;
  // Filled by: application (WireApplication).
  // Toggles pause of the current player. Empty: nothing.
  CServiceSlot<void()> togglePause;
  // Filled by: application (WireApplication).
  // Restarts the idle timers and wakes the screensaver and the display.
  // Empty: nothing.
  CServiceSlot<void()> wakeScreenSaver;

  // Filled by: application (WireApplication).
  // Plays one item: 1 started, 0 failed, -1 cancelled. Empty: -1, so
  // nothing counts as played and no entry is marked unplayable.
  CServiceSlot<int(const CFileItem& item, bool restart)> playFile{
      [](const CFileItem&, bool) { return -1; }};
  // Filled by: application (WireApplication).
  // Plays an item as media in that playlist's kind. Empty: nothing.
  CServiceSlot<void(const CFileItem& item, int playlist)> playMedia;
  // Filled by: application (WireApplication).
  // Stops playback when something plays. Empty: nothing.
  CServiceSlot<void()> stopPlaying;
  // Filled by: application (WireApplication).
  // Reopens the playing item at its current time. Empty: nothing.
  CServiceSlot<void()> restartPlaying;
  // Filled by: application (WireApplication).
  // Forgets the playlist file the application last opened. Empty: nothing.
  CServiceSlot<void()> forgetPlaylistFile;

  // Filled by: music (WireMusic).
  // The library song id of the item's music tag; -1 without a tag. Empty: -1
  // (none).
  CServiceSlot<int(const CFileItem& item)> getSongDatabaseId{[](const CFileItem&) { return -1; }};
};
