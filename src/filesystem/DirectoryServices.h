#pragma once

#include "core/ServiceStore.h"

class CCriticalSection;
class CFileItem;

namespace XFILE
{
class IBusyDialog;
}

// What the listing front object asks of subsystems built later; nobody fills
// them yet. Empty, their owners are not there: no thread is the GUI thread
// (so nothing lists in the background), hidden files are hidden, and no file
// is offered as a folder.
struct DirectoryServices
{
  // Nobody yet (the application will): the calling thread is the
  // application's GUI thread. Any thread.
  CServiceSlot<bool()> isGuiThread;
  // Nobody yet (the graphic context will): the GUI lock, released while a
  // listing runs in the background; null when there is none. GUI thread.
  CServiceSlot<CCriticalSection*()> getGuiLock;
  // Nobody yet (the window manager will): the busy dialog, null when there
  // is none. GUI thread, GUI lock released.
  CServiceSlot<XFILE::IBusyDialog*()> getBusyDialog;
  // Filled by: gui/engine (WireGuiEngine).
  // The window manager: renders one frame (process, frame move, render). GUI
  // thread, GUI lock released.
  CServiceSlot<void()> processRenderLoop;
  // Nobody yet (the settings will): "filelists.showhidden". Any thread.
  CServiceSlot<bool()> showHiddenFiles;
  // Nobody yet (the item model will): CFileItem::IsFileFolder with the given
  // kind mask. Any thread.
  CServiceSlot<bool(const CFileItem& item, int mask)> isFileFolder;
};
