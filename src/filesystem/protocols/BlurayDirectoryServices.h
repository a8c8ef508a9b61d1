#pragma once

#include "core/ServiceStore.h"
#include "filesystem/protocols/DllLibbluray.h"

// What the Blu-ray folder asks of the player's Blu-ray input stream, which
// is built above the file system. Called on the listing thread, no lock
// held. Empty: no opener is registered, and libbluray reads local folders
// with its own file access.
struct BlurayDirectoryServices
{
  // Filled by: player/streams/inputs (WirePlayerInputs).
  // Its folder and file openers over the virtual file system and its log
  // handler, registered with the library before each disc is opened. Null: left
  // unregistered.
  CServiceSlot<DllLibbluray::DirOpener()> getDirOpener;
  // Filled by: player/streams/inputs (WirePlayerInputs).
  CServiceSlot<DllLibbluray::FileOpener()> getFileOpener;
  // Filled by: player/streams/inputs (WirePlayerInputs).
  CServiceSlot<DllLibbluray::LogHandler()> getLogHandler;
};
