#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the external player needs of the dialogs, the application and
// subsystems not built yet.
struct ExternalPlayerServices
{
  // Filled by: dialogs (WireDialogs).
  // Opens the modal OK dialog (heading 23100, lines 23104 to 23106) from the
  // player's thread, through the application messenger, and returns when it
  // is dismissed or closed. Empty: returns at once.
  CServiceSlot<void()> showLauncherDialog;
  // Filled by: dialogs (WireDialogs).
  // Closes that dialog when it is open, from the caller of CloseFile; waits
  // for the close. Empty: nothing.
  CServiceSlot<void()> closeLauncherDialog;
  // Filled by: application (WireMusicLibraryLinks).
  // The real path of a song behind a musicdb:// URL. Called on the player's
  // thread. Empty: the URL itself.
  CServiceSlot<std::string(const std::string& url)> translateMusicDbUrl{
      [](const std::string& url) { return url; }};
  // Filled by: application (WireApplication).
  // Resets the screen saver and wakes the display after the program ended;
  // called on the player's thread, done later on the main thread. Empty:
  // nothing.
  CServiceSlot<void()> wakeScreen;
  // Filled by: application (WireApplication).
  // Whether the path of the application's current item is a stack. Empty:
  // false.
  CServiceSlot<bool()> currentItemIsStack{[] { return false; }};
};
