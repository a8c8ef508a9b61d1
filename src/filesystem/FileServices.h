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
  // The file cache (application/ServiceWiring.cpp): a new, closed CFileCache
  // for the open flags, owned by the caller. Empty: opens that need it fail,
  // with an error logged.
  CServiceSlot<XFILE::IFile*(uint32_t flags)> createFileCache;
  // Nobody yet (the application will): keeps the screen saver away during a
  // long copy. Empty: nothing.
  CServiceSlot<void()> resetScreenSaver;
};
