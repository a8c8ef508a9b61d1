#pragma once

#include "core/ServiceStore.h"

class CFileItem;

namespace ADDON
{
class CScraper;
}

// What the video library jobs ask of the subsystems above them. Called on the
// job's thread (a job worker, or the caller's for a modal run), no lock held.
struct VideoLibraryJobsServices
{
  // Filled by: network/upnp (WireUPnPClient).
  // Asks the media server holding a upnp:// item to mark it watched or
  // unwatched; false when the UPnP client is not started or the server did
  // not change it, and the library then marks the item itself. Empty: false.
  CServiceSlot<bool(const CFileItem& item, bool watched)> setUpnpWatchedState;
  // Filled by: video/windows (WireVideoInfo).
  // Whether the scraper's definition marks it as one that looks nothing up,
  // so that asking whether to ignore an NFO file makes no sense. Empty: false.
  CServiceSlot<bool(const ADDON::CScraper& scraper)> isNoopScraper;
};
