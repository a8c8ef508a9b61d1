#pragma once

#include "core/ServiceStore.h"

#include <string>

class CAction;
class CGUIWindowManager;
class CSkinIncludes;

// What windows, dialogs and the window manager ask of the subsystems built
// above them or not built yet. Called on the GUI thread under the GUI lock
// unless a slot says otherwise. An empty slot answers "not there".
struct GUIWindowManagerServices
{
  // Nobody yet: the loaded skin. Its includes, which window files are
  // expanded with; null while no skin is loaded, and then windows read no
  // file.
  CServiceSlot<CSkinIncludes*()> getSkinIncludes;
  // Nobody yet: the loaded skin. The window the skin starts with
  // ("startwindow"). Empty: 10000, the home window.
  CServiceSlot<int()> getStartWindow{[] { return 10000; }};
  // The button translator's window names. The id of a window name or
  // number. Empty: 9999, the name does not translate.
  CServiceSlot<int(const std::string& name)> translateWindow{
      [](const std::string&) { return 9999; }};
  // Filled by: gui/windows/lib (WireWindowsLib).
  // The lock checks (CGUIPassword::CheckMenuLock). Whether the current profile may
  // enter the window (it may ask for the code). Empty: true, no window is
  // locked.
  CServiceSlot<bool(int windowId)> checkMenuLock{[](int) { return true; }};
  // Nobody yet: the GUI sounds. A window's open (0) or close (1) sound, and
  // the sound of an action. Empty: silence.
  CServiceSlot<void(int windowId, int event)> playWindowEventSound;
  CServiceSlot<void(const CAction& action)> playActionSound;
  // Nobody yet: the application player and the PVR manager. Whether the
  // player shows a disc menu, and whether the PVR manager runs and plays a
  // channel. Empty: no.
  CServiceSlot<bool()> isPlayerInMenu;
  CServiceSlot<bool()> isPlayingPvrChannel;
  // Nobody yet: the application's action handler, for actions sent to
  // window 9999. Empty: false, not handled.
  CServiceSlot<bool(const CAction& action)> onApplicationAction;
  // Nobody yet: the add-on GUI. Shows or hides an add-on dialog (the payload
  // of the add-on dialog message). Empty: unfilled, the message is logged and
  // dropped.
  CServiceSlot<void(void* dialog, bool show)> showAddonDialog;
  // Nobody yet: the yes/no dialog (10100). Shows it with the options (a
  // YesNoRequestOptions, or null with heading and text ids) and waits; the
  // dialog's answer. Empty: unfilled, the message is logged and dropped.
  CServiceSlot<int(void* options, int heading, int text)> showYesNoDialog;
  // Application wiring: registers every built-in window whose class exists,
  // and deletes them again at shut-down. Empty: no built-in windows.
  CServiceSlot<void(CGUIWindowManager& manager)> createWindows;
  CServiceSlot<void(CGUIWindowManager& manager)> destroyWindows;
};
