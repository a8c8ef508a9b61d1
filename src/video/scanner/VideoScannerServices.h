#pragma once

#include "core/ServiceStore.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CFileItem;
class IProgressBarHandle;

// What the video info scanner asks of the subsystems above it or not built
// yet. Called on the scanning thread, no lock of the scanner held.
struct VideoScannerServices
{
  // Filled by: video/jobs (WireVideoJobs).
  // Cleans the library synchronously of what is gone below the path ids
  // (empty: every path), showing its progress on the bar when there is one
  // and marking the bar finished at its end. Empty: nothing is cleaned.
  CServiceSlot<void(const std::set<int>& pathIds, IProgressBarHandle* progress)> cleanLibrary;
  // Filled by: video/scanner (WireVideoScanner).
  // Forgets the GUI info manager's cached library-content flags after a
  // scan, so that they are asked again. Empty: nothing.
  CServiceSlot<void()> resetLibraryFlags;
  // Filled by: eventlog (WireEventLog).
  // Adds a media-library event to the current profile's event log: media
  // type, item path, label, description, icon, details. Empty: nothing.
  CServiceSlot<void(const std::string& mediaType, const std::string& path, const std::string& label,
                    const std::string& description, const std::string& icon,
                    const std::string& details)>
      addLibraryEvent;
  // Filled by: video/scanner (WireVideoScanner).
  // The art types of a media type ("movie", "tvshow", "season", "episode",
  // "musicvideo"), preferred first. Empty: none.
  CServiceSlot<std::vector<std::string>(const std::string& mediaType)> artTypesFor;
  // Filled by: video/scanner (WireVideoScanner).
  // The local image file of that art type for the item, "" when none.
  // Empty: "".
  CServiceSlot<std::string(const CFileItem& item, const std::string& type, bool useFolder)>
      findLocalArtFile;
  // Filled by: video/scanner (WireVideoScanner).
  // Caches an image at once and gives its size; false when it cannot be
  // read. Empty: false.
  CServiceSlot<bool(const std::string& image, unsigned int& width, unsigned int& height)>
      cacheImage;
  // Filled by: video/scanner (WireVideoScanner).
  // A frame of the item's video file as its art, taken at once when the
  // frame-extraction settings allow: the picture's URL, "" when none. The
  // file's stream details go into the item's tag. Called by the frame job
  // that follows a scan. Empty: "".
  CServiceSlot<std::string(CFileItem& item)> frameArt;
  // Filled by: video/scanner (WireVideoScanner).
  // The stream details (and so the length) of the item's video file into
  // its tag, read without a frame when the settings allow: for a video
  // with art of its own, by the same job. Empty: false.
  CServiceSlot<bool(CFileItem& item)> streamDetails;
  // Filled by: video/scanner (WireVideoScanner).
  // Queues an image for caching in the background. Empty: nothing.
  CServiceSlot<void(const std::string& image)> backgroundCacheImage;
  // Filled by: video/scanner (WireVideoScanner).
  // Stores the image as a path's texture of that type. Empty: nothing.
  CServiceSlot<void(const std::string& path, const std::string& type, const std::string& image)>
      setCachedImage;
};
