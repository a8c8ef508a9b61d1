#pragma once

#include "core/ServiceStore.h"

class CFileItem;

// What the video library jobs ask of the subsystems above them. Called on the
// job's thread (a job worker, or the caller's for a modal run), no lock held.
struct VideoLibraryJobsServices
{
  // Waits for: UPnP.
  // Asks the media server holding a upnp:// item to mark it watched or
  // unwatched; false when the UPnP client is not started or the server did
  // not change it, and the library then marks the item itself. Empty: false.
  CServiceSlot<bool(const CFileItem& item, bool watched)> setUpnpWatchedState;
};
