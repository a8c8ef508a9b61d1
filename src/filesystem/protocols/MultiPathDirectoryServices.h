#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the multipath:// folder asks of the subsystems above it. Called on
// the listing thread, no lock held.
struct MultiPathDirectoryServices
{
  // Filled by: dialogs (WireDialogs).
  // Opens the progress dialog (window 10101) with the heading and first line as
  // localized-string ids, its bar shown and a full bar of stepCount steps, and
  // draws one frame. False when there is no dialog: the listing goes on without
  // it.
  CServiceSlot<bool(int heading, int line0, int stepCount)> openProgress;
  // Filled by: dialogs (WireDialogs).
  // The dialog's second line (index 1), then one frame.
  CServiceSlot<void(const std::string& line1)> setProgressLine;
  // Filled by: dialogs (WireDialogs).
  // Advances the bar by one step, then one frame.
  CServiceSlot<void()> advanceProgress;
  // Filled by: dialogs (WireDialogs).
  // Closes the dialog (not forced, with sound) and waits until it is closed.
  CServiceSlot<void()> closeProgress;
  // Filled by: filesystem/util (WireFileSystemUtil).
  // CUtil::SupportsWriteFileOperations of a member path. Empty: no.
  CServiceSlot<bool(const std::string& path)> supportsWriteFileOperations;
};
