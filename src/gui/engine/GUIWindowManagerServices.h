#pragma once

#include "core/ServiceStore.h"
#include "gui/lib/WindowIDs.h"

#include <string>

class CAction;
class CGUIWindowManager;
class CSkinIncludes;

// What windows, dialogs and the window manager ask of the subsystems built
// above them or not built yet. Called on the GUI thread under the GUI lock
// unless a slot says otherwise. An empty slot answers "not there".
struct GUIWindowManagerServices
{
  // Filled by: application (WireApplication).
  // The loaded skin's includes, which window files are expanded with; null
  // while no skin is loaded, and then windows read no file.
  CServiceSlot<CSkinIncludes*()> getSkinIncludes;
  // Filled by: application (WireApplication).
  // The window the skin starts with ("startwindow"). Empty: the home
  // window.
  CServiceSlot<int()> getStartWindow{[] { return WindowHome; }};
  // Filled by: application (WireApplication).
  // The music window Music opens ("zezovod.startwindow"). Empty: the music
  // library.
  CServiceSlot<int()> getMusicStartWindow{[] { return WindowMusicLibrary; }};
  // Filled by: gui/windows/lib (WireWindowsLib).
  // The lock checks (CGUIPassword::CheckMenuLock). Whether the current profile may
  // enter the window (it may ask for the code). Empty: true, no window is
  // locked.
  CServiceSlot<bool(int windowId)> checkMenuLock{[](int) { return true; }};
  // Filled by: gui/engine (WireGuiEngine).
  // A window's open (0) or close (1) sound, and the sound of an action. Empty:
  // silence.
  CServiceSlot<void(int windowId, int event)> playWindowEventSound;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<void(const CAction& action)> playActionSound;
  // Filled by: application (WireApplication).
  // Whether the player shows a disc menu (the PVR manager's playing channel
  // joins it once that manager exists). Empty: no.
  CServiceSlot<bool()> isPlayerInMenu;
  // Filled by: pvr (WirePVR).
  CServiceSlot<bool()> isPlayingPvrChannel;
  // Filled by: application (WireApplication).
  // The application's action handler, for actions sent to window 9999.
  // Empty: false, not handled.
  CServiceSlot<bool(const CAction& action)> onApplicationAction;
  // Filled by: addons/binary/gui (WireBinaryAddonsGUI).
  // Shows or hides an add-on dialog (the payload of the add-on dialog
  // message). Empty: unfilled, the message is logged and dropped.
  CServiceSlot<void(void* dialog, bool show)> showAddonDialog;
  // Filled by: dialogs (WireDialogs).
  // Shows it with the options (a DialogYesNoMessage, or null with heading and
  // text ids) and waits; the dialog's answer. Empty: unfilled, the message is
  // logged and dropped.
  CServiceSlot<int(void* options, int heading, int text)> showYesNoDialog;
  // Filled by: application (WireApplication).
  // The application's built-in windows: registers every one whose class
  // exists, and deletes them again at shut-down. Empty: no built-in windows.
  CServiceSlot<void(CGUIWindowManager& manager)> createWindows;
  // Filled by: application (WireApplication).
  CServiceSlot<void(CGUIWindowManager& manager)> destroyWindows;
};
