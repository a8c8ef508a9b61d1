#pragma once

#include "core/ServiceStore.h"

#include <cstdint>

namespace XFILE
{
class IFile;
}

// What the file front object asks of subsystems built later. Called on the
// thread that uses the file, with no lock held.
struct FileServices
{
  // Filled by: filesystem (WireFileSystem).
  // The file cache: a new, closed CFileCache for the open flags, owned by the
  // caller. Empty: opens that need it fail, with an error logged.
  CServiceSlot<XFILE::IFile*(uint32_t flags)> createFileCache;
  // Waits for: its fill from the application.
  // Keeps the screen saver away during a long copy. Empty: nothing.
  CServiceSlot<void()> resetScreenSaver;
};
