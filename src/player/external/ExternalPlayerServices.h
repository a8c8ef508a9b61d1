#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the external player needs of subsystems not built yet.
struct ExternalPlayerServices
{
  // Waits for: the launcher dialog.
  // Opens the modal OK dialog (heading 23100, lines 23104 to 23106) on the
  // player's thread and returns when it is dismissed or closed. Empty:
  // returns at once.
  CServiceSlot<void()> showLauncherDialog;
  // Waits for: the launcher dialog.
  // Closes that dialog when it is open, from the caller of CloseFile.
  // Empty: nothing.
  CServiceSlot<void()> closeLauncherDialog;
  // Waits for: the music library (its musicdb:// files).
  // The real path of a song behind a musicdb:// URL. Called on the player's
  // thread. Empty: the URL itself.
  CServiceSlot<std::string(const std::string& url)> translateMusicDbUrl{
      [](const std::string& url) { return url; }};
  // Waits for: the application object.
  // Resets the screen saver and wakes the display after the program ended.
  // Empty: nothing.
  CServiceSlot<void()> wakeScreen;
  // Filled by: application (WireApplication).
  // Whether the path of the application's current item is a stack. Empty:
  // false.
  CServiceSlot<bool()> currentItemIsStack{[] { return false; }};
};
