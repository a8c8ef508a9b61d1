#pragma once

#include "core/ServiceStore.h"

class CCriticalSection;
class CFileItem;

namespace XFILE
{
class IBusyDialog;
}

// What the listing front object asks of subsystems built later. Empty, their
// owners are not there: no thread is the GUI thread (so nothing lists in the
// background), hidden files are hidden, and no file is offered as a folder.
struct DirectoryServices
{
  // Waits for: its fill from the application.
  // The calling thread is the application's GUI thread. Any thread.
  CServiceSlot<bool()> isGuiThread;
  // Waits for: its fill from the graphic context.
  // The GUI lock, released while a listing runs in the background; null when
  // there is none. GUI thread.
  CServiceSlot<CCriticalSection*()> getGuiLock;
  // Waits for: the busy dialog.
  // The busy dialog, null when there is none. GUI thread, GUI lock released.
  CServiceSlot<XFILE::IBusyDialog*()> getBusyDialog;
  // Filled by: gui/engine (WireGuiEngine).
  // The window manager: renders one frame (process, frame move, render). GUI
  // thread, GUI lock released.
  CServiceSlot<void()> processRenderLoop;
  // Waits for: its fill from the settings.
  // "filelists.showhidden". Any thread.
  CServiceSlot<bool()> showHiddenFiles;
  // Waits for: the item model's IsFileFolder.
  // CFileItem::IsFileFolder with the given kind mask. Any thread.
  CServiceSlot<bool(const CFileItem& item, int mask)> isFileFolder;
};
