#pragma once

#include "core/ServiceStore.h"

class CCriticalSection;

namespace XFILE
{
class IBusyDialog;
}

// What the listing front object asks of subsystems built later. Empty, their
// owners are not there: no thread is the GUI thread (so nothing lists in the
// background) and hidden files are hidden.
struct DirectoryServices
{
  // Filled by: dialogs (WireDialogs).
  // A GUI-thread listing moves to the background only with the dialog.
  // The calling thread is the application's GUI thread. Any thread.
  CServiceSlot<bool()> isGuiThread;
  // Filled by: dialogs (WireDialogs).
  // The GUI lock is released only for a background listing.
  // The GUI lock, released while a listing runs in the background; null when
  // there is none. GUI thread.
  CServiceSlot<CCriticalSection*()> getGuiLock;
  // Filled by: dialogs (WireDialogs).
  // The busy dialog, null when there is none. GUI thread, GUI lock released.
  CServiceSlot<XFILE::IBusyDialog*()> getBusyDialog;
  // Filled by: gui/engine (WireGuiEngine).
  // The window manager: renders one frame (process, frame move, render). GUI
  // thread, GUI lock released.
  CServiceSlot<void()> processRenderLoop;
  // Filled by: settings (WireSettings).
  // "filelists.showhidden", once the settings have been initialised. Any
  // thread.
  CServiceSlot<bool()> showHiddenFiles;
};
